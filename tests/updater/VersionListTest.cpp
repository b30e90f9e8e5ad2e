/*
 * Tests two things: reading the main program's code and version from a file named "Dorvanta" in a
 * folder, and loading the newer versions from the VERSION table. The version-reading tests use
 * bare temporary folders and their own log file. The list tests use UpdaterFixture, insert rows
 * through exec, then build a TVersionList on the updater's transaction, call Load, and check its
 * flags and the order of its pairs.
 */
#include "UpdaterFixture.h"

#include "updater/UpdateLog.h"
#include "updater/VersionList.h"

#include "core/base/VersionList.h"

#include "support/Printers.h"

#include <QFile>

using namespace upd;

namespace {

// Each probe is copied in as "Dorvanta", the file GetAppVersionInfo reads. Both probes give the
// code "DVTEST" but different versions: 21407 and 30000.
TEST(UpdaterAppVersion, ReadsTheMainProgramBesideTheUpdater) {
    const struct {
        const char* probe;
        int version;
    } cases[] = {{DV_PROBE_FULL, 21407}, {DV_PROBE_SHORT, 30000}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(c.probe, dir.filePath("Dorvanta")));
        QString code;
        int version = -1;
        ASSERT_TRUE(GetAppVersionInfo(dir.path(), code, version)) << c.probe;
        EXPECT_EQ(code, "DVTEST");
        EXPECT_EQ(version, c.version) << c.probe;
    }
}

// The log is cleared first, so the checks see only these two entries. The first call finds no
// program and the second reads an unreadable version, and each logs its own error class.
TEST(UpdaterAppVersion, AMissingProgramOrABadVersionIsLogged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetUpdateLogFile(dir.filePath("Update.log"));
    ClearLog();
    QString code;
    int version = -1;
    EXPECT_FALSE(GetAppVersionInfo(dir.path(), code, version));
    ASSERT_TRUE(QFile::copy(DV_PROBE_BAD, dir.filePath("Dorvanta")));
    EXPECT_FALSE(GetAppVersionInfo(dir.path(), code, version));
    QFile log(dir.filePath("Update.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = Win1251::decode(log.readAll());
    EXPECT_TRUE(
        text.contains("Location=GetAppVersionInfo\r\nErrorClass=Exception\r\nMessage=File not found: " +
                      dir.filePath("Dorvanta")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Location=GetAppVersionInfo\r\nErrorClass=EConvertError\r\n"))
        << text.toStdString();
}

class VersionListTest : public UpdaterFixture {
protected:
    // critical defaults to 0 and note to an empty string, so rows added without them read back as
    // not critical.
    void addVersion(const char* code, int app, int db, int critical = 0, const char* note = "") {
        exec(QStringLiteral("INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER, CRITICAL, NOTE) VALUES ('%1', "
                            "%2, %3, %4, '%5')")
                 .arg(QLatin1String(code))
                 .arg(app)
                 .arg(db)
                 .arg(critical)
                 .arg(QString::fromUtf8(note)));
    }
    // Reduces the list to (app, db) pairs so that order can be checked in one comparison.
    std::vector<std::pair<int, int>> pairs(const TVersionList& list) {
        std::vector<std::pair<int, int>> out;
        for (const TVersionInfo& v : list.Items())
            out.emplace_back(v.AppVer, v.DbVer);
        return out;
    }
};

// With only the installed pair and an older row, the list is empty but CurrentListed is still
// true. That tells "nothing newer" apart from "installed pair not found".
TEST_F(VersionListTest, OnlyTheInstalledPairGivesAnEmptyListThatFoundIt) {
    addVersion("DVTEST", 20100, 30000);
    addVersion("DVTEST", 20000, 29000); // older
    TVersionList list(u.DBTransaction, "DVTEST", 20100, 30000);
    list.Load();
    EXPECT_FALSE(list.LoadFailed());
    EXPECT_TRUE(list.CurrentListed());
    EXPECT_EQ(list.Count(), 0);
}

// Rows go in out of order. The expected result is sorted by app version, then database version:
// 20100/30100, 20100/30200, 20200/30100. The OTHER row and the installed pair itself are left out.
TEST_F(VersionListTest, NewerVersionsComeInInstallOrder) {
    addVersion("DVTEST", 20100, 30000);
    addVersion("DVTEST", 20200, 30100, 1, "Новая форма заявки");
    addVersion("DVTEST", 20100, 30200); // database-only versions of one program version
    addVersion("DVTEST", 20100, 30100);
    addVersion("OTHER", 90000, 90000);
    TVersionList list(u.DBTransaction, "DVTEST", 20100, 30000);
    list.Load();
    ASSERT_FALSE(list.LoadFailed());
    EXPECT_TRUE(list.CurrentListed());
    EXPECT_EQ(pairs(list),
              (std::vector<std::pair<int, int>>{{20100, 30100}, {20100, 30200}, {20200, 30100}}));
    EXPECT_EQ(list[2].Critical, 1);
    EXPECT_EQ(list[2].Note, "Новая форма заявки");
    EXPECT_EQ(list[0].Critical, 0);
}

// Disconnecting before Load makes the read fail. OnLoadError sends the exception to the updater's
// log, and the list reports both the failure and an unfound installed pair.
TEST_F(VersionListTest, AFailedReadIsFlaggedAndLogged) {
    addVersion("DVTEST", 20200, 30100);
    ASSERT_TRUE(u.DBDisconnect());
    TVersionList list(u.DBTransaction, "DVTEST", 20100, 30000);
    list.OnLoadError = [](const std::exception& e) { WriteLog(QString(), &e, QStringLiteral("TVersionList.Load")); };
    list.Load();
    EXPECT_TRUE(list.LoadFailed());
    EXPECT_FALSE(list.CurrentListed());
    EXPECT_TRUE(logText().contains("Location=TVersionList.Load\r\nErrorClass=EFIBError\r\n"))
        << logText().toStdString();
}

} // namespace
