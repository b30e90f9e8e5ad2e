#pragma once

#include "core/base/DataClasses.h"

#include <QString>

#include <vector>

class TAutoMatchProgress;
class TIdList;

namespace fb {
class Query;
class Transaction;
} // namespace fb

// One compared pair of a matching run with the stored match of the pair, if any (its id 0
// and its values 0 when there is none).
struct TAutoMatchResult {
    DataClass ObjectDataClass = 0;
    qint64 ObjectId = 0;
    DataClass MatchDataClass = 0;
    qint64 MatchObjectId = 0;
    bool Matched = false;
    int Points = 0; // 0 when not matched
    qint64 StoredMatchId = 0;
    int StoredPoints = 0;
    int StoredStatus = 0;
    int StoredResult = 0;
};

// The results of one pass in the order of comparing.
class TAutoMatchResultList {
public:
    void Add(DataClass dataClass, qint64 objectId, DataClass matchDataClass, qint64 matchObjectId,
             bool matched, int points, qint64 storedMatchId, int storedPoints, int storedStatus,
             int storedResult);
    const TAutoMatchResult& Items(int index) const { return m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }

private:
    std::vector<TAutoMatchResult> m_items;
};

// Turns the verdicts of a pass into stored matches: new matches are inserted, changed points
// updated, matches that no longer hold and that nobody worked on deleted and reported for the
// server, and every compared pair recorded as checked. The pass commits once, at the end; a
// failing statement stops it, and the error reaches the caller with nothing committed.
class TAutoMatchResultRepository {
public:
    static constexpr int DeleteBatch = 1500;

    TAutoMatchResultRepository(fb::Transaction& writeTransaction, TAutoMatchProgress& progress)
        : m_tr(writeTransaction), m_progress(progress) {}

    // agentId: the current user, who owns the new matches.
    void Save(const TAutoMatchResultList& results, int agentId);
    // Deletes the listed AUTO_MATCH_OBJECT rows in batches of 1500 ids, each batch recorded in
    // one DELETE_DATA row.
    void DeleteStale(fb::Query& query, const TIdList& ids, int agentId);

private:
    void FlushStale(fb::Query& query, const QString& ids, int agentId);

    fb::Transaction& m_tr;
    TAutoMatchProgress& m_progress;
};
