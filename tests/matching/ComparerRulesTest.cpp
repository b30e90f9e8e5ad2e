/*
 * Tests the auto-match comparer's scoring rules. Each Compare function takes what a demand wishes
 * and what an offer has, and returns a TCriterionResult made of a passed flag and points. The
 * cases sit in tables of RuleCase rows, and check compares every computed result with the expected
 * one, naming the row when they differ. Three outcomes recur: a fail, a pass worth no point
 * (usually because the wish or the value is empty), and a pass worth one point. The reference-name
 * test needs the books set up by TestReferences, and the area test builds its rectangles with
 * TGeoCoordinates::SetText.
 */
#include "support/Printers.h"

#include "MatchingFixture.h"
#include "core/base/ReferenceIds.h"
#include "matching/AutoMatchComparer.h"

#include <gtest/gtest.h>

using namespace AutoMatchRules;

// Shown in failure messages.
void PrintTo(const TCriterionResult& r, std::ostream* os) {
    *os << (r.Passed ? "passed" : "failed") << "/" << r.Points;
}

namespace {

// kPass0 is the answer for a rule with nothing to judge. kPass1 is the answer for a real match. A
// fail never carries points in these tables.
constexpr TCriterionResult kFail{false, 0};
constexpr TCriterionResult kPass0{true, 0};
constexpr TCriterionResult kPass1{true, 1};

// The got member is computed while the braced list is built, so every Compare call in a table runs
// before check compares any of them.
struct RuleCase {
    const char* name;
    TCriterionResult got;
    TCriterionResult expected;
};

// EXPECT_EQ does not stop the test, so one mismatch still lets the remaining rows run. PrintTo
// above prints both sides as passed or failed followed by the points.
void check(std::initializer_list<RuleCase> cases) {
    for (const RuleCase& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

// CompareBoolEqual takes the demand flag, the offer flag and whether the flag is required. A
// demand that wants the flag fails when the offer lacks it, whether required or not. A demand that
// does not want it passes without a point, unless the flag is required, which fails even when
// neither side has it. CompareBoolDiffer takes the refusal and the offer flag: a refused feature
// fails when present, and scores one point when absent.
TEST(ComparerRules, Flags) {
    check({
        {"required, both", CompareBoolEqual(true, true, true), kPass1},
        {"required, offer lacks", CompareBoolEqual(true, false, true), kFail},
        {"required, demand lacks", CompareBoolEqual(false, true, true), kFail},
        {"required, neither", CompareBoolEqual(false, false, true), kFail},
        {"wish, both", CompareBoolEqual(true, true, false), kPass1},
        {"wish, offer lacks", CompareBoolEqual(true, false, false), kFail},
        {"no wish", CompareBoolEqual(false, true, false), kPass0},
        {"no wish, neither", CompareBoolEqual(false, false, false), kPass0},
        {"differ: refused, offer has", CompareBoolDiffer(true, true), kFail},
        {"differ: refused, offer lacks", CompareBoolDiffer(true, false), kPass1},
        {"differ: not refused", CompareBoolDiffer(false, true), kPass0},
    });
}

// Zero stands for an empty integer. An empty demand passes without a point. In CompareIntEqual and
// CompareIntNotBelow, the last argument decides whether an empty offer passes with no point (true)
// or fails (false). In the CompareIntNotAbove row shown, an empty offer passes even with false.
// CompareIntInRange(min, max, value) has inclusive ends, so 5..16 takes 5 but not 4 or 17. A max
// of 0 leaves the top open.
TEST(ComparerRules, Integers) {
    check({
        {"equal", CompareIntEqual(5, 5, false), kPass1},
        {"differ", CompareIntEqual(5, 6, false), kFail},
        {"demand empty", CompareIntEqual(0, 6, false), kPass0},
        {"offer empty, required", CompareIntEqual(5, 0, false), kFail},
        {"offer empty, optional", CompareIntEqual(5, 0, true), kPass0},
        {"not above: below", CompareIntNotAbove(9, 3, true), kPass1},
        {"not above: equal", CompareIntNotAbove(9, 9, true), kPass1},
        {"not above: above", CompareIntNotAbove(9, 10, true), kFail},
        {"not above: offer empty", CompareIntNotAbove(9, 0, false), kPass0},
        {"not above: demand empty", CompareIntNotAbove(0, 10, false), kPass0},
        {"not below: above", CompareIntNotBelow(3, 4, true), kPass1},
        {"not below: below", CompareIntNotBelow(3, 2, true), kFail},
        {"not below: offer empty, optional", CompareIntNotBelow(3, 0, true), kPass0},
        {"not below: offer empty, required", CompareIntNotBelow(3, 0, false), kFail},
        {"int range: inside", CompareIntInRange(5, 16, 5), kPass1},
        {"int range: below", CompareIntInRange(5, 16, 4), kFail},
        {"int range: above", CompareIntInRange(5, 16, 17), kFail},
        {"int range: open top", CompareIntInRange(5, 0, 100), kPass1},
        {"int range: no bounds", CompareIntInRange(0, 0, 3), kPass0},
        {"int range: offer empty", CompareIntInRange(5, 16, 0), kPass0},
    });
}

// The tolerance bounds are the exact products ×0.9 and ×1.1.
TEST(ComparerRules, FloatsWithTolerance) {
    // Example: a ceiling of 10 000 000 with tolerance reaches 11 000 000, so 11 000 001 fails.
    // With the last argument false the ceiling stays exact, and 10 000 001 fails. A floor of 3.0
    // drops to 2.7, and a range of 3–4 widens to 2.7–4.4. For CompareRangesOverlap, the demand
    // 100–200 widens to 90–220. An offer ending at 90 or starting at 220 still touches it, while
    // one ending at 89 or starting at 221 does not.
    check({
        {"not above: 10 000 000 takes 11 000 000", CompareFloatNotAbove(10000000, 11000000, true, true),
         kPass1},
        {"not above: 11 000 001", CompareFloatNotAbove(10000000, 11000001, true, true), kFail},
        {"not above without tolerance", CompareFloatNotAbove(10000000, 10000001, true, false), kFail},
        {"not above: no wish", CompareFloatNotAbove(0, 5, true, true), kPass0},
        {"not above: offer empty", CompareFloatNotAbove(10, 0, false, true), kPass0},
        {"not below: 3.0 takes 2.7", CompareFloatNotBelow(3.0, 2.7, true, true), kPass1},
        {"not below: 2.69", CompareFloatNotBelow(3.0, 2.69, true, true), kFail},
        {"not below: offer empty, optional", CompareFloatNotBelow(3.0, 0, true, true), kPass0},
        {"not below: offer empty, required", CompareFloatNotBelow(3.0, 0, false, true), kFail},
        {"range: 3-4 takes 2.7", CompareFloatInRange(3, 4, 2.7, true), kPass1},
        {"range: 2.69", CompareFloatInRange(3, 4, 2.69, true), kFail},
        {"range: 4.4", CompareFloatInRange(3, 4, 4.4, true), kPass1},
        {"range: 4.41", CompareFloatInRange(3, 4, 4.41, true), kFail},
        {"range: min only", CompareFloatInRange(3, 0, 1e9, true), kPass1},
        {"range: max only", CompareFloatInRange(0, 4, 0.1, true), kPass1},
        {"range: no bounds", CompareFloatInRange(0, 0, 5, true), kPass0},
        {"range: offer empty", CompareFloatInRange(3, 4, 0, true), kPass0},
        {"overlap: reaches the lower bound", CompareRangesOverlap(100, 200, 50, 90, true), kPass1},
        {"overlap: ends below", CompareRangesOverlap(100, 200, 50, 89, true), kFail},
        {"overlap: starts at the upper bound", CompareRangesOverlap(100, 200, 220, 300, true), kPass1},
        {"overlap: starts above", CompareRangesOverlap(100, 200, 221, 300, true), kFail},
        {"overlap: open offer end", CompareRangesOverlap(100, 200, 0, 95, true), kPass1},
        {"overlap: no wish", CompareRangesOverlap(0, 0, 50, 60, true), kPass0},
        {"overlap: offer without range", CompareRangesOverlap(100, 200, 0, 0, true), kPass0},
    });
}

// Zero, -1001, an empty text and "5|-1" all count as no list. "0|5" does not count as empty.
TEST(ComparerRules, IdLists) {
    for (const char* empty : {"", "0", "-1001", "5|-1"})
        EXPECT_TRUE(IsEmptyIdList(QString::fromLatin1(empty))) << empty;
    for (const char* filled : {"5", "0|5", "12|15"})
        EXPECT_FALSE(IsEmptyIdList(QString::fromLatin1(filled))) << filled;
    // Ids are compared whole, so a list "15" does not contain id 1, and "17|71" shares nothing
    // with "7". A list holding only -1002 is treated as no wish. The third argument decides
    // whether an empty offer passes without a point or fails.
    check({
        {"listed", CompareIdInList("12|15", 15, false), kPass1},
        {"first of the list", CompareIdInList("12|15", 12, false), kPass1},
        {"not listed", CompareIdInList("12|15", 5, false), kFail},
        {"only inside another id", CompareIdInList("15", 1, false), kFail},
        {"no wish", CompareIdInList("", 5, false), kPass0},
        {"wish of a special entry", CompareIdInList("-1002", 5, false), kPass0},
        {"offer empty, optional", CompareIdInList("12|15", 0, true), kPass0},
        {"offer empty, required", CompareIdInList("12|15", 0, false), kFail},
        {"lists share an id", CompareListsIntersect("7|1008", "3|1008", true), kPass1},
        {"lists share parts of ids only", CompareListsIntersect("7", "17|71", true), kFail},
        {"offer list empty, optional", CompareListsIntersect("7", "", true), kPass0},
        {"offer list empty, required", CompareListsIntersect("7", "", false), kFail},
        {"demand list empty", CompareListsIntersect("", "7", false), kPass0},
    });
    // Builds the ids 1 to 101 so the size limit on an offer list can be tested on both sides of
    // it.
    QStringList parts;
    for (int i = 1; i <= 101; ++i)
        parts << QString::number(i);
    // One hundred ids are still accepted, and the wanted id 100 is the last of them. One more id
    // makes the same call throw ERangeError.
    EXPECT_EQ(CompareListsIntersect("100", parts.mid(0, 100).join(u'|'), true), kPass1);
    EXPECT_THROW(CompareListsIntersect("100", parts.join(u'|'), true), ERangeError);
}

TEST(ComparerRules, NamesOfReferenceEntries) {
    TestReferences books;
    TReferenceList* references = TReferenceList::instance();
    // Adds entry 6, with a two-word name, to the locality book under kRegionId, so the word test
    // can be tried on a name that contains a space.
    TReferenceItem* twoWords = references->FindReference(kRegionId, RefKind::Localities)->Add();
    twoWords->ID = 6;
    twoWords->EXTRA[3] = QStringLiteral("Красный Яр");
    // Wraps CompareIdsByName for the locality book and the rfEXTRA_4 name field. The key defaults
    // to kRegionId, and a third argument swaps in another key.
    const auto byName = [references](const char* list, const QString& name, int key = kRegionId) {
        return CompareIdsByName(references, QString::fromLatin1(list), name, RefKind::Localities, rfEXTRA_4,
                                key);
    };
    // Entry 9's name must occur as a whole word of the offer text, with case counted. The two-word
    // entry fails even against the identical text. An empty list, an empty name, a lone dash or
    // "0" leaves nothing to judge.
    check({
        {"abbreviation and name", byName("5|9", QStringLiteral("п. Сосны")), kPass1},
        {"name among words", byName("9", QStringLiteral("Сосны, у реки")), kPass1},
        {"another locality", byName("5", QStringLiteral("п. Сосны")), kFail},
        {"letter case counts", byName("9", QStringLiteral("п. сосны")), kFail},
        {"two-word entry", byName("6", QStringLiteral("Красный Яр")), kFail},
        {"book of another key", byName("9", QStringLiteral("Сосны"), 77), kFail},
        {"no wish", byName("", QStringLiteral("Сосны")), kPass0},
        {"no name", byName("9", QString()), kPass0},
        {"name \"-\"", byName("9", QStringLiteral(" - ")), kPass0},
        {"name \"0\"", byName("9", QStringLiteral("0")), kPass0},
    });
    // Every list entry must read as a number, and "x" throws EConvertError instead of being
    // skipped.
    EXPECT_THROW(byName("9|x", QStringLiteral("Сосны")), EConvertError);
}

// CompareWant passes with a point when the feature count is above zero. Under refid::Wanted, a
// zero count fails, and any other wish with a zero count passes without a point.
// CompareFloorLimit(code, floor, floors) never earns a point. It passes with no point when the
// floor is 0, when the code is 0, or when the floors are unknown under 1344. An unknown code
// fails. CompareBuilding needs both the number and the corpus to match exactly, with case counted.
// A zero number on either side passes with no point.
TEST(ComparerRules, WantsFloorsBuildingsAreas) {
    check({
        {"feature present", CompareWant(0, 2), kPass1},
        {"wanted and present", CompareWant(refid::Wanted, 1), kPass1},
        {"wanted and absent", CompareWant(refid::Wanted, 0), kFail},
        {"other wish, absent", CompareWant(1195, 0), kPass0},
        {"1245 first floor", CompareFloorLimit(1245, 1, 9), kFail},
        {"1245 second floor", CompareFloorLimit(1245, 2, 9), kPass0},
        {"1245 floor not given", CompareFloorLimit(1245, 0, 9), kPass0},
        {"1246 last floor", CompareFloorLimit(1246, 9, 9), kFail},
        {"1246 middle", CompareFloorLimit(1246, 5, 9), kPass0},
        {"1342 first", CompareFloorLimit(1342, 1, 9), kFail},
        {"1342 last", CompareFloorLimit(1342, 9, 9), kFail},
        {"1342 middle", CompareFloorLimit(1342, 5, 9), kPass0},
        {"1343 first", CompareFloorLimit(1343, 1, 9), kPass0},
        {"1343 other", CompareFloorLimit(1343, 2, 9), kFail},
        {"1344 last", CompareFloorLimit(1344, 9, 9), kPass0},
        {"1344 floors of the building unknown", CompareFloorLimit(1344, 4, 0), kPass0},
        {"1344 other", CompareFloorLimit(1344, 4, 9), kFail},
        {"unknown code", CompareFloorLimit(999, 4, 9), kFail},
        {"no limit", CompareFloorLimit(0, 1, 9), kPass0},
        {"same building", CompareBuilding(10, QStringLiteral("2А"), 10, QStringLiteral("2А")), kPass1},
        {"other corpus", CompareBuilding(10, QString(), 10, QStringLiteral("2А")), kFail},
        {"letter case of the corpus", CompareBuilding(10, QStringLiteral("а"), 10, QStringLiteral("А")),
         kFail},
        {"demand without building", CompareBuilding(0, QString(), 10, QStringLiteral("2")), kPass0},
        {"offer without building", CompareBuilding(10, QString(), 0, QString()), kPass0},
    });

    // With no rectangles set, there is nothing to judge.
    TGeoCoordinates areas;
    check({{"no areas", CompareGeoArea(areas, 55.5, 37.5), kPass0}});
    // Areas are separated by "|". Each area is two corner points "lat,lon;lat,lon", and an offer
    // inside any one of them passes. Edges count as inside, but 38.01 is past the 38.0 edge. A
    // point at 0,0 fails rather than being treated as empty.
    areas.SetText(QStringLiteral("50,30;51,31|55.1,37.2;55.9,38.0"));
    check({
        {"inside the second area", CompareGeoArea(areas, 55.5, 37.5), kPass1},
        {"on a corner", CompareGeoArea(areas, 55.1, 38.0), kPass1},
        {"outside", CompareGeoArea(areas, 55.5, 38.01), kFail},
        {"no coordinates", CompareGeoArea(areas, 0, 0), kFail},
    });
}

} // namespace
