#pragma once

// Helpers shared by the field-text sources only.

#include "core/base/TextUtils.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"

namespace FieldTextsInternal {

inline QString Num(double value) {
    return FloatToTextTrimmed(value, 2);
}

inline QString IntText(qint64 value) {
    return QString::number(value);
}

inline TReferenceList& Refs() {
    return References();
}

// AppendDelimited with ", ".
inline void Join(QString& text, const QString& part) {
    AppendDelimited(text, part, QStringLiteral(", "));
}

// Join when set.
inline void JoinIf(QString& text, bool set, const QString& part) {
    if (set)
        Join(text, part);
}

// The boolean column of the row.
inline bool Flag(const TFieldRow& row, const char* column) {
    return row.Bool(QLatin1String(column));
}

inline const QString CRLF = QStringLiteral("\r\n");

// Coordinates as the map service reads them: "%15.13f,%15.13f" with a decimal point.
QString FormatCoordinates(double latitude, double longitude);

} // namespace FieldTextsInternal
