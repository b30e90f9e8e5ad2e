/*
 * Builds the filter dialogs for offers of flats, commercial objects, houses, garages and land.
 * Each constructor fills the Head and Tail row lists of a TEstateDialogTable from the EstateItems
 * makers and the local helpers, passes the table to BuildTable, then lists the extension-made
 * fields with SetAddedConditions and wires any control behaviour. The flat and commercial dialogs
 * also override dialog hooks to rewrite the filter value list after the table's own handling. The
 * commercial dialog keeps a TLandAreaRange for its land area and forwards its load, validate,
 * apply and clear hooks to it. EstateFilterDialogClass maps each DataClass to a creation function,
 * and RegisterEstateFilterDialogs installs that mapper in the object list services.
 */
#include "framework/filterdialogs/FilterDialogs.h"

#include "framework/edit/EditWidgets.h"
#include "framework/filter/FilterValue.h"
#include "framework/filterdialogs/EstateConditions.h"
#include "framework/filterdialogs/EstateItems.h"
#include "framework/objects/ObjectServices.h"
#include "framework/objects/ViewEstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

using namespace EstateItems;

namespace {

// Ticking one box of the pair unticks the other.
void makeExclusive(QCheckBox* a, QCheckBox* b) {
    // Only a tick unticks the partner, so both boxes may be unticked at once. The partner's
    // setChecked(false) emits toggled(false), which changes nothing, so the pair never loops.
    // Passing the partner as context drops the connection when that box is destroyed.
    QObject::connect(a, &QCheckBox::toggled, b, [b](bool on) {
        if (on)
            b->setChecked(false);
    });
    QObject::connect(b, &QCheckBox::toggled, a, [a](bool on) {
        if (on)
            a->setChecked(false);
    });
}

// Replaces whatever extension the maker set on the row. The factory is only stored here and is
// called later with the build context, once the controls exist.
TEstateItem withExtension(TEstateItem item, TFilterExtensionFactory factory) {
    item.Row.Extension = std::move(factory);
    return item;
}

TEstateItem checkSql(const char* field, const char* caption, const char* sql) {
    // The factory finds the box by this name, so it must be the name the Check row gives its box;
    // heating() relies on the same "ck" + field pattern.
    const QString name = QStringLiteral("ck") + QLatin1String(field);
    const QString condition = QString::fromUtf8(sql);
    // name and condition are captured by value because the factory outlives this call. For
    // example, checkSql("TOGETHER_ROOM_COUNT", …, "TOGETHER_ROOM_COUNT<>''") yields a box named
    // ckTOGETHER_ROOM_COUNT whose tick stands for that fixed condition.
    return withExtension(Check(field, caption, 7), [name, condition](const TFilterBuildContext& c) {
        return std::make_unique<TCheckSqlExtension>(c.Get<QCheckBox>(name), condition);
    });
}

TEstateItem floorRule() {
    // A combo over reference kind 40. Its TFloorRuleExtension reads the combo by the name
    // cbFLOOR_LIMIT, which the Combo row is expected to create from its field.
    return withExtension(Combo("FLOOR_LIMIT", "Этаж:", 40, 7), [](const TFilterBuildContext& c) {
        return std::make_unique<TFloorRuleExtension>(c.Get<QComboBox>(QStringLiteral("cbFLOOR_LIMIT")));
    });
}

TEstateItem heating() {
    // A single box for HEAT_IDS. THeatingExtension turns its tick into the heating condition
    // instead of a plain flag test.
    return withExtension(Check("HEAT_IDS", "Теплоснабжение", 7), [](const TFilterBuildContext& c) {
        return std::make_unique<THeatingExtension>(c.Get<QCheckBox>(QStringLiteral("ckHEAT_IDS")));
    });
}

// The class of a commercial object as a range of two boxes of order numbers.
TEstateItem classRange(const char* field, const char* field2) {
    // With no second field, both boxes share one field and get the suffixes 1 and 2. For example,
    // classRange("CLASS_NPP", nullptr) gives cbCLASS_NPP1 and cbCLASS_NPP2, the names
    // DialogAfterFill copies between. With a second field, the boxes are cbFIELD and cb + field2,
    // and Field2 is set.
    const bool twoFields = field2 != nullptr;
    TEstateItem item = Combo(field, "Класс объекта:", 2, 5);
    item.Row.Name =
        QStringLiteral("cb") + QLatin1String(field) + (twoFields ? QString() : QStringLiteral("1"));
    item.Row.Name2 = QStringLiteral("cb") + QLatin1String(twoFields ? field2 : field) +
                     (twoFields ? QString() : QStringLiteral("2"));
    if (twoFields)
        item.Row.Field2 = QLatin1String(field2);
    // Set apart from the combo's label so that the range has a caption in messages.
    item.ItemCaption = QStringLiteral("Класс объекта:");
    return item;
}

// The unit box and the two edits of a house's or a plot's land area, making SQUARE_GROUND_M2.
std::vector<TEstateItem> landAreaInUnit(const char* label) {
    // The unit combo is a bare control with no item of its own. The area row's extension reads it
    // by name along with the two edits.
    TEstateItem unit = Plain(K::ComboBox, QStringLiteral("cbSQUARE_GROUND_UNIT_ID"), label);
    // The two spin edits produce one SQUARE_GROUND_M2 item of kind 7, filled from reference kind
    // 33, the same kind as the commercial dialog's unit combo. TLandAreaExtension requires both
    // bounds and a unit.
    TEstateItem area = {.Row = {.Control = K::SpinEdit,
                                .Name = QStringLiteral("edSquare_Ground1"),
                                .Field = QStringLiteral("SQUARE_GROUND_M2"),
                                .Kind = 7,
                                .Fill = FillOf(33),
                                .Extension =
                                    [](const TFilterBuildContext& c) {
                                        return std::make_unique<TLandAreaExtension>(
                                            c.Get<TSpinEdit>(QStringLiteral("edSquare_Ground1")),
                                            c.Get<QComboBox>(QStringLiteral("cbSQUARE_GROUND_UNIT_ID")),
                                            c.Get<TSpinEdit>(QStringLiteral("edSquare_Ground2")));
                                    },
                                .Name2 = QStringLiteral("edSquare_Ground2"),
                                .Prompt = QStringLiteral("от"),
                                .Prompt2 = QStringLiteral("до"),
                                .SameLine = true},
                        .ItemCaption = QString::fromUtf8(label)};
    // The unit row comes first, so it precedes the "от"/"до" edits that sit on the same line.
    return {unit, area};
}

} // namespace

