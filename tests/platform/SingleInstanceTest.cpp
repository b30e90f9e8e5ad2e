#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using platform::InstanceChannel;
using platform::SingleInstanceLock;

namespace {

// Each test takes a name of its own, so that runs in parallel and a real program of the
// user never meet; its files go with it.
class Named : public ::testing::Test {
protected:
    ~Named() override {
        QFile::remove(SingleInstanceLock::LockFilePath(name));
        QFile::remove(InstanceChannel::SocketPath(name));
    }
    const QString name = "dvtest-" + QUuid::createUuid().toString(QUuid::Id128);
};

// The texts the channel has passed on.
struct Received {
    explicit Received(InstanceChannel& channel) {
        QObject::connect(&channel, &InstanceChannel::received, [this](const QString& t) { texts << t; });
    }
    QStringList texts;
};

// Another process holding the lock of the name until it is killed.
class Holder {
public:
    explicit Holder(const QString& name) {
        proc_.start(DV_INSTANCE_PEER, {"hold", name});
        started_ = proc_.waitForReadyRead(10000) && proc_.readAll().startsWith("held");
    }
    ~Holder() { Kill(); }
    bool started() const { return started_; }
    qint64 Pid() const { return proc_.processId(); }
    void Kill() {
        if (proc_.state() == QProcess::NotRunning)
            return;
        proc_.kill(); // SIGKILL: the process gets no chance to release anything itself
        proc_.waitForFinished(10000);
    }

private:
    QProcess proc_;
    bool started_ = false;
};

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// A peer speaking the channel by hand, as a copy of the program of another build does.
class RawPeer {
public:
    explicit RawPeer(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray file = QFile::encodeName(path);
        std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK); // its answer is waited for with the event loop turning
    }
    ~RawPeer() { ::close(fd_); }
    bool connected() const { return connected_; }
    bool Send(const QByteArray& bytes) {
        return ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // What the channel answered before closing: the bytes, or nothing on a timeout.
    std::optional<QByteArray> AnswerUntilClosed(int timeoutMs = 10000) {
        QByteArray answer;
        const bool closed = ProcessEventsUntil(
            [&] {
                char c;
                const ssize_t got = ::read(fd_, &c, 1);
                if (got == 1)
                    answer += c;
                return got == 0;
            },
            timeoutMs);
        return closed ? std::optional(answer) : std::nullopt;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

QByteArray Frame(quint32 size, const QByteArray& text) {
    const char head[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return QByteArray(head, 4) + text;
}

} // namespace

using SingleInstanceLockTest = Named;
using InstanceChannelTest = Named;

TEST_F(SingleInstanceLockTest, SecondHolderIsRefusedUntilTheFirstReleases) {
    EXPECT_FALSE(SingleInstanceLock::IsRunning(name));
    SingleInstanceLock first(name), second(name);
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_TRUE(first.TryAcquire()) << "taking it again keeps it";
    EXPECT_TRUE(SingleInstanceLock::IsRunning(name));
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_FALSE(second.IsHeld());
    // Asking leaves the lock where it was.
    EXPECT_TRUE(SingleInstanceLock::IsRunning(name));
    EXPECT_FALSE(second.TryAcquire());
    first.Release();
    EXPECT_FALSE(SingleInstanceLock::IsRunning(name));
    EXPECT_TRUE(second.TryAcquire());
}

TEST_F(SingleInstanceLockTest, KilledHolderLeavesNoMark) {
    Holder holder(name);
    ASSERT_TRUE(holder.started());
    SingleInstanceLock lock(name);
    EXPECT_TRUE(SingleInstanceLock::IsRunning(name));
    EXPECT_FALSE(lock.TryAcquire());
    holder.Kill();
    EXPECT_TRUE(QFile::exists(SingleInstanceLock::LockFilePath(name)))
        << "the file stays; only the lock counts";
    EXPECT_FALSE(SingleInstanceLock::IsRunning(name));
    EXPECT_TRUE(lock.TryAcquire());
}

TEST_F(SingleInstanceLockTest, WaitEndsWhenTheHolderDies) {
    Holder holder(name);
    ASSERT_TRUE(holder.started());
    EXPECT_FALSE(SingleInstanceLock::WaitUntilNotRunning(name, 300));
    // Killed by its id: the QProcess belongs to this thread, and reaping it from another one
    // left a notifier on a closed pipe behind for the next case of the program.
    const pid_t pid = pid_t(holder.Pid());
    std::thread killer([pid] {
        QThread::msleep(300);
        ::kill(pid, SIGKILL);
    });
    EXPECT_TRUE(SingleInstanceLock::WaitUntilNotRunning(name, 10000));
    killer.join();
    holder.Kill();
}

// The program starts the updater, which waits for this lock to go: a child that kept the
// lock would wait for itself.
TEST_F(SingleInstanceLockTest, ChildProcessDoesNotInheritIt) {
    SingleInstanceLock lock(name);
    ASSERT_TRUE(lock.TryAcquire());
    QProcess child;
    child.start("sleep", {"5"});
    ASSERT_TRUE(child.waitForStarted());
    lock.Release();
    EXPECT_FALSE(SingleInstanceLock::IsRunning(name));
    child.kill();
    child.waitForFinished();
}

TEST_F(InstanceChannelTest, TextOfAnotherProcessArrivesWhole) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name));
    Received got(channel);
    for (const QString& text :
         {QString("dv://flat.id=120000045"), QString("Дорванта ") + QString(3000, 'x'), QString()}) {
        QProcess peer;
        peer.start(DV_INSTANCE_PEER, {"send", name, text});
        ASSERT_TRUE(ProcessEventsUntil([&] { return peer.state() == QProcess::NotRunning; }));
        EXPECT_EQ(peer.exitCode(), 0) << text.left(20).toStdString();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !got.texts.isEmpty(); }));
        EXPECT_EQ(got.texts.takeFirst(), text);
    }
}

