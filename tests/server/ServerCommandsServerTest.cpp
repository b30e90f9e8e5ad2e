/*
 * Tests confined command execution against a real Firebird server. The first fixture syncs a
 * served office database with a stateful fake central server: when the database owner may not
 * manage users, the command waits; once SYSDBA is used, it runs. The second fixture checks the
 * temporary per-session accounts across two databases, concurrent workstations and a run whose
 * session never ended. value commits after each read, and commandAccounts counts the accounts left
 * on the server as the admin attachment sees them.
 */
#include "support/DemoIds.h"
#include "support/FakeSyncServer.h"
#include "support/FirebirdServer.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"
#include "support/WorkstationContext.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "platform/Win1251.h"
#include "sync/WebTransfer.h"

#include "firebird/ConfinedSession.h"
#include "firebird/Database.h"
#include "firebird/Query.h"
#include "firebird/Services.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using dvtest::FirebirdServer;
using dvtest::demo::kFlat1;
using dvtest::demo::kIvanov;

QString value(fb::Database& db, const QString& sql) {
    fb::Transaction tr(db);
    fb::Query q(tr, sql);
    q.open();
    const QString v = q.next() ? q.field(0).asString() : QStringLiteral("<none>");
    q.close();
    tr.commit();
    return v;
}

// The accounts the confinement made on the server, as its administrator sees them.
int commandAccounts(fb::Database& admin) {
    // STARTING WITH matches the bare role name and every per-session account derived from it, so 0
    // means none is left over.
    return value(admin, QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME STARTING WITH "
                                       "'DV_SERVER_COMMAND'"))
        .toInt();
}

QString readLog(const QString& file) {
    QFile f(file);
    // The logs are decoded from Windows-1251. A file that cannot be opened, such as a Web.log
    // already deleted, yields an empty string.
    return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
}

// A workstation of an office synchronising its database on the office's server with the
// agency's central server (the stateful fake, seeded with the demo agency).
class ServerOfficeSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        DV_REQUIRE_FIREBIRD_SERVER();
        ASSERT_TRUE(dir.isValid());
        // Error and web logs go into this test's temporary directory, and TearDown clears the
        // folder setting again.
        SetErrorLogFolder(dir.path());
        SetNoSendError(true);
        ServerUnreachable = false;
        central.setMode(dvtest::FakeSyncServer::Mode::Stateful);
        // A fixed clock keeps the central server's timestamps the same from run to run.
        central.setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 0)); });
    }
    void TearDown() override { SetErrorLogFolder(QString()); }

    static FirebirdServer& server() { return FirebirdServer::shared(); }

    std::unique_ptr<TWebTransfer> client(fb::Database& db) {
        // Each client works as agent kIvanov with login IVANOV against the fake's URL and the
        // test's directory. It has its own ads service and a 10-second read timeout.
        TSyncContext c = dvtest::WorkstationContext(central.baseUrl(), dir.path(), kIvanov,
                                                    QStringLiteral("IVANOV"), QStringLiteral("agent1"));
        c.OwnAdvertService = true;
        c.AllowOwn = true;
        c.ReadTimeOut = 10000;
        return std::make_unique<TWebTransfer>(db, QStringLiteral("blob.tmp"), false, c);
    }
    // Returns the ids of commands still waiting on the central server. A command that ran is gone
    // from this list, as the second sync checks.
    QStringList waitingCommands() const {
        QStringList ids;
        for (const auto& r : central.rows(QStringLiteral("DBUSER_COMMAND")))
            ids << r.value(QStringLiteral("ID"));
        return ids;
    }
    QString centralFlatNote(qint64 id) const {
        for (const auto& r : central.rows(QStringLiteral("FLAT")))
            if (r.value(QStringLiteral("ID")) == QString::number(id))
                return r.value(QStringLiteral("NOTE_OBJECT"));
        // Returned when no central FLAT row has the given id.
        return QStringLiteral("<none>");
    }

    QTemporaryDir dir;
    dvtest::FakeSyncServer central;
    TScopedCoreServices scopedCoreServices{TCoreServices{}};
};

