#include "ElementsTreeAccessible.h"

#include "ElementsTreeView.h"

#include <QAccessibleWidget>
#include <QPersistentModelIndex>
#include <QPointer>

namespace {

// A shown row of the tree. The tree forgets its rows' interfaces whenever its rows are
// laid out anew, so an interface always names the row it was made for.
class RowAccessible : public QAccessibleInterface
{
public:
    RowAccessible(ElementsTreeView *view, const QModelIndex &index) : m_view(view), m_index(index) {}

    bool isValid() const override { return m_view && m_index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name:
            return m_index.data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            return m_index.data(Qt::ToolTipRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect place = m_view->visualRect(m_index);
        if (!place.isValid())
            return {};
        return QRect(m_view->viewport()->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
        state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        const QRect place = m_view->visualRect(m_index);
        state.invisible = !place.isValid() || !m_view->viewport()->rect().intersects(place);
        state.offscreen = state.invisible;
        if (m_view->model()->rowCount(m_index) > 0) {
            state.expandable = true;
            state.expanded = m_view->isExpanded(m_index);
            state.collapsed = !state.expanded;
        }
        return state;
    }

    QModelIndex index() const { return m_index; }

private:
    QPointer<ElementsTreeView> m_view;
    QPersistentModelIndex m_index;
};

class TreeAccessible : public QAccessibleWidget
{
public:
    explicit TreeAccessible(ElementsTreeView *view) : QAccessibleWidget(view, QAccessible::Tree) {}

    ElementsTreeView *view() const { return static_cast<ElementsTreeView *>(widget()); }

    int childCount() const override { return view()->model() ? view()->rowCountShown() : 0; }

    QAccessibleInterface *child(int row) const override
    {
        if (row < 0 || row >= childCount())
            return nullptr;
        return view()->accessibleRow(view()->indexOfRow(row));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || child->role() != QAccessible::TreeItem || child->parent() != this)
            return -1;
        return view()->rowOf(static_cast<const RowAccessible *>(child)->index());
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(at);
        return index.isValid() ? view()->accessibleRow(index) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() && view()->rowOf(current) >= 0 ? view()->accessibleRow(current) : nullptr;
    }
};

} // namespace

QAccessibleInterface *elementsTreeAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ElementsTreeView") && object && object->isWidgetType())
        return new TreeAccessible(static_cast<ElementsTreeView *>(object));
    return nullptr;
}

QAccessibleInterface *ElementsTreeView::accessibleRow(const QModelIndex &index) const
{
    const void *key = keyOf(index);
    if (!key)
        return nullptr;
    const auto known = m_accessibleRows.constFind(key);
    if (known != m_accessibleRows.cend())
        return QAccessible::accessibleInterface(*known);
    auto *row = new RowAccessible(const_cast<ElementsTreeView *>(this), index);
    m_accessibleRows.insert(key, QAccessible::registerAccessibleInterface(row));
    return row;
}

void ElementsTreeView::forgetAccessibleRows()
{
    for (const QAccessible::Id id : std::as_const(m_accessibleRows))
        QAccessible::deleteAccessibleInterface(id);
    m_accessibleRows.clear();
}
