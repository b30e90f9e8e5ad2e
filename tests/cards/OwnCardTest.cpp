// The private advert card on the demo agency with the adverts of fixtures/040-own-cards.sql: the
// silver mark of the first opening, the lines on screen and in a PDF, the map lines, the marks
// sent to the server and the records made from an advert.
#include "CardTestFixture.h"

#include "cards/CardFormObject.h"
#include "cards/CardOwn.h"
#include "core/ui/MainServices.h"
#include "framework/adverts/ViewOwn.h"
#include "framework/choice/DefaultStringEdit.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/objects/ObjectServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr qint64 kFlatAdvert = 2300901;     // for sale on Ленина 5, a flat to buy offered in exchange
constexpr qint64 kWanted = 2300902;   // a flat to buy on Советская 3
constexpr qint64 kVillage = 2300903;  // for sale, no street address
constexpr qint64 kDacha = 2500901;

// The list view of an advert class as the window manager sees it: the rows it was asked to re-read.
class TSpyList : public TViewFormBase {
public:
    // Passes no parent. Refresh does nothing, so only RefreshObject calls are recorded. They are
    // kept in call order with duplicates, which lets a test see the same advert re-read twice.
    TSpyList(TFormManager* manager, DataClass dc) : TViewFormBase(manager, dc, nullptr) {}
    void Refresh(int, bool) override {}
    void RefreshObject(qint64 id) override { refreshed << id; }
    QList<qint64> refreshed;
};

// The form that the fake CreateEditForm factory hands back. ObjectId returns 0, so the manager
// gets an editor with no stored record behind it.
class TFakeEditor : public TEditFormBase {
public:
    TFakeEditor(TFormManager* manager, DataClass dc) : TEditFormBase(manager, dc, nullptr) {}
    qint64 ObjectId() const override { return 0; }
};

// One call the card made to RunSendOwnAdvertMark. The tests compare type with 1 for the sold mark,
// 2 for the agency mark and 5 for the shared phone, and text with the entered answer.
struct Mark {
    DataClass dc;
    int type;
    qint64 id;
    QString text;
};

class OwnCardTest : public cardtest::CardFixture {
protected:
    // The spy list is added to the manager before any card opens, so the refresh made on a first
    // opening is seen. The server mark call, photo loading, edit form creation and new contact
    // adder are all replaced with recorders that fill the fixture's lists.
    void SetUp() override {
        CardFixture::SetUp();
        list = new TSpyList(manager.get(), DC_OWN_FLAT);
        manager->Add(list);
        TObjectListServices objects = ObjectListServices();
        // Returns serverAccepts, so a test sets it to false before a click to have the server
        // refuse that mark.
        objects.RunSendOwnAdvertMark = [this](QWidget*, DataClass dc, int type, qint64 id, const QString& text) {
            marks << Mark{dc, type, id, text};
            return serverAccepts;
        };
        objects.RunLoadObjectPhotos = [this](QWidget*, const QString& table, const QString& ids, bool foreign) {
            // Records the table and ids as one string, for example "OWN_PHOTO 2300911|2300912". "
            // foreign" is appended only when the flag is set.
            photoLoads << table + u' ' + ids + (foreign ? QStringLiteral(" foreign") : QString());
            return true;
        };
        SetObjectListServices(objects);
        TFormFactories factories = FormFactories();
        factories.CreateEditForm = [this](TFormManager& m, DataClass dc, bool, DataClass sourceDc, qint64 sourceId,
                                          qint64 id) -> TEditFormBase* {
            // A nonzero id gives "edit <dc> <id>", and a zero id gives "new <dc> from <sourceDc>
            // <sourceId>", for example "new 4 from 23 2300902".
            opened << (id != 0 ? QStringLiteral("edit %1 %2").arg(dc).arg(id)
                                : QStringLiteral("new %1 from %2 %3").arg(dc).arg(sourceDc).arg(sourceId));
            return new TFakeEditor(&m, dc);
        };
        SetFormFactories(factories);
        // The adder is static, so TearDown resets it to an empty function. Otherwise a lambda
        // capturing this would outlive the fixture.
        TfmCardOwn::SetNewContactAdder([this](TEditFormBase* editor, qint64 status, const QString& phones) {
            // Formats the status, the phones and the editor's data class, for example "client 1198
            // +7 913 555-33-44 for 4".
            clients << QStringLiteral("client %1 %2 for %3").arg(status).arg(phones).arg(editor->GetDataClass());
        });
    }
    void TearDown() override {
        TfmCardOwn::SetNewContactAdder({});
        CardFixture::TearDown();
    }
    TfmCardOwn* advert(DataClass dc, qint64 id) { return open<TfmCardOwn>(dc, id); }
    // Tests read this count before and after a mark to see whether the advert was taken into work.
    qint64 fromOwnRows(qint64 id) {
        return count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_FROM_OWN WHERE OWN_ID=%1").arg(id));
    }
    // Answers the next input dialog with a text, or cancels it.
    static void answer(const QString& caption, const QString& value, bool ok) {
        // Queued with zero delay, so it runs inside the event loop of the modal dialog opened by
        // the next call. It must therefore be called before the click that opens the dialog. It
        // checks the title, fills the first field and presses OK or Cancel.
        QTimer::singleShot(0, [caption, value, ok] {
            auto* dialog = qobject_cast<TfmDefaultStringEdit*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), caption);
            qobject_cast<QLineEdit*>(dialog->Fields().GetItem(0)->Control())->setText(value);
            (ok ? dialog->btOK : dialog->btCancel)->click();
        });
    }

    TSpyList* list = nullptr;
    bool serverAccepts = true;
    QList<Mark> marks;
    QStringList photoLoads, clients;
    TScopedObjectListServices scopedObjectListServices;
};

