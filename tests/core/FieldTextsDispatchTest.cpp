// The row the field texts read and the two dispatchers.
#include "FieldTextsTestSupport.h"

#include "firebird/DataSet.h"
#include "support/TestDatabase.h"

namespace {

// An estate row of every class that the dispatch cases below reach.
TMemoryFieldRow EstateRow() {
    // The price range has a zero minimum and a real maximum, so a range text shows "до" and the
    // maximum. TOGETHER_ROOM_COUNT is null, so the room text stays "2/3".
    return Row({{"PRICE_FULL", 1500000.0},
                {"PRICE_CURRENCY_ID", 1},
                {"PRICE_FULL_MIN", 0.0},
                {"PRICE_FULL_MAX", 2000000.0},
                {"SQUARE_HOUSE_MIN", 50.0},
                {"SQUARE_HOUSE_MAX", 120.5},
                {"OFFER_PARTS", true},
                {"ROOM_COUNT", 2},
                {"ROOM_COUNT_TOTAL", 3},
                {"TOGETHER_ROOM_COUNT", QVariant()},
                {"IN_COMMUNAL", false},
                {"OBJECT_FLOOR", 4},
                {"BUILDING_FLOOR", 9},
                {"MANSARD", true},
                {"GROUND_FLOOR", false},
                {"CELLAR", false},
                {"REFRIGERATOR_TEMPERATURE_MIN", -18},
                {"REFRIGERATOR_TEMPERATURE_MAX", 0},
                {"ID", 120000045LL}});
}

// One dispatcher call: a column name, a class written as a bare number, a mode and the expected
// text.
struct DispatchCase {
    const char* name;
    DataClass dataClass;
    quint8 mode;
    const char* expected;
};

} // namespace

// Every case gets the same export column with USE_UNIT set. The SQUARE_HOUSE and REFRIGERATOR
// cases show its unit appended after a no-break space in mode 2 only, whatever the field measures.
TEST_F(FieldTextsTest, ObjectDispatchByNameClassAndMode) {
    TExcelColumn column;
    column.USE_UNIT = true;
    column.UNIT = QStringLiteral("кв.м");
    // The class picks the text. Classes 1 and 9 show the full price, while class 4 shows the range
    // as "до" plus the maximum, because the minimum is 0. ROOM_COUNT_STR gives text for class 3
    // but not for class 5. FLOOR_STR for class 5 gives the house form "9 + Мансарда" from
    // BUILDING_FLOOR and MANSARD, and for class 9 gives nothing.
    const DispatchCase cases[] = {
        {"PRICE_FULL_STR", 1, 0, "1 500 000\u00A0руб."},
        {"PRICE_FULL_STR", 9, 0, "1 500 000\u00A0руб."},
        {"PRICE_FULL_STR", 4, 0, "до 2 000 000\u00A0руб."},
        // Contacts have no prices; names are matched with their letter case.
        {"PRICE_FULL_STR", 11, 0, ""},
        {"price_full_str", 1, 0, ""},
        {"NO_SUCH_STR", 1, 0, ""},
        {"ROOM_COUNT_STR", 3, 0, "2/3"},
        {"ROOM_COUNT_STR", 5, 0, ""},
        {"SQUARE_HOUSE_STR", 1, 0, "от 50 до 120,5"},
        {"SQUARE_HOUSE_STR", 1, 1, "от 50 до 120,5"},
        {"SQUARE_HOUSE_STR", 1, 2, "от 50 до 120,5\u00A0кв.м"},
        {"SQUARE_HOUSE_STR", 3, 0, ""},
        {"SQUARE_HOUSE_STR", 5, 2, ""},
        {"FLOOR_STR", 3, 0, "4/9"},
        {"FLOOR_STR", 5, 0, "9 + Мансарда"},
        {"FLOOR_STR", 7, 0, "4/9"},
        {"FLOOR_STR", 9, 0, ""},
        // The export column reaches the formatter in mode 2 only.
        {"REFRIGERATOR_TEMPERATURE_STR", 1, 0, "от -18"},
        {"REFRIGERATOR_TEMPERATURE_STR", 1, 2, "от -18\u00A0кв.м"},
        {"DVLINK_STR", 3, 0, "dv://flat.id=120000045"},
    };
    // The dispatcher only reads the row, so one const row serves all cases.
    const TMemoryFieldRow row = EstateRow();
    // The int() casts make the class and mode print as numbers; a quint8 streamed as is would
    // print as a character.
    for (const auto& c : cases)
        EXPECT_EQ(GetObjectCalcFieldText(row, QString::fromUtf8(c.name), c.dataClass, c.mode, &column),
                  QString::fromUtf8(c.expected))
            << c.name << " class " << int(c.dataClass) << " mode " << int(c.mode);
}

