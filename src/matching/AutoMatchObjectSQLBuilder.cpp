/*
 * Builds the SELECT text for one tab of the match window, for one counterpart class.
 * CreateSQLBuilder picks a subclass by class, and GetSQL appends GetWhereText to a SELECT that
 * already ends in a WHERE clause. Stored variants read AUTO_MATCH_OBJECT and join the counterpart
 * table. Live variants read the counterpart table and left-join the stored match, so counterparts
 * without a stored match come back with null match columns. Subclasses override the virtual
 * pieces: fields, table, joins, and the active, exclusion, new and source conditions.
 */
#include "matching/AutoMatchObjectSQLBuilder.h"

#include "core/base/DataClasses.h"
#include "core/base/ReferenceIds.h"
#include "matching/AutoMatchObject.h"
#include "matching/AutoMatchSource.h"
#include "matching/Conditions.h"
#include "platform/Exceptions.h"

#include <QRegularExpression>

namespace {

// The result that the button "Спам" sets ("Не подходит" sets MatchState::ResultNotApplicable).
const QString kResultSpam = QString::number(refid::MatchSpam);

// Each field fragment ends with ", " so the next one can follow. The kind fields close the list
// without a comma, so they must come last, just before FROM.
const QString kContactFields = QStringLiteral(
    "cn.contact_str, cn.contact_name, cn.contact_company, cn.contact_phone_work, cn.contact_phone_mobile, "
    "cn.contact_phone_home, cn.contact_email, ");

// Used by both advert SELECTs in place of the estate contact and object fields, because an advert
// carries its contact name and phones in its own row.
const QString kOwnFields = QStringLiteral(
    "m.price, m.rent, m.rent_period_id, m.rent_rur, amo.note, m.announce, m.contact_name, m.phones, "
    "m.region_id, m.ref_city_id, m.city_id, m.subregion_id, m.location_id, m.location_name, "
    "m.reg_dt OBJECT_DT, m.operation_id, ofp.photo_list IMG_PHOTO, ofp.has_photo HAS_IMG_PHOTO, "
    "m.district_ids, m.street_id, m.street_name, m.building_num, m.corpus, ");

// The stored-match columns of a live SELECT, where the stored match may be missing.
QString LiveMatchColumns(const QString& classPlaceholder) {
    // The class argument is a placeholder that the repository replaces with a number before the
    // query runs. MATCH_OBJECT_ID comes from the counterpart row, so it is set even when amo.ID is
    // null.
    return QStringLiteral("SELECT amo.ID, ") + classPlaceholder +
           QStringLiteral(
               " as MATCH_DATA_CLASS, m.ID as MATCH_OBJECT_ID, amo.REG_DT, amo.EDIT_DT, amo.STATUS_ID, "
               "amo.RESULT_ID, amo.MATCH_POINTS, amo.NOTE, ams.spam, ");
}

// Shared by the demand builders, which differ only in the amount columns passed in: ranged for
// most demands, single for commerce demands.
QString DemandObjectFields(const QString& amounts) {
    return QStringLiteral(
               "m.AGENCY_ID OBJECT_AGENCY_ID, m.FILIAL_ID OBJECT_FILIAL_ID, m.AGENT_ID OBJECT_AGENT_ID, "
               "m.ACCESS_AGENT_IDS, m.PUBLIC_LEVEL_AGENT_ID, m.PUBLIC_LEVEL_MLS_ID, m.agent_name, "
               "m.agent_phone, "
               "m.agent_mail, m.publish_mls, m.region_id, m.ref_city_id, m.city_id, m.subregion_ids, "
               "m.location_ids, m.active_sale, m.active_rent, m.urgent_sale, m.urgent_rent, ") +
           amounts + QStringLiteral("m.edit_dt OBJECT_DT, m.district_ids, m.note_web, ");
}

} // namespace

// Base ---------------------------------------------------------------------------------------

