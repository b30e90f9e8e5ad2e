/*
 * Unit tests of the in-memory building scheme model, with no database. They cover how a standard
 * building is laid out, and how numbers are carried across floors and sections when a floor's
 * count or first number changes. They also cover resizing that keeps dropped floors as extras,
 * placing flats on floors, flat states, the default size guessed from the flats, the order of
 * stored sections and the address text. The helpers build the parameters, print a section's
 * numbering and make flat values, and each test builds its own TBuildingScheme.
 */
#include "support/Printers.h"

#include "exchange/schemes/BuildingScheme.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TBuildingSchemeParams Standard(int sections, int floors, int flats) {
    // Kind 1 is the value the parameters dialog stores for a standard building; only the first
    // `sections` entries of Sections are filled, each with the same floors and flats.
    TBuildingSchemeParams p;
    p.Kind = 1;
    p.SectionCount = sections;
    for (int i = 0; i < sections; ++i)
        p.Sections[size_t(i)] = {floors, flats};
    return p;
}

// "first-last" of every floor of a section, floors beyond FloorCount after a "|".
QString Numbers(const TBuildingSection& s) {
    QStringList parts;
    for (size_t i = 0; i < s.Floors.size(); ++i) {
        // The marker goes before the floor at index FloorCount. With 8 counted floors out of 10,
        // eight ranges print, then "|", then the two extra floors.
        if (int(i) == s.FloorCount)
            parts << QStringLiteral("|");
        const TBuildingFloor& f = *s.Floors[i];
        parts << QStringLiteral("%1-%2").arg(f.FirstFlatNum).arg(f.LastFlatNum());
    }
    return parts.join(u' ');
}

TBuildingFlatValues Flat(int number, int floor, int buildingFloor = 0) {
    TBuildingFlatValues v;
    // The ID is 1000 plus the number, so a placed flat is recognised by its ID (flat 2 gives
    // 1002). The sale flag is on, so with no status the flat counts as on sale.
    v.ID = 1000 + number;
    v.FLAT_NUM = number;
    v.OBJECT_FLOOR = floor;
    v.BUILDING_FLOOR = buildingFloor;
    v.ACTIVE_SALE = true;
    return v;
}

TEST(BuildingScheme, StandardSchemeNumbersRunOnAcrossFloorsAndSections) {
    TBuildingScheme scheme({});
    scheme.BuildStandard(Standard(4, 10, 3));
    ASSERT_EQ(scheme.Sections.size(), 4u);
    const TBuildingSection& s1 = *scheme.FindSection(1);
    EXPECT_EQ(s1.Floor(0)->FirstFlatNum, 1);
    EXPECT_EQ(s1.Floor(0)->LastFlatNum(), 3);
    // Floor index 9 is the tenth floor; the nine floors of 3 flats below it end at 27, so it
    // starts at 28.
    EXPECT_EQ(s1.Floor(9)->FirstFlatNum, 28);
    EXPECT_EQ(s1.Floor(9)->LastFlatNum(), 30);
    EXPECT_EQ(scheme.FindSection(2)->FirstFlatNum(), 31);
    // Four sections of 30 flats end at 120, so 121 belongs to no section and SectionOfFlat gives
    // 0.
    EXPECT_EQ(scheme.FindSection(4)->LastFlatNum(), 120);
    EXPECT_TRUE(scheme.IsModified());
    EXPECT_EQ(scheme.SectionOfFlat(31), 2);
    EXPECT_EQ(scheme.SectionOfFlat(121), 0);
}

// A changed flats count is carried to the floors above that had the old count, and the
// sections after follow, one number later per changed floor; a floor with a count of its own
// keeps it.
TEST(BuildingScheme, AFloorsNewFlatsCountCarriesUpwardAndShiftsTheNextSections) {
    QList<int> redrawn;
    // The callback collects the section numbers the scheme reports for redrawing.
    TBuildingScheme scheme({}, [&](int section) { redrawn << section; });
    scheme.BuildStandard(Standard(4, 10, 3));
    TBuildingSection& s1 = *scheme.FindSection(1);
    s1.Floor(4)->SetFlatsOnFloor(4);
    // Floors 5 to 10 held the old count 3, so all of them take 4 flats. Section 1 ends at 36, six
    // more than 30, and section 2 starts at 37.
    EXPECT_EQ(Numbers(s1), QStringLiteral("1-3 4-6 7-9 10-12 13-16 17-20 21-24 25-28 29-32 33-36"));
    EXPECT_EQ(scheme.FindSection(2)->FirstFlatNum(), 37);
    EXPECT_EQ(scheme.FindSection(2)->Floor(0)->FlatsOnFloor, 3);
    EXPECT_EQ(scheme.FindSection(4)->FirstFlatNum(), 97);
    EXPECT_TRUE(redrawn.contains(1) && redrawn.contains(2));

    // Only floors 2 to 4 still held 3 flats, so they take 5, while floors 5 to 10 keep their 4.
    // Section 1 ends at 42 (3 + 3·5 + 6·4), and section 2 starts at 43.
    s1.Floor(1)->SetFlatsOnFloor(5);
    EXPECT_EQ(Numbers(s1), QStringLiteral("1-3 4-8 9-13 14-18 19-22 23-26 27-30 31-34 35-38 39-42"));
    EXPECT_EQ(scheme.FindSection(2)->FirstFlatNum(), 43);
    // The top floor's change reaches the next section too.
    s1.Floor(9)->SetFlatsOnFloor(5);
    EXPECT_EQ(scheme.FindSection(2)->FirstFlatNum(), 44);
}

