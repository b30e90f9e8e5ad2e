// The tables every workstation reads and does not edit (references, versions, agency
// settings), and the server's deletion logs turned into local deletions.

#include "sync/WebEngineCommon.h"
#include "sync/WebTransfer.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/SQLScriptHelper.h"
#include "core/base/SyncServices.h"

#include "firebird/Query.h"


using namespace Qt::StringLiterals;
using namespace WebEngine;

namespace {

// The match keys of a table as its answer rows are stored.
QString referenceKeys(const QString& table) {
    // Any table not named here is matched on ID alone. REFERENCE rows match on ID and CITY_ID, so
    // one ID can appear once per city.
    if (table == u"REFERENCE"_s)
        return u"ID,CITY_ID"_s;
    if (table == u"REFERENCE_LOCAL"_s)
        return u"TYPE_ID,ID"_s;
    if (table == u"TIRMALON_SITE_ADVERT"_s)
        return u"DATA_CLASS,OBJECT_ID,SITE_ID"_s;
    if (table == u"VERSION"_s)
        return u"APP_CODE,APP_VER,DB_VER"_s;
    if (table == u"CURRENCY"_s)
        return u"ABBR_CBR"_s;
    return u"ID"_s;
}

// The program's own statements of the script helper, each without its ";".
void addProgramLines(TWebApplyPlan& plan, const QStringList& lines) {
    // Each line is a copy, so chopping leaves the input list alone. "DELETE FROM X WHERE ID IN
    // (1);" becomes "DELETE FROM X WHERE ID IN (1)".
    for (QString line : lines) {
        if (line.endsWith(u';'))
            line.chop(1);
        plan.AddProgramStatement(line);
    }
}

// The server's books that a new server's replace whole. The currencies are only ever updated
// and the levels and settings merged, as with any server.
const QStringList kReplacedReferences{u"REFERENCE"_s, u"REFERENCE_LOCAL"_s, u"REFERENCE_VIEW_FIELD"_s,
                                      u"ADDRESS1"_s,  u"ADDRESS2"_s,        u"ADDRESS3"_s,
                                      u"TERRORIST"_s};

// Each own-advert table is paired with its data class. LoadDeletions uses the class to drop the
// comments of deleted adverts.
const QList<std::pair<QString, int>> kOwnTables{{u"OWN_FLAT"_s, DC_OWN_FLAT},
                                                {u"OWN_HOUSE"_s, DC_OWN_HOUSE},
                                                {u"OWN_COMMERCE"_s, DC_OWN_COMMERCE},
                                                {u"OWN_LAND"_s, DC_OWN_LAND},
                                                {u"OWN_GARAGE"_s, DC_OWN_GARAGE}};

} // namespace

// References, versions and agency settings --------------------------------------------------

