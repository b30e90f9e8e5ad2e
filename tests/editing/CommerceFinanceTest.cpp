/*
 * Tests the money and finance arithmetic of the commerce editors without their forms.
 * `TCommerceFinance` reads and writes values by role through an `IFinanceFields` interface. It
 * links full and per-unit prices through the area, commissions through their percentages, and
 * profits through the intermediary's share, rounding each by its currency, deal and period.
 * `FakeFields` implements that interface with maps and records every write, label text, visibility
 * and control refresh. A test sets the fake, builds and loads the finance object, writes the typed
 * numbers, calls `Input` with what was typed, and then reads the results back from the fake.
 */
#include "EditingFixture.h"

#include "core/base/TextUtils.h"
#include "editing/base/MoneyRounding.h"
#include "editing/commerce/CommerceFinance.h"
#include "editing/commerce/FinanceInputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cfenv>
#include <map>

using namespace edtest;

namespace {

using R = TFinanceRole;
using I = TFinanceInput;

// Positions of the demo's area units (kind 33): square metre (1), "сотка" (100), hectare (10 000).
constexpr int kMetre = 0;
// Units are chosen by their position in the unit list. The finance object multiplies by the size
// at that position, and a position of -1 gives a factor of 0.
constexpr int kSotka = 1;
constexpr int kHectare = 2;
// A currency id that is neither of the rouble ids, so the rounding rules for other currencies
// apply.
constexpr int kOtherCurrency = 1173; // any currency but the two the digit rules name
// The rent period the tests treat as monthly. The only other period the tests use is
// `refid::RentPerYear`.
constexpr int kMonth = 1175;

// A form of the commerce editors without widgets: numbers by role (or, with edits bound, the
// edits' texts), and a record of what the arithmetic wrote.
class FakeFields : public IFinanceFields {
public:
    // Holds the value of each role that has no bound edit. A role missing from the map reads as 0.
    std::map<R, double> numbers;
    // Edits bound by the last test. While a role has an edit here, its text is the value, and
    // writes go into the edit.
    std::map<R, QLineEdit*> edits;
    int priceCurrency = refid::PriceRouble;
    int rentCurrency = refid::RentRouble;
    // All three units start at the square metre, so factors start at 1 unless a case moves them.
    std::map<TFinanceUnit, int> units{
        {TFinanceUnit::Price, kMetre}, {TFinanceUnit::Rent, kMetre}, {TFinanceUnit::Ground, kMetre}};
    // The names of the units in list order. Only positions with a known size count in the land
    // unit text.
    QStringList unitTexts{"Квадратный метр", "Сотка", "Гектар"};
    int period = kMonth;
    bool parts = false, groundOnly = false, sale = true, rent = false, intermediaryEmpty = true,
         groundMaxVisible = false;
    std::map<QString, QString> labels;
    std::map<QString, bool> visible;
    // Names of the labels passed to `MarkLabelModified`, in call order.
    QStringList modified;
    // Counts `UpdateControls` calls so a test can check that the finance object asked for a
    // refresh.
    int updateControls = 0;
    // Every role written, in order, so a test can check exactly what the arithmetic touched.
    QList<R> written;

    double Number(R role) const override {
        // A bound edit's text is parsed with `TextToFloatAny`, so typed digits read back as
        // numbers.
        if (const auto e = edits.find(role); e != edits.end())
            return TextToFloatAny(e->second->text());
        const auto it = numbers.find(role);
        return it == numbers.end() ? 0 : it->second;
    }
    void SetNumber(R role, double value) override {
        // Each write is recorded before it is stored, so writes of a value that did not change are
        // recorded too.
        written << role;
        // Writing into a bound edit formats the value to at most 4 decimals with a decimal point
        // and strips spaces. For example, 50000 becomes "50000", which the last test compares
        // with.
        if (const auto e = edits.find(role); e != edits.end())
            e->second->setText(
                FloatToTextTrimmed(value, 4, TFormatSettings::withDecimalPoint()).remove(u' '));
        else
            numbers[role] = value;
    }
    int CurrencyId(TFinanceSide side) const override {
        return side == TFinanceSide::Price ? priceCurrency : rentCurrency;
    }
    QString CurrencyText(TFinanceSide side) const override {
        const int id = CurrencyId(side);
        // Currency id 0 gives an empty text. Any other id gives a label that carries the id, so
        // tests can tell which side's currency a label shows.
        return id == 0 ? QString() : QStringLiteral("валюта %1").arg(id);
    }
    int UnitPosition(TFinanceUnit unit) const override { return units.at(unit); }
    void SetUnitPosition(TFinanceUnit unit, int position) override { units[unit] = position; }
    QStringList UnitTexts(TFinanceUnit) const override { return unitTexts; }
    int CheckedRentPeriodId() const override { return period; }
    bool OfferParts() const override { return parts; }
    bool GroundOnly() const override { return groundOnly; }
    bool SaleTicked() const override { return sale; }
    bool RentTicked() const override { return rent; }
    bool IntermediaryNameEmpty() const override { return intermediaryEmpty; }
    bool GroundMaxVisible() const override { return groundMaxVisible; }
    // Always reports 0, so nothing here depends on a city.
    int CityKey() const override { return 0; }
    void SetLabelText(const QString& label, const QString& text) override { labels[label] = text; }
    void SetLabelVisible(const QString& label, bool on) override { visible[label] = on; }
    void MarkLabelModified(const QString& label) override { modified << label; }
    void UpdateControls() override { ++updateControls; }

