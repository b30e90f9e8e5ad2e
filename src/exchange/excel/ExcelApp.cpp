/*
 * Builds workbooks in memory behind an Excel-like interface and writes them as .xlsx files through
 * libxlsxwriter, which is opened only when first needed. A caller runs Connect, an optional
 * SetSheetsInNewWorkbook, AddWorkbook and SelectSheet, then Cell, Range, Paste and the range
 * setters, and finally Show, which writes the file into ExcelFolder and opens it. Abandon deletes
 * that file. A TExcelRange only records property assignments and merges on its sheet, and
 * TWorkbook::Write turns them into shared writer formats, band by band. Most operations first call
 * the environment's Fault callback with the operation's name.
 */
#include "exchange/excel/ExcelApp.h"

#include "framework/filter/ViewFieldOptions.h"
#include "framework/itemlist/WebLink.h"
#include "platform/LateLibrary.h"
#include "platform/MessageBox.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxRow = kExcelMaxRow;
constexpr int kMaxColumn = kExcelMaxColumn;
constexpr int kMaxTextLength = 32767; // characters of one cell
constexpr int kMaxSheetName = 31;
// The writer refuses header and footer margins of 0; this is the least it keeps (inches).
constexpr double kLeastHeaderMargin = 0.01;
// Marks a style property that no assignment has set. The value is far outside any alignment,
// colour, size or format index.
constexpr double kUnset = -1e300;

// Function-local static: the process has one environment, built on first use.
TExcelEnvironment& environment() {
    static TExcelEnvironment e;
    return e;
}

// Runs only when a Fault callback is set. Whatever the callback throws propagates out of the
// operation that named itself.
void fault(const QString& operation) {
    if (environment().Fault)
        environment().Fault(operation);
}

[[noreturn]] void raise(const QString& message) { throw EExcelError(message); }

// libxlsxwriter's routines: the library is opened with the first workbook, not with the program.
struct TXlsxApi {
    // One pointer per writer routine, each declared with the type of the header's own function.
    decltype(&::workbook_new) workbook_new;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::workbook_close) workbook_close;
    decltype(&::lxw_strerror) lxw_strerror;
    decltype(&::format_set_align) format_set_align;
    decltype(&::format_set_text_wrap) format_set_text_wrap;
    decltype(&::format_set_font_size) format_set_font_size;
    decltype(&::format_set_bold) format_set_bold;
    decltype(&::format_set_italic) format_set_italic;
    decltype(&::format_set_underline) format_set_underline;
    decltype(&::format_set_font_color) format_set_font_color;
    decltype(&::format_set_pattern) format_set_pattern;
    decltype(&::format_set_bg_color) format_set_bg_color;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::format_set_left) format_set_left;
    decltype(&::format_set_right) format_set_right;
    decltype(&::format_set_top) format_set_top;
    decltype(&::format_set_bottom) format_set_bottom;
    decltype(&::worksheet_merge_range) worksheet_merge_range;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_write_blank) worksheet_write_blank;
    decltype(&::worksheet_set_column) worksheet_set_column;
    decltype(&::worksheet_set_row) worksheet_set_row;
    decltype(&::worksheet_set_landscape) worksheet_set_landscape;
    decltype(&::worksheet_set_portrait) worksheet_set_portrait;
    decltype(&::worksheet_set_margins) worksheet_set_margins;
    decltype(&::worksheet_set_header_opt) worksheet_set_header_opt;
    decltype(&::worksheet_set_footer_opt) worksheet_set_footer_opt;
    decltype(&::worksheet_fit_to_pages) worksheet_fit_to_pages;
};

