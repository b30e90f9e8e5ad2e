/*
 * Reads from VERSION the rows of one application code that are newer than the running program or
 * database version, in program-version order, and records whether the running pair itself is
 * listed and whether reading failed. Each Load starts from cleared state, and the accessors give
 * only empty or false values until Load has run.
 */
#include "core/data/VersionList.h"

#include "core/base/ErrorLog.h"
#include "platform/Exceptions.h"

#include "firebird/Error.h"
#include "firebird/Query.h"

#include <algorithm>

TVersionList::TVersionList(fb::Transaction& tr, int dbVersion, int programVersion, const QString& appCode)
    : m_tr(tr), m_dbVersion(dbVersion), m_programVersion(programVersion), m_appCode(appCode) {}

void TVersionList::Load() {
    // Reset first so that a repeated Load never keeps the flags or rows of an earlier call; rows
    // read before a failure stay in m_items.
    m_currentListed = false;
    m_loadFailed = false;
    m_items.clear();
    try {
        // With program 10203 and database 5, the row (10300, 5) passes by APP_VER, (10100, 6)
        // passes by DB_VER, (10203, 5) is the running pair, and (10100, 5) is left out.
        fb::Query q(m_tr, QStringLiteral(
                              "SELECT * FROM VERSION WHERE APP_CODE=:APP_CODE AND (APP_VER>:APP_VER OR "
                              "DB_VER>:DB_VER OR (APP_VER=:APP_VER AND DB_VER=:DB_VER)) ORDER BY APP_VER"));
        q.setParam(QStringLiteral("APP_CODE"), m_appCode);
        q.setParam(QStringLiteral("APP_VER"), m_programVersion);
        q.setParam(QStringLiteral("DB_VER"), m_dbVersion);
        q.open();
        while (q.next()) {
            TVersionInfo v;
            v.AppVer = q.field(QStringLiteral("APP_VER")).asInt();
            v.DbVer = q.field(QStringLiteral("DB_VER")).asInt();
            // The running pair's row is not an item; it only marks the current version as listed.
            if (v.AppVer == m_programVersion && v.DbVer == m_dbVersion) {
                m_currentListed = true;
                continue;
            }
            v.Critical = q.field(QStringLiteral("CRITICAL")).asBool();
            v.Note = q.field(QStringLiteral("NOTE")).asString();
            m_items << v;
        }
    } catch (const fb::Error& e) {
        // Errors are logged, not rethrown, so callers must ask LoadFailed.
        m_loadFailed = true;
        WriteErrorLog(e);
    } catch (const Exception& e) {
        m_loadFailed = true;
        WriteErrorLog(e);
    }
}

// False on an empty list, which includes the list after a failed load.
bool TVersionList::HasCritical() const {
    return std::any_of(m_items.begin(), m_items.end(), [](const TVersionInfo& v) { return v.Critical; });
}
