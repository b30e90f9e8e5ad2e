/*
 * Provides the program's text helpers: joining and splitting delimited lists, character filters
 * and trims, number writing and reading against a TFormatSettings, house-number splitting, and
 * phone-number normalising and formatting. Splitting, strict number reading and house-number
 * splitting all trim with TrimBlanks. Number reading first tries an exact path for plain decimals,
 * then a strict parser that rebuilds the text for Qt's C-locale conversion. Number writing takes
 * fixed or scientific text from QString::number and reshapes its digits, separators and sign. The
 * array helpers throw ERangeError when the target is too small.
 */
#include "core/base/TextUtils.h"

#include "platform/Exceptions.h"
#include "platform/Win1251.h"

#include <cmath>

namespace {

constexpr char16_t kNoBreakSpace = 0x00A0;

// Only '0' to '9' count, not the digits of other scripts.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

[[noreturn]] void raiseRangeError() {
    throw ERangeError(QStringLiteral("Range check error"));
}

// "1234567" -> "1 234 567" with the given separator.
QString groupThousands(const QString& digits, QChar separator) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

QString nonFiniteText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

} // namespace

void AppendDelimited(QString& text, const QString& part, const QString& separator) {
    if (part.isEmpty())
        return;
    if (!text.isEmpty())
        text += separator;
    text += part;
}

QString ConcatDelimited(const QString& a, const QString& b, const QString& separator) {
    QString out = a;
    AppendDelimited(out, b, separator);
    return out;
}

int SplitToArray(const QString& text, const QString& separator, std::span<QString> parts) {
    // Every target is emptied first, so slots after the last part read as empty strings.
    ClearStrArray(parts);
    size_t count = 0;
    // The parts are cut from the text where they stand, not from a copy of what is left of it.
    for (qsizetype from = 0; from < text.size();) {
        // An empty separator is never searched for, so the whole remaining text becomes one part.
        const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator, from);
        const qsizetype to = at < 0 ? text.size() : at;
        // The check comes before the write. When the parts run out, ERangeError leaves the parts
        // filled so far in place.
        if (count >= parts.size())
            raiseRangeError();
        parts[count++] = TrimBlanks(text.mid(from, to - from));
        // For "a,b," with "," the last separator moves from to the text's end, so no empty third
        // part follows. "a,,b" does give an empty middle part: 3 parts.
        from = at < 0 ? text.size() : at + separator.size();
    }
    return int(count);
}

void ClearStrArray(std::span<QString> parts) {
    for (QString& s : parts)
        s.clear();
}

void SetStringsFromArray(std::span<const QString> values, QStringList& list) {
    list.clear();
    for (const QString& v : values)
        list << v;
}

void CopyStrArray(std::span<const QString> source, std::span<QString> target) {
    // The size is checked before anything is copied, so a failing call leaves the target
    // untouched. Target elements past the source size are never written.
    if (source.size() > target.size())
        raiseRangeError();
    for (size_t i = 0; i < source.size(); ++i)
        target[i] = source[i];
}

void CopyByteArray(std::span<const quint8> source, std::span<quint8> target) {
    if (source.size() > target.size())
        raiseRangeError();
    for (size_t i = 0; i < source.size(); ++i)
        target[i] = source[i];
}

int CountSubStr(const QString& part, const QString& text) {
    // This also keeps the loop below from running forever: an empty part is found at every
    // position without advancing.
    if (part.isEmpty())
        return 0;
    int count = 0;
    for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + part.size()))
        ++count;
    return count;
}

QSet<QChar> StrToCharSet(const QString& text) {
    QSet<QChar> set;
    for (QChar c : text)
        set.insert(c);
    return set;
}

QString HexEscape(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = Win1251::encode(text);
    QString out;
    // Each byte becomes exactly three characters.
    out.reserve(bytes.size() * 3);
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out += u'%';
        // The high four bits pick the first hex digit and the low four the second.
        out += QLatin1Char(hex[u >> 4]);
        out += QLatin1Char(hex[u & 0x0F]);
    }
    return out;
}

QString RemoveSpaces(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != QChar(kNoBreakSpace))
            out += c;
    return out;
}

QString RemoveControlChars(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32 || c == u'\t' || c == u'\n' || c == u'\r')
            out += c;
    return out;
}

bool IsDigits(const QString& text) {
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0, end = text.size();
    // Every code up to 32 counts as a blank, control characters included. The no-break space 0xA0
    // does not count.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString TrimRightBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 32)
        --end;
    return text.left(end);
}

