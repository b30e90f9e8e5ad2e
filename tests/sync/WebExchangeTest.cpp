/*
 * Runs whole exchanges of the web client against a local fake sync server and checks the result
 * code each kind of answer or fault gives. Each test sets faults, a script or a mode on the fake
 * and posts through the fixture's postAll or direct calls on web. It then reads the result code,
 * the ServerUnreachable flag, the requests the fake received and the web log. Retries go through
 * OnRetry, which this fixture answers from a list while counting the questions, so which failures
 * ask at all is checked too. Redirect, proxy, size and time rules, file downloads and result boxes
 * are checked the same way.
 */
#include "SyncFixture.h"

#include "platform/MessageBox.h"

#include <QElapsedTimer>

namespace {

using Faults = dvtest::FakeSyncServer::Faults;

class WebExchangeTest : public SyncTest {
protected:
    // OnRetry answering the given answers in turn (then no), counting the questions.
    void retryAnswers(QList<bool> answers) {
        // The lambda is mutable so that its own copy of the answers is consumed one per question;
        // once the list is empty it answers no, which ends any retry loop.
        web->OnRetry = [this, answers]() mutable {
            ++retryQuestions;
            return answers.isEmpty() ? false : answers.takeFirst();
        };
    }
    int retryQuestions = 0;
};

// A scripted answer holding one FLAT table is kept whole as Answer. This includes the status
// marks, the field and row separators, the end block and the Cyrillic note, and the result is the
// OK code.
TEST_F(WebExchangeTest, AnswerOfTheFrameIsKeptAndGivesZero) {
    server.setMode(dvtest::FakeSyncServer::Mode::Scripted);
    server.script({QStringLiteral("FLAT"),
                   QStringLiteral("ALL"),
                   QStringLiteral("OK"),
                   {"ID", "NOTE"},
                   {{"5", "Кухня"}}});
    EXPECT_EQ(postAll(), wrOK);
    const QString expected =
        u"\x04OK\x04"_qs + u"FLAT=ALL:OK\x02ID\x01NOTE\x02"_qs + u"5\x01Кухня"_qs + u"\x04THE=END\x04"_qs;
    EXPECT_EQ(web->Answer(), expected);
    EXPECT_FALSE(ServerUnreachable);
    EXPECT_EQ(web->Progress().Level(), 1) << "the exchange leaves the level it found";
}

// Each case sets the fake's faults and expects one code. A single stray byte before the frame is
// tolerated, but two are not. A missing end mark outranks any status. Each known status has its
// own code, and an unknown one is a bad header. Any status outside 2xx or a cut body counts as no
// connection.
TEST_F(WebExchangeTest, FrameAndStatusGiveTheirCodes) {
    struct Case {
        const char* name;
        Faults faults;
        int code;
    };
    const Case cases[] = {
        {"one byte before the frame", {.junk = "x"}, wrOK},
        {"gzip", {.gzip = true}, wrOK},
        {"two bytes before the frame", {.junk = "xy"}, wrBadAnswer},
        {"no end mark", {.noEndMark = true}, wrConnectionBroken},
        {"no end mark whatever the status",
         {.status = "ACCESS DENIED", .noEndMark = true},
         wrConnectionBroken},
        {"invalid login", {.status = "INVALID LOGIN"}, wrInvalidLogin},
        {"invalid password", {.status = "INVALID PASSWORD"}, wrInvalidPassword},
        {"access denied", {.status = "ACCESS DENIED"}, wrAccessDenied},
        {"server error", {.status = "SERVER ERROR"}, wrServerError},
        {"invalid request", {.status = "INVALID REQUEST"}, wrInvalidRequest},
        {"unknown status", {.status = "BUSY"}, wrBadHeader},
        {"HTTP 500", {.httpStatus = 500}, wrNoConnection},
        // Only a 2xx status is an answer, however right its body looks.
        {"HTTP 300 with a valid frame", {.httpStatus = 300}, wrNoConnection},
        {"HTTP 304 with a valid frame", {.httpStatus = 304}, wrNoConnection},
        {"cut body", {.cutAfter = 5}, wrNoConnection},
    };
    for (const Case& c : cases) {
        server.setFaults(c.faults);
        EXPECT_EQ(postAll(), c.code) << c.name;
    }
}

// A SERVICE status yields the maintenance code and sets ServerUnreachable; the next clean exchange
// leaves it false again.
TEST_F(WebExchangeTest, MaintenanceSetsTheServerUnreachableFlag) {
    server.setFaults({.status = "SERVICE"});
    EXPECT_EQ(postAll(), wrServerMaintenance);
    EXPECT_TRUE(ServerUnreachable);
    server.clearFaults();
    EXPECT_EQ(postAll(), wrOK);
    EXPECT_FALSE(ServerUnreachable) << "every exchange starts by clearing it";
}

// The delay applies to the first request only and is long enough for it to time out. OnRetry says
// yes once, and the second request succeeds. The log records the time-out text and the URL and
// proxy lines, but never the password.
TEST_F(WebExchangeTest, ReadTimeOutRepeatedOnceThenSucceeds) {
    server.setFaults({.delayBeforeHeadersMs = 3000}, 1);
    retryAnswers({true});
    EXPECT_EQ(postAll(), wrOK);
    EXPECT_EQ(retryQuestions, 1);
    EXPECT_EQ(server.requests().size(), 2);
    const QString log = webLog();
    EXPECT_TRUE(log.contains(WebResultText(wrTimeout))) << log.toStdString();
    EXPECT_TRUE(log.contains(u"\r\nURL="_qs + server.baseUrl() + u"\r\n"_qs));
    // With no proxy in the context, the proxy line holds an empty host and port zero.
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nProxy=:0\r\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("agent1"))) << "no password in the log";
    EXPECT_TRUE(ServerUnreachable == false);
}

