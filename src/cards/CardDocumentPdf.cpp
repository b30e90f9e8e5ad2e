/*
 * Turns a card's items into a PDF file. MakeHtml walks the items in order and collects rows into
 * m_rows, with each group's caption waiting in m_groupCaption. flushGroup moves both into m_html
 * whenever a new group starts and once at the end. render lays the resulting page out with
 * QTextDocument onto an A5 QPdfWriter, writing through QSaveFile. Build ties the steps together
 * inside a temporary working folder, turns any std::exception into ECardDocumentException and
 * opens the file only when both steps succeed.
 */
#include "cards/CardDocumentPdf.h"

#include "core/data/ProgramSettings.h"
#include "framework/itemlist/WebLink.h"

#include <QDesktopServices>
#include <QDir>
#include <QFont>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

namespace {

// Record texts stay text: "<" or "&" in a note is no markup.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The program's temporary folder when the program has one, else the system's.
QString temporaryFolder() {
    // The folder name is appended directly to ProgramFolder.
    const QString folder = ProgramSettings().ProgramFolder + QStringLiteral("Temp");
    // An empty ProgramFolder, or a folder that cannot be created, falls back to the system
    // temporary folder.
    if (!ProgramSettings().ProgramFolder.isEmpty() && (QDir(folder).exists() || QDir().mkpath(folder)))
        return folder;
    return QDir::tempPath();
}

} // namespace

TCardDocumentPdf::TCardDocumentPdf(TCardData& data, const QString& fileName, QWidget* owner)
    : m_data(data), m_fileName(fileName), m_owner(owner) {}

QString TCardDocumentPdf::HtmlLineBreaks(const QString& text) {
    QString result = text;
    // "\r\n" is replaced first so that it becomes one break and not two: "a\r\nb\rc" becomes
    // "a<br>b<br>c".
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return result.replace(u'\n', QStringLiteral("<br>"));
}

// The value is not escaped here; callers pass text that is already escaped or is already markup.
QString TCardDocumentPdf::MakeCells(const QString& caption, const QString& value) {
    const QString cell = HtmlLineBreaks(value);
    // An empty caption gives one cell spanning both columns; otherwise the row is split 33%
    // caption and 67% value.
    if (caption.isEmpty())
        return QStringLiteral("<td width=100% colspan=2>%1</td>").arg(cell);
    return QStringLiteral("<td width=33%>") + caption + QStringLiteral("</td><td width=67%>") + cell +
           QStringLiteral("</td>");
}

// Bit 1 gives bold, 2 italic, 4 underline and 8 strike-through, nested in that order with bold
// innermost. A non-zero size is raised by 4 points: a size of 8 becomes 12pt.
QString TCardDocumentPdf::HtmlStyle(const QString& text, int fontSize, int fontStyle) {
    if (text.isEmpty() || (fontSize == 0 && fontStyle == 0))
        return text;
    QString result = text;
    if (fontStyle & 1)
        result = QStringLiteral("<b>") + result + QStringLiteral("</b>");
    if (fontStyle & 2)
        result = QStringLiteral("<i>") + result + QStringLiteral("</i>");
    if (fontStyle & 4)
        result = QStringLiteral("<u>") + result + QStringLiteral("</u>");
    if (fontStyle & 8)
        result = QStringLiteral("<s>") + result + QStringLiteral("</s>");
    if (fontSize != 0)
        result = QStringLiteral("<font style=\"font-size: %1pt;\">%2</font>").arg(fontSize + 4).arg(result);
    return result;
}

// With force false and no rows, a pending caption is kept and then overwritten by the next group's
// caption. Groups without rows therefore leave no heading, including a trailing one at the end.
void TCardDocumentPdf::flushGroup(bool force) {
    if (!force && m_rows.isEmpty())
        return;
    if (!m_groupCaption.isEmpty()) {
        m_html += QStringLiteral("\r\n<h2>") + escaped(m_groupCaption) + QStringLiteral("</h2>\r\n");
        m_groupCaption.clear();
    }
    if (!m_rows.isEmpty()) {
        m_html += QStringLiteral("<table width=100%>\r\n") + m_rows + QStringLiteral("\r\n</table>");
        m_rows.clear();
    }
}

