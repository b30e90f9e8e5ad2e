// One-line operations on records: notes, marks, state, deletions and the newest edit.
#include "core/data/Data.h"

#include "core/data/DataInternal.h"

#include "firebird/RowWriter.h"

using namespace DataInternal;

namespace {

// Local time, used for the edit and deactivation stamps and for DELETE_DATA rows.
QDateTime now() {
    return QDateTime::currentDateTime();
}

} // namespace

// The note comes from a procedure named after the class table, GET_<table>_NOTE. RecordTable
// throws before any statement is built when the class code has no table. The result is empty when
// the procedure returns no row.
QString TDM::GetObjectNote(int dataClass, qint64 id) {
    fb::Query q(DBTransaction,
                u"SELECT note_str FROM GET_"_qs + RecordTable(dataClass) + u"_NOTE(:ID, :DBUSER_ID)"_qs);
    q.setParam(QStringLiteral("ID"), id);
    q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
    q.open();
    return q.next() ? q.field(QStringLiteral("NOTE_STR")).asString() : QString();
}

// The LEFT JOIN on 1=1 keeps the commerce row even when the note procedure returns nothing, which
// gives a null note. An unknown commerce id returns no row and yields an empty string.
QString TDM::GetCommerceNote(qint64 id) {
    return read(
        QStringLiteral("SELECT cn.note_str FROM commerce C LEFT JOIN get_commerce_note(c.id, :DBUSER_ID) cn "
                       "ON 1=1 WHERE C.ID=:ID"),
        QString(), [&](fb::Query& q) {
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("ID"), id);
            q.open();
            return q.next() ? q.field(QStringLiteral("NOTE_STR")).asString() : QString();
        });
}

// A comment counts when it is unread, was not written by the user, and is either addressed to him
// or sits on his own record with no addressee (to_agent_id 0). ROWS 1 stops at the first match.
bool TDM::HasUnreadComments() {
    return run(
        DBUpdateTransaction, false,
        QStringLiteral("SELECT m.id FROM OBJECT_COMMENT m JOIN OBJECT oa ON oa.data_class=m.data_class and "
                       "oa.object_id=m.object_id WHERE m.viewed=0 and m.AGENT_ID<>:DBUSER_ID and "
                       "((oa.agent_id=:DBUSER_ID and m.to_agent_id=0) or (m.to_agent_id=:DBUSER_ID)) ROWS 1"),
        false, [](fb::Query& q) {
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.open();
            return q.next();
        });
}

// Clears both active flags, sets active_not, and stamps DEACTIVATE_DT with the same time as
// EDIT_DT. With commitNow false the change stays open on DBUpdateTransaction until a later commit.
// An unknown class is logged and gives false.
bool TDM::DeactivateObject(int dataClass, bool commitNow, qint64 id) {
    const QString table = RecordTableOrLog(dataClass);
    if (table.isEmpty())
        return false;
    return run(
        DBUpdateTransaction, commitNow,
        u"UPDATE "_qs + table +
            u" SET active_sale=0, active_rent=0, active_not=1, EDIT_DT=:EDIT_DT, DEACTIVATE_DT=:EDIT_DT, "
            "EDIT_AGENT_ID=:DBUSER_ID, LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE ID=:ID"_qs,
        false, [&](fb::Query& q) {
            q.setParam(QStringLiteral("EDIT_DT"), now());
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalChanged);
            q.setParam(QStringLiteral("ID"), id);
            q.execute();
            return true;
        });
}

// Changes only the edit stamp, editor and change type, so the row is seen as locally changed.
bool TDM::TouchObject(int dataClass, qint64 id) {
    const QString table = RecordTableOrLog(dataClass);
    if (table.isEmpty())
        return false;
    return write(u"UPDATE "_qs + table +
                     u" SET EDIT_DT=:EDIT_DT, EDIT_AGENT_ID=:DBUSER_ID, LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE "
                     "WHERE ID=:ID"_qs,
                 false, [&](fb::Query& q) {
                     q.setParam(QStringLiteral("EDIT_DT"), now());
                     q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
                     q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalChanged);
                     q.setParam(QStringLiteral("ID"), id);
                     q.execute();
                     return true;
                 });
}

// Removes every notice of the given type for one record; a record with none is left unchanged.
bool TDM::DeleteObjectNotice(int dataClass, int noticeType, qint64 id) {
    return write(
        QStringLiteral("DELETE FROM OBJECT_NOTICE WHERE DATA_CLASS=:DATA_CLASS and OBJECT_ID=:OBJECT_ID and "
                       "NOTICE_TYPE=:NOTICE_TYPE"),
        false, [&](fb::Query& q) {
            q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
            q.setParam(QStringLiteral("OBJECT_ID"), id);
            q.setParam(QStringLiteral("NOTICE_TYPE"), noticeType);
            q.execute();
            return true;
        });
}

