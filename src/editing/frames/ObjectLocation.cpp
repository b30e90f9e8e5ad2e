/*
 * Builds and drives the address frame of an estate editor: a cascade of region, sub-region,
 * locality, city, street and building boxes, plus district, metro, complexes, cooperative, map
 * links, walking times and a zone tree. The constructor lays out labelled lines in m_rows and then
 * reorders the tab chain by kind. Bindings lists the field and reference fill for each control per
 * kind, and BindFields passes that list to BindLocationTable. The event filter turns focus changes
 * into Enter and Exit handlers: Enter records the current value and Exit compares against it
 * before cascading or rolling back. Key releases drive type-ahead refills, AfterLoad restores
 * free-typed names, and BeforePost writes names, the building number and coordinates back to the
 * data set.
 */
#include "editing/frames/ObjectLocation.h"

#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/data/ReferenceStrings.h"
#include "core/fieldtexts/FieldTexts.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditingServices.h"
#include "editing/base/EstateEditor.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/frames/DistrictListDelegate.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/filterdialogs/EstateConditions.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {

// The street-panorama service of the "Просмотр улиц" link.
const QString kStreetViewHost = QStringLiteral("www.google.com");

// These are single-kind bits. The tables below OR them together to name the kinds an entry applies
// to.
constexpr TKinds kCommerce = KindBit(DC_COMMERCE);
constexpr TKinds kFlats = KindBit(DC_FLAT);
constexpr TKinds kHouses = KindBit(DC_HOUSE);
constexpr TKinds kGarages = KindBit(DC_GARAGE);
constexpr TKinds kLand = KindBit(DC_LAND);

QLabel* unitLabel(QWidget* parent, const QString& text) {
    return new QLabel(text, parent);
}

} // namespace

