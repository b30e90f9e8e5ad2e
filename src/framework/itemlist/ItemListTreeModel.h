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
    // rows: how many items are coming, for the room made ahead. A flat list (no item under
    // another) keeps its rows as the items themselves, without a node for each.
    void beginRebuild(int columns, int rows = 0, bool flat = false);
    void endRebuild();
    void setAlignments(const QList<Qt::Alignment>& alignments) { m_alignments = alignments; }
    // Invalid when the item has no row.
    QModelIndex indexOfItem(const TekItemInt* item, int column = 0) const;
    TekItemInt* itemAt(const QModelIndex& index) const;
    // A row under the parent's row when the parent has one, else at the root.
    void addItem(TekItemInt* item, const TekItemInt* parent);
    // The item's row goes, with the rows under it; nothing when it has none.
    void removeItem(const TekItemInt* item);
    // False when the item has no row.
    bool repaintItem(const TekItemInt* item);

private:
    ItemNode* nodeAt(const QModelIndex& index) const;
    ItemNode* nodeOf(const TekItemInt* item) const { return m_nodes.value(item); }
    QModelIndex indexOf(const ItemNode* node, int column = 0) const;
    void forget(const ItemNode* node);
    void sortChildren(ItemNode* node, int column, Qt::SortOrder order);
    // The row of an item of a flat list, -1 for none.
    int flatRowOf(const TekItemInt* item) const;

    TekVSTItemListViewer& m_viewer;
    ItemNode m_root;
    QHash<const TekItemInt*, ItemNode*> m_nodes;
    int m_columns = 0;
    QList<Qt::Alignment> m_alignments;
    int m_sortColumn = -1;
    bool m_rebuilding = false;
    // A flat list's rows: a node and a hash entry for each of a few hundred thousand rows took
    // longer to make than the window may go unpainted.
    bool m_flat = false;
    std::vector<TekItemInt*> m_rows;
    mutable QHash<const TekItemInt*, int> m_rowOf; // made when first asked after a change
    mutable bool m_rowOfKnown = false;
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