// The office's own server account owns the database and may not manage the server's users, so
// the commands cannot be confined: the synchronisation runs all the same, the command waits on
// the central server and runs once the ini names SYSDBA.
TEST_F(ServerOfficeSyncTest, AnOwnerThatMayNotManageUsersSynchronisesAndTheCommandWaits) {
    dvtest::ServedDatabase served(server(), {dvtest::demoDir()});
    fb::Database admin;
    admin.attach(served.params());
    const QString password = QStringLiteral("office-pw-1");
    // OFFICE needs CREATE DATABASE so that the restore below runs under its name and makes it the
    // owner.
    admin.executeImmediate(QStringLiteral("CREATE OR ALTER USER OFFICE PASSWORD '%1'").arg(password));
    admin.executeImmediate(QStringLiteral("GRANT CREATE DATABASE TO USER OFFICE"));
    // The demo database restored by the office's account, which then owns it.
    const QString backup = served.folder() + QStringLiteral("/demo.fbk");
    const QString officePath = served.folder() + QStringLiteral("/office.fdb");
    // The backup is taken with the server's own account, and the restore is done as OFFICE.
    fb::backupDatabase({server().host(), server().user(), server().password()}, served.path(), backup);
    fb::restoreDatabase({server().host(), QStringLiteral("OFFICE"), password}, backup, officePath);
    fb::ConnectParams office{server().connectionString(officePath), QStringLiteral("OFFICE"), password, {}};
    fb::Database db;
    db.attach(office);
    ASSERT_EQ(value(db, QStringLiteral("SELECT TRIM(MON$OWNER) FROM MON$DATABASE")), QStringLiteral("OFFICE"));

    ASSERT_TRUE(central.seed(db));
    {
        fb::Transaction tr(db);
        // Clearing the local changes after seeding means that only the edit below is uploaded.
        ASSERT_TRUE(ResetLocalChanges(tr));
    }
    // The command targets a flat other than kFlat1, and otherNote records its note so the test can
    // show the command did not run.
    const QString other = value(db, QStringLiteral("SELECT MAX(ID) FROM FLAT WHERE ID <> %1").arg(kFlat1));
    const QString otherNote =
        value(db, QStringLiteral("SELECT COALESCE(NOTE_OBJECT, '') FROM FLAT WHERE ID = %1").arg(other));
    // LOCAL_CHANGE_TYPE 2 with a fresh EDIT_DT marks kFlat1 as edited locally, and the first sync
    // must carry this to the central server.
    db.executeImmediate(QStringLiteral("UPDATE FLAT SET NOTE_OBJECT = 'local-edit', LOCAL_CHANGE_TYPE = 2, "
                                       "EDIT_DT = CURRENT_TIMESTAMP WHERE ID = %1")
                            .arg(kFlat1));
    central.putRow(QStringLiteral("DBUSER_COMMAND"),
                   {{QStringLiteral("ID"), QStringLiteral("77")},
                    {QStringLiteral("AGENT_ID"), QString::number(kIvanov)},
                    {QStringLiteral("TYPE"), QStringLiteral("1")},
                    {QStringLiteral("DESCRIPTION"), QStringLiteral("Команда 77")},
                    {QStringLiteral("COMMAND"),
                     QStringLiteral("UPDATE FLAT SET NOTE_OBJECT='office-cmd' WHERE ID=%1").arg(other)}});

    auto web = client(db);
    // A synchronisation that ends well deletes its Web.log: it is read as the steps go.
    QString webLog;
    // Each text step re-reads the log, because a sync that ends well deletes Web.log before the
    // checks could read it.
    web->SetOnProgress([&](TProgressChangeKind kind, TProgress&) {
        if (kind == pcText)
            webLog = readLog(WebLogFileName());
    });
    // The sync succeeds even though the command cannot run. The edit is uploaded, command 77 stays
    // waiting, and the other flat is unchanged.
    EXPECT_TRUE(web->FullUpdate()) << web->ResultCode() << "\n" << readLog(WebLogFileName()).toStdString();
    EXPECT_EQ(centralFlatNote(kFlat1), QStringLiteral("local-edit"));
    EXPECT_EQ(waitingCommands(), QStringList{QStringLiteral("77")});
    EXPECT_EQ(value(db, QStringLiteral("SELECT COALESCE(NOTE_OBJECT, '') FROM FLAT WHERE ID = %1").arg(other)),
              otherNote);
    const QString why = QStringLiteral("пользователь OFFICE из Dorvanta.ini не может управлять пользователями "
                                       "сервера Firebird");
    EXPECT_TRUE(webLog.contains(why)) << webLog.toStdString();
    EXPECT_TRUE(webLog.contains(QStringLiteral("Комманда отложена до следующей синхронизации"))) << webLog.toStdString();
    EXPECT_TRUE(readLog(ErrorLogFileName()).contains(why)) << readLog(ErrorLogFileName()).toStdString();
    // No account was created, because confinement stopped before making one.
    EXPECT_EQ(commandAccounts(admin), 0);

    // Meanwhile someone gave the role a right of its own beyond the command tables.
    db.executeImmediate(QStringLiteral("GRANT SELECT ON DBUSER TO ROLE DV_SERVER_COMMAND"));
    db.detach();

    // The office follows the log and names SYSDBA in the ini: the command runs, once.
    fb::Database sysdba;
    // A new attachment on the same office database, made with the server's own parameters.
    sysdba.attach(server().params(officePath));
    auto next = client(sysdba);
    EXPECT_TRUE(next->FullUpdate()) << next->ResultCode() << "\n" << readLog(WebLogFileName()).toStdString();
    // The command has left the central server, and its update is applied exactly once.
    EXPECT_TRUE(waitingCommands().isEmpty());
    EXPECT_EQ(value(sysdba, QStringLiteral("SELECT NOTE_OBJECT FROM FLAT WHERE ID = %1").arg(other)),
              QStringLiteral("office-cmd"));
    EXPECT_EQ(value(sysdba, QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = "
                                           "'DV_SERVER_COMMAND' AND RDB$RELATION_NAME = 'DBUSER'")),
              QStringLiteral("0"));
    EXPECT_EQ(commandAccounts(admin), 0);
    // Drops the office account made at the start, so no user outlives the test.
    admin.executeImmediate(QStringLiteral("DROP USER OFFICE"));
}

