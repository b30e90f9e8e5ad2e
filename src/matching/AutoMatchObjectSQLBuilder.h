#pragma once

// The statements of the match window's lists: for one source object and one match source
// (tab), the counterparts of one data class that belong to the tab. The live tabs list
// candidates not yet worked on that pass the source object's conditions; the stored tabs the
// stored matches taken into work, marked as spam or rejected.

#include <QString>

#include <memory>

class TAutoMatchCompareConditionList;

class TAutoMatchObjectSQLBuilder {
public:
    // The condition list is read, not owned; it must outlive the builder.
    TAutoMatchObjectSQLBuilder(quint8 matchSource, const TAutoMatchCompareConditionList& conditions)
        : m_matchSource(matchSource), m_conditions(conditions) {}
    virtual ~TAutoMatchObjectSQLBuilder() = default;
    TAutoMatchObjectSQLBuilder(const TAutoMatchObjectSQLBuilder&) = delete;
    TAutoMatchObjectSQLBuilder& operator=(const TAutoMatchObjectSQLBuilder&) = delete;

    // The builder of the counterpart class; EInvalidOperation for a class without one.
    static std::unique_ptr<TAutoMatchObjectSQLBuilder>
    CreateSQLBuilder(int matchDataClass, int matchSource, const TAutoMatchCompareConditionList& conditions);

    // The class name that the messages give.
    virtual QString ClassName() const = 0;

    virtual QString GetSelectText() const = 0;
    virtual QString GetJoinText() const;
    virtual QString GetTableName() const = 0;
    virtual QString GetActiveCondition() const = 0;
    virtual QString GetNotExcludedCondition() const;
    virtual QString GetNewCondition() const;
    // EInvalidOperation for a source the builder has no condition for.
    virtual QString GetMatchSourceCondition() const = 0;
    // The whole statement: parameters DATA_CLASS, OBJECT_ID, DBUSER_ID, AGENCY_ID and
    // ESTATE_MATCH_DATA_CLASS or OWN_MATCH_DATA_CLASS; the live statements also hold the
    // placeholders "[ESTATE_MATCH_DATA_CLASS]" or "[OWN_MATCH_DATA_CLASS]".
    virtual QString GetSQL() const;
    // What follows the SELECT: the source's filter, then the conditions.
    QString GetWhereText() const;

    quint8 MatchSource() const { return m_matchSource; }

protected:
    bool IsStoredSource() const;
    QString MatchSourceError() const;

    quint8 m_matchSource;
    const TAutoMatchCompareConditionList& m_conditions;
};

// Estate counterparts: the SELECT of the source object's stored matches.
class TAutoMatchObjectSQLBuilderEstate : public TAutoMatchObjectSQLBuilder {
public:
    using TAutoMatchObjectSQLBuilder::TAutoMatchObjectSQLBuilder;
    QString GetSelectText() const override;
    QString GetActiveCondition() const override;
    QString GetMatchSourceCondition() const override;
    virtual QString GetObjectFields() const = 0;
    virtual QString GetKindFields() const = 0;
};

// Offers for a demand: on the live tabs every active offer of the table is a candidate.
class TAutoMatchObjectSQLBuilderOffer : public TAutoMatchObjectSQLBuilderEstate {
public:
    using TAutoMatchObjectSQLBuilderEstate::TAutoMatchObjectSQLBuilderEstate;
    QString GetJoinText() const override;
    QString GetNotExcludedCondition() const override;
    QString GetNewCondition() const override;
    QString GetSQL() const override;
    QString GetObjectFields() const override;
    virtual QString GetExtraJoins() const;
    QString GetLiveSelectText() const;
};

// Demands for an offer: always the offer's stored matches, filtered by the tab.
class TAutoMatchObjectSQLBuilderDemand : public TAutoMatchObjectSQLBuilderEstate {
public:
    using TAutoMatchObjectSQLBuilderEstate::TAutoMatchObjectSQLBuilderEstate;
    QString GetObjectFields() const override;
};

