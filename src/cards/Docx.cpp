/*
 * Turns a TDocument into the bytes of a .docx package. DocumentWriter walks the body once, writing
 * word/document.xml and collecting the bytes of each picture it meets in m_media. The styles and
 * the document's relationships are written afterwards, from that list and from the document's font
 * size. Every XML part goes through XmlPart, which throws EDocxError when the writer fails.
 * WriteDocx gathers the fixed package parts, the writer's parts and the media files, and zipParts
 * packs them in memory with libzip. libzip is loaded on first use through TZipApi, and any libzip
 * failure becomes EDocxError.
 */
#include "cards/Docx.h"

#include "platform/LateLibrary.h"

#include <QXmlStreamWriter>

#include <zip.h>

#include <memory>
#include <utility>

namespace docx {

namespace {

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString WP = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString A = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString PIC = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
const QString kRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kRelationshipTypes =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// English Metric Units count 914400 per inch, so 914400 / 96 = 9525 per pixel; a picture 100
// pixels wide is 952500 EMU.
constexpr qint64 kEmuPerPixel = 9525; // at 96 dpi

// XML 1.0 has no place for control characters other than the tab and line ends (which are
// paragraphs here), for U+FFFE and U+FFFF, nor for half of a surrogate pair, which a damaged
// or pasted text may carry: those are dropped.
QString xmlText(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate is kept only together with the low surrogate right after it, and both
        // are copied in one step; a lone half of either kind fails the isSurrogate test below.
        // Example: "a", U+0001, tab, "b" keeps a, tab and b. The tab survives so that text() can
        // turn it into a tab element, while line feeds and carriage returns, being below 0x20,
        // vanish.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
        } else if ((c.unicode() >= 0x20 || c == u'\t') && !c.isSurrogate() && c.unicode() < 0xFFFE) {
            clean += c;
        }
    }
    return clean;
}

// One XML part, written into a byte array that the part owns. m_bytes is declared before m_xml, so
// the array is built before the writer that is handed its address; with the fields swapped, the
// writer would get an array not yet built. The constructor writes the declaration with standalone
// set. finish() closes the document and moves the bytes out, so it is called once, and last.
class XmlPart {
public:
    XmlPart() : m_xml(&m_bytes) { m_xml.writeStartDocument(QStringLiteral("1.0"), true); }
    QXmlStreamWriter& xml() { return m_xml; }
    QByteArray finish() {
        m_xml.writeEndDocument();
        // The writer stops at what it cannot encode: a part cut there is no document.
        if (m_xml.hasError())
            throw EDocxError(QStringLiteral("A part of the document could not be written"));
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    QXmlStreamWriter m_xml;
};

// A picture file of the package: its name under word/media, the relationship id that the drawing's
// blip embeds, and the picture bytes as given.
struct Media {
    QString name; // "image1.jpeg"
    QString relationId;
    QByteArray data;
};

// Holds a reference to the document, which must outlive the writer. document() must run before
// relationships() and media(), because only writing the body fills m_media; styles() depends on
// the document alone.
class DocumentWriter {
public:
    explicit DocumentWriter(const TDocument& document) : m_document(document) {}

