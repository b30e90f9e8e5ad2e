#pragma once

#include <QString>

namespace upd {

// The application code (InternalName) and the program version number (FileVersion) of
// the main program "Dorvanta" in the folder. False, after a log entry, when the file,
// its version block or a number of its version is missing.
bool GetAppVersionInfo(const QString& appFolder, QString& appCode, int& appVersion);

} // namespace upd
