/*
 * Declares the rules that turn a source object's parameters into match conditions, and the
 * factories that run them for each counterpart kind. Each rule helper binds by reference to one
 * condition list and one parameter list, reads source values through Param, builds parameter
 * objects and conditions with the protected makers, and appends them with Add. A factory keeps its
 * list and parameters only while Build runs and works through three hooks: CreateHelpers,
 * AddConditions and FreeHelpers. CreateFactory picks the factory from the source class, the
 * counterpart class and the match source.
 */
#pragma once

#include "core/base/DataClasses.h"
#include "matching/Conditions.h"
#include "matching/ObjectParams.h"

#include <QString>

#include <memory>

// The rules that turn a source demand's parameters into conditions on its counterparts.
// Each rule class knows one group of rules; a factory runs the groups of one counterpart
// kind in a fixed order.
class TConditionListHelper {
public:
    // Both lists are held by reference, not copied, so a helper must not be used after either the
    // list it fills or the parameters it reads is gone.
    TConditionListHelper(TAutoMatchCompareConditionList& list, const TObjectParamList& params)
        : m_list(list), m_params(params) {}
    // Virtual, so a helper can be destroyed through a pointer to any class in its chain.
    virtual ~TConditionListHelper() = default;

protected:
    // Parameter makers: the counterpart column and the source parameter to read (the
    // column's own name when none is given).
    std::unique_ptr<TConditionParamBoolean> MakeBoolParam(const QString& column,
                                                          const QString& source = {}) const;
    std::unique_ptr<TConditionParamNumber> MakeNumberParam(const QString& column,
                                                           const QString& source = {}) const;
    std::unique_ptr<TConditionParamId> MakeIdParam(const QString& column, const QString& source = {}) const;
    std::unique_ptr<TConditionParamIds> MakeIdsParam(const QString& column, const QString& source = {}) const;
    // Unlike the other makers, both source names are required here: one for the lower bound and
    // one for the upper bound, both checked against a single counterpart column.
    std::unique_ptr<TConditionParamValueByRange>
    MakeValueByRangeParam(const QString& column, const QString& min, const QString& max) const;
    // Two counterpart columns give the counterpart's own range; min and max name the source bounds
    // and may be left out.
    std::unique_ptr<TConditionParamCrossingRange> MakeCrossingRangeParam(const QString& minColumn,
                                                                         const QString& maxColumn,
                                                                         const QString& min = {},
                                                                         const QString& max = {}) const;

    // Condition makers.
    static TConditionPtr MakeEqual(std::unique_ptr<TConditionParamSimple> param, bool allowEmpty);
    // Only boolean parameters can be negated, while MakeEqual accepts any simple parameter.
    static TConditionPtr MakeNotEqual(std::unique_ptr<TConditionParamBoolean> param, bool allowEmpty);
    // Smaller and Bigger accept only numeric parameters and take a tolerance, as ValueByRange and
    // CrossingRange do.
    static TConditionPtr MakeSmaller(std::unique_ptr<TConditionParamNumber> param, bool allowEmpty,
                                     double tolerance);
    static TConditionPtr MakeBigger(std::unique_ptr<TConditionParamNumber> param, bool allowEmpty,
                                    double tolerance);
    static TConditionPtr MakeEqualIdByIds(std::unique_ptr<TConditionParamIds> param, bool allowEmpty);
    static TConditionPtr MakeEqualIdStrByIds(std::unique_ptr<TConditionParamIds> param, bool allowEmpty);
    static TConditionPtr MakeEqualIdsByIds(std::unique_ptr<TConditionParamIds> param, bool allowEmpty);
    static TConditionPtr MakeValueByRange(std::unique_ptr<TConditionParamValueByRange> param,
                                          double tolerance);
    static TConditionPtr MakeCrossingRange(std::unique_ptr<TConditionParamCrossingRange> param,
                                           bool allowEmpty, double tolerance);
    // Unlike the other single-parameter makers, MakeWant takes no allowEmpty flag.
    static TConditionPtr MakeWant(std::unique_ptr<TConditionParamId> param);
    static TConditionPtr MakeStringByIds(std::unique_ptr<TConditionParamIds> param, int keyId,
                                         int referenceKind, int field);
    // Combining two owned conditions into one lets a rule still add a single entry to the list.
    static TConditionPtr MakeOr(TConditionPtr a, TConditionPtr b);
    static TConditionPtr MakeAnd(TConditionPtr a, TConditionPtr b);

