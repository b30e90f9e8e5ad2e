/*
 * Tests the condition and object parameters. It covers how geo rectangle text is parsed and
 * refused, which values make a parameter empty, how values print through GetValueText, and that
 * stored id lists must be numeric. It also checks how a TObjectParam string reads as an integer,
 * float or boolean, and how TObjectParamList finds names. geoError turns a failed rectangle parse
 * into its message, so the rows can compare message texts.
 */
#include "support/Printers.h"

#include "matching/ConditionParams.h"
#include "matching/ObjectParams.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Only EConvertError is caught, so an ERangeError from SetText goes on to the caller. An empty
// result means the text was accepted.
QString geoError(const QString& text) {
    try {
        TGeoCoordinates geo;
        geo.SetText(text);
    } catch (const EConvertError& e) {
        return e.message();
    }
    return {};
}

// An empty text gives an empty parameter. One rectangle keeps its corners in order as Lat1, Lon1,
// Lat2, Lon2.
TEST(ConditionParamsTest, GeoRectangles) {
    TConditionParamGeoCoordinates empty{QString()};
    EXPECT_TRUE(empty.IsEmpty());

    TConditionParamGeoCoordinates one(QStringLiteral("55.1,37.2;55.9,38.0"));
    ASSERT_FALSE(one.IsEmpty());
    ASSERT_EQ(one.Coordinates.Count(), 1);
    const TGeoRectangle& r = one.Coordinates.Items(0);
    EXPECT_DOUBLE_EQ(r.Lat1, 55.1);
    EXPECT_DOUBLE_EQ(r.Lon1, 37.2);
    EXPECT_DOUBLE_EQ(r.Lat2, 55.9);
    EXPECT_DOUBLE_EQ(r.Lon2, 38.0);

    // SetText starts over.
    one.Coordinates.SetText(QStringLiteral("1,2;3,4|5,6;7,8"));
    // Calling SetText again replaces the earlier rectangle instead of adding to it.
    EXPECT_EQ(one.Coordinates.Count(), 2);
    EXPECT_DOUBLE_EQ(one.Coordinates.Items(1).Lon2, 8);

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("55.1,37.2;55.9,38.0");
    TGeoCoordinates geo;
    geo.SetText(ten.join(u'|'));
    // Ten rectangles are accepted, and an eleventh throws ERangeError. A third point in a
    // rectangle, or a third number in a point, throws the same error.
    EXPECT_EQ(geo.Count(), 10);
    EXPECT_THROW(geo.SetText(ten.join(u'|') + QStringLiteral("|55.1,37.2;55.9,38.0")), ERangeError);
    EXPECT_THROW(geo.SetText(QStringLiteral("55.1,37.2;55.9,38.0;56,39")), ERangeError);
    EXPECT_THROW(geo.SetText(QStringLiteral("55.1,37.2,1;55.9,38.0")), ERangeError);
}

