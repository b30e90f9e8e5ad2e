/*
 * Edits a commercial offer record: the kind-specific frames and custom rows (the list of complex
 * members, the intermediary chooser, the agreement files) are made and bound, and the form's rules
 * for floors, complex membership, the purpose tree and the shared commerce arithmetic are attached
 * to them. The base class calls these steps in turn. KindFormMade runs once the controls exist and
 * creates the finance view and arithmetic. BindKindFields runs after the bindings, so handlers
 * that must follow binding events come last. KindAfterLoad turns the loaded row into form state
 * (ComplexId, purpose flags, floors, intermediary). ValidateFrames and KindBeforePost zero values
 * that cannot apply, set warning and required flags, and write the derived columns.
 */
#include "editing/commerce/EditCommerce.h"

#include "core/base/ErrorLog.h"
#include "core/data/Buildings.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "editing/base/DoubleClick.h"
#include "editing/base/EditDataObject.h"
#include "editing/details/DBImageViewList.h"
#include "editing/details/ObjectFiles.h"
#include "editing/details/ObjectPhoto.h"
#include "editing/frames/FrameBindings.h"
#include "editing/frames/LawFrames.h"
#include "editing/frames/LocationSmallFrame.h"
#include "editing/frames/MediaFrames.h"
#include "editing/frames/ObjectLocation.h"
#include "editing/frames/ObjectOptions.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace {

// Money keeps two decimals.
const char* const kMoneyEdits[] = {
    "edPrice_Full",        "edPrice_m2_Min",       "edPrice_m2_Max",         "edRent_Full",
    "edRent_m2_Min",       "edRent_m2_Max",        "edCommission_Sale",      "edCommission_Rent",
    "edCommission_Int_Sale", "edCommission_Int_Rent", "edINT_POSSIBLE_COMMISSION", "edFact_Sale",
    "edFact_Rent",         "edFact_Profit",        "edPRICE_WITH_BUSINESS",  "edRENT_DEPOSIT",
};

// The matching-relevant fields in the order they are asked; the location frame's map point
// comes after the street.
const QStringList kRelevantBeforePoint = {"ACTIVE_SALE", "ACTIVE_RENT", "REGION_ID", "SUBREGION_ID", "CITY_ID",
                                          "LOCATION_ID", "DISTRICT_ID", "METRO_ID", "STREET_ID"};
// IsMatchRelevantChanged reads this list after kRelevantBeforePoint and the full location frame; a
// modified binding on any of these fields counts as a relevant change.
const QStringList kRelevantAfterPoint = {"PURPOSE_IDS",     "SQUARE_HOUSE_MIN", "SQUARE_HOUSE_MAX",
                                         "SQUARE_GROUND_MIN", "SQUARE_GROUND_MAX", "SQUARE_GROUND_UNIT_ID",
                                         "STATE_ID",        "PRICE_FULL",       "PRICE_M2_MIN",
                                         "PRICE_M2_MAX",    "RENT_FULL",        "RENT_M2_MIN",
                                         "RENT_M2_MAX"};

// The object name set here is the name that later lookups by component name find, so it must match
// the names used in the handlers.
QPushButton* newButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Gives a flat list with no root decoration. The caller passes width and height already multiplied
// by the screen scale.
QTreeView* newList(const char* name, QWidget* parent, int width, int height) {
    auto* tree = new QTreeView(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setRootIsDecorated(false);
    tree->setMinimumWidth(width);
    tree->setFixedHeight(height);
    return tree;
}

// A column of buttons beside a list.
QWidget* buttonColumn(QWidget* parent, const QList<QWidget*>& buttons) {
    // The column has no margins, so the buttons line up with the list's edge. Each button is
    // reparented into the column before it is stacked.
    auto* column = new QWidget(parent);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    for (QWidget* b : buttons) {
        b->setParent(column);
        stack->addWidget(b);
    }
    // The trailing stretch keeps the buttons at the top however tall the list is.
    stack->addStretch(1);
    return column;
}

bool emptyEdit(const QWidget* w) {
    return IsControlEmpty(w);
}

} // namespace

// All the work goes to TEditFormKind, with the commerce kind DC_COMMERCE and a source naming the
// COMMERCE table, its note function and its ID key.
TfmEditCommerce::TfmEditCommerce(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                                 qint64 cloneSourceId)
    : TEditFormKind(manager, takeOver, sourceByte, id, cloneSourceId, DC_COMMERCE,
                    KindSource(QStringLiteral("COMMERCE"), QStringLiteral("get_commerce_note"),
                               QStringLiteral("COMMERCE"), QStringLiteral("ID"))) {}

