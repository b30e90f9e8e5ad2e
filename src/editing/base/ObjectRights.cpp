/*
 * Reads and changes users' rights on records through the database. A stored procedure gives one
 * user's rights, and the record's own table gives its agent. Pending transfers live in
 * CHANGE_RIGHT rows together with the records' TO_AGENT_ID. Transfers go through
 * ChangeObjectsRights and then set RightsTransferPending. Undoing a take-over and clearing all of
 * a user's transfers both remove CHANGE_RIGHT rows and reset TO_AGENT_ID. The first does this with
 * two statements committed together; the second uses a script built per data class in chunks,
 * committed or rolled back as a whole.
 */
#include "editing/base/ObjectRights.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/SQLScriptHelper.h"
#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "editing/base/EditExceptions.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"

namespace {

// Ids per statement of the script: what the server accepts in one IN list.
constexpr int kChunk = 1500;

} // namespace

bool GetObjectRight(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id, TObjectRight& right) {
    // Reset first, so that a failed query or an empty result leaves all three rights false while
    // the data class and id are still filled in.
    right = TObjectRight();
    right.DataClass = dataClass;
    right.ObjectId = id;
    try {
        fb::Query q(tr, QStringLiteral("SELECT r.allow_full_view, r.allow_change_right, r.allow_edit FROM "
                                       "get_object_right(:DATA_CLASS, :OBJECT_ID, :DBUSER_ID) r"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), id);
        q.setParam(QStringLiteral("DBUSER_ID"), userId);
        q.open();
        // No row still counts as success: the rights stay false, but true is returned.
        if (q.next()) {
            right.AllowFullView = q.field(QStringLiteral("ALLOW_FULL_VIEW")).asInt() != 0;
            right.AllowChangeRight = q.field(QStringLiteral("ALLOW_CHANGE_RIGHT")).asInt() != 0;
            right.AllowEdit = q.field(QStringLiteral("ALLOW_EDIT")).asInt() != 0;
        }
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    return false;
}

int GetObjectAgentId(fb::Transaction& tr, DataClass dataClass, qint64 id) {
    const QString table = DataClassToTableName(dataClass);
    // An unknown data class has no table, so no query can be built for it.
    if (table.isEmpty())
        throw EAgentUnknown(QStringLiteral("Ошибка вычисления агента объекта."));
    // The table name comes from the program's own list.
    fb::Query q(tr, QStringLiteral("SELECT AGENT_ID FROM %1 WHERE ID=:OBJECT_ID").arg(table));
    q.setParam(QStringLiteral("OBJECT_ID"), id);
    q.open();
    // A missing row and an AGENT_ID of 0 both end as 0 and so raise the same error.
    const int agent = q.next() ? q.field(QStringLiteral("AGENT_ID")).asInt() : 0;
    if (agent == 0)
        throw EAgentUnknown(QStringLiteral("Ошибка вычисления агента объекта."));
    return agent;
}

int AddObjectRight(TObjectRights& rights, DataClass dataClass, bool allowFullView, bool allowChangeRight,
                   bool allowEdit, qint64 id) {
    rights.append({dataClass, id, allowFullView, allowChangeRight, allowEdit});
    // Index of the appended entry, e.g. 2 when the list already held two entries.
    return int(rights.size()) - 1;
}

bool TransferObjectsRights(fb::Transaction& tr, int giverId, int receiverId, const TChangeRights& changes,
                           bool commit) {
    if (!ChangeObjectsRights(tr, giverId, receiverId, changes, commit))
        return false;
    // Set only after success; a failed change leaves the mark as it was.
    RightsTransferPending = true;
    return true;
}

bool ChangeObjectRight(fb::Transaction& tr, int giverId, int receiverId, quint8 mode, bool commit, qint64 id,
                       DataClass dataClass) {
    TChangeRights changes;
    AddChangeRight(changes, dataClass, mode, id);
    return TransferObjectsRights(tr, giverId, receiverId, changes, commit);
}

void UndoObjectRightTake(fb::Transaction& tr, int userId, DataClass dataClass, qint64 id) {
    {
        fb::Query q(tr, QStringLiteral("DELETE FROM CHANGE_RIGHT WHERE DATA_CLASS=:DATA_CLASS and "
                                       "OBJECT_ID=:OBJECT_ID and AGENT_ID=:DBUSER_ID"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), id);
        q.setParam(QStringLiteral("DBUSER_ID"), userId);
        q.execute();
    }
    // The pending mark goes with the row, so that the record's agent keeps editing it; a transfer
    // still waiting for another user keeps it.
    if (const QString table = DataClassToTableName(dataClass); !table.isEmpty()) {
        // Guarded by TO_AGENT_ID<>0, so only marked records are written; the same id is bound
        // twice, once as ID and once as OBJECT_ID.
        fb::Query q(tr, QStringLiteral("UPDATE %1 SET TO_AGENT_ID=0 WHERE ID=:ID AND TO_AGENT_ID<>0 AND NOT EXISTS("
                                       "SELECT 1 FROM CHANGE_RIGHT c WHERE c.DATA_CLASS=:DATA_CLASS AND "
                                       "c.OBJECT_ID=:OBJECT_ID AND c.CHANGE_TYPE=1)")
                            .arg(table));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), id);
        q.execute();
    }
    // Both statements commit together; an exception before this point leaves the open transaction
    // to the caller.
    tr.commit();
}

QStringList ClearChangeRightsScript(fb::Transaction& tr, int userId) {
    QStringList lines;
    // The helper splits each id list into statements of at most kChunk ids.
    TSQLScriptHelper script(lines, kChunk);
    fb::Query q(tr, QStringLiteral("SELECT DATA_CLASS, list(OBJECT_ID) OBJECT_IDS FROM CHANGE_RIGHT WHERE "
                                   "agent_id=:DBUSER_ID GROUP BY 1"));
    q.setParam(QStringLiteral("DBUSER_ID"), userId);
    q.open();
    while (q.next()) {
        const int dataClass = q.field(QStringLiteral("DATA_CLASS")).asInt();
        // Only parsed numbers reach the script.
        TIdList ids;
        ids.SetCommaText(q.field(QStringLiteral("OBJECT_IDS")).asString());
        script.AddDeleteWhere(QStringLiteral("CHANGE_RIGHT"), dataClass, QStringLiteral("DATA_CLASS"),
                              QStringLiteral("OBJECT_ID"), ids.ids());
        const QString table = DataClassToTableName(DataClass(dataClass));
        // The record update is added only for data classes 1 to 13 that have a table; any other
        // class gets only the CHANGE_RIGHT delete.
        if (dataClass > 0 && dataClass <= 13 && !table.isEmpty())
            script.AddUpdate(table, ids.ids(), QStringLiteral("ID"), QStringLiteral("TO_AGENT_ID=0"));
    }
    return lines;
}

void ClearChangeRights(fb::Transaction& tr, int userId) {
    try {
        const QStringList lines = ClearChangeRightsScript(tr, userId);
        // No pending transfers: nothing runs and nothing is committed.
        if (lines.isEmpty())
            return;
        fb::ScriptRunner(tr).run(lines.join(u'\n'));
        tr.commit();
    } catch (...) {
        // Rolls back only a transaction that is still active, then rethrows so the caller sees the
        // failure.
        if (tr.isActive())
            TDM::rollbackQuietly(tr);
        throw;
    }
}
