/*
 * Tests that IniFile reads and rewrites ini files in the line endings and encodings other editors
 * leave, and that TProgramSettings fills its fields from the program's ini, the dev.ini beside it
 * and config lookups. Helpers write raw bytes into temporary folders, so each test starts from a
 * known file and can compare the exact bytes written back. The SettingsFiles fixture points the
 * settings at a program file in its own temporary folder. Afterwards it turns off the global
 * error-sending and slow-connection switches, which the settings code sets and which outlive each
 * settings object.
 */
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/ProgramSettings.h"
#include "platform/IniFile.h"
#include "platform/Win1251.h"
#include "support/Printers.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An unreadable or missing file gives an empty array, so a byte comparison against expected
// content fails instead of throwing.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test goes on,
// and later checks report the missing file.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An ini file as Notepad on Windows leaves it: CR LF, Windows-1251, loose blanks.
const QByteArray kWindowsIni = Win1251::encode(QStringLiteral(
    "; настройки\r\n"
    "[db]\r\n"
    "  server = srv \r\n"
    "DBName=\"C:\\Базы\\Dorva.FDB\"\r\n"
    "\r\n"
    "[Web]\r\n"
    "ReadTimeOut=abc\r\n"
    "junk line\r\n"));

} // namespace

// Lookups ignore letter case in both section and key ("DB" finds "[db]", "DBNAME" finds "DBName").
// Blanks around keys and values are trimmed, and enclosing double quotes are dropped. Text such as
// "abc" comes back as stored, while an absent key or section returns the given default. A line
// with no "=" is not a key.
TEST(IniFile, ReadsWhatWindowsWrote) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Dorvanta.ini");
    writeBytes(path, kWindowsIni);
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("DB", "Server"), "srv");
    EXPECT_EQ(ini.readString("DB", "DBNAME"), "C:\\Базы\\Dorva.FDB");
    EXPECT_EQ(ini.readString("Web", "ReadTimeOut", "x"), "abc");
    EXPECT_EQ(ini.readString("Web", "ConnectTimeOut", "10000"), "10000");
    EXPECT_EQ(ini.readString("Update", "LastDbBackupFile", "none"), "none");
    EXPECT_TRUE(ini.sectionExists("WEB"));
    EXPECT_FALSE(ini.valueExists("Web", "junk line"));

    // A file that does not exist loads as an empty ini rather than failing.
    IniFile missing(dir.filePath("none.ini"));
    EXPECT_TRUE(missing.load()) << "a missing file reads as empty";
    EXPECT_FALSE(missing.sectionExists("DB"));

    // A folder path cannot be read as a file, so load reports failure.
    IniFile unreadable(dir.path());
    EXPECT_FALSE(unreadable.load());
}

// Each write or delete goes straight to disk, as the byte comparison without any save call shows.
// The expected bytes trace the rules. A new key goes after the last key of its section, before the
// blank line. A key written in other letter case replaces the existing line under the file's own
// spelling ("readtimeout" becomes "ReadTimeOut=60000"). A new section is appended at the end. The
// deleted "server" line disappears. The comment, the junk line, CR LF and Windows-1251 all
// survive. Deleting a key that is not there still returns true.
TEST(IniFile, WritesKeepTheRestOfTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Dorvanta.ini");
    writeBytes(path, kWindowsIni);
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    ASSERT_TRUE(ini.writeString("DB", "User", "SYSDBA"));
    ASSERT_TRUE(ini.writeString("web", "readtimeout", "60000"));
    ASSERT_TRUE(ini.writeString("Update", "LastDbBackupFile", "DB 01.02.2024.bkp"));
    ASSERT_TRUE(ini.deleteKey("DB", "Server"));
    EXPECT_TRUE(ini.deleteKey("DB", "NoSuchKey"));

    EXPECT_EQ(readBytes(path), Win1251::encode(QStringLiteral(
                                   "; настройки\r\n"
                                   "[db]\r\n"
                                   "DBName=\"C:\\Базы\\Dorva.FDB\"\r\n"
                                   "User=SYSDBA\r\n"
                                   "\r\n"
                                   "[Web]\r\n"
                                   "ReadTimeOut=60000\r\n"
                                   "junk line\r\n"
                                   "[Update]\r\n"
                                   "LastDbBackupFile=DB 01.02.2024.bkp\r\n")));

    // Loading from a folder that does not exist succeeds as empty, but the write fails because the
    // folder is not created, and errorString then explains why.
    IniFile created(dir.filePath("new/none.ini"));
    ASSERT_TRUE(created.load());
    EXPECT_FALSE(created.writeString("DB", "Server", "srv")) << "the folder does not exist";
    EXPECT_FALSE(created.errorString().isEmpty());
}

