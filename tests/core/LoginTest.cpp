/*
 * Drives the login check and the login dialog against a temporary Firebird database with a
 * scripted central server. SetUp points the error log, program settings, current user, message-box
 * answerer and server link at test objects, and TearDown resets each of them, so every test starts
 * with no current user and workstation key WS-1. Tests seed rows, commit, then call submit and
 * check four things: the outcome, the captured boxes, the current user and what ScriptedServer
 * recorded. The dialog tests show TfmLogin and pump events with waitFor until a queued effect
 * appears.
 */
#include "LoginFixture.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/base/ServerLink.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/LoginDialog.h"
#include "core/ui/MainServices.h"
#include "platform/MessageBox.h"

#include "firebird/Query.h"
#include "firebird/RowWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using logintest::insertAgency;
using logintest::insertUser;
using logintest::UserRow;

// SetUp fixes this as the workstation key. The tests expect it to reach the server and to end the
// LAST_KEY pass phrase, which is the login followed by this key.
const QString kWorkstation = QStringLiteral("WS-1");
// The box expected when a known user may not work on this computer: bound elsewhere, blocked, or
// refused binding by the server.
const QString kNoRights = QStringLiteral("У Вас нет прав запуска программы на данном компьютере");

// The central server as the login sees it: answers as scripted and, on binding, marks
// the local row as the synchronisation client does.
class ScriptedServer : public TServerLink {
public:
    // Keeps dm by reference, so LinkUser can write through dm's update transaction; the fixture
    // declares dm before the server, so dm is built first.
    explicit ScriptedServer(TDM& dm) : m_dm(dm) {}

    // Returned by every LoadUsers call. wrOK lets the login go on to the local check; the tests
    // set other codes per case.
    int usersResult = wrOK;
    // When false, LinkUser still records the id but writes nothing and reports refusal.
    bool linkAccepted = true;
    // When false, RelinkLocalUsers fills the failure text and reports refusal.
    bool relinkAccepted = true;

    // Call counts and arguments, read by the assertions after submit.
    int usersCalls = 0;
    int agencySettingsCalls = 0;
    QList<int> linked;
    QStringList relinked;
    QString seenLogin, seenPassword, seenKey;

    // Copies the credentials the login placed in CurrentUser before asking. This is how the
    // remembered-login test sees that a typed "ivanov" was sent as "IVANOV".
    int LoadUsers() override {
        ++usersCalls;
        seenLogin = CurrentUser().Login;
        seenPassword = CurrentUser().Password;
        seenKey = CurrentUser().WorkstationKey;
        return usersResult;
    }
    int LoadAgencySettings() override {
        ++agencySettingsCalls;
        return wrOK;
    }
    // On acceptance it sets LOCAL_ACCESS and SKEY to 1 and commits. The users reloaded after
    // binding then show the user as bound here, and LoginTest expects that reload as a second
    // LoadUsers call.
    bool LinkUser(QWidget*, int userId) override {
        linked << userId;
        if (!linkAccepted)
            return false;
        fb::updateRow(m_dm.DBUpdateTransaction, QStringLiteral("DBUSER"), {{QStringLiteral("ID"), userId}},
                      {{QStringLiteral("LOCAL_ACCESS"), 1}, {QStringLiteral("SKEY"), 1}});
        m_dm.DBUpdateTransaction.commit();
        return true;
    }
    // Records the ids exactly as passed; the move test splits them on '|'.
    bool RelinkLocalUsers(const QString& ids, QString& failure) override {
        relinked << ids;
        if (!relinkAccepted)
            failure = QStringLiteral("Нет связи");
        return relinkAccepted;
    }

private:
    TDM& m_dm;
};

