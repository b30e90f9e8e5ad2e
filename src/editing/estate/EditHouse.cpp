/*
 * Defines the house offer editor. houseRows assembles the row table from local lists and shared
 * offerparts pieces, and houseRules builds the rules that enable rows, swap captions and run code
 * on the form; the class serves both through BuiltOnce. Once the widgets exist, KindFormMade
 * attaches click, change and key handlers, FillNavigator hooks the house type tree, and
 * KindAfterLoad syncs the house-part box with the loaded text. The house-part edit keeps to digits
 * and '/': edHOUSE_PARTKeyPress filters typed keys, and edHOUSE_PARTChange cleans pasted text, the
 * two linked by the m_pasted flag.
 */
#include "editing/estate/EditHouse.h"

#include "core/base/ReferenceIds.h"
#include "core/data/ReferenceStrings.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditFrame.h"
#include "editing/estate/OfferKindParts.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

#include <functional>

namespace {

// The house type that allows a share of a house.
constexpr qint64 kHousePartType = refid::HousePart;
// Name of the house-part text row. It is used to find both its widget, through Control, and its
// bound control, through Binding, so it must match that row's Name in houseRows.
const QString kHousePart = QStringLiteral("edHOUSE_PART");

using K = TRowKind;

// Assembles the rows in the order they are listed: offer type and house type, status rows,
// location, house sizes and areas, plot area rows, plot sizes, buildings, technical rows, the
// electric rows, then heating through surroundings, all wrapped by WithOfferFrames.
std::vector<TKindRow> houseRows() {
    // Short flag aliases that combine with |, so one row can carry, for example, shown | line |
    // nn.
    const quint16 shown = KF::Shown;
    const quint16 line = KF::SameLine;
    const quint16 nn = KF::NonNegative;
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
        {.Kind = K::OneChoiceTree, .Name = "tvHouse_Type_Id", .Field = "HOUSE_TYPE_ID", .Caption = "Тип дома:",
         .Ref = refkind::HouseType, .Flags = KF::Ask | shown},
        {.Kind = K::Check, .Name = "ckHOUSE_PART", .Caption = "Часть дома", .Flags = KF::Unbound},
        {.Kind = K::Text, .Name = "edHOUSE_PART", .Field = "HOUSE_PART", .Flags = KF::Clear | shown | line,
         .Message = "Часть дома"},
        {.Kind = K::Check, .Name = "ckActive_Not", .Field = "ACTIVE_NOT", .Caption = "Архив"},
    };
    // StatusRows returns a temporary vector that the range-for keeps alive for the loop. Moving
    // its rows out is harmless because nothing reads the vector afterwards.
    for (TKindRow& row : offerparts::StatusRows())
        rows.push_back(std::move(row));
    // The address binds its fields here, after the rent-until date.
    TKindRow location = TEditFormOffer::LocationRow();
    location.Flags |= KF::BindHere;
    rows.push_back(std::move(location));

