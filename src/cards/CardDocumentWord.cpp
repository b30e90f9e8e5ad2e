/*
 * Turns a card's lines into a Word document and writes it as a .docx file. WordRecordText strips
 * marker characters from record texts and MarkStyle wraps a line in style markers;
 * TCardDocumentWord joins the lines into row strings with cell and paragraph separators.
 * TCardWordWriter::AddTable parses the markers into styled runs and cuts them into the rows, cells
 * and paragraphs of a docx table. TCardDocumentWord walks the card's items, collects rows per
 * group in m_rows and writes them under the pending group caption; a line object that writes
 * itself gets the open group written first. Build serializes the document, picks an unused file
 * name in the presentations folder and opens the result.
 */
#include "cards/CardDocumentWord.h"

#include "core/base/DataClasses.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "framework/itemlist/WebLink.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {

// A function-local static, built on first use and shared by every caller; empty means the default
// folder.
QString& presentationFolder() {
    static QString folder;
    return folder;
}

// A marker's kind: 'b', 'i', 'u', 's', or a font size 10 to 30.
struct Marker {
    int kind;
    qsizetype at; // index in the text without markers
};

// Only two-digit sizes are read back, so with MarkStyle's +4 the font sizes 6 to 26 survive the
// round trip.
bool isSize(int kind) {
    return kind >= 10 && kind <= 30;
}

// The runs split at a separator character: one list of runs per part.
std::vector<std::vector<docx::TRun>> splitRuns(const std::vector<docx::TRun>& runs, QChar separator) {
    // Starts with one empty part, so no runs still give one part, and each separator opens a new
    // part even when nothing surrounds it. A picture run has no text to split and joins the
    // current part. Example: runs "a\001" and "b" give the parts ["a"] and ["b"].
    std::vector<std::vector<docx::TRun>> parts(1);
    for (const docx::TRun& run : runs) {
        if (run.IsPicture()) {
            parts.back().push_back(run);
            continue;
        }
        const QStringList pieces = run.Text.split(separator);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                parts.emplace_back();
            // An empty piece adds no run, but its part was still opened above, so empty cells and
            // paragraphs keep their place.
            if (!pieces[i].isEmpty()) {
                docx::TRun piece = run;
                piece.Text = pieces[i];
                parts.back().push_back(piece);
            }
        }
    }
    return parts;
}

docx::TCell cellOfRuns(const std::vector<docx::TRun>& runs) {
    docx::TCell cell;
    // Each stretch between line breaks becomes a paragraph; runs without text still give one empty
    // paragraph.
    for (auto& paragraph : splitRuns(runs, kWordLineBreak))
        cell.Paragraphs.push_back(docx::TParagraph{std::move(paragraph)});
    return cell;
}

// A cell is empty only when no run has text or a picture; a cell without paragraphs is empty too.
bool isEmptyCell(const docx::TCell& cell) {
    for (const docx::TParagraph& p : cell.Paragraphs)
        for (const docx::TRun& r : p.Runs)
            if (r.IsPicture() || !r.Text.isEmpty())
                return false;
    return true;
}

// A row whose first cell is empty is one cell across the row, as a line without caption.
void mergeRowsWithEmptyFirstCell(docx::TTable& table) {
    // Single-cell rows are left alone, and only rows whose first cell is empty are merged.
    for (docx::TRow& row : table.Rows) {
        if (row.Cells.size() < 2 || !isEmptyCell(row.Cells.front()))
            continue;
        docx::TCell merged;
        merged.Span = 0;
        for (docx::TCell& cell : row.Cells) {
            // Spans of 0 or less count as 1, so two cells of span 0 give one cell of span 2. Only
            // non-empty cells give paragraphs, so the empty caption cell adds no blank line.
            merged.Span += std::max(1, cell.Span);
            if (!isEmptyCell(cell))
                for (docx::TParagraph& p : cell.Paragraphs)
                    merged.Paragraphs.push_back(std::move(p));
        }
        row.Cells = {std::move(merged)};
    }
}

QString fileNamePart(QString text) {
    // Parts of a file name, never a path.
    text.replace(u'/', u'_').replace(u'\\', u'_');
    text.remove(QChar(0));
    return text;
}

} // namespace

