#include "ElementsTreeView.h"

#include "DeclarationSwatchDelegate.h"
#include "ElementsTreeAccessible.h"
#include "StyleSheetModel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QVarLengthArray>
#include <algorithm>

ElementsTreeView::ElementsTreeView(QWidget *parent) : QAbstractItemView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // The tree's own rules and declarations are dragged to other places in it; the
    // catalogue's nodes are dropped on it.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A colour declaration shows a swatch of its colour after its label.
    setItemDelegate(new DeclarationSwatchDelegate(this));
    static const bool accessible = (QAccessible::installFactory(elementsTreeAccessible), true);
    Q_UNUSED(accessible);
}

ElementsTreeView::~ElementsTreeView()
{
    forgetAccessibleRows();
}

void ElementsTreeView::setLabelCheck(std::function<QString(const QModelIndex &, const QString &)> check)
{
    static_cast<DeclarationSwatchDelegate *>(itemDelegate())->setLabelCheck(std::move(check));
}

void ElementsTreeView::reset()
{
    m_expanded.clear();
    m_hidden.clear();
    layoutLater();
    QAbstractItemView::reset();
    emit currentNodeChanged(currentIndex());
}

void ElementsTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // A screen reader follows the current row.
    if (QAccessible::isActive() && hasFocus() && current.isValid()) {
        if (QAccessibleInterface *row = accessibleRow(current)) {
            QAccessibleEvent event(row, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
    emit currentNodeChanged(current);
}

void ElementsTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(CatalogueDrag::MimeType)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else if (ownDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ElementsTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class scrolls near the edges; whether a drop is welcome is ours to say,
    // and the drop handler decides what happens wherever it lands.
    QAbstractItemView::dragMoveEvent(event);
    if (event->mimeData()->hasFormat(CatalogueDrag::MimeType)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else if (ownDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ElementsTreeView::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    setState(NoState);
    if (ownDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        const QPoint at = event->position().toPoint();
        const QModelIndex target = indexAt(at);
        emit itemMoved(m_dragged, target, placeAt(target, at));
        return;
    }
    const auto node = CatalogueDrag::fromMimeData(event->mimeData());
    if (!node) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit catalogueNodeDropped(indexAt(event->position().toPoint()), *node);
}

bool ElementsTreeView::ownDrag(const QDropEvent *event) const
{
    return event->source() == this && m_dragged.isValid() && event->mimeData()->hasFormat(TreeItemMimeType);
}

DocumentEdits::DropPlace ElementsTreeView::placeAt(const QModelIndex &target, QPoint at) const
{
    using Place = DocumentEdits::DropPlace;
    if (!target.isValid())
        return Place::Into;
    const QRect row = visualRect(target);
    const int y = at.y() - row.top();
    // On a declaration: before it in its upper half, after it in its lower one. On a
    // node: before or after it near its edges, into it in between.
    if (target.flags().testFlag(Qt::ItemNeverHasChildren) &&
        m_dragged.flags().testFlag(Qt::ItemNeverHasChildren))
        return y < row.height() / 2 ? Place::Before : Place::After;
    if (y < row.height() / 4)
        return Place::Before;
    if (y >= row.height() - row.height() / 4)
        return Place::After;
    return Place::Into;
}

void ElementsTreeView::startDrag(Qt::DropActions)
{
    const QModelIndex item = currentIndex();
    if (!item.isValid() || !item.parent().isValid())
        return; // the root stays
    m_dragged = item;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(TreeItemMimeType, item.data(Qt::DisplayRole).toString().toUtf8());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    m_dragged = QPersistentModelIndex();
}

void ElementsTreeView::setModel(QAbstractItemModel *model)
{
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    m_sheetModel = qobject_cast<const StyleSheetModel *>(model);
    Q_ASSERT(!model || m_sheetModel);
    m_expanded.clear();
    m_hidden.clear();
    QAbstractItemView::setModel(model);
    if (model) {
        // Whatever moves rows lays them out again (insertions and removals are told
        // through rowsInserted and rowsAboutToBeRemoved as well).
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ElementsTreeView::layoutLater);
        connect(model, &QAbstractItemModel::rowsMoved, this, &ElementsTreeView::layoutLater);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ElementsTreeView::layoutLater);
        // The rows name their nodes, which a reset frees: they are laid out anew before
        // anything that hears of the reset ahead of the view (the check's marks) asks
        // where a row stands.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            m_expanded.clear();
            m_hidden.clear();
            layoutLater();
        });
    }
    layoutLater();
}

