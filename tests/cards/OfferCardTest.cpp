// The offer cards on the demo agency with the offers of fixtures/020-offer-cards.sql: the lines
// of each kind on screen and in the documents, the map and street-view lines, the photo strip,
// the building scheme button and the flats sold together.
#include "support/Screenshot.h"
#include "support/TestDatabase.h"

#include "cards/CardDataObject.h"
#include "cards/CardFormFactory.h"
#include "cards/CardMap.h"
#include "cards/CardOffer.h"
#include "cards/Cards.h"
#include "cards/PhotoStrip.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/FormManager.h"
#include "exchange/schemes/BuildingSchemeForms.h"
#include "exchange/schemes/BuildingSchemeViews.h"
#include "firebird/Query.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QStyleOptionViewItem>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Record ids the scripts under tests/cards/fixtures insert in SetUp; the tests open cards by these
// ids and change the records through sql().
constexpr qint64 kCommerce = 1020009101;
constexpr qint64 kFlat12 = 1020009102;   // number 12 on floor 3, two flats sold with it
constexpr qint64 kFlat12A = 1020009103;  // number 12А
constexpr qint64 kFlatFloor0 = 1020009104;
constexpr qint64 kHouseBC = 1020009105;  // in Заозёрск, which counts bedrooms
constexpr qint64 kHouse = 1020009106;
constexpr qint64 kGarage = 1020009107;
constexpr qint64 kLand = 1020009108;
// kForeign is the one record here shown through the level SetUp adds, so editing level->Fields
// changes only what its card shows.
constexpr qint64 kForeign = 2010009112;  // the other agency's flat with the level 9101

// Registered as the URL handler for http and https, so a card that opens a link hands the URL to
// this object instead of a browser.
class OfferUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL received, in order; the street-view test expects exactly one.
    QList<QUrl> urls;
public slots:
    // The slot name must match the "open" string passed to QDesktopServices::setUrlHandler.
    void open(const QUrl& url) { urls << url; }
};

// A document that writes the lines as the Word and PDF writers choose them: a heading once a
// line follows it, no empty line, the document text of a rich line that has one, a mark for
// pictures; one "caption\tvalue" row per line.
struct TextDocument : TCardDocument {
    // The card data to write out; the document keeps a reference and does not own it.
    TCardData& data;
    // Build replaces this string wholesale; SetUp points it at the fixture's document field, which
    // documentText reads.
    QString& out;
    TextDocument(TCardData& d, QString& o) : data(d), out(o) {}
    // A heading is only held in group until a written line flushes it, and a later heading
    // replaces it. Example: heading A, an empty line, heading B, then line X gives "== B" and X's
    // row, with A lost.
    void Build() override {
        QString group;
        QStringList rows;
        for (int i = 0; i < data.GetCount(); ++i) {
            const TCardItem& item = *data.GetItem(i);
            if (item.IsGroup) {
                group = item.CaptionText();
                continue;
            }
            if (item.IsEmptyLine())
                continue;
            QString value;
            // A rich item whose document text is empty is skipped entirely and does not flush a
            // pending heading.
            if (item.ItemObject && item.ItemObject->TextInDocument) {
                value = item.ItemObject->GetDocumentText();
                if (value.isEmpty())
                    continue;
            } else if (item.ItemObject) {
                // Any other item object, such as a photo strip, becomes this fixed marker instead
                // of its value.
                value = QStringLiteral("<рисунки>");
            } else {
                value = item.ValueText();
            }
            if (!group.isEmpty())
                rows << QStringLiteral("== ") + group;
            group.clear();
            rows << item.CaptionText() + u'\t' + value;
        }
        // Rows are joined by CRLF with a trailing CRLF, so the golden files end in CRLF and a card
        // with no written lines gives just "\r\n".
        out = rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
};

class OfferCardTest : public ::testing::Test {
protected:
    // The order matters: fixture rows are committed before dm connects, the user and agency load
    // before the references, and every hook is installed before any card opens.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetErrorLogFolder(dir.path());
        {
            // All fixture scripts run in one transaction, committed only if the runner left it
            // active.
            fb::Transaction tr(tdb.db());
            fb::ScriptRunner runner(tr);
            for (const QString& file :
                 fb::scriptFiles({dvtest::sourceRoot() + QStringLiteral("/tests/cards/fixtures")}))
                runner.runFile(file);
            if (tr.isActive())
                tr.commit();
        }
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        // The same id is set on CurrentUser and loaded through dm, so the cards see user 102 as
        // the viewer.
        CurrentUser().Id = 102;
        ASSERT_TRUE(dm.LoadCurrentUser(102));
        ASSERT_TRUE(dm.LoadAgency());
        references.LoadAll();
        // The reference and level lists are installed as global instances; TearDown clears them
        // before the lists are destroyed.
        TReferenceList::setInstance(&references);
        level = levels.Add();
        // Level 9101 applies to flats; Fields is a list of field names wrapped in pipes, so tests
        // append "NAME|" or remove "NAME|" and keep the form intact.
        level->ID = 9101;
        level->DATA_CLASS = DC_FLAT;
        level->Fields = QStringLiteral("|HEADER_STR|ROOM_COUNT|PRICE_FULL_STR|STATUS_STR|AGENCY_ID|AGENT_NAME_STR|"
                                       "NOTE_WEB|SHOW_STREET_VIEW|SHOW_ON_MAP|");
        TPublicLevelList::setInstance(&levels);
        // A copy of the global settings, restored in TearDown, since tests here change them.
        settings = ProgramSettings();
        ProgramSettings().ProgramFolder = dir.path() + u'/';
        // Map pictures are asked of a port where nothing listens: they fail at once.
        ProgramSettings().MapStaticUrl = QStringLiteral("http://127.0.0.1:9");
        ProgramSettings().MapGeocoderUrl = QStringLiteral("http://127.0.0.1:9");
        // Every message box is answered Ok and logged in boxes; the first test expects none at
        // all.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        // The factories are cleared before RegisterCards fills them, then the copy is patched and
        // installed again.
        SetFormFactories({});
        RegisterCards();
        TFormFactories factories = FormFactories();
        // No edit window is built: the request is logged as "edit <class> <id>" and null returned,
        // which the double-click test reads.
        factories.CreateEditForm = [this](TFormManager&, DataClass dc, bool, DataClass, qint64, qint64 id)
            -> TEditFormBase* {
            opened << QStringLiteral("edit %1 %2").arg(dc).arg(id);
            return nullptr;
        };
        // Logs the city id, street id, address text, agency and flat number the scheme button
        // passes, and opens nothing.
        factories.CreateBuildingScheme = [this](TFormManager&, const TBuildingAddress& a, int agencyId,
                                                int flat) -> TBuildingSchemeFormBase* {
            opened << QStringLiteral("scheme %1 %2 %3 agency %4 flat %5")
                          .arg(a.CITY_ID)
                          .arg(a.STREET_ID)
                          .arg(BuildingAddressText(a))
                          .arg(agencyId)
                          .arg(flat);
            return nullptr;
        };
        // Every record counts as editable here, so access rights play no part in what the cards
        // show.
        factories.ObjectAllowEdit = [](fb::Transaction&, DataClass, int, qint64) { return true; };
        SetFormFactories(factories);
        manager = std::make_unique<TFormManager>(&main, nullptr, nullptr, nullptr, nullptr);
        // The map window is not opened; each request is kept in maps for inspection.
        TCardFormEstateObject::SetMapShower([this](const TMapRequest& r) { maps << r; });
        TCardDocumentMakers makers;
        // Word and PDF both get a TextDocument writing into document, so any difference between
        // the two texts comes from the card data each format builds.
        makers.Word = [this](TCardData& data, QWidget*) { return std::make_unique<TextDocument>(data, document); };
        makers.Pdf = [this](TCardData& data, const QString&, QWidget*) {
            return std::make_unique<TextDocument>(data, document);
        };
        SetCardDocumentMakers(makers);
        // The save dialog is skipped by always answering card.pdf in the temporary folder.
        SetPdfFileDialog([this](QWidget*, const QString&, const QString&, const QString&) {
            return dir.filePath(QStringLiteral("card.pdf"));
        });
    }
    // Forms are deleted before their manager, and the map loaders are waited on before the globals
    // they may use are reset. manager is null when SetUp stopped early on a failed assertion,
    // hence the check.
    void TearDown() override {
        for (TDVForm* f : manager ? manager->Forms() : QList<TDVForm*>())
            delete f;
        manager.reset();
        waitForMapLoaders();
        TCardFormEstateObject::SetMapShower({});
        SetPdfFileDialog({});
        SetCardDocumentMakers({});
        SetMessageBoxAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        ProgramSettings() = settings;
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
    }

