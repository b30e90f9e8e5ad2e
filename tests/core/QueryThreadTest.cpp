#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/QueryThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class QueryThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = 102;
    }
    void TearDown() override {
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
    }
    // Processes events until the condition holds or the time is up. The bound only ends a
    // failing case: three failed attachments of the embedded engine took over 20 s on a
    // machine loaded with other builds.
    template <typename F> bool waitFor(F&& done, int ms = 90000) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }
    int logEntries() {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("ErrorClass:")) : 0;
    }
    fb::ConnectParams unreachable() const {
        fb::ConnectParams p;
        p.database = logDir.filePath(QStringLiteral("missing/none.fdb"));
        return p;
    }

    QTemporaryDir logDir;
};

TEST_F(QueryThreadTest, RunsOnItsOwnConnectionAndEndsOnTheCreatorsThread) {
    dvtest::TempDatabase tdb;
    QString value;
    bool onCreatorThread = false;
    QPointer<TQueryThread> thread = new TQueryThread(
        tdb.params(), QStringLiteral("N"),
        QStringLiteral("SELECT 1 N FROM RDB$DATABASE UNION ALL SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    // Connected after the start: the end is still delivered.
    QObject::connect(thread, &TQueryThread::Terminated, [&](TQueryThread* t) {
        value = t->ResultValue();
        onCreatorThread = QThread::currentThread() == qApp->thread();
    });
    ASSERT_TRUE(waitFor([&] { return thread.isNull(); })); // frees itself
    EXPECT_TRUE(onCreatorThread);
    bool ok = false;
    const qint64 attachment = value.toLongLong(&ok);
    EXPECT_TRUE(ok) << value.toStdString();
    EXPECT_GT(attachment, 0); // the last row's value, from an attachment of its own
    EXPECT_EQ(logEntries(), 0);
}

TEST_F(QueryThreadTest, FailuresAreLoggedAndStillEndTheThread) {
    dvtest::TempDatabase tdb;
    int ended = 0;
    for (const fb::ConnectParams& p : {tdb.params(), unreachable()}) {
        auto* thread = new TQueryThread(p, QString(), QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
        QObject::connect(thread, &TQueryThread::Terminated, [&](TQueryThread* t) {
            ++ended;
            EXPECT_EQ(t->ResultValue(), "");
        });
    }
    ASSERT_TRUE(waitFor([&] { return ended == 2; }));
    EXPECT_EQ(logEntries(), 2); // the statement's error and the connection's
}

TEST_F(QueryThreadTest, TheChainRunsOncePerDataModuleOneLinkAfterAnother) {
    TDM dm;
    fb::ConnectParams p = unreachable();
    dm.setConnectParams(p);
    // Each of the three links logs its failed connection; a second start adds nothing.
    dm.StartObjectCounts();
    dm.StartObjectCounts();
    ASSERT_TRUE(waitFor([&] { return logEntries() >= 3; }));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(logEntries(), 3);
    dm.StartObjectCounts();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(logEntries(), 3);
}

TEST_F(QueryThreadTest, TheChainCountsOnARealDatabase) {
    dvtest::TempDatabase tdb({dvtest::demoDir()});
    // The last link's statement fails here, so its log entry tells that the first two links
    // ran, without an error, before it.
    tdb.db().executeImmediate(QStringLiteral("DROP INDEX IX_AUTO_MATCH_OBJECT_OBJECT"));
    tdb.db().executeImmediate(QStringLiteral("DROP INDEX IX_AUTO_MATCH_OBJECT_MATCH"));
    tdb.db().executeImmediate(QStringLiteral("ALTER TABLE AUTO_MATCH_OBJECT DROP MATCH_DATA_CLASS"));
    TDM dm;
    dm.setConnectParams(tdb.params());
    dm.StartObjectCounts();
    ASSERT_TRUE(waitFor([&] { return logEntries() > 0; }));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(logEntries(), 1);
    QFile f(ErrorLogFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("MATCH_DATA_CLASS"));
}

TEST_F(QueryThreadTest, DestroyingTheChainWaitsForTheRunningLink) {
    dvtest::TempDatabase tdb;
    bool nextRan = false;
    QPointer<TQueryThread> running;
    {
        TObjectCounts counts;
        // Long enough to be running when the chain goes.
        counts.Run(tdb.params(),
                   QStringLiteral(
                       "WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R "
                       "WHERE N < 1000) SELECT COUNT(*) FROM R a, R b"),
                   [&] { nextRan = true; });
        running = counts.Current();
        ASSERT_FALSE(running.isNull());
        EXPECT_TRUE(running->isRunning());
    }
    EXPECT_TRUE(running.isNull()); // deleted, which waits for the run to end
    QCoreApplication::processEvents();
    EXPECT_FALSE(nextRan);

    // The data module's own chain goes the same way when it is destroyed mid-count.
    {
        TDM dm;
        dm.setConnectParams(tdb.params());
        dm.StartObjectCounts();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(logEntries(), 0);
}

} // namespace