// No answers are set, so the time-out is not repeated: the code is the time-out itself and the
// server is marked unreachable.
TEST_F(WebExchangeTest, TimeOutWithoutRepeatGivesThree) {
    server.setFaults({.delayBeforeHeadersMs = 3000}, 1);
    EXPECT_EQ(postAll(), wrTimeout);
    EXPECT_TRUE(ServerUnreachable);
}

// A malformed frame is never retried, even when OnRetry would agree. The log holds the error text
// followed by the raw answer as received, stray bytes included.
TEST_F(WebExchangeTest, BadFramesAreNeverRepeated) {
    server.setFaults({.junk = "xy"});
    retryAnswers({true, true});
    EXPECT_EQ(postAll(), wrBadAnswer);
    EXPECT_EQ(retryQuestions, 0);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(webLog().contains(u"Неверный ответ сервера\r\nAnsfer=xy\x04OK\x04"_qs))
        << webLog().toStdString();
}

// A missing end mark asks OnRetry after each failure. The answer is yes once and then no, which
// gives two questions and two requests, and the last failure's code is returned.
TEST_F(WebExchangeTest, BrokenAnswerIsRepeatedWhileTheUserSaysSo) {
    server.setFaults({.noEndMark = true});
    retryAnswers({true});
    EXPECT_EQ(postAll(), wrConnectionBroken);
    EXPECT_EQ(retryQuestions, 2);
    EXPECT_EQ(server.requests().size(), 2);
}

