/*
 * Exercises the updater's package handling against loopback servers: downloading a package after a
 * size query, reusing a kept package, refusing redirects, unpacking archives, backing up and
 * restoring the files a list names, running command lists and SQL scripts, and raising the
 * database version. PackageTest places every updater folder under the application folder and makes
 * the PackageServer the central server. CommandListTest adds a copy of a recording program as
 * "tool" and writes command lists for DoCMD. Each case clears the log first and then checks the
 * log text as well as the files on disk, because the log is where the updater reports each step
 * and each error.
 */
#include "UpdateTestSupport.h"
#include "UpdaterFixture.h"

#include "updater/UpdateLog.h"

#include "support/Printers.h"

#include <QDir>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace upd;
using namespace updtest;

namespace {

// An updater whose folders are set as the run sets them, with the loopback server as the
// central server.
class PackageTest : public UpdaterFixture {
protected:
    // The base fixture must run first: AppPath and UpdAppPath come from it, and every folder below
    // is built from them. PackageTempPath is the same folder as UpdAppPath, so the command lists
    // below put their inputs in UpdAppPath and name them through [TEMP_PATH].
    void SetUp() override {
        UpdaterFixture::SetUp();
        u.MainUrl = server.baseUrl();
        u.AppCode = "DVTEST";
        // Sent as the "user" field of each download request, which is checked as "20017" below.
        u.LastDbUserId = 20017;
        u.FilesPath = path("FILES/");
        u.UpdatePath = path("UPDATE/");
        u.BackupPath = path("BACKUP/");
        u.PackagePath = u.UpdatePath + "Files/";
        u.PackageLogPath = u.UpdatePath + "Logs/";
        u.PackageTempPath = u.UpdAppPath;
        // The captions the updater reports are collected here, so tests can compare them in order.
        // ClearLog empties the log, so each test's logText holds only what the test caused.
        u.OnOperation = [this](const QString& text) { operations << text; };
        ClearLog();
    }
    // Plain concatenation: the relative part is appended to AppPath as it is.
    QString path(const QString& relative) const { return u.AppPath + relative; }
    // Lists the entry names in a folder, hidden and system entries included, sorted by name and
    // without "." and "..". A folder that does not exist gives an empty list, which the tests use
    // to check that nothing was written.
    QStringList files(const QString& folder) const {
        QStringList out;
        const QDir dir(folder);
        for (const QFileInfo& fi :
             dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name))
            out << fi.fileName();
        return out;
    }
    // Masking a permission set with this value and comparing the result to it checks that all
    // three execute bits are set.
    QFileDevice::Permissions execBits() const {
        return QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    }

    // Records every request it serves, with its path, its multipart part names in order, the value
    // of each part, and the headers.
    PackageServer server;
    QStringList operations;
};

// App version 21500 with database version 0 asks for DVTEST_A21500.upd. The first request carries
// TABLE[GET_SIZE] and asks only for the size; the second is the same request without that part,
// and it fetches the body.
TEST_F(PackageTest, ADownloadAsksForTheSizeAndThenThePackage) {
    const QByteArray package = MakePackage("", "");
    server.add("DVTEST_A21500.upd", package);
    ASSERT_TRUE(u.GetFile("DVTEST", 21500, 0)) << logText().toStdString();
    EXPECT_EQ(ReadFile(u.PackagePath + "DVTEST_A21500.upd"), package);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, "/app/update/file_download.html");
    EXPECT_EQ(requests[0].partNames,
              QStringList({"server", "user", "TABLE[APP_CODE]", "TABLE[APP_VER]", "TABLE[GET_SIZE]"}));
    EXPECT_EQ(requests[1].partNames, QStringList({"server", "user", "TABLE[APP_CODE]", "TABLE[APP_VER]"}));
    EXPECT_EQ(requests[1].files.value("server"), "file");
    EXPECT_EQ(requests[1].files.value("user"), "20017");
    EXPECT_EQ(requests[1].files.value("TABLE[APP_CODE]"), "DVTEST");
    EXPECT_EQ(requests[1].files.value("TABLE[APP_VER]"), "21500");
    EXPECT_EQ(requests[1].headers.value("cache-control"), "no-cache");

    // A database package names only its database number.
    server.add("DVTEST_D30100.upd", package);
    // With version 0 for the application, TABLE[APP_VER] is dropped and TABLE[DB_VER] takes its
    // place, and the file name gets the D prefix.
    ASSERT_TRUE(u.GetFile("DVTEST", 0, 30100));
    EXPECT_EQ(server.requests().last().partNames,
              QStringList({"server", "user", "TABLE[APP_CODE]", "TABLE[DB_VER]"}));
}

