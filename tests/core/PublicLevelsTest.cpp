/*
 * Checks TPublicLevelList, which loads public levels from the database and turns each level's list
 * of field ids into a bar-delimited string of field names. Also checks GetObjectPublicLevel, which
 * reads a row's level id for a channel and looks it up in the list set by setInstance, and
 * PublicFieldVisible, which decides from a description string. Each test gets a temporary database
 * filled by kFixture, a current user of agency 7 and a temporary error log. TearDown clears the
 * global instance so no list outlives its test.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/PublicLevels.h"

#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"

#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Levels of agency 7, of another agency (8) and common ones (0); field ids with gaps,
// junk and ids the catalogue does not know.
const char* const kFixture = R"SQL(
INSERT INTO REFERENCE_VIEW_FIELD (ID, DATA_CLASS, FIELD_NAME) VALUES (1, 3, 'PRICE');
INSERT INTO REFERENCE_VIEW_FIELD (ID, DATA_CLASS, FIELD_NAME) VALUES (2, 3, 'STREET_ID');
INSERT INTO REFERENCE_VIEW_FIELD (ID, DATA_CLASS, FIELD_NAME) VALUES (3, 3, 'Flat_Num');
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (100, 3, 7, 71, 'Для своих', '1|2|3');
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (101, 3, 0, 0, 'Базовый', '2||x|99|1');
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (102, 3, 8, 81, 'Чужой', '1');
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (103, 3, 7, 71, 'Пустой', NULL);
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (104, 1, 7, 71, 'Офисы', '1');
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, AGENT_ID, NAME, FIELD_IDS) VALUES (120000000005, 3, 7, 12, 'Веб', '2');
COMMIT;
)SQL";

class PublicLevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser() = TCurrentUser();
        // The agency decides which levels a class list in a grid shows.
        CurrentUser().AgencyId = 7;
        fb::Transaction setup(tdb.db());
        // The script ends with COMMIT, so the fixture rows are stored before any test reads them.
        fb::ScriptRunner(setup).run(QString::fromUtf8(kFixture));
    }
    void TearDown() override {
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
        TPublicLevelList::setInstance(nullptr);
    }
    // Reads column 0 of the top-level rows, in the order the grid shows them.
    QStringList gridNames(QTreeWidget& grid) {
        QStringList out;
        for (int i = 0; i < grid.topLevelItemCount(); ++i)
            out << grid.topLevelItem(i)->text(0);
        return out;
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    // Declared after `tdb`, so it is constructed after the database and destroyed before it.
    fb::Transaction tr{tdb.db()};
};

TEST_F(PublicLevelsTest, GlobalListHoldsEveryLevelWithItsFieldNames) {
    TPublicLevelList list(tr);
    // Class 0 loads the levels of every class and every agency: all six fixture rows.
    list.Load(0);
    ASSERT_FALSE(list.Error());
    EXPECT_EQ(list.Count(), 6) << "levels of every agency";

    struct Case {
        qint64 id;
        const char* fields;
    };
    // Names follow the order of the ids in the list: '2||x|99|1' gives STREET_ID then PRICE. Empty
    // parts, the non-number and id 99 are dropped, and a NULL list yields just the two bars.
    const Case cases[] = {
        {100, "|PRICE|STREET_ID|Flat_Num|"},
        {101, "|STREET_ID|PRICE|"}, // empty, junk and unknown ids are left out
        {102, "|PRICE|"},
        {103, "||"},
        {120000000005, "|STREET_ID|"},
    };
    for (const Case& c : cases) {
        const TPublicLevel* l = list.FindById(c.id);
        ASSERT_NE(l, nullptr) << c.id;
        EXPECT_EQ(l->Fields, QString::fromLatin1(c.fields)) << c.id;
        EXPECT_TRUE(l->NAME.isEmpty());
    }
    EXPECT_EQ(list.FindById(555), nullptr);

    const TPublicLevel* own = list.FindById(100);
    // Matching ignores case, and the bars keep it to whole names, so STREET does not match
    // STREET_ID.
    EXPECT_TRUE(own->HasField(QStringLiteral("price")));
    EXPECT_TRUE(own->HasField(QStringLiteral("FLAT_NUM")));
    EXPECT_FALSE(own->HasField(QStringLiteral("STREET"))) << "whole names only";
    EXPECT_FALSE(list.FindById(103)->HasField(QStringLiteral("PRICE")));
}

TEST_F(PublicLevelsTest, RowsCarryTheirLevelOnTheAskedChannel) {
    TPublicLevelList global(tr);
    global.Load(0);
    TPublicLevelList::setInstance(&global);

    // The row carries level 100 in the agent column and the unknown level 555 in the web column.
    fb::DataSet ds(tr, QStringLiteral("SELECT CAST(100 AS BIGINT) PUBLIC_LEVEL_AGENT_ID, CAST(555 AS BIGINT) "
                                      "PUBLIC_LEVEL_WEB_ID FROM RDB$DATABASE"));
    ds.open();
    fb::Query q(tr, ds.sql());
    q.open();
    ASSERT_TRUE(q.next());
    struct Case {
        int channel;
        qint64 level; // 0: none answered
        const char* description;
    };
    // Channels 1 and 2 read the agent and web columns. The description records the id that was
    // read, even for 555, which is not in the list, and "0" where no column serves the channel.
    const Case cases[] = {
        {1, 100, "100"},
        {2, 0, "555"}, // a level deleted since the load
        {3, 0, "0"},   // the dataset has no multi-listing column
        {4, 0, "0"},
    };
    // The DataSet and Query overloads must give the same answers.
    for (const Case& c : cases) {
        // A decision of an earlier row must not survive.
        ds.setDescription(QStringLiteral("ALL"));
        const TPublicLevel* l = GetObjectPublicLevel(ds, c.channel);
        EXPECT_EQ(l ? l->ID : 0, c.level) << c.channel;
        EXPECT_EQ(ds.description(), QString::fromLatin1(c.description)) << c.channel;

        q.setDescription(QStringLiteral("ALL"));
        l = GetObjectPublicLevel(q, c.channel);
        EXPECT_EQ(l ? l->ID : 0, c.level) << c.channel;
        EXPECT_EQ(q.description(), QString::fromLatin1(c.description)) << c.channel;
    }

    // Visibility is decided from a description: "ALL" shows any field. A known level shows only
    // its own fields, and an unknown level, 0 or an empty level shows none.
    EXPECT_TRUE(PublicFieldVisible(QStringLiteral("100"), QStringLiteral("price")));
    EXPECT_FALSE(PublicFieldVisible(QStringLiteral("100"), QStringLiteral("NOTE_WEB")));
    EXPECT_FALSE(PublicFieldVisible(QStringLiteral("555"), QStringLiteral("PRICE")));
    EXPECT_FALSE(PublicFieldVisible(QStringLiteral("0"), QStringLiteral("PRICE")));
    EXPECT_FALSE(PublicFieldVisible(QStringLiteral("103"), QStringLiteral("PRICE")));
    EXPECT_TRUE(PublicFieldVisible(QStringLiteral("ALL"), QStringLiteral("NOTE_WEB")));
}

TEST_F(PublicLevelsTest, ClassListInGridReloadsSelectsAndDeletes) {
    QTreeWidget grid;
    TPublicLevelList list(tr);
    // Class 3 shows the levels of agency 7 and the common levels of agency 0, sorted by name;
    // level 102 of agency 8 and the class-1 level 104 are left out.
    list.Load(3, &grid);
    ASSERT_FALSE(list.Error());
    // The agency's and the common levels of the class, by name.
    EXPECT_EQ(gridNames(grid), (QStringList{"Базовый", "Веб", "Для своих", "Пустой"}));
    // Item indexes do not follow the grid's name order: index 2 is level 103 with its NULL field
    // list.
    EXPECT_EQ(list.Item(2)->AGENT_ID, 71);
    EXPECT_EQ(list.Item(2)->Fields, QStringLiteral("||"));
    EXPECT_EQ(list.Selected(), nullptr);

    // Reloading with an id selects that level in the list and in the grid.
    list.Reload(120000000005);
    ASSERT_NE(list.Selected(), nullptr);
    EXPECT_EQ(list.Selected()->ID, 120000000005);
    EXPECT_TRUE(grid.currentItem()->isSelected());

    list.Reload(); // keeps the selection
    ASSERT_NE(list.Selected(), nullptr);
    EXPECT_EQ(list.Selected()->ID, 120000000005);

    // The row is deleted in the database at once, while the list and the grid keep it until the
    // next Reload.
    list.DeleteSelected();
    EXPECT_FALSE(list.Error());
    EXPECT_EQ(list.Count(), 4) << "the list waits for its reload";
    list.Reload();
    EXPECT_EQ(list.Selected(), nullptr);
    EXPECT_EQ(gridNames(grid), (QStringList{"Базовый", "Для своих", "Пустой"}));
    // A separate transaction confirms the delete was committed.
    fb::Transaction check(tdb.db());
    fb::Query q(check, QStringLiteral("SELECT COUNT(*) N FROM PUBLIC_LEVEL WHERE ID = 120000000005"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(QStringLiteral("N")).asInt(), 0);
}

// Only the load of all classes resolves field names through this procedure, so it fails and leaves
// the list empty. Loading class 3 afterwards succeeds and clears the flag.
TEST_F(PublicLevelsTest, FailuresSetTheFlag) {
    // The procedure fails when it runs: other routines of the schema depend on it, so it cannot go.
    tdb.db().executeImmediate(QStringLiteral("ALTER PROCEDURE GET_PUBLIC_LEVEL_FIELDS (LEVEL_ID BIGINT) RETURNS (PUBLIC_FIELDS "
                        "VARCHAR(16000)) AS BEGIN PUBLIC_FIELDS = 1 / 0; SUSPEND; END"));
    TPublicLevelList list(tr);
    list.Load(0);
    EXPECT_TRUE(list.Error());
    EXPECT_EQ(list.Count(), 0);
    list.Load(3);
    EXPECT_FALSE(list.Error());
    EXPECT_EQ(list.Count(), 4);
}

} // namespace
