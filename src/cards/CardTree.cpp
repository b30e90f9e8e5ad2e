/*
 * Exposes a card's lines to a QTreeView. The model maps each index to a Node whose Item is the
 * card line; it has two columns of display text, and only column 0 has children. The delegate asks
 * the card model for each line's height and lets it draw, and falls back to the style's item
 * drawing when asked to. The model owns the nodes, and SetNodes replaces them all at once.
 */
#include "cards/CardTree.h"

#include "cards/CardData.h"

#include <QApplication>
#include <QStyle>

// --- TCardTreeModel ------------------------------------------------------------------

TCardTreeModel::~TCardTreeModel() = default;

void TCardTreeModel::SetNodes(std::vector<std::unique_ptr<Node>> nodes) {
    // The reset brackets the swap, so views drop their indexes before the assignment destroys the
    // old nodes those indexes point at.
    beginResetModel();
    m_nodes = std::move(nodes);
    endResetModel();
}

void TCardTreeModel::Clear() {
    SetNodes({});
}

TCardItem* TCardTreeModel::ItemAt(const QModelIndex& index) const {
    // The model check stops an index from another model from having its internal pointer cast to a
    // Node.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer())->Item;
}

QModelIndex TCardTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 has children; an index under any other column is invalid.
    if (column < 0 || column >= 2 || row < 0 || parent.column() > 0)
        return {};
    const auto& list = parent.isValid() ? static_cast<Node*>(parent.internalPointer())->Children : m_nodes;
    if (row >= int(list.size()))
        return {};
    // Both columns of a line carry the same Node pointer.
    return createIndex(row, column, list[size_t(row)].get());
}

QModelIndex TCardTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const Node* parent = static_cast<Node*>(child.internalPointer())->Parent;
    // The parent's index is rebuilt from its Row, so Row must match the node's place in its
    // parent's Children. Top-level nodes have no Parent and so get the root.
    return parent ? createIndex(parent->Row, 0, const_cast<Node*>(parent)) : QModelIndex();
}

int TCardTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_nodes.size());
    if (parent.column() > 0)
        return 0;
    return int(static_cast<Node*>(parent.internalPointer())->Children.size());
}

int TCardTreeModel::columnCount(const QModelIndex&) const {
    return 2;
}

QVariant TCardTreeModel::data(const QModelIndex& index, int role) const {
    const TCardItem* item = ItemAt(index);
    if (!item)
        return {};
    if (role == Qt::DisplayRole)
        return item->ColumnText(index.column());
    return {};
}

Qt::ItemFlags TCardTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// --- TCardItemDelegate ---------------------------------------------------------------

QSize TCardItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The width comes from the default hint and the height from the card model's measure of the
    // line.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_data.MeasureItem(opt, index));
}

void TCardItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // DrawText may draw the line itself; the standard item is drawn only when it returns true.
    if (m_data.DrawText(painter, opt, index)) {
        // The text as changed above; the option already carries it.
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }
}
