/*
 * Defines the five kinds of estate import: commerce, flats, houses, garages and land. Each kind
 * builds its field list from the shared groups and its own tables, and each ParseRow reads a CSV
 * row into the current item through the shared steps and the kind's own readers. Keys starting
 * with '#' hold display texts made from the fields before them. CreateImportEstate picks the kind
 * by the run's data class. BuildImportItems then feeds every row to both the objects and the
 * clients, recording for each object the client row parsed with it.
 */
#include "exchange/import/ImportKinds.h"

#include "core/base/TextUtils.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "platform/Exceptions.h"

#include <array>
#include <cmath>

namespace {

using R = TImportRole;

// CreateFields splices these tables between the shared groups, and the item's field order follows
// that splicing. For commerce, ParseRow fills the _MIN fields of area and unit price.
constexpr TImportFieldDef kCommerceFields1[] = {
    {"OFFICE_NUM", u"Номер офиса", ekString, true, 40, ekAlignCenter, 10},
    {"PURPOSE_IDS", nullptr, ekString, false},
    {"#PURPOSE", u"Назначение", ekString, true},
    {"WITH_BUSINESS", nullptr, ekBoolean, false},
    {"#WITH_BUSINESS", u"С действующим бизнесом", ekString, true},
    {"BUSINESS_TYPE", u"Вид бизнеса", ekString, true, 0, ekAlignByKind, 150},
    {"SQUARE_HOUSE_MIN", u"Площадь помещений", ekFloat, true},
    {"SQUARE_HOUSE_MAX", nullptr, ekFloat, false},
    {"SQUARE_GROUND_MIN", u"Площадь земли (сот.)", ekFloat, true},
    {"SQUARE_GROUND_MAX", nullptr, ekFloat, false},
    {"SQUARE_GROUND_UNIT_ID", nullptr, ekInteger, false},
    {"PRICE_FULL", u"Цена за объект", ekFloat, true, 0, ekAlignByKind, kImportMoney},
    {"PRICE_M2_MIN", u"Цена за кв.м.(сот.)", ekFloat, true, 0, ekAlignByKind, kImportMoney},
    {"PRICE_M2_MAX", nullptr, ekFloat, false, 0, ekAlignByKind, kImportMoney},
    {"PRICE_CURRENCY_ID", nullptr, ekInteger, false},
    {"PRICE_M2_UNIT_ID", nullptr, ekInteger, false},
    {"FULL_PRICE_DEPEND", nullptr, ekBoolean, false},
    {"RENT_M2_MIN", u"Арендная ставка за кв.м.(сот.) в месяц", ekFloat, true, 0, ekAlignByKind, kImportMoney},
    {"RENT_M2_MAX", nullptr, ekFloat, false, 0, ekAlignByKind, kImportMoney},
    {"RENT_FULL", u"Арендная ставка за объект в месяц", ekFloat, true, 0, ekAlignByKind, kImportMoney},
    {"RENT_CURRENCY_ID", nullptr, ekInteger, false},
    {"RENT_M2_UNIT_ID", nullptr, ekInteger, false},
    {"FULL_RENT_DEPEND", nullptr, ekBoolean, false},
    {"RENT_PERIOD_ID", nullptr, ekInteger, false},
};
// Filled by ReadFloors. The minimum and maximum are floor numbers, and #FLOOR shows their range.
constexpr TImportFieldDef kCommerceFields2[] = {
    {"OBJECT_FLOOR_MIN", nullptr, ekInteger, false, 0, ekAlignByKind, kImportSmallInt},
    {"OBJECT_FLOOR_MAX", nullptr, ekInteger, false, 0, ekAlignByKind, kImportSmallInt},
    {"#FLOOR", u"Этаж", ekString, true, 60, ekAlignRight},
};
constexpr TImportFieldDef kCommerceFields3[] = {
    {"HEAT_IDS", nullptr, ekString, false},     {"#HEAT", u"Теплоснабжение", ekString, true},
    {"WATER_ID", nullptr, ekInteger, false},    {"#WATER", u"Водоснабжение", ekString, true},
    {"SEWERAGE_ID", nullptr, ekInteger, false}, {"#SEWERAGE", u"Канализация", ekString, true},
    {"REALROAD_ID", nullptr, ekInteger, false}, {"#REALROAD", u"Железнодорожные пути", ekString, true},
};

// Houses, garages and land add this group through AddPriceFields. Flats carry their own price
// fields, including PRICE_M2, in kFlatFields1.
constexpr TImportFieldDef kLivingPriceFields[] = {
    {"PRICE_FULL", u"Цена", ekFloat, true, 0, ekAlignByKind, kImportMoney},
    {"PRICE_CURRENCY_ID", nullptr, ekInteger, false},
    {"RENT_FULL", u"Арендная ставка в месяц", ekFloat, true, 0, ekAlignByKind, kImportMoney},
    {"RENT_CURRENCY_ID", nullptr, ekInteger, false},
    {"RENT_PERIOD_ID", nullptr, ekInteger, false},
};

constexpr TImportFieldDef kFlatFields1[] = {
    {"FLAT_NUM", u"Номер квартиры", ekString, true, 40, ekAlignCenter, 10},
    {"ROOM_COUNT", u"Число комнат", ekInteger, true, 0, ekAlignByKind, kImportSmallInt},
    {"NEW_BUILDING", nullptr, ekBoolean, false},
    {"#NEW_BUILDING", u"Новостройка", ekString, true},
    {"DELIVERY_QUARTER", nullptr, ekInteger, false, 0, ekAlignByKind, kImportSmallInt},
    {"DELIVERY_YEAR", nullptr, ekInteger, false, 0, ekAlignByKind, kImportSmallInt},
    {"DELIVERED", nullptr, ekBoolean, false},
    {"#DELIVERY", u"Срок сдачи", ekString, true},
    {"IN_COMMUNAL", nullptr, ekBoolean, false},
    {"#IN_COMMUNAL", u"Комнаты в коммуналке", ekString, true},
    {"FLAT_TYPE_ID", nullptr, ekInteger, false},
    {"#FLAT_TYPE", u"Тип квартиры", ekString, true},
    {"PLANNING_ID", nullptr, ekInteger, false},
    {"#PLANNING", u"Планировка", ekString, true},
    {"BUILDING_MATERIAL_ID", nullptr, ekInteger, false},
    {"#BUILDING_MATERIAL", u"Материал строения", ekString, true},
    {"OBJECT_FLOOR", nullptr, ekInteger, false, 0, ekAlignByKind, kImportSmallInt},
    {"BUILDING_FLOOR", nullptr, ekInteger, false, 0, ekAlignByKind, kImportSmallInt},
    {"#FLOOR", u"Этаж", ekString, true, 40, ekAlignCenter},
    {"SQUARE_HOUSE", nullptr, ekFloat, false},
    {"SQUARE_LIVING", nullptr, ekFloat, false},
    {"SQUARE_KITCHEN", nullptr, ekFloat, false},
    {"#SQUARES", u"Площадь", ekString, true, 70, ekAlignCenter},
    {"PRICE_FULL", u"Цена", ekFloat, true, 0, ekAlignByKind, kImportMoney},
    {"PRICE_M2", nullptr, ekFloat, false, 0, ekAlignByKind, kImportMoney},
    {"PRICE_CURRENCY_ID", nullptr, ekInteger, false},
    {"FULL_PRICE_DEPEND", nullptr, ekInteger, false},
    {"RENT_FULL", u"Арендная ставка в месяц", ekFloat, true, 0, ekAlignByKind, kImportMoney},
    {"RENT_CURRENCY_ID", nullptr, ekInteger, false},
    {"RENT_PERIOD_ID", nullptr, ekInteger, false},
};
constexpr TImportFieldDef kFlatFields2[] = {
    {"PHONE_ID", nullptr, ekInteger, false},
    {"#PHONE", u"Телефон", ekString, true},
    {"PHONE_COUNT", u"Телефонных линий", ekInteger, true, 40, ekAlignCenter, kImportSmallInt},
    {"TOILET_ID", nullptr, ekInteger, false},
    {"#TOILET", u"Санузел", ekString, true},
    {"TOILET_COUNT", u"Количество санузлов", ekInteger, true, 40, ekAlignCenter, kImportSmallInt},
    {"BALCONY_COUNT", u"Количество балконов", ekInteger, true, 40, ekAlignCenter, kImportSmallInt},
    {"LOGGIA_COUNT", u"Количество лоджий", ekInteger, true, 40, ekAlignCenter, kImportSmallInt},
};
constexpr TImportFieldDef kFlatFields3[] = {
    {"FURNITURE_IDS", nullptr, ekString, false},
    {"#FURNITURE", u"Мебель", ekString, true},
    {"HOUSEHOLD_TECHNIQUE_IDS", nullptr, ekString, false},
    {"#HOUSEHOLD_TECHNIQUE", u"Бытовая техника", ekString, true},
};

constexpr TImportFieldDef kHouseFields1[] = {
    {"HOUSE_TYPE_ID", nullptr, ekInteger, false},
    {"#HOUSE_TYPE", u"Тип дома", ekString, true},
    {"HOUSE_PART", u"Часть дома", ekString, true, 40, ekAlignCenter, 10},
    {"ROOM_COUNT", u"Число комнат", ekInteger, true, 0, ekAlignByKind, kImportSmallInt},
    {"BUILDING_FLOOR", u"Этажей в доме", ekInteger, true, 40, ekAlignCenter, kImportSmallInt},
    {"SQUARE_HOUSE", nullptr, ekFloat, false},
    {"SQUARE_LIVING", nullptr, ekFloat, false},
    {"SQUARE_KITCHEN", nullptr, ekFloat, false},
    {"#SQUARES", u"Площадь дома", ekString, true, 80, ekAlignCenter},
    {"SQUARE_GROUND", u"Площадь участка (сот.)", ekFloat, true},
    {"SQUARE_GROUND_UNIT_ID", nullptr, ekInteger, false},
};
constexpr TImportFieldDef kHouseFields2[] = {
    {"BATH_HOUSE_ID", nullptr, ekInteger, false},
    {"#BATH_HOUSE", u"Баня", ekString, true},
    {"SWIMMING_POOL_ID", nullptr, ekInteger, false},
    {"#SWIMMING_POOL", u"Бассейн", ekString, true},
    {"GARAGE_ID", nullptr, ekInteger, false},
    {"#GARAGE", u"Гараж", ekString, true},
    {"OTHER_BUILDING", u"Прочие постройки", ekString, true, 0, ekAlignByKind, 300},
};
constexpr TImportFieldDef kHouseFields3[] = {
    {"HEAT_IDS", nullptr, ekString, false},     {"#HEAT", u"Теплоснабжение", ekString, true},
    {"WATER_ID", nullptr, ekInteger, false},    {"#WATER", u"Водоснабжение", ekString, true},
    {"SEWERAGE_ID", nullptr, ekInteger, false}, {"#SEWERAGE", u"Канализация", ekString, true},
    {"PHONE", nullptr, ekBoolean, false},       {"#PHONE", u"Телефон", ekString, true},
    {"GAS", nullptr, ekBoolean, false},         {"#GAS", u"Газопровод", ekString, true},
};

constexpr TImportFieldDef kGarageFields1[] = {
    {"GARAGE_TYPE_ID", nullptr, ekInteger, false},  {"#GARAGE_TYPE", u"Тип гаража", ekString, true},
    {"PLACING_TYPE_ID", nullptr, ekInteger, false}, {"#PLACING_TYPE", u"Вид размещения", ekString, true},
    {"SIZE_Y", u"Длина", ekFloat, false},           {"SIZE_X", u"Ширина", ekFloat, false},
    {"SIZE_Z", u"Высота", ekFloat, false},          {"#SIZE", u"Размер", ekString, true, 70, ekAlignCenter},
    {"SQUARE", u"Площадь", ekFloat, true},
};
constexpr TImportFieldDef kGarageFields2[] = {
    {"CELLAR_ID", nullptr, ekInteger, false},
    {"#CELLAR", u"Погреб", ekString, true},
    {"REPAIR_PIT_ID", nullptr, ekInteger, false},
    {"#REPAIR_PIT", u"Индивидуальная смотровая яма", ekString, true},
};

constexpr TImportFieldDef kLandFields1[] = {
    {"LAND_TYPE_ID", nullptr, ekInteger, false},
    {"#LAND_TYPE", u"Тип земли", ekString, true},
    {"SQUARE_GROUND", u"Площадь участка (сот.)", ekFloat, true},
    {"SQUARE_GROUND_UNIT_ID", nullptr, ekInteger, false},
};
constexpr TImportFieldDef kLandFields2[] = {
    {"LIVING_BUILDING_ID", nullptr, ekInteger, false},
    {"#LIVING_BUILDING", u"Тип постройки", ekString, true},
    {"BUILDING_FLOOR", u"Количество уровней постройки", ekInteger, true, 40, ekAlignCenter, kImportSmallInt},
    {"SQUARE_HOUSE", u"Площадь постройки", ekFloat, true},
    {"HEAT_IDS", nullptr, ekString, false},
    {"#HEAT", u"Отопление", ekString, true},
};
constexpr TImportFieldDef kLandFields3[] = {
    {"WATER_ID", nullptr, ekInteger, false},
    {"#WATER", u"Водоснабжение", ekString, true},
    {"REMOTE_HIGHWAY", u"Удаленность участка от автотрассы (м)", ekInteger, true, 60, ekAlignCenter,
     kImportSmallInt},
    {"ROAD_COVERING_ID", nullptr, ekInteger, false},
    {"#ROAD_COVERING", u"Покрытие подъездной дороги", ekString, true},
    {"ROAD_WINTER_ID", nullptr, ekInteger, false},
    {"#ROAD_WINTER", u"Возможность проезда зимой", ekString, true},
    {"SETTLEMENT_TYPE_ID", nullptr, ekInteger, false},
    {"#SETTLEMENT_TYPE", u"Вид территории поселения", ekString, true},
};

// A warning joins the column's name, this text and the unrecognized parts, the parts separated by
// kImportComma.
const QString kUnrecognized = QStringLiteral(" - не распознаны следующие значения: ");

// "подвал" and "цоколь" and floors beyond them are no floors of a building.
constexpr int kNoFloor = 9999;

QString numberOrEmpty(qint64 value) {
    // Zero becomes empty text, so unset numbers leave gaps in the display texts. Floors 0 and 5
    // show as "/5".
    return value != 0 ? QString::number(value) : QString();
}

QString areaOrEmpty(double value) {
    // As with numbers, an area of 0 shows as empty text.
    return value != 0 ? FloatToStrGeneral(value) : QString();
}

// An integer of the cell's part; false for any other text.
bool partToInt(const QString& text, int& value) {
    bool ok = false;
    // Blanks are trimmed first, so " 3 " gives 3. "3a" fails and leaves value as it was.
    const int v = TrimBlanks(text).toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

} // namespace

// --- commerce ----------------------------------------------------------------------------------

void TImportCommerce::CreateFields() {
    // The order of these calls is the order of the item's fields.
    AddHeadFields();
    MutableFields().AddFields(kCommerceFields1);
    AddCommissionFields();
    MutableFields().AddFields(kCommerceFields2);
    AddStateFields();
    AddElectricityFields();
    MutableFields().AddFields(kCommerceFields3);
    AddTailFields();
}

void TImportCommerce::ParseRow(const TCSVRow& row) {
    TImportEstate::ParseRow(row);
    ReadExternalId();
    ReadOwnership();
    ReadRegDate();
    ReadOfferType();
    ReadLocation();
    ReadStreetAndHouse();
    SetText("OFFICE_NUM", GetCell(R::OfficeNumber));
    ReadComment();
    // Must come before the areas and prices. ReadPriceOfUnit asks IsLand, which reads PURPOSE_IDS,
    // to choose the unit and which area to divide by.
    ReadPurpose();
    ReadFloat(R::SquareHouse, "SQUARE_HOUSE_MIN", KeepNumberChars);
    ReadFloat(R::SquareGround, "SQUARE_GROUND_MIN", KeepNumberChars);
    // The ground area's unit is set, not read, matching the caption's hundredths.
    Value("SQUARE_GROUND_UNIT_ID")->SetAsInt64(ImportIds::UnitHundredth);
    // Both price pairs use the areas read above, and each fills in whichever of its full or unit
    // price is missing.
    ReadPriceOfUnit(R::PriceFull, R::PriceM2, "PRICE_FULL", "PRICE_M2_MIN", "PRICE_CURRENCY_ID",
                    ImportIds::PriceCurrency, "PRICE_M2_UNIT_ID", "FULL_PRICE_DEPEND");
    ReadPriceOfUnit(R::RentFull, R::RentM2, "RENT_FULL", "RENT_M2_MIN", "RENT_CURRENCY_ID",
                    ImportIds::RentCurrency, "RENT_M2_UNIT_ID", "FULL_RENT_DEPEND");
    Value("RENT_PERIOD_ID")->SetAsInt64(ImportIds::RentPeriodMonth);
    ReadCommission();
    ReadFloors();
    ReadState();
    // The city is taken once, after the location is read, and passed to every lookup below.
    const int city = ObjectCity();
    ReadElectricity();
    ReadReferenceList(R::Heat, "HEAT_IDS", {}, 0, nullptr, true, rfNAME, 6, city, "#HEAT");
    ReadReference(R::Water, "WATER_ID", {}, 0, nullptr, true, rfNAME, 7, city, "#WATER");
    ReadReference(R::Sewerage, "SEWERAGE_ID", {}, 0, nullptr, true, rfNAME, 8, city, "#SEWERAGE");
    ReadReference(R::Railway, "REALROAD_ID", {}, 0, nullptr, true, rfNAME, 21, city, "#REALROAD");
    ReadMls();
}

bool TImportCommerce::IsLand() const {
    // Counts as land only when the purpose list is exactly the land id. A list that also names
    // another purpose is not land.
    return Value("PURPOSE_IDS")->GetAsString() == QString::number(ImportIds::PurposeLand);
}

void TImportCommerce::ReadPurpose() {
    const int city = ObjectCity();
    // The display key is null because the names are set below, after a default may have been
    // applied.
    ReadReferenceList(R::Purpose, "PURPOSE_IDS", {}, 0, nullptr, true, rfNAME, 1, city, nullptr);
    // With no purpose read, the default purpose is stored, so IsLand and the display always have
    // an id to work from.
    if (Value("PURPOSE_IDS")->GetAsString().isEmpty())
        SetText("PURPOSE_IDS", QString::number(ImportIds::PurposeDefault));
    SetText("#PURPOSE", GetPurposeNames(city, Value("PURPOSE_IDS")->GetAsString()));
    ReadFlag(R::WithBusiness, "WITH_BUSINESS", ColumnName(R::WithBusiness), "#WITH_BUSINESS");
    SetText("BUSINESS_TYPE", GetCell(R::BusinessType));
}

// The unit is hundredths for land and square metres otherwise. The flag is true when a full price
// is given or no unit price is. With an area, the missing side is derived. Full 1,000,000, unit 0,
// area 50 gives a unit price of 20,000. Full 0, unit 300, area 40 gives a full price of 12,000,
// with the flag false. When both prices are given, nothing is derived.
void TImportCommerce::ReadPriceOfUnit(TImportRole fullRole, TImportRole unitRole, const char* fullKey,
                                      const char* unitKey, const char* currencyKey, int currency,
                                      const char* unitIdKey, const char* dependKey) {
    ReadFloat(fullRole, fullKey, KeepNumberChars);
    ReadFloat(unitRole, unitKey, KeepNumberChars);
    Value(currencyKey)->SetAsInt64(currency);
    const bool land = IsLand();
    Value(unitIdKey)->SetAsInt64(land ? ImportIds::UnitHundredth : ImportIds::UnitSquareMetre);
    const double full = Value(fullKey)->GetAsFloat();
    const double perUnit = Value(unitKey)->GetAsFloat();
    const bool depend = full != 0 || perUnit == 0;
    Value(dependKey)->SetAsBoolean(depend);
    const double area = Value(land ? "SQUARE_GROUND_MIN" : "SQUARE_HOUSE_MIN")->GetAsFloat();
    // With no area, nothing is derived, which also avoids dividing by zero.
    if (area == 0)
        return;
    if (depend && perUnit == 0)
        SetFloatWithin(unitKey, full / area);
    else if (!depend && full == 0)
        SetFloatWithin(fullKey, area * perUnit);
}

void TImportCommerce::ReadFloors() {
    // Accepts parts such as "подвал, 2-4". The words become -1 and 0, commas split floors and a
    // dash gives a range. That example gives -1, 2 and 4, so the minimum is -1 and the maximum 4.
    QString cell = GetCell(R::Floor);
    cell.replace(QStringLiteral("подвал"), QStringLiteral("-1"), Qt::CaseInsensitive);
    cell.replace(QStringLiteral("цоколь"), QStringLiteral("0"), Qt::CaseInsensitive);
    std::array<QString, 30> parts;
    const int count = SplitToArray(cell, QStringLiteral(","), parts);
    // The bounds start at the no-floor marks. If no valid floor is read, both are stored as the
    // marks and show as empty.
    int lowest = kNoFloor, highest = -kNoFloor;
    QString unknown;
    auto take = [&](const QString& text) {
        int v = 0;
        // A floor beyond the marks of "no floor" is no floor either.
        if (!partToInt(text, v) || v <= -kNoFloor || v >= kNoFloor) {
            AppendDelimited(unknown, TrimBlanks(text), kImportComma);
            return;
        }
        lowest = qMin(lowest, v);
        highest = qMax(highest, v);
    };
    for (int i = 0; i < count; ++i) {
        const QString& part = parts[size_t(i)];
        if (part.isEmpty())
            continue;
        // The search starts at index 1 so a leading minus is a sign. "-1" is one floor, and "-2-3"
        // is -2 and 3.
        const qsizetype dash = part.indexOf(u'-', 1);
        if (dash > 0) {
            take(part.left(dash));
            // The range's end is cut to 10 characters before parsing.
            take(part.mid(dash + 1).left(10));
        } else {
            take(part);
        }
    }
    Value("OBJECT_FLOOR_MIN")->SetAsInt64(lowest);
    Value("OBJECT_FLOOR_MAX")->SetAsInt64(highest);
    auto end = [](int v) { return std::abs(v) == kNoFloor ? QString() : QString::number(v); };
    SetText("#FLOOR", FormatRange(end(lowest), end(highest)));
    if (!unknown.isEmpty())
        AddError(kImportWarning, ColumnName(R::Floor) + kUnrecognized + unknown);
}

// --- the living kinds ----------------------------------------------------------------------------

void TImportLiving::AddPriceFields() {
    MutableFields().AddFields(kLivingPriceFields);
}

void TImportLiving::ReadLivingPrice() {
    ReadFloat(R::Price, "PRICE_FULL", KeepNumberChars);
    Value("PRICE_CURRENCY_ID")->SetAsInt64(ImportIds::PriceCurrency);
}

// Each kind passes its own period: flats and houses the living month, garages and land the plain
// month.
void TImportLiving::ReadLivingRent(int period) {
    ReadFloat(R::Rent, "RENT_FULL", KeepNumberChars);
    Value("RENT_CURRENCY_ID")->SetAsInt64(ImportIds::RentCurrency);
    Value("RENT_PERIOD_ID")->SetAsInt64(period);
}

void TImportLiving::ReadSquares(TImportRole role) {
    // An empty cell leaves the areas and #SQUARES untouched.
    const QString cell = GetCell(role);
    if (cell.isEmpty())
        return;
    std::array<QString, 10> parts;
    // The cell holds "total/living/kitchen". "54.5/30/9" gives 54.5, 30 and 9 and shows as
    // "54.5/30/9". Parts after the third are not read.
    SplitToArray(cell, QStringLiteral("/"), parts);
    const char* const keys[3] = {"SQUARE_HOUSE", "SQUARE_LIVING", "SQUARE_KITCHEN"};
    QString texts;
    QString unknown;
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[size_t(i)];
        double value = 0;
        // A part that does not parse, or parses as 0, is stored as 0, shown empty and reported.
        // "54/abc/9" shows as "54//9" with a warning naming "abc". A missing part is 0 without a
        // warning.
        if (!part.isEmpty() && (!ImportTextToFloat(part, value) || value == 0)) {
            value = 0;
            AppendDelimited(unknown, part, kImportComma);
        }
        Value(keys[i])->SetAsFloat(value);
        if (i > 0)
            texts += u'/';
        texts += areaOrEmpty(value);
    }
    SetText("#SQUARES", texts);
    if (!unknown.isEmpty())
        AddError(kImportWarning, ColumnName(role) + kUnrecognized + unknown);
}

