/*
 * Builds the location frames of demand editors. TfrDemandLocation covers region, city, dual-list
 * choosers (sub-regions, localities, metro, streets and others), a map area and availability
 * minutes; TfrDemandLocationSmall covers a shorter set of combos, a district tree and minute
 * fields. Each frame describes its controls in Bindings(). BindFields passes that table to
 * BindLocationTable, and the full frame also gets a callback that wires each chooser's widgets
 * into the edit data. After loading, AfterLoad and UpdateControls set what is enabled. Focus
 * changes on the region and city boxes are checked through CheckCityReferences, and a rejected
 * change is reverted. BeforePost writes derived fields back into the dataset.
 */
#include "editing/frames/DemandLocation.h"

#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/data/ReferenceStrings.h"
#include "core/ui/DVForm.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditingServices.h"
#include "editing/base/EstateEditor.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/frames/FrameBindings.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filterdialogs/EstateConditions.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One KindBit mask per demand class. Bindings and isKind combine them to say which demand kinds a
// control belongs to.
constexpr TKinds kCommerceD = KindBit(DC_COMMERCE_DEMAND);
constexpr TKinds kFlatsD = KindBit(DC_FLAT_DEMAND);
constexpr TKinds kHousesD = KindBit(DC_HOUSE_DEMAND);
constexpr TKinds kGaragesD = KindBit(DC_GARAGE_DEMAND);
constexpr TKinds kLandD = KindBit(DC_LAND_DEMAND);
// kDemands is the union of the five demand kinds; the small frame removes garages from it.
constexpr TKinds kDemands = kCommerceD | kFlatsD | kHousesD | kGaragesD | kLandD;

// Creates a header-less tree at least 300 wide and the given height tall. Each caller then caps
// its maximum height separately.
QTreeView* checkTree(QWidget* parent, const char* name, int height) {
    auto* tree = new QTreeView(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderHidden(true);
    tree->setMinimumSize(300, height);
    return tree;
}

TDualListParam* paramOf(TDVControl* c) {
    auto* dual = dynamic_cast<TDVDualList*>(c);
    // Returns nullptr when the control is null or is not a TDVDualList, because dynamic_cast of a
    // null pointer yields null. Callers therefore check the result rather than the field.
    return dual ? dual->Param.get() : nullptr;
}

// A rectangle of numbers in range.
bool rectInRange(const TGeoRect& r) {
    // Both corners must be finite, with |Lat| ≤ 90 and |Lon| ≤ 180; NaN and infinity fail
    // isfinite. For example, a lower corner at Lat 91 rejects the whole rectangle.
    for (const TGeoPoint& p : {r.Lower, r.Upper})
        if (!std::isfinite(p.Lat) || !std::isfinite(p.Lon) || std::fabs(p.Lat) > 90 || std::fabs(p.Lon) > 180)
            return false;
    return true;
}

QString geoTextOf(const QList<TGeoRect>& rects) {
    QStringList parts;
    // Each rectangle becomes "lowerLat,lowerLon;upperLat,upperLon", using FloatToStrPoint for
    // every number, and the rectangles are joined by "|". An empty list gives an empty string.
    for (const TGeoRect& r : rects)
        parts << FloatToStrPoint(r.Lower.Lat) + u',' + FloatToStrPoint(r.Lower.Lon) + u';' +
                     FloatToStrPoint(r.Upper.Lat) + u',' + FloatToStrPoint(r.Upper.Lon);
    return parts.join(u'|');
}

} // namespace

