/*
 * Tests the list of clients linked to a flat record: loading it, adding clients with or without a
 * status, reordering them by drag and drop, removing them, and writing the links to
 * OBJECT_CONTACT, plus the layout and height of one row. Make builds each view over the fixture's
 * grid with a fresh transaction and wraps its model in Qt's model tester, so every row change is
 * checked as it happens. SaveClients writes into that transaction, and the test commits it before
 * Links reads the table through a transaction of its own. Names and Links turn the list in memory
 * and the stored rows into strings that can be compared.
 */
#include "support/DemoIds.h"
#include "EditingFixture.h"

#include "editing/estate/ObjectContacts.h"
#include "framework/choice/DefaultStringEdit.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QComboBox>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>

using namespace edtest;

namespace {

constexpr qint64 kGusev = 1020000104;  // IVANOV's client, the seller of Кв-1
using dvtest::demo::kOrlov;
constexpr qint64 kNikitin = 1030000102; // PETROVA's client

// The client list of a record on a grid, every change of its model checked by Qt's model tester.
class ObjectContactsTest : public EditingTest {
protected:
    // Replaces tr on each call, which discards the previous transaction; the tester is parented to
    // the view, so it is deleted along with it.
    std::unique_ptr<TViewObjectContacts> Make(qint64 objectId) {
        tr = std::make_unique<fb::Transaction>(dm.Database);
        auto view = std::make_unique<TViewObjectContacts>(&grid, 1, objectId, DC_FLAT, *tr);
        new QAbstractItemModelTester(view->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     view.get());
        return view;
    }
    // Each entry is the name and the status text joined by a slash, in list order, e.g. "Гусев
    // П.И./Продавец".
    QStringList Names(TViewObjectContacts& view) {
        QStringList names;
        for (int i = 0; i < view.List().Count(); ++i)
            names << view.List().Item(i)->Name + u'/' + view.List().Item(i)->StatusText;
        return names;
    }
    // Gives each stored link as CONTACT_ID=CONTACT_STATUS_ID, ordered by NPP; it reads through its
    // own transaction on tdb, not tr, which is why the test commits tr before each call.
    QStringList Links(qint64 objectId) {
        QStringList links;
        fb::Transaction read(tdb.db());
        fb::Query q(read, QStringLiteral("SELECT CONTACT_ID || '=' || CONTACT_STATUS_ID FROM OBJECT_CONTACT WHERE "
                                         "DATA_CLASS=3 AND OBJECT_ID=%1 ORDER BY NPP")
                              .arg(objectId));
        q.open();
        while (q.next())
            links << q.field(0).asString();
        return links;
    }

    QTreeView grid;
    std::unique_ptr<fb::Transaction> tr;
};

} // namespace

// Takes one view through its whole life: load, a duplicate add, a cancelled and a refused status
// prompt, a drag, a save, then removing every row and saving again; ClientsModified stays false
// until a client is actually added.
TEST_F(ObjectContactsTest, ClientsAreAddedOnceReorderedAndWrittenWithTheRecord) {
    auto view = Make(kFlat1);
    ASSERT_TRUE(view->LoadClients()) << errorLog().toStdString();
    EXPECT_EQ(Names(*view), QStringList{"Гусев П.И./Продавец"});
    EXPECT_FALSE(view->ClientsModified());

    // Linked already: nothing changes.
    EXPECT_EQ(view->AddClient(1198, QStringLiteral("Покупатель"), kGusev), -1);
    EXPECT_FALSE(view->ClientsModified());

    // From the chooser (status 0) the status is asked; cancelled, nothing is added.
    auto cancel = WhenModalShows<TfmDefaultStringEdit>([](TfmDefaultStringEdit* dialog) { dialog->reject(); });
    // Status 0 makes AddClient ask for a status in a TfmDefaultStringEdit; the scripted reject
    // gives -1 and leaves only the one loaded row.
    EXPECT_EQ(view->AddClient(0, QString(), kOrlov), -1);
    EXPECT_EQ(view->List().Count(), 1);
    EXPECT_FALSE(view->ClientsModified());

    // OK without a status is refused; then a status of the offer side is chosen.
    QStringList offered;
    bool stayedOpen = false;
    auto choose = WhenModalShows<TfmDefaultStringEdit>([&](TfmDefaultStringEdit* dialog) {
        auto* combo = qobject_cast<QComboBox*>(dialog->Fields().GetItem(0)->Control());
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        dialog->btOK->click();
        stayedOpen = dialog->isVisible();
        combo->setCurrentIndex(int(offered.indexOf(QStringLiteral("Продавец"))));
        dialog->btOK->click();
    });
    // The result is the new row's index, 1 here, after Гусев; the first OK with an empty combo
    // keeps the dialog open and raises one error box, and the second picks Продавец from offered
    // statuses that do not include Покупатель.
    EXPECT_EQ(view->AddClient(0, QString(), kOrlov), 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes, QStringList{"Ошибка: Необходимо ввести поле 'Cтатус'"});
    EXPECT_TRUE(offered.contains("Продавец"));
    EXPECT_FALSE(offered.contains("Покупатель"));
    EXPECT_EQ(Names(*view), (QStringList{"Гусев П.И./Продавец", "Орлов А.В./Продавец"}));
    EXPECT_TRUE(view->ClientsModified());

    // Dragging the first onto the second: only its own rows, only onto a row other than the first.
    TObjectContactModel* model = view->Model();
    // The payload of row 0; it may not be dropped onto its own row, nor between rows under no
    // parent, and a payload from another model is refused.
    std::unique_ptr<QMimeData> first(model->mimeData({model->index(0)}));
    EXPECT_FALSE(model->canDropMimeData(first.get(), Qt::MoveAction, -1, -1, model->index(0)));
    EXPECT_FALSE(model->canDropMimeData(first.get(), Qt::MoveAction, 1, 0, QModelIndex()));
    TObjectContactList otherList;
    TObjectContactModel other(otherList);
    std::unique_ptr<QMimeData> foreign(other.mimeData({}));
    EXPECT_FALSE(model->canDropMimeData(foreign.get(), Qt::MoveAction, -1, -1, model->index(1)));
    // Dropping row 0 onto row 1 puts it after that row, so the order flips and ArgumentText
    // follows it as id=status pairs joined by '|'.
    EXPECT_TRUE(model->dropMimeData(first.get(), Qt::MoveAction, -1, -1, model->index(1)));
    EXPECT_EQ(Names(*view), (QStringList{"Орлов А.В./Продавец", "Гусев П.И./Продавец"}));
    EXPECT_EQ(view->List().ArgumentText(), QStringLiteral("%1=1189|%2=1189").arg(kOrlov).arg(kGusev));
    ASSERT_TRUE(view->SaveClients());
    tr->commit();
    EXPECT_EQ(Links(kFlat1), (QStringList{QStringLiteral("%1=1189").arg(kOrlov), QStringLiteral("%1=1189").arg(kGusev)}));

    // Removing them all leaves the record without clients.
    for (int i = 0; i < 2; ++i) {
        // Row 0 is focused on each pass because the previous removal moves the remaining row up to
        // it.
        grid.setCurrentIndex(model->index(0));
        view->RemoveFocusedClient();
    }
    EXPECT_EQ(model->rowCount(), 0);
    // An empty list gives an empty ArgumentText, and saving it leaves the record with no stored
    // links.
    EXPECT_EQ(view->List().ArgumentText(), QString());
    ASSERT_TRUE(view->SaveClients());
    tr->commit();
    EXPECT_EQ(Links(kFlat1), QStringList());
    EXPECT_EQ(errorLog(), QString());
}

