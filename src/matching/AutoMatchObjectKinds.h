/*
 * Declares the value structs that loaders fill and the row classes built from them, in three
 * families: offers, demands and private adverts. Each kind's struct derives from its family's
 * struct, so it carries the shared columns plus its own. A row's constructor reads the struct once
 * and keeps as members only what its overrides answer directly. Kinds that add no columns (house
 * and garage demands, garage adverts) inherit their base constructor. Advert rows derive straight
 * from TAutoMatchObject rather than the estate base, and use the fixed units declared below.
 */
#pragma once

// The match rows of every kind: estate offers, estate demands and private adverts, each
// built from the values its builder reads (named after the columns, in reading order).

#include "core/base/ReferenceIds.h"
#include "matching/AutoMatchObject.h"

// Entries that the amounts and areas of private adverts are always given in.
namespace OwnAdvertUnits {
// The advert builders pass these in the currency and unit slots that offers and demands fill from
// their data, because advert values carry no such ids.
constexpr int PriceCurrency = refid::PriceRouble;
constexpr int RentCurrency = refid::RentRouble;
constexpr int GroundUnit = refid::Sotka;
} // namespace OwnAdvertUnits

// Offers ------------------------------------------------------------------------------

struct TAutoMatchOfferValues : TAutoMatchEstateValues {
    // REF_CITY_ID goes to the reference-book fields (price, rent, material, furniture, types).
    // CITY_ID goes to the district and address fields.
    int REF_CITY_ID = 0;
    int CITY_ID = 0;
    QDateTime OBJECT_DT;
    // The photo and its flag are kept as read and returned by the getters. Neither is derived from
    // the other.
    QImage IMG_PHOTO;
    bool HAS_IMG_PHOTO = false;
    int DISTRICT_ID = 0;
    int STREET_ID = 0;
    QString STREET_NAME;
    int BUILDING_NUM = 0;
    QString CORPUS;
    QString ADDRESS_NOTE;
    // Each amount travels with its currency id. The _RUR value goes to the last slot of the price
    // or rent field.
    double PRICE_FULL = 0;
    int PRICE_CURRENCY_ID = 0;
    double PRICE_FULL_RUR = 0;
    double RENT_FULL = 0;
    int RENT_CURRENCY_ID = 0;
    // RENT_PERIOD_ID reaches only the rent field, flat or commercial by the match data class.
    int RENT_PERIOD_ID = 0;
    double RENT_FULL_RUR = 0;
};

class TAutoMatchObjectOffer : public TAutoMatchObjectEstate {
public:
    explicit TAutoMatchObjectOffer(const TAutoMatchOfferValues& values);
    QDateTime GetObjectDate() const override { return m_objectDate; }
    QImage GetPhoto() const override { return m_photo; }
    bool GetHasPhoto() const override { return m_hasPhoto; }

private:
    QDateTime m_objectDate;
    QImage m_photo;
    bool m_hasPhoto;
};

struct TAutoMatchFlatValues : TAutoMatchOfferValues {
    int ROOM_COUNT = 0;
    int ROOM_COUNT_TOTAL = 0;
    // Free text passed as is into the room count field. Houses and adverts pass an empty string in
    // its place.
    QString TOGETHER_ROOM_COUNT;
    bool IN_COMMUNAL = false;
    double SQUARE_HOUSE = 0;
    double SQUARE_LIVING = 0;
    double SQUARE_KITCHEN = 0;
    int OBJECT_FLOOR = 0;
    int BUILDING_FLOOR = 0;
    double PRICE_M2 = 0;
    double PRICE_M2_RUR = 0;
    int BUILDING_MATERIAL_ID = 0;
    // Id lists held as text, passed with REF_CITY_ID to the furniture and household technique
    // fields. Flat adverts have plain flags instead.
    QString FURNITURE_IDS;
    QString HOUSEHOLD_TECHNIQUE_IDS;
};

class TAutoMatchObjectFlat : public TAutoMatchObjectOffer {
public:
    explicit TAutoMatchObjectFlat(const TAutoMatchFlatValues& values);
};

