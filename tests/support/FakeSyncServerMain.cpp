// dv-fake-server --port N [--seed DATABASE]: the stateful fake central server for trying the
// program by hand. dev.ini [Web] MainURL=http://localhost:N/ reaches it. The logs the program
// posts are printed; SIGTERM and SIGINT end it.
#include "support/FakeSyncServer.h"

#include "firebird/Database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The two ends of a Unix socket pair: the signal handler writes into the second, and a socket
// notifier watches the first. Both stay -1 until the pair is made, which happens before any
// handler is installed.
int signalPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only writes one byte. The result of the write is not
// checked.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

} // namespace

// Each line in this program that can fail prints one message on stderr and returns a non-zero exit
// code; the exceptions are a failed seed, which exits without printing, and the end of the event
// loop, whose code is returned as it is.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A fake central server of the synchronisation protocol."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("The port on 127.0.0.1."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("seed"),
                      QStringLiteral("A database whose agency, users and reference rows the "
                                     "server starts with."),
                      QStringLiteral("database")});
    parser.process(app);
    bool ok = false;
    // A missing --port gives an empty value, and toInt fails on it. So one message covers an
    // absent port, a non-numeric port and a port outside 1..65535.
    const int port = parser.value(QStringLiteral("port")).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        std::fprintf(stderr, "--port N is required\n");
        return 2;
    }
    dvtest::FakeSyncServer server(port);
    // A port other than the one asked for is taken as a failure to listen on it.
    if (server.port() != port) {
        std::fprintf(stderr, "Port %d cannot be bound\n", port);
        return 1;
    }
    server.setMode(dvtest::FakeSyncServer::Mode::Stateful);
    if (parser.isSet(QStringLiteral("seed"))) {
        fb::Database db;
        try {
            // Attaches as SYSDBA with the remaining connection fields left empty. A failed attach
            // surfaces as an exception, and its text is printed.
            db.attach({parser.value(QStringLiteral("seed")), QStringLiteral("SYSDBA"), {}, {}});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        // The database stays attached only for the seed. It is detached before the event loop
        // starts.
        if (!server.seed(db))
            return 1;
        db.detach();
    }
    server.setLogListener([](const QMap<QString, QString>& fields) {
        const QString kind = fields.value(QStringLiteral("FIELD[LOG_TYPE]"));
        // LOG_TYPE "1" is printed as Error.log and "2" as Web.log. Any other value, including a
        // missing one, is printed as Update.log.
        const QString name = kind == QStringLiteral("1")   ? QStringLiteral("Error.log")
                             : kind == QStringLiteral("2") ? QStringLiteral("Web.log")
                                                           : QStringLiteral("Update.log");
        std::printf("--- %s of user %s ---\n%s\n", qPrintable(name),
                    qPrintable(fields.value(QStringLiteral("FIELD[DBUSER_ID]"))),
                    fields.value(QStringLiteral("FIELD[LOG_TEXT]")).toLocal8Bit().constData());
        // Flushed at once, since the listener runs on the server's thread and stdout may be a
        // pipe.
        std::fflush(stdout);
    });
    // The signal only writes a byte; the loop ends in its own time, the server with it.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("socketpair");
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    // Any readable byte quits the event loop. app.exec then returns, and the server goes out of
    // scope after the final message.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by SIGTERM or SIGINT resume instead of failing.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::printf("Listening on %s (dev.ini [Web] MainURL=http://localhost:%d/)\n",
                qPrintable(server.baseUrl()), port);
    std::fflush(stdout);
    const int code = app.exec();
    std::printf("Stopped\n");
    std::fflush(stdout);
    return code;
}
