// Dorvanta: the subsystems above the core plug their windows and services in (PlugSubsystems.cpp,
// which the tests of the whole program share); the core runs the program.
#include "app/PlugSubsystems.h"
#include "core/ui/ProgramEntry.h"

int main(int argc, char** argv) {
    PlugSubsystemsIntoCore();
    return RunDorvanta(argc, argv);
}
