/*
 * Tests the auto-match comparers that CreateAutoMatchComparer builds for commerce, flat, house,
 * garage and land offers against their demands. Pair fills an offer with every column a comparison
 * reads and gives the demand only sale, region and city, so a known base score results. Each case
 * then changes a few columns and checks the score. Pair::Score builds a comparer from each side
 * and requires both to agree. Other tests cover the criteria order, unknown class pairs and
 * criteria, stopping at the first failing criterion, unreadable search areas and zero coordinates.
 */
#include "support/Printers.h"

#include "MatchingFixture.h"
#include "firebird/Error.h"
#include "matching/AutoMatchComparer.h"
#include "matching/AutoMatchFields.h"
#include "matching/AutoMatchSource.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

// Shown in failure messages.
void PrintTo(const TAutoMatchScore& s, std::ostream* os) {
    *os << (s.Matched ? "matched" : "no match") << "/" << s.Points;
}

namespace {

// The score every failing case expects: not matched and no points.
constexpr TAutoMatchScore kNoMatch{false, 0};

// The column names of a field list ("m.CITY_ID" gives CITY_ID, "x as Y" gives Y).
QStringList ColumnsOf(const QString& list) {
    // depth counts open parentheses so a comma inside a call does not end an item: in "m.CITY_ID,
    // f(a, b) as Y" the inner comma is kept, giving CITY_ID and Y.
    QStringList names;
    int depth = 0;
    QString item;
    const auto flush = [&] {
        item = item.trimmed();
        if (!item.isEmpty()) {
            // Only the last lower-case " as " counts, so the alias wins over the expression;
            // mid(as + 4) skips the four characters of " as ".
            const qsizetype as = item.lastIndexOf(QStringLiteral(" as "));
            QString name = as >= 0 ? item.mid(as + 4) : item;
            // Without a dot lastIndexOf gives -1, and adding 1 keeps the whole name.
            names << name.mid(name.lastIndexOf(u'.') + 1).trimmed();
        }
        item.clear();
    };
    for (QChar c : list) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        // A top-level comma only ends the item and is not kept in either name.
        if (c == u',' && depth == 0)
            flush();
        else
            item += c;
    }
    // The last item has no comma after it, so it is flushed here; an empty or blank list gives no
    // names because flush drops empty items.
    flush();
    return names;
}

// Picks the columns that hold text: lists ending in _IDS such as "12|15", the rectangle list,
// names and CORPUS.
bool IsTextColumn(const QString& name) {
    // Static so the pattern is compiled once for every row built.
    static const QRegularExpression text(QStringLiteral("_IDS$|^GEO_COORDINATES$|_NAME$|^CORPUS$"));
    return text.match(name).hasMatch();
}

// A record of the class as the run selects it, every column empty.
void MakeEmpty(TAutoMatchMemoryRow& row, DataClass dataClass) {
    // All other columns get 0, so the row holds every column the run selects and each has a valid
    // value for SetValues to check.
    for (const QString& name : ColumnsOf(GetAutoMatchFieldList(dataClass)))
        row.Set(name, IsTextColumn(name) ? QVariant(QString()) : QVariant(0));
}

using Values = std::initializer_list<std::pair<const char*, QVariant>>;

// Only columns of the record's field list: a comparison must not read anything else.
void SetValues(TAutoMatchMemoryRow& row, Values values) {
    // A name MakeEmpty did not create reads as an invalid value and fails the test, though it is
    // still set afterwards.
    for (const auto& [name, value] : values) {
        EXPECT_TRUE(row.Value(QLatin1String(name)).isValid()) << name << " is no column of the record";
        row.Set(QLatin1String(name), value);
    }
}

// Unlike SetValues, quietly skips columns the class lacks, so one list can serve all five offer
// kinds.
void SetExisting(TAutoMatchMemoryRow& row, Values values) {
    for (const auto& [name, value] : values)
        if (row.Value(QLatin1String(name)).isValid())
            row.Set(QLatin1String(name), value);
}