// --- The temporary accounts ---------------------------------------------------------------------

class ServerCommandAccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DV_REQUIRE_FIREBIRD_SERVER();
        // one is built as a member before SetUp runs, so admin can attach to it here.
        admin.attach(one.params());
    }

    static FirebirdServer& server() { return FirebirdServer::shared(); }
    static qint64 connection(fb::Database& db) {
        // The attachment's CURRENT_CONNECTION number, used to line up two databases.
        return value(db, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
    }
    std::unique_ptr<fb::ConfinedSession> session(fb::Database& db) {
        // Each session is confined to FLAT alone under the DV_SERVER_COMMAND role.
        return std::make_unique<fb::ConfinedSession>(db, QStringLiteral("DV_SERVER_COMMAND"),
                                                     QStringList{QStringLiteral("FLAT")});
    }
    static void write(fb::ConfinedSession& s, fb::Database& db, const QString& flat, const QString& note) {
        // Each write runs in its own transaction and commits at once, so other attachments can
        // read it.
        fb::Transaction tr(db);
        s.execute(tr, QStringLiteral("UPDATE FLAT SET NOTE_OBJECT = '%1' WHERE ID = %2").arg(note, flat));
        tr.commit();
    }
    static QString note(fb::Database& db, const QString& flat) {
        return value(db, QStringLiteral("SELECT NOTE_OBJECT FROM FLAT WHERE ID = %1").arg(flat));
    }
    bool accountExists(const QString& user) {
        return value(admin, QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = '%1'").arg(user)) ==
               QStringLiteral("1");
    }

    dvtest::ServedDatabase one{server(), {dvtest::demoDir()}};
    fb::Database admin;
};

// Two databases of one server count their connections alike; two workstations of one database
// work side by side. Each session keeps its account whatever the others do.
TEST_F(ServerCommandAccountsTest, TwoDatabasesAndTwoWorkstationsConfineAtOnce) {
    dvtest::ServedDatabase two(server(), {dvtest::demoDir()});
    fb::Database a, b, c;
    a.attach(one.params());
    b.attach(two.params());
    // The same connection number in both databases, as happens to two offices' databases.
    for (int i = 0; i < 50 && connection(a) != connection(b); ++i) {
        fb::Database& behind = connection(a) < connection(b) ? a : b;
        const fb::ConnectParams p = behind.params();
        behind.detach();
        behind.attach(p);
    }
    ASSERT_EQ(connection(a), connection(b));
    // c is a second workstation on database one.
    c.attach(one.params());
    const QString flat = value(a, QStringLiteral("SELECT MIN(ID) FROM FLAT"));
    const QString flatTwo = value(b, QStringLiteral("SELECT MAX(ID) FROM FLAT"));

    auto sa = session(a);
    auto sb = session(b);
    auto sc = session(c);
    // Equal connection numbers in two databases must still give distinct account names.
    EXPECT_NE(sa->user(), sb->user());
    EXPECT_NE(sa->user(), sc->user());
    write(*sa, a, flat, QStringLiteral("one-a"));
    write(*sb, b, flatTwo, QStringLiteral("two-b"));
    // c writes the flat with flatTwo's id in database one. The ids match because both databases
    // come from the same demo data.
    write(*sc, c, flatTwo, QStringLiteral("one-c"));
    sb.reset();
    sc.reset();
    // The others' ends leave this session's account alone.
    write(*sa, a, flatTwo, QStringLiteral("one-a-again"));
    sa.reset();

    EXPECT_EQ(note(a, flat), QStringLiteral("one-a"));
    EXPECT_EQ(note(a, flatTwo), QStringLiteral("one-a-again"));
    EXPECT_EQ(note(b, flatTwo), QStringLiteral("two-b"));
    EXPECT_EQ(commandAccounts(admin), 0);
    // Counts grants left to any per-session account. The underscore excludes the role itself.
    EXPECT_EQ(value(admin, QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER STARTING WITH "
                                          "'DV_SERVER_COMMAND_'")),
              QStringLiteral("0"));
}

