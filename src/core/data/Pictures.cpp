/*
 * Loads pictures from files, resources, streams and database blobs, writes them as JPEG, PNG or
 * BMP, and shrinks, rotates, mirrors and watermarks them. A JPEG file is decoded with the
 * library's auto-rotation off, at a size the allocation limit allows, made 24-bit and then turned
 * by its EXIF orientation. Shrinking runs a fixed-point Lanczos3 filter in two column passes
 * joined by transposes, after an exact box average when the shrink is large. Watermarking fits the
 * mark to the picture, gives each mark pixel an alpha from the opacity and an optional keyed-out
 * background, and blends it in.
 */
#include "core/data/Pictures.h"

#include "core/data/Exif.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The reader of a file by its suffix; false when no format of the library has that suffix.
bool OpenBySuffix(QImageReader& reader, const QString& fileName, QByteArray* format = nullptr) {
    const QFileInfo info(fileName);
    QByteArray suffix = info.suffix().toLower().toLatin1();
    if (suffix.isEmpty() || !info.isFile() || !QImageReader::supportedImageFormats().contains(suffix))
        return false;
    reader.setFileName(fileName);
    reader.setFormat(suffix);
    // The format comes from the lowercased suffix alone and is not sniffed from the content;
    // auto-transform is off because the callers apply the EXIF orientation themselves.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (format)
        *format = std::move(suffix);
    return true;
}

bool IsJpegFormat(const QByteArray& format) {
    return format == "jpg" || format == "jpeg";
}

// No camera makes more: a header that claims more is refused unread (a decompression bomb).
constexpr qint64 MaxPicturePixels = qint64(256) << 20;

// The size a JPEG is decoded at: whole while the decoded picture fits the reader's allocation
// limit, else halved (the decoder's own scaling, up to an eighth) until it does; the stored
// renditions are far smaller than either. Invalid when the picture is refused.
QSize DecodeSize(const QImageReader& reader, const QByteArray& format) {
    QSize size = reader.size();
    if (!size.isValid() || !IsJpegFormat(format))
        return size;
    if (qint64(size.width()) * size.height() > MaxPicturePixels)
        return QSize();
    // allocationLimit is in megabytes, so the shift gives bytes; a limit of 0 means none, and the
    // whole size is kept.
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    if (limit <= 0)
        return size;
    // Four bytes a pixel: what the decoder allocates for a colour JPEG.
    // The decoder rounds its scaled size up, then shrinks to the size asked for.
    for (int scale = 1; scale <= 8; scale *= 2) {
        const qint64 decodedWidth = (size.width() + scale - 1) / scale;
        const qint64 decodedHeight = (size.height() + scale - 1) / scale;
        // With a 256 MB limit, a 12000 x 9000 JPEG needs 432 000 000 bytes at scale 1; at scale 2
        // it is 6000 x 4500 x 4 = 108 000 000, which fits, so 6000 x 4500 is returned.
        if (decodedWidth * decodedHeight * 4 <= limit)
            return scale == 1 ? size : QSize(size.width() / scale, size.height() / scale);
    }
    // Even an eighth does not fit, so the picture is refused.
    return QSize();
}

// A decoded JPEG as the 24-bit picture the transforms work on.
QImage As24Bit(QImage picture) {
    // A picture with alpha is kept as decoded; only opaque ones become RGB888.
    if (!picture.isNull() && picture.format() != QImage::Format_RGB888 && !picture.hasAlphaChannel())
        picture.convertTo(QImage::Format_RGB888);
    return picture;
}

// A picture the byte-wise transforms can move: 24 or 32 bits a pixel.
void ToMovableFormat(QImage& picture) {
    if (picture.depth() == 24 || picture.depth() == 32)
        return;
    // Indexed or 16-bit pictures are widened, keeping alpha where there is one, so each pixel is a
    // whole number of bytes.
    picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
}

double RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5
    // gives 2, 3.5 gives 4.
    return std::nearbyint(value);
}

