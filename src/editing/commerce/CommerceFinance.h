#pragma once

#include "core/base/ReferenceIds.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// The price and commission arithmetic of the commerce offer and demand editors, free of widgets:
// the editors hand it their finance fields through IFinanceFields and pass each input of the
// user to Input().

// The numbers of the finance fields, by role. The demand's single per-unit price and rent
// (edPrice_m2, edRent_m2) take the role of the unit minimum.
enum class TFinanceRole {
    PriceFull,
    PriceUnitMin,
    PriceUnitMax,
    PriceFullRecomend,
    PriceUnitMinRecomend,
    PriceUnitMaxRecomend,
    RentFull,
    RentUnitMin,
    RentUnitMax,
    RentFullRecomend,
    RentUnitMinRecomend,
    RentUnitMaxRecomend,
    CommissionSale,
    CommissionSalePercent,
    CommissionRent,
    CommissionRentPercent,
    CommissionIntSale,
    CommissionIntSalePercent,
    CommissionIntRent,
    CommissionIntRentPercent,
    FactSale,
    FactRent,
    SquareHouseMin,
    SquareHouseMax,
    SquareGroundMin,
    SquareGroundMax,
};

// The side of a currency combo: cbPrice_Currency_Id or cbRent_Currency_Id.
enum class TFinanceSide { Price, Rent };
// The unit combos: cbPRICE_M2_UNIT_ID, cbRENT_M2_UNIT_ID, cbSQUARE_GROUND_UNIT_ID.
enum class TFinanceUnit { Price, Rent, Ground };

// What the arithmetic reads and writes of an editor's form. Labels are named by their
// components (laPlan_Profit_Sale, ...).
class IFinanceFields {
public:
    virtual ~IFinanceFields() = default;

    // The value of the field's text as TextToFloatAny reads it (0 when it is no number).
    virtual double Number(TFinanceRole role) const = 0;
    virtual void SetNumber(TFinanceRole role, double value) = 0;
    // The chosen currency's reference id (0: none) and text.
    virtual int CurrencyId(TFinanceSide side) const = 0;
    virtual QString CurrencyText(TFinanceSide side) const = 0;
    // The position of the chosen unit in its combo (-1: none), and the combo's item texts.
    virtual int UnitPosition(TFinanceUnit unit) const = 0;
    virtual void SetUnitPosition(TFinanceUnit unit, int position) = 0;
    virtual QStringList UnitTexts(TFinanceUnit unit) const = 0;
    // The id of the checked node of the rent-period tree (0: none).
    virtual int CheckedRentPeriodId() const = 0;
    // "Предлагать частями".
    virtual bool OfferParts() const = 0;
    // The land-plot purpose is the only one ticked.
    virtual bool GroundOnly() const = 0;
    // "Продажа" / "Купить" and "Аренда" / "Арендовать".
    virtual bool SaleTicked() const = 0;
    virtual bool RentTicked() const = 0;
    virtual bool IntermediaryNameEmpty() const = 0;
    // Whether edSQUARE_GROUND_MAX shows (the land area is then a range).
    virtual bool GroundMaxVisible() const = 0;
    // The record's city key of the reference books.
    virtual int CityKey() const = 0;
    virtual void SetLabelText(const QString& label, const QString& text) = 0;
    virtual void SetLabelVisible(const QString& label, bool visible) = 0;
    // The label's wrapper is marked modified, so that its field is written at the next save.
    virtual void MarkLabelModified(const QString& label) = 0;
    // The editor's UpdateControls.
    virtual void UpdateControls() = 0;
};

// The link-direction flags: the agent last typed the full value (true) or a per-unit one; the
// agency's or the intermediary's commission amount (true) or its percentage.
enum class TFinanceFlag {
    FullPriceDepend,
    FullRentDepend,
    RecomendPriceDepend,
    RecomendRentDepend,
    CommissionSaleDepend,
    CommissionRentDepend,
    CommissionIntSaleDepend,
    CommissionIntRentDepend,
};

// The pairs of full and per-unit values, and of commission amounts and percentages.
enum class TPricePair { Price, PriceRecomend, Rent, RentRecomend };
enum class TCommissionPair { Sale, Rent, IntSale, IntRent };