TfmEditCommerce::~TfmEditCommerce() = default;

// --- Making the form -------------------------------------------------------------------------------

TEditFrame* TfmEditCommerce::MakeFrame(const TKindRow& row) {
    // In simplified address mode the small location frame is used and gets no building callback.
    // Only the full frame forwards building data into the top-floor edit.
    if (row.Name == QLatin1String("gbLocation")) {
        if (ProgramSettings().SimplifiedAddressMode)
            return SmallLocation = AddFrame<TfrObjectLocationSmall>(row.Name, row.Caption);
        FullLocation = AddFrame<TfrObjectLocation>(row.Name, row.Caption);
        FullLocation->OnBuildingInfo = [this](const TBuildingParams& params) { ApplyBuildingFloors(params); };
        return FullLocation;
    }
    if (row.Name == QLatin1String("gbLaw"))
        return Law = AddFrame<TfrObjectLaw>(row.Name, row.Caption);
    if (row.Name == QLatin1String("gbPhoto"))
        return Photo = AddFrame<TfrObjectPhoto>(row.Name, row.Caption);
    if (row.Name == QLatin1String("gbNotes"))
        return Note = AddFrame<TfrObjectNote>(row.Name, row.Caption);
    if (row.Name == QLatin1String("gbOptions"))
        return Options = AddFrame<TfrObjectOptions>(row.Name, row.Caption);
    // Row names not listed here produce no frame.
    return nullptr;
}

QList<QWidget*> TfmEditCommerce::MakeCustom(const TKindRow& row, QWidget* parent) {
    // Scale turns the design sizes into pixels; at 1.5, for example, the complex list becomes 450
    // pixels wide and 144 high.
    const double scale = ScaleFactor();
    if (row.Name == QLatin1String("gdComplexObjects")) {
        QTreeView* tree = newList("gdComplexObjects", parent, int(300 * scale), int(96 * scale));
        QPushButton* add = newButton(QStringLiteral("Прикрепить объект"), "btAddComplexObject", parent);
        // The detail is owned by m_complexDetail, and m_complexList keeps a raw pointer for direct
        // calls. The pointer is taken with get() before the move empties the local.
        auto list = std::make_unique<TComplexObjectsDVC>(this, add, ObjectId(), tree, UpdateTransaction());
        m_complexList = list.get();
        m_complexDetail = std::move(list);
        return {tree, buttonColumn(parent, {add})};
    }
    // TCommerceIntermediary later finds this button and edit by these names in BindKindFields, so
    // the names must stay as they are.
    if (row.Name == QLatin1String("edIntermediary_Name")) {
        QPushButton* choose = newButton(QStringLiteral("Посредник:"), "btIntermediary_Id", parent);
        auto* name = new QLineEdit(parent);
        name->setObjectName(QStringLiteral("edIntermediary_Name"));
        name->setMinimumWidth(int(250 * scale));
        return {choose, name};
    }
    if (row.Name == QLatin1String("gdIntDogFiles")) {
        auto* caption = new QLabel(QStringLiteral("Файлы договора:"), parent);
        caption->setObjectName(QStringLiteral("laIntDogFiles"));
        QTreeView* tree = newList("gdIntDogFiles", parent, int(300 * scale), int(72 * scale));
        QPushButton* add = newButton(QStringLiteral("Добавить"), "btAddIntDogFile", parent);
        QPushButton* remove = newButton(QStringLiteral("Удалить"), "btDeleteIntDogFile", parent);
        // As with the complex list, the file detail is owned by m_agreementDetail and reached
        // through m_agreementFiles.
        auto files = std::make_unique<TObjectFileDVC>(UpdateTransaction(), remove, add, 3, ObjectId(), DC_COMMERCE, tree);
        m_agreementFiles = files.get();
        m_agreementDetail = std::move(files);
        return {caption, tree, buttonColumn(parent, {add, remove})};
    }
    return {};
}

// Each custom row binds its main control to the row's field. The two lists also carry a pointer to
// their owned detail, and only the complex list is marked Shown.
void TfmEditCommerce::BindCustom(const TKindRow& row, std::vector<TFrameField>& bindings) {
    if (row.Name == QLatin1String("gdComplexObjects")) {
        TFrameField list{Control(row.Name), row.Field};
        list.Shown = true;
        list.Detail = &m_complexDetail;
        bindings.push_back(std::move(list));
    } else if (row.Name == QLatin1String("edIntermediary_Name")) {
        bindings.push_back({Control(row.Name), row.Field});
    } else if (row.Name == QLatin1String("gdIntDogFiles")) {
        TFrameField files{Control(row.Name), row.Field};
        files.Detail = &m_agreementDetail;
        bindings.push_back(std::move(files));
    }
}

