// The matching run against the bare limit of its reads: a database from db/schema, db/demo and
// bench/matching-data (20 000 offers, 5 000 demands, 2 000 private adverts; the user owns
// 1 000 offers and 250 demands with auto-search on). For each data class it times
// TAutoMatch::Execute with id 0, the storage replaced by a sink, and a bare loop over
// Firebird's interface that fetches the same main and counterpart SELECTs and candidate ids;
// then the storage of a first and of a second run against a bare writer: the same result rows
// written by one prepared statement per kind of write over Firebird's interface, one
// transaction per pass like the run's. Both sides store on copies of one database; the growth
// of the database file by a whole first run and by the bare write of its rows is printed too.
// Best of five after a warm-up (the storage rounds: DV_BENCH_STORAGE_ROUNDS, default 5; 0 for
// one round without a warm-up), wall clock and processor time.
//
//   bench_matching [DATABASE [CLASS]]   reuses DATABASE when it exists, else makes it there;
//                                     with CLASS, times that data class alone
//   bench_matching DATABASE --storage   the storage and the file growth alone
#include "BareFetch.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "firebird/DataSet.h"
#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatch.h"
#include "matching/AutoMatchProgress.h"
#include "matching/AutoMatchResult.h"
#include "platform/Exceptions.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <functional>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kRounds = 5;
constexpr int kUser = 102;

// The run with its results counted instead of stored.
class SinkMatch : public TAutoMatch {
public:
    using TAutoMatch::TAutoMatch;
    int Results = 0;

protected:
    void SaveResults(const TAutoMatchResultList& results) override { Results += results.Count(); }
};

qint64 CpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Wall clock and processor time of a piece of work, in ms.
struct Times {
    double wall = 0, cpu = 0;
    Times& operator+=(const Times& o) {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

template <typename F> Times Measure(F&& work) {
    QElapsedTimer timer;
    const qint64 cpu0 = CpuNs();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, (CpuNs() - cpu0) / 1e6};
}

using Passes = std::vector<TAutoMatchResultList>;

// The run with its storage measured and the results of each pass kept.
class TimedStorageMatch : public TAutoMatch {
public:
    TimedStorageMatch(fb::Database& db, Passes& passes) : TAutoMatch(nullptr, nullptr, db), m_passes(passes) {}
    Times Storage;

protected:
    void SaveResults(const TAutoMatchResultList& results) override {
        m_passes.push_back(results);
        Storage += Measure([&] { TAutoMatch::SaveResults(results); });
    }

private:
    Passes& m_passes;
};

// One statement of the bare writer: prepared once, its parameters set by position straight
// into the message.
class BareStatement {
public:
    BareStatement(fb::Database& db, fb::Transaction& tr, const char* sql) : m_db(db), m_tr(tr), m_st(master()->getStatus()) {
        m_stmt = db.attachment()->prepare(&m_st, tr.handle(), 0, sql, 3, 0);
        m_in = m_stmt->getInputMetadata(&m_st);
        const unsigned n = m_in->getCount(&m_st);
        for (unsigned i = 0; i < n; ++i)
            m_slots.push_back({m_in->getType(&m_st, i) & ~1u, m_in->getOffset(&m_st, i), m_in->getNullOffset(&m_st, i)});
        m_buf.assign(m_in->getMessageLength(&m_st), 0);
    }
    ~BareStatement() {
        m_in->release();
        m_stmt->free(&m_st);
        m_st.dispose();
    }
    void setInt(unsigned i, qint64 v) {
        const Slot& s = m_slots[i];
        unsigned char* p = m_buf.data() + s.offset;
        if (s.type == SQL_SHORT) {
            const qint16 x = qint16(v);
            std::memcpy(p, &x, 2);
        } else if (s.type == SQL_LONG) {
            const qint32 x = qint32(v);
            std::memcpy(p, &x, 4);
        } else {
            std::memcpy(p, &v, 8);
        }
        setNotNull(i);
    }
    void setTimestamp(unsigned i, const QDateTime& dt) {
        IUtil* util = master()->getUtilInterface();
        const QDate d = dt.date();
        const QTime t = dt.time();
        ISC_TIMESTAMP ts{util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())),
                         util->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                          unsigned(t.msec()) * 10)};
        std::memcpy(m_buf.data() + m_slots[i].offset, &ts, sizeof ts);
        setNotNull(i);
    }
    void setText(unsigned i, const QByteArray& text) { // a VARCHAR parameter
        const quint16 n = quint16(text.size());
        unsigned char* p = m_buf.data() + m_slots[i].offset;
        std::memcpy(p, &n, 2);
        std::memcpy(p + 2, text.constData(), n);
        setNotNull(i);
    }
    void setBlob(unsigned i, const QByteArray& bytes) {
        ISC_QUAD id{};
        IBlob* blob = m_db.attachment()->createBlob(&m_st, m_tr.handle(), &id, 0, nullptr);
        blob->putSegment(&m_st, unsigned(bytes.size()), bytes.constData());
        blob->close(&m_st);
        std::memcpy(m_buf.data() + m_slots[i].offset, &id, sizeof id);
        setNotNull(i);
    }
    void execute() { m_stmt->execute(&m_st, m_tr.handle(), m_in, m_buf.data(), nullptr, nullptr); }

