/*
 * Integration tests of TViewData against a temporary Firebird database. A suite-wide table T holds
 * 1200 rows with ID 1..1200, NAME 'row N', QTY = ID mod 10, and DC 41 for odd IDs and 40 for even
 * ones. The tests cover row limiting and the count text, joining filter conditions with the
 * select's own WHERE, rebinding changed parameter values, search through a custom WHERE, binding
 * of the data-class parameter, single-record re-reads and reporting of a failed query. Each test
 * reads through the fixture's own transaction tr, while exec commits changes in separate ones.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/filter/Filter.h"
#include "framework/list/ViewData.h"

#include <gtest/gtest.h>

namespace {

// A list whose search goes through its custom WHERE, as the searchable lists do.
class SearchList : public TViewData {
public:
    using TViewData::TViewData;
    QString Base;

protected:
    void GetBaseWhere(QString& text) override { text = Base; }
    void GetCustomWhere(QString& text) override {
        // There is a condition only while a search text is set, so ending the search leaves the
        // data set's main WHERE empty.
        text = SearchText().isEmpty() ? QString() : QStringLiteral("NAME CONTAINING :SEARCH_TEXT");
    }
};

class ViewDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One database for the whole suite. Tests that change rows must put them back for the
        // others.
        tdb = new dvtest::TempDatabase();
        tdb->db().executeImmediate(QStringLiteral(
            "CREATE TABLE T (ID BIGINT NOT NULL PRIMARY KEY, NAME VARCHAR(20), QTY INTEGER, DC INTEGER)"));
        fb::Transaction tr(tdb->db());
        fb::Query(tr, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1200) DO BEGIN"
            " INSERT INTO T (ID, NAME, QTY, DC) VALUES (:I, 'row ' || :I, MOD(:I, 10), MOD(:I, 2) + 40);"
            " I = I + 1; END END")).execute();
        tr.commit();
    }
    static void TearDownTestSuite() { delete tdb; tdb = nullptr; }

    void exec(const QString& sql) {
        fb::Transaction tr(tdb->db());
        fb::Query(tr, sql).execute();
        tr.commit();
    }

    static dvtest::TempDatabase* tdb;
    // Opened per test on the database that SetUpTestSuite created earlier.
    fb::Transaction tr{tdb->db()};
};

dvtest::TempDatabase* ViewDataTest::tdb = nullptr;

TEST_F(ViewDataTest, UnfilteredListIsLimitedUntilItIsSorted) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, QTY FROM T ORDER BY ID"));
    TViewData list(ds, 30);
    int fills = 0;
    list.OnAfterFill = [&] { ++fills; };
    list.SetRowLimit(500);
    list.Refresh(0);
    ASSERT_FALSE(list.Failed());
    EXPECT_EQ(list.SubClass(), 1);
    EXPECT_EQ(list.RowCount(), 500);
    EXPECT_EQ(list.CountText(), QStringLiteral("500 (ограничено)"));
    EXPECT_EQ(list.Row(499).Id, 500);

    // Refresh(0) left SubClass at 1, so refreshing sub-class 1 finds nothing changed and fills
    // stays at 1.
    list.Refresh(1); // nothing changed: no query
    EXPECT_EQ(fills, 1);

    list.Filter()->AddSort(QStringLiteral("NAME"), 1, false);
    // Once sorted, the list loads all 1200 rows, and the SQL holds no ROWS clause.
    list.Refresh(1, true);
    EXPECT_EQ(list.RowCount(), 1200);
    EXPECT_EQ(list.CountText(), QStringLiteral("1200"));
    EXPECT_FALSE(ds.sql().contains(QStringLiteral("ROWS")));
}

TEST_F(ViewDataTest, LimitSuffixOnlyWhenTheLimitWasReached) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID FROM T WHERE ID <= 20"));
    TViewData list(ds, 31);
    list.SetRowLimit(500);
    list.Refresh(1);
    // The limit is applied, but only 20 of 500 rows came back, so the count carries no suffix.
    EXPECT_TRUE(list.RowLimited());
    EXPECT_EQ(list.CountText(), QStringLiteral("20"));
}

TEST_F(ViewDataTest, FilterJoinsTheSelectsOwnWhereAndRebindsChangedValues) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, QTY FROM T WHERE ID <= 100"));
    TViewData list(ds, 32);
    list.SetRowLimit(500);
    TFilter* filter = FilterManager().GetFilter(32, 2);
    // IDs up to 100 with QTY 7, 8 or 9 make 30 rows, shown with the "(найдено)" suffix.
    filter->Values.Add(QStringLiteral("QTY"), {}, QStringLiteral("7"), {}, 3, false);
    list.Refresh(2);
    ASSERT_FALSE(list.Failed());
    EXPECT_EQ(list.WhereText(), QStringLiteral("(QTY>=7) and ID <= 100"));
    EXPECT_EQ(list.RowCount(), 30);
    EXPECT_FALSE(list.RowLimited());
    EXPECT_EQ(list.CountText(), QStringLiteral("30 (найдено)"));

    // A program-written condition whose value changes reloads the list although its
    // text stays the same.
    filter->Values.Clear();
    // A condition with its own text and parameter: MIN_ID 90 leaves IDs 91..100 (10 rows), and 95
    // leaves five.
    const int i = filter->Values.Add(QStringLiteral("ID"), {}, QStringLiteral("1"), QStringLiteral("ID > :MIN_ID"), 7, false);
    filter->Values.GetItem(i)->Params.insert(QStringLiteral("MIN_ID"), 90);
    list.Refresh(2);
    EXPECT_FALSE(list.Failed());
    EXPECT_EQ(list.WhereText(), QStringLiteral("(ID > :MIN_ID) and ID <= 100"));
    EXPECT_EQ(list.RowCount(), 10);
    filter->Values.GetItem(i)->Params.insert(QStringLiteral("MIN_ID"), 95);
    list.Refresh(2);
    EXPECT_EQ(list.RowCount(), 5);
}

TEST_F(ViewDataTest, ActiveSearchRerunsEveryRefreshAndLeavesNoConditionWhenEnded) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME FROM T"));
    SearchList list(ds, 33);
    int fills = 0;
    list.OnAfterFill = [&] { ++fills; };
    list.Refresh(1);
    EXPECT_EQ(list.RowCount(), 1200);

    list.Search(QStringLiteral("row 111"));
    ASSERT_FALSE(list.Failed());
    EXPECT_EQ(list.RowCount(), 11); // 111 and 1110..1119
    list.Search(QStringLiteral("row 111"));
    // The first search made fill 2. Repeating the same text does not query again.
    EXPECT_EQ(fills, 2); // the same text searches nothing again
    list.Refresh(1);
    EXPECT_EQ(fills, 3); // but a refresh does

    list.Search(QString());
    EXPECT_EQ(list.RowCount(), 1200);
    EXPECT_TRUE(ds.mainWhere().isEmpty());
}

TEST_F(ViewDataTest, StandardParametersAreBound) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID FROM T WHERE DC = :DATA_CLASS"));
    TViewData list(ds, 41);
    list.Refresh(1);
    ASSERT_FALSE(list.Failed());
    EXPECT_EQ(list.RowCount(), 600);
    // Data class 41 is bound to DATA_CLASS, which matches the 600 odd IDs.
    EXPECT_EQ(list.Row(0).Id % 2, 1);
}

TEST_F(ViewDataTest, ReReadRecordFollowsTheWhere) {
    exec(QStringLiteral("INSERT INTO T (ID, NAME, QTY, DC) VALUES (5000, 'x', 9, 0)"));
    // QTY 9 above ID 1000 matches 1009, 1019 … 1199 (20 rows) plus 5000, making 21.
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, QTY FROM T WHERE QTY = 9 AND ID > 1000 ORDER BY ID"));
    TViewData list(ds, 34);
    list.Refresh(1);
    ASSERT_EQ(list.RowCount(), 21);

    exec(QStringLiteral("UPDATE T SET QTY = 8 WHERE ID = 1009"));
    // 1009 no longer matches, so the call returns false and drops its row.
    EXPECT_FALSE(list.RefreshRecord(1009));
    EXPECT_FALSE(list.Failed());
    EXPECT_EQ(list.RowCount(), 20);
    EXPECT_EQ(list.IndexOfId(1009), -1);
    for (int i = 0; i < list.RowCount(); ++i) // rows still point at their own records
        EXPECT_EQ(ds.field(list.Row(i).RecNo, QStringLiteral("ID")).asInt64(), list.Row(i).Id);

    exec(QStringLiteral("UPDATE T SET QTY = 9 WHERE ID = 1008"));
    // 1008 now matches, so it returns true and adds a row that points at its own record.
    EXPECT_TRUE(list.RefreshRecord(1008));
    EXPECT_EQ(list.RowCount(), 21);
    const TViewRow& added = list.Row(list.IndexOfId(1008));
    EXPECT_EQ(ds.field(added.RecNo, QStringLiteral("ID")).asInt64(), 1008);

    // Puts the shared table back as it was for the other tests.
    exec(QStringLiteral("UPDATE T SET QTY = 8 WHERE ID = 1008"));
    exec(QStringLiteral("UPDATE T SET QTY = 9 WHERE ID = 1009"));
    exec(QStringLiteral("DELETE FROM T WHERE ID = 5000"));
}

// A bad field leaves the list failed and empty, with no exception.
TEST_F(ViewDataTest, FailedQueryIsReportedNotThrown) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID FROM T WHERE NO_SUCH_FIELD = 1"));
    TViewData list(ds, 35);
    list.Refresh(1);
    EXPECT_TRUE(list.Failed());
    EXPECT_EQ(list.RowCount(), 0);
}

} // namespace
