/*
 * Drives the updater against the shared Firebird server. Each test connects the updater through
 * the workstation's ini file, writes a marker row into CONFIG, and checks how BackupDB and
 * RestoreDB treat the server's database. A backup records its file as the pending restore in the
 * ini's Update section, and a successful restore clears it. A refused or failed restore must leave
 * the connection open, the marker unchanged and the pending entry in place. The fixture's
 * message-box recorder and boxAnswer let a test see and answer the question asked when another
 * attachment holds the database.
 */
#include "ServerFixture.h"

#include "updater/UpdateLog.h"
#include "updater/Updater.h"

#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The updater of a workstation whose ini file names the server's database, connected as
// its run would be.
class ServerUpdaterTest : public ServerWorkstationTest {
protected:
    // The workstation set-up runs first, so the ini file already names the served database. A
    // skipped or fatally failed base leaves nothing to connect to, hence the early return.
    void SetUp() override {
        ServerWorkstationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The updater looks for its ini file in the program folder; the assertion checks that it
        // finds the same file the workstation settings wrote.
        u.SetAppFolder(programDir.path());
        ASSERT_EQ(u.IniFileName, ProgramSettings().IniFileName);
        ASSERT_TRUE(u.LoadINI());
        // On failure the update log is printed, since the updater writes its reasons there.
        ASSERT_TRUE(u.DBConnect()) << updateLog().toStdString();
    }
    // The updater disconnects and the update log file name is cleared before the base tear-down
    // drops the data module and restores the settings.
    void TearDown() override {
        u.DBDisconnect();
        upd::SetUpdateLogFile(QString());
        ServerWorkstationTest::TearDown();
    }
    QString updateLog() const {
        QFile f(u.LogFileName);
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }
    QString updaterValue(const QString& sql) {
        fb::Transaction tr(u.Database);
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asString() : QStringLiteral("<none>");
    }
    // Writes the marker with a bound parameter through the updater's connection and commits it, so
    // a later backup or restore on the server sees it.
    void setUpdaterMarker(const QString& mark) {
        fb::Transaction tr(u.Database);
        fb::Query q(
            tr, QStringLiteral("UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('T', 'MARK', :V) "
                               "MATCHING (SECTION, PARAM)"));
        q.setParam(QStringLiteral("V"), mark);
        q.execute();
        tr.commit();
    }
    QString updaterMarker() {
        return updaterValue(QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION='T' AND PARAM='MARK'"));
    }
    // Reads the pending restore from the file itself (key LastDbBackupFile of the Update section)
    // rather than asking the updater.
    QString pendingInIni() {
        IniFile ini(u.IniFileName);
        ini.load();
        return ini.readString(QStringLiteral("Update"), QStringLiteral("LastDbBackupFile"));
    }

    upd::TUpdater u;
};

TEST_F(ServerUpdaterTest, BacksUpAndRestoresThroughTheServer) {
    // The connection string is the host, a colon and the database path. The monitoring table
    // confirms that the attachment went over TCP rather than locally.
    EXPECT_EQ(u.ConnectionString(), server().host() + u':' + served->path());
    EXPECT_EQ(updaterValue(QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                          "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")),
              "TCPv4");
    setUpdaterMarker(QStringLiteral("before the update"));

    // The trailing slash marks a folder; the backup file is named inside it and ends in .bkp.
    const QString folder = programDir.filePath(QStringLiteral("BACKUP/DVSTD_D30000/"));
    ASSERT_TRUE(u.BackupDB(folder)) << updateLog().toStdString();
    const QString file = u.DbBackupFile;
    EXPECT_TRUE(file.startsWith(folder) && file.endsWith(QStringLiteral(".bkp"))) << file.toStdString();
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(pendingInIni(), file);
    EXPECT_EQ(u.GetLastDbBackupFile(), file);

    // The update failed half-way; its changes go with the restore.
    setUpdaterMarker(QStringLiteral("half updated"));
    // Takes the file back from the ini, as a later run after a failed update would.
    u.DbBackupFile = u.GetLastDbBackupFile();
    ASSERT_TRUE(u.RestoreDB()) << updateLog().toStdString();
    EXPECT_TRUE(u.Database.isConnected());
    EXPECT_EQ(updaterMarker(), "before the update");
    EXPECT_EQ(pendingInIni(), "");
    EXPECT_EQ(u.GetLastDbBackupFile(), "");
}