// Names the form lacks are skipped here, so every lookup below is optional.
void TfmEditCommerce::KindFormMade() {
    for (const char* name : kMoneyEdits)
        if (auto* edit = Control<TSpinEdit>(QLatin1String(name)))
            edit->SetDecimals(2);
    // Allowing null lets an empty floor edit mean "no floor" rather than 0.
    for (const char* name : {"edObject_Floor", "edObject_Floor_Min", "edObject_Floor_Max"})
        if (auto* edit = Control<TSpinEdit>(QLatin1String(name)))
            edit->SetAllowNull(true);

    // The first-images strip is built from the photo frame's own photo list.
    if (Photo) {
        gdFirstImages = AddFirstImagesStrip(Photo->Photos);
        if (auto* plans = Photo->findChild<QLabel*>(QStringLiteral("laPlans")))
            plans->setText(QStringLiteral("Планы помещений, земельного участка "));
    }

    // toggled also fires on programmatic setChecked. setInComplex therefore raises
    // m_settingInComplex, so the click rule runs only for the user's change.
    if (auto* box = Control<QCheckBox>(QStringLiteral("ckIn_Complex")))
        connect(box, &QCheckBox::toggled, this, [this] { ckIn_ComplexClick(); });
    if (QWidget* note = Control(QStringLiteral("laComplexNote")))
        new TDoubleClickFilter(note, [this] { laComplexNoteDblClick(); });
    // Typed floors: the single floor and the range exclude each other.
    if (auto* floor = Control<TSpinEdit>(QStringLiteral("edObject_Floor")))
        if (auto* edit = floor->findChild<QLineEdit*>())
            connect(edit, &QLineEdit::textEdited, this, [this] { edObject_FloorChange(); });
    // QLineEdit::textEdited fires only on the user's typing, not on programmatic text changes, so
    // one floor handler clearing the other side's edits does not set off the other handler.
    for (const char* name : {"edObject_Floor_Min", "edObject_Floor_Max"})
        if (auto* range = Control<TSpinEdit>(QLatin1String(name)))
            if (auto* edit = range->findChild<QLineEdit*>())
                connect(edit, &QLineEdit::textEdited, this, [this] { edObject_Floor_RangeChange(); });
    // Every further box and choice that a rule reads.
    for (const char* name : {"ckWITH_BUSINESS", "ckElectro_Not", "ckINT_POSSIBLE", "ckLift_Passenger", "ckLift_Cargo",
                             "ckTelpher", "ckCrane_Beam", "ckCrane_Trestle", "ckEscalator", "ckTravelator"})
        if (QWidget* box = Control(QLatin1String(name)))
            SetControlHandler(box, TControlEventKind::Click, [this](QObject*) { UpdateControls(); });
    // For these combos, a change of the chosen item refreshes the control states.
    for (const char* name : {"cbSTATUS_ID", "cbPay_Form_Id", "cbINT_CONDITIONS_ID", "cbREFRIGERATOR_ID",
                             "cbRENT_COMMUNAL_PAYMENT_ID", "cbRENT_COMMUNAL_METERS_ID"})
        if (QWidget* combo = Control(QLatin1String(name)))
            SetControlHandler(combo, TControlEventKind::Change, [this](QObject*) { UpdateControls(); });
    for (const char* name : {"rbPlacing_Features_Id_1", "rbPlacing_Features_Id_2", "rbPlacing_Features_Id_3"})
        if (QWidget* radio = Control(QLatin1String(name)))
            SetControlHandler(radio, TControlEventKind::Click, [this](QObject*) { UpdateControls(); });

    // The GroundOnly lambda reads the form's flag each time, so the arithmetic sees purpose
    // changes without being rebuilt. m_finance is created after m_fields because it keeps a
    // reference to it.
    m_fields = std::make_unique<TCommerceFinanceFields>(
        this, *EstateEditData(), TCommerceFinance::Offer, [this] { return GroundOnly; }, [this] { UpdateControls(); });
    m_finance = std::make_unique<TCommerceFinance>(TCommerceFinance::Offer, *m_fields);

    TEditDataEstate& data = *EstateEditData();
    // Before saving, an unticked "with business" box forces the business price to 0, so a value
    // typed earlier is not stored.
    data.OnBeforeSave = [this] {
        if (!when::Ticked(QStringLiteral("ckWITH_BUSINESS"))(*this))
            if (TDVControl* business = Binding(QStringLiteral("edPRICE_WITH_BUSINESS")))
                business->SetValue(QStringLiteral("0"));
    };
}