TEST(BuildingScheme, AFirstNumberAboveTheMinimumStaysAndOneBelowIsRefused) {
    TBuildingScheme scheme({});
    scheme.BuildStandard(Standard(1, 5, 3));
    TBuildingSection& s = *scheme.FindSection(1);
    TBuildingFloor& floor3 = *s.Floor(2);
    // 20 is above floor 3's minimum of 7, so it stays, and the floors above follow on from 23.
    floor3.SetFirstFlatNum(20);
    EXPECT_EQ(Numbers(s), QStringLiteral("1-3 4-6 20-22 23-25 26-28"));
    s.Floor(1)->SetFlatsOnFloor(4); // floor 2: 4-7, floor 3's minimum 8
    // Floor 2 now ends at 7, so floor 3 may start no lower than 8.
    EXPECT_EQ(floor3.MinFirstFlatNum, 8);
    EXPECT_EQ(Numbers(s), QStringLiteral("1-3 4-7 20-23 24-27 28-31"));
    floor3.SetFirstFlatNum(7);
    EXPECT_EQ(floor3.FirstFlatNum, 20);
    // Below the new minimum the floor follows the floor below again.
    s.Floor(1)->SetFlatsOnFloor(20); // next number 24
    EXPECT_EQ(floor3.FirstFlatNum, 24);
}

TEST(BuildingScheme, FewerFloorsAreKeptAsExtraFloorsAndReusedAndFewerSectionsKeepOnlyExtraFloors) {
    TBuildingScheme scheme({});
    scheme.BuildStandard(Standard(2, 10, 3));
    TBuildingSection& s1 = *scheme.FindSection(1);
    s1.Floor(8)->ID = 9; // stored rows
    s1.Floor(9)->ID = 10;
    TBuildingSchemeParams p = Standard(2, 8, 3);
    scheme.ApplySizes(p);
    EXPECT_EQ(s1.FloorCount, 8);
    EXPECT_EQ(s1.ExtraFloorCount(), 2);
    // Eight floors of 3 flats end at 24, and section 2 follows at 25.
    EXPECT_EQ(s1.LastFlatNum(), 24);
    EXPECT_EQ(scheme.FindSection(2)->FirstFlatNum(), 25);
    scheme.ApplySizes(Standard(2, 10, 3));
    EXPECT_EQ(s1.ExtraFloorCount(), 0);
    EXPECT_EQ(s1.Floor(9)->ID, 10);
    EXPECT_EQ(scheme.FindSection(2)->FirstFlatNum(), 31);

    // Section 2 stays in the list with no counted floors, and all 10 of its floors become extras.
    // GetSizes still reports it, with 0 floors of 3, and none of its numbers belong to a section.
    scheme.ApplySizes(Standard(1, 10, 3));
    const TBuildingSection& s2 = *scheme.FindSection(2);
    EXPECT_EQ(s2.FloorCount, 0);
    EXPECT_EQ(s2.ExtraFloorCount(), 10);
    EXPECT_EQ(scheme.GetSizes().SectionCount, 2);
    EXPECT_EQ(scheme.GetSizes().Sections[1], std::make_pair(0, 3));
    EXPECT_EQ(scheme.SectionOfFlat(31), 0);
}

