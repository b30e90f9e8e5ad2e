// The synchronisation engines against the bare limit of their exchanges, over the loopback
// with the fake central server, on a database from db/schema, db/demo and bench/matching-data:
//   (a) an upload of 10 000 changed flats of IVANOV with their contacts through PublishTables
//       (the change check, pages of 100 with their OBJECT_CONTACT rows, the mark resets),
//       against the same request bodies built once and posted with THttpClient, each followed
//       by the mark reset as one UPDATE with its commit;
//   (b) a by-stamp download of 50 000 flats through DownloadTables (the check, pages of 1000
//       requested by id, parsed, stamps adjusted, applied, marks reset, committed), against
//       the same answers fetched with THttpClient and stored by bench_sync_apply's bare loop.
// Prints both times, their ratios and the processor times; best of five after a warm-up.
//
//   bench_sync_engines [DATABASE [ROUNDS [upload|download]]]   reuses DATABASE when it exists,
//   else makes it there; the third argument runs one of the two alone
#include "SyncBenchCommon.h"

#include "support/FakeSyncServer.h"

#include "core/base/ErrorLog.h"
#include "platform/HttpClient.h"
#include "platform/Win1251.h"
#include "sync/WebTransfer.h"

#include "firebird/Query.h"
#include "firebird/SchemaBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <tuple>

using namespace syncbench;
using dvtest::FakeSyncServer;
using dvtest::SyncTable;

namespace {

// Sizes of the two runs: 10 000 upload flats go out in pages of kSendPart, which gives 100 upload
// requests, and 50 000 download rows are sliced into pages of kPage. The upload ids run from
// 1020500000 to 1020509999.
constexpr int kUploadFlats = 10000;
constexpr qint64 kUploadFirst = 1020500000; // IVANOV's range, above the records of matching-data
constexpr int kDownloadRows = 50000;
constexpr int kSendPart = 100;
int rounds = 5;

// Settings for every bare request. Each post builds a new THttpClient from them, so no connection
// or client state carries over between pages.
THttpSettings bareSettings() {
    THttpSettings s;
    s.Http10 = true; // as the client asks
    s.ConnectTimeOut = 10000;
    s.ReadTimeOut = 120000;
    return s;
}

void run(fb::Database& db, const QString& sql) {
    db.executeImmediate(sql);
}

// IVANOV's 10 000 flats for the upload, each with one client.
void addUploadFlats(fb::Database& db) {
    // Adds the flats only when all 10 000 ids of the range are already counted, so a reused
    // database is not filled a second time.
    if (count(
            db,
            QStringLiteral("ID BETWEEN %1 AND %2").arg(kUploadFirst).arg(kUploadFirst + kUploadFlats - 1)) ==
        kUploadFlats)
        return;
    // One EXECUTE BLOCK inserts every flat and a single OBJECT_CONTACT row for it. AGENT_ID 102
    // matches the context's UserId, and the contact ids cycle through 50 values, for example I =
    // 51 gives 1020000002.
    run(db, QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO FLAT (ID, CODE, AGENCY_ID, AGENT_ID, CITY_ID, ADDRESS_NOTE, NOTE_OBJECT, "
                "PRICE_FULL, ROOM_COUNT, EDIT_DT) VALUES (%2 + :I, 'U-' || :I, 1, 102, 5401, "
                "'дом ' || :I, 'Квартира для выгрузки, состояние хорошее', 3500000 + :I, 2, "
                "CURRENT_TIMESTAMP); "
                "INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID, CONTACT_STATUS_ID, NPP) "
                "VALUES (3, %2 + :I, 1020000001 + MOD(:I, 50), 1, 1); I = I + 1; END END")
                .arg(kUploadFlats)
                .arg(kUploadFirst));
}

// Context shared by both sides of both benchmarks. BaseUrl points the engine at the fake server,
// and UserId 102 ties it to the flats inserted for the upload.
TSyncContext contextOf(const FakeSyncServer& server, const QString& temp) {
    TSyncContext c;
    c.UserId = 102;
    c.Login = QStringLiteral("IVANOV");
    c.Password = QStringLiteral("agent1");
    c.WorkstationKey = QStringLiteral("BENCH");
    c.AgencyId = 1;
    c.AppCode = QStringLiteral("DV");
    c.BaseUrl = server.baseUrl();
    c.TempFolder = temp + QStringLiteral("/Temp/");
    return c;
}

// Any failed condition becomes an fb::Error, which main catches and turns into exit code 1.
void check(bool ok, const char* what) {
    if (!ok)
        throw fb::Error(QString::fromLatin1(what));
}

// Prints the human-readable block and then one machine-readable "table|" line. That line carries
// the engine wall time, the bare wall time, the processor-time ratio and the goal; the wall-time
// ratio is left out of it.
void report(const char* name, const char* tableName, const Times& bare, const Times& engine, int rows,
            const char* goal) {
    std::printf("%s\n", name);
    std::printf("  %-8s %10s %10s %12s\n", "", "ms", "cpu ms", "rows/s");
    std::printf("  %-8s %10.1f %10.1f %12.0f\n", "bare", bare.wall, bare.cpu, rows / bare.wall * 1000.0);
    std::printf("  %-8s %10.1f %10.1f %12.0f\n", "engine", engine.wall, engine.cpu,
                rows / engine.wall * 1000.0);
    std::printf("  ratio %.2f, of processor time %.2f (goal %s or less)\n", engine.wall / bare.wall,
                engine.cpu / bare.cpu, goal);
    std::printf("table|%s|%.1f|%.1f|%.2f|%s\n", tableName, engine.wall, bare.wall, engine.cpu / bare.cpu, goal);
}

} // namespace