void TWebTransfer::LoadTables(const QString& tables, int cityId, bool commonRows, bool replace) {
    // The parameters depend on cityId and on whether the table is replaced whole. With -1 they are
    // the newest local stamp, or a null date when whole. Otherwise they are the city stamps, or
    // when whole nothing for city 0 and "CITY][12=0" for city 12.
    WriteWebLog(u"Справочники: "_s + tables, nullptr, false);
    // This level is stepped twice: once after the post and once at the end.
    Level level(m_progress, 2);
    const QStringList names = tables.split(u',', Qt::SkipEmptyParts);
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    for (const QString& table : names) {
        // Replaced tables are asked whole, as if there were none of their rows here.
        const bool whole = replace && kReplacedReferences.contains(table);
        QString params;
        if (cityId == -1)
            params = u"SERVER_DT="_s + StampText(whole ? QDateTime() : NewestStamp(table, commonRows));
        else if (!whole)
            params = CityStamps(table, cityId);
        else if (cityId != 0)
            params = u"CITY]["_s + QString::number(cityId) + u"=0"_s;
        AddTableCommand(table, 0, params, u"ALL"_s);
    }
    postCurrentRequest();
    m_progress.Step();
    if (m_resultCode == wrOK) {
        // One inner step per answer table. Every branch steps, except the break paths, which
        // abandon the remaining tables.
        Level answers(m_progress, m_response->Count());
        QStringList unanswered = names;
        for (int i = 0; i < m_response->Count(); ++i) {
            TWebResponseTable& t = m_response->GetTable(i);
            // The script error text is cleared before each table is scripted.
            m_scriptErrorText.clear();
            // A table nobody asked for is no reference of this load (the users, say).
            if (!names.contains(t.Name)) {
                if (t.Count() > 0)
                    WriteWebLog(u"Пропущена таблица, которая не запрашивалась: "_s + t.Name, nullptr, true);
                m_progress.Step();
                continue;
            }
            unanswered.removeAll(t.Name);
            TWebApplyPlan plan;
            const bool whole = replace && kReplacedReferences.contains(t.Name);
            // An empty answer for a vital table that would be replaced is refused. No DELETE is
            // planned, so the local rows stay.
            if (whole && t.Count() == 0 && IsVitalReference(t.Name)) {
                refuseEmptyReference(t.Name);
                m_progress.Step();
                continue;
            }
            // The DELETE goes into the same plan ahead of the inserts, so the table is emptied and
            // refilled by one ExecutePlan.
            if (whole)
                plan.AddProgramStatement(u"DELETE FROM "_s + t.Name);
            if (t.Count() > 0) {
                // CURRENCY goes through the update-only script, touching VAL and SERVER_DT matched
                // on ABBR_CBR. Every other table is upserted on all of its answer fields.
                const bool ok =
                    t.Name == u"CURRENCY"_s
                        ? t.GetUpdateScript(u"VAL,SERVER_DT"_s, u"ABBR_CBR"_s, plan)
                        : t.GetUpdateOrInsertScript(t.Fields().GetFieldNames(), referenceKeys(t.Name), plan);
                // A refused script stops all the tables after this one.
                if (!ok) {
                    ScriptRefused(t);
                    break;
                }
            }
            // Rows marked DELETED are purged after the upsert. This is also done when the plan
            // holds only the whole-table DELETE.
            if (t.Name == u"TERRORIST"_s && !plan.IsEmpty())
                plan.AddProgramStatement(u"DELETE FROM TERRORIST WHERE DELETED = 1"_s);
            // A failed plan stops the remaining tables.
            if (!plan.IsEmpty() && !ExecutePlan(plan, true))
                break;
            if (plan.IsEmpty())
                WriteWebLog(u"OK"_s, nullptr, true);
            m_progress.Step();
        }
        // A vital table that was asked for but absent from the answer is refused like an empty
        // one. This applies only when replacing and while nothing has failed.
        if (replace && m_resultCode == wrOK)
            for (const QString& name : unanswered)
                if (IsVitalReference(name))
                    refuseEmptyReference(name);
    }
    m_progress.Step();
}

// Only these two tables block a replace when they come back empty.
bool TWebTransfer::IsVitalReference(const QString& table) {
    return table == u"REFERENCE_VIEW_FIELD"_s || table == u"REFERENCE"_s;
}

// The flag is read by RequestReferences after all of its loads. It is reset only at the start of
// RequestReferences.
void TWebTransfer::refuseEmptyReference(const QString& table) {
    m_referencesRefused = true;
    WriteWebLog(u"Ответ сервера отклонен: в нем нет строк таблицы "_s + table +
                    u", без которой программа не может работать. Строки таблицы на компьютере сохранены."_s,
                nullptr, true);
}

// Replacing is on only when the CONFIG value reads exactly "True". The five loads run in order,
// and the loop stops at the first failure. The per-city loads get cityId; the others get -1, which
// asks by server stamp.
void TWebTransfer::RequestReferences(int cityId) {
    Level level(m_progress, 5);
    WriteWebLogHeader(withBase(u"Запрос справочников ["_s));
    // After a change of the server its books replace the old server's whole, table by table
    // as they come; a book the program cannot work without is never replaced by nothing.
    const bool replace = firstValue(
                             [] {
                                 return u"SELECT VAL FROM CONFIG WHERE SECTION='COMMON' AND PARAM='"_s +
                                        kReplaceReferencesParam + u'\'';
                             },
                             {})
                             .toString() == u"True"_s;
    m_referencesRefused = false;
    // Each entry lists comma-separated tables for one request, whether it is per city, and the
    // commonRows flag passed to the stamp lookup.
    const struct {
        QString tables;
        bool perCity;
        bool commonRows;
    } loads[] = {{u"ADDRESS1,ADDRESS2,REFERENCE"_s, true, false},
                 {u"REFERENCE_VIEW_FIELD,REFERENCE_LOCAL,CURRENCY,SETTINGS"_s, false, false},
                 {u"PUBLIC_LEVEL"_s, false, true},
                 {u"TERRORIST"_s, false, false},
                 {u"ADDRESS3"_s, true, false}};
    for (const auto& load : loads) {
        if (m_resultCode != wrOK)
            break;
        LoadTables(load.tables, load.perCity ? cityId : -1, load.commonRows, replace);
        m_progress.Step();
    }
    if (!replace || m_resultCode != wrOK)
        return;
    if (m_referencesRefused) {
        // Kept for the next load; the exchange is a failure so that its log stays.
        m_resultCode = wrBadAnswer;
        return;
    }
    // The law documents and map equivalents stay: no load brings them.
    TWebApplyPlan done;
    // Removing the flag row makes later requests merge again. This is reached only when every load
    // succeeded and nothing was refused.
    done.AddProgramStatement(u"DELETE FROM CONFIG WHERE SECTION='COMMON' AND PARAM='"_s + kReplaceReferencesParam +
                             u'\'');
    ExecutePlan(done, true);
}