    QByteArray document() {
        XmlPart part;
        QXmlStreamWriter& x = part.xml();
        x.writeNamespace(W, QStringLiteral("w"));
        x.writeNamespace(R, QStringLiteral("r"));
        x.writeNamespace(WP, QStringLiteral("wp"));
        x.writeNamespace(A, QStringLiteral("a"));
        x.writeNamespace(PIC, QStringLiteral("pic"));
        x.writeStartElement(W, QStringLiteral("document"));
        x.writeStartElement(W, QStringLiteral("body"));
        // Example: a body of table, table is written as tbl, empty p, tbl, empty p, and then
        // sectPr.
        bool lastWasTable = false;
        for (const TBlock& block : m_document.Body) {
            if (const auto* p = std::get_if<TParagraph>(&block)) {
                paragraph(x, *p);
                lastWasTable = false;
            } else {
                // Two tables in a row would be read as one.
                if (lastWasTable)
                    paragraph(x, {});
                table(x, std::get<TTable>(block));
                lastWasTable = true;
            }
        }
        // The section's properties close the body; a body ends with a paragraph.
        if (lastWasTable || m_document.Body.empty())
            paragraph(x, {});
        // An A4 page with the margins from the header's constants, all in twips; the header and
        // footer distances and the gutter are fixed values.
        x.writeStartElement(W, QStringLiteral("sectPr"));
        x.writeEmptyElement(W, QStringLiteral("pgSz"));
        x.writeAttribute(W, QStringLiteral("w"), QString::number(kPageWidthTwips));
        x.writeAttribute(W, QStringLiteral("h"), QString::number(kPageHeightTwips));
        x.writeEmptyElement(W, QStringLiteral("pgMar"));
        x.writeAttribute(W, QStringLiteral("top"), QString::number(kTopBottomMarginTwips));
        x.writeAttribute(W, QStringLiteral("right"), QString::number(kRightMarginTwips));
        x.writeAttribute(W, QStringLiteral("bottom"), QString::number(kTopBottomMarginTwips));
        x.writeAttribute(W, QStringLiteral("left"), QString::number(kLeftMarginTwips));
        x.writeAttribute(W, QStringLiteral("header"), QStringLiteral("708"));
        x.writeAttribute(W, QStringLiteral("footer"), QStringLiteral("708"));
        x.writeAttribute(W, QStringLiteral("gutter"), QStringLiteral("0"));
        x.writeEndElement(); // sectPr
        x.writeEndElement(); // body
        x.writeEndElement(); // document
        // Throws EDocxError if the writer failed anywhere in the body.
        return part.finish();
    }

    // The relationship ids line up with picture(): rId1 is always styles, and the n-th picture
    // gets rId(n+1), so the first image is image1.* under rId2. Targets are relative to word/.
    QByteArray relationships() const {
        XmlPart part;
        QXmlStreamWriter& x = part.xml();
        x.writeDefaultNamespace(kRelationships);
        x.writeStartElement(kRelationships, QStringLiteral("Relationships"));
        relationship(x, QStringLiteral("rId1"), QStringLiteral("styles"), QStringLiteral("styles.xml"));
        for (const Media& m : m_media)
            relationship(x, m.relationId, QStringLiteral("image"), QStringLiteral("media/") + m.name);
        x.writeEndElement();
        return part.finish();
    }

    QByteArray styles() const {
        XmlPart part;
        QXmlStreamWriter& x = part.xml();
        x.writeNamespace(W, QStringLiteral("w"));
        x.writeStartElement(W, QStringLiteral("styles"));
        x.writeStartElement(W, QStringLiteral("docDefaults"));
        x.writeStartElement(W, QStringLiteral("rPrDefault"));
        x.writeStartElement(W, QStringLiteral("rPr"));
        x.writeEmptyElement(W, QStringLiteral("rFonts"));
        for (const char* kind : {"ascii", "hAnsi", "cs", "eastAsia"})
            x.writeAttribute(W, QLatin1String(kind), QStringLiteral("Times New Roman"));
        // Font sizes in this schema are in half-points, so the default of 12 pt is written as 24.
        valueElement(x, QStringLiteral("sz"), QString::number(m_document.FontSize * 2));
        valueElement(x, QStringLiteral("szCs"), QString::number(m_document.FontSize * 2));
        x.writeEmptyElement(W, QStringLiteral("lang"));
        x.writeAttribute(W, QStringLiteral("val"), QStringLiteral("ru-RU"));
        x.writeEndElement(); // rPr
        x.writeEndElement(); // rPrDefault
        x.writeStartElement(W, QStringLiteral("pPrDefault"));
        x.writeStartElement(W, QStringLiteral("pPr"));
        // Every paragraph written here takes these spacing settings, since paragraph() writes no
        // paragraph properties of its own.
        x.writeEmptyElement(W, QStringLiteral("spacing"));
        x.writeAttribute(W, QStringLiteral("after"), QStringLiteral("0"));
        x.writeAttribute(W, QStringLiteral("line"), QStringLiteral("240"));
        x.writeAttribute(W, QStringLiteral("lineRule"), QStringLiteral("auto"));
        x.writeEndElement(); // pPr
        x.writeEndElement(); // pPrDefault
        x.writeEndElement(); // docDefaults
        // The one style defined is the default paragraph style, Normal; paragraphs do not name a
        // style.
        x.writeStartElement(W, QStringLiteral("style"));
        x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("paragraph"));
        x.writeAttribute(W, QStringLiteral("default"), QStringLiteral("1"));
        x.writeAttribute(W, QStringLiteral("styleId"), QStringLiteral("Normal"));
        valueElement(x, QStringLiteral("name"), QStringLiteral("Normal"));
        x.writeEmptyElement(W, QStringLiteral("qFormat"));
        x.writeEndElement(); // style
        x.writeEndElement(); // styles
        return part.finish();
    }

