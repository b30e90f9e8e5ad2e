/*
 * Tests of the TWebTransfer sync operations against a stateful FakeSyncServer that is seeded from
 * a temporary copy of the demo database. The fixture installs core services whose UploadLog hook
 * records each sent log kind and deletes that log file. It also fixes the server clock, seeds the
 * server and clears the database's pending local changes. Each test builds a fresh client through
 * context() and client(), runs one or more operations, and then inspects four things: progress
 * captions, texts and positions; the requests the server recorded, flattened by requestTables()
 * and matched by inOrder(); database values read with text(); and the uploads list. SyncUsersTest
 * derives from the fixture and gives each server user a workstation key and each local user known
 * values before its user tests run.
 */
#include "support/DemoIds.h"
#include "support/FakeSyncServer.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"
#include "support/WorkstationContext.h"

#include "core/base/CoreServices.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "platform/Win1251.h"
#include "sync/WebTransfer.h"

#include "firebird/Field.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Mode = dvtest::FakeSyncServer::Mode;
using Row = dvtest::FakeSyncServer::Row;
using dvtest::SyncRequest;

using dvtest::demo::kIvanov;

// The operations against the stateful fake seeded with the demo agency.
class SyncOperationsTest : public ::testing::Test {
protected:
    // The steps run in order: logging and core services come first, then the server is seeded from
    // the database. Pending local changes are reset last, so each test starts with nothing waiting
    // for upload. Tests that need something to send mark rows themselves.
    SyncOperationsTest() {
        // Web and error logs are written under the temporary directory. The destructor clears this
        // folder setting again.
        SetErrorLogFolder(dir.path());
        SetNoSendError(false);
        TCoreServices core;
        // The hook records the log kind and deletes the file. A test can then tell a sent log
        // (kind in uploads, file gone) from a log deleted after success (file gone, uploads
        // empty).
        core.UploadLog = [this](int kind, const QString&) {
            uploads << kind;
            QFile::remove(kind == LogKindWeb ? WebLogFileName() : ErrorLogFileName());
        };
        SetCoreServices(core);
        // ServerUnreachable is global state. It is reset here and in the destructor so one test's
        // value cannot leak into the next.
        ServerUnreachable = false;
        server.setMode(Mode::Stateful);
        // A fixed clock makes the server times the fake stamps on rows the same in every run.
        server.setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 0)); });
        EXPECT_TRUE(server.seed(db.db()));
        fb::Transaction tr(db.db());
        // ResetLocalChanges works through its own transaction on the same database the clients
        // later use.
        EXPECT_TRUE(ResetLocalChanges(tr));
    }
    ~SyncOperationsTest() override {
        SetErrorLogFolder(QString());
        ServerUnreachable = false;
    }

    // The defaults log in as IVANOV. OwnAdvertService and AllowOwn are switched on so the private
    // advert steps run. Tests that need them off change a copy of the context.
    TSyncContext context(int userId = kIvanov, const QString& login = u"IVANOV"_qs,
                         const QString& password = u"agent1"_qs) const {
        TSyncContext c = dvtest::WorkstationContext(server.baseUrl(), dir.path(), userId, login, password);
        c.OwnAdvertService = true;
        c.AllowOwn = true;
        return c;
    }
    // Each call builds a new TWebTransfer on the fixture's database, so every operation starts
    // with its own progress and result code.
    std::unique_ptr<TWebTransfer> client(const TSyncContext& c) {
        return std::make_unique<TWebTransfer>(db.db(), u"blob.tmp"_qs, false, c);
    }
    std::unique_ptr<TWebTransfer> client() { return client(context()); }

    // Used for setup statements whose results are not read.
    void exec(const QString& sql) { db.db().executeImmediate(sql); }
    // Returns the first column of the first row as text, or an empty QString when there is no row
    // or the value is NULL. Tests therefore compare counts as "0" or "1", and compare NULL columns
    // with QString().
    QString text(const QString& sql) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.open();
        const QString v = q.next() && !q.field(0).isNull() ? q.field(0).asString() : QString();
        q.close();
        // The read transaction is committed, so later operations on the database do not run
        // alongside an open reader.
        tr.commit();
        return v;
    }
    bool webLogExists() const { return QFile::exists(WebLogFileName()); }
    // Creates the web log before an operation. The test can then see whether the operation deleted
    // it, sent it or left it.
    void writeWebLog() { WriteWebLog(u"before"_qs, nullptr, false); }

    // Each request as "TABLE:COMMAND" of its blocks joined by " ".
    QStringList requestTables() const {
        // For example, a request holding FLAT CHECK_SELF and CONTACT CHECK_SELF becomes
        // "FLAT:CHECK_SELF CONTACT:CHECK_SELF".
        QStringList out;
        for (const SyncRequest& r : server.requests()) {
            QStringList blocks;
            for (const auto& b : r.blocks)
                blocks << b.table + u':' + b.command;
            out << blocks.join(u' ');
        }
        return out;
    }
    // Whether the requests hold the blocks in this order (each "TABLE:COMMAND", or
    // "TABLE:" for any command), others between them.
    ::testing::AssertionResult inOrder(const QStringList& expected) const {
        const QStringList all = requestTables();
        // The index at is shared across expected entries. After a match in request k the loop
        // still increments it to k+1, so the next entry must be in a later request. With expected
        // {"A:X", "B:Y"} and a single request "A:X B:Y", B:Y is not found.
        qsizetype at = 0;
        for (const QString& want : expected) {
            bool found = false;
            for (; at < all.size() && !found; ++at)
                for (const QString& block : all[at].split(u' '))
                    found = found || (want.endsWith(u':') ? block.startsWith(want) : block == want);
            // The failure message lists every request, one per line, so the missing block can be
            // placed by eye.
            if (!found)
                return ::testing::AssertionFailure() << "no " << want.toStdString() << " in its place in:\n"
                                                     << all.join(u'\n').toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir dir;
    dvtest::TempDatabase db{{dvtest::demoDir()}};
    dvtest::FakeSyncServer server;
    QList<int> uploads;
    TScopedCoreServices scopedCoreServices;
};

// The callback keeps only changes of text and position. The web log written before the run lets
// the test check that a successful full update deletes it without uploading it.
TEST_F(SyncOperationsTest, FullUpdateFollowsItsStepTable) {
    auto web = client();
    QList<int> positions;
    QStringList texts;
    web->SetOnProgress([&](TProgressChangeKind kind, TProgress& p) {
        // Repeated notifications of the same text count once. This makes texts[clients - 1] the
        // text that was shown just before the clients text.
        if (kind == pcText && (texts.isEmpty() || texts.last() != p.Text()))
            texts << p.Text();
        if (kind == pcPosition && (positions.isEmpty() || positions.last() != p.Position(1)))
            positions << p.Position(1);
    });
    writeWebLog();
    ASSERT_TRUE(web->FullUpdate()) << web->ResultCode();
    EXPECT_EQ(web->Progress().Caption(), u"Обновление данных"_qs);
    EXPECT_EQ(web->Progress().CancelCaption(), u"Остановить"_qs);
    // The top progress level of a full update has a scale of 30, and the last recorded position
    // must reach it.
    EXPECT_EQ(web->Progress().Max(1), 30);
    EXPECT_EQ(positions.last(), 30);
    // Object views go up only when marked: none is here.
    EXPECT_TRUE(inOrder({u"DBUSER_PC_LINK:CHECK_SELF"_qs,
                         u"DBUSER_PC_LINK:CHECK_NOT_SELF"_qs,
                         u"DBUSER_COMMAND:CHECK_SELF"_qs,
                         u"DBUSER_LAST_ID:CHECK_SELF"_qs,
                         u"DELETE_DATA:CHECK_SELF"_qs,
                         u"DELETE_DATA:ALL"_qs,
                         u"CHANGE_DATA:CHECK_SELF"_qs,
                         u"CHANGE_DATA:ALL"_qs,
                         u"CHANGE_RIGHT:ALL"_qs,
                         u"CONTACT:CHECK_SELF"_qs,
                         u"FLAT:CHECK_SELF"_qs,
                         u"BUILDING_SCHEME:CHECK_SELF"_qs,
                         u"AUTO_MATCH_SWITCH:CHECK_SELF"_qs,
                         u"EXCEL_TEMPLATE:CHECK_SELF"_qs,
                         u"PUBLIC_LEVEL:CHECK_SELF"_qs,
                         u"OBJECT_COMMENT:CHECK_SELF"_qs,
                         u"OBJECT_FROM_OWN:CHECK_SELF"_qs,
                         u"SERVER_DT:ALL"_qs,
                         u"CHANGE_RIGHT:CHECK_SELF"_qs,
                         u"CONTACT:CHECK_NOT_SELF"_qs,
                         u"FLAT:CHECK_NOT_SELF"_qs,
                         u"BUILDING_SCHEME:CHECK_NOT_SELF"_qs,
                         u"AUTO_MATCH_SWITCH:CHECK_NOT_SELF"_qs,
                         u"EXCEL_TEMPLATE:CHECK_NOT_SELF"_qs,
                         u"PUBLIC_LEVEL:ALL"_qs,
                         u"OBJECT_COMMENT:CHECK_NOT_SELF"_qs,
                         u"OBJECT_VIEW_COUNT:ALL"_qs,
                         u"OBJECT_FROM_OWN:ALL"_qs,
                         u"CHANGE_RIGHT:ALL"_qs}));
    // The text of step 10 is replaced at once; the rights upload's follows the server time.
    const qsizetype clients = texts.indexOf(u"Выгрузка данных на сервер. Клиенты."_qs);
    // ASSERT_GT covers two cases: the text was not found (-1), and the text was first (0), which
    // would leave no predecessor to index below.
    ASSERT_GT(clients, 0) << texts.join(u" / "_qs).toStdString();
    EXPECT_EQ(texts[clients - 1], u"Выгрузка данных на сервер."_qs);
    EXPECT_TRUE(texts.contains(u"Выгрузка данных о смене прав."_qs));
    // The log is deleted on success and not uploaded, as the empty uploads list shows.
    EXPECT_FALSE(webLogExists()) << "deleted after a success";
    EXPECT_TRUE(uploads.isEmpty());
}

// The other step tables: caption, scale, texts in order, one position per step and the
// exchanges of the steps in order.
TEST_F(SyncOperationsTest, OperationsFollowTheirStepTables) {
    // The same text appears once alone and once, followed by a space, as the prefix of the
    // per-table texts.
    const QString changes = u"Выгрузка изменений."_qs;
    const QString part = u"Выгрузка изменений. "_qs;
    const QString loads = u"Загрузка данных. "_qs;
    // Each case names an operation, the caption, scale and cancel caption it must show, the texts
    // it must show in order, and the request blocks it must send in order.
    const struct {
        const char* name;
        std::function<bool(TWebTransfer&)> run;
        QString caption;
        int max;
        QString cancel;
        QStringList texts;
        QStringList requests;
    } cases[] = {
        {"UploadAllData",
         [](TWebTransfer& w) { return w.UploadAllData(); },
         u"Выгрузка данных на сервер"_qs,
         16,
         u"Остановить"_qs,
         {changes, part + u"Удаления."_qs, part + u"Изменение объектов."_qs, part + u"Клиенты."_qs,
          part + u"Недвижимость."_qs, part + u"Схемы зданий."_qs, part + u"Сообщения."_qs, part + u"Просмотры."_qs,
          part + u"Автопоиск."_qs, part + u"Объекты созданные из частных объявлений."_qs, part + u"Шаблоны Excel."_qs,
          part + u"Уровни открытости."_qs, u"Выгрузка данных о смене прав."_qs},
         {u"DBUSER_LAST_ID:CHECK_SELF"_qs, u"DELETE_DATA:CHECK_SELF"_qs, u"DELETE_DATA:ALL"_qs,
          u"CHANGE_DATA:CHECK_SELF"_qs, u"CHANGE_DATA:ALL"_qs, u"CONTACT:CHECK_SELF"_qs, u"FLAT:CHECK_SELF"_qs,
          u"BUILDING_SCHEME:CHECK_SELF"_qs, u"OBJECT_COMMENT:CHECK_SELF"_qs, u"AUTO_MATCH_SWITCH:CHECK_SELF"_qs,
          u"OBJECT_FROM_OWN:CHECK_SELF"_qs, u"EXCEL_TEMPLATE:CHECK_SELF"_qs, u"PUBLIC_LEVEL:CHECK_SELF"_qs,
          u"CHANGE_RIGHT:CHECK_SELF"_qs, u"CHANGE_RIGHT:ALL"_qs, u"SERVER_DT:ALL"_qs}},
        {"LoadAgencyData",
         [](TWebTransfer& w) { return w.LoadAgencyData(); },
         u"Загрузка данных агентства"_qs,
         14,
         u"Остановить"_qs,
         {u"Отвязка пользователей от компьютера."_qs, u"Загрузка информации об удалении объектов."_qs,
          u"Загрузка данных об изменение объектов."_qs, u"Загрузка данных о смене прав."_qs, loads + u"Клиенты."_qs,
          loads + u"Недвижимость."_qs, loads + u"Схемы зданий."_qs, loads + u"Автопоиск."_qs,
          loads + u"Шаблоны выгрузки в Excel."_qs, loads + u"Уровни открытости."_qs, loads + u"Сообщения."_qs,
          loads + u"Просмотры."_qs, loads + u"Объекты созданные из частных объявлений."_qs,
          u"Загрузка данных о смене прав."_qs},
         {u"DBUSER_PC_LINK:CHECK_NOT_SELF"_qs, u"DELETE_DATA:ALL"_qs, u"CHANGE_DATA:ALL"_qs, u"CHANGE_RIGHT:ALL"_qs,
          u"CONTACT:CHECK_NOT_SELF"_qs, u"FLAT:CHECK_NOT_SELF"_qs, u"BUILDING_SCHEME:CHECK_NOT_SELF"_qs,
          u"AUTO_MATCH_SWITCH:CHECK_NOT_SELF"_qs, u"EXCEL_TEMPLATE:CHECK_NOT_SELF"_qs, u"PUBLIC_LEVEL:ALL"_qs,
          u"OBJECT_COMMENT:CHECK_NOT_SELF"_qs, u"OBJECT_VIEW_COUNT:ALL"_qs, u"OBJECT_FROM_OWN:ALL"_qs,
          u"CHANGE_RIGHT:ALL"_qs}},
        {"UploadChanges with a change",
         [](TWebTransfer& w) { return w.UploadChanges(); },
         u"Выгрузка изменений на сервер"_qs,
         11,
         u"Остановить"_qs,
         {changes, part + u"Удаления."_qs, part + u"Изменение объектов."_qs, part + u"Недвижимость."_qs,
          part + u"Схемы зданий."_qs, part + u"Сообщения."_qs, part + u"Просмотры."_qs, part + u"Автопоиск."_qs,
          part + u"Объекты созданные из частных объявлений."_qs},
         // Changes only: no deletion or data change waits, so none is compared.
         {u"DBUSER_LAST_ID:CHECK_SELF"_qs, u"DELETE_DATA:ALL"_qs, u"CHANGE_DATA:ALL"_qs, u"FLAT:UPDATE"_qs}},
        {"UploadObjectChanges",
         [](TWebTransfer& w) { return w.UploadObjectChanges(); },
         u"Выгрузка изменений на сервер"_qs,
         2,
         QString(),
         {u"Выгрузка изменений на сервер."_qs},
         {u"FLAT:UPDATE"_qs}},
        {"DownloadObjectChanges",
         [](TWebTransfer& w) { return w.DownloadObjectChanges(); },
         u"Загрузка изменений с сервера"_qs,
         2,
         QString(),
         {u"Загрузка изменений с сервера."_qs},
         {u"CONTACT:CHECK_NOT_SELF"_qs, u"FLAT:CHECK_NOT_SELF"_qs}},
    };
    // Each case first marks the same FLAT row as changed and clears the recorded requests. Every
    // case then has the same change to send whatever earlier cases uploaded, and inOrder sees only
    // this case's exchanges.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"UPDATE FLAT SET LOCAL_CHANGE_TYPE=2, EDIT_DT=CURRENT_TIMESTAMP WHERE ID=%1"_qs.arg(dvtest::demo::kFlat1));
        server.clearRequests();
        auto web = client();
        QStringList texts;
        QList<int> positions;
        web->SetOnProgress([&](TProgressChangeKind kind, TProgress& p) {
            // Texts are filtered to those the case lists, so other texts an operation shows do not
            // break the comparison. Consecutive repeats are dropped.
            if (kind == pcText && c.texts.contains(p.Text()) && (texts.isEmpty() || texts.last() != p.Text()))
                texts << p.Text();
            if (kind == pcPosition && (positions.isEmpty() || positions.last() != p.Position(1)))
                positions << p.Position(1);
        });
        ASSERT_TRUE(c.run(*web)) << web->ResultCode();
        EXPECT_EQ(web->Progress().Caption(), c.caption);
        EXPECT_EQ(web->Progress().Max(1), c.max);
        EXPECT_EQ(web->Progress().CancelCaption(), c.cancel);
        EXPECT_EQ(texts, c.texts);
        // Builds 1..max. With max 2 the recorded positions must be exactly {1, 2}: every step sets
        // its position once, in order.
        QList<int> steps;
        for (int n = 1; n <= c.max; ++n)
            steps << n;
        // Zero positions are dropped before the comparison, so a reset of the bar to zero does not
        // count as a step.
        positions.removeAll(0);
        EXPECT_EQ(positions, steps);
        EXPECT_TRUE(inOrder(c.requests));
    }
}

