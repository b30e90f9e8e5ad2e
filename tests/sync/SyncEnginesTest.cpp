/*
 * Tests the client's sync engines against a stateful fake sync server that is seeded from a
 * temporary copy of the demo database. The fixture gives each test one client with fixed
 * credentials and folders under a temporary directory. It also offers helpers that write rows
 * locally, place rows on the fake, read single values back and filter the requests the fake
 * recorded. Each test drives one engine call, such as an upload, a download, the last-id check or
 * a photo transfer. It then checks the result code, the requests the server saw, and the rows left
 * on both sides.
 */
#include "support/DemoIds.h"
#include "support/TestPictures.h"
#include "support/FakeSyncServer.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/CoreServices.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/Pictures.h"
#include "platform/Win1251.h"
#include "sync/WebTransfer.h"

#include "firebird/Field.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using Mode = dvtest::FakeSyncServer::Mode;
using Row = dvtest::FakeSyncServer::Row;
using dvtest::SyncBlock;
using dvtest::SyncRequest;

using dvtest::demo::kIvanov;
using dvtest::demo::kAgentWithoutAccount;
// Id bases for flats: kMyFlats for the test agent's own flats and kTheirFlats for colleagues'
// flats. Rows are numbered base + i, so kMyFlats + 149 is the 1020000149 that the SQL literals
// below use.
constexpr qint64 kMyFlats = 1020000000;
constexpr qint64 kTheirFlats = 1040000000;

// Builds a server-format stamp at hour 12 of one fixed day. For example, serverStamp(1, 400) gives
// a 12:01:00.400 stamp and serverStamp(10) gives 12:10:00.000, so a larger minute always means a
// later stamp.
QString serverStamp(int minute, int msec = 0) {
    return QDateTime(QDate(2024, 3, 15), QTime(12, minute, 0, msec)).toString(u"yyyy-MM-dd HH:mm:ss.zzz"_qs);
}

// The engines of one client against the stateful fake seeded with the demo agency; the demo's
// records are gone and nothing waits for the upload.
class SyncEnginesTest : public ::testing::Test {
protected:
    // The error log goes into the temporary folder so that webLog() can read it. The global
    // unreachable flag is cleared because earlier tests may have left it set.
    SyncEnginesTest() {
        SetErrorLogFolder(dir.path());
        SetNoSendError(true);
        ServerUnreachable = false;
        server.setMode(Mode::Stateful);
        // The fake's clock reads 13:00, later than every serverStamp(minute) the tests use, so
        // anything the server stamps itself sorts after all seeded rows.
        server.setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 0)); });
        // Seeding happens before the demo records are cleared, so the server keeps the demo agency
        // while the local side ends up with none of its records.
        EXPECT_TRUE(server.seed(db.db(), false));
        dvtest::clearDemoRecords(db.db());
        fb::Transaction tr(db.db());
        // Clears every local change mark, so no row waits for upload until a test adds one. The
        // last-id and public-level tables are then emptied so those tests start from known
        // contents.
        EXPECT_TRUE(ResetLocalChanges(tr));
        exec(u"DELETE FROM DBUSER_LAST_ID"_qs);
        exec(u"DELETE FROM PUBLIC_LEVEL"_qs);
        web = client();
    }
    // The client is released before the log folder is unset and the global flag is restored, so
    // the next test starts in the same state.
    ~SyncEnginesTest() override {
        web.reset();
        SetErrorLogFolder(QString());
        ServerUnreachable = false;
    }

    // The default client works on the fixture's database with its own blob file.
    std::unique_ptr<TWebTransfer> client() { return client(db.db(), u"blob.tmp"_qs); }
    // This overload exists for the concurrent photo test, where a second connection needs a blob
    // file of its own. All folders sit in the temporary directory, and the photo tests inspect
    // Temp/ for leftover files.
    std::unique_ptr<TWebTransfer> client(fb::Database& database, const QString& blobFile) {
        TSyncContext c;
        c.UserId = kIvanov;
        c.Login = u"IVANOV"_qs;
        c.Password = u"agent1"_qs;
        c.WorkstationKey = u"WD-1"_qs;
        c.AgencyId = 1;
        c.AppCode = u"DV"_qs;
        c.BaseUrl = server.baseUrl();
        c.ConnectTimeOut = 2000;
        c.ReadTimeOut = 2000;
        c.ProgramFolder = dir.path() + u'/';
        c.TempFolder = dir.path() + u"/Temp/"_qs;
        c.FilesFolder = dir.path() + u"/FILES/"_qs;
        auto w = std::make_unique<TWebTransfer>(database, blobFile, false, c);
        // Every client starts its progress before it is handed to a test, so engine calls can
        // report progress right away.
        w->StartProgress(u"Тест"_qs, u"Обмен"_qs, QString(), true, 10);
        return w;
    }

    void exec(const QString& sql) { db.db().executeImmediate(sql); }
    // Returns 0 both when the query yields no row and when the value is NULL. A missing row
    // therefore reads the same as a zero count or a zero value.
    qint64 scalar(const QString& sql) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.open();
        const qint64 v = q.next() && !q.field(0).isNull() ? q.field(0).asInt64() : 0;
        q.close();
        tr.commit();
        return v;
    }
    // Returns an empty string when the query yields no row.
    QString text(const QString& sql) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.open();
        const QString v = q.next() ? q.field(0).asString() : QString();
        q.close();
        tr.commit();
        return v;
    }
    // Returns an empty array when there is no row; the photo tests rely on this to see that
    // nothing was stored.
    QByteArray bytes(const QString& sql) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.open();
        const QByteArray v = q.next() ? q.field(0).asBytes() : QByteArray();
        q.close();
        tr.commit();
        return v;
    }

    // Flats firstId.. of an agent, with a change mark and an edit time.
    void addFlats(qint64 firstId, int count, int agent, int changeType, const QString& editDt = serverStamp(1)) {
        // Inserts all rows in one transaction that is committed after the loop, with agency 1 for
        // every row. The edit time is parsed back from the same format serverStamp writes, so by
        // default each flat is edited at 12:01.
        fb::Transaction tr(db.db());
        fb::Query q(tr, u"INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, EDIT_DT, LOCAL_CHANGE_TYPE) "
                        u"VALUES (:ID, 1, :AGENT, :EDIT_DT, :MARK)"_qs);
        for (int i = 0; i < count; ++i) {
            q.setParam(u"ID"_qs, firstId + i);
            q.setParam(u"AGENT"_qs, agent);
            q.setParam(u"EDIT_DT"_qs, QDateTime::fromString(editDt, u"yyyy-MM-dd HH:mm:ss.zzz"_qs));
            q.setParam(u"MARK"_qs, changeType);
            q.execute();
        }
        tr.commit();
    }
    // A flat of a colleague as the server keeps it.
    void serverFlat(qint64 id, const QString& serverDt, const QString& note = QString(), int agent = kAgentWithoutAccount) {
        // EDIT_DT is always serverStamp(1) and only SERVER_DT varies, so download tests order rows
        // by SERVER_DT alone. The tests call this again with an existing id to give that row a
        // newer stamp or note.
        server.putRow(u"FLAT"_qs, {{"ID", QString::number(id)},
                                   {"AGENCY_ID", "1"},
                                   {"AGENT_ID", QString::number(agent)},
                                   {"NOTE_OBJECT", note},
                                   {"EDIT_DT", serverStamp(1)},
                                   {"SERVER_DT", serverDt}});
    }

    // Keeps only sync_data requests, dropping file uploads and photo GETs, so counts of batches
    // and steps are not skewed by file traffic.
    QList<SyncRequest> dataRequests() const {
        QList<SyncRequest> out;
        for (const SyncRequest& r : server.requests())
            if (r.reqType == u"sync_data"_qs)
                out << r;
        return out;
    }
    // Reads one column of a block by name. If the field is missing, indexOf gives -1 and
    // QList::value returns an empty string for every row, so a wrong name shows up as empty ids
    // rather than a crash.
    QStringList blockIds(const SyncBlock& b, const QString& field) const {
        QStringList out;
        const qsizetype i = b.fields.indexOf(field);
        for (const QStringList& row : b.rows)
            out << row.value(i);
        return out;
    }
    // The web log is stored as Windows-1251 text. An unreadable file gives an empty string, which
    // makes every contains() check fail.
    QString webLog() const {
        QFile f(WebLogFileName());
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }

    // Members are built in this order and destroyed in reverse. The temporary folder therefore
    // outlives the database, the fake server and the client, and the client is released before the
    // server it talks to.
    QTemporaryDir dir;
    dvtest::TempDatabase db{{dvtest::demoDir()}};
    dvtest::FakeSyncServer server;
    std::unique_ptr<TWebTransfer> web;
    TScopedCoreServices scopedCoreServices{TCoreServices{}};
};