TfrDemandLocation::TfrDemandLocation(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    // All widgets are created first, and the rows are added afterwards in display order, so the
    // row order below is the order on screen.
    setObjectName(QStringLiteral("frDemandLocation"));
    cbRegion_Id = new TLocationComboBox(this, QStringLiteral("cbRegion_Id"), false);
    SubRegions = makeChooser("SubRegion", nullptr);
    cbCity_Id = new TLocationComboBox(this, QStringLiteral("cbCity_Id"), false);
    edFilterLocation = new QLineEdit(this);
    edFilterLocation->setObjectName(QStringLiteral("edFilterLocation"));
    Localities = makeChooser("Location", edFilterLocation);
    SG_GEO = new QLabel(this);
    SG_GEO->setObjectName(QStringLiteral("SG_GEO"));
    // SG_GEO and SG_SHOW_GEO start hidden. In Bindings they carry no field or fill, only kind
    // masks.
    SG_GEO->hide();
    btGetGeoCoordinates = new QPushButton(QStringLiteral("Выбрать на карте"), this);
    btGetGeoCoordinates->setObjectName(QStringLiteral("btGetGeoCoordinates"));
    laNoCoords = new QLabel(QStringLiteral("Координаты не выбраны"), this);
    laNoCoords->setObjectName(QStringLiteral("laNoCoords"));
    SG_SHOW_GEO = new QLabel(this);
    SG_SHOW_GEO->setObjectName(QStringLiteral("SG_SHOW_GEO"));
    SG_SHOW_GEO->hide();
    btShowOnMap = new QPushButton(QStringLiteral("Посмотреть на карте"), this);
    btShowOnMap->setObjectName(QStringLiteral("btShowOnMap"));
    tvDistrict_IDS = checkTree(this, "tvDistrict_IDS", 120);
    tvDistrict_IDS->setMaximumHeight(160);
    Metro = makeChooser("Metro", nullptr);
    edFilterStreet = new QLineEdit(this);
    edFilterStreet->setObjectName(QStringLiteral("edFilterStreet"));
    Streets = makeChooser("Street", edFilterStreet);
    MicroDistricts = makeChooser("MicroDistrict", nullptr);
    cbBuilding_Num = new TLocationComboBox(this, QStringLiteral("cbBuilding_Num"), true);
    cbBuilding_Num->setMinimumContentsLength(8);
    LiveComplexes = makeChooser("LiveComplex", nullptr);
    TradeCenters = makeChooser("TradeOfficeCenter", nullptr);
    Cooperatives = makeChooser("Cooperative", nullptr);
    edaddress_note = new QLineEdit(this);
    edaddress_note->setObjectName(QStringLiteral("edaddress_note"));
    edaddress_note->setMinimumWidth(300);
    cbFIRST_LINE_WANT_ID = new TLocationComboBox(this, QStringLiteral("cbFIRST_LINE_WANT_ID"), false);
    cbFIRST_LINE_WANT_ID->setMinimumContentsLength(12);
    laAvailability = new QLabel(QStringLiteral("Шаговая доступность "), this);
    laAvailability->setObjectName(QStringLiteral("laAvailability"));
    edAVAILABLE_BUS = NewMinutesEdit(this, "edAVAILABLE_BUS");
    edAVAILABLE_METRO = NewMinutesEdit(this, "edAVAILABLE_METRO");
    edAVAILABLE_BUS_TO_METRO = NewMinutesEdit(this, "edAVAILABLE_BUS_TO_METRO");
    laZone = new QLabel(QStringLiteral("Вид территориальной зоны "), this);
    laZone->setObjectName(QStringLiteral("laZone"));
    tvZone_IDS = checkTree(this, "tvZone_IDS", 90);
    tvZone_IDS->setMaximumHeight(110);

    // The bindings name each chooser's Available list, but the row holds its Box. Alias ties the
    // two together in m_rows.
    m_rows.Add(this, QStringLiteral("Регион:"), {cbRegion_Id});
    m_rows.Add(this, QStringLiteral("Район региона:"), {SubRegions.Box});
    m_rows.Alias(SubRegions.Available, SubRegions.Box);
    m_rows.Add(this, QStringLiteral("Город:"), {cbCity_Id});
    m_rows.Add(this, QStringLiteral("Населенный пункт:"), {Localities.Box});
    m_rows.Alias(Localities.Available, Localities.Box);
    m_rows.Add(this, QStringLiteral("Местоположение:"), {SG_GEO, btGetGeoCoordinates, laNoCoords});
    m_rows.Add(this, QString(), {SG_SHOW_GEO, btShowOnMap});
    m_rows.Add(this, QStringLiteral("Район города:"), {tvDistrict_IDS});
    m_rows.Add(this, QStringLiteral("Метро:"), {Metro.Box});
    m_rows.Add(this, QStringLiteral("Предпочтительные улицы:"), {Streets.Box});
    m_rows.Add(this, QStringLiteral("Микрорайон:"), {MicroDistricts.Box});
    m_rows.Add(this, QStringLiteral("Номер дома:"), {cbBuilding_Num});
    // The label must be taken after its row exists, because StreetsChanged enables and disables it
    // together with the combo.
    laBuilding_Num = m_rows.LabelOf(cbBuilding_Num);
    m_rows.Add(this, QStringLiteral("Жилой комплекс:"), {LiveComplexes.Box});
    m_rows.Add(this, QStringLiteral("Коммерческий комплекс:"), {TradeCenters.Box});
    m_rows.Add(this, QStringLiteral("Гаражный кооператив:"), {Cooperatives.Box});
    // Six choosers are aliased in one loop; sub-regions and localities were aliased right after
    // their own rows.
    for (TDemandChooser* c : {&Metro, &Streets, &MicroDistricts, &LiveComplexes, &TradeCenters, &Cooperatives}) {
        m_rows.Alias(c->Available, c->Box);
    }
    m_rows.Add(this, QStringLiteral("Комментарий к адресу:"), {edaddress_note});
    m_rows.Add(this, QStringLiteral("Первая линия:"), {cbFIRST_LINE_WANT_ID});
    m_rows.Add(this, QString(), {laAvailability});
    m_rows.Add(this, QStringLiteral("От остановки не более:"), {edAVAILABLE_BUS, new QLabel(QStringLiteral("мин."), this)});
    m_rows.Add(this, QStringLiteral("От метро не более:"), {edAVAILABLE_METRO, new QLabel(QStringLiteral("мин."), this)});
    m_rows.Add(this, QStringLiteral("Транспортом до метро не более:"),
               {edAVAILABLE_BUS_TO_METRO, new QLabel(QStringLiteral("мин."), this)});
    m_rows.Add(this, QString(), {laZone});
    m_rows.Add(this, QString(), {tvZone_IDS});

    // AlignLabels runs once, after every row has been added.
    m_rows.AlignLabels();

    // The filter feeds the focus events of these two boxes to eventFilter, which runs the enter
    // and exit checks.
    for (QComboBox* box : {cbRegion_Id, cbCity_Id})
        box->installEventFilter(this);
    // Both map buttons go through EditingServices, and each does nothing when that service is not
    // set.
    connect(btGetGeoCoordinates, &QPushButton::clicked, this, &TfrDemandLocation::btGetGeoCoordinatesClick);
    connect(btShowOnMap, &QPushButton::clicked, this, &TfrDemandLocation::btShowOnMapClick);
}

