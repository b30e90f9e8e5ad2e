#pragma once

#include <QString>

#include <vector>

namespace fb {
class Transaction;
}

namespace upd {

// The application code (InternalName) and the program version number (FileVersion) of
// the main program "Dorvanta" in the folder. False, after a log entry, when the file,
// its version block or a number of its version is missing.
bool GetAppVersionInfo(const QString& appFolder, QString& appCode, int& appVersion);

// One row of VERSION.
struct TVersionInfo {
    int AppVer = 0;
    int DbVer = 0;
    quint8 Critical = 0;
    QString Note;
};

// The versions newer than the installed pair, in the order they are installed: by
// program version, then database version.
class TVersionList {
public:
    TVersionList(fb::Transaction& tr, const QString& appCode, int appVer, int dbVer);

    // Reads the list; a failure sets LoadFailed and is logged.
    void Load();

    const std::vector<TVersionInfo>& Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    const TVersionInfo& operator[](int i) const { return m_items.at(size_t(i)); }

    // The installed pair itself is listed in VERSION.
    bool CurrentFound() const { return m_currentFound; }
    bool LoadFailed() const { return m_loadFailed; }

private:
    fb::Transaction& m_tr;
    QString m_appCode;
    int m_appVer;
    int m_dbVer;
    std::vector<TVersionInfo> m_items;
    bool m_currentFound = false;
    bool m_loadFailed = false;
};

} // namespace upd