// CR-only, LF-only and UTF-8 files with a byte-order mark must read alike. After a write and a
// fresh load, the Cyrillic value and the old keys come back intact. This shows the writer keeps
// the encoding it detected. The mark is present afterwards exactly when it was before.
TEST(IniFile, ReadsOtherEditorsLineEndsAndUtf8) {
    const QByteArray utf8Bom("\xEF\xBB\xBF");
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"CR only", Win1251::encode(QStringLiteral("[DB]\rServer=srv\rDBName=C:\\Базы\\Dorva.FDB\r"))},
        {"LF only", Win1251::encode(QStringLiteral("[DB]\nServer=srv\nDBName=C:\\Базы\\Dorva.FDB\n"))},
        {"UTF-8 with its mark", utf8Bom + QStringLiteral("[DB]\r\nServer=srv\r\nDBName=C:\\Базы\\Dorva.FDB\r\n").toUtf8()},
    };
    for (const auto& f : files) {
        // Adds the case name to every failure reported in this iteration, so the failing file kind
        // is visible.
        SCOPED_TRACE(f.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("Dorvanta.ini");
        writeBytes(path, f.bytes);
        IniFile ini(path);
        ASSERT_TRUE(ini.load());
        EXPECT_EQ(ini.readString("DB", "Server"), "srv");
        EXPECT_EQ(ini.readString("DB", "DBName"), "C:\\Базы\\Dorva.FDB");
        ASSERT_TRUE(ini.writeString("DB", "User", "Пётр"));
        IniFile again(path);
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again.readString("DB", "User"), "Пётр");
        EXPECT_EQ(again.readString("DB", "Server"), "srv");
        EXPECT_EQ(readBytes(path).startsWith(utf8Bom), f.bytes.startsWith(utf8Bom)) << "written back as it was read";
    }
}

// A CR or LF in a value, key or section name would let a single write add lines of its own, such
// as a new section. Each such write is refused with a reason in errorString. Both the file on disk
// and the loaded values stay exactly as they were.
TEST(IniFile, ALineBreakIsNeverWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Dorvanta.ini");
    writeBytes(path, kWindowsIni);
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    for (const char* value : {"x\r\n[Evil]\r\nServer=other", "a\nb", "a\rb"}) {
        EXPECT_FALSE(ini.writeString("DB", "Server", value)) << value;
        EXPECT_FALSE(ini.errorString().isEmpty());
    }
    EXPECT_FALSE(ini.writeString("DB", "Key\nServer", "x"));
    EXPECT_FALSE(ini.writeString("DB]\n[Evil", "Key", "x"));
    EXPECT_EQ(readBytes(path), kWindowsIni) << "the file is untouched";
    EXPECT_EQ(ini.readString("DB", "Server"), "srv");
}

namespace {

// Gives each test a fresh settings object whose program file lives in a temporary folder, so the
// ini and dev.ini it reads are only the ones the test writes.
class SettingsFiles : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test before any file is written when no temporary folder could be
    // made.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        s.setProgramFile(dir.filePath("Dorvanta"));
    }
    // Both switches are global, set through dev.ini's NoSendError and the INTERNET config, so they
    // are reset here or they would leak into later tests.
    void TearDown() override {
        SetNoSendError(false);
        SetSlowInternetParts(false);
    }

    // Encodes as Windows-1251 to match the files the tests imitate.
    void writeIni(const QString& name, const QString& text) {
        writeBytes(dir.filePath(name), Win1251::encode(text));
    }

    QTemporaryDir dir;
    TProgramSettings s;
};

} // namespace

// setProgramFile derives everything from one path: the folder with a trailing slash, the ini as
// the program file name plus ".ini", and dev.ini in the same folder. The program file itself need
// not exist.
TEST_F(SettingsFiles, ProgramFileNamesTheIniBesideIt) {
    EXPECT_EQ(s.ProgramFolder, dir.path() + "/");
    EXPECT_EQ(s.IniFileName, dir.path() + "/Dorvanta.ini");
    EXPECT_EQ(s.DevIniFileName(), dir.path() + "/dev.ini");
}

