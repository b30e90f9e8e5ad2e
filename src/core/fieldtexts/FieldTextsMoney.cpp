/*
 * Turns the money columns of a field row into display texts: sale prices, rents, per-area amounts,
 * commissions, profits and auction sums, plus the per-area numbers of export columns. Each public
 * getter names its columns and hands them to a few builders in the anonymous namespace. The
 * builders take the currency sign from the row's currency column and the area unit and rent period
 * name from references, and pair joins a full amount with a per-area one. A zero amount nearly
 * always yields an empty text, and the combined getters rely on that to drop a part. ConvertAmount
 * rescales export values through reference rates.
 */
#include "core/base/ReferenceIds.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/fieldtexts/FieldTextsInternal.h"

using namespace FieldTextsInternal;

namespace {


// The word "за" padded with no-break spaces, so the sign, the word and the area unit never wrap
// apart.
const QString kZa = NBSP + QStringLiteral("за") + NBSP;

// Sale amounts take their sign from PRICE_CURRENCY_ID and rents from RENT_CURRENCY_ID, so a
// combined text shows each amount in its own currency.
QString priceSign(const TFieldRow& row) {
    return GetRefFieldAbbr(row, refkind::PriceCurrency, QStringLiteral("PRICE_CURRENCY_ID"));
}

QString rentSign(const TFieldRow& row) {
    return GetRefFieldAbbr(row, refkind::RentCurrency, QStringLiteral("RENT_CURRENCY_ID"));
}

// The period is always read from RENT_PERIOD_ID; kind only picks the reference list, commercial or
// living.
QString periodName(const TFieldRow& row, int kind) {
    return GetRefFieldName(row, kind, QStringLiteral("RENT_PERIOD_ID"));
}

// The amount, a no-break space and the sign; empty for 0.
QString amountWithSign(double amount, const QString& sign) {
    return amount != 0 ? Num(amount) + NBSP + sign : QString();
}

// Zero gives an empty text; otherwise the currency abbreviation and then the period name are added
// through AppendDelimited, each behind a no-break space.
QString amountWithPeriod(int city, qint64 currencyId, qint64 periodId, double amount, int periodKind) {
    if (amount == 0)
        return {};
    QString text = Num(amount);
    AppendDelimited(text, GetRefAbbr(city, refkind::RentCurrency, currencyId), NBSP);
    AppendDelimited(text, GetRefName(city, periodKind, periodId), NBSP);
    return text;
}

QString rangeWithSuffix(const TFieldRow& row, const QString& minColumn, const QString& maxColumn,
                        const QString& suffix) {
    // The prefix is empty and suffix follows the range; how the two ends are combined, and what
    // zero ends give, is up to FormatFloatRange.
    return FormatFloatRange(QString(), suffix, row.Float(minColumn), row.Float(maxColumn));
}

// The per-area tail: currency sign, "за" and the unit unless it is the square metre.
QString perAreaTail(const TFieldRow& row, const QString& sign, const QString& unitColumn) {
    // Example: a unit id other than refid::SquareMetre gives NBSP, sign, kZa, then that unit's
    // abbreviation; for the square metre only NBSP and the sign are added, so the unit is implied.
    QString tail = NBSP + sign;
    if (row.Int(unitColumn) != refid::SquareMetre)
        tail += kZa + GetRefFieldAbbr(row, refkind::AreaUnit, unitColumn);
    return tail;
}

// The number part of a per-area amount of an offer: the range with OFFER_PARTS, else
// the minimum (a zero minimum as "0" only where zeroAsNumber is set).
QString offerPerAreaNumber(const TFieldRow& row, const QString& minColumn, const QString& maxColumn,
                           bool zeroAsNumber) {
    const double min = row.Float(minColumn);
    const double max = row.Float(maxColumn);
    // With OFFER_PARTS both ends go to FormatFloatRange with no prefix or suffix; the caller
    // appends the tail.
    if (row.Bool(QStringLiteral("OFFER_PARTS")))
        return FormatFloatRange(QString(), QString(), min, max);
    // Example: min 0, max 500, no OFFER_PARTS. The price caller passes false and gets an empty
    // text, so the per-area price is dropped. The rent caller passes true and gets Num(0).
    if (min == 0 && !zeroAsNumber)
        return {};
    return Num(min);
}

QString commercePriceM2(const TFieldRow& row, const QString& minColumn, const QString& maxColumn) {
    const QString number = offerPerAreaNumber(row, minColumn, maxColumn, false);
    // An empty number means no per-area part, and pair then shows the full price alone.
    if (number.isEmpty())
        return {};
    return number + perAreaTail(row, priceSign(row), QStringLiteral("PRICE_M2_UNIT_ID"));
}

QString commerceDemandPriceM2(const TFieldRow& row, const QString& column) {
    // A demand holds one per-area value instead of a range, so OFFER_PARTS plays no part here.
    const double v = row.Float(column);
    if (v == 0)
        return {};
    return Num(v) + perAreaTail(row, priceSign(row), QStringLiteral("PRICE_M2_UNIT_ID"));
}

QString commerceRentM2(const TFieldRow& row, const QString& minColumn, const QString& maxColumn) {
    // Only both ends being zero empties the text, because zeroAsNumber below keeps a zero minimum
    // as a number.
    if (row.Float(minColumn) == 0 && row.Float(maxColumn) == 0)
        return {};
    const QString number = offerPerAreaNumber(row, minColumn, maxColumn, true);
    if (number.isEmpty())
        return {};
    // Reads as number, sign, optional "за" and unit, then the commercial rent period name after a
    // no-break space.
    return number + perAreaTail(row, rentSign(row), QStringLiteral("RENT_M2_UNIT_ID")) + NBSP +
           periodName(row, refkind::CommerceRentPeriod);
}

QString commerceDemandRentM2(const TFieldRow& row, const QString& column) {
    const double v = row.Float(column);
    if (v == 0)
        return {};
    return Num(v) + perAreaTail(row, rentSign(row), QStringLiteral("RENT_M2_UNIT_ID")) + NBSP +
           periodName(row, refkind::CommerceRentPeriod);
}

QString rentFull(const TFieldRow& row, const QString& column, int periodKind) {
    // The row's Tag goes in as the city argument of the lookups; the period always comes from
    // RENT_PERIOD_ID, whichever amount column is formatted.
    return amountWithPeriod(row.Tag(), row.Int(QStringLiteral("RENT_CURRENCY_ID")),
                            row.Int(QStringLiteral("RENT_PERIOD_ID")), row.Float(column), periodKind);
}

QString rentRange(const TFieldRow& row, int periodKind) {
    // The suffix puts the rent sign and the period name after the range, each behind a no-break
    // space.
    return rangeWithSuffix(row, QStringLiteral("RENT_FULL_MIN"), QStringLiteral("RENT_FULL_MAX"),
                           NBSP + rentSign(row) + NBSP + periodName(row, periodKind));
}

// A card pair: the first text, then " (" + second + tail when the second is not empty.
QString pair(const QString& first, const QString& second, const QString& tail) {
    // Example: first "100 S", second "5 S" and tail ")" give "100 S (5 S)". An empty second
    // returns first unchanged. An empty first is not checked, so the text would start with " (".
    // The demand getters below test for that case themselves.
    return second.isEmpty() ? first : first + QStringLiteral(" (") + second + tail;
}

// Amount with its sign when the sign is not empty.
QString amountWithOptionalSign(double amount, const QString& sign) {
    // The sign goes on through AppendDelimited with a no-break space; some callers pass a sign
    // that may be empty.
    if (amount == 0)
        return {};
    QString text = Num(amount);
    AppendDelimited(text, sign, NBSP);
    return text;
}

QString commission(const TFieldRow& row, const QString& column, const QString& sign) {
    const double amount = row.Float(column);
    if (amount == 0)
        return {};
    // The percentage comes from the sibling column named with "_PROCENT" appended, e.g.
    // COMMISSION_SALE_PROCENT, and is shown even when it is zero. A zero amount hides the whole
    // text.
    return amountWithOptionalSign(amount, sign) + QStringLiteral(" (") + Num(row.Float(column + QStringLiteral("_PROCENT"))) +
           QStringLiteral("%)");
}

QString saleAndRent(const QString& sale, const QString& rent) {
    QString text;
    if (!sale.isEmpty())
        text = QStringLiteral("При продаже: ") + sale;
    // The sale part and the rent part each get their own label, and the rent part is joined on
    // with "; " as the delimiter.
    if (!rent.isEmpty())
        AppendDelimited(text, QStringLiteral("При аренде: ") + rent, QStringLiteral("; "));
    return text;
}

QString auctionAmount(const TFieldRow& row, const QString& column) {
    const qint64 currency = row.Int(QStringLiteral("AUCTION_CURRENCY_ID"));
    // The amount is multiplied by the integer that the PriceCurrency reference holds under rfVAL
    // for AUCTION_CURRENCY_ID, then signed with that currency's abbreviation. A zero amount or a
    // zero stored value gives an empty text.
    const double product = row.Float(column) * double(Refs().GetValueInt(row.Tag(), refkind::PriceCurrency, currency, rfVAL));
    return amountWithSign(product, GetRefAbbr(row.Tag(), refkind::PriceCurrency, currency));
}

QString joinedExportNumbers(const TFieldRow& row, double min, double max) {
    // With OFFER_PARTS the ends are joined by " - " and the text is empty only when both are zero.
    // Without it the minimum is printed even when zero, unlike the card texts.
    if (row.Bool(QStringLiteral("OFFER_PARTS")))
        return min != 0 || max != 0 ? Num(min) + QStringLiteral(" - ") + Num(max) : QString();
    return Num(min);
}

} // namespace

