// The cards of records owned by an agent: what a viewer sees of another agency's record, the
// detail lines, the object card's toolbar, the transfer of rights and the contact and company
// cards, on the demo agency with the records of fixtures/.
#include "support/DemoIds.h"
#include "support/StandInForms.h"
#include "support/TestDatabase.h"

#include "cards/CardContact.h"
#include "cards/CardDataObject.h"
#include "cards/CardFormFactory.h"
#include "cards/CardFormObject.h"
#include "cards/CardObjectDetail.h"
#include "cards/Cards.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "core/ui/MessageDialog.h"
#include "editing/details/ObjectFiles.h"
#include "editing/phones/CloudPbx.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using dvtest::demo::kFlat1;
// Used to show that a level's fields decide what a viewer of another agency's record sees.
constexpr qint64 kForeignLevel = 2010009010; // the other agency's flat with level 9001
constexpr qint64 kForeignNone = 2010009011;  // the other agency's flat without a level
constexpr qint64 kClient = 1020009001;       // ИВАНОВ's client linked to Кв-1
// An own client linked to no offer, so its card has no offer group and its messages command stays
// disabled.
constexpr qint64 kClientNoOffers = 1020009002;
constexpr qint64 kPetrovaClient = 1030009003; // with a photo lacking its view picture
// The company whose card lists its employees.
constexpr qint64 kCompany = 1020009005;
// A client of the other agency linked to the same flat as the own client, shown as a plain line
// that opens nothing.
constexpr qint64 kForeignClient = 2010009007;
// The flat whose three messages are processed, other and fresh, in that order.
constexpr qint64 kMessagesRecord = 1020009099;

// Registered as the QDesktopServices handler for a scheme. The slot name passed there must be
// "open". The urls list records each address handed over instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList urls;
public slots:
    void open(const QUrl& url) { urls << url.toString(); }
};

// A flat card of a few lines, as the offer cards build theirs.
class TTestEstateCard : public TCardFormEstate {
    Q_OBJECT
public:
    using TCardFormEstate::TCardFormEstate;
    // Adds the comment flag and the viewer's mark colour to the flat row. The SQL names
    // :DATA_CLASS, :DBUSER_ID and :ID as parameters.
    void SetSelectSql() override {
        DataSet()->setSql(QStringLiteral(
            "SELECT m.*, cmnt.have have_comment, om.MARK_COLOR FROM FLAT m "
            "LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1 "
            "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID "
            "WHERE m.ID = :ID"));
    }
    // Two groups of one field each, then the contact, agent and comment lines. The level tests
    // rely on this short list: with only ROOM_COUNT open, just the first group and its field
    // remain.
    void BuildItems() override {
        TCardData& c = *CardData();
        c.AddGroup(QStringLiteral("Квартира"));
        c.AddField(QStringLiteral("ROOM_COUNT"), QStringLiteral("Комнат:"));
        c.AddGroup(QStringLiteral("Адрес"));
        c.AddField(QStringLiteral("ADDRESS_NOTE"), QStringLiteral("Адрес:"));
        AddContactsLine();
        AddAgentLines();
        AddCommentsLine();
    }
};

// The cloud PBX of the tests: the numbers it was asked to call.
class FakePbx : public TCloudPBX {
public:
    // Each number Call received, in order, so a test can see which numbers were actually dialled.
    QStringList calls;
    quint8 GetState() const override { return StateOk; }
    QString GetStateText() const override { return {}; }
    void Call(const QString& phone) override { calls << phone; }
    bool UsesUrl() const override { return false; }
    bool UsesToken() const override { return false; }
    QString ClassName() const override { return QStringLiteral("FakePbx"); }
};

