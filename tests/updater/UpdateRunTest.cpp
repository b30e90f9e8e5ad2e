#include "UpdateTestSupport.h"
#include "UpdaterFixture.h"

#include "updater/UpdateLog.h"
#include "updater/UpdateUtils.h"

#include "firebird/Services.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "support/Printers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QMap>
#include <QRandomGenerator>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace upd;
using namespace updtest;

namespace {

// An installed program: the main program (DVTEST 2.14.7, database 3.0) with its ini
// files, the companion program and a tool for the command lists, and the loopback server
// as the central server. The run's boxes are answered with OK.
class UpdateRunTest : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        ASSERT_TRUE(QFile::copy(DV_PROBE_FULL, path("Dorvanta")));
        probe = ReadFile(path("Dorvanta"));
        ASSERT_TRUE(QFile::copy(DV_RECORDER, path("DVDLLUpd")));
        ASSERT_TRUE(QFile::copy(DV_RECORDER, path("tool")));
        WriteFile(path("dev.ini"), ("[Web]\r\nMainURL=" + server.baseUrl() + "\r\n").toUtf8());
        for (const char* folder : {"FILES", "UPDATE", "BACKUP"})
            exec(QStringLiteral("INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('DIRECTORIES', '%1', '%2')")
                     .arg(QLatin1String(folder), path(QLatin1String(folder))));
        exec("INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER) VALUES ('DVTEST', 21407, 30000)");
        ASSERT_EQ(u.Prepare(app.path()), "") << logText().toStdString();
        u.Login = "L";
        u.Password = "secret";
    }

    QString path(const QString& relative) const { return QDir(app.path()).filePath(relative); }

    // A version and its two packages on the server.
    void addVersion(int appVer, int dbVer, const QByteArray& appPackage, const QByteArray& dbPackage) {
        exec(QStringLiteral("INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER) VALUES ('DVTEST', %1, %2)")
                 .arg(appVer)
                 .arg(dbVer));
        server.add(TUpdater::PackageName("DVTEST", appVer, 0), appPackage);
        server.add(TUpdater::PackageName("DVTEST", 0, dbVer), dbPackage);
    }
    // A program package: a new main program and plug-in, and a command.
    static QByteArray appPackage(int n, const QString& extraList = {},
                                 const QList<ZipEntry>& extraFiles = {}) {
        const QByteArray N = QByteArray::number(n);
        return MakePackage(
            "Dorvanta\r\nlib/plugin.so\r\n" + extraList,
            "//Файлы программы\r\n"
            "CopyFile [TEMP_PATH]Dorvanta [APP_PATH]Dorvanta\r\n"
            "CopyFile \"[TEMP_PATH]lib/plugin.so\" \"[APP_PATH]lib/plugin.so\"\r\n" +
                QString(extraList.isEmpty() ? ""
                                            : "CopyFile [TEMP_PATH]lib/new.so [APP_PATH]lib/new.so\r\n") +
                "[APP_PATH]tool --no-stdin app" + N + "\r\n",
            QList<ZipEntry>{{"Dorvanta", "program " + N, 0755}, {"lib/plugin.so", "plugin " + N, 0644}} +
                extraFiles);
    }
    static QByteArray dbPackage(const QString& sql, const QString& extraCommands = {}) {
        return MakePackage("", "SQL [TEMP_PATH]update.sql\r\n" + extraCommands,
                           {{"update.sql", sql.toUtf8()}});
    }

    QString dbVer() { return value("SELECT VAL FROM CONFIG WHERE SECTION = 'VERSION' AND PARAM = 'DB_VER'"); }
    bool tableExists(const QString& name) {
        return value("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + name + "'") == "1";
    }
    QString record(const QString& program) { return WaitForRecord(path(program)); }

    PackageServer server;
    QByteArray probe;
};

