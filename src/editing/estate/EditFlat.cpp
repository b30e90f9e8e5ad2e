/*
 * Builds the editor for a flat offer. A table of rows describes each control: its kind, object
 * name, bound field, caption, flags and reference kind. A table of rules enables, shows, hides or
 * re-captions controls from the state of other controls. The base offer form gets both tables
 * through Rows and Rules. KindFormMade wires click, change and focus-out handlers, most of which
 * re-run the rules through UpdateControls. The "sold together" grid is a custom row: MakeCustom
 * creates it and its detail object, BindCustom binds it to OBJECT_TOGETHER, and LoadKindExtra sets
 * the unbound tick box from whether that detail holds rows.
 */
#include "editing/estate/EditFlat.h"

#include "core/base/ReferenceIds.h"
#include "core/data/Buildings.h"
#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "editing/base/EditDataObject.h"
#include "editing/details/ObjectTogether.h"
#include "editing/frames/FinancialFrames.h"
#include "editing/frames/FrameBindings.h"
#include "editing/frames/ObjectLocation.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <cmath>

namespace {

// Object names of the sale and rent tick boxes. Several rules and conditions below test them, so
// the names are kept in one place.
const QString kSale = QStringLiteral("ckActive_Sale");
const QString kRent = QStringLiteral("ckActive_Rent");

using K = TRowKind;

// Returns the rows in the order they are handed to the base form, each Group row opening a new
// box. Name is the object name that the rules and handlers look controls up by, and Field is the
// bound column. Each row flagged KF::Unbound carries no Field.
std::vector<TKindRow> flatRows() {
    // Short names for the flag sets used again and again in the table below.
    const quint16 shown = KF::Shown;
    const quint16 line = KF::SameLine;
    // Used by the floor rows and the total, living and kitchen area rows.
    const quint16 sizes = KF::Ask | KF::NonNegative | KF::Shown;
    std::vector<TKindRow> rows{
        {.Kind = K::Group, .Name = "gbOfferType", .Caption = "Тип предложения"},
        {.Kind = K::Check, .Name = "ckActive_Sale", .Field = "ACTIVE_SALE", .Caption = "Продажа", .Flags = shown},
        {.Kind = K::Check, .Name = "ckUrgent_Sale", .Field = "URGENT_SALE", .Caption = "Срочная", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckMORTGAGE", .Field = "MORTGAGE", .Caption = "Ипотека", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckBargain", .Field = "BARGAIN", .Caption = "Торг", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckActive_Rent", .Field = "ACTIVE_RENT", .Caption = "Аренда", .Flags = shown},
        {.Kind = K::Check, .Name = "ckUrgent_Rent", .Field = "URGENT_RENT", .Caption = "Срочная", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckActive_Exchange", .Field = "ACTIVE_EXCHANGE", .Caption = "Обмен", .Flags = shown},
        {.Kind = K::Combo, .Name = "cbEXCHANGE_FOUND_ID", .Field = "EXCHANGE_FOUND_ID", .Caption = "Вариант обмена:",
         .Ref = refkind::ExchangeReason, .Dash = true, .Flags = KF::Clear | shown | line},
        {.Kind = K::Check, .Name = "ckNew_Building", .Field = "NEW_BUILDING", .Caption = "Новостройка", .Flags = shown},
        {.Kind = K::Check, .Name = "ckDELIVERED", .Field = "DELIVERED", .Caption = "Объект сдан",
         .Flags = KF::Clear | shown | line},
        {.Kind = K::Label, .Name = "laDelivery", .Caption = "Срок сдачи:", .Flags = KF::Unbound},
        {.Kind = K::Integer, .Name = "edDELIVERY_QUARTER", .Field = "DELIVERY_QUARTER", .Caption = "Квартал",
         .Flags = KF::NonNegative | shown | line, .Message = "Срок сдачи: %1"},
        {.Kind = K::Integer, .Name = "edDELIVERY_YEAR", .Field = "DELIVERY_YEAR", .Caption = "Год",
         .Flags = KF::NonNegative | shown | line, .Message = "Срок сдачи: %1"},
        {.Kind = K::Check, .Name = "ckFOR_COMMERCE", .Field = "FOR_COMMERCE", .Caption = "Под нежилое"},
        {.Kind = K::Check, .Name = "ckActive_Not", .Field = "ACTIVE_NOT", .Caption = "Архив", .Flags = line},
        {.Kind = K::Combo, .Name = "cbSTATUS_ID", .Field = "STATUS_ID", .Caption = "Статус:", .Ref = refkind::ObjectStatus, .Dash = true},
        {.Kind = K::Date, .Name = "dtRENT_UNTIL_DT", .Field = "RENT_UNTIL_DT", .Caption = "В аренде до (сл):",
         .Flags = KF::Clear},
        {.Kind = K::Combo, .Name = "cbDEVELOPER_ID", .Field = "DEVELOPER_ID", .Caption = "Застройщик:", .Ref = RefKind::Developers,
         .Dash = true},

        {.Kind = K::Group, .Name = "gbRoomCount", .Caption = "Число комнат"},
        {.Kind = K::Integer, .Name = "edROOM_COUNT", .Field = "ROOM_COUNT", .Caption = "Число комнат:",
         .Flags = KF::Ask | KF::NonNegative | shown, .LabelName = "laRoom_Count"},
        {.Kind = K::Integer, .Name = "edSLEEPS", .Field = "SLEEPS", .Caption = "Число спальных мест:",
         .Flags = KF::Clear | KF::NonNegative | shown},
        {.Kind = K::Check, .Name = "ckIN_COMMUNAL", .Field = "IN_COMMUNAL", .Caption = "Комнаты в коммуналке"},
        {.Kind = K::Integer, .Name = "edROOM_COUNT_TOTAL", .Field = "ROOM_COUNT_TOTAL",
         .Caption = "Всего комнат в квартире:", .Flags = KF::Clear | KF::NonNegative | shown | line},
        {.Kind = K::Check, .Name = "ckIN_POCKET", .Field = "IN_POCKET", .Caption = "Есть тамбур (карман)"},
        {.Kind = K::Check, .Name = "ckTogether", .Caption = "Совместная продажа (с соседней квартирой)",
         .Flags = KF::Unbound},
        {.Kind = K::Label, .Name = "laTOGETHER", .Field = "TOGETHER", .Flags = line},
        {.Kind = K::Custom, .Name = "gdTogether", .Field = "OBJECT_TOGETHER"},
        TEditFormOffer::LocationRow(),

        {.Kind = K::Group, .Name = "gbFlatType", .Caption = "Тип квартиры (здания)"},
        {.Kind = K::Combo, .Name = "cbFLAT_TYPE_ID", .Field = "FLAT_TYPE_ID", .Caption = "Тип квартиры:", .Ref = refkind::FlatType,
         .Dash = true, .Flags = KF::Ask | shown},
        {.Kind = K::Combo, .Name = "cbPLANNING_ID", .Field = "PLANNING_ID", .Caption = "Планировка:", .Ref = refkind::Layout,
         .Dash = true, .Flags = KF::Ask | shown},
        {.Kind = K::Combo, .Name = "cbBUILDING_MATERIAL_ID", .Field = "BUILDING_MATERIAL_ID",
         .Caption = "Материал строения:", .Ref = refkind::HouseMaterial, .Dash = true, .Flags = KF::Ask | shown},

        {.Kind = K::Group, .Name = "gbFloor", .Caption = "Этаж"},
        {.Kind = K::Integer, .Name = "edObject_Floor", .Field = "OBJECT_FLOOR", .Caption = "Этаж объекта:",
         .Flags = sizes},
        {.Kind = K::Integer, .Name = "edBuilding_Floor", .Field = "BUILDING_FLOOR",
         .Caption = "Этажность здания (этажей в подъезде):", .Flags = sizes},
        {.Kind = K::Check, .Name = "ckGROUND_FLOOR", .Field = "GROUND_FLOOR", .Caption = "В здании имеется цокольный этаж"},
        {.Kind = K::Check, .Name = "ckFIRST_FLOOR_COMMERCE", .Field = "FIRST_FLOOR_COMMERCE",
         .Caption = "Первые этажи нежилые"},

        {.Kind = K::Group, .Name = "gbSize", .Caption = "Размеры"},
        {.Kind = K::Decimal, .Name = "edHEIGHT", .Field = "HEIGHT", .Caption = "Высота потолков:",
         .Flags = KF::NonNegative, .Unit = "м"},
        {.Kind = K::Integer, .Name = "edFLOOR_COUNT", .Field = "FLOOR_COUNT", .Caption = "Уровней в квартире:",
         .Flags = KF::NonNegative},
        {.Kind = K::Heading, .Name = "laSquare", .Field = "SG_SQUARE", .Caption = "Площадь "},
        {.Kind = K::Decimal, .Name = "edSQUARE_HOUSE", .Field = "SQUARE_HOUSE", .Caption = "Общая:", .Flags = sizes,
         .Message = "Площадь %1", .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_LIVING", .Field = "SQUARE_LIVING", .Caption = "Жилая:", .Flags = sizes,
         .Message = "Площадь %1", .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_KITCHEN", .Field = "SQUARE_KITCHEN", .Caption = "Кухня:",
         .Flags = sizes, .Message = "Площадь %1", .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_BALCONY", .Field = "SQUARE_BALCONY", .Caption = "Балконов:",
         .Flags = KF::NonNegative, .Message = "Площадь балконов", .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_LOGGIA", .Field = "SQUARE_LOGGIA", .Caption = "Лоджий:",
         .Flags = KF::NonNegative, .Message = "Площадь лоджий", .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_POCKET", .Field = "SQUARE_POCKET", .Caption = "Тамбура:",
         .Flags = KF::NonNegative, .Message = "Площадь тамбура", .Unit = "кв.м."},

        {.Kind = K::Group, .Name = "gbTechnicalCharacteristics", .Caption = "Технические характеристики"},
        {.Kind = K::Heading, .Name = "laCommunications", .Field = "SG_COMMUNICATIONS", .Caption = "Коммуникации ",
         .Flags = KF::SubNode},
        {.Kind = K::Integer, .Name = "edPHONE_COUNT", .Field = "PHONE_COUNT", .Caption = "Телефонных линий:",
         .Flags = KF::NonNegative},
        {.Kind = K::Combo, .Name = "cbPHONE_ID", .Field = "PHONE_ID", .Caption = "Телефон:", .Ref = refkind::LivingPhone, .Dash = true,
         .Flags = line},
        {.Kind = K::CheckList, .Name = "cbSTOVE_IDS", .Field = "STOVE_IDS", .Caption = "Кухонная плита:", .Ref = refkind::Stove,
         .Dash = true},
        {.Kind = K::Check, .Name = "ckCABLE_TV", .Field = "CABLE_TV", .Caption = "Кабельное ТВ"},
        {.Kind = K::Check, .Name = "ckSATELLITE_TV", .Field = "SATELLITE_TV", .Caption = "Спутниковое ТВ", .Flags = line},
        {.Kind = K::Check, .Name = "ckINTERNET", .Field = "INTERNET", .Caption = "Интернет", .Flags = line},
        {.Kind = K::Check, .Name = "ckDOOR_PHONE", .Field = "DOOR_PHONE", .Caption = "Домофон", .Flags = line},
        {.Kind = K::Check, .Name = "ckGAS", .Field = "GAS", .Caption = "Газопровод"},
        {.Kind = K::Check, .Name = "ckSIGNALIZING", .Field = "SIGNALIZING", .Caption = "Охранная сигнализация",
         .Flags = line},
        {.Kind = K::Check, .Name = "ckFIRE_PREVENTION", .Field = "FIRE_PREVENTION",
         .Caption = "Противопожарная сигнализация", .Flags = line},
        {.Kind = K::Heading, .Name = "laSanitary", .Field = "SG_SANITARY", .Caption = "Санузел, сантехника, арматура ",
         .Flags = KF::SubNode},
        {.Kind = K::Combo, .Name = "cbTOILET_ID", .Field = "TOILET_ID", .Caption = "Санузел:", .Ref = refkind::Toilet, .Dash = true,
         .Flags = KF::Clear | KF::Ask | shown},
        {.Kind = K::Integer, .Name = "edTOILET_COUNT", .Field = "TOILET_COUNT", .Caption = "Количество санузлов:",
         .Flags = KF::NonNegative | line},
        {.Kind = K::Integer, .Name = "edSANTECH_YEAR", .Field = "SANTECH_YEAR", .Caption = "Год замены сантехники:",
         .Flags = KF::NonNegative},
        {.Kind = K::CheckList, .Name = "cbSANTECH_MATERIAL_IDS", .Field = "SANTECH_MATERIAL_IDS",
         .Caption = "Материал сантехники:", .Ref = refkind::Plumbing, .Dash = true},
        {.Kind = K::CheckList, .Name = "cbSEWERAGE_MATERIAL_IDS", .Field = "SEWERAGE_MATERIAL_IDS",
         .Caption = "Материал канализации:", .Ref = refkind::SewerPipes, .Dash = true},
        {.Kind = K::CheckList, .Name = "cbHEAT_BATTERY_IDS", .Field = "HEAT_BATTERY_IDS",
         .Caption = "Радиаторы отопления:", .Ref = refkind::Radiators, .Dash = true},
        {.Kind = K::Heading, .Name = "laConstructions", .Field = "SG_CONSTRUCTIONS", .Caption = "Конструкции здания ",
         .Flags = KF::SubNode},
        {.Kind = K::Combo, .Name = "cbMaterial_Wall_Id", .Field = "MATERIAL_WALL_ID",
         .Caption = "Материал наружных стен:", .Ref = refkind::WallMaterial, .Dash = true},
        {.Kind = K::Combo, .Name = "cbMaterial_Ceiling_Id", .Field = "MATERIAL_CEILING_ID",
         .Caption = "Материал перекрытий:", .Ref = refkind::FloorSlabs, .Dash = true},
        {.Kind = K::Combo, .Name = "cbMaterial_Carrying_Id", .Field = "MATERIAL_CARRYING_ID",
         .Caption = "Материал несущих конструкций:", .Ref = refkind::BearingStructures, .Dash = true},
        {.Kind = K::Heading, .Name = "laBalcony", .Field = "SG_BALCONY", .Caption = "Балкон, лоджия ",
         .Flags = KF::SubNode},
        {.Kind = K::Integer, .Name = "edBALCONY_COUNT", .Field = "BALCONY_COUNT", .Caption = "Балконов:",
         .Flags = KF::NonNegative | shown, .Message = "Число балконов"},
        {.Kind = K::Integer, .Name = "edLOGGIA_COUNT", .Field = "LOGGIA_COUNT", .Caption = "Лоджий:",
         .Flags = KF::NonNegative | shown | line, .Message = "Число лоджий"},
        {.Kind = K::CheckList, .Name = "cbBALCONY_ARRANGEMENT_IDS", .Field = "BALCONY_ARRANGEMENT_IDS",
         .Caption = "Обустройство:", .Ref = refkind::Balcony, .Dash = true},
        {.Kind = K::Heading, .Name = "laWindows", .Field = "SG_WINDOWS", .Caption = "Окна ", .Flags = KF::SubNode},
        {.Kind = K::CheckList, .Name = "cbWINDOW_MATERIAL_IDS", .Field = "WINDOW_MATERIAL_IDS",
         .Caption = "Материал рам:", .Ref = refkind::Windows, .Dash = true},
        {.Kind = K::CheckList, .Name = "cbWINDOW_GLASING_IDS", .Field = "WINDOW_GLASING_IDS",
         .Caption = "Тип остекления:", .Ref = refkind::Glazing, .Dash = true},
        {.Kind = K::CheckList, .Name = "cbWINDOW_OPENING_IDS", .Field = "WINDOW_OPENING_IDS",
         .Caption = "Тип открывания окон:", .Ref = refkind::WindowOpening, .Dash = true},
        {.Kind = K::Heading, .Name = "laDoors", .Field = "SG_DOORS", .Caption = "Двери ", .Flags = KF::SubNode},
        {.Kind = K::CheckList, .Name = "cbDOOR_ROOM_IDS", .Field = "DOOR_ROOM_IDS", .Caption = "Двери межкомнатные:",
         .Ref = refkind::InteriorDoors, .Dash = true},
        {.Kind = K::Label, .Name = "laDoor_Front_Id", .Caption = "Входная дверь:", .Flags = KF::Unbound},
        {.Kind = K::Radio, .Name = "rbDoor_Front_Id_1", .Field = "DOOR_FRONT_ID", .Caption = "Одинарная", .Ref = refkind::FrontDoor,
         .Flags = line, .Message = "Входная дверь"},
        {.Kind = K::Radio, .Name = "rbDoor_Front_Id_2", .Caption = "Двойная", .Flags = KF::Unbound | line},
        {.Kind = K::CheckList, .Name = "cbDOOR_FRONT_MATERIAL_IDS", .Field = "DOOR_FRONT_MATERIAL_IDS",
         .Caption = "Материал входной двери:", .Ref = refkind::DoorMaterial, .Dash = true},
        {.Kind = K::CheckList, .Name = "cbDOOR_POCKET_MATERIAL_IDS", .Field = "DOOR_POCKET_MATERIAL_IDS",
         .Caption = "Материал двери тамбура:", .Ref = refkind::DoorMaterial, .Dash = true},
        {.Kind = K::Heading, .Name = "laFinish", .Field = "SG_FINISH", .Caption = "Отделка ", .Flags = KF::SubNode},
        {.Kind = K::CheckList, .Name = "cbFINISH_CEILING_IDS", .Field = "FINISH_CEILING_IDS", .Caption = "Потолки:",
         .Ref = refkind::Ceilings, .Dash = true},
        {.Kind = K::CheckList, .Name = "cbFINISH_PAUL_IDS", .Field = "FINISH_PAUL_IDS", .Caption = "Полы:", .Ref = refkind::Floors,
         .Dash = true},
        {.Kind = K::CheckList, .Name = "cbFINISH_PARTITION_IDS", .Field = "FINISH_PARTITION_IDS",
         .Caption = "Перегородки:", .Ref = refkind::Partitions, .Dash = true},
        {.Kind = K::Heading, .Name = "laObjectState", .Field = "SG_OBJECT_STATE", .Caption = "Состояние объекта ",
         .Flags = KF::SubNode},
        {.Kind = K::Combo, .Name = "cbState_Id", .Field = "STATE_ID", .Caption = "Состояние:", .Ref = refkind::Condition, .Dash = true},
        {.Kind = K::Integer, .Name = "edBuild_Year", .Field = "BUILD_YEAR", .Caption = "Год постройки:",
         .Flags = KF::NonNegative},
        {.Kind = K::Integer, .Name = "edWearout", .Field = "WEAROUT", .Caption = "Процент износа:",
         .Flags = KF::NonNegative | line},

        {.Kind = K::Group, .Name = "gbPlacing", .Caption = "Обстановка, расположение"},
        {.Kind = K::CheckList, .Name = "cbFURNITURE_IDS", .Field = "FURNITURE_IDS", .Caption = "Мебель:", .Ref = refkind::Furniture,
         .Dash = true},
        {.Kind = K::CheckList, .Name = "cbHOUSEHOLD_TECHNIQUE_IDS", .Field = "HOUSEHOLD_TECHNIQUE_IDS",
         .Caption = "Бытовая техника:", .Ref = refkind::Appliances, .Dash = true},
        {.Kind = K::Check, .Name = "ckIN_CORNER", .Field = "IN_CORNER", .Caption = "Угловая квартира"},
        {.Kind = K::Label, .Name = "laWindowTo", .Caption = "Окна выходят:", .Flags = KF::Unbound},
        {.Kind = K::Check, .Name = "ckWINDOW_TO_YARD", .Field = "WINDOW_TO_YARD", .Caption = "Во двор",
         .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckWINDOW_TO_STREET", .Field = "WINDOW_TO_STREET", .Caption = "На улицу",
         .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckSEASCAPE", .Field = "SEASCAPE", .Caption = "Вид на море", .Flags = KF::Clear},
        {.Kind = K::Integer, .Name = "edLIFT_COUNT", .Field = "LIFT_COUNT", .Caption = "Количество лифтов:",
         .Flags = KF::NonNegative},
        {.Kind = K::Check, .Name = "ckLIFT_CARGO", .Field = "LIFT_CARGO", .Caption = "Грузовой лифт", .Flags = line},
        {.Kind = K::Check, .Name = "ckGARBAGE_CHUTE", .Field = "GARBAGE_CHUTE", .Caption = "Мусоропровод", .Flags = line},
        {.Kind = K::CheckList, .Name = "cbSECURITY_IDS", .Field = "SECURITY_IDS", .Caption = "Охрана:", .Ref = refkind::LivingSecurity,
         .Dash = true},
        {.Kind = K::CheckList, .Name = "cbPARKING_IDS", .Field = "PARKING_IDS", .Caption = "Парковка:", .Ref = refkind::LivingParking,
         .Dash = true},
        {.Kind = K::Check, .Name = "ckSALE_WITH_PARKING", .Field = "SALE_WITH_PARKING",
         .Caption = "Возможна продажа квартиры совместно с гаражом или паркоместом"},
        {.Kind = K::Combo, .Name = "cbGuest_Count", .Field = "GUEST_COUNT", .Caption = "Максимум гостей:",
         .Fill = &TReferenceStrings::FillGuestCounts},
        {.Kind = K::Check, .Name = "ckAllowed_Children", .Field = "ALLOWED_CHILDREN", .Caption = "Можно с детьми"},
        {.Kind = K::Check, .Name = "ckAllowed_Pets", .Field = "ALLOWED_PETS", .Caption = "Можно с животными",
         .Flags = line},
        {.Kind = K::Check, .Name = "ckAllowed_Smoking", .Field = "ALLOWED_SMOKING", .Caption = "Разрешено курить",
         .Flags = line},
    };
    // The rows are moved into TEditFormOffer::WithOfferFrames because the local list is not used
    // again. The list returned from there is what Rows exposes.
    return TEditFormOffer::WithOfferFrames(std::move(rows));
}

// The field's value as the user sees it; empty when the field is bound by nothing.
QString fieldText(const TEditFormKind& form, const char* field) {
    // A field with no control bound to it gives an empty string, not a failure. Trimming makes a
    // value of only blanks count as empty in schemeAvailable.
    const TDVControl* c = form.EditData()->FindByField(QLatin1String(field));
    return c ? c->GetValue().trimmed() : QString();
}

// The scheme of the building needs the floor and a flat number that is a number.
bool schemeAvailable(const TEditFormKind& form) {
    const QString floor = fieldText(form, "OBJECT_FLOOR");
    bool isNumber = false;
    const int flat = fieldText(form, "FLAT_NUM").toInt(&isNumber);
    return !floor.isEmpty() && floor.toDouble() != 0 && isNumber && flat != 0;
}

// True when the toilet count control is missing or holds 0 or 1. A count of 2 or more fails the
// condition that the cbTOILET_ID rule uses.
bool fewToilets(const TEditFormKind& form) {
    const auto* count = form.Control<TSpinEdit>(QStringLiteral("edTOILET_COUNT"));
    return !count || count->Value() < 2;
}

// Each rule applies its Effect (or the default one when none is given) to the listed controls
// according to When. Run rules call code instead. Several conditions read whether another control
// is enabled. Each such rule sits after the rule that governs the control it reads: ckFOR_COMMERCE
// reads ckNew_Building, which follows sale or rent, and cbEXCHANGE_FOUND_ID reads
// ckActive_Exchange, which follows sale.
std::vector<TControlRule> flatRules() {
    using namespace when;
    using E = TRuleEffect;
    // Built once and shared by several rules below.
    const TRuleCondition sale = Ticked(kSale);
    const TRuleCondition rent = Ticked(kRent);
    return {
        {.Controls = {"ckUrgent_Sale", "ckMORTGAGE"}, .When = sale},
        {.Controls = {"ckUrgent_Rent"}, .When = rent},
        {.Controls = {"ckActive_Exchange"}, .When = sale},
        {.Controls = {"cbEXCHANGE_FOUND_ID", "laEXCHANGE_FOUND_ID"}, .When = EnabledTicked("ckActive_Exchange")},
        {.Controls = {"ckNew_Building"}, .When = sale || rent},
        {.Controls = {"ckFOR_COMMERCE"}, .When = Enabled("ckNew_Building")},
        {.Controls = {"ckDELIVERED"}, .When = EnabledTicked("ckNew_Building")},
        {.Controls = {"edDELIVERY_QUARTER", "edDELIVERY_YEAR", "laDelivery", "laDELIVERY_QUARTER", "laDELIVERY_YEAR"},
         .When = Enabled("ckDELIVERED") && !Ticked("ckDELIVERED")},
        {.Controls = {"cbDEVELOPER_ID"},
         .When = Ticked("ckNew_Building") && ItemsAtLeast("cbDEVELOPER_ID", 2),
         .Effect = E::HideRow},
        {.Controls = {"acWithdraw"}, .When = !Ticked("ckActive_Not")},
        {.Controls = {"dtRENT_UNTIL_DT", "laRENT_UNTIL_DT"}, .When = IdIs("cbSTATUS_ID", refid::RentedUntil),
         .Effect = E::EnableRow},
        {.Controls = {"laRoom_Count"}, .When = Resort(), .Effect = E::Caption, .TextOn = "Число спален:",
         .TextOff = "Число комнат:"},
        {.Controls = {"edSLEEPS", "laSLEEPS"}, .When = Resort(), .Effect = E::EnableRow},
        {.Controls = {"laSQUARE_LIVING"}, .When = Resort(), .Effect = E::Caption, .TextOn = "Комнаты:",
         .TextOff = "Жилая:"},
        {.Controls = {"laSQUARE_KITCHEN"}, .When = Resort(), .Effect = E::Caption, .TextOn = "Гостиная:",
         .TextOff = "Кухня:"},
        {.Controls = {"ckSEASCAPE"}, .When = Resort(), .Effect = E::EnableRow},
        {.Controls = {"edROOM_COUNT_TOTAL", "laROOM_COUNT_TOTAL"}, .When = Ticked("ckIN_COMMUNAL"),
         .Effect = E::EnableRow},
        {.Controls = {"gdTogether"}, .When = Ticked("ckTogether"), .Effect = E::HideRow},
        {.Effect = E::Run,
         .Run = [](TEditFormKind& form) {
             // Runs the address frame's own control update during each pass over the rules, and is
             // skipped while the form has no Location. The cast holds because these rules are only
             // handed out by TfmEditFlat::Rules.
             if (TEditFrameEstate* location = static_cast<TfmEditFlat&>(form).Location)
                 location->UpdateControls();
         }},
        {.Controls = {"acBuildingScheme"}, .When = TRuleCondition(schemeAvailable)},
        {.Controls = {"cbFLAT_TYPE_ID", "laFLAT_TYPE_ID"}, .When = ItemsAtLeast("cbFLAT_TYPE_ID", 3)},
        {.Controls = {"cbPLANNING_ID", "laPLANNING_ID"}, .When = ItemsAtLeast("cbPLANNING_ID", 3)},
        {.Controls = {"cbTOILET_ID", "laTOILET_ID"}, .When = TRuleCondition(fewToilets)},
        {.Controls = {"cbGuest_Count", "laGuest_Count"}, .When = rent, .Effect = E::EnableRow},
        {.Controls = {"ckAllowed_Children", "ckAllowed_Pets", "ckAllowed_Smoking"}, .When = rent},
        {.Controls = {"ckAllowed_Children"}, .When = rent, .Effect = E::HideRow},
        {.Effect = E::Run, .Run = [](TEditFormKind& form) { static_cast<TfmEditFlat&>(form).RefreshOfferFrames(); }},
    };
}

// Runs the handler when a watched control loses the focus.
class TExitWatch : public QObject {
public:
    // The QObject parent owns the watcher, so it is deleted together with the form it is created
    // for.
    TExitWatch(QObject* parent, std::function<void()> handler) : QObject(parent), m_handler(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the loss of focus triggers the handler. Key presses and other events pass through
        // untouched.
        if (event->type() == QEvent::FocusOut)
            m_handler();
        // The base filter returns false, so the watched control still receives the event after the
        // handler has run.
        return QObject::eventFilter(watched, event);
    }

private:
    // Called once for every FocusOut of any control the watcher is installed on.
    std::function<void()> m_handler;
};

} // namespace

// DC_FLAT and the KindSource names are passed unchanged to TEditFormOffer, which uses them to
// reach this kind's data.
TfmEditFlat::TfmEditFlat(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId)
    : TEditFormOffer(manager, takeOver, sourceByte, id, cloneSourceId, DC_FLAT,
                     KindSource(QStringLiteral("flat"), QStringLiteral("get_flat_note"),
                                QStringLiteral("FLAT"))) {
    // Field names stored in the base form's MatchRelevantFields: the offer types, delivery, room
    // count, the address ids, flat type, floors, main areas, state and the full price and rent.
    MatchRelevantFields = {"ACTIVE_SALE",   "ACTIVE_RENT",    "NEW_BUILDING",  "DELIVERY_QUARTER", "DELIVERY_YEAR",
                           "DELIVERED",     "ROOM_COUNT",     "IN_COMMUNAL",   "REGION_ID",        "SUBREGION_ID",
                           "CITY_ID",       "LOCATION_ID",    "DISTRICT_ID",   "METRO_ID",         "STREET_ID",
                           "FLAT_TYPE_ID",  "OBJECT_FLOOR",   "BUILDING_FLOOR", "SQUARE_HOUSE",    "SQUARE_LIVING",
                           "SQUARE_KITCHEN", "BALCONY_COUNT", "LOGGIA_COUNT",  "STATE_ID",         "PRICE_FULL",
                           "RENT_FULL"};
}

TfmEditFlat::~TfmEditFlat() = default;

// flatRows takes no arguments, so every flat editor gets the same table. Callers receive a const
// reference and cannot change it.
const std::vector<TKindRow>& TfmEditFlat::Rows() const {
    return BuiltOnce<flatRows>();
}

// Like Rows, the rule table does not depend on the form instance.
const std::vector<TControlRule>& TfmEditFlat::Rules() const {
    return BuiltOnce<flatRules>();
}

// Only the gdTogether row is custom here; any other row gets an empty list. The widgets come back
// in the order tree, add button, delete button.
QList<QWidget*> TfmEditFlat::MakeCustom(const TKindRow& row, QWidget* parent) {
    if (row.Name != QLatin1String("gdTogether"))
        return {};
    gdTogether = new QTreeView(parent);
    gdTogether->setObjectName(row.Name);
    gdTogether->setRootIsDecorated(false);
    // Sizes follow the screen scale: at a scale of 1.5 the tree is at least 450 wide and exactly
    // 120 high.
    gdTogether->setMinimumWidth(int(300 * ScaleFactor()));
    gdTogether->setFixedHeight(int(80 * ScaleFactor()));
    btAddTogether = new QPushButton(QStringLiteral("Прикрепить объект"), parent);
    btAddTogether->setObjectName(QStringLiteral("btAddTogether"));
    btDeleteTogether = new QPushButton(QStringLiteral("Открепить объект"), parent);
    btDeleteTogether->setObjectName(QStringLiteral("btDeleteTogether"));
    // The detail object receives the delete button before the add button, unlike the order of the
    // returned widget list. It works on the form's update transaction and the object's id and data
    // class.
    m_together = std::make_unique<TObjectTogetherDVC>(UpdateTransaction(), btDeleteTogether, btAddTogether, ObjectId(),
                                                      GetDataClass(), gdTogether);
    // m_together owns the detail. m_togetherDVC is a typed view of the same object, and the cast
    // holds because the object was just created as TObjectTogetherDVC.
    m_togetherDVC = static_cast<TObjectTogetherDVC*>(m_together.get());
    return {gdTogether, btAddTogether, btDeleteTogether};
}

// Relies on MakeCustom having created gdTogether for the same row. The binding points at
// m_together, the owning pointer, rather than at the raw detail.
void TfmEditFlat::BindCustom(const TKindRow& row, std::vector<TFrameField>& bindings) {
    if (row.Name == QLatin1String("gdTogether"))
        bindings.push_back({.Control = gdTogether, .Field = row.Field, .Detail = &m_together});
}

void TfmEditFlat::KindFormMade() {
    // The base builds the controls and frames first, so the lookups below find them.
    TEditFormOffer::KindFormMade();
    // FullLocation may be absent. With it, building data found for the address is copied into the
    // flat through BuildingInfo.
    if (FullLocation)
        FullLocation->OnBuildingInfo = [this](const TBuildingParams& params) { BuildingInfo(params); };
    // The further deal box follows the rule of sale and rent.
    if (auto* exchange = Control<QCheckBox>(QStringLiteral("ckActive_Exchange")))
        SetControlHandler(exchange, TControlEventKind::Click, [this, exchange](QObject*) { DealBoxClicked(exchange); });
    // Ticking "delivered" clears the delivery term before the rules disable its fields.
    SetControlHandler(Control(QStringLiteral("ckDELIVERED")), TControlEventKind::Click,
                      [this](QObject*) { ckDELIVEREDClick(); });
    // Unticking "sold together" removes every attached flat before the rules run.
    SetControlHandler(Control(QStringLiteral("ckTogether")), TControlEventKind::Click,
                      [this](QObject*) { ckTogetherClick(); });
    // Area changes may recalculate prices; edSQUARE_HOUSEChange decides when.
    SetControlHandler(Control(QStringLiteral("edSQUARE_HOUSE")), TControlEventKind::Change,
                      [this](QObject*) { edSQUARE_HOUSEChange(); });
    // These boxes and the status combo only drive rules, so their handlers simply re-run them. The
    // status combo's rule enables the rent-until date for the RentedUntil status.
    for (const char* name : {"ckIN_COMMUNAL", "ckNew_Building"})
        SetControlHandler(Control(QLatin1String(name)), TControlEventKind::Click, [this](QObject*) { DefaultChange(); });
    SetControlHandler(Control(QStringLiteral("cbSTATUS_ID")), TControlEventKind::Change,
                      [this](QObject*) { DefaultChange(); });
    // One watcher serves both fields. The toilet count and the floor feed the fewToilets and
    // schemeAvailable conditions, which are re-checked when the user leaves the field rather than
    // on each keystroke.
    auto* exits = new TExitWatch(this, [this] { DefaultChange(); });
    for (const char* name : {"edTOILET_COUNT", "edObject_Floor"})
        Control(QLatin1String(name))->installEventFilter(exits);
    // Shows nothing the agent reads: the box above it tells.
    Control(QStringLiteral("laTOGETHER"))->setVisible(false);
}

// The base fills the navigator and binds the frames first. Without that, Financial's rent period
// tree would have no bound control to find.
void TfmEditFlat::FillNavigator() {
    TEditFormOffer::FillNavigator();
    // The frames are bound now: a rent period chosen runs the flat's rules too.
    if (Financial)
        if (auto* tree = dynamic_cast<TDVTreeView*>(EditData()->FindByControl(Financial->tvRent_Period_Id)))
            tree->Param->ChainOnChecked([this](TTreeViewNode*) { UpdateControls(); });
}

// Signals are blocked while the box is set, so setting it on load is not taken as a user's click.
// The box is ticked exactly when the detail holds at least one attached flat.
bool TfmEditFlat::LoadKindExtra() {
    // The box tells whether flats are sold together; ticking it here changes nothing of the record.
    auto* together = Control<QCheckBox>(QStringLiteral("ckTogether"));
    const bool any = m_togetherDVC && !m_togetherDVC->IsEmpty();
    {
        const QSignalBlocker quiet(together);
        together->setChecked(any);
    }
    // Clears the modified mark of the detail, so loading by itself leaves it unchanged.
    if (m_togetherDVC)
        m_togetherDVC->SetModified(false);
    // Loading this kind's extra part does not fail.
    return true;
}

// Example: ticking "delivered" with quarter 2 and year 2025 sets both fields to "0". The rule on
// Enabled("ckDELIVERED") && !Ticked("ckDELIVERED") then turns off the delivery fields and labels.
// Unticking leaves the zeros in place.
void TfmEditFlat::ckDELIVEREDClick() {
    if (Control<QCheckBox>(QStringLiteral("ckDELIVERED"))->isChecked())
        for (const char* name : {"edDELIVERY_QUARTER", "edDELIVERY_YEAR"})
            if (TDVControl* c = Binding(QLatin1String(name)))
                c->SetValue(QStringLiteral("0"));
    UpdateControls();
}

// Unticking drops all attached flats from the detail. Ticking changes no data and only re-runs the
// rules.
void TfmEditFlat::ckTogetherClick() {
    if (!Control<QCheckBox>(QStringLiteral("ckTogether"))->isChecked() && m_togetherDVC)
        m_togetherDVC->DeleteAll();
    UpdateControls();
}

// Recalculates only while the area field has the focus, that is, while the user is editing it.
// Values set by code when the field is not focused do not trigger RecalcFromArea.
void TfmEditFlat::edSQUARE_HOUSEChange() {
    QWidget* area = Control(QStringLiteral("edSQUARE_HOUSE"));
    if (Financial && area && area->hasFocus())
        Financial->RecalcFromArea();
}

// Shared handler for controls whose only effect is on the rules.
void TfmEditFlat::DefaultChange() {
    UpdateControls();
}

// put writes a text value and putId a reference id. Both mark the control as modified, so the
// copied values count as the user's changes. Zero or negative building values count as unknown and
// leave the flat's field as it was.
void TfmEditFlat::BuildingInfo(const TBuildingParams& params) {
    auto put = [this](const char* field, const QString& value) {
        if (TDVControl* c = EditData()->FindByField(QLatin1String(field))) {
            c->SetValue(value);
            c->SetModified(true);
        }
    };
    auto putId = [this](const char* field, qint64 id) {
        if (TDVControl* c = EditData()->FindByField(QLatin1String(field))) {
            c->SetId(id);
            c->SetModified(true);
        }
    };
    if (params.FLAT_TYPE_ID > 0)
        putId("FLAT_TYPE_ID", params.FLAT_TYPE_ID);
    if (params.BUILDING_MATERIAL_ID > 0)
        putId("BUILDING_MATERIAL_ID", params.BUILDING_MATERIAL_ID);
    if (params.FLOOR_COUNT > 0)
        put("BUILDING_FLOOR", QString::number(params.FLOOR_COUNT));
    // Rounds to two places and always prints two decimals. Example: 3.156 becomes 315.6, then 316,
    // then 3.16, written "3.16". A height of 2.7 is written "2.70".
    if (params.CEILING_HEIGHT > 0)
        put("HEIGHT", QString::number(std::round(params.CEILING_HEIGHT * 100) / 100, 'f', 2));
    // Flat type and floors feed the rules, so they are re-run after the copy.
    UpdateControls();
}

// cloneSourceId comes before id here but after id in the constructor, so the two are swapped when
// passed on.
TEditFormBase* CreateEditFlatForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                  qint64 id) {
    return TEditFormObject::Create<TfmEditFlat>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
