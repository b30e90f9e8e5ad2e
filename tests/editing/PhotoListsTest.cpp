// The photo lists of the edit windows on the demo agency: the renditions a chosen file is
// stored as, the limit, unreadable files, delete, move, rotation, rollback; the grid's
// arithmetic and drops; the contact photo.
#include "EditingFixture.h"

#include "core/data/Pictures.h"
#include "editing/base/EditingServices.h"
#include "editing/details/ContactPhoto.h"
#include "editing/details/ObjectPhoto.h"
#include "editing/details/PhotoForms.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace edtest {
namespace {

// These demo records own the contact photo in the ContactPhoto tests: kCompany with DC_COMPANY and
// kContact with DC_CONTACT.
constexpr qint64 kCompany = 1020000101;
constexpr qint64 kContact = 1020000102;

// The picture has one colour everywhere, so a pixel check depends only on whether a watermark
// reached that pixel, not on where the pixel falls.
QImage Flat(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(colour);
    return picture;
}

class PhotoListsTest : public EditingTest {
protected:
    // Both tables are emptied so that row counts and NPP positions start from none. A grid 400
    // wide with 70-pixel cells holds 5 columns, since 400 / 70 is 5.7.
    void SetUp() override {
        EditingTest::SetUp();
        Sql(QStringLiteral("DELETE FROM OBJECT_PHOTO"));
        Sql(QStringLiteral("DELETE FROM DELETE_DATA"));
        grid.resize(400, 200);
        grid.SetDefaultCellSize(70, 52);
    }
    void TearDown() override {
        // Tests switch the watermark on, so the agency settings go back to their defaults before
        // the base fixture ends.
        AgencySettings() = TAgencySettings();
        EditingTest::TearDown();
    }

    // Writes the picture as a JPEG of quality 90 in the temporary folder and returns its path. The
    // lossy coding is why the colour checks allow margins.
    QString file(const QString& name, const QImage& picture) {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(BitmapToJpeg(picture, 90));
        return path;
    }
    // Builds a photo list of kFlat1 over the fixture grid. Without ids, the agency and agent stay
    // unset, which makes adding fail.
    std::unique_ptr<TObjectPhotoList> list(int photoType = 1, bool ids = true) {
        auto l = std::make_unique<TObjectPhotoList>(nullptr, photoType, kFlat1, DC_FLAT, &grid, tr);
        if (ids) {
            l->AgencyId = 1;
            l->AgentId = kIvanov;
        }
        return l;
    }
    // Replaces the file dialog with a fixed answer, so AddImages runs without opening a window.
    void add(TObjectPhotoList& l, const QStringList& names) {
        l.chooseFiles = [names](QWidget*) { return names; };
        l.AddImages();
    }
    // A row of the transaction's own view.
    QVariant inTr(const QString& sql) {
        // Reads through tr, so it sees rows the list wrote but nobody committed. If there is no
        // row, it returns an invalid QVariant.
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }
    QImage stored(qint64 id, const QString& column) {
        return PictureFromBytes(
            inTr(u"SELECT "_qs + column + u" FROM OBJECT_PHOTO WHERE ID="_qs + QString::number(id))
                .toByteArray());
    }
    // Returns the ids of kFlat1's photos in the order of their NPP positions, as tr sees them.
    QList<qint64> order() {
        QList<qint64> ids;
        fb::Query q(
            tr, QStringLiteral("SELECT ID FROM OBJECT_PHOTO WHERE OBJECT_ID=%1 ORDER BY NPP").arg(kFlat1));
        q.open();
        while (q.next())
            ids << q.field(0).asInt64();
        return ids;
    }