quint8 ClampByte(int value) {
    return quint8(std::clamp(value, 0, 255));
}

// --- Lanczos3 ---------------------------------------------------------------------------

constexpr double LanczosRadius = 3.0;
// Weights sum to 16384; one accumulator holds at most about 16384 x 255 plus what the negative
// lobes add, well inside an int.
constexpr int WeightBits = 14;

double Sinc(double x) {
    if (x == 0.0)
        return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

double Lanczos3(double x) {
    if (x <= -LanczosRadius || x >= LanczosRadius)
        return 0.0;
    return Sinc(x) * Sinc(x / LanczosRadius);
}

// The taps of each target position along one axis, in fixed point summing to 1 << WeightBits.
struct Taps {
    std::vector<int> first; // first source position of each target position
    std::vector<int> count;
    int stride = 0; // weights per target position
    std::vector<int> weights;
};

// For a shrink from 1000 to 250: scale 4, the filter is widened to support 12 and stride 25;
// target 0 centres at 2.0 and takes source pixels 0 to 13, clipped at the left edge. An
// enlargement from 100 to 200 keeps support 3 and stride 7.
Taps MakeTaps(int source, int target) {
    Taps t;
    const double scale = double(source) / target;
    const double filterScale = std::max(scale, 1.0); // a shrink widens the filter
    const double support = LanczosRadius * filterScale;
    t.stride = int(std::ceil(support)) * 2 + 1;
    t.first.resize(target);
    t.count.resize(target);
    t.weights.assign(size_t(target) * t.stride, 0);
    std::vector<double> w(t.stride);
    for (int i = 0; i < target; ++i) {
        const double center = (i + 0.5) * scale;
        const int lo = std::max(0, int(std::floor(center - support)));
        const int hi = std::min(source, int(std::ceil(center + support)));
        // Near the edges the range is clipped to the picture, so fewer taps carry the whole weight
        // after normalising.
        int n = std::min(hi - lo, t.stride);
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            w[k] = Lanczos3((lo + k + 0.5 - center) / filterScale);
            sum += w[k];
        }
        if (sum == 0) { // cannot happen for a real tap range; keep the nearest pixel
            n = 1;
            w[0] = sum = 1;
        }
        // Fixed point: the rounding rest goes to the largest tap, so flat colours stay exact.
        int total = 0, largest = 0;
        int* out = &t.weights[size_t(i) * t.stride];
        for (int k = 0; k < n; ++k) {
            out[k] = int(std::lround(w[k] / sum * (1 << WeightBits)));
            total += out[k];
            if (out[k] > out[largest])
                largest = k;
        }
        // Adding the rounding rest makes every row of weights sum to exactly 16384, so a flat area
        // keeps its exact value.
        out[largest] += (1 << WeightBits) - total;
        t.first[i] = lo;
        t.count[i] = n;
    }
    return t;
}

quint8 FromFixed(int sum) {
    // Half a unit is added before the shift to round to nearest; the clamp catches sums the
    // negative lobes push below 0 or above 255.
    return ClampByte((sum + (1 << (WeightBits - 1))) >> WeightBits);
}

// One pass along columns: row y of dst mixes whole rows of src, so memory is read in order and
// the inner loop runs over contiguous bytes (the compiler vectorises it, with AVX2 where the
// processor has it; chosen at run time without an indirect-function relocation).
__attribute__((always_inline)) inline void ResampleColumnsBody(const uchar* src, qsizetype srcStride,
                                                               uchar* dst, qsizetype dstStride, int bytes,
                                                               int rows, const Taps& taps) {
    // One accumulator per byte of a row: the pass does not know about channels, as every byte is
    // weighted alike.
    std::vector<int> acc(static_cast<size_t>(bytes));
    for (int y = 0; y < rows; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const int* w = &taps.weights[size_t(y) * taps.stride];
        for (int k = 0; k < taps.count[y]; ++k) {
            const uchar* in = src + (taps.first[y] + k) * srcStride;
            const int weight = w[k];
            int* a = acc.data();
            for (int i = 0; i < bytes; ++i)
                a[i] += weight * in[i];
        }
        uchar* out = dst + y * dstStride;
        for (int i = 0; i < bytes; ++i)
            out[i] = FromFixed(acc[i]);
    }
}

