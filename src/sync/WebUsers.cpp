// The agency's users and their binding to this computer, and the marks of private adverts
// that the agents send to the server.

#include "sync/WebEngineCommon.h"
#include "sync/WebTransfer.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "platform/Exceptions.h"

#include "firebird/Query.h"

using namespace Qt::StringLiterals;
using namespace WebEngine;

namespace {

// An empty list gives "0", so "IN(0)" stays valid SQL; {3, 7} gives "3, 7".
QString sqlIdList(const QList<qint64>& ids) {
    QStringList parts;
    for (const qint64 id : ids)
        parts << QString::number(id);
    return parts.isEmpty() ? u"0"_s : parts.join(u", "_s);
}

// A value of a row sent to the server: the protocol's separators cannot travel inside it.
QString rowValue(QString text) {
    // Every code unit from ValueSeparator to FrameSeparator, both included, is removed from the
    // value.
    for (char16_t c = WebProtocol::ValueSeparator; c <= WebProtocol::FrameSeparator; ++c)
        text.remove(QChar(c));
    return text;
}

} // namespace

// Asks for every row of AGENCY, FILIAL and DBUSER in one request. The local changes are gathered
// in a plan that only reaches ExecutePlan after all checks passed, and every early return skips
// it.
void TWebTransfer::LoadUsers() {
    m_resultCode = wrOK;
    WriteWebLogHeader(withBase(u"Запрос пользователей ["_s));
    BeginRequest();
    AddCommonFields(u"sync_data"_s);
    for (const QString& table : {u"AGENCY"_s, u"FILIAL"_s, u"DBUSER"_s})
        AddTableCommand(table, 0, QString(), u"ALL"_s);
    postCurrentRequest();
    if (m_resultCode != wrOK)
        return;

    TWebResponseTable* agencies = m_response->FindTable(u"AGENCY"_s, u"ALL"_s);
    TWebResponseTable* filials = m_response->FindTable(u"FILIAL"_s, u"ALL"_s);
    TWebResponseTable* users = m_response->FindTable(u"DBUSER"_s, u"ALL"_s);
    // A missing table, or no agency row, is treated as an answer of another kind.
    if (!agencies || !filials || !users || agencies->Count() == 0) {
        // Nothing to apply is no login: the answer is not one of a users' request.
        m_resultCode = wrBadAnswer;
        WriteWebLog(WebResultText(m_resultCode) + u"\r\nНет таблиц AGENCY, FILIAL и DBUSER"_s, nullptr, true);
        return;
    }
    // An agency ID that does not parse is taken as 0.
    qint64 agency = 0;
    if (!ParseId(agencies->GetRow(0).GetValueByName(u"ID"_s), agency))
        agency = 0;
    // An ownAgency of 0 accepts any agency and stores it in CONFIG below. Otherwise an answer from
    // another agency is refused with wrInvalidAgency.
    const qint64 ownAgency = m_context.AgencyId;
    if (ownAgency != 0 && ownAgency != agency) {
        m_resultCode = wrInvalidAgency;
        WriteWebLog(WebResultText(m_resultCode), nullptr, true);
        return;
    }

    m_scriptErrorText.clear();
    TWebApplyPlan plan;
    if (ownAgency == 0)
        plan.AddProgramStatement(u"UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('COMMON', "
                                 u"'AGENCY_ID', "_s +
                                 QString::number(agency) + u") MATCHING (SECTION, PARAM)"_s);
    // A DbVersion of 20000 gets ALLOW_OWN but not PBX_ABONENT. Users never take SKEY or PASS from
    // this list; those columns are set by the statements below.
    QString userFields = u"ID, AGENCY_ID, FILIAL_ID, LOGIN, NUM, NAME_F, NAME_I, NAME_O, NAME_AS, IS_ADMIN, "
                         u"IS_BOSS, IS_FILIAL_BOSS, IS_AGENT, TEL_WORK, TEL_SOT, MAIL, BLOCKED, SERVER_DT"_s;
    if (m_context.DbVersion >= 10201)
        userFields += u", ALLOW_OWN"_s;
    if (m_context.DbVersion >= 21300)
        userFields += u", PBX_ABONENT"_s;
    // Agencies and filials are written with every field the server sent; users only with the
    // fields listed above.
    const std::pair<TWebResponseTable*, QString> upserts[] = {{agencies, agencies->Fields().GetFieldNames()},
                                                              {filials, filials->Fields().GetFieldNames()},
                                                              {users, userFields}};
    // An empty table adds nothing. A refused script ends the load through ScriptRefused before any
    // statement runs.
    for (const auto& [table, fields] : upserts) {
        if (table->Count() > 0 && !table->GetUpdateOrInsertScript(fields, u"ID"_s, plan)) {
            ScriptRefused(*table);
            return;
        }
    }
    // Every password is cleared first, and the digest is written back further down only for the
    // users that condition selects.
    plan.AddProgramStatement(u"UPDATE DBUSER SET PASS=''"_s);

    // The server's SKEY is a workstation key; the local one only tells whether the user is
    // bound somewhere, and LOCAL_ACCESS whether here.
    QList<qint64> ofAgency, bound, boundHere;
    for (int r = 0; r < users->Count(); ++r) {
        const TWebResponseRow& row = users->GetRow(r);
        qint64 id = 0;
        if (!ParseId(row.GetValueByName(u"ID"_s), id)) {
            WriteWebLog(u"Пропущен пользователь с неверным ID="_s + row.GetValueByName(u"ID"_s), nullptr,
                        true);
            continue;
        }
        qint64 userAgency = 0;
        // Only users of the answer's agency are kept by the deletion below.
        if (ParseId(row.GetValueByName(u"AGENCY_ID"_s), userAgency) && userAgency == agency)
            ofAgency << id;
        const QString key = row.GetValueByName(u"SKEY"_s).trimmed();
        // An empty SKEY or "0" counts as not bound.
        if (!key.isEmpty() && key != u"0"_s)
            bound << id;
        // The key has to be non-empty here, so an empty local WorkstationKey never matches.
        if (!key.isEmpty() && key == m_context.WorkstationKey)
            boundHere << id;
    }
    // Each IN / NOT IN pair sets the flag on every local user, including those absent from the
    // answer. With an empty list, IN(0) sets nobody whose id is not 0, and NOT IN(0) sets
    // everybody else.
    plan.AddProgramStatement(u"UPDATE DBUSER SET SKEY=1 WHERE ID IN("_s + sqlIdList(bound) + u')');
    plan.AddProgramStatement(u"UPDATE DBUSER SET SKEY=0 WHERE ID NOT IN("_s + sqlIdList(bound) + u')');
    plan.AddProgramStatement(u"UPDATE DBUSER SET LOCAL_ACCESS=1 WHERE ID IN("_s + sqlIdList(boundHere) + u')');
    plan.AddProgramStatement(u"UPDATE DBUSER SET LOCAL_ACCESS=0 WHERE ID NOT IN("_s + sqlIdList(boundHere) +
                             u')');
    // An answer without a user of the agency deletes nobody rather than every local user.
    if (!ofAgency.isEmpty())
        plan.AddProgramStatement(u"DELETE FROM DBUSER WHERE ID NOT IN("_s + sqlIdList(ofAgency) +
                                 u") and AGENCY_ID="_s + QString::number(ownAgency));
    // The password digest is kept only for the users bound here and for administrators.
    if (users->Count() > 0 &&
        !users->GetUpdateScript(u"PASS"_s, u"ID"_s, plan, u"LOCAL_ACCESS=1 OR IS_ADMIN=1"_s)) {
        ScriptRefused(*users);
        return;
    }
    ExecutePlan(plan, true);
}

