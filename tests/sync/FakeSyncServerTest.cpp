/*
 * Exercises the fake synchronisation server through the real TWebTransfer client and reads its
 * answers the way the client's answer classes split them. Requests are built with BeginRequest,
 * AddCommonFields, table commands, data or deletes, then Post and EndRequest, and ResultCode and
 * Answer are read afterwards. The fixture puts the server in Stateful mode with a fixed clock and
 * three users, two of agency 1 and one of agency 2, so scope checks have own, colleagues' and
 * foreign rows to tell apart. Further tests cover login checks, the command queue, photo upload
 * and download, scripted answers, reference stamps, seeding and the standalone program.
 */
#include "SyncFixture.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTcpServer>

namespace {

using Mode = dvtest::FakeSyncServer::Mode;
using Row = dvtest::FakeSyncServer::Row;

// Separates the fields within a row and within the field-name list of an answer table.
const QChar VC(0x01);

// The tables of an answer as (header, fields, rows), read the way the client's answer
// classes read them.
struct AnswerTable {
    QString header;
    QStringList fields;
    QList<QStringList> rows;
};
QList<AnswerTable> tablesOf(const QString& answer) {
    // The payload starts after the second 0x04 and leaves out the answer's last nine characters.
    const qsizetype p1 = answer.indexOf(QChar(0x04));
    const qsizetype p2 = answer.indexOf(QChar(0x04), p1 + 1);
    const QString payload = answer.mid(p2 + 1, answer.size() - 9 - p2 - 1);
    QList<AnswerTable> out;
    // Tables are split on 0x03 and parts on 0x02: part 0 is the header, part 1 the field names,
    // and each later part is a row. Empty tables are dropped, but rows split without
    // SkipEmptyParts, so an empty field keeps its column position.
    for (const QString& table : payload.split(QChar(0x03), Qt::SkipEmptyParts)) {
        const QStringList parts = table.split(QChar(0x02));
        AnswerTable t{parts.value(0), {}, {}};
        if (parts.size() > 1)
            t.fields = parts[1].split(VC, Qt::SkipEmptyParts);
        for (qsizetype i = 2; i < parts.size(); ++i)
            t.rows << parts[i].split(VC);
        out << t;
    }
    return out;
}

// Stored passwords are the lowercase hex SHA-1 of the bytes Win1251::encode gives, matching what
// the server compares at login.
QString sha1(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(Win1251::encode(password), QCryptographicHash::Sha1).toHex());
}

class FakeSyncServerTest : public SyncTest {
protected:
    FakeSyncServerTest() {
        server.setMode(Mode::Stateful);
        // A fixed clock makes every SERVER_DT the server writes equal this moment, which the stamp
        // checks below compare as text with milliseconds.
        server.setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
        server.putRow(QStringLiteral("DBUSER"),
                      {{"ID", "5"}, {"LOGIN", "IVANOV"}, {"PASS", sha1("agent1")}, {"AGENCY_ID", "1"}});
        server.putRow(QStringLiteral("DBUSER"),
                      {{"ID", "6"}, {"LOGIN", "PETROVA"}, {"PASS", sha1("agent2")}, {"AGENCY_ID", "1"}});
        server.putRow(QStringLiteral("DBUSER"),
                      {{"ID", "9"}, {"LOGIN", "OTHER"}, {"PASS", sha1("x")}, {"AGENCY_ID", "2"}});
    }
    // One block per (table, command, params) and the answer's tables.
    QList<AnswerTable> ask(const QList<std::tuple<QString, QString, QString>>& blocks, int expected = wrOK) {
        web->BeginRequest();
        web->AddCommonFields(QStringLiteral("sync_data"));
        int number = 0;
        for (const auto& [table, command, params] : blocks)
            web->AddTableCommand(table, number++, params, command);
        web->Post(server.baseUrl());
        web->EndRequest();
        EXPECT_EQ(web->ResultCode(), expected);
        return tablesOf(web->Answer());
    }
    // Each row must already have its fields joined by VC. The rows are joined by 0x02, and only
    // the result code is returned.
    int send(const QString& table, const QString& fields, const QStringList& rows) {
        web->BeginRequest();
        web->AddCommonFields(QStringLiteral("sync_data"));
        web->AddTableData(table, 0, rows.join(QChar(0x02)), fields);
        web->Post(server.baseUrl());
        web->EndRequest();
        return web->ResultCode();
    }
    static QStringList ids(const AnswerTable& t) {
        QStringList out;
        // If the table has no ID field, indexOf gives -1 and value(-1) yields empty strings, one
        // per row.
        const qsizetype i = t.fields.indexOf(QStringLiteral("ID"));
        for (const QStringList& r : t.rows)
            out << r.value(i);
        return out;
    }
};

