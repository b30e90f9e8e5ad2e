/*
 * Tests THttpClient form posting. EncodeFields is first checked on its own; then a Post goes to a
 * loopback server that records each request and answers "done", so the version line, the extra
 * header and the decoded fields can be checked on the server side. A second test shows that header
 * lines with a line break, or with no colon, raise EHttpError of kind Refused before any request
 * reaches the server.
 */
#include "support/LoopbackServer.h"

#include "platform/HttpClient.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Every name and value is encoded whole: separators in a value never split it.
TEST(HttpFieldsPost, FieldsAreEncodedWholeAndArriveAsTheyWere) {
    // An empty field list encodes to an empty byte array.
    EXPECT_EQ(THttpClient::EncodeFields({}), QByteArray());
    const THttpFields fields{{QStringLiteral("token"), QStringLiteral("a&b=c d+%")},
                             {QStringLiteral("имя"), QStringLiteral("Ёж\r\nx")}};
    // Names and values are encoded separately and joined as name=value pairs with '&'. The
    // characters & = space + % are percent-encoded, with the space as %20, and non-ASCII text and
    // CR LF are sent as percent-encoded UTF-8 bytes.
    EXPECT_EQ(THttpClient::EncodeFields(fields),
              QByteArray("token=a%26b%3Dc%20d%2B%25&%D0%B8%D0%BC%D1%8F=%D0%81%D0%B6%0D%0Ax"));

    dvtest::LoopbackServer server;
    server.setHandler([](const dvtest::LoopbackServer::Request&) {
        dvtest::LoopbackServer::Response r;
        r.body = "done";
        return r;
    });
    THttpSettings s;
    s.Http10 = true;
    s.Headers = QStringList{QStringLiteral("X-Extra: one two")};
    THttpClient client(s);
    QByteArray answer;
    QBuffer buffer(&answer);
    buffer.open(QIODevice::WriteOnly);
    client.Post(server.baseUrl() + QStringLiteral("/form"), fields, buffer);
    EXPECT_EQ(answer, QByteArray("done"));
    ASSERT_EQ(server.requests().size(), 1);
    const auto r = server.requests()[0];
    EXPECT_EQ(r.version, QStringLiteral("HTTP/1.0"));
    // The header is looked up under its lowercase name, and its inner space survives unchanged.
    EXPECT_EQ(r.headers.value(QStringLiteral("x-extra")), QStringLiteral("one two"));
    EXPECT_EQ(r.params.value(QStringLiteral("token")), QStringLiteral("a&b=c d+%"));
    EXPECT_EQ(r.params.value(QStringLiteral("имя")), QStringLiteral("Ёж\r\nx"));
}

// A header value with a line break could add headers or a body of its own: nothing is sent.
TEST(HttpFieldsPost, AHeaderWithALineBreakIsRefusedBeforeSending) {
    dvtest::LoopbackServer server;
    // The third case is a header line without a colon, which is refused just as the two line-break
    // cases are.
    for (const QString& header : {QStringLiteral("X-Token: a\r\nX-Other: b"), QStringLiteral("X-Token: a\nb"),
                                  QStringLiteral("no colon")}) {
        THttpSettings s;
        s.Headers = QStringList{header};
        THttpClient client(s);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        try {
            client.Post(server.baseUrl(), THttpFields{}, buffer);
            ADD_FAILURE() << header.toStdString();
        } catch (const EHttpError& e) {
            EXPECT_EQ(e.kind(), EHttpError::Kind::Refused);
        }
    }
    // None of the three refused posts reached the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