QString FormatPriceAmount(int city, qint64 currencyId, double amount) {
    return amountWithSign(amount, GetRefAbbr(city, refkind::PriceCurrency, currencyId));
}

// The commerce and living variants differ only in the reference list the period name comes from.
QString FormatCommerceRentAmount(int city, qint64 currencyId, qint64 periodId, double amount) {
    return amountWithPeriod(city, currencyId, periodId, amount, refkind::CommerceRentPeriod);
}

QString FormatLivingRentAmount(int city, qint64 currencyId, qint64 periodId, double amount) {
    return amountWithPeriod(city, currencyId, periodId, amount, refkind::LivingRentPeriod);
}

void ConvertAmount(const TFieldRow& row, double& value, const QString& unitColumn, int kind, qint64 targetId,
                   double divisor, bool invert) {
    // Both currency kinds read the one Currencies list, so a price and a rent in the same currency
    // share a rate.
    if (kind == refkind::PriceCurrency || kind == refkind::RentCurrency)
        kind = RefKind::Currencies;
    const auto rate = [&](qint64 id) {
        // Rates are looked up with 0 as the first argument, not the row's Tag. With invert a rate
        // r becomes 1/r, and a zero rate stays zero so nothing is divided by it.
        double r = Refs().GetValueFloat(0, kind, id, rfVAL);
        if (invert && r != 0)
            r = 1 / r;
        return r;
    };
    // Worked example: value 10, source rate 2, target rate 4, divisor 5 gives 10*2 = 20, then 20/4
    // = 5, then 5/5 = 1. With invert the rates become 0.5 and 0.25, so 10 gives 20. A zero source
    // or target rate makes the value 0.
    value *= rate(row.Int(unitColumn));
    const double target = rate(targetId);
    value = target != 0 ? value / target : 0;
    // A zero divisor means no division at all.
    if (divisor != 0)
        value /= divisor;
}

