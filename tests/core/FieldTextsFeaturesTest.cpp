// Utility, equipment, feature and deal texts.
#include "FieldTextsTestSupport.h"

namespace {

using TFormatter = QString (*)(const TFieldRow&);

// A case holds a formatter, the only columns its row gets, the expected text, and what names the
// case when it fails.
struct FeatureCase {
    const char* what;
    TFormatter formatter;
    std::initializer_list<std::pair<QString, QVariant>> columns;
    const char* expected;
};

} // namespace

// Book entries come first, then one table whose rows each hold only the columns their formatter
// reads.
TEST_F(FieldTextsTest, UtilityAndFeatureTexts) {
    // Each id the table cases list, such as REFRIGERATOR_ID 1 or the PLACING_FEATURES_ID values,
    // resolves through these entries. Placing 1116 still prints "С отдельным входом" rather than
    // its entry name.
    add(0, 102, 1, "Холодильная камера");
    add(0, 18, 1115, "Встроенное");
    add(0, 18, 1116, "Отдельный вход");
    add(0, 18, 1117, "Внутри здания");
    add(0, 19, 1, "с улицы");
    add(0, 20, 1, "Пристроенное");
    add(0, 73, 1, "ТЦ");
    add(0, 73, 2, "БЦ");
    add(0, 21, 1, "Ветка");
    add(0, 23, 1, "Охраняемая");
    // Agreement 1153 gets its number and date after the name, while 1155 shows the name alone. The
    // date 30.12.1899 counts as no date, so only "№ 15" follows.
    add(0, 27, 1153, "Эксклюзив");
    add(0, 27, 1155, "Устный");
    add(0, 6, 1, "Центральное");
    // Partner ids 1 and 2 in PUBLISH_PARTNER_IDS resolve here; PUBLISH_NOT true replaces the whole
    // list with the ban text.
    add(0, 114, 1, "Авито");
    add(0, 114, 2, "Циан");
    CurrentUser().AgencyCityId = 0;
    CurrentUser().AgencyRegionId = 0;
    // ELECTRO_NOT true overrides voltage, power and reserve, yet the commerce variant still adds
    // the documents clause. Zero voltage and power leave the reserve clause with its leading
    // space. A lift weight prints even with its flag off, giving a leading " до 500", while a zero
    // weight prints just the name. Parking kinds without PARKING_IDS, and a load length without
    // REALROAD_LENGTH, keep their parts the same way.
    const FeatureCase cases[] = {
        {"no electricity ignores the rest", GetOfferElectroStr,
         {{"ELECTRO_NOT", true}, {"ELECTRO_VOLTAGE", 220.0}, {"ELECTRO_POWER", 15.0}, {"ELECTRO_RESERVE", true}},
         "Нет электричества"},
        {"electricity", GetOfferElectroStr,
         {{"ELECTRO_NOT", false}, {"ELECTRO_VOLTAGE", 380.0}, {"ELECTRO_POWER", 15.5}, {"ELECTRO_RESERVE", true}},
         "Напряжение 380\u00A0В, Мощность 15,5\u00A0кВт (Резервная автономная подстанция)"},
        {"lone reserve keeps its blank", GetOfferElectroStr,
         {{"ELECTRO_NOT", false}, {"ELECTRO_VOLTAGE", 0.0}, {"ELECTRO_POWER", 0.0}, {"ELECTRO_RESERVE", true}},
         " (Резервная автономная подстанция)"},
        {"commerce without electricity still has the documents", GetCommerceElectroStr,
         {{"ELECTRO_NOT", true}, {"ELECTRO_VOLTAGE", 0.0}, {"ELECTRO_POWER", 0.0}, {"ELECTRO_RESERVE", false},
          {"ELECTRO_POWER_UP", 100.0}, {"ELECTRO_ALLOW", true}},
         "Нет электричества, Получена документация для подключения"},
        {"commerce power up", GetCommerceElectroStr,
         {{"ELECTRO_NOT", false}, {"ELECTRO_VOLTAGE", 0.0}, {"ELECTRO_POWER", 0.0}, {"ELECTRO_RESERVE", false},
          {"ELECTRO_POWER_UP", 100.0}, {"ELECTRO_ALLOW", false}},
         "Возможность увеличить мощность до 100\u00A0кВт"},
        {"refrigerator", GetCommerceRefrigeratorStr,
         {{"REFRIGERATOR_ID", 1}, {"REFRIGERATOR_TEMPERATURE_MIN", -18}, {"REFRIGERATOR_TEMPERATURE_MAX", 0},
          {"REFRIGERATOR_CAPACITY", 40.0}},
         "Холодильная камера, Температурный режим: от -18°C, Объем камер: 40\u00A0куб.м."},
        {"no refrigerator kind", GetCommerceRefrigeratorStr,
         {{"REFRIGERATOR_ID", 0}, {"REFRIGERATOR_TEMPERATURE_MIN", -18}, {"REFRIGERATOR_TEMPERATURE_MAX", 0},
          {"REFRIGERATOR_CAPACITY", 40.0}},
         ""},
        {"lift weight without its flag", GetCargoEquipmentStr,
         {{"LIFT_PASSENGER", false}, {"LIFT_PASSENGER_WEIGHT", 500}, {"LIFT_CARGO", true}, {"LIFT_CARGO_WEIGHT", 0},
          {"ESCALATOR", false}, {"TRAVELATOR", false}, {"TELPHER", false}, {"TELPHER_WEIGHT", 0},
          {"CRANE_BEAM", true}, {"CRANE_BEAM_WEIGHT", 5}, {"CRANE_TRESTLE", false}, {"CRANE_TRESTLE_WEIGHT", 0}},
         " до 500\u00A0кг, Лифт грузовой, Кран-балка до 5\u00A0т"},
        {"placing 1116 never names the feature", GetCommercePlacingFeaturesStr,
         {{"PLACING_FEATURES_ID", 1116}, {"PLACING_TYPE2_ID", 1}, {"PLACING_TYPE_ID", 1}, {"INSIDE_BUILDING_IDS", ""}},
         "Пристроенное, С отдельным входом, с улицы"},
        {"placing 1117 with buildings", GetCommercePlacingFeaturesStr,
         {{"PLACING_FEATURES_ID", 1117}, {"PLACING_TYPE2_ID", 0}, {"PLACING_TYPE_ID", 0}, {"INSIDE_BUILDING_IDS", "1|2"}},
         "Внутри здания (ТЦ, БЦ)"},
        {"demand placing", GetCommerceDemandPlacingFeaturesStr,
         {{"PLACING_SEPARATE_BUILDING", false}, {"PLACING_SEPARATE_DOOR", true}, {"PLACING_COMMERCE_ONLY", true},
          {"PLACING_INSIDE_BUILDING", true}, {"INSIDE_BUILDING_IDS", "1"}},
         "С отдельным входом, в здании Только нежилое здание, Помещение внутри здания (ТЦ)"},
        {"transport", GetAvailableTransportStr, {{"AVAILABLE_BUS", 5.0}, {"AVAILABLE_METRO", 0.0}},
         "от остановки - 5\u00A0мин."},
        {"heat control", GetCommerceHeatStr, {{"HEAT_IDS", "1"}, {"HEAT_CONTROL", true}},
         "Центральное (Регулируемый температурный режим)"},
        {"parking kinds without parking", GetParkingStr,
         {{"PARKING_IDS", ""}, {"PARKING_UNDERGROUND", true}, {"PARKING_MANY_FLOOR", true}},
         " (Подземная, Многоярусная)"},
        {"railway without length", GetRealroadFullStr,
         {{"REALROAD_ID", 1}, {"REALROAD_NOT_ACTIVE", true}, {"PANDUS", false}, {"REALROAD_LENGTH", 0.0},
          {"REALROAD_LOAD_LENGTH", 120.0}},
         "Ветка, Недействующие, фронт выгрузки – 120\u00A0м"},
        {"no railway", GetRealroadStr, {{"REALROAD_ID", 0}, {"REALROAD_NOT_ACTIVE", true}, {"PANDUS", true}}, ""},
        {"exclusive agreement", GetAgreementStr,
         {{"AGREEMENT_ID", 1153}, {"AGREEMENT_NUM", "15"}, {"AGREEMENT_WRITE_DT", QDate(2016, 3, 1)}},
         "Эксклюзив № 15 от 01.03.2016"},
        {"agreement written on the zero date", GetAgreementStr,
         {{"AGREEMENT_ID", 1153}, {"AGREEMENT_NUM", "15"}, {"AGREEMENT_WRITE_DT", QDate(1899, 12, 30)}},
         "Эксклюзив № 15"},
        {"other agreement", GetAgreementStr,
         {{"AGREEMENT_ID", 1155}, {"AGREEMENT_NUM", "15"}, {"AGREEMENT_WRITE_DT", QDate(2016, 3, 1)}}, "Устный"},
        {"deadline", GetDealDeadlineStr, {{"DEAL_DEADLINE_UNDEFINED", false}, {"DEAL_DEADLINE_DT", QDate(2016, 5, 1)}},
         "01.05.2016"},
        {"undefined deadline", GetDealDeadlineStr,
         {{"DEAL_DEADLINE_UNDEFINED", true}, {"DEAL_DEADLINE_DT", QDate(2016, 5, 1)}}, "не определены"},
        {"children", GetChildOwnerStr, {{"CHILD_OWNER_MIN", 0.0}, {"CHILD_OWNER_MAX", 14.0}}, "до 14\u00A0лет"},
        {"deals", GetDealStr, {{"DEAL_RENT", true}, {"DEAL_SUBRENT", false}, {"DEAL_RENT_BUY", true}, {"DEAL_SALE", false}},
         "Аренда, Аренда с правом выкупа"},
        {"publication forbidden", GetPublishStr, {{"PUBLISH_NOT", true}, {"PUBLISH_PARTNER_IDS", "1"}},
         "Запрещено к публикации"},
        {"partner sites", GetPublishStr, {{"PUBLISH_NOT", false}, {"PUBLISH_PARTNER_IDS", "1|2"}}, "Авито, Циан"},
        {"dates", GetObjectDatesStr,
         {{"ACTIVATE_DT", QDate(2016, 1, 2)}, {"DEACTIVATE_DT", QVariant()}, {"EDIT_DT", QDate(2016, 2, 3)},
          {"EDIT_AGENT_ID", 7}},
         "Размещение: 02.01.2016, Последнее редактирование: 03.02.2016 (Иванов Иван)"},
    };
    // Further rules the table fixes: an undefined deadline reads "не определены" even with a date
    // set, and CHILD_OWNER_MIN 0 leaves "до 14". A null DEACTIVATE_DT drops its part from the
    // dates text.
    for (const auto& c : cases)
        EXPECT_EQ(c.formatter(Row(c.columns)), QString::fromUtf8(c.expected)) << c.what;
}

// Lines are joined with CRLF in a fixed order, and only shown flags appear. DOOR_PHONE is the one
// column allowed to be absent.
TEST_F(FieldTextsTest, CommunicationsSkipAMissingDoorPhone) {
    TMemoryFieldRow row = Row({{"CABLE_TV", true}, {"SATELLITE_TV", false}, {"INTERNET", true}, {"GAS", false},
                               {"SIGNALIZING", false}, {"FIRE_PREVENTION", true}});
    EXPECT_EQ(GetCommunicationsStr(row), "Кабельное ТВ\r\nИнтернет\r\nПротивопожарная сигнализация");
    // Set adds the column, and the door phone takes its place between internet and the fire alarm.
    row.Set("DOOR_PHONE", true);
    EXPECT_EQ(GetCommunicationsStr(row), "Кабельное ТВ\r\nИнтернет\r\nДомофон\r\nПротивопожарная сигнализация");
    // Any other missing column is the caller's mistake.
    row.Remove("GAS");
    // GAS is false and never shown, yet removing its column still makes the call throw.
    EXPECT_THROW(GetCommunicationsStr(row), EFieldNotFound);
}