// The card is looked up as agent 102 and data class 23, the class that DC_OWN_FLAT stands for
// here.
TEST_F(OwnCardTest, TheFirstOpeningMarksTheAdvertSilverOnce) {
    const QString marked =
        QStringLiteral("SELECT COUNT(*) FROM OBJECT_MARK WHERE AGENT_ID=102 AND DATA_CLASS=23 AND OBJECT_ID=%1");
    const int silver = QColorToStoredColor(QColor(192, 192, 192));
    ASSERT_EQ(count(marked.arg(kWanted)), 0);
    // The first opening writes one silver mark and asks the list to re-read that row once. It
    // loads no photos for this advert.
    TfmCardOwn* card = advert(DC_OWN_FLAT, kWanted);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(count(marked.arg(kWanted) + QStringLiteral(" AND MARK_COLOR=%1").arg(silver)), 1);
    EXPECT_EQ(list->refreshed, QList<qint64>{kWanted});
    EXPECT_TRUE(photoLoads.isEmpty());

    list->refreshed.clear();
    // Reopening finds the stored mark, so no row is added and no refresh is asked. The card still
    // shows the silver colour.
    card = reopen<TfmCardOwn>(DC_OWN_FLAT, kWanted);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(count(marked.arg(kWanted)), 1);
    EXPECT_TRUE(list->refreshed.isEmpty());
    EXPECT_EQ(card->MarkColor, silver);

    // The photos without their view pictures are fetched, and the list re-read for them too.
    list->refreshed.clear();
    ASSERT_NE(advert(DC_OWN_FLAT, kFlatAdvert), nullptr);
    EXPECT_EQ(photoLoads, QStringList{QStringLiteral("OWN_PHOTO 2300911|2300912")});
    // Two refreshes of one id: one from the first-opening mark and one after the photo load.
    EXPECT_EQ(list->refreshed, (QList<qint64>{kFlatAdvert, kFlatAdvert}));
}