class TAutoMatchObjectSQLBuilderCommerce : public TAutoMatchObjectSQLBuilderOffer {
public:
    using TAutoMatchObjectSQLBuilderOffer::TAutoMatchObjectSQLBuilderOffer;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderCommerce"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderFlat : public TAutoMatchObjectSQLBuilderOffer {
public:
    using TAutoMatchObjectSQLBuilderOffer::TAutoMatchObjectSQLBuilderOffer;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderFlat"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
    QString GetExtraJoins() const override;
};

class TAutoMatchObjectSQLBuilderHouse : public TAutoMatchObjectSQLBuilderOffer {
public:
    using TAutoMatchObjectSQLBuilderOffer::TAutoMatchObjectSQLBuilderOffer;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderHouse"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderGarage : public TAutoMatchObjectSQLBuilderOffer {
public:
    using TAutoMatchObjectSQLBuilderOffer::TAutoMatchObjectSQLBuilderOffer;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderGarage"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderLand : public TAutoMatchObjectSQLBuilderOffer {
public:
    using TAutoMatchObjectSQLBuilderOffer::TAutoMatchObjectSQLBuilderOffer;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderLand"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderCommerceDemand : public TAutoMatchObjectSQLBuilderDemand {
public:
    using TAutoMatchObjectSQLBuilderDemand::TAutoMatchObjectSQLBuilderDemand;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderCommerceDemand"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
    // A commercial demand names single amounts, no ranges.
    QString GetObjectFields() const override;
};

class TAutoMatchObjectSQLBuilderFlatDemand : public TAutoMatchObjectSQLBuilderDemand {
public:
    using TAutoMatchObjectSQLBuilderDemand::TAutoMatchObjectSQLBuilderDemand;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderFlatDemand"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderHouseDemand : public TAutoMatchObjectSQLBuilderDemand {
public:
    using TAutoMatchObjectSQLBuilderDemand::TAutoMatchObjectSQLBuilderDemand;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderHouseDemand"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderGarageDemand : public TAutoMatchObjectSQLBuilderDemand {
public:
    using TAutoMatchObjectSQLBuilderDemand::TAutoMatchObjectSQLBuilderDemand;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderGarageDemand"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderLandDemand : public TAutoMatchObjectSQLBuilderDemand {
public:
    using TAutoMatchObjectSQLBuilderDemand::TAutoMatchObjectSQLBuilderDemand;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderLandDemand"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

// Private adverts. When the source object is an offer the adverts play demands: they too are
// the offer's stored matches only.
class TAutoMatchObjectSQLBuilderOwn : public TAutoMatchObjectSQLBuilder {
public:
    using TAutoMatchObjectSQLBuilder::TAutoMatchObjectSQLBuilder;
    QString GetSelectText() const override;
    QString GetActiveCondition() const override;
    QString GetNotExcludedCondition() const override;
    QString GetNewCondition() const override;
    QString GetMatchSourceCondition() const override;
    virtual QString GetKindFields() const = 0;

protected:
    bool IsStored() const;
};

class TAutoMatchObjectSQLBuilderOwnCommerce : public TAutoMatchObjectSQLBuilderOwn {
public:
    using TAutoMatchObjectSQLBuilderOwn::TAutoMatchObjectSQLBuilderOwn;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderOwnCommerce"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderOwnFlat : public TAutoMatchObjectSQLBuilderOwn {
public:
    using TAutoMatchObjectSQLBuilderOwn::TAutoMatchObjectSQLBuilderOwn;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderOwnFlat"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderOwnHouse : public TAutoMatchObjectSQLBuilderOwn {
public:
    using TAutoMatchObjectSQLBuilderOwn::TAutoMatchObjectSQLBuilderOwn;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderOwnHouse"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderOwnGarage : public TAutoMatchObjectSQLBuilderOwn {
public:
    using TAutoMatchObjectSQLBuilderOwn::TAutoMatchObjectSQLBuilderOwn;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderOwnGarage"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};

class TAutoMatchObjectSQLBuilderOwnLand : public TAutoMatchObjectSQLBuilderOwn {
public:
    using TAutoMatchObjectSQLBuilderOwn::TAutoMatchObjectSQLBuilderOwn;
    QString ClassName() const override { return QStringLiteral("TAutoMatchObjectSQLBuilderOwnLand"); }
    QString GetTableName() const override;
    QString GetKindFields() const override;
};