    const std::vector<TKindRow> size{
        {.Kind = K::Group, .Name = "gbSize", .Caption = "Размеры дома и участка"},
        {.Kind = K::Integer, .Name = "edROOM_COUNT", .Field = "ROOM_COUNT", .Caption = "Число комнат:",
         .Flags = KF::Ask | nn | shown, .LabelName = "laRoom_Count"},
        {.Kind = K::Integer, .Name = "edSLEEPS", .Field = "SLEEPS", .Caption = "Число спальных мест:",
         .Flags = KF::Clear | nn | shown},
        {.Kind = K::Integer, .Name = "edBuilding_Floor", .Field = "BUILDING_FLOOR", .Caption = "Этажей в доме",
         .Flags = KF::Ask | nn | shown},
        {.Kind = K::Label, .Name = "laAdditional", .Caption = "Дополнительно:", .Flags = KF::Unbound},
        {.Kind = K::Check, .Name = "ckMANSARD", .Field = "MANSARD", .Caption = "Мансарда", .Flags = line},
        {.Kind = K::Check, .Name = "ckGROUND_FLOOR", .Field = "GROUND_FLOOR", .Caption = "Цокольный этаж",
         .Flags = line},
        {.Kind = K::Check, .Name = "ckCELLAR", .Field = "CELLAR", .Caption = "Подвал", .Flags = line},
        {.Kind = K::Heading, .Name = "laSQUARE", .Field = "SG_SQUARE", .Caption = "Площадь ", .Flags = shown},
        {.Kind = K::Decimal, .Name = "edSQUARE_HOUSE", .Field = "SQUARE_HOUSE", .Caption = "Общая:",
         .Flags = KF::Ask | nn | shown, .Message = "Площадь %1", .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_LIVING", .Field = "SQUARE_LIVING", .Caption = "Жилая:",
         .Flags = nn | shown, .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_KITCHEN", .Field = "SQUARE_KITCHEN", .Caption = "Кухня:",
         .Flags = nn | shown, .Unit = "кв.м."},
        {.Kind = K::Decimal, .Name = "edSQUARE_UTILITY", .Field = "SQUARE_UTILITY", .Caption = "Подсобных помещений:",
         .Flags = nn, .Unit = "кв.м."},
        {.Kind = K::Heading, .Name = "laHouseSize", .Field = "SG_HOUSE_SIZE", .Caption = "Размеры "},
        {.Kind = K::Decimal, .Name = "edSIZE_HOUSE_X", .Field = "SIZE_HOUSE_X", .Caption = "По периметру:", .Flags = nn},
        {.Kind = K::Decimal, .Name = "edSIZE_HOUSE_Y", .Field = "SIZE_HOUSE_Y", .Caption = "X", .Flags = nn | line,
         .Unit = "м"},
        {.Kind = K::Decimal, .Name = "edSIZE_HOUSE_Z", .Field = "SIZE_HOUSE_Z", .Caption = "Высота дома под крышу:",
         .Flags = nn, .Unit = "м"},
        {.Kind = K::Decimal, .Name = "edSIZE_HOUSE_Z_FULL", .Field = "SIZE_HOUSE_Z_FULL", .Caption = "Высота с крышей:",
         .Flags = nn, .Unit = "м"},
    };
    // size is const, so insert copies its rows rather than moving them.
    rows.insert(rows.end(), size.begin(), size.end());
    // The plot-area rows come from offerparts, with the same caption text passed for both
    // arguments. They sit between the house size rows and the ground perimeter rows.
    for (TKindRow& row : offerparts::PlotAreaRows(QStringLiteral("Земельный участок "),
                                                  QStringLiteral("Земельный участок ")))
        rows.push_back(std::move(row));

