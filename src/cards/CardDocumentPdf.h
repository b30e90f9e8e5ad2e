#pragma once

#include "cards/CardData.h"

// The PDF file could not be written.
DV_DECLARE_EXCEPTION(ECardDocumentPdfError, Exception)

// A card as a PDF presentation: its lines as one HTML page, laid out on A5 pages and written
// to the file the user chose, which is then opened.
class TCardDocumentPdf : public TCardDocument {
public:
    TCardDocumentPdf(TCardData& data, const QString& fileName, QWidget* owner);

    // Raises ECardDocumentException "Ошибка при создании документа." on any failure.
    void Build() override;

    // The page; picture files go into the folder.
    QString MakeHtml(const QString& folder);

    // The cells of one row: caption and value, or the value across both columns.
    static QString MakeCells(const QString& caption, const QString& value);
    // Every line end of a text (CRLF, LF or CR alone, as the memo editors save them) as "<br>".
    static QString HtmlLineBreaks(const QString& text);
    // The text in the tags of the line's style (bits 1 bold, 2 italic, 4 underline, 8
    // strike-out) and of its font size + 4 points.
    static QString HtmlStyle(const QString& text, int fontSize, int fontStyle);

private:
    void writeItem(const TCardItem& item, const QString& folder);
    void flushGroup(bool force);
    void render(const QString& html, const QString& folder);

    TCardData& m_data;
    QString m_fileName;
    QWidget* m_owner;
    QString m_html;
    QString m_groupCaption;
    QString m_rows;
};
