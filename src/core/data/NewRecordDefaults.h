#pragma once

#include "core/base/DataClasses.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// What an estate record the current user creates (in an editor or by the import) starts from, as
// field name and value: his default region and city, currencies, rent period and land-area unit,
// the colleagues he opens his records to, his default publication targets and openness levels,
// and his own name and work phone as the record's agent. A setting that is not set gives no value.
std::vector<std::pair<QString, QVariant>> NewRecordDefaults(DataClass dataClass);
