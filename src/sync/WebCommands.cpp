// What the server tells this workstation to do: rights transfers, changes of other users'
// records, computer links, SQL commands and the multi-listing agency list. Everything the
// server sends here is checked before it touches the database, and each command is applied
// at most once (SYNC_APPLIED_COMMAND), however often its confirmation gets lost.

#include "sync/WebEngineCommon.h"
#include "sync/WebTransfer.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"

#include "firebird/ConfinedSession.h"
#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/SqlText.h"
#include "firebird/StatementInfo.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;
using namespace WebEngine;

namespace {

// The tables a rights command may name, contacts and companies first.
const QStringList kRightTables{u"CONTACT"_s,       u"COMPANY"_s,     u"COMMERCE"_s,     u"COMMERCE_DEMAND"_s,
                               u"FLAT"_s,          u"FLAT_DEMAND"_s, u"HOUSE"_s,        u"HOUSE_DEMAND"_s,
                               u"GARAGE"_s,        u"GARAGE_DEMAND"_s, u"LAND"_s,       u"LAND_DEMAND"_s};

// The offers whose publication marks another agent may change, and the marks.
const QStringList kMarkTables{u"COMMERCE"_s, u"FLAT"_s, u"HOUSE"_s, u"GARAGE"_s, u"LAND"_s};

// Tables a server command may write besides the synchronised ones: those of the reference load.
const QStringList kReferenceTables{u"ADDRESS1"_s,  u"ADDRESS2"_s, u"ADDRESS3"_s,     u"REFERENCE"_s,
                                   u"REFERENCE_VIEW_FIELD"_s, u"REFERENCE_LOCAL"_s, u"CURRENCY"_s,
                                   u"SETTINGS"_s,  u"PUBLIC_LEVEL"_s, u"TERRORIST"_s};

// The users' fields another agency's users are taken over with: never a password, a key
// or the local access mark.
QString userFields(int dbVersion) {
    // The base columns suit every database version; the checks below append a column only for a
    // schema at least as new as the number tested, and a password, key or local access column is
    // never in the list.
    QString fields = u"ID,AGENCY_ID,FILIAL_ID,LOGIN,NUM,NAME_F,NAME_I,NAME_O,NAME_AS,IS_ADMIN,IS_BOSS,"
                     u"IS_FILIAL_BOSS,IS_AGENT,TEL_WORK,TEL_SOT,MAIL,BLOCKED,SERVER_DT"_s;
    // Each check stands alone, so version 20000 gets the base list plus ",ALLOW_OWN", and version
    // 21300 or later gets both extra columns.
    if (dbVersion >= 10201)
        fields += u",ALLOW_OWN"_s;
    if (dbVersion >= 21300)
        fields += u",PBX_ABONENT"_s;
    return fields;
}

// The names of the list that the answer table carries.
QString presentFields(const TWebResponseTable& table, const QString& names) {
    // Keeps the order of `names`, trims each name and drops empty ones. A name is kept only when
    // the answer table has that column, so "ID, LOGIN,PBX_ABONENT" against a table with only ID
    // and LOGIN gives "ID,LOGIN"; if no name matches, the result is an empty string.
    QStringList out;
    for (const QString& n : names.split(u',', Qt::SkipEmptyParts))
        if (table.Fields().IndexOf(n.trimmed()) >= 0)
            out << n.trimmed();
    return out.join(u',');
}

// The names of the database's tables and views (R), procedures (P), functions (F), packages
// (K) and sequences (G).
QHash<QString, QChar> databaseObjects(fb::Transaction& tr) {
    // Maps each catalogue name to a one-letter kind. TRIM is needed because the system tables hold
    // names padded with blanks, and the lookups in ServerCommandRefusal use bare names. The map is
    // read in the caller's transaction and is not cached past the call.
    QHash<QString, QChar> out;
    fb::Query q(tr, u"SELECT TRIM(RDB$RELATION_NAME), 'R' FROM RDB$RELATIONS "
                    u"UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME), 'P' FROM RDB$PROCEDURES "
                    u"UNION ALL SELECT TRIM(RDB$FUNCTION_NAME), 'F' FROM RDB$FUNCTIONS "
                    u"UNION ALL SELECT TRIM(RDB$PACKAGE_NAME), 'K' FROM RDB$PACKAGES "
                    u"UNION ALL SELECT TRIM(RDB$GENERATOR_NAME), 'G' FROM RDB$GENERATORS"_s);
    q.open();
    while (q.next())
        out.insert(q.field(0).asString(), q.field(1).asString().at(0));
    q.close();
    return out;
}

// Builds the id text that confirmCommands sends: the ids joined with the protocol's row separator,
// so [5, 7] becomes "5", separator, "7". An empty list gives an empty string, and confirmCommands
// then sends nothing.
QString joinRowIds(const QList<qint64>& ids) {
    QStringList out;
    for (qint64 id : ids)
        out << QString::number(id);
    return out.join(QChar(WebProtocol::RowSeparator));
}

} // namespace

