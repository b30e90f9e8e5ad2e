/*
 * Renders the cells of a match row. Each field keeps the raw values it was built with and formats
 * them on every GetText call, looking book entries up through References() on each call. Unit
 * fields work in layers: a number or a range is formatted first. withUnit then appends a unit
 * name, and the two-unit classes pass that result through withUnit once more. Location and address
 * fields fall back from a book entry to a free name or to locality and sub-region sub-fields.
 * GetValue gives the column's sort number, which is separate from the text and is often a
 * sortValue supplied by the caller.
 */
#include "matching/AutoMatchObjectFields.h"

#include "core/base/TextUtils.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "platform/Exceptions.h"

namespace {

// An id of 0 or less yields an empty name without touching the books, so an unset unit never
// triggers a lookup.
QString unitName(int city, int kind, int id) {
    return id > 0 ? References().GetValueText(city, kind, id, rfNAME) : QString();
}

// A unit after a no-break space, only behind a text that is there.
QString withUnit(const QString& text, int city, int kind, int id) {
    // An empty text stays empty, so a missing number or range never shows as a bare unit name.
    // This is also why a second unit only follows a first one that has text.
    return text.isEmpty() ? text : text + NBSP + unitName(city, kind, id);
}

// The delimiter for every AppendDelimited call in this file: city with sub-region, and street with
// house and note.
const QString kComma = QStringLiteral(", ");

} // namespace

// Every single-number cell in this file goes through this function, so a change here changes all
// match columns together.
QString MatchNumberText(double value) {
    return FloatToTextTrimmed(value, 2);
}

// RaiseAbstractError raises instead of returning, so this body never reaches the end of a function
// that must return a QString. A subclass that shows text has to override this.
QString TAutoMatchObjectField::GetText() const {
    RaiseAbstractError(QStringLiteral("TAutoMatchObjectField"), QStringLiteral("GetText"));
}

// Same as GetText: a column that sorts by a field whose class has no GetValue override raises
// here.
double TAutoMatchObjectField::GetValue() const {
    RaiseAbstractError(QStringLiteral("TAutoMatchObjectField"), QStringLiteral("GetValue"));
}

// Base classes ------------------------------------------------------------------------

TAutoMatchObjectReferenceField::TAutoMatchObjectReferenceField(int city, int kind, int id, quint8 attribute)
    : m_city(city), m_kind(kind), m_id(id), m_attribute(attribute) {}

// The same guard as unitName: an id of 0 or less gives an empty cell. m_attribute picks which
// column of the entry is shown, for example the name or an extra attribute.
QString TAutoMatchObjectReferenceField::GetText() const {
    return m_id > 0 ? References().GetValueText(m_city, m_kind, m_id, m_attribute) : QString();
}

TAutoMatchObjectMultiValReferenceField::TAutoMatchObjectMultiValReferenceField(int city, int kind,
                                                                               const QString& ids,
                                                                               int maxLength,
                                                                               quint8 attribute)
    : m_city(city), m_kind(kind), m_ids(ids), m_maxLength(maxLength), m_attribute(attribute) {}

// An empty id list returns early, so no book lookup is made for a cell with nothing chosen.
// Otherwise the joined names are cut to m_maxLength by CutWithEllipsis.
QString TAutoMatchObjectMultiValReferenceField::GetText() const {
    if (m_ids.isEmpty())
        return {};
    return CutWithEllipsis(References().GetValuesText(m_city, m_kind, m_ids, m_attribute), m_maxLength);
}

TAutoMatchObjectFieldWithUnit::TAutoMatchObjectFieldWithUnit(int city, double value, int unitKind, int unitId,
                                                             double sortValue)
    : m_city(city), m_value(value), m_unitKind(unitKind), m_unitId(unitId), m_sortValue(sortValue) {}

// The exact comparison with 0 is what leaves an unset price or area blank. The shown number is
// m_value, while sorting uses m_sortValue, so the two can differ.
QString TAutoMatchObjectFieldWithUnit::GetText() const {
    return m_value == 0 ? QString() : withUnit(MatchNumberText(m_value), m_city, m_unitKind, m_unitId);
}

