/*
 * Builds the address and location texts of offer and demand rows: street and building, locality,
 * district, sub-region and region, map addresses, city chains and coordinates. The texts come from
 * reference books keyed by the row's REGION_ID, with free-text columns as a fallback where a
 * reference id is zero or its name is empty. Publication visibility is checked field by field
 * through IsFieldVisible. The program setting for the simplified address mode, read again on each
 * call, cuts most texts down to the address note and district. The anonymous helpers append parts
 * in a fixed order with Join, so the order of calls in each getter sets the order of parts in the
 * output.
 */
#include "core/data/ProgramSettings.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/fieldtexts/FieldTextsInternal.h"

#include <array>
#include <utility>

using namespace FieldTextsInternal;

namespace {

// A row whose description equals this text is shown with every field visible on the map address.
const QString kAll = QStringLiteral("ALL");

bool simplified() {
    return ProgramSettings().SimplifiedAddressMode;
}

// Abbreviations of locality types and the words they stand for, asked in this order.
const std::array<std::pair<QString, QString>, 10>& localityTypes() {
    // Entries are tried in this order, and the first whose abbreviation ends the name wins.
    static const std::array<std::pair<QString, QString>, 10> types{{
        {QStringLiteral("дп"), QStringLiteral("дачный поселок")},
        {QStringLiteral("д."), QStringLiteral("деревня")},
        {QStringLiteral("п."), QStringLiteral("поселок")},
        {QStringLiteral("пгт"), QStringLiteral("поселок городского типа")},
        {QStringLiteral("рп"), QStringLiteral("рабочий поселок")},
        {QStringLiteral("с."), QStringLiteral("село")},
        {QStringLiteral("с/п"), QStringLiteral("сельское поселенение")},
        {QStringLiteral("с/с"), QStringLiteral("сельсовет")},
        {QStringLiteral("х."), QStringLiteral("хутор")},
        {QStringLiteral("ст."), QStringLiteral("станция")},
    }};
    return types;
}

QString streetName(const TFieldRow& row) {
    return GetRefFieldName(row, RefKind::Streets, QStringLiteral("STREET_ID"));
}

QString districtName(const TFieldRow& row) {
    return GetRefFieldName(row, RefKind::Districts, QStringLiteral("DISTRICT_ID"));
}

qint64 buildingNum(const TFieldRow& row) {
    return row.Int(QStringLiteral("BUILDING_NUM"));
}

// The street part of an offer's location: the street of the book, else the free-text
// street; nothing at all while the level hides the street.
void appendStreet(QString& text, const TFieldRow& row) {
    // When the street is hidden, neither the reference name nor the free-text STREET_NAME is
    // added.
    if (!IsFieldVisible(row, QStringLiteral("STREET_ID")))
        return;
    Join(text, streetName(row));
    if (text.isEmpty())
        text = row.Text(QStringLiteral("STREET_NAME"));
}

// The building number with its corpus written straight after it.
void appendBuilding(QString& text, const TFieldRow& row) {
    Join(text, IntText(buildingNum(row)));
    // The corpus goes straight after the number with no delimiter, so number 12 and corpus "А"
    // give "12А".
    text += row.Text(QStringLiteral("CORPUS"));
}

void appendSimplified(QString& text, const TFieldRow& row) {
    if (IsFieldVisible(row, QStringLiteral("ADDRESS_NOTE")))
        Join(text, row.Text(QStringLiteral("ADDRESS_NOTE")));
    if (IsFieldVisible(row, QStringLiteral("DISTRICT_ID")))
        Join(text, districtName(row));
}

// Address note, district, locality and, outside a city, sub-region and region.
void appendPlace(QString& text, const TFieldRow& row) {
    appendSimplified(text, row);
    // A locality from the reference book takes precedence; LOCATION_NAME is used only when
    // LOCATION_ID is zero.
    if (row.Int(QStringLiteral("LOCATION_ID")) != 0)
        Join(text, GetLocationFieldName(row, RefKind::Localities, QStringLiteral("LOCATION_ID"), false));
    else
        Join(text, row.Text(QStringLiteral("LOCATION_NAME")));
    // Inside a city the text stops at the locality, so sub-region and region are added only for
    // places outside a city.
    if (row.Int(QStringLiteral("CITY_ID")) != 0)
        return;
    Join(text, GetLocationFieldName(row, RefKind::Subregions, QStringLiteral("SUBREGION_ID"), false));
    Join(text, GetRegionName(row.Int(QStringLiteral("REGION_ID"))));
}

QString garageOrLandLocation(const TFieldRow& row) {
    QString text;
    // A row without a region gets no location text at all.
    if (row.Int(QStringLiteral("REGION_ID")) == 0)
        return text;
    if (IsFieldVisible(row, QStringLiteral("COOPERATIVE_NAME")))
        Join(text, row.Text(QStringLiteral("COOPERATIVE_NAME")));
    // In simplified mode only the cooperative name, address note and district are kept; street,
    // building and place are skipped.
    if (simplified()) {
        appendSimplified(text, row);
        return text;
    }
    appendStreet(text, row);
    if (IsFieldVisible(row, QStringLiteral("BUILDING_NUM")) && buildingNum(row) != 0)
        appendBuilding(text, row);
    appendPlace(text, row);
    return text;
}

// Localities of LOCATION_IDS followed by the sub-regions of SUBREGION_IDS.
QString demandLocalities(const TFieldRow& row) {
    // Each list is cut to 60 characters plus "..." by GetLocationFieldNames.
    QString text = GetLocationFieldNames(row, RefKind::Localities, QStringLiteral("LOCATION_IDS"), 60);
    Join(text, GetLocationFieldNames(row, RefKind::Subregions, QStringLiteral("SUBREGION_IDS"), 60));
    return text;
}

QString addressOf(const TFieldRow& row, bool demand) {
    QString text;
    if (!simplified()) {
        // A demand lists several streets from STREET_IDS, while an offer has one street with
        // STREET_NAME as its fallback.
        if (demand) {
            if (IsFieldVisible(row, QStringLiteral("STREET_IDS")))
                text = GetRefFieldNames(row, RefKind::Streets, QStringLiteral("STREET_IDS"));
        } else if (IsFieldVisible(row, QStringLiteral("STREET_ID"))) {
            text = streetName(row);
            if (text.isEmpty())
                text = row.Text(QStringLiteral("STREET_NAME"));
        }
        // Unlike appendBuilding, this is not skipped when BUILDING_NUM is zero; JoinNumberAndText
        // gets the number and corpus as they are.
        if (IsFieldVisible(row, QStringLiteral("BUILDING_NUM")))
            Join(text, JoinNumberAndText(int(buildingNum(row)), row.Text(QStringLiteral("CORPUS"))));
    }
    // The address note is added in both modes, so in simplified mode it is the whole address.
    if (IsFieldVisible(row, QStringLiteral("ADDRESS_NOTE")))
        Join(text, row.Text(QStringLiteral("ADDRESS_NOTE")));
    return text;
}

} // namespace

