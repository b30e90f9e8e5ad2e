/*
 * Builds the item tables of the five demand dialogs. Each constructor names the dialog, fills a
 * TEstateDialogTable and passes it to BuildTable, which creates the controls: the Head rows go
 * above the location frame and the Tail rows below it. Row sets shared by several dialogs come
 * from the helpers in the anonymous namespace, so a change there reaches every dialog that uses
 * them. Dialogs that need certain conditions in a set place in the value list name them through
 * SetAddedConditions, and AfterApply then moves them. The three dialogs with a wanted land area
 * make their TLandAreaRange only after BuildTable and forward their load, validate, apply and
 * clear hooks to it.
 */
#include "framework/filterdialogs/FilterDialogs.h"

#include "framework/edit/EditWidgets.h"
#include "framework/filter/FilterValue.h"
#include "framework/filterdialogs/EstateItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

using namespace EstateItems;

namespace {

// Every *_WANT_ID row is this Tree built on list 37. Changing the number here changes all such
// rows in the flat, house, garage and land demand dialogs at once.
TEstateItem want(const char* field, const char* label) {
    return Tree(field, label, 37);
}

// The wanted land area: the unit box (a condition of its own, written by hand) and the range
// of square metres.
std::vector<TEstateItem> wantedLandArea() {
    // The unit box comes first. The range after it has an empty caption of its own and is wrapped
    // in SameLine to join the box's row. Both rows are always appended together, in this order.
    return {
        Combo("SQUARE_GROUND_UNIT_ID", "Площадь земельного участка:", 33, 7),
        SameLine(Range2("SQUARE_GROUND_M2_MIN", "SQUARE_GROUND_M2_MAX", "", "Площадь земельного участка:")),
    };
}

// Tail rows shared by the flat, house, garage and land demand dialogs. The commerce demand dialog
// builds its own price and rent rows with the same kPrice and kRent arguments instead.
std::vector<TEstateItem> priceAndRent() {
    return {
        Range2("PRICE_FULL_MIN_RUR", "PRICE_FULL_MAX_RUR", "Цена:", "Цена:", false, kPrice),
        Range2("RENT_FULL_MIN_RUR", "RENT_FULL_MAX_RUR",
               "Арендная ставка в месяц:", "Арендная ставка в месяц:", false, kRent),
    };
}

} // namespace

// TfmFilterFlatDemand ----------------------------------------------------------------------