// The body comes four bytes every 300 ms, so reading it to the end would take long. The handler
// cancels as soon as the level below the current one has a position, that is once receiving has
// begun. The client must then drop the connection at once, return the cancelled code and not ask
// about retrying.
TEST_F(WebExchangeTest, CancelDuringASlowBodyGivesOneWithoutAsking) {
    server.setFaults({.chunkSize = 4, .chunkDelayMs = 300});
    retryAnswers({true});
    web->SetOnProgress([this](TProgressChangeKind, TProgress& p) {
        if (p.Level() < TProgress::MaxLevel && p.Position(p.Level() + 1) > 0)
            web->Cancel();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(postAll(), wrCancelled);
    EXPECT_LT(timer.elapsed(), 3000) << "the connection is closed at once, not read to its end";
    EXPECT_EQ(retryQuestions, 0);
    EXPECT_TRUE(web->Progress().Cancelled());
}

// 200 rows of 100 letters give the receiving step enough bytes to report progress. Level 2 belongs
// to the exchange and ends at position 2. Level 3 counts bytes, and its maximum is the announced
// TransferMax. Afterwards the level is back where it was.
TEST_F(WebExchangeTest, TransferMovesTheLevelBelowTheExchange) {
    server.setMode(dvtest::FakeSyncServer::Mode::Scripted);
    QList<QStringList> rows;
    for (int i = 0; i < 200; ++i)
        rows << QStringList{QString::number(i), QString(100, u'я')};
    server.script(
        {QStringLiteral("FLAT"), QStringLiteral("ALL"), QStringLiteral("OK"), {"ID", "NOTE"}, rows});
    web->StartProgress(QStringLiteral("Загрузка"), QStringLiteral("Квартиры"), QStringLiteral("Стоп"), true,
                       3);
    QList<QPair<int, int>> seen; // (position of level 2, maximum of level 3)
    web->SetOnProgress([&](TProgressChangeKind kind, TProgress& p) {
        if (kind == pcPosition && p.Level() == 2)
            seen << qMakePair(p.Position(2), p.Max(3));
    });
    ASSERT_EQ(postAll(), wrOK);
    EXPECT_EQ(web->Progress().Level(), 1);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last().first, 2) << "one step for sending, one for receiving";
    // The answer may come compressed: its announced size is what the bar counts.
    EXPECT_GT(web->TransferMax(), 0);
    EXPECT_EQ(seen.last().second, web->TransferMax());
}

// A plain http URL to a host other than this computer is refused before anything is sent, with no
// retry question, though the URL is still logged. A redirect from the local fake to such a host is
// refused too, so the fake sees only the first request.
TEST_F(WebExchangeTest, PasswordGoesOnlyOverTlsOrToThisComputer) {
    TSyncContext c = context();
    c.BaseUrl = QStringLiteral("http://example.invalid/");
    web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, c);
    retryAnswers({true, true});
    web->BeginRequest();
    web->AddCommonFields(QStringLiteral("sync_data"));
    web->Post(c.BaseUrl);
    EXPECT_EQ(web->ResultCode(), wrNoConnection);
    EXPECT_EQ(retryQuestions, 0) << "a refused address is not tried again";
    EXPECT_TRUE(webLog().contains(QStringLiteral("URL=http://example.invalid/"))) << webLog().toStdString();

    // A redirect may not lead the password away from this computer either.
    server.setFaults({.redirectTo = "http://example.invalid/x"});
    web->Post(server.baseUrl());
    EXPECT_EQ(web->ResultCode(), wrNoConnection);
    EXPECT_EQ(server.requests().size(), 1);
}

// Credentials and logs follow a redirect only to the scheme, host and port they were sent
// to; 127.0.0.2 is another host, though on this computer as the first one is.
TEST_F(WebExchangeTest, RedirectsAwayFromTheAddressAreRefused) {
    // A second fake on another host of this computer; its handler answers with a default response,
    // so any request that did reach it would be recorded.
    dvtest::LoopbackServer other(0, QStringLiteral("127.0.0.2"));
    other.setHandler([](const dvtest::LoopbackServer::Request&) { return dvtest::LoopbackServer::Response{}; });
    dvtest::LoopbackServer otherPort; // the same host on another port
    const QString port = QString::number(server.port());
    struct Case {
        const char* name;
        QString target;
        int status;
    };
    const Case cases[] = {
        {"302 to another host", other.baseUrl() + u"/x"_qs, 302},
        {"303 to another host", other.baseUrl() + u"/x"_qs, 303},
        {"307 to another host", other.baseUrl() + u"/x"_qs, 307},
        {"308 to another host", other.baseUrl() + u"/x"_qs, 308},
        {"another port of the host", otherPort.baseUrl() + u"/x"_qs, 307},
        {"another scheme", u"https://127.0.0.1:"_qs + port + u"/x"_qs, 302},
        {"the host by another name", u"http://localhost:"_qs + port + u"/x"_qs, 302},
        {"user info", u"http://u:p@127.0.0.1:"_qs + port + u"/x"_qs, 302},
    };
    // Each case starts with an empty log and request list, so the checks see only this case. A
    // refused redirect must give no connection, ask no retry question and log the refusal. It must
    // never write the password or the key.
    for (const Case& c : cases) {
        QFile::remove(WebLogFileName());
        server.clearRequests();
        server.setFaults({.redirectTo = c.target, .redirectStatus = c.status});
        retryAnswers({true});
        EXPECT_EQ(postAll(), wrNoConnection) << c.name;
        EXPECT_EQ(retryQuestions, 0) << c.name << ": a refused redirect is not tried again";
        retryQuestions = 0;
        EXPECT_EQ(server.requests().size(), 1) << c.name;
        const QString log = webLog();
        EXPECT_TRUE(log.contains(QStringLiteral("is refused"))) << c.name << log.toStdString();
        for (const char* secret : {"agent1", "WD-123-0A1B2C3D"})
            EXPECT_FALSE(log.contains(QLatin1String(secret))) << c.name << ": " << secret;

        // The log upload follows the same rule.
        QFile log2(ErrorLogFileName());
        // An error log file is written so that SendLog has something to send. On the refused
        // redirect the file must stay in place so no entry is lost, and the log shows the upload
        // was aimed at the fake's log address.
        ASSERT_TRUE(log2.open(QIODevice::WriteOnly));
        log2.write("entry\r\n");
        log2.close();
        web->SendLog(LogKindError);
        EXPECT_EQ(web->ResultCode(), wrNoConnection) << c.name;
        EXPECT_TRUE(QFile::exists(ErrorLogFileName())) << c.name;
        EXPECT_TRUE(webLog().contains(u"URL="_qs + server.baseUrl() + u"app/log/bdlog.html"_qs)) << c.name;
    }
    EXPECT_TRUE(other.requests().isEmpty()) << "the other host receives nothing";
    EXPECT_TRUE(otherPort.requests().isEmpty()) << "nor the other port";
}