// The seeded server serves all the demo agency loads: a workstation that has just changed to
// it keeps its books, users, records and photos through every operation.
TEST_F(SyncOperationsTest, TheDemoAgencyStaysWholeAgainstTheSeededServer) {
    // Tables whose row counts must come out of the operation sequence unchanged.
    const QStringList tables{u"REFERENCE_VIEW_FIELD"_qs, u"REFERENCE"_qs, u"ADDRESS3"_qs, u"DBUSER"_qs,
                             u"CONFIG_AGENCY"_qs,        u"FLAT"_qs,      u"FLAT_DEMAND"_qs, u"COMMERCE"_qs,
                             u"CONTACT"_qs,              u"COMPANY"_qs,   u"OBJECT_CONTACT"_qs, u"OWN_FLAT"_qs,
                             u"EXCEL_TEMPLATE"_qs,       u"PUBLIC_LEVEL"_qs};
    // Each entry reads "TABLE=n", with photos counted last. A difference then names the table that
    // lost or gained rows.
    auto counts = [&] {
        QStringList out;
        for (const QString& t : tables)
            out << t + u'=' + text(u"SELECT COUNT(*) FROM "_qs + t);
        out << u"photos="_qs + text(u"SELECT COUNT(*) FROM OBJECT_PHOTO WHERE PHOTO_VIEW IS NOT NULL"_qs);
        return out;
    };
    const QStringList before = counts();
    // The final check expects this CONFIG row to be gone after the operations.
    exec(u"INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('COMMON', 'REPLACE_REFERENCES', 'True')"_qs);
    const struct {
        const char* name;
        std::function<bool(TWebTransfer&)> run;
    } operations[] = {
        {"LoadReferences", [](TWebTransfer& w) { return w.LoadReferences(0); }},
        {"LinkUsersAndRunCommands", [](TWebTransfer& w) { return w.LinkUsersAndRunCommands(); }},
        {"FullUpdate", [](TWebTransfer& w) { return w.FullUpdate(); }},
        {"LoadAgencyData", [](TWebTransfer& w) { return w.LoadAgencyData(); }},
        {"LoadMultilisting", [](TWebTransfer& w) { return w.LoadMultilisting(); }},
        {"LoadOwnAdverts", [](TWebTransfer& w) { return w.LoadOwnAdverts(); }},
        {"UploadAllData", [](TWebTransfer& w) { return w.UploadAllData(); }},
    };
    // Each operation gets a fresh client. EXPECT rather than ASSERT lets every operation run and
    // report its own result code.
    for (const auto& op : operations) {
        auto web = client();
        EXPECT_TRUE(op.run(*web)) << op.name << ": " << web->ResultCode();
    }
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(text(u"SELECT VAL FROM CONFIG WHERE SECTION='COMMON' AND PARAM='REPLACE_REFERENCES'"_qs), QString());
    EXPECT_TRUE(uploads.isEmpty());
}

