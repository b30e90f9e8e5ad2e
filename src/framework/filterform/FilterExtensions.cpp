/*
 * Implements the filter-item extensions that turn check boxes, spin edits and combo boxes into one
 * stored value text and one SQL condition. Each extension holds its controls through QPointer, so
 * a control that has been destroyed reads as unticked or 0. SetValue writes a stored text back
 * with the controls' signals blocked, GetValue rebuilds the value text and the SQL from what the
 * controls show now, and Clear resets them. The combo-based extensions find their ids in the
 * owning item's id list through Item, so they give nothing until Item and its Ids are set. The SQL
 * is made from fixed text, parsed numbers and field names that pass IsSqlFieldName.
 */
#include "framework/filterform/FilterExtensions.h"

#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/SqlLiteral.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Reference kind whose entries are the area units; UnitFactor reads each unit's VAL from it.
constexpr int kAreaUnits = 33;

// The value texts of the boxes and quarters are numbers written by the program; anything
// else reads as 0.
int toInt(const QString& text) {
    // Blanks around the text are dropped before parsing, so " 3 " gives 3 while "3a" or an empty
    // part gives 0.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

void setChecked(QCheckBox* check, bool checked) {
    if (!check)
        return;
    // Blocked so that writing a stored value does not fire the box's toggled handlers.
    const QSignalBlocker blocker(check);
    check->setChecked(checked);
}

// A box that no longer exists counts as unticked, so its condition drops out.
bool isChecked(const QCheckBox* check) {
    return check && check->isChecked();
}

// An empty edit stands for 0.
void setNumber(TSpinEdit* spin, double value) {
    if (!spin)
        return;
    const QSignalBlocker blocker(spin);
    if (value == 0)
        spin->SetText(QString());
    else
        spin->SetValue(value);
}

// A missing edit reads as 0, the same as an empty one.
double number(const TSpinEdit* spin) {
    return spin ? spin->Value() : 0;
}

// The value text "1" of a ticked box, with the SQL the box stands for.
void checkBoxValue(const QCheckBox* check, const QString& condition, QString& value, QString& sql) {
    // An unticked box leaves value and sql as the caller passed them.
    if (!isChecked(check))
        return;
    value = QStringLiteral("1");
    sql = condition;
}

QString fieldCondition(const QString& field, const char* test) {
    // A name that fails IsSqlFieldName gives an empty condition, so a ticked box then yields the
    // value "1" with no SQL.
    return IsSqlFieldName(field) ? field + QLatin1String(test) : QString();
}

} // namespace

// Check-box extensions ----------------------------------------------------------------

TNotEqualCheckBoxExtention::TNotEqualCheckBoxExtention(QCheckBox* check, const QString& fieldName)
    : m_check(check), m_fieldName(fieldName) {}

void TNotEqualCheckBoxExtention::SetValue(const QString& value) {
    // Only the exact text "1" ticks the box; any other stored text unticks it.
    setChecked(m_check, value == u"1");
}

void TNotEqualCheckBoxExtention::GetValue(QString& value, QString& sql) {
    // For a field PRICE, a ticked box gives the value "1" and the SQL "PRICE=0".
    checkBoxValue(m_check, fieldCondition(m_fieldName, "=0"), value, sql);
}

void TNotEqualCheckBoxExtention::Clear() {
    setChecked(m_check, false);
}

TEnumCheckBoxExtention::TEnumCheckBoxExtention(QCheckBox* check, const QString& fieldName)
    : m_check(check), m_fieldName(fieldName) {}

void TEnumCheckBoxExtention::SetValue(const QString& value) {
    setChecked(m_check, value == u"1");
}

void TEnumCheckBoxExtention::GetValue(QString& value, QString& sql) {
    // For a field PRICE, a ticked box gives the value "1" and the SQL "PRICE>0".
    checkBoxValue(m_check, fieldCondition(m_fieldName, ">0"), value, sql);
}

void TEnumCheckBoxExtention::Clear() {
    setChecked(m_check, false);
}

