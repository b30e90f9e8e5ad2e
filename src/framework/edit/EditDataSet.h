#pragma once

#include "framework/choice/EditRow.h"

#include "firebird/Field.h"
#include "firebird/RowWriter.h"
#include "platform/Exceptions.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The row of the record is gone from its table (another user deleted it) when a change is posted.
DV_DECLARE_EXCEPTION(ERecordDeleted, EInvalidOperation)

// The record of an edit window: a select (with parameters) whose current row can be edited
// in a buffer and posted back into one table. Posting writes only the columns that were
// assigned since the last post, and only columns that the select takes from that table
// (a joined caption or an expression is never written); an update and a delete find the
// row by the key columns as they were read. Writes run in the update transaction; reads in
// the select's own. Values keep their kind: 64-bit integers stay 64-bit, an empty text
// stays distinct from NULL.
class TEditDataSet : public TEditRow {
public:
    enum class TState { Inactive, Browse, Edit, Insert };

    // The select is prepared here, so that its columns are known before it is opened.
    TEditDataSet(fb::DataSet& dataSet, fb::Transaction& updateTransaction, const QString& tableName,
                 const QStringList& keyFields);

    fb::DataSet& DataSet() const { return m_dataSet; }
    fb::Transaction& UpdateTransaction() const { return m_updateTransaction; }
    const QString& TableName() const { return m_table; }
    const QStringList& KeyFields() const { return m_keys; }

    // Columns of the select, by position; -1 for a name it does not have (letter case
    // does not count).
    int FieldCount() const { return int(m_fields.size()); }
    const fb::FieldInfo& FieldInfo(int index) const;
    int FieldIndex(const QString& name) const;
    // The column comes from the table that posting writes.
    bool IsWritable(int index) const;

    bool HasParam(const QString& name) const;
    void SetParam(const QString& name, const QVariant& value);

    // Opens the select; its first row, when there is one, becomes the current row.
    void Open();
    void Close();
    bool IsOpen() const { return m_state != TState::Inactive; }
    TState State() const { return m_state; }
    // No current row.
    bool IsEmpty() const { return !m_hasRow; }

    // A new row with every column NULL.
    void Append();
    // Edit state; on an empty record, a new row.
    void Edit();
    // Writes the assigned columns: an insert for a new row, an update otherwise. A failure
    // leaves the edit state and the buffer as they were.
    void Post();
    // Drops what was assigned since the last post (a new row altogether).
    void Cancel();
    // Deletes the current row from the table (a new row that was never posted is only
    // dropped); the record has no current row afterwards.
    void Delete();

    bool IsNull(int index) const;
    QVariant Value(int index) const;
    // The column's text: dates in the program's date (and time) format, floating numbers
    // in the general format, NULL as "".
    QString AsString(int index) const;
    qint64 AsInt64(int index) const;
    double AsFloat(int index) const;
    QDateTime AsDateTime(int index) const;
    // Converts the value to the column's kind (EConvertError when it cannot be); a null or
    // invalid value sets NULL. Outside the edit states EInvalidOperation.
    void SetValue(int index, const QVariant& value);
    void SetNull(int index) { SetValue(index, QVariant()); }
    // Assigned since the last post.
    bool IsChanged(int index) const;
    // In the edit state: the columns a post would write whose stored value was changed by
    // another attachment since this row was read or last posted (and not to the value being
    // written), read in the update transaction: what the post would overwrite unseen.
    QStringList ChangedElsewhere() const;

    // TEditRow: by column name; EFieldNotFound for a name the select does not have.
    QString Text(const QString& name) const override;
    qint64 Int(const QString& name) const override;
    bool ReadOnly(const QString& name) const override;
    void Set(const QString& name, const QVariant& value) override;

private:
    int indexOf(const QString& name) const;
    void checkIndex(int index) const;
    fb::FieldValues keyValues() const;
    void loadCurrentRow();

    fb::DataSet& m_dataSet;
    fb::Transaction& m_updateTransaction;
    QString m_table;
    QStringList m_keys;
    std::vector<fb::FieldInfo> m_fields;
    TState m_state = TState::Inactive;
    bool m_hasRow = false;
    // The row as last read or posted, the buffer, and which columns were assigned.
    std::vector<QVariant> m_posted;
    // The table's values as this record last saw them: read, or read back after a post (the
    // triggers' changes included).
    std::vector<QVariant> m_stored;
    std::vector<QVariant> m_values;
    std::vector<bool> m_changed;
    // The current row existed before the edit began (so Cancel of an Insert can bring it back).
    bool m_hadRow = false;
};