// An answer beyond the size limit (counted once inflated) or an exchange beyond its time
// limit while the server keeps trickling bytes is a bad answer, never repeated.
TEST_F(WebExchangeTest, AnswersBeyondTheLimitsAreBadAndNotRepeated) {
    // 100 rows of 100 repeated letters exceed 4000 bytes as text but shrink far below that when
    // gzipped. The gzip case therefore fails only if the size is counted after inflating. For the
    // trickle case, 50 bytes every 200 ms need far longer than 1500 ms for this body.
    server.setMode(dvtest::FakeSyncServer::Mode::Scripted);
    QList<QStringList> rows;
    for (int i = 0; i < 100; ++i)
        rows << QStringList{QString::number(i), QString(100, u'я')};
    server.script({QStringLiteral("FLAT"), QStringLiteral("ALL"), QStringLiteral("OK"), {"ID", "NOTE"}, rows});
    struct Case {
        const char* name;
        qint64 maxBytes;
        qint64 timeLimit;
        Faults faults;
    };
    const Case cases[] = {
        {"plain answer over the size", 4000, 0, {}},
        {"gzip answer that inflates over the size", 4000, 0, {.gzip = true}},
        {"trickle past the time limit", 0, 1500, {.chunkSize = 50, .chunkDelayMs = 200}},
    };
    // A new client is built for each case because the limits come from the context it is
    // constructed with; a zero maxBytes keeps the context's own size limit.
    for (const Case& c : cases) {
        TSyncContext ctx = context();
        if (c.maxBytes > 0)
            ctx.MaxAnswerBytes = c.maxBytes;
        ctx.ExchangeTimeLimit = c.timeLimit;
        web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, ctx);
        retryAnswers({true, true});
        retryQuestions = 0;
        server.clearRequests();
        server.setFaults(c.faults);
        EXPECT_EQ(postAll(), wrBadAnswer) << c.name;
        EXPECT_EQ(retryQuestions, 0) << c.name;
        EXPECT_EQ(server.requests().size(), 1) << c.name;
    }
    // Within the limits the same answer is taken.
    server.clearFaults();
    // With generous limits the same script is accepted, which shows the failures above came from
    // the limits alone.
    TSyncContext ctx = context();
    ctx.MaxAnswerBytes = 100000;
    ctx.ExchangeTimeLimit = 60000;
    web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, ctx);
    EXPECT_EQ(postAll(), wrOK);
}

// The redirect on the first request leads to a path on the same host. The second request must
// still be a POST with the same parts and the same credentials.
TEST_F(WebExchangeTest, RedirectedPostStaysAPost) {
    server.setFaults({.redirectTo = "/moved"}, 1);
    EXPECT_EQ(postAll(), wrOK);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].path, "/moved");
    EXPECT_EQ(requests[1].http.method, "POST");
    EXPECT_EQ(requests[1].partNames(), requests[0].partNames());
    EXPECT_EQ(requests[1].password, "agent1");
}

// Each request asks for no caching and for the connection to close after the exchange.
TEST_F(WebExchangeTest, RequestHeadersOfTheProtocol) {
    ASSERT_EQ(postAll(), wrOK);
    const auto headers = server.requests().last().http.headers;
    EXPECT_EQ(headers.value(QStringLiteral("cache-control")), "no-cache");
    EXPECT_EQ(headers.value(QStringLiteral("connection")), "close");
}

