/*
 * Builds, for one source class and one match source, the list of conditions by which a candidate
 * is compared with the source object. CreateFactory picks a factory from the kind of the source
 * class, the match source and the match class; Build then creates rule helpers over the new list
 * and the object's parameters, lets AddConditions append the rules in a fixed order, and frees the
 * helpers again. Each rule pairs a candidate column with a value taken from the object's
 * parameters and wraps it in a condition; the Make helpers build these parts and join conditions
 * with Or and And.
 */
#include "matching/ConditionFactories.h"

#include "core/data/References.h"
#include "matching/AutoMatchSource.h"
#include "platform/Exceptions.h"

namespace {

// Areas and money widen by a tenth; counts, floors and ids match exactly.
constexpr double kTolerance = 0.1;

// An empty source means the parameter has the column's own name; so MakeIdParam("REGION_ID") reads
// parameter REGION_ID, while MakeIdParam("m.CITY_ID", "CITY_ID") reads CITY_ID. The result refers
// to one of the arguments, so it is used only within the calling expression.
const QString& orSelf(const QString& source, const QString& column) {
    return source.isEmpty() ? column : source;
}

// The area of a private land advert is kept in сотки (area unit 1178); the demand wishes
// square metres.
const QString kOwnLandSquareM2 = QStringLiteral("CALC_TO_M2(SQUARE_GROUND, 1178)");

} // namespace

// Makers ----------------------------------------------------------------------------

std::unique_ptr<TConditionParamBoolean> TConditionListHelper::MakeBoolParam(const QString& column,
                                                                            const QString& source) const {
    // Each param maker keeps the column as given and takes the object's value from the parameter
    // list when the condition is made, converted to the type its condition compares.
    return std::make_unique<TConditionParamBoolean>(column, Param(orSelf(source, column)).AsBoolean());
}

std::unique_ptr<TConditionParamNumber> TConditionListHelper::MakeNumberParam(const QString& column,
                                                                             const QString& source) const {
    return std::make_unique<TConditionParamNumber>(column, Param(orSelf(source, column)).AsFloat());
}

std::unique_ptr<TConditionParamId> TConditionListHelper::MakeIdParam(const QString& column,
                                                                     const QString& source) const {
    return std::make_unique<TConditionParamId>(column, Param(orSelf(source, column)).AsInteger());
}

std::unique_ptr<TConditionParamIds> TConditionListHelper::MakeIdsParam(const QString& column,
                                                                       const QString& source) const {
    // The ids value is passed as it stands, with no conversion.
    return std::make_unique<TConditionParamIds>(column, Param(orSelf(source, column)).Value);
}

std::unique_ptr<TConditionParamValueByRange>
TConditionListHelper::MakeValueByRangeParam(const QString& column, const QString& min,
                                            const QString& max) const {
    // Unlike the other makers, min and max have no fallback and must both name parameters;
    // AddPartsRule passes its min column both as the value column and as the min parameter.
    return std::make_unique<TConditionParamValueByRange>(column, Param(min).AsFloat(), Param(max).AsFloat());
}

std::unique_ptr<TConditionParamCrossingRange>
TConditionListHelper::MakeCrossingRangeParam(const QString& minColumn, const QString& maxColumn,
                                             const QString& min, const QString& max) const {
    // Both bounds fall back to their column names, so MakeCrossingRangeParam("SQUARE_HOUSE_MIN",
    // "SQUARE_HOUSE_MAX") reads the parameters SQUARE_HOUSE_MIN and SQUARE_HOUSE_MAX.
    return std::make_unique<TConditionParamCrossingRange>(minColumn, maxColumn,
                                                          Param(orSelf(min, minColumn)).AsFloat(),
                                                          Param(orSelf(max, maxColumn)).AsFloat());
}

TConditionPtr TConditionListHelper::MakeEqual(std::unique_ptr<TConditionParamSimple> param, bool allowEmpty) {
    return std::make_unique<TEqualCondition>(std::move(param), allowEmpty);
}

TConditionPtr TConditionListHelper::MakeNotEqual(std::unique_ptr<TConditionParamBoolean> param,
                                                 bool allowEmpty) {
    return std::make_unique<TNotEqualCondition>(std::move(param), allowEmpty);
}

TConditionPtr TConditionListHelper::MakeSmaller(std::unique_ptr<TConditionParamNumber> param, bool allowEmpty,
                                                double tolerance) {
    return std::make_unique<TSmallerInObjectCondition>(std::move(param), allowEmpty, tolerance);
}

TConditionPtr TConditionListHelper::MakeBigger(std::unique_ptr<TConditionParamNumber> param, bool allowEmpty,
                                               double tolerance) {
    return std::make_unique<TBiggerInObjectCondition>(std::move(param), allowEmpty, tolerance);
}

