/*
 * Holds the building scheme window and the building parameters dialog. The window wires a
 * controller to database-backed flat and section providers over its own transaction, a grid viewer
 * and a tab-bar section selector. It loads the scheme once it is first shown. The scheme's author
 * can then edit the focused floor's first flat number and flat count, resize sections through the
 * dialog, and export to Excel. Edits go to the floor setters, whose callbacks renumber the scheme,
 * and the controller redraws the section. On close an author's scheme is saved, and a failed save
 * keeps the window open.
 */
#include "exchange/schemes/BuildingSchemeForms.h"

#include "exchange/schemes/BuildingSchemeExport.h"
#include "exchange/schemes/BuildingSchemeStorage.h"
#include "exchange/schemes/BuildingSchemeViews.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/ui/ProgramLook.h"
#include "firebird/Transaction.h"
#include "framework/list/ToolbarItems.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kWindowKey = QStringLiteral("BUILDING_SCHEME");
constexpr int kMaxFirstFlatNum = 9999;
constexpr int kMaxFlatsOnFloor = 100;

// Throwing here happens in the window's member initializers, before its transaction exists, so
// constructing the window fails as a whole.
fb::Database& programDatabase() {
    TDM* dm = TDM::instance();
    if (!dm)
        throw EInvalidOperation(QStringLiteral("A building scheme needs the data module"));
    return dm->Database;
}

QString userName(int id) {
    const TReferenceList* refs = TReferenceList::instance();
    // The name is empty when no reference list exists.
    return refs ? refs->GetValueText(0, RefKind::Users, id, rfNAME) : QString();
}

// A number field refuses a value outside its range and keeps its own.
void setInRange(QSpinBox* field, int value) {
    if (value >= field->minimum() && value <= field->maximum())
        field->setValue(value);
}

QSpinBox* numberField(QWidget* parent, const QString& name, int minimum, int maximum) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(name);
    field->setRange(minimum, maximum);
    // A value counts once it is entered, not at every digit typed.
    field->setKeyboardTracking(false);
    return field;
}

} // namespace

// --- TfmViewBuildingScheme --------------------------------------------------------------------------

