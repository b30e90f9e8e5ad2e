/*
 * Implements the two field-row readers: TMemoryFieldRow reads a hash of QVariant values keyed by
 * upper-case name, and TDataSetFieldRow reads a row of a buffered fb::DataSet. Both raise
 * EFieldNotFound for an unknown column, and both render dates through DateTimeColumnText, so a
 * date reads the same from either source. The memory row converts values itself and raises
 * EConvertError when a value cannot be read as the asked type; the dataset row leaves conversion
 * to fb::FieldValue.
 */
#include "core/fieldtexts/FieldRow.h"

#include "core/base/FormatSettings.h"
#include "core/base/TextUtils.h"

#include "firebird/DataSet.h"

#include <cmath>

namespace {

[[noreturn]] void raiseNotFound(const QString& name) {
    throw EFieldNotFound(QStringLiteral("Field '%1' not found").arg(name));
}

// The message carries the value's text, the asked type and the field name.
[[noreturn]] void raiseConvert(const QString& name, const QVariant& v, const char* type) {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value (field '%3')")
                            .arg(v.toString(), QLatin1String(type), name));
}

bool isDateType(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime;
}

} // namespace

QString DateTimeColumnText(const QDateTime& value, bool withTime) {
    // An invalid or zero date-time gives an empty text, so an unset date shows as a blank cell.
    if (!value.isValid() || IsZeroDateTime(value))
        return {};
    const TFormatSettings& fs = SystemFormatSettings();
    QString text = value.date().toString(fs.shortDateFormat);
    // A date-time at midnight shows as the date alone, even when withTime is set.
    if (withTime && value.time() != QTime(0, 0))
        text += u' ' + value.time().toString(fs.longTimeFormat);
    return text;
}

// ---------------------------------------------------------------------------------

TMemoryFieldRow::TMemoryFieldRow(std::initializer_list<std::pair<QString, QVariant>> values) {
    for (const auto& [name, value] : values)
        Set(name, value);
}

TMemoryFieldRow& TMemoryFieldRow::Set(const QString& name, const QVariant& value) {
    // Upper-case keys make "city_id" and "CITY_ID" the same column; setting an existing name
    // replaces its value.
    m_values.insert(name.toUpper(), value);
    return *this;
}

void TMemoryFieldRow::Remove(const QString& name) {
    m_values.remove(name.toUpper());
}

bool TMemoryFieldRow::HasColumn(const QString& name) const {
    return m_values.contains(name.toUpper());
}

const QVariant& TMemoryFieldRow::value(const QString& name) const {
    const auto it = m_values.constFind(name.toUpper());
    // raiseNotFound never returns, so the end iterator is never dereferenced.
    if (it == m_values.cend())
        raiseNotFound(name);
    return *it;
}

bool TMemoryFieldRow::IsNull(const QString& name) const {
    // A column set to an invalid QVariant exists but reads as null.
    return !value(name).isValid();
}

QString TMemoryFieldRow::Text(const QString& name) const {
    const QVariant& v = value(name);
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStrGeneral(v.toDouble());
    case QMetaType::Bool:
        // "True" or "False", the same words the dataset row gives for a Boolean column.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return DateTimeColumnText(QDateTime(v.toDate(), QTime(0, 0)), false);
    case QMetaType::QDateTime:
        return DateTimeColumnText(v.toDateTime(), true);
    default:
        return v.toString();
    }
}

qint64 TMemoryFieldRow::Int(const QString& name) const {
    const QVariant& v = value(name);
    if (!v.isValid())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
        return qint64(std::llround(v.toDouble()));
    case QMetaType::QString: {
        bool ok = false;
        // Blanks are trimmed first, so " 42 " gives 42; "4.2" fails and raises.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            raiseConvert(name, v, "integer");
        return n;
    }
    default:
        // Dates are refused rather than converted to a number.
        if (isDateType(v))
            raiseConvert(name, v, "integer");
        // Other types go through toLongLong, so a bool true gives 1.
        return v.toLongLong();
    }
}

