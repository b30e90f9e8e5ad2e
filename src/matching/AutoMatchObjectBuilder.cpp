/*
 * Turns the current record of a query into one match row and places it in a list. CreateBuilder
 * picks a builder by data class. Build then has that builder's CreateObject read the columns into
 * a values struct and construct the row with Emplace, so the list owns it. Estate builders first
 * load the record's visibility in SetObjectBaseInfo, and their GetVisible readers give 0, empty or
 * false for hidden columns without touching them. Private-advert builders read every column
 * directly. All readers resolve column positions through ColumnIndex, which caches them by the
 * address of the name.
 */
#include "matching/AutoMatchObjectBuilder.h"

#include "core/base/DataClasses.h"
#include "core/data/Pictures.h"
#include "firebird/Query.h"
#include "platform/Exceptions.h"

namespace {

// Wraps a Latin-1 column name so it can go to the query's calls that take a name as a QString.
QString Column(const char* column) {
    return QLatin1String(column);
}

} // namespace

// Base ---------------------------------------------------------------------------------------

std::unique_ptr<TAutoMatchObjectBuilder>
TAutoMatchObjectBuilder::CreateBuilder(const fb::Query& query, int matchDataClass, int matchSource) {
    // Each data class with a builder maps to exactly one builder type. matchSource is used only in
    // the error text, and any other class throws EInvalidOperation.
    switch (matchDataClass) {
    case DC_COMMERCE:
        return std::make_unique<TAutoMatchObjectBuilderCommerce>(query);
    case DC_COMMERCE_DEMAND:
        return std::make_unique<TAutoMatchObjectBuilderCommerceDemand>(query);
    case DC_FLAT:
        return std::make_unique<TAutoMatchObjectBuilderFlat>(query);
    case DC_FLAT_DEMAND:
        return std::make_unique<TAutoMatchObjectBuilderFlatDemand>(query);
    case DC_HOUSE:
        return std::make_unique<TAutoMatchObjectBuilderHouse>(query);
    case DC_HOUSE_DEMAND:
        return std::make_unique<TAutoMatchObjectBuilderHouseDemand>(query);
    case DC_GARAGE:
        return std::make_unique<TAutoMatchObjectBuilderGarage>(query);
    case DC_GARAGE_DEMAND:
        return std::make_unique<TAutoMatchObjectBuilderGarageDemand>(query);
    case DC_LAND:
        return std::make_unique<TAutoMatchObjectBuilderLand>(query);
    case DC_LAND_DEMAND:
        return std::make_unique<TAutoMatchObjectBuilderLandDemand>(query);
    case DC_OWN_COMMERCE:
        return std::make_unique<TAutoMatchObjectBuilderOwnCommerce>(query);
    case DC_OWN_FLAT:
        return std::make_unique<TAutoMatchObjectBuilderOwnFlat>(query);
    case DC_OWN_HOUSE:
        return std::make_unique<TAutoMatchObjectBuilderOwnHouse>(query);
    case DC_OWN_GARAGE:
        return std::make_unique<TAutoMatchObjectBuilderOwnGarage>(query);
    case DC_OWN_LAND:
        return std::make_unique<TAutoMatchObjectBuilderOwnLand>(query);
    default:
        throw EInvalidOperation(QStringLiteral("AutoMatchObjectBuilder не определен для DC=%1 MatchSource=%2")
                                    .arg(matchDataClass)
                                    .arg(matchSource));
    }
}

// The base path reads no visibility; the estate builders override Build to load it first.
TAutoMatchObject* TAutoMatchObjectBuilder::Build(TAutoMatchObjectList& list) {
    return CreateObject(list);
}

