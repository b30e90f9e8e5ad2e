#pragma once

// "Настройка колонок": the columns of one sheet of an Excel template chosen from the fields of
// its kind and arranged, composite columns holding their members, with the sheet's output
// (a table, or a line per object) and the font of its caption row. Everything stays in memory
// until OK writes it in the window's own transaction.

#include "core/ui/DVForm.h"
#include "exchange/template/ExcelTemplate.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class TExcelColumnTrees;
class TExcelFieldTree;

namespace fb {
class Transaction;
}

class TfmViewExcelColumns : public TParentedForm {
    Q_OBJECT
public:
    // location: the sheet's city, else its region, for the column editor.
    TfmViewExcelColumns(QWidget* owner, int location, qint64 sectionId);
    ~TfmViewExcelColumns() override;

    // The sheet's settings or columns could not be read: the window is not to be shown.
    bool Failed() const { return m_failed; }
    TExcelColumnTrees& Trees() const { return *m_trees; }
    const TExcelFont& HeaderFont() const { return m_headerFont; }

    QRadioButton* rbTable;
    QRadioButton* rbLine;
    QLabel* laSeparator;
    QLineEdit* edSeparator;
    QPushButton* btHeader;
    TExcelFieldTree* tvFields;
    QPushButton* btAdd;
    QPushButton* btRemove;
    QPushButton* btAddGroup;
    QPushButton* btAddNew;
    QPushButton* btEdit;
    QPushButton* btUp;
    QPushButton* btDown;
    QTreeView* tvColumns;
    QPushButton* btOK;
    QPushButton* btCancel;

private:
    bool Load();
    void OutputChanged();
    void EditHeader();
    void EditColumn();
    // A new composite (FIELD_ID 0) or constant (-1) column through the column editor.
    void NewColumn(int fieldId);
    void OkClick();

    int m_location;
    qint64 m_sectionId;
    std::unique_ptr<fb::Transaction> m_transaction;
    std::unique_ptr<TExcelColumns> m_columns;
    TExcelColumnTrees* m_trees = nullptr;
    TExcelFont m_headerFont;
    bool m_failed = false;
};

// Shows the window modally; true when it was closed with OK. A window whose sheet could not be
// read shows the error box and is not shown (false).
bool ShowSheetColumns(QWidget* owner, int location, qint64 sectionId);
