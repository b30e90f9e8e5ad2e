// The text rules of the export by template.
#include "exchange/template/ExcelTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(ExcelTexts, OfferTypeConditions) {
    const struct {
        const char* value;
        bool exclude;
        const char* text;
    } cases[] = {
        {"1", false, "(ACTIVE_SALE=1)"},   {"2", false, "(ACTIVE_RENT=1)"},      {"3", false, "(ACTIVE_EXCHANGE=1)"},
        {"4", true, "not (NEW_BUILDING=1)"}, {"5", false, "(FOR_COMMERCE=1)"}, {"6", false, "(WITH_BUSINESS=1)"},
        {"7", false, ""},                  {"0", true, ""},                      {"", false, ""},
        {"4; drop table", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OfferTypeConditionText(QString::fromUtf8(c.value), c.exclude), QString::fromUtf8(c.text)) << c.value;
}

TEST(ExcelTexts, ReplaceListsAndBlockValues) {
    const struct {
        const char* text;
        const char* list;
        const char* result;
    } cases[] = {
        {"Кирпич", "кирпич=к|панель=п", "к"},            // the whole text, case aside
        {"Кирпичный дом", "кирпич=к|дом=д.", "кный д."}, // parts, in list order
        {"Что угодно", "x=y|*=всё", "всё"},               // "*" when no whole match
        {"", "*=пусто", "пусто"},                        // "*" for an empty text too
        {"Без замен", "", "Без замен"},
        {"a=b", "a=b=c", "b=c=b"}, // split at the first "=": "a" becomes "b=c"
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyReplaceList(QString::fromUtf8(c.text), QString::fromUtf8(c.list)), QString::fromUtf8(c.result))
            << c.text;

    bool found = false;
    EXPECT_EQ(BlockValueText(2, QStringLiteral("1=первый|2=второй|12=двенадцатый"), &found), QStringLiteral("второй"));
    EXPECT_TRUE(found);
    EXPECT_EQ(BlockValueText(3, QStringLiteral("1=первый|2=второй"), &found), QString());
    EXPECT_FALSE(found);
    EXPECT_EQ(BlockValueText(1, QStringLiteral("1="), &found), QString());
    EXPECT_TRUE(found) << "an empty value for a block is still its value";
}

} // namespace