TElectricityExtention::TElectricityExtention(QCheckBox* check) : m_check(check) {}

void TElectricityExtention::SetValue(const QString& value) {
    setChecked(m_check, value == u"1");
}

void TElectricityExtention::GetValue(QString& value, QString& sql) {
    checkBoxValue(m_check, QStringLiteral("ELECTRO_VOLTAGE>0 or ELECTRO_POWER>0"), value, sql);
}

void TElectricityExtention::Clear() {
    setChecked(m_check, false);
}

TOwnExchangeExtention::TOwnExchangeExtention(QCheckBox* check, quint8 section)
    : m_check(check), m_section(section) {}

void TOwnExchangeExtention::SetValue(const QString& value) {
    setChecked(m_check, value == u"1");
}

void TOwnExchangeExtention::GetValue(QString& value, QString& sql) {
    // Section 11 gives OPERATION_ID=3 and 12 gives 6; for any other section a ticked box still
    // yields "1" but an empty SQL.
    const QString condition = m_section == 11   ? QStringLiteral("OPERATION_ID=3")
                              : m_section == 12 ? QStringLiteral("OPERATION_ID=6")
                                                : QString();
    checkBoxValue(m_check, condition, value, sql);
}

void TOwnExchangeExtention::Clear() {
    setChecked(m_check, false);
}

TOwnNotExchangeExtention::TOwnNotExchangeExtention(QCheckBox* check, quint8 section)
    : m_check(check), m_section(section) {}

void TOwnNotExchangeExtention::SetValue(const QString& value) {
    setChecked(m_check, value == u"1");
}

void TOwnNotExchangeExtention::GetValue(QString& value, QString& sql) {
    // Section 11 gives OPERATION_ID=1 and 12 gives 2; for any other section a ticked box still
    // yields "1" but an empty SQL.
    const QString condition = m_section == 11   ? QStringLiteral("OPERATION_ID=1")
                              : m_section == 12 ? QStringLiteral("OPERATION_ID=2")
                                                : QString();
    checkBoxValue(m_check, condition, value, sql);
}

void TOwnNotExchangeExtention::Clear() {
    setChecked(m_check, false);
}

// TRoomCountExtention ------------------------------------------------------------------

TRoomCountExtention::TRoomCountExtention(const std::array<QCheckBox*, 5>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i)
        m_boxes[i] = boxes[i];
}

void TRoomCountExtention::SetValue(const QString& value) {
    // Digits are searched anywhere in the text, so the stored "1|3|5" ticks the first, third and
    // fifth boxes.
    for (int n = 1; n <= 5; ++n)
        setChecked(m_boxes[size_t(n - 1)], value.contains(QString::number(n)));
}

void TRoomCountExtention::GetValue(QString& value, QString& sql) {
    // Cleared first because both results are built by appending; with no box ticked both stay
    // empty.
    value.clear();
    sql.clear();
    for (int n = 1; n <= 5; ++n) {
        if (!isChecked(m_boxes[size_t(n - 1)]))
            continue;
        AppendDelimited(value, QString::number(n), QStringLiteral("|"));
        // Each ticked box adds its number to the value and an equality to the SQL, except the
        // fifth, which means five or more: ticking 2 and 5 gives "2|5" and "ROOM_COUNT=2 or
        // ROOM_COUNT>=5".
        AppendDelimited(sql, n < 5 ? QStringLiteral("ROOM_COUNT=%1").arg(n) : QStringLiteral("ROOM_COUNT>=5"),
                        QStringLiteral(" or "));
    }
}

void TRoomCountExtention::Clear() {
    for (const auto& box : m_boxes)
        setChecked(box, false);
}

// TDeliveryExtention -------------------------------------------------------------------

TDeliveryExtention::TDeliveryExtention(TSpinEdit* quarter, TSpinEdit* year) : m_quarter(quarter), m_year(year) {}

