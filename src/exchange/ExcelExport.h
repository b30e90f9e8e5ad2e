#pragma once

#include "exchange/excel/ExcelApp.h"

#include <QString>

#include <functional>
#include <memory>

class QAbstractItemView;
class QModelIndex;
class QWidget;

// One export into a new workbook: created by the caller for one run and freed after it.
// Failures are logged and shown to the user here; Failed tells the caller.
class TExcelExport {
public:
    // The title names the workbook's file.
    TExcelExport(QWidget* owner, const QString& title);
    ~TExcelExport();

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
    QWidget* m_owner;
    std::unique_ptr<TExcelApp> m_excel;
};

// One Excel output on the workbook: connects, runs the fill, which shows the workbook at its
// end. A failure to connect is logged and shown as "Ошибка инициализации MS Excel.", any later
// failure as "Ошибка при работе с MS Excel." and the workbook is abandoned. False after a
// failure.
bool RunExcelOutput(QWidget* owner, TExcelApp& excel, const std::function<void()>& fill);

// A grid's default row height in pixels: its rows' common height.
int GridDefaultRowHeight(const QAbstractItemView* grid);
