/*
 * Tests backup and restore of a database kept on a Firebird server: creating the backup file,
 * restoring it through the server, refusing damaged files and file copies, keeping a proven copy
 * when the final swap fails, and waiting for other workstations to leave. The fixture opens the
 * workstation on the server's database, gives backups their own folder and replaces the
 * restore-file chooser with one that records its filters and returns chosenFile. Each test writes
 * a marker value, backs up, changes the marker, then checks which value the live database shows
 * after the restore.
 */
#include "ServerFixture.h"

#include "core/base/CoreServices.h"
#include "core/data/Backup.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// The data module open on the server's database, with a backup folder of its own.
class ServerBackupTest : public ServerWorkstationTest {
protected:
    // When the base fixture skipped the test or already failed, the workstation is not opened.
    void SetUp() override {
        ServerWorkstationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(openWorkstation()) << log().toStdString();
        // The folder ends in '/' because backupMade joins it with a bare file name.
        ProgramSettings().BackupFolder = programDir.filePath(QStringLiteral("BACKUP/daily")) + u'/';
        TCoreServices core = CoreServices();
        // Replaces the file dialog: it records the filters it was offered and returns whatever the
        // test put in chosenFile.
        core.ChooseRestoreFile = [this](const QString&, const QString&, const QStringList& filters) {
            chooserFilters << filters;
            return chosenFile;
        };
        SetCoreServices(core);
    }
    QString backupMade() {
        const QStringList files = QDir(ProgramSettings().BackupFolder).entryList(QDir::Files);
        // Gives a path only when exactly one file is there, so a missing backup or an extra one
        // both show up as an empty string.
        return files.size() == 1 ? ProgramSettings().BackupFolder + files[0] : QString();
    }
    // The files beside the database on the server.
    QStringList serverFiles() const { return QDir(served->folder()).entryList(QDir::Files); }
    QString protocol() {
        // Reads the transport of this connection; a network protocol here shows the data module
        // went through the server.
        return value(QStringLiteral(
            "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    }

    QList<QStringList> chooserFilters;
    QString chosenFile;
    TScopedCoreServices scopedCoreServices;
};

TEST_F(ServerBackupTest, BackupAndRestoreGoThroughTheServersServiceManager) {
    exec(QStringLiteral("INSERT INTO CHANGE_DATA (ID, LOCAL_CHANGE_TYPE) VALUES (1, 2)"));
    setMarker(QStringLiteral("backed up"));

    // The file name holds date and time with ';' between hours, minutes and seconds, and the .bkp
    // extension.
    ASSERT_TRUE(BackupDatabase(false)) << log().toStdString();
    const QString file = backupMade();
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("/BACKUP/daily/DB \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d;\\d\\d;\\d\\d\\.bkp$"))
                    .match(file)
                    .hasMatch())
        << file.toStdString();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Резервная копия базы данных создана успешно!")});
    EXPECT_EQ(
        value(QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION='COMMON' AND PARAM='LAST_DB_BACKUP'")),
        QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));

    exec(QStringLiteral("DELETE FROM CHANGE_DATA"));
    setMarker(QStringLiteral("changed since"));
    boxes.clear();
    chosenFile = file;
    // An empty path makes the restore ask the chooser, which returns the backup just made.
    ASSERT_TRUE(RestoreDatabase(QString())) << log().toStdString();
    ASSERT_EQ(chooserFilters.size(), 1);
    EXPECT_EQ(chooserFilters[0], QStringList{QStringLiteral("Файлы резервных копий (*.bkp)")})
        << "a server takes backups only";
    EXPECT_EQ(boxTexts(),
              QStringList{QStringLiteral("База данных успешно восстановлена из резервной копии!")});
    EXPECT_EQ(marker(), "backed up");
    // The row deleted after the backup is back, with its LOCAL_CHANGE_TYPE read back as 0.
    EXPECT_EQ(value(QStringLiteral("SELECT LIST(ID || ':' || LOCAL_CHANGE_TYPE) FROM CHANGE_DATA")), "1:0");
    EXPECT_EQ(protocol(), "TCPv4") << "connected to the server again";
    // The restore leaves no temporary files beside the database.
    EXPECT_EQ(serverFiles(), QStringList{QStringLiteral("served.fdb")}) << "nothing is left beside it";
}

TEST_F(ServerBackupTest, DamagedBackupLeavesTheServersDatabaseAsItWas) {
    setMarker(QStringLiteral("before"));
    ASSERT_TRUE(BackupDatabase(true)) << log().toStdString();
    QFile whole(backupMade());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    setMarker(QStringLiteral("the current one"));

    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {{"cut.bkp", bytes.left(bytes.size() / 2)}, {"junk.bkp", QByteArray("not a backup at all")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = programDir.filePath(QString::fromLatin1(c.name));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        boxes.clear();
        EXPECT_FALSE(RestoreDatabase(bad));
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("В ходе выполнения операции произошла ошибка")});
        EXPECT_TRUE(log().contains(QStringLiteral("Ошибка при восстановлении базы данных")));
        // The database is opened again before the checks, so they read the live data.
        ASSERT_TRUE(dm->OpenDatabase());
        EXPECT_EQ(marker(), "the current one");
        // The user table still holds all of its rows.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM DBUSER")), "4");
        EXPECT_EQ(serverFiles(), QStringList{QStringLiteral("served.fdb")});
    }
}

