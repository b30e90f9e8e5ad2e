/*
 * Builds the land offer editor. The anonymous namespace holds two builders: landRows lays out the
 * form's rows in order, adding shared blocks from offerparts, and landRules lists the rules that
 * enable, caption and refresh controls. The class serves both lists through BuiltOnce. It renames
 * the plans label of the photo frame. Once the base form is made, it hooks click and change
 * handlers that call UpdateControls. Before saving, KindValidate sets the warn-if-empty flags on
 * the building's area and levels according to the land type.
 */
#include "editing/estate/EditLand.h"

#include "core/base/ReferenceIds.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditFrame.h"
#include "editing/estate/OfferKindParts.h"
#include "editing/frames/MediaFrames.h"

#include <QLabel>

namespace {

// The land type of a plot with a dwelling: the building's area and levels are asked for.
constexpr qint64 kLandWithHouse = refid::PlotSmallholding;

using K = TRowKind;

// The rows are appended in display order: offer type, status, sizes and perimeter, address,
// buildings, utilities, ground, surroundings, roads and settlement. The offer frames are added
// last.
std::vector<TKindRow> landRows() {
    // These short names hold the flag values that are combined with | in the rows below.
    const quint16 shown = KF::Shown;
    const quint16 line = KF::SameLine;
    const quint16 nn = KF::NonNegative;
    // Sale and rent each lead their own line, and the urgency, mortgage and bargain checks sit
    // beside them through SameLine.
    std::vector<TKindRow> rows{
        {.Kind = K::Group, .Name = "gbOfferType", .Caption = "Тип предложения"},
        {.Kind = K::Check, .Name = "ckActive_Sale", .Field = "ACTIVE_SALE", .Caption = "Продажа", .Flags = shown},
        {.Kind = K::Check, .Name = "ckUrgent_Sale", .Field = "URGENT_SALE", .Caption = "Срочная", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckMORTGAGE", .Field = "MORTGAGE", .Caption = "Ипотека", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckBargain", .Field = "BARGAIN", .Caption = "Торг", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckActive_Rent", .Field = "ACTIVE_RENT", .Caption = "Аренда", .Flags = shown},
        {.Kind = K::Check, .Name = "ckUrgent_Rent", .Field = "URGENT_RENT", .Caption = "Срочная", .Flags = shown | line},
        {.Kind = K::OneChoiceTree, .Name = "tvLand_Type_Id", .Field = "LAND_TYPE_ID", .Caption = "Тип участка:",
         .Ref = refkind::PlotType, .Flags = KF::Ask | shown},
        {.Kind = K::Check, .Name = "ckActive_Not", .Field = "ACTIVE_NOT", .Caption = "Архив"},
    };
    // Each status row is moved into the list in the order the helper returns them.
    for (TKindRow& row : offerparts::StatusRows())
        rows.push_back(std::move(row));
    rows.push_back({.Kind = K::Group, .Name = "gbSize", .Caption = "Размеры"});
    // Both strings passed to the plot area block are empty QStrings.
    for (TKindRow& row : offerparts::PlotAreaRows(QString(), QString()))
        rows.push_back(std::move(row));

    // SIZE_GROUND_Y carries SameLine, so the two perimeter sides read "X by Y м" on one line.
    const std::vector<TKindRow> size{
        {.Kind = K::Check, .Name = "ckOffer_parts", .Field = "OFFER_PARTS", .Caption = "Предлагать частями"},
        {.Kind = K::Decimal, .Name = "edSIZE_GROUND_X", .Field = "SIZE_GROUND_X", .Caption = "По периметру:",
         .Flags = nn},
        {.Kind = K::Decimal, .Name = "edSIZE_GROUND_Y", .Field = "SIZE_GROUND_Y", .Caption = "X", .Flags = nn | line,
         .Unit = "м"},
    };
    // size is const, so insert copies its rows rather than moving them.
    rows.insert(rows.end(), size.begin(), size.end());
    // The address binds its fields here, after the plot's perimeter.
    TKindRow location = TEditFormOffer::LocationRow();
    // The |= keeps the flags LocationRow() already set and adds BindHere to them.
    location.Flags |= KF::BindHere;
    rows.push_back(std::move(location));

    // The living building's type, rooms, levels, areas, walls, heating, sewerage and state come
    // first, then the outbuilding checks, then the opening of the technical group.
    const std::vector<TKindRow> rest{
        {.Kind = K::Group, .Name = "gbBuildings", .Caption = "Постройки"},
        {.Kind = K::Heading, .Name = "laLivingBuildings", .Field = "SG_LIVING_BUILDINGS", .Caption = "Жилые постройки "},
        {.Kind = K::OneChoiceTree, .Name = "tvLIVING_BUILDING_ID", .Field = "LIVING_BUILDING_ID",
         .Caption = "Тип постройки:", .Ref = refkind::PlotBuilding, .Dash = true, .Flags = shown},
        {.Kind = K::Integer, .Name = "edROOM_COUNT", .Field = "ROOM_COUNT", .Caption = "Число жилых комнат:",
         .Flags = nn},
        {.Kind = K::Integer, .Name = "edBUILDING_FLOOR", .Field = "BUILDING_FLOOR",
         .Caption = "Количество уровней постройки:", .Flags = nn | shown},
        {.Kind = K::Decimal, .Name = "edSQUARE_HOUSE", .Field = "SQUARE_HOUSE", .Caption = "Площадь общая:",
         .Flags = nn | shown, .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_LIVING", .Field = "SQUARE_LIVING", .Caption = "Площадь жилая:",
         .Flags = nn, .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_KITCHEN", .Field = "SQUARE_KITCHEN", .Caption = "Площадь кухни:",
         .Flags = nn, .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_UTILITY", .Field = "SQUARE_UTILITY",
         .Caption = "Площадь подсобных помещений:", .Flags = nn, .Unit = "кв.м."},
        {.Kind = K::Combo, .Name = "cbMATERIAL_WALL_ID", .Field = "MATERIAL_WALL_ID", .Caption = "Материал стен:",
         .Ref = refkind::WallMaterial, .Dash = true},
        {.Kind = K::CheckList, .Name = "cbHEAT_IDS", .Field = "HEAT_IDS", .Caption = "Отопление:", .Ref = refkind::HouseHeating,
         .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbSewerage_Id", .Field = "SEWERAGE_ID", .Caption = "Канализация:", .Ref = refkind::HouseSewerage,
         .Dash = true},
        {.Kind = K::Combo, .Name = "cbState_Id", .Field = "STATE_ID", .Caption = "Состояние:", .Ref = refkind::Condition, .Dash = true},
        {.Kind = K::Heading, .Name = "laOtherBuildings", .Field = "SG_OTHER_BUILDINGS",
         .Caption = "Хозяйственные постройки "},
        {.Kind = K::Check, .Name = "ckBATH_HOUSE", .Field = "BATH_HOUSE", .Caption = "Баня", .Flags = shown},
        {.Kind = K::Check, .Name = "ckSWIMMING_POOL", .Field = "SWIMMING_POOL", .Caption = "Бассейн",
         .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckGARAGE", .Field = "GARAGE", .Caption = "Гараж", .Flags = shown | line},
        {.Kind = K::Check, .Name = "ckOTHER_BUILDING", .Field = "OTHER_BUILDING", .Caption = "Прочие постройки",
         .Flags = shown | line},

        {.Kind = K::Group, .Name = "gbTechnicalCharacteristics", .Caption = "Технические характеристики"},
        {.Kind = K::Heading, .Name = "laCommunications", .Field = "SG_COMMUNICATIONS", .Caption = "Коммуникации ",
         .Flags = KF::SubNode},
    };
    // The electricity rows from offerparts are placed right after the communications heading.
    rows.insert(rows.end(), rest.begin(), rest.end());
    // ElectroRows(true) supplies the electricity block that ElectroRule() acts on in landRules.
    for (TKindRow& row : offerparts::ElectroRows(true))
        rows.push_back(std::move(row));

    // The water rows continue the communications block. Ground, placing, road and settlement
    // sections follow.
    const std::vector<TKindRow> tail{
        {.Kind = K::Combo, .Name = "cbWATER_ID", .Field = "WATER_ID", .Caption = "Водоснабжение:", .Ref = refkind::HouseWaterSupply,
         .Dash = true, .Flags = shown},
        {.Kind = K::Check, .Name = "ckWATER_BASIN", .Field = "WATER_BASIN",
         .Caption = "Возможность водозабора из ближайшего водоема"},
        {.Kind = K::Integer, .Name = "edCOMMUNICATIONS_YEAR", .Field = "COMMUNICATIONS_YEAR",
         .Caption = "Год планируемого устройства коммуникаций:", .Flags = nn},
        {.Kind = K::Heading, .Name = "laConstructions", .Field = "SG_GROUND_CHARACTERISTICS",
         .Caption = "Характеристики участка ", .Flags = KF::SubNode},
        {.Kind = K::Decimal, .Name = "edHEIGHT_DIFFERENCE", .Field = "HEIGHT_DIFFERENCE", .Caption = "Перепад высот:",
         .Flags = nn, .Unit = "м"},
        {.Kind = K::Memo, .Name = "mmCOAT_STRUCTURE", .Field = "COAT_STRUCTURE", .Caption = "Состав грунта:"},
        {.Kind = K::Text, .Name = "edGROUND_WATER_HEIGHT", .Field = "GROUND_WATER_HEIGHT",
         .Caption = "Высота подземных вод:"},
        {.Kind = K::Memo, .Name = "mmKARSTIC_HOLE", .Field = "KARSTIC_HOLE", .Caption = "Наличие карстовых пустот:"},

        {.Kind = K::Group, .Name = "gbPlacing", .Caption = "Обстановка, расположение"},
        {.Kind = K::Check, .Name = "ckSEASCAPE", .Field = "SEASCAPE", .Caption = "Вид на море",
         .Flags = KF::Clear | shown},
        {.Kind = K::Text, .Name = "edFENCE", .Field = "FENCE", .Caption = "Ограждение:"},
        {.Kind = K::Integer, .Name = "edREMOTE_WATER", .Field = "REMOTE_WATER", .Caption = "Удаленность от водоема:",
         .Flags = nn, .Unit = "м"},
        {.Kind = K::Integer, .Name = "edWATER_CONSERVATION_ZONE", .Field = "WATER_CONSERVATION_ZONE",
         .Caption = "Водоохранная зона:", .Flags = nn, .Unit = "м"},
        {.Kind = K::Integer, .Name = "edREMOTE_FOREST", .Field = "REMOTE_FOREST",
         .Caption = "Удаленность от лесного массива:", .Flags = nn, .Unit = "м"},
        {.Kind = K::Combo, .Name = "cbFOREST_COVER_ID", .Field = "FOREST_COVER_ID",
         .Caption = "Наличие лесопосадок на участке:", .Ref = refkind::Forest, .Dash = true},
        {.Kind = K::Heading, .Name = "laRoad", .Field = "SG_ROAD", .Caption = "Дорожные условия "},
        {.Kind = K::Integer, .Name = "edREMOTE_HIGHWAY", .Field = "REMOTE_HIGHWAY",
         .Caption = "Удаленность участка от автотрассы:", .Flags = nn, .Unit = "м"},
        {.Kind = K::Combo, .Name = "cbroad_covering_id", .Field = "ROAD_COVERING_ID",
         .Caption = "Покрытие подъездной дороги:", .Ref = refkind::RoadSurface, .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbroad_state_id", .Field = "ROAD_STATE_ID", .Caption = "Состояние покрытия дорог:",
         .Ref = refkind::RoadCondition, .Dash = true},
        {.Kind = K::Combo, .Name = "cbROAD_WINTER_ID", .Field = "ROAD_WINTER_ID",
         .Caption = "Возможность проезда зимой:", .Ref = refkind::WinterAccess, .Dash = true, .Flags = shown},
        {.Kind = K::Heading, .Name = "laSettlement", .Field = "SG_SETTLEMENT", .Caption = "Территория поселения "},
        {.Kind = K::Combo, .Name = "cbSETTLEMENT_TYPE_ID", .Field = "SETTLEMENT_TYPE_ID",
         .Caption = "Вид территории поселения:", .Ref = refkind::SettlementType, .Dash = true, .Flags = shown},
    };
    // After this insert the form's own rows are complete. Only the offer frames remain to be
    // appended.
    rows.insert(rows.end(), tail.begin(), tail.end());
    // The finished list is passed by move, so WithOfferFrames receives it without a copy.
    return TEditFormOffer::WithOfferFrames(std::move(rows));
}

// The rules are evaluated in list order. The location refresh runs before the resort captions, and
// the frame refresh comes last.
std::vector<TControlRule> landRules() {
    using namespace when;
    using E = TRuleEffect;
    // The sale condition is built once and shared by the urgent-sale check and the mortgage check.
    const TRuleCondition sale = Ticked("ckActive_Sale");
    return {
        {.Controls = {"ckUrgent_Sale", "ckMORTGAGE"}, .When = sale},
        {.Controls = {"ckUrgent_Rent"}, .When = Ticked("ckActive_Rent")},
        {.Controls = {"acWithdraw"}, .When = !Ticked("ckActive_Not")},
        offerparts::RentUntilRule(),
        {.Effect = E::Run,
         .Run =
             [](TEditFormKind& form) {
                 // The cast holds because TfmEditLand, which uses these rules, derives from
                 // TEditFormOffer. Location may be null, so the frame is refreshed only when it
                 // exists.
                 if (TEditFrameEstate* location = static_cast<TEditFormOffer&>(form).Location)
                     location->UpdateControls();
             }},
        {.Controls = {"laROOM_COUNT"}, .When = Resort(), .Effect = E::Caption, .TextOn = "Число спален:",
         .TextOff = "Число жилых комнат:"},
        {.Controls = {"laSQUARE_LIVING"}, .When = Resort(), .Effect = E::Caption, .TextOn = "Площадь комнат:",
         .TextOff = "Площадь жилая:"},
        {.Controls = {"laSQUARE_KITCHEN"}, .When = Resort(), .Effect = E::Caption, .TextOn = "Площадь гостиной:",
         .TextOff = "Площадь кухни:"},
        offerparts::ElectroRule(),
        {.Controls = {"ckSEASCAPE"}, .When = Resort(), .Effect = E::EnableRow},
        {.Effect = E::Run, .Run = [](TEditFormKind& form) { static_cast<TEditFormOffer&>(form).RefreshOfferFrames(); }},
    };
}

} // namespace

// The base receives DC_LAND and a KindSource built from the table name LAND and the note procedure
// GET_LAND_NOTE.
TfmEditLand::TfmEditLand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId)
    : TEditFormOffer(manager, takeOver, sourceByte, id, cloneSourceId, DC_LAND,
                     KindSource(QStringLiteral("LAND"), QStringLiteral("GET_LAND_NOTE"),
                                QStringLiteral("LAND"))) {
    // Offers list single-valued place ids and one value per measure (SQUARE_GROUND, PRICE_FULL),
    // where demands use _IDS lists and _MIN/_MAX pairs.
    MatchRelevantFields = {"ACTIVE_SALE", "ACTIVE_RENT",  "REGION_ID",     "SUBREGION_ID", "CITY_ID",
                           "LOCATION_ID", "DISTRICT_ID",  "METRO_ID",      "STREET_ID",    "LAND_TYPE_ID",
                           "SQUARE_GROUND", "STATE_ID",   "PRICE_FULL",    "RENT_FULL"};
}

// The rows are produced by landRows and returned by reference.
const std::vector<TKindRow>& TfmEditLand::Rows() const {
    return BuiltOnce<landRows>();
}

// The rules are produced by landRules and returned by reference.
const std::vector<TControlRule>& TfmEditLand::Rules() const {
    return BuiltOnce<landRules>();
}

// The base builds every frame, and this override only changes the caption on the photo frame.
TEditFrame* TfmEditLand::MakeFrame(const TKindRow& row) {
    TEditFrame* frame = TEditFormOffer::MakeFrame(row);
    // Checking frame first matters. If both the new frame and Photo were null, they would compare
    // equal and laPlans would be reached through a null pointer.
    if (frame && frame == Photo)
        Photo->laPlans->setText(QStringLiteral("Планы участка "));
    return frame;
}

// The base runs first so the controls exist before handlers are attached to them.
void TfmEditLand::KindFormMade() {
    TEditFormOffer::KindFormMade();
    // Clicking either check, or changing the status combo, calls DefaultChange, which reruns
    // UpdateControls.
    for (const char* name : {"ckElectro_Not", "ckWATER_BASIN"})
        SetControlHandler(Control(QLatin1String(name)), TControlEventKind::Click, [this](QObject*) { DefaultChange(); });
    SetControlHandler(Control(QStringLiteral("cbSTATUS_ID")), TControlEventKind::Change,
                      [this](QObject*) { DefaultChange(); });
    // Filled when the area or the unit changes, not when the record is loaded.
    offerparts::WatchPlotArea(*this);
}

// The publish flag is ignored, and the result is always true. This step only adjusts flags and
// never blocks the save.
bool TfmEditLand::KindValidate(bool) {
    // This call comes first, so the area-versus-unit check runs on every validation whatever the
    // land type.
    offerparts::RequireUnitWithArea(*this);
    // IdIs builds a condition, and it is evaluated at once against this form.
    const bool withHouse = when::IdIs(QStringLiteral("tvLand_Type_Id"), kLandWithHouse)(*this);
    for (const char* name : {"edSQUARE_HOUSE", "edBUILDING_FLOOR"})
        if (TDVControl* c = Binding(QLatin1String(name))) {
            // The flag is cleared before it may be added back. Without the clearing, switching
            // away from the dwelling type would leave both warnings in place. Example: picking
            // kLandWithHouse adds the flag, and picking another type then removes it.
            c->ExcludeFlags(dcfWarnIfEmpty);
            if (withHouse)
                c->IncludeFlags(dcfWarnIfEmpty);
        }
    // Always true, even when the dwelling fields are empty. Their flag only warns.
    return true;
}

// Every event hooked up in KindFormMade lands here.
void TfmEditLand::DefaultChange() {
    UpdateControls();
}

// This shows the plot area converted into the other units.
void TfmEditLand::edSQUARE_GROUNDChange() {
    offerparts::ShowPlotAreaInOtherUnits(*this);
}

// The factory receives cloneSourceId before id and hands them to the constructor in the
// constructor's order.
TEditFormBase* CreateEditLandForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                  qint64 id) {
    return TEditFormObject::Create<TfmEditLand>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
