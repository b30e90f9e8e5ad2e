/*
 * Turns one row of a deal record into the display texts of its kind-specific fields: deal kinds,
 * status, purposes, rooms, areas, sizes and floors. The public getters read named columns of a
 * TFieldRow and pass them to a shared formatter or to a helper in the anonymous namespace. Most
 * return an empty string when the values they show are zero or hidden. For deal kinds, offerKinds
 * and demandKinds read the sale, rent and urgent flags themselves, and the caller fills in only
 * the flags its kind uses. The ...ForLevel getters wrap a base getter so a publication level can
 * blank it, and the ...Export getters add or convert units for a spreadsheet column.
 */
#include "core/base/ReferenceIds.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/fieldtexts/FieldTextsInternal.h"

using namespace FieldTextsInternal;

namespace {

// The delay date of a deal, shown only where the level lets it.
QString delay(const TFieldRow& row, const QString& column) {
    // The hidden case gives an empty string, so the formatter sees no delay at all rather than a
    // date it must then suppress.
    return IsFieldVisible(row, column) ? row.Text(column) : QString();
}

// Per-kind switches for FormatOfferKinds; all of them default to off or empty, so a kind that
// lacks a feature (a garage has no mortgage) just leaves it unset.
struct TOfferKindFlags {
    bool exchange = false;
    bool inComplex = false;
    bool newBuilding = false;
    bool forCommerce = false;
    bool mortgage = false;
    bool withBusiness = false;
    QString delaySale;
    QString delayRent;
};

// The two sale, two rent and urgent flags are read from the row here for every offer kind, and
// only the kind-dependent ones come from f.
QString offerKinds(const TFieldRow& row, const TOfferKindFlags& f) {
    return FormatOfferKinds(Flag(row, "ACTIVE_SALE"), Flag(row, "ACTIVE_RENT"), f.exchange, f.inComplex,
                            f.newBuilding, f.forCommerce, f.delaySale, Flag(row, "URGENT_SALE"), f.mortgage,
                            f.delayRent, Flag(row, "URGENT_RENT"), f.withBusiness);
}

// newOnly and commerceOnly are set only by the flat demand getter, and the delay dates only by the
// commerce demand getter; the other kinds pass false and empty.
QString demandKinds(const TFieldRow& row, bool newOnly, bool commerceOnly, const QString& delaySale,
                    const QString& delayRent) {
    return FormatDemandKinds(Flag(row, "ACTIVE_SALE"), Flag(row, "ACTIVE_RENT"), newOnly, commerceOnly, delaySale,
                             Flag(row, "URGENT_SALE"), delayRent, Flag(row, "URGENT_RENT"));
}

// Reads the column pair PREFIX_MIN and PREFIX_MAX, so "SQUARE_HOUSE" reads SQUARE_HOUSE_MIN and
// SQUARE_HOUSE_MAX; the suffix, such as a unit sign, goes to the formatter as its trailing text.
QString floatRange(const TFieldRow& row, const char* prefix, const QString& suffix = {}) {
    const QString p = QLatin1String(prefix);
    return FormatFloatRange(QString(), suffix, row.Float(p + QStringLiteral("_MIN")), row.Float(p + QStringLiteral("_MAX")));
}

QString unitSign(const TFieldRow& row) {
    return GetRefFieldAbbr(row, refkind::AreaUnit, QStringLiteral("SQUARE_GROUND_UNIT_ID"));
}

QString sizeXY(const TFieldRow& row, const QString& prefix) {
    const double x = row.Float(prefix + QStringLiteral("_X"));
    const double y = row.Float(prefix + QStringLiteral("_Y"));
    // Only both sides at zero count as no size; a single zero side still prints, as in "0 X 12 м".
    if (x == 0 && y == 0)
        return {};
    return Num(x) + NBSP + u'X' + NBSP + Num(y) + NBSP + QStringLiteral("м");
}

QString metres(const TFieldRow& row, const QString& column) {
    const double v = row.Float(column);
    // A zero value means unset and gives an empty string instead of a zero-metre text.
    return v != 0 ? Num(v) + NBSP + QStringLiteral("м") : QString();
}

// The unit word of an export column that shows the row's own units.
void appendColumnUnit(QString& text, const TExcelColumn* column) {
    // column may be null here because GetRefrigeratorTemperatureStr passes a pointer; the unit is
    // added only when the column asks for it and there is a value to attach it to.
    if (column != nullptr && column->USE_UNIT && !text.isEmpty())
        AppendDelimited(text, column->UNIT, NBSP);
}

// base is the plain getter for the field, and name is the field name the level is checked against;
// base is called only when the level shows that field.
QString forLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level, const QString& name,
                 QString (*base)(const TFieldRow&)) {
    return IsFieldVisible(showAll, level, name) ? base(row) : QString();
}

} // namespace

