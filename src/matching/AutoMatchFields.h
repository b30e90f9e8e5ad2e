#pragma once

#include "core/base/DataClasses.h"

#include <QString>

// The columns that a matching run selects of a record after its id: the list of the estate
// class whose table is read, or, for private adverts, the advert list of the side they play
// (as demands when the record being matched is an offer). Each list starts with ", ". The
// estate lists read the state's order number from the reference row joined as "rst".
// EInvalidArgument for a class without a list.
QString GetAutoMatchFieldList(DataClass dataClass, bool advertsAsDemands = false);