__attribute__((target("avx2"))) void ResampleColumnsAvx2(const uchar* src, qsizetype srcStride, uchar* dst,
                                                         qsizetype dstStride, int bytes, int rows,
                                                         const Taps& taps) {
    ResampleColumnsBody(src, srcStride, dst, dstStride, bytes, rows, taps);
}

void ResampleColumns(const uchar* src, qsizetype srcStride, uchar* dst, qsizetype dstStride, int bytes,
                     int rows, const Taps& taps) {
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        ResampleColumnsAvx2(src, srcStride, dst, dstStride, bytes, rows, taps);
    else
        ResampleColumnsBody(src, srcStride, dst, dstStride, bytes, rows, taps);
}

// The transposed pixels (x becomes y), so that a pass along rows becomes one along columns.
template <int C>
void Transpose(const uchar* src, qsizetype srcStride, int width, int height, uchar* dst,
               qsizetype dstStride) {
    // Copies 32 x 32 pixel tiles so reads and writes both stay within a few cache lines, C bytes a
    // pixel.
    constexpr int Block = 32; // a tile at a time keeps both sides in the cache
    for (int by = 0; by < height; by += Block)
        for (int bx = 0; bx < width; bx += Block)
            for (int y = by; y < std::min(by + Block, height); ++y) {
                const uchar* in = src + y * srcStride;
                for (int x = bx; x < std::min(bx + Block, width); ++x)
                    std::memcpy(dst + x * dstStride + qsizetype(y) * C, in + qsizetype(x) * C, C);
            }
}

// The exact mean of each factor x factor block (the last ones may be smaller): a shrink by a large
// factor first loses what the filter would average away anyway, so that the filter then works on
// a picture at most a few times its target.
template <int C> QImage BoxReduce(const QImage& src, int factor) {
    // With factor 3 and width 10 this gives 4 columns, the last averaging a single source column;
    // n counts the pixels actually in each block.
    const int w = (src.width() + factor - 1) / factor, h = (src.height() + factor - 1) / factor;
    QImage dst(w, h, src.format());
    if (dst.isNull())
        return dst;
    std::vector<int> sums(size_t(src.width()) * C);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const int top = y * factor, rows = std::min(factor, src.height() - top);
        for (int r = 0; r < rows; ++r) {
            const uchar* in = src.constScanLine(top + r);
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += in[i];
        }
        uchar* out = dst.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int left = x * factor, columns = std::min(factor, src.width() - left), n = rows * columns;
            for (int c = 0; c < C; ++c) {
                int sum = 0;
                for (int k = 0; k < columns; ++k)
                    sum += sums[size_t(left + k) * C + c];
                // Adding n / 2 rounds the mean to nearest instead of down.
                out[size_t(x) * C + c] = uchar((sum + n / 2) / n);
            }
        }
    }
    return dst;
}

