#pragma once

#include <QString>
#include <QStringList>

namespace fb::sqltext {

// SQL with ":NAME" parameters rewritten to positional "?" markers.
struct ParsedParams {
    QString sql;        // the text handed to the engine
    QStringList names;  // one upper-case name per "?" in order; a name may repeat
};

// Finds ":NAME" outside strings, quoted names and comments. In EXECUTE BLOCK only the
// parameter header is rewritten: the body's ":var" are PSQL variables.
ParsedParams parseParams(const QString& sql);

// The condition of the main WHERE of a select (without the keyword), or empty.
// Sub-selects, joins' ON and derived tables are left alone.
QString mainWhere(const QString& select);
// Replaces (or adds, or with an empty condition removes) the main WHERE.
QString setMainWhere(const QString& select, const QString& condition);

// The trailing " ROWS 1 TO n" limit of a select.
QString rowsClause(int n);
QString withRowsLimit(const QString& select, int n);
QString withoutRowsLimit(const QString& select);

// True when the text is a plain identifier (safe to put into SQL unquoted).
bool isIdentifier(const QString& name);

} // namespace fb::sqltext
