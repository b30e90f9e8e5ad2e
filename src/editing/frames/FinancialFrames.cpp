/*
 * Builds three editor frames: an object's sale price, price per metre and rent terms; the split of
 * commission with another agent; and a demand's price and rent ranges with its multilisting
 * wishes. For each frame, the constructor lays out the captions and edits, and BindFields ties
 * them to record fields and hooks up change handlers. UpdateControls enables and shows controls
 * from the editor's sale and rent ticks, and Validate sets required or warn-if-empty marks. For
 * flats, the full price and the price per metre recalculate each other through RecalcPriceValues.
 * Which of the two drives is kept in FullPriceDrives, read in AfterLoad and stored in BeforePost.
 */
#include "editing/frames/FinancialFrames.h"

#include "core/base/DataClasses.h"
#include "core/base/ReferenceIds.h"
#include "core/data/ReferenceStrings.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EstateEditor.h"
#include "editing/base/MoneyRounding.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/frames/FrameBindings.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTreeView>

#include <cmath>

namespace {

// Object names passed to EditorBoxTicked to read whether sale or rent is ticked; every frame here
// enables its price or rent controls from these two.
const QString kSale = QStringLiteral("ckActive_Sale");
const QString kRent = QStringLiteral("ckActive_Rent");

// Minimum widths are multiplied by the parent's scale; for example, width 110 becomes 165 at scale
// 1.5.
TSpinEdit* newSpin(QWidget* parent, const char* name, int width = 110) {
    auto* spin = new TSpinEdit(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setMinimumWidth(int(width * ScaleOf(parent)));
    return spin;
}

QComboBox* newFinancialCombo(QWidget* parent, const char* name, int width = 90) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumWidth(int(width * ScaleOf(parent)));
    return box;
}

// The list shows a single level without a header. Its scroll bars stay off because
// FitRentPeriodList sizes the list to its row count instead.
QTreeView* newPeriodList(QWidget* parent) {
    auto* tree = new QTreeView(parent);
    tree->setObjectName(QStringLiteral("tvRent_Period_Id"));
    tree->setProperty(kOneChoiceTree, true);
    tree->setRootIsDecorated(false);
    tree->setHeaderHidden(true);
    tree->setMinimumWidth(int(160 * ScaleOf(parent)));
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return tree;
}

// Only the required and warn-if-empty bits are cleared, and any other flags stay. A null control,
// one that is not bound, is skipped.
void clearMarks(TDVControl* control) {
    if (control)
        control->Flags &= quint8(~(dcfRequired | dcfWarnIfEmpty));
}

void mark(TDVControl* control, quint8 bits) {
    if (control)
        control->IncludeFlags(bits);
}

// The rent periods of dwellings (book 44) or of the other kinds (book 32).
TFillProc rentPeriodFill(DataClass dc) {
    // Flats, houses and their demands take the living-rent list; every other class, land included,
    // takes the commercial one.
    return TReferenceStrings::Generic(dc == DC_FLAT || dc == DC_FLAT_DEMAND || dc == DC_HOUSE || dc == DC_HOUSE_DEMAND
                                          ? refkind::LivingRentPeriod
                                          : refkind::CommerceRentPeriod);
}

} // namespace

// The step is 1 without a currency and 10 whenever the full price drives. Otherwise it is 10000
// for roubles and 1000 for any other currency.
double PriceRoundingStep(qint64 currencyId, bool fullPriceDrives) {
    if (currencyId == 0)
        return 1;
    if (fullPriceDrives)
        return 10;
    return currencyId == refid::PriceRouble ? 10000 : 1000;
}

bool RecalcPriceValues(TPriceRecalc& v) {
    // A zero area returns false and leaves both prices untouched, which avoids dividing by zero.
    if (v.Area == 0)
        return false;
    // The step becomes its power of ten: steps 1, 10, 1000 and 10000 give digits 0, 1, 3 and 4 for
    // RoundHalfEven. Example: with the full price driving, 5000000 over an area of 50 gives 100000
    // per metre, rounded with digits 1.
    const int digits = int(std::lround(std::log10(PriceRoundingStep(v.CurrencyId, v.FullPriceDrives))));
    if (v.FullPriceDrives)
        v.PriceM2 = RoundHalfEven(v.FullPrice / v.Area, digits);
    else
        v.FullPrice = RoundHalfEven(v.PriceM2 * v.Area, digits);
    return true;
}

void FitRentPeriodList(QTreeView* list, TPanel* line, double scale) {
    // With no model set yet the row count is 0. The last argument is 8 times the scale, rounded;
    // for example, 12 at scale 1.5.
    FitTreeLine(list, line, list->model() ? list->model()->rowCount() : 0, int(std::lround(scale * 8)));
}

// --- TfrObjectFinancial ------------------------------------------------------------------------

