// A list of 100 000 flats with ten columns, one of them calculated, offscreen: (1) the time
// from the list's first refresh to the end of its first painted screen against what a Qt
// developer writes plainly: a bare fetch of the same limited select over Firebird's
// interface, then a QTreeView over a QStandardItemModel holding the same visible cell texts,
// painted once; (2) a header click on the calculated column, which loads every row and sorts
// it, against a bare fetch of every row, its floors text computed and sorted by QCollator
// sort keys. Wall clock and processor time, best of five runs after a warm-up. Optional
// arguments: a database file to make once and use again; --first for part (1) alone, one
// run after the warm-up, for instruction counts under callgrind (valgrind --tool=callgrind
// --collect-atstart=no): the list's run and the bare side then come as two dumps of their own;
// --click for part (2) alone, one run after the warm-up, for a profile.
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
#include <QCollator>
#include <QCollatorSortKey>
#include <QStandardItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <numeric>
#include <vector>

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

qint64 cpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Wall clock and processor time of one run, in ms.
struct Times {
    double wall = 1e30, cpu = 1e30;
    void keepBest(const Times& t) {
        wall = qMin(wall, t.wall);
        cpu = qMin(cpu, t.cpu);
    }
};

template <typename F> Times measure(F&& work) {
    QElapsedTimer timer;
    const qint64 cpu0 = cpuNs();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, (cpuNs() - cpu0) / 1e6};
}

using Texts = std::vector<QStringList>; // the painted rows' cell texts

// The plain way: the bare fetch, then a standard model with the texts of the screen in a tree
// view of the list's size, painted once.
struct BareScreen {
    BareScreen() {
        view.resize(1200, 800);
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.show();
        QApplication::processEvents();
    }
    void run(fb::Database& db, const QByteArray& sql, const QStringList& captions, const Texts& texts) {
        bareFetch(db, sql);
        auto model = std::make_unique<QStandardItemModel>(int(texts.size()), int(captions.size()));
        model->setHorizontalHeaderLabels(captions);
        for (int r = 0; r < int(texts.size()); ++r)
            for (int c = 0; c < int(captions.size()); ++c)
                model->setItem(r, c, new QStandardItem(texts[size_t(r)].value(c)));
        view.setModel(model.get());
        view.viewport()->repaint();
        held = std::move(model);
    }
    QTreeView view;
    std::unique_ptr<QStandardItemModel> held;
};