// A scripted server error on the estate block must end the full update at that step. It must also
// upload the web log once.
TEST_F(SyncOperationsTest, FullUpdateStopsAtTheFailedEstateUploadAndSendsItsLog) {
    auto web = client();
    // The scripted answer gives the FLAT CHECK_SELF block the status "SERVER ERROR" with no fields
    // or rows.
    server.script({u"FLAT"_qs, u"CHECK_SELF"_qs, u"SERVER ERROR"_qs, {}, {}});
    QList<int> positions;
    web->SetOnProgress([&](TProgressChangeKind kind, TProgress& p) {
        if (kind == pcPosition)
            positions << p.Position(1);
    });
    EXPECT_FALSE(web->FullUpdate());
    EXPECT_EQ(web->ResultCode(), wrServerError);
    ASSERT_FALSE(positions.isEmpty());
    // Positions are recorded with repeats, so the maximum is taken. It must stay at 10, the
    // position set before the failing step.
    EXPECT_EQ(*std::max_element(positions.cbegin(), positions.cend()), 10)
        << "step 11 never reached its position";
    EXPECT_EQ(web->Progress().Text(), u"Выгрузка данных на сервер. Недвижимость."_qs);
    // SERVER_DT:ALL comes after the estate upload in the full update order, so its absence shows
    // that later steps did not run.
    for (const QString& blocks : requestTables())
        EXPECT_FALSE(blocks.contains(u"SERVER_DT:ALL"_qs)) << "nothing after step 11 ran";
    EXPECT_EQ(uploads, QList<int>{LogKindWeb});
}