// Deal kinds ----------------------------------------------------------------------------

QString GetCommerceOfferTypeStr(const TFieldRow& row) {
    // Commerce offers alone carry delay dates and the with-business flag; a nonzero COMPLEX_ID
    // marks the object as one inside a complex.
    TOfferKindFlags f;
    f.delaySale = delay(row, QStringLiteral("DELAY_SALE_DT"));
    f.delayRent = delay(row, QStringLiteral("DELAY_RENT_DT"));
    f.withBusiness = Flag(row, "WITH_BUSINESS");
    f.inComplex = row.Int(QStringLiteral("COMPLEX_ID")) != 0;
    return offerKinds(row, f);
}

QString GetFlatOfferTypeStr(const TFieldRow& row) {
    TOfferKindFlags f;
    f.exchange = Flag(row, "ACTIVE_EXCHANGE");
    f.mortgage = Flag(row, "MORTGAGE");
    f.newBuilding = Flag(row, "NEW_BUILDING");
    f.forCommerce = Flag(row, "FOR_COMMERCE");
    return offerKinds(row, f);
}

QString GetHouseOfferTypeStr(const TFieldRow& row) {
    TOfferKindFlags f;
    f.exchange = Flag(row, "ACTIVE_EXCHANGE");
    f.mortgage = Flag(row, "MORTGAGE");
    return offerKinds(row, f);
}

QString GetGarageOfferTypeStr(const TFieldRow& row) {
    // A garage offer sets no extra flags, so only the sale, rent and urgent flags read by
    // offerKinds can appear.
    return offerKinds(row, {});
}

QString GetLandOfferTypeStr(const TFieldRow& row) {
    TOfferKindFlags f;
    f.mortgage = Flag(row, "MORTGAGE");
    return offerKinds(row, f);
}

QString GetCommerceDemandTypeStr(const TFieldRow& row) {
    return demandKinds(row, false, false, delay(row, QStringLiteral("DELAY_SALE_DT")),
                       delay(row, QStringLiteral("DELAY_RENT_DT")));
}

QString GetFlatDemandTypeStr(const TFieldRow& row) {
    return demandKinds(row, Flag(row, "NEW_BUILDING"), Flag(row, "FOR_COMMERCE"), {}, {});
}

QString GetHouseDemandTypeStr(const TFieldRow& row) {
    return demandKinds(row, false, false, {}, {});
}

QString GetGarageDemandTypeStr(const TFieldRow& row) {
    return demandKinds(row, false, false, {}, {});
}

QString GetLandDemandTypeStr(const TFieldRow& row) {
    return demandKinds(row, false, false, {}, {});
}

// Status, purposes, class, delivery, house type -----------------------------------------

QString GetStatusStr(const TFieldRow& row) {
    QString text = GetRefFieldName(row, refkind::ObjectStatus, QStringLiteral("STATUS_ID"));
    // The rent-until date is added only for that one status, and only when the date text is
    // present; other statuses show just the reference name.
    if (row.Int(QStringLiteral("STATUS_ID")) == refid::RentedUntil) {
        const QString until = row.Text(QStringLiteral("RENT_UNTIL_DT"));
        if (!until.isEmpty())
            text += QStringLiteral(" до ") + until;
    }
    return text;
}