    const std::vector<TKindRow> rest{
        {.Kind = K::Decimal, .Name = "edSIZE_GROUND_X", .Field = "SIZE_GROUND_X", .Caption = "Периметр:", .Flags = nn},
        {.Kind = K::Decimal, .Name = "edSIZE_GROUND_Y", .Field = "SIZE_GROUND_Y", .Caption = "X", .Flags = nn | line,
         .Unit = "м"},

        {.Kind = K::Group, .Name = "gbBuildings", .Caption = "Постройки"},
        {.Kind = K::Combo, .Name = "cbBATH_HOUSE_ID", .Field = "BATH_HOUSE_ID", .Caption = "Баня:", .Ref = refkind::Bathhouse,
         .Dash = true},
        {.Kind = K::Combo, .Name = "cbSWIMMING_POOL_ID", .Field = "SWIMMING_POOL_ID", .Caption = "Бассейн:", .Ref = refkind::Pool,
         .Dash = true},
        {.Kind = K::Combo, .Name = "cbGARAGE_ID", .Field = "GARAGE_ID", .Caption = "Гараж:", .Ref = refkind::Garage, .Dash = true},
        {.Kind = K::Integer, .Name = "edCAR_PARK_COUNT", .Field = "CAR_PARK_COUNT",
         .Caption = "Количество мест под автомобили:", .Flags = nn},
        {.Kind = K::Memo, .Name = "mmOTHER_BUILDING", .Field = "OTHER_BUILDING", .Caption = "Прочие постройки:"},
        {.Kind = K::Heading, .Name = "laTerrace", .Field = "SG_TERRACE", .Caption = "Терраса "},
        {.Kind = K::Integer, .Name = "edTERRACE_COUNT", .Field = "TERRACE_COUNT", .Caption = "Число террас:", .Flags = nn},
        {.Kind = K::Decimal, .Name = "edTERRACE_SQUARE", .Field = "TERRACE_SQUARE", .Caption = "Площадь террас:",
         .Flags = nn | line, .Unit = "кв.м."},
        {.Kind = K::Combo, .Name = "cbTERRACE_ROOF_ID", .Field = "TERRACE_ROOF_ID", .Caption = "Крыша:", .Ref = refkind::TerraceRoof,
         .Dash = true},
        {.Kind = K::Combo, .Name = "cbTERRACE_FENCE_ID", .Field = "TERRACE_FENCE_ID", .Caption = "Ограждение:",
         .Ref = refkind::TerraceFence, .Dash = true},
        {.Kind = K::Combo, .Name = "cbTERRACE_FLOOR_ID", .Field = "TERRACE_FLOOR_ID", .Caption = "Уровни:", .Ref = refkind::TerraceFloor,
         .Dash = true},

        {.Kind = K::Group, .Name = "gbTechnicalCharacteristics", .Caption = "Технические характеристики"},
        {.Kind = K::Heading, .Name = "laCommunications", .Field = "SG_COMMUNICATIONS", .Caption = "Коммуникации ",
         .Flags = KF::SubNode},
        {.Kind = K::Check, .Name = "ckPHONE", .Field = "PHONE", .Caption = "Телефон"},
        {.Kind = K::Check, .Name = "ckCABLE_TV", .Field = "CABLE_TV", .Caption = "Кабельное ТВ", .Flags = line},
        {.Kind = K::Check, .Name = "ckSATELLITE_TV", .Field = "SATELLITE_TV", .Caption = "Спутниковое ТВ", .Flags = line},
        {.Kind = K::Check, .Name = "ckINTERNET", .Field = "INTERNET", .Caption = "Интернет", .Flags = line},
        {.Kind = K::Check, .Name = "ckGAS", .Field = "GAS", .Caption = "Газопровод"},
        {.Kind = K::Check, .Name = "ckSIGNALIZING", .Field = "SIGNALIZING", .Caption = "Охранная сигнализация",
         .Flags = line},
        {.Kind = K::Check, .Name = "ckFIRE_PREVENTION", .Field = "FIRE_PREVENTION",
         .Caption = "Противопожарная сигнализация", .Flags = line},
        {.Kind = K::CheckList, .Name = "cbStove_Ids", .Field = "STOVE_IDS", .Caption = "Кухонная плита:", .Ref = refkind::Stove,
         .Dash = true},
        {.Kind = K::Integer, .Name = "edTOILET_COUNT", .Field = "TOILET_COUNT", .Caption = "Количество санузлов в доме:",
         .Flags = KF::Ask | nn | shown},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    // The electric rows from offerparts go between the toilet count and the heating rows.
    for (TKindRow& row : offerparts::ElectroRows(false))
        rows.push_back(std::move(row));

    const std::vector<TKindRow> tail{
        {.Kind = K::CheckList, .Name = "cbHEAT_IDS", .Field = "HEAT_IDS", .Caption = "Теплоснабжение:", .Ref = refkind::HouseHeating,
         .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbWater_Id", .Field = "WATER_ID", .Caption = "Водоснабжение:", .Ref = refkind::HouseWaterSupply,
         .Dash = true, .Flags = shown},
        {.Kind = K::Combo, .Name = "cbSewerage_Id", .Field = "SEWERAGE_ID", .Caption = "Канализация:", .Ref = refkind::HouseSewerage,
         .Dash = true, .Flags = shown},
        {.Kind = K::Heading, .Name = "laConstructions", .Field = "SG_CONSTRUCTIONS", .Caption = "Конструкции строения ",
         .Flags = KF::SubNode},
        {.Kind = K::Combo, .Name = "cbMaterial_Wall_Id", .Field = "MATERIAL_WALL_ID",
         .Caption = "Материал наружных стен:", .Ref = refkind::WallMaterial, .Dash = true, .Flags = KF::Ask | shown},
        {.Kind = K::Combo, .Name = "cbMaterial_Ceiling_Id", .Field = "MATERIAL_CEILING_ID",
         .Caption = "Материал перекрытий:", .Ref = refkind::FloorSlabs, .Dash = true},
        {.Kind = K::Combo, .Name = "cbMaterial_Carrying_Id", .Field = "MATERIAL_CARRYING_ID",
         .Caption = "Материал несущих конструкций:", .Ref = refkind::BearingStructures, .Dash = true},
        {.Kind = K::Text, .Name = "edROOF_MATERIAL", .Field = "ROOF_MATERIAL", .Caption = "Материал кровли:"},
        {.Kind = K::Text, .Name = "edROOF_TYPE", .Field = "ROOF_TYPE", .Caption = "Тип кровли:"},
        {.Kind = K::Text, .Name = "edFOUNDATION", .Field = "FOUNDATION", .Caption = "Фундамент:"},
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
        {.Kind = K::Heading, .Name = "laFinish", .Field = "SG_FINISH", .Caption = "Отделка ", .Flags = KF::SubNode},
        {.Kind = K::CheckList, .Name = "cbFINISH_CEILING_IDS", .Field = "FINISH_CEILING_IDS", .Caption = "Потолки:",
         .Ref = refkind::Ceilings, .Dash = true},
        {.Kind = K::CheckList, .Name = "cbFINISH_PAUL_IDS", .Field = "FINISH_PAUL_IDS", .Caption = "Полы:", .Ref = refkind::Floors,
         .Dash = true},
        {.Kind = K::CheckList, .Name = "cbFINISH_PARTITION_IDS", .Field = "FINISH_PARTITION_IDS",
         .Caption = "Перегородки:", .Ref = refkind::Partitions, .Dash = true},
        {.Kind = K::Text, .Name = "edFacade", .Field = "FACADE", .Caption = "Фасад:"},
        {.Kind = K::Heading, .Name = "laObjectState", .Field = "SG_OBJECT_STATE", .Caption = "Состояние объекта ",
         .Flags = KF::SubNode},
        {.Kind = K::Combo, .Name = "cbState_Id", .Field = "STATE_ID", .Caption = "Состояние:", .Ref = refkind::Condition, .Dash = true},
        {.Kind = K::Integer, .Name = "edBuild_Year", .Field = "BUILD_YEAR", .Caption = "Год постройки:", .Flags = nn},
        {.Kind = K::Integer, .Name = "edWearout", .Field = "WEAROUT", .Caption = "Процент износа:", .Flags = nn | line},

        {.Kind = K::Group, .Name = "gbPlacing", .Caption = "Обстановка, расположение"},
        {.Kind = K::Check, .Name = "ckSEASCAPE", .Field = "SEASCAPE", .Caption = "Вид на море", .Flags = KF::Clear},
        {.Kind = K::Check, .Name = "ckWITH_FURNITURE", .Field = "WITH_FURNITURE", .Caption = "С мебелью"},
        {.Kind = K::Check, .Name = "ckGARDEN", .Field = "GARDEN", .Caption = "Посадки, огород на участке"},
        {.Kind = K::Check, .Name = "ckLANDSCAPE_DESIGN", .Field = "LANDSCAPE_DESIGN",
         .Caption = "Ландшафтный дизайн на участке"},
        {.Kind = K::Check, .Name = "ckIMPROVEMENT_TERRITORY", .Field = "IMPROVEMENT_TERRITORY",
         .Caption = "Прилегающая территория благоустроена"},
        {.Kind = K::Text, .Name = "edFENCE", .Field = "FENCE", .Caption = "Ограда:"},
        {.Kind = K::Combo, .Name = "cbGuest_Count", .Field = "GUEST_COUNT", .Caption = "Максимум гостей:",
         .Fill = &TReferenceStrings::FillGuestCounts},
        {.Kind = K::Check, .Name = "ckAllowed_Children", .Field = "ALLOWED_CHILDREN", .Caption = "Можно с детьми"},
        {.Kind = K::Check, .Name = "ckAllowed_Pets", .Field = "ALLOWED_PETS", .Caption = "Можно с животными",
         .Flags = line},
        {.Kind = K::Check, .Name = "ckAllowed_Smoking", .Field = "ALLOWED_SMOKING", .Caption = "Разрешено курить",
         .Flags = line},
        {.Kind = K::Heading, .Name = "laRoad", .Field = "SG_ROAD", .Caption = "Дорожные условия "},
        {.Kind = K::Combo, .Name = "cbroad_covering_id", .Field = "ROAD_COVERING_ID", .Caption = "Покрытие дорог:",
         .Ref = refkind::RoadSurface, .Dash = true},
        {.Kind = K::Combo, .Name = "cbroad_state_id", .Field = "ROAD_STATE_ID", .Caption = "Состояние покрытия дорог:",
         .Ref = refkind::RoadCondition, .Dash = true},
    };
    rows.insert(rows.end(), tail.begin(), tail.end());
    // The finished list is handed by value to WithOfferFrames, and its result is the table.
    return TEditFormOffer::WithOfferFrames(std::move(rows));
}

// The rules are returned in the order listed. Sale gates the urgent-sale, mortgage and exchange
// boxes, and rent gates urgent rent and the guest rows. Resort swaps captions and enables
// resort-only rows, and the Run rules call code on the form.
std::vector<TControlRule> houseRules() {
    using namespace when;
    using E = TRuleEffect;
    // Both conditions are built once here and reused by several rules below.
    const TRuleCondition sale = Ticked("ckActive_Sale");
    const TRuleCondition rent = Ticked("ckActive_Rent");
    return {
        {.Controls = {"ckUrgent_Sale", "ckMORTGAGE"}, .When = sale},
        {.Controls = {"ckUrgent_Rent"}, .When = rent},
        {.Controls = {"ckActive_Exchange"}, .When = sale},
        {.Controls = {"cbEXCHANGE_FOUND_ID", "laEXCHANGE_FOUND_ID"}, .When = EnabledTicked("ckActive_Exchange")},
        {.Controls = {"acWithdraw"}, .When = !Ticked("ckActive_Not")},
        {.Controls = {"ckHOUSE_PART"}, .When = IdIs("tvHouse_Type_Id", kHousePartType)},
        {.Controls = {"edHOUSE_PART"}, .When = EnabledTicked("ckHOUSE_PART")},
        // A share just allowed starts as a half.
        {.When = Enabled("edHOUSE_PART") && !HasText("edHOUSE_PART"),
         .Effect = E::Run,
         .Run =
             [](TEditFormKind& form) {
                 // Binding can return null, and then no default is set. The value '1/2' uses only
                 // digits and '/', the characters the key filter lets through. The rule fires only
                 // while the text is empty, so a value already there is kept.
                 if (TDVControl* part = form.Binding(kHousePart))
                     part->SetValue(QStringLiteral("1/2"));
             }},
        offerparts::RentUntilRule(),
        {.Effect = E::Run,
         .Run =
             [](TEditFormKind& form) {
                 // The cast relies on the rules being used by a form derived from TEditFormOffer,
                 // as TfmEditHouse is. Location may be null, and then no location frame is
                 // updated.
                 if (TEditFrameEstate* location = static_cast<TEditFormOffer&>(form).Location)
                     location->UpdateControls();
             }},
        {.Controls = {"laRoom_Count"}, .When = Resort(), .Effect = E::Caption, .TextOn = "Число спален:",
         .TextOff = "Число комнат:"},
        {.Controls = {"edSLEEPS", "laSLEEPS"}, .When = Resort(), .Effect = E::EnableRow},
        {.Controls = {"laSQUARE_LIVING"}, .When = Resort(), .Effect = E::Caption, .TextOn = "Комнаты:",
         .TextOff = "Жилая:"},
        {.Controls = {"laSQUARE_KITCHEN"}, .When = Resort(), .Effect = E::Caption, .TextOn = "Гостиная:",
         .TextOff = "Кухня:"},
        offerparts::ElectroRule(),
        {.Controls = {"ckSEASCAPE"}, .When = Resort(), .Effect = E::EnableRow},
        {.Controls = {"cbGuest_Count", "laGuest_Count"}, .When = rent, .Effect = E::EnableRow},
        {.Controls = {"ckAllowed_Children", "ckAllowed_Pets", "ckAllowed_Smoking"}, .When = rent,
         .Effect = E::EnableRow},
        {.Effect = E::Run, .Run = [](TEditFormKind& form) { static_cast<TEditFormOffer&>(form).RefreshOfferFrames(); }},
    };
}

// Accepts only '0' to '9' and '/'. For example, every character of "12/35" passes, while in "1/2a"
// the 'a' fails.
bool isPartChar(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'/';
}

// Hands the key presses of a control to a handler that may drop them.
class TKeyPressWatch : public QObject {
public:
    // The parent owns the watcher, so Qt deletes it with the parent. The handler is moved in and
    // kept for the watcher's life.
    TKeyPressWatch(QObject* parent, std::function<bool(QKeyEvent*)> handler)
        : QObject(parent), m_handler(std::move(handler)) {}
    // Only key presses reach the handler. When it returns false, the event is eaten by returning
    // true; otherwise it goes on to the base filter and the control. Other event types pass
    // untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && !m_handler(static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent*)> m_handler;
};

} // namespace