TConditionPtr TConditionListHelper::MakeEqualIdByIds(std::unique_ptr<TConditionParamIds> param,
                                                     bool allowEmpty) {
    return std::make_unique<TEqualIdByIdsCondition>(std::move(param), allowEmpty);
}

TConditionPtr TConditionListHelper::MakeEqualIdStrByIds(std::unique_ptr<TConditionParamIds> param,
                                                        bool allowEmpty) {
    return std::make_unique<TEqualIdStrByIdsCondition>(std::move(param), allowEmpty);
}

TConditionPtr TConditionListHelper::MakeEqualIdsByIds(std::unique_ptr<TConditionParamIds> param,
                                                      bool allowEmpty) {
    return std::make_unique<TEqualIdsByIdsCondition>(std::move(param), allowEmpty);
}

TConditionPtr TConditionListHelper::MakeValueByRange(std::unique_ptr<TConditionParamValueByRange> param,
                                                     double tolerance) {
    return std::make_unique<TValueByRangeCondition>(std::move(param), tolerance);
}

TConditionPtr TConditionListHelper::MakeCrossingRange(std::unique_ptr<TConditionParamCrossingRange> param,
                                                      bool allowEmpty, double tolerance) {
    return std::make_unique<TCrossingRangeCondition>(std::move(param), allowEmpty, tolerance);
}

TConditionPtr TConditionListHelper::MakeWant(std::unique_ptr<TConditionParamId> param) {
    return std::make_unique<TWantCondition>(std::move(param));
}

TConditionPtr TConditionListHelper::MakeStringByIds(std::unique_ptr<TConditionParamIds> param, int keyId,
                                                    int referenceKind, int field) {
    return std::make_unique<TStringByIdsCondition>(std::move(param), keyId, referenceKind, field);
}

// Or and And take exactly two children, moved into the composite; deeper trees are made by nesting
// calls, as AddPartsRule does.
TConditionPtr TConditionListHelper::MakeOr(TConditionPtr a, TConditionPtr b) {
    std::vector<TConditionPtr> children;
    children.push_back(std::move(a));
    children.push_back(std::move(b));
    return std::make_unique<TOrCompositeCondition>(std::move(children));
}

TConditionPtr TConditionListHelper::MakeAnd(TConditionPtr a, TConditionPtr b) {
    std::vector<TConditionPtr> children;
    children.push_back(std::move(a));
    children.push_back(std::move(b));
    return std::make_unique<TAndCompositeCondition>(std::move(children));
}

// Rules -----------------------------------------------------------------------------

void TConditionListHelperEstate::AddActiveRule() {
    // Either the sale flag or the rent flag of the candidate must equal the object's; an empty
    // value satisfies neither branch.
    Add(MakeOr(MakeEqual(MakeBoolParam(QStringLiteral("ACTIVE_SALE")), false),
               MakeEqual(MakeBoolParam(QStringLiteral("ACTIVE_RENT")), false)));
}

void TConditionListHelperEstate::AddStateRule() {
    // The candidate's joined r_state.NPP is compared with the object's STATE_NPP by
    // TStateCondition.
    Add(std::make_unique<TStateCondition>(
        MakeNumberParam(QStringLiteral("r_state.NPP"), QStringLiteral("STATE_NPP"))));
}

void TConditionListHelperLocation::AddRegionRule() {
    Add(MakeEqual(MakeIdParam(QStringLiteral("REGION_ID")), false));
}

void TConditionListHelperLocation::AddCityRule() {
    // The column carries the m. qualifier of the query while the parameter keeps the plain name
    // CITY_ID.
    Add(MakeEqual(MakeIdParam(QStringLiteral("m.CITY_ID"), QStringLiteral("CITY_ID")), false));
}

void TConditionListHelperLocation::AddBuildingNumRule() {
    // The building number is taken as an integer and the corpus as it stands, both in one
    // parameter.
    Add(std::make_unique<TBuildingNumCondition>(std::make_unique<TConditionParamBuildingNum>(
        Param(QStringLiteral("BUILDING_NUM")).AsInteger(), Param(QStringLiteral("CORPUS")).Value)));
}

void TConditionListHelperLocation::AddSubregionRule() {
    // The candidate's single SUBREGION_ID must be among the object's SUBREGION_IDS; empty is not
    // allowed.
    Add(MakeEqualIdByIds(MakeIdsParam(QStringLiteral("SUBREGION_ID"), QStringLiteral("SUBREGION_IDS")),
                         false));
}

void TConditionListHelperLocation::AddLocationRule() {
    // A location matches by id, LOCATION_ID among LOCATION_IDS, or by name: LOCATION_NAME is
    // tested against the listed ids through the Localities reference, field rfEXTRA_4, keyed by
    // the object's REGION_ID.
    Add(MakeOr(
        MakeEqualIdByIds(MakeIdsParam(QStringLiteral("LOCATION_ID"), QStringLiteral("LOCATION_IDS")), false),
        MakeStringByIds(MakeIdsParam(QStringLiteral("LOCATION_NAME"), QStringLiteral("LOCATION_IDS")),
                        Param(QStringLiteral("REGION_ID")).AsInteger(), RefKind::Localities, rfEXTRA_4)));
}