QString FieldTextsInternal::FormatCoordinates(double latitude, double longitude) {
    // asprintf writes a decimal point whatever the locale.
    return QString::asprintf("%15.13f,%15.13f", latitude, longitude);
}

QString ExpandLocalityType(const QString& name) {
    for (const auto& [abbr, word] : localityTypes()) {
        const QString ending = u' ' + abbr;
        // The test needs a space before the abbreviation, so a name like "Ивановка д." becomes
        // "Ивановка деревня"; replace changes every case-insensitive match of that ending in the
        // name.
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return QString(name).replace(ending, u' ' + word, Qt::CaseInsensitive);
    }
    return name;
}

QString GetLocationFieldName(const TFieldRow& row, int kind, const QString& column, bool withType) {
    const int region = int(row.Int(QStringLiteral("REGION_ID")));
    const qint64 id = row.Int(column);
    const QString name = Refs().GetValueText(region, kind, id, rfNAME);
    if (!withType)
        return name;
    // With the type, a city name gets its abbreviation from the book as a prefix, while other
    // kinds have a trailing locality abbreviation spelled out.
    if (kind == RefKind::Cities)
        return Refs().GetValueText(region, kind, id, rfABBR) + u' ' + name;
    return ExpandLocalityType(name);
}

QString GetLocationFieldNames(const TFieldRow& row, int kind, const QString& column, int maxLength) {
    const int region = int(row.Int(QStringLiteral("REGION_ID")));
    const QString text = Refs().GetValuesText(region, kind, row.Text(column), rfNAME);
    // A maxLength of zero or less turns truncation off; with 60, a 75-character list gives its
    // first 60 characters plus "...".
    return maxLength > 0 && text.size() > maxLength ? text.left(maxLength) + QStringLiteral("...") : text;
}

