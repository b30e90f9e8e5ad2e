#pragma once

#include <QList>
#include <QString>

namespace fb {
class Database;
class Transaction;
} // namespace fb

// The yardstick of the benchmarks: a select run through Firebird's interface alone, every row
// fetched and every value touched (BLOBs read whole). Returns a checksum.
qint64 BareFetch(fb::Database& db, fb::Transaction& tr, const QString& sql);
// The same with integer parameters, one per "?" of the select in order.
qint64 BareFetch(fb::Database& db, fb::Transaction& tr, const QString& sql, const QList<qint64>& params);