QString FloatToTextTrimmed(double value, int decimals, const TFormatSettings& fs) {
    if (!std::isfinite(value))
        return nonFiniteText(value);
    // Clamped, so -1 decimals means 0 and 40 means 18.
    decimals = qBound(0, decimals, 18);
    // The absolute value is formatted, so the sign can be added once, after the zero test. This
    // 'f' text always uses '.'.
    QString fixed = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype point = fixed.indexOf(u'.');
    const QString intPart = point < 0 ? fixed : fixed.left(point);
    const QString fracPart = point < 0 ? QString() : fixed.mid(point + 1);
    QString out = groupThousands(intPart, fs.thousandSeparator);
    if (!fracPart.isEmpty())
        out += fs.decimalSeparator + fracPart;
    // Zeros are trimmed only after a decimal separator. With 0 decimals, "100" stays "100" instead
    // of becoming "1".
    if (out.contains(fs.decimalSeparator)) {
        while (out.endsWith(u'0'))
            out.chop(1);
        if (out.endsWith(fs.decimalSeparator))
            out.chop(1);
    }
    // A value that rounds to zero is written without a sign.
    bool zero = true;
    // For -0.004 with 2 decimals the digits are "0" and "00", so the result is "0" and not "-0".
    for (QChar c : intPart + fracPart)
        zero = zero && c == u'0';
    if (value < 0 && !zero)
        out.prepend(u'-');
    return out;
}

namespace {

// Digits with at most one separator and a "-" in front, whose digits make a whole number below
// 2^53 and that has at most 22 decimals, as the whole number divided once by an exact power of
// ten: correctly rounded, the value the general reading gives. False for any other text.
bool plainDecimal(QStringView t, QChar separator, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr quint64 kExact = quint64(1) << 53;
    qsizetype i = 0;
    // Only '-' is taken here; a '+' sends the text to the general reading.
    const bool negative = i < t.size() && t[i] == u'-';
    if (negative)
        ++i;
    quint64 whole = 0;
    const auto digits = [&] {
        const qsizetype from = i;
        for (; i < t.size() && isAsciiDigit(t[i]); ++i) {
            // One accumulator serves both sides of the separator. "-12,5" gives whole 125 and 1
            // decimal, so 125 / 10 = 12.5, negated.
            whole = whole * 10 + (t[i].unicode() - u'0');
            // At 2^53 the lambda returns -1, which fails the digit-count test and leaves the text
            // to the general reading.
            if (whole >= kExact)
                return -1;
        }
        return int(i - from);
    };
    if (digits() <= 0)
        return false;
    int decimals = 0;
    if (i < t.size() && t[i] == separator) {
        ++i;
        decimals = digits();
        // kPowers has 23 entries, so 1 to 22 decimals are allowed. "12," with no decimals is
        // rejected.
        if (decimals <= 0 || decimals >= int(std::size(kPowers)))
            return false;
    }
    if (i != t.size())
        return false;
    double v = double(whole);
    if (decimals > 0)
        v /= kPowers[decimals];
    value = negative ? -v : v;
    return true;
}

} // namespace

bool TryTextToFloat(const QString& text, double& value, const TFormatSettings& fs) {
    const QString t = TrimBlanks(text);
    // The exact path settles plain texts. Anything else (a '+', an exponent, more than 15 or so
    // digits) goes on to the rebuild below.
    if (plainDecimal(t, fs.decimalSeparator, value))
        return true;
    qsizetype i = 0;
    QString canonical;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        canonical += t.at(i++);
    int mantissaDigits = 0;
    while (i < t.size() && isAsciiDigit(t.at(i))) {
        canonical += t.at(i++);
        ++mantissaDigits;
    }
    if (i < t.size() && t.at(i) == fs.decimalSeparator) {
        canonical += u'.';
        ++i;
        while (i < t.size() && isAsciiDigit(t.at(i))) {
            canonical += t.at(i++);
            ++mantissaDigits;
        }
    }
    // A mantissa may be only fractional: ",5" gives 0.5. A lone sign or separator gives false.
    if (mantissaDigits == 0)
        return false;
    if (i < t.size() && (t.at(i) == u'e' || t.at(i) == u'E')) {
        canonical += u'e';
        ++i;
        if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
            canonical += t.at(i++);
        int expDigits = 0;
        while (i < t.size() && isAsciiDigit(t.at(i))) {
            canonical += t.at(i++);
            ++expDigits;
        }
        // "1e" or "1e+" without exponent digits is no number.
        if (expDigits == 0)
            return false;
    }
    if (i != t.size())
        return false;
    bool ok = false;
    const double v = canonical.toDouble(&ok);
    // An exponent that overflows, such as "1e400", gives false instead of an infinity.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool TryTextToFloatAny(const QString& text, double& value, const TFormatSettings& fs) {
    QString t = RemoveSpaces(text);
    // With ',' as the separator, "1 234.5" becomes "1234,5" and reads as 1234.5. "1.234,5" becomes
    // "1,234,5", which has two separators and gives false.
    if (fs.decimalSeparator != u'.')
        t.replace(u'.', fs.decimalSeparator);
    return TryTextToFloat(t, value, fs);
}