// The offer base gets DC_HOUSE and the kind source names. MatchRelevantFields lists single-value
// fields, such as PRICE_FULL and RENT_FULL, rather than min/max ranges.
TfmEditHouse::TfmEditHouse(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                           qint64 cloneSourceId)
    : TEditFormOffer(manager, takeOver, sourceByte, id, cloneSourceId, DC_HOUSE,
                     KindSource(QStringLiteral("House"), QStringLiteral("get_house_note"),
                                QStringLiteral("HOUSE"))) {
    MatchRelevantFields = {"ACTIVE_SALE",   "ACTIVE_RENT",  "ROOM_COUNT",    "REGION_ID", "SUBREGION_ID",
                           "CITY_ID",       "LOCATION_ID",  "DISTRICT_ID",   "METRO_ID",  "STREET_ID",
                           "HOUSE_TYPE_ID", "SQUARE_HOUSE", "SQUARE_LIVING", "STATE_ID",  "PRICE_FULL",
                           "RENT_FULL"};
}

// The result is a reference, so the table must be stored by BuiltOnce, which receives houseRows as
// a template argument instead of it being called here.
const std::vector<TKindRow>& TfmEditHouse::Rows() const {
    return BuiltOnce<houseRows>();
}

// Serves houseRules through BuiltOnce, the same way Rows serves houseRows.
const std::vector<TControlRule>& TfmEditHouse::Rules() const {
    return BuiltOnce<houseRules>();
}

