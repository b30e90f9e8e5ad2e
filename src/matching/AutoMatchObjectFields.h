#pragma once

// The cells of a match row: each field is built once from values already read and renders
// its display text and the number its column sorts by every time the grid asks.

#include <QString>

#include <memory>

// Book kinds that the match-row fields look up.
namespace MatchRefKind {
constexpr int Purposes = 1;
constexpr int PriceCurrencies = 31;
constexpr int CommerceRentPeriods = 32;
constexpr int GroundUnits = 33;
constexpr int RentCurrencies = 34;
constexpr int BuildingMaterials = 43;
constexpr int LivingRentPeriods = 44;
constexpr int GarageTypes = 77;
constexpr int LandTypes = 94;
constexpr int Furniture = 111;
constexpr int HouseholdTechnique = 112;
} // namespace MatchRefKind

// A number as the match cells show it: at most two decimals.
QString MatchNumberText(double value);

class TAutoMatchObjectField {
public:
    virtual ~TAutoMatchObjectField() = default;
    // Both raise EAbstractError where a class does not render or sort.
    virtual QString GetText() const;
    virtual double GetValue() const;
};

// Base classes ------------------------------------------------------------------------

// The attribute of one entry; empty for an id of 0 or less or one the book lacks.
class TAutoMatchObjectReferenceField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectReferenceField(int city, int kind, int id, quint8 attribute);
    QString GetText() const override;
    double GetValue() const override { return 0; }

protected:
    int m_city;
    int m_kind;
    qint64 m_id;
    quint8 m_attribute;
};

// The attributes of a "|"-list of entries joined by ", ", cut at the maximum length.
class TAutoMatchObjectMultiValReferenceField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectMultiValReferenceField(int city, int kind, const QString& ids, int maxLength,
                                           quint8 attribute);
    QString GetText() const override;
    double GetValue() const override { return 0; }

private:
    int m_city;
    int m_kind;
    QString m_ids;
    int m_maxLength;
    quint8 m_attribute;
};

// The number and the unit's name after a no-break space; empty for 0.
class TAutoMatchObjectFieldWithUnit : public TAutoMatchObjectField {
public:
    TAutoMatchObjectFieldWithUnit(int city, double value, int unitKind, int unitId, double sortValue);
    QString GetText() const override;
    double GetValue() const override { return m_sortValue; }

protected:
    int m_city;
    double m_value;
    int m_unitKind;
    int m_unitId;
    double m_sortValue;
};

class TAutoMatchObjectFieldWith2Unit : public TAutoMatchObjectFieldWithUnit {
public:
    TAutoMatchObjectFieldWith2Unit(int city, double value, int unitKind, int unitId, double sortValue,
                                   int unit2Kind, int unit2Id);
    QString GetText() const override;

private:
    int m_unit2Kind;
    int m_unit2Id;
};

// "от a до b", "до b", "от a" or the one number, with the unit; empty for 0-0.
class TAutoMatchObjectRangeFieldWithUnit : public TAutoMatchObjectField {
public:
    TAutoMatchObjectRangeFieldWithUnit(int city, double min, double max, int unitKind, int unitId,
                                       double sortValue);
    QString GetText() const override;
    double GetValue() const override { return m_sortValue; }

protected:
    int m_city;
    double m_min;
    double m_max;
    int m_unitKind;
    int m_unitId;
    double m_sortValue;
};

class TAutoMatchObjectRangeFieldWith2Unit : public TAutoMatchObjectRangeFieldWithUnit {
public:
    TAutoMatchObjectRangeFieldWith2Unit(int city, double min, double max, int unitKind, int unitId,
                                        double sortValue, int unit2Kind, int unit2Id);
    QString GetText() const override;

private:
    int m_unit2Kind;
    int m_unit2Id;
};

// Money -------------------------------------------------------------------------------

class TAutoMatchObjectPriceField : public TAutoMatchObjectFieldWithUnit {
public:
    TAutoMatchObjectPriceField(int city, double value, int currencyId, double sortValue);
};

class TAutoMatchObjectPriceRangeField : public TAutoMatchObjectRangeFieldWithUnit {
public:
    TAutoMatchObjectPriceRangeField(int city, double min, double max, int currencyId, double sortValue);
};