// TfmFilterFlat ----------------------------------------------------------------------------

TfmFilterFlat::TfmFilterFlat(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                             quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmFilterFlat"));
    TEstateDialogTable t;
    t.Head = {
        Check("ACTIVE_EXCHANGE", "Обмен"),
        Check("URGENT_SALE", "Срочно"),
        Check("MORTGAGE", "Ипотека"),
        Check("NEW_BUILDING", "Только новостройки"),
        Check("NOT_NEW_BUILDING", "Только вторичное жилье", 2),
        Check("FOR_COMMERCE", "Только под нежилое"),
        Combo("STATUS_ID", "Статус:", 123),
    };
    // The five room-count boxes in offer form (demand false); the first of them makes the
    // ROOM_COUNT item.
    AppendRows(t.Head, RoomCountRows("Число комнат:", false));
    AppendRows(t.Head, {
                       Check("IN_COMMUNAL", "Комнаты в коммуналке"),
                       Check("NOT_IN_COMMUNAL", "Кроме комнат в коммуналке", 2),
                       checkSql("TOGETHER_ROOM_COUNT", "Совместно с квартирой на одной площадке",
                                "TOGETHER_ROOM_COUNT<>''"),
                       floorRule(),
                       Range("OBJECT_FLOOR", "Этаж:", "Этаж:", true),
                       Range("BUILDING_FLOOR", "Этажность:", "Этажность:", true),
                       Tree("FLAT_TYPE_ID", "Тип квартиры:", 41),
                       Tree("PLANNING_ID", "Планировка:", 42),
                       Tree("BUILDING_MATERIAL_ID", "Материал строения:", 43),
                   });
    t.Tail = {
        From("HEIGHT", "Высота потолков не менее:"),
        Range("SQUARE_HOUSE", "Площадь: общая:", "Площадь: общая:"),
        Range("SQUARE_LIVING", "Площадь: жилая:", "Площадь: жилая:"),
        Range("SQUARE_KITCHEN", "Площадь: кухни:", "Площадь: кухни:"),
        Range("PRICE_FULL_RUR", "Цена:", "Цена:", false, kPrice),
        Range("PRICE_M2_RUR", "Цена за 1 кв.м.:", "Цена за 1 кв.м.:", false, kPrice),
        Range("RENT_FULL_RUR", "Арендная ставка в месяц:", "Арендная ставка в месяц:", false, kRent),
        Check("PHONE_ID", "Телефон", 3),
        Check("CABLE_TV", "Кабельное ТВ"),
        Check("SATELLITE_TV", "Спутниковое ТВ"),
        Check("INTERNET", "Интернет"),
        Check("DOOR_PHONE", "Домофон"),
        Check("GAS", "Газопровод"),
        Check("SIGNALIZING", "Охранная сигнализация"),
        Check("FIRE_PREVENTION", "Противопожарная сигнализация"),
        Tree("STOVE_IDS", "Кухонная плита:", 122),
        Tree("STATE_ID", "Состояние:", 5),
        Tree("FURNITURE_IDS", "Мебель:", 111),
        Tree("HOUSEHOLD_TECHNIQUE_IDS", "Бытовая техника:", 112),
        Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27),
    };
    BuildTable(std::move(t));
    // Names the fields whose conditions come from an extension or from the room-count rows rather
    // than from a plain row of the table.
    SetAddedConditions({}, {QStringLiteral("FLOOR_LIMIT"), QStringLiteral("ROOM_COUNT"),
                            QStringLiteral("TOGETHER_ROOM_COUNT")});
    // Runs after BuildTable, because the boxes looked up here are the ones the table made.
    makeExclusive(Control<QCheckBox>(QStringLiteral("ckNEW_BUILDING")),
                  Control<QCheckBox>(QStringLiteral("ckNOT_NEW_BUILDING")));
    makeExclusive(Control<QCheckBox>(QStringLiteral("ckIN_COMMUNAL")),
                  Control<QCheckBox>(QStringLiteral("ckNOT_IN_COMMUNAL")));
}