// Raises when the library cannot be opened.
const TXlsxApi& xlsxWriter() {
    // The soname carries LXW_SOVERSION from the header the declarations came from, so the library
    // that is loaded matches them.
    QString failure;
    const TXlsxApi* loaded = LoadLateLibrary<TXlsxApi>(
        "libxlsxwriter.so." LXW_SOVERSION,
        [](TLateLibrary& library, TXlsxApi& api) {
            library.resolve(api.workbook_new, "workbook_new");
            library.resolve(api.workbook_add_worksheet, "workbook_add_worksheet");
            library.resolve(api.workbook_add_format, "workbook_add_format");
            library.resolve(api.workbook_close, "workbook_close");
            library.resolve(api.lxw_strerror, "lxw_strerror");
            library.resolve(api.format_set_align, "format_set_align");
            library.resolve(api.format_set_text_wrap, "format_set_text_wrap");
            library.resolve(api.format_set_font_size, "format_set_font_size");
            library.resolve(api.format_set_bold, "format_set_bold");
            library.resolve(api.format_set_italic, "format_set_italic");
            library.resolve(api.format_set_underline, "format_set_underline");
            library.resolve(api.format_set_font_color, "format_set_font_color");
            library.resolve(api.format_set_pattern, "format_set_pattern");
            library.resolve(api.format_set_bg_color, "format_set_bg_color");
            library.resolve(api.format_set_num_format, "format_set_num_format");
            library.resolve(api.format_set_left, "format_set_left");
            library.resolve(api.format_set_right, "format_set_right");
            library.resolve(api.format_set_top, "format_set_top");
            library.resolve(api.format_set_bottom, "format_set_bottom");
            library.resolve(api.worksheet_merge_range, "worksheet_merge_range");
            library.resolve(api.worksheet_write_string, "worksheet_write_string");
            library.resolve(api.worksheet_write_blank, "worksheet_write_blank");
            library.resolve(api.worksheet_set_column, "worksheet_set_column");
            library.resolve(api.worksheet_set_row, "worksheet_set_row");
            library.resolve(api.worksheet_set_landscape, "worksheet_set_landscape");
            library.resolve(api.worksheet_set_portrait, "worksheet_set_portrait");
            library.resolve(api.worksheet_set_margins, "worksheet_set_margins");
            library.resolve(api.worksheet_set_header_opt, "worksheet_set_header_opt");
            library.resolve(api.worksheet_set_footer_opt, "worksheet_set_footer_opt");
            library.resolve(api.worksheet_fit_to_pages, "worksheet_fit_to_pages");
            return true;
        },
        &failure);
    if (!loaded)
        raise(QStringLiteral("Не удалось загрузить библиотеку записи книг: %1").arg(failure));
    return *loaded;
}

void checkCell(int row, int column) {
    // Rows and columns are 1-based, and both must lie inside the sheet's limits.
    if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn)
        raise(QStringLiteral("Ячейка вне листа: строка %1, столбец %2").arg(row).arg(column));
}

// The first characters of a UTF-8 text, at most the cell's limit.
QByteArray cutToCellLimit(QByteArray utf8) {
    // Each character takes at least one byte, so a text of no more than 32767 bytes cannot exceed
    // 32767 characters. Longer texts are scanned: continuation bytes (10xxxxxx) are skipped, and
    // the text is cut at the lead byte of character 32768, so no multi-byte sequence is split.
    if (utf8.size() <= kMaxTextLength)
        return utf8;
    int chars = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if ((uchar(utf8[i]) & 0xC0) == 0x80)
            continue;
        if (chars == kMaxTextLength) {
            utf8.truncate(i);
            break;
        }
        ++chars;
    }
    return utf8;
}

// A sheet name the file format takes: at most 31 characters, none of []:*?/\, no
// apostrophe at either end.
QString validSheetName(QString name, int position) {
    // Control characters are replaced as well. The name is cut to 31 characters last, after the
    // apostrophes are stripped, and a blank name becomes "Лист" plus its 1-based position, for
    // example "Лист3".
    for (QChar& c : name)
        if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = u'_';
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Лист%1").arg(position);
    return name.left(kMaxSheetName);
}

