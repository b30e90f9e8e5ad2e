/*
 * Turns the wishes of one object into SQL filter text over the counterpart's columns. Each
 * condition owns its parameter. TCustomCondition::GetText checks whether that parameter is empty,
 * then asks the subclass for its condition text and, when AllowEmpty is set, for its empty-check
 * text, and combines them. Numeric bounds are widened by Tolerance before they are written with a
 * "." decimal point. Composites and the per-object list bracket and join their children's texts,
 * so a skipped wish leaves nothing in the final filter.
 */
#include "matching/Conditions.h"

#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/References.h"

#include <cmath>

namespace {

// The separator for the alternatives inside a single condition: id lists, reference names and geo
// rectangles.
const QString kOr = QStringLiteral(" or ");

// The bracketed texts of the parts, joined; empty parts leave no trace.
QString JoinBracketed(const QStringList& parts, const QString& separator) {
    QString text;
    for (const QString& part : parts)
        if (!part.isEmpty())
            AppendDelimited(text, u'(' + part + u')', separator);
    return text;
}

} // namespace

// The copy is needed because replace works in place and the parameter is const. Example: O'Hara
// becomes O''Hara, which stays one SQL literal.
QString QuoteSqlText(const QString& text) {
    QString quoted = text;
    return quoted.replace(u'\'', QStringLiteral("''"));
}

QString TCustomCondition::GetText() const {
    // A blank wish writes nothing, not even the empty check, so it never narrows the search.
    if (IsSkipped())
        return {};
    const QString condition = GetConditionText();
    // Example: NEW_BUILDING with AllowEmpty gives "(NEW_BUILDING=1) or (NEW_BUILDING=0)". Without
    // AllowEmpty it gives only "NEW_BUILDING=1".
    const QString emptyCheck = AllowEmpty ? GetEmptyCheckText() : QString();
    if (!condition.isEmpty() && !emptyCheck.isEmpty())
        return u'(' + condition + QStringLiteral(") or (") + emptyCheck + u')';
    return condition.isEmpty() ? emptyCheck : condition;
}

double TNumericCondition::LowerBound(double value) const {
    // The widening uses |v|, so it always moves away from the wish. With Tolerance 0.1, a value of
    // 100 gives 90 here and 110 in UpperBound, and -100 gives -110 and -90.
    const long double v = value;
    return double(v - std::fabs(v) * static_cast<long double>(Tolerance));
}

double TNumericCondition::UpperBound(double value) const {
    const long double v = value;
    return double(v + std::fabs(v) * static_cast<long double>(Tolerance));
}

QString TSimpleCondition::GetConditionText() const {
    return Name() + Operator + GetValueText();
}

QString TSimpleCondition::GetEmptyCheckText() const {
    // A counterpart that left the column at 0 counts as having no value, and this check lets it
    // pass.
    return Name() + QStringLiteral("=0");
}

QString TSimpleCondition::GetValueText() const {
    return SimpleParam().GetValueText();
}

QString TSimpleMathCondition::GetValueText() const {
    return FloatToStrPoint(GetValue());
}

QString TStateCondition::GetEmptyCheckText() const {
    return QStringLiteral("%1 is null").arg(Name());
}

QString TEqualIdByIdsCondition::GetConditionText() const {
    // Ids 12 and 15 give "DISTRICT_ID in (12,15)". The empty check below treats 0 and the two
    // special ids as no value.
    return QStringLiteral("%1 in (%2)").arg(Name(), IdsParam().Ids().GetCommaText());
}

QString TEqualIdByIdsCondition::GetEmptyCheckText() const {
    return QStringLiteral("%1 in (0, -1001, -1002)").arg(Name());
}

QString TEqualIdStrByIdsCondition::GetConditionText() const {
    // The ids are joined by "','" inside outer quotes, so 12 and 15 give "in ('12','15')". They
    // are parsed integers, so no quoting is needed.
    return QStringLiteral("%1 in ('%2')")
        .arg(Name(), JoinIntArray(IdsParam().Ids().ids(), QStringLiteral("','")));
}

QString TEqualIdStrByIdsCondition::GetEmptyCheckText() const {
    return QStringLiteral("%1 in ('', '0', '-1001', '-1002')").arg(Name());
}

