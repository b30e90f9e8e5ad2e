// The demand cards on the demo agency with the demands of fixtures/030-demand-cards.sql: the lines
// of each kind on screen and in the documents, the map of the wanted area and its zoom.
#include "CardTestFixture.h"

#include "support/LoopbackServer.h"

#include "cards/CardDemand.h"

#include <QBuffer>
#include <QImage>

namespace {

using cardtest::expectGolden;

constexpr qint64 kCommerceDemand = 1020009201; // an intermediary, files, a web link and an area
constexpr qint64 kFlatDemand = 1020009202;     // rooms in communal flats only, with an area
constexpr qint64 kFlatBC = 1020009203;   // the same wish in Заозёрск, which counts bedrooms
constexpr qint64 kHouseBCDemand = 1020009204;
constexpr qint64 kHouseDemand = 1020009205;
constexpr qint64 kGarageDemand = 1020009206;   // 18 square metres at least
constexpr qint64 kLandDemand = 1020009207;     // one locality, one sub-region, an area
constexpr qint64 kForeignDemand = 2010009208;  // the other agency's flat demand with the level 9102

class DemandCardTest : public cardtest::CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        level = levels.Add();
        level->ID = 9102;
        level->DATA_CLASS = DC_FLAT_DEMAND;
        level->Fields = QStringLiteral("|HEADER_STR|ROOM_COUNT_STR|PRICE_FULL_STR|SHOW_ON_MAP|NOTE_WEB|");
    }
    TCardFormEstateDemand* demand(DataClass dc, qint64 id) { return open<TCardFormEstateDemand>(dc, id); }
    TCardFormEstateDemand* redemand(DataClass dc, qint64 id) { return reopen<TCardFormEstateDemand>(dc, id); }

    TPublicLevel* level = nullptr;
};

