// dv-fake-server --port N [--seed DATABASE]: the stateful fake central server for trying the
// program by hand. dev.ini [Web] MainURL=http://localhost:N/ reaches it.
#include "support/FakeSyncServer.h"

#include "firebird/Database.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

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
    const int port = parser.value(QStringLiteral("port")).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        std::fprintf(stderr, "--port N is required\n");
        return 2;
    }
    dvtest::FakeSyncServer server(port);
    if (server.port() != port) {
        std::fprintf(stderr, "Port %d cannot be bound\n", port);
        return 1;
    }
    server.setMode(dvtest::FakeSyncServer::Mode::Stateful);
    if (parser.isSet(QStringLiteral("seed"))) {
        fb::Database db;
        try {
            db.attach({parser.value(QStringLiteral("seed")), QStringLiteral("SYSDBA"), {}, {}});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        if (!server.seed(db))
            return 1;
        db.detach();
    }
    std::printf("Listening on %s (dev.ini [Web] MainURL=http://localhost:%d/)\n",
                qPrintable(server.baseUrl()), port);
    std::fflush(stdout);
    return app.exec();
}