// The final restore on a server goes to the live database's name once the trial beside it
// passed. When that step fails (here the database is still attached), the database stays as
// it was, the whole restored copy stays beside it and the message names it.
TEST_F(ServerBackupTest, AFailedReplacementKeepsTheProvenCopyAndNamesIt) {
    setMarker(QStringLiteral("backed up"));
    ASSERT_TRUE(BackupDatabase(true)) << log().toStdString();
    const QString file = backupMade();
    setMarker(QStringLiteral("current"));

    // The proven copy is kept under the live database's path with this suffix.
    const QString kept = served->path() + QStringLiteral(".restoring");
    try {
        // Called directly while the data module still holds the database, so the final replacement
        // must fail.
        fb::restoreDatabaseOver(BackupServiceParams(), file, BackupDatabaseName());
        ADD_FAILURE() << "the attached database was replaced";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("kept on the server as ") + kept)) << e.what();
    }
    EXPECT_EQ(marker(), "current");
    ASSERT_TRUE(serverFiles().contains(QStringLiteral("served.fdb.restoring"))) << serverFiles().join(u',').toStdString();
    fb::Database copy;
    // Attaching to the kept copy shows it is a whole database holding the backed-up marker; it is
    // dropped afterwards so nothing stays on the server.
    copy.attach(fb::ConnectParams{server().host() + u':' + kept, server().user(), server().password(), {}});
    {
        fb::Transaction tr(copy);
        fb::Query q(tr, QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION='T' AND PARAM='MARK'"));
        q.open();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.field(0).asString(), "backed up");
    }
    copy.drop();
}

TEST_F(ServerBackupTest, CopyOfTheFileCannotGoOntoTheServer) {
    setMarker(QStringLiteral("current"));
    const QString cdb = programDir.filePath(QStringLiteral("DB 05.03.2024 14;07;09.cdb"));
    // A copy of the database file, not a service backup, which a server restore refuses with no
    // message box.
    ASSERT_TRUE(QFile::copy(dvtest::templateDatabase({}), cdb));
    EXPECT_FALSE(RestoreDatabase(cdb));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("Невозможно восстановление базы данных на сервере ") +
                               server().host() + QStringLiteral(" из копии файла")));
    EXPECT_TRUE(dm->Database.isConnected());
    EXPECT_EQ(marker(), "current");
}

TEST_F(ServerBackupTest, RestoreWaitsForTheOtherWorkstationToLeave) {
    setMarker(QStringLiteral("backed up"));
    ASSERT_TRUE(BackupDatabase(true)) << log().toStdString();
    const QString file = backupMade();
    setMarker(QStringLiteral("current"));

    // Only the data module's own attachment exists, so no question is asked.
    EXPECT_TRUE(CheckOtherConnections());
    EXPECT_TRUE(boxes.isEmpty()) << "the data module's own attachment is no other workstation";

    fb::Database other;
    other.attach(served->params());
    // The other workstation comes from this computer's loopback address: the question names
    // it by its host name, not by the address and port that the server reports.
    const QString host = GetHostNameByAddress(QStringLiteral("127.0.0.1"));
    ASSERT_FALSE(host.isEmpty());
    const QString question = OtherConnectionsMessage({host});
    // Cancel on the question stops the restore, which then reports the general error.
    boxAnswer = [](const MessageBoxRequest&) { return QMessageBox::Cancel; };
    EXPECT_FALSE(RestoreDatabase(file));
    ASSERT_EQ(boxTexts(),
              (QStringList{question, QStringLiteral("В ходе выполнения операции произошла ошибка")}));
    EXPECT_EQ(boxes[0].caption, "Внимание");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(marker(), "current") << "nothing restored";
    EXPECT_TRUE(other.isConnected());

    // The other workstation closes the program; OK looks again and the restore goes on.
    boxes.clear();
    // The other attachment leaves when the question is shown, so the check after OK finds nobody
    // and the restore goes on.
    boxAnswer = [&](const MessageBoxRequest& r) {
        if (r.text == question)
            other.detach();
        return QMessageBox::Ok;
    };
    EXPECT_TRUE(RestoreDatabase(file)) << log().toStdString();
    // Only the question is shown; the success message box is not among the texts this test
    // expects.
    EXPECT_EQ(boxTexts(), QStringList{question});
    EXPECT_EQ(marker(), "backed up");
}

} // namespace
