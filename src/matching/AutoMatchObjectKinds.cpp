/*
 * Builds the match rows of each kind from the values their loaders read. Each constructor passes
 * the shared values to its base and keeps the few values it answers itself, such as the date,
 * photo, area or contact. It then registers one field object per grid column with SetField,
 * passing the ids and amounts that column is made from. Offers, demands and private adverts fill
 * the same columns with different field types: single amounts for offers, ranges for demands, and
 * fixed currency and ground units for adverts. Advert values pass through advertMatch before the
 * base row is built.
 */
#include "matching/AutoMatchObjectKinds.h"

#include "core/base/TextUtils.h"
#include "core/fieldtexts/FieldTexts.h"

namespace {

// Flats and houses are let by the periods of living property, the rest by commercial ones.
bool livingRent(quint8 matchDataClass) {
    // Classes 3, 4, 5, 6, 23 and 25 take the flat rent field types. Any other class, 0 included,
    // takes the commercial ones. The offer, demand and advert builders all make their rent column
    // by this one test.
    switch (matchDataClass) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 23:
    case 25:
        return true;
    default:
        return false;
    }
}

// Adverts belong to no agency and are never published to multi-listing.
TAutoMatchObjectValues advertMatch(const TAutoMatchObjectValues& values) {
    // Works on a copy, so the caller's values keep their ids. The base TAutoMatchObject is built
    // from the copy, with OBJECT_AGENCY_ID, OBJECT_FILIAL_ID and OBJECT_AGENT_ID set to 0 and
    // PUBLISH_MLS off.
    TAutoMatchObjectValues v = values;
    v.OBJECT_AGENCY_ID = 0;
    v.OBJECT_FILIAL_ID = 0;
    v.OBJECT_AGENT_ID = 0;
    v.PUBLISH_MLS = false;
    return v;
}

} // namespace

// Offers ------------------------------------------------------------------------------

TAutoMatchObjectOffer::TAutoMatchObjectOffer(const TAutoMatchOfferValues& v)
    : TAutoMatchObjectEstate(v), m_objectDate(v.OBJECT_DT), m_photo(v.IMG_PHOTO),
      m_hasPhoto(v.HAS_IMG_PHOTO) {
    // The district and subdistrict columns get the same CITY_ID and DISTRICT_ID; only the field
    // type differs between them.
    SetField<TAutoMatchObjectDistrictField>(TMatchColumn::District, v.CITY_ID, v.DISTRICT_ID);
    SetField<TAutoMatchObjectSubDistrictField>(TMatchColumn::SubDistrict, v.CITY_ID, v.DISTRICT_ID);
    // An offer's address carries its ADDRESS_NOTE. The advert builder passes an empty string in
    // that slot.
    SetField<TAutoMatchObjectAddressField>(TMatchColumn::Address, v.CITY_ID, v.STREET_ID, v.STREET_NAME, v.BUILDING_NUM,
                                                       v.CORPUS, v.ADDRESS_NOTE);
    // The price field gets the amount with its currency id and, in the last slot, PRICE_FULL_RUR.
    // REF_CITY_ID comes first, as for every reference-book field here.
    SetField<TAutoMatchObjectPriceField>(TMatchColumn::Price, 
                                      v.REF_CITY_ID, v.PRICE_FULL, v.PRICE_CURRENCY_ID, v.PRICE_FULL_RUR);
    // For example, an offer of class 3 gets TAutoMatchObjectFlatRentField, while one of class 7
    // gets TAutoMatchObjectCommerceRentField with the same arguments.
    if (livingRent(v.MATCH_DATA_CLASS))
        SetField<TAutoMatchObjectFlatRentField>(TMatchColumn::Rent, v.REF_CITY_ID, v.RENT_FULL, v.RENT_CURRENCY_ID,
                                                v.RENT_PERIOD_ID, v.RENT_FULL_RUR);
    else
        SetField<TAutoMatchObjectCommerceRentField>(TMatchColumn::Rent, v.REF_CITY_ID, v.RENT_FULL,
                                                    v.RENT_CURRENCY_ID, v.RENT_PERIOD_ID, v.RENT_FULL_RUR);
}

