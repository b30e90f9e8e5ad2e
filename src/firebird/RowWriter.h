#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fb {

class Transaction;

// Column name and value pairs, in the order they are written.
using FieldValues = QList<QPair<QString, QVariant>>;

// Single-row writes that name only the given columns; table and column names must be
// plain identifiers. Each returns the number of rows it touched.
qint64 insertRow(Transaction& tr, const QString& table, const FieldValues& fields);
qint64 updateRow(Transaction& tr, const QString& table, const FieldValues& keys, const FieldValues& changed);
qint64 deleteRow(Transaction& tr, const QString& table, const FieldValues& keys);
// The named columns of the row as the transaction sees it, in the order asked; empty when
// the row does not exist.
QList<QVariant> readRow(Transaction& tr, const QString& table, const FieldValues& keys, const QStringList& columns);

} // namespace fb
