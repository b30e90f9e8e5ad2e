/*
 * Reads the newest server stamps (SERVER_DT) and the last id of local tables, for the parameters
 * of synchronisation requests, each through one small query on the transfer's own transaction.
 * Every query text is built by a lambda that firstValue calls inside its try block, so a refused
 * name or an empty class list thrown while building is treated like a database error: it is
 * written to the web log and the result becomes an invalid QDateTime (or 0 for LastId) rather than
 * an exception. The deletion and own-log stamps fall back to a month before a related table's
 * newest stamp.
 */
#include "sync/WebTransfer.h"

#include "core/base/ErrorLog.h"
#include "platform/Exceptions.h"

#include "firebird/Query.h"

using namespace Qt::StringLiterals;

namespace {

// A table or field name as it stands in a statement; the callers pass the program's own
// names, and anything else is refused before it reaches the database.
QString ident(const QString& name) {
    // Refuses any name IsPlainIdentifier rejects; the exception is raised while the query text is
    // built, so firstValue catches and logs it.
    if (!IsPlainIdentifier(name))
        throw EInvalidArgument(u"Not a table or field name: "_s + name);
    return name;
}

// Joins the classes with commas for an IN list, e.g. {2, 5} gives "2,5".
QString classList(const QList<int>& dataClasses) {
    QStringList out;
    for (int c : dataClasses)
        out << QString::number(c);
    // An empty list would give "IN ()", which is not valid SQL, so it is refused here.
    if (out.isEmpty())
        throw EInvalidArgument(u"No data class given"_s);
    return out.join(u',');
}

// Appended to each stamp query: sorted newest first, only the first row is fetched.
const QString kNewestFirst = u" ORDER BY SERVER_DT DESC ROWS 1 TO 1"_s;

// An invalid stamp (an empty table) counts from the current time, so the fallback is always a
// valid date one month back.
QDateTime monthBefore(const QDateTime& stamp) {
    return (stamp.isValid() ? stamp : QDateTime::currentDateTime()).addMonths(-1);
}

} // namespace

// Runs the query and returns its first column of the first row; no row, a NULL value or any
// exception gives an invalid QVariant. bind may be empty when the statement has no parameters.
QVariant TWebTransfer::firstValue(const std::function<QString()>& sql,
                                  const std::function<void(fb::Query&)>& bind) {
    try {
        fb::Query q(m_transaction, sql());
        if (bind)
            bind(q);
        q.open();
        // An empty table and a NULL stamp read the same: no stamp.
        if (!q.next() || q.field(0).isNull())
            return QVariant();
        return q.field(0).asVariant();
    } catch (const std::exception& e) {
        WriteWebLog(QString(), &e, true);
        return QVariant();
    }
}

// An invalid QVariant converts to an invalid QDateTime, which the callers test with isValid().
QDateTime TWebTransfer::newestStamp(const std::function<QString()>& sql,
                                    const std::function<void(fb::Query&)>& bind) {
    return firstValue(sql, bind).toDateTime();
}

QDateTime TWebTransfer::NewestVersionStamp() {
    return newestStamp([] { return u"SELECT SERVER_DT FROM VERSION WHERE APP_CODE=:APP_CODE"_s + kNewestFirst; },
                       [this](fb::Query& q) { q.setParam(u"APP_CODE"_s, m_context.AppCode); });
}

QDateTime TWebTransfer::NewestStamp(const QString& table, bool commonOnly) {
    return newestStamp([&] {
        return u"SELECT SERVER_DT FROM "_s + ident(table) + (commonOnly ? u" WHERE AGENCY_ID=0"_s : QString()) +
               kNewestFirst;
    });
}

QDateTime TWebTransfer::NewestStampNotAgency(const QString& table, const QString& field) {
    return newestStamp(
        [&] { return u"SELECT SERVER_DT FROM "_s + ident(table) + u" WHERE "_s + ident(field) + u"<>:AGENCY_ID"_s +
                     kNewestFirst; },
        [this](fb::Query& q) { q.setParam(u"AGENCY_ID"_s, m_context.AgencyId); });
}

QDateTime TWebTransfer::NewestStampOthersObjects() {
    return newestStamp(
        // Records whose stamps an unlink has just emptied sort first in DESC; the newest stamp
        // is among the others.
        [] { return u"SELECT SERVER_DT FROM V_CHECK_OBJECT WHERE LOCAL_ACCESS=0 and AGENCY_ID=:AGENCY_ID and "
                    u"SERVER_DT IS NOT NULL"_s +
                    kNewestFirst; },
        [this](fb::Query& q) { q.setParam(u"AGENCY_ID"_s, m_context.AgencyId); });
}

// Stamps of the agency's own records written by other users: AGENT_ID differs from the current
// user and LOCAL_ACCESS is not 1. A null dataClasses means every class.
QDateTime TWebTransfer::colleaguesStamp(const QString& table, const QList<int>* dataClasses) {
    return newestStamp(
        [&] {
            return u"SELECT SERVER_DT FROM V_CHECK_"_s + ident(table) + u" WHERE AGENCY_ID=:AGENCY_ID"_s +
                   (dataClasses ? u" and DATA_CLASS IN ("_s + classList(*dataClasses) + u')' : QString()) +
                   u" and AGENT_ID<>:DBUSER_ID and local_access<>1"_s + kNewestFirst;
        },
        [this](fb::Query& q) {
            q.setParam(u"AGENCY_ID"_s, m_context.AgencyId);
            q.setParam(u"DBUSER_ID"_s, m_context.UserId);
        });
}

