/*
 * Tests the item model: typed values of string, integer, float, boolean and date-time kind with
 * their conversions, the day-count form of dates, field lists, item lists and id lists. Values
 * convert through paired getters and setters. AssignFrom reads the source in the receiver's kind,
 * while AssignTo hands the source over in its own kind. A date-time is a double counting days from
 * 30.12.1899, with the fraction as the time of day. Texts use a space as group separator, a comma
 * for decimals and dd.MM.yyyy dates, and are parsed back the same way.
 */
#include "support/Printers.h"

#include "framework/itemlist/ItemList.h"
#include "framework/itemlist/ItemValues.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// A no-break space, which float parsing must skip like a blank.
const QString NBSP = QString(QChar(0x00A0));

// Wraps the factory so the kind loop gets owned values; a number that is not a kind raises
// EInvalidArgument.
std::unique_ptr<TekItemValueInt> Make(quint8 kind) {
    return CreateItemValue(kind);
}

// Values ----------------------------------------------------------------------------

TEST(ItemValues, TextConversions) {
    // A leading blank is accepted for integers, while a trailing one ("12 ") raises.
    const struct {
        const char* name;
        QString text;
        qint64 int64;
        double number;
    } rows[] = {
        {"plain", QStringLiteral("42"), 42, 42},
        {"negative", QStringLiteral("-7"), -7, -7},
        {"leading blank", QStringLiteral(" 12"), 12, 12},
    };
    for (const auto& r : rows) {
        TekStringItemValue v(r.text);
        EXPECT_EQ(v.GetAsInt64(), r.int64) << r.name;
        EXPECT_EQ(v.GetAsFloat(), r.number) << r.name;
    }
    // Floats read blanks, no-break spaces and either decimal separator; other text is 0.
    EXPECT_EQ(TekStringItemValue(QStringLiteral(" 1") + NBSP + QStringLiteral("234,5")).GetAsFloat(), 1234.5);
    // A point is read as the decimal separator as well. Unreadable text gives 0 for floats instead
    // of the error integers raise.
    EXPECT_EQ(TekStringItemValue(QStringLiteral("1234.5")).GetAsFloat(), 1234.5);
    EXPECT_EQ(TekStringItemValue(QStringLiteral("abc")).GetAsFloat(), 0);

    // Integer, boolean and date-time texts raise on what they cannot read.
    for (const char* bad : {"abc", "", "12 ", "1,5"})
        EXPECT_THROW(TekStringItemValue(QString::fromUtf8(bad)).GetAsInt64(), EConvertError) << bad;
    // Booleans read only true, false or a number.
    EXPECT_THROW(TekStringItemValue(QStringLiteral("yes")).GetAsBoolean(), EConvertError);
    // An impossible date raises rather than rolling over into March.
    EXPECT_THROW(TekStringItemValue(QStringLiteral("31.02.2024")).GetAsDateTime(), EConvertError);
    // The integer's setter parses the text and raises on what it cannot read.
    EXPECT_THROW(TekIntegerItemValue().SetAsString(QStringLiteral("abc")), EConvertError);

    // The words are read regardless of case.
    EXPECT_TRUE(TekStringItemValue(QStringLiteral("tRUE")).GetAsBoolean());
    EXPECT_FALSE(TekStringItemValue(QStringLiteral("FALSE")).GetAsBoolean());
    // Numeric text is true for any nonzero number, unlike a number value, which is true only when
    // it is exactly 1.
    EXPECT_TRUE(TekStringItemValue(QStringLiteral("2")).GetAsBoolean());
    EXPECT_FALSE(TekStringItemValue(QStringLiteral("0")).GetAsBoolean());

    // Day 0 is 30.12.1899, so 31.12.1899 is day 1 and 01.01.1900 is day 2.
    EXPECT_EQ(TekStringItemValue(QStringLiteral("01.01.1900")).GetAsDateTime(), 2);
    // Six hours is a quarter day, so 2 + 0.25 = 2.25.
    EXPECT_EQ(TekStringItemValue(QStringLiteral("01.01.1900 6:00:00")).GetAsDateTime(), 2.25);
    // Single-digit day and month and a time without seconds are accepted; 18 hours gives 0.75.
    EXPECT_EQ(TekStringItemValue(QStringLiteral("1.1.1900 18:00")).GetAsDateTime(), 2.75);
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while other values round to the
// nearest.
TEST(ItemValues, NumbersRoundHalvesToEven) {
    const struct {
        double from;
        qint64 to;
    } rows[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {0.5, 0}, {1.5, 2}};
    for (const auto& r : rows) {
        TekIntegerItemValue i;
        i.SetAsFloat(r.from);
        EXPECT_EQ(i.GetAsInt64(), r.to) << r.from;
        // The float and date-time kinds round in the same way when read as integers.
        EXPECT_EQ(TekFloatItemValue(r.from).GetAsInt64(), r.to) << r.from;
        EXPECT_EQ(TekDateTimeItemValue(r.from).GetAsInt64(), r.to) << r.from;
    }
    TekIntegerItemValue i;
    // 1e30 is beyond the range of qint64.
    EXPECT_THROW(i.SetAsFloat(1e30), ERangeError);
}

TEST(ItemValues, BooleansAndExactlyOne) {
    TekBooleanItemValue b;
    // Only exactly 1 is true, so 2 reads false.
    b.SetAsInt64(2);
    EXPECT_FALSE(b.GetAsBoolean());
    b.SetAsInt64(1);
    EXPECT_TRUE(b.GetAsBoolean());
    EXPECT_EQ(b.GetAsInt64(), 1);
    EXPECT_EQ(b.GetAsString(), QStringLiteral("True"));
    // A number that is not exactly 0 or 1 leaves the boolean empty rather than false.
    b.SetAsFloat(1.5);
    EXPECT_FALSE(b.GetAsBoolean());
    EXPECT_TRUE(b.IsEmpty());

    // The same rule of exactly 1 holds for integers, floats and date-times.
    EXPECT_FALSE(TekIntegerItemValue(2).GetAsBoolean());
    EXPECT_TRUE(TekIntegerItemValue(1).GetAsBoolean());
    EXPECT_FALSE(TekFloatItemValue(0.999).GetAsBoolean());
    EXPECT_TRUE(TekDateTimeItemValue(1).GetAsBoolean());

    TekStringItemValue s;
    s.SetAsBoolean(false);
    EXPECT_EQ(s.GetAsString(), QStringLiteral("False"));
}

TEST(ItemValues, TextsOfNumbersAndDates) {
    // Rounded to two decimals, with the thousands grouped by a space.
    EXPECT_EQ(TekFloatItemValue(1234.567).GetAsString(), QStringLiteral("1 234,57"));
    // A whole float shows no decimals.
    EXPECT_EQ(TekFloatItemValue(12).GetAsString(), QStringLiteral("12"));
    // Integers are written without grouping.
    EXPECT_EQ(TekIntegerItemValue(-9000000000).GetAsString(), QStringLiteral("-9000000000"));

    // A date-time of 0 reads as no text, while a text set from it holds a date.
    EXPECT_EQ(TekDateTimeItemValue(0).GetAsString(), QString());
    TekStringItemValue s(QStringLiteral("x"));
    // Day 0 written into a text value shows as 30.12.1899.
    s.SetAsDateTime(0);
    EXPECT_EQ(s.GetAsString(), QStringLiteral("30.12.1899"));
    // A day with a fraction shows the time; a whole day shows the date alone.
    EXPECT_EQ(TekDateTimeItemValue(45000.5).GetAsString(), QStringLiteral("15.03.2023 12:00:00"));
    EXPECT_EQ(TekDateTimeItemValue(45000).GetAsString(), QStringLiteral("15.03.2023"));

    // Text out and back keeps the value.
    TekDateTimeItemValue d;
    // The text carries enough precision for 45000.25 to parse back exactly.
    d.SetAsString(TekDateTimeItemValue(45000.25).GetAsString());
    EXPECT_EQ(d.GetAsDateTime(), 45000.25);
    TekFloatItemValue f;
    f.SetAsString(TekFloatItemValue(-1234.5).GetAsString());
    EXPECT_EQ(f.GetAsFloat(), -1234.5);
}

TEST(ItemValues, DaysAndDateTimes) {
    const struct {
        double days;
        QDateTime dt;
    } rows[] = {
        {0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {2.75, QDateTime(QDate(1900, 1, 1), QTime(18, 0))},
        // Before day 0 the fraction still counts forward from the day's midnight.
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    };
    for (const auto& r : rows) {
        // Both directions are checked with the same table.
        EXPECT_EQ(DaysToDateTime(r.days), r.dt) << r.days;
        EXPECT_EQ(DateTimeToDays(r.dt), r.days) << r.days;
    }
    // An invalid QDateTime counts as day 0.
    EXPECT_EQ(DateTimeToDays(QDateTime()), 0);
}

// The cheap current moment is the local one, in zones on either side of UTC (each thread
// asks its zone afresh).
TEST(ItemValues, CurrentDaysIsTheLocalMoment) {
    // The zone is saved here so the loop's changes can be undone at the end.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    for (const char* posixZone : {"EAST-10", "WEST+5"}) {
        qputenv("TZ", posixZone);
        double before = 0, now = 0, after = 0;
        // CurrentDays must fall between two local readings taken by Qt. A UTC moment would lie 10
        // or 5 hours outside them.
        std::thread([&] {
            before = DateTimeToDays(QDateTime::currentDateTime());
            now = CurrentDays();
            after = DateTimeToDays(QDateTime::currentDateTime());
        }).join();
        EXPECT_LE(before, now) << posixZone;
        EXPECT_LE(now, after) << posixZone;
    }
    // Restores TZ, or removes it if it was not set before.
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
}

TEST(ItemValues, ClearAndIsEmptyOfEveryKind) {
    // Covers each kind from ekString through ekDateTime.
    for (quint8 kind = ekString; kind <= ekDateTime; ++kind) {
        auto v = Make(kind);
        EXPECT_TRUE(v->IsEmpty()) << int(kind);
        v->SetAsInt64(1);
        EXPECT_FALSE(v->IsEmpty()) << int(kind);
        v->Clear();
        EXPECT_TRUE(v->IsEmpty()) << int(kind);
        // A cleared value of any kind reads as 0.
        EXPECT_EQ(v->GetAsFloat(), 0) << int(kind);
    }
    // 6 is not a kind.
    EXPECT_THROW(CreateItemValue(6), EInvalidArgument);
}

TEST(ItemValues, AssignGoesThroughThisValuesOwnKind) {
    // An integer takes a float by its rounded integer, not by the float's text.
    TekIntegerItemValue i;
    // 3.5 is a tie, so it rounds to the even 4.
    i.AssignFrom(TekFloatItemValue(3.5));
    EXPECT_EQ(i.GetAsInt64(), 4);
    // A text takes the other's text.
    TekStringItemValue s;
    s.AssignFrom(TekBooleanItemValue(true));
    EXPECT_EQ(s.GetAsString(), QStringLiteral("True"));
    // A boolean hands itself over as a boolean: to an integer that is 1.
    TekIntegerItemValue target(7);
    TekBooleanItemValue(true).AssignTo(target);
    EXPECT_EQ(target.GetAsInt64(), 1);
    // A text hands itself over as a text, which the integer must parse.
    TekIntegerItemValue parsed;
    TekStringItemValue(QStringLiteral("15")).AssignTo(parsed);
    EXPECT_EQ(parsed.GetAsInt64(), 15);
    // An integer receiving unreadable text raises, as SetAsString does.
    EXPECT_THROW(TekStringItemValue(QStringLiteral("abc")).AssignTo(parsed), EConvertError);
}

// Lists -----------------------------------------------------------------------------

TekItemFieldList AllKinds() {
    // One field of each kind. The arguments after the kind are control kind, validators and usage
    // bits: NAME 3, ID 0, PRICE 1, ACTIVE 2, CREATED 1|2|8 = 11.
    TekItemFieldList fields;
    fields.Add(QStringLiteral("NAME"), QStringLiteral("Наименование"), ekString, ekEdit, ekRequired, 3);
    fields.Add(QStringLiteral("ID"), QString(), ekInteger);
    fields.Add(QStringLiteral("PRICE"), QStringLiteral("Цена"), ekFloat, ekEdit, 0, 1);
    fields.Add(QStringLiteral("ACTIVE"), QStringLiteral("Активна"), ekBoolean, ekLabel, 0, 2);
    fields.Add(QStringLiteral("CREATED"), QStringLiteral("Создана"), ekDateTime, 0, 0, 1 | 2 | 8);
    return fields;
}

TEST(ItemLists, AddValuesConvertsLooselyTypedArguments) {
    const TekItemFieldList fields = AllKinds();
    TekItemList list;
    // AddValues returns the new item's index and converts each argument into the kind of its
    // field.
    EXPECT_EQ(list.AddValues(fields, {QStringLiteral("a"), 5, 7, true, 45000.5}), 0);
    // Missing trailing arguments leave those values cleared.
    EXPECT_EQ(list.AddValues(fields, {QStringLiteral("b"), qint64(9000000000), 2.5}), 1);
    // Arguments of another kind give cleared values.
    EXPECT_EQ(list.AddValues(fields, {12, QStringLiteral("3"), QStringLiteral("4"), 1, 45000}), 2);
    const struct {
        int item;
        QString name;
        qint64 id;
        double price;
        bool active;
        double created;
    } rows[] = {
        {0, QStringLiteral("a"), 5, 7, true, 45000.5},
        {1, QStringLiteral("b"), 9000000000, 2.5, false, 0},
        {2, QString(), 0, 0, false, 0},
    };
    // Row 2 shows that no argument of another kind is converted: even "3" for the integer, 1 for
    // the boolean and 45000 as an integer for the date-time give cleared values.
    for (const auto& r : rows) {
        const TekItemInt* item = list.GetItem(r.item);
        EXPECT_EQ(item->GetValue(0)->GetAsString(), r.name) << r.item;
        EXPECT_EQ(item->GetValue(1)->GetAsInt64(), r.id) << r.item;
        EXPECT_EQ(item->GetValue(2)->GetAsFloat(), r.price) << r.item;
        EXPECT_EQ(item->GetValue(3)->GetAsBoolean(), r.active) << r.item;
        EXPECT_EQ(item->GetValue(4)->GetAsDateTime(), r.created) << r.item;
        // Filling values at creation does not mark the item changed.
        EXPECT_FALSE(item->GetChanged()) << r.item;
    }
    // Each value is of its field's kind: the float field rounds nothing.
    EXPECT_EQ(list.GetItem(1)->GetValue(2)->GetAsString(), QStringLiteral("2,5"));
    // Index 5 is past the five fields and index 3 is past the three items; both raise EListError.
    EXPECT_THROW(list.GetItem(1)->GetValue(5), EListError);
    EXPECT_THROW(list.GetItem(3), EListError);
}

TEST(ItemLists, AddNewMakesClearedValues) {
    const TekItemFieldList fields = AllKinds();
    TekItemList list;
    const TekItemInt* item = list.GetItem(list.AddNew(fields));
    for (int i = 0; i < fields.Count(); ++i)
        EXPECT_TRUE(item->GetValue(i)->IsEmpty()) << i;
    // An empty date-time reads as no text.
    EXPECT_EQ(item->GetValue(4)->GetAsString(), QString());
}

TEST(ItemLists, FindSetParentAndRemove) {
    TekItemFieldList fields;
    fields.Add(QStringLiteral("ID"), QString(), ekInteger);
    fields.Add(QStringLiteral("PARENT_ID"), QString(), ekInteger);
    fields.Add(QStringLiteral("NAME"), QString(), ekString);
    TekItemList list;
    // These indexes tell the list which fields hold an item's id and its parent id, which
    // SetParent uses.
    list.IdFieldIndex = 0;
    list.ParentFieldIndex = 1;
    list.AddValues(fields, {10, 0, QStringLiteral("abc")});
    list.AddValues(fields, {9000000000LL, 0, QStringLiteral("Квартира")});
    list.AddValues(fields, {30, 0, QStringLiteral("abc")});

    // Whole texts match regardless of case, Cyrillic included. The first match wins, so "ABC"
    // finds 0 and not 2, and "ab" finds nothing.
    EXPECT_EQ(list.IndexOfText(2, QStringLiteral("ABC")), 0);
    EXPECT_EQ(list.IndexOfText(2, QStringLiteral("КВАРТИРА")), 1);
    EXPECT_EQ(list.IndexOfText(2, QStringLiteral("ab")), -1);
    // The first argument is the field to search; 64-bit ids are matched exactly.
    EXPECT_EQ(list.IndexOfId(0, 9000000000LL), 1);
    EXPECT_EQ(list.IndexOfId(0, 11), -1);

    // The child's PARENT_ID takes the parent's ID.
    list.SetParent(list.GetItem(2), list.GetItem(1));
    EXPECT_EQ(list.GetItem(2)->GetValue(1)->GetAsInt64(), 9000000000LL);

    TekItemInt* middle = list.GetItem(1);
    // Later items move down, so the item with id 30 is now at index 1.
    list.Remove(middle);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOfId(0, 30), 1);
    TekItem stranger;
    list.Remove(&stranger); // not in the list: nothing happens
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ItemLists, CollectIndexesKeepsFieldsWithEveryBitOfTheMask) {
    const TekItemFieldList fields = AllKinds(); // usages 3, 0, 1, 2, 11
    const struct {
        quint16 mask;
        const char* indexes;
    } rows[] = {{1, "0,2,4"}, {2, "0,3,4"}, {3, "0,4"}, {8, "4"}, {4, ""}};
    TekIdList ids;
    ids.Add(99); // cleared first
    for (const auto& r : rows) {
        fields.CollectIndexes(ids, r.mask);
        EXPECT_EQ(ids.GetCommaText(), QString::fromUtf8(r.indexes)) << r.mask;
    }
}

