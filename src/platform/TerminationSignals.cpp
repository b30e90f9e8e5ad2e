/*
 * Catches SIGTERM, SIGINT and SIGHUP with a handler that only records the first signal and writes
 * each signal's number as one byte to a non-blocking pipe. A socket notifier on the pipe's read
 * end drains it on the event loop's thread and emits `received` once per byte. The pipe ends, the
 * saved earlier handlers and the first signal live at namespace scope, so the handler can reach
 * them without an object. The destructor puts the earlier handlers back before it closes the pipe.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the event loop; -1 while no watcher lives.
std::atomic<int> pipeWrite{-1};
int pipeRead = -1;
std::atomic<int> firstReceived{0};
struct sigaction previous[3];

// errno is saved and restored because write may change it under the interrupted code. The
// compare-exchange succeeds only while the value is still 0, so later signals never replace the
// first. Because the pipe is non-blocking, a byte is dropped rather than blocking the handler when
// the pipe is full.
void onSignal(int signal) {
    const int saved = errno;
    int expected = 0;
    firstReceived.compare_exchange_strong(expected, signal);
    const int fd = pipeWrite.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void install(int signal) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits of the program (a child it waits for, a pipe it reads) go on.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    pipeRead = fds[0];
    pipeWrite.store(fds[1]);
    // previous[i] belongs to kSignals[i] by index; the destructor restores the handlers by the
    // same pairing.
    for (int i = 0; i < 3; ++i) {
        ::sigaction(kSignals[i], nullptr, &previous[i]);
        install(kSignals[i]);
    }
    m_notifier = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    // The write end is set to -1 before it is closed, so a handler that still runs skips the
    // write.
    const int fd = pipeWrite.exchange(-1);
    ::close(fd);
    ::close(pipeRead);
    pipeRead = -1;
}

int TerminationSignals::Received() {
    return firstReceived.load();
}

QString TerminationSignals::Name(int signal) {
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(signal);
    }
}

void TerminationSignals::TakeBack() {
    if (pipeWrite.load() < 0)
        return;
    for (int signal : kSignals) {
        struct sigaction current {};
        // Only a replaced handler is reinstalled, and previous keeps the handlers from before the
        // watcher, not the replacement.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != onSignal)
            install(signal);
    }
}

void TerminationSignals::readPipe() {
    unsigned char bytes[16];
    ssize_t n;
    // The non-blocking read ends with -1 once the pipe is empty, so each activation drains every
    // pending byte, 16 at a time.
    while ((n = ::read(pipeRead, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit received(bytes[i]);
    }
}

} // namespace platform