void TConditionListHelperLocation::AddStreetRule() {
    // Streets follow the same shape as locations, but the name test uses the Streets reference,
    // field rfVAL, keyed by the object's CITY_ID.
    Add(MakeOr(
        MakeEqualIdByIds(MakeIdsParam(QStringLiteral("STREET_ID"), QStringLiteral("STREET_IDS")), false),
        MakeStringByIds(MakeIdsParam(QStringLiteral("STREET_NAME"), QStringLiteral("STREET_IDS")),
                        Param(QStringLiteral("CITY_ID")).AsInteger(), RefKind::Streets, rfVAL)));
}

void TConditionListHelperLocation::AddMetroRule() {
    Add(MakeEqualIdByIds(MakeIdsParam(QStringLiteral("METRO_ID"), QStringLiteral("METRO_IDS")), false));
}

void TConditionListHelperLocation::AddGeoRule() {
    // The object's GEO_COORDINATES is passed as it stands to the geo-point condition.
    Add(std::make_unique<TGeoPointCondition>(
        std::make_unique<TConditionParamGeoCoordinates>(Param(QStringLiteral("GEO_COORDINATES")).Value)));
}

void TConditionListHelperLocationOfferEstate::AddDistrictRule() {
    Add(MakeEqualIdByIds(MakeIdsParam(QStringLiteral("DISTRICT_ID"), QStringLiteral("DISTRICT_IDS")), false));
}

void TConditionListHelperLocationOfferOwn::AddOwnDistrictRule() {
    // Own adverts carry districts as a list, so DISTRICT_IDS names both the column and the
    // parameter and the string form of the ids test is used; estate offers compare a single
    // DISTRICT_ID instead.
    Add(MakeEqualIdStrByIds(MakeIdsParam(QStringLiteral("DISTRICT_IDS")), false));
}

void TConditionListHelperOffer::AddSquareHouseRule() {
    // The candidate's area must lie in the object's min..max range, widened by kTolerance.
    Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("SQUARE_HOUSE"),
                                               QStringLiteral("SQUARE_HOUSE_MIN"),
                                               QStringLiteral("SQUARE_HOUSE_MAX")),
                         kTolerance));
}

void TConditionListHelperOffer::AddSquareLivingRule() {
    Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("SQUARE_LIVING"),
                                               QStringLiteral("SQUARE_LIVING_MIN"),
                                               QStringLiteral("SQUARE_LIVING_MAX")),
                         kTolerance));
}

void TConditionListHelperOffer::AddSquareKitchenRule() {
    Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("SQUARE_KITCHEN"),
                                               QStringLiteral("SQUARE_KITCHEN_MIN"),
                                               QStringLiteral("SQUARE_KITCHEN_MAX")),
                         kTolerance));
}

void TConditionListHelperOfferEstate::AddPriceRule() {
    // The price range is added only when the object has ACTIVE_SALE; an object with only
    // ACTIVE_RENT gets no price rule at all, and its rent is tested by AddRentRule alone.
    if (Param(QStringLiteral("ACTIVE_SALE")).AsBoolean())
        Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("PRICE_FULL_RUR"),
                                                   QStringLiteral("PRICE_FULL_MIN_RUR"),
                                                   QStringLiteral("PRICE_FULL_MAX_RUR")),
                             kTolerance));
}

void TConditionListHelperOfferEstate::AddRentRule() {
    if (Param(QStringLiteral("ACTIVE_RENT")).AsBoolean())
        Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("RENT_FULL_RUR"),
                                                   QStringLiteral("RENT_FULL_MIN_RUR"),
                                                   QStringLiteral("RENT_FULL_MAX_RUR")),
                             kTolerance));
}

void TConditionListHelperOfferOwn::AddOwnPriceRule() {
    // Own adverts keep their sale price in PRICE, tested against the object's
    // PRICE_FULL_MIN_RUR..PRICE_FULL_MAX_RUR.
    if (Param(QStringLiteral("ACTIVE_SALE")).AsBoolean())
        Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("PRICE"),
                                                   QStringLiteral("PRICE_FULL_MIN_RUR"),
                                                   QStringLiteral("PRICE_FULL_MAX_RUR")),
                             kTolerance));
}

void TConditionListHelperOfferOwn::AddOwnRentRule() {
    // Rent of own adverts is in RENT, again only when the object has ACTIVE_RENT.
    if (Param(QStringLiteral("ACTIVE_RENT")).AsBoolean())
        Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("RENT"),
                                                   QStringLiteral("RENT_FULL_MIN_RUR"),
                                                   QStringLiteral("RENT_FULL_MAX_RUR")),
                             kTolerance));
}

