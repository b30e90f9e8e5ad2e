/*
 * Tests the data module's photo handling: making missing card thumbnails, listing photo ids that
 * still lack a view, and writing pictures to files. Pictures are built in memory by jpeg() and
 * stored through photo() or direct inserts into OWN_PHOTO. card() decodes a stored PHOTO_CARD so
 * its size can be compared. In these tests, calls with data class 21 or 23 read OWN_PHOTO by
 * OWN_ID, and the other data classes read OBJECT_PHOTO by DATA_CLASS and OBJECT_ID.
 */
#include "DataQueriesFixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

namespace {

// Encodes a solid-filled image of the given size as JPEG, so decoded dimensions can be checked
// exactly without keeping any picture files.
QByteArray jpeg(int width, int height, QColor color = Qt::darkGreen) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

class DataPhotosTest : public DataQueriesTest {
protected:
    // A null QVariant view leaves PHOTO_VIEW null, which the tests treat as a picture not yet
    // downloaded.
    void photo(qint64 id, int dataClass, qint64 object, int type, int npp, const QVariant& view) {
        insert(QStringLiteral("OBJECT_PHOTO"), {{QStringLiteral("ID"), id},
                                                {QStringLiteral("DATA_CLASS"), dataClass},
                                                {QStringLiteral("OBJECT_ID"), object},
                                                {QStringLiteral("PHOTO_TYPE"), type},
                                                {QStringLiteral("NPP"), npp},
                                                {QStringLiteral("PHOTO_VIEW"), view}});
    }
    // Gives a null image when PHOTO_CARD is null or cannot be decoded as JPEG.
    QImage card(const QString& table, qint64 id) {
        return QImage::fromData(
            scalar(QStringLiteral("SELECT PHOTO_CARD FROM %1 WHERE ID=%2").arg(table).arg(id)).toByteArray(),
            "JPEG");
    }
};

TEST_F(DataPhotosTest, MissingCardsFitTheCardSizeOfTheDataClass) {
    photo(1, 3, 50, 1, 1, jpeg(800, 600));
    photo(2, 3, 50, 1, 2, jpeg(100, 80));               // smaller than a card: never enlarged
    photo(3, 3, 50, 1, 3, QByteArray("not a picture")); // unreadable: no card
    photo(4, 3, 50, 1, 4, QVariant());                  // not downloaded
    photo(5, 11, 50, 1, 1, jpeg(300, 300));             // a client's photo, same object id
    insert(QStringLiteral("OWN_PHOTO"), {{QStringLiteral("ID"), 6},
                                         {QStringLiteral("OWN_ID"), 50},
                                         {QStringLiteral("PHOTO_VIEW"), jpeg(1000, 400)}});

    // Only rows of data class 3 and object 50 are handled, and no update transaction is left open.
    // The 800x600 view is scaled to a width of 205, keeping its ratio: 600 * 205 / 800 = 153.75,
    // which becomes 154.
    dm.MakeMissingPhotoCards(3, 50);
    EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
    EXPECT_EQ(card(QStringLiteral("OBJECT_PHOTO"), 1).size(), QSize(205, 154));
    EXPECT_EQ(card(QStringLiteral("OBJECT_PHOTO"), 2).size(), QSize(100, 80));
    for (int id : {3, 4, 5})
        EXPECT_TRUE(
            scalar(QStringLiteral("SELECT PHOTO_CARD FROM OBJECT_PHOTO WHERE ID=%1").arg(id)).isNull())
            << id;
    EXPECT_TRUE(scalar(QStringLiteral("SELECT PHOTO_CARD FROM OWN_PHOTO WHERE ID=6")).isNull());

    // An advert of data class 21 reads OWN_PHOTO; a client's photo gets the client's card.
    dm.MakeMissingPhotoCards(21, 50);
    // The 1000x400 advert picture fits the same card width: 400 * 205 / 1000 = 82. The client's
    // 300x300 photo gets the 72x72 card of data class 11.
    EXPECT_EQ(card(QStringLiteral("OWN_PHOTO"), 6).size(), QSize(205, 82));
    dm.MakeMissingPhotoCards(11, 50);
    EXPECT_EQ(card(QStringLiteral("OBJECT_PHOTO"), 5).size(), QSize(72, 72));

    // A card already made is left alone.
    exec(QStringLiteral("UPDATE OBJECT_PHOTO SET PHOTO_VIEW = NULL WHERE ID = 1"));
    dm.MakeMissingPhotoCards(3, 50);
    EXPECT_EQ(card(QStringLiteral("OBJECT_PHOTO"), 1).size(), QSize(205, 154));
}

TEST_F(DataPhotosTest, PhotoIdsStillToDownload) {
    photo(1, 3, 50, 1, 1, jpeg(10, 10));
    photo(2, 3, 50, 1, 2, QVariant());
    photo(3, 3, 50, 2, 1, QVariant());
    photo(4, 3, 51, 1, 1, QVariant());
    // Ids come back joined by '|' in no fixed order, so they are sorted. Photo type does not
    // matter; only null views of object 50 count.
    QStringList ids = dm.GetObjectPhotoIdsWithoutView(dm.DBTransaction, 3, 50).split(u'|');
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"2", "3"}));
    // Filtering keeps the input order and drops only ids whose row has a view. Photo 1 has a view,
    // 4 and 2 do not, and 99 has no row at all, so it stays.
    EXPECT_EQ(dm.FilterPhotoIdsWithoutView(dm.DBTransaction, QStringLiteral("4,1,2,99")), "4,2,99");
    EXPECT_EQ(dm.FilterPhotoIdsWithoutView(dm.DBTransaction, QString()), "");

    insert(QStringLiteral("OWN_PHOTO"), {{QStringLiteral("ID"), 7}, {QStringLiteral("OWN_ID"), 9}});
    EXPECT_EQ(dm.GetOwnPhotoIdsWithoutView(dm.DBTransaction, 9), "7");

    int dataClass = -1, type = -1;
    // Both out-parameters are overwritten. Photo 3 gives data class 3 and photo type 2; the
    // unknown id 42 gives 0 and 1.
    dm.GetPhotoKind(dm.DBTransaction, 3, dataClass, type);
    EXPECT_EQ(std::pair(dataClass, type), std::pair(3, 2));
    dm.GetPhotoKind(dm.DBTransaction, 42, dataClass, type);
    EXPECT_EQ(std::pair(dataClass, type), std::pair(0, 1));
}