TEST_F(OwnCardTest, AnOfferAdvertShowsItsLinesStripAndMap) {
    TfmCardOwn* card = advert(DC_OWN_FLAT, kFlatAdvert);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Объявление 2300901"));
    EXPECT_EQ(card->WindowSizeKey(), QStringLiteral("CARD_OWN"));
    // The screen text uses CRLF between rows and a tab between a label and its value.
    const QString all = text(card);
    for (const char* line : {"Объявление 2300901, Квартира, Продажа", "Имя:\tМария", "Телефон:\t+7913555-11-22",
                             "Ссылка на объявление:\thttps://www.realty.example/flat/2300901",
                             "Продам двушку у парка, звоните 8 913 555-11-22", "Посмотреть на карте",
                             "Панорама здания (просмотр улиц)", "\r\nНовостройка\r\n"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(line))) << line << "\n" << all.toStdString();
    // The spacer rows (one no-break space) under the map lines and around the advert's contact.
    const QString spacer = QStringLiteral("\r\n\u00A0\r\n");
    for (const QString& around : {QStringLiteral("Панорама здания (просмотр улиц)") + spacer,
                                  spacer + QStringLiteral("Имя:\tМария"),
                                  QStringLiteral("Телефон:\t+7913555-11-22") + spacer})
        EXPECT_TRUE(all.contains(around)) << around.toStdString() << "\n" << all.toStdString();
    // In the Word text the spacer row becomes a tab and a no-break space, directly before the
    // contact row.
    EXPECT_TRUE(documentText(card, cdfWord).contains(QStringLiteral("\t\u00A0\r\nИмя:\tМария")));
    // The exchange and the record made from the advert; the advert only taken into work is not listed.
    auto* exchange = item<TCardOwnExchange>(card);
    ASSERT_NE(exchange, nullptr);
    // Only one exchange line, and it names kWanted's advert.
    ASSERT_EQ(exchange->Lines.size(), 1);
    EXPECT_TRUE(exchange->Lines[0].startsWith(QStringLiteral("ОБМЕН:\nОбъявление - квартира № 2300902")))
        << exchange->Lines[0].toStdString();
    auto* created = item<TCardObjectFromOwn>(card);
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->Ids.count(), 1);
    // The single record created from this advert. Its line opens it as class 3 for editing.
    EXPECT_EQ(created->Ids.GetId(0), 1020000108);
    EXPECT_TRUE(created->Lines[0].startsWith(QStringLiteral("Объект - квартира"))) << created->Lines[0].toStdString();
    created->OpenLine(card, 0);
    EXPECT_EQ(opened.last(), QStringLiteral("edit 3 1020000108"));
    // The exchange line opens that advert's card.
    exchange->OpenLine(0);
    // Opening the exchange line registers a card for kWanted with the manager.
    EXPECT_NE(manager->FindForm(TFormManager::CardKind, DC_OWN_FLAT, kWanted), nullptr);
    // The strip beside the tree, and the map of the address.
    EXPECT_TRUE(card->PhotoGrid()->isVisibleTo(card));
    EXPECT_EQ(card->PhotoGrid()->objectName(), QStringLiteral("gdFirstImages"));
    ASSERT_NE(card->PhotoStrip(), nullptr);
    EXPECT_EQ(card->PhotoStrip()->Map, card->MapItem());
    EXPECT_EQ(card->CreateObjectButton()->text(), QStringLiteral("Создать объект"));
    // For an advert with a street address the map opens at zoom 16, in mode 1, on the card's
    // StreetAddressText.
    EXPECT_EQ(card->MapZoom, 16);
    card->ShowAdvertOnMap();
    ASSERT_EQ(maps.size(), 1);
    EXPECT_EQ(maps[0].Caption, QStringLiteral("Объявление на карте"));
    EXPECT_EQ(maps[0].InitialLocation, card->StreetAddressText);
    EXPECT_EQ(maps[0].Mode, 1);
}

