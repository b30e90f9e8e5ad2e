/*
 * Tests building data: parsing of '|'-separated key=value building parameter strings, listing and
 * looking up the buildings of a street in ADDRESS3, matching BUILDING_SCHEME rows by ids or by
 * names, and turning flats and adverts into JSON map objects. Each test inserts its rows through
 * the fixture, calls one query method and compares the result or the exception. MapDataTest also
 * loads the reference books and public levels and installs them as global instances for one test,
 * removing them again in TearDown.
 */
#include "DataQueriesFixture.h"

#include "core/data/PublicLevels.h"
#include "core/data/References.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

TEST(BuildingParams, ParsedByKey) {
    // The expected fields below show how each numeric key maps to one field, e.g. 41 to
    // FLAT_TYPE_ID and 1998 to CEILING_HEIGHT, where "2,75" is read with the comma as the decimal
    // separator and gives 2.75; key 500 is unknown and is ignored rather than rejected.
    TBuildingParams p = TDM::ParseBuildingParams(QStringLiteral(
        "41=7|43=8|1999=9|1998=2,75|1004=10|1005=11|1012=12|1013=13|1014=14|1015=15|1016=16|1021=21|"
        "1997=55.75,37.61|500=whatever"));
    TBuildingParams expected;
    expected.FLAT_TYPE_ID = 7;
    expected.BUILDING_MATERIAL_ID = 8;
    expected.FLOOR_COUNT = 9;
    expected.CEILING_HEIGHT = 2.75;
    expected.DISTRICT_ID = 10;
    expected.METRO_ID = 11;
    expected.MICRO_DISTRICT_ID = 12;
    expected.LIVE_COMPLEX_ID = 13;
    expected.TRADE_OFFICE_CENTER_ID = 14;
    expected.GARAGE_COOPERATIVE_ID = 15;
    expected.LAND_COOPERATIVE_ID = 16;
    expected.DEVELOPER_ID = 21;
    // Key 1997 carries both coordinates in one value, split at the comma: "55.75,37.61" gives
    // 55.75 and 37.61.
    expected.LATITUDE = 55.75;
    expected.LONGITUDE = 37.61;
    EXPECT_EQ(p, expected);

    // Coordinates with the decimal comma, and nothing at all.
    p = TDM::ParseBuildingParams(QStringLiteral("1997=55,75,37,61"));
    // With four comma-separated parts the pairs are rejoined as decimals, so "55,75,37,61" gives
    // the same 55.75 and 37.61.
    EXPECT_EQ(std::pair(p.LATITUDE, p.LONGITUDE), std::pair(55.75, 37.61));
    // An empty string throws nothing and yields default-constructed params.
    EXPECT_EQ(TDM::ParseBuildingParams(QString()), TBuildingParams());

    // A non-numeric key, a non-numeric value, a ceiling height written with a dot, a single
    // coordinate and an empty pair between two separators must each raise EConvertError; streaming
    // the text names the failing case.
    for (const char* bad : {"x=1", "41=seven", "1998=2.75", "1997=55.75", "41=1||43=2"})
        EXPECT_THROW(TDM::ParseBuildingParams(QString::fromLatin1(bad)), EConvertError) << bad;
    QStringList many;
    // Twenty-one pairs are rejected with ERangeError even though each one uses the ignored key
    // 500, so the count is checked apart from the keys.
    for (int i = 0; i < 21; ++i)
        many << QStringLiteral("500=1");
    EXPECT_THROW(TDM::ParseBuildingParams(many.join(u'|')), ERangeError);
}

