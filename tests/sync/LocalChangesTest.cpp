/*
 * Tests the local-change bookkeeping against a temporary database: which names are synchronised
 * tables, how deletions are recorded in DELETE_DATA, and how LOCAL_CHANGE_TYPE marks are reset. It
 * also tests TSQLScriptHelper, which splits id lists into chunked SQL statements. The fixture's
 * exec commits each statement in its own transaction, and value reads the first column of the
 * first row in another one. So value sees only what was committed, which the deletion test relies
 * on.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/SQLScriptHelper.h"
#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Consecutive ids from `first`: range(1, 3) gives 1, 2, 3, and a count of 0 gives an empty list.
QList<qint64> range(qint64 first, qint64 count) {
    QList<qint64> ids;
    for (qint64 i = 0; i < count; ++i)
        ids << first + i;
    return ids;
}

class LocalChangesTest : public ::testing::Test {
protected:
    void exec(const QString& sql) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    }
    QVariant value(const QString& sql) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.open();
        if (!q.next())
            return u"<no row>"_s;
        return q.field(0).isNull() ? QVariant() : q.value(q.fieldInfo(0).name);
    }

    dvtest::TempDatabase db;
};

} // namespace

TEST(SyncTables, NamesAreMatchedWithoutCase) {
    // 26 names, matched whole but without case: "FLA" is only a prefix and fails, AGENCY is not
    // synchronised, and an empty name is false.
    EXPECT_EQ(SyncTableNames().size(), 26);
    EXPECT_TRUE(IsSyncTable(u"flat"_s));
    EXPECT_TRUE(IsSyncTable(u"Object_View"_s));
    EXPECT_FALSE(IsSyncTable(u"AGENCY"_s));
    EXPECT_FALSE(IsSyncTable(u"FLA"_s));
    EXPECT_FALSE(IsSyncTable(QString()));
}

TEST_F(LocalChangesTest, DeletionIsRecordedAsOneRowWithBarSeparatedIds) {
    fb::Transaction tr(db.db());
    // A new transaction stays inactive until it is used.
    ASSERT_FALSE(tr.isActive());
    // With the last argument false the row stays uncommitted. The ids "5,7,9" are stored as
    // "5|7|9" with agency 4, agent 12, LOCAL_CHANGE_TYPE 1 and an EDIT_DT.
    AddDeleteData(tr, u"FLAT"_s, u"5,7,9"_s, 4, 12, false);
    // Not committed: another transaction sees nothing yet.
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM DELETE_DATA"_s).toInt(), 0);
    tr.commit();
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM DELETE_DATA"_s).toInt(), 1);
    EXPECT_EQ(value(u"SELECT DATA_TABLE || ':' || DATA_IDS || ':' || AGENCY_ID || ':' || AGENT_ID || ':' || "
                    u"LOCAL_CHANGE_TYPE FROM DELETE_DATA"_s)
                  .toString(),
              u"FLAT:5|7|9:4:12:1"_s);
    EXPECT_FALSE(value(u"SELECT EDIT_DT FROM DELETE_DATA"_s).isNull());

    fb::Transaction committing(db.db());
    // With true, AddDeleteData commits itself and leaves the transaction inactive.
    AddDeleteData(committing, u"HOUSE"_s, u"3"_s, 4, 12, true);
    EXPECT_FALSE(committing.isActive());
    EXPECT_EQ(value(u"SELECT DATA_IDS FROM DELETE_DATA WHERE DATA_TABLE='HOUSE'"_s).toString(), u"3"_s);
}

TEST_F(LocalChangesTest, ResetClearsTheMarksOfOneTableOrOfAll) {
    exec(u"INSERT INTO FLAT (ID, AGENT_ID, AGENCY_ID) VALUES (1, 12, 4)"_s);
    exec(u"INSERT INTO HOUSE (ID, AGENT_ID, AGENCY_ID) VALUES (2, 12, 4)"_s);
    exec(u"UPDATE FLAT SET LOCAL_CHANGE_TYPE=1"_s);
    exec(u"UPDATE HOUSE SET LOCAL_CHANGE_TYPE=2"_s);
    {
        fb::Transaction tr(db.db());
        // Committed by AddDeleteData itself, so the LAND row is still in DELETE_DATA for the final
        // reset check.
        AddDeleteData(tr, u"LAND"_s, u"8"_s, 4, 12, true);
    }
    ASSERT_EQ(value(u"SELECT LOCAL_CHANGE_TYPE FROM FLAT"_s).toInt(), 1);
    {
        fb::Transaction tr(db.db());
        // Resets only the named table: HOUSE keeps its mark 2.
        ResetTableLocalChanges(tr, u"FLAT"_s);
        tr.commit();
    }
    EXPECT_EQ(value(u"SELECT LOCAL_CHANGE_TYPE FROM FLAT"_s).toInt(), 0);
    EXPECT_EQ(value(u"SELECT LOCAL_CHANGE_TYPE FROM HOUSE"_s).toInt(), 2);

    fb::Transaction tr(db.db());
    // ResetLocalChanges commits itself and clears HOUSE and the DELETE_DATA row as well.
    ASSERT_TRUE(ResetLocalChanges(tr));
    EXPECT_FALSE(tr.isActive());
    EXPECT_EQ(value(u"SELECT LOCAL_CHANGE_TYPE FROM HOUSE"_s).toInt(), 0);
    EXPECT_EQ(value(u"SELECT LOCAL_CHANGE_TYPE FROM DELETE_DATA"_s).toInt(), 0);
}

TEST(SQLScriptHelper, WritesOneStatementPerChunkInListOrder) {
    struct Case {
        qint64 count;
        QList<int> chunkSizes;
    };
    // With chunks of 1500: 0 ids write no statement, 1501 write 1500 then 1, and 3200 write 1500,
    // 1500 and 200.
    const Case cases[] = {{0, {}}, {1, {1}}, {1500, {1500}}, {1501, {1500, 1}}, {3200, {1500, 1500, 200}}};
    for (const Case& c : cases) {
        QStringList lines;
        TSQLScriptHelper helper(lines, 1500);
        helper.AddDelete(u"FLAT"_s, range(1, c.count), u"ID"_s);
        ASSERT_EQ(lines.size(), c.chunkSizes.size()) << c.count;
        qint64 next = 1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString inner = lines[i];
            ASSERT_TRUE(inner.startsWith(u"DELETE FROM FLAT WHERE ID IN ("_s)) << inner.left(40).toStdString();
            ASSERT_TRUE(inner.endsWith(u");"_s));
            // Strips the 30-character prefix "DELETE FROM FLAT WHERE ID IN (" and, with 32, the
            // closing ");" too.
            inner = inner.mid(30, inner.size() - 32);
            const QStringList ids = inner.split(u',');
            EXPECT_EQ(ids.size(), c.chunkSizes[i]) << c.count;
            // Ids continue across chunks in list order: the second chunk of 3200 starts at 1501.
            EXPECT_EQ(ids.first().toLongLong(), next);
            EXPECT_EQ(ids.last().toLongLong(), next + c.chunkSizes[i] - 1);
            next += c.chunkSizes[i];
        }
    }
}

TEST(SQLScriptHelper, StatementFormsKeepSixtyFourBitIds) {
    QStringList lines{u"-- start"_s};
    // Chunks of 2, with the existing line kept. The statements are appended after it.
    TSQLScriptHelper helper(lines, 2);
    const qint64 big = 5000000000LL;
    // Three ids with a chunk size of 2 give two statements. 5000000000 needs more than 32 bits and
    // must appear whole.
    helper.AddDeleteWhere(u"OBJECT_PHOTO"_s, 3, u"DATA_CLASS"_s, u"OBJECT_ID"_s, {big, 7, 9});
    helper.AddUpdate(u"FLAT"_s, {big}, u"ID"_s, u"LOCAL_CHANGE_TYPE=0"_s);
    // AddChunked puts the list in place of %s and adds no semicolon. An empty list writes nothing
    // at all.
    helper.AddChunked(u"SELECT 1 FROM RDB$DATABASE WHERE 5 IN (%s)"_s, {5});
    helper.AddChunked(u"X (%s)"_s, {});
    EXPECT_EQ(lines, (QStringList{u"-- start"_s,
                                  u"DELETE FROM OBJECT_PHOTO WHERE DATA_CLASS=3 and OBJECT_ID IN (5000000000,7);"_s,
                                  u"DELETE FROM OBJECT_PHOTO WHERE DATA_CLASS=3 and OBJECT_ID IN (9);"_s,
                                  u"UPDATE FLAT SET LOCAL_CHANGE_TYPE=0 WHERE ID IN (5000000000);"_s,
                                  u"SELECT 1 FROM RDB$DATABASE WHERE 5 IN (5)"_s}));
    // Lines is the very list given to the constructor, not a copy.
    EXPECT_EQ(&helper.Lines(), &lines);
    EXPECT_EQ(helper.ChunkSize(), 2);
}
