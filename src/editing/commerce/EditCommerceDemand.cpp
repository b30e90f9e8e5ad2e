/*
 * Implements the commercial demand editor on the kind-form framework. MakeFrame and MakeCustom
 * build the frames and the intermediary and agreement-file widgets row by row. KindFormMade then
 * tunes the built controls and creates the finance arithmetic, and BindKindFields wires the
 * purpose tree, finance, deal delays and intermediary once the bindings exist. Loading goes
 * through KindAfterLookups and KindAfterLoad; saving goes through ValidateFrames, KindAfterCheck
 * and KindBeforePost. The purpose flags that UpdatePurposeFlags keeps are shared state: the
 * finance fields read GroundOnly through a callback, and PurposeChecked compares them before and
 * after a tick.
 */
#include "editing/commerce/EditCommerceDemand.h"

#include "core/base/ErrorLog.h"
#include "core/base/ReferenceIds.h"
#include "core/data/ProgramSettings.h"
#include "editing/commerce/CommerceHandlers.h"
#include "editing/base/EditDataObject.h"
#include "editing/details/ObjectFiles.h"
#include "editing/base/EditFrame.h"
#include "editing/frames/DemandLocation.h"
#include "editing/frames/FrameBindings.h"
#include "editing/frames/LawFrames.h"
#include "editing/frames/MediaFrames.h"
#include "editing/frames/ObjectOptions.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// "Есть возможность организовать": a demand asks for parking that is there.
constexpr qint64 kParkingToArrange = refid::ParkingCanBeArranged;
// Handed to the agreement file list in MakeCustom together with the object id and the data class.
constexpr int kAgreementFiles = 3;

// Set as the tooltip of both floor range edits in KindFormMade. Those edits also accept null and
// negative values, which matches a hint where the plinth floor is 0 and basement floors are
// negative.
const QString kFloorHint =
    QStringLiteral("Цокольный этаж обозначается цифрой ноль «0» Подвальные этажи указываются со знаком минус «-»");

} // namespace

// The kind source names the COMMERCE_DEMAND table twice, the note function and the ID key. The
// base IsMatchRelevantChanged compares the fields listed below.
TfmEditCommerceDemand::TfmEditCommerceDemand(TFormManager* manager, bool takeOverMode, quint8 sourceByte, qint64 id,
                                             qint64 cloneSourceId)
    : TEditFormKind(manager, takeOverMode, sourceByte, id, cloneSourceId, DC_COMMERCE_DEMAND,
                    KindSource(QStringLiteral("COMMERCE_DEMAND"), QStringLiteral("get_commerce_demand_note"),
                               QStringLiteral("COMMERCE_DEMAND"), QStringLiteral("ID"))) {
    // The full location frame's map area is asked besides these (IsMatchRelevantChanged).
    MatchRelevantFields = {"ACTIVE_SALE",       "ACTIVE_RENT",       "REGION_ID",        "SUBREGION_IDS",
                           "CITY_ID",           "LOCATION_IDS",      "DISTRICT_IDS",     "METRO_IDS",
                           "STREET_IDS",        "CORPUS",            "PURPOSE_IDS",      "SQUARE_HOUSE_MIN",
                           "SQUARE_HOUSE_MAX",  "SQUARE_GROUND_MIN", "SQUARE_GROUND_MAX", "STATE_ID",
                           "PRICE_FULL",        "PRICE_M2",          "RENT_FULL",        "RENT_M2"};
}

// Defined here rather than in the header because the unique_ptr members hold types the header only
// forward-declares, and their deleters need the complete types.
TfmEditCommerceDemand::~TfmEditCommerceDemand() = default;

// Gives null in the simplified address mode, where m_location holds the small frame, and also
// before MakeFrame has made the location frame.
TfrDemandLocation* TfmEditCommerceDemand::FullLocation() const {
    return qobject_cast<TfrDemandLocation*>(m_location);
}

// --- The form ----------------------------------------------------------------------------------

