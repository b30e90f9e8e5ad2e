/*
 * Checks the exact WHERE-clause texts that the matching conditions build from their parameters.
 * Each condition takes ownership of its parameters, and GetText returns an empty string when the
 * wish is empty. An or-composite and TAutoMatchCompareConditionList both leave such empty texts
 * out. The small factories build parameters by column name. either joins two conditions into an
 * or-composite, and balcony and rooms build common ones. Each Golden row holds a factory, so its
 * condition is built only when its text is checked.
 */
#include "support/Printers.h"

#include "MatchingFixture.h"
#include "matching/Conditions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using std::make_unique;

std::unique_ptr<TConditionParamBoolean> flag(const char* name, bool value) {
    return make_unique<TConditionParamBoolean>(QLatin1String(name), value);
}
std::unique_ptr<TConditionParamNumber> number(const char* name, double value) {
    return make_unique<TConditionParamNumber>(QLatin1String(name), value);
}
std::unique_ptr<TConditionParamId> id(const char* name, int value) {
    return make_unique<TConditionParamId>(QLatin1String(name), value);
}
std::unique_ptr<TConditionParamIds> ids(const char* name, const QString& text) {
    return make_unique<TConditionParamIds>(QLatin1String(name), text);
}
std::unique_ptr<TConditionParamValueByRange> range(const char* column, double min, double max) {
    return make_unique<TConditionParamValueByRange>(QLatin1String(column), min, max);
}
// Both children are moved into the vector, so the composite owns them afterwards.
TConditionPtr either(TConditionPtr a, TConditionPtr b) {
    std::vector<TConditionPtr> children;
    children.push_back(std::move(a));
    children.push_back(std::move(b));
    return make_unique<TOrCompositeCondition>(std::move(children));
}
// The same wish code goes to a balcony test and a loggia test, and either one can satisfy the
// composite.
TConditionPtr balcony(int wish) {
    return either(make_unique<TWantCondition>(id("BALCONY_COUNT", wish)),
                  make_unique<TWantCondition>(id("LOGGIA_COUNT", wish)));
}
// The five flags stand for one to five rooms. The fifth flag also admits more than five, as the
// golden texts show.
TConditionPtr rooms(std::array<bool, 5> set) {
    return make_unique<TRoomCountByRoomEnumCondition>(
        make_unique<TConditionParamRoomEnum>(QStringLiteral("ROOM_COUNT"), set));
}

// The text member holds the exact expected GetText output, and an empty text means the condition
// adds nothing.
struct Golden {
    const char* name;
    std::function<TConditionPtr()> make;
    QString text;
};