// Asks for versions newer than the newest local one and upserts them on APP_CODE, APP_VER and
// DB_VER. The log is ended here: deleted on OK or cancel, sent otherwise.
void TWebTransfer::LoadVersions() {
    WriteWebLogHeader(withBase(u"Запрос версий ["_s));
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(u"VERSION"_s, 0, u"SERVER_DT="_s + StampText(NewestVersionStamp()), u"ALL"_s);
    postCurrentRequest();
    if (m_resultCode == wrOK) {
        TWebResponseTable* t = m_response->FindTable(u"VERSION"_s, u"ALL"_s);
        if (t && t->Count() > 0) {
            m_scriptErrorText.clear();
            TWebApplyPlan plan;
            if (!t->GetUpdateOrInsertScript(t->Fields().GetFieldNames(), referenceKeys(t->Name), plan))
                ScriptRefused(*t);
            else
                ExecutePlan(plan, true);
        } else {
            WriteWebLog(u"OK"_s, nullptr, true);
        }
    }
    if (m_resultCode == wrOK || m_resultCode == wrCancelled)
        DeleteWebLog();
    else
        SendErrorLog(LogKindWeb);
}

void TWebTransfer::SaveAgencySettings(qint64 rowId) {
    WriteWebLogHeader(withBase(u"Изменение настроек агентства на сервере ["_s));
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    // The row id replaces [IDS] in the query sent to the server. The answer is only checked for
    // success and not applied locally.
    AddTableQuery(u"SELECT * FROM CONFIG_AGENCY WHERE ID=[IDS]"_s, u"CONFIG_AGENCY"_s, QString::number(rowId), 0);
    postCurrentRequest();
    if (m_resultCode == wrOK)
        WriteWebLog(u"OK"_s, nullptr, true);
}

// Loads rows newer than the newest local stamp and upserts them on ID. Nothing is done when the
// answer has no such table or no rows.
void TWebTransfer::LoadObjectsFromOwn() {
    WriteWebLogHeader(withBase(u"Загрузка объектов созданных из частных объявлений с сервера ["_s));
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(u"OBJECT_FROM_OWN"_s, 0,
                    u"SERVER_DT="_s + StampText(NewestStamp(u"OBJECT_FROM_OWN"_s, false)), u"ALL"_s);
    postCurrentRequest();
    if (m_resultCode != wrOK)
        return;
    TWebResponseTable* t = m_response->FindTable(u"OBJECT_FROM_OWN"_s, u"ALL"_s);
    if (!t || t->Count() == 0) {
        WriteWebLog(u"OK"_s, nullptr, true);
        return;
    }
    m_scriptErrorText.clear();
    TWebApplyPlan plan;
    if (!t->GetUpdateOrInsertScript(t->Fields().GetFieldNames(), u"ID"_s, plan))
        ScriptRefused(*t);
    else
        ExecutePlan(plan, true);
}

// Deletion logs ------------------------------------------------------------------------

void TWebTransfer::LoadDeletionLogs(bool multilisting) {
    // Multilisting reads the inside-list deletion table; otherwise the ordinary one is read. The
    // result is committed in both cases.
    WriteWebLogHeader(withBase(u"Загрузка данных об удалении объектов ["_s));
    TObjectRequestVars v;
    v.MainTables = multilisting ? u"INSIDELIST_DELETE_DATA"_s : u"DELETE_DATA"_s;
    LoadDeletions(v, true);
}

void TWebTransfer::LoadOwnAdvertDeletions(int advertType) {
    WriteWebLogHeader(u"Загрузка данных об удалении объявлений ("_s + AdvertTypeCaption(advertType) + u") ["_s +
                      m_context.BaseUrl + u']');
    TObjectRequestVars v;
    v.MainTables = u"DEL_OWN"_s;
    v.AdvertType = advertType;
    LoadDeletions(v, true);
}