// Unique without regard to case: " (2)", " (3)"... with the name cut to make room.
QString uniqueSheetName(const QString& name, QSet<QString>& taken) {
    // Names are compared case-folded. For example, if "Итоги" is taken, the name becomes "Итоги
    // (2)". A 31-character name keeps only its first 27 characters to make room for " (2)".
    QString result = name;
    for (int n = 2; taken.contains(result.toCaseFolded()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        result = name.left(kMaxSheetName - suffix.size()) + suffix;
    }
    taken.insert(result.toCaseFolded());
    return result;
}

// A file name made of a title: no folder separators or characters desktops trip over.
QString fileTitle(QString title) {
    // An empty or blank title becomes "Книга".
    for (QChar& c : title)
        if (QStringView(u"/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = u'_';
    title = title.trimmed();
    return title.isEmpty() ? QStringLiteral("Книга") : title;
}

// libxlsxwriter reads a colour of 0 as unset, so black is passed as the writer's own black
// constant instead.
lxw_color_t writerColor(int rgb) { return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb); }

} // namespace

void SetExcelEnvironment(TExcelEnvironment e) { environment() = std::move(e); }

const TExcelEnvironment& ExcelEnvironment() { return environment(); }

QString ExcelFolder() {
    // The environment's folder takes precedence. Otherwise the folder is "Dorvanta" under
    // Documents, or under the home folder when the system reports no Documents folder.
    if (!environment().Folder.isEmpty())
        return environment().Folder;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents + QStringLiteral("/Dorvanta");
}

namespace Internal {

// The workbook in memory and its writer.
class TWorkbook {
public:
    // The workbook owns its sheets. Their order gives the sheet order in the file and the
    // positions used for default names.
    std::vector<std::unique_ptr<TExcelWorksheet>> Sheets;
    // The number formats assigned, by index; 0 is General.
    std::vector<QString> NumberFormats{QString()};

    // A linear search, so the same format string always gets the same index. For example, the
    // first "0.00" gets index 1, and a later "0.00" gets 1 again. The empty string is already at 0
    // (General), which format() leaves unset.
    int NumberFormatIndex(const QString& format) {
        const auto it = std::find(NumberFormats.begin(), NumberFormats.end(), format);
        if (it != NumberFormats.end())
            return int(it - NumberFormats.begin());
        NumberFormats.push_back(format);
        return int(NumberFormats.size()) - 1;
    }

    // Raises when the file cannot be written; what was written stays for the caller.
    void Write(const QString& path) {
        // Opening the library here raises the same error as Connect when the library cannot be
        // loaded.
        const TXlsxApi& xlsx = xlsxWriter();
        const QByteArray file = QFile::encodeName(path);
        m_book = xlsx.workbook_new(file.constData());
        if (!m_book)
            raise(QStringLiteral("Не удалось создать книгу %1").arg(path));
        try {
            QSet<QString> taken;
            for (size_t i = 0; i < Sheets.size(); ++i) {
                // Names are made valid first and then unique, in sheet order, so the first of two
                // clashing sheets keeps its name.
                const QString name = uniqueSheetName(validSheetName(Sheets[i]->m_name, int(i) + 1), taken);
                lxw_worksheet* ws = xlsx.workbook_add_worksheet(m_book, name.toUtf8().constData());
                if (!ws)
                    raise(QStringLiteral("Не удалось добавить лист \"%1\"").arg(name));
                writeSheet(*Sheets[i], ws);
            }
        } catch (...) {
            // The book is closed even on failure, and the cached formats are dropped on both
            // paths, because they belong to the closed book and must not be reused for the next
            // Write.
            xlsx.workbook_close(m_book);
            m_book = nullptr;
            m_formats.clear();
            throw;
        }
        const lxw_error error = xlsx.workbook_close(m_book);
        m_book = nullptr;
        m_formats.clear();
        if (error != LXW_NO_ERROR)
            raise(QStringLiteral("Не удалось записать книгу %1: %2")
                      .arg(path, QString::fromUtf8(xlsx.lxw_strerror(error))));
    }

private:
    using TStyle = std::array<double, cpCount>;

    // Turns a writer error code into an exception carrying the writer's own message.
    static void check(lxw_error error) {
        if (error != LXW_NO_ERROR)
            raise(QString::fromUtf8(xlsxWriter().lxw_strerror(error)));
    }

    // A style with nothing set returns null, which gives the writer's default format. Equal style
    // arrays share one writer format through m_formats, so each distinct style is added to the
    // book once.
    lxw_format* format(const TStyle& style) {
        const TXlsxApi& xlsx = xlsxWriter();
        if (std::all_of(style.begin(), style.end(), [](double v) { return v == kUnset; }))
            return nullptr;
        auto it = m_formats.find(style);
        if (it != m_formats.end())
            return it->second;
        lxw_format* f = xlsx.workbook_add_format(m_book);
        const auto set = [&](TCellProperty p) { return style[p] != kUnset; };
        const auto value = [&](TCellProperty p) { return int(style[p]); };
        // Any accepted value other than centre or right, that is xlLeft, gives left alignment.
        if (set(cpHorizontalAlignment))
            xlsx.format_set_align(f, value(cpHorizontalAlignment) == xlCenter  ? LXW_ALIGN_CENTER
                                     : value(cpHorizontalAlignment) == xlRight ? LXW_ALIGN_RIGHT
                                                                               : LXW_ALIGN_LEFT);
        if (set(cpVerticalAlignment))
            xlsx.format_set_align(f, value(cpVerticalAlignment) == xlTop ? LXW_ALIGN_VERTICAL_TOP
                                                                         : LXW_ALIGN_VERTICAL_CENTER);
        if (set(cpWrapText) && value(cpWrapText))
            xlsx.format_set_text_wrap(f);
        if (set(cpFontSize))
            xlsx.format_set_font_size(f, style[cpFontSize]);
        if (set(cpFontBold) && value(cpFontBold))
            xlsx.format_set_bold(f);
        if (set(cpFontItalic) && value(cpFontItalic))
            xlsx.format_set_italic(f);
        if (set(cpFontUnderline) && value(cpFontUnderline))
            xlsx.format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (set(cpFontColor))
            xlsx.format_set_font_color(f, writerColor(value(cpFontColor)));
        // A fill of -1 is the recorded "no fill", so it leaves the format without a pattern. This
        // is how xlNone overrides an earlier fill on the same cells.
        if (set(cpFill) && value(cpFill) != -1) {
            xlsx.format_set_pattern(f, LXW_PATTERN_SOLID);
            xlsx.format_set_bg_color(f, writerColor(value(cpFill)));
        }
        if (set(cpNumberFormat) && value(cpNumberFormat) != 0)
            xlsx.format_set_num_format(f, NumberFormats[size_t(value(cpNumberFormat))].toUtf8().constData());
        // Only xlContinuous produces a border, always thin. An xlNone assignment leaves that side
        // without a border.
        const auto border = [&](TCellProperty p, void (*setter)(lxw_format*, uint8_t)) {
            if (set(p) && value(p) == xlContinuous)
                setter(f, LXW_BORDER_THIN);
        };
        border(cpBorderLeft, xlsx.format_set_left);
        border(cpBorderRight, xlsx.format_set_right);
        border(cpBorderTop, xlsx.format_set_top);
        border(cpBorderBottom, xlsx.format_set_bottom);
        m_formats.emplace(style, f);
        return f;
    }

    // The starts of the bands in which no assignment begins or ends, up to last + 1.
    static std::vector<int> bands(const std::vector<TRangeAssignment>& list, bool rows, int last) {
        // Within one band, every row (or column) is covered by the same set of assignments, so its
        // first line can stand for all of it. For example, with last = 10 and one assignment on
        // rows 3 to 5, the starts are {1, 3, 6, 11}. Whole-sheet assignments end past last, so
        // they add no start.
        std::vector<int> starts{1, last + 1};
        for (const TRangeAssignment& a : list) {
            const int from = rows ? a.Rect.Row1 : a.Rect.Col1;
            const int to = (rows ? a.Rect.Row2 : a.Rect.Col2) + 1;
            if (from <= last)
                starts.push_back(from);
            if (to <= last)
                starts.push_back(to);
        }
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        return starts;
    }

    void writeSheet(const TExcelWorksheet& sheet, lxw_worksheet* ws) {
        const TXlsxApi& xlsx = xlsxWriter();
        // The written cells: those holding a text, and those a range formats.
        int lastRow = 0;
        int lastColumn = 0;
        for (size_t r = 0; r < sheet.m_rows.size(); ++r) {
            const auto& row = sheet.m_rows[r];
            for (size_t c = row.size(); c > 0; --c)
                if (!row[c - 1].isEmpty()) {
                    lastRow = int(r) + 1;
                    lastColumn = std::max(lastColumn, int(c));
                    break;
                }
        }
        for (const TRangeAssignment& a : sheet.m_assignments)
            if (!a.WholeSheet) {
                lastRow = std::max(lastRow, a.Rect.Row2);
                lastColumn = std::max(lastColumn, a.Rect.Col2);
            }
        for (const TCellRect& m : sheet.m_merges) {
            lastRow = std::max(lastRow, m.Row2);
            lastColumn = std::max(lastColumn, m.Col2);
        }

        const std::vector<int> rowBands = bands(sheet.m_assignments, true, lastRow);
        const std::vector<int> columnBands = bands(sheet.m_assignments, false, lastColumn);

        // Each merge is written first, with an empty text and no format. Its top-left cell then
        // gets its own text or format written over it in the loops below.
        for (const TCellRect& m : sheet.m_merges)
            check(xlsx.worksheet_merge_range(ws, lxw_row_t(m.Row1 - 1), lxw_col_t(m.Col1 - 1),
                                             lxw_row_t(m.Row2 - 1), lxw_col_t(m.Col2 - 1), "", nullptr));
        // Marks the rows that any merge covers, so merged() scans the merge list only for those
        // rows.
        std::vector<char> rowMerged(size_t(lastRow) + 1);
        for (const TCellRect& m : sheet.m_merges)
            for (int r = m.Row1; r <= std::min(m.Row2, lastRow); ++r)
                rowMerged[size_t(r)] = 1;
        // True for every cell of a merge except its top-left. Text held in those cells is dropped,
        // because only the top-left cell shows in a merged area.
        const auto merged = [&](int row, int column) {
            if (!rowMerged[size_t(row)])
                return false;
            for (const TCellRect& m : sheet.m_merges)
                if (row >= m.Row1 && row <= m.Row2 && column >= m.Col1 && column <= m.Col2)
                    return !(row == m.Row1 && column == m.Col1);
            return false;
        };

        // Each column's format is computed once per row band and reused for every row in that
        // band.
        std::vector<lxw_format*> formats(size_t(lastColumn) + 1);
        for (size_t band = 0; band + 1 < rowBands.size(); ++band) {
            // The format of each column in this band of rows.
            size_t columnBand = 0;
            TStyle style;
            for (int c = 1; c <= lastColumn; ++c) {
                // The style is rebuilt only where a column band starts. Assignments apply in the
                // order they were recorded, so a later setting of the same property wins.
                if (c == 1 || c == columnBands[columnBand + 1]) {
                    if (c != 1)
                        ++columnBand;
                    style.fill(kUnset);
                    for (const TRangeAssignment& a : sheet.m_assignments)
                        if (a.Rect.Row1 <= rowBands[band] && rowBands[band] <= a.Rect.Row2 && a.Rect.Col1 <= c &&
                            c <= a.Rect.Col2)
                            style[a.Property] = a.Value;
                }
                formats[size_t(c)] = format(style);
            }
            // Rows beyond those holding text have no row vector. Their cells are written only when
            // a format applies to them.
            for (int r = rowBands[band]; r < rowBands[band + 1]; ++r) {
                const std::vector<QByteArray>* row =
                    size_t(r) <= sheet.m_rows.size() ? &sheet.m_rows[size_t(r) - 1] : nullptr;
                for (int c = 1; c <= lastColumn; ++c) {
                    const QByteArray* text = row && size_t(c) <= row->size() ? &(*row)[size_t(c) - 1] : nullptr;
                    const bool hasText = text && !text->isEmpty() && !merged(r, c);
                    if (hasText)
                        check(xlsx.worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1),
                                                          text->constData(), formats[size_t(c)]));
                    else if (formats[size_t(c)])
                        check(xlsx.worksheet_write_blank(ws, lxw_row_t(r - 1), lxw_col_t(c - 1),
                                                         formats[size_t(c)]));
                }
            }
        }

        // Widths and heights apply to every column or row that was recorded, even outside the
        // written area.
        for (const auto& [column, width] : sheet.m_columnWidths)
            check(
                xlsx.worksheet_set_column(ws, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr));
        for (const auto& [row, height] : sheet.m_rowHeights)
            check(xlsx.worksheet_set_row(ws, lxw_row_t(row - 1), height, nullptr));

        const TPageSetup& page = sheet.m_pageSetup;
        if (page.Set) {
            if (page.Orientation == xlLandscape)
                xlsx.worksheet_set_landscape(ws);
            else
                xlsx.worksheet_set_portrait(ws);
            // Margins are stored in points and the writer takes inches, so the 28 points that
            // SetupPage sets become about 0.39 inches.
            xlsx.worksheet_set_margins(ws, page.LeftMargin / 72, page.RightMargin / 72, page.TopMargin / 72,
                                       page.BottomMargin / 72);
            lxw_header_footer_options header{};
            header.margin = std::max(kLeastHeaderMargin, page.HeaderMargin / 72);
            check(xlsx.worksheet_set_header_opt(ws, "", &header));
            lxw_header_footer_options footer{};
            footer.margin = std::max(kLeastHeaderMargin, page.FooterMargin / 72);
            check(xlsx.worksheet_set_footer_opt(ws, "", &footer));
            // Fitting applies only when Zoom is off. A page height of 0 leaves the number of pages
            // tall to the content.
            if (!page.Zoom)
                xlsx.worksheet_fit_to_pages(ws, uint16_t(page.FitToPagesWide), uint16_t(page.FitToPagesTall));
        }
    }

    // Non-null only while Write runs.
    lxw_workbook* m_book = nullptr;
    std::map<TStyle, lxw_format*> m_formats;
};

} // namespace Internal

