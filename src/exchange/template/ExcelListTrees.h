#pragma once

// The editable trees of the column editor: the abbreviations of a reference field, the
// replacements of output texts and the values per block. Each cell edits in place with a
// single-line TVTCustomEditor; the stored line forms have no escape, so the cells refuse "|"
// and "=" (typed ones are swallowed, pasted ones dropped) and line breaks.

#include "exchange/template/ExcelTemplate.h"
#include "framework/celleditor/VTEditor.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>

class QTreeView;

// A text as a cell of the line forms keeps it: without line breaks, "|" and "=".
QString ExcelListCellText(const QString& text);

// Column 0 the entry's text, column 1 its abbreviation (edited).
class TExcelSocrsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TExcelSocrsModel(TExcelSocrs& socrs, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TExcelSocrs& m_socrs;
};

// Column 0 the text ("Значение", "№ блока"), column 1 the replacement or value. In ordinary mode
// both are edited and the list ends with one empty row; in boolean mode the two rows "Есть" and
// "Нет" stay and only the replacement is edited.
class TExcelReplacesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TExcelReplacesModel(TExcelReplaces& replaces, const QStringList& headers, QObject* parent = nullptr);

    bool BooleanMode() const { return m_replaces.BooleanMode; }
    // Empty rows other than the given one and the last are removed.
    void RemoveEmptyRows(int keep);
    // An empty row is appended when the last row is not empty.
    void EnsureEmptyRow();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool isEmptyRow(int row) const;
    TExcelReplaces& m_replaces;
    QStringList m_headers;
};

// Edits the editable cells with a single-line editor that refuses what the line forms cannot
// hold.
class TExcelListDelegate : public TVTEditorDelegate {
    Q_OBJECT
public:
    using TVTEditorDelegate::TVTEditorDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    std::unique_ptr<TVTCustomEditor> CreateCellEditor(const QModelIndex& index) const override;
};

// A tree bound to one of the models with the rules of its rows: a change of the focused row
// (not while the left mouse button is held) starts editing in it, a click starts editing the
// cell under the pointer; in ordinary mode empty rows other than the focused and the last go
// when the row changes, and the last row is always empty.
class TExcelListTree : public QObject {
    Q_OBJECT
public:
    // Binds the view to the model (the binding owns the model and the delegate).
    TExcelListTree(QTreeView* view, QAbstractItemModel* model);

    // A running cell edit stores its text and ends.
    void EndEdit();
    // Starts editing that column of the row (the first row when none is focused).
    void StartEdit(int row, int column);
    QAbstractItemModel* Model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RowChanged(const QModelIndex& current, bool leftHeld);
    void Clicked(const QModelIndex& index);
    TExcelReplacesModel* Ordinary() const;

    QPointer<QTreeView> m_view;
    QAbstractItemModel* m_model;
    TExcelListDelegate* m_delegate;
    // The column that editing starts in when the row changes.
    int m_column;
};

// The tree of abbreviations, of replacements and of per-block values.
TExcelListTree* BindSocrTree(QTreeView* view, TExcelSocrs& socrs);
TExcelListTree* BindReplaceTree(QTreeView* view, TExcelReplaces& replaces, const QStringList& headers);
