#pragma once

// A card as a Word document: the title, per group a bold heading and a two-column table of
// its lines, and the pictures of the photo lines. Line styles travel through the row texts as
// inline markers, which are turned into styled runs when a table is made.

#include "cards/CardData.h"
#include "cards/Docx.h"

#include <QSize>

// The markers inside row texts.
inline constexpr QChar kWordCellSeparator = QChar(1); // caption, then value
inline constexpr QChar kWordLineBreak = QChar(2);     // a new paragraph inside a cell
inline constexpr QChar kWordMarker = QChar(3);        // "\003b", "\003i", "\003u", "\003s", "\003" + N

// A record's text for a row: without marker bytes of its own, its line ends as "\002".
QString WordRecordText(const QString& text);

// The text wrapped, innermost first, in the markers of the style (bits 1 bold, 2 italic,
// 4 underline, 8 strike-out) and of the font size + 4; unchanged when empty or unstyled.
QString MarkStyle(const QString& text, int fontSize, int fontStyle);

// The marked text as runs of one style each. Markers of one kind pair in the order they
// appear (the first with the second, the third with the fourth); the text between a pair takes
// the format, a marker without partner formats nothing. Of overlapping sizes the larger
// marker number wins. The separators "\001" and "\002" stay in the runs' texts.
std::vector<docx::TRun> ParseMarkers(const QString& text);

// The size shrunk in proportion to fit the box; never enlarged.
QSize FitPictureSize(const QSize& size, int maxWidth, int maxHeight);

// What the lines of a card write into: the document and the table rules of the cards.
class TCardWordWriter {
public:
    docx::TDocument Document;

    // A paragraph of the text (markers allowed), bold on request.
    void AddParagraph(const QString& text, bool bold = false);
    // The rows ("\r\n" between rows, "\001" between cells, "\002" between paragraphs of a
    // cell, style markers) as a table of that many columns.
    void AddTable(const QString& rows, int columns);
    // A table the line made itself; rows whose first cell is empty become one cell.
    void AddTable(docx::TTable table);

    // A cell of marked text.
    static docx::TCell Cell(const QString& text);
    // The widths of a table of the cards: two columns are 150 pt and the rest of the text width.
    static std::vector<int> ColumnWidths(int columns);
    // A picture of stored bytes, its frame the picture's pixel size fitted into the box; false
    // when the bytes are no readable picture.
    static bool Picture(const QByteArray& bytes, int maxWidth, int maxHeight, docx::TRun& run);
};

// The folder of the Word presentations: "Презентации" in the user's documents folder, or the
// one a test set (empty: the default again).
QString CardPresentationFolder();
void SetCardPresentationFolder(const QString& folder);

class TCardDocumentWord : public TCardDocument {
public:
    TCardDocumentWord(TCardData& data, QWidget* owner);

    // Writes "Презентация <caption> <id>.docx" into the presentations folder and opens it;
    // raises ECardDocumentException "Ошибка при создании документа." on any failure.
    void Build() override;

    // The document of the card.
    docx::TDocument MakeDocument();
    // The file written by Build.
    QString FileName() const { return m_fileName; }

private:
    void writeItem(const TCardItem& item);
    void flushGroup(bool force);
    QString proposedFileName() const;

    TCardData& m_data;
    QWidget* m_owner;
    TCardWordWriter m_writer;
    QString m_groupCaption;
    QString m_rows;
    QString m_fileName;
};
