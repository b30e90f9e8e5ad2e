#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Services.h"
#include "firebird/Transaction.h"

#include <QFile>

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace fb;

namespace {

TEST(ServicesTest, BackupThenRestoreBringsTheRowsBack) {
    dvtest::TempDatabase tdb;
    tdb.db().executeImmediate(QStringLiteral("CREATE TABLE K (ID INTEGER, S VARCHAR(20))"));
    tdb.db().executeImmediate(QStringLiteral("INSERT INTO K VALUES (1, 'один')"));
    tdb.db().executeImmediate(QStringLiteral("INSERT INTO K VALUES (2, 'два')"));

    const QString bkp = tdb.folder() + QStringLiteral("/DB 05.03.2024 14;07;09.bkp");
    int lines = 0;
    backupDatabase({}, tdb.path(), bkp, [&](const QString&) { ++lines; });
    EXPECT_TRUE(QFile::exists(bkp));
    EXPECT_GT(lines, 10);

    // Lose a row, then restore over the database.
    tdb.db().executeImmediate(QStringLiteral("DELETE FROM K"));
    tdb.db().detach();
    restoreDatabase({}, bkp, tdb.path(), true);
    tdb.db().attach(tdb.params());
    Transaction tr(tdb.db());
    Query q(tr, QStringLiteral("SELECT LIST(S, ',') FROM (SELECT S FROM K ORDER BY ID)"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("один,два"));
}

TEST(ServicesTest, RestoreFromADamagedBackupIsAFailure) {
    // The engine asks on standard input for the next volume of a backup cut short; an
    // empty input makes it give up instead of waiting.
    const int devNull = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(devNull, 0);
    ::dup2(devNull, 0);
    ::close(devNull);
    dvtest::TempDatabase tdb;
    const QString bkp = tdb.folder() + QStringLiteral("/good.bkp");
    backupDatabase({}, tdb.path(), bkp);
    QFile f(bkp);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes.truncate(bytes.size() / 2); // a backup cut short
    const QString bad = tdb.folder() + QStringLiteral("/bad.bkp");
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(bytes);
    b.close();
    const QString target = tdb.folder() + QStringLiteral("/restored.fdb");
    EXPECT_THROW(restoreDatabase({}, bad, target, true), Error);

    QFile junk(tdb.folder() + QStringLiteral("/junk.bkp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a backup at all");
    junk.close();
    EXPECT_THROW(restoreDatabase({}, junk.fileName(), tdb.folder() + QStringLiteral("/r2.fdb"), true), Error);
}

TEST(ServicesTest, BackupOfAMissingDatabaseIsAFailure) {
    dvtest::TempDatabase tdb;
    EXPECT_THROW(backupDatabase({}, tdb.folder() + QStringLiteral("/none.fdb"), tdb.folder() + QStringLiteral("/x.bkp")),
                 Error);
}

// Answers of the service as the engine lays them out: an item byte, a two-byte length in
// little-endian order and the text.
TEST(ServicesTest, OutputReaderKeepsWithinTheAnswer) {
    std::vector<std::string> lines;
    auto collect = [&](const QString& l) { lines.push_back(l.toStdString()); };
    const unsigned char good[] = {isc_info_svc_line, 2, 0, 'a', 'b', isc_info_svc_line, 1, 0, 'c', isc_info_end, 0xEE};
    EXPECT_TRUE(Internal::readServiceLines(good, sizeof good, collect));
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "c"}));

    // An empty line is the end of the output.
    const unsigned char done[] = {isc_info_svc_line, 0, 0, isc_info_end};
    EXPECT_FALSE(Internal::readServiceLines(done, sizeof done, collect));

    // A length that runs past the answer, or is itself cut off, is refused, not read.
    const unsigned char longLine[] = {isc_info_svc_line, 0xFF, 0x7F, 'x', 'y'};
    const unsigned char cutLength[] = {isc_info_svc_line, 5};
    lines.clear();
    EXPECT_THROW(Internal::readServiceLines(longLine, sizeof longLine, collect), Error);
    EXPECT_THROW(Internal::readServiceLines(cutLength, sizeof cutLength, collect), Error);
    EXPECT_TRUE(lines.empty());
}

} // namespace