QString GetCommercePurposeStr(const TFieldRow& row) {
    return GetPurposeNames(row.Tag(), row.Text(QStringLiteral("PURPOSE_IDS")));
}

QString GetCommerceDemandPurposeStr(const TFieldRow& row) {
    QString text = GetCommercePurposeStr(row);
    // The all-purposes condition is appended only after at least one purpose name, so an empty
    // purpose list stays empty.
    if (!text.isEmpty() && Flag(row, "ALL_SELECTED_PURPOSES"))
        text += QStringLiteral(", При совпадении всех выбранных назначений");
    return text;
}

QString GetCommerceDemandClassStr(const TFieldRow& row) {
    return FormatRange(GetRefFieldName(row, refkind::ObjectClass, QStringLiteral("CLASS_MIN_ID")),
                       GetRefFieldName(row, refkind::ObjectClass, QStringLiteral("CLASS_MAX_ID")));
}

QString GetDeliveryStr(const TFieldRow& row) {
    // HasColumn guards rows that come without a DELIVERED column; a delivered object shows only
    // that fact, so quarter and year are not shown for it.
    if (row.HasColumn(QStringLiteral("DELIVERED")) && Flag(row, "DELIVERED"))
        return QStringLiteral("Объект сдан");
    QString text;
    const qint64 quarter = row.Int(QStringLiteral("DELIVERY_QUARTER"));
    // Quarter and year are each skipped when zero, so a row with only a year gives the year part
    // alone.
    if (quarter != 0)
        text = IntText(quarter) + QStringLiteral(" квартал");
    const qint64 year = row.Int(QStringLiteral("DELIVERY_YEAR"));
    if (year != 0)
        AppendDelimited(text, IntText(year) + QStringLiteral(" года"), QStringLiteral(" "));
    return text;
}

QString GetHouseTypeStr(const TFieldRow& row) {
    const QString part = row.Text(QStringLiteral("HOUSE_PART"));
    // A part of a private house takes precedence, and the house type from the reference book is
    // shown only when HOUSE_PART is empty.
    if (!part.isEmpty())
        return part + QStringLiteral(" Частного дома");
    return GetRefFieldName(row, refkind::HouseType, QStringLiteral("HOUSE_TYPE_ID"));
}

// Rooms ---------------------------------------------------------------------------------

QString GetFlatRoomCountStr(const TFieldRow& row) {
    return FormatRoomCount(row.Int(QStringLiteral("ROOM_COUNT")), row.Int(QStringLiteral("ROOM_COUNT_TOTAL")),
                           row.Text(QStringLiteral("TOGETHER_ROOM_COUNT")), Flag(row, "IN_COMMUNAL"));
}

QString GetFlatDemandRoomCountStr(const TFieldRow& row) {
    return FormatRoomChoice(Flag(row, "ROOM_COUNT_1"), Flag(row, "ROOM_COUNT_2"), Flag(row, "ROOM_COUNT_3"),
                            Flag(row, "ROOM_COUNT_4"), Flag(row, "ROOM_COUNT_5"), Flag(row, "IN_COMMUNAL"),
                            Flag(row, "NOT_IN_COMMUNAL"));
}

// Same five room flags as GetFlatDemandRoomCountStr, but with both communal flags forced off so
// only the room choice is shown.
QString GetFlatDemandRoomChoiceStr(const TFieldRow& row) {
    return FormatRoomChoice(Flag(row, "ROOM_COUNT_1"), Flag(row, "ROOM_COUNT_2"), Flag(row, "ROOM_COUNT_3"),
                            Flag(row, "ROOM_COUNT_4"), Flag(row, "ROOM_COUNT_5"), false, false);
}