QString TEqualIdsByIdsCondition::GetConditionText() const {
    // Framed in "|" on both sides, so that 5 does not match a list holding 15.
    const QString framed = QStringLiteral("('|' || %1 || '|')").arg(Name());
    QString text;
    for (qint64 id : static_cast<const TConditionParamIds&>(*Param).Ids().ids())
        AppendDelimited(text, QStringLiteral("(%1 like '%|%2|%')").arg(framed).arg(id), kOr);
    return text;
}

QString TEqualIdsByIdsCondition::GetEmptyCheckText() const {
    return QStringLiteral("%1 in ('', '-1001', '-1002')").arg(Name());
}

QString TRoomCountByRoomEnumCondition::GetConditionText() const {
    const QString rooms = GetValueText();
    const QString text = QStringLiteral("%1 in (%2)").arg(Name(), rooms);
    // Rooms with only the 5-and-more flag give "(ROOM_COUNT in (5)) or (ROOM_COUNT > 5)".
    if (rooms.contains(u'5'))
        return QStringLiteral("(%1) or (%2 > 5)").arg(text, Name());
    return text;
}

QString TOwnOperationCondition::GetConditionText() const {
    return QStringLiteral("%1 in (%2)").arg(Name(), m_operations);
}

QString TRangeCondition::GetConditionText() const {
    // This returns empty when neither bound is set. Otherwise each set bound writes its own
    // comparison.
    const TConditionParamRange& range = Range();
    if (!range.IsMinEmpty() && !range.IsMaxEmpty())
        return QStringLiteral("(%1) and (%2)").arg(GetMinText(), GetMaxText());
    if (!range.IsMinEmpty())
        return GetMinText();
    if (!range.IsMaxEmpty())
        return GetMaxText();
    return {};
}

QString TValueByRangeCondition::GetMinText() const {
    // With Min 50 and Tolerance 0.1, this writes "column >= 45".
    return QStringLiteral("%1 >= %2").arg(Column(), FloatToStrPoint(LowerBound(Range().Min)));
}

QString TValueByRangeCondition::GetMaxText() const {
    return QStringLiteral("%1 <= %2").arg(Column(), FloatToStrPoint(UpperBound(Range().Max)));
}

QString TValueByRangeCondition::GetEmptyCheckText() const {
    return Column() + QStringLiteral("=0");
}

QString TCrossingRangeCondition::GetMinText() const {
    // Two ranges overlap when the counterpart's upper end reaches the wished lower end. That is
    // why the wished Min is tested against MaxColumn here, and Max against MinColumn below. An end
    // of 0 is open. Example: a wish of 50..80 and a counterpart of 70..0 pass both tests.
    const QString& column = Crossing().MaxColumn;
    return QStringLiteral("(%1 >= %2) or (%1 = 0)").arg(column, FloatToStrPoint(LowerBound(Range().Min)));
}

QString TCrossingRangeCondition::GetMaxText() const {
    const QString& column = Crossing().MinColumn;
    return QStringLiteral("(%1 <= %2) or (%1 = 0)").arg(column, FloatToStrPoint(UpperBound(Range().Max)));
}

QString TCrossingRangeCondition::GetEmptyCheckText() const {
    return QStringLiteral("(%1 = 0) and (%2 = 0)").arg(Crossing().MinColumn, Crossing().MaxColumn);
}

TWantCondition::TWantCondition(std::unique_ptr<TConditionParamId> param)
    : TCustomCondition(std::move(param), false) {
    // The base has already stored Param at this point, so Id() is valid. Every value except
    // refid::Wanted also lets a count of 0 pass.
    AllowEmpty = Id().Value != refid::Wanted;
}

QString TWantCondition::GetConditionText() const {
    return QStringLiteral("%1 > 0").arg(Id().Name);
}

QString TWantCondition::GetEmptyCheckText() const {
    return QStringLiteral("%1 = 0").arg(Id().Name);
}