double TMemoryFieldRow::Float(const QString& name) const {
    const QVariant& v = value(name);
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!TryTextToFloat(v.toString(), d))
            raiseConvert(name, v, "floating point");
        return d;
    }
    if (isDateType(v))
        raiseConvert(name, v, "floating point");
    return v.toDouble();
}

bool TMemoryFieldRow::Bool(const QString& name) const {
    const QVariant& v = value(name);
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // "true" or "FALSE" in any case is accepted; any other text must be an integer: "0" is
        // false, "2" is true, and "yes" raises.
        if (s.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (!ok)
            raiseConvert(name, v, "boolean");
        return n != 0;
    }
    if (isDateType(v))
        raiseConvert(name, v, "boolean");
    // Any nonzero number is true, so 0.5 gives true.
    return v.toDouble() != 0;
}

QDateTime TMemoryFieldRow::DateTime(const QString& name) const {
    const QVariant& v = value(name);
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    default:
        // Every type other than null, date and date-time raises. raiseConvert never returns, so
        // nothing follows the switch.
        raiseConvert(name, v, "date");
    }
}

// ---------------------------------------------------------------------------------

TDataSetFieldRow::TDataSetFieldRow(const fb::DataSet& dataSet, int row) : m_dataSet(dataSet), m_row(row) {}

int TDataSetFieldRow::row() const {
    // A negative m_row follows the dataset's current record, so one reader can serve a loop that
    // moves the record with setRecNo.
    return m_row < 0 ? m_dataSet.recNo() : m_row;
}

void TDataSetFieldRow::check(const QString& name) const {
    // Checking first makes every reader of this class report a missing column as EFieldNotFound,
    // the same way the memory row does.
    if (!m_dataSet.hasColumn(name))
        raiseNotFound(name);
}

bool TDataSetFieldRow::HasColumn(const QString& name) const {
    return m_dataSet.hasColumn(name);
}

bool TDataSetFieldRow::IsNull(const QString& name) const {
    check(name);
    return m_dataSet.field(row(), name).isNull();
}

QString TDataSetFieldRow::Text(const QString& name) const {
    check(name);
    const fb::FieldValue f = m_dataSet.field(row(), name);
    // A null value gives an empty text before the column kind is looked at.
    if (f.isNull())
        return {};
    switch (f.info().kind) {
    case fb::FieldKind::Date:
        return DateTimeColumnText(f.asDateTime(), false);
    // Only Timestamp columns show the time; Date columns show the date alone.
    case fb::FieldKind::Timestamp:
        return DateTimeColumnText(f.asDateTime(), true);
    case fb::FieldKind::Float:
    case fb::FieldKind::Double:
    case fb::FieldKind::Numeric:
        // Numeric columns also take the general float format.
        return FloatToStrGeneral(f.asDouble());
    case fb::FieldKind::Boolean:
        return f.asBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return f.asString();
    }
}

qint64 TDataSetFieldRow::Int(const QString& name) const {
    check(name);
    // Null handling and type conversion are left to fb::FieldValue.
    return m_dataSet.field(row(), name).asInt64();
}

double TDataSetFieldRow::Float(const QString& name) const {
    check(name);
    return m_dataSet.field(row(), name).asDouble();
}

bool TDataSetFieldRow::Bool(const QString& name) const {
    check(name);
    return m_dataSet.field(row(), name).asBool();
}

QDateTime TDataSetFieldRow::DateTime(const QString& name) const {
    check(name);
    return m_dataSet.field(row(), name).asDateTime();
}

int TDataSetFieldRow::Tag() const {
    // Tag and Description come from the dataset, not from the row, so they must be set for each
    // row before its texts are read.
    return m_dataSet.tag();
}

QString TDataSetFieldRow::Description() const {
    return m_dataSet.description();
}
