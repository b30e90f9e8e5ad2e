/*
 * Joins the commerce editors' widgets to TCommerceFinance. TFormControls finds controls by object
 * name, ignoring case, through a cache it rebuilds on a miss. TCommerceFinanceFields implements
 * IFinanceFields over either the offer or the demand form, turning each role into a control name
 * through the two role tables. ConnectCommerceFinance routes the user's edits, choices, clicks and
 * rent-period checks to TCommerceFinance::Input, which then reads and writes the form through the
 * fields object. The rest handles the deal delay and urgent boxes, the intermediary's name and
 * contact id, the agreement-date check on leaving focus, and the flags and unit switching that
 * follow from the ticked purposes.
 */
#include "editing/commerce/CommerceHandlers.h"

#include "core/base/TextUtils.h"
#include "core/ui/FormManager.h"
#include "editing/base/DoubleClick.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditFormObject.h"
#include "editing/commerce/FinanceInputs.h"
#include "editing/contacts/ChoiceRecord.h"
#include "editing/frames/LawFrames.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditData.h"
#include "framework/edit/EditWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTreeView>

namespace {

using R = TFinanceRole;

// The offer form's edit of each role.
const QHash<R, QString>& offerRoleNames() {
    // Every role has an entry here. The mixed casing must match the form's object names only apart
    // from case, because Find lowers both sides before comparing.
    static const QHash<R, QString> names = {
        {R::PriceFull, "edPrice_Full"},
        {R::PriceUnitMin, "edPrice_m2_Min"},
        {R::PriceUnitMax, "edPrice_m2_Max"},
        {R::PriceFullRecomend, "edPrice_Full_Recomend"},
        {R::PriceUnitMinRecomend, "edPrice_m2_Min_Recomend"},
        {R::PriceUnitMaxRecomend, "edPrice_m2_Max_Recomend"},
        {R::RentFull, "edRent_Full"},
        {R::RentUnitMin, "edRent_m2_Min"},
        {R::RentUnitMax, "edRent_m2_Max"},
        {R::RentFullRecomend, "edRent_Full_Recomend"},
        {R::RentUnitMinRecomend, "edRent_m2_Min_Recomend"},
        {R::RentUnitMaxRecomend, "edRent_m2_Max_Recomend"},
        {R::CommissionSale, "edCommission_Sale"},
        {R::CommissionSalePercent, "edCommission_Sale_Procent"},
        {R::CommissionRent, "edCommission_Rent"},
        {R::CommissionRentPercent, "edCommission_Rent_Procent"},
        {R::CommissionIntSale, "edCommission_Int_Sale"},
        {R::CommissionIntSalePercent, "edCommission_Int_Sale_Procent"},
        {R::CommissionIntRent, "edCommission_Int_Rent"},
        {R::CommissionIntRentPercent, "edCommission_Int_Rent_Procent"},
        {R::FactSale, "edFact_Sale"},
        {R::FactRent, "edFact_Rent"},
        {R::SquareHouseMin, "edSquare_House_Min"},
        {R::SquareHouseMax, "edSquare_House_Max"},
        {R::SquareGroundMin, "edSQUARE_GROUND_MIN"},
        {R::SquareGroundMax, "edSQUARE_GROUND_MAX"},
    };
    return names;
}

// Where the demand's form differs.
const QHash<R, QString>& demandRoleNames() {
    // The demand form has one per-unit field per kind. Each maximum role maps to an empty name,
    // which Find answers with nullptr, so Number reads 0 for it and SetNumber leaves it alone.
    static const QHash<R, QString> names = {
        {R::PriceUnitMin, "edPrice_m2"},         {R::PriceUnitMax, ""},
        {R::PriceUnitMinRecomend, "edPrice_m2_Recomend"}, {R::PriceUnitMaxRecomend, ""},
        {R::RentUnitMin, "edRent_m2"},           {R::RentUnitMax, ""},
        {R::RentUnitMinRecomend, "edRent_m2_Recomend"},   {R::RentUnitMaxRecomend, ""},
    };
    return names;
}

QString currencyCombo(TFinanceSide side) {
    return side == TFinanceSide::Price ? QStringLiteral("cbPrice_Currency_Id") : QStringLiteral("cbRent_Currency_Id");
}

// The Ground case breaks out of the switch to the final return, and so does any value outside the
// enum.
QString unitCombo(TFinanceUnit unit) {
    switch (unit) {
    case TFinanceUnit::Price:
        return QStringLiteral("cbPRICE_M2_UNIT_ID");
    case TFinanceUnit::Rent:
        return QStringLiteral("cbRENT_M2_UNIT_ID");
    case TFinanceUnit::Ground:
        break;
    }
    return QStringLiteral("cbSQUARE_GROUND_UNIT_ID");
}

// A missing box reads as unticked, and so does a partially checked one.
bool ticked(const QCheckBox* box) {
    // A greyed deal box shows a deal the archived record had, not one it has.
    return box && box->checkState() == Qt::Checked;
}

// The user's inputs of both forms, by the control that takes them; a name the form lacks is
// skipped.
struct TInputControl {
    const char* Control;
    TFinanceInput Input;
};
using I = TFinanceInput;
// Offer and demand names are listed together. Several controls share one input: both ends of a
// unit range (edPrice_m2_Min, edPrice_m2_Max) and the demand's edPrice_m2 all send PriceUnitTyped.
const TInputControl kInputs[] = {
    {"edPrice_Full", I::PriceFullTyped},
    {"edPrice_m2_Min", I::PriceUnitTyped},
    {"edPrice_m2_Max", I::PriceUnitTyped},
    {"edPrice_m2", I::PriceUnitTyped},
    {"edRent_Full", I::RentFullTyped},
    {"edRent_m2_Min", I::RentUnitTyped},
    {"edRent_m2_Max", I::RentUnitTyped},
    {"edRent_m2", I::RentUnitTyped},
    {"edPrice_Full_Recomend", I::PriceFullRecomendTyped},
    {"edPrice_m2_Min_Recomend", I::PriceUnitRecomendTyped},
    {"edPrice_m2_Max_Recomend", I::PriceUnitRecomendTyped},
    {"edPrice_m2_Recomend", I::PriceUnitRecomendTyped},
    {"edRent_Full_Recomend", I::RentFullRecomendTyped},
    {"edRent_m2_Min_Recomend", I::RentUnitRecomendTyped},
    {"edRent_m2_Max_Recomend", I::RentUnitRecomendTyped},
    {"edRent_m2_Recomend", I::RentUnitRecomendTyped},
    {"edSquare_House_Min", I::SquareHouseTyped},
    {"edSquare_House_Max", I::SquareHouseTyped},
    {"edSQUARE_GROUND_MIN", I::GroundAreaTyped},
    {"edSQUARE_GROUND_MAX", I::GroundAreaTyped},
    {"cbSQUARE_GROUND_UNIT_ID", I::GroundUnitChosen},
    {"ckOffer_parts", I::OfferPartsClicked},
    {"cbPrice_Currency_Id", I::PriceCurrencyChosen},
    {"cbRent_Currency_Id", I::RentCurrencyChosen},
    {"cbPRICE_M2_UNIT_ID", I::PriceUnitChosen},
    {"cbRENT_M2_UNIT_ID", I::RentUnitChosen},
    {"edCommission_Sale", I::CommissionSaleTyped},
    {"edCommission_Sale_Procent", I::CommissionSalePercentTyped},
    {"edCommission_Rent", I::CommissionRentTyped},
    {"edCommission_Rent_Procent", I::CommissionRentPercentTyped},
    {"edCommission_Int_Sale", I::CommissionIntSaleTyped},
    {"edCommission_Int_Sale_Procent", I::CommissionIntSalePercentTyped},
    {"edCommission_Int_Rent", I::CommissionIntRentTyped},
    {"edCommission_Int_Rent_Procent", I::CommissionIntRentPercentTyped},
    {"edFact_Sale", I::FactTyped},
    {"edFact_Rent", I::FactTyped},
};

// Uses the editor's own owner list when the window is a TEditFormObject that has one, and
// otherwise the global form manager.
TFormManager* managerOf(QWidget* window) {
    if (auto* editor = qobject_cast<TEditFormObject*>(window); editor && editor->OwnerList())
        return editor->OwnerList();
    return TFormManager::instance();
}

} // namespace