QString TStringByIdsCondition::GetConditionText() const {
    const TReferenceList& references = References();
    QString text;
    for (qint64 id : Ids().Ids().ids()) {
        // The entry's text comes from the reference books. It is quoted so that an apostrophe in a
        // name cannot end the literal.
        const QString entry = references.GetValueText(KeyId, ReferenceKind, id, Field);
        AppendDelimited(
            text,
            QStringLiteral("(UDF_IS_WORD_PRESENT('%1', %2, '., ')=1)").arg(QuoteSqlText(entry), Ids().Name),
            kOr);
    }
    return text;
}

QString TStringByIdsCondition::GetEmptyCheckText() const {
    return QStringLiteral("%1=''").arg(Ids().Name);
}

QString TObjectDeliveryCondition::GetConditionText() const {
    const auto& delivery = static_cast<const TConditionParamDelivery&>(*Param);
    // This passes when the flat is delivered, is due in an earlier year, or is due in the same
    // year no later than the wished quarter.
    return QStringLiteral("(DELIVERED = 1) or ((DELIVERY_YEAR < %1) or ((DELIVERY_YEAR = %1) and "
                          "(DELIVERY_QUARTER <= %2)))")
        .arg(delivery.Year)
        .arg(delivery.Quarter);
}

QString TObjectFloorLimitCondition::GetConditionText() const {
    const QString& name = Id().Name;
    switch (Id().Value) {
    case refid::FloorNotFirst:
        return QStringLiteral("%1 <> 1").arg(name);
    case refid::FloorNotLast:
        return QStringLiteral("%1 <> BUILDING_FLOOR").arg(name);
    case refid::FloorNeitherFirstNorLast:
        return QStringLiteral("(%1 <> 1) and (%1 <> BUILDING_FLOOR)").arg(name);
    case refid::FloorFirstOnly:
        return QStringLiteral("%1 = 1").arg(name);
    case refid::FloorLastOnly:
        return QStringLiteral("(%1 = BUILDING_FLOOR) or (BUILDING_FLOOR = 0)").arg(name);
    // An id outside the five known floor wishes writes no condition text of its own.
    default:
        return {};
    }
}

QString TObjectFloorLimitCondition::GetEmptyCheckText() const {
    return QStringLiteral("%1 = 0").arg(Id().Name);
}

QString TBuildingNumCondition::GetConditionText() const {
    const auto& building = static_cast<const TConditionParamBuildingNum&>(*Param);
    return QStringLiteral("(BUILDING_NUM = %1) and (CORPUS = '%2')")
        .arg(building.Number)
        .arg(QuoteSqlText(building.Corpus));
}

QString TBuildingNumCondition::GetEmptyCheckText() const {
    return QStringLiteral("(BUILDING_NUM = 0) and (CORPUS = '')");
}

QString TGeoPointCondition::GetConditionText() const {
    const TGeoCoordinates& geo = static_cast<const TConditionParamGeoCoordinates&>(*Param).Coordinates;
    QString text;
    for (int i = 0; i < geo.Count(); ++i) {
        const TGeoRectangle& r = geo.Items(i);
        // Lat1 and Lon1 are the lower bounds and Lat2 and Lon2 the upper ones. The rectangles are
        // alternatives joined with " or ".
        AppendDelimited(text,
                        QStringLiteral("((LATITUDE >= %1) and (LATITUDE <= %2) and (LONGITUDE >= %3) and "
                                       "(LONGITUDE <= %4))")
                            .arg(FloatToStrPoint(r.Lat1), FloatToStrPoint(r.Lat2), FloatToStrPoint(r.Lon1),
                                 FloatToStrPoint(r.Lon2)),
                        kOr);
    }
    return text;
}

QString TCompositeCondition::GetText() const {
    QStringList parts;
    // A child with empty text is dropped by JoinBracketed. A composite whose children are all
    // empty gives empty text, so its parent drops it too.
    for (const TConditionPtr& child : m_children)
        parts.append(child->GetText());
    return JoinBracketed(parts, m_separator);
}

QString TAutoMatchCompareConditionList::GetText() const {
    // All of an object's conditions must hold together. Skipped ones leave no empty "()" and no
    // doubled " and ".
    QStringList parts;
    for (const TConditionPtr& item : m_items)
        parts.append(item->GetText());
    return JoinBracketed(parts, QStringLiteral(" and "));
}
