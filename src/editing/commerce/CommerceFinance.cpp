/*
 * Keeps an offer's or a demand's finance fields consistent: full and per-unit prices, commission
 * amounts and percentages, plan profit, currency labels and unit captions. Each user edit reaches
 * Input, which looks up that input's list of steps in the table of the editor's variant, skips the
 * steps whose GroundOnly condition does not hold, and lets run dispatch each remaining step to one
 * recalculation. The steps share the stored flags, which say which value of each pair was typed
 * last, and the cached price and rent unit factors and area basis. Load must run before any input,
 * because it fills the flags, factors and area basis that the links read.
 */
#include "editing/commerce/CommerceFinance.h"

#include "core/base/TextUtils.h"
#include "core/data/References.h"
#include "editing/base/MoneyRounding.h"

#include <map>

namespace {

using R = TFinanceRole;
using E = TCommerceFinance::TEffect;
using W = TCommerceFinance::TWhen;
using Step = TCommerceFinance::TStep;

// Reference book numbers that are passed to the reference list: area units are read by position,
// rent periods by the id of the checked period.
constexpr int kAreaUnits = 33;
constexpr int kRentPeriods = 32;

// The four pairs of full and per-unit values.
struct TPriceLink {
    // Full is computed from the unit value, or UnitMin from Full. Unit selects the cached factor,
    // Currency selects the side whose currency sets the rounding, and Flag tells which of the two
    // values is primary.
    R Full, UnitMin, UnitMax;
    TFinanceUnit Unit;
    TFinanceSide Currency;
    TFinanceFlag Flag;
};
// Indexed by int(TPricePair) in run, the digit methods and RecalcAll, so the rows must keep the
// order of that enum.
const TPriceLink kPriceLinks[] = {
    {R::PriceFull, R::PriceUnitMin, R::PriceUnitMax, TFinanceUnit::Price, TFinanceSide::Price,
     TFinanceFlag::FullPriceDepend},
    {R::PriceFullRecomend, R::PriceUnitMinRecomend, R::PriceUnitMaxRecomend, TFinanceUnit::Price,
     TFinanceSide::Price, TFinanceFlag::RecomendPriceDepend},
    {R::RentFull, R::RentUnitMin, R::RentUnitMax, TFinanceUnit::Rent, TFinanceSide::Rent,
     TFinanceFlag::FullRentDepend},
    {R::RentFullRecomend, R::RentUnitMinRecomend, R::RentUnitMaxRecomend, TFinanceUnit::Rent,
     TFinanceSide::Rent, TFinanceFlag::RecomendRentDepend},
};

// The four pairs of commission amounts and percentages, each of its base.
struct TCommissionLink {
    // Base is the value the percentage applies to. The intermediary's commissions take the agent's
    // commission as their base, not the price.
    R Base, Amount, Percent;
    TFinanceSide Currency;
    TFinanceFlag Flag;
};
// Indexed by int(TCommissionPair). RecalcAll walks the rows in order, so each agent commission is
// recomputed before the intermediary commission that uses it as its base.
const TCommissionLink kCommissionLinks[] = {
    {R::PriceFull, R::CommissionSale, R::CommissionSalePercent, TFinanceSide::Price,
     TFinanceFlag::CommissionSaleDepend},
    {R::RentFull, R::CommissionRent, R::CommissionRentPercent, TFinanceSide::Rent,
     TFinanceFlag::CommissionRentDepend},
    {R::CommissionSale, R::CommissionIntSale, R::CommissionIntSalePercent, TFinanceSide::Price,
     TFinanceFlag::CommissionIntSaleDepend},
    {R::CommissionRent, R::CommissionIntRent, R::CommissionIntRentPercent, TFinanceSide::Rent,
     TFinanceFlag::CommissionIntRentDepend},
};

// The currency labels of each side; the labels of the intermediary's possible commission follow
// the price side while sale is ticked, else the rent side while rent is.
const QStringList kOfferPriceLabels = {"laPrice_m2_Currency",          "laPrice_Full_Recomend_Currency",
                                       "laPrice_m2_Recomend_Currency", "laPRICE_WITH_BUSINESS_Currency",
                                       "laCommission_Sale_Currency",   "laCommission_Int_Sale_Currency",
                                       "laFact_Sale_Currency",         "laPlan_Profit_Sale_Currency"};
// The offer-only deposit and with-business labels do not exist in the demand lists below.
const QStringList kOfferRentLabels = {"laRent_Full_Currency",        "laRent_Full_Recomend_Currency",
                                      "laRent_M2_Recomend_Currency", "laRENT_DEPOSIT_Currency",
                                      "laCommission_Rent_Currency",  "laCommission_Int_Rent_Currency",
                                      "laFact_Rent_Currency",        "laPlan_Profit_Rent_Currency"};
const QStringList kDemandPriceLabels = {
    "laPrice_m2_Currency",        "laPrice_Full_Recomend_Currency", "laPrice_M2_Recomend_Currency",
    "laCommission_Sale_Currency", "laCommission_Int_Sale_Currency", "laFact_Sale_Currency",
    "laPlan_Profit_Sale_Currency"};
const QStringList kDemandRentLabels = {"laRent_Full_Currency",           "laRent_Full_Recomend_Currency",
                                       "laRent_M2_Recomend_Currency",    "laCommission_Rent_Currency",
                                       "laCommission_Int_Rent_Currency", "laFact_Rent_Currency",
                                       "laPlan_Profit_Rent_Currency"};
// Written by UpdateCurrencyLabels of either side, depending on which deal kinds are ticked.
const QString kIntPossibleCommissionLabel = QStringLiteral("laINT_POSSIBLE_COMMISSION_Currency");

// The stored flags, by their fields.
const std::pair<TFinanceFlag, const char*> kStoredFlags[] = {
    {TFinanceFlag::FullPriceDepend, "FULL_PRICE_DEPEND"},
    {TFinanceFlag::FullRentDepend, "FULL_RENT_DEPEND"},
    {TFinanceFlag::CommissionSaleDepend, "COMMISSION_SALE_DEPEND"},
    {TFinanceFlag::CommissionRentDepend, "COMMISSION_RENT_DEPEND"},
    {TFinanceFlag::CommissionIntSaleDepend, "COMMISSION_INT_SALE_DEPEND"},
    {TFinanceFlag::CommissionIntRentDepend, "COMMISSION_INT_RENT_DEPEND"},
};

// Arg carries an enum as int and run casts it back. Value matters only for SetFlag, where it is
// the new state of the flag.
Step setFlag(TFinanceFlag f, bool v) {
    return {E::SetFlag, int(f), v};
}
// Builds a link step for a price pair. run reads the pair's primary flag when the step runs, so a
// SetFlag step earlier in the same list takes effect.
Step price(TPricePair p, W when = W::Always) {
    return {E::LinkPrice, int(p), false, when};
}
Step commission(TCommissionPair p, W when = W::Always) {
    return {E::LinkCommission, int(p), false, when};
}
Step profit(TFinanceSide s, W when = W::Always) {
    return {E::PlanProfit, int(s), false, when};
}
// A step whose effect needs no argument.
Step step(E e, W when = W::Always) {
    return {e, 0, false, when};
}
// A step that always runs and takes a side argument, used for the currency labels.
Step sided(E e, TFinanceSide s) {
    return {e, int(s), false, W::Always};
}
// Rereads a unit's factor from the reference book before later steps of the same list use it.
Step unitFactor(TFinanceUnit u) {
    return {E::ReadUnitFactor, int(u), false, W::Always};
}

using Table = std::map<TFinanceInput, std::vector<Step>>;

// The commission links and plan profit of one side.
std::vector<Step> sideCommissions(TFinanceSide side, W when = W::Always) {
    // The agent commission comes first, the intermediary's next because it uses the agent's amount
    // as its base, and plan profit last because it reads both amounts.
    const bool sale = side == TFinanceSide::Price;
    return {commission(sale ? TCommissionPair::Sale : TCommissionPair::Rent, when),
            commission(sale ? TCommissionPair::IntSale : TCommissionPair::IntRent, when), profit(side, when)};
}

// Both agent commissions run before both intermediary ones, and the profits run last, for the same
// base order as sideCommissions.
std::vector<Step> bothSidesCommissions(W when) {
    return {commission(TCommissionPair::Sale, when),    commission(TCommissionPair::Rent, when),
            commission(TCommissionPair::IntSale, when), commission(TCommissionPair::IntRent, when),
            profit(TFinanceSide::Price, when),          profit(TFinanceSide::Rent, when)};
}

// Joins step lists in the given order. Order matters because later steps read values that earlier
// steps wrote.
std::vector<Step> concat(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The inputs shared by both editors: commissions, rent period, facts, intermediary.
void addCommonInputs(Table& t) {
    using I = TFinanceInput;
    using F = TFinanceFlag;
    // S and Rt are shorthand for the price (sale) and rent sides.
    const auto S = TFinanceSide::Price;
    const auto Rt = TFinanceSide::Rent;
    // Typing the amount makes it primary (flag true) so the percentage is derived from it. Typing
    // the percentage clears the flag and the amount is derived instead.
    t[I::CommissionSaleTyped] = concat({{setFlag(F::CommissionSaleDepend, true)}, sideCommissions(S)});
    t[I::CommissionSalePercentTyped] =
        concat({{setFlag(F::CommissionSaleDepend, false)}, sideCommissions(S)});
    t[I::CommissionRentTyped] = concat({{setFlag(F::CommissionRentDepend, true)}, sideCommissions(Rt)});
    t[I::CommissionRentPercentTyped] =
        concat({{setFlag(F::CommissionRentDepend, false)}, sideCommissions(Rt)});
    // An intermediary commission is not the base of anything, so only its own link and the side's
    // profit are redone.
    t[I::CommissionIntSaleTyped] = {setFlag(F::CommissionIntSaleDepend, true),
                                    commission(TCommissionPair::IntSale), profit(S)};
    t[I::CommissionIntSalePercentTyped] = {setFlag(F::CommissionIntSaleDepend, false),
                                           commission(TCommissionPair::IntSale), profit(S)};
    t[I::CommissionIntRentTyped] = {setFlag(F::CommissionIntRentDepend, true),
                                    commission(TCommissionPair::IntRent), profit(Rt)};
    t[I::CommissionIntRentPercentTyped] = {setFlag(F::CommissionIntRentDepend, false),
                                           commission(TCommissionPair::IntRent), profit(Rt)};
    // The checked period changes the month divisor in LinkAmountAndPercent, so the rent
    // commissions and rent profit are recomputed.
    t[I::RentPeriodChecked] = sideCommissions(Rt);
    t[I::FactTyped] = {step(E::FactProfitCurrency)};
    // Whether the name is empty decides whether the intermediary commission is subtracted in
    // UpdatePlanProfit.
    t[I::IntermediaryNameChanged] = {profit(S), profit(Rt), step(E::UpdateControls)};
}

// Built once on first use through a static local and shared by every offer instance.
const Table& offerTable() {
    static const Table table = [] {
        using I = TFinanceInput;
        using F = TFinanceFlag;
        using P = TPricePair;
        const auto S = TFinanceSide::Price;
        const auto Rt = TFinanceSide::Rent;
        const Step uc = step(E::UpdateControls);
        Table t;
        // The flag is set before the link so the link computes the per-unit price from the new
        // full price. The commissions then use the updated full price.
        t[I::PriceFullTyped] =
            concat({{setFlag(F::FullPriceDepend, true), price(P::Price)}, sideCommissions(S), {uc}});
        t[I::PriceUnitTyped] =
            concat({{setFlag(F::FullPriceDepend, false), price(P::Price)}, sideCommissions(S), {uc}});
        t[I::RentFullTyped] =
            concat({{setFlag(F::FullRentDepend, true), price(P::Rent)}, sideCommissions(Rt), {uc}});
        t[I::RentUnitTyped] =
            concat({{setFlag(F::FullRentDepend, false), price(P::Rent)}, sideCommissions(Rt), {uc}});
        // Recommended prices feed no commission, so only their own link and the controls are
        // updated.
        t[I::PriceFullRecomendTyped] = {setFlag(F::RecomendPriceDepend, true), price(P::PriceRecomend), uc};
        t[I::PriceUnitRecomendTyped] = {setFlag(F::RecomendPriceDepend, false), price(P::PriceRecomend), uc};
        t[I::RentFullRecomendTyped] = {setFlag(F::RecomendRentDepend, true), price(P::RentRecomend), uc};
        t[I::RentUnitRecomendTyped] = {setFlag(F::RecomendRentDepend, false), price(P::RentRecomend), uc};
        // House area feeds the area basis only while the object is not ground only.
        t[I::SquareHouseTyped] = {step(E::RecalcAll, W::NotGroundOnly)};
        // The conversion text of the ground area is refreshed on every edit, but the area feeds
        // the basis only for ground only objects.
        t[I::GroundAreaTyped] = {step(E::GroundUnitsText), step(E::RecalcAll, W::GroundOnly)};
        // For ground only objects the chosen ground unit becomes the price and rent unit before
        // captions and links are redone.
        t[I::GroundUnitChosen] = {step(E::GroundUnitsText), step(E::UnitsToGround, W::GroundOnly),
                                  step(E::UnitCaptions, W::GroundOnly), step(E::RecalcAll, W::GroundOnly)};
        // Carrying the area over first lets RecalcAll build the basis from the field that
        // OfferParts now selects.
        t[I::OfferPartsClicked] = {step(E::CarryOverParts), step(E::RecalcAll), uc};
        // The currency sets the rounding digits, so both price links of the side are redone and
        // their commissions follow.
        t[I::PriceCurrencyChosen] = concat({{sided(E::CurrencyLabels, S), step(E::FactProfitCurrency),
                                             price(P::Price), price(P::PriceRecomend)},
                                            sideCommissions(S)});
        t[I::RentCurrencyChosen] = concat({{sided(E::CurrencyLabels, Rt), step(E::FactProfitCurrency),
                                            price(P::Rent), price(P::RentRecomend)},
                                           sideCommissions(Rt)});
        // The new unit factor is read before the links use it.
        t[I::PriceUnitChosen] = concat({{unitFactor(TFinanceUnit::Price), step(E::UnitCaptions),
                                         price(P::Price), price(P::PriceRecomend)},
                                        sideCommissions(S)});
        t[I::RentUnitChosen] = concat(
            {{unitFactor(TFinanceUnit::Rent), step(E::UnitCaptions), price(P::Rent), price(P::RentRecomend)},
             sideCommissions(Rt)});
        // Switching ground only changes which area and which unit apply, so both factors are
        // reread and the areas are carried over before everything is recalculated.
        t[I::GroundOnlyChanged] = {unitFactor(TFinanceUnit::Price), unitFactor(TFinanceUnit::Rent),
                                   step(E::UnitCaptions), step(E::CarryOverPurpose), step(E::RecalcAll)};
        // The common inputs use keys that no entry above sets, so nothing is overwritten.
        addCommonInputs(t);
        return t;
    }();
    return table;
}

// The demand has no link of full and per-unit values: its prices only feed the commissions.
const Table& demandTable() {
    // Built once, like offerTable.
    static const Table table = [] {
        using I = TFinanceInput;
        using F = TFinanceFlag;
        const auto S = TFinanceSide::Price;
        const auto Rt = TFinanceSide::Rent;
        const Step uc = step(E::UpdateControls);
        Table t;
        t[I::PriceFullTyped] = concat({{setFlag(F::FullPriceDepend, true)}, sideCommissions(S), {uc}});
        t[I::PriceUnitTyped] = concat({{setFlag(F::FullPriceDepend, false)}, sideCommissions(S), {uc}});
        t[I::RentFullTyped] = concat({{setFlag(F::FullRentDepend, true)}, sideCommissions(Rt), {uc}});
        t[I::RentUnitTyped] = concat({{setFlag(F::FullRentDepend, false)}, sideCommissions(Rt), {uc}});
        // Recommended values of the demand affect no other field, so only the controls are
        // updated.
        for (I i : {I::PriceFullRecomendTyped, I::PriceUnitRecomendTyped, I::RentFullRecomendTyped,
                    I::RentUnitRecomendTyped})
            t[i] = {uc};
        // Area edits recompute both sides' commissions and profits, guarded by the same ground
        // only conditions as the offer.
        t[I::SquareHouseTyped] = concat({bothSidesCommissions(W::NotGroundOnly), {uc}});
        t[I::GroundAreaTyped] = concat({bothSidesCommissions(W::GroundOnly), {uc}});
        t[I::GroundUnitChosen] =
            concat({{step(E::UnitsToGround, W::GroundOnly), step(E::UnitCaptions, W::GroundOnly)},
                    bothSidesCommissions(W::GroundOnly),
                    {uc}});
        t[I::PriceCurrencyChosen] =
            concat({{sided(E::CurrencyLabels, S), step(E::FactProfitCurrency)}, sideCommissions(S)});
        t[I::RentCurrencyChosen] =
            concat({{sided(E::CurrencyLabels, Rt), step(E::FactProfitCurrency)}, sideCommissions(Rt)});
        t[I::PriceUnitChosen] = concat({{step(E::UnitCaptions)}, sideCommissions(S)});
        t[I::RentUnitChosen] = concat({{step(E::UnitCaptions)}, sideCommissions(Rt)});
        // Runs whatever the new ground only state is.
        t[I::GroundOnlyChanged] = concat({{step(E::UnitCaptions)}, bothSidesCommissions(W::Always)});
        addCommonInputs(t);
        return t;
    }();
    return table;
}

// QStringList::value returns an empty string for an out-of-range position, so a position of -1
// gives an empty unit text.
QString unitText(const IFinanceFields& fields, TFinanceUnit unit) {
    return fields.UnitTexts(unit).value(fields.UnitPosition(unit));
}

} // namespace

// Keeps a reference to fields, so the fields object must outlive this instance.
TCommerceFinance::TCommerceFinance(TVariant variant, IFinanceFields& fields)
    : m_variant(variant), m_fields(fields) {}

// Inputs without an entry get a static empty list, so the returned reference is always valid and
// Input does nothing for them.
const std::vector<TCommerceFinance::TStep>& TCommerceFinance::Effects(TFinanceInput input) const {
    static const std::vector<TStep> none;
    const Table& table = m_variant == Offer ? offerTable() : demandTable();
    const auto it = table.find(input);
    return it == table.end() ? none : it->second;
}

// OnInput, when set, sees each input before any of its steps runs.
void TCommerceFinance::Input(TFinanceInput input) {
    if (OnInput)
        OnInput(input);
    for (const TStep& s : Effects(input)) {
        // GroundOnly is asked at each step: an earlier step never changes it.
        if (s.When == TWhen::GroundOnly && !m_fields.GroundOnly())
            continue;
        if (s.When == TWhen::NotGroundOnly && m_fields.GroundOnly())
            continue;
        run(s);
    }
}

// Turns one table step back into a call, casting Arg to the enum that the effect expects.
void TCommerceFinance::run(const TStep& s) {
    switch (s.Effect) {
    case TEffect::SetFlag:
        SetFlag(TFinanceFlag(s.Arg), s.Value);
        break;
    case TEffect::LinkPrice:
        // The flag is read now, so the primary value is the one chosen by any SetFlag step earlier
        // in the list.
        LinkFullAndUnitPrice(TPricePair(s.Arg), Flag(kPriceLinks[s.Arg].Flag));
        break;
    case TEffect::LinkCommission:
        LinkAmountAndPercent(TCommissionPair(s.Arg), Flag(kCommissionLinks[s.Arg].Flag));
        break;
    case TEffect::PlanProfit:
        UpdatePlanProfit(TFinanceSide(s.Arg));
        break;
    case TEffect::CurrencyLabels:
        UpdateCurrencyLabels(TFinanceSide(s.Arg));
        break;
    case TEffect::FactProfitCurrency:
        UpdateFactProfitCurrency();
        break;
    case TEffect::ReadUnitFactor:
        ReadUnitFactor(TFinanceUnit(s.Arg));
        break;
    case TEffect::UnitCaptions:
        UpdateUnitCaptions();
        break;
    // The price and rent units take the ground unit's position. Only the offer caches unit
    // factors, so only the offer rereads them.
    case TEffect::UnitsToGround: {
        const int position = m_fields.UnitPosition(TFinanceUnit::Ground);
        m_fields.SetUnitPosition(TFinanceUnit::Price, position);
        m_fields.SetUnitPosition(TFinanceUnit::Rent, position);
        if (m_variant == Offer) {
            ReadUnitFactor(TFinanceUnit::Price);
            ReadUnitFactor(TFinanceUnit::Rent);
        }
        break;
    }
    case TEffect::GroundUnitsText:
        UpdateGroundUnitsText();
        break;
    // Copies one end of the area range onto the other: with parts ticked, max takes min (min 50,
    // max 0 gives max 50), otherwise min takes max.
    case TEffect::CarryOverParts: {
        const bool ground = m_fields.GroundOnly();
        const R min = ground ? R::SquareGroundMin : R::SquareHouseMin;
        const R max = ground ? R::SquareGroundMax : R::SquareHouseMax;
        if (m_fields.OfferParts())
            m_fields.SetNumber(max, m_fields.Number(min));
        else
            m_fields.SetNumber(min, m_fields.Number(max));
        break;
    }
    // Only with parts ticked: the active kind's max takes its min and the other kind's min takes
    // its max.
    case TEffect::CarryOverPurpose:
        if (!m_fields.OfferParts())
            break;
        if (m_fields.GroundOnly()) {
            m_fields.SetNumber(R::SquareGroundMax, m_fields.Number(R::SquareGroundMin));
            m_fields.SetNumber(R::SquareHouseMin, m_fields.Number(R::SquareHouseMax));
        } else {
            m_fields.SetNumber(R::SquareHouseMax, m_fields.Number(R::SquareHouseMin));
            m_fields.SetNumber(R::SquareGroundMin, m_fields.Number(R::SquareGroundMax));
        }
        break;
    case TEffect::RecalcAll:
        RecalcAll();
        break;
    case TEffect::UpdateControls:
        m_fields.UpdateControls();
        break;
    }
}

// Load and save ---------------------------------------------------------------------------

const QStringList& TCommerceFinance::StoredFlagFields() {
    // Built once, in the order of kStoredFlags.
    static const QStringList fields = [] {
        QStringList list;
        for (const auto& [flag, field] : kStoredFlags)
            list << QLatin1String(field);
        return list;
    }();
    return fields;
}

// Order matters: unit factors before any link, and the stored flags before the recommended flags
// that copy them. The area basis comes last because it reads the loaded area numbers.
void TCommerceFinance::Load(const std::function<bool(const QString& field)>& storedFlag) {
    if (m_variant == Offer) {
        ReadUnitFactor(TFinanceUnit::Price);
        ReadUnitFactor(TFinanceUnit::Rent);
    }
    UpdateUnitCaptions();
    // storedFlag is asked once per stored field name.
    for (const auto& [flag, field] : kStoredFlags)
        SetFlag(flag, storedFlag(QLatin1String(field)));
    // Recommended flags are not stored: they start equal to the flags of the full values.
    SetFlag(TFinanceFlag::RecomendPriceDepend, Flag(TFinanceFlag::FullPriceDepend));
    SetFlag(TFinanceFlag::RecomendRentDepend, Flag(TFinanceFlag::FullRentDepend));
    UpdateCurrencyLabels(TFinanceSide::Price);
    UpdateCurrencyLabels(TFinanceSide::Rent);
    UpdateFactProfitCurrency();
    if (m_variant == Offer) {
        UpdateAreaBasis();
        UpdateGroundUnitsText();
    }
}

// Writes only the stored flags, so the recommended flags are never saved.
void TCommerceFinance::StoreFlags(const std::function<void(const QString& field, bool value)>& write) const {
    for (const auto& [flag, field] : kStoredFlags)
        write(QLatin1String(field), Flag(flag));
}

// Factors -------------------------------------------------------------------------------

qint64 TCommerceFinance::unitFactor(int position) const {
    // 0 stands for no unit: a negative position (nothing chosen), no reference list, or a lookup
    // that throws.
    const TReferenceList* refs = TReferenceList::instance();
    if (position < 0 || !refs)
        return 0;
    try {
        return refs->GetValueByIndex(m_fields.CityKey(), kAreaUnits, position, rfVAL);
    } catch (const std::exception&) {
        return 0; // a position the book does not have: no unit
    }
}

// 0 when nothing is checked or there is no reference list; LinkAmountAndPercent then divides by
// one month.
double TCommerceFinance::rentPeriodFactor() const {
    const TReferenceList* refs = TReferenceList::instance();
    const int id = m_fields.CheckedRentPeriodId();
    return refs && id != 0 ? double(refs->GetValueInt(m_fields.CityKey(), kRentPeriods, id, rfVAL)) : 0;
}

// Only the price and rent factors are cached, narrowed to int. A ground unit is looked up each
// time it is needed.
void TCommerceFinance::ReadUnitFactor(TFinanceUnit unit) {
    const int factor = int(unitFactor(m_fields.UnitPosition(unit)));
    if (unit == TFinanceUnit::Price)
        m_priceUnitFactor = factor;
    else if (unit == TFinanceUnit::Rent)
        m_rentUnitFactor = factor;
}

// For ground only, the area is converted with the ground unit's factor: min 2 with factor 100
// gives a basis of 200. A house area is used as typed. With parts ticked the max field is read,
// otherwise the min.
void TCommerceFinance::UpdateAreaBasis() {
    const bool parts = m_fields.OfferParts();
    if (m_fields.GroundOnly())
        m_areaBasis = m_fields.Number(parts ? R::SquareGroundMax : R::SquareGroundMin) *
                      double(unitFactor(m_fields.UnitPosition(TFinanceUnit::Ground)));
    else
        m_areaBasis = m_fields.Number(parts ? R::SquareHouseMax : R::SquareHouseMin);
}

// The links -------------------------------------------------------------------------------

int TCommerceFinance::FullDigits(TPricePair pair) const {
    // 0 when the side has no currency; otherwise the rouble of each side gets one digit value more
    // than other currencies.
    const TPriceLink& l = kPriceLinks[int(pair)];
    const int id = m_fields.CurrencyId(l.Currency);
    if (id == 0)
        return 0;
    if (l.Currency == TFinanceSide::Price)
        return id == refid::PriceRouble ? 4 : 3;
    return id == refid::RentRouble ? 3 : 2;
}

// The rent side of a non-rouble currency gets a different value only for the per-year period.
int TCommerceFinance::UnitDigits(TPricePair pair) const {
    const TPriceLink& l = kPriceLinks[int(pair)];
    const int id = m_fields.CurrencyId(l.Currency);
    if (id == 0)
        return 0;
    if (l.Currency == TFinanceSide::Price || id == refid::RentRouble)
        return 1;
    return m_fields.CheckedRentPeriodId() == refid::RentPerYear ? 2 : 1;
}

// The value rounds whichever value is derived: the percentage when the amount is primary, else the
// amount.
int TCommerceFinance::PercentDigits(TCommissionPair pair, bool amountPrimary) const {
    const int id = m_fields.CurrencyId(kCommissionLinks[int(pair)].Currency);
    if (id == 0)
        return 0;
    if (amountPrimary)
        return -1;
    return id == refid::PriceRouble || id == refid::RentRouble ? 3 : 1;
}

// Full primary: unit = full × factor / basis, e.g. 1,000,000 × 1 / 50 = 20,000, and UnitMax is
// cleared. With a zero basis nothing changes.
void TCommerceFinance::LinkFullAndUnitPrice(TPricePair pair, bool fullPrimary) {
    const TPriceLink& l = kPriceLinks[int(pair)];
    const double factor = l.Unit == TFinanceUnit::Price ? m_priceUnitFactor : m_rentUnitFactor;
    if (fullPrimary) {
        if (m_areaBasis == 0)
            return;
        // Multiplied before divided: a price that divides evenly stays exact.
        m_fields.SetNumber(l.UnitMin,
                           RoundHalfEven(m_fields.Number(l.Full) * factor / m_areaBasis, UnitDigits(pair)));
        m_fields.SetNumber(l.UnitMax, 0);
        return;
    }
    // Without a unit there is no per-unit price to go by: the full price stays.
    if (factor == 0)
        return;
    // With parts and a max given, the mean is used: min 100, max 200 gives 150, so full = basis ×
    // 150 / factor.
    double v = m_fields.Number(l.UnitMin);
    const double max = m_fields.Number(l.UnitMax);
    if (m_fields.OfferParts() && max != 0)
        v = (v + max) / 2;
    m_fields.SetNumber(l.Full, RoundHalfEven(m_areaBasis * v / factor, FullDigits(pair)));
}

// Rent example over 12 months: base 120,000 at 50% gives 120,000 × 50 / (100 × 12) = 5,000, and
// the reverse gives 5,000 × 100 × 12 / 120,000 = 50.
void TCommerceFinance::LinkAmountAndPercent(TCommissionPair pair, bool amountPrimary) {
    const TCommissionLink& l = kCommissionLinks[int(pair)];
    const int digits = PercentDigits(pair, amountPrimary);
    // The commission on rent refers to the rent of one month: the base is divided by the period's
    // months, in the same division as the rest so that an even result stays exact.
    double base = m_fields.Number(l.Base);
    double months = 1;
    // Only a base of RentFull is divided by months. The intermediary's rent base is the monthly
    // agent commission already.
    if (l.Base == R::RentFull) {
        const double f = rentPeriodFactor();
        if (f != 0)
            months = f;
    }
    // With a zero base no percentage can be derived and the old one stays.
    if (amountPrimary) {
        if (base == 0)
            return;
        m_fields.SetNumber(l.Percent, RoundHalfEven(m_fields.Number(l.Amount) * 100 * months / base, digits));
    } else {
        m_fields.SetNumber(l.Amount,
                           RoundHalfEven(base * m_fields.Number(l.Percent) / (100 * months), digits));
    }
}

// Profit is the agent commission less the intermediary's when the name is given: 10,000 − 3,000
// shows 7000. The note appears only when that commission is non-zero.
void TCommerceFinance::UpdatePlanProfit(TFinanceSide side) {
    const bool sale = side == TFinanceSide::Price;
    const QString note = sale ? QStringLiteral("laProfitSaleWithIntermediary")
                              : QStringLiteral("laProfitRentWithIntermediary");
    const QString label = sale ? QStringLiteral("laPlan_Profit_Sale") : QStringLiteral("laPlan_Profit_Rent");
    double p = m_fields.Number(sale ? R::CommissionSale : R::CommissionRent);
    if (!m_fields.IntermediaryNameEmpty()) {
        const double i = m_fields.Number(sale ? R::CommissionIntSale : R::CommissionIntRent);
        m_fields.SetLabelVisible(note, i != 0);
        p -= i;
    } else {
        m_fields.SetLabelVisible(note, false);
    }
    m_fields.SetLabelText(label, FloatToTextTrimmed(p, 2));
    m_fields.MarkLabelModified(label);
}

// Offer only: the basis first, then the four price links, so the commissions below use the new
// full prices. Commissions run in pair order, agent before intermediary, and the profits last.
void TCommerceFinance::RecalcAll() {
    if (m_variant == Offer) {
        UpdateAreaBasis();
        for (int p = 0; p < 4; ++p)
            LinkFullAndUnitPrice(TPricePair(p), Flag(kPriceLinks[p].Flag));
    }
    for (int p = 0; p < 4; ++p)
        LinkAmountAndPercent(TCommissionPair(p), Flag(kCommissionLinks[p].Flag));
    UpdatePlanProfit(TFinanceSide::Price);
    UpdatePlanProfit(TFinanceSide::Rent);
}

// Labels ----------------------------------------------------------------------------------

void TCommerceFinance::UpdateCurrencyLabels(TFinanceSide side) {
    const bool sale = side == TFinanceSide::Price;
    const QStringList& labels = m_variant == Offer ? (sale ? kOfferPriceLabels : kOfferRentLabels)
                                                   : (sale ? kDemandPriceLabels : kDemandRentLabels);
    const QString text = m_fields.CurrencyText(side);
    for (const QString& label : labels)
        m_fields.SetLabelText(label, text);
    if (sale ? m_fields.SaleTicked() : (m_fields.RentTicked() && !m_fields.SaleTicked()))
        m_fields.SetLabelText(kIntPossibleCommissionLabel, text);
}

// The fact profit takes the rent currency only when there is a fact rent and no fact sale;
// otherwise, including both zero, the price currency.
void TCommerceFinance::UpdateFactProfitCurrency() {
    const QString price = m_fields.CurrencyText(TFinanceSide::Price);
    const QString rent = m_fields.CurrencyText(TFinanceSide::Rent);
    m_fields.SetLabelText(QStringLiteral("laFact_Sale_Currency"), price);
    m_fields.SetLabelText(QStringLiteral("laFact_Rent_Currency"), rent);
    const bool rentOnly = m_fields.Number(R::FactSale) == 0 && m_fields.Number(R::FactRent) != 0;
    m_fields.SetLabelText(QStringLiteral("laFact_Profit_Currency"), rentOnly ? rent : price);
}

// The offer and demand forms spell the price caption label differently, so the name is chosen by
// variant.
void TCommerceFinance::UpdateUnitCaptions() {
    const QString priceLabel =
        m_variant == Offer ? QStringLiteral("laPrice_m2_Recomend") : QStringLiteral("laPrice_M2_Recomend");
    m_fields.SetLabelText(priceLabel,
                          QStringLiteral("За 1 ") + unitText(m_fields, TFinanceUnit::Price) + u':');
    m_fields.SetLabelText(QStringLiteral("laRent_m2_Recomend"),
                          QStringLiteral("За 1 ") + unitText(m_fields, TFinanceUnit::Rent) + u':');
}

// Offer only, and only while the ground max field is hidden. A negative chosen position clears the
// text.
void TCommerceFinance::UpdateGroundUnitsText() {
    if (m_variant != Offer || m_fields.GroundMaxVisible())
        return;
    const QString label = QStringLiteral("laSquare_Ground_Transfer");
    const int chosen = m_fields.UnitPosition(TFinanceUnit::Ground);
    if (chosen < 0) {
        m_fields.SetLabelText(label, QString());
        return;
    }
    // The area in square metres, e.g. min 2 × factor 100 = 200. Each other unit with factor 10,000
    // then shows 200 / 10,000 = 0.02 followed by its name.
    const double squareMetres = m_fields.Number(R::SquareGroundMin) * double(unitFactor(chosen));
    const QStringList items = m_fields.UnitTexts(TFinanceUnit::Ground);
    QStringList parts;
    for (int i = 0; i < items.size(); ++i) {
        if (i == chosen)
            continue;
        // A unit without its size in square metres cannot take the area.
        const qint64 factor = unitFactor(i);
        if (factor == 0)
            continue;
        parts << FloatToStrGeneral(squareMetres / double(factor)) + u' ' + items[i];
    }
    m_fields.SetLabelText(label, parts.join(QStringLiteral(", ")));
}
