#pragma once

#include "core/base/IdList.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

// One corner pair of a searched area: Lat1/Lon1 the lower bounds, Lat2/Lon2 the upper ones
// (the corners are taken as they were written).
struct TGeoRectangle {
    double Lat1 = 0;
    double Lon1 = 0;
    double Lat2 = 0;
    double Lon2 = 0;
};

// The areas of a demand's GEO_COORDINATES: "lat,lon;lat,lon" rectangles joined by "|".
class TGeoCoordinates {
public:
    static constexpr int MaxRectangles = 10;

    int Count() const { return int(m_items.size()); }
    const TGeoRectangle& Items(int index) const { return m_items.at(size_t(index)); }
    // Clears, then reads the rectangles. More than ten rectangles, points or numbers than a
    // rectangle holds raise ERangeError; a coordinate that is no number, 0 or outside the
    // globe (latitude beyond 90, longitude beyond 180) raises EConvertError naming its text.
    void SetText(const QString& text);

private:
    std::vector<TGeoRectangle> m_items;
};

// The value that one match condition compares against. An empty parameter switches its
// condition off, so a wish left blank never narrows the search.
class TConditionParam {
public:
    virtual ~TConditionParam() = default;
    virtual bool IsEmpty() const = 0;
};

// A value on one counterpart column; Name is the column as the SQL writes it.
class TConditionParamSimple : public TConditionParam {
public:
    explicit TConditionParamSimple(const QString& name) : Name(name) {}
    virtual QString GetValueText() const = 0;

    QString Name;
};

class TConditionParamBoolean : public TConditionParamSimple {
public:
    TConditionParamBoolean(const QString& name, bool value) : TConditionParamSimple(name), Value(value) {}
    bool IsEmpty() const override { return !Value; }
    QString GetValueText() const override;

    bool Value;
};

class TConditionParamNumber : public TConditionParamSimple {
public:
    TConditionParamNumber(const QString& name, double value) : TConditionParamSimple(name), Value(value) {}
    bool IsEmpty() const override { return Value == 0; }
    // The general number text with ".".
    QString GetValueText() const override;

    double Value;
};

// The special ids of the choice lists ("other", "whole region") name no single entry.
bool IsSpecialReferenceId(qint64 id);

class TConditionParamId : public TConditionParamSimple {
public:
    TConditionParamId(const QString& name, int value) : TConditionParamSimple(name), Value(value) {}
    bool IsEmpty() const override { return Value == 0 || IsSpecialReferenceId(Value); }
    QString GetValueText() const override { return QString::number(Value); }

    int Value;
};

// A "|"-joined id list. The ids are parsed when the parameter is made (EConvertError for
// a part that is no integer), so that only numbers ever reach a statement.
class TConditionParamIds : public TConditionParamSimple {
public:
    TConditionParamIds(const QString& name, const QString& text);
    // The text is empty, "-1001" or "-1002".
    bool IsEmpty() const override;
    // The parsed ids joined by "|".
    QString GetValueText() const override;
    const TIdList& Ids() const { return m_ids; }

    QString Text;

private:
    TIdList m_ids;
};

// The room counts a flat demand accepts: 1, 2, 3, 4 and 5-and-more.
class TConditionParamRoomEnum : public TConditionParamSimple {
public:
    TConditionParamRoomEnum(const QString& name, const std::array<bool, 5>& rooms)
        : TConditionParamSimple(name), Rooms(rooms) {}
    bool IsEmpty() const override;
    // The digits of the accepted counts joined by ", " ("1, 3, 5").
    QString GetValueText() const override;

    std::array<bool, 5> Rooms;
};

class TConditionParamRange : public TConditionParam {
public:
    TConditionParamRange(double min, double max) : Min(min), Max(max) {}
    bool IsEmpty() const override { return IsMinEmpty() && IsMaxEmpty(); }
    bool IsMinEmpty() const { return Min == 0; }
    bool IsMaxEmpty() const { return Max == 0; }

    double Min;
    double Max;
};

// A range that one counterpart column must lie in.
class TConditionParamValueByRange : public TConditionParamRange {
public:
    TConditionParamValueByRange(const QString& column, double min, double max)
        : TConditionParamRange(min, max), Column(column) {}

    QString Column;
};

// A range that must overlap the counterpart's own range from MinColumn to MaxColumn.
class TConditionParamCrossingRange : public TConditionParamRange {
public:
    TConditionParamCrossingRange(const QString& minColumn, const QString& maxColumn, double min, double max)
        : TConditionParamRange(min, max), MinColumn(minColumn), MaxColumn(maxColumn) {}

    QString MinColumn;
    QString MaxColumn;
};

class TConditionParamDelivery : public TConditionParam {
public:
    TConditionParamDelivery(int year, int quarter) : Year(year), Quarter(quarter) {}
    bool IsEmpty() const override { return Year == 0 || Quarter == 0; }

    int Year;
    int Quarter;
};

class TConditionParamBuildingNum : public TConditionParam {
public:
    TConditionParamBuildingNum(int number, const QString& corpus) : Number(number), Corpus(corpus) {}
    bool IsEmpty() const override { return Number == 0 && Corpus.isEmpty(); }

    int Number;
    QString Corpus;
};

class TConditionParamGeoCoordinates : public TConditionParam {
public:
    // Reads the text through TGeoCoordinates::SetText.
    explicit TConditionParamGeoCoordinates(const QString& text);
    bool IsEmpty() const override { return Coordinates.Count() == 0; }

    TGeoCoordinates Coordinates;
};