QModelIndex ElementsTreeView::indexOfKey(const void *key) const
{
    if (!m_sheetModel || !key)
        return {};
    if (key == m_sheetModel)
        return m_sheetModel->rootIndex();
    return m_sheetModel->nodeIndex(static_cast<const ElementNode *>(key));
}

const void *ElementsTreeView::keyOf(const QModelIndex &index) const
{
    if (!m_sheetModel || !index.isValid())
        return nullptr;
    switch (StyleSheetModel::levelOf(index)) {
    case StyleSheetModel::RootLevel:
        return m_sheetModel;
    case StyleSheetModel::AttributeLevel:
        return m_sheetModel->attributeOf(index);
    default:
        return m_sheetModel->nodeOf(index);
    }
}

bool ElementsTreeView::isLeaf(const QModelIndex &index) const
{
    return model()->flags(index).testFlag(Qt::ItemNeverHasChildren);
}

bool ElementsTreeView::hasRows(const QModelIndex &index) const
{
    return !isLeaf(index) && model()->rowCount(index) > 0;
}

int ElementsTreeView::leadingLeaves(const QModelIndex &index, int count) const
{
    if (!m_sheetModel || StyleSheetModel::levelOf(index) != StyleSheetModel::ElementLevel)
        return 0;
    const ElementNode *node = m_sheetModel->nodeOf(index);
    return node ? std::min(count, int(node->attributes.size())) : 0;
}

