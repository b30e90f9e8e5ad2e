/*
 * Describes the rows of an estate filter form (TEstateItem) and the extensions that carry
 * particular controls to and from filter values. The factory functions name each control from a
 * prefix and the field, such as "ck", "tv", "cc", "cb" or "ed". They pick a fill function from the
 * reference kind. Extensions are built later from a context that looks controls up by these same
 * names, so a renamed control is no longer found. Each extension's SetValue loads a stored value,
 * GetValue writes value and SQL, and Clear resets; changes made from code go through signal
 * blockers. TLandAreaRange converts land area between the chosen unit and stored values, and the
 * last functions rewrite stored conditions.
 */
#include "framework/filterdialogs/EstateItems.h"

#include "core/base/IdList.h"
#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/FilterValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

namespace EstateItems {

namespace {

// name("ed", "PRICE", "1") gives "edPRICE1".
QString name(const char* prefix, const char* field, const char* suffix = "") {
    return QLatin1String(prefix) + QLatin1String(field) + QLatin1String(suffix);
}

// A null box is ignored. The blocker keeps handlers from reacting to a change made from code.
void setChecked(QCheckBox* check, bool checked) {
    if (!check)
        return;
    const QSignalBlocker blocker(check);
    check->setChecked(checked);
}

// Zero is shown as empty text, so an unset bound stays blank rather than showing 0.
void setNumber(TSpinEdit* spin, double value) {
    const QSignalBlocker blocker(spin);
    if (value == 0)
        spin->SetText(QString());
    else
        spin->SetValue(value);
}

// Zero becomes an empty bound. For example, 0 and 120 joined with "|" give "|120".
QString bound(double value) {
    return value == 0 ? QString() : FloatToStrPoint(value);
}

} // namespace

// Reference kinds 1, 2 and 33 have their own fill functions; every other kind goes to
// TReferenceStrings::Generic.
TFilterFill FillOf(int refKind) {
    using RS = TReferenceStrings;
    switch (refKind) {
    case 1:
        return &RS::FillPurposes;
    case 2:
        return &RS::FillClassNumbers;
    case 33:
        return &RS::FillSquareUnits;
    default:
        return RS::Generic(refKind);
    }
}

TEstateItem Check(const char* field, const char* caption, quint8 kind) {
    return {.Row = {.Control = K::CheckBox,
                    .Name = name("ck", field),
                    .Caption = QString::fromUtf8(caption),
                    .Field = QLatin1String(field),
                    .Kind = kind}};
}

// Kind 6 is also the kind THeatingExtension builds for an "|"-joined list of ids.
TEstateItem Tree(const char* field, const char* label, int refKind) {
    return {.Row = {.Control = K::CheckTree,
                    .Name = name("tv", field),
                    .Caption = QString::fromUtf8(label),
                    .Field = QLatin1String(field),
                    .Kind = 6,
                    .Fill = FillOf(refKind)}};
}

TEstateItem CheckedCombo(const char* field, const char* label, int refKind) {
    return {.Row = {.Control = K::CheckedComboBox,
                    .Name = name("cc", field),
                    .Caption = QString::fromUtf8(label),
                    .Field = QLatin1String(field),
                    .Kind = 6,
                    .Fill = FillOf(refKind)}};
}

TEstateItem Combo(const char* field, const char* label, int refKind, quint8 kind) {
    return {.Row = {.Control = K::ComboBox,
                    .Name = name("cb", field),
                    .Caption = QString::fromUtf8(label),
                    .Field = QLatin1String(field),
                    .Kind = kind,
                    .Fill = FillOf(refKind)}};
}

// Two spin edits on one field, named edFIELD1 and edFIELD2, with the two prompts; a null caption
// leaves ItemCaption empty.
TEstateItem Range(const char* field, const char* label, const char* caption, bool whole, TFieldGroup group) {
    return {.Row = {.Control = K::SpinEdit,
                    .Name = name("ed", field, "1"),
                    .Caption = QString::fromUtf8(label),
                    .Field = QLatin1String(field),
                    .Kind = 5,
                    .Name2 = name("ed", field, "2"),
                    .Prompt = QStringLiteral("от"),
                    .Prompt2 = QStringLiteral("до")},
            .ItemCaption = caption ? QString::fromUtf8(caption) : QString(),
            .Whole = whole,
            .Group = group};
}

// Unlike Range, each bound has its own field, and the second control is named after field2.
TEstateItem Range2(const char* field, const char* field2, const char* label, const char* caption, bool whole,
                   TFieldGroup group) {
    return {.Row = {.Control = K::SpinEdit,
                    .Name = name("ed", field),
                    .Caption = QString::fromUtf8(label),
                    .Field = QLatin1String(field),
                    .Field2 = QLatin1String(field2),
                    .Kind = 5,
                    .Name2 = name("ed", field2),
                    .Prompt = QStringLiteral("от"),
                    .Prompt2 = QStringLiteral("до")},
            .ItemCaption = caption ? QString::fromUtf8(caption) : QString(),
            .Whole = whole,
            .Group = group};
}

// A single spin edit of kind 3, unlike the two-control ranges of kind 5.
TEstateItem From(const char* field, const char* label, bool whole) {
    return {.Row = {.Control = K::SpinEdit,
                    .Name = name("ed", field),
                    .Caption = QString::fromUtf8(label),
                    .Field = QLatin1String(field),
                    .Kind = 3},
            .Whole = whole};
}

// The empty first item allows no choice. Kind and Fill are left at their defaults because the
// items are fixed.
TEstateItem Voltage() {
    return {.Row = {.Control = K::ComboBox,
                    .Name = QStringLiteral("cbELECTRO_VOLTAGE"),
                    .Caption = QStringLiteral("Напряжение электричества:"),
                    .Field = QStringLiteral("ELECTRO_VOLTAGE"),
                    .Items = {QString(), QStringLiteral("220"), QStringLiteral("380")}}};
}

TEstateItem Plain(K control, const QString& controlName, const char* label) {
    return {.Row = {.Control = control, .Name = controlName, .Caption = QString::fromUtf8(label)}};
}

TEstateItem SameLine(TEstateItem item) {
    item.Row.SameLine = true;
    return item;
}

// Five boxes named ckRoom_Count1 to ckRoom_Count5, with every box after the first on the same
// line. Only the first box carries the label, field, kind 7 and extension. The extension looks all
// five boxes up by name when it is built. demand chooses between the two extension types.
std::vector<TEstateItem> RoomCountRows(const char* label, bool demand) {
    std::vector<TEstateItem> rows;
    for (int n = 1; n <= 5; ++n) {
        TEstateItem box =
            Plain(K::CheckBox, QStringLiteral("ckRoom_Count%1").arg(n), n < 5 ? "" : "5 и более");
        if (n < 5)
            box.Row.Caption = QString::number(n);
        box.Row.SameLine = n > 1;
        rows.push_back(box);
    }
    TEstateItem& first = rows[0];
    first.Label = QString::fromUtf8(label);
    first.Row.Field = QStringLiteral("ROOM_COUNT");
    first.Row.Kind = 7;
    first.ItemCaption = QString::fromUtf8(label);
    first.Row.Extension = [demand](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
        // The array starts with null pointers, and the extensions skip null boxes.
        std::array<QCheckBox*, 5> boxes{};
        for (int n = 1; n <= 5; ++n)
            boxes[size_t(n - 1)] = c.Get<QCheckBox>(QStringLiteral("ckRoom_Count%1").arg(n));
        if (demand)
            return std::make_unique<TDemandRoomCountExtension>(boxes);
        return std::make_unique<TRoomCountExtention>(boxes);
    };
    return rows;
}

// TCheckSqlExtension ----------------------------------------------------------------------

TCheckSqlExtension::TCheckSqlExtension(QCheckBox* check, const QString& sql) : m_check(check), m_sql(sql) {}

// Only the exact value "1" ticks the box; anything else unticks it.
void TCheckSqlExtension::SetValue(const QString& value) {
    setChecked(m_check, value == u"1");
}

// An unticked box leaves value and sql as the caller passed them.
void TCheckSqlExtension::GetValue(QString& value, QString& sql) {
    if (!m_check || !m_check->isChecked())
        return;
    value = QStringLiteral("1");
    sql = m_sql;
}

void TCheckSqlExtension::Clear() {
    setChecked(m_check, false);
}

// THeatingExtension -----------------------------------------------------------------------

THeatingExtension::THeatingExtension(QCheckBox* check) : m_check(check) {}

// Any non-empty stored value ticks the box, because GetValue stores a list of ids rather than "1".
void THeatingExtension::SetValue(const QString& value) {
    setChecked(m_check, !value.isEmpty());
}

// When ticked, all heating reference ids above zero are joined with "|". They are rendered through
// a temporary kind 6 condition on the item's field and extended with HEAT_CONTROL=1. When no such
// id exists, nothing is written. Item is needed for the owner's ParentId and FillParam.
void THeatingExtension::GetValue(QString& value, QString& sql) {
    if (!m_check || !m_check->isChecked() || !Item)
        return;
    TStringListTarget lines;
    TIdList ids;
    const TFilterFill fill = TReferenceStrings::Generic(refkind::Heating);
    if (fill)
        fill(lines, &ids, Item->Owner()->ParentId, Item->Owner()->FillParam);
    QString heating;
    for (int i = 0; i < ids.count(); ++i)
        if (ids.GetId(i) > 0)
            AppendDelimited(heating, QString::number(ids.GetId(i)), QStringLiteral("|"));
    if (heating.isEmpty())
        return;
    TFilterValue list;
    list.FieldName = Item->FieldName;
    list.Value = heating;
    list.Kind = 6;
    value = heating;
    sql = list.GetSQL(TFilterFieldClass::String) + QStringLiteral(" OR HEAT_CONTROL=1");
}

void THeatingExtension::Clear() {
    setChecked(m_check, false);
}

// TDemandRoomCountExtension ---------------------------------------------------------------

TDemandRoomCountExtension::TDemandRoomCountExtension(const std::array<QCheckBox*, 5>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i)
        m_boxes[i] = boxes[i];
}