// The server time answer holds a value that is not a time. The rights change inserted below must
// still go up after it. RightsChanged is global and is set back at the end, which every EXPECT
// lets the test reach.
TEST_F(SyncOperationsTest, AFailedServerTimeStillUploadsTheRights) {
    auto web = client();
    server.script({u"SERVER_DT"_qs, u"ALL"_qs, u"OK"_qs, {u"SERVER_DT"_qs}, {{u"не время"_qs}}});
    RightsChanged = true;
    exec(u"INSERT INTO CHANGE_RIGHT (ID, DATA_CLASS, OBJECT_ID, CHANGE_TYPE, AGENT_ID, OBJECT_AGENT_ID, "
         u"TO_AGENT_ID, EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (1020000900, 3, 1020000108, 0, 102, 102, 104, "
         u"'2024-03-15 12:00:00', 1)"_qs);
    EXPECT_TRUE(web->FullUpdate()) << web->ResultCode();
    const QStringList all = requestTables();
    qsizetype time = -1, rights = -1;
    // time ends at the last request with SERVER_DT:ALL. rights is the first CHANGE_RIGHT:UPDATE at
    // or after the first such request. A rights block in the same request as the time gives rights
    // == time and fails.
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].contains(u"SERVER_DT:ALL"_qs))
            time = i;
        if (time >= 0 && rights < 0 && all[i].contains(u"CHANGE_RIGHT:UPDATE"_qs))
            rights = i;
    }
    EXPECT_GE(time, 0);
    EXPECT_GT(rights, time) << all.join(u'\n').toStdString();
    RightsChanged = false;
}

