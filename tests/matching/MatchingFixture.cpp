/*
 * Builds the shared data for the matching tests. TestReferences fills a reference list by hand
 * with three localities and one street, and installs it as the global instance for as long as the
 * object lives. FullDemand returns the column and text pairs of a demand with every wish filled:
 * location and activity columns common to all classes, followed by the columns of the given data
 * class. A test usually adjusts that vector with SetValue and then turns it into a
 * TObjectParamList with ParamsOf, or with ParamsWithout when one parameter must be missing.
 */
#include "MatchingFixture.h"

#include <cstring>

TestReferences::TestReferences() {
    // Localities hang off the region and streets off the city. Each item's NAME is the name with "
    // с." appended, while EXTRA[3] holds the bare name: id 9 gets NAME "Сосны с." and EXTRA[3]
    // "Сосны".
    TReference* localities = m_list.AddReference(kRegionId, RefKind::Localities, 0);
    // The middle name contains a single quote, which an SQL string literal has to double.
    const std::pair<int, const char*> places[] = {{5, "Луговое"}, {8, "Д'Артаньяново"}, {9, "Сосны"}};
    for (const auto& [id, name] : places) {
        TReferenceItem* e = localities->Add();
        e->ID = id;
        e->NAME = QString::fromUtf8(name) + QStringLiteral(" с.");
        e->EXTRA[3] = QString::fromUtf8(name);
    }
    // The street is stored the same way: NAME carries the suffix " ул." and VAL holds the bare
    // "Ленина".
    TReference* streets = m_list.AddReference(kCityId, RefKind::Streets, 0);
    TReferenceItem* street = streets->Add();
    street->ID = 7;
    street->NAME = QStringLiteral("Ленина ул.");
    street->VAL = QStringLiteral("Ленина");
    // This is installed only after both books are filled. m_list is a member, so the pointer is
    // valid only while this object lives.
    TReferenceList::setInstance(&m_list);
}

TestReferences::~TestReferences() {
    // Clearing the global instance keeps later code from reaching a list that is destroyed
    // together with this object.
    TReferenceList::setInstance(nullptr);
}