void ElementsTreeView::layoutLater()
{
    // The rows change: their interfaces are made anew when next asked for.
    forgetAccessibleRows();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    m_layoutDue = true;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void ElementsTreeView::ensureLayout() const
{
    if (m_layoutDue)
        const_cast<ElementsTreeView *>(this)->layoutRows();
}

void ElementsTreeView::layoutRows()
{
    m_layoutDue = false;
    m_rowHeight = 0;
    m_stretches.clear();
    QAbstractItemModel *const model = this->model();
    if (!model)
        return;
    struct Frame
    {
        QModelIndex parent;
        int next;
        int count;
        qint16 level; // of the rows under `parent`
    };
    std::vector<Frame> frames{{rootIndex(), 0, model->rowCount(rootIndex()), 0}};
    int rows = 0;
    while (!frames.empty()) {
        Frame &frame = frames.back();
        if (frame.next >= frame.count) {
            frames.pop_back();
            continue;
        }
        const int row = frame.next++;
        const QModelIndex parent = frame.parent;
        const qint16 level = frame.level;
        const QModelIndex child = model->index(row, 0, parent);
        const bool leaf = isLeaf(child);
        if (!leaf && !m_hidden.isEmpty() && m_hidden.contains(keyOf(child)))
            continue;
        if (leaf) {
            // The leaf goes on the run of leaves before it, when it follows them at once.
            if (!m_stretches.empty()) {
                Stretch &last = m_stretches.back();
                if (last.key == keyOf(parent) &&
                    (last.leafCount == 0 ? last.ownRow : last.leafStart + last.leafCount == row)) {
                    if (last.leafCount == 0)
                        last.leafStart = row;
                    ++last.leafCount;
                    ++rows;
                    continue;
                }
            }
            m_stretches.push_back({keyOf(parent), rows, row, 1, level, false});
            ++rows;
            continue;
        }
        m_stretches.push_back({keyOf(child), rows, 0, 0, level, true});
        ++rows;
        if (m_expanded.contains(keyOf(child))) {
            // A node's declarations come first, all leaves: they are counted at once
            // rather than looked at row by row.
            const int count = model->rowCount(child);
            const int leading = leadingLeaves(child, count);
            m_stretches.back().leafCount = leading;
            rows += leading;
            if (count > leading)
                frames.push_back({child, leading, count, qint16(level + 1)});
        }
    }
    if (m_stretches.capacity() > m_stretches.size() + m_stretches.size() / 4)
        m_stretches.shrink_to_fit();
}

int ElementsTreeView::rowCountShown() const
{
    ensureLayout();
    return m_stretches.empty() ? 0 : m_stretches.back().firstRow + m_stretches.back().rows();
}

int ElementsTreeView::rowHeight() const
{
    ensureLayout();
    if (m_rowHeight <= 0) {
        const QModelIndex first = m_stretches.empty() ? QModelIndex() : indexOfKey(m_stretches.front().key);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int hinted =
            first.isValid() ? itemDelegateForIndex(first)->sizeHint(option, first).height() : 0;
        m_rowHeight = std::max({hinted, fontMetrics().height(), 1});
    }
    return m_rowHeight;
}

size_t ElementsTreeView::stretchOfRow(int row) const
{
    const auto after = std::upper_bound(m_stretches.cbegin(), m_stretches.cend(), row,
                                        [](int r, const Stretch &s) { return r < s.firstRow; });
    return size_t(after - m_stretches.cbegin()) - 1;
}

QModelIndex ElementsTreeView::indexOfRow(int row, int *level) const
{
    ensureLayout();
    if (row < 0 || row >= rowCountShown())
        return {};
    const Stretch &s = m_stretches[stretchOfRow(row)];
    int offset = row - s.firstRow;
    int leafLevel = s.level;
    if (s.ownRow) {
        if (offset == 0) {
            if (level)
                *level = s.level;
            return indexOfKey(s.key);
        }
        --offset;
        ++leafLevel;
    }
    if (level)
        *level = leafLevel;
    return model()->index(s.leafStart + offset, 0, indexOfKey(s.key));
}

namespace {

// The rows from the top of the tree down to an index.
using Path = QVarLengthArray<int, 8>;
Path pathOf(QModelIndex index, const QModelIndex &top)
{
    Path path;
    for (; index.isValid() && index != top; index = index.parent())
        path.append(index.row());
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

int ElementsTreeView::rowOf(const QModelIndex &index) const
{
    ensureLayout();
    if (!index.isValid() || index.model() != model() || m_stretches.empty())
        return -1;
    // The stretches stand in tree order: the last whose first row comes at or before
    // the index in that order holds it, if any does.
    const Path target = pathOf(index, rootIndex());
    const auto keyOfStretch = [this](const Stretch &s) {
        Path key = pathOf(indexOfKey(s.key), rootIndex());
        if (!s.ownRow)
            key.append(s.leafStart);
        return key;
    };
    const auto notAfter = [&](const Stretch &s) {
        const Path key = keyOfStretch(s);
        return !std::lexicographical_compare(target.cbegin(), target.cend(), key.cbegin(), key.cend());
    };
    const auto after = std::partition_point(m_stretches.cbegin(), m_stretches.cend(), notAfter);
    if (after == m_stretches.cbegin())
        return -1;
    const Stretch &s = *(after - 1);
    const QModelIndex owner = indexOfKey(s.key);
    if (s.ownRow && owner == index)
        return s.firstRow;
    if (index.parent() == owner && index.row() >= s.leafStart && index.row() < s.leafStart + s.leafCount)
        return s.firstRow + int(s.ownRow) + index.row() - s.leafStart;
    return -1;
}

bool ElementsTreeView::setMember(QSet<const void *> &set, const void *key, bool member)
{
    if (set.contains(key) == member)
        return false;
    if (member)
        set.insert(key);
    else
        set.remove(key);
    return true;
}

void ElementsTreeView::setExpanded(const QModelIndex &index, bool expanded)
{
    if (!index.isValid() || index.model() != model() || isLeaf(index))
        return;
    if (setMember(m_expanded, keyOf(index), expanded))
        layoutLater();
}

void ElementsTreeView::expand(const QModelIndex &index)
{
    setExpanded(index, true);
}

void ElementsTreeView::collapse(const QModelIndex &index)
{
    setExpanded(index, false);
}

bool ElementsTreeView::isExpanded(const QModelIndex &index) const
{
    return index.isValid() && m_expanded.contains(keyOf(index));
}

void ElementsTreeView::expandNodes(const QModelIndexList &nodes)
{
    for (const QModelIndex &node : nodes)
        if (node.isValid() && node.model() == model() && !isLeaf(node))
            m_expanded.insert(keyOf(node));
    layoutLater();
}

void ElementsTreeView::expandAll()
{
    if (!model())
        return;
    expandBelow(rootIndex());
    layoutLater();
}

void ElementsTreeView::expandBelow(const QModelIndex &top)
{
    std::vector<QModelIndex> parents{top};
    while (!parents.empty()) {
        const QModelIndex parent = parents.back();
        parents.pop_back();
        const int count = model()->rowCount(parent);
        for (int row = 0; row < count; ++row) {
            const QModelIndex child = model()->index(row, 0, parent);
            if (isLeaf(child))
                continue;
            m_expanded.insert(keyOf(child));
            parents.push_back(child);
        }
    }
}

void ElementsTreeView::setRowHidden(int row, const QModelIndex &parent, bool hide)
{
    if (!model())
        return;
    const QModelIndex index = model()->index(row, 0, parent);
    const void *key = keyOf(index);
    if (key && !isLeaf(index) && setMember(m_hidden, key, hide))
        layoutLater();
}

bool ElementsTreeView::isRowHidden(int row, const QModelIndex &parent) const
{
    return model() && !m_hidden.isEmpty() && m_hidden.contains(keyOf(model()->index(row, 0, parent)));
}

void ElementsTreeView::forgetRows(const QModelIndex &parent, int first, int last)
{
    if (m_expanded.isEmpty() && m_hidden.isEmpty())
        return;
    std::vector<QModelIndex> going;
    for (int row = first; row <= last; ++row)
        going.push_back(model()->index(row, 0, parent));
    while (!going.empty()) {
        const QModelIndex index = going.back();
        going.pop_back();
        if (isLeaf(index))
            continue;
        const void *key = keyOf(index);
        m_hidden.remove(key);
        m_expanded.remove(key);
        const int count = model()->rowCount(index);
        for (int row = 0; row < count; ++row) {
            const QModelIndex child = model()->index(row, 0, index);
            if (!isLeaf(child))
                going.push_back(child);
        }
    }
}

void ElementsTreeView::setIndentation(int width)
{
    m_indentation = std::max(0, width);
    viewport()->update();
}

QRect ElementsTreeView::visualRect(const QModelIndex &index) const
{
    const int row = rowOf(index);
    if (row < 0)
        return {};
    const int level = int(pathOf(index, rootIndex()).size()) - 1;
    const int x = (level + 1) * m_indentation;
    const int height = rowHeight();
    return QRect(x, row * height - verticalOffset(), std::max(0, viewport()->width() - x), height);
}

void ElementsTreeView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    // A node inside collapsed ones is shown: they are expanded.
    for (QModelIndex parent = index.parent(); parent.isValid() && parent != rootIndex();
         parent = parent.parent())
        if (!isExpanded(parent))
            expand(parent);
    const int row = rowOf(index);
    if (row < 0)
        return;
    const int fit = std::max(1, viewport()->height() / rowHeight());
    QScrollBar *bar = verticalScrollBar();
    updateGeometries();
    int top = bar->value();
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + fit)
            top = row - fit + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - fit + 1;
        break;
    case PositionAtCenter:
        top = row - fit / 2;
        break;
    }
    bar->setValue(top);
}