void TDeliveryExtention::SetValue(const QString& value) {
    // The stored text is quarter|year; a missing part reads as 0 and so leaves its edit empty.
    const QStringList parts = value.split(u'|');
    setNumber(m_quarter, toInt(parts.value(0)));
    setNumber(m_year, toInt(parts.value(1)));
}

void TDeliveryExtention::GetValue(QString& value, QString& sql) {
    // Without a positive year there is no condition, even when a quarter is entered.
    if (number(m_year) <= 0)
        return;
    // Fractions are cut off, so a quarter of 2.7 is taken as 2.
    const auto q = qint64(std::trunc(number(m_quarter)));
    const auto y = qint64(std::trunc(number(m_year)));
    value = QStringLiteral("%1|%2").arg(q).arg(y);
    // Rows match when the hand-over falls in an earlier year, or in the given year no later than
    // the quarter; a quarter left at 0 then matches only rows of that year whose DELIVERY_QUARTER
    // is 0 or less.
    sql = QStringLiteral("((DELIVERY_YEAR < %1) or ((DELIVERY_YEAR = %1) and (DELIVERY_QUARTER <= %2)))").arg(y).arg(q);
}

void TDeliveryExtention::Clear() {
    setNumber(m_quarter, 0);
    setNumber(m_year, 0);
}

// TFloorLimitExtention -----------------------------------------------------------------

TFloorLimitExtention::TFloorLimitExtention(QComboBox* combo) : m_combo(combo) {}

void TFloorLimitExtention::Fill(const QStringList& texts, const TIdList&) {
    // An empty list leaves the box's current entries in place.
    if (!m_combo || texts.isEmpty())
        return;
    m_combo->clear();
    m_combo->addItems(texts);
}

void TFloorLimitExtention::selectId(qint64 id) {
    if (!m_combo || !Item || !Item->Ids)
        return;
    // The box's rows follow the item's id list one to one, so the id's position there is the row
    // to select; a position past the box's rows clears the selection.
    const int i = Item->Ids->IndexOf(id);
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentIndex(i < m_combo->count() ? i : -1);
}

void TFloorLimitExtention::SetValue(const QString& value) {
    // A stored text that is not a number selects id 0.
    selectId(toInt(value));
}

void TFloorLimitExtention::GetValue(QString& value, QString& sql) {
    if (!m_combo || !Item || !Item->Ids)
        return;
    const int i = m_combo->currentIndex();
    // No selection, or a row with no id behind it, gives no condition.
    if (i < 0 || i >= Item->Ids->count())
        return;
    const qint64 id = Item->Ids->GetId(i);
    value = QString::number(id);
    // Ids outside the five floor rules still give their value text, but no SQL.
    switch (id) {
    case refid::FloorNotFirst:
        sql = QStringLiteral("OBJECT_FLOOR<>1 and OBJECT_FLOOR<>0");
        break;
    case refid::FloorNotLast:
        sql = QStringLiteral("OBJECT_FLOOR<>BUILDING_FLOOR");
        break;
    case refid::FloorNeitherFirstNorLast:
        sql = QStringLiteral("OBJECT_FLOOR<>1 and OBJECT_FLOOR<>BUILDING_FLOOR");
        break;
    case refid::FloorFirstOnly:
        sql = QStringLiteral("OBJECT_FLOOR=1");
        break;
    case refid::FloorLastOnly:
        sql = QStringLiteral("OBJECT_FLOOR=BUILDING_FLOOR and OBJECT_FLOOR<>0");
        break;
    default:
        break;
    }
}

void TFloorLimitExtention::Clear() {
    selectId(0);
}

// TSquareGroundExtention ---------------------------------------------------------------

TSquareGroundExtention::TSquareGroundExtention(TSpinEdit* minimum, QComboBox* unit, TSpinEdit* maximum)
    : m_min(minimum), m_unit(unit), m_max(maximum) {}

void TSquareGroundExtention::Fill(const QStringList& texts, const TIdList&) {
    if (!m_unit)
        return;
    // Blocked so that refilling the units does not fire the box's change handlers partway through.
    const QSignalBlocker blocker(m_unit);
    m_unit->clear();
    m_unit->addItems(texts);
}