// An offer of the kind with every column that a comparison reads filled, no balcony or loggia
// (which earn a point from any demand), and a demand that wishes nothing but the sale in the
// offer's region and city.
struct Pair {
    // The demand class is taken as the DataClass value right after the offer's.
    explicit Pair(DataClass offerClass) : offerClass(offerClass), demandClass(DataClass(offerClass + 1)) {
        MakeEmpty(offer, offerClass);
        MakeEmpty(demand, demandClass);
        // Columns shared by the kinds go through SetExisting; a kind without, say, METRO_ID just
        // skips it.
        SetExisting(offer, {{"ACTIVE_SALE", 1},
                            {"ACTIVE_RENT", 1},
                            {"ACTIVE_EXCHANGE", 1},
                            {"REGION_ID", kRegionId},
                            {"SUBREGION_ID", 11},
                            {"CITY_ID", kCityId},
                            {"LOCATION_ID", 5},
                            {"DISTRICT_ID", 12},
                            {"METRO_ID", 3},
                            {"STREET_ID", 7},
                            {"BUILDING_NUM", 10},
                            {"CORPUS", QStringLiteral("2")},
                            {"LATITUDE", 55.5},
                            {"LONGITUDE", 37.5},
                            {"STATE_NPP", 3},
                            {"PRICE_FULL_RUR", 4e6},
                            {"RENT_FULL_RUR", 25000}});
        // Kind-specific columns go through SetValues, so a misspelled or missing column fails the
        // test instead of being ignored.
        switch (offerClass) {
        case DC_COMMERCE:
            SetValues(offer, {{"PURPOSE_IDS", QStringLiteral("3|1008")},
                              {"SQUARE_HOUSE_MIN", 150},
                              {"SQUARE_HOUSE_MAX", 150},
                              {"SQUARE_GROUND_M2_MIN", 600},
                              {"SQUARE_GROUND_M2_MAX", 600},
                              {"PRICE_M2_RUR", 50000},
                              {"RENT_M2_RUR", 900}});
            break;
        case DC_FLAT:
            SetValues(offer, {{"NEW_BUILDING", 1},
                              {"DELIVERY_YEAR", 2025},
                              {"DELIVERY_QUARTER", 3},
                              {"ROOM_COUNT", 2},
                              {"IN_COMMUNAL", 1},
                              {"FLAT_TYPE_ID", 41},
                              {"OBJECT_FLOOR", 3},
                              {"BUILDING_FLOOR", 9},
                              {"SQUARE_HOUSE", 50},
                              {"SQUARE_LIVING", 25},
                              {"SQUARE_KITCHEN", 10}});
            break;
        case DC_HOUSE:
            SetValues(offer, {{"HOUSE_TYPE_ID", 21},
                              {"ROOM_COUNT", 4},
                              {"SQUARE_HOUSE", 150},
                              {"SQUARE_LIVING", 80},
                              {"SQUARE_KITCHEN", 15}});
            break;
        case DC_GARAGE:
            SetValues(offer, {{"GARAGE_TYPE_ID", 31},
                              {"PLACING_TYPE_ID", 32},
                              {"SIZE_X", 3},
                              {"SIZE_Y", 6},
                              {"SIZE_Z", 2.5},
                              {"SQUARE", 18},
                              {"GATE_HEIGHT", 2.2},
                              {"GATE_WIDTH", 2.5},
                              {"CAR_COUNT", 1}});
            break;
        case DC_LAND:
            SetValues(offer, {{"LAND_TYPE_ID", 51}, {"SQUARE_GROUND_M2", 1500}});
            break;
        default:
            break;
        }
        // Only the sale deal, region and city are wished; every other wish stays empty and passes
        // without a point, which yields the base score of 3 (5 for a garage).
        SetValues(demand, {{"ACTIVE_SALE", 1}, {"REGION_ID", kRegionId}, {"CITY_ID", kCityId}});
    }

    // The score of the demand's comparer, which must agree with the offer's.
    TAutoMatchScore Score() {
        // Built anew on each call, so the rows' current values are scored.
        const auto fromDemand =
            CreateAutoMatchComparer(demand, offer, demandClass, TReferenceList::instance(), offerClass);
        // The same pair seen from the offer's side, with main and counterpart and their classes
        // swapped.
        const auto fromOffer =
            CreateAutoMatchComparer(offer, demand, offerClass, TReferenceList::instance(), demandClass);
        // The demand side's result is what callers compare; the offer side only has to agree.
        const TAutoMatchScore score = fromDemand->Score();
        EXPECT_EQ(fromOffer->Score(), score) << "the offer's comparer";
        return score;
    }