QModelIndex ElementsTreeView::indexAt(const QPoint &point) const
{
    if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    return indexOfRow((point.y() + verticalOffset()) / rowHeight());
}

int ElementsTreeView::verticalOffset() const
{
    return verticalScrollBar()->value() * rowHeight();
}

bool ElementsTreeView::isIndexHidden(const QModelIndex &index) const
{
    return rowOf(index) < 0;
}

QModelIndex ElementsTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = rowCountShown();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = rowOf(current);
    if (row < 0)
        return indexOfRow(0);
    const int page = std::max(1, viewport()->height() / rowHeight() - 1);
    const bool opens = hasRows(current);
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        return indexOfRow(std::max(0, row - 1));
    case MoveDown:
    case MoveNext:
        return indexOfRow(std::min(rows - 1, row + 1));
    case MovePageUp:
        return indexOfRow(std::max(0, row - page));
    case MovePageDown:
        return indexOfRow(std::min(rows - 1, row + page));
    case MoveHome:
        return indexOfRow(0);
    case MoveEnd:
        return indexOfRow(rows - 1);
    case MoveLeft:
        // An open node closes; otherwise the node that holds the row.
        if (opens && isExpanded(current)) {
            collapse(current);
            return current;
        }
        return current.parent().isValid() && current.parent() != rootIndex() ? current.parent() : current;
    case MoveRight:
        // A closed node opens; an open one goes to its first row.
        if (opens && !isExpanded(current)) {
            expand(current);
            return current;
        }
        return opens ? indexOfRow(row + 1) : current;
    }
    return current;
}

