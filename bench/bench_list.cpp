// A list of 100 000 flats with ten columns, one of them calculated, offscreen: (1) the time
// from the list's first refresh to the end of its first painted screen against a bare
// fetch of the same limited select over Firebird's interface, and their ratio; (2) the
// time of a header click on the calculated column, which loads every row and sorts it.
// Best of five runs after a warm-up. Optional arguments: a database file to make once and
// use again; --first for part (1) alone, one run after the warm-up, for instruction counts
// under callgrind (valgrind --tool=callgrind --collect-atstart=no): the list's run and the
// bare fetch then come as two dumps of their own.
#include "BareFetch.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "firebird/DataSet.h"
#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"
#include "framework/list/ViewData.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <cstring>
#include <functional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_COLLECT_ON() CALLGRIND_TOGGLE_COLLECT
#define BENCH_COLLECT_OFF(name)                                                                                        \
    do {                                                                                                               \
        CALLGRIND_TOGGLE_COLLECT;                                                                                      \
        CALLGRIND_DUMP_STATS_AT(name);                                                                                 \
    } while (0)
#else
#define BENCH_COLLECT_ON()
#define BENCH_COLLECT_OFF(name)
#endif

using namespace Firebird;

namespace {

constexpr int kRecords = 100000;
constexpr int kRuns = 5;
const char* kSelect = "SELECT ID, CODE, REG_DT, ROOM_COUNT, OBJECT_FLOOR, BUILDING_FLOOR, SQUARE_HOUSE, PRICE_FULL,"
                      " STREET_NAME, ADDRESS_NOTE FROM BENCH_FLAT";

void fill(fb::Database& db) {
    db.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN"
        " INSERT INTO FLAT (ID, CODE, REG_DT, ROOM_COUNT, OBJECT_FLOOR, BUILDING_FLOOR, SQUARE_HOUSE, PRICE_FULL,"
        " STREET_NAME, ADDRESS_NOTE) VALUES (:I + 10000001, 'F' || :I,"
        " DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'), MOD(:I, 5) + 1, MOD(:I, 16) + 1, 16,"
        " 30 + MOD(:I, 700) * 0.1, 1000000 + MOD(:I * 7919, 9000000), 'Улица ' || MOD(:I, 300),"
        " 'дом ' || MOD(:I, 120) || ', подъезд 2, отличное состояние'); I = I + 1; END END")
                            .arg(kRecords));
    db.executeImmediate(QStringLiteral("CREATE VIEW BENCH_FLAT AS SELECT * FROM FLAT"));
    // The column catalogue: nine fields of the view and the calculated floors.
    const char* columns[] = {"CODE", "REG_DT", "ROOM_COUNT", "FLOORS", "SQUARE_HOUSE", "PRICE_FULL",
                             "STREET_NAME", "ADDRESS_NOTE", "OBJECT_FLOOR", "BUILDING_FLOOR"};
    int id = 9000;
    for (const char* c : columns)
        db.executeImmediate(QStringLiteral("INSERT INTO REFERENCE_VIEW_FIELD (ID, DATA_CLASS, FIELD_NAME, CAPTION, NPP, "
                                           "DATA_SUB_CLASSES, APP_CODES, TO_VIEW, TO_EXCEL) VALUES (%1, %2, '%3', "
                                           "'%3', %1, '|1|2|3|4|5|6|7|8|', '|DV|', 1, 0)")
                                .arg(++id)
                                .arg(DC_FLAT)
                                .arg(QLatin1String(c)));
}

// The select as the list ran it, fetched and decoded by a bare loop.
qint64 bareFetch(fb::Database& db, const QByteArray& sql) {
    fb::Transaction tr(db);
    tr.start();
    const qint64 sum = BareFetch(db, tr, QString::fromUtf8(sql));
    tr.commit();
    return sum;
}

// A grid as a list window holds it, with the list on it.
struct List {
    explicit List(fb::Database& db) : tr(db), ds(tr, QString::fromLatin1(kSelect)) {
        grid.resize(1200, 800);
        grid.show();
        QApplication::processEvents();
        data = std::make_unique<TViewData>(nullptr, nullptr, DC_FLAT, &grid, ds);
        data->SetRowLimit(500);
        data->OnGetCellText = [](const TDataSetFieldRow& row, const QString&, QString& text) {
            text = FormatFloors(row.Int(QStringLiteral("OBJECT_FLOOR")), row.Int(QStringLiteral("BUILDING_FLOOR")));
        };
    }
    void refresh(int subClass) {
        data->Refresh(subClass);
        grid.viewport()->repaint();
        if (data->Failed())
            throw fb::Error(QStringLiteral("the list failed; see Error.log"));
    }