// "Выделить цветом" starts at the advert's colour and stores the choice for the user; cancelled,
// nothing changes. "Сообщения" opens the advert's messages.
TEST_F(OwnCardTest, TheMarkColourAndTheMessagesOfTheAdvert) {
    TfmCardOwn* card = advert(DC_OWN_FLAT, kFlatAdvert);
    ASSERT_NE(card, nullptr);
    const QString stored =
        QStringLiteral("SELECT MARK_COLOR FROM OBJECT_MARK WHERE AGENT_ID=102 AND DATA_CLASS=23 AND OBJECT_ID=%1")
            .arg(kFlatAdvert);
    list->refreshed.clear();
    QColor offered;
    bool choose = true;
    // The chooser is given the current colour by reference and overwrites it with blue. It returns
    // choose, so false acts as a cancel. It is static, hence the reset at the end.
    TCardFormObject::SetColorChooser([&](QWidget*, QColor& color) {
        offered = color;
        color = QColor(0, 128, 255);
        return choose;
    });
    card->MarkAction->trigger();
    EXPECT_EQ(offered, QColor(192, 192, 192)) << "the silver of the first opening";
    // This query selects MARK_COLOR, not a count, so count returns the stored colour itself.
    EXPECT_EQ(count(stored), QColorToStoredColor(QColor(0, 128, 255)));
    EXPECT_EQ(card->MarkColor, QColorToStoredColor(QColor(0, 128, 255)));
    EXPECT_EQ(list->refreshed, QList<qint64>{kFlatAdvert});
    choose = false;
    card->MarkAction->trigger();
    EXPECT_EQ(offered, QColor(0, 128, 255));
    // After the cancel there is still only the one refresh and no message box, and the offered
    // colour shows the earlier choice was kept.
    EXPECT_EQ(list->refreshed.size(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    TCardFormObject::SetColorChooser({});

    // The services are swapped only around the trigger and restored straight after. This keeps a
    // fake that captures locals from staying installed.
    const TMainServices saved = MainServices();
    TMainServices fake = saved;
    QStringList messages;
    fake.ShowObjectComments = [&](QWidget* owner, int dc, qint64 id) {
        // Writes 1 when the owner is the card, then the class and the id, for example "1 23
        // 2300901".
        messages << QStringLiteral("%1 %2 %3").arg(owner == card).arg(dc).arg(id);
    };
    SetMainServices(fake);
    card->MessagesAction->trigger();
    SetMainServices(saved);
    EXPECT_EQ(messages, QStringList{QStringLiteral("1 23 %1").arg(kFlatAdvert)});
}

// Collects the URLs QDesktopServices would open, through handlers registered per scheme. The slot
// name matches the "open" given to setUrlHandler. Q_OBJECT needs the moc include at the end of the
// file.
class OwnUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The advert's link and the street view are the server's texts: only web pages open.
TEST_F(OwnCardTest, TheLinkAndTheStreetViewOpenOnlyAsWebPages) {
    OwnUrlCatcher catcher;
    // The file scheme is caught too, so passing on the file link would show up in urls.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    // Before opening, the advert is given a file-scheme link and a street name containing ? and #.
    sql(QStringLiteral("UPDATE OWN_FLAT SET EXTERNAL_URL='file:///etc/passwd', STREET_NAME='Ленина?q=1#x' WHERE ID=%1")
            .arg(kFlatAdvert));
    TfmCardOwn* card = advert(DC_OWN_FLAT, kFlatAdvert);
    ASSERT_NE(card, nullptr);
    TCardItem* link = card->CardData()->FindItem(QStringLiteral("EXTERNAL_URL"));
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->OnClick);
    link->OnClick(card->Tree());
    // The file link reaches no handler, and one message box is shown in its place.
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_EQ(boxes.size(), 1);
    card->ShowStreetView();
    // The handlers are removed before the ASSERTs, so a failing check cannot leave them
    // registered.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(catcher.urls.size(), 1);
    const QUrl url = catcher.urls[0];
    // The ? and # of the street name became neither a query nor a fragment of the https street
    // view URL.
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());
    EXPECT_TRUE(url.path().startsWith(QStringLiteral("/maps/place/") + card->MapLocationText)) << url.toString().toStdString();
}