TfmViewBuildingScheme::TfmViewBuildingScheme(TFormManager* manager, const TBuildingAddress& address,
                                             int agencyId, int flatNumber)
    : TBuildingSchemeFormBase(manager, 0, nullptr), m_address(address), m_agencyId(agencyId),
      m_flatNumber(flatNumber), m_transaction(std::make_unique<fb::Transaction>(programDatabase())) {
    setObjectName(QStringLiteral("fmViewBuildingScheme"));
    SetWindowSizeKey(kWindowKey);
    setWindowTitle(QStringLiteral("Схема здания"));
    const double scale = ScaleFactor();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbMain->setIconSize(QSize(32, 32));
    layout->addWidget(tbMain);
    acExcel = AddToolbarItem(tbMain, -1, QStringLiteral("Excel"), PicExcel, [this] { ExecuteExcel(); });
    acExcel->setObjectName(QStringLiteral("acExcel"));
    acOptions =
        AddToolbarItem(tbMain, -1, QStringLiteral("Настройки"), PicConfig, [this] { ExecuteOptions(); });
    acOptions->setObjectName(QStringLiteral("acOptions"));

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnTop"));
    auto* row = new QHBoxLayout(panel);
    auto* sectionsLabel = new QLabel(QStringLiteral("Секции:"), panel);
    sectionsLabel->setObjectName(QStringLiteral("laSections"));
    row->addWidget(sectionsLabel);
    tcSections = new QTabBar(panel);
    tcSections->setObjectName(QStringLiteral("tcSections"));
    tcSections->setExpanding(false);
    tcSections->setUsesScrollButtons(true);
    row->addWidget(tcSections, 1);
    row->addSpacing(int(std::lround(16 * scale)));
    laFirstFlatNum = new QLabel(QStringLiteral("Начальная квартира:"), panel);
    laFirstFlatNum->setObjectName(QStringLiteral("laFirstFlatNum"));
    row->addWidget(laFirstFlatNum);
    // The first-number field starts at 1..9999, and FloorSelected adapts it to each floor. A count
    // field starting at 0 matches what SetFlatsOnFloor accepts.
    edFirstFlatNum = numberField(panel, QStringLiteral("edFirstFlatNum"), 1, kMaxFirstFlatNum);
    laFirstFlatNum->setBuddy(edFirstFlatNum);
    row->addWidget(edFirstFlatNum);
    row->addSpacing(int(std::lround(8 * scale)));
    laFlatsOnFloor = new QLabel(QStringLiteral("Квартир на этаже:"), panel);
    laFlatsOnFloor->setObjectName(QStringLiteral("laFlatsOnFloor"));
    row->addWidget(laFlatsOnFloor);
    edFlatsOnFloor = numberField(panel, QStringLiteral("edFlatsOnFloor"), 0, kMaxFlatsOnFloor);
    laFlatsOnFloor->setBuddy(edFlatsOnFloor);
    row->addWidget(edFlatsOnFloor);
    layout->addWidget(panel);

    gdFloors = new QTableView(this);
    gdFloors->setObjectName(QStringLiteral("gdFloors"));
    layout->addWidget(gdFloors, 1);

    // The controller gets raw pointers to the providers, viewer and selector owned by this window.
    m_controller = std::make_unique<TBuildingSchemeController>(m_address);
    m_flatProvider = std::make_unique<TBuildingFlatProviderFIB>(*m_transaction);
    m_sectionProvider = std::make_unique<TBuildingSectionProviderFIB>(*m_transaction);
    m_export = std::make_unique<TBuildingSchemeExport>(this);
    m_viewer = std::make_unique<TBuildingSectionViewerVST>(gdFloors);
    m_viewer->OnFlatDblClick = [this](const TBuildingFlat& flat) { OpenFlat(flat); };
    m_selector = std::make_unique<TBuildingSectionSelectorTC>(tcSections);
    // With no section selected, the controller stays on its current section.
    m_selector->OnChange = [this] {
        if (const std::optional<int> section = m_selector->SelectedSection())
            m_controller->SetCurrentSection(*section);
    };
    m_controller->FlatProvider = m_flatProvider.get();
    m_controller->SectionProvider = m_sectionProvider.get();
    m_controller->Viewer = m_viewer.get();
    m_controller->Selector = m_selector.get();

    // The lambda reads OnChange when it fires, so the handler set on the selector is always the
    // one run.
    connect(tcSections, &QTabBar::currentChanged, this, [this] { m_selector->OnChange(); });
    connect(gdFloors->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { FloorSelected(m_viewer->FocusedFloor()); });
    // A reset forgets the focused row without telling.
    connect(m_viewer->Model(), &QAbstractItemModel::modelReset, this,
            [this] { FloorSelected(m_viewer->FocusedFloor()); });
    connect(edFirstFlatNum, &QSpinBox::valueChanged, this, &TfmViewBuildingScheme::FirstFlatNumChanged);
    connect(edFlatsOnFloor, &QSpinBox::valueChanged, this, &TfmViewBuildingScheme::FlatsOnFloorChanged);
    // The fields start disabled and empty until a floor is focused.
    FloorSelected(nullptr);

    resize(int(std::lround(900 * scale)), int(std::lround(600 * scale)));
}

TfmViewBuildingScheme::~TfmViewBuildingScheme() {
    // The viewer gives the grid back while the grid is still there.
    m_viewer.reset();
    m_selector.reset();
}