// "1|3" ticks boxes 1 and 3; "13" matches no number and ticks none.
void TDemandRoomCountExtension::SetValue(const QString& value) {
    const QStringList numbers = value.split(u'|');
    for (int n = 1; n <= 5; ++n)
        setChecked(m_boxes[size_t(n - 1)], numbers.contains(QString::number(n)));
}

// With boxes 2 and 5 ticked and empty strings passed in, value becomes "2|5" and sql becomes
// "ROOM_COUNT_2=1 or ROOM_COUNT_5=1".
void TDemandRoomCountExtension::GetValue(QString& value, QString& sql) {
    for (int n = 1; n <= 5; ++n) {
        const QCheckBox* box = m_boxes[size_t(n - 1)];
        if (!box || !box->isChecked())
            continue;
        AppendDelimited(value, QString::number(n), QStringLiteral("|"));
        AppendDelimited(sql, QStringLiteral("ROOM_COUNT_%1=1").arg(n), QStringLiteral(" or "));
    }
}

void TDemandRoomCountExtension::Clear() {
    for (const auto& box : m_boxes)
        setChecked(box, false);
}

// A base result of "0" counts as no floor rule at all, so both value and SQL are dropped.
void TFloorRuleExtension::GetValue(QString& value, QString& sql) {
    TFloorLimitExtention::GetValue(value, sql);
    if (value == u"0") {
        value.clear();
        sql.clear();
    }
}