// With nothing marked, the upload still starts its progress under its caption. It sends no request
// and leaves the web log in place.
TEST_F(SyncOperationsTest, UploadChangesWithoutChangesSendsNothing) {
    auto web = client();
    writeWebLog();
    bool started = false;
    web->SetOnProgress([&](TProgressChangeKind kind, TProgress& p) {
        started = started || (kind == pcStart && p.Caption() == u"Выгрузка изменений на сервер"_qs);
    });
    EXPECT_TRUE(web->UploadChanges());
    EXPECT_TRUE(started);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(webLogExists()) << "left alone";
}

// Cancel is called before the run, so each operation ends as cancelled. uploads is cleared on each
// pass so the two results are checked apart.
TEST_F(SyncOperationsTest, WebLogAfterCancelDependsOnTheOperation) {
    // A cancelled run is no failure: its log goes, except that of the link run.
    for (const bool links : {false, true}) {
        uploads.clear();
        auto web = client();
        writeWebLog();
        web->Cancel();
        if (links)
            EXPECT_FALSE(web->LinkUsersAndRunCommands());
        else
            EXPECT_FALSE(web->TransferRights());
        EXPECT_EQ(web->ResultCode(), wrCancelled);
        // In both cases the log is gone afterwards. The link run removes it through the UploadLog
        // hook, and the other run removes it without an upload.
        EXPECT_EQ(uploads, links ? QList<int>{LogKindWeb} : QList<int>{}) << links;
        EXPECT_EQ(webLogExists(), false) << links;
    }
}