TfrObjectFinancial::TfrObjectFinancial(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    // The frame is built top to bottom: the sale price with its currency, the price per metre,
    // then the grid panel pnRent with the rent rate, its currency and the period list, then the
    // remaining rent terms, each followed by its unit caption. Captions are aligned last so every
    // row starts its edits at one column.
    setObjectName(QStringLiteral("frObjectFinancial"));
    laPrice_Full = NewCaption(QStringLiteral("Цена за объект:"), this, "laPrice_Full");
    edPrice_Full = newSpin(this, "edPrice_Full");
    cbPrice_Currency_Id = newFinancialCombo(this, "cbPrice_Currency_Id");
    AddEditLine(this, {laPrice_Full, edPrice_Full, cbPrice_Currency_Id});
    laPRICE_M2 = NewCaption(QStringLiteral("Цена за м²:"), this, "laPRICE_M2");
    edPRICE_M2 = newSpin(this, "edPRICE_M2");
    AddEditLine(this, {laPRICE_M2, edPRICE_M2});

    laRent_Full = NewCaption(QStringLiteral("Арендная ставка:"), this, "laRent_Full");
    edRent_Full = newSpin(this, "edRent_Full");
    cbRent_Currency_Id = newFinancialCombo(this, "cbRent_Currency_Id");
    laRent_Period_Id = NewCaption(QStringLiteral("Период аренды:"), this, "laRent_Period_Id");
    laRent_Period_Id->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tvRent_Period_Id = newPeriodList(this);
    pnRent = AddGridLine(this, {{laRent_Full, edRent_Full, cbRent_Currency_Id},
                                {laRent_Period_Id, tvRent_Period_Id}});
    pnRent->setObjectName(QStringLiteral("pnRent"));

    laRENT_PAY_PERIOD = NewCaption(QStringLiteral("Период оплаты:"), this, "laRENT_PAY_PERIOD");
    edRENT_PAY_PERIOD = newSpin(this, "edRENT_PAY_PERIOD", 60);
    laRENT_PAY_PERIOD_Unit = NewCaption(QStringLiteral("мес."), this, "laRENT_PAY_PERIOD_Unit");
    AddEditLine(this, {laRENT_PAY_PERIOD, edRENT_PAY_PERIOD, laRENT_PAY_PERIOD_Unit});
    laRENT_TERM = NewCaption(QStringLiteral("Минимальный срок аренды:"), this, "laRENT_TERM");
    edRENT_TERM = newSpin(this, "edRENT_TERM", 60);
    laRENT_TERM_Unit = NewCaption(QStringLiteral("мес."), this, "laRENT_TERM_Unit");
    AddEditLine(this, {laRENT_TERM, edRENT_TERM, laRENT_TERM_Unit});
    laRENT_DEPOSIT = NewCaption(QStringLiteral("Залог:"), this, "laRENT_DEPOSIT");
    edRENT_DEPOSIT = newSpin(this, "edRENT_DEPOSIT");
    laRENT_DEPOSIT_Currency = NewCaption(QStringLiteral("р."), this, "laRENT_DEPOSIT_Currency");
    AddEditLine(this, {laRENT_DEPOSIT, edRENT_DEPOSIT, laRENT_DEPOSIT_Currency});
    laRENT_PREPAY_MONTH = NewCaption(QStringLiteral("Предоплата:"), this, "laRENT_PREPAY_MONTH");
    edRENT_PREPAY_MONTH = newSpin(this, "edRENT_PREPAY_MONTH", 60);
    laRENT_PREPAY_MONTH_Unit = NewCaption(QStringLiteral("мес."), this, "laRENT_PREPAY_MONTH_Unit");
    AddEditLine(this, {laRENT_PREPAY_MONTH, edRENT_PREPAY_MONTH, laRENT_PREPAY_MONTH_Unit});
    laRENT_COMMUNAL_PAYMENT_ID = NewCaption(QStringLiteral("Коммунальные платежи:"), this, "laRENT_COMMUNAL_PAYMENT_ID");
    cbRENT_COMMUNAL_PAYMENT_ID = newFinancialCombo(this, "cbRENT_COMMUNAL_PAYMENT_ID", 200);
    AddEditLine(this, {laRENT_COMMUNAL_PAYMENT_ID, cbRENT_COMMUNAL_PAYMENT_ID});
    laRENT_COMMUNAL_METERS_ID = NewCaption(QStringLiteral("Счётчики:"), this, "laRENT_COMMUNAL_METERS_ID");
    cbRENT_COMMUNAL_METERS_ID = newFinancialCombo(this, "cbRENT_COMMUNAL_METERS_ID", 200);
    AddEditLine(this, {laRENT_COMMUNAL_METERS_ID, cbRENT_COMMUNAL_METERS_ID});
    laRENT_COMMUNAL_AMOUNT = NewCaption(QStringLiteral("Сумма коммунальных платежей:"), this, "laRENT_COMMUNAL_AMOUNT");
    edRENT_COMMUNAL_AMOUNT = newSpin(this, "edRENT_COMMUNAL_AMOUNT");
    laRENT_COMMUNAL_AMOUNT_Currency = NewCaption(QStringLiteral("р."), this, "laRENT_COMMUNAL_AMOUNT_Currency");
    AddEditLine(this, {laRENT_COMMUNAL_AMOUNT, edRENT_COMMUNAL_AMOUNT, laRENT_COMMUNAL_AMOUNT_Currency});
    laCommission_Rent_Procent = NewCaption(QStringLiteral("Комиссия агента от аренды:"), this, "laCommission_Rent_Procent");
    edCommission_Rent_Procent = newSpin(this, "edCommission_Rent_Procent", 60);
    laCommission_Rent_Procent_Unit = NewCaption(QStringLiteral("%"), this, "laCommission_Rent_Procent_Unit");
    AddEditLine(this, {laCommission_Rent_Procent, edCommission_Rent_Procent, laCommission_Rent_Procent_Unit});

    AlignCaptions({laPrice_Full, laPRICE_M2, laRent_Full, laRent_Period_Id, laRENT_PAY_PERIOD, laRENT_TERM,
                   laRENT_DEPOSIT, laRENT_PREPAY_MONTH, laRENT_COMMUNAL_PAYMENT_ID, laRENT_COMMUNAL_METERS_ID,
                   laRENT_COMMUNAL_AMOUNT, laCommission_Rent_Procent});
}

