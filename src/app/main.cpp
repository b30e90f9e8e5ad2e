// Dorvanta: the subsystems above the core plug their windows and services in (PlugSubsystems.cpp,
// which the tests of the whole program share); the core runs the program.
#include "app/PlugSubsystems.h"
#include "core/ui/ProgramEntry.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // The map window's browser shares the application's OpenGL contexts, which must be said
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PlugSubsystemsIntoCore();
    return RunDorvanta(argc, argv);
}