// The user's inputs; an editor passes only what the user did (typed, chose, clicked), never a
// value it wrote itself.
enum class TFinanceInput {
    PriceFullTyped,
    PriceUnitTyped, // the unit minimum or maximum (the demand's edPrice_m2)
    RentFullTyped,
    RentUnitTyped,
    PriceFullRecomendTyped,
    PriceUnitRecomendTyped,
    RentFullRecomendTyped,
    RentUnitRecomendTyped,
    SquareHouseTyped,
    GroundAreaTyped,
    GroundUnitChosen,
    OfferPartsClicked,
    PriceCurrencyChosen,
    RentCurrencyChosen,
    PriceUnitChosen,
    RentUnitChosen,
    CommissionSaleTyped,
    CommissionSalePercentTyped,
    CommissionRentTyped,
    CommissionRentPercentTyped,
    CommissionIntSaleTyped,
    CommissionIntSalePercentTyped,
    CommissionIntRentTyped,
    CommissionIntRentPercentTyped,
    RentPeriodChecked,
    FactTyped,
    IntermediaryNameChanged,
    // The purposes changed whether only the land plot is ticked; the editor has switched its unit
    // combos already.
    GroundOnlyChanged,
};

class TCommerceFinance {
public:
    enum TVariant { Offer, Demand };
    TCommerceFinance(TVariant variant, IFinanceFields& fields);

    // One step of an input's effects.
    enum class TEffect {
        SetFlag,        // flag := value
        LinkPrice,      // LinkFullAndUnitPrice of the pair with its flag
        LinkCommission, // LinkAmountAndPercent of the pair with its flag
        PlanProfit,     // UpdatePlanProfit of the side
        CurrencyLabels, // UpdateCurrencyLabels of the side
        FactProfitCurrency,
        ReadUnitFactor,   // the side's unit factor read again
        UnitCaptions,     // UpdateUnitCaptions
        UnitsToGround,    // the price and rent unit combos take the ground unit's position
        GroundUnitsText,  // UpdateGroundUnitsText
        CarryOverParts,   // "Предлагать частями" carries the single value over
        CarryOverPurpose, // the single values carried over between land and premises
        RecalcAll,
        UpdateControls,
    };
    // When a step runs.
    enum class TWhen { Always, GroundOnly, NotGroundOnly };
    struct TStep {
        TEffect Effect;
        int Arg = 0; // the flag, pair or side
        bool Value = false;
        TWhen When = TWhen::Always;
    };
    // The effects of an input in the order they run.
    const std::vector<TStep>& Effects(TFinanceInput input) const;
    void Input(TFinanceInput input);
    // Called with every input before its effects run.
    std::function<void(TFinanceInput)> OnInput;

    // The load step: the unit factors (offer), the unit captions, the flags from the row (the
    // recommended flags copy the full ones), the currency labels of both sides, the fact profit's
    // currency and, in the offer, the area basis and the ground units text. storedFlag reads a
    // field of the row.
    void Load(const std::function<bool(const QString& field)>& storedFlag);
    // The six stored flags, for OnBeforePost.
    void StoreFlags(const std::function<void(const QString& field, bool value)>& write) const;
    static const QStringList& StoredFlagFields();

    void UpdateAreaBasis();
    void LinkFullAndUnitPrice(TPricePair pair, bool fullPrimary);
    void LinkAmountAndPercent(TCommissionPair pair, bool amountPrimary);
    void UpdatePlanProfit(TFinanceSide side);
    void UpdateCurrencyLabels(TFinanceSide side);
    void UpdateFactProfitCurrency();
    void UpdateUnitCaptions();
    void UpdateGroundUnitsText();
    void RecalcAll();
    // PriceUnitFactor or RentUnitFactor read again from the unit's combo.
    void ReadUnitFactor(TFinanceUnit unit);

    // Rounding digits of the links (see RoundHalfEven).
    int FullDigits(TPricePair pair) const;
    int UnitDigits(TPricePair pair) const;
    int PercentDigits(TCommissionPair pair, bool amountPrimary) const;

    TVariant Variant() const { return m_variant; }
    double AreaBasis() const { return m_areaBasis; }
    int PriceUnitFactor() const { return m_priceUnitFactor; }
    int RentUnitFactor() const { return m_rentUnitFactor; }
    bool Flag(TFinanceFlag flag) const { return m_flags[size_t(flag)]; }
    void SetFlag(TFinanceFlag flag, bool value) { m_flags[size_t(flag)] = value; }

private:
    void run(const TStep& step);
    // Square metres per unit of the item at that position of the area units (kind 33); 0 for
    // none.
    qint64 unitFactor(int position) const;
    double rentPeriodFactor() const;

    TVariant m_variant;
    IFinanceFields& m_fields;
    double m_areaBasis = 0;
    int m_priceUnitFactor = 0;
    int m_rentUnitFactor = 0;
    std::array<bool, 8> m_flags{};
};
