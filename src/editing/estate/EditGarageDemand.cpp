/*
 * Builds the garage demand editor on the demand base form. The constructor passes DC_GARAGE_DEMAND
 * to TEditFormDemand and fills MatchRelevantFields. Rows appends the garage rows to DealRows and
 * passes the result through WithDemandFrames. Rules appends the location and other-frame rules to
 * DealRules. Both tables live in function-local statics, so every editor of this kind shares one
 * copy, built on the first call and returned by reference. CreateEditGarageDemandForm is the
 * factory that hands the window manager a new editor.
 */
#include "editing/estate/EditGarageDemand.h"

#include "core/base/ReferenceIds.h"

TfmEditGarageDemand::TfmEditGarageDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                                         qint64 cloneSourceId)
    : TEditFormDemand(manager, takeOver, sourceByte, id, cloneSourceId, DC_GARAGE_DEMAND) {
    // Demand fields name lists and ranges rather than single values. Ids are plural, such as
    // SUBREGION_IDS and GARAGE_TYPE_IDS, and car count, price and rent come as MIN/MAX pairs. None
    // of the *_WANT_ID requirement fields or the electric fields are listed.
    MatchRelevantFields = {"ACTIVE_SALE", "ACTIVE_RENT", "REGION_ID", "SUBREGION_IDS", "CITY_ID",
                           "LOCATION_IDS", "DISTRICT_IDS", "METRO_IDS", "STREET_IDS", "GARAGE_TYPE_IDS",
                           "PLACING_TYPE_IDS", "SIZE_X", "SIZE_Y", "SIZE_Z", "SQUARE", "GATE_HEIGHT",
                           "GATE_WIDTH", "CAR_COUNT_MIN", "CAR_COUNT_MAX", "STATE_ID", "PRICE_FULL_MIN",
                           "PRICE_FULL_MAX", "RENT_FULL_MIN", "RENT_FULL_MAX"};
}