QString GetHouseDemandRoomCountStr(const TFieldRow& row) {
    return floatRange(row, "ROOM_COUNT");
}

QString GetSleepsStr(const TFieldRow& row) {
    return floatRange(row, "SLEEPS");
}

QString GetGuestCountStr(const TFieldRow& row) {
    // Counts from 1 to 7 print as numbers, and any count of 8 or more collapses to one text, so 12
    // gives "8 и больше".
    const qint64 guests = row.Int(QStringLiteral("GUEST_COUNT"));
    // 0 is the editor's "-": no count given, and the card leaves the line out.
    if (guests <= 0)
        return {};
    return guests < 8 ? IntText(guests) : QStringLiteral("8 и больше");
}

// Areas and sizes -----------------------------------------------------------------------

QString GetCommerceSquareHouseStr(const TFieldRow& row) {
    const double min = row.Float(QStringLiteral("SQUARE_HOUSE_MIN"));
    const double max = row.Float(QStringLiteral("SQUARE_HOUSE_MAX"));
    if (min == 0 && max == 0)
        return {};
    // With OFFER_PARTS the object is let in parts and shows the min–max range; otherwise only the
    // min value is the area.
    return Flag(row, "OFFER_PARTS") ? FormatFloatRange(QString(), QString(), min, max) : Num(min);
}

QString GetCommerceSquareHouseExportStr(const TFieldRow& row, const TExcelColumn& column) {
    QString text = GetCommerceSquareHouseStr(row);
    appendColumnUnit(text, &column);
    return text;
}

QString GetCommerceDemandSquareHouseStr(const TFieldRow& row) {
    return floatRange(row, "SQUARE_HOUSE");
}

QString GetDemandSquareHouseStr(const TFieldRow& row) {
    return floatRange(row, "SQUARE_HOUSE");
}

QString GetDemandSquareLivingStr(const TFieldRow& row) {
    return floatRange(row, "SQUARE_LIVING");
}

QString GetDemandSquareKitchenStr(const TFieldRow& row) {
    return floatRange(row, "SQUARE_KITCHEN");
}

QString GetFlatSquareStr(const TFieldRow& row) {
    return FormatSquares(row.Float(QStringLiteral("SQUARE_HOUSE")), row.Float(QStringLiteral("SQUARE_LIVING")),
                         row.Float(QStringLiteral("SQUARE_KITCHEN")));
}

QString GetFlatSquaresStr(const TFieldRow& row) {
    return FormatSquaresIfAll(row.Float(QStringLiteral("SQUARE_HOUSE")), row.Float(QStringLiteral("SQUARE_LIVING")),
                              row.Float(QStringLiteral("SQUARE_KITCHEN")));
}

QString GetCommerceSquareGroundStr(const TFieldRow& row) {
    const double min = row.Float(QStringLiteral("SQUARE_GROUND_MIN"));
    const double max = row.Float(QStringLiteral("SQUARE_GROUND_MAX"));
    if (min == 0 && max == 0)
        return {};
    const QString suffix = NBSP + unitSign(row);
    return Flag(row, "OFFER_PARTS") ? FormatFloatRange(QString(), suffix, min, max) : Num(min) + suffix;
}

// Unlike GetCommerceSquareGroundStr, this adapts to the export column: it either converts values
// into the column's unit or keeps the row's own unit and writes its sign.
QString GetCommerceSquareGroundExportStr(const TFieldRow& row, const TExcelColumn& column) {
    double min = row.Float(QStringLiteral("SQUARE_GROUND_MIN"));
    double max = row.Float(QStringLiteral("SQUARE_GROUND_MAX"));
    // The zero test runs on the raw values before any conversion.
    if (min == 0 && max == 0)
        return {};
    if (!column.USE_UNIT) {
        // Both ends are converted in place through the same column settings, so min and max stay
        // in one unit.
        for (double* v : {&min, &max})
            ConvertAmount(row, *v, column.UNIT_FIELD_NAME, column.UNIT_REF_ID, column.RECALC_UNIT_ID, column.DIV_BY,
                          false);
    }
    QString text = Flag(row, "OFFER_PARTS") ? FormatFloatRange(QString(), QString(), min, max) : Num(min);
    // The unit sign is added only when the values stay in the row's own unit; converted values
    // carry no sign here.
    if (column.USE_UNIT && !text.isEmpty())
        text += NBSP + unitSign(row);
    return text;
}