TAutoMatchObjectFieldWith2Unit::TAutoMatchObjectFieldWith2Unit(int city, double value, int unitKind,
                                                               int unitId, double sortValue, int unit2Kind,
                                                               int unit2Id)
    : TAutoMatchObjectFieldWithUnit(city, value, unitKind, unitId, sortValue), m_unit2Kind(unit2Kind),
      m_unit2Id(unit2Id) {}

// The first unit's text becomes the input of a second withUnit. A rent of 30000 with a currency
// and a period therefore reads: number, no-break space, currency name, no-break space, period
// name. A rent of 0 stays fully empty.
QString TAutoMatchObjectFieldWith2Unit::GetText() const {
    return withUnit(TAutoMatchObjectFieldWithUnit::GetText(), m_city, m_unit2Kind, m_unit2Id);
}

TAutoMatchObjectRangeFieldWithUnit::TAutoMatchObjectRangeFieldWithUnit(int city, double min, double max,
                                                                       int unitKind, int unitId,
                                                                       double sortValue)
    : m_city(city), m_min(min), m_max(max), m_unitKind(unitKind), m_unitId(unitId), m_sortValue(sortValue) {}

// The two empty strings are the prefix arguments of FormatFloatRange. withUnit then keeps an empty
// range empty, so no unit is shown alone.
QString TAutoMatchObjectRangeFieldWithUnit::GetText() const {
    return withUnit(FormatFloatRange(QString(), QString(), m_min, m_max), m_city, m_unitKind, m_unitId);
}

TAutoMatchObjectRangeFieldWith2Unit::TAutoMatchObjectRangeFieldWith2Unit(int city, double min, double max,
                                                                         int unitKind, int unitId,
                                                                         double sortValue, int unit2Kind,
                                                                         int unit2Id)
    : TAutoMatchObjectRangeFieldWithUnit(city, min, max, unitKind, unitId, sortValue), m_unit2Kind(unit2Kind),
      m_unit2Id(unit2Id) {}

// The same chaining as the single-value two-unit field: the period follows only when the range
// produced text.
QString TAutoMatchObjectRangeFieldWith2Unit::GetText() const {
    return withUnit(TAutoMatchObjectRangeFieldWithUnit::GetText(), m_city, m_unit2Kind, m_unit2Id);
}

// Money -------------------------------------------------------------------------------

TAutoMatchObjectPriceField::TAutoMatchObjectPriceField(int city, double value, int currencyId,
                                                       double sortValue)
    : TAutoMatchObjectFieldWithUnit(city, value, MatchRefKind::PriceCurrencies, currencyId, sortValue) {}

// Price and price-range fields differ from the generic unit classes only by fixing the unit book
// to the price currencies.
TAutoMatchObjectPriceRangeField::TAutoMatchObjectPriceRangeField(int city, double min, double max,
                                                                 int currencyId, double sortValue)
    : TAutoMatchObjectRangeFieldWithUnit(city, min, max, MatchRefKind::PriceCurrencies, currencyId,
                                         sortValue) {}

// Rent uses a separate currency book from price. The period book comes from the caller, and that
// is where the flat and commerce subclasses differ.
TAutoMatchObjectRentField::TAutoMatchObjectRentField(int city, double value, int currencyId, int periodKind,
                                                     int periodId, double sortValue)
    : TAutoMatchObjectFieldWith2Unit(city, value, MatchRefKind::RentCurrencies, currencyId, sortValue,
                                     periodKind, periodId) {}

TAutoMatchObjectRentRangeField::TAutoMatchObjectRentRangeField(int city, double min, double max,
                                                               int currencyId, int periodKind, int periodId,
                                                               double sortValue)
    : TAutoMatchObjectRangeFieldWith2Unit(city, min, max, MatchRefKind::RentCurrencies, currencyId, sortValue,
                                          periodKind, periodId) {}

// Fixes the period book to the living-property periods. The commerce variants below use
// CommerceRentPeriods instead.
TAutoMatchObjectFlatRentField::TAutoMatchObjectFlatRentField(int city, double value, int currencyId,
                                                             int periodId, double sortValue)
    : TAutoMatchObjectRentField(city, value, currencyId, MatchRefKind::LivingRentPeriods, periodId,
                                sortValue) {}

TAutoMatchObjectFlatRentRangeField::TAutoMatchObjectFlatRentRangeField(int city, double min, double max,
                                                                       int currencyId, int periodId,
                                                                       double sortValue)
    : TAutoMatchObjectRentRangeField(city, min, max, currencyId, MatchRefKind::LivingRentPeriods, periodId,
                                     sortValue) {}

