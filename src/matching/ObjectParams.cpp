/*
 * Reads one estate record's columns into a TObjectParamList as name and text pairs for the
 * auto-match conditions. CreateObjectParamProvider picks a provider class by DataClass. Each
 * provider's GetFieldList appends its columns to its parent's list, from Estate through Object or
 * Demand down to the record kind, and this combined list forms the SELECT. Load runs that query in
 * the caller's transaction and commits it afterwards. Callers then read single values through Find
 * and AsInteger, AsFloat or AsBoolean.
 */
#include "matching/ObjectParams.h"

#include "core/base/TextUtils.h"
#include "core/fieldtexts/FieldRow.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "platform/Exceptions.h"

#include <QStringList>

// The conversion fails on anything that is not a whole number, and the result is then 0. For
// example, "42" gives 42, while "12.5" and the empty text of a NULL column give 0.
int TObjectParam::AsInteger() const {
    bool ok = false;
    const int value = Value.toInt(&ok);
    return ok ? value : 0;
}

double TObjectParam::AsFloat() const {
    return TextToFloatAny(Value);
}

// Only the exact text "1" is true. "0", "true" and the empty text of NULL are all false.
bool TObjectParam::AsBoolean() const {
    return Value == QStringLiteral("1");
}

// Appends without checking for an existing name, so duplicates can exist; IndexOf and Find return
// the first one.
void TObjectParamList::Add(const QString& name, const QString& value) {
    m_items.push_back(std::make_unique<TObjectParam>(name, value));
}

// A linear scan with QString equality, so "city_id" does not find CITY_ID.
int TObjectParamList::IndexOf(const QString& name) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Name == name)
            return int(i);
    return -1;
}

const TObjectParam& TObjectParamList::Find(const QString& name) const {
    const int i = IndexOf(name);
    if (i < 0)
        throw Exception(QStringLiteral("Параметр %1 не найден.").arg(name));
    return *m_items[size_t(i)];
}

// The list is cleared before the query runs, so a failed load leaves it empty rather than holding
// the previous record's values.
void TObjectParamProviderEstate::Load(TObjectParamList& list) {
    list.Clear();
    // DataClassToTableName chooses the table. The LEFT JOIN keeps the record even when no state
    // matches both city and id; STATE_NPP is then NULL and its text is empty.
    fb::DataSet ds(m_tr, QStringLiteral("SELECT %1 FROM %2 m LEFT JOIN REFERENCE r_state ON "
                                        "r_state.CITY_ID=m.REF_CITY_ID and r_state.ID=m.STATE_ID "
                                        "WHERE m.ID=:OBJECT_ID")
                             .arg(GetFieldList(), DataClassToTableName(m_dataClass)));
    ds.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
    ds.open();
    // A missing record throws here, before the commit below, so the transaction is left as it is.
    if (ds.isEmpty())
        throw Exception(QStringLiteral("Исходный объект не найден в базе данных."));
    // The texts of a displayed column, so that numbers read back through TextToFloatAny.
    const TDataSetFieldRow row(ds, 0);
    // Each result column becomes one parameter in select order. For example, "m.ID" arrives as ID
    // and "r_state.NPP as STATE_NPP" arrives as STATE_NPP.
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const QString name = ds.fieldInfo(i).name;
        list.Add(name, row.Text(name));
    }
    ds.close();
    // Commits only when the transaction is still active. The provider keeps the transaction by
    // reference, so the transaction must outlive it.
    if (m_tr.isActive())
        m_tr.commit();
}

// These are the base columns that every estate kind includes; the ID, the activity flags and the
// state.
QString TObjectParamProviderEstate::GetFieldList() const {
    return QStringLiteral("m.ID, ACTIVE_SALE, ACTIVE_RENT, ACTIVE_NOT, STATE_ID, r_state.NPP as STATE_NPP");
}

// Offers add single location ids, a street address and coordinates.
QString TObjectParamProviderObject::GetFieldList() const {
    return TObjectParamProviderEstate::GetFieldList() +
           QStringLiteral(", REGION_ID, SUBREGION_ID, m.CITY_ID, LOCATION_ID, LOCATION_NAME") +
           QStringLiteral(
               ", STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS, DISTRICT_ID, METRO_ID, LATITUDE, LONGITUDE");
}

