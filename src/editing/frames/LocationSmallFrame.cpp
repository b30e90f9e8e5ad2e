/*
 * Builds the simplified offer location frame: a district box, a free-text address, three check-box
 * lines, a map link with a one-row grid of map fragments and its buttons, and two groups of minute
 * distances. The constructor lays out every line and then hides some by data class: first line and
 * sea view appear only for commerce, and the coast line and both sea distances are hidden for
 * garages. BindFields binds the controls, each with a kind set. The map fragments live in a
 * TObjectPhotoList of type 3 over gdMap. LoadExtra fills it for the record, and the frame passes
 * object-id changes, the modified flag and resizes on to it. Validate replaces the required and
 * warning marks of the district and address with the flags it is given.
 */
#include "editing/frames/LocationSmallFrame.h"

#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EstateEditor.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/details/DBImageViewList.h"
#include "editing/details/ObjectPhoto.h"
#include "editing/frames/DistrictListDelegate.h"
#include "editing/frames/FrameBindings.h"
#include "editing/frames/MediaFrames.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The minimum width is 60 px times the parent's scale, so at a scale of 1.5 it is 90 px.
TSpinEdit* newMinutes(QWidget* parent, const char* name) {
    auto* spin = new TSpinEdit(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setMinimumWidth(int(60 * ScaleOf(parent)));
    return spin;
}

QCheckBox* newCheck(const QString& caption, QWidget* parent, const char* name) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

TfrObjectLocationSmall::TfrObjectLocationSmall(QWidget* panel, qint64 id, DataClass dataClass,
                                               fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    setObjectName(QStringLiteral("frObjectLocationSmall"));
    laDistrict_Id = NewCaption(QStringLiteral("Город (населенный пункт):"), this, "laDistrict_Id");
    cbDistrict_Id = new QComboBox(this);
    cbDistrict_Id->setObjectName(QStringLiteral("cbDistrict_Id"));
    cbDistrict_Id->setMinimumWidth(int(250 * ScaleOf(this)));
    TDistrictListDelegate::Install(cbDistrict_Id);
    AddEditLine(this, {laDistrict_Id, cbDistrict_Id});
    laADDRESS_NOTE = NewCaption(QStringLiteral("Адрес:"), this, "laADDRESS_NOTE");
    edADDRESS_NOTE = new QLineEdit(this);
    edADDRESS_NOTE->setObjectName(QStringLiteral("edADDRESS_NOTE"));
    edADDRESS_NOTE->setMinimumWidth(int(350 * ScaleOf(this)));
    AddEditLine(this, {laADDRESS_NOTE, edADDRESS_NOTE});
    // An empty caption before each check box takes the aligned caption width, so the box lines up
    // with the controls of the captioned lines.
    auto* firstLineCaption = NewCaption(QString(), this);
    ckFirst_Line = newCheck(QStringLiteral("Первая линия"), this, "ckFirst_Line");
    AddEditLine(this, {firstLineCaption, ckFirst_Line});
    auto* coastCaption = NewCaption(QString(), this);
    ckFIRST_COAST_LINE = newCheck(QStringLiteral("Первая береговая линия"), this, "ckFIRST_COAST_LINE");
    AddEditLine(this, {coastCaption, ckFIRST_COAST_LINE});
    auto* seaCaption = NewCaption(QString(), this);
    ckSEASCAPE = newCheck(QStringLiteral("Вид на море"), this, "ckSEASCAPE");
    AddEditLine(this, {seaCaption, ckSEASCAPE});

    laMAP_WEBLINK = NewCaption(QStringLiteral("Ссылка на веб-карту:"), this, "laMAP_WEBLINK");
    edMAP_WEBLINK = new QLineEdit(this);
    edMAP_WEBLINK->setObjectName(QStringLiteral("edMAP_WEBLINK"));
    edMAP_WEBLINK->setMinimumWidth(int(350 * ScaleOf(this)));
    auto* laMap = NewCaption(QStringLiteral("Фрагменты карты:"), this, "laMap");
    laMap->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gdMap = new TDrawGrid(this);
    gdMap->setObjectName(QStringLiteral("gdMap"));
    gdMap->setMinimumWidth(int(350 * ScaleOf(this)));
    // Exactly one row of thumbnails tall: the row height, both frame borders and 2 px more.
    gdMap->setFixedHeight(gdMap->DefaultRowHeight() + 2 * gdMap->frameWidth() + 2);
    // The buttons sit in a margin-free vertical stack with a stretch below, which keeps them at
    // the top beside the grid.
    auto* buttons = new QWidget(this);
    auto* stack = new QVBoxLayout(buttons);
    stack->setContentsMargins(0, 0, 0, 0);
    btAddMap = new QPushButton(QStringLiteral("Добавить"), buttons);
    btAddMap->setObjectName(QStringLiteral("btAddMap"));
    btDeleteMap = new QPushButton(QStringLiteral("Удалить"), buttons);
    btDeleteMap->setObjectName(QStringLiteral("btDeleteMap"));
    stack->addWidget(btAddMap);
    stack->addWidget(btDeleteMap);
    stack->addStretch(1);
    // Two grid rows, link and map; laMap is top-aligned so it stays level with the grid's top
    // edge.
    AddGridLine(this, {{laMAP_WEBLINK, edMAP_WEBLINK}, {laMap, gdMap, buttons}});

    // A group of minutes under its heading: one line.
    QList<QLabel*> minuteCaptions;
    // Each group is one grid: the heading as its own row, then a caption, the spin box and a
    // "мин." label per row. The captions are collected so that the minute groups align among
    // themselves, separately from the upper captions.
    auto minutes = [this, &minuteCaptions](const QString& heading, const QList<std::pair<QString, TSpinEdit*>>& rows) {
        QList<QList<QWidget*>> grid{{NewHeading(heading, this)}};
        for (const auto& [caption, edit] : rows) {
            minuteCaptions << NewCaption(caption, this);
            grid.append({minuteCaptions.last(), edit, NewCaption(QStringLiteral("мин."), this)});
        }
        return AddGridLine(this, grid);
    };
    edAVAILABLE_SEA = newMinutes(this, "edAVAILABLE_SEA");
    edAVAILABLE_SHOP = newMinutes(this, "edAVAILABLE_SHOP");
    edAVAILABLE_CAFE = newMinutes(this, "edAVAILABLE_CAFE");
    minutes(QStringLiteral("Шаговая доступность "), {{QStringLiteral("От моря:"), edAVAILABLE_SEA},
                                                     {QStringLiteral("От магазинов:"), edAVAILABLE_SHOP},
                                                     {QStringLiteral("От ресторанов:"), edAVAILABLE_CAFE}});
    edAVAILABLE_CAR_SEA = newMinutes(this, "edAVAILABLE_CAR_SEA");
    edAVAILABLE_CAR_AIRPORT = newMinutes(this, "edAVAILABLE_CAR_AIRPORT");
    edAVAILABLE_CAR_SHOP = newMinutes(this, "edAVAILABLE_CAR_SHOP");
    edAVAILABLE_CAR_CAFE = newMinutes(this, "edAVAILABLE_CAR_CAFE");
    minutes(QStringLiteral("Транспортная доступность (на автомобиле)"),
            {{QStringLiteral("От моря:"), edAVAILABLE_CAR_SEA},
             {QStringLiteral("От аэропорта:"), edAVAILABLE_CAR_AIRPORT},
             {QStringLiteral("От магазинов:"), edAVAILABLE_CAR_SHOP},
             {QStringLiteral("От ресторанов:"), edAVAILABLE_CAR_CAFE}});
    AlignCaptions({laDistrict_Id, laADDRESS_NOTE, firstLineCaption, coastCaption, seaCaption, laMAP_WEBLINK, laMap});
    AlignCaptions(minuteCaptions);

    // The rows a kind has: first line and sea view for commerce, the coast and the distances for
    // every kind but garages.
    const bool commerce = dataClass == DC_COMMERCE;
    const bool garage = dataClass == DC_GARAGE;
    // Lines are hidden through their controls, so each check box line goes with its empty caption.
    for (QWidget* w : {static_cast<QWidget*>(ckFirst_Line), static_cast<QWidget*>(ckSEASCAPE)})
        if (!commerce)
            HideLineOf(w);
    if (garage)
        for (QWidget* w : {static_cast<QWidget*>(ckFIRST_COAST_LINE), static_cast<QWidget*>(edAVAILABLE_SEA),
                           static_cast<QWidget*>(edAVAILABLE_CAR_SEA)})
            HideLineOf(w);

    // The list works on gdMap and the transaction with photo type 3; the add and delete buttons
    // only forward to it.
    m_map = std::make_unique<TObjectPhotoList>(Editor<QWidget>(), 3, id, dataClass, gdMap, transaction);
    connect(btAddMap, &QPushButton::clicked, this, [this] { btAddMapClick(); });
    connect(btDeleteMap, &QPushButton::clicked, this, [this] { btDeleteMapClick(); });
}

TfrObjectLocationSmall::~TfrObjectLocationSmall() = default;

// The photo list keeps its own object id, so it has to follow the frame's.
void TfrObjectLocationSmall::SetObjectId(qint64 id) {
    TEditFrameEstate::SetObjectId(id);
    m_map->ObjectId = id;
}

// The frame reports only the map list's modified flag.
bool TfrObjectLocationSmall::IsModified() const {
    return m_map->Modified;
}

void TfrObjectLocationSmall::ClearModified() {
    m_map->Modified = false;
}

void TfrObjectLocationSmall::BindFields() {
    using namespace FrameKinds;
    // The coast and distance rows bind for every kind except garages.
    const TKindSet notGarages = All & ~Garages;
    // Each entry gives the control, field, fill, caption, clear, flags and shown, plus a trailing
    // kind set where one limits the row; the district alone has a fill, the districts reference.
    BindFrameFields(
        FrameEditData(this), GetDataClass(),
        {
            {cbDistrict_Id, "DISTRICT_ID", TReferenceStrings::Generic(RefKind::Districts), CaptionOf(laDistrict_Id), true, 0, true},
            {edADDRESS_NOTE, "ADDRESS_NOTE", {}, CaptionOf(laADDRESS_NOTE), false, 0, true},
            {edMAP_WEBLINK, "MAP_WEBLINK", {}, CaptionOf(laMAP_WEBLINK)},
            {ckFirst_Line, "FIRST_LINE", {}, ckFirst_Line->text(), false, 0, true, Commerce},
            {ckSEASCAPE, "SEASCAPE", {}, ckSEASCAPE->text(), true, 0, true, Commerce},
            {ckFIRST_COAST_LINE, "FIRST_COAST_LINE", {}, ckFIRST_COAST_LINE->text(), false, 0, true, notGarages},
            {edAVAILABLE_SEA, "AVAILABLE_SEA", {}, QStringLiteral("От моря"), false, dcfNonNegative, true, notGarages},
            {edAVAILABLE_SHOP, "AVAILABLE_SHOP", {}, QStringLiteral("От магазинов"), false, dcfNonNegative, true,
             notGarages},
            {edAVAILABLE_CAFE, "AVAILABLE_CAFE", {}, QStringLiteral("От ресторанов"), false, dcfNonNegative, true,
             notGarages},
            {edAVAILABLE_CAR_SEA, "AVAILABLE_CAR_SEA", {}, QStringLiteral("От моря на автомобиле"), false,
             dcfNonNegative, true, notGarages},
            {edAVAILABLE_CAR_AIRPORT, "AVAILABLE_CAR_AIRPORT", {}, QStringLiteral("От аэропорта на автомобиле"), false,
             dcfNonNegative, true, notGarages},
            {edAVAILABLE_CAR_SHOP, "AVAILABLE_CAR_SHOP", {}, QStringLiteral("От магазинов на автомобиле"), false,
             dcfNonNegative, true, notGarages},
            {edAVAILABLE_CAR_CAFE, "AVAILABLE_CAR_CAFE", {}, QStringLiteral("От ресторанов на автомобиле"), false,
             dcfNonNegative, true, notGarages},
        },
        ScaleOf(this));
}

void TfrObjectLocationSmall::AddNavigatorNodes() {
    EstateEditor()->ScrollNavigator()->AddGroup(GroupContainer());
}

// The agency, agent and object ids must be set before Load, and the layout is refreshed after it.
// A read error is kept in LoadError and turns the result false.
bool TfrObjectLocationSmall::LoadExtra() {
    LoadError = false;
    // Pictures added here are the record's: its agency and agent sign them.
    const TEditDataEstate& data = FrameEditData(this);
    m_map->AgencyId = data.RecordAgencyId;
    m_map->AgentId = data.RecordAgentId;
    m_map->ObjectId = ObjectId();
    m_map->Load();
    LoadError = m_map->HasError;
    m_map->UpdateLayout();
    return !LoadError;
}

// The multi-listing argument is unused. The district and address lose both marks and then take the
// given flags, and the result is always true.
bool TfrObjectLocationSmall::Validate(bool, quint8 flags) {
    TEditDataEstate& data = FrameEditData(this);
    for (QWidget* control : {static_cast<QWidget*>(cbDistrict_Id), static_cast<QWidget*>(edADDRESS_NOTE)})
        if (TDVControl* c = data.FindByControl(control)) {
            c->Flags &= quint8(~(dcfRequired | dcfWarnIfEmpty));
            c->IncludeFlags(flags);
        }
    return true;
}

void TfrObjectLocationSmall::btAddMapClick() {
    m_map->AddImages();
}

// Deletes the picture in the grid's current row and column.
void TfrObjectLocationSmall::btDeleteMapClick() {
    m_map->DeleteImage(gdMap->Row(), gdMap->Col());
}

void TfrObjectLocationSmall::resizeEvent(QResizeEvent* event) {
    TEditFrameEstate::resizeEvent(event);
    // The null test skips relayout on a resize that arrives before the map list exists.
    if (m_map)
        m_map->UpdateLayout();
}