    // A label never set reads as "<unset>", which tells "never written" apart from a label written
    // empty.
    QString label(const char* name) const {
        const auto it = labels.find(QLatin1String(name));
        return it == labels.end() ? QStringLiteral("<unset>") : it->second;
    }
};

class CommerceFinanceTest : public EditingTest {
protected:
    // The state an editor has after loading its record: factors, flags and labels.
    void load(TCommerceFinance& finance, const std::map<QString, bool>& flags = {}) {
        // The flags a record would have stored are passed as a lookup, and any field missing from
        // `flags` reads as false.
        finance.Load([&](const QString& field) {
            const auto it = flags.find(field);
            return it != flags.end() && it->second;
        });
    }
};

} // namespace

TEST(MoneyRoundingTest, HalvesGoToTheEvenNeighbourAtEveryPowerOfTen) {
    struct Case {
        double value;
        int digits;
        double expected;
    };
    // `digits` is the power of ten that the value is rounded to. For example, 2500 at 3 rounds to
    // thousands and gives 2000, and 0.125 at -2 rounds to hundredths and gives 0.12. Halves go to
    // the even neighbour, so 50015 at 1 gives 50020, while 2501 is past the half and gives 3000.
    const Case cases[] = {
        {2.5, 0, 2},           {3.5, 0, 4},       {-2.5, 0, -2},         {2.4999, 0, 2},    {2500, 3, 2000},
        {3500, 3, 4000},       {2501, 3, 3000},   {5999880, 4, 6000000}, {50005, 1, 50000}, {50015, 1, 50020},
        {33333.33, 2, 33300},  {12.25, -1, 12.2}, {12.75, -1, 12.8},     {1.45, -1, 1.4},   {0.125, -2, 0.12},
        {12345.678, 0, 12346}, {0, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.value, c.digits), c.expected) << c.value << " at " << c.digits;
    // Whatever rounding mode the process left behind, and it stays as it was.
    std::fesetround(FE_UPWARD);
    // With the floating-point mode set to round upward, a half still goes to the even 2, and the
    // mode is still upward afterwards. The test then restores round-to-nearest for the cases that
    // follow.
    EXPECT_EQ(RoundHalfEven(2.5, 0), 2);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetround(FE_TONEAREST);
}

