// The program opens some system libraries with their first use: a test of what the user gets
// when one cannot be loaded runs itself again in a child of the test program, whose loader
// finds an unloadable file of that name first (the loader's path is fixed at a process's start).
#pragma once

#include <QString>

namespace dvtest {

// True in the child, where the library cannot be loaded (or the ciphers are missing).
bool runsWithoutLibrary();

// Runs the current test in a child without the library `soname`; true when the test ran there
// and passed. `output` receives what the child printed.
bool runCurrentTestWithoutLibrary(const char* soname, QString* output);
// The same where OpenSSL finds none of its providers: the legacy ciphers (RC2) cannot be had,
// while the library itself loads (the test programs link it).
bool runCurrentTestWithoutLegacyCiphers(QString* output);

} // namespace dvtest
