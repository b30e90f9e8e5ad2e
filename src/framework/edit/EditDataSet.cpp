/*
 * Holds one row of a select in memory and writes it back to a single table through the update
 * transaction, finding the row by key columns taken from the select. Each column has three value
 * snapshots. m_values holds what is being edited, and m_posted holds what was last loaded or
 * posted, which keyValues and Cancel use. m_stored holds what the database gave when last read,
 * the basis ChangedElsewhere compares against. Callers call Edit or Append before SetValue, then
 * Post to write or Cancel to revert; Open and Close reset every snapshot. Only columns flagged
 * changed that belong to the table are ever written.
 */
#include "framework/edit/EditDataSet.h"

#include "core/fieldtexts/FieldRow.h"
#include "platform/Exceptions.h"

#include "firebird/DataSet.h"
#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"

namespace {

// Invalid date and time values count as null too, so SetValue clears the column for them instead
// of storing an invalid date.
bool isNullValue(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QDate:
        return !v.toDate().isValid();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    default:
        return false;
    }
}

// Day 0 of the program's date and time values: a time of day alone stands on it.
const QDate kZeroDate(1899, 12, 30);

} // namespace

TEditDataSet::TEditDataSet(fb::DataSet& dataSet, fb::Transaction& updateTransaction, const QString& tableName,
                           const QStringList& keyFields)
    : m_dataSet(dataSet), m_updateTransaction(updateTransaction), m_table(tableName), m_keys(keyFields) {
    // The query is prepared here so the field list and all four buffers have their size before any
    // Open.
    m_dataSet.query().prepare();
    m_fields = m_dataSet.query().layout().infos();
    m_values.assign(m_fields.size(), QVariant());
    m_posted = m_values;
    m_stored = m_values;
    m_changed.assign(m_fields.size(), false);
}

const fb::FieldInfo& TEditDataSet::FieldInfo(int index) const {
    checkIndex(index);
    return m_fields[size_t(index)];
}

int TEditDataSet::FieldIndex(const QString& name) const {
    // Names compare case-insensitively and the first match wins; -1 when none matches.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool TEditDataSet::IsWritable(int index) const {
    const fb::FieldInfo& f = FieldInfo(index);
    // Expressions, with no source column, and columns of other tables are readable but never
    // written, nor used as keys.
    return !f.field.isEmpty() && f.relation.compare(m_table, Qt::CaseInsensitive) == 0;
}

bool TEditDataSet::HasParam(const QString& name) const {
    return m_dataSet.hasParam(name);
}

void TEditDataSet::SetParam(const QString& name, const QVariant& value) {
    m_dataSet.setParam(name, value);
}

void TEditDataSet::Open() {
    // Close first clears state and buffers, so Open may be called on an open dataset to run the
    // select again.
    Close();
    m_dataSet.open();
    m_fields.clear();
    // Field info is taken again from the opened dataset, replacing the prepared layout.
    for (int i = 0; i < m_dataSet.fieldCount(); ++i)
        m_fields.push_back(m_dataSet.fieldInfo(i));
    m_state = TState::Browse;
    loadCurrentRow();
}

void TEditDataSet::Close() {
    m_dataSet.close();
    m_state = TState::Inactive;
    m_hasRow = false;
    m_values.assign(m_fields.size(), QVariant());
    m_posted = m_values;
    m_stored = m_values;
    m_changed.assign(m_fields.size(), false);
}

void TEditDataSet::loadCurrentRow() {
    // Only the row at the dataset's current position is read; an empty result leaves every value
    // null and m_hasRow false.
    m_hasRow = !m_dataSet.isEmpty();
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_values[i] = m_hasRow ? m_dataSet.field(m_dataSet.recNo(), int(i)).asVariant() : QVariant();
    // Loaded values become the posted and stored snapshots as well, so right after a load nothing
    // counts as changed here or elsewhere.
    m_posted = m_values;
    m_stored = m_values;
    m_changed.assign(m_fields.size(), false);
}

