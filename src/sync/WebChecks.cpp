/*
 * Compares local tables with the server to decide what to upload or load. Each Check method fills
 * a CheckCourse with the server command, log title, comparison mode, flags and two builders
 * (request parameters and the local query). check then posts one request with a table command per
 * list entry, reads the answer table of each entry and sorts ids into its Ids, NewIds and
 * DeleteIds, logging one line per table. The WebEngine helpers read the server's stamps and ids.
 * PublishLastIds uses the last-id check to choose between reloading the user's own data after a
 * collision and sending changed DBUSER_LAST_ID rows, and LoadLastIds applies the server's last
 * ids, skipping ones no newer than the local ones.
 */
#include "sync/WebEngineCommon.h"
#include "sync/WebTransfer.h"

#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "platform/Exceptions.h"

#include "firebird/Field.h"
#include "firebird/Query.h"

#include <QTimeZone>

#include <functional>

using namespace Qt::StringLiterals;

namespace WebEngine {

// A null stamp is written as ZeroDateTime in kStampFormat, so the server always gets a stamp in
// the same shape.
QString StampText(const QDateTime& stamp) {
    return (stamp.isValid() ? stamp : ZeroDateTime()).toString(kStampFormat);
}

namespace {

// "yyyy-MM-dd HH:mm:ss" with ".zzz" or without, read by hand: a download reads tens of
// thousands of stamps, and the general parser costs many times the rest of their handling.
// False for any other shape or a time the local clock skips; the general parser decides those.
bool readCanonicalStamp(QStringView t, QDateTime& dt, bool& ms) {
    // 19 characters is the shape without a fraction, 23 the shape with ".zzz".
    const qsizetype n = t.size();
    if (n != 19 && n != 23)
        return false;
    // v[6], the milliseconds, stays 0 when there is no fraction.
    int v[7] = {};
    static constexpr struct {
        qsizetype at, len;
    } kParts[] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}, {20, 3}};
    for (int p = 0; p < (n == 23 ? 7 : 6); ++p)
        for (qsizetype i = kParts[p].at; i < kParts[p].at + kParts[p].len; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            // Plain decimal accumulation; every character of a part must be a digit.
            v[p] = v[p] * 10 + (c - u'0');
        }
    // Separators are checked only after the digits, so a wrong separator also returns false.
    if (t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':' ||
        (n == 23 && t[19] != u'.'))
        return false;
    const QDate date(v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5], v[6]);
    // Out-of-range values such as month 13 or hour 24 give invalid parts and return false.
    if (!date.isValid() || !time.isValid())
        return false;
    dt = QDateTime(date, time);
    // Local time is used. If the clock skips the time, Qt moves it, and the date or time no longer
    // match the parts, so the text goes to the general parser.
    if (!dt.isValid() || dt.date() != date || dt.time() != time)
        return false;
    ms = n == 23;
    return true;
}

} // namespace

QDateTime ParseServerDateTime(const QString& text, bool* millis) {
    // Surrounding spaces are removed before either reader sees the text.
    const QString t = text.trimmed();
    QDateTime fast;
    bool fastMs = false;
    if (readCanonicalStamp(t, fast, fastMs)) {
        if (millis)
            *millis = fastMs;
        return fast;
    }
    // ms becomes true when kStampFormat reads the text; the plain seconds format below leaves it
    // false.
    QDateTime dt = QDateTime::fromString(t, kStampFormat);
    bool ms = dt.isValid();
    if (!dt.isValid())
        dt = QDateTime::fromString(t, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!dt.isValid()) {
        // Fewer digits of the fraction than three ("...:05.5") are still milliseconds.
        const qsizetype dot = t.lastIndexOf(u'.');
        if (dot > 0) {
            dt = QDateTime::fromString(t.left(dot), u"yyyy-MM-dd HH:mm:ss"_s);
            bool ok = false;
            const QString frac = t.mid(dot + 1);
            // Example: ":05.5" gives "500", so 500 ms; ":05.1234" keeps "123". Text before the
            // last dot must parse on its own.
            const int n = frac.left(3).leftJustified(3, u'0').toInt(&ok);
            // A trailing dot (empty fraction) or a non-digit fraction gives a null stamp.
            if (dt.isValid() && ok && !frac.isEmpty()) {
                dt = dt.addMSecs(n);
                ms = true;
            } else {
                dt = QDateTime();
            }
        }
    }
    if (millis)
        *millis = ms;
    return dt;
}

