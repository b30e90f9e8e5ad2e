/*
 * Checks TUpdater::PostLog against a loopback HTTP server: the multipart fields in their fixed
 * order, the log text encoded in Windows-1251, use of the configured proxy, and how connection
 * errors and HTTP errors are logged and reported. SetUp writes one known error entry to an empty
 * log, so the uploaded text is known exactly.
 */
#include "updater/UpdateLog.h"
#include "updater/Updater.h"

#include "platform/Win1251.h"
#include "support/LoopbackServer.h"
#include "support/Printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace upd;

namespace {

// Builds a canned reply for the server, which serves queued replies in order.
dvtest::LoopbackServer::Response answer(int status, const QByteArray& body) {
    dvtest::LoopbackServer::Response r;
    r.status = status;
    r.body = body;
    return r;
}

class PostLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        u.SetAppFolder(dir.path());
        u.MainUrl = server.baseUrl() + "/";
        u.AppCode = "DVTEST";
        u.LastDbUserId = 20017;
        ClearLog();
        WriteLog(QStringLiteral("Ошибка при выполнении команды (код=2)"), nullptr,
                 QStringLiteral("TfmMain.DoCMD"), false);
    }
    // Decodes the log file from Windows-1251. A file that cannot be opened gives "<missing>", so a
    // failure message shows that instead of an empty text.
    QString logText() const {
        QFile f(u.LogFileName);
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QStringLiteral("<missing>");
    }
    QTemporaryDir dir;
    dvtest::LoopbackServer server;
    TUpdater u;
};

// LOG_TYPE is sent as 3, and the two version arguments become APP_VER and DB_VER. Comparing
// partNames to the list built in the loop checks the order of the fields as well as their values.
TEST_F(PostLogTest, SendsTheFieldsInOrderWithTheLogInWindows1251) {
    server.enqueue(answer(200, "ok"));
    ASSERT_TRUE(u.PostLog(21407, 30001));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/app/log/bdlog.html");
    EXPECT_EQ(r.headers.value("cache-control"), "no-cache");
    const QByteArray log =
        Win1251::encode("Ошибка при выполнении команды (код=2)\r\nLocation=TfmMain.DoCMD\r\n");
    const std::pair<const char*, QByteArray> fields[] = {
        {"server", "data"},          {"FIELD[DBUSER_ID]", "20017"}, {"FIELD[APP_CODE]", "DVTEST"},
        {"FIELD[APP_VER]", "21407"}, {"FIELD[DB_VER]", "30001"},    {"FIELD[LOG_TYPE]", "3"},
        {"FIELD[LOG_TEXT]", log},
    };
    QStringList order;
    for (const auto& [name, value] : fields) {
        EXPECT_EQ(r.files.value(name), value) << name;
        order << name;
    }
    EXPECT_EQ(r.partNames, order);
    // The log stays as it was.
    EXPECT_EQ(logText(), "Ошибка при выполнении команды (код=2)\r\nLocation=TfmMain.DoCMD\r\n");
}

// ".invalid" is a reserved name that never resolves, so success shows that the request went
// through the proxy. The host header still names the real server, and the proxy credentials go in
// a Basic header.
TEST_F(PostLogTest, GoesThroughTheProxyOfTheSettings) {
    // The loopback server plays the proxy: the request names the whole address and
    // carries the proxy's credentials.
    server.enqueue(answer(200, "ok"));
    u.MainUrl = "http://update.invalid/";
    u.Proxy = {"127.0.0.1", server.port(), "agent", "secret"};
    ASSERT_TRUE(u.PostLog(1, 2));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].headers.value("host"), "update.invalid");
    EXPECT_EQ(requests[0].headers.value("proxy-authorization"),
              "Basic " + QByteArray("agent:secret").toBase64());
}

// The server is destroyed inside the block, so connecting to its port fails.
TEST_F(PostLogTest, AFailedUploadIsLoggedAndAnswersFalse) {
    // A port that nobody listens on any more.
    int port = 0;
    {
        dvtest::LoopbackServer gone;
        port = gone.port();
    }
    u.MainUrl = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    EXPECT_FALSE(u.PostLog(1, 2));
    EXPECT_TRUE(
        logText().contains("Ошибка при отправке лога\r\nURL=http://127.0.0.1:" + QString::number(port) +
                           "/app/log/bdlog.html\r\nProxy=:0\r\nLocation=TfmMain.PostLog\r\n"
                           "ErrorClass=EHttpError\r\nMessage="))
        << logText().toStdString();

    // A server error is a failure too.
    server.enqueue(answer(500, "boom"));
    u.MainUrl = server.baseUrl() + "/";
    EXPECT_FALSE(u.PostLog(1, 2));
    EXPECT_TRUE(logText().contains("Message=HTTP/1.1 500")) << logText().toStdString();
}

} // namespace
