/*
 * Holds the synchronisation state the core shares before the synchronisation client plugs in:
 * program-wide atomic flags, the transfer batch sizes behind a mutex, and the fixed list of
 * synchronised tables. That list drives two things: the reset of local change marks, done in one
 * transaction that is committed or released, and the check for rows waiting to be uploaded. The
 * check unions one SELECT per table into a single query that is built once. HasUnpublishedChanges
 * reads the flags before it runs that query.
 */
#include "core/base/SyncServices.h"

#include "core/base/ErrorLog.h"
#include "platform/Exceptions.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <mutex>

std::atomic<bool> ServerUnreachable{false};
std::atomic<bool> PublicLevelsChanged{false};
std::atomic<bool> ExcelTemplatesChanged{false};
std::atomic<bool> RightsTransferPending{false};

namespace {
// Guards all three batch sizes together, so a reader never sees sizes mixed from two settings.
// Until a setter runs, parts holds the struct defaults 100/1000/1500, the same as the non-slow
// setting.
std::mutex partsMutex;
TTransferParts parts;
} // namespace

TTransferParts TransferParts() {
    std::lock_guard lock(partsMutex);
    // Returns a copy taken under the lock, so the caller keeps consistent sizes after the lock is
    // released.
    return parts;
}

void SetSlowInternetParts(bool slow) {
    std::lock_guard lock(partsMutex);
    parts = slow ? TTransferParts{50, 100, 300} : TTransferParts{100, 1000, 1500};
}

void SetTransferParts(int send, int small, int medium) {
    std::lock_guard lock(partsMutex);
    // A value of 0 or less keeps the current size, so SetTransferParts(0, 500, 0) changes only
    // Small.
    if (send > 0)
        parts.Send = send;
    if (small > 0)
        parts.Small = small;
    if (medium > 0)
        parts.Medium = medium;
}

const QStringList& SyncTableNames() {
    // A function-local static, built on the first call; C++ makes that first initialisation happen
    // once even with several threads.
    static const QStringList names{
        QStringLiteral("COMMERCE"),         QStringLiteral("COMMERCE_DEMAND"),   QStringLiteral("FLAT"),
        QStringLiteral("FLAT_DEMAND"),      QStringLiteral("HOUSE"),             QStringLiteral("HOUSE_DEMAND"),
        QStringLiteral("GARAGE"),           QStringLiteral("GARAGE_DEMAND"),     QStringLiteral("LAND"),
        QStringLiteral("LAND_DEMAND"),      QStringLiteral("CONTACT"),           QStringLiteral("COMPANY"),
        QStringLiteral("OBJECT_FILE"),      QStringLiteral("OBJECT_WEBLINK"),    QStringLiteral("OBJECT_PHOTO"),
        QStringLiteral("OBJECT_LAW_DOC"),   QStringLiteral("BUILDING_SCHEME"),   QStringLiteral("BUILDING_FLOOR"),
        QStringLiteral("AUTO_MATCH_SWITCH"), QStringLiteral("AUTO_MATCH_OBJECT"), QStringLiteral("AUTO_MATCH_SPAM"),
        QStringLiteral("OBJECT_COMMENT"),   QStringLiteral("OBJECT_FROM_OWN"),   QStringLiteral("CHANGE_DATA"),
        QStringLiteral("DELETE_DATA"),      QStringLiteral("OBJECT_VIEW")};
    return names;
}

bool IsSyncTable(const QString& tableName) {
    return SyncTableNames().contains(tableName, Qt::CaseInsensitive);
}

void ResetTableLocalChanges(fb::Transaction& tr, const QString& table) {
    // Only marked rows (LOCAL_CHANGE_TYPE > 0) are rewritten, so rows already in step are not
    // touched.
    fb::Query q(tr, u"UPDATE "_qs + table + u" SET LOCAL_CHANGE_TYPE=0 WHERE LOCAL_CHANGE_TYPE>0"_qs);
    q.execute();
}

bool ResetLocalChanges(fb::Transaction& tr) {
    // Shared by both catch branches: the transaction is released only while it is still active,
    // then the error is logged.
    auto fail = [&](const std::exception& e) {
        if (tr.isActive())
            tr.release();
        WriteErrorLog(e);
        return false;
    };
    try {
        // The first table that fails stops the loop, so no commit happens and none of the resets
        // are kept.
        for (const QString& table : SyncTableNames())
            ResetTableLocalChanges(tr, table);
        tr.commit();
        return true;
    } catch (const fb::Error& e) {
        return fail(e);
    } catch (const Exception& e) {
        return fail(e);
    }
}

bool HasLocalChanges(fb::Transaction& tr, int userId) {
    // Every synchronised table but the three read apart below, through its check view.
    static const QStringList viewed{
        QStringLiteral("COMMERCE"),        QStringLiteral("COMMERCE_DEMAND"),   QStringLiteral("FLAT"),
        QStringLiteral("FLAT_DEMAND"),     QStringLiteral("HOUSE"),             QStringLiteral("HOUSE_DEMAND"),
        QStringLiteral("GARAGE"),          QStringLiteral("GARAGE_DEMAND"),     QStringLiteral("LAND"),
        QStringLiteral("LAND_DEMAND"),     QStringLiteral("CONTACT"),           QStringLiteral("COMPANY"),
        QStringLiteral("OBJECT_FILE"),     QStringLiteral("OBJECT_WEBLINK"),    QStringLiteral("OBJECT_PHOTO"),
        QStringLiteral("OBJECT_LAW_DOC"),  QStringLiteral("BUILDING_SCHEME"),   QStringLiteral("BUILDING_FLOOR"),
        QStringLiteral("AUTO_MATCH_SWITCH"), QStringLiteral("AUTO_MATCH_OBJECT"), QStringLiteral("AUTO_MATCH_SPAM"),
        QStringLiteral("OBJECT_COMMENT"),  QStringLiteral("OBJECT_VIEW")};
    // Built once and kept for every later call. Each viewed table gives "SELECT ID FROM
    // V_CHECK_<table> WHERE AGENT_ID=:DBUSER_ID and LOCAL_CHANGE_TYPE > 0". OBJECT_FROM_OWN is
    // read from its table, CHANGE_DATA and DELETE_DATA through their check views, and the branches
    // are joined by UNION.
    static const QString sql = [] {
        const QString where = QStringLiteral(" WHERE AGENT_ID=:DBUSER_ID and LOCAL_CHANGE_TYPE > 0");
        QStringList branches;
        for (const QString& table : viewed)
            branches << u"SELECT ID FROM V_CHECK_"_qs + table + where;
        branches << u"SELECT ID FROM OBJECT_FROM_OWN"_qs + where;
        branches << u"SELECT ID FROM V_CHECK_CHANGE_DATA"_qs + where;
        branches << u"SELECT ID FROM V_CHECK_DELETE_DATA"_qs + where;
        // ROWS 1 at the end asks for a single row, because one marked row is enough to answer.
        return branches.join(u"\nUNION "_qs) + u"\nROWS 1"_qs;
    }();
    try {
        fb::Query q(tr, sql);
        q.setParam(QStringLiteral("DBUSER_ID"), userId);
        q.open();
        // True only when a row came back and its ID is above 0.
        return q.next() && q.field(0).asInt64() > 0;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

bool HasUnpublishedChanges(fb::Transaction& tr, int userId) {
    // The flags are read first, so no query runs while any of them is set. RightsChanged refers to
    // the same object as RightsTransferPending.
    if (PublicLevelsChanged || ExcelTemplatesChanged || RightsChanged)
        return true;
    return HasLocalChanges(tr, userId);
}