// Each test gets a fresh copy of the demo database with the fixture scripts run in. Every global
// hook it replaces is put back in TearDown.
class ObjectCardTest : public ::testing::Test {
protected:
    // The order matters. The log folder is set first so that errors while loading are caught. The
    // fixtures are committed before the database is opened, and the user is set before the agency
    // and references load.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        {
            fb::Transaction tr(tdb.db());
            fb::ScriptRunner runner(tr);
            for (const QString& file :
                 fb::scriptFiles({dvtest::sourceRoot() + QStringLiteral("/tests/cards/fixtures")}))
                runner.runFile(file);
            // The transaction is committed only if it is still active once the scripts have run.
            if (tr.isActive())
                tr.commit();
        }
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        // The Id is set before LoadCurrentUser(102), and user 102 stays the viewer unless a test
        // switches users.
        CurrentUser().Id = 102;
        ASSERT_TRUE(dm.LoadCurrentUser(102));
        ASSERT_TRUE(dm.LoadAgency());
        references.LoadAll();
        TReferenceList::setInstance(&references);
        // Level 9001 opens only ROOM_COUNT of flats. This is the level the other agency's flat
        // kForeignLevel carries.
        TPublicLevel* level = levels.Add();
        level->ID = 9001;
        level->DATA_CLASS = DC_FLAT;
        level->Fields = QStringLiteral("|ROOM_COUNT|");
        TPublicLevelList::setInstance(&levels);
        // Each message box is recorded as "caption: text" and answered Ok, so no dialog waits for
        // a click.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        // The factories are cleared before RegisterCards. The test card is registered after it, so
        // a flat card uses TTestEstateCard.
        SetFormFactories({});
        RegisterCards();
        TCardFormFactory::RegisterForm(QStringLiteral("TfmCardFlat"), CardFormCreator<TTestEstateCard>());
        TFormFactories factories = FormFactories();
        // The editor factory only records "edit <class> <id>" and returns null, so no editor
        // window opens.
        factories.CreateEditForm = [this](TFormManager&, DataClass dc, bool, DataClass, qint64, qint64 id)
            -> TEditFormBase* {
            opened << QStringLiteral("edit %1 %2").arg(dc).arg(id);
            return nullptr;
        };
        factories.ObjectAllowEdit = [](fb::Transaction&, DataClass, int, qint64) { return true; };
        SetFormFactories(factories);
        manager = std::make_unique<TFormManager>(&main, nullptr, nullptr, nullptr, nullptr);
        // The real services are kept so TearDown can restore them. Each fake below only records
        // its call and returns true.
        services = ObjectListServices();
        TObjectListServices fake = services;
        fake.RunLoadObjectPhotos = [this](QWidget*, const QString& table, const QString& ids, bool foreign) {
            sync << QStringLiteral("photos %1 %2 %3").arg(table, ids).arg(foreign);
            return true;
        };
        fake.RunTransferRights = [this](QWidget*) {
            sync << QStringLiteral("transfer");
            return true;
        };
        fake.RunDownloadChanges = [this](QWidget*) {
            sync << QStringLiteral("download");
            return true;
        };
        // The rights recipient is always user 103, as the "rights 102>103" line expects.
        fake.ChooseRightsRecipient = [](QWidget*, DataClass) { return 103; };
        fake.ChangeObjectsRights = [this](fb::Transaction&, int userId, int receiverId, const TChangeRights& changes,
                                          bool) {
            sync << QStringLiteral("rights %1>%2 %3").arg(userId).arg(receiverId).arg(ChangeRightsText(changes));
            return true;
        };
        SetObjectListServices(fake);
        // The contact rights dialog records the ids it is offered and returns 2 without showing
        // anything.
        TCardFormObject::SetContactRightsDialog(
            [this](QWidget*, fb::Transaction&, DataClass, TChangeRights&, int, const QString& ids, qint64) {
                sync << QStringLiteral("contacts ") + ids;
                return 2;
            });
        // The message about attached clients is switched on, so the first rights transfer shows
        // it.
        UserSettings().ShowChangeRightObjectContact = true;
    }
    // Open forms are deleted while their manager still exists. Then each hook is reset, so the
    // next test starts from defaults.
    void TearDown() override {
        for (TDVForm* f : manager ? manager->Forms() : QList<TDVForm*>())
            delete f;
        manager.reset();
        TCardFormFactory::RegisterForm(QStringLiteral("TfmCardFlat"), {});
        SetObjectListServices(services);
        TCardFormObject::SetContactRightsDialog({});
        TCardFormObject::SetColorChooser({});
        SetMessageDlgAnswerer({});
        SetCardDocumentMakers({});
        SetMessageBoxAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
        UserSettings() = TUserSettings();
    }

    // processEvents lets the work queued while the card opens run first, such as the photo
    // download recorded in sync.
    TCardFormObject* open(DataClass dc, qint64 id) {
        auto* card = dynamic_cast<TCardFormObject*>(manager->OpenCard(nullptr, dc, id));
        QCoreApplication::processEvents();
        return card;
    }
    // Every row of the card as its clipboard text gives it.
    static QString text(TCardForm* card) { return card->CardData()->GetAllText(); }
    // Returns the first row whose ItemObject is of type T, or null when the card has none.
    template <class T>
    static T* item(TCardForm* card) {
        TCardData* data = card->CardData();
        for (int i = 0; i < data->GetCount(); ++i)
            if (auto* found = dynamic_cast<T*>(data->GetItem(i)->ItemObject.get()))
                return found;
        return nullptr;
    }
    // Finds a toolbar action by its exact caption; returns null when none matches.
    static QAction* action(TCardForm* card, const QString& caption) {
        for (QAction* a : card->Toolbar()->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    // Reads the first column of the first row in a transaction of its own. It returns an invalid
    // QVariant when the query gives no row.
    QVariant scalar(const QString& sql) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }

    // Log files go to a temporary folder that lives as long as the fixture.
    QTemporaryDir logDir;
    // The demo agency and the records of fixtures/.
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    // references and levels take dm's transaction, so they must be declared after dm.
    TReferenceList references{dm.DBTransaction};
    TPublicLevelList levels{dm.DBTransaction};
    QWidget main;
    std::unique_ptr<TFormManager> manager;
    TObjectListServices services;
    QStringList boxes, opened, sync;
    TScopedFormFactories scopedFormFactories;
};

