/*
 * Checks against a shared Firebird server that a ConfinedSession limits statements to the tables
 * it is opened with, and that its temporary account and grants are gone once it ends. serverValue
 * reads one value in a transaction of its own. The test opens a session on FLAT and OBJECT_PHOTO
 * inside a block, writes a note through it, and has a read of DBUSER refused. After the block it
 * checks that the note stayed and that no trace of the user remains in SEC$USERS or
 * RDB$USER_PRIVILEGES.
 */
#include "support/FirebirdServer.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/ConfinedSession.h"
#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

namespace {

QString serverValue(fb::Database& db, const QString& sql) {
    fb::Transaction tr(db);
    fb::Query q(tr, sql);
    q.open();
    return q.next() ? q.field(0).asString() : QStringLiteral("<none>");
}

// An office's server confines statements as the embedded engine does: the session's user is
// a temporary account of the server, gone with the session.
TEST(ConfinedSessionOnAServer, KeepsStatementsToTheOpenTablesAndLeavesNoAccount) {
    DV_REQUIRE_FIREBIRD_SERVER();
    dvtest::ServedDatabase served(dvtest::FirebirdServer::shared(), {dvtest::demoDir()});
    fb::Database db;
    db.attach(served.params());
    const QString flat = serverValue(db, QStringLiteral("SELECT MIN(ID) FROM FLAT"));
    ASSERT_NE(flat, QString());
    QString user;
    {
        // The session lives only within this block, so the checks after the block run after its
        // end, when its account should already be dropped.
        fb::ConfinedSession session(db, QStringLiteral("DV_SERVER_COMMAND"),
                                    {QStringLiteral("FLAT"), QStringLiteral("OBJECT_PHOTO")});
        user = session.user();
        EXPECT_EQ(serverValue(db, QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = '%1'").arg(user)),
                  QStringLiteral("1"));
        fb::Transaction tr(db);
        // The flat's own triggers do their work.
        session.execute(tr, QStringLiteral("UPDATE FLAT SET NOTE_OBJECT = q'{it's}' WHERE ID = %1").arg(flat));
        try {
            // The subquery reads DBUSER, which is outside the session's tables, so the server has
            // to refuse the whole update with a permission error.
            session.execute(tr, QStringLiteral("UPDATE FLAT SET NOTE_OBJECT = (SELECT LIST(LOGIN || ':' || PASS) "
                                               "FROM DBUSER) WHERE ID = %1").arg(flat));
            ADD_FAILURE() << "the users were read";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.noPermission()) << e.message().toStdString();
        }
        // Committing after the refused statement keeps the first update, which the check after the
        // block reads back as "it's".
        tr.commit();
    }
    EXPECT_EQ(serverValue(db, QStringLiteral("SELECT NOTE_OBJECT FROM FLAT WHERE ID = %1").arg(flat)),
              QStringLiteral("it's"));
    EXPECT_EQ(serverValue(db, QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = '%1'").arg(user)),
              QStringLiteral("0"));
    EXPECT_EQ(serverValue(db, QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = '%1'").arg(user)),
              QStringLiteral("0"));
}

} // namespace