// Workstations of a database that has never confined a command set the role up at the same
// moment: each gets its session.
TEST_F(ServerCommandAccountsTest, WorkstationsSetTheRoleUpAtTheSameMoment) {
    constexpr int kWorkstations = 4;
    const QStringList flats =
        value(admin, QStringLiteral("SELECT LIST(ID) FROM (SELECT FIRST 4 ID FROM FLAT ORDER BY ID)")).split(u',');
    ASSERT_EQ(flats.size(), kWorkstations);
    // Every thread attaches first and then waits until all have, so the four sessions set the role
    // up together.
    std::atomic<int> ready{0};
    std::vector<std::string> failures(kWorkstations);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWorkstations; ++i)
        threads.emplace_back([&, i] {
            try {
                fb::Database db;
                db.attach(one.params());
                ++ready;
                while (ready < kWorkstations)
                    std::this_thread::yield();
                auto s = session(db);
                write(*s, db, flats[i], QStringLiteral("w%1").arg(i));
            } catch (const fb::ConfinementError& e) {
                // The step tells whether the role setup or the account creation failed.
                failures[i] = std::string(e.step() == fb::ConfinementError::Step::Role ? "role: " : "account: ") + e.what();
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    for (auto& t : threads)
        t.join();
    // An empty string means that workstation finished its write without an exception.
    for (int i = 0; i < kWorkstations; ++i)
        EXPECT_EQ(failures[i], std::string()) << "workstation " << i;
    for (int i = 0; i < kWorkstations; ++i)
        EXPECT_EQ(note(admin, flats[i]), QStringLiteral("w%1").arg(i));
    EXPECT_EQ(commandAccounts(admin), 0);
}

// A run that ended without its session ending (the program killed) leaves its account; a later
// session of the database drops it once that run's attachment is gone, never while it lives.
TEST_F(ServerCommandAccountsTest, AnAccountLeftByAKilledRunGoesOnlyOnceItsAttachmentIsGone) {
    fb::Database killed, live, later;
    killed.attach(one.params());
    live.attach(one.params());
    const QString flat = value(live, QStringLiteral("SELECT MIN(ID) FROM FLAT"));

    // left is never ended before its attachment goes, as when the program is killed.
    auto left = session(killed);
    const QString leftover = left->user();
    auto running = session(live);
    EXPECT_TRUE(accountExists(leftover)) << "an account in use was dropped";
    // Detaching alone does not drop the account.
    killed.detach();
    ASSERT_TRUE(accountExists(leftover));

    later.attach(one.params());
    // Setting up a new session removes the account whose attachment is gone, and keeps the live
    // session's account.
    auto next = session(later);
    EXPECT_FALSE(accountExists(leftover));
    EXPECT_TRUE(accountExists(running->user()));
    write(*running, live, flat, QStringLiteral("still-running"));
    EXPECT_EQ(note(live, flat), QStringLiteral("still-running"));
    left.reset();
    running.reset();
    next.reset();
    EXPECT_EQ(commandAccounts(admin), 0);
}

} // namespace
