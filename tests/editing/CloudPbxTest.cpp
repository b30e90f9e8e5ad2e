/*
 * Tests the cloud PBX providers. Each one checks its settings, builds a request and sends it
 * through a TPBXTransmitter. It then keeps state 0 for success, 1 for a settings problem found
 * before sending, or 2 for a failed request. A LoopbackServer on the local host plays the provider
 * or a proxy, and a recording transmitter captures sends without any network. The fixture records
 * and answers every dialog and message box and logs errors to a temporary folder; TearDown frees
 * the global PBX and removes the answerers.
 */
#include "support/LoopbackServer.h"

#include "core/base/ErrorLog.h"
#include "core/data/ReferenceStrings.h"
#include "core/ui/MessageDialog.h"
#include "editing/phones/CloudPbx.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using dvtest::LoopbackServer;

namespace {

const QString kToken = QStringLiteral("s3cr3t-T0ken");
// Ten digits with no country prefix; the form provider prepends 7 when sending.
const QString kCalled = QStringLiteral("9031234567");

// A peer that accepts every request after its script.
void acceptAll(LoopbackServer& server) {
    // A default Response is returned for every request, and the tests treat it as success.
    server.setHandler([](const LoopbackServer::Request&) { return LoopbackServer::Response{}; });
}

// Records what a provider would send, and sends nothing.
class TRecordingTransmitter : public TPBXTransmitter {
public:
    // The overrides only collect header lines and URLs, and Post reports success without sending,
    // so a test can see whether a provider tried to send at all.
    void ClearHeaders() override { headers.clear(); }
    void AddHeader(const QString& h) override { headers << h; }
    bool Post(const QString& url, const THttpFields&) override {
        posted << url;
        return true;
    }
    QStringList headers;
    QStringList posted;
};

class CloudPbxTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        // Each dialog is recorded and answered with its first offered result, or Cancel when it
        // offers none. Each message box is recorded and answered with Ok.
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            dialogs << r;
            return TMessageDlgAnswer{r.results.value(0, MsgDlgCancel), false};
        });
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        FreeCloudPbx();
        SetMessageDlgAnswerer({});
        SetMessageBoxAnswerer({});
        SetErrorLogFolder(QString());
    }
    // Reads the error log back from the Win1251 code page, or returns an empty string when the
    // file cannot be opened.
    QString errorLog() const {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }

    QTemporaryDir logDir;
    // This one transport, with an empty proxy configuration, carries the calls of several
    // providers within a test, which is what lets header carry-over be checked.
    THTTPTransmitter transport{TProxyConfig{}, 5000, 10000};
    QList<TMessageDlgRequest> dialogs;
    QList<MessageBoxRequest> boxes;
};

} // namespace

TEST_F(CloudPbxTest, BeelinePostsToTheAbonentPathWithTheTokenHeaderAndAnEmptyForm) {
    LoopbackServer server;
    acceptAll(server);
    // The user's number is written with spaces, brackets and a leading 8; the path must show it
    // reduced to the ten digits 9123456789.
    TCloudPBXBeeline pbx(&transport, QStringLiteral("8 (912) 345-67-89"), kToken, server.baseUrl());
    pbx.Call(kCalled);
    EXPECT_EQ(pbx.GetState(), 0) << pbx.GetStateText().toStdString();
    EXPECT_EQ(pbx.GetStateText(), QStringLiteral("OK"));
    // Expects exactly one HTTP/1.0 POST with the called number as its only parameter, the token in
    // a header and an empty body.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.version, QStringLiteral("HTTP/1.0"));
    EXPECT_EQ(r.path, QStringLiteral("/apis/portal/abonents/9123456789/call"));
    EXPECT_EQ(r.params, (QMap<QString, QString>{{QStringLiteral("phoneNumber"), kCalled}}));
    EXPECT_EQ(r.headers.value(QStringLiteral("x-mpbx-api-auth-token")), kToken);
    EXPECT_EQ(r.headers.value(QStringLiteral("connection")).toLower(), QStringLiteral("close"));
    EXPECT_EQ(r.headers.value(QStringLiteral("cache-control")), QStringLiteral("no-cache"));
    EXPECT_TRUE(r.headers.value(QStringLiteral("content-type")).startsWith(u"application/x-www-form-urlencoded"));
    EXPECT_TRUE(r.body.isEmpty());

    // The header of one call is not left over for the next provider on the same transport.
    TCloudPBXMegafon megafon(&transport, QStringLiteral("123"), kToken, server.baseUrl());
    megafon.Call(kCalled);
    // The second request must lack the token header, which shows the first provider's header was
    // cleared before the next call.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_FALSE(server.requests()[1].headers.contains(QStringLiteral("x-mpbx-api-auth-token")));
}

