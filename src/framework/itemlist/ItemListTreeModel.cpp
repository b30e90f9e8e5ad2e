#include "framework/itemlist/ItemListTreeModel.h"

#include "framework/itemlist/ItemListTreeViewer.h"

#include <QCollator>

#include <algorithm>

namespace Internal {

ItemTreeModel::ItemTreeModel(TekVSTItemListViewer& viewer) : m_viewer(viewer) {}

ItemTreeModel::~ItemTreeModel() = default;

ItemNode* ItemTreeModel::nodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<ItemNode*>(index.internalPointer()) : const_cast<ItemNode*>(&m_root);
}

TekItemInt* ItemTreeModel::itemAt(const QModelIndex& index) const {
    return index.isValid() ? nodeAt(index)->item : nullptr;
}

QModelIndex ItemTreeModel::indexOf(const ItemNode* node, int column) const {
    if (!node || node == &m_root)
        return {};
    return createIndex(node->row, column, const_cast<ItemNode*>(node));
}

QModelIndex ItemTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    return indexOf(nodeAt(parent)->children[size_t(row)].get(), column);
}

QModelIndex ItemTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOf(nodeAt(child)->parent);
}

int ItemTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeAt(parent)->children.size());
}

int ItemTreeModel::columnCount(const QModelIndex&) const {
    return m_columns;
}

QVariant ItemTreeModel::data(const QModelIndex& index, int role) const {
    // The viewer's columns change just before a rebuild resets the model.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() >= m_viewer.Columns().Count())
        return {};
    TekItemInt* item = nodeAt(index)->item;
    const int field = int(m_viewer.Columns().GetId(index.column()));
    switch (role) {
    case Qt::DisplayRole:
        return m_viewer.CellText(item, index.column());
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const auto& hook = role == Qt::BackgroundRole ? m_viewer.OnGetCellColor : m_viewer.OnGetFontColor;
        if (hook) {
            const QColor color = hook(item, field);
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
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(node->children.begin(), node->children.end(), [&](const auto& a, const auto& b) {
        const int c =
            collator.compare(m_viewer.CellText(a->item, column), m_viewer.CellText(b->item, column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    for (size_t i = 0; i < node->children.size(); ++i) {
        node->children[i]->row = int(i);
        sortChildren(node->children[i].get(), column, order);
    }
}

void ItemTreeModel::sort(int column, Qt::SortOrder order) {
    m_sortColumn = column >= 0 && column < m_columns ? column : -1;
    if (m_sortColumn < 0)
        return;
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    sortChildren(&m_root, m_sortColumn, order);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << indexOf(nodeAt(i), i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, VerticalSortHint);
}

QModelIndexList ItemTreeModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                     Qt::MatchFlags flags) const {
    if (m_sortColumn < 0 || role != Qt::DisplayRole || !start.isValid() || flags.testFlag(Qt::MatchRecursive))
        return QAbstractItemModel::match(start, role, value, hits, flags);
    const QString typed = value.toString();
    const QModelIndex parent = start.parent();
    const int rows = rowCount(parent);
    QModelIndexList found;
    const int passes = flags.testFlag(Qt::MatchWrap) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int from = pass == 0 ? start.row() : 0;
        const int to = pass == 0 ? rows : start.row();
        for (int r = from; r < to && (hits < 0 || found.size() < hits); ++r) {
            const QString text = m_viewer.CellText(nodeAt(parent)->children[size_t(r)]->item, m_sortColumn);
            const qsizetype n = qMin(text.size(), typed.size());
            if (QStringView(text).left(n).compare(QStringView(typed).left(n), Qt::CaseInsensitive) == 0)
                found << index(r, start.column(), parent);
        }
    }
    return found;
}

void ItemTreeModel::beginRebuild(int columns, int rows) {
    beginResetModel();
    m_rebuilding = true;
    m_root.children.clear();
    m_nodes.clear();
    m_nodes.reserve(rows);
    m_root.children.reserve(size_t(rows));
    m_columns = columns;
    if (m_sortColumn >= m_columns)
        m_sortColumn = -1;
}

void ItemTreeModel::endRebuild() {
    m_rebuilding = false;
    endResetModel();
}

void ItemTreeModel::addNode(TekItemInt* item, ItemNode* parent) {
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
    if (m_nodes.value(node->item) == node)
        m_nodes.remove(node->item);
}

void ItemTreeModel::removeNode(ItemNode* node) {
    ItemNode* parent = node->parent;
    const int row = node->row;
    beginRemoveRows(indexOf(parent), row, row);
    forget(node);
    parent->children.erase(parent->children.begin() + row);
    for (size_t i = size_t(row); i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
    endRemoveRows();
}

void ItemTreeModel::repaintNode(const ItemNode* node) {
    if (m_columns > 0)
        emit dataChanged(indexOf(node, 0), indexOf(node, m_columns - 1));
}

void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (m_viewer.OnPaintCell)
        m_viewer.OnPaintCell(painter, option, m_viewer.m_model->itemAt(index), index);
}

} // namespace Internal
