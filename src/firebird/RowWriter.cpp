/*
 * Builds single-table INSERT, UPDATE, DELETE and SELECT statements from name and value lists, and
 * runs each one through a Query on the caller's transaction. Every table and column name must pass
 * sqltext::isIdentifier before it is pasted into the text. Values always travel as named
 * parameters: V-numbered for written columns and K-numbered for keys. Each number is taken from
 * the running size of params, so no name repeats within one statement.
 */
#include "RowWriter.h"

#include "Error.h"
#include "Query.h"
#include "SqlText.h"

namespace fb {

namespace {

// Names go into the SQL text as written, so anything other than a plain identifier is refused
// before any text is built.
void checkName(const QString& name) {
    if (!sqltext::isIdentifier(name))
        throw Error(QStringLiteral("Invalid name %1").arg(name));
}

// "A = :P0 AND B IS NULL": a NULL key matches NULL.
QString keyCondition(const FieldValues& keys, FieldValues& params) {
    QStringList parts;
    for (const auto& [name, value] : keys) {
        checkName(name);
        // An invalid QVariant and a null one both count as NULL here. A NULL key uses IS NULL
        // because "= NULL" matches no row.
        if (!value.isValid() || value.isNull()) {
            parts << name + u" IS NULL"_qs;
        } else {
            // The number continues from what params already holds. For example, updateRow with
            // changed {A, B} and keys {ID} gives "SET A = :V0, B = :V1 WHERE ID = :K2", so key
            // names never clash with value names.
            const QString p = QStringLiteral("K%1").arg(params.size());
            parts << name + u" = :"_qs + p;
            params.append({p, value});
        }
    }
    return parts.join(u" AND "_qs);
}

// Each call gets a fresh Query that is bound and executed once. execute() returns the affected row
// count, which becomes the writer's result.
qint64 run(Transaction& tr, const QString& sql, const FieldValues& params) {
    Query q(tr, sql);
    for (const auto& [name, value] : params)
        q.setParam(name, value);
    return q.execute();
}

} // namespace

qint64 insertRow(Transaction& tr, const QString& table, const FieldValues& fields) {
    checkName(table);
    if (fields.isEmpty())
        throw Error(QStringLiteral("Nothing to insert into %1").arg(table));
    QStringList names, marks;
    FieldValues params;
    // For example, fields {(A, 1), (B, null)} give "INSERT INTO T (A, B) VALUES (:V0, :V1)", and
    // the null value is bound as NULL rather than left out.
    for (const auto& [name, value] : fields) {
        checkName(name);
        const QString p = QStringLiteral("V%1").arg(params.size());
        names << name;
        marks << u':' + p;
        params.append({p, value});
    }
    return run(tr, u"INSERT INTO "_qs + table + u" ("_qs + names.join(u", "_qs) + u") VALUES ("_qs +
                       marks.join(u", "_qs) + u')',
               params);
}

qint64 updateRow(Transaction& tr, const QString& table, const FieldValues& keys, const FieldValues& changed) {
    checkName(table);
    if (keys.isEmpty())
        throw Error(QStringLiteral("No key for the update of %1").arg(table));
    // Having nothing to change is not an error; the call returns 0 without touching the database.
    if (changed.isEmpty())
        return 0;
    QStringList sets;
    FieldValues params;
    for (const auto& [name, value] : changed) {
        checkName(name);
        const QString p = QStringLiteral("V%1").arg(params.size());
        sets << name + u" = :"_qs + p;
        params.append({p, value});
    }
    const QString where = keyCondition(keys, params);
    return run(tr, u"UPDATE "_qs + table + u" SET "_qs + sets.join(u", "_qs) + u" WHERE "_qs + where, params);
}

qint64 deleteRow(Transaction& tr, const QString& table, const FieldValues& keys) {
    checkName(table);
    if (keys.isEmpty())
        throw Error(QStringLiteral("No key for the delete from %1").arg(table));
    FieldValues params;
    const QString where = keyCondition(keys, params);
    return run(tr, u"DELETE FROM "_qs + table + u" WHERE "_qs + where, params);
}

QList<QVariant> readRow(Transaction& tr, const QString& table, const FieldValues& keys, const QStringList& columns) {
    checkName(table);
    if (keys.isEmpty() || columns.isEmpty())
        throw Error(QStringLiteral("No key or column for the read of %1").arg(table));
    for (const QString& name : columns)
        checkName(name);
    FieldValues params;
    const QString where = keyCondition(keys, params);
    Query q(tr, u"SELECT "_qs + columns.join(u", "_qs) + u" FROM "_qs + table + u" WHERE "_qs + where);
    for (const auto& [name, value] : params)
        q.setParam(name, value);
    q.open();
    QList<QVariant> row;
    // Only the first matching row is read, and its values are taken by position, in the order of
    // columns. When no row matches, the list stays empty.
    if (q.next())
        for (int i = 0; i < columns.size(); ++i)
            row << q.field(i).asVariant();
    return row;
}

} // namespace fb