    // Spins events in 10 ms steps until no map loader thread runs, giving up after 500 steps,
    // about five seconds. The final processEvents delivers what the last thread posted.
    static void waitForMapLoaders() {
        for (int i = 0; i < 500 && TMapLoaderThread::Running() > 0; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        QCoreApplication::processEvents();
    }

    TCardFormEstateObject* open(DataClass dc, qint64 id) {
        // The cast gives null when the manager opens nothing or a form of another kind; callers
        // assert on it.
        auto* card = dynamic_cast<TCardFormEstateObject*>(manager->OpenCard(nullptr, dc, id));
        // Lets work the card queued while opening run before the test reads it.
        QCoreApplication::processEvents();
        return card;
    }
    // The card opened again after its record changed.
    TCardFormEstateObject* reopen(DataClass dc, qint64 id) {
        // Deleting the open card and waiting for its loaders means the next open builds a new card
        // from the changed record.
        if (TDVForm* f = manager->FindForm(TFormManager::CardKind, dc, id))
            delete f;
        waitForMapLoaders();
        return open(dc, id);
    }
    QString documentText(TCardForm* card, TCardDocumentFormat format) {
        // Cleared first so a call that writes nothing cannot pass with an earlier card's text.
        document.clear();
        EXPECT_TRUE(manager->CreateCardDocument(card, format, card->GetObjectId(), card->GetDataClass()));
        return document;
    }
    // Each statement runs and commits in its own transaction on dm's database, so a card opened
    // next sees the change.
    void sql(const QString& text) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, text);
        q.execute();
        tr.commit();
    }
    // The card's on-screen lines as one text; this is the "screen" mode of the golden files.
    static QString text(TCardForm* card) { return card->CardData()->GetAllText(); }
    // Exact match on the action's text; null when no button has that caption, which the garage
    // test expects for the scheme button.
    static QAction* action(TCardForm* card, const QString& caption) {
        for (QAction* a : card->Toolbar()->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    template <class T>
    static T* item(TCardForm* card) {
        TCardData* data = card->CardData();
        for (int i = 0; i < data->GetCount(); ++i)
            if (auto* found = dynamic_cast<T*>(data->GetItem(i)->ItemObject.get()))
                return found;
        return nullptr;
    }

    // Holds the error log, the program folder, the PDF path and the test's map picture; all of it
    // goes when the fixture is destroyed.
    QTemporaryDir dir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    // Both lists are built from dm.DBTransaction, so dm must be declared before them.
    TReferenceList references{dm.DBTransaction};
    TPublicLevelList levels{dm.DBTransaction};
    // The level added in SetUp; tests edit its Fields and then reopen a card to see the effect.
    TPublicLevel* level = nullptr;
    TProgramSettings settings;
    QWidget main;
    std::unique_ptr<TFormManager> manager;
    // boxes logs answered message boxes; opened logs the forms the patched factories were asked
    // for.
    QStringList boxes, opened;
    QList<TMapRequest> maps;
    QString document;
    TScopedFormFactories scopedFormFactories;
};

// One golden file per case and mode, named like "flat-word.txt", under tests/cards/golden.
QString goldenPath(const QString& name) {
    return dvtest::sourceRoot() + QStringLiteral("/tests/cards/golden/") + name + QStringLiteral(".txt");
}

// A missing file yields a text naming its path, so the comparison fails and shows that path
// instead of comparing against an empty string.
QString readGolden(const QString& name) {
    QFile file(goldenPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(file.fileName());
    return QString::fromUtf8(file.readAll());
}

// Every line of each kind on screen, in a Word document and in a PDF, against the texts in
// golden/ (checked by hand against the kinds' lists). DV_WRITE_GOLDEN=1 writes them anew.
TEST_F(OfferCardTest, EachKindShowsItsListOnScreenInWordAndInPdf) {
    const struct {
        const char* name;
        DataClass dc;
        qint64 id;
    } cases[] = {
        {"commerce", DC_COMMERCE, kCommerce}, {"flat", DC_FLAT, kFlat12},   {"house", DC_HOUSE, kHouseBC},
        {"garage", DC_GARAGE, kGarage},       {"land", DC_LAND, kLand},      {"foreign-flat", DC_FLAT, kForeign},
    };
    // With DV_WRITE_GOLDEN=1 each text is written to its golden file and not compared, but the
    // checks after the inner loop still run.
    const bool write = qEnvironmentVariableIntValue("DV_WRITE_GOLDEN") == 1;
    for (const auto& c : cases) {
        TCardFormEstateObject* card = open(c.dc, c.id);
        ASSERT_NE(card, nullptr) << c.name;
        // The order screen, word, pdf is relied on by the index reads below.
        const std::pair<const char*, QString> modes[] = {
            {"screen", text(card)},
            {"word", documentText(card, cdfWord)},
            {"pdf", documentText(card, cdfPdf)},
        };
        for (const auto& [mode, actual] : modes) {
            const QString name = QString::fromLatin1(c.name) + u'-' + QLatin1String(mode);
            if (write) {
                QDir().mkpath(QFileInfo(goldenPath(name)).absolutePath());
                QFile out(goldenPath(name));
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(actual.toUtf8());
                continue;
            }
            EXPECT_EQ(actual, readGolden(name)) << name.toStdString();
        }
        const QString& screen = modes[0].second;
        const QString& word = modes[1].second;
        const QString& pdf = modes[2].second;
        // What the documents leave out and what a presentation carries.
        EXPECT_FALSE(pdf.contains(QStringLiteral("Прикрепленные файлы"))) << c.name;
        EXPECT_FALSE(pdf.contains(QStringLiteral("Ссылки\t"))) << c.name;
        EXPECT_TRUE(pdf.contains(QStringLiteral("Агент:\t") + GetUserName(102))) << c.name;
        // The agency line appears in the PDF for the agency's own records and not for kForeign.
        EXPECT_EQ(pdf.contains(QStringLiteral("Агентcтво:")), c.id != kForeign) << c.name;
        EXPECT_FALSE(word.contains(QStringLiteral("Последнее редактирование:"))) << c.name;
        // kForeign's screen text is not checked for the last-edit line.
        if (c.id != kForeign)
            EXPECT_TRUE(screen.contains(QStringLiteral("Последнее редактирование:"))) << c.name;
    }
    // The commercial Word document: no dates, commission, profit, intermediary or law lines,
    // but the photo, plan and private-photo lines.
    TCardFormEstateObject* commerce = open(DC_COMMERCE, kCommerce);
    const QString screen = text(commerce);
    const QString word = documentText(commerce, cdfWord);
    // Each of these lines is on screen and left out of the Word document.
    for (const char* line : {"Посредник:", "Файлы договора:\tдоговор посредника.pdf", "Файлы документов:\tвыписка.pdf",
                             "Имеются документы на объект:\tСвидетельство о праве собственности, Договор купли-продажи",
                             "Подготовить и оформить:\tВыписка из ЕГРН", "Способ реализации:\tАукцион"}) {
        EXPECT_TRUE(screen.contains(QString::fromUtf8(line))) << line;
        EXPECT_FALSE(word.contains(QString::fromUtf8(line))) << line;
    }
    // The reverse: these picture lines are written in the Word document but are not on screen.
    for (const char* line : {"Фотосессия объекта", "Планы помещений", "Фотографии (сл)"}) {
        EXPECT_TRUE(word.contains(QString::fromUtf8(line))) << line;
        EXPECT_FALSE(screen.contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// The zoom of the map follows the most exact part of the place; the map line is offered above 11.
TEST_F(OfferCardTest, TheMapZoomFollowsTheMostExactPartOfThePlace) {
    const struct {
        const char* set;
        int zoom;
        bool mapItem;
    } cases[] = {
        {"LATITUDE=53.3, LONGITUDE=83.7, BUILDING_NUM=0, CORPUS='', STREET_NAME='', STREET_ID=0", 16, true},
        {"LATITUDE=0, LONGITUDE=0, BUILDING_NUM=4", 16, true},
        {"BUILDING_NUM=0, CORPUS='б'", 16, true},
        {"CORPUS='', STREET_NAME='Советская'", 14, true},
        {"STREET_NAME='', LOCATION_ID=5411, CITY_ID=0", 12, true},
        {"LOCATION_ID=0, CITY_ID=5401", 10, true},
        // Without region the map has no address either.
        {"CITY_ID=0, REGION_ID=0", 7, false},
    };
    // Coordinates and the street id are cleared once; after that each case adds its SET to the
    // state the previous case left.
    sql(QStringLiteral("UPDATE FLAT SET LATITUDE=0, LONGITUDE=0, STREET_ID=0 WHERE ID=%1").arg(kFlat12));
    // Traced: coordinates give 16; with them cleared, building 4 keeps 16; building 0 with corpus
    // "б" still 16; a street name alone 14; a locality 12; a city only 10; no city or region 7 and
    // no map item.
    for (const auto& c : cases) {
        sql(QStringLiteral("UPDATE FLAT SET %1 WHERE ID=%2").arg(QString::fromUtf8(c.set)).arg(kFlat12));
        TCardFormEstateObject* card = reopen(DC_FLAT, kFlat12);
        ASSERT_NE(card, nullptr) << c.set;
        EXPECT_EQ(card->MapZoom, c.zoom) << c.set;
        EXPECT_EQ(card->MapItem() != nullptr, c.mapItem) << c.set;
        // The map line needs a zoom above 11, so the locality case (12) shows it and the city case
        // (10) does not.
        EXPECT_EQ(text(card).contains(QStringLiteral("Посмотреть на карте")), c.zoom > 11) << c.set;
    }
}

TEST_F(OfferCardTest, TheMapWindowAndTheStreetViewGetThePlaceOfTheRecord) {
    TCardFormEstateObject* card = open(DC_FLAT, kFlat12);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->StreetAddressText, QStringLiteral("Советская, 3"));
    // Goes to the map shower SetUp installed, so the request lands in maps.
    card->ShowObjectOnMap();
    ASSERT_EQ(maps.size(), 1);
    EXPECT_EQ(maps[0].Caption, QStringLiteral("Объект на карте"));
    EXPECT_EQ(maps[0].Location, card->MapLocationText);
    EXPECT_TRUE(maps[0].Location.startsWith(QStringLiteral("Россия"))) << maps[0].Location.toStdString();
    EXPECT_EQ(maps[0].InitialLocation, QStringLiteral("Советская, 3"));
    EXPECT_EQ(maps[0].Zoom, 16); // the building number
    EXPECT_EQ(maps[0].Mode, 1);
    EXPECT_EQ(maps[0].Owner, card);

    // A street text that looks like a query stays in the path.
    sql(QStringLiteral("UPDATE FLAT SET STREET_NAME='Советская?q=1#top' WHERE ID=%1").arg(kFlat12));
    card = reopen(DC_FLAT, kFlat12);
    ASSERT_NE(card, nullptr);
    OfferUrlCatcher catcher;
    // Handlers are unset right after the call so later tests open no URLs through the catcher.
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    card->ShowStreetView();
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(catcher.urls.size(), 1);
    const QUrl url = catcher.urls[0];
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    // Only the host of the default place URL is compared; the path is checked in full below.
    EXPECT_EQ(url.host(), QUrl(TProgramSettings::DefaultMapPlaceUrl).host());
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());
    // The place path is the map location text, then the street and the building number, with the
    // street text kept whole.
    EXPECT_EQ(url.path(), QStringLiteral("/maps/place/") + card->MapLocationText + QStringLiteral(", Советская?q=1#top, 3"));
    const QByteArray encoded = url.toEncoded();
    EXPECT_TRUE(encoded.contains("%D0%A1%D0%BE%D0%B2")) << encoded.constData(); // "Сов"
    // Both characters are percent-encoded inside the path.
    EXPECT_TRUE(encoded.contains("%3Fq=1%23top")) << encoded.constData();
}

// A street the level hides leaves the street address empty; the street-view line is still
// asked for, and the level shows it.
TEST_F(OfferCardTest, AHiddenStreetGivesNoStreetAddressButTheStreetViewLineStays) {
    // kForeign is read through level 9101, whose fields SetUp lists without the street.
    TCardFormEstateObject* card = open(DC_FLAT, kForeign);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->StreetAddressText.isEmpty());
    EXPECT_TRUE(card->MapCoordinates.isEmpty()); // the level hides the coordinates too
    EXPECT_TRUE(text(card).contains(QStringLiteral("Панорама здания (просмотр улиц)"))) << text(card).toStdString();
    // Removing SHOW_STREET_VIEW from the level, then reopening, takes the street-view line away.
    level->Fields.replace(QStringLiteral("SHOW_STREET_VIEW|"), QString());
    card = reopen(DC_FLAT, kForeign);
    EXPECT_FALSE(text(card).contains(QStringLiteral("Панорама здания"))) << text(card).toStdString();
}

TEST_F(OfferCardTest, OnlyAnAuctionOrTradeShowsTheAuctionLines) {
    const char* auction[] = {"Начальная цена:",         "Сумма задатка:",   "Шаг аукциона:",
                             "Тип аукциона:",           "Дата, время проведения:", "Место проведения:",
                             "Дата начала подачи заявок:", "Дата окончания подачи заявок:"};
    // Ways 1183 and 1184 must show all eight auction lines; 1185 and 0 must show none.
    for (const int way : {1183, 1184, 1185, 0}) {
        sql(QStringLiteral("UPDATE COMMERCE SET REALIZATION_WAY_ID=%1 WHERE ID=%2").arg(way).arg(kCommerce));
        TCardFormEstateObject* card = reopen(DC_COMMERCE, kCommerce);
        ASSERT_NE(card, nullptr);
        const QString all = text(card);
        int shown = 0;
        for (const char* caption : auction)
            shown += all.contains(QString::fromUtf8(caption) + u'\t');
        EXPECT_EQ(shown, way == 1183 || way == 1184 ? 8 : 0) << way << "\n" << all.toStdString();
    }
}

// A date that an exchange stored as the zero date-time is no date: not after the status, not
// as a date line; a real date beside it still shows.
TEST_F(OfferCardTest, ADateStoredAsTheZeroDateTimeShowsNone) {
    // Both dates get the zero value; way 1183 is set so the auction lines appear at all, as the
    // previous test expects for 1183.
    sql(QStringLiteral("UPDATE COMMERCE SET STATUS_ID=1744, RENT_UNTIL_DT='1899-12-30', REALIZATION_WAY_ID=1183, "
                       "AUCTION_FILING_START='1899-12-30' WHERE ID=%1")
            .arg(kCommerce));
    const QString all = text(reopen(DC_COMMERCE, kCommerce));
    EXPECT_FALSE(all.contains(QStringLiteral("1899"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Статус:"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Дата начала подачи заявок:"))) << all.toStdString();
    // The end-of-filing date comes from the fixture and must still show.
    EXPECT_TRUE(all.contains(QStringLiteral("Дата окончания подачи заявок:\t01.06.2024"))) << all.toStdString();
}

TEST_F(OfferCardTest, ACityThatCountsBedroomsWordsTheHouseByBedrooms) {
    const QString bc = text(open(DC_HOUSE, kHouseBC));
    const QString plain = text(open(DC_HOUSE, kHouse));
    // The same figures, 60, 25 and 3, are worded by bedrooms in one city and by living rooms in
    // the other; each wording must appear only on its own card.
    for (const char* line : {"Комнат: 60 кв.м.", "Гостиной: 25 кв.м.", "Число спален:\t3", "Число спальных мест:\t6",
                             "Вид на море", "Первая береговая линия"}) {
        EXPECT_TRUE(bc.contains(QString::fromUtf8(line))) << line << "\n" << bc.toStdString();
        EXPECT_FALSE(plain.contains(QString::fromUtf8(line))) << line;
    }
    for (const char* line : {"Жилая: 60 кв.м.", "Кухни: 25 кв.м.", "Число жилых комнат:\t3"}) {
        EXPECT_TRUE(plain.contains(QString::fromUtf8(line))) << line << "\n" << plain.toStdString();
        EXPECT_FALSE(bc.contains(QString::fromUtf8(line))) << line;
    }
}

TEST_F(OfferCardTest, GarageAndLandKeepToTheLinesOfTheirKind) {
    const QString own = text(open(DC_GARAGE, kGarage));
    EXPECT_TRUE(own.contains(QStringLiteral("Гаражный кооператив:\tГСК «Мотор»"))) << own.toStdString();
    EXPECT_TRUE(own.contains(QStringLiteral("Комиссия агента:\t50 %"))) << own.toStdString();
    // In a city that counts bedrooms too: still no sea, coast or walking lines.
    sql(QStringLiteral("UPDATE GARAGE SET CITY_ID=5402 WHERE ID=%1").arg(kGarage));
    const QString garage = text(reopen(DC_GARAGE, kGarage));
    for (const QString& all : {own, garage})
        for (const char* line : {"Коммунальные платежи", "Оплата по счетчикам:", "Сумма коммунальных платежей:",
                                 "Доля в общей собственности:", "Несовершеннолетние собственники:",
                                 "Возраст детей-собственников:", "Первая береговая линия", "Вид на море",
                                 "Транспортом до метро:", "Шаговая доступность:"})
            EXPECT_FALSE(all.contains(QString::fromUtf8(line))) << line;

    // The land card must keep its own kind's lines: cooperative, walk from the stop and selling in
    // parts.
    const QString land = text(open(DC_LAND, kLand));
    for (const char* line : {"Дачный кооператив:\tСНТ «Ромашка»", "От остановки:\t15 мин.", "Предлагать частями"})
        EXPECT_TRUE(land.contains(QString::fromUtf8(line))) << line << "\n" << land.toStdString();
}

// An editor stores the city's name as the locality when none is typed: the card names the city once.
TEST_F(OfferCardTest, ALocalityTypedAsTheCityNamesTheCityOnce) {
    const struct {
        const char* locality;
        const char* shown;
    } cases[] = {{"Приреченск", ", г. Приреченск"}, {" приреченск ", ", г. Приреченск"},
                 {"Лесное", ", Лесное, г. Приреченск"}, {"", ", г. Приреченск"}};
    for (const auto& c : cases) {
        // LOCATION_ID is cleared so the card works from the stored LOCATION_NAME.
        sql(QStringLiteral("UPDATE HOUSE SET LOCATION_ID=0, LOCATION_NAME='%1' WHERE ID=%2")
                .arg(QString::fromUtf8(c.locality))
                .arg(kHouse));
        const QString all = text(reopen(DC_HOUSE, kHouse));
        // Exactly one occurrence of the city's name in the whole card text.
        EXPECT_EQ(all.count(QStringLiteral("Приреченск")), 1) << c.locality << "\n" << all.toStdString();
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.shown))) << c.locality << "\n" << all.toStdString();
    }
}