TEST_F(UpdateRunTest, VersionsAreInstalledInOrderAndTheCompanionGetsTheHandOver) {
    addVersion(21500, 30100, appPackage(1),
               dbPackage("CREATE TABLE T_V1 (ID INTEGER);\nINSERT INTO T_V1 (ID) VALUES (1);\n"));
    addVersion(21600, 30200, appPackage(2), dbPackage("CREATE TABLE T_V2 (ID INTEGER);\n"));
    BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Ok; });
    QStringList versionTexts;
    u.OnVersion = [&](const QString& t) { versionTexts << t; };

    EXPECT_EQ(u.Run(), TRunEnd::Closed);
    EXPECT_EQ(boxes.texts(), QStringList()) << logText().toStdString();
    EXPECT_FALSE(u.Database.isConnected());

    EXPECT_EQ(ReadFile(path("Dorvanta")), "program 2");
    EXPECT_TRUE(QFileInfo(path("Dorvanta")).isExecutable());
    EXPECT_EQ(ReadFile(path("lib/plugin.so")), "plugin 2");
    EXPECT_EQ(ReadFile(path("tool.rec")),
              "arg:--no-stdin\narg:app1\nstdin:|end\narg:--no-stdin\narg:app2\nstdin:|end\n");
    ASSERT_TRUE(u.DBConnect());
    EXPECT_EQ(dbVer(), "30200");
    EXPECT_TRUE(tableExists("T_V1"));
    EXPECT_TRUE(tableExists("T_V2"));
    EXPECT_EQ(u.GetLastDbBackupFile(), "");

    // What each version replaced went to the folder of the version before it.
    EXPECT_EQ(ReadFile(path("BACKUP/DVSTD_A21407/Dorvanta")), probe);
    EXPECT_EQ(ReadFile(path("BACKUP/DVSTD_A21500/Dorvanta")), "program 1");
    EXPECT_EQ(QDir(path("BACKUP/DVSTD_D30000")).entryList({"DB *.cdb"}).size(), 1);
    EXPECT_EQ(QDir(path("BACKUP/DVSTD_D30100")).entryList({"DB *.cdb"}).size(), 1);
    EXPECT_TRUE(ReadFile(path("UPDATE/Logs/DVTEST_A21500.log"))
                    .contains(Win1251::encode("Обновление программы до версии 2.15\r\n")));
    EXPECT_TRUE(ReadFile(path("UPDATE/Logs/DVTEST_D30200.log"))
                    .contains(Win1251::encode("Обновление базы данных до версии 3.2\r\n")));
    EXPECT_TRUE(QFileInfo::exists(path("UPDATE/Logs/DVTEST_A21600.log")));
    EXPECT_TRUE(QFileInfo::exists(path("UPDATE/Logs/DVTEST_D30100.log")));
    EXPECT_EQ(
        versionTexts,
        QStringList({"Обновление программы до версии 2.15", "Обновление базы данных до версии 3.1",
                     "Обновление программы до версии 2.16", "Обновление базы данных до версии 3.2", ""}));
    EXPECT_FALSE(QFileInfo::exists(path("Temp")));
    EXPECT_TRUE(server.logUploads().isEmpty());

    EXPECT_EQ(record("DVDLLUpd"), "arg:-login\narg:L\nstdin:secret\n|end\n");
}