QString GetRegionName(qint64 regionId) {
    // Regions are read from the book under tag 0, not under a row's region.
    return GetRefName(0, RefKind::Regions, regionId);
}

QString GetCommerceLocationStr(const TFieldRow& row) {
    QString text;
    if (row.Int(QStringLiteral("REGION_ID")) == 0)
        return text;
    if (simplified()) {
        appendSimplified(text, row);
        return text;
    }
    appendStreet(text, row);
    if (IsFieldVisible(row, QStringLiteral("BUILDING_NUM")) && buildingNum(row) != 0) {
        appendBuilding(text, row);
        if (IsFieldVisible(row, QStringLiteral("OFFICE_NUM")))
            Join(text, row.Text(QStringLiteral("OFFICE_NUM")));
    }
    appendPlace(text, row);
    return text;
}

QString GetGarageLocationStr(const TFieldRow& row) {
    return garageOrLandLocation(row);
}

QString GetLandLocationStr(const TFieldRow& row) {
    return garageOrLandLocation(row);
}

QString GetCommerceDemandLocationStr(const TFieldRow& row) {
    QString text;
    if (row.Int(QStringLiteral("REGION_ID")) == 0)
        return text;
    if (IsFieldVisible(row, QStringLiteral("ADDRESS_NOTE")))
        Join(text, row.Text(QStringLiteral("ADDRESS_NOTE")));
    if (IsFieldVisible(row, QStringLiteral("DISTRICT_IDS")))
        Join(text, GetRefFieldNames(row, RefKind::Districts, QStringLiteral("DISTRICT_IDS"), 60));
    // With a city the demand shows just the city; without one it lists the chosen localities and
    // sub-regions and then the region.
    if (row.Int(QStringLiteral("CITY_ID")) != 0) {
        Join(text, GetLocationFieldName(row, RefKind::Cities, QStringLiteral("CITY_ID"), false));
    } else {
        Join(text, demandLocalities(row));
        Join(text, GetRegionName(row.Int(QStringLiteral("REGION_ID"))));
    }
    return text;
}

QString GetOfferAddressStr(const TFieldRow& row) {
    return addressOf(row, false);
}

QString GetDemandAddressStr(const TFieldRow& row) {
    return addressOf(row, true);
}

QString GetMapAddressStr(const TFieldRow& row) {
    QString text;
    if (row.Int(QStringLiteral("REGION_ID")) == 0)
        return text;
    // showAll and level are computed once and passed to the district, street and building getters,
    // which check visibility against them instead of against the row.
    const bool showAll = row.Description() == kAll;
    const TPublicLevel* level = GetRowPublicLevel(row);
    if (simplified()) {
        Join(text, GetDistrictNameStr(row, showAll, level));
        if (IsFieldVisible(row, QStringLiteral("ADDRESS_NOTE")))
            Join(text, row.Text(QStringLiteral("ADDRESS_NOTE")));
        return text;
    }
    // Outside simplified mode the map address starts from the country and city chain, followed by
    // street and building.
    text = GetRegionChainStr(row);
    Join(text, GetStreetNameStr(row, showAll, level));
    Join(text, GetBuildingNumStr(row, showAll, level));
    return text;
}

QString GetRegionChainStr(const TFieldRow& row) {
    // The advert's city text is the same chain without the country.
    QString text = QStringLiteral("Россия");
    Join(text, GetOwnCityStr(row));
    return text;
}

QString GetCoordinatesStr(const TFieldRow& row) {
    // Both coordinates must be visible, and a point at exactly zero latitude and zero longitude
    // counts as unset.
    if (!IsFieldVisible(row, QStringLiteral("LATITUDE")) || !IsFieldVisible(row, QStringLiteral("LONGITUDE")))
        return {};
    const double lat = row.Float(QStringLiteral("LATITUDE"));
    const double lon = row.Float(QStringLiteral("LONGITUDE"));
    return lat == 0 && lon == 0 ? QString() : FormatCoordinates(lat, lon);
}

