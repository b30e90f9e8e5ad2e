#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace fb::sqltext {

// SQL with ":NAME" parameters rewritten to positional "?" markers.
struct ParsedParams {
    QString sql;        // the text handed to the engine
    QStringList names;  // one upper-case name per "?" in order; a name may repeat
};

// Finds ":NAME" outside strings, quoted names and comments. In EXECUTE BLOCK only the
// parameter header is rewritten: the body's ":var" are PSQL variables.
ParsedParams parseParams(const QString& sql);

// Surgery on the main query of a SELECT (or WITH ... SELECT): the clauses of its main
// FROM are found outside strings, comments and parentheses, and added text never lands
// inside a comment. The changing routines raise fb::Error for a text without a main FROM.

// The condition of the main WHERE of a select (without the keyword), or empty.
// Sub-selects, joins' ON and derived tables are left alone.
QString mainWhere(const QString& select);
// Replaces (or adds, or with an empty condition removes) the main WHERE.
QString setMainWhere(const QString& select, const QString& condition);

// The " ROWS 1 TO n" limit of a select.
QString rowsClause(int n);
// Replaces the select's row limit (ROWS, or OFFSET/FETCH) with ROWS 1 TO n; the limit
// goes before FOR UPDATE / WITH LOCK. n < 1 only removes the limit.
QString withRowsLimit(const QString& select, int n);
QString withoutRowsLimit(const QString& select);

// True when the text is a plain identifier (safe to put into SQL unquoted).
bool isIdentifier(const QString& name);

// Every name of a statement outside strings and comments, in order: words upper-cased,
// quoted names as they stand; ":NAME" parameters left out. Raises fb::Error when a string,
// quoted name or comment does not end.
QStringList statementNames(const QString& sql);

// The names of a statement that may name a database object: statementNames without what
// names only something of the statement itself: the aliases it declares (after AS, after a
// table where tables are named, after a derived table's or a procedure's parenthesis), the
// table or alias before a column's dot, and the column after it. A package before a dot
// stays. Raises fb::Error as statementNames does.
QStringList statementObjectNames(const QString& sql);

} // namespace fb::sqltext

namespace fb::Internal {

// The index after the string (also Firebird's q'{...}' form), quoted name or comment that
// starts at i, or i when none starts there. A "--" comment ends before its line end (CR
// or LF, as in the engine). *closed turns false when the text runs out before the end mark.
int skipNonCode(QStringView s, int i, bool* closed = nullptr);

// The index after the number that starts at i (digits with a fraction and an exponent, or
// 0x and hex digits), or i when no digit stands there.
int skipNumber(QStringView s, int i);

} // namespace fb::Internal