    // The kind passed in; demandClass is derived from it in the constructor.
    DataClass offerClass;
    DataClass demandClass;
    // Both rows are built empty for their class, then filled by the constructor; tests edit them
    // further before calling Score.
    TAutoMatchMemoryRow offer;
    TAutoMatchMemoryRow demand;
};

// Keeps a TestReferences alive for the whole of each test.
class ComparerKinds : public ::testing::Test {
protected:
    TestReferences references;
};

TEST_F(ComparerKinds, CriteriaInTheirOrder) {
    // The criterion ids each offer kind runs, in the order the comparer reports them.
    const std::pair<DataClass, QList<qint64>> lists[] = {
        {DC_FLAT, {1, 2, 3, 4, 5, 6, 7, 8, 9, 37, 11, 12, 13, 14, 15, 16, 17, 18, 19, 35, 34, 20, 21}},
        {DC_HOUSE, {1, 6, 7, 8, 9, 10, 11, 12, 13, 22, 4, 17, 18, 34, 20, 21}},
        {DC_GARAGE, {1, 6, 7, 8, 9, 10, 11, 12, 13, 23, 24, 25, 26, 27, 28, 34, 20, 21}},
        {DC_LAND, {1, 6, 7, 8, 9, 10, 11, 12, 13, 29, 30, 34, 20, 21}},
        {DC_COMMERCE, {1, 6, 7, 8, 9, 37, 11, 12, 13, 31, 17, 30, 34, 20, 32, 21, 33}},
    };
    for (const auto& [offerClass, criteria] : lists) {
        Pair p(offerClass);
        // Each list must come out the same whichever row is main and whether the match class is
        // the demand class or the one GetOwnMatchDataClass gives.
        const DataClass own = GetOwnMatchDataClass(offerClass);
        for (const auto& [main, counterpart, dataClass, matchClass, demandFirst] :
             {std::tuple{&p.offer, &p.demand, offerClass, p.demandClass, false},
              std::tuple{&p.offer, &p.demand, offerClass, own, false},
              std::tuple{&p.demand, &p.offer, p.demandClass, offerClass, true},
              std::tuple{&p.demand, &p.offer, p.demandClass, own, true}}) {
            const auto comparer = CreateAutoMatchComparer(*main, *counterpart, dataClass,
                                                          TReferenceList::instance(), matchClass);
            // ids() must match in order, not just as a set.
            EXPECT_EQ(comparer->Criteria().ids(), criteria) << int(dataClass) << "/" << int(matchClass);
            // DemandFirst is true only when the demand row is the main one.
            EXPECT_EQ(comparer->DemandFirst(), demandFirst) << int(dataClass);
            // Comparing addresses shows DemandSet returns the demand row object itself, whichever
            // side it was passed on.
            EXPECT_EQ(&comparer->DemandSet(), &p.demand) << int(dataClass);
        }
    }
}

TEST_F(ComparerKinds, UnknownPairsAndCriteria) {
    // Empty rows and a null reference list are enough, since each pair must be rejected when the
    // comparer is created.
    TAutoMatchMemoryRow a, b;
    for (const auto& [dataClass, matchClass] :
         {std::pair{DC_FLAT, DC_HOUSE_DEMAND}, std::pair{DC_FLAT, DC_OWN_HOUSE},
          std::pair{DC_CONTACT, DataClass(12)}, std::pair{DC_OWN_FLAT, DC_FLAT_DEMAND},
          std::pair{DC_FLAT_DEMAND, DC_FLAT_DEMAND}}) {
        try {
            // Reaching the next line means no exception, which is reported with both class
            // numbers.
            CreateAutoMatchComparer(a, b, dataClass, nullptr, matchClass);
            ADD_FAILURE() << int(dataClass) << "/" << int(matchClass);
        } catch (const EInvalidArgument& e) {
            // The message carries the data class and the match class numbers in that order.
            EXPECT_EQ(e.message(), QStringLiteral("Не найден TAutoMathComparer для DC=%1 MDC=%2")
                                       .arg(dataClass)
                                       .arg(matchClass));
        }
    }
    // Criterion 10 alone is no criterion of a flat (it runs inside 37), 2 none of a house.
    for (const auto& [dataClass, criterion] : {std::pair{DC_FLAT, 10}, std::pair{DC_HOUSE, 2},
                                               std::pair{DC_LAND, 37}, std::pair{DC_COMMERCE, 36}}) {
        // A full Pair and a real comparer, so only the criterion id can be at fault.
        Pair p(dataClass);
        const auto comparer = CreateAutoMatchComparer(p.offer, p.demand, dataClass, nullptr, p.demandClass);
        try {
            // An id outside the kind's list throws EInvalidArgument whose message carries that id.
            comparer->CompareCriterion(criterion);
            ADD_FAILURE() << int(dataClass) << "/" << criterion;
        } catch (const EInvalidArgument& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Не найдено поля для сравнения (fld=%1)").arg(criterion));
        }
    }
}