// Prices --------------------------------------------------------------------------------

QString GetOfferPriceFullStr(const TFieldRow& row) {
    return FormatPriceAmount(row.Tag(), row.Int(QStringLiteral("PRICE_CURRENCY_ID")),
                             row.Float(QStringLiteral("PRICE_FULL")));
}

QString GetDemandPriceFullStr(const TFieldRow& row) {
    // A demand stores a price range, PRICE_FULL_MIN to PRICE_FULL_MAX, instead of one PRICE_FULL.
    return rangeWithSuffix(row, QStringLiteral("PRICE_FULL_MIN"), QStringLiteral("PRICE_FULL_MAX"),
                           NBSP + priceSign(row));
}

QString GetCommerceDemandPriceFullStr(const TFieldRow& row) {
    return amountWithSign(row.Float(QStringLiteral("PRICE_FULL")), priceSign(row));
}

QString GetCommercePriceM2Str(const TFieldRow& row) {
    return commercePriceM2(row, QStringLiteral("PRICE_M2_MIN"), QStringLiteral("PRICE_M2_MAX"));
}

QString GetFlatPriceM2Str(const TFieldRow& row) {
    return amountWithSign(row.Float(QStringLiteral("PRICE_M2")), priceSign(row));
}

QString GetCommerceDemandPriceM2Str(const TFieldRow& row) {
    return commerceDemandPriceM2(row, QStringLiteral("PRICE_M2"));
}

