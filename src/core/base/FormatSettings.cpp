#include "core/base/FormatSettings.h"

TFormatSettings TFormatSettings::withDecimalPoint() {
    TFormatSettings fs;
    fs.decimalSeparator = u'.';
    return fs;
}

const TFormatSettings& SystemFormatSettings() {
    static const TFormatSettings settings;
    return settings;
}

QDateTime ZeroDateTime() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

bool IsZeroDateTime(const QDateTime& value) {
    return value.isValid() && value.date() == QDate(1899, 12, 30) && value.time() == QTime(0, 0);
}