// The base class binding runs first. The handlers below rely on events that the bindings own, such
// as the rent-period tree's check event and the urgent boxes' click.
void TfmEditCommerce::BindKindFields() {
    TEditFormKind::BindKindFields();
    // What hears the bindings' events comes after them.
    ConnectCommerceFinance(this, *EstateEditData(), *m_finance);
    ConnectDealDelays(this, [this] { UpdateControls(); });
    m_intermediary = new TCommerceIntermediary(this, *m_finance);
    m_agreementDates = new TAgreementDatesCheck(this);
    // Both trees chain one more checked handler onto their parameter. A check in the purpose tree
    // goes through tvPurpose_IDSChecked, and a check in the road tree only refreshes the controls.
    for (const char* name : {"tvPurpose_IDS", "tvRealRoad_Id"})
        if (auto* tree = dynamic_cast<TDVTreeView*>(Binding(QLatin1String(name)))) {
            const bool purpose = qstrcmp(name, "tvPurpose_IDS") == 0;
            tree->Param->ChainOnChecked([this, purpose](TTreeViewNode* node) {
                if (purpose)
                    tvPurpose_IDSChecked(node);
                else
                    UpdateControls();
            });
        }
}

// --- Window state ---------------------------------------------------------------------------------

bool TfmEditCommerce::IsComplexPurpose() const {
    // Returns false when the purpose tree is not bound.
    auto* tree = dynamic_cast<TDVTreeView*>(Binding(QStringLiteral("tvPurpose_IDS")));
    return tree && tree->Param->IsChecked(refid::PurposeComplex);
}

// The binding is marked modified so that the save stores the newly ticked complex purpose.
void TfmEditCommerce::SetComplexPurpose() {
    if (auto* tree = dynamic_cast<TDVTreeView*>(Binding(QStringLiteral("tvPurpose_IDS")))) {
        tree->Param->SetChecked(true, refid::PurposeComplex);
        tree->SetModified(true);
    }
}

// The order matters: the id and its marker come first, then the box is ticked without running its
// click rule, then the note and the purpose guard read the new ComplexId. The members list is not
// reloaded here.
void TfmEditCommerce::JoinComplex(qint64 complexId) {
    ComplexId = complexId;
    SetComplexModified(true);
    setInComplex(complexId != 0);
    showComplexNote();
    guardComplexPurpose();
    UpdateControls();
}

bool TfmEditCommerce::ComplexModified() const {
    const TDVControl* marker = Binding(QStringLiteral("lapnInComplex"));
    return marker && marker->GetModified();
}

void TfmEditCommerce::SetComplexModified(bool modified) {
    // The complex is no column of the form: its marker's binding carries the change to the edit
    // data, which then asks to save and clears it after saving.
    if (TDVControl* marker = Binding(QStringLiteral("lapnInComplex")))
        marker->SetModified(modified);
}

// The three flags are copied from the tree's ticked purposes; tvPurpose_IDSChecked compares them
// before and after.
void TfmEditCommerce::UpdatePurposeFlags() {
    const TPurposeFlags flags = PurposeFlagsOf(Control<QTreeView>(QStringLiteral("tvPurpose_IDS")));
    IsGround = flags.IsGround;
    GroundOnly = flags.GroundOnly;
    IsPurpose1006 = flags.IsPurpose1006;
}

// There are three cases. A record that is itself a complex lists its own members by ObjectId, a
// record in no complex clears the list, and a member lists its complex's members. The result is
// false only when there is no list or loading fails.
bool TfmEditCommerce::ReloadComplexList() {
    if (!m_complexList)
        return false;
    bool ok = true;
    if (IsComplexPurpose())
        ok = m_complexList->LoadMembers(ObjectId());
    else if (ComplexId == 0)
        m_complexList->Clear();
    else
        ok = m_complexList->LoadMembers(ComplexId);
    // Loading is not an edit, so the list is marked unmodified.
    m_complexList->SetModified(false);
    return ok;
}

