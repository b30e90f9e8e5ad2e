// Fetches 200 000 rows of 10 mixed columns twice: through a bare loop over Firebird's
// interface and through the buffered dataset, and prints both times and their ratio, wall
// clock and processor time, best of five after a warm-up.
#include "firebird/DataSet.h"
#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Transaction.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

using namespace Firebird;

namespace {

// Rows written by fill and read by each loop in every round.
constexpr int kRows = 200000;
// Ten columns in this order; bare sizes its tables to ten by it.
const char* kSelect = "SELECT ID, QTY, FLOORS, AREA, PRICE, TITLE, NOTE, MADE, EDIT_DT, CODE FROM BENCH";

// Sums by kind, so both loops must put each column in the same kind for the comparison to hold.
struct Totals {
    qint64 ints = 0;
    double reals = 0;
    qint64 chars = 0;
    qint64 days = 0;
    // The integer sums must match exactly. The double sums need only agree within a thousandth of
    // this side's, as the two sides reach them through different conversions.
    bool operator==(const Totals& o) const { return ints == o.ints && chars == o.chars && days == o.days && qAbs(reals - o.reals) < 1e-3 * qAbs(reals); }
};

void fill(fb::Database& db) {
    db.executeImmediate(QStringLiteral(
        "CREATE TABLE BENCH (ID BIGINT NOT NULL PRIMARY KEY, QTY INTEGER, FLOORS SMALLINT, AREA DOUBLE PRECISION,"
        " PRICE NUMERIC(18,2), TITLE VARCHAR(50), NOTE VARCHAR(200), MADE DATE, EDIT_DT TIMESTAMP, CODE CHAR(8))"));
    // Row I = 5 gets ID 120000005, QTY 5, FLOORS 5, AREA 1.85, PRICE 52.50, MADE 2015-01-06,
    // EDIT_DT 2020-01-01 00:00:05 and CODE 'K5', padded to eight by CHAR.
    db.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN"
        " INSERT INTO BENCH VALUES (:I + 120000000, MOD(:I, 1000), MOD(:I, 25), :I * 0.37, :I * 10.5,"
        " 'Квартира ' || :I, 'Улица Ленина, дом ' || MOD(:I, 300) || ', подъезд 2, этаж 5, отличное состояние',"
        " DATEADD(MOD(:I, 3000) DAY TO DATE '2015-01-01'), DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'),"
        " 'K' || MOD(:I, 1000)); I = I + 1; END END").arg(kRows));
}

// Kept out of line, so that a profile (callgrind) gives each side's cost as its own entry.
[[gnu::noinline]] Totals bare(fb::Database& db) {
    // Both loops read under a read-only read-committed transaction, so they see the same committed
    // rows.
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper st(master->getStatus());
    Totals t;
    fb::Transaction tr(db, fb::TransactionParams::readOnlyCommitted());
    tr.start();
    // Length 0 reads the text to its terminating zero; 3 is the SQL dialect.
    IStatement* stmt = db.attachment()->prepare(&st, tr.handle(), 0, kSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    unsigned off[10], nul[10], type[10], len[10];
    for (unsigned i = 0; i < 10; ++i) {
        off[i] = meta->getOffset(&st, i);
        nul[i] = meta->getNullOffset(&st, i);
        // Clearing the low bit, which marks a nullable column, lets SQL_LONG + 1 match SQL_LONG.
        type[i] = meta->getType(&st, i) & ~1u;
        // Kept for CHAR columns, whose text fills the whole length.
        len[i] = meta->getLength(&st, i);
    }
    IResultSet* rs = stmt->openCursor(&st, tr.handle(), nullptr, nullptr, meta, 0);
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        for (unsigned i = 0; i < 10; ++i) {
            const unsigned char* p = buf.data() + off[i];
            short ind;
            std::memcpy(&ind, buf.data() + nul[i], 2);
            if (ind)
                continue;
            switch (type[i]) {
            case SQL_INT64: {
                qint64 v;
                std::memcpy(&v, p, 8);
                // PRICE, a NUMERIC(18,2), comes as SQL_INT64 with scale -2, so 5250 is read as
                // 52.5. ID has scale 0 and goes to the integers. The division by 100 holds for a
                // scale of exactly -2.
                if (meta->getScale(&st, i) < 0)
                    t.reals += double(v) / 100.0;
                else
                    t.ints += v;
                break;
            }
            case SQL_LONG: {
                qint32 v;
                std::memcpy(&v, p, 4);
                t.ints += v;
                break;
            }
            case SQL_SHORT: {
                qint16 v;
                std::memcpy(&v, p, 2);
                t.ints += v;
                break;
            }
            case SQL_DOUBLE: {
                double v;
                std::memcpy(&v, p, 8);
                t.reals += v;
                break;
            }
            case SQL_VARYING: {
                quint16 l;
                std::memcpy(&l, p, 2);
                t.chars += QString::fromUtf8(reinterpret_cast<const char*>(p + 2), l).size();
                break;
            }
            case SQL_TEXT: {
                int l = int(len[i]);
                // CHAR pads with spaces to its full length. They are stripped, so 'K5' counts two
                // characters.
                while (l > 0 && p[l - 1] == ' ')
                    --l;
                t.chars += QString::fromUtf8(reinterpret_cast<const char*>(p), l).size();
                break;
            }
            // Both kinds begin with an ISC_DATE. Only the date is summed, as its Julian day,
            // matching what layer takes through asDate.
            case SQL_TYPE_DATE:
            case SQL_TIMESTAMP: {
                ISC_DATE d;
                std::memcpy(&d, p, 4);
                unsigned y, m, dd;
                util->decodeDate(d, &y, &m, &dd);
                t.days += QDate(int(y), int(m), int(dd)).toJulianDay();
                break;
            }
            }
        }
    }
    rs->close(&st);
    meta->release();
    stmt->release();
    tr.commit();
    st.dispose();
    return t;
}

