// Location and address texts.
#include "FieldTextsTestSupport.h"

#include <clocale>

namespace {

// A commerce offer in the test city: Тверская 12к1, office 5.
TMemoryFieldRow OfferRow(const char* description = "ALL") {
    // Builds a city offer whose ids resolve through the fixture's books. LOCATION_ID 0 with an
    // empty LOCATION_NAME marks an offer inside the city. LONGITUDE 0.0 next to LATITUDE 55.7
    // still yields a coordinate text, while a zero latitude blanks it, as the checks below show.
    TMemoryFieldRow row = Row({{"REGION_ID", FieldTextsTest::kRegion},
                               {"SUBREGION_ID", 5},
                               {"CITY_ID", FieldTextsTest::kCity},
                               {"LOCATION_ID", 0},
                               {"LOCATION_NAME", ""},
                               {"DISTRICT_ID", 11},
                               {"STREET_ID", 20},
                               {"STREET_NAME", "Тверская улица"},
                               {"BUILDING_NUM", 12},
                               {"CORPUS", "к1"},
                               {"OFFICE_NUM", "оф. 5"},
                               {"ADDRESS_NOTE", "у метро"},
                               {"COOPERATIVE_NAME", ""},
                               {"LATITUDE", 55.7},
                               {"LONGITUDE", 0.0}});
    // The description selects the openness level the formatters apply. "ALL" shows every column,
    // while "5" or "6" pick the fixture's levels by ID.
    row.SetDescription(QString::fromUtf8(description));
    return row;
}

} // namespace