// --- Controls by name --------------------------------------------------------------------------

QWidget* TFormControls::Find(const QString& name) const {
    // An empty name comes from a demand role that has no field. It returns nullptr before any
    // rebuild, so it never forces a rescan of the form.
    if (name.isEmpty() || !m_window)
        return nullptr;
    const QString key = name.toLower();
    // A cached entry that has turned null counts as a miss and triggers a rebuild.
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd() && *it)
        return *it;
    // Made once the form is there; a name asked for before its control exists is looked up again.
    m_cache.clear();
    // Every named descendant is indexed again. When two names differ only in case, the one that
    // findChildren reaches later replaces the earlier.
    for (QWidget* w : m_window->findChildren<QWidget*>())
        if (!w->objectName().isEmpty())
            m_cache.insert(w->objectName().toLower(), w);
    // A name that is still missing after the rebuild gives null, and each later request for it
    // rescans the whole form.
    return m_cache.value(key);
}

// Tries the spin edit's Text first, then a line edit, then a label. A null control or any other
// widget type reads as 0.
double CommerceNumber(const QWidget* control) {
    if (auto* spin = qobject_cast<const TSpinEdit*>(control))
        return TextToFloatAny(spin->Text());
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return TextToFloatAny(edit->text());
    if (auto* label = qobject_cast<const QLabel*>(control))
        return TextToFloatAny(label->text());
    return 0;
}

