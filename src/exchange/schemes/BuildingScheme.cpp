/*
 * Keeps the flat numbering of a building scheme consistent while sections and floors are built,
 * resized and edited, and sorts the offered flats onto the floors. The scheme owns a flat list
 * sorted by number, plus its sections; each section refers to that list and owns its floors. An
 * edit travels upward through callbacks. A floor setter calls its section's FloorChanged, which
 * shifts the floors above through RenumberFrom and Shift and re-places the flats. When the
 * section's last number moves, the scheme's SectionChanged renumbers the next section by number,
 * and the chain continues from there. A section must not outlive the scheme whose flat list it
 * refers to.
 */
#include "exchange/schemes/BuildingScheme.h"

#include <algorithm>

// --- flats ----------------------------------------------------------------------------------------

TBuildingFlat::TBuildingFlat(const TBuildingFlatValues& values) : TBuildingFlatValues(values) {
    // The sale flag is checked first, so a flat off sale counts as sold whatever its status. Among
    // flats on sale, any status other than the booked and deposit ones leaves the flat on sale.
    if (!ACTIVE_SALE) {
        State = bfsSold;
        StateText = QStringLiteral("Продана");
    } else if (STATUS_ID == kFlatStatusBooked) {
        State = bfsBooked;
        StateText = QStringLiteral("Забронирована");
    } else if (STATUS_ID == kFlatStatusDeposit) {
        State = bfsDeposit;
        StateText = QStringLiteral("В задатке");
    } else {
        State = bfsOnSale;
        StateText = QStringLiteral(" ");
    }
}

// --- floors ---------------------------------------------------------------------------------------

void TBuildingFloor::SetFirstFlatNum(int value) {
    // An unchanged value is dropped, so nothing is marked and no renumbering runs. The callback
    // passes the count as both new and old, so floors above move their numbers but keep their
    // counts.
    if (value < MinFirstFlatNum || value == FirstFlatNum)
        return;
    FirstFlatNum = value;
    Modified = true;
    if (OnChanged)
        OnChanged(Section, Number, value, FlatsOnFloor, FlatsOnFloor);
}

// Zero is allowed and gives an empty floor whose last number is one below its first. The old count
// goes to the callback so that floors above with that same count take the new one.
void TBuildingFloor::SetFlatsOnFloor(int value) {
    if (value < 0 || value == FlatsOnFloor)
        return;
    const int old = FlatsOnFloor;
    FlatsOnFloor = value;
    Modified = true;
    if (OnChanged)
        OnChanged(Section, Number, FirstFlatNum, value, old);
}

// Example with minimum 7: a first number of 7 followed the floor below, so m = 9 makes it 9. A
// first number of 12 stays for m = 9 but becomes 14 for m = 14, since it may not fall below the
// floor below. Changing the minimum alone does not mark the floor modified. With o = 4 and d = 1,
// a floor of 4 flats gets 5, while one the agent set to 6 keeps 6.
void TBuildingFloor::Shift(int m, int o, int d) {
    if (m != MinFirstFlatNum) {
        // A first number that the agent moved above the minimum stays where he put it.
        if (FirstFlatNum < m || FirstFlatNum == MinFirstFlatNum) {
            FirstFlatNum = m;
            Modified = true;
        }
        MinFirstFlatNum = m;
    }
    if (d != 0 && FlatsOnFloor == o) {
        FlatsOnFloor = o + d;
        Modified = true;
    }
}

void TBuildingFloor::ClearFlats() {
    // The wrong-flat list is cleared along with the places, since both hold pointers into the
    // scheme's flat list.
    m_flatPlaces.assign(size_t(std::max(FlatsOnFloor, 0)), nullptr);
    m_wrongFlats.clear();
}

void TBuildingFloor::PlaceFlat(const TBuildingFlat* flat) {
    // The check uses the floor's current numbers, so a flat left outside after renumbering is
    // listed as wrong rather than dropped.
    if (flat->FLAT_NUM < FirstFlatNum || flat->FLAT_NUM > LastFlatNum()) {
        m_wrongFlats.push_back(flat);
        return;
    }
    const size_t position = size_t(flat->FLAT_NUM - FirstFlatNum);
    if (position >= m_flatPlaces.size())
        m_flatPlaces.resize(position + 1, nullptr);
    m_flatPlaces[position] = flat;
}

const TBuildingFlat* TBuildingFloor::FlatPlace(int position) const {
    return position >= 0 && size_t(position) < m_flatPlaces.size() ? m_flatPlaces[size_t(position)] : nullptr;
}

// --- sections -------------------------------------------------------------------------------------

