/*
 * Frames that the estate filter dialogs embed in their host panels. The base frame stacks named
 * grid panels one under another and sizes itself and its host to the visible ones. The location,
 * options and history frames build their controls in their constructors, add them to the dialog's
 * shared item list in RegisterItems, and then take part in the dialog's load, apply and clear
 * hooks. The location frame keeps the last region it saw, the map value and the remembered default
 * city. Region, city, sub-region and locality changes refill the lists that depend on them and
 * pass the new parent to the dialog. UpdateControls hides panels with nothing to offer before the
 * base lays out the rest.
 */
#include "framework/filterdialogs/FilterFrames.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/FilterValue.h"
#include "framework/filterdialogs/EstateConditions.h"
#include "framework/filterdialogs/FilterFormEstate.h"
#include "framework/filterform/FilterEdit.h"
#include "framework/filterform/FilterItemTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The user-config section where the location frame reads and writes the remembered default city.
const QString kFilterSection = QStringLiteral("FILTER");

// The height a section panel takes: its fixed height when it has one, else its layout's.
int panelHeight(const QWidget* panel) {
    // setFixedHeight sets the maximum height, so any maximum below QWIDGETSIZE_MAX counts as
    // fixed. For example, the spacer panel fixed at 9 gives 9 whatever its layout asks for; a
    // negative size hint gives 0.
    if (panel->maximumHeight() < QWIDGETSIZE_MAX)
        return panel->maximumHeight();
    return std::max(panel->sizeHint().height(), 0);
}

QGridLayout* gridOf(QWidget* panel) {
    // Only panels made by AddPanel qualify, because this cast assumes a QGridLayout.
    return static_cast<QGridLayout*>(panel->layout());
}

// A label and a control on the next line of a section panel.
void addRow(QWidget* panel, const QString& label, QWidget* control) {
    QGridLayout* grid = gridOf(panel);
    // Each call places its row below the rows already in use. An empty label leaves column 0 of
    // that row empty; the control always goes in column 1, which AddPanel makes the stretching
    // column.
    const int row = grid->rowCount();
    if (!label.isEmpty())
        grid->addWidget(new QLabel(label, panel), row, 0);
    grid->addWidget(control, row, 1);
}

// An integer-only spin edit. Its object name is what RegisterItems later looks up with findChild.
TSpinEdit* minutesEdit(QWidget* parent, const QString& name) {
    auto* spin = new TSpinEdit(parent);
    spin->setObjectName(name);
    spin->SetValueType(TSpinEdit::TValueType::Integer);
    return spin;
}

// Moves the spin into a line with a trailing unit label and a stretch, so the spin keeps its
// natural width. It stays a descendant of the frame, so findChild's recursive search still finds
// it.
QWidget* minutesLine(QWidget* parent, TSpinEdit* spin) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    spin->setParent(line);
    layout->addWidget(spin);
    layout->addWidget(new QLabel(QStringLiteral("мин."), line));
    layout->addStretch();
    return line;
}

// A null control gives nullptr without calling ItemByControl, so callers can pass lists that may
// not exist.
TFilterEditItem* itemOfControl(TFilterEditList& items, const QObject* control) {
    return control ? items.ItemByControl(control) : nullptr;
}

} // namespace

// TFilterFrame --------------------------------------------------------------------------

TFilterFrame::TFilterFrame(QWidget* panel, TFilterFormEstate* dialog)
    : QWidget(panel), m_dialog(dialog), m_host(panel) {
    // Reuses the host panel's vertical layout when it has one, otherwise gives the host a layout
    // with no margins or spacing, so the frame fills the host edge to edge.
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    if (!layout) {
        layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(this);
    // The frame starts hidden; something outside the constructor must show it.
    hide();
}

// Every frame registers into the dialog's item list, so frame items and the dialog's own items are
// loaded, applied and cleared together.
TFilterEditList& TFilterFrame::Items() const {
    return m_dialog->Items();
}

// Panels are kept in creation order, and that order is the top-to-bottom order UpdateControls
// uses. The grid's column 1 stretches so the controls take the width left over by the labels.
QWidget* TFilterFrame::AddPanel(const QString& name) {
    auto* panel = new QWidget(this);
    panel->setObjectName(name);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setColumnStretch(1, 1);
    m_panels << panel;
    return panel;
}

// Places visible panels by hand at running offsets instead of through a layout. For example,
// visible panels of 40 and 9 with a hidden one between them get tops 0 and 40 and a frame height
// of 49. Hidden panels take no space.
void TFilterFrame::UpdateControls() {
    int top = 0;
    for (QWidget* panel : m_panels) {
        if (panel->isHidden())
            continue;
        const int height = panelHeight(panel);
        panel->setGeometry(0, top, width(), height);
        top += height;
    }
    // The host gets the same fixed height, so whatever holds the host sees the frame's real
    // height.
    setFixedHeight(top);
    if (m_host)
        m_host->setFixedHeight(top);
}

// Keeps each panel as wide as the frame after a resize, leaving the tops and heights set by the
// last UpdateControls.
void TFilterFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* panel : m_panels)
        panel->setGeometry(0, panel->y(), width(), panel->height());
}

TFilterFrameObject::TFilterFrameObject(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass)
    : TFilterFrame(panel, dialog), FrameDataClass(dataClass) {}

// TfrFilterLocation ----------------------------------------------------------------------

