#pragma once

// The program's spreadsheet. The exports drive it as they would drive a spreadsheet
// program: a new workbook of so many sheets, one tab-separated text pasted per sheet,
// properties assigned to ranges, then shown. Behind it a workbook is kept in memory and
// written as an .xlsx file when shown, which the desktop's program for such files opens.

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

DV_DECLARE_EXCEPTION(EExcelError, Exception)

// The size of a worksheet.
constexpr int kExcelMaxRow = 1048576;
constexpr int kExcelMaxColumn = 16384;

// The values the exports pass, named as the spreadsheet's object model names them.
constexpr int xlCenter = -4108;
constexpr int xlLeft = -4131;
constexpr int xlRight = -4152;
constexpr int xlTop = -4160;
constexpr int xlNone = -4142; // no fill (ColorIndex), no line (LineStyle)
constexpr int xlContinuous = 1;
constexpr int xlThin = 2;
constexpr int xlAutomatic = -4105;
constexpr int xlPortrait = 1;
constexpr int xlLandscape = 2;
// The text number format.
inline constexpr char16_t xlTextFormat[] = u"@";

// Where the workbooks go and what opens them; tests replace both.
struct TExcelEnvironment {
    // Empty: "Dorvanta" in the user's documents folder.
    QString Folder;
    // Hands a written file to the desktop; false when nothing opened it. Empty:
    // QDesktopServices::openUrl.
    std::function<bool(const QUrl& file)> Opener;
    // Called with the operation's name at the start of TExcelApp's operations (and with
    // "Write" once the file is written); a test raises from it to make that step fail.
    std::function<void(const QString& operation)> Fault;
};
void SetExcelEnvironment(TExcelEnvironment environment);
const TExcelEnvironment& ExcelEnvironment();
// The folder the workbooks go to.
QString ExcelFolder();

namespace Internal {

// A rectangle of cells, 1-based and inclusive; empty when a corner is past the other.
struct TCellRect {
    int Row1 = 1;
    int Col1 = 1;
    int Row2 = 0;
    int Col2 = 0;
    bool IsEmpty() const { return Row2 < Row1 || Col2 < Col1; }
};

// The properties a cell's format is resolved from, each on its own.
enum TCellProperty : int {
    cpHorizontalAlignment,
    cpVerticalAlignment,
    cpWrapText,
    cpFontSize,
    cpFontBold,
    cpFontItalic,
    cpFontUnderline,
    cpFontColor, // 0xRRGGBB
    cpFill,      // 0xRRGGBB, or -1 for none
    cpNumberFormat, // an index into the workbook's format texts
    cpBorderLeft,   // the line style
    cpBorderRight,
    cpBorderTop,
    cpBorderBottom,
    cpCount
};

struct TRangeAssignment {
    TCellRect Rect;
    TCellProperty Property;
    double Value;
    // Over every cell of the sheet: takes part in the formats, but makes no cell exist.
    bool WholeSheet = false;
};

struct TPageSetup {
    bool Set = false;
    int Orientation = xlPortrait;
    // Points.
    double LeftMargin = 54, RightMargin = 54, TopMargin = 54, BottomMargin = 54;
    double HeaderMargin = 21.6, FooterMargin = 21.6;
    bool Zoom = true;
    int FitToPagesWide = 1, FitToPagesTall = 1;
};

class TWorkbook;

} // namespace Internal

class TExcelApp;

// One sheet of the workbook, as the exports see it.
class TExcelWorksheet {
public:
    QString Name() const { return m_name; }
    // The name is made valid when the workbook is written.
    void SetName(const QString& name) { m_name = name; }

private:
    friend class TExcelApp;
    friend class TExcelRange;
    friend class Internal::TWorkbook;

    QString m_name;
    // The pasted texts as UTF-8, by row and column (0-based); an empty text is no value.
    std::vector<std::vector<QByteArray>> m_rows;
    std::vector<Internal::TRangeAssignment> m_assignments;
    std::map<int, double> m_columnWidths;
    std::map<int, double> m_rowHeights;
    std::vector<Internal::TCellRect> m_merges;
    Internal::TPageSetup m_pageSetup;
};

