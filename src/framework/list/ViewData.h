#pragma once

#include "framework/list/ViewModel.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace fb {
class DataSet;
class Transaction;
}
class TDataSetFieldRow;
class TFilter;
class TIdList;
class TViewFieldOptions;

namespace Internal {
class ViewGridHooks;
}

// The data side of a list window: composes the list's WHERE from its fixed part, the
// active search or the stored filter and the select's own WHERE, limits unfiltered
// lists, binds the standard parameters, keeps one grid row per accepted record (under
// group rows when it has groups), computes a row's cells when the row is first needed,
// sorts by the filter's sort list and keeps the user's columns applied to the grid.
class TViewData {
public:
    // A list without a window (its model still has the rows and the columns).
    TViewData(fb::DataSet& dataSet, quint8 dataClass);
    // The list of a window: owner for the dialogs, count label and grid may be null.
    TViewData(QWidget* owner, QLabel* countLabel, quint8 dataClass, QTreeView* grid, fb::DataSet& dataSet);
    virtual ~TViewData();
    TViewData(const TViewData&) = delete;
    TViewData& operator=(const TViewData&) = delete;

    void Refresh(int subClass, bool force = false);
    void Search(const QString& text);
    void SetRowLimit(int n);
    // Re-reads one record with the list's WHERE; returns false when it no longer matches
    // the list (its row is then dropped and, with focus, the next row or else the previous
    // takes the focus). A matching record that had no row gets one.
    bool RefreshRecord(qint64 id, bool focus = false);

    // Record rows (group rows left out), in grid order.
    int RowCount() const;
    const TViewRow& Row(int i) const;
    int IndexOfId(qint64 id) const;
    TViewNode* FindRecordNode(qint64 id) const;
    QString CountText() const;
    void UpdateCountLabel();

    // Readers. A row's cells are computed on first use.
    TViewFieldValues* GetNodeValues(TViewNode* node);
    TViewNode* FocusedNode() const;
    TViewFieldValues* GetFocusedValues();
    // 0 without a focused row; a focused group row gives its group id.
    qint64 GetFocusedId() const;
    // The ids of the selected record rows in grid order, each once.
    std::unique_ptr<TIdList> GetSelectedIds() const;
    // The cell of that column (shown or not) in the focused row; nullptr when either is missing.
    const TViewFieldValue* GetFocusedValue(const QString& fieldName);

    // Choice windows switch the stored columns off and add their own in OnColumnsLoaded.
    void SetUseStoredColumns(bool on);
    // The column settings dialog; a refresh with force after OK.
    void EditColumns();
    // Shows the rows whose cells contain the patterns (letter case not counting): the i-th
    // pattern is looked for in the column of the i-th field name; empty patterns take no part.
    void FilterNodes(const QStringList& fieldNames, bool matchAll, const QStringList& patterns);
    bool IsNodeHidden(const TViewNode* node) const { return node && node->Hidden; }

