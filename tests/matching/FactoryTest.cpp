/*
 * Tests the condition-list factories that turn a demand's parameters into the SQL filter pieces
 * used to find matching records. Each test picks a factory from a source data class, a match data
 * class and a match source through TConditionListFactoryCustom::CreateFactory. It then builds a
 * list from demand parameters and compares each item's text, or the joined text, with expected
 * strings. The expected fragments are built from shared constants and the helpers rangeText and
 * partsRule, so a change to one rule shape is made in one place. The last two tests check which
 * factory class is chosen, its direction, and the EInvalidArgument messages for combinations that
 * have no factory.
 */
#include "support/Printers.h"

#include "MatchingFixture.h"
#include "matching/AutoMatchSource.h"
#include "matching/ConditionFactories.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// Reads GetText of each item by index from 0 to Count()-1, so comparing with an expected
// QStringList checks both the texts and their order. An item that produced no rule still appears,
// as an empty string; DemandForNeitherSaleNorRent relies on this.
QStringList itemTexts(const TAutoMatchCompareConditionList& list) {
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i)
        texts << list.Items(i).GetText();
    return texts;
}

// CreateFactory returns a std::unique_ptr, as ChoosingTheFactory shows. Here it is a temporary
// that is destroyed at the end of this statement, so only the list that Build returns outlives the
// call.
std::unique_ptr<TAutoMatchCompareConditionList> build(DataClass source, DataClass match, int matchSource,
                                                      const TObjectParamList& params) {
    return TConditionListFactoryCustom::CreateFactory(source, match, matchSource)->Build(params);
}

// DemandForNeitherSaleNorRent shows that when both flags are 0 this item stays in the list with
// empty text.
const QString kActive = QStringLiteral("(ACTIVE_SALE=1) or (ACTIVE_RENT=1)");
// Takes the place of kActive as the first rule of every own-record case in the table below.
const QString kOwnOperation = QStringLiteral("(OPERATION_ID in (1,3)) or (OPERATION_ID in (4))");
const QString kRegion = QStringLiteral("REGION_ID=10");
const QString kSubregion = QStringLiteral("SUBREGION_ID in (11,12)");
const QString kCity = QStringLiteral("m.CITY_ID=101");
// There are two branches: ids listed in the demand, or a location name containing one of the
// demand's words. The trailing LOCATION_NAME='' branch also lets records with no name pass.
const QString kLocation =
    QStringLiteral("(LOCATION_ID in (5,9)) or (((UDF_IS_WORD_PRESENT('Луговое', LOCATION_NAME, '., ')=1) or "
                   "(UDF_IS_WORD_PRESENT('Сосны', LOCATION_NAME, '., ')=1)) or (LOCATION_NAME=''))");
const QString kStreet = QStringLiteral(
    "(STREET_ID in (7)) or (((UDF_IS_WORD_PRESENT('Ленина', STREET_NAME, '., ')=1)) or (STREET_NAME=''))");
// The doubled quote in '2''А' is SQL's escape for a single quote inside a string literal, so the
// demand's corpus value itself contains a quote character.
const QString kBuildingNum =
    QStringLiteral("((BUILDING_NUM = 10) and (CORPUS = '2''А')) or ((BUILDING_NUM = 0) and (CORPUS = ''))");
const QString kDistrict = QStringLiteral("DISTRICT_ID in (12,15)");
// The own-record tables compare quoted strings in a column named DISTRICT_IDS, where kDistrict
// compares numbers in DISTRICT_ID.
const QString kOwnDistrict = QStringLiteral("DISTRICT_IDS in ('12','15')");
const QString kMetro = QStringLiteral("METRO_ID in (3)");
// Unlike most rules here, this one has no "or =0" branch, so a record whose latitude or longitude
// is 0 falls outside the box.
const QString kGeo = QStringLiteral(
    "((LATITUDE >= 55.1) and (LATITUDE <= 55.9) and (LONGITUDE >= 37.2) and (LONGITUDE <= 38))");
// A record with a null NPP passes, as does one whose NPP is 3 or more.
const QString kState = QStringLiteral("(r_state.NPP>=3) or (r_state.NPP is null)");
// PURPOSE_IDS is a '|'-separated list. Wrapping it in '|' on both sides lets '%|7|%' match 7 only
// as a whole entry, so 17 or 70 do not match. The last branch accepts an empty list or the values
// -1001 and -1002.
const QString kPurpose = QStringLiteral(
    "((('|' || PURPOSE_IDS || '|') like '%|7|%') or (('|' || PURPOSE_IDS || '|') like '%|1008|%')) "
    "or (PURPOSE_IDS in ('', '-1001', '-1002'))");

