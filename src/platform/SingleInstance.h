#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// One running instance of a program per user, and the channel on which a later start
// hands its text to the running one. Both live in the user's runtime folder
// ($XDG_RUNTIME_DIR, a folder only that user can open): "<name>.lock" and "<name>.socket".
//
// The mark of a running instance is a lock on the lock file, held by the open file and
// dropped by the kernel when the process ends in any way, so a crashed program never
// leaves a stale mark. The file itself stays; only the lock counts.

namespace platform {

// The user's runtime folder with a trailing "/", made (mode 0700) when missing; empty
// when there is none.
QString RuntimeFolder();

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock unless another process holds it; true when this object holds it
    // afterwards (also when it already did). False as well when the lock file cannot be
    // opened: such a start cannot tell, and counts as not the first.
    bool TryAcquire();
    bool IsHeld() const { return fd_ >= 0; }
    void Release();

    // Whether some process holds the lock of that name. Only asks: the lock is neither
    // taken nor disturbed, so a program that starts at that moment is not turned away.
    static bool IsRunning(const QString& name);
    // Waits, up to the time given (negative: without limit), until no process holds the
    // lock; true when none does.
    static bool WaitUntilNotRunning(const QString& name, int timeoutMs);

    static QString LockFilePath(const QString& name);

private:
    QString name_;
    int fd_ = -1;
};

// The receiving end, listened to by the running instance: a local stream socket reachable
// by the user only. Each connection carries one text (UTF-8, possibly empty); `received` is
// emitted once that text is whole. Nothing here blocks: the socket and its connections are
// watched by the thread's event loop.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening under the name; the caller must hold the instance lock of that
    // name, which makes a socket file left by a crashed run safe to replace.
    bool Listen(const QString& name);
    void Close();
    bool IsListening() const;

    static QString SocketPath(const QString& name);

signals:
    void received(const QString& text);

private:
    void Accept();
    int listenFd_ = -1;
    QByteArray socketFile_;
    QSocketNotifier* listener_ = nullptr;
    QObject* peers_ = nullptr; // owns the connections being read
};

// Hands the text to the instance listening under the name and waits until it has taken
// it whole; false when nothing listens or the hand-over failed within the time given.
bool SendToRunningInstance(const QString& name, const QString& text, int timeoutMs = 5000);

} // namespace platform