    QTemporaryDir files;
    TDrawGrid grid;
    fb::Transaction tr{dm.Database};
};

TEST_F(PhotoListsTest, AFileIsStoredInFourRenditionsTheViewWatermarked) {
    AgencySettings().UseWatermark = true;
    AgencySettings().Watermark = Flat(100, 50, Qt::white);
    auto l = list();
    // 3000x2000 is 3:2, and each rendition keeps that shape. The view is 900 wide and 600 high;
    // the thumb is 67 wide and 44.67 rounded to 45 high; the card is 205 wide and 136.67 rounded
    // to 137 high.
    add(*l, {file(u"a.jpg"_qs, Flat(3000, 2000, Qt::black))});
    ASSERT_EQ(l->Count(), 1);
    EXPECT_TRUE(l->Modified);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    const qint64 id = l->Items(0).Id;
    EXPECT_EQ(stored(id, u"PHOTO_LIST"_qs).size(), QSize(23, 15));
    const QImage view = stored(id, u"PHOTO_VIEW"_qs);
    EXPECT_EQ(view.size(), QSize(900, 600));
    EXPECT_EQ(stored(id, u"PHOTO_THUMB"_qs).size(), QSize(67, 45));
    EXPECT_EQ(stored(id, u"PHOTO_CARD"_qs).size(), QSize(205, 137));
    // For its grid, the list keeps the thumb-sized bitmap.
    EXPECT_EQ(l->Items(0).Bitmap.size(), QSize(67, 45));
    // The first photo takes position 1, and LOCAL_CHANGE_TYPE is 1, the value new rows get here.
    // Moves and edits elsewhere in this file give 2.
    EXPECT_EQ(inTr(u"SELECT NPP FROM OBJECT_PHOTO"_qs).toInt(), 1);
    EXPECT_EQ(inTr(u"SELECT LOCAL_CHANGE_TYPE FROM OBJECT_PHOTO"_qs).toInt(), 1);
    // The mark, 150 of 255 over black, at the bottom right of the view; the list picture is plain.
    EXPECT_NEAR(qRed(view.pixel(840, 565)), 150, 12);
    // The pixel at (700, 565) lies left of the mark, so it is still black.
    EXPECT_LT(qRed(view.pixel(700, 565)), 12);
    EXPECT_LT(qRed(stored(id, u"PHOTO_LIST"_qs).pixel(21, 13)), 12);
    EXPECT_GT(qRed(stored(id, u"PHOTO_CARD"_qs).pixel(195, 130)), 90); // made from the marked view

    tr.rollback(); // the window's cancel
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM OBJECT_PHOTO"_qs), 0);
}

TEST_F(PhotoListsTest, LimitUnreadableFilesAndMissingOwnerIds) {
    // Nine stored plans, PHOTO_TYPE 2 at positions 1 to 9, put the list one below its limit of
    // ten.
    for (int n = 1; n <= 9; ++n)
        Sql(QStringLiteral("INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, NPP, PHOTO_TYPE) VALUES "
                           "(%1, 3, %2, %3, 2)")
                .arg(900 + n)
                .arg(kFlat1)
                .arg(n));
    auto plans = list(2);
    ASSERT_TRUE(plans->Load());
    ASSERT_EQ(plans->Count(), 9);
    const QString a = file(u"a.jpg"_qs, Flat(300, 200, Qt::red)),
                  b = file(u"b.jpg"_qs, Flat(300, 200, Qt::blue));
    // Of the two chosen files, only the first fits. The count stops at 10, and one warning box
    // names the limit.
    add(*plans, {a, b});
    EXPECT_EQ(plans->Count(), 10);
    EXPECT_EQ(
        boxes,
        QStringList{
            u"Внимание: Количество прикрепляемых изображений ограничено. Можно добавить только 10 шт."_qs});
    boxes.clear();
    bool asked = false;
    // The comma operator records that the dialog was asked for and still returns the file list.
    plans->chooseFiles = [&](QWidget*) { return asked = true, QStringList{a}; };
    plans->AddImages();
    EXPECT_FALSE(asked); // the eleventh plan is refused before the dialog
    EXPECT_EQ(boxes.size(), 1);

    boxes.clear();
    auto photos = list(1);
    QFile bad(files.filePath(u"bad.jpg"_qs));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is no picture");
    bad.close();
    // Neither a text file nor a missing file yields a picture. One error box lists both names,
    // each followed by CR LF, and nothing is stored.
    add(*photos, {bad.fileName(), files.filePath(u"missing.png"_qs)});
    EXPECT_EQ(
        boxes,
        QStringList{
            u"Ошибка: Не удалось загрузить изображения из следующих файлов: \r\nbad.jpg\r\nmissing.png\r\n"_qs});
    EXPECT_FALSE(photos->Modified);
    EXPECT_EQ(photos->Count(), 0);

    boxes.clear();
    // A list without agency and agent ids fails its insert. The generic box shows, nothing is
    // counted or stored, and the error log names the class.
    auto orphan = list(1, false);
    add(*orphan, {a});
    EXPECT_EQ(boxes.size(), 1); // the generic error box
    EXPECT_EQ(orphan->Count(), 0);
    EXPECT_FALSE(orphan->Modified);
    EXPECT_EQ(inTr(u"SELECT COUNT(*) FROM OBJECT_PHOTO WHERE PHOTO_TYPE=1"_qs).toInt(), 0);
    EXPECT_TRUE(errorLog().contains(u"TObjectPhotoList"_qs));
}

// A phone camera's 48-megapixel photo is more than the picture reader allocates at once: it is
// stored all the same, whole and shrunk; a header claiming 60000 x 60000 is refused unread.
TEST_F(PhotoListsTest, ALargePhotoIsStoredWholeABombIsRefused) {
    // 48 million pixels at 3 bytes each make a buffer of 144,000,000 bytes. It is filled red above
    // row 3000 and black from there down.
    QImage big(8000, 6000, QImage::Format_RGB888);
    big.fill(Qt::red);
    for (int y = 3000; y < 6000; ++y)
        memset(big.scanLine(y), 0, size_t(big.bytesPerLine())); // the lower half black
    const QString large = file(u"large.jpg"_qs, big);
    // Frees that buffer before the list reads the file back.
    big = QImage();
    QByteArray bomb = BitmapToJpeg(Flat(16, 16, Qt::blue), 90);
    // Finds the SOF0 frame header of the JPEG. After the two marker bytes come a two-byte length
    // and a precision byte, so the height sits at offset 5 and the width at offset 7, each
    // big-endian.
    const qsizetype sof = bomb.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    for (int at : {5, 7}) { // height, then width: 60000 each
        // 0xEA60 is 60000, written as the high byte then the low byte.
        bomb[sof + at] = char(0xEA);
        bomb[sof + at + 1] = char(0x60);
    }
    QFile bombFile(files.filePath(u"bomb.jpg"_qs));
    ASSERT_TRUE(bombFile.open(QIODevice::WriteOnly));
    bombFile.write(bomb);
    bombFile.close();

    auto l = list();
    add(*l, {large, bombFile.fileName()});
    EXPECT_EQ(boxes, QStringList{u"Ошибка: Не удалось загрузить изображения из следующих файлов: \r\nbomb.jpg\r\n"_qs});
    ASSERT_EQ(l->Count(), 1);
    const QImage view = stored(l->Items(0).Id, u"PHOTO_VIEW"_qs);
    // 6000 * 900 / 8000 is 675, and 6000 * 205 / 8000 is 153.75, rounded to the card's 154. Red at
    // the top of the view and black at the bottom show the whole picture was shrunk, not cut.
    ASSERT_EQ(view.size(), QSize(900, 675));
    EXPECT_GT(qRed(view.pixel(450, 10)), 230);
    EXPECT_LT(qRed(view.pixel(450, 665)), 25);
    EXPECT_EQ(stored(l->Items(0).Id, u"PHOTO_CARD"_qs).size(), QSize(205, 154));
    int w = 0, h = 0;
    // The size reader gives 0 x 0 for the forged header.
    GetPictureSize(bombFile.fileName(), w, h);
    EXPECT_EQ(QSize(w, h), QSize(0, 0));
}

TEST_F(PhotoListsTest, DeleteMoveAndRotateKeepThePositions) {
    AgencySettings().UseWatermark = true;
    AgencySettings().Watermark = Flat(100, 50, Qt::white);
    auto l = list();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    QStringList names;
    for (int i = 0; i < 4; ++i)
        names << file(QStringLiteral("%1.jpg").arg(i), Flat(600, 400, colours[i]));
    add(*l, names);
    ASSERT_EQ(l->Count(), 4);
    const QList<qint64> ids = order();
    // Commits the four inserts so that a later rollback returns to this state.
    tr.commit();
    Sql(QStringLiteral("UPDATE OBJECT_PHOTO SET LOCAL_CHANGE_TYPE=0")); // as after an upload

    // The 4th onto the 1st: columns 0..3 of row 0; the strip of first images shows it first.
    TDrawGrid strip;
    strip.resize(300, 60);
    // One row of three cells, in which the mirror strip shows the list's first images in order.
    strip.SetCounts(1, 3);
    l->SetMirrorGrid(&strip);
    l->MoveImage(0, 3, 0, 0);
    EXPECT_EQ(
        QColor(strip.grab().toImage().pixel(strip.visualRect(strip.model()->index(0, 0)).center())).name(),
        QColor(Qt::yellow).name());
    // Moving one photo renumbers all four, so every row is marked changed with LOCAL_CHANGE_TYPE
    // 2.
    EXPECT_EQ(order(), (QList<qint64>{ids[3], ids[0], ids[1], ids[2]}));
    EXPECT_EQ(l->Items(0).Id, ids[3]);
    EXPECT_EQ(inTr(u"SELECT COUNT(*) FROM OBJECT_PHOTO WHERE LOCAL_CHANGE_TYPE=2"_qs).toInt(), 4);
    // Drops the move and reloads the list from the committed order ids[0] to ids[3].
    tr.rollback();
    l->Load();

    // Delete the 2nd of 3 after the 4th went: positions 1 and 2, the id logged; a new one gets 3.
    answers = {QMessageBox::Yes, QMessageBox::Yes};
    l->DeleteImage(0, 3);
    // After ids[3] has gone, index 1 is ids[1]. The gap it leaves is closed, so ids[2] moves from
    // position 3 to position 2.
    l->DeleteImage(0, 1);
    EXPECT_EQ(boxes.size(), 2); // the two questions
    boxes.clear();
    EXPECT_EQ(order(), (QList<qint64>{ids[0], ids[2]}));
    EXPECT_EQ(inTr(QStringLiteral("SELECT NPP FROM OBJECT_PHOTO WHERE ID=%1").arg(ids[2])).toInt(), 2);
    EXPECT_EQ(inTr(QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA WHERE DATA_TABLE='OBJECT_PHOTO' AND "
                                  "CAST(DATA_IDS AS VARCHAR(50))='%1'")
                       .arg(ids[1]))
                  .toInt(),
              1);
    // With two photos left, the new one takes position 3, one past the last.
    add(*l, {names[1]});
    EXPECT_EQ(inTr(QStringLiteral("SELECT NPP FROM OBJECT_PHOTO WHERE ID=%1").arg(l->Items(2).Id)).toInt(),
              3);

