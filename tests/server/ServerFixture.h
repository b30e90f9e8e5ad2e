#pragma once

#include "support/FirebirdServer.h"
#include "support/Printers.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// A workstation of an office: its program folder with a "Dorvanta.ini" whose DB section
// names the demo agency's database on the test run's Firebird server, the error log and
// every message box recorded. The data module is made by the test (openWorkstation), as
// the start-up makes it.
class ServerWorkstationTest : public ::testing::Test {
protected:
    void SetUp() override {
        DV_REQUIRE_FIREBIRD_SERVER();
        served = std::make_unique<dvtest::ServedDatabase>(server(), QStringList{dvtest::demoDir()});
        ASSERT_TRUE(programDir.isValid() && logDir.isValid());
        SetErrorLogFolder(logDir.path());
        saved = ProgramSettings();
        ProgramSettings().setProgramFile(programDir.filePath(QStringLiteral("Dorvanta")));
        writeIni(server().host(), served->path(), server().user(), server().password());
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r;
            return boxAnswer ? boxAnswer(r) : QMessageBox::Ok;
        });
    }
    void TearDown() override {
        dm.reset();
        SetMessageBoxAnswerer({});
        SetErrorLogFolder(QString());
        ProgramSettings() = saved;
        CurrentUser() = TCurrentUser();
    }

    static dvtest::FirebirdServer& server() { return dvtest::FirebirdServer::shared(); }

    // The DB section as an agency's administrator writes it.
    void writeIni(const QString& host, const QString& dbName, const QString& user, const QString& password) {
        QFile ini(ProgramSettings().IniFileName);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(
            Win1251::encode(QStringLiteral("[DB]\r\nServer=%1\r\nDBName=%2\r\nUser=%3\r\nPassword=%4\r\n")
                                .arg(host, dbName, user, password)));
    }

    // Reads the ini file and opens the database as the start-up does.
    bool openWorkstation() {
        EXPECT_TRUE(ProgramSettings().LoadIni());
        dm = std::make_unique<TDM>();
        dm->setConnectParams(ProgramSettings());
        return dm->OpenDatabase();
    }

    // One value read through the data module's write transaction, which sees the latest commits.
    QString value(const QString& sql) {
        fb::Query q(dm->DBUpdateTransaction, sql);
        q.open();
        const QString v = q.next() ? q.field(0).asString() : QStringLiteral("<none>");
        q.close();
        dm->DBUpdateTransaction.commit();
        return v;
    }
    void exec(const QString& sql) {
        fb::Query q(dm->DBUpdateTransaction, sql);
        q.execute();
        dm->DBUpdateTransaction.commit();
    }
    QString marker() {
        return value(QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION='T' AND PARAM='MARK'"));
    }
    void setMarker(const QString& mark) {
        exec(QStringLiteral("UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('T', 'MARK', '%1') "
                            "MATCHING (SECTION, PARAM)")
                 .arg(mark));
    }

    QString log() const {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }
    int logEntries() const { return int(log().count(QStringLiteral("ErrorClass:"))); }
    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& b : boxes)
            texts << b.text;
        return texts;
    }

    // Processes events until the condition holds or the time is up.
    template <typename F> static bool waitFor(F&& done, int ms = 30000) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    std::unique_ptr<dvtest::ServedDatabase> served;
    QTemporaryDir programDir, logDir;
    TProgramSettings saved;
    std::unique_ptr<TDM> dm;
    QList<MessageBoxRequest> boxes;
    std::function<QMessageBox::StandardButton(const MessageBoxRequest&)> boxAnswer;
};
