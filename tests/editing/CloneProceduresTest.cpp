/*
 * Runs the CLONE_ and CLONE_OWN_ procedures of each estate table on a copy of the demo database
 * and checks who owns the copies. It also checks the procedures that report messages and notes for
 * a record. Each table's work happens in one transaction that is rolled back, so no table sees
 * another's copies.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/DataClasses.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

namespace {

// Every estate table copies one of its demo records and a private advert of its kind (the
// demands from the advert of the offer kind before them) for IVANOV; nothing is committed.
TEST(CloneProcedures, EveryEstateTableCopiesItsRecordsAndThePrivateAdverts) {
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    // Data classes 1 to 10 are the estate tables, and each pair of classes shares an advert class.
    // Classes 1 and 2 use 21, 3 and 4 use 23, and so on up to 29 for 9 and 10.
    for (DataClass dc = 1; dc <= 10; ++dc) {
        const QString table = DataClassToTableName(dc);
        SCOPED_TRACE(table.toStdString());
        const int advertClass = 21 + (dc - 1) / 2 * 2;
        fb::Transaction tr(tdb.db());
        // Returns the first column of the first row as an integer, or -1 when there is no row.
        auto scalar = [&tr](const QString& sql) {
            fb::Query q(tr, sql);
            q.open();
            return q.next() ? q.field(0).asInt64() : qint64(-1);
        };
        const qint64 source = scalar(QStringLiteral("SELECT FIRST 1 ID FROM %1 WHERE AGENT_ID=103 ORDER BY ID").arg(table));
        // For example, class 21 gives advert id 21·100000 + 1 = 2100001.
        const qint64 advert = advertClass * 100000 + 1;
        ASSERT_GT(source, 0);
        qint64 copies[2] = {0, 0};
        {
            fb::Query q(tr, QStringLiteral("EXECUTE PROCEDURE CLONE_%1(:ID, 102)").arg(table));
            q.setParam(QStringLiteral("ID"), source);
            q.execute();
            copies[0] = q.field(QStringLiteral("ID")).asInt64();
        }
        {
            fb::Query q(tr, QStringLiteral("EXECUTE PROCEDURE CLONE_OWN_%1(:SOURCE, :ID, 102)").arg(table));
            q.setParam(QStringLiteral("SOURCE"), advertClass);
            q.setParam(QStringLiteral("ID"), advert);
            q.execute();
            copies[1] = q.field(QStringLiteral("ID")).asInt64();
        }
        // A copy's id has 102 in its digits above the seventh. AGENT_ID·10 + TO_AGENT_ID = 1020
        // means 102 and 0, and the OBJECT row names the same agent.
        for (qint64 id : copies) {
            EXPECT_EQ(id / 10'000'000, 102);
            EXPECT_EQ(scalar(QStringLiteral("SELECT AGENT_ID * 10 + TO_AGENT_ID FROM %1 WHERE ID=%2").arg(table).arg(id)),
                      1020);
            EXPECT_EQ(scalar(QStringLiteral("SELECT AGENT_ID FROM OBJECT WHERE DATA_CLASS=%1 AND OBJECT_ID=%2")
                                 .arg(dc)
                                 .arg(id)),
                      102);
        }
        // The advert copy records the advert it came from in OBJECT_FROM_OWN.
        EXPECT_EQ(scalar(QStringLiteral("SELECT OWN_ID FROM OBJECT_FROM_OWN WHERE OBJECT_ID=%1").arg(copies[1])), advert);
        // Discards this table's copies before the next table is tried.
        tr.rollback();
    }
}

TEST(CloneProcedures, MessagesAndNotesOfAnyRecord) {
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    fb::Transaction tr(tdb.db());
    auto text = [&tr](const QString& sql) {
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asString() : QStringLiteral("<none>");
    };
    // Кв-1 has the demo's message, Кв-2 none.
    EXPECT_EQ(text("SELECT HAVE FROM HAVE_OBJECT_COMMENT(3, 1020000108)"), "1");
    EXPECT_EQ(text("SELECT HAVE FROM HAVE_OBJECT_COMMENT(3, 1030000109)"), "0");
    // For data class 3, the generic note procedure gives the same text as the class-specific one.
    EXPECT_EQ(text("SELECT NOTE_STR FROM GET_OBJECT_NOTE(3, 1020000108, 102)"),
              text("SELECT NOTE_STR FROM GET_FLAT_NOTE(1020000108, 102)"));
    // Classes 11 and 12 are asked about the same id: one has a note, the other returns no row.
    EXPECT_EQ(text("SELECT NOTE_STR FROM GET_OBJECT_NOTE(11, 1020000104, 102)"), "Гусев Павел Ильич");
    EXPECT_EQ(text("SELECT NOTE_STR FROM GET_OBJECT_NOTE(12, 1020000104, 102)"), "<none>");
}

} // namespace