// Looks up column positions in an open-addressed table whose keys are name pointers, not their
// text. The same literal passed from one call site always hits its cached slot. Two different
// pointers to equal text take separate slots that hold the same index. The mask only works when
// the table size is a power of two.
int TAutoMatchObjectBuilder::ColumnIndex(const char* column) const {
    const size_t mask = m_columns.size() - 1;
    // The multiplication spreads the pointer's bits, and the top byte picks the start slot. For
    // example, with 64 slots the mask is 63, so a top byte of 200 starts the probe at slot 8.
    size_t slot = size_t((quintptr(column) * 0x9E3779B97F4A7C15ull) >> 56) & mask;
    // Linear probing goes on until it finds a matching pointer or an empty slot. Because the table
    // is never filled past half, an empty slot always exists, so the loop ends.
    while (m_columns[slot].name) {
        if (m_columns[slot].name == column)
            return m_columns[slot].index;
        slot = (slot + 1) & mask;
    }
    // On a cache miss the query resolves the name once. A negative result means the column is
    // absent.
    const int i = m_query.fieldIndex(Column(column));
    if (i < 0)
        m_query.field(Column(column)); // raises the query's error for a missing column
    // Half full at most, so that a search ends soon; past that the names are looked up each time.
    if (m_columnCount < int(m_columns.size() / 2)) {
        // The slot is the empty one where the probe stopped, so the next lookup of this pointer
        // follows the same path and finds it there.
        m_columns[slot] = {column, i};
        ++m_columnCount;
    }
    // Once the table is half full, new names are still answered, but each one costs a name lookup
    // in the query every time.
    return i;
}

// All the typed readers work the same way: resolve the index through the cache, then convert the
// field of the current record.
qint64 TAutoMatchObjectBuilder::ReadInt64(const char* column) const {
    return m_query.field(ColumnIndex(column)).asInt64();
}

int TAutoMatchObjectBuilder::ReadInteger(const char* column) const {
    return m_query.field(ColumnIndex(column)).asInt();
}

double TAutoMatchObjectBuilder::ReadFloat(const char* column) const {
    return m_query.field(ColumnIndex(column)).asDouble();
}

QString TAutoMatchObjectBuilder::ReadString(const char* column) const {
    return m_query.field(ColumnIndex(column)).asString();
}

bool TAutoMatchObjectBuilder::ReadBoolean(const char* column) const {
    // Only the value 1 counts as true, so 0, 2 and -1 all read as false.
    return m_query.field(ColumnIndex(column)).asInt64() == 1;
}

QDateTime TAutoMatchObjectBuilder::ReadDateTime(const char* column) const {
    return m_query.field(ColumnIndex(column)).asDateTime();
}

QImage TAutoMatchObjectBuilder::ReadPhoto(const char* column) const {
    // The picture routine takes any failure for "no picture": a missing column raises here.
    return LoadBitmapFromQueryField(m_query, ColumnIndex(column));
}

// The first call fixes the time and later calls return the same one. Every row of one load that
// has no REG_DT therefore gets the same registration time.
const QDateTime& TAutoMatchObjectBuilder::FoundTime() const {
    if (!m_foundTime.isValid())
        m_foundTime = QDateTime::currentDateTime();
    return m_foundTime;
}

// Estate -------------------------------------------------------------------------------------

TAutoMatchObject* TAutoMatchObjectBuilderEstate::Build(TAutoMatchObjectList& list) {
    // The visibility must be loaded for this record before CreateObject runs, because every
    // GetVisible reader depends on it and it differs from one record to the next.
    SetObjectBaseInfo();
    return CreateObject(list);
}

// Feeds the visibility object the counterpart's owner, its access list and its publication levels.
// The result of SeesAll is kept so that per-column checks can skip the visibility object when
// everything is shown.
void TAutoMatchObjectBuilderEstate::SetObjectBaseInfo() {
    const int filialId = ReadInteger("OBJECT_FILIAL_ID");
    const int agentId = ReadInteger("OBJECT_AGENT_ID");
    const QString accessIds = ReadString("ACCESS_AGENT_IDS");
    const qint64 agentLevelId = ReadInt64("PUBLIC_LEVEL_AGENT_ID");
    const qint64 mlsLevelId = ReadInt64("PUBLIC_LEVEL_MLS_ID");
    const int agencyId = ReadInteger("OBJECT_AGENCY_ID");
    const int dataClass = ReadInteger("MATCH_DATA_CLASS");
    m_visibility->SetBaseInfo(quint8(dataClass), agencyId, filialId, agentId, accessIds, agentLevelId,
                              mlsLevelId);
    m_seesAll = m_visibility->SeesAll();
}