bool ParseId(const QString& text, qint64& id) {
    bool ok = false;
    // The whole trimmed text must be a number; an empty text fails.
    id = text.trimmed().toLongLong(&ok);
    return ok;
}

bool ParseIdList(const QString& text, std::vector<qint64>& ids) {
    ids.clear();
    // An empty text is one empty part and fails. Parsing stops at the first part that does not
    // read.
    for (const QStringView part : QStringView(text).split(u',')) {
        bool ok = false;
        ids.push_back(part.trimmed().toLongLong(&ok));
        if (!ok)
            return false;
    }
    return true;
}

bool ParseIdText(const QString& text, QList<qint64>& ids) {
    ids.clear();
    // "|" counts as a comma and empty parts are skipped: "1||2," gives {1,2}, and an empty text
    // gives true with no ids.
    for (const QString& part : QString(text).replace(u'|', u',').split(u',', Qt::SkipEmptyParts)) {
        qint64 id = 0;
        if (!ParseId(part.trimmed(), id))
            return false;
        ids << id;
    }
    return true;
}

} // namespace WebEngine

using namespace WebEngine;

namespace {

// Two EDIT_DT values compared at the precision of the server's text.
bool editStampsDiffer(const QString& serverText, const QDateTime& local) {
    // Example: server text ending ":05" (no fraction) and a local stamp at :05.300 compare equal,
    // because the local milliseconds are dropped before the comparison.
    bool millis = false;
    QDateTime server = ParseServerDateTime(serverText, &millis);
    // Unreadable or null stamps on either side count as ZeroDateTime, so two missing stamps do not
    // differ.
    if (!server.isValid())
        server = ZeroDateTime();
    QDateTime mine = local.isValid() ? local : ZeroDateTime();
    if (!millis)
        mine = mine.addMSecs(-mine.time().msec());
    return server != mine;
}

const QString kSelfTitle = u"\r\nПроверка \"своих\" объектов на сервере\r\n"_s;
const QString kSelfDetailTitle = u"\r\nПроверка \"своих\" подчиненных к объектам данных на сервере\r\n"_s;
const QString kOthersTitle = u"\r\nПроверка \"чужих\" объектов на сервере\r\n"_s;
const QString kOthersDetailTitle = u"\r\nПроверка \"чужих\" подчиненных к объектам данных на сервере\r\n"_s;

// Example: "1, 2" gives the lines "DATA_CLASS][=1" and "DATA_CLASS][=2", joined by CRLF.
QString dataClassLines(const QString& dataClasses) {
    QStringList lines;
    for (const QString& c : dataClasses.split(u',', Qt::SkipEmptyParts))
        lines << u"DATA_CLASS][="_s + c.trimmed();
    return lines.join(u"\r\n"_s);
}

QString agencyLines(const QString& agencyIds) {
    QStringList lines;
    for (const QString& a : agencyIds.split(u',', Qt::SkipEmptyParts))
        lines << u"AGENCY_ID][="_s + a.trimmed();
    return lines.join(u"\r\n"_s);
}

// Empty parts are dropped, so an optional parameter leaves no blank line.
QString joinLines(const QStringList& parts) {
    QStringList out;
    for (const QString& p : parts)
        if (!p.isEmpty())
            out << p;
    return out.join(u"\r\n"_s);
}

// A part that is not a number becomes 0.
QList<int> classNumbers(const QString& dataClasses) {
    QList<int> out;
    for (const QString& c : dataClasses.split(u',', Qt::SkipEmptyParts))
        out << c.trimmed().toInt();
    return out;
}

} // namespace

