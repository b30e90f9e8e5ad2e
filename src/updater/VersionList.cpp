/*
 * Reads the application code and the numeric file version from the version data of the main
 * program file in the given folder, logging and returning false on any exception.
 */
#include "updater/VersionList.h"

#include "updater/UpdateLog.h"
#include "updater/UpdateUtils.h"

#include "platform/FileVersionInfo.h"

#include <QDir>

namespace upd {

bool GetAppVersionInfo(const QString& appFolder, QString& appCode, int& appVersion) {
    try {
        TFileVersionInfo info;
        info.Load(QDir(appFolder).filePath(QStringLiteral("Dorvanta")));
        appCode = info.InternalName();
        // Zeroed before the conversion, so a throwing conversion leaves 0 rather than the caller's
        // old number, while appCode has already been overwritten.
        appVersion = 0;
        appVersion = FileVersionToNumber(info.FileVersion());
        return true;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("GetAppVersionInfo"));
        return false;
    }
}

} // namespace upd
