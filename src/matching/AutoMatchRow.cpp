/*
 * Gives the matching comparers typed, by-name access to one row, either the current record of a
 * dataset or a set of named values held in memory. The base class maps each field to a column
 * index, asking the subclass once and keeping the answer; the subclasses read integers, floats and
 * texts at that index. The field names come from the same X-macro list as TMatchField, so the two
 * stay in step.
 */
#include "matching/AutoMatchRow.h"

#include "firebird/DataSet.h"
#include "firebird/Error.h"

namespace {

const char* const kFieldNames[] = {
#define DV_NAME_ITEM(name) #name,
    DV_AUTO_MATCH_FIELDS(DV_NAME_ITEM)
#undef DV_NAME_ITEM
};
// A field added to the list without its name, or the reverse, stops the build here.
static_assert(std::size(kFieldNames) == size_t(MatchFieldCount));

qint64 IdFromText(const QString& text) {
    bool ok = false;
    // Surrounding spaces are dropped first, so " 42 " gives 42; "12a" or an empty text gives 0.
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace

QString MatchFieldName(TMatchField field) {
    return QString::fromLatin1(kFieldNames[size_t(field)]);
}

TAutoMatchRow::TAutoMatchRow() {
    // -1 marks a field whose column has not yet been resolved, so the first read of each field
    // calls Resolve.
    m_columns.fill(-1);
}

qint64 TAutoMatchRow::Id(TMatchField field) {
    const int column = Column(field);
    // A text column is parsed, any other is read as an integer; a negative result from either
    // comes back as 0.
    const qint64 id = IsTextAt(column) ? IdFromText(TextAt(column)) : IntAt(column);
    return id < 0 ? 0 : id;
}

void TAutoMatchRow::RaiseFieldNotFound(const QString& name) {
    throw fb::Error(QStringLiteral("Field %1 not found").arg(name));
}

TAutoMatchDataSetRow::TAutoMatchDataSetRow(fb::DataSet& ds)
    : m_ds(ds), m_textRow(size_t(ds.fieldCount()), -1), m_text(size_t(ds.fieldCount())) {}

int TAutoMatchDataSetRow::Resolve(const QString& name) {
    const int column = m_ds.fieldIndex(name);
    if (column < 0)
        RaiseFieldNotFound(name);
    return column;
}

qint64 TAutoMatchDataSetRow::IntAt(int column) {
    return m_ds.field(m_ds.recNo(), column).asInt64();
}

double TAutoMatchDataSetRow::FloatAt(int column) {
    return m_ds.field(m_ds.recNo(), column).asDouble();
}

QString TAutoMatchDataSetRow::TextAt(int column) {
    const int row = m_ds.recNo();
    // The text is decoded again only when the dataset has moved to another record since this
    // column was last read.
    if (m_textRow[size_t(column)] != row) {
        m_text[size_t(column)] = m_ds.field(row, column).asString();
        m_textRow[size_t(column)] = row;
    }
    return m_text[size_t(column)];
}

bool TAutoMatchDataSetRow::IsTextAt(int column) {
    const fb::FieldInfo& info = m_ds.fieldInfo(column);
    return info.isText() || info.isTextBlob();
}

void TAutoMatchMemoryRow::Set(const QString& name, const QVariant& value) {
    const int i = int(m_names.indexOf(name));
    // An existing name keeps its index, so a column index cached by the base class stays valid as
    // values change.
    if (i >= 0) {
        m_values[i] = value;
        return;
    }
    m_names.append(name);
    m_values.append(value);
}

QVariant TAutoMatchMemoryRow::Value(const QString& name) const {
    const int i = int(m_names.indexOf(name));
    return i >= 0 ? m_values[i] : QVariant();
}

int TAutoMatchMemoryRow::Resolve(const QString& name) {
    const int i = int(m_names.indexOf(name));
    if (i < 0)
        RaiseFieldNotFound(name);
    return i;
}

qint64 TAutoMatchMemoryRow::IntAt(int column) {
    return m_values[column].toLongLong();
}

double TAutoMatchMemoryRow::FloatAt(int column) {
    return m_values[column].toDouble();
}

QString TAutoMatchMemoryRow::TextAt(int column) {
    return m_values[column].toString();
}

bool TAutoMatchMemoryRow::IsTextAt(int column) {
    // Only a QString value counts as text; for Id, any other type is read as an integer.
    return m_values[column].typeId() == QMetaType::QString;
}