    const std::vector<Media>& media() const { return m_media; }

private:
    // Writes an empty w: element with a single w:val attribute, the shape of most simple
    // properties.
    static void valueElement(QXmlStreamWriter& x, const QString& name, const QString& value) {
        x.writeEmptyElement(W, name);
        x.writeAttribute(W, QStringLiteral("val"), value);
    }

    // Relationship attributes carry no namespace. The type is appended to the shared
    // relationship-type prefix, e.g. "image" or "styles".
    static void relationship(QXmlStreamWriter& x, const QString& id, const QString& type,
                             const QString& target) {
        x.writeEmptyElement(kRelationships, QStringLiteral("Relationship"));
        x.writeAttribute(QStringLiteral("Id"), id);
        x.writeAttribute(QStringLiteral("Type"), kRelationshipTypes + type);
        x.writeAttribute(QStringLiteral("Target"), target);
    }

    // Picture runs are checked first, so a run holding picture data never writes its Text, and a
    // text run with empty text writes nothing. A paragraph with no runs, as used for separators
    // and empty cells, comes out as an empty w:p.
    void paragraph(QXmlStreamWriter& x, const TParagraph& p) {
        x.writeStartElement(W, QStringLiteral("p"));
        for (const TRun& run : p.Runs) {
            if (run.IsPicture())
                picture(x, run.Picture);
            else if (!run.Text.isEmpty())
                text(x, run);
        }
        x.writeEndElement();
    }