// The fake stands in for the proxy: it receives the request for the other host, with the
// proxy's credentials.
TEST_F(WebExchangeTest, RequestsGoThroughTheProxyOfTheSettings) {
    // The target host is unreachable on its own, so the fake set as proxy gets the request in
    // proxy form. Its path holds the target host and port, and the Basic header encodes user and
    // password joined by a colon.
    TSyncContext c = context();
    c.BaseUrl = QStringLiteral("http://sync.localhost:1/");
    c.Proxy = {QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("proxyuser"),
               QStringLiteral("proxypass")};
    web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, c);
    EXPECT_EQ(postAll(), wrOK);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].path.contains(QStringLiteral("sync.localhost:1")))
        << requests[0].path.toStdString();
    EXPECT_EQ(requests[0].http.headers.value(QStringLiteral("proxy-authorization")),
              u"Basic "_qs + QString::fromLatin1(QByteArray("proxyuser:proxypass").toBase64()));
}

// Post without BeginRequest sends nothing, returns the operation error and leaves the progress
// level as it was.
TEST_F(WebExchangeTest, PostWithoutARequestIsAnOperationError) {
    web->Post(server.baseUrl());
    EXPECT_EQ(web->ResultCode(), wrOperationError);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(web->Progress().Level(), 1);
}

// GetFile writes into the context's temp folder under a name tied to its client, so two clients
// with different blob names do not overwrite each other. Destroying a client deletes its file. A
// failed download, a 404 here, deletes the previous one, and file or ftp URLs are refused with no
// file.
TEST_F(WebExchangeTest, GetFileWritesTheBodyToAFileOfItsOwn) {
    server.setMode(dvtest::FakeSyncServer::Mode::Stateful);
    const QByteArray jpeg("\xFF\xD8\xFF\xE0photo", 9);
    server.putPhoto(11, jpeg);
    server.putPhoto(13, "other");

    web->GetFile(server.photoLink(11));
    EXPECT_EQ(web->ResultCode(), wrOK);
    const QString file = web->DownloadedFileName();
    ASSERT_TRUE(file.startsWith(context().TempFolder)) << file.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), jpeg);
    f.close();
    // Another client's download writes elsewhere.
    auto other = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("bg_blob.tmp"), false, context());
    other->GetFile(server.photoLink(13));
    ASSERT_EQ(other->ResultCode(), wrOK);
    EXPECT_NE(other->DownloadedFileName(), file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), jpeg);
    f.close();
    const QString otherFile = other->DownloadedFileName();
    other.reset();
    EXPECT_FALSE(QFile::exists(otherFile)) << "a client takes its file along";

    web->GetFile(server.photoLink(12));
    EXPECT_EQ(web->ResultCode(), wrNoConnection) << "404";
    EXPECT_FALSE(QFile::exists(file)) << "the previous download's file goes";

    for (const QString& url : {u"file://"_qs + file, u"ftp://127.0.0.1/x"_qs}) {
        web->GetFile(url);
        EXPECT_EQ(web->ResultCode(), wrNoConnection) << url.toStdString();
        EXPECT_TRUE(web->DownloadedFileName().isEmpty()) << "a local file is never read";
    }
}

TEST_F(WebExchangeTest, GetFileThatCannotBeWrittenGives16) {
    server.setMode(dvtest::FakeSyncServer::Mode::Stateful);
    server.putPhoto(11, "x");
    // A file in the place of the temporary folder.
    QDir(context().TempFolder).removeRecursively();
    // With the temp folder removed and a file created at its path, writing fails: the result is
    // the operation error and no file name is reported.
    QFile blocker(QDir::cleanPath(context().TempFolder));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    web->GetFile(server.photoLink(11));
    EXPECT_EQ(web->ResultCode(), wrOperationError);
    EXPECT_TRUE(web->DownloadedFileName().isEmpty());
}

// The answerer records each box instead of showing it. The cancelled code shows none, an error
// code shows its text with the error icon, and success shows an information box.
TEST_F(WebExchangeTest, ResultBoxesShowTheCodesText) {
    QList<MessageBoxRequest> boxes;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes << r;
        return QMessageBox::Ok;
    });
    ShowWebResult(nullptr, wrCancelled);
    ShowWebResult(nullptr, wrInvalidPassword);
    ShowWebSuccess(nullptr);
    SetMessageBoxAnswerer({});
    ASSERT_EQ(boxes.size(), 2) << "a cancelled operation shows nothing";
    EXPECT_EQ(boxes[0].text, "Неверный пароль");
    EXPECT_EQ(boxes[0].caption, "Ошибка");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes[1].text, "Обновление данных завершено успешно");
    EXPECT_EQ(boxes[1].caption, "Информация");
    EXPECT_EQ(boxes[1].icon, MsgIcon::Information);
}

} // namespace