    // The list takes over the condition, and the helper keeps no copy.
    void Add(TConditionPtr condition) { m_list.Add(std::move(condition)); }
    // Returns a reference from the source list's Find, so what a missing name yields is decided
    // there.
    const TObjectParam& Param(const QString& name) const { return m_params.Find(name); }

    // The list being filled; Add is the only path into it from a helper.
    TAutoMatchCompareConditionList& m_list;
    // The source object's parameters; only read.
    const TObjectParamList& m_params;
};

// The rules every estate counterpart shares: deal kinds and state.
class TConditionListHelperEstate : public TConditionListHelper {
public:
    using TConditionListHelper::TConditionListHelper;
    void AddActiveRule();
    void AddStateRule();
};

// The address rules.
class TConditionListHelperLocation : public TConditionListHelper {
public:
    using TConditionListHelper::TConditionListHelper;
    void AddRegionRule();
    void AddCityRule();
    void AddBuildingNumRule();
    void AddSubregionRule();
    void AddLocationRule();
    void AddStreetRule();
    void AddMetroRule();
    void AddGeoRule();
};

// Adds no rules of its own and only groups the location rules shared by offers, so that the estate
// and own variants below can each add their own district rule.
class TConditionListHelperLocationOffer : public TConditionListHelperLocation {
public:
    using TConditionListHelperLocation::TConditionListHelperLocation;
};

class TConditionListHelperLocationOfferEstate : public TConditionListHelperLocationOffer {
public:
    using TConditionListHelperLocationOffer::TConditionListHelperLocationOffer;
    void AddDistrictRule();
};

class TConditionListHelperLocationOfferOwn : public TConditionListHelperLocationOffer {
public:
    using TConditionListHelperLocationOffer::TConditionListHelperLocationOffer;
    void AddOwnDistrictRule();
};

// Areas and money of an offer.
class TConditionListHelperOffer : public TConditionListHelper {
public:
    using TConditionListHelper::TConditionListHelper;
    void AddSquareHouseRule();
    void AddSquareLivingRule();
    void AddSquareKitchenRule();
};

// Estate and own offers share the area rules but each get their own price and rent pair.
class TConditionListHelperOfferEstate : public TConditionListHelperOffer {
public:
    using TConditionListHelperOffer::TConditionListHelperOffer;
    void AddPriceRule();
    void AddRentRule();
};

class TConditionListHelperOfferOwn : public TConditionListHelperOffer {
public:
    using TConditionListHelperOffer::TConditionListHelperOffer;
    void AddOwnPriceRule();
    void AddOwnRentRule();
};

// What private adverts alone have: the operation code.
class TConditionListHelperOwn : public TConditionListHelper {
public:
    using TConditionListHelper::TConditionListHelper;
    void AddOwnOperationRule();
};

// Used by both the estate flat factory and the own flat factory as their m_kind helper.
class TConditionListHelperFlat : public TConditionListHelper {
public:
    using TConditionListHelper::TConditionListHelper;
    void AddNewBuildingRule();
    void AddCommunalRule();
    void AddDeliveryRule();
    void AddRoomSetRule();
    void AddFlatTypeRule();
    void AddObjectFloorRule();
    void AddFloorLimitRule();
    void AddBuildingFloorRule();
    void AddBalconyRule();
};

class TConditionListHelperCommerce : public TConditionListHelper {
public:
    using TConditionListHelper::TConditionListHelper;
    void AddPurposeRule();
};