// --- Upload ---------------------------------------------------------------------------------

TEST_F(SyncEnginesTest, ChangedFlatsGoInBatchesWithTheirContactsAndJointObjects) {
    // There are 250 own flats marked 1, and with SendPart 100 they go as batches of 100, 100 and
    // 50. Each batch must carry only the contacts and joint-object links of its own flats.
    addFlats(kMyFlats, 250, kIvanov, 1);
    // Contacts of the first, the 150th and the last flat; one of a demand that must not travel.
    exec(u"INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID, NPP) VALUES (3, 1020000000, 77, 1)"_qs);
    exec(u"INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID, NPP) VALUES (3, 1020000149, 78, 1)"_qs);
    exec(u"INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID, NPP) VALUES (3, 1020000249, 79, 1)"_qs);
    exec(u"INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID, NPP) VALUES (4, 1020000001, 80, 1)"_qs);
    // The 2nd flat as object, the 120th as the joint object of a flat outside the batch.
    exec(u"INSERT INTO OBJECT_TOGETHER (DATA_CLASS, OBJECT_ID, TOGETHER_ID) VALUES (3, 1020000001, 5)"_qs);
    // Flat 1 is the object of one link, which goes in batch 0. Flat 119 is the joint object of
    // flat 6, which is not in the upload, and that link must still go with batch 1 because flat
    // 119 is there. Batch 2 gets no joint-object block.
    exec(u"INSERT INTO OBJECT_TOGETHER (DATA_CLASS, OBJECT_ID, TOGETHER_ID) VALUES (3, 6, 1020000119)"_qs);
    web->SendPart = 100;

    web->PublishEstateChanges();
    ASSERT_EQ(web->ResultCode(), wrOK);

    const QList<SyncRequest> sent = dataRequests();
    ASSERT_EQ(sent.size(), 3); // the change check asks nothing of the server
    const QList<int> sizes{100, 100, 50};
    const QList<QStringList> contacts{{u"77"_qs}, {u"78"_qs}, {u"79"_qs}};
    for (int i = 0; i < 3; ++i) {
        const SyncBlock* flats = sent[i].block(u"FLAT"_qs, u"UPDATE"_qs);
        ASSERT_NE(flats, nullptr);
        EXPECT_EQ(flats->number, 0);
        EXPECT_EQ(flats->rows.size(), sizes[i]);
        EXPECT_FALSE(flats->fields.contains(u"LOCAL_CHANGE_TYPE"_qs));
        const SyncBlock* c = sent[i].block(u"OBJECT_CONTACT"_qs);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->number, 2); // FLAT's place in the estate list
        EXPECT_EQ(blockIds(*c, u"CONTACT_ID"_qs), contacts[i]);
    }
    const SyncBlock* together1 = sent[0].block(u"OBJECT_TOGETHER"_qs);
    const SyncBlock* together2 = sent[1].block(u"OBJECT_TOGETHER"_qs);
    ASSERT_TRUE(together1 && together2);
    EXPECT_EQ(blockIds(*together1, u"OBJECT_ID"_qs), QStringList{u"1020000001"_qs});
    EXPECT_EQ(blockIds(*together2, u"TOGETHER_ID"_qs), QStringList{u"1020000119"_qs});
    EXPECT_EQ(sent[2].block(u"OBJECT_TOGETHER"_qs), nullptr);

    // After success no flat keeps a mark, the server holds all 250 rows, and the engine's
    // transaction is closed.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE LOCAL_CHANGE_TYPE>0"_qs), 0);
    EXPECT_EQ(server.rows(u"FLAT"_qs).size(), 250);
    EXPECT_FALSE(web->Transaction().isActive());
}