// Criterion 1 gives 1 or 2 points, 6 and 8 one each; every wish left empty passes without a
// point. A garage also earns the points of its sizes and gate, which need no values.
TEST_F(ComparerKinds, MinimalDemandMatchesEveryOfferOfItsDeal) {
    for (DataClass offerClass : {DC_COMMERCE, DC_FLAT, DC_HOUSE, DC_GARAGE, DC_LAND}) {
        // A garage's two extra points come from its sizes and gate, which pass even when empty.
        const int extra = offerClass == DC_GARAGE ? 2 : 0;
        Pair p(offerClass);
        // Base: one point from the shared sale deal, one each from criteria 6 and 8.
        EXPECT_EQ(p.Score(), (TAutoMatchScore{true, 3 + extra})) << int(offerClass);
        p.demand.Set(QStringLiteral("ACTIVE_RENT"), 1);
        // Both sale and rent are now shared, so criterion 1 gives 2 points, total 4.
        EXPECT_EQ(p.Score(), (TAutoMatchScore{true, 4 + extra})) << int(offerClass);
        p.offer.Set(QStringLiteral("ACTIVE_SALE"), 0);
        // Only rent is still shared, so back to 1 point from criterion 1 and 3 in total.
        EXPECT_EQ(p.Score(), (TAutoMatchScore{true, 3 + extra})) << int(offerClass);
        p.demand.Set(QStringLiteral("ACTIVE_RENT"), 0);
        // The demand wants only sale and the offer gives only rent, so criterion 1 fails.
        EXPECT_EQ(p.Score(), kNoMatch) << "no deal in common: " << int(offerClass);
        p.demand.Set(QStringLiteral("ACTIVE_SALE"), 1);
        p.offer.Set(QStringLiteral("ACTIVE_SALE"), 1);
        // With the deals shared again, a different city alone is enough to fail.
        p.offer.Set(QStringLiteral("CITY_ID"), kCityId + 1);
        EXPECT_EQ(p.Score(), kNoMatch) << "another city: " << int(offerClass);
    }
}

// The criteria run in order and stop at the first that fails: a later one never reads its
// columns, which these rows do not even have.
TEST_F(ComparerKinds, FirstFailingCriterionEndsTheComparison) {
    // Bare rows holding only the deal columns, with no MakeEmpty.
    TAutoMatchMemoryRow demand, offer;
    demand.Set(QStringLiteral("ACTIVE_SALE"), 1);
    demand.Set(QStringLiteral("ACTIVE_RENT"), 0);
    offer.Set(QStringLiteral("ACTIVE_SALE"), 0);
    offer.Set(QStringLiteral("ACTIVE_RENT"), 1);
    const auto comparer = CreateAutoMatchComparer(demand, offer, DC_FLAT_DEMAND, nullptr, DC_FLAT);
    // Sale wanted but only rent offered, so criterion 1 fails and nothing else is read.
    EXPECT_EQ(comparer->Score(), kNoMatch);
    // The comparer reads the rows when Score runs, so this change to the existing comparer's offer
    // lets criterion 1 pass.
    offer.Set(QStringLiteral("ACTIVE_SALE"), 1);
    try {
        comparer->Score();
        FAIL() << "no error";
    } catch (const fb::Error& e) {
        // The next criterion then reads NEW_BUILDING, which these rows lack, and the row lookup
        // throws fb::Error.
        EXPECT_EQ(e.message(), QStringLiteral("Field NEW_BUILDING not found"));
    }
}