// Columns first (height to the target), then the rows through a transposed copy: every pass
// works on whole contiguous rows.
template <int C> QImage Lanczos(const QImage& original, int width, int height) {
    // What remains for the filter is a shrink of at least 3 in the longer direction.
    const int factor = std::min(original.width() / width, original.height() / height) / 3;
    // For 4000 x 3000 to 200 x 150 the factor is 20 / 3 = 6, so the box average gives 667 x 500
    // and the filter shrinks about 3.3 times; below a factor of 2 the original goes straight to
    // the filter.
    const QImage src = factor >= 2 ? BoxReduce<C>(original, factor) : original;
    if (src.isNull())
        return src;
    const Taps ty = MakeTaps(src.height(), height);
    const Taps tx = MakeTaps(src.width(), width);
    const int sw = src.width();
    QImage dst(width, height, src.format());
    if (dst.isNull())
        return dst;
    // src (sw x sh) -> a (sw x height) -> transposed b (height x sw rows) -> c (height x width rows)
    // -> transposed dst (width x height).
    std::vector<uchar> a(size_t(sw) * height * C), b(a.size()), c(size_t(width) * height * C);
    // The work buffers a, b and c are packed with no row padding, while the source and target
    // images use their own bytesPerLine.
    ResampleColumns(src.constBits(), src.bytesPerLine(), a.data(), qsizetype(sw) * C, sw * C, height, ty);
    Transpose<C>(a.data(), qsizetype(sw) * C, sw, height, b.data(), qsizetype(height) * C);
    ResampleColumns(b.data(), qsizetype(height) * C, c.data(), qsizetype(height) * C, height * C, width, tx);
    Transpose<C>(c.data(), qsizetype(height) * C, height, width, dst.bits(), dst.bytesPerLine());
    return dst;
}

} // namespace

// --- Loading ------------------------------------------------------------------------------

QImage LoadPictureFile(const QString& fileName) {
    QImageReader reader;
    QByteArray format;
    if (!OpenBySuffix(reader, fileName, &format))
        return QImage();
    const QSize decodeSize = DecodeSize(reader, format);
    if (!decodeSize.isValid() && IsJpegFormat(format))
        return QImage();
    // Only a JPEG can get a size other than its header size; a null size means it was refused and
    // no decode is tried.
    if (decodeSize != reader.size())
        reader.setScaledSize(decodeSize);
    QImage picture = reader.read();
    if (picture.isNull() || !IsJpegFormat(format))
        return picture;
    picture = As24Bit(std::move(picture));
    TExif exif;
    exif.ReadFromFile(fileName);
    // The orientation is applied after any scaled decode, so it turns the smaller picture; values
    // 0 and 1 leave it as read.
    if (exif.Orientation > 1)
        ApplyExifOrientation(picture, exif.Orientation);
    return picture;
}

QImage LoadPictureStream(QIODevice& stream) {
    // The format is detected from the content, and no EXIF orientation is applied on this path.
    QImageReader reader(&stream);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (!picture.isNull() && IsJpegFormat(reader.format()))
        picture = As24Bit(std::move(picture));
    return picture;
}

QImage PictureFromBytes(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return LoadPictureStream(buffer);
}

QImage LoadJpegFile(const QString& fileName) {
    // Throws instead of returning a null picture, with the file name and the reader's error in the
    // message.
    QImageReader reader(fileName, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw Exception(
            QStringLiteral("Не удалось загрузить изображение %1: %2").arg(fileName, reader.errorString()));
    return As24Bit(std::move(picture));
}

QImage LoadJpegResource(const QString& name, const QString& type) {
    // A Qt resource path: the type lowercased as the folder and the name with a jpg suffix.
    return LoadJpegFile(QStringLiteral(":/%1/%2.jpg").arg(type.toLower(), name));
}

QImage LoadResourceBitmap(const QString& name) {
    // PNG is tried before BMP; a resource that exists but cannot be read ends the search and
    // throws.
    for (const char* suffix : {"png", "bmp"}) {
        const QString path = QStringLiteral(":/pictures/%1.%2").arg(name, QLatin1StringView(suffix));
        if (!QFile::exists(path))
            continue;
        QImage picture = QImageReader(path).read().convertToFormat(QImage::Format_ARGB32);
        if (picture.isNull())
            break;
        // The colour of the bottom-left pixel is keyed out: every pixel of exactly that colour
        // becomes fully transparent black.
        const QRgb transparent = picture.pixel(0, picture.height() - 1);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (line[x] == transparent)
                    line[x] = 0;
        }
        return picture;
    }
    throw Exception(QStringLiteral("Не найден ресурс изображения %1").arg(name));
}

