#pragma once

#include <QString>

#include <functional>

class TfmDorvantaMain;

namespace platform {
class InstanceChannel;
}

// The name under which the running program holds its single-instance lock and listens for
// a second start; the updater waits until nothing holds it.
extern const QString InstanceName;

// What a program built on the entry routine may add before the start-up runs: tests watch
// the running instance through it.
struct TProgramEntryHooks {
    std::function<void(TfmDorvantaMain& mainWindow, platform::InstanceChannel& channel)> created;
};

// The program's main: "-autorun" as the first parameter ends at once; a second start hands
// its first parameter (an object link, or nothing) to the running program and ends;
// otherwise the main window runs the program. The process's exit status.
int RunDorvanta(int argc, char** argv, const TProgramEntryHooks& hooks = {});
