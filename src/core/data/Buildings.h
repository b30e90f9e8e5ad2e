#pragma once

#include <QString>

namespace fb {
class Query;
}

// The key of a building scheme and of its window: where the building stands.
struct TBuildingAddress {
    int REGION_ID = 0;
    int SUBREGION_ID = 0;
    int CITY_ID = 0;     // 0 when the locality is not a city
    int LOCATION_ID = 0; // 0 when the locality is only named
    QString LOCATION_NAME;
    int STREET_ID = 0; // 0 when the street is only named
    QString STREET_NAME;
    int BUILDING_NUM = 0; // 0 when none
    QString CORPUS;
};

TBuildingAddress MakeBuildingAddress(int regionId, int subregionId, int cityId, int locationId,
                                     const QString& locationName, int streetId, const QString& streetName,
                                     int buildingNum, const QString& corpus);
// "<locality>, <street>, <number><corpus>"; the number is left out when 0.
QString BuildingAddressText(const TBuildingAddress& address);

// The WHERE conditions that find the rows of an address: region and sub-region, the locality
// by its ids or else (without ids) by its name, the street by its id or else by its name, the
// building number and corpus; every value a parameter named like its column. A street known
// only by name matches flats stored without a street id, but a scheme row (schemeRow) by the
// name alone, whatever its id.
QString BuildingAddressWhere(const TBuildingAddress& address, bool schemeRow);
// Binds the parameters of those conditions.
void BindBuildingAddress(fb::Query& q, const TBuildingAddress& address);

// What the address book stores of one building (ADDRESS3.PARAMS); 0 for what it does not say.
struct TBuildingParams {
    int FLAT_TYPE_ID = 0;           // 41
    int BUILDING_MATERIAL_ID = 0;   // 43
    int FLOOR_COUNT = 0;            // 1999
    double CEILING_HEIGHT = 0;      // 1998
    int DISTRICT_ID = 0;            // 1004
    int METRO_ID = 0;               // 1005
    int MICRO_DISTRICT_ID = 0;      // 1012
    int LIVE_COMPLEX_ID = 0;        // 1013
    int TRADE_OFFICE_CENTER_ID = 0; // 1014
    int GARAGE_COOPERATIVE_ID = 0;  // 1015
    int LAND_COOPERATIVE_ID = 0;    // 1016
    int DEVELOPER_ID = 0;           // 1021
    double LATITUDE = 0;            // 1997, with the longitude
    double LONGITUDE = 0;

    bool operator==(const TBuildingParams&) const = default;
};
