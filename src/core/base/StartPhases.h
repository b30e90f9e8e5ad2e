#pragma once

// The phases of the program's start, for the start benchmark: with DV_START_PHASES set in
// the environment, each mark writes one line to the standard error,
//   phase NAME MONOTONIC_NS PROCESS_CPU_NS
// (the system's monotonic clock and the processor time of the whole process). Without it a
// mark does nothing.
void MarkStartPhase(const char* name);

// DV_EXIT_AT_LOGIN set: the program ends as soon as its login dialog is on screen.
bool ExitAtLogin();