void TConditionListHelperOwn::AddOwnOperationRule() {
    // The candidate's OPERATION_ID is tested twice, against the object's ACTIVE_SALE for the sale
    // condition and against ACTIVE_RENT for the rent condition; either one suffices.
    Add(MakeOr(std::make_unique<TOwnSaleCondition>(
                   MakeBoolParam(QStringLiteral("OPERATION_ID"), QStringLiteral("ACTIVE_SALE"))),
               std::make_unique<TOwnRentCondition>(
                   MakeBoolParam(QStringLiteral("OPERATION_ID"), QStringLiteral("ACTIVE_RENT")))));
}

void TConditionListHelperFlat::AddNewBuildingRule() {
    // Two separate rules, both allowing empty: NEW_BUILDING must equal the object's NEW_BUILDING,
    // and must differ from the object's NOT_NEW_BUILDING.
    Add(MakeEqual(MakeBoolParam(QStringLiteral("NEW_BUILDING")), true));
    Add(MakeNotEqual(MakeBoolParam(QStringLiteral("NEW_BUILDING"), QStringLiteral("NOT_NEW_BUILDING")),
                     true));
}

void TConditionListHelperFlat::AddCommunalRule() {
    Add(MakeEqual(MakeBoolParam(QStringLiteral("IN_COMMUNAL")), true));
    // The same pair of rules as for new buildings, on IN_COMMUNAL and NOT_IN_COMMUNAL.
    Add(MakeNotEqual(MakeBoolParam(QStringLiteral("IN_COMMUNAL"), QStringLiteral("NOT_IN_COMMUNAL")), true));
}

void TConditionListHelperFlat::AddDeliveryRule() {
    // Year and quarter are read as integers into one delivery parameter.
    Add(std::make_unique<TObjectDeliveryCondition>(
        std::make_unique<TConditionParamDelivery>(Param(QStringLiteral("DELIVERY_YEAR")).AsInteger(),
                                                  Param(QStringLiteral("DELIVERY_QUARTER")).AsInteger())));
}

void TConditionListHelperFlat::AddRoomSetRule() {
    // rooms[i] comes from ROOM_COUNT_{i+1}; an object with ROOM_COUNT_2 and ROOM_COUNT_3 true
    // gives {false, true, true, false, false}, and the candidate's ROOM_COUNT is tested against
    // that set.
    std::array<bool, 5> rooms{};
    for (size_t i = 0; i < rooms.size(); ++i)
        rooms[i] = Param(QStringLiteral("ROOM_COUNT_%1").arg(i + 1)).AsBoolean();
    Add(std::make_unique<TRoomCountByRoomEnumCondition>(
        std::make_unique<TConditionParamRoomEnum>(QStringLiteral("ROOM_COUNT"), rooms)));
}

void TConditionListHelperFlat::AddFlatTypeRule() {
    Add(MakeEqualIdByIds(MakeIdsParam(QStringLiteral("FLAT_TYPE_ID"), QStringLiteral("FLAT_TYPE_IDS")),
                         true));
}

void TConditionListHelperFlat::AddObjectFloorRule() {
    // Tolerance 0: floors are compared exactly; an empty value is allowed.
    Add(MakeSmaller(MakeNumberParam(QStringLiteral("OBJECT_FLOOR")), true, 0));
}

void TConditionListHelperFlat::AddFloorLimitRule() {
    // The candidate's OBJECT_FLOOR is tested with the object's OBJECT_FLOOR_LIMIT_ID read as an
    // integer.
    Add(std::make_unique<TObjectFloorLimitCondition>(
        MakeIdParam(QStringLiteral("OBJECT_FLOOR"), QStringLiteral("OBJECT_FLOOR_LIMIT_ID"))));
}

void TConditionListHelperFlat::AddBuildingFloorRule() {
    Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("BUILDING_FLOOR"),
                                               QStringLiteral("BUILDING_FLOOR_MIN"),
                                               QStringLiteral("BUILDING_FLOOR_MAX")),
                         0));
}

void TConditionListHelperFlat::AddBalconyRule() {
    // Both counts are tested against the same BALCONY_WANT_ID; either balconies or loggias may
    // satisfy it.
    Add(MakeOr(MakeWant(MakeIdParam(QStringLiteral("BALCONY_COUNT"), QStringLiteral("BALCONY_WANT_ID"))),
               MakeWant(MakeIdParam(QStringLiteral("LOGGIA_COUNT"), QStringLiteral("BALCONY_WANT_ID")))));
}

void TConditionListHelperCommerce::AddPurposeRule() {
    // PURPOSE_IDS names both the candidate column and the parameter, so a list is compared with a
    // list.
    Add(MakeEqualIdsByIds(MakeIdsParam(QStringLiteral("PURPOSE_IDS")), true));
}

