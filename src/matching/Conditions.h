#pragma once

#include "matching/ConditionParams.h"

#include <QString>

#include <memory>
#include <vector>

// One wish of a source demand as one SQL fragment on the counterpart's columns. An empty
// wish writes nothing; where the counterpart may have left the column empty, an empty-check
// lets such a counterpart pass too.
class TAutoMatchCompareCondition {
public:
    virtual ~TAutoMatchCompareCondition() = default;
    virtual QString GetText() const = 0;
};

using TConditionPtr = std::unique_ptr<TAutoMatchCompareCondition>;

// A condition over one parameter, which it owns.
class TCustomCondition : public TAutoMatchCompareCondition {
public:
    TCustomCondition(std::unique_ptr<TConditionParam> param, bool allowEmpty)
        : Param(std::move(param)), AllowEmpty(allowEmpty) {}

    // Empty when skipped; "(condition) or (empty-check)" when both exist; else the one
    // that exists.
    QString GetText() const override;
    virtual bool IsSkipped() const { return IsParamEmpty(); }
    virtual bool IsParamEmpty() const { return Param->IsEmpty(); }
    virtual QString GetConditionText() const = 0;
    virtual QString GetEmptyCheckText() const = 0;

    std::unique_ptr<TConditionParam> Param;
    bool AllowEmpty;
};

// A condition whose bounds a tolerance widens away from the wished range.
class TNumericCondition : public TCustomCondition {
public:
    TNumericCondition(std::unique_ptr<TConditionParam> param, bool allowEmpty, double tolerance)
        : TCustomCondition(std::move(param), allowEmpty), Tolerance(tolerance) {}

    // v - |v| * Tolerance and v + |v| * Tolerance, in extended precision rounded to double.
    double LowerBound(double value) const;
    double UpperBound(double value) const;

    double Tolerance;
};

// Name + Operator + value.
class TSimpleCondition : public TNumericCondition {
public:
    TSimpleCondition(std::unique_ptr<TConditionParamSimple> param, bool allowEmpty, double tolerance,
                     const QString& op)
        : TNumericCondition(std::move(param), allowEmpty, tolerance), Operator(op) {}

    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override;
    virtual QString GetValueText() const;

    const TConditionParamSimple& SimpleParam() const {
        return static_cast<const TConditionParamSimple&>(*Param);
    }
    const QString& Name() const { return SimpleParam().Name; }

    QString Operator;
};

// Flag or id: NEW_BUILDING=1.
class TEqualCondition : public TSimpleCondition {
public:
    TEqualCondition(std::unique_ptr<TConditionParamSimple> param, bool allowEmpty)
        : TSimpleCondition(std::move(param), allowEmpty, 0, QStringLiteral("=")) {}
};

// Flag: NEW_BUILDING<>1.
class TNotEqualCondition : public TSimpleCondition {
public:
    TNotEqualCondition(std::unique_ptr<TConditionParamBoolean> param, bool allowEmpty)
        : TSimpleCondition(std::move(param), allowEmpty, 0, QStringLiteral("<>")) {}
};

// A number compared with the wished value after widening it.
class TSimpleMathCondition : public TSimpleCondition {
public:
    TSimpleMathCondition(std::unique_ptr<TConditionParamNumber> param, bool allowEmpty, double tolerance,
                         const QString& op)
        : TSimpleCondition(std::move(param), allowEmpty, tolerance, op) {}

    QString GetValueText() const override;
    virtual double GetValue() const = 0;

    double Number() const { return static_cast<const TConditionParamNumber&>(*Param).Value; }
};

// The counterpart has at least the wished value: Name >= v - |v| * Tolerance.
class TBiggerInObjectCondition : public TSimpleMathCondition {
public:
    TBiggerInObjectCondition(std::unique_ptr<TConditionParamNumber> param, bool allowEmpty, double tolerance)
        : TSimpleMathCondition(std::move(param), allowEmpty, tolerance, QStringLiteral(">=")) {}
    double GetValue() const override { return LowerBound(Number()); }
};

// The counterpart has at most the wished value: Name <= v + |v| * Tolerance.
class TSmallerInObjectCondition : public TSimpleMathCondition {
public:
    TSmallerInObjectCondition(std::unique_ptr<TConditionParamNumber> param, bool allowEmpty, double tolerance)
        : TSimpleMathCondition(std::move(param), allowEmpty, tolerance, QStringLiteral("<=")) {}
    double GetValue() const override { return UpperBound(Number()); }
};