TfrFilterLocation::TfrFilterLocation(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass)
    : TFilterFrameObject(panel, dialog, dataClass) {
    // The class and the demand flag decide which panels exist at all. Later code tests the list
    // pointers to learn whether a panel was made.
    const DataClass d = OfferClass();
    const bool demand = IsDemand();

    QWidget* region = AddPanel(QStringLiteral("pnRegion"));
    cbRegion = new QComboBox(region);
    cbRegion->setObjectName(QStringLiteral("cbREGION_ID"));
    addRow(region, QStringLiteral("Регион:"), cbRegion);
    btSubRegion = new QPushButton(QStringLiteral("Показать"), region);
    btSubRegion->setObjectName(QStringLiteral("btSubRegion"));
    addRow(region, QStringLiteral("Район региона:"), btSubRegion);

    QWidget* subRegion = AddPanel(QStringLiteral("pnSubRegion"));
    // The sub-region list has no caption of its own; its panel is shown or hidden by btSubRegion
    // through m_subRegionShown.
    SubRegions = addDualList(subRegion, QStringLiteral("dlSUBREGION_ID"), QString(), nullptr, {}, {});
    Locations = addDualList(subRegion, QStringLiteral("dlLOCATION_ID"), QStringLiteral("Населенный пункт:"),
                            &edFilterLocation, QStringLiteral("edFilterLocation"),
                            QStringLiteral("Введите населенный пункт ..."));

    QWidget* city = AddPanel(QStringLiteral("pnCity"));
    cbCity = new QComboBox(city);
    cbCity->setObjectName(QStringLiteral("cbCITY_ID"));
    addRow(city, QStringLiteral("Город:"), cbCity);
    ckDefaultCity = new QCheckBox(QStringLiteral("Запомнить выбор города"), city);
    ckDefaultCity->setObjectName(QStringLiteral("ckDefaultCity"));
    addRow(city, QString(), ckDefaultCity);
    // Only the caption differs between demand and offer; SelectMap decides what is actually
    // picked.
    btMap = new QPushButton(demand ? QStringLiteral("Указать на карте") : QStringLiteral("Выбрать на карте"),
                            city);
    btMap->setObjectName(QStringLiteral("btMap"));
    addRow(city, QStringLiteral("Местоположение:"), btMap);

    QWidget* district = AddPanel(QStringLiteral("pnDistrict"));
    tvDistrict = new QTreeView(district);
    tvDistrict->setObjectName(QStringLiteral("tvDISTRICT_ID"));
    tvDistrict->setHeaderHidden(true);
    addRow(district, QStringLiteral("Район города:"), tvDistrict);

    Metro = addDualList(AddPanel(QStringLiteral("pnMetro")), QStringLiteral("dlMETRO_ID"),
                        QStringLiteral("Метро:"), nullptr, {}, {});
    Streets = addDualList(AddPanel(QStringLiteral("pnStreet")), QStringLiteral("dlSTREET_ID"),
                          QStringLiteral("Улица:"), &edFilterStreet, QStringLiteral("edFilterStreet"),
                          QStringLiteral("Введите улицу ..."));
    // The building box exists only for offers. It starts disabled, and streetsChanged enables it
    // only when exactly one street is selected.
    if (!demand) {
        QWidget* building = AddPanel(QStringLiteral("pnBuilding_Num"));
        cbBuilding_Num = new QComboBox(building);
        cbBuilding_Num->setObjectName(QStringLiteral("cbBUILDING_NUM"));
        cbBuilding_Num->setEditable(true);
        laBuilding_Num = new QLabel(QStringLiteral("Номер дома:"), building);
        laBuilding_Num->setObjectName(QStringLiteral("laBuilding_Num"));
        gridOf(building)->addWidget(laBuilding_Num, 0, 0);
        gridOf(building)->addWidget(cbBuilding_Num, 0, 1);
        cbBuilding_Num->setEnabled(false);
        laBuilding_Num->setEnabled(false);
    }
    // The first-line control is a requirement combo for demands and a check box for offers. It is
    // made for every class, but RegisterItems and UpdateControls use it only for DC_COMMERCE.
    QWidget* firstLine = AddPanel(QStringLiteral("pnFirstLine"));
    if (demand) {
        auto* box = new QComboBox(firstLine);
        box->setObjectName(QStringLiteral("cbFIRST_LINE_WANT_ID"));
        addRow(firstLine, QStringLiteral("Первая линия:"), box);
    } else {
        auto* check = new QCheckBox(QStringLiteral("первая линия"), firstLine);
        check->setObjectName(QStringLiteral("ckFIRST_LINE"));
        addRow(firstLine, QString(), check);
    }
    MicroDistricts =
        addDualList(AddPanel(QStringLiteral("pnMicrodistrict")), QStringLiteral("dlMICRO_DISTRICT_ID"),
                    QStringLiteral("Микрорайон:"), nullptr, {}, {});
    // Class-specific lists. The garage and land cooperatives are exclusive, since each needs a
    // different data class.
    if (d == DC_COMMERCE || d == DC_FLAT || d == DC_HOUSE || d == DC_GARAGE)
        LiveComplexes =
            addDualList(AddPanel(QStringLiteral("pnLiveComplex")), QStringLiteral("dlLIVE_COMPLEX_ID"),
                        QStringLiteral("Жилой комплекс:"), nullptr, {}, {});
    if (!demand && d == DC_FLAT)
        Developers = addDualList(AddPanel(QStringLiteral("pnDeveloper")), QStringLiteral("dlDEVELOPER_ID"),
                                 QStringLiteral("Застройщик:"), nullptr, {}, {});
    if (d == DC_COMMERCE)
        TradeOfficeCenters = addDualList(AddPanel(QStringLiteral("pnTradeOfficeCenter")),
                                         QStringLiteral("dlTRADE_OFFICE_CENTER_ID"),
                                         QStringLiteral("Коммерческий комплекс:"), nullptr, {}, {});
    if (d == DC_GARAGE)
        GarageCooperatives = addDualList(AddPanel(QStringLiteral("pnGarageCooperative")),
                                         QStringLiteral("dlGARAGE_COOPERATIVE_ID"),
                                         QStringLiteral("Гаражный кооператив:"), nullptr, {}, {});
    if (d == DC_LAND)
        LandCooperatives = addDualList(AddPanel(QStringLiteral("pnLandCooperative")),
                                       QStringLiteral("dlLAND_COOPERATIVE_ID"),
                                       QStringLiteral("Дачный кооператив:"), nullptr, {}, {});
    // The walk-time panel with the stop distance. The separate metro panel further down exists for
    // fewer classes.
    if (d == DC_COMMERCE || d == DC_FLAT || d == DC_HOUSE || d == DC_LAND) {
        QWidget* available = AddPanel(QStringLiteral("pnAvailable"));
        gridOf(available)->addWidget(new QLabel(QStringLiteral("Шаговая доступность "), available), 0, 0, 1,
                                     2);
        addRow(available, QStringLiteral("От остановки не более:"),
               minutesLine(available, minutesEdit(available, QStringLiteral("edAVAILABLE_BUS"))));
    }
    if (d == DC_COMMERCE || d == DC_FLAT || d == DC_HOUSE) {
        QWidget* metro = AddPanel(QStringLiteral("pnAvailableMetro"));
        addRow(metro, QStringLiteral("От метро не более:"),
               minutesLine(metro, minutesEdit(metro, QStringLiteral("edAVAILABLE_METRO"))));
        addRow(metro, QStringLiteral("Транспортом до метро не более:"),
               minutesLine(metro, minutesEdit(metro, QStringLiteral("edAVAILABLE_BUS_TO_METRO"))));
    }
    // panelHeight returns this fixed 9, so the spacer always adds 9 to the frame height.
    QWidget* spacer = AddPanel(QStringLiteral("pnSpacer"));
    spacer->setFixedHeight(9);

    // The dual lists report changes through callbacks instead of Qt signals.
    SubRegions->OnChange = [this](TDualListParam*) { subRegionsChanged(); };
    Locations->OnChange = [this](TDualListParam*) { locationsChanged(); };
    Streets->OnChange = [this](TDualListParam*) { streetsChanged(); };
    // The frame lays itself out first, so its new fixed height is already set when the dialog's
    // own update runs.
    connect(btSubRegion, &QPushButton::clicked, this, [this] {
        m_subRegionShown = !m_subRegionShown;
        UpdateControls();
        Dialog()->UpdateControls();
    });
    // Only the user's choice counts: refilling a box also moves its current entry.
    connect(cbRegion, &QComboBox::activated, this, [this] { regionChanged(); });
    connect(cbCity, &QComboBox::activated, this, [this] { cityChanged(); });
    connect(btMap, &QPushButton::clicked, this, [this] { SelectMap(); });

    // Read once per dialog; a failure is logged and leaves no default city.
    if (TDM* dm = TDM::instance()) {
        try {
            // A missing or non-numeric setting falls back to 0, which means no default city.
            m_defaultCityId = SettingToInt(dm->ReadUserConfig(dm->DBUpdateTransaction, CurrentUser().Id,
                                                              kFilterSection, DefaultCityParam()),
                                           0);
        } catch (const std::exception& e) {
            WriteErrorLog(QStringLiteral("TfrFilterLocation"), &e);
        }
    }
}