// Adds the flat columns on top of those the offer base set. PriceM2 reuses the plain price field
// type, fed with the per-metre amounts.
TAutoMatchObjectFlat::TAutoMatchObjectFlat(const TAutoMatchFlatValues& v) : TAutoMatchObjectOffer(v) {
    SetField<TAutoMatchObjectRoomCountField>(TMatchColumn::RoomCount, v.ROOM_COUNT, v.ROOM_COUNT_TOTAL,
                                                         v.TOGETHER_ROOM_COUNT, v.IN_COMMUNAL);
    SetField<TAutoMatchObjectFlatSquareField>(TMatchColumn::Square, v.SQUARE_HOUSE, v.SQUARE_LIVING, v.SQUARE_KITCHEN);
    SetField<TAutoMatchObjectFlatFloorField>(TMatchColumn::Floor, v.OBJECT_FLOOR, v.BUILDING_FLOOR);
    SetField<TAutoMatchObjectPriceField>(TMatchColumn::PriceM2, 
                                        v.REF_CITY_ID, v.PRICE_M2, v.PRICE_CURRENCY_ID, v.PRICE_M2_RUR);
    SetField<TAutoMatchObjectBuildingMaterialField>(TMatchColumn::BuildingMaterial, v.REF_CITY_ID, v.BUILDING_MATERIAL_ID);
    SetField<TAutoMatchObjectFurnitureField>(TMatchColumn::Furniture, v.REF_CITY_ID, v.FURNITURE_IDS);
    SetField<TAutoMatchObjectHouseholdTechniqueField>(TMatchColumn::HouseholdTechnique, v.REF_CITY_ID, v.HOUSEHOLD_TECHNIQUE_IDS);
}

TAutoMatchObjectHouse::TAutoMatchObjectHouse(const TAutoMatchHouseValues& v)
    : TAutoMatchObjectOffer(v), m_squareHouse(v.SQUARE_HOUSE) {
    // A house has no total room count, joint-room text or communal flag, so those slots get 0, an
    // empty string and false.
    SetField<TAutoMatchObjectRoomCountField>(TMatchColumn::RoomCount, v.ROOM_COUNT, 0, QString(), false);
    SetField<TAutoMatchObjectSquareGroundField>(TMatchColumn::SquareGround, v.REF_CITY_ID, v.SQUARE_GROUND,
                                                            v.SQUARE_GROUND_UNIT_ID, v.SQUARE_GROUND_M2);
}

// The square column text comes from the house area kept as a member, not from a registered field.
// GetSquareValue answers the same number unformatted.
QString TAutoMatchObjectHouse::GetSquareText() const {
    return MatchNumberText(m_squareHouse);
}

TAutoMatchObjectGarage::TAutoMatchObjectGarage(const TAutoMatchGarageValues& v)
    : TAutoMatchObjectOffer(v), m_square(v.SQUARE) {
    // For a garage, the ObjectType column holds the garage type. The size field gets the three
    // dimensions together with SQUARE, which is also kept in m_square.
    SetField<TAutoMatchObjectGarageTypeField>(TMatchColumn::ObjectType, v.REF_CITY_ID, v.GARAGE_TYPE_ID);
    SetField<TAutoMatchObjectGarageSizeField>(TMatchColumn::Size, v.SIZE_X, v.SIZE_Y, v.SIZE_Z, v.SQUARE);
}

QString TAutoMatchObjectGarage::GetSquareText() const {
    return MatchNumberText(m_square);
}

// Land adds only its type and ground area to the offer columns. Its square text is not overridden
// here.
TAutoMatchObjectLand::TAutoMatchObjectLand(const TAutoMatchLandValues& v) : TAutoMatchObjectOffer(v) {
    SetField<TAutoMatchObjectLandTypeField>(TMatchColumn::ObjectType, v.REF_CITY_ID, v.LAND_TYPE_ID);
    SetField<TAutoMatchObjectSquareGroundField>(TMatchColumn::SquareGround, v.REF_CITY_ID, v.SQUARE_GROUND,
                                                            v.SQUARE_GROUND_UNIT_ID, v.SQUARE_GROUND_M2);
}