private:
    struct Slot {
        unsigned type, offset, nullOffset;
    };
    static IMaster* master() { return fb_get_master_interface(); }
    void setNotNull(unsigned i) {
        const qint16 zero = 0;
        std::memcpy(m_buf.data() + m_slots[i].nullOffset, &zero, 2);
    }

    fb::Database& m_db;
    fb::Transaction& m_tr;
    ThrowStatusWrapper m_st;
    IStatement* m_stmt = nullptr;
    IMessageMetadata* m_in = nullptr;
    std::vector<Slot> m_slots;
    std::vector<unsigned char> m_buf;
};

// The rows of one pass written bare: what the repository writes, in the same order.
void BareStore(fb::Database& db, const TAutoMatchResultList& results, int agentId) {
    fb::Transaction tr(db);
    tr.start();
    BareStatement update(db, tr, "UPDATE AUTO_MATCH_OBJECT SET MATCH_POINTS=?, EDIT_DT=?, LOCAL_CHANGE_TYPE=2 WHERE ID=?");
    BareStatement insert(db, tr,
                         "INSERT INTO AUTO_MATCH_OBJECT (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID, "
                         "AGENT_ID, REG_DT, EDIT_DT, EDIT_AGENT_ID, STATUS_ID, RESULT_ID, MATCH_POINTS, "
                         "LOCAL_CHANGE_TYPE) VALUES (?, ?, ?, ?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, ?, 0, 0, ?, 1)");
    BareStatement check(db, tr,
                        "UPDATE OR INSERT INTO AUTO_MATCH_CHECK (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, "
                        "MATCH_OBJECT_ID, CHECKED) VALUES (?, ?, ?, ?, 1) MATCHING (DATA_CLASS, OBJECT_ID, "
                        "MATCH_DATA_CLASS, MATCH_OBJECT_ID)");
    QByteArray stale;
    for (int i = 0; i < results.Count(); ++i) {
        const TAutoMatchResult& r = results.Items(i);
        if (r.Matched && r.StoredMatchId != 0) {
            if (r.Points != r.StoredPoints) {
                update.setInt(0, r.Points);
                update.setTimestamp(1, QDateTime::currentDateTime());
                update.setInt(2, r.StoredMatchId);
                update.execute();
            }
        } else if (r.Matched) {
            const qint64 values[] = {r.ObjectDataClass, r.ObjectId, r.MatchDataClass, r.MatchObjectId,
                                     agentId,           agentId,    r.Points};
            for (unsigned v = 0; v < 7; ++v)
                insert.setInt(v, values[v]);
            insert.execute();
        } else if (r.StoredMatchId != 0 && r.StoredStatus == 0 && r.StoredResult == 0) {
            if (!stale.isEmpty())
                stale += ',';
            stale += QByteArray::number(r.StoredMatchId);
        }
        const qint64 pair[] = {r.ObjectDataClass, r.ObjectId, r.MatchDataClass, r.MatchObjectId};
        for (unsigned v = 0; v < 4; ++v)
            check.setInt(v, pair[v]);
        check.execute();
    }
    // Stale matches go in the repository's batches, each reported in a DELETE_DATA row of its own,
    // as the repository writes them.
    if (!stale.isEmpty()) {
        BareStatement log(db, tr,
                          "INSERT INTO DELETE_DATA (AGENCY_ID, AGENT_ID, DATA_TABLE, DATA_IDS, EDIT_DT, "
                          "LOCAL_CHANGE_TYPE) VALUES (?, ?, 'AUTO_MATCH_OBJECT', ?, ?, 1)");
        IMaster* master = fb_get_master_interface();
        ThrowStatusWrapper st(master->getStatus());
        const QList<QByteArray> ids = stale.split(',');
        for (qsizetype from = 0; from < ids.size(); from += TAutoMatchResultRepository::DeleteBatch) {
            const QByteArray batch = ids.mid(from, TAutoMatchResultRepository::DeleteBatch).join(',');
            db.attachment()->execute(&st, tr.handle(), 0, "DELETE FROM AUTO_MATCH_OBJECT WHERE ID IN (" + batch + ')',
                                     3, nullptr, nullptr, nullptr, nullptr);
            log.setInt(0, CurrentUser().AgencyId);
            log.setInt(1, agentId);
            log.setBlob(2, QByteArray(batch).replace(',', '|'));
            log.setTimestamp(3, QDateTime::currentDateTime());
            log.execute();
        }
        st.dispose();
    }
    tr.commit();
}