// Builds one chooser: a Box holding the Available list, Add ("->") and Remove ("<-") buttons
// between stretches, and the Chosen list. Object names are formed as "pn",
// "lv"+"Available"/"Chosen" and "bt"+"Add"/"Remove" around name.
TDemandChooser TfrDemandLocation::makeChooser(const char* name, QLineEdit* filter) {
    TDemandChooser c;
    c.Box = new QWidget(this);
    c.Box->setObjectName(QStringLiteral("pn") + QLatin1String(name));
    c.Available = new QListView(c.Box);
    c.Available->setObjectName(QStringLiteral("lv") + QLatin1String(name) + QStringLiteral("Available"));
    c.Chosen = new QListView(c.Box);
    c.Chosen->setObjectName(QStringLiteral("lv") + QLatin1String(name) + QStringLiteral("Chosen"));
    c.Add = new QPushButton(QStringLiteral("->"), c.Box);
    c.Add->setObjectName(QStringLiteral("bt") + QLatin1String(name) + QStringLiteral("Add"));
    c.Remove = new QPushButton(QStringLiteral("<-"), c.Box);
    c.Remove->setObjectName(QStringLiteral("bt") + QLatin1String(name) + QStringLiteral("Remove"));
    // Both lists and the buttons between them fit beside the row labels of an editor at its
    // first-start size.
    const double scale = ScaleOf(this);
    // The minimum width scales with the editor, and the heights do not. For example, scale 1.5
    // gives lists at least 150 wide and 90 to 110 tall.
    for (QListView* list : {c.Available, c.Chosen}) {
        list->setMinimumSize(int(100 * scale), 90);
        list->setMaximumHeight(110);
    }
    c.Filter = filter;
    auto* grid = new QGridLayout(c.Box);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // A filter edit is moved into the Box and takes row 0, column 0. The lists and buttons then
    // move down to row 1.
    if (filter) {
        filter->setParent(c.Box);
        grid->addWidget(filter, 0, 0);
        row = 1;
    }
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(c.Add);
    buttons->addWidget(c.Remove);
    buttons->addStretch(1);
    grid->addWidget(c.Available, row, 0);
    grid->addLayout(buttons, row, 1);
    grid->addWidget(c.Chosen, row, 2);
    return c;
}

TEditDataEstate& TfrDemandLocation::data() const {
    // Dereferences the editor's edit data without a check. eventFilter tests both before calling
    // code that reaches here while a window is closing.
    return *EstateEditor()->EstateEditData();
}

TDualListParam* TfrDemandLocation::Chooser(const QString& field) const {
    // Returns nullptr when no control is bound to field or when that control is not a dual list.
    return paramOf(data().FindByField(field));
}

QList<TLocationBinding> TfrDemandLocation::Bindings() const {
    using RS = TReferenceStrings;
    const TKinds all = kAllKinds;
    const TKinds hgl = kHousesD | kGaragesD | kLandD;
    // Each chooser entry names its Available list as the control. hgl limits the sub-region and
    // locality mask to house, garage and land demands.
    TLocationBinding sub{SubRegions.Available, "SUBREGION_IDS", &RS::FillSubregions, false, 0, hgl, all};
    TLocationBinding loc{Localities.Available, "LOCATION_IDS", {}, false, 0, hgl, all};
    TLocationBinding metro{Metro.Available, "METRO_IDS", RS::Generic(RefKind::Metro), false, 0, 0, all};
    TLocationBinding street{Streets.Available, "STREET_IDS", RS::Generic(RefKind::Streets), false, 0, all, all};
    TLocationBinding micro{MicroDistricts.Available, "MICRO_DISTRICT_IDS", RS::Generic(RefKind::MicroDistricts),
                           false, 0, 0, all};
    TLocationBinding live{LiveComplexes.Available, "LIVE_COMPLEX_IDS", RS::Generic(RefKind::LiveComplexes), false,
                          0, 0, kCommerceD | kFlatsD | kHousesD | kGaragesD};
    TLocationBinding trade{TradeCenters.Available, "TRADE_OFFICE_CENTER_IDS",
                           RS::Generic(RefKind::TradeOfficeCenters), false, 0, 0, kCommerceD};
    // Garage and land demands share the Cooperatives chooser and the COOPERATIVE_IDS field, but
    // use different fills and the masks kGaragesD and kLandD.
    TLocationBinding garage{Cooperatives.Available, "COOPERATIVE_IDS", RS::Generic(RefKind::GarageCooperatives),
                            false, 0, 0, kGaragesD};
    TLocationBinding land{Cooperatives.Available, "COOPERATIVE_IDS", RS::Generic(RefKind::LandCooperatives), false,
                          0, 0, kLandD};
    // DualList is set after construction so the aggregate initialisers above stay short. Only
    // these nine entries go through the dual-list callback in BindFields.
    for (TLocationBinding* b : {&sub, &loc, &metro, &street, &micro, &live, &trade, &garage, &land})
        b->DualList = true;
    // The list order is the binding order. The region and city combos and the nine chooser entries
    // share this single table.
    return {
        {cbRegion_Id, "REGION_ID", &RS::FillRegions, false, 0, all, all},
        sub,
        loc,
        {cbCity_Id, "CITY_ID", &RS::FillCities, false, 0, all, all},
        {SG_GEO, {}, {}, false, 0, all, all},
        {SG_SHOW_GEO, {}, {}, false, 0, 0, all},
        {tvDistrict_IDS, "DISTRICT_IDS", RS::Generic(RefKind::Districts), false, 0, all, all},
        metro,
        street,
        {cbBuilding_Num, "CORPUS", {}, true, 0, all, kCommerceD | kFlatsD},
        micro,
        live,
        trade,
        garage,
        land,
        {edaddress_note, "ADDRESS_NOTE", {}, false, 0, 0, all},
        {cbFIRST_LINE_WANT_ID, "FIRST_LINE_WANT_ID", RS::Generic(refkind::Requirement), false, 0, 0, kCommerceD},
        {edAVAILABLE_BUS, "AVAILABLE_BUS", {}, false, dcfNonNegative, 0, kCommerceD | kFlatsD | kHousesD | kLandD},
        {edAVAILABLE_METRO, "AVAILABLE_METRO", {}, true, dcfNonNegative, 0, kCommerceD | kFlatsD | kHousesD},
        {edAVAILABLE_BUS_TO_METRO, "AVAILABLE_BUS_TO_METRO", {}, true, dcfNonNegative, 0,
         kCommerceD | kFlatsD | kHousesD},
        {laAvailability, {}, {}, false, 0, 0, kCommerceD | kFlatsD | kHousesD | kLandD},
        {tvZone_IDS, "ZONE_IDS", RS::Generic(refkind::Zone), false, 0, 0, kCommerceD},
        {laZone, {}, {}, false, 0, 0, kCommerceD},
    };
}