void ElementsTreeView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const QModelIndex index = indexAt(rect.normalized().topLeft());
    if (index.isValid())
        selectionModel()->select(index, command);
    else
        selectionModel()->select(QItemSelection(), command);
}

QRegion ElementsTreeView::visualRegionForSelection(const QItemSelection &selection) const
{
    // Whole rows: the selection's colour may reach over the branch signs (paintEvent).
    QRegion region;
    for (const QItemSelectionRange &range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QRect place = visualRect(model()->index(row, 0, range.parent()));
            if (place.isValid())
                region += QRect(0, place.top(), viewport()->width(), place.height());
        }
    return region;
}

void ElementsTreeView::updateGeometries()
{
    const int fit = std::max(1, viewport()->height() / rowHeight());
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(fit);
    bar->setRange(0, std::max(0, rowCountShown() - fit));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void ElementsTreeView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy * rowHeight());
    updateEditorGeometries();
}

void ElementsTreeView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void ElementsTreeView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const int height = rowHeight();
    const int rows = rowCountShown();
    const int top = verticalScrollBar()->value();
    const QRect area = event->rect();
    const int first = std::max(top, top + area.top() / height);
    const int last = std::min(rows - 1, top + area.bottom() / height);
    const QModelIndex current = currentIndex();
    for (int row = first; row <= last; ++row) {
        int level = 0;
        const QModelIndex index = indexOfRow(row, &level);
        const int y = (row - top) * height;
        const int x = (level + 1) * m_indentation;
        const bool selected = selectionModel() && selectionModel()->isSelected(index);
        // The whole row shows the selection where the style says so, branch sign included.
        if (selected && x > 0 &&
            style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this)) {
            const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
            painter.fillRect(QRect(0, y, x, height), palette().brush(group, QPalette::Highlight));
        }
        if (hasRows(index)) {
            QStyleOption branch;
            branch.initFrom(this);
            branch.rect = QRect(level * m_indentation, y, m_indentation, height);
            branch.state = QStyle::State_Item | QStyle::State_Children;
            if (isExpanded(index))
                branch.state |= QStyle::State_Open;
            style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
        }
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(x, y, std::max(0, viewport()->width() - x), height);
        const Qt::ItemFlags flags = model()->flags(index);
        if (!flags.testFlag(Qt::ItemIsEnabled))
            option.state &= ~QStyle::State_Enabled;
        if (selected)
            option.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            option.state |= QStyle::State_HasFocus;
        if (indexWidget(index))
            continue; // its label edit stands there
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool ElementsTreeView::onBranchSign(const QModelIndex &index, QPoint at) const
{
    if (!index.isValid() || !hasRows(index))
        return false;
    const int level = int(pathOf(index, rootIndex()).size()) - 1;
    return at.x() >= level * m_indentation && at.x() < (level + 1) * m_indentation;
}