// Commercial rent: the same currency book as flat rent but with a different period book.
TAutoMatchObjectCommerceRentField::TAutoMatchObjectCommerceRentField(int city, double value, int currencyId,
                                                                     int periodId, double sortValue)
    : TAutoMatchObjectRentField(city, value, currencyId, MatchRefKind::CommerceRentPeriods, periodId,
                                sortValue) {}

TAutoMatchObjectCommerceRentRangeField::TAutoMatchObjectCommerceRentRangeField(int city, double min,
                                                                               double max, int currencyId,
                                                                               int periodId, double sortValue)
    : TAutoMatchObjectRentRangeField(city, min, max, currencyId, MatchRefKind::CommerceRentPeriods, periodId,
                                     sortValue) {}

// Land area: the unit name, looked up in the ground-units book, follows the number.
TAutoMatchObjectSquareGroundField::TAutoMatchObjectSquareGroundField(int city, double value, int unitId,
                                                                     double sortValue)
    : TAutoMatchObjectFieldWithUnit(city, value, MatchRefKind::GroundUnits, unitId, sortValue) {}

TAutoMatchObjectSquareGroundRangeField::TAutoMatchObjectSquareGroundRangeField(int city, double min,
                                                                               double max, int unitId,
                                                                               double sortValue)
    : TAutoMatchObjectRangeFieldWithUnit(city, min, max, MatchRefKind::GroundUnits, unitId, sortValue) {}

// Books -------------------------------------------------------------------------------

TAutoMatchObjectDistrictField::TAutoMatchObjectDistrictField(int city, int districtId)
    : TAutoMatchObjectReferenceField(city, RefKind::Districts, districtId, rfEXTRA_1) {}

// Reads the same Districts entry as the district field, but its second extra attribute. Both
// fields therefore take the same district id.
TAutoMatchObjectSubDistrictField::TAutoMatchObjectSubDistrictField(int city, int districtId)
    : TAutoMatchObjectReferenceField(city, RefKind::Districts, districtId, rfEXTRA_2) {}

// A max length of 0 is passed to CutWithEllipsis for all the multi-value book fields here. Only
// the demand-city lists pass a real limit.
TAutoMatchObjectMultiDistrictsField::TAutoMatchObjectMultiDistrictsField(int city, const QString& districtIds)
    : TAutoMatchObjectMultiValReferenceField(city, RefKind::Districts, districtIds, 0, rfEXTRA_1) {}

TAutoMatchObjectMultiSubDistrictsField::TAutoMatchObjectMultiSubDistrictsField(int city,
                                                                               const QString& districtIds)
    : TAutoMatchObjectMultiValReferenceField(city, RefKind::Districts, districtIds, 0, rfEXTRA_2) {}

// Plain single-entry lookups that show the entry's name. An id of 0 or less gives an empty cell,
// as in the base class.
TAutoMatchObjectBuildingMaterialField::TAutoMatchObjectBuildingMaterialField(int city, int materialId)
    : TAutoMatchObjectReferenceField(city, MatchRefKind::BuildingMaterials, materialId, rfNAME) {}

TAutoMatchObjectGarageTypeField::TAutoMatchObjectGarageTypeField(int city, int garageTypeId)
    : TAutoMatchObjectReferenceField(city, MatchRefKind::GarageTypes, garageTypeId, rfNAME) {}

TAutoMatchObjectLandTypeField::TAutoMatchObjectLandTypeField(int city, int landTypeId)
    : TAutoMatchObjectReferenceField(city, MatchRefKind::LandTypes, landTypeId, rfNAME) {}

// Furniture, household technique and purpose cells all list several names from one "|"-separated
// id string.
TAutoMatchObjectFurnitureField::TAutoMatchObjectFurnitureField(int city, const QString& ids)
    : TAutoMatchObjectMultiValReferenceField(city, MatchRefKind::Furniture, ids, 0, rfNAME) {}

TAutoMatchObjectHouseholdTechniqueField::TAutoMatchObjectHouseholdTechniqueField(int city, const QString& ids)
    : TAutoMatchObjectMultiValReferenceField(city, MatchRefKind::HouseholdTechnique, ids, 0, rfNAME) {}