TEST_F(UpdateRunTest, AFailingVersionIsRolledBackAndTheOnesBeforeItStay) {
    addVersion(21500, 30100, appPackage(1), dbPackage("CREATE TABLE T_V1 (ID INTEGER);\n"));
    addVersion(21600, 30200, appPackage(2, "lib/new.so\r\n", {{"lib/new.so", "new"}}),
               dbPackage("CREATE TABLE T_V2 (ID INTEGER);\nINSERT INTO NO_SUCH_TABLE VALUES (1);\n"));
    addVersion(21700, 30300, appPackage(3), dbPackage("CREATE TABLE T_V3 (ID INTEGER);\n"));
    BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Ok; });

    EXPECT_EQ(u.Run(), TRunEnd::Closed);
    ASSERT_EQ(boxes.texts(), QStringList({"Ошибка при обновлении базы данных",
                                          "Восстановление из резервной копии выполнено успешно!"}))
        << logText().toStdString();
    EXPECT_EQ(boxes.asked[0].caption, "Ошибка");
    EXPECT_EQ(boxes.asked[1].caption, "Информация");
    EXPECT_EQ(boxes.asked[1].icon, MsgIcon::Information);

    // Every package was fetched before the installation began.
    EXPECT_EQ(server.downloads().size(), 6);
    // Version 1 stays; version 2's files and database changes are gone; version 3 never ran.
    EXPECT_EQ(ReadFile(path("Dorvanta")), "program 1");
    EXPECT_EQ(ReadFile(path("lib/plugin.so")), "plugin 1");
    EXPECT_FALSE(QFileInfo::exists(path("lib/new.so")));
    EXPECT_EQ(ReadFile(path("tool.rec")),
              "arg:--no-stdin\narg:app1\nstdin:|end\narg:--no-stdin\narg:app2\nstdin:|end\n");
    ASSERT_TRUE(u.DBConnect());
    EXPECT_EQ(dbVer(), "30100");
    EXPECT_TRUE(tableExists("T_V1"));
    EXPECT_FALSE(tableExists("T_V2"));
    EXPECT_FALSE(tableExists("T_V3"));
    EXPECT_EQ(u.GetLastDbBackupFile(), "");

    // The log of the failing package and of the rollback goes to the server, with the
    // numbers of the version that stays.
    const auto uploads = server.logUploads();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].files.value("FIELD[APP_VER]"), "21500");
    EXPECT_EQ(uploads[0].files.value("FIELD[DB_VER]"), "30100");
    const QString uploaded = Win1251::decode(uploads[0].files.value("FIELD[LOG_TEXT]"));
    EXPECT_TRUE(uploaded.contains("Обновление базы данных до версии 3.2\r\n")) << uploaded.toStdString();
    EXPECT_FALSE(uploaded.contains("до версии 2.15"));
    EXPECT_TRUE(uploaded.contains("SQL=INSERT INTO NO_SUCH_TABLE VALUES (1)\r\nMessage="));
    EXPECT_TRUE(uploaded.contains("Восстановление файлов из папки " + path("BACKUP/DVSTD_A21500/") + ":"));
    EXPECT_TRUE(uploaded.contains("Удалён файл: lib/new.so\r\n"));
    EXPECT_TRUE(uploaded.contains("База данных восстановлена\r\n"));

    // A failed run hands no credentials on.
    EXPECT_EQ(record("DVDLLUpd"), "stdin:|end\n");
}

class DllRunTest : public UpdateRunTest {
protected:
    // Three versions that change only the database; the one given names the DLL folder.
    void runWithDllIn(int version) {
        server.add(TUpdater::PackageName("DVTEST", 21407, 0), MakePackage("", ""));
        for (int i = 0; i < 3; ++i) {
            const QString n = QString::number(i + 1);
            exec(
                QStringLiteral("INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER) VALUES ('DVTEST', 21407, %1)")
                    .arg(30000 + (i + 1) * 100));
            server.add(
                TUpdater::PackageName("DVTEST", 0, 30000 + (i + 1) * 100),
                dbPackage("CREATE TABLE T_V" + n + " (ID INTEGER);\n",
                          "[APP_PATH]tool --no-stdin db" + n + "\r\n" +
                              (i == version ? "CopyFile [TEMP_PATH]update.sql [DLL_PATH]v.sql\r\n" : "")));
        }
        BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Ok; });
        EXPECT_EQ(u.Run(), TRunEnd::Closed);
        EXPECT_EQ(boxes.texts(), QStringList()) << logText().toStdString();
        EXPECT_TRUE(QFileInfo::exists(u.DllPath + "v.sql"));
        // The program package of the installed program number was fetched, not installed.
        EXPECT_EQ(ReadFile(path("Dorvanta")), probe);
        ASSERT_TRUE(u.DBConnect());
    }
};