TEditFrame* TfmEditCommerceDemand::MakeFrame(const TKindRow& row) {
    // The frame class is chosen from the setting when the form is built. m_location is typed as
    // TEditFrameEstate so that it can hold either frame.
    if (row.Name == QLatin1String("gbLocation")) {
        if (ProgramSettings().SimplifiedAddressMode)
            m_location = AddFrame<TfrDemandLocationSmall>(row.Name, row.Caption);
        else
            m_location = AddFrame<TfrDemandLocation>(row.Name, row.Caption);
        // The same pointer is kept in m_location for Validate and FullLocation, and it is also
        // returned so that the framework places the frame.
        return m_location;
    }
    if (row.Name == QLatin1String("gbLaw"))
        return m_law = AddFrame<TfrDemandLaw>(row.Name, row.Caption);
    if (row.Name == QLatin1String("gbFile"))
        return m_file = AddFrame<TfrDemandFile>(row.Name, row.Caption);
    if (row.Name == QLatin1String("gbNotes"))
        return m_note = AddFrame<TfrObjectNote>(row.Name, row.Caption);
    if (row.Name == QLatin1String("gbOptions"))
        return m_options = AddFrame<TfrObjectOptions>(row.Name, row.Caption);
    // A frame row with any other name gets no frame from this editor.
    return nullptr;
}

QList<QWidget*> TfmEditCommerceDemand::MakeCustom(const TKindRow& row, QWidget* parent) {
    // The button takes the row's name so that name lookups of the intermediary handlers find it.
    if (row.Name == QLatin1String("btIntermediary_Id")) {
        auto* button = new QPushButton(QStringLiteral("Посредник:"), parent);
        button->setObjectName(row.Name);
        return {button};
    }
    // The intermediary agreement's files: the list with its buttons stacked at its right.
    auto* label = new QLabel(QStringLiteral("Файлы договора:"), parent);
    // Every custom row other than the button is built as the agreement file block. The fixed
    // object names let Control lookups reach the label and the button panel.
    label->setObjectName(QStringLiteral("laIntDogFiles"));
    auto* tree = new QTreeView(parent);
    // The tree takes the row's name, so BindCustom's check against gdIntDogFiles finds this tree.
    tree->setObjectName(row.Name);
    tree->setMinimumWidth(int(260 * ScaleFactor()));
    // Both sizes are scaled by ScaleFactor. For example, at a factor of 1.5 the tree is at least
    // 390 wide and is designed 120 high.
    SetDesignedHeight(tree, int(80 * ScaleFactor()));
    auto* buttons = new QWidget(parent);
    buttons->setObjectName(QStringLiteral("pnIntDogFileButtons"));
    auto* layout = new QVBoxLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* add = new QPushButton(QStringLiteral("Добавить"), buttons);
    add->setObjectName(QStringLiteral("btAddIntDogFile"));
    auto* remove = new QPushButton(QStringLiteral("Удалить"), buttons);
    remove->setObjectName(QStringLiteral("btDeleteIntDogFile"));
    layout->addWidget(add);
    layout->addWidget(remove);
    layout->addStretch(1);
    // The list is created at build time with the two buttons, the tree, the object id and the data
    // class. TObjectFileDVC converts to the TDVDetail held by m_agreementFiles, so the window owns
    // the list.
    m_agreementFiles = std::make_unique<TObjectFileDVC>(UpdateTransaction(), remove, add, kAgreementFiles, ObjectId(),
                                                        GetDataClass(), tree);
    // The three widgets make up the row, in this order.
    return {label, tree, buttons};
}

// Only the file tree gets a binding. Its Detail is the address of m_agreementFiles, so the binding
// reaches the list this window owns.
void TfmEditCommerceDemand::BindCustom(const TKindRow& row, std::vector<TFrameField>& bindings) {
    if (row.Name == QLatin1String("gdIntDogFiles"))
        bindings.push_back({.Control = Control(row.Name), .Field = row.Field, .Detail = &m_agreementFiles});
}

