#pragma once

#include "sync/publish/PublishMarks.h"

#include <QString>

namespace fb {
class Transaction;
}

// Loads the agency's active offers with their marks and display texts, and saves the marks
// changed since.
class TObjectPublishProvider {
public:
    TObjectPublishProvider(TObjectPublishList& objects, fb::Transaction& tr) : m_objects(objects), m_tr(tr) {}

    // The select of every offer with its site lines; its parameters are AGENCY_ID and, for
    // an agency divided into filials, FILIAL_ID.
    static QString LoadSql(bool byFilial);

    // Errors reach the caller.
    void Load();
    // Every modified offer's marks and one CHANGE_DATA row for it, in one commit; the first
    // failure rolls everything back and reaches the caller.
    void Save();

private:
    TObjectPublishList& m_objects;
    fb::Transaction& m_tr;
};

// The channels with their counts of marked adverts.
class TPublisherProvider {
public:
    TPublisherProvider(TPublisherList& publishers, const TObjectPublishList& objects, fb::Transaction& tr)
        : m_publishers(publishers), m_objects(objects), m_tr(tr) {}

    void Load() {
        LoadPublishers();
        CountAll();
    }
    void LoadPublishers();
    void CountAll();
    void Recount(quint8 kind, qint64 id);

private:
    TPublisherList& m_publishers;
    const TObjectPublishList& m_objects;
    fb::Transaction& m_tr;
};