// The other agency's flat shows only the room count its level opens. With no level it shows
// nothing, while the own flat shows every line.
TEST_F(ObjectCardTest, AnotherAgencysRecordShowsWhatItsLevelOpens) {
    TCardFormObject* levelled = open(DC_FLAT, kForeignLevel);
    ASSERT_NE(levelled, nullptr);
    // Only the room count: the address heading, the agent lines and the messages are gone.
    EXPECT_EQ(text(levelled), QStringLiteral("Квартира\r\nКомнат:\t3\r\n"));
    // The title follows the pattern "Объект <code> - <class caption> - Агент: <agent>", here with
    // the other agency's agent.
    EXPECT_EQ(levelled->windowTitle(),
              QStringLiteral("Объект Кв-91 - ") + DataClassCaption(DC_FLAT) + QStringLiteral(" - Агент: Кузнецов Д.О."));

    TCardFormObject* none = open(DC_FLAT, kForeignNone);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(text(none), QString());

    TCardFormObject* own = open(DC_FLAT, kFlat1);
    ASSERT_NE(own, nullptr);
    const QString all = text(own);
    for (const char* line : {"Комнат:\t2", "Адрес:\tвход со двора", "Агентcтво:\tДорванта-Демо", "Агент:\t"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(line))) << line << "\n" << all.toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// The level is widened to the agency and the agent name. The screen then shows the agency line but
// no contacts, yet the PDF leaves out the agency and gives the current user as agent.
TEST_F(ObjectCardTest, APdfOfAnotherAgencysOfferCarriesNoAgencyAndTheMakersContacts) {
    levels.FindById(9001)->Fields = QStringLiteral("|ROOM_COUNT|AGENCY_ID|AGENT_NAME_STR|");
    TCardFormObject* card = open(DC_FLAT, kForeignLevel);
    ASSERT_NE(card, nullptr);
    const QString screen = text(card);
    EXPECT_TRUE(screen.contains(QStringLiteral("Агентcтво:\t"))) << screen.toStdString();
    EXPECT_FALSE(screen.contains(QStringLiteral("Контакты"))) << screen.toStdString();

    QStringList lines;
    TCardDocumentMakers makers;
    struct Doc : TCardDocument {
        std::function<void()> build;
        void Build() override { build(); }
    };
    // The PDF maker is replaced by one that lists "caption=value" for every row of the model when
    // Build runs, so the test sees what a document would receive.
    makers.Pdf = [&lines](TCardData& data, const QString&, QWidget*) {
        auto doc = std::make_unique<Doc>();
        doc->build = [&lines, &data] {
            for (int i = 0; i < data.GetCount(); ++i)
                lines << data.GetItem(i)->Caption + u'=' + data.GetItem(i)->ValueText();
        };
        return doc;
    };
    SetCardDocumentMakers(makers);
    // The save dialog answers with a path in the temporary folder, so no dialog is shown.
    SetPdfFileDialog([this](QWidget*, const QString&, const QString&, const QString&) {
        return logDir.filePath(QStringLiteral("card.pdf"));
    });
    EXPECT_TRUE(manager->CreateCardDocument(card, cdfPdf, kForeignLevel, DC_FLAT));
    SetPdfFileDialog({});
    // The headings stay in the model; the documents drop those without lines.
    EXPECT_EQ(lines, (QStringList{"Квартира=", "Комнат:=3", "Адрес=", "Контакты=", "Агент:=" + GetUserName(102)}));
}

TEST_F(ObjectCardTest, MessagesAreStruckOutGreyOrLightYellowByTheirState) {
    TCardObjectCommentObject comments(&dm.DBTransaction, kMessagesRecord, DC_FLAT);
    comments.Load();
    ASSERT_FALSE(comments.LoadError);
    ASSERT_EQ(comments.Lines.size(), 3);
    EXPECT_TRUE(comments.Lines[0].startsWith(QStringLiteral("Смирнова А.В.\nСделано\n")));
    const QPalette palette = QApplication::palette();
    const TCardLineColors processed = comments.LineColors(palette, false, 0);
    const TCardLineColors others = comments.LineColors(palette, false, 1);
    const TCardLineColors fresh = comments.LineColors(palette, false, 2);
    EXPECT_TRUE(processed.StrikeOut);
    EXPECT_FALSE(others.StrikeOut);
    EXPECT_EQ(others.Font, QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(fresh.Font, palette.color(QPalette::Text));
    EXPECT_EQ(fresh.Background, QColor(255, 255, 128));
    EXPECT_EQ(processed.Background, QColor(0xC0, 0xC0, 0xC0)); // viewed
}

// A contact the viewer fully owns is blue and opens an editor on double-click. The other agency's
// contact uses the normal text colour and opens nothing.
TEST_F(ObjectCardTest, AContactWithoutFullAccessIsPlainAndOpensNothing) {
    TCardObjectContactObject contacts(&dm.DBTransaction, kFlat1, DC_FLAT);
    contacts.Load();
    ASSERT_FALSE(contacts.LoadError);
    const int own = contacts.Ids.IndexOf(kClient);
    const int foreign = contacts.Ids.IndexOf(kForeignClient);
    ASSERT_GE(own, 0);
    ASSERT_GE(foreign, 0);
    EXPECT_EQ(contacts.Lines[own], QStringLiteral("Продавец : Тестов Т.Т., сот.тел.: 89161234567, 123"));
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(contacts.LineColors(palette, false, own).Font, QColor(0, 0, 255));
    EXPECT_EQ(contacts.LineColors(palette, false, foreign).Font, palette.color(QPalette::Text));

    contacts.HotIndex = foreign;
    contacts.DblClick(nullptr, {}, {});
    EXPECT_TRUE(opened.isEmpty());
    contacts.HotIndex = own;
    contacts.DblClick(nullptr, {}, {});
    // 11 is the data class the editor factory recorded for the client.
    EXPECT_EQ(opened, QStringList{QStringLiteral("edit 11 %1").arg(kClient)});
}

TEST_F(ObjectCardTest, LinksOpenOnlyAsWebPagesAndFilesOnlyFromTheRecordsFolder) {
    UrlCatcher catcher;
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    TCardObjectWebLinkObject links(&dm.DBTransaction, 1, kFlat1, DC_FLAT);
    links.Links = {"example.org", "https://x.org/a", "file:///etc/passwd"};
    links.Names = links.Links;
    for (int i = 0; i < links.Links.size(); ++i)
        links.OpenLine(nullptr, i);
    EXPECT_EQ(catcher.urls, (QStringList{"http://example.org", "https://x.org/a"}));

    QTemporaryDir files;
    // A temporary folder stands as the program's files folder, and it is cleared again at the end.
    ProgramSettings().setFilesFolder(files.path());
    const QString folder = AttachedFilesFolder(DC_FLAT, kFlat1);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile doc(folder + QStringLiteral("/plan.pdf"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write("%PDF");
    doc.close();
    catcher.urls.clear();
    boxes.clear();
    TCardObjectFileObject attached(&dm.DBTransaction, 1, kFlat1, DC_FLAT);
    attached.FileNames = {"../x", "missing.pdf", "plan.pdf"};
    for (int i = 0; i < attached.FileNames.size(); ++i)
        attached.OpenLine(nullptr, i);
    // The handlers are removed before the checks, so none outlives the local catcher.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_EQ(boxes, (QStringList{"Ошибка!: Файл не найден!", "Ошибка!: Файл не найден!"}));
    EXPECT_EQ(catcher.urls, QStringList{QUrl::fromLocalFile(QFileInfo(doc).absoluteFilePath()).toString()});
    ProgramSettings().setFilesFolder(QString());
}

// Only the live advert has an address, shows it in brackets and is blue. Double-clicking both
// lines therefore opens just that address.
TEST_F(ObjectCardTest, PublicationChannelsShowAndOpenTheirLiveAdvertAddress) {
    TCardObjectPublishObject channels(&dm.DBTransaction, kFlat1, DC_FLAT);
    channels.Load();
    ASSERT_FALSE(channels.LoadError);
    // The withdrawn advert (operation 3) has no address.
    EXPECT_EQ(channels.Lines, (QStringList{"Сайт А (https://a.example/1)", "Сайт Б"}));
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(channels.LineColors(palette, false, 0).Font, QColor(0, 0, 255));
    EXPECT_EQ(channels.LineColors(palette, false, 1).Font, palette.color(QPalette::Text));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    for (int line : {1, 0}) {
        channels.HotIndex = line;
        channels.DblClick(nullptr, {}, {});
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.urls, QStringList{"https://a.example/1"});
}

// "89161234567, 123" splits at ", " into two lines. Only the full number is blue and dialled: its
// leading 8 is dropped, so the PBX gets "9161234567". The short "123" is never called.
TEST_F(ObjectCardTest, APhoneTextGivesOneLinePerNumberAndOnlyFullNumbersAreCalled) {
    auto owned = std::make_unique<FakePbx>();
    FakePbx& pbx = *owned;
    // SetCloudPbx takes ownership, so a reference is kept to read the calls, and FreeCloudPbx
    // releases it at the end.
    SetCloudPbx(std::move(owned));
    TCardObjectPhones phones;
    phones.Text = QStringLiteral("89161234567, 123");
    phones.Load();
    ASSERT_EQ(phones.Lines, (QStringList{"89161234567", "123"}));
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(phones.LineColors(palette, false, 0).Font, QColor(0, 0, 255));
    EXPECT_EQ(phones.LineColors(palette, false, 1).Font, palette.color(QPalette::Text));
    phones.HotIndex = 1;
    phones.DblClick(nullptr, {}, {});
    phones.HotIndex = 0;
    phones.DblClick(nullptr, {}, {});
    EXPECT_EQ(pbx.calls, QStringList{"9161234567"});
    FreeCloudPbx();
}

// Own client: the transfer and edit commands are hidden and messages are disabled, with no sync
// call. Another user's client with a photo lacking its view picture: messages are enabled and the
// photo download runs once.
TEST_F(ObjectCardTest, TheToolbarFollowsWhoseRecordItIs) {
    // An own client without messages.
    TCardFormObject* own = open(DC_CONTACT, kClientNoOffers);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->TransferRightsAction->isVisible());
    EXPECT_FALSE(own->EditAction->isVisible());
    EXPECT_FALSE(own->MessagesAction->isEnabled());
    EXPECT_TRUE(sync.isEmpty()) << sync.join(" | ").toStdString();

    // Another user's client with a photo lacking its view picture: one download when shown.
    TCardFormObject* other = open(DC_CONTACT, kPetrovaClient);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->MessagesAction->isEnabled());
    // The recorded line is the table, the photo id and the foreign flag 0.
    EXPECT_EQ(sync, QStringList{"photos OBJECT_PHOTO 1030009004 0"});
    other->hide();
    other->show();
    QCoreApplication::processEvents();
    // Hiding and showing the card again starts no second download.
    EXPECT_EQ(sync.size(), 1);

    // Its document brings nothing.
    TCardDocumentMakers makers;
    struct Doc : TCardDocument {
        void Build() override {}
    };
    makers.Word = [](TCardData&, QWidget*) { return std::make_unique<Doc>(); };
    SetCardDocumentMakers(makers);
    // A Word document of this card starts no download either: the count stays at one.
    EXPECT_TRUE(manager->CreateCardDocument(other, cdfWord, kPetrovaClient, DC_CONTACT));
    EXPECT_EQ(sync.size(), 1);
}

TEST_F(ObjectCardTest, TheLinkGoesToTheClipboardAndTheColourToTheMarks) {
    TCardFormObject* card = open(DC_FLAT, kFlat1);
    ASSERT_NE(card, nullptr);
    card->CopyLinkAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("dv://flat.id=%1").arg(kFlat1));
    EXPECT_EQ(boxes, QStringList{"Информация: Ссылка скопирована в буфер!"});

    TCardFormObject::SetColorChooser([](QWidget*, QColor& color) {
        color = QColor(0, 128, 255);
        return true;
    });
    card->MarkColorAction->trigger();
    const QVariant stored = scalar(
        QStringLiteral("SELECT MARK_COLOR FROM OBJECT_MARK WHERE AGENT_ID=102 AND DATA_CLASS=3 AND OBJECT_ID=%1")
            .arg(kFlat1));
    ASSERT_TRUE(stored.isValid());
    EXPECT_EQ(stored.toInt(), card->MarkColor);
    EXPECT_NE(card->MarkColor, 0);
}

// "Автопоиск" is for an offer whose matching is on and that the viewer owns or heads; it and
// "Редактировать" open their window from the card and close it; "Сообщения" opens the record's.
TEST_F(ObjectCardTest, TheToolbarCommandsOpenTheirWindowsAndCloseTheCard) {
    TFormFactories factories = FormFactories();
    // The auto-match factory records the class, the id and whether the call came from a card (1),
    // and opens nothing.
    factories.CreateAutoMatch = [this](TFormManager&, DataClass dc, bool fromCard, qint64 id) -> TAutoMatchFormBase* {
        opened << QStringLiteral("match %1 %2 %3").arg(dc).arg(id).arg(fromCard);
        return nullptr;
    };
    // The card closes only when an editor really opened.
    QPointer<TEditFormBase> editor;
    factories.CreateEditForm = [this, &editor](TFormManager& m, DataClass dc, bool, DataClass, qint64, qint64 id)
        -> TEditFormBase* {
        opened << QStringLiteral("edit %1 %2").arg(dc).arg(id);
        editor = new dvtest::StandInEdit(m, dc, id);
        return editor;
    };
    SetFormFactories(factories);
    TMainServices mainServices = MainServices();
    TMainServices fakeMain = mainServices;
    fakeMain.ShowObjectComments = [this](QWidget*, int dc, qint64 id) {
        opened << QStringLiteral("messages %1 %2").arg(dc).arg(id);
    };
    SetMainServices(fakeMain);
    constexpr qint64 kPetrovaFlat = 1030000110; // Кв-5, open to IVANOV
    // Writes the auto-match switch of a flat (class 3), inserting the row when the flat has none,
    // and commits so the reopened card reads it.
    const auto setSwitch = [this](qint64 id, bool on) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, QStringLiteral("UPDATE OR INSERT INTO AUTO_MATCH_SWITCH (DATA_CLASS, OBJECT_ID, SWITCH_ON) "
                                       "VALUES (3, %1, %2) MATCHING (DATA_CLASS, OBJECT_ID)")
                            .arg(id)
                            .arg(on ? 1 : 0));
        q.execute();
        tr.commit();
    };
    const auto asUser = [this](int user) {
        CurrentUser().Id = user;
        ASSERT_TRUE(dm.LoadCurrentUser(user));
    };
    // Deletes the flat's open card so that a fresh one reads the current user and switch.
    const auto reopen = [this](qint64 id) {
        delete manager->FindForm(TFormManager::CardKind, DC_FLAT, id);
        return QPointer<TCardFormEstate>(dynamic_cast<TCardFormEstate*>(open(DC_FLAT, id)));
    };
    // The viewer's own offer, one of another agent of his agency; the administrator heads both.
    const struct {
        int user;
        qint64 id;
        bool on;
        bool enabled;
    } cases[] = {{102, kFlat1, false, false}, {102, kFlat1, true, true}, {102, kPetrovaFlat, true, false},
                 {101, kPetrovaFlat, true, true}, {101, kPetrovaFlat, false, false}};
    for (const auto& c : cases) {
        asUser(c.user);
        setSwitch(c.id, c.on);
        QPointer<TCardFormEstate> card = reopen(c.id);
        ASSERT_FALSE(card.isNull());
        EXPECT_EQ(card->AutoMatchAction->isEnabled(), c.enabled) << c.user << " " << c.id << " " << c.on;
    }

    asUser(102);
    setSwitch(kFlat1, true);
    QPointer<TCardFormEstate> own = reopen(kFlat1);
    ASSERT_FALSE(own.isNull());
    EXPECT_FALSE(own->EditAction->isVisible());
    // Auto-match closes the card. The QPointer check holds whether the card was hidden or deleted.
    own->AutoMatchAction->trigger();
    EXPECT_FALSE(own && own->isVisible());

    // The administrator takes over another agent's offer.
    asUser(101);
    QPointer<TCardFormEstate> other = reopen(kPetrovaFlat);
    ASSERT_FALSE(other.isNull());
    // Messages leaves the card open, while editing another agent's offer closes it.
    other->MessagesAction->trigger();
    EXPECT_TRUE(other->isVisible());
    ASSERT_TRUE(other->EditAction->isVisible());
    other->EditAction->trigger();
    EXPECT_FALSE(other && other->isVisible());
    EXPECT_EQ(opened, (QStringList{QStringLiteral("match 3 %1 1").arg(kFlat1),
                                   QStringLiteral("messages 3 %1").arg(kPetrovaFlat),
                                   QStringLiteral("edit 3 %1").arg(kPetrovaFlat)}));
    ASSERT_FALSE(editor.isNull());
    editor->close();
    delete editor.data();
    SetMainServices(mainServices);
}