struct TAutoMatchHouseValues : TAutoMatchOfferValues {
    int ROOM_COUNT = 0;
    // Not given to a field: kept in m_squareHouse for the square column's text and value.
    double SQUARE_HOUSE = 0;
    double SQUARE_GROUND = 0;
    // The ground area is passed with its unit id and its value in square metres.
    int SQUARE_GROUND_UNIT_ID = 0;
    double SQUARE_GROUND_M2 = 0;
};

class TAutoMatchObjectHouse : public TAutoMatchObjectOffer {
public:
    explicit TAutoMatchObjectHouse(const TAutoMatchHouseValues& values);
    QString GetSquareText() const override;
    // The raw area; GetSquareText formats the same member.
    double GetSquareValue() const override { return m_squareHouse; }

private:
    double m_squareHouse;
};

struct TAutoMatchGarageValues : TAutoMatchOfferValues {
    int GARAGE_TYPE_ID = 0;
    // SQUARE feeds both the size field and the square column's member.
    double SQUARE = 0;
    double SIZE_X = 0;
    double SIZE_Y = 0;
    double SIZE_Z = 0;
};

class TAutoMatchObjectGarage : public TAutoMatchObjectOffer {
public:
    explicit TAutoMatchObjectGarage(const TAutoMatchGarageValues& values);
    QString GetSquareText() const override;
    double GetSquareValue() const override { return m_square; }

private:
    double m_square;
};

struct TAutoMatchLandValues : TAutoMatchOfferValues {
    int LAND_TYPE_ID = 0;
    double SQUARE_GROUND = 0;
    int SQUARE_GROUND_UNIT_ID = 0;
    double SQUARE_GROUND_M2 = 0;
};

class TAutoMatchObjectLand : public TAutoMatchObjectOffer {
public:
    explicit TAutoMatchObjectLand(const TAutoMatchLandValues& values);
};

struct TAutoMatchCommerceValues : TAutoMatchOfferValues {
    QString PURPOSE_IDS;
    double SQUARE_HOUSE_MIN = 0;
    double SQUARE_HOUSE_MAX = 0;
    bool OFFER_PARTS = false; // sold or let in parts: areas and per-metre amounts are ranges
    // Without OFFER_PARTS, only the MIN amounts are used.
    double PRICE_M2_MIN = 0;
    double PRICE_M2_MAX = 0;
    double PRICE_M2_RUR = 0;
    double RENT_M2_MIN = 0;
    double RENT_M2_MAX = 0;
    double RENT_M2_RUR = 0;
};

class TAutoMatchObjectCommerce : public TAutoMatchObjectOffer {
public:
    explicit TAutoMatchObjectCommerce(const TAutoMatchCommerceValues& values);
};

// Demands -----------------------------------------------------------------------------

struct TAutoMatchDemandValues : TAutoMatchEstateValues {
    int REGION_ID = 0;
    int REF_CITY_ID = 0;
    int CITY_ID = 0;
    QDateTime OBJECT_DT;
    QString NOTE_WEB;
    bool ACTIVE_SALE = false;
    bool ACTIVE_RENT = false;
    bool NEW_BUILDING = false; // flat demands only
    bool FOR_COMMERCE = false; // flat demands only
    bool URGENT_SALE = false;
    bool URGENT_RENT = false;
    QString LOCATION_IDS;
    QString SUBREGION_IDS;
    // One text list feeds both the district and the subdistrict field.
    QString DISTRICT_IDS;
    double PRICE_FULL_MIN = 0;
    double PRICE_FULL_MAX = 0;
    int PRICE_CURRENCY_ID = 0;
    // Only the minimum has a rouble value; the price range field receives this one.
    double PRICE_FULL_MIN_RUR = 0;
    double RENT_FULL_MIN = 0;
    double RENT_FULL_MAX = 0;
    int RENT_CURRENCY_ID = 0;
    int RENT_PERIOD_ID = 0;
    double RENT_FULL_MIN_RUR = 0;
};

class TAutoMatchObjectDemand : public TAutoMatchObjectEstate {
public:
    explicit TAutoMatchObjectDemand(const TAutoMatchDemandValues& values);
    // A demand's description is its NOTE_WEB text.
    QString GetDescription() const override { return m_noteWeb; }
    QDateTime GetObjectDate() const override { return m_objectDate; }

private:
    QDateTime m_objectDate;
    QString m_noteWeb;
};