// A presentation: the text without phones, no contact name, no link, the user's own contacts.
TEST_F(OwnCardTest, APdfCarriesTheTextWithoutPhonesAndTheUsersContacts) {
    TfmCardOwn* card = advert(DC_OWN_FLAT, kFlatAdvert);
    ASSERT_NE(card, nullptr);
    // The cdfPdf text is the presentation form of the card.
    const QString pdf = documentText(card, cdfPdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Продам двушку у парка"))) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QStringLiteral("555-11-22"))) << pdf.toStdString();
    for (const char* line : {"Имя:", "Мария", "Ссылка на объявление:", "realty.example", "Отметка оператора:",
                             "Созданный объект:"})
        EXPECT_FALSE(pdf.contains(QString::fromUtf8(line))) << line << "\n" << pdf.toStdString();
    // A Контакты section carries the name and phone of user 102.
    EXPECT_TRUE(pdf.contains(QStringLiteral("== Контакты\r\n\t") + GetUserName(102))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("\t") + GetUserPhone(102))) << pdf.toStdString();
    // The Word text keeps the advert's contact row and has no Контакты section.
    const QString word = documentText(card, cdfWord);
    EXPECT_TRUE(word.contains(QStringLiteral("Имя:\tМария"))) << word.toStdString();
    EXPECT_FALSE(word.contains(QStringLiteral("Контакты"))) << word.toStdString();
}