TEST_F(DataPhotosTest, PicturesToFiles) {
    QTemporaryDir out;
    const QByteArray view = jpeg(20, 10);
    photo(1, 3, 1020000045, 1, 2, view);
    photo(2, 3, 1020000045, 1, 1, jpeg(10, 10));
    photo(3, 3, 1020000045, 2, 1, jpeg(12, 12));
    photo(4, 3, 1020000045, 3, 1, jpeg(14, 14)); // a map picture
    photo(5, 4, 1020000045, 1, 1, jpeg(16, 16)); // another data class
    // The lookup maps user 102 to 2. Object 1020000045 then appears as 45-2 in every file name
    // below.
    dm.setUserNumLookup(
        [](int user) -> std::optional<int> { return user == kIvanov ? std::optional(2) : std::nullopt; });

    QStringList titles;
    // Records each prompt's title and answers with the temporary directory, as a user picking it
    // would.
    dm.browseFolderHook = [&](QWidget*, const QString& title, QString& folder) {
        titles << title;
        folder = out.path();
        return true;
    };
    // The existing file is longer than the new picture. Reading back a 10x10 image afterwards
    // shows the save replaced the whole file.
    QFile stale(QDir(out.path()).filePath(u"Объект 45-2 Фото 1.jpg"_qs));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old picture, longer than the new one ................................................");
    stale.close();

    // Only types 1 and 2 of data class 3 are written, numbered by NPP within each kind. The type 3
    // row and the data class 4 row produce no file.
    ASSERT_TRUE(dm.SavePhotosToFolder(nullptr, dm.DBTransaction, 3, 1020000045, QStringLiteral("0")));
    EXPECT_EQ(titles, QStringList{"Папка для сохранения изображений"});
    QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
              (QStringList{"Объект 45-2 План 1.jpg", "Объект 45-2 Фото 1.jpg", "Объект 45-2 Фото 2.jpg"}));
    QFile second(QDir(out.path()).filePath(u"Объект 45-2 Фото 2.jpg"_qs));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), view); // NPP 2 of the photos, unchanged
    EXPECT_EQ(QImage(QDir(out.path()).filePath(u"Объект 45-2 Фото 1.jpg"_qs)).size(), QSize(10, 10));

    // Adverts: every kind, numbered by their id; the types are ignored.
    insert(QStringLiteral("OWN_PHOTO"), {{QStringLiteral("ID"), 8},
                                         {QStringLiteral("OWN_ID"), 77},
                                         {QStringLiteral("PHOTO_TYPE"), 1},
                                         {QStringLiteral("PHOTO_VIEW"), view}});
    insert(QStringLiteral("OWN_PHOTO"), {{QStringLiteral("ID"), 9},
                                         {QStringLiteral("OWN_ID"), 77},
                                         {QStringLiteral("PHOTO_TYPE"), 3},
                                         {QStringLiteral("PHOTO_VIEW"), view}});
    // Both OWN_PHOTO rows of advert 77 are written. Type 1 and type 3 each start their own
    // numbering at 1.
    ASSERT_TRUE(dm.SavePhotosToFolder(nullptr, dm.DBTransaction, 23, 77, QStringLiteral("1")));
    files = QDir(out.path()).entryList({u"Объявление*"_qs}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"Объявление 77 Карта 1.jpg", "Объявление 77 Фото 1.jpg"}));

    // Cancelled: nothing written, and no failure.
    dm.browseFolderHook = [](QWidget*, const QString&, QString&) { return false; };
    // Five files are the three object pictures and the two advert pictures, so the cancelled call
    // added none.
    EXPECT_TRUE(dm.SavePhotosToFolder(nullptr, dm.DBTransaction, 4, 1020000045, QString()));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 5);

    // One picture to a file; a file that cannot be written is a failure.
    const QString single = QDir(out.path()).filePath(QStringLiteral("one.jpg"));
    // The view of photo 1 is written byte for byte. For a missing OWN_PHOTO id the call succeeds
    // and creates no file; only a path that cannot be opened returns false.
    EXPECT_TRUE(dm.SaveObjectPhotoToFile(dm.DBTransaction, single, 1));
    QFile one(single);
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), view);
    EXPECT_TRUE(
        dm.SaveOwnPhotoToFile(dm.DBTransaction, QDir(out.path()).filePath(QStringLiteral("none.jpg")), 404));
    EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath(QStringLiteral("none.jpg"))));
    EXPECT_FALSE(dm.SaveOwnPhotoToFile(dm.DBTransaction, out.path() + QStringLiteral("/no/such/dir.jpg"), 8));
}

} // namespace