// The plain header click: every row fetched bare, its floors text computed, and the rows
// ordered by the texts' collation keys.
qint64 bareSortByFloors(fb::Database& db) {
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    fb::Transaction tr(db);
    tr.start();
    IStatement* stmt = db.attachment()->prepare(&st, tr.handle(), 0, kSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(&st);
    const unsigned n = meta->getCount(&st);
    std::vector<unsigned> off(n), nul(n), type(n);
    for (unsigned i = 0; i < n; ++i) {
        off[i] = meta->getOffset(&st, i);
        nul[i] = meta->getNullOffset(&st, i);
        type[i] = meta->getType(&st, i) & ~1u;
    }
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    const auto intAt = [&](unsigned i) -> qint64 {
        short ind;
        std::memcpy(&ind, buf.data() + nul[i], 2);
        if (ind)
            return 0;
        const unsigned char* p = buf.data() + off[i];
        if (type[i] == SQL_SHORT) {
            qint16 v;
            std::memcpy(&v, p, 2);
            return v;
        }
        if (type[i] == SQL_LONG) {
            qint32 v;
            std::memcpy(&v, p, 4);
            return v;
        }
        qint64 v;
        std::memcpy(&v, p, 8);
        return v;
    };
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(kRecords);
    qint64 sum = 0;
    IResultSet* rs = stmt->openCursor(&st, tr.handle(), nullptr, nullptr, meta, 0);
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        // The other columns are decoded as a list holds them.
        for (unsigned i = 0; i < n; ++i) {
            if (type[i] == SQL_VARYING) {
                quint16 l;
                std::memcpy(&l, buf.data() + off[i], 2);
                sum += QString::fromUtf8(reinterpret_cast<const char*>(buf.data() + off[i] + 2), l).size();
            } else if (type[i] == SQL_DOUBLE) {
                double v;
                std::memcpy(&v, buf.data() + off[i], 8);
                sum += qint64(v);
            } else if (type[i] == SQL_SHORT || type[i] == SQL_LONG || type[i] == SQL_INT64) {
                sum += intAt(i);
            }
        }
        keys.push_back(collator.sortKey(FormatFloors(intAt(4), intAt(5))));
    }
    rs->close(&st);
    meta->release();
    stmt->release();
    st.dispose();
    tr.commit();
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
    return sum + qint64(order.front());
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString path;
    bool firstOnly = false, clickOnly = false;
    for (const QString& a : app.arguments().mid(1)) {
        if (a == QLatin1String("--first"))
            firstOnly = true;
        else if (a == QLatin1String("--click"))
            clickOnly = true;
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
        const auto line = [](const char* what, const Times& t) {
            std::printf("%-44s %9.2f ms (cpu %9.2f ms)\n", what, t.wall, t.cpu);
        };
        if (!clickOnly) {
        QByteArray listSql;
        QStringList captions;
        Texts texts;
        Times refresh;
        auto firstScreen = [&](bool collect) {
            List list(db);
            Times t;
            if (collect)
                BENCH_COLLECT_ON();
            const Times before = measure([&] { list.data->Refresh(1); });
            t = measure([&] {
                list.grid.viewport()->repaint();
            });
            t.wall += before.wall;
            t.cpu += before.cpu;
            if (collect)
                BENCH_COLLECT_OFF("list");
            refresh.keepBest(before);
            if (list.data->Failed() || list.data->RowCount() != 500)
                throw fb::Error(QStringLiteral("the list failed; see Error.log"));
            listSql = list.ds.sql().toUtf8();
            // The texts the screen shows, for the plain side.
            const QAbstractItemModel* model = list.grid.model();
            captions.clear();
            texts.clear();
            for (int c = 0; c < model->columnCount(); ++c)
                captions << model->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex first = model->index(r, 0);
                if (!list.grid.visualRect(first).intersects(list.grid.viewport()->rect()))
                    continue;
                QStringList row;
                for (int c = 0; c < model->columnCount(); ++c)
                    row << model->index(r, c).data().toString();
                texts.push_back(row);
            }
            return t;
        };
        BareScreen bareScreen;
        firstScreen(false); // warm-up
        bareScreen.run(db, listSql, captions, texts);
        refresh = Times();
        // The two alternate, so that both meet the same load of the computer.
        Times listT, bareT;
        for (int run = 0; run < (firstOnly ? 1 : kRuns); ++run) {
            listT.keepBest(firstScreen(firstOnly));
            if (firstOnly)
                BENCH_COLLECT_ON();
            bareT.keepBest(measure([&] { bareScreen.run(db, listSql, captions, texts); }));
            if (firstOnly)
                BENCH_COLLECT_OFF("bare");
        }
        std::printf("records: %d, columns: %d (one calculated), painted cells: %d x %d\n", kRecords,
                    int(captions.size()), int(texts.size()), int(captions.size()));
        line("first screen of the list (500 rows):", listT);
        line("bare fetch + QStandardItemModel screen:", bareT);
        std::printf("first screen ratio: %.2f (cpu %.2f), goal 1.1\n", listT.wall / bareT.wall, listT.cpu / bareT.cpu);
        line("the refresh alone, before painting:", refresh);
        // The line of `make bench`'s table: name, ours, bare, ratio of processor time, goal.
        std::printf("table|list: first screen|%.2f|%.2f|%.2f|1.1\n", listT.wall, bareT.wall, listT.cpu / bareT.cpu);
        if (firstOnly)
            return 0;
        }

        // (2) Each run sorts in a sub-class of its own, whose sort list starts empty.
        int subClass = 2;
        auto headerClick = [&] {
            List list(db);
            list.refresh(subClass);
            const int column = list.data->Columns().IndexOf(QStringLiteral("FLOORS"));
            const Times t = measure([&] {
                list.data->HeaderClick(column);
                list.grid.viewport()->repaint();
            });
            if (list.data->RowCount() != kRecords)
                throw fb::Error(QStringLiteral("the click loaded %1 rows").arg(list.data->RowCount()));
            ++subClass;
            return t;
        };
        headerClick(); // warm-up
        bareSortByFloors(db);
        Times clickT, bareSortT;
        for (int run = 0; run < (clickOnly ? 1 : kRuns); ++run) {
            clickT.keepBest(headerClick());
            bareSortT.keepBest(measure([&] { bareSortByFloors(db); }));
        }
        line("header click on the calculated column:", clickT);
        line("bare fetch, floors texts, QCollator key sort:", bareSortT);
        std::printf("header click ratio: %.2f (cpu %.2f), goal 1.5\n", clickT.wall / bareSortT.wall,
                    clickT.cpu / bareSortT.cpu);
        std::printf("table|list: header click, %d rows|%.1f|%.1f|%.2f|1.5\n", kRecords, clickT.wall, bareSortT.wall,
                    clickT.cpu / bareSortT.cpu);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_list: %s\n", e.what());
        return 1;
    }
    return 0;
}
