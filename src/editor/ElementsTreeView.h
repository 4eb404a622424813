#pragma once

#include "CatalogueDrag.h"
#include "DocumentEdits.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QElapsedTimer>
#include <QHash>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QSet>
#include <functional>
#include <vector>

class StyleSheetModel;

// The element tree (`Elements`). Accepts a drag of a catalogue node anywhere over it and
// reports the drop with the node under the drop point (invalid for empty space); what
// the drop adds is the window's business. Reports every change of the current node,
// however it comes about (click, keyboard, removal of the node, a new document).
//
// A tree of its own rather than the toolkit's: a large style sheet shows hundreds of
// thousands of rows, all expanded, and the toolkit's tree keeps a record of 40 bytes per
// row and a persistent index per expanded node. This one keeps a record per shown node
// (with the run of declarations that follows it), finds a row by a binary search over
// them, and keeps the expanded nodes as a set of the nodes themselves. Rows are of one
// height; a node's branch sign stands in the indentation before its label.
class ElementsTreeView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit ElementsTreeView(QWidget *parent = nullptr);
    ~ElementsTreeView() override;

    void setModel(QAbstractItemModel *model) override;
    // The model may be reset (a file read, New): the current node is then none, and
    // every node collapsed.
    void reset() override;

    // Expands every node of `nodes`; the rows are laid out once afterwards.
    void expandNodes(const QModelIndexList &nodes);
    void expand(const QModelIndex &index);
    void collapse(const QModelIndex &index);
    void expandAll();
    bool isExpanded(const QModelIndex &index) const;
    // A node kept out of the tree (the catalogue's unused elements); declarations are
    // always shown.
    void setRowHidden(int row, const QModelIndex &parent, bool hide);
    bool isRowHidden(int row, const QModelIndex &parent) const;

    // The width of a level's indentation, where its branch sign stands.
    void setIndentation(int width);
    int indentation() const { return m_indentation; }
    // Why a label typed into the tree would be refused, shown as it is typed.
    void setLabelCheck(std::function<QString(const QModelIndex &, const QString &)> check);

    // QAbstractItemView
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void keyboardSearch(const QString &search) override;

    // The shown rows, for what assistive technology is told of them.
    int rowCountShown() const;
    // The shown row of an index; -1 when it is not shown.
    int rowOf(const QModelIndex &index) const;
    QModelIndex indexOfRow(int row, int *level = nullptr) const;
    // The accessible interface of a shown row, made when first asked for and kept until
    // the rows are laid out anew.
    QAccessibleInterface *accessibleRow(const QModelIndex &index) const;

signals:
    void catalogueNodeDropped(const QModelIndex &target, const CatalogueDrag::Node &node);
    // A declaration or node of the tree (`item`) dropped on `target` (invalid: empty space).
    void itemMoved(const QModelIndex &item, const QModelIndex &target, DocumentEdits::DropPlace place);
    void currentNodeChanged(const QModelIndex &current);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    static constexpr const char *TreeItemMimeType = "application/x-loomwright-tree-item";
    bool ownDrag(const QDropEvent *event) const;
    // Where a drop at `at` over `target` puts the dragged item.
    DocumentEdits::DropPlace placeAt(const QModelIndex &target, QPoint at) const;

    // The shown rows, a record per shown node: the node's own row, then `leafCount` rows
    // of the leaves (declarations) from model row `leafStart` under it. A record without
    // a row of its own (`ownRow` false) holds only leaves of its node, which follow a
    // child node of it. The node is held by its key (keyOf), not by an index: a large
    // sheet shows a hundred thousand nodes, and the record stays 24 bytes.
    struct Stretch
    {
        const void *key = nullptr;
        int firstRow = 0;
        int leafStart = 0;
        int leafCount = 0;
        qint16 level = 0; // of the node's own row; its leaves are a level deeper
        bool ownRow = true;
        int rows() const { return int(ownRow) + leafCount; }
    };
    static_assert(sizeof(void *) != 8 || sizeof(Stretch) <= 24);
    // The key a node is known by in the sets of expanded and hidden nodes.
    const void *keyOf(const QModelIndex &index) const;
    // The index of a node's (or the root's) key.
    QModelIndex indexOfKey(const void *key) const;
    bool isLeaf(const QModelIndex &index) const;
    // Whether a node has rows under it to open or close (its branch sign).
    bool hasRows(const QModelIndex &index) const;
    // How many of the first of the `count` rows under a node are leaves (its
    // declarations), known without looking at each.
    int leadingLeaves(const QModelIndex &index, int count) const;
    void layoutLater();
    void ensureLayout() const;
    void layoutRows();
    int rowHeight() const;
    void forgetAccessibleRows();
    size_t stretchOfRow(int row) const;
    // Forgets the expanded and hidden state of the nodes under `parent` from `first` to
    // `last`, at every depth (they are going).
    void forgetRows(const QModelIndex &parent, int first, int last);
    void setExpanded(const QModelIndex &index, bool expanded);
    // Puts `key` in `set` or takes it out; whether that changed the set.
    static bool setMember(QSet<const void *> &set, const void *key, bool member);
    // Expands every node under `top`, at every depth (the rows are laid out by the caller).
    void expandBelow(const QModelIndex &top);
    // Whether a point of the viewport falls on the branch sign of the row of `index`.
    bool onBranchSign(const QModelIndex &index, QPoint at) const;

    const StyleSheetModel *m_sheetModel = nullptr;
    QSet<const void *> m_expanded;
    QSet<const void *> m_hidden;
    mutable std::vector<Stretch> m_stretches;
    mutable bool m_layoutDue = true;
    mutable int m_rowHeight = 0;
    int m_indentation = 20;
    QPersistentModelIndex m_dragged; // the item being dragged, while its drag runs
    QString m_search;                // what the keyboard search has been given so far
    QElapsedTimer m_searchTime;
    mutable QHash<const void *, QAccessible::Id> m_accessibleRows; // by keyOf
};
