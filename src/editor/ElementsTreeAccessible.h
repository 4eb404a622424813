#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What assistive technology (a screen reader) is told of the element tree: a tree whose
// children are its shown rows, in order, each a tree item with its label, its level, and
// whether it is selected, current, open or closed.
QAccessibleInterface *elementsTreeAccessible(const QString &className, QObject *object);
