#pragma once

#include "core/base/FormatSettings.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class TSpinEdit;

// One item of an area-unit list (reference kind 33): its text and its factor, the integer VAL
// of its reference item (square metres per unit).
struct TAreaUnit {
    QString Text;
    qint64 Factor = 0;
};

// The area given in the unit at `chosen`, written in every other unit of the list: for each
// other unit the area × the chosen unit's factor ÷ that unit's factor in the general number
// format, a blank and the unit's text, joined by ", ". A unit of factor 0 is left out (it would
// divide by zero). Empty for a position outside the list.
QString AreaInOtherUnits(double area, int chosen, const QList<TAreaUnit>& units,
                         const TFormatSettings& fs = SystemFormatSettings());

// The plot-area conversion of the house and land editors: with a unit chosen in the combo box
// (filled with the units of the city's book, kind 33, in book order) the label shows the area
// in the other units; with none chosen the label keeps its text.
void ShowAreaInOtherUnits(QLabel* label, const TSpinEdit* area, const QComboBox* unit, int cityKey);
