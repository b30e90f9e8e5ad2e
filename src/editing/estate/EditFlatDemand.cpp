/*
 * Builds the flat-demand edit window on top of the shared demand window. Two static tables drive
 * it: Rows lists every control of the kind's wish groups in form order, and Rules says when each
 * control is enabled or re-captioned. The constructor names the fields whose change counts for
 * matching. KindFormMade wires the two pairs of mutually exclusive check boxes and the ckTogether
 * click. KindAfterLookups drops one parking entry once the reference lists are filled, and
 * ValidateWishes sets the room-count warning flag just before the frames validate.
 */
#include "editing/estate/EditFlatDemand.h"

#include "core/base/ReferenceIds.h"
#include "framework/edit/ControlEvents.h"

#include <QCheckBox>

namespace {

// The parking entry that a flat demand cannot wish for.
constexpr qint64 kParkingNotForDemands = refid::GarageCooperativeNearby;

} // namespace

// Passing DC_FLAT_DEMAND to the base picks the table and the note procedure through DemandSource,
// so the class here must match the table the listed fields live in.
TfmEditFlatDemand::TfmEditFlatDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                                     qint64 cloneSourceId)
    : TEditFormDemand(manager, takeOver, sourceByte, id, cloneSourceId, DC_FLAT_DEMAND) {
    // IsMatchRelevantChanged treats a save as relevant only when a modified binding's field is in
    // this list, or when the full location frame reports a change. For example, editing only
    // SLEEPS_MIN, HEIGHT_MAX or a want-combo such as PHONE_WANT_ID is not relevant. An empty list
    // would make every save relevant.
    MatchRelevantFields = {"ACTIVE_SALE", "ACTIVE_RENT", "NEW_BUILDING", "DELIVERY_QUARTER", "DELIVERY_YEAR",
                           "NOT_NEW_BUILDING", "ROOM_COUNT_1", "ROOM_COUNT_2", "ROOM_COUNT_3",
                           "ROOM_COUNT_4", "ROOM_COUNT_5", "IN_COMMUNAL", "NOT_IN_COMMUNAL", "REGION_ID",
                           "SUBREGION_IDS", "CITY_ID", "LOCATION_IDS", "DISTRICT_IDS", "METRO_IDS",
                           "STREET_IDS", "CORPUS", "FLAT_TYPE_IDS", "OBJECT_FLOOR", "OBJECT_FLOOR_LIMIT_ID",
                           "BUILDING_FLOOR_MIN", "BUILDING_FLOOR_MAX", "SQUARE_HOUSE_MIN",
                           "SQUARE_HOUSE_MAX", "SQUARE_LIVING_MIN", "SQUARE_LIVING_MAX",
                           "SQUARE_KITCHEN_MIN", "SQUARE_KITCHEN_MAX", "BALCONY_WANT_ID", "STATE_ID",
                           "PRICE_FULL_MIN", "PRICE_FULL_MAX", "RENT_FULL_MIN", "RENT_FULL_MAX"};
}