// One pattern per format the reader supports, joined by spaces in one filter group.
QString PictureFileFilter() {
    QStringList patterns;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    return QStringLiteral("Изображения (") + patterns.join(u' ') + u')';
}

// Reports 0 x 0 when the file cannot be opened by its suffix or a JPEG is refused; a JPEG reports
// the size it would be decoded at, which can be halved.
void GetPictureSize(const QString& fileName, int& width, int& height) {
    width = 0;
    height = 0;
    QImageReader reader;
    QByteArray format;
    if (!OpenBySuffix(reader, fileName, &format))
        return;
    QSize size = DecodeSize(reader, format);
    if (!size.isValid()) {
        if (IsJpegFormat(format))
            return;
        // A non-JPEG whose header gives no size is decoded whole to learn it.
        const QImage picture = LoadPictureFile(fileName);
        width = picture.width();
        height = picture.height();
        return;
    }
    if (IsJpegFormat(format)) {
        TExif exif;
        exif.ReadFromFile(fileName);
        // Orientations 5 to 8 are the ones that turn the picture by 90 degrees on load, so width
        // and height are swapped to match.
        if (exif.Orientation >= 5 && exif.Orientation <= 8)
            size.transpose();
    }
    width = size.width();
    height = size.height();
}

// --- Writing ------------------------------------------------------------------------------

QByteArray BitmapToJpeg(const QImage& picture, int quality) {
    constexpr int DefaultQuality = 90;
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Any quality above 90 is cut to 90, and a negative one to 0.
    writer.setQuality(std::clamp(quality, 0, DefaultQuality));
    // JPEG keeps no alpha: a picture with one is written as if on black, as the codec does.
    if (!writer.write(picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGB32) : picture))
        bytes.clear();
    return bytes;
}

QByteArray BitmapToPng(const QImage& picture) {
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    // Alpha is kept only when some pixel is not fully transparent; a picture whose alpha is 0
    // everywhere is written as RGB.
    const bool withAlpha = picture.hasAlphaChannel() && GetMaxAlpha(picture) > 0;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(withAlpha ? picture.convertToFormat(QImage::Format_ARGB32)
                                : picture.convertToFormat(QImage::Format_RGB888)))
        bytes.clear();
    return bytes;
}

void SaveBitmapToStream(const QImage& picture, QIODevice& stream, quint8 format) {
    QByteArray bytes;
    // JPEG uses the stored quality, PNG its own rules, and any other format value is written as
    // BMP.
    if (format == PictureFormatJpeg) {
        bytes = BitmapToJpeg(picture, StoredJpegQuality);
    } else if (format == PictureFormatPng) {
        bytes = BitmapToPng(picture);
    } else if (!picture.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "bmp").write(picture))
            bytes.clear();
    }
    // An empty result covers a null picture as well as a failed encoding; a short write to the
    // stream throws too.
    if (bytes.isEmpty())
        throw Exception(QStringLiteral("Не удалось записать изображение"));
    if (stream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Не удалось записать изображение: %1").arg(stream.errorString()));
}

void SaveBitmapToBlobParam(fb::Query& query, const QString& paramName, const QImage& picture, quint8 format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded into memory first, so a failure throws before the parameter is set.
    SaveBitmapToStream(picture, buffer, format);
    query.setParam(paramName, bytes);
}

// --- Blobs --------------------------------------------------------------------------------

namespace {

QImage JpegFromBlob(const fb::FieldValue& field) {
    if (field.isNull())
        return QImage();
    QBuffer buffer;
    buffer.setData(field.asBytes());
    buffer.open(QIODevice::ReadOnly);
    // The blob is read as JPEG only, and no EXIF orientation is applied to it.
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    return As24Bit(reader.read());
}

} // namespace

// Any std::exception from finding or reading the field gives a null picture instead of leaving the
// call.
QImage LoadBitmapFromQueryField(const fb::Query& query, const QString& fieldName) {
    try {
        return JpegFromBlob(query.field(fieldName));
    } catch (const std::exception&) {
        return QImage(); // a row without the picture shows as none
    }
}