// The same three classes as the communal kind set in BindFields; UpdateControls checks the
// communal edits only for these.
bool TfrObjectFinancial::hasCommunal() const {
    const DataClass dc = GetDataClass();
    return dc == DC_FLAT || dc == DC_HOUSE || dc == DC_LAND;
}

void TfrObjectFinancial::BindFields() {
    using namespace FrameKinds;
    const DataClass dc = GetDataClass();
    TEditDataEstate& data = FrameEditData(this);
    // Changes to any amount or term rerun UpdateControls, and a change of either currency
    // refreshes the currency captions.
    auto update = [this](QObject*) { UpdateControls(); };
    auto currency = [this](QObject*) { UpdateCurrencyLabels(); };
    SetControlHandler(cbPrice_Currency_Id, TControlEventKind::Change, currency);
    SetControlHandler(cbRent_Currency_Id, TControlEventKind::Change, currency);
    for (QWidget* edit : {edPrice_Full, edRent_Full, edRENT_PAY_PERIOD, edRENT_TERM, edRENT_DEPOSIT,
                          edRENT_PREPAY_MONTH, edRENT_COMMUNAL_AMOUNT})
        SetControlHandler(edit, TControlEventKind::Change, update);
    if (dc == DC_FLAT) {
        // Other kinds keep no price per metre: the typing handlers stay off.
        SetControlHandler(edPrice_Full, TControlEventKind::Change, [this](QObject*) {
            // For flats, the handler of edPrice_Full recalculates first and refreshes the frame
            // afterwards, so UpdateControls sees the new per-metre price.
            fullPriceTyped();
            UpdateControls();
        });
        SetControlHandler(edPRICE_M2, TControlEventKind::Change, [this](QObject*) { priceM2Typed(); });
    }
    const TKindSet communal = Flats | Houses | Land;
    // Each row ties a control to a record field, together with the fill procedure of its reference
    // list where it has one, its caption and its flags. PRICE_M2 carries the Flats kind set, and
    // the three communal rows carry the communal set.
    BindFrameFields(
        data, dc,
        {
            {edPrice_Full, "PRICE_FULL", {}, CaptionOf(laPrice_Full), false, dcfNonNegative, true},
            {edPRICE_M2, "PRICE_M2", {}, CaptionOf(laPRICE_M2), false, dcfNonNegative, true, Flats},
            {cbPrice_Currency_Id, "PRICE_CURRENCY_ID", TReferenceStrings::Generic(refkind::PriceCurrency), "Валюта цены", false, 0, true},
            {edRent_Full, "RENT_FULL", {}, CaptionOf(laRent_Full), false, dcfNonNegative, true},
            {cbRent_Currency_Id, "RENT_CURRENCY_ID", TReferenceStrings::Generic(refkind::RentCurrency), "Валюта арендной ставки", false,
             0, true},
            {tvRent_Period_Id, "RENT_PERIOD_ID", rentPeriodFill(dc), "Период аренды", false, 0, true},
            {edRENT_PAY_PERIOD, "RENT_PAY_PERIOD", {}, CaptionOf(laRENT_PAY_PERIOD), false, dcfNonNegative},
            {edRENT_TERM, "RENT_TERM", {}, CaptionOf(laRENT_TERM), false, dcfNonNegative},
            {edRENT_DEPOSIT, "RENT_DEPOSIT", {}, CaptionOf(laRENT_DEPOSIT), false, dcfNonNegative},
            {edRENT_PREPAY_MONTH, "RENT_PREPAY_MONTH", {}, CaptionOf(laRENT_PREPAY_MONTH), false, dcfNonNegative},
            {cbRENT_COMMUNAL_PAYMENT_ID, "RENT_COMMUNAL_PAYMENT_ID", TReferenceStrings::Generic(refkind::UtilityPayments),
             CaptionOf(laRENT_COMMUNAL_PAYMENT_ID), false, 0, false, communal},
            {cbRENT_COMMUNAL_METERS_ID, "RENT_COMMUNAL_METERS_ID", TReferenceStrings::Generic(refkind::Meters),
             CaptionOf(laRENT_COMMUNAL_METERS_ID), false, 0, false, communal},
            {edRENT_COMMUNAL_AMOUNT, "RENT_COMMUNAL_AMOUNT", {}, CaptionOf(laRENT_COMMUNAL_AMOUNT), false,
             dcfNonNegative, false, communal},
            {edCommission_Rent_Procent, "COMMISSION_RENT_PROCENT", {}, CaptionOf(laCommission_Rent_Procent), false,
             dcfNonNegative, true},
        },
        ScaleOf(this));
    // A check callback on the period tree reruns UpdateControls when a period is picked, so daily
    // rent disables the pay period and the term, and the list is refitted.
    if (auto* tree = dynamic_cast<TDVTreeView*>(data.FindByControl(tvRent_Period_Id)))
        tree->Param->PreviousOnChecked = [this](TTreeViewNode*) { UpdateControls(); };
}

