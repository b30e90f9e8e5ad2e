/*
 * Sends the local changes to the server page by page and settles the local database after each
 * page the server accepts. PublishTables finds what changed, either from the local marks or by
 * comparing with the server through CheckSelfTables. It then hands the main tables and the detail
 * tables to sendPages and the new photos to UploadPhotos. sendPages posts each page, then deletes
 * once-sent rows and resets LOCAL_CHANGE_TYPE marks in the shared m_transaction, committing per
 * page. Every step reports through m_resultCode, and the loops stop at the first result other than
 * wrOK.
 */
#include "sync/WebEngineCommon.h"
#include "sync/WebTransfer.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"

#include "firebird/Field.h"
#include "firebird/Query.h"

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace WebEngine;

namespace {

// Rows that travel once: removed here as soon as the server took them.
bool removedOnceSent(const QString& table) {
    // Only the main pass (details false) deletes these rows after their page is accepted; the
    // detail pass leaves them.
    return table == u"CHANGE_RIGHT"_s || table == u"CHANGE_DATA"_s || table == u"OBJECT_VIEW"_s;
}

} // namespace

// An earlier wrOperationError, for example from building the request, skips the post, but
// EndRequest runs either way, so every BeginRequest is paired with it.
void TWebTransfer::postCurrentRequest() {
    if (m_resultCode != wrOperationError)
        Post(m_context.BaseUrl);
    EndRequest();
}

// An inactive transaction counts as committed. A failed commit sets wrOperationError, logs
// failText with the exception and rolls back, so the page's deletions and mark resets are undone
// together.
bool TWebTransfer::commitWork(const QString& failText) {
    try {
        if (m_transaction.isActive())
            m_transaction.commit();
        return true;
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(failText, &e, true);
        rollbackQuietly();
        return false;
    }
}

// A failing rollback is only logged, so it never replaces the error that led to it.
void TWebTransfer::rollbackQuietly() {
    try {
        if (m_transaction.isActive())
            m_transaction.rollback();
    } catch (const std::exception& e) {
        WriteWebLog(QString(), &e, true);
    }
}

void TWebTransfer::SendQueryRows(const QString& sqlTemplate, const QString& table, const QString& ids, int block,
                                 int dataClass) {
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableQuery(sqlTemplate, table, ids, block, dataClass);
    postCurrentRequest();
}

void TWebTransfer::SendDeleteIds(const QString& table, int block, const QString& ids) {
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableDelete(table, block, ids);
    postCurrentRequest();
}

void TWebTransfer::SendIdRows(const QString& table, const QString& ids) {
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableData(table, 0, ids, u"ID"_s);
    Post(m_context.BaseUrl);
    EndRequest();
}

// The ids are pasted into the SQL as they come. With autoCommit false the delete stays in the open
// transaction, which sendPages commits or rolls back together with the mark reset. A failure sets
// wrOperationError.
bool TWebTransfer::DeleteSentRows(const QString& table, const QString& ids, bool autoCommit) {
    try {
        fb::Query q(m_transaction, u"DELETE FROM "_s + table + u" WHERE Id IN ("_s + ids + u')');
        q.execute();
        q.close();
        if (autoCommit)
            m_transaction.commit();
        return true;
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(u"Table = "_s + table + u"\r\nIds = "_s + ids, &e, true);
        if (autoCommit)
            rollbackQuietly();
        return false;
    }
}