void TfmViewBuildingScheme::showEvent(QShowEvent* event) {
    TBuildingSchemeFormBase::showEvent(event);
    // Later shows, after hiding or restoring, neither reload the scheme nor restore the size.
    if (m_shown)
        return;
    m_shown = true;
    // The saved size is applied on first show. LoadScheme is queued, so it runs from the event
    // loop after this event has returned.
    LoadWindowSize();
    // The scheme is loaded once the window is on the screen.
    QMetaObject::invokeMethod(this, &TfmViewBuildingScheme::LoadScheme, Qt::QueuedConnection);
}

void TfmViewBuildingScheme::LoadScheme() {
    try {
        m_controller->Load(m_agencyId);
        TBuildingScheme& scheme = m_controller->Scheme();
        // An ID of 0 after loading is taken to mean no stored scheme for this agency and address.
        if (scheme.ID != 0) {
            m_notLoaded = false;
        } else if (m_agencyId == CurrentUser().AgencyId) {
            // The proposal goes to the dialog as a standard building. Only the first pair is
            // filled, because standard mode shows row 1 alone and copies it to every section.
            TBuildingSchemeParams params;
            params.Kind = 1;
            int sections = 0, floors = 0, flats = 0;
            scheme.GetDefaultSize(sections, floors, flats);
            params.SectionCount = sections;
            params.Sections[0] = {floors, flats};
            // m_notLoaded is cleared only once a scheme exists, and closeEvent saves only when it
            // is cleared. Closing here therefore saves nothing.
            if (!EditBuildingSchemeParams(this, m_address, params, true)) {
                close();
                return;
            }
            m_notLoaded = false;
            // The new scheme belongs to the current user, who thereby becomes its author.
            scheme.AGENCY_ID = CurrentUser().AgencyId;
            scheme.AGENT_ID = CurrentUser().Id;
            scheme.BuildStandard(params);
        } else {
            close();
            return;
        }
        // Editing rights follow authorship, not agency.
        m_isAuthor = scheme.AGENT_ID == CurrentUser().Id;
        acOptions->setEnabled(m_isAuthor);
        m_controller->Show(m_flatNumber);
        gdFloors->setFocus();
        setWindowTitle(QStringLiteral("Схема здания: ") + scheme.AddressText() + QStringLiteral(" - ") +
                       userName(scheme.AGENT_ID));
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
        close();
    }
}

