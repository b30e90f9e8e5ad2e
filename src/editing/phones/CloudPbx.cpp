/*
 * Sends click-to-call requests to a cloud PBX and keeps the program's single provider.
 * THTTPTransmitter posts a form and drops the answer. TCloudPBXCustom::Call checks the
 * configuration, has the subclass build the headers, URL and fields, posts them, and records a
 * state and error text. TCloudPBXBeeline sends the token in a header and TCloudPBXMegafon sends it
 * in the form. ReportCloudPbxCallResult reads the state left by the last Call.
 */
#include "editing/phones/CloudPbx.h"

#include "core/base/ErrorLog.h"
#include "core/base/TextUtils.h"
#include "core/data/ReferenceStrings.h"
#include "core/ui/MessageDialog.h"
#include "editing/phones/PhoneNumber.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QIODevice>
#include <QWidget>

#include <memory>

namespace {

// The answer is not read: its bytes go nowhere.
class TDiscard : public QIODevice {
public:
    // The device is opened for writing at once because the client writes the response body into
    // it. Each write reports every byte as taken, so the body is dropped.
    TDiscard() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override { return length; }
};

const QString kNotConfigured = QStringLiteral("Облачная АТС не настроена.");
const QString kNoToken = QStringLiteral("Не указан токен в настройках программы.");
const QString kNoUserNumber = QStringLiteral("В настройках пользователя не указан ваш корпоративный номер для АТС.");
const QString kBadUserNumber =
    QStringLiteral("В настройках пользователя некорректно указан корпоративный номер для АТС.");

// The provider holds a plain pointer to this transport, so the two are always replaced and freed
// together, provider first.
std::unique_ptr<TPBXTransmitter> gTransport;
std::unique_ptr<TCloudPBX> gPbx;

} // namespace

TProxyConfig MakeProxyConfig(const QString& host, int port, const QString& userName, const QString& password) {
    return {host, port, userName, password};
}

// --- Transport ---------------------------------------------------------------------------

THTTPTransmitter::THTTPTransmitter(const TProxyConfig& proxy, int connectTimeOut, int readTimeOut)
    : m_proxy(proxy), m_connectTimeOut(connectTimeOut), m_readTimeOut(readTimeOut) {}

bool THTTPTransmitter::SecureUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("https") || (scheme == QStringLiteral("http") && THttpClient::IsLoopbackHost(url));
}

bool THTTPTransmitter::Post(const QString& url, const THttpFields& params) {
    // Each post builds its own client from the current proxy, time-outs and headers. It allows at
    // most five redirects, each to the same origin, with SecureUrl as the address check.
    THttpSettings s;
    s.Proxy = {m_proxy.Host, m_proxy.Port, m_proxy.UserName, m_proxy.Password};
    s.ConnectTimeOut = m_connectTimeOut;
    s.ReadTimeOut = m_readTimeOut;
    s.Http10 = true;
    s.MaxRedirects = 5;
    s.RedirectRule = THttpSettings::Redirects::SameOrigin;
    s.AllowUrl = SecureUrl;
    s.Headers = m_headers;
    // This is cleared first so that a success leaves no error from an earlier post.
    LastError.clear();
    try {
        THttpClient client(s);
        TDiscard answer;
        client.Post(url, params, answer);
        return true;
    } catch (const Exception& e) {
        LastError = e.message();
    } catch (const std::exception& e) {
        LastError = QString::fromLocal8Bit(e.what());
    }
    return false;
}

// --- Providers ---------------------------------------------------------------------------

TCloudPBXCustom::TCloudPBXCustom(TPBXTransmitter* transport, const QString& userNumber, const QString& token)
    : Transport(transport), Token(token), UserNumber(userNumber) {}

// The failed state, and any value other than the two named, returns the error text that Call
// saved.
QString TCloudPBXCustom::GetStateText() const {
    switch (State) {
    case StateOk:
        return QStringLiteral("OK");
    case StateNotConfigured:
        return kNotConfigured;
    default:
        return ErrorText;
    }
}

void TCloudPBXCustom::PrepareHeaders() {
    if (Transport)
        Transport->ClearHeaders();
}