// A zero or negative FLOOR_COUNT is ignored; a count of 9 writes "9" to edBuilding_Floor_Max.
void TfmEditCommerce::ApplyBuildingFloors(const TBuildingParams& params) {
    if (params.FLOOR_COUNT > 0)
        if (TDVControl* top = Binding(QStringLiteral("edBuilding_Floor_Max")))
            top->SetValue(QString::number(params.FLOOR_COUNT));
}

void TfmEditCommerce::setInComplex(bool ticked) {
    auto* box = Control<QCheckBox>(QStringLiteral("ckIn_Complex"));
    if (!box)
        return;
    // The guard makes ckIn_ComplexClick return early for this programmatic change.
    m_settingInComplex = true;
    box->setChecked(ticked);
    m_settingInComplex = false;
}

void TfmEditCommerce::showComplexNote() {
    auto* note = Control<QLabel>(QStringLiteral("laComplexNote"));
    if (!note)
        return;
    TDM* dm = TDM::instance();
    // The note is empty when there is no complex or no data module.
    note->setText(ComplexId != 0 && dm ? dm->GetCommerceNote(ComplexId) : QString());
}

// The complex node is disabled while ComplexId is nonzero and enabled again once it is 0. Trees
// without that node are left alone.
void TfmEditCommerce::guardComplexPurpose() {
    // A member of a complex cannot be a complex itself: its complex purpose stays as it is.
    if (auto* tree = dynamic_cast<TDVTreeView*>(Binding(QStringLiteral("tvPurpose_IDS"))))
        if (tree->Param->FindNode(refid::PurposeComplex))
            tree->Param->SetItemDisabled(ComplexId != 0, refid::PurposeComplex);
}

// --- Handlers -------------------------------------------------------------------------------------

void TfmEditCommerce::ckIn_ComplexClick() {
    // This returns early when setInComplex changes the box, so only the user's click runs the rule
    // below.
    if (m_settingInComplex)
        return;
    // The box exists, because this handler is connected only from it.
    auto* box = Control<QCheckBox>(QStringLiteral("ckIn_Complex"));
    if (!box->isChecked()) {
        ComplexId = 0;
        SetComplexModified(true);
    } else if (IsComplexPurpose()) {
        box->setChecked(false); // its own click runs the unticking
        return;
    } else {
        const qint64 id = ChooseCommerceComplex(this);
        // A cancelled choice returns 0 and unticks the box. The box's toggled signal then reruns
        // this handler through its unticking branch.
        if (id == 0) {
            box->setChecked(false);
            return;
        }
        ComplexId = id;
        SetComplexModified(true);
    }
    showComplexNote();
    ReloadComplexList();
    guardComplexPurpose();
    UpdateControls();
}

// Opens the editor of the complex this record belongs to. The owning list's manager is used when
// there is one, else the global manager.
void TfmEditCommerce::laComplexNoteDblClick() {
    if (ComplexId == 0)
        return;
    if (TFormManager* manager = OwnerList() ? OwnerList() : TFormManager::instance())
        manager->OpenEditForm(this, DC_COMMERCE, ComplexId, false);
}

// A check on the complex node while the record is in no complex reloads the list, which then shows
// the record's own members or clears.
void TfmEditCommerce::tvPurpose_IDSChecked(TTreeViewNode* node) {
    const TPurposeFlags before{IsGround, GroundOnly, IsPurpose1006};
    bool reloaded = false;
    if (node && node->Data.Id == refid::PurposeComplex && ComplexId == 0) {
        ReloadComplexList();
        reloaded = true;
    }
    UpdatePurposeFlags();
    const TPurposeFlags after{IsGround, GroundOnly, IsPurpose1006};
    // The controls refresh only when a purpose flag changed or the list was reloaded.
    if (reloaded || !(after == before))
        UpdateControls();
    // Units switch only when the land-only flag flips. For example, ticking land as the sole
    // purpose takes GroundOnly from false to true, and the price and rent unit combos move to the
    // land unit.
    if (after.GroundOnly != before.GroundOnly)
        SwitchGroundUnits(this, *EstateEditData(), GroundOnly, *m_finance);
}

// The floor edit exists, because this handler is connected only from it. Typing a single floor
// blanks both range edits. The range bindings are marked modified even when the floor is empty, so
// the save rewrites them.
void TfmEditCommerce::edObject_FloorChange() {
    auto* floor = Control<TSpinEdit>(QStringLiteral("edObject_Floor"));
    for (const char* name : {"edObject_Floor_Min", "edObject_Floor_Max"}) {
        auto* range = Control<TSpinEdit>(QLatin1String(name));
        if (!floor->Text().isEmpty() && range) {
            range->SetValue(0);
            range->SetText(QString());
        }
        if (TDVControl* c = Binding(QLatin1String(name)))
            c->SetModified(true);
    }
}

