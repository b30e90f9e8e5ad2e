/*
 * Supplies one shared settings object, built on first use and never changed afterwards, and builds
 * and tests the zero date-time.
 */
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

namespace {
const QDate kZeroDay(1899, 12, 30);
} // namespace

QDateTime ZeroDateTime() {
    return QDateTime(kZeroDay, QTime(0, 0));
}

bool IsZeroDateTime(const QDateTime& value) {
    // Invalid values never match, and neither does a later time on that same day.
    return value.isValid() && value.date() == kZeroDay && value.time() == QTime(0, 0);
}