// How one kind of check runs: the command asked of the server, its log title, how the
// answer rows are compared with the local ones, and the statements of both sides.
struct TWebTransfer::CheckCourse {
    QString command;
    QString title;
    // Chooses how check compares: by stamp (no local query), by edit stamps, by server stamps or
    // by last ids.
    CheckMode mode = CheckMode::SelfEdit;
    bool download = false;        // the log line's words
    bool serverOnlyRows = false;  // sort the answer rows no local row matched
    bool photoFiles = false;      // OBJECT_PHOTO: FILE_HAVE "0" lists the photo for upload
    // In stamp checks, OBJECT_PHOTO rows whose FILE_HAVE is "0" are left out entirely.
    bool skipPhotosWithoutFile = false;
    // The initial maximum of the progress level: the table count plus one instead of 20.
    bool tablesPlusOneMax = false;
    // Extra request lines for a table; unset means none.
    std::function<QString(const TTableChanges&)> params;
    // The local query for a table; used by every mode except the stamp modes, which must set none.
    std::function<QString(const TTableChanges&)> localSql;
};

// Every occurrence of each placeholder is replaced, and the user and agency ids come from the
// context.
QString TWebTransfer::scoped(const QString& sqlTemplate, const QString& table, const QString& dataClasses) const {
    QString sql = sqlTemplate;
    sql.replace(u"[TABLE]"_s, table);
    sql.replace(u"[DBUSER_ID]"_s, QString::number(m_context.UserId));
    sql.replace(u"[AGENCY_ID]"_s, QString::number(m_context.AgencyId));
    sql.replace(u"[DATA_CLASSES]"_s, dataClasses);
    return sql;
}