class LoginTest : public ::testing::Test {
protected:
    // The order matters: settings are saved before any is changed, and the database is opened
    // before the server link and the config row that need it.
    void SetUp() override {
        // The log goes to a temporary folder that is deleted along with logDir.
        SetErrorLogFolder(logDir.path());
        // TearDown writes this copy back, so it must be taken before any setting below changes.
        savedSettings = ProgramSettings();
        ProgramSettings().FixedWorkstationKey = kWorkstation;
        // With 0, users of any agency may log in; InstallationAgencyLimitsTheUsers sets 2 to shut
        // out agency 1.
        ProgramSettings().AgencyId = 0;
        ProgramSettings().DbVersion = 30000;
        ProgramSettings().ServerBaseUrl = QStringLiteral("http://sync.example.org/");
        CurrentUser() = TCurrentUser();
        // Every box is recorded and answered Ok, so no test blocks on a modal box.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r;
            return QMessageBox::Ok;
        });
        dm.setConnectParams(tdb.params());
        // An ASSERT failure in SetUp ends the test before its body runs.
        ASSERT_TRUE(dm.OpenDatabase());
        SetServerLink(&server);
        // Most cases start after the move to disk-and-volume keys.
        dm.SetConfig(QStringLiteral("SKEY"), QStringLiteral("SERIAL_VOLUME"), QStringLiteral("True"));
    }
    // Clears every hook SetUp or a test installed, including the URL opener.
    // DialogLinksOpenTheServerPages installs one that captures a local variable, which must not
    // outlive that test.
    void TearDown() override {
        SetServerLink(nullptr);
        SetMessageBoxAnswerer({});
        TfmLogin::SetUrlOpener({});
        ProgramSettings() = savedSettings;
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    fb::Transaction& tr() { return dm.DBUpdateTransaction; }

    // Latin-1 conversion suffices for the ASCII logins and passwords used here.
    UserRow user(int id, const char* login, const char* password) {
        UserRow u;
        u.id = id;
        u.login = QString::fromLatin1(login);
        u.password = QString::fromLatin1(password);
        return u;
    }
    // An agency of five: a bound agent, an agent bound elsewhere, an administrator bound
    // nowhere, a blocked agent and a login stored in lower case.
    void agencyOfFive() {
        insertAgency(tr(), 1);
        UserRow u = user(1, "IVANOV", "secret");
        u.agent = u.localAccess = true;
        u.skey = 1;
        insertUser(tr(), u);
        u = user(2, "PETROV", "secret");
        u.agent = true;
        u.skey = 1;
        insertUser(tr(), u);
        u = user(3, "ADMIN", "admin");
        u.admin = true;
        insertUser(tr(), u);
        u = user(4, "BLOCKED", "secret");
        u.agent = u.localAccess = u.blocked = true;
        insertUser(tr(), u);
        u = user(5, "lower", "secret");
        u.agent = u.localAccess = true;
        insertUser(tr(), u);
        // One commit after all five rows, so the login reads them together.
        tr().commit();
    }
    // Turns on AUTO_PCLINK for agency 1, which lets the login ask the server to bind a user not
    // bound here. The fixed ID 1 allows one call per test.
    void setAutoPcLink() {
        fb::insertRow(tr(), QStringLiteral("CONFIG_AGENCY"),
                      {{QStringLiteral("ID"), 1},
                       {QStringLiteral("AGENCY_ID"), 1},
                       {QStringLiteral("SECTION"), QStringLiteral("SECURITY")},
                       {QStringLiteral("PARAM"), QStringLiteral("AUTO_PCLINK")},
                       {QStringLiteral("VAL"), QStringLiteral("True")}});
        tr().commit();
    }
    // A fresh TLoginCheck per call, so only the database, settings, CurrentUser and the recorded
    // boxes carry over between submits.
    TLoginCheck::Outcome submit(const QString& login, const QString& password) {
        TLoginCheck check(dm);
        return check.Submit(login, password);
    }
    // Keeps the order in which the boxes appeared.
    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& b : boxes)
            texts << b.text;
        return texts;
    }

    QTemporaryDir logDir;
    TProgramSettings savedSettings;
    dvtest::TempDatabase tdb;
    TDM dm;
    // Constructed after dm and destroyed before it, so its reference stays valid for its whole
    // life.
    ScriptedServer server{dm};
    QList<MessageBoxRequest> boxes;
    TScopedMainServices scopedMainServices;
};

using Outcome = TLoginCheck::Outcome;

