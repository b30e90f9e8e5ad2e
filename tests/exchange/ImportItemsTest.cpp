#include "exchange/import/ImportItems.h"

#include "framework/itemlist/ItemList.h"
#include "framework/itemlist/ItemValues.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int kStoreFields = 7;

struct ItemsOfAllKinds {
    ItemsOfAllKinds() {
        // Two texts and two floats, so that entries of the same kind stand side by side.
        for (const quint8 kind : {ekString, ekInteger, ekFloat, ekBoolean, ekDateTime, ekString, ekFloat})
            fields.Add(QString(), QString(), kind);
        store.SetKinds(fields);
    }
    TImportItem& Add() {
        items.push_back(std::make_unique<TImportItem>(store));
        return *items.back();
    }
    // Opens enough other items for every earlier one to be packed.
    void PackAll() {
        for (int i = 0; i < TImportItemStore::kOpenItems; ++i)
            Add().GetValue(0);
    }

    TekItemFieldList fields;
    TImportItemStore store; // before the items: it outlives them
    std::vector<std::unique_ptr<TImportItem>> items;
};

// Whatever is set comes back the same after the item was packed, the cleared values included
// (a value set back to its cleared state must not keep its old entry).
TEST(ImportItems, ValuesSurvivePacking) {
    ItemsOfAllKinds s;
    const QString wide = QStringLiteral("Улица 𝄞 \"дом\";\r\n");
    struct Case {
        const char* name;
        QString text1, text2;
        qint64 number;
        double float1, float2;
        bool flag;
        double date;
    } cases[] = {
        {"cleared", QString(), QString(), 0, 0.0, 0.0, false, 0.0},
        {"set", wide, QStringLiteral("x"), std::numeric_limits<qint64>::min(), 2.5, -1e300, true, 45000.75},
        {"empty text and negative zero", QStringLiteral(""), QString(), -1, -0.0, 0.0, false, -1.5},
        {"only the last", QString(), QStringLiteral("последний"), 0, 0.0, 7.0, false, 0.0},
    };
    for (const Case& c : cases) {
        TImportItem& item = s.Add();
        // Set twice, the first values different, so that overwriting is what is kept.
        for (int pass = 0; pass < 2; ++pass) {
            const bool last = pass == 1;
            item.GetValue(0)->SetAsString(last ? c.text1 : QStringLiteral("old"));
            item.GetValue(1)->SetAsInt64(last ? c.number : 99);
            item.GetValue(2)->SetAsFloat(last ? c.float1 : 3.0);
            item.GetValue(3)->SetAsBoolean(last ? c.flag : true);
            item.GetValue(4)->SetAsDateTime(last ? c.date : 1.0);
            item.GetValue(5)->SetAsString(last ? c.text2 : QStringLiteral("old"));
            item.GetValue(6)->SetAsFloat(last ? c.float2 : 3.0);
            if (!last)
                s.PackAll();
        }
    }
    s.PackAll();
    // The items of the cases are those added before each packing round.
    size_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TImportItem& item = *s.items[at];
        at += 1 + TImportItemStore::kOpenItems;
        EXPECT_EQ(item.GetValue(0)->GetAsString(), c.text1);
        EXPECT_EQ(item.GetValue(0)->GetAsString().isNull(), c.text1.isNull());
        EXPECT_EQ(item.GetValue(1)->GetAsInt64(), c.number);
        EXPECT_EQ(item.GetValue(2)->GetAsFloat(), c.float1);
        EXPECT_EQ(std::signbit(item.GetValue(2)->GetAsFloat()), std::signbit(c.float1));
        EXPECT_EQ(item.GetValue(3)->GetAsBoolean(), c.flag);
        EXPECT_EQ(item.GetValue(4)->GetAsDateTime(), c.date);
        EXPECT_EQ(item.GetValue(5)->GetAsString(), c.text2);
        EXPECT_EQ(item.GetValue(5)->GetAsString().isNull(), c.text2.isNull());
        EXPECT_EQ(item.GetValue(6)->GetAsFloat(), c.float2);
    }
}

// A value keeps its address while fewer than kOpenItems other items opened theirs; items freed
// while open leave the store sound.
TEST(ImportItems, ValuesStayPutWhileTheirItemIsOpen) {
    ItemsOfAllKinds s;
    TImportItem& first = s.Add();
    TekItemValueInt* value = first.GetValue(1);
    value->SetAsInt64(5);
    for (int i = 0; i < TImportItemStore::kOpenItems - 1; ++i)
        s.Add().GetValue(1)->SetAsInt64(i);
    EXPECT_EQ(first.GetValue(1), value);
    value->SetAsInt64(6); // through the address kept
    s.items.erase(s.items.begin() + 1, s.items.begin() + 4);
    s.PackAll();
    EXPECT_EQ(first.GetValue(1)->GetAsInt64(), 6);
    EXPECT_EQ(s.items[1]->GetValue(1)->GetAsInt64(), 3);

    // AddValue fills the fields in order, each through its own kind.
    TImportItem& added = s.Add();
    added.AddValue(std::make_unique<TekStringItemValue>(QStringLiteral("a")));
    added.AddValue(std::make_unique<TekFloatItemValue>(7.6));
    s.PackAll();
    EXPECT_EQ(added.GetValue(0)->GetAsString(), QStringLiteral("a"));
    EXPECT_EQ(added.GetValue(1)->GetAsInt64(), 8);
    EXPECT_THROW(added.GetValue(kStoreFields), EListError);
    EXPECT_THROW(added.GetValue(-1), EListError);
}

// The packed values of many items fill several of the store's blocks, and an item larger than a
// block gets room of its own; all of them read back.
TEST(ImportItems, PackedValuesSpanTheStoresBlocks) {
    ItemsOfAllKinds s;
    const QString large(3 << 20, QChar(u'ж')); // 6 MB of text, more than a block
    const auto text = [](int i) { return QStringLiteral("строка %1 ").arg(i).repeated(20); };
    constexpr int kItems = 20000; // some 8 MB of packed values
    for (int i = 0; i < kItems; ++i) {
        TImportItem& item = s.Add();
        item.GetValue(0)->SetAsString(i == kItems / 2 ? large : text(i));
        item.GetValue(1)->SetAsInt64(i);
    }
    s.PackAll();
    for (const int i : {0, 1, kItems / 2 - 1, kItems / 2, kItems / 2 + 1, kItems - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.items[size_t(i)]->GetValue(0)->GetAsString(), i == kItems / 2 ? large : text(i));
        EXPECT_EQ(s.items[size_t(i)]->GetValue(1)->GetAsInt64(), i);
    }
    int wrong = 0;
    for (int i = 0; i < kItems; ++i)
        wrong += s.items[size_t(i)]->GetValue(1)->GetAsInt64() != i;
    EXPECT_EQ(wrong, 0);
}

} // namespace