// The texts are what the counterpart query runs: byte for byte, brackets included.
TEST(ConditionTextTest, GoldenTexts) {
    // A range widens by the tolerance at both ends and also admits 0. For example, 300–500 becomes
    // 270–550, 8–12 becomes 7.2–13.2, and 4999999.5 becomes 5499999.45. A zero end drops its half
    // of the test. A list holding only -1002 gives no text, while -1001 next to a real id stays in
    // the list. Code 1347 keeps only the zero test.
    const Golden cases[] = {
        {"price 300-500",
         [] { return make_unique<TValueByRangeCondition>(range("PRICE_FULL_RUR", 300, 500), 0.1); },
         QStringLiteral("((PRICE_FULL_RUR >= 270) and (PRICE_FULL_RUR <= 550)) or (PRICE_FULL_RUR=0)")},
        {"price maximum only",
         [] { return make_unique<TValueByRangeCondition>(range("PRICE_FULL_RUR", 0, 500), 0.1); },
         QStringLiteral("(PRICE_FULL_RUR <= 550) or (PRICE_FULL_RUR=0)")},
        {"price minimum only",
         [] { return make_unique<TValueByRangeCondition>(range("PRICE_FULL_RUR", 300, 0), 0.1); },
         QStringLiteral("(PRICE_FULL_RUR >= 270) or (PRICE_FULL_RUR=0)")},
        {"empty range",
         [] { return make_unique<TValueByRangeCondition>(range("PRICE_FULL_RUR", 0, 0), 0.1); }, QString()},
        {"tolerance in extended precision",
         [] { return make_unique<TValueByRangeCondition>(range("SQUARE_KITCHEN", 8, 12), 0.1); },
         QStringLiteral("((SQUARE_KITCHEN >= 7.2) and (SQUARE_KITCHEN <= 13.2)) or (SQUARE_KITCHEN=0)")},
        {"big numbers keep every digit",
         [] { return make_unique<TValueByRangeCondition>(range("PRICE_FULL_RUR", 3000000, 4999999.5), 0.1); },
         QStringLiteral(
             "((PRICE_FULL_RUR >= 2700000) and (PRICE_FULL_RUR <= 5499999.45)) or (PRICE_FULL_RUR=0)")},
        {"rooms 1, 2, 5+",
         [] {
             // Flags one, two and five give the in-list, and the fifth flag adds the test above
             // five.
             return rooms({true, true, false, false, true});
         },
         QStringLiteral("(ROOM_COUNT in (1, 2, 5)) or (ROOM_COUNT > 5)")},
        {"rooms 2, 3",
         [] {
             // Without the fifth flag there is no extra test, so the in-list stands without
             // brackets.
             return rooms({false, true, true, false, false});
         },
         QStringLiteral("ROOM_COUNT in (2, 3)")},
        {"no room wish", [] { return rooms({}); }, QString()},
        {"state 3", [] { return make_unique<TStateCondition>(number("r_state.NPP", 3)); },
         QStringLiteral("(r_state.NPP>=3) or (r_state.NPP is null)")},
        {"districts 12|15",
         [] { return make_unique<TEqualIdByIdsCondition>(ids("DISTRICT_ID", "12|15"), false); },
         QStringLiteral("DISTRICT_ID in (12,15)")},
        {"districts with empty-check",
         [] { return make_unique<TEqualIdByIdsCondition>(ids("FLAT_TYPE_ID", "41"), true); },
         QStringLiteral("(FLAT_TYPE_ID in (41)) or (FLAT_TYPE_ID in (0, -1001, -1002))")},
        {"districts -1001|5 are a wish",
         [] { return make_unique<TEqualIdByIdsCondition>(ids("DISTRICT_ID", "-1001|5"), false); },
         QStringLiteral("DISTRICT_ID in (-1001,5)")},
        {"districts -1002 are none",
         [] { return make_unique<TEqualIdByIdsCondition>(ids("DISTRICT_ID", "-1002"), true); }, QString()},
        {"advert districts as texts",
         [] { return make_unique<TEqualIdStrByIdsCondition>(ids("DISTRICT_IDS", "12|15"), true); },
         QStringLiteral("(DISTRICT_IDS in ('12','15')) or (DISTRICT_IDS in ('', '0', '-1001', '-1002'))")},
        {"purpose 7 as a whole id",
         [] { return make_unique<TEqualIdsByIdsCondition>(ids("PURPOSE_IDS", "7"), false); },
         QStringLiteral("(('|' || PURPOSE_IDS || '|') like '%|7|%')")},
        {"purposes 7|1008 with empty-check",
         [] { return make_unique<TEqualIdsByIdsCondition>(ids("PURPOSE_IDS", "7|1008"), true); },
         QStringLiteral("((('|' || PURPOSE_IDS || '|') like '%|7|%') or (('|' || PURPOSE_IDS || '|') like "
                        "'%|1008|%')) or (PURPOSE_IDS in ('', '-1001', '-1002'))")},
        {"balconies wanted", [] { return balcony(1194); },
         QStringLiteral("(BALCONY_COUNT > 0) or (LOGGIA_COUNT > 0)")},
        {"balconies of another wish", [] { return balcony(1195); },
         QStringLiteral(
             "((BALCONY_COUNT > 0) or (BALCONY_COUNT = 0)) or ((LOGGIA_COUNT > 0) or (LOGGIA_COUNT = 0))")},
        {"balconies not wished", [] { return balcony(-1002); }, QString()},
        {"crossing range, maximum 100",
         [] {
             // The maximum 100 widens to 110 and is tested against the MIN column. With the second
             // argument true, a zero MIN, or both columns zero, also match.
             return make_unique<TCrossingRangeCondition>(
                 make_unique<TConditionParamCrossingRange>(QStringLiteral("SQUARE_HOUSE_MIN"),
                                                           QStringLiteral("SQUARE_HOUSE_MAX"), 0, 100),
                 true, 0.1);
         },
         QStringLiteral(
             "((SQUARE_HOUSE_MIN <= 110) or (SQUARE_HOUSE_MIN = 0)) or ((SQUARE_HOUSE_MIN = 0) and "
             "(SQUARE_HOUSE_MAX = 0))")},
        {"crossing range, both ends",
         [] {
             // Both ends are set and the second argument is false: 50 becomes 45 against MAX and
             // 100 becomes 110 against MIN, joined by and, with no both-zero alternative.
             return make_unique<TCrossingRangeCondition>(
                 make_unique<TConditionParamCrossingRange>(QStringLiteral("SQUARE_HOUSE_MIN"),
                                                           QStringLiteral("SQUARE_HOUSE_MAX"), 50, 100),
                 false, 0.1);
         },
         QStringLiteral(
             "((SQUARE_HOUSE_MAX >= 45) or (SQUARE_HOUSE_MAX = 0)) and ((SQUARE_HOUSE_MIN <= 110) or "
             "(SQUARE_HOUSE_MIN = 0))")},
        {"or-composite with an empty child",
         [] {
             // The false flag makes the first child empty, even with its empty-check, so only the
             // second child's bracketed test remains.
             return either(make_unique<TEqualCondition>(flag("NEW_BUILDING", false), true),
                           make_unique<TEqualCondition>(flag("IN_COMMUNAL", true), false));
         },
         QStringLiteral("(IN_COMMUNAL=1)")},
        {"or-composite of empty children",
         [] {
             // When every child is empty, the composite returns an empty text rather than empty
             // brackets.
             return either(make_unique<TEqualCondition>(flag("ACTIVE_SALE", false), false),
                           make_unique<TEqualCondition>(flag("ACTIVE_RENT", false), false));
         },
         QString()},
        {"flag with empty-check",
         [] { return make_unique<TEqualCondition>(flag("NEW_BUILDING", true), true); },
         QStringLiteral("(NEW_BUILDING=1) or (NEW_BUILDING=0)")},
        {"not-equal flag", [] { return make_unique<TNotEqualCondition>(flag("NEW_BUILDING", true), true); },
         QStringLiteral("(NEW_BUILDING<>1) or (NEW_BUILDING=0)")},
        {"id without empty-check", [] { return make_unique<TEqualCondition>(id("REGION_ID", 10), false); },
         QStringLiteral("REGION_ID=10")},
        {"id -1001 is empty", [] { return make_unique<TEqualCondition>(id("REGION_ID", -1001), false); },
         QString()},
        {"smaller in object",
         [] { return make_unique<TSmallerInObjectCondition>(number("PRICE_M2_RUR", 0.5), true, 0.1); },
         QStringLiteral("(PRICE_M2_RUR<=0.55) or (PRICE_M2_RUR=0)")},
        {"bigger in object",
         [] { return make_unique<TBiggerInObjectCondition>(number("GATE_HEIGHT", 2.5), false, 0.1); },
         QStringLiteral("GATE_HEIGHT>=2.25")},
        {"floor limit 1245", [] { return make_unique<TObjectFloorLimitCondition>(id("OBJECT_FLOOR", 1245)); },
         QStringLiteral("(OBJECT_FLOOR <> 1) or (OBJECT_FLOOR = 0)")},
        {"floor limit 1246", [] { return make_unique<TObjectFloorLimitCondition>(id("OBJECT_FLOOR", 1246)); },
         QStringLiteral("(OBJECT_FLOOR <> BUILDING_FLOOR) or (OBJECT_FLOOR = 0)")},
        {"floor limit 1342", [] { return make_unique<TObjectFloorLimitCondition>(id("OBJECT_FLOOR", 1342)); },
         QStringLiteral("((OBJECT_FLOOR <> 1) and (OBJECT_FLOOR <> BUILDING_FLOOR)) or (OBJECT_FLOOR = 0)")},
        {"floor limit 1343", [] { return make_unique<TObjectFloorLimitCondition>(id("OBJECT_FLOOR", 1343)); },
         QStringLiteral("(OBJECT_FLOOR = 1) or (OBJECT_FLOOR = 0)")},
        {"floor limit 1344", [] { return make_unique<TObjectFloorLimitCondition>(id("OBJECT_FLOOR", 1344)); },
         QStringLiteral("((OBJECT_FLOOR = BUILDING_FLOOR) or (BUILDING_FLOOR = 0)) or (OBJECT_FLOOR = 0)")},
        {"floor limit outside the five",
         [] { return make_unique<TObjectFloorLimitCondition>(id("OBJECT_FLOOR", 1347)); },
         QStringLiteral("OBJECT_FLOOR = 0")},
        {"delivery",
         [] { return make_unique<TObjectDeliveryCondition>(make_unique<TConditionParamDelivery>(2026, 2)); },
         QStringLiteral("(DELIVERED = 1) or ((DELIVERY_YEAR < 2026) or ((DELIVERY_YEAR = 2026) and "
                        "(DELIVERY_QUARTER <= 2)))")},
        {"delivery with quarter 0",
         [] { return make_unique<TObjectDeliveryCondition>(make_unique<TConditionParamDelivery>(2026, 0)); },
         QString()},
        {"building and corpus with a quote",
         [] {
             // The quote inside the corpus is doubled in the SQL literal, and a row with no
             // building and no corpus is also accepted.
             return make_unique<TBuildingNumCondition>(
                 make_unique<TConditionParamBuildingNum>(10, QStringLiteral("2'А")));
         },
         QStringLiteral(
             "((BUILDING_NUM = 10) and (CORPUS = '2''А')) or ((BUILDING_NUM = 0) and (CORPUS = ''))")},
        {"corpus alone",
         [] { return make_unique<TBuildingNumCondition>(make_unique<TConditionParamBuildingNum>(0, "Б")); },
         QStringLiteral("((BUILDING_NUM = 0) and (CORPUS = 'Б')) or ((BUILDING_NUM = 0) and (CORPUS = ''))")},
        {"no building",
         [] { return make_unique<TBuildingNumCondition>(make_unique<TConditionParamBuildingNum>(0, "")); },
         QString()},
        {"two geo rectangles",
         [] {
             // The spaces around "|" are ignored, and 38.0 is printed as 38.
             return make_unique<TGeoPointCondition>(make_unique<TConditionParamGeoCoordinates>(
                 QStringLiteral("55.1,37.2;55.9,38.0 | -33.5,-70.75;-33.25,-70.5")));
         },
         QStringLiteral(
             "((LATITUDE >= 55.1) and (LATITUDE <= 55.9) and (LONGITUDE >= 37.2) and (LONGITUDE <= 38)) "
             "or ((LATITUDE >= -33.5) and (LATITUDE <= -33.25) and (LONGITUDE >= -70.75) and "
             "(LONGITUDE <= -70.5))")},
        {"own sale", [] { return make_unique<TOwnSaleCondition>(flag("OPERATION_ID", true)); },
         QStringLiteral("OPERATION_ID in (1,3)")},
        {"own rent", [] { return make_unique<TOwnRentCondition>(flag("OPERATION_ID", true)); },
         QStringLiteral("OPERATION_ID in (4)")},
        {"own rent not wished", [] { return make_unique<TOwnRentCondition>(flag("OPERATION_ID", false)); },
         QString()},
    };
    // make() builds the condition afresh for each row, and it is discarded after GetText.
    for (const Golden& c : cases)
        EXPECT_EQ(c.make()->GetText(), c.text) << c.name;
}