TfrObjectLocation::TfrObjectLocation(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    setObjectName(QStringLiteral("frObjectLocation"));
    cbRegion_Id = new TLocationComboBox(this, QStringLiteral("cbRegion_Id"), false);
    cbSubRegion_Id = new TLocationComboBox(this, QStringLiteral("cbSubRegion_Id"), false);
    cbLOCATION_ID = new TLocationComboBox(this, QStringLiteral("cbLOCATION_ID"), true);
    cbCity_Id = new TLocationComboBox(this, QStringLiteral("cbCity_Id"), false);
    cbStreet_Id = new TLocationComboBox(this, QStringLiteral("cbStreet_Id"), true);
    cbBuilding_Num = new TLocationComboBox(this, QStringLiteral("cbBuilding_Num"), true);
    cbBuilding_Num->setMinimumContentsLength(8);
    // Two boxes share the sub-region's line.
    cbSubRegion_Id->setMinimumContentsLength(14);
    cbLOCATION_ID->setMinimumContentsLength(14);
    laShowOnMap = new QLabel(QStringLiteral("<a href=\"#\">Посмотреть на карте</a>"), this);
    laShowOnMap->setObjectName(QStringLiteral("laShowOnMap"));
    laShowStreetView = new QLabel(QStringLiteral("<a href=\"#\">Просмотр улиц</a>"), this);
    laShowStreetView->setObjectName(QStringLiteral("laShowStreetView"));
    for (QLabel* link : {laShowOnMap, laShowStreetView}) {
        // The links are anchors that cannot be interacted with, so a single click does nothing. A
        // double click reaches the event filter, which runs the link's action.
        link->setTextInteractionFlags(Qt::NoTextInteraction);
        link->setCursor(Qt::PointingHandCursor);
        link->setToolTip(QStringLiteral("Двойной щелчок"));
        link->installEventFilter(this);
    }
    ckFirst_Line = new QCheckBox(QStringLiteral("Первая линия"), this);
    ckFirst_Line->setObjectName(QStringLiteral("ckFirst_Line"));
    edOFFICE_NUM = new QLineEdit(this);
    edOFFICE_NUM->setObjectName(QStringLiteral("edOFFICE_NUM"));
    edFLAT_NUM_DOC = new QLineEdit(this);
    edFLAT_NUM_DOC->setObjectName(QStringLiteral("edFLAT_NUM_DOC"));
    laGEO = new QLabel(this);
    laGEO->setObjectName(QStringLiteral("laGEO"));
    // laGEO stays hidden, but its row label is what the geo button and the no-coordinates label
    // share.
    laGEO->hide();
    btGetGeoCoordinates = new QPushButton(QStringLiteral("Указать на карте"), this);
    btGetGeoCoordinates->setObjectName(QStringLiteral("btGetGeoCoordinates"));
    laNoCoords = new QLabel(QStringLiteral("Координаты не указаны"), this);
    laNoCoords->setObjectName(QStringLiteral("laNoCoords"));
    cbDistrict_Id = new TLocationComboBox(this, QStringLiteral("cbDistrict_Id"), false);
    DistrictDelegate = TDistrictListDelegate::Install(cbDistrict_Id);
    cbMETRO_ID = new TLocationComboBox(this, QStringLiteral("cbMETRO_ID"), false);
    cbMICRO_DISTRICT_ID = new TLocationComboBox(this, QStringLiteral("cbMICRO_DISTRICT_ID"), false);
    cbTRADE_OFFICE_CENTER_ID = new TLocationComboBox(this, QStringLiteral("cbTRADE_OFFICE_CENTER_ID"), false);
    cbLIVE_COMPLEX_ID = new TLocationComboBox(this, QStringLiteral("cbLIVE_COMPLEX_ID"), false);
    cbCOOPERATIVE_ID = new TLocationComboBox(this, QStringLiteral("cbCOOPERATIVE_ID"), true);
    edADDRESS_NOTE = new QLineEdit(this);
    edADDRESS_NOTE->setObjectName(QStringLiteral("edADDRESS_NOTE"));
    edADDRESS_NOTE->setMinimumWidth(300);
    edREMOTENESS_FROM_CITY = new TSpinEdit(this);
    edREMOTENESS_FROM_CITY->setObjectName(QStringLiteral("edREMOTENESS_FROM_CITY"));
    edREMOTENESS_FROM_CITY->setMinimumWidth(70);
    laAvailability = new QLabel(QStringLiteral("Шаговая доступность "), this);
    laAvailability->setObjectName(QStringLiteral("laAvailability"));
    edAVAILABLE_BUS = NewMinutesEdit(this, "edAVAILABLE_BUS");
    edAVAILABLE_METRO = NewMinutesEdit(this, "edAVAILABLE_METRO");
    edAVAILABLE_BUS_TO_METRO = NewMinutesEdit(this, "edAVAILABLE_BUS_TO_METRO");
    laZone = new QLabel(QStringLiteral("Вид территориальной зоны "), this);
    laZone->setObjectName(QStringLiteral("laZone"));
    tvZone_ID = new QTreeView(this);
    tvZone_ID->setObjectName(QStringLiteral("tvZone_ID"));
    tvZone_ID->setHeaderHidden(true);
    tvZone_ID->setMinimumSize(300, 90);
    tvZone_ID->setMaximumHeight(110);

    // FormCreate: the captions of the kind.
    const DataClass dc = GetDataClass();
    // Flats show the flat number in edOFFICE_NUM and other kinds show the office number, and the
    // cooperative caption is chosen the same way for land and garages.
    const QString officeCaption =
        dc == DC_FLAT ? QStringLiteral("Номер квартиры (сл):") : QStringLiteral("Номер офиса:");
    const QString cooperativeCaption =
        dc == DC_LAND ? QStringLiteral("Дачный кооператив:") : QStringLiteral("Гаражный кооператив:");

    m_rows.Add(this, QStringLiteral("Регион:"), {cbRegion_Id});
    auto* laLocation = new QLabel(QStringLiteral("Населенный пункт:"), this);
    // Add returns the line panel, which is kept where a later step moves lines or resizes them.
    m_rows.Add(this, QStringLiteral("Район региона:"), {cbSubRegion_Id, laLocation, cbLOCATION_ID});
    // SetLabel links the inline caption to the locality box, so LabelOf returns it when
    // UpdateControls enables or disables the box.
    m_rows.SetLabel(cbLOCATION_ID, laLocation);
    TPanel* cityLine = m_rows.Add(this, QStringLiteral("Город:"), {cbCity_Id});
    m_rows.Add(this, QStringLiteral("Улица:"), {cbStreet_Id});
    m_buildingLine = m_rows.Add(this, QStringLiteral("Номер дома:"), {cbBuilding_Num, laShowOnMap, laShowStreetView});
    m_rows.Add(this, QString(), {ckFirst_Line});
    m_rows.Add(this, officeCaption, {edOFFICE_NUM});
    m_rows.Add(this, QStringLiteral("Номер квартиры по документам (сл):"), {edFLAT_NUM_DOC});
    m_pointLine = m_rows.Add(this, QStringLiteral("Местоположение:"), {laGEO, btGetGeoCoordinates, laNoCoords});
    // The geo button borrows laGEO's row label, so enabling the button also enables the label.
    m_rows.SetLabel(btGetGeoCoordinates, m_rows.LabelOf(laGEO));
    TPanel* districtLine = m_rows.Add(this, QStringLiteral("Район города:"), {cbDistrict_Id});
    TPanel* metroLine = m_rows.Add(this, QStringLiteral("Метро:"), {cbMETRO_ID});
    m_rows.Add(this, QStringLiteral("Микрорайон:"), {cbMICRO_DISTRICT_ID});
    m_rows.Add(this, QStringLiteral("Коммерческий комплекс:"), {cbTRADE_OFFICE_CENTER_ID});
    m_rows.Add(this, QStringLiteral("Жилой комплекс:"), {cbLIVE_COMPLEX_ID});
    m_rows.Add(this, cooperativeCaption, {cbCOOPERATIVE_ID});
    m_rows.Add(this, QStringLiteral("Комментарий к адресу:"), {edADDRESS_NOTE});
    m_rows.Add(this, QStringLiteral("Удаленность от города:"),
               {edREMOTENESS_FROM_CITY, unitLabel(this, QStringLiteral("км"))});
    m_rows.Add(this, QString(), {laAvailability});
    m_rows.Add(this, QStringLiteral("От остановки:"), {edAVAILABLE_BUS, unitLabel(this, QStringLiteral("мин."))});
    auto* laBusToMetro = new QLabel(QStringLiteral("Транспортом до метро:"), this);
    m_rows.Add(this, QStringLiteral("От метро:"),
               {edAVAILABLE_METRO, unitLabel(this, QStringLiteral("мин.")), laBusToMetro, edAVAILABLE_BUS_TO_METRO,
                unitLabel(this, QStringLiteral("мин."))});
    m_rows.SetLabel(edAVAILABLE_BUS_TO_METRO, laBusToMetro);
    m_rows.Add(this, QString(), {laZone});
    m_rows.Add(this, QString(), {tvZone_ID});

    m_rows.AlignLabels();

    // FormCreate: the tab order of the kind decides the order of the rows.
    QList<TPanel*> lines;
    // Lines are collected in the order they were created, which is also their order as children.
    for (QObject* child : children())
        if (auto* line = qobject_cast<TPanel*>(child))
            lines << line;
    // moveAfter looks up the target's index after the removal. For example, [A,B,C,D] with
    // moveAfter(D,A) becomes [A,B,C] and then [A,D,B,C].
    auto moveAfter = [&lines](TPanel* line, TPanel* after) {
        lines.removeOne(line);
        lines.insert(lines.indexOf(after) + 1, line);
    };
    // Commerce moves the point line right after the building line. Houses, garages and land move
    // the district, metro and point lines, in that order, to follow the city line.
    if (dc == DC_COMMERCE) {
        moveAfter(m_pointLine, m_buildingLine);
    } else if (dc == DC_HOUSE || dc == DC_GARAGE || dc == DC_LAND) {
        moveAfter(districtLine, cityLine);
        moveAfter(metroLine, districtLine);
        moveAfter(m_pointLine, metroLine);
    }
    for (int i = 0; i < lines.size(); ++i)
        lines[i]->SetTabOrder(i);
    QWidget* previous = nullptr;
    // Only direct children of each line that accept Tab focus are chained, one after another
    // across the lines in their new order.
    for (TPanel* line : lines)
        for (QWidget* w : line->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->focusPolicy() & Qt::TabFocus) {
                if (previous)
                    QWidget::setTabOrder(previous, w);
                previous = w;
            }

    // These boxes need focus events for their Enter and Exit handlers. The office edit is filtered
    // for its focus-out.
    for (QComboBox* box : QList<QComboBox*>{cbRegion_Id, cbSubRegion_Id, cbCity_Id, cbLOCATION_ID, cbStreet_Id,
                                            cbCOOPERATIVE_ID, cbBuilding_Num})
        box->installEventFilter(this);
    edOFFICE_NUM->installEventFilter(this);
    for (TLocationComboBox* box : {cbLOCATION_ID, cbStreet_Id, cbCOOPERATIVE_ID}) {
        // The popup views are filtered too, so keys typed while a list is open can be passed on to
        // the box.
        box->view()->installEventFilter(this);
        // The list closes before the item picked in it is taken: the refill waits for the choice.
        connect(
            box, &TLocationComboBox::closedUp, this, [this, box] { TypeAheadCloseUp(box); }, Qt::QueuedConnection);
    }
    connect(btGetGeoCoordinates, &QPushButton::clicked, this, &TfrObjectLocation::btGetGeoCoordinatesClick);
}