TEST_F(ServerUpdaterTest, RestoreNeitherTakesAFileCopyNorPassesAnotherWorkstation) {
    setUpdaterMarker(QStringLiteral("current"));
    // This file is named like a database copy, not a server backup. Restoring from it on a remote
    // server is refused without touching the connection.
    u.DbBackupFile = programDir.filePath(QStringLiteral("DB 05.03.2024 14;07;09.cdb"));
    ASSERT_TRUE(QFile::copy(dvtest::templateDatabase({}), u.DbBackupFile));
    EXPECT_FALSE(u.RestoreDB());
    EXPECT_TRUE(updateLog().contains(QStringLiteral("Невозможно восстановление базы данных на сервере ") +
                                     server().host() + QStringLiteral(" из копии файла")));
    ASSERT_TRUE(u.Database.isConnected()) << "the refusal leaves the connection as it was";
    EXPECT_EQ(updaterMarker(), "current");

    ASSERT_TRUE(u.BackupDB(programDir.filePath(QStringLiteral("BACKUP")))) << updateLog().toStdString();
    setUpdaterMarker(QStringLiteral("after the backup"));
    // A second attachment made outside the updater makes the restore find the database busy.
    // Answering Cancel to its question makes it give up.
    fb::Database other;
    other.attach(served->params());
    boxAnswer = [](const MessageBoxRequest&) { return QMessageBox::Cancel; };
    EXPECT_FALSE(u.RestoreDB());
    ASSERT_EQ(boxes.size(), 1);
    // The server gives the address with its port; the computer is named without it.
    const QString host = GetHostNameByAddress(QStringLiteral("127.0.0.1"));
    // When the address has no resolvable name, the box and the log name the address itself.
    const QString computer = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    EXPECT_EQ(boxes[0].text, upd::OtherConnectionsText(computer)) << boxes[0].text.toStdString();
    EXPECT_TRUE(updateLog().contains(QStringLiteral("База данных занята другим соединением: ") + computer +
                                     QStringLiteral("\r\n")))
        << updateLog().toStdString();
    EXPECT_EQ(updaterMarker(), "after the backup");
    EXPECT_EQ(u.GetLastDbBackupFile(), u.DbBackupFile) << "the pending restore stays";
}

TEST_F(ServerUpdaterTest, DamagedBackupLeavesTheServersDatabaseAsItWas) {
    setUpdaterMarker(QStringLiteral("before"));
    ASSERT_TRUE(u.BackupDB(programDir.filePath(QStringLiteral("BACKUP")))) << updateLog().toStdString();
    QFile whole(u.DbBackupFile);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    setUpdaterMarker(QStringLiteral("the current one"));

    // Two bad backups: the real one cut in half, and bytes that are no backup at all. Each must
    // fail and leave the current database untouched.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {{"cut.bkp", bytes.left(bytes.size() / 2)}, {"junk.bkp", QByteArray("not a backup at all")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        u.DbBackupFile = programDir.filePath(QString::fromLatin1(c.name));
        QFile f(u.DbBackupFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        // Registers the bad file as the pending restore, so the check below can see that the
        // refusal keeps it.
        ASSERT_TRUE(u.SetLastDbBackupFile(u.DbBackupFile));
        EXPECT_FALSE(u.RestoreDB());
        EXPECT_TRUE(updateLog().contains(QStringLiteral("Ошибка при восстановлении базы данных")));
        ASSERT_TRUE(u.Database.isConnected()) << updateLog().toStdString();
        EXPECT_EQ(updaterMarker(), "the current one");
        // The demo database still has its four users, and no temporary file is left beside
        // served.fdb in the server's folder.
        EXPECT_EQ(updaterValue(QStringLiteral("SELECT COUNT(*) FROM DBUSER")), "4");
        EXPECT_EQ(QDir(served->folder()).entryList(QDir::Files), QStringList{QStringLiteral("served.fdb")})
            << "nothing is left beside it";
        EXPECT_EQ(pendingInIni(), u.DbBackupFile) << "the pending restore stays";
    }
}

} // namespace
