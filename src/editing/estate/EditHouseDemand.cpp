/*
 * Builds the house demand editor on top of the demand base. The constructor fixes the data class
 * and the fields that count for matching. Rows and Rules each build one static list: the shared
 * deal rows or rules come first, then the house entries. Rows describe each control by kind, name,
 * bound field, caption, reference and flags. Rules tie captions and enabled rows to the Resort()
 * condition. ValidateWishes switches the plot unit's required flag on or off according to the plot
 * range.
 */
#include "editing/estate/EditHouseDemand.h"

#include "core/base/ReferenceIds.h"

// The base receives DC_HOUSE_DEMAND along with the form manager, the take-over switch, the source
// byte and both ids, in the order given.
TfmEditHouseDemand::TfmEditHouseDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                                       qint64 cloneSourceId)
    : TEditFormDemand(manager, takeOver, sourceByte, id, cloneSourceId, DC_HOUSE_DEMAND) {
    // Ranges appear here as _MIN/_MAX pairs and multi-choice places as _IDS lists. An offer form
    // such as the land editor lists single values (SUBREGION_ID, PRICE_FULL) instead. SLEEPS, the
    // plot unit and the utilities are left out of this list even though Rows binds them.
    MatchRelevantFields = {"ACTIVE_SALE", "ACTIVE_RENT", "REGION_ID", "SUBREGION_IDS", "CITY_ID",
                           "LOCATION_IDS", "DISTRICT_IDS", "METRO_IDS", "STREET_IDS", "HOUSE_TYPE_IDS",
                           "ROOM_COUNT_MIN", "ROOM_COUNT_MAX", "SQUARE_HOUSE_MIN", "SQUARE_HOUSE_MAX",
                           "SQUARE_LIVING_MIN", "SQUARE_LIVING_MAX", "STATE_ID", "PRICE_FULL_MIN",
                           "PRICE_FULL_MAX", "RENT_FULL_MIN", "RENT_FULL_MAX"};
}