    // A click on a column header: sorts by that column first (descending when it already
    // sorted ascending); a limited list is loaded again without its limit.
    void HeaderClick(int column);
    // Orders the rows by the filter's sort list and shows its first entry in the header.
    void RestoreSort();
    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_sortDescending; }

    quint8 DataClass() const { return m_dataClass; }
    quint8 SubClass() const { return m_subClass; }
    // The window's set-sub-class operation: no refresh.
    void SetSubClass(int subClass) { m_subClass = quint8(subClass); }
    TFilter* Filter() const { return m_filter; }
    const QString& SearchText() const { return m_searchText; }
    // The most the search procedures take, and the search text as they get it: without the
    // characters the database's code page lacks, cut to that length.
    static constexpr int SearchTextLength = 255;
    QString SearchParam() const;
    const QString& WhereText() const { return m_whereText; }
    bool Failed() const { return m_failed; }
    bool Filtered() const { return m_filtered; }
    bool RowLimited() const { return m_rowLimited; }
    int RowLimit() const { return m_rowLimit; }
    fb::DataSet& DataSet() const { return m_dataSet; }
    TViewFieldOptions& Columns() const { return *m_columns; }
    TViewModel* Model() const { return m_model.get(); }
    QTreeView* Grid() const;
    // The group rows of the grid span all its columns.
    void SpanGroupRows();
    // Columns without a width of the user's (0) are fitted to their caption and texts,
    // and the width is kept.
    void FitNewColumns();
    QWidget* Owner() const;
    fb::Transaction& ReadTransaction() const { return *m_readTransaction; }
    fb::Transaction& UpdateTransaction() const { return *m_updateTransaction; }

    std::function<bool(fb::DataSet&)> OnAcceptRecord;
    std::function<void()> OnAfterFill;
    std::function<void()> OnColumnsLoaded;
    // The text of a column whose field the dataset does not have (the calculated fields).
    std::function<void(const TDataSetFieldRow& row, const QString& fieldName, QString& text)> OnGetCellText;

    // Optional groups: each row of GroupDataSet is a group row captioned by
    // GroupCaptionField; a record joins the group whose ID its GroupLinkField holds.
    fb::DataSet* GroupDataSet = nullptr;
    QString GroupCaptionField;
    QString GroupLinkField;

    // Background and font colours of a cell as stored colours (-1 = none).
    virtual int GetRowColor(TViewNode* node, int column);
    virtual int GetColumnColor(TViewNode* node, int column);

protected:
    virtual void GetBaseWhere(QString& text) { text.clear(); }
    virtual void Prepare() {}
    virtual void GetCustomWhere(QString& text) { text.clear(); }
    virtual void InitRecord(fb::DataSet& dataSet);
    virtual bool NeedsValue(const QString& fieldName);
    virtual void AfterColumnsLoaded();

private:
    friend class Internal::ViewGridHooks;

    bool BuildWhere(int subClass, QString& text, bool& subClassChanged);
    void ApplyRowLimit(fb::DataSet& dataSet, bool limited) const;
    void SetParams(fb::DataSet& dataSet) const;
    void FillGroups();
    void FillRows();
    void ComputeCells(fb::DataSet& dataSet, TViewFieldValues& values);
    // The record's city tag and InitRecord, before its cells are computed.
    void PrepareRecord(fb::DataSet& dataSet);
    void ComputeCell(fb::DataSet& dataSet, int column, TViewFieldValue& cell);
    // A sort key's cell: the row's own when it has its cells, else that cell alone.
    const TViewFieldValue* SortCell(TViewNode* node, int column);
    void RecordRowsChanged();
    void FocusNode(TViewNode* node);
    void SortNow();
    void ColumnResized(int column);
    void ColumnMoved(int from, int to);

    fb::DataSet& m_dataSet;
    std::unique_ptr<fb::Transaction> m_readTransaction;
    std::unique_ptr<fb::Transaction> m_updateTransaction;
    const quint8 m_dataClass;
    quint8 m_subClass = 255;
    TFilter* m_filter = nullptr;
    QString m_searchText;
    QString m_whereText = QStringLiteral("1");
    QString m_sqlWhere;
    QString m_rowsClause;
    QVariantMap m_boundValues; // values the filter's own conditions bind
    int m_rowLimit = 0;
    bool m_filtered = false;
    bool m_rowLimited = false;
    bool m_failed = false;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    QPointer<QWidget> m_owner;
    QPointer<QLabel> m_countLabel;
    std::unique_ptr<TViewModel> m_model;
    std::unique_ptr<TViewFieldOptions> m_columns;
    std::unique_ptr<Internal::ViewGridHooks> m_hooks;
    mutable std::vector<TViewNode*> m_records; // record rows in grid order
    mutable bool m_recordsValid = false;
    // The dataset's field and raw field of each column setting (-1 = none), taken once per
    // dataset layout and column list.
    std::vector<std::pair<int, int>> m_cellFields;
    TViewNode* m_sortNode = nullptr; // the row prepared for SortCell
    TViewFieldValue m_sortCell;
    bool m_cellFieldsValid = false;
};