    // Turning the first: same place, a new id, the old one logged, the mark not stamped again.
    l->editPhotoFile = [](QWidget*, const QString& name) {
        TfmEditPhoto editor(nullptr, name);
        editor.btRotateRight->click();
        editor.SavePicture();
        return true;
    };
    // Modified is cleared so that the check after EditImage shows the edit itself sets it.
    l->Modified = false;
    l->EditImage(0, 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    const qint64 turned = l->Items(0).Id;
    EXPECT_NE(turned, ids[0]);
    EXPECT_TRUE(l->Modified);
    EXPECT_EQ(order().value(0), turned);
    EXPECT_EQ(inTr(QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA WHERE CAST(DATA_IDS AS VARCHAR(50))='%1'")
                       .arg(ids[0]))
                  .toInt(),
              1);
    const QImage view = stored(turned, u"PHOTO_VIEW"_qs);
    // Turned right, the 600x400 picture is stored as 400x600, and its mark moves from the bottom
    // right to the bottom left.
    ASSERT_EQ(view.size(), QSize(400, 600));
    EXPECT_GT(qGreen(view.pixel(35, 540)), 100); // the old mark, now bottom left
    EXPECT_LT(qGreen(view.pixel(340, 565)), 40); // no new one bottom right
    // 33 x 50 is 400 x 600 scaled by 50 / 600, which makes 33.3 wide.
    EXPECT_EQ(l->Items(0).Bitmap.size(), QSize(33, 50));
}

TEST_F(PhotoListsTest, GridArithmeticDoubleClicksAndDrops) {
    auto l = list();
    l->UpdateLayout();
    // 400 / 70 gives 5 columns, and with no images there are no rows.
    EXPECT_EQ(l->Columns(), 5);
    EXPECT_EQ(grid.RowCount(), 0);
    for (int i = 0; i < 11; ++i)
        l->AddImage(Flat(67, 45, Qt::gray), 100 + i);
    l->UpdateLayout();
    // Eleven images in five columns need ceil(11 / 5) = 3 rows. After one is removed, ten fill
    // exactly 2 rows.
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 5);
    l->RemoveImage(10);
    l->UpdateLayout();
    EXPECT_EQ(grid.RowCount(), 2);
    // The index is row * 5 + column. (1, 4) is 9, and (2, 0) would be 10, past the last of ten,
    // hence -1.
    EXPECT_EQ(l->CellToIndex(1, 4), 9);
    EXPECT_EQ(l->CellToIndex(2, 0), -1);
    int row = 0, column = 0;
    // Index 7 is row 7 / 5 = 1 and column 7 % 5 = 2.
    l->IndexToCell(7, row, column);
    EXPECT_EQ(QPoint(column, row), QPoint(2, 1));