TEST_F(DataQueriesTest, BuildingsOfAStreet) {
    // Emptying the table leaves only the three rows below, so the list contents are exact.
    exec(QStringLiteral("DELETE FROM ADDRESS3"));
    insert(QStringLiteral("ADDRESS3"), {{QStringLiteral("ID"), 3},
                                        {QStringLiteral("CITY_ID"), 5401},
                                        {QStringLiteral("STREET_ID"), 540131},
                                        {QStringLiteral("BUILDING_NUM"), 12},
                                        {QStringLiteral("CORPUS"), "А"},
                                        {QStringLiteral("PARAMS"), "1999=9|41=5"}});
    // Building number 0 with a text corpus lists as the corpus alone, and it comes first in the
    // expected output.
    insert(QStringLiteral("ADDRESS3"), {{QStringLiteral("ID"), 1},
                                        {QStringLiteral("CITY_ID"), 5401},
                                        {QStringLiteral("STREET_ID"), 540131},
                                        {QStringLiteral("BUILDING_NUM"), 0},
                                        {QStringLiteral("CORPUS"), "стр. 1"}});
    // This row is on another street and must stay out of the list.
    insert(QStringLiteral("ADDRESS3"), {{QStringLiteral("ID"), 2},
                                        {QStringLiteral("CITY_ID"), 5401},
                                        {QStringLiteral("STREET_ID"), 540132},
                                        {QStringLiteral("BUILDING_NUM"), 5},
                                        {QStringLiteral("CORPUS"), ""}});

    // The old line and id 99 must be gone afterwards: FillBuildingList replaces both outputs
    // instead of appending.
    TStringListTarget lines;
    lines.Lines << QStringLiteral("old");
    TIdList ids;
    ids.Add(99);
    // The street id is passed as text; the ids "1,3" follow the same order as the lines, and a
    // non-numeric street text raises EConvertError.
    dm.FillBuildingList(lines, &ids, 5401, 1, QStringLiteral("540131"));
    EXPECT_EQ(lines.Lines, (QStringList{"стр. 1", "12А"}));
    EXPECT_EQ(ids.GetCommaText(), "1,3");
    EXPECT_THROW(dm.FillBuildingList(lines, &ids, 5401, 1, QStringLiteral("street")), EConvertError);

    TBuildingParams p;
    // METRO_ID preset to 5 and read back as 0 shows that GetBuildingInfo overwrites the whole
    // struct instead of merging into it.
    p.METRO_ID = 5;
    ASSERT_TRUE(dm.GetBuildingInfo(540131, 12, QStringLiteral("а"), p)); // corpus in any case
    EXPECT_EQ(std::pair(p.FLOOR_COUNT, p.FLAT_TYPE_ID), std::pair(9, 5));
    EXPECT_EQ(p.METRO_ID, 0);
    // A building missing from the table still returns true and leaves params at their defaults.
    EXPECT_TRUE(dm.GetBuildingInfo(540131, 14, QString(), p)); // not in the book: nothing stored
    EXPECT_EQ(p, TBuildingParams());

    // No street or no building: no query at all (a data module without a database would log one).
    TDM offline;
    // FLOOR_COUNT is preset so the check below proves that the false path also clears the params.
    p.FLOOR_COUNT = 3;
    EXPECT_FALSE(offline.GetBuildingInfo(0, 12, QStringLiteral("А"), p));
    EXPECT_EQ(p, TBuildingParams());
    EXPECT_FALSE(offline.GetBuildingInfo(540131, 0, QString(), p));
    // An empty log proves that a zero street or building number returns before any query is tried.
    EXPECT_TRUE(errorLog().isEmpty());
    // With real ids the unopened object does try a query: it returns an empty string and logs the
    // failure.
    EXPECT_EQ(offline.GetBuildingParams(540131, 12, QStringLiteral("А")), "");
    EXPECT_FALSE(errorLog().isEmpty());
}

TEST_F(DataQueriesTest, BuildingSchemeOfAnAddress) {
    // Inserts a scheme for building 12, corpus "А", region 54, for the given agency, keyed either
    // by city and street ids or by location and street names.
    auto scheme = [&](qint64 id, int agency, int city, int location, const char* locationName, int street,
                      const char* streetName) {
        insert(QStringLiteral("BUILDING_SCHEME"),
               {{QStringLiteral("ID"), id},
                {QStringLiteral("AGENCY_ID"), agency},
                {QStringLiteral("REGION_ID"), 54},
                {QStringLiteral("SUBREGION_ID"), 0},
                {QStringLiteral("CITY_ID"), city},
                {QStringLiteral("LOCATION_ID"), location},
                {QStringLiteral("LOCATION_NAME"), QString::fromUtf8(locationName)},
                {QStringLiteral("STREET_ID"), street},
                {QStringLiteral("STREET_NAME"), QString::fromUtf8(streetName)},
                {QStringLiteral("BUILDING_NUM"), 12},
                {QStringLiteral("CORPUS"), "А"}});
    };
    // Scheme 1 is keyed by ids for agency 1; scheme 2 has zero ids and is keyed only by names.
    scheme(1, 1, 5401, 0, "", 540131, "");
    scheme(2, 1, 0, 0, "Дачный", 0, "Лесная");
    TBuildingAddress a;
    a.REGION_ID = 54;
    a.CITY_ID = 5401;
    a.STREET_ID = 540131;
    a.BUILDING_NUM = 12;
    a.CORPUS = QStringLiteral("А");
    // A match needs the agency as well: the same address fails for agency 2 and fails with another
    // corpus.
    EXPECT_TRUE(dm.FindBuildingScheme(dm.DBTransaction, a, 1));
    EXPECT_FALSE(dm.FindBuildingScheme(dm.DBTransaction, a, 2));
    a.CORPUS = QStringLiteral("Б");
    EXPECT_FALSE(dm.FindBuildingScheme(dm.DBTransaction, a, 1));

    // Names match regardless of case: "дачный" and "ЛЕСНАЯ" find the row stored with other
    // capitals, while another street name does not.
    TBuildingAddress named;
    named.REGION_ID = 54;
    named.LOCATION_NAME = QStringLiteral("дачный");
    named.STREET_NAME = QStringLiteral("ЛЕСНАЯ");
    named.BUILDING_NUM = 12;
    named.CORPUS = QStringLiteral("А");
    EXPECT_TRUE(dm.FindBuildingScheme(dm.DBTransaction, named, 1));
    named.STREET_NAME = QStringLiteral("Полевая");
    EXPECT_FALSE(dm.FindBuildingScheme(dm.DBTransaction, named, 1));
    EXPECT_TRUE(errorLog().isEmpty());
}