// One row holds both the single and the list location columns. The offer text reads LOCATION_ID
// 500 and SUBREGION_ID 5; the demand text reads LOCATION_IDS "501" and SUBREGION_IDS "6". With
// LOCATION_ID found, LOCATION_NAME "Своё" is not shown, and CITY_ID 0 adds no city.
TEST_F(FieldTextsTest, OddAndEvenClassesChooseOfferOrDemandFormatters) {
    TMemoryFieldRow row = Row({{"REGION_ID", kRegion},
                               {"CITY_ID", 0},
                               {"LOCATION_ID", 500},
                               {"LOCATION_NAME", "Своё"},
                               {"SUBREGION_ID", 5},
                               {"LOCATION_IDS", "501"},
                               {"SUBREGION_IDS", "6"}});
    // A contact is odd: it goes to the offer text.
    EXPECT_EQ(GetObjectCalcFieldText(row, "CITY_STR", DC_CONTACT, 0), "Ивановка д., Одинцовский р-н");
    // DC_FLAT_DEMAND is even, so the list columns decide the text.
    EXPECT_EQ(GetObjectCalcFieldText(row, "CITY_STR", DC_FLAT_DEMAND, 0), "Петровское с., Истринский р-н");
}

TEST_F(FieldTextsTest, MissingColumnRaisesTheFieldError) {
    const TMemoryFieldRow contact = Row({{"NAME_AS", "Иванов"}});
    // The row lacks every column that CITY_STR needs. The error message must name LOCATION_ID, so
    // the failing column can be found from the text alone.
    try {
        GetObjectCalcFieldText(contact, "CITY_STR", DC_CONTACT, 0);
        FAIL() << "no error";
    } catch (const EFieldNotFound& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("LOCATION_ID"))) << e.message().toStdString();
    }
    // A typed read of an absent column throws instead of returning 0; only a column that is
    // present but null reads as 0.
    EXPECT_THROW(contact.Int("ID"), EFieldNotFound);
    // DVLINK_STR needs ID, which this row lacks, and the class does not change that.
    EXPECT_THROW(GetObjectCalcFieldText(contact, "DVLINK_STR", DC_CONTACT, 0), EFieldNotFound);
    // An id that is no number is a type error, not a link to record 0.
    EXPECT_THROW(GetObjectCalcFieldText(Row({{"ID", "abc"}}), "DVLINK_STR", DC_FLAT, 0), EConvertError);
}

