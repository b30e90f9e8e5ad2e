#pragma once

#include "core/base/DataClasses.h"

#include <QString>

#include <memory>
#include <vector>

class TIdList;
class TObjectParamList;

namespace fb {
class Transaction;
}

// How many candidates one match source holds.
struct TAutoMatchQuantity {
    quint8 MatchSource = 0;
    int Count = 0;
};

// One entry per match source of a tab list, in its order.
class TAutoMatchQuantityList {
public:
    // Every entry with the count 0.
    explicit TAutoMatchQuantityList(const TIdList& sources);

    // The first entry of that source, or -1.
    int IndexOf(int source) const;
    void ClearCounts();
    // A source that the list lacks is ignored.
    void SetCount(int source, int count);
    const TAutoMatchQuantity& Items(int index) const { return m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }

private:
    std::vector<TAutoMatchQuantity> m_items;
};

// Counts the candidates of one source object per match source in one query.
class TAutoMatchQuantityProvider {
public:
    // The parameter list is not owned; the offer provider reads it at each refresh.
    TAutoMatchQuantityProvider(fb::Transaction& tr, DataClass dataClass, const TObjectParamList& params,
                               qint64 objectId)
        : m_tr(tr), m_dataClass(dataClass), m_params(params), m_objectId(objectId) {}
    virtual ~TAutoMatchQuantityProvider() = default;
    TAutoMatchQuantityProvider(const TAutoMatchQuantityProvider&) = delete;
    TAutoMatchQuantityProvider& operator=(const TAutoMatchQuantityProvider&) = delete;

    virtual QString GetSql() const = 0;
    // Clears the counts, then sets those the query returns. Raises what the query or the
    // conditions raise; the counts stay 0 then. Nothing is committed.
    void Refresh(TAutoMatchQuantityList& list);

    DataClass dataClass() const { return m_dataClass; }
    qint64 objectId() const { return m_objectId; }

protected:
    fb::Transaction& m_tr;
    DataClass m_dataClass;
    const TObjectParamList& m_params;
    qint64 m_objectId;
};

// For an offer: its counterparts are demands, counted from its stored matches only.
class TAutoMatchQuantityProviderDemand : public TAutoMatchQuantityProvider {
public:
    using TAutoMatchQuantityProvider::TAutoMatchQuantityProvider;
    QString GetSql() const override;
};

// For a demand: the stored matches the user acted on or marked as spam, and the offers and
// private adverts that pass its conditions right now and are not acted on.
class TAutoMatchQuantityProviderOffer : public TAutoMatchQuantityProvider {
public:
    using TAutoMatchQuantityProvider::TAutoMatchQuantityProvider;
    QString GetSql() const override;
};

std::unique_ptr<TAutoMatchQuantityProvider> CreateQuantityProvider(fb::Transaction& tr, DataClass dataClass,
                                                                   const TObjectParamList& params,
                                                                   qint64 objectId);

// The count of the stored matches per source, of those acted on, marked as spam or still
// active; without allSources only the sources below 7 (the edit window's grid).
QString BuildStoredCountSql(bool allSources);