// The map's objects need the reference books: addresses are texts of the books.
class MapDataTest : public DataQueriesTest {
protected:
    // The lists are created on the fixture's transaction and installed as instances before they
    // load; the assertion stops the test when loading the books failed.
    void SetUp() override {
        DataQueriesTest::SetUp();
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        refs->LoadAll();
        levels->Load(0);
        ASSERT_FALSE(refs->Error());
    }
    // The instances are cleared before the fixture is destroyed, so the globals never point at
    // lists freed with refs and levels.
    void TearDown() override {
        TReferenceList::setInstance(nullptr);
        TPublicLevelList::setInstance(nullptr);
        DataQueriesTest::TearDown();
    }
    // Text that is not a JSON array yields an empty array, so the size checks also catch malformed
    // output.
    static QJsonArray parse(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).array(); }

    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
};

TEST_F(MapDataTest, ObjectsByCoordinatesElseAddress) {
    const fb::FieldValues place{{QStringLiteral("REGION_ID"), 54},
                                {QStringLiteral("CITY_ID"), 5401},
                                {QStringLiteral("STREET_ID"), 540131},
                                {QStringLiteral("BUILDING_NUM"), 12},
                                {QStringLiteral("CORPUS"), "А"}};
    // Flat 1 has both an address and coordinates, flat 2 only the address, flat 3 neither.
    flat(1020000001, kIvanov,
         place + fb::FieldValues{{QStringLiteral("LATITUDE"), 53.5}, {QStringLiteral("LONGITUDE"), 83.75}});
    flat(1020000002, kIvanov, place);
    flat(1020000003, kIvanov); // no place at all
    // Another agency's flat with coordinates and no openness level: they stay hidden.
    flat(2010000001, kOtherAgent,
         place + fb::FieldValues{{QStringLiteral("LATITUDE"), 1.0}, {QStringLiteral("LONGITUDE"), 2.0}});

    // Data class 3 with the ids as comma-separated text; the other agency's flat is left out,
    // hence three objects.
    const QJsonArray objects = parse(dm.GetObjectsMapData(
        dm.DBTransaction, 3, QStringLiteral("1020000001,1020000002,1020000003,2010000001")));
    ASSERT_EQ(objects.size(), 3);
    QStringList texts;
    for (const auto& o : objects)
        texts << QString::fromUtf8(QJsonDocument(o.toObject()).toJson(QJsonDocument::Compact));
    // Sorting the compact JSON texts removes any dependence on row order.
    texts.sort();
    EXPECT_EQ(texts[0], R"({"address":"Россия, Приречная обл., г. Приреченск"})"); // street and number hidden
    EXPECT_EQ(texts[1], R"({"address":"Россия, Приречная обл., г. Приреченск, Ленина ул., 12А"})");
    // Coordinates win over the address: the flat with LATITUDE and LONGITUDE gives only
    // "coordinates", each written with 13 decimals.
    EXPECT_EQ(texts[2], R"({"coordinates":"53.5000000000000,83.7500000000000"})");
    // An empty id text gives "[]", and text that is not a number list raises EConvertError instead
    // of reaching the SQL.
    EXPECT_EQ(dm.GetObjectsMapData(dm.DBTransaction, 3, QString()), "[]");
    EXPECT_THROW(dm.GetObjectsMapData(dm.DBTransaction, 3, QStringLiteral("1) or (1=1")), EConvertError);
}

TEST_F(MapDataTest, AdvertsByCoordinatesElseAddress) {
    // Advert 1 has a city and a street name as text, advert 2 only a location name, advert 3 only
    // coordinates, one of them negative.
    insert(QStringLiteral("OWN_FLAT"), {{QStringLiteral("ID"), 1},
                                        {QStringLiteral("REGION_ID"), 54},
                                        {QStringLiteral("CITY_ID"), 5401},
                                        {QStringLiteral("STREET_NAME"), "Речная ул."},
                                        {QStringLiteral("BUILDING_NUM"), 3}});
    insert(QStringLiteral("OWN_FLAT"), {{QStringLiteral("ID"), 2},
                                        {QStringLiteral("REGION_ID"), 54},
                                        {QStringLiteral("LOCATION_NAME"), "Ключи"}});
    insert(QStringLiteral("OWN_FLAT"), {{QStringLiteral("ID"), 3},
                                        {QStringLiteral("LATITUDE"), -5.25},
                                        {QStringLiteral("LONGITUDE"), 120.0}});
    // Adverts are read with data class 23; the negative latitude keeps its sign in the coordinates
    // text.
    const QJsonArray objects = parse(dm.GetOwnMapData(dm.DBTransaction, 23, QStringLiteral("1,2,3")));
    QStringList texts;
    for (const auto& o : objects)
        texts << QString::fromUtf8(QJsonDocument(o.toObject()).toJson(QJsonDocument::Compact));
    texts.sort();
    EXPECT_EQ(texts, (QStringList{R"({"address":"Россия, Приречная обл., Ключи"})",
                                  R"({"address":"Россия, Приречная обл., г. Приреченск, Речная ул., 3"})",
                                  R"({"coordinates":"-5.2500000000000,120.0000000000000"})"}));
}

} // namespace