using namespace Internal;

// --- TExcelRange

TExcelRange::TExcelRange(TExcelApp& app, TExcelWorksheet& sheet, TCellRect rect, bool wholeSheet)
    : m_app(&app), m_sheet(&sheet), m_rect(rect), m_wholeSheet(wholeSheet) {}

// An empty rect counts 0 rows, and ColumnsCount does the same for columns.
int TExcelRange::RowsCount() const { return m_rect.IsEmpty() ? 0 : m_rect.Row2 - m_rect.Row1 + 1; }

int TExcelRange::ColumnsCount() const { return m_rect.IsEmpty() ? 0 : m_rect.Col2 - m_rect.Col1 + 1; }

void TExcelRange::assign(TCellRect rect, TCellProperty property, double value) {
    // An empty rect records nothing. The whole-sheet flag travels with the assignment, so
    // writeSheet can leave it out when sizing the sheet.
    if (!rect.IsEmpty())
        m_sheet->m_assignments.push_back({rect, property, value, m_wholeSheet});
}

void TExcelRange::assign(TCellProperty property, double value) { assign(m_rect, property, value); }

void TExcelRange::SetHorizontalAlignment(int alignment) {
    if (alignment != xlCenter && alignment != xlLeft && alignment != xlRight)
        raise(QStringLiteral("Недопустимое выравнивание %1").arg(alignment));
    assign(cpHorizontalAlignment, alignment);
}