std::unique_ptr<TAutoMatchObjectSQLBuilder>
TAutoMatchObjectSQLBuilder::CreateSQLBuilder(int matchDataClass, int matchSource,
                                             const TAutoMatchCompareConditionList& conditions) {
    // The source is passed on as quint8. A class value not listed here throws, and the message
    // names both the class and the source.
    const quint8 source = quint8(matchSource);
    switch (matchDataClass) {
    case DC_COMMERCE:
        return std::make_unique<TAutoMatchObjectSQLBuilderCommerce>(source, conditions);
    case DC_COMMERCE_DEMAND:
        return std::make_unique<TAutoMatchObjectSQLBuilderCommerceDemand>(source, conditions);
    case DC_FLAT:
        return std::make_unique<TAutoMatchObjectSQLBuilderFlat>(source, conditions);
    case DC_FLAT_DEMAND:
        return std::make_unique<TAutoMatchObjectSQLBuilderFlatDemand>(source, conditions);
    case DC_HOUSE:
        return std::make_unique<TAutoMatchObjectSQLBuilderHouse>(source, conditions);
    case DC_HOUSE_DEMAND:
        return std::make_unique<TAutoMatchObjectSQLBuilderHouseDemand>(source, conditions);
    case DC_GARAGE:
        return std::make_unique<TAutoMatchObjectSQLBuilderGarage>(source, conditions);
    case DC_GARAGE_DEMAND:
        return std::make_unique<TAutoMatchObjectSQLBuilderGarageDemand>(source, conditions);
    case DC_LAND:
        return std::make_unique<TAutoMatchObjectSQLBuilderLand>(source, conditions);
    case DC_LAND_DEMAND:
        return std::make_unique<TAutoMatchObjectSQLBuilderLandDemand>(source, conditions);
    case DC_OWN_COMMERCE:
        return std::make_unique<TAutoMatchObjectSQLBuilderOwnCommerce>(source, conditions);
    case DC_OWN_FLAT:
        return std::make_unique<TAutoMatchObjectSQLBuilderOwnFlat>(source, conditions);
    case DC_OWN_HOUSE:
        return std::make_unique<TAutoMatchObjectSQLBuilderOwnHouse>(source, conditions);
    case DC_OWN_GARAGE:
        return std::make_unique<TAutoMatchObjectSQLBuilderOwnGarage>(source, conditions);
    case DC_OWN_LAND:
        return std::make_unique<TAutoMatchObjectSQLBuilderOwnLand>(source, conditions);
    default:
        throw EInvalidOperation(
            QStringLiteral("%1.CreateSQLBuilder не определен для MatchDataClass=%2 MatchSource=%3")
                .arg(QStringLiteral("TAutoMatchObjectSQLBuilder"))
                .arg(matchDataClass)
                .arg(matchSource));
    }
}

QString TAutoMatchObjectSQLBuilder::GetJoinText() const {
    // Stored direction: each AUTO_MATCH_OBJECT row finds its counterpart by match_object_id in the
    // class's table. The LEFT JOIN keeps the stored row even when no counterpart row matches.
    return QStringLiteral("LEFT JOIN ") + GetTableName() + QStringLiteral(" m on m.id=amo.match_object_id ");
}

QString TAutoMatchObjectSQLBuilder::GetNotExcludedCondition() const {
    // A row is dropped when its stored result is spam or when the user marked the counterpart as
    // spam. A null ams.spam means this user has no mark row for it.
    return QStringLiteral(" and amo.result_id<>") + kResultSpam +
           QStringLiteral(" and (ams.spam is null or ams.spam=0)");
}

QString TAutoMatchObjectSQLBuilder::GetNewCondition() const {
    // New means untouched: status and result are both still 0.
    return QStringLiteral(" and ((amo.status_id = 0) and (result_id = 0))");
}

QString TAutoMatchObjectSQLBuilder::GetSQL() const {
    return GetSelectText() + GetWhereText();
}