void TWebTransfer::check(const CheckCourse& course, TTableChangesList& list, bool* collision) {
    // This maximum only lasts for the request; after the post it becomes the table count plus one.
    Level level(m_progress, course.tablesPlusOneMax ? list.Count() + 1 : 20);
    WriteWebLog(course.title, nullptr, false);

    BeginRequest();
    try {
        AddCommonFields(u"sync_data"_s);
        for (int i = 0; i < list.Count(); ++i) {
            const TTableChanges& t = list.GetItem(i);
            AddTableCommand(t.TableName, 0, course.params ? course.params(t) : QString(), course.command);
        }
    } catch (const std::exception& e) {
        // The request is ended before returning, so a failure while building it leaves no request
        // open.
        EndRequest();
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        return;
    }
    Post(m_context.BaseUrl);
    EndRequest();
    // Position 1 covers the request; each table adds one step after it.
    m_progress.SetCurrentMax(list.Count() + 1);
    m_progress.SetCurrentPosition(1);
    if (m_resultCode != wrOK)
        return;

    QString statement;
    try {
        for (int i = 0; i < list.Count(); ++i) {
            TTableChanges& t = list.GetItem(i);
            TWebResponseTable* answer = m_response->FindTable(t.TableName, course.command);
            // A table missing from the answer keeps whatever lists it had and is not logged.
            if (!answer) {
                m_progress.Step();
                if (m_progress.Cancelled())
                    break;
                continue;
            }
            // The lists are cleared only once the answer has this table, so results of an earlier
            // check do not mix in.
            t.ClearLists();
            bool tableCollision = false;
            // An unreadable ID is logged with its table and the row is skipped.
            auto rowId = [&](const TWebResponseRow& row, qint64& id) {
                if (ParseId(row.GetValueByName(u"ID"_s), id))
                    return true;
                WriteWebLog(u"Неверный идентификатор в ответе сервера\r\nTable="_s + t.TableName + u"\r\nID="_s +
                                row.GetValueByName(u"ID"_s),
                            nullptr, true);
                return false;
            };
            const bool isPhoto = t.TableName == u"OBJECT_PHOTO"_s;

            if (course.mode == CheckMode::Stamp || course.mode == CheckMode::SelfStamp) {
                for (int r = 0; r < answer->Count(); ++r) {
                    const TWebResponseRow& row = answer->GetRow(r);
                    qint64 id = 0;
                    if (!rowId(row, id))
                        continue;
                    // Photos without a file on the server are skipped before they reach Ids or the
                    // stamp span.
                    if (course.skipPhotosWithoutFile && isPhoto && row.GetValueByName(u"FILE_HAVE"_s) == u"0"_s)
                        continue;
                    t.Ids.Add(id);
                    // A row without a readable SERVER_DT is still listed, but it adds no stamp and
                    // sorts first.
                    const QDateTime stamp = ParseServerDateTime(row.GetValueByName(u"SERVER_DT"_s));
                    if (stamp.isValid()) {
                        t.IdStamps.insert(id, stamp);
                        t.AddStamp(stamp);
                    }
                }
                // Pages go oldest first, so that an interrupted download leaves no gap behind
                // the newest stamp it stored.
                t.SortIdsByStamp();
            } else {
                // Matched marks the server rows some local row found; it is reset so that an
                // earlier pass leaves no marks.
                for (int r = 0; r < answer->Count(); ++r)
                    answer->GetRow(r).Matched = false;
                statement = course.localSql(t);
                fb::Query q(m_transaction, statement);
                q.open();
                QList<std::pair<qint64, QVariant>> local;
                // All local rows are read, and the query is closed before any comparison.
                while (q.next())
                    local.append({q.field(0).asInt64(), q.field(1).isNull() ? QVariant() : q.field(1).asVariant()});
                q.close();
                // A nested progress level with one step per local row.
                Level rows(m_progress, int(local.size()));
                for (const auto& [id, value] : local) {
                    TWebResponseRow* row = answer->FindRow(id);
                    if (row) {
                        row->Matched = true;
                        // Self edits: an edit stamp that differs means the row is sent, and a
                        // photo whose FILE_HAVE is "0" is also listed in NewIds.
                        if (course.mode == CheckMode::SelfEdit) {
                            if (editStampsDiffer(row->GetValueByName(u"EDIT_DT"_s), value.toDateTime()))
                                t.Ids.Add(id);
                            if (course.photoFiles && isPhoto && row->GetValueByName(u"FILE_HAVE"_s) == u"0"_s)
                                t.NewIds.Add(id);
                        } else if (course.mode == CheckMode::Others) {
                            // Others: a local row older than the server's SERVER_DT is loaded.
                            // Null stamps on either side count as ZeroDateTime.
                            const QDateTime server = ParseServerDateTime(row->GetValueByName(u"SERVER_DT"_s));
                            const QDateTime mine = value.isValid() ? value.toDateTime() : ZeroDateTime();
                            if (mine < (server.isValid() ? server : ZeroDateTime()))
                                t.Ids.Add(id);
                        } else if (course.mode == CheckMode::LastIds) {
                            qint64 serverLast = 0;
                            // An unreadable LAST_ID leaves serverLast at 0.
                            ParseId(row->GetValueByName(u"LAST_ID"_s), serverLast);
                            const qint64 mine = value.toLongLong();
                            if (mine != serverLast)
                                t.Ids.Add(id);
                            // Example: local 40 and server 50 means the server moved ahead of this
                            // copy, so the table is a collision and its remaining rows are not
                            // compared.
                            if (mine < serverLast) {
                                tableCollision = true;
                                break;
                            }
                        }
                    } else if (course.mode == CheckMode::Others) {
                        // Others: a local row the server no longer has is deleted here.
                        t.DeleteIds.Add(id);
                    } else {
                        // Self modes: a local row unknown to the server is new there, so it is
                        // both created and sent.
                        t.NewIds.Add(id);
                        t.Ids.Add(id);
                    }
                    m_progress.Step();
                    if (m_progress.Cancelled())
                        break;
                }
                if (course.mode == CheckMode::LastIds) {
                    // Any server row without a local row also counts as a collision.
                    for (int r = 0; r < answer->Count() && !tableCollision; ++r)
                        if (!answer->GetRow(r).Matched)
                            tableCollision = true;
                } else if (course.serverOnlyRows) {
                    for (int r = 0; r < answer->Count(); ++r) {
                        const TWebResponseRow& row = answer->GetRow(r);
                        qint64 id = 0;
                        if (row.Matched || !rowId(row, id))
                            continue;
                        // Others: a server-only row is loaded as new. Self modes: a server-only
                        // row is listed for deletion on the server.
                        if (course.mode == CheckMode::Others) {
                            t.Ids.Add(id);
                            t.NewIds.Add(id);
                        } else {
                            t.DeleteIds.Add(id);
                        }
                    }
                }
            }

            // In the last-id check, DeleteIds are ignored when choosing the log line.
            const bool something = !t.Ids.isEmpty() || (course.mode != CheckMode::LastIds && !t.DeleteIds.isEmpty());
            const bool stampMode = course.mode == CheckMode::Stamp || course.mode == CheckMode::SelfStamp;
            QString line = t.TableName;
            if (something)
                line += course.download ? u" - Требуется загрузка данных"_s : u" - Требуется публикация данных"_s;
            else
                line += stampMode ? u" - Нет данных для загрузки"_s : u" - Нет измененных данных"_s;
            WriteWebLog(line, nullptr, true);
            if (tableCollision) {
                WriteWebLog(t.TableName + u" - Коллизия данных!"_s, nullptr, true);
                // The caller's flag is only ever set to true here; resetting it is the caller's
                // job.
                if (collision)
                    *collision = true;
            }
            m_progress.Step();
            if (m_progress.Cancelled())
                break;
        }
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        // The last local query built is logged with the error, so the failing statement is
        // visible.
        WriteWebLog(u"SQL="_s + statement, &e, true);
    }
}