TEST_F(SyncEnginesTest, UploadedFlatsCarryTheirNotesExactlyAsStored) {
    // The notes cover a long text, NULL, an empty string, text with CRLF and trailing spaces, and
    // text with spaces at both ends. Each must reach the server unchanged.
    addFlats(kMyFlats, 5, kIvanov, 2);
    // Longer than any text read inside the row, so it comes as a BLOB.
    QString longNote;
    for (int i = 0; i < 4000; ++i)
        longNote += u"Кв. «у моря» №"_qs + QString::number(i) + u' ';
    const QList<QVariant> notes{longNote, QVariant(), QString(), u"Комн. 2 — «евро»\r\n  "_qs, u" a "_qs};
    {
        fb::Transaction tr(db.db());
        fb::Query q(tr, u"UPDATE FLAT SET NOTE_OBJECT=:NOTE, NOTE_WEB=:WEB WHERE ID=:ID"_qs);
        for (qsizetype i = 0; i < notes.size(); ++i) {
            q.setParam(u"ID"_qs, kMyFlats + i);
            q.setParam(u"NOTE"_qs, notes[i]);
            // NOTE_WEB takes the next row's note, wrapping at the end, with a fixed text for row
            // 0. For example, row 1 gets the empty string and row 4 gets the long note, so the
            // long text also travels in a second column.
            q.setParam(u"WEB"_qs, i == 0 ? QVariant(u"Ещё"_qs) : notes[(i + 1) % notes.size()]);
            q.execute();
        }
        tr.commit();
    }
    // The rows as a plain read of every BLOB on its own writes them.
    QStringList expected;
    QString names;
    {
        // The expected rows are built with the engine's own field-name and field-value helpers,
        // reading each row on its own with SELECT *. The field names are the same for every row,
        // so keeping the last one is enough.
        fb::Transaction tr(db.db());
        fb::Query q(tr, u"SELECT * FROM FLAT WHERE ID BETWEEN 1020000000 AND 1020000004"_qs);
        q.open();
        while (q.next()) {
            names = TWebTransfer::GetSendFieldNames(q, GetTableExceptFields(u"FLAT"_qs));
            expected << TWebTransfer::GetSendFieldValues(q, GetTableExceptFields(u"FLAT"_qs));
        }
        tr.commit();
    }
    ASSERT_EQ(expected.size(), 5);
    ASSERT_TRUE(names.contains(u"NOTE_OBJECT"_qs));

    web->PublishEstateChanges();
    ASSERT_EQ(web->ResultCode(), wrOK);
    const QList<SyncRequest> sent = dataRequests();
    ASSERT_EQ(sent.size(), 1);
    QStringList rows;
    // Block 0 of FLAT carries its rows in parts named TABLE[FLAT][0][DATA...], encoded in
    // Windows-1251. Both lists are sorted before the comparison because the row order is not part
    // of the check.
    for (const auto& part : sent[0].parts)
        if (part.name.startsWith(u"TABLE[FLAT][0][DATA]"_qs))
            rows << Win1251::decode(part.data);
    EXPECT_EQ(sent[0].value(u"TABLE[FLAT][0][FIELDS]"_qs), names);
    rows.sort();
    expected.sort();
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << i;
    EXPECT_TRUE(rows.join(u'\n').contains(longNote));
    EXPECT_TRUE(rows.join(u'\n').contains(u"Комн. 2 — «евро»\r\n  "_qs));
}

TEST_F(SyncEnginesTest, RefusedBatchKeepsItsMarksAndItsOnceSentRows) {
    // There are 250 flats marked 2 and 150 views marked 1, and both uploads use batches of 100.
    addFlats(kMyFlats, 250, kIvanov, 2);
    exec(u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 150) DO BEGIN "
         u"INSERT INTO OBJECT_VIEW (ID, DATA_CLASS, OBJECT_ID, AGENT_ID, EDIT_DT, LOCAL_CHANGE_TYPE) "
         u"VALUES (1020000000 + :I, 3, 1, 102, CURRENT_TIMESTAMP, 1); I = I + 1; END END"_qs);
    web->SendPart = 100;
    dvtest::FakeSyncServer::Faults refuse;
    refuse.tableStatus = u"INVALID REQUEST"_qs;
    // With skip 1, the first data request goes through and the next one is refused with a table
    // status. For flats, the first 100 are stored and 150 keep their marks.
    refuse.skip = 1;

    server.setFaults(refuse, 1);
    web->PublishEstateChanges();
    EXPECT_EQ(web->ResultCode(), wrInvalidRequest);
    EXPECT_EQ(dataRequests().size(), 2); // the refusal ends the upload
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE LOCAL_CHANGE_TYPE>0"_qs), 150);

    server.clearRequests();
    server.setFaults(refuse, 1);
    auto views = client();
    views->SendPart = 100;
    // Views behave differently: the first 100 that went through are deleted locally. The refused
    // batch of 50 stays behind for the next run.
    views->PublishObjectViews(true);
    EXPECT_EQ(views->ResultCode(), wrInvalidRequest);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OBJECT_VIEW"_qs), 50); // the first 100 went and are gone

    // The next upload sends what the refusals kept, and nothing twice.
    server.clearRequests();
    auto again = client();
    again->SendPart = 100;
    // The 150 kept flats go as 100 + 50, which is two requests. The 100 already accepted are not
    // sent again.
    again->PublishEstateChanges();
    EXPECT_EQ(again->ResultCode(), wrOK);
    EXPECT_EQ(dataRequests().size(), 2);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE LOCAL_CHANGE_TYPE>0"_qs), 0);
}