QString GetCommercePriceFullRecomendStr(const TFieldRow& row) {
    return amountWithSign(row.Float(QStringLiteral("PRICE_FULL_RECOMEND")), priceSign(row));
}

QString GetCommercePriceM2RecomendStr(const TFieldRow& row) {
    return commercePriceM2(row, QStringLiteral("PRICE_M2_MIN_RECOMEND"), QStringLiteral("PRICE_M2_MAX_RECOMEND"));
}

QString GetCommerceDemandPriceFullRecomendStr(const TFieldRow& row) {
    // A demand's recommended full price reads the same PRICE_FULL_RECOMEND column as an offer's.
    return GetCommercePriceFullRecomendStr(row);
}

QString GetCommerceDemandPriceM2RecomendStr(const TFieldRow& row) {
    return commerceDemandPriceM2(row, QStringLiteral("PRICE_M2_RECOMEND"));
}

QString GetPriceWithBusinessStr(const TFieldRow& row) {
    return amountWithSign(row.Float(QStringLiteral("PRICE_WITH_BUSINESS")), priceSign(row));
}

QString GetCommercePriceStr(const TFieldRow& row) {
    // Full price first, then the per-area price in brackets with " за кв.м." before the closing
    // bracket; the flat text below closes the bracket without it.
    return pair(GetOfferPriceFullStr(row), GetCommercePriceM2Str(row), QStringLiteral(" за кв.м.)"));
}

QString GetFlatPriceStr(const TFieldRow& row) {
    return pair(GetOfferPriceFullStr(row), GetFlatPriceM2Str(row), QStringLiteral(")"));
}

QString GetCommerceDemandPriceStr(const TFieldRow& row) {
    // The words go onto the per-area text itself, so they remain when there is no full price and
    // that text is returned alone. The full text is checked first because pair would otherwise
    // start with " (".
    QString perArea = GetCommerceDemandPriceM2Str(row);
    if (!perArea.isEmpty())
        perArea += QStringLiteral(" за кв.м.");
    const QString full = GetCommerceDemandPriceFullStr(row);
    return full.isEmpty() ? perArea : pair(full, perArea, QStringLiteral(")"));
}

QString GetCommercePriceRecomendStr(const TFieldRow& row) {
    return pair(GetCommercePriceFullRecomendStr(row), GetCommercePriceM2RecomendStr(row), QStringLiteral(" за кв.м.)"));
}

