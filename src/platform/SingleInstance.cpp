#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// A text is a 4-byte big-endian length and the UTF-8 bytes; the receiver answers one byte
// once it holds the text whole. A link is short: anything longer is not ours.
constexpr quint32 kMaxText = 64 * 1024;
constexpr char kAck = '\x06';
constexpr int kPeerTimeoutMs = 5000;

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
    const QString path = SocketPath(name);
    if (path.isEmpty())
        return false;
    // Left by a run that ended without closing it; the lock says nobody else listens.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::Accept);
    return true;
}

void InstanceChannel::Close() {
    if (!server_)
        return;
    server_->close();
    delete server_;
    server_ = nullptr;
}

bool InstanceChannel::IsListening() const {
    return server_ && server_->isListening();
}

void InstanceChannel::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // A peer that stalls is dropped rather than kept forever.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(kPeerTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->property("dvDone").toBool())
                return;
            if (socket->bytesAvailable() < 4)
                return;
            uchar head[4];
            socket->peek(reinterpret_cast<char*>(head), 4);
            const quint32 size = qFromBigEndian<quint32>(head);
            if (size > kMaxText) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < qint64(4 + size))
                return;
            socket->skip(4);
            const QString text = QString::fromUtf8(socket->read(size));
            socket->setProperty("dvDone", true);
            socket->write(&kAck, 1);
            socket->flush();
            socket->disconnectFromServer();
            // Queued, so that whatever the text starts (a window, a modal box) runs after
            // the peer has its answer and this handler has returned.
            QMetaObject::invokeMethod(
                this, [this, text] { emit received(text); }, Qt::QueuedConnection);
        });
    }
}

// Sender

bool SendToRunningInstance(const QString& name, const QString& text, int timeoutMs) {
    const QString path = InstanceChannel::SocketPath(name);
    if (path.isEmpty())
        return false;
    const QByteArray bytes = text.toUtf8();
    if (quint32(bytes.size()) > kMaxText)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    uchar head[4];
    qToBigEndian<quint32>(quint32(bytes.size()), head);
    socket.write(reinterpret_cast<const char*>(head), 4);
    socket.write(bytes);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAck;
}

} // namespace platform
