// The match window's tabs "Мои" and "Агентства" of a flat demand of IVANOV on a database from
// db/schema, db/demo and bench/matching-data, where IVANOV holds the agency's 4 000 flats (so
// that his demand, which asks nothing but a purchase, has several thousand live candidates) and
// the flat adverts are spread over the three advert types:
// ours: the repository's Load (statement, row builders, field visibility), the viewer's Load
//       (columns, model, sort) and the first screen of the grid painted offscreen;
// bare: BareFetch of the same statements with the same parameters.
// Best of five after a warm-up (DV_BENCH_ROUNDS rounds), wall clock and processor time.
//
//   bench_match_window [DATABASE]   reuses DATABASE when it exists, else makes it there
#include "BareFetch.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/Database.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatchObject.h"
#include "matching/AutoMatchObjectGrid.h"
#include "matching/AutoMatchObjectRepository.h"
#include "matching/AutoMatchObjectSQLBuilder.h"
#include "matching/AutoMatchSource.h"
#include "matching/ConditionFactories.h"
#include "matching/Conditions.h"
#include "matching/ObjectParams.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

constexpr int kUser = 102;
constexpr qint64 kDemand = 1020000950;
const int kTabs[] = {msMine, msAgencies};

qint64 CpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Times {
    double wall = 1e300, cpu = 1e300;
    void keepBest(const Times& o) {
        wall = std::min(wall, o.wall);
        cpu = std::min(cpu, o.cpu);
    }
};

template <typename F> Times Measure(F&& work) {
    QElapsedTimer timer;
    const qint64 cpu0 = CpuNs();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, (CpuNs() - cpu0) / 1e6};
}

// One statement of a tab as the repository runs it, its named parameters turned into "?" with
// their values in order.
struct BareStatementText {
    QString sql;
    QList<qint64> params;
};