// Flats go to their places; numbers outside the floor's range are wrong flats of it; a floor
// the section lacks shows nothing; a stored floor of many flats is shown whole.
TEST(BuildingScheme, FlatsArePlacedOnTheirFloors) {
    TBuildingScheme scheme({});
    // Flats can be added before any section exists; they are placed when the standard building is
    // laid out.
    EXPECT_TRUE(scheme.AddFlat(Flat(2, 1)));
    EXPECT_TRUE(scheme.AddFlat(Flat(12, 2)));
    EXPECT_TRUE(scheme.AddFlat(Flat(5, 2)));
    EXPECT_TRUE(scheme.AddFlat(Flat(20, 15))); // the section has no floor 15
    TBuildingFlatValues twin = Flat(5, 3);
    // A second flat numbered 5 is refused even though its floor differs.
    EXPECT_FALSE(scheme.AddFlat(twin));
    scheme.BuildStandard(Standard(1, 10, 3));
    const TBuildingSection& s = *scheme.FindSection(1);
    EXPECT_EQ(s.Floor(0)->FlatPlace(1)->ID, 1002);
    EXPECT_EQ(s.Floor(1)->FlatPlace(1)->ID, 1005);
    EXPECT_EQ(s.Floor(1)->FlatPlace(1)->OBJECT_FLOOR, 2);
    ASSERT_EQ(s.Floor(1)->WrongFlatCount(), 1);
    EXPECT_EQ(s.Floor(1)->WrongFlats()[0]->FLAT_NUM, 12);
    EXPECT_TRUE(s.HasFlatErrors());
    // The count is the placed flats 2 and 5 plus the wrong flat 12. Flat 20, on a floor the
    // section lacks, is not counted.
    int shown = 0;
    for (const auto& floor : s.Floors) {
        shown += floor->WrongFlatCount();
        for (int p = 0; p < floor->FlatsOnFloor; ++p)
            shown += floor->FlatPlace(p) ? 1 : 0;
    }
    EXPECT_EQ(shown, 3);

    TBuildingScheme stored({});
    stored.AddFlat(Flat(120, 1));
    // A single stored floor of 120 flats starting at 1 puts flat 120 at place 119. Loading stored
    // floors does not mark the scheme as modified.
    stored.AddStoredFloor(1, 1, 1, 120, 77);
    stored.FindSection(1)->Renumber(1);
    EXPECT_EQ(stored.FindSection(1)->Floor(0)->FlatPlace(119)->FLAT_NUM, 120);
    EXPECT_FALSE(stored.IsModified());
}

// When the sale flag is off, the flat is sold whatever its status. When it is on, status 1713 or
// 1714 picks booked or deposit, and no status means on sale, whose text is a single space.
TEST(BuildingScheme, FlatStatesFollowTheSaleFlagAndTheStatus) {
    struct Case {
        bool sale;
        int status;
        TBuildingFlatState state;
        const char* text;
    } cases[] = {{false, 1713, bfsSold, "Продана"},
                 {true, 1713, bfsBooked, "Забронирована"},
                 {true, 1714, bfsDeposit, "В задатке"},
                 {true, 0, bfsOnSale, " "}};
    for (const Case& c : cases) {
        TBuildingFlatValues v = Flat(1, 1);
        v.ACTIVE_SALE = c.sale;
        v.STATUS_ID = c.status;
        const TBuildingFlat flat(v);
        EXPECT_EQ(flat.State, c.state);
        EXPECT_EQ(flat.StateText, QString::fromUtf8(c.text));
    }
}

TEST(BuildingScheme, DefaultSizeFollowsTheFlats) {
    int sections = 0, floors = 0, flats = 0;
    TBuildingScheme empty({});
    empty.GetDefaultSize(sections, floors, flats);
    // With no flats the default size is 4 sections of 10 floors of 3 flats.
    EXPECT_EQ(std::make_tuple(sections, floors, flats), std::make_tuple(4, 10, 3));

    TBuildingScheme scheme({});
    for (int n = 1; n <= 60; ++n)
        scheme.AddFlat(Flat(n, (n - 1) / 6 + 1, 10));
    scheme.GetDefaultSize(sections, floors, flats);
    EXPECT_EQ(std::make_tuple(sections, floors, flats), std::make_tuple(1, 10, 6));

    // A taller building and a second section.
    scheme.AddFlat(Flat(130, 2, 12));
    scheme.GetDefaultSize(sections, floors, flats);
    EXPECT_EQ(std::make_tuple(sections, floors, flats), std::make_tuple(2, 12, 6));

    // Flats with no number still need a section to stand in.
    TBuildingScheme unnumbered({});
    unnumbered.AddFlat(Flat(0, 1, 5));
    unnumbered.GetDefaultSize(sections, floors, flats);
    EXPECT_EQ(sections, 1);
}

// Sections are added out of order (2, 1, 3), and the list is expected to hold them sorted by
// number.
TEST(BuildingScheme, StoredFloorsKeepSectionsInOrder) {
    TBuildingScheme scheme({});
    scheme.AddStoredFloor(2, 1, 7, 2, 11);
    scheme.AddStoredFloor(1, 1, 1, 2, 12);
    scheme.AddStoredFloor(3, 1, 9, 2, 13);
    ASSERT_EQ(scheme.Sections.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scheme.Sections[i]->Number, i + 1);
}

TEST(BuildingScheme, AddressText) {
    const TBuildingAddress a = MakeBuildingAddress(1, 2, 3, 0, QStringLiteral("Приреченск"), 4,
                                                   QStringLiteral("Ленина ул."), 12, QStringLiteral("А"));
    // The block letter follows the building number with no space. With building number 0, only the
    // letter is shown.
    EXPECT_EQ(BuildingAddressText(a), QStringLiteral("Приреченск, Ленина ул., 12А"));
    TBuildingAddress b = a;
    b.BUILDING_NUM = 0;
    EXPECT_EQ(TBuildingScheme(b).AddressText(), QStringLiteral("Приреченск, Ленина ул., А"));
}

} // namespace
