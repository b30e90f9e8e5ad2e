/*
 * Runs the filter extensions against a real database. Each extension is attached to an item
 * through AddEdit and turns its controls into a stored value and a SQL condition. SetUp loads
 * reference books from a temporary copy of the demo database, installs them as the global
 * reference list, sets the user's ground-area unit, creates FLT_TEST with five rows, then
 * registers one item per extension and fills and loads the list. Tests set controls, Apply, and
 * compare the stored value, the item's SQL and the FLT_TEST ids its WHERE selects, then often load
 * the value back. TearDown restores the global state that SetUp changed.
 */
#include "FilterFixture.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/data/ReferenceStrings.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filterform/FilterExtensions.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace filtertest;

namespace {

// The in-view filter items of an estate list on one form, over the demo agency's books,
// with a table that has the columns their SQL tests: every rendered WHERE is run on it.
class FilterExtensionTest : public ::testing::Test {
protected:
    // The books and the unit setting are in place before the items are registered, filled and
    // loaded at the end of SetUp.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser() = TCurrentUser();
        CurrentUser().AgencyId = 1;
        books.LoadAll();
        ASSERT_FALSE(books.Error());
        TReferenceList::setInstance(&books);
        // The previous unit id is saved here and put back in TearDown, so other tests keep their
        // setting.
        savedUnit = UserSettings().SquareGroundUnitId;
        UserSettings().SquareGroundUnitId = 1177;

        tdb.db().executeImmediate(
            "CREATE TABLE FLT_TEST (ID INTEGER NOT NULL PRIMARY KEY, ROOM_COUNT INTEGER, DELIVERY_YEAR INTEGER, "
            "DELIVERY_QUARTER INTEGER, OBJECT_FLOOR INTEGER, BUILDING_FLOOR INTEGER, SQUARE_GROUND_M2 DOUBLE "
            "PRECISION, OPERATION_ID INTEGER, ELECTRO_VOLTAGE INTEGER, ELECTRO_POWER INTEGER, MORTGAGE SMALLINT, "
            "PARKING_ID INTEGER)");
        // id, rooms, year, quarter, floor, floors, area m2, operation, voltage, power, mortgage, parking
        const char* rows[] = {
            "1, 1, 2015, 4, 0, 5, 500, 1, 0, 0, 0, 0",    "2, 2, 2016, 0, 1, 5, 600, 3, 220, 0, 1, 2",
            "3, 3, 2016, 1, 5, 5, 1200, 6, 0, 15, 0, 0",  "4, 5, 2016, 3, 3, 9, 1300, 2, 0, 0, 0, 1",
            "5, 7, 2017, 1, 9, 9, 100000, 1, 0, 0, 1, 0",
        };
        for (const char* r : rows)
            tdb.db().executeImmediate(QStringLiteral(
                                          "INSERT INTO FLT_TEST (ID, ROOM_COUNT, DELIVERY_YEAR, DELIVERY_QUARTER, "
                                          "OBJECT_FLOOR, BUILDING_FLOOR, SQUARE_GROUND_M2, OPERATION_ID, "
                                          "ELECTRO_VOLTAGE, ELECTRO_POWER, MORTGAGE, PARKING_ID) VALUES (%1)")
                                          .arg(QLatin1String(r)));

        // Only the first room box is registered with the list. The extension receives all five and
        // reads each one.
        for (int i = 0; i < 5; ++i)
            rooms[size_t(i)] = add(new QCheckBox(QString::number(i + 1)));
        list.AddEdit(rooms[0], nullptr, "ROOM_COUNT", "", "Комнат", {}, 7, false,
                     std::make_unique<TRoomCountExtention>(rooms));
        list.AddEdit(quarter, year, "DELIVERY", "", "Срок сдачи", {}, 7, false,
                     std::make_unique<TDeliveryExtention>(quarter, year));
        list.AddEdit(floor, nullptr, "FLOOR_LIMIT", "", "Этаж", TReferenceStrings::Generic(40), 7, false,
                     std::make_unique<TFloorLimitExtention>(floor));
        // The area extension gets the unit combo in addition to the item's two bound controls.
        list.AddEdit(areaMin, areaMax, "SQUARE_GROUND_M2", "", "Площадь участка",
                     &TReferenceStrings::FillSquareUnits, 7, false,
                     std::make_unique<TSquareGroundExtention>(areaMin, unit, areaMax));
        list.AddEdit(mortgage, nullptr, "MORTGAGE", "", "Без ипотеки", {}, 7, false,
                     std::make_unique<TNotEqualCheckBoxExtention>(mortgage, "MORTGAGE"));
        list.AddEdit(parking, nullptr, "PARKING_ID", "", "Парковка", {}, 7, false,
                     std::make_unique<TEnumCheckBoxExtention>(parking, "PARKING_ID"));
        list.AddEdit(electro, nullptr, "ELECTRO", "", "Электричество", {}, 7, false,
                     std::make_unique<TElectricityExtention>(electro));
        // Loading from an empty value list leaves the controls in their default state, such as the
        // user's default unit.
        list.Fill();
        list.LoadValues();
    }
    void TearDown() override {
        UserSettings().SquareGroundUnitId = savedUnit;
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    template <typename T> T* add(T* control) {
        layout->addWidget(control);
        return control;
    }

    // The ids of the test rows the filter's WHERE selects.
    QList<int> selected() {
        const QString where = values.BuildWhere(nullptr);
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, "SELECT ID FROM FLT_TEST" + (where.isEmpty() ? QString() : " WHERE " + where) +
                            " ORDER BY ID");
        q.open();
        QList<int> ids;
        while (q.next())
            ids << q.value("ID").toInt();
        return ids;
    }
    // The conditions but the floor limit's "-", which every apply stores.
    QStringList shown() const {
        QStringList c = conditions(values);
        c.removeAll(QStringLiteral("FLOOR_LIMIT=0"));
        return c;
    }
    QString sqlOf(const QString& field) const {
        // Returns an empty string when the field has no condition.
        const int i = values.IndexOf(field, false);
        return i < 0 ? QString() : values.GetItem(i)->SQL;
    }