void TWebTransfer::CheckSelfTables(const QString& sqlTemplate, TTableChangesList& list, bool deleteServerOnly) {
    CheckCourse s;
    s.command = u"CHECK_SELF"_s;
    s.title = kSelfTitle;
    s.mode = CheckMode::SelfEdit;
    s.serverOnlyRows = deleteServerOnly;
    // The lambda captures by reference, which holds because check runs before this function
    // returns.
    s.localSql = [&](const TTableChanges& t) { return scoped(sqlTemplate, t.TableName, QString()); };
    check(s, list);
}

void TWebTransfer::CheckSelfDetailTables(const QString& sqlTemplate, TTableChangesList& list, bool deleteServerOnly,
                                         const QString& dataClasses) {
    CheckCourse s;
    s.command = u"CHECK_SELF"_s;
    s.title = kSelfDetailTitle;
    s.mode = CheckMode::SelfEdit;
    s.serverOnlyRows = deleteServerOnly;
    s.photoFiles = true;
    s.params = [&](const TTableChanges&) { return dataClassLines(dataClasses); };
    s.localSql = [&](const TTableChanges& t) {
        QString sql = scoped(sqlTemplate, t.TableName, dataClasses);
        // Only photos whose picture is here can go; the check view carries no picture.
        if (t.TableName == u"OBJECT_PHOTO"_s)
            sql += u" and ID in (select p.ID from OBJECT_PHOTO p where not p.photo_view is null)"_s;
        return sql;
    };
    check(s, list);
}

void TWebTransfer::CheckLocalChanges(TTableChangesList& list) {
    Level level(m_progress, list.Count());
    QString statement;
    try {
        for (int i = 0; i < list.Count(); ++i) {
            TTableChanges& t = list.GetItem(i);
            t.ClearLists();
            // Rows with LOCAL_CHANGE_TYPE 1 also go to NewIds; every positive type goes to Ids.
            statement = u"SELECT m.ID, m.LOCAL_CHANGE_TYPE FROM V_CHECK_"_s + t.TableName +
                        u" m WHERE m.AGENT_ID=:DBUSER_ID and m.LOCAL_CHANGE_TYPE>0"_s;
            fb::Query q(m_transaction, statement);
            q.setParam(u"DBUSER_ID"_s, m_context.UserId);
            q.open();
            while (q.next()) {
                const qint64 id = q.field(0).asInt64();
                if (q.field(1).asInt() == 1)
                    t.NewIds.Add(id);
                t.Ids.Add(id);
            }
            q.close();
            WriteWebLog(t.TableName + (t.Ids.isEmpty() ? u" - Нет измененных данных"_s
                                                       : u" - Требуется публикация данных"_s),
                        nullptr, true);
            m_progress.Step();
            if (m_progress.Cancelled())
                break;
        }
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(u"SQL="_s + statement, &e, true);
    }
}