// The first transfer shows the clients message with one "Далее" button and a check box, then asks
// about updating. Ticking the box saves "False" for that message, so the second transfer asks only
// the update question.
TEST_F(ObjectCardTest, TheRightsMessageCanBeSwitchedOffAndTheUpdateRunsTransferThenDownload) {
    TCardFormObject* card = open(DC_FLAT, kFlat1);
    ASSERT_NE(card, nullptr);
    QList<TMessageDlgRequest> dialogs;
    SetMessageDlgAnswerer([&](const TMessageDlgRequest& r) {
        dialogs << r;
        // The dialog with a check box gets button 1 with the box ticked. The plain one gets 3,
        // after which the test expects the transfer to run, then the download.
        return r.withCheck ? TMessageDlgAnswer{1, true} : TMessageDlgAnswer{3, false};
    });
    card->TransferRights();
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0].caption, QStringLiteral("Передача прав на объект"));
    EXPECT_EQ(dialogs[0].text,
              QStringLiteral(
                  "Передача прав на объект 108-2 пользователю Петрова О.И..\r\n\r\nВнимание! У объекта имеются "
                  "прикрепленные клиенты. Вы можете передать права и на этих клиентов вместе с объектом или просто "
                  "открыть клиентскую информацию без передачи прав. При передаче прав, возможность редактировать "
                  "информацию по клиенту перейдет к другому пользователю. При открытии информации, права на "
                  "редактирование не передаются. Если не передавать права на клиентов и не открывать информацию, "
                  "то в описании объекта не будет информации по клиентам."));
    EXPECT_EQ(dialogs[0].buttons, QStringList{"Далее"});
    EXPECT_EQ(dialogs[1].caption, QStringLiteral("Обновить данные?"));
    ASSERT_EQ(sync.size(), 4) << sync.join(" | ").toStdString();
    EXPECT_TRUE(sync[0].startsWith(QStringLiteral("contacts ")));
    // The change recorded is from user 102 to 103 for class 3, this flat and the value 1.
    EXPECT_EQ(sync[1], QStringLiteral("rights 102>103 3=%1=1").arg(kFlat1));
    EXPECT_EQ(sync.mid(2), (QStringList{"transfer", "download"}));
    EXPECT_TRUE(RightsChanged);
    EXPECT_EQ(scalar(QStringLiteral("SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=102 AND "
                                    "SECTION='SHOW_MESSAGE' AND PARAM='CHANGE_RIGHT_OBJECT_CONTACT'"))
                  .toString(),
              QStringLiteral("False"));

    // The next transfer goes straight to the clients.
    dialogs.clear();
    sync.clear();
    card->TransferRights();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].caption, QStringLiteral("Обновить данные?"));
    EXPECT_TRUE(sync[0].startsWith(QStringLiteral("contacts ")));
    // RightsChanged is global and set by the transfer, so it is reset for later tests.
    RightsChanged = false;
}

