/*
 * Reads and changes per-record rights through database procedures, inside a transaction the caller
 * supplies. It also keeps the process-wide set of replaceable list services. Each query function
 * catches std::exception, writes it to the error log, and reports failure as false or
 * TEditAccess::None instead of throwing. Result lists are cleared before the query, so after a
 * failure they can still hold rows read before the error.
 */
#include "framework/objects/ObjectServices.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/Data.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <exception>

namespace {

// A function-local static, so the default services exist on first use, before any setter runs.
TObjectListServices& services() {
    static TObjectListServices s;
    return s;
}

// Reads the current row by column name, and any nonzero flag counts as granted. The data class is
// passed in because the plain rights query does not select it.
TObjectRight readRight(const fb::Query& q, DataClass dataClass) {
    TObjectRight r;
    r.DataClass = dataClass;
    r.ObjectId = q.field(QStringLiteral("OBJECT_ID")).asInt64();
    r.AllowFullView = q.field(QStringLiteral("ALLOW_FULL_VIEW")).asInt() != 0;
    r.AllowChangeRight = q.field(QStringLiteral("ALLOW_CHANGE_RIGHT")).asInt() != 0;
    r.AllowEdit = q.field(QStringLiteral("ALLOW_EDIT")).asInt() != 0;
    return r;
}

// One right of one record; false (logged) when the query fails.
bool objectRight(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id, const QString& column) {
    // The column name is spliced into the SQL text; the calls in this file pass only fixed column
    // names.
    try {
        fb::Query q(tr, QStringLiteral("SELECT ") + column +
                            QStringLiteral(" FROM get_object_right(:DATA_CLASS, :OBJECT_ID, :DBUSER_ID)"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), id);
        q.setParam(QStringLiteral("DBUSER_ID"), userId);
        q.open();
        // No row means no right. Column 0 is read because the select has exactly one column.
        return q.next() && q.field(0).asInt() != 0;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    return false;
}

} // namespace

int AddChangeRight(TChangeRights& changes, DataClass dataClass, quint8 mode, qint64 id) {
    changes.append({dataClass, id, mode});
    // The index of the entry just appended; the first entry gets 0.
    return int(changes.size()) - 1;
}

QString ChangeRightsText(const TChangeRights& changes) {
    QStringList items;
    for (const TChangeRight& c : changes)
        items << QStringLiteral("%1=%2=%3").arg(c.DataClass).arg(c.ObjectId).arg(c.Mode);
    // Entries are joined with "|", and an empty list joins to an empty string.
    return items.join(u'|');
}

bool GetObjectsRights(TObjectRights& rights, fb::Transaction& tr, DataClass dataClass, const TIdList& ids,
                      int userId) {
    rights.clear();
    try {
        fb::Query q(tr, QStringLiteral("SELECT r.object_id, r.allow_full_view, r.allow_change_right, r.allow_edit "
                                       "FROM get_objects_rights(:DATA_CLASS, :OBJECT_IDS, :DBUSER_ID) r"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
        // All ids go as one comma-separated text parameter, which the procedure splits.
        q.setParam(QStringLiteral("OBJECT_IDS"), ids.GetCommaText());
        q.setParam(QStringLiteral("DBUSER_ID"), userId);
        q.open();
        while (q.next())
            rights.append(readRight(q, dataClass));
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    return false;
}

bool GetRelatedObjectsRights(TObjectRights& rights, fb::Transaction& tr, DataClass dataClass, const QString& ids,
                             int userId, int relationFlag) {
    rights.clear();
    try {
        // The LEFT JOIN ON 1=1 keeps every related record, even when the rights procedure returns
        // no row for it.
        fb::Query q(tr, QStringLiteral("SELECT o.data_class, o.object_id, r.allow_full_view, r.allow_change_right, "
                                       "r.allow_edit FROM get_object_relations(:DATA_CLASS, :OBJECT_IDS, :FLAG) o "
                                       "LEFT JOIN get_object_right(o.data_class, o.object_id, :DBUSER_ID) r ON 1=1"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
        q.setParam(QStringLiteral("OBJECT_IDS"), ids);
        q.setParam(QStringLiteral("FLAG"), relationFlag);
        q.setParam(QStringLiteral("DBUSER_ID"), userId);
        q.open();
        while (q.next())
            rights.append(readRight(q, DataClass(q.field(QStringLiteral("DATA_CLASS")).asInt())));
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    return false;
}

bool ChangeObjectsRights(fb::Transaction& tr, int userId, int receiverId, const TChangeRights& changes, bool commit) {
    try {
        fb::Query q(tr, QStringLiteral("EXECUTE PROCEDURE CHANGE_RIGHT_OBJECTS(:GIVER_ID, :RECEIVER_ID, :ITEMS)"));
        q.setParam(QStringLiteral("GIVER_ID"), userId);
        q.setParam(QStringLiteral("RECEIVER_ID"), receiverId);
        q.setParam(QStringLiteral("ITEMS"), ChangeRightsText(changes));
        q.execute();
        q.close();
        // Commits only when asked; otherwise the caller owns the transaction and decides when to
        // commit.
        if (commit)
            tr.commit();
        return true;
    } catch (const std::exception& e) {
        // Rolls back only when this call would have committed, and leaves a caller-owned
        // transaction untouched.
        if (commit)
            TDM::rollbackQuietly(tr);
        WriteErrorLog(e);
    }
    return false;
}

bool ObjectAllowEdit(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id) {
    return objectRight(tr, dataClass, userId, id, QStringLiteral("ALLOW_EDIT"));
}

bool ObjectAllowChangeRight(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id) {
    return objectRight(tr, dataClass, userId, id, QStringLiteral("ALLOW_CHANGE_RIGHT"));
}

TEditAccess ObjectEditAccess(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id) {
    const QString table = DataClassToTableName(dataClass);
    // A data class with no table gives None without any query.
    if (table.isEmpty())
        return TEditAccess::None;
    try {
        // The table name comes from the program's own list.
        fb::Query q(tr, QStringLiteral("SELECT o.AGENT_ID, r.ALLOW_EDIT, r.ALLOW_CHANGE_RIGHT FROM %1 o "
                                       "LEFT JOIN get_object_right(:DATA_CLASS, o.ID, :DBUSER_ID) r ON 1=1 "
                                       "WHERE o.ID=:OBJECT_ID")
                            .arg(table));
        q.setParam(QStringLiteral("DATA_CLASS"), int(dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), id);
        q.setParam(QStringLiteral("DBUSER_ID"), userId);
        q.open();
        // No record row, or ALLOW_EDIT of 0 (also when the LEFT JOIN found no rights row), gives
        // None.
        if (!q.next() || q.field(QStringLiteral("ALLOW_EDIT")).asInt() == 0)
            return TEditAccess::None;
        const bool own = q.field(QStringLiteral("AGENT_ID")).asInt() == userId;
        const bool mayPassOn = q.field(QStringLiteral("ALLOW_CHANGE_RIGHT")).asInt() != 0;
        // The record's agent, and anyone who cannot pass rights on, edits directly; the rest take
        // it over. Example: AGENT_ID 5, user 7, ALLOW_EDIT 1: with ALLOW_CHANGE_RIGHT 1 the answer
        // is TakeOver, and with 0 it is Direct.
        return own || !mayPassOn ? TEditAccess::Direct : TEditAccess::TakeOver;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    return TEditAccess::None;
}

bool ObjectAllowDirectEdit(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id) {
    // TakeOver and None both give false here.
    return ObjectEditAccess(tr, dataClass, userId, id) == TEditAccess::Direct;
}

// Replaces the whole set at once, so a member the new set leaves empty is empty afterwards.
void SetObjectListServices(TObjectListServices s) { services() = std::move(s); }
const TObjectListServices& ObjectListServices() { return services(); }