// Each negating box (NOT_NEW_BUILDING, NOT_IN_COMMUNAL) is folded by RewriteFlagCondition into a
// condition on the field it negates. This happens in the before-frames hook, ahead of the later
// apply steps.
void TfmFilterFlat::DialogApplyBeforeFrames() {
    TFilterValueList& values = *Items().Values;
    RewriteFlagCondition(values, QStringLiteral("NOT_NEW_BUILDING"), QStringLiteral("NEW_BUILDING"));
    RewriteFlagCondition(values, QStringLiteral("NOT_IN_COMMUNAL"), QStringLiteral("IN_COMMUNAL"));
}

// TfmFilterCommerce ------------------------------------------------------------------------

TfmFilterCommerce::TfmFilterCommerce(QWidget* owner, TFilterValueList* values, quint8 dataClass,
                                     quint8 section, quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmFilterCommerce"));
    TEstateDialogTable t;
    t.Head = {
        Check("URGENT_SALE", "Срочно"),
        Check("WITH_BUSINESS", "С действующим бизнесом"),
        Combo("STATUS_ID", "Статус:", 123),
        Tree("PURPOSE_IDS", "Назначение:", 1),
        CheckedCombo("GROUND_CATEGORY_ID", "Категория земельного участка:", 103),
        CheckedCombo("GROUND_PURPOSE_IDS", "Функциональное назначение земельного участка:", 113),
        classRange("CLASS_NPP", nullptr),
    };
    // The square metre areas are ranges over a minimum and a maximum field, and DialogAfterApply
    // reworks them for offers sold in parts. The unit combo on the same line fixes the unit of the
    // land-area edits.
    t.Tail = {
        Range2("SQUARE_HOUSE_MIN", "SQUARE_HOUSE_MAX", "Площадь помещений:", "Площадь помещений:"),
        Range2("SQUARE_GROUND_M2_MIN", "SQUARE_GROUND_M2_MAX",
               "Площадь земельного участка:", "Площадь земельного участка:"),
        SameLine(Combo("SQUARE_GROUND_UNIT_ID", "", 33)),
        From("HEIGHT_MIN", "Высота помещений не менее:"),
        Range2("OBJECT_FLOOR_MIN", "OBJECT_FLOOR_MAX", "Этаж объекта:", "Этаж объекта:", true),
        Voltage(),
        From("ELECTRO_POWER", "Мощность электричества не менее:"),
        heating(),
        Check("WATER_NPP", "Водоснабжение", 3),
        Check("SEWERAGE_NPP", "Канализация", 3),
        Check("REALROAD_NPP", "ж/д пути/тупик", 3),
        From("PILLAR_STEP", "Шаг колонн не менее:"),
        Tree("STATE_ID", "Состояние:", 5),
        Range("PRICE_FULL_RUR", "Цена за весь объект:", "Цена за весь объект:", false, kPrice),
        Range("PRICE_M2_RUR", "Цена за 1 кв.м.:", "Цена за 1 кв.м.:", false, kPrice),
        Range("PRICE_WITH_BUSINESS_RUR",
              "Цена с действующим бизнесом:", "Цена с действующим бизнесом:", false, kPrice),
        Range("RENT_M2_RUR", "Арендная ставка за 1 кв.м.:/мес", "Арендная ставка за 1 кв.м.:/мес", false,
              kRent),
        Range("RENT_FULL_RUR", "Арендная ставка за весь объект/мес", "Арендная ставка за весь объект/мес",
              false, kRent),
        checkSql("INTERMEDIARY_NAME", "Посредник при сделке", "INTERMEDIARY_NAME <> ''"),
        Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27),
    };
    BuildTable(std::move(t));
    // HEAT_IDS and INTERMEDIARY_NAME get their conditions from the heating extension and the
    // checkSql extension.
    SetAddedConditions({}, {QStringLiteral("HEAT_IDS"), QStringLiteral("INTERMEDIARY_NAME")});
    // Created after BuildTable and given the same caption as the land-area range row, so that its
    // messages match that row.
    m_landArea = std::make_unique<TLandAreaRange>(this, QStringLiteral("Площадь земельного участка:"));
}

