// The form of the commercial offer editor: its rows (groups, frames, headings and bound controls)
// and the ordered rules of its UpdateControls.

#include "core/base/ReferenceIds.h"
#include "editing/commerce/EditCommerce.h"

#include "editing/base/EditDataObject.h"
#include "editing/base/EditFrame.h"
#include "editing/frames/FrameBindings.h"
#include "framework/edit/ControlGroupManager.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTreeView>

namespace {

using K = TRowKind;

// Every condition and Run body in this file casts the form to TfmEditCommerce without a check.
// These helpers therefore belong only in TfmEditCommerce's own rule table, and the form evaluating
// them must be a commerce offer window.
const TfmEditCommerce& commerce(const TEditFormKind& form) {
    return static_cast<const TfmEditCommerce&>(form);
}

// The flag is read when the condition is evaluated, not when the static table is built. Each
// UpdateControls pass therefore sees GroundOnly as the window last set it: once GroundOnly turns
// true, the next pass hides the premises areas, the placing group, the floors, the plans and the
// photos.
TRuleCondition offerGroundOnly() {
    return TRuleCondition([](const TEditFormKind& f) { return commerce(f).GroundOnly; });
}
// IsGround is read late in the same way. It opens the land category, the land use, the land area
// bounds and the land surroundings group.
TRuleCondition ground() {
    return TRuleCondition([](const TEditFormKind& f) { return commerce(f).IsGround; });
}
// IsPurpose1006 decides only whether the railway siding tree and its two checks are shown.
TRuleCondition offerPurpose1006() {
    return TRuleCondition([](const TEditFormKind& f) { return commerce(f).IsPurpose1006; });
}
// IsComplexPurpose is asked at each evaluation, so ticking or clearing the complex purpose in the
// tree takes effect at the next pass. It opens the complex group, together with the membership
// box, and by itself decides the add-member button.
TRuleCondition complexPurpose() {
    return TRuleCondition([](const TEditFormKind& f) { return commerce(f).IsComplexPurpose(); });
}
// False both while the window has no intermediary object and while its Id is 0. Only the blue font
// of edIntermediary_Name depends on it, so a name with Id 0 keeps the default colour.
TRuleCondition offerIntermediaryChosen() {
    return TRuleCondition([](const TEditFormKind& f) { return commerce(f).IntermediaryId() != 0; });
}
// A combo whose chosen item lies after its first ("-").
TRuleCondition chosenAfterFirst(const QString& name) {
    // The name is captured by value because the rule lives in a static table long after this call
    // returns.
    return TRuleCondition([name](const TEditFormKind& f) {
        const auto* box = f.Control<QComboBox>(name);
        // Index 0 is the dash item and -1 means that nothing is chosen, so both give false; a
        // missing control or one that is not a QComboBox also gives false. For example,
        // currentIndex 2 gives true.
        return box && box->currentIndex() > 0;
    });
}

// Wraps a body that needs the commerce window into a Run rule. The rule lists no controls; its
// effect is the body, run at its place in the ordered list, so the body sees the changes made by
// the rules above it in the same pass.
TControlRule run(std::function<void(TfmEditCommerce&)> body) {
    return {.Effect = TRuleEffect::Run,
            .Run = [body](TEditFormKind& f) { body(static_cast<TfmEditCommerce&>(f)); }};
}

// The frames' own rules.
TControlRule frameRules(const char* box) {
    // Lets a frame update its own controls at this point of the pass, among the form's rules for
    // the groups around it. A box name that FrameOf does not resolve is skipped.
    return run([box](TfmEditCommerce& f) {
        if (TEditFrame* frame = f.FrameOf(QLatin1String(box)))
            frame->UpdateControls();
    });
}

// Hands the box to the estate edit data's UpdateGroup. Each use in Rules follows the Shown rules
// for that box's controls (size, transport, photo), so the group is updated with their outcome; a
// missing box is skipped.
TControlRule updateOfferGroup(const char* box) {
    return run([box](TfmEditCommerce& f) {
        if (QWidget* b = f.Control(QLatin1String(box)))
            f.EstateEditData()->UpdateGroup(b);
    });
}

// Calls ExpandGroup with true on the box. Both uses follow the rules that enable gbPlacing and
// gbGroundPlacing, so the call runs with their enabled state already set; a missing box is
// skipped.
TControlRule collapseGroup(const char* box) {
    return run([box](TfmEditCommerce& f) {
        if (QWidget* b = f.Control(QLatin1String(box)))
            f.ExpandGroup(b, true);
    });
}

// "Предлагать частями" stands under the land area while only the land is offered, else under the
// premises.
void placeOfferParts(TfmEditCommerce& f) {
    // LineOf gives the panel of the line that holds each control. If any of the three is missing,
    // the order is left untouched.
    TPanel* parts = LineOf(f.Control(QStringLiteral("ckOffer_parts")));
    TPanel* house = LineOf(f.Control(QStringLiteral("edSquare_House_Min")));
    TPanel* land = LineOf(f.Control(QStringLiteral("edSQUARE_GROUND_MIN")));
    if (!parts || !house || !land)
        return;
    // The two lines trade the lower and the higher of their current tab orders, so no other line
    // moves. For example, with parts at 5 and land at 8, GroundOnly gives parts 8 and land 5,
    // which puts parts after the land line; otherwise parts keeps 5 and land 8. Min and max are
    // taken afresh, so repeated passes give the same result.
    const int first = std::min(parts->TabOrder(), land->TabOrder());
    const int second = std::max(parts->TabOrder(), land->TabOrder());
    parts->SetTabOrder(f.GroundOnly ? second : first);
    land->SetTabOrder(f.GroundOnly ? first : second);
    // After the swap, only the group whose box is gbSize re-sorts its subgroups, since that is the
    // group of these lines. Without a group manager nothing is sorted.
    if (TControlGroupManager* manager = f.EstateEditData()->GroupManager())
        for (const auto& group : manager->Groups)
            if (group->Box == f.Control(QStringLiteral("gbSize")))
                group->SortSubGroups();
}

} // namespace

