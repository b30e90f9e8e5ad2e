#pragma once

// Turns the current row of a match-list query into a match row. Estate builders hide from the
// current user what the counterpart's openness levels do not disclose; advert builders read
// everything as it is.

#include "matching/AutoMatchObjectKinds.h"
#include "matching/ObjectFieldVisibility.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <array>
#include <memory>

namespace fb {
class Query;
}

class TAutoMatchObjectBuilder {
public:
    // The query is positioned on a row at each Build; not owned.
    explicit TAutoMatchObjectBuilder(const fb::Query& query) : m_query(query) {}
    virtual ~TAutoMatchObjectBuilder() = default;
    TAutoMatchObjectBuilder(const TAutoMatchObjectBuilder&) = delete;
    TAutoMatchObjectBuilder& operator=(const TAutoMatchObjectBuilder&) = delete;

    // The builder of a match class; the source serves the message alone. EInvalidOperation for
    // a class without one.
    static std::unique_ptr<TAutoMatchObjectBuilder> CreateBuilder(const fb::Query& query, int matchDataClass,
                                                                  int matchSource);

    // A new row of the query's current row, added to the list. What the field accessors or the
    // visibility check raise passes to the caller.
    virtual TAutoMatchObject* Build(TAutoMatchObjectList& list);

protected:
    virtual TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) = 0;

    // Column reads: NULL reads 0, empty text, false or an invalid time; a missing column raises.
    qint64 ReadInt64(const char* column) const;
    int ReadInteger(const char* column) const;
    double ReadFloat(const char* column) const;
    QString ReadString(const char* column) const;
    // True when the value is 1.
    bool ReadBoolean(const char* column) const;
    QDateTime ReadDateTime(const char* column) const;
    // An empty picture when the column is NULL or holds no readable JPEG.
    QImage ReadPhoto(const char* column) const;
    // The time a counterpart without a stored match is found at: the clock is read once per
    // statement, as each reading of the local time costs a time zone lookup.
    const QDateTime& FoundTime() const;

    const fb::Query& m_query;

private:
    // The column's position, looked up by name at its first read only: every row of the
    // statement has the same columns. The names are string literals, so their addresses key it.
    int ColumnIndex(const char* column) const;

    struct ColumnSlot {
        const char* name = nullptr;
        int index = -1;
    };
    // Open addressing on the name's address; far more slots than a builder reads names.
    mutable std::array<ColumnSlot, 256> m_columns{};
    mutable int m_columnCount = 0;
    mutable QDateTime m_foundTime;
};

// Estate counterparts: offers and demands of another agent pass through the visibility check.
class TAutoMatchObjectBuilderEstate : public TAutoMatchObjectBuilder {
public:
    explicit TAutoMatchObjectBuilderEstate(const fb::Query& query)
        : TAutoMatchObjectBuilder(query), m_visibility(std::make_unique<TObjectFieldVisibility>()) {}

    TAutoMatchObject* Build(TAutoMatchObjectList& list) override;

    // The current row's record as the visibility check sees it.
    void SetObjectBaseInfo();
    bool IsFieldVisible(const QString& column) const;
    bool IsFieldVisible(const char* column) const;
    // The value when the current user sees the column; else 0, empty text, false or no picture.
    int GetVisibleInteger(const char* column) const;
    double GetVisibleFloat(const char* column) const;
    QString GetVisibleString(const char* column) const;
    bool GetVisibleBoolean(const char* column) const;
    QImage GetVisiblePhoto(const char* column) const;
    // Work, mobile and home phones joined by ", ", the empty ones left out.
    QString GetContactPhones() const;
    // Name, then company and e-mail each after CR LF CR LF, the empty ones left out; the name
    // and e-mail as already read of the row.
    QString GetContactText(const QString& name, const QString& email) const;

protected:
    // The columns every estate row reads, then those of offers or of demands.
    void ReadEstateValues(TAutoMatchEstateValues& v) const;
    void ReadOfferValues(TAutoMatchOfferValues& v) const;
    // The flat demand alone reads NEW_BUILDING and FOR_COMMERCE; the commercial demand reads its
    // single amounts in place of the ranges.
    void ReadDemandValues(TAutoMatchDemandValues& v, bool flatDemand) const;
    void ReadDemandRanges(TAutoMatchDemandValues& v) const;
    void ReadMatchDataClass(TAutoMatchObjectValues& v) const;

private:
    std::unique_ptr<TObjectFieldVisibility> m_visibility;
    // The current row shows every column to the user: decided once per row, not per column.
    bool m_seesAll = false;
};

class TAutoMatchObjectBuilderFlat : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderHouse : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderGarage : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderLand : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderCommerce : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderFlatDemand : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderHouseDemand : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderGarageDemand : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderLandDemand : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderCommerceDemand : public TAutoMatchObjectBuilderEstate {
public:
    using TAutoMatchObjectBuilderEstate::TAutoMatchObjectBuilderEstate;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

// Private adverts: built the same for every user.
class TAutoMatchObjectBuilderOwn : public TAutoMatchObjectBuilder {
public:
    using TAutoMatchObjectBuilder::TAutoMatchObjectBuilder;

protected:
    void ReadOwnValues(TAutoMatchOwnValues& v) const;
};

class TAutoMatchObjectBuilderOwnFlat : public TAutoMatchObjectBuilderOwn {
public:
    using TAutoMatchObjectBuilderOwn::TAutoMatchObjectBuilderOwn;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderOwnHouse : public TAutoMatchObjectBuilderOwn {
public:
    using TAutoMatchObjectBuilderOwn::TAutoMatchObjectBuilderOwn;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderOwnGarage : public TAutoMatchObjectBuilderOwn {
public:
    using TAutoMatchObjectBuilderOwn::TAutoMatchObjectBuilderOwn;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderOwnLand : public TAutoMatchObjectBuilderOwn {
public:
    using TAutoMatchObjectBuilderOwn::TAutoMatchObjectBuilderOwn;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};

class TAutoMatchObjectBuilderOwnCommerce : public TAutoMatchObjectBuilderOwn {
public:
    using TAutoMatchObjectBuilderOwn::TAutoMatchObjectBuilderOwn;

protected:
    TAutoMatchObject* CreateObject(TAutoMatchObjectList& list) override;
};