TAutoMatchObjectCommerce::TAutoMatchObjectCommerce(const TAutoMatchCommerceValues& v)
    : TAutoMatchObjectOffer(v) {
    // The square field itself receives OFFER_PARTS, so the flag reaches the area column as well as
    // the amounts below.
    SetField<TAutoMatchObjectPurposeField>(TMatchColumn::ObjectType, v.REF_CITY_ID, v.PURPOSE_IDS);
    SetField<TAutoMatchObjectCommerceSquareHouseField>(TMatchColumn::Square, 
                                       v.OFFER_PARTS, v.SQUARE_HOUSE_MIN, v.SQUARE_HOUSE_MAX);
    // When sold or let in parts, PriceM2 and RentM2 become MIN..MAX ranges. Otherwise only the MIN
    // values are used as single amounts and the MAX values are ignored. For example, 1000 and 1500
    // per metre give a range; without parts, 1000 alone.
    if (v.OFFER_PARTS) {
        SetField<TAutoMatchObjectPriceRangeField>(TMatchColumn::PriceM2, v.REF_CITY_ID, v.PRICE_M2_MIN, v.PRICE_M2_MAX,
                                                              v.PRICE_CURRENCY_ID, v.PRICE_M2_RUR);
        SetField<TAutoMatchObjectCommerceRentRangeField>(TMatchColumn::RentM2, 
                                           v.REF_CITY_ID, v.RENT_M2_MIN, v.RENT_M2_MAX, v.RENT_CURRENCY_ID,
                                           v.RENT_PERIOD_ID, v.RENT_M2_RUR);
    } else {
        SetField<TAutoMatchObjectPriceField>(TMatchColumn::PriceM2, v.REF_CITY_ID, v.PRICE_M2_MIN, v.PRICE_CURRENCY_ID,
                                                         v.PRICE_M2_RUR);
        SetField<TAutoMatchObjectCommerceRentField>(TMatchColumn::RentM2, 
                     v.REF_CITY_ID, v.RENT_M2_MIN, v.RENT_CURRENCY_ID, v.RENT_PERIOD_ID, v.RENT_M2_RUR);
    }
}

// Demands -----------------------------------------------------------------------------

TAutoMatchObjectDemand::TAutoMatchObjectDemand(const TAutoMatchDemandValues& v)
    : TAutoMatchObjectEstate(v), m_objectDate(v.OBJECT_DT), m_noteWeb(v.NOTE_WEB) {
    // The demand type column combines six flags. Per the values struct, NEW_BUILDING and
    // FOR_COMMERCE are filled for flat demands only.
    SetField<TAutoMatchObjectDemandTypeField>(TMatchColumn::DemandType, v.ACTIVE_SALE, v.ACTIVE_RENT, v.NEW_BUILDING,
                                                          v.FOR_COMMERCE, v.URGENT_SALE, v.URGENT_RENT);
    // A demand names a region and city plus text lists of locations and subregions, not one
    // location as an advert does.
    SetField<TAutoMatchObjectDemandCityField>(TMatchColumn::City, 
                                     v.REGION_ID, v.CITY_ID, v.LOCATION_IDS, v.SUBREGION_IDS);
    SetField<TAutoMatchObjectMultiDistrictsField>(TMatchColumn::District, v.CITY_ID, v.DISTRICT_IDS);
    SetField<TAutoMatchObjectMultiSubDistrictsField>(TMatchColumn::SubDistrict, v.CITY_ID, v.DISTRICT_IDS);
    // The price range runs from PRICE_FULL_MIN to PRICE_FULL_MAX. Only the minimum's rouble value
    // is passed, in the last slot.
    SetField<TAutoMatchObjectPriceRangeField>(TMatchColumn::Price, v.REF_CITY_ID, v.PRICE_FULL_MIN, v.PRICE_FULL_MAX,
                                                          v.PRICE_CURRENCY_ID, v.PRICE_FULL_MIN_RUR);
    // Chooses the rent field as for offers, but with the range types. Only RENT_FULL_MIN_RUR is
    // passed as the rouble value.
    if (livingRent(v.MATCH_DATA_CLASS))
        SetField<TAutoMatchObjectFlatRentRangeField>(TMatchColumn::Rent, 
                                         v.REF_CITY_ID, v.RENT_FULL_MIN, v.RENT_FULL_MAX, v.RENT_CURRENCY_ID,
                                         v.RENT_PERIOD_ID, v.RENT_FULL_MIN_RUR);
    else
        SetField<TAutoMatchObjectCommerceRentRangeField>(TMatchColumn::Rent, 
                                         v.REF_CITY_ID, v.RENT_FULL_MIN, v.RENT_FULL_MAX, v.RENT_CURRENCY_ID,
                                         v.RENT_PERIOD_ID, v.RENT_FULL_MIN_RUR);
}

TAutoMatchObjectFlatDemand::TAutoMatchObjectFlatDemand(const TAutoMatchFlatDemandValues& v)
    : TAutoMatchObjectDemand(v) {
    // Five room-count flags plus both communal flags, so the field can express "in communal", "not
    // in communal", both or neither.
    SetField<TAutoMatchObjectDemandRoomCountField>(TMatchColumn::RoomCount, 
                                          v.ROOM_COUNT_1, v.ROOM_COUNT_2, v.ROOM_COUNT_3, v.ROOM_COUNT_4,
                                          v.ROOM_COUNT_5, v.IN_COMMUNAL, v.NOT_IN_COMMUNAL);
}

