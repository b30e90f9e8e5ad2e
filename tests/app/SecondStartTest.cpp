// Two real starts of the program: the running one on the demo agency, and later starts that
// hand it what they were started with.
#include "support/TestDatabase.h"

#include "core/data/ProgramVersion.h"
#include "platform/FileVersionInfo.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

// A program folder with the probe as "Dorvanta", its ini file and a copy of the demo
// database; the user's runtime, data and configuration folders are the folder's own, so
// that the starts meet only each other.
class SecondStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(DV_MAIN_PROBE, path("Dorvanta")));
        ASSERT_TRUE(QFile::copy(dvtest::templateDatabase({dvtest::demoDir()}), path("demo.fdb")));
        QFile::setPermissions(path("demo.fdb"), QFile::ReadOwner | QFile::WriteOwner);
        QFile ini(path("Dorvanta.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[DB]\r\nDBName=demo.fdb\r\n");
        ini.close();
        for (const char* sub : {"runtime", "data", "config"})
            ASSERT_TRUE(QDir(dir.path()).mkdir(sub));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("DV_PROBE_RECORD", path("record.txt"));
    }
    void TearDown() override {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(10000);
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList record() const {
        QFile f(path("record.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    // Another start with these parameters, run to its end; its exit status.
    int startAgain(const QStringList& args) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(path("Dorvanta"), args);
        if (!second.waitForFinished(30000) || second.exitStatus() != QProcess::NormalExit)
            return -1;
        return second.exitCode();
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
    QProcess first;
};

} // namespace

TEST_F(SecondStartTest, LinkOfASecondStartOpensInTheRunningProgram) {
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(path("Dorvanta"), {"-login", "ADMIN", "-password", "admin"});
    ASSERT_TRUE(WaitFor([&] { return record().contains("started"); }, 120000))
        << "the first start did not get through its start-up: " << record().join(" | ").toStdString();

    EXPECT_EQ(startAgain({"dv://flat.id=120000045"}), 0);
    ASSERT_TRUE(WaitFor([&] { return record().size() >= 3; }, 30000)) << record().join(" | ").toStdString();
    EXPECT_EQ(record(),
              (QStringList{"started", "edit 3 120000045", "received dv://flat.id=120000045 minimized=0"}));

    // Without a link the running program only comes to the front.
    EXPECT_EQ(startAgain({}), 0);
    ASSERT_TRUE(WaitFor([&] { return record().size() >= 4; }, 30000)) << record().join(" | ").toStdString();
    EXPECT_EQ(record().mid(3), QStringList{"received  minimized=0"});
    // A parameter that is no link is not handed over either.
    EXPECT_EQ(startAgain({"-login"}), 0);
    ASSERT_TRUE(WaitFor([&] { return record().size() >= 5; }, 30000)) << record().join(" | ").toStdString();
    EXPECT_EQ(record().mid(4), QStringList{"received  minimized=0"});
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SecondStartTest, AutorunEndsAtOnce) {
    for (const char* first : {"-autorun", "-AUTORUN"}) {
        // Nothing runs and nothing is made: no log, no temporary folder, no lock.
        EXPECT_EQ(startAgain({first, "-login", "ADMIN", "-password", "admin"}), 0);
        EXPECT_FALSE(QFile::exists(path("Temp")));
        EXPECT_TRUE(QDir(path("runtime")).isEmpty());
    }
}

// `make run` starts the program on the demo database: the program's code and version must be
// the ones the demo lists, or the start goes to the restore or to a forced update.
TEST(DemoInstallation, ListsTheProgramsOwnVersion) {
    TFileVersionInfo info;
    info.Load(DV_MAIN_PROGRAM);
    const int number = ProgramVersionNumber(info.FileVersion());
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    fb::Transaction tr(tdb.db());
    fb::Query config(tr, "SELECT PARAM, VAL FROM CONFIG WHERE SECTION='VERSION'");
    config.open();
    QMap<QString, QString> values;
    while (config.next())
        values[config.field(0).asString()] = config.field(1).asString();
    EXPECT_EQ(values.value("APP_CODE"), info.InternalName());
    fb::Query version(tr, "SELECT COUNT(*) FROM VERSION WHERE APP_CODE=:APP_CODE AND APP_VER=:APP_VER AND "
                          "DB_VER=:DB_VER");
    version.setParam("APP_CODE", info.InternalName());
    version.setParam("APP_VER", number);
    version.setParam("DB_VER", values.value("DB_VER").toInt());
    version.open();
    ASSERT_TRUE(version.next());
    EXPECT_EQ(version.field(0).asInt(), 1)
        << "no VERSION row for " << info.InternalName().toStdString() << " " << number;
}
