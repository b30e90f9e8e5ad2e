/*
 * Holds field values of five kinds, each readable and writable as text, 64-bit integer, float,
 * boolean or date-time, converting between these forms on the way. Date-times are days held as
 * doubles; the free functions turn them into QDateTime and workstation text and back, and parse
 * integers and booleans from text, throwing EConvertError or ERangeError when the text or range
 * does not fit. AssignFrom and AssignTo copy between values of different kinds through one side's
 * native form, and CreateItemValue makes an empty value for a data kind.
 */
#include "framework/itemlist/ItemValues.h"

#include "core/base/TextUtils.h"
#include "platform/Exceptions.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Day 0 of the day count; whole days are counted from this date.
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

qint64 TextToInt64(const QString& text) {
    // Leading blanks are read over, nothing else is.
    qsizetype start = 0;
    // Only spaces are skipped; the trimmed comparison then rejects other leading whitespace and
    // all trailing whitespace, so " 42" gives 42 while "42 " or a tab before 42 throw.
    while (start < text.size() && text.at(start) == u' ')
        ++start;
    const QString rest = text.mid(start);
    bool ok = false;
    const qint64 value = rest.toLongLong(&ok, 10);
    if (!ok || rest.trimmed() != rest)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString BooleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

qint64 RoundToInt64(double value) {
    // nearbyint rounds in the current rounding mode, halves to even by default: 2.5 gives 2 and
    // 3.5 gives 4. NaN and infinities fail the finite test; -2^63 itself is allowed.
    const double rounded = std::nearbyint(value);
    // 2^63 is the first double outside the range.
    if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        throw ERangeError(QStringLiteral("Invalid floating point operation"));
    return qint64(rounded);
}

double DateTimeToDays(const QDateTime& value) {
    if (!value.isValid())
        return 0;
    const double days = double(kDayZero.daysTo(value.date()));
    const double fraction = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before day zero the fraction is subtracted, so 06:00 on 29.12.1899 is -1 - 0.25 = -1.25
    // rather than -0.75.
    return days >= 0 ? days + fraction : days - fraction;
}

double CurrentDays() {
    // The local offset cannot change inside a second; the zone's rules are read again for the
    // next one.
    static thread_local qint64 second = std::numeric_limits<qint64>::min();
    // Cached per thread, so threads share nothing; the minimum start value makes the first call
    // read the offset.
    static thread_local qint64 offsetMs = 0;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / 1000 != second) {
        second = ms / 1000;
        // offsetFromUtc is in seconds, hence the factor 1000.
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc()) * 1000;
    }
    // The local wall clock held as UTC: the same date and time without another zone lookup.
    return DateTimeToDays(QDateTime::fromMSecsSinceEpoch(ms + offsetMs, Qt::UTC));
}

QDateTime DaysToDateTime(double days) {
    // Non-finite values and magnitudes over 1e9 days give an invalid QDateTime, which DaysToText
    // turns into empty text.
    if (!std::isfinite(days) || std::fabs(days) > 1e9)
        return {};
    double whole = std::trunc(days);
    // The fraction is taken as a magnitude, matching DateTimeToDays: -1.25 gives whole -1 and
    // 21600000 ms, i.e. 06:00 on 29.12.1899.
    qint64 ms = std::llround(std::fabs(days - whole) * double(kMsPerDay));
    // Rounding can reach a full day: 1.999999999999 rounds to 86400000 ms, which becomes 00:00 of
    // the next day away from day zero, 01.01.1900.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += days < 0 ? -1 : 1;
    }
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString DaysToText(double days) {
    const QDateTime dt = DaysToDateTime(days);
    if (!dt.isValid())
        return {};
    const TFormatSettings& fs = SystemFormatSettings();
    QString text = dt.date().toString(fs.shortDateFormat);
    if (dt.time() != QTime(0, 0))
        text += u' ' + dt.time().toString(fs.longTimeFormat);
    return text;
}