// The dataset's text with its parameter values written in.
QString LiteralSql(fb::DataSet& ds) {
    QString sql = ds.sql();
    for (const QString& name : ds.query().paramNames())
        sql.replace(
            QRegularExpression(QStringLiteral(":%1\\b").arg(name), QRegularExpression::CaseInsensitiveOption),
            ds.param(name).toString());
    return sql;
}

// The candidate ids of each record for one counterpart class, by one prepared statement.
qint64 BareCandidates(fb::Database& db, fb::Transaction& tr, DataClass dataClass, DataClass matchClass,
                      int matchObjectType, const std::vector<qint64>& ids) {
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IStatement* stmt = db.attachment()->prepare(
        &st, tr.handle(), 0, "SELECT MATCH_OBJECT_ID FROM GET_OBJECT_IDS_FOR_AUTO_MATCH(?, ?, ?, ?)", 3,
        IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* in = stmt->getInputMetadata(&st);
    IMessageMetadata* out = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> inBuf(in->getMessageLength(&st), 0), outBuf(out->getMessageLength(&st));
    const auto set = [&](unsigned i, qint64 v) {
        unsigned char* p = inBuf.data() + in->getOffset(&st, i);
        const unsigned type = in->getType(&st, i) & ~1u;
        if (type == SQL_SHORT) {
            const qint16 x = qint16(v);
            std::memcpy(p, &x, 2);
        } else if (type == SQL_LONG) {
            const qint32 x = qint32(v);
            std::memcpy(p, &x, 4);
        } else {
            std::memcpy(p, &v, 8);
        }
        std::memset(inBuf.data() + in->getNullOffset(&st, i), 0, 2);
    };
    set(0, dataClass);
    set(2, matchClass);
    set(3, matchObjectType);
    const unsigned idOffset = out->getOffset(&st, 0);
    qint64 sum = 0;
    for (qint64 id : ids) {
        set(1, id);
        IResultSet* rs = stmt->openCursor(&st, tr.handle(), in, inBuf.data(), out, 0);
        while (rs->fetchNext(&st, outBuf.data()) == IStatus::RESULT_OK) {
            qint64 v;
            std::memcpy(&v, outBuf.data() + idOffset, 8);
            sum += v;
        }
        rs->close(&st);
    }
    in->release();
    out->release();
    stmt->release();
    st.dispose();
    return sum;
}

// The reads of one Execute: the main SELECT once, the counterparts once per pass, the
// candidates of each record (ids: the main SELECT's) once per pass.
void BareRun(fb::Database& db, DataClass dataClass, const std::vector<qint64>& ids) {
    fb::Transaction tr(db, fb::TransactionParams::readOnlyCommitted());
    tr.start();
    TAutoMatchMainDataSetFactory mainFactory(tr);
    TAutoMatchEstateCompDataSetFactory estateFactory(tr);
    TAutoMatchOwnCompDataSetFactory ownFactory(tr);
    auto main = mainFactory.CreateDataSet(dataClass, 0);
    auto estate = estateFactory.CreateDataSet(dataClass, 0);
    auto own = ownFactory.CreateDataSet(dataClass, 0);
    BareFetch(db, tr, LiteralSql(*main));
    BareFetch(db, tr, LiteralSql(*estate));
    BareCandidates(db, tr, dataClass, mainFactory.EstateMatchDataClass(), mainFactory.MatchObjectType(), ids);
    BareFetch(db, tr, LiteralSql(*own));
    BareCandidates(db, tr, dataClass, mainFactory.OwnMatchDataClass(), mainFactory.MatchObjectType(), ids);
    tr.rollback();
}

// The ids of the records the run matches.
std::vector<qint64> MainIds(fb::Database& db, DataClass dataClass) {
    fb::Transaction tr(db, fb::TransactionParams::readOnlyCommitted());
    TAutoMatchMainDataSetFactory factory(tr);
    auto main = factory.CreateDataSet(dataClass, 0);
    main->open();
    std::vector<qint64> ids;
    for (int row = 0; row < main->rowCount(); ++row)
        ids.push_back(main->field(row, QStringLiteral("ID")).asInt64());
    return ids;
}

double Best(const std::function<void()>& work) {
    work(); // warm-up
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = qMin(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

qint64 FileSize(const QString& path) { return QFileInfo(path).size(); }

// A fresh copy of the database as the bench left it, without matches.
QString FreshCopy(const QString& base, const QTemporaryDir& dir, const char* name) {
    const QString copy = dir.filePath(QLatin1String(name));
    QFile::remove(copy);
    if (!QFile::copy(base, copy))
        throw EInvalidOperation(QStringLiteral("cannot copy %1 to %2").arg(base, copy));
    return copy;
}

void Attach(fb::Database& db, const QString& path) {
    fb::ConnectParams p;
    p.database = path;
    db.attach(p);
}

// Ours: every pass of one run kept by the repository as the run stores it.
Times Save(fb::Database& db, const Passes& passes) {
    Times t;
    for (const TAutoMatchResultList& results : passes) {
        fb::Transaction tr(db);
        TAutoMatchProgress progress;
        TAutoMatchResultRepository repository(tr, progress);
        t += Measure([&] { repository.Save(results, kUser); });
    }
    return t;
}

Times Bare(fb::Database& db, const Passes& passes) {
    Times t;
    for (const TAutoMatchResultList& results : passes)
        t += Measure([&] { BareStore(db, results, kUser); });
    return t;
}

void PrintRatio(const char* what, const Times& ours, const Times& bare) {
    std::printf("storage of a %-6s run: ours %9.1f ms (cpu %9.1f), bare %9.1f ms (cpu %9.1f), ratio %.2f (cpu %.2f)\n",
                what, ours.wall, ours.cpu, bare.wall, bare.cpu, ours.wall / bare.wall, ours.cpu / bare.cpu);
    // The line of `make bench`'s table: name, ours, bare, ratio of processor time, goal.
    std::printf("table|matching: storage, %s run|%.1f|%.1f|%.2f|1.5\n", what, ours.wall, bare.wall, ours.cpu / bare.cpu);
}

// The storage of a first and a second run, ours against the bare writer, and the file's
// growth by a whole first run against the growth by the bare write of its rows.
void Storage(const QString& base, const QTemporaryDir& dir) {
    Passes first, second;
    Times runFirst, runSecond;
    qint64 runGrowth = 0;
    {
        const QString copy = FreshCopy(base, dir, "run.fdb");
        const qint64 before = FileSize(copy);
        fb::Database db;
        Attach(db, copy);
        QElapsedTimer timer;
        timer.start();
        for (Passes* passes : {&first, &second}) {
            for (DataClass dataClass = DC_COMMERCE; dataClass <= DC_LAND_DEMAND; ++dataClass) {
                TimedStorageMatch match(db, *passes);
                if (!match.Execute(dataClass, 0))
                    throw EInvalidOperation(QStringLiteral("the run failed (see Error.log)"));
                (passes == &first ? runFirst : runSecond) += match.Storage;
            }
            if (passes == &first) {
                db.detach();
                runGrowth = FileSize(copy) - before;
                Attach(db, copy);
            }
        }
        std::printf("whole first and second run: %.1f ms\n", timer.nsecsElapsed() / 1e6);
        std::printf("storage within the runs: first %.1f ms (cpu %.1f), second %.1f ms (cpu %.1f)\n", runFirst.wall,
                    runFirst.cpu, runSecond.wall, runSecond.cpu);
    }
    qint64 rows = 0;
    for (const TAutoMatchResultList& r : first)
        rows += r.Count();
    std::printf("pairs stored per run: %lld in %d passes\n", static_cast<long long>(rows), int(first.size()));

    qint64 bareGrowth = 0;
    const char* env = std::getenv("DV_BENCH_STORAGE_ROUNDS");
    // 0: one round without a warm-up, for a first look.
    const int rounds = env ? std::max(0, std::atoi(env)) : kRounds;
    Times bestOurs[2] = {{1e300, 1e300}, {1e300, 1e300}}, bestBare[2] = {{1e300, 1e300}, {1e300, 1e300}};
    const auto keep = [](Times& best, const Times& t) {
        best.wall = qMin(best.wall, t.wall);
        best.cpu = qMin(best.cpu, t.cpu);
    };
    // The warm-up is round 0; ours and the bare writer alternate, so both meet the same load.
    for (int round = rounds == 0 ? 1 : 0; round <= std::max(rounds, 1); ++round) {
        {
            fb::Database db;
            Attach(db, FreshCopy(base, dir, "ours.fdb"));
            const Times a = Save(db, first), b = Save(db, second);
            if (round > 0) {
                keep(bestOurs[0], a);
                keep(bestOurs[1], b);
            }
        }
        {
            const QString copy = FreshCopy(base, dir, "bare.fdb");
            const qint64 before = FileSize(copy);
            fb::Database db;
            Attach(db, copy);
            const Times a = Bare(db, first);
            db.detach();
            bareGrowth = FileSize(copy) - before;
            Attach(db, copy);
            const Times b = Bare(db, second);
            if (round > 0) {
                keep(bestBare[0], a);
                keep(bestBare[1], b);
            }
        }
    }
    PrintRatio("first", bestOurs[0], bestBare[0]);
    PrintRatio("second", bestOurs[1], bestBare[1]);
    std::printf("file growth by a first run: ours %.1f MB, bare %.1f MB, ratio %.2f\n", runGrowth / 1048576.0,
                bareGrowth / 1048576.0, double(runGrowth) / double(qMax<qint64>(bareGrowth, 1)));
    std::printf("table|matching: file growth, MB|%.1f|%.1f|-|1.3\n", runGrowth / 1048576.0, bareGrowth / 1048576.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("matching.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            std::fflush(stdout);
            fb::createDatabaseFromScripts(path, {root.filePath(QStringLiteral("db/schema")),
                                                 root.filePath(QStringLiteral("db/demo")),
                                                 root.filePath(QStringLiteral("bench/matching-data"))});
        }
        fb::Database db;
        fb::ConnectParams p;
        p.database = path;
        db.attach(p);
        // A database made by an earlier run starts again without matches.
        for (const char* table : {"AUTO_MATCH_OBJECT", "AUTO_MATCH_CHECK", "DELETE_DATA"})
            db.executeImmediate(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        SetErrorLogFolder(QDir::currentPath());
        CurrentUser().Id = kUser;
        CurrentUser().AgencyId = 1;
        CurrentUser().AllowOwn = true;
        CurrentUser().OwnAdvertService = true;

        if (app.arguments().value(2) == QLatin1String("--storage")) {
            db.detach();
            Storage(path, dir);
            return 0;
        }
        std::printf("%-5s %7s %9s %10s %10s %6s\n", "class", "records", "compared", "run ms", "bare ms",
                    "ratio");
        double totalRun = 0, totalBare = 0;
        const int only = app.arguments().value(2).toInt();
        for (DataClass dataClass = DC_COMMERCE; dataClass <= DC_LAND_DEMAND; ++dataClass) {
            if (only != 0 && dataClass != only)
                continue;
            int compared = 0;
            const double run = Best([&] {
                SinkMatch match(nullptr, nullptr, db);
                if (!match.Execute(dataClass, 0))
                    throw EInvalidOperation(QStringLiteral("the run failed (see Error.log)"));
                compared = match.Results;
            });
            const std::vector<qint64> ids = MainIds(db, dataClass);
            const double bare = Best([&] { BareRun(db, dataClass, ids); });
            fb::Transaction tr(db);
            fb::DataSet count(tr, QStringLiteral("SELECT COUNT(*) FROM AUTO_MATCH_SWITCH WHERE DATA_CLASS=%1 "
                                                 "AND SWITCH_ON=1")
                                      .arg(dataClass));
            count.open();
            std::printf("%-5d %7lld %9d %10.1f %10.1f %6.2f\n", int(dataClass),
                        static_cast<long long>(count.field(0, 0).asInt64()), compared, run, bare, run / bare);
            totalRun += run;
            totalBare += bare;
        }
        std::printf("%-5s %7s %9s %10.1f %10.1f %6.2f\n", "all", "", "", totalRun, totalBare,
                    totalRun / totalBare);
        if (only == 0)
            std::printf("table|matching: run, storage aside|%.1f|%.1f|-|-\n", totalRun, totalBare);
        if (only != 0)
            return 0;

        db.detach();
        Storage(path, dir);
    } catch (const fb::Error& e) {
        std::fprintf(stderr, "bench_matching: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_matching: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