QString GetCommerceDemandPriceRecomendStr(const TFieldRow& row) {
    return pair(GetCommerceDemandPriceFullRecomendStr(row), GetCommerceDemandPriceM2RecomendStr(row),
                QStringLiteral(")"));
}

// Rents ---------------------------------------------------------------------------------

QString GetCommerceRentM2Str(const TFieldRow& row) {
    return commerceRentM2(row, QStringLiteral("RENT_M2_MIN"), QStringLiteral("RENT_M2_MAX"));
}

QString GetCommerceDemandRentM2Str(const TFieldRow& row) {
    return commerceDemandRentM2(row, QStringLiteral("RENT_M2"));
}

QString GetOfferRentFullStr(const TFieldRow& row) {
    // Offer and demand full rents read the same RENT_FULL column with commercial periods; the
    // living getter differs only in the period list.
    return rentFull(row, QStringLiteral("RENT_FULL"), refkind::CommerceRentPeriod);
}

QString GetLivingRentFullStr(const TFieldRow& row) {
    return rentFull(row, QStringLiteral("RENT_FULL"), refkind::LivingRentPeriod);
}

QString GetCommerceDemandRentFullStr(const TFieldRow& row) {
    return rentFull(row, QStringLiteral("RENT_FULL"), refkind::CommerceRentPeriod);
}

QString GetLivingDemandRentFullStr(const TFieldRow& row) {
    // Demand rents are ranges from RENT_FULL_MIN to RENT_FULL_MAX, with the sign and period after
    // the range.
    return rentRange(row, refkind::LivingRentPeriod);
}

QString GetDemandRentFullStr(const TFieldRow& row) {
    return rentRange(row, refkind::CommerceRentPeriod);
}

QString GetCommerceRentFullRecomendStr(const TFieldRow& row) {
    return amountWithSign(row.Float(QStringLiteral("RENT_FULL_RECOMEND")), rentSign(row));
}

QString GetCommerceRentM2RecomendStr(const TFieldRow& row) {
    return commerceRentM2(row, QStringLiteral("RENT_M2_MIN_RECOMEND"), QStringLiteral("RENT_M2_MAX_RECOMEND"));
}

QString GetCommerceDemandRentFullRecomendStr(const TFieldRow& row) {
    return rentFull(row, QStringLiteral("RENT_FULL_RECOMEND"), refkind::CommerceRentPeriod);
}

QString GetCommerceDemandRentM2RecomendStr(const TFieldRow& row) {
    return commerceDemandRentM2(row, QStringLiteral("RENT_M2_RECOMEND"));
}

QString GetCommerceRentStr(const TFieldRow& row) {
    // Rents put the per-area text first and the whole-object rent in brackets, the reverse of
    // prices.
    return pair(GetCommerceRentM2Str(row), GetOfferRentFullStr(row), QStringLiteral(" за весь объект)"));
}

QString GetCommerceDemandRentStr(const TFieldRow& row) {
    // The whole-object words go onto the full text, so they stay when it is returned alone without
    // a per-area part.
    QString full = GetCommerceDemandRentFullStr(row);
    if (!full.isEmpty())
        full += QStringLiteral(" за весь объект");
    const QString perArea = GetCommerceDemandRentM2Str(row);
    return perArea.isEmpty() ? full : pair(perArea, full, QStringLiteral(")"));
}

QString GetCommerceRentRecomendStr(const TFieldRow& row) {
    return pair(GetCommerceRentM2RecomendStr(row), GetCommerceRentFullRecomendStr(row),
                QStringLiteral(" за весь объект)"));
}

QString GetCommerceDemandRentRecomendStr(const TFieldRow& row) {
    return pair(GetCommerceDemandRentM2RecomendStr(row), GetCommerceDemandRentFullRecomendStr(row),
                QStringLiteral(" за весь объект)"));
}

