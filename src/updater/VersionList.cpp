#include "updater/VersionList.h"

#include "updater/UpdateLog.h"
#include "updater/UpdateUtils.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/FileVersionInfo.h"

#include <QDir>

namespace upd {

bool GetAppVersionInfo(const QString& appFolder, QString& appCode, int& appVersion) {
    try {
        TFileVersionInfo info;
        info.Load(QDir(appFolder).filePath(QStringLiteral("Dorvanta")));
        appCode = info.InternalName();
        appVersion = 0;
        appVersion = FileVersionToNumber(info.FileVersion());
        return true;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("GetAppVersionInfo"));
        return false;
    }
}

TVersionList::TVersionList(fb::Transaction& tr, const QString& appCode, int appVer, int dbVer)
    : m_tr(tr), m_appCode(appCode), m_appVer(appVer), m_dbVer(dbVer) {}

void TVersionList::Load() {
    m_currentFound = false;
    m_loadFailed = false;
    m_items.clear();
    try {
        fb::Query q(m_tr, QStringLiteral(
                              "SELECT * FROM VERSION WHERE APP_CODE=:APP_CODE AND "
                              "(APP_VER>:APP_VER OR DB_VER>:DB_VER OR (APP_VER=:APP_VER AND DB_VER=:DB_VER)) "
                              "ORDER BY APP_VER, DB_VER"));
        q.setParam(QStringLiteral("APP_CODE"), m_appCode);
        q.setParam(QStringLiteral("APP_VER"), m_appVer);
        q.setParam(QStringLiteral("DB_VER"), m_dbVer);
        q.open();
        while (q.next()) {
            TVersionInfo v;
            v.AppVer = q.field(QStringLiteral("APP_VER")).asInt();
            v.DbVer = q.field(QStringLiteral("DB_VER")).asInt();
            if (v.AppVer == m_appVer && v.DbVer == m_dbVer) {
                m_currentFound = true;
                continue;
            }
            v.Critical = quint8(q.field(QStringLiteral("CRITICAL")).asInt());
            v.Note = q.field(QStringLiteral("NOTE")).asString();
            m_items.push_back(v);
        }
        q.close();
    } catch (const std::exception& e) {
        m_loadFailed = true;
        WriteLog(QString(), &e, QStringLiteral("TVersionList.Load"));
    }
}

} // namespace upd
