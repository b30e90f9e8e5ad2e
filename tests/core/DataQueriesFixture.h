#pragma once

// The demo agency attached through a data module, with its agent IVANOV logged in, for the
// tests of the data module's queries.
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "platform/MessageBox.h"

#include "firebird/Query.h"
#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class DataQueriesTest : public ::testing::Test {
public:
    // Demo users: the head of the agency, two agents (PETROVA heads filial 11) and an agent of
    // the other agency.
    static constexpr int kAdmin = 101;
    static constexpr int kIvanov = 102;
    static constexpr int kPetrova = 103;
    static constexpr int kOtherAgent = 201;

protected:
    DataQueriesTest() : tdb({dvtest::demoDir()}) { dvtest::clearDemoRecords(tdb.db()); }

    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        login(kIvanov);
    }
    void TearDown() override {
        SetErrorLogFolder(QString());
        SetMessageBoxAnswerer({});
        CurrentUser() = TCurrentUser();
    }

    void login(int userId, bool boss = false, bool filialBoss = false, int filial = 0) {
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = userId;
        CurrentUser().AgencyId = userId == kOtherAgent ? 2 : 1;
        CurrentUser().FilialId = filial;
        CurrentUser().IsBoss = boss;
        CurrentUser().IsFilialBoss = filialBoss;
    }

    // Statements of the test itself run in a transaction of their own, committed.
    void exec(const QString& sql) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    }
    void insert(const QString& table, const fb::FieldValues& values) {
        fb::Transaction tr(dm.Database);
        fb::insertRow(tr, table, values);
        tr.commit();
    }
    QVariant scalar(const QString& sql) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }
    QStringList column(const QString& sql) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, sql);
        q.open();
        QStringList values;
        while (q.next())
            values << q.field(0).asString();
        return values;
    }
    // A flat of the demo agency, as saved by an edit window.
    void flat(qint64 id, int agent, const fb::FieldValues& more = {}) {
        fb::FieldValues v{{QStringLiteral("ID"), id},
                          {QStringLiteral("AGENCY_ID"), agent == kOtherAgent ? 2 : 1},
                          {QStringLiteral("FILIAL_ID"), agent == kPetrova ? 11 : 0},
                          {QStringLiteral("AGENT_ID"), agent},
                          {QStringLiteral("EDIT_DT"), QDateTime(QDate(2024, 5, 1), QTime(10, 0))}};
        for (const auto& [name, value] : more) {
            auto same = [&](const auto& p) { return p.first == name; };
            v.removeIf(same);
            v.append({name, value});
        }
        insert(QStringLiteral("FLAT"), v);
    }
    QString errorLog() {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    TDM dm;
};