TfmFilterFlatDemand::TfmFilterFlatDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass,
                                         quint8 section, quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmFilterFlatDemand"));
    TEstateDialogTable t;
    // One SpinEdit row with two boxes under the field DELIVERY_YEAR: the quarter box
    // edDELIVERY_QUARTER, and through Name2 the year box edDELIVERY_YEAR. The Extension lambda
    // receives a TFilterBuildContext and looks both boxes up by name, so the names here and in the
    // lambda must stay equal. Whole makes BuildTable switch both boxes to integer values. The set
    // but empty ItemCaption replaces the row's caption when registerRows prepares the items for
    // registration.
    TEstateItem delivery = {.Row = {.Control = K::SpinEdit,
                                    .Name = QStringLiteral("edDELIVERY_QUARTER"),
                                    .Caption = QStringLiteral("Срок сдачи до:"),
                                    .Field = QStringLiteral("DELIVERY_YEAR"),
                                    .Kind = 7,
                                    .Extension =
                                        [](const TFilterBuildContext& c) {
                                            return std::make_unique<TDeliveryExtention>(
                                                c.Get<TSpinEdit>(QStringLiteral("edDELIVERY_QUARTER")),
                                                c.Get<TSpinEdit>(QStringLiteral("edDELIVERY_YEAR")));
                                        },
                                    .Name2 = QStringLiteral("edDELIVERY_YEAR"),
                                    .Prompt = QStringLiteral("квартал"),
                                    .Prompt2 = QStringLiteral("год")},
                            .ItemCaption = QString(),
                            .Whole = true};
    // Head rows appear in this order above the location frame, so the delivery row sits between
    // the two check boxes it is listed between.
    t.Head = {
        Check("URGENT_SALE", "Срочно"),
        Check("NEW_BUILDING", "Только новостройки"),
        delivery,
        Check("FOR_COMMERCE", "Только под нежилое"),
    };
    // RoomCountRows supplies its rows already made; AppendRows adds them after the check boxes and
    // before the tree rows.
    AppendRows(t.Head, RoomCountRows("Число комнат:", true));
    AppendRows(t.Head, {
                       Tree("OBJECT_FLOOR_LIMIT_ID", "Этаж:", 40),
                       Tree("FLAT_TYPE_IDS", "Тип квартиры:", 41),
                       Tree("PLANNING_IDS", "Планировка:", 42),
                       Tree("BUILDING_MATERIAL_IDS", "Материал строения:", 43),
                   });
    t.Tail = {
        Range2("HEIGHT_MIN", "HEIGHT_MAX", "Высота потолков:", nullptr),
        Range2("SQUARE_HOUSE_MIN", "SQUARE_HOUSE_MAX", "Площадь: общая:", "Площадь: общая:"),
        Range2("SQUARE_LIVING_MIN", "SQUARE_LIVING_MAX", "Площадь: жилая:", "Площадь: жилая:"),
        Range2("SQUARE_KITCHEN_MIN", "SQUARE_KITCHEN_MAX", "Площадь: кухни:", "Площадь: кухни:"),
    };
    // The shared price and rent rows come after the areas and before the equipment trees.
    AppendRows(t.Tail, priceAndRent());
    AppendRows(t.Tail, {
                       Tree("STATE_ID", "Состояние:", 5),
                       want("PHONE_WANT_ID", "Телефон:"),
                       Tree("STOVE_IDS", "Кухонная плита:", 122),
                       want("CABLE_TV_WANT_ID", "Кабельное ТВ:"),
                       want("SATELLITE_TV_WANT_ID", "Спутниковое ТВ:"),
                       want("INTERNET_WANT_ID", "Интернет:"),
                       want("DOOR_PHONE_WANT_ID", "Домофон:"),
                       want("GAS_WANT_ID", "Газопровод:"),
                       want("SIGNALIZING_WANT_ID", "Охранная сигнализация:"),
                       want("FIRE_PREVENTION_WANT_ID", "Противопожарная сигнализация"),
                       want("WITH_FURNITURE_WANT_ID", "Наличие мебели:"),
                       want("LIFT_CARGO_WANT_ID", "Грузовой лифт:"),
                       Tree("PARKING_IDS", "Парковка:", 58),
                       want("SALE_WITH_PARKING_WANT_ID", "Квартира совместно с гаражом или паркоместом:"),
                       Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27),
                   });
    BuildTable(std::move(t));
    // On OK, AfterApply moves DELIVERY_YEAR with MoveToEnd before the location and option frames
    // apply, and moves ROOM_COUNT after DialogAfterApply. This fixes where both conditions sit
    // relative to the frames' own conditions.
    SetAddedConditions({QStringLiteral("DELIVERY_YEAR")}, {QStringLiteral("ROOM_COUNT")});
}

// TfmFilterCommerceDemand ------------------------------------------------------------------