// Defined here, where TLandAreaRange is a complete type, as destroying the unique_ptr member
// requires.
TfmFilterCommerce::~TfmFilterCommerce() = default;

namespace {

// The upper box of a range of two boxes takes the entries the fill gave the lower one.
void copyEntries(const QComboBox* from, QComboBox* to) {
    // The blocker keeps clear() and addItem() from emitting index-change signals while the box is
    // rebuilt.
    const QSignalBlocker blocker(to);
    // The old selection is kept by position only when it still fits. For example, index 3 with 3
    // copied entries becomes -1, meaning no selection. Only the texts are copied, not the item
    // data.
    const int index = to->currentIndex();
    to->clear();
    for (int i = 0; i < from->count(); ++i)
        to->addItem(from->itemText(i));
    to->setCurrentIndex(index < to->count() ? index : -1);
}

} // namespace

// The fill gives entries only to the lower class box, so the upper one mirrors it after every
// fill.
void TfmFilterCommerce::DialogAfterFill() {
    copyEntries(Control<QComboBox>(QStringLiteral("cbCLASS_NPP1")),
                Control<QComboBox>(QStringLiteral("cbCLASS_NPP2")));
}

void TfmFilterCommerce::DialogAfterLoad() {
    // Shows the stored square metres in the selected unit.
    m_landArea->AfterLoad();
}

void TfmFilterCommerce::DialogAfterValidate() {
    // Hands the post-validation step to the land-area range.
    m_landArea->AfterValidate();
}