// A package already in PackagePath is kept when the announced size matches it, and also when the
// server announces 0, even though "short" is not a real package. Only a different announced size
// makes the updater download it again and replace it.
TEST_F(PackageTest, AKeptPackageIsUsedWhenTheServerGivesItsSizeOrNone) {
    const QByteArray package = MakePackage("", "");
    const struct {
        const char* name;
        QByteArray kept;
        qint64 announced;
        bool downloaded;
    } cases[] = {
        {"same size", package, package.size(), false},
        {"server gives no size", "short", 0, false},
        {"other size", "short", package.size(), true},
    };
    // Each case gets a fresh server, so downloads() counts only that case's fetches, and MainUrl
    // is pointed at it.
    for (const auto& c : cases) {
        PackageServer s;
        s.add("DVTEST_D30100.upd", package);
        s.announce("DVTEST_D30100.upd", c.announced);
        u.MainUrl = s.baseUrl();
        WriteFile(u.PackagePath + "DVTEST_D30100.upd", c.kept);
        ASSERT_TRUE(u.GetFile("DVTEST", 0, 30100)) << c.name;
        EXPECT_EQ(s.downloads().size(), c.downloaded ? 1 : 0) << c.name;
        EXPECT_EQ(ReadFile(u.PackagePath + "DVTEST_D30100.upd"), c.downloaded ? package : c.kept) << c.name;
    }
}

// An HTTP 500 makes GetFile fail and leaves no partial file. The logged entry names the URL, an
// empty proxy ("Proxy=:0", because none is set), the location and the error class.
TEST_F(PackageTest, AFailedDownloadLeavesNoPackage) {
    const QByteArray package = MakePackage("", "");
    server.add("DVTEST_D30100.upd", package);
    server.fail("DVTEST_D30100.upd", 500);
    EXPECT_FALSE(u.GetFile("DVTEST", 0, 30100));
    EXPECT_FALSE(QFileInfo::exists(u.PackagePath + "DVTEST_D30100.upd"));
    EXPECT_TRUE(logText().contains("Ошибка при загрузке файла DVTEST_D30100.upd\r\nURL=" + server.baseUrl() +
                                   "app/update/file_download.html\r\nProxy=:0\r\nLocation=TfmMain.GetFile\r\n"
                                   "ErrorClass=EHttpError\r\nMessage=HTTP/1.1 500"))
        << logText().toStdString();

    // A body that is not the size the server announced is no package either.
    server.add("DVTEST_A21500.upd", package);
    // The announced size is 10 bytes more than the body, so the received body does not match and
    // is thrown away. The empty folder also shows that the earlier failed download left nothing
    // behind.
    server.announce("DVTEST_A21500.upd", package.size() + 10);
    EXPECT_FALSE(u.GetFile("DVTEST", 21500, 0));
    EXPECT_EQ(files(u.PackagePath), QStringList());
}