double TextToDays(const QString& text) {
    const TFormatSettings& fs = SystemFormatSettings();
    // The separators are escaped so a separator such as '.' matches only itself, not any
    // character.
    const QString ds = QRegularExpression::escape(QString(fs.dateSeparator));
    const QString ts = QRegularExpression::escape(QString(fs.timeSeparator));
    // Day, month and year in the order of the short date form; the time is optional.
    const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})%1(\\d{1,2})%1(\\d{4})"
                                               "(?:\\s+(\\d{1,2})%2(\\d{1,2})(?:%2(\\d{1,2}))?)?\\s*$")
                                    .arg(ds, ts));
    const QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch()) {
        // The groups are read as day, month and year in that fixed order; missing seconds capture
        // empty text, which toInt turns into 0.
        const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        const QTime time = m.captured(4).isEmpty()
                               ? QTime(0, 0)
                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // Out-of-range parts such as 31 February or hour 25 give an invalid date or time and fall
        // through to the EConvertError.
        if (date.isValid() && time.isValid())
            return DateTimeToDays(QDateTime(date, time));
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

bool TextToBoolean(const QString& text) {
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double number = 0;
    // Any other text is tried as a number, so "2" gives true and "0" gives false.
    if (TryTextToFloat(text, number))
        return number != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// Text ------------------------------------------------------------------------------

QString TekStringItemValue::GetAsString() const {
    return m_value;
}
qint64 TekStringItemValue::GetAsInt64() const {
    // Only integer text converts, so a stored "3.5" throws EConvertError here.
    return TextToInt64(m_value);
}
double TekStringItemValue::GetAsFloat() const {
    return TextToFloatAny(m_value);
}
bool TekStringItemValue::GetAsBoolean() const {
    return TextToBoolean(m_value);
}
double TekStringItemValue::GetAsDateTime() const {
    return TextToDays(m_value);
}
void TekStringItemValue::SetAsString(const QString& value) {
    m_value = value;
}
void TekStringItemValue::SetAsInt64(qint64 value) {
    m_value = QString::number(value);
}
void TekStringItemValue::SetAsFloat(double value) {
    m_value = FloatToTextTrimmed(value, 2);
}
void TekStringItemValue::SetAsBoolean(bool value) {
    m_value = BooleanText(value);
}
void TekStringItemValue::SetAsDateTime(double value) {
    // The date-time is stored as workstation text; GetAsDateTime reads it back only if that text
    // fits TextToDays' pattern.
    m_value = DaysToText(value);
}
void TekStringItemValue::Clear() {
    m_value.clear();
}
bool TekStringItemValue::IsEmpty() const {
    return m_value.isEmpty();
}
void TekStringItemValue::AssignFrom(const TekItemValueInt& other) {
    m_value = other.GetAsString();
}
void TekStringItemValue::AssignTo(TekItemValueInt& other) const {
    other.SetAsString(m_value);
}

// 64-bit integer --------------------------------------------------------------------

QString TekIntegerItemValue::GetAsString() const {
    return QString::number(m_value);
}
qint64 TekIntegerItemValue::GetAsInt64() const {
    return m_value;
}
double TekIntegerItemValue::GetAsFloat() const {
    return double(m_value);
}
bool TekIntegerItemValue::GetAsBoolean() const {
    // Only 1 reads as true, so 2 or -1 give false, unlike TextToBoolean, where any non-zero number
    // is true.
    return m_value == 1;
}
double TekIntegerItemValue::GetAsDateTime() const {
    return double(m_value);
}
void TekIntegerItemValue::SetAsString(const QString& value) {
    m_value = TextToInt64(value);
}
void TekIntegerItemValue::SetAsInt64(qint64 value) {
    m_value = value;
}
void TekIntegerItemValue::SetAsFloat(double value) {
    // Floats and date-times are rounded halves to even and throw ERangeError outside the 64-bit
    // range.
    m_value = RoundToInt64(value);
}
void TekIntegerItemValue::SetAsBoolean(bool value) {
    m_value = value ? 1 : 0;
}
void TekIntegerItemValue::SetAsDateTime(double value) {
    m_value = RoundToInt64(value);
}
void TekIntegerItemValue::Clear() {
    m_value = 0;
}
bool TekIntegerItemValue::IsEmpty() const {
    // 0 counts as empty, as it does for the float and date-time values.
    return m_value == 0;
}
void TekIntegerItemValue::AssignFrom(const TekItemValueInt& other) {
    m_value = other.GetAsInt64();
}
void TekIntegerItemValue::AssignTo(TekItemValueInt& other) const {
    other.SetAsInt64(m_value);
}

// Float -----------------------------------------------------------------------------

QString TekFloatItemValue::GetAsString() const {
    return FloatToTextTrimmed(m_value, 2);
}
qint64 TekFloatItemValue::GetAsInt64() const {
    return RoundToInt64(m_value);
}
double TekFloatItemValue::GetAsFloat() const {
    return m_value;
}
bool TekFloatItemValue::GetAsBoolean() const {
    // Only exactly 1.0 reads as true; 0.5 or 2 read as false.
    return m_value == 1;
}
double TekFloatItemValue::GetAsDateTime() const {
    return m_value;
}
void TekFloatItemValue::SetAsString(const QString& value) {
    m_value = TextToFloatAny(value);
}
void TekFloatItemValue::SetAsInt64(qint64 value) {
    m_value = double(value);
}
void TekFloatItemValue::SetAsFloat(double value) {
    m_value = value;
}
void TekFloatItemValue::SetAsBoolean(bool value) {
    m_value = value ? 1 : 0;
}
void TekFloatItemValue::SetAsDateTime(double value) {
    m_value = value;
}
void TekFloatItemValue::Clear() {
    m_value = 0;
}
bool TekFloatItemValue::IsEmpty() const {
    return m_value == 0;
}
void TekFloatItemValue::AssignFrom(const TekItemValueInt& other) {
    m_value = other.GetAsFloat();
}
void TekFloatItemValue::AssignTo(TekItemValueInt& other) const {
    other.SetAsFloat(m_value);
}

// Boolean ---------------------------------------------------------------------------

QString TekBooleanItemValue::GetAsString() const {
    return BooleanText(m_value);
}
qint64 TekBooleanItemValue::GetAsInt64() const {
    return m_value ? 1 : 0;
}
double TekBooleanItemValue::GetAsFloat() const {
    return m_value ? 1 : 0;
}
bool TekBooleanItemValue::GetAsBoolean() const {
    return m_value;
}
double TekBooleanItemValue::GetAsDateTime() const {
    return m_value ? 1 : 0;
}
void TekBooleanItemValue::SetAsString(const QString& value) {
    m_value = TextToBoolean(value);
}
void TekBooleanItemValue::SetAsInt64(qint64 value) {
    // Only 1 sets true, so storing 2 and reading it back as an integer yields 0.
    m_value = value == 1;
}
void TekBooleanItemValue::SetAsFloat(double value) {
    m_value = value == 1;
}
void TekBooleanItemValue::SetAsBoolean(bool value) {
    m_value = value;
}
void TekBooleanItemValue::SetAsDateTime(double value) {
    m_value = value == 1;
}
void TekBooleanItemValue::Clear() {
    m_value = false;
}
bool TekBooleanItemValue::IsEmpty() const {
    // False is the empty state, matching Clear.
    return !m_value;
}
void TekBooleanItemValue::AssignFrom(const TekItemValueInt& other) {
    m_value = other.GetAsBoolean();
}
void TekBooleanItemValue::AssignTo(TekItemValueInt& other) const {
    other.SetAsBoolean(m_value);
}

// Date-time -------------------------------------------------------------------------

QString TekDateTimeItemValue::GetAsString() const {
    // Day 0 is the empty value, so it shows as empty text instead of the date of day zero.
    return m_value == 0 ? QString() : DaysToText(m_value);
}
qint64 TekDateTimeItemValue::GetAsInt64() const {
    return RoundToInt64(m_value);
}
double TekDateTimeItemValue::GetAsFloat() const {
    return m_value;
}
bool TekDateTimeItemValue::GetAsBoolean() const {
    return m_value == 1;
}
double TekDateTimeItemValue::GetAsDateTime() const {
    return m_value;
}
void TekDateTimeItemValue::SetAsString(const QString& value) {
    m_value = TextToDays(value);
}
void TekDateTimeItemValue::SetAsInt64(qint64 value) {
    m_value = double(value);
}
void TekDateTimeItemValue::SetAsFloat(double value) {
    m_value = value;
}
void TekDateTimeItemValue::SetAsBoolean(bool value) {
    m_value = value ? 1 : 0;
}
void TekDateTimeItemValue::SetAsDateTime(double value) {
    m_value = value;
}
void TekDateTimeItemValue::Clear() {
    m_value = 0;
}
bool TekDateTimeItemValue::IsEmpty() const {
    return m_value == 0;
}
void TekDateTimeItemValue::AssignFrom(const TekItemValueInt& other) {
    // Reads the other value in its date-time form, so an integer value 45000 becomes 45000 days, a
    // midnight.
    m_value = other.GetAsDateTime();
}
void TekDateTimeItemValue::AssignTo(TekItemValueInt& other) const {
    other.SetAsDateTime(m_value);
}

std::unique_ptr<TekItemValueInt> CreateItemValue(quint8 dataKind) {
    // Each kind starts cleared: empty text, 0, 0.0, false or day 0.
    switch (dataKind) {
    case ekString:
        return std::make_unique<TekStringItemValue>();
    case ekInteger:
        return std::make_unique<TekIntegerItemValue>();
    case ekFloat:
        return std::make_unique<TekFloatItemValue>();
    case ekBoolean:
        return std::make_unique<TekBooleanItemValue>();
    case ekDateTime:
        return std::make_unique<TekDateTimeItemValue>();
    default:
        // Kinds other than the five handled above are rejected.
        throw EInvalidArgument(QStringLiteral("Unknown data kind %1").arg(dataKind));
    }
}