// --- flats ---------------------------------------------------------------------------------------

void TImportFlat::CreateFields() {
    AddHeadFields();
    MutableFields().AddFields(kFlatFields1);
    AddCommissionFields();
    MutableFields().AddFields(kFlatFields2);
    AddStateFields();
    MutableFields().AddFields(kFlatFields3);
    AddTailFields();
}

void TImportFlat::ParseRow(const TCSVRow& row) {
    TImportLiving::ParseRow(row);
    ReadExternalId();
    ReadOwnership();
    ReadRegDate();
    ReadOfferType();
    ReadLocation();
    ReadStreetAndHouse();
    SetText("FLAT_NUM", GetCell(R::FlatNumber));
    ReadComment();
    const int city = ObjectCity();
    ReadInt64(R::RoomCount, "ROOM_COUNT", KeepDigits);
    ReadFlag(R::NewBuilding, "NEW_BUILDING", ColumnName(R::NewBuilding), "#NEW_BUILDING");
    // Delivery is read only for a new building. Otherwise its fields keep their cleared values.
    if (Value("NEW_BUILDING")->GetAsBoolean())
        ReadDelivery();
    ReadFlag(R::InCommunal, "IN_COMMUNAL", ColumnName(R::InCommunal), "#IN_COMMUNAL");
    ReadReference(R::FlatType, "FLAT_TYPE_ID", {}, 0, nullptr, true, rfNAME, 41, city, "#FLAT_TYPE");
    ReadReference(R::Planning, "PLANNING_ID", {}, 0, nullptr, true, rfNAME, 42, city, "#PLANNING");
    ReadReference(R::BuildingMaterial, "BUILDING_MATERIAL_ID", {}, 0, nullptr, true, rfNAME, 43, city,
                  "#BUILDING_MATERIAL");
    ReadFloors();
    ReadSquares(R::Squares);
    ReadLivingPrice();
    // For flats this field is an integer, set to 1, while commerce's is a boolean.
    Value("FULL_PRICE_DEPEND")->SetAsInt64(1);
    // The unit price is the price over the total area whenever the area is known. 6,000,000 over
    // 60 gives 100,000, and a price of 0 gives 0.
    if (const double square = Value("SQUARE_HOUSE")->GetAsFloat(); square != 0)
        SetFloatWithin("PRICE_M2", Value("PRICE_FULL")->GetAsFloat() / square);
    ReadLivingRent(ImportIds::RentPeriodLivingMonth);
    ReadCommission();
    ReadReference(R::Phone, "PHONE_ID", {}, 0, nullptr, true, rfNAME, 109, city, "#PHONE");
    ReadInt64(R::PhoneCount, "PHONE_COUNT", KeepDigits);
    ReadReference(R::Toilet, "TOILET_ID", {}, 0, nullptr, true, rfNAME, 76, city, "#TOILET");
    ReadInt64(R::ToiletCount, "TOILET_COUNT", KeepDigits);
    ReadInt64(R::BalconyCount, "BALCONY_COUNT", KeepDigits);
    ReadInt64(R::LoggiaCount, "LOGGIA_COUNT", KeepDigits);
    ReadState();
    ReadReferenceList(R::Furniture, "FURNITURE_IDS", {}, 0, nullptr, true, rfNAME, 111, city, "#FURNITURE");
    ReadReferenceList(R::Appliances, "HOUSEHOLD_TECHNIQUE_IDS", {}, 0, nullptr, true, rfNAME, 112, city,
                      "#HOUSEHOLD_TECHNIQUE");
    ReadMls();
}