void TWebTransfer::CheckOthersTables(const QString& sqlTemplate, TTableChangesList& list, const QString& command) {
    CheckCourse s;
    s.command = command;
    s.title = kOthersTitle;
    s.mode = CheckMode::Others;
    s.download = true;
    // Server-only rows are loaded as new rows.
    s.serverOnlyRows = true;
    s.localSql = [&](const TTableChanges& t) { return scoped(sqlTemplate, t.TableName, QString()); };
    check(s, list);
}

void TWebTransfer::CheckOthersDetailTables(const QString& sqlTemplate, TTableChangesList& list,
                                           const QString& command, const QString& dataClasses) {
    CheckCourse s;
    s.command = command;
    s.title = kOthersDetailTitle;
    s.mode = CheckMode::Others;
    s.download = true;
    s.serverOnlyRows = true;
    // The level's initial maximum is the table count plus one.
    s.tablesPlusOneMax = true;
    s.params = [&](const TTableChanges&) { return dataClassLines(dataClasses); };
    s.localSql = [&](const TTableChanges& t) { return scoped(sqlTemplate, t.TableName, dataClasses); };
    check(s, list);
}

void TWebTransfer::CheckOthersTablesByStamp(TTableChangesList& list, const QString& command, int advertType,
                                            const QString& agencyIds, bool multilisting) {
    CheckCourse s;
    s.command = command;
    s.title = kOthersTitle;
    s.mode = CheckMode::Stamp;
    s.download = true;
    s.params = [&](const TTableChanges& t) {
        // OWN_ tables ask from the newest local stamp of the advert type and also send
        // ADVERT_TYPE.
        if (t.TableName.startsWith(u"OWN_"_s))
            return joinLines({u"SERVER_DT="_s + StampText(NewestStampOfAdvertType(t.TableName, advertType)),
                              u"ADVERT_TYPE="_s + QString::number(advertType), agencyLines(agencyIds)});
        const QDateTime stamp =
            multilisting ? NewestStampOtherAgencies(t.TableName) : NewestStampColleagues(t.TableName);
        return joinLines({u"SERVER_DT="_s + StampText(stamp), agencyLines(agencyIds)});
    };
    check(s, list);
}

void TWebTransfer::CheckOthersDetailTablesByStamp(TTableChangesList& list, const QString& dataClasses,
                                                  bool multilisting, const QString& agencyIds,
                                                  const QString& command) {
    CheckCourse s;
    s.command = command;
    s.title = kOthersDetailTitle;
    s.mode = CheckMode::Stamp;
    s.download = true;
    s.params = [&](const TTableChanges& t) {
        // The classes are parsed for every table, and the newest stamp is taken within those
        // classes.
        const QList<int> classes = classNumbers(dataClasses);
        const QDateTime stamp = multilisting ? NewestStampOtherAgenciesOfClasses(t.TableName, classes)
                                             : NewestStampColleaguesOfClasses(t.TableName, classes);
        return joinLines({dataClassLines(dataClasses), u"SERVER_DT="_s + StampText(stamp), agencyLines(agencyIds)});
    };
    check(s, list);
}