// Runs the base setup first, then attaches handlers to the controls it finds. Clicking
// ckElectro_Not or ckHOUSE_PART, or changing cbSTATUS_ID, calls DefaultChange, so rules that
// depend on these controls are re-applied at once.
void TfmEditHouse::KindFormMade() {
    TEditFormOffer::KindFormMade();
    // Exchange follows the rule of sale and rent.
    if (auto* exchange = Control<QCheckBox>(QStringLiteral("ckActive_Exchange")))
        SetControlHandler(exchange, TControlEventKind::Click, [this, exchange](QObject*) { DealBoxClicked(exchange); });
    for (const char* name : {"ckElectro_Not", "ckHOUSE_PART"})
        SetControlHandler(Control(QLatin1String(name)), TControlEventKind::Click, [this](QObject*) { DefaultChange(); });
    SetControlHandler(Control(QStringLiteral("cbSTATUS_ID")), TControlEventKind::Change,
                      [this](QObject*) { DefaultChange(); });
    offerparts::WatchPlotArea(*this);
    // The house-part control gets two hooks: a Change handler that cleans text after a paste, and
    // a key filter that decides which key presses arrive. The filter's parent is the form, so the
    // filter lives as long as the form does.
    QWidget* part = Control(kHousePart);
    SetControlHandler(part, TControlEventKind::Change, [this](QObject*) { edHOUSE_PARTChange(); });
    part->installEventFilter(new TKeyPressWatch(this, [this](QKeyEvent* e) { return edHOUSE_PARTKeyPress(e); }));
    // The length limit of 10 applies only if the control is a QLineEdit; for any other widget the
    // cast yields null and no limit is set.
    if (auto* edit = qobject_cast<QLineEdit*>(part))
        edit->setMaxLength(10);
}