void TfmFilterCommerce::DialogAfterApply() {
    TFilterValueList& values = *Items().Values;
    // An untouched or "-" class box reads as 0, and such a bound is dropped before the other
    // rewrites see CLASS_NPP.
    DropZeroBounds(values, QStringLiteral("CLASS_NPP"));
    RewriteOfferParts(values, QStringLiteral("SQUARE_HOUSE_MIN"));
    // Converts the land area to square metres, without the unit as its own condition, before
    // RewriteOfferParts reads SQUARE_GROUND_M2_MIN; the unit's SQL is emptied just below anyway.
    m_landArea->Apply(false);
    RewriteOfferParts(values, QStringLiteral("SQUARE_GROUND_M2_MIN"));
    // The unit is kept for the next loading and adds nothing to the WHERE text.
    const int unit = values.IndexOf(QStringLiteral("SQUARE_GROUND_UNIT_ID"), false);
    // IndexOf gives a negative index when no unit item exists, and then the list is left alone.
    if (unit >= 0) {
        values.GetItem(unit)->Kind = 7;
        values.GetItem(unit)->SQL.clear();
    }
}

void TfmFilterCommerce::DialogAfterClear() {
    // Clears the land-area edits and unit along with the dialog.
    m_landArea->Clear();
}

// TfmFilterHouse ---------------------------------------------------------------------------

TfmFilterHouse::TfmFilterHouse(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                               quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    // Ranges given nullptr as caption name nothing in the invalid-fields message.
    setObjectName(QStringLiteral("fmFilterHouse"));
    TEstateDialogTable t;
    t.Head = {
        Check("ACTIVE_EXCHANGE", "Обмен"),      Check("URGENT_SALE", "Срочно"),
        Check("MORTGAGE", "Ипотека"),           Combo("STATUS_ID", "Статус:", 123),
        Tree("HOUSE_TYPE_ID", "Тип дома:", 64),
    };
    t.Tail = {
        Range("ROOM_COUNT", "Число жилых комнат:", nullptr, true),
        Range("SQUARE_HOUSE", "Площадь общая:", nullptr),
    };
    // The land area entered in a unit becomes the single SQUARE_GROUND_M2 item through
    // TLandAreaExtension.
    AppendRows(t.Tail, landAreaInUnit("Площадь земельного участка:"));
    AppendRows(t.Tail,
           {
               Tree("BATH_HOUSE_ID", "Баня:", 65),
               Tree("SWIMMING_POOL_ID", "Бассейн:", 66),
               Tree("GARAGE_ID", "Гараж:", 67),
               Range("PRICE_FULL_RUR", "Цена:", "Цена:", false, kPrice),
               Range("RENT_FULL_RUR", "Арендная ставка в месяц:", "Арендная ставка в месяц:", false, kRent),
               Check("PHONE", "Телефон"),
               Check("CABLE_TV", "Кабельное ТВ"),
               Check("SATELLITE_TV", "Спутниковое ТВ"),
               Check("INTERNET", "Интернет"),
               Check("GAS", "Газопровод"),
               Check("SIGNALIZING", "Охранная сигнализация"),
               Check("FIRE_PREVENTION", "Противопожарная сигнализация"),
               Tree("STOVE_IDS", "Кухонная плита:", 122),
               Check("TOILET_COUNT", "Санузел в доме", 3),
               Voltage(),
               From("ELECTRO_POWER", "Мощность электричества не менее:"),
               Tree("HEAT_IDS", "Теплоснабжение:", 68),
               Tree("WATER_ID", "Водоснабжение:", 69),
               Tree("SEWERAGE_ID", "Канализация:", 70),
               Range("BUILD_YEAR", "Год постройки:", nullptr, true),
               Range("WEAROUT", "Процент износа:", nullptr),
               Tree("STATE_ID", "Состояние:", 5),
               Tree("ROAD_COVERING_ID", "Покрытие дорог:", 25),
               Tree("ROAD_STATE_ID", "Состояние покрытия дорог:", 26),
               Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27),
               Tree("GROUND_STATE_ID", "Статус земельного участка:", 71),
               Tree("RECONSTRUCTION_ID", "Реконструкция:", 72),
           });
    BuildTable(std::move(t));
    // SQUARE_GROUND_M2 is made by the land-area extension, not by a plain row.
    SetAddedConditions({}, {QStringLiteral("SQUARE_GROUND_M2")});
}

