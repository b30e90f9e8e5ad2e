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
#include <functional>
#include <sys/stat.h>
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