TAutoMatchObjectPurposeField::TAutoMatchObjectPurposeField(int city, const QString& ids)
    : TAutoMatchObjectMultiValReferenceField(city, MatchRefKind::Purposes, ids, 0, rfNAME) {}

// Location ----------------------------------------------------------------------------

TAutoMatchObjectCityField::TAutoMatchObjectCityField(int regionId, int cityId, int subregionId,
                                                     int locationId, const QString& locationName)
    : TAutoMatchObjectReferenceField(regionId, RefKind::Cities, cityId, rfNAME),
      m_locationName(locationName) {
    // The sub-fields exist only when no city was given, and both are created together. GetText
    // relies on this: whenever m_location is set, m_subregion is too.
    if (cityId == 0) {
        m_location = std::make_unique<TAutoMatchObjectReferenceField>(regionId, RefKind::Localities,
                                                                      locationId, rfNAME);
        m_subregion = std::make_unique<TAutoMatchObjectReferenceField>(regionId, RefKind::Subregions,
                                                                       subregionId, rfNAME);
    }
}

// When a cityId is given but the book has no name for it, the sub-fields were never built, so the
// cell stays empty.
QString TAutoMatchObjectCityField::GetText() const {
    QString text = TAutoMatchObjectReferenceField::GetText();
    // Order of fallback: city name, then locality name from the book, then the free location name.
    // The sub-region is appended after a comma only on the no-city path.
    if (text.isEmpty() && m_location) {
        text = m_location->GetText();
        if (text.isEmpty())
            text = m_locationName;
        AppendDelimited(text, m_subregion->GetText(), kComma);
    }
    return text;
}

TAutoMatchObjectDemandCityField::TAutoMatchObjectDemandCityField(int regionId, int cityId,
                                                                 const QString& locationIds,
                                                                 const QString& subregionIds)
    : TAutoMatchObjectReferenceField(regionId, RefKind::Cities, cityId, rfNAME) {
    // Limits the localities and the sub-regions each to this length. The combined text can
    // therefore be longer than 60.
    constexpr int kMaxLength = 60;
    if (cityId == 0) {
        m_locations = std::make_unique<TAutoMatchObjectMultiValReferenceField>(
            regionId, RefKind::Localities, locationIds, kMaxLength, rfNAME);
        m_subregions = std::make_unique<TAutoMatchObjectMultiValReferenceField>(
            regionId, RefKind::Subregions, subregionIds, kMaxLength, rfNAME);
    }
}

QString TAutoMatchObjectDemandCityField::GetText() const {
    QString text = TAutoMatchObjectReferenceField::GetText();
    // Unlike the private-advert city there is no free-name fallback: without a city the cell is
    // the wanted locality list plus the sub-region list.
    if (text.isEmpty() && m_locations) {
        text = m_locations->GetText();
        AppendDelimited(text, m_subregions->GetText(), kComma);
    }
    return text;
}

TAutoMatchObjectAddressField::TAutoMatchObjectAddressField(int city, int streetId, const QString& streetName,
                                                           int houseNum, const QString& corpus,
                                                           const QString& addressNote)
    : TAutoMatchObjectReferenceField(city, RefKind::Streets, streetId, rfNAME), m_streetName(streetName),
      m_houseNum(houseNum), m_corpus(corpus), m_addressNote(addressNote) {}

// The book street name wins, and the free name is used only when the lookup is empty, including
// for an id of 0 or less. House with corpus and the note are then appended in that order.
QString TAutoMatchObjectAddressField::GetText() const {
    QString text = TAutoMatchObjectReferenceField::GetText();
    if (text.isEmpty())
        text = m_streetName;
    AppendDelimited(text, JoinNumberAndText(m_houseNum, m_corpus), kComma);
    AppendDelimited(text, m_addressNote, kComma);
    return text;
}

// Rooms, areas, floors, kinds ---------------------------------------------------------

TAutoMatchObjectRoomCountField::TAutoMatchObjectRoomCountField(int roomCount, int totalRoomCount,
                                                               const QString& togetherRooms, bool inCommunal)
    : m_roomCount(roomCount), m_totalRoomCount(totalRoomCount), m_togetherRooms(togetherRooms),
      m_inCommunal(inCommunal) {}

// Display is left to FormatRoomCount. Sorting uses only the plain room count, not the total count
// or the communal flag.
QString TAutoMatchObjectRoomCountField::GetText() const {
    return FormatRoomCount(m_roomCount, m_totalRoomCount, m_togetherRooms, m_inCommunal);
}