void TfrDemandLocation::BindFields() {
    TEditDataEstate& d = data();
    const QList<TLocationBinding> table = Bindings();
    // BindLocationTable calls this lambda for the dual-list entries. It receives the binding and
    // its caption.
    BindLocationTable(d, GetDataClass(), table, m_rows, [&](const TLocationBinding& b, const QString& caption) {
        TDemandChooser* chooser = nullptr;
        // The chooser is found by matching its Available list to the binding's control. Because
        // garage and land share Cooperatives, both resolve to the same chooser.
        for (TDemandChooser* c : {&SubRegions, &Localities, &Metro, &Streets, &MicroDistricts, &LiveComplexes,
                                  &TradeCenters, &Cooperatives})
            if (c->Available == b.Control)
                chooser = c;
        TDVDualList::TChangeEvent change;
        QString prompt;
        // Only sub-regions, localities and streets get a change handler. The street handler is
        // attached only for commerce and flat demands, the kinds that have a building number.
        if (chooser == &SubRegions)
            change = [this](TDualListParam*) { SubRegionsChanged(); };
        else if (chooser == &Localities) {
            change = [this](TDualListParam*) { LocalitiesChanged(); };
            prompt = QStringLiteral("Введите населенный пункт ...");
        } else if (chooser == &Streets) {
            if (isKind(kCommerceD | kFlatsD))
                change = [this](TDualListParam*) { StreetsChanged(); };
            prompt = QStringLiteral("Введите улицу ...");
        }
        // The field is shown when the binding's Shown mask contains the editor's data class. The
        // chooser's filter edit and the prompt text go along with it.
        d.AddDualListField(chooser->Available, chooser->Chosen, chooser->Add, chooser->Remove, change, b.Field,
                           caption, b.Fill, HasKind(b.Shown, GetDataClass()), b.Flags, b.Clear, chooser->Filter,
                           prompt);
    });
}

void TfrDemandLocation::AddNavigatorNodes() {
    TScrollNavigator* navigator = EstateEditor()->ScrollNavigator();
    // Every demand kind gets one group for the frame. Commerce demands also get subgroups at the
    // availability and zone labels.
    QTreeWidgetItem* node = navigator->AddGroup(GroupContainer());
    if (GetDataClass() == DC_COMMERCE_DEMAND) {
        navigator->AddSubGroup(node, laAvailability);
        navigator->AddSubGroup(node, laZone);
    }
}

void TfrDemandLocation::refillLocalities() {
    // Does nothing without a LOCATION_IDS control. With no sub-region chooser the filter is an
    // empty string; otherwise it is the chosen sub-region ids.
    TDVControl* c = data().FindByField(QStringLiteral("LOCATION_IDS"));
    TDualListParam* sub = Chooser(QStringLiteral("SUBREGION_IDS"));
    if (!c)
        return;
    c->FillLookupFiltered(data().CityKey, data().LookupMode, &TReferenceStrings::FillLocations,
                          sub ? sub->GetSelectedIds() : QString());
}

void TfrDemandLocation::AfterLookups() {
    // Localities are refilled once the lookups are filled, because their filter depends on the
    // sub-regions just loaded.
    refillLocalities();
}

void TfrDemandLocation::AfterLoad(TEditDataSet& record) {
    // The region can be changed only on a new record.
    cbRegion_Id->setEnabled(data().IsNew);
    refillLocalities();
    if (isKind(kCommerceD | kFlatsD)) {
        // StreetsChanged runs first, so the building list is filled for the loaded street before
        // the saved text is put into the combo.
        StreetsChanged();
        const QString number = record.Text(QStringLiteral("BUILDING_NUM"));
        const QSignalBlocker quiet(cbBuilding_Num);
        cbBuilding_Num->setCurrentIndex(-1);
        // BUILDING_NUM "0" is shown as nothing, and CORPUS is appended. For example, "12" and "А"
        // give "12А", while "0" and "" give an empty box.
        cbBuilding_Num->setEditText((number == u"0" ? QString() : number) + record.Text(QStringLiteral("CORPUS")));
        // Signals are blocked and Modified is reset, so loading does not count as an edit.
        if (TDVControl* c = data().FindByControl(cbBuilding_Num))
            c->SetModified(false);
    }
    m_geoText = record.Text(QStringLiteral("GEO_COORDINATES"));
    // These ids become the baselines the exit handlers compare against. Without them, the first
    // focus-out would see a change from 0.
    m_entryRegion = int(data().GetComboId(cbRegion_Id));
    m_entryCity = int(data().GetComboId(cbCity_Id));
}