class TConditionListHelperCommerceEstate : public TConditionListHelperCommerce {
public:
    using TConditionListHelperCommerce::TConditionListHelperCommerce;
    void AddCommerceSquareRule();
    void AddCommerceGroundRule();
    void AddCommercePriceRules();

private:
    // Private to the commerce estate rules; it receives the pair of counterpart columns to
    // compare.
    void AddPartsRule(const QString& minColumn, const QString& maxColumn);
};

class TConditionListHelperCommerceOwn : public TConditionListHelperCommerce {
public:
    using TConditionListHelperCommerce::TConditionListHelperCommerce;
    void AddCommerceOwnSquareRule();
    void AddCommerceOwnPriceRules();
};

// Shared by the estate and own house factories.
class TConditionListHelperHouse : public TConditionListHelper {
public:
    using TConditionListHelper::TConditionListHelper;
    void AddHouseTypeRule();
    void AddHouseRoomsRule();
};

// Shared by the estate and own garage factories.
class TConditionListHelperGarage : public TConditionListHelper {
public:
    using TConditionListHelper::TConditionListHelper;
    void AddGarageTypeRule();
    void AddPlacingTypeRule();
    void AddGarageSizeRule();
    void AddGarageSquareRule();
    void AddGateRule();
    void AddCarCountRule();
};

class TConditionListHelperLand : public TConditionListHelper {
public:
    using TConditionListHelper::TConditionListHelper;
    void AddLandTypeRule();
};

class TConditionListHelperLandEstate : public TConditionListHelperLand {
public:
    using TConditionListHelperLand::TConditionListHelperLand;
    void AddLandSquareRule();
};

class TConditionListHelperLandOwn : public TConditionListHelperLand {
public:
    using TConditionListHelperLand::TConditionListHelperLand;
    void AddLandOwnSquareRule();
};

// Builds the condition list of one source object against one counterpart kind.
class TConditionListFactory {
public:
    virtual ~TConditionListFactory() = default;
    // Returns a list the caller owns, built from the given source parameters.
    virtual std::unique_ptr<TAutoMatchCompareConditionList> Build(const TObjectParamList& params) = 0;
};

class TConditionListFactoryCustom : public TConditionListFactory {
public:
    // The direction is kept for the lifetime of the factory and handed to each list that Build
    // creates.
    explicit TConditionListFactoryCustom(quint8 direction) : m_direction(direction) {}

    // An empty list with the factory's Direction, filled by the rules; the rule classes are
    // freed also when a rule raises.
    std::unique_ptr<TAutoMatchCompareConditionList> Build(const TObjectParamList& params) override;

    // The factory of a source object against the counterparts of a match DataClass in a
    // match source. EInvalidArgument for a source class that is neither offer nor demand,
    // for a counterpart class or a match source that has no factory.
    static std::unique_ptr<TConditionListFactoryCustom>
    CreateFactory(DataClass sourceDataClass, DataClass matchDataClass, int matchSource);

    quint8 Direction() const { return m_direction; }

protected:
    // The hooks do nothing by default, so TConditionListFactoryNull, which overrides none of them,
    // returns a list with no conditions.
    virtual void AddConditions() {}
    virtual void CreateHelpers() {}
    virtual void FreeHelpers() {}

    // While Build runs.
    TAutoMatchCompareConditionList* m_list = nullptr;
    // Non-owning pointers that are null outside Build, so the hooks only have something to work on
    // when Build calls them.
    const TObjectParamList* m_params = nullptr;

private:
    quint8 m_direction;
};

// Adds nothing: sources without live conditions.
class TConditionListFactoryNull : public TConditionListFactoryCustom {
public:
    using TConditionListFactoryCustom::TConditionListFactoryCustom;
};

// Estate offers (DataClass 1, 3, 5, 7, 9).
class TConditionListFactoryEstateOffer : public TConditionListFactoryCustom {
public:
    using TConditionListFactoryCustom::TConditionListFactoryCustom;

protected:
    // Overrides only the helper hooks and not AddConditions, so the rules come from each derived
    // kind's AddConditions.
    void CreateHelpers() override;
    void FreeHelpers() override;