TEditDataEstate& TfrObjectLocation::data() const {
    // This dereferences the editor's edit data without a check. The event filter returns early
    // when that data is gone.
    return *EstateEditor()->EstateEditData();
}

qint64 TfrObjectLocation::comboId(QObject* box) const {
    return data().GetComboId(box);
}

// The call does nothing when the box has no bound control. Passing modified = false uses
// InternalSetId, which is how the Exit handlers restore an entry value on rollback.
void TfrObjectLocation::setComboId(QComboBox* box, qint64 id, bool modified) {
    TDVControl* c = data().FindByControl(box);
    if (!c)
        return;
    if (modified)
        c->SetId(id);
    else
        c->InternalSetId(id);
}

int TfrObjectLocation::regionKey() const {
    const int region = int(comboId(cbRegion_Id));
    // When no region is chosen (id 0), the region is derived from the editor's city key.
    return region != 0 ? region : TReferenceStrings::RegionOf(data().CityKey);
}

int TfrObjectLocation::cityKey() const {
    return data().CityKey;
}

quint8 TfrObjectLocation::mode() const {
    return data().LookupMode;
}

QString TfrObjectLocation::localityText() const {
    return cbLOCATION_ID->currentText().trimmed();
}

QString TfrObjectLocation::buildingText() const {
    return cbBuilding_Num->currentText().trimmed();
}

QList<TLocationBinding> TfrObjectLocation::Bindings() const {
    using RS = TReferenceStrings;
    // Where two entries share a control (the office edit, the cooperative box), they differ only
    // in their last kind set, so each kind gets its own field or reference book.
    const TKinds all = kAllKinds;
    const TKinds hgl = kHouses | kGarages | kLand;
    return {
        {cbRegion_Id, "REGION_ID", &RS::FillRegions, false, 0, all, all},
        {cbSubRegion_Id, "SUBREGION_ID", &RS::FillSubregions, false, 0, hgl, all},
        {cbLOCATION_ID, "LOCATION_ID", {}, false, 0, hgl, all},
        {cbCity_Id, "CITY_ID", &RS::FillCities, false, 0, all, all},
        {cbDistrict_Id, "DISTRICT_ID", RS::Generic(RefKind::Districts), true, 0, all, all},
        {cbMETRO_ID, "METRO_ID", RS::Generic(RefKind::Metro), true, 0, 0, all},
        {cbStreet_Id, "STREET_ID", RS::Generic(RefKind::Streets), true, 0, all, all},
        {cbBuilding_Num, "CORPUS", {}, true, 0, all, all},
        {laGEO, {}, {}, false, 0, all, all},
        {edOFFICE_NUM, "OFFICE_NUM", {}, true, 0, 0, kCommerce},
        {edOFFICE_NUM, "FLAT_NUM", {}, true, 0, 0, kFlats},
        {edFLAT_NUM_DOC, "FLAT_NUM_DOC", {}, true, 0, 0, kFlats},
        {edADDRESS_NOTE, "ADDRESS_NOTE", {}, false, 0, 0, all},
        {edREMOTENESS_FROM_CITY, "REMOTENESS_FROM_CITY", {}, true, 0, kHouses | kLand, all},
        {cbMICRO_DISTRICT_ID, "MICRO_DISTRICT_ID", RS::Generic(RefKind::MicroDistricts), true, 0, 0, all},
        {cbLIVE_COMPLEX_ID, "LIVE_COMPLEX_ID", RS::Generic(RefKind::LiveComplexes), true, 0, 0,
         kCommerce | kFlats | kHouses | kGarages},
        {cbTRADE_OFFICE_CENTER_ID, "TRADE_OFFICE_CENTER_ID", RS::Generic(RefKind::TradeOfficeCenters), true, 0, 0,
         kCommerce},
        {cbCOOPERATIVE_ID, "COOPERATIVE_ID", RS::Generic(RefKind::GarageCooperatives), true, 0, all, kGarages},
        {cbCOOPERATIVE_ID, "COOPERATIVE_ID", RS::Generic(RefKind::LandCooperatives), true, 0, all, kLand},
        {ckFirst_Line, "FIRST_LINE", {}, false, 0, 0, kCommerce},
        {edAVAILABLE_BUS, "AVAILABLE_BUS", {}, false, dcfNonNegative, 0, kCommerce | kFlats | kHouses | kLand},
        {edAVAILABLE_METRO, "AVAILABLE_METRO", {}, true, dcfNonNegative, 0, kCommerce | kFlats | kHouses},
        {edAVAILABLE_BUS_TO_METRO, "AVAILABLE_BUS_TO_METRO", {}, true, dcfNonNegative, 0,
         kCommerce | kFlats | kHouses},
        {laAvailability, {}, {}, false, 0, 0, kCommerce | kFlats | kHouses | kLand},
        {tvZone_ID, "ZONE_ID", RS::Generic(refkind::Zone), false, 0, 0, kCommerce},
        {laZone, {}, {}, false, 0, 0, kCommerce},
    };
}

void TfrObjectLocation::BindFields() {
    // The zones are a one-choice tree: ZONE_ID holds one zone at most. Set before binding,
    // so that ticking a zone also unticks the other, not only draws radio buttons.
    tvZone_ID->setProperty(kOneChoiceTree, true);
    // The binder receives the same m_rows whose lines and labels the constructor built.
    BindLocationTable(data(), GetDataClass(), Bindings(), m_rows);
}

void TfrObjectLocation::AddNavigatorNodes() {
    TScrollNavigator* navigator = EstateEditor()->ScrollNavigator();
    QTreeWidgetItem* node = navigator->AddGroup(GroupContainer());
    // Only commerce adds sub-groups, for the availability and zone headings, which only that kind
    // shows.
    if (GetDataClass() == DC_COMMERCE) {
        navigator->AddSubGroup(node, laAvailability);
        navigator->AddSubGroup(node, laZone);
    }
}

void TfrObjectLocation::refillLocalities(const QString& filter) {
    TDVControl* c = data().FindByControl(cbLOCATION_ID);
    if (!c)
        return;
    // The key is the sub-region id as text. A non-null filter is appended after a QChar(1)
    // separator, so sub-region 12 with the filter "abc" gives "12", the separator, then "abc". A
    // default null filter gives just "12", but an empty non-null filter still adds the separator.
    QString key = QString::number(comboId(cbSubRegion_Id));
    if (!filter.isNull())
        key += QChar(1) + filter;
    c->FillLookupFiltered(cityKey(), mode(), &TReferenceStrings::FillLocations, key);
}

