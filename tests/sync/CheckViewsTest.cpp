/*
 * Checks the V_CHECK_ views and the unpublished-changes check built on them against the fixture's
 * database. Tests insert rows with exec, then read a view or call the check in a fresh
 * transaction. The fixture's destructor clears three global atomic flags, so a value set in one
 * test does not carry into the next. The last two tests cover a check that fails on an unattached
 * database and the core hook that PlugSyncIntoCore fills.
 */
#include "SyncFixture.h"

#include "core/ui/MainServices.h"
#include "editing/base/EditingServices.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/objects/ObjectServices.h"
#include "sync/SyncHooks.h"

using namespace Qt::StringLiterals;

namespace {

// The synchronised tables and the others the comparisons read through a check view.
QStringList checkedTables() {
    // Starts from the synchronised tables and appends the other tables that have a check view.
    // Every name gets the V_CHECK_ prefix in the tests.
    QStringList tables = SyncTableNames();
    tables << u"CHANGE_RIGHT"_s << u"DBUSER_LAST_ID"_s << u"TIRMALON_SITE_ADVERT"_s << u"EXCEL_TEMPLATE"_s
           << u"EXCEL_SECTION"_s << u"EXCEL_COLUMN"_s << u"EXCEL_BLOCK"_s << u"EXCEL_BLOCK_PARAM"_s
           << u"PUBLIC_LEVEL"_s << u"OBJECT"_s;
    return tables;
}

class CheckViewsTest : public SyncTest {
protected:
    // The flags are process-wide atomics, so they must be reset whatever a test left in them.
    ~CheckViewsTest() override {
        PublicLevelsChanged = false;
        ExcelTemplatesChanged = false;
        RightsChanged = false;
    }
    // Opens a new transaction per call, so each answer is read after the preceding exec.
    bool unpublished(int userId) {
        fb::Transaction tr(db.db());
        return HasUnpublishedChanges(tr, userId);
    }
};

} // namespace

TEST_F(CheckViewsTest, EveryViewHasTheColumnsOfTheComparisons) {
    fb::Transaction tr(db.db());
    for (const QString& table : checkedTables()) {
        SCOPED_TRACE(table.toStdString());
        // Selecting all nine comparison columns fails to open if a view lacks one. ASSERT_NO_THROW
        // then reports it under the table's SCOPED_TRACE.
        fb::Query q(tr, u"SELECT ID, AGENT_ID, AGENCY_ID, LOCAL_ACCESS, DATA_CLASS, EDIT_DT, SERVER_DT, LAST_ID, "
                        "LOCAL_CHANGE_TYPE FROM V_CHECK_"_s + table);
        ASSERT_NO_THROW(q.open());
        // One type of ID for all: the change check unites the views.
        EXPECT_EQ(q.fieldInfo(0).kind, fb::FieldKind::BigInt);
        // Index 7 is LAST_ID in the select list, held to the same BigInt kind as ID at index 0.
        EXPECT_EQ(q.fieldInfo(7).kind, fb::FieldKind::BigInt);
    }
}

TEST_F(CheckViewsTest, RowsShowTheirOwnerAndTheAgentsFlag) {
    // User 5 has LOCAL_ACCESS 1 and user 6 has 0, so each view row must carry its owner's flag.
    // The FLAT row belongs to 5, the spam mark and the last-id row to 6.
    exec(u"INSERT INTO DBUSER (ID, LOGIN, AGENCY_ID, LOCAL_ACCESS) VALUES (5, 'IVANOV', 1, 1)"_s);
    exec(u"INSERT INTO DBUSER (ID, LOGIN, AGENCY_ID, LOCAL_ACCESS) VALUES (6, 'PETROV', 1, 0)"_s);
    exec(u"INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, LOCAL_CHANGE_TYPE) VALUES (50000001, 1, 5, 2)"_s);
    exec(u"INSERT INTO AUTO_MATCH_SPAM (ID, DATA_CLASS, OBJECT_ID, AGENT_ID, SPAM) VALUES (7, 3, 50000001, 6, 1)"_s);
    exec(u"INSERT INTO TIRMALON_SITE_ADVERT (DATA_CLASS, OBJECT_ID, SITE_ID, OPERATION) VALUES (3, 50000001, 4, 1)"_s);
    exec(u"INSERT INTO DBUSER_LAST_ID (AGENT_ID, TYPE_ID, LAST_ID) VALUES (6, 100, 60000042)"_s);
    // Empty fields are NULLs. The advert row has no agent of its own, yet it expects agent 5 and
    // LOCAL_ACCESS 1, the owner of object 50000001. The DBUSER_LAST_ID row shows TYPE_ID 100 as
    // its ID and no DATA_CLASS. Rows inserted without LOCAL_CHANGE_TYPE expect 0.
    const struct {
        QString view;
        QString row; // ID|AGENT_ID|AGENCY_ID|LOCAL_ACCESS|DATA_CLASS|LAST_ID|LOCAL_CHANGE_TYPE
    } cases[] = {
        {u"FLAT"_s, u"50000001|5|1|1|3||2"_s},
        {u"AUTO_MATCH_SPAM"_s, u"7|6|1|0|3||0"_s},
        {u"TIRMALON_SITE_ADVERT"_s, u"50000001|5|1|1|3||0"_s},
        {u"DBUSER_LAST_ID"_s, u"100|6|1|0||60000042|0"_s},
    };
    fb::Transaction tr(db.db());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view.toStdString());
        fb::Query q(tr, u"SELECT ID, AGENT_ID, AGENCY_ID, LOCAL_ACCESS, DATA_CLASS, LAST_ID, LOCAL_CHANGE_TYPE "
                        "FROM V_CHECK_"_s + c.view);
        q.open();
        ASSERT_TRUE(q.next());
        QStringList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row << (q.field(i).isNull() ? QString() : QString::number(q.field(i).asInt64()));
        EXPECT_EQ(row.join(u'|'), c.row);
        // One source row must give exactly one view row, with no duplicates from joins.
        EXPECT_FALSE(q.next());
    }
}

