// Money texts of estate records.
#include "FieldTextsTestSupport.h"

namespace {

using TFormatter = QString (*)(const TFieldRow&);

// One table case: a formatter, the columns it reads and its expected text. Row builds the row from
// the columns, visible at level "ALL" and tagged with the test city.
struct MoneyCase {
    const char* what;
    TFormatter formatter;
    std::initializer_list<std::pair<QString, QVariant>> columns;
    const char* expected;
};

} // namespace

// Amounts group thousands with spaces, use a decimal comma and put a no-break space before the
// currency: 2500000.5 gives "2 500 000,5 руб.". A zero amount gives an empty text. With
// OFFER_PARTS, per-area prices show a range, "до 200" when the minimum is 0, and a single value
// when both ends match. Without parts only the minimum shows, and a zero minimum blanks the price.
// Unit 1178 adds "за сот." joined by no-break spaces, and for it the rent keeps a zero minimum.
TEST_F(FieldTextsTest, MoneyTexts) {
    // Currency 1 of sales is "руб.", of rents "р."; unit 1177 is the square metre.
    const MoneyCase cases[] = {
        {"full price", GetOfferPriceFullStr, {{"PRICE_FULL", 2500000.5}, {"PRICE_CURRENCY_ID", 1}},
         "2 500 000,5\u00A0руб."},
        {"zero full price", GetOfferPriceFullStr, {{"PRICE_FULL", 0.0}, {"PRICE_CURRENCY_ID", 1}}, ""},
        {"unknown currency keeps the bare no-break space", GetOfferPriceFullStr,
         {{"PRICE_FULL", 10.0}, {"PRICE_CURRENCY_ID", 99}}, "10\u00A0"},
        {"demand range", GetDemandPriceFullStr,
         {{"PRICE_FULL_MIN", 100.0}, {"PRICE_FULL_MAX", 200.0}, {"PRICE_CURRENCY_ID", 2}}, "от 100 до 200\u00A0$"},
        {"per area in parts from 0", GetCommercePriceM2Str,
         {{"PRICE_M2_MIN", 0.0}, {"PRICE_M2_MAX", 200.0}, {"OFFER_PARTS", true}, {"PRICE_CURRENCY_ID", 1},
          {"PRICE_M2_UNIT_ID", 1177}},
         "до 200\u00A0руб."},
        {"per area in parts, equal ends", GetCommercePriceM2Str,
         {{"PRICE_M2_MIN", 100.0}, {"PRICE_M2_MAX", 100.0}, {"OFFER_PARTS", true}, {"PRICE_CURRENCY_ID", 1},
          {"PRICE_M2_UNIT_ID", 1177}},
         "100\u00A0руб."},
        {"per other unit", GetCommercePriceM2Str,
         {{"PRICE_M2_MIN", 100.0}, {"PRICE_M2_MAX", 300.0}, {"OFFER_PARTS", false}, {"PRICE_CURRENCY_ID", 1},
          {"PRICE_M2_UNIT_ID", 1178}},
         "100\u00A0руб.\u00A0за\u00A0сот."},
        {"per area without parts and minimum", GetCommercePriceM2Str,
         {{"PRICE_M2_MIN", 0.0}, {"PRICE_M2_MAX", 300.0}, {"OFFER_PARTS", false}, {"PRICE_CURRENCY_ID", 1},
          {"PRICE_M2_UNIT_ID", 1177}},
         ""},
        {"rent per area shows a zero minimum", GetCommerceRentM2Str,
         {{"RENT_M2_MIN", 0.0}, {"RENT_M2_MAX", 300.0}, {"OFFER_PARTS", false}, {"RENT_CURRENCY_ID", 1},
          {"RENT_M2_UNIT_ID", 1178}, {"RENT_PERIOD_ID", 1}},
         "0\u00A0р.\u00A0за\u00A0сот.\u00A0в месяц"},
        {"rent per area, both ends 0", GetCommerceRentM2Str,
         {{"RENT_M2_MIN", 0.0}, {"RENT_M2_MAX", 0.0}, {"OFFER_PARTS", false}, {"RENT_CURRENCY_ID", 1},
          {"RENT_M2_UNIT_ID", 1177}, {"RENT_PERIOD_ID", 1}},
         ""},
        {"commercial rent", GetOfferRentFullStr,
         {{"RENT_FULL", 50000.0}, {"RENT_CURRENCY_ID", 1}, {"RENT_PERIOD_ID", 1}}, "50 000\u00A0р.\u00A0в месяц"},
        {"living rent, unknown period leaves no separator", GetLivingRentFullStr,
         {{"RENT_FULL", 3000.0}, {"RENT_CURRENCY_ID", 1}, {"RENT_PERIOD_ID", 7}}, "3 000\u00A0р."},
        {"living demand rent range", GetLivingDemandRentFullStr,
         {{"RENT_FULL_MIN", 1000.0}, {"RENT_FULL_MAX", 0.0}, {"RENT_CURRENCY_ID", 1}, {"RENT_PERIOD_ID", 1}},
         "от 1 000\u00A0р.\u00A0в сутки"},
        {"deposit has no period", GetRentDepositStr, {{"RENT_DEPOSIT", 500.0}, {"RENT_CURRENCY_ID", 1}},
         "500\u00A0р."},
        {"lone full rent begins with the bracket", GetCommerceRentStr,
         {{"RENT_M2_MIN", 0.0}, {"RENT_M2_MAX", 0.0}, {"OFFER_PARTS", false}, {"RENT_CURRENCY_ID", 1},
          {"RENT_M2_UNIT_ID", 1177}, {"RENT_PERIOD_ID", 1}, {"RENT_FULL", 100.0}},
         " (100\u00A0р.\u00A0в месяц за весь объект)"},
        {"commerce price pair", GetCommercePriceStr,
         {{"PRICE_FULL", 1000.0}, {"PRICE_CURRENCY_ID", 1}, {"PRICE_M2_MIN", 10.0}, {"PRICE_M2_MAX", 0.0},
          {"OFFER_PARTS", false}, {"PRICE_M2_UNIT_ID", 1177}},
         "1 000\u00A0руб. (10\u00A0руб. за кв.м.)"},
        {"demand price pair", GetCommerceDemandPriceStr,
         {{"PRICE_FULL", 1000.0}, {"PRICE_CURRENCY_ID", 1}, {"PRICE_M2", 10.0}, {"PRICE_M2_UNIT_ID", 1177}},
         "1 000\u00A0руб. (10\u00A0руб. за кв.м.)"},
        {"demand price per area alone", GetCommerceDemandPriceStr,
         {{"PRICE_FULL", 0.0}, {"PRICE_CURRENCY_ID", 1}, {"PRICE_M2", 10.0}, {"PRICE_M2_UNIT_ID", 1177}},
         "10\u00A0руб. за кв.м."},
        // A full price without a per-area one gets no empty brackets.
        {"demand price without per area", GetCommerceDemandPriceStr,
         {{"PRICE_FULL", 1000.0}, {"PRICE_CURRENCY_ID", 1}, {"PRICE_M2", 0.0}, {"PRICE_M2_UNIT_ID", 1177}},
         "1 000\u00A0руб."},
        {"demand rent pair", GetCommerceDemandRentStr,
         {{"RENT_M2", 10.0}, {"RENT_FULL", 100.0}, {"RENT_CURRENCY_ID", 1}, {"RENT_M2_UNIT_ID", 1177},
          {"RENT_PERIOD_ID", 1}},
         "10\u00A0р.\u00A0в месяц (100\u00A0р.\u00A0в месяц за весь объект)"},
        {"demand rent per area without full rent", GetCommerceDemandRentStr,
         {{"RENT_M2", 10.0}, {"RENT_FULL", 0.0}, {"RENT_CURRENCY_ID", 1}, {"RENT_M2_UNIT_ID", 1177},
          {"RENT_PERIOD_ID", 1}},
         "10\u00A0р.\u00A0в месяц"},
        {"commission with a zero percent", GetCommissionSaleStr,
         {{"COMMISSION_SALE", 5000.0}, {"PRICE_CURRENCY_ID", 1}, {"COMMISSION_SALE_PROCENT", 0.0}},
         "5 000\u00A0руб. (0%)"},
        {"commissions joined", GetCommissionStr,
         {{"COMMISSION_SALE", 0.0}, {"PRICE_CURRENCY_ID", 1}, {"COMMISSION_SALE_PROCENT", 0.0},
          {"COMMISSION_RENT", 700.0}, {"RENT_CURRENCY_ID", 77}, {"COMMISSION_RENT_PROCENT", 2.5}},
         "При аренде: 700 (2,5%)"},
        {"profit of a rent only", GetFactProfitStr,
         {{"FACT_PROFIT", 900.0}, {"FACT_SALE", 0.0}, {"FACT_RENT", 1000.0}, {"PRICE_CURRENCY_ID", 2},
          {"RENT_CURRENCY_ID", 1}},
         "900\u00A0р."},
        {"profit of a sale", GetFactProfitStr,
         {{"FACT_PROFIT", 900.0}, {"FACT_SALE", 5.0}, {"FACT_RENT", 1000.0}, {"PRICE_CURRENCY_ID", 2},
          {"RENT_CURRENCY_ID", 1}},
         "900\u00A0$"},
        {"internal commission", GetIntPossibleCommissionStr,
         {{"INT_POSSIBLE_COMMISSION", 100.0}, {"INT_POSSIBLE_PROCENT", 3.0}, {"INT_POSSIBLE_NOTE", "торг"},
          {"ACTIVE_SALE", false}, {"ACTIVE_RENT", true}, {"PRICE_CURRENCY_ID", 2}, {"RENT_CURRENCY_ID", 1}},
         "100\u00A0р. или 3%, торг"},
        {"auction amount times the currency value", GetAuctionInitialPriceStr,
         {{"AUCTION_INITIAL_PRICE", 1000.0}, {"AUCTION_CURRENCY_ID", 2}}, "3 000\u00A0$"},
        {"auction currency without value", GetAuctionStepStr, {{"AUCTION_STEP", 1000.0}, {"AUCTION_CURRENCY_ID", 99}},
         ""},
    };
    // The table also pins down these rules. An unknown period leaves no separator. A lone full
    // rent begins with " (", leading space included. Combined prices put the per-area text in
    // brackets with "за кв.м.". A rent commission in unknown currency 77 gets no suffix at all.
    // Profit and internal commission take the rent currency when the sale side is absent
    // (FACT_SALE 0, ACTIVE_SALE false). Auction amounts are multiplied by the currency's VAL (1000
    // × 3 = 3 000), and a currency without VAL gives an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(c.formatter(Row(c.columns)), QString::fromUtf8(c.expected)) << c.what;
}

