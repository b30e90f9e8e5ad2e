/*
 * Counts a source object's candidates per match source and writes the counts into a list that
 * keeps the tab order. CreateQuantityProvider picks a provider from the data class kind. Each
 * provider builds one statement that groups rows by the source id that CALC_AUTO_MATCH_SOURCE_ID
 * returns per row. Refresh binds the parameters that statement holds, reads the rows and stores
 * each count under its source. The demand provider counts stored matches only. The offer provider
 * unions stored matches with live offers and private adverts filtered by the object's conditions.
 */
#include "matching/AutoMatchQuantity.h"

#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "firebird/Query.h"
#include "matching/AutoMatchSource.h"
#include "matching/ConditionFactories.h"
#include "matching/Conditions.h"

#include <QVariant>

// Lists ----------------------------------------------------------------------------------

TAutoMatchQuantityList::TAutoMatchQuantityList(const TIdList& sources) {
    m_items.reserve(size_t(sources.count()));
    // Entries follow the id list's order. A repeated id makes a second entry that IndexOf and
    // SetCount never reach, because both stop at the first.
    for (int i = 0; i < sources.count(); ++i)
        m_items.push_back({quint8(sources.GetId(i)), 0});
}

int TAutoMatchQuantityList::IndexOf(int source) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].MatchSource == source)
            return int(i);
    return -1;
}

void TAutoMatchQuantityList::ClearCounts() {
    for (TAutoMatchQuantity& item : m_items)
        item.Count = 0;
}

void TAutoMatchQuantityList::SetCount(int source, int count) {
    const int i = IndexOf(source);
    if (i >= 0)
        m_items[size_t(i)].Count = count;
}

// Statements -----------------------------------------------------------------------------

namespace {

// The stored matches of the source object with their counterpart, the user's spam mark and
// the source each belongs to.
const char* const kStoredFrom =
    "select s.match_source_id, count(amo.object_id) as object_count from AUTO_MATCH_OBJECT amo "
    "left join OBJECT m on m.data_class=amo.match_data_class and m.object_id=amo.match_object_id "
    "LEFT JOIN AUTO_MATCH_SPAM ams on ams.data_class=amo.match_data_class and "
    "ams.object_id=amo.match_object_id and ams.AGENT_ID=:DBUSER_ID "
    "LEFT JOIN CALC_AUTO_MATCH_SOURCE_ID(amo.match_data_class, m.agent_id, m.agency_id, m.advert_type, "
    "amo.result_id, amo.status_id, ams.spam, :AGENCY_ID, :DBUSER_ID) s ON 1=1 "
    "where amo.data_class=:DATA_CLASS and amo.object_id=:OBJECT_ID and ";

// The filter text of a factory's conditions with " and " in front; empty without conditions.
QString ConditionsText(DataClass dataClass, DataClass matchDataClass, int source,
                       const TObjectParamList& params) {
    // A new factory is built per call, for the pairing of the object's class, the counterpart
    // class and the given source, so the estate and advert parts get their own conditions.
    const auto factory = TConditionListFactoryCustom::CreateFactory(dataClass, matchDataClass, source);
    const QString text = factory->Build(params)->GetText();
    // The leading " and " is needed because the text is appended after fixed filters of the WHERE
    // clause.
    return text.isEmpty() ? QString() : QStringLiteral(" and ") + text;
}

} // namespace

// kStoredFrom ends in "and ", so the appended parentheses complete the WHERE clause. A row is
// counted when it is acted on (status or result not 0), marked as spam, or has a counterpart still
// live: class 1 to 10 with active_not=0, or stage 1, 3 or 4. Without allSources, rows of source 7
// and above are dropped before grouping.
QString BuildStoredCountSql(bool allSources) {
    QString sql = QLatin1String(kStoredFrom);
    if (!allSources)
        sql += QStringLiteral("s.match_source_id<7 and ");
    // A match the user marked as spam is listed under spam also when its counterpart is gone
    // from the market, so it is counted there too.
    sql += QStringLiteral("(amo.status_id<>0 or amo.result_id<>0 or ams.spam=1 or ") +
           QStringLiteral("((m.data_class >=") + QStringLiteral("1") + QStringLiteral(" and m.data_class<=") +
           QStringLiteral("10") + QStringLiteral(" and m.active_not=0) or m.stage in (1,3,4))) ") +
           QStringLiteral("group by 1 order by 1");
    return sql;
}

QString TAutoMatchQuantityProviderDemand::GetSql() const {
    return BuildStoredCountSql(true);
}

