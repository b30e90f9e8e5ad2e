// dv_instance_peer hold NAME      takes the lock, prints "held" and waits to be killed
// dv_instance_peer send NAME TEXT hands TEXT over; exit status 0 when it was taken
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "hold") {
        platform::SingleInstanceLock lock(args[2]);
        if (!lock.TryAcquire())
            return 2;
        std::puts("held");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    if (args.size() >= 4 && args[1] == "send")
        return platform::SendToRunningInstance(args[2], args[3]) ? 0 : 1;
    return 3;
}