// Builds the common range rule: the value lies within min and max inclusive, or is exactly 0. %1
// appears four times and arg fills every occurrence. Example: ("ROOM_COUNT", "3", "6") gives
// ((ROOM_COUNT >= 3) and (ROOM_COUNT <= 6)) or (ROOM_COUNT=0).
QString rangeText(const QString& column, const QString& min, const QString& max) {
    return QStringLiteral("((%1 >= %2) and (%1 <= %3)) or (%1=0)").arg(column, min, max);
}

// The flat and own flat cases share these rules in this order: flat type, a floor no higher than
// 9, neither the first nor the top floor, then four ranges. Each rule also lets a 0 value pass.
const QStringList kFlatKind = {
    QStringLiteral("(FLAT_TYPE_ID in (41,42)) or (FLAT_TYPE_ID in (0, -1001, -1002))"),
    QStringLiteral("(OBJECT_FLOOR<=9) or (OBJECT_FLOOR=0)"),
    QStringLiteral("((OBJECT_FLOOR <> 1) and (OBJECT_FLOOR <> BUILDING_FLOOR)) or (OBJECT_FLOOR = 0)"),
    rangeText(QStringLiteral("BUILDING_FLOOR"), QStringLiteral("5"), QStringLiteral("16")),
    rangeText(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("36"), QStringLiteral("66.55")),
    rangeText(QStringLiteral("SQUARE_LIVING"), QStringLiteral("18"), QStringLiteral("33")),
    rangeText(QStringLiteral("SQUARE_KITCHEN"), QStringLiteral("7.2"), QStringLiteral("13.2")),
};
// There are four items, two per flag, and each also accepts 0. DemandForNeitherSaleNorRent expects
// the joined text to start with the first of them once the activity item is empty.
const QStringList kFlatOptions = {
    QStringLiteral("(NEW_BUILDING=1) or (NEW_BUILDING=0)"),
    QStringLiteral("(NEW_BUILDING<>1) or (NEW_BUILDING=0)"),
    QStringLiteral("(IN_COMMUNAL=1) or (IN_COMMUNAL=0)"),
    QStringLiteral("(IN_COMMUNAL<>1) or (IN_COMMUNAL=0)"),
};
// Rooms 1, 2 and 5 are listed, and any count above 5 also passes.
const QString kRooms = QStringLiteral("(ROOM_COUNT in (1, 2, 5)) or (ROOM_COUNT > 5)");

// Builds the commerce area rule, which depends on OFFER_PARTS. When it is 1, the record's range
// from %1 to %2 must overlap the demand's low..high (max not below low, min not above high, with
// either end allowed to be 0), or both ends must be 0. Otherwise %1 alone must lie in low..high or
// be 0. Example: ("SQUARE_HOUSE_MIN", "SQUARE_HOUSE_MAX", "90", "220") tests SQUARE_HOUSE_MAX >=
// 90 and SQUARE_HOUSE_MIN <= 220.
QString partsRule(const QString& min, const QString& max, const QString& low, const QString& high) {
    return QStringLiteral(
               "((OFFER_PARTS=1) and ((((%2 >= %3) or (%2 = 0)) and ((%1 <= %4) or (%1 = 0))) or "
               "((%1 = 0) and (%2 = 0)))) or ((OFFER_PARTS<>1) and (((%1 >= %3) and (%1 <= %4)) or "
               "(%1=0)))")
        .arg(min, max, low, high);
}

// One row of the table test: the arguments for CreateFactory and the item texts expected in order.
// The name is streamed after each expectation so a failure shows which row it came from.
struct FactoryCase {
    const char* name;
    DataClass source, match;
    int matchSource;
    QStringList texts;
};