    static void text(QXmlStreamWriter& x, const TRun& run) {
        x.writeStartElement(W, QStringLiteral("r"));
        const TRunStyle& s = run.Style;
        // A default style writes no rPr at all; otherwise only the properties that are set appear.
        // Size 0 means the document's size and writes no sz; Size 11 writes sz and szCs of 22.
        if (s != TRunStyle()) {
            // The schema fixes the order of the run's properties.
            x.writeStartElement(W, QStringLiteral("rPr"));
            if (s.Bold) {
                x.writeEmptyElement(W, QStringLiteral("b"));
                x.writeEmptyElement(W, QStringLiteral("bCs"));
            }
            if (s.Italic) {
                x.writeEmptyElement(W, QStringLiteral("i"));
                x.writeEmptyElement(W, QStringLiteral("iCs"));
            }
            if (s.Strike)
                x.writeEmptyElement(W, QStringLiteral("strike"));
            if (s.Size > 0) {
                valueElement(x, QStringLiteral("sz"), QString::number(s.Size * 2));
                valueElement(x, QStringLiteral("szCs"), QString::number(s.Size * 2));
            }
            if (s.Underline)
                valueElement(x, QStringLiteral("u"), QStringLiteral("single"));
            x.writeEndElement();
        }
        // Tabs become w:tab elements between the w:t pieces: "a\tb" gives t(a), tab, t(b). "\tb"
        // splits into an empty piece and "b", so the tab comes first and the empty piece writes no
        // w:t.
        const QStringList pieces = xmlText(run.Text).split(u'\t');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                x.writeEmptyElement(W, QStringLiteral("tab"));
            if (pieces[i].isEmpty())
                continue;
            x.writeStartElement(W, QStringLiteral("t"));
            // Keeps the leading and trailing spaces of each piece, which XML whitespace handling
            // would otherwise let a reader drop.
            x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            x.writeCharacters(pieces[i]);
            x.writeEndElement();
        }
        x.writeEndElement(); // r
    }

    // Called while the body is written, so the pictures are appended to m_media in document order.
    // n is the picture's 1-based position, which gives the file imageN.ext, the relationship
    // rId(N+1) and the drawing ids N. The same bytes shown twice are stored as two files.
    void picture(QXmlStreamWriter& x, const TPicture& p) {
        const QString extension = PictureExtension(p.Data);
        // An unknown format, or a frame with a zero or negative side, fails the whole document;
        // the content types in contentTypes() list exactly the four extensions that
        // PictureExtension returns.
        if (extension.isEmpty() || p.Width <= 0 || p.Height <= 0)
            throw EDocxError(QStringLiteral("A picture that is no JPEG, PNG, GIF or BMP"));
        const int n = int(m_media.size()) + 1;
        Media m{QStringLiteral("image%1.%2").arg(n).arg(extension), QStringLiteral("rId%1").arg(n + 1),
                p.Data};
        m_media.push_back(m);
        // Widened to 64 bits before multiplying: at 9525 EMU each, a side above about 225000
        // pixels would overflow int.
        const QString cx = QString::number(qint64(p.Width) * kEmuPerPixel);
        const QString cy = QString::number(qint64(p.Height) * kEmuPerPixel);
        x.writeStartElement(W, QStringLiteral("r"));
        x.writeStartElement(W, QStringLiteral("drawing"));
        x.writeStartElement(WP, QStringLiteral("inline"));
        // Leaves no distance between the inline picture and the text around it.
        for (const char* d : {"distT", "distB", "distL", "distR"})
            x.writeAttribute(QLatin1String(d), QStringLiteral("0"));
        x.writeEmptyElement(WP, QStringLiteral("extent"));
        x.writeAttribute(QStringLiteral("cx"), cx);
        x.writeAttribute(QStringLiteral("cy"), cy);
        x.writeEmptyElement(WP, QStringLiteral("docPr"));
        x.writeAttribute(QStringLiteral("id"), QString::number(n));
        x.writeAttribute(QStringLiteral("name"), QStringLiteral("Рисунок %1").arg(n));
        x.writeStartElement(A, QStringLiteral("graphic"));
        x.writeStartElement(A, QStringLiteral("graphicData"));
        x.writeAttribute(QStringLiteral("uri"), PIC);
        x.writeStartElement(PIC, QStringLiteral("pic"));
        x.writeStartElement(PIC, QStringLiteral("nvPicPr"));
        x.writeEmptyElement(PIC, QStringLiteral("cNvPr"));
        x.writeAttribute(QStringLiteral("id"), QString::number(n));
        x.writeAttribute(QStringLiteral("name"), m.name);
        x.writeEmptyElement(PIC, QStringLiteral("cNvPicPr"));
        x.writeEndElement(); // nvPicPr
        x.writeStartElement(PIC, QStringLiteral("blipFill"));
        // The embed id ties the drawing to the image relationship that relationships() writes for
        // this picture.
        x.writeEmptyElement(A, QStringLiteral("blip"));
        x.writeAttribute(R, QStringLiteral("embed"), m.relationId);
        x.writeStartElement(A, QStringLiteral("stretch"));
        x.writeEmptyElement(A, QStringLiteral("fillRect"));
        x.writeEndElement(); // stretch
        x.writeEndElement(); // blipFill
        x.writeStartElement(PIC, QStringLiteral("spPr"));
        // The same cx and cy go into both the inline extent and the shape's transform.
        x.writeStartElement(A, QStringLiteral("xfrm"));
        x.writeEmptyElement(A, QStringLiteral("off"));
        x.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        x.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        x.writeEmptyElement(A, QStringLiteral("ext"));
        x.writeAttribute(QStringLiteral("cx"), cx);
        x.writeAttribute(QStringLiteral("cy"), cy);
        x.writeEndElement(); // xfrm
        x.writeStartElement(A, QStringLiteral("prstGeom"));
        x.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
        x.writeEmptyElement(A, QStringLiteral("avLst"));
        x.writeEndElement(); // prstGeom
        x.writeEndElement(); // spPr
        x.writeEndElement(); // pic
        x.writeEndElement(); // graphicData
        x.writeEndElement(); // graphic
        x.writeEndElement(); // inline
        x.writeEndElement(); // drawing
        x.writeEndElement(); // r
    }

    // Column widths are held in points and written in twips, at 20 per point. With no widths
    // given, the table has one column as wide as the text: (11906 − 1701 − 850) / 20 = 467 points,
    // or 9340 twips. tblW is the sum of the columns, and the fixed layout makes the widths given
    // here the ones used.
    void table(QXmlStreamWriter& x, const TTable& t) {
        std::vector<int> widths = t.ColumnWidths;
        if (widths.empty())
            widths.push_back(TextWidthPoints());
        int total = 0;
        for (int w : widths)
            total += w;
        x.writeStartElement(W, QStringLiteral("tbl"));
        x.writeStartElement(W, QStringLiteral("tblPr"));
        x.writeEmptyElement(W, QStringLiteral("tblW"));
        x.writeAttribute(W, QStringLiteral("w"), QString::number(total * 20));
        x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
        x.writeStartElement(W, QStringLiteral("tblBorders"));
        // Single thin lines on all four edges and between all rows and columns; border sz is in
        // eighths of a point.
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            x.writeEmptyElement(W, QLatin1String(side));
            x.writeAttribute(W, QStringLiteral("val"), QStringLiteral("single"));
            x.writeAttribute(W, QStringLiteral("sz"), QStringLiteral("4"));
            x.writeAttribute(W, QStringLiteral("space"), QStringLiteral("0"));
            x.writeAttribute(W, QStringLiteral("color"), QStringLiteral("auto"));
        }
        x.writeEndElement(); // tblBorders
        x.writeEmptyElement(W, QStringLiteral("tblLayout"));
        x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("fixed"));
        x.writeEndElement(); // tblPr
        x.writeStartElement(W, QStringLiteral("tblGrid"));
        for (int w : widths) {
            x.writeEmptyElement(W, QStringLiteral("gridCol"));
            x.writeAttribute(W, QStringLiteral("w"), QString::number(w * 20));
        }
        x.writeEndElement(); // tblGrid
        for (const TRow& row : t.Rows) {
            x.writeStartElement(W, QStringLiteral("tr"));
            // Each cell's width is the sum of the grid columns it spans, starting where the
            // previous cell ended. Example: widths {100, 200, 150} and cells of span 2 and 1 give
            // 300 and 150 points, written as tcW 6000 and 3000. Columns past the grid add nothing,
            // so a cell beyond the grid gets width 0; a Span below 1 counts as 1.
            size_t column = 0;
            for (const TCell& cell : row.Cells) {
                const int span = std::max(1, cell.Span);
                int width = 0;
                for (int i = 0; i < span && column + size_t(i) < widths.size(); ++i)
                    width += widths[column + size_t(i)];
                column += size_t(span);
                x.writeStartElement(W, QStringLiteral("tc"));
                x.writeStartElement(W, QStringLiteral("tcPr"));
                x.writeEmptyElement(W, QStringLiteral("tcW"));
                x.writeAttribute(W, QStringLiteral("w"), QString::number(width * 20));
                x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
                // gridSpan is written only for cells wider than one column.
                if (span > 1)
                    valueElement(x, QStringLiteral("gridSpan"), QString::number(span));
                x.writeEndElement(); // tcPr
                // A cell holds at least one paragraph.
                if (cell.Paragraphs.empty())
                    paragraph(x, {});
                for (const TParagraph& p : cell.Paragraphs)
                    paragraph(x, p);
                x.writeEndElement(); // tc
            }
            x.writeEndElement(); // tr
        }
        x.writeEndElement(); // tbl
    }

    const TDocument& m_document;
    std::vector<Media> m_media;
};

