// The matching run against the bare limit of its reads: a database from db/schema, db/demo and
// bench/matching-data (20 000 offers, 5 000 demands, 2 000 private adverts; the user owns
// 1 000 offers and 250 demands with auto-search on). For each data class it times
// TAutoMatch::Execute with id 0, the storage replaced by a sink, and a bare loop over
// Firebird's interface that fetches the same main and counterpart SELECTs once per pass;
// then the storage time of a first and of a second real run. Best of five after a warm-up.
//
//   bench_matching [DATABASE [CLASS]]   reuses DATABASE when it exists, else makes it there;
//                                     with CLASS, times that data class alone
#include "BareFetch.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "firebird/DataSet.h"
#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatch.h"
#include "matching/AutoMatchResult.h"
#include "platform/Exceptions.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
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

// The run with the time of its storage measured.
class TimedStorageMatch : public TAutoMatch {
public:
    using TAutoMatch::TAutoMatch;
    qint64 StorageNs = 0;

protected:
    void SaveResults(const TAutoMatchResultList& results) override {
        QElapsedTimer timer;
        timer.start();
        TAutoMatch::SaveResults(results);
        StorageNs += timer.nsecsElapsed();
    }
};

// The dataset's text with its parameter values written in.
QString LiteralSql(fb::DataSet& ds) {
    QString sql = ds.sql();
    for (const QString& name : ds.query().paramNames())
        sql.replace(
            QRegularExpression(QStringLiteral(":%1\\b").arg(name), QRegularExpression::CaseInsensitiveOption),
            ds.param(name).toString());
    return sql;
}

// The reads of one Execute: the main SELECT once, the counterparts once per pass.
void BareRun(fb::Database& db, DataClass dataClass) {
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
    BareFetch(db, tr, LiteralSql(*own));
    tr.rollback();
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
            const double bare = Best([&] { BareRun(db, dataClass); });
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
        if (only != 0)
            return 0;

        for (const char* which : {"first", "second"}) {
            qint64 storage = 0;
            QElapsedTimer timer;
            timer.start();
            for (DataClass dataClass = DC_COMMERCE; dataClass <= DC_LAND_DEMAND; ++dataClass) {
                TimedStorageMatch match(nullptr, nullptr, db);
                if (!match.Execute(dataClass, 0))
                    throw EInvalidOperation(QStringLiteral("the run failed (see Error.log)"));
                storage += match.StorageNs;
            }
            std::printf("storage of a %s run: %.1f ms (whole run %.1f ms)\n", which, storage / 1e6,
                        timer.nsecsElapsed() / 1e6);
        }
        fb::Transaction tr(db);
        fb::DataSet stored(tr, QStringLiteral("SELECT COUNT(*) FROM AUTO_MATCH_OBJECT"));
        stored.open();
        std::printf("stored matches: %lld\n", static_cast<long long>(stored.field(0, 0).asInt64()));
    } catch (const fb::Error& e) {
        std::fprintf(stderr, "bench_matching: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_matching: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