class TAutoMatchObjectRentField : public TAutoMatchObjectFieldWith2Unit {
public:
    TAutoMatchObjectRentField(int city, double value, int currencyId, int periodKind, int periodId,
                              double sortValue);
};

class TAutoMatchObjectRentRangeField : public TAutoMatchObjectRangeFieldWith2Unit {
public:
    TAutoMatchObjectRentRangeField(int city, double min, double max, int currencyId, int periodKind,
                                   int periodId, double sortValue);
};

// Rents of flats and houses: the periods of living property.
class TAutoMatchObjectFlatRentField : public TAutoMatchObjectRentField {
public:
    TAutoMatchObjectFlatRentField(int city, double value, int currencyId, int periodId, double sortValue);
};

class TAutoMatchObjectFlatRentRangeField : public TAutoMatchObjectRentRangeField {
public:
    TAutoMatchObjectFlatRentRangeField(int city, double min, double max, int currencyId, int periodId,
                                       double sortValue);
};

class TAutoMatchObjectCommerceRentField : public TAutoMatchObjectRentField {
public:
    TAutoMatchObjectCommerceRentField(int city, double value, int currencyId, int periodId, double sortValue);
};

class TAutoMatchObjectCommerceRentRangeField : public TAutoMatchObjectRentRangeField {
public:
    TAutoMatchObjectCommerceRentRangeField(int city, double min, double max, int currencyId, int periodId,
                                           double sortValue);
};

class TAutoMatchObjectSquareGroundField : public TAutoMatchObjectFieldWithUnit {
public:
    TAutoMatchObjectSquareGroundField(int city, double value, int unitId, double sortValue);
};

class TAutoMatchObjectSquareGroundRangeField : public TAutoMatchObjectRangeFieldWithUnit {
public:
    TAutoMatchObjectSquareGroundRangeField(int city, double min, double max, int unitId, double sortValue);
};

// Books -------------------------------------------------------------------------------

// The district of an entry of the districts book; the sub-district is the same entry's
// second extra attribute.
class TAutoMatchObjectDistrictField : public TAutoMatchObjectReferenceField {
public:
    TAutoMatchObjectDistrictField(int city, int districtId);
};

class TAutoMatchObjectSubDistrictField : public TAutoMatchObjectReferenceField {
public:
    TAutoMatchObjectSubDistrictField(int city, int districtId);
};

class TAutoMatchObjectMultiDistrictsField : public TAutoMatchObjectMultiValReferenceField {
public:
    TAutoMatchObjectMultiDistrictsField(int city, const QString& districtIds);
};

class TAutoMatchObjectMultiSubDistrictsField : public TAutoMatchObjectMultiValReferenceField {
public:
    TAutoMatchObjectMultiSubDistrictsField(int city, const QString& districtIds);
};

class TAutoMatchObjectBuildingMaterialField : public TAutoMatchObjectReferenceField {
public:
    TAutoMatchObjectBuildingMaterialField(int city, int materialId);
};

class TAutoMatchObjectGarageTypeField : public TAutoMatchObjectReferenceField {
public:
    TAutoMatchObjectGarageTypeField(int city, int garageTypeId);
};

class TAutoMatchObjectLandTypeField : public TAutoMatchObjectReferenceField {
public:
    TAutoMatchObjectLandTypeField(int city, int landTypeId);
};

class TAutoMatchObjectFurnitureField : public TAutoMatchObjectMultiValReferenceField {
public:
    TAutoMatchObjectFurnitureField(int city, const QString& ids);
};

class TAutoMatchObjectHouseholdTechniqueField : public TAutoMatchObjectMultiValReferenceField {
public:
    TAutoMatchObjectHouseholdTechniqueField(int city, const QString& ids);
};

class TAutoMatchObjectPurposeField : public TAutoMatchObjectMultiValReferenceField {
public:
    TAutoMatchObjectPurposeField(int city, const QString& ids);
};

// Location ----------------------------------------------------------------------------