struct TAutoMatchFlatDemandValues : TAutoMatchDemandValues {
    bool ROOM_COUNT_1 = false;
    bool ROOM_COUNT_2 = false;
    bool ROOM_COUNT_3 = false;
    bool ROOM_COUNT_4 = false;
    bool ROOM_COUNT_5 = false;
    bool IN_COMMUNAL = false;
    bool NOT_IN_COMMUNAL = false;
};

class TAutoMatchObjectFlatDemand : public TAutoMatchObjectDemand {
public:
    explicit TAutoMatchObjectFlatDemand(const TAutoMatchFlatDemandValues& values);
};

// Adds no columns; builds from plain TAutoMatchDemandValues through the inherited constructor.
class TAutoMatchObjectHouseDemand : public TAutoMatchObjectDemand {
public:
    using TAutoMatchObjectDemand::TAutoMatchObjectDemand;
};

class TAutoMatchObjectGarageDemand : public TAutoMatchObjectDemand {
public:
    using TAutoMatchObjectDemand::TAutoMatchObjectDemand;
};

struct TAutoMatchLandDemandValues : TAutoMatchDemandValues {
    double SQUARE_GROUND_MIN = 0;
    double SQUARE_GROUND_MAX = 0;
    int SQUARE_GROUND_UNIT_ID = 0;
    // The lower bound in square metres, passed alongside the range and its unit.
    double SQUARE_GROUND_M2_MIN = 0;
};

class TAutoMatchObjectLandDemand : public TAutoMatchObjectDemand {
public:
    explicit TAutoMatchObjectLandDemand(const TAutoMatchLandDemandValues& values);
};

struct TAutoMatchCommerceDemandValues : TAutoMatchDemandValues {
    // A commercial demand names one price and one rent: shown as "up to" that amount and
    // sorted by its value in roubles.
    void SetPriceAndRent(double priceFull, double priceFullRur, double rentFull, double rentFullRur) {
        PRICE_FULL_MIN = 0;
        PRICE_FULL_MAX = priceFull;
        PRICE_FULL_MIN_RUR = priceFullRur;
        PRICE_FULL_RUR = priceFullRur;
        RENT_FULL_MIN = 0;
        RENT_FULL_MAX = rentFull;
        RENT_FULL_MIN_RUR = rentFullRur;
        RENT_FULL_RUR = rentFullRur;
    }

    // Copied by the constructor into m_priceFullRur and m_rentFullRur, which GetPriceValue and
    // GetRentValue return.
    double PRICE_FULL_RUR = 0;
    double RENT_FULL_RUR = 0;
    QString PURPOSE_IDS;
    double SQUARE_HOUSE_MIN = 0;
    double SQUARE_HOUSE_MAX = 0;
};

class TAutoMatchObjectCommerceDemand : public TAutoMatchObjectDemand {
public:
    explicit TAutoMatchObjectCommerceDemand(const TAutoMatchCommerceDemandValues& values);
    // These overrides make sorting use the rouble amounts set here, not anything derived from the
    // range fields.
    double GetPriceValue() const override { return m_priceFullRur; }
    double GetRentValue() const override { return m_rentFullRur; }

private:
    double m_priceFullRur;
    double m_rentFullRur;
};

// Private adverts ---------------------------------------------------------------------

struct TAutoMatchOwnValues : TAutoMatchObjectValues {
    QString ANNOUNCE;
    QString CONTACT_NAME;
    QString PHONES; // numbers separated by "|"
    int REGION_ID = 0;
    int REF_CITY_ID = 0;
    int CITY_ID = 0;
    int SUBREGION_ID = 0;
    int LOCATION_ID = 0;
    QString LOCATION_NAME;
    QDateTime OBJECT_DT;
    // Passed to the advert offer type field that fills the DemandType column.
    quint8 OPERATION_ID = 0;
    QImage IMG_PHOTO;
    bool HAS_IMG_PHOTO = false;
    QString DISTRICT_IDS;
    int STREET_ID = 0;
    QString STREET_NAME;
    int BUILDING_NUM = 0;
    QString CORPUS;
    // PRICE is in the fixed advert currency and doubles as its rouble value. RENT has its own
    // RENT_RUR.
    double PRICE = 0;
    double RENT = 0;
    int RENT_PERIOD_ID = 0;
    double RENT_RUR = 0;
};