// An offer sold in parts offers a range of areas that must overlap the wish; an offer sold
// whole keeps its one area in the minimum column.
void TConditionListHelperCommerceEstate::AddPartsRule(const QString& minColumn, const QString& maxColumn) {
    const QString parts = QStringLiteral("OFFER_PARTS");
    // OFFER_PARTS is compared with the literal true, not with a parameter, so the branch depends
    // only on the candidate. A whole offer with SQUARE_HOUSE_MIN 50 against a wish of 45 to 60
    // takes the second branch and tests 50 against that range.
    Add(MakeOr(
        MakeAnd(MakeEqual(std::make_unique<TConditionParamBoolean>(parts, true), false),
                MakeCrossingRange(MakeCrossingRangeParam(minColumn, maxColumn), true, kTolerance)),
        MakeAnd(MakeNotEqual(std::make_unique<TConditionParamBoolean>(parts, true), false),
                MakeValueByRange(MakeValueByRangeParam(minColumn, minColumn, maxColumn), kTolerance))));
}

void TConditionListHelperCommerceEstate::AddCommerceSquareRule() {
    // House area uses the parts rule on SQUARE_HOUSE_MIN and SQUARE_HOUSE_MAX.
    AddPartsRule(QStringLiteral("SQUARE_HOUSE_MIN"), QStringLiteral("SQUARE_HOUSE_MAX"));
}

void TConditionListHelperCommerceEstate::AddCommerceGroundRule() {
    AddPartsRule(QStringLiteral("SQUARE_GROUND_M2_MIN"), QStringLiteral("SQUARE_GROUND_M2_MAX"));
}

void TConditionListHelperCommerceEstate::AddCommercePriceRules() {
    // Each of the four columns is tested against the parameter of the same name, with tolerance
    // and empty allowed.
    for (const char* column : {"PRICE_FULL_RUR", "PRICE_M2_RUR", "RENT_FULL_RUR", "RENT_M2_RUR"})
        Add(MakeSmaller(MakeNumberParam(QLatin1String(column)), true, kTolerance));
}

void TConditionListHelperCommerceOwn::AddCommerceOwnSquareRule() {
    Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("SQUARE_HOUSE"),
                                               QStringLiteral("SQUARE_HOUSE_MIN"),
                                               QStringLiteral("SQUARE_HOUSE_MAX")),
                         kTolerance));
}

void TConditionListHelperCommerceOwn::AddCommerceOwnPriceRules() {
    // Each pair maps the own-advert column, on the left, to the object's parameter, on the right.
    const std::pair<const char*, const char*> columns[] = {{"PRICE", "PRICE_FULL_RUR"},
                                                           {"PRICE_M2", "PRICE_M2_RUR"},
                                                           {"RENT", "RENT_FULL_RUR"},
                                                           {"RENT_M2", "RENT_M2_RUR"}};
    for (const auto& [column, source] : columns)
        Add(MakeSmaller(MakeNumberParam(QLatin1String(column), QLatin1String(source)), true, kTolerance));
}

void TConditionListHelperHouse::AddHouseTypeRule() {
    Add(MakeEqualIdByIds(MakeIdsParam(QStringLiteral("HOUSE_TYPE_ID"), QStringLiteral("HOUSE_TYPE_IDS")),
                         true));
}

void TConditionListHelperHouse::AddHouseRoomsRule() {
    Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("ROOM_COUNT"), QStringLiteral("ROOM_COUNT_MIN"),
                                               QStringLiteral("ROOM_COUNT_MAX")),
                         0));
}

void TConditionListHelperGarage::AddGarageTypeRule() {
    Add(MakeEqualIdByIds(MakeIdsParam(QStringLiteral("GARAGE_TYPE_ID"), QStringLiteral("GARAGE_TYPE_IDS")),
                         true));
}

void TConditionListHelperGarage::AddPlacingTypeRule() {
    Add(MakeEqualIdByIds(MakeIdsParam(QStringLiteral("PLACING_TYPE_ID"), QStringLiteral("PLACING_TYPE_IDS")),
                         true));
}

void TConditionListHelperGarage::AddGarageSizeRule() {
    // Each of the three sizes of the candidate is tested by the bigger-in-object condition against
    // the same-named parameter.
    for (const char* column : {"SIZE_X", "SIZE_Y", "SIZE_Z"})
        Add(MakeBigger(MakeNumberParam(QLatin1String(column)), true, kTolerance));
}

void TConditionListHelperGarage::AddGarageSquareRule() {
    Add(MakeBigger(MakeNumberParam(QStringLiteral("SQUARE")), true, kTolerance));
}

void TConditionListHelperGarage::AddGateRule() {
    Add(MakeBigger(MakeNumberParam(QStringLiteral("GATE_HEIGHT")), true, kTolerance));
    Add(MakeBigger(MakeNumberParam(QStringLiteral("GATE_WIDTH")), true, kTolerance));
}

