#pragma once

// "Колонка": one column of a sheet edited in memory. The pages shown follow the kind of
// column; the column object takes the dialog's values only on OK.

#include "core/base/IdList.h"
#include "core/ui/DVForm.h"
#include "exchange/template/ExcelCellParams.h"
#include "exchange/template/ExcelTemplate.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeView;
class QWidget;
class TExcelListTree;

class TfmEditExcelColumn : public TParentedForm {
    Q_OBJECT
public:
    // location: the sheet's city, else its region; the reference lists are filled for it.
    TfmEditExcelColumn(QWidget* owner, TExcelColumn& column, int location);
    ~TfmEditExcelColumn() override;

    QLabel* laFieldCaption;
    QLabel* laField;
    QLabel* laCaption;
    QLineEdit* edCaption;
    QLabel* laPrefix;
    QLineEdit* edPrefix;
    QLabel* laSuffix;
    QLineEdit* edSuffix;
    QWidget* pnSeparator;
    QLineEdit* edSeparator;
    QTabWidget* pcPages;
    QWidget* tsUnits;
    QCheckBox* cbUseUnit;
    QLabel* laUnits;
    QComboBox* cbUnit;
    QComboBox* cbUnit2;
    QWidget* tsSocrs;
    QTreeView* tvSocrs;
    QWidget* tsReplaces;
    QTreeView* tvReplaces;
    QWidget* tsBlockValues;
    QTreeView* tvBlockValues;
    QPushButton* btCellParams;
    QPushButton* btOK;
    QPushButton* btCancel;

    // The id behind each item of the two unit lists.
    const TIdList& UnitIds() const { return m_unitIds; }
    const TIdList& Unit2Ids() const { return m_unit2Ids; }
    const TExcelCellParams& CellParams() const { return m_cell; }

private:
    void ShowColumn();
    void FillUnits();
    void ShowUnitLists();
    void EditCellSettings();
    void OkClick();

    TExcelColumn& m_column;
    int m_location;
    TExcelSocrs m_socrs;
    TExcelReplaces m_replaces;
    TExcelReplaces m_blockValues;
    TIdList m_unitIds;
    TIdList m_unit2Ids;
    TExcelCellParams m_cell;
    TExcelListTree* m_socrTree = nullptr;
    TExcelListTree* m_replaceTree = nullptr;
    TExcelListTree* m_blockTree = nullptr;
};

// True when closed with OK; the column then holds the new settings.
bool ShowColumnEditor(QWidget* owner, TExcelColumn& column, int location);
