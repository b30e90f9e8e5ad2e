#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <functional>

namespace fb {
class Transaction;
}

// One row of VERSION: a program version (a*10000 + b*100 + c) published for a database
// version.
struct TVersionInfo {
    int AppVer = 0;
    int DbVer = 0;
    bool Critical = false;
    QString Note;
};

// The versions of one program that the central server published beyond the installed pair
// of program and database version, in the order they are installed: by program version,
// then database version. The main program decides on an update from it, the updater
// installs it.
class TVersionList {
public:
    TVersionList(fb::Transaction& tr, const QString& appCode, int appVer, int dbVer);

    // Reads the rows of the application code newer in program or database version; the row
    // of the installed pair only sets CurrentListed. A failure sets LoadFailed and goes to
    // OnLoadError, or to the error log when there is none.
    void Load();
    std::function<void(const std::exception&)> OnLoadError;

    const QList<TVersionInfo>& Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    const TVersionInfo& operator[](int i) const { return m_items.at(i); }
    bool HasCritical() const;
    bool CurrentListed() const { return m_currentListed; }
    bool LoadFailed() const { return m_loadFailed; }

private:
    fb::Transaction& m_tr;
    QString m_appCode;
    int m_appVer;
    int m_dbVer;
    QList<TVersionInfo> m_items;
    bool m_currentListed = false;
    bool m_loadFailed = false;
};