// ConvertAmount rewrites value in place, reading the source id from the named column. With kind
// 31, 10 dollars at rate 90 become 900 roubles at rate 1. Kind 34 with divisor 1000 gives that 900
// divided by 1000. A target rate of 0 yields 0. Kind 33 with inversion turns 10 per unit 1178 (VAL
// 100) into 0.1 per unit 1177 (VAL 1).
TEST_F(FieldTextsTest, ConvertAmountThroughTheCurrencyBook) {
    const TMemoryFieldRow row = Row({{"PRICE_CURRENCY_ID", 2}, {"PRICE_M2_UNIT_ID", 1178}});
    struct Case {
        const char* what;
        int kind;
        const char* column;
        qint64 target;
        double divisor;
        bool invert;
        double expected;
    } cases[] = {
        {"dollars to roubles (kind 31 reads the currency book)", 31, "PRICE_CURRENCY_ID", 1, 0, false, 900},
        {"with a divisor", 34, "PRICE_CURRENCY_ID", 1, 1000, false, 0.9},
        {"zero target rate", 31, "PRICE_CURRENCY_ID", 3, 0, false, 0},
        {"per sotka to per square metre", 33, "PRICE_M2_UNIT_ID", 1177, 0, true, 0.1},
    };
    for (const auto& c : cases) {
        // Each case starts from 10, since the call overwrites value.
        double value = 10;
        ConvertAmount(row, value, QString::fromUtf8(c.column), c.kind, c.target, c.divisor, c.invert);
        EXPECT_DOUBLE_EQ(value, c.expected) << c.what;
    }
}