BareStatementText TabStatement(const TObjectParamList& params, DataClass matchClass, int source) {
    QString sql;
    {
        const auto conditions =
            TConditionListFactoryCustom::CreateFactory(DC_FLAT_DEMAND, matchClass, source)->Build(params);
        sql = TAutoMatchObjectSQLBuilder::CreateSQLBuilder(matchClass, source, *conditions)->GetSQL();
    }
    const int estateClass = GetEstateMatchDataClass(DC_FLAT_DEMAND);
    const int ownClass = GetOwnMatchDataClass(DC_FLAT_DEMAND);
    sql.replace(QStringLiteral("[ESTATE_MATCH_DATA_CLASS]"), QString::number(estateClass));
    sql.replace(QStringLiteral("[OWN_MATCH_DATA_CLASS]"), QString::number(ownClass));
    const QHash<QString, qint64> values = {
        {QStringLiteral("DATA_CLASS"), DC_FLAT_DEMAND},        {QStringLiteral("OBJECT_ID"), kDemand},
        {QStringLiteral("DBUSER_ID"), CurrentUser().Id},       {QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId},
        {QStringLiteral("ESTATE_MATCH_DATA_CLASS"), estateClass}, {QStringLiteral("OWN_MATCH_DATA_CLASS"), ownClass},
    };
    BareStatementText s;
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z_0-9]*)"));
    qsizetype from = 0;
    QRegularExpressionMatch m;
    while ((m = name.match(sql, from)).hasMatch()) {
        const QString key = m.captured(1).toUpper();
        if (!values.contains(key))
            throw std::runtime_error(("unknown parameter " + key).toStdString());
        s.params << values.value(key);
        sql.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("?"));
        from = m.capturedStart() + 1;
    }
    s.sql = sql;
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("match_window.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            fb::createDatabaseFromScripts(path, {root.filePath(QStringLiteral("db/schema")),
                                                 root.filePath(QStringLiteral("db/demo")),
                                                 root.filePath(QStringLiteral("bench/matching-data"))});
        }
        SetErrorLogFolder(QDir::currentPath());
        TDM dm;
        fb::ConnectParams p;
        p.database = path;
        dm.setConnectParams(p);
        if (!dm.OpenDatabase())
            throw std::runtime_error("the database does not open");
        // The same every run: IVANOV's demand asking only for a purchase, the flats his.
        for (const char* statement : {
                 "UPDATE OR INSERT INTO FLAT_DEMAND (ID, AGENT_ID, AGENCY_ID, ACTIVE_SALE, ACTIVE_RENT, ACTIVE_NOT, "
                 "REGION_ID, CITY_ID) VALUES (1020000950, 102, 1, 1, 0, 0, 54, 0) MATCHING (ID)",
                 "UPDATE FLAT SET AGENT_ID=102 WHERE AGENCY_ID=1 AND AGENT_ID<>102",
                 "UPDATE OWN_FLAT SET ADVERT_TYPE=MOD(ID, 3) WHERE ID BETWEEN 23000000 AND 23000399",
                 "DELETE FROM AUTO_MATCH_OBJECT WHERE OBJECT_ID=1020000950",
             })
            dm.Database.executeImmediate(QLatin1String(statement));
        ProgramSettings().AppCode = QStringLiteral("DV");
        CurrentUser().Id = kUser;
        TReferenceList refs(dm.DBTransaction);
        TReferenceList::setInstance(&refs);
        TPublicLevelList levels(dm.DBTransaction);
        TPublicLevelList::setInstance(&levels);
        if (!dm.LoadCurrentUser(kUser) || !dm.LoadUserConfig() || !dm.LoadAgency() || !dm.ReloadReferences())
            throw std::runtime_error("the user does not load");
        // The advert tabs are the agency's and the user's right.
        CurrentUser().OwnAdvertService = true;
        CurrentUser().AllowOwn = true;

        fb::Transaction tr(dm.Database);
        TObjectParamList params;
        CreateObjectParamProvider(tr, DC_FLAT_DEMAND, kDemand)->Load(params);
        if (tr.isActive())
            tr.commit();
        const BareStatementText statements[] = {TabStatement(params, DC_FLAT, msMine),
                                                TabStatement(params, DC_OWN_FLAT, msAgencies)};

        for (const BareStatementText& s : statements)
            std::printf("statement: %s\n", qPrintable(s.sql));
        QTreeView grid;
        grid.resize(1100, 600);
        grid.setUniformRowHeights(true);
        grid.header()->setSortIndicator(-1, Qt::AscendingOrder);
        grid.show();
        TAutoMatchObjectList rows;
        TAutoMatchObjectViewer viewer(&grid, &rows);
        TAutoMatchObjectRepository repository(tr, params, kDemand, DC_FLAT_DEMAND);

        Times ours, bare;
        int counts[2] = {0, 0};
        qint64 sum = 0;
        // DV_BENCH_ROUNDS=0: the warm-up alone, for a look at the statements or a profile.
        const int rounds = qEnvironmentVariableIsSet("DV_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("DV_BENCH_ROUNDS") : 5;
        for (int round = 0; round <= rounds; ++round) {
            const Times o = Measure([&] {
                for (int i = 0; i < 2; ++i) {
                    repository.Load(rows, kTabs[i]);
                    viewer.Load(DC_FLAT, 1, kTabs[i]);
                    grid.grab();
                    counts[i] = viewer.Model().rowCount();
                }
            });
            const Times b = Measure([&] {
                for (const BareStatementText& s : statements) {
                    tr.startIfNeeded();
                    sum += BareFetch(dm.Database, tr, s.sql, s.params);
                    tr.commit();
                }
            });
            if (round > 0 || rounds == 0) {
                ours.keepBest(o);
                bare.keepBest(b);
            }
        }
        viewer.Clear();
        std::printf("rows: Мои %d, Агентства %d (bare checksum %lld)\n", counts[0], counts[1],
                    static_cast<long long>(sum));
        std::printf("tabs  ours %9.1f ms (cpu %9.1f)  bare %9.1f ms (cpu %9.1f)  ratio %.2f (cpu %.2f)\n", ours.wall,
                    ours.cpu, bare.wall, bare.cpu, ours.wall / bare.wall, ours.cpu / bare.cpu);
        std::printf("table|match window: Мои + Агентства|%.1f|%.1f|%.2f|1.3\n", ours.wall, bare.wall,
                    ours.cpu / bare.cpu);
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_match_window: %s\n", e.what());
        return 1;
    }
    return 0;
}