QImage LoadBitmapFromQueryField(const fb::Query& query, int column) {
    try {
        return JpegFromBlob(query.field(column));
    } catch (const std::exception&) {
        return QImage();
    }
}

QImage LoadBitmapFromDataSetField(const fb::DataSet& dataSet, const QString& fieldName) {
    try {
        return JpegFromBlob(dataSet.field(fieldName));
    } catch (const std::exception&) {
        return QImage();
    }
}

// --- Sizes and resampling -----------------------------------------------------------------

void FitSizeProportional(int& width, int& height, int maxWidth, int maxHeight) {
    // For 4000 x 3000 into 800 x 800, rw = 5 and rh = 3.75, so the width takes 800 and the height
    // becomes 3000 / 5 = 600. Limits below 1 are raised to 1.
    maxWidth = std::max(maxWidth, 1);
    maxHeight = std::max(maxHeight, 1);
    if (width <= maxWidth && height <= maxHeight)
        return;
    const double rw = double(width) / maxWidth;
    const double rh = double(height) / maxHeight;
    if (rw > rh) {
        height = std::max(1, int(RoundHalfEven(height / rw)));
        width = maxWidth;
    } else {
        width = std::max(1, int(RoundHalfEven(width / rh)));
        height = maxHeight;
    }
}

QImage ResizeBitmapToFit(const QImage& picture, int maxWidth, int maxHeight) {
    if (picture.isNull())
        return QImage();
    int width = picture.width(), height = picture.height();
    FitSizeProportional(width, height, maxWidth, maxHeight);
    // The fitted size never exceeds the original, so a picture that already fits comes back as an
    // untouched copy.
    if (width >= picture.width() && height >= picture.height())
        return picture.copy();
    if (picture.hasAlphaChannel()) {
        // Premultiplied, so that transparent pixels lend no colour to their neighbours.
        const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Four bytes a pixel run through the filter, alpha resampled like the colours.
        QImage out = Lanczos<4>(source, width, height);
        // The filter's negative lobes can push a colour above its alpha.
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const int a = qAlpha(line[x]);
                line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a),
                                std::min(qBlue(line[x]), a), a);
            }
        }
        // Back to straight alpha for the callers.
        return out.convertToFormat(QImage::Format_ARGB32);
    }
    const QImage source =
        picture.format() == QImage::Format_RGB888 ? picture : picture.convertToFormat(QImage::Format_RGB888);
    // An opaque picture comes back as RGB888 whatever format it had.
    return Lanczos<3>(source, width, height);
}

// --- Orientation --------------------------------------------------------------------------

void ApplyExifOrientation(QImage& picture, int orientation) {
    // Orientation 5 (rotate right, then mirror) and 7 (rotate right, then flip) are the two
    // diagonal mirrors; unknown values leave the picture as it is.
    switch (orientation) {
    case 2:
        MirrorBitmap(picture);
        break;
    case 3:
        RotateBitmap180(picture);
        break;
    case 4:
        FlipBitmap(picture);
        break;
    case 5:
        RotateBitmapRight(picture);
        MirrorBitmap(picture);
        break;
    case 6:
        RotateBitmapRight(picture);
        break;
    case 7:
        RotateBitmapRight(picture);
        FlipBitmap(picture);
        break;
    case 8:
        RotateBitmapLeft(picture);
        break;
    default:
        break;
    }
}

void MirrorBitmap(QImage& picture) {
    if (picture.isNull())
        return;
    ToMovableFormat(picture);
    // The row is copied out first, since writing the reversed pixels in place would overwrite ones
    // not yet read.
    const int bpp = picture.depth() / 8, w = picture.width();
    std::vector<uchar> row(size_t(w) * bpp);
    for (int y = 0; y < picture.height(); ++y) {
        uchar* line = picture.scanLine(y);
        std::memcpy(row.data(), line, row.size());
        for (int x = 0; x < w; ++x)
            std::memcpy(line + size_t(x) * bpp, row.data() + size_t(w - 1 - x) * bpp, bpp);
    }
}