QString TAutoMatchQuantityProviderOffer::GetSql() const {
    // Both counterpart classes come from the object's class and are also bound as parameters in
    // Refresh, so the table names and the join conditions use the same classes.
    const DataClass estateClass = GetEstateMatchDataClass(m_dataClass);
    const DataClass ownClass = GetOwnMatchDataClass(m_dataClass);
    // A mark taken back keeps its row with 0: only a mark that holds makes an untouched match
    // stored, else it would be counted here and again as live in the same source.
    const QString stored = QLatin1String(kStoredFrom) +
                           QStringLiteral("(amo.status_id<>0 or amo.result_id<>0 or ams.spam=1) group by 1 ");
    // Archived offers are left out as the match window's live lists leave them out.
    const QString estate =
        QStringLiteral("select s.match_source_id, count(m.id) as object_count FROM ") +
        DataClassToTableName(estateClass) + QStringLiteral(" m ") +
        QStringLiteral(
            "LEFT JOIN REFERENCE r_state ON r_state.CITY_ID=m.REF_CITY_ID and r_state.ID=m.STATE_ID ") +
        QStringLiteral(
            "left join AUTO_MATCH_OBJECT amo on amo.data_class=:DATA_CLASS and amo.object_id=:OBJECT_ID "
            "and amo.MATCH_OBJECT_ID=m.ID and amo.MATCH_DATA_CLASS=:ESTATE_MATCH_DATA_CLASS ") +
        QStringLiteral("LEFT JOIN AUTO_MATCH_SPAM ams on ams.data_class=:ESTATE_MATCH_DATA_CLASS and "
                       "ams.object_id=m.id and ams.AGENT_ID=:DBUSER_ID ") +
        QStringLiteral(
            "LEFT JOIN CALC_AUTO_MATCH_SOURCE_ID(:ESTATE_MATCH_DATA_CLASS, m.agent_id, m.agency_id, 0, "
            "amo.result_id, amo.status_id, ams.spam, :AGENCY_ID, :DBUSER_ID) s ON 1=1 ") +
        QStringLiteral("where 1=1 and m.active_not=0 ") +
        QStringLiteral("and ((amo.status_id = 0 and result_id = 0) or amo.status_id is null) ") +
        QStringLiteral("and (ams.spam is null or ams.spam=0) ") +
        ConditionsText(m_dataClass, estateClass, msMine, m_params) + QStringLiteral(" group by 1 ");
    // Adverts have no agent or agency, so 0 goes in their place, and advert_type comes from the
    // row. An advert counts as live at stage 1, 3 or 4.
    const QString adverts =
        QStringLiteral("select s.match_source_id, count(m.id) as object_count FROM ") +
        DataClassToTableName(ownClass) + QStringLiteral(" m ") +
        QStringLiteral(
            "left join AUTO_MATCH_OBJECT amo on amo.data_class=:DATA_CLASS and amo.object_id=:OBJECT_ID "
            "and amo.MATCH_OBJECT_ID=m.ID and amo.MATCH_DATA_CLASS=:OWN_MATCH_DATA_CLASS ") +
        QStringLiteral("LEFT JOIN AUTO_MATCH_SPAM ams on ams.data_class=:OWN_MATCH_DATA_CLASS and "
                       "ams.object_id=m.id and ams.AGENT_ID=:DBUSER_ID ") +
        QStringLiteral("LEFT JOIN CALC_AUTO_MATCH_SOURCE_ID(:OWN_MATCH_DATA_CLASS, 0, 0, m.advert_type, "
                       "amo.result_id, amo.status_id, ams.spam, :AGENCY_ID, :DBUSER_ID) s ON 1=1 ") +
        QStringLiteral("where 1=1 and m.stage in (1,3,4) ") +
        QStringLiteral("and ((amo.status_id = 0 and result_id = 0) or amo.status_id is null) ") +
        QStringLiteral("and (ams.spam is null or ams.spam=0) ") +
        ConditionsText(m_dataClass, ownClass, msPrivate, m_params) + QStringLiteral(" group by 1 ");
    // The three parts each group by source. The final ORDER BY sorts their rows by source id for
    // Refresh.
    return stored + QStringLiteral("union ") + estate + QStringLiteral("union ") + adverts +
           QStringLiteral("order by 1");
}

// Refresh --------------------------------------------------------------------------------

void TAutoMatchQuantityProvider::Refresh(TAutoMatchQuantityList& list) {
    // Clearing first makes any source missing from the result read 0 rather than a count left from
    // the previous refresh.
    list.ClearCounts();
    fb::Query q(m_tr, GetSql());
    // This is the full set for both statements. The demand statement has no
    // ESTATE_MATCH_DATA_CLASS or OWN_MATCH_DATA_CLASS, so only the names the statement actually
    // holds are bound.
    const std::pair<const char*, QVariant> params[] = {
        {"DATA_CLASS", int(m_dataClass)},
        {"OBJECT_ID", m_objectId},
        {"DBUSER_ID", CurrentUser().Id},
        {"AGENCY_ID", CurrentUser().AgencyId},
        {"ESTATE_MATCH_DATA_CLASS", int(GetEstateMatchDataClass(m_dataClass))},
        {"OWN_MATCH_DATA_CLASS", int(GetOwnMatchDataClass(m_dataClass))},
    };
    for (const auto& [name, value] : params) {
        const QString param = QLatin1String(name);
        if (q.hasParam(param))
            q.setParam(param, value);
    }
    try {
        q.open();
        // In source order; of two rows of one source the later wins.
        while (q.next()) {
            const fb::FieldValue source = q.field(QStringLiteral("MATCH_SOURCE_ID"));
            // A row whose source came back null belongs to no tab and is skipped.
            if (!source.isNull())
                list.SetCount(source.asInt(), q.field(QStringLiteral("OBJECT_COUNT")).asInt());
        }
    } catch (...) {
        // Half a result would read as true counts.
        list.ClearCounts();
        throw;
    }
    // This is reached only when reading succeeded. On failure the exception leaves through the
    // rethrow above.
    q.close();
}

std::unique_ptr<TAutoMatchQuantityProvider> CreateQuantityProvider(fb::Transaction& tr, DataClass dataClass,
                                                                   const TObjectParamList& params,
                                                                   qint64 objectId) {
    // Kind 1 gets the provider that counts stored matches only; every other kind gets the union of
    // stored and live counts.
    if (GetDataClassKind(dataClass) == 1)
        return std::make_unique<TAutoMatchQuantityProviderDemand>(tr, dataClass, params, objectId);
    return std::make_unique<TAutoMatchQuantityProviderOffer>(tr, dataClass, params, objectId);
}