TEST_F(OwnCardTest, AnAdvertWithoutStreetAddressHasNoMapLines) {
    TfmCardOwn* card = advert(DC_OWN_FLAT, kVillage);
    ASSERT_NE(card, nullptr);
    const QString all = text(card);
    EXPECT_FALSE(all.contains(QStringLiteral("Посмотреть на карте"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Панорама здания"))) << all.toStdString();
    // With no address there is no map item. The photo strip still exists, but with no map.
    EXPECT_EQ(card->MapItem(), nullptr);
    ASSERT_NE(card->PhotoStrip(), nullptr);
    EXPECT_EQ(card->PhotoStrip()->Map, nullptr);
}

TEST_F(OwnCardTest, ADemandAdvertCreatesADemandWithTheBuyerStatus) {
    TfmCardOwn* card = advert(DC_OWN_FLAT, kWanted);
    ASSERT_NE(card, nullptr);
    // A demand advert hides the photo grid, has no strip, and its button makes a demand instead of
    // an object.
    EXPECT_FALSE(card->PhotoGrid()->isVisibleTo(card));
    EXPECT_EQ(card->PhotoStrip(), nullptr);
    EXPECT_EQ(card->CreateObjectButton()->text(), QStringLiteral("Создать заявку"));
    // The new record is class 4 with source 23/kWanted. The advert's phone and a status go to the
    // contact adder. The card stays open and is marked Changed.
    card->CreateObjectButton()->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("new 4 from 23 %1").arg(kWanted)});
    EXPECT_EQ(clients, QStringList{QStringLiteral("client 1198 +7 913 555-33-44 for 4")});
    EXPECT_TRUE(card->Changed);
    EXPECT_TRUE(card->isVisible());
    // The list is re-read, with its counts, when the card closes after a change.
    list->refreshed.clear();
    // Closing the changed card re-reads kWanted's row once.
    card->close();
    EXPECT_EQ(list->refreshed, QList<qint64>{kWanted});
    // Lets events still pending from the close run before the next card opens.
    QCoreApplication::processEvents();

    // A dacha becomes land; an offer's client is its owner.
    TfmCardOwn* dacha = advert(DC_OWN_HOUSE, kDacha);
    ASSERT_NE(dacha, nullptr);
    // The house advert reports IsDacha, and its new record is class 9 with source 25.
    EXPECT_TRUE(dacha->IsDacha);
    clients.clear();
    dacha->CreateObjectButton()->click();
    EXPECT_EQ(opened.last(), QStringLiteral("new 9 from 25 %1").arg(kDacha));
    EXPECT_EQ(clients, QStringList{QStringLiteral("client 1189 +7 913 555-77-88 for 9")});
    // Each row holds a class, then the results for (true, false), (false, false) and (false,
    // true). For 23, the values 3 and 4 match the classes opened above from the offer and demand
    // adverts.
    const int table[][4] = {{21, 1, 2, 2}, {23, 3, 4, 4}, {25, 5, 6, 10}, {27, 7, 8, 8}, {29, 9, 10, 10}};
    for (const auto& r : table) {
        EXPECT_EQ(TfmCardOwn::NewRecordDataClass(r[0], true, false), r[1]) << r[0];
        EXPECT_EQ(TfmCardOwn::NewRecordDataClass(r[0], false, false), r[2]) << r[0];
        EXPECT_EQ(TfmCardOwn::NewRecordDataClass(r[0], false, true), r[3]) << r[0];
    }
}

TEST_F(OwnCardTest, TheMarksReachTheServerAndTakeTheAdvertIntoWork) {
    // Baseline taken before any mark, since the fixture may already hold rows.
    const qint64 rows = fromOwnRows(kFlatAdvert);
    // Refused: nothing written, the card stays.
    serverAccepts = false;
    TfmCardOwn* card = advert(DC_OWN_FLAT, kFlatAdvert);
    ASSERT_NE(card, nullptr);
    // Even when refused, the sold mark is sent once with type 1, the id and the class. No row is
    // written and the card stays open.
    card->findChild<QPushButton*>(QStringLiteral("btMarkSold"))->click();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].type, 1);
    EXPECT_EQ(marks[0].id, kFlatAdvert);
    EXPECT_EQ(marks[0].dc, DC_OWN_FLAT);
    EXPECT_EQ(fromOwnRows(kFlatAdvert), rows);
    EXPECT_TRUE(card->isVisible());

    // "Это агентство" cancelled sends nothing; answered, it sends the name.
    serverAccepts = true;
    answer(QStringLiteral("Наименование агентства"), QStringLiteral("Квартал"), false);
    card->btMarkAgencyClick();
    // The cancelled dialog sends nothing, so only the first mark is stored.
    EXPECT_EQ(marks.size(), 1);
    // "Поделиться номером собственника": the number, nothing written, the card stays.
    answer(QStringLiteral("Поделиться номером собственника"), QStringLiteral("+7 913 000-99-99"), true);
    card->btMarkRealPhoneClick();
    ASSERT_EQ(marks.size(), 2);
    // Type 5 carries the entered number. It writes no row and leaves Changed false.
    EXPECT_EQ(marks[1].type, 5);
    EXPECT_EQ(marks[1].text, QStringLiteral("+7 913 000-99-99"));
    EXPECT_EQ(fromOwnRows(kFlatAdvert), rows);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(card->Changed);

    answer(QStringLiteral("Наименование агентства"), QStringLiteral("Квартал"), true);
    // QPointer turns null if the card is deleted, so the later check accepts a deleted card or a
    // hidden one.
    QPointer<TfmCardOwn> closing = card;
    card->btMarkAgencyClick();
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks[2].type, 2);
    EXPECT_EQ(marks[2].text, QStringLiteral("Квартал"));
    // An accepted agency mark is type 2 with the name. It adds one OBJECT_FROM_OWN row and closes
    // the card.
    EXPECT_EQ(fromOwnRows(kFlatAdvert), rows + 1);
    EXPECT_TRUE(!closing || !closing->isVisible());

    // "Уже продано" accepted: one row of the taken advert, and the card closes.
    card = advert(DC_OWN_FLAT, kWanted);
    ASSERT_NE(card, nullptr);
    const qint64 wanted = fromOwnRows(kWanted);
    closing = card;
    card->findChild<QPushButton*>(QStringLiteral("btMarkSold"))->click();
    // An accepted sold mark adds one row for kWanted, with no target record (class 0, object 0),
    // processed, local change type 1, agent 102.
    EXPECT_EQ(fromOwnRows(kWanted), wanted + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_FROM_OWN WHERE OWN_ID=%1 AND DATA_CLASS=0 AND "
                                   "OBJECT_ID=0 AND PROCESSED=1 AND LOCAL_CHANGE_TYPE=1 AND AGENT_ID=102")
                        .arg(kWanted)),
              1);
    EXPECT_TRUE(!closing || !closing->isVisible());
}

} // namespace

#include "OwnCardTest.moc"