// TfmFilterGarage --------------------------------------------------------------------------

TfmFilterGarage::TfmFilterGarage(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                                 quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    // The garage dialog uses only plain rows, so it needs no added conditions or dialog hooks.
    setObjectName(QStringLiteral("fmFilterGarage"));
    TEstateDialogTable t;
    t.Head = {
        Check("URGENT_SALE", "Срочно"),
        Combo("STATUS_ID", "Статус:", 123),
        Tree("GARAGE_TYPE_ID", "Вид гаража:", 77),
        Tree("PLACING_TYPE_ID", "Вид размещения:", 78),
    };
    t.Tail = {
        Range("SIZE_Y", "Длина:", nullptr, true),
        Range("SIZE_X", "Ширина:", nullptr, true),
        Range("SIZE_Z", "Высота:", nullptr, true),
        Range("SQUARE", "Площадь:", nullptr),
        Range("GATE_WIDTH", "Ширина ворот:", nullptr),
        Range("GATE_HEIGHT", "Высота ворот:", nullptr),
        Range("CAR_COUNT", "Количество машиномест:", nullptr, true),
        Range("PRICE_FULL_RUR", "Цена:", "Цена:", false, kPrice),
        Range("RENT_FULL_RUR", "Арендная ставка в месяц:", "Арендная ставка в месяц:", false, kRent),
        Tree("CELLAR_ID", "Погреб:", 79),
        Tree("REPAIR_PIT_ID", "Индивидуальная смотровая яма:", 80),
        Tree("GATE_TYPE_ID", "Тип ворот:", 81),
        Voltage(),
        From("ELECTRO_POWER", "Мощность электричества не менее:"),
        Tree("HEAT_ID", "Теплоснабжение:", 82),
        Tree("VENTILATION_ID", "Вентиляция:", 92),
        Tree("SIGNALIZING_ID", "Охранная сигнализация:", 83),
        Tree("VIDEO_TRACKING_ID", "Видеонаблюдение:", 84),
        Tree("FIRE_SIGNALIZING_ID", "Противопожарная сигнализация:", 85),
        Tree("FIRE_PREVENTION_ID", "Система пожаротушения:", 86),
        Tree("MATERIAL_WALL_ID", "Материал наружных стен:", 3),
        Tree("MATERIAL_CEILING_ID", "Материал перекрытий:", 62),
        Range("BUILD_YEAR", "Год постройки:", nullptr, true),
        Range("WEAROUT", "Процент износа:", nullptr),
        Tree("STATE_ID", "Состояние:", 5),
        Tree("TERRITORY_SECURITY_ID", "Охрана территории:", 87),
        Tree("PUBLIC_REPAIR_PIT_ID", "Общая смотровая яма:", 88),
        Tree("AUTO_SERVICE_ID", "Автосервис в кооперативе:", 89),
        Tree("AUTO_WASHING_ID", "Автомойка в кооперативе:", 90),
        Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27),
        Tree("OWNER_TYPE_ID", "Вид собственности на объект:", 28),
        Tree("GROUND_STATE_ID", "Статус земельного участка:", 71),
        Tree("BUILDING_PERMISSION_ID", "Наличие разрешения на установку:", 91),
    };
    BuildTable(std::move(t));
}

// TfmFilterLand ----------------------------------------------------------------------------