// Any text in either range edit blanks the single floor and marks its binding modified.
void TfmEditCommerce::edObject_Floor_RangeChange() {
    auto* min = Control<TSpinEdit>(QStringLiteral("edObject_Floor_Min"));
    auto* max = Control<TSpinEdit>(QStringLiteral("edObject_Floor_Max"));
    if (!min->Text().isEmpty() || !max->Text().isEmpty())
        if (auto* floor = Control<TSpinEdit>(QStringLiteral("edObject_Floor"))) {
            floor->SetValue(0);
            floor->SetText(QString());
            if (TDVControl* c = Binding(QStringLiteral("edObject_Floor")))
                c->SetModified(true);
        }
}

// --- Loading ----------------------------------------------------------------------------------------

void TfmEditCommerce::loadFloors() {
    // Floors are stored only as a min and max. Equal values, including both empty, are shown as a
    // single floor and the range is cleared: min 3 and max 3 show floor 3. Different values, such
    // as 2 and 5, stay as a range and leave the floor empty.
    auto* floor = Control<TSpinEdit>(QStringLiteral("edObject_Floor"));
    auto* min = Control<TSpinEdit>(QStringLiteral("edObject_Floor_Min"));
    auto* max = Control<TSpinEdit>(QStringLiteral("edObject_Floor_Max"));
    if (min->Text() == max->Text()) {
        floor->SetValue(min->Value());
        floor->SetText(min->Text());
        for (TSpinEdit* range : {min, max}) {
            range->SetValue(0);
            range->SetText(QString());
            if (TDVControl* c = EstateEditData()->FindByControl(range))
                c->SetModified(false);
        }
    } else {
        floor->SetValue(0);
        floor->SetText(QString());
    }
    // Showing the loaded floors is not an edit, so the bindings are reset to unmodified.
    if (TDVControl* c = Binding(QStringLiteral("edObject_Floor")))
        c->SetModified(false);
}

// UpdatePurposeFlags must run before ShowSquareMetreUnits, which reads GroundOnly.
void TfmEditCommerce::KindAfterLoad() {
    LoadDelay(DealDelayOf(this, true));
    LoadDelay(DealDelayOf(this, false));
    const TEditDataSet& ds = DataSet();
    // The helper yields 0 for a missing column, an empty data set or a null value.
    auto id = [&ds](const char* field) {
        const int i = ds.FieldIndex(QLatin1String(field));
        return i >= 0 && !ds.IsEmpty() && !ds.IsNull(i) ? ds.AsInt64(i) : 0;
    };
    ComplexId = id("COMPLEX_ID");
    setInComplex(ComplexId != 0);
    showComplexNote();
    guardComplexPurpose();
    UpdatePurposeFlags();
    ShowSquareMetreUnits(this, *EstateEditData(), GroundOnly);
    loadFloors();
    // A finance flag counts as set when its column holds a nonzero integer.
    m_finance->Load([&ds](const QString& field) {
        const int i = ds.FieldIndex(field);
        return i >= 0 && !ds.IsEmpty() && !ds.IsNull(i) && ds.AsInt64(i) != 0;
    });
    if (m_intermediary) {
        m_intermediary->Id = id("INTERMEDIARY_ID");
        m_intermediary->UpdateNameColour();
    }
    // This is cleared after setInComplex and the other loading steps, so a loaded membership does
    // not count as a change.
    SetComplexModified(false);
    // A failed load of the members list aborts loading the form.
    if (!ReloadComplexList())
        throw std::runtime_error("The members of the property complex could not be loaded");
}

// --- Saving --------------------------------------------------------------------------------------------

