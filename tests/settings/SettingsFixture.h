/*
 * SettingsTest gives each test a TDM opened on a TempDatabase built from the demo folder,
 * temporary log and program folders, a TestServerLink installed as the server link, and answerers
 * that record message boxes and dialogs instead of showing them. SetUp installs these globals, and
 * TearDown removes them and restores the program settings captured at construction. Derived
 * fixtures seed their extra rows and then call login, which loads the user, the agency, the
 * settings and the reference books. Each SQL helper runs in its own transaction, which exec
 * commits.
 */
#pragma once

// The demo agency through a data module with its reference books loaded and one of its users
// logged in, for the tests of the settings windows.
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/base/ServerLink.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/References.h"
#include "core/ui/MessageDialog.h"
#include "platform/MessageBox.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A server that takes or refuses what the settings send, and remembers it.
class TestServerLink : public TServerLink {
public:
    // Records each agency row id offered to the server and returns accept, so tests can refuse an
    // upload and count the resends.
    bool SaveAgencySettings(qint64 rowId) override {
        sentRows << rowId;
        return accept;
    }
    bool UploadPublicLevels() override {
        ++levelUploads;
        return accept;
    }
    bool LinkUser(QWidget*, int userId) override {
        linked << userId;
        // Because of &&, a refused request skips the database write and leaves LOCAL_ACCESS and
        // SKEY as they were.
        return accept && setAccess(userId, 1, 1);
    }
    bool UnlinkUser(QWidget*, int userId) override {
        unlinked << userId;
        return accept && setAccess(userId, 0, 0);
    }

    bool accept = true;
    QList<qint64> sentRows;
    QList<int> linked;
    QList<int> unlinked;
    int levelUploads = 0;
    // Must be set before LinkUser or UnlinkUser runs, since setAccess opens its transaction on
    // this module's database.
    TDM* dm = nullptr;

private:
    // Commits in its own transaction so that later reads see the change; it returns true, so
    // accept alone decides the outcome.
    bool setAccess(int userId, int access, int key) {
        fb::Transaction tr(dm->Database);
        fb::Query q(tr, QStringLiteral("UPDATE DBUSER SET LOCAL_ACCESS=:A, SKEY=:K WHERE ID=:ID"));
        q.setParam(QStringLiteral("A"), access);
        q.setParam(QStringLiteral("K"), key);
        q.setParam(QStringLiteral("ID"), userId);
        q.execute();
        tr.commit();
        return true;
    }
};

class SettingsTest : public ::testing::Test {
public:
    // These are ids of demo users; ids the administrator creates start with kAdmin, as id /
    // 10000000 shows.
    static constexpr int kAdmin = 101;
    static constexpr int kIvanov = 102;

protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        // The user is reset before the database opens, so that no state from an earlier test leaks
        // in.
        CurrentUser() = TCurrentUser();
        ProgramSettings().ProgramFolder = programDir.path() + u'/';
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        // The server needs the data module for its direct updates, so it is wired up before being
        // installed.
        server.dm = &dm;
        SetServerLink(&server);
        // Each answerer records the request and returns the answer the test set beforehand, so a
        // test sets boxAnswer or dialogAnswer before triggering the action.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r;
            return boxAnswer;
        });
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            dialogs << r;
            return TMessageDlgAnswer{dialogAnswer, false};
        });
    }
    void TearDown() override {
        // The global hooks capture this fixture and its server, so they are cleared before those
        // members are destroyed.
        SetServerLink(nullptr);
        SetMessageBoxAnswerer({});
        SetMessageDlgAnswerer({});
        // The global reference list points at refs, which is destroyed with the fixture.
        TReferenceList::setInstance(nullptr);
        ProgramSettings() = savedSettings;
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    // Logs the user in as the login does and loads the books and the settings.
    void login(int userId) {
        // The user is reset before being filled, so that no field from an earlier login survives.
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = userId;
        ASSERT_TRUE(dm.LoadCurrentUser(userId));
        ASSERT_TRUE(dm.LoadAgency());
        ASSERT_TRUE(dm.LoadConfig());
        ASSERT_TRUE(dm.LoadConfigPaths());
        ASSERT_TRUE(dm.LoadAgencyConfig());
        ASSERT_TRUE(dm.LoadUserConfig());
        // The reference list is built on the data module's update transaction and installed as the
        // global instance only after LoadAll has succeeded.
        refs = std::make_unique<TReferenceList>(dm.DBUpdateTransaction);
        refs->LoadAll();
        ASSERT_FALSE(refs->Error());
        refs->LoadPartnerSites(5401);
        TReferenceList::setInstance(refs.get());
    }

    void exec(const QString& sql) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    }
    // Returns the first column of the first row as text, or an empty string when no row comes
    // back, so a missing row and an empty value read the same.
    QString scalar(const QString& sql) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asString() : QString();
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
    QString config(const QString& section, const QString& param) {
        return scalar(u"SELECT VAL FROM CONFIG WHERE SECTION='"_qs + section + u"' AND PARAM='"_qs + param + u"'"_qs);
    }
    QString userConfig(const QString& section, const QString& param, int user = kAdmin) {
        return scalar(u"SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID="_qs + QString::number(user) +
                      u" AND SECTION='"_qs + section + u"' AND PARAM='"_qs + param + u"'"_qs);
    }
    // ORDER BY ID makes scalar return the lowest-id row when the agency has several rows with this
    // section and param.
    QString agencyConfig(const QString& section, const QString& param) {
        return scalar(u"SELECT VAL FROM CONFIG_AGENCY WHERE AGENCY_ID=1 AND SECTION='"_qs + section +
                      u"' AND PARAM='"_qs + param + u"' ORDER BY ID"_qs);
    }
    // Every settings row as "TABLE SECTION/PARAM=VAL", for seeing what a save wrote.
    QStringList allSettings() {
        return column(QStringLiteral(
            "SELECT 'CONFIG ' || SECTION || '/' || PARAM || '=' || COALESCE(VAL, '') FROM CONFIG "
            "UNION ALL SELECT 'DBUSER_CONFIG ' || DBUSER_ID || ' ' || SECTION || '/' || PARAM || '=' || "
            "COALESCE(VAL, '') FROM DBUSER_CONFIG "
            "UNION ALL SELECT 'CONFIG_AGENCY ' || SECTION || '/' || PARAM || '=' || COALESCE(VAL, '') FROM "
            "CONFIG_AGENCY"));
    }
    // Reads as empty when no log file exists yet, because opening it read-only then fails.
    QString errorLog() {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir logDir;
    QTemporaryDir programDir;
    // Captured at construction, before SetUp changes ProgramFolder, and written back in TearDown.
    TProgramSettings savedSettings = ProgramSettings();
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    TestServerLink server;
    std::unique_ptr<TReferenceList> refs;
    QList<MessageBoxRequest> boxes;
    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;
    QList<TMessageDlgRequest> dialogs;
    int dialogAnswer = MsgDlgOk;
};