QString GetRentDepositStr(const TFieldRow& row) {
    // Period id 0 goes in place of the row's RENT_PERIOD_ID; the amount takes the rent currency.
    // The communal amount below does the same.
    return FormatCommerceRentAmount(row.Tag(), row.Int(QStringLiteral("RENT_CURRENCY_ID")), 0,
                                    row.Float(QStringLiteral("RENT_DEPOSIT")));
}

QString GetRentCommunalAmountStr(const TFieldRow& row) {
    return FormatCommerceRentAmount(row.Tag(), row.Int(QStringLiteral("RENT_CURRENCY_ID")), 0,
                                    row.Float(QStringLiteral("RENT_COMMUNAL_AMOUNT")));
}

// Commissions and profits ---------------------------------------------------------------

QString GetCommissionSaleStr(const TFieldRow& row) {
    return commission(row, QStringLiteral("COMMISSION_SALE"), priceSign(row));
}

QString GetCommissionRentStr(const TFieldRow& row) {
    return commission(row, QStringLiteral("COMMISSION_RENT"), rentSign(row));
}

QString GetCommissionIntSaleStr(const TFieldRow& row) {
    return commission(row, QStringLiteral("COMMISSION_INT_SALE"), priceSign(row));
}

QString GetCommissionIntRentStr(const TFieldRow& row) {
    return commission(row, QStringLiteral("COMMISSION_INT_RENT"), rentSign(row));
}

QString GetCommissionStr(const TFieldRow& row) {
    return saleAndRent(GetCommissionSaleStr(row), GetCommissionRentStr(row));
}

QString GetCommissionIntStr(const TFieldRow& row) {
    return saleAndRent(GetCommissionIntSaleStr(row), GetCommissionIntRentStr(row));
}

QString GetPlanProfitSaleStr(const TFieldRow& row) {
    return amountWithOptionalSign(row.Float(QStringLiteral("PLAN_PROFIT_SALE")), priceSign(row));
}

QString GetPlanProfitRentStr(const TFieldRow& row) {
    return amountWithOptionalSign(row.Float(QStringLiteral("PLAN_PROFIT_RENT")), rentSign(row));
}

QString GetPlanProfitStr(const TFieldRow& row) {
    return saleAndRent(GetPlanProfitSaleStr(row), GetPlanProfitRentStr(row));
}

QString GetFactSaleStr(const TFieldRow& row) {
    return amountWithOptionalSign(row.Float(QStringLiteral("FACT_SALE")), priceSign(row));
}

QString GetFactRentStr(const TFieldRow& row) {
    return amountWithOptionalSign(row.Float(QStringLiteral("FACT_RENT")), rentSign(row));
}

QString GetFactProfitStr(const TFieldRow& row) {
    const double profit = row.Float(QStringLiteral("FACT_PROFIT"));
    if (profit == 0)
        return {};
    // The rent sign is used only when there is a rent and no sale; with both, or neither, the
    // price sign is used. Example: FACT_SALE 0 and FACT_RENT 500 print the profit with the rent
    // sign.
    const bool rentOnly = row.Float(QStringLiteral("FACT_SALE")) == 0 && row.Float(QStringLiteral("FACT_RENT")) != 0;
    return amountWithOptionalSign(profit, rentOnly ? rentSign(row) : priceSign(row));
}

QString GetIntPossibleCommissionStr(const TFieldRow& row) {
    QString text;
    const double amount = row.Float(QStringLiteral("INT_POSSIBLE_COMMISSION"));
    if (amount != 0) {
        QString sign;
        // ACTIVE_SALE wins over ACTIVE_RENT; with neither flag set the amount is printed without a
        // sign.
        if (row.Bool(QStringLiteral("ACTIVE_SALE")))
            sign = priceSign(row);
        else if (row.Bool(QStringLiteral("ACTIVE_RENT")))
            sign = rentSign(row);
        text = amountWithOptionalSign(amount, sign);
    }
    const double percent = row.Float(QStringLiteral("INT_POSSIBLE_PROCENT"));
    // The percentage is added even when the amount is zero, with " или " as the delimiter.
    if (percent != 0)
        AppendDelimited(text, Num(percent) + u'%', QStringLiteral(" или "));
    // INT_POSSIBLE_NOTE is joined on last through Join.
    Join(text, row.Text(QStringLiteral("INT_POSSIBLE_NOTE")));
    return text;
}