TEST_F(SyncEnginesTest, GroupWithNothingToSendSendsNothingAndCommits) {
    // With no comment rows changed, the engine sends no request and still commits its transaction.
    // It writes a header and a no-changes line to the log, but no OK line.
    web->PublishComments(true);
    EXPECT_EQ(web->ResultCode(), wrOK);
    EXPECT_TRUE(dataRequests().isEmpty());
    EXPECT_FALSE(web->Transaction().isActive());
    const QString log = webLog();
    EXPECT_TRUE(log.contains(u"Публикация изменений по Сообщениям ["_qs + server.baseUrl() + u']')) << log.toStdString();
    EXPECT_TRUE(log.contains(u"OBJECT_COMMENT - Нет измененных данных"_qs));
    EXPECT_FALSE(log.contains(u"\r\nOK"_qs)) << log.toStdString();
}

TEST_F(SyncEnginesTest, OnlyTemplateAndLevelGroupsDeleteServerOnlyRows) {
    // The server holds an own flat that does not exist locally, and one public level whose id the
    // local table lacks, because the fixture emptied it.
    serverFlat(kMyFlats + 900, serverStamp(1), QString(), kIvanov);
    server.clearTable(u"PUBLIC_LEVEL"_qs);
    server.putRow(u"PUBLIC_LEVEL"_qs, {{"ID", "1020000077"}, {"AGENT_ID", "102"}, {"AGENCY_ID", "1"},
                                       {"EDIT_DT", serverStamp(1)}});
    addFlats(kMyFlats, 1, kIvanov, 0);

    web->PublishEstate();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    // The estate upload must not delete the server-only flat, so the server still has both flats
    // afterwards.
    for (const SyncRequest& r : dataRequests())
        for (const SyncBlock& b : r.blocks)
            EXPECT_NE(b.command, u"DELETE"_qs) << b.table.toStdString();
    EXPECT_EQ(server.rows(u"FLAT"_qs).size(), 2);

    server.clearRequests();
    // The public-level upload deletes the server-only row by id and clears the changed flag once
    // it succeeds.
    PublicLevelsChanged = true;
    web->PublishPublicLevels();
    ASSERT_EQ(web->ResultCode(), wrOK);
    EXPECT_FALSE(PublicLevelsChanged);
    const SyncBlock* del = dataRequests().last().block(u"PUBLIC_LEVEL"_qs, u"DELETE"_qs);
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->number, 1); // its place plus the number of tables
    EXPECT_EQ(del->ids, QStringList{u"1020000077"_qs});
    EXPECT_TRUE(server.rows(u"PUBLIC_LEVEL"_qs).isEmpty());
}

TEST_F(SyncEnginesTest, FailedGroupKeepsItsChangedFlag) {
    ExcelTemplatesChanged = true;
    dvtest::FakeSyncServer::Faults maintenance;
    maintenance.status = u"SERVICE"_qs;
    // A count of -1 keeps the maintenance status on every request, so the upload fails and the
    // changed flag must stay set.
    server.setFaults(maintenance, -1);
    web->PublishExcelTemplates();
    EXPECT_EQ(web->ResultCode(), wrServerMaintenance);
    EXPECT_TRUE(ExcelTemplatesChanged);
    // The flag is a global, so it is reset here and does not leak into later tests.
    ExcelTemplatesChanged = false;
}

TEST_F(SyncEnginesTest, DataChangesTravelFiftyPerRequest) {
    // Inserts 120 change rows, all marked 1.
    exec(u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 120) DO BEGIN "
         u"INSERT INTO CHANGE_DATA (ID, CHANGE_TYPE, DATA_TABLE, DATA_ID, AGENT_ID, EDIT_DT, LOCAL_CHANGE_TYPE) "
         u"VALUES (1020000000 + :I, 1, 'FLAT', 7, 102, CURRENT_TIMESTAMP, 1); I = I + 1; END END"_qs);
    // SendPart 100 still gives batches of 50, 50 and 20, so a change batch never exceeds 50 rows.
    // SendPart 30 gives four batches of 30. Sent rows are deleted, so the loop inserts a fresh 120
    // at the end for the next pass.
    for (int part : {100, 30}) {
        server.clearRequests();
        // Marks every change row before each pass.
        exec(u"UPDATE CHANGE_DATA SET LOCAL_CHANGE_TYPE=1"_qs);
        auto w = client();
        w->SendPart = part;
        w->PublishDataChanges(true);
        ASSERT_EQ(w->ResultCode(), wrOK);
        QList<qsizetype> sizes;
        for (const SyncRequest& r : dataRequests())
            sizes << r.block(u"CHANGE_DATA"_qs)->rows.size();
        EXPECT_EQ(sizes, part == 100 ? QList<qsizetype>({50, 50, 20}) : QList<qsizetype>({30, 30, 30, 30}));
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM CHANGE_DATA"_qs), 0); // sent once, then gone
        exec(u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 120) DO BEGIN "
             u"INSERT INTO CHANGE_DATA (ID, CHANGE_TYPE, DATA_TABLE, DATA_ID, AGENT_ID, EDIT_DT, LOCAL_CHANGE_TYPE) "
             u"VALUES (1020000000 + :I, 1, 'FLAT', 7, 102, CURRENT_TIMESTAMP, 1); I = I + 1; END END"_qs);
    }
}

