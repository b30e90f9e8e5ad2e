#pragma once

#include <QString>

namespace fb {

class Transaction;

// What the engine says a statement is, once prepared (nothing runs).
enum class StatementKind { Select, Insert, Update, Delete, Procedure, Ddl, Other };

// Prepares the text on the transaction's attachment (started when it is not active) and
// answers its kind; a text the engine cannot prepare raises fb::Error. UPDATE OR INSERT
// and MERGE answer Insert or Update as the engine reports them; a DML statement with
// RETURNING answers Procedure.
StatementKind PreparedStatementKind(Transaction& tr, const QString& sql);

} // namespace fb