// ExpandLocalityType replaces only a trailing type abbreviation, in either letter case ("Д."
// expands like "д."). A name with the abbreviation in front, or with none, comes back unchanged.
TEST_F(FieldTextsTest, ExpandLocalityType) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ивановка д.", "Ивановка деревня"},
        {"Ивановка Д.", "Ивановка деревня"},
        {"Березки пгт", "Березки поселок городского типа"},
        {"Южная ст.", "Южная станция"},
        {"д. Ивановка", "д. Ивановка"}, // the abbreviation is not at the end
        {"Москва", "Москва"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ExpandLocalityType(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
}

TEST_F(FieldTextsTest, LocationTexts) {
    using TFormatter = QString (*)(const TFieldRow&);
    const TMemoryFieldRow all = OfferRow();
    const TMemoryFieldRow hidden = OfferRow("5"); // level without STREET_ID, OFFICE_NUM, LONGITUDE
    TMemoryFieldRow outside = OfferRow();
    // Moves the offer out of the city. CITY_ID 0 and locality 500 make the texts name the
    // locality, subregion and region. STREET_ID 0 lets the free-text STREET_NAME through, and
    // BUILDING_NUM 0 leaves only the corpus "к1" in the map address.
    outside.Set("CITY_ID", 0).Set("LOCATION_ID", 500).Set("STREET_ID", 0).Set("BUILDING_NUM", 0);
    // No street of the book: the co-operative name keeps the free-text street out.
    TMemoryFieldRow garage = OfferRow();
    garage.Set("COOPERATIVE_NAME", "ГСК Мотор").Set("STREET_ID", 0);
    TMemoryFieldRow noRegion = OfferRow();
    // Without a region, each location text that gets this row comes out empty, even though the
    // other columns are filled.
    noRegion.Set("REGION_ID", 0);
    struct Case {
        const char* what;
        TFormatter formatter;
        // The row is held by reference; the rows are locals declared above the array, so they
        // outlive every case.
        const TMemoryFieldRow& row;
        const char* expected;
    } cases[] = {
        {"commerce location", GetCommerceLocationStr, all, "Тверская ул., 12к1, оф. 5, у метро, Арбат"},
        {"commerce location, street hidden", GetCommerceLocationStr, hidden, "12к1, у метро, Арбат"},
        {"commerce location outside a city", GetCommerceLocationStr, outside,
         "Тверская улица, у метро, Арбат, Ивановка д., Одинцовский р-н, Московская обл."},
        {"no region", GetCommerceLocationStr, noRegion, ""},
        {"no region, garage", GetGarageLocationStr, noRegion, ""},
        // The level hides the street; its free-text name stays hidden too.
        {"land location, street hidden", GetLandLocationStr, hidden, "12к1, у метро, Арбат"},
        {"garage with a co-operative", GetGarageLocationStr, garage, "ГСК Мотор, 12к1, у метро, Арбат"},
        {"offer address", GetOfferAddressStr, all, "Тверская ул., 12к1, у метро"},
        {"offer address, street hidden", GetOfferAddressStr, hidden, "12к1, у метро"},
        {"street name field", GetStreetNameFieldStr, all, "Тверская ул."},
        {"street name field, street hidden", GetStreetNameFieldStr, hidden, ""},
        {"nested district", GetDistrictStr, all, "Арбат (Центральный)"},
        {"building field", GetBuildingNumFieldStr, hidden, "12к1"},
        {"map address", GetMapAddressStr, all, "Россия, Московская обл., Одинцовский р-н, г. Москва, Тверская ул., 12к1"},
        {"map address, street hidden", GetMapAddressStr, hidden,
         "Россия, Московская обл., Одинцовский р-н, г. Москва, 12к1"},
        {"map address outside a city", GetMapAddressStr, outside,
         "Россия, Московская обл., Одинцовский р-н, Ивановка деревня, Тверская улица, к1"},
        {"offer city", GetOfferCityStr, outside, "Ивановка д., Одинцовский р-н"},
        {"location name in a city", GetLocationNameStr, all, ""},
        {"location name outside", GetLocationNameStr, outside, "Ивановка д."},
        {"coordinates", GetCoordinatesStr, all, "55.7000000000000,0.0000000000000"},
        {"coordinates, longitude hidden", GetCoordinatesStr, hidden, ""},
    };
    // Traced from the first case, the parts come in this order, joined by commas: the book's
    // abbreviated street "Тверская ул." (not STREET_NAME), building 12 joined to corpus "к1" as
    // "12к1", the office, the note and the district. Outside the city the locality, subregion and
    // region follow. The map address expands "Ивановка д." to "Ивановка деревня".
    for (const auto& c : cases)
        EXPECT_EQ(c.formatter(c.row), QString::fromUtf8(c.expected)) << c.what;

    // With STREET_ID 0 the street field falls back to the free-text STREET_NAME, given in full
    // rather than abbreviated.
    TMemoryFieldRow street = OfferRow();
    street.Set("STREET_ID", 0);
    EXPECT_EQ(GetStreetNameFieldStr(street), "Тверская улица");
    // District 10 has no parent district, so it appears alone, while district 11 above was
    // followed by its parent in brackets.
    street.Set("DISTRICT_ID", 10);
    EXPECT_EQ(GetDistrictStr(street), "Центральный");
    // A zero latitude blanks the coordinates even though the level shows LATITUDE.
    street.Set("LATITUDE", 0.0);
    EXPECT_EQ(GetCoordinatesStr(street), "");
    // The dispatcher's ADDRESS_STR for a commerce record in mode 0 gives the same text as
    // GetOfferAddressStr on the hidden row.
    EXPECT_EQ(GetObjectCalcFieldText(hidden, "ADDRESS_STR", DC_COMMERCE, 0), "12к1, у метро");
}

// Simplified mode drops the street, building and office but keeps the note and the district; the
// map address then puts the district before the note. TearDown restores the setting.
TEST_F(FieldTextsTest, SimplifiedAddressModeKeepsNoteAndDistrict) {
    ProgramSettings().SimplifiedAddressMode = true;
    const TMemoryFieldRow all = OfferRow();
    EXPECT_EQ(GetCommerceLocationStr(all), "у метро, Арбат");
    EXPECT_EQ(GetOfferAddressStr(all), "у метро");
    EXPECT_EQ(GetMapAddressStr(all), "Арбат, у метро");
    TMemoryFieldRow garage = OfferRow();
    garage.Set("COOPERATIVE_NAME", "ГСК Мотор");
    EXPECT_EQ(GetGarageLocationStr(garage), "ГСК Мотор, у метро, Арбат");
    const TMemoryFieldRow level = OfferRow("6"); // lists neither note nor district
    // The level hides both remaining parts, so the result is an empty text rather than a bare
    // separator.
    EXPECT_EQ(GetCommerceLocationStr(level), "");
}

TEST_F(FieldTextsTest, DemandLocationTexts) {
    // Adds a third locality with a long name to the region's book. In the lists below it keeps its
    // first 32 characters and gets three dots.
    add(kRegion, RefKind::Localities, 502, "Очень длинное название населённого пункта");
    // Flags the city's district book as having children. With districts 10 and 11 both listed, the
    // expected text names only the parent 10.
    m_refs->FindReference(kCity, RefKind::Districts)->HasChildren = true;
    TMemoryFieldRow row = Row({{"REGION_ID", kRegion},
                               {"CITY_ID", kCity},
                               {"DISTRICT_IDS", "10|11"},
                               {"STREET_IDS", "20|21"},
                               {"BUILDING_NUM", 0},
                               {"CORPUS", ""},
                               {"ADDRESS_NOTE", "тихий центр"},
                               {"LOCATION_IDS", "500|501|502"},
                               {"SUBREGION_IDS", "5|6"}});
    // A listed parent district hides its listed children.
    EXPECT_EQ(GetCommerceDemandLocationStr(row), "тихий центр, Центральный, Москва");
    // Street ids are taken from the pipe-separated list in order and named by the city's street
    // book; the note comes last.
    EXPECT_EQ(GetDemandAddressStr(row), "Тверская ул., Арбат ул., тихий центр");
    EXPECT_EQ(GetDemandCityStr(row), "Москва");
    // With no city, the demand city text lists each locality of LOCATION_IDS, then each subregion
    // of SUBREGION_IDS, all from the region's books.
    row.Set("CITY_ID", 0);
    EXPECT_EQ(GetDemandCityStr(row),
              "Ивановка д., Петровское с., Очень длинное название населённо..., Одинцовский р-н, Истринский р-н");
    EXPECT_EQ(GetCommerceDemandLocationStr(row),
              "тихий центр, Центральный, Ивановка д., Петровское с., Очень длинное название населённо..., "
              "Одинцовский р-н, Истринский р-н, Московская обл.");
    // Level 5 hides STREET_IDS, so only the note remains in the address.
    row.SetDescription(QStringLiteral("5"));
    EXPECT_EQ(GetDemandAddressStr(row), "тихий центр");
}

// Switches the C numeric locale to one with a decimal comma (ru_RU, else de_DE) and the Qt default
// locale to Russian, then expects the coordinates to keep a point. If neither C locale is
// installed, setlocale fails and the current C locale stays.
TEST_F(FieldTextsTest, CoordinatesIgnoreTheMachinesDecimalComma) {
    // The name is copied into a std::string because later setlocale calls may overwrite the buffer
    // it points to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const QLocale savedQt;
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"))
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const TMemoryFieldRow row = OfferRow();
    const QString text = GetCoordinatesStr(row);
    // Both locales are restored right after the one call that needs them, before the checks run.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(savedQt);
    EXPECT_EQ(text, "55.7000000000000,0.0000000000000");
    // Own coordinates keep the minus sign and use the same 13 decimals.
    EXPECT_EQ(GetOwnCoordinatesStr(Row({{"LATITUDE", -5.25}, {"LONGITUDE", 120.0}})),
              "-5.2500000000000,120.0000000000000");
}
