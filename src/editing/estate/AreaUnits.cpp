/*
 * Shows an area in every unit of the unit combo other than the chosen one. The conversion factor
 * for each unit comes from the reference book, by its index in the combo.
 */
#include "editing/estate/AreaUnits.h"

#include "core/base/ErrorLog.h"
#include "core/base/TextUtils.h"
#include "core/data/References.h"
#include "framework/edit/EditWidgets.h"

#include <QComboBox>
#include <QLabel>

namespace {
constexpr int kAreaUnits = 33;
}

QString AreaInOtherUnits(double area, int chosen, const QList<TAreaUnit>& units, const TFormatSettings& fs) {
    // An out-of-range choice gives an empty text.
    if (chosen < 0 || chosen >= units.size())
        return QString();
    const double factor = double(units.at(chosen).Factor);
    QString text;
    for (int i = 0; i < units.size(); ++i) {
        const TAreaUnit& u = units.at(i);
        // Units with factor 0 are skipped to avoid a division by zero. Example: area 2 with a
        // chosen factor of 100 gives 200 in a unit whose factor is 1.
        if (i == chosen || u.Factor == 0)
            continue;
        AppendDelimited(text, FloatToStrGeneral(area * factor / double(u.Factor), fs) + u' ' + u.Text,
                        QStringLiteral(", "));
    }
    return text;
}

void ShowAreaInOtherUnits(QLabel* label, const TSpinEdit* area, const QComboBox* unit, int cityKey) {
    if (!label || !area || !unit || unit->currentIndex() < 0)
        return;
    QList<TAreaUnit> units;
    try {
        const TReferenceList& refs = References();
        for (int i = 0; i < unit->count(); ++i)
            units << TAreaUnit{unit->itemText(i), refs.GetValueByIndex(cityKey, kAreaUnits, i, rfVAL)};
    } catch (const std::exception& e) {
        // A list that does not match its book shows nothing rather than wrong figures.
        WriteErrorLog(e);
        label->clear();
        return;
    }
    label->setText(AreaInOtherUnits(area->Value(), unit->currentIndex(), units));
}