TBuildingSection::TBuildingSection(TBuildingScheme* scheme, int number, const TBuildingFlatList& flats)
    : Number(number), m_scheme(scheme), m_flats(flats) {}

int TBuildingSection::FirstFlatNum() const {
    return FloorCount > 0 && !Floors.empty() ? Floors.front()->FirstFlatNum : 0;
}

int TBuildingSection::LastFlatNum() const {
    if (FloorCount <= 0 || Floors.empty())
        return 0;
    // The section ends at its top counted floor, at position FloorCount - 1 or the list end if
    // that is shorter. Extra floors do not widen the range, and with no counted floors both ends
    // are 0.
    return Floors[size_t(std::min<int>(FloorCount, int(Floors.size())) - 1)]->LastFlatNum();
}

int TBuildingSection::MaxFlatsOnFloor() const {
    int most = 0;
    for (const auto& f : Floors)
        most = std::max(most, f->FlatsOnFloor);
    return most;
}

bool TBuildingSection::HasFlatErrors() const {
    for (int i = 0; i < FloorCount && i < int(Floors.size()); ++i)
        if (Floors[size_t(i)]->WrongFlatCount() >= 1)
            return true;
    return false;
}

std::pair<int, int> TBuildingSection::GetSize() const {
    return {FloorCount, MaxFlatsOnFloor()};
}

TBuildingFloor* TBuildingSection::FindFloor(int number) const {
    for (const auto& f : Floors)
        if (f->Number == number)
            return f.get();
    return nullptr;
}

TBuildingFloor* TBuildingSection::AddFloor(int number, int firstFlat, int flatsOnFloor, qint64 id) {
    auto floor = std::make_unique<TBuildingFloor>();
    floor->ID = id;
    // A floor without a stored ID counts as modified from the start.
    floor->Modified = id == 0;
    floor->Number = number;
    floor->FirstFlatNum = firstFlat;
    floor->FlatsOnFloor = flatsOnFloor;
    floor->Section = this;
    floor->OnChanged = [](TBuildingSection* section, int n, int first, int newCount, int oldCount) {
        section->FloorChanged(n, first, newCount, oldCount);
    };
    Floors.push_back(std::move(floor));
    FloorCount = std::max(FloorCount, int(Floors.size()));
    return Floors.back().get();
}

void TBuildingSection::Build(int n, int f, int k) {
    // FloorCount is reset so that AddFloor counts exactly the n new floors. Example: n = 3, f = 1,
    // k = 4 gives floors from 1, 5 and 9. RenumberFrom then sets each minimum to those same
    // numbers without moving any of them.
    Floors.clear();
    FloorCount = 0;
    for (int i = 1; i <= n; ++i)
        AddFloor(i, f + (i - 1) * k, k, 0);
    RenumberFrom(1, f, 0, 0);
}

void TBuildingSection::SetFloorCount(int n, int f, int k) {
    // The last number is taken from the counted floors before the change, so new floors continue
    // after them. Example: 5 floors of 4 from 1 end at 20; n = 7 with k = 4 adds floor 6 from 21
    // and floor 7 from 25. New floors are numbered on from the list size. When n is below the list
    // size, nothing is added and the floors above n become extras.
    const int last = LastFlatNum();
    for (int number = int(Floors.size()) + 1, first = last + 1; number <= n; ++number, first += k) {
        // AddFloor raises FloorCount to the list size; restoring it means the count changes only
        // once, to n, below.
        const int keep = FloorCount;
        AddFloor(number, first, k, 0);
        FloorCount = keep;
    }
    FloorCount = n;
    RenumberFrom(1, f, 0, 0);
}

void TBuildingSection::Renumber(int m) {
    RenumberFrom(0, m, 0, 0);
}

void TBuildingSection::RenumberFrom(int s, int m, int d, int o) {
    const int before = LastFlatNum();
    // An s that matches no floor leaves start at the end. Nothing is shifted, but the flats are
    // still re-placed and the last number still checked.
    size_t start = Floors.size();
    if (s == 0)
        start = 0;
    else
        for (size_t i = 0; i < Floors.size(); ++i)
            if (Floors[i]->Number == s) {
                start = i;
                break;
            }
    // The walk goes by list order, not floor number, and runs through the extra floors too.
    for (size_t i = start; i < Floors.size(); ++i) {
        Floors[i]->Shift(m, o, d);
        m = Floors[i]->NextFlatNum();
    }
    PlaceFlats(FirstFlatNum(), LastFlatNum());
    // An unchanged last number ends the chain; otherwise the scheme renumbers the following
    // section.
    if (LastFlatNum() != before && OnChanged)
        OnChanged(m_scheme, Number, LastFlatNum());
}