// Parts are typed by extension, with document.xml and styles.xml overridden to their Word types.
// The four image extensions must match what PictureExtension returns, or a picture part would have
// no type.
QByteArray contentTypes() {
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
    XmlPart part;
    QXmlStreamWriter& x = part.xml();
    x.writeDefaultNamespace(ns);
    x.writeStartElement(ns, QStringLiteral("Types"));
    auto byExtension = [&](const char* extension, const char* type) {
        x.writeEmptyElement(ns, QStringLiteral("Default"));
        x.writeAttribute(QStringLiteral("Extension"), QLatin1String(extension));
        x.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
    };
    byExtension("rels", "application/vnd.openxmlformats-package.relationships+xml");
    byExtension("xml", "application/xml");
    byExtension("jpeg", "image/jpeg");
    byExtension("png", "image/png");
    byExtension("gif", "image/gif");
    byExtension("bmp", "image/bmp");
    auto byPart = [&](const char* name, const char* type) {
        x.writeEmptyElement(ns, QStringLiteral("Override"));
        x.writeAttribute(QStringLiteral("PartName"), QLatin1String(name));
        x.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
    };
    byPart("/word/document.xml",
           "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    byPart("/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    x.writeEndElement();
    return part.finish();
}

// The package's root relationship names word/document.xml as the main document; WriteDocx stores
// that part under exactly that name.
QByteArray packageRelationships() {
    XmlPart part;
    QXmlStreamWriter& x = part.xml();
    x.writeDefaultNamespace(kRelationships);
    x.writeStartElement(kRelationships, QStringLiteral("Relationships"));
    x.writeEmptyElement(kRelationships, QStringLiteral("Relationship"));
    x.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId1"));
    x.writeAttribute(QStringLiteral("Type"), kRelationshipTypes + QStringLiteral("officeDocument"));
    x.writeAttribute(QStringLiteral("Target"), QStringLiteral("word/document.xml"));
    x.writeEndElement();
    return part.finish();
}

// libzip's routines of the package: the library is opened with the first document made, not
// with the program.
struct TZipApi {
    decltype(&::zip_error_init) zip_error_init;
    decltype(&::zip_error_set) zip_error_set;
    decltype(&::zip_error_strerror) zip_error_strerror;
    decltype(&::zip_error_code_zip) zip_error_code_zip;
    decltype(&::zip_get_error) zip_get_error;
    decltype(&::zip_source_buffer_create) zip_source_buffer_create;
    decltype(&::zip_source_buffer) zip_source_buffer;
    decltype(&::zip_source_keep) zip_source_keep;
    decltype(&::zip_source_free) zip_source_free;
    decltype(&::zip_source_open) zip_source_open;
    decltype(&::zip_source_read) zip_source_read;
    decltype(&::zip_source_close) zip_source_close;
    decltype(&::zip_source_error) zip_source_error;
    decltype(&::zip_open_from_source) zip_open_from_source;
    decltype(&::zip_file_add) zip_file_add;
    decltype(&::zip_close) zip_close;
    decltype(&::zip_discard) zip_discard;
};

// The loading is left to LoadLateLibrary; the resolver lists every routine of TZipApi by its
// exported name. A failed load throws EDocxError carrying the loader's message from failure.
const TZipApi& libzip() {
    QString failure;
    const TZipApi* loaded = LoadLateLibrary<TZipApi>(
        DV_LIBZIP_SONAME,
        [](TLateLibrary& library, TZipApi& api) {
            library.resolve(api.zip_error_init, "zip_error_init");
            library.resolve(api.zip_error_set, "zip_error_set");
            library.resolve(api.zip_error_strerror, "zip_error_strerror");
            library.resolve(api.zip_error_code_zip, "zip_error_code_zip");
            library.resolve(api.zip_get_error, "zip_get_error");
            library.resolve(api.zip_source_buffer_create, "zip_source_buffer_create");
            library.resolve(api.zip_source_buffer, "zip_source_buffer");
            library.resolve(api.zip_source_keep, "zip_source_keep");
            library.resolve(api.zip_source_free, "zip_source_free");
            library.resolve(api.zip_source_open, "zip_source_open");
            library.resolve(api.zip_source_read, "zip_source_read");
            library.resolve(api.zip_source_close, "zip_source_close");
            library.resolve(api.zip_source_error, "zip_source_error");
            library.resolve(api.zip_open_from_source, "zip_open_from_source");
            library.resolve(api.zip_file_add, "zip_file_add");
            library.resolve(api.zip_close, "zip_close");
            library.resolve(api.zip_discard, "zip_discard");
            return true;
        },
        &failure);
    if (!loaded)
        throw EDocxError(QStringLiteral("The document package: cannot load libzip: ") + failure);
    return *loaded;
}

// Turns a libzip error into EDocxError naming the step, e.g. "The document package: add: "
// followed by libzip's own message.
[[noreturn]] void zipFailed(const TZipApi& zip, const char* step, zip_error_t* error) {
    throw EDocxError(QStringLiteral("The document package: %1: %2")
                         .arg(QLatin1String(step), QString::fromLocal8Bit(zip.zip_error_strerror(error))));
}

// The parts zipped in memory.
QByteArray zipParts(const std::vector<std::pair<QString, QByteArray>>& parts) {
    const TZipApi& zip = libzip();
    zip_error_t error;
    zip.zip_error_init(&error);
    // An empty, growable memory source; the archive is written into it.
    zip_source_t* buffer = zip.zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        zipFailed(zip, "buffer", &error);
    // The buffer outlives the archive: the package is read from it after the archive closed.
    std::unique_ptr<zip_source_t, decltype(zip.zip_source_free)> kept(buffer, zip.zip_source_free);
    // zip_source_keep adds a reference, so closing or discarding the archive drops only the
    // archive's reference. kept then frees the buffer when the function leaves, whether it returns
    // or throws.
    zip.zip_source_keep(buffer);
    zip_t* archive = zip.zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip.zip_source_free(buffer); // the reference the archive did not take
        zipFailed(zip, "open", &error);
    }
    for (const auto& [name, data] : parts) {
        // zip_source_buffer does not copy the data: the bytes in parts must stay alive until
        // zip_close, which is where libzip reads them, and the caller's vector outlives this call.
        // Once zip_file_add succeeds, the archive owns the source.
        zip_source_t* source = zip.zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source || zip.zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip.zip_source_free(source);
            // The archive's error is copied into error before zip_discard, which frees the archive
            // and its error with it.
            zip.zip_error_set(&error, zip.zip_error_code_zip(zip.zip_get_error(archive)), 0);
            zip.zip_discard(archive);
            zipFailed(zip, "add", &error);
        }
    }
    // zip_close writes the whole archive into the buffer and frees the archive on success; on
    // failure the archive is still open and is discarded.
    if (zip.zip_close(archive) < 0) {
        zip.zip_error_set(&error, zip.zip_error_code_zip(zip.zip_get_error(archive)), 0);
        zip.zip_discard(archive);
        zipFailed(zip, "close", &error);
    }
    // The buffer now holds the finished package, which is read back from its start in 64 KiB
    // chunks.
    if (zip.zip_source_open(buffer) < 0)
        zipFailed(zip, "read", zip.zip_source_error(buffer));
    QByteArray result;
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip.zip_source_read(buffer, chunk, sizeof chunk)) > 0)
        result.append(chunk, qsizetype(n));
    zip.zip_source_close(buffer);
    // n is 0 at the end of the data and negative on a read error; the error is reported only after
    // the source is closed.
    if (n < 0)
        zipFailed(zip, "read", zip.zip_source_error(buffer));
    return result;
}

} // namespace

