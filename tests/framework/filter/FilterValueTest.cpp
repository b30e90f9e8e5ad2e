/*
 * Tests how TFilterValueList turns conditions into SQL WHERE text, how TrySqlNumber and TrySqlDate
 * read user text, the filter manager's one filter per key pair, and sort lists. render() adds Cond
 * entries to a list and builds the WHERE against a dataset, whose column types decide how each
 * value is written. FilterSqlTest creates the table FLT with six rows and runs every rendered text
 * through ids(). That checks that the text is valid SQL and selects the expected rows.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/filter/Filter.h"
#include "framework/filter/SqlLiteral.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// One condition: the field, an optional second field holding an upper bound, the value text with
// '|' between parts, the kind number, and whether the condition is negated.
struct Cond {
    const char* field;
    const char* field2;
    const char* value;
    int kind;
    bool exclude;
};

QString render(std::initializer_list<Cond> conds, const fb::DataSet* ds) {
    TFilterValueList list;
    for (const Cond& c : conds)
        list.Add(QString::fromUtf8(c.field), QString::fromUtf8(c.field2), QString::fromUtf8(c.value), {},
                 quint8(c.kind), c.exclude);
    // Conditions are joined with "and"; a condition whose value renders nothing is left out, and
    // no conditions give an empty string.
    return list.BuildWhere(ds);
}

// Every rendered WHERE is run against a table with a column of each class, so a text that
// reads right but is no valid SQL, or that finds the wrong rows, fails.
class FilterSqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        tdb.db().executeImmediate(QStringLiteral(
            "CREATE TABLE FLT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), IDS VARCHAR(100), "
            "PRICE NUMERIC(15,2), PRICE_TO NUMERIC(15,2), DISTRICT_ID INTEGER, ROOM_COUNT SMALLINT, "
            "AREA DOUBLE PRECISION, REG_DATE DATE, REG_DT TIMESTAMP)"));
        // The rows hold a quote, a percent sign, an underscore, zero bounds and NULL dates, so
        // quoting, pattern escaping and the bound rules are each exercised.
        const char* rows[] = {
            "1, 'Иванов', '3|7', 1000, 0, 3, 2, 50.5, '01.01.2020', '01.01.2020 10:00:00'",
            "2, 'O''Brien', '13|27', 5000, 6000, 7, 3, 70, '31.01.2020', '31.01.2020 18:30:00'",
            "3, '50%', '4', 7000, 0, 5, 1, 0, '01.02.2020', '01.02.2020 00:00:00'",
            "4, 'a_b', '', 0, 2000, 3, 2, 30, NULL, NULL",
            "5, 'axb', '3', 2500, 0, 7, 4, 45, '15.01.2020', '15.01.2020 23:59:00'",
            "6, '50x', '', 800, 900, 9, 1, 20, NULL, NULL",
        };
        for (const char* r : rows)
            tdb.db().executeImmediate(QStringLiteral("INSERT INTO FLT VALUES (%1)").arg(QString::fromUtf8(r)));
        ds.setSql(QStringLiteral("SELECT * FROM FLT"));
        ds.open();
    }

    QList<int> ids(const QString& where) {
        // An empty WHERE selects every row.
        fb::Query q(tr, QStringLiteral("SELECT ID FROM FLT") + (where.isEmpty() ? QString() : " WHERE " + where) +
                            QStringLiteral(" ORDER BY ID"));
        q.open();
        QList<int> result;
        while (q.next())
            result << q.value(QStringLiteral("ID")).toInt();
        // Running the same text as COUNT(*) catches a WHERE that parses in one statement but
        // selects differently in another.
        fb::Query count(tr, QStringLiteral("SELECT COUNT(*) FROM FLT") + (where.isEmpty() ? QString() : " WHERE " + where));
        count.open();
        EXPECT_TRUE(count.next());
        EXPECT_EQ(count.field(0).asVariant().toInt(), result.size()) << where.toStdString();
        return result;
    }

    dvtest::TempDatabase tdb;
    fb::Transaction tr{tdb.db()};
    // Opened over SELECT * in SetUp, so render() can look up every FLT column's type.
    fb::DataSet ds{tr};
};

TEST_F(FilterSqlTest, RendersEachKindForItsFieldClassAndTheTextRuns) {
    struct Case {
        std::initializer_list<Cond> conds;
        const char* where;
        QList<int> rows;
    };
    // Worked example for the first case: the PRICE range 1000..5000 keeps rows 1, 2 and 5;
    // DISTRICT_ID 3 or 7 keeps 1, 2, 4 and 5; not ROOM_COUNT=2 drops 1 and 4, leaving {2,5}. In
    // the two-bound case, row 4 (PRICE 0, PRICE_TO 2000) passes because 0 becomes the lower
    // sentinel, and row 6 fails because PRICE_TO 900 is below 1500.
    const Case cases[] = {
        {{{"PRICE", "", "1000|5000", 5, false}, {"DISTRICT_ID", "", "3|7", 6, false}, {"ROOM_COUNT", "", "2", 1, true}},
         "(PRICE>=1000 and PRICE<=5000) and (DISTRICT_ID=3 or DISTRICT_ID=7) and not (ROOM_COUNT=2)",
         {2, 5}},
        {{{"PRICE", "", "100|", 5, false}}, "(PRICE>=100)", {1, 2, 3, 5, 6}},
        {{{"PRICE", "", "|2500", 5, false}}, "(PRICE<=2500)", {1, 4, 5, 6}},
        {{{"REG_DATE", "", "01.01.2020|31.01.2020 12:00", 5, false}},
         "(REG_DATE>='01.01.2020' and REG_DATE<='31.01.2020')",
         {1, 2, 5}},
        {{{"REG_DT", "", "01.01.2020|31.01.2020", 5, false}},
         "(REG_DT>='01.01.2020' and REG_DT<='31.01.2020 23:59:59')",
         {1, 2, 5}},
        {{{"REG_DT", "", "1.2.2020 0:00|", 5, false}}, "(REG_DT>='01.02.2020 00:00:00')", {3}},
        {{{"REG_DT", "", "|15.01.2020 23:00", 5, false}}, "(REG_DT<='15.01.2020 23:00:00')", {1}},
        {{{"REG_DATE", "", "15.01.2020", 1, false}}, "(REG_DATE='15.01.2020')", {5}},
        // Two stored bounds: 0 on either side never excludes a record on that side.
        {{{"PRICE", "PRICE_TO", "1500|2200", 5, false}},
         "(iif(PRICE_TO<>0,PRICE_TO,9999999999999999)>=1500 and iif(PRICE<>0,PRICE,-9999999999999999)<=2200)",
         {1, 4}},
        {{{"IDS", "", "3", 6, false}}, "('|'||IDS||'|' LIKE '%|3|%')", {1, 5}},
        {{{"IDS", "", "7|4", 6, false}}, "('|'||IDS||'|' LIKE '%|7|%' or '|'||IDS||'|' LIKE '%|4|%')", {1, 3}},
        {{{"AREA", "", "45", 4, false}}, "(AREA<=45 and AREA>0)", {4, 5, 6}},
        {{{"AREA", "", "50,5", 3, false}}, "(AREA>=50.5)", {1, 2}},
        {{{"NAME", "", "axb", 2, false}}, "(NAME<>'axb')", {1, 2, 3, 4, 6}},
        // The edges of what a number may be still run.
        {{{"AREA", "", "1e18", 3, false}}, "(AREA>=1000000000000000000)", {}},
        {{{"ID", "", "-9223372036854775808", 3, false}}, "(ID>=-9223372036854775808)", {1, 2, 3, 4, 5, 6}},
        {{{"AREA", "", "0,000001", 3, false}}, "(AREA>=0.000001)", {1, 2, 4, 5, 6}},
        {{{"NAME", "", "|", 1, false}, {"PRICE", "", "|", 5, false}, {"IDS", "", "", 6, false}}, "", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        // The text must match exactly and must also find exactly the listed rows, so a wrong form
        // that happens to select the right rows still fails.
        const QString where = render(c.conds, &ds);
        EXPECT_EQ(where, QString::fromUtf8(c.where));
        EXPECT_EQ(ids(where), c.rows) << c.where;
    }
}

TEST_F(FilterSqlTest, QuotesAndPatternCharactersFindExactlyTheirRows) {
    // The quote in O'Brien is doubled in the literal, so exactly row 2 is found.
    EXPECT_EQ(ids(render({{"NAME", "", "O'Brien", 1, false}}, &ds)), QList<int>{2});
    // A text value against IDS still renders and runs; it finds no row.
    EXPECT_EQ(ids(render({{"IDS", "", "a_b", 6, false}}, &ds)), QList<int>{});
    const QString where = render({{"NAME", "", "50%", 6, false}}, &ds);
    // The % is escaped with a backslash under an ESCAPE clause, so '50%' finds row 3 but not '50x'
    // (row 6).
    EXPECT_EQ(where, "('|'||NAME||'|' LIKE '%|50\\%|%' ESCAPE '\\')");
    EXPECT_EQ(ids(where), QList<int>{3});
    // The underscore is escaped too, so a_b finds row 4 but not axb (row 5), and O'Brien adds row
    // 2.
    EXPECT_EQ(ids(render({{"NAME", "", "a_b|O'Brien", 6, false}}, &ds)), (QList<int>{2, 4}));
}

TEST_F(FilterSqlTest, AValueThatIsNoValueOfItsFieldRaisesNamingTheField) {
    // Each value is not a literal of its field's type, so it must raise rather than reach the SQL
    // text: extra SQL after a number, an impossible date, and numbers out of range.
    const std::initializer_list<Cond> bad[] = {
        {{"DISTRICT_ID", "", "1 or 1=1", 1, false}},
        {{"PRICE", "", "0|1) or (1=1", 5, false}},
        {{"DISTRICT_ID", "", "3|1 or 1=1", 6, false}},
        {{"REG_DATE", "", "31.02.2020", 3, false}},
        // Numbers no field holds would become literals the engine cannot even parse.
        {{"PRICE", "", "99999999999999999999", 1, false}},
        {{"DISTRICT_ID", "", "9223372036854775808", 3, false}},
        {{"AREA", "", "1e308|", 5, false}},
        {{"AREA", "", "1e-30", 4, false}},
    };
    for (const auto& conds : bad) {
        const QString field = QString::fromUtf8(conds.begin()->field);
        try {
            render(conds, &ds);
            ADD_FAILURE() << "no error for " << field.toStdString();
        } catch (const EInvalidData& e) {
            // The message must name the offending field.
            EXPECT_TRUE(e.message().contains(field)) << e.message().toStdString();
        }
    }
    // A name that is not a plain field raises too.
    EXPECT_THROW(render({{"ID=ID or 1", "", "1", 1, false}}, &ds), EInvalidData);
    EXPECT_THROW(render({{"PRICE", "X) or (1=1", "1|2", 5, false}}, &ds), EInvalidData);
}

TEST_F(FilterSqlTest, AFieldTheDatasetLacksGoesBareWhenNumberAndQuotedOtherwise) {
    TFilterValueList list;
    // Without a dataset, a value that reads as a number is written bare, and any other value is
    // quoted with its inner quote doubled.
    list.Add("t.ROOM_COUNT", "", "2", {}, 1, false);
    list.Add("OTHER", "", "x'y", {}, 1, false);
    EXPECT_EQ(list.BuildWhere(nullptr), "(t.ROOM_COUNT=2) and (OTHER='x''y')");
    // The class comes from the first dataset that has the field.
    TFilterValueList named;
    named.Add("ROOM_COUNT", "", "2", {}, 1, false);
    named.BuildWhere(nullptr);
    // With no dataset, the class stays Generic; the next build with ds resolves it to Number.
    EXPECT_EQ(named.GetItem(0)->FieldClass, TFilterFieldClass::Generic);
    named.BuildWhere(&ds);
    EXPECT_EQ(named.GetItem(0)->FieldClass, TFilterFieldClass::Number);
}

TEST_F(FilterSqlTest, CustomConditionsComeFromCodeWithTheirValuesBound) {
    TFilterValueList list;
    // Kind 7 uses the given SQL as is, and its Params go to the map passed to BuildWhere, so the
    // caller binds them.
    const int i = list.Add("NEAR", "", "1", QStringLiteral("PRICE>=:MIN_PRICE"), 7, false);
    list.GetItem(i)->Params.insert(QStringLiteral("MIN_PRICE"), 5000);
    list.Add("ROOM_COUNT", "", "1", {}, 1, true);
    QVariantMap params;
    const QString where = list.BuildWhere(&ds, &params);
    EXPECT_EQ(where, "(PRICE>=:MIN_PRICE) and not (ROOM_COUNT=1)");
    fb::Query q(tr, "SELECT COUNT(*) FROM FLT WHERE " + where);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    ASSERT_TRUE(q.next());
    // PRICE>=5000 keeps rows 2 and 3, and row 3 has ROOM_COUNT 1, so only row 2 counts.
    EXPECT_EQ(q.field(0).asVariant().toInt(), 1);

    // Whatever the renderer returns replaces the custom item's text, without parentheses, while
    // the other item renders as before.
    list.CustomRenderer = [](const TFilterValue& v, const QString& sql) {
        return sql + QStringLiteral("ID=") + QString::number(v.Value.toInt());
    };
    EXPECT_EQ(list.BuildWhere(&ds), "ID=1 and not (ROOM_COUNT=1)");
}

TEST(FilterValueList, SameFieldKeepsTheFirstAndExcludedCoexists) {
    TFilterValueList list;
    // Add returns the entry's index. The same field with the same exclude flag reuses entry 0, and
    // the checks below show what that entry keeps.
    EXPECT_EQ(list.Add("PRICE", "", "", {}, 5, false), 0);
    EXPECT_EQ(list.Add("PRICE", "P2", "10|20", {}, 1, false), 0);
    EXPECT_EQ(list.Add("PRICE", "", "30|40", {}, 5, false), 0);
    EXPECT_EQ(list.Add("PRICE", "", "7", {}, 1, true), 1);
    // Names are compared case-sensitively, so "price" is a new entry.
    EXPECT_EQ(list.Add("price", "", "8", {}, 1, false), 2);
    ASSERT_EQ(list.Count(), 3);
    const TFilterValue* first = list.GetItem(0);
    EXPECT_EQ(first->Value, "10|20");
    EXPECT_EQ(first->Kind, 5);
    EXPECT_TRUE(first->FieldName2.isEmpty());
    EXPECT_EQ(list.GetValue("PRICE", true), "7");
    EXPECT_EQ(list.GetValue("ROOMS", false), "");
    EXPECT_EQ(list.IndexOf("ROOMS", false), -1);
    // The kept kind 5 renders "10|20" as a range; the excluded entry and the lower-case entry
    // follow in list order.
    EXPECT_EQ(list.BuildWhere(nullptr), "(PRICE>=10 and PRICE<=20) and not (PRICE=7) and (price=8)");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(SqlLiteral, NumbersAndDatesAreReadAndWrittenPlain) {
    struct Case {
        const char* text;
        const char* number; // nullptr: no number
        const char* date;   // nullptr: no date
    };
    // Numbers accept spaces between digit groups, a decimal comma and exponents, and must fit the
    // 64-bit range or a plain decimal. Dates are padded to two-digit parts and must exist.
    const Case cases[] = {
        {"1 000,5", "1000.5", nullptr},
        {"-3", "-3", nullptr},
        {"12345678901234567", "12345678901234567", nullptr},
        {"2.5E3", "2500", nullptr},
        {"1e400", nullptr, nullptr},
        {"9223372036854775807", "9223372036854775807", nullptr},
        {"9223372036854775808", nullptr, nullptr},
        {"99999999999999999999", nullptr, nullptr},
        {"1e308", nullptr, nullptr},
        {"1e18", "1000000000000000000", nullptr},
        {"0,000001", "0.000001", nullptr},
        {"1e-30", nullptr, nullptr},
        {"0x10", nullptr, nullptr},
        {"5; DROP", nullptr, nullptr},
        {"7.3.2021", nullptr, "'07.03.2021'"},
        {"29.02.2021", nullptr, nullptr},
        {"31.01.2020 9:05", nullptr, "'31.01.2020 09:05:00'"},
        {"31.01.2020 25:00", nullptr, nullptr},
        {"31.01.2020'", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        QString n, d;
        // The result must be true exactly when a number is expected, and the text must then match.
        EXPECT_EQ(TrySqlNumber(c.text, n), c.number != nullptr) << c.text;
        if (c.number) {
            EXPECT_EQ(n, c.number);
        }
        EXPECT_EQ(TrySqlDate(c.text, false, d), c.date != nullptr) << c.text;
        if (c.date) {
            EXPECT_EQ(d, c.date);
        }
    }
}

TEST(FilterManager, OneFilterPerListKind) {
    TFilterManager manager;
    // One filter per key pair: the same pair gives the same pointer, and each new pair adds one,
    // so three pairs give Count 3.
    TFilter* flats = manager.GetFilter(1, 1);
    EXPECT_EQ(manager.GetFilter(1, 1), flats);
    EXPECT_NE(manager.GetFilter(1, 2), flats);
    EXPECT_NE(manager.GetFilter(2, 1), flats);
    EXPECT_EQ(manager.Count(), 3);
    // The global accessor returns the same manager on every call.
    EXPECT_EQ(&FilterManager(), &FilterManager());
}

TEST(SortFieldList, ClicksMoveToTheFrontAndColumnMovesRenumber) {
    TFilter f(1, 1);
    EXPECT_TRUE(f.IsSortEmpty());
    EXPECT_FALSE(f.IsSortDescending());
    f.AddSort("A", 1, false);
    f.AddSort("B", 2, false);
    // Adding a field and column that are already present moves that entry to the front with the
    // new direction, so A leads again and sorts descending.
    f.AddSort("A", 1, true);
    ASSERT_EQ(f.SortCount(), 2);
    EXPECT_EQ(f.GetSortField(0)->FieldName, "A");
    EXPECT_TRUE(f.IsSortDescending());
    EXPECT_EQ(f.GetSortField(1)->FieldName, "B");
    f.AddSort("A", 4, false); // the same field in another column is another entry
    EXPECT_EQ(f.SortCount(), 3);

    TSortFieldList list;
    for (int c = 6; c >= 1; --c)
        list.Add(QString::number(c), c, false);
    auto columns = [&list] {
        QList<int> r;
        for (int i = 0; i < list.Count(); ++i)
            r << list.GetItem(i)->Column;
        return r;
    };
    // Column 5 becomes 2, and columns 2 to 4 each shift up by one, so 1,2,3,4,5,6 becomes
    // 1,3,4,5,2,6.
    list.MoveColumn(5, 2);
    EXPECT_EQ(columns(), (QList<int>{1, 3, 4, 5, 2, 6}));
    // Moving back, column 2 becomes 5 and columns 3 to 5 shift down, which restores 1 to 6.
    list.MoveColumn(2, 5);
    EXPECT_EQ(columns(), (QList<int>{1, 2, 3, 4, 5, 6}));
    // A move onto itself changes nothing.
    list.MoveColumn(3, 3);
    EXPECT_EQ(columns(), (QList<int>{1, 2, 3, 4, 5, 6}));
}

} // namespace
