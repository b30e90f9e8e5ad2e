#pragma once

#include "core/base/DataClasses.h"
#include "core/base/IdList.h"
#include "matching/AutoMatchRow.h"
#include "matching/ConditionParams.h"
#include "platform/Exceptions.h"

#include <QString>

#include <memory>

class TReferenceList;

// The verdict of one rule or criterion.
struct TCriterionResult {
    bool Passed = true;
    int Points = 0;
    bool operator==(const TCriterionResult&) const = default;
};

// The verdict on one pair: whether it matches and, when it does, its points.
struct TAutoMatchScore {
    bool Matched = false;
    int Points = 0;
    bool operator==(const TAutoMatchScore&) const = default;
};

// A value of the counterpart that cannot be read (a searched area or an id list): the run skips
// that counterpart and goes on. The message is that of the reading error.
DV_DECLARE_EXCEPTION(ECounterpartValueError, Exception)
// The same for a value of the record being matched: the run skips that record.
DV_DECLARE_EXCEPTION(EMainValueError, Exception)

// The rules that compare one wish of a demand (D) with one value of an offer (O). A number is
// empty when it is 0. Floating rules with tolerance widen a lower bound by ×0.9 and an upper
// one by ×1.1.
namespace AutoMatchRules {

// An id-list text ("|"-separated ids) is empty when it is empty, "0", or holds a "-".
bool IsEmptyIdList(const QString& list);
// Whether one "|"-separated part of the list is exactly the id's decimal text.
bool ListHasId(const QString& list, qint64 id);

TCriterionResult CompareBoolEqual(bool d, bool o, bool required);
TCriterionResult CompareBoolDiffer(bool d, bool o);
TCriterionResult CompareIntEqual(qint64 d, qint64 o, bool optionalOffer);
TCriterionResult CompareIdInList(const QString& d, qint64 o, bool optionalOffer);
// ERangeError when O has more than 100 parts.
TCriterionResult CompareListsIntersect(const QString& d, const QString& o, bool optionalOffer);
// Words of the offer's name against the texts of the listed entries (the attribute of the
// book, looked up for the demand's key). EConvertError for a list that is no ids.
TCriterionResult CompareIdsByName(const TReferenceList* references, const QString& d, const QString& oName,
                                  int book, int attribute, int key);
TCriterionResult CompareIntNotAbove(qint64 d, qint64 o, bool optionalOffer);
TCriterionResult CompareIntNotBelow(qint64 d, qint64 o, bool optionalOffer);
TCriterionResult CompareFloatNotAbove(double d, double o, bool optionalOffer, bool tolerance);
TCriterionResult CompareFloatNotBelow(double d, double o, bool optionalOffer, bool tolerance);
TCriterionResult CompareFloatInRange(double min, double max, double o, bool tolerance);
TCriterionResult CompareIntInRange(qint64 min, qint64 max, qint64 o);
TCriterionResult CompareRangesOverlap(double dMin, double dMax, double oMin, double oMax, bool tolerance);
TCriterionResult CompareWant(qint64 d, qint64 o);
// The floor wish (limit code) against the offer's floor and its building's floors.
TCriterionResult CompareFloorLimit(qint64 limit, qint64 floor, qint64 buildingFloor);
// Building number and corpus of both sides.
TCriterionResult CompareBuilding(int dNumber, const QString& dCorpus, int oNumber, const QString& oCorpus);
// The offer's point inside one of the areas (no areas: passed without a point).
TCriterionResult CompareGeoArea(const TGeoCoordinates& areas, double latitude, double longitude);

} // namespace AutoMatchRules

// Compares one offer with one demand of the same kind, criterion by criterion, on the current
// rows of the record being matched (main) and of the candidate (counterpart).
class TAutoMathComparer {
public:
    virtual ~TAutoMathComparer() = default;
    TAutoMathComparer(const TAutoMathComparer&) = delete;
    TAutoMathComparer& operator=(const TAutoMathComparer&) = delete;

    // The criteria in order; the first that fails ends the comparison with no match.
    TAutoMatchScore Score();

    TAutoMatchRow& DemandSet() { return m_demandFirst ? m_main : m_counterpart; }
    TAutoMatchRow& OfferSet() { return m_demandFirst ? m_counterpart : m_main; }
    bool DemandFirst() const { return m_demandFirst; }
    const TIdList& Criteria() const { return m_criteria; }

    // One criterion; EInvalidArgument for an id the kind does not know.
    virtual TCriterionResult CompareCriterion(int id) = 0;

protected:
    TAutoMathComparer(TAutoMatchRow& main, const TReferenceList* references, TAutoMatchRow& counterpart);
    // Asks the leaf for its side and its criteria; called by each leaf's constructor.
    void Initialize();

    virtual bool IsDemandFirst() const = 0;
    virtual void FillCriteria(TIdList& list) const = 0;

    [[noreturn]] static void RaiseUnknownCriterion(int id);

    // The criteria every kind shares: the deal (1), the location (6 to 13; the street alone,
    // 10, only where the street is no part of 37), the price and the rent as wished ranges
    // (20, 21) and the state (34); EInvalidArgument for any other id.
    TCriterionResult CompareSharedCriterion(int id, bool streetAlone);