void TSquareGroundExtention::SetValue(const QString& value) {
    // The stored text is min|max|unit id, with the bounds as typed; fewer than three parts means
    // no stored area.
    const QStringList parts = value.split(u'|');
    int unitId = 0;
    if (parts.size() >= 3) {
        setNumber(m_min, TextToFloatAny(parts[0]));
        setNumber(m_max, TextToFloatAny(parts[1]));
        unitId = toInt(parts[2]);
    } else {
        // No stored area: the edits must not keep an area the filter no longer has.
        setNumber(m_min, 0);
        setNumber(m_max, 0);
    }
    // Without a stored unit, the user's default area unit is selected.
    if (unitId == 0)
        unitId = UserSettings().SquareGroundUnitId;
    if (!m_unit || !Item || !Item->Ids)
        return;
    const int i = Item->Ids->IndexOf(unitId);
    const QSignalBlocker blocker(m_unit);
    m_unit->setCurrentIndex(i < m_unit->count() ? i : -1);
}

bool TSquareGroundExtention::Validate() {
    const double lo = number(m_min);
    const double hi = number(m_max);
    // Both bounds at 0 mean no area condition, which is always valid.
    if (lo == 0 && hi == 0)
        return true;
    const bool unitSelected = m_unit && Item && Item->Ids && m_unit->currentIndex() >= 0 &&
                              m_unit->currentIndex() < Item->Ids->count();
    // A maximum of 0 means no upper bound; otherwise a minimum of 5 with a maximum of 3 fails, and
    // any area needs a selected unit for its conversion.
    return (hi == 0 || hi >= lo) && unitSelected;
}

void TSquareGroundExtention::GetValue(QString& value, QString& sql) {
    const double lo = number(m_min);
    const double hi = number(m_max);
    if (lo == 0 && hi == 0)
        return;
    qint64 unitId = 0;
    if (m_unit && Item && Item->Ids && m_unit->currentIndex() >= 0 && m_unit->currentIndex() < Item->Ids->count())
        unitId = Item->Ids->GetId(m_unit->currentIndex());
    // Bounds are typed in the chosen unit and compared in square metres: a bound of 2 in a unit
    // whose VAL is 100 is compared as 200.
    const double factor = UnitFactor();
    // The value keeps the typed text of the edits rather than the parsed numbers, so SetValue
    // shows them as they were entered.
    value = QStringLiteral("%1|%2|%3").arg(m_min ? m_min->Text().trimmed() : QString(),
                                          m_max ? m_max->Text().trimmed() : QString(), QString::number(unitId));
    const QString field = Item ? Item->FieldName : QString();
    // With an unusable field name the value is still given, but no SQL.
    if (!IsSqlFieldName(field))
        return;
    QString condition;
    // A bound of 0 is left out, so a maximum alone gives only the "<=" test.
    if (lo > 0)
        condition = field + QStringLiteral(">=") + FloatToStrPoint(lo * factor);
    if (hi > 0)
        AppendDelimited(condition, field + QStringLiteral("<=") + FloatToStrPoint(hi * factor),
                        QStringLiteral(" and "));
    sql = condition;
}

double TSquareGroundExtention::UnitFactor() const {
    qint64 unitId = 0;
    if (m_unit && Item && Item->Ids && m_unit->currentIndex() >= 0 && m_unit->currentIndex() < Item->Ids->count())
        unitId = Item->Ids->GetId(m_unit->currentIndex());
    const TReferenceList* books = TReferenceList::instance();
    // VAL is read as an integer and turned into a double.
    return books ? double(books->GetValueInt(0, kAreaUnits, unitId, rfVAL)) : 0;
}

void TSquareGroundExtention::Clear() {
    // The unit stays as selected; only the bounds are emptied.
    setNumber(m_min, 0);
    setNumber(m_max, 0);
}