void TImportFlat::ReadDelivery() {
    // An empty cell sets nothing.
    const QString cell = GetCell(R::Delivery);
    if (cell.isEmpty())
        return;
    const QString delivered = QStringLiteral("Объект сдан");
    // The delivered text is matched whole, in any letter case, and sets the flag and the display.
    if (cell.compare(delivered, Qt::CaseInsensitive) == 0) {
        Value("DELIVERED")->SetAsBoolean(true);
        SetText("#DELIVERY", delivered);
        return;
    }
    std::array<QString, 10> parts;
    // Otherwise the cell is "quarter/year". "2/abc" gives quarter 2 and year 0 and shows "2/0".
    // Unlike the floors, nothing is reported.
    SplitToArray(cell, QStringLiteral("/"), parts);
    // Anything but a number the column holds is no quarter or year.
    auto number = [](const QString& text) {
        int v = 0;
        return partToInt(text, v) && std::abs(v) <= kImportSmallInt ? v : 0;
    };
    const int quarter = number(parts[0]);
    const int year = number(parts[1]);
    Value("DELIVERY_QUARTER")->SetAsInt64(quarter);
    Value("DELIVERY_YEAR")->SetAsInt64(year);
    // When both are 0, no display text is set.
    if (quarter != 0 || year != 0)
        SetText("#DELIVERY", QString::number(quarter) + u'/' + QString::number(year));
}