QString GetDemandSquareGroundStr(const TFieldRow& row) {
    // The suffix is built even when both bounds are zero; whether it appears then is up to
    // FormatFloatRange.
    return floatRange(row, "SQUARE_GROUND", NBSP + unitSign(row));
}

QString GetSquareGroundStr(const TFieldRow& row) {
    const double v = row.Float(QStringLiteral("SQUARE_GROUND"));
    if (v == 0)
        return {};
    QString text = Num(v);
    // The unit sign is joined with a non-breaking space so number and unit stay on one line.
    AppendDelimited(text, unitSign(row), NBSP);
    return text;
}

QString GetSizeHouseStr(const TFieldRow& row) {
    return sizeXY(row, QStringLiteral("SIZE_HOUSE"));
}

QString GetSizeGroundStr(const TFieldRow& row) {
    return sizeXY(row, QStringLiteral("SIZE_GROUND"));
}

QString GetSizeStr(const TFieldRow& row) {
    return FormatSize3D(row.Float(QStringLiteral("SIZE_X")), row.Float(QStringLiteral("SIZE_Y")),
                        row.Float(QStringLiteral("SIZE_Z")));
}

QString GetHeightStr(const TFieldRow& row) {
    return floatRange(row, "HEIGHT", NBSP + QStringLiteral("м."));
}

QString GetGateWidthStr(const TFieldRow& row) {
    return metres(row, QStringLiteral("GATE_WIDTH"));
}

QString GetGateHeightStr(const TFieldRow& row) {
    return metres(row, QStringLiteral("GATE_HEIGHT"));
}

QString GetGateSizeStr(const TFieldRow& row) {
    // Height comes first and width second, each with its own label, joined by ", "; a missing side
    // is simply left out.
    QString text;
    const QString height = GetGateHeightStr(row);
    if (!height.isEmpty())
        text = QStringLiteral("Высота: ") + height;
    const QString width = GetGateWidthStr(row);
    if (!width.isEmpty())
        Join(text, QStringLiteral("Ширина: ") + width);
    return text;
}

QString GetCarCountStr(const TFieldRow& row) {
    return floatRange(row, "CAR_COUNT");
}

QString GetRefrigeratorTemperatureStr(const TFieldRow& row, const TExcelColumn* column) {
    QString text = floatRange(row, "REFRIGERATOR_TEMPERATURE");
    appendColumnUnit(text, column);
    return text;
}

// Floors --------------------------------------------------------------------------------

QString GetCommerceObjectFloorStr(const TFieldRow& row) {
    return FormatRange(row.Text(QStringLiteral("OBJECT_FLOOR_MIN")), row.Text(QStringLiteral("OBJECT_FLOOR_MAX")));
}

QString GetCommerceBuildingFloorStr(const TFieldRow& row) {
    QString text = floatRange(row, "BUILDING_FLOOR");
    // The ground-floor note is joined after the floor range, so a row with only that flag shows
    // the note alone.
    if (Flag(row, "GROUND_FLOOR"))
        Join(text, QStringLiteral("имеется цокольный этаж"));
    return text;
}

QString GetCommerceDemandObjectFloorStr(const TFieldRow& row) {
    QString text = GetCommerceObjectFloorStr(row);
    // The floor requirement from the reference book follows the floor range after a single space.
    AppendDelimited(text, GetRefFieldName(row, refkind::CommerceFloorRequirement, QStringLiteral("OBJECT_FLOOR_LIMIT_ID")), QStringLiteral(" "));
    return text;
}

