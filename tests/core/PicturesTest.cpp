// The picture routines: EXIF orientation, loading by suffix and by content, the writers,
// fitting, Lanczos3 shrinking and the watermark.
#include "core/data/Pictures.h"
#include "core/base/DataClasses.h"
#include "core/data/Exif.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A picture whose four quadrants have distinct colours, wider than high, so that every turn
// and mirror shows.
QImage Quadrants(int width = 32, int height = 16) {
    // Each pixel's colour follows its half in x and in y; the default 32x16 picture reads "RGBW
    // 32x16" in Layout.
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            picture.setPixelColor(x, y,
                                  !right && !bottom  ? Qt::red
                                  : right && !bottom ? Qt::green
                                  : !right           ? Qt::blue
                                                     : Qt::white);
        }
    return picture;
}

// The colour names at the centres of the quadrants, so that JPEG noise does not count.
QString Layout(const QImage& picture) {
    QString out;
    for (int qy : {0, 1})
        for (int qx : {0, 1}) {
            // Samples the centre of each quadrant in the order top-left, top-right, bottom-left,
            // bottom-right: for 32x16 the points (8,4), (24,4), (8,12) and (24,12).
            const QColor c = picture.pixelColor(picture.width() / 4 + qx * picture.width() / 2,
                                                picture.height() / 4 + qy * picture.height() / 2);
            // Red and green both above 128 read as white, then red alone, then green alone;
            // anything else reads as blue.
            out += c.red() > 128 && c.green() > 128 ? u'W'
                   : c.red() > 128                  ? u'R'
                   : c.green() > 128                ? u'G'
                                                    : u'B';
        }
    return out + QStringLiteral(" %1x%2").arg(picture.width()).arg(picture.height());
}

// The APP1 segment of an EXIF block holding one orientation entry.
QByteArray ExifSegment(int orientation, bool bigEndian, quint32 ifdOffset = 8, int count = 1) {
    // Writes the TIFF header in the chosen byte order, one IFD entry of type SHORT holding the
    // orientation and a zero next-IFD offset, then wraps that after "Exif" and two zero bytes in
    // an APP1 segment. With the defaults the TIFF part is 8 + 2 + 12 + 4 = 26 bytes, the payload
    // 32 and the stored length 34, which counts its own two bytes. ifdOffset and count let tests
    // point the directory outside the segment.
    QByteArray tiff;
    auto u16 = [&](quint16 v) {
        if (bigEndian)
            tiff.append(char(v >> 8)).append(char(v & 0xFF));
        else
            tiff.append(char(v & 0xFF)).append(char(v >> 8));
    };
    // Big-endian writes the high half first, little-endian the low half.
    auto u32 = [&](quint32 v) {
        if (bigEndian) {
            u16(quint16(v >> 16));
            u16(quint16(v));
        } else {
            u16(quint16(v));
            u16(quint16(v >> 16));
        }
    };
    tiff.append(bigEndian ? "MM" : "II");
    u16(42);
    // 8 places the directory right after the header.
    u32(ifdOffset);
    u16(quint16(count));
    u16(0x0112); // orientation, a short
    u16(3);
    u32(1);
    // The short fills the first two bytes of the four-byte value field; the rest is zero.
    u16(quint16(orientation));
    u16(0);
    u32(0);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1");
    const int length = payload.size() + 2;
    return segment.append(char(length >> 8)).append(char(length & 0xFF)) + payload;
}

QByteArray PlainJpeg() {
    // Quality 95; the check that APP0 follows the start marker matters because the tests splice
    // their EXIF segment in after that segment.
    const QByteArray jpeg = BitmapToJpeg(Quadrants(), 95);
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF\xE0")); // JFIF first, as the camera files
    return jpeg;
}

// The length of the JFIF APP0 segment that follows the start marker, markers included.
int App0End(const QByteArray& jpeg) {
    // The APP0 length at bytes 4 and 5 is big-endian and counts its own two bytes but not the
    // markers, so 4 is added for the start and APP0 markers: a length of 16 ends the segment at
    // offset 20.
    return 4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]));
}

class PicturesTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        // Each call overwrites the same name, so a loop writes one file per case in turn.
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(PicturesTest, TheExifOrientationTurnsAJpegUpright) {
    const QImage original = Quadrants();
    QTransform right;
    right.rotate(90);
    const QImage turnedRight = original.transformed(right);
    // Orientations 1 to 8 map to the identity, mirrors and quarter turns; 0 and 9 lie outside that
    // range and leave the picture as it is. Each case runs in both byte orders, and the loaded
    // picture is always RGB888.
    const struct {
        int orientation;
        QImage expected;
    } cases[] = {
        {0, original},
        {1, original},
        {2, original.mirrored(true, false)},
        {3, original.mirrored(true, true)},
        {4, original.mirrored(false, true)},
        {5, turnedRight.mirrored(true, false)},
        {6, turnedRight},
        {7, turnedRight.mirrored(false, true)},
        {8, original.transformed(QTransform().rotate(270))},
        {9, original},
    };
    const QByteArray jpeg = PlainJpeg();
    const int afterApp0 = App0End(jpeg);
    for (const auto& c : cases)
        for (bool bigEndian : {false, true}) {
            const QByteArray file =
                jpeg.left(afterApp0) + ExifSegment(c.orientation, bigEndian) + jpeg.mid(afterApp0);
            const QImage loaded = LoadPictureFile(write(QStringLiteral("photo.jpg"), file));
            EXPECT_EQ(Layout(loaded), Layout(c.expected)) << c.orientation << " " << bigEndian;
            EXPECT_EQ(loaded.format(), QImage::Format_RGB888);
        }
    EXPECT_EQ(Layout(Quadrants()), QStringLiteral("RGBW 32x16"));
    EXPECT_EQ(Layout(turnedRight), QStringLiteral("BRWG 16x32")); // clockwise: bottom-left goes top-left
}

TEST_F(PicturesTest, TheExifSegmentIsFoundWhereverItStandsAndLiesGiveNoOrientation) {
    const QByteArray jpeg = PlainJpeg();
    const int afterApp0 = App0End(jpeg);
    // Length 5 covers two length bytes and "xyz", so the segment takes 7 bytes with its marker and
    // the EXIF after it starts at an odd offset.
    const QByteArray comment = QByteArrayLiteral("\xFF\xFE\x00\x05xyz");   // odd length
    // An APP1 whose payload does not start with "Exif", which the reader must pass over; length 11
    // is the 2 length bytes plus 9 payload bytes.
    const QByteArray xmp = QByteArrayLiteral("\xFF\xE1\x00\x0Bhttp://ns"); // another APP1 first
    // A count of 0 still yields the orientation; a directory at 5000, or at 30 where the 26-byte
    // TIFF part leaves no room for an entry, yields 0, as do truncated, overlong and non-JPEG
    // files.
    const struct {
        const char* what;
        QByteArray file;
        int orientation;
    } cases[] = {
        {"right after the start", jpeg.left(2) + ExifSegment(6, true) + jpeg.mid(2), 6},
        {"after JFIF", jpeg.left(afterApp0) + ExifSegment(6, false) + jpeg.mid(afterApp0), 6},
        {"at an odd offset", jpeg.left(afterApp0) + comment + ExifSegment(8, false) + jpeg.mid(afterApp0), 8},
        {"after an XMP block", jpeg.left(afterApp0) + xmp + ExifSegment(3, true) + jpeg.mid(afterApp0), 3},
        {"count 0 reads what the segment holds",
         jpeg.left(afterApp0) + ExifSegment(6, false, 8, 0) + jpeg.mid(afterApp0), 6},
        {"directory outside the segment",
         jpeg.left(afterApp0) + ExifSegment(6, false, 5000) + jpeg.mid(afterApp0), 0},
        {"more entries than the segment holds",
         jpeg.left(afterApp0) + ExifSegment(6, false, 30) + jpeg.mid(afterApp0), 0},
        {"no EXIF", jpeg, 0},
        {"cut inside the segment", jpeg.left(afterApp0) + ExifSegment(6, false).left(20), 0},
        {"segment longer than the file",
         jpeg.left(afterApp0) + QByteArray("\xFF\xE1\x7F\xFF"
                                           "Exif\0\0II",
                                           12),
         0},
        {"not a JPEG", QByteArray("GIF89a") + ExifSegment(6, false), 0},
    };
    for (const auto& c : cases) {
        // A fresh TExif per case, so an orientation read earlier cannot carry over.
        TExif exif;
        exif.ReadFromFile(write(QStringLiteral("exif.jpg"), c.file));
        EXPECT_EQ(exif.Orientation, c.orientation) << c.what;
    }
    TExif missing;
    missing.Orientation = 7;
    // A missing file leaves the orientation as it was, 7 here.
    missing.ReadFromFile(dir.filePath(QStringLiteral("none.jpg")));
    EXPECT_EQ(missing.Orientation, 7); // nothing happens without a file
}