// Record texts cannot make markers or separators of their own; their line ends become
// paragraphs of the cell.
QString WordRecordText(const QString& text) {
    QString clean = text;
    // The three marker characters are removed first, so a record's own text cannot open cells,
    // paragraphs or styles. CRLF is replaced before lone CR and LF so that it becomes one break,
    // not two: "a\r\nb" gives "a", \002, "b".
    clean.remove(kWordCellSeparator).remove(kWordLineBreak).remove(kWordMarker);
    clean.replace(QStringLiteral("\r\n"), QString(kWordLineBreak));
    clean.replace(u'\r', kWordLineBreak).replace(u'\n', kWordLineBreak);
    return clean;
}

QString MarkStyle(const QString& text, int fontSize, int fontStyle) {
    if (text.isEmpty() || (fontSize == 0 && fontStyle == 0))
        return text;
    QString result = text;
    const struct {
        int bit;
        char letter;
    } formats[] = {{1, 'b'}, {2, 'i'}, {4, 'u'}, {8, 's'}};
    // Each format wraps the result so far, which makes bold innermost and the size pair outermost:
    // bits 1 and 4 around "x" give \003u\003bx\003b\003u.
    for (const auto& f : formats)
        if (fontStyle & f.bit) {
            const QString marker = QString(kWordMarker) + QLatin1Char(f.letter);
            result = marker + result + marker;
        }
    if (fontSize != 0) {
        // The size marker is the point size + 4 in decimal: fontSize 8 gives "\00312", which
        // ParseMarkers reads back as size 12.
        const QString marker = QString(kWordMarker) + QString::number(fontSize + 4);
        result = marker + result + marker;
    }
    return result;
}

std::vector<docx::TRun> ParseMarkers(const QString& text) {
    QString plain;
    std::vector<Marker> markers;
    // First pass: copies each non-marker character into plain and records every recognized marker
    // with its position in plain, so the formats are later applied to positions in the plain text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != kWordMarker) {
            plain += c;
            continue;
        }
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (next == u'b' || next == u'i' || next == u'u' || next == u's') {
            markers.push_back({next.toLatin1(), plain.size()});
            ++i;
        } else if (i + 2 < text.size() && next.isDigit() && text.at(i + 2).isDigit()) {
            const int size = text.mid(i + 1, 2).toInt();
            if (isSize(size)) {
                markers.push_back({size, plain.size()});
                i += 2;
            }
        }
        // Any other marker byte is dropped.
    }
    std::vector<docx::TRunStyle> styles(size_t(plain.size()));
    // The formats in the order they are applied: the letters, then the sizes upwards.
    std::vector<int> kinds = {'b', 'i', 'u', 's'};
    for (int size = 10; size <= 30; ++size)
        kinds.push_back(size);
    // Example: "\003bab\003bc" has the plain text "abc" and bold markers at 0 and 2, so "a" and
    // "b" turn bold. A last, unpaired marker leaves start set and formats nothing.
    for (int kind : kinds) {
        qsizetype start = -1;
        for (const Marker& m : markers) {
            if (m.kind != kind)
                continue;
            if (start < 0) {
                start = m.at;
                continue;
            }
            for (qsizetype k = start; k < m.at; ++k) {
                docx::TRunStyle& s = styles[size_t(k)];
                switch (kind) {
                case 'b':
                    s.Bold = true;
                    break;
                case 'i':
                    s.Italic = true;
                    break;
                case 'u':
                    s.Underline = true;
                    break;
                case 's':
                    s.Strike = true;
                    break;
                default:
                    s.Size = kind;
                }
            }
            start = -1;
        }
    }
    std::vector<docx::TRun> runs;
    // Neighbouring characters of equal style share a run: the example above gives "ab" bold and
    // "c" plain. An empty plain text gives no runs.
    for (qsizetype k = 0; k < plain.size(); ++k) {
        if (runs.empty() || !(runs.back().Style == styles[size_t(k)]))
            runs.push_back(docx::TRun{QString(), styles[size_t(k)], {}});
        runs.back().Text += plain.at(k);
    }
    return runs;
}

