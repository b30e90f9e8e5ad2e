#pragma once

// The grid of the match window: which of its 33 columns a tab shows and under which captions
// (the formatter), and the viewer that fills it from the tab's rows, sorts them and lets the
// user set status, result and comment in place.

#include "core/base/IdList.h"
#include "framework/celleditor/VTEditor.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

#include <QTreeView>
class TAutoMatchObject;
class TAutoMatchObjectList;

constexpr int kMatchGridColumns = 33;

// Columns the viewer knows by number.
namespace MatchGridColumn {
constexpr int ObjectDate = 0;
constexpr int Photo = 1;
constexpr int Address = 8;
constexpr int Price = 16;
constexpr int Description = 20;
constexpr int Contact = 22;
constexpr int Status = 23;
constexpr int Result = 24;
constexpr int Comment = 25;
constexpr int Found = 26;
constexpr int Points = 27;
} // namespace MatchGridColumn

// The reference books of the match status and result.
namespace MatchStateBook {
constexpr int Status = 124;
constexpr int Result = 125;
} // namespace MatchStateBook

// "-" with the id 0, then the entries of the book (the global reference list's) with their ids.
void LoadMatchStateList(int book, TIdList& ids, QStringList& names);

// The captions, visible columns and node height of one tab. The class name is spelled so.
class TAutoMatchObjectGridFormater {
public:
    // operation: 1 the source object is for sale, 2 for rent (and not for sale), 0 neither.
    void Setup(int matchDataClass, int operation, int matchSource);

    int NodeHeight = 26;
    std::array<QString, kMatchGridColumns> Captions;
    std::array<bool, kMatchGridColumns> Visible{};
    // The visible columns in number order.
    QList<int> VisibleColumns() const;
};

class TAutoMatchObjectViewer;

// The rows of the grid, in the viewer's order; cells come from the rows' accessors.
class TAutoMatchObjectModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TAutoMatchObjectModel(TAutoMatchObjectViewer& viewer) : m_viewer(viewer) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Status and result take the chosen id, the comment its text.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The row of a grid line; nullptr outside.
    TAutoMatchObject* Row(int line) const;
    int LineOf(const TAutoMatchObject* row) const;
    // The lines anew from the viewer's row list, in list order, then sorted.
    void Reset();
    void ClearLines();
    void HeaderChanged() { emit headerDataChanged(Qt::Horizontal, 0, kMatchGridColumns - 1); }

private:
    TAutoMatchObjectViewer& m_viewer;
    std::vector<TAutoMatchObject*> m_lines;
};

// Fills and sorts the grid of one tab and edits status, result and comment in place.
class TAutoMatchObjectViewer : public QObject {
    Q_OBJECT
public:
    // Neither the grid nor the row list is owned. Loads the status and result books.
    TAutoMatchObjectViewer(QTreeView* grid, TAutoMatchObjectList* rows);
    ~TAutoMatchObjectViewer() override;

    // The captions and columns of the tab, then one line per row of the list; the sort the user
    // chose on a tab other than "В работе" comes back after each load.
    void Load(int matchDataClass, int operation, int matchSource);
    // Ends an in-place edit and clears the current row.
    void EndEdit();
    void Clear();

    // In-place editing of status, result and comment (the stored tabs of a window that writes).
    bool Editable = false;
    // Raised when a row must be stored.
    std::function<void(TAutoMatchObject*)> OnRowChanged;
    // The focused row changed (nullptr: none).
    std::function<void(TAutoMatchObject*)> OnCurrentRow;
    // A double click outside the columns 23-27 (defaults to the counterpart's edit window).
    std::function<void(TAutoMatchObject*)> OnOpenRow;

    // The side panel changed the row: it is stored, and the neighbour row (the next, or the
    // previous for the last) is focused again after the reload.
    void EditorRowChanged(TAutoMatchObject* row);

    TAutoMatchObject* CurrentRow() const { return m_currentRow; }
    int MatchSource() const { return m_matchSource; }
    const TAutoMatchObjectGridFormater& Formater() const { return m_formater; }
    TAutoMatchObjectModel& Model() { return *m_model; }
    QTreeView* Grid() const { return m_grid; }

    // The texts of a cell and the value it sorts by.
    QString CellText(const TAutoMatchObject& row, int column) const;
    QVariant SortKey(const TAutoMatchObject& row, int column) const;
    // The contact text of column 22.
    QString ContactText(const TAutoMatchObject& row) const;
    // The order of two rows without a chosen sort column: negative when a comes first.
    int CompareDefault(const TAutoMatchObject& a, const TAutoMatchObject& b) const;
    // What that order reads of a row, taken once per row before a sort.
    struct DefaultKey {
        bool top = false;
        int result = 0;
        int resultOrder = 0;
        int statusOrder = 0;
        QString address;
        int points = 0;
        QDateTime registered;
    };
    DefaultKey DefaultSortKey(const TAutoMatchObject& row) const;
    int CompareDefaultKeys(const DefaultKey& a, const DefaultKey& b) const;
    // "-" for 0 and ids missing from the list.
    QString StatusName(int id) const;
    QString ResultName(int id) const;
    const TIdList& StatusIds() const { return m_statusIds; }
    const QStringList& StatusNames() const { return m_statusNames; }
    const TIdList& ResultIds() const { return m_resultIds; }
    const QStringList& ResultNames() const { return m_resultNames; }

    // From the model's setData.
    void CellEdited(TAutoMatchObject& row, int column, const QString& text);
    const TAutoMatchObjectList* Rows() const { return m_rows; }
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    void SetSort(int column, Qt::SortOrder order);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void CurrentChanged(const QModelIndex& current);
    // An edited row that loses the focus waits here to be stored.
    void LeaveRow();
    void StorePendingRow();
    // Focuses the line of that counterpart; false when the grid has none.
    bool FocusRow(quint8 matchDataClass, qint64 matchObjectId, int column);
    int OrderValue(int kind, int id) const;

    QPointer<QTreeView> m_grid;
    TAutoMatchObjectList* m_rows;
    TAutoMatchObjectGridFormater m_formater;
    TAutoMatchObjectModel* m_model;
    TIdList m_statusIds;
    QStringList m_statusNames;
    TIdList m_resultIds;
    QStringList m_resultNames;
    TAutoMatchObject* m_currentRow = nullptr;
    TAutoMatchObject* m_pendingRow = nullptr;
    bool m_edited = false;
    int m_matchSource = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_pressOnCurrent = false;
};

// Draws the photo column and the editable look of the focused row, and makes the in-place
// editors of status, result and comment.
class TAutoMatchObjectDelegate : public TVTEditorDelegate {
    Q_OBJECT
public:
    TAutoMatchObjectDelegate(TAutoMatchObjectViewer& viewer, QObject* parent)
        : TVTEditorDelegate(parent), m_viewer(viewer) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell cut to its one line shows its whole text as its hint.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    std::unique_ptr<TVTCustomEditor> CreateCellEditor(const QModelIndex& index) const override;

private:
    void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    TAutoMatchObjectViewer& m_viewer;
};