TEST_F(SyncEnginesTest, EditTimesCompareAtThePrecisionTheServerWrites) {
    // Local edit times carry 400 ms; the server writes them with or without milliseconds.
    addFlats(kMyFlats, 4, kIvanov, 0, serverStamp(1, 400));
    server.putRow(u"FLAT"_qs, {{"ID", "1020000000"}, {"AGENT_ID", "102"}, {"EDIT_DT", "2024-03-15 12:01:00"}});
    server.putRow(u"FLAT"_qs, {{"ID", "1020000001"}, {"AGENT_ID", "102"}, {"EDIT_DT", serverStamp(1, 400)}});
    server.putRow(u"FLAT"_qs, {{"ID", "1020000002"}, {"AGENT_ID", "102"}, {"EDIT_DT", serverStamp(1, 0)}});
    server.putRow(u"FLAT"_qs, {{"ID", "1020000003"}, {"AGENT_ID", "102"}, {"EDIT_DT", "2024-03-15 12:02:00"}});
    // A row whose ID is not a number must be reported in the log and must not become a delete.
    server.putRow(u"FLAT"_qs, {{"ID", "12x"}, {"AGENT_ID", "102"}, {"EDIT_DT", serverStamp(1)}});
    TTableChangesList list;
    list.Parse(u"FLAT"_qs);
    // The check query is a template: [TABLE] and [DBUSER_ID] are filled in by the engine for each
    // table in the list.
    web->CheckSelfTables(u"SELECT ID, EDIT_DT FROM V_CHECK_[TABLE] WHERE AGENT_ID=[DBUSER_ID]"_qs, list, true);
    ASSERT_EQ(web->ResultCode(), wrOK);
    EXPECT_EQ(list.GetItem(0).Ids.GetCommaText(), u"1020000002,1020000003"_qs);
    EXPECT_TRUE(list.GetItem(0).DeleteIds.isEmpty()); // "12x" is no id: logged, never deleted
    EXPECT_TRUE(webLog().contains(u"ID=12x"_qs));
}

// --- Download -------------------------------------------------------------------------------

TEST_F(SyncEnginesTest, DownloadByStampStoresRowsAndReplacesTheirContacts) {
    // Two colleague flats stand on the server at 12:10 and 12:20, and only the first has a
    // contact.
    serverFlat(kTheirFlats + 1, serverStamp(10), u"первая"_qs);
    serverFlat(kTheirFlats + 2, serverStamp(20), u"вторая"_qs);
    server.putRow(u"OBJECT_CONTACT"_qs,
                  {{"DATA_CLASS", "3"}, {"OBJECT_ID", "1040000001"}, {"CONTACT_ID", "55"}, {"NPP", "1"}});
    // Local links of the second flat that the server no longer has.
    addFlats(kTheirFlats + 2, 1, kAgentWithoutAccount, 0);
    exec(u"UPDATE FLAT SET SERVER_DT='2024-03-15 11:00:00' WHERE ID=1040000002"_qs);
    exec(u"INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID, NPP) VALUES (3, 1040000002, 66, 1)"_qs);

    web->LoadEstate(false, QString());
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=1040000001"_qs), u"первая"_qs);
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=1040000002"_qs), u"вторая"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OBJECT_CONTACT WHERE OBJECT_ID=1040000001 AND CONTACT_ID=55"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OBJECT_CONTACT WHERE OBJECT_ID=1040000002"_qs), 0);

    // The check asked from the newest local serverStamp of colleagues' flats, and the page came
    // with its child blocks.
    const QList<SyncRequest> sent = dataRequests();
    const SyncBlock* check = sent[0].block(u"FLAT"_qs, u"CHECK_NOT_SELF"_qs);
    ASSERT_NE(check, nullptr);
    // The check starts from 11:00, the newest SERVER_DT among the local colleagues' flats.
    EXPECT_EQ(check->param(u"SERVER_DT"_qs), u"2024-03-15 11:00:00.000"_qs);
    const SyncBlock* page = sent[1].block(u"OBJECT_CONTACT"_qs, u"ALL"_qs);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->param(u"DATA_CLASS"_qs), u"3"_qs);
    EXPECT_EQ(page->number, 2);
}

TEST_F(SyncEnginesTest, RowChangedAfterTheCheckKeepsTheChecksOldestStamp) {
    // The check is taken while the flats stand at 12:10 and 12:20. Flat 2 then changes on the
    // server to 12:30 before the load runs.
    serverFlat(kTheirFlats + 1, serverStamp(10));
    serverFlat(kTheirFlats + 2, serverStamp(20));
    TTableChangesList list;
    list.Parse(u"FLAT"_qs);
    web->CheckOthersTablesByStamp(list, u"CHECK_NOT_SELF"_qs, 0, QString(), false);
    ASSERT_EQ(web->ResultCode(), wrOK);
    serverFlat(kTheirFlats + 2, serverStamp(30), u"позже"_qs);

    web->LoadTableChanges(list, QString(), false, true);
    ASSERT_EQ(web->ResultCode(), wrOK);
    // The load fetches the later note. Both rows are stored with 12:10, the oldest stamp the check
    // saw, so a next check starts no later than that.
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=1040000002"_qs), u"позже"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE SERVER_DT='2024-03-15 12:10:00'"_qs), 2);
}

TEST_F(SyncEnginesTest, InterruptedDownloadLosesNoRow) {
    // Ids and stamps run in opposite directions, so that a page taken by id order would store
    // the newest rows first; two rows of one serverStamp straddle the cut.
    const QList<int> minutes{50, 45, 40, 35, 35, 25};
    for (int i = 0; i < 6; ++i)
        serverFlat(kTheirFlats + i, serverStamp(minutes[i]));
    // Pages hold two rows. The fake lets the check and the first page through and cuts the next
    // response, so only the first page's two flats are stored.
    web->SmallPart = 2;
    dvtest::FakeSyncServer::Faults cut;
    cut.cutAfter = 40;
    cut.skip = 2; // the check and the first page go through
    server.setFaults(cut, 1);

    web->LoadEstate(false, QString());
    EXPECT_NE(web->ResultCode(), wrOK);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT"_qs), 2);

    // A fresh client resumes and must store all six flats, including the second row of the shared
    // 35-minute stamp. The stored rows carry no change mark.
    auto again = client();
    again->SmallPart = 2;
    again->LoadEstate(false, QString());
    ASSERT_EQ(again->ResultCode(), wrOK);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT"_qs), 6);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE LOCAL_CHANGE_TYPE<>0"_qs), 0);
}

