#include "CatalogueDrag.h"
#include "Document.h"
#include "DocumentEdits.h"
#include "ElementsTreeView.h"
#include "PropertiesTreeView.h"
#include "StyleSheetReader.h"
#include "TestCatalogue.h"
#include "TestRegistry.h"

#include <QAccessible>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A catalogue tree like the real one: root "Attributes"; color (1), font-weight (4)
// with its words, margin-left (2).
void fillCatalogue(QStandardItemModel &model)
{
    auto item = [](const char *label, int kind) {
        auto *node = new QStandardItem(QString::fromLatin1(label));
        node->setData(kind, CatalogueDrag::PictureRole);
        return node;
    };
    QStandardItem *root = item("Attributes", 0);
    model.appendRow(root);
    root->appendRow(item("color", 1));
    QStandardItem *weight = item("font-weight", 4);
    root->appendRow(weight);
    weight->appendRow(item("normal", 4));
    weight->appendRow(item("bold", 4));
    root->appendRow(item("margin-left", 2));
}

// Records the drags it is asked to start instead of running them.
class RecordingPropertiesView : public PropertiesTreeView
{
public:
    std::vector<CatalogueDrag::Node> started;

protected:
    void startCatalogueDrag(const QModelIndex &, QMimeData *data) override
    {
        std::unique_ptr<QMimeData> owned(data);
        const auto node = CatalogueDrag::fromMimeData(owned.get());
        QVERIFY(node);
        started.push_back(*node);
    }
};

// A standard sheet read with the test catalogue and shown in an element tree with every
// node open.
struct ShownSheet
{
    QTemporaryDir folder;
    Catalogue catalogue;
    Document document;
    ElementsTreeView view;

    bool show(const QString &text)
    {
        if (!TestCatalogue::writeStandard(folder.path()).isEmpty())
            return false;
        catalogue.open(folder.path());
        if (!StyleSheetReader::readText(document, catalogue, text))
            return false;
        view.setModel(&document.elements());
        view.expandAll();
        view.resize(300, 400);
        view.show();
        view.setFocus();
        return QTest::qWaitForWindowExposed(&view);
    }
};

CatalogueDrag::Node attributeNode(int row, const char *label, int kind)
{
    return {row, -1, QString::fromLatin1(label), kind, QString()};
}

CatalogueDrag::Node choiceNode(int row, int choice, const char *label, const char *parent)
{
    return {row, choice, QString::fromLatin1(label), 4, QString::fromLatin1(parent)};
}

void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

Catalogue::ElementList elementList(const QStringList &shownRows)
{
    Catalogue::ElementList list;
    list.rows = int(shownRows.size()) + 3;
    for (const QString &row : shownRows)
        list.nodes.push_back({row, 6});
    return list;
}

} // namespace

Q_DECLARE_METATYPE(CatalogueDrag::Node)

class TestTreeViews : public QObject
{
    Q_OBJECT
private slots:
    void mimeRoundTrip_data()
    {
        QTest::addColumn<CatalogueDrag::Node>("node");
        QTest::newRow("attribute") << attributeNode(0, "color", 1);
        QTest::newRow("choice word") << choiceNode(1, 1, "bold", "font-weight");
        QTest::newRow("non-Latin label") << CatalogueDrag::Node{3, -1, QStringLiteral("größe"), 0, {}};
    }
    void mimeRoundTrip()
    {
        QFETCH(CatalogueDrag::Node, node);
        std::unique_ptr<QMimeData> data(CatalogueDrag::mimeData(node));
        QVERIFY(data->hasFormat(CatalogueDrag::MimeType));
        QCOMPARE(CatalogueDrag::fromMimeData(data.get()), std::optional(node));
    }