// The SELECT text already ends in a WHERE clause, so every fragment built here starts with " and".
QString TAutoMatchObjectSQLBuilder::GetWhereText() const {
    QString text;
    // The in-work tab holds stored matches the user changed, except those set not applicable, and
    // the not-applicable tab holds exactly those. Other sources take new, active, not-excluded
    // counterparts narrowed by GetMatchSourceCondition, which throws for a source it does not
    // handle.
    switch (m_matchSource) {
    case msInWork:
        text = QStringLiteral(" and (amo.status_id<>0 or amo.result_id<>0) and (amo.result_id<>%1)")
                   .arg(MatchState::ResultNotApplicable) +
               GetNotExcludedCondition();
        break;
    case msSpam: {
        // The stored matches with the result "spam", and those whose counterpart the user marked
        // as spam, also from another source object's window; UNION lists a pair once.
        static const QRegularExpression leftJoinSpam(QStringLiteral("LEFT JOIN AUTO_MATCH_SPAM"),
                                                     QRegularExpression::CaseInsensitiveOption);
        QString marked = GetSelectText();
        // Turning the spam join into an inner JOIN limits the second SELECT to counterparts that
        // have a mark row for this user. ams.spam=1 then keeps only the real marks.
        marked.replace(leftJoinSpam, QStringLiteral("JOIN AUTO_MATCH_SPAM"));
        text = QStringLiteral(" and (amo.result_id=") + kResultSpam + QStringLiteral(")") +
               QStringLiteral(" UNION ") + marked + QStringLiteral(" and (ams.spam=1)");
        break;
    }
    case msNotApplicable:
        text =
            QStringLiteral(" and (amo.result_id=%1)").arg(MatchState::ResultNotApplicable) + GetNotExcludedCondition();
        break;
    default:
        text =
            GetActiveCondition() + GetNotExcludedCondition() + GetNewCondition() + GetMatchSourceCondition();
        break;
    }
    // The user's filter conditions, when there are any, close the text.
    const QString conditions = m_conditions.GetText();
    if (!conditions.isEmpty())
        text += QStringLiteral(" and ") + conditions;
    return text;
}

// Live builders use this to fall back to the stored SELECT and conditions.
bool TAutoMatchObjectSQLBuilder::IsStoredSource() const {
    return IsStoredMatchSource(m_matchSource);
}

// Message for the source switches that throw EInvalidOperation; ClassName gives the concrete
// builder.
QString TAutoMatchObjectSQLBuilder::MatchSourceError() const {
    return ClassName() + QStringLiteral(".GetMatchSourceCondition не определен для MatchSource=") +
           QString::number(m_matchSource);
}

// Estate ---------------------------------------------------------------------------------------

QString TAutoMatchObjectSQLBuilderEstate::GetSelectText() const {
    // Stored estate SELECT: this source object's rows of the estate counterpart class, joined to
    // the counterpart, the user's spam mark, the first photo and the contact note computed for the
    // current user. The procedure joins use "on 1=1" because their arguments already pick the
    // counterpart.
    return QStringLiteral("SELECT amo.*, ams.spam, ") + kContactFields + GetObjectFields() + GetKindFields() +
           QStringLiteral("FROM AUTO_MATCH_OBJECT amo ") + GetJoinText() +
           QStringLiteral(
               "LEFT JOIN AUTO_MATCH_SPAM ams on ams.data_class=amo.match_data_class and "
               "ams.object_id=amo.match_object_id and ams.AGENT_ID=:DBUSER_ID "
               "LEFT JOIN GET_OBJECT_FIRST_PHOTO(amo.match_data_class, amo.match_object_id, 1) ofp "
               "on 1=1 "
               "LEFT JOIN GET_OBJECT_CONTACT_NOTE(amo.match_data_class, amo.match_object_id, "
               ":DBUSER_ID, m.agent_id, m.filial_id, '', 1) cn ON 1=1 "
               "WHERE amo.data_class=:DATA_CLASS and amo.object_id=:OBJECT_ID and "
               "amo.MATCH_DATA_CLASS=:ESTATE_MATCH_DATA_CLASS");
}

QString TAutoMatchObjectSQLBuilderEstate::GetActiveCondition() const {
    // Only counterparts not flagged inactive are offered.
    return QStringLiteral(" and m.active_not=0");
}

QString TAutoMatchObjectSQLBuilderEstate::GetMatchSourceCondition() const {
    // Mine means the user's own objects, my agency means colleagues' objects in the user's agency,
    // and multilisting means objects of other agencies.
    switch (m_matchSource) {
    case msMine:
        return QStringLiteral(" and (m.AGENT_ID=:DBUSER_ID)");
    case msMyAgency:
        return QStringLiteral(" and m.agency_id=:AGENCY_ID and m.agent_id<>:DBUSER_ID");
    case msMultilisting:
        return QStringLiteral(" and m.agency_id<>:AGENCY_ID");
    default:
        throw EInvalidOperation(MatchSourceError());
    }
}

// Offers -------------------------------------------------------------------------------------

QString TAutoMatchObjectSQLBuilderOffer::GetJoinText() const {
    // The kind's extra joins follow the counterpart join, so they can refer to m.
    return TAutoMatchObjectSQLBuilderEstate::GetJoinText() + GetExtraJoins();
}

