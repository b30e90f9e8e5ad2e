/*
 * Builds the land demand editor on top of the demand base. The constructor fixes the data class
 * and the fields that count for matching. Rows and Rules each build a static list once: the shared
 * deal rows and rules come first, then the land entries, with the demand frames appended to the
 * rows. ValidateWishes sets one of two flags on the plot area according to whether the agent
 * entered any bound.
 */
#include "editing/estate/EditLandDemand.h"

#include "core/base/ReferenceIds.h"

// The base receives DC_LAND_DEMAND in addition to the arguments passed through unchanged.
TfmEditLandDemand::TfmEditLandDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                                     qint64 cloneSourceId)
    : TEditFormDemand(manager, takeOver, sourceByte, id, cloneSourceId, DC_LAND_DEMAND) {
    // Of the sizes, only the plot area range counts toward matching. Buildings, utilities and
    // roads are bound in Rows but not listed here.
    MatchRelevantFields = {"ACTIVE_SALE", "ACTIVE_RENT", "REGION_ID", "SUBREGION_IDS", "CITY_ID",
                           "LOCATION_IDS", "DISTRICT_IDS", "METRO_IDS", "STREET_IDS", "LAND_TYPE_IDS",
                           "SQUARE_GROUND_MIN", "SQUARE_GROUND_MAX", "STATE_ID", "PRICE_FULL_MIN",
                           "PRICE_FULL_MAX", "RENT_FULL_MIN", "RENT_FULL_MAX"};
}