// Unlike the const char* overload, this one does not use the cached SeesAll result and always asks
// the visibility object.
bool TAutoMatchObjectBuilderEstate::IsFieldVisible(const QString& column) const {
    return m_visibility->IsFieldVisible(column);
}

bool TAutoMatchObjectBuilderEstate::IsFieldVisible(const char* column) const {
    // When m_seesAll is true the name is never converted or checked.
    return m_seesAll || m_visibility->IsFieldVisible(Column(column));
}

// Hidden columns are not read at all, so a hidden column that is missing from the query raises no
// error.
int TAutoMatchObjectBuilderEstate::GetVisibleInteger(const char* column) const {
    return IsFieldVisible(column) ? ReadInteger(column) : 0;
}

double TAutoMatchObjectBuilderEstate::GetVisibleFloat(const char* column) const {
    return IsFieldVisible(column) ? ReadFloat(column) : 0;
}

QString TAutoMatchObjectBuilderEstate::GetVisibleString(const char* column) const {
    return IsFieldVisible(column) ? ReadString(column) : QString();
}

bool TAutoMatchObjectBuilderEstate::GetVisibleBoolean(const char* column) const {
    // Short-circuits, so a hidden column is false without being read.
    return IsFieldVisible(column) && ReadBoolean(column);
}

// A hidden photo gives a null image, the same answer a row with no photo gets.
QImage TAutoMatchObjectBuilderEstate::GetVisiblePhoto(const char* column) const {
    return IsFieldVisible(column) ? ReadPhoto(column) : QImage();
}

// Always starts with the work phone, then adds the mobile and home phones only when they are not
// empty. For example, "1", "" and "3" become "1, 3".
QString TAutoMatchObjectBuilderEstate::GetContactPhones() const {
    QString text = ReadString("CONTACT_PHONE_WORK");
    for (const char* column : {"CONTACT_PHONE_MOBILE", "CONTACT_PHONE_HOME"}) {
        const QString phone = ReadString(column);
        if (!phone.isEmpty())
            text += QStringLiteral(", ") + phone;
    }
    return text;
}

// Starts from the name and appends the company and the e-mail, each preceded by CR LF CR LF,
// skipping either one when empty. For example, "A", "" and "b" become "A\r\n\r\nb".
QString TAutoMatchObjectBuilderEstate::GetContactText(const QString& name, const QString& email) const {
    QString text = name;
    for (const QString& part : {ReadString("CONTACT_COMPANY"), email}) {
        if (!part.isEmpty())
            text += QStringLiteral("\r\n\r\n") + part;
    }
    return text;
}

// These common and contact columns are read without visibility checks. MATCH_DATA_CLASS is left
// for ReadMatchDataClass at the end of each CreateObject.
void TAutoMatchObjectBuilderEstate::ReadEstateValues(TAutoMatchEstateValues& v) const {
    v.ID = ReadInt64("ID");
    v.MATCH_OBJECT_ID = ReadInt64("MATCH_OBJECT_ID");
    v.OBJECT_AGENCY_ID = ReadInteger("OBJECT_AGENCY_ID");
    v.OBJECT_FILIAL_ID = ReadInteger("OBJECT_FILIAL_ID");
    v.OBJECT_AGENT_ID = ReadInteger("OBJECT_AGENT_ID");
    v.REG_DT = ReadDateTime("REG_DT");
    // An invalid REG_DT takes the builder's found time, so a counterpart that has no stored match
    // still gets a registration time.
    if (!v.REG_DT.isValid())
        v.REG_DT = FoundTime();
    v.EDIT_DT = ReadDateTime("EDIT_DT");
    v.CONTACT_STR = ReadString("CONTACT_STR");
    v.CONTACT_NAME = ReadString("CONTACT_NAME");
    v.CONTACT_PHONES = GetContactPhones();
    v.CONTACT_EMAIL = ReadString("CONTACT_EMAIL");
    // This must come after CONTACT_NAME and CONTACT_EMAIL are read, because the text is built from
    // them.
    v.CONTACT_TEXT = GetContactText(v.CONTACT_NAME, v.CONTACT_EMAIL);
    v.MATCH_POINTS = ReadInteger("MATCH_POINTS");
    v.STATUS_ID = ReadInteger("STATUS_ID");
    v.RESULT_ID = ReadInteger("RESULT_ID");
    v.NOTE = ReadString("NOTE");
    v.PUBLISH_MLS = ReadBoolean("PUBLISH_MLS");
    v.AGENT_NAME = ReadString("AGENT_NAME");
    v.AGENT_PHONE = ReadString("AGENT_PHONE");
    v.AGENT_MAIL = ReadString("AGENT_MAIL");
    v.Spam = false;
}