TEST_F(PicturesTest, FilesLoadByTheirSuffixStreamsByTheirContent) {
    const QByteArray png = BitmapToPng(Quadrants());
    // Files are decoded by suffix only: a valid PNG named .dat, with no suffix or as .jpg gives a
    // null picture, and so does a missing file.
    EXPECT_TRUE(LoadPictureFile(write(QStringLiteral("a.dat"), png)).isNull());
    EXPECT_TRUE(LoadPictureFile(write(QStringLiteral("noext"), png)).isNull());
    EXPECT_EQ(Layout(LoadPictureFile(write(QStringLiteral("a.png"), png))), QStringLiteral("RGBW 32x16"));
    EXPECT_TRUE(LoadPictureFile(write(QStringLiteral("b.jpg"), png)).isNull()); // content of another kind
    EXPECT_TRUE(LoadPictureFile(write(QStringLiteral("c.jpg"), "not a picture at all")).isNull());
    EXPECT_TRUE(LoadPictureFile(dir.filePath(QStringLiteral("missing.jpg"))).isNull());

    // Streams and byte arrays are decoded by content instead.
    QBuffer stream;
    stream.setData(png);
    stream.open(QIODevice::ReadOnly);
    EXPECT_EQ(Layout(LoadPictureStream(stream)), QStringLiteral("RGBW 32x16"));
    EXPECT_TRUE(PictureFromBytes("garbage").isNull());
    // LoadJpegFile raises on bad data where LoadPictureFile returns null.
    EXPECT_THROW(LoadJpegFile(write(QStringLiteral("d.jpg"), "garbage")), std::exception);

    // A header that asks for more memory than the reader allows gives no picture.
    QByteArray bmp("BM");
    // A minimal 24-bit BMP: a 14-byte file header and a 40-byte info header, pixel data at offset
    // 54, 16 bytes of it. 60000 × 60000 pixels at 3 bytes each would need about 10.8 GB, and both
    // the file and the byte-array paths give null.
    auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    le32(54 + 16);
    le32(0);
    le32(54);
    le32(40);
    le32(60000); // width
    le32(60000); // height
    // One plane and 24 bits per pixel, followed by six zero fields.
    bmp.append("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i)
        le32(0);
    bmp.append(16, '\0');
    EXPECT_TRUE(LoadPictureFile(write(QStringLiteral("huge.bmp"), bmp)).isNull());
    EXPECT_TRUE(PictureFromBytes(bmp).isNull());
}

TEST(PictureResourceTest, ResourcesLoadOrRaise) {
    // LoadPlaceholderPictures must run first; an unknown resource name raises from both loaders.
    ASSERT_TRUE(LoadPlaceholderPictures()); // registers the core's resources
    EXPECT_FALSE(LoadJpegResource(QStringLiteral("MOCK_PHOTO")).isNull());
    EXPECT_THROW(LoadJpegResource(QStringLiteral("NO_SUCH_PICTURE")), std::exception);
    EXPECT_THROW(LoadResourceBitmap(QStringLiteral("NO_SUCH_PICTURE")), std::exception);
    FreePlaceholderPictures();
}

TEST_F(PicturesTest, PictureSizeIsTheUprightSizeOrNothing) {
    const QByteArray jpeg = PlainJpeg();
    const int afterApp0 = App0End(jpeg);
    int w = -1, h = -1;
    // GetPictureSize gives the upright size: orientation 6 turns 32x16 into 16x32.
    GetPictureSize(write(QStringLiteral("turned.jpg"),
                         jpeg.left(afterApp0) + ExifSegment(6, false) + jpeg.mid(afterApp0)),
                   w, h);
    EXPECT_EQ(QSize(w, h), QSize(16, 32));
    GetPictureSize(write(QStringLiteral("plain.jpg"), jpeg), w, h);
    EXPECT_EQ(QSize(w, h), QSize(32, 16));
    // An unreadable file sets both sides to 0, overwriting the previous values.
    GetPictureSize(write(QStringLiteral("bad.png"), "nothing"), w, h);
    EXPECT_EQ(QSize(w, h), QSize(0, 0));
}

TEST_F(PicturesTest, WritersChooseTheFormatQualityAndAlpha) {
    const QImage photo = Quadrants(64, 48);
    QBuffer jpeg, png, bmp;
    for (QBuffer* b : {&jpeg, &png, &bmp})
        b->open(QIODevice::WriteOnly);
    // A format number other than JPEG or PNG, 7 here, writes a BMP.
    SaveBitmapToStream(photo, jpeg, PictureFormatJpeg);
    SaveBitmapToStream(photo, png, PictureFormatPng);
    SaveBitmapToStream(photo, bmp, 7);
    // The stream writer uses quality 80; quality 100 gives the same bytes as 90, and PictureToJpeg
    // at 95 gives the same bytes as the stream writer.
    EXPECT_EQ(jpeg.data(), BitmapToJpeg(photo, 80));
    EXPECT_NE(jpeg.data(), BitmapToJpeg(photo, 90));
    EXPECT_EQ(BitmapToJpeg(photo, 100), BitmapToJpeg(photo, 90)); // never above the default
    EXPECT_EQ(PictureToJpeg(photo, 95), jpeg.data());
    EXPECT_TRUE(png.data().startsWith("\x89PNG"));
    EXPECT_TRUE(bmp.data().startsWith("BM"));
    // An opaque picture is written as a 24-bit PNG without alpha; one translucent pixel keeps the
    // channel, and a fully transparent picture drops it.
    EXPECT_FALSE(PictureFromBytes(png.data()).hasAlphaChannel()); // 24-bit: no alpha channel

    QImage translucent = photo.convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(0, 0, qRgba(1, 2, 3, 100));
    EXPECT_TRUE(PictureFromBytes(BitmapToPng(translucent)).hasAlphaChannel());
    QImage clear = photo.convertToFormat(QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_FALSE(PictureFromBytes(BitmapToPng(clear)).hasAlphaChannel()); // no alpha at all: none kept

    QBuffer nothing;
    nothing.open(QIODevice::WriteOnly);
    // A null picture raises instead of writing nothing.
    EXPECT_THROW(SaveBitmapToStream(QImage(), nothing, PictureFormatJpeg), std::exception);
}

TEST(PictureFitTest, SizesShrinkInProportionPicturesNeverGrow) {
    const struct {
        QSize in, box, out;
    } cases[] = {
        {{1000, 500}, {900, 900}, {900, 450}},
        {{500, 1000}, {900, 900}, {450, 900}},
        {{1000, 1000}, {900, 900}, {900, 900}},
        {{800, 600}, {900, 900}, {800, 600}},
        {{3000, 2000}, {23, 21}, {23, 15}},
        {{900, 600}, {67, 50}, {67, 45}},
        {{900, 600}, {205, 154}, {205, 137}},
        {{2000, 400}, {47, 21}, {47, 9}},
        {{3000, 10}, {23, 21}, {23, 1}}, // a side never vanishes
        {{10, 25}, {4, 4}, {2, 4}},      // 1.6 -> 2
        {{16, 10}, {4, 4}, {4, 2}},      // 2.5 -> 2, halves to even
        {{16, 14}, {4, 4}, {4, 4}},      // 3.5 -> 4, halves to even
    };
    for (const auto& c : cases) {
        int w = c.in.width(), h = c.in.height();
        // The smaller of the two ratios scales both sides, never above 1, and each side is rounded
        // half to even with a minimum of 1. For 3000x2000 in 23x21 the ratio is 23/3000, so the
        // height 15.33 becomes 15; for 900x600 in 205x154 the height 136.67 becomes 137; for
        // 3000x10 the height 0.08 becomes 1.
        FitSizeProportional(w, h, c.box.width(), c.box.height());
        EXPECT_EQ(QSize(w, h), c.out) << c.in.width() << "x" << c.in.height();
    }
    QImage small(67, 50, QImage::Format_RGB888);
    small.fill(Qt::yellow);
    // A picture already inside the box comes back equal but with its own pixels; a null picture
    // stays null.
    const QImage copy = ResizeBitmapToFit(small, 900, 900);
    EXPECT_EQ(copy, small);
    EXPECT_NE(copy.constBits(), small.constBits()); // a copy, not a share
    EXPECT_TRUE(ResizeBitmapToFit(QImage(), 10, 10).isNull());
}

TEST(PictureFitTest, LanczosKeepsFlatColoursAndRingsAtEdges) {
    // Every pixel of a flat colour must come out exactly as it went in, for each format and each
    // box.
    for (QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32}) {
        QImage flat(1500, 1000, format);
        flat.fill(QColor(17, 200, 99));
        for (QSize box : {QSize(900, 900), QSize(23, 21), QSize(67, 50)}) {
            const QImage small = ResizeBitmapToFit(flat, box.width(), box.height());
            bool same = true;
            for (int y = 0; y < small.height(); ++y)
                for (int x = 0; x < small.width(); ++x)
                    same = same && small.pixel(x, y) == qRgb(17, 200, 99);
            EXPECT_TRUE(same) << format << " " << box.width();
        }
    }
    // A step between two greys: the filter's negative lobes overshoot on both sides (a box
    // or bilinear filter never leaves the range of its input).
    QImage step(120, 40, QImage::Format_RGB888);
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 40; ++y)
            step.setPixel(x, y, x < 60 ? qRgb(64, 64, 64) : qRgb(192, 192, 192));
    // 120x40 into 60x60 halves both sides to 60x20; row 10 is checked, the dark half first.
    const QImage shrunk = ResizeBitmapToFit(step, 60, 60);
    ASSERT_EQ(shrunk.size(), QSize(60, 20));
    int low = 255, high = 0;
    for (int x = 0; x < 60; ++x) {
        low = std::min(low, qRed(shrunk.pixel(x, 10)));
        high = std::max(high, qRed(shrunk.pixel(x, 10)));
    }
    EXPECT_LT(low, 64);
    EXPECT_GT(high, 192);
    // Far from the step, the ends keep the exact input greys.
    EXPECT_EQ(qRed(shrunk.pixel(0, 10)), 64);
    EXPECT_EQ(qRed(shrunk.pixel(59, 10)), 192);
}