void FlipBitmap(QImage& picture) {
    if (picture.isNull())
        return;
    ToMovableFormat(picture);
    const qsizetype bytes = qsizetype(picture.width()) * picture.depth() / 8;
    std::vector<uchar> row(bytes);
    // Rows meet in the middle; with an odd height the middle row stays.
    for (int top = 0, bottom = picture.height() - 1; top < bottom; ++top, --bottom) {
        uchar* a = picture.scanLine(top);
        uchar* b = picture.scanLine(bottom);
        std::memcpy(row.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, row.data(), bytes);
    }
}

void RotateBitmap180(QImage& picture) {
    // A vertical flip and then a horizontal mirror turn the picture half round.
    FlipBitmap(picture);
    MirrorBitmap(picture);
}

namespace {

// new(y, x) = old(source(y, x)), the size swapped.
template <typename F> void Rotate90(QImage& picture, F source) {
    if (picture.isNull())
        return;
    ToMovableFormat(picture);
    const int bpp = picture.depth() / 8;
    // A QImage copy shares its pixels until one side is written, so the old pixels stay readable
    // while the new image is filled.
    const QImage old = picture;
    QImage turned(old.height(), old.width(), old.format());
    // The rotated image needs new memory of the same size; failing to get it throws.
    if (turned.isNull())
        throw Exception(QStringLiteral("Недостаточно памяти для поворота изображения"));
    for (int y = 0; y < turned.height(); ++y) {
        uchar* line = turned.scanLine(y);
        for (int x = 0; x < turned.width(); ++x) {
            const QPoint from = source(y, x);
            std::memcpy(line + size_t(x) * bpp, old.constScanLine(from.y()) + size_t(from.x()) * bpp, bpp);
        }
    }
    picture = std::move(turned);
}

} // namespace

void RotateBitmapRight(QImage& picture) {
    const int oldHeight = picture.height();
    // Turns clockwise: for an old picture 4 wide and 3 high, the new top-left pixel comes from old
    // x 0, y 2, the bottom-left corner.
    Rotate90(picture, [oldHeight](int y, int x) { return QPoint(y, oldHeight - 1 - x); });
}

void RotateBitmapLeft(QImage& picture) {
    const int oldWidth = picture.width();
    // Turns counter-clockwise: the new top-left pixel comes from the old top-right corner, x =
    // width - 1, y 0.
    Rotate90(picture, [oldWidth](int y, int x) { return QPoint(oldWidth - 1 - y, x); });
}

// --- Watermark ----------------------------------------------------------------------------

int GetMaxAlpha(const QImage& picture) {
    if (picture.isNull() || !picture.hasAlphaChannel())
        return 0;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    int top = 0;
    // The scan stops once a fully opaque pixel is found, as no greater alpha is possible.
    for (int y = 0; y < argb.height() && top < 255; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            top = std::max(top, qAlpha(line[x]));
    }
    return top;
}

namespace {

// Mean over the pixels of R + G + B.
double MeanBrightness(const QImage& argb) {
    double sum = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            sum += qRed(line[x]) + qGreen(line[x]) + qBlue(line[x]);
    }
    const double pixels = double(argb.width()) * argb.height();
    // 0 for an empty picture; the sum of the three channels runs from 0 to 765.
    return pixels > 0 ? sum / pixels : 0;
}