TEST_F(FieldTextsTest, OwnDispatchByNameClassAndMode) {
    // RENT_M2 is set while PRICE_M2 is 0, and ROOM_COUNT is 0 with a total of 3, so the per-area
    // rent and the bare "/total" branches are reached.
    const TMemoryFieldRow row = Row({{"PRICE", 3000000.0},
                                     {"PRICE_M2", 0.0},
                                     {"RENT", 20000.0},
                                     {"RENT_M2", 500.0},
                                     {"RENT_PERIOD_ID", 1},
                                     {"ROOM_COUNT", 0},
                                     {"ROOM_COUNT_TOTAL", 3},
                                     {"IN_COMMUNAL", false}});
    // PRICE_STR gives text in mode 1 only and ROOM_COUNT_STR in mode 0 only. The RENT_STR period
    // depends on the class: RENT_PERIOD_ID 1 reads "в месяц" for commerce and land but "в сутки"
    // for a flat. In mode 1, commerce puts the per-area rent first and the whole-object rent in
    // parentheses. The agency class has no rent text, and names match with their letter case.
    struct Case {
        const char* name;
        DataClass dc;
        quint8 mode;
        const char* expected;
    } cases[] = {
        {"PRICE_STR", DC_OWN_FLAT, 0, ""},
        {"PRICE_STR", DC_OWN_FLAT, 2, ""},
        {"PRICE_STR", DC_OWN_FLAT, 1, "3 000 000\u00A0р."},
        {"ROOM_COUNT_STR", DC_OWN_FLAT, 0, "/3"},
        {"ROOM_COUNT_STR", DC_OWN_FLAT, 1, ""},
        {"RENT_STR", DC_OWN_COMMERCE, 0, "20 000\u00A0р.\u00A0в месяц"},
        {"RENT_STR", DC_OWN_COMMERCE, 1,
         "500\u00A0р.\u00A0в месяц (20 000\u00A0р.\u00A0в месяц за весь объект)"},
        {"RENT_STR", DC_OWN_FLAT, 0, "20 000\u00A0р.\u00A0в сутки"},
        {"RENT_STR", DC_OWN_LAND, 0, "20 000\u00A0р.\u00A0в месяц"},
        {"RENT_STR", DC_OWN_AGENCY, 0, ""},
        {"EMPTY_STR", DC_OWN_FLAT, 0, "\u00A0"},
        {"CUR_USER_NAME_STR", DC_OWN_FLAT, 1, "Иванов Иван"},
        {"CUR_USER_MAIL_STR", DC_OWN_FLAT, 1, "ivanov@own.ru"},
        {"SHOW_ON_MAP", DC_OWN_FLAT, 1, "Посмотреть на карте"},
        {"show_on_map", DC_OWN_FLAT, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetOwnCalcFieldText(row, QString::fromUtf8(c.name), c.dc, c.mode), QString::fromUtf8(c.expected))
            << c.name << " class " << int(c.dc) << " mode " << int(c.mode);
    // EMPTY_STR is exactly one no-break space, so the text it gives is never empty.
    EXPECT_EQ(GetEmptyStr(row).size(), 1);
}

// The row's description holds the openness decision. "ALL" shows every field and a level number
// shows the fields that level opens. An unknown level, a non-number, 0 or an empty string hides
// both fields. Field names here match regardless of case, as "building_num" shows, unlike the
// names the dispatchers take.
TEST_F(FieldTextsTest, VisibilityFollowsTheRowsDecision) {
    // Visibility reads only the description, so a row without columns is enough.
    TMemoryFieldRow row = Row({});
    struct Case {
        const char* description;
        bool street;
        bool building;
    } cases[] = {
        {"ALL", true, true},
        {"6", true, true},
        {"5", false, true},
        {"99", false, false}, // no such level
        {"abc", false, false},
        {"0", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // Each case replaces the description on the same row.
        row.SetDescription(QString::fromUtf8(c.description));
        EXPECT_EQ(IsFieldVisible(row, "STREET_ID"), c.street) << c.description;
        EXPECT_EQ(IsFieldVisible(row, "building_num"), c.building) << c.description;
    }
    // In the overload with a flag and a level, a null level leaves the decision to the flag. A
    // level found in the fixture's book decides per field even when the flag is false.
    EXPECT_TRUE(IsFieldVisible(true, nullptr, "STREET_ID"));
    EXPECT_FALSE(IsFieldVisible(false, nullptr, "STREET_ID"));
    EXPECT_TRUE(IsFieldVisible(false, m_levels->FindById(kLevelStreetShown), "STREET_ID"));
}

TEST_F(FieldTextsTest, DataSetRowReadsColumnsAsTheListShowsThem) {
    dvtest::TempDatabase tdb;
    fb::Transaction tr(tdb.db());
    tr.start();
    // One row of constants from RDB$DATABASE, Firebird's one-row system table. Each value is cast
    // so the row reads typed values: a null integer, a double, a date, and timestamps with and
    // without a time of day.
    fb::DataSet ds(tr, QStringLiteral(
                           "SELECT CAST(4 AS INTEGER) AS OBJECT_FLOOR, CAST(NULL AS INTEGER) AS BUILDING_FLOOR, "
                           "CAST(2.5 AS DOUBLE PRECISION) AS SQUARE_HOUSE, DATE '2016-04-05' AS REG_DT, "
                           "TIMESTAMP '2016-04-05 13:07:09' AS EDIT_DT, TIMESTAMP '2016-04-06 00:00:00' AS MIDNIGHT, "
                           "CAST(20 AS INTEGER) AS STREET_ID, CAST('Лесная' AS VARCHAR(20)) AS STREET_NAME "
                           "FROM RDB$DATABASE"));
    // The dataset is opened before the row is built on it and read.
    ds.open();
    TDataSetFieldRow row(ds);
    // Column lookup ignores letter case, and a name that the query does not select is absent.
    EXPECT_TRUE(row.HasColumn("object_floor"));
    EXPECT_FALSE(row.HasColumn("FLOOR"));
    // A null integer reads as 0 through Int, so IsNull is the only way to tell it from a stored 0.
    EXPECT_TRUE(row.IsNull("BUILDING_FLOOR"));
    EXPECT_EQ(row.Int("BUILDING_FLOOR"), 0);
    // Texts follow the list's display: a decimal comma, dates as dd.MM.yyyy, timestamps with
    // seconds, and a timestamp at exactly midnight shown as the date alone.
    EXPECT_EQ(row.Text("SQUARE_HOUSE"), "2,5");
    EXPECT_EQ(row.Text("REG_DT"), "05.04.2016");
    EXPECT_EQ(row.Text("EDIT_DT"), "05.04.2016 13:07:09");
    EXPECT_EQ(row.Text("MIDNIGHT"), "06.04.2016");
    EXPECT_THROW(row.Text("FLOOR"), EFieldNotFound);
    // With BUILDING_FLOOR null, the floor text drops the "/" part, giving "4" for a flat and a
    // garage alike.
    EXPECT_EQ(GetObjectCalcFieldText(row, "FLOOR_STR", DC_FLAT, 0), "4");
    EXPECT_EQ(GetObjectCalcFieldText(row, "FLOOR_STR", DC_GARAGE, 0), "4");

    // The city key and the openness decision are those the data module sets on the dataset.
    ds.setTag(kCity);
    // With "ALL" and the city tag set, STREET_ID 20 is resolved in that city's street book, so
    // "Тверская ул." replaces the row's STREET_NAME.
    ds.setDescription(QStringLiteral("ALL"));
    EXPECT_EQ(GetObjectCalcFieldText(row, "STREET_NAME_STR", DC_FLAT, 0), "Тверская ул.");
    // A level that hides the street empties the street name text.
    ds.setDescription(QString::number(kLevelStreetHidden));
    EXPECT_EQ(GetObjectCalcFieldText(row, "STREET_NAME_STR", DC_FLAT, 0), "");
}