    // The helpers shared by every estate offer kind; each derived factory adds its own m_kind.
    std::unique_ptr<TConditionListHelperEstate> m_estate;
    std::unique_ptr<TConditionListHelperLocationOfferEstate> m_location;
    std::unique_ptr<TConditionListHelperOfferEstate> m_offer;
};

class TConditionListFactoryCommerce : public TConditionListFactoryEstateOffer {
public:
    using TConditionListFactoryEstateOffer::TConditionListFactoryEstateOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    // Each derived factory declares its own m_kind with the helper type of its kind.
    std::unique_ptr<TConditionListHelperCommerceEstate> m_kind;
};

class TConditionListFactoryFlat : public TConditionListFactoryEstateOffer {
public:
    using TConditionListFactoryEstateOffer::TConditionListFactoryEstateOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    std::unique_ptr<TConditionListHelperFlat> m_kind;
};

class TConditionListFactoryHouse : public TConditionListFactoryEstateOffer {
public:
    using TConditionListFactoryEstateOffer::TConditionListFactoryEstateOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    std::unique_ptr<TConditionListHelperHouse> m_kind;
};

class TConditionListFactoryGarage : public TConditionListFactoryEstateOffer {
public:
    using TConditionListFactoryEstateOffer::TConditionListFactoryEstateOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    std::unique_ptr<TConditionListHelperGarage> m_kind;
};

class TConditionListFactoryLand : public TConditionListFactoryEstateOffer {
public:
    using TConditionListFactoryEstateOffer::TConditionListFactoryEstateOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    std::unique_ptr<TConditionListHelperLandEstate> m_kind;
};

// Private adverts (DataClass 21, 23, 25, 27, 29).
class TConditionListFactoryOwnOffer : public TConditionListFactoryCustom {
public:
    using TConditionListFactoryCustom::TConditionListFactoryCustom;

protected:
    // Mirrors the estate offers, but with the own-advert operation helper in place of the estate
    // helper.
    void CreateHelpers() override;
    void FreeHelpers() override;

    // The helpers shared by every own-advert kind.
    std::unique_ptr<TConditionListHelperOwn> m_own;
    std::unique_ptr<TConditionListHelperLocationOfferOwn> m_location;
    std::unique_ptr<TConditionListHelperOfferOwn> m_offer;
};

class TConditionListFactoryOwnCommerce : public TConditionListFactoryOwnOffer {
public:
    using TConditionListFactoryOwnOffer::TConditionListFactoryOwnOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    std::unique_ptr<TConditionListHelperCommerceOwn> m_kind;
};

class TConditionListFactoryOwnFlat : public TConditionListFactoryOwnOffer {
public:
    using TConditionListFactoryOwnOffer::TConditionListFactoryOwnOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    std::unique_ptr<TConditionListHelperFlat> m_kind;
};

class TConditionListFactoryOwnHouse : public TConditionListFactoryOwnOffer {
public:
    using TConditionListFactoryOwnOffer::TConditionListFactoryOwnOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    std::unique_ptr<TConditionListHelperHouse> m_kind;
};

// A garage advert holds none of the garage columns: only the shared rules apply.
class TConditionListFactoryOwnGarage : public TConditionListFactoryOwnOffer {
public:
    using TConditionListFactoryOwnOffer::TConditionListFactoryOwnOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    std::unique_ptr<TConditionListHelperGarage> m_kind;
};

class TConditionListFactoryOwnLand : public TConditionListFactoryOwnOffer {
public:
    using TConditionListFactoryOwnOffer::TConditionListFactoryOwnOffer;

protected:
    void AddConditions() override;
    void CreateHelpers() override;
    void FreeHelpers() override;

    std::unique_ptr<TConditionListHelperLandOwn> m_kind;
};
