// The photo line of a card: where its thumbnails stand, what a double click opens, and the
// picture files it gives the PDF page.
#include "support/TestPictures.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "cards/CardPhoto.h"
#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The expected values imply a step of 69 pixels across (67 plus 2) and 52 down (50 plus 2),
// starting 1 pixel inside the cell. Width 300 fits 4 columns, and width 40 still gives 1. Ten
// photos in 4 columns make 3 rows, 3 * 52 + 2 = 158; eight make 2 rows, 2 * 52 + 2 = 106.
TEST(CardPhotoGridTest, ColumnsHeightAndTheThumbnailUnderAPoint) {
    EXPECT_EQ(PhotoGridColumns(300, 1, 67), 4);
    EXPECT_EQ(PhotoGridColumns(40, 1, 67), 1);
    EXPECT_EQ(PhotoGridHeight(10, 4, 50), 158);
    EXPECT_EQ(PhotoGridHeight(8, 4, 50), 106);
    const QRect cell(10, 100, 300, 158);
    const struct {
        QPoint point;
        int index;
    } hits[] = {
        {{12, 102}, 0},
        {{10 + 1 + 69 + 5, 102}, 1},
        {{12, 100 + 1 + 52 + 5}, 4},
        {{10 + 1 + 69 + 5, 100 + 1 + 104 + 5}, 9}, // the last thumbnail of the partial row
        {{10 + 1 + 138 + 5, 100 + 1 + 104 + 5}, -1}, // the gap right of it
        {{10 + 1 + 276 + 5, 102}, -1},               // right of the last column
        {{9, 102}, -1},
    };
    // For example, x = 10 + 1 + 69 + 5 and y = 100 + 1 + 104 + 5 fall in column 1 of row 2, which
    // is index 2 * 4 + 1 = 9. Column 2 of that row would be index 10, past the 10 photos, so -1.
    // Column 4 is past the 4 columns, so -1.
    for (const auto& h : hits)
        EXPECT_EQ(PhotoGridHit(h.point, cell, 4, 10, 67, 50), h.index) << h.point.x() << "," << h.point.y();
}

// The thumbnails beside a text end at the cell's right edge: 3 of 67 pixels in a cell whose
// right edge is at 310 start at 310 - 3 * 69 = 103.
TEST(CardPhotoGridTest, TheStripBesideATextAndTheThumbnailUnderAPoint) {
    // Three thumbnails are 3 * 69 - 2 = 205 wide. The height is the taller of the text and a
    // 52-pixel thumbnail row, plus 2: 20 gives 54, and 80 gives 82.
    EXPECT_EQ(PhotoStripWidth(3, 67), 205);
    EXPECT_EQ(PhotoStripHeight(20, 50), 54);
    EXPECT_EQ(PhotoStripHeight(80, 50), 82);
    const QRect cell(10, 100, 300, 60);
    const struct {
        QPoint point;
        int index;
    } hits[] = {
        {{103, 110}, 0}, {{102, 110}, -1}, // the text left of the strip opens nothing
        {{103 + 69, 110}, 1}, {{309, 110}, 2}, {{309, 100 + 1 + 52 + 2}, -1}, // under the row
        {{103, 99}, -1},
    };
    // For example, x = 309 is 206 past the strip's start at 103, and 206 / 69 gives thumbnail 2. y
    // = 155 lies below the 52-pixel row, so -1.
    for (const auto& h : hits)
        EXPECT_EQ(PhotoStripHit(h.point, cell, 3, 67, 50), h.index) << h.point.x() << "," << h.point.y();
}

using dvtest::SolidJpeg;

