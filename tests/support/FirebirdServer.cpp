/*
 * Starts a private Firebird server process for the tests on a loopback port, with its own
 * temporary folder, configuration, security database and random password. shared() starts one
 * instance on first use and registers a gtest environment that stops it after the tests. start()
 * first finds the engine through the client library's configuration manager and makes the folders.
 * Then, for up to three attempts, it picks a port, writes the configuration, makes the security
 * database with isql on the first attempt only, launches the server and polls its service manager
 * until it answers. fail() records a state and reason and kills the process. ServedDatabase copies
 * a template database into its own temporary folder so this server can serve it.
 */
#include "FirebirdServer.h"

#include <firebird/Interface.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace dvtest {

namespace {

// kStartAttempts bounds the retries with a new port. kReadyTimeoutMs is how long waitUntilReady
// polls the service manager before giving up.
constexpr int kStartAttempts = 3;
constexpr int kReadyTimeoutMs = 30000;

// A port that nothing listens on now. Another program may take it before the server does;
// the start then tries again with another one.
int freeLoopbackPort() {
    // Binding to port 0 lets the kernel choose a port, and getsockname reads the chosen one back.
    // The socket is closed before the server binds, which is the race the retries cover. Any
    // failure returns 0, which start() treats as fatal.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(s);
    return port;
}

QString generatedPassword() {
    // The alphabet leaves out I, O, l, 0 and 1, giving 57 characters. The size minus one excludes
    // the terminating NUL from the choice. Twenty characters are drawn from the system generator.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString pw;
    for (int i = 0; i < 20; ++i)
        pw += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return pw;
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    // True only when the open, a complete write and the flush all succeed. The chain stops at the
    // first failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size() && f.flush();
}

// Whether a service manager answers at the address with these credentials.
bool serviceManagerAnswers(const QString& host, const QString& user, const QString& password,
                           QString& error) {
    using namespace Firebird;
    // ThrowStatusWrapper turns every failing call into an FbException, whose formatted text goes
    // into error. The builder, provider and status are released on both paths. Attaching and
    // detaching at once shows that the server accepts these credentials.
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IProvider* prov = master->getDispatcher();
    IXpbBuilder* spb = nullptr;
    bool ok = false;
    try {
        spb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&st, isc_spb_user_name, user.toUtf8().constData());
        spb->insertString(&st, isc_spb_password, password.toUtf8().constData());
        const QByteArray name = (host + QStringLiteral(":service_mgr")).toUtf8();
        IService* svc =
            prov->attachServiceManager(&st, name.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
        svc->detach(&st);
        ok = true;
    } catch (const FbException& e) {
        char text[512];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        error = QString::fromUtf8(text);
    }
    if (spb)
        spb->dispose();
    prov->release();
    st.dispose();
    return ok;
}

class StopServerAtTheEnd : public ::testing::Environment {
public:
    // Runs when gtest tears its environments down after all tests, so the shared server does not
    // outlive the test run.
    void TearDown() override { FirebirdServer::shared().stop(); }
};

} // namespace

FirebirdServer::FirebirdServer() = default;

FirebirdServer::~FirebirdServer() {
    stop();
}

FirebirdServer& FirebirdServer::shared() {
    // The lambda runs once, on the first call, and gtest takes the environment. A failed start is
    // not retried here: later callers get the server in its failed state with its reason.
    static FirebirdServer server;
    static const bool started = [] {
        ::testing::AddGlobalTestEnvironment(new StopServerAtTheEnd);
        return server.start();
    }();
    (void)started;
    return server;
}

QString FirebirdServer::host() const {
    return QStringLiteral("127.0.0.1/%1").arg(m_port);
}

QString FirebirdServer::outputFile() const {
    return QDir(folder()).filePath(QStringLiteral("server.out"));
}

QString FirebirdServer::connectionString(const QString& path) const {
    return host() + u':' + path;
}

fb::ConnectParams FirebirdServer::params(const QString& path) const {
    fb::ConnectParams p;
    p.database = connectionString(path);
    p.user = user();
    p.password = m_password;
    return p;
}

// Returns false so that callers can write "return fail(...)". Killing the process means a failure
// partway through start leaves no server running.
bool FirebirdServer::fail(State state, const QString& reason) {
    m_state = state;
    m_reason = reason;
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }
    return false;
}