QString TAutoMatchObjectSQLBuilderOffer::GetNotExcludedCondition() const {
    // In a live SELECT, amo is null for a counterpart that was never stored, and a comparison with
    // null fails the WHERE test. "or amo.result_id is null" keeps those counterparts.
    if (IsStoredSource())
        return TAutoMatchObjectSQLBuilderEstate::GetNotExcludedCondition();
    return QStringLiteral(" and (amo.result_id<>") + kResultSpam +
           QStringLiteral(" or amo.result_id is null) and (ams.spam is null or ams.spam=0)");
}

QString TAutoMatchObjectSQLBuilderOffer::GetNewCondition() const {
    // A null status marks a counterpart without a stored match, which counts as new.
    if (IsStoredSource())
        return TAutoMatchObjectSQLBuilderEstate::GetNewCondition();
    return QStringLiteral(" and ((amo.status_id = 0 and result_id = 0) or amo.status_id is null)");
}

QString TAutoMatchObjectSQLBuilderOffer::GetSQL() const {
    // Stored sources go through AUTO_MATCH_OBJECT like any estate builder; all other sources query
    // the counterpart table directly.
    if (IsStoredSource())
        return TAutoMatchObjectSQLBuilderEstate::GetSQL();
    return GetLiveSelectText() + GetWhereText();
}

QString TAutoMatchObjectSQLBuilderOffer::GetObjectFields() const {
    return QStringLiteral(
        "m.AGENCY_ID OBJECT_AGENCY_ID, m.FILIAL_ID OBJECT_FILIAL_ID, m.AGENT_ID OBJECT_AGENT_ID, "
        "m.ACCESS_AGENT_IDS, m.PUBLIC_LEVEL_AGENT_ID, m.PUBLIC_LEVEL_MLS_ID, m.agent_name, m.agent_phone, "
        "m.agent_mail, m.publish_mls, m.ref_city_id, m.city_id, m.price_full, m.price_currency_id, "
        "m.price_full_rur, m.rent_full, m.rent_currency_id, m.rent_period_id, m.rent_full_rur, "
        "m.edit_dt OBJECT_DT, ofp.photo_list IMG_PHOTO, ofp.has_photo HAS_IMG_PHOTO, m.district_id, "
        "m.street_id, m.street_name, m.building_num, m.corpus, m.address_note, ");
}

QString TAutoMatchObjectSQLBuilderOffer::GetExtraJoins() const {
    // The state reference is looked up per city, matching both REF_CITY_ID and STATE_ID.
    return QStringLiteral(
        "LEFT JOIN REFERENCE r_state ON r_state.CITY_ID=m.REF_CITY_ID and r_state.ID=m.STATE_ID ");
}

QString TAutoMatchObjectSQLBuilderOffer::GetLiveSelectText() const {
    // Live offer SELECT: every row of the class's table, with this source object's stored match if
    // one exists. The spam mark, photo and contact note are keyed by the estate class and m.id,
    // because amo may be null. WHERE (1=1) lets GetWhereText append its " and" fragments.
    return LiveMatchColumns(QStringLiteral("[ESTATE_MATCH_DATA_CLASS]")) + kContactFields +
           GetObjectFields() + GetKindFields() + QStringLiteral("FROM ") + GetTableName() +
           QStringLiteral(" m ") +
           QStringLiteral("LEFT JOIN AUTO_MATCH_OBJECT amo ON amo.DATA_CLASS=:DATA_CLASS and "
                          "amo.OBJECT_ID=:OBJECT_ID and amo.MATCH_OBJECT_ID=m.ID and "
                          "amo.MATCH_DATA_CLASS=:ESTATE_MATCH_DATA_CLASS ") +
           GetExtraJoins() +
           QStringLiteral("LEFT JOIN AUTO_MATCH_SPAM ams on ams.data_class=:ESTATE_MATCH_DATA_CLASS and "
                          "ams.object_id=m.id and ams.AGENT_ID=:DBUSER_ID "
                          "LEFT JOIN GET_OBJECT_FIRST_PHOTO(:ESTATE_MATCH_DATA_CLASS, m.id, 1) ofp on 1=1 "
                          "LEFT JOIN GET_OBJECT_CONTACT_NOTE(:ESTATE_MATCH_DATA_CLASS, m.id, :DBUSER_ID, "
                          "m.agent_id, m.filial_id, '', 1) cn ON 1=1 "
                          "WHERE (1=1)");
}