// The rows are built on the first call into a function-local static and shared by every offer
// window. Each row's Name is the object name that the rules look up through Control and FrameOf,
// so renaming a row means renaming it in Rules too.
const std::vector<TKindRow>& TfmEditCommerce::Rows() const {
    // C++ initialises the static once, even if two windows make their first call together. The
    // lambda keeps the flag shorthands local to the table.
    static const std::vector<TKindRow> rows = [] {
        // Short names for the KF bits, combined with | in .Flags. For example, C | N | S | L on
        // edSquare_House_Max sets Clear, NonNegative, Shown and SameLine.
        constexpr quint16 C = KF::Clear, A = KF::Ask, N = KF::NonNegative, Rq = KF::Required, S = KF::Shown,
                          L = KF::SameLine, U = KF::Unbound, Sub = KF::SubNode;
        // Group rows name group boxes and Frame rows name frames; Rules reaches gbLocation, gbLaw,
        // gbNotes and gbOptions through FrameOf. Every row flagged U has no Field. In a set of
        // radio buttons only the first carries the Field and Ref, and the rest sit on its line as
        // U | L. The rules also name captions and unit labels that no row lists, such as
        // laBUSINESS_TYPE and laSquare_House_Max_unit. Where a caption must answer to a set name,
        // the row gives LabelName, as edELECTRO_POWER_UP does with laElectro_Power_Up.
        return std::vector<TKindRow>{
            {.Kind = K::Group, .Name = "gbOfferType", .Caption = "Тип предложения"},
            {.Kind = K::Check, .Name = "ckActive_Sale", .Field = "ACTIVE_SALE", .Caption = "Продажа", .Flags = S},
            {.Kind = K::Check, .Name = "ckDelay_Sale", .Caption = "Отсроченная", .Flags = U | L},
            {.Kind = K::Date, .Name = "dtDelay_Sale_Dt", .Field = "DELAY_SALE_DT", .Flags = C | S | L},
            {.Kind = K::Check, .Name = "ckUrgent_Sale", .Field = "URGENT_SALE", .Caption = "Срочная", .Flags = S | L},
            {.Kind = K::Check, .Name = "ckBargain", .Field = "BARGAIN", .Caption = "Торг", .Flags = S | L},
            {.Kind = K::Check, .Name = "ckActive_Rent", .Field = "ACTIVE_RENT", .Caption = "Аренда", .Flags = S},
            {.Kind = K::Check, .Name = "ckDelay_Rent", .Caption = "Отсроченная", .Flags = U | L},
            {.Kind = K::Date, .Name = "dtDelay_Rent_Dt", .Field = "DELAY_RENT_DT", .Flags = C | S | L},
            {.Kind = K::Check, .Name = "ckUrgent_Rent", .Field = "URGENT_RENT", .Caption = "Срочная", .Flags = S | L},
            {.Kind = K::Check, .Name = "ckWITH_BUSINESS", .Field = "WITH_BUSINESS", .Caption = "С действующим бизнесом"},
            {.Kind = K::Text, .Name = "edBUSINESS_TYPE", .Field = "BUSINESS_TYPE", .Caption = "Вид бизнеса:", .Flags = C | L},
            {.Kind = K::Check, .Name = "ckIn_Complex", .Caption = "В составе Имущественного комплекса", .Flags = U},
            // A column the row lacks: the marker only makes the box's line a line of the group.
            {.Kind = K::Label, .Name = "lapnInComplex", .Field = "IN_COMPLEX", .Flags = L},
            {.Kind = K::Check, .Name = "ckActive_Not", .Field = "ACTIVE_NOT", .Caption = "Архив"},
            {.Kind = K::Combo, .Name = "cbSTATUS_ID", .Field = "STATUS_ID", .Caption = "Статус:", .Ref = refkind::ObjectStatus, .Dash = true},
            {.Kind = K::Date, .Name = "dtRENT_UNTIL_DT", .Field = "RENT_UNTIL_DT", .Caption = "В аренде до (сл):", .Flags = C},

            {.Kind = K::Group, .Name = "gbComplex", .Caption = "Имущественный комплекс", .Flags = KF::NoNode},
            {.Kind = K::Label, .Name = "laComplexNote", .Field = "COMPLEX_NOTE", .Flags = S},
            {.Kind = K::Custom, .Name = "gdComplexObjects", .Field = "COMPLEX_OBJECTS", .Flags = S},

            {.Kind = K::Group, .Name = "gbPurpose", .Caption = "Назначение"},
            {.Kind = K::CheckTree, .Name = "tvPurpose_IDS", .Field = "PURPOSE_IDS", .Ref = refkind::Purpose, .Dash = true,
             .Flags = A | S, .Message = "Назначение"},
            {.Kind = K::Combo, .Name = "cbGROUND_CATEGORY_ID", .Field = "GROUND_CATEGORY_ID",
             .Caption = "Категория земельного участка:", .Ref = refkind::LandCategory, .Dash = true, .Flags = C},
            {.Kind = K::CheckList, .Name = "cbGROUND_PURPOSE_IDS", .Field = "GROUND_PURPOSE_IDS",
             .Caption = "Функциональное назначение земельного участка:", .Ref = refkind::PermittedUse, .Dash = true, .Flags = C},
            {.Kind = K::Combo, .Name = "cbClass_id", .Field = "CLASS_ID", .Caption = "Класс объекта:", .Ref = refkind::ObjectClass, .Dash = true},
            {.Kind = K::Memo, .Name = "mmCurrent_Use", .Field = "CURRENT_USE", .Caption = "Текущее использование (сл)"},
            {.Kind = K::Memo, .Name = "mmDemand_want", .Field = "DEMAND_WANT", .Caption = "Желательные заявки (сл)"},
            {.Kind = K::Memo, .Name = "mmDemand_unwant", .Field = "DEMAND_UNWANT", .Caption = "Нежелательные заявки (сл)"},

            {.Kind = K::Frame, .Name = "gbLocation", .Caption = "Местоположение"},

            {.Kind = K::Group, .Name = "gbSize", .Caption = "Размеры"},
            {.Kind = K::Label, .Name = "laSquare_House", .Caption = "Площадь помещений:", .Flags = U},
            {.Kind = K::Decimal, .Name = "edSquare_House_Min", .Field = "SQUARE_HOUSE_MIN", .Caption = "от",
             .Flags = N | S | L, .Message = "Площадь помещений"},
            {.Kind = K::Decimal, .Name = "edSquare_House_Max", .Field = "SQUARE_HOUSE_MAX", .Caption = "до",
             .Flags = C | N | S | L, .Unit = "кв.м."},
            {.Kind = K::Check, .Name = "ckOffer_parts", .Field = "OFFER_PARTS", .Caption = "Предлагать частями"},
            {.Kind = K::Label, .Name = "laSquare_Ground", .Caption = "Площадь земельного участка:", .Flags = U},
            {.Kind = K::Decimal, .Name = "edSQUARE_GROUND_MIN", .Field = "SQUARE_GROUND_MIN", .Caption = "от",
             .Flags = N | L, .Message = "Площадь земельного участка", .LabelName = "laSquare_Ground_min"},
            {.Kind = K::Decimal, .Name = "edSQUARE_GROUND_MAX", .Field = "SQUARE_GROUND_MAX", .Caption = "до",
             .Flags = N | L, .LabelName = "laSquare_Ground_max"},
            {.Kind = K::Combo, .Name = "cbSQUARE_GROUND_UNIT_ID", .Field = "SQUARE_GROUND_UNIT_ID", .Ref = refkind::AreaUnit,
             .Flags = L, .Message = "Единица площади земельного участка"},
            {.Kind = K::Label, .Name = "laSquare_Ground_Transfer", .Flags = U | L},
            {.Kind = K::Label, .Name = "laHeight", .Caption = "Высота помещений:", .Flags = U},
            {.Kind = K::Decimal, .Name = "edHeight_Min", .Field = "HEIGHT_MIN", .Caption = "от", .Flags = N | S | L},
            {.Kind = K::Decimal, .Name = "edHeight_Max", .Field = "HEIGHT_MAX", .Caption = "до", .Flags = N | S | L,
             .Unit = "м"},
            {.Kind = K::Integer, .Name = "edGate_Count", .Field = "GATE_COUNT", .Caption = "Количество ворот:", .Flags = N},
            {.Kind = K::Decimal, .Name = "edGate_Height", .Field = "GATE_HEIGHT", .Caption = "Высота:", .Flags = N | L},
            {.Kind = K::Decimal, .Name = "edGate_Width", .Field = "GATE_WIDTH", .Caption = "Ширина:", .Flags = N | L,
             .Unit = "м"},
            {.Kind = K::Integer, .Name = "edDoor_Count", .Field = "DOOR_COUNT", .Caption = "Количество входов:", .Flags = N},
            {.Kind = K::Integer, .Name = "edLoad_Window_Count", .Field = "LOAD_WINDOW_COUNT",
             .Caption = "Количество загрузочных окон:", .Flags = N},

            {.Kind = K::Group, .Name = "gbPlacing", .Caption = "Размещение объекта"},
            {.Kind = K::Heading, .Name = "laFloor", .Field = "SG_FLOOR", .Caption = "Этаж ", .Flags = Sub},
            // The single floor: a column the row lacks (the range holds it).
            {.Kind = K::Integer, .Name = "edObject_Floor", .Field = "OBJECT_FLOOR", .Caption = "Этаж объекта:",
             .Flags = C | S},
            {.Kind = K::Integer, .Name = "edObject_Floor_Min", .Field = "OBJECT_FLOOR_MIN", .Caption = "или от",
             .Flags = C | S | L},
            {.Kind = K::Integer, .Name = "edObject_Floor_Max", .Field = "OBJECT_FLOOR_MAX", .Caption = "до",
             .Flags = C | S | L},
            {.Kind = K::Label, .Name = "laBuilding_Floor", .Caption = "Этажность здания:", .Flags = U},
            {.Kind = K::Integer, .Name = "edBuilding_Floor_Min", .Field = "BUILDING_FLOOR_MIN", .Caption = "Нижний:",
             .Flags = C | S | L},
            {.Kind = K::Integer, .Name = "edBuilding_Floor_Max", .Field = "BUILDING_FLOOR_MAX", .Caption = "Верхний:",
             .Flags = C | S | L},
            {.Kind = K::Check, .Name = "ckGround_Floor", .Field = "GROUND_FLOOR", .Caption = "Имеется цокольный этаж",
             .Flags = C},
            {.Kind = K::Heading, .Name = "laPlacingFeatures", .Field = "SG_PLACING_FEATURES",
             .Caption = "Особенности размещения ", .Flags = Sub},
            {.Kind = K::Radio, .Name = "rbPlacing_Features_Id_1", .Field = "PLACING_FEATURES_ID", .Ref = refkind::PlacementFeatures, .Flags = C},
            {.Kind = K::Radio, .Name = "rbPlacing_Features_Id_2", .Flags = U | L},
            {.Kind = K::Radio, .Name = "rbPlacing_Features_Id_3", .Flags = U | L},
            {.Kind = K::OneChoiceTree, .Name = "tvPlacing_Type_Id", .Field = "PLACING_TYPE_ID", .Ref = refkind::PlacementType, .Flags = C},
            {.Kind = K::OneChoiceTree, .Name = "tvPlacing_Type2_Id", .Field = "PLACING_TYPE2_ID", .Ref = refkind::PlacementType2,
             .Flags = C | L},
            {.Kind = K::CheckTree, .Name = "tvINSIDE_BUILDING_IDS", .Field = "INSIDE_BUILDING_IDS", .Ref = refkind::InsideBuilding,
             .Flags = C | L},

            {.Kind = K::Group, .Name = "gbTechnicalCharacteristics", .Caption = "Технические характеристики"},
            {.Kind = K::Heading, .Name = "laCommunications", .Field = "SG_COMMUNICATIONS", .Caption = "Коммуникации ",
             .Flags = Sub},
            {.Kind = K::Combo, .Name = "cbPHONE_ID", .Field = "PHONE_ID", .Caption = "Телефон:", .Ref = refkind::CommercePhone, .Dash = true},
            {.Kind = K::Integer, .Name = "edPhone_Count", .Field = "PHONE_COUNT", .Caption = "Телефонных линий:",
             .Flags = N | L},
            {.Kind = K::Integer, .Name = "edInternet_Count", .Field = "INTERNET_COUNT",
             .Caption = "Интернет провайдеров:", .Flags = N | L},
            {.Kind = K::Label, .Name = "laElectro_Voltage", .Caption = "Напряжение:", .Flags = U},
            {.Kind = K::Radio, .Name = "rbElectro_Voltage_1", .Field = "ELECTRO_VOLTAGE", .Caption = "220",
             .Flags = C | S | L},
            {.Kind = K::Radio, .Name = "rbElectro_Voltage_2", .Caption = "380", .Flags = U | L},
            {.Kind = K::Label, .Name = "laElectro_Voltage_unit", .Caption = "В", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edElectro_Power", .Field = "ELECTRO_POWER", .Caption = "Мощность:",
             .Flags = C | N | S, .Unit = "кВт"},
            {.Kind = K::Decimal, .Name = "edELECTRO_POWER_UP", .Field = "ELECTRO_POWER_UP",
             .Caption = "Возможность увеличить до:", .Flags = C | N | L, .Unit = "кВт", .LabelName = "laElectro_Power_Up"},
            {.Kind = K::Check, .Name = "ckElectro_Reserve", .Field = "ELECTRO_RESERVE",
             .Caption = "Резервная автономная подстанция", .Flags = C},
            {.Kind = K::Check, .Name = "ckElectro_Not", .Field = "ELECTRO_NOT", .Caption = "Нет электричества"},
            {.Kind = K::Check, .Name = "ckELECTRO_ALLOW", .Field = "ELECTRO_ALLOW",
             .Caption = "Получена документация для подключения", .Flags = L},
            {.Kind = K::CheckList, .Name = "cbHEAT_IDS", .Field = "HEAT_IDS", .Caption = "Теплоснабжение:", .Ref = refkind::Heating,
             .Dash = true},
            {.Kind = K::Check, .Name = "ckHeat_Control", .Field = "HEAT_CONTROL",
             .Caption = "Регулируемый температурный режим", .Flags = C | L},
            {.Kind = K::Combo, .Name = "cbWater_Id", .Field = "WATER_ID", .Caption = "Водоснабжение:", .Ref = refkind::WaterSupply, .Dash = true},
            {.Kind = K::Check, .Name = "ckWater_Reserve", .Field = "WATER_RESERVE", .Caption = "Резервная скважина",
             .Flags = C | L},
            {.Kind = K::Combo, .Name = "cbSewerage_Id", .Field = "SEWERAGE_ID", .Caption = "Канализация:", .Ref = refkind::Sewerage,
             .Dash = true},
            {.Kind = K::Combo, .Name = "cbVentilation_Id", .Field = "VENTILATION_ID", .Caption = "Вентиляция:", .Ref = refkind::Ventilation,
             .Dash = true},
            {.Kind = K::Combo, .Name = "cbGas_Id", .Field = "GAS_ID", .Caption = "Газоснабжение:", .Ref = refkind::Gas, .Dash = true},
            {.Kind = K::Heading, .Name = "laConstructions", .Field = "SG_CONSTRUCTIONS", .Caption = "Конструкции ",
             .Flags = Sub},
            {.Kind = K::Combo, .Name = "cbMaterial_Wall_Id", .Field = "MATERIAL_WALL_ID",
             .Caption = "Материал наружных стен:", .Ref = refkind::WallMaterial, .Dash = true},
            {.Kind = K::Combo, .Name = "cbMaterial_Ceiling_Id", .Field = "MATERIAL_CEILING_ID",
             .Caption = "Материал перекрытий:", .Ref = refkind::FloorSlabs, .Dash = true},
            {.Kind = K::Combo, .Name = "cbMaterial_Carrying_Id", .Field = "MATERIAL_CARRYING_ID",
             .Caption = "Материал несущих конструкций:", .Ref = refkind::BearingStructures, .Dash = true},
            {.Kind = K::Decimal, .Name = "edPillar_Step", .Field = "PILLAR_STEP", .Caption = "Минимальный шаг колонн:",
             .Flags = N, .Unit = "м"},
            {.Kind = K::Combo, .Name = "cbPaul_Coating_Id", .Field = "PAUL_COATING_ID", .Caption = "Покрытие полов:",
             .Ref = refkind::FloorCovering, .Dash = true},
            {.Kind = K::Text, .Name = "edPaul_Bias", .Field = "PAUL_BIAS", .Caption = "Уклон полов:"},
            {.Kind = K::Decimal, .Name = "edPaul_Loading", .Field = "PAUL_LOADING", .Caption = "Нагрузка на пол:",
             .Flags = N, .Unit = "кг/кв.м."},
            {.Kind = K::Heading, .Name = "laObjectState", .Field = "SG_OBJECT_STATE", .Caption = "Состояние объекта ",
             .Flags = Sub},
            {.Kind = K::Combo, .Name = "cbState_Id", .Field = "STATE_ID", .Caption = "Состояние:", .Ref = refkind::Condition, .Dash = true},
            {.Kind = K::Integer, .Name = "edBuild_Year", .Field = "BUILD_YEAR", .Caption = "Год постройки:", .Flags = N},
            {.Kind = K::Integer, .Name = "edWearout", .Field = "WEAROUT", .Caption = "Процент износа:", .Flags = N | L},
            {.Kind = K::Heading, .Name = "laRefrigerator", .Field = "SG_REFRIGERATOR",
             .Caption = "Холодильное оборудование ", .Flags = Sub},
            {.Kind = K::Combo, .Name = "cbREFRIGERATOR_ID", .Field = "REFRIGERATOR_ID",
             .Caption = "Холодильное оборудование:", .Ref = refkind::Refrigeration, .Dash = true},
            {.Kind = K::Label, .Name = "laREFRIGERATOR_TEMPERATURE", .Caption = "Температурный режим:", .Flags = U},
            {.Kind = K::Integer, .Name = "edREFRIGERATOR_TEMPERATURE_MIN", .Field = "REFRIGERATOR_TEMPERATURE_MIN",
             .Caption = "от", .Flags = C | L},
            {.Kind = K::Integer, .Name = "edREFRIGERATOR_TEMPERATURE_MAX", .Field = "REFRIGERATOR_TEMPERATURE_MAX",
             .Caption = "до", .Flags = C | L, .Unit = "°C"},
            {.Kind = K::Decimal, .Name = "edREFRIGERATOR_CAPACITY", .Field = "REFRIGERATOR_CAPACITY",
             .Caption = "Объем камер:", .Flags = C | N, .Unit = "куб.м."},
            {.Kind = K::Heading, .Name = "laInfrastructure", .Field = "SG_INFRASTRUCTURE", .Caption = "Инфраструктура ",
             .Flags = Sub},
            {.Kind = K::Check, .Name = "ckLift_Passenger", .Field = "LIFT_PASSENGER", .Caption = "Лифт пассажирский:"},
            {.Kind = K::Integer, .Name = "edLift_Passenger_Weight", .Field = "LIFT_PASSENGER_WEIGHT", .Caption = "до",
             .Flags = C | N | L, .Unit = "кг", .LabelName = "laLift_Passenger"},
            {.Kind = K::Check, .Name = "ckLift_Cargo", .Field = "LIFT_CARGO", .Caption = "Лифт грузовой:"},
            {.Kind = K::Integer, .Name = "edLift_Cargo_Weight", .Field = "LIFT_CARGO_WEIGHT", .Caption = "до",
             .Flags = C | N | L, .Unit = "кг", .LabelName = "laLift_Cargo"},
            {.Kind = K::Check, .Name = "ckEscalator", .Field = "ESCALATOR", .Caption = "Эскалатор"},
            {.Kind = K::Check, .Name = "ckTravelator", .Field = "TRAVELATOR", .Caption = "Траволатор", .Flags = L},
            {.Kind = K::Check, .Name = "ckTelpher", .Field = "TELPHER", .Caption = "Тельфер:"},
            {.Kind = K::Integer, .Name = "edTelpher_Weight", .Field = "TELPHER_WEIGHT", .Caption = "до",
             .Flags = C | N | L, .Unit = "кг", .LabelName = "laTelpher"},
            {.Kind = K::Check, .Name = "ckCrane_Beam", .Field = "CRANE_BEAM", .Caption = "Кран-балка:"},
            {.Kind = K::Decimal, .Name = "edCrane_Beam_Weight", .Field = "CRANE_BEAM_WEIGHT", .Caption = "до",
             .Flags = C | N | L, .Unit = "т", .LabelName = "laCrane_Beam"},
            {.Kind = K::Check, .Name = "ckCrane_Trestle", .Field = "CRANE_TRESTLE", .Caption = "Козловой кран:"},
            {.Kind = K::Decimal, .Name = "edCrane_Trestle_Weight", .Field = "CRANE_TRESTLE_WEIGHT", .Caption = "до",
             .Flags = C | N | L, .Unit = "т", .LabelName = "laCrane_Trestle"},
            {.Kind = K::Combo, .Name = "cbSecurity_Id", .Field = "SECURITY_ID", .Caption = "Охрана:", .Ref = refkind::Security, .Dash = true},
            {.Kind = K::Combo, .Name = "cbSignalizing_Id", .Field = "SIGNALIZING_ID", .Caption = "Сигнализация:", .Ref = refkind::Alarm,
             .Dash = true},
            {.Kind = K::Combo, .Name = "cbFire_Prevention_Id", .Field = "FIRE_PREVENTION_ID",
             .Caption = "Автом. система пожаротушения:", .Ref = refkind::FireExtinguishing, .Dash = true},
            {.Kind = K::Combo, .Name = "cbDinning_Id", .Field = "DINNING_ID", .Caption = "Столовая:", .Ref = refkind::Catering, .Dash = true},
            {.Kind = K::Integer, .Name = "edToilet_Count", .Field = "TOILET_COUNT", .Caption = "Санузлов:", .Flags = N},
            {.Kind = K::Heading, .Name = "laTechnical_Note", .Field = "SG_TECHNICAL_NOTE",
             .Caption = "Технические особенности ", .Flags = Sub},
            {.Kind = K::Memo, .Name = "mmTechnical_Note", .Field = "TECHNICAL_NOTE"},

            {.Kind = K::Group, .Name = "gbTransport", .Caption = "Транспортные условия"},
            {.Kind = K::Heading, .Name = "laLoadParking", .Field = "SG_LOAD_PARKING",
             .Caption = "Выгрузка, погрузка, парковка ", .Flags = Sub},
            {.Kind = K::OneChoiceTree, .Name = "tvRealRoad_Id", .Field = "REALROAD_ID", .Ref = refkind::RailwaySiding},
            {.Kind = K::Check, .Name = "ckRealroad_Not_Active", .Field = "REALROAD_NOT_ACTIVE", .Caption = "Недействующие",
             .Flags = C | L},
            {.Kind = K::Check, .Name = "ckPandus", .Field = "PANDUS", .Caption = "Пандус", .Flags = C | L},
            {.Kind = K::Integer, .Name = "edRealroad_Length", .Field = "REALROAD_LENGTH",
             .Caption = "Протяженность ж/д путей:", .Flags = C | N, .Unit = "м"},
            {.Kind = K::Integer, .Name = "edRealroad_Load_Length", .Field = "REALROAD_LOAD_LENGTH",
             .Caption = "Фронт выгрузки:", .Flags = C | N | L, .Unit = "м"},
            {.Kind = K::Heading, .Name = "laRoad", .Field = "SG_ROAD", .Caption = "Дорожные условия ", .Flags = Sub},
            {.Kind = K::Combo, .Name = "cbRoad_Id", .Field = "ROAD_ID", .Caption = "Подъезд, разворот автотранспорта:",
             .Ref = refkind::AccessRoad, .Dash = true},
            {.Kind = K::CheckList, .Name = "cbPARKING_IDS", .Field = "PARKING_IDS", .Caption = "Парковка:", .Ref = refkind::Parking,
             .Dash = true},
            {.Kind = K::Check, .Name = "ckParking_Underground", .Field = "PARKING_UNDERGROUND",
             .Caption = "Подземная парковка"},
            {.Kind = K::Check, .Name = "ckParking_Many_Floor", .Field = "PARKING_MANY_FLOOR",
             .Caption = "Многоярусная парковка", .Flags = L},
            {.Kind = K::Combo, .Name = "cbtransport_stream_id", .Field = "TRANSPORT_STREAM_ID",
             .Caption = "Интенсивность трансп. потока:", .Ref = refkind::Traffic, .Dash = true},
            {.Kind = K::Combo, .Name = "cbpeople_stream_id", .Field = "PEOPLE_STREAM_ID",
             .Caption = "Интенсивность пешех. потока:", .Ref = refkind::Traffic, .Dash = true},
            {.Kind = K::Combo, .Name = "cbroad_covering_id", .Field = "ROAD_COVERING_ID", .Caption = "Покрытие дорог:",
             .Ref = refkind::RoadSurface, .Dash = true},
            {.Kind = K::Combo, .Name = "cbroad_state_id", .Field = "ROAD_STATE_ID",
             .Caption = "Состояние покрытия дорог:", .Ref = refkind::RoadCondition, .Dash = true},
            {.Kind = K::Integer, .Name = "edLanes_count", .Field = "LANES_COUNT", .Caption = "Пропускная способность:",
             .Flags = N, .Unit = "полос"},
            {.Kind = K::Check, .Name = "ckone_way_traffic", .Field = "ONE_WAY_TRAFFIC", .Caption = "Одностороннее движение"},

            {.Kind = K::Group, .Name = "gbGroundPlacing", .Caption = "Обстановка, расположение земельного участка"},
            {.Kind = K::Integer, .Name = "edREMOTE_HIGHWAY", .Field = "REMOTE_HIGHWAY",
             .Caption = "Удаленность от автотрассы:", .Flags = C | N, .Unit = "м"},
            {.Kind = K::Integer, .Name = "edREMOTE_REALROAD", .Field = "REMOTE_REALROAD",
             .Caption = "Удаленность от ж/д узла:", .Flags = C | N | L, .Unit = "м"},
            {.Kind = K::Memo, .Name = "mmRELIEF", .Field = "RELIEF", .Caption = "Рельеф:", .Flags = C},
            {.Kind = K::Text, .Name = "edFOREST", .Field = "FOREST", .Caption = "Наличие леса:", .Flags = C},
            {.Kind = K::Memo, .Name = "mmOBJECTS", .Field = "OBJECTS", .Caption = "Объекты на участке:", .Flags = C},
            {.Kind = K::Memo, .Name = "mmTERRITORY", .Field = "TERRITORY", .Caption = "Непосредственное окружение:",
             .Flags = C},

            {.Kind = K::Group, .Name = "gbFinancial", .Caption = "Финансовые условия"},
            {.Kind = K::Heading, .Name = "laPrice", .Field = "SG_PRICE", .Caption = "Цена ", .Flags = Sub},
            {.Kind = K::Decimal, .Name = "edPrice_Full", .Field = "PRICE_FULL", .Caption = "За весь объект:",
             .Flags = N | S, .Message = "Цена %1"},
            {.Kind = K::Combo, .Name = "cbPrice_Currency_Id", .Field = "PRICE_CURRENCY_ID", .Ref = refkind::PriceCurrency, .Flags = S | L,
             .Message = "Валюта цены"},
            {.Kind = K::Label, .Name = "laPrice_m2", .Caption = "За 1", .Flags = U},
            {.Kind = K::Combo, .Name = "cbPRICE_M2_UNIT_ID", .Field = "PRICE_M2_UNIT_ID", .Ref = refkind::AreaUnit,
             .Flags = Rq | S | L, .Message = "Цена за единицу площади"},
            {.Kind = K::Decimal, .Name = "edPrice_m2_Min", .Field = "PRICE_M2_MIN", .Caption = "от", .Flags = N | S | L,
             .Message = "Цена За 1"},
            {.Kind = K::Decimal, .Name = "edPrice_m2_Max", .Field = "PRICE_M2_MAX", .Caption = "до", .Flags = N | S | L},
            {.Kind = K::Label, .Name = "laPrice_m2_Currency", .Flags = U | L},
            {.Kind = K::Label, .Name = "laPrice_Recomend", .Caption = "Рекомендуемая цена (сл):", .Flags = U},
            {.Kind = K::Decimal, .Name = "edPrice_Full_Recomend", .Field = "PRICE_FULL_RECOMEND", .Caption = "за объект",
             .Flags = N | L},
            {.Kind = K::Label, .Name = "laPrice_Full_Recomend_Currency", .Flags = U | L},
            {.Kind = K::Label, .Name = "laPrice_m2_Recomend", .Caption = "За 1:", .Flags = U},
            {.Kind = K::Decimal, .Name = "edPrice_m2_Min_Recomend", .Field = "PRICE_M2_MIN_RECOMEND", .Caption = "от",
             .Flags = N | L},
            {.Kind = K::Decimal, .Name = "edPrice_m2_Max_Recomend", .Field = "PRICE_M2_MAX_RECOMEND", .Caption = "до",
             .Flags = N | L},
            {.Kind = K::Label, .Name = "laPrice_m2_Recomend_Currency", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edPRICE_WITH_BUSINESS", .Field = "PRICE_WITH_BUSINESS",
             .Caption = "За объект с действующим бизнесом:", .Flags = N},
            {.Kind = K::Label, .Name = "laPRICE_WITH_BUSINESS_Currency", .Flags = U | L},
            {.Kind = K::Heading, .Name = "laRent", .Field = "SG_RENT", .Caption = "Арендная ставка ", .Flags = Sub},
            {.Kind = K::Label, .Name = "laRent_m2", .Caption = "За 1", .Flags = U},
            {.Kind = K::Combo, .Name = "cbRENT_M2_UNIT_ID", .Field = "RENT_M2_UNIT_ID", .Ref = refkind::AreaUnit, .Flags = Rq | S | L,
             .Message = "Аренда за единицу площади"},
            {.Kind = K::Decimal, .Name = "edRent_m2_Min", .Field = "RENT_M2_MIN", .Caption = "от", .Flags = N | S | L,
             .Message = "Арендная ставка За 1"},
            {.Kind = K::Decimal, .Name = "edRent_m2_Max", .Field = "RENT_M2_MAX", .Caption = "до", .Flags = N | S | L},
            {.Kind = K::Combo, .Name = "cbRent_Currency_Id", .Field = "RENT_CURRENCY_ID", .Ref = refkind::RentCurrency, .Flags = S | L,
             .Message = "Валюта арендной ставки"},
            {.Kind = K::Decimal, .Name = "edRent_Full", .Field = "RENT_FULL", .Caption = "За весь объект:", .Flags = N | S,
             .Message = "Арендная ставка %1"},
            {.Kind = K::Label, .Name = "laRent_Full_Currency", .Flags = U | L},
            {.Kind = K::OneChoiceTree, .Name = "tvRent_Period_Id", .Field = "RENT_PERIOD_ID", .Ref = refkind::CommerceRentPeriod, .Flags = S,
             .Message = "Период аренды"},
            {.Kind = K::Integer, .Name = "edRENT_PAY_PERIOD", .Field = "RENT_PAY_PERIOD", .Caption = "Период оплаты:",
             .Flags = N, .Unit = "мес."},
            {.Kind = K::Integer, .Name = "edRENT_TERM", .Field = "RENT_TERM", .Caption = "Минимальный срок аренды:",
             .Flags = N, .Unit = "мес."},
            {.Kind = K::Decimal, .Name = "edRENT_DEPOSIT", .Field = "RENT_DEPOSIT", .Caption = "Залог:", .Flags = N},
            {.Kind = K::Label, .Name = "laRENT_DEPOSIT_Currency", .Flags = U | L},
            {.Kind = K::Integer, .Name = "edRENT_PREPAY_MONTH", .Field = "RENT_PREPAY_MONTH", .Caption = "Предоплата:",
             .Flags = N, .Unit = "мес."},
            {.Kind = K::Combo, .Name = "cbRENT_COMMUNAL_PAYMENT_ID", .Field = "RENT_COMMUNAL_PAYMENT_ID",
             .Caption = "Коммунальные платежи (Отопление, кап.ремонт, вывоз мусора и др.):", .Ref = refkind::UtilityPayments, .Dash = true},
            {.Kind = K::Combo, .Name = "cbRENT_COMMUNAL_METERS_ID", .Field = "RENT_COMMUNAL_METERS_ID",
             .Caption = "Оплата по счетчикам:", .Ref = refkind::Meters, .Dash = true},
            {.Kind = K::Label, .Name = "laRent_Recomend", .Caption = "Рекомендуемая ставка (сл):", .Flags = U},
            {.Kind = K::Label, .Name = "laRent_m2_Recomend", .Caption = "За 1:", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edRent_m2_Min_Recomend", .Field = "RENT_M2_MIN_RECOMEND", .Caption = "от",
             .Flags = N | L},
            {.Kind = K::Decimal, .Name = "edRent_m2_Max_Recomend", .Field = "RENT_M2_MAX_RECOMEND", .Caption = "до",
             .Flags = N | L},
            {.Kind = K::Label, .Name = "laRent_M2_Recomend_Currency", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edRent_Full_Recomend", .Field = "RENT_FULL_RECOMEND", .Caption = "за объект",
             .Flags = N},
            {.Kind = K::Label, .Name = "laRent_Full_Recomend_Currency", .Flags = U | L},
            {.Kind = K::Heading, .Name = "laPayConditions", .Field = "SG_PAY_CONDITIONS", .Caption = "Условия оплаты (сл)",
             .Flags = Sub},
            {.Kind = K::Combo, .Name = "cbNDS_Id", .Field = "NDS_ID", .Caption = "НДС:", .Ref = refkind::Vat, .Dash = true},
            {.Kind = K::Combo, .Name = "cbPay_Form_Id", .Field = "PAY_FORM_ID", .Caption = "Форма расчета:", .Ref = refkind::PaymentForm,
             .Dash = true, .Flags = L},
            {.Kind = K::Text, .Name = "edCash_Part", .Field = "CASH_PART", .Caption = "Доля наличными:"},
            {.Kind = K::Heading, .Name = "laCommission", .Field = "SG_COMMISSION", .Caption = "Комиссия агентства (сл)",
             .Flags = Sub},
            {.Kind = K::Decimal, .Name = "edCommission_Sale", .Field = "COMMISSION_SALE", .Caption = "При продаже:",
             .Flags = N | S},
            {.Kind = K::Label, .Name = "laCommission_Sale_Currency", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edCommission_Sale_Procent", .Field = "COMMISSION_SALE_PROCENT",
             .Caption = "или ", .Flags = N | S | L, .Unit = "%"},
            {.Kind = K::Decimal, .Name = "edCommission_Rent", .Field = "COMMISSION_RENT", .Caption = "При аренде:",
             .Flags = N | S},
            {.Kind = K::Label, .Name = "laCommission_Rent_Currency", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edCommission_Rent_Procent", .Field = "COMMISSION_RENT_PROCENT",
             .Caption = "или ", .Flags = N | S | L, .Unit = "%"},
            {.Kind = K::Heading, .Name = "laPlanProfit", .Field = "SG_PLAN_PROFIT", .Caption = "Прогнозный доход агентства (сл)"},
            {.Kind = K::Label, .Name = "laPlan_Profit_Sale_Caption", .Caption = "При продаже:", .Flags = U},
            {.Kind = K::Label, .Name = "laPlan_Profit_Sale", .Field = "PLAN_PROFIT_SALE", .Flags = L},
            {.Kind = K::Label, .Name = "laPlan_Profit_Sale_Currency", .Flags = U | L},
            {.Kind = K::Label, .Name = "laProfitSaleWithIntermediary", .Caption = "(с учетом посредника)", .Flags = U | L},
            {.Kind = K::Label, .Name = "laPlan_Profit_Rent_Caption", .Caption = "При аренде:", .Flags = U},
            {.Kind = K::Label, .Name = "laPlan_Profit_Rent", .Field = "PLAN_PROFIT_RENT", .Flags = L},
            {.Kind = K::Label, .Name = "laPlan_Profit_Rent_Currency", .Flags = U | L},
            {.Kind = K::Label, .Name = "laProfitRentWithIntermediary", .Caption = "(с учетом посредника)", .Flags = U | L},
            {.Kind = K::Heading, .Name = "laFact", .Field = "SG_FACT", .Caption = "Результат сделки (сл)", .Flags = Sub},
            {.Kind = K::Decimal, .Name = "edFact_Sale", .Field = "FACT_SALE", .Caption = "Продажи:", .Flags = N},
            {.Kind = K::Label, .Name = "laFact_Sale_Currency", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edFact_Rent", .Field = "FACT_RENT", .Caption = "Аренды:", .Flags = N | L},
            {.Kind = K::Label, .Name = "laFact_Rent_Currency", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edFact_Profit", .Field = "FACT_PROFIT", .Caption = "Фактический доход:",
             .Flags = N},
            {.Kind = K::Label, .Name = "laFact_Profit_Currency", .Flags = U | L},

            {.Kind = K::Group, .Name = "gbIntermediary", .Caption = "Раздел комиссии"},
            {.Kind = K::Check, .Name = "ckINT_POSSIBLE", .Field = "INT_POSSIBLE",
             .Caption = "Возможен раздел комиссии при совместной сделке"},
            {.Kind = K::Decimal, .Name = "edINT_POSSIBLE_COMMISSION", .Field = "INT_POSSIBLE_COMMISSION",
             .Caption = "Доля агента покупателя:", .Flags = C | N},
            {.Kind = K::Label, .Name = "laINT_POSSIBLE_COMMISSION_Currency", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edINT_POSSIBLE_PROCENT", .Field = "INT_POSSIBLE_PROCENT", .Caption = "или ",
             .Flags = C | N | L, .Unit = "%"},
            {.Kind = K::Text, .Name = "edINT_POSSIBLE_NOTE", .Field = "INT_POSSIBLE_NOTE",
             .Caption = "Комментарий по комиссии:", .Flags = C},
            {.Kind = K::Custom, .Name = "edIntermediary_Name", .Field = "INTERMEDIARY_NAME"},
            {.Kind = K::Combo, .Name = "cbINT_CONDITIONS_ID", .Field = "INT_CONDITIONS_ID", .Caption = "Условия работы:",
             .Ref = refkind::IntermediaryTerms, .Dash = true, .Flags = C},
            {.Kind = K::Label, .Name = "laINT_AGREEMENT_FINISH_DT", .Caption = "Срок действия договора:", .Flags = U},
            {.Kind = K::Date, .Name = "dtINT_AGREEMENT_FINISH_DT", .Field = "INT_AGREEMENT_FINISH_DT", .Caption = "до",
             .Flags = C | L, .Message = "Срок действия договора", .LabelName = "laINT_AGREEMENT_FINISH_DT_from"},
            {.Kind = K::Text, .Name = "edINT_AGREEMENT_NUM", .Field = "INT_AGREEMENT_NUM", .Caption = "Номер договора:",
             .Flags = C},
            {.Kind = K::Date, .Name = "dtINT_AGREEMENT_WRITE_DT", .Field = "INT_AGREEMENT_WRITE_DT",
             .Caption = "Дата заключения договора:", .Flags = C | L},
            {.Kind = K::Custom, .Name = "gdIntDogFiles", .Field = "INT_DOG_FILES"},
            {.Kind = K::Heading, .Name = "laCommission_Int", .Field = "SG_COMMISSION_INT", .Caption = "Размер комиссии посредника (сл) "},
            {.Kind = K::Decimal, .Name = "edCommission_Int_Sale", .Field = "COMMISSION_INT_SALE", .Caption = "При продаже:",
             .Flags = N},
            {.Kind = K::Label, .Name = "laCommission_Int_Sale_Currency", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edCommission_Int_Sale_Procent", .Field = "COMMISSION_INT_SALE_PROCENT",
             .Caption = "или ", .Flags = N | L, .Unit = "%"},
            {.Kind = K::Decimal, .Name = "edCommission_Int_Rent", .Field = "COMMISSION_INT_RENT", .Caption = "При аренде:",
             .Flags = N},
            {.Kind = K::Label, .Name = "laCommission_Int_Rent_Currency", .Flags = U | L},
            {.Kind = K::Decimal, .Name = "edCommission_Int_Rent_Procent", .Field = "COMMISSION_INT_RENT_PROCENT",
             .Caption = "или ", .Flags = N | L, .Unit = "%"},
            {.Kind = K::Memo, .Name = "mmINT_NOTE", .Field = "INT_NOTE", .Caption = "Комментарий (сл) ", .Flags = C},

            {.Kind = K::Frame, .Name = "gbLaw", .Caption = "Правовые аспекты"},
            {.Kind = K::Frame, .Name = "gbPhoto", .Caption = "Фото, изображения, файлы, ссылки ", .Flags = KF::BoxNode},
            {.Kind = K::Frame, .Name = "gbNotes", .Caption = "Комментарии"},
            {.Kind = K::Frame, .Name = "gbOptions", .Caption = "Настройки"},
        };
    }();
    // A reference to the static, valid for the rest of the program.
    return rows;
}

// Rules apply in list order within one UpdateControls pass, and some conditions read what earlier
// rules set. Enabled("gbPlacing") follows the rule that enables gbPlacing, Enabled("edPrice_Full")
// follows the sale rule, and Enabled("cbINT_CONDITIONS_ID") follows the rule keyed on the
// intermediary name. Moving such a rule above its source would make it read the state left by the
// previous pass.
const std::vector<TControlRule>& TfmEditCommerce::Rules() const {
    using namespace when;
    using E = TRuleEffect;
    // Built once. The conditions are objects combined with &&, || and !, and they capture only
    // names and callables, never a window, so one table serves every window.
    static const std::vector<TControlRule> rules = [] {
        // Names that several rules share are spelled once here, so the conditions cannot disagree
        // on them.
        const QString sale = QStringLiteral("ckActive_Sale");
        const QString rent = QStringLiteral("ckActive_Rent");
        const QString archive = QStringLiteral("ckActive_Not");
        const QString parts = QStringLiteral("ckOffer_parts");
        // The intermediary name decides the intermediary's conditions, note and commissions, and
        // the two profit notes.
        const QString name = QStringLiteral("edIntermediary_Name");
        // The recommended value of a pair is open while its base holds text.
        auto recommended = [](const QString& deal, const QString& base, QStringList controls) {
            // Both parts must hold. With sale ticked and edPrice_m2_Min holding 100, the condition
            // for the minimum recommended price and its caption is true; with sale unticked, or
            // with the minimum empty, it is false whatever the recommended value holds.
            return TControlRule{.Controls = std::move(controls), .When = Ticked(deal) && HasText(base)};
        };
        // The rules follow the form: deal checks and delays; the complex box, open while sale,
        // rent or archive is ticked; the rent-until date, tied to the RentedUntil status; the
        // complex group; land category and use under ground(); the location frame; sizes, where
        // parts and GroundOnly pick the maxima (parts and not ground only: premises maximum; parts
        // and ground only: land maximum; otherwise the transfer label); placing; electricity;
        // refrigeration, closed for NotSpecified or NotPresent; lifts and cranes; transport; land
        // surroundings; then the sale and rent prices. Each HideRow rule pairs Enabled with
        // NotZero, so a disabled price that holds a value still passes.
        std::vector<TControlRule> r{
            {.Controls = {"ckDelay_Sale", "dtDelay_Sale_Dt", "ckUrgent_Sale"}, .When = Ticked(sale)},
            {.Controls = {"dtDelay_Sale_Dt"}, .When = Ticked("ckDelay_Sale"), .Effect = E::Visible},
            {.Controls = {"ckDelay_Rent", "dtDelay_Rent_Dt", "ckUrgent_Rent"}, .When = Ticked(rent)},
            {.Controls = {"dtDelay_Rent_Dt"}, .When = Ticked("ckDelay_Rent"), .Effect = E::Visible},
            {.Controls = {"edBUSINESS_TYPE", "laBUSINESS_TYPE"}, .When = Ticked("ckWITH_BUSINESS")},
            {.Controls = {"ckIn_Complex"}, .When = Ticked(sale) || Ticked(rent) || Ticked(archive)},
            {.Controls = {"acWithdraw"}, .When = !Ticked(archive)},
            {.Controls = {"dtRENT_UNTIL_DT", "laRENT_UNTIL_DT"}, .When = IdIs("cbSTATUS_ID", refid::RentedUntil), .Effect = E::Enable},
            {.Controls = {"dtRENT_UNTIL_DT"}, .When = IdIs("cbSTATUS_ID", refid::RentedUntil), .Effect = E::HideRow},
            {.Controls = {"gbComplex", "laComplexNote", "gdComplexObjects"},
             .When = complexPurpose() || Ticked("ckIn_Complex")},
            {.Controls = {"btAddComplexObject"}, .When = complexPurpose()},
            {.Controls = {"laComplexNote"}, .When = Ticked("ckIn_Complex"), .Effect = E::HideRow},
            {.Controls = {"gdComplexObjects"}, .When = complexPurpose() || Ticked("ckIn_Complex"), .Effect = E::HideRow},
            {.Controls = {"cbGROUND_CATEGORY_ID", "cbGROUND_PURPOSE_IDS"}, .When = ground(), .Effect = E::HideRow},
            {.Controls = {"cbGROUND_CATEGORY_ID", "laGROUND_CATEGORY_ID", "cbGROUND_PURPOSE_IDS", "laGROUND_PURPOSE_IDS"},
             .When = ground()},
            frameRules("gbLocation"),
            {.Controls = {"edSquare_House_Max", "laSquare_House_Min", "laSquare_House_Max", "laSquare_House_Max_unit"},
             .When = Ticked(parts) && !offerGroundOnly(), .Effect = E::Visible},
            {.Controls = {"edSQUARE_GROUND_MAX", "laSquare_Ground_min", "laSquare_Ground_max"},
             .When = Ticked(parts) && offerGroundOnly(), .Effect = E::Visible},
            {.Controls = {"laSquare_Ground_Transfer"}, .When = !(Ticked(parts) && offerGroundOnly()), .Effect = E::Visible},
            run(placeOfferParts),
            {.Controls = {"edSquare_House_Min", "edSquare_House_Max", "edHeight_Min", "edHeight_Max"},
             .When = !offerGroundOnly(), .Effect = E::Shown},
            {.Controls = {"edSQUARE_GROUND_MIN", "edSQUARE_GROUND_MAX"}, .When = ground(), .Effect = E::Shown},
            updateOfferGroup("gbSize"),
            {.Controls = {"gbPlacing", "ckGround_Floor"}, .When = !offerGroundOnly()},
            {.Controls = {"tvPlacing_Type_Id", "tvPlacing_Type2_Id"},
             .When = Ticked("rbPlacing_Features_Id_2") && Enabled("gbPlacing")},
            {.Controls = {"tvINSIDE_BUILDING_IDS"}, .When = Ticked("rbPlacing_Features_Id_3") && Enabled("gbPlacing")},
            {.Controls = {"edObject_Floor", "edObject_Floor_Min", "edObject_Floor_Max", "edBuilding_Floor_Min",
                          "edBuilding_Floor_Max"},
             .When = !offerGroundOnly(), .Effect = E::Shown},
            collapseGroup("gbPlacing"),
            {.Controls = {"rbElectro_Voltage_1", "rbElectro_Voltage_2", "edElectro_Power", "edELECTRO_POWER_UP",
                          "ckElectro_Reserve", "laElectro_Voltage", "laElectro_Voltage_unit", "laElectro_Power",
                          "laElectro_Power_Up", "laElectro_Power_unit", "laElectro_Power_Up_unit"},
             .When = !Ticked("ckElectro_Not")},
            {.Controls = {"edREFRIGERATOR_TEMPERATURE_MIN", "edREFRIGERATOR_TEMPERATURE_MAX", "edREFRIGERATOR_CAPACITY"},
             .When = !(IdIs("cbREFRIGERATOR_ID", refid::NotSpecified) || IdIs("cbREFRIGERATOR_ID", refid::NotPresent))},
            {.Controls = {"edLift_Passenger_Weight", "laLift_Passenger", "laLift_Passenger_unit"},
             .When = Ticked("ckLift_Passenger")},
            {.Controls = {"edLift_Cargo_Weight", "laLift_Cargo", "laLift_Cargo_unit"}, .When = Ticked("ckLift_Cargo")},
            {.Controls = {"edTelpher_Weight", "laTelpher", "laTelpher_unit"}, .When = Ticked("ckTelpher")},
            {.Controls = {"edCrane_Beam_Weight", "laCrane_Beam", "laCrane_Beam_unit"}, .When = Ticked("ckCrane_Beam")},
            {.Controls = {"edCrane_Trestle_Weight", "laCrane_Trestle", "laCrane_Trestle_unit"},
             .When = Ticked("ckCrane_Trestle")},
            {.Controls = {"tvRealRoad_Id", "ckRealroad_Not_Active", "ckPandus"}, .When = offerPurpose1006(), .Effect = E::Shown},
            updateOfferGroup("gbTransport"),
            {.Controls = {"gbGroundPlacing"}, .When = ground()},
            collapseGroup("gbGroundPlacing"),
            {.Controls = {"edPrice_m2_Max", "edPrice_m2_Max_Recomend", "laPrice_m2_Min", "laPrice_m2_Max",
                          "laPrice_m2_Min_Recomend", "laPrice_m2_Max_Recomend", "edRent_m2_Max", "edRent_m2_Max_Recomend",
                          "laRent_m2_Min", "laRent_m2_Max", "laRent_m2_Min_Recomend", "laRent_m2_Max_Recomend"},
             .When = Ticked(parts), .Effect = E::Visible},
            {.Controls = {"edPrice_Full", "laPrice_Full", "cbPrice_Currency_Id", "laPrice", "edPrice_Full_Recomend",
                          "laPrice_Full_Recomend", "laPrice_Full_Recomend_Currency", "laPrice_Recomend", "edPrice_m2_Min",
                          "edPrice_m2_Max", "laPrice_m2", "laPrice_m2_Min", "laPrice_m2_Max", "laPrice_m2_Currency",
                          "edPrice_m2_Min_Recomend", "edPrice_m2_Max_Recomend", "laPrice_m2_Recomend",
                          "laPrice_m2_Min_Recomend", "laPrice_m2_Max_Recomend", "laPrice_m2_Recomend_Currency",
                          "edPRICE_WITH_BUSINESS", "laPRICE_WITH_BUSINESS", "laPRICE_WITH_BUSINESS_Currency",
                          "edCommission_Sale", "laCommission_Sale", "laCommission_Sale_Currency",
                          "edCommission_Sale_Procent", "laCommission_Sale_Procent", "laCommission_Sale_Procent_unit"},
             .When = Ticked(sale)},
            recommended(sale, "edPrice_Full",
                        {"edPrice_Full_Recomend", "laPrice_Full_Recomend", "laPrice_Full_Recomend_Currency"}),
            recommended(sale, "edPrice_m2_Min", {"edPrice_m2_Min_Recomend", "laPrice_m2_Min_Recomend"}),
            recommended(sale, "edPrice_m2_Max", {"edPrice_m2_Max_Recomend", "laPrice_m2_Max_Recomend"}),
            {.Controls = {"laPrice_m2_Recomend_Currency"},
             .When = Ticked(sale) && (HasText("edPrice_m2_Min") || HasText("edPrice_m2_Max"))},
            {.Controls = {"cbPRICE_M2_UNIT_ID"}, .When = offerGroundOnly()},
            {.Controls = {"laProfitSaleWithIntermediary"},
             .When = HasText(name) && NotZero("edCommission_Int_Sale"), .Effect = E::Visible},
            {.Controls = {"edPrice_Full"}, .When = Enabled("edPrice_Full") || NotZero("edPrice_Full"),
             .Effect = E::HideRow},
            {.Controls = {"edPrice_Full_Recomend"},
             .When = Enabled("edPrice_Full") || NotZero("edPrice_Full_Recomend"), .Effect = E::HideRow},
            {.Controls = {"edPRICE_WITH_BUSINESS"},
             .When = Ticked("ckWITH_BUSINESS") && (Enabled("edPRICE_WITH_BUSINESS") || NotZero("edPRICE_WITH_BUSINESS")),
             .Effect = E::HideRow},
            {.Controls = {"edRent_Full", "laRent_Full", "laRent_Full_Currency", "cbRent_Currency_Id", "laRent",
                          "tvRent_Period_Id", "cbRENT_COMMUNAL_PAYMENT_ID", "laRENT_COMMUNAL_PAYMENT_ID",
                          "cbRENT_COMMUNAL_METERS_ID", "laRENT_COMMUNAL_METERS_ID", "edRent_Full_Recomend",
                          "laRent_Full_Recomend", "laRent_Full_Recomend_Currency", "laRent_Recomend", "edRent_m2_Min",
                          "edRent_m2_Max", "laRent_m2", "laRent_m2_Min", "laRent_m2_Max", "edRent_m2_Min_Recomend",
                          "edRent_m2_Max_Recomend", "laRent_m2_Recomend", "laRent_m2_Min_Recomend",
                          "laRent_m2_Max_Recomend", "laRent_M2_Recomend_Currency", "edRENT_PAY_PERIOD",
                          "laRENT_PAY_PERIOD", "laRENT_PAY_PERIOD_unit", "edRENT_TERM", "laRENT_TERM", "laRENT_TERM_unit",
                          "edRENT_DEPOSIT", "laRENT_DEPOSIT", "laRENT_DEPOSIT_Currency", "edRENT_PREPAY_MONTH",
                          "laRENT_PREPAY_MONTH", "laRENT_PREPAY_MONTH_unit", "edCommission_Rent", "laCommission_Rent",
                          "laCommission_Rent_Currency", "edCommission_Rent_Procent", "laCommission_Rent_Procent",
                          "laCommission_Rent_Procent_unit"},
             .When = Ticked(rent)},
            recommended(rent, "edRent_Full",
                        {"edRent_Full_Recomend", "laRent_Full_Recomend", "laRent_Full_Recomend_Currency"}),
            recommended(rent, "edRent_m2_Min", {"edRent_m2_Min_Recomend", "laRent_m2_Min_Recomend"}),
            recommended(rent, "edRent_m2_Max", {"edRent_m2_Max_Recomend", "laRent_m2_Max_Recomend"}),
            {.Controls = {"laRent_M2_Recomend_Currency"},
             .When = Ticked(rent) && (HasText("edRent_m2_Min") || HasText("edRent_m2_Max"))},
            {.Controls = {"cbRENT_M2_UNIT_ID"}, .When = offerGroundOnly()},
            {.Controls = {"laProfitRentWithIntermediary"},
             .When = HasText(name) && NotZero("edCommission_Int_Rent"), .Effect = E::Visible},
            {.Controls = {"edRent_Full"}, .When = Enabled("edRent_Full") || NotZero("edRent_Full"), .Effect = E::HideRow},
            {.Controls = {"edRent_Full_Recomend"}, .When = Enabled("edRent_Full") || NotZero("edRent_Full_Recomend"),
             .Effect = E::HideRow},
        };
        // Four rent details get the same HideRow test as the prices: a row passes while its edit
        // is enabled (rent ticked) or holds a nonzero value. For example, a deposit of 5000 left
        // after rent was unticked still passes.
        for (const char* edit : {"edRENT_PAY_PERIOD", "edRENT_TERM", "edRENT_DEPOSIT", "edRENT_PREPAY_MONTH"})
            r.push_back({.Controls = {edit}, .When = Enabled(edit) || NotZero(edit), .Effect = E::HideRow});
        // A combo has no zero value, so chosenAfterFirst takes the place of NotZero: a choice past
        // the dash item keeps the row passing while rent is off.
        for (const char* combo : {"cbRENT_COMMUNAL_PAYMENT_ID", "cbRENT_COMMUNAL_METERS_ID"})
            r.push_back({.Controls = {combo}, .When = Enabled(combo) || chosenAfterFirst(combo), .Effect = E::HideRow});
        // Fact results open only for an archived offer, the cash share only for the PartlyCash
        // payment form, and the split details only with ckINT_POSSIBLE. A nonzero intermediary id
        // turns the name blue. A non-empty name opens the conditions and note, and since that rule
        // comes first, the agreement fields open when the conditions combo is enabled and set to
        // ByAgreement. Each intermediary commission needs its deal ticked and a name. The siding
        // details open for two fixed siding ids. Last, the law, notes and options frames update,
        // and plans and photos are shown unless only land is offered.
        const std::vector<TControlRule> rest{
            {.Controls = {"edFact_Sale", "laFact_Sale", "laFact_Sale_Currency", "edFact_Rent", "laFact_Rent",
                          "laFact_Rent_Currency", "edFact_Profit", "laFact_Profit", "laFact_Profit_Currency"},
             .When = Ticked(archive)},
            {.Controls = {"edCash_Part", "laCash_Part"}, .When = IdIs("cbPay_Form_Id", refid::PartlyCash)},
            {.Controls = {"edINT_POSSIBLE_PROCENT", "edINT_POSSIBLE_COMMISSION", "edINT_POSSIBLE_NOTE",
                          "laINT_POSSIBLE_COMMISSION", "laINT_POSSIBLE_COMMISSION_Currency", "laINT_POSSIBLE_PROCENT",
                          "laINT_POSSIBLE_PROCENT_unit", "laINT_POSSIBLE_NOTE"},
             .When = Ticked("ckINT_POSSIBLE")},
            {.Controls = {"edIntermediary_Name"}, .When = offerIntermediaryChosen(), .Effect = E::FontColour,
             .Colour = QColor(0, 0, 255)},
            {.Controls = {"cbINT_CONDITIONS_ID", "mmINT_NOTE", "laINT_CONDITIONS_ID", "laINT_NOTE"}, .When = HasText(name)},
            {.Controls = {"dtINT_AGREEMENT_FINISH_DT", "edINT_AGREEMENT_NUM", "dtINT_AGREEMENT_WRITE_DT", "gdIntDogFiles",
                          "laINT_AGREEMENT_NUM", "laINT_AGREEMENT_WRITE_DT", "laINT_AGREEMENT_FINISH_DT",
                          "laINT_AGREEMENT_FINISH_DT_from", "laIntDogFiles"},
             .When = Enabled("cbINT_CONDITIONS_ID") && IdIs("cbINT_CONDITIONS_ID", refid::ByAgreement)},
            {.Controls = {"edCommission_Int_Sale", "edCommission_Int_Sale_Procent", "laCommission_Int_Sale",
                          "laCommission_Int_Sale_Currency", "laCommission_Int_Sale_Procent",
                          "laCommission_Int_Sale_Procent_unit"},
             .When = Ticked(sale) && HasText(name)},
            {.Controls = {"edCommission_Int_Rent", "edCommission_Int_Rent_Procent", "laCommission_Int_Rent",
                          "laCommission_Int_Rent_Currency", "laCommission_Int_Rent_Procent",
                          "laCommission_Int_Rent_Procent_unit"},
             .When = Ticked(rent) && HasText(name)},
            {.Controls = {"ckRealroad_Not_Active", "edRealroad_Length", "edRealroad_Load_Length", "ckPandus",
                          "laRealroad_Length", "laRealroad_Length_unit", "laRealroad_Load_Length",
                          "laRealroad_Load_Length_unit"},
             .When = IdIs("tvRealRoad_Id", 1125) || IdIs("tvRealRoad_Id", 1126)},
            frameRules("gbLaw"),
            {.Controls = {"gdPhoto", "gdPlan"}, .When = !offerGroundOnly(), .Effect = E::Shown},
            updateOfferGroup("gbPhoto"),
            frameRules("gbNotes"),
            frameRules("gbOptions"),
        };
        // Appending puts the loop-made rent rules between the rent price rules and these, so
        // everything here still runs later in the pass than the controls it reads.
        r.insert(r.end(), rest.begin(), rest.end());
        return r;
    }();
    // A reference to the static table, valid for the rest of the program.
    return rules;
}