void TImportFlat::ReadFloors() {
    const QString cell = GetCell(R::Floor);
    // An empty cell leaves the floors and #FLOOR untouched.
    if (cell.isEmpty())
        return;
    std::array<QString, 10> parts;
    // The cell holds "floor/floors in building". "3/9" gives 3 and 9 and shows "3/9". Parts after
    // the second are not read.
    SplitToArray(cell, QStringLiteral("/"), parts);
    const char* const keys[2] = {"OBJECT_FLOOR", "BUILDING_FLOOR"};
    qint64 values[2] = {0, 0};
    QString unknown;
    for (int i = 0; i < 2; ++i) {
        const QString& part = parts[size_t(i)];
        if (part.isEmpty())
            continue;
        int v = 0;
        // A part that is not an integer, is 0, or lies beyond ±999 is stored as 0, shown empty and
        // reported. "0/9" shows "/9" with a warning naming "0". An empty part is skipped and its
        // field left as it was.
        values[i] = partToInt(part, v) && std::abs(v) < 1000 ? v : 0;
        if (values[i] == 0)
            AppendDelimited(unknown, part, kImportComma);
        Value(keys[i])->SetAsInt64(values[i]);
    }
    SetText("#FLOOR", numberOrEmpty(values[0]) + u'/' + numberOrEmpty(values[1]));
    if (!unknown.isEmpty())
        AddError(kImportWarning, ColumnName(R::Floor) + kUnrecognized + unknown);
}

