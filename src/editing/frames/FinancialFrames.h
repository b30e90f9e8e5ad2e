#pragma once

#include "editing/base/EditFrame.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeView;
class TDateEdit;
class TekCheckedComboBox;
class TPanel;
class TSpinEdit;

// The price per square metre and the full price of a flat kept consistent with the total area:
// the edit that was typed in last drives the other. The rounding step is 1 without a currency;
// with one, 10 when the full price drives, else 10 000 in roubles (1172) and 1 000 in any other
// currency; halves go to the even neighbour. Nothing changes at an area of 0.
struct TPriceRecalc {
    double Area = 0;
    qint64 CurrencyId = 0;
    bool FullPriceDrives = false;
    double FullPrice = 0;
    double PriceM2 = 0;
};
// The step of the rounding.
double PriceRoundingStep(qint64 currencyId, bool fullPriceDrives);
// The driven value recalculated; false (and nothing changed) at an area of 0.
bool RecalcPriceValues(TPriceRecalc& values);

// The sale price and the rent terms of an offer of flats, houses, garages or land.
class TfrObjectFinancial : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrObjectFinancial(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    void BindFields() override;
    void AddNavigatorNodes() override;
    void UpdateControls() override;
    void AfterLoad(TEditDataSet& record) override;
    bool Validate(bool publishToMultiListing, quint8 flags) override;
    bool CheckValues() override;
    bool BeforePost() override;

    // The flat editor calls it when the total area was typed in.
    void RecalcFromArea() { RecalcPrice(); }
    // Recalculates the driven one of the two price edits (flats).
    void RecalcPrice();
    // The editor's currency label (and the deposit and communal amount labels) after a currency
    // or deal changed.
    void UpdateCurrencyLabels();

    // FULL_PRICE_DEPEND as shown: the full price was typed in last.
    bool FullPriceDrives = false;

    QLabel* laPrice_Full;
    TSpinEdit* edPrice_Full;
    QComboBox* cbPrice_Currency_Id;
    QLabel* laPRICE_M2;
    TSpinEdit* edPRICE_M2;
    TPanel* pnRent;
    QLabel* laRent_Full;
    TSpinEdit* edRent_Full;
    QComboBox* cbRent_Currency_Id;
    QLabel* laRent_Period_Id;
    QTreeView* tvRent_Period_Id;
    QLabel* laRENT_PAY_PERIOD;
    TSpinEdit* edRENT_PAY_PERIOD;
    QLabel* laRENT_PAY_PERIOD_Unit;
    QLabel* laRENT_TERM;
    TSpinEdit* edRENT_TERM;
    QLabel* laRENT_TERM_Unit;
    QLabel* laRENT_DEPOSIT;
    TSpinEdit* edRENT_DEPOSIT;
    QLabel* laRENT_DEPOSIT_Currency;
    QLabel* laRENT_PREPAY_MONTH;
    TSpinEdit* edRENT_PREPAY_MONTH;
    QLabel* laRENT_PREPAY_MONTH_Unit;
    QLabel* laRENT_COMMUNAL_PAYMENT_ID;
    QComboBox* cbRENT_COMMUNAL_PAYMENT_ID;
    QLabel* laRENT_COMMUNAL_METERS_ID;
    QComboBox* cbRENT_COMMUNAL_METERS_ID;
    QLabel* laRENT_COMMUNAL_AMOUNT;
    TSpinEdit* edRENT_COMMUNAL_AMOUNT;
    QLabel* laRENT_COMMUNAL_AMOUNT_Currency;
    QLabel* laCommission_Rent_Procent;
    TSpinEdit* edCommission_Rent_Procent;
    QLabel* laCommission_Rent_Procent_Unit;

private:
    bool isFlat() const { return GetDataClass() == DC_FLAT; }
    bool hasCommunal() const;
    void fullPriceTyped();
    void priceM2Typed();
    void hideWhenEmpty(QWidget* edit);
    bool m_recalculating = false;
};

// The commission the agent shares with another agent in a joint deal.
class TfrObjectIntermediary : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrObjectIntermediary(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    void BindFields() override;
    void UpdateControls() override;

    // The kind editor makes it the window's currency label.
    QLabel* CurrencyLabel() const { return laINT_Currency; }

    QCheckBox* ckINT_POSSIBLE;
    QLabel* laINT_POSSIBLE_COMMISSION;
    TSpinEdit* edINT_POSSIBLE_COMMISSION;
    QLabel* laINT_Currency;
    QLabel* laINT_Or;
    TSpinEdit* edINT_POSSIBLE_PROCENT;
    QLabel* laINT_Procent;
    QLabel* laINT_POSSIBLE_NOTE;
    QLineEdit* edINT_POSSIBLE_NOTE;
};

// The price and rent ranges, the payment source and the deadline of a demand.
class TfrDemandFinancial : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrDemandFinancial(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    void BindFields() override;
    void AddNavigatorNodes() override;
    void UpdateControls() override;
    void AfterLoad(TEditDataSet& record) override;
    bool Validate(bool publishToMultiListing, quint8 flags) override;
    bool CheckValues() override;

    void UpdateCurrencyLabel();

    QLabel* laPRICE_FULL;
    QLabel* laPriceFrom;
    TSpinEdit* edPRICE_FULL_MIN;
    QLabel* laPriceTo;
    TSpinEdit* edPRICE_FULL_MAX;
    QComboBox* cbPrice_Currency_Id;
    TPanel* pnRent;
    QLabel* laRENT_FULL;
    QLabel* laRentFrom;
    TSpinEdit* edRENT_FULL_MIN;
    QLabel* laRentTo;
    TSpinEdit* edRENT_FULL_MAX;
    QComboBox* cbRent_Currency_Id;
    QLabel* laRent_Period_Id;
    QTreeView* tvRent_Period_Id;
    QLabel* laInsideList;
    QLabel* SG_INSIDELIST;
    QLabel* laPAYMENT_SOURCE_IDS;
    TekCheckedComboBox* cbPAYMENT_SOURCE_IDS;
    QLabel* laDEAL_DEADLINE_DT;
    TDateEdit* dtDEAL_DEADLINE_DT;
    QCheckBox* ckDEAL_DEADLINE_UNDEFINED;
};

// The rent period list as tall as its rows, its line taking the list's bottom plus 8 pixels (at
// 96 dots per inch).
void FitRentPeriodList(QTreeView* list, TPanel* line, double scale);