QProcessEnvironment FirebirdServer::environment() const {
    // The engine takes its configuration from FIREBIRD and keeps its lock files in
    // FIREBIRD_LOCK: both point into the server's own folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), folder());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), folder() + QStringLiteral("/lock"));
    // Dropping ISC_USER and ISC_PASSWORD keeps the caller's own credentials out of isql and the
    // server.
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

bool FirebirdServer::start() {
    // Any state other than Running starts afresh, with a new folder and password.
    if (m_state == State::Running)
        return true;
    // Where the package put the engine, as the client library of this machine knows it.
    Firebird::IConfigManager* config = Firebird::fb_get_master_interface()->getConfigManager();
    const QString rootDir = QString::fromLocal8Bit(config->getRootDirectory());
    const QString binDir = QString::fromLocal8Bit(config->getDirectory(Firebird::IConfigManager::DIR_BIN));
    const QString serverBinary =
        QString::fromLocal8Bit(config->getDirectory(Firebird::IConfigManager::DIR_SBIN)) +
        QStringLiteral("/firebird");
    if (!QFileInfo(serverBinary).isExecutable())
        return fail(State::Unavailable,
                    QStringLiteral("no server program %1 (package firebird3.0-server)").arg(serverBinary));

    // QTemporaryDir replaces the X's with unique characters and removes the folder when it is
    // reset in stop().
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dv-fbserver-XXXXXX"));
    if (!m_dir->isValid())
        return fail(State::Failed, QStringLiteral("cannot make the server's folder"));
    if (!QDir(folder()).mkdir(QStringLiteral("lock")))
        return fail(State::Failed, QStringLiteral("cannot make the server's lock folder"));
    // One password serves every attempt, because the security database holding it is made only on
    // the first attempt.
    m_password = generatedPassword();

    for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
        m_port = freeLoopbackPort();
        if (m_port == 0)
            return fail(State::Failed, QStringLiteral("no free port on 127.0.0.1"));
        // The configuration is rewritten on each attempt because it carries the port. The security
        // database does not depend on the port.
        if (!writeConfiguration(rootDir))
            return false;
        if (attempt == 1 && !makeSecurityDatabase(binDir))
            return false;
        if (!runServer(serverBinary))
            return false;
        // Ended means the server exited by itself, so the loop tries a new port. NoAnswer gives
        // up. After three Ended results, the state is Failed with the last exit output as the
        // reason.
        const Readiness ready = waitUntilReady();
        if (ready == Readiness::Ready) {
            m_state = State::Running;
            m_reason.clear();
            return true;
        }
        // A server that ended by itself may have lost its port to another program.
        if (ready == Readiness::NoAnswer)
            return false;
    }
    return false;
}

bool FirebirdServer::writeConfiguration(const QString& rootDir) {
    const QDir dir(folder());
    // The engine finds its messages, character sets and plugin settings beside its
    // configuration: the package's own files serve, linked, never changed. The character
    // sets are copied: the engine does not find them through a link to their module.
    const QStringList ownFiles{QStringLiteral("firebird.conf"), QStringLiteral("databases.conf")};
    // Targets that already exist are skipped, so a later attempt leaves earlier links and copies
    // alone. firebird.conf and databases.conf are written below instead of being linked.
    for (const QFileInfo& entry : QDir(rootDir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = dir.filePath(entry.fileName());
        if (ownFiles.contains(entry.fileName()) || QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        bool ok;
        if (entry.fileName() == QStringLiteral("intl") && entry.isDir()) {
            // ok starts from mkdir, and each copy is tried only while ok still holds.
            ok = dir.mkdir(entry.fileName());
            for (const QFileInfo& file : QDir(entry.absoluteFilePath()).entryInfoList(QDir::Files))
                ok = ok && QFile::copy(file.absoluteFilePath(), target + u'/' + file.fileName());
        } else {
            ok = QFile::link(entry.absoluteFilePath(), target);
        }
        if (!ok)
            return fail(State::Failed,
                        QStringLiteral("cannot put %1 into the server's folder").arg(entry.fileName()));
    }
    const QByteArray security = dir.filePath(QStringLiteral("security3.fdb")).toUtf8();
    const QByteArray conf = "RemoteServicePort = " + QByteArray::number(m_port) +
                            "\n"
                            "RemoteBindAddress = 127.0.0.1\n"
                            "RemoteAuxPort = 0\n"
                            "ServerMode = Super\n"
                            "SecurityDatabase = " +
                            security +
                            "\n"
                            "AuthServer = Srp\n"
                            "UserManager = Srp\n"
                            "UdfAccess = None\n";
    // The alias security.db names that file and forbids remote access to it.
    const QByteArray aliases = "security.db = " + security + "\n{\n\tRemoteAccess = false\n}\n";
    if (!writeFile(dir.filePath(QStringLiteral("firebird.conf")), conf) ||
        !writeFile(dir.filePath(QStringLiteral("databases.conf")), aliases))
        return fail(State::Failed, QStringLiteral("cannot write the server's configuration"));
    return true;
}

bool FirebirdServer::makeSecurityDatabase(const QString& binDir) {
    // Debian names it isql-fb and puts it on the PATH rather than in the engine's folder.
    QString isql;
    // Each name is searched first in the engine's bin folder and then on the PATH. isql-fb wins
    // over isql.
    for (const QString& name : {QStringLiteral("isql-fb"), QStringLiteral("isql")}) {
        isql = QStandardPaths::findExecutable(name, {binDir});
        if (isql.isEmpty())
            isql = QStandardPaths::findExecutable(name);
        if (!isql.isEmpty())
            break;
    }
    if (isql.isEmpty())
        return fail(State::Unavailable, QStringLiteral("no isql-fb on the PATH (package firebird3.0-utils)"));

    // Made through the embedded engine under the server's configuration, so that the user
    // goes into this security database; the password travels on standard input only.
    const QString security = QDir(folder()).filePath(QStringLiteral("security3.fdb"));
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The user comes from the command line, but the password is not among the arguments. It
    // appears only in the statements written to standard input.
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), user()});
    if (!p.waitForStarted(10000))
        return fail(State::Unavailable, QStringLiteral("cannot run %1: %2").arg(isql, p.errorString()));
    p.write(QStringLiteral("CREATE DATABASE '%1';\n"
                           "CREATE USER %2 PASSWORD '%3' USING PLUGIN Srp;\n"
                           "COMMIT;\n")
                .arg(security, user(), m_password)
                .toUtf8());
    p.closeWriteChannel();
    // A hung isql is killed after a minute.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return fail(State::Failed, QStringLiteral("isql did not finish making the security database"));
    }
    // Success needs a normal exit, code 0 and the file on disk. The merged output becomes the
    // reason otherwise.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFile::exists(security))
        return fail(State::Failed, QStringLiteral("cannot make the security database: ") +
                                       QString::fromLocal8Bit(p.readAll()).trimmed());
    return true;
}

