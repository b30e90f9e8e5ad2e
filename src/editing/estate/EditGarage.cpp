/*
 * Defines the garage offer editor as data: garageRows gives its groups and controls in navigator
 * order, garageRules its UpdateControls rules, and the constructor the fields whose change re-runs
 * matching. The rows are assembled in pieces: offer type and garage kind, the shared status rows,
 * position, then the location frame row marked BindHere, sizes and technical rows with the shared
 * electricity rows spliced in, and finally the offer frames from WithOfferFrames. Both tables are
 * built once through BuiltOnce and shared by every garage window. KindFormMade wires handlers
 * after the widgets exist, and KindValidate adjusts the size flags before the frames validate.
 */
#include "editing/estate/EditGarage.h"

#include "core/base/ReferenceIds.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditFrame.h"
#include "editing/estate/OfferKindParts.h"
#include "framework/edit/EditWidgets.h"


namespace {

using K = TRowKind;

std::vector<TKindRow> garageRows() {
    const quint16 shown = KF::Shown;
    const quint16 line = KF::SameLine;
    const quint16 nn = KF::NonNegative;
    // The order of these rows is the navigator order; rows without the Shown flag still get
    // controls, only without that flag.
    std::vector<TKindRow> rows{
        {.Kind = K::Group, .Name = "gbOfferType", .Caption = "Тип предложения"},
        {.Kind = K::Check, .Name = "ckActive_Sale", .Field = "ACTIVE_SALE", .Caption = "Продажа", .Flags = shown},
        {.Kind = K::Check, .Name = "ckUrgent_Sale", .Field = "URGENT_SALE", .Caption = "Срочная", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckBargain", .Field = "BARGAIN", .Caption = "Торг", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckActive_Rent", .Field = "ACTIVE_RENT", .Caption = "Аренда", .Flags = shown},
        {.Kind = K::Check, .Name = "ckUrgent_Rent", .Field = "URGENT_RENT", .Caption = "Срочная", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckActive_Not", .Field = "ACTIVE_NOT", .Caption = "Архив"},
        {.Kind = K::OneChoiceTree, .Name = "tvGarage_Type_Id", .Field = "GARAGE_TYPE_ID", .Caption = "Вид гаража:",
         .Ref = refkind::GarageType, .Flags = KF::Ask | shown},
    };
    // The shared status rows follow the offer-type group; they are moved out of the vector
    // StatusRows returns, which lives until the loop ends.
    for (TKindRow& row : offerparts::StatusRows())
        rows.push_back(std::move(row));

    // Placing kind, the object's floor with its hint label beside it, and the building's floor
    // count, which carries NonNegative while the object's floor does not.
    const std::vector<TKindRow> position{
        {.Kind = K::Group, .Name = "gbPosition", .Caption = "Расположение"},
        {.Kind = K::OneChoiceTree, .Name = "tvPLACING_TYPE_ID", .Field = "PLACING_TYPE_ID",
         .Caption = "Вид размещения:", .Ref = refkind::GaragePlacement, .Flags = shown},
        // A basement is below 0; the floor may also stay empty.
        {.Kind = K::Integer, .Name = "edOBJECT_FLOOR", .Field = "OBJECT_FLOOR", .Caption = "Этаж расположения объекта:",
         .Flags = shown},
        {.Kind = K::Label, .Name = "laOBJECT_FLOOR_HINT",
         .Caption = "Цокольный этаж обозначается цифрой ноль «0»\nПодвальные этажи указываются со знаком минус «-»",
         .Flags = KF::Unbound | KF::SameLine},
        {.Kind = K::Integer, .Name = "edBUILDING_FLOOR", .Field = "BUILDING_FLOOR", .Caption = "Этажей в строении:",
         .Flags = nn | shown},
    };
    // position is const, so insert copies its rows; rest and tail below go in the same way.
    rows.insert(rows.end(), position.begin(), position.end());
    // The address binds its fields here, after the building's floors.
    TKindRow location = TEditFormOffer::LocationRow();
    // BindHere is set on the copy LocationRow returns, so other kinds that call LocationRow get
    // the plain row.
    location.Flags |= KF::BindHere;
    rows.push_back(std::move(location));

    const std::vector<TKindRow> rest{
        {.Kind = K::Group, .Name = "gbSize", .Caption = "Размеры"},
        {.Kind = K::Decimal, .Name = "edSIZE_Y", .Field = "SIZE_Y", .Caption = "Длина:", .Flags = nn | shown, .Unit = "м"},
        {.Kind = K::Decimal, .Name = "edSIZE_X", .Field = "SIZE_X", .Caption = "Ширина:", .Flags = nn | shown | line,
         .Unit = "м"},
        {.Kind = K::Decimal, .Name = "edSIZE_Z", .Field = "SIZE_Z", .Caption = "Высота:", .Flags = nn, .Unit = "м"},
        {.Kind = K::Decimal, .Name = "edSQUARE", .Field = "SQUARE", .Caption = "Площадь:",
         .Flags = KF::Ask | nn | shown, .Unit = "кв.м.", .LabelName = "laSquare"},
        {.Kind = K::Label, .Name = "laGate", .Caption = "Размер ворот:", .Flags = KF::Unbound},
        {.Kind = K::Decimal, .Name = "edGate_Height", .Field = "GATE_HEIGHT", .Caption = "Высота:",
         .Flags = nn | shown | line, .Message = "Высота ворот", .Unit = "м"},
        {.Kind = K::Decimal, .Name = "edGate_Width", .Field = "GATE_WIDTH", .Caption = "Ширина:",
         .Flags = nn | shown | line, .Message = "Ширина ворот", .Unit = "м"},
        {.Kind = K::Integer, .Name = "edCAR_COUNT", .Field = "CAR_COUNT", .Caption = "Количество машиномест:",
         .Flags = nn | shown},

        {.Kind = K::Group, .Name = "gbTechnicalCharacteristics", .Caption = "Технические характеристики"},
        {.Kind = K::Combo, .Name = "cbCELLAR_ID", .Field = "CELLAR_ID", .Caption = "Погреб:", .Ref = refkind::Cellar, .Dash = true,
         .Flags = shown},
        {.Kind = K::Combo, .Name = "cbREPAIR_PIT_ID", .Field = "REPAIR_PIT_ID",
         .Caption = "Индивидуальная смотровая яма:", .Ref = refkind::InspectionPit, .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbGATE_TYPE_ID", .Field = "GATE_TYPE_ID", .Caption = "Тип ворот:", .Ref = refkind::Gates,
         .Dash = true, .Flags = shown},
        {.Kind = K::Heading, .Name = "laCommunications", .Field = "SG_COMMUNICATIONS", .Caption = "Коммуникации ",
         .Flags = KF::SubNode},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    // The shared electricity rows sit under the Communications heading, between the technical
    // combos and heating.
    for (TKindRow& row : offerparts::ElectroRows(true))
        rows.push_back(std::move(row));

    const std::vector<TKindRow> tail{
        {.Kind = K::Combo, .Name = "cbHEAT_ID", .Field = "HEAT_ID", .Caption = "Теплоснабжение:", .Ref = refkind::GarageHeating,
         .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbVENTILATION_ID", .Field = "VENTILATION_ID", .Caption = "Вентиляция:", .Ref = refkind::GarageVentilation,
         .Dash = true},
        {.Kind = K::Combo, .Name = "cbSIGNALIZING_ID", .Field = "SIGNALIZING_ID", .Caption = "Охранная сигнализация:",
         .Ref = refkind::GarageAlarm, .Dash = true},
        {.Kind = K::Combo, .Name = "cbVIDEO_TRACKING_ID", .Field = "VIDEO_TRACKING_ID", .Caption = "Видеонаблюдение:",
         .Ref = refkind::VideoSurveillance, .Dash = true},
        {.Kind = K::Combo, .Name = "cbFIRE_SIGNALIZING_ID", .Field = "FIRE_SIGNALIZING_ID",
         .Caption = "Противопожарная сигнализация:", .Ref = refkind::FireAlarm, .Dash = true},
        {.Kind = K::Combo, .Name = "cbFIRE_PREVENTION_ID", .Field = "FIRE_PREVENTION_ID",
         .Caption = "Система пожаротушения:", .Ref = refkind::GarageFireExtinguishing, .Dash = true},
        {.Kind = K::Heading, .Name = "laConstructions", .Field = "SG_CONSTRUCTIONS", .Caption = "Конструкции строения ",
         .Flags = KF::SubNode},
        {.Kind = K::Combo, .Name = "cbMaterial_Wall_Id", .Field = "MATERIAL_WALL_ID",
         .Caption = "Материал наружных стен:", .Ref = refkind::WallMaterial, .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbMaterial_Ceiling_Id", .Field = "MATERIAL_CEILING_ID",
         .Caption = "Материал перекрытий:", .Ref = refkind::FloorSlabs, .Dash = true, .Flags = shown},
        {.Kind = K::Heading, .Name = "laObjectState", .Field = "SG_OBJECT_STATE", .Caption = "Состояние объекта ",
         .Flags = KF::SubNode},
        {.Kind = K::Combo, .Name = "cbState_Id", .Field = "STATE_ID", .Caption = "Состояние:", .Ref = refkind::Condition, .Dash = true},
        {.Kind = K::Integer, .Name = "edBuild_Year", .Field = "BUILD_YEAR", .Caption = "Год постройки:", .Flags = nn},
        {.Kind = K::Integer, .Name = "edWearout", .Field = "WEAROUT", .Caption = "Процент износа:", .Flags = nn | line},

        {.Kind = K::Group, .Name = "gbPlacing", .Caption = "Обстановка, расположение"},
        {.Kind = K::Combo, .Name = "cbTERRITORY_SECURITY_ID", .Field = "TERRITORY_SECURITY_ID",
         .Caption = "Охрана территории:", .Ref = refkind::SiteSecurity, .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbPUBLIC_REPAIR_PIT_ID", .Field = "PUBLIC_REPAIR_PIT_ID",
         .Caption = "Общая смотровая яма:", .Ref = refkind::SharedInspectionPit, .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbAUTO_SERVICE_ID", .Field = "AUTO_SERVICE_ID", .Caption = "Автосервис в кооперативе:",
         .Ref = refkind::CarService, .Dash = true},
        {.Kind = K::Combo, .Name = "cbAUTO_WASHING_ID", .Field = "AUTO_WASHING_ID", .Caption = "Автомойка в кооперативе:",
         .Ref = refkind::CarWash, .Dash = true},
        {.Kind = K::Heading, .Name = "laRoad", .Field = "SG_ROAD", .Caption = "Дорожные условия "},
        {.Kind = K::Combo, .Name = "cbROAD_COVERING_INSIDE_ID", .Field = "ROAD_COVERING_INSIDE_ID",
         .Caption = "Покрытие проездов в кооперативе:", .Ref = refkind::RoadSurface, .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbroad_covering_id", .Field = "ROAD_COVERING_ID",
         .Caption = "Покрытие дорог на подъезде к кооперативу:", .Ref = refkind::RoadSurface, .Dash = true},
        {.Kind = K::Combo, .Name = "cbroad_state_id", .Field = "ROAD_STATE_ID", .Caption = "Состояние покрытия дорог:",
         .Ref = refkind::RoadCondition, .Dash = true},
    };
    rows.insert(rows.end(), tail.begin(), tail.end());
    // The financial, intermediary, law, photo, note and options frame groups come last, after all
    // garage rows.
    return TEditFormOffer::WithOfferFrames(std::move(rows));
}

std::vector<TControlRule> garageRules() {
    using namespace when;
    using E = TRuleEffect;
    // Each UpdateControls runs these in order. Each Controls/When pair ties the named controls to
    // the condition: ckUrgent_Sale follows ckActive_Sale being ticked, and acWithdraw, an action
    // rather than a row, follows the archive box inverted.
    return {
        {.Controls = {"ckUrgent_Sale"}, .When = Ticked("ckActive_Sale")},
        {.Controls = {"ckUrgent_Rent"}, .When = Ticked("ckActive_Rent")},
        {.Controls = {"acWithdraw"}, .When = !Ticked("ckActive_Not")},
        offerparts::RentUntilRule(),
        {.Effect = E::Run,
         .Run =
             [](TEditFormKind& form) {
                 // The static_cast holds because only TfmEditGarage uses these rules and it
                 // derives from TEditFormOffer; Location is tested since MakeFrame may have made
                 // no frame for the row.
                 if (TEditFrameEstate* location = static_cast<TEditFormOffer&>(form).Location)
                     location->UpdateControls();
             }},
        offerparts::ElectroRule(),
        {.Effect = E::Run, .Run = [](TEditFormKind& form) { static_cast<TEditFormOffer&>(form).RefreshOfferFrames(); }},
    };
}

} // namespace

// The record comes from Garage with its note from get_garage_note, keyed by GARAGE's id through
// KindSource's default key.
TfmEditGarage::TfmEditGarage(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                             qint64 cloneSourceId)
    : TEditFormOffer(manager, takeOver, sourceByte, id, cloneSourceId, DC_GARAGE,
                     KindSource(QStringLiteral("Garage"), QStringLiteral("get_garage_note"),
                                QStringLiteral("GARAGE"))) {
    // A change to any of these sale and rent flags, address parts, type, size, condition or price
    // fields re-runs matching; a moved map point counts too, through
    // TEditFormOffer::IsMatchRelevantChanged.
    MatchRelevantFields = {"ACTIVE_SALE", "ACTIVE_RENT",    "REGION_ID",       "SUBREGION_ID", "CITY_ID",
                           "LOCATION_ID", "DISTRICT_ID",    "METRO_ID",        "STREET_ID",    "GARAGE_TYPE_ID",
                           "PLACING_TYPE_ID", "SIZE_X",     "SIZE_Y",          "SIZE_Z",       "SQUARE",
                           "GATE_HEIGHT", "GATE_WIDTH",     "CAR_COUNT",       "STATE_ID",     "PRICE_FULL",
                           "RENT_FULL"};
}

const std::vector<TKindRow>& TfmEditGarage::Rows() const {
    // Built on the first call and kept in a function-local static; C++ initialises it once, even
    // with concurrent first calls.
    return BuiltOnce<garageRows>();
}

const std::vector<TControlRule>& TfmEditGarage::Rules() const {
    return BuiltOnce<garageRules>();
}

void TfmEditGarage::KindFormMade() {
    // The offer skeleton goes first so the first-images strip is made before the garage wiring.
    TEditFormOffer::KindFormMade();
    // Neither ckElectro_Not nor cbSTATUS_ID is among garageRows' own literals, so they come from
    // the shared rows; Control finds any named widget of the window.
    SetControlHandler(Control(QStringLiteral("ckElectro_Not")), TControlEventKind::Click,
                      [this](QObject*) { DefaultChange(); });
    SetControlHandler(Control(QStringLiteral("cbSTATUS_ID")), TControlEventKind::Change,
                      [this](QObject*) { DefaultChange(); });
    // SetAllowNull is what lets the floor stay empty; its row has no NonNegative flag, so negative
    // floors are accepted.
    Control<TSpinEdit>(QStringLiteral("edOBJECT_FLOOR"))->SetAllowNull(true);
}

// The publish flag is ignored, and the answer is always true, so the garage never stops the save
// here.
bool TfmEditGarage::KindValidate(bool) {
    TDVControl* length = Binding(QStringLiteral("edSIZE_Y"));
    TDVControl* width = Binding(QStringLiteral("edSIZE_X"));
    // Every save first drops both flags from length and width, so a warning from an earlier save
    // does not linger.
    for (TDVControl* size : {length, width}) {
        // Each flag by itself: ExcludeFlags clears only when all the given bits are set.
        size->ExcludeFlags(dcfWarnIfEmpty);
        size->ExcludeFlags(dcfRequired);
    }
    // Without an area the length and the width tell the size.
    const bool noLength = IsControlEmpty(Control(QStringLiteral("edSIZE_Y")));
    const bool noWidth = IsControlEmpty(Control(QStringLiteral("edSIZE_X")));
    // Only the empty sides warn again, and only while the area is empty. For example, area empty,
    // length 6, width empty: only width warns; area 18: neither warns.
    if (IsControlEmpty(Control(QStringLiteral("edSQUARE"))) && (noLength || noWidth)) {
        if (noLength)
            length->IncludeFlags(dcfWarnIfEmpty);
        if (noWidth)
            width->IncludeFlags(dcfWarnIfEmpty);
    }
    return true;
}

void TfmEditGarage::DefaultChange() {
    // The click and change handlers route here, so any such change re-runs the whole rule list.
    UpdateControls();
}

TEditFormBase* CreateEditGarageForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                    qint64 id) {
    // The factory takes cloneSourceId before id, while Create and the constructor take id first,
    // so the two are swapped back here.
    return TEditFormObject::Create<TfmEditGarage>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