TEST_F(CheckViewsTest, UnpublishedChangesAreTheUsersMarksAndTheFlags) {
    // An empty database has nothing unpublished.
    EXPECT_FALSE(unpublished(5));
    exec(u"INSERT INTO OBJECT_VIEW (ID, DATA_CLASS, OBJECT_ID, AGENT_ID, LOCAL_CHANGE_TYPE) VALUES (9, 3, 1, 6, 1)"_s);
    EXPECT_FALSE(unpublished(5)); // another agent's row
    EXPECT_TRUE(unpublished(6));
    exec(u"INSERT INTO OBJECT_VIEW (ID, DATA_CLASS, OBJECT_ID, AGENT_ID, LOCAL_CHANGE_TYPE) VALUES (10, 3, 1, 5, 1)"_s);
    EXPECT_TRUE(unpublished(5));
    exec(u"UPDATE OBJECT_VIEW SET LOCAL_CHANGE_TYPE=0"_s);
    EXPECT_FALSE(unpublished(5));

    // The table read itself and the two logs count as well.
    const QString marked[] = {
        u"INSERT INTO OBJECT_FROM_OWN (ID, AGENT_ID, LOCAL_CHANGE_TYPE) VALUES (11, 5, 2)"_s,
        u"INSERT INTO CHANGE_DATA (ID, AGENT_ID, LOCAL_CHANGE_TYPE) VALUES (12, 5, 1)"_s,
        u"INSERT INTO DELETE_DATA (ID, AGENT_ID, LOCAL_CHANGE_TYPE) VALUES (13, 5, 1)"_s,
        u"INSERT INTO AUTO_MATCH_SWITCH (DATA_CLASS, OBJECT_ID, AGENT_ID, LOCAL_CHANGE_TYPE) VALUES (3, 14, 5, 2)"_s,
    };
    // Each marked row alone must make agent 5 unpublished. ResetLocalChanges must clear it again
    // before the next row, so the cases do not overlap.
    for (const QString& sql : marked) {
        SCOPED_TRACE(sql.toStdString());
        exec(sql);
        EXPECT_TRUE(unpublished(5));
        fb::Transaction reset(db.db());
        ASSERT_TRUE(ResetLocalChanges(reset));
        EXPECT_FALSE(unpublished(5));
    }

    // The global flags count without any row. Each is set alone and cleared, and after the loop
    // nothing is left.
    std::atomic<bool>* flags[] = {&PublicLevelsChanged, &ExcelTemplatesChanged, &RightsTransferPending};
    for (std::atomic<bool>* flag : flags) {
        *flag = true;
        EXPECT_TRUE(unpublished(5));
        *flag = false;
    }
    EXPECT_FALSE(unpublished(5));
}

TEST_F(CheckViewsTest, FailingCheckIsLoggedAndAnswersNo) {
    // A transaction on a database never attached makes the check fail. It must then answer false
    // and leave an error log file.
    fb::Database closed; // never attached
    fb::Transaction tr(closed);
    EXPECT_FALSE(HasLocalChanges(tr, 5));
    QFile log(ErrorLogFileName());
    EXPECT_TRUE(log.exists());
}

TEST_F(CheckViewsTest, ExitAsksThroughTheCoreHook) {
    TScopedMainServices scopedMainServices{TMainServices{}};
    TScopedObjectListServices scopedObjectListServices;
    TScopedEditingServices scopedEditingServices;
    // After PlugSyncIntoCore the core hook is set and answers per agent: the FLAT row of agent 5
    // counts for 5 but not for 6.
    PlugSyncIntoCore();
    ASSERT_TRUE(MainServices().HasUnpublishedChanges);
    exec(u"INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, LOCAL_CHANGE_TYPE) VALUES (1, 1, 5, 1)"_s);
    fb::Transaction tr(db.db());
    EXPECT_TRUE(MainServices().HasUnpublishedChanges(tr, 5));
    EXPECT_FALSE(MainServices().HasUnpublishedChanges(tr, 6));
}
