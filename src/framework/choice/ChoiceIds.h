#pragma once

#include "core/base/IdList.h"
#include "platform/Exceptions.h"

#include <QString>

// Runs the action for each id of a "|"-joined value, in order. A piece that is no number
// raises EConvertError after the pieces before it have been acted on.
template <typename Action> void ForEachPipedId(const QString& text, Action&& action) {
    TIdList ids;
    QString comma = text;
    comma.replace(QLatin1Char('|'), QLatin1Char(','));
    try {
        ids.SetCommaText(comma);
    } catch (const EConvertError&) {
        for (const qint64 id : ids.ids())
            action(id);
        throw;
    }
    for (const qint64 id : ids.ids())
        action(id);
}