// The stored login is compared against the typed one upper-cased. Typing "ivanov" therefore finds
// IVANOV, but the row stored as "lower" is never matched, even when typed exactly.
TEST_F(LoginTest, LocalCodesAndTheirBoxes) {
    agencyOfFive();
    struct Case {
        const char* name;
        const char* login;
        const char* password;
        Outcome outcome;
        QString box; // empty: none
    } cases[] = {
        {"bound agent", "IVANOV", "secret", Outcome::Accepted, {}},
        {"login typed in lower case", "ivanov", "secret", Outcome::Accepted, {}},
        {"administrator bound nowhere", "ADMIN", "admin", Outcome::Accepted, {}},
        {"agent bound elsewhere", "PETROV", "secret", Outcome::Stay, kNoRights},
        {"blocked agent", "BLOCKED", "secret", Outcome::Stay, kNoRights},
        {"unknown login", "NOBODY", "secret", Outcome::Stay, QStringLiteral("Неверный логин")},
        {"login stored in lower case", "lower", "secret", Outcome::Stay, QStringLiteral("Неверный логин")},
        {"wrong password", "IVANOV", "Secret", Outcome::Stay, QStringLiteral("Неверный пароль")},
    };
    for (const Case& c : cases) {
        // Both are reset per case, because boxes and the current user carry over from the previous
        // submit.
        boxes.clear();
        CurrentUser() = TCurrentUser();
        EXPECT_EQ(submit(QString::fromLatin1(c.login), QString::fromLatin1(c.password)), c.outcome) << c.name;
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(boxes.size(), 1) << c.name;
            EXPECT_EQ(boxes[0].text, c.box) << c.name;
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка")) << c.name;
            EXPECT_EQ(boxes[0].icon, MsgIcon::Error) << c.name;
        }
        // An accepted login must leave a user id set; any refusal must leave none.
        EXPECT_EQ(CurrentUser().Id != 0, c.outcome == Outcome::Accepted) << c.name;
    }
    // Nobody was bound: no AUTO_PCLINK and more than one user in the agency.
    EXPECT_TRUE(server.linked.isEmpty());
}

// An empty DBUSER table is reported as FirstStart, not as an unknown login.
TEST_F(LoginTest, LoadFailureAndEmptyDatabase) {
    // No users at all: the settings dialog opens instead of a box.
    EXPECT_EQ(submit(QStringLiteral("ADMIN"), QStringLiteral("admin")), Outcome::FirstStart);
    EXPECT_TRUE(boxes.isEmpty());

    agencyOfFive();
    // A database that lacks a column its version promises: the user cannot be loaded.
    tdb.db().executeImmediate(QStringLiteral("ALTER TABLE DBUSER DROP PBX_ABONENT"));
    EXPECT_EQ(submit(QStringLiteral("IVANOV"), QStringLiteral("secret")), Outcome::Stay);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("В ходе выполнения операции произошла ошибка")});
}

TEST_F(LoginTest, InstallationAgencyLimitsTheUsers) {
    agencyOfFive();
    // Agency 1 holds every user, so with the installation tied to agency 2 the known login is
    // reported as unknown.
    ProgramSettings().AgencyId = 2;
    EXPECT_EQ(submit(QStringLiteral("IVANOV"), QStringLiteral("secret")), Outcome::Stay);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Неверный логин")});
}

// Each refusing server result gives its own box and stops before the local check. CurrentUser
// stays empty, and agency settings are never loaded.
TEST_F(LoginTest, ServerResultsThatStopTheLogin) {
    agencyOfFive();
    const QPair<int, QString> cases[] = {
        {wrInvalidLogin, QStringLiteral("Неверный логин")},
        {wrInvalidPassword, QStringLiteral("Неверный пароль")},
        {wrAccessDenied, QStringLiteral("Доступ запрещен")},
        {wrInvalidAgency, QStringLiteral("Попытка авторизации пользователя из другого агентства!")},
    };
    for (const auto& [result, text] : cases) {
        boxes.clear();
        CurrentUser() = TCurrentUser();
        // Changed per case, and never reset to wrOK within this test.
        server.usersResult = result;
        EXPECT_EQ(submit(QStringLiteral("IVANOV"), QStringLiteral("secret")), Outcome::Stay) << result;
        ASSERT_EQ(boxes.size(), 1) << result;
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка"));
        // The local check did not run: the user was never loaded.
        EXPECT_EQ(CurrentUser().Num, 0) << result;
        EXPECT_EQ(CurrentUser().Id, 0) << result;
    }
    EXPECT_EQ(server.agencySettingsCalls, 0);
}

