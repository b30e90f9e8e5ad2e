#pragma once

#include "core/base/ReferenceIds.h"
#include "exchange/import/ImportContact.h"
#include "exchange/import/ImportEstate.h"

#include <functional>
#include <memory>

class TCSVReader;

// Fixed values the row parsers set.
namespace ImportIds {
constexpr int PriceCurrency = refid::PriceRouble; // also the currency of the commission amount
constexpr int RentCurrency = refid::RentRouble;
constexpr int RentPeriodMonth = refid::RentPerMonth;             // commerce, garages, land
constexpr int RentPeriodLivingMonth = refid::LivingRentPerMonth; // flats, houses
constexpr int UnitSquareMetre = refid::SquareMetre;
constexpr int UnitHundredth = refid::Sotka; // "сотка", of land
constexpr int PurposeDefault = refid::PurposeDefault;
constexpr int PurposeLand = refid::PurposeGround;
constexpr int HouseTypePrivate = refid::HousePart; // the type whose part of the house is read
} // namespace ImportIds

// Commercial property (DataClass 1).
class TImportCommerce : public TImportEstate {
public:
    using TImportEstate::TImportEstate;
    void ParseRow(const TCSVRow& row) override;

protected:
    void CreateFields() override;

private:
    void ReadPurpose();
    // The price (or rent) of the whole object and of a unit of its area, each derived from
    // the other when only one is given.
    void ReadPriceOfUnit(TImportRole fullRole, TImportRole unitRole, const char* fullKey, const char* unitKey,
                         const char* currencyKey, int currency, const char* unitIdKey, const char* dependKey);
    void ReadFloors();
    bool IsLand() const;
};

// The kinds priced as a whole: flats, houses, garages and land.
class TImportLiving : public TImportEstate {
public:
    using TImportEstate::TImportEstate;

protected:
    void AddPriceFields();
    void ReadLivingPrice();
    void ReadLivingRent(int period);
    // "total / living / kitchen" of the column into SQUARE_HOUSE, SQUARE_LIVING and
    // SQUARE_KITCHEN (at most 10 parts; ERangeError beyond).
    void ReadSquares(TImportRole role);
};

class TImportFlat : public TImportLiving {
public:
    using TImportLiving::TImportLiving;
    void ParseRow(const TCSVRow& row) override;

protected:
    void CreateFields() override;

private:
    void ReadDelivery();
    void ReadFloors();
};

class TImportHouse : public TImportLiving {
public:
    using TImportLiving::TImportLiving;
    void ParseRow(const TCSVRow& row) override;

protected:
    void CreateFields() override;
};

class TImportGarage : public TImportLiving {
public:
    using TImportLiving::TImportLiving;
    void ParseRow(const TCSVRow& row) override;

protected:
    void CreateFields() override;
};

class TImportLand : public TImportLiving {
public:
    using TImportLiving::TImportLiving;
    void ParseRow(const TCSVRow& row) override;

protected:
    void CreateFields() override;
};

// The objects of the run's kind (DataClass 1, 3, 5, 7 or 9), initialised; EInvalidArgument
// for another kind.
std::unique_ptr<TImportEstate> CreateImportEstate(const TImportColumnsEstate& columns,
                                                  const TImportRunParams& run);
// The clients of the run, initialised.
std::unique_ptr<TImportContact> CreateImportContact(const TImportColumnsEstate& columns,
                                                    const TImportRunParams& run);

// Reads the rows after the header into object and client items: the first of them is
// skipped when it is the template's description line, a row without any value is skipped,
// and each object item keeps the position of its client item. `progress`, when given, is
// told every few rows how many lines of the file are read; answering false stops the reading
// there, and the function returns false.
bool BuildImportItems(TCSVReader& reader, TImportEstate& objects, TImportContact& clients,
                      const std::function<bool(int linesRead)>& progress = {});