TEST_F(DllRunTest, TheDllFolderInTheFirstOfThreeStopsAfterItForTheCompanion) {
    runWithDllIn(0);
    EXPECT_EQ(dbVer(), "30100");
    EXPECT_EQ(ReadFile(path("tool.rec")), "arg:--no-stdin\narg:db1\nstdin:|end\n");
    EXPECT_EQ(record("DVDLLUpd"), "arg:next-update\narg:-login\narg:L\nstdin:secret\n|end\n");
}

TEST_F(DllRunTest, TheDllFolderInTheLastVersionGivesNoNextUpdate) {
    runWithDllIn(2);
    EXPECT_EQ(dbVer(), "30300");
    EXPECT_TRUE(ReadFile(path("tool.rec")).contains("arg:db3"));
    EXPECT_EQ(record("DVDLLUpd"), "arg:-login\narg:L\nstdin:secret\n|end\n");
}

TEST_F(UpdateRunTest, AFailedDownloadEndsTheRunWithoutInstallingOrTheCompanion) {
    addVersion(21500, 30100, appPackage(1), dbPackage("CREATE TABLE T_V1 (ID INTEGER);\n"));
    server.fail(TUpdater::PackageName("DVTEST", 0, 30100), 500);
    BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Ok; });

    EXPECT_EQ(u.Run(), TRunEnd::Closed);
    ASSERT_EQ(boxes.texts(), QStringList({"Ошибка при загрузке файла обновлений!"}));
    EXPECT_EQ(boxes.asked[0].caption, "Ошибка");
    EXPECT_EQ(boxes.asked[0].icon, MsgIcon::Error);
    EXPECT_EQ(QDir(path("UPDATE/Files")).entryList(QDir::Files), QStringList({"DVTEST_A21500.upd"}));
    EXPECT_EQ(ReadFile(path("Dorvanta")), probe);
    EXPECT_EQ(dbVer(), "30000");
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(path("DVDLLUpd.rec")));
}

TEST_F(UpdateRunTest, NothingToInstallStillStartsTheCompanionAndALoginWithoutValueHandsNothingOn) {
    WriteFile(path("Temp/UpdAPP/left.txt"), "from a killed run");
    const TCommandLine commandLine = ParseCommandLine({"-login"});
    u.Login = commandLine.Login;
    BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Ok; });

    EXPECT_EQ(u.Run(), TRunEnd::Closed);
    EXPECT_EQ(boxes.texts(), QStringList());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("Temp")));
    EXPECT_EQ(record("DVDLLUpd"), "stdin:|end\n");
}

TEST_F(UpdateRunTest, APendingRestoreThatFailsEndsTheProgram) {
    addVersion(21500, 30100, appPackage(1), dbPackage("CREATE TABLE T_V1 (ID INTEGER);\n"));
    IniFile ini(u.IniFileName);
    ASSERT_TRUE(ini.load());
    ASSERT_TRUE(ini.writeString("Update", "LastDbBackupFile", path("BACKUP/DB 01.01.2020 10;00;00.cdb")));
    BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Ok; });

    EXPECT_EQ(u.Run(), TRunEnd::Terminated);
    EXPECT_EQ(boxes.texts(), QStringList({"При восстановлении базы данных произошла ошибка"}));
    EXPECT_EQ(server.logUploads().size(), 1);
    EXPECT_TRUE(server.downloads().isEmpty());
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(path("DVDLLUpd.rec")));
}

// The descriptors other than 0, 1 and 2 in a listing of "ls -l /proc/self/fd" (ls's own
// handle on that folder left out), each with what it names.
QStringList foreignDescriptors(const QString& listing) {
    QStringList found;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype arrow = line.indexOf(" -> ");
        if (arrow < 0)
            continue;
        const QString fd = line.left(arrow).section(u' ', -1);
        const QString target = line.mid(arrow + 4);
        if (fd == "0" || fd == "1" || fd == "2" || (target.startsWith("/proc/") && target.endsWith("/fd")))
            continue;
        found << fd + " -> " + target;
    }
    return found;
}

