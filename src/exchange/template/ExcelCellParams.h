#pragma once

// The cell display settings of a template's column ("Параметры отображения"): width, alignment,
// word wrap and the font, with a sample that follows every change.

#include "core/fieldtexts/ExcelColumn.h"
#include "core/ui/DVForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TExcelFontControls;
class TSpinEdit;

struct TExcelCellParams {
    double Width = 10;
    int Align = 0; // 0 left, 1 centre, 2 right
    bool WordWrap = false;
    TExcelFont Font;
};

class TfmEditExcelCellParams : public TParentedForm {
    Q_OBJECT
public:
    TfmEditExcelCellParams(QWidget* owner, const TExcelCellParams& params);
    TExcelCellParams Result() const;

    TSpinEdit* edWidth;
    QComboBox* cbAlign;
    QCheckBox* cbWordWrap;
    TExcelFontControls* Font;
    QLabel* laSample;
    QPushButton* btOK;
    QPushButton* btCancel;

private:
    void UpdateSample();
};

// True on OK; the record then holds the dialog's values.
bool EditCellParams(QWidget* owner, TExcelCellParams& params);