TfmFilterCommerceDemand::TfmFilterCommerceDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass,
                                                 quint8 section, quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmFilterCommerceDemand"));
    // Combo for the lower class bound. Field2 and Name2 add the upper bound box cbCLASS_MAX_NPP to
    // the same row, and DialogAfterFill copies its entries from the lower box. ItemCaption sets
    // the caption the items are registered under.
    TEstateItem classes = Combo("CLASS_MIN_NPP", "Класс объекта:", 2, 5);
    classes.Row.Field2 = QStringLiteral("CLASS_MAX_NPP");
    classes.Row.Name2 = QStringLiteral("cbCLASS_MAX_NPP");
    classes.ItemCaption = QStringLiteral("Класс объекта:");
    TEstateDialogTable t;
    t.Head = {
        Check("URGENT_SALE", "Срочно"),
        Tree("PURPOSE_IDS", "Назначение:", 1),
        CheckedCombo("GROUND_CATEGORY_IDS", "Категория земельного участка:", 103),
        CheckedCombo("GROUND_PURPOSE_IDS", "Функциональное назначение земельного участка:", 113),
        classes,
    };
    // Tail starts with the premises area. The wanted land area follows, and then the heights,
    // floors and prices.
    t.Tail = {Range2("SQUARE_HOUSE_MIN", "SQUARE_HOUSE_MAX", "Площадь помещений:", "Площадь помещений:")};
    AppendRows(t.Tail, wantedLandArea());
    AppendRows(t.Tail, {
                       Range2("HEIGHT_MIN", "HEIGHT_MAX", "Высота помещений:", nullptr),
                       Range2("OBJECT_FLOOR_MIN", "OBJECT_FLOOR_MAX", "Этаж объекта:", "Этаж объекта:", true),
                       Check("HEAT_WANT_NPP", "Теплоснабжение", 3),
                       Check("WATER_NPP", "Водоснабжение", 3),
                       Check("SEWERAGE_NPP", "Канализация", 3),
                       Check("REALROAD_WANT_NPP", "ж/д пути/тупик", 3),
                       Range("PRICE_FULL_RUR", "Цена за весь объект:", "Цена за весь объект:", false, kPrice),
                       Range("PRICE_M2_RUR", "Цена за 1 кв.м.:", "Цена за 1 кв.м.:", false, kPrice),
                       Range("RENT_M2_RUR", "Арендная ставка за 1 кв.м.:/мес",
                             "Арендная ставка за 1 кв.м.:/мес", false, kRent),
                       Range("RENT_FULL_RUR", "Арендная ставка за весь объект/мес",
                             "Арендная ставка за весь объект/мес", false, kRent),
                   });
    // The check box gets an Extension that pairs the box named ckINTERMEDIARY_NAME with a literal
    // SQL condition on INTERMEDIARY_NAME instead of a plain value. Get finds the box by that name,
    // so it must match the name the row gives its control.
    TEstateItem intermediary = Check("INTERMEDIARY_NAME", "Посредник при сделке", 7);
    intermediary.Row.Extension = [](const TFilterBuildContext& c) {
        return std::make_unique<TCheckSqlExtension>(c.Get<QCheckBox>(QStringLiteral("ckINTERMEDIARY_NAME")),
                                                    QStringLiteral("INTERMEDIARY_NAME <> ''"));
    };
    t.Tail.push_back(intermediary);
    // The agency agreement tree is the last row here, as it is in the flat, house, garage and land
    // demand dialogs.
    t.Tail.push_back(Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27));
    BuildTable(std::move(t));
    // There are no before-frame conditions. The INTERMEDIARY_NAME condition is moved last, after
    // DialogAfterApply.
    SetAddedConditions({}, {QStringLiteral("INTERMEDIARY_NAME")});
    // Made last, once BuildTable has created the controls. Every hook below except DialogAfterFill
    // dereferences it.
    m_landArea = std::make_unique<TLandAreaRange>(this, QStringLiteral("Площадь земельного участка:"));
}

// Defaulted in this file, where TLandAreaRange is complete, so the unique_ptr can delete it.
TfmFilterCommerceDemand::~TfmFilterCommerceDemand() = default;

// Runs at the end of AfterFill. It rebuilds the upper class box as a copy of the lower box's entry
// texts, one for one; item data is not copied.
void TfmFilterCommerceDemand::DialogAfterFill() {
    const auto* from = Control<QComboBox>(QStringLiteral("cbCLASS_MIN_NPP"));
    auto* to = Control<QComboBox>(QStringLiteral("cbCLASS_MAX_NPP"));
    // Keeps the clear, the adds and the index reset from signalling connected slots. The blocker
    // lifts when the method returns.
    const QSignalBlocker blocker(to);
    to->clear();
    for (int i = 0; i < from->count(); ++i)
        to->addItem(from->itemText(i));
    // Leaves the upper bound unselected. For example, with five entries copied the box shows none
    // chosen until the user picks one or a load sets it.
    to->setCurrentIndex(-1);
}

void TfmFilterCommerceDemand::DialogAfterLoad() {
    m_landArea->AfterLoad();
}

void TfmFilterCommerceDemand::DialogAfterValidate() {
    m_landArea->AfterValidate();
}