// --- houses --------------------------------------------------------------------------------------

void TImportHouse::CreateFields() {
    AddHeadFields();
    MutableFields().AddFields(kHouseFields1);
    AddPriceFields();
    AddCommissionFields();
    AddStateFields();
    MutableFields().AddFields(kHouseFields2);
    AddElectricityFields();
    MutableFields().AddFields(kHouseFields3);
    AddTailFields();
}

void TImportHouse::ParseRow(const TCSVRow& row) {
    TImportLiving::ParseRow(row);
    ReadExternalId();
    ReadOwnership();
    ReadRegDate();
    ReadOfferType();
    ReadLocation();
    ReadStreetAndHouse();
    ReadComment();
    const int city = ObjectCity();
    ReadReference(R::HouseType, "HOUSE_TYPE_ID", {}, 0, nullptr, true, rfNAME, 64, city, "#HOUSE_TYPE");
    // Only a private house reads HOUSE_PART. It keeps only digits and slashes, so "1/2 дома"
    // becomes "1/2".
    if (Value("HOUSE_TYPE_ID")->GetAsInt64() == ImportIds::HouseTypePrivate) {
        QString part = GetCell(R::HousePart);
        part.removeIf([](QChar c) { return c != u'/' && (c < u'0' || c > u'9'); });
        SetText("HOUSE_PART", part);
    }
    ReadInt64(R::RoomCount, "ROOM_COUNT", KeepDigits);
    ReadInt64(R::BuildingFloor, "BUILDING_FLOOR", KeepDigits);
    ReadSquares(R::Squares);
    ReadFloat(R::SquareGround, "SQUARE_GROUND", KeepNumberChars);
    Value("SQUARE_GROUND_UNIT_ID")->SetAsInt64(ImportIds::UnitHundredth);
    ReadLivingPrice();
    ReadLivingRent(ImportIds::RentPeriodLivingMonth);
    ReadCommission();
    ReadState();
    ReadReference(R::BathHouse, "BATH_HOUSE_ID", {}, 0, nullptr, true, rfNAME, 65, city, "#BATH_HOUSE");
    ReadReference(R::Pool, "SWIMMING_POOL_ID", {}, 0, nullptr, true, rfNAME, 66, city, "#SWIMMING_POOL");
    ReadReference(R::Garage, "GARAGE_ID", {}, 0, nullptr, true, rfNAME, 67, city, "#GARAGE");
    SetText("OTHER_BUILDING", GetCell(R::OtherBuilding));
    ReadElectricity();
    ReadReferenceList(R::Heat, "HEAT_IDS", {}, 0, nullptr, true, rfNAME, 68, city, "#HEAT");
    ReadReference(R::Water, "WATER_ID", {}, 0, nullptr, true, rfNAME, 69, city, "#WATER");
    ReadReference(R::Sewerage, "SEWERAGE_ID", {}, 0, nullptr, true, rfNAME, 70, city, "#SEWERAGE");
    // Houses read the phone and gas as flags, where flats look the phone up in a reference.
    ReadFlag(R::Phone, "PHONE", ColumnName(R::Phone), "#PHONE");
    ReadFlag(R::Gas, "GAS", ColumnName(R::Gas), "#GAS");
    ReadMls();
}