// With neither file present, both loads succeed and every field keeps its default. There is no
// server, so the connection string is just the database file name and network mode stays off.
// Country "2" picks the matching built-in main address.
TEST_F(SettingsFiles, NoFilesGiveTheDefaults) {
    s.setCountry("2");
    EXPECT_TRUE(s.LoadIni());
    EXPECT_TRUE(s.LoadDevIni());
    EXPECT_EQ(s.ConnectionString, "Dorva.FDB");
    EXPECT_EQ(s.DbServer, "");
    EXPECT_EQ(s.DbUser, "SYSDBA");
    EXPECT_EQ(s.DbPassword, "");
    EXPECT_FALSE(s.NetworkMode);
    EXPECT_FALSE(s.DevIniMode);
    EXPECT_EQ(s.ConnectTimeOut, 10000);
    EXPECT_EQ(s.ReadTimeOut, 120000);
    EXPECT_EQ(s.MainUrl, TProgramSettings::BuiltInMainUrl(2));
    EXPECT_EQ(s.ServerBaseUrl, "https://sync.dorvanta.kz/");
    EXPECT_EQ(s.ApiBaseUrl, "https://api.dorvanta.kz/");
    EXPECT_EQ(s.LocalChangesTimerInterval, 60000);
    EXPECT_EQ(s.MlsTimerInterval, 5400000);
    EXPECT_EQ(s.DevSendPart, 0);
}

// A server turns the connection string into "server:path" and sets network mode. dev.ini's
// IsNetVersion=False cannot clear it again. A ReadTimeOut of "x" is not a number, so the default
// 120000 stays while ConnectTimeOut takes 5000.
TEST_F(SettingsFiles, AServerMakesANetworkConnection) {
    writeIni("Dorvanta.ini", "[DB]\r\nServer=srv\r\nDBName=/var/lib/dv/Dorva.FDB\r\nUser=SYSDBA\r\nPassword=secret\r\n"
                             "[Web]\r\nConnectTimeOut=5000\r\nReadTimeOut=x\r\n");
    // dev.ini cannot take network mode away from a configured server.
    writeIni("dev.ini", "[Common]\r\nIsNetVersion=False\r\n");
    EXPECT_TRUE(s.LoadIni());
    EXPECT_TRUE(s.LoadDevIni());
    EXPECT_EQ(s.ConnectionString, "srv:/var/lib/dv/Dorva.FDB");
    EXPECT_TRUE(s.NetworkMode);
    EXPECT_EQ(s.DbPassword, "secret");
    EXPECT_EQ(s.ConnectTimeOut, 5000);
    EXPECT_EQ(s.ReadTimeOut, 120000);
}

// IsNetVersion=1 turns network mode on even with no server. The "sync." and "api." labels are
// inserted after the scheme of MainURL, keeping port and path. Timer values are given in seconds:
// LocalChanges=5 becomes 5000, and "Own=x" keeps 1800000. MLS=3000000 times 1000 exceeds the int
// range, so it is capped at the maximum. SendPart=0 means no override.
TEST_F(SettingsFiles, DevIniOverridesAddressKeyBatchesAndTimers) {
    writeIni("dev.ini", "[Web]\r\nMainURL=https://test.example.org:8443/dv/\r\nSendPart=0\r\nSmallPart=20\r\n"
                        "[Common]\r\nSKEY=ABC-123\r\nNoSendError=True\r\nIsNetVersion=1\r\n"
                        "[SyncTimer]\r\nLocalChanges=5\r\nOwn=x\r\nMLS=3000000\r\n");
    // The start-up order: the slow connection's sizes first, dev.ini's over them.
    s.applyConfigPaths([](const QString& section, const QString&) { return section == "INTERNET" ? "True" : ""; });
    EXPECT_TRUE(s.LoadIni());
    EXPECT_TRUE(s.LoadDevIni());
    EXPECT_TRUE(s.DevIniMode);
    EXPECT_TRUE(s.NetworkMode);
    EXPECT_EQ(TransferParts().Send, 50) << "SendPart=0 keeps the slow connection's size";
    EXPECT_EQ(TransferParts().Small, 20);
    EXPECT_EQ(TransferParts().Medium, 300);
    EXPECT_EQ(s.ServerBaseUrl, "https://sync.test.example.org:8443/dv/");
    EXPECT_EQ(s.ApiBaseUrl, "https://api.test.example.org:8443/dv/");
    EXPECT_EQ(s.FixedWorkstationKey, "ABC-123");
    EXPECT_TRUE(s.NoSendError);
    EXPECT_EQ(s.DevSendPart, 0);
    EXPECT_EQ(s.DevSmallPart, 20);
    EXPECT_EQ(s.LocalChangesTimerInterval, 5000);
    EXPECT_EQ(s.OwnTimerInterval, 1800000);
    EXPECT_EQ(s.MlsTimerInterval, std::numeric_limits<int>::max()) << "too long an interval is capped, not wrapped";
    EXPECT_EQ(s.MyAgencyTimerInterval, 1800000);
}