    void foreignOrDamagedMime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        std::unique_ptr<QMimeData> good(CatalogueDrag::mimeData(choiceNode(1, 1, "bold", "font-weight")));
        const QByteArray bytes = good->data(CatalogueDrag::MimeType);
        QTest::newRow("plain text") << "text/plain" << QByteArray("color");
        QTest::newRow("empty payload") << CatalogueDrag::MimeType << QByteArray();
        QTest::newRow("cut short") << CatalogueDrag::MimeType << bytes.left(bytes.size() - 3);
        QTest::newRow("trailing bytes") << CatalogueDrag::MimeType << bytes + QByteArray("x");
        QTest::newRow("garbage") << CatalogueDrag::MimeType << QByteArray(64, '\xff');
    }
    // Anything but an intact node of ours is no node.
    void foreignOrDamagedMime()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QMimeData data;
        data.setData(format, payload);
        QVERIFY(!CatalogueDrag::fromMimeData(&data));
    }

    // The node of a catalogue index: the root is none; a word knows its attribute.
    void nodeAt()
    {
        QStandardItemModel model;
        fillCatalogue(model);
        const QModelIndex root = model.index(0, 0);
        QVERIFY(!CatalogueDrag::nodeAt(root));
        QVERIFY(!CatalogueDrag::nodeAt({}));
        QCOMPARE(CatalogueDrag::nodeAt(model.index(2, 0, root)),
                 std::optional(attributeNode(2, "margin-left", 2)));
        QCOMPARE(CatalogueDrag::nodeAt(model.index(1, 0, model.index(1, 0, root))),
                 std::optional(choiceNode(1, 1, "bold", "font-weight")));
    }

    void dragStart_data()
    {
        QTest::addColumn<QList<int>>("path"); // rows from the root
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<CatalogueDrag::Node>("node");

        const CatalogueDrag::Node noNode;
        QTest::newRow("attribute, moved 4 px")
            << QList<int>{0, 0} << Qt::LeftButton << QPoint(4, 0) << true << attributeNode(0, "color", 1);
        QTest::newRow("attribute, moved 2+2 px") << QList<int>{0, 2} << Qt::LeftButton << QPoint(2, -2)
                                                 << true << attributeNode(2, "margin-left", 2);
        QTest::newRow("attribute, moved 3 px")
            << QList<int>{0, 0} << Qt::LeftButton << QPoint(0, 3) << false << noNode;
        QTest::newRow("choice word") << QList<int>{0, 1, 1} << Qt::LeftButton << QPoint(6, 0) << true
                                     << choiceNode(1, 1, "bold", "font-weight");
        QTest::newRow("choice attribute")
            << QList<int>{0, 1} << Qt::LeftButton << QPoint(6, 0) << false << noNode;
        QTest::newRow("root") << QList<int>{0} << Qt::LeftButton << QPoint(6, 0) << false << noNode;
        QTest::newRow("right button")
            << QList<int>{0, 0} << Qt::RightButton << QPoint(6, 0) << false << noNode;
    }
    // A press selects the node; a childless node starts a drag once the pointer has
    // moved 4 pixels with the button held.
    void dragStart()
    {
        QFETCH(QList<int>, path);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, move);
        QFETCH(bool, starts);
        QFETCH(CatalogueDrag::Node, node);
        QStandardItemModel model;
        fillCatalogue(model);
        RecordingPropertiesView view;
        view.setModel(&model);
        view.expandAll();
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QModelIndex pressed;
        for (int row : path)
            pressed = model.index(row, 0, pressed);
        const QPoint at = view.visualRect(pressed).center();
        QWidget *viewport = view.viewport();
        sendMouse(viewport, QEvent::MouseButtonPress, button, button, at);
        QCOMPARE(view.currentIndex(), pressed);
        sendMouse(viewport, QEvent::MouseMove, Qt::NoButton, button, at + move);
        QCOMPARE(view.started.size(), size_t(starts ? 1 : 0));
        if (!starts)
            return;
        QCOMPARE(view.started.front(), node);
        // Moving on starts no second drag.
        sendMouse(viewport, QEvent::MouseMove, Qt::NoButton, button, at + move * 3);
        sendMouse(viewport, QEvent::MouseButtonRelease, button, Qt::NoButton, at + move * 3);
        QCOMPARE(view.started.size(), size_t(1));
    }

    // A move without a held button (hovering after a release) starts nothing.
    void noDragAfterRelease()
    {
        QStandardItemModel model;
        fillCatalogue(model);
        RecordingPropertiesView view;
        view.setModel(&model);
        view.expandAll();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QPoint at = view.visualRect(model.index(0, 0, model.index(0, 0))).center();
        sendMouse(view.viewport(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        sendMouse(view.viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        sendMouse(view.viewport(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at + QPoint(10, 0));
        QVERIFY(view.started.empty());
    }

    void drop_data()
    {
        QTest::addColumn<int>("element"); // -2: empty space, -1: the root
        QTest::addColumn<int>("attribute");
        QTest::addColumn<CatalogueDrag::Node>("node");
        QTest::addColumn<int>("expectedElement"); // -1: nothing added
        QTest::addColumn<QString>("expectedLabel");

        QTest::newRow("attribute onto an attribute of P")
            << 1 << 0 << attributeNode(0, "color", 1) << 1 << "color=";
        QTest::newRow("choice word onto H1")
            << 0 << -1 << choiceNode(1, 1, "bold", "font-weight") << 0 << "font-weight=bold";
        QTest::newRow("onto the root") << -1 << -1 << attributeNode(0, "color", 1) << -1 << QString();
        QTest::newRow("onto empty space") << -2 << -1 << attributeNode(0, "color", 1) << -1 << QString();
    }
    // A catalogue drag is welcome anywhere over the element tree; the drop reports the
    // node under the drop point, and the document edit does the rest.
    void drop()
    {
        QFETCH(int, element);
        QFETCH(int, attribute);
        QFETCH(CatalogueDrag::Node, node);
        QFETCH(int, expectedElement);
        QFETCH(QString, expectedLabel);
        Document document;
        document.applyElementList(elementList({"H1", "P"}));
        StyleSheetModel &model = document.elements();
        model.sheet().appendAttribute(1, QStringLiteral("margin=5"), 2);
        ElementsTreeView view;
        view.setModel(&model);
        view.expandAll();
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QModelIndex target = element == -2   ? QModelIndex()
                                   : element == -1 ? model.rootIndex()
                                   : attribute < 0 ? model.elementIndex(element)
                                                   : model.attributeIndex(element, attribute);
        const QPoint at = target.isValid() ? view.visualRect(target).center() : QPoint(150, 380);
        QCOMPARE(view.indexAt(at), target);

        QModelIndex dropped;
        int drops = 0;
        connect(&view, &ElementsTreeView::catalogueNodeDropped, &view,
                [&](const QModelIndex &index, const CatalogueDrag::Node &carried) {
                    ++drops;
                    dropped = index;
                    QCOMPARE(carried, node);
                    DocumentEdits::dropOnElements(document, index, carried.label, carried.kind,
                                                  carried.choiceParentLabel);
                });

        std::unique_ptr<QMimeData> data(CatalogueDrag::mimeData(node));
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent over(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &over);
        QVERIFY(over.isAccepted());
        QCOMPARE(over.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &drop);
        QVERIFY(drop.isAccepted());

        QCOMPARE(drops, 1);
        QCOMPARE(dropped, target);
        QCOMPARE(document.isModified(), expectedElement >= 0);
        const int total = int(model.element(0).attributes.size() + model.element(1).attributes.size());
        QCOMPARE(total, expectedElement < 0 ? 1 : 2);
        if (expectedElement >= 0) {
            const AttributeNode &added = model.element(expectedElement).attributes.back();
            QCOMPARE(added.label(DocumentForm::Editor), expectedLabel);
            QCOMPARE(added.picture, node.kind);
        }
    }

    // Drags of anything else are turned away and their drops report nothing.
    void foreignDragRefused()
    {
        Document document;
        document.applyElementList(elementList({"H1"}));
        ElementsTreeView view;
        view.setModel(&document.elements());
        view.expandAll();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy drops(&view, &ElementsTreeView::catalogueNodeDropped);
        const QPoint at = view.visualRect(document.elements().elementIndex(0)).center();
        QMimeData data;
        data.setText(QStringLiteral("color"));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &drop);
        QCOMPARE(drops.size(), 0);
        QCOMPARE(document.elements().element(0).attributes.size(), size_t(0));
    }

    // Every change of the current node is reported: a click, the keyboard, the
    // removal of the current node, and a new document (which leaves none).
    void currentNodeChanges()
    {
        Document document;
        document.applyElementList(elementList({"H1", "P"}));
        StyleSheetModel &model = document.elements();
        model.sheet().appendAttribute(1, QStringLiteral("color=red"), 1);
        model.sheet().appendAttribute(1, QStringLiteral("margin=5"), 2);
        ElementsTreeView view;
        view.setModel(&model);
        view.expandAll();
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy changes(&view, &ElementsTreeView::currentNodeChanged);
        auto last = [&] { return changes.last().at(0).value<QModelIndex>(); };

        const QModelIndex color = model.attributeIndex(1, 0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(color).center());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(last(), color);

        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(last(), model.attributeIndex(1, 1));

        DocumentEdits::deleteProperty(document, view.currentIndex());
        QCOMPARE(changes.size(), 3);
        QCOMPARE(last(), view.currentIndex());

        document.applyElementList(elementList({"H1", "P"}));
        QCOMPARE(changes.size(), 4);
        QVERIFY(!last().isValid());
        QVERIFY(!view.currentIndex().isValid());
    }

    void uniformRowHeights() { QVERIFY(PropertiesTreeView().uniformRowHeights()); }

    // The element tree's rows: nodes, the declarations under them and nodes inside
    // blocks, in file order, each where a click finds it; the arrows and the branch
    // sign open and close nodes; a node inside a closed one is opened when it is shown;
    // hidden and removed nodes leave no row.
    void elementRows()
    {
        ShownSheet sheet;
        QVERIFY(sheet.show(QStringLiteral("a { color: red; top: 0 }\r\n"
                                          "@media print { b { left: 0 } c { } }\r\n"
                                          "@import \"x.css\";\r\n"
                                          "d { margin: 0; margin-top: 0 }\r\n")));
        Document &document = sheet.document;
        StyleSheetModel &model = document.elements();
        ElementsTreeView &view = sheet.view;

        // Down from the root through every row: each is found where it is drawn.
        const auto rows = [&] {
            QStringList labels;
            view.setCurrentIndex(model.rootIndex());
            QModelIndex previous;
            int lastTop = -1;
            while (view.currentIndex() != previous) {
                const QModelIndex current = view.currentIndex();
                const QRect place = view.visualRect(current);
                if (place.top() <= lastTop || view.indexAt(place.center()) != current)
                    return QStringList{QStringLiteral("misplaced: ") + current.data().toString()};
                lastTop = place.top();
                labels << current.data().toString();
                previous = current;
                QTest::keyClick(&view, Qt::Key_Down);
            }
            return labels;
        };
        const QString root = model.rootIndex().data().toString();
        const QStringList all{root,
                              QStringLiteral("a"),
                              QStringLiteral("color: red"),
                              QStringLiteral("top: 0"),
                              QStringLiteral("@media print"),
                              QStringLiteral("b"),
                              QStringLiteral("left: 0"),
                              QStringLiteral("c"),
                              QStringLiteral("@import \"x.css\""),
                              QStringLiteral("d"),
                              QStringLiteral("margin: 0"),
                              QStringLiteral("margin-top: 0")};
        QCOMPARE(rows(), all);

        // Left closes the block and Right opens it again.
        const QModelIndex media = model.elementIndex(1);
        QCOMPARE(media.data().toString(), QStringLiteral("@media print"));
        view.setCurrentIndex(media);
        QTest::keyClick(&view, Qt::Key_Left);
        QVERIFY(!view.isExpanded(media));
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("@import \"x.css\""));
        view.setCurrentIndex(media);
        QTest::keyClick(&view, Qt::Key_Right);
        QVERIFY(view.isExpanded(media));
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("b"));
        QTest::keyClick(&view, Qt::Key_Minus, Qt::KeypadModifier);
        QVERIFY(!view.isExpanded(view.currentIndex()));
        QTest::keyClick(&view, Qt::Key_Plus, Qt::KeypadModifier);
        QVERIFY(view.isExpanded(view.currentIndex()));

        // A click on the branch sign before "a" closes it, and leaves the current row.
        const QModelIndex a = model.elementIndex(0);
        const QRect aPlace = view.visualRect(a);
        const QPoint sign(aPlace.left() - view.indentation() / 2, aPlace.center().y());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, sign);
        QVERIFY(!view.isExpanded(a));
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("b"));
        QCOMPARE(view.indexAt(QPoint(aPlace.center().x(), aPlace.center().y() + aPlace.height())), media);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, sign);
        QVERIFY(view.isExpanded(a));

        // Shown on demand: a declaration in a closed block opens it.
        view.collapse(media);
        const QModelIndex left = model.index(0, 0, model.index(0, 0, media));
        QVERIFY(!view.visualRect(left).isValid());
        view.scrollTo(left);
        QVERIFY(view.isExpanded(media));
        QCOMPARE(view.indexAt(view.visualRect(left).center()), left);

        // Typing a label's start goes to it.
        view.setCurrentIndex(model.rootIndex());
        view.keyboardSearch(QStringLiteral("d"));
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("d"));
        // Typed keys search on: a dash in the label is part of it, not "close this node",
        // also as the first key.
        view.setCurrentIndex(model.rootIndex());
        view.keyboardSearch(QString()); // a new search
        QTest::keyClick(&view, Qt::Key_Minus);
        QVERIFY(view.isExpanded(model.rootIndex()));
        view.keyboardSearch(QString());
        QTest::keyClicks(&view, QStringLiteral("margin-t"));
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("margin-top: 0"));
        QVERIFY(view.isExpanded(model.elementIndex(3)));

        // A hidden node and a removed one leave no row.
        view.setRowHidden(3, model.rootIndex(), true);
        QVERIFY(view.isRowHidden(3, model.rootIndex()));
        QCOMPARE(rows(), all.mid(0, 9));
        view.setRowHidden(3, model.rootIndex(), false);
        view.setCurrentIndex(media);
        DocumentEdits::deleteSelected(document, media);
        QStringList kept = all;
        kept.remove(4, 4);
        QCOMPARE(rows(), kept);
    }

    // Typing into the tree goes to the first row from the next one whose label starts
    // with what was typed: dashes are typed as any letter, the row stays while it still
    // fits, and a letter typed again goes on to the next row that starts with it.
    void typedSearch()
    {
        ShownSheet sheet;
        QVERIFY(sheet.show(QStringLiteral(":root { --a: 1; --b: 2 }\np { top: 0; top: 1 }\n")));
        ElementsTreeView &view = sheet.view;
        const auto typed = [&view](const QString &keys) {
            view.setCurrentIndex(view.model()->index(0, 0));
            view.keyboardSearch(QString()); // a new search
            QTest::keyClicks(&view, keys);
            return view.currentIndex().data().toString();
        };
        QCOMPARE(typed(QStringLiteral("--b")), QStringLiteral("--b: 2"));
        QCOMPARE(typed(QStringLiteral("--")), QStringLiteral("--a: 1"));
        QCOMPARE(typed(QStringLiteral("tt")), QStringLiteral("top: 1"));
        QCOMPARE(typed(QStringLiteral("top: 1")), QStringLiteral("top: 1"));
        QVERIFY(view.isExpanded(view.model()->index(0, 0)));
    }

    // What a screen reader is told of the element tree: a tree whose children are the
    // shown rows in order, each with its label, whether it is open, and where it is;
    // the current row is the tree's focus child.
    void accessibleRows()
    {
        ShownSheet sheet;
        QVERIFY(sheet.show(QStringLiteral("a { color: red }\n@media print { b { left: 0 } }\n")));
        StyleSheetModel &model = sheet.document.elements();
        ElementsTreeView &view = sheet.view;

        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(tree);
        QCOMPARE(tree->role(), QAccessible::Tree);
        const auto names = [tree] {
            QStringList labels;
            for (int i = 0; i < tree->childCount(); ++i)
                labels << tree->child(i)->text(QAccessible::Name);
            return labels;
        };
        const QString root = model.rootIndex().data().toString();
        QCOMPARE(names(), (QStringList{root, QStringLiteral("a"), QStringLiteral("color: red"),
                                       QStringLiteral("@media print"), QStringLiteral("b"),
                                       QStringLiteral("left: 0")}));
        QAccessibleInterface *media = tree->child(3);
        QCOMPARE(media->role(), QAccessible::TreeItem);
        QCOMPARE(tree->indexOfChild(media), 3);
        QVERIFY(media->state().expandable && media->state().expanded);
        QVERIFY(!tree->child(2)->state().expandable);
        QCOMPARE(
            tree->childAt(media->rect().center().x(), media->rect().center().y())->text(QAccessible::Name),
            QStringLiteral("@media print"));

        view.collapse(model.elementIndex(1));
        QCOMPARE(names().size(), 4);
        QVERIFY(tree->child(3)->state().collapsed);

        view.setCurrentIndex(model.elementIndex(0));
        QCOMPARE(tree->focusChild()->text(QAccessible::Name), QStringLiteral("a"));
        QVERIFY(tree->child(1)->state().selected);
    }
};

LW_TEST_CLASS(TestTreeViews)
#include "TestTreeViews.moc"