    int shown = 0;
    l->showPhotoFile = [&](QWidget*, const QString&) { ++shown; };
    l->AddImage(Flat(67, 45, Qt::gray), 110);
    l->UpdateLayout();
    grid.show();
    // With eleven images, row 2, column 1 is index 11, one past the last.
    grid.SetCurrentCell(2, 1); // beyond the last image
    l->OpenSelected();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(boxes.isEmpty());

    // Makes image 1 the one being dragged in the checks below.
    grid.SetCurrentCell(0, 1);
    auto centre = [&](int r, int c) { return grid.visualRect(grid.model()->index(r, c)).center(); };
    // Dropping onto another image of the same grid is accepted.
    EXPECT_TRUE(l->GridDragOver(grid.viewport(), centre(1, 2)));
    EXPECT_FALSE(l->GridDragOver(grid.viewport(), centre(0, 1))); // onto itself
    EXPECT_FALSE(l->GridDragOver(grid.viewport(), centre(2, 3))); // an empty cell
    TDrawGrid other;
    EXPECT_FALSE(l->GridDragOver(other.viewport(), centre(1, 2))); // from another grid
}

TEST_F(PhotoListsTest, TheFullViewAndTheGallery) {
    auto l = list();
    add(*l, {file(u"a.jpg"_qs, Flat(1200, 800, Qt::red))});
    ASSERT_EQ(l->Count(), 1);
    QString shownFile;
    QSize shownSize;
    l->showPhotoFile = [&](QWidget*, const QString& name) {
        shownFile = name;
        shownSize = LoadPictureFile(name).size();
    };
    l->ShowImage(0);
    // 1200x800 scaled to the 900-wide view is 900x600.
    EXPECT_EQ(shownSize, QSize(900, 600));
    EXPECT_FALSE(shownFile.isEmpty());
    EXPECT_FALSE(QFile::exists(shownFile)); // a private file, gone afterwards

    // Once the cards plug their gallery in, it shows the record's photos from the one chosen.
    qint64 photoId = 0, objectId = 0;
    // While the scope lives, ShowImage hands the photo id and the owner id to the gallery service.
    // When the scope ends, it puts the previous services back.
    TEditingServices services;
    services.ShowObjectPhotoGallery = [&](QWidget*, DataClass dc, fb::Transaction&, qint64 photo,
                                          qint64 object) {
        EXPECT_EQ(dc, DC_FLAT);
        photoId = photo;
        objectId = object;
    };
    {
        TScopedEditingServices scopedEditingServices(services);
        l->ShowImage(0);
    }
    EXPECT_EQ(photoId, l->Items(0).Id);
    EXPECT_EQ(objectId, kFlat1);
}