// Built once on first call as a function-local static, so all flat-demand windows share one table,
// and changes here reach every window. Order in the vector is the order of controls on the form.
// Label rows flagged Unbound carry no Field, and the Integer and Decimal rows after them hold the
// paired min and max values.
const std::vector<TKindRow>& TfmEditFlatDemand::Rows() const {
    using K = TRowKind;
    // An immediately invoked lambda lets the static be filled in several steps while still being
    // initialised once; C++ makes that first initialisation thread-safe.
    static const std::vector<TKindRow> rows = [] {
        // The deal group from DealRows comes first, so sale and rent stay at the top of every
        // demand. LocationRow(false) places the location frame as its own group after the communal
        // boxes, but its fields bind at the LocationFields row that follows the flat-type group.
        // WithDemandFrames then appends the shared frames after the kind's own groups.
        std::vector<TKindRow> r = DealRows();
        // clang-format off
        r.insert(r.end(), {
            {.Kind = K::Check, .Name = "ckNew_Building", .Field = "NEW_BUILDING", .Caption = "Только в новостройках", .Flags = KF::Shown},
            {.Kind = K::Label, .Name = "laDELIVERY", .Caption = "Срок сдачи до:", .Flags = KF::Unbound},
            {.Kind = K::Integer, .Name = "edDELIVERY_QUARTER", .Field = "DELIVERY_QUARTER", .Caption = "Квартал", .Flags = KF::SameLine | KF::Clear | KF::NonNegative | KF::Shown, .Message = "Срок сдачи до: %1", .LabelName = "laDELIVERY_QUARTER"},
            {.Kind = K::Integer, .Name = "edDELIVERY_YEAR", .Field = "DELIVERY_YEAR", .Caption = "Год", .Flags = KF::SameLine | KF::Clear | KF::NonNegative | KF::Shown, .Message = "Срок сдачи до: %1", .LabelName = "laDELIVERY_YEAR"},
            {.Kind = K::Check, .Name = "ckNot_New_Building", .Field = "NOT_NEW_BUILDING", .Caption = "Кроме новостроек", .Flags = KF::Shown},
            {.Kind = K::Check, .Name = "ckFOR_COMMERCE", .Field = "FOR_COMMERCE", .Caption = "Только под нежилое"},
            {.Kind = K::Group, .Name = "gbRoomCount", .Caption = "Число комнат"},
            {.Kind = K::Label, .Name = "laRoom_Count", .Caption = "Число комнат:", .Flags = KF::Unbound},
            {.Kind = K::Check, .Name = "ckROOM_COUNT_1", .Field = "ROOM_COUNT_1", .Caption = "1", .Flags = KF::SameLine | KF::Shown, .LabelName = "laRoom_Count"},
            {.Kind = K::Check, .Name = "ckROOM_COUNT_2", .Field = "ROOM_COUNT_2", .Caption = "2", .Flags = KF::SameLine | KF::Shown},
            {.Kind = K::Check, .Name = "ckROOM_COUNT_3", .Field = "ROOM_COUNT_3", .Caption = "3", .Flags = KF::SameLine | KF::Shown},
            {.Kind = K::Check, .Name = "ckROOM_COUNT_4", .Field = "ROOM_COUNT_4", .Caption = "4", .Flags = KF::SameLine | KF::Shown},
            {.Kind = K::Check, .Name = "ckROOM_COUNT_5", .Field = "ROOM_COUNT_5", .Caption = "5 и более", .Flags = KF::SameLine | KF::Shown},
            {.Kind = K::Label, .Name = "laSLEEPS", .Caption = "Число спальных мест:", .Flags = KF::Unbound},
            {.Kind = K::Integer, .Name = "edSLEEPS_MIN", .Field = "SLEEPS_MIN", .Caption = "от", .Flags = KF::SameLine | KF::Clear | KF::NonNegative | KF::Shown, .Message = "Число спальных мест: %1", .LabelName = "laSLEEPS_MIN"},
            {.Kind = K::Integer, .Name = "edSLEEPS_MAX", .Field = "SLEEPS_MAX", .Caption = "до", .Flags = KF::SameLine | KF::Clear | KF::NonNegative | KF::Shown, .Message = "Число спальных мест: %1", .LabelName = "laSLEEPS_MAX"},
            {.Kind = K::Check, .Name = "ckTogether", .Field = "TOGETHER", .Caption = "Рассматривать варианты совместной продажи нескольких квартир на одной площадке"},
            {.Kind = K::Check, .Name = "ckIN_COMMUNAL", .Field = "IN_COMMUNAL", .Caption = "Только комнаты в коммуналке"},
            {.Kind = K::Check, .Name = "ckNOT_IN_COMMUNAL", .Field = "NOT_IN_COMMUNAL", .Caption = "Кроме комнат в коммуналках"},
            LocationRow(false),
            {.Kind = K::Group, .Name = "gbFlatType", .Caption = "Тип квартиры (здания)"},
            {.Kind = K::CheckList, .Name = "cbFLAT_TYPE_IDS", .Field = "FLAT_TYPE_IDS", .Caption = "Тип квартиры:", .Ref = refkind::FlatType, .Dash = true, .Flags = KF::Shown, .LabelName = "laFLAT_TYPE_IDS"},
            {.Kind = K::CheckList, .Name = "cbPLANNING_IDS", .Field = "PLANNING_IDS", .Caption = "Планировка:", .Ref = refkind::Layout, .Dash = true, .LabelName = "laPLANNING_IDS"},
            {.Kind = K::CheckList, .Name = "cbBUILDING_MATERIAL_IDS", .Field = "BUILDING_MATERIAL_IDS", .Caption = "Материал строения:", .Ref = refkind::HouseMaterial, .Dash = true},
            LocationFields(),
            {.Kind = K::Group, .Name = "gbFloor", .Caption = "Этаж"},
            {.Kind = K::Combo, .Name = "cbOBJECT_FLOOR_LIMIT_ID", .Field = "OBJECT_FLOOR_LIMIT_ID", .Caption = "Этаж:", .Ref = refkind::FloorRestriction, .Dash = true, .Flags = KF::Shown},
            {.Kind = K::Integer, .Name = "edObject_Floor", .Field = "OBJECT_FLOOR", .Caption = "не выше", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "этажа"},
            {.Kind = K::Label, .Name = "laBUILDING_FLOOR", .Caption = "Этажность здания:", .Flags = KF::Unbound},
            {.Kind = K::Integer, .Name = "edBUILDING_FLOOR_MIN", .Field = "BUILDING_FLOOR_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Integer, .Name = "edBUILDING_FLOOR_MAX", .Field = "BUILDING_FLOOR_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown},
            {.Kind = K::Group, .Name = "gbSize", .Caption = "Размеры"},
            {.Kind = K::Label, .Name = "laHEIGHT", .Caption = "Высота потолков:", .Flags = KF::Unbound},
            {.Kind = K::Decimal, .Name = "edHEIGHT_MIN", .Field = "HEIGHT_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative, .Unit = "м"},
            {.Kind = K::Decimal, .Name = "edHEIGHT_MAX", .Field = "HEIGHT_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative, .Unit = "м"},
            {.Kind = K::Heading, .Name = "laSquare", .Field = "SG_SQUARE", .Caption = "Площадь "},
            {.Kind = K::Label, .Name = "laSQUARE_HOUSE", .Caption = "Общая:", .Flags = KF::Unbound},
            {.Kind = K::Decimal, .Name = "edSQUARE_HOUSE_MIN", .Field = "SQUARE_HOUSE_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Decimal, .Name = "edSQUARE_HOUSE_MAX", .Field = "SQUARE_HOUSE_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Label, .Name = "laSQUARE_LIVING", .Caption = "Жилая:", .Flags = KF::Unbound},
            {.Kind = K::Decimal, .Name = "edSQUARE_LIVING_MIN", .Field = "SQUARE_LIVING_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Decimal, .Name = "edSQUARE_LIVING_MAX", .Field = "SQUARE_LIVING_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Label, .Name = "laSQUARE_KITCHEN", .Caption = "Кухня:", .Flags = KF::Unbound},
            {.Kind = K::Decimal, .Name = "edSQUARE_KITCHEN_MIN", .Field = "SQUARE_KITCHEN_MIN", .Caption = "от", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Decimal, .Name = "edSQUARE_KITCHEN_MAX", .Field = "SQUARE_KITCHEN_MAX", .Caption = "до", .Flags = KF::SameLine | KF::NonNegative | KF::Shown, .Unit = "кв.м."},
            {.Kind = K::Group, .Name = "gbTechnicalCharacteristics", .Caption = "Технические характеристики"},
            {.Kind = K::Heading, .Name = "laBalcony", .Field = "SG_BALCONY", .Caption = "Балкон, лоджия "},
            {.Kind = K::Combo, .Name = "cbBALCONY_WANT_ID", .Field = "BALCONY_WANT_ID", .Caption = "Балкон/Лоджия:", .Ref = refkind::Requirement, .Dash = true, .Flags = KF::Shown},
            {.Kind = K::Heading, .Name = "laCommunications", .Field = "SG_COMMUNICATIONS", .Caption = "Наличие коммуникаций "},
            {.Kind = K::Combo, .Name = "cbPHONE_WANT_ID", .Field = "PHONE_WANT_ID", .Caption = "Телефон:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::CheckList, .Name = "cbStove_ids", .Field = "STOVE_IDS", .Caption = "Кухонная плита:", .Ref = refkind::Stove, .Dash = true},
            {.Kind = K::Combo, .Name = "cbCABLE_TV_WANT_ID", .Field = "CABLE_TV_WANT_ID", .Caption = "Кабельное ТВ:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbSATELLITE_TV_WANT_ID", .Field = "SATELLITE_TV_WANT_ID", .Caption = "Спутниковое ТВ:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbINTERNET_WANT_ID", .Field = "INTERNET_WANT_ID", .Caption = "Интернет:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbDOOR_PHONE_WANT_ID", .Field = "DOOR_PHONE_WANT_ID", .Caption = "Домофон:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbGAS_WANT_ID", .Field = "GAS_WANT_ID", .Caption = "Газопровод:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbSIGNALIZING_WANT_ID", .Field = "SIGNALIZING_WANT_ID", .Caption = "Охранная сигнализация:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbFIRE_PREVENTION_WANT_ID", .Field = "FIRE_PREVENTION_WANT_ID", .Caption = "Противопожарная сигнализация:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Heading, .Name = "laObjectState", .Field = "SG_OBJECT_STATE", .Caption = "Состояние объекта "},
            {.Kind = K::Combo, .Name = "cbState_Id", .Field = "STATE_ID", .Caption = "Состояние: не менее чем:", .Ref = refkind::Condition, .Dash = true},
            {.Kind = K::Group, .Name = "gbPlacing", .Caption = "Обстановка, инфраструктура"},
            {.Kind = K::Combo, .Name = "cbWITH_FURNITURE_WANT_ID", .Field = "WITH_FURNITURE_WANT_ID", .Caption = "Наличие мебели:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::Combo, .Name = "cbSEASCAPE_WANT_ID", .Field = "SEASCAPE_WANT_ID", .Caption = "Вид на море:", .Ref = refkind::Requirement, .Dash = true, .Flags = KF::Clear},
            {.Kind = K::Combo, .Name = "cbLIFT_CARGO_WANT_ID", .Field = "LIFT_CARGO_WANT_ID", .Caption = "Грузовой лифт:", .Ref = refkind::Requirement, .Dash = true},
            {.Kind = K::CheckList, .Name = "cbPARKING_IDS", .Field = "PARKING_IDS", .Caption = "Парковка:", .Ref = refkind::LivingParking, .Dash = true},
            {.Kind = K::Combo, .Name = "cbSALE_WITH_PARKING_WANT_ID", .Field = "SALE_WITH_PARKING_WANT_ID", .Caption = "Квартира совместно с гаражом или паркоместом:", .Ref = refkind::Requirement, .Dash = true},
        });
        // clang-format on
        return WithDemandFrames(std::move(r));
    }();
    // Returns a reference to the static, which lives until program exit, so callers may keep it.
    return rows;
}

// Same once-built static pattern as Rows; the rules address controls by their Name strings from
// Rows, so renaming a row there needs the same change here.
const std::vector<TControlRule>& TfmEditFlatDemand::Rules() const {
    using namespace when;
    // The rules chain. ckFOR_COMMERCE follows whether ckNew_Building is enabled, which in turn
    // needs sale or rent ticked. The delivery quarter and year need ckNew_Building both enabled
    // and ticked. So with neither deal ticked, the new-building box, the commerce box and the
    // delivery fields all go inactive.
    static const std::vector<TControlRule> rules = [] {
        // DealRules comes first so the urgency boxes and acWithdraw follow the deal boxes in every
        // demand before the flat rules are added.
        std::vector<TControlRule> r = DealRules();
        // Resort() drives several rules. It swaps the captions "Число комнат:"/"Число спален:",
        // "Жилая:"/"Комнаты:" and "Кухня:"/"Гостиная:", and it enables the sleeps and seascape
        // rows only in a resort. UpdateLocation sits among the window's own rules, and
        // UpdateOtherFrames comes last so the remaining frames refresh after the window's controls
        // have their state.
        r.insert(
            r.end(),
            {
                {.Controls = {"ckNew_Building"}, .When = Ticked("ckActive_Sale") || Ticked("ckActive_Rent")},
                {.Controls = {"ckFOR_COMMERCE"}, .When = Enabled("ckNew_Building")},
                {.Controls = {"edDELIVERY_QUARTER", "edDELIVERY_YEAR", "laDELIVERY", "laDELIVERY_QUARTER",
                              "laDELIVERY_YEAR"},
                 .When = EnabledTicked("ckNew_Building")},
                {.Controls = {"laRoom_Count"},
                 .When = Resort(),
                 .Effect = TRuleEffect::Caption,
                 .TextOn = "Число спален:",
                 .TextOff = "Число комнат:"},
                {.Controls = {"edSLEEPS_MIN", "edSLEEPS_MAX"},
                 .When = Resort(),
                 .Effect = TRuleEffect::EnableRow},
                UpdateLocation(),
                // One real entry (with the "-" that a check list does not show) leaves nothing to choose.
                {.Controls = {"cbFLAT_TYPE_IDS", "laFLAT_TYPE_IDS"},
                 .When = ItemsAtLeast("cbFLAT_TYPE_IDS", 2)},
                {.Controls = {"cbPLANNING_IDS", "laPLANNING_IDS"}, .When = ItemsAtLeast("cbPLANNING_IDS", 2)},
                {.Controls = {"laSQUARE_LIVING"},
                 .When = Resort(),
                 .Effect = TRuleEffect::Caption,
                 .TextOn = "Комнаты:",
                 .TextOff = "Жилая:"},
                {.Controls = {"laSQUARE_KITCHEN"},
                 .When = Resort(),
                 .Effect = TRuleEffect::Caption,
                 .TextOn = "Гостиная:",
                 .TextOff = "Кухня:"},
                {.Controls = {"cbSEASCAPE_WANT_ID"}, .When = Resort(), .Effect = TRuleEffect::EnableRow},
                UpdateOtherFrames(),
            });
        // Returned by value into the static, once.
        return r;
    }();
    return rules;
}

// Runs with the kind's controls already made, since it looks them up by name. A box not found is
// simply left without a handler, so a renamed row silently loses its mirroring.
void TfmEditFlatDemand::KindFormMade() {
    // Qt's clicked comes from the agent only, never from a value being loaded: a demand stored
    // with both boxes of a pair ticked keeps them.
    auto mirror = [this](const char* box, const char* other, bool update) {
        // Control<QCheckBox> yields null when the named control is missing or is not a check box;
        // then no connection is made.
        if (auto* b = Control<QCheckBox>(QLatin1String(box)))
            connect(b, &QCheckBox::clicked, this, [this, box, other, update] {
                // box and other point to string literals, which have static storage, so capturing
                // the raw pointers in the connection stays valid for the window's life.
                mirrorClicked(QLatin1String(box), QLatin1String(other), update);
            });
    };
    // update is true for the new-building pair because the delivery and for-commerce rules read
    // ckNew_Building. Unticking its mirror must re-run UpdateControls so those fields follow.
    mirror("ckNew_Building", "ckNot_New_Building", true);
    mirror("ckNot_New_Building", "ckNew_Building", true);
    // No rule here reads the communal boxes, so their mirroring skips the UpdateControls pass.
    mirror("ckIN_COMMUNAL", "ckNOT_IN_COMMUNAL", false);
    mirror("ckNOT_IN_COMMUNAL", "ckIN_COMMUNAL", false);
    // ckTogether has no rule in this file; its click only re-runs every rule, including the
    // frames' through UpdateOtherFrames.
    SetControlHandler(Control(QStringLiteral("ckTogether")), TControlEventKind::Click,
                      [this](QObject*) { UpdateControls(); });
}

// Only a tick unticks the mirror; unticking a box leaves the other as it was, so both may end up
// empty. Example: ckNot_New_Building ticked, agent clicks ckNew_Building to ticked, and
// ckNot_New_Building becomes unticked. QAbstractButton::setChecked does not emit clicked, so the
// mirror's own handler does not fire back.
void TfmEditFlatDemand::mirrorClicked(const QString& box, const QString& mirror, bool update) {
    // Read by name at click time rather than captured, so the handler still works if the check
    // state changed between connection and click.
    auto* clicked = Control<QCheckBox>(box);
    if (clicked && clicked->isChecked())
        if (auto* other = Control<QCheckBox>(mirror))
            other->setChecked(false);
    if (update)
        UpdateControls();
}

// Called after the lookups are filled, and again on each reload, because every load puts the
// parking entry back before it can be removed.
void TfmEditFlatDemand::KindAfterLookups() {
    // Binding returns null when no binding exists for that name, and then the list is left
    // untouched.
    if (TDVControl* parking = Binding(QStringLiteral("cbPARKING_IDS")))
        parking->DeleteLookupItem(kParkingNotForDemands);
}

// Re-evaluated on every validation, so the flag tracks the current boxes. Example: all five room
// boxes empty gives AllEmpty true, and dcfWarnIfEmpty is set on ROOM_COUNT_1; ticking "3" makes it
// false, and the flag is removed. Only the first box's binding carries the flag, so the warning is
// raised through it alone.
void TfmEditFlatDemand::ValidateWishes() {
    // Without a room count the agent is asked, and may save all the same.
    SetBindingFlag(
        QStringLiteral("ckROOM_COUNT_1"), dcfWarnIfEmpty,
        AllEmpty({"ckROOM_COUNT_1", "ckROOM_COUNT_2", "ckROOM_COUNT_3", "ckROOM_COUNT_4", "ckROOM_COUNT_5"}));
}

// The factory takes cloneSourceId before id, while the constructor takes id before cloneSourceId.
// The call below puts them back in constructor order, so keep both orders in mind when adding
// callers.
TEditFormBase* CreateEditFlatDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                        qint64 cloneSourceId, qint64 id) {
    // Creation goes through TEditFormObject::Create rather than new, with the manager passed by
    // pointer.
    return TEditFormObject::Create<TfmEditFlatDemand>(&manager, takeOver, sourceByte, id, cloneSourceId);
}