void TfrDemandLocation::UpdateControls() {
    TEditDataEstate& d = data();
    if (TDVControl* districts = d.FindByControl(tvDistrict_IDS)) {
        // A tree with no model counts as having no districts. SetControlVisible receives the
        // negation of the enabled state.
        const bool any = tvDistrict_IDS->model() && tvDistrict_IDS->model()->rowCount() > 0;
        districts->SetEnabled(any);
        d.SetControlVisible(tvDistrict_IDS, !any);
    }
    // Each chooser is enabled only while its available list has entries. Fields without a
    // dual-list control are skipped.
    for (const char* field : {"STREET_IDS", "METRO_IDS", "MICRO_DISTRICT_IDS", "LIVE_COMPLEX_IDS",
                              "TRADE_OFFICE_CENTER_IDS", "COOPERATIVE_IDS"}) {
        TDualListParam* p = Chooser(QLatin1String(field));
        if (!p)
            continue;
        const bool enabled = p->GetAvailableCount() > 0;
        p->SetEnabled(enabled);
        d.SetControlVisible(p->Available().Tree(), !enabled);
    }
    if (isKind(kCommerceD | kFlatsD)) {
        TDualListParam* streets = Chooser(QStringLiteral("STREET_IDS"));
        // For commerce and flat demands, the building number's visibility is set from whether any
        // street is available.
        d.SetControlVisible(cbBuilding_Num, !(streets && streets->GetAvailableCount() > 0));
    }
    if (isKind(kCommerceD | kFlatsD | kHousesD)) {
        TDualListParam* metro = Chooser(QStringLiteral("METRO_IDS"));
        // The two metro minute fields, and their row labels, are enabled together with the metro
        // chooser.
        const bool enabled = metro && metro->GetEnabled();
        for (QWidget* w : {static_cast<QWidget*>(edAVAILABLE_METRO), static_cast<QWidget*>(edAVAILABLE_BUS_TO_METRO)}) {
            w->setEnabled(enabled);
            if (QLabel* label = m_rows.LabelOf(w))
                label->setEnabled(enabled);
            d.SetControlVisible(w, !enabled);
        }
    }
    // Showing the map needs stored coordinates. The "Координаты не выбраны" label appears only
    // when there are none.
    btShowOnMap->setEnabled(!m_geoText.isEmpty());
    laNoCoords->setVisible(m_geoText.isEmpty());
}

void TfrDemandLocation::setCityDash() {
    // Sets the city binding to item 0. GetAddressText, GetMapZoom, cbCity_IdExit and BeforePost
    // all treat an index below 1 as no city chosen.
    if (TDVControl* city = data().FindByControl(cbCity_Id))
        city->SetItemIndex(0);
}

void TfrDemandLocation::StreetsChanged() {
    if (!isKind(kCommerceD | kFlatsD))
        return;
    TDualListParam* streets = Chooser(QStringLiteral("STREET_IDS"));
    // A building number needs exactly one street. With none or several, the combo and its label
    // are disabled and the list is not refilled.
    const bool one = streets && streets->GetSelectedCount() == 1;
    cbBuilding_Num->setEnabled(one);
    laBuilding_Num->setEnabled(one);
    if (!one)
        return;
    TDVControl* c = data().FindByControl(cbBuilding_Num);
    TDM* dm = TDM::instance();
    if (!c || !dm)
        return;
    const QString text = cbBuilding_Num->currentText();
    // Refills the building list through TDM::FillBuildingList for the chosen street's id in the
    // current city and lookup mode. It stops early when the binding or TDM is missing.
    c->FillLookupFiltered(
        data().CityKey, data().LookupMode,
        [dm](TFillTarget& target, TIdList* ids, int cityId, quint8 m, const QString& streetId) {
            dm->FillBuildingList(target, ids, cityId, m, streetId);
        },
        streets->GetSelectedIds());
    // A refill can replace what the user typed. For example, "5" typed before choosing a street is
    // restored with signals blocked, so no change event fires.
    if (cbBuilding_Num->currentText() != text) {
        const QSignalBlocker quiet(cbBuilding_Num);
        cbBuilding_Num->setEditText(text);
    }
}

void TfrDemandLocation::SubRegionsChanged() {
    TDualListParam* sub = Chooser(QStringLiteral("SUBREGION_IDS"));
    // Choosing any sub-region moves the city to item 0. The city references are then checked,
    // localities refilled for the new sub-regions and all controls refreshed, in that order.
    if (sub && sub->GetSelectedCount() > 0)
        setCityDash();
    EstateEditor()->CheckCityReferences(cbRegion_Id, cbCity_Id);
    refillLocalities();
    EstateEditor()->RefreshControls();
}

void TfrDemandLocation::LocalitiesChanged() {
    TDualListParam* localities = Chooser(QStringLiteral("LOCATION_IDS"));
    TDualListParam* sub = Chooser(QStringLiteral("SUBREGION_IDS"));
    if (localities && localities->GetSelectedCount() > 0) {
        setCityDash();
        if (sub) {
            const int region = TReferenceStrings::RegionOf(data().CityKey);
            QStringList chosen = sub->GetSelectedIds().split(u'|', Qt::SkipEmptyParts);
            const QStringList before = chosen;
            // For each chosen locality, its rfEXTRA_2 reference value is taken as a sub-region id,
            // and non-zero ids not yet chosen are appended. For example, sub-regions "3" and
            // localities whose values are 3 and 4 give "3|4".
            for (const QString& id : localities->GetSelectedIds().split(u'|', Qt::SkipEmptyParts)) {
                const qint64 subRegion = References().GetValueInt(region, RefKind::Localities, id.toLongLong(),
                                                                   rfEXTRA_2);
                if (subRegion != 0 && !chosen.contains(QString::number(subRegion)))
                    chosen << QString::number(subRegion);
            }
            // The sub-region field is written only when the list grew, so an unchanged selection
            // sets no value.
            if (chosen != before)
                if (TDVControl* c = data().FindByField(QStringLiteral("SUBREGION_IDS")))
                    c->SetValue(chosen.join(u'|'));
        }
    }
    EstateEditor()->CheckCityReferences(cbRegion_Id, cbCity_Id);
    EstateEditor()->RefreshControls();
}