TEST_F(InstanceChannelTest, NothingListeningIsAFailedHandOver) {
    EXPECT_FALSE(platform::SendToRunningInstance(name, "dv://flat.id=1", 1000));
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name));
    channel.Close();
    EXPECT_FALSE(platform::SendToRunningInstance(name, "dv://flat.id=1", 1000));
}

TEST_F(InstanceChannelTest, OnlyTheUserCanReachIt) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(InstanceChannel::SocketPath(name)).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::getuid());
    ASSERT_EQ(::stat(QFile::encodeName(platform::RuntimeFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(InstanceChannelTest, SocketLeftByACrashedRunIsReplaced) {
    const QString path = InstanceChannel::SocketPath(name);
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name));
    Received got(channel);
    QProcess peer;
    peer.start(DV_INSTANCE_PEER, {"send", name, "x"});
    ASSERT_TRUE(ProcessEventsUntil([&] { return peer.state() == QProcess::NotRunning; }));
    EXPECT_EQ(peer.exitCode(), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !got.texts.isEmpty(); }));
}

// Older and newer copies of the program meet on this channel: a 4-byte big-endian length,
// the UTF-8 text, and one byte 06 back once the text is whole, however the bytes arrive.
TEST_F(InstanceChannelTest, TheFrameIsALengthAndUtf8AnsweredByOneByte) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name));
    Received got(channel);
    const QString text = "dv://flat.id=120000045 Дорванта";
    const QByteArray frame = Frame(quint32(text.toUtf8().size()), text.toUtf8());
    for (const qsizetype piece : {frame.size(), qsizetype(1), qsizetype(4), qsizetype(5)}) {
        RawPeer peer(InstanceChannel::SocketPath(name));
        ASSERT_TRUE(peer.connected());
        for (qsizetype at = 0; at < frame.size(); at += piece) {
            ASSERT_TRUE(peer.Send(frame.mid(at, piece)));
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(peer.AnswerUntilClosed(), QByteArray("\x06")) << piece;
        ASSERT_TRUE(ProcessEventsUntil([&] { return !got.texts.isEmpty(); }));
        EXPECT_EQ(got.texts.takeFirst(), text);
    }

    // The sending side writes the same frame and takes only that byte as the answer.
    channel.Close();
    const QByteArray file = QFile::encodeName(InstanceChannel::SocketPath(name));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 5), 0);
    for (const char answer : {'\x06', '\x15'}) {
        bool sent = false;
        std::thread sender([&] { sent = platform::SendToRunningInstance(name, text, 5000); });
        const int connection = ::accept(listener, nullptr, nullptr);
        QByteArray received(frame.size() + 1, '\0');
        qsizetype have = 0;
        for (ssize_t n; have < frame.size() && (n = ::read(connection, received.data() + have, 4096)) > 0;)
            have += n;
        received.truncate(have);
        EXPECT_EQ(received, frame);
        ::write(connection, &answer, 1);
        sender.join();
        ::close(connection);
        EXPECT_EQ(sent, answer == '\x06');
    }
    ::close(listener);
}

// A peer that sends nothing, or announces a text longer than any link, holds up no one else
// and is dropped without an answer.
TEST_F(InstanceChannelTest, AStalledOrOversizedPeerHoldsUpNoOne) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name));
    Received got(channel);
    RawPeer silent(InstanceChannel::SocketPath(name));
    ASSERT_TRUE(silent.connected());
    RawPeer halfHead(InstanceChannel::SocketPath(name));
    ASSERT_TRUE(halfHead.connected() && halfHead.Send(QByteArray("\0\0", 2)));
    RawPeer oversized(InstanceChannel::SocketPath(name));
    ASSERT_TRUE(oversized.connected() && oversized.Send(Frame(64 * 1024 + 1, "x")));
    EXPECT_EQ(oversized.AnswerUntilClosed(), QByteArray());

    QProcess peer;
    peer.start(DV_INSTANCE_PEER, {"send", name, "dv://flat.id=7"});
    ASSERT_TRUE(ProcessEventsUntil([&] { return peer.state() == QProcess::NotRunning; }));
    EXPECT_EQ(peer.exitCode(), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !got.texts.isEmpty(); }));
    EXPECT_EQ(got.texts, QStringList{"dv://flat.id=7"});

    // Stalled peers are let go after five seconds.
    EXPECT_EQ(silent.AnswerUntilClosed(8000), QByteArray());
    EXPECT_EQ(halfHead.AnswerUntilClosed(2000), QByteArray());
    EXPECT_EQ(got.texts, QStringList{"dv://flat.id=7"});
}