// Both bounds at zero means no condition, so the form is valid without the base check.
bool TLandAreaExtension::Validate() {
    const TFilterEditItem* item = Item;
    auto* lo = item ? qobject_cast<TSpinEdit*>(item->Control1) : nullptr;
    auto* hi = item ? qobject_cast<TSpinEdit*>(item->Control2) : nullptr;
    const double min = lo ? lo->Value() : 0;
    const double max = hi ? hi->Value() : 0;
    if (min == 0 && max == 0)
        return true;
    // A maximum of 0 is no maximum here, and a minimum needs one.
    if (min > max)
        return false;
    return TSquareGroundExtention::Validate();
}

// The base class decides whether there is a condition. Its SQL is then replaced by an explicit
// range scaled by the unit factor. For example, 2 to 5 with factor 100 gives FIELD>=200 and
// FIELD<=500, formatted by FloatToStrPoint.
void TLandAreaExtension::GetValue(QString& value, QString& sql) {
    TSquareGroundExtention::GetValue(value, sql);
    if (sql.isEmpty())
        return;
    const auto* lo = qobject_cast<TSpinEdit*>(Item->Control1);
    const auto* hi = qobject_cast<TSpinEdit*>(Item->Control2);
    const double factor = UnitFactor();
    sql = Item->FieldName + QStringLiteral(">=") + FloatToStrPoint((lo ? lo->Value() : 0) * factor) +
          QStringLiteral(" and ") + Item->FieldName + QStringLiteral("<=") +
          FloatToStrPoint((hi ? hi->Value() : 0) * factor);
}

// TLandAreaRange ---------------------------------------------------------------------------

TLandAreaRange::TLandAreaRange(TFilterFormEstate* form, const QString& caption)
    : m_form(form), m_caption(caption) {}

// The control names here are fixed and must match the ones the form creates.
TSpinEdit* TLandAreaRange::Min() const {
    return m_form->Control<TSpinEdit>(QStringLiteral("edSQUARE_GROUND_M2_MIN"));
}

TSpinEdit* TLandAreaRange::Max() const {
    return m_form->Control<TSpinEdit>(QStringLiteral("edSQUARE_GROUND_M2_MAX"));
}

QComboBox* TLandAreaRange::Unit() const {
    return m_form->Control<QComboBox>(QStringLiteral("cbSQUARE_GROUND_UNIT_ID"));
}