// Multi-valued columns join their ids with '|', as in "5|9", and carry quoted = true. A data class
// without a case below gets only the common columns.
std::vector<FixtureValue> FullDemand(DataClass dataClass) {
    std::vector<FixtureValue> v = {
        {"ACTIVE_SALE", "1"},
        {"ACTIVE_RENT", "1"},
        {"STATE_NPP", "3"},
        {"REGION_ID", QString::number(kRegionId)},
        {"SUBREGION_IDS", "11|12", true},
        {"CITY_ID", QString::number(kCityId)},
        {"LOCATION_IDS", "5|9", true},
        {"STREET_IDS", "7", true},
        {"DISTRICT_IDS", "12|15", true},
        {"METRO_IDS", "3", true},
        {"GEO_COORDINATES", "55.1,37.2;55.9,38.0", true},
    };
    // Appending at the end keeps the common columns first and the class columns in the order they
    // are listed.
    const auto add = [&v](std::initializer_list<FixtureValue> more) { v.insert(v.end(), more); };
    switch (dataClass) {
    case DC_COMMERCE_DEMAND:
        // Commerce has single values for the full and per-m² price and rent. The other classes
        // give MIN/MAX pairs instead.
        add({{"BUILDING_NUM", "10"},
             {"CORPUS", "2'А", true},
             {"PURPOSE_IDS", "7|1008", true},
             {"SQUARE_HOUSE_MIN", "100"},
             {"SQUARE_HOUSE_MAX", "200"},
             {"SQUARE_GROUND_M2_MIN", "500"},
             {"SQUARE_GROUND_M2_MAX", "1000"},
             {"PRICE_FULL_RUR", "5000000"},
             {"PRICE_M2_RUR", "50000"},
             {"RENT_FULL_RUR", "100000"},
             {"RENT_M2_RUR", "1000"}});
        break;
    case DC_FLAT_DEMAND:
        // The room flags select 1, 2 and 5 rooms, because ROOM_COUNT_3 and ROOM_COUNT_4 are "0".
        add({{"BUILDING_NUM", "10"},
             {"CORPUS", "2'А", true},
             {"NEW_BUILDING", "1"},
             {"NOT_NEW_BUILDING", "1"},
             {"DELIVERY_YEAR", "2026"},
             {"DELIVERY_QUARTER", "2"},
             {"ROOM_COUNT_1", "1"},
             {"ROOM_COUNT_2", "1"},
             {"ROOM_COUNT_3", "0"},
             {"ROOM_COUNT_4", "0"},
             {"ROOM_COUNT_5", "1"},
             {"IN_COMMUNAL", "1"},
             {"NOT_IN_COMMUNAL", "1"},
             {"FLAT_TYPE_IDS", "41|42", true},
             {"OBJECT_FLOOR", "9"},
             {"OBJECT_FLOOR_LIMIT_ID", "1342"},
             {"BUILDING_FLOOR_MIN", "5"},
             {"BUILDING_FLOOR_MAX", "16"},
             {"SQUARE_HOUSE_MIN", "40"},
             {"SQUARE_HOUSE_MAX", "60.5"},
             {"SQUARE_LIVING_MIN", "20"},
             {"SQUARE_LIVING_MAX", "30"},
             {"SQUARE_KITCHEN_MIN", "8"},
             {"SQUARE_KITCHEN_MAX", "12"},
             {"BALCONY_WANT_ID", "1194"},
             {"PRICE_FULL_MIN_RUR", "3000000"},
             {"PRICE_FULL_MAX_RUR", "5000000"},
             {"RENT_FULL_MIN_RUR", "20000"},
             {"RENT_FULL_MAX_RUR", "30000"}});
        break;
    case DC_HOUSE_DEMAND:
        add({{"HOUSE_TYPE_IDS", "21|22", true},
             {"ROOM_COUNT_MIN", "3"},
             {"ROOM_COUNT_MAX", "6"},
             {"SQUARE_HOUSE_MIN", "100"},
             {"SQUARE_HOUSE_MAX", "200"},
             {"SQUARE_LIVING_MIN", "50"},
             {"SQUARE_LIVING_MAX", "120"},
             {"PRICE_FULL_MIN_RUR", "5000000"},
             {"PRICE_FULL_MAX_RUR", "9000000"},
             {"RENT_FULL_MIN_RUR", "50000"},
             {"RENT_FULL_MAX_RUR", "80000"}});
        break;
    case DC_GARAGE_DEMAND:
        add({{"GARAGE_TYPE_IDS", "31", true},
             {"PLACING_TYPE_IDS", "32|33", true},
             {"SIZE_X", "3"},
             {"SIZE_Y", "6"},
             {"SIZE_Z", "2.5"},
             {"SQUARE", "18"},
             {"GATE_HEIGHT", "2.2"},
             {"GATE_WIDTH", "2.5"},
             {"CAR_COUNT_MIN", "1"},
             {"CAR_COUNT_MAX", "2"},
             {"PRICE_FULL_MIN_RUR", "500000"},
             {"PRICE_FULL_MAX_RUR", "800000"},
             {"RENT_FULL_MIN_RUR", "5000"},
             {"RENT_FULL_MAX_RUR", "8000"}});
        break;
    case DC_LAND_DEMAND:
        add({{"LAND_TYPE_IDS", "51|52", true},
             {"SQUARE_GROUND_M2_MIN", "600"},
             {"SQUARE_GROUND_M2_MAX", "1500"},
             {"PRICE_FULL_MIN_RUR", "1000000"},
             {"PRICE_FULL_MAX_RUR", "2000000"},
             {"RENT_FULL_MIN_RUR", "10000"},
             {"RENT_FULL_MAX_RUR", "20000"}});
        break;
    default:
        break;
    }
    return v;
}

TObjectParamList ParamsOf(const std::vector<FixtureValue>& values) {
    // strcmp against "" is non-zero for any non-empty name, and every column here is non-empty, so
    // nothing is dropped.
    return ParamsWithout(values, "");
}

TObjectParamList ParamsWithout(const std::vector<FixtureValue>& values, const char* column) {
    TObjectParamList list;
    // Names are compared by content, not by pointer, and every entry with that name is skipped.
    // Only the name and text go into the list; the quoted flag does not.
    for (const FixtureValue& value : values)
        if (std::strcmp(value.column, column) != 0)
            list.Add(QLatin1String(value.column), value.text);
    return list;
}

void SetValue(std::vector<FixtureValue>& values, const char* column, const QString& text) {
    // Only the first entry with that name is changed. If there is none, a new entry is appended
    // with quoted left false.
    for (FixtureValue& value : values)
        if (std::strcmp(value.column, column) == 0) {
            value.text = text;
            return;
        }
    values.push_back({column, text});
}
