// The photo strip of a card: photos fitted into the cells, the map picture put in front when it
// arrives, and what a double click opens.
#include "support/TestPictures.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "cards/CardMap.h"
#include "cards/CardPhoto.h"
#include "cards/PhotoStrip.h"
#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/ProgramLook.h"
#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using dvtest::SolidJpeg;

class PhotoStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The error log and the program folder below both point into this folder, so it must
        // exist.
        ASSERT_TRUE(dir.isValid());
        SetErrorLogFolder(dir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        fb::Transaction tr(dm.Database);
        const struct {
            qint64 id;
            int type, npp, width, height;
        } photos[] = {{1020000902, 2, 1, 100, 80}, {1020000901, 1, 1, 300, 200}, {1020000903, 4, 1, 50, 50}};
        for (const auto& p : photos)
            fb::insertRow(tr, QStringLiteral("OBJECT_PHOTO"),
                          {{"ID", p.id}, {"DATA_CLASS", 3}, {"OBJECT_ID", kFlat}, {"NPP", p.npp},
                           {"PHOTO_TYPE", p.type}, {"PHOTO_CARD", SolidJpeg(p.width, p.height)}});
        tr.commit();
        // ProgramFolder is global state, so the whole settings object is copied here and restored
        // in TearDown.
        saved = ProgramSettings();
        ProgramSettings().ProgramFolder = dir.path() + u'/';
        // In place of a real viewer, the hook records "class:record:photo:kinds" so double clicks
        // can be checked.
        SetCardPhotoGallery([this](QWidget*, DataClass dc, fb::Transaction&, qint64 photoId, qint64 id,
                                   const QString& kinds) {
            opened << QStringLiteral("%1:%2:%3:%4").arg(dc).arg(id).arg(photoId).arg(kinds);
        });
    }
    void TearDown() override {
        // Cleared so that the hook, which captures this fixture, cannot outlive it.
        SetCardPhotoGallery({});
        SetErrorLogFolder(QString());
        ProgramSettings() = saved;
    }

    // The cell is clicked first and then double-clicked, both at its centre in viewport
    // coordinates.
    void doubleClickCell(TDrawGrid* grid, int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    static constexpr qint64 kFlat = 1020000108;
    QTemporaryDir dir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    TProgramSettings saved;
    QStringList opened;
};

TEST_F(PhotoStripTest, TheMapArrivingAfterThePhotosBecomesTheFirstCell) {
    QWidget card;
    card.resize(300, 600);
    TDrawGrid* grid = CreatePhotoStripGrid(&card);
    // The grid's width sets the cell size. A 300×200 photo is scaled to width 205 (height about
    // 137, within 154), and the 100×80 plan already fits and keeps its size.
    grid->setGeometry(0, 0, 240, 600);
    fb::Transaction tr(dm.Database);
    TObjectPhotoViewListWithMap strip(&card, QString(), 0, kFlat, 3, grid, tr);
    // Kind 4 is not in the strip's kinds, which is why photo 1020000903 never appears.
    EXPECT_EQ(strip.PhotoTypes, QStringLiteral("1,2,3"));
    TCardMapObject map(3, 0, QString(), QStringLiteral("55.75,37.61"), 1, kFlat);
    QList<int> mapClicks;
    // SetMap marks the map as part of the strip. The callback receives the index of the
    // double-clicked map cell.
    strip.SetMap(&map, [&](int index) { mapClicks << index; });
    EXPECT_TRUE(map.InStrip);
    card.show();

    // Photos, then plans, in their kinds' order; the kind 4 is not the strip's.
    ASSERT_TRUE(strip.Load());
    ASSERT_EQ(strip.Count(), 2);
    EXPECT_EQ(strip.Items(0).Id, 1020000901);
    EXPECT_EQ(strip.Items(0).Bitmap.width(), 205);
    EXPECT_LE(strip.Items(0).Bitmap.height(), 154);
    EXPECT_EQ(strip.Items(1).Bitmap.size(), QSize(100, 80));

    // The loader's end, once the file is there.
    QDir().mkpath(MapPictureFolder());
    QImage picture(600, 450, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(map.FileName, "PNG"));
    map.PictureLoaded(true, QString());
    // The map goes in front of the photos: 600×450 is fitted to 205×154 (205·450/600 ≈ 154), and
    // its cell has id 0.
    ASSERT_EQ(strip.Count(), 3);
    EXPECT_EQ(strip.Items(0).Id, 0);
    EXPECT_EQ(strip.Items(0).Bitmap.size(), QSize(205, 154));
    EXPECT_EQ(grid->RowCount(), 3);

    // A double click on the map cell calls the map callback with index 0 and does not open the
    // gallery.
    doubleClickCell(grid, 0);
    EXPECT_EQ(mapClicks, QList<int>{0});
    EXPECT_TRUE(opened.isEmpty());
    // Row 1 is now photo 901, and the gallery hook gets the data class, record id, photo id and
    // the strip's kinds.
    doubleClickCell(grid, 1);
    EXPECT_EQ(mapClicks.size(), 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("3:%1:1020000901:1,2,3").arg(kFlat)});
}

TEST_F(PhotoStripTest, ARecordWithoutPhotosOrMapLeavesTheStripEmpty) {
    QWidget card;
    TDrawGrid* grid = CreatePhotoStripGrid(&card);
    fb::Transaction tr(dm.Database);
    // No photos are stored for record 1020000999.
    TObjectPhotoViewListWithMap strip(&card, QString(), 0, 1020000999, 3, grid, tr);
    // The map has neither coordinates nor an address, so LoadMap leaves it empty.
    TCardMapObject map(3, 0, QString(), QString(), 1, 1020000999);
    strip.SetMap(&map, {});
    ASSERT_TRUE(strip.Load());
    map.InStrip = false; // fetched at once: nothing to fetch, no request
    strip.LoadMap();
    EXPECT_TRUE(map.IsEmpty);
    EXPECT_EQ(strip.Count(), 0);
    // The grid's own menu: "Сохранить в папку" with its picture.
    auto* save = grid->findChild<QAction*>(QStringLiteral("miSaveToFolder"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Сохранить в папку"));
    // The action carries image index 21 as a property, and its icon is the command icon with the
    // same index.
    EXPECT_EQ(save->property("ImageIndex").toInt(), 21);
    EXPECT_EQ(save->icon().name(), CommandIcon(21).name());
}

} // namespace
