#include "core/ui/ProgramEntry.h"

#include "core/base/ObjectLink.h"
#include "core/base/StartPhases.h"
#include "core/ui/Application.h"
#include "core/ui/MainWindow.h"
#include "core/ui/SignalExit.h"
#include "firebird/EngineSignals.h"
#include "platform/TerminationSignals.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

const QString InstanceName = QStringLiteral("Dorvanta");

int RunDorvanta(int argc, char** argv, const TProgramEntryHooks& hooks) {
    MarkStartPhase("main");
    if (argc > 1 && QString::fromLocal8Bit(argv[1]).toLower() == u"-autorun")
        return 0;

    // Held for the whole run, the shut-down of the main window included.
    platform::SingleInstanceLock lock(InstanceName);
    if (!lock.TryAcquire()) {
        if (!platform::SingleInstanceLock::IsRunning(InstanceName)) {
            std::fputs(
                "Dorvanta: the mark of the running program cannot be made in the user's runtime folder\n",
                stderr);
            return 1;
        }
        // Another start: the running program comes up and opens the link; this one ends.
        QCoreApplication app(argc, argv);
        const QStringList args = QCoreApplication::arguments();
        const QString first = args.value(1);
        platform::SendToRunningInstance(InstanceName, TDVLinkParser::IsLink(first) ? first : QString());
        return 0;
    }

    DVApplication app(argc, argv);
    MarkStartPhase("application");
    platform::InstanceChannel channel;
    channel.Listen(InstanceName);
    TfmDorvantaMain mainWindow(QCoreApplication::arguments(), QCoreApplication::applicationFilePath());
    MarkStartPhase("main window made");
    QObject::connect(&channel, &platform::InstanceChannel::received, &mainWindow, &TfmDorvantaMain::HandOver);
    if (hooks.created)
        hooks.created(mainWindow, channel);
    // From here on SIGTERM, SIGINT and SIGHUP end the program as its exit does.
    fb::settleEngineSignalHandlers();
    const auto signalWatch = EndProgramOnSignals(&mainWindow);
    if (!mainWindow.Start())
        return 0;
    mainWindow.show();
    return app.exec();
}