    // Members are built in this order. The database comes before the transaction and books that
    // use it, and the layout comes before the controls below, whose initializers already call add.
    QTemporaryDir logDir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    fb::Transaction tr{tdb.db()};
    TReferenceList books{tr};
    int savedUnit = 0;
    BoxRecorder recorder;

    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    TFilterValueList values;
    TFilterEditList list{&window, &values, 1};
    std::array<QCheckBox*, 5> rooms{};
    TSpinEdit* quarter = add(new TSpinEdit);
    TSpinEdit* year = add(new TSpinEdit);
    QComboBox* floor = add(new QComboBox);
    TSpinEdit* areaMin = add(new TSpinEdit);
    QComboBox* unit = add(new QComboBox);
    TSpinEdit* areaMax = add(new TSpinEdit);
    QCheckBox* mortgage = add(new QCheckBox);
    QCheckBox* parking = add(new QCheckBox);
    QCheckBox* electro = add(new QCheckBox);
};

// Ticking the boxes for 1 and 5 stores "1|5". The fifth box becomes ROOM_COUNT>=5, so rows 1, 4
// and 5 (rooms 1, 5 and 7) match. BuildWhere wraps the item's SQL in parentheses.
TEST_F(FilterExtensionTest, RoomCountBoxesMakeOneOrCondition) {
    rooms[0]->setChecked(true);
    rooms[4]->setChecked(true);
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(shown(), QStringList{"ROOM_COUNT=1|5"});
    EXPECT_EQ(sqlOf("ROOM_COUNT"), "ROOM_COUNT=1 or ROOM_COUNT>=5");
    EXPECT_EQ(values.BuildWhere(nullptr), "(ROOM_COUNT=1 or ROOM_COUNT>=5)");
    EXPECT_EQ(selected(), (QList<int>{1, 4, 5}));

    values.Clear();
    values.Add("ROOM_COUNT", "", "2|3|4", "", 7, false);
    list.LoadValues();
    const std::array<bool, 5> ticked{false, true, true, true, false};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(rooms[i]->isChecked(), ticked[i]) << i;
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(sqlOf("ROOM_COUNT"), "ROOM_COUNT=2 or ROOM_COUNT=3 or ROOM_COUNT=4");
    EXPECT_EQ(selected(), (QList<int>{2, 3}));

    // Clear unticks all five boxes, including the four that are not registered.
    list.Clear();
    for (QCheckBox* box : rooms)
        EXPECT_FALSE(box->isChecked());
}

TEST_F(FilterExtensionTest, DeliveryNeedsAYear) {
    // A quarter without a year stores nothing.
    quarter->SetValue(3);
    ASSERT_TRUE(list.Apply());
    EXPECT_TRUE(shown().isEmpty());

    quarter->SetText("");
    year->SetValue(2016);
    ASSERT_TRUE(list.Apply());
    // An empty quarter is stored as 0. The condition keeps years before 2016 or 2016 with quarter
    // 0, which selects row 1 (2015) and row 2 (2016, quarter 0).
    EXPECT_EQ(shown(), QStringList{"DELIVERY=0|2016"});
    EXPECT_EQ(sqlOf("DELIVERY"),
              "((DELIVERY_YEAR < 2016) or ((DELIVERY_YEAR = 2016) and (DELIVERY_QUARTER <= 0)))");
    EXPECT_EQ(selected(), (QList<int>{1, 2}));

    values.Clear();
    values.Add("DELIVERY", "", "1|2016", "", 7, false);
    list.LoadValues();
    EXPECT_EQ(quarter->Value(), 1);
    EXPECT_EQ(year->Value(), 2016);
    ASSERT_TRUE(list.Apply());
    // Quarter 1 also lets in row 3 (2016, quarter 1).
    EXPECT_EQ(selected(), (QList<int>{1, 2, 3}));

    values.Clear();
    // An unreadable quarter and an empty year both load as 0.
    values.Add("DELIVERY", "", "x|", "", 7, false);
    list.LoadValues();
    EXPECT_EQ(quarter->Value(), 0);
    EXPECT_EQ(year->Value(), 0);
}