TEST_F(CloudPbxTest, MegafonPostsItsFormWithTheTokenWholeAndOnlyForAThreeDigitNumber) {
    LoopbackServer server;
    acceptAll(server);
    const QString url = server.baseUrl() + QStringLiteral("/crmapi/v1/makecall");
    // The four-digit number fails the three-digit rule, so the state is 1 and the server receives
    // nothing.
    TCloudPBXMegafon bad(&transport, QStringLiteral("0123"), kToken, url);
    bad.Call(kCalled);
    EXPECT_EQ(bad.GetState(), 1);
    EXPECT_EQ(bad.GetStateText(), QStringLiteral("В настройках пользователя некорректно указан корпоративный номер для АТС."));
    EXPECT_TRUE(server.requests().isEmpty());

    // The token holds &, =, a blank, + and %. Form encoding must keep it whole, so the server
    // decodes exactly the same text.
    const QString token = QStringLiteral("a&b=c d+%");
    TCloudPBXMegafon pbx(&transport, QStringLiteral("123"), token, url);
    pbx.Call(kCalled);
    EXPECT_EQ(pbx.GetState(), 0) << pbx.GetStateText().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const auto r = server.requests()[0];
    EXPECT_EQ(r.path, QStringLiteral("/crmapi/v1/makecall"));
    EXPECT_EQ(r.version, QStringLiteral("HTTP/1.0"));
    // The phone is the called number with 7 in front.
    EXPECT_EQ(r.params, (QMap<QString, QString>{{QStringLiteral("cmd"), QStringLiteral("makeCall")},
                                                {QStringLiteral("phone"), QStringLiteral("7") + kCalled},
                                                {QStringLiteral("user"), QStringLiteral("123")},
                                                {QStringLiteral("token"), token}}));
}

TEST_F(CloudPbxTest, EveryReasonOfAProviderThatIsNotConfiguredAndNothingIsSent) {
    const QString https = QStringLiteral("https://pbx.example.ru/api");
    using Make = std::function<std::unique_ptr<TCloudPBXCustom>(TPBXTransmitter*)>;
    auto beeline = [](QString user, QString token) -> Make {
        return [=](TPBXTransmitter* t) { return std::make_unique<TCloudPBXBeeline>(t, user, token); };
    };
    auto megafon = [](QString user, QString token, QString url) -> Make {
        return [=](TPBXTransmitter* t) { return std::make_unique<TCloudPBXMegafon>(t, user, token, url); };
    };
    const QString noToken = QStringLiteral("Не указан токен в настройках программы.");
    const QString noNumber = QStringLiteral("В настройках пользователя не указан ваш корпоративный номер для АТС.");
    const QString badNumber = QStringLiteral("В настройках пользователя некорректно указан корпоративный номер для АТС.");
    // A number with no digits counts as missing rather than malformed, while too few digits counts
    // as malformed. A plain http URL is refused because the form provider requires https.
    const struct {
        const char* name;
        Make make;
        QString text;
    } cases[] = {
        {"beeline no token", beeline(QStringLiteral("9123456789"), {}), noToken},
        {"beeline no number", beeline({}, kToken), noNumber},
        {"beeline number without digits", beeline(QStringLiteral("доб."), kToken), noNumber},
        {"beeline short number", beeline(QStringLiteral("8 912 345"), kToken), badNumber},
        {"megafon no url", megafon(QStringLiteral("123"), kToken, {}),
         QStringLiteral("Не указан адрес облачной АТС в настройках программы.")},
        {"megafon plain http", megafon(QStringLiteral("123"), kToken, QStringLiteral("http://pbx.example.ru/api")),
         QStringLiteral("Адрес облачной АТС в настройках программы должен начинаться с https://.")},
        {"megafon no token", megafon(QStringLiteral("123"), {}, https), noToken},
        {"megafon no number", megafon({}, kToken, https), noNumber},
        {"megafon four digits", megafon(QStringLiteral("0123"), kToken, https), badNumber},
        {"megafon not digits", megafon(QStringLiteral("12a"), kToken, https), badNumber},
        {"null", [](TPBXTransmitter* t) { return std::make_unique<TCloudPBXNull>(t); },
         QStringLiteral("Облачная АТС не настроена.")},
    };
    // Each case gets its own recording transmitter, so the nothing-posted check covers only that
    // provider.
    for (const auto& c : cases) {
        TRecordingTransmitter recorder;
        auto pbx = c.make(&recorder);
        pbx->Call(kCalled);
        EXPECT_EQ(pbx->GetState(), 1) << c.name;
        EXPECT_EQ(pbx->GetStateText(), c.text) << c.name;
        EXPECT_TRUE(recorder.posted.isEmpty()) << c.name;
    }
}