TEST_F(FakeSyncServerTest, UpdateStampsRowsAndChecksKeepToTheirScope) {
    // Row 100 belongs to agent 5, row 101 to colleague 6 of agency 1, and row 102 to agent 9 of
    // agency 2. The answers below show that the request's user is agent 5 of agency 1.
    const QString f = u"ID"_qs + VC + u"AGENT_ID"_qs + VC + u"AGENCY_ID"_qs + VC + u"NOTE"_qs;
    ASSERT_EQ(send(QStringLiteral("FLAT"), f,
                   {u"100"_qs + VC + u"5"_qs + VC + u"1"_qs + VC + u"Своя"_qs,
                    u"101"_qs + VC + u"6"_qs + VC + u"1"_qs + VC + u"Коллеги"_qs,
                    u"102"_qs + VC + u"9"_qs + VC + u"2"_qs + VC + u"Чужая"_qs}),
              wrOK);
    EXPECT_EQ(tablesOf(web->Answer()).value(0).header, "FLAT=UPDATE:OK");
    const QList<Row> rows = server.rows(QStringLiteral("FLAT"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value(QStringLiteral("SERVER_DT")), "2024-03-15 12:00:00.000");
    EXPECT_EQ(rows[0].value(QStringLiteral("NOTE")), "Своя");

    const auto answer = ask({{"FLAT", "CHECK_SELF", ""},
                             {"FLAT", "CHECK_NOT_SELF", ""},
                             {"FLAT", "CHECK_INSIDELIST", ""},
                             {"FLAT", "ALL", ""}});
    ASSERT_EQ(answer.size(), 4);
    EXPECT_EQ(answer[0].header, "FLAT=CHECK_SELF:OK");
    // Check commands answer only the key, owner and stamp columns. ALL answers the stored columns
    // plus SERVER_DT and leaves out other agencies' rows, so it gives 100 and 101.
    EXPECT_EQ(answer[0].fields, (QStringList{"ID", "AGENT_ID", "AGENCY_ID", "SERVER_DT"}));
    EXPECT_EQ(ids(answer[0]), (QStringList{"100"}));
    EXPECT_EQ(ids(answer[1]), (QStringList{"101"}));
    EXPECT_EQ(ids(answer[2]), (QStringList{"102"}));
    EXPECT_EQ(ids(answer[3]), (QStringList{"100", "101"}));
    EXPECT_EQ(answer[3].fields, (QStringList{"ID", "AGENT_ID", "AGENCY_ID", "NOTE", "SERVER_DT"}));

    // Ids separated by CRLF fetch those rows in id order (102 asked first, 100 returned first). A
    // SERVER_DT parameter equal to the stored stamp returns nothing, since only newer rows count.
    const auto byIds =
        ask({{"FLAT", "ALL", "102\r\n100"}, {"FLAT", "CHECK_SELF", "SERVER_DT=2024-03-15 12:00:00.000"}});
    EXPECT_EQ(ids(byIds[0]), (QStringList{"100", "102"})) << "rows asked by id come whoever owns them";
    EXPECT_TRUE(byIds[1].rows.isEmpty()) << "nothing newer than the stamp";

    web->BeginRequest();
    web->AddCommonFields(QStringLiteral("sync_data"));
    // A comma-separated id list deletes rows 100 and 101 and leaves only 102.
    web->AddTableDelete(QStringLiteral("FLAT"), 0, QStringLiteral("100,101"));
    web->Post(server.baseUrl());
    web->EndRequest();
    ASSERT_EQ(web->ResultCode(), wrOK);
    EXPECT_EQ(server.rows(QStringLiteral("FLAT")).size(), 1);
}

TEST_F(FakeSyncServerTest, LoginAndPasswordAreChecked) {
    TSyncContext c = context();
    c.Password = QStringLiteral("wrong");
    // A new TWebTransfer is built for each changed context. A wrong password and an unknown login
    // give different result codes.
    web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, c);
    EXPECT_EQ(postAll(), wrInvalidPassword);
    c.Login = QStringLiteral("NOBODY");
    web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, c);
    EXPECT_EQ(postAll(), wrInvalidLogin);
}