// Demands add lists of acceptable ids, in the plural *_IDS columns, and GEO_COORDINATES instead of
// a single address.
QString TObjectParamProviderDemand::GetFieldList() const {
    return TObjectParamProviderEstate::GetFieldList() +
           QStringLiteral(", REGION_ID, SUBREGION_IDS, m.CITY_ID, LOCATION_IDS") +
           QStringLiteral(", STREET_IDS, DISTRICT_IDS, METRO_IDS, GEO_COORDINATES");
}

// Built on the Object list. The final SELECT is therefore the Estate columns, then the Object
// columns, then these.
QString TObjectParamProviderCommerce::GetFieldList() const {
    return TObjectParamProviderObject::GetFieldList() +
           QStringLiteral(
               ", PURPOSE_IDS, OFFER_PARTS, SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX, SQUARE_GROUND_M2_MIN, "
               "SQUARE_GROUND_M2_MAX") +
           QStringLiteral(", PRICE_FULL_RUR, PRICE_M2_RUR, RENT_FULL_RUR, RENT_M2_RUR");
}

// The Demand list has no BUILDING_NUM or CORPUS, so demand kinds add them themselves.
QString TObjectParamProviderCommerceDemand::GetFieldList() const {
    return TObjectParamProviderDemand::GetFieldList() + QStringLiteral(", BUILDING_NUM, CORPUS") +
           QStringLiteral(", PURPOSE_IDS, SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX, SQUARE_GROUND_M2_MIN, "
                          "SQUARE_GROUND_M2_MAX") +
           QStringLiteral(", PRICE_FULL_RUR, PRICE_M2_RUR, RENT_FULL_RUR, RENT_M2_RUR");
}

QString TObjectParamProviderFlat::GetFieldList() const {
    return TObjectParamProviderObject::GetFieldList() +
           QStringLiteral(
               ", NEW_BUILDING, DELIVERY_YEAR, DELIVERY_QUARTER, DELIVERED, ROOM_COUNT, IN_COMMUNAL") +
           QStringLiteral(", FLAT_TYPE_ID, OBJECT_FLOOR, BUILDING_FLOOR, SQUARE_HOUSE, SQUARE_LIVING, "
                          "SQUARE_KITCHEN") +
           QStringLiteral(", BALCONY_COUNT, LOGGIA_COUNT, PRICE_FULL_RUR, RENT_FULL_RUR");
}

// Demands state ranges as paired _MIN and _MAX columns and room counts as five separate flags,
// where an offer has a single value.
QString TObjectParamProviderFlatDemand::GetFieldList() const {
    return TObjectParamProviderDemand::GetFieldList() + QStringLiteral(", BUILDING_NUM, CORPUS") +
           QStringLiteral(", NEW_BUILDING, NOT_NEW_BUILDING, DELIVERY_YEAR, DELIVERY_QUARTER") +
           QStringLiteral(
               ", ROOM_COUNT_1, ROOM_COUNT_2, ROOM_COUNT_3, ROOM_COUNT_4, ROOM_COUNT_5, IN_COMMUNAL, "
               "NOT_IN_COMMUNAL") +
           QStringLiteral(", FLAT_TYPE_IDS, OBJECT_FLOOR, OBJECT_FLOOR_LIMIT_ID, BUILDING_FLOOR_MIN, "
                          "BUILDING_FLOOR_MAX") +
           QStringLiteral(", SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX, SQUARE_LIVING_MIN, SQUARE_LIVING_MAX, "
                          "SQUARE_KITCHEN_MIN, SQUARE_KITCHEN_MAX") +
           QStringLiteral(", BALCONY_WANT_ID, PRICE_FULL_MIN_RUR, PRICE_FULL_MAX_RUR, RENT_FULL_MIN_RUR, "
                          "RENT_FULL_MAX_RUR");
}

QString TObjectParamProviderHouse::GetFieldList() const {
    return TObjectParamProviderObject::GetFieldList() +
           QStringLiteral(", HOUSE_TYPE_ID, ROOM_COUNT, SQUARE_HOUSE, SQUARE_LIVING") +
           QStringLiteral(", PRICE_FULL_RUR, RENT_FULL_RUR");
}