TEST_F(SyncEnginesTest, AutoMatchSwitchIsMatchedByItsRecord) {
    // The local and server rows share data class, object and agent but have different IDs. Exactly
    // one row with the server's SWITCH_ON must remain, which a match by ID would not give.
    exec(u"INSERT INTO AUTO_MATCH_SWITCH (ID, DATA_CLASS, OBJECT_ID, AGENT_ID, SWITCH_ON) "
         u"VALUES (1, 3, 1040000001, 104, 0)"_qs);
    server.putRow(u"AUTO_MATCH_SWITCH"_qs, {{"ID", "2"}, {"DATA_CLASS", "3"}, {"OBJECT_ID", "1040000001"},
                                             {"AGENT_ID", "104"}, {"AGENCY_ID", "1"}, {"SWITCH_ON", "1"},
                                             {"SERVER_DT", serverStamp(5)}});
    web->LoadAutoMatch();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM AUTO_MATCH_SWITCH WHERE OBJECT_ID=1040000001"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT SWITCH_ON FROM AUTO_MATCH_SWITCH WHERE OBJECT_ID=1040000001"_qs), 1);
}

TEST_F(SyncEnginesTest, MultiListingAsksPhotosAndSiteAdvertsFromZeroStamps) {
    // Multi-listing for agencies 2 and 3, with nothing to load, makes two requests: one check of
    // records and one of details.
    web->LoadEstate(true, u"2,3"_qs);
    ASSERT_EQ(web->ResultCode(), wrOK);
    const QList<SyncRequest> sent = dataRequests();
    ASSERT_EQ(sent.size(), 2); // nothing to load: one check of the records, one of the details
    const SyncBlock* flats = sent[0].block(u"FLAT"_qs);
    ASSERT_NE(flats, nullptr);
    EXPECT_EQ(flats->command, u"CHECK_INSIDELIST"_qs);
    // The records check starts from the fixed zero stamp text and lists each agency as its own
    // parameter.
    EXPECT_EQ(flats->param(u"SERVER_DT"_qs), u"1899-12-30 00:00:00.000"_qs);
    EXPECT_EQ(flats->paramList(u"AGENCY_ID]["_qs), QStringList({u"2"_qs, u"3"_qs}));
    QStringList details;
    for (const SyncBlock& b : sent[1].blocks)
        details << b.table;
    EXPECT_EQ(details, QStringList({u"OBJECT_PHOTO"_qs, u"TIRMALON_SITE_ADVERT"_qs}));
    // The photo block of the details request lists ten data classes.
    EXPECT_EQ(sent[1].blocks[0].paramList(u"DATA_CLASS]["_qs).size(), 10);
}

// --- Last ids ---------------------------------------------------------------------------------

