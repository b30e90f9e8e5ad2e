#pragma once

#include <QList>
#include <QString>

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

// The versions of one program that the central server published beyond the running pair
// of program and database version, from which the update check decides.
class TVersionList {
public:
    TVersionList(fb::Transaction& tr, int dbVersion, int programVersion, const QString& appCode);

    // Reads the rows of the application code newer in program or database version, in
    // order of program version; the row of the running pair only sets CurrentListed.
    void Load();

    const QList<TVersionInfo>& Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    bool HasCritical() const;
    bool CurrentListed() const { return m_currentListed; }
    bool LoadFailed() const { return m_loadFailed; }

private:
    fb::Transaction& m_tr;
    int m_dbVersion;
    int m_programVersion;
    QString m_appCode;
    QList<TVersionInfo> m_items;
    bool m_currentListed = false;
    bool m_loadFailed = false;
};