// Only the leading bytes are compared with each format's signature, and the rest of the data is
// not checked. Empty data, or any other start, gives an empty result.
QString PictureExtension(const QByteArray& data) {
    if (data.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpeg");
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return QStringLiteral("gif");
    if (data.startsWith("BM"))
        return QStringLiteral("bmp");
    return {};
}

// writer.document() runs first, and it alone fills writer.media(), on which relationships() and
// the media parts depend. Media files go under word/media with the names their relationships
// target. Any EDocxError from a part or from zipping reaches the caller, and no package is
// returned.
QByteArray WriteDocx(const TDocument& document) {
    DocumentWriter writer(document);
    const QByteArray body = writer.document();
    std::vector<std::pair<QString, QByteArray>> parts;
    parts.emplace_back(QStringLiteral("[Content_Types].xml"), contentTypes());
    parts.emplace_back(QStringLiteral("_rels/.rels"), packageRelationships());
    parts.emplace_back(QStringLiteral("word/document.xml"), body);
    parts.emplace_back(QStringLiteral("word/styles.xml"), writer.styles());
    parts.emplace_back(QStringLiteral("word/_rels/document.xml.rels"), writer.relationships());
    for (const Media& m : writer.media())
        parts.emplace_back(QStringLiteral("word/media/") + m.name, m.data);
    return zipParts(parts);
}

} // namespace docx
