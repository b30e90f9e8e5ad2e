#pragma once

#include "core/base/DataClasses.h"

#include <QString>

class TIdList;

// Where a candidate of auto-matching comes from (2-7, found live by the SQL conditions) or
// what the user already did with it (1, 8, 9, read from the stored matches). The codes are
// the MATCH_SOURCE_ID of the database.
enum TMatchSource : quint8 {
    msInWork = 1,
    msMine = 2,
    msMyAgency = 3,
    msMultilisting = 4,
    msPrivate = 5,
    msIntermediaries = 6,
    msAgencies = 7,
    msSpam = 8,
    msNotApplicable = 9,
};

// The caption of a match source; empty for any other code.
QString MatchSourceCaption(int source);
// 1, 8 and 9: the candidates are the source object's stored match rows.
bool IsStoredMatchSource(int source);
// Appends the tabs of the match window: 1, 2, 3, 4, then 5 with private adverts, 6 and 7
// with private adverts and advert kinds, then 8, 9. The list is not cleared first.
void FillMatchSources(TIdList& list, bool withPrivate, bool withAdvertKinds);

// The counterpart estate class: the demand of an offer's kind, the offer of a demand's.
DataClass GetEstateMatchDataClass(DataClass dataClass);
// The counterpart private-advert class, the advert of the same kind.
DataClass GetOwnMatchDataClass(DataClass dataClass);