// --- garages -------------------------------------------------------------------------------------

void TImportGarage::CreateFields() {
    AddHeadFields();
    MutableFields().AddFields(kGarageFields1);
    AddPriceFields();
    AddCommissionFields();
    AddStateFields();
    MutableFields().AddFields(kGarageFields2);
    AddElectricityFields();
    AddTailFields();
}

void TImportGarage::ParseRow(const TCSVRow& row) {
    TImportLiving::ParseRow(row);
    ReadExternalId();
    ReadOwnership();
    ReadRegDate();
    ReadOfferType();
    ReadLocation();
    ReadStreetAndHouse();
    ReadComment();
    const int city = ObjectCity();
    ReadReference(R::GarageType, "GARAGE_TYPE_ID", {}, 0, nullptr, true, rfNAME, 77, city, "#GARAGE_TYPE");
    ReadReference(R::PlacingType, "PLACING_TYPE_ID", {}, 0, nullptr, true, rfNAME, 78, city, "#PLACING_TYPE");
    ReadFloat(R::Length, "SIZE_Y", KeepNumberChars);
    ReadFloat(R::Width, "SIZE_X", KeepNumberChars);
    ReadFloat(R::Height, "SIZE_Z", KeepNumberChars);
    const double sizes[3] = {Value("SIZE_Y")->GetAsFloat(), Value("SIZE_X")->GetAsFloat(),
                             Value("SIZE_Z")->GetAsFloat()};
    // Length, width and height show as "LxWxH" when any is set, with zero sides empty. 6, 3.5 and
    // 0 show as "6x3.5x".
    if (sizes[0] != 0 || sizes[1] != 0 || sizes[2] != 0)
        SetText("#SIZE", areaOrEmpty(sizes[0]) + u'x' + areaOrEmpty(sizes[1]) + u'x' + areaOrEmpty(sizes[2]));
    ReadFloat(R::Area, "SQUARE", KeepNumberChars);
    ReadLivingPrice();
    // Garages and land use the plain month, not the living month.
    ReadLivingRent(ImportIds::RentPeriodMonth);
    ReadCommission();
    ReadState();
    ReadReference(R::Cellar, "CELLAR_ID", {}, 0, nullptr, true, rfNAME, 79, city, "#CELLAR");
    ReadReference(R::RepairPit, "REPAIR_PIT_ID", {}, 0, nullptr, true, rfNAME, 80, city, "#REPAIR_PIT");
    ReadElectricity();
    ReadMls();
}

