#pragma once

// The picture routines of the whole program: loading from files, streams, resources and
// blobs, turning JPEG photos upright, writing JPEG, PNG or BMP, fitting a size into a box,
// shrinking with Lanczos3 and stamping the agency's watermark. Pictures are QImage only, so
// every routine may run on a worker thread. A null QImage is "no picture".
//
// Decoding goes through QImageReader, whose allocation limit bounds the memory a damaged or
// huge file can ask for; such a file gives a null picture, never a crash.

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace fb {
class Query;
class DataSet;
} // namespace fb

// Picture format codes of the writers; any other value writes BMP.
enum : quint8 { PictureFormatJpeg = 1, PictureFormatPng = 2 };

// The JPEG quality of every stored picture.
constexpr int StoredJpegQuality = 80;

// --- Loading ------------------------------------------------------------------------------

// The picture of the file, the format chosen by the file's suffix (content of another kind is
// not guessed); a JPEG comes turned upright by its EXIF orientation and as Format_RGB888.
// Null for an unknown suffix or unreadable content.
QImage LoadPictureFile(const QString& fileName);
// The picture at the device's position, its format recognised from the content; no EXIF
// step. Null when it is no readable picture.
QImage LoadPictureStream(QIODevice& stream);
// The picture of stored bytes, as LoadPictureStream.
QImage PictureFromBytes(const QByteArray& bytes);
// A JPEG file as stored (no EXIF step); raises Exception when it cannot be read.
QImage LoadJpegFile(const QString& fileName);
// A JPEG of the program's resources (":/<type>/<name>.jpg"); raises Exception when missing.
QImage LoadJpegResource(const QString& name, const QString& type = QStringLiteral("pictures"));
// A bitmap of the program's resources (":/pictures/<name>.png" or ".bmp") whose bottom-left
// colour becomes transparent; raises Exception when missing.
QImage LoadResourceBitmap(const QString& name);
// The size LoadPictureFile would give, read without decoding where the format allows;
// 0 x 0 when the file cannot be read.
void GetPictureSize(const QString& fileName, int& width, int& height);

// The open-file dialog's filter of every picture format that can be read.
QString PictureFileFilter();

// --- Writing ------------------------------------------------------------------------------

// The picture encoded and appended to the device: JPEG at quality 80, PNG (with an alpha
// channel only for a 32-bit picture that has some alpha), or BMP. Raises Exception when the
// picture cannot be encoded.
void SaveBitmapToStream(const QImage& picture, QIODevice& stream, quint8 format);
// The encoded picture as the value of the query's blob parameter.
void SaveBitmapToBlobParam(fb::Query& query, const QString& paramName, const QImage& picture, quint8 format);
// JPEG bytes; the quality is lowered to the given value when it is below the default (90).
// Empty for a null picture.
QByteArray BitmapToJpeg(const QImage& picture, int quality);
QByteArray BitmapToPng(const QImage& picture);
// JPEG bytes at most of the stored quality; empty for a null picture.
inline QByteArray PictureToJpeg(const QImage& picture, int quality = StoredJpegQuality) {
    return BitmapToJpeg(picture, quality < StoredJpegQuality ? quality : StoredJpegQuality);
}

// --- Blobs --------------------------------------------------------------------------------

// The JPEG of the current row's blob column; null when the column is null or no JPEG.
QImage LoadBitmapFromQueryField(const fb::Query& query, const QString& fieldName);
QImage LoadBitmapFromQueryField(const fb::Query& query, int column);
QImage LoadBitmapFromDataSetField(const fb::DataSet& dataSet, const QString& fieldName);

// --- Sizes and resampling -----------------------------------------------------------------

// Shrinks (width, height) in proportion to fit the box; unchanged when it fits. Rounding is to
// the nearest, halves to even; a side never becomes less than 1.
void FitSizeProportional(int& width, int& height, int maxWidth, int maxHeight);
// The picture shrunk to fit the box with a separable Lanczos3 filter (radius 3), or a copy
// when it fits already; never enlarges. A null picture stays null.
QImage ResizeBitmapToFit(const QImage& picture, int maxWidth, int maxHeight);

// --- Orientation --------------------------------------------------------------------------

// Turns the picture upright for an EXIF orientation (2-8); other values change nothing.
void ApplyExifOrientation(QImage& picture, int orientation);
void MirrorBitmap(QImage& picture); // left-right
void FlipBitmap(QImage& picture);   // top-bottom
void RotateBitmap180(QImage& picture);
void RotateBitmapRight(QImage& picture); // 90 degrees clockwise
void RotateBitmapLeft(QImage& picture);  // 90 degrees counter-clockwise

// --- Watermark ----------------------------------------------------------------------------

// The highest alpha of a 32-bit picture (0 for a picture without alpha bytes).
int GetMaxAlpha(const QImage& picture);
// The picture (as non-premultiplied Format_ARGB32) with the mark blended in: the mark shrunk to
// fit inside the margins, placed by the alignments (0 left/top, 1 centre, 2 right/bottom) and
// blended by its alpha scaled to the opacity (0-255, its lowest 8 bits); with the transparent
// background the pixels close to the mark's top-left colour are left out.
QImage ApplyWatermark(const QImage& picture, const QImage& mark, int opacity, int hAlign, int vAlign,
                      int margin, bool transparentBackground);