void TfmFilterCommerceDemand::DialogAfterApply() {
    // Works on the CLASS_MIN_NPP condition in the value list before the land-area range applies
    // its own rows.
    DropZeroBounds(*Items().Values, QStringLiteral("CLASS_MIN_NPP"));
    // The land-area range is applied after the class bounds, and before AfterApply moves
    // INTERMEDIARY_NAME to the end.
    m_landArea->Apply(true);
}

void TfmFilterCommerceDemand::DialogAfterClear() {
    // Called from AfterClear after the location and option frames have cleared.
    m_landArea->Clear();
}

// TfmFilterHouseDemand ---------------------------------------------------------------------

TfmFilterHouseDemand::TfmFilterHouseDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass,
                                           quint8 section, quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmFilterHouseDemand"));
    TEstateDialogTable t;
    t.Head = {
        Check("URGENT_SALE", "Срочно"),
        Tree("HOUSE_TYPE_IDS", "Тип дома:", 64),
    };
    // Rooms here are a plain min/max range rather than RoomCountRows. This dialog calls no
    // SetAddedConditions.
    t.Tail = {
        Range2("ROOM_COUNT_MIN", "ROOM_COUNT_MAX", "Число жилых комнат:", nullptr, true),
        Range2("SQUARE_HOUSE_MIN", "SQUARE_HOUSE_MAX", "Площадь общая:", nullptr),
        Range2("SQUARE_LIVING_MIN", "SQUARE_LIVING_MAX", "Площадь жилая:", nullptr),
    };
    // The wanted land area follows the house areas and comes before the bath, pool and garage
    // wishes.
    AppendRows(t.Tail, wantedLandArea());
    AppendRows(t.Tail, {
                       want("BATH_HOUSE_WANT_ID", "Баня:"),
                       want("SWIMMING_POOL_WANT_ID", "Бассейн:"),
                       want("GARAGE_WANT_ID", "Гараж:"),
                   });
    AppendRows(t.Tail, priceAndRent());
    AppendRows(t.Tail, {
                       want("PHONE_WANT_ID", "Телефон:"),
                       Tree("STOVE_IDS", "Кухонная плита:", 122),
                       want("GAS_WANT_ID", "Газопровод:"),
                       want("TOILET_WANT_ID", "Санузел в доме:"),
                       Tree("HEAT_IDS", "Теплоснабжение:", 68),
                       Tree("WATER_IDS", "Водоснабжение:", 75),
                       Tree("SEWERAGE_IDS", "Канализация:", 70),
                       Tree("STATE_ID", "Состояние:", 5),
                       Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27),
                   });
    BuildTable(std::move(t));
    // Made after BuildTable; the four hooks below all dereference it.
    m_landArea = std::make_unique<TLandAreaRange>(this, QStringLiteral("Площадь земельного участка:"));
}

TfmFilterHouseDemand::~TfmFilterHouseDemand() = default;

void TfmFilterHouseDemand::DialogAfterLoad() {
    m_landArea->AfterLoad();
}

void TfmFilterHouseDemand::DialogAfterValidate() {
    m_landArea->AfterValidate();
}

void TfmFilterHouseDemand::DialogAfterApply() {
    // Only the land area is applied here. This dialog has no class bounds to treat, unlike the
    // commerce demand dialog.
    m_landArea->Apply(true);
}

void TfmFilterHouseDemand::DialogAfterClear() {
    m_landArea->Clear();
}

// TfmFilterGarageDemand --------------------------------------------------------------------