// With OwnAdvertService off, the private advert load finishes its scale of 9 without asking the
// server and empties OWN_FLAT. The later full update removes an advert inserted in between.
TEST_F(SyncOperationsTest, AnAgencyWithoutPrivateAdvertsEndsByDeletingThem) {
    const QString count = u"SELECT COUNT(*) FROM OWN_FLAT"_qs;
    ASSERT_NE(text(count), u"0"_qs) << "the demo has adverts";
    TSyncContext c = context();
    c.OwnAdvertService = false;
    auto web = client(c);
    ASSERT_TRUE(web->LoadOwnAdverts());
    EXPECT_EQ(web->Progress().Position(1), 9);
    EXPECT_EQ(web->Progress().Max(1), 9);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(text(count), u"0"_qs);

    exec(u"INSERT INTO OWN_FLAT (ID, ADVERT_TYPE) VALUES (990001, 0)"_qs);
    auto full = client(c);
    ASSERT_TRUE(full->FullUpdate()) << full->ResultCode();
    EXPECT_EQ(text(count), u"0"_qs);
}

// Without AllowOwn, the load succeeds and sends nothing. With it, the DEL_OWN blocks carry the
// advert types 0, 1 and 2 in that order.
TEST_F(SyncOperationsTest, PrivateAdvertsLoadPerTypeOrNothingWithoutTheRight) {
    TSyncContext c = context();
    c.AllowOwn = false;
    EXPECT_TRUE(client(c)->LoadOwnAdverts());
    EXPECT_TRUE(server.requests().isEmpty());

    auto web = client();
    ASSERT_TRUE(web->LoadOwnAdverts()) << web->ResultCode();
    EXPECT_EQ(web->Progress().Position(1), 9);
    QStringList types;
    for (const SyncRequest& r : server.requests())
        if (const auto* b = r.block(u"DEL_OWN"_qs))
            types << b->param(u"ADVERT_TYPE"_qs);
    EXPECT_EQ(types, (QStringList{u"0"_qs, u"1"_qs, u"2"_qs}));
}

// The server holds one agency change. A failed multilisting load must store none of it, and the
// next successful load stores it.
TEST_F(SyncOperationsTest, MultilistingStoresAgencyChangesOnlyAfterTheLoad) {
    server.putRow(u"INSIDELIST_CHANGE_AGENCY"_qs, {{"ID", "5"},
                                                   {"AGENCY_INSIDE_ID", "7"},
                                                   {"CHANGE_TYPE", "1"},
                                                   {"SERVER_DT", "2024-03-15 12:00:00.000"}});
    const QString stored = u"SELECT COUNT(*) FROM INSIDELIST_CHANGE_AGENCY"_qs;
    {
        // Steps 2 to 6 fail: the agency of the change is not known.
        server.setFaults({.tableStatus = u"SERVER ERROR"_qs, .skip = 1}, 1);
        auto web = client();
        EXPECT_FALSE(web->LoadMultilisting());
        EXPECT_EQ(text(stored), u"0"_qs);
    }
    server.clearFaults();
    server.clearRequests();
    auto web = client();
    EXPECT_TRUE(web->LoadMultilisting()) << web->ResultCode();
    // A LAST_ID of 0 in the first request shows that the failed run saved no progress. The line
    // assumes that at least one request was sent and that it holds the block.
    EXPECT_EQ(server.requests().first().block(u"INSIDELIST_CHANGE_AGENCY"_qs)->param(u"LAST_ID"_qs), u"0"_qs)
        << "asked again from the start";
    EXPECT_EQ(text(stored), u"1"_qs);
}

