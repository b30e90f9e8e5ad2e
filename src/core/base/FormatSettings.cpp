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