TEST_F(LoginTest, UnreachableServerLeavesTheLocalCheckToDecide) {
    agencyOfFive();
    SetServerLink(nullptr); // the core's own link: no server
    EXPECT_EQ(submit(QStringLiteral("IVANOV"), QStringLiteral("secret")), Outcome::Accepted);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(submit(QStringLiteral("PETROV"), QStringLiteral("secret")), Outcome::Stay);
    EXPECT_EQ(boxTexts(), QStringList{kNoRights});

    // A scripted failure of the connection behaves the same and binds nobody.
    boxes.clear();
    // The same PETROV case again, now with AUTO_PCLINK on. Because the connection failed, the
    // server never binds him, and the local check refuses him as before.
    SetServerLink(&server);
    setAutoPcLink();
    server.usersResult = wrNoConnection;
    server.linkAccepted = false;
    EXPECT_EQ(submit(QStringLiteral("PETROV"), QStringLiteral("secret")), Outcome::Stay);
    EXPECT_EQ(boxTexts(), QStringList{kNoRights});
}

// PETROV is bound elsewhere. With AUTO_PCLINK on, the server binds him (user 2), and the users are
// loaded again so the local check sees LOCAL_ACCESS 1.
TEST_F(LoginTest, AutoPcLinkBindsTheUserToThisComputer) {
    agencyOfFive();
    setAutoPcLink();
    EXPECT_EQ(submit(QStringLiteral("PETROV"), QStringLiteral("secret")), Outcome::Accepted);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(server.linked, QList<int>{2});
    EXPECT_EQ(server.usersCalls, 2); // the users are loaded again after binding
    EXPECT_EQ(CurrentUser().Id, 2);
    EXPECT_TRUE(CurrentUser().LocalAccess);

    // A bound user is not bound again.
    server.linked.clear();
    EXPECT_EQ(submit(QStringLiteral("IVANOV"), QStringLiteral("secret")), Outcome::Accepted);
    EXPECT_TRUE(server.linked.isEmpty());

    // The server refuses: the user may not work here.
    server.linkAccepted = false;
    // BLOCKED is not bound, so the login asks the server again; the refusal leaves the no-rights
    // box.
    EXPECT_EQ(submit(QStringLiteral("BLOCKED"), QStringLiteral("secret")), Outcome::Stay);
    EXPECT_EQ(boxTexts(), QStringList{kNoRights});
}

// ADMIN is the only user of the agency and is bound nowhere, so his first login binds him even
// without AUTO_PCLINK.
TEST_F(LoginTest, OnlyAdministratorOfAOneUserAgencyIsBoundOnFirstLogin) {
    insertAgency(tr(), 1);
    UserRow admin = user(3, "ADMIN", "admin");
    admin.admin = true;
    insertUser(tr(), admin);
    tr().commit();
    EXPECT_EQ(submit(QStringLiteral("ADMIN"), QStringLiteral("admin")), Outcome::Accepted);
    EXPECT_EQ(server.linked, QList<int>{3});

    // Bound to another computer already: he still logs in as administrator, unbound.
    fb::Query(tr(), QStringLiteral("UPDATE DBUSER SET SKEY = 1, LOCAL_ACCESS = 0")).execute();
    tr().commit();
    server.linked.clear();
    EXPECT_EQ(submit(QStringLiteral("ADMIN"), QStringLiteral("admin")), Outcome::Accepted);
    EXPECT_TRUE(server.linked.isEmpty());
}

// Without the SERIAL_VOLUME config, the login first moves the users bound here. In agencyOfFive
// those are users 1, 4 and 5, whose LOCAL_ACCESS is set; PETROV (bound elsewhere) and ADMIN are
// left out.
TEST_F(LoginTest, UsersBoundHereAreMovedToTheDiskAndVolumeKeyFirst) {
    agencyOfFive();
    ProgramSettings().AgencyId = 1;
    ASSERT_TRUE(dm.DeleteConfig(tr(), QStringLiteral("SKEY"), QStringLiteral("SERIAL_VOLUME")));

    // No server: the login goes on offline and the move is tried again next time.
    server.relinkAccepted = false;
    EXPECT_EQ(submit(QStringLiteral("IVANOV"), QStringLiteral("secret")), Outcome::Accepted);
    ASSERT_EQ(server.relinked.size(), 1);
    QStringList ids = server.relinked[0].split(u'|');
    // Sorted because the order of the ids in the string is not fixed.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5")}));
    // After a failed move the server is not asked for users. The pending state and the failure
    // text stay on dm for the next login.
    EXPECT_EQ(server.usersCalls, 0);
    EXPECT_TRUE(dm.SerialVolumeKeyPending());
    EXPECT_EQ(dm.SerialVolumeKeyFailure, QStringLiteral("Нет связи"));

    server.relinkAccepted = true;
    EXPECT_EQ(submit(QStringLiteral("IVANOV"), QStringLiteral("secret")), Outcome::Accepted);
    // A successful move leads to one user load and one settings load, writes SERIAL_VOLUME True
    // and clears the failure text.
    EXPECT_EQ(server.usersCalls, 1);
    EXPECT_EQ(server.agencySettingsCalls, 1);
    EXPECT_EQ(dm.GetConfig(QStringLiteral("SKEY"), QStringLiteral("SERIAL_VOLUME")), QStringLiteral("True"));
    EXPECT_EQ(dm.SerialVolumeKeyFailure, QString());
}

