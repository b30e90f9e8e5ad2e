#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <vector>

namespace fb {
class DataSet;
}

// The columns that the comparers of auto-matching read, by the names of the field lists.
#define DV_AUTO_MATCH_FIELDS(X)                                                                              \
    X(ACTIVE_SALE)                                                                                           \
    X(ACTIVE_RENT) X(NEW_BUILDING) X(NOT_NEW_BUILDING) X(DELIVERY_YEAR) X(DELIVERY_QUARTER) X(DELIVERED)     \
        X(ROOM_COUNT) X(ROOM_COUNT_1) X(ROOM_COUNT_2) X(ROOM_COUNT_3) X(ROOM_COUNT_4) X(ROOM_COUNT_5) X(     \
            ROOM_COUNT_MIN) X(ROOM_COUNT_MAX) X(IN_COMMUNAL) X(NOT_IN_COMMUNAL) X(REGION_ID) X(SUBREGION_ID) \
            X(SUBREGION_IDS) X(CITY_ID) X(LOCATION_ID) X(LOCATION_IDS) X(LOCATION_NAME) X(STREET_ID)         \
                X(STREET_IDS) X(STREET_NAME) X(DISTRICT_ID) X(DISTRICT_IDS) X(METRO_ID) X(METRO_IDS)         \
                    X(BUILDING_NUM) X(CORPUS) X(GEO_COORDINATES) X(LATITUDE) X(LONGITUDE) X(FLAT_TYPE_ID)    \
                        X(FLAT_TYPE_IDS) X(OBJECT_FLOOR) X(OBJECT_FLOOR_LIMIT_ID) X(BUILDING_FLOOR)          \
                            X(BUILDING_FLOOR_MIN) X(BUILDING_FLOOR_MAX) X(SQUARE_HOUSE) X(SQUARE_HOUSE_MIN)  \
                                X(SQUARE_HOUSE_MAX) X(OFFER_PARTS) X(SQUARE_LIVING) X(SQUARE_LIVING_MIN) X(  \
                                    SQUARE_LIVING_MAX) X(SQUARE_KITCHEN) X(SQUARE_KITCHEN_MIN)               \
                                    X(SQUARE_KITCHEN_MAX) X(PRICE_FULL_RUR) X(PRICE_FULL_MIN_RUR) X(         \
                                        PRICE_FULL_MAX_RUR) X(RENT_FULL_RUR) X(RENT_FULL_MIN_RUR)            \
                                        X(RENT_FULL_MAX_RUR) X(PRICE_M2_RUR) X(RENT_M2_RUR) X(HOUSE_TYPE_ID) \
                                            X(HOUSE_TYPE_IDS) X(GARAGE_TYPE_ID) X(GARAGE_TYPE_IDS)           \
                                                X(PLACING_TYPE_ID) X(PLACING_TYPE_IDS) X(SIZE_X) X(SIZE_Y)   \
                                                    X(SIZE_Z) X(SQUARE) X(GATE_HEIGHT) X(GATE_WIDTH)         \
                                                        X(CAR_COUNT) X(CAR_COUNT_MIN) X(CAR_COUNT_MAX)       \
                                                            X(LAND_TYPE_ID) X(LAND_TYPE_IDS)                 \
                                                                X(SQUARE_GROUND_M2) X(SQUARE_GROUND_M2_MIN)  \
                                                                    X(SQUARE_GROUND_M2_MAX) X(PURPOSE_IDS)   \
                                                                        X(STATE_NPP) X(BALCONY_WANT_ID)      \
                                                                            X(BALCONY_COUNT) X(LOGGIA_COUNT)

enum class TMatchField : int {
#define DV_ENUM_ITEM(name) name,
    DV_AUTO_MATCH_FIELDS(DV_ENUM_ITEM)
#undef DV_ENUM_ITEM
        Count
};

constexpr int MatchFieldCount = int(TMatchField::Count);

// The column name of a field.
QString MatchFieldName(TMatchField field);

// The current row of a record set as the comparers read it: by field name, each name looked
// up once for the set and kept. NULL reads as 0 or an empty text.
class TAutoMatchRow {
public:
    TAutoMatchRow();
    virtual ~TAutoMatchRow() = default;
    TAutoMatchRow(const TAutoMatchRow&) = delete;
    TAutoMatchRow& operator=(const TAutoMatchRow&) = delete;

    bool Bool(TMatchField field) { return IntAt(Column(field)) != 0; }
    qint64 Int(TMatchField field) { return IntAt(Column(field)); }
    double Float(TMatchField field) { return FloatAt(Column(field)); }
    QString Text(TMatchField field) { return TextAt(Column(field)); }
    // An offer's id, which a private advert may give as text: a text that is no integer, and
    // any negative id, read as 0.
    qint64 Id(TMatchField field);

protected:
    // The position of the named column; raises the field-not-found error of a dataset.
    virtual int Resolve(const QString& name) = 0;
    virtual qint64 IntAt(int column) = 0;
    virtual double FloatAt(int column) = 0;
    virtual QString TextAt(int column) = 0;
    virtual bool IsTextAt(int column) = 0;

    [[noreturn]] static void RaiseFieldNotFound(const QString& name);

private:
    int Column(TMatchField field) {
        int& column = m_columns[size_t(field)];
        if (column < 0)
            column = Resolve(MatchFieldName(field));
        return column;
    }

    std::array<int, MatchFieldCount> m_columns;
};

// The row on which an open dataset stands. Texts are kept per row, so that the record being
// matched decodes each of its texts once for all its candidates; the dataset must stay open
// with the same rows while the row is used.
class TAutoMatchDataSetRow : public TAutoMatchRow {
public:
    explicit TAutoMatchDataSetRow(fb::DataSet& ds);

protected:
    int Resolve(const QString& name) override;
    qint64 IntAt(int column) override;
    double FloatAt(int column) override;
    QString TextAt(int column) override;
    bool IsTextAt(int column) override;

private:
    fb::DataSet& m_ds;
    std::vector<int> m_textRow; // the row whose text is kept, -1 for none
    std::vector<QString> m_text;
};

// A row held in memory: the values of named columns, changed between comparisons.
class TAutoMatchMemoryRow : public TAutoMatchRow {
public:
    // Sets (or adds) the value of a column.
    void Set(const QString& name, const QVariant& value);
    QVariant Value(const QString& name) const;

protected:
    int Resolve(const QString& name) override;
    qint64 IntAt(int column) override;
    double FloatAt(int column) override;
    QString TextAt(int column) override;
    bool IsTextAt(int column) override;

private:
    QList<QString> m_names;
    QList<QVariant> m_values;
};