// The server is asked first. localUpdate, with its :ID parameter, runs only after the server
// accepted, in a transaction of its own. The log ends with WebLogEnd::DeleteOnCancel.
void TWebTransfer::postUserLink(const QString& header, qint64 userId, const QString& key,
                                const QString& localUpdate) {
    m_resultCode = wrOK;
    WriteWebLogHeader(withBase(header));
    try {
        BeginRequest();
        AddCommonFields(u"sync_data"_s);
        AddTableData(u"DBUSER"_s, 0, QString::number(userId) + QChar(WebProtocol::ValueSeparator) + key,
                     u"ID"_s + QChar(WebProtocol::ValueSeparator) + u"SKEY"_s);
        postCurrentRequest();
    } catch (const std::exception& e) {
        EndRequest();
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
    }
    if (m_resultCode == wrOK) {
        try {
            // The transaction is started when none is active, and the commit below ends it.
            if (!m_transaction.isActive())
                m_transaction.start();
            fb::Query q(m_transaction, localUpdate);
            q.setParam(u"ID"_s, userId);
            q.execute();
            q.close();
            m_transaction.commit();
            WriteWebLog(u"OK"_s, nullptr, true);
        } catch (const std::exception& e) {
            // A local failure is marked wrScriptExecutionError, apart from the request's
            // wrOperationError, even though the server already took the change.
            m_resultCode = wrScriptExecutionError;
            WriteWebLog(QString(), &e, true);
            rollbackQuietly();
        }
    }
    endWebLog(WebLogEnd::DeleteOnCancel);
}