TEST(ItemLists, FieldsKeepWhatTheyWereGiven) {
    TekItemFieldList fields;
    // Add returns the new field's index; alignment and width are optional trailing arguments.
    EXPECT_EQ(fields.Add(QStringLiteral("LINK"), QStringLiteral("Ссылка"), ekString, ekEdit, ekRequired, 3,
                         ekAlignRight, 250),
              0);
    const TekItemFieldInt* f = fields.GetField(0);
    EXPECT_EQ(f->GetName(), QStringLiteral("LINK"));
    EXPECT_EQ(f->GetCaption(), QStringLiteral("Ссылка"));
    EXPECT_EQ(f->GetDataKind(), ekString);
    EXPECT_EQ(f->GetControlKind(), ekEdit);
    EXPECT_EQ(f->GetValidators(), ekRequired);
    EXPECT_EQ(f->GetUsage(), 3);
    EXPECT_EQ(f->GetAlignment(), ekAlignRight);
    EXPECT_EQ(f->GetWidth(), 250);
    // Only index 0 exists.
    EXPECT_THROW(fields.GetField(1), EListError);
}

// Id list ---------------------------------------------------------------------------

TEST(ItemIdList, CommaText) {
    TekIdList ids;
    // An empty list gives an empty text.
    EXPECT_EQ(ids.GetCommaText(), QString());
    ids.Add(5);
    ids.Add(-3);
    EXPECT_EQ(ids.Add(9000000000LL), 2);
    ids.Add(5); // repeats are kept
    EXPECT_EQ(ids.GetCommaText(), QStringLiteral("5,-3,9000000000,5"));
    // IndexOf returns the first occurrence of a repeated id.
    EXPECT_EQ(ids.IndexOf(5), 0);
    EXPECT_EQ(ids.IndexOf(7), -1);
    // Four ids occupy indexes 0 to 3.
    EXPECT_THROW(ids.GetId(4), EListError);

    // A trailing comma or an empty text is accepted. An empty item in the middle or a non-number
    // raises, keeping the ids read before it.
    const struct {
        const char* text;
        const char* read;
        bool raises;
    } rows[] = {
        {"5,-3,9000000000", "5,-3,9000000000", false},
        {"1,2,", "1,2", false},
        {"", "", false},
        {"7,,8", "7", true},
        {",,", "", true},
        {"4,x", "4", true},
    };
    for (const auto& r : rows) {
        // Adding 42 first shows that SetCommaText replaces the earlier content even when it
        // raises.
        ids.Add(42);
        if (r.raises)
            EXPECT_THROW(ids.SetCommaText(QString::fromUtf8(r.text)), EConvertError) << r.text;
        else
            ids.SetCommaText(QString::fromUtf8(r.text));
        EXPECT_EQ(ids.GetCommaText(), QString::fromUtf8(r.read)) << r.text;
    }
}

} // namespace