TEST_F(FilterExtensionTest, FloorLimitsGiveTheirConditions) {
    // The box was filled from the floor limits with the "-" first.
    ASSERT_GE(floor->count(), 6);
    EXPECT_EQ(floor->itemText(0), "-");
    struct Case {
        qint64 id;
        QString sql;
        QList<int> rows;
    };
    // Each id loads by selecting the box entry with that id. For example, OBJECT_FLOOR<>1 and <>0
    // keeps rows 3, 4 and 5, on floors 5, 3 and 9.
    const std::vector<Case> cases{
        {1245, "OBJECT_FLOOR<>1 and OBJECT_FLOOR<>0", {3, 4, 5}},
        {1246, "OBJECT_FLOOR<>BUILDING_FLOOR", {1, 2, 4}},
        {1342, "OBJECT_FLOOR<>1 and OBJECT_FLOOR<>BUILDING_FLOOR", {1, 4}},
        {1343, "OBJECT_FLOOR=1", {2}},
        {1344, "OBJECT_FLOOR=BUILDING_FLOOR and OBJECT_FLOOR<>0", {3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        values.Clear();
        values.Add("FLOOR_LIMIT", "", QString::number(c.id), "", 7, false);
        list.LoadValues();
        ASSERT_TRUE(list.Apply());
        EXPECT_EQ(conditions(values), QStringList{"FLOOR_LIMIT=" + QString::number(c.id)});
        EXPECT_EQ(sqlOf("FLOOR_LIMIT"), c.sql);
        EXPECT_EQ(selected(), c.rows);
    }

    // After Clear the box is back at "-". That still stores FLOOR_LIMIT=0, but it adds nothing to
    // the WHERE.
    list.Clear();
    EXPECT_EQ(floor->currentText(), "-");
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), QStringList{"FLOOR_LIMIT=0"});
    EXPECT_TRUE(values.BuildWhere(nullptr).isEmpty());

    values.Clear();
    // An id that the box does not hold leaves it with no selection.
    values.Add("FLOOR_LIMIT", "", "999", "", 7, false);
    list.LoadValues();
    EXPECT_EQ(floor->currentIndex(), -1);
}

TEST_F(FilterExtensionTest, AreaIsConvertedFromItsUnit) {
    const int sotka = unit->findText("сот.");
    ASSERT_GE(sotka, 0);
    // No stored area: the user's default unit.
    EXPECT_EQ(unit->currentText(), "кв.м");

    struct Case {
        QString min, max;
        bool unitSelected;
        QString value, sql;
        QList<int> rows;
    };
    // The stored value is min|max|unit id, with the numbers kept as typed. The SQL is in square
    // metres: 6 in this unit becomes >=600 and 0,003 becomes >=0.3, a factor of 100. For example,
    // >=600 keeps rows 2 to 5, with areas 600, 1200, 1300 and 100000.
    const std::vector<Case> cases{
        {"6", "", true, "6||1178", "SQUARE_GROUND_M2>=600", {2, 3, 4, 5}},
        {"", "12", true, "|12|1178", "SQUARE_GROUND_M2<=1200", {1, 2, 3}},
        {"5,5", "12", true, "5,5|12|1178", "SQUARE_GROUND_M2>=550 and SQUARE_GROUND_M2<=1200", {2, 3}},
        {"0,003", "", true, "0,003||1178", "SQUARE_GROUND_M2>=0.3", {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.min + " " + c.max).toStdString());
        areaMin->SetText(c.min);
        areaMax->SetText(c.max);
        unit->setCurrentIndex(sotka);
        ASSERT_TRUE(list.Apply());
        EXPECT_EQ(shown(), QStringList{"SQUARE_GROUND_M2=" + c.value});
        EXPECT_EQ(sqlOf("SQUARE_GROUND_M2"), c.sql);
        EXPECT_EQ(selected(), c.rows);
        // Read back as stored.
        list.Clear();
        list.LoadValues();
        EXPECT_EQ(areaMin->Value(), TextToFloatAny(c.min));
        EXPECT_EQ(areaMax->Value(), TextToFloatAny(c.max));
        EXPECT_EQ(unit->currentIndex(), sotka);
    }

    // Shown so that the refused Apply can move focus to the upper edit.
    window.show();
    struct Invalid {
        QString min, max;
        int unitIndex;
    };
    // The area is refused when min is above max, or when no unit is chosen. The earlier KEEP
    // condition then survives.
    for (const Invalid& c : {Invalid{"10", "5", sotka}, Invalid{"1", "2", -1}}) {
        SCOPED_TRACE((c.min + " " + c.max).toStdString());
        values.Clear();
        values.Add("KEEP", "", "1", "", 1, false);
        recorder.boxes.clear();
        areaMin->SetText(c.min);
        areaMax->SetText(c.max);
        unit->setCurrentIndex(c.unitIndex);
        EXPECT_FALSE(list.Apply());
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].text, "Следующие поля содержат некорректные данные:\r\nПлощадь участка");
        QWidget* focused = window.focusWidget();
        EXPECT_TRUE(focused == areaMax || areaMax->isAncestorOf(focused));
        EXPECT_EQ(shown(), QStringList{"KEEP=1"});
    }

    // Stored without a unit, or with unit 0: the user's default unit.
    for (const QString stored : {"7|0", "7|0|0"}) {
        unit->setCurrentIndex(sotka);
        values.Clear();
        values.Add("SQUARE_GROUND_M2", "", stored, "", 7, false);
        list.LoadValues();
        EXPECT_EQ(unit->currentText(), "кв.м") << stored.toStdString();
    }
    EXPECT_EQ(areaMin->Value(), 7);
}