void TWebTransfer::LoadOwnAdvertTypeChanges(int advertType) {
    WriteWebLogHeader(u"Загрузка данных об изменении типа объявлений ("_s + AdvertTypeCaption(advertType) +
                      u") ["_s + m_context.BaseUrl + u']');
    TObjectRequestVars v;
    v.MainTables = u"CHANGE_TYPE_OWN"_s;
    v.AdvertType = advertType;
    LoadDeletions(v, true);
}

// At most the first 20 table names are requested. The answer rows are upserted on ID into the same
// plan as the deletions they cause. The progress position goes 1 to 4 around the post, the build
// and the execution.
void TWebTransfer::LoadDeletions(const TObjectRequestVars& vars, bool commit) {
    Level level(m_progress, 4);
    const QStringList names = vars.MainTables.split(u',', Qt::SkipEmptyParts).mid(0, 20);
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    for (const QString& table : names) {
        QString params;
        if (table == u"DEL_OWN"_s || table == u"CHANGE_TYPE_OWN"_s)
            params = u"SERVER_DT="_s + StampText(OwnLogStamp(table, vars.AdvertType)) + u"\r\nADVERT_TYPE="_s +
                     QString::number(vars.AdvertType);
        else if (table == u"INSIDELIST_DELETE_DATA"_s)
            params = u"SERVER_DT="_s + StampText(InsideListDeletionsStamp());
        else if (table == u"DELETE_DATA"_s)
            params = u"SERVER_DT="_s + StampText(DeletionsStamp());
        else
            params = u"SERVER_DT="_s + StampText(NewestStamp(table, false));
        AddTableCommand(table, 0, params, u"ALL"_s);
    }
    m_progress.SetCurrentPosition(1);
    postCurrentRequest();
    m_progress.SetCurrentPosition(2);
    if (m_resultCode != wrOK)
        return;
    m_scriptErrorText.clear();
    TWebApplyPlan plan;
    QStringList lines;
    TSQLScriptHelper helper(lines, 1500);
    for (int i = 0; i < m_response->Count(); ++i) {
        TWebResponseTable& t = m_response->GetTable(i);
        if (!names.contains(t.Name) || t.Count() == 0)
            continue;
        if (!t.GetUpdateOrInsertScript(t.Fields().GetFieldNames(), u"ID"_s, plan)) {
            ScriptRefused(t);
            return;
        }
        // Matches both DELETE_DATA and INSIDELIST_DELETE_DATA. A row naming a table that is not a
        // sync table, or with unparsable DATA_IDS, is logged and skipped. An empty id list is
        // skipped silently. Comments are removed only for tables with a nonzero data class.
        if (t.Name.endsWith(u"DELETE_DATA"_s)) {
            for (int r = 0; r < t.Count(); ++r) {
                const TWebResponseRow& row = t.GetRow(r);
                const QString table = row.GetValueByName(u"DATA_TABLE"_s).trimmed().toUpper();
                QList<qint64> ids;
                if (!IsSyncTable(table) || !ParseIdText(row.GetValueByName(u"DATA_IDS"_s), ids)) {
                    WriteWebLog(u"Пропущена запись об удалении\r\nID="_s + row.GetValueByName(u"ID"_s) +
                                    u"\r\nDATA_TABLE="_s + table,
                                nullptr, true);
                    continue;
                }
                if (ids.isEmpty())
                    continue;
                helper.AddDelete(table, ids, u"ID"_s);
                const DataClass dataClass = TableNameToDataClass(table);
                if (dataClass != 0)
                    helper.AddDeleteWhere(u"OBJECT_COMMENT"_s, dataClass, u"DATA_CLASS"_s, u"OBJECT_ID"_s, ids);
            }
        } else if (t.Name == u"DEL_OWN"_s) {
            QList<qint64> ids;
            for (int r = 0; r < t.Count(); ++r) {
                qint64 id = 0;
                if (ParseId(t.GetRow(r).GetValueByName(u"OWN_ID"_s), id))
                    ids << id;
            }
            // A DEL_OWN row does not say which own table holds the advert, so each id is deleted
            // from all five tables, along with its comments under each class.
            if (!ids.isEmpty()) {
                for (const auto& [table, dataClass] : kOwnTables)
                    helper.AddDelete(table, ids, u"ID"_s);
                for (const auto& [table, dataClass] : kOwnTables)
                    helper.AddDeleteWhere(u"OBJECT_COMMENT"_s, dataClass, u"DATA_CLASS"_s, u"OBJECT_ID"_s, ids);
            }
        } else if (t.Name == u"CHANGE_TYPE_OWN"_s) {
            // Ids are grouped by new type 0 to 4. A row with NEW_ADVERT_TYPE 2 and OWN_ID 77 sets
            // ADVERT_TYPE=2 and clears SERVER_DT on id 77 in the five own tables and in OWN_PHOTO
            // by OWN_ID. Rows with other types or bad ids are dropped without a log.
            QList<qint64> byType[5];
            for (int r = 0; r < t.Count(); ++r) {
                bool ok = false;
                const int type = t.GetRow(r).GetValueByName(u"NEW_ADVERT_TYPE"_s).trimmed().toInt(&ok);
                qint64 id = 0;
                if (ok && type >= 0 && type <= 4 && ParseId(t.GetRow(r).GetValueByName(u"OWN_ID"_s), id))
                    byType[type] << id;
            }
            for (int n = 0; n < 5; ++n) {
                if (byType[n].isEmpty())
                    continue;
                const QString set = u"ADVERT_TYPE="_s + QString::number(n) + u", SERVER_DT=null"_s;
                for (const QString& table :
                     {u"OWN_COMMERCE"_s, u"OWN_FLAT"_s, u"OWN_HOUSE"_s, u"OWN_GARAGE"_s, u"OWN_LAND"_s})
                    helper.AddUpdate(table, byType[n], u"ID"_s, set);
                helper.AddUpdate(u"OWN_PHOTO"_s, byType[n], u"OWN_ID"_s, set);
            }
        }
    }
    // The deletion statements follow all the log upserts, so one plan both records the logs and
    // applies them.
    addProgramLines(plan, lines);
    m_progress.SetCurrentPosition(3);
    if (!plan.IsEmpty())
        ExecutePlan(plan, commit);
    else
        WriteWebLog(u"OK"_s, nullptr, true);
    m_progress.SetCurrentPosition(4);
}