// Every line of each kind on screen, in a Word document and in a PDF, against the texts in
// golden/ (checked by hand against the kinds' lists). DV_WRITE_GOLDEN=1 writes them anew.
TEST_F(DemandCardTest, EachKindShowsItsListOnScreenInWordAndInPdf) {
    const struct {
        const char* name;
        DataClass dc;
        qint64 id;
    } cases[] = {
        {"commerce-demand", DC_COMMERCE_DEMAND, kCommerceDemand}, {"flat-demand", DC_FLAT_DEMAND, kFlatDemand},
        {"flat-demand-bc", DC_FLAT_DEMAND, kFlatBC},        {"house-demand", DC_HOUSE_DEMAND, kHouseDemand},
        {"house-demand-bc", DC_HOUSE_DEMAND, kHouseBCDemand},     {"garage-demand", DC_GARAGE_DEMAND, kGarageDemand},
        {"land-demand", DC_LAND_DEMAND, kLandDemand},
    };
    for (const auto& c : cases) {
        TCardFormEstateDemand* card = demand(c.dc, c.id);
        ASSERT_NE(card, nullptr) << c.name;
        EXPECT_EQ(card->WindowSizeKey(), QStringLiteral("CARD_DEMAND"));
        const QString screen = text(card);
        const QString word = documentText(card, cdfWord);
        const QString pdf = documentText(card, cdfPdf);
        const QString name = QString::fromLatin1(c.name);
        expectGolden(name + QStringLiteral("-screen"), screen);
        expectGolden(name + QStringLiteral("-word"), word);
        expectGolden(name + QStringLiteral("-pdf"), pdf);
        // No document has the deal, commission or intermediary lines.
        for (const QString& doc : {word, pdf})
            for (const char* line : {"Источник оплаты:", "Сроки сделки:", "Доля агента продавца:",
                                     "Комиссия агентства:", "Посредник:", "Договор на услуги агентства:"})
                EXPECT_FALSE(doc.contains(QString::fromUtf8(line))) << c.name << " " << line;
        EXPECT_TRUE(pdf.contains(QStringLiteral("Агент:\t") + GetUserName(102))) << c.name;
    }
    // Files and links: on screen and in Word, never in a PDF.
    TCardFormEstateDemand* commerce = demand(DC_COMMERCE_DEMAND, kCommerceDemand);
    const QString screen = text(commerce);
    const QString word = documentText(commerce, cdfWord);
    const QString pdf = documentText(commerce, cdfPdf);
    for (const char* line : {"Прикрепленные файлы\tтребования.pdf", "Ссылки\tСайт клиента"}) {
        EXPECT_TRUE(screen.contains(QString::fromUtf8(line))) << line;
        EXPECT_TRUE(word.contains(QString::fromUtf8(line))) << line;
        EXPECT_FALSE(pdf.contains(QString::fromUtf8(line))) << line;
    }
    for (const char* line : {"Посредник:\tПосредник Плюс", "Файлы договора:\tдоговор посредника.pdf",
                             "Источник оплаты:\tНаличные, Ипотека", "Условия работы:\tПо договору"})
        EXPECT_TRUE(screen.contains(QString::fromUtf8(line))) << line << "\n" << screen.toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(DemandCardTest, TheKindsWordTheirOwnLines) {
    // The area of a garage in one cell: the caption, "от", the number and the unit.
    EXPECT_TRUE(text(demand(DC_GARAGE_DEMAND, kGarageDemand)).contains(QStringLiteral("\r\nПлощадь: от 18 кв.м.\r\n")));
    const QString flat = text(demand(DC_FLAT_DEMAND, kFlatDemand));
    EXPECT_TRUE(flat.contains(QStringLiteral("\r\nТолько комнаты в коммуналке\r\n"))) << flat.toStdString();
    EXPECT_FALSE(flat.contains(QStringLiteral("Кроме комнат в коммуналках")));
    EXPECT_TRUE(flat.contains(QStringLiteral("\r\n2, 3 комн.\r\n"))) << flat.toStdString();
    // Bedrooms, sleeping places and the sea in a city that counts bedrooms.
    const QString flatBC = text(demand(DC_FLAT_DEMAND, kFlatBC));
    for (const char* line : {"Комнат: ", "Гостиной: ", "Число спальных мест:", "Вид на море:", "Первая береговая"}) {
        EXPECT_TRUE(flatBC.contains(QString::fromUtf8(line))) << line << "\n" << flatBC.toStdString();
        EXPECT_FALSE(flat.contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_TRUE(flat.contains(QStringLiteral("Жилая: "))) << flat.toStdString();
    EXPECT_TRUE(text(demand(DC_HOUSE_DEMAND, kHouseBCDemand)).contains(QStringLiteral("Число спален:")));
    EXPECT_TRUE(text(demand(DC_HOUSE_DEMAND, kHouseDemand)).contains(QStringLiteral("Число комнат:")));
    // A column that a table may carry shows as it is.
    sql(QStringLiteral("ALTER TABLE COMMERCE_DEMAND ADD NDS_STR VARCHAR(20)"));
    sql(QStringLiteral("UPDATE COMMERCE_DEMAND SET NDS_STR='Включён' WHERE ID=%1").arg(kCommerceDemand));
    EXPECT_TRUE(text(redemand(DC_COMMERCE_DEMAND, kCommerceDemand)).contains(QStringLiteral("НДС:\tВключён")));
}

// The wanted area gives a map line on screen whatever the zoom and one picture request; no area,
// or an area the level hides, gives neither.
TEST_F(DemandCardTest, AnAreaGivesTheMapLineAndOnePictureRequest) {
    dvtest::LoopbackServer server;
    server.setHandler([](const dvtest::LoopbackServer::Request&) {
        QImage picture(60, 45, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        dvtest::LoopbackServer::Response r;
        r.body = bytes;
        r.contentType = QStringLiteral("image/png");
        return r;
    });
    ProgramSettings().MapStaticUrl = server.baseUrl();
    const struct {
        const char* name;
        DataClass dc;
        qint64 id;
        const char* set; // applied before opening, or nothing
        bool map;
    } cases[] = {
        {"area, city zoom", DC_FLAT_DEMAND, kFlatDemand, nullptr, true},
        {"area, no city", DC_FLAT_DEMAND, kFlatDemand, "CITY_ID=0", true},
        {"empty area", DC_FLAT_DEMAND, kFlatDemand, "GEO_COORDINATES=''", false},
        {"hidden area", DC_FLAT_DEMAND, kForeignDemand, nullptr, false},
    };
    for (const auto& c : cases) {
        if (c.set)
            sql(QStringLiteral("UPDATE FLAT_DEMAND SET %1 WHERE ID=%2").arg(QString::fromUtf8(c.set)).arg(c.id));
        const qsizetype before = server.requests().size();
        TCardFormEstateDemand* card = redemand(c.dc, c.id);
        ASSERT_NE(card, nullptr) << c.name;
        waitForMapLoaders();
        EXPECT_EQ(text(card).contains(QStringLiteral("Посмотреть на карте")), c.map) << c.name;
        EXPECT_EQ(card->MapItem() != nullptr, c.map) << c.name;
        EXPECT_EQ(server.requests().size() - before, c.map ? 1 : 0) << c.name;
        // A document takes the picture the card fetched.
        EXPECT_EQ(documentText(card, cdfWord).contains(QStringLiteral("\t<рисунки>")), c.map) << c.name;
        if (c.map)
            QFile::remove(card->MapItem()->FileName);
    }
}

TEST_F(DemandCardTest, TheZoomAndTheMapPlaceFollowTheLocalitiesAndTheCity) {
    const struct {
        const char* set;
        int zoom;
        const char* place;
    } cases[] = {
        {"LOCATION_IDS='5411', SUBREGION_IDS='5410', CITY_ID=0", 12, "Приречная обл., Заречный р-н, Луговое"},
        {"LOCATION_IDS='5411|5412', SUBREGION_IDS='', CITY_ID=5401", 10, "Приречная обл., Приреченск"},
        {"LOCATION_IDS='5411|5412', CITY_ID=0", 7, "Приречная обл."},
    };
    for (const auto& c : cases) {
        sql(QStringLiteral("UPDATE LAND_DEMAND SET %1 WHERE ID=%2").arg(QString::fromUtf8(c.set)).arg(kLandDemand));
        TCardFormEstateDemand* card = redemand(DC_LAND_DEMAND, kLandDemand);
        ASSERT_NE(card, nullptr) << c.set;
        EXPECT_EQ(card->MapZoom, c.zoom) << c.set;
        EXPECT_EQ(card->MapLocationText, QString::fromUtf8(c.place)) << c.set << " " << card->MapLocationText.toStdString();
        maps.clear();
        card->ShowAreaOnMap();
        ASSERT_EQ(maps.size(), 1);
        EXPECT_EQ(maps[0].Caption, QStringLiteral("Область на карте"));
        EXPECT_EQ(maps[0].Location, QString::fromUtf8(c.place));
        EXPECT_EQ(maps[0].GeoText, QStringLiteral("53.20,83.60;53.25,83.70"));
        EXPECT_EQ(maps[0].Mode, 2);
        EXPECT_EQ(maps[0].Zoom, c.zoom);
        EXPECT_TRUE(maps[0].InitialLocation.isEmpty());
        EXPECT_EQ(maps[0].Owner, card);
    }
    // An area that does not parse: no picture, the line stays, the map opens without objects.
    sql(QStringLiteral("UPDATE LAND_DEMAND SET GEO_COORDINATES='53.2;север' WHERE ID=%1").arg(kLandDemand));
    TCardFormEstateDemand* card = redemand(DC_LAND_DEMAND, kLandDemand);
    waitForMapLoaders();
    EXPECT_TRUE(text(card).contains(QStringLiteral("Посмотреть на карте")));
    EXPECT_FALSE(QFile::exists(card->MapItem()->FileName));
    maps.clear();
    card->ShowAreaOnMap();
    ASSERT_EQ(maps.size(), 1);
    EXPECT_TRUE(maps[0].GeoText.isEmpty());
}

} // namespace