void TfrDemandLocation::cbRegion_IdEnter() {
    // Records the region on focus-in as the value to compare against, or to return to, on
    // focus-out.
    m_entryRegion = int(data().GetComboId(cbRegion_Id));
}

void TfrDemandLocation::cbRegion_IdExit() {
    const int region = int(data().GetComboId(cbRegion_Id));
    // Leaving the box without a change does nothing.
    if (region == m_entryRegion)
        return;
    // An accepted change refreshes the controls and becomes the new baseline. A rejected one puts
    // the entry region back with InternalSetId.
    if (EstateEditor()->CheckCityReferences(cbRegion_Id, cbCity_Id)) {
        EstateEditor()->RefreshControls();
        m_entryRegion = region;
    } else if (TDVControl* c = data().FindByControl(cbRegion_Id)) {
        c->InternalSetId(m_entryRegion);
    }
}

void TfrDemandLocation::cbCity_IdEnter() {
    m_entryCity = int(data().GetComboId(cbCity_Id));
}

void TfrDemandLocation::cbCity_IdExit() {
    const int city = int(data().GetComboId(cbCity_Id));
    if (city == m_entryCity)
        return;
    // Choosing a real city (index above 0) clears the chosen sub-regions and localities before the
    // references are checked.
    if (cbCity_Id->currentIndex() > 0)
        for (const char* field : {"SUBREGION_IDS", "LOCATION_IDS"})
            if (TDualListParam* p = Chooser(QLatin1String(field)))
                p->ClearSelected();
    // The same accept-or-revert rule as for the region applies, with the city entered at focus-in
    // as the value to restore.
    if (EstateEditor()->CheckCityReferences(cbRegion_Id, cbCity_Id)) {
        EstateEditor()->RefreshControls();
        m_entryCity = city;
    } else if (TDVControl* c = data().FindByControl(cbCity_Id)) {
        c->InternalSetId(m_entryCity);
    }
}

bool TfrDemandLocation::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A window being closed takes the focus from its boxes after its edit data went.
    if (!EstateEditor() || !EstateEditor()->EstateEditData())
        return TEditFrameEstate::eventFilter(watched, event);
    // Focus moves caused by a popup, such as a combo's own drop-down list, are ignored, so opening
    // the list does not count as leaving the box. The event always goes on to the base filter.
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut) &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == cbRegion_Id)
            type == QEvent::FocusIn ? cbRegion_IdEnter() : cbRegion_IdExit();
        else if (watched == cbCity_Id)
            type == QEvent::FocusIn ? cbCity_IdEnter() : cbCity_IdExit();
    }
    return TEditFrameEstate::eventFilter(watched, event);
}

void TfrDemandLocation::showEvent(QShowEvent* event) {
    TEditFrameEstate::showEvent(event);
    // The scale comes from the TDVForm window and defaults to 1.0. For example, 1.25 gives
    // lround(22.5) = 23 pixels.
    double scale = 1.0;
    if (auto* form = qobject_cast<TDVForm*>(window()))
        scale = form->ScaleFactor();
    // The Part's 18 pixels are the least; the font decides when it needs more.
    for (QLineEdit* edit : {edFilterLocation, edFilterStreet})
        edit->setMinimumHeight(int(std::lround(18 * scale)));
}

// --- The map -------------------------------------------------------------------------------------

QString TfrDemandLocation::GetAddressText() const {
    // Builds "region[, sub-region], place". The sub-region is added only when exactly one is
    // chosen. The place is the single chosen locality when no city is set, and otherwise the city
    // combo's text.
    QString text = cbRegion_Id->currentText().trimmed();
    TDualListParam* sub = Chooser(QStringLiteral("SUBREGION_IDS"));
    if (sub && sub->GetSelectedCount() == 1)
        text += QStringLiteral(", ") + sub->GetSelectedCaptions();
    TDualListParam* localities = Chooser(QStringLiteral("LOCATION_IDS"));
    if (cbCity_Id->currentIndex() < 1 && localities && localities->GetSelectedCount() == 1)
        text += QStringLiteral(", ") + localities->GetSelectedCaptions();
    else
        text += QStringLiteral(", ") + cbCity_Id->currentText().trimmed();
    return text;
}

// Zoom 12 for exactly one locality, 10 when a city is chosen, and 7 otherwise. The single locality
// takes precedence even when a city is set.
int TfrDemandLocation::GetMapZoom() const {
    TDualListParam* localities = Chooser(QStringLiteral("LOCATION_IDS"));
    if (localities && localities->GetSelectedCount() == 1)
        return 12;
    if (cbCity_Id->currentIndex() > 0)
        return 10;
    return 7;
}

TMapPlace TfrDemandLocation::place() const {
    TMapPlace p;
    QList<TGeoRect> rects;
    // Text that ParseMapArea rejects gives a place with no rectangles.
    if (!m_geoText.isEmpty() && ParseMapArea(m_geoText, rects))
        p.Rects = rects;
    return p;
}