void TfrObjectLocation::refillBuildings() {
    TDVControl* c = data().FindByControl(cbBuilding_Num);
    TDM* dm = TDM::instance();
    if (!c || !dm)
        return;
    // The buildings are looked up by the street id passed as text. The lambda adapts the data
    // module's FillBuildingList to the fill signature.
    const QString street = QString::number(comboId(cbStreet_Id));
    refillKeepingText(cbBuilding_Num, [&] {
        c->FillLookupFiltered(
            cityKey(), mode(),
            [dm](TFillTarget& target, TIdList* ids, int cityId, quint8 m, const QString& streetId) {
                dm->FillBuildingList(target, ids, cityId, m, streetId);
            },
            street);
    });
}

void TfrObjectLocation::refillKeepingText(QComboBox* box, const std::function<void()>& fill) {
    QLineEdit* edit = box->lineEdit();
    const QString text = box->currentText();
    const int caret = edit ? edit->cursorPosition() : 0;
    // The modified state is read before the fill because the refill may change it.
    const bool wasModified = data().FindByControl(box) && data().FindByControl(box)->GetModified();
    fill();
    // If the refill changed the visible text, the typed text and caret are restored with signals
    // blocked.
    if (edit && box->currentText() != text) {
        const QSignalBlocker quiet(box);
        box->setEditText(text);
        edit->setCursorPosition(caret);
    }
    // If the text survived and the control was not modified before, the modified flag is cleared,
    // so a refill alone never counts as a user edit.
    if (TDVControl* c = data().FindByControl(box); c && !wasModified && box->currentText() == text)
        c->SetModified(false);
}

void TfrObjectLocation::AfterLookups() {
    refillLocalities();
}

void TfrObjectLocation::AfterLoad(TEditDataSet& record) {
    // The region is editable only on a new record.
    cbRegion_Id->setEnabled(data().IsNew);
    refillLocalities();
    auto setText = [](QComboBox* box, const QString& text) {
        // The index is cleared before the text is set, so the box shows free text instead of a
        // list item, and blocked signals keep the change handlers quiet.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(-1);
        box->setEditText(text);
    };
    auto has = [&record](const char* name) { return record.FieldIndex(QLatin1String(name)) >= 0; };
    // A stored locality name is shown only when neither the city id nor the locality id is set,
    // meaning it was typed freely.
    if (has("LOCATION_NAME") && record.Int(QStringLiteral("CITY_ID")) == 0 &&
        record.Int(QStringLiteral("LOCATION_ID")) == 0 && !record.Text(QStringLiteral("LOCATION_NAME")).isEmpty())
        setText(cbLOCATION_ID, record.Text(QStringLiteral("LOCATION_NAME")));
    if (has("STREET_NAME") && record.Int(QStringLiteral("STREET_ID")) == 0 &&
        !record.Text(QStringLiteral("STREET_NAME")).isEmpty())
        setText(cbStreet_Id, record.Text(QStringLiteral("STREET_NAME")));
    // The cooperative name is restored only for garages and land, the kinds whose records carry
    // COOPERATIVE_NAME.
    if (isKind(kGarages | kLand) && record.Int(QStringLiteral("COOPERATIVE_ID")) == 0 &&
        !record.Text(QStringLiteral("COOPERATIVE_NAME")).isEmpty())
        setText(cbCOOPERATIVE_ID, record.Text(QStringLiteral("COOPERATIVE_NAME")));
    // Filled first, so that the stored text is what the box shows.
    refillBuildings();
    const QString number = record.Text(QStringLiteral("BUILDING_NUM"));
    // A building number of "0" counts as none before the corpus is appended. For example, "12"
    // with "A" shows "12A", and "0" with "A" shows "A".
    setText(cbBuilding_Num, (number == u"0" ? QString() : number) + record.Text(QStringLiteral("CORPUS")));
    // Setting the loaded text is not a user edit, so the modified flag is cleared.
    if (TDVControl* c = data().FindByControl(cbBuilding_Num))
        c->SetModified(false);
    Latitude = has("LATITUDE") ? record.AsFloat(record.FieldIndex(QStringLiteral("LATITUDE"))) : 0;
    Longitude = has("LONGITUDE") ? record.AsFloat(record.FieldIndex(QStringLiteral("LONGITUDE"))) : 0;
    // The entry values are seeded from the loaded record, so a first Exit compares against the
    // loaded values even without a preceding Enter.
    m_entryRegion = int(comboId(cbRegion_Id));
    m_entrySubRegion = int(comboId(cbSubRegion_Id));
    m_entryCity = int(comboId(cbCity_Id));
    m_entryLocality = int(comboId(cbLOCATION_ID));
    m_entryLocalityText = localityText();
    // The loaded street and building become the applied pair, so leaving them unchanged does not
    // reapply building info.
    rememberAppliedBuilding();
}

void TfrObjectLocation::setRowVisible(QWidget* control, bool visible) {
    data().SetControlVisible(control, !visible);
}