// City ids and the object date are always read; the photo, address, price and rent are read only
// when visible.
void TAutoMatchObjectBuilderEstate::ReadOfferValues(TAutoMatchOfferValues& v) const {
    ReadEstateValues(v);
    v.REF_CITY_ID = ReadInteger("REF_CITY_ID");
    v.CITY_ID = ReadInteger("CITY_ID");
    v.OBJECT_DT = ReadDateTime("OBJECT_DT");
    v.IMG_PHOTO = GetVisiblePhoto("IMG_PHOTO");
    v.HAS_IMG_PHOTO = GetVisibleBoolean("HAS_IMG_PHOTO");
    v.DISTRICT_ID = GetVisibleInteger("DISTRICT_ID");
    v.STREET_ID = GetVisibleInteger("STREET_ID");
    v.STREET_NAME = GetVisibleString("STREET_NAME");
    v.BUILDING_NUM = GetVisibleInteger("BUILDING_NUM");
    v.CORPUS = GetVisibleString("CORPUS");
    v.ADDRESS_NOTE = GetVisibleString("ADDRESS_NOTE");
    v.PRICE_FULL = GetVisibleFloat("PRICE_FULL");
    v.PRICE_CURRENCY_ID = GetVisibleInteger("PRICE_CURRENCY_ID");
    v.PRICE_FULL_RUR = GetVisibleFloat("PRICE_FULL_RUR");
    v.RENT_FULL = GetVisibleFloat("RENT_FULL");
    v.RENT_CURRENCY_ID = GetVisibleInteger("RENT_CURRENCY_ID");
    v.RENT_PERIOD_ID = GetVisibleInteger("RENT_PERIOD_ID");
    v.RENT_FULL_RUR = GetVisibleFloat("RENT_FULL_RUR");
}

// Only flat demands read NEW_BUILDING and FOR_COMMERCE; for every other demand those values keep
// their defaults.
void TAutoMatchObjectBuilderEstate::ReadDemandValues(TAutoMatchDemandValues& v, bool flatDemand) const {
    ReadEstateValues(v);
    v.REGION_ID = ReadInteger("REGION_ID");
    v.REF_CITY_ID = ReadInteger("REF_CITY_ID");
    v.CITY_ID = ReadInteger("CITY_ID");
    v.OBJECT_DT = ReadDateTime("OBJECT_DT");
    v.NOTE_WEB = GetVisibleString("NOTE_WEB");
    v.ACTIVE_SALE = GetVisibleBoolean("ACTIVE_SALE");
    v.ACTIVE_RENT = GetVisibleBoolean("ACTIVE_RENT");
    if (flatDemand) {
        v.NEW_BUILDING = GetVisibleBoolean("NEW_BUILDING");
        v.FOR_COMMERCE = GetVisibleBoolean("FOR_COMMERCE");
    }
    v.URGENT_SALE = GetVisibleBoolean("URGENT_SALE");
    v.URGENT_RENT = GetVisibleBoolean("URGENT_RENT");
    v.LOCATION_IDS = GetVisibleString("LOCATION_IDS");
    v.SUBREGION_IDS = GetVisibleString("SUBREGION_IDS");
    v.DISTRICT_IDS = GetVisibleString("DISTRICT_IDS");
}

