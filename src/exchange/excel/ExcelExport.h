#pragma once

#include "exchange/excel/ExcelApp.h"

#include <QString>

#include <functional>
#include <memory>

class QAbstractItemView;
class QModelIndex;
class QWidget;
class TExcelBlockParams;
class TExcelBlocks;
class TExcelBlock;
class TExcelColumns;
class TExcelSection;
class TExcelSections;
class TFilterValue;
class TProgress;
class TPublicLevel;
struct TExcelColumn;
namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// One export into a new workbook: created by the caller for one run and freed after it.
// Failures are logged and shown to the user here; Failed tells the caller.
class TExcelExport {
public:
    // The title names the workbook's file.
    TExcelExport(QWidget* owner, const QString& title);
    // The export by template: every read runs on the transaction.
    TExcelExport(QWidget* owner, fb::Transaction& transaction);
    ~TExcelExport();

    // The objects marked for the template, a sheet per sheet of the template, each block's
    // objects under its caption.
    void ExportTemplate(qint64 templateId);

    // The SQL of a kind-7 block condition: an offer type, nothing for any other field.
    static QString OfferTypeConditionHook(const TFilterValue& condition);

    // What the grid shows: a header of the visible columns' captions and one row per node
    // (all of them, collapsed ones too, or the selected ones), column widths from the grid.
    // Multi-line grids get their rows' texts top-aligned and wrapped.
    void ExportGrid(QAbstractItemView* grid, bool selectedOnly, bool multiLine);

    // A cell's text as a tab-separated row takes it.
    static QString GridCellText(const QString& text);
    // The line of one row: each text and a TAB, a blank at the end, no line breaks.
    static QString GridLine(const QStringList& texts);

    TExcelApp& Excel() { return *m_excel; }
    QWidget* Owner() const { return m_owner; }
    bool Failed = false;

private:
    void exportSheet(int index, fb::DataSet& query, TProgress& progress);
    QString buildHeaderText() const;
    void openBlockQuery(fb::DataSet& query, const TExcelSection& sheet, const TExcelBlock& block);
    QString rowText(fb::DataSet& row, int dataClass, const QString& separator, int k);
    QString cellText(fb::DataSet& row, int dataClass, const TExcelColumn& column, int k);
    QString rowReferenceText(fb::DataSet& row, const QString& fieldName, int kind, int attribute) const;
    void formatColumns(const TExcelSection& sheet, int lastRow);
    void formatHeader(const TExcelSection& sheet);
    void formatBlockCaptions(const TExcelSection& sheet, bool tabular);

    QWidget* m_owner;
    std::unique_ptr<TExcelApp> m_excel;
    fb::Transaction* m_tr = nullptr;
    std::unique_ptr<TExcelSections> m_sections;
    std::unique_ptr<TExcelColumns> m_columns;
    std::unique_ptr<TExcelBlocks> m_blocks;
    std::unique_ptr<TExcelBlockParams> m_params;
    // The web openness level of the row being written; nullptr when it has none.
    const TPublicLevel* m_level = nullptr;
    qint64 m_templateId = 0;
    // The top-level columns of the current sheet.
    int m_n = 0;
};

// A template or a building scheme that cannot become a workbook as it is set up; its message
// tells the user what is wrong with it.
DV_DECLARE_EXCEPTION(EExcelContentError, Exception)

// Logs a failure of an Excel output and tells the user: the message of an EExcelContentError,
// "Ошибка при работе с MS Excel." for anything else.
void ReportExcelFailure(QWidget* owner, const std::exception& e);

// One Excel output on the workbook: connects, runs the fill, which shows the workbook at its
// end. A failure to connect is logged and shown as "Ошибка инициализации MS Excel.", any later
// failure through ReportExcelFailure, and the workbook is abandoned. False after a
// failure.
bool RunExcelOutput(QWidget* owner, TExcelApp& excel, const std::function<void()>& fill);

// A grid's default row height in pixels: its rows' common height.
int GridDefaultRowHeight(const QAbstractItemView* grid);
