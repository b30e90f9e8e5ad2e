#pragma once

// A small model of a Word document (paragraphs of runs, tables, inline pictures) and its one
// serializer to an Office Open XML package (.docx). Nothing else of the program knows the XML.

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

DV_DECLARE_EXCEPTION(EDocxError, Exception)

namespace docx {

struct TRunStyle {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    int Size = 0; // points; 0: the document's size
    bool operator==(const TRunStyle&) const = default;
};

// A picture as stored (JPEG, PNG, GIF or BMP bytes) and its frame in pixels at 96 dpi.
struct TPicture {
    QByteArray Data;
    int Width = 0;
    int Height = 0;
};

// Text (no line breaks) or, when Picture holds data, an inline picture.
struct TRun {
    QString Text;
    TRunStyle Style;
    TPicture Picture;
    bool IsPicture() const { return !Picture.Data.isEmpty(); }
};

struct TParagraph {
    std::vector<TRun> Runs;
};

struct TCell {
    std::vector<TParagraph> Paragraphs;
    int Span = 1; // grid columns taken
};

struct TRow {
    std::vector<TCell> Cells;
};

// A table of fixed column widths (points).
struct TTable {
    std::vector<int> ColumnWidths;
    std::vector<TRow> Rows;
};

using TBlock = std::variant<TParagraph, TTable>;

struct TDocument {
    std::vector<TBlock> Body;
    int FontSize = 12; // points
};

// The page: A4 portrait with margins of 3 cm left, 1.5 cm right and 2 cm top and bottom.
constexpr int kPageWidthTwips = 11906;
constexpr int kPageHeightTwips = 16838;
constexpr int kLeftMarginTwips = 1701;
constexpr int kRightMarginTwips = 850;
constexpr int kTopBottomMarginTwips = 1134;
// The text width in points.
constexpr int TextWidthPoints() {
    return (kPageWidthTwips - kLeftMarginTwips - kRightMarginTwips) / 20;
}

// The picture's format as the package names its file ("jpeg", "png", "gif", "bmp"); empty
// for bytes that are none of these.
QString PictureExtension(const QByteArray& data);

// The .docx package of the document; raises EDocxError when it cannot be made.
QByteArray WriteDocx(const TDocument& document);

} // namespace docx
