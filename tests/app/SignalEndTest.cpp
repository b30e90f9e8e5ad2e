// The program ended by the signals of a logout (SIGTERM), of Ctrl+C (SIGINT) and of a closed
// terminal (SIGHUP): at its login dialog, and with the main window showing a list.
#include "support/DemoIds.h"
#include "support/TestDatabase.h"

#include "platform/SingleInstance.h"
#include "platform/Win1251.h"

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

#include <csignal>
#include <functional>

namespace {

bool PollFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A program folder with the program, its ini files and a copy of the demo database; the
// user's runtime, data and configuration folders are the folder's own.
class SignalEndTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(DV_SIGNAL_PROBE, path("Dorvanta")));
        ASSERT_TRUE(QFile::copy(dvtest::templateDatabase({dvtest::demoDir()}), path("demo.fdb")));
        QFile::setPermissions(path("demo.fdb"), QFile::ReadOwner | QFile::WriteOwner);
        write("Dorvanta.ini", "[DB]\r\nDBName=demo.fdb\r\n");
        // Nothing leaves the computer.
        write("dev.ini", "[Common]\r\nNoSendError=1\r\n[Web]\r\nMainURL=http://127.0.0.1:9/\r\n");
        for (const char* sub : {"runtime", "data", "config"})
            ASSERT_TRUE(QDir(dir.path()).mkdir(sub));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("DV_PROBE_RECORD", path("record.txt"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& text) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }
    // The program catches SIGHUP once it watches the ending signals (nothing else does).
    bool watchesSignals() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(program.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGHUP - 1)) & 1;
        return false;
    }

    // Sends the signal; the program must end by itself with status 0, having logged it once,
    // and leave the lock and the database free.
    void expectCleanEndOn(int signal, const char* name) {
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        // Ending is what is checked, not its speed: a loaded machine may take a while.
        ASSERT_TRUE(program.waitForFinished(60000)) << "still running 60 s after " << name;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(read("Error.log").count(QStringLiteral("Программа завершена по сигналу %1").arg(name)), 1)
            << read("Error.log").toStdString();

        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path("runtime")));
        {
            platform::SingleInstanceLock lock(QStringLiteral("Dorvanta"));
            EXPECT_TRUE(lock.TryAcquire()) << "a new start takes the lock";
        }
        qputenv("XDG_RUNTIME_DIR", runtime);

        fb::Database db;
        db.attach(fb::ConnectParams{path("demo.fdb")});
        fb::Transaction tr(db);
        fb::Query q(tr, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND "
                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        q.open();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.field(0).asInt(), 0) << "no other attachment is left";
    }

    static QVariant scalar(const QString& database, const QString& sql) {
        fb::Database db;
        db.attach(fb::ConnectParams{database});
        fb::Transaction tr(db);
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }

    QTemporaryDir dir;
    QProcess program;
};

const char* signalName(int signal) {
    return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
}

TEST_P(SignalEndTest, AtTheLoginDialogTheProgramEnds) {
    program.start(path("Dorvanta"));
    ASSERT_TRUE(program.waitForStarted());
    // From here on a signal is heard; the login dialog takes it when it opens, if not before.
    ASSERT_TRUE(PollFor([&] { return watchesSignals(); }, 60000));
    expectCleanEndOn(GetParam(), signalName(GetParam()));
}

TEST_P(SignalEndTest, WithTheMainWindowAndAListTheProgramEndsAsItsExitDoes) {
    program.start(path("Dorvanta"), {"-login", "ADMIN", "-password", "admin"});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(PollFor([&] { return read("record.txt").contains("started") || program.state() != QProcess::Running; },
                        120000));
    ASSERT_EQ(program.state(), QProcess::Running) << read("Error.log").toStdString();
    expectCleanEndOn(GetParam(), signalName(GetParam()));
}

// A new client and a new flat, typed into and never saved, and a flat with a change not saved:
// the signal leaves neither new row behind (they were written when the windows opened) and the
// flat as it was.
TEST_P(SignalEndTest, WithEditWindowsOpenTheUnsavedIsDropped) {
    using dvtest::demo::kFlat1;
    QProcessEnvironment env = program.processEnvironment();
    env.insert("DV_PROBE_EDITORS", QString::number(kFlat1));
    program.setProcessEnvironment(env);
    program.start(path("Dorvanta"), {"-login", "IVANOV", "-password", "agent1"});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(PollFor([&] { return read("record.txt").contains("editors") || program.state() != QProcess::Running; },
                        120000));
    ASSERT_EQ(program.state(), QProcess::Running) << read("Error.log").toStdString();
    const QStringList line = read("record.txt").section("editors", 1).trimmed().split(' ');
    ASSERT_EQ(line.size(), 3) << read("record.txt").toStdString();
    const qint64 client = line[0].toLongLong(), flat = line[1].toLongLong();
    const QString column = line[2];
    ASSERT_GT(client, 0);
    ASSERT_GT(flat, 0);
    ASSERT_FALSE(column.isEmpty()) << "something was typed into the flat";

    expectCleanEndOn(GetParam(), signalName(GetParam()));
    const QString db = path("demo.fdb");
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID=%1").arg(client)).toInt(), 0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(flat)).toInt(), 0);
    const QString flatValue = QStringLiteral("SELECT %1 FROM FLAT WHERE ID=%2").arg(column).arg(kFlat1);
    // A copy of its own: the template is shared with the other processes of the tests, and an
    // attachment by one of them keeps every other engine instance out of the file.
    const dvtest::TempDatabase untouched({dvtest::demoDir()});
    EXPECT_EQ(scalar(db, flatValue), scalar(untouched.path(), flatValue)) << column.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(signalName(info.param)); });

} // namespace