// Tables that IsSyncTable rejects have no marks and count as done. A failure here is only logged
// and returns false; m_resultCode is left as it was.
bool TWebTransfer::ResetSentMarks(const QString& table, const QString& ids, bool autoCommit) {
    if (!IsSyncTable(table))
        return true;
    try {
        // Rows already unmarked (most rows of a download) are left as they are: rewriting
        // them would only add record versions and run the table's triggers for nothing.
        const QString update = u"UPDATE "_s + table + u" SET LOCAL_CHANGE_TYPE=0 WHERE LOCAL_CHANGE_TYPE<>0 AND ID"_s;
        // Parameters are used only when the list parses and holds at most 1000 ids; otherwise the
        // raw text goes into a single statement.
        std::vector<qint64> idValues;
        if (ParseIdList(ids, idValues) && idValues.size() <= 1000) {
            // The ids as parameters, at most kMarkChunk to a statement prepared once for
            // every chunk of its size: the engine's cost of an IN list grows faster than its
            // length (a thousand ids cost it tens of times what ten lists of a hundred do),
            // and a long list costs more to compile than to run.
            constexpr size_t kMarkChunk = 100;
            // With 250 ids the chunks are from=0 n=100, from=100 n=100 and from=200 n=50; the
            // first two share one statement text and the last one binds :I0 to :I49.
            for (size_t from = 0; from < idValues.size(); from += kMarkChunk) {
                const size_t n = std::min(kMarkChunk, idValues.size() - from);
                QString marks;
                for (size_t i = 0; i < n; ++i)
                    marks += (i ? u",:I"_s : u":I"_s) + QString::number(i);
                fb::Query& q = pageQuery(update + u" IN ("_s + marks + u')');
                for (size_t i = 0; i < n; ++i)
                    q.setParam(int(i), idValues[from + i]);
                q.execute();
            }
        } else {
            // This query is local and closed after use, unlike the ones pageQuery hands out.
            fb::Query q(m_transaction, update + u" IN ("_s + ids + u')');
            q.execute();
            q.close();
        }
        if (autoCommit)
            m_transaction.commit();
        return true;
    } catch (const std::exception& e) {
        WriteWebLog(u"Table = "_s + table + u"\r\nIds = "_s + ids, &e, true);
        return false;
    }
}

namespace {

// The contacts of a page's objects. The server's optimizer reads an IN list on the second
// column of the (DATA_CLASS, OBJECT_ID) index as a scan of the whole class; one pair per id
// reads only the page's rows. The ids are AddTableQuery's parameters :I0, :I1….
QString contactCondition(const QString& page) {
    std::vector<qint64> ids;
    // Beyond a few hundred pairs the statement's tree grows deeper than is wise.
    if (!ParseIdList(page, ids) || ids.size() > 200)
        return u"data_class=[DATA_CLASS] and object_id in ([IDS])"_s;
    // For page "5,9" this builds "(data_class=[DATA_CLASS] and object_id=:I0) or
    // (data_class=[DATA_CLASS] and object_id=:I1)". A page that does not parse, or has more than
    // 200 ids, falls back to the [IDS] list.
    QString out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            out += u" or "_s;
        out += u"(data_class=[DATA_CLASS] and object_id=:I"_s + QString::number(i) + u')';
    }
    return out;
}

} // namespace