// Brands 1 and 2 pick the two providers, and any other value, including 7 and -1, gives the null
// provider. CloudPbxBrandUses answers true only for what a brand needs: 0 for the URL, 1 for the
// token, never 2.
TEST_F(CloudPbxTest, BrandsChooseTheProviderAndWhatTheSettingsDialogOffers) {
    const struct {
        int brand;
        const char* className;
        bool url, token;
    } cases[] = {
        {0, "TCloudPBXNull", false, false},
        {1, "TCloudPBXBeeline", false, true},
        {2, "TCloudPBXMegafon", true, true},
        {7, "TCloudPBXNull", false, false},
        {-1, "TCloudPBXNull", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CloudPbxClassByBrand(c.brand), QString::fromLatin1(c.className)) << c.brand;
        EXPECT_EQ(CloudPbxBrandUses(c.brand, 0), c.url) << c.brand;
        EXPECT_EQ(CloudPbxBrandUses(c.brand, 1), c.token) << c.brand;
        EXPECT_FALSE(CloudPbxBrandUses(c.brand, 2)) << c.brand;
        // CreateCloudPbx replaces the global provider that CloudPbx() returns. After FreeCloudPbx
        // it still returns a null-provider object, as the end of this test checks.
        CreateCloudPbx(c.brand, QStringLiteral("https://pbx.example.ru"), kToken, {}, QStringLiteral("123"));
        ASSERT_TRUE(CloudPbx());
        EXPECT_EQ(CloudPbx()->ClassName(), QString::fromLatin1(c.className)) << c.brand;
        EXPECT_EQ(CloudPbx()->UsesUrl(), c.url) << c.brand;
        EXPECT_EQ(CloudPbx()->UsesToken(), c.token) << c.brand;
    }
    // No PBX chosen: the call is refused before any connection and the user is told why.
    for (int brand : {0, 7}) {
        CreateCloudPbx(brand, {}, kToken, {}, QStringLiteral("9123456789"));
        CloudPbx()->Call(kCalled);
        EXPECT_EQ(CloudPbx()->GetState(), 1);
        // A settings failure is reported as a plain warning box carrying the state text, not as
        // the dialog used for failed requests.
        ReportCloudPbxCallResult(CloudPbx(), nullptr);
    }
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Облачная АТС не настроена."));
    EXPECT_TRUE(dialogs.isEmpty());
    FreeCloudPbx();
    EXPECT_EQ(CloudPbx()->ClassName(), QStringLiteral("TCloudPBXNull"));
}