// Entry names come from the reference books of the key; a quote in a name is doubled.
TEST(ConditionTextTest, WordTestsOfReferenceNames) {
    // Each id becomes a word test on the name of its entry in the reference book of the key,
    // joined by or, and an empty column is also accepted.
    TestReferences references;
    const auto condition = [](const QString& list) {
        return make_unique<TStringByIdsCondition>(ids("LOCATION_NAME", list), kRegionId, 1018, 10);
    };
    EXPECT_EQ(
        condition(QStringLiteral("5|9"))->GetText(),
        QStringLiteral("((UDF_IS_WORD_PRESENT('Луговое', LOCATION_NAME, '., ')=1) or "
                       "(UDF_IS_WORD_PRESENT('Сосны', LOCATION_NAME, '., ')=1)) or (LOCATION_NAME='')"));
    EXPECT_EQ(condition(QStringLiteral("8"))->GetText(),
              QStringLiteral("((UDF_IS_WORD_PRESENT('Д''Артаньяново', LOCATION_NAME, '., ')=1)) or "
                             "(LOCATION_NAME='')"));
    // An id the book lacks has no name: its word test finds nothing.
    EXPECT_EQ(condition(QStringLiteral("77"))->GetText(),
              QStringLiteral("((UDF_IS_WORD_PRESENT('', LOCATION_NAME, '., ')=1)) or (LOCATION_NAME='')"));
    // A list holding only -1001 is no wish, so no text is produced at all.
    EXPECT_EQ(condition(QStringLiteral("-1001"))->GetText(), QString());
}