// Does nothing without a map service or when the user cancels. The map opens on the stored area,
// the address text and the zoom from GetMapZoom.
void TfrDemandLocation::btGetGeoCoordinatesClick() {
    const auto& select = EditingServices().SelectOnMap;
    if (!select)
        return;
    TMapPlace chosen = place();
    if (!select(window(), QStringLiteral("Выбрать область"), GetAddressText(), QString(), 2, GetMapZoom(), chosen))
        return;
    // What comes back is stored only when it is an area the lists can search.
    if (chosen.Rects.size() > 5)
        return;
    for (const TGeoRect& r : chosen.Rects)
        if (!rectInRange(r))
            return;
    // m_geoModified marks the area as changed, and UpdateControls updates the map button and the
    // "no coordinates" label.
    m_geoText = geoTextOf(chosen.Rects);
    m_geoModified = true;
    UpdateControls();
}

void TfrDemandLocation::btShowOnMapClick() {
    // Shows the stored area with the same address and zoom as the chooser. Nothing happens without
    // the service.
    if (const auto& show = EditingServices().ShowOnMap)
        show(window(), QStringLiteral("Область на карте"), GetAddressText(), QString(), 2, GetMapZoom(), place());
}

// --- Saving --------------------------------------------------------------------------------------

bool TfrDemandLocation::Validate(bool, quint8) {
    // The warn-if-empty flag on the districts is added only while a city is chosen, and cleared
    // otherwise. Validation never fails here.
    if (cbCity_Id->currentIndex() > 0)
        AddBindingFlags(data(), tvDistrict_IDS, dcfWarnIfEmpty);
    else if (TDVControl* c = data().FindByControl(tvDistrict_IDS))
        c->Flags &= quint8(~dcfWarnIfEmpty);
    return true;
}

bool TfrDemandLocation::BeforePost() {
    TEditDataSet& ds = *data().DataSet;
    // With no city, MASTER_CITY_IDS holds the distinct non-zero rfEXTRA_3 values of the chosen
    // localities. For example, localities "10|11" that both carry 7 give "7". With a city, it
    // holds that CITY_ID.
    if (cbCity_Id->currentIndex() < 1) {
        const int region = TReferenceStrings::RegionOf(data().CityKey);
        QStringList masters;
        for (const QString& id : ds.Text(QStringLiteral("LOCATION_IDS")).split(u'|', Qt::SkipEmptyParts)) {
            const qint64 master = References().GetValueInt(region, RefKind::Localities, id.toLongLong(), rfEXTRA_3);
            if (master != 0 && !masters.contains(QString::number(master)))
                masters << QString::number(master);
        }
        ds.Set(QStringLiteral("MASTER_CITY_IDS"), masters.join(u'|'));
    } else {
        ds.Set(QStringLiteral("MASTER_CITY_IDS"), QString::number(ds.Int(QStringLiteral("CITY_ID"))));
    }
    if (isKind(kCommerceD | kFlatsD)) {
        // A disabled building combo is emptied first, so text left from an earlier single street
        // is not saved.
        if (!cbBuilding_Num->isEnabled()) {
            const QSignalBlocker quiet(cbBuilding_Num);
            cbBuilding_Num->setCurrentIndex(-1);
            cbBuilding_Num->setEditText(QString());
        }
        int number = 0;
        QString corpus;
        // The trimmed text is split into a number and the remaining corpus text, which are written
        // to BUILDING_NUM and CORPUS.
        SplitNumberAndText(cbBuilding_Num->currentText().trimmed(), number, corpus);
        ds.Set(QStringLiteral("BUILDING_NUM"), number);
        ds.Set(QStringLiteral("CORPUS"), corpus);
    }
    // The coordinates are written on every post, whether or not the map area changed.
    ds.Set(QStringLiteral("GEO_COORDINATES"), m_geoText);
    return true;
}

// --- The small frame -------------------------------------------------------------------------------