// An id list made only of separators and spaces leaves the result code at wrOK, starts no progress
// and sends nothing. Real ids go up as one CHECK_INSIDELIST block.
TEST_F(SyncOperationsTest, ObjectPhotosWithoutIdsDoNothing) {
    auto web = client();
    bool started = false;
    web->SetOnProgress([&](TProgressChangeKind kind, TProgress&) { started = started || kind == pcStart; });
    started = false;
    web->LoadObjectPhotos(u"OWN_PHOTO"_qs, u" | "_qs, false);
    EXPECT_EQ(web->ResultCode(), wrOK);
    EXPECT_FALSE(started);
    EXPECT_TRUE(server.requests().isEmpty());

    web->LoadObjectPhotos(u"OBJECT_PHOTO"_qs, u"11|12"_qs, true);
    ASSERT_EQ(server.requests().size(), 1);
    const auto* b = server.requests().first().block(u"OBJECT_PHOTO"_qs);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->command, u"CHECK_INSIDELIST"_qs);
    // The list "11|12" is split on the separator into the block's ids.
    EXPECT_EQ(b->ids, (QStringList{u"11"_qs, u"12"_qs}));
}

// --- Users ------------------------------------------------------------------------------------

class SyncUsersTest : public SyncOperationsTest {
protected:
    // "WD-1" is the key this workstation writes to the server, as the link test shows. Giving
    // PETROVA another key and ADMIN none sets up the three bindings that LoadUsers must tell
    // apart.
    void SetUp() override {
        // The server's users: IVANOV bound here, PETROV elsewhere, the administrator nowhere.
        for (Row u : server.rows(u"DBUSER"_qs)) {
            const QString login = u.value(u"LOGIN"_qs);
            u.insert(u"SKEY"_qs, login == u"IVANOV"_qs    ? u"WD-1"_qs
                                 : login == u"PETROVA"_qs ? u"PC-2"_qs
                                                          : QString());
            server.putRow(u"DBUSER"_qs, u);
        }
        // Every local user starts with PASS 'x', LOCAL_ACCESS 1 and SKEY 1, so each value
        // LoadUsers overwrites shows in the assertions.
        exec(u"UPDATE DBUSER SET PASS='x', LOCAL_ACCESS=1, SKEY=1"_qs);
    }
    // Empty when the login is absent or the field is NULL.
    QString user(const QString& login, const QString& field) {
        return text(u"SELECT "_qs + field + u" FROM DBUSER WHERE LOGIN='"_qs + login + u'\'');
    }
    // Returns the PASS of the server's row for the login, or an empty string when no row has that
    // login.
    QString serverPass(const QString& login) {
        for (const Row& u : server.rows(u"DBUSER"_qs))
            if (u.value(u"LOGIN"_qs) == login)
                return u.value(u"PASS"_qs);
        return {};
    }
};

// With an agency id that differs from the demo's, LoadUsers stops with wrInvalidAgency and the
// local password stays 'x'.
TEST_F(SyncUsersTest, AnotherAgencyChangesNothing) {
    TSyncContext c = context();
    c.AgencyId = 7;
    auto web = client(c);
    web->LoadUsers();
    EXPECT_EQ(web->ResultCode(), wrInvalidAgency);
    EXPECT_EQ(user(u"PETROVA"_qs, u"PASS"_qs), u"x"_qs);
}