[[gnu::noinline]] Totals layer(fb::Database& db) {
    Totals t;
    // Same isolation as bare, so both loops read the same view of BENCH.
    fb::Transaction tr(db, fb::TransactionParams::readOnlyCommitted());
    fb::DataSet ds(tr, QString::fromLatin1(kSelect));
    // Opens the dataset, after which rowCount and field give its rows.
    ds.open();
    const int n = ds.fieldCount();
    for (int r = 0; r < ds.rowCount(); ++r) {
        for (int c = 0; c < n; ++c) {
            fb::FieldValue v = ds.field(r, c);
            if (v.isNull())
                continue;
            switch (v.info().kind) {
            case fb::FieldKind::BigInt:
            case fb::FieldKind::Integer:
            case fb::FieldKind::SmallInt:
                t.ints += v.asInt64();
                break;
            case fb::FieldKind::Numeric:
            case fb::FieldKind::Double:
                t.reals += v.asDouble();
                break;
            case fb::FieldKind::VarChar:
            case fb::FieldKind::Char:
                t.chars += v.asString().size();
                break;
            case fb::FieldKind::Date:
            case fb::FieldKind::Timestamp:
                t.days += v.asDate().toJulianDay();
                break;
            default:
                break;
            }
        }
    }
    return t;
}

// Of this process, the embedded engine's threads included.
double cpuMs() {
    // CLOCK_PROCESS_CPUTIME_ID sums every thread of the process.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The database file lives in this directory, which is removed when dir goes out of scope.
    QTemporaryDir dir;
    try {
        fb::Database db;
        fb::ConnectParams p;
        p.database = dir.filePath(QStringLiteral("bench.fdb"));
        // Created and filled once, so each round reads the same rows.
        db.create(p);
        fill(db);
        // Best of five (or argv[1]) after a warm-up; the two loops take turns, so that both meet the same
        // load of the machine. The processor time is the steadier figure on a shared machine.
        double bestBare = 1e30, bestLayer = 1e30, cpuBare = 1e30, cpuLayer = 1e30;
        Totals a, b;
        // Only run is timed. The best wall and processor times are kept when counts is set, and
        // out always takes the latest totals.
        auto timed = [](const std::function<Totals()>& run, Totals& out, double& bestWall, double& bestCpu,
                        bool counts) {
            QElapsedTimer timer;
            const double cpu = cpuMs();
            timer.start();
            out = run();
            const double wall = double(timer.nsecsElapsed()) / 1e6;
            const double used = cpuMs() - cpu;
            if (counts) {
                bestWall = qMin(bestWall, wall);
                bestCpu = qMin(bestCpu, used);
            }
        };
        // Without argv[1] five rounds run; atoi gives 0 for text that is not a number, and that is
        // raised to 1.
        const int rounds = argc > 1 ? qMax(1, std::atoi(argv[1])) : 5;
        // Round 0 warms up and is not counted, so each loop runs rounds + 1 times.
        for (int round = 0; round <= rounds; ++round) {
            timed([&] { return bare(db); }, a, bestBare, cpuBare, round > 0);
            timed([&] { return layer(db); }, b, bestLayer, cpuLayer, round > 0);
        }
        // Compares the totals of the last round only.
        if (!(a == b)) {
            std::fprintf(stderr, "the two loops read different values\n");
            return 1;
        }
        // A ratio above 1 means the dataset took longer than the bare loop.
        std::printf("rows: %d, columns: 10\nbare loop: %.1f ms\ndataset:   %.1f ms\nratio:     %.2f\n", kRows, bestBare,
                    bestLayer, bestLayer / bestBare);
        std::printf("processor time: bare loop %.1f ms, dataset %.1f ms (%.2f)\n", cpuBare, cpuLayer,
                    cpuLayer / cpuBare);
        db.drop();
    } catch (const fb::Error& e) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