// The title is "<code> - <client> - Агент: <agent>". The two offer lines, repeated row once,
// belong to flats, so there is an "Объекты" group but no "Заявки". The mobile phones sit in one
// cell split by a newline.
TEST_F(ObjectCardTest, TheContactCardListsEachOfferOnceAndTitlesWithTheAgent) {
    TCardFormObject* card = open(DC_CONTACT, kClient);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("КЛ-91 - Тестов Т.Т. - Агент: Иванов С.П."));
    auto* offers = item<TCardContactObjectObject>(card);
    ASSERT_NE(offers, nullptr);
    // Two statuses, two lines; the repeated row once.
    EXPECT_EQ(offers->Ids.count(), 2);
    EXPECT_EQ(offers->Ids.GetId(0), kFlat1);
    EXPECT_EQ(offers->DataClasses.GetId(0), DC_FLAT);
    const QString all = text(card);
    EXPECT_TRUE(all.contains(QStringLiteral("Объекты"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Заявки"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Мобильный:\t89161234567\n123"))) << all.toStdString();
    offers->HotIndex = 0;
    // Double-clicking the first offer opens the flat's editor (class 3).
    offers->DblClick(card->Tree(), {}, {});
    EXPECT_EQ(opened, QStringList{QStringLiteral("edit 3 %1").arg(kFlat1)});

    // A client without offers has no "Объекты" group at all, and no message box appears.
    TCardFormObject* empty = open(DC_CONTACT, kClientNoOffers);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(text(empty).contains(QStringLiteral("Объекты")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// The title is the company name alone. Each employee line gives the name, the post and the work
// phone, under the related clients group, with the company's own phone in its own row.
TEST_F(ObjectCardTest, TheCompanyCardListsTheEmployeesTheUserSeesWithTheirPost) {
    TCardFormObject* card = open(DC_COMPANY, kCompany);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("ООО «Проверка»"));
    auto* employees = item<TCardCompanyContactObject>(card);
    ASSERT_NE(employees, nullptr);
    EXPECT_EQ(employees->Lines,
              QStringList{QStringLiteral("Юристов Ю.Ю., должность: юрист, раб.тел.: 222-22-22")});
    const QString all = text(card);
    EXPECT_TRUE(all.contains(QStringLiteral("Связанные клиенты (сотрудники)"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Телефон:\t+7(3852)11-22-33"))) << all.toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

} // namespace

#include "ObjectCardTest.moc"