void SetWatermarkAlpha(QImage& mark, int maxAlpha, int opacity, bool transparentBackground,
                       double threshold) {
    // The top-left pixel stands for the background colour that can be keyed out.
    const QRgb reference = reinterpret_cast<const QRgb*>(mark.constScanLine(0))[0];
    for (int y = 0; y < mark.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(mark.scanLine(y));
        for (int x = 0; x < mark.width(); ++x) {
            const QRgb p = line[x];
            int alpha;
            const int dr = qRed(p) - qRed(reference), dg = qGreen(p) - qGreen(reference),
                      db = qBlue(p) - qBlue(reference);
            // Colour distance to the reference within the threshold becomes transparent; otherwise
            // alpha is scaled so the most opaque mark pixel gets the opacity, e.g. alpha 100 with
            // maximum 200 and opacity 128 gives 64; a mark without alpha gets the opacity
            // everywhere.
            if (transparentBackground && std::sqrt(double(dr * dr + dg * dg + db * db)) <= threshold)
                alpha = 0;
            else if (maxAlpha > 0)
                alpha = ClampByte(int(RoundHalfEven(double(qAlpha(p)) * opacity / maxAlpha)));
            else
                alpha = opacity;
            line[x] = qRgba(qRed(p), qGreen(p), qBlue(p), alpha);
        }
    }
}

quint8 BlendChannel(int c, int p, int alpha) {
    // With mark 255 over picture 55 at alpha 128: 200 x 128 / 255 = 100.4, plus 55 rounds to 155.
    return ClampByte(int(RoundHalfEven((c - p) * alpha / 255.0 + p)));
}

// Mark pixels falling outside the picture are skipped, and the picture's own alpha is kept.
void AlphaBlendBitmap(QImage& picture, const QImage& mark, int left, int top) {
    for (int y = 0; y < mark.height(); ++y) {
        const int py = top + y;
        if (py < 0 || py >= picture.height())
            continue;
        const auto* m = reinterpret_cast<const QRgb*>(mark.constScanLine(y));
        auto* p = reinterpret_cast<QRgb*>(picture.scanLine(py));
        for (int x = 0; x < mark.width(); ++x) {
            const int px = left + x;
            if (px < 0 || px >= picture.width())
                continue;
            const int a = qAlpha(m[x]);
            const QRgb under = p[px];
            p[px] =
                qRgba(BlendChannel(qRed(m[x]), qRed(under), a), BlendChannel(qGreen(m[x]), qGreen(under), a),
                      BlendChannel(qBlue(m[x]), qBlue(under), a), qAlpha(under));
        }
    }
}

// Align 1 centres in the whole room, ignoring the margin; 2 puts the far edge a margin from the
// end; any other value a margin from the start.
int Place(int align, int room, int size, int margin) {
    if (align == 1)
        return (room - size) / 2;
    if (align == 2)
        return room - size - margin;
    return margin;
}

} // namespace

QImage ApplyWatermark(const QImage& picture, const QImage& mark, int opacity, int hAlign, int vAlign,
                      int margin, bool transparentBackground) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // Room for the mark is the picture less a margin on each side; with no room left the picture
    // is returned unmarked as ARGB32.
    const int roomWidth = out.width() - 2 * margin, roomHeight = out.height() - 2 * margin;
    if (out.isNull() || mark.isNull() || roomWidth <= 0 || roomHeight <= 0)
        return out;
    const QImage fitted = mark.width() > roomWidth || mark.height() > roomHeight
                              ? ResizeBitmapToFit(mark, roomWidth, roomHeight)
                              : mark;
    // Taken before the conversion below, so an opaque fitted mark, which loses its alpha when
    // resized, counts as having none.
    const int maxAlpha = GetMaxAlpha(fitted);
    QImage working = fitted.convertToFormat(QImage::Format_ARGB32);
    // A quarter of the mean R + G + B sum: with a mean of 600 the keying distance is 150.
    const double threshold = transparentBackground ? RoundHalfEven(MeanBrightness(working) * 0.25) : 0;
    // Only the low byte of the opacity is used, so 256 acts as 0.
    SetWatermarkAlpha(working, maxAlpha, opacity & 0xFF, transparentBackground, threshold);
    AlphaBlendBitmap(out, working, Place(hAlign, out.width(), working.width(), margin),
                     Place(vAlign, out.height(), working.height(), margin));
    return out;
}