void TfrObjectFinancial::AddNavigatorNodes() {
    EstateEditor()->ScrollNavigator()->AddGroup(GroupContainer());
}

// Passes true to SetControlVisible only when the control is both disabled and empty; an edit
// without a binding is left alone.
void TfrObjectFinancial::hideWhenEmpty(QWidget* edit) {
    TEditDataEstate& data = FrameEditData(this);
    if (TDVControl* c = data.FindByControl(edit))
        data.SetControlVisible(edit, !c->GetEnabled() && c->IsEmpty());
}

void TfrObjectFinancial::UpdateControls() {
    TEditDataEstate& data = FrameEditData(this);
    const bool sale = EditorBoxTicked(this, kSale);
    // The per-metre price is checked for emptiness only for flats, the one class that binds
    // PRICE_M2.
    EnableChain(sale, {edPrice_Full, cbPrice_Currency_Id, laPrice_Full, edPRICE_M2, laPRICE_M2});
    hideWhenEmpty(edPrice_Full);
    if (isFlat())
        hideWhenEmpty(edPRICE_M2);

    const bool rent = EditorBoxTicked(this, kRent);
    EnableChain(rent, {edRent_Full, cbRent_Currency_Id, tvRent_Period_Id, cbRENT_COMMUNAL_PAYMENT_ID,
                       cbRENT_COMMUNAL_METERS_ID, laRent_Full, laRent_Period_Id, laRENT_COMMUNAL_PAYMENT_ID,
                       laRENT_COMMUNAL_METERS_ID, edRENT_COMMUNAL_AMOUNT, laRENT_COMMUNAL_AMOUNT,
                       laRENT_COMMUNAL_AMOUNT_Currency});
    const TDVControl* period = data.FindByControl(tvRent_Period_Id);
    // Daily rent (refid::LivingRentPerDay) disables the pay period and the minimum term even while
    // rent is ticked. With no period control bound, the rent is not treated as daily.
    const bool daily = period && period->GetId() == refid::LivingRentPerDay;
    // These two chains read edRent_Full's enabled state after the rent chain above has set it, so
    // they must stay below that chain. The deposit, prepayment and commission follow the rent edit
    // alone, whatever the period.
    EnableChain(edRent_Full->isEnabled() && !daily, {edRENT_PAY_PERIOD, laRENT_PAY_PERIOD, laRENT_PAY_PERIOD_Unit,
                                                     edRENT_TERM, laRENT_TERM, laRENT_TERM_Unit});
    EnableChain(edRent_Full->isEnabled(), {edRENT_DEPOSIT, laRENT_DEPOSIT, laRENT_DEPOSIT_Currency,
                                           edRENT_PREPAY_MONTH, laRENT_PREPAY_MONTH, laRENT_PREPAY_MONTH_Unit,
                                           edCommission_Rent_Procent, laCommission_Rent_Procent,
                                           laCommission_Rent_Procent_Unit});

    FitRentPeriodList(tvRent_Period_Id, pnRent, ScaleOf(this));

    // The emptiness checks come after all the enabling, because hideWhenEmpty reads each control's
    // enabled state.
    for (QWidget* edit : {static_cast<QWidget*>(edRent_Full), static_cast<QWidget*>(edRENT_PAY_PERIOD),
                          static_cast<QWidget*>(edRENT_TERM), static_cast<QWidget*>(edRENT_DEPOSIT),
                          static_cast<QWidget*>(edRENT_PREPAY_MONTH)})
        hideWhenEmpty(edit);
    if (hasCommunal())
        for (QWidget* edit : {static_cast<QWidget*>(cbRENT_COMMUNAL_PAYMENT_ID),
                              static_cast<QWidget*>(cbRENT_COMMUNAL_METERS_ID),
                              static_cast<QWidget*>(edRENT_COMMUNAL_AMOUNT)})
            hideWhenEmpty(edit);
    // The commission passes only its disabled state, whatever its content.
    data.SetControlVisible(edCommission_Rent_Procent, !edCommission_Rent_Procent->isEnabled());
}

void TfrObjectFinancial::AfterLoad(TEditDataSet& record) {
    // The stored flag is read only for flats. A missing field, an empty record or a null value
    // each leave FullPriceDrives false, meaning the per-metre price drives and the full price is
    // computed from it.
    if (isFlat()) {
        const int i = record.FieldIndex(QStringLiteral("FULL_PRICE_DEPEND"));
        FullPriceDrives = i >= 0 && !record.IsEmpty() && !record.IsNull(i) && record.AsInt64(i) != 0;
    }
    UpdateCurrencyLabels();
}

void TfrObjectFinancial::UpdateCurrencyLabels() {
    // With no rent currency chosen the text is empty, and the deposit and communal amount captions
    // are blanked. The editor's label prefers the sale currency, then the rent currency. It stays
    // unchanged when neither box is ticked or when there is no such label.
    const QString rentCurrency = cbRent_Currency_Id->currentIndex() >= 0 ? cbRent_Currency_Id->currentText() : QString();
    if (QLabel* label = EstateEditor() ? EstateEditor()->CurrencyLabel() : nullptr) {
        if (EditorBoxTicked(this, kSale))
            label->setText(cbPrice_Currency_Id->currentText());
        else if (EditorBoxTicked(this, kRent))
            label->setText(rentCurrency);
    }
    laRENT_DEPOSIT_Currency->setText(rentCurrency);
    laRENT_COMMUNAL_AMOUNT_Currency->setText(rentCurrency);
}