// Each control of the form appears once in this list, in the order it is laid out. SameLine puts
// an entry on the row of the entry before it, and Unbound labels carry no field.
const std::vector<TKindRow>& TfmEditHouseDemand::Rows() const {
    using K = TRowKind;
    // The function-local static is initialised on the first call, and C++ makes that
    // initialisation thread-safe. Every house demand form then shares the same vector. The lambda
    // captures nothing, so the rows cannot depend on one form's state.
    static const std::vector<TKindRow> rows = [] {
        // DealRows() is copied first, so the deal entries precede the house types, location and
        // sizes. Everything appended below goes after them.
        std::vector<TKindRow> r = DealRows();
        // clang-format off
        r.insert(r.end(), {
            {.Kind = K::CheckTree, .Name = "tvHouse_Type_Ids", .Field = "HOUSE_TYPE_IDS", .Caption = "Тип дома:", .Ref = refkind::HouseType, .Flags = KF::Ask | KF::Shown, .LabelName = "laHouse_Type_Ids"},
            LocationRow(true),
            {.Kind = K::Group, .Name = "gbSize", .Caption = "Размеры дома и участка"},
            {.Kind = K::Label, .Name = "laROOM_COUNT", .Caption = "Число жилых комнат:", .Flags = KF::Unbound},
            {.Kind = K::Integer, .Name = "edROOM_COUNT_MIN", .Field = "ROOM_COUNT_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Integer, .Name = "edROOM_COUNT_MAX", .Field = "ROOM_COUNT_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Label, .Name = "laSLEEPS", .Caption = "Число спальных мест:", .Flags = KF::Unbound},
            {.Kind = K::Integer, .Name = "edSLEEPS_MIN", .Field = "SLEEPS_MIN", .Caption = "от", .Flags = KF::SameLine | KF::Clear | KF::NonNegative | KF::Shown, .Message = "Число спальных мест: %1", .LabelName = "laSLEEPS_MIN"},
            {.Kind = K::Integer, .Name = "edSLEEPS_MAX", .Field = "SLEEPS_MAX", .Caption = "до", .Flags = KF::SameLine | KF::Clear | KF::NonNegative | KF::Shown, .Message = "Число спальных мест: %1", .LabelName = "laSLEEPS_MAX"},
            {.Kind = K::Heading, .Name = "laSquare", .Field = "SG_SQUARE", .Caption = "Площадь ", .Flags = KF::Shown},
            {.Kind = K::Label, .Name = "laSQUARE_HOUSE", .Caption = "Общая:", .Flags = KF::Unbound},
            {.Kind = K::Decimal, .Name = "edSQUARE_HOUSE_MIN", .Field = "SQUARE_HOUSE_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Decimal, .Name = "edSQUARE_HOUSE_MAX", .Field = "SQUARE_HOUSE_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Label, .Name = "laSQUARE_LIVING", .Caption = "Жилых комнат:", .Flags = KF::Unbound},
            {.Kind = K::Decimal, .Name = "edSQUARE_LIVING_MIN", .Field = "SQUARE_LIVING_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Decimal, .Name = "edSQUARE_LIVING_MAX", .Field = "SQUARE_LIVING_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Heading, .Name = "laGround", .Field = "SG_GROUND", .Caption = "Земельный участок ", .Flags = KF::Shown},
            {.Kind = K::Label, .Name = "laSquare_Ground", .Caption = "Площадь:", .Flags = KF::Unbound},
            {.Kind = K::Decimal, .Name = "edSQUARE_GROUND_MIN", .Field = "SQUARE_GROUND_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Decimal, .Name = "edSQUARE_GROUND_MAX", .Field = "SQUARE_GROUND_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Combo, .Name = "cbSQUARE_GROUND_UNIT_ID", .Field = "SQUARE_GROUND_UNIT_ID", .Flags = KF::SameLine | KF::Shown, .Message = "Единица площади", .Fill = &TReferenceStrings::FillSquareUnits},
            {.Kind = K::Group, .Name = "gbBuildings", .Caption = "Постройки"},
            {.Kind = K::Combo, .Name = "cbBATH_HOUSE_WANT_ID", .Field = "BATH_HOUSE_WANT_ID", .Caption = "Баня:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbSWIMMING_POOL_WANT_ID", .Field = "SWIMMING_POOL_WANT_ID", .Caption = "Бассейн:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbGARAGE_WANT_ID", .Field = "GARAGE_WANT_ID", .Caption = "Гараж:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Integer, .Name = "edCAR_PARK_COUNT", .Field = "CAR_PARK_COUNT", .Caption = "Количество мест под автомобили не менее:", .Flags = KF::NonNegative},
            {.Kind = K::Combo, .Name = "cbTERRACE_WANT_ID", .Field = "TERRACE_WANT_ID", .Caption = "Терасса:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Group, .Name = "gbTechnicalCharacteristics", .Caption = "Технические характеристики"},
            {.Kind = K::Heading, .Name = "laCommunications", .Field = "SG_COMMUNICATIONS", .Caption = "Наличие коммуникаций ", .Flags = KF::SubNode},
            {.Kind = K::Combo, .Name = "cbPHONE_WANT_ID", .Field = "PHONE_WANT_ID", .Caption = "Телефон:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::CheckList, .Name = "cbStove_ids", .Field = "STOVE_IDS", .Caption = "Кухонная плита:", .Ref = refkind::Stove, .Dash = true},
            {.Kind = K::Combo, .Name = "cbCABLE_TV_WANT_ID", .Field = "CABLE_TV_WANT_ID", .Caption = "Кабельное ТВ:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbSATELLITE_TV_WANT_ID", .Field = "SATELLITE_TV_WANT_ID", .Caption = "Спутниковое ТВ:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbINTERNET_WANT_ID", .Field = "INTERNET_WANT_ID", .Caption = "Интернет:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbGAS_WANT_ID", .Field = "GAS_WANT_ID", .Caption = "Газопровод:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbSIGNALIZING_WANT_ID", .Field = "SIGNALIZING_WANT_ID", .Caption = "Охранная сигнализация:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbFIRE_PREVENTION_WANT_ID", .Field = "FIRE_PREVENTION_WANT_ID", .Caption = "Противопожарная сигнализация:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbTOILET_WANT_ID", .Field = "TOILET_WANT_ID", .Caption = "Санузел в доме:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Label, .Name = "laElectro", .Caption = "Электроснабжение:", .Flags = KF::Unbound},
            {.Kind = K::Label, .Name = "laElectro_Voltage", .Caption = "Напряжение:", .Flags = KF::SameLine | KF::Unbound},
            {.Kind = K::Radio, .Name = "rbElectro_Voltage_1", .Field = "ELECTRO_VOLTAGE", .Caption = "220", .Flags = KF::SameLine},
            {.Kind = K::Radio, .Name = "rbElectro_Voltage_2", .Caption = "380", .Flags = KF::Unbound | KF::SameLine, .Unit = "В"},
            {.Kind = K::Decimal, .Name = "edElectro_Power", .Field = "ELECTRO_POWER", .Caption = "Мощность не менее:", .Flags = KF::NonNegative, .Unit = "кВт"},
            {.Kind = K::CheckList, .Name = "cbHEAT_IDS", .Field = "HEAT_IDS", .Caption = "Теплоснабжение:", .Ref = refkind::HouseHeating, .Dash = true},
            {.Kind = K::CheckList, .Name = "cbWATER_IDS", .Field = "WATER_IDS", .Caption = "Водоснабжение:", .Ref = refkind::Water, .Dash = true},
            {.Kind = K::CheckList, .Name = "cbSEWERAGE_IDS", .Field = "SEWERAGE_IDS", .Caption = "Канализация:", .Ref = refkind::HouseSewerage, .Dash = true},
            {.Kind = K::Heading, .Name = "laObjectState", .Field = "SG_OBJECT_STATE", .Caption = "Состояние объекта ", .Flags = KF::SubNode},
            {.Kind = K::Combo, .Name = "cbState_Id", .Field = "STATE_ID", .Caption = "Состояние: не менее чем:", .Ref = refkind::Condition, .Dash = true},
            {.Kind = K::Group, .Name = "gbPlacing", .Caption = "Обстановка, расположение"},
            {.Kind = K::Combo, .Name = "cbSEASCAPE_WANT_ID", .Field = "SEASCAPE_WANT_ID", .Caption = "Вид на море:", .Ref = refkind::Requirement, .Dash = true, .Flags = KF::Clear},
        });
        // clang-format on
        return WithDemandFrames(std::move(r));
    }();
    // A reference to the static is returned, so callers may hold it for the life of the program
    // without copying.
    return rows;
}

// The rules follow the same pattern as Rows: built once on first call and shared by all instances.
const std::vector<TControlRule>& TfmEditHouseDemand::Rules() const {
    using namespace when;
    static const std::vector<TControlRule> rules = [] {
        // The deal rules run ahead of the house rules, so the house rules see whatever the deal
        // rules have already set.
        std::vector<TControlRule> r = DealRules();
        // UpdateLocation() is placed first and UpdateOtherFrames() last, with the Resort()-driven
        // captions and enabled rows between them. Each Caption rule sets its label to TextOn or
        // TextOff depending on Resort(). The bedroom and room-area wording therefore follows the
        // city choice.
        r.insert(r.end(),
                 {
                     UpdateLocation(),
                     {.Controls = {"laROOM_COUNT"},
                      .When = Resort(),
                      .Effect = TRuleEffect::Caption,
                      .TextOn = "Число спален:",
                      .TextOff = "Число жилых комнат:"},
                     {.Controls = {"edSLEEPS_MIN", "edSLEEPS_MAX"},
                      .When = Resort(),
                      .Effect = TRuleEffect::EnableRow},
                     {.Controls = {"laSQUARE_LIVING"},
                      .When = Resort(),
                      .Effect = TRuleEffect::Caption,
                      .TextOn = "Комнаты:",
                      .TextOff = "Жилых комнат:"},
                     {.Controls = {"cbSEASCAPE_WANT_ID"}, .When = Resort(), .Effect = TRuleEffect::EnableRow},
                     UpdateOtherFrames(),
                 });
        // The copy holding deal rules plus house rules becomes the static list.
        return r;
    }();
    return rules;
}

// The flag is recomputed each time this runs, so clearing both bounds also drops the requirement.
// Example: with edSQUARE_GROUND_MIN at 10 and MAX empty, AllEmpty is false and
// cbSQUARE_GROUND_UNIT_ID gets dcfRequired. If the agent later empties MIN, the flag is removed
// again.
void TfmEditHouseDemand::ValidateWishes() {
    // A plot range needs its unit ("Единица площади" among the missing fields); none, none.
    SetBindingFlag(QStringLiteral("cbSQUARE_GROUND_UNIT_ID"), dcfRequired,
                   !AllEmpty({"edSQUARE_GROUND_MIN", "edSQUARE_GROUND_MAX"}));
}

// This factory takes cloneSourceId before id. It passes them on to the constructor in the
// constructor's own order, id first.
TEditFormBase* CreateEditHouseDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                         qint64 cloneSourceId, qint64 id) {
    // The form is built through TEditFormObject::Create, which is given the manager's address
    // rather than the reference.
    return TEditFormObject::Create<TfmEditHouseDemand>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