TAutoMatchObjectDemandRoomCountField::TAutoMatchObjectDemandRoomCountField(bool room1, bool room2, bool room3,
                                                                           bool room4, bool room5,
                                                                           bool onlyCommunal,
                                                                           bool notInCommunal)
    : m_rooms{room1, room2, room3, room4, room5}, m_onlyCommunal(onlyCommunal),
      m_notInCommunal(notInCommunal) {}

QString TAutoMatchObjectDemandRoomCountField::GetText() const {
    return FormatRoomChoice(m_rooms[0], m_rooms[1], m_rooms[2], m_rooms[3], m_rooms[4], m_onlyCommunal,
                            m_notInCommunal);
}

// Returns the first wanted count. For example, with rooms 2 and 4 wanted, m_rooms[1] is the first
// true entry, so the cell sorts as 2. With nothing wanted the result is 0, so such demands sort
// first.
double TAutoMatchObjectDemandRoomCountField::GetValue() const {
    for (int i = 0; i < 5; ++i)
        if (m_rooms[i])
            return i + 1;
    return 0;
}

TAutoMatchObjectFlatSquareField::TAutoMatchObjectFlatSquareField(double total, double living, double kitchen)
    : m_total(total), m_living(living), m_kitchen(kitchen) {}

// Shows all three areas through FormatSquares, but the cell sorts by the total area alone.
QString TAutoMatchObjectFlatSquareField::GetText() const {
    return FormatSquares(m_total, m_living, m_kitchen);
}

TAutoMatchObjectCommerceSquareHouseField::TAutoMatchObjectCommerceSquareHouseField(bool isRange, double min,
                                                                                   double max)
    : m_isRange(isRange), m_min(min), m_max(max) {}

// A range text when sold in parts, otherwise only m_min is shown. Sorting always uses m_min, so
// m_max never affects order.
QString TAutoMatchObjectCommerceSquareHouseField::GetText() const {
    return m_isRange ? FormatFloatRange(QString(), QString(), m_min, m_max) : MatchNumberText(m_min);
}

TAutoMatchObjectFlatFloorField::TAutoMatchObjectFlatFloorField(int floor, int buildingFloors)
    : m_floor(floor), m_buildingFloors(buildingFloors) {}

// Text comes from FormatFloors with the building height; the sort value is the floor alone.
QString TAutoMatchObjectFlatFloorField::GetText() const {
    return FormatFloors(m_floor, m_buildingFloors);
}

TAutoMatchObjectGarageSizeField::TAutoMatchObjectGarageSizeField(double sizeX, double sizeY, double sizeZ,
                                                                 double square)
    : m_sizeX(sizeX), m_sizeY(sizeY), m_sizeZ(sizeZ), m_square(square) {}

// The area passed as m_square is not shown; it serves only as the sort value, independent of the
// three sizes.
QString TAutoMatchObjectGarageSizeField::GetText() const {
    return FormatSize3D(m_sizeX, m_sizeY, m_sizeZ);
}

TAutoMatchObjectDemandTypeField::TAutoMatchObjectDemandTypeField(bool sale, bool rent, bool newBuilding,
                                                                 bool forCommerce, bool urgentSale,
                                                                 bool urgentRent)
    : m_sale(sale), m_rent(rent), m_newBuilding(newBuilding), m_forCommerce(forCommerce),
      m_urgentSale(urgentSale), m_urgentRent(urgentRent) {}

// The two empty strings fill text slots of FormatDemandKinds that this cell leaves blank. There is
// no GetValue override, so sorting this column reaches the raising base method.
QString TAutoMatchObjectDemandTypeField::GetText() const {
    return FormatDemandKinds(m_sale, m_rent, m_newBuilding, m_forCommerce, QString(), m_urgentSale, QString(),
                             m_urgentRent);
}

TAutoMatchObjectOwnOfferTypeField::TAutoMatchObjectOwnOfferTypeField(quint8 operationId)
    : m_operationId(operationId) {}

// The operation code is turned into a label by GetOfferKindText. There is no GetValue override, so
// this column is display-only.
QString TAutoMatchObjectOwnOfferTypeField::GetText() const {
    return GetOfferKindText(m_operationId);
}
