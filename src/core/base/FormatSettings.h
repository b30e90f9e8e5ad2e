#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

// How numbers and dates are written. The program's texts are stored, compared and sent
// to the server, so they follow the Russian conventions pinned here and never the
// machine's locale.
struct TFormatSettings {
    QChar decimalSeparator = u',';
    // The group separator of formatted numbers ("1 234,5").
    QChar thousandSeparator = u' ';
    QChar dateSeparator = u'.';
    QChar timeSeparator = u':';
    // Qt date/time patterns.
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString longTimeFormat = QStringLiteral("H:mm:ss");

    // The same conventions with "." as the decimal separator (SQL, the server, coordinates).
    static TFormatSettings withDecimalPoint();
};

// The program-wide settings ("the system's separators").
const TFormatSettings& SystemFormatSettings();

// The zero date-time, 30.12.1899 00:00: a date never given. The server's protocol carries it
// for an empty date, so a record may hold it in place of none; it is read, shown and reminded
// of as no date.
QDateTime ZeroDateTime();
bool IsZeroDateTime(const QDateTime& value);
