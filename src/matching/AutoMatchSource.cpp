/*
 * Gives the captions, the tab order and the stored-or-live split of the match sources, and maps a
 * data class to the classes that its matches come from.
 */
#include "matching/AutoMatchSource.h"

#include "core/base/DataClasses.h"
#include "core/base/IdList.h"
#include "core/data/ProgramSettings.h"

QString MatchSourceCaption(int source) {
    switch (source) {
    case msInWork:
        return QStringLiteral("В работе");
    case msMine:
        return QStringLiteral("Мои");
    case msMyAgency:
        return QStringLiteral("Мое агентство");
    case msMultilisting:
        // This caption comes from the program settings, not from a literal.
        return TProgramSettings::MultiListingCaption;
    case msPrivate:
        return QStringLiteral("Частные");
    case msIntermediaries:
        return QStringLiteral("Посредники");
    case msAgencies:
        return QStringLiteral("Агентства");
    case msSpam:
        return QStringLiteral("Спам");
    case msNotApplicable:
        return QStringLiteral("Не подходит");
    default:
        return {};
    }
}

bool IsStoredMatchSource(int source) {
    return source == msInWork || source == msSpam || source == msNotApplicable;
}

void FillMatchSources(TIdList& list, bool withPrivate, bool withAdvertKinds) {
    // The four sources that are always present come first, in this order.
    for (int source : {msInWork, msMine, msMyAgency, msMultilisting})
        list.Add(source);
    if (withPrivate) {
        list.Add(msPrivate);
        if (withAdvertKinds) {
            list.Add(msIntermediaries);
            list.Add(msAgencies);
        }
    }
    // Spam and not-applicable close the list in every case.
    list.Add(msSpam);
    list.Add(msNotApplicable);
}

DataClass GetEstateMatchDataClass(DataClass dataClass) {
    return CounterpartDataClass(dataClass);
}

DataClass GetOwnMatchDataClass(DataClass dataClass) {
    // For a class of kind 1 the result is dataClass + 20; for any other kind it is dataClass + 19.
    return GetDataClassKind(dataClass) == 1 ? DataClass(dataClass + 20) : DataClass(dataClass + 19);
}