// An advert has no agency, agent or e-mail; it is never published to multi-listing.
class TAutoMatchObjectOwn : public TAutoMatchObject {
public:
    explicit TAutoMatchObjectOwn(const TAutoMatchOwnValues& values);
    QString GetDescription() const override { return m_announce; }
    QString GetContactStr() const override;
    QString GetPhones() const override;
    // GetContact and GetContactName both give the name alone; GetContactStr adds the phones.
    QString GetContact() const override { return m_contactName; }
    QString GetContactName() const override { return m_contactName; }
    QDateTime GetObjectDate() const override { return m_objectDate; }
    QImage GetPhoto() const override { return m_photo; }
    bool GetHasPhoto() const override { return m_hasPhoto; }

private:
    QString m_announce;
    QString m_contactName;
    QString m_phones;
    QDateTime m_objectDate;
    QImage m_photo;
    bool m_hasPhoto;
};

struct TAutoMatchOwnFlatValues : TAutoMatchOwnValues {
    int ROOM_COUNT = 0;
    int ROOM_COUNT_TOTAL = 0;
    bool IN_COMMUNAL = false;
    double SQUARE_HOUSE = 0;
    double SQUARE_LIVING = 0;
    double SQUARE_KITCHEN = 0;
    int OBJECT_FLOOR = 0;
    int BUILDING_FLOOR = 0;
    double PRICE_M2 = 0;
    // Only flags: the row shows a fixed caption for each one set.
    bool WITH_FURNITURE = false;
    bool WITH_HOUSEHOLD_TECHNIQUE = false;
};

class TAutoMatchObjectOwnFlat : public TAutoMatchObjectOwn {
public:
    explicit TAutoMatchObjectOwnFlat(const TAutoMatchOwnFlatValues& values);
    QString GetFurniture() const override;
    QString GetHouseholdTechnique() const override;

private:
    bool m_withFurniture;
    bool m_withHouseholdTechnique;
};

struct TAutoMatchOwnHouseValues : TAutoMatchOwnValues {
    int ROOM_COUNT = 0;
    double SQUARE_HOUSE = 0;
    // SQUARE_GROUND is in the fixed advert ground unit. SQUARE_HOUSE is kept for the square
    // column.
    double SQUARE_GROUND = 0;
};

class TAutoMatchObjectOwnHouse : public TAutoMatchObjectOwn {
public:
    explicit TAutoMatchObjectOwnHouse(const TAutoMatchOwnHouseValues& values);
    QString GetSquareText() const override;
    double GetSquareValue() const override { return m_squareHouse; }

private:
    double m_squareHouse;
};

// A garage advert adds no columns and builds from plain TAutoMatchOwnValues.
class TAutoMatchObjectOwnGarage : public TAutoMatchObjectOwn {
public:
    using TAutoMatchObjectOwn::TAutoMatchObjectOwn;
};

struct TAutoMatchOwnLandValues : TAutoMatchOwnValues {
    double SQUARE_GROUND = 0;
};

class TAutoMatchObjectOwnLand : public TAutoMatchObjectOwn {
public:
    explicit TAutoMatchObjectOwnLand(const TAutoMatchOwnLandValues& values);
};

struct TAutoMatchOwnCommerceValues : TAutoMatchOwnValues {
    // PURPOSE_IDS feeds the ObjectType column. PRICE_M2 and RENT_M2 are single amounts in the
    // fixed currencies.
    QString PURPOSE_IDS;
    double SQUARE_HOUSE = 0;
    double PRICE_M2 = 0;
    double RENT_M2 = 0;
    double RENT_M2_RUR = 0;
};

class TAutoMatchObjectOwnCommerce : public TAutoMatchObjectOwn {
public:
    explicit TAutoMatchObjectOwnCommerce(const TAutoMatchOwnCommerceValues& values);
    QString GetSquareText() const override;
    // The area for sorting; a commercial advert has no square field, only this member.
    double GetSquareValue() const override { return m_squareHouse; }

private:
    double m_squareHouse;
};
