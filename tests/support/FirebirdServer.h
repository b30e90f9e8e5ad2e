#pragma once

#include "TestDatabase.h"

#include "firebird/Database.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace dvtest {

// A Firebird server of the test program's own: the packaged server binary run as a child
// process on a free loopback port, with its configuration, lock files and security
// database (SYSDBA with a generated password) in a temporary folder. The system's own
// server, service and configuration are never used or changed.
class FirebirdServer {
public:
    enum class State {
        Stopped,
        Running,
        Unavailable, // this machine cannot run it (no package, not executable): tests skip
        Failed,      // it should have run and did not: tests fail
    };

    FirebirdServer();
    // Stops the server and removes its folder.
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    // Starts the server and waits until it accepts attachments; false with the reason when
    // it could not.
    bool start();
    void stop();

    State state() const { return m_state; }
    // Why the server is not running (with its output when it ran and stopped).
    const QString& reason() const { return m_reason; }

    // "127.0.0.1/<port>": the server name of the ini file's DB/Server.
    QString host() const;
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("SYSDBA"); }
    const QString& password() const { return m_password; }
    // The server's folder (configuration, lock files, security database).
    QString folder() const { return m_dir ? m_dir->path() : QString(); }

    // host() + ":" + the path of a database file on this machine.
    QString connectionString(const QString& path) const;
    fb::ConnectParams params(const QString& path) const;

    // The one server of the test program: started on first use, stopped when the program's
    // tests end.
    static FirebirdServer& shared();

private:
    bool fail(State state, const QString& reason);
    bool writeConfiguration(const QString& rootDir);
    bool makeSecurityDatabase(const QString& binDir);
    bool runServer(const QString& serverBinary);
    enum class Readiness { Ready, Ended, NoAnswer };
    Readiness waitUntilReady();
    QProcessEnvironment environment() const;
    // The server's standard output and error.
    QString outputFile() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    State m_state = State::Stopped;
    QString m_reason;
    QString m_password;
    int m_port = 0;
};

// A copy of a template database (db/schema plus the given folders) in a temporary folder,
// served by the server: tests attach to it by params(), as a workstation would.
class ServedDatabase {
public:
    explicit ServedDatabase(const FirebirdServer& server, const QStringList& extraFolders = {});

    // The database file as the server opens it.
    const QString& path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    QString connectionString() const { return m_server.connectionString(m_path); }
    fb::ConnectParams params() const { return m_server.params(m_path); }

private:
    const FirebirdServer& m_server;
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace dvtest

// Skips the test where this machine cannot run the server, fails it where the server should
// have started and did not. For a test body or a fixture's SetUp.
#define DV_REQUIRE_FIREBIRD_SERVER()                                                                         \
    do {                                                                                                     \
        ::dvtest::FirebirdServer& dvServer_ = ::dvtest::FirebirdServer::shared();                            \
        if (dvServer_.state() == ::dvtest::FirebirdServer::State::Unavailable)                               \
            GTEST_SKIP() << "No Firebird server on this machine: " << dvServer_.reason().toStdString();      \
        ASSERT_TRUE(dvServer_.state() == ::dvtest::FirebirdServer::State::Running)                           \
            << "The Firebird server did not start: " << dvServer_.reason().toStdString();                    \
    } while (false)