QString TObjectParamProviderHouseDemand::GetFieldList() const {
    return TObjectParamProviderDemand::GetFieldList() +
           QStringLiteral(", HOUSE_TYPE_IDS, ROOM_COUNT_MIN, ROOM_COUNT_MAX") +
           QStringLiteral(", SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX, SQUARE_LIVING_MIN, SQUARE_LIVING_MAX") +
           QStringLiteral(", PRICE_FULL_MIN_RUR, PRICE_FULL_MAX_RUR") +
           QStringLiteral(", RENT_FULL_MIN_RUR, RENT_FULL_MAX_RUR");
}

QString TObjectParamProviderGarage::GetFieldList() const {
    return TObjectParamProviderObject::GetFieldList() +
           QStringLiteral(", GARAGE_TYPE_ID, PLACING_TYPE_ID, SIZE_X, SIZE_Y, SIZE_Z, SQUARE, GATE_HEIGHT, "
                          "GATE_WIDTH") +
           QStringLiteral(", CAR_COUNT, PRICE_FULL_RUR, RENT_FULL_RUR");
}

QString TObjectParamProviderGarageDemand::GetFieldList() const {
    return TObjectParamProviderDemand::GetFieldList() +
           QStringLiteral(", GARAGE_TYPE_IDS, PLACING_TYPE_IDS, SIZE_X, SIZE_Y, SIZE_Z, SQUARE, GATE_HEIGHT, "
                          "GATE_WIDTH") +
           QStringLiteral(", CAR_COUNT_MIN, CAR_COUNT_MAX") +
           QStringLiteral(", PRICE_FULL_MIN_RUR, PRICE_FULL_MAX_RUR") +
           QStringLiteral(", RENT_FULL_MIN_RUR, RENT_FULL_MAX_RUR");
}

QString TObjectParamProviderLand::GetFieldList() const {
    return TObjectParamProviderObject::GetFieldList() + QStringLiteral(", LAND_TYPE_ID, SQUARE_GROUND_M2") +
           QStringLiteral(", PRICE_FULL_RUR, RENT_FULL_RUR");
}

QString TObjectParamProviderLandDemand::GetFieldList() const {
    return TObjectParamProviderDemand::GetFieldList() +
           QStringLiteral(", LAND_TYPE_IDS, SQUARE_GROUND_M2_MIN, SQUARE_GROUND_M2_MAX") +
           QStringLiteral(", PRICE_FULL_MIN_RUR, PRICE_FULL_MAX_RUR") +
           QStringLiteral(", RENT_FULL_MIN_RUR, RENT_FULL_MAX_RUR");
}

// The return type is the Estate base because callers only need Load and GetFieldList. Any class
// outside these ten throws EInvalidArgument with its number in the message.
std::unique_ptr<TObjectParamProviderEstate> CreateObjectParamProvider(fb::Transaction& tr,
                                                                      DataClass dataClass, qint64 objectId) {
    switch (dataClass) {
    case DC_COMMERCE:
        return std::make_unique<TObjectParamProviderCommerce>(tr, dataClass, objectId);
    case DC_COMMERCE_DEMAND:
        return std::make_unique<TObjectParamProviderCommerceDemand>(tr, dataClass, objectId);
    case DC_FLAT:
        return std::make_unique<TObjectParamProviderFlat>(tr, dataClass, objectId);
    case DC_FLAT_DEMAND:
        return std::make_unique<TObjectParamProviderFlatDemand>(tr, dataClass, objectId);
    case DC_HOUSE:
        return std::make_unique<TObjectParamProviderHouse>(tr, dataClass, objectId);
    case DC_HOUSE_DEMAND:
        return std::make_unique<TObjectParamProviderHouseDemand>(tr, dataClass, objectId);
    case DC_GARAGE:
        return std::make_unique<TObjectParamProviderGarage>(tr, dataClass, objectId);
    case DC_GARAGE_DEMAND:
        return std::make_unique<TObjectParamProviderGarageDemand>(tr, dataClass, objectId);
    case DC_LAND:
        return std::make_unique<TObjectParamProviderLand>(tr, dataClass, objectId);
    case DC_LAND_DEMAND:
        return std::make_unique<TObjectParamProviderLandDemand>(tr, dataClass, objectId);
    default:
        throw EInvalidArgument(
            QStringLiteral("Не найден ObjectParamProvider для DataClass=%1").arg(dataClass));
    }
}