// Each row expects the conversion message with the refused piece put in place of %1. An empty
// longitude and a missing second point report an empty piece. Latitude is read before longitude,
// so "x,y" reports "x".
TEST(ConditionParamsTest, UnreadableGeoCoordinates) {
    const QString message = QStringLiteral("Не удалось преобразовать строку '%1' в Гео-координату.");
    struct Case {
        const char* name;
        QString text, coordinate;
    };
    const Case cases[] = {
        {"an empty longitude", QStringLiteral("55.1,;55.9,38.0"), QString()},
        {"latitude beyond the pole", QStringLiteral("95,37.2;55.9,38.0"), QStringLiteral("95")},
        {"longitude beyond 180", QStringLiteral("55.1,37.2;55.9,180.5"), QStringLiteral("180.5")},
        {"latitude tested first", QStringLiteral("x,y;55.9,38.0"), QStringLiteral("x")},
        {"a missing point", QStringLiteral("55.1,37.2"), QString()},
        {"text that is no number", QStringLiteral("55.1) or (1=1,37.2;55.9,38"),
         QStringLiteral("55.1) or (1=1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(geoError(c.text), message.arg(c.coordinate)) << c.name;
    // The ranges are inclusive: latitude from -90 to 90 and longitude from -180 to 180.
    EXPECT_EQ(geoError(QStringLiteral("-90,-180;90,180")), QString());
    // 0 is a latitude and a longitude like any other.
    EXPECT_EQ(geoError(QStringLiteral("55.1,0;55.9,38.0")), QString());
    EXPECT_EQ(geoError(QStringLiteral("0,-1;1,0")), QString());
}

// An id list counts as empty when it is blank or holds only -1001 or -1002. A single id is empty
// at 0, -1001 or -1002. Once a real id is added, -1001 no longer empties the list.
TEST(ConditionParamsTest, EmptyRulesAndValueTexts) {
    EXPECT_TRUE(TConditionParamIds("X", QString()).IsEmpty());
    EXPECT_TRUE(TConditionParamIds("X", "-1001").IsEmpty());
    EXPECT_TRUE(TConditionParamIds("X", "-1002").IsEmpty());
    EXPECT_FALSE(TConditionParamIds("X", "-1001|5").IsEmpty());
    EXPECT_EQ(TConditionParamIds("X", "12|15").GetValueText(), QStringLiteral("12|15"));

    for (int special : {0, -1001, -1002})
        EXPECT_TRUE(TConditionParamId("X", special).IsEmpty()) << special;
    EXPECT_FALSE(TConditionParamId("X", -1003).IsEmpty());

    // Each of the five room flags stands for a room count by its position, so a set fifth flag
    // prints "5". With no flag set, the parameter is empty.
    EXPECT_EQ(TConditionParamRoomEnum("ROOM_COUNT", {false, false, false, false, true}).GetValueText(),
              QStringLiteral("5"));
    EXPECT_TRUE(TConditionParamRoomEnum("ROOM_COUNT", {}).IsEmpty());

    // Numbers print without exponent or trailing zeros, so 2700000 stays whole. A true flag prints
    // "1".
    EXPECT_EQ(TConditionParamNumber("X", 2700000).GetValueText(), QStringLiteral("2700000"));
    EXPECT_EQ(TConditionParamNumber("X", 0.5).GetValueText(), QStringLiteral("0.5"));
    EXPECT_EQ(TConditionParamBoolean("X", true).GetValueText(), QStringLiteral("1"));

    // A delivery needs both a year and a quarter, and either one at zero empties it. A corpus
    // alone keeps a building parameter non-empty.
    EXPECT_TRUE(TConditionParamDelivery(2026, 0).IsEmpty());
    EXPECT_TRUE(TConditionParamDelivery(0, 2).IsEmpty());
    EXPECT_FALSE(TConditionParamBuildingNum(0, "А").IsEmpty());

    TConditionParamRange maxOnly(0, 5);
    EXPECT_FALSE(maxOnly.IsEmpty());
    EXPECT_TRUE(maxOnly.IsMinEmpty());
    EXPECT_FALSE(maxOnly.IsMaxEmpty());
}

// Stored id lists reach SQL only as numbers: a list that is not one stops the condition.
TEST(ConditionParamsTest, IdListsMustBeNumbers) {
    // Construction already refuses a list that is not "|"-separated integers, so an invalid list
    // never reaches a condition text.
    EXPECT_THROW(TConditionParamIds("DISTRICT_IDS", "1) or (1=1"), EConvertError);
    EXPECT_THROW(TConditionParamIds("DISTRICT_IDS", "12|'15'"), EConvertError);
}

// Only "1" reads as true, so "True" reads false. A comma or a point both work as the decimal
// separator for AsFloat, but such text reads as 0 for AsInteger. Text that is not a number reads
// as zero.
TEST(ConditionParamsTest, ObjectParamReadings) {
    struct Case {
        QString value;
        int asInteger;
        double asFloat;
        bool asBoolean;
    };
    const Case cases[] = {
        {QString(), 0, 0, false},
        {QStringLiteral("1"), 1, 1, true},
        {QStringLiteral("60,5"), 0, 60.5, false},
        {QStringLiteral("60.5"), 0, 60.5, false},
        {QStringLiteral("-1001"), -1001, -1001, false},
        {QStringLiteral("2А"), 0, 0, false},
        {QStringLiteral("True"), 0, 0, false},
    };
    for (const Case& c : cases) {
        const TObjectParam p(QStringLiteral("X"), c.value);
        EXPECT_EQ(p.AsInteger(), c.asInteger) << c.value.toStdString();
        EXPECT_DOUBLE_EQ(p.AsFloat(), c.asFloat) << c.value.toStdString();
        EXPECT_EQ(p.AsBoolean(), c.asBoolean) << c.value.toStdString();
    }
}

// The list keeps duplicate names. IndexOf returns the first match and counts case. Find does not
// strip a prefix, and throws an Exception naming the missing parameter.
TEST(ConditionParamsTest, ParamListFindsExactNames) {
    TObjectParamList list;
    list.Add(QStringLiteral("CITY_ID"), QStringLiteral("101"));
    list.Add(QStringLiteral("REGION_ID"), QStringLiteral("10"));
    list.Add(QStringLiteral("CITY_ID"), QStringLiteral("102"));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("CITY_ID")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("city_id")), -1);
    EXPECT_EQ(list.Find(QStringLiteral("REGION_ID")).AsInteger(), 10);
    try {
        list.Find(QStringLiteral("m.CITY_ID"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Параметр m.CITY_ID не найден."));
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