void TConditionListHelperGarage::AddCarCountRule() {
    // Car counts, like floors and rooms, use tolerance 0.
    Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("CAR_COUNT"), QStringLiteral("CAR_COUNT_MIN"),
                                               QStringLiteral("CAR_COUNT_MAX")),
                         0));
}

void TConditionListHelperLand::AddLandTypeRule() {
    Add(MakeEqualIdByIds(MakeIdsParam(QStringLiteral("LAND_TYPE_ID"), QStringLiteral("LAND_TYPE_IDS")),
                         true));
}

void TConditionListHelperLandEstate::AddLandSquareRule() {
    Add(MakeValueByRange(MakeValueByRangeParam(QStringLiteral("SQUARE_GROUND_M2"),
                                               QStringLiteral("SQUARE_GROUND_M2_MIN"),
                                               QStringLiteral("SQUARE_GROUND_M2_MAX")),
                         kTolerance));
}

void TConditionListHelperLandOwn::AddLandOwnSquareRule() {
    // The value column here is the SQL expression kOwnLandSquareM2 rather than a plain column, so
    // the range test sees square metres.
    Add(MakeValueByRange(MakeValueByRangeParam(kOwnLandSquareM2, QStringLiteral("SQUARE_GROUND_M2_MIN"),
                                               QStringLiteral("SQUARE_GROUND_M2_MAX")),
                         kTolerance));
}

// Factories -------------------------------------------------------------------------

std::unique_ptr<TAutoMatchCompareConditionList>
TConditionListFactoryCustom::Build(const TObjectParamList& params) {
    // The list takes the factory's direction; m_list and m_params are set before any helper is
    // created, since the helpers are made over them.
    auto list = std::make_unique<TAutoMatchCompareConditionList>(m_direction);
    m_list = list.get();
    m_params = &params;
    // The guard runs when Build leaves, also when a rule throws, so the helpers are freed and both
    // pointers cleared, and the factory can build again.
    struct Cleanup {
        TConditionListFactoryCustom& factory;
        ~Cleanup() {
            factory.FreeHelpers();
            factory.m_list = nullptr;
            factory.m_params = nullptr;
        }
    } cleanup{*this};
    // CreateHelpers must come first, as AddConditions calls through the helper pointers it sets.
    CreateHelpers();
    AddConditions();
    return list;
}

std::unique_ptr<TConditionListFactoryCustom>
TConditionListFactoryCustom::CreateFactory(DataClass sourceDataClass, DataClass matchDataClass,
                                           int matchSource) {
    // Only kinds 1 and 2 have a direction: kind 1 gives 1, kind 2 gives 0; any other kind throws
    // before the match source is looked at.
    const int kind = GetDataClassKind(sourceDataClass);
    if (kind != 1 && kind != 2)
        throw EInvalidArgument(QStringLiteral("Невозможно определить направление сравнения для DataClass=%1")
                                   .arg(sourceDataClass));
    const quint8 direction = kind == 1 ? 1 : 0;
    // The error is only made when one of the inner switches finds no factory for the match class.
    const auto noFactory = [matchDataClass]() {
        return EInvalidArgument(
            QStringLiteral("Не найден ConditionListFactory для MatchDataClass=%1").arg(matchDataClass));
    };

    switch (matchSource) {
    // The sources read from stored matches get the null factory whatever the classes.
    case msInWork:
    case msSpam:
    case msNotApplicable:
        return std::make_unique<TConditionListFactoryNull>(direction);
    case msMine:
    case msMyAgency:
    case msMultilisting:
        // For the live sources an offer class gets its kind factory, and a demand class the null
        // factory.
        switch (matchDataClass) {
        case DC_COMMERCE:
            return std::make_unique<TConditionListFactoryCommerce>(direction);
        case DC_FLAT:
            return std::make_unique<TConditionListFactoryFlat>(direction);
        case DC_HOUSE:
            return std::make_unique<TConditionListFactoryHouse>(direction);
        case DC_GARAGE:
            return std::make_unique<TConditionListFactoryGarage>(direction);
        case DC_LAND:
            return std::make_unique<TConditionListFactoryLand>(direction);
        case DC_COMMERCE_DEMAND:
        case DC_FLAT_DEMAND:
        case DC_HOUSE_DEMAND:
        case DC_GARAGE_DEMAND:
        case DC_LAND_DEMAND:
            return std::make_unique<TConditionListFactoryNull>(direction);
        default:
            throw noFactory();
        }
    case msPrivate:
    case msIntermediaries:
    case msAgencies:
        // Private adverts are offered only to a source of kind 2; a source of kind 1 gets the null
        // factory here.
        if (kind == 1)
            return std::make_unique<TConditionListFactoryNull>(direction);
        switch (matchDataClass) {
        case DC_OWN_COMMERCE:
            return std::make_unique<TConditionListFactoryOwnCommerce>(direction);
        case DC_OWN_FLAT:
            return std::make_unique<TConditionListFactoryOwnFlat>(direction);
        case DC_OWN_HOUSE:
            return std::make_unique<TConditionListFactoryOwnHouse>(direction);
        case DC_OWN_GARAGE:
            return std::make_unique<TConditionListFactoryOwnGarage>(direction);
        case DC_OWN_LAND:
            return std::make_unique<TConditionListFactoryOwnLand>(direction);
        default:
            throw noFactory();
        }
    // Any other match source code throws.
    default:
        throw EInvalidArgument(
            QStringLiteral("Не найден ConditionListFactory для MatchSource=%1").arg(matchSource));
    }
}