TEST_F(PhotoListsTest, TheDetailListWiresItsButtons) {
    QPushButton save, remove, edit, addButton;
    // Photo type 1 with all four buttons builds; type 5 without buttons throws instead of
    // building.
    auto dvc = std::make_unique<TObjectPhotoDVC>(nullptr, &save, &remove, &edit, &addButton, 1, 0, DC_FLAT,
                                                 &grid, tr);
    EXPECT_THROW(TObjectPhotoDVC(nullptr, nullptr, nullptr, nullptr, nullptr, 5, 0, DC_FLAT, &grid, tr),
                 EInvalidArgument);
    // Gives the agency, agent and owner ids that Load and the insert rely on.
    dvc->SetBaseDetailInfo(1, kIvanov, kFlat1);
    ASSERT_TRUE(dvc->Load());
    EXPECT_TRUE(dvc->IsEmpty());
    const QString a = file(u"a.jpg"_qs, Flat(300, 200, Qt::red));
    // The add button goes through the list's AddImages, so the file dialog hook supplies the
    // answer.
    dvc->List().chooseFiles = [&](QWidget*) { return QStringList{a}; };
    addButton.click();
    EXPECT_FALSE(dvc->IsEmpty());
    EXPECT_TRUE(dvc->GetModified());
    EXPECT_TRUE(dvc->Save());
    dvc->SetModified(false);
    grid.SetCurrentCell(0, 0);
    // Answering No to the delete question keeps the photo and leaves the record unmodified.
    answers = {QMessageBox::No};
    remove.click();
    EXPECT_EQ(boxes, QStringList{u"Удалить?: Удалить изображение?"_qs});
    EXPECT_FALSE(dvc->GetModified());

    // Disabling the wrapper reaches the grid and the buttons.
    dvc->SetEnabled(false);
    EXPECT_FALSE(grid.isEnabled());
    EXPECT_FALSE(addButton.isEnabled());
    EXPECT_FALSE(save.isEnabled());
    dvc->SetEnabled(true);
    dvc->AfterClonePost(); // the ids are known: no complaint

    dvc.reset();
    boxes.clear();
    remove.click(); // the handlers went with the wrapper
    EXPECT_TRUE(boxes.isEmpty());
}