TEST_F(ComparerKinds, FlatWishes) {
    struct Case {
        const char* name;
        Values demand;
        Values offer;
        TAutoMatchScore expected;
    };
    // Each case starts from the flat Pair at 3 points: a wish met with a value adds a point (4),
    // an offer without the value passes with 3, and a wish met on two criteria gives 5. For
    // example, area min 55 times 0.9 is 49.5, so 49.5 passes and 49.4 fails; delivery by 2025 Q4
    // accepts the offer's Q3, while Q2 rejects it.
    const Case cases[] = {
        {"not the first floor, floor 1", {{"OBJECT_FLOOR_LIMIT_ID", 1245}}, {{"OBJECT_FLOOR", 1}}, kNoMatch},
        {"not the first floor, floor unknown",
         {{"OBJECT_FLOOR_LIMIT_ID", 1245}},
         {{"OBJECT_FLOOR", 0}},
         {true, 3}},
        {"not the first floor, floor 3", {{"OBJECT_FLOOR_LIMIT_ID", 1245}}, {}, {true, 3}},
        {"floor at most 3 and not the last",
         {{"OBJECT_FLOOR", 3}, {"OBJECT_FLOOR_LIMIT_ID", 1246}},
         {},
         {true, 4}},
        {"floor at most 2", {{"OBJECT_FLOOR", 2}}, {}, kNoMatch},
        {"districts listed, offer has none",
         {{"DISTRICT_IDS", QStringLiteral("12|15")}},
         {{"DISTRICT_ID", 0}},
         kNoMatch},
        {"districts listed, offer's among them", {{"DISTRICT_IDS", QStringLiteral("15|12")}}, {}, {true, 4}},
        {"flat types listed, offer has none",
         {{"FLAT_TYPE_IDS", QStringLiteral("41|42")}},
         {{"FLAT_TYPE_ID", 0}},
         {true, 3}},
        {"flat types listed, offer's other", {{"FLAT_TYPE_IDS", QStringLiteral("42")}}, {}, kNoMatch},
        {"locality by name",
         {{"LOCATION_IDS", QStringLiteral("5|9")}},
         {{"LOCATION_ID", 0}, {"LOCATION_NAME", QStringLiteral("п. Сосны")}},
         {true, 4}},
        {"locality by another name",
         {{"LOCATION_IDS", QStringLiteral("5")}},
         {{"LOCATION_ID", 0}, {"LOCATION_NAME", QStringLiteral("п. Сосны")}},
         kNoMatch},
        {"locality without name", {{"LOCATION_IDS", QStringLiteral("5")}}, {{"LOCATION_ID", 0}}, {true, 3}},
        {"street and building",
         {{"STREET_IDS", QStringLiteral("7")}, {"BUILDING_NUM", 10}, {"CORPUS", "2"}},
         {},
         {true, 5}},
        {"street by name, building of the demand only",
         {{"STREET_IDS", QStringLiteral("7")}, {"BUILDING_NUM", 10}},
         {{"STREET_ID", 0},
          {"STREET_NAME", QStringLiteral("ул. Ленина")},
          {"BUILDING_NUM", 0},
          {"CORPUS", ""}},
         {true, 4}},
        {"other building", {{"STREET_IDS", QStringLiteral("7")}, {"BUILDING_NUM", 12}}, {}, kNoMatch},
        {"rooms 1 or 2", {{"ROOM_COUNT_1", 1}, {"ROOM_COUNT_2", 1}}, {}, {true, 4}},
        {"five and more", {{"ROOM_COUNT_5", 1}}, {{"ROOM_COUNT", 7}}, {true, 4}},
        {"rooms 3", {{"ROOM_COUNT_3", 1}}, {}, kNoMatch},
        {"new building wanted, delivered late",
         {{"NEW_BUILDING", 1}, {"DELIVERY_YEAR", 2025}, {"DELIVERY_QUARTER", 2}},
         {},
         kNoMatch},
        {"new building wanted, in time",
         {{"NEW_BUILDING", 1}, {"DELIVERY_YEAR", 2025}, {"DELIVERY_QUARTER", 4}},
         {},
         {true, 5}},
        {"delivered", {{"DELIVERY_YEAR", 2020}}, {{"DELIVERED", 1}}, {true, 4}},
        {"no new building", {{"NOT_NEW_BUILDING", 1}}, {}, kNoMatch},
        {"no communal flat", {{"NOT_IN_COMMUNAL", 1}}, {{"IN_COMMUNAL", 0}}, {true, 4}},
        {"area inside ×0.9",
         {{"SQUARE_HOUSE_MIN", 55}, {"SQUARE_HOUSE_MAX", 60}},
         {{"SQUARE_HOUSE", 49.5}},
         {true, 4}},
        {"area below", {{"SQUARE_HOUSE_MIN", 55}}, {{"SQUARE_HOUSE", 49.4}}, kNoMatch},
        {"state at least 3", {{"STATE_NPP", 3}}, {}, {true, 4}},
        {"state at least 4", {{"STATE_NPP", 4}}, {}, kNoMatch},
        {"area in the rectangles",
         {{"GEO_COORDINATES", QStringLiteral("55.1,37.2;55.9,38.0")}},
         {},
         {true, 4}},
    };
    // A fresh Pair per case keeps one case's values out of the next.
    for (const Case& c : cases) {
        Pair p(DC_FLAT);
        SetValues(p.demand, c.demand);
        SetValues(p.offer, c.offer);
        EXPECT_EQ(p.Score(), c.expected) << c.name;
    }
}