double TextToFloatAny(const QString& text, const TFormatSettings& fs) {
    double value = 0;
    // A text that is no number gives 0, the same as a written 0.
    return TryTextToFloatAny(text, value, fs) ? value : 0.0;
}

QString FloatToStrGeneral(double value, const TFormatSettings& fs) {
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (value == 0)
        return QStringLiteral("0");
    // A whole number of at most 15 digits is its own text; most numbers read from files are.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    // 15 significant digits, rounded once; the exponent is the one after rounding.
    const QString sci = QString::number(std::fabs(value), 'e', 14);
    const qsizetype e = sci.indexOf(u'e');
    QString digits = sci.left(e);
    digits.remove(u'.');
    const int exponent = sci.mid(e + 1).toInt();
    // The last significant digit is kept, so 1.0 would give "1" and not an empty string.
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString out;
    // The exponent form covers 1e15 and up and anything below 0.00001: 1e-6 gives "1E-6", while
    // 0.00001 gives "0,00001".
    if (exponent >= 15 || exponent < -5) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += fs.decimalSeparator + digits.mid(1);
        out += u'E';
        if (exponent < 0)
            out += u'-';
        out += QString::number(std::abs(exponent));
    } else if (exponent >= 0) {
        const int intDigits = exponent + 1;
        if (digits.size() <= intDigits)
            out = digits + QString(intDigits - digits.size(), u'0');
        else
            out = digits.left(intDigits) + fs.decimalSeparator + digits.mid(intDigits);
    } else {
        // 0.00012 has exponent -4, giving "0," then three zeros, then "12": "0,00012".
        out = QStringLiteral("0") + fs.decimalSeparator + QString(-exponent - 1, u'0') + digits;
    }
    if (value < 0)
        out.prepend(u'-');
    return out;
}

QString FloatToStrPoint(double value) {
    // Every comma in the system-format text becomes '.', so a comma decimal separator reads as a
    // point.
    return FloatToStrGeneral(value).replace(u',', u'.');
}

void SplitNumberAndText(const QString& text, int& number, QString& rest) {
    const QString t = TrimBlanks(text);
    qsizetype i = 0;
    while (i < t.size() && isAsciiDigit(t.at(i)))
        ++i;
    bool ok = false;
    // Without leading digits, ok stays false and the branch below runs with no effect.
    number = i > 0 ? t.left(i).toInt(&ok) : 0;
    if (!ok) {
        // Too large for a number: the digits stay in the text rather than being lost.
        number = 0;
        i = 0;
    }
    rest = TrimRightBlanks(t.mid(i));
}

QString JoinNumberAndText(int number, const QString& text) {
    return number != 0 ? QString::number(number) + text : text;
}

namespace {
constexpr qsizetype kMaxRawPhone = 250;
} // namespace

QString NormalizePhone(const QString& text) {
    QString t = text;
    // Every "+7" in the text is removed before the scan, not only a leading one.
    t.remove(QStringLiteral("+7"));
    QString out;
    bool firstDigit = true;
    for (QChar c : t) {
        if (c == u'\t' || c == u' ' || c == u'(' || c == u')' || c == u'+' || c == u'-')
            continue;
        if (!isAsciiDigit(c))
            return {};
        // Only the first digit can be dropped: "89123456789" gives "9123456789".
        if (firstDigit) {
            firstDigit = false;
            if (c == u'8')
                continue;
        }
        out += c;
    }
    // The database keeps at most 250 digits of a raw phone; a longer one is no phone.
    return out.size() > kMaxRawPhone ? QString() : out;
}

QString FilterPhoneChars(const QString& text) {
    QString out;
    for (QChar c : text)
        if (isAsciiDigit(c) || c == u' ' || c == u'(' || c == u')' || c == u'+' || c == u',' || c == u'-')
            out += c;
    return out;
}

QString FormatPhoneDigits(const QString& text) {
    if (!IsDigits(text))
        return text;
    // The four groups take at most ten digits from the right. "9123456789" gives "912-345-67-89",
    // then "8-" in front. "12345" gives "1-23-45". For 11 digits the leading digit is not shown.
    static constexpr int kGroups[] = {2, 2, 3, 3};
    QStringList groups;
    qsizetype end = text.size();
    for (int size : kGroups) {
        if (end <= 0)
            break;
        const qsizetype begin = qMax<qsizetype>(0, end - size);
        groups.prepend(text.mid(begin, end - begin));
        end = begin;
    }
    QString out = groups.join(u'-');
    if (text.size() > 9)
        out.prepend(QStringLiteral("8-"));
    return out;
}