void TCloudPBXCustom::Call(const QString& phone) {
    // Phone is stored before the check because the subclasses' GetUrl and GetParams read it. State
    // and ErrorText are rewritten on every call, so they describe only the latest one.
    Phone = phone;
    ErrorText.clear();
    if (!IsConfigured() || !Transport) {
        State = StateNotConfigured;
        return;
    }
    // The request blocks the window; the transport's time-outs bound the wait.
    const bool busy = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // The headers on the shared transport are cleared and refilled before each post, so none are
    // left over from an earlier call.
    PrepareHeaders();
    const bool ok = Transport->Post(GetUrl(), GetParams());
    if (busy)
        QApplication::restoreOverrideCursor();
    if (ok) {
        State = StateOk;
        return;
    }
    State = StateFailed;
    ErrorText = Transport->LastError;
    // The text is shown and logged: the secret never goes with it.
    if (!Token.isEmpty())
        ErrorText.replace(Token, QStringLiteral("***"));
}

// These flags come from the PbxBrand record of brand 0. The other providers read records 1 and 2,
// the ids that CreateCloudPbx maps to them.
bool TCloudPBXNull::UsesUrl() const { return PbxBrand(0).UsesUrl; }
bool TCloudPBXNull::UsesToken() const { return PbxBrand(0).UsesToken; }

TCloudPBXBeeline::TCloudPBXBeeline(TPBXTransmitter* transport, const QString& userNumber, const QString& token,
                                   const QString& apiUrl)
    : TCloudPBXCustom(transport, userNumber, token), m_apiUrl(apiUrl) {}

bool TCloudPBXBeeline::UsesUrl() const { return PbxBrand(1).UsesUrl; }
bool TCloudPBXBeeline::UsesToken() const { return PbxBrand(1).UsesToken; }

// Example: UserNumber "8 (900) 123-45-67" gives Number "9001234567". With a Phone of "9161234567",
// this returns m_apiUrl + "/apis/portal/abonents/9001234567/call?phoneNumber=9161234567".
QString TCloudPBXBeeline::GetUrl() const {
    // Both numbers are encoded: a text that is no number cannot add to the path or query.
    return m_apiUrl + QStringLiteral("/apis/portal/abonents/%1/call?phoneNumber=%2")
                          .arg(QString::fromLatin1(QUrl::toPercentEncoding(TPhoneNumber(UserNumber).Number())),
                               QString::fromLatin1(QUrl::toPercentEncoding(Phone)));
}

void TCloudPBXBeeline::PrepareHeaders() {
    TCloudPBXCustom::PrepareHeaders();
    // The base class cleared the headers, so this token header is the only one sent. Call has
    // already checked that Transport is not null.
    Transport->AddHeader(QStringLiteral("X-MPBX-API-AUTH-TOKEN: ") + Token);
}

bool TCloudPBXBeeline::IsConfigured() const { return !Token.isEmpty() && TPhoneNumber(UserNumber).IsValid(); }

// This reports the first missing setting in the order IsConfigured tests them. If nothing is
// missing, the state came from a null transport and the base's general text is returned.
QString TCloudPBXBeeline::GetStateText() const {
    if (State != StateNotConfigured)
        return TCloudPBXCustom::GetStateText();
    if (Token.isEmpty())
        return kNoToken;
    const TPhoneNumber number(UserNumber);
    if (number.Number().isEmpty())
        return kNoUserNumber;
    if (!number.IsValid())
        return kBadUserNumber;
    return TCloudPBXCustom::GetStateText();
}

bool TCloudPBXMegafon::UsesUrl() const { return PbxBrand(2).UsesUrl; }
bool TCloudPBXMegafon::UsesToken() const { return PbxBrand(2).UsesToken; }

// The token travels in the form, which is why IsConfigured demands a SecureUrl address. The phone
// gets the country code in front, so "9161234567" becomes "79161234567".
THttpFields TCloudPBXMegafon::GetParams() const {
    return {{QStringLiteral("cmd"), QStringLiteral("makeCall")},
            {QStringLiteral("phone"), QStringLiteral("7") + Phone},
            {QStringLiteral("user"), UserNumber},
            {QStringLiteral("token"), Token}};
}