// An empty agency list does nothing. For each data class 1 to 10, the dependent rows go first,
// because their subselect finds the objects through the class table. Deleting the objects first
// would leave that subselect empty.
void TWebTransfer::DeleteAgencyData(const TIdList& agencyIds, bool commit) {
    if (agencyIds.isEmpty())
        return;
    const std::vector<std::pair<QString, QString>> targets{
        {u"OBJECT_DETAIL"_s, u"DATA_CLASS,OBJECT_ID"_s},       {u"OBJECT_PHOTO"_s, u"DATA_CLASS,OBJECT_ID"_s},
        {u"TIRMALON_SITE_ADVERT"_s, u"DATA_CLASS,OBJECT_ID"_s}, {u"AUTO_MATCH_CHECK"_s, u"DATA_CLASS,OBJECT_ID"_s},
        {u"AUTO_MATCH_CHECK"_s, u"MATCH_DATA_CLASS,MATCH_OBJECT_ID"_s}, {u"OBJECT"_s, u"DATA_CLASS,OBJECT_ID"_s}};
    for (int n = 1; n <= 10 && m_resultCode == wrOK; ++n) {
        const QString table = DataClassToTableName(DataClass(n));
        for (const auto& [target, fields] : targets) {
            if (m_resultCode != wrOK)
                break;
            QStringList lines;
            TSQLScriptHelper helper(lines, 1500);
            // For class 1 and OBJECT_PHOTO this gives "DELETE FROM OBJECT_PHOTO WHERE DATA_CLASS=1
            // and OBJECT_ID IN (SELECT ID FROM <table> WHERE AGENCY_ID IN (%s));", with %s filled
            // from the agency ids. AUTO_MATCH_CHECK is cleared twice, once on each side of the
            // match.
            helper.AddChunked(u"DELETE FROM "_s + target + u" WHERE "_s + fields.section(u',', 0, 0) + u"="_s +
                                  QString::number(n) + u" and "_s + fields.section(u',', 1, 1) +
                                  u" IN (SELECT ID FROM "_s + table + u" WHERE AGENCY_ID IN (%s));"_s,
                              agencyIds.ids());
            ExecuteScript(lines.join(u"\r\n"_s), commit);
        }
        // The class table's own rows of these agencies are removed last. This happens only if
        // every dependent delete for the class succeeded.
        if (m_resultCode == wrOK)
            DeleteLocalRows(table, agencyIds, commit, u"AGENCY_ID"_s);
    }
}