TEST_F(FilterExtensionTest, CheckBoxExtensionsTestOtherColumns) {
    struct Case {
        QCheckBox* box;
        QString field, sql;
        QList<int> rows;
    };
    // Each box stores FIELD=1 but tests another column. Ticked mortgage selects rows with
    // MORTGAGE=0 (1, 3, 4), parking selects PARKING_ID>0 (2, 4), and electricity selects a
    // non-zero voltage or power (2, 3).
    const std::vector<Case> cases{
        {mortgage, "MORTGAGE", "MORTGAGE=0", {1, 3, 4}},
        {parking, "PARKING_ID", "PARKING_ID>0", {2, 4}},
        {electro, "ELECTRO", "ELECTRO_VOLTAGE>0 or ELECTRO_POWER>0", {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        // Cleared first, so only this case's box is ticked when the list is applied.
        list.Clear();
        c.box->setChecked(true);
        ASSERT_TRUE(list.Apply());
        EXPECT_EQ(shown(), QStringList{c.field + "=1"});
        EXPECT_EQ(sqlOf(c.field), c.sql);
        EXPECT_EQ(selected(), c.rows);
        list.Clear();
        EXPECT_FALSE(c.box->isChecked());
        // Loading the stored "=1" ticks the box again.
        list.LoadValues();
        EXPECT_TRUE(c.box->isChecked());
    }
}

TEST(FilterOwnExchangeTest, SectionDecidesTheOperation) {
    BoxRecorder recorder;
    struct Case {
        quint8 section;
        QString exchange, notExchange;
    };
    // Sections 11 and 12 give each box a different OPERATION_ID test. For section 13 both boxes
    // still store =1, but neither gives SQL, so the WHERE is empty.
    for (const Case& c : {Case{11, "OPERATION_ID=3", "OPERATION_ID=1"}, Case{12, "OPERATION_ID=6", "OPERATION_ID=2"},
                          Case{13, "", ""}}) {
        SCOPED_TRACE(int(c.section));
        QWidget window;
        // The boxes are declared after the window, so they are destroyed first and leave their
        // parent before the window is destroyed.
        QCheckBox own(&window);
        QCheckBox notOwn(&window);
        TFilterValueList values;
        TFilterEditList list(&window, &values, 0);
        list.AddEdit(&own, nullptr, "EXCHANGE", "", "Обмен", {}, 7, false,
                     std::make_unique<TOwnExchangeExtention>(&own, c.section));
        list.AddEdit(&notOwn, nullptr, "NO_EXCHANGE", "", "Без обмена", {}, 7, false,
                     std::make_unique<TOwnNotExchangeExtention>(&notOwn, c.section));
        own.setChecked(true);
        notOwn.setChecked(true);
        ASSERT_TRUE(list.Apply());
        EXPECT_EQ(conditions(values), (QStringList{"EXCHANGE=1", "NO_EXCHANGE=1"}));
        EXPECT_EQ(values.GetItem(0)->SQL, c.exchange);
        EXPECT_EQ(values.GetItem(1)->SQL, c.notExchange);
        const QString where = values.BuildWhere(nullptr);
        EXPECT_EQ(where.isEmpty(), c.exchange.isEmpty()) << where.toStdString();
    }
}

} // namespace