bool TfmEditCommerce::ValidateFrames(bool publish) {
    // The steps run in order: values that cannot apply are zeroed, then each warning or required
    // flag is first removed and then set from the current form. The method always returns true.
    TEditDataEstate& data = *EstateEditData();
    auto binding = [&data](const char* field) { return data.FindByField(QLatin1String(field)); };
    auto setValue = [&](const char* field, const QString& value) {
        if (TDVControl* c = binding(field))
            c->SetValue(value);
    };
    auto empty = [this](const char* name) { return emptyEdit(Control(QLatin1String(name))); };
    auto mark = [&](const char* field, quint8 bits, bool on) {
        if (TDVControl* c = binding(field)) {
            if (on)
                c->IncludeFlags(bits);
            else
                c->ExcludeFlags(bits);
        }
    };
    const bool parts = when::Ticked(QStringLiteral("ckOffer_parts"))(*this);

    // Values that cannot apply go first.
    if (!parts)
        for (const char* field : {"PRICE_M2_MAX", "PRICE_M2_MAX_RECOMEND", "RENT_M2_MAX", "RENT_M2_MAX_RECOMEND"})
            setValue(field, QStringLiteral("0"));
    // For each side, an empty full price zeroes its recommended twin, and empty unit prices zero
    // both unit recommendations. For example, a rent full price of 0 writes "0" to
    // RENT_FULL_RECOMEND.
    for (const char* side : {"PRICE", "RENT"}) {
        const QString s = QLatin1String(side);
        const QString edit = s == QLatin1String("PRICE") ? QStringLiteral("edPrice") : QStringLiteral("edRent");
        if (CommerceNumber(Control(edit + QStringLiteral("_Full"))) == 0)
            setValue(qPrintable(s + QStringLiteral("_FULL_RECOMEND")), QStringLiteral("0"));
        if (CommerceNumber(Control(edit + QStringLiteral("_m2_Min"))) == 0 &&
            CommerceNumber(Control(edit + QStringLiteral("_m2_Max"))) == 0) {
            setValue(qPrintable(s + QStringLiteral("_M2_MIN_RECOMEND")), QStringLiteral("0"));
            setValue(qPrintable(s + QStringLiteral("_M2_MAX_RECOMEND")), QStringLiteral("0"));
        }
    }
    // The cash part is kept only when the pay form is partly cash.
    if (data.GetComboId(Control(QStringLiteral("cbPay_Form_Id"))) != refid::PartlyCash)
        if (auto* cash = Control<QLineEdit>(QStringLiteral("edCash_Part")); cash && !cash->text().isEmpty())
            setValue("CASH_PART", QString());
    // With no intermediary named, all four intermediary commission fields are zeroed.
    if (empty("edIntermediary_Name"))
        for (const char* field : {"COMMISSION_INT_SALE", "COMMISSION_INT_SALE_PROCENT", "COMMISSION_INT_RENT",
                                  "COMMISSION_INT_RENT_PROCENT"})
            setValue(field, QStringLiteral("0"));

    // The marks are set afresh.
    for (const char* field : {"GROUND_CATEGORY_ID", "GROUND_PURPOSE_IDS"}) {
        mark(field, dcfWarnIfEmpty, false);
        // After the flag is cleared, it ends up on only when a land purpose is ticked.
        mark(field, dcfWarnIfEmpty, IsGround);
    }
    if (TEditFrame* loc = location())
        loc->Validate(publish, dcfWarnIfEmpty);
    for (const char* field : {"SQUARE_HOUSE_MIN", "SQUARE_GROUND_MIN"}) {
        mark(field, dcfWarnIfEmpty, false);
        mark(field, dcfRequired, false);
    }
    // A land-only record warns on an empty ground square; any other record warns on an empty house
    // square. The ground unit is required once any ground square is typed.
    const bool groundEmpty = empty("edSQUARE_GROUND_MIN") && empty("edSQUARE_GROUND_MAX");
    if (GroundOnly) {
        if (groundEmpty)
            mark("SQUARE_GROUND_MIN", dcfWarnIfEmpty, true);
    } else if (empty("edSquare_House_Min") && empty("edSquare_House_Max")) {
        mark("SQUARE_HOUSE_MIN", dcfWarnIfEmpty, true);
    }
    mark("SQUARE_GROUND_UNIT_ID", dcfRequired, !groundEmpty);

    struct TDeal {
        const char* Box;
        const char* Full;
        const char* UnitMin;
        const char* Currency;
        const char* FullEdit;
        const char* MinEdit;
        const char* MaxEdit;
    };
    const TDeal deals[] = {
        {"ckActive_Sale", "PRICE_FULL", "PRICE_M2_MIN", "PRICE_CURRENCY_ID", "edPrice_Full", "edPrice_m2_Min",
         "edPrice_m2_Max"},
        {"ckActive_Rent", "RENT_FULL", "RENT_M2_MIN", "RENT_CURRENCY_ID", "edRent_Full", "edRent_m2_Min",
         "edRent_m2_Max"},
    };
    // Each deal's flags are cleared first, so a deal that is unticked later ends with none.
    for (const TDeal& d : deals) {
        const bool rent = qstrcmp(d.Full, "RENT_FULL") == 0;
        for (const char* field : {d.Full, d.UnitMin}) {
            mark(field, dcfWarnIfEmpty, false);
            mark(field, dcfRequired, false);
        }
        mark(d.Currency, dcfRequired, false);
        if (rent)
            mark("RENT_PERIOD_ID", dcfRequired, false);
        if (!when::Ticked(QLatin1String(d.Box))(*this))
            continue;
        const bool unitsEmpty = empty(d.MinEdit) && empty(d.MaxEdit);
        // Without parts the full price is warned on. With parts, the unit minimum is warned on
        // only when both unit edits are empty.
        if (!parts)
            mark(d.Full, dcfWarnIfEmpty, true);
        else if (unitsEmpty)
            mark(d.UnitMin, dcfWarnIfEmpty, true);
        // Any typed price makes the currency required, and for rent the period too. For example,
        // rent ticked with parts off and a full rent of 500 sets the RENT_FULL warning and
        // requires both the currency and RENT_PERIOD_ID.
        if (!unitsEmpty || !empty(d.FullEdit)) {
            mark(d.Currency, dcfRequired, true);
            if (rent)
                mark("RENT_PERIOD_ID", dcfRequired, true);
        }
    }
    if (Law)
        Law->Validate(publish, dcfWarnIfEmpty);
    return true;
}