int Blend(int c, int p, int alpha) {
    // Mixes c over p at alpha/255 and rounds to nearest: Blend(250, 10, 150) = 240 × 150 / 255 +
    // 10 = 151.18, giving 151.
    return int(std::nearbyint((c - p) * alpha / 255.0 + p));
}

TEST(WatermarkTest, TheMarkLandsByTheAlignments) {
    QImage photo(900, 600, QImage::Format_RGB888);
    photo.fill(Qt::black);
    QImage mark(100, 50, QImage::Format_RGB888);
    mark.fill(Qt::white);
    const struct {
        int h, v;
        QPoint at;
    } cases[] = {{2, 2, {790, 540}}, {1, 1, {400, 275}}, {0, 0, {10, 10}}, {0, 2, {10, 540}}};
    for (const auto& c : cases) {
        const QImage out = ApplyWatermark(photo, mark, 255, c.h, c.v, 10, false);
        // The result is ARGB32 whatever the inputs, and the mark covers exactly 100 × 50 pixels.
        EXPECT_EQ(out.format(), QImage::Format_ARGB32);
        EXPECT_EQ(out.pixel(c.at), qRgb(255, 255, 255)) << c.h << c.v;
        EXPECT_EQ(out.pixel(c.at + QPoint(99, 49)), qRgb(255, 255, 255));
        EXPECT_EQ(out.pixel(c.at - QPoint(1, 1)), qRgb(0, 0, 0));
        EXPECT_EQ(out.pixel(c.at + QPoint(100, 50)), qRgb(0, 0, 0));
    }
    // A mark larger than the room inside the margins is shrunk to it first.
    QImage wide(2000, 100, QImage::Format_RGB888);
    wide.fill(Qt::white);
    // The room is 880 wide, so the mark scales by 880/2000 to 880 × 44 and, against the
    // bottom-right margins, starts at 900 − 10 − 880 = 10 and 600 − 10 − 44 = 546.
    const QImage out = ApplyWatermark(photo, wide, 255, 2, 2, 10, false);
    EXPECT_EQ(out.pixel(10, 546), qRgb(255, 255, 255)); // 880 x 44 at (10, 546)
    EXPECT_EQ(out.pixel(889, 589), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(10, 545), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(9, 589), qRgb(0, 0, 0));
}

