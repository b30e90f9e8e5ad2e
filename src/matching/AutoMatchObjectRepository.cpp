/*
 * Reads one source object's matches into a list and writes the user's decisions about a match back
 * to the database. Load picks which counterpart classes to read from the match source and calls
 * LoadClass for each. LoadClass gets the query text from a condition factory and an SQL builder,
 * binds the parameters that text names, and passes each fetched row to a row builder working on
 * the list held in m_list. Save writes through the shared transaction and commits after each
 * statement.
 */
#include "matching/AutoMatchObjectRepository.h"

#include "core/data/CurrentUser.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatchObject.h"
#include "matching/AutoMatchObjectBuilder.h"
#include "matching/AutoMatchObjectSQLBuilder.h"
#include "matching/AutoMatchSource.h"
#include "matching/ConditionFactories.h"

#include <QDateTime>

void TAutoMatchObjectRepository::Load(TAutoMatchObjectList& list, int matchSource) {
    list.Clear();
    // LoadClass writes through m_list, so the pointer is set only for the calls below. Both the
    // normal path and the catch reset it, so no pointer to the caller's list outlives the call.
    m_list = &list;
    try {
        // The three advert tabs read only the advert class. Any other source reads the estate
        // class, and a source for which IsStoredMatchSource holds reads the advert class as well,
        // after the estate rows.
        const bool advertSource =
            matchSource == msPrivate || matchSource == msIntermediaries || matchSource == msAgencies;
        if (!advertSource)
            LoadClass(GetEstateMatchDataClass(m_dataClass), matchSource);
        if (advertSource || IsStoredMatchSource(matchSource))
            LoadClass(GetOwnMatchDataClass(m_dataClass), matchSource);
    } catch (...) {
        m_list = nullptr;
        throw;
    }
    m_list = nullptr;
}

void TAutoMatchObjectRepository::LoadClass(DataClass matchDataClass, int matchSource) {
    QString sql;
    {
        // The conditions come from the window's parameter list and live only within this block, as
        // does the temporary SQL builder that reads them to produce the text.
        const auto conditions =
            TConditionListFactoryCustom::CreateFactory(m_dataClass, matchDataClass, matchSource)
                ->Build(m_params);
        sql =
            TAutoMatchObjectSQLBuilder::CreateSQLBuilder(matchDataClass, matchSource, *conditions)->GetSQL();
    }
    const int estateClass = GetEstateMatchDataClass(m_dataClass);
    const int ownClass = GetOwnMatchDataClass(m_dataClass);
    // The live SELECTs carry the counterpart class as a textual placeholder in their column list,
    // not as a bound parameter. Here it becomes a literal number, so MATCH_DATA_CLASS is a
    // constant column.
    sql.replace(QStringLiteral("[ESTATE_MATCH_DATA_CLASS]"), QString::number(estateClass));
    sql.replace(QStringLiteral("[OWN_MATCH_DATA_CLASS]"), QString::number(ownClass));

    {
        fb::Query q(m_tr, sql);
        const auto builder = TAutoMatchObjectBuilder::CreateBuilder(q, matchDataClass, matchSource);
        // The SQL variants name different subsets of these parameters. AGENCY_ID appears only in
        // the my-agency and multilisting conditions, and each match-class parameter only in its
        // own class's text, so each parameter is bound only when the query declares it.
        const std::pair<const char*, QVariant> params[] = {
            {"DATA_CLASS", int(m_dataClass)},         {"OBJECT_ID", m_objectId},
            {"DBUSER_ID", CurrentUser().Id},          {"AGENCY_ID", CurrentUser().AgencyId},
            {"ESTATE_MATCH_DATA_CLASS", estateClass}, {"OWN_MATCH_DATA_CLASS", ownClass},
        };
        for (const auto& [name, value] : params) {
            const QString param = QLatin1String(name);
            if (q.hasParam(param))
                q.setParam(param, value);
        }
        q.open();
        while (q.next())
            builder->Build(*m_list);
    }
    // The list is read; what the commit says changes nothing of it.
    try {
        // The commit is tried only on an active transaction, and any failure is swallowed, so a
        // finished read is never reported as an error.
        if (m_tr.isActive())
            m_tr.commit();
    } catch (...) {
    }
}