class ContactPhotoTest : public PhotoListsTest {};

TEST_F(ContactPhotoTest, RenditionsOfAContactAndACompany) {
    const struct {
        ::DataClass dc;
        QSize picture;
        QSize list, view, thumb, card;
    } cases[] = {
        {DC_CONTACT, {1000, 1000}, {21, 21}, {72, 72}, {37, 37}, {72, 72}},
        {DC_COMPANY, {2000, 400}, {47, 9}, {298, 60}, {155, 31}, {298, 60}},
    };
    QLabel image;
    // A square contact photo stays square at every size. The company's 5:1 logo keeps its shape:
    // 298 / 5 = 59.6 gives 60, and 47 / 5 = 9.4 gives 9.
    for (const auto& c : cases) {
        TContactPhoto photo(nullptr, kContact, c.dc, &image, tr);
        ASSERT_TRUE(
            photo.SetFromFile(file(u"p.jpg"_qs, Flat(c.picture.width(), c.picture.height(), Qt::cyan))));
        // Picture(0) to Picture(3) are the list, view, thumb and card renditions, in that order.
        EXPECT_EQ(photo.Picture(0).size(), c.list);
        EXPECT_EQ(photo.Picture(1).size(), c.view);
        EXPECT_EQ(photo.Picture(2).size(), c.thumb);
        EXPECT_EQ(photo.Picture(3).size(), c.card);
        EXPECT_TRUE(photo.Changed);
    }
}