void TBuildingSection::ClearFlatPlaces() {
    for (const auto& f : Floors)
        f->ClearFlats();
}

void TBuildingSection::PlaceFlats(int from, int to) {
    ClearFlatPlaces();
    auto it = std::lower_bound(
        m_flats.begin(), m_flats.end(), from,
        [](const std::unique_ptr<TBuildingFlat>& flat, int n) { return flat->FLAT_NUM < n; });
    for (; it != m_flats.end() && (*it)->FLAT_NUM <= to; ++it)
        if (TBuildingFloor* floor = FindFloor((*it)->OBJECT_FLOOR))
            floor->PlaceFlat(it->get());
}

void TBuildingSection::FloorChanged(int number, int first, int newCount, int oldCount) {
    // The floors above start right after the changed floor. Example: floor 2 from 5 goes from 4 to
    // 5 flats, so floor 3 is shifted with m = 10, o = 4 and d = 1.
    RenumberFrom(number + 1, first + newCount, newCount - oldCount, oldCount);
    // The top floor changed: the next section follows on from it.
    if (!FindFloor(number + 1) && OnChanged)
        OnChanged(m_scheme, Number, LastFlatNum());
}

// --- the scheme -----------------------------------------------------------------------------------

TBuildingScheme::TBuildingScheme(const TBuildingAddress& address,
                                 std::function<void(int section)> sectionChanged)
    : Address(address), OnSectionChanged(std::move(sectionChanged)) {}

TBuildingScheme::~TBuildingScheme() = default;

TBuildingSection* TBuildingScheme::FindSection(int number) const {
    for (const auto& s : Sections)
        if (s->Number == number)
            return s.get();
    return nullptr;
}

TBuildingSection* TBuildingScheme::AddSection(int number) {
    auto section = std::make_unique<TBuildingSection>(this, number, Flats);
    section->OnChanged = [](TBuildingScheme* scheme, int n, int last) { scheme->SectionChanged(n, last); };
    // Sections stay in number order whatever order the stored floors come in.
    const auto at = std::find_if(Sections.begin(), Sections.end(),
                                 [number](const auto& s) { return s->Number > number; });
    // Callers look the number up or erase it first, so each section number is inserted once.
    return Sections.insert(at, std::move(section))->get();
}

bool TBuildingScheme::AddFlat(const TBuildingFlatValues& values) {
    auto it = std::lower_bound(
        Flats.begin(), Flats.end(), values.FLAT_NUM,
        [](const std::unique_ptr<TBuildingFlat>& flat, int n) { return flat->FLAT_NUM < n; });
    if (it != Flats.end() && (*it)->FLAT_NUM == values.FLAT_NUM)
        return false;
    Flats.insert(it, std::make_unique<TBuildingFlat>(values));
    return true;
}

void TBuildingScheme::AddStoredFloor(int section, int floor, int firstFlat, int flatsOnFloor, qint64 id) {
    TBuildingSection* s = FindSection(section);
    if (!s)
        s = AddSection(section);
    s->AddFloor(floor, firstFlat, flatsOnFloor, id);
}

void TBuildingScheme::ClearSections() {
    Sections.clear();
}

void TBuildingScheme::ClearFlats() {
    // The places are cleared before the flats are freed, because the floors hold raw pointers into
    // Flats.
    for (const auto& s : Sections)
        for (const auto& f : s->Floors)
            f->ClearFlats();
    Flats.clear();
}

void TBuildingScheme::ReplaceSection(int number, int floors, int flatsOnFloor, int firstFlat) {
    std::erase_if(Sections,
                  [number](const std::unique_ptr<TBuildingSection>& s) { return s->Number == number; });
    // The section is built anew, so edited first numbers and counts of its floors are lost, unlike
    // with SetSectionSize.
    AddSection(number)->Build(floors, firstFlat, flatsOnFloor);
}

void TBuildingScheme::SetSectionSize(int number, int floors, int flatsOnFloor, int firstFlat) {
    TBuildingSection* s = FindSection(number);
    if (!s)
        s = AddSection(number);
    s->SetFloorCount(floors, firstFlat, flatsOnFloor);
}

void TBuildingScheme::BuildStandard(const TBuildingSchemeParams& params) {
    // Example: three sections of 10 floors by 4 flats start at 1, 41 and 81.
    Sections.clear();
    int first = 1;
    for (int i = 1; i <= params.SectionCount && i <= int(params.Sections.size()); ++i) {
        const auto [floors, flats] = params.Sections[size_t(i - 1)];
        ReplaceSection(i, floors, flats, first);
        first += floors * flats;
    }
}