QString TAutoMatchObjectSQLBuilderDemand::GetObjectFields() const {
    return DemandObjectFields(QStringLiteral(
        "m.price_full_min, m.price_full_max, m.price_currency_id, m.price_full_min_rur, m.rent_full_min, "
        "m.rent_full_max, m.rent_currency_id, m.rent_period_id, m.rent_full_min_rur, "));
}

QString TAutoMatchObjectSQLBuilderCommerceDemand::GetObjectFields() const {
    // Commerce demands state single amounts, so they select the same price and rent columns as
    // offers.
    return DemandObjectFields(QStringLiteral(
        "m.price_full, m.price_currency_id, m.price_full_rur, m.rent_full, m.rent_currency_id, "
        "m.rent_period_id, m.rent_full_rur, "));
}

QString TAutoMatchObjectSQLBuilderFlat::GetExtraJoins() const {
    // This join supplies ftr.together_room_count in the flat kind fields; without it that column
    // would not resolve.
    return TAutoMatchObjectSQLBuilderOffer::GetExtraJoins() +
           QStringLiteral("LEFT JOIN GET_FLAT_TOGETHER_ROOM(m.ID) ftr ON 1=1 ");
}

// Private adverts -----------------------------------------------------------------------------

bool TAutoMatchObjectSQLBuilderOwn::IsStored() const {
    // Direction 1 in the conditions forces the stored SELECT and the stored conditions whatever
    // the source is; otherwise IsStoredSource decides.
    return m_conditions.Direction == 1 || IsStoredSource();
}

QString TAutoMatchObjectSQLBuilderOwn::GetSelectText() const {
    // Stored advert SELECT: this source object's rows of the advert class, with the advert, the
    // user's spam mark and the advert's first photo. No contact note is joined; the advert's own
    // contact columns stand in for it.
    if (IsStored())
        return QStringLiteral("SELECT amo.*, ams.spam, ") + kOwnFields + GetKindFields() +
               QStringLiteral("FROM AUTO_MATCH_OBJECT amo ") + GetJoinText() +
               QStringLiteral("LEFT JOIN AUTO_MATCH_SPAM ams on ams.data_class=amo.match_data_class and "
                              "ams.object_id=amo.match_object_id and ams.AGENT_ID=:DBUSER_ID "
                              "LEFT JOIN GET_OWN_FIRST_PHOTO(amo.match_object_id) ofp on 1=1 "
                              "WHERE amo.data_class=:DATA_CLASS and amo.object_id=:OBJECT_ID and "
                              "amo.MATCH_DATA_CLASS=:OWN_MATCH_DATA_CLASS");
    // Live advert SELECT: every advert of the table, with its stored match if one exists. The spam
    // mark and photo are keyed by the advert class and m.id, because amo may be null.
    return LiveMatchColumns(QStringLiteral("[OWN_MATCH_DATA_CLASS]")) + kOwnFields + GetKindFields() +
           QStringLiteral("FROM ") + GetTableName() + QStringLiteral(" m ") +
           QStringLiteral("LEFT JOIN AUTO_MATCH_OBJECT amo ON amo.DATA_CLASS=:DATA_CLASS and "
                          "amo.OBJECT_ID=:OBJECT_ID and amo.MATCH_OBJECT_ID=m.ID and "
                          "amo.MATCH_DATA_CLASS=:OWN_MATCH_DATA_CLASS "
                          "LEFT JOIN AUTO_MATCH_SPAM ams on ams.data_class=:OWN_MATCH_DATA_CLASS and "
                          "ams.object_id=m.id and ams.AGENT_ID=:DBUSER_ID "
                          "LEFT JOIN GET_OWN_FIRST_PHOTO(m.id) ofp on 1=1 "
                          "WHERE (1=1)");
}

QString TAutoMatchObjectSQLBuilderOwn::GetActiveCondition() const {
    // Only the listed stage values count as active.
    return QStringLiteral(" and m.stage in (1,3,4)");
}

QString TAutoMatchObjectSQLBuilderOwn::GetNotExcludedCondition() const {
    // Same null handling as the live offer conditions, but switched by IsStored, so Direction 1
    // also selects the stored form.
    if (IsStored())
        return TAutoMatchObjectSQLBuilder::GetNotExcludedCondition();
    return QStringLiteral(" and (amo.result_id<>") + kResultSpam +
           QStringLiteral(" or amo.result_id is null) and (ams.spam is null or ams.spam=0)");
}