// This is kept apart from ReadDemandValues because commerce demands read single amounts instead of
// these ranges.
void TAutoMatchObjectBuilderEstate::ReadDemandRanges(TAutoMatchDemandValues& v) const {
    v.PRICE_FULL_MIN = GetVisibleFloat("PRICE_FULL_MIN");
    v.PRICE_FULL_MAX = GetVisibleFloat("PRICE_FULL_MAX");
    v.PRICE_CURRENCY_ID = GetVisibleInteger("PRICE_CURRENCY_ID");
    v.PRICE_FULL_MIN_RUR = GetVisibleFloat("PRICE_FULL_MIN_RUR");
    v.RENT_FULL_MIN = GetVisibleFloat("RENT_FULL_MIN");
    v.RENT_FULL_MAX = GetVisibleFloat("RENT_FULL_MAX");
    v.RENT_CURRENCY_ID = GetVisibleInteger("RENT_CURRENCY_ID");
    v.RENT_PERIOD_ID = GetVisibleInteger("RENT_PERIOD_ID");
    v.RENT_FULL_MIN_RUR = GetVisibleFloat("RENT_FULL_MIN_RUR");
}

void TAutoMatchObjectBuilderEstate::ReadMatchDataClass(TAutoMatchObjectValues& v) const {
    // Narrowed to quint8, so the class must fit in a byte.
    v.MATCH_DATA_CLASS = quint8(ReadInteger("MATCH_DATA_CLASS"));
}

// Reads the offer base and then the flat columns, all through visibility. The row is built in the
// list's blocks, and the returned pointer stays valid until the list is cleared.
TAutoMatchObject* TAutoMatchObjectBuilderFlat::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchFlatValues v;
    ReadOfferValues(v);
    v.ROOM_COUNT = GetVisibleInteger("ROOM_COUNT");
    v.ROOM_COUNT_TOTAL = GetVisibleInteger("ROOM_COUNT_TOTAL");
    v.TOGETHER_ROOM_COUNT = GetVisibleString("TOGETHER_ROOM_COUNT");
    v.IN_COMMUNAL = GetVisibleBoolean("IN_COMMUNAL");
    v.SQUARE_HOUSE = GetVisibleFloat("SQUARE_HOUSE");
    v.SQUARE_LIVING = GetVisibleFloat("SQUARE_LIVING");
    v.SQUARE_KITCHEN = GetVisibleFloat("SQUARE_KITCHEN");
    v.OBJECT_FLOOR = GetVisibleInteger("OBJECT_FLOOR");
    v.BUILDING_FLOOR = GetVisibleInteger("BUILDING_FLOOR");
    v.PRICE_M2 = GetVisibleFloat("PRICE_M2");
    v.PRICE_M2_RUR = GetVisibleFloat("PRICE_M2_RUR");
    v.BUILDING_MATERIAL_ID = GetVisibleInteger("BUILDING_MATERIAL_ID");
    v.FURNITURE_IDS = GetVisibleString("FURNITURE_IDS");
    v.HOUSEHOLD_TECHNIQUE_IDS = GetVisibleString("HOUSEHOLD_TECHNIQUE_IDS");
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectFlat>(v);
}

// A house adds rooms, house area and ground area together with its unit.
TAutoMatchObject* TAutoMatchObjectBuilderHouse::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchHouseValues v;
    ReadOfferValues(v);
    v.ROOM_COUNT = GetVisibleInteger("ROOM_COUNT");
    v.SQUARE_HOUSE = GetVisibleFloat("SQUARE_HOUSE");
    v.SQUARE_GROUND = GetVisibleFloat("SQUARE_GROUND");
    v.SQUARE_GROUND_UNIT_ID = GetVisibleInteger("SQUARE_GROUND_UNIT_ID");
    v.SQUARE_GROUND_M2 = GetVisibleFloat("SQUARE_GROUND_M2");
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectHouse>(v);
}

// A garage adds its type, area and the three sizes.
TAutoMatchObject* TAutoMatchObjectBuilderGarage::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchGarageValues v;
    ReadOfferValues(v);
    v.GARAGE_TYPE_ID = GetVisibleInteger("GARAGE_TYPE_ID");
    v.SQUARE = GetVisibleFloat("SQUARE");
    v.SIZE_X = GetVisibleFloat("SIZE_X");
    v.SIZE_Y = GetVisibleFloat("SIZE_Y");
    v.SIZE_Z = GetVisibleFloat("SIZE_Z");
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectGarage>(v);
}