// Any third argument other than "upload" or "download" runs both parts. An absent third argument
// is empty, so it also runs both.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // When no DATABASE is given, the database, the error log folder and the temp folder all live
    // in this temporary directory. The database is therefore made anew on each such run.
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("sync_engines.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    // toInt gives 0 for text that is not a number, and max raises it to one round.
    if (app.arguments().size() > 2)
        rounds = std::max(1, app.arguments().at(2).toInt());
    const QString only = app.arguments().value(3);
    const bool doUpload = only != QStringLiteral("download");
    const bool doDownload = only != QStringLiteral("upload");
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            std::fflush(stdout);
            fb::createDatabaseFromScripts(path, {root.filePath(QStringLiteral("db/schema")),
                                                 root.filePath(QStringLiteral("db/demo")),
                                                 root.filePath(QStringLiteral("bench/matching-data"))});
        }
        writeAsync(path);
        fb::Database db;
        fb::ConnectParams p;
        p.database = path;
        db.attach(p);
        SetErrorLogFolder(dir.path());
        SetNoSendError(true);

        FakeSyncServer server;
        const TSyncContext context = contextOf(server, dir.path());
        const QString url = server.baseUrl();

        // (a) upload ------------------------------------------------------------------------
        Times bareUp, engineUp;
        if (doUpload) {
            addUploadFlats(db);
            const QString mine =
                QStringLiteral("ID BETWEEN %1 AND %2").arg(kUploadFirst).arg(kUploadFirst + kUploadFlats - 1);
            // Clears every change mark in the table. Because the upload sends ChangesOnly, only
            // the flats that markAll marks afterwards are sent.
            run(db, QStringLiteral("UPDATE FLAT SET LOCAL_CHANGE_TYPE=0 WHERE LOCAL_CHANGE_TYPE<>0"));
            // In Recording mode the server keeps the requests it receives, which are then read
            // back to build the bare side's forms.
            server.setMode(FakeSyncServer::Mode::Recording);
            TObjectRequestVars upload;
            upload.MainTables = QStringLiteral("FLAT");
            upload.ChildTables = QStringLiteral("OBJECT_CONTACT");
            upload.ChangesOnly = true;
            upload.BatchSize = kSendPart;
            // Per-turn reset: it marks the whole range as changed and empties the server's record.
            // After that, server.requests() holds only the requests of the run that follows.
            const auto markAll = [&] {
                run(db, QStringLiteral("UPDATE FLAT SET LOCAL_CHANGE_TYPE=2 WHERE ") + mine);
                server.clearRequests();
            };
            const auto engineUpload = [&] {
                TWebTransfer web(db, QStringLiteral("blob.tmp"), false, context);
                web.PublishTables(upload);
                check(web.ResultCode() == wrOK, "the upload failed");
            };
            // The bodies the engine sends, built once from what it sent, with the ids of each page.
            markAll();
            // One untimed engine upload whose recorded requests become the bare bodies.
            engineUpload();
            std::vector<THttpForm> forms;
            std::vector<QString> pageIds;
            // Only requests carrying a FLAT UPDATE block are page uploads; all other requests are
            // skipped. Each kept request has every part copied into a form. Its page's ids are
            // joined with commas for the IN list of the mark reset.
            for (const dvtest::SyncRequest& r : server.requests()) {
                const dvtest::SyncBlock* flats = r.block(QStringLiteral("FLAT"), QStringLiteral("UPDATE"));
                if (!flats)
                    continue;
                THttpForm f;
                for (const auto& part : r.parts)
                    f.AddField(part.name, part.data);
                forms.push_back(std::move(f));
                QStringList ids;
                const qsizetype idColumn = flats->fields.indexOf(QStringLiteral("ID"));
                for (const QStringList& row : flats->rows)
                    ids << row.value(idColumn);
                pageIds.push_back(ids.join(u','));
            }
            // 10 000 / 100 = 100 pages. A different count means the bodies would not match what
            // the engine sends.
            check(int(forms.size()) == kUploadFlats / kSendPart, "the upload sent another number of pages");
            const auto bareUpload = [&] {
                // A single transaction object is started and committed once per page, so each
                // page's mark reset gets its own commit, like the engine's.
                fb::Transaction tr(db, fb::TransactionParams::snapshot());
                for (size_t i = 0; i < forms.size(); ++i) {
                    THttpClient client(bareSettings());
                    client.Post(url, forms[i]);
                    tr.start();
                    fb::Query q(tr, QStringLiteral("UPDATE FLAT SET LOCAL_CHANGE_TYPE=0 WHERE ID IN (") +
                                        pageIds[i] + u')');
                    q.execute();
                    q.close();
                    tr.commit();
                }
            };
            const auto uploaded = [&] {
                check(count(db, QStringLiteral("LOCAL_CHANGE_TYPE<>0 AND ") + mine) == 0,
                      "marks left after the upload");
            };
            // bestOfTurns takes the rounds, the per-turn reset, the bare run, the engine run and
            // the landing check, and its two results are read as bare then engine.
            std::tie(bareUp, engineUp) = bestOfTurns(rounds, markAll, bareUpload, engineUpload, uploaded);
        }

        // (b) download ----------------------------------------------------------------------
        Times bareDown, engineDown;
        if (doDownload) {
            std::vector<Row> rows;
            rows.reserve(kDownloadRows);
            for (int i = 0; i < kDownloadRows; ++i)
                rows.push_back(makeRow(i));
            QStringList names;
            // Stays 0 (the first column) if no column is named SERVER_DT.
            int stampColumn = 0;
            for (int c = 0; c < kColumnCount; ++c) {
                names << QString::fromLatin1(kColumns[c].name);
                if (names.last() == QStringLiteral("SERVER_DT"))
                    stampColumn = c;
            }
            // The check answer lists ID and SERVER_DT for all 50 000 rows in a single table.
            SyncTable checkTable{QStringLiteral("FLAT"),
                                 QStringLiteral("CHECK_NOT_SELF"),
                                 QStringLiteral("OK"),
                                 {QStringLiteral("ID"), QStringLiteral("SERVER_DT")},
                                 {}};
            std::vector<SyncTable> pages;
            // Row 0, and then every row whose index is a multiple of kPage, opens a new page. Each
            // row's values are then appended to the last page opened, so row 0 always finds a page
            // to append to.
            for (int i = 0; i < kDownloadRows; ++i) {
                checkTable.rows << QStringList{answerValue(rows[size_t(i)], 0),
                                               answerValue(rows[size_t(i)], stampColumn)};
                if (i % kPage == 0)
                    pages.push_back(
                        {QStringLiteral("FLAT"), QStringLiteral("ALL"), QStringLiteral("OK"), names, {}});
                QStringList values;
                for (int c = 0; c < kColumnCount; ++c)
                    values << answerValue(rows[size_t(i)], c);
                pages.back().rows << values;
            }
            server.setMode(FakeSyncServer::Mode::Scripted);
            // Per-turn reset: it deletes the downloaded range and queues the check answer followed
            // by every page, in that order. It also empties the request record.
            const auto resetDownload = [&] {
                run(db, QStringLiteral("DELETE FROM FLAT WHERE ID >= %1").arg(kFirstId));
                server.clearScripts();
                server.script(checkTable);
                for (const SyncTable& t : pages)
                    server.script(t);
                server.clearRequests();
            };
            TObjectRequestVars download;
            download.MainTables = QStringLiteral("FLAT");
            download.ByStamp = true;
            const auto engineDownload = [&] {
                TWebTransfer web(db, QStringLiteral("blob.tmp"), false, context);
                web.DownloadTables(download, true);
                check(web.ResultCode() == wrOK, "the download failed");
            };
            // The bare requests differ only in the COMMAND field: CHECK_NOT_SELF for the check and
            // ALL for each page.
            const auto form = [&](const QString& command) {
                THttpForm f;
                f.AddField(QStringLiteral("req_type"), QStringLiteral("sync_data"));
                f.AddField(QStringLiteral("user"), context.Login);
                f.AddField(QStringLiteral("password"), context.Password);
                f.AddField(QStringLiteral("TABLE[FLAT][0][COMMAND]"), command);
                return f;
            };
            const THttpForm checkForm = form(QStringLiteral("CHECK_NOT_SELF"));
            const THttpForm pageForm = form(QStringLiteral("ALL"));
            // One check post, then bareApply. Its callback posts a page request, and the answer
            // from that post is not used.
            const auto bareDownload = [&] {
                THttpClient(bareSettings()).Post(url, checkForm);
                bareApply(db, rows, [&](size_t) { THttpClient(bareSettings()).Post(url, pageForm); });
            };
            // Only the row count is checked, not the stored values.
            const auto landed = [&] {
                check(count(db, QStringLiteral("ID >= %1").arg(kFirstId)) == kDownloadRows,
                      "the rows did not land");
            };
            std::tie(bareDown, engineDown) =
                bestOfTurns(rounds, resetDownload, bareDownload, engineDownload, landed);
        }

        if (doUpload)
            report("(a) upload of 10 000 changed flats with their contacts", "sync: upload, 10 000 flats",
                   bareUp, engineUp, kUploadFlats, "1.15");
        if (doDownload)
            report("(b) by-stamp download of 50 000 flats", "sync: download, 50 000 flats", bareDown,
                   engineDown, kDownloadRows, "1.5");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sync_engines: %s\n", e.what());
        return 1;
    }
}
