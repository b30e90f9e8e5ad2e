#pragma once

#include "core/base/ReferenceIds.h"
#include "core/data/Buildings.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The sale state of a flat of a scheme.
enum TBuildingFlatState : quint8 { bfsSold = 0, bfsOnSale = 1, bfsBooked = 2, bfsDeposit = 3 };

// The statuses that book a flat or take a deposit on it.
constexpr int kFlatStatusBooked = refid::Booked;
constexpr int kFlatStatusDeposit = refid::UnderDeposit;

// The values of one flat offer of the agency at the scheme's address.
struct TBuildingFlatValues {
    qint64 ID = 0;
    int FLAT_NUM = 0;
    QString FLAT_NUM_DOC;
    int OBJECT_FLOOR = 0;
    int BUILDING_FLOOR = 0;
    int ROOM_COUNT = 0;
    double SQUARE_HOUSE = 0;
    double SQUARE_LIVING = 0;
    double SQUARE_KITCHEN = 0;
    double PRICE_FULL = 0;
    int PRICE_CURRENCY_ID = 0;
    int STATUS_ID = 0;
    bool ACTIVE_SALE = false;
    QString WINDOWS_DISPOSITION; // "Ю", "С", "З", "В" in that order
};

// A flat of a scheme; its state follows from the sale flag and the status.
class TBuildingFlat : public TBuildingFlatValues {
public:
    explicit TBuildingFlat(const TBuildingFlatValues& values);
    TBuildingFlatState State;
    QString StateText;
};

class TBuildingSection;
class TBuildingScheme;

// One floor of a section: its flat numbers and the flats placed on it.
class TBuildingFloor {
public:
    qint64 ID = 0;
    bool Modified = false;
    int Number = 0;
    // The number after the last flat of the floor below (0 until the first renumbering).
    int MinFirstFlatNum = 0;
    int FirstFlatNum = 0;
    int FlatsOnFloor = 0;
    // (section, floor number, first flat number, new flats count, old flats count)
    std::function<void(TBuildingSection*, int, int, int, int)> OnChanged;
    TBuildingSection* Section = nullptr;

    int LastFlatNum() const { return FirstFlatNum + FlatsOnFloor - 1; }
    int NextFlatNum() const { return FirstFlatNum + FlatsOnFloor; }

    // The agent's edits: a first number below the minimum, or a negative count, is refused.
    void SetFirstFlatNum(int value);
    void SetFlatsOnFloor(int value);
    // Follows the floor below: m is its next number; a count equal to the old one o grows by d.
    void Shift(int m, int o, int d);
    void ClearFlats();
    // Into its place, or among the wrong flats when its number is outside the floor's range.
    void PlaceFlat(const TBuildingFlat* flat);

    // The flat at the position (0-based) from the first number; nullptr for none.
    const TBuildingFlat* FlatPlace(int position) const;
    const std::vector<const TBuildingFlat*>& WrongFlats() const { return m_wrongFlats; }
    int WrongFlatCount() const { return int(m_wrongFlats.size()); }

private:
    // Sized by the floor: a stored floor of any count is shown whole.
    std::vector<const TBuildingFlat*> m_flatPlaces;
    std::vector<const TBuildingFlat*> m_wrongFlats;
};

using TBuildingFlatList = std::vector<std::unique_ptr<TBuildingFlat>>;

// One section: its floors from floor 1 upward. The list may hold floors above FloorCount, cut
// off by a smaller floor count and kept until the next save deletes them.
class TBuildingSection {
public:
    TBuildingSection(TBuildingScheme* scheme, int number, const TBuildingFlatList& flats);

    int Number;
    int FloorCount = 0;
    std::vector<std::unique_ptr<TBuildingFloor>> Floors;
    // (scheme, section number, last flat number)
    std::function<void(TBuildingScheme*, int, int)> OnChanged;

    int FirstFlatNum() const;
    int LastFlatNum() const;
    // Of every floor in the list, the extra ones included.
    int MaxFlatsOnFloor() const;
    bool HasFlatErrors() const;
    TBuildingFloor* Floor(int position) const { return Floors.at(size_t(position)).get(); }
    int ExtraFloorCount() const { return int(Floors.size()) - FloorCount; }
    TBuildingFloor* ExtraFloor(int i) const { return Floor(FloorCount + i); }
    // (FloorCount, MaxFlatsOnFloor)
    std::pair<int, int> GetSize() const;
    TBuildingFloor* FindFloor(int number) const;

    TBuildingFloor* AddFloor(int number, int firstFlat, int flatsOnFloor, qint64 id);
    // Floors 1..n of k flats each from the first number f.
    void Build(int n, int f, int k);
    // n floors: missing ones are added after the last flat with k flats each; floors above n
    // stay as extra floors.
    void SetFloorCount(int n, int f, int k);
    void Renumber(int m);
    // From the floor numbered s (0: the first) upward: each floor follows the one below,
    // starting at m; counts equal to o grow by d.
    void RenumberFrom(int s, int m, int d, int o);
    void PlaceFlats(int from, int to);
    void FloorChanged(int number, int first, int newCount, int oldCount);

private:
    void ClearFlatPlaces();

    TBuildingScheme* m_scheme;
    const TBuildingFlatList& m_flats;
};

// The building parameters dialog's record: the kind (1 every section alike, 2 sections of
// their own) and up to 20 pairs of floors and flats per floor.
struct TBuildingSchemeParams {
    quint8 Kind = 1;
    int SectionCount = 0;
    std::array<std::pair<int, int>, 20> Sections{};
};

// The scheme of one building of an agency: its sections, floors and the flats offered there.
class TBuildingScheme {
public:
    TBuildingScheme(const TBuildingAddress& address, std::function<void(int section)> sectionChanged = {});
    ~TBuildingScheme();
    TBuildingScheme(const TBuildingScheme&) = delete;
    TBuildingScheme& operator=(const TBuildingScheme&) = delete;

    TBuildingAddress Address;
    std::vector<std::unique_ptr<TBuildingSection>> Sections;
    TBuildingFlatList Flats; // ascending flat numbers, each number once
    std::function<void(int section)> OnSectionChanged;
    qint64 ID = 0;
    int AGENCY_ID = 0;
    int AGENT_ID = 0;

    QString AddressText() const { return BuildingAddressText(Address); }
    TBuildingSection* FindSection(int number) const;
    // False when a flat of that number is in the scheme already (the first one stays).
    bool AddFlat(const TBuildingFlatValues& values);
    void AddStoredFloor(int section, int floor, int firstFlat, int flatsOnFloor, qint64 id);
    void ClearSections();
    void ClearFlats();

    void BuildStandard(const TBuildingSchemeParams& params);
    void ApplySizes(const TBuildingSchemeParams& params);
    TBuildingSchemeParams GetSizes() const;
    // The proposal for a new scheme.
    void GetDefaultSize(int& sections, int& floors, int& flatsOnFloor) const;
    void ReplaceSection(int number, int floors, int flatsOnFloor, int firstFlat);
    void SetSectionSize(int number, int floors, int flatsOnFloor, int firstFlat);
    void PlaceAllFlats();
    // The last section in list order whose numbers hold n; 0 for none.
    int SectionOfFlat(int n) const;
    bool IsModified() const;
    // A section's numbering changed: the next section follows on.
    void SectionChanged(int number, int lastFlat);

private:
    TBuildingSection* AddSection(int number);
};
