/*
 * Presents the viewer's items to Qt views as a tree or as a flat list, and ties each row to its
 * item pointer. In tree mode each row is an ItemNode whose pointer rides in the model index, and
 * m_nodes maps items to nodes. In flat mode indexes carry no pointer: the row number indexes
 * m_rows, and m_rowOf is rebuilt lazily for lookups from item to row. The viewer fills the model
 * between beginRebuild and endRebuild, which replace per-row signals with a single reset. After
 * that it adds or removes single rows with matching notifications, while texts, colours and
 * captions are asked of the viewer on every view request.
 */
#include "framework/itemlist/ItemListTreeModel.h"

#include "framework/itemlist/ItemListTreeViewer.h"

#include <QCollator>

#include <algorithm>

namespace Internal {

namespace {

// Whether item a goes before item b: by the column's texts, letter case not counting, in
// Russian order.
auto itemOrder(const TekVSTItemListViewer& viewer, int column, Qt::SortOrder order) {
    // The collator is built once per comparator and copied into the lambda, not rebuilt for each
    // comparison.
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return [&viewer, collator, column, order](TekItemInt* a, TekItemInt* b) {
        const int c = collator.compare(viewer.CellText(a, column), viewer.CellText(b, column));
        // Descending only flips the test, so with stable_sort equal texts keep their previous
        // order in either direction.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    };
}

} // namespace

ItemTreeModel::ItemTreeModel(TekVSTItemListViewer& viewer) : m_viewer(viewer) {}

ItemTreeModel::~ItemTreeModel() = default;

ItemNode* ItemTreeModel::nodeAt(const QModelIndex& index) const {
    // An invalid index stands for the root, so the parent lookups of top-level rows land on
    // m_root.
    return index.isValid() ? static_cast<ItemNode*>(index.internalPointer()) : const_cast<ItemNode*>(&m_root);
}

TekItemInt* ItemTreeModel::itemAt(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    if (m_flat)
        return index.row() < int(m_rows.size()) ? m_rows[size_t(index.row())] : nullptr;
    return nodeAt(index)->item;
}

int ItemTreeModel::flatRowOf(const TekItemInt* item) const {
    // Built in one pass on the first lookup after m_rows changed; rows [A, B, C] give A→0, B→1,
    // C→2.
    if (!m_rowOfKnown) {
        m_rowOf.clear();
        m_rowOf.reserve(qsizetype(m_rows.size()));
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_rowOf.insert(m_rows[i], int(i));
        m_rowOfKnown = true;
    }
    return m_rowOf.value(item, -1);
}

QModelIndex ItemTreeModel::indexOfItem(const TekItemInt* item, int column) const {
    if (!m_flat)
        return indexOf(nodeOf(item), column);
    const int row = flatRowOf(item);
    return row >= 0 ? createIndex(row, column) : QModelIndex();
}

QModelIndex ItemTreeModel::indexOf(const ItemNode* node, int column) const {
    if (!node || node == &m_root)
        return {};
    return createIndex(node->row, column, const_cast<ItemNode*>(node));
}

QModelIndex ItemTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    if (m_flat)
        return createIndex(row, column);
    // hasIndex has already checked row against rowCount(parent), so the children lookup stays in
    // range.
    return indexOf(nodeAt(parent)->children[size_t(row)].get(), column);
}

QModelIndex ItemTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || m_flat)
        return {};
    return indexOf(nodeAt(child)->parent);
}

int ItemTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, and rows of a flat list never have any.
    if (parent.isValid() && (parent.column() != 0 || m_flat))
        return 0;
    return m_flat ? int(m_rows.size()) : int(nodeAt(parent)->children.size());
}

int ItemTreeModel::columnCount(const QModelIndex&) const {
    return m_columns;
}