void TfrObjectFinancial::fullPriceTyped() {
    // The focus test lets only typing in this edit switch the driver. Changes made while the edit
    // lacks focus, or during a recalculation, are ignored.
    if (m_recalculating || !edPrice_Full->hasFocus())
        return;
    FullPriceDrives = true;
    RecalcPrice();
}

void TfrObjectFinancial::priceM2Typed() {
    if (m_recalculating || !edPRICE_M2->hasFocus())
        return;
    FullPriceDrives = false;
    RecalcPrice();
}

void TfrObjectFinancial::RecalcPrice() {
    // The call does nothing outside flats, and it does nothing on re-entry while a write below is
    // under way.
    if (!isFlat() || m_recalculating)
        return;
    TEditDataEstate& data = FrameEditData(this);
    TSpinEdit* area = EstateEditor()->TotalAreaEdit();
    TPriceRecalc v;
    // Without a total area edit the area is 0, so RecalcPriceValues returns false and nothing is
    // written.
    v.Area = area ? area->Value() : 0;
    v.CurrencyId = data.GetComboId(cbPrice_Currency_Id);
    v.FullPriceDrives = FullPriceDrives;
    v.FullPrice = edPrice_Full->Value();
    v.PriceM2 = edPRICE_M2->Value();
    if (!RecalcPriceValues(v))
        return;
    // m_recalculating stays set during the write, so any Change handler this write fires returns
    // at once instead of recalculating back.
    m_recalculating = true;
    TSpinEdit* driven = FullPriceDrives ? edPRICE_M2 : edPrice_Full;
    const double value = FullPriceDrives ? v.PriceM2 : v.FullPrice;
    // The value is written through its bound control when there is one, formatted with no
    // decimals; for example, 100000.0 becomes "100000".
    if (TDVControl* c = data.FindByControl(driven))
        c->SetValue(QString::number(value, 'f', 0));
    else
        driven->SetValue(value);
    m_recalculating = false;
}

bool TfrObjectFinancial::Validate(bool, quint8) {
    // The result is carried by the marks: with sale ticked, an empty price only warns, and a
    // filled price makes its currency required. With rent ticked the same holds for the rate, and
    // a filled rate also requires the period. The method always returns true, and both arguments
    // are unused.
    TEditDataEstate& data = FrameEditData(this);
    TDVControl* price = data.FindByControl(edPrice_Full);
    TDVControl* priceCurrency = data.FindByControl(cbPrice_Currency_Id);
    TDVControl* rent = data.FindByControl(edRent_Full);
    TDVControl* rentCurrency = data.FindByControl(cbRent_Currency_Id);
    TDVControl* period = data.FindByControl(tvRent_Period_Id);
    // Clearing first means that unticking sale or rent, or emptying an amount, drops marks left by
    // an earlier run.
    for (TDVControl* c : {price, priceCurrency, rent, rentCurrency, period})
        clearMarks(c);
    if (EditorBoxTicked(this, kSale)) {
        mark(price, dcfWarnIfEmpty);
        if (price && !price->IsEmpty())
            mark(priceCurrency, dcfRequired);
    }
    if (EditorBoxTicked(this, kRent)) {
        mark(rent, dcfWarnIfEmpty);
        if (rent && !rent->IsEmpty()) {
            mark(rentCurrency, dcfRequired);
            mark(period, dcfRequired);
        }
    }
    return true;
}

bool TfrObjectFinancial::CheckValues() {
    const DataClass dc = GetDataClass();
    const bool dwelling = dc == DC_FLAT || dc == DC_HOUSE;
    // Flats and houses pass the larger bounds, 100000000 and 100000; every other class passes
    // 10000000 and 10000, together with the sale currency and the full price.
    return EstateEditor()->CheckPrice(cbPrice_Currency_Id, edPrice_Full, dwelling ? 100000000 : 10000000,
                                      dwelling ? 100000 : 10000);
}

bool TfrObjectFinancial::BeforePost() {
    // Only flats store which edit drove the price, 1 for the full price, so AfterLoad can restore
    // it; other classes write nothing.
    if (isFlat())
        FrameEditData(this).DataSet->Set(QStringLiteral("FULL_PRICE_DEPEND"), FullPriceDrives ? 1 : 0);
    return true;
}

// --- TfrObjectIntermediary -----------------------------------------------------------------------