// A balcony earns its point from any demand; a loggia is looked at only when a balcony is
// required (1194), and a flat with neither fails only that wish.
TEST_F(ComparerKinds, BalconyAndLoggia) {
    // The offer starts with no balcony or loggia; each case sets the demand's wish and both
    // counts.
    struct Case {
        int want, balconies, loggias;
        TAutoMatchScore expected;
    } cases[] = {
        {0, 1, 0, {true, 4}},    {1194, 1, 0, {true, 4}}, {1194, 0, 1, {true, 4}}, {0, 0, 1, {true, 3}},
        {1195, 0, 1, {true, 3}}, {1194, 0, 0, kNoMatch},  {0, 0, 0, {true, 3}},
    };
    for (const Case& c : cases) {
        Pair p(DC_FLAT);
        // want 0 leaves the demand without a balcony wish.
        SetValues(p.demand, {{"BALCONY_WANT_ID", c.want}});
        SetValues(p.offer, {{"BALCONY_COUNT", c.balconies}, {"LOGGIA_COUNT", c.loggias}});
        EXPECT_EQ(p.Score(), c.expected) << c.want << " " << c.balconies << " " << c.loggias;
    }
}

TEST_F(ComparerKinds, HouseRooms) {
    // The room range 3 to 4 includes both ends; 2 and 5 fall outside.
    for (const auto& [rooms, expected] : {std::pair{2, kNoMatch}, std::pair{3, TAutoMatchScore{true, 4}},
                                          std::pair{4, TAutoMatchScore{true, 4}}, std::pair{5, kNoMatch}}) {
        Pair p(DC_HOUSE);
        SetValues(p.demand, {{"ROOM_COUNT_MIN", 3}, {"ROOM_COUNT_MAX", 4}});
        p.offer.Set(QStringLiteral("ROOM_COUNT"), rooms);
        EXPECT_EQ(p.Score(), expected) << rooms;
    }
}