// The user bound here keeps access and gets the server password. The user bound elsewhere loses
// access and password. ADMIN, bound nowhere, loses access and key but keeps the server password.
// The web log, read as Win1251, must not contain IVANOV's password.
TEST_F(SyncUsersTest, BindingDecidesAccessAndPassword) {
    auto web = client();
    web->LoadUsers();
    ASSERT_EQ(web->ResultCode(), wrOK) << web->ScriptErrorText().toStdString();
    EXPECT_EQ(user(u"IVANOV"_qs, u"LOCAL_ACCESS"_qs), u"1"_qs);
    EXPECT_EQ(user(u"IVANOV"_qs, u"SKEY"_qs), u"1"_qs);
    EXPECT_EQ(user(u"IVANOV"_qs, u"PASS"_qs), serverPass(u"IVANOV"_qs));
    EXPECT_FALSE(serverPass(u"IVANOV"_qs).isEmpty());
    EXPECT_EQ(user(u"PETROVA"_qs, u"LOCAL_ACCESS"_qs), u"0"_qs);
    EXPECT_EQ(user(u"PETROVA"_qs, u"SKEY"_qs), u"1"_qs);
    EXPECT_EQ(user(u"PETROVA"_qs, u"PASS"_qs), QString());
    EXPECT_EQ(user(u"ADMIN"_qs, u"SKEY"_qs), u"0"_qs);
    EXPECT_EQ(user(u"ADMIN"_qs, u"LOCAL_ACCESS"_qs), u"0"_qs);
    EXPECT_EQ(user(u"ADMIN"_qs, u"PASS"_qs), serverPass(u"ADMIN"_qs)) << "an administrator keeps his";
    QFile log(WebLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(Win1251::decode(log.readAll()).contains(serverPass(u"IVANOV"_qs)));
}

TEST_F(SyncUsersTest, AnAnswerWithoutUsersOfTheAgencyDeletesNobody) {
    const QString users = u"SELECT COUNT(*) FROM DBUSER"_qs;
    const QString before = text(users);
    // The scripted DBUSER answer has fields but no rows. Loading it must delete no local user.
    server.script({u"DBUSER"_qs, u"ALL"_qs, u"OK"_qs, {u"ID"_qs, u"AGENCY_ID"_qs, u"LOGIN"_qs}, {}});
    auto web = client();
    web->LoadUsers();
    EXPECT_EQ(web->ResultCode(), wrOK) << web->ScriptErrorText().toStdString();
    EXPECT_EQ(text(users), before);
}

// PETROVA starts unlinked. Linking sets her local access and key and writes this workstation's key
// on the server. Unlinking clears all three and her password.
TEST_F(SyncUsersTest, LinkAndUnlinkBindTheUserHereAndOnTheServer) {
    exec(u"UPDATE DBUSER SET LOCAL_ACCESS=0, SKEY=0 WHERE LOGIN='PETROVA'"_qs);
    const QString id = user(u"PETROVA"_qs, u"ID"_qs);
    auto web = client();
    web->LinkUserToComputer(id.toLongLong());
    ASSERT_EQ(web->ResultCode(), wrOK);
    EXPECT_EQ(user(u"PETROVA"_qs, u"LOCAL_ACCESS"_qs), u"1"_qs);
    EXPECT_EQ(user(u"PETROVA"_qs, u"SKEY"_qs), u"1"_qs);
    auto serverKey = [&] {
        for (const Row& u : server.rows(u"DBUSER"_qs))
            if (u.value(u"ID"_qs) == id)
                return u.value(u"SKEY"_qs);
        return u"?"_qs;
    };
    EXPECT_EQ(serverKey(), u"WD-1"_qs);

    web->UnlinkUserFromComputer(id.toLongLong());
    ASSERT_EQ(web->ResultCode(), wrOK);
    EXPECT_EQ(user(u"PETROVA"_qs, u"LOCAL_ACCESS"_qs), u"0"_qs);
    EXPECT_EQ(user(u"PETROVA"_qs, u"SKEY"_qs), u"0"_qs);
    EXPECT_EQ(user(u"PETROVA"_qs, u"PASS"_qs), QString());
    EXPECT_EQ(serverKey(), QString());
}

// An id list of separators only returns false without a request. Fifty-one ids go up as one
// request of 50 rows and one of 1, each row holding the ID, this workstation's key and 1.
TEST_F(SyncUsersTest, RelinkSendsFiftyUsersARequest) {
    auto web = client();
    EXPECT_FALSE(web->RelinkLocalUsers(u" | "_qs));
    EXPECT_TRUE(server.requests().isEmpty());
    QStringList ids;
    for (int i = 1; i <= 51; ++i)
        ids << QString::number(9000 + i);
    EXPECT_TRUE(web->RelinkLocalUsers(ids.join(u'|')));
    const QList<SyncRequest> sent = server.requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].block(u"DBUSER"_qs)->rows.size(), 50);
    EXPECT_EQ(sent[1].block(u"DBUSER"_qs)->rows.size(), 1);
    EXPECT_EQ(sent[1].block(u"DBUSER"_qs)->rows[0], (QStringList{u"9051"_qs, u"WD-1"_qs, u"1"_qs}));
    EXPECT_EQ(sent[0].block(u"DBUSER"_qs)->fields, (QStringList{u"ID"_qs, u"SKEY"_qs, u"PC_RELINK"_qs}));
}

// The \x02 character in the agency name is dropped, while the space and quotes stay. Marking a
// non-private record type fails with wrOperationError and adds no mark on the server.
TEST_F(SyncOperationsTest, AdvertMarkReachesTheServerWithoutItsSeparators) {
    auto web = client();
    web->SendOwnAdvertMark(DC_OWN_FLAT, 2, u"Агентство\x02 \"Дом\""_qs, 4711);
    ASSERT_EQ(web->ResultCode(), wrOK);
    const QList<Row> marks = server.advertMarks();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].value(u"TABLE"_qs), u"OWN_FLAT"_qs);
    EXPECT_EQ(marks[0].value(u"ID"_qs), u"4711"_qs);
    EXPECT_EQ(marks[0].value(u"MARK_TYPE"_qs), u"2"_qs);
    EXPECT_EQ(marks[0].value(u"AGENCY_NAME"_qs), u"Агентство \"Дом\""_qs);

    web->SendOwnAdvertMark(DC_FLAT, 1, QString(), 1);
    EXPECT_EQ(web->ResultCode(), wrOperationError) << "only private adverts are marked";
    EXPECT_EQ(server.advertMarks().size(), 1);
}

} // namespace