bool TfmEditCommerce::CheckFrameValues() {
    return CheckPrice(Control<QComboBox>(QStringLiteral("cbPrice_Currency_Id")), Control(QStringLiteral("edPrice_Full")),
                      1000000000, 100000, Control(QStringLiteral("edPrice_m2_Min")));
}

bool TfmEditCommerce::KindBeforePost() {
    TEditDataSet& ds = DataSet();
    // COMPLEX_ID is written on every save, 0 for a record in no complex.
    ds.Set(QStringLiteral("COMPLEX_ID"), ComplexId);
    // With no purpose ticked, the record stores kPurposeDefault as its only purpose.
    if (const TDVControl* purposes = Binding(QStringLiteral("tvPurpose_IDS")); purposes && purposes->GetValue().isEmpty())
        ds.Set(QStringLiteral("PURPOSE_IDS"), QString::number(kPurposeDefault));
    if (TDVControl* single = Binding(QStringLiteral("edObject_Floor")); single && single->GetModified()) {
        auto* floor = Control<TSpinEdit>(QStringLiteral("edObject_Floor"));
        // Text still being typed is taken over.
        if (floor->hasFocus() || floor->isAncestorOf(focusWidget()))
            if (QWidget* panel = floor->parentWidget())
                panel->setFocus();
        if (!floor->Text().isEmpty()) {
            // A single floor is stored as both min and max, so floor 4 saves 4 and 4. An empty
            // floor leaves the bound min and max as they are.
            const qint64 value = std::llround(floor->Value());
            ds.Set(QStringLiteral("OBJECT_FLOOR_MIN"), value);
            ds.Set(QStringLiteral("OBJECT_FLOOR_MAX"), value);
        }
    }
    // The arithmetic's flags are stored as 1 or 0.
    m_finance->StoreFlags([&ds](const QString& field, bool value) { ds.Set(field, value ? 1 : 0); });
    ds.Set(QStringLiteral("INTERMEDIARY_ID"), IntermediaryId());
    return true;
}

// --- Matching ------------------------------------------------------------------------------------------

TEditFrame* TfmEditCommerce::location() const {
    // The full frame is preferred; the small frame is used only when no full frame was made.
    return FullLocation ? static_cast<TEditFrame*>(FullLocation) : SmallLocation;
}

// Checks stop at the first change: the fields before the map point, then the full location frame,
// then the rest. The small location frame is not checked as a whole.
bool TfmEditCommerce::IsMatchRelevantChanged() {
    auto changed = [this](const QStringList& fields) {
        for (const QString& field : fields)
            if (const TDVControl* c = EditData()->FindByField(field); c && c->GetModified())
                return true;
        return false;
    };
    if (changed(kRelevantBeforePoint))
        return true;
    if (FullLocation && FullLocation->IsModified())
        return true;
    return changed(kRelevantAfterPoint);
}

// The factory takes cloneSourceId before id and passes them on in the constructor's order.
TEditFormBase* CreateEditCommerceForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                      qint64 id) {
    return TEditFormObject::Create<TfmEditCommerce>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