void TfmViewBuildingScheme::SelectFlat(int flatNumber) {
    // Unlike a load failure, an error here is shown but leaves the window open.
    try {
        m_controller->SelectFlat(flatNumber, true);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

void TfmViewBuildingScheme::FloorSelected(TBuildingFloor* floor) {
    m_focusedFloor = floor;
    acOptions->setEnabled(m_isAuthor);
    // acOptions is set again here under the same author rule.
    const bool editable = m_isAuthor && floor;
    for (QWidget* w : {static_cast<QWidget*>(laFirstFlatNum), static_cast<QWidget*>(edFirstFlatNum),
                       static_cast<QWidget*>(laFlatsOnFloor), static_cast<QWidget*>(edFlatsOnFloor)})
        w->setEnabled(editable);
    // The blockers stop setValue and clear from reaching the change handlers, so showing a floor
    // is not taken as an edit. They lift on return.
    const QSignalBlocker first(edFirstFlatNum);
    const QSignalBlocker count(edFlatsOnFloor);
    if (!floor) {
        // No floor of the shown section is focused: the fields show none, least of all one of
        // the section shown before.
        edFirstFlatNum->clear();
        edFlatsOnFloor->clear();
        return;
    }
    // A stored first number beyond the field's usual range still shows as it is.
    const int minimum = std::max(1, floor->MinFirstFlatNum);
    edFirstFlatNum->setRange(minimum, std::max({kMaxFirstFlatNum, minimum, floor->FirstFlatNum}));
    edFirstFlatNum->setValue(floor->FirstFlatNum);
    edFlatsOnFloor->setMaximum(std::max(kMaxFlatsOnFloor, floor->FlatsOnFloor));
    edFlatsOnFloor->setValue(floor->FlatsOnFloor);
}

void TfmViewBuildingScheme::FirstFlatNumChanged(int value) {
    // m_focusedFloor is whatever FloorSelected last set. Edits with no floor, or by a non-author,
    // are dropped.
    if (!m_focusedFloor || !m_isAuthor)
        return;
    // The setter may refuse the value. Otherwise it renumbers the floors above and possibly later
    // sections before the redraw.
    m_focusedFloor->SetFirstFlatNum(value);
    m_controller->ShowSection();
}

void TfmViewBuildingScheme::FlatsOnFloorChanged(int value) {
    if (!m_focusedFloor || !m_isAuthor)
        return;
    // Floors above with the old count take the new one, then the section is redrawn.
    m_focusedFloor->SetFlatsOnFloor(value);
    m_controller->ShowSection();
}

void TfmViewBuildingScheme::ExecuteOptions() {
    TBuildingScheme& scheme = m_controller->Scheme();
    // GetSizes returns kind 2, so the dialog opens with one row per section and the flat counts
    // locked.
    TBuildingSchemeParams params = scheme.GetSizes();
    // Only the floors and the number of sections change; new floors take the flats shown.
    if (!EditBuildingSchemeParams(this, m_address, params, false))
        return;
    scheme.ApplySizes(params);
    m_controller->Rebuild();
}

void TfmViewBuildingScheme::ExecuteExcel() {
    // Export reports its own failures, so its result is not used here.
    m_export->Export(m_controller->Scheme());
}

void TfmViewBuildingScheme::OpenFlat(const TBuildingFlat& flat) {
    // The owning list's manager is preferred. With neither manager, a double click does nothing.
    TFormManager* manager = OwnerList() ? OwnerList() : TFormManager::instance();
    if (!manager)
        return;
    try {
        manager->OpenEditForm(this, DC_FLAT, flat.ID, false);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

void TfmViewBuildingScheme::closeEvent(QCloseEvent* event) {
    // A window closed during loading, or one held by a non-author, saves nothing.
    if (m_isAuthor && !m_notLoaded) {
        try {
            m_controller->Save();
        } catch (const std::exception& e) {
            // The data stays in the window: the user may try again.
            WriteErrorLog(e);
            ShowErrorMessage(this);
            // Ignoring the event keeps the window and its edits, so closing can be tried again.
            event->ignore();
            return;
        }
    }
    TBuildingSchemeFormBase::closeEvent(event);
}

void TfmViewBuildingScheme::moveEvent(QMoveEvent* event) {
    TBuildingSchemeFormBase::moveEvent(event);
    // Every move and every resize stores the window's size at once.
    SaveWindowSize();
}

void TfmViewBuildingScheme::resizeEvent(QResizeEvent* event) {
    TBuildingSchemeFormBase::resizeEvent(event);
    SaveWindowSize();
}

TBuildingSchemeFormBase* CreateViewBuildingScheme(TFormManager* manager, const TBuildingAddress& address,
                                                  int agencyId, int flatNumber) {
    return new TfmViewBuildingScheme(manager, address, agencyId, flatNumber);
}

void RegisterBuildingSchemeWindow() {
    // The factories are copied, one entry is set and they are stored back, so the other entries
    // stay as they were.
    TFormFactories factories = FormFactories();
    factories.CreateBuildingScheme = [](TFormManager& manager, const TBuildingAddress& address, int agencyId,
                                        int flatNumber) -> TBuildingSchemeFormBase* {
        // A constructor failure, such as a missing data module, is logged and shown over the main
        // window. The factory then returns nullptr.
        try {
            return CreateViewBuildingScheme(&manager, address, agencyId, flatNumber);
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            ShowErrorMessage(manager.MainWindow());
            return nullptr;
        }
    };
    SetFormFactories(std::move(factories));
}

// --- TfmEditBuildingScheme --------------------------------------------------------------------------

TfmEditBuildingScheme::TfmEditBuildingScheme(QWidget* owner, const TBuildingAddress& address,
                                             const TBuildingSchemeParams& params, bool flatsEditable)
    : TParentedForm(owner), m_address(address), m_params(params) {
    setObjectName(QStringLiteral("fmEditBuildingScheme"));
    setWindowTitle(QStringLiteral("Параметры здания"));
    auto* layout = new QVBoxLayout(this);
    // The height follows the shown rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* kindLabel = new QLabel(QStringLiteral("Тип здания:"), this);
    kindLabel->setObjectName(QStringLiteral("laKind"));
    layout->addWidget(kindLabel);
    rbStandart = new QRadioButton(QStringLiteral("Стандарт"), this);
    rbStandart->setObjectName(QStringLiteral("rbStandart"));
    rbDifferentSections =
        new QRadioButton(QStringLiteral("Разное количество квартир на этаж в секциях"), this);
    rbDifferentSections->setObjectName(QStringLiteral("rbDifferentSections"));
    rbStandart->setChecked(true);
    layout->addWidget(rbStandart);
    layout->addWidget(rbDifferentSections);

    auto* countRow = new QHBoxLayout;
    auto* countLabel = new QLabel(QStringLiteral("Количество секций:"), this);
    countLabel->setObjectName(QStringLiteral("laSectionCount"));
    countRow->addWidget(countLabel);
    // The limit of 20 sections matches the record's 20 pairs.
    edSectionCount = numberField(this, QStringLiteral("edSectionCount"), 1, 20);
    countLabel->setBuddy(edSectionCount);
    countRow->addWidget(edSectionCount);
    countRow->addStretch(1);
    layout->addLayout(countRow);

    // Every row's caption as wide as the widest, so that the fields stand in columns.
    const int captionWidth = fontMetrics().horizontalAdvance(QStringLiteral("Секция № %1").arg(kRows)) + 4;
    // A row is built once for each possible section. LayoutSections only shows or hides them.
    for (int i = 0; i < kRows; ++i) {
        const QString n = QString::number(i + 1);
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("pnSection") + n);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        auto* caption = new QLabel(QStringLiteral("Секция № ") + n, panel);
        caption->setObjectName(QStringLiteral("laSection") + n);
        caption->setMinimumWidth(captionWidth);
        row->addWidget(caption);
        auto* floorsLabel = new QLabel(QStringLiteral("Этажей:"), panel);
        floorsLabel->setObjectName(QStringLiteral("laFloorCount") + n);
        row->addWidget(floorsLabel);
        auto* floors = numberField(panel, QStringLiteral("edFloorCount") + n, 1, 100);
        floorsLabel->setBuddy(floors);
        row->addWidget(floors);
        auto* flatsLabel = new QLabel(QStringLiteral("Квартир на этаже:"), panel);
        flatsLabel->setObjectName(QStringLiteral("laFlatsOnFloor") + n);
        row->addWidget(flatsLabel);
        auto* flats = numberField(panel, QStringLiteral("edFlatsOnFloor") + n, 1, 100);
        flatsLabel->setBuddy(flats);
        row->addWidget(flats);
        row->addStretch(1);
        // With flatsEditable false, as from ExecuteOptions, the flat counts are shown but locked.
        flatsLabel->setEnabled(flatsEditable);
        flats->setEnabled(flatsEditable);
        layout->addWidget(panel);
        pnSection[size_t(i)] = panel;
        laSection[size_t(i)] = caption;
        edFloorCount[size_t(i)] = floors;
        laFlatsOnFloor[size_t(i)] = flatsLabel;
        edFlatsOnFloor[size_t(i)] = flats;
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // OK ends with 1 and Cancel with 2. EditBuildingSchemeParams accepts only 1, so closing the
    // dialog any other way counts as cancelling.
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });

    connect(rbStandart, &QRadioButton::toggled, this, &TfmEditBuildingScheme::LayoutSections);
    connect(edSectionCount, &QSpinBox::valueChanged, this, &TfmEditBuildingScheme::LayoutSections);
    // Row 1 gives its values to the others: a standard building has equal sections.
    connect(edFloorCount[0], &QSpinBox::valueChanged, this, [this](int value) {
        // The copy runs on every change of row 1, in per-section mode too, and also while
        // LoadParams fills row 1.
        for (int i = 1; i < kRows; ++i)
            edFloorCount[size_t(i)]->setValue(value);
    });
    connect(edFlatsOnFloor[0], &QSpinBox::valueChanged, this, [this](int value) {
        for (int i = 1; i < kRows; ++i)
            edFlatsOnFloor[size_t(i)]->setValue(value);
    });
    // This first layout uses the field defaults; showEvent lays the rows out again after loading.
    LayoutSections();
}

void TfmEditBuildingScheme::showEvent(QShowEvent* event) {
    // The parameters load on first show only, so showing the dialog again keeps the user's
    // entries.
    if (!m_loaded) {
        m_loaded = true;
        setWindowTitle(QStringLiteral("Параметры здания: ") + BuildingAddressText(m_address));
        // The dialog is as wide as its title with the title bar's picture and buttons.
        if (auto* box = qobject_cast<QBoxLayout*>(layout()))
            box->addSpacerItem(new QSpacerItem(fontMetrics().horizontalAdvance(windowTitle()) + 100, 0,
                                               QSizePolicy::Fixed, QSizePolicy::Minimum));
        // LoadParams may leave the buttons and count unchanged, in which case no signal would redo
        // the layout, so it is called here.
        LoadParams();
        LayoutSections();
    }
    TParentedForm::showEvent(event);
}

// Any kind other than 1 selects per-section mode. Row 1 is set first, so later rows then replace
// its copies with their own values. Rows beyond SectionCount keep what row 1 gave them.
void TfmEditBuildingScheme::LoadParams() {
    (m_params.Kind == 1 ? rbStandart : rbDifferentSections)->setChecked(true);
    setInRange(edSectionCount, m_params.SectionCount);
    for (int i = 0; i < m_params.SectionCount && i < kRows; ++i) {
        setInRange(edFloorCount[size_t(i)], m_params.Sections[size_t(i)].first);
        setInRange(edFlatsOnFloor[size_t(i)], m_params.Sections[size_t(i)].second);
    }
}

void TfmEditBuildingScheme::StoreParams() {
    // Pairs beyond SectionCount keep their previous values.
    const bool standard = rbStandart->isChecked();
    m_params.Kind = standard ? 1 : 2;
    m_params.SectionCount = edSectionCount->value();
    for (int i = 0; i < m_params.SectionCount && i < kRows; ++i) {
        // Only row 1 shows in a standard building: every section is as it says.
        const size_t row = standard ? 0 : size_t(i);
        m_params.Sections[size_t(i)] = {edFloorCount[row]->value(), edFlatsOnFloor[row]->value()};
    }
}

void TfmEditBuildingScheme::LayoutSections() {
    const bool standard = rbStandart->isChecked();
    const int count = edSectionCount->value();
    for (int i = 0; i < kRows; ++i)
        pnSection[size_t(i)]->setVisible(standard ? i == 0 : i < count);
    laSection[0]->setVisible(!standard);
}

void TfmEditBuildingScheme::done(int result) {
    // Parameters are stored on any result, Cancel included; the caller copies them only on 1.
    StoreParams();
    TParentedForm::done(result);
}

bool EditBuildingSchemeParams(QWidget* owner, const TBuildingAddress& address, TBuildingSchemeParams& params,
                              bool flatsEditable) {
    TfmEditBuildingScheme dialog(owner, address, params, flatsEditable);
    // exec is modal, and the dialog is destroyed when this function returns.
    if (dialog.exec() != 1)
        return false;
    params = dialog.Params();
    return true;
}