void TAutoMatchObjectRepository::Save(TAutoMatchObject& row) {
    const QDateTime now = QDateTime::currentDateTime();
    // Id 0 means the match has no stored row yet. It is inserted with the current user as agency,
    // filial, owner and editor; otherwise only the fields the user edits are updated.
    if (row.Id() == 0) {
        fb::Query q(
            m_tr,
            QStringLiteral(
                "INSERT INTO AUTO_MATCH_OBJECT (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID, "
                "AGENCY_ID, FILIAL_ID, AGENT_ID, REG_DT, EDIT_DT, EDIT_AGENT_ID, STATUS_ID, RESULT_ID, "
                "MATCH_POINTS, NOTE, LOCAL_CHANGE_TYPE) VALUES (:DATA_CLASS, :OBJECT_ID, "
                ":MATCH_DATA_CLASS, :MATCH_OBJECT_ID, :AGENCY_ID, :FILIAL_ID, :AGENT_ID, :REG_DT, "
                ":EDIT_DT, :AGENT_ID, :STATUS_ID, :RESULT_ID, :MATCH_POINTS, :NOTE, :LOCAL_CHANGE_TYPE) "
                "RETURNING ID"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
        q.setParam(QStringLiteral("MATCH_DATA_CLASS"), int(row.MatchDataClass()));
        q.setParam(QStringLiteral("MATCH_OBJECT_ID"), row.MatchObjectId());
        q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
        q.setParam(QStringLiteral("FILIAL_ID"), CurrentUser().FilialId);
        q.setParam(QStringLiteral("AGENT_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("REG_DT"), row.RegTime());
        q.setParam(QStringLiteral("EDIT_DT"), now);
        q.setParam(QStringLiteral("STATUS_ID"), row.StatusId());
        q.setParam(QStringLiteral("RESULT_ID"), row.ResultId());
        q.setParam(QStringLiteral("MATCH_POINTS"), row.MatchPoints());
        q.setParam(QStringLiteral("NOTE"), row.Note());
        q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
        q.execute();
        const qint64 id = q.field(QStringLiteral("ID")).asInt64();
        m_tr.commit();
        // The id from RETURNING reaches the row only after the commit succeeds. If the commit
        // throws, the row keeps id 0 and a later Save inserts again.
        row.SetId(id);
    } else {
        fb::Query q(m_tr, QStringLiteral("UPDATE AUTO_MATCH_OBJECT amo SET amo.status_id=:STATUS_ID, "
                                         "amo.result_id=:RESULT_ID, amo.NOTE=:NOTE, EDIT_DT=:EDIT_DT, "
                                         "LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE amo.id=:ID"));
        q.setParam(QStringLiteral("STATUS_ID"), row.StatusId());
        q.setParam(QStringLiteral("RESULT_ID"), row.ResultId());
        q.setParam(QStringLiteral("NOTE"), row.Note());
        q.setParam(QStringLiteral("EDIT_DT"), now);
        q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 2);
        q.setParam(QStringLiteral("ID"), row.Id());
        q.execute();
        m_tr.commit();
    }
    // The spam mark belongs to the counterpart and the user, not to the source object: DATA_CLASS
    // and OBJECT_ID here are the counterpart's. MATCHING on them plus AGENT_ID updates the user's
    // existing mark or adds one, with the server's timestamp.
    if (row.SpamChanged()) {
        fb::Query q(m_tr,
                    QStringLiteral("UPDATE OR INSERT INTO AUTO_MATCH_SPAM (DATA_CLASS, OBJECT_ID, AGENT_ID, "
                                   "EDIT_DT, SPAM, LOCAL_CHANGE_TYPE) VALUES (:DATA_CLASS, :OBJECT_ID, "
                                   ":DBUSER_ID, current_timestamp, :SPAM, :LOCAL_CHANGE_TYPE) "
                                   "MATCHING (DATA_CLASS, OBJECT_ID, AGENT_ID)"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(row.MatchDataClass()));
        q.setParam(QStringLiteral("OBJECT_ID"), row.MatchObjectId());
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("SPAM"), row.Spam() ? 1 : 0);
        q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 2);
        q.execute();
        m_tr.commit();
    }
}