void ElementsTreeView::keyPressEvent(QKeyEvent *event)
{
    // The keypad's "+" opens the current node, its "-" closes it, its "*" opens it and
    // every node under it. Those of the main keys are typed into the search: labels
    // begin with and hold dashes (--brand-color, -webkit-appearance, font-size).
    const QModelIndex current = currentIndex();
    if (current.isValid() && state() != EditingState && event->modifiers().testFlag(Qt::KeypadModifier)) {
        switch (event->key()) {
        case Qt::Key_Plus:
            expand(current);
            event->accept();
            return;
        case Qt::Key_Minus:
            collapse(current);
            event->accept();
            return;
        case Qt::Key_Asterisk:
            if (!isLeaf(current)) {
                m_expanded.insert(keyOf(current));
                expandBelow(current);
                layoutLater();
            }
            event->accept();
            return;
        default:
            break;
        }
    }
    QAbstractItemView::keyPressEvent(event);
}

void ElementsTreeView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && onBranchSign(index, event->position().toPoint())) {
        setExpanded(index, !isExpanded(index));
        event->accept();
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

void ElementsTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && onBranchSign(index, event->position().toPoint())) {
        mousePressEvent(event);
        return;
    }
    QAbstractItemView::mouseDoubleClickEvent(event);
    // A double click opens or closes a node, as it does in any tree.
    if (event->button() == Qt::LeftButton && index.isValid() && index == currentIndex() &&
        !editTriggers().testFlag(DoubleClicked) && hasRows(index))
        setExpanded(index, !isExpanded(index));
}

void ElementsTreeView::keyboardSearch(const QString &search)
{
    const bool goesOn =
        m_searchTime.isValid() && m_searchTime.elapsed() < QApplication::keyboardInputInterval();
    m_searchTime.start();
    if (search.isEmpty() || !model()) {
        m_search.clear();
        return;
    }
    m_search = goesOn ? m_search + search : search;
    const int rows = rowCountShown();
    if (rows == 0)
        return;
    const int current = std::max(0, rowOf(currentIndex()));
    // The first row from `from` on (around the end) whose label starts with `text`.
    const auto goTo = [&](const QString &text, int from) {
        for (int k = 0; k < rows; ++k) {
            const QModelIndex index = indexOfRow((from + k) % rows);
            if (model()->data(index, Qt::DisplayRole).toString().startsWith(text, Qt::CaseInsensitive)) {
                setCurrentIndex(index);
                scrollTo(index);
                return true;
            }
        }
        return false;
    };
    // A new search starts at the next row; one that goes on keeps the current row while
    // it still fits (typing --brand stays on --brand-color). A letter typed again and
    // again that no label starts with goes on to the next row that starts with it.
    if (!goesOn) {
        goTo(m_search, current + 1);
        return;
    }
    if (goTo(m_search, current))
        return;
    if (m_search.count(m_search.front()) == m_search.size())
        goTo(QString(m_search.front()), current + 1);
}

void ElementsTreeView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    layoutLater();
    QAbstractItemView::rowsInserted(parent, start, end);
}

void ElementsTreeView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    forgetRows(parent, start, end);
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    layoutLater();
}

void ElementsTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QList<int> &roles)
{
    // A change of one row redraws the rows shown rather than finding that row's place:
    // the check's marks change tens of thousands of rows at once.
    if (topLeft == bottomRight && !indexWidget(topLeft)) {
        viewport()->update();
        return;
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}