TfrObjectIntermediary::TfrObjectIntermediary(QWidget* panel, qint64 id, DataClass dataClass,
                                             fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    setObjectName(QStringLiteral("frObjectIntermediary"));
    ckINT_POSSIBLE = new QCheckBox(QStringLiteral("Возможен раздел комиссии при совместной сделке"), this);
    ckINT_POSSIBLE->setObjectName(QStringLiteral("ckINT_POSSIBLE"));
    AddEditLine(this, {ckINT_POSSIBLE});
    // A demand gets the caption for the seller's agent share, and an object the caption for the
    // buyer's agent share.
    laINT_POSSIBLE_COMMISSION = NewCaption(IsDemandDataClass(dataClass) ? QStringLiteral("Доля агента продавца")
                                                              : QStringLiteral("Доля агента покупателя:"),
                                           this, "laINT_POSSIBLE_COMMISSION");
    edINT_POSSIBLE_COMMISSION = newSpin(this, "edINT_POSSIBLE_COMMISSION");
    laINT_Currency = NewCaption(QStringLiteral("р."), this, "laINT_Currency");
    laINT_Or = NewCaption(QStringLiteral("или "), this, "laINT_Or");
    edINT_POSSIBLE_PROCENT = newSpin(this, "edINT_POSSIBLE_PROCENT", 60);
    laINT_Procent = NewCaption(QStringLiteral("%"), this, "laINT_Procent");
    AddEditLine(this, {laINT_POSSIBLE_COMMISSION, edINT_POSSIBLE_COMMISSION, laINT_Currency, laINT_Or,
                       edINT_POSSIBLE_PROCENT, laINT_Procent});
    laINT_POSSIBLE_NOTE = NewCaption(QStringLiteral("Комментарий по комиссии:"), this, "laINT_POSSIBLE_NOTE");
    edINT_POSSIBLE_NOTE = new QLineEdit(this);
    edINT_POSSIBLE_NOTE->setObjectName(QStringLiteral("edINT_POSSIBLE_NOTE"));
    edINT_POSSIBLE_NOTE->setMinimumWidth(int(250 * ScaleOf(this)));
    AddEditLine(this, {laINT_POSSIBLE_NOTE, edINT_POSSIBLE_NOTE});
    AlignCaptions({laINT_POSSIBLE_COMMISSION, laINT_POSSIBLE_NOTE});
}

void TfrObjectIntermediary::BindFields() {
    // A click on the check box reruns UpdateControls. Both commission edits, the amount and the
    // percent, share the commission caption.
    SetControlHandler(ckINT_POSSIBLE, TControlEventKind::Click, [this](QObject*) { UpdateControls(); });
    BindFrameFields(FrameEditData(this), GetDataClass(),
                    {
                        {ckINT_POSSIBLE, "INT_POSSIBLE", {}, ckINT_POSSIBLE->text()},
                        {edINT_POSSIBLE_COMMISSION, "INT_POSSIBLE_COMMISSION", {},
                         CaptionOf(laINT_POSSIBLE_COMMISSION), true, dcfNonNegative},
                        {edINT_POSSIBLE_PROCENT, "INT_POSSIBLE_PROCENT", {}, CaptionOf(laINT_POSSIBLE_COMMISSION),
                         true, dcfNonNegative},
                        {edINT_POSSIBLE_NOTE, "INT_POSSIBLE_NOTE", {}, CaptionOf(laINT_POSSIBLE_NOTE), true},
                    },
                    ScaleOf(this));
}

void TfrObjectIntermediary::UpdateControls() {
    // All commission edits, their captions and the note follow the check box alone.
    EnableChain(ckINT_POSSIBLE->isChecked(),
                {edINT_POSSIBLE_PROCENT, laINT_Procent, edINT_POSSIBLE_COMMISSION, laINT_POSSIBLE_COMMISSION,
                 laINT_Currency, laINT_Or, edINT_POSSIBLE_NOTE, laINT_POSSIBLE_NOTE});
}

// --- TfrDemandFinancial ----------------------------------------------------------------------------

TfrDemandFinancial::TfrDemandFinancial(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    // The layout mirrors the object frame, with "from" and "to" bounds in place of single amounts,
    // followed by a multilisting heading, the payment sources and the deal deadline.
    setObjectName(QStringLiteral("frDemandFinancial"));
    laPRICE_FULL = NewCaption(QStringLiteral("Цена за объект:"), this, "laPRICE_FULL");
    laPriceFrom = NewCaption(QStringLiteral("от"), this, "laPriceFrom");
    edPRICE_FULL_MIN = newSpin(this, "edPRICE_FULL_MIN");
    laPriceTo = NewCaption(QStringLiteral("до"), this, "laPriceTo");
    edPRICE_FULL_MAX = newSpin(this, "edPRICE_FULL_MAX");
    cbPrice_Currency_Id = newFinancialCombo(this, "cbPrice_Currency_Id");
    AddEditLine(this, {laPRICE_FULL, laPriceFrom, edPRICE_FULL_MIN, laPriceTo, edPRICE_FULL_MAX, cbPrice_Currency_Id});

    laRENT_FULL = NewCaption(QStringLiteral("Арендная ставка:"), this, "laRENT_FULL");
    laRentFrom = NewCaption(QStringLiteral("от"), this, "laRentFrom");
    edRENT_FULL_MIN = newSpin(this, "edRENT_FULL_MIN");
    laRentTo = NewCaption(QStringLiteral("до"), this, "laRentTo");
    edRENT_FULL_MAX = newSpin(this, "edRENT_FULL_MAX");
    cbRent_Currency_Id = newFinancialCombo(this, "cbRent_Currency_Id");
    laRent_Period_Id = NewCaption(QStringLiteral("Период аренды:"), this, "laRent_Period_Id");
    laRent_Period_Id->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tvRent_Period_Id = newPeriodList(this);
    pnRent = AddGridLine(this, {{laRENT_FULL, laRentFrom, edRENT_FULL_MIN, laRentTo, edRENT_FULL_MAX, cbRent_Currency_Id},
                                {laRent_Period_Id, nullptr, tvRent_Period_Id}});
    pnRent->setObjectName(QStringLiteral("pnRent"));
    // The period list spans the bounds and the currency.
    if (auto* grid = qobject_cast<QGridLayout*>(pnRent->layout())) {
        grid->removeWidget(tvRent_Period_Id);
        // Row 0 holds six cells, so placing the list at row 1, column 1 with a span of five covers
        // columns 1 to 5, under laRentFrom through cbRent_Currency_Id.
        grid->addWidget(tvRent_Period_Id, 1, 1, 1, 5);
    }

    // The heading's group widget comes back through SG_INSIDELIST and is later bound and shown
    // like any other control.
    laInsideList = AddHeadingLine(this, QStringLiteral("Мультилистинг "), QStringLiteral("SG_INSIDELIST"), &SG_INSIDELIST);
    laPAYMENT_SOURCE_IDS = NewCaption(QStringLiteral("Источник оплаты:"), this, "laPAYMENT_SOURCE_IDS");
    cbPAYMENT_SOURCE_IDS = new TekCheckedComboBox(this);
    cbPAYMENT_SOURCE_IDS->setObjectName(QStringLiteral("cbPAYMENT_SOURCE_IDS"));
    cbPAYMENT_SOURCE_IDS->setMinimumWidth(int(250 * ScaleOf(this)));
    AddEditLine(this, {laPAYMENT_SOURCE_IDS, cbPAYMENT_SOURCE_IDS});
    laDEAL_DEADLINE_DT = NewCaption(QStringLiteral("Сроки сделки:"), this, "laDEAL_DEADLINE_DT");
    dtDEAL_DEADLINE_DT = new TDateEdit(this);
    dtDEAL_DEADLINE_DT->setObjectName(QStringLiteral("dtDEAL_DEADLINE_DT"));
    ckDEAL_DEADLINE_UNDEFINED = new QCheckBox(QStringLiteral("не определены"), this);
    ckDEAL_DEADLINE_UNDEFINED->setObjectName(QStringLiteral("ckDEAL_DEADLINE_UNDEFINED"));
    AddEditLine(this, {laDEAL_DEADLINE_DT, dtDEAL_DEADLINE_DT, ckDEAL_DEADLINE_UNDEFINED});
    AlignCaptions({laPRICE_FULL, laRENT_FULL, laRent_Period_Id, laPAYMENT_SOURCE_IDS, laDEAL_DEADLINE_DT});
}