// A command that leaves a program running must not keep the database's files (nor any
// other descriptor of the updater) open, and neither may the companion program.
TEST_F(UpdateRunTest, StartedProgramsGetOnlyTheStandardDescriptors) {
    ASSERT_TRUE(u.Database.isConnected());
    const int leaked = ::open(QFile::encodeName(tdb.path()).constData(), O_RDONLY); // no close-on-exec
    ASSERT_GE(leaked, 3);
    EXPECT_EQ(ExecAndWait("sh -c \"ls -l /proc/self/fd > '" + path("command.fd") + "'\""), 0);
    WriteFile(path("DVDLLUpd"), "#!/bin/sh\nls -l /proc/self/fd > \"$0.fd\"\n");
    QFile::setPermissions(path("DVDLLUpd"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(u.StartCompanion(false));
    for (int i = 0; i < 200 && !ReadFile(path("DVDLLUpd.fd")).contains(" 2 -> "); ++i)
        QThread::msleep(50);
    ::close(leaked);

    for (const char* listing : {"command.fd", "DVDLLUpd.fd"}) {
        const QString text = QString::fromLocal8Bit(ReadFile(path(listing)));
        ASSERT_TRUE(text.contains(" 0 -> ")) << listing;
        EXPECT_EQ(foreignDescriptors(text), QStringList()) << listing;
    }
}

// A version list that cannot be read ends the run with its box, before anything is fetched.
TEST_F(UpdateRunTest, AVersionListThatCannotBeReadEndsTheRun) {
    addVersion(21500, 30100, appPackage(1), dbPackage("CREATE TABLE T_V1 (ID INTEGER);\n"));
    exec("DROP TABLE VERSION");
    BoxAnswers boxes([](const MessageBoxRequest&) { return QMessageBox::Ok; });
    EXPECT_EQ(u.Run(), TRunEnd::Closed);
    EXPECT_EQ(boxes.texts(), QStringList({"Ошибка при проверке необходимости обновления!"}));
    EXPECT_TRUE(logText().contains("Location=TVersionList.Load\r\n")) << logText().toStdString();
    EXPECT_TRUE(server.downloads().isEmpty());
}

// Each step of the start-up that fails gives its own text (the window shows it in a box and
// closes): the version block, the ini file, the connection, the settings, the folders.
TEST_F(UpdaterFixture, EachFailedStartUpStepHasItsText) {
    u.DBDisconnect();
    const QString ini = app.filePath("Dorvanta.ini");
    const QByteArray goodIni = "[DB]\r\nServer=\r\nDBName=" + tdb.path().toUtf8() + "\r\nUser=SYSDBA\r\n";
    auto writeIni = [&](const QByteArray& text) {
        QFile::remove(ini);
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    EXPECT_EQ(u.Prepare(app.path()), "Ошибка вычисления версии программы");

    ASSERT_TRUE(QFile::copy(DV_PROBE_FULL, app.filePath("Dorvanta")));
    QFile::remove(ini);
    ASSERT_TRUE(QDir(app.path()).mkdir("Dorvanta.ini")); // there, but no file to read
    EXPECT_EQ(u.Prepare(app.path()), "Ошибка загрузки файла инициализации");
    ASSERT_TRUE(QDir(app.path()).rmdir("Dorvanta.ini"));

    writeIni("[DB]\r\nServer=\r\nDBName=" + app.filePath("none.fdb").toUtf8() + "\r\nUser=SYSDBA\r\n");
    EXPECT_EQ(u.Prepare(app.path()), "Невозможно подсоединиться к Базе Данных");

    writeIni(goodIni);
    EXPECT_EQ(u.Prepare(app.path()), "Не инициализированы глобальные переменные: в настройках (CONFIG) не указаны "
                                     "папки DIRECTORIES/FILES, DIRECTORIES/UPDATE, DIRECTORIES/BACKUP");
    EXPECT_TRUE(logText().contains("Не инициализированы глобальные переменные")) << logText().toStdString();

    exec("UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('VERSION', 'DB_VER', 'x') "
         "MATCHING (SECTION, PARAM)");
    u.DBDisconnect();
    EXPECT_EQ(u.Prepare(app.path()), "Ошибка загрузки настроек из базы данных");
}

TEST(UpdaterStart, WaitsWhileTheMainProgramRunsAndThenHoldsItsLock) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    {
        platform::SingleInstanceLock mainProgram("Dorvanta");
        ASSERT_TRUE(mainProgram.TryAcquire());
        // The user closes the main program and presses OK.
        BoxAnswers boxes([&](const MessageBoxRequest&) {
            mainProgram.Release();
            return QMessageBox::Ok;
        });
        TUpdater u;
        u.WaitForMainProgram(10);
        ASSERT_EQ(boxes.asked.size(), 1);
        EXPECT_EQ(boxes.asked[0].text, "В системе обнаружен запущенный экземпляр программы Дорванта.\r\n"
                                       "Для продолжения необходимо закрыть его и нажать на кнопку OK");
        EXPECT_EQ(boxes.asked[0].caption, "Внимание");
        EXPECT_EQ(boxes.asked[0].icon, MsgIcon::Warning);
        EXPECT_TRUE(u.HoldsMainProgramLock());
        // The main program cannot start during the update.
        EXPECT_FALSE(mainProgram.TryAcquire());
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

// The program itself: the hand-over from the main program, its lock, the window and the
// run, as the main program starts it.
TEST_F(UpdateRunTest, TheProgramTakesTheHandOverAndPassesItOn) {
    addVersion(21500, 30100, appPackage(1), dbPackage("CREATE TABLE T_V1 (ID INTEGER);\n"));
    ASSERT_TRUE(QFile::copy(DV_UPDATER, path("DVUpdate")));
    u.DBDisconnect();
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess updater;
    updater.setProcessEnvironment(env);
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    updater.start(path("DVUpdate"), {"-login", "L"});
    ASSERT_TRUE(updater.waitForStarted());
    updater.write("пароль 1\n");
    updater.closeWriteChannel();
    const bool ended = updater.waitForFinished(60000);
    if (!ended)
        updater.kill();
    ASSERT_TRUE(ended) << logText().toStdString();
    EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater.exitCode(), 0);
    EXPECT_EQ(record("DVDLLUpd"), "arg:-login\narg:L\nstdin:пароль 1\n|end\n");
    EXPECT_EQ(ReadFile(path("Dorvanta")), "program 1");
    ASSERT_TRUE(u.DBConnect());
    EXPECT_EQ(dbVer(), "30100");
}

// The updater killed part way through a program package, again and again at kill points
// drawn from a seed that the test prints (DV_KILL_SEED repeats a run): after the next run
// that is let finish, every file of the program folder is that of one whole version.
class KilledUpdateTest : public UpdateRunTest {
protected:
    void SetUp() override {
        UpdateRunTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::copy(DV_UPDATER, path("DVUpdate")));
        WriteFile(path("lib/plugin.so"), "plugin old");
        WriteFile(path("lib/gone.so"), "kept by both");
        // A command of the list that says where it stands and waits until it is let go.
        WriteFile(path("step"), "#!/bin/sh\necho $$ > \"$0.pid\"\necho \"$1\" > \"$0.reached\"\n"
                                "while [ ! -e \"$0.go$1\" ]; do sleep 0.02; done\n");
        QFile::setPermissions(path("step"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        newDorvanta = ReadFile(DV_PROBE_SHORT);
        // Version 3.0 of the program (the short probe) with its plug-ins; the database stays.
        exec("INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER) VALUES ('DVTEST', 30000, 30000)");
        server.add(TUpdater::PackageName("DVTEST", 30000, 0),
                   MakePackage("Dorvanta\r\nlib/plugin.so\r\nlib/new.so\r\n",
                               "[APP_PATH]step 1\r\n"
                               "CopyFile [TEMP_PATH]Dorvanta [APP_PATH]Dorvanta\r\n"
                               "[APP_PATH]step 2\r\n"
                               "CopyFile [TEMP_PATH]lib/plugin.so [APP_PATH]lib/plugin.so\r\n"
                               "[APP_PATH]step 3\r\n"
                               "CopyFile [TEMP_PATH]lib/new.so [APP_PATH]lib/new.so\r\n"
                               "[APP_PATH]step 4\r\n",
                               {{"Dorvanta", newDorvanta, 0755},
                                {"lib/plugin.so", "plugin new", 0644},
                                {"lib/new.so", "new", 0644}}));
        server.add(TUpdater::PackageName("DVTEST", 0, 30000), MakePackage("", ""));
        oldFiles = programFiles();
        newFiles = oldFiles;
        newFiles["Dorvanta"] = hash(newDorvanta);
        newFiles["lib/plugin.so"] = hash("plugin new");
        newFiles["lib/new.so"] = hash("new");
        u.DBDisconnect();
        ASSERT_TRUE(runtime.isValid());
    }
    void TearDown() override {
        killStep();
        UpdateRunTest::TearDown();
    }

    static QByteArray hash(const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    // Every file of the program folder but the updater's own work (logs, ini files,
    // temporary, backup and package folders) and the test's step command.
    QMap<QString, QByteArray> programFiles() const {
        static const QStringList own{"Update.log", "Dorvanta.ini", "dev.ini", "DVUpdate", "DVDLLUpd", "tool"};
        QMap<QString, QByteArray> files;
        QDirIterator it(app.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(app.path()).relativeFilePath(it.next());
            const QString top = rel.section(u'/', 0, 0);
            if (own.contains(rel) || rel.startsWith("step") || rel.startsWith("DVDLLUpd.") ||
                QStringList{"Temp", "UPDATE", "BACKUP", "FILES"}.contains(top))
                continue;
            files[rel] = hash(ReadFile(it.filePath()));
        }
        return files;
    }

    void startUpdater(QProcess& updater) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        updater.setProcessEnvironment(env);
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start(path("DVUpdate"), {"-login", "L"});
        ASSERT_TRUE(updater.waitForStarted());
        updater.closeWriteChannel();
    }
    // True once the list stands at the step; false when the updater ended first.
    bool waitForStep(int step, QProcess& updater) {
        QDeadlineTimer deadline(30000);
        while (ReadFile(path("step.reached")).trimmed() != QByteArray::number(step)) {
            if (updater.state() == QProcess::NotRunning || updater.waitForFinished(10) || deadline.hasExpired())
                return false;
        }
        return true;
    }
    void letSteps(int upTo) {
        for (int i = 1; i <= upTo; ++i)
            WriteFile(path("step.go" + QString::number(i)), "");
    }
    void killStep() {
        bool ok = false;
        const int pid = ReadFile(path("step.pid")).trimmed().toInt(&ok);
        if (ok && pid > 0)
            ::kill(pid, SIGKILL);
        QFile::remove(path("step.pid"));
    }
    // Kills the updater once the list has reached the step, or after the delay when the
    // step is 0; true when it was killed before it ended by itself.
    bool killAt(int step, int delayMs) {
        QFile::remove(path("step.reached"));
        for (int i = 1; i <= 4; ++i)
            QFile::remove(path("step.go" + QString::number(i)));
        letSteps(step == 0 ? 4 : step - 1);
        QProcess updater;
        startUpdater(updater);
        if (step > 0) {
            waitForStep(step, updater);
        } else {
            updater.waitForFinished(delayMs);
        }
        const bool killed = updater.state() == QProcess::Running;
        updater.kill();
        updater.waitForFinished();
        killStep();
        return killed;
    }
    int runToEnd() {
        letSteps(4);
        QProcess updater;
        startUpdater(updater);
        if (!updater.waitForFinished(60000)) {
            updater.kill();
            updater.waitForFinished();
            return -1;
        }
        return updater.exitStatus() == QProcess::NormalExit ? updater.exitCode() : -1;
    }

    QTemporaryDir runtime;
    QByteArray newDorvanta;
    QMap<QString, QByteArray> oldFiles, newFiles;
};

TEST_F(KilledUpdateTest, TheNextRunLeavesOneWholeVersionWhereverTheUpdaterWasKilled) {
    const quint32 seed = qEnvironmentVariableIsSet("DV_KILL_SEED")
                             ? quint32(qEnvironmentVariableIntValue("DV_KILL_SEED"))
                             : QRandomGenerator::global()->generate();
    std::printf("kill seed: %u (DV_KILL_SEED repeats it)\n", seed);
    QRandomGenerator rng(seed);
    QStringList points;
    for (int round = 0; round < 3; ++round) {
        // The first kill leaves half the files new; the others hit a step of the list or a
        // moment of the run after a kill (often the restore of the package cut short).
        const int step = round == 0 ? 2 + int(rng.bounded(2)) : int(rng.bounded(5));
        const int delay = 2000 + int(rng.bounded(1500));
        points << (step > 0 ? QStringLiteral("step %1").arg(step) : QStringLiteral("%1 ms").arg(delay));
        killAt(step, delay);
    }
    SCOPED_TRACE(points.join(", ").toStdString());

    ASSERT_EQ(runToEnd(), 0) << logText().toStdString();
    const QMap<QString, QByteArray> files = programFiles();
    EXPECT_TRUE(files == oldFiles || files == newFiles) << logText().toStdString();
    // Let finish, the run installs the package whole.
    EXPECT_EQ(files, newFiles);
    IniFile ini(u.IniFileName);
    ASSERT_TRUE(ini.load());
    EXPECT_FALSE(ini.valueExists("Update", "AppPackageBackup"));
}

// SIGTERM while a command of the package runs: the command ends, the package is rolled back
// (its files as they were), and the updater ends by itself with the database whole, starting
// nothing.
TEST_F(KilledUpdateTest, ASignalInTheMiddleOfAPackageRollsItBackAndEnds) {
    QFile::remove(path("step.reached"));
    letSteps(1);
    QProcess updater;
    startUpdater(updater);
    ASSERT_TRUE(waitForStep(2, updater)) << logText().toStdString();
    EXPECT_EQ(programFiles()["Dorvanta"], newFiles["Dorvanta"]) << "half the package is in";
    ASSERT_EQ(::kill(pid_t(updater.processId()), SIGTERM), 0);
    letSteps(4);
    ASSERT_TRUE(updater.waitForFinished(10000)) << logText().toStdString();
    EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater.exitCode(), 0);

    EXPECT_EQ(programFiles(), oldFiles) << logText().toStdString();
    EXPECT_TRUE(logText().contains("Обновление прервано сигналом SIGTERM")) << logText().toStdString();
    IniFile ini(u.IniFileName);
    ASSERT_TRUE(ini.load());
    EXPECT_FALSE(ini.valueExists("Update", "AppPackageBackup"));
    EXPECT_FALSE(QFileInfo::exists(path("DVDLLUpd.rec"))) << "nothing is started on the way out";
    EXPECT_NO_THROW(fb::validateDatabase({}, tdb.path()));
    ASSERT_TRUE(u.DBConnect());
    EXPECT_EQ(dbVer(), "30000");
}

} // namespace

// The demo agency's database carries the folders the updater needs: it starts on it, with the
// folders in its program folder.
TEST(UpdaterOnTheDemo, StartsWithItsFoldersInTheProgramFolder) {
    dvtest::TempDatabase demo{{dvtest::demoDir()}};
    demo.db().detach();
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    ASSERT_TRUE(QFile::copy(DV_PROBE_FULL, app.filePath("Dorvanta")));
    QFile ini(app.filePath("Dorvanta.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(Win1251::encode("[DB]\r\nServer=\r\nDBName=" + demo.path() + "\r\n"));
    ini.close();
    upd::TUpdater u;
    EXPECT_EQ(u.Prepare(app.path()), QString());
    const QString folder = QDir(app.path()).absolutePath() + u'/';
    EXPECT_EQ(u.FilesPath, folder + "FILES/");
    EXPECT_EQ(u.UpdatePath, folder + "UPDATE/");
    EXPECT_EQ(u.BackupPath, folder + "BACKUP/");
    u.DBDisconnect();
}