// Returns 0 when no unit is chosen or no reference list exists. Otherwise it returns the rfVAL
// value of the AreaUnit reference, read as an integer.
double TLandAreaRange::UnitFactor() const {
    const qint64 unit = m_form->Items().GetComboId(Unit());
    if (unit == 0 || !TReferenceList::instance())
        return 0;
    return double(References().GetValueInt(m_form->Items().ParentId, refkind::AreaUnit, unit, rfVAL));
}

// The stored value is "min|max" in the unit the factor converts to. It is divided by the factor
// for display, so "2000|5000" with factor 100 shows 20 and 50. The unit is selected before the
// factor is read, because the factor depends on it. A factor of zero leaves the spin edits
// untouched.
void TLandAreaRange::AfterLoad() {
    const TFilterValueList* values = m_form->Items().Values;
    if (!values)
        return;
    const QStringList parts = values->GetValue(QStringLiteral("SQUARE_GROUND_M2_MIN"), false).split(u'|');
    if (parts.size() < 2)
        return;
    // A unit kept as its own condition of kind 7 is selected by hand; one of kind 1 loaded itself.
    const QString unit = values->GetValue(QStringLiteral("SQUARE_GROUND_UNIT_ID"), false);
    if (!unit.isEmpty())
        m_form->Items().SetComboId(Unit(), unit.toLongLong());
    const double u = UnitFactor();
    if (u == 0)
        return;
    setNumber(Min(), TextToFloatAny(parts[0]) / u);
    setNumber(Max(), TextToFloatAny(parts[1]) / u);
}

// Min above max marks the Max control as invalid. Any bound set without a unit marks the Unit
// control.
void TLandAreaRange::AfterValidate() {
    const double min = Min()->Value();
    const double max = Max()->Value();
    if (min > max)
        m_form->MarkInvalid(m_caption, Max());
    else if ((min != 0 || max != 0) && m_form->Items().GetComboId(Unit()) == 0)
        m_form->MarkInvalid(m_caption, Unit());
}

// Only a condition already present with a non-empty value is rewritten. For example, 20 and 0 with
// factor 100 become "2000|". With addUnit, the chosen unit id is added as a kind 7 condition with
// no SQL.
void TLandAreaRange::Apply(bool addUnit) {
    TFilterValueList* values = m_form->Items().Values;
    if (!values)
        return;
    const int i = values->IndexOf(QStringLiteral("SQUARE_GROUND_M2_MIN"), false);
    if (i < 0 || values->GetItem(i)->Value.isEmpty())
        return;
    const double u = UnitFactor();
    values->GetItem(i)->Value = bound(Min()->Value() * u) + u'|' + bound(Max()->Value() * u);
    if (addUnit)
        values->Add(QStringLiteral("SQUARE_GROUND_UNIT_ID"), {},
                    QString::number(m_form->Items().GetComboId(Unit())), QString(), 7, false);
}

void TLandAreaRange::Clear() {
    setNumber(Min(), 0);
    setNumber(Max(), 0);
}

void RewriteOfferParts(TFilterValueList& values, const QString& field) {
    const int i = values.IndexOf(field, false);
    if (i < 0)
        return;
    TFilterValue* item = values.GetItem(i);
    // A value made only of "|" separators counts as empty.
    if (QString(item->Value).remove(u'|').isEmpty() || item->Kind == 7)
        return;
    // The copy keeps FieldName2 as a kind 5 range over both fields for offers sold in parts. The
    // second copy drops FieldName2 and ranges over the field alone for whole offers. Together they
    // are stored as one kind 7 condition.
    TFilterValue parts = *item;
    parts.Kind = 5;
    const QString inParts = parts.GetSQL(TFilterFieldClass::Number);
    TFilterValue whole = parts;
    whole.FieldName2.clear();
    const QString asWhole = whole.GetSQL(TFilterFieldClass::Number);
    item->SQL = QStringLiteral("(OFFER_PARTS=1 and ") + inParts + QStringLiteral(") or (OFFER_PARTS=0 and ") +
                asWhole + u')';
    item->Kind = 7;
}

// Only an exact "0" bound is cleared: "0|120" becomes "|120" and "0|0" becomes "|".
void DropZeroBounds(TFilterValueList& values, const QString& field) {
    const int i = values.IndexOf(field, false);
    if (i < 0)
        return;
    TFilterValue* item = values.GetItem(i);
    QStringList bounds = item->Value.split(u'|');
    for (QString& bound : bounds)
        if (bound == u"0")
            bound.clear();
    item->Value = bounds.join(u'|');
}

} // namespace EstateItems