// The price link of the offer: full and per-unit values through the area, each rounded by its
// currency.
TEST_F(CommerceFinanceTest, FullAndUnitPricesFollowEachOtherThroughTheArea) {
    struct Case {
        const char* name;
        std::function<void(FakeFields&)> form;
        std::map<R, double> typed;
        I input;
        std::map<R, double> expected;
    };
    // A premises minimum of 120 m². With the unit at the square metre, this makes the area basis
    // 120.
    const auto area120 = [](FakeFields& f) { f.numbers[R::SquareHouseMin] = 120; };
    // Worked cases follow. 6 000 000 / 120 = 50 000 per unit, and the unit maximum is cleared. 49
    // 999 × 120 = 5 999 880, rounded to ten thousands in roubles and to thousands in another
    // currency, gives 6 000 000 either way. 49 995 × 120 = 5 999 400, which goes to thousands as 5
    // 999 000.
    const Case cases[] = {
        {"full 6 000 000 over 120 m² gives 50 000 per unit (tens) and clears the maximum",
         area120,
         {{R::PriceFull, 6000000}, {R::PriceUnitMax, 70000}},
         I::PriceFullTyped,
         {{R::PriceUnitMin, 50000}, {R::PriceUnitMax, 0}}},
        {"49 999 per unit gives 5 999 880, 6 000 000 to ten thousands",
         area120,
         {{R::PriceUnitMin, 49999}},
         I::PriceUnitTyped,
         {{R::PriceFull, 6000000}}},
        {"another price currency rounds the full price to thousands",
         [&](FakeFields& f) {
             area120(f);
             f.priceCurrency = kOtherCurrency;
         },
         {{R::PriceUnitMin, 49999}},
         I::PriceUnitTyped,
         {{R::PriceFull, 6000000}}},
        {"to thousands: 49 995 × 120 = 5 999 400",
         [&](FakeFields& f) {
             area120(f);
             f.priceCurrency = kOtherCurrency;
         },
         {{R::PriceUnitMin, 49995}},
         I::PriceUnitTyped,
         {{R::PriceFull, 5999000}}},
        {"offered in parts: the middle of 1000 and 3000 over the maximum 100 m²",
         [](FakeFields& f) {
             f.parts = true;
             f.numbers[R::SquareHouseMin] = 20;
             f.numbers[R::SquareHouseMax] = 100;
         },
         {{R::PriceUnitMin, 1000}, {R::PriceUnitMax, 3000}},
         I::PriceUnitTyped,
         {{R::PriceFull, 200000}}},
        {"in parts without a maximum the minimum counts",
         [](FakeFields& f) {
             f.parts = true;
             f.numbers[R::SquareHouseMax] = 100;
         },
         {{R::PriceUnitMin, 1000}},
         I::PriceUnitTyped,
         {{R::PriceFull, 100000}}},
        {"no area: the unit prices stay",
         [](FakeFields&) {},
         {{R::PriceFull, 6000000}, {R::PriceUnitMin, 777}},
         I::PriceFullTyped,
         {{R::PriceUnitMin, 777}}},
        {"no unit (factor 0): the full price stays",
         [&](FakeFields& f) {
             area120(f);
             // Position -1 gives a unit factor of 0, so no full price is derived and the typed 123
             // stays.
             f.units[TFinanceUnit::Price] = -1;
         },
         {{R::PriceFull, 123}, {R::PriceUnitMin, 50000}},
         I::PriceUnitTyped,
         {{R::PriceFull, 123}}},
        {"no currency: whole numbers",
         [](FakeFields& f) {
             // With no currency the results are whole: 1 000 001 / 3 = 333 333.67, which rounds to
             // 333 334.
             f.numbers[R::SquareHouseMin] = 3;
             f.priceCurrency = 0;
         },
         {{R::PriceFull, 1000001}},
         I::PriceFullTyped,
         {{R::PriceUnitMin, 333334}}},
        {"rent in roubles: per unit to tens",
         [](FakeFields& f) { f.numbers[R::SquareHouseMin] = 3; },
         {{R::RentFull, 100000}},
         I::RentFullTyped,
         {{R::RentUnitMin, 33330}}},
        {"rent in another currency by the year: per unit to hundreds",
         [](FakeFields& f) {
             f.numbers[R::SquareHouseMin] = 3;
             f.rentCurrency = kOtherCurrency;
             f.period = refid::RentPerYear;
         },
         {{R::RentFull, 100000}},
         I::RentFullTyped,
         {{R::RentUnitMin, 33300}}},
        {"rent in another currency by the month: per unit to tens, full to hundreds",
         [](FakeFields& f) {
             f.numbers[R::SquareHouseMin] = 3;
             f.rentCurrency = kOtherCurrency;
         },
         {{R::RentUnitMin, 33333}},
         I::RentUnitTyped,
         {{R::RentFull, 100000}}},
        {"the recommended price has its own link",
         area120,
         {{R::PriceFullRecomend, 6000000}},
         I::PriceFullRecomendTyped,
         {{R::PriceUnitMinRecomend, 50000}, {R::PriceUnitMin, 0}}},
        {"a unit of 100 m² (сотка): per unit is per hundred square metres",
         [](FakeFields& f) {
             // Each сотка is 100 m², so 1000 m² is 10 units and 5 000 000 / 10 gives 500 000 per
             // сотка.
             f.numbers[R::SquareHouseMin] = 1000;
             f.units[TFinanceUnit::Price] = kSotka;
         },
         {{R::PriceFull, 5000000}},
         I::PriceFullTyped,
         {{R::PriceUnitMin, 500000}}},
        {"land only: the area is the land's in its unit",
         [](FakeFields& f) {
             // In land-only mode the area comes from the land and not the premises. Ten сотки are
             // 1000 m², and at a price unit of one square metre, 5 000 000 / 1000 gives 5000.
             f.groundOnly = true;
             f.numbers[R::SquareHouseMin] = 500;
             f.numbers[R::SquareGroundMin] = 10;
             f.units[TFinanceUnit::Ground] = kSotka;
         },
         {{R::PriceFull, 5000000}},
         I::PriceFullTyped,
         {{R::PriceUnitMin, 5000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case builds its own fake and its own finance object, so no state carries from one
        // case to the next.
        FakeFields f;
        c.form(f);
        TCommerceFinance finance(TCommerceFinance::Offer, f);
        // The typed numbers are written after `load`, so loading cannot recompute them before
        // `Input` sees them.
        load(finance);
        for (const auto& [role, value] : c.typed)
            f.numbers[role] = value;
        finance.Input(c.input);
        for (const auto& [role, value] : c.expected)
            EXPECT_EQ(f.Number(role), value) << int(role);
    }
}

TEST_F(CommerceFinanceTest, TheFlagsFollowWhatWasTypedLastAndAreStored) {
    FakeFields f;
    f.numbers[R::SquareHouseMin] = 120;
    TCommerceFinance finance(TCommerceFinance::Offer, f);
    load(finance,
         {{"FULL_PRICE_DEPEND", false}, {"FULL_RENT_DEPEND", true}, {"COMMISSION_INT_RENT_DEPEND", true}});
    EXPECT_FALSE(finance.Flag(TFinanceFlag::RecomendPriceDepend));
    // The recommended rent's flag is not stored on its own and takes the value loaded for the full
    // rent.
    EXPECT_TRUE(finance.Flag(TFinanceFlag::RecomendRentDepend)); // copies the full rent's
    EXPECT_EQ(finance.PriceUnitFactor(), 1);
    EXPECT_EQ(finance.AreaBasis(), 120);

    // Collects what `StoreFlags` would write into a record, keyed by field name.
    const auto stored = [&] {
        std::map<QString, bool> row;
        finance.StoreFlags([&](const QString& field, bool value) { row[field] = value; });
        return row;
    };
    f.numbers[R::PriceFull] = 6000000;
    finance.Input(I::PriceFullTyped);
    // Typing the full price marks the full price as the source, and 6 000 000 / 120 gives 50 000.
    EXPECT_TRUE(stored().at("FULL_PRICE_DEPEND"));
    EXPECT_EQ(f.Number(R::PriceUnitMin), 50000);
    // Typing a unit price afterwards moves the source to the unit price, and 49 999 × 120 rounds
    // to 6 000 000.
    f.numbers[R::PriceUnitMin] = 49999;
    finance.Input(I::PriceUnitTyped);
    EXPECT_EQ(f.Number(R::PriceFull), 6000000);
    // Six fields are stored, and those not loaded come back false. The two recommended flags are
    // not among them.
    EXPECT_EQ(stored(), (std::map<QString, bool>{{"FULL_PRICE_DEPEND", false},
                                                 {"FULL_RENT_DEPEND", true},
                                                 {"COMMISSION_SALE_DEPEND", false},
                                                 {"COMMISSION_RENT_DEPEND", false},
                                                 {"COMMISSION_INT_SALE_DEPEND", false},
                                                 {"COMMISSION_INT_RENT_DEPEND", true}}));
    EXPECT_EQ(TCommerceFinance::StoredFlagFields().size(), 6);
    // A currency chosen again recomputes with the flags as they are: from the unit price now.
    f.numbers[R::PriceFull] = 1;
    // The full price is overwritten with 1, so the recompute can be seen. Because the flag now
    // points at the unit price, choosing a currency rebuilds the full price from 49 999 per unit.
    finance.Input(I::PriceCurrencyChosen);
    EXPECT_EQ(f.Number(R::PriceFull), 6000000);
}

TEST_F(CommerceFinanceTest, CommissionAmountAndPercentFollowEachOther) {
    struct Case {
        const char* name;
        int priceCurrency, rentCurrency, period;
        std::map<R, double> typed;
        I input;
        std::map<R, double> expected;
    };
    // Worked cases follow. A yearly rent of 60 000 is 5000 a month, and 50 % of it is 2500, which
    // goes to the even 2000 at thousands in roubles and stays 2500 at tens otherwise. A monthly
    // rent takes the whole amount, so 50 % of 60 000 is 30 000. An amount of 245 on 2000 is 12.25
    // %, which becomes 12 without a currency and 12.2 with one.
    const Case cases[] = {
        {"rent by the year, 50 % in roubles: 2.5 thousands, the half to the even 2",
         0,
         refid::RentRouble,
         refid::RentPerYear,
         {{R::RentFull, 60000}, {R::CommissionRentPercent, 50}},
         I::CommissionRentPercentTyped,
         {{R::CommissionRent, 2000}}},
        {"the same in another currency: to tens",
         0,
         kOtherCurrency,
         refid::RentPerYear,
         {{R::RentFull, 60000}, {R::CommissionRentPercent, 50}},
         I::CommissionRentPercentTyped,
         {{R::CommissionRent, 2500}}},
        {"rent by the month: the whole rent",
         0,
         kOtherCurrency,
         kMonth,
         {{R::RentFull, 60000}, {R::CommissionRentPercent, 50}},
         I::CommissionRentPercentTyped,
         {{R::CommissionRent, 30000}}},
        {"an amount without a currency: a whole percentage",
         0,
         0,
         kMonth,
         {{R::PriceFull, 2000}, {R::CommissionSale, 245}},
         I::CommissionSaleTyped,
         {{R::CommissionSalePercent, 12}}},
        {"with a currency: one decimal, 12.25 to the even 12.2",
         refid::PriceRouble,
         0,
         kMonth,
         {{R::PriceFull, 2000}, {R::CommissionSale, 245}},
         I::CommissionSaleTyped,
         {{R::CommissionSalePercent, 12.2}}},
        {"12.75 to the even 12.8",
         kOtherCurrency,
         0,
         kMonth,
         {{R::PriceFull, 2000}, {R::CommissionSale, 255}},
         I::CommissionSaleTyped,
         {{R::CommissionSalePercent, 12.8}}},
        // Divided first, 29 / 2000 × 100 is a hair above 1.45 and would round to 1.5.
        {"a decimal half stays a half: 1.45 to 1.4",
         refid::PriceRouble,
         0,
         kMonth,
         {{R::PriceFull, 2000}, {R::CommissionSale, 29}},
         I::CommissionSaleTyped,
         {{R::CommissionSalePercent, 1.4}}},
        {"the amount of a rent by the year refers to a month",
         0,
         kOtherCurrency,
         refid::RentPerYear,
         {{R::RentFull, 60000}, {R::CommissionRent, 1250}},
         I::CommissionRentTyped,
         {{R::CommissionRentPercent, 25}}},
        {"a base of 0 leaves the percentage",
         refid::PriceRouble,
         0,
         kMonth,
         {{R::CommissionSale, 245}, {R::CommissionSalePercent, 7}},
         I::CommissionSaleTyped,
         {{R::CommissionSalePercent, 7}}},
        {"the intermediary's share is of the agency's commission",
         kOtherCurrency,
         0,
         kMonth,
         {{R::CommissionSale, 2000}, {R::CommissionIntSalePercent, 15}},
         I::CommissionIntSalePercentTyped,
         {{R::CommissionIntSale, 300}}},
        {"a new price carries the percentages over to both commissions",
         kOtherCurrency,
         0,
         kMonth,
         {{R::PriceFull, 4000000}, {R::CommissionSalePercent, 3}, {R::CommissionIntSalePercent, 10}},
         I::PriceFullTyped,
         {{R::CommissionSale, 120000}, {R::CommissionIntSale, 12000}}},
        {"in roubles the amounts are whole thousands",
         refid::PriceRouble,
         0,
         kMonth,
         {{R::PriceFull, 4150000}, {R::CommissionSalePercent, 3}},
         I::PriceFullTyped,
         {{R::CommissionSale, 124000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFields f;
        f.priceCurrency = c.priceCurrency;
        f.rentCurrency = c.rentCurrency;
        f.period = c.period;
        // Each case starts from a fresh fake whose only settings are the case's currencies and
        // period.
        TCommerceFinance finance(TCommerceFinance::Offer, f);
        load(finance);
        for (const auto& [role, value] : c.typed)
            f.numbers[role] = value;
        // One input carries all of its effects. For example, a new price of 4 000 000 at 3 % gives
        // a commission of 120 000, and the intermediary's 10 % of that gives 12 000.
        finance.Input(c.input);
        for (const auto& [role, value] : c.expected)
            EXPECT_EQ(f.Number(role), value) << int(role);
    }
}

TEST_F(CommerceFinanceTest, ThePlanProfitIsTheCommissionLessTheIntermediarysShare) {
    FakeFields f;
    // A named intermediary, so that the profit is the commission less his share.
    f.intermediaryEmpty = false;
    f.numbers[R::PriceFull] = 2000;
    f.numbers[R::CommissionSale] = 2000;
    TCommerceFinance finance(TCommerceFinance::Offer, f);
    load(finance);
    // 2000 less 300 gives a profit of 1 700, shown with a space between thousands. The share is
    // 300 / 2000 = 15 %, and the profit label is marked modified.
    f.numbers[R::CommissionIntSale] = 300;
    finance.Input(I::CommissionIntSaleTyped);
    EXPECT_EQ(f.label("laPlan_Profit_Sale"), "1 700");
    EXPECT_TRUE(f.visible.at("laProfitSaleWithIntermediary"));
    EXPECT_EQ(f.Number(R::CommissionIntSalePercent), 15);
    EXPECT_TRUE(f.modified.contains("laPlan_Profit_Sale"));

    // A share of 0 hides the note about the intermediary and shows the whole commission as the
    // profit.
    f.numbers[R::CommissionIntSale] = 0;
    finance.Input(I::CommissionIntSaleTyped);
    EXPECT_FALSE(f.visible.at("laProfitSaleWithIntermediary"));
    EXPECT_EQ(f.label("laPlan_Profit_Sale"), "2 000");

    // A cleared name: both notes hidden, the profit is the agency's commission.
    f.numbers[R::CommissionIntSale] = 300;
    f.numbers[R::CommissionRent] = 1234.5;
    f.numbers[R::CommissionIntRent] = 100;
    // Even with shares still entered, a cleared name hides both notes and makes each profit the
    // agency's whole commission. The rent profit 1234.5 is shown with a space and a decimal comma.
    f.intermediaryEmpty = true;
    f.visible.clear();
    f.modified.clear();
    // The refresh count is taken before the name change, so exactly one `UpdateControls` call can
    // be checked.
    const int controls = f.updateControls;
    finance.Input(I::IntermediaryNameChanged);
    EXPECT_FALSE(f.visible.at("laProfitSaleWithIntermediary"));
    EXPECT_FALSE(f.visible.at("laProfitRentWithIntermediary"));
    EXPECT_EQ(f.label("laPlan_Profit_Sale"), "2 000");
    EXPECT_EQ(f.label("laPlan_Profit_Rent"), "1 234,5");
    EXPECT_EQ(f.modified, (QStringList{"laPlan_Profit_Sale", "laPlan_Profit_Rent"}));
    EXPECT_EQ(f.updateControls, controls + 1);
}

TEST_F(CommerceFinanceTest, TheLandUnitMovesThePriceUnitsAndItsTextShowsEveryOtherUnit) {
    FakeFields f;
    f.groundOnly = true;
    f.priceCurrency = kOtherCurrency; // full prices to thousands
    // A land area of 10 сотки is 1000 m² or 0.1 ha. The text lists every unit other than the
    // current one.
    f.numbers[R::SquareGroundMin] = 10;
    f.units[TFinanceUnit::Ground] = kSotka;
    TCommerceFinance finance(TCommerceFinance::Offer, f);
    load(finance);
    EXPECT_EQ(f.label("laSquare_Ground_Transfer"), "1000 Квадратный метр, 0,1 Гектар");
    EXPECT_EQ(f.label("laPrice_m2_Recomend"), "За 1 Квадратный метр:");

    f.numbers[R::PriceUnitMin] = 700;
    // The price unit is still the square metre, so 1000 m² at 700 gives 700 000.
    finance.Input(I::PriceUnitTyped); // 1000 m² at 700 per m²
    EXPECT_EQ(f.Number(R::PriceFull), 700000);
    // Choosing hectares for the land in land-only mode moves both price units to hectares, with
    // factor 10 000, and relabels the per-unit prices.
    f.units[TFinanceUnit::Ground] = kHectare;
    finance.Input(I::GroundUnitChosen);
    EXPECT_EQ(f.units.at(TFinanceUnit::Price), kHectare);
    EXPECT_EQ(f.units.at(TFinanceUnit::Rent), kHectare);
    EXPECT_EQ(finance.PriceUnitFactor(), 10000);
    EXPECT_EQ(finance.RentUnitFactor(), 10000);
    EXPECT_EQ(f.label("laPrice_m2_Recomend"), "За 1 Гектар:");
    EXPECT_EQ(f.label("laRent_m2_Recomend"), "За 1 Гектар:");
    // 10 hectares at 700 per hectare.
    EXPECT_EQ(finance.AreaBasis(), 100000);
    // The area basis stays in square metres, 10 ha being 100 000 m². The full price is 100 000 /
    // 10 000 × 700 = 7000, rounded to thousands for this currency.
    EXPECT_EQ(f.Number(R::PriceFull), 7000);
    EXPECT_EQ(f.label("laSquare_Ground_Transfer"), "100000 Квадратный метр, 1000 Сотка");

    // A unit whose size the book does not give is left out.
    f.unitTexts << QStringLiteral("Акр");
    // A fourth unit name is added whose position has no known size, so the text is unchanged.
    finance.Input(I::GroundAreaTyped);
    EXPECT_EQ(f.label("laSquare_Ground_Transfer"), "100000 Квадратный метр, 1000 Сотка");

    // With no land unit chosen, the text is emptied.
    f.units[TFinanceUnit::Ground] = -1;
    finance.Input(I::GroundAreaTyped);
    EXPECT_EQ(f.label("laSquare_Ground_Transfer"), "");
    // While the land area is a range the text is left alone.
    f.groundMaxVisible = true;
    // Labels are cleared first, so "<unset>" proves the update wrote nothing while the land
    // maximum is visible.
    f.labels.clear();
    finance.UpdateGroundUnitsText();
    EXPECT_EQ(f.label("laSquare_Ground_Transfer"), "<unset>");

    // Premises: a land unit changes no price unit.
    FakeFields premises;
    // Without land-only mode the land unit is separate from the price unit, which stays at the
    // square metre.
    premises.numbers[R::SquareHouseMin] = 50;
    TCommerceFinance other(TCommerceFinance::Offer, premises);
    load(other);
    premises.units[TFinanceUnit::Ground] = kHectare;
    other.Input(I::GroundUnitChosen);
    EXPECT_EQ(premises.units.at(TFinanceUnit::Price), kMetre);
}

TEST_F(CommerceFinanceTest, OfferingInPartsAndLeavingLandOnlyCarryTheSingleValueOver) {
    FakeFields f;
    f.numbers[R::SquareHouseMin] = 80;
    f.numbers[R::SquareHouseMax] = 0;
    f.numbers[R::PriceUnitMin] = 1000;
    TCommerceFinance finance(TCommerceFinance::Offer, f);
    load(finance);
    f.parts = true;
    // Turning on parts copies the single premises area 80 into the empty maximum. The area basis
    // stays 80, so 1000 per unit gives 80 000.
    finance.Input(I::OfferPartsClicked);
    EXPECT_EQ(f.Number(R::SquareHouseMax), 80);
    EXPECT_EQ(finance.AreaBasis(), 80);
    EXPECT_EQ(f.Number(R::PriceFull), 80000);
    f.numbers[R::SquareHouseMax] = 120;
    // Turning parts off takes the maximum of 120 as the single area.
    f.parts = false;
    finance.Input(I::OfferPartsClicked);
    EXPECT_EQ(f.Number(R::SquareHouseMin), 120);

    // Becoming land only in parts: the land's maximum takes its minimum, the premises' minimum
    // its maximum.
    f.parts = true;
    // Moving to land-only while in parts copies the land minimum of 6 into its empty maximum. At a
    // price unit of сотка, factor 100, the area basis is 6 × 100 = 600 m².
    f.numbers[R::SquareGroundMin] = 6;
    f.numbers[R::SquareGroundMax] = 0;
    f.units[TFinanceUnit::Ground] = kSotka;
    f.units[TFinanceUnit::Price] = kSotka;
    f.groundOnly = true;
    finance.Input(I::GroundOnlyChanged);
    EXPECT_EQ(f.Number(R::SquareGroundMax), 6);
    EXPECT_EQ(f.Number(R::SquareHouseMin), 120);
    EXPECT_EQ(finance.PriceUnitFactor(), 100);
    EXPECT_EQ(finance.AreaBasis(), 600);
    EXPECT_EQ(f.label("laPrice_m2_Recomend"), "За 1 Сотка:");
}

TEST_F(CommerceFinanceTest, CurrencyLabelsFollowTheirSideAndTheDealsTicked) {
    struct Case {
        const char* name;
        TCommerceFinance::TVariant variant;
        bool sale, rent;
        double factSale, factRent;
        const char *intPossible, *factProfit;
    };
    // The intermediary's possible commission follows buying first, then renting, and is not
    // written when neither is ticked. The actual profit is on the rent side only when an actual
    // rent is entered and no actual sale is.
    const Case cases[] = {
        {"sale", TCommerceFinance::Offer, true, false, 0, 0, "валюта 1172", "валюта 1172"},
        {"sale and rent", TCommerceFinance::Offer, true, true, 0, 5, "валюта 1172", "валюта 1180"},
        {"rent only", TCommerceFinance::Offer, false, true, 0, 0, "валюта 1180", "валюта 1172"},
        {"neither", TCommerceFinance::Demand, false, false, 7, 5, "<unset>", "валюта 1172"},
        {"demand, rent only", TCommerceFinance::Demand, false, true, 0, 5, "валюта 1180", "валюта 1180"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFields f;
        f.sale = c.sale;
        f.rent = c.rent;
        f.numbers[R::FactSale] = c.factSale;
        f.numbers[R::FactRent] = c.factRent;
        // `load` alone writes the labels, with no `Input` call.
        TCommerceFinance finance(c.variant, f);
        load(finance);
        EXPECT_EQ(f.label("laINT_POSSIBLE_COMMISSION_Currency"), c.intPossible);
        EXPECT_EQ(f.label("laFact_Profit_Currency"), c.factProfit);
        EXPECT_EQ(f.label("laCommission_Int_Sale_Currency"), "валюта 1172");
        EXPECT_EQ(f.label("laPlan_Profit_Rent_Currency"), "валюта 1180");
        EXPECT_EQ(f.label("laFact_Rent_Currency"), "валюта 1180");
        const bool offer = c.variant == TCommerceFinance::Offer;
        // The offer writes the price-with-business label and its own spelling of the per-unit
        // label names. The demand writes neither and uses a different capitalisation for the
        // per-unit names.
        EXPECT_EQ(f.label("laPRICE_WITH_BUSINESS_Currency"), offer ? "валюта 1172" : "<unset>");
        EXPECT_EQ(f.label(offer ? "laPrice_m2_Recomend_Currency" : "laPrice_M2_Recomend_Currency"),
                  "валюта 1172");
        EXPECT_EQ(f.label(offer ? "laPrice_m2_Recomend" : "laPrice_M2_Recomend"), "За 1 Квадратный метр:");
    }
    // A fact typed later moves the profit's currency.
    FakeFields f;
    TCommerceFinance finance(TCommerceFinance::Offer, f);
    load(finance);
    // The rent currency changes and an actual rent is typed, with no actual sale, so the profit's
    // currency moves to the rent side's new text.
    f.rentCurrency = 1181;
    f.numbers[R::FactRent] = 10;
    finance.Input(I::FactTyped);
    EXPECT_EQ(f.label("laFact_Profit_Currency"), "валюта 1181");
    // The rent's full-price currency label is rewritten only when the rent currency is chosen.
    finance.Input(I::RentCurrencyChosen);
    EXPECT_EQ(f.label("laRent_Full_Currency"), "валюта 1181");
}

TEST_F(CommerceFinanceTest, TheDemandHasNoUnitLink) {
    FakeFields f;
    f.priceCurrency = kOtherCurrency;
    f.numbers[R::SquareHouseMin] = 120;
    f.numbers[R::PriceUnitMin] = 777;
    f.numbers[R::CommissionSalePercent] = 2;
    f.numbers[R::CommissionIntSalePercent] = 50;
    // The demand variant has no link between the full price and the unit price, even with an area
    // and a unit price set.
    TCommerceFinance finance(TCommerceFinance::Demand, f);
    load(finance);
    f.numbers[R::PriceFull] = 6000000;
    f.written.clear();
    // Only the two commissions are written: 2 % of 6 000 000 gives 120 000, and the intermediary's
    // 50 % of that gives 60 000. With no intermediary named, the profit is the whole 120 000.
    finance.Input(I::PriceFullTyped);
    EXPECT_EQ(f.written, (QList<R>{R::CommissionSale, R::CommissionIntSale}));
    EXPECT_EQ(f.Number(R::CommissionSale), 120000);
    EXPECT_EQ(f.Number(R::CommissionIntSale), 60000);
    EXPECT_EQ(f.label("laPlan_Profit_Sale"), "120 000");
    EXPECT_TRUE(finance.Flag(TFinanceFlag::FullPriceDepend));
    f.written.clear();
    // Typing a unit price still moves the flag, but it writes no full price.
    finance.Input(I::PriceUnitTyped);
    EXPECT_FALSE(finance.Flag(TFinanceFlag::FullPriceDepend));
    EXPECT_FALSE(f.written.contains(R::PriceFull));
    // `Effects` lists what an input recomputes, and for the demand, offering in parts recomputes
    // nothing.
    EXPECT_TRUE(finance.Effects(I::OfferPartsClicked).empty());
    EXPECT_EQ(finance.AreaBasis(), 0);
}

// Typed text reaches the arithmetic; what the arithmetic writes into the other edits starts
// nothing further.
TEST_F(CommerceFinanceTest, ValuesWrittenByTheArithmeticStartNoRecalculation) {
    QWidget form;
    FakeFields f;
    // Four roles get real edits, each connected to the input it raises when typed. Their values
    // are then read from and written to the edit texts.
    std::map<R, I> bound = {{R::PriceFull, I::PriceFullTyped},
                            {R::PriceUnitMin, I::PriceUnitTyped},
                            {R::CommissionSale, I::CommissionSaleTyped},
                            {R::CommissionSalePercent, I::CommissionSalePercentTyped}};
    TCommerceFinance finance(TCommerceFinance::Offer, f);
    for (const auto& [role, input] : bound) {
        auto* edit = new QLineEdit(&form);
        f.edits[role] = edit;
        ConnectFinanceInput(edit, finance, input);
    }
    auto* parts = new QCheckBox(&form);
    ConnectFinanceInput(parts, finance, I::OfferPartsClicked);
    auto* currency = new QComboBox(&form);
    currency->addItems({"руб.", "USD"});
    ConnectFinanceInput(currency, finance, I::PriceCurrencyChosen);
    // These settings and the 3 % are put in place before `load`, so the loaded state includes
    // them. `OnInput` is hooked only afterwards, so loading records no inputs.
    f.numbers[R::SquareHouseMin] = 120;
    f.priceCurrency = kOtherCurrency;
    f.edits[R::CommissionSalePercent]->setText("3");
    load(finance);
    QList<I> inputs;
    finance.OnInput = [&](I input) { inputs << input; };

    // Seven keys give seven inputs. After the last key, 6 000 000 / 120 is written as 50 000 and 3
    // % as 180 000. Those writes to the other bound edits raise no input.
    QTest::keyClicks(f.edits[R::PriceFull], "6000000");
    EXPECT_EQ(inputs, QList<I>(7, I::PriceFullTyped)); // one per key, none of the writes
    EXPECT_EQ(f.edits[R::PriceUnitMin]->text(), "50000");
    EXPECT_EQ(f.edits[R::CommissionSale]->text(), "180000");

    inputs.clear();
    // A click is an agent's act and raises its input. A program call to `setCurrentIndex` raises
    // none, because the combo is connected through a signal Qt emits only on user choice.
    parts->click();
    currency->setCurrentIndex(1); // set by the program: no input
    EXPECT_EQ(inputs, QList<I>{I::OfferPartsClicked});
}