QString GetFlatFloorStr(const TFieldRow& row) {
    return FormatFloors(row.Int(QStringLiteral("OBJECT_FLOOR")), row.Int(QStringLiteral("BUILDING_FLOOR")));
}

QString GetFlatFloorFullStr(const TFieldRow& row) {
    QString text = GetFlatFloorStr(row);
    // The two building notes are added in a fixed order after the floor text, each only when its
    // flag is set.
    if (Flag(row, "GROUND_FLOOR"))
        Join(text, QStringLiteral("В здании имеется цокольный этаж"));
    if (Flag(row, "FIRST_FLOOR_COMMERCE"))
        Join(text, QStringLiteral("Первые этажи нежилые"));
    return text;
}

QString GetFlatDemandFloorStr(const TFieldRow& row) {
    // The floor restriction name from the reference book comes first, and a nonzero OBJECT_FLOOR
    // then adds an upper floor limit.
    QString text = GetRefFieldName(row, refkind::FloorRestriction, QStringLiteral("OBJECT_FLOOR_LIMIT_ID"));
    const qint64 floor = row.Int(QStringLiteral("OBJECT_FLOOR"));
    if (floor != 0)
        Join(text, QStringLiteral("не выше ") + IntText(floor) + QStringLiteral(" этажа"));
    return text;
}

QString GetFlatDemandBuildingFloorStr(const TFieldRow& row) {
    return floatRange(row, "BUILDING_FLOOR");
}

QString GetHouseFloorStr(const TFieldRow& row) {
    const qint64 floors = row.Int(QStringLiteral("BUILDING_FLOOR"));
    // A zero floor count is left out instead of printed as "0".
    QString text = floors != 0 ? IntText(floors) : QString();
    QString extras;
    if (Flag(row, "MANSARD"))
        Join(extras, QStringLiteral("Мансарда"));
    if (Flag(row, "GROUND_FLOOR"))
        Join(extras, QStringLiteral("Цокольный этаж"));
    if (Flag(row, "CELLAR"))
        Join(extras, QStringLiteral("Подвал"));
    // The extras are gathered separately with ", " and then attached to the floor count with " +
    // ", giving the form count, " + ", extras.
    AppendDelimited(text, extras, QStringLiteral(" + "));
    return text;
}

QString GetGarageFloorStr(const TFieldRow& row) {
    QString text = row.Text(QStringLiteral("OBJECT_FLOOR"));
    const qint64 floors = row.Int(QStringLiteral("BUILDING_FLOOR"));
    // OBJECT_FLOOR is free text and BUILDING_FLOOR a number; they are joined as floor/floors, as
    // in "3/5", and the slash is used only when the floor count is nonzero.
    if (floors != 0)
        AppendDelimited(text, IntText(floors), QStringLiteral("/"));
    return text;
}

QString GetGarageObjectFloorStr(const TFieldRow& row) {
    return row.Text(QStringLiteral("OBJECT_FLOOR"));
}

// Publication ---------------------------------------------------------------------------

QString GetCommerceSquareHouseStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level) {
    // The ForLevel getters check a field name that ends in _STR against the level, not the
    // underlying column names.
    return forLevel(row, showAll, level, QStringLiteral("SQUARE_HOUSE_STR"), GetCommerceSquareHouseStr);
}

QString GetCommerceSquareGroundStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level) {
    return forLevel(row, showAll, level, QStringLiteral("SQUARE_GROUND_STR"), GetCommerceSquareGroundStr);
}

QString GetSquareGroundStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level) {
    return forLevel(row, showAll, level, QStringLiteral("SQUARE_GROUND_STR"), GetSquareGroundStr);
}

QString GetSizeStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level) {
    return forLevel(row, showAll, level, QStringLiteral("SIZE_STR"), GetSizeStr);
}

QString GetFlatFloorStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level) {
    return forLevel(row, showAll, level, QStringLiteral("FLOOR_STR"), GetFlatFloorStr);
}