void TWebTransfer::CheckSelfTablesByStamp(TTableChangesList& list, const QDateTime& stamp) {
    CheckCourse s;
    s.command = u"CHECK_SELF"_s;
    s.title = kSelfTitle;
    s.mode = CheckMode::SelfStamp;
    s.download = true;
    s.params = [&](const TTableChanges&) {
        // A null or zero stamp sends no SERVER_DT line, so the parameters are empty.
        return stamp.isValid() && stamp > ZeroDateTime() ? u"SERVER_DT="_s + StampText(stamp) : QString();
    };
    check(s, list);
}

void TWebTransfer::CheckSelfDetailTablesByStamp(TTableChangesList& list, const QString& dataClasses,
                                                const QDateTime& stamp) {
    CheckCourse s;
    s.command = u"CHECK_SELF"_s;
    s.title = kSelfDetailTitle;
    s.mode = CheckMode::SelfStamp;
    s.download = true;
    // Unlike the plain self stamp check, photo rows without a file are skipped.
    s.skipPhotosWithoutFile = true;
    s.params = [&](const TTableChanges&) {
        return joinLines({dataClassLines(dataClasses),
                          stamp.isValid() && stamp > ZeroDateTime() ? u"SERVER_DT="_s + StampText(stamp) : QString()});
    };
    check(s, list);
}

void TWebTransfer::CheckSelfLastIds(TTableChangesList& list, bool& collision) {
    // Reset first, since check only ever sets the flag to true.
    collision = false;
    CheckCourse s;
    s.command = u"CHECK_SELF"_s;
    s.title = kSelfTitle;
    s.mode = CheckMode::LastIds;
    s.tablesPlusOneMax = true;
    s.localSql = [&](const TTableChanges& t) {
        // Local rows are selected per user, and LAST_ID is the value compared with the server's.
        return scoped(u"SELECT ID, LAST_ID FROM V_CHECK_[TABLE] WHERE AGENT_ID=[DBUSER_ID]"_s, t.TableName, QString());
    };
    check(s, list, &collision);
}

// Last ids -------------------------------------------------------------------------------

