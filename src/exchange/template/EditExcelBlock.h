#pragma once

// "Блок": one block of a template's sheet, its caption with the caption's font and, for an
// objects block, the conditions that choose its objects and those that leave objects out.
// A new block is written (and committed) as the dialog opens, so that its conditions can refer
// to it; a cancelled one is deleted again.

#include "core/ui/DVForm.h"
#include "exchange/template/ExcelTemplate.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TEditDataExcel;
class TEditDataSet;
class TFilterEditList;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

class TfmEditExcelBlock : public TParentedForm {
    Q_OBJECT
public:
    // blockId 0: a new block of that type (1 objects, 2 text) in the sheet; otherwise the type
    // is the stored one. location: the sheet's city, else its region.
    TfmEditExcelBlock(QWidget* owner, qint64 blockId, int blockType, int location, qint64 sectionId);
    ~TfmEditExcelBlock() override;

    // The record (or its conditions) could not be opened: the window is not to be shown.
    bool Failed() const { return m_failed; }
    qint64 BlockId() const;
    int BlockType() const { return m_blockType; }
    int SheetDataClass() const { return m_dataClass; }
    const TExcelFont& CaptionFont() const { return m_font; }
    TFilterEditList& Conditions() const { return *m_filters; }

    QLabel* laCaption;
    QPlainTextEdit* meCaption;
    QToolButton* btFont;
    QCheckBox* cbHideCaption;
    QTabWidget* pcParams;
    // The pages "Параметры отбора в блок" and "Параметры исключения из блока".
    QWidget* tsInclude;
    QWidget* tsExclude;
    QPushButton* btOK;
    QPushButton* btCancel;

public slots:
    void done(int result) override;

private:
    bool Open(qint64 blockId);
    bool AfterLoad();
    void ShowCaptionFont();
    void BuildConditions();
    void EditFont();
    void OkClick();

    qint64 m_sectionId;
    int m_blockType;
    int m_location;
    int m_dataClass = 0;
    TExcelFont m_font;
    std::unique_ptr<fb::Transaction> m_transaction;
    std::unique_ptr<fb::DataSet> m_query;
    std::unique_ptr<TEditDataSet> m_record;
    std::unique_ptr<TEditDataExcel> m_edit;
    std::unique_ptr<TExcelBlockParams> m_params;
    std::unique_ptr<TFilterEditList> m_filters;
    bool m_failed = false;
    bool m_closed = false;
};

// Shows the dialog modally; true on OK, and then a block id that was 0 is the new block's.
// A block that cannot be opened shows the error box and gives false.
bool ShowBlockEditor(QWidget* owner, qint64& blockId, int blockType, int location, qint64 sectionId);
