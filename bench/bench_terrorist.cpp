// The quick check of the terrorist list (TerroristListHasMatch) on 20 000 entries, against a bare
// select that only looks for the same words as substrings (CONTAINING, no whole-word function):
// best of five, wall clock and processor time (the embedded engine runs in this process).
//
//   bench_terrorist [DATABASE]
#include "editing/contacts/TerroristCheck.h"

#include "firebird/Database.h"
#include "firebird/Query.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int kEntries = 20000;
constexpr int kRounds = 5;

// Processor time of the whole process. Because the embedded engine runs in this process, the time
// spent in the engine's own work is counted too.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Starting at 1e18 makes the first measured round replace both fields.
struct Time {
    double wall = 1e18;
    double cpu = 1e18;
};

// The wall and processor minima are kept separately, so they can come from different rounds.
Time best(const std::function<void()>& run) {
    Time t;
    run(); // warm-up: the statement's first preparation and the pages in the cache
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer wall;
        const double cpu = cpuMs();
        wall.start();
        run();
        t.wall = std::min(t.wall, wall.nsecsElapsed() / 1e6);
        t.cpu = std::min(t.cpu, cpuMs() - cpu);
    }
    return t;
}

// The three lists hold 34 surnames, 20 names and 15 patronymics.
const char* const kSurnames[] = {"ИВАНОВ",    "ПЕТРОВ",   "СИДОРОВ",  "КУЗНЕЦОВ", "СМИРНОВ", "ПОПОВ",
                                 "ВАСИЛЬЕВ",  "СОКОЛОВ",  "МИХАЙЛОВ", "НОВИКОВ",  "ФЕДОРОВ", "МОРОЗОВ",
                                 "ВОЛКОВ",    "АЛЕКСЕЕВ", "ЛЕБЕДЕВ",  "СЕМЕНОВ",  "ЕГОРОВ",  "ПАВЛОВ",
                                 "КОЗЛОВ",    "СТЕПАНОВ", "НИКОЛАЕВ", "ОРЛОВ",    "АНДРЕЕВ", "МАКАРОВ",
                                 "НИКИТИН",   "ЗАХАРОВ",  "ЗАЙЦЕВ",   "СОЛОВЬЕВ", "БОРИСОВ", "ЯКОВЛЕВ",
                                 "ГРИГОРЬЕВ", "РОМАНОВ",  "ВОРОБЬЕВ", "СЕРГЕЕВ"};
const char* const kNames[] = {"ИВАН",   "ПЕТР",    "СЕРГЕЙ", "АЛЕКСАНДР", "ДМИТРИЙ", "АНДРЕЙ", "АЛЕКСЕЙ",
                              "МАКСИМ", "ЕВГЕНИЙ", "ОЛЕГ",   "ВИКТОР",    "ЮРИЙ",    "РУСЛАН", "ТИМУР",
                              "АНТОН",  "ИГОРЬ",   "ДЕНИС",  "РОМАН",     "ПАВЕЛ",   "АРТЕМ"};
const char* const kPatronymics[] = {"ИВАНОВИЧ",  "ПЕТРОВИЧ", "СЕРГЕЕВИЧ",  "АЛЕКСАНДРОВИЧ", "ДМИТРИЕВИЧ",
                                    "АНДРЕЕВИЧ", "ОЛЕГОВИЧ", "ВИКТОРОВИЧ", "ЮРЬЕВИЧ",       "РУСЛАНОВИЧ",
                                    "ИГОРЕВИЧ",  "ПАВЛОВИЧ", "РОМАНОВИЧ",  "МАКСИМОВИЧ",    "АНТОНОВИЧ"};

// Wraps the index round the list, for example pick(kNames, 25) gives kNames[5].
template <size_t N> const char* pick(const char* const (&list)[N], int i) {
    return list[size_t(i) % N];
}

// Deletes and re-inserts all entries with one prepared statement inside one transaction, which is
// committed once at the end.
void fill(fb::Database& db) {
    fb::Transaction tr(db);
    fb::Query(tr, QStringLiteral("DELETE FROM TERRORIST")).execute();
    fb::Query q(tr,
                QStringLiteral("INSERT INTO TERRORIST (ID, NAME, BIRTH_DATE, PASSPORT, PERSON_TYPE, DELETED) "
                               "VALUES (:ID, :NAME, :BIRTH_DATE, :PASSPORT, :PERSON_TYPE, :DELETED)"));
    for (int i = 0; i < kEntries; ++i) {
        // Every seventh entry (i = 0, 7, 14 …) is an organisation, 2 858 of the 20 000.
        const bool organisation = i % 7 == 0;
        q.setParam(QStringLiteral("ID"), i + 1);
        if (organisation) {
            // The index in the name keeps every organisation's name distinct.
            q.setParam(QStringLiteral("NAME"), QStringLiteral("ООО \"%1-%2\" (%3 %4)")
                                                   .arg(QString::fromUtf8(pick(kSurnames, i / 7)))
                                                   .arg(i)
                                                   .arg(QString::fromUtf8(pick(kNames, i / 3)))
                                                   .arg(QString::fromUtf8(pick(kPatronymics, i / 11))));
            q.setParam(QStringLiteral("BIRTH_DATE"), QString());
            q.setParam(QStringLiteral("PASSPORT"), QString());
        } else {
            q.setParam(QStringLiteral("NAME"), QStringLiteral("%1 %2 %3")
                                                   .arg(QString::fromUtf8(pick(kSurnames, i * 7 + 3)),
                                                        QString::fromUtf8(pick(kNames, i * 5 + 1)),
                                                        QString::fromUtf8(pick(kPatronymics, i * 3 + 2))));
            // For example i = 1 gives 02.02.1951.
            q.setParam(QStringLiteral("BIRTH_DATE"), QStringLiteral("%1.%2.19%3")
                                                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                         .arg(50 + i % 50));
            // For example i = 1 gives series 11 01 and number 107919.
            q.setParam(QStringLiteral("PASSPORT"), QStringLiteral("паспорт %1 %2 %3, выдан ОВД %4 района")
                                                       .arg(10 + i % 89)
                                                       .arg(i % 20, 2, 10, QLatin1Char('0'))
                                                       .arg(100000 + (i * 7919) % 900000)
                                                       .arg(QString::fromUtf8(pick(kSurnames, i))));
        }
        // Odd organisations get type 1 and even ones 3; odd persons get 2 and even ones 4. For
        // example i = 7 gives 1 and i = 0 gives 3.
        q.setParam(QStringLiteral("PERSON_TYPE"), organisation ? (i % 2 ? 1 : 3) : (i % 2 ? 2 : 4));
        // Every 33rd entry is marked deleted, and bareMatch skips those entries.
        q.setParam(QStringLiteral("DELETED"), i % 33 == 0 ? 1 : 0);
        q.execute();
    }
    tr.commit();
}

