#pragma once

#include <QString>

class QWidget;

// The running program as its version block names it, read once at start-up.
struct TProgramVersion {
    QString AppCode; // InternalName: the program's code in VERSION and in log uploads
    int Number = 0;  // a*10000 + b*100 + c of FileVersion "a.b.c.d"
};
TProgramVersion& ProgramVersion();

// The executables beside each other in ProgramFolder.
extern const QString MainProgramFileName;
extern const QString UpdaterFileName;

// "a.b.c.d" as a*10000 + b*100 + c: each part weighs a hundredth of the one before it, so
// the build number and any further part weigh nothing. Raises EConvertError for a part
// that is not a number and ERangeError for a number beyond an integer.
int ProgramVersionNumber(const QString& fileVersion);

// Reads the version block of the main program in ProgramFolder into ProgramVersion();
// false after writing the error log.
bool LoadProgramVersion();

// What the data module answers about VERSION (TDM::CheckForUpdates).
struct TUpdateCheck {
    bool NewerExists = false;
    bool CurrentListed = true;
    bool Critical = false;
};

// Decides on the update after the login from what the data module answers: forced when the
// running pair is not listed or a newer version is critical, offered when a newer one
// exists. When the user updates, the managed windows close first (one that refuses holds an
// offered update back, not a forced one), then the application is asked to quit and the
// updater is started; true when the program is ending.
bool CheckForUpdateAndRun(QWidget* mainWindow);
bool CheckForUpdateAndRun(QWidget* mainWindow, const TUpdateCheck& check);
// Starts the updater, the login handed over when there is one, and ends the program.
void StartUpdaterAndQuit(const QString& login, const QString& password);