bool FirebirdServer::runServer(const QString& serverBinary) {
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment());
    // Into a file rather than a pipe, which a talkative server could fill while nobody reads it.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(outputFile());
    m_process->setWorkingDirectory(folder());
    // The server goes with the test program, even when that one is killed.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(serverBinary, {});
    if (!m_process->waitForStarted(10000))
        return fail(State::Unavailable,
                    QStringLiteral("cannot run %1: %2").arg(serverBinary, m_process->errorString()));
    return true;
}

FirebirdServer::Readiness FirebirdServer::waitUntilReady() {
    QDeadlineTimer deadline(kReadyTimeoutMs);
    QString error;
    for (;;) {
        // waitForFinished(0) handles a pending exit, and the state check catches one already
        // handled. The output file, if readable, explains why the server ended.
        if (m_process->waitForFinished(0) || m_process->state() == QProcess::NotRunning) {
            QFile out(outputFile());
            const QString output =
                out.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(out.readAll()).trimmed() : QString();
            m_reason = QStringLiteral("the server ended at once (exit code %1): %2")
                           .arg(m_process->exitCode())
                           .arg(output);
            m_state = State::Failed;
            m_process.reset();
            return Readiness::Ended;
        }
        // Polled every 50 ms for up to 30 seconds. error keeps the last attach failure for the
        // reason.
        if (serviceManagerAnswers(host(), user(), m_password, error))
            return Readiness::Ready;
        if (deadline.hasExpired()) {
            fail(State::Failed,
                 QStringLiteral("the server accepts no attachment on %1: %2").arg(host(), error));
            return Readiness::NoAnswer;
        }
        QThread::msleep(50);
    }
}

void FirebirdServer::stop() {
    if (m_process) {
        // terminate sends SIGTERM and allows 15 seconds before the kill.
        m_process->terminate();
        if (!m_process->waitForFinished(15000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }
    // Failed and Unavailable keep their state and reason after stop.
    if (m_state == State::Running)
        m_state = State::Stopped;
    // Removes the folder with the configuration, the security database and server.out.
    m_dir.reset();
}

ServedDatabase::ServedDatabase(const FirebirdServer& server, const QStringList& extraFolders)
    : m_server(server) {
    // m_dir is made before the body runs. Failures throw here instead of recording a state.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    m_path = m_dir.filePath(QStringLiteral("served.fdb"));
    if (!QFile::copy(templateDatabase(extraFolders), m_path))
        throw std::runtime_error("cannot copy the template database");
    // Sets the copy to read and write for owner and group, replacing the permissions that came
    // with the copy.
    QFile::setPermissions(m_path,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

} // namespace dvtest
