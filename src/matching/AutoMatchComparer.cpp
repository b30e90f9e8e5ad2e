/*
 * Scores a pair of records for auto-matching. AutoMatchRules holds the pure rules: each compares a
 * demand value d with an offer value o. A zero or empty demand means no wish and passes with 0
 * points, a met wish passes with 1, and an unmet one fails. A comparer built by
 * CreateAutoMatchComparer for one class pair holds criterion ids that Initialize fills. Score
 * walks them in order, stops at the first failure and sums the points. Each class's
 * CompareCriterion handles its own ids and hands the rest to CompareSharedCriterion. ReadSide maps
 * a read failure to a main or counterpart error by side.
 */
#include "matching/AutoMatchComparer.h"

#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/References.h"
#include "matching/AutoMatchSource.h"

#include <QRegularExpression>
#include <QStringView>

#include <array>

namespace AutoMatchRules {

namespace {

// The demand's lower bounds are scaled by 0.9 and its upper bounds by 1.1. For example, a price
// ceiling of 1 000 000 admits offers up to 1 100 000.
constexpr double kLowerTolerance = 0.9;
constexpr double kUpperTolerance = 1.1;
// The capacity of the array that receives the parts of the offer's list in CompareListsIntersect.
constexpr int kMaxListParts = 100;

TCriterionResult Passed(int points) {
    return {true, points};
}

TCriterionResult Failed() {
    return {false, 0};
}

// Whether the wrapped list "|" + list + "|" holds "|" + part + "|".
bool ListHasPart(QStringView list, QStringView part) {
    // Compares each slice between bars as a whole. For list "3|15|7" and part "15" the slices are
    // "3" then "15", so it answers true, while part "5" matches nothing. The loop runs while start
    // <= size, so the last slice is checked too.
    qsizetype start = 0;
    while (start <= list.size()) {
        qsizetype end = list.indexOf(u'|', start);
        if (end < 0)
            end = list.size();
        if (list.mid(start, end - start) == part)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// An empty text, "0", or any text with '-' counts as no choice, which the rules treat as no wish.
bool IsEmptyIdList(const QString& list) {
    return list.isEmpty() || list == u"0" || list.contains(u'-');
}

// The id is matched as whole decimal text, so id 5 is not found in "15|25".
bool ListHasId(const QString& list, qint64 id) {
    return ListHasPart(list, QString::number(id));
}

// A required flag needs both sides true and earns 1 point. Otherwise a false demand passes with 0,
// and a true demand passes with 1 only when the offer is true too.
TCriterionResult CompareBoolEqual(bool d, bool o, bool required) {
    if (required)
        return d && o ? Passed(1) : Failed();
    if (!d || o)
        return Passed(d ? 1 : 0);
    return Failed();
}

// Fails only when both flags are true. It pairs a demand's "not X" flag with the offer's X flag,
// so a demand excluding X rejects offers that are X.
TCriterionResult CompareBoolDiffer(bool d, bool o) {
    if (!d || !o)
        return Passed(d ? 1 : 0);
    return Failed();
}

// The point needs both values non-zero, so it goes only to equal non-zero values. With
// optionalOffer a zero offer passes as well.
TCriterionResult CompareIntEqual(qint64 d, qint64 o, bool optionalOffer) {
    if (d == 0 || (optionalOffer && o == 0) || d == o)
        return Passed(d != 0 && o != 0 ? 1 : 0);
    return Failed();
}

TCriterionResult CompareIdInList(const QString& d, qint64 o, bool optionalOffer) {
    if (IsEmptyIdList(d) || (optionalOffer && o == 0))
        return Passed(0);
    return ListHasId(d, o) ? Passed(1) : Failed();
}

// Passes with a point as soon as any part of the offer's list is in the demand's list.
TCriterionResult CompareListsIntersect(const QString& d, const QString& o, bool optionalOffer) {
    if (IsEmptyIdList(d) || (optionalOffer && IsEmptyIdList(o)))
        return Passed(0);
    std::array<QString, kMaxListParts> parts;
    const int count = SplitToArray(o, QStringLiteral("|"), parts);
    for (int i = 0; i < count; ++i)
        if (ListHasPart(d, parts[size_t(i)]))
            return Passed(1);
    return Failed();
}

// Used when the offer has only a name. Each demand id is looked up in the reference book under the
// given key and attribute, and the pair passes with a point when any word of the name equals that
// text exactly. Without references every text is empty; since split drops empty words, nothing
// matches and the check fails.
TCriterionResult CompareIdsByName(const TReferenceList* references, const QString& d, const QString& oName,
                                  int book, int attribute, int key) {
    const QString trimmed = oName.trimmed();
    if (IsEmptyIdList(d) || trimmed.isEmpty() || trimmed == u"-" || trimmed == u"0")
        return Passed(0);
    TIdList ids;
    QString commaText = d;
    ids.SetCommaText(commaText.replace(u'|', u','));
    static const QRegularExpression kWordSeparators(QStringLiteral("[ ,.]"));
    const QStringList words = oName.split(kWordSeparators, Qt::SkipEmptyParts);
    for (qint64 id : ids.ids()) {
        const QString text = references ? references->GetValueText(key, book, id, attribute) : QString();
        for (const QString& word : words)
            if (word == text)
                return Passed(1);
    }
    return Failed();
}

// The offer must not exceed the demand; both non-zero earn the point.
TCriterionResult CompareIntNotAbove(qint64 d, qint64 o, bool optionalOffer) {
    if (d == 0 || (optionalOffer && o == 0) || o <= d)
        return Passed(d != 0 && o != 0 ? 1 : 0);
    return Failed();
}

TCriterionResult CompareIntNotBelow(qint64 d, qint64 o, bool optionalOffer) {
    if (d == 0 || (optionalOffer && o == 0) || o >= d)
        return Passed(d != 0 && o != 0 ? 1 : 0);
    return Failed();
}

// With tolerance the ceiling grows by 10%. For example, d=100 gives a limit of 110, and o=105
// passes with 1 point.
TCriterionResult CompareFloatNotAbove(double d, double o, bool optionalOffer, bool tolerance) {
    const double limit = tolerance ? d * kUpperTolerance : d;
    if (limit == 0 || (optionalOffer && o == 0) || o <= limit)
        return Passed(limit != 0 && o != 0 ? 1 : 0);
    return Failed();
}

// With tolerance the floor shrinks by 10%. For example, d=50 gives a limit of 45, and o=44 fails.
TCriterionResult CompareFloatNotBelow(double d, double o, bool optionalOffer, bool tolerance) {
    const double limit = tolerance ? d * kLowerTolerance : d;
    if (limit == 0 || (optionalOffer && o == 0) || o >= limit)
        return Passed(limit != 0 && o != 0 ? 1 : 0);
    return Failed();
}

// A zero bound is open, and a zero offer passes with 0. For example, 40..60 with tolerance becomes
// 36..66, so o=65 passes with 1 and o=70 fails.
TCriterionResult CompareFloatInRange(double min, double max, double o, bool tolerance) {
    if (tolerance) {
        min *= kLowerTolerance;
        max *= kUpperTolerance;
    }
    if ((min == 0 && max == 0) || o == 0)
        return Passed(0);
    if ((min != 0 && o < min) || (max != 0 && o > max))
        return Failed();
    return Passed(1);
}

TCriterionResult CompareIntInRange(qint64 min, qint64 max, qint64 o) {
    if ((min == 0 && max == 0) || o == 0)
        return Passed(0);
    if ((min != 0 && o < min) || (max != 0 && o > max))
        return Failed();
    return Passed(1);
}

// Fails only when the offer's range lies wholly below or wholly above the demand's, and zero ends
// are open. For example, demand 100..200 widens to 90..220, so offer 230..300 fails because 230 >
// 220.
TCriterionResult CompareRangesOverlap(double dMin, double dMax, double oMin, double oMax, bool tolerance) {
    if (tolerance) {
        dMin *= kLowerTolerance;
        dMax *= kUpperTolerance;
    }
    if ((dMin == 0 && dMax == 0) || (oMin == 0 && oMax == 0))
        return Passed(0);
    if ((dMin != 0 && oMax != 0 && oMax < dMin) || (dMax != 0 && oMin != 0 && oMin > dMax))
        return Failed();
    return Passed(1);
}

// An offer with at least one item passes with a point. With none, it fails only when the demand is
// refid::Wanted.
TCriterionResult CompareWant(qint64 d, qint64 o) {
    if (o > 0)
        return Passed(1);
    return d != refid::Wanted ? Passed(0) : Failed();
}

// The limit never adds a point, it only passes or fails. An unknown offer floor or a non-positive
// limit passes. A limit id not in the switch fails. A building height of 0 passes the
// last-floor-only rule.
TCriterionResult CompareFloorLimit(qint64 limit, qint64 floor, qint64 buildingFloor) {
    if (limit <= 0 || floor == 0)
        return Passed(0);
    bool passed = false;
    switch (limit) {
    case refid::FloorNotFirst: // not the first floor
        passed = floor != 1;
        break;
    case refid::FloorNotLast: // not the last floor
        passed = floor != buildingFloor;
        break;
    case refid::FloorNeitherFirstNorLast: // neither the first nor the last
        passed = floor != 1 && floor != buildingFloor;
        break;
    case refid::FloorFirstOnly: // the first floor only
        passed = floor == 1;
        break;
    case refid::FloorLastOnly: // the last floor only
        passed = floor == buildingFloor || buildingFloor == 0;
        break;
    default:
        break;
    }
    return passed ? Passed(0) : Failed();
}

// Number and corpus are joined on each side. Either side blank passes with 0; otherwise the texts
// must be equal.
TCriterionResult CompareBuilding(int dNumber, const QString& dCorpus, int oNumber, const QString& oCorpus) {
    const QString d = JoinNumberAndText(dNumber, dCorpus);
    const QString o = JoinNumberAndText(oNumber, oCorpus);
    if (d.isEmpty() || o.isEmpty())
        return Passed(0);
    return d == o ? Passed(1) : Failed();
}

// Any rectangle containing the point, bounds inclusive, passes with a point; with no rectangles
// there is no wish.
TCriterionResult CompareGeoArea(const TGeoCoordinates& areas, double latitude, double longitude) {
    if (areas.Count() == 0)
        return Passed(0);
    for (int i = 0; i < areas.Count(); ++i) {
        const TGeoRectangle& r = areas.Items(i);
        if (latitude >= r.Lat1 && latitude <= r.Lat2 && longitude >= r.Lon1 && longitude <= r.Lon2)
            return Passed(1);
    }
    return Failed();
}

} // namespace AutoMatchRules

using namespace AutoMatchRules;

namespace {

using F = TMatchField;

// Both checks run; the pair passes when both passed.
TCriterionResult Both(const TCriterionResult& a, const TCriterionResult& b) {
    // Both sides are already evaluated, and their points add even when one of them failed.
    return {a.Passed && b.Passed, a.Points + b.Points};
}

void AddCriteria(TIdList& list, std::initializer_list<int> ids) {
    for (int id : ids)
        list.Add(id);
}

} // namespace

TAutoMathComparer::TAutoMathComparer(TAutoMatchRow& main, const TReferenceList* references,
                                     TAutoMatchRow& counterpart)
    : m_references(references), m_main(main), m_counterpart(counterpart) {}

// Score depends on this: it fixes which side is the demand and refills the criterion list. With an
// empty list Score answers {true, 0}.
void TAutoMathComparer::Initialize() {
    m_demandFirst = IsDemandFirst();
    m_criteria.Clear();
    FillCriteria(m_criteria);
}

// The first failed criterion ends the scoring with {false, 0}, so the fill lists decide what is
// checked first.
TAutoMatchScore TAutoMathComparer::Score() {
    int points = 0;
    for (qint64 id : m_criteria.ids()) {
        const TCriterionResult result = CompareCriterion(int(id));
        if (!result.Passed)
            return {false, 0};
        points += result.Points;
    }
    return {true, points};
}

void TAutoMathComparer::RaiseUnknownCriterion(int id) {
    throw EInvalidArgument(QStringLiteral("Не найдено поля для сравнения (fld=%1)").arg(id));
}

// demandSide tells whose value the lambda reads. When that side is the main record, the error
// becomes EMainValueError, and MatchWith drops the whole record; otherwise it becomes
// ECounterpartValueError, and only the candidate is skipped.
template <typename F> auto TAutoMathComparer::ReadSide(bool demandSide, F&& read) {
    try {
        return read();
    } catch (const Exception& e) {
        if (demandSide == m_demandFirst)
            throw EMainValueError(e.message());
        throw ECounterpartValueError(e.message());
    }
}

// The deal passes when sale or rent matches, and the points add: a record matching both scores 2.
TCriterionResult TAutoMathComparer::CompareDeal() {
    TAutoMatchRow& d = DemandSet();
    TAutoMatchRow& o = OfferSet();
    const TCriterionResult sale = CompareBoolEqual(d.Bool(F::ACTIVE_SALE), o.Bool(F::ACTIVE_SALE), true);
    const TCriterionResult rent = CompareBoolEqual(d.Bool(F::ACTIVE_RENT), o.Bool(F::ACTIVE_RENT), true);
    return {sale.Passed || rent.Passed, sale.Points + rent.Points};
}

TCriterionResult TAutoMathComparer::CompareRegion() {
    return CompareIntEqual(DemandSet().Int(F::REGION_ID), OfferSet().Int(F::REGION_ID), false);
}

TCriterionResult TAutoMathComparer::CompareSubregion() {
    return CompareIdInList(F::SUBREGION_IDS, F::SUBREGION_ID, false);
}

TCriterionResult TAutoMathComparer::CompareCity() {
    return CompareIntEqual(DemandSet().Int(F::CITY_ID), OfferSet().Int(F::CITY_ID), false);
}

// An offer with a locality id is checked against the demand's id list. Otherwise its name is
// matched through the localities book keyed by the demand's region, and lookup errors are charged
// to the demand side.
TCriterionResult TAutoMathComparer::CompareLocality() {
    if (OfferSet().Id(F::LOCATION_ID) != 0)
        return CompareIdInList(F::LOCATION_IDS, F::LOCATION_ID, false);
    TAutoMatchRow& d = DemandSet();
    const QString list = d.Text(F::LOCATION_IDS);
    const QString name = OfferSet().Text(F::LOCATION_NAME);
    const int key = int(d.Int(F::REGION_ID));
    return ReadSide(true, [&] {
        return CompareIdsByName(m_references, list, name, RefKind::Localities, rfEXTRA_4, key);
    });
}

// The street counterpart of CompareLocality, matched by name through the streets book keyed by the
// demand's city.
TCriterionResult TAutoMathComparer::CompareStreet() {
    if (OfferSet().Id(F::STREET_ID) != 0)
        return CompareIdInList(F::STREET_IDS, F::STREET_ID, false);
    TAutoMatchRow& d = DemandSet();
    const QString list = d.Text(F::STREET_IDS);
    const QString name = OfferSet().Text(F::STREET_NAME);
    const int key = int(d.Int(F::CITY_ID));
    return ReadSide(true,
                    [&] { return CompareIdsByName(m_references, list, name, RefKind::Streets, rfVAL, key); });
}

TCriterionResult TAutoMathComparer::CompareDistrict() {
    return CompareIdInList(F::DISTRICT_IDS, F::DISTRICT_ID, false);
}

TCriterionResult TAutoMathComparer::CompareMetro() {
    return CompareIdInList(F::METRO_IDS, F::METRO_ID, false);
}

// The parsed areas are cached by their text. m_geoValid is cleared before parsing, so a parse that
// throws never leaves old areas marked valid for new text.
TCriterionResult TAutoMathComparer::CompareGeo() {
    const QString text = DemandSet().Text(F::GEO_COORDINATES);
    if (text.isEmpty())
        return {true, 0};
    if (!m_geoValid || text != m_geoText) {
        m_geoValid = false;
        ReadSide(true, [&] {
            m_geo.SetText(text);
            return 0;
        });
        m_geoText = text;
        m_geoValid = true;
    }
    TAutoMatchRow& o = OfferSet();
    return CompareGeoArea(m_geo, o.Float(F::LATITUDE), o.Float(F::LONGITUDE));
}

// The building is compared only after the street passes; both checks' points add.
TCriterionResult TAutoMathComparer::CompareStreetAndBuilding() {
    const TCriterionResult street = CompareStreet();
    if (!street.Passed)
        return street;
    TAutoMatchRow& d = DemandSet();
    TAutoMatchRow& o = OfferSet();
    const TCriterionResult building = CompareBuilding(int(d.Int(F::BUILDING_NUM)), d.Text(F::CORPUS),
                                                      int(o.Int(F::BUILDING_NUM)), o.Text(F::CORPUS));
    return Both(street, building);
}

// The offer's state order number must not be below the demand's; a zero offer passes with 0.
TCriterionResult TAutoMathComparer::CompareState() {
    return CompareIntNotBelow(DemandSet().Int(F::STATE_NPP), OfferSet().Int(F::STATE_NPP), true);
}

TCriterionResult TAutoMathComparer::CompareIdInList(TMatchField list, TMatchField id, bool optionalOffer) {
    return AutoMatchRules::CompareIdInList(DemandSet().Text(list), OfferSet().Id(id), optionalOffer);
}

TCriterionResult TAutoMathComparer::CompareFloatInRange(TMatchField min, TMatchField max, TMatchField value) {
    TAutoMatchRow& d = DemandSet();
    return AutoMatchRules::CompareFloatInRange(d.Float(min), d.Float(max), OfferSet().Float(value), true);
}

TCriterionResult TAutoMathComparer::CompareFloatNotBelow(TMatchField field) {
    return AutoMatchRules::CompareFloatNotBelow(DemandSet().Float(field), OfferSet().Float(field), true,
                                                true);
}

TCriterionResult TAutoMathComparer::CompareFloatNotAbove(TMatchField field) {
    return AutoMatchRules::CompareFloatNotAbove(DemandSet().Float(field), OfferSet().Float(field), true,
                                                true);
}

// An offer that can be split into parts needs only its min..max range to overlap the demand's.
// Otherwise the offer's min value must fall in the demand's range.
TCriterionResult TAutoMathComparer::CompareParts(TMatchField min, TMatchField max) {
    TAutoMatchRow& d = DemandSet();
    TAutoMatchRow& o = OfferSet();
    if (o.Bool(F::OFFER_PARTS))
        return CompareRangesOverlap(d.Float(min), d.Float(max), o.Float(min), o.Float(max), true);
    return AutoMatchRules::CompareFloatInRange(d.Float(min), d.Float(max), o.Float(min), true);
}

// streetAlone admits id 10 for the classes that list it. Commerce and flat check the street inside
// 37, so 10 raises there.
TCriterionResult TAutoMathComparer::CompareSharedCriterion(int id, bool streetAlone) {
    switch (id) {
    case 1:
        return CompareDeal();
    case 6:
        return CompareRegion();
    case 7:
        return CompareSubregion();
    case 8:
        return CompareCity();
    case 9:
        return CompareLocality();
    case 10:
        if (!streetAlone)
            RaiseUnknownCriterion(id);
        return CompareStreet();
    case 11:
        return CompareDistrict();
    case 12:
        return CompareMetro();
    case 13:
        return CompareGeo();
    case 20:
        return CompareFloatInRange(F::PRICE_FULL_MIN_RUR, F::PRICE_FULL_MAX_RUR, F::PRICE_FULL_RUR);
    case 21:
        return CompareFloatInRange(F::RENT_FULL_MIN_RUR, F::RENT_FULL_MAX_RUR, F::RENT_FULL_RUR);
    case 34:
        return CompareState();
    default:
        RaiseUnknownCriterion(id);
    }
}

// Commerce prices and rents are demand ceilings with 10% tolerance rather than ranges. For 31,
// read errors are charged to the offer side.
TCriterionResult TAutoMatchComparerCommerce::CompareCriterion(int id) {
    switch (id) {
    case 17:
        return CompareParts(F::SQUARE_HOUSE_MIN, F::SQUARE_HOUSE_MAX);
    case 20:
        return CompareFloatNotAbove(F::PRICE_FULL_RUR);
    case 21:
        return CompareFloatNotAbove(F::RENT_FULL_RUR);
    case 30:
        return CompareParts(F::SQUARE_GROUND_M2_MIN, F::SQUARE_GROUND_M2_MAX);
    case 31: {
        const QString d = DemandSet().Text(F::PURPOSE_IDS);
        const QString o = OfferSet().Text(F::PURPOSE_IDS);
        return ReadSide(false, [&] { return CompareListsIntersect(d, o, true); });
    }
    case 32:
        return CompareFloatNotAbove(F::PRICE_M2_RUR);
    case 33:
        return CompareFloatNotAbove(F::RENT_M2_RUR);
    case 37:
        return CompareStreetAndBuilding();
    default:
        return CompareSharedCriterion(id, false);
    }
}

TCriterionResult TAutoMatchComparerFlat::CompareCriterion(int id) {
    TAutoMatchRow& d = DemandSet();
    TAutoMatchRow& o = OfferSet();
    switch (id) {
    case 2:
        // A demand for new buildings needs a new offer, and a demand excluding them rejects one;
        // the two points add.
        return Both(CompareBoolEqual(d.Bool(F::NEW_BUILDING), o.Bool(F::NEW_BUILDING), false),
                    CompareBoolDiffer(d.Bool(F::NOT_NEW_BUILDING), o.Bool(F::NEW_BUILDING)));
    // A demand year of 0 is no wish. A delivered offer passes. Otherwise the offer must be due in
    // an earlier year, or in the same year by the demand's quarter: quarter 3 against quarter 2
    // fails.
    case 3: {
        const qint64 year = d.Int(F::DELIVERY_YEAR);
        if (year <= 0)
            return {true, 0};
        if (o.Bool(F::DELIVERED))
            return {true, 1};
        const qint64 offerYear = o.Int(F::DELIVERY_YEAR);
        if (offerYear < year ||
            (offerYear == year && o.Int(F::DELIVERY_QUARTER) <= d.Int(F::DELIVERY_QUARTER)))
            return {true, 1};
        return {false, 0};
    }
    // Flags 1..5 are the wanted room counts, with 5 also covering larger offers: an offer of 7
    // rooms is checked against flag 5. With a flag ticked, an offer of 0 rooms fails.
    case 4: {
        static constexpr std::array<TMatchField, 5> kRoomFlags = {
            F::ROOM_COUNT_1, F::ROOM_COUNT_2, F::ROOM_COUNT_3, F::ROOM_COUNT_4, F::ROOM_COUNT_5};
        bool any = false;
        for (TMatchField flag : kRoomFlags)
            any = any || d.Bool(flag);
        if (!any)
            return {true, 0};
        const qint64 rooms = o.Int(F::ROOM_COUNT);
        if (rooms >= 1 && d.Bool(kRoomFlags[size_t(qMin<qint64>(rooms, 5) - 1)]))
            return {true, 1};
        return {false, 0};
    }
    case 5:
        return Both(CompareBoolEqual(d.Bool(F::IN_COMMUNAL), o.Bool(F::IN_COMMUNAL), false),
                    CompareBoolDiffer(d.Bool(F::NOT_IN_COMMUNAL), o.Bool(F::IN_COMMUNAL)));
    case 14:
        return CompareIdInList(F::FLAT_TYPE_IDS, F::FLAT_TYPE_ID, true);
    // First the floor ceiling, then the floor rule. The floor's point survives only when the rule
    // passes.
    case 15: {
        const TCriterionResult floor =
            CompareIntNotAbove(d.Int(F::OBJECT_FLOOR), o.Int(F::OBJECT_FLOOR), true);
        if (!floor.Passed)
            return floor;
        const TCriterionResult limit = CompareFloorLimit(d.Int(F::OBJECT_FLOOR_LIMIT_ID),
                                                         o.Int(F::OBJECT_FLOOR), o.Int(F::BUILDING_FLOOR));
        return {limit.Passed, limit.Passed ? floor.Points : 0};
    }
    case 16:
        return CompareIntInRange(d.Int(F::BUILDING_FLOOR_MIN), d.Int(F::BUILDING_FLOOR_MAX),
                                 o.Int(F::BUILDING_FLOOR));
    case 17:
        return CompareFloatInRange(F::SQUARE_HOUSE_MIN, F::SQUARE_HOUSE_MAX, F::SQUARE_HOUSE);
    case 18:
        return CompareFloatInRange(F::SQUARE_LIVING_MIN, F::SQUARE_LIVING_MAX, F::SQUARE_LIVING);
    case 19:
        return CompareFloatInRange(F::SQUARE_KITCHEN_MIN, F::SQUARE_KITCHEN_MAX, F::SQUARE_KITCHEN);
    // A wanted balcony is satisfied by a balcony or a loggia; the loggia is tried only after the
    // balcony check fails.
    case 35: {
        const qint64 want = d.Int(F::BALCONY_WANT_ID);
        const TCriterionResult balcony = CompareWant(want, o.Int(F::BALCONY_COUNT));
        if (balcony.Passed)
            return balcony;
        return CompareWant(want, o.Int(F::LOGGIA_COUNT));
    }
    case 37:
        return CompareStreetAndBuilding();
    default:
        return CompareSharedCriterion(id, false);
    }
}

// House room counts are a demand range read as fractional values.
TCriterionResult TAutoMatchComparerHouse::CompareCriterion(int id) {
    switch (id) {
    case 4:
        return CompareFloatInRange(F::ROOM_COUNT_MIN, F::ROOM_COUNT_MAX, F::ROOM_COUNT);
    case 17:
        return CompareFloatInRange(F::SQUARE_HOUSE_MIN, F::SQUARE_HOUSE_MAX, F::SQUARE_HOUSE);
    case 18:
        return CompareFloatInRange(F::SQUARE_LIVING_MIN, F::SQUARE_LIVING_MAX, F::SQUARE_LIVING);
    case 22:
        return CompareIdInList(F::HOUSE_TYPE_IDS, F::HOUSE_TYPE_ID, true);
    default:
        return CompareSharedCriterion(id, true);
    }
}

TCriterionResult TAutoMatchComparerGarage::CompareCriterion(int id) {
    switch (id) {
    case 23:
        return CompareIdInList(F::GARAGE_TYPE_IDS, F::GARAGE_TYPE_ID, true);
    case 24:
        return CompareIdInList(F::PLACING_TYPE_IDS, F::PLACING_TYPE_ID, true);
    case 25:
        // A point whenever the sizes pass, even when nobody gave them.
        for (TMatchField size : {F::SIZE_X, F::SIZE_Y, F::SIZE_Z})
            if (!CompareFloatNotBelow(size).Passed)
                return {false, 0};
        return {true, 1};
    // Gate height and width must each reach the demand less 10%, and pass with a single point.
    case 26:
        return CompareFloatNotBelow(F::SQUARE);
    case 27:
        for (TMatchField size : {F::GATE_HEIGHT, F::GATE_WIDTH})
            if (!CompareFloatNotBelow(size).Passed)
                return {false, 0};
        return {true, 1};
    case 28:
        return CompareFloatInRange(F::CAR_COUNT_MIN, F::CAR_COUNT_MAX, F::CAR_COUNT);
    default:
        return CompareSharedCriterion(id, true);
    }
}

// Land type and ground area are its own checks; everything else goes to the shared criteria with
// id 10 allowed.
TCriterionResult TAutoMatchComparerLand::CompareCriterion(int id) {
    switch (id) {
    case 29:
        return CompareIdInList(F::LAND_TYPE_IDS, F::LAND_TYPE_ID, true);
    case 30:
        // In square metres, whatever unit each side was entered in.
        return CompareFloatInRange(F::SQUARE_GROUND_M2_MIN, F::SQUARE_GROUND_M2_MAX, F::SQUARE_GROUND_M2);
    default:
        return CompareSharedCriterion(id, true);
    }
}

namespace {

// The order is the order of checking in Score. Commerce and flat use 37 (street with building)
// where the other kinds list 10.
void FillCommerce(TIdList& list) {
    AddCriteria(list, {1, 6, 7, 8, 9, 37, 11, 12, 13, 31, 17, 30, 34, 20, 32, 21, 33});
}

void FillFlat(TIdList& list) {
    AddCriteria(list, {1, 2, 3, 4, 5, 6, 7, 8, 9, 37, 11, 12, 13, 14, 15, 16, 17, 18, 19, 35, 34, 20, 21});
}

void FillHouse(TIdList& list) {
    AddCriteria(list, {1, 6, 7, 8, 9, 10, 11, 12, 13, 22, 4, 17, 18, 34, 20, 21});
}

void FillGarage(TIdList& list) {
    AddCriteria(list, {1, 6, 7, 8, 9, 10, 11, 12, 13, 23, 24, 25, 26, 27, 28, 34, 20, 21});
}

void FillLand(TIdList& list) {
    AddCriteria(list, {1, 6, 7, 8, 9, 10, 11, 12, 13, 29, 30, 34, 20, 21});
}

} // namespace

// Defines FillCriteria for both directions of a kind, so the same criteria apply whichever side is
// the main record.
#define DV_FILL_CRITERIA(Kind)                                                                               \
    void TAutoMatchComparer##Kind##With##Kind##Demand::FillCriteria(TIdList& list) const {                   \
        Fill##Kind(list);                                                                                    \
    }                                                                                                        \
    void TAutoMatchComparer##Kind##DemandWith##Kind::FillCriteria(TIdList& list) const {                     \
        Fill##Kind(list);                                                                                    \
    }

DV_FILL_CRITERIA(Commerce)
DV_FILL_CRITERIA(Flat)
DV_FILL_CRITERIA(House)
DV_FILL_CRITERIA(Garage)
DV_FILL_CRITERIA(Land)

#undef DV_FILL_CRITERIA

std::unique_ptr<TAutoMathComparer> CreateAutoMatchComparer(TAutoMatchRow& main, TAutoMatchRow& counterpart,
                                                           DataClass dataClass,
                                                           const TReferenceList* references,
                                                           DataClass matchClass) {
    // Only estate classes from DC_COMMERCE to DC_LAND_DEMAND are served. The match class must be
    // the record's estate or private-advert counterpart; anything else throws.
    const bool estate = dataClass >= DC_COMMERCE && dataClass <= DC_LAND_DEMAND;
    if (estate &&
        (matchClass == GetEstateMatchDataClass(dataClass) || matchClass == GetOwnMatchDataClass(dataClass))) {
        switch (dataClass) {
        case DC_COMMERCE:
            return std::make_unique<TAutoMatchComparerCommerceWithCommerceDemand>(main, references,
                                                                                  counterpart);
        case DC_COMMERCE_DEMAND:
            return std::make_unique<TAutoMatchComparerCommerceDemandWithCommerce>(main, references,
                                                                                  counterpart);
        case DC_FLAT:
            return std::make_unique<TAutoMatchComparerFlatWithFlatDemand>(main, references, counterpart);
        case DC_FLAT_DEMAND:
            return std::make_unique<TAutoMatchComparerFlatDemandWithFlat>(main, references, counterpart);
        case DC_HOUSE:
            return std::make_unique<TAutoMatchComparerHouseWithHouseDemand>(main, references, counterpart);
        case DC_HOUSE_DEMAND:
            return std::make_unique<TAutoMatchComparerHouseDemandWithHouse>(main, references, counterpart);
        case DC_GARAGE:
            return std::make_unique<TAutoMatchComparerGarageWithGarageDemand>(main, references, counterpart);
        case DC_GARAGE_DEMAND:
            return std::make_unique<TAutoMatchComparerGarageDemandWithGarage>(main, references, counterpart);
        case DC_LAND:
            return std::make_unique<TAutoMatchComparerLandWithLandDemand>(main, references, counterpart);
        case DC_LAND_DEMAND:
            return std::make_unique<TAutoMatchComparerLandDemandWithLand>(main, references, counterpart);
        default:
            break;
        }
    }
    throw EInvalidArgument(
        QStringLiteral("Не найден TAutoMathComparer для DC=%1 MDC=%2").arg(dataClass).arg(matchClass));
}