QSize FitPictureSize(const QSize& size, int maxWidth, int maxHeight) {
    // A picture that already fits keeps its size. Otherwise it is scaled down with its ratio kept,
    // and expandedTo keeps a side that would round to 0 at 1: 2000x10 in a 100x100 box gives
    // 100x1.
    if (size.width() <= maxWidth && size.height() <= maxHeight)
        return size;
    QSize fitted = size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

// --- TCardWordWriter ------------------------------------------------------------------

void TCardWordWriter::AddParagraph(const QString& text, bool bold) {
    // An empty text gives a paragraph without runs, used as a blank line. Bold is set on every run
    // after parsing, on top of any marker styles.
    docx::TParagraph paragraph{ParseMarkers(text)};
    if (bold)
        for (docx::TRun& run : paragraph.Runs)
            run.Style.Bold = true;
    Document.Body.emplace_back(std::move(paragraph));
}

void TCardWordWriter::AddTable(const QString& rows, int columns) {
    docx::TTable table;
    table.ColumnWidths = ColumnWidths(columns);
    // Markers pair across the whole text, as they would in the document.
    for (const auto& rowRuns :
         splitRuns(ParseMarkers(QString(rows).replace(QStringLiteral("\r\n"), QChar(4))), QChar(4))) {
        // Each CRLF was turned into \004 and split on, so these are the runs of one row; its cells
        // are the stretches between \001 and their paragraphs the stretches between \002.
        docx::TRow row;
        for (const auto& cellRuns : splitRuns(rowRuns, kWordCellSeparator)) {
            if (int(row.Cells.size()) == columns) {
                // Text past the last column stays in the last cell.
                docx::TCell more = cellOfRuns(cellRuns);
                auto& last = row.Cells.back().Paragraphs;
                last.insert(last.end(), more.Paragraphs.begin(), more.Paragraphs.end());
                continue;
            }
            row.Cells.push_back(cellOfRuns(cellRuns));
        }
        // Short rows are padded to exactly the given number of cells. An empty rows text still
        // gives one row of empty cells, which the merge then joins into one.
        while (int(row.Cells.size()) < columns)
            row.Cells.emplace_back();
        table.Rows.push_back(std::move(row));
    }
    AddTable(std::move(table));
}

void TCardWordWriter::AddTable(docx::TTable table) {
    // A table without widths gets one column over the whole text width. Merging runs for row-text
    // tables too, so a row without a caption spans both columns.
    if (table.ColumnWidths.empty())
        table.ColumnWidths = ColumnWidths(1);
    mergeRowsWithEmptyFirstCell(table);
    Document.Body.emplace_back(std::move(table));
}

docx::TCell TCardWordWriter::Cell(const QString& text) {
    return cellOfRuns(ParseMarkers(text));
}

std::vector<int> TCardWordWriter::ColumnWidths(int columns) {
    // Two columns, caption and value, give 150 pt to the caption. Any other count shares the width
    // equally, leaving the remainder of the division unused; a count below 1 is taken as 1.
    const int width = docx::TextWidthPoints();
    if (columns == 2)
        return {150, width - 150};
    columns = std::max(1, columns);
    return std::vector<int>(size_t(columns), width / columns);
}

bool TCardWordWriter::Picture(const QByteArray& bytes, int maxWidth, int maxHeight, docx::TRun& run) {
    // QBuffer needs a non-const array, and data may be replaced by JPEG bytes below, so the bytes
    // are copied first.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    // Only bytes that cannot be decoded at all give false, and the run is then left unchanged.
    if (docx::PictureExtension(data).isEmpty() || !size.isValid()) {
        // Stored in a form the document cannot hold: written again as JPEG.
        const QImage picture = PictureFromBytes(bytes);
        if (picture.isNull())
            return false;
        data = PictureToJpeg(picture);
        size = picture.size();
    }
    const QSize frame = FitPictureSize(size, maxWidth, maxHeight);
    // The run is reset, so no text or style of the caller's run stays beside the picture.
    run = docx::TRun{};
    run.Picture = docx::TPicture{data, frame.width(), frame.height()};
    return true;
}

// --- presentations folder --------------------------------------------------------------

QString CardPresentationFolder() {
    if (!presentationFolder().isEmpty())
        return presentationFolder();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents + QStringLiteral("/Презентации");
}

void SetCardPresentationFolder(const QString& folder) {
    presentationFolder() = folder;
}

// --- TCardDocumentWord ------------------------------------------------------------------

TCardDocumentWord::TCardDocumentWord(TCardData& data, QWidget* owner) : m_data(data), m_owner(owner) {}

void TCardDocumentWord::flushGroup(bool force) {
    // Without force, a caption that has no rows is not written, so the next group's caption
    // replaces it or the end drops it. Force writes the caption even without rows, so it stands
    // above the content an object writes itself.
    if (!force && m_rows.isEmpty())
        return;
    if (!m_groupCaption.isEmpty()) {
        // The empty paragraph leaves a blank line before each group heading.
        m_writer.AddParagraph(QString());
        m_writer.AddParagraph(m_groupCaption, true);
        m_groupCaption.clear();
    }
    if (!m_rows.isEmpty()) {
        m_writer.AddTable(m_rows, 2);
        m_rows.clear();
    }
}

void TCardDocumentWord::writeItem(const TCardItem& item) {
    // A group line closes the previous group and becomes the pending caption. Its line breaks are
    // removed, so the heading stays one paragraph.
    if (item.IsGroup) {
        flushGroup(false);
        m_groupCaption = WordRecordText(item.CaptionText()).remove(kWordLineBreak);
        return;
    }
    if (item.IsEmptyLine())
        return;
    QString row;
    // A line object that gives document text becomes a row like a plain line, but without the
    // line's style, and only when that text is not empty.
    if (item.ItemObject && item.ItemObject->TextInDocument) {
        const QString text = WordRecordText(item.ItemObject->GetDocumentText());
        if (!text.isEmpty())
            row = WordRecordText(item.CaptionText()) + kWordCellSeparator + text;
    } else if (item.ItemObject) {
        // The collected rows and caption go out first, so the object's own content follows them in
        // order.
        flushGroup(true);
        item.ItemObject->WriteWord(m_writer);
    } else {
        // The style markers wrap the whole row, separator included. AddTable parses them before it
        // splits the cells, so caption and value both take the line's style.
        row = MarkStyle(WordRecordText(item.CaptionText()) + kWordCellSeparator +
                            WordRecordText(item.ValueText()),
                        item.FontSize, item.FontStyle);
    }
    if (row.isEmpty())
        return;
    // CRLF is AddTable's row separator. Record texts cannot hold it, because WordRecordText has
    // already turned their line ends into \002.
    if (!m_rows.isEmpty())
        m_rows += QStringLiteral("\r\n");
    m_rows += row;
}

docx::TDocument TCardDocumentWord::MakeDocument() {
    // The writer is made anew because the document is moved out at the end, so each call starts
    // from an empty document.
    m_writer = TCardWordWriter();
    if (TitleInDocument) {
        m_writer.AddParagraph(WordRecordText(m_data.Title).remove(kWordLineBreak), true);
        m_writer.AddParagraph(QString());
    }
    m_groupCaption.clear();
    m_rows.clear();
    for (int i = 0; i < m_data.GetCount(); ++i)
        writeItem(*m_data.GetItem(i));
    // Writes the last group's rows; a trailing caption without rows is dropped.
    flushGroup(false);
    return std::move(m_writer.Document);
}

QString TCardDocumentWord::proposedFileName() const {
    TDM* dm = TDM::instance();
    const QString idText =
        dm ? dm->GetObjectIdText(m_data.DataClass, m_data.ObjectId) : QString::number(m_data.ObjectId);
    // The caption and id may hold slashes, which fileNamePart turns into underscores so the file
    // stays in the folder.
    return fileNamePart(QStringLiteral("Презентация %1 %2").arg(DataClassCaption(m_data.DataClass), idText));
}

void TCardDocumentWord::Build() {
    try {
        // Every std::exception from here through the save is rethrown as ECardDocumentException,
        // with the original one nested.
        const QByteArray package = docx::WriteDocx(MakeDocument());
        const QString folder = CardPresentationFolder();
        if (!QDir().mkpath(folder))
            throw EDocxError(QStringLiteral("No folder %1").arg(QDir::toNativeSeparators(folder)));
        // The user may keep his edits in an earlier presentation: a new one never replaces it.
        const QString base = folder + u'/' + proposedFileName();
        QString path = base + QStringLiteral(".docx");
        // Counting starts at 2: when "X.docx" exists the file becomes "X (2).docx", then "X
        // (3).docx".
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = base + QStringLiteral(" (%1).docx").arg(n);
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and only commit puts it under the final name, so a
        // failed write leaves no partial .docx.
        if (!file.open(QIODevice::WriteOnly) || file.write(package) != package.size() || !file.commit())
            throw EDocxError(
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        m_fileName = path;
    } catch (const std::exception&) {
        throw ECardDocumentException(QStringLiteral("Ошибка при создании документа."),
                                     std::current_exception());
    }
    // The file is made: a desktop without a program for .docx tells where it is instead.
    OpenWrittenDocument(m_owner, m_fileName, QStringLiteral("Документ сохранен в файле"));
}