// A rectangle of one sheet whose properties the exports set. Assignments are kept in
// their order; a cell's format is resolved when the workbook is written, later
// assignments winning property by property.
class TExcelRange {
public:
    TExcelRange(TExcelApp& app, TExcelWorksheet& sheet, Internal::TCellRect rect, bool wholeSheet = false);

    int Row() const { return m_rect.Row1; }
    int Column() const { return m_rect.Col1; }
    // Rows.Count and Columns.Count.
    int RowsCount() const;
    int ColumnsCount() const;

    void SetHorizontalAlignment(int alignment); // xlCenter, xlLeft, xlRight
    void SetVerticalAlignment(int alignment);   // xlCenter, xlTop
    void SetWrapText(bool on);
    // Merged cells keep the text of their top-left cell only.
    void SetMergeCells(bool on);
    // Characters; for every column of the range.
    void SetColumnWidth(double width);
    // Points; for every row of the range.
    void SetRowHeight(double height);
    void SetFontSize(double points);
    void SetFontBold(bool on);
    void SetFontItalic(bool on);
    void SetFontUnderline(bool on);
    // A Windows colour 0x00BBGGRR; -1 (none) is black.
    void SetFontColor(int color);
    // Interior.Color: a Windows colour 0x00BBGGRR.
    void SetInteriorColor(int color);
    // Interior.ColorIndex: xlNone, or a palette index (35, 36).
    void SetInteriorColorIndex(int index);
    // A stored background colour: -1 no fill, else that colour.
    void SetFill(int color);
    // Borders.LineStyle: every edge of every cell of the range (xlContinuous or xlNone).
    void SetBordersLineStyle(int lineStyle);
    // The outer edges of the range only.
    void BorderAround(int lineStyle, int weight, int colorIndex, int color);
    // "@" is text; an empty text is General.
    void SetNumberFormat(const QString& format);

private:
    friend class TExcelApp;
    void assign(Internal::TCellProperty property, double value);
    void assign(Internal::TCellRect rect, Internal::TCellProperty property, double value);

    TExcelApp* m_app;
    TExcelWorksheet* m_sheet;
    Internal::TCellRect m_rect;
    bool m_wholeSheet;
};

// One workbook per export run. Every operation raises EExcelError when it fails; the
// caller logs it, tells the user and calls Abandon.
class TExcelApp {
public:
    // The title names the workbook's file.
    explicit TExcelApp(QWidget* owner, const QString& title = QString());
    ~TExcelApp();
    TExcelApp(const TExcelApp&) = delete;
    TExcelApp& operator=(const TExcelApp&) = delete;

    // Makes sure that a workbook can be written into the export folder.
    void Connect();
    void SetSheetsInNewWorkbook(int count);
    void AddWorkbook();
    TExcelWorksheet& SelectSheet(int index);
    TExcelWorksheet& CurrentSheet();
    TExcelRange Cell(int row, int column);
    // Corners in any order.
    TExcelRange Range(int row1, int column1, int row2, int column2);
    // Every cell of the current sheet.
    TExcelRange Cells();
    // From the first to the last cell holding a value; A1 on a sheet without values.
    TExcelRange UsedRange();
    // The text's rows are split at CRLF, its cells at TAB; a CR or LF alone stays in its
    // cell. The destination's top-left cell is the anchor.
    void Paste(const TExcelRange& destination, const QString& text);
    // The page setup of the current sheet: orientation, margins of 28 points, no header
    // and footer margins, one page wide and so many tall. A failure is ignored: the sheet
    // keeps what was set before it. False when it failed.
    bool SetupPage(int orientation, int fitToPagesTall);
    // Writes the workbook and hands it to the desktop; when nothing opened it, a box
    // tells where the file is.
    void Show();
    // After a failure: the file written, if any, is deleted.
    void Abandon();

    // The A1 name of a cell, for columns 1 to 702.
    static QString CellName(int row, int column);

    // Names the file Show writes.
    void SetTitle(const QString& title) { m_title = title; }
    // The file Show wrote; empty before.
    QString FileName() const { return m_fileName; }

private:
    friend class TExcelRange;
    TExcelWorksheet& sheet();
    Internal::TWorkbook& workbook();

    QWidget* m_owner;
    QString m_title;
    bool m_connected = false;
    int m_newSheets = 1;
    std::unique_ptr<Internal::TWorkbook> m_workbook;
    TExcelWorksheet* m_current = nullptr;
    QString m_fileName;
};