TEST_F(ComparerKinds, CommerceMoneyAndAreas) {
    struct Case {
        const char* name;
        Values demand;
        Values offer;
        TAutoMatchScore expected;
    };
    // From the commerce base of 3: a price up to 10% over the wish passes (1e7 against 1.1e7) and
    // one rouble more fails; a zero price passes without a point; the offer's 900 rent per m²
    // exceeds a wished 800; ground of 600 m² is below a wished minimum of 700; purposes "7|1008"
    // share 1008 with the offer's "3|1008".
    const Case cases[] = {
        {"price 11 000 000", {{"PRICE_FULL_RUR", 1e7}}, {{"PRICE_FULL_RUR", 1.1e7}}, {true, 4}},
        {"price 11 000 001", {{"PRICE_FULL_RUR", 1e7}}, {{"PRICE_FULL_RUR", 11000001}}, kNoMatch},
        {"price not given", {{"PRICE_FULL_RUR", 1e7}}, {{"PRICE_FULL_RUR", 0}}, {true, 3}},
        {"rent per m²", {{"RENT_M2_RUR", 800}}, {}, kNoMatch},
        {"whole premises in the range",
         {{"SQUARE_HOUSE_MIN", 100}, {"SQUARE_HOUSE_MAX", 200}},
         {},
         {true, 4}},
        {"parts offered below the range",
         {{"SQUARE_HOUSE_MIN", 100}, {"SQUARE_HOUSE_MAX", 200}},
         {{"OFFER_PARTS", 1}, {"SQUARE_HOUSE_MIN", 50}, {"SQUARE_HOUSE_MAX", 95}},
         {true, 4}},
        {"whole premises below the range",
         {{"SQUARE_HOUSE_MIN", 100}, {"SQUARE_HOUSE_MAX", 200}},
         {{"SQUARE_HOUSE_MIN", 50}, {"SQUARE_HOUSE_MAX", 95}},
         kNoMatch},
        {"ground in m²", {{"SQUARE_GROUND_M2_MIN", 700}}, {}, kNoMatch},
        {"purposes", {{"PURPOSE_IDS", QStringLiteral("7|1008")}}, {}, {true, 4}},
        {"other purposes", {{"PURPOSE_IDS", QStringLiteral("7")}}, {}, kNoMatch},
        {"purposes, offer without",
         {{"PURPOSE_IDS", QStringLiteral("7")}},
         {{"PURPOSE_IDS", QString()}},
         {true, 3}},
    };
    for (const Case& c : cases) {
        Pair p(DC_COMMERCE);
        SetValues(p.demand, c.demand);
        SetValues(p.offer, c.offer);
        EXPECT_EQ(p.Score(), c.expected) << c.name;
    }
}

// Sizes and gate earn their point also when neither side gives them.
TEST_F(ComparerKinds, GarageSizesAndGate) {
    struct Case {
        const char* name;
        Values demand;
        Values offer;
        TAutoMatchScore expected;
    };
    // Garage base is 5; gate height 2.7 is 90% of the wished 3.0 and passes, while 2.69 fails; a
    // wished square of 16 against 18 adds a point; both type lists containing the offer's types
    // add two, giving 7.
    const Case cases[] = {
        {"gate 2.7 for 3.0", {{"GATE_HEIGHT", 3.0}}, {{"GATE_HEIGHT", 2.7}}, {true, 5}},
        {"gate 2.69 for 3.0", {{"GATE_HEIGHT", 3.0}}, {{"GATE_HEIGHT", 2.69}}, kNoMatch},
        {"nothing given on either side",
         {},
         {{"SIZE_X", 0}, {"SIZE_Y", 0}, {"SIZE_Z", 0}, {"GATE_HEIGHT", 0}, {"GATE_WIDTH", 0}},
         {true, 5}},
        {"sizes wished, offer without",
         {{"SIZE_X", 3}, {"SIZE_Y", 6}, {"SIZE_Z", 2.5}},
         {{"SIZE_X", 0}, {"SIZE_Y", 0}, {"SIZE_Z", 0}},
         {true, 5}},
        {"too low", {{"SIZE_X", 3}, {"SIZE_Y", 6}, {"SIZE_Z", 3}}, {}, kNoMatch},
        {"square", {{"SQUARE", 16}}, {}, {true, 6}},
        {"cars", {{"CAR_COUNT_MIN", 2}}, {}, kNoMatch},
        {"types",
         {{"GARAGE_TYPE_IDS", QStringLiteral("31")}, {"PLACING_TYPE_IDS", QStringLiteral("33|32")}},
         {},
         {true, 7}},
    };
    // Every case starts from a new garage Pair so earlier edits do not carry over.
    for (const Case& c : cases) {
        Pair p(DC_GARAGE);
        SetValues(p.demand, c.demand);
        SetValues(p.offer, c.offer);
        EXPECT_EQ(p.Score(), c.expected) << c.name;
    }
}

// Land areas are compared in square metres.
TEST_F(ComparerKinds, LandArea) {
    // Wished 1000 to 2000 m²: 2200 still passes while 2500 fails, and 0 passes without a point.
    for (const auto& [area, expected] :
         {std::pair{1500.0, TAutoMatchScore{true, 4}}, std::pair{2200.0, TAutoMatchScore{true, 4}},
          std::pair{2500.0, kNoMatch}, std::pair{0.0, TAutoMatchScore{true, 3}}}) {
        Pair p(DC_LAND);
        SetValues(p.demand, {{"SQUARE_GROUND_M2_MIN", 1000}, {"SQUARE_GROUND_M2_MAX", 2000}});
        p.offer.Set(QStringLiteral("SQUARE_GROUND_M2"), area);
        EXPECT_EQ(p.Score(), expected) << area;
    }
}