void TWebTransfer::LinkUserToComputer(qint64 userId) {
    postUserLink(u"Привязка пользователя к компьютеру ["_s, userId, m_context.WorkstationKey,
                 u"UPDATE DBUSER SET LOCAL_ACCESS=1, SKEY=1 WHERE ID=:ID"_s);
}

// An empty key unbinds the user on the server; locally the password is cleared too.
void TWebTransfer::UnlinkUserFromComputer(qint64 userId) {
    postUserLink(u"Отвязка пользователя от компьютера ["_s, userId, QString(),
                 u"UPDATE DBUSER SET LOCAL_ACCESS=0, SKEY=0, PASS='' WHERE ID=:ID"_s);
}

// The ids are separated by '|' and blank parts are dropped. With none left it returns false before
// any log or request, and m_resultCode is left as wrOK.
bool TWebTransfer::RelinkLocalUsers(const QString& userIds) {
    m_resultCode = wrOK;
    QStringList ids;
    for (const QString& part : userIds.split(u'|'))
        if (!part.trimmed().isEmpty())
            ids << part.trimmed();
    if (ids.isEmpty())
        return false;
    WriteWebLogHeader(withBase(u"Перепривязка локальных пользователей к компьютеру ["_s));
    const QChar value(WebProtocol::ValueSeparator);
    const QChar row(WebProtocol::RowSeparator);
    // The server takes at most 50 users in one request.
    constexpr qsizetype kPart = 50;
    try {
        // 120 ids go in batches of 50, 50 and 20. A failed batch stops the later ones, while the
        // earlier ones stay sent.
        for (qsizetype from = 0; from < ids.size() && m_resultCode == wrOK; from += kPart) {
            QString rows;
            for (const QString& id : ids.mid(from, kPart)) {
                qint64 number = 0;
                // An id that does not parse throws before its batch is posted, so only the batches
                // before it reach the server.
                if (!ParseId(id, number))
                    throw EInvalidArgument(u"Неверный идентификатор пользователя: "_s + id);
                // Each row is the id, the cleaned key and 1 for PC_RELINK, joined by the value
                // separator and ended by the row separator.
                rows +=
                    QString::number(number) + value + rowValue(m_context.WorkstationKey) + value + u'1' + row;
            }
            BeginRequest();
            AddCommonFields(u"sync_data"_s);
            AddTableData(u"DBUSER"_s, 0, rows, u"ID"_s + value + u"SKEY"_s + value + u"PC_RELINK"_s);
            postCurrentRequest();
        }
    } catch (const std::exception& e) {
        EndRequest();
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
    }
    if (m_resultCode == wrOK)
        WriteWebLog(u"OK"_s, nullptr, true);
    endWebLog(WebLogEnd::DeleteOnCancel);
    return m_resultCode == wrOK;
}

// The data class is checked before any request is built. The row goes to the table of that class
// as the id, the mark type and the cleaned text, under the columns ID, MARK_TYPE and AGENCY_NAME.
void TWebTransfer::SendOwnAdvertMark(int dataClass, int markType, const QString& text, qint64 advertId) {
    m_resultCode = wrOK;
    WriteWebLogHeader(withBase(u"Посылка уведомления о неправильном частном объявлении ["_s));
    try {
        if (!IsOwnEstateDataClass(dataClass))
            throw EInvalidArgument(u"Не частное объявление: класс "_s + QString::number(dataClass));
        const QChar value(WebProtocol::ValueSeparator);
        BeginRequest();
        AddCommonFields(u"sync_data"_s);
        AddTableData(DataClassToTableName(DataClass(dataClass)), 0,
                     QString::number(advertId) + value + QString::number(markType) + value + rowValue(text),
                     u"ID"_s + value + u"MARK_TYPE"_s + value + u"AGENCY_NAME"_s);
        postCurrentRequest();
    } catch (const std::exception& e) {
        EndRequest();
        m_resultCode = wrOperationError;
        WriteWebLog(QString(), &e, true);
    }
    if (m_resultCode == wrOK)
        WriteWebLog(u"OK"_s, nullptr, true);
    endWebLog(WebLogEnd::DeleteOnCancel);
}