    // Criteria that several kinds share.
    TCriterionResult CompareDeal();              // 1
    TCriterionResult CompareRegion();            // 6
    TCriterionResult CompareSubregion();         // 7
    TCriterionResult CompareCity();              // 8
    TCriterionResult CompareLocality();          // 9
    TCriterionResult CompareStreet();            // 10
    TCriterionResult CompareDistrict();          // 11
    TCriterionResult CompareMetro();             // 12
    TCriterionResult CompareGeo();               // 13
    TCriterionResult CompareStreetAndBuilding(); // 37
    TCriterionResult CompareState();             // 34
    TCriterionResult CompareIdInList(TMatchField list, TMatchField id, bool optionalOffer);
    TCriterionResult CompareFloatInRange(TMatchField min, TMatchField max, TMatchField value);
    TCriterionResult CompareFloatNotBelow(TMatchField field);
    TCriterionResult CompareFloatNotAbove(TMatchField field);
    // Commerce areas: the offer's range against the wished one when it is let or sold in parts,
    // else its lower end inside the wished range.
    TCriterionResult CompareParts(TMatchField min, TMatchField max);

    // Reads a value that may be unreadable; an error of the counterpart's value becomes
    // ECounterpartValueError, one of the matched record's EMainValueError.
    template <typename F> auto ReadSide(bool demandSide, F&& read);

    const TReferenceList* m_references;

private:
    TAutoMatchRow& m_main;
    TAutoMatchRow& m_counterpart;
    bool m_demandFirst = false;
    TIdList m_criteria;
    // The searched areas of the last demand text read.
    QString m_geoText;
    TGeoCoordinates m_geo;
    bool m_geoValid = false;
};

class TAutoMatchComparerCommerce : public TAutoMathComparer {
public:
    TCriterionResult CompareCriterion(int id) override;

protected:
    using TAutoMathComparer::TAutoMathComparer;
};

class TAutoMatchComparerFlat : public TAutoMathComparer {
public:
    TCriterionResult CompareCriterion(int id) override;

protected:
    using TAutoMathComparer::TAutoMathComparer;
};

class TAutoMatchComparerHouse : public TAutoMathComparer {
public:
    TCriterionResult CompareCriterion(int id) override;

protected:
    using TAutoMathComparer::TAutoMathComparer;
};

class TAutoMatchComparerGarage : public TAutoMathComparer {
public:
    TCriterionResult CompareCriterion(int id) override;

protected:
    using TAutoMathComparer::TAutoMathComparer;
};

class TAutoMatchComparerLand : public TAutoMathComparer {
public:
    TCriterionResult CompareCriterion(int id) override;

protected:
    using TAutoMathComparer::TAutoMathComparer;
};

// The two leaves of a kind: the record being matched is the offer (…With…Demand) or the
// demand (…DemandWith…); both compare the same criteria.
#define DV_AUTO_MATCH_COMPARER_PAIR(Kind)                                                                    \
    class TAutoMatchComparer##Kind##With##Kind##Demand : public TAutoMatchComparer##Kind {                   \
    public:                                                                                                  \
        TAutoMatchComparer##Kind##With##Kind##Demand(TAutoMatchRow& main, const TReferenceList* references,  \
                                                     TAutoMatchRow& counterpart)                             \
            : TAutoMatchComparer##Kind(main, references, counterpart) {                                      \
            Initialize();                                                                                    \
        }                                                                                                    \
                                                                                                             \
    protected:                                                                                               \
        bool IsDemandFirst() const override { return false; }                                                \
        void FillCriteria(TIdList& list) const override;                                                     \
    };                                                                                                       \
    class TAutoMatchComparer##Kind##DemandWith##Kind : public TAutoMatchComparer##Kind {                     \
    public:                                                                                                  \
        TAutoMatchComparer##Kind##DemandWith##Kind(TAutoMatchRow& main, const TReferenceList* references,    \
                                                   TAutoMatchRow& counterpart)                               \
            : TAutoMatchComparer##Kind(main, references, counterpart) {                                      \
            Initialize();                                                                                    \
        }                                                                                                    \
                                                                                                             \
    protected:                                                                                               \
        bool IsDemandFirst() const override { return true; }                                                 \
        void FillCriteria(TIdList& list) const override;                                                     \
    };

DV_AUTO_MATCH_COMPARER_PAIR(Commerce)
DV_AUTO_MATCH_COMPARER_PAIR(Flat)
DV_AUTO_MATCH_COMPARER_PAIR(House)
DV_AUTO_MATCH_COMPARER_PAIR(Garage)
DV_AUTO_MATCH_COMPARER_PAIR(Land)

#undef DV_AUTO_MATCH_COMPARER_PAIR

// The comparer of a record of dataClass against candidates of matchClass (the estate
// counterpart class or the private adverts of the kind); EInvalidArgument for any other pair.
std::unique_ptr<TAutoMathComparer> CreateAutoMatchComparer(TAutoMatchRow& main, TAutoMatchRow& counterpart,
                                                           DataClass dataClass,
                                                           const TReferenceList* references,
                                                           DataClass matchClass);
