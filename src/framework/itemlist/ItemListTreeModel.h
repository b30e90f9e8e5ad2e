#pragma once

#include "framework/itemlist/ItemListInt.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

class TekVSTItemListViewer;

namespace Internal {

// One row of the grid: a reference to its item, nothing else of it.
struct ItemNode {
    TekItemInt* item = nullptr;
    ItemNode* parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<ItemNode>> children;
};

// The grid's rows as the viewer shows them: cells are asked of the viewer when drawn.
// Nodes are added and removed by the viewer only, so rows follow the item list through
// its ShowItem and RemoveItem calls.
class ItemTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ItemTreeModel(TekVSTItemListViewer& viewer);
    ~ItemTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // By the cells' texts, letter case not counting, in Russian order; -1: no sort column.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The view's keyboard search: with a sort column, a row matches when its text in that
    // column and the typed text agree, letter case not counting, over the shorter length.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

    int sortColumn() const { return m_sortColumn; }

    // The viewer's side.
    // rows: how many items are coming, for the room made ahead.
    void beginRebuild(int columns, int rows = 0);
    void endRebuild();
    void setAlignments(const QList<Qt::Alignment>& alignments) { m_alignments = alignments; }
    ItemNode* nodeOf(const TekItemInt* item) const { return m_nodes.value(item); }
    QModelIndex indexOf(const ItemNode* node, int column = 0) const;
    TekItemInt* itemAt(const QModelIndex& index) const;
    void addNode(TekItemInt* item, ItemNode* parent); // nullptr: at the root
    void removeNode(ItemNode* node);
    void repaintNode(const ItemNode* node);

private:
    ItemNode* nodeAt(const QModelIndex& index) const;
    void forget(const ItemNode* node);
    void sortChildren(ItemNode* node, int column, Qt::SortOrder order);

    TekVSTItemListViewer& m_viewer;
    ItemNode m_root;
    QHash<const TekItemInt*, ItemNode*> m_nodes;
    int m_columns = 0;
    QList<Qt::Alignment> m_alignments;
    int m_sortColumn = -1;
    bool m_rebuilding = false;
};

// Draws a cell as usual, then hands it to the viewer's paint hook.
class ItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ItemDelegate(TekVSTItemListViewer& viewer, QObject* parent)
        : QStyledItemDelegate(parent), m_viewer(viewer) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TekVSTItemListViewer& m_viewer;
};

} // namespace Internal