// Land adds its type and the ground area together with its unit.
TAutoMatchObject* TAutoMatchObjectBuilderLand::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchLandValues v;
    ReadOfferValues(v);
    v.LAND_TYPE_ID = GetVisibleInteger("LAND_TYPE_ID");
    v.SQUARE_GROUND = GetVisibleFloat("SQUARE_GROUND");
    v.SQUARE_GROUND_UNIT_ID = GetVisibleInteger("SQUARE_GROUND_UNIT_ID");
    v.SQUARE_GROUND_M2 = GetVisibleFloat("SQUARE_GROUND_M2");
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectLand>(v);
}

// A commerce offer adds purposes, the house area range, whether parts are offered, and the per-m2
// price and rent ranges.
TAutoMatchObject* TAutoMatchObjectBuilderCommerce::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchCommerceValues v;
    ReadOfferValues(v);
    v.PURPOSE_IDS = GetVisibleString("PURPOSE_IDS");
    v.SQUARE_HOUSE_MIN = GetVisibleFloat("SQUARE_HOUSE_MIN");
    v.SQUARE_HOUSE_MAX = GetVisibleFloat("SQUARE_HOUSE_MAX");
    v.OFFER_PARTS = GetVisibleBoolean("OFFER_PARTS");
    v.PRICE_M2_MIN = GetVisibleFloat("PRICE_M2_MIN");
    v.PRICE_M2_MAX = GetVisibleFloat("PRICE_M2_MAX");
    v.PRICE_M2_RUR = GetVisibleFloat("PRICE_M2_RUR");
    v.RENT_M2_MIN = GetVisibleFloat("RENT_M2_MIN");
    v.RENT_M2_MAX = GetVisibleFloat("RENT_M2_MAX");
    v.RENT_M2_RUR = GetVisibleFloat("RENT_M2_RUR");
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectCommerce>(v);
}

// A flat demand reads the flat-only flags through ReadDemandValues(v, true), then one flag for
// each room count from 1 to 5 and both communal choices.
TAutoMatchObject* TAutoMatchObjectBuilderFlatDemand::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchFlatDemandValues v;
    ReadDemandValues(v, true);
    ReadDemandRanges(v);
    v.ROOM_COUNT_1 = GetVisibleBoolean("ROOM_COUNT_1");
    v.ROOM_COUNT_2 = GetVisibleBoolean("ROOM_COUNT_2");
    v.ROOM_COUNT_3 = GetVisibleBoolean("ROOM_COUNT_3");
    v.ROOM_COUNT_4 = GetVisibleBoolean("ROOM_COUNT_4");
    v.ROOM_COUNT_5 = GetVisibleBoolean("ROOM_COUNT_5");
    v.IN_COMMUNAL = GetVisibleBoolean("IN_COMMUNAL");
    v.NOT_IN_COMMUNAL = GetVisibleBoolean("NOT_IN_COMMUNAL");
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectFlatDemand>(v);
}

// House and garage demands have no columns beyond the common demand values and ranges.
TAutoMatchObject* TAutoMatchObjectBuilderHouseDemand::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchDemandValues v;
    ReadDemandValues(v, false);
    ReadDemandRanges(v);
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectHouseDemand>(v);
}

TAutoMatchObject* TAutoMatchObjectBuilderGarageDemand::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchDemandValues v;
    ReadDemandValues(v, false);
    ReadDemandRanges(v);
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectGarageDemand>(v);
}

// A land demand adds the ground area range with its unit, and the minimum ground area in m2.
TAutoMatchObject* TAutoMatchObjectBuilderLandDemand::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchLandDemandValues v;
    ReadDemandValues(v, false);
    ReadDemandRanges(v);
    v.SQUARE_GROUND_MIN = GetVisibleFloat("SQUARE_GROUND_MIN");
    v.SQUARE_GROUND_MAX = GetVisibleFloat("SQUARE_GROUND_MAX");
    v.SQUARE_GROUND_UNIT_ID = GetVisibleInteger("SQUARE_GROUND_UNIT_ID");
    v.SQUARE_GROUND_M2_MIN = GetVisibleFloat("SQUARE_GROUND_M2_MIN");
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectLandDemand>(v);
}