// The key is built from the table name of the frame's data class, so each class remembers its own
// city.
QString TfrFilterLocation::DefaultCityParam() const {
    return DataClassToTableName(FrameDataClass) + QStringLiteral("_DEFAULT_CITY_ID");
}

// Builds an optional search edit above a source list, add and remove buttons, and a result list.
// The child names are the given name plus Src, Res, Add, Delete and Param. The param is parented
// to the box, so it is destroyed with it. It is recorded in m_duals so AfterClear can reach every
// list. *search is written only when a search pointer is passed.
TDualListParam* TfrFilterLocation::addDualList(QWidget* panel, const QString& name, const QString& caption,
                                               QLineEdit** search, const QString& searchName,
                                               const QString& prompt) {
    auto* box = new QWidget(panel);
    box->setObjectName(name);
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    QLineEdit* edit = nullptr;
    if (search) {
        edit = new QLineEdit(box);
        edit->setObjectName(searchName);
        outer->addWidget(edit);
        *search = edit;
    }
    auto* lists = new QHBoxLayout;
    auto* src = new QListView(box);
    src->setObjectName(name + QStringLiteral("Src"));
    auto* res = new QListView(box);
    res->setObjectName(name + QStringLiteral("Res"));
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("->"), box);
    add->setObjectName(name + QStringLiteral("Add"));
    auto* remove = new QPushButton(QStringLiteral("<-"), box);
    remove->setObjectName(name + QStringLiteral("Delete"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    lists->addWidget(src);
    lists->addLayout(buttons);
    lists->addWidget(res);
    outer->addLayout(lists);
    src->setMaximumHeight(120);
    res->setMaximumHeight(120);
    addRow(panel, caption, box);
    auto* param = new TDualListParam(src, res, add, remove, edit, prompt);
    param->setParent(box);
    param->setObjectName(name + QStringLiteral("Param"));
    m_duals << param;
    return param;
}

// Linear search by object name; nullptr for panels this class never made, which UpdateControls'
// show helper skips.
QWidget* TfrFilterLocation::panel(const char* name) const {
    for (QWidget* p : Panels())
        if (p->objectName() == QLatin1String(name))
            return p;
    return nullptr;
}

// Offers filter on a single-id field and demands on the plural list field, e.g. SUBREGION_ID
// against SUBREGION_IDS.
QString TfrFilterLocation::field(const char* offer, const char* demand) const {
    return QString::fromLatin1(IsDemand() ? demand : offer);
}

// Tests FrameDataClass, while the constructor and UpdateControls test OfferClass.
bool TfrFilterLocation::hasBuilding() const {
    return cbBuilding_Num && (FrameDataClass == DC_COMMERCE || FrameDataClass == DC_FLAT);
}

int TfrFilterLocation::regionId() const {
    return int(Items().GetComboId(cbRegion));
}

// Index 0 is not a real city, so both it and the cleared index −1 give 0.
int TfrFilterLocation::cityId() const {
    return cbCity->currentIndex() > 0 ? int(Items().GetComboId(cbCity)) : 0;
}

// Registration order follows the panels. The region comes first so its value can be loaded before
// the lists that depend on it.
void TfrFilterLocation::RegisterItems() {
    TFilterEditList& items = Items();
    const DataClass d = OfferClass();
    const bool demand = IsDemand();
    using RS = TReferenceStrings;
    items.AddEdit(cbRegion, nullptr, QStringLiteral("REGION_ID"), {}, QStringLiteral("Регион:"),
                  &RS::FillRegions, 1, false);
    items.AddEdit(SubRegions, nullptr, field("SUBREGION_ID", "SUBREGION_IDS"), {},
                  QStringLiteral("Район региона:"), &RS::FillSubregions, 6, false);
    items.AddEdit(cbCity, nullptr, QStringLiteral("CITY_ID"), {}, QStringLiteral("Город:"), &RS::FillCities,
                  1, false);
    // The localities of the region, only those of the chosen sub-regions when any are.
    items.AddEdit(
        Locations, nullptr, field("LOCATION_ID", "LOCATION_IDS"), {}, QStringLiteral("Населенный пункт:"),
        [this](TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
            // The sub-region selection is read when the fill runs, not when the item is
            // registered. Sub-regions must therefore be loaded before localities are filled.
            RS::FillLocations(target, ids, parentId, mode, SubRegions->GetSelectedIds());
        },
        6, false);
    items.AddEdit(tvDistrict, nullptr, field("DISTRICT_ID", "DISTRICT_IDS"), {},
                  QStringLiteral("Район города:"), RS::Generic(RefKind::Districts), 6, false);
    items.AddEdit(Metro, nullptr, field("METRO_ID", "METRO_IDS"), {}, QStringLiteral("Метро:"),
                  RS::Generic(RefKind::Metro), 6, false);
    items.AddEdit(Streets, nullptr, field("STREET_ID", "STREET_IDS"), {}, QStringLiteral("Улица:"),
                  RS::Generic(RefKind::Streets), 6, false);
    // The building number is registered only where hasBuilding holds; other offer classes make the
    // box but never register it.
    if (hasBuilding())
        items.AddEdit(cbBuilding_Num, nullptr, QStringLiteral("BUILDING_NUM"), {},
                      QStringLiteral("Номер дома:"), {}, 7, false);
    items.AddEdit(MicroDistricts, nullptr, field("MICRO_DISTRICT_ID", "MICRO_DISTRICT_IDS"), {},
                  QStringLiteral("Микрорайон:"), RS::Generic(RefKind::MicroDistricts), 6, false);
    if (LiveComplexes)
        items.AddEdit(LiveComplexes, nullptr, field("LIVE_COMPLEX_ID", "LIVE_COMPLEX_IDS"), {},
                      QStringLiteral("Жилой комплекс:"), RS::Generic(RefKind::LiveComplexes), 6, false);
    if (Developers)
        items.AddEdit(Developers, nullptr, QStringLiteral("DEVELOPER_ID"), {}, QStringLiteral("Застройщик:"),
                      RS::Generic(RefKind::Developers), 6, false);
    // The first-line item is registered only for commerce, matching the panel shown by
    // UpdateControls.
    if (d == DC_COMMERCE) {
        if (demand)
            items.AddEdit(findChild<QComboBox*>(QStringLiteral("cbFIRST_LINE_WANT_ID")), nullptr,
                          QStringLiteral("FIRST_LINE_WANT_ID"), {}, QStringLiteral("Первая линия:"),
                          RS::Generic(refkind::Requirement), 1, false);
        else
            items.AddEdit(findChild<QCheckBox*>(QStringLiteral("ckFIRST_LINE")), nullptr,
                          QStringLiteral("FIRST_LINE"), {}, QStringLiteral("первая линия"), {}, 1, false);
        items.AddEdit(TradeOfficeCenters, nullptr, field("TRADE_OFFICE_CENTER_ID", "TRADE_OFFICE_CENTER_IDS"),
                      {}, QStringLiteral("Коммерческий комплекс:"), RS::Generic(RefKind::TradeOfficeCenters), 6, false);
    }
    // The garage and land lists share the COOPERATIVE_ID fields; only one of them can exist for a
    // given class.
    if (GarageCooperatives)
        items.AddEdit(GarageCooperatives, nullptr, field("COOPERATIVE_ID", "COOPERATIVE_IDS"), {},
                      QStringLiteral("Гаражный кооператив:"), RS::Generic(RefKind::GarageCooperatives), 6, false);
    if (LandCooperatives)
        items.AddEdit(LandCooperatives, nullptr, field("COOPERATIVE_ID", "COOPERATIVE_IDS"), {},
                      QStringLiteral("Дачный кооператив:"), RS::Generic(RefKind::LandCooperatives), 6, false);
    // Walk-time spins exist only for some classes; missing ones are skipped. Each is registered
    // under the field name with the ed prefix removed and no caption.
    for (const char* name : {"AVAILABLE_BUS", "AVAILABLE_METRO", "AVAILABLE_BUS_TO_METRO"})
        if (auto* spin = findChild<TSpinEdit*>(QStringLiteral("ed") + QLatin1String(name)))
            items.AddEdit(spin, nullptr, QLatin1String(name), {}, QString(), {}, 4, false);
}

void TfrFilterLocation::showEvent(QShowEvent* event) {
    TFilterFrameObject::showEvent(event);
    // The search edits get a fixed height of 18 scaled by the dialog's factor, rounded; a factor
    // of 1.5 gives 27.
    const int height = int(std::lround(18 * Dialog()->ScaleFactor()));
    for (QLineEdit* edit : {edFilterLocation, edFilterStreet})
        if (edit)
            edit->setFixedHeight(height);
}

// The parent id for the list fills comes from the stored values: the city when non-zero, else the
// region, else 0. For example, an empty CITY_ID with REGION_ID 77 gives 77.
void TfrFilterLocation::BeforeLoad() {
    const TFilterValueList* values = Items().Values;
    int parent = 0;
    if (values) {
        parent = SettingToInt(values->GetValue(QStringLiteral("CITY_ID"), false), 0);
        if (parent == 0)
            parent = SettingToInt(values->GetValue(QStringLiteral("REGION_ID"), false), 0);
    }
    Items().SetParentId(parent);
}

void TfrFilterLocation::AfterLoad() {
    TFilterEditList& items = Items();
    TFilterValueList* values = items.Values;
    // An empty value list means a new filter. It is seeded with the user's region and the
    // remembered city, when each is positive, before the region box is loaded.
    if (values && values->Count() == 0) {
        // A new filter starts in the user's region and remembered city.
        const int region = UserSettings().RegionId;
        if (region > 0)
            values->Add(QStringLiteral("REGION_ID"), {}, QString::number(region), {}, 1, false);
        if (m_defaultCityId > 0)
            values->Add(QStringLiteral("CITY_ID"), {}, QString::number(m_defaultCityId), {}, 1, false);
        items.LoadValue(cbRegion);
    }
    // Recording the loaded region lets regionChanged ignore a later reselection of the same
    // region.
    m_regionId = regionId();
    if (m_regionId > 0) {
        // Localities are left out here because their fill reads the sub-region selection. They are
        // filled after SubRegions is loaded, then the city and localities are loaded.
        refillRegionLists(false);
        items.LoadValue(SubRegions);
        if (TFilterEditItem* item = itemOfControl(items, Locations))
            item->FillItem(m_regionId, items.FillParam, item->FillProc);
        items.LoadValue(cbCity);
        items.LoadValue(Locations);
    }
    Dialog()->SetLocationParent(cbRegion, cbCity);
    if (hasBuilding() && values) {
        QString number = values->GetValue(QStringLiteral("BUILDING_NUM"), false);
        // A stored building number of "0" means none. The number and CORPUS are joined into one
        // edit text, e.g. "12" and "B" give "12B". Signals are blocked while the text is set, and
        // streetsChanged then sets the enabled state and refills the box.
        if (number == u"0")
            number.clear();
        const QSignalBlocker blocker(cbBuilding_Num);
        cbBuilding_Num->setEditText(number + values->GetValue(QStringLiteral("CORPUS"), false));
        streetsChanged();
    }
    // A demand stores a point and an offer an area. The stored text is kept only when it parses;
    // otherwise the user is warned and the map value stays empty.
    MapValue.clear();
    if (values) {
        const QString geo = values->GetValue(QStringLiteral("GEO_COORDINATES"), false);
        if (!geo.isEmpty()) {
            QList<TGeoRect> rects;
            TGeoPoint point;
            if (IsDemand() ? ParseGeoPoint(geo, point) : ParseMapArea(geo, rects))
                MapValue = geo;
            else
                WarnBadMapValue(Dialog());
        }
    }
    updateDefaultCityTick();
    // Stored sub-regions or localities open the sub-region panel, so the loaded choice is visible.
    if (values && (!values->GetValue(field("SUBREGION_ID", "SUBREGION_IDS"), false).isEmpty() ||
                   !values->GetValue(field("LOCATION_ID", "LOCATION_IDS"), false).isEmpty()))
        m_subRegionShown = true;
}

void TfrFilterLocation::refillRegionLists(bool allLocalities) {
    TFilterEditList& items = Items();
    const int region = regionId();
    // The sub-regions and the city box always refill for the current region; localities refill
    // only when asked.
    for (QObject* control : {static_cast<QObject*>(SubRegions), static_cast<QObject*>(cbCity)})
        if (TFilterEditItem* item = itemOfControl(items, control))
            item->FillItem(region, items.FillParam, item->FillProc);
    if (allLocalities)
        if (TFilterEditItem* item = itemOfControl(items, Locations))
            item->FillItem(region, items.FillParam, item->FillProc);
}

void TfrFilterLocation::updateDefaultCityTick() {
    const int city = cityId();
    const QSignalBlocker blocker(ckDefaultCity);
    // Ticked only when a real city is selected and it equals the remembered one. The blocker keeps
    // this programmatic change from reaching its handlers.
    ckDefaultCity->setChecked(city != 0 && city == m_defaultCityId);
}

void TfrFilterLocation::updateDialog() {
    Dialog()->UpdateControls();
}

void TfrFilterLocation::clearCity() {
    // Index −1 with signals blocked: nothing reacts to the clearing, and cityId reads 0
    // afterwards.
    const QSignalBlocker blocker(cbCity);
    cbCity->setCurrentIndex(-1);
}

// Emptying the selection changes nothing. A non-empty selection replaces the city, so the parent
// falls back to the region, and localities refill limited to the chosen sub-regions through the
// fill lambda.
void TfrFilterLocation::subRegionsChanged() {
    if (SubRegions->GetSelectedCount() == 0)
        return;
    clearCity();
    Dialog()->SetLocationParent(cbRegion, cbCity);
    updateDefaultCityTick();
    TFilterEditList& items = Items();
    if (TFilterEditItem* item = itemOfControl(items, Locations))
        item->FillItem(regionId(), items.FillParam, item->FillProc);
}

// Same as subRegionsChanged but without a refill, since localities do not drive any other list
// here.
void TfrFilterLocation::locationsChanged() {
    if (Locations->GetSelectedCount() == 0)
        return;
    clearCity();
    Dialog()->SetLocationParent(cbRegion, cbCity);
    updateDefaultCityTick();
}

void TfrFilterLocation::streetsChanged() {
    if (!hasBuilding())
        return;
    // The building box is usable only for exactly one street; two streets disable it. The box is
    // refilled with the selected street ids either way.
    const bool one = Streets->GetSelectedCount() == 1;
    cbBuilding_Num->setEnabled(one);
    laBuilding_Num->setEnabled(one);
    RefillBuildingBox(cbBuilding_Num, Items(), Streets->GetSelectedIds(), one,
                      QStringLiteral("TfrFilterLocation.FillBuildingList"));
}

// Reselecting the same region does nothing. A new region refills every region list, localities
// included, then updates the parent, the default-city tick and the dialog layout.
void TfrFilterLocation::regionChanged() {
    const int region = regionId();
    if (region == m_regionId)
        return;
    m_regionId = region;
    refillRegionLists(true);
    Dialog()->SetLocationParent(cbRegion, cbCity);
    updateDefaultCityTick();
    updateDialog();
}

void TfrFilterLocation::cityChanged() {
    // Choosing entry 0 keeps the sub-region and locality selections; only a real city clears them.
    if (cbCity->currentIndex() > 0) {
        // A city replaces a choice of sub-regions and localities.
        SubRegions->UnselectAll();
        Locations->UnselectAll();
    }
    Dialog()->SetLocationParent(cbRegion, cbCity);
    updateDefaultCityTick();
    updateDialog();
}

// Panels follow whether their lists have entries. pnAvailableMetro follows the metro list.
// pnRegion, pnCity, pnAvailable and pnSpacer are never hidden here.
void TfrFilterLocation::UpdateControls() {
    const DataClass d = OfferClass();
    const bool demand = IsDemand();
    auto show = [this](const char* name, bool visible) {
        if (QWidget* p = panel(name))
            p->setHidden(!visible);
    };
    // With no streets available, the building panel is hidden as well.
    const bool streets = Streets->GetAvailableCount() > 0;
    show("pnSubRegion", m_subRegionShown);
    show("pnMetro", Metro->GetAvailableCount() > 0);
    show("pnStreet", streets);
    show("pnBuilding_Num", !demand && (d == DC_COMMERCE || d == DC_FLAT) && streets);
    show("pnFirstLine", d == DC_COMMERCE);
    show("pnMicrodistrict", MicroDistricts->GetAvailableCount() > 0);
    show("pnLiveComplex", LiveComplexes && LiveComplexes->GetAvailableCount() > 0);
    show("pnDeveloper", Developers && Developers->GetAvailableCount() > 0);
    show("pnTradeOfficeCenter", TradeOfficeCenters && TradeOfficeCenters->GetAvailableCount() > 0);
    show("pnGarageCooperative", GarageCooperatives && GarageCooperatives->GetAvailableCount() > 0);
    show("pnLandCooperative", LandCooperatives && LandCooperatives->GetAvailableCount() > 0);
    show("pnAvailableMetro", Metro->GetAvailableCount() > 0);
    btSubRegion->setText(m_subRegionShown ? QStringLiteral("Скрыть") : QStringLiteral("Показать"));
    // The sub-regions sit right above the city.
    TFilterFrameObject::UpdateControls();
}

// Writes the building and map conditions into the values, then saves the default city. A ticked
// box stores the current city. An unticked box whose city equals the remembered one stores "0" to
// forget it. Otherwise nothing is written; with city 5 remembered, selecting city 5 and unticking
// stores "0". m_defaultCityId is not updated here.
void TfrFilterLocation::AfterApply() {
    TFilterValueList* values = Items().Values;
    if (!values)
        return;
    if (hasBuilding())
        ApplyBuildingCondition(*values, Streets->GetSelectedCount(), cbBuilding_Num->currentText());
    if (IsDemand())
        ApplyDemandPointCondition(*values, MapValue, Dialog());
    else
        ApplyMapAreaCondition(*values, MapValue, Dialog());
    TDM* dm = TDM::instance();
    if (!dm)
        return;
    const int city = cityId();
    QString stored;
    if (ckDefaultCity->isChecked())
        stored = QString::number(city);
    else if (city == m_defaultCityId)
        stored = QStringLiteral("0");
    if (!stored.isEmpty())
        dm->WriteUserConfig(dm->DBUpdateTransaction, CurrentUser().Id, kFilterSection, DefaultCityParam(),
                            stored);
}

// Clears every dual list, the district tree through its item's control, the building text, the map
// value and the tick. The region and city boxes are not reset here.
void TfrFilterLocation::AfterClear() {
    for (TDualListParam* dual : m_duals)
        dual->Clear();
    // The tree param is reached through the item registered for tvDistrict; with no such item or a
    // different control type, nothing is cleared.
    if (auto* tree = qobject_cast<TTreeViewParam*>(
            Items().ItemByControl(tvDistrict) ? Items().ItemByControl(tvDistrict)->Control1 : nullptr))
        tree->Clear();
    if (cbBuilding_Num)
        cbBuilding_Num->clearEditText();
    MapValue.clear();
    const QSignalBlocker blocker(ckDefaultCity);
    ckDefaultCity->setChecked(false);
}

// Zoom for the map picker: 16 for a demand that already has a point, 12 for a single locality, 10
// when a city is selected or the user has one, else 7.
int TfrFilterLocation::mapZoom() const {
    if (IsDemand() && !MapValue.isEmpty())
        return 16;
    if (Locations->GetSelectedCount() == 1)
        return 12;
    if (cityId() != 0 || UserSettings().CityId > 0)
        return 10;
    return 7;
}

// Builds the address to centre the map, joined by ", ": the region, one selected sub-region, then
// the city, or a single locality, or the user's city name from the references, e.g. "Region,
// Sub-region, Town".
QString TfrFilterLocation::mapAddress() const {
    QString address = cbRegion->currentText();
    if (SubRegions->GetSelectedCount() == 1)
        AppendDelimited(address, SubRegions->GetSelectedCaptions(), QStringLiteral(", "));
    if (cityId() != 0)
        AppendDelimited(address, cbCity->currentText(), QStringLiteral(", "));
    else if (Locations->GetSelectedCount() == 1)
        AppendDelimited(address, Locations->GetSelectedCaptions(), QStringLiteral(", "));
    else if (UserSettings().CityId > 0)
        AppendDelimited(address, References().GetValueText(0, RefKind::Cities, UserSettings().CityId, rfNAME),
                        QStringLiteral(", "));
    return address;
}

void TfrFilterLocation::SelectMap() {
    const bool demand = IsDemand();
    // Works on a copy, so a cancelled picker leaves MapValue untouched.
    QString geo = MapValue;
    if (!::SelectOnMap(Dialog(),
                       demand ? QStringLiteral("Выбрать местоположение") : QStringLiteral("Выбрать область"),
                       mapAddress(), QString(), mapZoom(), demand ? 1 : 2, geo, !demand))
        return;
    QList<TGeoRect> rects;
    TGeoPoint point;
    // An empty result is accepted and clears the selection. A result that does not parse keeps the
    // old value and warns.
    if (geo.isEmpty() || (demand ? ParseGeoPoint(geo, point) : ParseMapArea(geo, rects)))
        MapValue = geo;
    else
        WarnBadMapValue(Dialog());
}

TfrFilterObjectLocation::TfrFilterObjectLocation(QWidget* panel, TFilterFormEstate* dialog,
                                                 DataClass dataClass)
    : TfrFilterLocation(panel, dialog, dataClass) {
    // The offer and demand location frames differ only in this object name.
    setObjectName(QStringLiteral("frFilterObjectLocation"));
}

TfrFilterDemandLocation::TfrFilterDemandLocation(QWidget* panel, TFilterFormEstate* dialog,
                                                 DataClass dataClass)
    : TfrFilterLocation(panel, dialog, dataClass) {
    setObjectName(QStringLiteral("frFilterDemandLocation"));
}

// TfrFilterObjectOptions -----------------------------------------------------------------

TfrFilterObjectOptions::TfrFilterObjectOptions(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass)
    : TFilterFrameObject(panel, dialog, dataClass) {
    setObjectName(QStringLiteral("frFilterObjectOptions"));
    QWidget* publish = AddPanel(QStringLiteral("pnPublish"));
    // The MLS caption comes from program settings and is shown after a fixed prefix.
    ckPublish_MLS = new QCheckBox(QStringLiteral("в ") + TProgramSettings::MultiListingCaption, publish);
    ckPublish_MLS->setObjectName(QStringLiteral("ckPublish_MLS"));
    ckPublish_Not = new QCheckBox(QStringLiteral("запрещенные к публикации"), publish);
    ckPublish_Not->setObjectName(QStringLiteral("ckPublish_Not"));
    addRow(publish, QString(), ckPublish_MLS);
    addRow(publish, QString(), ckPublish_Not);
    auto tree = [](QWidget* parent, const QString& name) {
        auto* view = new QTreeView(parent);
        view->setObjectName(name);
        view->setHeaderHidden(true);
        return view;
    };
    QWidget* partner = AddPanel(QStringLiteral("pnPublishPartner"));
    // The three tree panels share one setup: a tree with its header hidden, on a captioned row.
    tvPUBLISH_PARTNER_IDS = tree(partner, QStringLiteral("tvPUBLISH_PARTNER_IDS"));
    addRow(partner, QStringLiteral("В рекламу:"), tvPUBLISH_PARTNER_IDS);
    QWidget* excel = AddPanel(QStringLiteral("pnExcelTemplate"));
    tvEXCEL_TEMPLATE_IDS = tree(excel, QStringLiteral("tvEXCEL_TEMPLATE_IDS"));
    addRow(excel, QStringLiteral("Выгружаемые в шаблоны Excel:"), tvEXCEL_TEMPLATE_IDS);
    QWidget* agent = AddPanel(QStringLiteral("pnAgent"));
    tvAGENT_ID = tree(agent, QStringLiteral("tvAGENT_ID"));
    addRow(agent, QStringLiteral("Агент:"), tvAGENT_ID);
}

void TfrFilterObjectOptions::RegisterItems() {
    TFilterEditList& items = Items();
    using RS = TReferenceStrings;
    items.AddEdit(ckPublish_MLS, nullptr, QStringLiteral("PUBLISH_MLS"), {}, ckPublish_MLS->text(), {}, 1,
                  false);
    items.AddEdit(ckPublish_Not, nullptr, QStringLiteral("PUBLISH_NOT"), {}, ckPublish_Not->text(), {}, 1,
                  false);
    items.AddEdit(tvPUBLISH_PARTNER_IDS, nullptr, QStringLiteral("PUBLISH_PARTNER_IDS"), {},
                  QStringLiteral("В рекламу:"), &RS::FillPartnerSites, 6, false);
    // The Excel panel is made for demands too, but it is registered only for offers, and
    // UpdateControls keeps it hidden for demands.
    if (!IsDemand())
        items.AddEdit(tvEXCEL_TEMPLATE_IDS, nullptr, QStringLiteral("EXCEL_TEMPLATE_IDS"), {},
                      QStringLiteral("Выгружаемые в шаблоны Excel:"), &RS::FillExcelTemplates, 6, false);
    items.AddEdit(tvAGENT_ID, nullptr, QStringLiteral("AGENT_ID"), {}, QStringLiteral("Агент:"),
                  &RS::FillAgents, 6, false);
}

void TfrFilterObjectOptions::UpdateControls() {
    // Sizes a tree to show every row without scrolling, or hides its panel when it has no rows or
    // is not wanted; an empty tree is also disabled. For example, 3 rows of 20 px with a frame of
    // 1 give 62. The layout is activated so the tree's top is current before the panel height is
    // set from it plus the bottom margin.
    auto fit = [](QTreeView* view, bool shown) {
        QWidget* panel = view->parentWidget();
        const int count = view->model() ? view->model()->rowCount() : 0;
        view->setEnabled(count > 0);
        panel->setHidden(!(shown && count > 0));
        if (panel->isHidden())
            return;
        const int rowHeight = std::max(view->sizeHintForRow(0), view->fontMetrics().height() + 4);
        view->setFixedHeight(count * rowHeight + 2 * view->frameWidth());
        panel->layout()->activate();
        panel->setFixedHeight(view->geometry().top() + view->height() +
                              panel->layout()->contentsMargins().bottom());
    };
    // tvAGENT_ID is not fitted, so its panel always shows and keeps its layout's height.
    fit(tvPUBLISH_PARTNER_IDS, true);
    fit(tvEXCEL_TEMPLATE_IDS, !IsDemand());
    TFilterFrameObject::UpdateControls();
}

// TfrFilterObjectHistory -----------------------------------------------------------------

namespace {

// Four date ranges, each with edits named ed<FIELD>1 and ed<FIELD>2 and the prompts "с" and "по".
// The list is rebuilt for the constructor and for RegisterItems, and both must yield the same
// names so registration finds the controls already built.
std::vector<TFilterItemRow> historyRows() {
    using K = TFilterControlKind;
    std::vector<TFilterItemRow> rows;
    for (const auto& [field, caption] :
         {std::pair{"REG_DT", "Дата создания:"}, std::pair{"ACTIVATE_DT", "Дата размещения:"},
          std::pair{"DEACTIVATE_DT", "Дата снятия:"},
          std::pair{"EDIT_DT", "Дата последнего редактирования:"}})
        rows.push_back({.Control = K::DateEdit,
                        .Name = QStringLiteral("ed") + QLatin1String(field) + u'1',
                        .Caption = QString::fromUtf8(caption),
                        .Field = QLatin1String(field),
                        .Kind = 5,
                        .Name2 = QStringLiteral("ed") + QLatin1String(field) + u'2',
                        .Prompt = QStringLiteral("с"),
                        .Prompt2 = QStringLiteral("по")});
    return rows;
}

} // namespace

TfrFilterObjectHistory::TfrFilterObjectHistory(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass)
    : TFilterFrameObject(panel, dialog, dataClass) {
    setObjectName(QStringLiteral("frFilterObjectHistory"));
    QWidget* dates = AddPanel(QStringLiteral("pnDates"));
    // All four ranges go into one panel, so the history frame's height is that panel's height.
    BuildFilterControls(dates, historyRows());
}

void TfrFilterObjectHistory::RegisterItems() {
    // Registers items for the same rows, finding the controls the constructor built under this
    // frame.
    RegisterFilterItems(Items(), this, historyRows());
}