void TConditionListFactoryEstateOffer::CreateHelpers() {
    // The three common helpers are all made over the same list and parameters.
    m_estate = std::make_unique<TConditionListHelperEstate>(*m_list, *m_params);
    m_location = std::make_unique<TConditionListHelperLocationOfferEstate>(*m_list, *m_params);
    m_offer = std::make_unique<TConditionListHelperOfferEstate>(*m_list, *m_params);
}

void TConditionListFactoryEstateOffer::FreeHelpers() {
    m_estate.reset();
    m_location.reset();
    m_offer.reset();
}

void TConditionListFactoryOwnOffer::CreateHelpers() {
    m_own = std::make_unique<TConditionListHelperOwn>(*m_list, *m_params);
    m_location = std::make_unique<TConditionListHelperLocationOfferOwn>(*m_list, *m_params);
    m_offer = std::make_unique<TConditionListHelperOfferOwn>(*m_list, *m_params);
}

void TConditionListFactoryOwnOffer::FreeHelpers() {
    m_own.reset();
    m_location.reset();
    m_offer.reset();
}

// The kind factories add their own rule class to the common ones.
#define DV_KIND_HELPERS(Factory, Base, Helper)                                                               \
    void Factory::CreateHelpers() {                                                                          \
        Base::CreateHelpers();                                                                               \
        m_kind = std::make_unique<Helper>(*m_list, *m_params);                                               \
    }                                                                                                        \
    void Factory::FreeHelpers() {                                                                            \
        m_kind.reset();                                                                                      \
        Base::FreeHelpers();                                                                                 \
    }

// Each generated CreateHelpers runs the base first and then makes m_kind; FreeHelpers frees m_kind
// before the base. The own flat, house and garage factories reuse the estate rule classes, while
// commerce and land have own-advert variants.
DV_KIND_HELPERS(TConditionListFactoryCommerce, TConditionListFactoryEstateOffer,
                TConditionListHelperCommerceEstate)
DV_KIND_HELPERS(TConditionListFactoryFlat, TConditionListFactoryEstateOffer, TConditionListHelperFlat)
DV_KIND_HELPERS(TConditionListFactoryHouse, TConditionListFactoryEstateOffer, TConditionListHelperHouse)
DV_KIND_HELPERS(TConditionListFactoryGarage, TConditionListFactoryEstateOffer, TConditionListHelperGarage)
DV_KIND_HELPERS(TConditionListFactoryLand, TConditionListFactoryEstateOffer, TConditionListHelperLandEstate)
DV_KIND_HELPERS(TConditionListFactoryOwnCommerce, TConditionListFactoryOwnOffer,
                TConditionListHelperCommerceOwn)
DV_KIND_HELPERS(TConditionListFactoryOwnFlat, TConditionListFactoryOwnOffer, TConditionListHelperFlat)
DV_KIND_HELPERS(TConditionListFactoryOwnHouse, TConditionListFactoryOwnOffer, TConditionListHelperHouse)
DV_KIND_HELPERS(TConditionListFactoryOwnGarage, TConditionListFactoryOwnOffer, TConditionListHelperGarage)
DV_KIND_HELPERS(TConditionListFactoryOwnLand, TConditionListFactoryOwnOffer, TConditionListHelperLandOwn)

#undef DV_KIND_HELPERS

void TConditionListFactoryCommerce::AddConditions() {
    // Commerce has no separate sale or rent range; its prices are tested by AddCommercePriceRules,
    // added last.
    m_estate->AddActiveRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddBuildingNumRule();
    m_location->AddDistrictRule();
    m_location->AddMetroRule();
    m_location->AddGeoRule();
    m_kind->AddPurposeRule();
    m_kind->AddCommerceSquareRule();
    m_kind->AddCommerceGroundRule();
    m_estate->AddStateRule();
    m_kind->AddCommercePriceRules();
}

