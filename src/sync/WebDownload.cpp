/*
 * Downloads rows from the sync server into the local database, page by page, and applies them as
 * script plans. DownloadTables (rows of others) and ReloadOwnTables (this user's own rows) first
 * run a check that lists changed ids per table. They then hand those lists to LoadTableChanges and
 * LoadDetailChanges, which page them through loadPages: request, drop rows deleted here, rewrite
 * SERVER_DT, apply, reset sent marks, commit. Every step shares m_response (the last answer),
 * m_transaction and m_resultCode, and a step that leaves m_resultCode off wrOK stops the steps
 * after it. Photo files are fetched last, from links kept from the OBJECT_PHOTO answer.
 */
#include "sync/WebEngineCommon.h"
#include "sync/WebTransfer.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/SQLScriptHelper.h"
#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"

#include "firebird/Field.h"
#include "firebird/Query.h"

#include <QFile>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace WebEngine;

namespace {

// Turns a comma list into the line-per-id text of a table command, e.g. "5,7" becomes "5\r\n7".
QString idLines(const QString& ids) {
    return QString(ids).replace(u',', u"\r\n"_s);
}

const QString kKeysMissing = u"Ошибка при генерации скрипта, в ответе сервера не найдены ключевые поля!\r\nTable="_s;

// A photo address of the server: only an absolute http or https one is fetched.
bool isWebLink(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

// Rows whose ID is no 64-bit number are left out of the apply, each logged.
void dropRowsWithBadIds(TWebResponseTable& table) {
    // Only tables keyed by a single ID column are checked; composite-key tables pass through
    // untouched.
    if (table.KeyField != u"ID"_s || table.Fields().IndexOf(u"ID"_s) < 0)
        return;
    // Walks backwards so RemoveRow never shifts a row that is still to be visited.
    for (int r = table.Count() - 1; r >= 0; --r) {
        qint64 id = 0;
        const QString text = table.GetRow(r).GetValueByName(u"ID"_s);
        if (ParseId(text, id))
            continue;
        WriteWebLog(u"Неверный идентификатор в ответе сервера\r\nTable="_s + table.Name + u"\r\nID="_s + text, nullptr,
                    true);
        table.RemoveRow(r);
    }
}

} // namespace

// Collects ids deleted locally and not yet sent (LOCAL_CHANGE_TYPE>0), keyed by the trimmed,
// upper-cased table name. Several DELETE_DATA rows of one table merge into one set. Query
// exceptions reach the caller; loadPages turns them into wrOperationError.
TWebTransfer::TDeletedHere TWebTransfer::deletionsWaitingHere() {
    TDeletedHere out;
    fb::Query q(m_transaction, u"SELECT DATA_TABLE, DATA_IDS FROM DELETE_DATA WHERE LOCAL_CHANGE_TYPE>0"_s);
    q.open();
    while (q.next()) {
        QList<qint64> ids;
        ParseIdText(q.field(1).asString(), ids);
        QSet<qint64>& table = out[q.field(0).asString().trimmed().toUpper()];
        for (qint64 id : ids)
            table.insert(id);
    }
    q.close();
    return out;
}

// Strips from every table of the current answer the rows deleted here, so a downloaded page cannot
// bring them back. A row goes when its own ID is in its table's set. For tables that also have
// DATA_CLASS and OBJECT_ID, it also goes when the record it belongs to is in the set of the table
// named by that data class.
void TWebTransfer::dropRowsDeletedHere(const TDeletedHere& deleted) {
    if (deleted.isEmpty())
        return;
    for (int i = 0; i < m_response->Count(); ++i) {
        TWebResponseTable& t = m_response->GetTable(i);
        const QSet<qint64> rows = deleted.value(t.Name);
        const bool byRecord = t.Fields().IndexOf(u"DATA_CLASS"_s) >= 0 && t.Fields().IndexOf(u"OBJECT_ID"_s) >= 0;
        for (int r = t.Count() - 1; r >= 0; --r) {
            const TWebResponseRow& row = t.GetRow(r);
            qint64 id = 0, dataClass = 0, record = 0;
            bool drop = !rows.isEmpty() && ParseId(row.GetValueByName(u"ID"_s), id) && rows.contains(id);
            // The 1..255 check keeps the cast to DataClass in range. Example: DATA_CLASS=3,
            // OBJECT_ID=42 drops the row when the set of class 3's table holds 42.
            if (!drop && byRecord && ParseId(row.GetValueByName(u"DATA_CLASS"_s), dataClass) && dataClass > 0 &&
                dataClass <= 255 && ParseId(row.GetValueByName(u"OBJECT_ID"_s), record))
                drop = deleted.value(DataClassToTableName(DataClass(dataClass))).contains(record);
            if (drop)
                t.RemoveRow(r);
        }
    }
}

// Thin wrapper: commit goes straight to ExecutePlan.
bool TWebTransfer::applyPlan(TWebApplyPlan& plan, bool commit) {
    return ExecutePlan(plan, commit);
}

// Builds one request: the main table's ids, plus one command per child table. Each child command
// carries the main table's data class as its first line, followed by the same ids. For ids "1,2" a
// child command text is "DATA_CLASS=<n>\r\n1\r\n2".
void TWebTransfer::RequestRowsByIds(const QString& table, int block, const QString& childTables, const QString& ids) {
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(table, block, idLines(ids), u"ALL"_s);
    const QString dataClass = QString::number(TableNameToDataClass(table));
    for (const QString& child : childTables.split(u',', Qt::SkipEmptyParts))
        AddTableCommand(child, block, u"DATA_CLASS="_s + dataClass + u"\r\n"_s + idLines(ids), u"ALL"_s);
    postCurrentRequest();
}

// Detail tables are asked for by their own ids alone, with no child commands.
void TWebTransfer::RequestDetailRows(const QString& table, int block, const QString& ids) {
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(table, block, idLines(ids), u"ALL"_s);
    postCurrentRequest();
}

// Rewrites SERVER_DT of the answered rows before they are applied. A row stamped after newestStamp
// gets oldestStamp, or the zero stamp. A row stamped at or after pendingStamp then gets
// pendingStamp minus 1 ms. The second rule sees the result of the first. Example with newest
// 10:00, oldest 09:00 and pending 09:30: 10:05 becomes 09:00; 09:45 becomes 09:29:59.999.
// Unreadable stamps stay as they are.
void TWebTransfer::AdjustServerStamps(const QString& table, const QDateTime& newestStamp,
                                      const QDateTime& oldestStamp, const QDateTime& pendingStamp) {
    TWebResponseTable* answer = m_response->FindTable(table, u"ALL"_s);
    if (!answer || answer->Count() == 0 || answer->Fields().IndexOf(u"SERVER_DT"_s) < 0)
        return;
    // A null or zero stamp switches its rule off; with both off nothing is rewritten.
    const bool byNewest = newestStamp.isValid() && newestStamp > ZeroDateTime();
    const bool byPending = pendingStamp.isValid() && pendingStamp > ZeroDateTime();
    if (!byNewest && !byPending)
        return;
    for (int r = 0; r < answer->Count(); ++r) {
        TWebResponseRow& row = answer->GetRow(r);
        QDateTime stamp = ParseServerDateTime(row.GetValueByName(u"SERVER_DT"_s));
        bool changed = false;
        if (byNewest && stamp.isValid() && stamp > newestStamp) {
            stamp = oldestStamp.isValid() ? oldestStamp : ZeroDateTime();
            changed = true;
        }
        if (byPending && stamp.isValid() && stamp >= pendingStamp) {
            stamp = pendingStamp.addMSecs(-1);
            changed = true;
        }
        if (changed)
            row.SetValueByName(u"SERVER_DT"_s, stamp.toString(kStampFormat));
    }
}

// Blanks SERVER_DT in every answered row of the table; loadPages calls this instead of
// AdjustServerStamps when clearStamps is set.
void TWebTransfer::ClearServerStamps(const QString& table) {
    TWebResponseTable* answer = m_response->FindTable(table, u"ALL"_s);
    if (!answer || answer->Count() == 0 || answer->Fields().IndexOf(u"SERVER_DT"_s) < 0)
        return;
    for (int r = 0; r < answer->Count(); ++r)
        answer->GetRow(r).SetValueByName(u"SERVER_DT"_s, QString());
}

// Applies one page of a main table together with its link tables in one plan, in this order:
// update-or-insert of the main rows, deletes of the existing links of these records, then inserts
// of the answered links. No ids or no rows counts as success. A script that cannot be built is
// passed to ScriptRefused and gives false.
bool TWebTransfer::ApplyMainRows(const QString& table, const QString& ids, bool commit, const QString& childTables) {
    m_scriptErrorText.clear();
    TWebResponseTable* answer = m_response->FindTable(table, u"ALL"_s);
    if (ids.isEmpty() || !answer || answer->Count() == 0)
        return true;
    // The key columns of the update-or-insert match: two tables use composite keys, all others ID.
    const QString keys = table == u"DBUSER_LAST_ID"_s      ? u"AGENT_ID,TYPE_ID"_s
                         : table == u"AUTO_MATCH_SWITCH"_s ? u"DATA_CLASS,OBJECT_ID"_s
                                                           : u"ID"_s;
    if (keys == u"ID"_s)
        dropRowsWithBadIds(*answer);
    TWebApplyPlan plan;
    if (!answer->GetUpdateOrInsertScript(answer->Fields().GetFieldNames(), keys, plan)) {
        ScriptRefused(*answer);
        return false;
    }
    const QString dataClass = QString::number(TableNameToDataClass(table));
    std::vector<qint64> idValues;
    const bool plainIds = ParseIdList(ids, idValues);
    // Only OBJECT_CONTACT and OBJECT_TOGETHER are cleared and reloaded; other names in childTables
    // are ignored here.
    for (const QString& child : childTables.split(u',', Qt::SkipEmptyParts)) {
        if (child != u"OBJECT_CONTACT"_s && child != u"OBJECT_TOGETHER"_s)
            continue;
        const QString sql = u"DELETE FROM "_s + child + u" WHERE DATA_CLASS="_s + dataClass + u" AND OBJECT_ID"_s;
        // A list of plain numbers runs as one statement per id with :ID. Any other text is pasted
        // into an IN list as it stands.
        if (plainIds)
            plan.AddProgramStatement(sql + u"=:ID"_s, idValues);
        else
            plan.AddProgramStatement(sql + u" IN ("_s + ids + u')');
    }
    // Scans every table of the answer; only the two link tables add statements, and the rest, the
    // main table included, pass with ok left true.
    for (int i = 0; i < m_response->Count(); ++i) {
        TWebResponseTable& t = m_response->GetTable(i);
        if (t.Count() == 0)
            continue;
        bool ok = true;
        if (t.Name == u"OBJECT_CONTACT"_s)
            ok = t.GetInsertScript(t.Fields().GetFieldNames(), plan);
        else if (t.Name == u"OBJECT_TOGETHER"_s)
            ok = t.GetUpdateOrInsertScript(t.Fields().GetFieldNames(), t.Fields().GetFieldNames(), plan);
        if (!ok) {
            ScriptRefused(t);
            return false;
        }
    }
    // An empty plan succeeds without touching the database.
    return plan.IsEmpty() || applyPlan(plan, commit);
}

// Same as ApplyMainRows for one detail table without links; TIRMALON_SITE_ADVERT matches on three
// columns, the rest on ID.
bool TWebTransfer::ApplyDetailRows(const QString& table, const QString& ids, bool commit) {
    m_scriptErrorText.clear();
    TWebResponseTable* answer = m_response->FindTable(table, u"ALL"_s);
    if (ids.isEmpty() || !answer || answer->Count() == 0)
        return true;
    const QString keys = table == u"TIRMALON_SITE_ADVERT"_s ? u"DATA_CLASS,OBJECT_ID,SITE_ID"_s : u"ID"_s;
    if (keys == u"ID"_s)
        dropRowsWithBadIds(*answer);
    TWebApplyPlan plan;
    if (!answer->GetUpdateOrInsertScript(answer->Fields().GetFieldNames(), keys, plan)) {
        ScriptRefused(*answer);
        return false;
    }
    return plan.IsEmpty() || applyPlan(plan, commit);
}

// Loads one table's changed ids in pages. A detail table uses MediumPart, a main table SmallPart.
// Example: 250 ids with a size of 100 give PageCount 3, pages 1 to 3, and an empty page 4 ends the
// loop. The local deletions are read once, before the first page. Each page is applied uncommitted
// and its sent marks are reset in the same transaction. Only then is it committed, when commit is
// set.
void TWebTransfer::loadPages(TTableChanges& t, int block, const QString& childTables, bool clearStamps, bool detail,
                             bool commit) {
    const int size = detail ? MediumPart : SmallPart;
    Level pages(m_progress, PageCount(t.Ids.count(), size));
    TDeletedHere deleted;
    try {
        deleted = deletionsWaitingHere();
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        // A failure to read the local deletions aborts the whole table before any request is sent.
        rollbackQuietly();
        return;
    }
    // Pages are numbered from 1; cancelling stops before the next request.
    for (int p = 1; !m_progress.Cancelled(); ++p) {
        const QString page = t.Ids.GetPageText(p, size);
        if (page.isEmpty())
            break;
        if (detail)
            RequestDetailRows(t.TableName, block, page);
        else
            RequestRowsByIds(t.TableName, block, childTables, page);
        if (m_resultCode != wrOK)
            break;
        // Deletions must be dropped before the apply, or rows deleted here but not yet sent would
        // be written back.
        dropRowsDeletedHere(deleted);
        if (clearStamps)
            ClearServerStamps(t.TableName);
        else
            AdjustServerStamps(t.TableName, t.MaxStamp, t.MinStamp, t.OldestStampFrom(p * size));
        // The rows and their marks become permanent together, page by page.
        const bool applied = detail ? ApplyDetailRows(t.TableName, page, false)
                                    : ApplyMainRows(t.TableName, page, false, childTables);
        if (!applied || m_resultCode != wrOK) {
            // The rollback discards both the page's rows and its mark resets, and no later page is
            // tried.
            rollbackQuietly();
            break;
        }
        ResetSentMarks(t.TableName, page, false);
        if (commit && !commitWork())
            break;
        m_progress.Step();
    }
}

// For each table of the list, loads its changed ids in pages and then deletes the ids listed for
// deletion. The table's list index is passed as the request block. The first error or a cancel
// stops the walk, and "OK" is logged only while m_resultCode is wrOK.
void TWebTransfer::LoadTableChanges(TTableChangesList& list, const QString& childTables, bool clearStamps,
                                    bool commit) {
    Level level(m_progress);
    WriteWebLog(u"\r\nЗагрузка данных с сервера\r\n"_s, nullptr, false);
    if (list.HasPublish() || list.HasDelete()) {
        m_progress.SetCurrentMax(list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            TTableChanges& t = list.GetItem(i);
            if (!t.Ids.isEmpty()) {
                loadPages(t, i, childTables, clearStamps, false, commit);
                if (m_resultCode != wrOK)
                    break;
            }
            if (!t.DeleteIds.isEmpty()) {
                DeleteLocalRows(t.TableName, t.DeleteIds, commit, u"ID"_s);
                if (m_resultCode != wrOK)
                    break;
            }
            m_progress.Step();
            if (m_progress.Cancelled())
                break;
        }
    }
    if (m_resultCode == wrOK)
        WriteWebLog(u"OK"_s, nullptr, true);
}

// Like LoadTableChanges for detail tables: no child tables, and stamps are always adjusted, never
// cleared.
void TWebTransfer::LoadDetailChanges(TTableChangesList& list, bool commit) {
    Level level(m_progress);
    WriteWebLog(u"\r\nЗагрузка подчиненных данных с сервера\r\n"_s, nullptr, false);
    if (list.HasPublish() || list.HasDelete()) {
        m_progress.SetCurrentMax(list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            TTableChanges& t = list.GetItem(i);
            if (!t.Ids.isEmpty()) {
                loadPages(t, i, QString(), false, true, commit);
                if (m_resultCode != wrOK)
                    break;
            }
            if (!t.DeleteIds.isEmpty()) {
                DeleteLocalRows(t.TableName, t.DeleteIds, commit, u"ID"_s);
                if (m_resultCode != wrOK)
                    break;
            }
            m_progress.Step();
            if (m_progress.Cancelled())
                break;
        }
    }
    if (m_resultCode == wrOK)
        WriteWebLog(u"OK"_s, nullptr, true);
}

// Downloads rows of other users in four progress stages: check the main tables, load them, check
// the details, load those. The check fills the change lists either by stamp or through a V_CHECK_
// view template. Without multilisting, the template selects rows of this agency (and of agency 0
// with WithCommonRows) by other users whose LOCAL_ACCESS is not 1. Main tables are always
// committed page by page; commit governs only the detail load.
void TWebTransfer::DownloadTables(const TObjectRequestVars& vars, bool commit) {
    Level level(m_progress, 4);
    const QString command = vars.Multilisting ? u"CHECK_INSIDELIST"_s : u"CHECK_NOT_SELF"_s;
    TTableChangesList list;
    list.Parse(vars.MainTables);
    // Taken from the main list before any check, because the detail checks filter on these data
    // classes.
    const QString dataClasses = TableChangesDataClasses(list);
    if (vars.ByStamp)
        CheckOthersTablesByStamp(list, command, vars.AdvertType, vars.AgencyIds, vars.Multilisting);
    else if (vars.Multilisting)
        CheckOthersTables(u"SELECT ID, SERVER_DT FROM V_CHECK_[TABLE] WHERE AGENCY_ID<>[AGENCY_ID]"_s, list, command);
    else
        CheckOthersTables(u"SELECT ID, SERVER_DT FROM V_CHECK_[TABLE] WHERE (AGENCY_ID=[AGENCY_ID]"_s +
                              (vars.WithCommonRows ? u" OR AGENCY_ID=0"_s : QString()) +
                              u") AND AGENT_ID<>[DBUSER_ID] AND (LOCAL_ACCESS<>1 OR LOCAL_ACCESS IS NULL)"_s,
                          list, command);
    m_progress.SetCurrentPosition(1);
    if (m_resultCode == wrOK && (list.HasPublish() || list.HasDelete()))
        LoadTableChanges(list, vars.ChildTables, false, true);
    m_progress.SetCurrentPosition(2);
    if (m_resultCode == wrOK && !vars.DetailTables.isEmpty()) {
        TTableChangesList details;
        details.Parse(vars.DetailTables);
        if (vars.ByStamp)
            CheckOthersDetailTablesByStamp(details, dataClasses, vars.Multilisting, vars.AgencyIds, command);
        else if (vars.Multilisting)
            CheckOthersDetailTables(u"SELECT ID, SERVER_DT FROM V_CHECK_[TABLE] WHERE AGENCY_ID<>[AGENCY_ID] AND "
                                    u"DATA_CLASS IN ([DATA_CLASSES])"_s,
                                    details, command, dataClasses);
        else
            CheckOthersDetailTables(u"SELECT ID, SERVER_DT FROM V_CHECK_[TABLE] WHERE AGENCY_ID=[AGENCY_ID] AND "
                                    u"AGENT_ID<>[DBUSER_ID] AND LOCAL_ACCESS<>1 AND DATA_CLASS IN ([DATA_CLASSES])"_s,
                                    details, command, dataClasses);
        m_progress.SetCurrentPosition(3);
        if (m_resultCode == wrOK && (details.HasPublish() || details.HasDelete()))
            LoadDetailChanges(details, commit);
        m_progress.SetCurrentPosition(4);
    }
}

// Reloads this user's own rows in five stages: check the main tables since the stored own-data
// stamp, load them, check the details, load them, fetch photos. Without ByStamp the check gets a
// null stamp. Only published ids trigger the loads here.
void TWebTransfer::ReloadOwnTables(const TObjectRequestVars& vars, bool commit) {
    Level level(m_progress, 5);
    const QDateTime stamp = vars.ByStamp ? GetSelfDataStamp() : QDateTime();
    TTableChangesList list;
    list.Parse(vars.MainTables);
    const QString dataClasses = TableChangesDataClasses(list);
    CheckSelfTablesByStamp(list, stamp);
    m_progress.SetCurrentPosition(1);
    if (m_resultCode == wrOK && list.HasPublish())
        LoadTableChanges(list, vars.ChildTables, false, true);
    m_progress.SetCurrentPosition(2);
    if (m_resultCode == wrOK && !vars.DetailTables.isEmpty()) {
        TTableChangesList details;
        details.Parse(vars.DetailTables);
        CheckSelfDetailTablesByStamp(details, dataClasses, stamp);
        m_progress.SetCurrentPosition(3);
        QString photoLines;
        if (m_resultCode == wrOK && details.HasPublish()) {
            // The links are read from the answer held in m_response before LoadDetailChanges posts
            // its page requests.
            if (const TTableChanges* photos = details.Find(u"OBJECT_PHOTO"_s))
                photoLines = GetPhotoLinks(photos->Ids.GetCommaText());
            LoadDetailChanges(details, commit);
        }
        m_progress.SetCurrentPosition(4);
        if (m_resultCode == wrOK)
            DownloadPhotos(u"OBJECT_PHOTO"_s, photoLines, commit);
        m_progress.SetCurrentPosition(5);
    }
}

// Returns "id=link" lines, joined by CRLF, for the photo ids that TDM::FilterPhotoIdsWithoutView
// keeps and that have a row in the first OBJECT_PHOTO table of the current answer. A database
// error is logged and the lines found so far are returned; m_resultCode is not touched.
QString TWebTransfer::GetPhotoLinks(const QString& photoIds) {
    TWebResponseTable* answer = nullptr;
    for (int i = 0; i < m_response->Count() && !answer; ++i)
        if (m_response->GetTable(i).Name == u"OBJECT_PHOTO"_s)
            answer = &m_response->GetTable(i);
    if (!answer || photoIds.isEmpty())
        return {};
    QStringList lines;
    try {
        TIdList ids(true);
        ids.SetCommaText(TDM::FilterPhotoIdsWithoutView(m_transaction, photoIds));
        for (qint64 id : ids.ids())
            if (const TWebResponseRow* row = answer->FindRow(id))
                lines << QString::number(id) + u'=' + row->GetValueByName(u"LINK"_s);
    } catch (const std::exception& e) {
        WriteWebLog(QString(), &e, true);
    }
    return lines.join(u"\r\n"_s);
}

// Fetches each linked file, decodes it, and writes the full picture plus one resized copy per
// photo parameter into the photo row. Each row is committed when commit is set. Lines without "="
// or with an empty link are skipped silently; a bad id or a link that is not http(s) is logged and
// skipped. An exception sets wrOperationError and rolls back. The downloaded file is removed on
// every path.
void TWebTransfer::DownloadPhotos(const QString& photoTable, const QString& photoLines, bool commit) {
    const QStringList lines = photoLines.split(u"\r\n"_s, Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return;
    // Saved so the progress text can be restored once the nested level is gone.
    const QString text = m_progress.Text();
    {
        Level level(m_progress, int(lines.size()));
        WriteWebLog(u"\r\nЗагрузка фотографий с сервера\r\n"_s, nullptr, false);
        QString link;
        try {
            for (const QString& line : lines) {
                const qsizetype eq = line.indexOf(u'=');
                link = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
                qint64 id = 0;
                if (eq < 0 || link.isEmpty())
                    continue;
                if (!ParseId(line.left(eq), id) || !isWebLink(link)) {
                    WriteWebLog(u"Неверная ссылка на фотографию\r\nPhoto line="_s + line, nullptr, true);
                    continue;
                }
                GetFile(link);
                if (m_resultCode != wrOK)
                    break;
                // Defaults for other photo tables; for OBJECT_PHOTO the data class is read from
                // the database and picks the picture sizes.
                int dataClass = DC_OWN_FLAT;
                int photoType = 1;
                if (photoTable == u"OBJECT_PHOTO"_s)
                    TDM::GetPhotoKind(m_transaction, id, dataClass, photoType);
                const TPhotoParams params = GetPhotoParams(DataClass(dataClass));
                QFile in(DownloadedFileName());
                const QImage picture = in.open(QIODevice::ReadOnly) ? PictureFromBytes(in.readAll()) : QImage();
                in.close();
                if (picture.isNull()) {
                    // A broken picture would block every later reload: it is left out.
                    WriteWebLog(u"Не удалось прочитать фотографию\r\nPhoto link="_s + link, nullptr, true);
                } else {
                    // The id can be pasted into the SQL because ParseId accepted it as a number.
                    fb::Query q(m_transaction, u"UPDATE "_s + photoTable +
                                                   u" SET PHOTO_VIEW=:PHOTO_VIEW, PHOTO_CARD=:PHOTO_CARD, "
                                                   u"PHOTO_THUMB=:PHOTO_THUMB, PHOTO_LIST=:PHOTO_LIST WHERE ID="_s +
                                                   QString::number(id));
                    q.setParam(u"PHOTO_VIEW"_s, PictureToJpeg(picture));
                    // PHOTO_VIEW is already set from the unscaled picture, and entries with no
                    // name have no column.
                    for (const TPhotoParam& p : params) {
                        if (p.name == u"PHOTO_VIEW"_s || p.name.isEmpty())
                            continue;
                        q.setParam(p.name, PictureToJpeg(ResizeBitmapToFit(picture, p.width, p.height)));
                    }
                    q.execute();
                    q.close();
                    if (commit)
                        m_transaction.commit();
                }
                m_progress.Step();
                if (m_progress.Cancelled())
                    break;
                // Shows the count after this photo, e.g. "<text> (Изображение 3 из 10)".
                m_progress.SetText(text + u" (Изображение "_s + QString::number(m_progress.GetCurrentPosition()) +
                                   u" из "_s + QString::number(lines.size()) + u')');
            }
        } catch (const std::exception& e) {
            m_resultCode = wrOperationError;
            WriteWebLog(m_scriptErrorText + u"\r\nPhoto link="_s + link, &e, true);
            rollbackQuietly();
        }
        RemoveDownloadedFile();
        if (m_resultCode == wrOK)
            WriteWebLog(u"OK"_s, nullptr, true);
    }
    m_progress.SetText(text);
}

// Own-data stamp and local deletions ------------------------------------------------------

QDateTime TWebTransfer::GetSelfDataStamp() {
    // Reads the own-data stamp that LoadServerTime stores. It is null when the row is missing, VAL
    // is NULL, or the query fails; a failure is only logged.
    try {
        fb::Query q(m_transaction, u"SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=:DBUSER_ID AND "
                                   u"SECTION='SERVER_SYNC' AND PARAM='SELF_DATA_LAST_DT'"_s);
        q.setParam(u"DBUSER_ID"_s, m_context.UserId);
        q.open();
        return q.next() && !q.field(0).isNull() ? ParseServerDateTime(q.field(0).asString()) : QDateTime();
    } catch (const std::exception& e) {
        WriteWebLog(QString(), &e, true);
        return QDateTime();
    }
}

// Asks the server for its time and stores it as the user's SELF_DATA_LAST_DT, committing at once.
// A missing SERVER_DT table is an error (wrOperationError, rollback). An unreadable or zero time
// is only logged: nothing is stored, and "OK" is still written.
void TWebTransfer::LoadServerTime() {
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(u"SERVER_DT"_s, 0, QString(), u"ALL"_s);
    Post(m_context.BaseUrl);
    EndRequest();
    if (m_resultCode != wrOK)
        return;
    try {
        TWebResponseTable* answer = m_response->FindTable(u"SERVER_DT"_s, u"ALL"_s);
        if (!answer)
            throw Exception(u"The answer holds no SERVER_DT table"_s);
        const QString received = answer->Count() > 0 ? answer->GetRow(0).GetValueByName(u"SERVER_DT"_s) : QString();
        const QDateTime stamp = ParseServerDateTime(received);
        if (stamp.isValid() && stamp > ZeroDateTime()) {
            fb::Query q(m_transaction,
                        u"UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (:DBUSER_ID, "
                        u"'SERVER_SYNC', 'SELF_DATA_LAST_DT', :VAL) MATCHING (DBUSER_ID, SECTION, PARAM)"_s);
            q.setParam(u"DBUSER_ID"_s, m_context.UserId);
            q.setParam(u"VAL"_s, stamp.toString(kStampFormat));
            q.execute();
            q.close();
            m_transaction.commit();
        } else {
            WriteWebLog(u"Ошибка запроса времени сервера!\r\nНеверное время - "_s + received, nullptr, true);
        }
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        rollbackQuietly();
        return;
    }
    WriteWebLog(u"OK"_s, nullptr, true);
}

// Deletes the given ids through a script built by TSQLScriptHelper; when the helper produces no
// lines nothing runs.
void TWebTransfer::DeleteLocalRows(const QString& table, const TIdList& ids, bool commit, const QString& keyField) {
    QStringList lines;
    TSQLScriptHelper helper(lines, 1500);
    helper.AddDelete(table, ids.ids(), keyField);
    if (lines.isEmpty())
        return;
    ExecuteScript(lines.join(u"\r\n"_s), commit);
}
