// The program opens some system libraries with their first use: a test of what the user gets
// when one cannot be loaded runs itself again in a child of the test program, whose loader
// finds an unloadable file of that name first (the loader's path is fixed at a process's start).
#pragma once

#include <QString>

namespace dvtest {

// True in the child, where the library cannot be loaded.
bool runsWithoutLibrary();

// Runs the current test in a child without the library `soname`; true when the test ran there
// and passed. `output` receives what the child printed.
bool runCurrentTestWithoutLibrary(const char* soname, QString* output);

} // namespace dvtest