TEST_F(FakeSyncServerTest, CommandQueueRowsGoOnceConfirmed) {
    // Queue rows go to the agent named in TO_AGENT_ID. Sending back a row's ID confirms it, and it
    // is no longer offered: after confirming 1, only 2 remains.
    server.putRow(QStringLiteral("CHANGE_RIGHT"), {{"ID", "1"}, {"TO_AGENT_ID", "5"}, {"DATA_CLASS", "3"}});
    server.putRow(QStringLiteral("CHANGE_RIGHT"), {{"ID", "2"}, {"TO_AGENT_ID", "5"}, {"DATA_CLASS", "3"}});
    // Addressed to PETROVA: never IVANOV's.
    server.putRow(QStringLiteral("CHANGE_RIGHT"), {{"ID", "3"}, {"TO_AGENT_ID", "6"}, {"DATA_CLASS", "3"}});
    EXPECT_EQ(ids(ask({{"CHANGE_RIGHT", "ALL", ""}}).value(0)), (QStringList{"1", "2"}));
    ASSERT_EQ(send(QStringLiteral("CHANGE_RIGHT"), QStringLiteral("ID"), {QStringLiteral("1")}), wrOK);
    EXPECT_EQ(ids(ask({{"CHANGE_RIGHT", "ALL", ""}}).value(0)), (QStringList{"2"}));
}

TEST_F(FakeSyncServerTest, PhotosUploadedAreServedAtTheirLinks) {
    server.putRow(QStringLiteral("OBJECT_PHOTO"), {{"ID", "11"}, {"AGENCY_ID", "1"}, {"AGENT_ID", "5"}});
    // A photo row starts with FILE_HAVE "0". Uploading a file named after the row's ID turns it to
    // "1" and stores the bytes for photo(11).
    EXPECT_EQ(server.rows(QStringLiteral("OBJECT_PHOTO")).value(0).value(QStringLiteral("FILE_HAVE")), "0");
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    QDir().mkpath(context().TempFolder);
    QFile f(context().TempFolder + QStringLiteral("11.JPG"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(jpeg);
    f.close();
    web->BeginRequest();
    web->AddCommonFields(QStringLiteral("upload_file"));
    web->AddFile(QStringLiteral("photo"), f.fileName());
    web->Post(server.baseUrl());
    web->EndRequest();
    ASSERT_EQ(web->ResultCode(), wrOK);
    EXPECT_EQ(server.photo(11), jpeg);
    const auto answer = ask({{"OBJECT_PHOTO", "CHECK_SELF", ""}, {"OBJECT_PHOTO", "ALL", ""}});
    EXPECT_EQ(answer[0].rows.value(0).value(answer[0].fields.indexOf(QStringLiteral("FILE_HAVE"))), "1");
    // The ALL answer carries a LINK that must equal photoLink(11). GetFile on it must download the
    // same bytes that were uploaded.
    const QString link = answer[1].rows.value(0).value(answer[1].fields.indexOf(QStringLiteral("LINK")));
    EXPECT_EQ(link, server.photoLink(11));
    web->GetFile(link);
    ASSERT_EQ(web->ResultCode(), wrOK);
    QFile got(web->DownloadedFileName());
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), jpeg);
}

TEST_F(FakeSyncServerTest, ScriptedTablesOverrideTheStoreOnceEach) {
    // Scripted answers for one table and command queue up and are used one per request. When the
    // queue runs out, the last one keeps being answered.
    server.script({QStringLiteral("AGENCY"), QStringLiteral("ALL"), QStringLiteral("OK"), {"ID"}, {{"7"}}});
    server.script({QStringLiteral("AGENCY"), QStringLiteral("ALL"), QStringLiteral("OK"), {"ID"}, {{"8"}}});
    EXPECT_EQ(ids(ask({{"AGENCY", "ALL", ""}}).value(0)), (QStringList{"7"}));
    EXPECT_EQ(ids(ask({{"AGENCY", "ALL", ""}}).value(0)), (QStringList{"8"}));
    EXPECT_EQ(ids(ask({{"AGENCY", "ALL", ""}}).value(0)), (QStringList{"8"})) << "the last answer stays";
    // The fault applies to one answer: that table's status becomes ACCESS DENIED, which the client
    // reports as wrAccessDenied.
    server.setFaults({.tableStatus = "ACCESS DENIED"}, 1);
    EXPECT_EQ(ask({{"AGENCY", "ALL", ""}}, wrAccessDenied).value(0).header, "AGENCY=ALL:ACCESS DENIED");
}