// The simplified address mode leaves out the address details of the location block.
TEST_F(OfferCardTest, TheSimplifiedAddressModeLeavesOutTheAddressDetails) {
    // TearDown restores the settings, so this switch does not leak into later tests.
    ProgramSettings().SimplifiedAddressMode = true;
    const QString flat = text(open(DC_FLAT, kFlat12));
    const QString land = text(open(DC_LAND, kLand));
    EXPECT_FALSE(flat.contains(QStringLiteral("Номер квартиры:"))) << flat.toStdString();
    // The flat keeps its type line while the flat number is left out.
    EXPECT_TRUE(flat.contains(QStringLiteral("Тип квартиры:"))) << flat.toStdString();
    for (const char* line : {"Дачный кооператив:", "От остановки:"})
        EXPECT_FALSE(land.contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(land.contains(QStringLiteral("Предлагать частями"))) << land.toStdString();
}

TEST_F(OfferCardTest, TheSchemeButtonNeedsAWholeFlatNumberAFloorAndAStoredScheme) {
    const struct {
        qint64 id;
        bool enabled;
    } cases[] = {{kFlat12, true}, {kFlat12A, false}, {kFlatFloor0, false}};
    for (const auto& c : cases) {
        TCardFormEstateObject* card = open(DC_FLAT, c.id);
        ASSERT_NE(card, nullptr);
        QAction* scheme = action(card, QStringLiteral("Схема здания"));
        ASSERT_NE(scheme, nullptr);
        // Just before the last button.
        const QList<QAction*> actions = card->Toolbar()->actions();
        // The scheme button sits second from the end, just before the copy-link button.
        EXPECT_EQ(actions.indexOf(scheme), actions.size() - 2);
        EXPECT_EQ(actions.last()->text(), QStringLiteral("Скопировать ссылку"));
        EXPECT_EQ(scheme->isEnabled(), c.enabled) << c.id;
    }
    // A letter suffix, an empty text and a negative number all give 0, meaning no usable flat
    // number.
    EXPECT_EQ(TfmCardFlat::FlatNumberOf(QStringLiteral("12А")), 0);
    EXPECT_EQ(TfmCardFlat::FlatNumberOf(QString()), 0);
    EXPECT_EQ(TfmCardFlat::FlatNumberOf(QStringLiteral("-3")), 0);

    // Another building: the agency keeps no scheme of it.
    sql(QStringLiteral("UPDATE FLAT SET BUILDING_NUM=5 WHERE ID=%1").arg(kFlat12));
    EXPECT_FALSE(action(reopen(DC_FLAT, kFlat12), QStringLiteral("Схема здания"))->isEnabled());
    sql(QStringLiteral("UPDATE FLAT SET BUILDING_NUM=3 WHERE ID=%1").arg(kFlat12));
    TCardFormEstateObject* card = reopen(DC_FLAT, kFlat12);
    action(card, QStringLiteral("Схема здания"))->trigger();
    // The recorded request carries city 5401, street 540132, agency 1 and flat 12; the address
    // text is built by the same function, so only the other parts are compared.
    EXPECT_EQ(opened, QStringList{QStringLiteral("scheme 5401 540132 %1 agency 1 flat 12")
                                      .arg(BuildingAddressText(static_cast<TfmCardFlat*>(card)->BuildingAddress()))});
    EXPECT_TRUE(BuildingAddressText(static_cast<TfmCardFlat*>(card)->BuildingAddress()).contains(QStringLiteral("3")));
}

// The scheme names the building and marks the flat in it. IVANOV's card of his "Кв-1" opens it at
// the flat. PETROVA's level hides the house number: her card of "Кв-1" offers no scheme and opens
// none when asked, and the scheme of the building reached from her own flat there neither places
// nor marks "Кв-1".
TEST_F(OfferCardTest, OnlyAViewerWhoSeesTheHouseNumberGetsTheBuildingScheme) {
    // The demo flat kept as Кв-1; its number, locality and street names are set below as the
    // editor would store them.
    constexpr qint64 kFlat1 = 1020000108; // the demo's "Кв-1", Ленина 10, floor 4
    constexpr qint64 kPetrovasFlat = 1030009190;
    // The names as the flat editor stores them with the address.
    sql(QStringLiteral(
            "UPDATE FLAT SET FLAT_NUM='12', LOCATION_NAME='Приреченск', STREET_NAME='Ленина' WHERE ID=%1")
            .arg(kFlat1));
    // PETROVA's own flat 11 in the same building and on the same floor 4 as Кв-1.
    sql(QStringLiteral(
            "INSERT INTO FLAT (ID, CODE, AGENCY_ID, FILIAL_ID, AGENT_ID, ACTIVE_SALE, REGION_ID, CITY_ID, "
            "LOCATION_NAME, STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS, FLAT_NUM, OBJECT_FLOOR, "
            "BUILDING_FLOOR, ROOM_COUNT, PRICE_FULL, PRICE_CURRENCY_ID) VALUES (%1, 'Кв-190', 1, 11, 103, "
            "1, 54, 5401, 'Приреченск', 540131, 'Ленина', 10, '', '11', 4, 9, 1, 3100000, 1172)")
            .arg(kPetrovasFlat));
    // IVANOV's scheme of Ленина 10: nine floors of three flats, 10-12 on the fourth.
    sql(QStringLiteral(
        "INSERT INTO BUILDING_SCHEME (ID, AGENCY_ID, AGENT_ID, REG_DT, REGION_ID, SUBREGION_ID, "
        "CITY_ID, LOCATION_ID, LOCATION_NAME, STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS) VALUES "
        "(1020009160, 1, 102, '2024-05-01 10:00:00', 54, 0, 5401, 0, '', 540131, 'Ленина', 10, '')"));
    // FIRST_FLAT_NUM is floor * 3 - 2, so floor 4 starts at 10 and holds 10, 11 and 12, with Кв-1
    // as 12.
    for (int floor = 1; floor <= 9; ++floor)
        sql(QStringLiteral(
                "INSERT INTO BUILDING_FLOOR (ID, SCHEME_ID, AGENCY_ID, AGENT_ID, SECTION_NUM, FLOOR, "
                "FIRST_FLAT_NUM, FLATS_ON_FLOOR) VALUES (%1, 1020009160, 1, 102, 1, %2, %3, 3)")
                .arg(1020009160 + floor)
                .arg(floor)
                .arg(floor * 3 - 2));
    // The scheme button is expected to open a real window from here on, not only a logged request.
    RegisterBuildingSchemeWindow();
    // Lets the window open for about 100 ms of event processing, then returns the first scheme
    // window among the manager's forms, or null when none opened.
    auto schemeWindow = [this]() -> TfmViewBuildingScheme* {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        for (TDVForm* f : manager->Forms())
            if (auto* w = qobject_cast<TfmViewBuildingScheme*>(f))
                return w;
        return nullptr;
    };
    // Ids of the flats the scheme window placed on its floors.
    auto placed = [](TfmViewBuildingScheme* w) {
        QList<qint64> ids;
        for (const auto& flat : w->Controller().Scheme().Flats)
            ids << flat->ID;
        return ids;
    };
    // The flat under the floor grid's current cell, or 0 when no cell is current or it is empty.
    auto markedFlat = [](TfmViewBuildingScheme* w) -> qint64 {
        const auto* model = qobject_cast<TBuildingFloorModel*>(w->gdFloors->model());
        const QModelIndex current = w->gdFloors->currentIndex();
        const TBuildingFlat* flat =
            model && current.isValid() ? model->FlatAt(current.row(), current.column()) : nullptr;
        return flat ? flat->ID : 0;
    };
    const QString title = QStringLiteral("Схема здания: Приреченск, Ленина, 10 - Иванов С.П.");

    TCardFormEstateObject* card = open(DC_FLAT, kFlat1);
    ASSERT_NE(card, nullptr);
    QAction* scheme = action(card, QStringLiteral("Схема здания"));
    ASSERT_TRUE(scheme->isEnabled());
    scheme->trigger();
    TfmViewBuildingScheme* w = schemeWindow();
    ASSERT_NE(w, nullptr) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_EQ(markedFlat(w), kFlat1);
    EXPECT_TRUE(placed(w).contains(kFlat1));
    // Both windows are deleted before the viewer changes, so nothing built for user 102 remains.
    delete w;
    delete card;

    // The user is reset to defaults before loading 103, and the levels are reloaded so that
    // viewer's levels apply.
    CurrentUser() = TCurrentUser();
    CurrentUser().Id = 103;
    ASSERT_TRUE(dm.LoadCurrentUser(103));
    // The demo's levels: "Коллегам агентства" shows colleagues everything but the exact address.
    levels.Refresh();
    card = open(DC_FLAT, kFlat1);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(text(card).contains(QStringLiteral("Ленина ул., Центральный р-н")))
        << text(card).toStdString();
    EXPECT_FALSE(text(card).contains(QStringLiteral("Ленина ул., 10"))) << text(card).toStdString();
    scheme = action(card, QStringLiteral("Схема здания"));
    EXPECT_FALSE(scheme->isEnabled());
    // Called directly, past the disabled button, and still no window may open.
    static_cast<TfmCardFlat*>(card)->ShowBuildingScheme();
    EXPECT_EQ(schemeWindow(), nullptr);
    card->show();
    QCoreApplication::processEvents();
    dvtest::saveScreenshot(*card, QStringLiteral("colleagues-flat-card"));

    card = open(DC_FLAT, kPetrovasFlat);
    ASSERT_NE(card, nullptr);
    scheme = action(card, QStringLiteral("Схема здания"));
    ASSERT_TRUE(scheme->isEnabled());
    scheme->trigger();
    w = schemeWindow();
    ASSERT_NE(w, nullptr) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(markedFlat(w), kPetrovasFlat);
    // Only her own flat is placed; Кв-1 is absent from her view of the scheme.
    EXPECT_EQ(placed(w), QList<qint64>{kPetrovasFlat});
    dvtest::saveScreenshot(*w, QStringLiteral("colleagues-building-scheme"));
    // Flat 12's place, beside hers, holds nothing to read or to open.
    const auto* model = qobject_cast<TBuildingFloorModel*>(w->gdFloors->model());
    const QModelIndex current = w->gdFloors->currentIndex();
    ASSERT_NE(model, nullptr);
    // The next column on the current row is flat 12's place, which must hold no flat.
    EXPECT_EQ(model->FlatAt(current.row(), current.column() + 1), nullptr);
}

TEST_F(OfferCardTest, FlatsSoldTogetherAreListedAndOpenByDoubleClick) {
    TCardFormEstateObject* card = open(DC_FLAT, kFlat12);
    ASSERT_NE(card, nullptr);
    auto* together = item<TCardObjectTogether>(card);
    ASSERT_NE(together, nullptr);
    // kFlat12A first, then kFlatFloor0, in the order the notes are drawn.
    ASSERT_EQ(together->Ids.count(), 2);
    EXPECT_EQ(together->Ids.GetId(0), kFlat12A);
    EXPECT_EQ(together->Ids.GetId(1), kFlatFloor0);
    EXPECT_TRUE(together->Notes[1].startsWith(QStringLiteral("Объект - квартира № 9104-"))) << together->Notes[1].toStdString();
    // The second note's line of the drawn cell.
    const int line = QFontMetrics(card->Tree()->font()).height() + 2;
    const QRect cell(200, 40, 300, 2 * line);
    // The click lands at y = 40 + 1 + line + 2, just inside the second line, so the second id
    // opens; the edit factory logs it as class 3.
    together->DblClick(card->Tree(), QPoint(210, cell.top() + 1 + line + 2), cell);
    EXPECT_EQ(opened, QStringList{QStringLiteral("edit 3 %1").arg(kFlatFloor0)});
    // The measured height fits at least both note lines.
    EXPECT_GE(together->MeasureHeight(card->Tree(), QStyleOptionViewItem(), QModelIndex()), 2 * line);

    // A document writes the notes apart by a blank line and has no scheme button.
    const QString word = documentText(card, cdfWord);
    // In the document the notes are separated by a blank line, CRLF twice.
    EXPECT_TRUE(word.contains(QStringLiteral("Совместно с квартирой на одной площадке:\t") + together->Notes[0] +
                              QStringLiteral("\r\n\r\n") + together->Notes[1]))
        << word.toStdString();
    EXPECT_EQ(together->GetDocumentText(), together->Notes.join(QStringLiteral("\r\n\r\n")));
}

// What the strip shows follows the photo kinds the viewer may see.
TEST_F(OfferCardTest, TheStripShowsOnlyThePhotoKindsTheLevelOpens) {
    // No kind: the map picture alone and nothing to save.
    level->Fields += QStringLiteral("LATITUDE|LONGITUDE|");
    TCardFormEstateObject* card = open(DC_FLAT, kForeign);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->PhotoStrip(), nullptr);
    EXPECT_TRUE(card->GetPhotoTypes().isEmpty());
    EXPECT_EQ(card->PhotoStrip()->Count(), 0);
    EXPECT_FALSE(card->PhotoStrip()->SaveToFolderAction()->isVisible());
    ASSERT_NE(card->MapItem(), nullptr);
    waitForMapLoaders();
    // The map URL fails, so a white PNG is written to the item's file and reported as a successful
    // load.
    QDir().mkpath(MapPictureFolder());
    QImage picture(600, 450, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(card->MapItem()->FileName, "PNG"));
    card->MapItem()->PictureLoaded(true, QString());
    ASSERT_EQ(card->PhotoStrip()->Count(), 1);
    // The map picture takes Id 0 in the strip.
    EXPECT_EQ(card->PhotoStrip()->Items(0).Id, 0);

    // Photos alone: their kind only.
    level->Fields += QStringLiteral("IMG_PHOTO|");
    card = reopen(DC_FLAT, kForeign);
    EXPECT_EQ(card->GetPhotoTypes(), QStringLiteral("1"));
    ASSERT_EQ(card->PhotoStrip()->Count(), 1);
    EXPECT_EQ(card->PhotoStrip()->Items(0).Id, 2010009147);
    EXPECT_TRUE(card->PhotoStrip()->SaveToFolderAction()->isVisible());

    // The own record: every kind of the offer cards, in their order.
    card = open(DC_FLAT, kFlat12);
    EXPECT_EQ(card->GetPhotoTypes(), QStringLiteral("1,2,4"));
    EXPECT_EQ(card->PhotoStrip()->Count(), 3);
}

TEST_F(OfferCardTest, TheOfferCardHasItsSizeKeyAndThePictureGridBesideTheTree) {
    TCardFormEstateObject* card = open(DC_GARAGE, kGarage);
    ASSERT_NE(card, nullptr);
    // The offer card keeps its window size under the key CARD_OFFER.
    EXPECT_EQ(card->WindowSizeKey(), QStringLiteral("CARD_OFFER"));
    ASSERT_NE(card->PhotoGrid(), nullptr);
    EXPECT_EQ(card->PhotoGrid()->objectName(), QStringLiteral("gdAllImages"));
    // The picture grid starts at or right of the tree's right edge.
    EXPECT_GE(card->PhotoGrid()->geometry().left(), card->Tree()->geometry().right());
    // A garage card has no building scheme button at all.
    EXPECT_EQ(action(card, QStringLiteral("Схема здания")), nullptr);
}

} // namespace

#include "OfferCardTest.moc"
