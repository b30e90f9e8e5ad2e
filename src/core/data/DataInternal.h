#pragma once

// Helpers of the data module's operations; not part of its interface.
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "platform/Exceptions.h"

#include <QString>

namespace DataInternal {

// The table of a data class; EInvalidArgument for a code that names none, so that no
// statement is built over an empty name.
inline QString RecordTable(int dataClass) {
    const QString table =
        dataClass > 0 && dataClass < 256 ? DataClassToTableName(DataClass(dataClass)) : QString();
    if (table.isEmpty())
        throw EInvalidArgument(QStringLiteral("No table for DataClass=%1").arg(dataClass));
    return table;
}

// The same for operations that answer a failure value: empty after the error was logged.
inline QString RecordTableOrLog(int dataClass) {
    try {
        return RecordTable(dataClass);
    } catch (const Exception& e) {
        WriteErrorLog(e);
        return {};
    }
}

// Private adverts and the advert agencies.
inline bool IsOwnDataClass(int dataClass) {
    return dataClass >= 21 && dataClass <= 31;
}

// The values of LOCAL_CHANGE_TYPE: a row inserted here, a row changed here.
constexpr int kLocalInserted = 1;
constexpr int kLocalChanged = 2;

// Record ids go into IN lists in pages of this size, the limit every long list respects.
constexpr int kIdPage = 1500;

} // namespace DataInternal