TEST_F(SyncEnginesTest, LastIdsAreSentOrCollide) {
    // Each case sets last ids per type on both sides. A collision is expected when the server is
    // ahead for a type, or has a type the client lacks.
    struct Case {
        const char* name;
        QList<QPair<int, qint64>> local, onServer;
        bool collision;
    };
    const QList<Case> cases{
        {"local ahead is sent", {{3, 500}}, {{3, 480}}, false},
        {"server ahead collides", {{3, 500}}, {{3, 520}}, true},
        {"a kind only on the server collides", {{3, 500}}, {{3, 500}, {4, 10}}, true},
        {"a kind only here is sent", {{3, 500}, {4, 10}}, {{3, 500}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides and the request log are reset for each case, and each case gets a new client,
        // so the handler and the counts are fresh.
        exec(u"DELETE FROM DBUSER_LAST_ID"_qs);
        server.clearTable(u"DBUSER_LAST_ID"_qs);
        server.clearRequests();
        for (const auto& [type, last] : c.local)
            exec(u"INSERT INTO DBUSER_LAST_ID (AGENT_ID, TYPE_ID, LAST_ID, EDIT_DT) VALUES (102, %1, %2, "
                 u"CURRENT_TIMESTAMP)"_qs.arg(type).arg(last));
        for (const auto& [type, last] : c.onServer)
            server.putRow(u"DBUSER_LAST_ID"_qs, {{"AGENT_ID", "102"}, {"TYPE_ID", QString::number(type)},
                                                  {"LAST_ID", QString::number(last)}, {"SERVER_DT", serverStamp(1)}});
        auto w = client();
        int asked = 0;
        w->OnMessage = [&](const QString& text, const QString& caption, const QStringList&, const QList<int>& codes,
                           int icon) {
            ++asked;
            EXPECT_EQ(caption, u"Конфликт данных!"_qs);
            EXPECT_TRUE(text.startsWith(u"При обновлении возник конфликт данных"_qs));
            EXPECT_EQ(codes, QList<int>({1, 2}));
            EXPECT_EQ(icon, 32515);
            // Answering 2, the second of the offered codes, declines. The engine then ends with
            // wrCancelled and uploads nothing.
            return 2;
        };
        w->UploadLastIds();
        EXPECT_EQ(asked, c.collision ? 1 : 0);
        EXPECT_EQ(w->ResultCode(), c.collision ? wrCancelled : wrOK);
        bool uploaded = false;
        for (const SyncRequest& r : dataRequests())
            uploaded = uploaded || r.block(u"DBUSER_LAST_ID"_qs, u"UPDATE"_qs);
        EXPECT_EQ(uploaded, !c.collision);
        if (!c.collision) {
            // When there is no collision, every server row's LAST_ID must equal the local LAST_ID
            // of the same type.
            for (const Row& r : server.rows(u"DBUSER_LAST_ID"_qs)) {
                EXPECT_EQ(r.value(u"LAST_ID"_qs).toLongLong(),
                          scalar(u"SELECT LAST_ID FROM DBUSER_LAST_ID WHERE TYPE_ID="_qs + r.value(u"TYPE_ID"_qs)));
            }
        }
    }
}

TEST_F(SyncEnginesTest, AcceptedCollisionReloadsOwnDataInOrder) {
    exec(u"INSERT INTO DBUSER_LAST_ID (AGENT_ID, TYPE_ID, LAST_ID, EDIT_DT) VALUES (102, 3, 500, CURRENT_TIMESTAMP)"_qs);
    // The server's last id for type 3 is far ahead of the local 500, so the check collides.
    server.putRow(u"DBUSER_LAST_ID"_qs, {{"AGENT_ID", "102"}, {"TYPE_ID", "3"}, {"LAST_ID", "9000000000"},
                                          {"EDIT_DT", serverStamp(1)}, {"SERVER_DT", serverStamp(1)}});
    serverFlat(kMyFlats + 5, serverStamp(3), u"моя"_qs, kIvanov);
    // Answering 1 accepts the collision. The engine then takes the server's last id and reloads
    // the agent's own data, here the own flat with its note.
    web->OnMessage = [](const QString&, const QString&, const QStringList&, const QList<int>&, int) { return 1; };

    web->UploadLastIds();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(scalar(u"SELECT LAST_ID FROM DBUSER_LAST_ID WHERE AGENT_ID=102 AND TYPE_ID=3"_qs), 9000000000LL);
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=1020000005"_qs), u"моя"_qs);
    // The self-data time is stored from the fake's clock, 13:00. This value is what later self
    // checks build on.
    EXPECT_EQ(text(u"SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=102 AND SECTION='SERVER_SYNC' AND "
                   u"PARAM='SELF_DATA_LAST_DT'"_qs),
              u"2024-03-15 13:00:00.000"_qs);

    // The first table of each step, in the order of the steps.
    QStringList order;
    // Records the first block of each request and drops consecutive repeats. ALL pages of ordinary
    // tables are skipped, so only the sequence of check steps and the closing last-id and stamp
    // loads remain.
    for (const SyncRequest& r : dataRequests()) {
        const QString first = r.blocks.value(0).table + u'/' + r.blocks.value(0).command;
        if (r.blocks.value(0).command != u"ALL"_qs || first.startsWith(u"DBUSER_LAST_ID"_qs) ||
            first.startsWith(u"SERVER_DT"_qs))
            if (order.isEmpty() || order.last() != first)
                order << first;
    }
    const QStringList expected{u"DBUSER_LAST_ID/CHECK_SELF"_qs, u"COMMERCE/CHECK_SELF"_qs,
                               u"OBJECT_FILE/CHECK_SELF"_qs,    u"EXCEL_TEMPLATE/CHECK_SELF"_qs,
                               u"PUBLIC_LEVEL/CHECK_SELF"_qs,   u"CONTACT/CHECK_SELF"_qs,
                               u"OBJECT_PHOTO/CHECK_SELF"_qs,   u"BUILDING_SCHEME/CHECK_SELF"_qs,
                               u"AUTO_MATCH_SWITCH/CHECK_SELF"_qs, u"OBJECT_COMMENT/CHECK_SELF"_qs,
                               u"DBUSER_LAST_ID/ALL"_qs,        u"SERVER_DT/ALL"_qs};
    EXPECT_EQ(order, expected);
}

// --- Photos ------------------------------------------------------------------------------------

using dvtest::SolidJpeg;

TEST_F(SyncEnginesTest, NewPhotoIsUploadedAfterItsRowAndSentAgainWhenTheServerLacksIt) {
    // A flat with no mark and a new photo row marked 1 that holds a JPEG in PHOTO_VIEW.
    addFlats(kMyFlats, 1, kIvanov, 0);
    fb::Transaction tr(db.db());
    fb::Query q(tr, u"INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, PHOTO_TYPE, PHOTO_VIEW, AGENT_ID, "
                    u"AGENCY_ID, EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (1020000300, 3, 1020000000, 1, :V, 102, 1, "
                    u"'2024-03-15 12:01:00', 1)"_qs);
    q.setParam(u"V"_qs, SolidJpeg(40, 30, Qt::darkGreen));
    q.execute();
    q.close();
    tr.commit();

    web->PublishEstateChanges();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    const QList<SyncRequest> all = server.requests();
    qsizetype rowAt = -1, fileAt = -1;
    // The file upload must come after the request that carries the photo's row. The upload is
    // named after the photo id, and its temporary copy must be gone afterwards.
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].block(u"OBJECT_PHOTO"_qs, u"UPDATE"_qs))
            rowAt = i;
        if (all[i].reqType == u"upload_file"_qs) {
            fileAt = i;
            EXPECT_EQ(all[i].value(u"file_type"_qs), u"photo"_qs);
            for (const auto& part : all[i].parts) {
                if (part.name == u"FILE"_qs) {
                    EXPECT_EQ(part.fileName, u"1020000300.JPG"_qs);
                }
            }
        }
    }
    EXPECT_GE(rowAt, 0);
    EXPECT_GT(fileAt, rowAt);
    EXPECT_FALSE(QFile::exists(dir.path() + u"/Temp/1020000300.JPG"_qs));
    EXPECT_FALSE(server.photo(1020000300).isEmpty());

    // The server lost the file: a comparison lists the photo again although its row is in step.
    server.putRow(u"OBJECT_PHOTO"_qs, {{"ID", "1020000300"}, {"FILE_HAVE", "0"}});
    server.clearRequests();
    auto again = client();
    again->PublishEstate();
    ASSERT_EQ(again->ResultCode(), wrOK);
    int uploads = 0;
    for (const SyncRequest& r : server.requests())
        uploads += r.reqType == u"upload_file"_qs;
    EXPECT_EQ(uploads, 1);
}