void TExcelRange::SetVerticalAlignment(int alignment) {
    if (alignment != xlCenter && alignment != xlTop)
        raise(QStringLiteral("Недопустимое выравнивание %1").arg(alignment));
    assign(cpVerticalAlignment, alignment);
}

// The bool is stored as 1 or 0, and format() acts only on 1.
void TExcelRange::SetWrapText(bool on) { assign(cpWrapText, on); }

void TExcelRange::SetMergeCells(bool on) {
    // An empty range and the whole sheet are never merged.
    if (m_rect.IsEmpty() || m_wholeSheet)
        return;
    std::vector<TCellRect>& merges = m_sheet->m_merges;
    // A merge replaces those it overlaps; unmerging frees every merge it touches.
    std::erase_if(merges, [&](const TCellRect& m) {
        // Any merge that overlaps the range is removed. For example, with B2:C3 merged, merging
        // C3:D4 drops B2:C3 and adds C3:D4. A single-cell range only removes the merges it
        // touches.
        return m.Row1 <= m_rect.Row2 && m_rect.Row1 <= m.Row2 && m.Col1 <= m_rect.Col2 && m_rect.Col1 <= m.Col2;
    });
    if (on && (m_rect.Row1 != m_rect.Row2 || m_rect.Col1 != m_rect.Col2))
        merges.push_back(m_rect);
}

