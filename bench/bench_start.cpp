// The program's start up to its login dialog against a bare Qt Widgets program that attaches the
// same database through the same client library and shows a dialog of the same widgets
// (bench_start_bare). Both run on the offscreen platform with their phases marked
// (DV_START_PHASES); the program ends as soon as its dialog is on screen (DV_EXIT_AT_LOGIN). It runs the program of the build's run folder on the demo agency (the
// database and ini file are made there when missing, as `make run` makes them), with a
// runtime folder of its own, so that a running copy of the program is left alone. Prints the
// phases of the best run of each, wall clock from the start of the process and its processor
// time at each phase, and the ratio at the shown dialog. Best of five after a warm-up.
//
//   bench_start [ROUNDS]
#include "firebird/SchemaBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Phase {
    QString name;
    double wallMs = 0; // from the start of the process
    double cpuMs = 0;  // the process's processor time so far
};

struct Start {
    std::vector<Phase> phases;
    double exitMs = 0; // until the process has ended
    double shownWall() const { return phases.empty() ? 1e30 : phases.back().wallMs; }
    double shownCpu() const { return phases.empty() ? 1e30 : phases.back().cpuMs; }
};

Start RunOnce(const QString& program, const QString& folder, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    const long long t0 = nowNs();
    p.start(program, {});
    if (!p.waitForFinished(120000))
        throw std::runtime_error("the start did not end: " + program.toStdString());
    Start s;
    s.exitMs = (nowNs() - t0) / 1e6;
    for (const QByteArray& line : p.readAllStandardError().split('\n')) {
        if (!line.startsWith("phase "))
            continue;
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 4)
            continue;
        const QByteArray name = line.mid(6, line.size() - 6 - parts[parts.size() - 1].size() -
                                                parts[parts.size() - 2].size() - 2);
        s.phases.push_back({QString::fromUtf8(name), (parts[parts.size() - 2].toLongLong() - t0) / 1e6,
                            parts.back().toLongLong() / 1e6});
    }
    if (s.phases.empty() || s.phases.back().name != QLatin1String("login dialog shown"))
        throw std::runtime_error("no login dialog was shown by " + program.toStdString() + " (exit code " +
                                 std::to_string(p.exitCode()) + ")");
    return s;
}

void PrintPhases(const char* who, const Start& s) {
    std::printf("%s:\n", who);
    double lastWall = 0, lastCpu = 0;
    std::printf("  %-22s %9.1f ms\n", "process to main()", s.phases.front().wallMs);
    for (const Phase& ph : s.phases) {
        std::printf("  %-22s %9.1f ms (+%7.1f)  cpu %8.1f ms (+%7.1f)\n", qPrintable(ph.name), ph.wallMs,
                    ph.wallMs - lastWall, ph.cpuMs, ph.cpuMs - lastCpu);
        lastWall = ph.wallMs;
        lastCpu = ph.cpuMs;
    }
    std::printf("  %-22s %9.1f ms\n", "process ended", s.exitMs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = qMax(1, app.arguments().value(1, QStringLiteral("5")).toInt());
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    const QString runDir = QStringLiteral(DV_BINARY_DIR_DEFAULT "/run");
    const QString program = runDir + QStringLiteral("/Dorvanta");
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_start_bare");
    try {
        if (!QFileInfo::exists(runDir + QStringLiteral("/demo.fdb"))) {
            std::printf("making %s/demo.fdb ...\n", qPrintable(runDir));
            std::fflush(stdout);
            fb::createDatabaseFromScripts(runDir + QStringLiteral("/demo.fdb"), {root.filePath(QStringLiteral("db/schema")),
                                                                                     root.filePath(QStringLiteral("db/demo"))});
        }
        if (!QFileInfo::exists(runDir + QStringLiteral("/Dorvanta.ini"))) {
            QFile ini(runDir + QStringLiteral("/Dorvanta.ini"));
            if (!ini.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot write the ini file");
            ini.write("[DB]\r\nDBName=demo.fdb\r\n");
        }
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("DV_START_PHASES"), QStringLiteral("1"));
        env.insert(QStringLiteral("DV_EXIT_AT_LOGIN"), QStringLiteral("1"));

        RunOnce(program, runDir, env); // warm-up: the files in the page cache
        RunOnce(bare, runDir, env);
        Start bestOurs, bestBare;
        double oursCpu = 1e30, bareCpu = 1e30;
        for (int round = 0; round < rounds; ++round) {
            const Start ours = RunOnce(program, runDir, env);
            const Start plain = RunOnce(bare, runDir, env);
            if (ours.shownWall() < bestOurs.shownWall())
                bestOurs = ours;
            if (plain.shownWall() < bestBare.shownWall())
                bestBare = plain;
            oursCpu = qMin(oursCpu, ours.shownCpu());
            bareCpu = qMin(bareCpu, plain.shownCpu());
        }
        PrintPhases("Dorvanta, start to the login dialog (best run)", bestOurs);
        PrintPhases("bare Qt Widgets dialog (best run)", bestBare);
        std::printf("start to the login dialog: ours %.1f ms (cpu %.1f), bare %.1f ms (cpu %.1f)\n",
                    bestOurs.shownWall(), oursCpu, bestBare.shownWall(), bareCpu);
        std::printf("start ratio: %.2f (cpu %.2f), goal 1.3\n", bestOurs.shownWall() / bestBare.shownWall(),
                    oursCpu / bareCpu);
        // The line of `make bench`'s table: name, ours, bare, ratio of processor time, goal.
        std::printf("table|start to the login dialog|%.1f|%.1f|%.2f|1.3\n", bestOurs.shownWall(), bestBare.shownWall(),
                    oursCpu / bareCpu);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_start: %s\n", e.what());
        return 1;
    }
    return 0;
}