// A socket that listens on the second loopback host and is never accepted from: a
// connection attempt shows as one waiting in its queue.
class ListenerOnAnotherHost {
public:
    // The socket is non-blocking so that reached() returns at once. Port 0 lets the system choose
    // a port, which getsockname then reads back. If any step fails, m_port stays 0, and the test
    // asserts against that.
    ListenerOnAnotherHost() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000002); // 127.0.0.2
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~ListenerOnAnotherHost() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }
    // On this non-blocking socket, accept4 fails when no connection is waiting, so false means
    // nothing connected since the last call. A waiting connection is accepted and closed, so the
    // next case starts with an empty queue.
    bool reached() {
        const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return false;
        ::close(c);
        return true;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Packages come only over https from the host that was asked, whatever the server
// redirects to; the log goes only to its own address.
TEST_F(PackageTest, RedirectsLeadNowhereButTlsToTheSameHost) {
    ListenerOnAnotherHost other;
    ASSERT_GT(other.port(), 0);
    const QString port = QString::number(other.port());
    // Answers every request with a redirect to the current case's target. The handler captures the
    // case by reference and is replaced at the start of each pass.
    dvtest::LoopbackServer redirecting;
    const struct {
        const char* name;
        QString target;
        int status;
    } cases[] = {
        {"307 to another host", u"http://127.0.0.2:"_qs + port + u"/p.upd"_qs, 307},
        {"302 to another host over https", u"https://127.0.0.2:"_qs + port + u"/p.upd"_qs, 302},
        {"ftp", u"ftp://127.0.0.2:"_qs + port + u"/p.upd"_qs, 307},
        {"the same host over plain http", redirecting.baseUrl() + u"/elsewhere"_qs, 307},
    };
    for (const auto& c : cases) {
        redirecting.setHandler([&](const dvtest::LoopbackServer::Request&) {
            dvtest::LoopbackServer::Response r;
            r.status = c.status;
            r.headers.insert(QStringLiteral("Location"), c.target);
            return r;
        });
        // The loopback base URL has no trailing slash, and the updater appends request paths
        // straight onto MainUrl.
        u.MainUrl = redirecting.baseUrl() + u'/';
        ClearLog();
        // In every case the download fails, nothing lands in the package folder, and the log says
        // the redirect was refused.
        EXPECT_FALSE(u.GetFile("DVTEST", 21500, 0)) << c.name;
        EXPECT_EQ(files(u.PackagePath), QStringList()) << c.name;
        EXPECT_TRUE(logText().contains(QStringLiteral("is refused"))) << c.name << logText().toStdString();
        // Only the cases that point at the other host also try PostLog.
        if (c.target.contains(QStringLiteral("127.0.0.2"))) // the log may move within its own address
            EXPECT_FALSE(u.PostLog(1, 2)) << c.name;
        // Covers the https and ftp targets as well: the listener must have no queued connection
        // after any case.
        EXPECT_FALSE(other.reached()) << c.name << ": the other host receives nothing";
    }
    // The first server saw the requests, never a hop after them.
    ASSERT_FALSE(redirecting.requests().isEmpty());
    // No request ever asked for /elsewhere, so even the redirect to the same host over plain http
    // was not followed.
    for (const auto& r : redirecting.requests())
        EXPECT_NE(r.path, QStringLiteral("/elsewhere"));
}

// The archive holds an explicit directory entry, a 0755 script, a 0640 file inside a folder that
// has no entry of its own, and a file that replaces an existing one. The checks confirm that
// "data/" is created, that the script gets every execute bit, and that the 0640 file gets none and
// is not readable by others.
TEST_F(PackageTest, UnpackingRecreatesFoldersAndModeBitsAndOverwrites) {
    const QString package = path("p.upd");
    WriteFile(package, MakeZip({{"bin/", {}, 0755},
                                {"bin/tool", "#!/bin/sh\n", 0755},
                                {"data/new.txt", "new", 0640},
                                {"old.txt", "replaced", 0644}}));
    WriteFile(u.UpdAppPath + "old.txt", "old");
    ASSERT_TRUE(u.UnZipUpdFile(package, u.UpdAppPath)) << logText().toStdString();
    EXPECT_EQ(ReadFile(u.UpdAppPath + "bin/tool"), "#!/bin/sh\n");
    EXPECT_EQ(QFileInfo(u.UpdAppPath + "bin/tool").permissions() & execBits(), execBits());
    EXPECT_EQ(QFileInfo(u.UpdAppPath + "data/new.txt").permissions() & (execBits() | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_EQ(ReadFile(u.UpdAppPath + "old.txt"), "replaced");
    EXPECT_EQ(operations, QStringList({"Чтение файла обновлений..."}));
    EXPECT_TRUE(logText().startsWith("\r\nЧтение файла обновлений:\r\n\r\n")) << logText().toStdString();
    EXPECT_TRUE(logText().endsWith("OK\r\n"));
    // A package that unpacks successfully is kept.
    EXPECT_TRUE(QFileInfo::exists(package));
}

// Each archive has a good entry before the bad one. The empty target folder shows that every entry
// is checked before anything is extracted. The cases cover escaping through "..", backslashes,
// absolute and drive paths, and an entry marked as a symbolic link to an absolute path.
TEST_F(PackageTest, AnEntryOutsideThePackageFolderFailsThePackageBeforeAnythingIsWritten) {
    const struct {
        const char* name;
        ZipEntry entry;
    } cases[] = {
        {"parent", {"../x", "bad"}},          {"deeper parent", {"sub/../../x", "bad"}},
        {"Windows parent", {"..\\x", "bad"}}, {"absolute", {"/tmp/dv-updater-test-x", "bad"}},
        {"drive", {"C:/x", "bad"}},           {"symbolic link", {"link", "/etc/passwd", 0777, true}},
    };
    for (const auto& c : cases) {
        ClearLog();
        const QString package = path("p.upd");
        WriteFile(package, MakeZip({{"a.txt", "good"}, c.entry}));
        EXPECT_FALSE(u.UnZipUpdFile(package, u.UpdAppPath)) << c.name;
        EXPECT_EQ(files(u.UpdAppPath), QStringList()) << c.name;
        // These two checks look for a file written outside the target folder by an escaping entry.
        EXPECT_FALSE(QFileInfo::exists(u.TempPath + "x")) << c.name;
        EXPECT_FALSE(QFileInfo::exists("/tmp/dv-updater-test-x")) << c.name;
        // Refused packages are fetched again.
        EXPECT_FALSE(QFileInfo::exists(package)) << c.name;
        EXPECT_TRUE(logText().contains("Ошибка: Не удалось разархивировать файл обновлений " + package +
                                       " в папку " + u.UpdAppPath +
                                       "\r\nLocation=TfmMain.UnZipUpdFile\r\n"
                                       "ErrorClass=EZipError\r\n"))
            << c.name << logText().toStdString();
    }

    // Not an archive at all.
    WriteFile(path("p.upd"), "not a zip");
    // Input that is not an archive also fails, and the file is deleted as well.
    EXPECT_FALSE(u.UnZipUpdFile(path("p.upd"), u.UpdAppPath));
    EXPECT_FALSE(QFileInfo::exists(path("p.upd")));
}

// First checks the backup, then the restore of what the backup copied.
TEST_F(PackageTest, BackedUpFilesComeBackAndNewFilesGo) {
    WriteFile(path("Dorvanta"), "program 1");
    QFile::setPermissions(path("Dorvanta"), QFile::permissions(path("Dorvanta")) | execBits());
    WriteFile(path("lib/a.so"), "a1");
    WriteFile(path("lib/b.so"), "b1");
    WriteFile(path("lib/c.txt"), "c1");
    const QString backup = u.BackupPath + "DVSTD_A21407/";
    // A copy of an earlier attempt of a file that is new now must not come back.
    WriteFile(backup + "lib/new.so", "stale");
    const QString list = u.UpdAppPath + "backup.fls";
    // Shows how the list is parsed: lines end in CRLF, a backslash path with a wildcard matches
    // lib/a.so and lib/b.so but not lib/c.txt, a blank line is skipped, and the last entry names a
    // file that does not exist yet.
    WriteFile(list, "Dorvanta\r\nlib\\*.so\r\n\r\nlib/new.so\r\n");

    ASSERT_TRUE(u.BackupFiles(list, backup)) << logText().toStdString();
    // The stale lib/new.so is absent from the backup because the file is new in the program
    // folder; a backup holds only what existed there.
    EXPECT_EQ(files(backup), QStringList({"Dorvanta", "lib"}));
    EXPECT_EQ(files(backup + "lib"), QStringList({"a.so", "b.so"}));
    EXPECT_EQ(QFileInfo(backup + "Dorvanta").permissions() & execBits(), execBits());
    EXPECT_TRUE(logText().contains("Скопирован файл: lib/b.so\r\n"));
    EXPECT_TRUE(logText().contains("Новый файл: lib/new.so\r\n"));
    EXPECT_TRUE(logText().endsWith("OK\r\n"));

    // What the package did.
    WriteFile(path("Dorvanta"), "program 2");
    // The execute bits are removed so the restore has to bring them back along with the contents.
    QFile::setPermissions(path("Dorvanta"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    WriteFile(path("lib/a.so"), "a2");
    WriteFile(path("lib/new.so"), "new");
    ClearLog();
    ASSERT_TRUE(u.RestoreFiles(list, backup)) << logText().toStdString();
    EXPECT_EQ(ReadFile(path("Dorvanta")), "program 1");
    EXPECT_EQ(QFileInfo(path("Dorvanta")).permissions() & execBits(), execBits());
    EXPECT_EQ(ReadFile(path("lib/a.so")), "a1");
    EXPECT_EQ(ReadFile(path("lib/b.so")), "b1");
    // The file that was new at backup time is deleted, and the log says so.
    EXPECT_FALSE(QFileInfo::exists(path("lib/new.so")));
    EXPECT_TRUE(logText().startsWith("\r\nВосстановление файлов из папки " + backup + ":\r\n"));
    EXPECT_TRUE(logText().contains("Удалён файл: lib/new.so\r\n"));
}

// Each list makes the backup fail even when a good entry comes before or after the bad one, and
// the log then never ends in "OK".
TEST_F(PackageTest, AFileThatCannotBeBackedUpFailsTheBackupWhateverFollows) {
    const QString list = u.UpdAppPath + "backup.fls";
    const QString backup = u.BackupPath + "DVSTD_A21407/";
    WriteFile(path("Dorvanta"), "program 1");
    WriteFile(path("lib/a.so"), "a1");
    // A folder where the list names a file: it exists but cannot be copied.
    const struct {
        const char* list;
        const char* log;
    } cases[] = {
        {"lib\r\nDorvanta\r\n", "Ошибка: Не удалось скопировать файл lib в папку "},
        {"Dorvanta\r\n../outside.txt\r\n", "Ошибка: Путь вне папки программы: ../outside.txt\r\n"},
        {"/etc/passwd\r\n", "Ошибка: Путь вне папки программы: /etc/passwd\r\n"},
    };
    for (const auto& c : cases) {
        ClearLog();
        WriteFile(list, c.list);
        EXPECT_FALSE(u.BackupFiles(list, backup)) << c.list;
        EXPECT_TRUE(logText().contains(QString::fromUtf8(c.log))) << logText().toStdString();
        EXPECT_TRUE(logText().contains("Location=TfmMain.BackupFiles\r\n"));
        EXPECT_FALSE(logText().endsWith("OK\r\n")) << c.list;
    }

    ClearLog();
    WriteFile(list, "");
    // An empty list is a success and only logs that the list is empty; a list file that is missing
    // is a failure.
    EXPECT_TRUE(u.BackupFiles(list, backup));
    EXPECT_TRUE(logText().contains("Список файлов пуст\r\n"));
    EXPECT_FALSE(u.BackupFiles(u.UpdAppPath + "missing.fls", backup));
    EXPECT_TRUE(
        logText().contains("Ошибка: Не удалось прочитать данные из файла " + u.UpdAppPath + "missing.fls"));
}

// The recording program is copied in as "tool". The tests read what it recorded from tool.rec next
// to it.
class CommandListTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        ASSERT_TRUE(QFile::copy(DV_RECORDER, path("tool")));
    }
    // The list is written as UTF-8 with a byte order mark in front and run through DoCMD, whose
    // result is returned.
    bool run(const QString& commands) {
        WriteFile(u.UpdAppPath + "update.cmd", commands.toUtf8().prepend("\xEF\xBB\xBF"));
        return u.DoCMD(u.UpdAppPath + "update.cmd");
    }
};

// One list covers a caption, quoted paths with spaces (including a destination folder that does
// not exist yet), [FILES_PATH], a move, a blank line, and a program run. The program gets a quoted
// argument and the lower-case [dll_path], which is still replaced by DllPath.
TEST_F(CommandListTest, CopiesMovesRunsAndShowsCaptions) {
    WriteFile(u.UpdAppPath + "my file.txt", "quoted");
    WriteFile(u.UpdAppPath + "m.txt", "moved");
    WriteFile(u.UpdAppPath + "plain.txt", "plain");
    ASSERT_TRUE(run("//  Копирование файлов  \r\n"
                    "CopyFile \"[TEMP_PATH]my file.txt\" \"[APP_PATH]new dir/my file.txt\"\r\n"
                    "CopyFile [TEMP_PATH]plain.txt [FILES_PATH]plain.txt\r\n"
                    "MoveFile [TEMP_PATH]m.txt [APP_PATH]m.txt\r\n"
                    "\r\n"
                    "[APP_PATH]tool --no-stdin \"two words\" [dll_path]\r\n"))
        << logText().toStdString();
    EXPECT_EQ(ReadFile(path("new dir/my file.txt")), "quoted");
    EXPECT_EQ(ReadFile(u.FilesPath + "plain.txt"), "plain");
    EXPECT_EQ(ReadFile(path("m.txt")), "moved");
    EXPECT_FALSE(QFileInfo::exists(u.UpdAppPath + "m.txt"));
    EXPECT_EQ(WaitForRecord(path("tool")),
              "arg:--no-stdin\narg:two words\narg:" + u.DllPath + "\nstdin:|end\n");
    EXPECT_TRUE(operations.contains("Копирование файлов..."));
    // The DLL folder counts only when named in capitals.
    EXPECT_FALSE(u.DllFlag);
    EXPECT_TRUE(logText().contains("MoveFile " + u.UpdAppPath + "m.txt " + path("m.txt") + "\r\n"));
    // There are four OK lines, one for each command: two copies, the move and the program.
    // Captions and the blank line produce none, and CommandIndex also ends at 4.
    EXPECT_EQ(logText().count("\r\nOK\r\n"), 4) << logText().toStdString();
    EXPECT_EQ(u.CommandIndex, 4);

    // Captions alone run nothing.
    ClearLog();
    // The caption text is trimmed and "..." is appended to it; the earlier "//  Копирование файлов
    // " was reported as "Копирование файлов...".
    ASSERT_TRUE(run("//Шаг 1\r\n//Шаг 2\r\n"));
    EXPECT_FALSE(logText().contains("OK"));
    EXPECT_EQ(operations.last(), "Шаг 2...");

    WriteFile(u.UpdAppPath + "a.dll", "dll");
    ASSERT_TRUE(run("CopyFile [TEMP_PATH]a.dll [DLL_PATH]a.dll\r\n")) << logText().toStdString();
    EXPECT_TRUE(u.DllFlag);
    EXPECT_EQ(ReadFile(u.DllPath + "a.dll"), "dll");
}

// Every bad line is followed by a tool run that passes "after". tool.rec is removed before each
// case, so a record without "after" shows that the list stopped at the failure. -1 marks a
// malformed line or a path outside the program folders, 3 is the program's own exit status, and 2
// and 17 equal the Linux errno values ENOENT and EEXIST.
TEST_F(CommandListTest, AFailingCommandStopsTheListWithItsCode) {
    WriteFile(u.UpdAppPath + "a.txt", "a");
    WriteFile(path("exists.txt"), "e");
    const struct {
        const char* line;
        const char* log;
    } cases[] = {
        {"CopyFile [TEMP_PATH]a.txt", "(код=-1)\r\nLocation=TfmMain.DoCopyFile"},
        {"CopyFile \"[TEMP_PATH]a.txt [APP_PATH]b.txt", "(код=-1)\r\nLocation=TfmMain.DoCopyFile"},
        {"CopyFile [TEMP_PATH]missing.txt [APP_PATH]b.txt", "(код=2)\r\nLocation=TfmMain.DoCopyFile"},
        {"MoveFile [TEMP_PATH]a.txt [APP_PATH]exists.txt", "(код=17)\r\nLocation=TfmMain.DoMoveFile"},
        {"[APP_PATH]no-such-program", "(код=2)\r\nLocation=TfmMain.DoCMD"},
        {"[APP_PATH]tool --no-stdin --exit=3", "(код=3)\r\nLocation=TfmMain.DoCMD"},
        // Only "SQL" in capitals names a script: this is a program "sql".
        {"sql [TEMP_PATH]a.txt", "(код=2)\r\nLocation=TfmMain.DoCMD"},
        // Files stay inside the folders of the program.
        {"CopyFile [TEMP_PATH]a.txt /tmp/dv-updater-test-x", "(код=-1)\r\nLocation=TfmMain.DoCopyFile"},
        {"CopyFile [TEMP_PATH]a.txt [APP_PATH]../dv-updater-test-x",
         "(код=-1)\r\nLocation=TfmMain.DoCopyFile"},
        {"MoveFile /etc/hostname [APP_PATH]x", "(код=-1)\r\nLocation=TfmMain.DoMoveFile"},
    };
    for (const auto& c : cases) {
        ClearLog();
        QFile::remove(path("tool.rec"));
        EXPECT_FALSE(run(QString::fromUtf8(c.line) + "\r\n[APP_PATH]tool --no-stdin after\r\n")) << c.line;
        EXPECT_TRUE(logText().contains("Ошибка при выполнении команды " + QString::fromUtf8(c.log)))
            << c.line << "\n"
            << logText().toStdString();
        EXPECT_FALSE(ReadFile(path("tool.rec")).contains("after")) << c.line;
    }
    // After all cases, nothing was written outside the folders and the existing destination of the
    // refused move is unchanged.
    EXPECT_FALSE(QFileInfo::exists("/tmp/dv-updater-test-x"));
    EXPECT_FALSE(QFileInfo::exists(u.AppPath + "../dv-updater-test-x"));
    EXPECT_EQ(ReadFile(path("exists.txt")), "e");
}

// The second script fails on its second statement. The log names that statement after "SQL=" and
// has no ErrorClass line. The count of 1 shows the script's first insert was undone, and the
// missing tool.rec shows the list stopped.
TEST_F(CommandListTest, ScriptsChangeTheDatabaseAndAFailedStatementIsLogged) {
    WriteFile(u.UpdAppPath + "ok.sql", "CREATE TABLE T_PKG (ID INTEGER);\n"
                                       "INSERT INTO T_PKG (ID) VALUES (7);\n");
    ASSERT_TRUE(run("SQL [TEMP_PATH]ok.sql\r\n")) << logText().toStdString();
    EXPECT_EQ(value("SELECT ID FROM T_PKG"), "7");

    WriteFile(u.UpdAppPath + "bad.sql", "INSERT INTO T_PKG (ID) VALUES (8);\n"
                                        "INSERT INTO NO_SUCH_TABLE VALUES (1);\n");
    ClearLog();
    EXPECT_FALSE(run("SQL [TEMP_PATH]bad.sql\r\n[APP_PATH]tool --no-stdin after\r\n"));
    EXPECT_TRUE(logText().contains("SQL=INSERT INTO NO_SUCH_TABLE VALUES (1)\r\nMessage="))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains("Location=TfmMain.SQLScript\r\n"));
    EXPECT_FALSE(logText().contains("ErrorClass="));
    // The failed script's own statements went with it.
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_PKG"), "1");
    EXPECT_FALSE(QFileInfo::exists(path("tool.rec")));
}

// The gauge moves with every statement of a script, within the script's share of its step.
TEST_F(CommandListTest, ScriptsMoveTheGaugePerStatement) {
    WriteFile(u.UpdAppPath + "four.sql", "CREATE TABLE T_GAUGE (ID INTEGER);\n"
                                         "INSERT INTO T_GAUGE (ID) VALUES (1);\n"
                                         "INSERT INTO T_GAUGE (ID) VALUES (2);\n"
                                         "INSERT INTO T_GAUGE (ID) VALUES (3);\n");
    QList<double> positions;
    u.OnProgress = [&](double position) { positions << position; };
    ASSERT_TRUE(run("SQL [TEMP_PATH]four.sql\r\n[APP_PATH]tool --no-stdin\r\n")) << logText().toStdString();
    // With two commands, each step spans 50. The script's four statements each advance 50/4 =
    // 12.5, going from 0 to 50, and 50 is reported once more for the program step.
    EXPECT_EQ(positions, (QList<double>{0, 12.5, 25, 37.5, 50, 50}));
}

// ChangeDBVer only updates the existing CONFIG row. Once the row is deleted, the call fails and
// logs its location instead of creating the row.
TEST_F(PackageTest, TheDatabaseVersionIsRaisedOnlyWhereItsRowIs) {
    ASSERT_TRUE(u.ChangeDBVer(30100)) << logText().toStdString();
    EXPECT_EQ(value("SELECT VAL FROM CONFIG WHERE SECTION = 'VERSION' AND PARAM = 'DB_VER'"), "30100");
    exec("DELETE FROM CONFIG WHERE SECTION = 'VERSION' AND PARAM = 'DB_VER'");
    EXPECT_FALSE(u.ChangeDBVer(30200));
    EXPECT_TRUE(logText().contains("Location=TfmMain.ChangeDBVer\r\n"));
}

} // namespace