// Stamps of the records of every agency but this one, optionally limited to some data classes.
QDateTime TWebTransfer::otherAgenciesStamp(const QString& table, const QList<int>* dataClasses) {
    return newestStamp(
        [&] {
            return u"SELECT SERVER_DT FROM V_CHECK_"_s + ident(table) + u" WHERE AGENCY_ID<>:AGENCY_ID"_s +
                   (dataClasses ? u" and DATA_CLASS IN ("_s + classList(*dataClasses) + u')' : QString()) +
                   kNewestFirst;
        },
        [this](fb::Query& q) { q.setParam(u"AGENCY_ID"_s, m_context.AgencyId); });
}

QDateTime TWebTransfer::NewestStampColleagues(const QString& table) {
    return colleaguesStamp(table, nullptr);
}

QDateTime TWebTransfer::NewestStampColleaguesOfClasses(const QString& table, const QList<int>& dataClasses) {
    return colleaguesStamp(table, &dataClasses);
}

QDateTime TWebTransfer::NewestStampOtherAgencies(const QString& table) {
    return otherAgenciesStamp(table, nullptr);
}

QDateTime TWebTransfer::NewestStampOtherAgenciesOfClasses(const QString& table, const QList<int>& dataClasses) {
    return otherAgenciesStamp(table, &dataClasses);
}

QDateTime TWebTransfer::NewestStampOfAdvertType(const QString& table, int advertType) {
    return newestStamp(
        [&] { return u"SELECT SERVER_DT FROM "_s + ident(table) + u" WHERE ADVERT_TYPE=:ADVERT_TYPE"_s + kNewestFirst; },
        [advertType](fb::Query& q) { q.setParam(u"ADVERT_TYPE"_s, advertType); });
}

// The highest ID of the table; an empty table or a failed read gives 0, the value toLongLong
// returns for an invalid QVariant.
qint64 TWebTransfer::LastId(const QString& table) {
    return firstValue([&] { return u"SELECT ID FROM "_s + ident(table) + u" ORDER BY ID DESC ROWS 1 TO 1"_s; }, {})
        .toLongLong();
}

// The newest stamp of the deletion log, or, before any deletion was received, a month before the
// newest FLAT stamp of other agencies (or the current time when there is none).
QDateTime TWebTransfer::InsideListDeletionsStamp() {
    const QDateTime log = NewestStamp(u"INSIDELIST_DELETE_DATA"_s, false);
    return log.isValid() ? log : monthBefore(NewestStampOtherAgencies(u"FLAT"_s));
}

QDateTime TWebTransfer::DeletionsStamp() {
    const QDateTime log = NewestStampColleagues(u"DELETE_DATA"_s);
    return log.isValid() ? log : monthBefore(NewestStampColleagues(u"FLAT"_s));
}

QDateTime TWebTransfer::OwnLogStamp(const QString& table, int advertType) {
    const QDateTime log = NewestStampOfAdvertType(table, advertType);
    return log.isValid() ? log : monthBefore(NewestStampOfAdvertType(u"OWN_FLAT"_s, advertType));
}

// Builds one "CITY][<id>=<stamp>" line per city, joined by CR LF, e.g. "CITY][12=2024-01-31
// 10:00:00.000"; a city without any stamp is sent as "=0".
QString TWebTransfer::CityStamps(const QString& table, int extraCityId) {
    QStringList lines;
    try {
        // ADDRESS1 is grouped by region, whose id is given the alias city_id; the GROUP BY takes
        // only the first word, the column without its alias ("r.region_id").
        const QString city = table.compare(u"ADDRESS1"_s, Qt::CaseInsensitive) == 0 ? u"r.region_id city_id"_s
                                                                                     : u"r.city_id"_s;
        fb::Query q(m_transaction, u"SELECT "_s + city + u", max(r.server_dt) server_dt from "_s + ident(table) +
                                       u" r group by "_s + city.section(u' ', 0, 0));
        q.open();
        while (q.next()) {
            const QDateTime stamp = q.field(1).isNull() ? QDateTime() : q.field(1).asDateTime();
            // A city whose rows carry no stamp is asked for whole, as the extra city.
            lines << u"CITY]["_s + QString::number(q.field(0).asInt64()) + u'=' +
                         (stamp.isValid() ? stamp.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s) : u"0"_s);
        }
    } catch (const std::exception& e) {
        // After a failed read the lines read so far are returned and the extra city is left out.
        WriteWebLog(QString(), &e, true);
        return lines.join(u"\r\n"_s);
    }
    // 0 means that no extra city is wanted.
    if (extraCityId != 0)
        lines << u"CITY]["_s + QString::number(extraCityId) + u"=0"_s;
    return lines.join(u"\r\n"_s);
}
