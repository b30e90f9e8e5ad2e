#pragma once

// Plugs the subsystems that stand above the core into it: their windows, services and hooks
// (SetFormFactories, SetMainServices and the hooks of each). The program calls it once before
// its start-up; a test of the whole program calls it to run the program as it ships.
void PlugSubsystemsIntoCore();