// The entries follow one another in display order. SameLine places a bound, a unit or a radio on
// the row of the entry before it.
const std::vector<TKindRow>& TfmEditLandDemand::Rows() const {
    using K = TRowKind;
    // The list is built on the first call and shared by every land demand form. The lambda has no
    // captures, so the rows cannot depend on a single form.
    static const std::vector<TKindRow> rows = [] {
        // Copying DealRows() first puts the deal entries ahead of the land types, location and
        // size.
        std::vector<TKindRow> r = DealRows();
        // clang-format off
        r.insert(r.end(), {
            {.Kind = K::CheckTree, .Name = "tvLand_Type_Ids", .Field = "LAND_TYPE_IDS", .Caption = "Тип участка:", .Ref = refkind::PlotType, .Flags = KF::Ask | KF::Shown, .LabelName = "laLand_Type_Ids"},
            LocationFields(),
            {.Kind = K::Group, .Name = "gbSize", .Caption = "Размеры"},
            {.Kind = K::Label, .Name = "laSquare_Ground", .Caption = "Площадь:", .Flags = KF::Unbound},
            {.Kind = K::Decimal, .Name = "edSQUARE_GROUND_MIN", .Field = "SQUARE_GROUND_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Message = "Площадь"},
            {.Kind = K::Decimal, .Name = "edSQUARE_GROUND_MAX", .Field = "SQUARE_GROUND_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Combo, .Name = "cbSQUARE_GROUND_UNIT_ID", .Field = "SQUARE_GROUND_UNIT_ID", .Flags = KF::SameLine | KF::Shown, .Message = "Единица площади", .Fill = &TReferenceStrings::FillSquareUnits},
            LocationRow(false),
            {.Kind = K::Group, .Name = "gbBuildings", .Caption = "Постройки"},
            {.Kind = K::CheckTree, .Name = "tvLIVING_BUILDING_IDS", .Field = "LIVING_BUILDING_IDS", .Caption = "Жилые постройки:", .Ref = refkind::PlotBuilding, .Dash = true, .Flags = KF::Shown},
            {.Kind = K::Combo, .Name = "cbHeat_Want_Id", .Field = "HEAT_WANT_ID", .Caption = "Отопление:", .Ref = refkind::Requirement, .Dash = true, .Flags = KF::Shown},
            {.Kind = K::Combo, .Name = "cbState_Id", .Field = "STATE_ID", .Caption = "Состояние: не менее чем:", .Ref = refkind::Condition, .Dash = true},
            {.Kind = K::Label, .Name = "laOutbuildings", .Caption = "Хозяйственные постройки:", .Flags = KF::Unbound},
            {.Kind = K::Check, .Name = "ckBATH_HOUSE", .Field = "BATH_HOUSE", .Caption = "Баня", .Flags = KF::SameLine},
            {.Kind = K::Check, .Name = "ckSWIMMING_POOL", .Field = "SWIMMING_POOL", .Caption = "Бассейн", .Flags = KF::SameLine},
            {.Kind = K::Check, .Name = "ckGARAGE", .Field = "GARAGE", .Caption = "Гараж", .Flags = KF::SameLine},
            {.Kind = K::Group, .Name = "gbTechnicalCharacteristics", .Caption = "Технические характеристики"},
            {.Kind = K::Label, .Name = "laElectro", .Caption = "Электроснабжение:", .Flags = KF::Unbound},
            {.Kind = K::Label, .Name = "laElectro_Voltage", .Caption = "Напряжение:", .Flags = KF::SameLine | KF::Unbound},
            {.Kind = K::Radio, .Name = "rbElectro_Voltage_1", .Field = "ELECTRO_VOLTAGE", .Caption = "220", .Flags = KF::SameLine | KF::Shown},
            {.Kind = K::Radio, .Name = "rbElectro_Voltage_2", .Caption = "380", .Flags = KF::Unbound | KF::SameLine, .Unit = "В"},
            {.Kind = K::Decimal, .Name = "edElectro_Power", .Field = "ELECTRO_POWER", .Caption = "Мощность не менее:", .Flags = KF::NonNegative | KF::Shown, .Unit = "кВт"},
            {.Kind = K::Combo, .Name = "cbWATER_WANT_ID", .Field = "WATER_WANT_ID", .Caption = "Водоснабжение:", .Ref = refkind::Requirement, .Dash = true, .Flags = KF::Shown},
            {.Kind = K::Group, .Name = "gbPlacing", .Caption = "Обстановка, расположение"},
            {.Kind = K::Combo, .Name = "cbSEASCAPE_WANT_ID", .Field = "SEASCAPE_WANT_ID", .Caption = "Вид на море:", .Ref = refkind::Requirement, .Dash = true, .Flags = KF::Clear | KF::Shown},
            {.Kind = K::Heading, .Name = "laRoad", .Field = "SG_ROAD", .Caption = "Дорожные условия "},
            {.Kind = K::Integer, .Name = "edREMOTE_HIGHWAY", .Field = "REMOTE_HIGHWAY", .Caption = "Удаленность участка от автотрассы не более:", .Flags = KF::NonNegative, .Unit = "м"},
            {.Kind = K::CheckList, .Name = "cbROAD_COVERING_IDS", .Field = "ROAD_COVERING_IDS", .Caption = "Покрытие подъездной дороги:", .Ref = refkind::RoadSurface, .Dash = true},
            {.Kind = K::Combo, .Name = "cbROAD_WINTER_WANT_ID", .Field = "ROAD_WINTER_WANT_ID", .Caption = "Возможность проезда зимой:", .Ref = refkind::Requirement, .Dash = true, .Flags = KF::Shown},
            {.Kind = K::Heading, .Name = "laSettlement", .Field = "SG_SETTLEMENT", .Caption = "Территория поселения "},
            {.Kind = K::CheckList, .Name = "cbSETTLEMENT_TYPE_IDS", .Field = "SETTLEMENT_TYPE_IDS", .Caption = "Вид территории поселения:", .Ref = refkind::SettlementType, .Dash = true},
        });
        // clang-format on
        return WithDemandFrames(std::move(r));
    }();
    // The returned reference points at the static, so it stays valid after the call.
    return rows;
}

// The rules are built once, like the rows, with the deal rules leading.
const std::vector<TControlRule>& TfmEditLandDemand::Rules() const {
    using namespace when;
    static const std::vector<TControlRule> rules = [] {
        std::vector<TControlRule> r = DealRules();
        // Between the location update and the frame update, the only land-specific rule enables
        // the sea view row when Resort() holds.
        r.insert(r.end(),
                 {
                     UpdateLocation(),
                     {.Controls = {"cbSEASCAPE_WANT_ID"}, .When = Resort(), .Effect = TRuleEffect::EnableRow},
                     UpdateOtherFrames(),
                 });
        return r;
    }();
    return rules;
}

// Both flags are recomputed on every run. Exactly one of them ends up set.
void TfmEditLandDemand::ValidateWishes() {
    // Without any bound the agent is asked about the area; with one its unit is required.
    const bool noArea = AllEmpty({"edSQUARE_GROUND_MIN", "edSQUARE_GROUND_MAX"});
    // Example: MIN and MAX both empty gives noArea true. The minimum field then warns when empty,
    // and the unit is not required.
    SetBindingFlag(QStringLiteral("edSQUARE_GROUND_MIN"), dcfWarnIfEmpty, noArea);
    // Example: MIN 6 with MAX empty gives noArea false. The minimum loses its warning, and
    // cbSQUARE_GROUND_UNIT_ID becomes required.
    SetBindingFlag(QStringLiteral("cbSQUARE_GROUND_UNIT_ID"), dcfRequired, !noArea);
}

// As with the other factories, the (cloneSourceId, id) order of this signature is swapped back to
// (id, cloneSourceId) for the constructor.
TEditFormBase* CreateEditLandDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                        qint64 cloneSourceId, qint64 id) {
    return TEditFormObject::Create<TfmEditLandDemand>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