void TfrObjectLocation::UpdateControls() {
    TEditDataEstate& d = data();
    // follow enables or disables a control together with its linked label and sets the row's
    // visibility.
    auto follow = [this](QWidget* control, bool enabled) {
        control->setEnabled(enabled);
        if (QLabel* label = m_rows.LabelOf(control))
            label->setEnabled(enabled);
        setRowVisible(control, enabled);
    };
    // The district is usable only when a real city is chosen (index above 0) and its list has more
    // than one item.
    follow(cbDistrict_Id, cbCity_Id->currentIndex() > 0 && cbDistrict_Id->count() > 1);
    // Only boxes bound for this kind are touched.
    for (QComboBox* box : {cbMETRO_ID, cbMICRO_DISTRICT_ID, cbLIVE_COMPLEX_ID, cbTRADE_OFFICE_CENTER_ID})
        if (d.FindByControl(box))
            follow(box, box->count() > 1);
    if (isKind(kCommerce | kFlats | kHouses)) {
        // For kinds with metro times, both metro edits, their labels and every direct-child label
        // of the metro line (units included) follow the metro box's enabled state.
        const bool metro = cbMETRO_ID->isEnabled();
        for (QWidget* w : {static_cast<QWidget*>(edAVAILABLE_METRO), static_cast<QWidget*>(edAVAILABLE_BUS_TO_METRO)}) {
            w->setEnabled(metro);
            if (QLabel* label = m_rows.LabelOf(w))
                label->setEnabled(metro);
        }
        if (TPanel* line = m_rows.LineOf(edAVAILABLE_METRO)) {
            for (QLabel* unit : line->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                unit->setEnabled(metro);
        }
        setRowVisible(edAVAILABLE_METRO, metro);
    }
    const QString street = cbStreet_Id->currentText().trimmed();
    // The map link needs coordinates, a locality or a building. For houses, garages and land a
    // street alone is also enough.
    laShowOnMap->setEnabled(Latitude != 0 || !localityText().isEmpty() || !buildingText().isEmpty() ||
                            (isKind(kHouses | kGarages | kLand) && !street.isEmpty()));
    laShowStreetView->setEnabled(!street.isEmpty());
    laNoCoords->setVisible(!PointSet());
    // The distance from the city matters only for a locality outside a city, so it is enabled only
    // while locality text is present.
    const bool remote = !localityText().isEmpty();
    edREMOTENESS_FROM_CITY->setEnabled(remote);
    if (d.FindByControl(edREMOTENESS_FROM_CITY))
        setRowVisible(edREMOTENESS_FROM_CITY, remote);
}

void TfrObjectLocation::refreshEditor() {
    EstateEditor()->RefreshControls();
}

// --- The cascade -----------------------------------------------------------------------------

void TfrObjectLocation::cbRegion_IdEnter() {
    // Enter handlers record the value the box had on entry, and the matching Exit handler compares
    // against it.
    m_entryRegion = int(comboId(cbRegion_Id));
}

void TfrObjectLocation::cbRegion_IdExit() {
    const int region = int(comboId(cbRegion_Id));
    // If the region did not change, nothing cascades. If CheckCityReferences refuses the change,
    // the entry region is restored without marking the box modified.
    if (region == m_entryRegion)
        return;
    if (EstateEditor()->CheckCityReferences(cbRegion_Id, cbCity_Id)) {
        UpdateControls();
        m_entryRegion = region;
    } else {
        setComboId(cbRegion_Id, m_entryRegion, false);
    }
}

void TfrObjectLocation::cbSubRegion_IdEnter() {
    m_entrySubRegion = int(comboId(cbSubRegion_Id));
}

void TfrObjectLocation::cbSubRegion_IdExit() {
    const int subRegion = int(comboId(cbSubRegion_Id));
    if (subRegion == m_entrySubRegion)
        return;
    // Choosing a real sub-region resets the city to item 0. The city check, the locality refill
    // and the editor refresh then run, with no rollback.
    if (cbSubRegion_Id->currentIndex() > 0)
        if (TDVControl* city = data().FindByControl(cbCity_Id))
            city->SetItemIndex(0);
    EstateEditor()->CheckCityReferences(cbRegion_Id, cbCity_Id);
    refillLocalities();
    refreshEditor();
    m_entrySubRegion = subRegion;
}

void TfrObjectLocation::cbCity_IdEnter() {
    m_entryCity = int(comboId(cbCity_Id));
}

void TfrObjectLocation::cbCity_IdExit() {
    const int city = int(comboId(cbCity_Id));
    if (city == m_entryCity)
        return;
    // Choosing a real city resets the sub-region to item 0 and clears the locality's index and
    // text, so a city and a locality are never both chosen.
    if (cbCity_Id->currentIndex() > 0) {
        if (TDVControl* sub = data().FindByControl(cbSubRegion_Id))
            sub->SetItemIndex(0);
        if (TDVControl* locality = data().FindByControl(cbLOCATION_ID)) {
            locality->SetItemIndex(-1);
            const QSignalBlocker quiet(cbLOCATION_ID);
            cbLOCATION_ID->setEditText(QString());
        }
    }
    if (EstateEditor()->CheckCityReferences(cbRegion_Id, cbCity_Id)) {
        refreshEditor();
        m_entryCity = city;
        // The city affects the building lookup, so building info is applied again after an
        // accepted change.
        ApplyBuildingInfo();
    } else {
        setComboId(cbCity_Id, m_entryCity, false);
    }
}

void TfrObjectLocation::cbLOCATION_IDEnter() {
    m_entryLocality = int(comboId(cbLOCATION_ID));
    m_entryLocalityText = localityText();
}

void TfrObjectLocation::cbLOCATION_IDExit() {
    const int before = int(comboId(cbLOCATION_ID));
    // A text typed without choosing keeps the id it had: the text decides.
    const QString text = localityText();
    // Qt::MatchFixedString compares case-insensitively, so typing a listed name in any case
    // selects that entry. Empty text never matches.
    const int typed = text.isEmpty() ? -1 : cbLOCATION_ID->findText(text, Qt::MatchFixedString);
    const TIdList* ids = data().FindByControl(cbLOCATION_ID) ? data().FindByControl(cbLOCATION_ID)->GetIds() : nullptr;
    // The id comes from the control's id list at the matched index, and it is 0 when there is no
    // match or no list.
    const int locality = typed >= 0 && ids && typed < ids->count() ? int(ids->GetId(typed)) : 0;
    // A locality known only by its typed text has no id: its text tells whether it changed.
    if (locality == m_entryLocality && before == m_entryLocality && (locality != 0 || text == m_entryLocalityText))
        return;
    if (!text.isEmpty()) {
        // A non-empty locality resets the city to item 0. The typed item is selected, or the free
        // text is put back when nothing matched.
        if (TDVControl* city = data().FindByControl(cbCity_Id))
            city->SetItemIndex(0);
        if (TDVControl* c = data().FindByControl(cbLOCATION_ID)) {
            c->SetItemIndex(typed);
            if (typed < 0) {
                const QSignalBlocker quiet(cbLOCATION_ID);
                cbLOCATION_ID->setEditText(text);
            }
        }
        const int subRegion =
            locality ? int(References().GetValueInt(regionKey(), RefKind::Localities, locality, rfEXTRA_2)) : 0;
        if (subRegion != 0)
            setComboId(cbSubRegion_Id, subRegion, true);
    }
    EstateEditor()->CheckCityReferences(cbRegion_Id, cbCity_Id);
    // The region's books refill the lists: a locality known by its text alone keeps it.
    if (typed < 0 && !text.isEmpty() && localityText() != text) {
        const QSignalBlocker quiet(cbLOCATION_ID);
        cbLOCATION_ID->setEditText(text);
    }
    refreshEditor();
    // The new values become the entry values, so a later Exit without Enter compares against them.
    m_entryLocality = locality;
    m_entryLocalityText = text;
}

void TfrObjectLocation::selectTypedItem(QComboBox* box, bool modified) {
    TDVControl* c = data().FindByControl(box);
    if (!c)
        return;
    const QString text = box->currentText();
    // The typed text picks its item case-insensitively, and it is -1 when empty or unmatched.
    const int index = text.isEmpty() ? -1 : box->findText(text, Qt::MatchFixedString);
    // Nothing is done when the match is already current, or when there is no match and the text is
    // unchanged.
    if (index == box->currentIndex() && (index >= 0 || box->currentText() == text))
        return;
    if (modified)
        c->SetItemIndex(index);
    else
        c->InternalSetItemIndex(index);
    // With no match the index becomes -1, which would clear the edit, so the typed text is put
    // back.
    if (index < 0) {
        const QSignalBlocker quiet(box);
        box->setEditText(text);
    }
}

void TfrObjectLocation::cbStreet_IdExit() {
    // The typed street is selected first, so the building refill and the building check use the
    // new street id.
    selectTypedItem(cbStreet_Id, true);
    refillBuildings();
    applyBuildingIfChanged();
    UpdateControls();
}

void TfrObjectLocation::cbCOOPERATIVE_IDExit() {
    selectTypedItem(cbCOOPERATIVE_ID, true);
}

void TfrObjectLocation::cbBuilding_NumExit() {
    applyBuildingIfChanged();
    refreshEditor();
}

void TfrObjectLocation::edOFFICE_NUMExit() {
    refreshEditor();
}

// --- Type-ahead --------------------------------------------------------------------------------

void TfrObjectLocation::DefaultComboBoxKeyDown(QComboBox* box, int key) {
    // On Enter, Return or Escape the current text is remembered for TypeAheadCloseUp.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        m_remembered = box->currentText();
}

void TfrObjectLocation::TypeAheadKeyUp(QComboBox* box, int key) {
    // The remembered text is cleared on every key release that reaches here. Navigation and
    // confirm keys then stop without a refill.
    m_remembered.clear();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return;
    default:
        break;
    }
    QLineEdit* edit = box->lineEdit();
    TDVControl* c = data().FindByControl(box);
    if (!edit || !c)
        return;
    const QString text = edit->text();
    const int caret = edit->cursorPosition();
    const int selStart = edit->hasSelectedText() ? edit->selectionStart() : caret;
    const int selLength = edit->selectedText().size();
    // With a selection, only the text before it is the prefix, since any selected tail is not
    // counted. Without one, the whole text is used.
    const QString prefix = edit->hasSelectedText() ? text.left(selStart) : text;
    // A refill runs only from three characters up: "abc" filters, "ab" does not.
    if (prefix.size() > 2) {
        refillKeepingText(box, [&] {
            if (box == cbLOCATION_ID)
                refillLocalities(prefix);
            else if (box == cbStreet_Id)
                c->FillLookupFiltered(cityKey(), mode(), &TReferenceStrings::FillStreetsContaining, prefix);
            else if (GetDataClass() == DC_LAND)
                c->FillLookupFiltered(cityKey(), mode(), &TReferenceStrings::FillLandCooperativesContaining, prefix);
            else
                c->FillLookupFiltered(cityKey(), mode(), &TReferenceStrings::FillGarageCooperativesContaining,
                                      prefix);
        });
        if (box->count() > 0 && !box->view()->isVisible())
            box->showPopup();
    } else if (caret > 0 && box->view()->isVisible()) {
        const QSignalBlocker quiet(box);
        QComboBox* typed = box;
        const QString keep = typed->currentText();
        static_cast<TLocationComboBox*>(box)->QComboBox::hidePopup();
        if (box->currentText() != keep)
            box->setEditText(keep);
    }
    // The caret goes back where it was; the selection keeps its length while the text did not
    // grow.
    const int length = edit->text().size();
    if (edit->hasSelectedText() || selLength > 0) {
        // If the text did not grow, the selection keeps its length. Otherwise it runs from its
        // start to the end. For example, "Lenin" with start 3 and length 2 becomes start 3, length
        // 6 once the text has 9 characters.
        edit->setSelection(selStart, length <= text.size() ? selLength : length - selStart);
    } else {
        edit->setCursorPosition(std::min(caret, length));
    }
}