TEST_F(SyncEnginesTest, ReloadFetchesPhotosOnceWithTheirRenditions) {
    // An own flat on the server with one 800x300 photo whose file exists there.
    serverFlat(kMyFlats + 1, serverStamp(2), QString(), kIvanov);
    server.putRow(u"OBJECT_PHOTO"_qs, {{"ID", "1020000301"}, {"DATA_CLASS", "3"}, {"OBJECT_ID", "1020000001"},
                                       {"PHOTO_TYPE", "1"}, {"AGENT_ID", "102"}, {"AGENCY_ID", "1"},
                                       {"EDIT_DT", serverStamp(2)}, {"SERVER_DT", serverStamp(2)}});
    server.putPhoto(1020000301, SolidJpeg(800, 300, Qt::darkGreen));
    server.putRow(u"OBJECT_PHOTO"_qs, {{"ID", "1020000301"}, {"FILE_HAVE", "1"}});

    web->ReloadOwnEstate();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    // A wide picture fills the width of each box; the view keeps the picture as it came.
    struct Rendition {
        const char* field;
        int width, height;
    };
    // Each rendition takes the box width and keeps the aspect ratio. For example, the card gets
    // 205 wide and 205*300/800 = 76 high in integer math, and the list picture gets 23 wide and 8
    // high. EXPECT_NEAR allows one pixel of rounding.
    for (const Rendition& r : {Rendition{"PHOTO_VIEW", 800, 300}, Rendition{"PHOTO_CARD", 205, 154},
                               Rendition{"PHOTO_THUMB", 67, 50}, Rendition{"PHOTO_LIST", 23, 21}}) {
        const QImage image = PictureFromBytes(
            bytes(u"SELECT "_qs + QString::fromLatin1(r.field) + u" FROM OBJECT_PHOTO WHERE ID=1020000301"_qs));
        EXPECT_EQ(image.width(), r.width) << r.field;
        EXPECT_LE(image.height(), r.height) << r.field;
        EXPECT_NEAR(image.height(), r.width * 300 / 800, 1) << r.field;
    }
    // All four renditions come from a single GET of the file.
    int gets = 0;
    for (const SyncRequest& r : server.requests())
        gets += r.http.method == u"GET"_qs;
    EXPECT_EQ(gets, 1);

    server.clearRequests();
    auto again = client();
    // The photo is stored already, so a second reload must not download it again.
    again->ReloadOwnEstate();
    ASSERT_EQ(again->ResultCode(), wrOK);
    for (const SyncRequest& r : server.requests())
        EXPECT_NE(r.http.method, u"GET"_qs); // stored already
}

TEST_F(SyncEnginesTest, PhotoLinesWithoutAWebAddressAreSkipped) {
    // Two photo rows: the first line for id 7 uses a non-web scheme, id 9 has an empty address,
    // the second line for 7 uses another non-web scheme, and only 8 points at the fake.
    exec(u"INSERT INTO OWN_PHOTO (ID, OWN_ID, ADVERT_TYPE, PHOTO_TYPE) VALUES (7, 1, 0, 1)"_qs);
    exec(u"INSERT INTO OWN_PHOTO (ID, OWN_ID, ADVERT_TYPE, PHOTO_TYPE) VALUES (8, 1, 0, 1)"_qs);
    server.putPhoto(8, SolidJpeg(300, 300, Qt::darkGreen));
    web->DownloadPhotos(u"OWN_PHOTO"_qs,
                        u"7=file:///etc/passwd\r\n9=\r\n7=ftp://127.0.0.1/x.jpg\r\n8="_qs + server.photoLink(8),
                        true);
    ASSERT_EQ(web->ResultCode(), wrOK);
    EXPECT_TRUE(bytes(u"SELECT PHOTO_VIEW FROM OWN_PHOTO WHERE ID=7"_qs).isEmpty());
    // Only the web link is fetched, which is one request in all. Row 7 stays empty, the skipped
    // line is logged, and the 300x300 square yields a 154x154 card.
    EXPECT_EQ(PictureFromBytes(bytes(u"SELECT PHOTO_CARD FROM OWN_PHOTO WHERE ID=8"_qs)).size(), QSize(154, 154));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(webLog().contains(u"file:///etc/passwd"_qs));
}

// A card's photos and the background update's are fetched at the same time; every photo keeps
// its own picture (its own size tells it).
TEST_F(SyncEnginesTest, InteractiveAndBackgroundPhotoDownloadsKeepTheirOwnPictures) {
    // There are 80 photos, each with a size unique to its id (100+id by 50+id). Odd ids go to the
    // card list and even ids to the background list, so any swap between the two downloads shows
    // up as a wrong size.
    constexpr int kEach = 40;
    QStringList card, background;
    for (int id = 1; id <= 2 * kEach; ++id) {
        exec(u"INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, PHOTO_TYPE, AGENCY_ID, AGENT_ID) VALUES (%1, 3, "
             u"%1, 1, 1, 104)"_qs.arg(id));
        server.putPhoto(id, SolidJpeg(100 + id, 50 + id, id % 2 ? Qt::darkGreen : Qt::darkRed));
        (id % 2 ? card : background) << QString::number(id) + u'=' + server.photoLink(id);
    }
    // The background client needs its own connection and blob file so it can run on another thread
    // next to the main client.
    fb::Database worker;
    worker.attach(db.params());
    auto bg = client(worker, u"bg_blob.tmp"_qs);
    std::thread thread([&] { bg->DownloadPhotos(u"OBJECT_PHOTO"_qs, background.join(u"\r\n"_qs), true); });
    web->DownloadPhotos(u"OBJECT_PHOTO"_qs, card.join(u"\r\n"_qs), true);
    thread.join();
    EXPECT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(bg->ResultCode(), wrOK) << webLog().toStdString();
    // The client is released before its connection is detached.
    bg.reset();
    worker.detach();
    int wrong = 0;
    for (int id = 1; id <= 2 * kEach; ++id)
        wrong += PictureFromBytes(bytes(u"SELECT PHOTO_VIEW FROM OBJECT_PHOTO WHERE ID=%1"_qs.arg(id))).size() !=
                 QSize(100 + id, 50 + id);
    EXPECT_EQ(wrong, 0);
    // Temporary download files named file_* must all be removed once both downloads finish.
    EXPECT_TRUE(QDir(dir.path() + u"/Temp/"_qs).entryList({u"file_*"_qs}, QDir::Files).isEmpty())
        << "the downloads' files go";
}

} // namespace