void TWebTransfer::PublishLastIds() {
    // Step 1 is the check, step 2 the upload or the reload.
    Level level(m_progress, 2);
    TTableChangesList list;
    list.Parse(u"DBUSER_LAST_ID"_s);
    bool collision = false;
    CheckSelfLastIds(list, collision);
    m_progress.SetCurrentPosition(1);
    if (m_resultCode != wrOK)
        return;
    if (collision) {
        // Without an OnMessage handler the answer stays 0, which cancels.
        int answer = 0;
        if (OnMessage)
            answer = OnMessage(
                u"При обновлении возник конфликт данных сервера и программы. Возможные причины: не корректная "
                u"переустановка программы или восстановление из резервной копии.\r\nПосле обновления, данные, "
                u"внесенные пользователем между обновлениями, будут потеряны."_s,
                u"Конфликт данных!"_s, {u"Продолжить"_s}, {1, 2}, 32515);
        // Only answer 1 goes on; any other answer ends the task as cancelled.
        if (answer != 1) {
            m_resultCode = wrCancelled;
            return;
        }
        m_progress.SetText(u"Загрузка собственных данных с сервера."_s);
        // Nine positions: 1 for the check, then 2 to 9 for the eight reload steps in order.
        m_progress.SetCurrentMax(9);
        const std::function<void()> steps[] = {
            [this] { ReloadOwnEstate(); },        [this] { ReloadOwnExcelTemplates(); },
            [this] { ReloadOwnPublicLevels(); },  [this] { ReloadOwnClients(); },
            [this] { ReloadOwnBuildingSchemes(); }, [this] { ReloadOwnAutoMatch(); },
            [this] { ReloadOwnComments(); },      [this] { LoadLastIds(); }};
        int position = 2;
        for (const auto& step : steps) {
            // After a failure the remaining steps are skipped, but the position still advances.
            if (m_resultCode == wrOK)
                step();
            m_progress.SetCurrentPosition(position++);
        }
        if (m_resultCode == wrOK)
            LoadServerTime();
        return;
    }
    TTableChanges& t = list.GetItem(0);
    // No changed last ids means nothing is sent and the position stays at 1.
    if (t.Ids.isEmpty())
        return;
    WriteWebLog(u"\r\nВыгрузка изменений данных на сервер\r\n"_s, nullptr, false);
    {
        Level tables(m_progress, list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            TTableChanges& item = list.GetItem(i);
            if (!item.Ids.isEmpty()) {
                // The ids the check found fill the TYPE_ID filter through [IDS], limited to this
                // user's rows.
                SendQueryRows(u"SELECT * FROM [TABLE] WHERE AGENT_ID="_s + QString::number(m_context.UserId) +
                                  u" AND TYPE_ID in ([IDS])"_s,
                              item.TableName, item.Ids.GetCommaText(), 0);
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
    // Also reached after a failure or a cancel, so the level ends complete.
    m_progress.SetCurrentPosition(2);
}

void TWebTransfer::LoadLastIds() {
    WriteWebLogHeader(withBase(u"Загрузка последних идентификаторов с сервера ["_s));
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    AddTableCommand(u"DBUSER_LAST_ID"_s, 0, QString(), u"ALL"_s);
    Post(m_context.BaseUrl);
    EndRequest();
    if (m_resultCode != wrOK)
        return;
    // A missing or empty table changes nothing and still logs OK.
    TWebResponseTable* table = m_response->FindTable(u"DBUSER_LAST_ID"_s, u"ALL"_s);
    if (table && table->Count() > 0) {
        // Rows are keyed on TYPE_ID for the steps that follow.
        table->KeyField = u"TYPE_ID"_s;
        // False means a database error, and the result code is already set.
        if (!SkipOlderLastIds(*table))
            return;
        TWebApplyPlan plan;
        // Rows are written as update-or-insert on AGENT_ID and TYPE_ID; a refused table is
        // reported by ScriptRefused.
        if (!table->GetUpdateOrInsertScript(table->Fields().GetFieldNames(), u"AGENT_ID,TYPE_ID"_s, plan)) {
            ScriptRefused(*table);
            return;
        }
        // Nothing is applied when every row was skipped.
        if (!plan.IsEmpty() && !applyPlan(plan, true))
            return;
    }
    if (m_resultCode == wrOK)
        WriteWebLog(u"OK"_s, nullptr, true);
}

bool TWebTransfer::SkipOlderLastIds(TWebResponseTable& table) {
    try {
        fb::Query q(m_transaction, u"SELECT TYPE_ID, LAST_ID FROM DBUSER_LAST_ID WHERE AGENT_ID=:AGENT_ID"_s);
        q.setParam(u"AGENT_ID"_s, m_context.UserId);
        q.open();
        QHash<QString, qint64> local;
        // Keyed by the type's number as text, to match the server's trimmed TYPE_ID text.
        while (q.next())
            local.insert(QString::number(q.field(0).asInt64()), q.field(1).asInt64());
        q.close();
        // Walks backwards so that RemoveRow does not shift the rows still to be visited.
        for (int r = table.Count() - 1; r >= 0; --r) {
            const TWebResponseRow& row = table.GetRow(r);
            const QString type = row.GetValueByName(u"TYPE_ID"_s).trimmed();
            qint64 serverLast = 0;
            const bool readable = ParseId(row.GetValueByName(u"LAST_ID"_s), serverLast);
            if (!readable) {
                WriteWebLog(u"Неверный идентификатор в ответе сервера\r\nTable=DBUSER_LAST_ID\r\nLAST_ID="_s +
                                row.GetValueByName(u"LAST_ID"_s),
                            nullptr, true);
                table.RemoveRow(r);
                continue;
            }
            const auto it = local.constFind(type);
            // Example: local 50 and server 40 or 50 drops the row, and server 60 keeps it; a type
            // unknown locally is always kept.
            if (it != local.cend() && *it >= serverLast)
                table.RemoveRow(r);
        }
        // True means the table holds only rows to apply; a database error returns false with the
        // result code set.
        return true;
    } catch (const std::exception& e) {
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
        return false;
    }
}