void TfmEditCommerceDemand::KindFormMade() {
    // The finance fields read GroundOnly through the callback each time they need it, so a later
    // purpose change reaches them without rebuilding. The second callback reruns UpdateControls
    // after a change.
    m_financeFields = std::make_unique<TCommerceFinanceFields>(
        this, *EditData(), TCommerceFinance::Demand, [this] { return GroundOnly; }, [this] { UpdateControls(); });
    // m_financeFields is declared before m_finance, so the finance is destroyed first and never
    // outlives the fields it refers to.
    m_finance = std::make_unique<TCommerceFinance>(TCommerceFinance::Demand, *m_financeFields);
    // Both floor bounds may stay empty and may go below zero, for basement floors.
    for (const char* name : {"edObject_Floor_Min", "edObject_Floor_Max"}) {
        auto* floor = Control<TSpinEdit>(QLatin1String(name));
        floor->SetAllowNull(true);
        floor->SetNonNegative(false);
        floor->setToolTip(kFloorHint);
    }
    // Narrower than the builder's defaults, so that the lines of ranges, units and currencies fit
    // the group.
    for (TSpinEdit* spin : findChildren<TSpinEdit*>())
        if (!FindParentOfClass<TEditFrame>(spin))
            spin->setMinimumWidth(int(80 * ScaleFactor()));
    // Memos and combos on the same lines as spin edits get fixed scaled minimum widths, so each
    // line keeps its width whatever its content.
    for (const char* name : {"mmUSE_PLAN", "mmGROUND_USE_ALLOW"})
        Control(QLatin1String(name))->setMinimumWidth(int(150 * ScaleFactor()));
    Control(QStringLiteral("cbGROUND_PURPOSE_IDS"))->setMinimumWidth(int(180 * ScaleFactor()));
    for (const char* name : {"cbCLASS_MIN_ID", "cbCLASS_MAX_ID", "cbPRICE_M2_UNIT_ID", "cbRENT_M2_UNIT_ID",
                             "cbSQUARE_GROUND_UNIT_ID", "cbPrice_Currency_Id", "cbRent_Currency_Id", "cbWater_Id"})
        Control(QLatin1String(name))->setMinimumWidth(int(90 * ScaleFactor()));
    // DefaultChange: a change that only moves what is enabled.
    auto update = [this](QObject*) { UpdateControls(); };
    // These combos change only which controls are enabled, so a change reruns UpdateControls and
    // nothing more.
    for (const char* name : {"cbWATER_WANT_ID", "cbSEWERAGE_WANT_ID", "cbGAS_WANT_ID", "cbINT_CONDITIONS_ID"})
        SetControlHandler(Control(QLatin1String(name)), TControlEventKind::Change, update);
    // Ticking any of these boxes likewise reruns UpdateControls, opening or closing the controls
    // that depend on them.
    for (const char* name : {"ckLift_Passenger", "ckLift_Cargo", "ckEscalator", "ckTravelator", "ckTelpher",
                             "ckCrane_Beam", "ckCrane_Trestle", "ckPLACING_SEPARATE_DOOR", "ckPLACING_INSIDE_BUILDING",
                             "ckDEAL_DEADLINE_UNDEFINED", "ckINT_POSSIBLE"})
        SetControlHandler(Control(QLatin1String(name)), TControlEventKind::Click, update);
}

void TfmEditCommerceDemand::BindKindFields() {
    // The base binds every row first. The lookups below find bindings only after this call.
    TEditFormKind::BindKindFields();
    // The trees' check rules exist once they are bound.
    if (auto* purposes = dynamic_cast<TDVTreeView*>(Binding(QStringLiteral("tvPurpose_IDS"))))
        purposes->Param->PreviousOnChecked = [this](TTreeViewNode*) { PurposeChecked(); };
    // Connects the edit data's changes to the finance arithmetic; m_finance already exists because
    // KindFormMade runs before binding.
    ConnectCommerceFinance(this, *EditData(), *m_finance);
    ConnectDealDelays(this, [this] { UpdateControls(); });
    // The intermediary and the agreement-date check are created only here, after the finance they
    // use exists. KindAfterLoad dereferences m_intermediary, so binding must come before the first
    // load.
    m_intermediary = new TCommerceIntermediary(this, *m_finance);
    m_agreementDates = new TAgreementDatesCheck(this);
}

// Gives 0 before BindKindFields has created the intermediary, and also when its Id is 0.
qint64 TfmEditCommerceDemand::IntermediaryId() const {
    return m_intermediary ? m_intermediary->Id : 0;
}

// --- The edit data's events ----------------------------------------------------------------------