TEST_F(LoginTest, NoUsersBoundHereMeansNothingToMove) {
    insertAgency(tr(), 1);
    // SKEY 1 with LOCAL_ACCESS 0 is a binding to another computer, so no user is bound here and
    // the relink call is skipped.
    UserRow u = user(3, "ADMIN", "admin");
    u.admin = true;
    u.skey = 1;
    insertUser(tr(), u);
    tr().commit();
    ASSERT_TRUE(dm.DeleteConfig(tr(), QStringLiteral("SKEY"), QStringLiteral("SERIAL_VOLUME")));
    EXPECT_EQ(submit(QStringLiteral("ADMIN"), QStringLiteral("admin")), Outcome::Accepted);
    EXPECT_TRUE(server.relinked.isEmpty());
    EXPECT_FALSE(dm.SerialVolumeKeyPending());
}

TEST_F(LoginTest, SuccessfulLoginIsRemembered) {
    agencyOfFive();
    EXPECT_EQ(submit(QStringLiteral("ivanov"), QStringLiteral("secret")), Outcome::Accepted);
    EXPECT_EQ(server.seenLogin, QStringLiteral("IVANOV"));
    EXPECT_EQ(server.seenPassword, QStringLiteral("secret"));
    EXPECT_EQ(server.seenKey, kWorkstation);
    EXPECT_EQ(CurrentUser().Id, 1);
    EXPECT_EQ(CurrentUser().WorkstationKey, kWorkstation);

    const QString common = QStringLiteral("COMMON");
    EXPECT_EQ(dm.GetConfig(common, QStringLiteral("LAST_DBUSER_ID")), QStringLiteral("1"));
    EXPECT_EQ(dm.GetConfig(common, QStringLiteral("LAST_DBUSER_LOGIN")), QStringLiteral("IVANOV"));
    const QString lastKey = dm.GetConfig(common, QStringLiteral("LAST_KEY"));
    ASSERT_FALSE(lastKey.isEmpty());
    // Worked case: login IVANOV and workstation key WS-1 give the pass phrase "IVANOVWS-1", which
    // must decrypt LAST_KEY back to "secret".
    EXPECT_EQ(logintest::decryptLastKey(lastKey, QStringLiteral("IVANOV") + kWorkstation),
              QStringLiteral("secret"));

    // A refused login remembers nothing.
    EXPECT_EQ(submit(QStringLiteral("PETROV"), QStringLiteral("secret")), Outcome::Stay);
    EXPECT_EQ(dm.GetConfig(common, QStringLiteral("LAST_DBUSER_LOGIN")), QStringLiteral("IVANOV"));
}

TEST_F(LoginTest, EmptyLoginOrPasswordAsksForBoth) {
    agencyOfFive();
    // One empty field at a time; either case gives the same warning, and the server is never
    // asked.
    for (const auto& [login, password] : {QPair<QString, QString>{QString(), QStringLiteral("secret")},
                                          QPair<QString, QString>{QStringLiteral("IVANOV"), QString()}}) {
        boxes.clear();
        EXPECT_EQ(submit(login, password), Outcome::Stay);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Для входа в программу необходимо ввести Логин и пароль"));
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Внимание!"));
        EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
    }
    EXPECT_EQ(server.usersCalls, 0);
}

// --- The dialog, driven offscreen -----------------------------------------------------

bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST_F(LoginTest, DialogComponents) {
    TfmLogin dlg(dm);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Авторизация"));
    // The design's width; no empty band where the design had its picture.
    EXPECT_EQ(dlg.width(), 387);
    // The height must equal the size hint, so the layout leaves no empty band.
    EXPECT_EQ(dlg.height(), dlg.sizeHint().height());
    auto* edLogin = dlg.findChild<QLineEdit*>(QStringLiteral("edLogin"));
    auto* edPassword = dlg.findChild<QLineEdit*>(QStringLiteral("edPassword"));
    ASSERT_TRUE(edLogin && edPassword);
    EXPECT_EQ(edLogin->maxLength(), 50);
    EXPECT_EQ(edPassword->maxLength(), 50);
    EXPECT_EQ(edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("laLogin"))->text(), QStringLiteral("Логин"));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("laPassword"))->text(), QStringLiteral("Пароль"));
    auto* btOK = dlg.findChild<QPushButton*>(QStringLiteral("btOK"));
    ASSERT_TRUE(btOK);
    EXPECT_EQ(btOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(btOK->isDefault());
    EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("btCancel"))->text(), QStringLiteral("Отмена"));
}

TEST_F(LoginTest, DialogEmptyLoginShowsTheBoxAndStaysOpen) {
    agencyOfFive();
    TfmLogin dlg(dm);
    dlg.show();
    dlg.findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(QStringLiteral("secret"));
    // The click goes through the dialog's own handler, which shows the box and keeps the dialog
    // open.
    dlg.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    EXPECT_EQ(boxTexts(),
              QStringList{QStringLiteral("Для входа в программу необходимо ввести Логин и пароль")});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(LoginTest, DialogFillsAndSubmitsTheCommandLineLogin) {
    agencyOfFive();
    {
        // A dialog given a login and password submits them by itself once shown, which is why the
        // test waits for the box.
        TfmLogin dlg(dm, QStringLiteral("ivanov"), QStringLiteral("wrong"));
        dlg.show();
        EXPECT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
        EXPECT_EQ(dlg.edLogin->text(), QStringLiteral("ivanov"));
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Неверный пароль")});
        EXPECT_TRUE(dlg.isVisible());
        // Shown again, it does not submit a second time.
        dlg.hide();
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(boxes.size(), 1);
    }
    boxes.clear();
    // Any id set before the call must be replaced by the id of the user who logs in.
    CurrentUser().Id = 7;
    EXPECT_TRUE(ShowLoginDialog(dm, QStringLiteral("ivanov"), QStringLiteral("secret")));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(CurrentUser().Id, 1);
}

TEST_F(LoginTest, DialogCancelAndFirstStart) {
    // Without users the settings dialog opens over the login dialog, which stays.
    QWidget* hookOwner = nullptr;
    TMainServices services;
    // Records the owner, showing that the settings dialog opens over the login dialog.
    services.ShowFirstStartSettings = [&](QWidget* owner) { hookOwner = owner; };
    SetMainServices(services);
    TfmLogin dlg(dm);
    dlg.show();
    dlg.edLogin->setText(QStringLiteral("admin"));
    dlg.edPassword->setText(QStringLiteral("admin"));
    dlg.btOK->click();
    EXPECT_EQ(hookOwner, &dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(boxes.isEmpty());

    CurrentUser().Id = 7;
    // ShowLoginDialog blocks in its modal loop, so the Cancel click is queued to run inside that
    // loop.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<TfmLogin*>(QApplication::activeModalWidget()))
            d->btCancel->click();
    });
    EXPECT_FALSE(ShowLoginDialog(dm));
    // Cancelling clears the current user, including an id set earlier.
    EXPECT_EQ(CurrentUser().Id, 0);
}

TEST_F(LoginTest, DialogLinksOpenTheServerPages) {
    QList<QUrl> opened;
    TfmLogin::SetUrlOpener([&](const QUrl& url) { opened << url; });
    TfmLogin dlg(dm);
    dlg.show();
    ASSERT_TRUE(waitFor([&] { return dlg.isVisible(); }));
    for (QLabel* link : {dlg.laRegistration, dlg.laRestorePassword}) {
        // A click on the start of the link text, as a person would.
        const QPoint at(link->contentsRect().left() + 4, link->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, link->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, link->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &press);
        QApplication::sendEvent(link, &release);
    }
    // Both pages are built on ServerBaseUrl from SetUp, in the order the labels were clicked.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("http://sync.example.org/registration/")),
                                   QUrl(QStringLiteral("http://sync.example.org/restore/"))}));
    EXPECT_EQ(dlg.laRegistration->text().contains(QStringLiteral("Зарегистрироваться")), true);
    EXPECT_EQ(dlg.laRestorePassword->text().contains(QStringLiteral("Забыли пароль?")), true);
}

} // namespace