// A new list has Direction 0 and no text. Each non-empty child text is wrapped in brackets and
// joined by and, and the empty NEW_BUILDING condition in the middle adds nothing.
TEST(ConditionTextTest, ListJoinsNonEmptyConditionsInBrackets) {
    TAutoMatchCompareConditionList list;
    EXPECT_EQ(list.Direction, 0);
    EXPECT_EQ(list.GetText(), QString());
    list.Add(make_unique<TValueByRangeCondition>(range("PRICE_FULL_RUR", 300, 500), 0.1));
    list.Add(make_unique<TEqualCondition>(flag("NEW_BUILDING", false), true));
    list.Add(make_unique<TEqualCondition>(id("REGION_ID", 10), false));
    EXPECT_EQ(
        list.GetText(),
        QStringLiteral("(((PRICE_FULL_RUR >= 270) and (PRICE_FULL_RUR <= 550)) or (PRICE_FULL_RUR=0)) and "
                       "(REGION_ID=10)"));

    // Direction comes from the constructor, and a list of only empty conditions still gives an
    // empty text.
    TAutoMatchCompareConditionList empties(1);
    empties.Add(make_unique<TEqualCondition>(flag("NEW_BUILDING", false), true));
    EXPECT_EQ(empties.Direction, 1);
    EXPECT_EQ(empties.GetText(), QString());
}

} // namespace