// A commerce demand reads single price and rent amounts instead of the ranges from
// ReadDemandRanges. The amounts go to SetPriceAndRent, while the currencies and the rent period
// are set directly.
TAutoMatchObject* TAutoMatchObjectBuilderCommerceDemand::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchCommerceDemandValues v;
    ReadDemandValues(v, false);
    const double priceFull = GetVisibleFloat("PRICE_FULL");
    v.PRICE_CURRENCY_ID = GetVisibleInteger("PRICE_CURRENCY_ID");
    const double priceFullRur = GetVisibleFloat("PRICE_FULL_RUR");
    const double rentFull = GetVisibleFloat("RENT_FULL");
    v.RENT_CURRENCY_ID = GetVisibleInteger("RENT_CURRENCY_ID");
    v.RENT_PERIOD_ID = GetVisibleInteger("RENT_PERIOD_ID");
    const double rentFullRur = GetVisibleFloat("RENT_FULL_RUR");
    v.SetPriceAndRent(priceFull, priceFullRur, rentFull, rentFullRur);
    v.PURPOSE_IDS = GetVisibleString("PURPOSE_IDS");
    v.SQUARE_HOUSE_MIN = GetVisibleFloat("SQUARE_HOUSE_MIN");
    v.SQUARE_HOUSE_MAX = GetVisibleFloat("SQUARE_HOUSE_MAX");
    ReadMatchDataClass(v);
    return list.Emplace<TAutoMatchObjectCommerceDemand>(v);
}

// Private adverts -----------------------------------------------------------------------------

void TAutoMatchObjectBuilderOwn::ReadOwnValues(TAutoMatchOwnValues& v) const {
    // Advert values are read with no visibility checks. The agency, filial and agent ids are never
    // read, so they stay at their default of 0.
    v.ID = ReadInt64("ID");
    v.MATCH_OBJECT_ID = ReadInt64("MATCH_OBJECT_ID");
    v.REG_DT = ReadDateTime("REG_DT");
    if (!v.REG_DT.isValid())
        v.REG_DT = FoundTime();
    v.EDIT_DT = ReadDateTime("EDIT_DT");
    v.MATCH_POINTS = ReadInteger("MATCH_POINTS");
    v.STATUS_ID = ReadInteger("STATUS_ID");
    v.RESULT_ID = ReadInteger("RESULT_ID");
    v.NOTE = ReadString("NOTE");
    v.ANNOUNCE = ReadString("ANNOUNCE");
    v.CONTACT_NAME = ReadString("CONTACT_NAME");
    v.PHONES = ReadString("PHONES");
    v.REGION_ID = ReadInteger("REGION_ID");
    v.REF_CITY_ID = ReadInteger("REF_CITY_ID");
    v.CITY_ID = ReadInteger("CITY_ID");
    v.SUBREGION_ID = ReadInteger("SUBREGION_ID");
    v.LOCATION_ID = ReadInteger("LOCATION_ID");
    v.LOCATION_NAME = ReadString("LOCATION_NAME");
    v.OBJECT_DT = ReadDateTime("OBJECT_DT");
    // Narrowed to quint8 like the data class.
    v.OPERATION_ID = quint8(ReadInteger("OPERATION_ID"));
    // Unlike estate offers, the photo is always read, so IMG_PHOTO must be present in every advert
    // query.
    v.IMG_PHOTO = ReadPhoto("IMG_PHOTO");
    v.HAS_IMG_PHOTO = ReadBoolean("HAS_IMG_PHOTO");
    v.DISTRICT_IDS = ReadString("DISTRICT_IDS");
    v.STREET_ID = ReadInteger("STREET_ID");
    v.STREET_NAME = ReadString("STREET_NAME");
    v.BUILDING_NUM = ReadInteger("BUILDING_NUM");
    v.CORPUS = ReadString("CORPUS");
    // The amounts of an advert are always in the units of OwnAdvertUnits.
    v.PRICE = ReadFloat("PRICE");
    v.RENT = ReadFloat("RENT");
    v.RENT_PERIOD_ID = ReadInteger("RENT_PERIOD_ID");
    v.RENT_RUR = ReadFloat("RENT_RUR");
    v.Spam = false;
}