// Not tied to one record: every row of the class table owned by the current user gets the same
// access list, and its EDIT_DT moves one second forward.
bool TDM::SetAccessAgentIds(int dataClass, const QString& accessAgentIds) {
    const QString table = RecordTableOrLog(dataClass);
    if (table.isEmpty())
        return false;
    return write(
        u"UPDATE "_qs + table +
            u" SET ACCESS_AGENT_IDS=:ACCESS_AGENT_IDS, EDIT_DT=dateadd(1 second to EDIT_DT), "
            "EDIT_AGENT_ID=:DBUSER_ID, LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE AGENT_ID=:DBUSER_ID"_qs,
        false, [&](fb::Query& q) {
            q.setParam(QStringLiteral("ACCESS_AGENT_IDS"), accessAgentIds);
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalChanged);
            q.execute();
            return true;
        });
}

// MATCHING keeps one mark per user and record; a repeated call replaces the colour instead of
// adding a row.
bool TDM::SetObjectMarkColor(int dataClass, int color, qint64 id) {
    return write(
        QStringLiteral("UPDATE OR INSERT INTO OBJECT_MARK (AGENT_ID, DATA_CLASS, OBJECT_ID, MARK_COLOR) "
                       "VALUES (:AGENT_ID, :DATA_CLASS, :OBJECT_ID, :MARK_COLOR) "
                       "MATCHING (AGENT_ID, DATA_CLASS, OBJECT_ID)"),
        false, [&](fb::Query& q) {
            q.setParam(QStringLiteral("AGENT_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
            q.setParam(QStringLiteral("OBJECT_ID"), id);
            q.setParam(QStringLiteral("MARK_COLOR"), color);
            q.execute();
            return true;
        });
}

// Walks classes 1 to 13 without 12 and removes rows never edited (edit_dt null) that belong to the
// current user, to users without local access, or to blocked users. Any Exception or fb::Error
// rolls back every class deleted so far; other exception types are not caught here.
void TDM::DeleteUnsavedRecords() {
    try {
        for (int dataClass = 1; dataClass <= 13; ++dataClass) {
            if (dataClass == 12)
                continue;
            // RecordTable throws EInvalidArgument for a class in this range with no table, which
            // ends the walk and rolls everything back.
            fb::Query q(
                DBUpdateTransaction,
                u"DELETE FROM "_qs + RecordTable(dataClass) +
                    u" m WHERE m.edit_dt is null and m.agent_id in "
                    "(SELECT id FROM DBUSER u WHERE u.ID =:DBUSER_ID or u.local_access = 0 or u.blocked = 1)"_qs);
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.execute();
        }
        DBUpdateTransaction.commit();
    } catch (const Exception& e) {
        rollbackQuietly(DBUpdateTransaction);
        WriteErrorLog(e);
    } catch (const fb::Error& e) {
        rollbackQuietly(DBUpdateTransaction);
        WriteErrorLog(e);
    }
}

// For each page, the DELETE_DATA entry is written before the delete on the same transaction, with
// no commit. The returned count adds up the rows each page deleted. An unknown class throws before
// any work.
qint64 TDM::DeleteObjectsByIds(fb::Transaction& tr, int dataClass, const QString& ids) {
    const QString table = RecordTable(dataClass);
    TIdList list(false);
    list.SetCommaText(ids);
    qint64 deleted = 0;
    for (int page = 1;; ++page) {
        const QString pageText = list.GetPageText(page, kIdPage);
        if (pageText.isEmpty())
            break;
        AddDeleteData(tr, table, pageText, CurrentUser().AgencyId, CurrentUser().Id, false);
        QString sql = u"DELETE FROM "_qs + table + u" m  WHERE m.ID IN ([IDS])"_qs;
        // [IDS] is replaced with the page's comma text, for example "3,8,11".
        sql.replace(QStringLiteral("[IDS]"), pageText, Qt::CaseInsensitive);
        fb::Query q(tr, sql);
        deleted += q.execute();
    }
    return deleted;
}

// The ids are stored with '|' instead of ','; for example "4,9" becomes "4|9". The commit is made
// only when asked for.
void AddDeleteData(fb::Transaction& tr, const QString& tableName, const QString& ids, int agencyId,
                   int agentId, bool commit) {
    fb::insertRow(tr, QStringLiteral("DELETE_DATA"),
                  {{QStringLiteral("AGENCY_ID"), agencyId},
                   {QStringLiteral("AGENT_ID"), agentId},
                   {QStringLiteral("DATA_TABLE"), tableName},
                   {QStringLiteral("DATA_IDS"), QString(ids).replace(u',', u'|')},
                   {QStringLiteral("EDIT_DT"), now()},
                   {QStringLiteral("LOCAL_CHANGE_TYPE"), kLocalInserted}});
    if (commit)
        tr.commit();
}

// The procedure's output field LAST_EDIT_DT is read right after execute.
QDateTime TDM::GetLastEditDate() {
    return run(DBUpdateTransaction, false, QStringLiteral("EXECUTE PROCEDURE GET_LAST_EDIT_DT(:DBUSER_ID)"),
               QDateTime(), [](fb::Query& q) {
                   q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
                   q.execute();
                   return q.field(QStringLiteral("LAST_EDIT_DT")).asDateTime();
               });
}
