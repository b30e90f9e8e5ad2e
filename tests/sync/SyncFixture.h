/*
 * A Google Test fixture that runs a TWebTransfer client against a temporary database and a
 * recording fake sync server, with error logs in a temporary folder. Members are built in
 * declaration order, so the folder, database, server and core services all exist before the
 * constructor body creates the transfer. Tests post requests through postAll and read back the web
 * log with webLog.
 */
#pragma once

#include "support/FakeSyncServer.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "platform/Win1251.h"
#include "sync/WebTransfer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A client of a schema database that talks to the fake central server, with its logs in a
// folder of its own.
class SyncTest : public ::testing::Test {
protected:
    SyncTest() {
        SetErrorLogFolder(dir.path());
        SetNoSendError(false);
        // The global unreachable flag is cleared here and again in the destructor, so one test's
        // setting does not carry into the next.
        ServerUnreachable = false;
        server.setMode(dvtest::FakeSyncServer::Mode::Recording);
        // This runs in the constructor, so the virtual call resolves to SyncTest::context, not to
        // a subclass override.
        web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, context());
    }
    ~SyncTest() override {
        // Members are destroyed in reverse order, so without this reset the transfer would outlive
        // scopedCoreServices.
        web.reset();
        SetErrorLogFolder(QString());
        ServerUnreachable = false;
    }

    virtual TSyncContext context() const {
        TSyncContext c;
        c.UserId = 5;
        c.Login = QStringLiteral("IVANOV");
        c.Password = QStringLiteral("agent1");
        c.WorkstationKey = QStringLiteral("WD-123-0A1B2C3D");
        c.AgencyId = 1;
        c.AppCode = QStringLiteral("DV");
        c.AppVersion = 21400;
        c.DbVersion = 21500;
        c.BaseUrl = server.baseUrl();
        c.ConnectTimeOut = 2000;
        c.ReadTimeOut = 1000;
        c.ProgramFolder = dir.path() + u'/';
        c.TempFolder = dir.path() + QStringLiteral("/Temp/");
        c.FilesFolder = dir.path() + QStringLiteral("/FILES/");
        return c;
    }

    // Posts a request of one ALL block to the client's base address.
    int postAll(const QString& table = QStringLiteral("FLAT")) {
        web->BeginRequest();
        web->AddCommonFields(QStringLiteral("sync_data"));
        web->AddTableCommand(table, 0, QString(), QStringLiteral("ALL"));
        web->Post(web->Context().BaseUrl);
        web->EndRequest();
        return web->ResultCode();
    }

    QString webLog() const {
        QFile f(WebLogFileName());
        // Gives an empty string if the log file cannot be opened.
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }

    void exec(const QString& sql) { db.db().executeImmediate(sql); }

    QTemporaryDir dir;
    dvtest::TempDatabase db;
    dvtest::FakeSyncServer server;
    std::unique_ptr<TWebTransfer> web;
    TScopedCoreServices scopedCoreServices{TCoreServices{}};
};
