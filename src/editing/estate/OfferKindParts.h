#pragma once

// Rows and rules that the house, garage and land offer editors share: the status with its
// rent-until date, the electricity block and the plot area with its unit and conversion label.

#include "core/base/ReferenceIds.h"
#include "editing/estate/KindTable.h"

#include <vector>

class TEditFormKind;

namespace offerparts {

// "Статус:" and "В аренде до (сл):" (cleared while unavailable).
std::vector<TKindRow> StatusRows();
// The rent-until row enabled, and shown, only for the status with a date.
TControlRule RentUntilRule();

// "Электроснабжение:" with the voltage as two radio buttons (the value is the ticked caption's
// number), the power, the reserve station (these three cleared while unavailable) and "Нет
// электричества"; shown: every row shown in a collapsed group.
std::vector<TKindRow> ElectroRows(bool shown);
// Voltage, power and reserve with their labels are enabled while there is electricity.
TControlRule ElectroRule();

// The plot area "edSQUARE_GROUND" (asked when empty), its unit "cbSQUARE_GROUND_UNIT_ID" (named
// "Единица площади" in messages) and the label "laSquare_Ground_Transfer" with the area in the
// other units; before: an unbound label leading the line (none when empty); messagePrefix: put
// before the area's label text in messages.
std::vector<TKindRow> PlotAreaRows(const QString& before, const QString& messagePrefix);
// The unit is required exactly when an area is given.
void RequireUnitWithArea(TEditFormKind& form);
// The conversion label of the plot area refreshed (nothing while no unit is chosen).
void ShowPlotAreaInOtherUnits(TEditFormKind& form);
// Refreshes the conversion label whenever the area or the unit changes.
void WatchPlotArea(TEditFormKind& form);

} // namespace offerparts