TAutoMatchObjectLandDemand::TAutoMatchObjectLandDemand(const TAutoMatchLandDemandValues& v)
    : TAutoMatchObjectDemand(v) {
    // Ground area as a MIN..MAX range with its unit. Only the minimum's value in square metres is
    // passed.
    SetField<TAutoMatchObjectSquareGroundRangeField>(TMatchColumn::SquareGround, 
                                             v.REF_CITY_ID, v.SQUARE_GROUND_MIN, v.SQUARE_GROUND_MAX,
                                             v.SQUARE_GROUND_UNIT_ID, v.SQUARE_GROUND_M2_MIN);
}

// The rouble price and rent are kept as members for the header's GetPriceValue and GetRentValue
// overrides, which give the values this row sorts by.
TAutoMatchObjectCommerceDemand::TAutoMatchObjectCommerceDemand(const TAutoMatchCommerceDemandValues& v)
    : TAutoMatchObjectDemand(v), m_priceFullRur(v.PRICE_FULL_RUR), m_rentFullRur(v.RENT_FULL_RUR) {
    SetField<TAutoMatchObjectPurposeField>(TMatchColumn::ObjectType, v.REF_CITY_ID, v.PURPOSE_IDS);
    // The parts flag is always true here, so a commercial demand's area is always shown as the
    // SQUARE_HOUSE_MIN..SQUARE_HOUSE_MAX range.
    SetField<TAutoMatchObjectCommerceSquareHouseField>(TMatchColumn::Square, 
                                       true, v.SQUARE_HOUSE_MIN, v.SQUARE_HOUSE_MAX);
}

// Private adverts ---------------------------------------------------------------------

TAutoMatchObjectOwn::TAutoMatchObjectOwn(const TAutoMatchOwnValues& v)
    : TAutoMatchObject(advertMatch(v)), m_announce(v.ANNOUNCE), m_contactName(v.CONTACT_NAME),
      m_phones(v.PHONES), m_objectDate(v.OBJECT_DT), m_photo(v.IMG_PHOTO), m_hasPhoto(v.HAS_IMG_PHOTO) {
    // In adverts, the DemandType column shows the advert's OPERATION_ID through the advert offer
    // type field.
    SetField<TAutoMatchObjectOwnOfferTypeField>(TMatchColumn::DemandType, v.OPERATION_ID);
    // A single subregion and location, with the location's own name, go to the city field.
    SetField<TAutoMatchObjectCityField>(TMatchColumn::City, 
                                     v.REGION_ID, v.CITY_ID, v.SUBREGION_ID, v.LOCATION_ID, v.LOCATION_NAME);
    SetField<TAutoMatchObjectMultiDistrictsField>(TMatchColumn::District, v.CITY_ID, v.DISTRICT_IDS);
    SetField<TAutoMatchObjectMultiSubDistrictsField>(TMatchColumn::SubDistrict, v.CITY_ID, v.DISTRICT_IDS);
    // Adverts have no address note, so that slot gets an empty string.
    SetField<TAutoMatchObjectAddressField>(TMatchColumn::Address, v.CITY_ID, v.STREET_ID, v.STREET_NAME, v.BUILDING_NUM,
                                                       v.CORPUS, QString());
    // The currency is the fixed advert one, and PRICE is passed again in the slot offers fill with
    // their rouble value.
    SetField<TAutoMatchObjectPriceField>(TMatchColumn::Price, 
                                      v.REF_CITY_ID, v.PRICE, OwnAdvertUnits::PriceCurrency, v.PRICE);
    // Rent uses the fixed advert currency and RENT_RUR, with the same flat or commercial choice as
    // offers.
    if (livingRent(v.MATCH_DATA_CLASS))
        SetField<TAutoMatchObjectFlatRentField>(TMatchColumn::Rent, v.REF_CITY_ID, v.RENT,
                                                OwnAdvertUnits::RentCurrency, v.RENT_PERIOD_ID, v.RENT_RUR);
    else
        SetField<TAutoMatchObjectCommerceRentField>(TMatchColumn::Rent, v.REF_CITY_ID, v.RENT,
                                                    OwnAdvertUnits::RentCurrency, v.RENT_PERIOD_ID, v.RENT_RUR);
}

// Starts from the contact name and appends the formatted phones with ", " through AppendDelimited.
QString TAutoMatchObjectOwn::GetContactStr() const {
    QString text = m_contactName;
    AppendDelimited(text, GetPhones(), QStringLiteral(", "));
    return text;
}