void TfrObjectLocation::TypeAheadCloseUp(QComboBox* box) {
    TDVControl* c = data().FindByControl(box);
    if (!c)
        return;
    // After the list closes, the full unfiltered list is refilled, keeping the current text.
    refillKeepingText(box, [&] {
        if (box == cbLOCATION_ID)
            refillLocalities();
        else
            c->RefillLookup(cityKey(), mode());
    });
    // If a remembered choice differs from what the box shows, the matching item is selected when
    // one exists, and the text is forced to the remembered one.
    if (!m_remembered.isEmpty() && m_remembered != box->currentText()) {
        const int index = box->findText(m_remembered, Qt::MatchFixedString);
        if (index >= 0)
            c->SetItemIndex(index);
        if (box->currentText() != m_remembered)
            box->setEditText(m_remembered);
    }
}

bool TfrObjectLocation::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    auto* box = qobject_cast<QComboBox*>(watched);
    // A window being closed takes the focus from its boxes after its edit data went.
    if (!EstateEditor() || !EstateEditor()->EstateEditData())
        return TEditFrameEstate::eventFilter(watched, event);
    if (box && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        // Focus moving to or from the popup list is not an Enter or an Exit of the box.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            return false;
        if (type == QEvent::FocusIn) {
            if (box == cbRegion_Id)
                cbRegion_IdEnter();
            else if (box == cbSubRegion_Id)
                cbSubRegion_IdEnter();
            else if (box == cbCity_Id)
                cbCity_IdEnter();
            else if (box == cbLOCATION_ID)
                cbLOCATION_IDEnter();
        } else {
            if (box == cbRegion_Id)
                cbRegion_IdExit();
            else if (box == cbSubRegion_Id)
                cbSubRegion_IdExit();
            else if (box == cbCity_Id)
                cbCity_IdExit();
            else if (box == cbLOCATION_ID)
                cbLOCATION_IDExit();
            else if (box == cbStreet_Id)
                cbStreet_IdExit();
            else if (box == cbCOOPERATIVE_ID)
                cbCOOPERATIVE_IDExit();
            else if (box == cbBuilding_Num)
                cbBuilding_NumExit();
        }
        // Returning false lets the box still receive its focus events.
        return false;
    }
    if (watched == edOFFICE_NUM && type == QEvent::FocusOut) {
        edOFFICE_NUMExit();
        return false;
    }
    const bool typeAhead = box == cbLOCATION_ID || box == cbStreet_Id || box == cbCOOPERATIVE_ID;
    if (typeAhead && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress)
            DefaultComboBoxKeyDown(box, key->key());
        else if (!key->isAutoRepeat())
            TypeAheadKeyUp(box, key->key());
        return false;
    }
    // The open list of a type-ahead box: typing goes on in the box.
    for (QComboBox* owner : {static_cast<QComboBox*>(cbLOCATION_ID), static_cast<QComboBox*>(cbStreet_Id),
                             static_cast<QComboBox*>(cbCOOPERATIVE_ID)}) {
        if (watched != owner->view() || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
            continue;
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            if (type == QEvent::KeyPress) {
                DefaultComboBoxKeyDown(owner, key->key());
                // Enter takes the highlighted item, whose text the box is about to show.
                const QModelIndex highlighted = owner->view()->currentIndex();
                if (key->key() != Qt::Key_Escape && highlighted.isValid())
                    m_remembered = highlighted.data().toString();
            }
            return false;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Navigation and Tab keys stay with the list.
            return false;
        default: {
            // Any other key is copied and sent to the box, so typing continues in its edit.
            // Returning true keeps the list from also handling the original.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                           ushort(key->count()));
            QCoreApplication::sendEvent(owner, &copy);
            return true;
        }
        }
    }
    if (type == QEvent::MouseButtonDblClick) {
        if (watched == laShowOnMap && laShowOnMap->isEnabled()) {
            // Disabled links ignore double clicks, which then fall through to the base filter.
            laShowOnMapDblClick();
            return true;
        }
        if (watched == laShowStreetView && laShowStreetView->isEnabled()) {
            laShowStreetViewDblClick();
            return true;
        }
    }
    return TEditFrameEstate::eventFilter(watched, event);
}