// Every factory against a demand whose wishes are all filled: its rules in their order.
TEST(FactoryTest, RulesOfEveryFactoryInOrder) {
    TestReferences references;
    // Commerce, flat, house, garage and land each appear twice: against the agency's records and
    // against own records. The own rows drop kActive, kMetro and kState, use kOwnDistrict and the
    // plain PRICE and RENT columns, and own garage keeps only location and price. So neither
    // factory of a pair can pass for the other.
    const FactoryCase cases[] = {
        {"commerce", 2, 1, 2,
         QStringList{
             kActive, kRegion, kSubregion, kCity, kLocation, kStreet, kBuildingNum, kDistrict, kMetro, kGeo,
             kPurpose, partsRule("SQUARE_HOUSE_MIN", "SQUARE_HOUSE_MAX", "90", "220"),
             partsRule("SQUARE_GROUND_M2_MIN", "SQUARE_GROUND_M2_MAX", "450", "1100"), kState,
             "(PRICE_FULL_RUR<=5500000) or (PRICE_FULL_RUR=0)", "(PRICE_M2_RUR<=55000) or (PRICE_M2_RUR=0)",
             "(RENT_FULL_RUR<=110000) or (RENT_FULL_RUR=0)", "(RENT_M2_RUR<=1100) or (RENT_M2_RUR=0)"}},
        {"flat", 4, 3, 3,
         QStringList{kActive} + kFlatOptions +
             QStringList{"(DELIVERED = 1) or ((DELIVERY_YEAR < 2026) or ((DELIVERY_YEAR = 2026) and "
                         "(DELIVERY_QUARTER <= 2)))",
                         kRooms, kRegion, kSubregion, kCity, kLocation, kStreet, kBuildingNum, kDistrict,
                         kMetro, kGeo} +
             kFlatKind +
             QStringList{"(BALCONY_COUNT > 0) or (LOGGIA_COUNT > 0)", kState,
                         rangeText("PRICE_FULL_RUR", "2700000", "5500000"),
                         rangeText("RENT_FULL_RUR", "18000", "33000")}},
        {"house", 6, 5, 4,
         QStringList{kActive, kRegion, kSubregion, kCity, kLocation, kStreet, kDistrict, kMetro, kGeo,
                     "(HOUSE_TYPE_ID in (21,22)) or (HOUSE_TYPE_ID in (0, -1001, -1002))",
                     rangeText("ROOM_COUNT", "3", "6"), rangeText("SQUARE_HOUSE", "90", "220"),
                     rangeText("SQUARE_LIVING", "45", "132"), kState,
                     rangeText("PRICE_FULL_RUR", "4500000", "9900000"),
                     rangeText("RENT_FULL_RUR", "45000", "88000")}},
        {"garage", 8, 7, 2,
         QStringList{kActive,
                     kRegion,
                     kSubregion,
                     kCity,
                     kLocation,
                     kStreet,
                     kDistrict,
                     kMetro,
                     kGeo,
                     "(GARAGE_TYPE_ID in (31)) or (GARAGE_TYPE_ID in (0, -1001, -1002))",
                     "(PLACING_TYPE_ID in (32,33)) or (PLACING_TYPE_ID in (0, -1001, -1002))",
                     "(SIZE_X>=2.7) or (SIZE_X=0)",
                     "(SIZE_Y>=5.4) or (SIZE_Y=0)",
                     "(SIZE_Z>=2.25) or (SIZE_Z=0)",
                     "(SQUARE>=16.2) or (SQUARE=0)",
                     "(GATE_HEIGHT>=1.98) or (GATE_HEIGHT=0)",
                     "(GATE_WIDTH>=2.25) or (GATE_WIDTH=0)",
                     rangeText("CAR_COUNT", "1", "2"),
                     kState,
                     rangeText("PRICE_FULL_RUR", "450000", "880000"),
                     rangeText("RENT_FULL_RUR", "4500", "8800")}},
        {"land", 10, 9, 2,
         QStringList{kActive, kRegion, kSubregion, kCity, kLocation, kStreet, kDistrict, kMetro, kGeo,
                     "(LAND_TYPE_ID in (51,52)) or (LAND_TYPE_ID in (0, -1001, -1002))",
                     rangeText("SQUARE_GROUND_M2", "540", "1650"), kState,
                     rangeText("PRICE_FULL_RUR", "900000", "2200000"), rangeText("RENT_FULL_RUR", "9000", "22000")}},
        {"own commerce", 2, 21, 5,
         QStringList{kOwnOperation, kRegion, kSubregion, kCity, kLocation, kStreet, kBuildingNum,
                     kOwnDistrict, kGeo, kPurpose, rangeText("SQUARE_HOUSE", "90", "220"),
                     "(PRICE<=5500000) or (PRICE=0)", "(PRICE_M2<=55000) or (PRICE_M2=0)",
                     "(RENT<=110000) or (RENT=0)", "(RENT_M2<=1100) or (RENT_M2=0)"}},
        {"own flat", 4, 23, 6,
         QStringList{kOwnOperation} + kFlatOptions +
             QStringList{kRooms, kRegion, kSubregion, kCity, kLocation, kStreet, kBuildingNum, kOwnDistrict,
                         kGeo} +
             kFlatKind + QStringList{rangeText("PRICE", "2700000", "5500000"), rangeText("RENT", "18000", "33000")}},
        {"own house", 6, 25, 7,
         QStringList{kOwnOperation, kRegion, kSubregion, kCity, kLocation, kStreet, kOwnDistrict, kGeo,
                     rangeText("ROOM_COUNT", "3", "6"), rangeText("SQUARE_HOUSE", "90", "220"),
                     rangeText("SQUARE_LIVING", "45", "132"), rangeText("PRICE", "4500000", "9900000"),
                     rangeText("RENT", "45000", "88000")}},
        {"own garage: operation, location and price only", 8, 27, 5,
         QStringList{kOwnOperation, kRegion, kSubregion, kCity, kLocation, kStreet, kOwnDistrict, kGeo,
                     rangeText("PRICE", "450000", "880000"), rangeText("RENT", "4500", "8800")}},
        {"own land in square metres", 10, 29, 5,
         QStringList{kOwnOperation, kRegion, kSubregion, kCity, kLocation, kStreet, kOwnDistrict, kGeo,
                     rangeText("CALC_TO_M2(SQUARE_GROUND, 1178)", "540", "1650"),
                     rangeText("PRICE", "900000", "2200000"), rangeText("RENT", "9000", "22000")}},
    };
    // Every demand-sourced factory is expected to build with Direction 0, which agrees with the
    // direction rows in ChoosingTheFactory.
    for (const FactoryCase& c : cases) {
        const auto list = build(c.source, c.match, c.matchSource, ParamsOf(FullDemand(c.source)));
        EXPECT_EQ(list->Direction, 0) << c.name;
        EXPECT_EQ(itemTexts(*list), c.texts) << c.name;
    }
}