// After the base call, a callback is passed to the tree's ChainOnChecked. Choosing a type then
// calls UpdateControls, which re-applies the IdIs rule that enables ckHOUSE_PART only for
// kHousePartType. If the binding is missing or is not a TDVTreeView, dynamic_cast yields null and
// no hook is added.
void TfmEditHouse::FillNavigator() {
    TEditFormOffer::FillNavigator();
    // Bound now: a chosen house type runs the rules.
    if (auto* tree = dynamic_cast<TDVTreeView*>(Binding(QStringLiteral("tvHouse_Type_Id"))))
        tree->Param->ChainOnChecked([this](TTreeViewNode*) { tvHouse_Type_IdChecked(); });
}

// After a record loads, ticks ckHOUSE_PART exactly when HOUSE_PART has text. For example, "1/2"
// gives a ticked box, and an empty field gives an unticked one.
void TfmEditHouse::KindAfterLoad() {
    auto* box = Control<QCheckBox>(QStringLiteral("ckHOUSE_PART"));
    {
        // The blocker silences the box's signals for this scope only, so setting it from loaded
        // data does not reach handlers connected to those signals.
        const QSignalBlocker quiet(box);
        box->setChecked(!Control<QLineEdit>(kHousePart)->text().isEmpty());
    }
    // Refreshes the plot area shown in other units for the loaded value.
    edSQUARE_GROUNDChange();
}