// --- Buildings and the map ------------------------------------------------------------------------

void TfrObjectLocation::rememberAppliedBuilding() {
    m_appliedStreet = comboId(cbStreet_Id);
    m_appliedBuilding = buildingText();
}

void TfrObjectLocation::applyBuildingIfChanged() {
    // Building info is applied only when the street id or the building text differs from the pair
    // last applied.
    if (comboId(cbStreet_Id) == m_appliedStreet && buildingText() == m_appliedBuilding)
        return;
    ApplyBuildingInfo();
}

void TfrObjectLocation::ApplyBuildingInfo() {
    // The pair is recorded first, so a missing data module or a failed lookup is not retried until
    // the street or building changes.
    rememberAppliedBuilding();
    TDM* dm = TDM::instance();
    if (!dm)
        return;
    int number = 0;
    QString corpus;
    SplitNumberAndText(buildingText(), number, corpus);
    TBuildingParams params;
    if (!dm->GetBuildingInfo(int(comboId(cbStreet_Id)), number, corpus, params))
        return;
    TEditDataEstate& d = data();
    auto set = [&d](const char* field, int value) {
        // Zero or negative ids from the building leave the field's current value as it is.
        if (value <= 0)
            return;
        if (TDVControl* c = d.FindByField(QLatin1String(field)))
            c->SetId(value);
    };
    set("DISTRICT_ID", params.DISTRICT_ID);
    set("METRO_ID", params.METRO_ID);
    set("MICRO_DISTRICT_ID", params.MICRO_DISTRICT_ID);
    // The complexes, developer and cooperative are set only for kinds that bind those fields. The
    // cooperative field reads the garage or the land id by kind.
    if (isKind(kCommerce | kFlats | kHouses | kGarages))
        set("LIVE_COMPLEX_ID", params.LIVE_COMPLEX_ID);
    if (isKind(kFlats))
        set("DEVELOPER_ID", params.DEVELOPER_ID);
    if (isKind(kCommerce))
        set("TRADE_OFFICE_CENTER_ID", params.TRADE_OFFICE_CENTER_ID);
    if (isKind(kGarages))
        set("COOPERATIVE_ID", params.GARAGE_COOPERATIVE_ID);
    if (isKind(kLand))
        set("COOPERATIVE_ID", params.LAND_COOPERATIVE_ID);
    // For commerce, flats and garages the building's coordinates replace the held ones, even when
    // the building has none.
    if (isKind(kCommerce | kFlats | kGarages)) {
        Latitude = params.LATITUDE;
        Longitude = params.LONGITUDE;
    }
    // When set, the callback gets the looked-up parameters after the fields have been updated.
    if (OnBuildingInfo)
        OnBuildingInfo(params);
}

QString TfrObjectLocation::FormatGeoPoint(double latitude, double longitude) {
    // A zero latitude or longitude yields an empty string.
    if (latitude == 0 || longitude == 0)
        return QString();
    // QString::arg with a format writes "." whatever the locale.
    return QStringLiteral("%1,%2").arg(latitude, 15, 'f', 13).arg(longitude, 15, 'f', 13).remove(u' ');
}

bool TfrObjectLocation::ParseGeoPoint(const QString& text) {
    TGeoPoint point;
    // On failure the held coordinates stay unchanged. On success they are replaced and the point
    // is marked modified.
    if (!::ParseGeoPoint(text, point))
        return false;
    Latitude = point.Lat;
    Longitude = point.Lon;
    m_pointModified = true;
    return true;
}

QString TfrObjectLocation::GetLocalityText() const {
    // The lists indent the entries of a parent; the address has no blanks of that.
    QString text = cbRegion_Id->currentText().trimmed();
    // The sub-region is appended only when a real one (index above 0) is chosen.
    if (cbSubRegion_Id->currentIndex() > 0)
        text += QStringLiteral(", ") + cbSubRegion_Id->currentText().trimmed();
    // Without a real city, the expanded locality name is used. Otherwise the city's text is
    // appended, and this also applies when neither is set, in which case the text of city item 0
    // is used.
    if (cbCity_Id->currentIndex() < 1 && !localityText().isEmpty())
        text += QStringLiteral(", ") + ExpandLocalityType(localityText());
    else
        text += QStringLiteral(", ") + cbCity_Id->currentText().trimmed();
    return text;
}

QString TfrObjectLocation::GetStreetText() const {
    QString text = cbStreet_Id->currentText().trimmed();
    if (!buildingText().isEmpty())
        text += QStringLiteral(", ") + buildingText();
    return text;
}

int TfrObjectLocation::GetMapZoom() const {
    // The zoom follows the most specific part known: 16 for a point or building, 14 for a street,
    // 12 for a locality, 10 for a city and 7 otherwise.
    if (PointSet() || !buildingText().isEmpty())
        return 16;
    if (!cbStreet_Id->currentText().trimmed().isEmpty())
        return 14;
    if (!localityText().isEmpty())
        return 12;
    if (cbCity_Id->currentIndex() > 0)
        return 10;
    return 7;
}

void TfrObjectLocation::btGetGeoCoordinatesClick() {
    const auto& select = EditingServices().SelectOnMap;
    // The map service is optional, and without it the button does nothing.
    if (!select)
        return;
    TMapPlace place;
    // A held point is passed so that the map opens on it.
    if (PointSet())
        place.Point = TGeoPoint{Latitude, Longitude};
    if (!select(window(), QStringLiteral("Выбрать местоположение"), GetLocalityText(), GetStreetText(), 1,
                GetMapZoom(), place))
        return;
    // The picked point goes through FormatGeoPoint and then ParseGeoPoint. A zero coordinate
    // formats to empty text, which is what the parser then receives.
    if (place.Point && ParseGeoPoint(FormatGeoPoint(place.Point->Lat, place.Point->Lon)))
        UpdateControls();
}

void TfrObjectLocation::laShowOnMapDblClick() {
    const auto& show = EditingServices().ShowOnMap;
    if (!show)
        return;
    TMapPlace place;
    if (PointSet())
        place.Point = TGeoPoint{Latitude, Longitude};
    show(window(), QStringLiteral("Объект на карте"), GetLocalityText(), GetStreetText(), 1, GetMapZoom(), place);
}