QString GetAuctionInitialPriceStr(const TFieldRow& row) {
    return auctionAmount(row, QStringLiteral("AUCTION_INITIAL_PRICE"));
}

QString GetAuctionAdvanceStr(const TFieldRow& row) {
    return auctionAmount(row, QStringLiteral("AUCTION_ADVANCE"));
}

QString GetAuctionStepStr(const TFieldRow& row) {
    return auctionAmount(row, QStringLiteral("AUCTION_STEP"));
}

// Export --------------------------------------------------------------------------------

QString GetCommercePriceM2ExportStr(const TFieldRow& row, const TExcelColumn& column) {
    double min = row.Float(QStringLiteral("PRICE_M2_MIN"));
    double max = row.Float(QStringLiteral("PRICE_M2_MAX"));
    // With USE_UNIT the stored numbers are printed as they are, followed by the currency name and
    // area unit. Without it each end is converted into the column's target unit, then from the
    // row's area unit to square metres, and printed bare.
    if (!column.USE_UNIT) {
        for (double* v : {&min, &max}) {
            ConvertAmount(row, *v, column.UNIT_FIELD_NAME, column.UNIT_REF_ID, column.RECALC_UNIT_ID, column.DIV_BY,
                          false);
            // With invert the value becomes value * rate(square metre) / rate(row unit); e.g. rate
            // 100 for the row unit and 1 for the square metre turn 500 into 5.
            ConvertAmount(row, *v, QStringLiteral("PRICE_M2_UNIT_ID"), refkind::AreaUnit, refid::SquareMetre, 0, true);
        }
    }
    QString text = joinedExportNumbers(row, min, max);
    // Here the currency's name is used, not its abbreviation, and the suffix is added only when a
    // number was printed.
    if (column.USE_UNIT && !text.isEmpty())
        text += NBSP + GetRefFieldName(row, refkind::PriceCurrency, QStringLiteral("PRICE_CURRENCY_ID")) + kZa +
                GetRefFieldAbbr(row, refkind::AreaUnit, QStringLiteral("PRICE_M2_UNIT_ID"));
    return text;
}

QString GetCommerceRentM2ExportStr(const TFieldRow& row, const TExcelColumn& column) {
    double min = row.Float(QStringLiteral("RENT_M2_MIN"));
    double max = row.Float(QStringLiteral("RENT_M2_MAX"));
    // Both ends zero gives an empty text before any conversion takes place.
    if (min == 0 && max == 0)
        return {};
    if (!column.USE_UNIT) {
        for (double* v : {&min, &max}) {
            ConvertAmount(row, *v, column.UNIT_FIELD_NAME, column.UNIT_REF_ID, column.RECALC_UNIT_ID, column.DIV_BY,
                          false);
            // The column's second unit is converted with inverted rates and no divisor, before the
            // area unit.
            ConvertAmount(row, *v, column.UNIT2_FIELD_NAME, column.UNIT2_REF_ID, column.RECALC_UNIT2_ID, 0, true);
            ConvertAmount(row, *v, QStringLiteral("RENT_M2_UNIT_ID"), refkind::AreaUnit, refid::SquareMetre, 0, true);
        }
    }
    QString text = joinedExportNumbers(row, min, max);
    if (column.USE_UNIT && !text.isEmpty())
        text += NBSP + GetRefFieldName(row, refkind::RentCurrency, QStringLiteral("RENT_CURRENCY_ID")) + kZa +
                GetRefFieldAbbr(row, refkind::AreaUnit, QStringLiteral("RENT_M2_UNIT_ID")) + NBSP +
                periodName(row, refkind::CommerceRentPeriod);
    return text;
}
