#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

// The rules of the login without its window: the dialog hands over what was typed, this
// checks it against the server and the local users and shows the boxes (owned by owner).
class TLoginCheck {
public:
    // Local result codes of CheckLocalLogin.
    enum : int {
        LoginOk = 0,
        LoginLoadFailed = 1,
        LoginNoUsers = 2,
        LoginNoLocalAccess = 3,
        LoginUnknown = 4,
        LoginWrongPassword = 5,
    };
    enum class Outcome {
        Accepted,   // the current user is set and the login remembered
        Stay,       // the dialog stays open (the reason was shown)
        FirstStart, // no users at all: the settings dialog is to open
    };

    explicit TLoginCheck(TDM& dm, QWidget* owner = nullptr) : m_dm(dm), m_owner(owner) {}

    // The whole login for what was typed; the login is taken in upper case.
    Outcome Submit(const QString& login, const QString& password);

    // The server check; false after showing the box of a result that stops the login.
    // A server that cannot be reached lets the login go on offline.
    bool WebLogin();
    void LoadAgencySettings();
    // code, and in userId the user found (0 when none).
    int CheckLocalLogin(int& userId);
    bool ShouldBindComputer(int userId);
    void RememberLogin(int userId);

    // The box of a local result code other than 0 and 2.
    void ShowLocalLoginError(int code);

    const QString& Login() const { return m_login; }
    const QString& Password() const { return m_password; }
    // For steps driven one by one: what Submit takes from the typed texts.
    void SetCredentials(const QString& login, const QString& password);

private:
    TDM& m_dm;
    QWidget* m_owner;
    QString m_login;
    QString m_password;
};

// The login dialog "Авторизация".
class TfmLogin : public QDialog {
    Q_OBJECT
public:
    // With both texts given (the command line's "-login" and "-password"), the dialog
    // fills them in and submits them by itself once it is shown.
    TfmLogin(TDM& dm, const QString& autoLogin = {}, const QString& autoPassword = {},
             QWidget* parent = nullptr);

    // How the links open their page; by default the desktop's browser.
    using UrlOpener = std::function<void(const QUrl&)>;
    static void SetUrlOpener(UrlOpener opener);

    QLineEdit* edLogin = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QLabel* laLogin = nullptr;
    QLabel* laPassword = nullptr;
    QLabel* laRegistration = nullptr;
    QLabel* laRestorePassword = nullptr;

public slots:
    void btOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void autoSubmit();
    void openServerPage(const QString& page);

    TLoginCheck m_check;
    QString m_autoLogin;
    QString m_autoPassword;
    bool m_autoPending;
};

// Sets the current user id to 0, shows the dialog modally and answers whether a user
// logged in.
bool ShowLoginDialog(TDM& dm, const QString& autoLogin = {}, const QString& autoPassword = {});