// The city of a private advert; without a city, its locality (the book's name or the free
// name) and its sub-region.
class TAutoMatchObjectCityField : public TAutoMatchObjectReferenceField {
public:
    TAutoMatchObjectCityField(int regionId, int cityId, int subregionId, int locationId,
                              const QString& locationName);
    QString GetText() const override;

private:
    std::unique_ptr<TAutoMatchObjectReferenceField> m_location;
    std::unique_ptr<TAutoMatchObjectReferenceField> m_subregion;
    QString m_locationName;
};

// The city of a demand; without a city, the wanted localities and sub-regions, each cut at
// 60 characters.
class TAutoMatchObjectDemandCityField : public TAutoMatchObjectReferenceField {
public:
    TAutoMatchObjectDemandCityField(int regionId, int cityId, const QString& locationIds,
                                    const QString& subregionIds);
    QString GetText() const override;

private:
    std::unique_ptr<TAutoMatchObjectMultiValReferenceField> m_locations;
    std::unique_ptr<TAutoMatchObjectMultiValReferenceField> m_subregions;
};

// Street (the book's or the free name), house with corpus and the note, joined by ", ".
class TAutoMatchObjectAddressField : public TAutoMatchObjectReferenceField {
public:
    TAutoMatchObjectAddressField(int city, int streetId, const QString& streetName, int houseNum,
                                 const QString& corpus, const QString& addressNote);
    QString GetText() const override;

private:
    QString m_streetName;
    int m_houseNum;
    QString m_corpus;
    QString m_addressNote;
};

// Rooms, areas, floors, kinds ---------------------------------------------------------

class TAutoMatchObjectRoomCountField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectRoomCountField(int roomCount, int totalRoomCount, const QString& togetherRooms,
                                   bool inCommunal);
    QString GetText() const override;
    double GetValue() const override { return m_roomCount; }

private:
    int m_roomCount;
    int m_totalRoomCount;
    QString m_togetherRooms;
    bool m_inCommunal;
};

// The wanted room counts of a demand; sorts by the smallest one wanted (0 for none).
class TAutoMatchObjectDemandRoomCountField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectDemandRoomCountField(bool room1, bool room2, bool room3, bool room4, bool room5,
                                         bool onlyCommunal, bool notInCommunal);
    QString GetText() const override;
    double GetValue() const override;

private:
    bool m_rooms[5];
    bool m_onlyCommunal;
    bool m_notInCommunal;
};

class TAutoMatchObjectFlatSquareField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectFlatSquareField(double total, double living, double kitchen);
    QString GetText() const override;
    double GetValue() const override { return m_total; }

private:
    double m_total;
    double m_living;
    double m_kitchen;
};

// The area of commercial premises: a range when sold in parts, else the one number.
class TAutoMatchObjectCommerceSquareHouseField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectCommerceSquareHouseField(bool isRange, double min, double max);
    QString GetText() const override;
    double GetValue() const override { return m_min; }

private:
    bool m_isRange;
    double m_min;
    double m_max;
};

class TAutoMatchObjectFlatFloorField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectFlatFloorField(int floor, int buildingFloors);
    QString GetText() const override;
    double GetValue() const override { return m_floor; }

private:
    int m_floor;
    int m_buildingFloors;
};

// Y x X x Z in metres; sorts by the garage's area.
class TAutoMatchObjectGarageSizeField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectGarageSizeField(double sizeX, double sizeY, double sizeZ, double square);
    QString GetText() const override;
    double GetValue() const override { return m_square; }

private:
    double m_sizeX;
    double m_sizeY;
    double m_sizeZ;
    double m_square;
};

class TAutoMatchObjectDemandTypeField : public TAutoMatchObjectField {
public:
    TAutoMatchObjectDemandTypeField(bool sale, bool rent, bool newBuilding, bool forCommerce, bool urgentSale,
                                    bool urgentRent);
    QString GetText() const override;

private:
    bool m_sale;
    bool m_rent;
    bool m_newBuilding;
    bool m_forCommerce;
    bool m_urgentSale;
    bool m_urgentRent;
};

// The deal of a private advert by its operation code.
class TAutoMatchObjectOwnOfferTypeField : public TAutoMatchObjectField {
public:
    explicit TAutoMatchObjectOwnOfferTypeField(quint8 operationId);
    QString GetText() const override;

private:
    quint8 m_operationId;
};
