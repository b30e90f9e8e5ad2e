/*
 * Builds a building's address key, its display text, and the SQL conditions with matching
 * parameters that find its rows. BuildingAddressWhere and BindBuildingAddress pick their branches
 * from the same ids, so each placeholder in the text gets a bound value. Both must therefore be
 * called with the same address.
 */
#include "core/data/Buildings.h"

#include "firebird/Query.h"

TBuildingAddress MakeBuildingAddress(int regionId, int subregionId, int cityId, int locationId,
                                     const QString& locationName, int streetId, const QString& streetName,
                                     int buildingNum, const QString& corpus) {
    TBuildingAddress a;
    a.REGION_ID = regionId;
    a.SUBREGION_ID = subregionId;
    a.CITY_ID = cityId;
    a.LOCATION_ID = locationId;
    a.LOCATION_NAME = locationName;
    a.STREET_ID = streetId;
    a.STREET_NAME = streetName;
    a.BUILDING_NUM = buildingNum;
    a.CORPUS = corpus;
    return a;
}

QString BuildingAddressText(const TBuildingAddress& address) {
    // Example: number 12 with corpus "B" gives "Town, Street, 12B", and number 0 gives "Town,
    // Street, B".
    const QString number = address.BUILDING_NUM != 0 ? QString::number(address.BUILDING_NUM) : QString();
    return address.LOCATION_NAME + QStringLiteral(", ") + address.STREET_NAME + QStringLiteral(", ") +
           number + address.CORPUS;
}

namespace {

// Either id being set selects matching by ids. City 5 with location 0 then requires LOCATION_ID=0,
// and the name is used only when both ids are 0.
bool hasLocalityIds(const TBuildingAddress& a) {
    return a.CITY_ID != 0 || a.LOCATION_ID != 0;
}

} // namespace

// Names are compared case-insensitively through LOWER on both sides. The building number and
// corpus must match exactly.
QString BuildingAddressWhere(const TBuildingAddress& address, bool schemeRow) {
    const QString locality =
        hasLocalityIds(address)
            ? QStringLiteral("(CITY_ID=:CITY_ID and LOCATION_ID=:LOCATION_ID)")
            : QStringLiteral("(CITY_ID=0 and LOCATION_ID=0 and LOWER(LOCATION_NAME)=LOWER(:LOCATION_NAME))");
    QString street;
    if (address.STREET_ID != 0)
        street = QStringLiteral("(STREET_ID=:STREET_ID)");
    else if (schemeRow)
        street = QStringLiteral("(LOWER(STREET_NAME)=LOWER(:STREET_NAME))");
    else
        street = QStringLiteral("(STREET_ID=0 and LOWER(STREET_NAME)=LOWER(:STREET_NAME))");
    return QStringLiteral("REGION_ID=:REGION_ID and SUBREGION_ID=:SUBREGION_ID and ") + locality +
           QStringLiteral(" and ") + street +
           QStringLiteral(" and BUILDING_NUM=:BUILDING_NUM and CORPUS=:CORPUS");
}

// Binds only the parameters the matching text contains. An id of 0 switches both functions to the
// name.
void BindBuildingAddress(fb::Query& q, const TBuildingAddress& a) {
    q.setParam(QStringLiteral("REGION_ID"), a.REGION_ID);
    q.setParam(QStringLiteral("SUBREGION_ID"), a.SUBREGION_ID);
    if (hasLocalityIds(a)) {
        q.setParam(QStringLiteral("CITY_ID"), a.CITY_ID);
        q.setParam(QStringLiteral("LOCATION_ID"), a.LOCATION_ID);
    } else {
        q.setParam(QStringLiteral("LOCATION_NAME"), a.LOCATION_NAME);
    }
    if (a.STREET_ID != 0)
        q.setParam(QStringLiteral("STREET_ID"), a.STREET_ID);
    else
        q.setParam(QStringLiteral("STREET_NAME"), a.STREET_NAME);
    q.setParam(QStringLiteral("BUILDING_NUM"), a.BUILDING_NUM);
    q.setParam(QStringLiteral("CORPUS"), a.CORPUS);
}