// --- The arithmetic's view ---------------------------------------------------------------------

TCommerceFinanceFields::TCommerceFinanceFields(QWidget* window, TEditDataObject& data,
                                               TCommerceFinance::TVariant variant, std::function<bool()> groundOnly,
                                               std::function<void()> updateControls)
    : m_controls(window), m_data(data), m_variant(variant), m_groundOnly(std::move(groundOnly)),
      m_updateControls(std::move(updateControls)) {}

// Demand entries take precedence even when they are empty, so a demand maximum role never falls
// back to the offer's edit name.
QString TCommerceFinanceFields::RoleControl(TFinanceRole role) const {
    if (m_variant == TCommerceFinance::Demand)
        if (auto it = demandRoleNames().constFind(role); it != demandRoleNames().constEnd())
            return *it;
    return offerRoleNames().value(role);
}

double TCommerceFinanceFields::Number(TFinanceRole role) const {
    return CommerceNumber(m_controls.Find(RoleControl(role)));
}

// A spin edit takes the number through SetValue and a line edit through FloatToStrGeneral text.
// Labels, other widgets and a missing control are left unchanged.
void TCommerceFinanceFields::SetNumber(TFinanceRole role, double value) {
    QWidget* w = m_controls.Find(RoleControl(role));
    if (auto* spin = qobject_cast<TSpinEdit*>(w))
        spin->SetValue(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(FloatToStrGeneral(value));
}

// The id comes through the data object's combo binding, not the widget, and is narrowed to int.
int TCommerceFinanceFields::CurrencyId(TFinanceSide side) const {
    return int(m_data.GetComboId(m_controls.Find(currencyCombo(side))));
}

QString TCommerceFinanceFields::CurrencyText(TFinanceSide side) const {
    auto* combo = m_controls.Get<QComboBox>(currencyCombo(side));
    return combo ? combo->currentText() : QString();
}

int TCommerceFinanceFields::UnitPosition(TFinanceUnit unit) const {
    auto* combo = m_controls.Get<QComboBox>(unitCombo(unit));
    return combo ? combo->currentIndex() : -1;
}

// A bound combo is moved through its TDVControl, so the binding records the new item index. An
// unbound combo gets its widget index set directly.
void TCommerceFinanceFields::SetUnitPosition(TFinanceUnit unit, int position) {
    auto* combo = m_controls.Get<QComboBox>(unitCombo(unit));
    if (!combo)
        return;
    if (TDVControl* c = m_data.FindByControl(combo))
        c->SetItemIndex(position);
    else
        combo->setCurrentIndex(position);
}

// Gives an empty list when the form has no such combo.
QStringList TCommerceFinanceFields::UnitTexts(TFinanceUnit unit) const {
    QStringList texts;
    if (auto* combo = m_controls.Get<QComboBox>(unitCombo(unit)))
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    return texts;
}

// Reads the checked node through the tree's TDVControl. An unbound or missing tree gives 0.
int TCommerceFinanceFields::CheckedRentPeriodId() const {
    TDVControl* c = m_data.FindByControl(m_controls.Find(QStringLiteral("tvRent_Period_Id")));
    return c ? int(c->GetId()) : 0;
}

bool TCommerceFinanceFields::OfferParts() const {
    return ticked(m_controls.Get<QCheckBox>(QStringLiteral("ckOffer_parts")));
}

// With no callback supplied, the form never counts as ground-only.
bool TCommerceFinanceFields::GroundOnly() const {
    return m_groundOnly && m_groundOnly();
}

bool TCommerceFinanceFields::SaleTicked() const {
    return ticked(m_controls.Get<QCheckBox>(QStringLiteral("ckActive_Sale")));
}

bool TCommerceFinanceFields::RentTicked() const {
    return ticked(m_controls.Get<QCheckBox>(QStringLiteral("ckActive_Rent")));
}

// A form without the name edit counts as having an empty name.
bool TCommerceFinanceFields::IntermediaryNameEmpty() const {
    auto* name = m_controls.Get<QLineEdit>(QStringLiteral("edIntermediary_Name"));
    return !name || name->text().isEmpty();
}

// isHidden reflects only the edit's own hidden flag. The range therefore still counts as shown
// while an ancestor, such as an inactive tab, is hidden.
bool TCommerceFinanceFields::GroundMaxVisible() const {
    QWidget* max = m_controls.Find(QStringLiteral("edSQUARE_GROUND_MAX"));
    return max && !max->isHidden();
}

int TCommerceFinanceFields::CityKey() const {
    return m_data.CityKey;
}

void TCommerceFinanceFields::SetLabelText(const QString& label, const QString& text) {
    if (auto* l = m_controls.Get<QLabel>(label))
        l->setText(text);
}

void TCommerceFinanceFields::SetLabelVisible(const QString& label, bool visible) {
    if (QWidget* l = m_controls.Find(label))
        l->setVisible(visible);
}

// Does nothing when the label has no TDVControl binding.
void TCommerceFinanceFields::MarkLabelModified(const QString& label) {
    if (TDVControl* c = m_data.FindByControl(m_controls.Find(label)))
        c->SetModified(true);
}

void TCommerceFinanceFields::UpdateControls() {
    if (m_updateControls)
        m_updateControls();
}

// Uses a fresh TFormControls on the window. Each control is connected by its type in this order:
// spin edit, line edit, combo, button. Other types and missing names get no connection. The tree
// hook captures finance by reference, so finance must outlive the tree's parameters.
void ConnectCommerceFinance(QWidget* window, TEditData& data, TCommerceFinance& finance) {
    TFormControls controls(window);
    for (const TInputControl& in : kInputs) {
        QWidget* w = controls.Find(QLatin1String(in.Control));
        if (auto* spin = qobject_cast<TSpinEdit*>(w))
            ConnectFinanceInput(spin, finance, in.Input);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            ConnectFinanceInput(edit, finance, in.Input);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            ConnectFinanceInput(combo, finance, in.Input);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            ConnectFinanceInput(button, finance, in.Input);
    }
    // The rent period is checked by the user only: loading a tree runs no check event.
    if (auto* tree = dynamic_cast<TDVTreeView*>(data.FindByControl(controls.Find(QStringLiteral("tvRent_Period_Id"))))) {
        // The earlier check handler is chained after the input, so finance sees the new checked
        // state before any previous work runs.
        auto previous = tree->Param->PreviousOnChecked;
        tree->Param->PreviousOnChecked = [&finance, previous](TTreeViewNode* node) {
            finance.Input(TFinanceInput::RentPeriodChecked);
            if (previous)
                previous(node);
        };
    }
}

// --- Delay and urgent ---------------------------------------------------------------------------

TDealDelay DealDelayOf(QWidget* window, bool sale) {
    // Builds the control names from the side. For example, sale true gives ckDelay_Sale,
    // dtDelay_Sale_Dt and ckUrgent_Sale. Any control the form lacks stays null in the result.
    TFormControls controls(window);
    const QString side = sale ? QStringLiteral("Sale") : QStringLiteral("Rent");
    return {controls.Get<QCheckBox>(QStringLiteral("ckDelay_") + side),
            controls.Get<TDateEdit>(QStringLiteral("dtDelay_") + side + QStringLiteral("_Dt")),
            controls.Get<QCheckBox>(QStringLiteral("ckUrgent_") + side)};
}

void DelayClicked(const TDealDelay& deal) {
    if (!deal.Delay)
        return;
    // Delay and urgent exclude each other. Ticking delay changes its caption, fills an empty or
    // invalid date with today's date, and unticks urgent.
    if (deal.Delay->isChecked()) {
        deal.Delay->setText(QStringLiteral("Отсроченная с"));
        if (deal.Date && !deal.Date->Date().isValid())
            deal.Date->SetDate(QDate::currentDate());
        if (deal.Urgent)
            deal.Urgent->setChecked(false);
    } else {
        deal.Delay->setText(QStringLiteral("Отсроченная"));
    }
}

void UrgentClicked(const TDealDelay& deal) {
    // Unticking delay emits toggled, so the handler from ConnectDealDelays also runs: the caption
    // returns to "Отсроченная" and updateControls is called.
    if (deal.Urgent && deal.Urgent->isChecked() && deal.Delay)
        deal.Delay->setChecked(false);
}

void LoadDelay(const TDealDelay& deal) {
    if (!deal.Delay)
        return;
    // The blocker keeps the toggled handler and its updateControls from running while loading.
    // DelayClicked is then called directly, just to set the caption and clear urgent.
    const QSignalBlocker quiet(deal.Delay);
    // The box is ticked exactly when a valid date is stored. A missing date edit leaves it
    // unticked.
    deal.Delay->setChecked(deal.Date && deal.Date->Date().isValid());
    DelayClicked(deal);
}

void ConnectDealDelays(QWidget* window, const std::function<void()>& updateControls) {
    // Both sides are wired the same way. The delay box reacts to toggled, and the urgent box
    // reacts through the control-event handler chain.
    for (const bool sale : {true, false}) {
        const TDealDelay deal = DealDelayOf(window, sale);
        if (deal.Delay)
            QObject::connect(deal.Delay, &QCheckBox::toggled, deal.Delay, [deal, updateControls] {
                DelayClicked(deal);
                if (updateControls)
                    updateControls();
            });
        if (deal.Urgent) {
            // The binding hears the box first and calls this after its own work.
            const TControlHandler previous = GetControlHandler(deal.Urgent, TControlEventKind::Click);
            // The previous handler, which is the binding's own work, runs before the exclusion
            // rule and the control update.
            SetControlHandler(deal.Urgent, TControlEventKind::Click, [deal, updateControls, previous](QObject* s) {
                if (previous)
                    previous(s);
                UrgentClicked(deal);
                if (updateControls)
                    updateControls();
            });
        }
    }
}

// --- Intermediary ----------------------------------------------------------------------------------

TCommerceIntermediary::TCommerceIntermediary(QWidget* window, TCommerceFinance& finance)
    : QObject(window), m_window(window), m_finance(finance) {
    // Parented to the window, so the connections made with this as their context end with the
    // form.
    TFormControls controls(window);
    m_name = controls.Get<QLineEdit>(QStringLiteral("edIntermediary_Name"));
    if (auto* button = controls.Get<QAbstractButton>(QStringLiteral("btIntermediary_Id")))
        connect(button, &QAbstractButton::clicked, this, [this] { ChooseClicked(); });
    if (m_name) {
        connect(m_name, &QLineEdit::textChanged, this, [this] { NameChanged(); });
        new TDoubleClickFilter(m_name, [this] { NameDoubleClicked(); });
    }
}

void TCommerceIntermediary::ChooseClicked() {
    QString name;
    // An id of 0 means no contact was chosen, and nothing changes.
    const qint64 id = ChooseContact(m_window, QStringLiteral("Выбрать посредника"), name);
    if (id == 0)
        return;
    if (m_name) {
        // The name's own rule runs first (it clears the id); the binding marks it modified.
        if (m_name->text() == name)
            NameChanged();
        else
            m_name->setText(name);
    }
    // Id is set only after the name is updated, because NameChanged zeroes it. As a result,
    // IntermediaryNameChanged reaches finance twice on each choice: once from NameChanged and once
    // below.
    Id = id;
    UpdateNameColour();
    m_finance.Input(TFinanceInput::IntermediaryNameChanged);
}

void TCommerceIntermediary::NameChanged() {
    // Any edit of the name by hand drops the link to the contact.
    Id = 0;
    UpdateNameColour();
    m_finance.Input(TFinanceInput::IntermediaryNameChanged);
}

void TCommerceIntermediary::NameDoubleClicked() {
    // Opens the contact only while the name is linked to one.
    if (Id == 0)
        return;
    if (TFormManager* manager = managerOf(m_window))
        manager->OpenEditForm(m_window, DC_CONTACT, Id, false);
}

void TCommerceIntermediary::UpdateNameColour() {
    if (!m_name)
        return;
    QPalette palette = m_name->palette();
    // A linked name shows in blue. An unlinked name takes the window's text colour.
    palette.setColor(QPalette::Text, Id != 0 ? QColor(Qt::blue) : m_window->palette().color(QPalette::WindowText));
    m_name->setPalette(palette);
}

// --- Agreement dates ---------------------------------------------------------------------------------

TAgreementDatesCheck::TAgreementDatesCheck(QWidget* window) : QObject(window), m_window(window) {
    TFormControls controls(window);
    m_write = controls.Get<TDateEdit>(QStringLiteral("dtINT_AGREEMENT_WRITE_DT"));
    m_finish = controls.Get<TDateEdit>(QStringLiteral("dtINT_AGREEMENT_FINISH_DT"));
    // The check runs whenever focus leaves either date edit, including to a widget outside the
    // form. The result of DateExit is ignored here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && (old == m_write || old == m_finish))
            DateExit(old, now);
    });
}

