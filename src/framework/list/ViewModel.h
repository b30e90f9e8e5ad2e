#pragma once

#include "framework/filter/ViewFieldOptions.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

class TViewData;

// One row of a list: where its record sits in the list's dataset and its id. A group
// row carries the group's id.
struct TViewRow {
    int RecNo = 0;
    bool IsGroup = false;
    qint64 Id = 0;
};

// One cell: its text, the value it sorts by and, in a picture column, its picture.
class TViewFieldValue {
public:
    QString Text;
    double Number = 0;
    QImage Picture;

    qint64 AsInt64() const { return qRound64(Number); }
    bool AsBoolean() const { return Number != 0; }
};

// A row with its cells, one per column setting in the settings' order (hidden settings
// too); empty until the row was first needed.
class TViewFieldValues : public TViewRow {
public:
    std::vector<TViewFieldValue> Cells;

    int Count() const { return int(Cells.size()); }
    // nullptr outside the cells.
    const TViewFieldValue* Cell(int index) const {
        return index >= 0 && index < Count() ? &Cells[size_t(index)] : nullptr;
    }
};

// A node of the grid: a record row, or a group row whose children are its records.
class TViewNode {
public:
    TViewFieldValues Values;
    bool HasCells = false;
    bool Hidden = false;
    TViewNode* Parent = nullptr;
    int Pos = 0; // among its siblings
    std::vector<std::unique_ptr<TViewNode>> Children;
};

// The grid's rows over the list's dataset. A row is its record number and id until a
// view or a comparison asks for its cells; the list computes them then and they stay
// until the next refresh. The columns are the shown column settings, as Apply adds them.
class TViewModel : public QAbstractItemModel, public IViewColumns {
    Q_OBJECT
public:
    explicit TViewModel(TViewData& data);
    ~TViewModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The view's keyboard search: with a sort column, a row matches when its text in that
    // column and the typed text agree, letter case not counting, over the shorter length.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    // IViewColumns: the columns change inside one reset of the model.
    void BeginUpdate() override;
    void EndUpdate() override;
    void ClearColumns() override;
    void AddColumn(const TViewFieldOption& option) override;
    int ColumnWidth(int column) const override;

    void SetView(QTreeView* view);
    QTreeView* View() const { return m_view; }
    const TViewFieldOption* Column(int column) const;

    // The list's side. Rows are added between BeginFill and EndFill only.
    void BeginFill();
    void EndFill();
    TViewNode* AddNode(TViewNode* parent, const TViewRow& row);
    // Drops the top-level nodes without children (between BeginFill and EndFill).
    void RemoveChildlessTopNodes();
    // Outside a fill, with the view told.
    TViewNode* InsertTopNode(const TViewRow& row);
    void RemoveNode(TViewNode* node);
    void NodeChanged(const TViewNode* node);

    TViewNode* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const TViewNode* node, int column = 0) const;
    const std::vector<std::unique_ptr<TViewNode>>& TopNodes() const { return m_root.Children; }
    // Every node in grid order, parents before their children.
    void ForEachNode(const std::function<void(TViewNode*)>& visit) const;
    // Orders the siblings of every level by less, keeping the view's current and selected rows.
    void SortNodes(const std::function<void(std::vector<TViewNode*>&)>& order);
    void SetSortColumn(int column) { m_sortColumn = column; }
    int SortColumn() const { return m_sortColumn; }

private:
    void beginReset();
    void endReset();

    TViewData& m_data;
    QPointer<QTreeView> m_view;
    TViewNode m_root;
    std::vector<TViewFieldOption> m_columns;
    int m_resetDepth = 0;
    // Widths of columns set inside a reset: the header learns of its sections only at its end.
    bool m_widthsPending = false;
    void applyWidths();
    int m_sortColumn = -1;
};