// The publishToMultiListing flag is unused. RequireUnitWithArea receives the form, and the method
// returns true whatever that call does.
bool TfmEditHouse::KindValidate(bool) {
    offerparts::RequireUnitWithArea(*this);
    return true;
}

// The click and change handlers from KindFormMade end here, and all they do is re-run
// UpdateControls.
void TfmEditHouse::DefaultChange() {
    UpdateControls();
}

void TfmEditHouse::edSQUARE_GROUNDChange() {
    offerparts::ShowPlotAreaInOtherUnits(*this);
}

void TfmEditHouse::tvHouse_Type_IdChecked() {
    UpdateControls();
}

// Does nothing unless the key filter saw a paste. The flag is cleared before setText because
// setText can fire Change again, and that second pass must return at once. Only digits and '/' are
// kept, so pasting "1 / 3" leaves "1/3". setText runs only when a character was removed.
void TfmEditHouse::edHOUSE_PARTChange() {
    if (!m_pasted)
        return;
    m_pasted = false;
    auto* edit = Control<QLineEdit>(kHousePart);
    QString kept;
    for (const QChar c : edit->text())
        if (isPartChar(c))
            kept += c;
    if (kept != edit->text())
        edit->setText(kept);
}

// Returns true to let a key reach the edit and false to drop it, which is what TKeyPressWatch
// expects. A paste passes and sets m_pasted so that edHOUSE_PARTChange cleans the result. Copy,
// cut and the listed keys pass. A key whose text holds any character other than a digit or '/' is
// dropped: typing '3' or '/' goes through, but 'a' or a space does not.
bool TfmEditHouse::edHOUSE_PARTKeyPress(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        m_pasted = true;
        return true;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut))
        return true;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    // Keys that type nothing (arrows, Delete, Home) move or edit as usual.
    if (text.isEmpty())
        return true;
    // A lone newline in the key text passes, just as Return and Enter do.
    if (text == QLatin1String("\n"))
        return true;
    for (const QChar c : text)
        if (!isPartChar(c))
            return false;
    return true;
}

// Takes cloneSourceId before id, unlike the constructor, and passes them to Create in the
// constructor's order.
TEditFormBase* CreateEditHouseForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                   qint64 id) {
    return TEditFormObject::Create<TfmEditHouse>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
