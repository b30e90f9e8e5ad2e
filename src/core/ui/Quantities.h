#pragma once

#include "core/base/DataClasses.h"

#include <QList>

namespace fb {
class Transaction;
}

// The number of records of one subset of a data class, as the navigator shows it.
struct TDataClassQuantity {
    DataClass dataClass = 0;
    quint8 subKind = 0;
    qint32 count = 0;
};

class TDataClassQuantityList {
public:
    void Add(DataClass dataClass, quint8 subKind, qint32 count) {
        m_items.append({dataClass, subKind, count});
    }
    void Clear() { m_items.clear(); }
    qsizetype Count() const { return m_items.size(); }
    const TDataClassQuantity& Item(qsizetype i) const { return m_items.at(i); }

private:
    QList<TDataClassQuantity> m_items;
};

// Where the counts of a section come from.
class TDataClassQuantityProvider {
public:
    virtual ~TDataClassQuantityProvider() = default;
    // Fills the list with the counts of the section for the two modes of its selectors.
    virtual void Load(TDataClassQuantityList& list, SectionDataClass section, int mode, int mode2) = 0;
};

// The counts from the database's count procedure of the section, in the given transaction.
// The contacts section has none; another section raises EInvalidArgument; database errors
// reach the caller.
class TFIBDataClassQuantityProvider : public TDataClassQuantityProvider {
public:
    explicit TFIBDataClassQuantityProvider(fb::Transaction& tr) : m_tr(tr) {}
    void Load(TDataClassQuantityList& list, SectionDataClass section, int mode, int mode2) override;

private:
    fb::Transaction& m_tr;
};