void TExcelRange::SetColumnWidth(double width) {
    // The negated test also rejects NaN. The width applies to each column of the range; for
    // Cells() that is every column up to the sheet's limit.
    if (!(width >= 0 && width <= 255))
        raise(QStringLiteral("Недопустимая ширина столбца %1").arg(width));
    for (int c = m_rect.Col1; c <= m_rect.Col2; ++c)
        m_sheet->m_columnWidths[c] = width;
}

void TExcelRange::SetRowHeight(double height) {
    if (!(height >= 0 && height <= 409))
        raise(QStringLiteral("Недопустимая высота строки %1").arg(height));
    // Setting row heights on the whole sheet is refused rather than recording a height for every
    // row of the sheet.
    if (m_wholeSheet)
        raise(QStringLiteral("Высота строк задается для строк диапазона"));
    for (int r = m_rect.Row1; r <= m_rect.Row2; ++r)
        m_sheet->m_rowHeights[r] = height;
}

void TExcelRange::SetFontSize(double points) {
    if (!(points >= 1 && points <= 409))
        raise(QStringLiteral("Недопустимый размер шрифта %1").arg(points));
    assign(cpFontSize, points);
}

void TExcelRange::SetFontBold(bool on) { assign(cpFontBold, on); }

void TExcelRange::SetFontItalic(bool on) { assign(cpFontItalic, on); }

void TExcelRange::SetFontUnderline(bool on) { assign(cpFontUnderline, on); }

// -1 is stored as 0, which writerColor turns into black. Other values are converted but, unlike
// fills, are not range-checked here.
void TExcelRange::SetFontColor(int color) { assign(cpFontColor, color == -1 ? 0 : StoredColorToRgb(color)); }

void TExcelRange::SetInteriorColor(int color) {
    if (color < 0 || color > 0xFFFFFF)
        raise(QStringLiteral("Недопустимый цвет %1").arg(color));
    assign(cpFill, StoredColorToRgb(color));
}

void TExcelRange::SetInteriorColorIndex(int index) {
    // xlNone is recorded as fill -1, so a later "no fill" overrides an earlier colour on the same
    // cells.
    if (index == xlNone) {
        assign(cpFill, -1);
        return;
    }
    const QColor color = PaletteColor(index);
    if (!color.isValid())
        raise(QStringLiteral("Недопустимый номер цвета %1").arg(index));
    assign(cpFill, color.rgb() & 0xFFFFFF);
}

void TExcelRange::SetFill(int color) {
    // -1 means no fill. Any other value must be a colour in 0..0xFFFFFF, otherwise
    // SetInteriorColor raises.
    if (color == -1)
        SetInteriorColorIndex(xlNone);
    else
        SetInteriorColor(color);
}

void TExcelRange::SetBordersLineStyle(int lineStyle) {
    if (lineStyle != xlContinuous && lineStyle != xlNone)
        raise(QStringLiteral("Недопустимый тип линии %1").arg(lineStyle));
    // The same style goes to all four sides of every cell in the range, inner edges included.
    for (TCellProperty side : {cpBorderLeft, cpBorderRight, cpBorderTop, cpBorderBottom})
        assign(side, lineStyle);
}

void TExcelRange::BorderAround(int lineStyle, int weight, int colorIndex, int color) {
    // Only a thin, continuous, automatic-colour border is accepted. The outline is recorded as
    // four edge strips: for B2:D4, top on B2:D2, bottom on B4:D4, left on B2:B4 and right on
    // D2:D4.
    if (lineStyle != xlContinuous || weight != xlThin || colorIndex != xlAutomatic || color != xlAutomatic)
        raise(QStringLiteral("Недопустимая рамка"));
    if (m_rect.IsEmpty())
        return;
    const TCellRect r = m_rect;
    assign({r.Row1, r.Col1, r.Row1, r.Col2}, cpBorderTop, lineStyle);
    assign({r.Row2, r.Col1, r.Row2, r.Col2}, cpBorderBottom, lineStyle);
    assign({r.Row1, r.Col1, r.Row2, r.Col1}, cpBorderLeft, lineStyle);
    assign({r.Row1, r.Col2, r.Row2, r.Col2}, cpBorderRight, lineStyle);
}