// Returns the editor's rows in the order they are listed: the common deal rows first, then garage
// kind and placing, the location, the size group, technical characteristics and surroundings, all
// passed through WithDemandFrames at the end.
const std::vector<TKindRow>& TfmEditGarageDemand::Rows() const {
    using K = TRowKind;
    // The lambda runs once, on the first call from any instance. C++ makes this static
    // initialisation thread-safe, and the returned reference stays valid for the program's life.
    static const std::vector<TKindRow> rows = [] {
        // Starts from a copy of DealRows so the shared deal rows stay unchanged. In the appended
        // rows only the 220 radio button carries ELECTRO_VOLTAGE; its 380 partner is marked
        // Unbound, so only the first button of the pair is bound to the field.
        std::vector<TKindRow> r = DealRows();
        // clang-format off
        r.insert(r.end(), {
            {.Kind = K::CheckTree, .Name = "tvGarage_Type_Ids", .Field = "GARAGE_TYPE_IDS", .Caption = "Вид гаража:", .Ref = refkind::GarageType, .Flags = KF::Ask | KF::Shown, .LabelName = "laGarage_Type_Ids"},
            {.Kind = K::CheckTree, .Name = "tvPlacing_Type_Ids", .Field = "PLACING_TYPE_IDS", .Caption = "Вид размещения:", .Ref = refkind::GaragePlacement, .Flags = KF::Shown},
            LocationRow(true),
            {.Kind = K::Group, .Name = "gbSize", .Caption = "Размеры"},
            {.Kind = K::Decimal, .Name = "edSIZE_X", .Field = "SIZE_X", .Caption = "Ширина (не менее):", .Flags = KF::NonNegative | KF::Shown, .Unit = "м"},
            {.Kind = K::Decimal, .Name = "edSIZE_Y", .Field = "SIZE_Y", .Caption = "Длина (не менее):", .Flags = KF::NonNegative | KF::Shown, .Unit = "м"},
            {.Kind = K::Decimal, .Name = "edSIZE_Z", .Field = "SIZE_Z", .Caption = "Высота (не менее):", .Flags = KF::NonNegative | KF::Shown, .Unit = "м"},
            {.Kind = K::Decimal, .Name = "edSQUARE", .Field = "SQUARE", .Caption = "Площадь (не менее):", .Flags = KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Label, .Name = "laGate", .Caption = "Размер ворот (не менее):", .Flags = KF::Unbound},
            {.Kind = K::Decimal, .Name = "edGate_Height", .Field = "GATE_HEIGHT", .Caption = "Высота:", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Decimal, .Name = "edGate_Width", .Field = "GATE_WIDTH", .Caption = "Ширина:", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Label, .Name = "laCAR_COUNT", .Caption = "Количество машиномест:", .Flags = KF::Unbound},
            {.Kind = K::Integer, .Name = "edCAR_COUNT_MIN", .Field = "CAR_COUNT_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Integer, .Name = "edCAR_COUNT_MAX", .Field = "CAR_COUNT_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Group, .Name = "gbTechnicalCharacteristics", .Caption = "Технические характеристики"},
            {.Kind = K::Combo, .Name = "cbCELLAR_WANT_ID", .Field = "CELLAR_WANT_ID", .Caption = "Наличие погреба:", .Ref = refkind::Requirement, .Dash = true, .Flags = KF::Shown},
            {.Kind = K::Combo, .Name = "cbREPAIR_PIT_WANT_ID", .Field = "REPAIR_PIT_WANT_ID", .Caption = "Наличие индивидуальной смотровой ямы:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Heading, .Name = "laCommunications", .Field = "SG_COMMUNICATIONS", .Caption = "Наличие коммуникаций ", .Flags = KF::SubNode},
            {.Kind = K::Label, .Name = "laElectro", .Caption = "Электроснабжение:", .Flags = KF::Unbound},
            {.Kind = K::Label, .Name = "laElectro_Voltage", .Caption = "Напряжение:", .Flags = KF::SameLine | KF::Unbound},
            {.Kind = K::Radio, .Name = "rbElectro_Voltage_1", .Field = "ELECTRO_VOLTAGE", .Caption = "220", .Flags = KF::SameLine | KF::Shown},
            {.Kind = K::Radio, .Name = "rbElectro_Voltage_2", .Caption = "380", .Flags = KF::Unbound | KF::SameLine, .Unit = "В"},
            {.Kind = K::Decimal, .Name = "edElectro_Power", .Field = "ELECTRO_POWER", .Caption = "Мощность не менее:", .Flags = KF::NonNegative | KF::Shown, .Unit = "кВт"},
            {.Kind = K::Combo, .Name = "cbHeat_WANT_Id", .Field = "HEAT_WANT_ID", .Caption = "Теплоснабжение:", .Ref = refkind::Requirement, .Dash = true, .Flags = KF::Shown},
            {.Kind = K::Combo, .Name = "cbVENTILATION_WANT_ID", .Field = "VENTILATION_WANT_ID", .Caption = "Вентиляция:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbSIGNALIZING_WANT_ID", .Field = "SIGNALIZING_WANT_ID", .Caption = "Охранная сигнализация:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbVIDEO_TRACKING_WANT_ID", .Field = "VIDEO_TRACKING_WANT_ID", .Caption = "Видеонаблюдение:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbFIRE_SIGNALIZING_WANT_ID", .Field = "FIRE_SIGNALIZING_WANT_ID", .Caption = "Противопожарная сигнализация:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbFIRE_PREVENTION_WANT_ID", .Field = "FIRE_PREVENTION_WANT_ID", .Caption = "Система пожаротушения:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Heading, .Name = "laObjectState", .Field = "SG_OBJECT_STATE", .Caption = "Состояние объекта ", .Flags = KF::SubNode},
            {.Kind = K::Combo, .Name = "cbState_Id", .Field = "STATE_ID", .Caption = "Состояние: не менее чем:", .Ref = refkind::Condition, .Dash = true},
            {.Kind = K::Group, .Name = "gbPlacing", .Caption = "Обстановка, расположение"},
            {.Kind = K::Combo, .Name = "cbTERRITORY_SECURITY_WANT_ID", .Field = "TERRITORY_SECURITY_WANT_ID", .Caption = "Охрана территории:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbPUBLIC_REPAIR_PIT_WANT_ID", .Field = "PUBLIC_REPAIR_PIT_WANT_ID", .Caption = "Общая смотровая яма:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbAUTO_SERVICE_WANT_ID", .Field = "AUTO_SERVICE_WANT_ID", .Caption = "Автосервис в кооперативе:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbAUTO_WASHING_WANT_ID", .Field = "AUTO_WASHING_WANT_ID", .Caption = "Автомойка в кооперативе:", .Ref = refkind::Requirement, .Dash = true},
        });
        // clang-format on
        return WithDemandFrames(std::move(r));
    }();
    return rows;
}

// Returns the control rules: the deal rules first, then UpdateLocation and UpdateOtherFrames. Like
// the rows, they are kept in a static that is built on the first call and shared by all instances.
const std::vector<TControlRule>& TfmEditGarageDemand::Rules() const {
    using namespace when;
    static const std::vector<TControlRule> rules = [] {
        // Copies DealRules so the appended rules belong to this kind's table alone.
        std::vector<TControlRule> r = DealRules();
        r.insert(r.end(), {
                              UpdateLocation(),
                              UpdateOtherFrames(),
                          });
        return r;
    }();
    return rules;
}

// The factory takes cloneSourceId before id, while the constructor takes id before cloneSourceId.
// Create gets them in the constructor's order, so callers must follow the factory's order.
TEditFormBase* CreateEditGarageDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                          qint64 cloneSourceId, qint64 id) {
    return TEditFormObject::Create<TfmEditGarageDemand>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