TEST(WatermarkTest, OpacityAlphaAndTransparentBackground) {
    QImage photo(200, 100, QImage::Format_RGB888);
    photo.fill(QColor(10, 100, 200));
    QImage mark(40, 20, QImage::Format_RGB888);
    mark.fill(QColor(250, 30, 0));
    const QRgb blended = qRgb(Blend(250, 10, 150), Blend(30, 100, 150), Blend(0, 200, 150));
    const QImage out = ApplyWatermark(photo, mark, 150, 0, 0, 10, false);
    EXPECT_EQ(out.pixel(10, 10), blended);
    EXPECT_EQ(out.pixel(49, 29), blended);
    // Opacity 406 gives the same pixels as 150, since only its low byte counts.
    EXPECT_EQ(ApplyWatermark(photo, mark, 256 + 150, 0, 0, 10, false).pixel(10, 10), blended); // low byte

    // A mark with its own alpha: scaled so that its highest alpha becomes the opacity.
    QImage alpha(40, 20, QImage::Format_ARGB32);
    // The mark's highest alpha, 128, is scaled to the opacity 150, so the one pixel of alpha 64
    // blends at 64 × 150 / 128 = 75.
    alpha.fill(qRgba(250, 30, 0, 128));
    alpha.setPixel(0, 0, qRgba(250, 30, 0, 64));
    const QImage withAlpha = ApplyWatermark(photo, alpha, 150, 0, 0, 10, false);
    EXPECT_EQ(withAlpha.pixel(11, 10), blended);
    EXPECT_EQ(withAlpha.pixel(10, 10), qRgb(Blend(250, 10, 75), Blend(30, 100, 75), Blend(0, 200, 75)));

    // A light background with a dark sign: the background stays out, the sign is blended.
    QImage sign(40, 20, QImage::Format_RGB888);
    sign.fill(QColor(200, 200, 200));
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 30; ++x)
            sign.setPixel(x, y, y == 5 ? qRgb(190, 195, 205) : qRgb(0, 0, 0)); // a near-background line
    // With the flag set, the corner colour (200, 200, 200) counts as background and is left out,
    // together with colours near it such as the line at y 5; the mark starts at (10, 10), so photo
    // pixel (25, 20) takes sign pixel (15, 10), which is black.
    const QImage signed_ = ApplyWatermark(photo, sign, 255, 0, 0, 10, true);
    EXPECT_EQ(signed_.pixel(10, 10), qRgb(10, 100, 200));
    EXPECT_EQ(signed_.pixel(25, 15), qRgb(10, 100, 200)); // close to the corner colour
    EXPECT_EQ(signed_.pixel(25, 20), qRgb(0, 0, 0));
    // Without the flag the background is blended like the rest, at full opacity.
    EXPECT_EQ(ApplyWatermark(photo, sign, 255, 0, 0, 10, false).pixel(10, 10), qRgb(200, 200, 200));

    // No room inside the margins: the picture comes back unmarked.
    EXPECT_EQ(ApplyWatermark(photo, mark, 255, 0, 0, 60, false).pixel(60, 50), qRgb(10, 100, 200));
}

TEST(PictureTransformTest, TurnsKeepEveryPixel) {
    // 5 × 3 has odd sides, so a turn that lost or shifted a row or a column would show in the
    // comparison.
    const QImage original = Quadrants(5, 3);
    QImage p = original;
    RotateBitmapRight(p);
    EXPECT_EQ(p, original.transformed(QTransform().rotate(90)));
    // Right then left restores the original, and 180 degrees equals mirroring both ways;
    // MirrorBitmap flips horizontally, checked on ARGB32.
    RotateBitmapLeft(p);
    EXPECT_EQ(p, original);
    RotateBitmap180(p);
    EXPECT_EQ(p, original.mirrored(true, true));
    QImage argb = original.convertToFormat(QImage::Format_ARGB32);
    MirrorBitmap(argb);
    EXPECT_EQ(argb, original.convertToFormat(QImage::Format_ARGB32).mirrored(true, false));
}

} // namespace