// A state at least as good as the wished one; a counterpart without a state passes.
class TStateCondition : public TBiggerInObjectCondition {
public:
    explicit TStateCondition(std::unique_ptr<TConditionParamNumber> param)
        : TBiggerInObjectCondition(std::move(param), true, 0) {}
    QString GetEmptyCheckText() const override;
};

// An id column against the wished id list.
class TEqualIdCondition : public TEqualCondition {
public:
    const TConditionParamIds& IdsParam() const { return static_cast<const TConditionParamIds&>(*Param); }

protected:
    TEqualIdCondition(std::unique_ptr<TConditionParamIds> param, bool allowEmpty)
        : TEqualCondition(std::move(param), allowEmpty) {}
};

// An id column in the wished ids: DISTRICT_ID in (12,15).
class TEqualIdByIdsCondition : public TEqualIdCondition {
public:
    TEqualIdByIdsCondition(std::unique_ptr<TConditionParamIds> param, bool allowEmpty)
        : TEqualIdCondition(std::move(param), allowEmpty) {}
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override;
};

// An id kept as text in the wished ids: DISTRICT_IDS in ('12','15').
class TEqualIdStrByIdsCondition : public TEqualIdCondition {
public:
    TEqualIdStrByIdsCondition(std::unique_ptr<TConditionParamIds> param, bool allowEmpty)
        : TEqualIdCondition(std::move(param), allowEmpty) {}
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override;
};

// An id-list column holding one of the wished ids as a whole id.
class TEqualIdsByIdsCondition : public TEqualCondition {
public:
    TEqualIdsByIdsCondition(std::unique_ptr<TConditionParamIds> param, bool allowEmpty)
        : TEqualCondition(std::move(param), allowEmpty) {}
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override;
};

// ROOM_COUNT in (1, 2, 5), with more than five rooms when 5-and-more is wished.
class TRoomCountByRoomEnumCondition : public TSimpleCondition {
public:
    explicit TRoomCountByRoomEnumCondition(std::unique_ptr<TConditionParamRoomEnum> param)
        : TSimpleCondition(std::move(param), false, 0, QString()) {}
    QString GetConditionText() const override;
};

// The operation codes of a private advert that fit a wish to buy or to rent.
class TOwnOperationCondition : public TSimpleCondition {
public:
    TOwnOperationCondition(std::unique_ptr<TConditionParamBoolean> param, const QString& operations)
        : TSimpleCondition(std::move(param), true, 0, QString()), m_operations(operations) {}
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override { return {}; }

private:
    QString m_operations;
};

class TOwnSaleCondition : public TOwnOperationCondition {
public:
    explicit TOwnSaleCondition(std::unique_ptr<TConditionParamBoolean> param)
        : TOwnOperationCondition(std::move(param), QStringLiteral("1,3")) {}
};

class TOwnRentCondition : public TOwnOperationCondition {
public:
    explicit TOwnRentCondition(std::unique_ptr<TConditionParamBoolean> param)
        : TOwnOperationCondition(std::move(param), QStringLiteral("4")) {}
};

// "(min) and (max)", or the one bound that is set.
class TRangeCondition : public TNumericCondition {
public:
    TRangeCondition(std::unique_ptr<TConditionParamRange> param, bool allowEmpty, double tolerance)
        : TNumericCondition(std::move(param), allowEmpty, tolerance) {}

    QString GetConditionText() const override;
    virtual QString GetMinText() const = 0;
    virtual QString GetMaxText() const = 0;

    const TConditionParamRange& Range() const { return static_cast<const TConditionParamRange&>(*Param); }
};

// One counterpart column inside the wished range; a counterpart without the value passes.
class TValueByRangeCondition : public TRangeCondition {
public:
    TValueByRangeCondition(std::unique_ptr<TConditionParamValueByRange> param, double tolerance)
        : TRangeCondition(std::move(param), true, tolerance) {}
    QString GetMinText() const override;
    QString GetMaxText() const override;
    QString GetEmptyCheckText() const override;

private:
    const QString& Column() const { return static_cast<const TConditionParamValueByRange&>(*Param).Column; }
};