QVariant ItemTreeModel::data(const QModelIndex& index, int role) const {
    // The viewer's columns change just before a rebuild resets the model.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() >= m_viewer.Columns().Count())
        return {};
    TekItemInt* item = itemAt(index);
    if (!item)
        return {};
    // The column's id is the field's index in FieldList; the colour hooks receive it as the field.
    const int field = int(m_viewer.Columns().GetId(index.column()));
    switch (role) {
    case Qt::DisplayRole:
        return m_viewer.CellText(item, index.column());
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const auto& hook = role == Qt::BackgroundRole ? m_viewer.OnGetCellColor : m_viewer.OnGetFontColor;
        if (hook) {
            const QColor color = hook(item, field);
            // An invalid colour from a hook means the view's default colour is used.
            if (color.isValid())
                return color;
        }
        return {};
    }
    case Qt::TextAlignmentRole:
        if (index.column() < m_alignments.size())
            return int(m_alignments.at(index.column()) | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant ItemTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns ||
        section >= m_viewer.Columns().Count())
        return {};
    if (role == Qt::DisplayRole)
        return m_viewer.FieldList->GetField(int(m_viewer.Columns().GetId(section)))->GetCaption();
    if (role == Qt::TextAlignmentRole && section < m_alignments.size())
        return int(m_alignments.at(section) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ItemTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ItemTreeModel::sortChildren(ItemNode* node, int column, Qt::SortOrder order) {
    const auto before = itemOrder(m_viewer, column, order);
    std::stable_sort(node->children.begin(), node->children.end(),
                     [&](const auto& a, const auto& b) { return before(a->item, b->item); });
    for (size_t i = 0; i < node->children.size(); ++i) {
        // Rows are renumbered because index() and parent() take a node's row from this field.
        node->children[i]->row = int(i);
        sortChildren(node->children[i].get(), column, order);
    }
}

void ItemTreeModel::sort(int column, Qt::SortOrder order) {
    // An out-of-range column, such as -1, clears the sort column and leaves the rows untouched.
    m_sortColumn = column >= 0 && column < m_columns ? column : -1;
    if (m_sortColumn < 0)
        return;
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    if (m_flat) {
        // Flat indexes hold no pointer, so the item under each persistent index is recorded before
        // the rows move and found again by item afterwards.
        std::vector<TekItemInt*> items;
        for (const QModelIndex& i : before)
            items.push_back(itemAt(i));
        std::stable_sort(m_rows.begin(), m_rows.end(), itemOrder(m_viewer, m_sortColumn, order));
        // The row hash no longer matches the order; indexOfItem rebuilds it on the first lookup.
        m_rowOfKnown = false;
        for (qsizetype i = 0; i < before.size(); ++i)
            after << indexOfItem(items[size_t(i)], before[i].column());
    } else {
        sortChildren(&m_root, m_sortColumn, order);
        // Tree indexes point at nodes, which sorting moves but does not replace, so each node's
        // new index is built from its updated row.
        for (const QModelIndex& i : before)
            after << indexOf(nodeAt(i), i.column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, VerticalSortHint);
}

QModelIndexList ItemTreeModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                     Qt::MatchFlags flags) const {
    // Without a sort column, for other roles, or for recursive searches, Qt's own match does the
    // work.
    if (m_sortColumn < 0 || role != Qt::DisplayRole || !start.isValid() || flags.testFlag(Qt::MatchRecursive))
        return QAbstractItemModel::match(start, role, value, hits, flags);
    const QString typed = value.toString();
    const QModelIndex parent = start.parent();
    const int rows = rowCount(parent);
    QModelIndexList found;
    // With MatchWrap a second pass covers the rows before start; from row 3 of 5 the search visits
    // 3, 4, then 0, 1, 2.
    const int passes = flags.testFlag(Qt::MatchWrap) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int from = pass == 0 ? start.row() : 0;
        const int to = pass == 0 ? rows : start.row();
        for (int r = from; r < to && (hits < 0 || found.size() < hits); ++r) {
            const QString text = m_viewer.CellText(itemAt(index(r, 0, parent)), m_sortColumn);
            // Compares over the shorter length, so the text "Tab" matches the typed "ta" and also
            // "table".
            const qsizetype n = qMin(text.size(), typed.size());
            if (QStringView(text).left(n).compare(QStringView(typed).left(n), Qt::CaseInsensitive) == 0)
                found << index(r, start.column(), parent);
        }
    }
    return found;
}

void ItemTreeModel::beginRebuild(int columns, int rows, bool flat) {
    beginResetModel();
    m_rebuilding = true;
    m_flat = flat;
    m_root.children.clear();
    m_nodes.clear();
    m_rows.clear();
    m_rowOf.clear();
    m_rowOfKnown = false;
    if (flat)
        m_rows.reserve(size_t(rows));
    else
        m_nodes.reserve(rows);
    m_root.children.reserve(flat ? 0 : size_t(rows));
    m_columns = columns;
    // A sort column past the new column count is dropped, so the view is not left sorting a
    // missing column.
    if (m_sortColumn >= m_columns)
        m_sortColumn = -1;
}

void ItemTreeModel::endRebuild() {
    m_rebuilding = false;
    endResetModel();
}

void ItemTreeModel::addItem(TekItemInt* item, const TekItemInt* parentItem) {
    if (m_flat) {
        const int row = int(m_rows.size());
        // During a rebuild the reset announces every row at once, so single inserts are not
        // signalled.
        if (!m_rebuilding)
            beginInsertRows({}, row, row);
        m_rows.push_back(item);
        // An unbuilt hash is left for flatRowOf to build; a built one just gains the new row,
        // since appending moves no other row.
        if (m_rowOfKnown)
            m_rowOf.insert(item, row);
        if (!m_rebuilding)
            endInsertRows();
        return;
    }
    ItemNode* parent = parentItem ? nodeOf(parentItem) : nullptr;
    // No parent item, or a parent with no node, puts the row at the top level.
    if (!parent)
        parent = &m_root;
    auto node = std::make_unique<ItemNode>();
    node->item = item;
    node->parent = parent;
    node->row = int(parent->children.size());
    if (!m_rebuilding)
        beginInsertRows(indexOf(parent), node->row, node->row);
    m_nodes.insert(item, node.get());
    parent->children.push_back(std::move(node));
    if (!m_rebuilding)
        endInsertRows();
}

void ItemTreeModel::forget(const ItemNode* node) {
    for (const auto& child : node->children)
        forget(child.get());
    // The entry is removed only while it still points at this node; if the same item was added
    // again, the entry belongs to the later node.
    if (m_nodes.value(node->item) == node)
        m_nodes.remove(node->item);
}

void ItemTreeModel::removeItem(const TekItemInt* item) {
    if (m_flat) {
        const int row = flatRowOf(item);
        if (row < 0)
            return;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        // Erasing shifts every later row up by one, so the row hash has to be rebuilt.
        m_rowOfKnown = false;
        endRemoveRows();
        return;
    }
    ItemNode* node = nodeOf(item);
    if (!node)
        return;
    ItemNode* parent = node->parent;
    const int row = node->row;
    beginRemoveRows(indexOf(parent), row, row);
    forget(node);
    parent->children.erase(parent->children.begin() + row);
    // Rows after the removed one move up by one, and their stored row numbers follow.
    for (size_t i = size_t(row); i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
    endRemoveRows();
}

bool ItemTreeModel::repaintItem(const TekItemInt* item) {
    const QModelIndex first = indexOfItem(item);
    if (!first.isValid())
        return false;
    // With zero columns there is no cell to update, yet the item still counts as having a row.
    if (m_columns > 0)
        emit dataChanged(first, first.siblingAtColumn(m_columns - 1));
    return true;
}

void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (m_viewer.OnPaintCell)
        m_viewer.OnPaintCell(painter, option, m_viewer.m_model->itemAt(index), index);
}

} // namespace Internal