// Example: an https address, a token and user "101" pass. "1010" or "10a" fail, and so does an
// http address that is not loopback.
bool TCloudPBXMegafon::IsConfigured() const {
    return !Url.isEmpty() && THTTPTransmitter::SecureUrl(QUrl(Url)) && !Token.isEmpty() && UserNumber.size() == 3 &&
           IsDigits(UserNumber);
}

QString TCloudPBXMegafon::GetStateText() const {
    if (State != StateNotConfigured)
        return TCloudPBXCustom::GetStateText();
    if (Url.isEmpty())
        return QStringLiteral("Не указан адрес облачной АТС в настройках программы.");
    if (!THTTPTransmitter::SecureUrl(QUrl(Url)))
        return QStringLiteral("Адрес облачной АТС в настройках программы должен начинаться с https://.");
    if (Token.isEmpty())
        return kNoToken;
    if (UserNumber.isEmpty())
        return kNoUserNumber;
    if (UserNumber.size() != 3 || !IsDigits(UserNumber))
        return kBadUserNumber;
    return TCloudPBXCustom::GetStateText();
}

// --- The program's provider --------------------------------------------------------------

void CreateCloudPbx(int brandId, const QString& url, const QString& token, const TProxyConfig& proxy,
                    const QString& userNumber, int connectTimeOut, int readTimeOut) {
    FreeCloudPbx();
    gTransport = std::make_unique<THTTPTransmitter>(proxy, connectTimeOut, readTimeOut);
    // The switch goes by the Id of the record that PbxBrand returns, not by brandId itself. Any Id
    // other than 1 or 2 gives a Null provider, which holds the transport but never posts. The
    // Beeline provider ignores url.
    switch (PbxBrand(brandId).Id) {
    case 1:
        gPbx = std::make_unique<TCloudPBXBeeline>(gTransport.get(), userNumber, token);
        break;
    case 2:
        gPbx = std::make_unique<TCloudPBXMegafon>(gTransport.get(), userNumber, token, url);
        break;
    default:
        gPbx = std::make_unique<TCloudPBXNull>(gTransport.get());
        break;
    }
}

void FreeCloudPbx() {
    gPbx.reset();
    gTransport.reset();
}

// A Null provider with no transport is made on first use, so callers always get an object. Its
// Call only sets the not-configured state.
TCloudPBX* CloudPbx() {
    if (!gPbx)
        gPbx = std::make_unique<TCloudPBXNull>();
    return gPbx.get();
}

// This must stay in step with the switch in CreateCloudPbx.
QString CloudPbxClassByBrand(int brandId) {
    switch (PbxBrand(brandId).Id) {
    case 1:
        return QStringLiteral("TCloudPBXBeeline");
    case 2:
        return QStringLiteral("TCloudPBXMegafon");
    default:
        return QStringLiteral("TCloudPBXNull");
    }
}

// A null provider or a placed call shows nothing. A failed request shows a fixed dialog and logs
// the error. A not-configured state shows the provider's reason over the control's top-level
// window, or with no parent when control is null.
void ReportCloudPbxCallResult(TCloudPBX* pbx, QWidget* control) {
    if (!pbx || pbx->GetState() == TCloudPBX::StateOk)
        return;
    if (pbx->GetState() == TCloudPBX::StateFailed) {
        ShowMessageDlg(control,
                       QStringLiteral("Вызов отменен!\r\nВозможно отсутствует соединение.\r\n"
                                      "Попробуйте повторить позднее."),
                       QStringLiteral("Внимание"), {QStringLiteral("Закрыть")}, {MsgDlgCancel}, MsgIcon::Warning);
        LogCloudPbxError(pbx);
        return;
    }
    ShowSystemMessageBox(control ? control->window() : nullptr, pbx->GetStateText(), QStringLiteral("Внимание!"),
                         MsgIcon::Warning);
}

void LogCloudPbxError(TCloudPBX* pbx) {
    if (!pbx)
        return;
    // The state text carries the transport's error, with the token already masked by Call.
    WriteErrorLog(QStringLiteral("Ошибка при совершении звонка через облачную АТС.\r\nClass: ") + pbx->ClassName() +
                  QStringLiteral("\r\nОшибка: ") + pbx->GetStateText());
}