// The flat advert has boolean furniture and household-technique flags where estate flats have id
// lists. MATCH_DATA_CLASS is read inline because ReadMatchDataClass belongs to the estate
// builders.
TAutoMatchObject* TAutoMatchObjectBuilderOwnFlat::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchOwnFlatValues v;
    ReadOwnValues(v);
    v.ROOM_COUNT = ReadInteger("ROOM_COUNT");
    v.ROOM_COUNT_TOTAL = ReadInteger("ROOM_COUNT_TOTAL");
    v.IN_COMMUNAL = ReadBoolean("IN_COMMUNAL");
    v.SQUARE_HOUSE = ReadFloat("SQUARE_HOUSE");
    v.SQUARE_LIVING = ReadFloat("SQUARE_LIVING");
    v.SQUARE_KITCHEN = ReadFloat("SQUARE_KITCHEN");
    v.OBJECT_FLOOR = ReadInteger("OBJECT_FLOOR");
    v.BUILDING_FLOOR = ReadInteger("BUILDING_FLOOR");
    v.PRICE_M2 = ReadFloat("PRICE_M2");
    v.WITH_FURNITURE = ReadBoolean("WITH_FURNITURE");
    v.WITH_HOUSEHOLD_TECHNIQUE = ReadBoolean("WITH_HOUSEHOLD_TECHNIQUE");
    v.MATCH_DATA_CLASS = quint8(ReadInteger("MATCH_DATA_CLASS"));
    return list.Emplace<TAutoMatchObjectOwnFlat>(v);
}

// The house advert adds rooms, house area and ground area, with no ground unit.
TAutoMatchObject* TAutoMatchObjectBuilderOwnHouse::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchOwnHouseValues v;
    ReadOwnValues(v);
    v.ROOM_COUNT = ReadInteger("ROOM_COUNT");
    v.SQUARE_HOUSE = ReadFloat("SQUARE_HOUSE");
    v.SQUARE_GROUND = ReadFloat("SQUARE_GROUND");
    v.MATCH_DATA_CLASS = quint8(ReadInteger("MATCH_DATA_CLASS"));
    return list.Emplace<TAutoMatchObjectOwnHouse>(v);
}

// The garage advert uses the plain advert values, with no columns of its own.
TAutoMatchObject* TAutoMatchObjectBuilderOwnGarage::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchOwnValues v;
    ReadOwnValues(v);
    v.MATCH_DATA_CLASS = quint8(ReadInteger("MATCH_DATA_CLASS"));
    return list.Emplace<TAutoMatchObjectOwnGarage>(v);
}

// The land advert adds only the ground area, with no unit.
TAutoMatchObject* TAutoMatchObjectBuilderOwnLand::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchOwnLandValues v;
    ReadOwnValues(v);
    v.SQUARE_GROUND = ReadFloat("SQUARE_GROUND");
    v.MATCH_DATA_CLASS = quint8(ReadInteger("MATCH_DATA_CLASS"));
    return list.Emplace<TAutoMatchObjectOwnLand>(v);
}

// The commerce advert adds purposes, house area, and the price and rent per m2.
TAutoMatchObject* TAutoMatchObjectBuilderOwnCommerce::CreateObject(TAutoMatchObjectList& list) {
    TAutoMatchOwnCommerceValues v;
    ReadOwnValues(v);
    v.PURPOSE_IDS = ReadString("PURPOSE_IDS");
    v.SQUARE_HOUSE = ReadFloat("SQUARE_HOUSE");
    v.PRICE_M2 = ReadFloat("PRICE_M2");
    v.RENT_M2 = ReadFloat("RENT_M2");
    v.RENT_M2_RUR = ReadFloat("RENT_M2_RUR");
    v.MATCH_DATA_CLASS = quint8(ReadInteger("MATCH_DATA_CLASS"));
    return list.Emplace<TAutoMatchObjectOwnCommerce>(v);
}