TfmFilterLand::TfmFilterLand(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                             quint8 fillParam)
    : TFilterFormEstate(owner, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmFilterLand"));
    TEstateDialogTable t;
    t.Head = {
        Check("URGENT_SALE", "Срочно"),
        Check("MORTGAGE", "Ипотека"),
        Combo("STATUS_ID", "Статус:", 123),
        Tree("LAND_TYPE_ID", "Тип участка:", 94),
    };
    // Unlike the house dialog, land puts its area and unit in the head of the table.
    AppendRows(t.Head, landAreaInUnit("Площадь:"));
    t.Tail = {
        Tree("LIVING_BUILDING_ID", "Жилые постройки:", 95),
        Range("SQUARE_HOUSE", "Площадь:", nullptr),
        Tree("HEAT_IDS", "Отопление:", 68),
        Tree("STATE_ID", "Состояние:", 5),
        Check("BATH_HOUSE", "Баня"),
        Check("SWIMMING_POOL", "Бассейн"),
        Check("GARAGE", "Гараж"),
        Check("OTHER_BUILDING", "Прочие постройки"),
        Voltage(),
        From("ELECTRO_POWER", "Мощность электричества не менее:"),
        Tree("WATER_ID", "Водоснабжение:", 69),
        Check("WATER_BASIN", "Возможность водозабора из ближайшего водоема"),
        Range("HEIGHT_DIFFERENCE", "Перепад высот:", nullptr),
        Range("REMOTE_WATER", "Удаленность от водоема:", nullptr, true),
        Range("WATER_CONSERVATION_ZONE", "Водоохранная зона:", nullptr, true),
        Range("REMOTE_FOREST", "Удаленность от лесного массива:", nullptr, true),
        Tree("FOREST_COVER_ID", "Наличие лесопосадок на участке:", 96),
        Range("REMOTE_HIGHWAY", "Удаленность участка от автотрассы:", nullptr, true),
        Tree("ROAD_COVERING_ID", "Покрытие подъездной дороги:", 25),
        Tree("ROAD_STATE_ID", "Состояние покрытия дорог:", 26),
        Tree("ROAD_WINTER_ID", "Возможность проезда зимой:", 97),
        Tree("SETTLEMENT_TYPE_ID", "Вид территории поселения:", 98),
        Range("PRICE_FULL_RUR", "Цена:", "Цена:", false, kPrice),
        Range("RENT_FULL_RUR", "Арендная ставка в месяц:", "Арендная ставка в месяц:", false, kRent),
        Tree("AGREEMENT_ID", "Договор на услуги агентства:", 27),
        Tree("OWNER_TYPE_ID", "Вид собственности на объект:", 59),
        Tree("GROUND_STATE_ID", "Статус земельного участка:", 71),
        Tree("LAND_CONTRACT_ID", "Подряд на участок:", 99),
        Tree("BURDEN_ID", "Наличие обременения:", 60),
    };
    BuildTable(std::move(t));
    // As in the house dialog, SQUARE_GROUND_M2 comes from the land-area extension.
    SetAddedConditions({}, {QStringLiteral("SQUARE_GROUND_M2")});
}

// The dialog of each DataClass --------------------------------------------------------------

TFilterFormClass EstateFilterDialogClass(DataClass dataClass) {
    // Offers and demands of each estate type get their own dialog class.
    switch (dataClass) {
    case DC_COMMERCE:
        return &CreateFilterForm<TfmFilterCommerce>;
    case DC_COMMERCE_DEMAND:
        return &CreateFilterForm<TfmFilterCommerceDemand>;
    case DC_FLAT:
        return &CreateFilterForm<TfmFilterFlat>;
    case DC_FLAT_DEMAND:
        return &CreateFilterForm<TfmFilterFlatDemand>;
    case DC_HOUSE:
        return &CreateFilterForm<TfmFilterHouse>;
    case DC_HOUSE_DEMAND:
        return &CreateFilterForm<TfmFilterHouseDemand>;
    case DC_GARAGE:
        return &CreateFilterForm<TfmFilterGarage>;
    case DC_GARAGE_DEMAND:
        return &CreateFilterForm<TfmFilterGarageDemand>;
    case DC_LAND:
        return &CreateFilterForm<TfmFilterLand>;
    case DC_LAND_DEMAND:
        return &CreateFilterForm<TfmFilterLandDemand>;
    default:
        // Any other data class gets an empty creator, meaning it has no estate filter dialog.
        return {};
    }
}

void RegisterEstateFilterDialogs() {
    // The current services are copied and only the estate dialog entry is replaced, so the other
    // entries survive when the copy is written back.
    TObjectListServices services = ObjectListServices();
    services.EstateFilterDialog = &EstateFilterDialogClass;
    SetObjectListServices(std::move(services));
}