void TfrDemandFinancial::BindFields() {
    const DataClass dc = GetDataClass();
    TEditDataEstate& data = FrameEditData(this);
    auto update = [this](QObject*) { UpdateControls(); };
    auto currency = [this](QObject*) { UpdateCurrencyLabel(); };
    SetControlHandler(cbPrice_Currency_Id, TControlEventKind::Change, currency);
    SetControlHandler(cbRent_Currency_Id, TControlEventKind::Change, currency);
    // Every bound, the deadline, its "undefined" box and the payment sources rerun UpdateControls,
    // because the multilisting visibility depends on all of them.
    for (QWidget* edit : {static_cast<QWidget*>(edPRICE_FULL_MIN), static_cast<QWidget*>(edPRICE_FULL_MAX),
                          static_cast<QWidget*>(edRENT_FULL_MIN), static_cast<QWidget*>(edRENT_FULL_MAX),
                          static_cast<QWidget*>(dtDEAL_DEADLINE_DT)})
        SetControlHandler(edit, TControlEventKind::Change, update);
    SetControlHandler(ckDEAL_DEADLINE_UNDEFINED, TControlEventKind::Click, update);
    SetControlHandler(cbPAYMENT_SOURCE_IDS, TControlEventKind::Click, update);
    BindFrameFields(
        data, dc,
        {
            {edPRICE_FULL_MIN, "PRICE_FULL_MIN", {}, CaptionOf(laPRICE_FULL), false, dcfNonNegative, true},
            {edPRICE_FULL_MAX, "PRICE_FULL_MAX", {}, CaptionOf(laPRICE_FULL), false, dcfNonNegative, true},
            {cbPrice_Currency_Id, "PRICE_CURRENCY_ID", TReferenceStrings::Generic(refkind::PriceCurrency), "Валюта цены", false, 0, true},
            {edRENT_FULL_MIN, "RENT_FULL_MIN", {}, QStringLiteral("Арендная ставка:"), false, dcfNonNegative, true},
            {edRENT_FULL_MAX, "RENT_FULL_MAX", {}, QStringLiteral("Арендная ставка:"), false, dcfNonNegative, true},
            {cbRent_Currency_Id, "RENT_CURRENCY_ID", TReferenceStrings::Generic(refkind::RentCurrency), "Валюта арендной ставки", false,
             0, true},
            {tvRent_Period_Id, "RENT_PERIOD_ID", rentPeriodFill(dc), "Период аренды", false, 0, true},
            {SG_INSIDELIST, QString()},
            {cbPAYMENT_SOURCE_IDS, "PAYMENT_SOURCE_IDS", TReferenceStrings::Generic(refkind::PaymentSource), "Источник оплаты:"},
            {ckDEAL_DEADLINE_UNDEFINED, "DEAL_DEADLINE_UNDEFINED", {}, ckDEAL_DEADLINE_UNDEFINED->text()},
            {dtDEAL_DEADLINE_DT, "DEAL_DEADLINE_DT", {}, "Сроки сделки:", true},
        },
        ScaleOf(this));
    if (auto* tree = dynamic_cast<TDVTreeView*>(data.FindByControl(tvRent_Period_Id)))
        tree->Param->PreviousOnChecked = [this](TTreeViewNode*) { UpdateControls(); };
}