    fb::Transaction tr;
    fb::DataSet ds;
    QTreeView grid;
    std::unique_ptr<TViewData> data;
};

double best(int runs, const std::function<double()>& run) {
    double result = 1e30;
    for (int i = 0; i < runs; ++i)
        result = qMin(result, run());
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString path;
    bool firstOnly = false;
    for (const QString& a : app.arguments().mid(1)) {
        if (a == QLatin1String("--first"))
            firstOnly = true;
        else
            path = a;
    }
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("list.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        fb::Database db;
        fb::ConnectParams p;
        p.database = path;
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            std::fflush(stdout);
            fb::createDatabaseFromScripts(path, {root.filePath(QStringLiteral("db/schema"))});
            db.attach(p);
            fill(db);
        } else {
            db.attach(p);
        }
        SetErrorLogFolder(QDir::currentPath());
        CurrentUser().Id = 1;
        ProgramSettings().AppCode = QStringLiteral("DV");

        // (1) Sub-class 1 keeps an empty sort list, so every first refresh is limited.
        QByteArray listSql;
        double refreshMs = 1e30;
        auto firstScreen = [&](bool collect) {
            List list(db);
            QElapsedTimer timer;
            if (collect)
                BENCH_COLLECT_ON();
            timer.start();
            list.data->Refresh(1);
            refreshMs = qMin(refreshMs, timer.nsecsElapsed() / 1e6);
            list.grid.viewport()->repaint();
            const double ms = timer.nsecsElapsed() / 1e6;
            if (collect)
                BENCH_COLLECT_OFF("list");
            if (list.data->Failed() || list.data->RowCount() != 500)
                throw fb::Error(QStringLiteral("the list failed; see Error.log"));
            listSql = list.ds.sql().toUtf8();
            return ms;
        };
        firstScreen(false); // warm-up
        bareFetch(db, listSql);
        refreshMs = 1e30;
        // The two alternate, so that both meet the same load of the computer.
        double listMs = 1e30, bareMs = 1e30;
        for (int run = 0; run < (firstOnly ? 1 : kRuns); ++run) {
            listMs = qMin(listMs, firstScreen(firstOnly));
            QElapsedTimer timer;
            if (firstOnly)
                BENCH_COLLECT_ON();
            timer.start();
            bareFetch(db, listSql);
            bareMs = qMin(bareMs, timer.nsecsElapsed() / 1e6);
            if (firstOnly)
                BENCH_COLLECT_OFF("bare");
        }
        if (firstOnly) {
            std::printf("first screen of the list (500 rows): %8.2f ms\n", listMs);
            std::printf("bare fetch of the same select:       %8.2f ms\n", bareMs);
            std::printf("ratio:                               %8.2f\n", listMs / bareMs);
            return 0;
        }

        // (2) Each run sorts in a sub-class of its own, whose sort list starts empty.
        int subClass = 2;
        auto headerClick = [&] {
            List list(db);
            list.refresh(subClass);
            const int column = list.data->Columns().IndexOf(QStringLiteral("FLOORS"));
            QElapsedTimer timer;
            timer.start();
            list.data->HeaderClick(column);
            list.grid.viewport()->repaint();
            const double ms = timer.nsecsElapsed() / 1e6;
            if (list.data->RowCount() != kRecords)
                throw fb::Error(QStringLiteral("the click loaded %1 rows").arg(list.data->RowCount()));
            ++subClass;
            return ms;
        };
        headerClick(); // warm-up
        const double clickMs = best(kRuns, headerClick);

        std::printf("records: %d, columns: 10 (one calculated)\n", kRecords);
        std::printf("first screen of the list (500 rows): %8.2f ms\n", listMs);
        std::printf("bare fetch of the same select:       %8.2f ms\n", bareMs);
        std::printf("ratio:                               %8.2f\n", listMs / bareMs);
        std::printf("the refresh alone, before painting:  %8.2f ms (ratio %.2f)\n", refreshMs, refreshMs / bareMs);
        std::printf("header click on the calculated column, %d rows loaded and sorted: %.1f ms\n", kRecords, clickMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_list: %s\n", e.what());
        return 1;
    }
    return 0;
}