QUrl TfrObjectLocation::StreetViewUrl() const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kStreetViewHost);
    // The address is data of the path, never a part of the URL's structure.
    url.setPath(QStringLiteral("/maps/place/") + GetLocalityText() + QStringLiteral(", ") + GetStreetText(),
                QUrl::DecodedMode);
    return url;
}

void TfrObjectLocation::laShowStreetViewDblClick() {
    QDesktopServices::openUrl(StreetViewUrl());
}

// --- Saving --------------------------------------------------------------------------------------

bool TfrObjectLocation::Validate(bool publishToMultiListing, quint8 level) {
    TEditDataEstate& d = data();
    // The flags of these controls are reset on every validation, so the ones added below reflect
    // only the current state.
    for (QObject* c : {static_cast<QObject*>(cbSubRegion_Id), static_cast<QObject*>(cbCity_Id),
                       static_cast<QObject*>(cbLOCATION_ID), static_cast<QObject*>(cbDistrict_Id),
                       static_cast<QObject*>(cbStreet_Id), static_cast<QObject*>(cbBuilding_Num),
                       static_cast<QObject*>(edREMOTENESS_FROM_CITY)})
        SetBindingFlags(d, c, 0);
    if (isKind(kCommerce | kFlats))
        SetBindingFlags(d, edOFFICE_NUM, 0);
    if (isKind(kFlats))
        SetBindingFlags(d, edFLAT_NUM_DOC, 0);
    const bool noLocality = IsControlEmpty(cbLOCATION_ID);
    // The city is required at the caller's level only when neither a city nor a locality is given.
    // With a locality, the sub-region only warns when empty.
    if (IsControlEmpty(cbCity_Id) && noLocality)
        AddBindingFlags(d, cbCity_Id, level);
    else if (!noLocality)
        AddBindingFlags(d, cbSubRegion_Id, dcfWarnIfEmpty);
    // A disabled district box gets no flags.
    const quint8 district = cbDistrict_Id->isEnabled() ? level : 0;
    const quint8 districtAsk = cbDistrict_Id->isEnabled() ? dcfWarnIfEmpty : 0;
    switch (GetDataClass()) {
    case DC_COMMERCE:
        // Commerce only warns about an empty district, and it requires a building only when
        // publishing to the multi-listing.
        AddBindingFlags(d, cbDistrict_Id, districtAsk);
        AddBindingFlags(d, cbStreet_Id, level);
        if (publishToMultiListing)
            AddBindingFlags(d, cbBuilding_Num, level);
        break;
    case DC_FLAT:
        AddBindingFlags(d, cbDistrict_Id, district);
        AddBindingFlags(d, cbStreet_Id, level);
        AddBindingFlags(d, cbBuilding_Num, level);
        break;
    case DC_HOUSE:
        AddBindingFlags(d, cbDistrict_Id, district);
        AddBindingFlags(d, cbStreet_Id, level);
        if (!noLocality)
            AddBindingFlags(d, edREMOTENESS_FROM_CITY, dcfWarnIfEmpty);
        break;
    case DC_GARAGE:
        AddBindingFlags(d, cbDistrict_Id, district);
        AddBindingFlags(d, cbStreet_Id, dcfWarnIfEmpty);
        break;
    case DC_LAND:
        AddBindingFlags(d, cbDistrict_Id, district);
        if (!noLocality)
            AddBindingFlags(d, edREMOTENESS_FROM_CITY, dcfWarnIfEmpty);
        break;
    default:
        break;
    }
    // Validate always succeeds, and the flags are applied elsewhere.
    return true;
}

bool TfrObjectLocation::BeforePost() {
    TEditDataEstate& d = data();
    TEditDataSet& ds = *d.DataSet;
    const QString locality = localityText();
    const int localityIndex = cbLOCATION_ID->currentIndex();
    // A locality id is taken only for a listed choice, and free text gets 0.
    const qint64 localityId = localityIndex >= 0 ? comboId(cbLOCATION_ID) : 0;
    if (!locality.isEmpty()) {
        QString name = locality;
        if (localityIndex >= 0) {
            // The full name of a garden partnership; every other locality is named as listed.
            name = References().GetValueText(regionKey(), RefKind::Localities, localityId, rfEXTRA_4);
            if (name.isEmpty())
                name = References().GetValueText(regionKey(), RefKind::Localities, localityId, rfNAME);
        }
        ds.Set(QStringLiteral("LOCATION_NAME"), name);
        // A locality replaces the city: a chosen city is reset to id 0 and saved, and a failed
        // save stops the post.
        if (cbCity_Id->currentIndex() > 0)
            if (TDVControl* city = d.FindByControl(cbCity_Id)) {
                city->SetId(0);
                if (!city->Save())
                    return false;
            }
    } else {
        // Without a locality, LOCATION_NAME takes the city's text.
        ds.Set(QStringLiteral("LOCATION_NAME"), cbCity_Id->currentText().trimmed());
    }
    // An unlisted locality copies CITY_ID, which is read after the city Save above. A listed
    // locality takes its master city from the locality's rfEXTRA_3 value.
    if (localityIndex < 0)
        ds.Set(QStringLiteral("MASTER_CITY_ID"), ds.Int(QStringLiteral("CITY_ID")));
    else
        ds.Set(QStringLiteral("MASTER_CITY_ID"),
               References().GetValueInt(regionKey(), RefKind::Localities, localityId, rfEXTRA_3));
    const QString street = cbStreet_Id->currentText().trimmed();
    // A free or empty street is stored as typed. A listed street stores its rfVAL text from the
    // city's street book.
    if (cbStreet_Id->currentIndex() < 0 || street.isEmpty())
        ds.Set(QStringLiteral("STREET_NAME"), street);
    else
        ds.Set(QStringLiteral("STREET_NAME"),
               References().GetValueText(cityKey(), RefKind::Streets, comboId(cbStreet_Id), rfVAL));
    if (isKind(kGarages | kLand))
        ds.Set(QStringLiteral("COOPERATIVE_NAME"), cbCOOPERATIVE_ID->currentText().trimmed());
    // A disabled building box is emptied first, so its text does not reach BUILDING_NUM or CORPUS.
    if (!cbBuilding_Num->isEnabled()) {
        const QSignalBlocker quiet(cbBuilding_Num);
        cbBuilding_Num->setCurrentIndex(-1);
        cbBuilding_Num->setEditText(QString());
    }
    int number = 0;
    QString corpus;
    SplitNumberAndText(buildingText(), number, corpus);
    ds.Set(QStringLiteral("BUILDING_NUM"), number);
    ds.Set(QStringLiteral("CORPUS"), corpus);
    // The coordinates are written as held, which is 0 when no point was ever set.
    ds.Set(QStringLiteral("LATITUDE"), Latitude);
    ds.Set(QStringLiteral("LONGITUDE"), Longitude);
    return true;
}
