#pragma once

#include "core/base/FormatSettings.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <span>

// Joining and splitting -----------------------------------------------------------

// Appends the part, with the separator first when the text is not empty; an empty part
// changes nothing.
void AppendDelimited(QString& text, const QString& part, const QString& separator);
// a, then b appended as AppendDelimited does.
QString ConcatDelimited(const QString& a, const QString& b, const QString& separator);

// Splits the text at each separator into the parts (all emptied first), each part
// trimmed; returns the number of parts. A trailing separator adds no empty part; more
// parts than parts raise ERangeError.
int SplitToArray(const QString& text, const QString& separator, std::span<QString> parts);
void ClearStrArray(std::span<QString> parts);

// The decimal numbers joined by the separator.
template <typename Ints>
QString JoinIntArray(const Ints& values, const QString& separator) {
    QString out;
    for (const auto v : values)
        out += (out.isEmpty() ? QString() : separator) + QString::number(v);
    return out;
}

void SetStringsFromArray(std::span<const QString> values, QStringList& list);
// Element-by-element copies; more source elements than target parts raise ERangeError.
void CopyStrArray(std::span<const QString> source, std::span<QString> target);
void CopyByteArray(std::span<const quint8> source, std::span<quint8> target);

// Non-overlapping occurrences of the part in the text; 0 for an empty part.
int CountSubStr(const QString& part, const QString& text);
// The characters that occur in the text.
QSet<QChar> StrToCharSet(const QString& text);
// Every Windows-1251 byte of the text as "%" and two upper-case hex digits ("ab" -> "%61%62").
QString HexEscape(const QString& text);
// Without blanks and no-break spaces.
QString RemoveSpaces(const QString& text);
// Without the characters 0-31 other than tab, line feed and carriage return.
QString RemoveControlChars(const QString& text);
// Every character a digit 0-9 (true for an empty text).
bool IsDigits(const QString& text);
inline bool IsDigitsOnly(const QString& text) {
    return IsDigits(text);
}

// The program's trim: removes the characters up to the blank (control characters
// included, the no-break space not) from both ends or from the right end.
QString TrimBlanks(const QString& text);
QString TrimRightBlanks(const QString& text);

// Numbers ---------------------------------------------------------------------------

// The value with thousands separators and that many decimals, then trailing zeros and
// a trailing decimal separator removed: 1234.5 -> "1 234,5", 12.00 -> "12".
QString FloatToTextTrimmed(double value, int decimals, const TFormatSettings& fs = SystemFormatSettings());
// Blanks and no-break spaces removed, "." accepted besides the decimal separator; 0
// when the text is no number.
double TextToFloatAny(const QString& text, const TFormatSettings& fs = SystemFormatSettings());
// The same reading that tells a written 0 from no number.
bool TryTextToFloatAny(const QString& text, double& value, const TFormatSettings& fs = SystemFormatSettings());
// The general number text (15 significant digits, shortest form, "E" exponent outside
// 0.00001 .. 1E15) with the given decimal separator: 45, 0,5, 2700000, 1E20.
QString FloatToStrGeneral(double value, const TFormatSettings& fs = SystemFormatSettings());
// The general number text with "." (SQL, the server).
QString FloatToStrPoint(double value);
// Strict reading of a number written with the decimal separator (sign, digits, one
// separator, exponent; blanks around it allowed); false when the text is no number.
bool TryTextToFloat(const QString& text, double& value, const TFormatSettings& fs = SystemFormatSettings());

// Texts with a leading number (house and flat numbers) ------------------------------

// "12А" -> 12 and "А"; a text without leading digits gives 0 and the trimmed text, and so
// does one whose leading number is beyond the integer range (its digits stay in the text).
void SplitNumberAndText(const QString& text, int& number, QString& rest);
// The number (left out when 0) directly followed by the text.
QString JoinNumberAndText(int number, const QString& text);

// Phone numbers ---------------------------------------------------------------------

// The raw digits of a phone number, as stored for search: "+7" removed, separators
// skipped, a leading 8 dropped; empty when anything else is in it. The database's
// udf_phone_raw gives the same; more than 250 digits are empty too.
QString NormalizePhone(const QString& text);
// Keeps digits, blank, "(", ")", "+", "," and "-".
QString FilterPhoneChars(const QString& text);
// Digits only: groups of 2, 2, 3 and 3 from the right joined by "-", "8-" in front
// for more than 9 digits; any other text unchanged.
QString FormatPhoneDigits(const QString& text);