// Formats the raw "|"-separated PHONES string on each call; nothing formatted is stored.
QString TAutoMatchObjectOwn::GetPhones() const {
    return FormatPhoneList(m_phones);
}

TAutoMatchObjectOwnFlat::TAutoMatchObjectOwnFlat(const TAutoMatchOwnFlatValues& v)
    : TAutoMatchObjectOwn(v), m_withFurniture(v.WITH_FURNITURE),
      m_withHouseholdTechnique(v.WITH_HOUSEHOLD_TECHNIQUE) {
    // Adverts have no joint-room text, so the room field gets an empty string there.
    SetField<TAutoMatchObjectRoomCountField>(TMatchColumn::RoomCount, 
                                          v.ROOM_COUNT, v.ROOM_COUNT_TOTAL, QString(), v.IN_COMMUNAL);
    SetField<TAutoMatchObjectFlatSquareField>(TMatchColumn::Square, v.SQUARE_HOUSE, v.SQUARE_LIVING, v.SQUARE_KITCHEN);
    SetField<TAutoMatchObjectFlatFloorField>(TMatchColumn::Floor, v.OBJECT_FLOOR, v.BUILDING_FLOOR);
    // As with the full price, PRICE_M2 fills both the amount slot and the rouble slot.
    SetField<TAutoMatchObjectPriceField>(TMatchColumn::PriceM2, v.REF_CITY_ID, v.PRICE_M2, OwnAdvertUnits::PriceCurrency,
                                                     v.PRICE_M2);
}

// An advert only has a flag, so the column shows a fixed caption when it is set and empty text
// otherwise. Offers pass id lists instead.
QString TAutoMatchObjectOwnFlat::GetFurniture() const {
    return m_withFurniture ? QStringLiteral("Мебель") : QString();
}

QString TAutoMatchObjectOwnFlat::GetHouseholdTechnique() const {
    return m_withHouseholdTechnique ? QStringLiteral("Бытовая техника") : QString();
}

TAutoMatchObjectOwnHouse::TAutoMatchObjectOwnHouse(const TAutoMatchOwnHouseValues& v)
    : TAutoMatchObjectOwn(v), m_squareHouse(v.SQUARE_HOUSE) {
    // Same empty room slots as an offered house.
    SetField<TAutoMatchObjectRoomCountField>(TMatchColumn::RoomCount, v.ROOM_COUNT, 0, QString(), false);
    // The ground unit is fixed, and SQUARE_GROUND fills the slot that offers fill with
    // SQUARE_GROUND_M2.
    SetField<TAutoMatchObjectSquareGroundField>(TMatchColumn::SquareGround, v.REF_CITY_ID, v.SQUARE_GROUND,
                                                            OwnAdvertUnits::GroundUnit, v.SQUARE_GROUND);
}

QString TAutoMatchObjectOwnHouse::GetSquareText() const {
    return MatchNumberText(m_squareHouse);
}

TAutoMatchObjectOwnLand::TAutoMatchObjectOwnLand(const TAutoMatchOwnLandValues& v) : TAutoMatchObjectOwn(v) {
    SetField<TAutoMatchObjectSquareGroundField>(TMatchColumn::SquareGround, v.REF_CITY_ID, v.SQUARE_GROUND,
                                                            OwnAdvertUnits::GroundUnit, v.SQUARE_GROUND);
}

// No square field is registered; the area column comes from m_squareHouse through GetSquareText.
// Rent per metre is a single amount in the fixed advert currency.
TAutoMatchObjectOwnCommerce::TAutoMatchObjectOwnCommerce(const TAutoMatchOwnCommerceValues& v)
    : TAutoMatchObjectOwn(v), m_squareHouse(v.SQUARE_HOUSE) {
    SetField<TAutoMatchObjectPurposeField>(TMatchColumn::ObjectType, v.REF_CITY_ID, v.PURPOSE_IDS);
    SetField<TAutoMatchObjectPriceField>(TMatchColumn::PriceM2, v.REF_CITY_ID, v.PRICE_M2, OwnAdvertUnits::PriceCurrency,
                                                     v.PRICE_M2);
    SetField<TAutoMatchObjectCommerceRentField>(TMatchColumn::RentM2, 
                 v.REF_CITY_ID, v.RENT_M2, OwnAdvertUnits::RentCurrency, v.RENT_PERIOD_ID, v.RENT_M2_RUR);
}

QString TAutoMatchObjectOwnCommerce::GetSquareText() const {
    return MatchNumberText(m_squareHouse);
}