// --- land ----------------------------------------------------------------------------------------

void TImportLand::CreateFields() {
    AddHeadFields();
    MutableFields().AddFields(kLandFields1);
    AddPriceFields();
    AddCommissionFields();
    MutableFields().AddFields(kLandFields2);
    AddStateFields();
    AddElectricityFields();
    MutableFields().AddFields(kLandFields3);
    AddTailFields();
}

void TImportLand::ParseRow(const TCSVRow& row) {
    TImportLiving::ParseRow(row);
    ReadExternalId();
    ReadOwnership();
    ReadRegDate();
    ReadOfferType();
    ReadLocation();
    ReadStreetAndHouse();
    ReadComment();
    const int city = ObjectCity();
    ReadReference(R::LandType, "LAND_TYPE_ID", {}, 0, nullptr, true, rfNAME, 94, city, "#LAND_TYPE");
    ReadFloat(R::SquareGround, "SQUARE_GROUND", KeepNumberChars);
    // As for commerce and houses, the ground area's unit is set to hundredths rather than read.
    Value("SQUARE_GROUND_UNIT_ID")->SetAsInt64(ImportIds::UnitHundredth);
    ReadLivingPrice();
    ReadLivingRent(ImportIds::RentPeriodMonth);
    ReadCommission();
    ReadReference(R::BuildingType, "LIVING_BUILDING_ID", {}, 0, nullptr, true, rfNAME, 95, city,
                  "#LIVING_BUILDING");
    ReadInt64(R::BuildingFloor, "BUILDING_FLOOR", KeepDigits);
    ReadFloat(R::SquareHouse, "SQUARE_HOUSE", KeepNumberChars);
    ReadReferenceList(R::Heat, "HEAT_IDS", {}, 0, nullptr, true, rfNAME, 68, city, "#HEAT");
    ReadState();
    ReadElectricity();
    ReadReference(R::Water, "WATER_ID", {}, 0, nullptr, true, rfNAME, 69, city, "#WATER");
    ReadInt64(R::RemoteHighway, "REMOTE_HIGHWAY", KeepDigits);
    ReadReference(R::RoadCovering, "ROAD_COVERING_ID", {}, 0, nullptr, true, rfNAME, 25, city,
                  "#ROAD_COVERING");
    ReadReference(R::RoadWinter, "ROAD_WINTER_ID", {}, 0, nullptr, true, rfNAME, 97, city, "#ROAD_WINTER");
    ReadReference(R::SettlementType, "SETTLEMENT_TYPE_ID", {}, 0, nullptr, true, rfNAME, 98, city,
                  "#SETTLEMENT_TYPE");
    ReadMls();
}

