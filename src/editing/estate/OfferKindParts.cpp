/*
 * Builds row tables and enable rules shared by offer editors, plus helpers that act on a live
 * TEditFormKind. StatusRows, ElectroRows and PlotAreaRows return TKindRow descriptions by value.
 * RentUntilRule and ElectroRule return TControlRule entries that switch named controls by a
 * condition on another control. The plot-area helpers find their controls by the same names
 * PlotAreaRows gives them, so those rows must be on the form before RequireUnitWithArea,
 * ShowPlotAreaInOtherUnits or WatchPlotArea runs. WatchPlotArea's handlers hold the form by
 * reference, so they must not fire after the form is gone.
 */
#include "editing/estate/OfferKindParts.h"

#include "core/base/ReferenceIds.h"
#include "core/data/ReferenceStrings.h"
#include "editing/base/EditDataObject.h"
#include "editing/estate/AreaUnits.h"
#include "editing/estate/EditFormKind.h"
#include "framework/edit/EditWidgets.h"

#include <QComboBox>
#include <QLabel>

namespace offerparts {

namespace {
using K = TRowKind;
// PlotAreaRows and the form helpers both use these three names, so each control is always looked
// up under the name it was created with.
const QString kArea = QStringLiteral("edSQUARE_GROUND");
const QString kUnit = QStringLiteral("cbSQUARE_GROUND_UNIT_ID");
const QString kTransfer = QStringLiteral("laSquare_Ground_Transfer");
} // namespace

std::vector<TKindRow> StatusRows() {
    return {
        {.Kind = K::Combo, .Name = "cbSTATUS_ID", .Field = "STATUS_ID", .Caption = "Статус:", .Ref = refkind::ObjectStatus, .Dash = true},
        {.Kind = K::Date, .Name = "dtRENT_UNTIL_DT", .Field = "RENT_UNTIL_DT", .Caption = "В аренде до (сл):",
         .Flags = KF::Clear},
    };
}

// The date and its label depend only on the status combo: the row is enabled while the chosen
// status id equals refid::RentedUntil.
TControlRule RentUntilRule() {
    return {.Controls = {"dtRENT_UNTIL_DT", "laRENT_UNTIL_DT"},
            .When = when::IdIs("cbSTATUS_ID", refid::RentedUntil),
            .Effect = TRuleEffect::EnableRow};
}

std::vector<TKindRow> ElectroRows(bool shown) {
    // s is OR-ed into the flags of the four bound rows only. With shown true they get KF::Shown;
    // the unbound labels and the second radio button never do.
    const quint16 s = shown ? quint16(KF::Shown) : quint16(0);
    return {
        {.Kind = K::Label, .Name = "laElectro", .Caption = "Электроснабжение:", .Flags = KF::Unbound},
        {.Kind = K::Label, .Name = "laElectro_Voltage", .Caption = "Напряжение:", .Flags = KF::Unbound | KF::SameLine},
        {.Kind = K::Radio, .Name = "rbElectro_Voltage_1", .Field = "ELECTRO_VOLTAGE", .Caption = "220",
         .Flags = quint16(KF::Clear | KF::SameLine | s), .Message = "Напряжение"},
        {.Kind = K::Radio, .Name = "rbElectro_Voltage_2", .Caption = "380", .Flags = KF::Unbound | KF::SameLine,
         .Unit = "В", .LabelName = "laElectro_Voltage"},
        {.Kind = K::Decimal, .Name = "edElectro_Power", .Field = "ELECTRO_POWER", .Caption = "Мощность:",
         .Flags = quint16(KF::Clear | KF::NonNegative | s), .Unit = "кВт"},
        {.Kind = K::Check, .Name = "ckElectro_Reserve", .Field = "ELECTRO_RESERVE",
         .Caption = "Резервная автономная подстанция", .Flags = quint16(KF::Clear | s)},
        {.Kind = K::Check, .Name = "ckElectro_Not", .Field = "ELECTRO_NOT", .Caption = "Нет электричества",
         .Flags = s},
    };
}

// The condition is the negation of the "Нет электричества" tick. All eight controls, labels
// included, are enabled exactly while it is unticked.
TControlRule ElectroRule() {
    return {.Controls = {"rbElectro_Voltage_1", "rbElectro_Voltage_2", "edElectro_Power", "ckElectro_Reserve",
                         "laElectro_Voltage", "laElectro_Voltage_unit", "laElectro_Power", "laElectro_Power_unit"},
            .When = !when::Ticked("ckElectro_Not")};
}

std::vector<TKindRow> PlotAreaRows(const QString& before, const QString& messagePrefix) {
    std::vector<TKindRow> rows;
    // When before is empty there is no leading label, and the area row starts its own line.
    // Otherwise the area joins the label's line through KF::SameLine. For example, "" gives three
    // rows and "Земля:" gives four.
    if (!before.isEmpty())
        rows.push_back({.Kind = K::Label, .Name = "laGround", .Caption = before, .Flags = KF::Unbound});
    // The message keeps a "%1" placeholder after messagePrefix. The area is marked KF::Ask and
    // KF::NonNegative.
    rows.push_back({.Kind = K::Decimal,
                    .Name = kArea,
                    .Field = "SQUARE_GROUND",
                    .Caption = "Площадь:",
                    .Flags = quint16(KF::Ask | KF::NonNegative | KF::Shown | (before.isEmpty() ? 0 : KF::SameLine)),
                    .Message = messagePrefix + QStringLiteral("%1"),
                    .LabelName = "laSquare_Ground"});
    // The unit combo has no caption of its own and is filled by
    // TReferenceStrings::FillSquareUnits.
    rows.push_back({.Kind = K::Combo,
                    .Name = kUnit,
                    .Field = "SQUARE_GROUND_UNIT_ID",
                    .Flags = KF::Shown | KF::SameLine,
                    .Message = "Единица площади",
                    .Fill = &TReferenceStrings::FillSquareUnits});
    // The conversion label is unbound, and its text is written only by ShowPlotAreaInOtherUnits.
    rows.push_back({.Kind = K::Label, .Name = kTransfer, .Flags = KF::Unbound | KF::SameLine});
    return rows;
}

void RequireUnitWithArea(TEditFormKind& form) {
    TDVControl* unit = form.Binding(kUnit);
    // A form without a binding for the unit combo is left unchanged.
    if (!unit)
        return;
    // The flag follows the area as it is at this call, so the call must be repeated after the area
    // changes. An empty area clears dcfRequired, and any value sets it.
    if (IsControlEmpty(form.Control(kArea)))
        unit->ExcludeFlags(dcfRequired);
    else
        unit->IncludeFlags(dcfRequired);
}

void ShowPlotAreaInOtherUnits(TEditFormKind& form) {
    // The conversion also takes the city key from the form's estate edit data, along with the
    // label, the area edit and the unit combo.
    ShowAreaInOtherUnits(form.Control<QLabel>(kTransfer), form.Control<TSpinEdit>(kArea),
                         form.Control<QComboBox>(kUnit), form.EstateEditData()->CityKey);
}

void WatchPlotArea(TEditFormKind& form) {
    // A change in either the area or the unit refreshes the label. The lambda captures the form by
    // reference.
    for (const QString& name : {kArea, kUnit})
        SetControlHandler(form.Control(name), TControlEventKind::Change,
                          [&form](QObject*) { ShowPlotAreaInOtherUnits(form); });
}

} // namespace offerparts