void TExcelRange::SetNumberFormat(const QString& format) {
    // The workbook owns the format list, so this raises when no workbook is open.
    assign(cpNumberFormat, m_app->workbook().NumberFormatIndex(format));
}

// --- TExcelApp

TExcelApp::TExcelApp(QWidget* owner, const QString& title) : m_owner(owner), m_title(title) {}

TExcelApp::~TExcelApp() = default;

void TExcelApp::Connect() {
    // Connect first loads the library and then makes sure the folder exists and can be written to.
    // The probe file is removed when it goes out of scope. m_connected is set only after every
    // step has passed.
    fault(QStringLiteral("Connect"));
    xlsxWriter();
    const QString folder = ExcelFolder();
    if (!QDir().mkpath(folder))
        raise(QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)));
    QTemporaryFile probe(folder + QStringLiteral("/probe-XXXXXX"));
    if (!probe.open())
        raise(QStringLiteral("Нет записи в папку %1: %2").arg(QDir::toNativeSeparators(folder), probe.errorString()));
    m_connected = true;
}

TWorkbook& TExcelApp::workbook() {
    if (!m_workbook)
        raise(QStringLiteral("Нет открытой книги"));
    return *m_workbook;
}

TExcelWorksheet& TExcelApp::sheet() {
    if (!m_current)
        raise(QStringLiteral("Не выбран лист"));
    return *m_current;
}

void TExcelApp::SetSheetsInNewWorkbook(int count) {
    // The count is kept for the next AddWorkbook and has no effect on a workbook that is already
    // open.
    fault(QStringLiteral("SetSheetsInNewWorkbook"));
    if (count < 1 || count > 255)
        raise(QStringLiteral("Недопустимое число листов %1").arg(count));
    m_newSheets = count;
}

void TExcelApp::AddWorkbook() {
    // Requires a successful Connect. Any earlier workbook is replaced, and the current sheet is
    // cleared, so SelectSheet must run before any cell call.
    fault(QStringLiteral("AddWorkbook"));
    if (!m_connected)
        raise(QStringLiteral("Нет соединения"));
    m_workbook = std::make_unique<TWorkbook>();
    for (int i = 0; i < m_newSheets; ++i)
        m_workbook->Sheets.push_back(std::make_unique<TExcelWorksheet>());
    m_current = nullptr;
}

TExcelWorksheet& TExcelApp::SelectSheet(int index) {
    fault(QStringLiteral("SelectSheet"));
    TWorkbook& book = workbook();
    // The index is 0-based, while the message shows the 1-based sheet number.
    if (index < 0 || size_t(index) >= book.Sheets.size())
        raise(QStringLiteral("Нет листа %1").arg(index + 1));
    m_current = book.Sheets[size_t(index)].get();
    return *m_current;
}

TExcelWorksheet& TExcelApp::CurrentSheet() { return sheet(); }

TExcelRange TExcelApp::Cell(int row, int column) {
    checkCell(row, column);
    return TExcelRange(*this, sheet(), {row, column, row, column});
}

TExcelRange TExcelApp::Range(int row1, int column1, int row2, int column2) {
    // A range without a column (or row) is empty: nothing it is given reaches a cell.
    if (column1 < 1 || column2 < 1 || row1 < 1 || row2 < 1) {
        // A zero coordinate gives an empty range, while a negative one raises. Corners may come in
        // either order: Range(3, 4, 1, 2) covers rows 1 to 3 and columns 2 to 4.
        if (column1 < 0 || column2 < 0 || row1 < 0 || row2 < 0)
            raise(QStringLiteral("Недопустимый диапазон"));
        return TExcelRange(*this, sheet(), TCellRect{});
    }
    checkCell(row1, column1);
    checkCell(row2, column2);
    return TExcelRange(*this, sheet(),
                       {std::min(row1, row2), std::min(column1, column2), std::max(row1, row2),
                        std::max(column1, column2)});
}

// The flag keeps this range from enlarging the written area and from taking merges or row heights.
TExcelRange TExcelApp::Cells() { return TExcelRange(*this, sheet(), {1, 1, kMaxRow, kMaxColumn}, true); }

TExcelRange TExcelApp::UsedRange() {
    // The bounding box of the cells that hold text. Because rows are scanned in order, row1 is the
    // first row found. Formats and merges do not count, and an empty sheet gives cell A1.
    const TExcelWorksheet& s = sheet();
    int row1 = 0, row2 = 0, col1 = 0, col2 = 0;
    for (size_t r = 0; r < s.m_rows.size(); ++r)
        for (size_t c = 0; c < s.m_rows[r].size(); ++c)
            if (!s.m_rows[r][c].isEmpty()) {
                const int row = int(r) + 1, column = int(c) + 1;
                if (row1 == 0)
                    row1 = row;
                row2 = row;
                col1 = col1 == 0 ? column : std::min(col1, column);
                col2 = std::max(col2, column);
            }
    if (row1 == 0)
        return Cell(1, 1);
    return TExcelRange(*this, sheet(), {row1, col1, row2, col2});
}