void TBuildingScheme::ApplySizes(const TBuildingSchemeParams& params) {
    // The i-th pair is the i-th section in number order, as GetSizes gave it, whatever number the
    // first section has (stored schemes may start at 0 or below); a new section follows the last.
    const int count = std::min<int>(params.SectionCount, int(params.Sections.size()));
    // The numbers are read before any resizing, because SetSectionSize may add sections. Example
    // for numberAt: with sections 0 and 1 and three pairs, the third pair goes to section 2. With
    // no sections, the pairs go to 1, 2 and 3.
    std::vector<int> numbers;
    for (const auto& s : Sections)
        numbers.push_back(s->Number);
    const auto numberAt = [&numbers](int i) {
        if (size_t(i) < numbers.size())
            return numbers[size_t(i)];
        return (numbers.empty() ? 0 : numbers.back()) + i - int(numbers.size()) + 1;
    };
    int first = 1;
    for (int i = 0; i < count; ++i) {
        const auto [floors, flats] = params.Sections[size_t(i)];
        SetSectionSize(numberAt(i), floors, flats, first);
        // The next section starts after this one as it now stands, its edited floors included.
        first = FindSection(numberAt(i))->LastFlatNum() + 1;
    }
    // The sections beyond keep their floors only as extra floors, deleted at the next save.
    const int lastFlats = count > 0 ? params.Sections[size_t(count - 1)].second : 0;
    // Zero floors turn every floor of these sections into extras, which IsModified reports.
    for (size_t i = size_t(count); i < numbers.size(); ++i)
        SetSectionSize(numbers[i], 0, lastFlats, first);
}

TBuildingSchemeParams TBuildingScheme::GetSizes() const {
    TBuildingSchemeParams params;
    // The kind is always 2, so the dialog shows a row per section. SectionCount counts all
    // sections, but at most the array's 20 pairs are filled.
    params.Kind = 2;
    params.SectionCount = int(Sections.size());
    for (size_t i = 0; i < Sections.size() && i < params.Sections.size(); ++i)
        params.Sections[i] = Sections[i]->GetSize();
    return params;
}

void TBuildingScheme::GetDefaultSize(int& sections, int& floors, int& flatsOnFloor) const {
    if (Flats.empty()) {
        sections = 4;
        floors = 10;
        flatsOnFloor = 3;
        return;
    }
    // Flats are walked from the lowest number while their floors do not go down. Each one gives
    // its count of numbers so far over its count of floors so far, rounded up. Example: flat 1 on
    // floor 1 and flat 14 on floor 3 give 14 over 3, so 5. The result is never below 3 flats per
    // floor, and the floor count below is never below 10.
    const int a = Flats.front()->FLAT_NUM;
    const int b = Flats.front()->OBJECT_FLOOR;
    int q = 3;
    for (size_t i = 1; i < Flats.size(); ++i) {
        const TBuildingFlat& flat = *Flats[i];
        if (flat.OBJECT_FLOOR < Flats[i - 1]->OBJECT_FLOOR)
            break;
        const int span = flat.OBJECT_FLOOR - b + 1;
        const int count = flat.FLAT_NUM - a + 1;
        if (span > 0)
            q = std::max(q, (count + span - 1) / span);
    }
    int p = 10;
    for (const auto& flat : Flats)
        p = std::max(p, flat->BUILDING_FLOOR);
    flatsOnFloor = q;
    floors = p;
    // Flats numbered 0 alone still make one section.
    sections = std::max(1, (Flats.back()->FLAT_NUM + p * q - 1) / (p * q));
}

void TBuildingScheme::PlaceAllFlats() {
    for (const auto& s : Sections)
        s->PlaceFlats(s->FirstFlatNum(), s->LastFlatNum());
}

int TBuildingScheme::SectionOfFlat(int n) const {
    int found = 0;
    // A section with no counted floors reports 0..0 and so matches n = 0.
    for (const auto& s : Sections)
        if (s->FirstFlatNum() <= n && n <= s->LastFlatNum())
            found = s->Number;
    return found;
}

bool TBuildingScheme::IsModified() const {
    for (const auto& s : Sections) {
        if (s->ExtraFloorCount() > 0)
            return true;
        for (int i = 0; i < s->FloorCount && i < int(s->Floors.size()); ++i)
            if (s->Floor(i)->Modified)
                return true;
    }
    return false;
}

void TBuildingScheme::SectionChanged(int number, int lastFlat) {
    if (OnSectionChanged)
        OnSectionChanged(number);
    // The next section is found by number + 1, so a gap in the numbers stops the chain. Renumber
    // may fire this again for the section after it.
    if (TBuildingSection* next = FindSection(number + 1))
        next->Renumber(lastFlat + 1);
}