QString TAutoMatchObjectSQLBuilderOwn::GetNewCondition() const {
    // A null status stands for an advert with no stored match, which counts as new unless IsStored
    // selects the stored form.
    if (IsStored())
        return TAutoMatchObjectSQLBuilder::GetNewCondition();
    return QStringLiteral(" and ((amo.status_id = 0 and result_id = 0) or amo.status_id is null)");
}

QString TAutoMatchObjectSQLBuilderOwn::GetMatchSourceCondition() const {
    // Each advert tab maps to one ADVERT_TYPE value; msAgencies, for example, yields " and
    // (m.ADVERT_TYPE=2)". Any other source throws.
    int advertType;
    switch (m_matchSource) {
    case msPrivate:
        advertType = 0;
        break;
    case msIntermediaries:
        advertType = 1;
        break;
    case msAgencies:
        advertType = 2;
        break;
    default:
        throw EInvalidOperation(MatchSourceError());
    }
    return QStringLiteral(" and (m.ADVERT_TYPE=") + QString::number(advertType) + QStringLiteral(")");
}

// Tables and kind fields ----------------------------------------------------------------------

#define DV_TABLE_AND_FIELDS(Class, Table, Fields)                                                            \
    QString Class::GetTableName() const {                                                                    \
        return QStringLiteral(Table);                                                                        \
    }                                                                                                        \
    QString Class::GetKindFields() const {                                                                   \
        return QStringLiteral(Fields);                                                                       \
    }

// Each use defines GetTableName, used in the joins and FROM clauses, and GetKindFields, the last
// column fragment. Classes with no kind columns return the constant "1 ", so the comma left by the
// fragment before it is still followed by a column.
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderCommerce, "COMMERCE",
                    "m.purpose_ids, m.square_house_min, m.square_house_max, m.offer_parts, m.price_m2_min, "
                    "m.price_m2_max, m.price_m2_rur, m.rent_m2_min, m.rent_m2_max, m.rent_m2_rur ")
DV_TABLE_AND_FIELDS(
    TAutoMatchObjectSQLBuilderFlat, "FLAT",
    "m.room_count, m.room_count_total, ftr.together_room_count, m.in_communal, m.square_house, "
    "m.square_living, m.square_kitchen, m.object_floor, m.building_floor, m.building_material_id, "
    "m.furniture_ids, m.household_technique_ids, m.price_m2, m.price_m2_rur ")
DV_TABLE_AND_FIELDS(
    TAutoMatchObjectSQLBuilderHouse, "HOUSE",
    "m.room_count, m.square_house, m.square_ground, m.square_ground_unit_id, m.square_ground_m2 ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderGarage, "GARAGE",
                    "m.garage_type_id, m.square, m.size_x, m.size_y, m.size_z ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderLand, "LAND",
                    "m.land_type_id, m.square_ground, m.square_ground_unit_id, m.square_ground_m2 ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderCommerceDemand, "COMMERCE_DEMAND",
                    "m.purpose_ids, m.square_house_min, m.square_house_max ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderFlatDemand, "FLAT_DEMAND",
                    "m.new_building, m.for_commerce, m.room_count_1, m.room_count_2, m.room_count_3, "
                    "m.room_count_4, m.room_count_5, m.in_communal, m.not_in_communal ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderHouseDemand, "HOUSE_DEMAND", "1 ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderGarageDemand, "GARAGE_DEMAND", "1 ")
DV_TABLE_AND_FIELDS(
    TAutoMatchObjectSQLBuilderLandDemand, "LAND_DEMAND",
    "m.square_ground_min, m.square_ground_max, m.square_ground_unit_id, m.square_ground_m2_min ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderOwnCommerce, "OWN_COMMERCE",
                    "m.purpose_ids, m.square_house, m.price_m2, m.rent_m2, m.rent_m2_rur ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderOwnFlat, "OWN_FLAT",
                    "m.room_count, m.room_count_total, m.in_communal, m.square_house, m.square_living, "
                    "m.square_kitchen, m.object_floor, m.building_floor, m.with_furniture, "
                    "m.with_household_technique, m.price_m2 ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderOwnHouse, "OWN_HOUSE",
                    "m.room_count, m.square_house, m.square_ground ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderOwnGarage, "OWN_GARAGE", "1 ")
DV_TABLE_AND_FIELDS(TAutoMatchObjectSQLBuilderOwnLand, "OWN_LAND", "m.square_ground ")

#undef DV_TABLE_AND_FIELDS
