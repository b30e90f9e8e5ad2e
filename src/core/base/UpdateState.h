// What the updater leaves in the ini file for the next start, read by both programs.
#pragma once

#include <QString>

// The ini section of the update state.
inline const QString UpdateIniSection = QStringLiteral("Update");
// A database backup that must be restored at the next start of the main program.
inline const QString PendingDbBackupKey = QStringLiteral("LastDbBackupFile");
// The backup folder of a program package whose installation did not finish: until the
// updater has restored it, the program folder may hold files of two versions.
inline const QString AppPackageBackupKey = QStringLiteral("AppPackageBackup");