TfrDemandLocationSmall::TfrDemandLocationSmall(QWidget* panel, qint64 id, DataClass dataClass,
                                               fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    // The small frame creates its widgets in the same way as the full frame, without choosers, map
    // or region and city boxes.
    setObjectName(QStringLiteral("frDemandLocationSmall"));
    edADDRESS_NOTE = new QLineEdit(this);
    edADDRESS_NOTE->setObjectName(QStringLiteral("edADDRESS_NOTE"));
    edADDRESS_NOTE->setMinimumWidth(300);
    cbFIRST_LINE_WANT_ID = new TLocationComboBox(this, QStringLiteral("cbFIRST_LINE_WANT_ID"), false);
    tvDistrict_IDS = checkTree(this, "tvDistrict_IDS", 120);
    tvDistrict_IDS->setMaximumHeight(160);
    cbSEASCAPE_WANT_ID = new TLocationComboBox(this, QStringLiteral("cbSEASCAPE_WANT_ID"), false);
    cbFIRST_COAST_LINE_WANT_ID = new TLocationComboBox(this, QStringLiteral("cbFIRST_COAST_LINE_WANT_ID"), false);
    for (TLocationComboBox* box : {cbFIRST_LINE_WANT_ID, cbSEASCAPE_WANT_ID, cbFIRST_COAST_LINE_WANT_ID})
        box->setMinimumContentsLength(12);
    edAVAILABLE_SEA = NewMinutesEdit(this, "edAVAILABLE_SEA");
    edAVAILABLE_SHOP = NewMinutesEdit(this, "edAVAILABLE_SHOP");
    edAVAILABLE_CAFE = NewMinutesEdit(this, "edAVAILABLE_CAFE");
    edAVAILABLE_CAR_SEA = NewMinutesEdit(this, "edAVAILABLE_CAR_SEA");
    edAVAILABLE_CAR_AIRPORT = NewMinutesEdit(this, "edAVAILABLE_CAR_AIRPORT");
    edAVAILABLE_CAR_SHOP = NewMinutesEdit(this, "edAVAILABLE_CAR_SHOP");
    edAVAILABLE_CAR_CAFE = NewMinutesEdit(this, "edAVAILABLE_CAR_CAFE");

    // Each minutes row is the edit followed by a "мин." label.
    auto minutes = [this](const QString& caption, TSpinEdit* edit) {
        m_rows.Add(this, caption, {edit, new QLabel(QStringLiteral("мин."), this)});
    };
    m_rows.Add(this, QStringLiteral("Адрес:"), {edADDRESS_NOTE});
    m_rows.Add(this, QStringLiteral("Первая линия:"), {cbFIRST_LINE_WANT_ID});
    // The district tree is placed under the "Город:" caption.
    m_rows.Add(this, QStringLiteral("Город:"), {tvDistrict_IDS});
    m_rows.Add(this, QStringLiteral("Вид на море:"), {cbSEASCAPE_WANT_ID});
    m_rows.Add(this, QStringLiteral("Первая береговая линия:"), {cbFIRST_COAST_LINE_WANT_ID});
    auto* walking = new QLabel(QStringLiteral("Шаговая доступность "), this);
    // The two heading labels get object names so that Bindings can find them again with findChild.
    walking->setObjectName(QStringLiteral("laWalking"));
    m_rows.Add(this, QString(), {walking});
    minutes(QStringLiteral("От моря не более:"), edAVAILABLE_SEA);
    minutes(QStringLiteral("От магазинов не более:"), edAVAILABLE_SHOP);
    minutes(QStringLiteral("От ресторанов не более:"), edAVAILABLE_CAFE);
    auto* car = new QLabel(QStringLiteral("Транспортная доступность (на автомобиле)"), this);
    car->setObjectName(QStringLiteral("laCar"));
    m_rows.Add(this, QString(), {car});
    minutes(QStringLiteral("От моря не более:"), edAVAILABLE_CAR_SEA);
    minutes(QStringLiteral("От аэропорта не более:"), edAVAILABLE_CAR_AIRPORT);
    minutes(QStringLiteral("От магазинов не более:"), edAVAILABLE_CAR_SHOP);
    minutes(QStringLiteral("От ресторанов не более:"), edAVAILABLE_CAR_CAFE);
    m_rows.AlignLabels();
}

QList<TLocationBinding> TfrDemandLocationSmall::Bindings() const {
    const TKinds all = kAllKinds;
    // notGarages covers every demand kind except garages. Three combos share the same yes/no fill.
    const TKinds notGarages = kDemands & ~kGaragesD;
    const TFillProc yesNo = TReferenceStrings::Generic(refkind::Requirement);
    return {
        {tvDistrict_IDS, "DISTRICT_IDS", TReferenceStrings::Generic(RefKind::Districts), false, 0, all, all},
        {edADDRESS_NOTE, "ADDRESS_NOTE", {}, false, 0, all, all},
        {cbFIRST_LINE_WANT_ID, "FIRST_LINE_WANT_ID", yesNo, false, 0, all, kCommerceD},
        {cbSEASCAPE_WANT_ID, "SEASCAPE_WANT_ID", yesNo, false, 0, all, kCommerceD},
        {cbFIRST_COAST_LINE_WANT_ID, "FIRST_COAST_LINE_WANT_ID", yesNo, false, 0, all, notGarages},
        {edAVAILABLE_SEA, "AVAILABLE_SEA", {}, false, dcfNonNegative, all, notGarages},
        {edAVAILABLE_SHOP, "AVAILABLE_SHOP", {}, false, dcfNonNegative, all, notGarages},
        {edAVAILABLE_CAFE, "AVAILABLE_CAFE", {}, false, dcfNonNegative, all, notGarages},
        {edAVAILABLE_CAR_SEA, "AVAILABLE_CAR_SEA", {}, false, dcfNonNegative, all, notGarages},
        {edAVAILABLE_CAR_AIRPORT, "AVAILABLE_CAR_AIRPORT", {}, false, dcfNonNegative, all, notGarages},
        {edAVAILABLE_CAR_SHOP, "AVAILABLE_CAR_SHOP", {}, false, dcfNonNegative, all, notGarages},
        {edAVAILABLE_CAR_CAFE, "AVAILABLE_CAR_CAFE", {}, false, dcfNonNegative, all, notGarages},
        {findChild<QLabel*>(QStringLiteral("laWalking")), {}, {}, false, 0, all, notGarages},
        {findChild<QLabel*>(QStringLiteral("laCar")), {}, {}, false, 0, all, notGarages},
    };
}

void TfrDemandLocationSmall::BindFields() {
    // No dual-list callback is passed, because this frame has no choosers.
    BindLocationTable(*EstateEditor()->EstateEditData(), GetDataClass(), Bindings(), m_rows);
}

void TfrDemandLocationSmall::AddNavigatorNodes() {
    // One navigator group for the frame, with no subgroups.
    EstateEditor()->ScrollNavigator()->AddGroup(GroupContainer());
}

bool TfrDemandLocationSmall::Validate(bool, quint8) {
    // Unlike the full frame, the district warning is added on every validation, and validation
    // never fails.
    AddBindingFlags(*EstateEditor()->EstateEditData(), tvDistrict_IDS, dcfWarnIfEmpty);
    return true;
}