// With both activity flags 0, the activity item stays in the list with empty text, and the price
// and rent rules disappear too. The joined text then begins with the first flat option and ends
// with the state rule, so GetText adds no stray " and " for an empty item.
TEST(FactoryTest, DemandForNeitherSaleNorRent) {
    TestReferences references;
    auto values = FullDemand(DC_FLAT_DEMAND);
    SetValue(values, "ACTIVE_SALE", "0");
    SetValue(values, "ACTIVE_RENT", "0");
    const auto list = build(DC_FLAT_DEMAND, DC_FLAT, msMine, ParamsOf(values));
    const QStringList texts = itemTexts(*list);
    EXPECT_EQ(texts.first(), QString()) << "active";
    const QString text = list->GetText();
    for (const char* column : {"ACTIVE_SALE", "ACTIVE_RENT", "PRICE_FULL_RUR", "RENT_FULL_RUR"})
        EXPECT_FALSE(text.contains(QLatin1String(column))) << column;
    EXPECT_TRUE(text.startsWith(QStringLiteral("((NEW_BUILDING=1) or (NEW_BUILDING=0)) and ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" and (") + kState + u')'));

    // The own-flat factory drops its operation, price and rent rules in the same way. contains
    // checks substrings, so "PRICE" and "RENT" rule out every column name that holds them.
    const QString own = build(DC_FLAT_DEMAND, DC_OWN_FLAT, msPrivate, ParamsOf(values))->GetText();
    for (const char* column : {"OPERATION_ID", "PRICE", "RENT"})
        EXPECT_FALSE(own.contains(QLatin1String(column))) << column;
}

// With every area bound at 0, the two partsRule items keep their OFFER_PARTS skeletons with the
// inner conditions removed instead of becoming empty. Indexes 11 and 12 are their positions in the
// commerce row: after kActive, the nine location rules and kPurpose.
TEST(FactoryTest, CommerceWithoutAreaKeepsTheConstantParts) {
    TestReferences references;
    auto values = FullDemand(DC_COMMERCE_DEMAND);
    for (const char* column :
         {"SQUARE_HOUSE_MIN", "SQUARE_HOUSE_MAX", "SQUARE_GROUND_M2_MIN", "SQUARE_GROUND_M2_MAX"})
        SetValue(values, column, "0");
    const QStringList texts = itemTexts(*build(DC_COMMERCE_DEMAND, DC_COMMERCE, msMine, ParamsOf(values)));
    EXPECT_EQ(texts.at(11), QStringLiteral("((OFFER_PARTS=1)) or ((OFFER_PARTS<>1))"));
    EXPECT_EQ(texts.at(12), QStringLiteral("((OFFER_PARTS=1)) or ((OFFER_PARTS<>1))"));
}

// Empty strings, -1001, -1002 and a building number of 0 each remove their rule from the joined
// text. "LOCATION_" and "STREET_" are prefixes, so both the id branch and the name branch are
// checked. The expected " and (REGION_ID=10) and (m.CITY_ID=101) and " shows that the dropped
// subregion leaves no empty " and " between them.
TEST(FactoryTest, EmptyWishesLeaveNoTrace) {
    TestReferences references;
    auto values = FullDemand(DC_FLAT_DEMAND);
    for (const char* column : {"SUBREGION_IDS", "LOCATION_IDS", "STREET_IDS", "GEO_COORDINATES", "CORPUS"})
        SetValue(values, column, QString());
    SetValue(values, "DISTRICT_IDS", "-1001");
    SetValue(values, "METRO_IDS", "-1002");
    SetValue(values, "BUILDING_NUM", "0");
    const QString text = build(DC_FLAT_DEMAND, DC_FLAT, msMine, ParamsOf(values))->GetText();
    for (const char* column :
         {"SUBREGION_ID", "LOCATION_", "STREET_", "LATITUDE", "BUILDING_NUM", "DISTRICT_ID", "METRO_ID"})
        EXPECT_FALSE(text.contains(QLatin1String(column))) << column;
    EXPECT_TRUE(text.contains(QStringLiteral(" and (REGION_ID=10) and (m.CITY_ID=101) and ")));
}

// A demand that came from another agency must not change the statement.
TEST(FactoryTest, StoredIdListsThatAreNoNumbersStopTheBuild) {
    TestReferences references;
    // Each id-list column gets a value that is not a number list and would change the SQL if
    // pasted into an in-list. Both the agency factory and the own-commerce factory must throw
    // EConvertError instead of building.
    for (const char* column : {"DISTRICT_IDS", "LOCATION_IDS", "PURPOSE_IDS"}) {
        auto values = FullDemand(DC_COMMERCE_DEMAND);
        SetValue(values, column, "1) or (1=1");
        for (const auto& [match, source] :
             {std::pair{DC_COMMERCE, msMine}, std::pair{DC_OWN_COMMERCE, msPrivate}})
            EXPECT_THROW(build(DC_COMMERCE_DEMAND, match, source, ParamsOf(values)), EConvertError) << column;
    }
}

// One factory object is used for three builds. A missing parameter raises an Exception whose
// message names that parameter. A non-numeric coordinate raises EConvertError. A full build
// afterwards must still give 27 items, which is the length of the flat row in the table test.
TEST(FactoryTest, MissingParameterOrCoordinateStopsTheBuild) {
    TestReferences references;
    const auto factory = TConditionListFactoryCustom::CreateFactory(DC_FLAT_DEMAND, DC_FLAT, msMine);
    try {
        factory->Build(ParamsWithout(FullDemand(DC_FLAT_DEMAND), "BALCONY_WANT_ID"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Параметр BALCONY_WANT_ID не найден."));
    }
    auto values = FullDemand(DC_FLAT_DEMAND);
    // The x in place of a number must fail conversion rather than be read as some default.
    SetValue(values, "GEO_COORDINATES", "55.1,x;55.9,38.0");
    EXPECT_THROW(factory->Build(ParamsOf(values)), EConvertError);
    // The factory is whole again after a failed build.
    EXPECT_EQ(factory->Build(ParamsOf(FullDemand(DC_FLAT_DEMAND)))->Count(), 27);
}

// Compares the exact dynamic type of the factory behind the pointer with T, so an object of a
// class derived from T does not count.
template <typename T> bool is(const std::unique_ptr<TConditionListFactoryCustom>& factory) {
    return typeid(*factory) == typeid(T);
}

// Demand sources with match sources 2 to 7 get their typed factories. Offer source 3 gets the null
// factory with direction 1. Demand sources with match sources 1, 8 and 9 get the null factory with
// direction 0. A null factory's built list carries the same direction and has empty text.
TEST(FactoryTest, ChoosingTheFactory) {
    struct Case {
        const char* name;
        DataClass source, match;
        int matchSource;
        // Holds an instantiation of is<T>, a plain function pointer, so each row names the class
        // it expects.
        bool (*check)(const std::unique_ptr<TConditionListFactoryCustom>&);
        quint8 direction;
    };
    const Case cases[] = {
        {"flat demand, own agency", 4, 3, 3, is<TConditionListFactoryFlat>, 0},
        {"commerce demand, multilisting", 2, 1, 4, is<TConditionListFactoryCommerce>, 0},
        {"house demand, mine", 6, 5, 2, is<TConditionListFactoryHouse>, 0},
        {"garage demand, mine", 8, 7, 2, is<TConditionListFactoryGarage>, 0},
        {"land demand, mine", 10, 9, 2, is<TConditionListFactoryLand>, 0},
        {"commerce demand, private", 2, 21, 5, is<TConditionListFactoryOwnCommerce>, 0},
        {"flat demand, agencies", 4, 23, 7, is<TConditionListFactoryOwnFlat>, 0},
        {"house demand, intermediaries", 6, 25, 6, is<TConditionListFactoryOwnHouse>, 0},
        {"garage demand, private", 8, 27, 5, is<TConditionListFactoryOwnGarage>, 0},
        {"land demand, private", 10, 29, 5, is<TConditionListFactoryOwnLand>, 0},
        {"flat offer, mine", 3, 4, 2, is<TConditionListFactoryNull>, 1},
        {"flat offer, private", 3, 23, 5, is<TConditionListFactoryNull>, 1},
        {"flat demand, in work", 4, 3, 1, is<TConditionListFactoryNull>, 0},
        {"flat demand, spam", 4, 3, 8, is<TConditionListFactoryNull>, 0},
        {"flat demand, not applicable", 4, 3, 9, is<TConditionListFactoryNull>, 0},
    };
    // An empty parameter list is enough, because only null factories are built in this loop and
    // their build succeeds without parameters.
    const TObjectParamList noParams;
    for (const Case& c : cases) {
        const auto factory = TConditionListFactoryCustom::CreateFactory(c.source, c.match, c.matchSource);
        EXPECT_TRUE(c.check(factory)) << c.name;
        EXPECT_EQ(factory->Direction(), c.direction) << c.name;
        if (is<TConditionListFactoryNull>(factory)) {
            const auto list = factory->Build(noParams);
            EXPECT_EQ(list->Direction, c.direction) << c.name;
            EXPECT_EQ(list->GetText(), QString()) << c.name;
        }
    }
}

// Unknown match sources, unknown match data classes, and a match class paired with a source it
// does not go with (3 with 5) all raise EInvalidArgument with a message naming that value. An
// unknown source data class gets a message about the comparison direction instead. Any other
// exception type escapes the catch and fails the test.
TEST(FactoryTest, FactoryErrors) {
    struct Case {
        DataClass source, match;
        int matchSource;
        QString message;
    };
    const Case cases[] = {
        {4, 3, 10, QStringLiteral("Не найден ConditionListFactory для MatchSource=10")},
        {4, 3, 0, QStringLiteral("Не найден ConditionListFactory для MatchSource=0")},
        {4, 11, 2, QStringLiteral("Не найден ConditionListFactory для MatchDataClass=11")},
        {4, 0, 3, QStringLiteral("Не найден ConditionListFactory для MatchDataClass=0")},
        {4, 3, 5, QStringLiteral("Не найден ConditionListFactory для MatchDataClass=3")},
        {11, 3, 2, QStringLiteral("Невозможно определить направление сравнения для DataClass=11")},
        {23, 3, 2, QStringLiteral("Невозможно определить направление сравнения для DataClass=23")},
    };
    for (const Case& c : cases) {
        try {
            TConditionListFactoryCustom::CreateFactory(c.source, c.match, c.matchSource);
            // ADD_FAILURE is used instead of FAIL so the loop goes on to the remaining rows.
            ADD_FAILURE() << "no exception: " << c.message.toStdString();
        } catch (const EInvalidArgument& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

} // namespace