class CardPhotoTest : public ::testing::Test {
protected:
    // Two photos of type 1 are stored for the flat with NPP 1 and 2. The first has a valid 67x47
    // thumbnail; the second's thumbnail bytes are no picture. The gallery hook records
    // "class:object:photo:kinds" for each photo it is asked to open.
    void SetUp() override {
        SetErrorLogFolder(dir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        fb::Transaction tr(dm.Database);
        const QByteArray views[] = {SolidJpeg(1000, 700), SolidJpeg(300, 200)};
        const QByteArray thumbs[] = {SolidJpeg(67, 47), QByteArray("not a picture")};
        for (int n = 0; n < 2; ++n) {
            // ids keeps the inserted ids in NPP order, so ids[1] is the photo with the unreadable
            // thumbnail.
            ids << 1020000900 + n;
            fb::insertRow(tr, QStringLiteral("OBJECT_PHOTO"),
                                 {{"ID", 1020000900 + n}, {"DATA_CLASS", 3}, {"OBJECT_ID", kFlat}, {"NPP", n + 1},
                                  {"PHOTO_TYPE", 1}, {"PHOTO_THUMB", thumbs[n]}, {"PHOTO_VIEW", views[n]}});
        }
        tr.commit();
        SetCardPhotoGallery([this](QWidget*, DataClass dc, fb::Transaction&, qint64 photoId, qint64 id,
                                   const QString& kinds) {
            opened << QStringLiteral("%1:%2:%3:%4").arg(dc).arg(id).arg(photoId).arg(kinds);
        });
    }
    void TearDown() override {
        SetCardPhotoGallery({});
        SetErrorLogFolder(QString());
    }

    static constexpr qint64 kFlat = 1020000108;
    QTemporaryDir dir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    QList<qint64> ids;
    QStringList opened;
};

// The second photo's thumbnail fails to decode, yet Load reports no error. It keeps a null bitmap
// in its place, so the second cell still opens.
TEST_F(CardPhotoTest, AnUnreadableThumbnailIsAnEmptyCellThatStillOpens) {
    TCardPhotoObject photos(nullptr, 1, kFlat, 3, &dm.DBTransaction);
    photos.Load();
    EXPECT_FALSE(photos.LoadError);
    EXPECT_FALSE(photos.IsEmpty);
    ASSERT_EQ(photos.Bitmaps.size(), 2);
    EXPECT_FALSE(photos.Bitmaps[0].isNull());
    EXPECT_TRUE(photos.Bitmaps[1].isNull());
    // No tree measured the object, so the column count is set by hand. x = 80 falls in column 1,
    // which is ids[1]. x = 149 falls in column 2, past the two photos, and opens nothing.
    photos.Columns = 4;
    const QRect cell(0, 0, 300, 54);
    photos.DblClick(nullptr, QPoint(1 + 69 + 10, 10), cell);
    photos.DblClick(nullptr, QPoint(1 + 138 + 10, 10), cell); // right of the last thumbnail
    EXPECT_EQ(opened, QStringList{QStringLiteral("3:%1:%2:1").arg(kFlat).arg(ids[1])});

    // Every row was inserted with PHOTO_TYPE 1, so with 2 here the object finds none of them.
    TCardPhotoObject plans(nullptr, 2, kFlat, 3, &dm.DBTransaction);
    plans.Load();
    EXPECT_TRUE(plans.IsEmpty);
}

// Each view becomes a file in the given folder, named by its place in the list. The tag gives the
// same size as the file: 1000x700 is halved to 500x350, while 300x200 stays as it is.
TEST_F(CardPhotoTest, ThePdfPageGetsEachPhotoAsAFileAtItsSizeOnThePage) {
    TCardPhotoObject photos(nullptr, 1, kFlat, 3, &dm.DBTransaction);
    photos.Load();
    const QString html = photos.WriteHtml(dir.path());
    EXPECT_EQ(html, QStringLiteral("<td colspan=2 align=\"center\">\r\n<img src=\"photo1.jpg\" width=\"500\" height=\"350\">"
                                   "<br>\r\n<img src=\"photo2.jpg\" width=\"300\" height=\"200\">\r\n</td>"));
    const struct {
        const char* file;
        QSize size;
    } files[] = {{"photo1.jpg", {500, 350}}, {"photo2.jpg", {300, 200}}};
    for (const auto& f : files)
        EXPECT_EQ(QImage(dir.path() + u'/' + QLatin1String(f.file)).size(), f.size) << f.file;
}

// The test tells the third argument from the PhotoIds counts: limit 1 with text beside, limit 5
// with no text. The photos then come out 150 wide: 1000x700 at 150x105 and 300x200 at 150x100. The
// text is escaped for HTML, and CRLF becomes <br>.
TEST_F(CardPhotoTest, ATextWithItsFirstPhotosBesideItOnThePdfPage) {
    TCardPhotoWithTextObject left(nullptr, true, 1, 1, kFlat, 3, &dm.DBTransaction);
    left.Text = QStringLiteral("a < b\r\nc");
    left.Load();
    ASSERT_EQ(left.PhotoIds, QList<qint64>{ids[0]});
    EXPECT_EQ(left.StripWidth, 67);
    // A double click on the thumbnail at the cell's right edge opens it; the text opens nothing.
    const QRect cell(0, 0, 300, 54);
    // One thumbnail ends at the right edge 300 and starts at 300 - 69 = 231, so x = 290 hits it
    // and x = 200 lands in the text.
    left.DblClick(nullptr, QPoint(290, 10), cell);
    left.DblClick(nullptr, QPoint(200, 10), cell);
    EXPECT_EQ(opened, QStringList{QStringLiteral("3:%1:%2:1").arg(kFlat).arg(ids[0])});
    EXPECT_EQ(left.WriteHtml(dir.path()),
              "<td colspan=2>\r\n<table width=\"100%\"><tr>\r\n<td>a &lt; b<br>c</td>\r\n"
              "<td><img src=\"photo1.jpg\" width=\"150\" height=\"105\" align=\"right\"></td>\r\n</tr></table>\r\n</td>");
    // The file is rewritten at the 150x105 the page uses, replacing the 500x350 one an earlier
    // WriteHtml would leave.
    EXPECT_EQ(QImage(dir.path() + QStringLiteral("/photo1.jpg")).size(), QSize(150, 105));

    TCardPhotoWithTextObject under(nullptr, false, 5, 1, kFlat, 3, &dm.DBTransaction);
    under.Load();
    EXPECT_EQ(under.PhotoIds.size(), 2);
    EXPECT_FALSE(under.IsEmpty);
    EXPECT_EQ(under.WriteHtml(dir.path()),
              "<td colspan=2>\r\n<img src=\"photo1.jpg\" width=\"150\" height=\"105\" align=\"left\"> "
              "<img src=\"photo2.jpg\" width=\"150\" height=\"100\" align=\"left\">\r\n</td>");

    // Neither photo nor text: the line is left out.
    TCardPhotoWithTextObject none(nullptr, true, 1, 2, kFlat, 3, &dm.DBTransaction);
    none.Load();
    EXPECT_TRUE(none.IsEmpty);
    EXPECT_EQ(none.WriteHtml(dir.path()), QString());
}

} // namespace
