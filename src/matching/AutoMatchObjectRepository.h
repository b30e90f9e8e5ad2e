#pragma once

// Loads the rows of one tab of the match window and stores what the user does with a row: its
// status, result and comment, and his spam mark of the counterpart. Works in the window's
// transaction; every write is committed at once.

#include "core/base/DataClasses.h"

class TAutoMatchObject;
class TAutoMatchObjectList;
class TObjectParamList;

namespace fb {
class Transaction;
}

class TAutoMatchObjectRepository {
public:
    // The transaction and the parameter list are not owned.
    TAutoMatchObjectRepository(fb::Transaction& tr, const TObjectParamList& params, qint64 objectId,
                               DataClass dataClass)
        : m_tr(tr), m_params(params), m_objectId(objectId), m_dataClass(dataClass) {}

    // Clears the list and fills it with the rows of the source: estate counterparts first (not
    // on the advert tabs 5-7), then adverts (on the stored tabs and the advert tabs).
    void Load(TAutoMatchObjectList& list, int matchSource);
    // Inserts the row's stored match (the row takes its new id) or updates it, then writes the
    // spam mark when it changed. Errors pass to the caller; a statement committed stays.
    void Save(TAutoMatchObject& row);

private:
    void LoadClass(DataClass matchDataClass, int matchSource);

    fb::Transaction& m_tr;
    const TObjectParamList& m_params;
    qint64 m_objectId;
    DataClass m_dataClass;
    TAutoMatchObjectList* m_list = nullptr; // while Load runs
};