void TfmEditCommerceDemand::KindAfterLookups() {
    // The parking list is filled only when the lookups load, so the item is removed here rather
    // than at build time. Without the binding nothing is removed.
    if (TDVControl* parking = Binding(QStringLiteral("cbPARKING_IDS")))
        parking->DeleteLookupItem(kParkingToArrange);
}

void TfmEditCommerceDemand::KindAfterLoad() {
    // Loads both deal delays, one for each value of the flag.
    LoadDelay(DealDelayOf(this, true));
    LoadDelay(DealDelayOf(this, false));
    // The flags are refreshed before ShowSquareMetreUnits, which reads GroundOnly to choose the
    // units.
    UpdatePurposeFlags();
    ShowSquareMetreUnits(this, *EstateEditData(), GroundOnly);
    const TEditDataSet& ds = DataSet();
    // Gives 0 when the column is missing, when the dataset is empty (a new demand) or when the
    // value is null. For example, a null INTERMEDIARY_ID loads as Id 0.
    auto field = [&ds](const QString& name) {
        const int i = ds.FieldIndex(name);
        return i >= 0 && !ds.IsEmpty() && !ds.IsNull(i) ? ds.AsInt64(i) : 0;
    };
    // A finance flag counts as set for any nonzero value, so a stored 2 loads as true.
    m_finance->Load([&field](const QString& name) { return field(name) != 0; });
    m_intermediary->Id = field(QStringLiteral("INTERMEDIARY_ID"));
    // Runs after the Id is set, so the name's colour follows the loaded intermediary.
    m_intermediary->UpdateNameColour();
}

void TfmEditCommerceDemand::ClearInactiveValues() {
    // Controls that are missing or are not spin edits read as 0.
    auto number = [this](const char* name) {
        const auto* spin = Control<TSpinEdit>(QLatin1String(name));
        return spin ? spin->Value() : 0.0;
    };
    // Writes only when the value is nonzero, and writes through the binding so that the dataset
    // receives the 0. A missing binding is skipped.
    auto zero = [this, &number](const char* name) {
        if (number(name) != 0)
            if (TDVControl* c = Binding(QLatin1String(name)))
                c->SetValue(QStringLiteral("0"));
    };
    const std::pair<const char*, const char*> budgets[] = {{"edPrice_Full", "edPrice_Full_Recomend"},
                                                           {"edPrice_m2", "edPrice_m2_Recomend"},
                                                           {"edRent_Full", "edRent_Full_Recomend"},
                                                           {"edRent_m2", "edRent_m2_Recomend"}};
    // For example, a recommended full price of 5000000 beside a full price of 0 is reset to 0. A
    // nonzero base leaves its recommended value as it is.
    for (const auto& [base, recomend] : budgets)
        if (number(base) == 0)
            zero(recomend);
    // With an empty intermediary name, the intermediary's four commission values are zeroed. For
    // example, a sale commission of 3 % becomes 0.
    if (IsControlEmpty(Control(QStringLiteral("edIntermediary_Name"))))
        for (const char* name : {"edCommission_Int_Sale", "edCommission_Int_Sale_Procent", "edCommission_Int_Rent",
                                 "edCommission_Int_Rent_Procent"})
            zero(name);
}