// The counterpart's own range overlaps the wished one; an unset end counts as open.
class TCrossingRangeCondition : public TRangeCondition {
public:
    TCrossingRangeCondition(std::unique_ptr<TConditionParamCrossingRange> param, bool allowEmpty,
                            double tolerance)
        : TRangeCondition(std::move(param), allowEmpty, tolerance) {}
    QString GetMinText() const override;
    QString GetMaxText() const override;
    QString GetEmptyCheckText() const override;

private:
    const TConditionParamCrossingRange& Crossing() const {
        return static_cast<const TConditionParamCrossingRange&>(*Param);
    }
};

// A feature count above 0; only the wish "Нужно" (refid::Wanted) rejects a count of 0.
class TWantCondition : public TCustomCondition {
public:
    explicit TWantCondition(std::unique_ptr<TConditionParamId> param);
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override;

private:
    const TConditionParamId& Id() const { return static_cast<const TConditionParamId&>(*Param); }
};

// A name column holding, as a word, the name of one of the wished reference entries.
class TStringByIdsCondition : public TCustomCondition {
public:
    TStringByIdsCondition(std::unique_ptr<TConditionParamIds> param, int keyId, int referenceKind, int field)
        : TCustomCondition(std::move(param), true), KeyId(keyId), ReferenceKind(referenceKind), Field(field) {
    }
    // Looks the entry texts up in the reference books (References()).
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override;

    int KeyId;
    int ReferenceKind;
    int Field;

private:
    const TConditionParamIds& Ids() const { return static_cast<const TConditionParamIds&>(*Param); }
};

// A flat delivered, or due by the wished year and quarter.
class TObjectDeliveryCondition : public TCustomCondition {
public:
    explicit TObjectDeliveryCondition(std::unique_ptr<TConditionParamDelivery> param)
        : TCustomCondition(std::move(param), false) {}
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override { return {}; }
};

// The floor wish of a flat demand by its reference id (not first, not last, ...).
class TObjectFloorLimitCondition : public TCustomCondition {
public:
    explicit TObjectFloorLimitCondition(std::unique_ptr<TConditionParamId> param)
        : TCustomCondition(std::move(param), true) {}
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override;

private:
    const TConditionParamId& Id() const { return static_cast<const TConditionParamId&>(*Param); }
};

// The wished building number and corpus; a counterpart without them passes.
class TBuildingNumCondition : public TCustomCondition {
public:
    explicit TBuildingNumCondition(std::unique_ptr<TConditionParamBuildingNum> param)
        : TCustomCondition(std::move(param), true) {}
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override;
};

// The counterpart's coordinates inside one of the wished rectangles.
class TGeoPointCondition : public TCustomCondition {
public:
    explicit TGeoPointCondition(std::unique_ptr<TConditionParamGeoCoordinates> param)
        : TCustomCondition(std::move(param), false) {}
    QString GetConditionText() const override;
    QString GetEmptyCheckText() const override { return {}; }
};

// Children joined by a separator, each non-empty one in brackets; never skipped as a whole.
class TCompositeCondition : public TAutoMatchCompareCondition {
public:
    TCompositeCondition(std::vector<TConditionPtr> children, const QString& separator)
        : m_children(std::move(children)), m_separator(separator) {}
    QString GetText() const override;

private:
    std::vector<TConditionPtr> m_children;
    QString m_separator;
};

class TOrCompositeCondition : public TCompositeCondition {
public:
    explicit TOrCompositeCondition(std::vector<TConditionPtr> children)
        : TCompositeCondition(std::move(children), QStringLiteral(" or ")) {}
};

class TAndCompositeCondition : public TCompositeCondition {
public:
    explicit TAndCompositeCondition(std::vector<TConditionPtr> children)
        : TCompositeCondition(std::move(children), QStringLiteral(" and ")) {}
};

// The conditions of one source object, joined with " and " into one filter.
class TAutoMatchCompareConditionList {
public:
    explicit TAutoMatchCompareConditionList(quint8 direction = 0) : Direction(direction) {}

    void Add(TConditionPtr condition) { m_items.push_back(std::move(condition)); }
    int Count() const { return int(m_items.size()); }
    const TAutoMatchCompareCondition& Items(int index) const { return *m_items.at(size_t(index)); }
    QString GetText() const;

    // 1 when the source object is an offer, 0 for a demand.
    quint8 Direction;

private:
    std::vector<TConditionPtr> m_items;
};

// The text as an SQL string literal's content: every single quote doubled.
QString QuoteSqlText(const QString& text);
