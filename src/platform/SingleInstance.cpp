#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// A text is a 4-byte big-endian length and the UTF-8 bytes; the receiver answers one byte
// once it holds the text whole. A link is short: anything longer is not ours.
constexpr quint32 kMaxText = 64 * 1024;
constexpr char kAck = '\x06';
constexpr int kPeerTimeoutMs = 5000;
constexpr int kListenBacklog = 50;

// Locks of the open file description: dropped when the file is closed, never handed to a
// child process (the file is opened close-on-exec), and independent of other opens of
// the same file inside this process.
bool SetLock(int fd, short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

int OpenLockFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The address of the socket file; false when the path does not fit one.
bool LocalSocketAddress(const QByteArray& file, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (file.isEmpty() || size_t(file.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
    return true;
}

int NewLocalSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void CloseLocalSocket(int fd) {
    if (fd >= 0)
        ::close(fd); // not repeated on EINTR: Linux has released the descriptor anyway
}

// Waits for the events on the descriptor until the deadline; false once it has passed.
bool WaitForSocket(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p = {fd, events, 0};
        const qint64 left = deadline.remainingTime(); // -1: no limit
        const int rc = ::poll(&p, 1, left < 0 ? -1 : int(qMin<qint64>(left, INT_MAX)));
        if (rc > 0)
            return true; // an error or hang-up shows in the call that follows
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

// One connection to the running instance: reads the framed text without ever waiting for
// it, answers once it is whole, and is dropped when the peer stalls or breaks the frame.
class InstancePeerConnection : public QObject {
public:
    using Deliver = std::function<void(const QString&)>;

    InstancePeerConnection(int fd, QObject* owner, Deliver deliver)
        : QObject(owner), fd_(fd), deliver_(std::move(deliver)), notifier_(fd, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { Finish(); });
        timer_.start(kPeerTimeoutMs);
    }
    ~InstancePeerConnection() override {
        notifier_.setEnabled(false);
        CloseLocalSocket(fd_);
    }

private:
    void Read() {
        if (fd_ < 0)
            return;
        for (;;) {
            // Only what the frame needs: the head, then the text; what follows is not read.
            qsizetype need = 4 - buffer_.size();
            if (buffer_.size() >= 4) {
                const quint32 size = qFromBigEndian<quint32>(buffer_.constData());
                if (size > kMaxText)
                    return Finish();
                need = 4 + qsizetype(size) - buffer_.size();
                if (need == 0)
                    return Answer(QString::fromUtf8(buffer_.constData() + 4, buffer_.size() - 4));
            }
            char chunk[4096];
            const ssize_t got = ::read(fd_, chunk, size_t(qMin<qsizetype>(need, sizeof chunk)));
            if (got > 0) {
                buffer_.append(chunk, got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            return Finish(); // the peer went away before its text was whole
        }
    }

    void Answer(const QString& text) {
        ssize_t sent;
        do {
            sent = ::send(fd_, &kAck, 1, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        Finish();
        deliver_(text);
    }

    void Finish() {
        timer_.stop();
        notifier_.setEnabled(false);
        CloseLocalSocket(fd_);
        fd_ = -1;
        deleteLater();
    }

    int fd_;
    Deliver deliver_;
    QSocketNotifier notifier_;
    QTimer timer_;
    QByteArray buffer_;
};

} // namespace

QString RuntimeFolder() {
    // Asked a few times per start; Qt warns on each asking when it has to fall back.
    static QMutex mutex;
    static QByteArray askedFor;
    static QString answer;
    QMutexLocker lock(&mutex);
    const QByteArray env = qgetenv("XDG_RUNTIME_DIR");
    if (!answer.isEmpty() && env == askedFor && QDir(answer).exists())
        return answer;
    // Qt makes the folder when missing and insists on mode 0700 and on the user owning it.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty() || !QDir(dir).exists())
        return {};
    if (!dir.endsWith('/'))
        dir += '/';
    askedFor = env;
    answer = dir;
    return dir;
}

// SingleInstanceLock

SingleInstanceLock::SingleInstanceLock(const QString& name) : name_(name) {}

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

QString SingleInstanceLock::LockFilePath(const QString& name) {
    const QString dir = RuntimeFolder();
    return dir.isEmpty() ? QString() : dir + name + ".lock";
}

bool SingleInstanceLock::TryAcquire() {
    if (fd_ >= 0)
        return true;
    const QString path = LockFilePath(name_);
    if (path.isEmpty())
        return false;
    const int fd = OpenLockFile(path);
    if (fd < 0)
        return false;
    if (!SetLock(fd, F_WRLCK)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SingleInstanceLock::Release() {
    if (fd_ < 0)
        return;
    ::close(fd_); // closing the description drops its lock
    fd_ = -1;
}

bool SingleInstanceLock::IsRunning(const QString& name) {
    const QString path = LockFilePath(name);
    if (path.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false; // never started under this user since the runtime folder was made
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0;
    ::close(fd);
    return asked && fl.l_type != F_UNLCK;
}

bool SingleInstanceLock::WaitUntilNotRunning(const QString& name, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                          : QDeadlineTimer(timeoutMs));
    while (IsRunning(name)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// InstanceChannel

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    Close();
}

QString InstanceChannel::SocketPath(const QString& name) {
    const QString dir = RuntimeFolder();
    return dir.isEmpty() ? QString() : dir + name + ".socket";
}

bool InstanceChannel::Listen(const QString& name) {
    Close();
    const QByteArray file = QFile::encodeName(SocketPath(name));
    sockaddr_un address;
    if (!LocalSocketAddress(file, address))
        return false;
    // Left by a run that ended without closing it; the lock says nobody else listens.
    ::unlink(file.constData());
    const int fd = NewLocalSocket();
    if (fd < 0)
        return false;
    // The user only may connect; the rights are set before anyone can.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        CloseLocalSocket(fd);
        return false;
    }
    if (::chmod(file.constData(), S_IRWXU) != 0 || ::listen(fd, kListenBacklog) != 0) {
        CloseLocalSocket(fd);
        ::unlink(file.constData());
        return false;
    }
    listenFd_ = fd;
    socketFile_ = file;
    peers_ = new QObject(this);
    listener_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &InstanceChannel::Accept);
    return true;
}

void InstanceChannel::Close() {
    if (listenFd_ < 0)
        return;
    delete listener_;
    listener_ = nullptr;
    delete peers_; // connections not yet whole are dropped with the channel
    peers_ = nullptr;
    CloseLocalSocket(listenFd_);
    listenFd_ = -1;
    ::unlink(socketFile_.constData());
    socketFile_.clear();
}

bool InstanceChannel::IsListening() const {
    return listenFd_ >= 0;
}

void InstanceChannel::Accept() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waiting (or out of descriptors: tried again at the next call)
        }
        // Queued, so that whatever the text starts (a window, a modal box) runs after the
        // peer has its answer and the connection's handler has returned.
        new InstancePeerConnection(fd, peers_, [this](const QString& text) {
            QMetaObject::invokeMethod(
                this, [this, text] { emit received(text); }, Qt::QueuedConnection);
        });
    }
}

// Sender

bool SendToRunningInstance(const QString& name, const QString& text, int timeoutMs) {
    sockaddr_un address;
    if (!LocalSocketAddress(QFile::encodeName(InstanceChannel::SocketPath(name)), address))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (quint32(bytes.size()) > kMaxText)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    const int fd = NewLocalSocket();
    if (fd < 0)
        return false;
    const auto closing = qScopeGuard([fd] { CloseLocalSocket(fd); });

    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EISCONN)
            break;
        if (errno == EAGAIN) { // the listener's queue is full: try again shortly
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
            continue;
        }
        if (errno != EINTR && errno != EINPROGRESS)
            return false; // nothing listens there
        int error = 0;
        socklen_t length = sizeof error;
        if (!WaitForSocket(fd, POLLOUT, deadline) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
            error != 0)
            return false;
        break;
    }

    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(bytes.size()), frame.data());
    frame += bytes;
    for (qsizetype done = 0; done < frame.size();) {
        const ssize_t sent = ::send(fd, frame.constData() + done, size_t(frame.size() - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += sent;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitForSocket(fd, POLLOUT, deadline))
                return false;
        } else if (!(sent < 0 && errno == EINTR)) {
            return false;
        }
    }

    for (;;) {
        char answer = 0;
        const ssize_t got = ::read(fd, &answer, 1);
        if (got == 1)
            return answer == kAck;
        if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        if (errno != EINTR && !WaitForSocket(fd, POLLIN, deadline))
            return false;
    }
}

} // namespace platform
