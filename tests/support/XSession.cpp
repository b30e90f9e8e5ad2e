/*
 * Starts a private X display for tests that need a real window manager: Xvfb on a display it picks
 * itself, then openbox on it, both forked so that they die with the test program. Start waits for
 * the display number that Xvfb writes to a pipe, then polls xprop until openbox has marked the
 * root window; a failure leaves its reason in m_reason and stops whatever had started. Run calls X
 * tools on that display, WaitUntil runs Qt events until a condition holds, and UseOffscreenScreen
 * sets the offscreen platform's screen size through a config file instead.
 */
#include "support/XSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace dvtest {

namespace {

// The child dies with the test program, so that a crashed or killed test leaves no server behind.
pid_t spawn(const QString& program, const QStringList& args, const QString& display, int keepFd = -1) {
    // Arguments are encoded before the fork, so the child only copies pointers.
    QList<QByteArray> argv8{QFile::encodeName(program)};
    for (const QString& a : args)
        argv8 << a.toLocal8Bit();
    const QByteArray display8 = display.toLocal8Bit();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal will never come, so the child
    // leaves at once.
    if (getppid() != parent)
        _exit(127);
    if (!display8.isEmpty())
        setenv("DISPLAY", display8.constData(), 1);
    // The child's standard streams go to /dev/null, so X tools print nothing into the test's
    // output.
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    // Descriptors 3 to 1023 inherited from the test program are closed, except keepFd, which Xvfb
    // needs to write its display number.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<char*> argv;
    for (QByteArray& a : argv8)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv does no PATH search, which is why callers pass the full path from findExecutable.
    execv(argv[0], argv.data());
    _exit(127);
}

// Asks the process to end with SIGTERM, waits up to 100 × 20 ms = 2 s, then kills it; pid becomes
// 0, so a second call does nothing.
void end(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            return;
        }
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

} // namespace

XSession*& XSession::Current() {
    static XSession* session = nullptr;
    return session;
}

QString& XSession::Failure() {
    static QString reason;
    return reason;
}

XSession::~XSession() {
    stop();
}

// The manager goes before the server it is a client of.
void XSession::stop() {
    end(m_manager);
    end(m_server);
}

bool XSession::Start(int width, int height) {
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    QStringList missing;
    if (server.isEmpty())
        missing << QStringLiteral("Xvfb (package xvfb)");
    if (manager.isEmpty())
        missing << QStringLiteral("openbox (package openbox)");
    for (const char* tool : {"xdotool", "xprop"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    if (!missing.isEmpty()) {
        m_reason = QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
        return false;
    }
    // The server picks a free display itself and writes its number once it accepts clients.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        m_reason = QStringLiteral("no pipe");
        return false;
    }
    m_server = spawn(server,
                     {QStringLiteral("-displayfd"), QString::number(pipeFds[1]), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                     QString(), pipeFds[1]);
    // The parent closes its write end, so that if Xvfb dies the read sees end of file instead of
    // waiting out the deadline.
    close(pipeFds[1]);
    QByteArray number;
    pollfd p{pipeFds[0], POLLIN, 0};
    QDeadlineTimer deadline(10000);
    // Reads one byte at a time until a newline, within 10 s; for example "99\n" gives the display
    // ":99".
    while (!number.endsWith('\n') && !deadline.hasExpired() &&
           poll(&p, 1, int(deadline.remainingTime())) > 0) {
        char c;
        if (read(pipeFds[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(pipeFds[0]);
    if (!number.endsWith('\n')) {
        m_reason = QStringLiteral("Xvfb did not start");
        stop();
        return false;
    }
    m_display = u':' + QString::fromLatin1(number.trimmed());
    m_manager = spawn(manager, {QStringLiteral("--sm-disable")}, m_display);
    // The manager is at work once it has named itself on the root window.
    const bool managed = [&] {
        QDeadlineTimer wait(10000);
        while (!wait.hasExpired()) {
            // Run gives an empty text on any failure, so the check simply fails and repeats every
            // 50 ms.
            if (Run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id")))
                return true;
            usleep(50000);
        }
        return false;
    }();
    if (!managed) {
        m_reason = QStringLiteral("openbox did not start on ") + m_display;
        stop();
        return false;
    }
    return true;
}

QString XSession::Run(const QString& tool, const QStringList& args) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(tool, args);
    // A tool that runs longer than 5 s is killed and counts as no output.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        // done() is asked once more at the deadline, so a condition met at the last moment still
        // counts.
        if (deadline.hasExpired())
            return done();
        // Events are processed between checks, so conditions that depend on the Qt event loop can
        // become true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        usleep(5000);
    }
    return true;
}

bool UseOffscreenScreen(const QString& folder, int width, int height) {
    const QString config = folder + QStringLiteral("/screen.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(width)
                .arg(height)
                .toUtf8());
    f.close();
    // The platform variable is read when the application object is made, so this must be called
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    return true;
}

} // namespace dvtest