TEST_F(FakeSyncServerTest, ReferenceRowsByCityStamps) {
    server.putRow(QStringLiteral("REFERENCE"),
                  {{"ID", "1"}, {"CITY_ID", "3"}, {"SERVER_DT", "2024-01-01 00:00:00.000"}});
    server.putRow(QStringLiteral("REFERENCE"),
                  {{"ID", "2"}, {"CITY_ID", "3"}, {"SERVER_DT", "2024-03-01 00:00:00.000"}});
    server.putRow(QStringLiteral("REFERENCE"),
                  {{"ID", "3"}, {"CITY_ID", "7"}, {"SERVER_DT", "2024-01-01 00:00:00.000"}});
    server.putRow(QStringLiteral("REFERENCE"),
                  {{"ID", "4"}, {"CITY_ID", "9"}, {"SERVER_DT", "2024-01-01 00:00:00.000"}});
    // Each CRLF line "CITY][id=stamp" asks for that city's rows newer than the stamp. City 3 gives
    // row 2, not the older row 1. City 9 with 0 gives row 4. City 7 is not asked, so row 3 is left
    // out.
    const auto answer = ask({{"REFERENCE", "ALL", "CITY][3=2024-02-01 00:00:00.000\r\nCITY][9=0"}});
    EXPECT_EQ(ids(answer.value(0)), (QStringList{"2", "4"}));
}

TEST_F(FakeSyncServerTest, SeedTakesTheAgencyUsersAndReferences) {
    dvtest::TempDatabase demo({dvtest::demoDir()});
    dvtest::FakeSyncServer seeded;
    seeded.setMode(Mode::Stateful);
    // Seeding reads the demo database. The answer must hold AGENCY, FILIAL and DBUSER in request
    // order, with three users.
    ASSERT_TRUE(seeded.seed(demo.db()));
    EXPECT_FALSE(seeded.rows(QStringLiteral("REFERENCE")).isEmpty());
    TSyncContext c = context();
    c.BaseUrl = seeded.baseUrl();
    web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, c);
    web->BeginRequest();
    web->AddCommonFields(QStringLiteral("sync_data"));
    for (const char* table : {"AGENCY", "FILIAL", "DBUSER"})
        web->AddTableCommand(QString::fromLatin1(table), 0, QString(), QStringLiteral("ALL"));
    web->Post(c.BaseUrl);
    web->EndRequest();
    ASSERT_EQ(web->ResultCode(), wrOK) << web->Answer().toStdString();
    const auto answer = tablesOf(web->Answer());
    ASSERT_EQ(answer.size(), 3);
    EXPECT_EQ(answer[0].header, "AGENCY=ALL:OK");
    EXPECT_EQ(answer[0].rows.value(0).value(answer[0].fields.indexOf(QStringLiteral("NAME"))),
              "Дорванта-Демо");
    EXPECT_EQ(answer[2].rows.size(), 3);
    EXPECT_TRUE(answer[2].fields.contains(QStringLiteral("LOGIN")));
}

// The program for trying the client by hand: seeded from a database and reached at
// sync.localhost, as the settings derive the synchronisation address from localhost.
TEST_F(FakeSyncServerTest, StandaloneServerAnswersAtSyncLocalhost) {
    dvtest::TempDatabase demo({dvtest::demoDir()});
    // The test's own attachment is dropped before the database path is handed to the separate
    // program.
    demo.db().detach();
    int port = 0;
    {
        // Listening on port 0 picks a free port. The probe closes at the end of the block, so the
        // program can bind the same number.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    QProcess process;
    process.start(QStringLiteral(DV_FAKE_SERVER),
                  {QStringLiteral("--port"), QString::number(port), QStringLiteral("--seed"), demo.path()});
    // The program's first output must come within 20 seconds and contain "Listening".
    ASSERT_TRUE(process.waitForReadyRead(20000)) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().contains("Listening"));
    TSyncContext c = context();
    c.BaseUrl = QStringLiteral("http://sync.localhost:%1/").arg(port);
    web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, c);
    // postAll for DBUSER must reach the program and return the three seeded users.
    EXPECT_EQ(postAll(QStringLiteral("DBUSER")), wrOK) << webLog().toStdString();
    EXPECT_EQ(tablesOf(web->Answer()).value(0).rows.size(), 3) << web->Answer().toStdString();

    // The logs the program posts are shown, since the program deletes them once sent.
    WriteWebLog(QStringLiteral("Ответ сервера отклонен"), nullptr, false);
    // The log entry written just before is posted with SendLog. The program prints it under a
    // per-user header.
    web->SendLog(2);
    ASSERT_EQ(web->ResultCode(), wrOK);
    QByteArray out;
    // Polls up to 50 times for 100 ms each, about five seconds, until the posted text appears in
    // the program's output.
    for (int i = 0; i < 50 && !out.contains("Ответ сервера отклонен"); ++i) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    EXPECT_TRUE(QString::fromLocal8Bit(out).contains(QStringLiteral("--- Web.log of user 5 ---\nОтвет сервера отклонен")))
        << out.toStdString();

    // It ends on SIGTERM, the embedded engine loaded by the seed notwithstanding.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
