/*
 * Reads from the VERSION table the versions of one program that are newer than the installed pair
 * of program and database version, keeping them in install order and noting whether the installed
 * pair itself has a row. Each Load replaces the list and both flags. A failure leaves the list
 * empty and is reported through the caller's handler or the error log.
 */
#include "core/base/VersionList.h"

#include "core/base/ErrorLog.h"
#include "firebird/Query.h"

#include <algorithm>

// m_tr is a reference, so the transaction must outlive the list.
TVersionList::TVersionList(fb::Transaction& tr, const QString& appCode, int appVer, int dbVer)
    : m_tr(tr), m_appCode(appCode), m_appVer(appVer), m_dbVer(dbVer) {}

void TVersionList::Load() {
    m_currentListed = false;
    m_loadFailed = false;
    m_items.clear();
    try {
        // A row is read when either version is higher, or when both equal the installed pair. With
        // 20301/57 installed, 20400/57 and 20200/58 are listed, and 20301/57 only sets
        // m_currentListed.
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
                m_currentListed = true;
                continue;
            }
            v.Critical = q.field(QStringLiteral("CRITICAL")).asInt() != 0;
            v.Note = q.field(QStringLiteral("NOTE")).asString();
            m_items << v;
        }
        q.close();
    } catch (const std::exception& e) {
        m_loadFailed = true;
        // Rows read before the error are dropped, so a failed load never leaves a partial list.
        m_items.clear();
        if (OnLoadError)
            OnLoadError(e);
        else
            WriteErrorLog(e);
    }
}

bool TVersionList::HasCritical() const {
    return std::any_of(m_items.begin(), m_items.end(), [](const TVersionInfo& v) { return v.Critical; });
}