bool TAgreementDatesCheck::DateExit(QWidget* left, QWidget* now) {
    return CheckAgreementDates(left, now, m_write, m_finish);
}

// --- Purposes -----------------------------------------------------------------------------------------

TPurposeFlags PurposeFlagsOf(const QTreeView* purposeTree) {
    TPurposeFlags flags;
    const auto* model = purposeTree ? qobject_cast<const TTreeViewModel*>(purposeTree->model()) : nullptr;
    if (!model)
        return flags;
    bool other = false;
    // Every node is visited. Only fully unchecked nodes are skipped, so partially checked ones
    // count as ticked. The production purpose sets IsPurpose1006 and also counts as another
    // purpose. For example, ground plus production gives IsGround true and GroundOnly false.
    model->ForEach([&](TTreeViewNode* node) {
        if (node->State == Qt::Unchecked)
            return;
        if (node->Data.Id == refid::PurposeGround)
            flags.IsGround = true;
        else
            other = true;
        if (node->Data.Id == refid::PurposeProduction)
            flags.IsPurpose1006 = true;
    });
    flags.GroundOnly = flags.IsGround && !other;
    return flags;
}

void SwitchGroundUnits(QWidget* window, TEditData& data, bool groundOnly, TCommerceFinance& finance) {
    TFormControls controls(window);
    auto* ground = controls.Get<QComboBox>(QStringLiteral("cbSQUARE_GROUND_UNIT_ID"));
    for (const char* name : {"cbPRICE_M2_UNIT_ID", "cbRENT_M2_UNIT_ID"}) {
        QWidget* combo = controls.Find(QLatin1String(name));
        TDVControl* unit = data.FindByControl(combo);
        // For ground-only, the price and rent units copy the ground combo's position, or -1 when
        // that combo is missing. Otherwise only bound combos are reset to square metres.
        if (groundOnly) {
            const int position = ground ? ground->currentIndex() : -1;
            if (unit)
                unit->SetItemIndex(position);
            else if (auto* c = qobject_cast<QComboBox*>(combo))
                c->setCurrentIndex(position);
        } else if (unit) {
            unit->SetId(refid::SquareMetre);
        }
    }
    // Sent after the combos have switched, as GroundOnlyChanged expects.
    finance.Input(TFinanceInput::GroundOnlyChanged);
}

void ShowSquareMetreUnits(QWidget* window, TEditData& data, bool groundOnly) {
    if (groundOnly)
        return;
    TFormControls controls(window);
    // Fills only bound unit combos with no id, leaving any chosen unit as it is. They are set
    // through InternalSetId rather than the SetId that SwitchGroundUnits uses.
    for (const char* name : {"cbPRICE_M2_UNIT_ID", "cbRENT_M2_UNIT_ID"})
        if (TDVControl* unit = data.FindByControl(controls.Find(QLatin1String(name))); unit && unit->GetId() == 0)
            unit->InternalSetId(refid::SquareMetre);
}