// Gives 0 when the query returns no row.
int count(fb::Database& db) {
    fb::Transaction tr(db);
    fb::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM TERRORIST"));
    q.open();
    return q.next() ? q.field(0).asInt() : 0;
}

// The bare side: the same entries' words as substrings, no whole-word test.
bool bareMatch(fb::Transaction& tr, quint8 kind, const QStringList& words) {
    QString sql = QStringLiteral("SELECT ID FROM TERRORIST WHERE PERSON_TYPE IN (%1) and DELETED = 0")
                      .arg(TerroristPersonTypes(kind));
    for (int n = 0; n < words.size(); ++n)
        sql += QStringLiteral(" and %1 CONTAINING :W%2").arg(TerroristSearchField(kind)).arg(n);
    fb::Query q(tr, sql + QStringLiteral(" ROWS 1 TO 1"));
    for (int n = 0; n < words.size(); ++n)
        q.setParam(QStringLiteral("W%1").arg(n), words[n]);
    q.open();
    return q.next();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("terrorist.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            std::fflush(stdout);
            fb::createDatabaseFromScripts(path, {root.filePath(QStringLiteral("db/schema"))});
        }
        fb::Database db;
        fb::ConnectParams p;
        p.database = path;
        db.attach(p);
        // A reused database keeps its entries when the count already matches.
        if (count(db) != kEntries)
            fill(db);

        struct Case {
            const char* name;
            quint8 kind;
            QStringList texts;
            bool found;
        };
        // Texts that match nothing read every entry of their kind: the longest checks.
        const Case cases[] = {
            {"name, no match", tsPersonName, {"Петров", "Сергей", "Николаевич"}, false},
            {"name, a match", tsPersonName, {"федоров", "Алексей", "АНДРЕЕВИЧ"}, true},
            {"passport, no match", tsPersonPassport, {"45 06", "123456"}, false},
            {"company, no match", tsCompanyName, {"Ромашка"}, false},
        };
        std::printf("%d entries; best of %d; ms per check\n", count(db), kRounds);
        std::printf("%-20s %10s %10s %10s %10s\n", "", "ours", "ours cpu", "bare", "bare cpu");
        Time worst;
        Time worstBare;
        for (const Case& c : cases) {
            // Both sides of a case read through the same transaction.
            fb::Transaction tr(db);
            bool found = false;
            const Time ours = best([&] { found = TerroristListHasMatch(tr, c.kind, c.texts); });
            QStringList words;
            // The texts are split on spaces for the bare side only. For example the passport
            // case's "45 06" becomes two words, three in all, while TerroristListHasMatch gets the
            // texts unsplit.
            for (const QString& text : c.texts)
                words << text.split(u' ', Qt::SkipEmptyParts);
            bool bareFound = false;
            const Time bare = best([&] { bareFound = bareMatch(tr, c.kind, words); });
            // Both sides must give the expected answer. Otherwise the runtime_error is caught in
            // main and the program exits with 1.
            if (found != c.found || bareFound != c.found)
                throw std::runtime_error(std::string("unexpected answer: ") + c.name);
            std::printf("%-20s %10.1f %10.1f %10.1f %10.1f\n", c.name, ours.wall, ours.cpu, bare.wall,
                        bare.cpu);
            // Because worst starts at 1e18, the first case is always taken. After that, the case
            // with the slowest own wall time wins, and the bare time of that same case is kept
            // with it.
            if (ours.wall > worst.wall || worst.wall > 1e17) {
                worst = ours;
                worstBare = bare;
            }
        }
        // The summary line holds the longest case's own wall time, its bare wall time, their
        // processor-time ratio and the goal.
        std::printf("table|terrorist check, 20 000 entries (ms, longest case)|%.1f|%.1f|%.2f|1.3\n",
                    worst.wall, worstBare.wall, worst.cpu / worstBare.cpu);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_terrorist: %s\n", e.what());
        return 1;
    }
}