// The flat list is the longest: delivery, balcony and state rules appear here but not in the
// own-flat list.
void TConditionListFactoryFlat::AddConditions() {
    m_estate->AddActiveRule();
    m_kind->AddNewBuildingRule();
    m_kind->AddCommunalRule();
    m_kind->AddDeliveryRule();
    m_kind->AddRoomSetRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddBuildingNumRule();
    m_location->AddDistrictRule();
    m_location->AddMetroRule();
    m_location->AddGeoRule();
    m_kind->AddFlatTypeRule();
    m_kind->AddObjectFloorRule();
    m_kind->AddFloorLimitRule();
    m_kind->AddBuildingFloorRule();
    m_offer->AddSquareHouseRule();
    m_offer->AddSquareLivingRule();
    m_offer->AddSquareKitchenRule();
    m_kind->AddBalconyRule();
    m_estate->AddStateRule();
    m_offer->AddPriceRule();
    m_offer->AddRentRule();
}

void TConditionListFactoryHouse::AddConditions() {
    // Houses have no building-number rule, unlike flats and commerce.
    m_estate->AddActiveRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddDistrictRule();
    m_location->AddMetroRule();
    m_location->AddGeoRule();
    m_kind->AddHouseTypeRule();
    m_kind->AddHouseRoomsRule();
    m_offer->AddSquareHouseRule();
    m_offer->AddSquareLivingRule();
    m_estate->AddStateRule();
    m_offer->AddPriceRule();
    m_offer->AddRentRule();
}

void TConditionListFactoryGarage::AddConditions() {
    // Garages test type, placing, sizes, square, gates and car count before state and price.
    m_estate->AddActiveRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddDistrictRule();
    m_location->AddMetroRule();
    m_location->AddGeoRule();
    m_kind->AddGarageTypeRule();
    m_kind->AddPlacingTypeRule();
    m_kind->AddGarageSizeRule();
    m_kind->AddGarageSquareRule();
    m_kind->AddGateRule();
    m_kind->AddCarCountRule();
    m_estate->AddStateRule();
    m_offer->AddPriceRule();
    m_offer->AddRentRule();
}

void TConditionListFactoryLand::AddConditions() {
    m_estate->AddActiveRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddDistrictRule();
    m_location->AddMetroRule();
    m_location->AddGeoRule();
    m_kind->AddLandTypeRule();
    // The land area of an estate offer is tested in square metres as stored.
    m_kind->AddLandSquareRule();
    m_estate->AddStateRule();
    m_offer->AddPriceRule();
    m_offer->AddRentRule();
}

void TConditionListFactoryOwnCommerce::AddConditions() {
    // Own-advert lists start with the operation rule instead of the active rule and have neither
    // metro nor state rules.
    m_own->AddOwnOperationRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddBuildingNumRule();
    m_location->AddOwnDistrictRule();
    m_location->AddGeoRule();
    m_kind->AddPurposeRule();
    m_kind->AddCommerceOwnSquareRule();
    m_kind->AddCommerceOwnPriceRules();
}

void TConditionListFactoryOwnFlat::AddConditions() {
    m_own->AddOwnOperationRule();
    m_kind->AddNewBuildingRule();
    m_kind->AddCommunalRule();
    m_kind->AddRoomSetRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddBuildingNumRule();
    m_location->AddOwnDistrictRule();
    m_location->AddGeoRule();
    m_kind->AddFlatTypeRule();
    m_kind->AddObjectFloorRule();
    m_kind->AddFloorLimitRule();
    m_kind->AddBuildingFloorRule();
    m_offer->AddSquareHouseRule();
    m_offer->AddSquareLivingRule();
    m_offer->AddSquareKitchenRule();
    m_offer->AddOwnPriceRule();
    m_offer->AddOwnRentRule();
}

void TConditionListFactoryOwnHouse::AddConditions() {
    m_own->AddOwnOperationRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddOwnDistrictRule();
    m_location->AddGeoRule();
    m_kind->AddHouseRoomsRule();
    m_offer->AddSquareHouseRule();
    m_offer->AddSquareLivingRule();
    m_offer->AddOwnPriceRule();
    m_offer->AddOwnRentRule();
}

// The own-garage list adds no kind rules, though m_kind is created for it.
void TConditionListFactoryOwnGarage::AddConditions() {
    m_own->AddOwnOperationRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddOwnDistrictRule();
    m_location->AddGeoRule();
    m_offer->AddOwnPriceRule();
    m_offer->AddOwnRentRule();
}

void TConditionListFactoryOwnLand::AddConditions() {
    m_own->AddOwnOperationRule();
    m_location->AddRegionRule();
    m_location->AddSubregionRule();
    m_location->AddCityRule();
    m_location->AddLocationRule();
    m_location->AddStreetRule();
    m_location->AddOwnDistrictRule();
    m_location->AddGeoRule();
    // The own land area is converted to square metres before the range test.
    m_kind->AddLandOwnSquareRule();
    m_offer->AddOwnPriceRule();
    m_offer->AddOwnRentRule();
}