void TfrDemandFinancial::AddNavigatorNodes() {
    EstateEditor()->ScrollNavigator()->AddGroup(GroupContainer());
}

void TfrDemandFinancial::UpdateControls() {
    TEditDataEstate& data = FrameEditData(this);
    EnableChain(EditorBoxTicked(this, kSale),
                {edPRICE_FULL_MIN, edPRICE_FULL_MAX, cbPrice_Currency_Id, laPRICE_FULL, laPriceFrom, laPriceTo});
    // The flag passed is true only when the sale price is disabled and both bounds are 0; with
    // sale unticked and a maximum of 500, it is false.
    data.SetControlVisible(edPRICE_FULL_MIN, !edPRICE_FULL_MIN->isEnabled() && edPRICE_FULL_MIN->Value() == 0 &&
                                                 edPRICE_FULL_MAX->Value() == 0);
    EnableChain(EditorBoxTicked(this, kRent), {edRENT_FULL_MIN, edRENT_FULL_MAX, cbRent_Currency_Id, tvRent_Period_Id,
                                               laRENT_FULL, laRentFrom, laRentTo, laRent_Period_Id});
    FitRentPeriodList(tvRent_Period_Id, pnRent, ScaleOf(this));
    data.SetControlVisible(edRENT_FULL_MIN, !edRENT_FULL_MIN->isEnabled() && edRENT_FULL_MIN->Value() == 0 &&
                                                edRENT_FULL_MAX->Value() == 0);
    // Ticking "undefined" disables the date but keeps its value.
    dtDEAL_DEADLINE_DT->setEnabled(!ckDEAL_DEADLINE_UNDEFINED->isChecked());
    // priceOff reads the minimum's state after the sale chain has set it. The group flag is true
    // only when there is no sale price, no source and no deadline; each of the other two needs the
    // price off and its own value empty.
    const bool priceOff = !edPRICE_FULL_MIN->isEnabled();
    const bool noSource = IsControlEmpty(cbPAYMENT_SOURCE_IDS);
    // A date that is not valid counts as no deadline.
    const bool noDeadline = !dtDEAL_DEADLINE_DT->Date().isValid();
    data.SetControlVisible(SG_INSIDELIST, priceOff && noSource && noDeadline);
    data.SetControlVisible(cbPAYMENT_SOURCE_IDS, priceOff && noSource);
    data.SetControlVisible(dtDEAL_DEADLINE_DT, priceOff && noDeadline);
}

void TfrDemandFinancial::AfterLoad(TEditDataSet&) {
    UpdateCurrencyLabel();
}

void TfrDemandFinancial::UpdateCurrencyLabel() {
    QLabel* label = EstateEditor() ? EstateEditor()->CurrencyLabel() : nullptr;
    // Unlike the object frame, there are no deposit captions to update, so a missing editor label
    // ends the call.
    if (!label)
        return;
    if (EditorBoxTicked(this, kSale))
        label->setText(cbPrice_Currency_Id->currentText());
    else if (EditorBoxTicked(this, kRent))
        label->setText(cbRent_Currency_Id->currentText());
}

bool TfrDemandFinancial::Validate(bool, quint8) {
    TEditDataEstate& data = FrameEditData(this);
    TDVControl* priceMin = data.FindByControl(edPRICE_FULL_MIN);
    TDVControl* priceMax = data.FindByControl(edPRICE_FULL_MAX);
    TDVControl* priceCurrency = data.FindByControl(cbPrice_Currency_Id);
    TDVControl* rentMin = data.FindByControl(edRENT_FULL_MIN);
    TDVControl* rentMax = data.FindByControl(edRENT_FULL_MAX);
    TDVControl* rentCurrency = data.FindByControl(cbRent_Currency_Id);
    TDVControl* period = data.FindByControl(tvRent_Period_Id);
    for (TDVControl* c : {priceMin, priceCurrency, rentMin, rentCurrency, period})
        clearMarks(c);
    // An unbound control counts as empty.
    auto empty = [](const TDVControl* c) { return !c || c->IsEmpty(); };
    if (EditorBoxTicked(this, kSale)) {
        // Either bound being filled is enough: a minimum left empty with a maximum of 3000000
        // requires the currency and gives no warning. Only the minimum carries the warning when
        // both are empty.
        if (empty(priceMin) && empty(priceMax))
            mark(priceMin, dcfWarnIfEmpty);
        else
            mark(priceCurrency, dcfRequired);
    }
    if (EditorBoxTicked(this, kRent)) {
        if (empty(rentMin) && empty(rentMax)) {
            mark(rentMin, dcfWarnIfEmpty);
        } else {
            mark(rentCurrency, dcfRequired);
            mark(period, dcfRequired);
        }
    }
    return true;
}

bool TfrDemandFinancial::CheckValues() {
    const DataClass dc = GetDataClass();
    const bool dwelling = dc == DC_FLAT_DEMAND || dc == DC_HOUSE_DEMAND;
    const double max = dwelling ? 100000000 : 10000000;
    const double min = dwelling ? 100000 : 10000;
    TEstateEditor* editor = EstateEditor();
    // Both bounds are checked against the same limits and the sale currency; the maximum is
    // checked only when the minimum passes.
    return editor->CheckPrice(cbPrice_Currency_Id, edPRICE_FULL_MIN, max, min) &&
           editor->CheckPrice(cbPrice_Currency_Id, edPRICE_FULL_MAX, max, min);
}