// The export text recalculates per-area prices for a spreadsheet column. With UNIT_REF_ID 31 and
// RECALC_UNIT_ID 1, the dollar range 100–200 at rate 90 becomes "9 000 - 18 000" with no unit.
// With USE_UNIT, the amounts stay as they are and the currency's full name and the unit's ABBR are
// appended.
TEST_F(FieldTextsTest, ExportPerAreaTexts) {
    TMemoryFieldRow row = Row({{"PRICE_M2_MIN", 100.0},
                               {"PRICE_M2_MAX", 200.0},
                               {"OFFER_PARTS", true},
                               {"PRICE_CURRENCY_ID", 2},
                               {"PRICE_M2_UNIT_ID", 1177},
                               {"RENT_M2_MIN", 0.0},
                               {"RENT_M2_MAX", 0.0},
                               {"RENT_CURRENCY_ID", 1},
                               {"RENT_M2_UNIT_ID", 1177},
                               {"RENT_PERIOD_ID", 1}});
    TExcelColumn toRoubles;
    toRoubles.UNIT_REF_ID = 31;
    toRoubles.UNIT_FIELD_NAME = QStringLiteral("PRICE_CURRENCY_ID");
    toRoubles.RECALC_UNIT_ID = 1;
    EXPECT_EQ(GetCommercePriceM2ExportStr(row, toRoubles), "9 000 - 18 000");
    TExcelColumn ownUnits;
    ownUnits.USE_UNIT = true;
    EXPECT_EQ(GetCommercePriceM2ExportStr(row, ownUnits), "100 - 200\u00A0Доллар\u00A0за\u00A0м²");
    // Both rent ends being zero give an empty export text.
    EXPECT_EQ(GetCommerceRentM2ExportStr(row, ownUnits), "");
    row.Set("OFFER_PARTS", false).Set("PRICE_M2_MIN", 0.0);
    // Unlike the list text, a zero minimum without parts exports as "0".
    EXPECT_EQ(GetCommercePriceM2ExportStr(row, toRoubles), "0");
    row.Set("OFFER_PARTS", true).Set("PRICE_M2_MAX", 0.0);
    // With parts, a zero maximum gives an empty text.
    EXPECT_EQ(GetCommercePriceM2ExportStr(row, toRoubles), "");
    // Through the dispatcher only in mode 2.
    row.Set("PRICE_M2_MIN", 100.0).Set("PRICE_M2_MAX", 200.0);
    // In the spreadsheet mode the dispatcher uses the column and returns the export text. In the
    // list mode it ignores the column and returns the ordinary range with the currency sign.
    EXPECT_EQ(GetObjectCalcFieldText(row, "PRICE_M2_STR", DC_COMMERCE, CALC_MODE_EXCEL, &toRoubles), "9 000 - 18 000");
    EXPECT_EQ(GetObjectCalcFieldText(row, "PRICE_M2_STR", DC_COMMERCE, CALC_MODE_LIST, &toRoubles),
              "от 100 до 200\u00A0$");
}
