#include "support/LoopbackServer.h"
#include "support/Printers.h"

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

// The fixture later protocol tests stand on: scripted answers in order, then the
// handler, and every request recorded with its multipart parts.
TEST(LoopbackServerTest, AnswersFromTheScriptThenTheHandlerAndRecordsRequests) {
    dvtest::LoopbackServer server;
    server.enqueue({200, QByteArray("first"), QStringLiteral("text/plain"), {}});
    server.setHandler([](const dvtest::LoopbackServer::Request& r) {
        return dvtest::LoopbackServer::Response{201, r.path.toUtf8(), QStringLiteral("text/plain"), {}};
    });
    httplib::Client client("127.0.0.1", server.port());
    // Each item is name, content, file name and content type; the Cyrillic content checks that
    // non-ASCII bytes are recorded unchanged.
    httplib::MultipartFormDataItems items = {{"server", "data", "", ""}, {"log", "строка", "Error.log", "text/plain"}};
    auto a = client.Post("/sync", items);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(a->body, "first");
    auto b = client.Get("/second?x=1");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->status, 201);
    EXPECT_EQ(b->body, "/second");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QStringLiteral("POST"));
    EXPECT_EQ(requests[0].files.value(QStringLiteral("server")), QByteArray("data"));
    EXPECT_EQ(QString::fromUtf8(requests[0].files.value(QStringLiteral("log"))), QStringLiteral("строка"));
    EXPECT_EQ(requests[0].fileNames.value(QStringLiteral("log")), QStringLiteral("Error.log"));
    EXPECT_EQ(requests[1].params.value(QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_TRUE(server.baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
}

} // namespace