// Up to ten rectangles are read. An area that cannot be read stops the comparison: as the
// candidate's value it is ECounterpartValueError, as the matched record's EMainValueError.
TEST_F(ComparerKinds, SearchedAreas) {
    // Five rectangles far from the offer come first, then the one holding (55.5, 37.5): six in
    // all, under the limit of ten.
    QStringList rectangles;
    for (int i = 0; i < 5; ++i)
        rectangles << QStringLiteral("%1,30;%1.5,31").arg(40 + i);
    rectangles << QStringLiteral("55.1,37.2;55.9,38.0");
    Pair p(DC_HOUSE);
    p.demand.Set(QStringLiteral("GEO_COORDINATES"), rectangles.join(u'|'));
    EXPECT_EQ(p.Score(), (TAutoMatchScore{true, 4}));
    // A longitude of 38.5 lies outside every rectangle, so the wish fails.
    p.offer.Set(QStringLiteral("LONGITUDE"), 38.5);
    EXPECT_EQ(p.Score(), kNoMatch);

    // Unreadable values: a corner lacking a coordinate, a non-number, and eleven rectangles, one
    // over the limit.
    for (const char* unreadable : {"55.1,37.2;55.9", "55.1,37.2;55.9,abc",
                                   "1,1;2,2|1,1;2,2|1,1;2,2|1,1;2,2|1,1;2,2|"
                                   "1,1;2,2|1,1;2,2|1,1;2,2|1,1;2,2|1,1;2,2|1,1;2,2"}) {
        p.demand.Set(QStringLiteral("GEO_COORDINATES"), QString::fromLatin1(unreadable));
        const auto offerFirst =
            CreateAutoMatchComparer(p.offer, p.demand, DC_HOUSE, TReferenceList::instance(), DC_HOUSE_DEMAND);
        // Here the demand is the counterpart, so its bad area is ECounterpartValueError.
        EXPECT_THROW(offerFirst->Score(), ECounterpartValueError) << unreadable;
        const auto demandFirst =
            CreateAutoMatchComparer(p.demand, p.offer, DC_HOUSE_DEMAND, TReferenceList::instance(), DC_HOUSE);
        // The same value on the main row is EMainValueError.
        EXPECT_THROW(demandFirst->Score(), EMainValueError) << unreadable;
    }
}

// 0 is a latitude and a longitude like any other.
TEST_F(ComparerKinds, ZeroCoordinates) {
    // Built by hand with region 50 and city 1 on both sides, outside Pair.
    TAutoMatchMemoryRow demand, offer;
    MakeEmpty(demand, DC_FLAT_DEMAND);
    MakeEmpty(offer, DC_FLAT);
    for (TAutoMatchMemoryRow* row : {&demand, &offer})
        SetValues(*row, {{"ACTIVE_SALE", 1}, {"REGION_ID", 50}, {"CITY_ID", 1}});
    SetValues(offer, {{"LATITUDE", 55.5}, {"LONGITUDE", 37.6}});
    // A rectangle whose west edge is longitude 0; the offer at 37.6 lies inside.
    SetValues(demand, {{"GEO_COORDINATES", QStringLiteral("55.1,0;55.9,38.0")}});
    const auto comparer =
        CreateAutoMatchComparer(demand, offer, DC_FLAT_DEMAND, TReferenceList::instance(), DC_FLAT);
    EXPECT_EQ(comparer->Score(), (TAutoMatchScore{true, 4}));

    // -0.5 is outside, showing the 0 edge is used as a bound and not read as no value.
    offer.Set(QStringLiteral("LONGITUDE"), -0.5);
    EXPECT_EQ(comparer->Score(), kNoMatch);
    // A rectangle with a corner at (0, 0); the offer at (-0.5, -0.5) lies inside it.
    demand.Set(QStringLiteral("GEO_COORDINATES"), QStringLiteral("-1,-1;0,0"));
    offer.Set(QStringLiteral("LATITUDE"), -0.5);
    EXPECT_EQ(comparer->Score(), (TAutoMatchScore{true, 4}));
}

} // namespace