// Adds Никитин as a second linked client; IVANOV sees both, while PETROVA, reloading the same
// view, sees only Никитин.
TEST_F(ObjectContactsTest, AColleagueWithoutFullViewOfTheRecordSeesOnlyTheClientsHeMaySee) {
    Sql(QStringLiteral("INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID, CONTACT_STATUS_ID, NPP) "
                       "VALUES (3, %1, %2, 1189, 2)")
            .arg(kFlat1)
            .arg(kNikitin));
    auto view = Make(kFlat1);
    ASSERT_TRUE(view->LoadClients());
    EXPECT_EQ(Names(*view), (QStringList{"Гусев П.И./Продавец", "Никитин О.А./Продавец"}));
    // LoadClients runs again after the login changes, so the same view rereads the list with
    // PETROVA's rights.
    Login(kPetrova);
    ASSERT_TRUE(view->LoadClients());
    EXPECT_EQ(Names(*view), QStringList{"Никитин О.А./Продавец"});
}

// Lays out one row 300 wide with 4 as the last argument; without a picture, the phones sit 1+2
// below the name and the height ends 2 below one text line.
TEST_F(ObjectContactsTest, ARowIsAsTallAsItsTextOrItsThumbnail) {
    TObjectContact contact;
    contact.StatusText = QStringLiteral("Продавец");
    contact.Name = QStringLiteral("Гусев Павел Ильич");
    contact.PhoneMobile = QStringLiteral("+7 (913) 503-33-33");
    const QFont font;
    const int line = QFontMetrics(font).height();
    TObjectContactRowLayout plain = LayoutObjectContactRow(contact, font, 300, 4);
    EXPECT_TRUE(plain.Thumbnail.isNull());
    EXPECT_EQ(plain.Phones.top(), plain.Name.bottom() + 1 + 2);
    EXPECT_EQ(plain.Height, plain.Phones.top() + line + 2);

    // The picture is four lines tall, taller than the single phone line, so the picture and not
    // the text decides the height: it sits at x 300-40-2=258, level with the phones, and narrows
    // them by 42.
    QImage picture(40, 4 * line, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    contact.SetThumbnailJpeg(jpeg);
    TObjectContactRowLayout withPhoto = LayoutObjectContactRow(contact, font, 300, 4);
    EXPECT_EQ(withPhoto.Thumbnail, QRect(300 - 40 - 2, plain.Phones.top(), 40, 4 * line));
    EXPECT_EQ(withPhoto.Height, plain.Phones.top() + 4 * line + 2);
    EXPECT_EQ(withPhoto.Phones.width(), plain.Phones.width() - 42);

    // Bytes that are no picture show none.
    contact.SetThumbnailJpeg("not a picture");
    EXPECT_EQ(LayoutObjectContactRow(contact, font, 300, 4).Height, plain.Height);
}
