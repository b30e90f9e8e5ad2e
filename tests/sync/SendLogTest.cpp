/*
 * Tests the client's log upload against the fake sync server. SendLog reads the named log file,
 * posts it with the user and version fields as one multipart request, and deletes the file only
 * after a good answer. The fixture from SyncFixture supplies the client web, the fake server and
 * the temporary folder. Each test seeds a log with writeFile, then reads ResultCode, the fake's
 * recorded requests and the ServerUnreachable flag. The last test drives the same upload through
 * the core's error log after PlugSyncIntoCore has wired sync in.
 */
#include "SyncFixture.h"

#include "core/data/ProgramSettings.h"
#include "sync/SyncHooks.h"

namespace {

// Points the program's synchronisation base address somewhere for a test.
struct ProgramSettingsGuard {
    // The current base address is saved before it is overwritten, so the destructor can restore it
    // even when an assertion ends the test early.
    explicit ProgramSettingsGuard(const QString& base) : saved(ProgramSettings().ServerBaseUrl) {
        ProgramSettings().ServerBaseUrl = base;
    }
    ~ProgramSettingsGuard() { ProgramSettings().ServerBaseUrl = saved; }
    QString saved;
};

class SendLogTest : public SyncTest {
protected:
    void writeFile(const QString& name, const QByteArray& bytes) {
        // The QFile closes and flushes when it leaves scope, so the bytes are on disk before the
        // helper returns.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(SendLogTest, PostsItsFieldsInOrderAndDeletesTheFile) {
    // The first line ends with CR LF, the second with a bare LF and the last with nothing. The
    // check on the sent text then shows that every line goes out ending in CR LF and that the high
    // bytes pass through unchanged.
    writeFile(WebLogFileName(), "\xCF\xF0\xE8\xE2\xE5\xF2\r\nline 2\nline 3");
    web->SendLog(LogKindWeb);
    EXPECT_EQ(web->ResultCode(), wrOK);
    EXPECT_FALSE(QFile::exists(WebLogFileName()));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, dvtest::FakeSyncServer::LogPath());
    // The order of the parts is checked as well as their content: server first, then the fields,
    // with LOG_TEXT last. That is why the text is read from parts.last().
    EXPECT_EQ(requests[0].partNames(),
              (QStringList{"server", "FIELD[DBUSER_ID]", "FIELD[APP_CODE]", "FIELD[APP_VER]", "FIELD[DB_VER]",
                           "FIELD[LOG_TYPE]", "FIELD[LOG_TEXT]"}));
    EXPECT_EQ(requests[0].value(QStringLiteral("server")), "data");
    EXPECT_EQ(requests[0].value(QStringLiteral("FIELD[DBUSER_ID]")), "5");
    EXPECT_EQ(requests[0].value(QStringLiteral("FIELD[APP_CODE]")), "DV");
    EXPECT_EQ(requests[0].value(QStringLiteral("FIELD[APP_VER]")), "21400");
    EXPECT_EQ(requests[0].value(QStringLiteral("FIELD[DB_VER]")), "21500");
    // LogKindWeb is sent as type 2, while the core test below expects the error log as type 1.
    EXPECT_EQ(requests[0].value(QStringLiteral("FIELD[LOG_TYPE]")), "2");
    EXPECT_EQ(requests[0].parts.last().data, QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\nline 2\r\nline 3\r\n"))
        << "the file's own bytes, each line ended by CR LF";
    EXPECT_FALSE(ServerUnreachable);
}

TEST_F(SendLogTest, FailuresKeepTheFileAndSendNothing) {
    web->SendLog(LogKindWeb);
    // With no log file on disk, the call reports wrNoConnection and sets ServerUnreachable,
    // although no request was made.
    EXPECT_EQ(web->ResultCode(), wrNoConnection) << "no file";
    EXPECT_TRUE(ServerUnreachable);
    writeFile(ErrorLogFileName(), "entry\r\n");
    // Kind 3 is neither of the kinds used here. It also reports wrNoConnection and sends nothing,
    // even though an error log now exists.
    web->SendLog(3);
    EXPECT_EQ(web->ResultCode(), wrNoConnection) << "no such kind";
    EXPECT_TRUE(server.requests().isEmpty());

    // An HTTP 500 answer counts as no connection, and the log file stays on disk.
    server.setFaults({.httpStatus = 500});
    web->SendLog(LogKindError);
    EXPECT_EQ(web->ResultCode(), wrNoConnection);
    EXPECT_TRUE(QFile::exists(ErrorLogFileName()));

    // Holding the headers back for 3000 ms yields wrTimeout rather than wrNoConnection, and the
    // file is still kept.
    server.setFaults({.delayBeforeHeadersMs = 3000}, 1);
    web->SendLog(LogKindError);
    EXPECT_EQ(web->ResultCode(), wrTimeout);
    EXPECT_TRUE(QFile::exists(ErrorLogFileName()));
}

TEST_F(SendLogTest, FileAddressIsNeverRead) {
    const QString secret = dir.path() + QStringLiteral("/app/log/bdlog.html");
    QDir().mkpath(QFileInfo(secret).path());
    writeFile(secret, "local file");
    writeFile(ErrorLogFileName(), "entry\r\n");
    TSyncContext c = context();
    // The base address is a file URL for the temporary folder, where a file has been planted at
    // the path the upload would reach. The call ends with wrNoConnection, its answer holds none of
    // that file's text, and the error log stays in place.
    c.BaseUrl = QUrl::fromLocalFile(dir.path() + u'/').toString();
    TWebTransfer transfer(db.db(), QStringLiteral("blob.tmp"), false, c);
    transfer.SendLog(LogKindError);
    EXPECT_EQ(transfer.ResultCode(), wrNoConnection);
    EXPECT_FALSE(transfer.Answer().contains(QStringLiteral("local file")));
    EXPECT_TRUE(QFile::exists(ErrorLogFileName()));
}

// Plugged into the core, an entry of the error log goes to the server and leaves no file.
TEST_F(SendLogTest, CoreUploadsItsLogsThroughTheClient) {
    PlugSyncIntoCore();
    // The uploader takes its values from the program; the base address is the fake's.
    ProgramSettingsGuard guard(server.baseUrl());
    // Once sync is plugged in, writing to the error log leads to an upload. SetCoreServices({})
    // then resets the core's services before the fake's uploads are counted.
    WriteErrorLog(QStringLiteral("Сбой"));
    SetCoreServices({});
    const auto uploads = server.logUploads();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].value(QStringLiteral("FIELD[LOG_TYPE]")), "1");
    EXPECT_TRUE(uploads[0].value(QStringLiteral("FIELD[LOG_TEXT]")).contains(QStringLiteral("Сбой")));
    EXPECT_FALSE(QFile::exists(ErrorLogFileName()));
}

} // namespace
