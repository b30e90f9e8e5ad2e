/*
 * Checks that a ConfinedSession, built with a role name and a list of table names, lets a
 * statement reach the listed tables directly. The triggers on those tables may still use a
 * procedure, a function and a sequence off the list. Statements run in a transaction the caller
 * owns, and a listed name with no table behind it (NO_SUCH) is accepted. Each refusal arrives as
 * an Error whose message contains "no permission".
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/ConfinedSession.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

using namespace fb;

namespace {

// An open table whose trigger writes a detail table through a procedure, a function and a
// sequence (none of them the session's), beside a closed table and the ways to reach it.
class ConfinedSessionTest : public ::testing::Test {
protected:
    // Each statement runs on its own through executeImmediate, the objects created before the rows
    // and code that use them.
    void SetUp() override {
        for (const char* sql : {
                 "CREATE TABLE CS_OPEN (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(200))",
                 "CREATE TABLE CS_DETAIL (ID INTEGER, NOTE VARCHAR(200))",
                 "CREATE TABLE CS_CLOSED (ID INTEGER, SECRET VARCHAR(20))",
                 "CREATE SEQUENCE CS_SEQ",
                 "CREATE VIEW CS_CLOSED_VIEW AS SELECT SECRET FROM CS_CLOSED",
                 "CREATE FUNCTION CS_ONE RETURNS INTEGER AS BEGIN RETURN 1; END",
                 "CREATE PROCEDURE CS_NOTE_DETAIL (ID INTEGER, NOTE VARCHAR(200)) AS BEGIN "
                 "INSERT INTO CS_DETAIL (ID, NOTE) VALUES (NEXT VALUE FOR CS_SEQ + CS_ONE(), :NOTE); END",
                 "CREATE TRIGGER CS_OPEN_AU FOR CS_OPEN AFTER UPDATE AS BEGIN "
                 "EXECUTE PROCEDURE CS_NOTE_DETAIL(NEW.ID, NEW.NOTE); END",
                 "CREATE PROCEDURE CS_LEAK RETURNS (S VARCHAR(20)) AS BEGIN "
                 "INSERT INTO CS_CLOSED (ID, SECRET) VALUES (2, 'written'); S = 'x'; SUSPEND; END",
                 "INSERT INTO CS_OPEN (ID, NOTE) VALUES (7, 'first')",
                 "INSERT INTO CS_CLOSED (ID, SECRET) VALUES (1, 'hash')",
             })
            tdb.db().executeImmediate(QString::fromLatin1(sql));
    }

    QString text(const QString& sql) {
        Transaction tr(tdb.db());
        Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asString() : QStringLiteral("<none>");
    }

    dvtest::TempDatabase tdb;
};

TEST_F(ConfinedSessionTest, TheEngineKeepsStatementsToTheOpenTablesWhileTheirTriggersWork) {
    // The list also names a table that does not exist; the session is still built.
    ConfinedSession session(tdb.db(), QStringLiteral("CS_ROLE"), {QStringLiteral("CS_OPEN"), QStringLiteral("NO_SUCH")});
    // Each call gets a fresh transaction and commits it after the session's statement.
    auto run = [&](const QString& sql) {
        Transaction tr(tdb.db());
        session.execute(tr, sql);
        tr.commit();
    };

    // The trigger, its procedure, function and sequence do their work for a plain write.
    run(QStringLiteral("UPDATE CS_OPEN SET NOTE = q'{it's}' || UPPER('a') || (SELECT COUNT(*) FROM CS_OPEN) "
                       "WHERE ID = 7"));
    // The q'{...}' literal, UPPER and a subquery on CS_OPEN itself are all allowed. The count is
    // 1, which gives "it'sA1".
    EXPECT_EQ(text(QStringLiteral("SELECT NOTE FROM CS_OPEN")), QStringLiteral("it'sA1"));
    // The trigger's detail row gets ID 2: NEXT VALUE FOR CS_SEQ is 1, plus CS_ONE() returning 1.
    EXPECT_EQ(text(QStringLiteral("SELECT ID || ':' || NOTE FROM CS_DETAIL")), QStringLiteral("2:it'sA1"));

    // Each statement reaches an object off the list directly. These are the closed table, its
    // view, a procedure writing to it, the sequence, the function, the detail table in a subquery,
    // a delete on the closed table and an insert into the detail table.
    const char* refused[] = {
        "UPDATE CS_OPEN SET NOTE = (SELECT LIST(SECRET) FROM CS_CLOSED) WHERE ID = 7",
        "UPDATE CS_OPEN SET NOTE = (SELECT FIRST 1 SECRET FROM CS_CLOSED_VIEW) WHERE ID = 7",
        "UPDATE CS_OPEN SET NOTE = (SELECT FIRST 1 S FROM CS_LEAK) WHERE ID = 7",
        "UPDATE CS_OPEN SET NOTE = NEXT VALUE FOR CS_SEQ WHERE ID = 7",
        "UPDATE CS_OPEN SET NOTE = CS_ONE() WHERE ID = 7",
        "UPDATE CS_OPEN SET NOTE = 'x' WHERE EXISTS (SELECT * FROM CS_DETAIL)",
        "DELETE FROM CS_CLOSED",
        "INSERT INTO CS_DETAIL (ID) VALUES (9)",
    };
    // Each statement must throw. Its transaction is never committed and rolls back when destroyed.
    for (const char* sql : refused) {
        Transaction tr(tdb.db());
        try {
            session.execute(tr, QString::fromLatin1(sql));
            ADD_FAILURE() << "ran: " << sql;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("no permission"))) << sql << ": " << e.message().toStdString();
        }
    }
    // Nothing the refused statements name has changed: the note, the single closed row, the single
    // detail row, and the sequence still at 1.
    EXPECT_EQ(text(QStringLiteral("SELECT NOTE FROM CS_OPEN")), QStringLiteral("it'sA1"));
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM CS_CLOSED")), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM CS_DETAIL")), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("SELECT GEN_ID(CS_SEQ, 0) FROM RDB$DATABASE")), QStringLiteral("1"));
}

// The work of a statement belongs to the caller's transaction.
TEST_F(ConfinedSessionTest, AStatementsWorkGoesWithTheCallersTransaction) {
    // The list is the open table alone.
    ConfinedSession session(tdb.db(), QStringLiteral("CS_ROLE"), {QStringLiteral("CS_OPEN")});
    {
        Transaction tr(tdb.db());
        session.execute(tr, QStringLiteral("UPDATE CS_OPEN SET NOTE = 'gone' WHERE ID = 7"));
        // Rolling back the caller's transaction also undoes the session's update, so the note is
        // still 'first'.
        tr.rollback();
    }
    EXPECT_EQ(text(QStringLiteral("SELECT NOTE FROM CS_OPEN")), QStringLiteral("first"));

    // A table that left the list is closed to the next session.
    ConfinedSession narrower(tdb.db(), QStringLiteral("CS_ROLE"), {QStringLiteral("CS_CLOSED")});
    // The narrower session refuses CS_OPEN, and after that refusal the same transaction can still
    // run the allowed delete and commit it.
    Transaction tr(tdb.db());
    EXPECT_THROW(narrower.execute(tr, QStringLiteral("UPDATE CS_OPEN SET NOTE = 'x'")), Error);
    narrower.execute(tr, QStringLiteral("DELETE FROM CS_CLOSED"));
    tr.commit();
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM CS_CLOSED")), QStringLiteral("0"));
}

} // namespace