TfmFilterGarageDemand::TfmFilterGarageDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass,
                                             quint8 section, quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmFilterGarageDemand"));
    TEstateDialogTable t;
    t.Head = {
        Check("URGENT_SALE", "Срочно"),
        Tree("GARAGE_TYPE_IDS", "Вид гаража:", 77),
        Tree("PLACING_TYPE_IDS", "Вид размещения:", 78),
    };
    // Single-field ranges for the sizes and gates. The car count uses a min/max pair of fields
    // instead.
    t.Tail = {
        Range("SIZE_Y", "Длина:", nullptr, true),
        Range("SIZE_X", "Ширина:", nullptr, true),
        Range("SIZE_Z", "Высота:", nullptr, true),
        Range("SQUARE", "Площадь:", nullptr),
        Range("GATE_WIDTH", "Ширина ворот:", nullptr),
        Range("GATE_HEIGHT", "Высота ворот:", nullptr),
        Range2("CAR_COUNT_MIN", "CAR_COUNT_MAX", "Количество машиномест:", nullptr, true),
    };
    AppendRows(t.Tail, priceAndRent());
    AppendRows(t.Tail, {
                       want("CELLAR_WANT_ID", "Погреб:"),
                       want("REPAIR_PIT_WANT_ID", "Индивидуальная смотровая яма:"),
                       Voltage(),
                       Range("ELECTRO_POWER", "Мощность электричества:", nullptr),
                       want("HEAT_WANT_ID", "Теплоснабжение:"),
                       want("VENTILATION_WANT_ID", "Вентиляция:"),
                       want("SIGNALIZING_WANT_ID", "Охранная сигнализация:"),
                       want("VIDEO_TRACKING_WANT_ID", "Видеонаблюдение:"),
                       want("FIRE_SIGNALIZING_WANT_ID", "Противопожарная сигнализация:"),
                       want("FIRE_PREVENTION_WANT_ID", "Система пожаротушения:"),
                       Tree("STATE_ID", "Состояние:", 5),
                       want("TERRITORY_SECURITY_WANT_ID", "Охрана территории:"),
                       want("PUBLIC_REPAIR_PIT_WANT_ID", "Общая смотровая яма:"),
                       want("AUTO_SERVICE_WANT_ID", "Автосервис в кооперативе:"),
                       want("AUTO_WASHING_WANT_ID", "Автомойка в кооперативе:"),
                       Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27),
                   });
    // This dialog has no land area, no added conditions and no hooks: every condition it sets
    // comes from its table alone.
    BuildTable(std::move(t));
}

// TfmFilterLandDemand ----------------------------------------------------------------------

TfmFilterLandDemand::TfmFilterLandDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass,
                                         quint8 section, quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmFilterLandDemand"));
    TEstateDialogTable t;
    t.Head = {
        Check("URGENT_SALE", "Срочно"),
        Tree("LAND_TYPE_IDS", "Тип участка:", 94),
    };
    // Tail starts with the wanted land area, so the unit box and its range are the first rows
    // below the location frame.
    t.Tail = wantedLandArea();
    AppendRows(t.Tail, {
                       Tree("LIVING_BUILDING_IDS", "Жилые постройки:", 95),
                       want("HEAT_WANT_ID", "Отопление:"),
                       Tree("STATE_ID", "Состояние:", 5),
                       Check("BATH_HOUSE", "Баня"),
                       Check("SWIMMING_POOL", "Бассейн"),
                       Check("GARAGE", "Гараж"),
                       Voltage(),
                       Range("ELECTRO_POWER", "Мощность электричества:", nullptr),
                       want("WATER_WANT_ID", "Водоснабжение:"),
                       Range("REMOTE_HIGHWAY", "Удаленность участка от автотрассы не более:", nullptr, true),
                       Tree("ROAD_COVERING_IDS", "Покрытие подъездной дороги:", 25),
                       want("ROAD_WINTER_WANT_ID", "Возможность проезда зимой:"),
                       Tree("SETTLEMENT_TYPE_IDS", "Вид территории поселения:", 98),
                   });
    AppendRows(t.Tail, priceAndRent());
    // The agency agreement row goes after the shared price and rent rows, as the last row.
    t.Tail.push_back(Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27));
    BuildTable(std::move(t));
    // Made after BuildTable, like the other land-area dialogs; every hook below dereferences it.
    m_landArea = std::make_unique<TLandAreaRange>(this, QStringLiteral("Площадь земельного участка:"));
}

TfmFilterLandDemand::~TfmFilterLandDemand() = default;

void TfmFilterLandDemand::DialogAfterLoad() {
    m_landArea->AfterLoad();
}

void TfmFilterLandDemand::DialogAfterValidate() {
    m_landArea->AfterValidate();
}

void TfmFilterLandDemand::DialogAfterApply() {
    m_landArea->Apply(true);
}

void TfmFilterLandDemand::DialogAfterClear() {
    m_landArea->Clear();
}
