#pragma once

#include <QString>

// Values typed by the user reach the WHERE texts of the lists only through these
// routines: each reads the value as what its field holds and writes it back in a form
// that cannot change what the statement does.

// The text between single quotes, its quotes doubled.
QString SqlQuoted(const QString& text);

// A number ("1 000,5", "-3", "2.5E3") as a plain decimal with "."; false when the text is
// no number or one beyond what a field can hold (a whole number outside BIGINT, a decimal
// of more than 18 digits), as the engine could not read it.
bool TrySqlNumber(const QString& text, QString& literal);

// A date or date and time ("31.01.2020", "31.01.2020 9:05", "31.01.2020 09:05:10") as the
// quoted 'dd.MM.yyyy' or 'dd.MM.yyyy HH:mm:ss'. endOfDay adds 23:59:59 to a value without
// a time, so that an upper bound takes in its whole day. False when the text is no date.
bool TrySqlDate(const QString& text, bool endOfDay, QString& literal);

// The text with "%", "_" and "\" escaped by "\" for a LIKE pattern with ESCAPE '\'
// (quotes are left to SqlQuoted); *escaped tells whether anything was escaped.
QString SqlLikeEscaped(const QString& text, bool* escaped = nullptr);

// A field name that may be put into SQL: a plain identifier, optionally qualified by an
// alias ("m.PRICE").
bool IsSqlFieldName(const QString& name);
