#pragma once

#include "updater/Updater.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Answers every message box with the given button and keeps what was asked.
struct BoxAnswers {
    explicit BoxAnswers(std::function<QMessageBox::StandardButton(const MessageBoxRequest&)> answer) {
        SetMessageBoxAnswerer([this, answer](const MessageBoxRequest& r) {
            asked.append(r);
            return answer(r);
        });
    }
    ~BoxAnswers() { SetMessageBoxAnswerer({}); }
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;
    QStringList texts() const {
        QStringList out;
        for (const MessageBoxRequest& r : asked)
            out << r.text;
        return out;
    }
    QList<MessageBoxRequest> asked;
};

// An application folder whose "Dorvanta.ini" names a database made from db/schema, and
// an updater connected to it as the run would be.
class UpdaterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.isValid());
        tdb.db().detach(); // the updater's attachment is to be the only one
        QFile ini(app.filePath("Dorvanta.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(Win1251::encode("[DB]\r\nServer=\r\nDBName=" + tdb.path() + "\r\nUser=SYSDBA\r\n"));
        ini.close();
        u.SetAppFolder(app.path());
        ASSERT_TRUE(u.LoadINI());
        ASSERT_TRUE(u.DBConnect()) << logText().toStdString();
    }

    QString logText() const {
        QFile f(u.LogFileName);
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }

    // Runs a statement on the updater's connection in a transaction of its own.
    void exec(const QString& sql) {
        fb::Transaction tr(u.Database);
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    }
    QString value(const QString& sql) {
        fb::Transaction tr(u.Database);
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asString() : QStringLiteral("<none>");
    }

    dvtest::TempDatabase tdb;
    QTemporaryDir app;
    upd::TUpdater u;
};
