// A download landing in the database: the answer bytes of 50 000 changed FLAT rows (half of
// them already stored) checked, parsed and applied through the client's apply plans in pages
// of 1000 rows with a commit each, as downloads do; against the same UPDATE OR INSERT prepared
// once and run directly over Firebird's interface with the same values and commits. Prints
// both times, their ratio and the rows per second; best of five after a warm-up.
//
//   bench_sync_apply [DATABASE [ROUNDS]]   reuses DATABASE when it exists, else makes it there;
//                                          ROUNDS timed runs of each (5)
#include "core/base/ErrorLog.h"
#include "platform/Win1251.h"
#include "sync/WebTransfer.h"

#include "SyncBenchCommon.h"

#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <functional>
#include <vector>

using namespace Firebird;

namespace {

using namespace syncbench;

constexpr int kRows = 50000;
int rounds = 5;

// The answer bytes of one page of rows, as the server frames them.
QByteArray answerBytes(const std::vector<Row>& rows, int first, int count) {
    const QChar v(WebProtocol::ValueSeparator), rs(WebProtocol::RowSeparator), f(WebProtocol::FrameSeparator);
    QStringList names;
    for (const Column& c : kColumns)
        names << QString::fromLatin1(c.name);
    QString s = f + QStringLiteral("OK") + f + QStringLiteral("FLAT=ALL:OK") + rs + names.join(v);
    for (int i = first; i < first + count; ++i) {
        s += rs;
        for (int c = 0; c < kColumnCount; ++c) {
            if (c)
                s += v;
            s += answerValue(rows[size_t(i)], c);
        }
    }
    return Win1251::encode(s + WebProtocol::EndMark());
}

// Half of the rows stored as an earlier download left them; the rest of the table empty.
void resetTable(fb::Database& db) {
    db.executeImmediate(QStringLiteral("DELETE FROM FLAT"));
    db.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN"
        " INSERT INTO FLAT (ID, CODE, AGENCY_ID, AGENT_ID, ADDRESS_NOTE) VALUES (%2 + :I, 'OLD', 1, 5, 'old');"
        " I = I + 2; END END")
                            .arg(kRows)
                            .arg(kFirstId));
}

// The download's way: bytes decoded, the frame checked, the table parsed and applied.
void clientApply(fb::Database& db, const std::vector<QByteArray>& pages, const TSyncContext& context) {
    TWebTransfer web(db, QStringLiteral("blob.tmp"), false, context);
    for (const QByteArray& page : pages) {
        if (web.CheckAnswer(Win1251::decode(page)) != wrOK)
            throw fb::Error(QStringLiteral("Answer refused"));
        TWebResponseTable* table = web.Response().FindTable(QStringLiteral("FLAT"), QStringLiteral("ALL"));
        TWebApplyPlan plan;
        if (!table || !table->GetUpdateOrInsertScript(table->Fields().GetFieldNames(), QStringLiteral("ID"), plan))
            throw fb::Error(QStringLiteral("Plan refused: ") + (table ? table->RefusalText() : QString()));
        if (!web.ExecutePlan(plan))
            throw fb::Error(QStringLiteral("Apply failed: ") + web.ScriptErrorText());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("sync_apply.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    if (app.arguments().size() > 2)
        rounds = std::max(1, app.arguments().at(2).toInt());
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            std::fflush(stdout);
            fb::createDatabaseFromScripts(path, {root.filePath(QStringLiteral("db/schema"))});
        }
        writeAsync(path);
        fb::Database db;
        fb::ConnectParams p;
        p.database = path;
        db.attach(p);
        SetErrorLogFolder(dir.path());

        TSyncContext context;
        context.UserId = 5;
        context.AgencyId = 1;
        context.TempFolder = dir.path() + QStringLiteral("/Temp/");

        std::vector<Row> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            rows.push_back(makeRow(i));
        std::vector<QByteArray> pages;
        qint64 bytes = 0;
        for (int first = 0; first < kRows; first += kPage) {
            pages.push_back(answerBytes(rows, first, std::min(kPage, kRows - first)));
            bytes += pages.back().size();
        }
        std::printf("%d FLAT rows of %d columns, %d pages, %.1f MB of answers\n", kRows, kColumnCount,
                    int(pages.size()), double(bytes) / 1e6);

        const auto reset = [&] { resetTable(db); };
        // Both leave the same rows: every id, none of the old texts.
        const auto landed = [&] {
            if (count(db, QStringLiteral("ID >= %1").arg(kFirstId)) != kRows ||
                count(db, QStringLiteral("CODE = 'OLD'")) != 0)
                throw fb::Error(QStringLiteral("The rows did not land"));
        };
        const auto [bare, client] = bestOfTurns(
            rounds, reset, [&] { bareApply(db, rows); }, [&] { clientApply(db, pages, context); }, landed);

        std::printf("%-8s %10s %10s %12s\n", "", "ms", "cpu ms", "rows/s");
        std::printf("%-8s %10.1f %10.1f %12.0f\n", "bare", bare.wall, bare.cpu, kRows / bare.wall * 1000.0);
        std::printf("%-8s %10.1f %10.1f %12.0f\n", "client", client.wall, client.cpu, kRows / client.wall * 1000.0);
        std::printf("ratio %.2f, of processor time %.2f (goal 1.15 or less)\n", client.wall / bare.wall,
                    client.cpu / bare.cpu);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sync_apply: %s\n", e.what());
        return 1;
    }
}