bool TfmEditCommerceDemand::ValidateFrames(bool publish) {
    // The values are cleared first so that the emptiness tests below see the cleaned values.
    ClearInactiveValues();
    // Only a location that fails validation stops the save here. After that the method always
    // returns true, having set the flags.
    if (!m_location->Validate(publish, dcfWarnIfEmpty))
        return false;
    // Each call either adds or removes the flag, so the state always follows the current values
    // and nothing is left over from an earlier attempt.
    auto mark = [this](const char* name, quint8 bits, bool on) {
        if (TDVControl* c = Binding(QLatin1String(name))) {
            if (on)
                c->IncludeFlags(bits);
            else
                c->ExcludeFlags(bits);
        }
    };
    auto empty = [this](const char* name) { return IsControlEmpty(Control(QLatin1String(name))); };
    // The land area unit becomes required as soon as either land area bound is filled.
    mark("cbSQUARE_GROUND_UNIT_ID", dcfRequired, !empty("edSQUARE_GROUND_MIN") || !empty("edSQUARE_GROUND_MAX"));
    const bool sale = ckActive_Sale->checkState() == Qt::Checked;
    const bool price = !empty("edPrice_Full") || !empty("edPrice_m2");
    // For example, with sale ticked and only edPrice_m2 filled, there is no warning on the full
    // price, but the price currency is required. With no price at all, only the warning applies.
    mark("edPrice_Full", dcfWarnIfEmpty, sale && !price);
    mark("cbPrice_Currency_Id", dcfRequired, sale && price);
    const bool rentTicked = ckActive_Rent->checkState() == Qt::Checked;
    const bool rent = !empty("edRent_Full") || !empty("edRent_m2");
    // Rent follows the same pattern as sale. A filled rent also makes the rent period required,
    // besides its currency.
    mark("edRent_Full", dcfWarnIfEmpty, rentTicked && !rent);
    mark("cbRent_Currency_Id", dcfRequired, rentTicked && rent);
    mark("tvRent_Period_id", dcfRequired, rentTicked && rent);
    return true;
}

bool TfmEditCommerceDemand::KindAfterCheck() {
    const TDVControl* purposes = Binding(QStringLiteral("tvPurpose_IDS"));
    // Saving goes on without a prompt when the purpose tree is unbound or has something ticked.
    if (!purposes || !purposes->IsEmpty())
        return true;
    // OK saves a demand without a purpose. Cancel returns the focus to the tree and stops the
    // save.
    if (ShowSystemMessageBox(this,
                             QStringLiteral("Не заполнено поле назначение!\r\nДанная заявка не будет участвовать в "
                                            "процессе поиска совпадений с объектами."),
                             QStringLiteral("Внимание"), MsgIcon::Warning,
                             QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        return true;
    Control(QStringLiteral("tvPurpose_IDS"))->setFocus();
    return false;
}

bool TfmEditCommerceDemand::KindBeforePost() {
    TEditDataSet& ds = DataSet();
    // Each finance flag is written as 1 or 0.
    m_finance->StoreFlags([&ds](const QString& field, bool value) { ds.Set(field, value ? 1 : 0); });
    // Written from IntermediaryId, so it stores 0 when no intermediary exists or its Id is 0.
    ds.Set(QStringLiteral("INTERMEDIARY_ID"), IntermediaryId());
    return true;
}

bool TfmEditCommerceDemand::IsMatchRelevantChanged() {
    // The base compares MatchRelevantFields. In the simplified address mode FullLocation is null,
    // so only those fields count.
    if (TEditFormKind::IsMatchRelevantChanged())
        return true;
    const TfrDemandLocation* full = FullLocation();
    return full && full->IsModified();
}

// --- Purposes ------------------------------------------------------------------------------------

void TfmEditCommerceDemand::UpdatePurposeFlags() {
    // Reads the flags from the tree at every call; the three members are copies of the last
    // reading.
    const TPurposeFlags flags = PurposeFlagsOf(Control<QTreeView>(QStringLiteral("tvPurpose_IDS")));
    IsGround = flags.IsGround;
    GroundOnly = flags.GroundOnly;
    IsPurpose1006 = flags.IsPurpose1006;
}

void TfmEditCommerceDemand::PurposeChecked() {
    // The flags are saved before they are refreshed, so that a tick which leaves all three
    // unchanged costs no UpdateControls pass.
    const TPurposeFlags before{IsGround, GroundOnly, IsPurpose1006};
    UpdatePurposeFlags();
    if (!(before == TPurposeFlags{IsGround, GroundOnly, IsPurpose1006}))
        UpdateControls();
    // The ground units switch only when GroundOnly flips, for example when the land purpose
    // becomes the only one ticked, or stops being the only one.
    if (before.GroundOnly != GroundOnly)
        SwitchGroundUnits(this, *EditData(), GroundOnly, *m_finance);
}

// --- Registration --------------------------------------------------------------------------------

TEditFormBase* CreateEditCommerceDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                            qint64 cloneSourceId, qint64 id) {
    // The factory takes cloneSourceId before id, but the constructor takes id first, so the two
    // are passed in swapped order.
    return TEditFormObject::Create<TfmEditCommerceDemand>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