void TEditDataSet::Append() {
    if (m_state == TState::Inactive)
        throw EInvalidOperation(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // An unfinished edit is posted before the new row begins, so appending never drops it.
    if (m_state != TState::Browse)
        Post();
    // m_hadRow lets Cancel tell whether to restore the earlier row or leave the dataset empty.
    m_hadRow = m_hasRow;
    m_values.assign(m_fields.size(), QVariant());
    // m_posted is left as it was, so until Post the keys still point at the earlier row.
    m_changed.assign(m_fields.size(), false);
    m_hasRow = true;
    m_state = TState::Insert;
}

void TEditDataSet::Edit() {
    if (m_state == TState::Inactive)
        throw EInvalidOperation(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Already in Edit or Insert, Edit does nothing.
    if (m_state != TState::Browse)
        return;
    // On an empty result Edit turns into an insert.
    if (!m_hasRow) {
        Append();
        return;
    }
    m_state = TState::Edit;
}

void TEditDataSet::Post() {
    if (m_state != TState::Edit && m_state != TState::Insert)
        throw EInvalidOperation(QStringLiteral("Dataset not in edit or insert mode"));
    fb::FieldValues changed;
    std::vector<size_t> written;
    // Only writable columns set since the last post go into the statement; an Edit with none of
    // them sends nothing to the database.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_changed[i] && IsWritable(int(i))) {
            changed.append({m_fields[i].field, m_values[i]});
            written.push_back(i);
        }
    if (m_state == TState::Insert) {
        // An insert is sent even when no column changed.
        fb::insertRow(m_updateTransaction, m_table, changed);
    } else if (!changed.isEmpty() && fb::updateRow(m_updateTransaction, m_table, keyValues(), changed) == 0) {
        // Reporting this as saved would lose the user's changes without a word.
        throw ERecordDeleted(
            QStringLiteral("The record of %1 was not found: it was deleted by another user").arg(m_table));
    }
    // The posted values become the basis of keyValues, so the read-back and later updates find the
    // row by what was just written, a key set by SetValue included.
    m_posted = m_values;
    if (!written.empty()) {
        QStringList columns;
        for (size_t i : written)
            columns << m_fields[i].field;
        // Read back by the keys as posted: what the next save tells another user's change from.
        const QList<QVariant> row = fb::readRow(m_updateTransaction, m_table, keyValues(), columns);
        for (size_t n = 0; n < written.size(); ++n)
            m_stored[written[n]] = n < size_t(row.size()) ? row[qsizetype(n)] : m_values[written[n]];
    }
    m_changed.assign(m_fields.size(), false);
    m_state = TState::Browse;
}

void TEditDataSet::Cancel() {
    // An insert with no earlier row leaves the dataset empty. Otherwise the values return to the
    // last posted ones; after an Append on a loaded row, that means the earlier row again.
    if (m_state == TState::Insert && !m_hadRow) {
        m_hasRow = false;
        m_values.assign(m_fields.size(), QVariant());
        m_posted = m_values;
    } else {
        m_values = m_posted;
    }
    m_changed.assign(m_fields.size(), false);
    if (m_state != TState::Inactive)
        m_state = TState::Browse;
}

void TEditDataSet::Delete() {
    if (m_state == TState::Inactive)
        throw EInvalidOperation(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // A row still being inserted was never written, so deleting it only cancels it.
    if (m_state == TState::Insert) {
        Cancel();
        return;
    }
    if (!m_hasRow)
        throw EInvalidOperation(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // Pending edits are dropped first; the row is found by its posted keys.
    Cancel();
    fb::deleteRow(m_updateTransaction, m_table, keyValues());
    m_hasRow = false;
    m_values.assign(m_fields.size(), QVariant());
    m_posted = m_values;
}

fb::FieldValues TEditDataSet::keyValues() const {
    fb::FieldValues keys;
    // Each key must match a writable column by name, case-insensitively; the first match is used.
    for (const QString& key : m_keys) {
        int found = -1;
        for (size_t i = 0; i < m_fields.size() && found < 0; ++i)
            if (IsWritable(int(i)) && m_fields[i].field.compare(key, Qt::CaseInsensitive) == 0)
                found = int(i);
        if (found < 0)
            throw EInvalidOperation(
                QStringLiteral("The select of %1 has no key column %2").arg(m_table, key));
        // Keys come from m_posted, so an unsaved change to a key column does not move the update
        // to another row.
        keys.append({m_fields[size_t(found)].field, m_posted[size_t(found)]});
    }
    return keys;
}

void TEditDataSet::checkIndex(int index) const {
    if (index < 0 || index >= int(m_fields.size()))
        throw EListError(QStringLiteral("Field index %1 out of range").arg(index));
}

bool TEditDataSet::IsNull(int index) const {
    checkIndex(index);
    // Only validity is tested; SetValue stores every null as an empty QVariant.
    return !m_values[size_t(index)].isValid();
}

QVariant TEditDataSet::Value(int index) const {
    checkIndex(index);
    return m_values[size_t(index)];
}

QString TEditDataSet::AsString(int index) const {
    // FieldInfo checks the index before the value is read. The value is wrapped in a one-field row
    // so TMemoryFieldRow's conversions apply; the other typed getters do the same.
    const QString& name = FieldInfo(index).name;
    return TMemoryFieldRow{{name, m_values[size_t(index)]}}.Text(name);
}

qint64 TEditDataSet::AsInt64(int index) const {
    const QString& name = FieldInfo(index).name;
    return TMemoryFieldRow{{name, m_values[size_t(index)]}}.Int(name);
}

double TEditDataSet::AsFloat(int index) const {
    const QString& name = FieldInfo(index).name;
    return TMemoryFieldRow{{name, m_values[size_t(index)]}}.Float(name);
}

QDateTime TEditDataSet::AsDateTime(int index) const {
    const QString& name = FieldInfo(index).name;
    const QVariant& v = m_values[size_t(index)];
    // A bare time is placed on kZeroDate: 08:30 becomes 1899-12-30 08:30.
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(kZeroDate, v.toTime());
    return TMemoryFieldRow{{name, v}}.DateTime(name);
}

void TEditDataSet::SetValue(int index, const QVariant& value) {
    const fb::FieldInfo& f = FieldInfo(index);
    if (m_state != TState::Edit && m_state != TState::Insert)
        throw EInvalidOperation(QStringLiteral("Dataset not in edit or insert mode"));
    const TMemoryFieldRow one{{f.name, value}};
    QVariant stored;
    // An empty text clears a column that holds no text.
    const bool emptyText = value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
    // Blank text such as "  " stores null in an Integer column but goes on to the text conversion
    // in a VarChar column.
    if (isNullValue(value) || (emptyText && !f.isText() && !f.isTextBlob())) {
        stored = QVariant();
    } else {
        switch (f.kind) {
        case fb::FieldKind::SmallInt:
        case fb::FieldKind::Integer:
        case fb::FieldKind::BigInt:
            // Every integer kind is held as qlonglong, whatever its width.
            stored = QVariant(qlonglong(one.Int(f.name)));
            break;
        case fb::FieldKind::Boolean:
            stored = QVariant(one.Bool(f.name));
            break;
        case fb::FieldKind::Numeric:
        case fb::FieldKind::Float:
        case fb::FieldKind::Double:
            stored = QVariant(one.Float(f.name));
            break;
        case fb::FieldKind::Date:
            stored = QVariant(one.DateTime(f.name).date());
            break;
        case fb::FieldKind::Time:
            if (value.typeId() == QMetaType::QTime)
                stored = value;
            else
                stored = QVariant(one.DateTime(f.name).time());
            break;
        case fb::FieldKind::Timestamp:
            // A bare time takes kZeroDate as its day, as AsDateTime does when reading.
            if (value.typeId() == QMetaType::QTime)
                stored = QVariant(QDateTime(kZeroDate, value.toTime()));
            else
                stored = QVariant(one.DateTime(f.name));
            break;
        case fb::FieldKind::Blob:
            // Text blobs take text. Other blobs and OCTETS strings keep a byte array as it is and
            // otherwise take the string's UTF-8 bytes.
            if (f.isTextBlob())
                stored = QVariant(one.Text(f.name));
            else
                stored =
                    value.typeId() == QMetaType::QByteArray ? value : QVariant(value.toString().toUtf8());
            break;
        case fb::FieldKind::Char:
        case fb::FieldKind::VarChar:
            if (f.charSet == 1) // OCTETS
                stored =
                    value.typeId() == QMetaType::QByteArray ? value : QVariant(value.toString().toUtf8());
            else
                stored = QVariant(one.Text(f.name));
            break;
        default:
            stored = value;
            break;
        }
    }
    m_values[size_t(index)] = stored;
    // The column is flagged even when the new value equals the old one, so Post writes it.
    m_changed[size_t(index)] = true;
}

bool TEditDataSet::IsChanged(int index) const {
    checkIndex(index);
    return m_changed[size_t(index)];
}

QStringList TEditDataSet::ChangedElsewhere() const {
    // Only a row being edited is compared; Insert, Browse and an empty dataset report nothing.
    if (m_state != TState::Edit || !m_hasRow)
        return {};
    std::vector<size_t> written;
    QStringList columns;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_changed[i] && IsWritable(int(i))) {
            written.push_back(i);
            columns << m_fields[i].field;
        }
    if (written.empty())
        return {};
    // Current values are read in the update transaction by the posted keys.
    const QList<QVariant> row = fb::readRow(m_updateTransaction, m_table, keyValues(), columns);
    QStringList found;
    // A row deleted meanwhile is the post's own complaint.
    for (size_t n = 0; n < written.size() && n < size_t(row.size()); ++n) {
        const size_t i = written[n];
        const QVariant& now = row[qsizetype(n)];
        // A field is reported only when the database differs both from what this dataset last
        // stored and from what it is about to write. Stored 5, typed 7, now 6 is reported; now 7
        // is not, since saving would change nothing. The select's field name is what gets listed.
        if (now != m_stored[i] && now != m_values[i])
            found << m_fields[i].name;
    }
    return found;
}

int TEditDataSet::indexOf(const QString& name) const {
    const int index = FieldIndex(name);
    // Unlike FieldIndex, a missing name raises EFieldNotFound; the name-based accessors below all
    // go through here.
    if (index < 0)
        throw EFieldNotFound(QStringLiteral("Field '%1' not found").arg(name));
    return index;
}

QString TEditDataSet::Text(const QString& name) const {
    return AsString(indexOf(name));
}

qint64 TEditDataSet::Int(const QString& name) const {
    return AsInt64(indexOf(name));
}

bool TEditDataSet::ReadOnly(const QString& name) const {
    return !IsWritable(indexOf(name));
}

void TEditDataSet::Set(const QString& name, const QVariant& value) {
    SetValue(indexOf(name), value);
}
