/*
 * A filter dialog for property listings. The constructor builds every panel (location, per-class
 * property details, prices, history) into one scrolled column, creates rows only for the current
 * data class and keeps them per panel; RegisterItems later hands those rows and the list controls
 * to Items() in a fixed order. FirstShown hides and disables panels by data and sub class;
 * BeforeLoad and AfterLoad set the reference parent and restore saved values; Apply checks the map
 * area; AfterApply rewrites conditions and stores the remembered city. m_subRegionShown,
 * m_defaultCityId and GeoCoordinates are shared between the handlers.
 */
#include "framework/adverts/FilterOwn.h"

#include "core/base/ErrorLog.h"
#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "framework/choice/DualListParam.h"
#include "framework/filter/FilterValue.h"
#include "framework/filterdialogs/EstateConditions.h"
#include "framework/filterform/FilterExtensions.h"
#include "framework/quickfilters/InViewFilterWithLocation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

using namespace InViewRows;

namespace {

using RS = TReferenceStrings;
using K = TFilterControlKind;

TFilterFill Generic(int refKind) { return RS::Generic(refKind); }

const QString kFilterSection = QStringLiteral("FILTER");

// Text that is not an integer after trimming gives 0: " 42 " gives 42, "" or "abc" gives 0, and
// callers treat 0 as no city.
int toInt(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Only for panels made by addPanel, whose layout is a QGridLayout; the cast is not checked.
QGridLayout* gridOf(QWidget* panel) {
    return static_cast<QGridLayout*>(panel->layout());
}

const QString kSquareMetres = QStringLiteral("кв.м.");
const QString kHundredths = QStringLiteral("сот.");
const QString kRoubles = QStringLiteral("р.");

TFilterItemRow withUnit(TFilterItemRow row, const QString& unit) {
    row.Unit = unit;
    return row;
}

// A check-tree row bound to a field and filled by fill.
TFilterItemRow tree(const QString& name, const QString& caption, const QString& field, TFilterFill fill) {
    return {.Control = K::CheckTree, .Name = name, .Caption = caption, .Field = field, .Kind = 6,
            .Fill = std::move(fill)};
}

} // namespace

TfmFilterOwn::TfmFilterOwn(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                           quint8 fillParam)
    : TFilterForm(owner, values, dataClass, subClass, fillParam) {
    setObjectName(QStringLiteral("fmFilterOwn"));
    setWindowTitle(QStringLiteral("Фильтр"));
    setProperty("helpContext", 904);
    resize(ScaleValue(505), ScaleValue(569));
    // The column must be ScrollContent's layout before any addPanel, which casts that layout to
    // QVBoxLayout.
    auto* column = new QVBoxLayout(ScrollContent());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* location = addPanel(QStringLiteral("pnLocation"), QStringLiteral("Местоположение "));
    btSHSubRegion = new QPushButton(QStringLiteral("Показать"), location);
    btSHSubRegion->setObjectName(QStringLiteral("btSHSubRegion"));
    // Row 0 of each panel grid holds the caption from addPanel, so the panel's own widgets start
    // at row 1.
    gridOf(location)->addWidget(new QLabel(QStringLiteral("Район региона:"), location), 1, 0);
    gridOf(location)->addWidget(btSHSubRegion, 1, 1);

    QWidget* subRegion = addPanel(QStringLiteral("pnSubRegion"), QStringLiteral("Населенный пункт:"));
    // Sub-regions get no search edit; localities and streets pass a pointer that receives theirs.
    SubRegions = addDualList(subRegion, QStringLiteral("gdSubRegion"), nullptr, {}, {});
    Locations = addDualList(subRegion, QStringLiteral("gdLocation"), &edFilterLocation,
                            QStringLiteral("edFilterLocation"), QStringLiteral("Введите населенный пункт ..."));

    QWidget* city = addPanel(QStringLiteral("pnCity"), QStringLiteral("Местоположение:"));
    cbCity_Id = new QComboBox(city);
    cbCity_Id->setObjectName(QStringLiteral("cbCity_Id"));
    btGetGeoCoordinates = new QPushButton(QStringLiteral("Выбрать на карте"), city);
    btGetGeoCoordinates->setObjectName(QStringLiteral("btGetGeoCoordinates"));
    ckDefaultCity = new QCheckBox(QStringLiteral("Запомнить выбор города"), city);
    ckDefaultCity->setObjectName(QStringLiteral("ckDefaultCity"));
    gridOf(city)->addWidget(new QLabel(QStringLiteral("Город:"), city), 1, 0);
    gridOf(city)->addWidget(cbCity_Id, 1, 1);
    gridOf(city)->addWidget(btGetGeoCoordinates, 1, 2);
    gridOf(city)->addWidget(ckDefaultCity, 2, 1);

    QWidget* district = addPanel(QStringLiteral("pnDistrict"), QStringLiteral("Район города:"));
    QWidget* street = addPanel(QStringLiteral("pnStreet"), QStringLiteral("Улица:"));
    Streets = addDualList(street, QStringLiteral("gdStreet"), &edFilterStreet, QStringLiteral("edFilterStreet"),
                          QStringLiteral("Введите улицу ..."));
    QWidget* building = addPanel(QStringLiteral("pnBuilding_Num"), QStringLiteral("Номер дома:"));
    cbBuilding_Num = new QComboBox(building);
    cbBuilding_Num->setObjectName(QStringLiteral("cbBuilding_Num"));
    cbBuilding_Num->setEditable(true);
    // Stays disabled until exactly one street is chosen; streetsChanged switches it.
    cbBuilding_Num->setEnabled(false);
    gridOf(building)->addWidget(cbBuilding_Num, 0, 1);
    QWidget* metro = addPanel(QStringLiteral("pnMetro"), QStringLiteral("Метро:"));
    Metro = addDualList(metro, QStringLiteral("gdMetro"), nullptr, {}, {});

    // A caption-only panel, so it serves as a section heading.
    addPanel(QStringLiteral("pnOfferType"), QStringLiteral("Тип предложения "));
    QWidget* exchange = addPanel(QStringLiteral("pnExchange"), {});
    QWidget* newBuilding = addPanel(QStringLiteral("pnNewBuilding"), {});
    QWidget* inCommunal = addPanel(QStringLiteral("pnInCommunal"), {});
    QWidget* roomCount = addPanel(QStringLiteral("pnRoomCount"), QStringLiteral("Число комнат:"));
    QWidget* flatType = addPanel(QStringLiteral("pnFlatType"), QStringLiteral("Тип квартиры:"));
    QWidget* flatSquare = addPanel(QStringLiteral("pnFlatSquare"), {});
    QWidget* flatFloor = addPanel(QStringLiteral("pnFlatFloor"), {});
    QWidget* houseSquare = addPanel(QStringLiteral("pnHouseSquare"), {});
    QWidget* houseBuildings = addPanel(QStringLiteral("pnHouseBuildings"), {});
    QWidget* landSquare = addPanel(QStringLiteral("pnLandSquare"), {});
    QWidget* landBuildings = addPanel(QStringLiteral("pnLandBuildings"), {});
    QWidget* commerceSquare = addPanel(QStringLiteral("pnCommerceSquare"), {});
    QWidget* purpose = addPanel(QStringLiteral("pnPurpose"), QStringLiteral("Назначение:"));
    QWidget* price = addPanel(QStringLiteral("pnPrice"), QStringLiteral("Финансовые условия "));
    QWidget* priceM2 = addPanel(QStringLiteral("pnPriceM2"), {});
    QWidget* rent = addPanel(QStringLiteral("pnRent"), {});
    QWidget* history = addPanel(QStringLiteral("pnHistory"), QStringLiteral("История "));
    QWidget* noAdvert = addPanel(QStringLiteral("pnNoAdvert"), {});
    // Panels are created for every data class and hidden in FirstShown; those of another class get
    // no rows and stay empty.
    column->addStretch();

    // The rows in the order the items register.
    addRows(district, {tree(QStringLiteral("tvDistrict"), {}, QStringLiteral("DISTRICT_IDS"), Generic(RefKind::Districts))});
    // BuildFilterControls creates the tree, so it is found by the row's Name; the two names must
    // match.
    tvDistrict = findChild<QTreeView*>(QStringLiteral("tvDistrict"));
    addRows(exchange, {Check(QStringLiteral("ckSALE"), QStringLiteral("NOT_EXCHANGE"), QStringLiteral("Кроме обменов")),
                       Check(QStringLiteral("ckEXCHANGE"), QStringLiteral("EXCHANGE"), QStringLiteral("С обменом"))});
    // "Нет в рекламе" is the operator's stage 4.
    addRows(noAdvert, {Check(QStringLiteral("ckNoAdvert"), QStringLiteral("STAGE"), QStringLiteral("Нет в рекламе"),
                             1, {}, 4)});
    // Only the current data class gets its rows, so a control such as ckNEW_BUILDING exists only
    // for flats.
    const quint8 dc = DataClass;
    if (dc == DC_OWN_COMMERCE) {
        addRows(commerceSquare, {withUnit(Range(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Площадь помещений:")), kSquareMetres)});
        addRows(purpose, {tree(QStringLiteral("tvPurpose"), {}, QStringLiteral("PURPOSE_IDS"), &RS::FillPurposes)});
    }
    if (dc == DC_OWN_FLAT) {
        addRows(newBuilding,
                {Check(QStringLiteral("ckNEW_BUILDING"), QStringLiteral("NEW_BUILDING"),
                       QStringLiteral("Только новостройки")),
                 Check(QStringLiteral("ckNOT_NEW_BUILDING"), QStringLiteral("NOT_NEW_BUILDING"),
                       QStringLiteral("Только вторичное жилье"), 2)});
    }
    if (dc == DC_OWN_FLAT || dc == DC_OWN_HOUSE)
        addRows(roomCount, RoomCount());
    if (dc == DC_OWN_FLAT) {
        addRows(inCommunal,
                {Check(QStringLiteral("ckIN_COMMUNAL"), QStringLiteral("IN_COMMUNAL"),
                       QStringLiteral("Комнаты в коммуналке")),
                 Check(QStringLiteral("ckNOT_IN_COMMUNAL"), QStringLiteral("NOT_IN_COMMUNAL"),
                       QStringLiteral("Кроме комнат в коммуналке"), 2)});
        addRows(flatType, {tree(QStringLiteral("tvFLAT_TYPE_ID"), {}, QStringLiteral("FLAT_TYPE_ID"), Generic(refkind::FlatType))});
        addRows(flatSquare, {withUnit(Range(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Общая площадь:")), kSquareMetres),
                             withUnit(Range(QStringLiteral("SQUARE_LIVING"), QStringLiteral("Жилая площадь:")), kSquareMetres),
                             withUnit(Range(QStringLiteral("SQUARE_KITCHEN"), QStringLiteral("Площадь кухни:")), kSquareMetres)});
        // The extension is made through the build context, which finds the combo by the Name given
        // in this same row.
        addRows(flatFloor,
                {{.Control = K::ComboBox, .Name = QStringLiteral("cbFlat_Floor_Limit"),
                  .Field = QStringLiteral("FLOOR_LIMIT"), .Kind = 7, .Fill = Generic(refkind::FloorRestriction),
                  .Extension = [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
                      return std::make_unique<TFloorLimitExtention>(
                          c.Get<QComboBox>(QStringLiteral("cbFlat_Floor_Limit")));
                  }},
                 Range(QStringLiteral("OBJECT_FLOOR"), QStringLiteral("Этаж:"), QStringLiteral("edFlat_Object_Floor_Min"),
                       QStringLiteral("edFlat_Object_Floor_Max")),
                 Range(QStringLiteral("BUILDING_FLOOR"), QStringLiteral("Этажность:"),
                       QStringLiteral("edBuilding_Floor_Min"), QStringLiteral("edBuilding_Floor_Max"))});
    }
    if (dc == DC_OWN_HOUSE) {
        addRows(houseSquare, {withUnit(Range(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Площадь дома:")), kSquareMetres),
                              withUnit(Range(QStringLiteral("SQUARE_GROUND"), QStringLiteral("Площадь участка:")), kHundredths)});
        std::vector<TFilterItemRow> rows;
        const char* const fields[] = {"DACHA", "COTTAGE", "BATH_HOUSE", "OTHER_BUILDING", "GARAGE"};
        const char* const captions[] = {"Дача", "Коттедж", "Баня", "Постройки", "Гараж"};
        // Each check after the first sits on the first one's line: i=0 gives ckDACHA on a new
        // line, i=1 gives ckCOTTAGE beside it. Captions are decoded as UTF-8, fields as Latin-1;
        // the loop bound must match both arrays.
        for (int i = 0; i < 5; ++i) {
            rows.push_back(Check(QStringLiteral("ck") + QLatin1String(fields[i]), QLatin1String(fields[i]),
                                 QString::fromUtf8(captions[i])));
            rows.back().SameLine = i > 0;
        }
        addRows(houseBuildings, std::move(rows));
    }
    if (dc == DC_OWN_LAND) {
        addRows(landSquare, {withUnit(Range(QStringLiteral("SQUARE_GROUND"), QStringLiteral("Площадь:")), kHundredths)});
        std::vector<TFilterItemRow> rows;
        const char* const fields[] = {"DACHA", "OTHER_BUILDING", "WATER", "ELECTRICITY"};
        const char* const captions[] = {"Дача", "Постройки", "Вода", "Электричество"};
        // Same layout as the house buildings, with the bound matching these four-item arrays.
        for (int i = 0; i < 4; ++i) {
            rows.push_back(Check(QStringLiteral("ck") + QLatin1String(fields[i]), QLatin1String(fields[i]),
                                 QString::fromUtf8(captions[i])));
            rows.back().SameLine = i > 0;
        }
        addRows(landBuildings, std::move(rows));
    }
    // Built for every class; FirstShown enables price or rent by sub class.
    addRows(price, {withUnit(Range(QStringLiteral("PRICE"), QStringLiteral("Цена:"), QStringLiteral("edPrice_Min"),
                                   QStringLiteral("edPrice_Max")),
                             kRoubles)});
    addRows(priceM2, {withUnit(Range(QStringLiteral("PRICE_M2"), QStringLiteral("Цена за 1 кв.м.:"),
                                     QStringLiteral("edPrice_m2_Min"), QStringLiteral("edPrice_m2_Max")),
                               kRoubles)});
    addRows(rent, {withUnit(Range(QStringLiteral("RENT_RUR"), QStringLiteral("Арендная ставка в месяц:"),
                                  QStringLiteral("edRent_Min"), QStringLiteral("edRent_Max")),
                            kRoubles)});
    addRows(history, {Dates(QStringLiteral("REG_DT"), QStringLiteral("Дата добавления:")),
                      Dates(QStringLiteral("EDIT_DT"), QStringLiteral("Дата обновления:")),
                      Dates(QStringLiteral("AGENCY_ARCHIVE_DT"), QStringLiteral("Дата перемещения в архив:"))});

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnBottom"));
    auto* buttons = new QHBoxLayout(bottom);
    btClear = new QPushButton(QStringLiteral("Очистить все поля"), bottom);
    btClear->setObjectName(QStringLiteral("btClear"));
    btOK = new QPushButton(QStringLiteral("ОК"), bottom);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), bottom);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btClear);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    // The buttons go into the form's own layout, not into the scrolled column.
    layout()->addWidget(bottom);
    connect(btClear, &QPushButton::clicked, this, [this] { Items().Clear(); });
    // The dialog closes only when Apply succeeds, so a bad map area keeps it open.
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    SubRegions->OnChange = [this](TDualListParam*) { subRegionsChanged(); };
    Locations->OnChange = [this](TDualListParam*) { locationsChanged(); };
    Streets->OnChange = [this](TDualListParam*) { streetsChanged(); };
    // Only flips the flag; UpdateControls shows the panel and relabels the button.
    connect(btSHSubRegion, &QPushButton::clicked, this, [this] {
        m_subRegionShown = !m_subRegionShown;
        UpdateControls();
    });
    // activated is emitted only by user action, so index changes made in code (clearCity, loading
    // values) do not run cityChanged.
    connect(cbCity_Id, &QComboBox::activated, this, [this] { cityChanged(); });
    connect(btGetGeoCoordinates, &QPushButton::clicked, this, [this] { SelectArea(); });
    // Checking one box unchecks the other; unchecking does nothing, so both may be clear. When
    // either box was not built for this data class, no link is made.
    auto exclusive = [this](const char* first, const char* second) {
        auto* a = findChild<QCheckBox*>(QLatin1String(first));
        auto* b = findChild<QCheckBox*>(QLatin1String(second));
        if (!a || !b)
            return;
        connect(a, &QCheckBox::toggled, b, [b](bool on) {
            if (on)
                b->setChecked(false);
        });
        connect(b, &QCheckBox::toggled, a, [a](bool on) {
            if (on)
                a->setChecked(false);
        });
    };
    exclusive("ckSALE", "ckEXCHANGE");
    exclusive("ckNEW_BUILDING", "ckNOT_NEW_BUILDING");
    exclusive("ckIN_COMMUNAL", "ckNOT_IN_COMMUNAL");

    // Read once per dialog; a failure is logged and leaves no remembered city.
    if (TDM* dm = TDM::instance()) {
        try {
            // A stored value that is not a number counts as 0, no remembered city.
            m_defaultCityId =
                toInt(dm->ReadUserConfig(dm->DBUpdateTransaction, CurrentUser().Id, kFilterSection, DefaultCityParam()));
        } catch (const std::exception& e) {
            WriteErrorLog(QStringLiteral("TfmFilterOwn"), &e);
        }
    }
}

// For a data class whose table name is T, the key is T_DEFAULT_CITY_ID, so each class remembers
// its own city.
QString TfmFilterOwn::DefaultCityParam() const {
    return DataClassToTableName(::DataClass(DataClass)) + QStringLiteral("_DEFAULT_CITY_ID");
}

// The caption label spans three grid columns. The panel joins both the column and m_panels, which
// panel() searches by object name.
QWidget* TfmFilterOwn::addPanel(const QString& name, const QString& caption) {
    auto* p = new QWidget(ScrollContent());
    p->setObjectName(name);
    auto* grid = new QGridLayout(p);
    if (!caption.isEmpty())
        grid->addWidget(new QLabel(caption, p), 0, 0, 1, 3);
    static_cast<QVBoxLayout*>(ScrollContent()->layout())->addWidget(p);
    m_panels << p;
    return p;
}

// Controls are built now; the rows are kept so RegisterItems can register them later in its own
// order.
void TfmFilterOwn::addRows(QWidget* p, std::vector<TFilterItemRow> rows) {
    BuildFilterControls(p, rows);
    m_tables.push_back({p, std::move(rows)});
}

// Builds an optional search edit above a source list, add and delete buttons and a result list.
// Names derive from name: "gdStreet" gives gdStreetSRC, gdStreetRES, btAddStreet and
// btDeleteStreet, mid(2) dropping the two-letter prefix. With search null no edit is made and the
// parameter gets nullptr.
TDualListParam* TfmFilterOwn::addDualList(QWidget* p, const QString& name, QLineEdit** search,
                                          const QString& searchName, const QString& prompt) {
    auto* box = new QWidget(p);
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
    src->setObjectName(name + QStringLiteral("SRC"));
    auto* res = new QListView(box);
    res->setObjectName(name + QStringLiteral("RES"));
    auto* buttons = new QVBoxLayout;
    const QString kind = name.mid(2);
    auto* add = new QPushButton(QStringLiteral("->"), box);
    add->setObjectName(QStringLiteral("btAdd") + kind);
    auto* remove = new QPushButton(QStringLiteral("<-"), box);
    remove->setObjectName(QStringLiteral("btDelete") + kind);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    lists->addWidget(src);
    lists->addLayout(buttons);
    lists->addWidget(res);
    outer->addLayout(lists);
    src->setMaximumHeight(120);
    res->setMaximumHeight(120);
    auto* grid = gridOf(p);
    // The box takes the next free grid row, below the caption and any earlier box.
    grid->addWidget(box, grid->rowCount(), 0, 1, 3);
    auto* param = new TDualListParam(src, res, add, remove, edit, prompt);
    // Parented to the box, so it is deleted with it.
    param->setParent(box);
    param->setObjectName(name);
    return param;
}

// Linear search by object name; an unknown name gives nullptr.
QWidget* TfmFilterOwn::panel(const QString& name) const {
    for (QWidget* p : m_panels)
        if (p->objectName() == name)
            return p;
    return nullptr;
}

// A building number is offered only for commerce and flats.
bool TfmFilterOwn::hasBuilding() const {
    return DataClass == DC_OWN_COMMERCE || DataClass == DC_OWN_FLAT;
}

int TfmFilterOwn::cityId() const {
    // Index -1 (cleared) and 0 both mean no city and give 0.
    return cbCity_Id->currentIndex() > 0 ? int(Items().GetComboId(cbCity_Id)) : 0;
}

// Registers sub-regions, city and localities first, then the district tree, metro, streets,
// exchange and no-advert rows and the building number, then every other kept table in creation
// order. The last loop skips the three panels already registered, so none is registered twice.
void TfmFilterOwn::RegisterItems() {
    TFilterEditList& items = Items();
    // The region's own lists are those of the user's region, whatever city is chosen.
    items.AddEdit(SubRegions, nullptr, QStringLiteral("SUBREGION_ID"), {}, {},
                  [](TFillTarget& t, TIdList* ids, int, quint8 mode) {
                      // Filled for the user's region whatever city is chosen, as is the city list
                      // below.
                      RS::FillSubregions(t, ids, UserSettings().RegionId, mode);
                  },
                  6, false);
    items.AddEdit(cbCity_Id, nullptr, QStringLiteral("CITY_ID"), {}, {},
                  [](TFillTarget& t, TIdList* ids, int, quint8 mode) {
                      RS::FillCities(t, ids, UserSettings().RegionId, mode);
                  },
                  1, false);
    items.AddEdit(Locations, nullptr, QStringLiteral("LOCATION_ID"), {}, {},
                  [this](TFillTarget& t, TIdList* ids, int, quint8 mode) {
                      // The selected sub-regions are read when the fill runs, so a refill follows
                      // the current choice.
                      RS::FillLocations(t, ids, UserSettings().RegionId, mode, SubRegions->GetSelectedIds());
                  },
                  6, false);
    const auto registerTable = [this, &items](const QString& panelName) {
        for (const TPanelRows& table : m_tables)
            if (table.Panel->objectName() == panelName)
                RegisterFilterItems(items, table.Panel, table.Rows, SubClass);
    };
    registerTable(QStringLiteral("pnDistrict"));
    items.AddEdit(Metro, nullptr, QStringLiteral("METRO_ID"), {}, {}, Generic(RefKind::Metro), 6, false);
    items.AddEdit(Streets, nullptr, QStringLiteral("STREET_ID"), {}, {}, Generic(RefKind::Streets), 6, false);
    registerTable(QStringLiteral("pnExchange"));
    registerTable(QStringLiteral("pnNoAdvert"));
    if (hasBuilding())
        items.AddEdit(cbBuilding_Num, nullptr, QStringLiteral("BUILDING_NUM"), {}, {}, {}, 7, false);
    for (const TPanelRows& table : m_tables) {
        const QString name = table.Panel->objectName();
        if (name != u"pnDistrict" && name != u"pnExchange" && name != u"pnNoAdvert")
            RegisterFilterItems(items, table.Panel, table.Rows, SubClass);
    }
    // The district, metro and street lists start as those of the user's city.
    items.ParentId = UserSettings().CityId;
}

void TfmFilterOwn::FirstShown() {
    const quint8 dc = DataClass;
    const quint8 sc = SubClass;
    auto show = [this](const char* name, bool visible) {
        if (QWidget* p = panel(QLatin1String(name)))
            p->setVisible(visible);
    };
    show("pnNewBuilding", dc == DC_OWN_FLAT);
    show("pnInCommunal", dc == DC_OWN_FLAT);
    show("pnFlatType", dc == DC_OWN_FLAT);
    show("pnFlatSquare", dc == DC_OWN_FLAT);
    show("pnFlatFloor", dc == DC_OWN_FLAT);
    show("pnRoomCount", dc == DC_OWN_FLAT || dc == DC_OWN_HOUSE);
    show("pnHouseSquare", dc == DC_OWN_HOUSE);
    show("pnHouseBuildings", dc == DC_OWN_HOUSE);
    show("pnLandSquare", dc == DC_OWN_LAND);
    show("pnLandBuildings", dc == DC_OWN_LAND);
    show("pnCommerceSquare", dc == DC_OWN_COMMERCE);
    show("pnPurpose", dc == DC_OWN_COMMERCE);
    show("pnPriceM2", dc == DC_OWN_COMMERCE || dc == DC_OWN_FLAT);
    show("pnExchange", sc == 11 || sc == 12);
    const bool price = sc == 11 || sc == 12;
    const bool rent = sc == 14 || sc == 15;
    // Price panels are enabled for sub class 11 or 12, rent for 14 or 15; both panels are always
    // built in the constructor.
    panel(QStringLiteral("pnPrice"))->setEnabled(price);
    panel(QStringLiteral("pnPriceM2"))->setEnabled(price);
    panel(QStringLiteral("pnRent"))->setEnabled(rent);
    // The scale is rounded before multiplying: 1.5 gives 2 and 36 pixels, 1.25 gives 1 and 18.
    const int height = 18 * int(std::lround(ScaleFactor()));
    edFilterLocation->setFixedHeight(height);
    edFilterStreet->setFixedHeight(height);
    UpdateControls();
}

void TfmFilterOwn::BeforeLoad() {
    const TFilterValueList* values = Items().Values;
    // A saved CITY_ID that is empty or not a number gives 0, so the parent falls back to the
    // user's region.
    const int city = values ? toInt(values->GetValue(QStringLiteral("CITY_ID"), false)) : 0;
    Items().SetParentId(city != 0 ? city : UserSettings().RegionId);
}

void TfmFilterOwn::AfterLoad() {
    TFilterEditList& items = Items();
    TFilterValueList* values = items.Values;
    // The remembered city is applied only when nothing was saved: a CITY_ID value is added and the
    // combo reloads from it.
    if (values && values->Count() == 0 && m_defaultCityId > 0) {
        values->Add(QStringLiteral("CITY_ID"), {}, QString::number(m_defaultCityId), {}, 1, false);
        items.LoadValue(cbCity_Id);
    }
    // The localities follow the chosen sub-regions.
    if (TFilterEditItem* item = items.ItemByControl(Locations)) {
        item->FillItem(UserSettings().RegionId, items.FillParam, item->FillProc);
        items.LoadValue(Locations);
    }
    // Runs after the city is loaded so districts, metro and streets follow it.
    setParentToCity();
    if (hasBuilding() && values) {
        QString number = values->GetValue(QStringLiteral("BUILDING_NUM"), false);
        // A stored "0" means no number.
        if (number == u"0")
            number.clear();
        // Refills and enables the building box for the loaded streets before its text is set; the
        // text is number then CORPUS, so "12" and "A" give "12A".
        streetsChanged();
        cbBuilding_Num->setEditText(number + values->GetValue(QStringLiteral("CORPUS"), false));
    }
    GeoCoordinates = values ? values->GetValue(QStringLiteral("GEO_COORDINATES"), false) : QString();
    updateDefaultCityTick();
    // A saved sub-region or locality opens the sub-region panel.
    if (values && (!values->GetValue(QStringLiteral("SUBREGION_ID"), false).isEmpty() ||
                   !values->GetValue(QStringLiteral("LOCATION_ID"), false).isEmpty()))
        m_subRegionShown = true;
    UpdateControls();
}

bool TfmFilterOwn::Apply() {
    // An area the map can give is at most five rectangles; anything else stops the apply.
    QList<TGeoRect> rects;
    // An empty area is not checked.
    if (!GeoCoordinates.isEmpty() && !ParseMapArea(GeoCoordinates, rects)) {
        WarnBadMapValue(this);
        return false;
    }
    return TFilterForm::Apply();
}

void TfmFilterOwn::AfterApply() {
    TFilterValueList* values = Items().Values;
    if (!values)
        return;
    if (hasBuilding()) {
        // A number is kept only for exactly one street; otherwise the box is cleared before the
        // condition is built.
        if (Streets->GetSelectedCount() != 1)
            cbBuilding_Num->clearEditText();
        ApplyBuildingCondition(*values, Streets->GetSelectedCount(), cbBuilding_Num->currentText());
    }
    // The deal's own exchange codes: sale 1 and 3, purchase 2 and 6.
    const bool sale = SubClass == 11;
    if (const QString v = values->GetValue(QStringLiteral("NOT_EXCHANGE"), false); !v.isEmpty())
        SetCustomCondition(*values, QStringLiteral("NOT_EXCHANGE"), v,
                           QStringLiteral("OPERATION_ID=") + (sale ? QStringLiteral("1") : QStringLiteral("2")));
    if (const QString v = values->GetValue(QStringLiteral("EXCHANGE"), false); !v.isEmpty())
        SetCustomCondition(*values, QStringLiteral("EXCHANGE"), v,
                           QStringLiteral("OPERATION_ID=") + (sale ? QStringLiteral("3") : QStringLiteral("6")));
    // The negative flag boxes are rewritten as conditions on the positive field.
    RewriteFlagCondition(*values, QStringLiteral("NOT_NEW_BUILDING"), QStringLiteral("NEW_BUILDING"));
    RewriteFlagCondition(*values, QStringLiteral("NOT_IN_COMMUNAL"), QStringLiteral("IN_COMMUNAL"));
    ApplyMapAreaCondition(*values, GeoCoordinates, this);

    TDM* dm = TDM::instance();
    if (!dm)
        return;
    const int city = cityId();
    QString stored;
    // A ticked box stores the current city, "0" when none is chosen. An unticked box forgets the
    // default only when the chosen city is the remembered one: remembered 5, city 5, unticked
    // gives "0" and m_defaultCityId becomes 0. Otherwise nothing is written.
    if (ckDefaultCity->isChecked())
        stored = QString::number(city);
    else if (city != 0 && city == m_defaultCityId)
        stored = QStringLiteral("0");
    if (stored.isEmpty())
        return;
    dm->WriteUserConfig(dm->DBUpdateTransaction, CurrentUser().Id, kFilterSection, DefaultCityParam(), stored);
    m_defaultCityId = stored.toInt();
}

void TfmFilterOwn::AfterClear() {
    for (TDualListParam* dual : {SubRegions, Locations, Metro, Streets})
        dual->UnselectAll();
    cbBuilding_Num->clearEditText();
    GeoCoordinates.clear();
    // Unticked without emitting toggled.
    const QSignalBlocker blocker(ckDefaultCity);
    ckDefaultCity->setChecked(false);
}

// Metro and street panels show only when their lists have entries; the building panel also needs
// the data class to have buildings.
void TfmFilterOwn::UpdateControls() {
    const bool streets = Streets->GetAvailableCount() > 0;
    panel(QStringLiteral("pnSubRegion"))->setVisible(m_subRegionShown);
    btSHSubRegion->setText(m_subRegionShown ? QStringLiteral("Скрыть") : QStringLiteral("Показать"));
    panel(QStringLiteral("pnMetro"))->setVisible(Metro->GetAvailableCount() > 0);
    panel(QStringLiteral("pnStreet"))->setVisible(streets);
    panel(QStringLiteral("pnBuilding_Num"))->setVisible(hasBuilding() && streets);
}

void TfmFilterOwn::setParentToCity() {
    const int city = cityId();
    // No chosen city falls back to the user's region.
    Items().SetParentId(city > 0 ? city : UserSettings().RegionId);
}

void TfmFilterOwn::updateDefaultCityTick() {
    const int city = cityId();
    const QSignalBlocker blocker(ckDefaultCity);
    // Ticked only when the chosen city is the remembered one; signals are blocked so the change is
    // not taken as a user's choice.
    ckDefaultCity->setChecked(city != 0 && city == m_defaultCityId);
}

void TfmFilterOwn::clearCity() {
    // The combo is emptied with signals blocked; the parent then reverts to the region.
    const QSignalBlocker blocker(cbCity_Id);
    cbCity_Id->setCurrentIndex(-1);
    setParentToCity();
    UpdateControls();
}

void TfmFilterOwn::cityChanged() {
    // Index 0 is no real city and leaves sub-regions and localities as they are.
    if (cbCity_Id->currentIndex() > 0) {
        // A city replaces a choice of sub-regions and localities.
        SubRegions->UnselectAll();
        Locations->UnselectAll();
    }
    setParentToCity();
    UpdateControls();
    updateDefaultCityTick();
}

void TfmFilterOwn::subRegionsChanged() {
    // Emptying the sub-regions changes nothing, and the cleared city is not restored.
    if (SubRegions->GetSelectedCount() == 0)
        return;
    clearCity();
    updateDefaultCityTick();
    // The locality choice is saved before the refill and set again after it.
    const QString chosen = Locations->GetSelectedIds();
    if (TFilterEditItem* item = Items().ItemByControl(Locations)) {
        item->FillItem(UserSettings().RegionId, Items().FillParam, item->FillProc);
        Locations->SetSelectedIds(chosen);
    }
}

void TfmFilterOwn::locationsChanged() {
    // Choosing a locality clears the city; emptying the choice changes nothing.
    if (Locations->GetSelectedCount() == 0)
        return;
    clearCity();
    updateDefaultCityTick();
}

void TfmFilterOwn::streetsChanged() {
    if (!hasBuilding())
        return;
    // Building numbers apply only to a single street, so the box is enabled and filled only then.
    const bool one = Streets->GetSelectedCount() == 1;
    cbBuilding_Num->setEnabled(one);
    RefillBuildingBox(cbBuilding_Num, Items(), Streets->GetSelectedIds(), one,
                      QStringLiteral("TfmFilterOwn.FillBuildingList"));
}

// Builds "region, sub-region, city" for the map: the sub-region only when exactly one is chosen,
// then the chosen city, else a single chosen locality, else the user's own city.
QString TfmFilterOwn::mapAddress() const {
    const TUserSettings& user = UserSettings();
    QString address = References().GetValueText(0, RefKind::Regions, user.RegionId, rfNAME);
    if (SubRegions->GetSelectedCount() == 1)
        AppendDelimited(address, SubRegions->GetSelectedCaptions(), QStringLiteral(", "));
    if (cityId() != 0)
        AppendDelimited(address, cbCity_Id->currentText(), QStringLiteral(", "));
    else if (Locations->GetSelectedCount() == 1)
        AppendDelimited(address, Locations->GetSelectedCaptions(), QStringLiteral(", "));
    else if (user.CityId > 0)
        AppendDelimited(address, References().GetValueText(0, RefKind::Cities, user.CityId, rfNAME),
                        QStringLiteral(", "));
    return address;
}

void TfmFilterOwn::SelectArea() {
    QString geo = GeoCoordinates;
    // Zooms closer, 10 rather than 7, when the user has a city.
    const int zoom = UserSettings().CityId > 0 ? 10 : 7;
    if (!::SelectOnMap(this, QStringLiteral("Выбрать область"), mapAddress(), QString(), zoom, 2, geo, false))
        return;
    QList<TGeoRect> rects;
    // An empty result clears the area; an area that does not parse is warned about and the old
    // value kept.
    if (geo.isEmpty() || ParseMapArea(geo, rects))
        GeoCoordinates = geo;
    else
        WarnBadMapValue(this);
}