// --- building the items ---------------------------------------------------------------------------

std::unique_ptr<TImportEstate> CreateImportEstate(const TImportColumnsEstate& columns,
                                                  const TImportRunParams& run) {
    std::unique_ptr<TImportEstate> estate;
    switch (run.dataClass) {
    case DC_COMMERCE:
        estate = std::make_unique<TImportCommerce>(columns, run);
        break;
    case DC_FLAT:
        estate = std::make_unique<TImportFlat>(columns, run);
        break;
    case DC_HOUSE:
        estate = std::make_unique<TImportHouse>(columns, run);
        break;
    case DC_GARAGE:
        estate = std::make_unique<TImportGarage>(columns, run);
        break;
    case DC_LAND:
        estate = std::make_unique<TImportLand>(columns, run);
        break;
    default:
        // An unknown data class throws before any kind exists.
        throw EInvalidArgument(QStringLiteral("Неверное значение DataClass (%1).").arg(run.dataClass));
    }
    // Init runs after construction, so its virtual calls reach the kind's overrides.
    estate->Init();
    return estate;
}

std::unique_ptr<TImportContact> CreateImportContact(const TImportColumnsEstate& columns,
                                                    const TImportRunParams& run) {
    auto contact = std::make_unique<TImportContact>(columns, run);
    // As with the objects, Init runs only once the contact is fully constructed.
    contact->Init();
    return contact;
}

bool BuildImportItems(TCSVReader& reader, TImportEstate& objects, TImportContact& clients,
                      const std::function<bool(int linesRead)>& progress) {
    constexpr int kRowsPerReport = 32;
    bool first = true;
    int rows = 0;
    while (reader.ReadRow()) {
        // Every 32nd row reports the lines read, the total less those left. A false answer stops
        // the build, keeping the items parsed so far, and the function returns false. Rows count
        // only when a callback is given, and skipped rows count too.
        if (progress && ++rows % kRowsPerReport == 0 && !progress(reader.LineCount() - reader.LinesLeft()))
            return false;
        const TCSVRow& row = reader.Row();
        // Only the first row read can be a description row, and the objects decide whether it is
        // one.
        if (first) {
            first = false;
            if (objects.IsDescriptionRow(row))
                continue;
        }
        // A row without a single value (an empty line, or only separators as spreadsheets
        // write them for empty rows) describes no object.
        bool blank = true;
        // Cells are numbered from 1 to FieldCount.
        for (int i = 1; i <= reader.FieldCount() && blank; ++i)
            blank = TrimBlanks(row.At(i)).isEmpty();
        if (blank)
            continue;
        objects.ParseRow(row);
        clients.ParseRow(row);
        // The object's client index is the last position in the client list after this row was
        // parsed into both.
        objects.SetClientIndex(*objects.CurrentItem(), clients.Items().Count() - 1);
    }
    // True only when the reader ran out of rows.
    return true;
}
