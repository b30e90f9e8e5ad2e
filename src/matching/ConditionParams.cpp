/*
 * Implements text parsing and text output for condition parameters. Geo rectangles are read from
 * delimited coordinate text, id lists are normalised, and each parameter writes its value back as
 * text.
 */
#include "matching/ConditionParams.h"

#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "platform/Exceptions.h"

#include <cmath>

namespace {

// 0 is a latitude and a longitude like any other; the bounds keep anything but a place on
// the globe out of the statement.
double ReadCoordinate(const QString& text, double limit) {
    // TryTextToFloatAny fills value only when it succeeds.
    double value = 0;
    // The negated comparison also rejects NaN, because every comparison with NaN is false.
    if (!TryTextToFloatAny(text, value) || !(std::fabs(value) <= limit))
        throw EConvertError(
            QStringLiteral("Не удалось преобразовать строку '%1' в Гео-координату.").arg(text));
    return value;
}

} // namespace

// Text such as "55.7,37.5;55.8,37.7" gives one rectangle {55.7, 37.5, 55.8, 37.7}; further
// rectangles follow after '|'.
void TGeoCoordinates::SetText(const QString& text) {
    m_items.clear();
    std::array<QString, MaxRectangles> parts;
    const int count = SplitToArray(text, QStringLiteral("|"), parts);
    for (int i = 0; i < count; ++i) {
        std::array<QString, 2> points;
        SplitToArray(parts[size_t(i)], QStringLiteral(";"), points);
        std::array<double, 4> values{};
        for (size_t p = 0; p < points.size(); ++p) {
            std::array<QString, 2> numbers;
            SplitToArray(points[p], QStringLiteral(","), numbers);
            // Even slots hold latitudes, which are checked against 90, and odd slots hold
            // longitudes, which are checked against 180.
            values[p * 2] = ReadCoordinate(numbers[0], 90);
            values[p * 2 + 1] = ReadCoordinate(numbers[1], 180);
        }
        m_items.push_back({values[0], values[1], values[2], values[3]});
    }
}

QString TConditionParamBoolean::GetValueText() const {
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

QString TConditionParamNumber::GetValueText() const {
    return FloatToStrPoint(Value);
}

bool IsSpecialReferenceId(qint64 id) {
    return id == refid::NotSpecified || id == refid::DoesNotMatter;
}

TConditionParamIds::TConditionParamIds(const QString& name, const QString& text)
    : TConditionParamSimple(name), Text(text) {
    // A copy is needed because replace changes the string in place and text is const.
    QString commaText = text;
    m_ids.SetCommaText(commaText.replace(u'|', u','));
}

bool TConditionParamIds::IsEmpty() const {
    // Checks the raw Text, so one special id alone counts as empty, but a list that also contains
    // other ids does not.
    return Text.isEmpty() || Text == QString::number(refid::NotSpecified) || Text == QString::number(refid::DoesNotMatter);
}

QString TConditionParamIds::GetValueText() const {
    // Always joined with '|', whichever separator the input used.
    return JoinIntArray(m_ids.ids(), QStringLiteral("|"));
}

bool TConditionParamRoomEnum::IsEmpty() const {
    for (bool on : Rooms)
        if (on)
            return false;
    return true;
}

// Numbers are 1-based, so Rooms[0] and Rooms[2] set give "1, 3".
QString TConditionParamRoomEnum::GetValueText() const {
    QString text;
    for (size_t i = 0; i < Rooms.size(); ++i)
        if (Rooms[i])
            AppendDelimited(text, QString::number(i + 1), QStringLiteral(", "));
    return text;
}

TConditionParamGeoCoordinates::TConditionParamGeoCoordinates(const QString& text) {
    Coordinates.SetText(text);
}
