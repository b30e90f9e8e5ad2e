/*
 * Tests of the updater's database work on a test database supplied by UpdaterFixture, namely
 * backing up as a file copy or as a service backup, and restoring. They check that the last backup
 * file is remembered in both the ini file and the CONFIG table, falls back to CONFIG, and is
 * cleared after a restore. They also check the message boxes raised when another attachment holds
 * the database, and the loading of settings from CONFIG and the ini files. A marker row in CONFIG
 * shows whether a restore brought back the earlier state. Log texts are matched exactly, with
 * their "\r\n" line ends.
 */
#include "UpdaterFixture.h"

#include "updater/UpdateLog.h"

#include "core/base/ProxyPassword.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/WorkstationKey.h"
#include "support/Printers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QRegularExpression>

using namespace upd;

namespace {

// bytesOf returns "<missing>" for an unreadable file, like the shared ReadFile. iniKey and
// configKey read the remembered backup path from its two stores.
class UpdaterDatabaseTest : public UpdaterFixture {
protected:
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString iniKey() {
        IniFile ini(u.IniFileName);
        ini.load();
        return ini.readString("Update", "LastDbBackupFile");
    }
    QString configKey() {
        return value("SELECT VAL FROM CONFIG WHERE SECTION = 'UPDATE' AND PARAM = 'LAST_DB_BACKUP_FILE'");
    }
    QString marker() { return value("SELECT VAL FROM CONFIG WHERE SECTION = 'TEST' AND PARAM = 'MARK'"); }
    // UPDATE OR INSERT ... MATCHING turns repeated calls into one row, which is updated rather
    // than duplicated.
    void setMarker(const QString& v) {
        exec("UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('TEST', 'MARK', '" + v +
             "') MATCHING (SECTION, PARAM)");
    }
};

// Dates use points and times use semicolons, and the flag picks ".bkp" (true) or ".cdb" (false). A
// folder without a trailing '/' gets one, as the "/b" case shows.
TEST(UpdaterBackupName, DateWithPointsTimeWithSemicolons) {
    const QDateTime at(QDate(2016, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(BackupFileName("/b/DVSTD_D30000/", at, true), "/b/DVSTD_D30000/DB 05.03.2016 14;07;09.bkp");
    EXPECT_EQ(BackupFileName("/b", at, false), "/b/DB 05.03.2016 14;07;09.cdb");
}

// A file-copy backup must write a ".cdb" file named after the current time and store its path in
// the ini file and in CONFIG. It must also leave the connection open.
TEST_F(UpdaterDatabaseTest, ACopyBackupIsRememberedAndRestoredAndThenForgotten) {
    setMarker("before");
    const QString folder = app.filePath("backup/DVSTD_D30000/");
    ASSERT_TRUE(u.BackupDB(folder)) << logText().toStdString();

    const QString file = u.DbBackupFile;
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(
                                       QRegularExpression::escape(folder) +
                                       "DB \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d;\\d\\d;\\d\\d\\.cdb"))
                    .match(file)
                    .hasMatch())
        << file.toStdString();
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(iniKey(), file);
    EXPECT_EQ(configKey(), file);
    EXPECT_EQ(u.GetLastDbBackupFile(), file);
    EXPECT_TRUE(u.Database.isConnected());
    EXPECT_TRUE(logText().contains("\r\nРезервное копирование базы данных (" + tdb.path() + "):\r\n\r\n"));
    EXPECT_TRUE(logText().contains("Копия базы данных сохранена в файл " + file + "\r\n"));

    // What the failed package changed goes with the restore.
    setMarker("after");
    // RestoreDB works from DbBackupFile, so the remembered path is loaded into it first.
    u.DbBackupFile = u.GetLastDbBackupFile();
    ASSERT_TRUE(u.RestoreDB()) << logText().toStdString();
    EXPECT_TRUE(u.Database.isConnected());
    EXPECT_EQ(marker(), "before");
    // A successful restore forgets the path in both stores, so the same backup is not restored
    // again.
    EXPECT_EQ(iniKey(), "");
    EXPECT_EQ(configKey(), "<none>");
    EXPECT_EQ(u.GetLastDbBackupFile(), "");
    EXPECT_TRUE(
        logText().contains("\r\nВосстановление базы данных (" + tdb.path() + ") из файла " + file + ":\r\n"));
    EXPECT_TRUE(logText().contains("База данных восстановлена\r\n"));
}

// With a step weight of 50, every reported fraction must stay above 0 and below 50. This shows
// progress is scaled into the step's share rather than reported as the whole.
TEST_F(UpdaterDatabaseTest, AServiceBackupIsRestoredByTheService) {
    setMarker("before");
    int progressCalls = 0;
    double lastFraction = 0;
    u.StepWeight = 50;
    u.OnProgress = [&](double f) {
        ++progressCalls;
        lastFraction = f;
    };
    u.DbBackupFile = BackupFileName(app.path(), QDateTime::currentDateTime(), true);
    ASSERT_TRUE(u.BackupDBToBackup()) << logText().toStdString();
    EXPECT_TRUE(QFileInfo(u.DbBackupFile).isFile());
    EXPECT_TRUE(logText().contains("Резервная копия базы данных сохранена в файл " + u.DbBackupFile));
    EXPECT_GT(progressCalls, 0);
    EXPECT_GT(lastFraction, 0);
    EXPECT_LT(lastFraction, 50);

    setMarker("after");
    ASSERT_TRUE(u.RestoreDB()) << logText().toStdString();
    EXPECT_EQ(marker(), "before");
}

// The copy is made while the marker reads "before". Naming a server must make the restore refuse
// the ".cdb" copy and keep the database at "after".
TEST_F(UpdaterDatabaseTest, AServerRefusesACopyOfTheFile) {
    setMarker("before");
    u.DbBackupFile = app.filePath("DB 05.03.2016 14;07;09.cdb");
    ASSERT_TRUE(QFile::copy(tdb.path(), u.DbBackupFile));
    setMarker("after");
    // The check runs on the connection already made; the server is only named.
    u.DbServer = "127.0.0.1";
    EXPECT_FALSE(u.RestoreDB());
    EXPECT_TRUE(
        logText().contains("Невозможно восстановление базы данных на сервере 127.0.0.1 из копии файла\r\n"
                           "Location=TfmMain.RestoreDB\r\n"))
        << logText().toStdString();
    EXPECT_TRUE(u.Database.isConnected()) << "the refusal leaves the connection as it was";
    u.DbServer.clear();
    EXPECT_EQ(marker(), "after");
}

// The backup's bytes provide a half-length file, while a short text provides junk. The list of
// files beside the database and the table count are taken once before the loop, so each case must
// leave them unchanged.
TEST_F(UpdaterDatabaseTest, ADamagedServiceBackupLeavesTheDatabaseAsItWas) {
    setMarker("before");
    u.DbBackupFile = BackupFileName(app.path(), QDateTime::currentDateTime(), true);
    ASSERT_TRUE(u.BackupDBToBackup()) << logText().toStdString();
    QFile whole(u.DbBackupFile);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    setMarker("current");
    const QString tables = value("SELECT COUNT(*) FROM RDB$RELATIONS");
    const QStringList beside = QDir(QFileInfo(tdb.path()).path()).entryList(QDir::Files);

    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {{"cut.bkp", bytes.left(bytes.size() / 2)}, {"junk.bkp", QByteArray("not a backup at all")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        u.DbBackupFile = app.filePath(QString::fromLatin1(c.name));
        QFile f(u.DbBackupFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        // Each case registers its file as the pending restore. A failed restore must leave that
        // registration in place so it can be retried.
        ASSERT_TRUE(u.SetLastDbBackupFile(u.DbBackupFile));
        EXPECT_FALSE(u.RestoreDB());
        EXPECT_TRUE(logText().contains("Ошибка при восстановлении базы данных")) << logText().toStdString();
        EXPECT_TRUE(u.Database.isConnected());
        EXPECT_EQ(marker(), "current");
        EXPECT_EQ(value("SELECT COUNT(*) FROM RDB$RELATIONS"), tables);
        EXPECT_EQ(QDir(QFileInfo(tdb.path()).path()).entryList(QDir::Files), beside) << "nothing is left beside it";
        EXPECT_EQ(u.GetLastDbBackupFile(), u.DbBackupFile) << "the pending restore stays";
    }
}

// The updater's restore of a ".cdb" with a cut, an empty and a random file: the copy's own
// step leaves the database file byte for byte as it was, and the restore fails with the
// database as it was and the pending restore kept.
TEST_F(UpdaterDatabaseTest, ADamagedCopyOfTheFileLeavesTheDatabaseByteForByte) {
    setMarker("before");
    ASSERT_TRUE(u.BackupDB(app.filePath("backup/"))) << logText().toStdString();
    const QByteArray bytes = bytesOf(u.DbBackupFile);
    setMarker("current");
    // The random file is one third the size of a real backup. Each byte is the low byte of a
    // 32-bit random value.
    QByteArray random(int(bytes.size() / 3), Qt::Uninitialized);
    for (char& c : random)
        c = char(QRandomGenerator::global()->generate());

    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {{"cut.cdb", bytes.left(bytes.size() / 3)}, {"empty.cdb", {}}, {"random.cdb", random}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        u.DbBackupFile = app.filePath(QString::fromLatin1(c.name));
        QFile f(u.DbBackupFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();

        // RestoreFromFile works on the database file itself, so the connection is dropped first.
        // The hash taken before and after proves that not one byte changed.
        ASSERT_TRUE(u.DBDisconnect());
        const QByteArray before = QCryptographicHash::hash(bytesOf(tdb.path()), QCryptographicHash::Sha256);
        EXPECT_FALSE(u.RestoreFromFile());
        EXPECT_EQ(QCryptographicHash::hash(bytesOf(tdb.path()), QCryptographicHash::Sha256), before);
        // A failed restore must not leave its ".restoring" side file behind.
        EXPECT_FALSE(QFile::exists(tdb.path() + ".restoring"));
        EXPECT_TRUE(logText().contains("Ошибка при восстановлении базы данных:\r\nThe file \"" + u.DbBackupFile +
                                       "\" is not a database of this program"))
            << logText().toStdString();

        // The connection is made again because RestoreDB expects a connected database for its own
        // checks.
        ASSERT_TRUE(u.DBConnect());
        ASSERT_TRUE(u.SetLastDbBackupFile(u.DbBackupFile));
        EXPECT_FALSE(u.RestoreDB());
        EXPECT_TRUE(u.Database.isConnected());
        EXPECT_EQ(marker(), "current");
        EXPECT_EQ(QFileInfo(tdb.path()).size(), bytes.size());
        EXPECT_EQ(u.GetLastDbBackupFile(), u.DbBackupFile) << "the pending restore stays";
    }
}

TEST_F(UpdaterDatabaseTest, FailuresOfTheBackupAreLoggedAndRememberNothing) {
    // A folder that cannot be made: a file stands in its way.
    QFile blocker(app.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(u.BackupDB(app.filePath("blocker/sub/")));
    EXPECT_TRUE(logText().contains("Ошибка: Не удалось создать папку для резервного копирования " +
                                   app.filePath("blocker/sub/") + "\r\nLocation=TfmMain.BackupDB\r\n"));

    // A database file that is not there.
    u.DBDisconnect();
    u.DbName = app.filePath("none.fdb");
    EXPECT_FALSE(u.BackupDB(app.filePath("backup/")));
    EXPECT_TRUE(logText().contains("Ошибка при копировании базы данных\r\n" +
                                   QStringLiteral("Location=TfmMain.BackupDBToFile\r\n")))
        << logText().toStdString();
    // The failed copy must leave no partial file in the backup folder and no remembered path.
    EXPECT_TRUE(QDir(app.filePath("backup")).isEmpty());
    EXPECT_EQ(iniKey(), "");
}

TEST_F(UpdaterDatabaseTest, TheRememberedBackupFallsBackToConfig) {
    // The ini file holds nothing here, so the lookup has to fall back to the CONFIG row. Clearing
    // then removes it there too.
    exec("INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('UPDATE', 'LAST_DB_BACKUP_FILE', '/b/DB "
         "01.01.2020 10;00;00.cdb')");
    EXPECT_EQ(u.GetLastDbBackupFile(), "/b/DB 01.01.2020 10;00;00.cdb");
    u.ClearLastDbBackupFile();
    EXPECT_EQ(u.GetLastDbBackupFile(), "");
}

TEST_F(UpdaterDatabaseTest, OnlyItsOwnAttachmentLetsTheCheckPass) {
    // The box answers Cancel, so a box being shown would make the check fail. The empty list
    // confirms none was asked.
    BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Cancel; });
    EXPECT_TRUE(u.CheckOtherDBConnections());
    EXPECT_TRUE(boxes.asked.isEmpty());
}

TEST_F(UpdaterDatabaseTest, AnotherAttachmentAsksUntilItIsGoneOrTheUserGivesUp) {
    fb::Database other;
    other.attach(tdb.params());
    {
        BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Cancel; });
        // Cancel ends the check with false after exactly one box and a log line.
        EXPECT_FALSE(u.CheckOtherDBConnections());
        ASSERT_EQ(boxes.asked.size(), 1);
        EXPECT_EQ(boxes.asked[0].caption, "Внимание");
        EXPECT_EQ(boxes.asked[0].icon, MsgIcon::Warning);
        EXPECT_EQ(boxes.asked[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // An attachment of the embedded engine has no remote address, so no host is named.
        EXPECT_EQ(boxes.asked[0].text, "Обнаружено подключение к базе данных программы Дорванта.\r\n"
                                       "Для продолжения закройте программу Дорванта и нажмите кнопку [OK].");
        EXPECT_TRUE(logText().contains("База данных занята другим соединением\r\n"));
    }
    {
        // The user closes the other program and presses OK.
        BoxAnswers boxes([&](const MessageBoxRequest&) {
            other.detach();
            return QMessageBox::Ok;
        });
        EXPECT_TRUE(u.CheckOtherDBConnections());
        EXPECT_EQ(boxes.asked.size(), 1);
    }
}

TEST_F(UpdaterDatabaseTest, CancelInTheCheckFailsTheRestoreBeforeItTouchesAnything) {
    setMarker("before");
    ASSERT_TRUE(u.BackupDB(app.filePath("backup/")));
    setMarker("after");
    fb::Database other;
    other.attach(tdb.params());
    BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Cancel; });
    // The other attachment plus Cancel must stop the restore before any change. The marker stays
    // "after" and the ini file still names the backup.
    EXPECT_FALSE(u.RestoreDB());
    other.detach();
    EXPECT_EQ(marker(), "after");
    EXPECT_EQ(iniKey(), u.DbBackupFile);
}

TEST_F(UpdaterDatabaseTest, SettingsComeFromConfig) {
    // FILES is stored without a trailing '/' and must come back with one. An empty PORT must load
    // as 0.
    const char* rows[][3] = {
        {"DIRECTORIES", "FILES", "/srv/dv/FILES"},
        {"DIRECTORIES", "UPDATE", "/srv/dv/UPDATE/"},
        {"DIRECTORIES", "BACKUP", "/srv/dv/BACKUP/"},
        {"COMMON", "LAST_DBUSER_ID", "20017"},
        {"PROXY", "HOST", "proxy.local"},
        {"PROXY", "PORT", ""},
        {"PROXY", "USERNAME", "agent"},
    };
    for (const auto& row : rows)
        exec(QStringLiteral("INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('%1', '%2', '%3')")
                 .arg(QLatin1String(row[0]), QLatin1String(row[1]), QLatin1String(row[2])));
    // The program keeps the proxy password encrypted under the key of the database's disk.
    exec(QStringLiteral("INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('PROXY', 'PASSWORD', '%1')")
             .arg(EncodeProxyPassword(QStringLiteral("secret"), GetWorkstationKeyOfFile(u.LocalDbPath()))));
    ASSERT_TRUE(u.LoadConfig()) << logText().toStdString();
    EXPECT_EQ(u.FilesPath, "/srv/dv/FILES/");
    EXPECT_EQ(u.UpdatePath, "/srv/dv/UPDATE/");
    EXPECT_EQ(u.BackupPath, "/srv/dv/BACKUP/");
    // DB_VER is not in the rows above, so 30000 comes from the CONFIG data already in the test
    // database.
    EXPECT_EQ(u.DbVer, 30000);
    EXPECT_EQ(u.LastDbUserId, 20017);
    EXPECT_EQ(u.Proxy.Host, "proxy.local");
    EXPECT_EQ(u.Proxy.Port, 0);
    EXPECT_EQ(u.Proxy.UserName, "agent");
    EXPECT_EQ(u.Proxy.Password, "secret");

    // A version that is no number is a failure of the settings.
    exec("UPDATE CONFIG SET VAL = 'x' WHERE SECTION = 'VERSION' AND PARAM = 'DB_VER'");
    EXPECT_FALSE(u.LoadConfig());
    EXPECT_TRUE(logText().contains("Location=TfmMain.LoadConfig\r\nErrorClass=EConvertError\r\n"));
}

// The ini files are written in Windows-1251, so the Cyrillic password checks that decoding. With a
// Server entry, the connection string is "server:name", and the local path is the database name
// inside the app folder.
TEST(UpdaterSettings, TheIniFilesNameTheDatabaseItsCredentialsAndTheWebAddress) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const char* name, const QString& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Win1251::encode(text));
    };
    write("Dorvanta.ini", "[DB]\r\nServer=dbhost\r\nUser=AGENT\r\nPassword=Пароль1\r\n");
    TUpdater u;
    u.SetAppFolder(dir.path());
    ASSERT_TRUE(u.LoadINI());
    EXPECT_EQ(u.DbServer, "dbhost");
    EXPECT_EQ(u.DbName, "Dorva.FDB");
    EXPECT_EQ(u.DbUser, "AGENT");
    EXPECT_EQ(u.DbPassword, "Пароль1");
    EXPECT_EQ(u.ConnectionString(), "dbhost:Dorva.FDB");
    EXPECT_EQ(u.LocalDbPath(), dir.filePath("Dorva.FDB"));
    EXPECT_EQ(u.MainUrl, "https://dorvanta.ru/");

    // The second load gives no server, user or password. The connection string becomes the bare
    // path, the user falls back to SYSDBA, and nothing from the first load lingers. The separate
    // ini file overrides the web address.
    write("dev.ini", "[Web]\r\nMainURL=http://test.local/\r\n");
    write("Dorvanta.ini", "[DB]\r\nDBName=/data/dv.fdb\r\n");
    ASSERT_TRUE(u.LoadINI());
    EXPECT_EQ(u.ConnectionString(), "/data/dv.fdb");
    EXPECT_EQ(u.DbUser, "SYSDBA");
    EXPECT_EQ(u.DbPassword, "");
    EXPECT_EQ(u.MainUrl, "http://test.local/");
}

// The host list is placed in the text as given, followed by a full stop.
TEST(UpdaterAttachmentBox, NamesTheOtherComputers) {
    EXPECT_EQ(OtherConnectionsText("OFFICE-2, 10.0.0.7"),
              "Обнаружено подключение к базе данных программы Дорванта с компьютеров: OFFICE-2, 10.0.0.7.\r\n"
              "Для продолжения закройте программу Дорванта на указанных компьютерах и нажмите кнопку [OK].");
}

// With no connection, the check cannot run at all. It shows a single error box instead of the
// warning and logs its location.
TEST_F(UpdaterDatabaseTest, ACheckWithoutADatabaseIsAnErrorBox) {
    u.DBDisconnect();
    BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Ok; });
    EXPECT_FALSE(u.CheckOtherDBConnections());
    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_EQ(boxes.asked[0].text, "Ошибка при проверке соединений с базой данных");
    EXPECT_EQ(boxes.asked[0].caption, "Ошибка");
    EXPECT_EQ(boxes.asked[0].icon, MsgIcon::Error);
    EXPECT_TRUE(logText().contains("Location=TfmMain.CheckOtherDBConnections\r\n"));
}

} // namespace
