/*
 * Runs the login. TfmLogin gathers a login and password, and TLoginCheck::Submit checks them in
 * order. First it may move local users to the disk-and-volume key. Then it checks with the server
 * through WebLogin and LoadAgencySettings, looks the user up in the local database by an SHA-1 of
 * the password, may bind the computer and check again, and stores the accepted login in the
 * config. Both classes write the shared CurrentUser() record, and CheckLocalLogin reads it back
 * after loading. ShowLoginDialog clears the user id, runs the dialog modally and reports
 * acceptance. Link clicks go through a replaceable static opener.
 */
#include "core/ui/LoginDialog.h"

#include "core/base/ErrorLog.h"
#include "core/base/ServerLink.h"
#include "core/base/StartPhases.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/MainServices.h"
#include "platform/Hashes.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include <optional>

namespace {

const QString kError = QStringLiteral("Ошибка");
// The config section that RememberLogin writes the last user's id, login and encrypted key into.
const QString kCommon = QStringLiteral("COMMON");

// The opener is a function-local static, so it already holds the desktop default on first use.
// SetUrlOpener replaces it in place, and every later link click in openServerPage calls whatever
// it holds then.
TfmLogin::UrlOpener& urlOpener() {
    static TfmLogin::UrlOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

// SetConfig raises; a setting that could not be written is logged and the login goes on.
void setConfigLogged(TDM& dm, const QString& section, const QString& param, const QString& value) {
    try {
        dm.SetConfig(section, param, value);
    } catch (const std::exception& e) {
        WriteErrorLog(QString(), &e, true);
    }
}

} // namespace

// --- TLoginCheck -------------------------------------------------------------------

void TLoginCheck::SetCredentials(const QString& login, const QString& password) {
    // The login is upper-cased so that the exact comparison with the stored login in
    // CheckLocalLogin matches whatever case was typed. CurrentUser() gets both values before any
    // check runs, even when one of them is empty.
    m_login = login.toUpper();
    m_password = password;
    CurrentUser().Login = m_login;
    CurrentUser().Password = m_password;
}

TLoginCheck::Outcome TLoginCheck::Submit(const QString& login, const QString& password) {
    // The workstation key is set first because RememberLogin later encrypts the password with the
    // login plus this key.
    CurrentUser().WorkstationKey = m_dm.GetWorkstationKey();
    SetCredentials(login, password);
    // CurrentUser() already holds the empty values at this point. Returning Stay leaves the dialog
    // open for another try.
    if (m_login.isEmpty() || m_password.isEmpty()) {
        ShowSystemMessageBox(m_owner,
                             QStringLiteral("Для входа в программу необходимо ввести Логин и пароль"),
                             QStringLiteral("Внимание!"), MsgIcon::Warning, QMessageBox::Ok);
        return Outcome::Stay;
    }

    // When online turns false, both server steps below and the computer binding are skipped. The
    // login then rests only on what the local database already holds.
    bool online = true;
    if (m_dm.SerialVolumeKeyPending()) {
        // Users bound here under the former key are moved to the disk-and-volume key first;
        // until that succeeds the server would not know this computer.
        const QString ids = m_dm.GetLocalAccessUserIds();
        QString failure;
        // An empty id list counts as success, because there is nobody to move, and the
        // SERIAL_VOLUME flag is still written. On failure the reason stays in
        // SerialVolumeKeyFailure, which the main window's publish command shows to the user later.
        if (ids.isEmpty() || ServerLink().RelinkLocalUsers(ids, failure)) {
            m_dm.SerialVolumeKeyFailure.clear();
            setConfigLogged(m_dm, QStringLiteral("SKEY"), QStringLiteral("SERIAL_VOLUME"),
                            BoolToSetting(true));
        } else {
            m_dm.SerialVolumeKeyFailure = failure;
            online = false;
        }
    }

    // A refusal from the server has already shown its box in WebLogin, so the dialog just stays
    // open.
    if (online) {
        if (!WebLogin())
            return Outcome::Stay;
        LoadAgencySettings();
    }

    int userId = 0;
    int code = CheckLocalLogin(userId);

    // A computer is bound only when all of these hold: the login is online, a user was found, that
    // user lacks local access (by the result code or by the loaded record), ShouldBindComputer
    // agrees and LinkUser succeeds. The && chain is evaluated left to right, so LinkUser runs only
    // after ShouldBindComputer agreed. The server users are then reloaded and the local check
    // repeated, so the new binding is what decides the result.
    if (online && userId != 0 && (code == LoginNoLocalAccess || !CurrentUser().LocalAccess) &&
        ShouldBindComputer(userId) && ServerLink().LinkUser(nullptr, userId)) {
        if (!WebLogin())
            return Outcome::Stay;
        code = CheckLocalLogin(userId);
    }

    // LoginNoUsers comes only from the count row of an empty user table, so the caller opens the
    // first-start settings instead of showing an error.
    if (code == LoginNoUsers)
        return Outcome::FirstStart;
    // Only an accepted login sets the user id and persists the login. Every other code goes to
    // ShowLocalLoginError.
    if (code == LoginOk) {
        CurrentUser().Id = userId;
        RememberLogin(userId);
        return Outcome::Accepted;
    }
    ShowLocalLoginError(code);
    return Outcome::Stay;
}

// LoadUsers' code is mapped to a message. Only the four listed refusals stop the login. Any other
// code, success aside, is sent to the web error log and returns true, so the login goes on with
// the local data.
bool TLoginCheck::WebLogin() {
    const int rc = ServerLink().LoadUsers();
    QString text;
    switch (rc) {
    case wrOK:
        return true;
    case wrInvalidLogin:
        text = QStringLiteral("Неверный логин");
        break;
    case wrInvalidPassword:
        text = QStringLiteral("Неверный пароль");
        break;
    case wrAccessDenied:
        text = QStringLiteral("Доступ запрещен");
        break;
    case wrInvalidAgency:
        text = QStringLiteral("Попытка авторизации пользователя из другого агентства!");
        break;
    default:
        SendErrorLog(LogKindWeb);
        return true;
    }
    ShowSystemMessageBox(m_owner, text, kError, MsgIcon::Error, QMessageBox::Ok);
    return false;
}

// A failure here is only logged. The login goes on with whatever agency settings are already
// stored.
void TLoginCheck::LoadAgencySettings() {
    if (ServerLink().LoadAgencySettings() != wrOK)
        SendErrorLog(LogKindWeb);
}

int TLoginCheck::CheckLocalLogin(int& userId) {
    // userId is reset first, so every early return below leaves 0 in it.
    userId = 0;
    // No stored login holds a character the database's code page lacks; binding one would
    // fail the query instead of finding no user.
    if (!Win1251::fitsColumn(m_login))
        return LoginUnknown;
    QString hash;
    // The stored pass column is compared with this SHA-1 text by an exact string match.
    HashText(HASH_SHA1, m_password, hash);

    struct Row {
        qint64 id;
        QString login, pass;
    };
    // The union adds one row that carries the total user count with an empty login and password.
    // With an empty table it is (0,'',''), and the loop turns that into LoginNoUsers. With 5 users
    // and no matching login it is (5,'',''), and the code stays LoginUnknown. The agency filter is
    // added only for a nonzero AgencyId, appended as a number.
    QString sql =
        QStringLiteral("SELECT u.id, u.login, u.pass from dbuser u join agency a ON a.id=u.agency_id "
                       "where u.login=:LOGIN");
    if (ProgramSettings().AgencyId != 0)
        sql += QStringLiteral(" and u.AGENCY_ID=") + QString::number(ProgramSettings().AgencyId);
    sql += QStringLiteral(" union select count(id), '', '' from dbuser u");
    // The rows are read before any user is loaded: loading commits the same transaction.
    const auto rows =
        m_dm.run(m_dm.DBUpdateTransaction, true, sql, std::optional<QList<Row>>(), [&](fb::Query& q) {
            q.setParam(QStringLiteral("LOGIN"), m_login);
            q.open();
            QList<Row> list;
            while (q.next())
                list.append({q.field(QStringLiteral("ID")).asInt64(),
                             q.field(QStringLiteral("LOGIN")).asString(),
                             q.field(QStringLiteral("PASS")).asString()});
            return std::optional<QList<Row>>(list);
        });
    // A result without a list is treated as a failed read.
    if (!rows)
        return LoginLoadFailed;

    int code = LoginUnknown;
    // The first row whose login matches decides, and the password is checked only when access
    // would otherwise be granted. For example, a non-local admin who is not blocked gets LoginOk,
    // which becomes LoginWrongPassword if the hashes differ. A blocked user gets
    // LoginNoLocalAccess whatever the password.
    for (const Row& row : *rows) {
        if (row.login == m_login) {
            userId = int(row.id);
            if (!m_dm.LoadCurrentUser(userId))
                return LoginLoadFailed;
            const TCurrentUser& u = CurrentUser();
            code = (u.LocalAccess || u.IsAdmin) && !u.Blocked ? LoginOk : LoginNoLocalAccess;
            if (code == LoginOk && row.pass != hash)
                code = LoginWrongPassword;
            return code;
        }
        // The count row is recognised by its empty login and an id of 0, which is a count of zero
        // users.
        if (row.login.isEmpty() && row.id == 0)
            code = LoginNoUsers;
    }
    return code;
}

// A user who is already bound never needs binding. If the agency's SECURITY/AUTO_PCLINK setting is
// on, any unbound user is bound. Otherwise only an administrator of an agency with exactly one
// user qualifies, and only if no user key is set for that user yet.
bool TLoginCheck::ShouldBindComputer(int userId) {
    const TCurrentUser& u = CurrentUser();
    if (u.LocalAccess)
        return false;
    if (SettingToBool(m_dm.GetAgencyConfig(QStringLiteral("SECURITY"), QStringLiteral("AUTO_PCLINK")), false))
        return true;
    if (!u.IsAdmin || m_dm.GetAgencyUserCount() != 1)
        return false;
    // The only administrator of a one-user agency who is bound nowhere yet.
    return !m_dm.IsUserKeySet(userId);
}

// Each write goes through setConfigLogged, so a config failure is logged and does not undo the
// accepted login. The key is stored only when the encryption produced text.
void TLoginCheck::RememberLogin(int userId) {
    setConfigLogged(m_dm, kCommon, QStringLiteral("LAST_DBUSER_ID"), QString::number(userId));
    setConfigLogged(m_dm, kCommon, QStringLiteral("LAST_DBUSER_LOGIN"), m_login);
    const QString key = EncryptText(m_password, m_login + CurrentUser().WorkstationKey);
    if (!key.isEmpty())
        setConfigLogged(m_dm, kCommon, QStringLiteral("LAST_KEY"), key);
}

// Submit never passes LoginOk or LoginNoUsers here. Any code outside the listed ones gets the
// generic message.
void TLoginCheck::ShowLocalLoginError(int code) {
    QString text;
    switch (code) {
    case LoginLoadFailed:
        text = QStringLiteral("В ходе выполнения операции произошла ошибка");
        break;
    case LoginNoLocalAccess:
        text = QStringLiteral("У Вас нет прав запуска программы на данном компьютере");
        break;
    case LoginUnknown:
        text = QStringLiteral("Неверный логин");
        break;
    case LoginWrongPassword:
        text = QStringLiteral("Неверный пароль");
        break;
    default:
        text = QStringLiteral("Неопознанная ошибка");
        break;
    }
    ShowSystemMessageBox(m_owner, text, kError, MsgIcon::Error, QMessageBox::Ok);
}

// --- TfmLogin ----------------------------------------------------------------------

void TfmLogin::SetUrlOpener(UrlOpener opener) {
    // Passing an empty function restores the desktop default instead of leaving the opener empty.
    urlOpener() = opener ? std::move(opener) : [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

TfmLogin::TfmLogin(TDM& dm, const QString& autoLogin, const QString& autoPassword, QWidget* parent)
    : QDialog(parent), m_check(dm, this), m_autoLogin(autoLogin), m_autoPassword(autoPassword),
      m_autoPending(!autoLogin.isEmpty() && !autoPassword.isEmpty()) {
    setObjectName(QStringLiteral("fmLogin"));
    setWindowTitle(QStringLiteral("Авторизация"));

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        // Both fields accept at most 50 characters.
        e->setMaxLength(50);
        return e;
    };
    // The lambda captures by reference so it can reuse the label lambda. The text is HTML-escaped
    // but the page is not, and that page is a relative path that openServerPage appends to the
    // server's base URL.
    auto link = [&](const char* name, const QString& text, const QString& page) {
        QLabel* l = label(name, QStringLiteral("<a href=\"%1\">%2</a>").arg(page, text.toHtmlEscaped()));
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(l, &QLabel::linkActivated, this, &TfmLogin::openServerPage);
        return l;
    };

    laLogin = label("laLogin", QStringLiteral("Логин"));
    laPassword = label("laPassword", QStringLiteral("Пароль"));
    edLogin = edit("edLogin");
    edPassword = edit("edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    laLogin->setBuddy(edLogin);
    laPassword->setBuddy(edPassword);
    laRegistration =
        link("laRegistration", QStringLiteral("Зарегистрироваться"), QStringLiteral("registration/"));
    laRestorePassword =
        link("laRestorePassword", QStringLiteral("Забыли пароль?"), QStringLiteral("restore/"));

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    // As the default button, OK is pressed when the user hits Enter in either field.
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &TfmLogin::btOKClick);
    // Cancel rejects the dialog, which makes ShowLoginDialog return false.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    fields->addWidget(laLogin, 0, 0);
    fields->addWidget(edLogin, 0, 1);
    fields->addWidget(laPassword, 1, 0);
    fields->addWidget(edPassword, 1, 1);
    auto* links = new QHBoxLayout;
    links->addWidget(laRegistration);
    links->addStretch();
    links->addWidget(laRestorePassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(links);
    // The gap between the links and the buttons is half a text line high, so it scales with the
    // font.
    main->addSpacing(fontMetrics().height() / 2);
    main->addLayout(buttons);
    // The design's width, and the height of what it holds: the design's picture above the
    // fields is not there.
    resize(std::max(387, sizeHint().width()), sizeHint().height());
}

void TfmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The flag is cleared before queuing, so later show events, such as after a minimise, never
    // submit again. The queued call runs only after the show has been processed.
    if (m_autoPending) {
        m_autoPending = false;
        // Submitted once the dialog is on screen, as a person would.
        QMetaObject::invokeMethod(this, &TfmLogin::autoSubmit, Qt::QueuedConnection);
    }
}

// Clicking the real button sends the automatic login through btOKClick, the same path a typed
// login takes.
void TfmLogin::autoSubmit() {
    edLogin->setText(m_autoLogin);
    edPassword->setText(m_autoPassword);
    btOK->click();
}

void TfmLogin::btOKClick() {
    // After FirstStart the dialog stays open once the settings dialog returns, and the user can
    // log in again. If no settings service is plugged in, nothing happens.
    switch (m_check.Submit(edLogin->text(), edPassword->text())) {
    case TLoginCheck::Outcome::Accepted:
        accept();
        break;
    case TLoginCheck::Outcome::FirstStart:
        if (const auto& showSettings = MainServices().ShowFirstStartSettings)
            showSettings(this);
        break;
    case TLoginCheck::Outcome::Stay:
        break;
    }
}

void TfmLogin::openServerPage(const QString& page) {
    // For example, "registration/" becomes the configured ServerBaseUrl followed by
    // "registration/", with nothing inserted between them.
    urlOpener()(QUrl(ProgramSettings().ServerBaseUrl + page));
}

bool ShowLoginDialog(TDM& dm, const QString& autoLogin, const QString& autoPassword) {
    // The id is cleared before the dialog, so a cancelled login leaves no earlier user's id
    // behind.
    CurrentUser().Id = 0;
    TfmLogin dialog(dm, autoLogin, autoPassword);
    MarkStartPhase("login dialog made");
    if (ExitAtLogin()) {
        // On screen and painted, then the program ends as a cancelled login does.
        dialog.show();
        QCoreApplication::processEvents();
        MarkStartPhase("login dialog shown");
        return false;
    }
    // Both Cancel and closing the window give Rejected, so only Submit's Accepted outcome returns
    // true.
    return dialog.exec() == QDialog::Accepted;
}