// The batches of the tables of a list: main rows with their children, or detail rows.
void TWebTransfer::sendPages(TTableChangesList& list, const QString& childTables, bool details, int batchSize) {
    // Empty parts are skipped, so the detail pass, which passes an empty string, adds no child
    // queries.
    const QStringList children = childTables.split(u',', Qt::SkipEmptyParts);
    // The outer level takes one step per table; each table with ids opens an inner level of one
    // step per page.
    Level tables(m_progress, list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        TTableChanges& t = list.GetItem(i);
        const int dataClass = TableNameToDataClass(t.TableName);
        // DBUSER_LAST_ID is sent in the main pass as one request filtered by the current user's
        // AGENT_ID, with no paging. No rows are deleted for it and no marks are reset.
        if (!t.Ids.isEmpty() && t.TableName == u"DBUSER_LAST_ID"_s && !details) {
            SendQueryRows(u"SELECT * FROM DBUSER_LAST_ID WHERE AGENT_ID="_s + QString::number(m_context.UserId) +
                              u" AND TYPE_ID in ([IDS])"_s,
                          t.TableName, t.Ids.GetCommaText(), 0);
        } else if (!t.Ids.isEmpty()) {
            Level pages(m_progress, PageCount(t.Ids.count(), batchSize));
            // Pages are numbered from 1; an empty page text means the ids are used up.
            for (int p = 1;; ++p) {
                const QString page = t.Ids.GetPageText(p, batchSize);
                if (page.isEmpty())
                    break;
                if (details) {
                    SendQueryRows(u"SELECT * FROM [TABLE] WHERE ID in ([IDS])"_s, t.TableName, page, i);
                } else {
                    BeginRequest();
                    AddCommonFields(u"sync_data"_s);
                    AddTableQuery(u"SELECT * FROM [TABLE] WHERE ID in ([IDS])"_s, t.TableName, page, 0);
                    for (const QString& child : children) {
                        if (child == u"OBJECT_CONTACT"_s)
                            AddTableQuery(u"SELECT * FROM OBJECT_CONTACT WHERE "_s + contactCondition(page),
                                          child, page, i, dataClass);
                        else if (child == u"OBJECT_TOGETHER"_s)
                            AddTableQuery(u"SELECT * FROM OBJECT_TOGETHER WHERE data_class=[DATA_CLASS] and "
                                          u"(object_id in ([IDS]) or together_id in ([IDS]))"_s,
                                          child, page, i, dataClass);
                    }
                    postCurrentRequest();
                }
                // Only a page the server accepted touches the local rows; a failed page keeps its
                // marks, so it is sent again next time.
                if (m_resultCode == wrOK) {
                    // The page's deletions and mark resets commit together, at once: an
                    // interruption later on sends nothing twice that the server has.
                    if (!details && removedOnceSent(t.TableName))
                        DeleteSentRows(t.TableName, page, false);
                    if (m_resultCode == wrOK) {
                        ResetSentMarks(t.TableName, page, false);
                        commitWork();
                    } else {
                        // DeleteSentRows ran without autoCommit and does not roll back, so this
                        // rollback undoes the page's deletions before the break below.
                        rollbackQuietly();
                    }
                }
                if (m_resultCode != wrOK)
                    break;
                m_progress.Step();
                if (m_progress.Cancelled())
                    break;
            }
            if (m_resultCode != wrOK)
                break;
        }
        // Deletions go after all the table's pages, in block i + list.Count(). With three tables,
        // the second table (i=1) uses block 4, apart from every page's block.
        if (m_resultCode == wrOK && !t.DeleteIds.isEmpty()) {
            SendDeleteIds(t.TableName, i + list.Count(), t.DeleteIds.GetCommaText());
            if (m_resultCode != wrOK)
                break;
        }
        if (m_resultCode != wrOK)
            break;
        // The outer step is taken only after the table's pages and deletions went through.
        m_progress.Step();
        if (m_progress.Cancelled())
            break;
    }
}

// The edit stamp a full upload compares with the server's: none for a row still marked here,
// so that an upload the server took but the program never confirmed (killed before it reset
// the marks) sends the row again and clears its mark.
namespace {
const QString kMarkedAsChanged = u"IIF(LOCAL_CHANGE_TYPE > 0, NULL, EDIT_DT)"_s;
} // namespace

void TWebTransfer::PublishTables(const TObjectRequestVars& vars) {
    // Positions 1 to 5 are set as the stages end. Without detail tables the level ends at position
    // 2.
    Level level(m_progress, 5);
    TTableChangesList list;
    list.Parse(vars.MainTables);
    const QString dataClasses = TableChangesDataClasses(list);
    // A BatchSize of zero or less falls back to SendPart.
    const int batchSize = vars.BatchSize > 0 ? vars.BatchSize : SendPart;

    // ChangesOnly reads the local marks. Otherwise the ids and edit stamps of this user's rows
    // from the V_CHECK_ views go to CheckSelfTables, together with vars.DeleteServerOnly.
    if (vars.ChangesOnly)
        CheckLocalChanges(list);
    else
        CheckSelfTables(u"SELECT ID, "_s + kMarkedAsChanged + u" FROM V_CHECK_[TABLE] WHERE AGENT_ID=[DBUSER_ID]"_s,
                        list, vars.DeleteServerOnly);
    m_progress.SetCurrentPosition(1);

    // When nothing is to be published or deleted, no request is made and nothing is logged.
    if (m_resultCode == wrOK && (list.HasPublish() || list.HasDelete())) {
        WriteWebLog(u"\r\nВыгрузка изменений данных на сервер\r\n"_s, nullptr, false);
        sendPages(list, vars.ChildTables, false, batchSize);
        if (m_resultCode == wrOK)
            WriteWebLog(u"OK"_s, nullptr, true);
    }
    m_progress.SetCurrentPosition(2);

    // The detail check is narrowed to the data classes of the main list through [DATA_CLASSES].
    if (m_resultCode == wrOK && !vars.DetailTables.isEmpty()) {
        TTableChangesList details;
        details.Parse(vars.DetailTables);
        if (vars.ChangesOnly)
            CheckLocalChanges(details);
        else
            CheckSelfDetailTables(u"SELECT ID, "_s + kMarkedAsChanged +
                                      u" FROM V_CHECK_[TABLE] WHERE AGENT_ID=[DBUSER_ID] AND "
                                      u"DATA_CLASS IN ([DATA_CLASSES])"_s,
                                  details, vars.DeleteServerOnly, dataClasses);
        m_progress.SetCurrentPosition(3);
        if (m_resultCode == wrOK && (details.HasPublish() || details.HasDelete())) {
            WriteWebLog(u"\r\nВыгрузка изменений подчиненных данных на сервер\r\n"_s, nullptr, false);
            sendPages(details, QString(), true, batchSize);
            if (m_resultCode == wrOK)
                WriteWebLog(u"OK"_s, nullptr, true);
        }
        m_progress.SetCurrentPosition(4);
        // Only the NewIds of OBJECT_PHOTO in the detail list are uploaded, and only after the
        // detail rows were sent.
        const TTableChanges* photos = details.Find(u"OBJECT_PHOTO"_s);
        if (m_resultCode == wrOK && photos && !photos->NewIds.isEmpty()) {
            UploadPhotos(photos->NewIds.GetCommaText());
            if (m_resultCode == wrOK)
                WriteWebLog(u"OK"_s, nullptr, true);
        }
        m_progress.SetCurrentPosition(5);
    }
    // Runs whatever the result, committing what the checks and sends left open.
    commitWork();
}