TEST_F(CloudPbxTest, AFailedRequestIsReportedAndLoggedWithoutTheToken) {
    LoopbackServer failing;
    LoopbackServer::Response error;
    error.status = 500;
    // The error body carries the token, so the check that the log lacks it also covers text coming
    // back from the server.
    error.body = "token " + kToken.toUtf8();
    failing.enqueue(error);
    // A server started and destroyed at once leaves a port that refuses connections. This gives a
    // second kind of failure beside the HTTP 500 answer.
    int closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    const QStringList urls{failing.baseUrl(), QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)};
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        dialogs.clear();
        // Removing the log before each URL makes the checks read only this call's entry.
        QFile::remove(ErrorLogFileName());
        TCloudPBXMegafon pbx(&transport, QStringLiteral("123"), kToken, url);
        pbx.Call(kCalled);
        EXPECT_EQ(pbx.GetState(), 2);
        EXPECT_FALSE(pbx.GetStateText().isEmpty());
        // State 2 leads to a dialog with a single close button, and to a log entry that names the
        // class and the state text.
        ReportCloudPbxCallResult(&pbx, nullptr);
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs[0].caption, QStringLiteral("Внимание"));
        EXPECT_EQ(dialogs[0].text,
                  QStringLiteral("Вызов отменен!\r\nВозможно отсутствует соединение.\r\nПопробуйте повторить позднее."));
        EXPECT_EQ(dialogs[0].buttons, QStringList{QStringLiteral("Закрыть")});
        EXPECT_EQ(dialogs[0].icon, MsgIcon::Warning);
        const QString log = errorLog();
        EXPECT_TRUE(log.contains(QStringLiteral("Ошибка при совершении звонка через облачную АТС.\r\nClass: "
                                                "TCloudPBXMegafon\r\nОшибка: ") +
                                 pbx.GetStateText()))
            << log.toStdString();
        EXPECT_FALSE(log.contains(kToken)) << log.toStdString();
    }
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CloudPbxTest, ARedirectToAnotherPortIsNotFollowedAndAProxyCarriesTheRequest) {
    LoopbackServer other;
    LoopbackServer first;
    LoopbackServer::Response moved;
    moved.status = 302;
    // The first answer redirects to another server's port. The call must end in state 2, and the
    // other server never sees a request.
    moved.headers.insert(QStringLiteral("Location"), other.baseUrl() + QStringLiteral("/steal"));
    first.enqueue(moved);
    acceptAll(first);
    acceptAll(other);
    TCloudPBXBeeline pbx(&transport, QStringLiteral("9123456789"), kToken, first.baseUrl());
    pbx.Call(kCalled);
    EXPECT_EQ(pbx.GetState(), 2);
    EXPECT_EQ(first.requests().size(), 1);
    EXPECT_TRUE(other.requests().isEmpty());

    // A redirect on the same host and port is followed.
    LoopbackServer::Response sameOrigin = moved;
    sameOrigin.headers[QStringLiteral("Location")] = first.baseUrl() + QStringLiteral("/again");
    first.enqueue(sameOrigin);
    pbx.Call(kCalled);
    EXPECT_EQ(pbx.GetState(), 0) << pbx.GetStateText().toStdString();
    // The first server should now hold three requests: the refused redirect, the second call, and
    // the followed redirect to /again.
    ASSERT_EQ(first.requests().size(), 3);
    EXPECT_EQ(first.requests()[2].path, QStringLiteral("/again"));

    LoopbackServer proxy;
    LoopbackServer target;
    acceptAll(proxy);
    acceptAll(target);
    // MakeProxyConfig points the transport at the proxy server. The request goes to the proxy with
    // the target's path, and the target gets nothing.
    THTTPTransmitter viaProxy(MakeProxyConfig(QStringLiteral("127.0.0.1"), proxy.port(), {}, {}), 5000, 10000);
    TCloudPBXMegafon megafon(&viaProxy, QStringLiteral("123"), kToken, target.baseUrl() + QStringLiteral("/call"));
    megafon.Call(kCalled);
    EXPECT_EQ(megafon.GetState(), 0) << megafon.GetStateText().toStdString();
    EXPECT_TRUE(target.requests().isEmpty());
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_TRUE(proxy.requests()[0].path.endsWith(QStringLiteral("/call"))) << proxy.requests()[0].path.toStdString();
}
