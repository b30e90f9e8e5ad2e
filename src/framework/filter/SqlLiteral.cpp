/*
 * Turns text typed by the user into SQL literal text: quoted strings, plain decimal numbers,
 * dd.MM.yyyy dates and LIKE patterns. It also checks field names before they are put into a
 * statement. The routines do not call each other except SqlQuoted, which wraps every date literal.
 * A routine returns false when the text does not fit.
 */
#include "framework/filter/SqlLiteral.h"

#include "core/base/TextUtils.h"
#include "firebird/SqlText.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

QString SqlQuoted(const QString& text) {
    QString result = text;
    // Doubling each quote keeps the text inside the literal: O'Neil becomes 'O''Neil'.
    result.replace(u'\'', QStringLiteral("''"));
    return u'\'' + result + u'\'';
}

bool TrySqlNumber(const QString& text, QString& literal) {
    QString t = text;
    // Plain and no-break spaces are taken as group separators, so "1 000,5" becomes "1000,5". Text
    // that is empty after this is no number.
    t.remove(u' ').remove(QChar(0x00A0));
    if (t.isEmpty())
        return false;
    // Whole numbers keep every digit; a double would round beyond 15 digits.
    bool ok = false;
    // toLongLong takes only a sign and digits, so "-3" ends here as "-3", while "2.5E3" and
    // "1000,5" go on to the float parse.
    const qlonglong whole = t.toLongLong(&ok);
    if (ok) {
        literal = QString::number(whole);
        return true;
    }
    double value = 0;
    // The form with a decimal point is tried first, then TryTextToFloat with its default settings.
    if (!TryTextToFloat(t, value, TFormatSettings::withDecimalPoint()) && !TryTextToFloat(t, value))
        return false;
    // Infinity and NaN have no SQL literal.
    if (!std::isfinite(value))
        return false;
    // A whole number within BIGINT keeps its exact form; anything else must fit the widest
    // exact literal the engine reads (18 digits), or the statement would not parse at all.
    if (std::trunc(value) == value && std::fabs(value) < 9223372036854775808.0) {
        // For example, "2.5E3" parses as 2500.0, which is whole and below 2^63, so it is written
        // as "2500" with no fraction.
        literal = QString::number(qlonglong(value));
        return true;
    }
    // This is the shortest round-trip form in fixed notation. For example, 1e-20 expands to 21
    // digits and the count below refuses it.
    literal = QString::number(value, 'f', QLocale::FloatingPointShortest);
    qsizetype digits = 0;
    for (const QChar c : literal)
        digits += c.isDigit() ? 1 : 0;
    return digits <= 18;
}

bool TrySqlDate(const QString& text, bool endOfDay, QString& literal) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    // The text holds a day, a month and a four-digit year, then optionally hours:minutes and
    // seconds; spaces around it are allowed.
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    // QDate refuses 31.02.2020 or month 13, so an impossible day fails here.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return false;
    // Formatting again pads "1.2.2020" to "01.02.2020".
    const QString day = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (m.captured(4).isEmpty()) {
        // For example, "31.01.2020" used as an upper bound gives '31.01.2020 23:59:59'.
        literal = SqlQuoted(endOfDay ? day + QStringLiteral(" 23:59:59") : day);
        return true;
    }
    // Missing seconds count as 0, so "9:05" gives 09:05:00. Hour 24 or minute 60 fails the isValid
    // check.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!time.isValid())
        return false;
    literal = SqlQuoted(day + u' ' + time.toString(QStringLiteral("HH:mm:ss")));
    return true;
}

QString SqlLikeEscaped(const QString& text, bool* escaped) {
    QString result;
    result.reserve(text.size());
    bool any = false;
    for (const QChar c : text) {
        // The escape character itself is escaped too, so "50%_a\b" becomes "50\%\_a\\b".
        if (c == u'%' || c == u'_' || c == u'\\') {
            result += u'\\';
            any = true;
        }
        result += c;
    }
    if (escaped)
        *escaped = any;
    return result;
}

bool IsSqlFieldName(const QString& name) {
    // A name may have at most one alias part, so "a.b.c" fails. Each part must pass
    // fb::sqltext::isIdentifier.
    const QStringList parts = name.split(u'.');
    if (parts.size() > 2)
        return false;
    for (const QString& p : parts)
        if (!fb::sqltext::isIdentifier(p))
            return false;
    return true;
}