QString GetOfferCityStr(const TFieldRow& row) {
    QString text = row.Int(QStringLiteral("LOCATION_ID")) != 0
                       ? GetLocationFieldName(row, RefKind::Localities, QStringLiteral("LOCATION_ID"), false)
                       : row.Text(QStringLiteral("LOCATION_NAME"));
    Join(text, GetLocationFieldName(row, RefKind::Subregions, QStringLiteral("SUBREGION_ID"), false));
    return text;
}

QString GetLocationNameStr(const TFieldRow& row) {
    // A row in a city has no separate locality name, so this gives an empty string.
    if (row.Int(QStringLiteral("CITY_ID")) != 0)
        return {};
    if (row.Int(QStringLiteral("LOCATION_ID")) != 0)
        return GetLocationFieldName(row, RefKind::Localities, QStringLiteral("LOCATION_ID"), false);
    return row.Text(QStringLiteral("LOCATION_NAME"));
}

QString GetDemandCityStr(const TFieldRow& row) {
    const QString city = GetLocationFieldName(row, RefKind::Cities, QStringLiteral("CITY_ID"), false);
    // A demand without a city name falls back to its localities and sub-regions.
    return city.isEmpty() ? demandLocalities(row) : city;
}

QString GetDistrictStr(const TFieldRow& row) {
    // Empty when the district is hidden, its id is zero or the book has no name for it.
    if (!IsFieldVisible(row, QStringLiteral("DISTRICT_ID")))
        return {};
    const qint64 id = row.Int(QStringLiteral("DISTRICT_ID"));
    if (id == 0)
        return {};
    QString text = GetRefName(row.Tag(), RefKind::Districts, id);
    if (text.isEmpty())
        return text;
    const qint64 parent = Refs().GetValueInt(row.Tag(), RefKind::Districts, id, rfPARENT_ID);
    if (parent != RefKind::Districts)
        text += QStringLiteral(" (") + GetRefName(row.Tag(), RefKind::Districts, parent) + u')';
    return text;
}

QString GetStreetNameFieldStr(const TFieldRow& row) {
    // The level that hides the street hides its free-text name as well.
    if (!IsFieldVisible(row, QStringLiteral("STREET_ID")))
        return {};
    const QString name = streetName(row);
    return name.isEmpty() ? row.Text(QStringLiteral("STREET_NAME")) : name;
}

QString GetBuildingNumFieldStr(const TFieldRow& row) {
    const qint64 n = buildingNum(row);
    // Zero means no building number, and then the corpus is dropped as well.
    return n != 0 ? IntText(n) + row.Text(QStringLiteral("CORPUS")) : QString();
}

QString GetFlatNumStr(const TFieldRow& row) {
    const QString doc = row.Text(QStringLiteral("FLAT_NUM_DOC"));
    const QString num = row.Text(QStringLiteral("FLAT_NUM"));
    // When a document number exists it comes first with FLAT_NUM in parentheses, as in "12 (12а)";
    // otherwise FLAT_NUM alone.
    return doc.isEmpty() ? num : doc + QStringLiteral(" (") + num + u')';
}

QString GetDistrictNameStr(const TFieldRow& row, bool showAll, const TPublicLevel* level) {
    return IsFieldVisible(showAll, level, QStringLiteral("DISTRICT_ID")) ? districtName(row) : QString();
}

QString GetStreetNameStr(const TFieldRow& row, bool showAll, const TPublicLevel* level) {
    if (!IsFieldVisible(showAll, level, QStringLiteral("STREET_ID")))
        return {};
    // The choice rests on STREET_ID being nonzero, not on the reference name being empty as in
    // GetStreetNameFieldStr.
    return row.Int(QStringLiteral("STREET_ID")) != 0 ? streetName(row) : row.Text(QStringLiteral("STREET_NAME"));
}

QString GetBuildingNumStr(const TFieldRow& row, bool showAll, const TPublicLevel* level) {
    if (!IsFieldVisible(showAll, level, QStringLiteral("BUILDING_NUM")))
        return {};
    return JoinNumberAndText(int(buildingNum(row)), row.Text(QStringLiteral("CORPUS")));
}
