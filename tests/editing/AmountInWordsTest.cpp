/*
 * Checks how amounts of roubles are spelled out. PluralFormIndex picks a noun form from the last
 * digits, and AmountInWords spells whole roubles group by group, optionally adding kopecks as two
 * digits. Values outside the signed 64-bit range are refused with EConvertError.
 */
#include "support/Printers.h"

#include "editing/estate/AmountInWords.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>

// Form 1 is for a last digit of 1, form 2 for 2 to 4, and form 3 otherwise. Last two digits of 11
// to 14 always take form 3, so 111 gives 3 while 101 gives 1 and 1002 gives 2.
TEST(AmountInWordsTest, PluralFormsFollowTheLastTwoDigits) {
    const struct {
        qint64 n;
        int form;
    } cases[] = {{11, 3}, {12, 3}, {14, 3}, {111, 3}, {1012, 3}, {0, 3}, {5, 3}, {2, 2},  {3, 2},
                 {4, 2},  {22, 2}, {1002, 2}, {1, 1},  {21, 1},   {101, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(PluralFormIndex(c.n), c.form) << c.n;
}

TEST(AmountInWordsTest, AmountsReadAsTheyAreSpoken) {
    const struct {
        double amount;
        bool kopecks;
        const char* text;
    } cases[] = {
        {1, false, "Один рубль"},
        {21000, false, "Двадцать одна тысяча рублей"},
        {1500000, false, "Один миллион пятьсот тысяч рублей"},
        {0, false, "Ноль рублей"},
        {0.5, false, "Ноль рублей"},
        {0.5, true, "Ноль рублей 50 копеек"},
        {101.05, true, "Сто один рубль 05 копеек"},
        {2000, false, "Две тысячи рублей"},
        {2000000, false, "Два миллиона рублей"},
        // Whole groups: a division by 1000 that a logarithm would get one group short of.
        {1000, false, "Одна тысяча рублей"},
        {1000000, false, "Один миллион рублей"},
        // 100 rounded kopecks are a rouble.
        {1.999, true, "Два рубля 00 копеек"},
        {50000, false, "Пятьдесят тысяч рублей"},
        {12345, true, "Двенадцать тысяч триста сорок пять рублей 00 копеек"},
        {3.01, true, "Три рубля 01 копейка"},
        {9.2e18, false, "Девять квинтиллионов двести квадриллионов рублей"},
    };
    // Without the kopeck flag the fraction is dropped rather than rounded, as the 0.5 case shows.
    // 9.2e18 still fits a signed 64-bit integer.
    for (const auto& c : cases)
        EXPECT_EQ(AmountInWords(c.kopecks, c.amount), QString::fromUtf8(c.text)) << c.amount;
}

// 1e19 exceeds the signed 64-bit maximum of about 9.22e18, and NaN has no whole part. Both must
// throw EConvertError, and reaching ADD_FAILURE means no exception came.
TEST(AmountInWordsTest, AWholePartBeyondSixtyFourBitsIsRefused) {
    for (const double amount : {1e19, std::nan("")}) {
        try {
            AmountInWords(false, amount);
            ADD_FAILURE() << amount;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), "Слишком большое число для суммы прописью");
        }
    }
}
