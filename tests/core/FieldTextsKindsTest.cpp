// Kind, room, area and floor texts.
#include "FieldTextsTestSupport.h"

namespace {

using TFormatter = QString (*)(const TFieldRow&);

// The formatter is a plain one-argument function pointer. The fridge case wraps its call in a
// lambda to fit this type.
struct KindCase {
    const char* what;
    TFormatter formatter;
    std::initializer_list<std::pair<QString, QVariant>> columns;
    const char* expected;
};

} // namespace

// Areas: a minimum alone with OFFER_PARTS reads "от 50", while without OFFER_PARTS a 0 to 70 range
// reads "0". Unit 1178 adds "сот." and the unknown 99 adds nothing. Size reads Y, X, Z, so 6, 4, 3
// give "4x6x3", and a zero gate height drops its part. Floors: a null or zero bound leaves "от" or
// "до" alone, and equal demand bounds give one number. A garage keeps floor 0 as "0/5", where a
// flat drops it to "/9".
TEST_F(FieldTextsTest, KindRoomAreaAndFloorTexts) {
    // Status 1744 is followed by "до" and RENT_UNTIL_DT, with the zero date 30.12.1899 counting as
    // none. Status 1745 shows its name alone even though a date is set.
    add(0, 123, 1744, "Сдан");
    add(0, 123, 1745, "Свободен");
    add(0, 1, 1, "Офис");
    add(0, 1, 2, "Склад");
    add(0, 2, 1, "A");
    add(0, 2, 2, "B");
    // Entry 1 under 38 serves the commerce demand floor limit, and entry 1 under 40 the flat
    // demand floor limit.
    add(0, 38, 1, "кроме последнего");
    add(0, 40, 1, "не первый");
    add(0, 64, 1, "Коттедж");
    // Empty inputs decide several cases. No PURPOSE_IDS empties the text even with the
    // all-purposes flag, and ROOM_COUNT 0 empties the flat rooms text despite a total. GUEST_COUNT
    // 0 gives nothing while 8 reads "8 и больше", and a zero ground range gives nothing. A
    // non-empty HOUSE_PART replaces the type name with its own wording, and DELIVERED true
    // replaces quarter and year.
    const KindCase cases[] = {
        {"status with its rent end", GetStatusStr, {{"STATUS_ID", 1744}, {"RENT_UNTIL_DT", QDate(2017, 1, 31)}},
         "Сдан до 31.01.2017"},
        {"status with the zero rent end", GetStatusStr,
         {{"STATUS_ID", 1744}, {"RENT_UNTIL_DT", QDate(1899, 12, 30)}}, "Сдан"},
        {"other status", GetStatusStr, {{"STATUS_ID", 1745}, {"RENT_UNTIL_DT", QDate(2017, 1, 31)}}, "Свободен"},
        {"demand purposes of all", GetCommerceDemandPurposeStr, {{"PURPOSE_IDS", "1|2"}, {"ALL_SELECTED_PURPOSES", true}},
         "Офис, Склад, При совпадении всех выбранных назначений"},
        {"no purposes", GetCommerceDemandPurposeStr, {{"PURPOSE_IDS", ""}, {"ALL_SELECTED_PURPOSES", true}}, ""},
        {"class range", GetCommerceDemandClassStr, {{"CLASS_MIN_ID", 1}, {"CLASS_MAX_ID", 2}}, "от A до B"},
        {"delivery quarter", GetDeliveryStr, {{"DELIVERY_QUARTER", 2}, {"DELIVERY_YEAR", 2016}}, "2 квартал 2016 года"},
        {"delivered", GetDeliveryStr, {{"DELIVERED", true}, {"DELIVERY_QUARTER", 2}, {"DELIVERY_YEAR", 2016}},
         "Объект сдан"},
        {"house part", GetHouseTypeStr, {{"HOUSE_PART", "1/2"}, {"HOUSE_TYPE_ID", 1}}, "1/2 Частного дома"},
        {"house type", GetHouseTypeStr, {{"HOUSE_PART", ""}, {"HOUSE_TYPE_ID", 1}}, "Коттедж"},
        {"flat rooms", GetFlatRoomCountStr,
         {{"ROOM_COUNT", 2}, {"ROOM_COUNT_TOTAL", 3}, {"TOGETHER_ROOM_COUNT", "1"}, {"IN_COMMUNAL", true}},
         "2/3+1, Комнаты в коммуналке"},
        {"flat without rooms", GetFlatRoomCountStr,
         {{"ROOM_COUNT", 0}, {"ROOM_COUNT_TOTAL", 3}, {"TOGETHER_ROOM_COUNT", "1"}, {"IN_COMMUNAL", false}}, ""},
        {"guests", GetGuestCountStr, {{"GUEST_COUNT", 7}}, "7"},
        {"no guests given", GetGuestCountStr, {{"GUEST_COUNT", 0}}, ""},
        {"many guests", GetGuestCountStr, {{"GUEST_COUNT", 8}}, "8 и больше"},
        {"commerce area from 50", GetCommerceSquareHouseStr,
         {{"SQUARE_HOUSE_MIN", 50.0}, {"SQUARE_HOUSE_MAX", 0.0}, {"OFFER_PARTS", true}}, "от 50"},
        {"commerce area minimum", GetCommerceSquareHouseStr,
         {{"SQUARE_HOUSE_MIN", 0.0}, {"SQUARE_HOUSE_MAX", 70.0}, {"OFFER_PARTS", false}}, "0"},
        {"commerce ground", GetCommerceSquareGroundStr,
         {{"SQUARE_GROUND_MIN", 6.0}, {"SQUARE_GROUND_MAX", 10.0}, {"OFFER_PARTS", true},
          {"SQUARE_GROUND_UNIT_ID", 1178}},
         "от 6 до 10\u00A0сот."},
        {"ground of a house", GetSquareGroundStr, {{"SQUARE_GROUND", 12.5}, {"SQUARE_GROUND_UNIT_ID", 99}}, "12,5"},
        {"demand ground", GetDemandSquareGroundStr,
         {{"SQUARE_GROUND_MIN", 0.0}, {"SQUARE_GROUND_MAX", 0.0}, {"SQUARE_GROUND_UNIT_ID", 1178}}, ""},
        {"flat squares", GetFlatSquareStr, {{"SQUARE_HOUSE", 50.0}, {"SQUARE_LIVING", 0.0}, {"SQUARE_KITCHEN", 9.0}},
         "50/-/9"},
        {"house size", GetSizeHouseStr, {{"SIZE_HOUSE_X", 10.0}, {"SIZE_HOUSE_Y", 12.5}},
         "10\u00A0X\u00A012,5\u00A0м"},
        {"size y, x, z", GetSizeStr, {{"SIZE_X", 6.0}, {"SIZE_Y", 4.0}, {"SIZE_Z", 3.0}}, "4x6x3\u00A0м"},
        {"height", GetHeightStr, {{"HEIGHT_MIN", 3.0}, {"HEIGHT_MAX", 6.0}}, "от 3 до 6\u00A0м."},
        {"gate", GetGateSizeStr, {{"GATE_WIDTH", 4.0}, {"GATE_HEIGHT", 0.0}}, "Ширина: 4\u00A0м"},
        {"fridge temperature in a list", [](const TFieldRow& r) { return GetRefrigeratorTemperatureStr(r); },
         {{"REFRIGERATOR_TEMPERATURE_MIN", -20}, {"REFRIGERATOR_TEMPERATURE_MAX", -5}}, "от -20 до -5"},
        {"commerce floors", GetCommerceObjectFloorStr, {{"OBJECT_FLOOR_MIN", 1}, {"OBJECT_FLOOR_MAX", QVariant()}},
         "от 1"},
        {"building floors", GetCommerceBuildingFloorStr,
         {{"BUILDING_FLOOR_MIN", 0}, {"BUILDING_FLOOR_MAX", 5}, {"GROUND_FLOOR", true}},
         "до 5, имеется цокольный этаж"},
        {"demand floor limit", GetCommerceDemandObjectFloorStr,
         {{"OBJECT_FLOOR_MIN", 2}, {"OBJECT_FLOOR_MAX", 2}, {"OBJECT_FLOOR_LIMIT_ID", 1}}, "2 кроме последнего"},
        {"flat demand floor", GetFlatDemandFloorStr, {{"OBJECT_FLOOR_LIMIT_ID", 1}, {"OBJECT_FLOOR", 9}},
         "не первый, не выше 9 этажа"},
        {"full flat floor", GetFlatFloorFullStr,
         {{"OBJECT_FLOOR", 0}, {"BUILDING_FLOOR", 9}, {"GROUND_FLOOR", false}, {"FIRST_FLOOR_COMMERCE", true}},
         "/9, Первые этажи нежилые"},
        {"house floors", GetHouseFloorStr, {{"BUILDING_FLOOR", 2}, {"MANSARD", true}, {"GROUND_FLOOR", false},
                                            {"CELLAR", true}},
         "2 + Мансарда, Подвал"},
        {"house extras only", GetHouseFloorStr, {{"BUILDING_FLOOR", 0}, {"MANSARD", true}, {"GROUND_FLOOR", true},
                                                 {"CELLAR", false}},
         "Мансарда, Цокольный этаж"},
        {"garage floor 0", GetGarageFloorStr, {{"OBJECT_FLOOR", 0}, {"BUILDING_FLOOR", 5}}, "0/5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.formatter(Row(c.columns)), QString::fromUtf8(c.expected)) << c.what;

    // Without the DELIVERED column the quarter is shown, no error.
    EXPECT_EQ(GetDeliveryStr(Row({{"DELIVERY_QUARTER", 0}, {"DELIVERY_YEAR", 2016}})), "2016 года");
}

TEST_F(FieldTextsTest, DealKindTexts) {
    // One row serves five deal formatters, each picking its own columns and wording from it.
    const TMemoryFieldRow commerce = Row({{"ACTIVE_SALE", true},
                                          {"ACTIVE_RENT", true},
                                          {"DELAY_SALE_DT", QDate(2016, 2, 1)},
                                          {"DELAY_RENT_DT", QVariant()},
                                          {"URGENT_SALE", true},
                                          {"URGENT_RENT", false},
                                          {"WITH_BUSINESS", true},
                                          {"COMPLEX_ID", 3},
                                          {"ACTIVE_EXCHANGE", true},
                                          {"MORTGAGE", true},
                                          {"NEW_BUILDING", true},
                                          {"FOR_COMMERCE", false}});
    // DELAY_SALE_DT follows the sale as "Отсроченно с" and the date, while the null DELAY_RENT_DT
    // leaves rent plain. A nonzero COMPLEX_ID adds the complex clause.
    EXPECT_EQ(GetCommerceOfferTypeStr(commerce),
              "Продажа Отсроченно с 01.02.2016, Срочно, Аренда, В составе ИК, С действующим бизнесом");
    // The flat text shows no delay date even though the column is set, and adds mortgage, exchange
    // and new building from their flags.
    EXPECT_EQ(GetFlatOfferTypeStr(commerce), "Продажа, Срочно, Ипотека, Аренда, Обмен, Новостройка");
    // The garage text keeps only sale, urgency and rent.
    EXPECT_EQ(GetGarageOfferTypeStr(commerce), "Продажа, Срочно, Аренда");
    // Demand texts use the buying verbs; the flat one turns NEW_BUILDING into "Только в
    // новостройках".
    EXPECT_EQ(GetCommerceDemandTypeStr(commerce), "Купить Отсроченно с 01.02.2016, Срочно, Арендовать");
    EXPECT_EQ(GetFlatDemandTypeStr(commerce), "Купить, Срочно, Арендовать, Только в новостройках");
    // The delay dates are guarded by the level.
    TMemoryFieldRow guarded = commerce;
    // The copy differs only in its description. This level does not open the delay date, so it
    // vanishes while the other parts stay.
    guarded.SetDescription(QString::number(kLevelStreetShown));
    EXPECT_EQ(GetCommerceOfferTypeStr(guarded), "Продажа, Срочно, Аренда, В составе ИК, С действующим бизнесом");
}

// Export variants take a column that may add a unit or recalculate the value. Level variants show
// a field when everything is open or when the level lists it.
TEST_F(FieldTextsTest, ExportAndPublicationVariants) {
    TMemoryFieldRow row = Row({{"SQUARE_HOUSE_MIN", 0.0},
                               {"SQUARE_HOUSE_MAX", 0.0},
                               {"OFFER_PARTS", false},
                               {"SQUARE_GROUND_MIN", 2.0},
                               {"SQUARE_GROUND_MAX", 0.0},
                               {"SQUARE_GROUND_UNIT_ID", 1178},
                               {"OBJECT_FLOOR", 3},
                               {"BUILDING_FLOOR", 9}});
    TExcelColumn unit;
    unit.USE_UNIT = true;
    unit.UNIT = QStringLiteral("м2");
    // No area gives no lonely unit word.
    EXPECT_EQ(GetCommerceSquareHouseExportStr(row, unit), "");
    // The ground text uses the row's unit 1178 and its "сот.", not the column's "м2". A zero
    // maximum leaves the minimum alone.
    EXPECT_EQ(GetCommerceSquareGroundExportStr(row, unit), "2\u00A0сот.");
    // The unit is read from SQUARE_GROUND_UNIT_ID in book 33 and converted to 1177, so 2 becomes
    // "200". USE_UNIT is unset, so no unit follows.
    TExcelColumn toMetres;
    toMetres.UNIT_REF_ID = 33;
    toMetres.UNIT_FIELD_NAME = QStringLiteral("SQUARE_GROUND_UNIT_ID");
    toMetres.RECALC_UNIT_ID = 1177;
    EXPECT_EQ(GetCommerceSquareGroundExportStr(row, toMetres), "200");
    // In CALC_MODE_EXCEL the dispatcher passes the column on and gets the same recalculated text.
    EXPECT_EQ(GetObjectCalcFieldText(row, "SQUARE_GROUND_STR", DC_COMMERCE, CALC_MODE_EXCEL, &toMetres), "200");

    TPublicLevel level;
    // Fields lists names between pipes, so FLOOR_STR is matched as a whole name.
    level.Fields = QStringLiteral("|FLOOR_STR|");
    EXPECT_EQ(GetFlatFloorStrForLevel(row, false, &level), "3/9");
    // Not open and no level hides the field; open shows it without a level.
    EXPECT_EQ(GetFlatFloorStrForLevel(row, false, nullptr), "");
    EXPECT_EQ(GetFlatFloorStrForLevel(row, true, nullptr), "3/9");
    // SQUARE_GROUND_STR is not in the level's list, so it stays hidden.
    EXPECT_EQ(GetCommerceSquareGroundStrForLevel(row, false, &level), "");
}
