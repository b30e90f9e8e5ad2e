#pragma once

#include <vector>

namespace fb {
class Transaction;
}

class TBuildingScheme;
class TBuildingFloor;

// Fills a scheme with the agency's flat offers at its address.
class TBuildingFlatProvider {
public:
    virtual ~TBuildingFlatProvider() = default;
    virtual void Load(TBuildingScheme& scheme, int agencyId) = 0;
};

// Loads a scheme's own rows (the scheme and its floors) and writes them back.
class TBuildingSectionProvider {
public:
    virtual ~TBuildingSectionProvider() = default;
    // The flats are loaded first: the renumbering after the floors places them.
    virtual void Load(TBuildingScheme& scheme, int agencyId) = 0;
    virtual void Save(TBuildingScheme& scheme) = 0;
};

// Only flats with a whole number and a floor above 0 whose house number the current user may
// see (the scheme would tell it); of one number the earliest registered. Database errors are
// raised.
class TBuildingFlatProviderFIB : public TBuildingFlatProvider {
public:
    explicit TBuildingFlatProviderFIB(fb::Transaction& tr) : m_tr(tr) {}
    void Load(TBuildingScheme& scheme, int agencyId) override;

private:
    fb::Transaction& m_tr;
};

class TBuildingSectionProviderFIB : public TBuildingSectionProvider {
public:
    explicit TBuildingSectionProviderFIB(fb::Transaction& tr) : m_tr(tr) {}
    // The agency's newest scheme of the address, its floors, and every section renumbered on
    // from the one before. Database errors are raised.
    void Load(TBuildingScheme& scheme, int agencyId) override;
    // Nothing when nothing changed. Else, in one transaction: the scheme row once, the changed
    // floors, and the extra floors deleted and recorded for the server; any failure rolls it all
    // back and is raised.
    void Save(TBuildingScheme& scheme) override;

private:
    void LoadScheme(TBuildingScheme& scheme, int agencyId);
    void LoadFloors(TBuildingScheme& scheme);
    void InsertScheme(TBuildingScheme& scheme);
    void SaveFloors(TBuildingScheme& scheme, std::vector<TBuildingFloor*>& inserted);

    fb::Transaction& m_tr;
};
