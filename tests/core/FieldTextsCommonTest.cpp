// The building blocks of field texts.
#include "FieldTextsTestSupport.h"

#include "core/data/Data.h"

// Each case pairs a formatter's result with the exact text expected. Numbers use a decimal comma
// and a space between thousands, an empty bound gives "до" or "от", and an empty range gives
// nothing, even with a prefix and suffix.
TEST_F(FieldTextsTest, RangesAndKinds) {
    struct Case {
        QString actual;
        const char* expected;
    } cases[] = {
        {FormatRange("5", "5"), "5"},
        {FormatRange("", "5"), "до 5"},
        {FormatRange("2", ""), "от 2"},
        {FormatRange("2", "5", "Этаж: ", "."), "Этаж: от 2 до 5."},
        {FormatRange("", "", "Этаж: ", "."), ""},
        {FormatFloatRange("Температурный режим: ", "°C", 0, 0), ""},
        {FormatFloatRange("", "", 1.5, 1.5), "1,5"},
        {FormatFloatRange("", "", 1234.567, 0), "от 1 234,57"},
        {FormatOfferKinds(true, false, false, false, false, false, "01.02.2016", true, false, "", false, false),
         "Продажа Отсроченно с 01.02.2016, Срочно"},
        {FormatOfferKinds(false, true, true, true, true, true, "01.02.2016", true, true, "03.04.2016", false, true),
         "Аренда Отсроченно с 03.04.2016, Обмен, В составе ИК, Новостройка, Под нежилое, С действующим бизнесом"},
        {FormatDemandKinds(true, true, true, true, "", false, "", true),
         "Купить, Арендовать, Срочно, Только в новостройках, Только под нежилое"},
        {GetOfferKindText(6), "Купить, Обменять"},
        {GetOfferKindText(7), ""},
        {FormatRoomCount(2, 3, "1", true), "2/3+1, Комнаты в коммуналке"},
        {FormatRoomCount(0, 3, "1", true), "Комнаты в коммуналке"},
        {FormatRoomChoice(true, false, false, false, true, true, false), "1, 5 и более, Только комнаты в коммуналке"},
        {FormatSquares(45.5, 0, 8), "45,5/-/8"},
        {FormatSquaresIfAll(45.5, 0, 8), ""},
        {FormatFloors(0, 9), "/9"},
        {FormatFloors(3, 0), "3"},
        {FormatSize3D(6, 4, 3), "4x6x3\u00A0м"},
        {FormatSize3D(0, 0, 0), ""},
        {FormatPhoneList("9161234567|12| |"), "8-916-123-45-67, 12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

// The row's tag is the city key used for its reference lookups.
TEST_F(FieldTextsTest, ReferenceLookupsByRowColumns) {
    TMemoryFieldRow row = Row({{"STREET_ID", 20}, {"STREET_IDS", "20|21|99"}, {"PRICE_CURRENCY_ID", 2},
                               {"COMPANY_DEFAULT_NUM", 0}, {"COMPANY_1", "Альфа"}, {"COMPANY_2", "Бета"},
                               {"PHONE_1", "1"}, {"PHONE_2", ""}, {"PHONE_3", "3"}});
    EXPECT_EQ(GetRefFieldName(row, RefKind::Streets, "STREET_ID"), "Тверская ул.");
    EXPECT_EQ(GetRefFieldAbbr(row, 31, "PRICE_CURRENCY_ID"), "$");
    EXPECT_EQ(GetRefFieldNames(row, RefKind::Streets, "STREET_IDS"), "Тверская ул., Арбат ул.");
    // The limit of 10 keeps "Тверская у" and adds "..."; the unknown id 99 is skipped.
    EXPECT_EQ(GetRefFieldNames(row, RefKind::Streets, "STREET_IDS", 10), "Тверская у...");
    // The city key comes from the row: another city has no such streets.
    row.SetTag(555);
    EXPECT_EQ(GetRefFieldName(row, RefKind::Streets, "STREET_ID"), "");
    EXPECT_EQ(GetRefName(0, 31, 0), "");
    EXPECT_EQ(GetRefAbbr(0, 31, 1), "руб.");
    EXPECT_EQ(JoinNumberedFields(row, "PHONE_", 3), "1, 3");
    // A number of 0 picks COMPANY_1.
    EXPECT_EQ(GetNumberedField(row, "COMPANY_DEFAULT_NUM", "COMPANY_"), "Альфа");
    row.Set("COMPANY_DEFAULT_NUM", 2);
    EXPECT_EQ(GetNumberedField(row, "COMPANY_DEFAULT_NUM", "COMPANY_"), "Бета");
    row.Set("COMPANY_DEFAULT_NUM", 6);
    // There is no COMPANY_6 field, so the lookup throws.
    EXPECT_THROW(GetNumberedField(row, "COMPANY_DEFAULT_NUM", "COMPANY_"), EFieldNotFound);
}

// Each location is the city when one is set and the region otherwise; the text joins region and
// city.
TEST_F(FieldTextsTest, DefaultLocations) {
    const TUserSettings savedSettings = UserSettings();
    CurrentUser().AgencyCityId = 0;
    CurrentUser().AgencyRegionId = kRegion;
    EXPECT_EQ(GetAgencyLocationId(), kRegion);
    CurrentUser().AgencyCityId = kCity;
    EXPECT_EQ(GetAgencyLocationId(), kCity);

    UserSettings().RegionId = kRegion;
    UserSettings().CityId = 0;
    EXPECT_EQ(GetDefaultLocationId(), kRegion);
    EXPECT_EQ(GetDefaultRegionCityText(), "Московская обл.");
    UserSettings().CityId = kCity;
    EXPECT_EQ(GetDefaultLocationId(), kCity);
    EXPECT_EQ(GetDefaultRegionCityText(), "Московская обл., Москва");
    UserSettings() = savedSettings;
}