// The label and a dot go right after "://", keeping port and path. Text without a scheme, and
// empty text, come back unchanged.
TEST(ProgramSettings, HostLabel) {
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"http://dorvanta.ru/", "http://sync.dorvanta.ru/"},
        {"https://dorvanta.ru", "https://sync.dorvanta.ru"},
        {"http://10.0.0.5:8080/dv/", "http://sync.10.0.0.5:8080/dv/"},
        {"dorvanta.ru", "dorvanta.ru"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddHostLabel(c.url, "sync"), c.expected) << c.url;
}

// The pending backup name starts empty when the key is absent. Setting it writes the ini without
// losing the existing DB section, so a later LoadIni still finds the server.
TEST_F(SettingsFiles, PendingBackupFileGoesThroughTheIni) {
    writeIni("Dorvanta.ini", "[DB]\r\nServer=srv\r\n");
    EXPECT_EQ(s.PendingDbBackupFile(), "");
    ASSERT_TRUE(s.SetPendingDbBackupFile("/backup/DB 2024.bkp"));
    EXPECT_EQ(s.PendingDbBackupFile(), "/backup/DB 2024.bkp");
    EXPECT_TRUE(s.LoadIni());
    EXPECT_EQ(s.DbServer, "srv");
}

// Lookups for keys missing from the map return empty text, which each field treats as absent.
// AGENCY_ID "17" parses, while DB_VER "x" falls back to 0. LAST_DB_BACKUP is read as
// day.month.year text. No COUNTRY entry gives 1. A blank FILES entry gives the program folder plus
// "FILES/", and BACKUP gains a trailing slash.
TEST_F(SettingsFiles, ConfigValuesTakeTheirDefaults) {
    QMap<QString, QString> config{
        {"COMMON/AGENCY_ID", "17"},         {"VERSION/APP_CODE", "DV"},      {"VERSION/DB_VER", "x"},
        {"COMMON/LAST_DB_BACKUP", "05.03.2024"}, {"DIRECTORIES/FILES", "   "}, {"DIRECTORIES/BACKUP", "/srv/backup"},
        {"PROXY/HOST", "proxy"},            {"PROXY/PORT", "3128"},          {"INTERNET/SLOW", "True"},
    };
    auto lookup = [&](const QString& section, const QString& param) { return config.value(section + "/" + param); };
    s.applyConfig(lookup);
    s.applyConfigPaths(lookup);
    EXPECT_EQ(s.AgencyId, 17);
    EXPECT_EQ(s.AppCode, "DV");
    EXPECT_EQ(s.DbVersion, 0);
    EXPECT_EQ(s.LastDbBackup, QDate(2024, 3, 5));
    EXPECT_EQ(s.Country, 1);
    EXPECT_EQ(s.FilesFolder, s.ProgramFolder + "FILES/");
    EXPECT_EQ(s.BackupFolder, "/srv/backup/");
    EXPECT_EQ(s.ProxyHost, "proxy");
    EXPECT_EQ(s.ProxyPort, 3128);
    EXPECT_TRUE(s.SlowConnection);

    // App set "2" turns simplified address mode on and "1" turns it off, so the call overwrites
    // the flag both ways.
    s.setAppSet("2");
    EXPECT_TRUE(s.SimplifiedAddressMode);
    s.setAppSet("1");
    EXPECT_FALSE(s.SimplifiedAddressMode);
}