void TExcelApp::Paste(const TExcelRange& destination, const QString& text) {
    fault(QStringLiteral("Paste"));
    TExcelWorksheet& s = sheet();
    // The destination must be on the current sheet. Only its top-left cell matters; the text may
    // run past the range.
    if (destination.m_sheet != &s || destination.m_rect.IsEmpty())
        raise(QStringLiteral("Недопустимое место вставки"));
    const int row0 = destination.Row();
    const int column0 = destination.Column();
    const QStringView all(text);
    qsizetype start = 0;
    // A CRLF at the very end ends the last row and begins none.
    for (int row = row0; start < all.size() || (start == 0 && all.isEmpty()); ++row) {
        // Rows are split on CRLF and cells on TAB, starting at the destination's corner. For
        // example, "a\tb\r\nc" pasted at B2 fills B2=a, C2=b and B3=c. An empty text still runs
        // once and clears the corner cell.
        qsizetype end = all.indexOf(u"\r\n", start);
        if (end < 0)
            end = all.size();
        const QStringView line = all.mid(start, end - start);
        start = end == all.size() ? end + 1 : end + 2;
        // Rows already pasted stay when a later row or column runs off the sheet.
        if (row > kMaxRow)
            raise(QStringLiteral("Текст не умещается на листе"));
        qsizetype cellStart = 0;
        // Because the test is <=, a trailing TAB yields one more, empty cell, which clears the
        // next column.
        for (int column = column0; cellStart <= line.size(); ++column) {
            qsizetype cellEnd = line.indexOf(u'\t', cellStart);
            if (cellEnd < 0)
                cellEnd = line.size();
            const QStringView cell = line.mid(cellStart, cellEnd - cellStart);
            cellStart = cellEnd + 1;
            if (column > kMaxColumn)
                raise(QStringLiteral("Текст не умещается на листе"));
            if (s.m_rows.size() < size_t(row))
                s.m_rows.resize(size_t(row));
            std::vector<QByteArray>& cells = s.m_rows[size_t(row) - 1];
            // An empty cell clears any existing text but never lengthens the row.
            if (cell.isEmpty()) {
                if (cells.size() >= size_t(column))
                    cells[size_t(column) - 1] = QByteArray();
                continue;
            }
            if (cells.size() < size_t(column))
                cells.resize(size_t(column));
            cells[size_t(column) - 1] = cutToCellLimit(cell.toUtf8());
        }
    }
}

bool TExcelApp::SetupPage(int orientation, int fitToPagesTall) {
    // Any std::exception, including a missing sheet or a throwing Fault, turns into false rather
    // than propagating. The setup applies 28-point margins, zero header and footer margins (raised
    // to the writer's least at write time), and one page wide.
    try {
        TPageSetup& page = sheet().m_pageSetup;
        fault(QStringLiteral("PageSetup"));
        page.Set = true;
        page.Orientation = orientation;
        page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 28;
        page.HeaderMargin = page.FooterMargin = 0;
        page.Zoom = false;
        page.FitToPagesWide = 1;
        page.FitToPagesTall = fitToPagesTall;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TExcelApp::Show() {
    fault(QStringLiteral("Show"));
    TWorkbook& book = workbook();
    const QString folder = ExcelFolder();
    // For example, "<folder>/<title> 2024-05-01 10-00-00.xlsx"; when that file exists, " (2)", "
    // (3)" and so on are added before the extension.
    const QString base = folder + u'/' + fileTitle(m_title) + u' ' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = base + QStringLiteral(".xlsx");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral(" (%1).xlsx").arg(n);
    // Known before writing, so that Abandon removes a file the writer left half done.
    m_fileName = path;
    book.Write(path);
    // This Fault runs after the file exists, so a failure here still leaves a file for Abandon to
    // remove.
    fault(QStringLiteral("Write"));
    OpenWrittenDocument(m_owner, path, QStringLiteral("Книга сохранена в файле"), environment().Opener);
}

void TExcelApp::Abandon() {
    // Deletes the file written or half-written by Show and drops the workbook, so a new
    // AddWorkbook is needed before any further output.
    if (!m_fileName.isEmpty())
        QFile::remove(m_fileName);
    m_fileName.clear();
    m_workbook.reset();
    m_current = nullptr;
}

QString TExcelApp::CellName(int row, int column) {
    // Column is 1-based and gives at most two letters. For example, 28 gives q=1, r=2, so "AB".
    // For 52, r=0 lowers q to 1, giving "AZ". For 26, q drops to 0, giving "Z".
    int q = column / 26;
    const int r = column % 26;
    if (r == 0)
        --q;
    QString letters;
    if (q > 0)
        letters += QChar(64 + q);
    letters += r != 0 ? QChar(64 + r) : QChar(u'Z');
    return letters + QString::number(row);
}