// Turns a server change set into the SET part of an UPDATE. Only the three columns named below are
// accepted, and every value is bound as a parameter, never written into the SQL. It returns false,
// with the reason in *refusal when a pointer is given, for broken JSON, a non-object, a value that
// is neither a string nor a number, an invalid value, an unknown key, or an empty object.
bool ChangeSetToAssignments(const QString& changeSet, QString& assignments, QList<QVariant>& values,
                            QString* refusal) {
    // The reason is stored only when the caller asked for one. The lambda always returns false so
    // each check can `return refuse(...)`.
    auto refuse = [&](const QString& why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    // On refusal `assignments` stays empty because it is filled only at the end, but `values` may
    // keep the entries added before the bad key.
    assignments.clear();
    values.clear();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(changeSet.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(u"Набор изменений не является объектом JSON"_s);
    // Accepts an empty string or decimal ids separated by '|'. "12|40" and "" pass; "12,40", "|12"
    // and "12|" are refused.
    static const QRegularExpression idList(u"^([0-9]+(\\|[0-9]+)*)?$"_s);
    const QJsonObject object = doc.object();
    QStringList parts;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        // Booleans, null, arrays and nested objects are refused outright.
        if (!it.value().isString() && !it.value().isDouble())
            return refuse(u"Недопустимое значение поля "_s + key);
        // A JSON number is written as integer text, so {"PUBLISH_MLS":1} yields "1" and passes the
        // 0/1 check just as the string "1" does.
        const QString value = it.value().isString() ? it.value().toString()
                                                    : QString::number(it.value().toInteger());
        if (key == u"EXCEL_TEMPLATE_IDS"_s || key == u"PUBLISH_PARTNER_IDS"_s) {
            if (!idList.match(value).hasMatch())
                return refuse(u"Недопустимое значение поля "_s + key);
        } else if (key == u"PUBLISH_MLS"_s) {
            if (value != u"0"_s && value != u"1"_s)
                return refuse(u"Недопустимое значение поля "_s + key);
        } else {
            return refuse(u"Недопустимое поле "_s + key);
        }
        // The placeholder index is taken before the value is appended, so the first pair is
        // "KEY=:V0" with values[0], the second ":V1" with values[1]. LoadDataChanges binds them by
        // that same index.
        parts << key + u"=:V"_s + QString::number(values.size());
        values << QVariant(value);
    }
    // "{}" is refused here, so a caller never builds an UPDATE with an empty SET list.
    if (parts.isEmpty())
        return refuse(u"Пустой набор изменений"_s);
    assignments = parts.join(u", "_s);
    return true;
}

// Does nothing when the answer has no such column. Rows are scanned from the end so removing one
// does not shift rows not yet visited. A row whose value does not parse as an id is kept.
void RemoveOwnAgencyRows(TWebResponseTable& table, const QString& field, qint64 agencyId) {
    if (table.Fields().IndexOf(field) < 0)
        return;
    for (int r = table.Count() - 1; r >= 0; --r) {
        qint64 id = 0;
        if (ParseId(table.GetRow(r).GetValueByName(field), id) && id == agencyId)
            table.RemoveRow(r);
    }
}

// Journal -------------------------------------------------------------------------------

bool TWebTransfer::isJournaled(const QString& table, qint64 id) {
    // A command counts as applied when the journal query yields a row for the pair (command table,
    // command id). The same id under another command table is a different entry.
    return firstValue([] { return u"SELECT 1 FROM SYNC_APPLIED_COMMAND WHERE DATA_TABLE=:T AND ID=:ID"_s; },
                      [&](fb::Query& q) {
                          q.setParam(u"T"_s, table);
                          q.setParam(u"ID"_s, id);
                      })
        .isValid();
}

void TWebTransfer::journal(const QString& table, qint64 id) {
    // UPDATE OR INSERT ... MATCHING makes journaling the same command twice refresh APPLIED_DT
    // instead of failing on a duplicate. The write runs in the shared transaction and becomes
    // permanent only when the caller commits.
    fb::Query q(m_transaction, u"UPDATE OR INSERT INTO SYNC_APPLIED_COMMAND (DATA_TABLE, ID, APPLIED_DT) "
                               u"VALUES (:T, :ID, CURRENT_TIMESTAMP) MATCHING (DATA_TABLE, ID)"_s);
    q.setParam(u"T"_s, table);
    q.setParam(u"ID"_s, id);
    q.execute();
}

// Deletes journal entries older than thirty days, so isJournaled recognises a command only within
// that time after it was applied. A failure is logged and rolled back but leaves m_resultCode
// alone, so the run carries on.
void TWebTransfer::purgeJournal() {
    try {
        // If the shared transaction was already open, the commit below also makes permanent
        // whatever was pending in it.
        if (!m_transaction.isActive())
            m_transaction.start();
        fb::Query q(m_transaction,
                    u"DELETE FROM SYNC_APPLIED_COMMAND WHERE APPLIED_DT < DATEADD(-30 DAY TO CURRENT_TIMESTAMP)"_s);
        q.execute();
        q.close();
        m_transaction.commit();
    } catch (const std::exception& e) {
        WriteWebLog(QString(), &e, true);
        rollbackQuietly();
    }
}

// The body and its journal row run in one unit through runCommitted with commit set, so either
// both stay or neither does. A command that fails is therefore neither changed nor journaled, and
// the server can send it again.
bool TWebTransfer::applyJournaled(const QString& table, qint64 id, const std::function<void()>& body) {
    // Whatever an earlier command left open is not this command's.
    if (m_transaction.isActive() && !commitWork())
        return false;
    // On success the code from before the call is restored, so a run counts as failed only by the
    // failures its callers keep. On failure m_resultCode keeps runCommitted's code; every caller
    // copies it into `failure` and resets it.
    const int before = m_resultCode;
    const bool ok = runCommitted(
        [&] {
            body();
            journal(table, id);
        },
        true);
    if (ok)
        m_resultCode = before;
    return ok;
}

// Sends the processed command ids back under the given table, which makes the server stop sending
// them. Commas are turned into row separators, so a comma list works as well as joinRowIds text.
// An empty list sends no request. If the confirmation is lost, the commands come again and the
// journal lets them pass without a second effect.
void TWebTransfer::confirmCommands(const QString& table, const QString& logLine, const QString& ids) {
    QString rows = ids;
    rows.replace(u',', QChar(WebProtocol::RowSeparator));
    if (rows.isEmpty())
        return;
    WriteWebLog(logLine, nullptr, false);
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableData(table, 0, rows, u"ID"_s);
    postCurrentRequest();
    if (m_resultCode == wrOK)
        WriteWebLog(u"OK"_s, nullptr, true);
}

// All four confirmations go through confirmCommands; only the command table and the log line
// differ.
void TWebTransfer::ConfirmRightChanges(const QString& ids) {
    confirmCommands(u"CHANGE_RIGHT"_s,
                    u"\r\nУстановка отметки об обработке записей о передаче прав на объекты\r\n"_s, ids);
}

void TWebTransfer::ConfirmDataChanges(const QString& ids) {
    confirmCommands(u"CHANGE_DATA"_s,
                    u"\r\nУстановка отметки об обработке записей об изменении данных объектов\r\n"_s, ids);
}

void TWebTransfer::ConfirmPcLinks(const QString& ids) {
    confirmCommands(u"DBUSER_PC_LINK"_s,
                    u"\r\nУстановка отметки об обработке записей о привязке к компьютеру\r\n"_s, ids);
}

void TWebTransfer::ConfirmServerCommands(const QString& ids) {
    confirmCommands(u"DBUSER_COMMAND"_s, u"\r\nУстановка отметки об обработке комманд сервера\r\n"_s, ids);
}

// Rights transfers ----------------------------------------------------------------------

void TWebTransfer::LoadRightChanges() {
    // `estate` can hold ids for every rights table, contacts and companies included. `clients` is
    // filled from its CONTACT and COMPANY lists before loading.
    TTableChangesList estate;
    estate.Parse(kRightTables.join(u','));
    TTableChangesList clients;
    clients.Parse(u"CONTACT,COMPANY"_s);
    // Fourteen progress steps, advanced by this method and by the loads it calls, which set
    // positions 5 to 13 on the same scale.
    Level level(m_progress, 14);
    WriteWebLogHeader(withBase(u"Запрос данных о передаче прав ["_s));
    // Old journal entries are purged before new commands are read, so the thirty-day window is
    // counted from this run.
    purgeJournal();
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(u"CHANGE_RIGHT"_s, 0, QString(), u"ALL"_s);
    postCurrentRequest();
    m_progress.SetCurrentPosition(1);
    // An answer is looked for only when the request itself succeeded; otherwise the failure code
    // set by the post is left for the caller.
    const TWebResponseTable* answer =
        m_resultCode == wrOK ? m_response->FindTable(u"CHANGE_RIGHT"_s, u"ALL"_s) : nullptr;
    // The "no commands" line is written only when the request succeeded, so a failed request is
    // not logged as an empty one.
    if (!answer || answer->Count() == 0) {
        if (m_resultCode == wrOK)
            WriteWebLog(u"Нет комманд на передачу объектов"_s, nullptr, true);
        return;
    }
    WriteWebLog(u"Получены комманды на передачу прав"_s, nullptr, true);
    m_scriptErrorText.clear();
    // `type` "0" hands the object to objectAgent, "1" means the object has come to this user and
    // must be loaded, and "2" opens access to toAgent through SET_OBJECT_ACCESS. Any other type is
    // ignored.
    struct Command {
        qint64 id = 0;
        QString type;
        int dataClass = 0;
        qint64 objectId = 0;
        qint64 objectAgent = 0;
        qint64 toAgent = 0;
    };
    QList<Command> commands;
    for (int r = 0; r < answer->Count(); ++r) {
        const TWebResponseRow& row = answer->GetRow(r);
        Command c;
        qint64 dataClass = 0;
        c.type = row.GetValueByName(u"CHANGE_TYPE"_s).trimmed();
        // A row needs a positive ID, a DATA_CLASS and an OBJECT_ID. Its class must map to one of
        // the rights tables, and only such a name is later written into SQL. A skipped row is
        // logged but never confirmed, so it comes back next run.
        const bool read = ParseId(row.GetValueByName(u"ID"_s), c.id) && c.id > 0 &&
                          ParseId(row.GetValueByName(u"DATA_CLASS"_s), dataClass) &&
                          ParseId(row.GetValueByName(u"OBJECT_ID"_s), c.objectId);
        // The class is parsed as a 64-bit id and narrowed to int for DataClass.
        c.dataClass = int(dataClass);
        if (!read || !kRightTables.contains(DataClassToTableName(DataClass(c.dataClass)))) {
            WriteWebLog(u"Пропущена комманда на передачу прав\r\nID="_s + row.GetValueByName(u"ID"_s), nullptr, true);
            continue;
        }
        // Each type needs its own agent field: type "0" OBJECT_AGENT_ID, type "2" TO_AGENT_ID.
        // Type "1" needs neither.
        if ((c.type == u"0"_s && !ParseId(row.GetValueByName(u"OBJECT_AGENT_ID"_s), c.objectAgent)) ||
            (c.type == u"2"_s && !ParseId(row.GetValueByName(u"TO_AGENT_ID"_s), c.toAgent))) {
            WriteWebLog(u"Пропущена комманда на передачу прав\r\nID="_s + QString::number(c.id), nullptr, true);
            continue;
        }
        commands << c;
    }
    m_progress.SetCurrentPosition(2);

    QList<qint64> applied;
    QList<qint64> received;
    int failure = wrOK;
    bool headerWritten = false;
    for (const Command& c : commands) {
        const QString table = DataClassToTableName(DataClass(c.dataClass));
        // Type "1" changes nothing now. Its object id is queued for loading, and the command is
        // journaled and confirmed only after the load commits, further below. One already
        // journaled is just confirmed again.
        if (c.type == u"1"_s) {
            if (isJournaled(u"CHANGE_RIGHT"_s, c.id)) {
                applied << c.id;
            } else {
                // Find succeeds here because `table` passed the rights-table check and `estate`
                // was parsed from that same list.
                estate.Find(table)->Ids.Add(c.objectId);
                received << c.id;
            }
            continue;
        }
        // Unknown types are neither applied nor confirmed.
        if (c.type != u"0"_s && c.type != u"2"_s)
            continue;
        if (isJournaled(u"CHANGE_RIGHT"_s, c.id)) {
            applied << c.id;
            continue;
        }
        // The section header is written once, and only if at least one type "0" or "2" command is
        // actually applied.
        if (!headerWritten) {
            WriteWebLog(u"\r\nИзменение агента-хозяина у объектов, переданных другим агентам и открытие полной "
                        u"информации\r\n"_s,
                        nullptr, false);
            headerWritten = true;
        }
        const bool ok = applyJournaled(u"CHANGE_RIGHT"_s, c.id, [&] {
            if (c.type == u"0"_s) {
                // The owner changes only while the object still belongs to this user
                // (AGENT_ID=:ME), and SERVER_DT is cleared. If the object has already passed to
                // someone else, no row changes, yet the command still succeeds and is journaled
                // and confirmed.
                fb::Query q(m_transaction, u"UPDATE "_s + table +
                                               u" SET AGENT_ID=:AGENT, SERVER_DT=null WHERE ID=:ID AND AGENT_ID=:ME"_s);
                q.setParam(u"AGENT"_s, c.objectAgent);
                q.setParam(u"ID"_s, c.objectId);
                q.setParam(u"ME"_s, m_context.UserId);
                q.execute();
            } else {
                // Type "2": the procedure receives the data class, the object and the agent that
                // gets access.
                fb::Query q(m_transaction, u"EXECUTE PROCEDURE SET_OBJECT_ACCESS(:DC, :ID, :AGENT)"_s);
                q.setParam(u"DC"_s, c.dataClass);
                q.setParam(u"ID"_s, c.objectId);
                q.setParam(u"AGENT"_s, c.toAgent);
                q.execute();
            }
        });
        // A failed command keeps its code in `failure`, and the last one wins. m_resultCode is
        // reset so the remaining commands still run.
        if (ok)
            applied << c.id;
        else
            failure = m_resultCode;
        m_resultCode = wrOK;
    }
    // The applied type "0"/"2" commands and the already journaled ones are confirmed before any
    // load, so a failed load cannot hold them back.
    if (!applied.isEmpty())
        ConfirmRightChanges(joinRowIds(applied));
    m_progress.SetCurrentPosition(3);

    // The load runs only when the confirmation succeeded and at least one type "1" object is
    // waiting.
    if (m_resultCode == wrOK && estate.HasPublish()) {
        WriteWebLog(u"\r\nЗагрузка объектов переданных другими агентами\r\n"_s, nullptr, false);
        // Received contacts and companies are added to `clients`, and estateOnly below takes every
        // other table, so each kind is loaded once with its own detail tables.
        for (const QString& t : {u"CONTACT"_s, u"COMPANY"_s}) {
            TTableChanges* from = estate.Find(t);
            for (qint64 id : from->Ids.ids())
                clients.Find(t)->Ids.Add(id);
        }
        TTableChangesList estateOnly;
        for (int i = 0; i < estate.Count(); ++i) {
            const TTableChanges& t = estate.GetItem(i);
            if (t.TableName == u"CONTACT"_s || t.TableName == u"COMPANY"_s)
                continue;
            TTableChanges& copy = estateOnly.Add(t.TableName);
            for (qint64 id : t.Ids.ids())
                copy.Ids.Add(id);
        }
        // Clients load first; estate loads only if the clients load succeeded.
        if (clients.HasPublish())
            LoadTransferredClients(clients);
        m_progress.SetCurrentPosition(8);
        if (m_resultCode == wrOK && estateOnly.HasPublish())
            LoadTransferredEstate(estateOnly);
        m_progress.SetCurrentPosition(13);
        // The loads ran without committing. Journaling the received commands in the same open
        // transaction and committing once makes the loaded objects and their journal rows
        // permanent together, as the comment below says.
        if (m_resultCode == wrOK) {
            // The received objects and their journal rows become permanent together.
            bool ok = true;
            try {
                if (!m_transaction.isActive())
                    m_transaction.start();
                for (qint64 id : received)
                    journal(u"CHANGE_RIGHT"_s, id);
            } catch (const std::exception& e) {
                m_resultCode = wrOperationError;
                WriteWebLog(QString(), &e, true);
                rollbackQuietly();
                ok = false;
            }
            // The received ids are confirmed only after that commit. If the commit or the
            // journaling fails, they stay on the server and are loaded again next run.
            if (ok && commitWork())
                ConfirmRightChanges(joinRowIds(received));
        } else {
            // On a failed load the uncommitted rows are dropped, and the type "1" commands stay
            // unjournaled and unconfirmed.
            rollbackQuietly();
        }
        m_progress.SetCurrentPosition(14);
    }
    // A command failure is reported only when nothing later set its own failure code, so a later
    // code takes precedence.
    if (m_resultCode == wrOK && failure != wrOK)
        m_resultCode = failure;
}

// Loads the clients' own rows, then their files and photos, then downloads the photos whose links
// the detail load collected. Each stage runs only if the one before succeeded. The positions
// continue the caller's fourteen-step scale.
void TWebTransfer::LoadTransferredClients(TTableChangesList& list) {
    LoadTableChanges(list, QString(), true, false);
    m_progress.SetCurrentPosition(5);
    QString photoLines;
    if (m_resultCode == wrOK)
        LoadTransferredDetails(list, u"OBJECT_FILE,OBJECT_PHOTO"_s, false, photoLines);
    m_progress.SetCurrentPosition(7);
    if (m_resultCode == wrOK)
        DownloadPhotos(u"OBJECT_PHOTO"_s, photoLines, false);
}

// Loads the objects with their OBJECT_CONTACT and OBJECT_TOGETHER rows. It may then set access
// lists, loads the detail tables and downloads photos, each stage only while the result is still
// OK.
void TWebTransfer::LoadTransferredEstate(TTableChangesList& list) {
    LoadTableChanges(list, u"OBJECT_CONTACT,OBJECT_TOGETHER"_s, true, false);
    if (m_resultCode == wrOK) {
        bool apply = false;
        const QVariant v = firstValue(
            [] {
                return u"SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=:U AND SECTION='DEFAULT' AND "
                       u"PARAM='APPLY_ACCESS_AGENT_IDS'"_s;
            },
            [this](fb::Query& q) { q.setParam(u"U"_s, m_context.UserId); });
        // The setting is on for "True" in any letter case or for "1". A missing row gives an empty
        // string, so access lists are then left as loaded.
        apply = v.toString().compare(u"True"_s, Qt::CaseInsensitive) == 0 || v.toString() == u"1"_s;
        if (apply)
            ApplyAccessAgentIds(list, false);
    }
    m_progress.SetCurrentPosition(10);
    QString photoLines;
    // AUTO_MATCH_SWITCH is among these tables; ApplyRightDetails keys it by DATA_CLASS and
    // OBJECT_ID instead of ID.
    if (m_resultCode == wrOK)
        LoadTransferredDetails(
            list, u"OBJECT_FILE,OBJECT_WEBLINK,OBJECT_LAW_DOC,OBJECT_PHOTO,AUTO_MATCH_SWITCH,AUTO_MATCH_OBJECT"_s, false,
            photoLines);
    m_progress.SetCurrentPosition(12);
    if (m_resultCode == wrOK)
        DownloadPhotos(u"OBJECT_PHOTO"_s, photoLines, false);
}

// For each table with ids, it requests the detail tables page by page (MediumPart ids per page),
// blanks their SERVER_DT, stores them and calls ResetSentMarks for that page. It stops at the
// first failure or on cancel. photoLines is cleared once and collects the photo links of all
// pages.
void TWebTransfer::LoadTransferredDetails(TTableChangesList& list, const QString& detailTables, bool commit,
                                          QString& photoLines) {
    Level level(m_progress);
    WriteWebLog(u"\r\nЗагрузка подчиненных данных с сервера\r\n"_s, nullptr, false);
    photoLines.clear();
    if (list.HasPublish()) {
        m_progress.SetCurrentMax(list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            TTableChanges& t = list.GetItem(i);
            if (t.Ids.isEmpty())
                continue;
            {
                // The page level lives inside this block so it ends before the table-level Step
                // below.
                Level pages(m_progress, PageCount(t.Ids.count(), MediumPart));
                // Pages are numbered from 1. An empty page text ends the table, as does a cancel
                // checked before each page.
                for (int p = 1; !m_progress.Cancelled(); ++p) {
                    const QString page = t.Ids.GetPageText(p, MediumPart);
                    if (page.isEmpty())
                        break;
                    RequestRightDetails(t.TableName, i, detailTables, page);
                    if (m_resultCode != wrOK)
                        break;
                    // The detail rows are stored with an empty SERVER_DT rather than the server's
                    // value.
                    ClearRightStamps(detailTables);
                    if (!ApplyRightDetails(photoLines, commit) || m_resultCode != wrOK)
                        break;
                    // Runs for a page only after all its details were stored without error.
                    ResetSentMarks(t.TableName, page, commit);
                    m_progress.Step();
                }
            }
            if (m_resultCode != wrOK)
                break;
            m_progress.Step();
            if (m_progress.Cancelled())
                break;
        }
    }
    if (m_resultCode == wrOK)
        WriteWebLog(u"OK"_s, nullptr, true);
}

// Builds one GET_RIGHT request for each detail table over one page of ids. The parameters are
// "DATA_CLASS=<n>" followed by one id per line, so FLAT with ids "3,9" sends its class number,
// then "3" and "9" on separate lines. The post is skipped if adding a command set
// wrOperationError, and EndRequest runs in every case.
void TWebTransfer::RequestRightDetails(const QString& table, int block, const QString& detailTables,
                                       const QString& ids) {
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    const QString params = u"DATA_CLASS="_s + QString::number(TableNameToDataClass(table)) + u"\r\n"_s +
                           QString(ids).replace(u',', u"\r\n"_s);
    for (const QString& detail : detailTables.split(u',', Qt::SkipEmptyParts))
        AddTableCommand(detail, block, params, u"GET_RIGHT"_s);
    if (m_resultCode != wrOperationError)
        Post(m_context.BaseUrl);
    EndRequest();
}

// Only GET_RIGHT answers that have rows and a SERVER_DT column are touched; every such row gets an
// empty value.
void TWebTransfer::ClearRightStamps(const QString& detailTables) {
    for (const QString& detail : detailTables.split(u',', Qt::SkipEmptyParts)) {
        TWebResponseTable* answer = m_response->FindTable(detail, u"GET_RIGHT"_s);
        if (!answer || answer->Count() == 0 || answer->Fields().IndexOf(u"SERVER_DT"_s) < 0)
            continue;
        for (int r = 0; r < answer->Count(); ++r)
            answer->GetRow(r).SetValueByName(u"SERVER_DT"_s, QString());
    }
}

// Builds one plan from every GET_RIGHT answer table that is a synchronised table, executes it in
// one go, and adds the links of any OBJECT_PHOTO rows to photoLines with CRLF between groups. If a
// script cannot be built, nothing is executed. An empty plan counts as success.
bool TWebTransfer::ApplyRightDetails(QString& photoLines, bool commit) {
    m_scriptErrorText.clear();
    TWebApplyPlan plan;
    for (int i = 0; i < m_response->Count(); ++i) {
        TWebResponseTable& t = m_response->GetTable(i);
        // Only the detail rows asked for: nothing else of the answer is stored.
        if (t.Count() == 0 || t.Command != u"GET_RIGHT"_s || !IsSyncTable(t.Name))
            continue;
        // AUTO_MATCH_SWITCH rows are matched by class and object; every other detail table is
        // matched by ID.
        const QString keys = t.Name == u"AUTO_MATCH_SWITCH"_s ? u"DATA_CLASS,OBJECT_ID"_s : u"ID"_s;
        if (!t.GetUpdateOrInsertScript(t.Fields().GetFieldNames(), keys, plan)) {
            ScriptRefused(t);
            return false;
        }
        if (t.Name == u"OBJECT_PHOTO"_s) {
            const QString lines = GetPhotoLinks(t.GetKeyList());
            if (!lines.isEmpty())
                photoLines += (photoLines.isEmpty() ? QString() : u"\r\n"_s) + lines;
        }
    }
    return plan.IsEmpty() || ExecutePlan(plan, commit);
}

// Reads the user's two access lists from DBUSER_CONFIG; a missing setting gives an empty string,
// which is then written. Each listed object gets the demand list if its class is a demand,
// otherwise the offer list. EDIT_DT moves forward by one second. Only rights-table names reach the
// SQL text.
bool TWebTransfer::ApplyAccessAgentIds(TTableChangesList& list, bool commit) {
    auto setting = [this](const QString& param) {
        return firstValue(
                   [] { return u"SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=:U AND SECTION='DEFAULT' AND PARAM=:P"_s; },
                   [&](fb::Query& q) {
                       q.setParam(u"U"_s, m_context.UserId);
                       q.setParam(u"P"_s, param);
                   })
            .toString();
    };
    const QString offers = setting(u"OBJECT_ACCESS_AGENT_IDS"_s);
    const QString demands = setting(u"DEMAND_ACCESS_AGENT_IDS"_s);
    return runCommitted(
        [&] {
            for (int i = 0; i < list.Count(); ++i) {
                const TTableChanges& t = list.GetItem(i);
                if (t.Ids.isEmpty() || !kRightTables.contains(t.TableName))
                    continue;
                // Clients and companies take the offers' list, as every class but a demand.
                const bool demand = IsDemandDataClass(TableNameToDataClass(t.TableName));
                fb::Query q(m_transaction, u"UPDATE "_s + t.TableName +
                                               u" SET ACCESS_AGENT_IDS=:IDS, EDIT_DT=dateadd(1 second to EDIT_DT) "
                                               u"WHERE ID=:ID"_s);
                // One prepared UPDATE for each table, with only its parameters rebound for each
                // id.
                q.prepare();
                for (qint64 id : t.Ids.ids()) {
                    q.setParam(u"IDS"_s, demand ? demands : offers);
                    q.setParam(u"ID"_s, id);
                    q.execute();
                }
            }
        },
        commit);
}

// Data changes --------------------------------------------------------------------------

void TWebTransfer::LoadDataChanges() {
    // Three progress steps: request, parse, apply and confirm.
    Level level(m_progress, 3);
    WriteWebLogHeader(withBase(u"Запрос данных об изменении данных объектов ["_s));
    purgeJournal();
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(u"CHANGE_DATA"_s, 0, QString(), u"ALL"_s);
    postCurrentRequest();
    m_progress.SetCurrentPosition(1);
    const TWebResponseTable* answer =
        m_resultCode == wrOK ? m_response->FindTable(u"CHANGE_DATA"_s, u"ALL"_s) : nullptr;
    if (!answer || answer->Count() == 0) {
        if (m_resultCode == wrOK)
            WriteWebLog(u"Нет комманд на изменение данных объектов"_s, nullptr, true);
        return;
    }
    WriteWebLog(u"Получены комманды об изменении данных объектов"_s, nullptr, true);
    struct Change {
        qint64 id = 0;
        QString table;
        qint64 dataId = 0;
        QString changeSet;
        bool readable = false;
    };
    QList<Change> changes;
    for (int r = 0; r < answer->Count(); ++r) {
        const TWebResponseRow& row = answer->GetRow(r);
        // Only CHANGE_TYPE "1" is handled. Rows of any other type are neither applied nor
        // confirmed.
        if (row.GetValueByName(u"CHANGE_TYPE"_s).trimmed() != u"1"_s)
            continue;
        Change c;
        // A row without a positive ID cannot be journaled or confirmed, so it is only logged and
        // comes back next run.
        if (!ParseId(row.GetValueByName(u"ID"_s), c.id) || c.id <= 0) {
            WriteWebLog(u"Пропущена комманда на изменение данных\r\nID="_s + row.GetValueByName(u"ID"_s), nullptr,
                        true);
            continue;
        }
        c.table = row.GetValueByName(u"DATA_TABLE"_s).trimmed();
        // A DATA_ID that does not parse is kept as unreadable so the command is refused and
        // confirmed below, instead of coming again forever.
        c.readable = ParseId(row.GetValueByName(u"DATA_ID"_s), c.dataId);
        c.changeSet = row.GetValueByName(u"CHANGE_SET"_s);
        changes << c;
    }
    m_progress.SetCurrentPosition(2);
    QList<qint64> confirmed;
    int failure = wrOK;
    bool headerWritten = false;
    for (const Change& c : changes) {
        if (isJournaled(u"CHANGE_DATA"_s, c.id)) {
            confirmed << c.id;
            continue;
        }
        QString assignments;
        QList<QVariant> values;
        QString refusal;
        // The table must be one of the offer tables before its name goes into the SQL, the columns
        // come only from the change-set whitelist, and the values are bound. The first failing
        // check sets the refusal.
        if (!kMarkTables.contains(c.table))
            refusal = u"Недопустимая таблица "_s + c.table;
        else if (!c.readable)
            refusal = u"Неверный идентификатор объекта"_s;
        else
            ChangeSetToAssignments(c.changeSet, assignments, values, &refusal);
        if (!refusal.isEmpty()) {
            // Sent again it would be refused again: it is confirmed so that it stops coming.
            WriteWebLog(u"Отклонена комманда на изменение данных\r\nID="_s + QString::number(c.id) + u"\r\n"_s +
                            refusal,
                        nullptr, true);
            confirmed << c.id;
            continue;
        }
        if (!headerWritten) {
            WriteWebLog(u"\r\nИзменение данных объектов\r\n"_s, nullptr, false);
            headerWritten = true;
        }
        const bool ok = applyJournaled(u"CHANGE_DATA"_s, c.id, [&] {
            // For table FLAT and change set {"PUBLISH_MLS":1} this runs "UPDATE FLAT SET
            // PUBLISH_MLS=:V0 WHERE ID=:DATA_ID" with V0 = "1". If no row has that ID, nothing
            // changes, yet the command is journaled and confirmed.
            fb::Query q(m_transaction, u"UPDATE "_s + c.table + u" SET "_s + assignments + u" WHERE ID=:DATA_ID"_s);
            for (qsizetype i = 0; i < values.size(); ++i)
                q.setParam(u"V"_s + QString::number(i), values[i]);
            q.setParam(u"DATA_ID"_s, c.dataId);
            q.execute();
        });
        // As with rights commands, a failed change keeps its code for the end and stays
        // unconfirmed; m_resultCode is reset so the next change still runs.
        if (ok)
            confirmed << c.id;
        else
            failure = m_resultCode;
        m_resultCode = wrOK;
    }
    if (!confirmed.isEmpty())
        ConfirmDataChanges(joinRowIds(confirmed));
    m_progress.SetCurrentPosition(3);
    if (m_resultCode == wrOK && failure != wrOK)
        m_resultCode = failure;
}

// Computer links ------------------------------------------------------------------------

void TWebTransfer::RunLinkCommands() {
    // Ten progress steps. The reload steps below have positions 2 to 9, and the confirmation 10.
    Level level(m_progress, 10);
    WriteWebLogHeader(withBase(u"Запрос комманд о привязке к компьютеру ["_s));
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(u"DBUSER_PC_LINK"_s, 0, QString(), u"CHECK_SELF"_s);
    postCurrentRequest();
    m_progress.SetCurrentPosition(1);
    const TWebResponseTable* answer =
        m_resultCode == wrOK ? m_response->FindTable(u"DBUSER_PC_LINK"_s, u"CHECK_SELF"_s) : nullptr;
    if (!answer || answer->Count() == 0) {
        if (m_resultCode == wrOK)
            WriteWebLog(u"Нет комманд на привязку пользователя к компьютеру"_s, nullptr, true);
        return;
    }
    WriteWebLog(u"Необходима привязка пользователя к компьютеру"_s, nullptr, true);
    QList<qint64> ids;
    for (int r = 0; r < answer->Count(); ++r) {
        qint64 id = 0;
        // Only positive ids are confirmed. If none parse, the reloads still run, but
        // confirmCommands sends nothing.
        if (ParseId(answer->GetRow(r).GetValueByName(u"ID"_s), id) && id > 0)
            ids << id;
    }
    // Each reload runs only while every earlier one has succeeded, but its progress position is
    // set either way so the bar reaches the end.
    const std::vector<std::pair<void (TWebTransfer::*)(), int>> steps{
        {&TWebTransfer::LoadLastIds, 2},         {&TWebTransfer::ReloadOwnExcelTemplates, 3},
        {&TWebTransfer::ReloadOwnPublicLevels, 4}, {&TWebTransfer::ReloadOwnClients, 5},
        {&TWebTransfer::ReloadOwnEstate, 6},     {&TWebTransfer::ReloadOwnBuildingSchemes, 7},
        {&TWebTransfer::ReloadOwnAutoMatch, 8},  {&TWebTransfer::ReloadOwnComments, 9}};
    for (const auto& [step, position] : steps) {
        if (m_resultCode == wrOK)
            (this->*step)();
        m_progress.SetCurrentPosition(position);
    }
    // The links are confirmed only when every reload succeeded. Otherwise the server sends them
    // again and the whole reload sequence runs again next time.
    if (m_resultCode == wrOK)
        ConfirmPcLinks(joinRowIds(ids));
    m_progress.SetCurrentPosition(10);
    if (m_resultCode == wrOK)
        LoadServerTime();
}

// Commits anything left open, then runs NULL_AGENT_OBJECTS_SDT for one agent in a transaction of
// its own, so one agent's failure does not undo another's. On error it sets wrOperationError,
// rolls back and returns false.
bool TWebTransfer::NullAgentObjectStamps(qint64 agentId) {
    try {
        if (m_transaction.isActive())
            m_transaction.commit();
        m_transaction.start();
        fb::Query q(m_transaction, u"EXECUTE PROCEDURE NULL_AGENT_OBJECTS_SDT(:AGENT)"_s);
        q.setParam(u"AGENT"_s, agentId);
        q.execute();
        q.close();
        m_transaction.commit();
        return true;
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        rollbackQuietly();
        return false;
    }
}

// For every user with LOCAL_ACCESS = 0, SELF_DATA_LAST_DT is lowered to `stamp` only where the
// stored value is later. It is never raised. The value is compared as a timestamp but stored as
// text in kStampFormat.
void TWebTransfer::LowerSelfDataStamps(const QDateTime& stamp) {
    try {
        if (!m_transaction.isActive())
            m_transaction.start();
        fb::Query q(m_transaction,
                    u"update dbuser_config dc set val=:LAST_DT_STR where dc.section = 'SERVER_SYNC' and dc.param = "
                    u"'SELF_DATA_LAST_DT' and cast(dc.val as t_timestamp) > :LAST_DT and dc.dbuser_id in (select "
                    u"id from dbuser d where d.local_access=0)"_s);
        q.setParam(u"LAST_DT"_s, stamp);
        q.setParam(u"LAST_DT_STR"_s, stamp.toString(kStampFormat));
        q.execute();
        q.close();
        m_transaction.commit();
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        rollbackQuietly();
    }
}

// Three progress steps. Rows need a positive ID and a TO_AGENT_ID; a row lacking either is skipped
// and never confirmed.
void TWebTransfer::RunUnlinkCommands() {
    Level level(m_progress, 3);
    WriteWebLogHeader(withBase(u"Запрос комманд об отвязке от компьютера ["_s));
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(u"DBUSER_PC_LINK"_s, 0, QString(), u"CHECK_NOT_SELF"_s);
    postCurrentRequest();
    m_progress.SetCurrentPosition(1);
    const TWebResponseTable* answer =
        m_resultCode == wrOK ? m_response->FindTable(u"DBUSER_PC_LINK"_s, u"CHECK_NOT_SELF"_s) : nullptr;
    if (!answer || answer->Count() == 0) {
        if (m_resultCode == wrOK)
            WriteWebLog(u"Нет комманд на отвязку пользователей от компьютура"_s, nullptr, true);
        return;
    }
    WriteWebLog(u"Необходима отвязка пользователей от компьютера"_s, nullptr, true);
    QList<std::pair<qint64, qint64>> rows;
    for (int r = 0; r < answer->Count(); ++r) {
        qint64 id = 0;
        qint64 agent = 0;
        if (ParseId(answer->GetRow(r).GetValueByName(u"ID"_s), id) && id > 0 &&
            ParseId(answer->GetRow(r).GetValueByName(u"TO_AGENT_ID"_s), agent))
            rows << std::pair{id, agent};
    }
    QList<qint64> done;
    int failure = wrOK;
    for (const auto& [id, agent] : rows) {
        // A row whose procedure failed comes again; the others are done.
        if (NullAgentObjectStamps(agent))
            done << id;
        else
            failure = m_resultCode;
        m_resultCode = wrOK;
    }
    m_progress.SetCurrentPosition(2);
    const QDateTime stamp = NewestStampOthersObjects();
    // The stamps are lowered only for a valid stamp later than the zero date, and this happens
    // even when every agent's procedure failed.
    if (stamp.isValid() && stamp > ZeroDateTime())
        LowerSelfDataStamps(stamp);
    // The done rows are confirmed only when lowering the stamps also succeeded; otherwise they all
    // come again.
    if (m_resultCode == wrOK && !done.isEmpty()) {
        WriteWebLog(u"OK"_s, nullptr, true);
        ConfirmPcLinks(joinRowIds(done));
    }
    m_progress.SetCurrentPosition(3);
    if (m_resultCode == wrOK && failure != wrOK)
        m_resultCode = failure;
}

// Server commands -----------------------------------------------------------------------

QString TWebTransfer::ServerCommandRefusal(const QString& command) {
    // The optional quote is captured and \1 requires the same quote after the name, which must
    // then be followed by whitespace, "(" or the end. So `update "FLAT" set ...` and `DELETE FROM
    // flat WHERE ...` both give FLAT, while MERGE, SELECT or a name followed directly by ";" do
    // not match.
    static const QRegularExpression target(
        u"^\\s*(?:INSERT\\s+INTO|UPDATE\\s+OR\\s+INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+(\"?)([A-Za-z][A-Za-z0-9_]*)\\1(?:\\s|\\(|$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    QList<fb::ScriptStatement> statements;
    QHash<QString, QChar> objects;
    try {
        statements = fb::ScriptRunner::split(command);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // A command that splits into no statements is refused.
    if (statements.isEmpty())
        return u"Пустая комманда"_s;
    for (const fb::ScriptStatement& s : statements) {
        const QString text = s.text.trimmed();
        // The words of the statement, quoted names too; what its literals and comments say
        // is no word of it.
        QStringList names;
        try {
            names = fb::sqltext::statementNames(text);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        for (const QString& name : names) {
            // The prefixes are matched anywhere in the upper-cased word, so a name containing RDB$
            // in its middle is refused too.
            const QString word = name.toUpper();
            if (word.contains(u"RDB$"_s) || word.contains(u"MON$"_s) || word.contains(u"SEC$"_s) ||
                word == u"EXECUTE"_s || word == u"GEN_ID"_s)
                return u"Недопустимый объект в операторе: "_s + text;
        }
        const auto m = target.match(text);
        if (!m.hasMatch())
            return u"Недопустимый оператор: "_s + text;
        // Upper-cased so the lookups match the upper-case names held in the lists.
        const QString table = m.captured(2).toUpper();
        if (!IsSyncTable(table) && !kReferenceTables.contains(table))
            return u"Недопустимая таблица "_s + table;
        try {
            // The statement is prepared in the shared transaction only to learn its kind;
            // RunServerCommands rolls that transaction back when the command is refused.
            const fb::StatementKind kind = fb::PreparedStatementKind(m_transaction, text);
            if (kind != fb::StatementKind::Insert && kind != fb::StatementKind::Update &&
                kind != fb::StatementKind::Delete)
                return u"Недопустимый оператор: "_s + text;
            // What the statement reaches besides its target: any table it reads, a procedure
            // or function (which may write anything), a sequence. An alias names none.
            if (objects.isEmpty())
                objects = databaseObjects(m_transaction);
            for (const QString& name : fb::sqltext::statementObjectNames(text)) {
                // A name missing from the catalogue, such as an alias or a column, maps to a null
                // QChar and passes every check below.
                const QChar object = objects.value(name);
                if (object == u'R' && !IsSyncTable(name) && !kReferenceTables.contains(name))
                    return u"Недопустимая таблица "_s + name;
                if (object == u'P' || object == u'F' || object == u'K')
                    return u"Недопустимая процедура или функция "_s + name;
                if (object == u'G')
                    return u"Недопустимая последовательность "_s + name;
            }
        } catch (const std::exception& e) {
            return u"Оператор не готовится: "_s + text + u"\r\n"_s + QString::fromUtf8(e.what());
        }
    }
    // Empty means every statement passed.
    return {};
}

namespace {

// Makes the session that confines the server's commands; when it cannot be made, says why and
// what the office must change, in Web.log and the error log.
bool setUpConfinement(fb::Database& db, std::optional<fb::ConfinedSession>& session) {
    const QString user = db.params().user;
    try {
        session.emplace(db, u"DV_SERVER_COMMAND"_s, SyncTableNames() + kReferenceTables);
        return true;
    } catch (const fb::ConfinementError& e) {
        const QString text =
            e.step() == fb::ConfinementError::Step::Account
                ? u"Комманды сервера не выполнены: пользователь %1 из Dorvanta.ini не может управлять "
                  u"пользователями сервера Firebird, а комманды выполняются от имени временного пользователя "
                  u"сервера с ролью DV_SERVER_COMMAND. Укажите в Dorvanta.ini пользователя SYSDBA."_s.arg(user)
                : u"Комманды сервера не выполнены: пользователь %1 из Dorvanta.ini не может выдать роли "
                  u"DV_SERVER_COMMAND права на таблицы базы данных. Укажите в Dorvanta.ini пользователя "
                  u"SYSDBA или владельца базы данных."_s.arg(user);
        const QString waiting = u" Комманды остаются на сервере и будут выполнены при синхронизации после "
                                u"исправления."_s;
        WriteWebLog(text + waiting + u"\r\n"_s + e.message(), nullptr, true);
        WriteErrorLog(text + waiting, &e);
        return false;
    }
}

} // namespace

// For each command, in order: an unparsable id is only stepped; a journaled command is confirmed
// again; a type other than "1" is confirmed without running; a refused command is confirmed; if no
// confined session can be made, the command is deferred; otherwise it runs. Deferred and failed
// commands stay on the server.
void TWebTransfer::RunServerCommands() {
    Level level(m_progress, 20);
    WriteWebLogHeader(withBase(u"Запрос комманд для пользователя от сервера ["_s));
    purgeJournal();
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(u"DBUSER_COMMAND"_s, 0, QString(), u"CHECK_SELF"_s);
    postCurrentRequest();
    const TWebResponseTable* answer =
        m_resultCode == wrOK ? m_response->FindTable(u"DBUSER_COMMAND"_s, u"CHECK_SELF"_s) : nullptr;
    if (!answer || answer->Count() == 0) {
        if (m_resultCode == wrOK)
            WriteWebLog(u"Нет комманд от сервера"_s, nullptr, true);
        return;
    }
    struct Command {
        qint64 id = 0;
        QString description, type, text;
    };
    QList<Command> commands;
    for (int r = 0; r < answer->Count(); ++r) {
        const TWebResponseRow& row = answer->GetRow(r);
        Command c;
        // Id 0 marks a row that cannot be journaled or confirmed; the loop skips it.
        if (!ParseId(row.GetValueByName(u"ID"_s), c.id))
            c.id = 0;
        c.description = row.GetValueByName(u"DESCRIPTION"_s);
        c.type = row.GetValueByName(u"TYPE"_s).trimmed();
        c.text = row.GetValueByName(u"COMMAND"_s);
        commands << c;
    }
    // The twenty-step level is rescaled to one step per command plus the request.
    m_progress.SetCurrentMax(int(commands.size()) + 1);
    m_progress.SetCurrentPosition(1);
    QList<qint64> processed;
    int failure = wrOK;
    // The confined session is made at the first command that needs it and reused for the rest of
    // the run. A failure is remembered, so later commands are deferred without trying again or
    // logging the cause once more.
    std::optional<fb::ConfinedSession> confined;
    bool confinementFailed = false;
    for (const Command& c : commands) {
        if (c.id > 0) {
            WriteWebLog(c.description, nullptr, false);
            if (isJournaled(u"DBUSER_COMMAND"_s, c.id)) {
                processed << c.id;
            } else if (c.type != u"1"_s) {
                WriteWebLog(u"Нет обработчика команды"_s, nullptr, false);
                processed << c.id;
            } else if (const QString refusal = ServerCommandRefusal(c.text); !refusal.isEmpty()) {
                // Drops what the check's preparation left in the shared transaction before
                // anything else uses it.
                rollbackQuietly();
                WriteWebLog(u"Комманда сервера отклонена: "_s + c.description + u"\r\n"_s + refusal, nullptr, true);
                processed << c.id;
            } else if (!confined && (confinementFailed || !setUpConfinement(m_transaction.database(), confined))) {
                // Nothing is wrong with the command: it stays on the server until the office
                // mends what the log says, and the synchronisation goes on.
                confinementFailed = true;
                WriteWebLog(u"Комманда отложена до следующей синхронизации"_s, nullptr, false);
            } else {
                // The text passed ServerCommandRefusal, which split it the same way, so these are
                // the statements that were checked.
                const QList<fb::ScriptStatement> statements = fb::ScriptRunner::split(c.text);
                QString engineRefusal;
                const bool ok = applyJournaled(u"DBUSER_COMMAND"_s, c.id, [&] {
                    // The engine holds the command to these tables whatever the check above
                    // made of its text.
                    for (const fb::ScriptStatement& s : statements) {
                        try {
                            // Each statement runs through the confined session inside the
                            // journaled unit. Rethrowing makes runCommitted roll back every
                            // earlier statement of the command together with its journal row.
                            confined->execute(m_transaction, s.text);
                        } catch (const fb::Error& e) {
                            if (e.noPermission())
                                engineRefusal = e.message();
                            statementFailed(s.text, e.message());
                            throw;
                        }
                    }
                });
                // If the engine refused the command for lack of permission, it is confirmed
                // without a journal row, since it would be refused again. Any other failure keeps
                // its code and leaves the command on the server.
                if (ok) {
                    processed << c.id;
                } else if (!engineRefusal.isEmpty()) {
                    // Refused as the check above refuses: nothing of it stays, and it is done.
                    WriteWebLog(u"Комманда сервера отклонена: "_s + c.description + u"\r\n"_s + engineRefusal,
                                nullptr, true);
                    processed << c.id;
                } else {
                    failure = m_resultCode;
                }
                m_resultCode = wrOK;
            }
        }
        // Every command advances the progress bar, including skipped and deferred ones.
        m_progress.Step();
    }
    if (!processed.isEmpty())
        ConfirmServerCommands(joinRowIds(processed));
    if (m_resultCode == wrOK && failure != wrOK)
        m_resultCode = failure;
}

// Multi-listing agencies ------------------------------------------------------------------

void TWebTransfer::LoadMlsAgencyChanges(QString& joined, QList<TMlsAgencyChange>& changes) {
    joined.clear();
    changes.clear();
    Level level(m_progress, 3);
    WriteWebLogHeader(withBase(u"Загрузка изменений списка агентств мультилистинга ["_s));
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    // Only changes after the id given by LastId for this table are asked for.
    AddTableCommand(u"INSIDELIST_CHANGE_AGENCY"_s, 0,
                    u"LAST_ID="_s + QString::number(LastId(u"INSIDELIST_CHANGE_AGENCY"_s)), u"ALL"_s);
    postCurrentRequest();
    m_progress.SetCurrentPosition(1);
    const TWebResponseTable* answer =
        m_resultCode == wrOK ? m_response->FindTable(u"INSIDELIST_CHANGE_AGENCY"_s, u"ALL"_s) : nullptr;
    if (!answer || answer->Count() == 0) {
        if (m_resultCode == wrOK)
            WriteWebLog(u"Нет изменений списка агентств мультилистинга"_s, nullptr, true);
        return;
    }
    WriteWebLog(u"Имеются изменения списка агентств мультилистинга"_s, nullptr, true);
    TIdList changed(true);
    TIdList joinedIds(true);
    for (int r = 0; r < answer->Count(); ++r) {
        const TWebResponseRow& row = answer->GetRow(r);
        TMlsAgencyChange c;
        qint64 type = 0;
        // A single unreadable row aborts the whole list with wrScriptGenerationError and empty
        // output, so nothing is deleted and nothing is stored.
        if (!ParseId(row.GetValueByName(u"ID"_s), c.Id) ||
            !ParseId(row.GetValueByName(u"AGENCY_INSIDE_ID"_s), c.AgencyId) ||
            !ParseId(row.GetValueByName(u"CHANGE_TYPE"_s), type)) {
            m_resultCode = wrScriptGenerationError;
            WriteWebLog(u"Неверная строка изменений списка агентств мультилистинга\r\nID="_s +
                            row.GetValueByName(u"ID"_s),
                        nullptr, true);
            changes.clear();
            return;
        }
        c.ChangeType = int(type);
        c.ServerDt = row.GetValueByName(u"SERVER_DT"_s);
        // A row for the own agency is still stored, but it is never put in the lists for deletion
        // or joining.
        changes << c;
        // The own agency is never removed, whatever the list says.
        if (c.AgencyId == m_context.AgencyId)
            continue;
        changed.Add(c.AgencyId);
        if (c.ChangeType == 1)
            joinedIds.Add(c.AgencyId);
    }
    // Later passed to LoadMlsAgencies, which loads the joined agencies afresh after their old rows
    // are deleted here.
    joined = joinedIds.GetCommaText();
    m_progress.SetCurrentPosition(2);
    if (!changed.isEmpty()) {
        WriteWebLog(u"\r\nУдаление информации исключеных из мультилистинга агентств\r\n"_s, nullptr, false);
        DeleteAgencyData(changed, true);
        // Rows are deleted in this order; AGENCY is matched by its own ID and the other tables by
        // AGENCY_ID. Each deletion runs only while every earlier one succeeded.
        const std::vector<std::pair<QString, QString>> targets{
            {u"BUILDING_SCHEME"_s, u"AGENCY_ID"_s}, {u"BUILDING_FLOOR"_s, u"AGENCY_ID"_s},
            {u"PUBLIC_LEVEL"_s, u"AGENCY_ID"_s},    {u"AGENCY"_s, u"ID"_s},
            {u"FILIAL"_s, u"AGENCY_ID"_s},          {u"DBUSER"_s, u"AGENCY_ID"_s}};
        for (const auto& [table, field] : targets)
            if (m_resultCode == wrOK)
                DeleteLocalRows(table, changed, true, field);
        if (m_resultCode == wrOK)
            WriteWebLog(u"OK"_s, nullptr, true);
    }
    // A failed run returns no changes, so they are not stored and can be received again.
    if (m_resultCode != wrOK)
        changes.clear();
    m_progress.SetCurrentPosition(3);
}

// An empty list returns true without touching the database. Rows are upserted by ID, so storing
// the same change twice leaves one row. A SERVER_DT that does not parse is stored as null.
bool TWebTransfer::StoreMlsAgencyChanges(const QList<TMlsAgencyChange>& changes, bool commit) {
    if (changes.isEmpty())
        return true;
    return runCommitted(
        [&] {
            fb::Query q(m_transaction, u"UPDATE OR INSERT INTO INSIDELIST_CHANGE_AGENCY (ID, AGENCY_INSIDE_ID, "
                                       u"CHANGE_TYPE, SERVER_DT) VALUES (:ID, :AGENCY, :TYPE, :DT) MATCHING (ID)"_s);
            q.prepare();
            for (const TMlsAgencyChange& c : changes) {
                q.setParam(u"ID"_s, c.Id);
                q.setParam(u"AGENCY"_s, c.AgencyId);
                q.setParam(u"TYPE"_s, c.ChangeType);
                // Unparsable server text gives an invalid QDateTime, which is bound as a null
                // QVariant.
                const QDateTime dt = ParseServerDateTime(c.ServerDt);
                q.setParam(u"DT"_s, dt.isValid() ? QVariant(dt) : QVariant());
                q.execute();
            }
        },
        commit);
}

void TWebTransfer::LoadMlsAgencies(const QString& joined) {
    WriteWebLogHeader(withBase(u"Запрос информации об агентствах мультилистинга ["_s));
    TIdList agencies(true);
    try {
        // Unreadable id text sets wrOperationError before any request is sent.
        agencies.SetCommaText(joined);
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        return;
    }
    agencies.RemoveListed(QString::number(m_context.AgencyId));
    // Every run asks what changed since the newest partner rows held here (new agents,
    // filials, phones), and all of each agency that has just joined.
    QString lines;
    // One "AGENCY_ID][=" line for each joined agency other than the own one; for joined "5,8" and
    // own agency 5 this gives one line for 8.
    for (qint64 id : agencies.ids())
        lines += u"\r\nAGENCY_ID][="_s + QString::number(id);
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    // Each table is asked for rows newer than the newest stamp held for other agencies. AGENCY is
    // measured by ID and FILIAL and DBUSER by AGENCY_ID, with the same agency lines added to each.
    AddTableCommand(u"AGENCY"_s, 0, u"SERVER_DT="_s + StampText(NewestStampNotAgency(u"AGENCY"_s, u"ID"_s)) + lines,
                    u"ALL"_s);
    for (const QString& t : {u"FILIAL"_s, u"DBUSER"_s})
        AddTableCommand(t, 0, u"SERVER_DT="_s + StampText(NewestStampNotAgency(t, u"AGENCY_ID"_s)) + lines, u"ALL"_s);
    postCurrentRequest();
    if (m_resultCode != wrOK)
        return;
    // The partners: the agencies that have just joined and those the database holds besides
    // its own; rows of any other agency are no partner's.
    TIdList partners(true);
    try {
        // The own agency is excluded here and removed from `agencies` above, so it is never a
        // partner.
        fb::Query q(m_transaction, u"SELECT ID FROM AGENCY WHERE ID<>:AGENCY_ID"_s);
        q.setParam(u"AGENCY_ID"_s, m_context.AgencyId);
        q.open();
        while (q.next())
            partners.Add(q.field(0).asInt64());
        q.close();
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        rollbackQuietly();
        return;
    }
    for (qint64 id : agencies.ids())
        partners.Add(id);
    m_scriptErrorText.clear();
    TWebApplyPlan plan;
    for (const QString& name : {u"AGENCY"_s, u"FILIAL"_s, u"DBUSER"_s}) {
        TWebResponseTable* t = m_response->FindTable(name, u"ALL"_s);
        if (!t)
            continue;
        const QString field = name == u"AGENCY"_s ? u"ID"_s : u"AGENCY_ID"_s;
        // Own rows go first. The loop below then drops every row whose agency field does not parse
        // or names no partner, scanning backwards so removals do not skip rows.
        RemoveOwnAgencyRows(*t, field, m_context.AgencyId);
        for (int r = t->Count() - 1; r >= 0; --r) {
            qint64 agency = 0;
            if (!ParseId(t->GetRow(r).GetValueByName(field), agency) || partners.IndexOf(agency) < 0)
                t->RemoveRow(r);
        }
        if (t->Count() == 0)
            continue;
        // Users are written only with the allowed columns that the answer carries, so a password
        // or key column sent by the server is never stored. AGENCY and FILIAL take every column
        // received.
        const QString fields = name == u"DBUSER"_s ? presentFields(*t, userFields(m_context.DbVersion))
                                                    : t->Fields().GetFieldNames();
        // If any script cannot be built, nothing from any of the three tables is executed.
        if (!t->GetUpdateOrInsertScript(fields, u"ID"_s, plan)) {
            ScriptRefused(*t);
            return;
        }
    }
    // The plan is executed with commit. "OK" is logged here only when there was nothing to
    // execute.
    if (!plan.IsEmpty())
        ExecutePlan(plan, true);
    else if (m_resultCode == wrOK)
        WriteWebLog(u"OK"_s, nullptr, true);
}