void TCardDocumentPdf::writeItem(const TCardItem& item, const QString& folder) {
    if (item.IsGroup) {
        flushGroup(false);
        m_groupCaption = item.CaptionText();
        return;
    }
    if (item.IsEmptyLine())
        return;
    QString cells;
    // Objects marked TextInDocument become an ordinary escaped row. Other objects write their own
    // cells, given the working folder that render later uses as the base URL.
    if (item.ItemObject && item.ItemObject->TextInDocument) {
        cells = MakeCells(escaped(item.CaptionText()), escaped(item.ItemObject->GetDocumentText()));
    } else if (item.ItemObject) {
        cells = item.ItemObject->WriteHtml(folder);
    } else {
        cells = MakeCells(HtmlStyle(escaped(item.CaptionText()), item.FontSize, item.FontStyle),
                          HtmlStyle(escaped(item.ValueText()), item.FontSize, item.FontStyle));
    }
    // An object that writes nothing adds no row.
    if (cells.isEmpty())
        return;
    if (!m_rows.isEmpty())
        m_rows += QStringLiteral("\r\n");
    m_rows += QStringLiteral("<tr>") + cells + QStringLiteral("</tr>");
}

QString TCardDocumentPdf::MakeHtml(const QString& folder) {
    // All three buffers are cleared, so a second call starts from scratch.
    m_html.clear();
    if (TitleInDocument)
        m_html += QStringLiteral("\r\n<h1>") + escaped(m_data.Title) + QStringLiteral("</h1>\r\n");
    m_groupCaption.clear();
    m_rows.clear();
    for (int i = 0; i < m_data.GetCount(); ++i)
        writeItem(*m_data.GetItem(i), folder);
    flushGroup(false);
    // The body style must stay identical to the string render replaces; if the two differ, the
    // replacement silently does nothing.
    return QStringLiteral("<html>\r\n<head>\r\n<title>%1</title>\r\n<style>\r\nbody {background: white; font: 12pt; "
                          "margin: 10px;}\r\nimg {margin: 10px;}\r\n</style>\r\n</head>\r\n<body>\r\n%2\r\n</body>\r\n"
                          "</html>")
        .arg(escaped(m_data.Title), m_html);
}

void TCardDocumentPdf::render(const QString& html, const QString& folder) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any earlier file at m_fileName untouched.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ECardDocumentPdfError(QStringLiteral("Ошибка при сохранении pdf файла."));
    {
        // The writer and document live in an inner scope so that they are finished with the file
        // before commit.
        QPdfWriter writer(&file);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(m_data.Title);
        writer.setCreator(QStringLiteral("Дорванта"));

        QTextDocument document;
        // The style sheet of the page is not read by the layout: its font and margin are set here.
        QFont font = document.defaultFont();
        font.setPointSize(12);
        document.setDefaultFont(font);
        document.setDocumentMargin(10);
        // Relative image paths written by the items resolve inside the working folder.
        document.setBaseUrl(QUrl::fromLocalFile(folder + u'/'));
        // Qt's rich text lets the body's "font" shorthand override a size set inside a line's
        // tags: the page's font and margin are given here instead.
        QString text = html;
        text.replace(QStringLiteral("body {background: white; font: 12pt; margin: 10px;}"),
                     QStringLiteral("body {background: white;}"));
        document.setHtml(text);
        // A page size of its own: laid out page by page, with no page numbers added.
        const QSizeF page = QPageSize(QPageSize::A5).size(QPageSize::Point) * (96.0 / 72.0);
        document.setPageSize(page);
        // The document is split into pages at the page size set above.
        document.print(&writer);
    }
    if (!file.commit())
        throw ECardDocumentPdfError(QStringLiteral("Ошибка при сохранении pdf файла."));
}

void TCardDocumentPdf::Build() {
    try {
        // A folder of its own for every document, removed with everything in it afterwards.
        QTemporaryDir folder(temporaryFolder() + QStringLiteral("/PdfGen-XXXXXX"));
        if (!folder.isValid())
            throw ECardDocumentPdfError(QStringLiteral("No working folder: ") + folder.errorString());
        const QString html = MakeHtml(folder.path());
        render(html, folder.path());
    } catch (const std::exception&) {
        // The original exception travels along as the cause, so its message is not lost.
        throw ECardDocumentException(QStringLiteral("Ошибка при создании документа."), std::current_exception());
    }
    // Reached only when the file was committed.
    OpenWrittenDocument(m_owner, m_fileName, QStringLiteral("Презентация сохранена в файле"));
}