// Each photo's bytes are written to TempFolder as <id>.JPG, posted alone as upload_file, and the
// file is removed once accepted. The ids are read from the database 1500 to a query.
void TWebTransfer::UploadPhotos(const QString& photoIds) {
    TIdList ids(true);
    try {
        // A list that fails to parse sets wrOperationError and sends nothing.
        ids.SetCommaText(photoIds);
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        return;
    }
    if (ids.isEmpty())
        return;
    // The caption is kept so that the per-image suffix can be replaced on each step and removed at
    // the end.
    const QString text = m_progress.Text();
    {
        Level level(m_progress, ids.count());
        WriteWebLog(u"\r\nВыгрузка фотографий на сервер\r\n"_s, nullptr, false);
        QDir().mkpath(m_context.TempFolder);
        bool stop = false;
        for (int p = 1; !stop && m_resultCode == wrOK; ++p) {
            const QString page = ids.GetPageText(p, 1500);
            if (page.isEmpty())
                break;
            try {
                fb::Query q(m_transaction, u"SELECT ID, PHOTO_VIEW FROM OBJECT_PHOTO WHERE ID IN ("_s + page + u')');
                q.open();
                QList<std::pair<qint64, QByteArray>> rows;
                while (q.next())
                    rows.append({q.field(0).asInt64(), q.field(1).asBytes()});
                q.close();
                for (const auto& [id, bytes] : rows) {
                    // TempFolder is concatenated directly, so it has to end with a separator.
                    const QString path = m_context.TempFolder + QString::number(id) + u".JPG"_s;
                    QFile file(path);
                    // A failed or short write throws; the catch below records wrOperationError,
                    // which ends the page loop.
                    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                        throw Exception(u"Cannot write file "_s + path + u": "_s + file.errorString());
                    file.close();
                    BeginRequest();
                    AddCommonFields(u"upload_file"_s);
                    AddFile(u"photo"_s, path);
                    Post(m_context.BaseUrl);
                    EndRequest();
                    // A rejected photo stops both loops and leaves its temporary file on disk.
                    if (m_resultCode != wrOK) {
                        stop = true;
                        break;
                    }
                    QFile::remove(path);
                    m_progress.Step();
                    // The position after Step is the count sent so far; the third of ten images
                    // shows "3" and "10" in the suffix.
                    m_progress.SetText(text + u" (Изображение "_s + QString::number(m_progress.GetCurrentPosition()) +
                                       u" из "_s + QString::number(ids.count()) + u')');
                    if (m_progress.Cancelled()) {
                        stop = true;
                        break;
                    }
                }
            } catch (const std::exception& e) {
                // The catch ends the request and records the error, and the loop condition then
                // stops at the next page.
                EndRequest();
                m_resultCode = wrOperationError;
                WriteWebLog(m_scriptErrorText, &e, true);
            }
        }
    }
    m_progress.SetText(text);
}