TEST_F(ContactPhotoTest, SavingWritesOnlyChangesAndReplacesTheRow) {
    QLabel image;
    image.resize(100, 120);
    // Each opening builds a fresh TContactPhoto with its ids set and loads what tr holds for
    // kContact.
    auto open = [&] {
        auto p = std::make_unique<TContactPhoto>(nullptr, kContact, DC_CONTACT, &image, tr);
        p->AgencyId = 1;
        p->AgentId = kIvanov;
        p->Load();
        EXPECT_FALSE(p->HasError);
        return p;
    };
    auto photo = open();
    EXPECT_FALSE(photo->DeleteAction()->isEnabled());
    EXPECT_TRUE(photo->Save()); // untouched
    EXPECT_EQ(inTr(u"SELECT COUNT(*) FROM OBJECT_PHOTO"_qs).toInt(), 0);

    photo->chooseFile = [&](QWidget*) { return file(u"first.jpg"_qs, Flat(1000, 1000, Qt::red)); };
    // Choose takes the path from the hook, shows the picture in the label and enables delete.
    photo->Choose();
    EXPECT_TRUE(photo->DeleteAction()->isEnabled());
    EXPECT_FALSE(image.pixmap().isNull());
    ASSERT_TRUE(photo->Save());
    const qint64 first = photo->StoredPhotoId();
    // Committed so that the reopened photo reads it back.
    tr.commit();

    photo = open();
    EXPECT_EQ(photo->StoredPhotoId(), first);
    EXPECT_EQ(photo->Picture(1).size(), QSize(72, 72));
    // Replacing a stored photo inserts a new row and logs the old id in DELETE_DATA, so the
    // contact still has exactly one row.
    ASSERT_TRUE(photo->SetFromFile(file(u"second.jpg"_qs, Flat(800, 400, Qt::blue))));
    ASSERT_TRUE(photo->Save());
    const qint64 second = photo->StoredPhotoId();
    EXPECT_NE(second, first);
    EXPECT_EQ(
        inTr(QStringLiteral("SELECT COUNT(*) FROM OBJECT_PHOTO WHERE OBJECT_ID=%1").arg(kContact)).toInt(),
        1);
    // A new row gets position 1, photo type 1, data class 11 and LOCAL_CHANGE_TYPE 1.
    EXPECT_EQ(inTr(QStringLiteral(
                       "SELECT NPP || '/' || PHOTO_TYPE || '/' || DATA_CLASS || '/' || LOCAL_CHANGE_TYPE "
                       "FROM OBJECT_PHOTO WHERE ID=%1")
                       .arg(second))
                  .toString(),
              u"1/1/11/1"_qs);
    EXPECT_EQ(
        inTr(QStringLiteral(
                 "SELECT CAST(DATA_IDS AS VARCHAR(50)) FROM DELETE_DATA WHERE DATA_TABLE='OBJECT_PHOTO'"))
            .toString(),
        QString::number(first));
    tr.commit();

    photo = open();
    // Clear disables delete, and Save removes the row. The rollback below then undoes this for the
    // next step.
    photo->Clear();
    EXPECT_FALSE(photo->DeleteAction()->isEnabled());
    ASSERT_TRUE(photo->Save());
    EXPECT_EQ(photo->StoredPhotoId(), 0);
    EXPECT_EQ(
        inTr(QStringLiteral("SELECT COUNT(*) FROM OBJECT_PHOTO WHERE OBJECT_ID=%1").arg(kContact)).toInt(),
        0);
    tr.rollback();

    // A file that is no picture leaves everything as it was.
    photo = open();
    EXPECT_FALSE(photo->SetFromFile(files.filePath(u"missing.jpg"_qs)));
    EXPECT_FALSE(photo->Changed);
    // The view is still the second photo's: 800 x 400 scaled by 72 / 800 is 72 x 36.
    EXPECT_EQ(photo->Picture(1).size(), QSize(72, 36));
}

TEST_F(ContactPhotoTest, FailuresStopTheRecordsSave) {
    QLabel image;
    TContactPhoto photo(nullptr, kCompany, DC_COMPANY, &image, tr);
    photo.Load();
    ASSERT_TRUE(photo.SetFromFile(file(u"logo.jpg"_qs, Flat(400, 100, Qt::green))));
    EXPECT_THROW(photo.Save(), EInvalidData); // no agency or agent yet
    photo.AgencyId = 1;
    photo.AgentId = kIvanov;
    // A zero id from the generator makes Save fail with HasError set and one box shown, and
    // nothing is written.
    photo.newId = [] { return qint64(0); };
    EXPECT_FALSE(photo.Save());
    EXPECT_TRUE(photo.HasError);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(inTr(u"SELECT COUNT(*) FROM OBJECT_PHOTO"_qs).toInt(), 0);
}

} // namespace
} // namespace edtest
