#pragma once

#include "framework/objects/ViewFormObject.h"

#include <functional>
#include <memory>

class TFieldRow;

// The filter dialog of an estate DataClass (TObjectListServices::EstateFilterDialog); a class
// without one has no "Фильтр".
TFilterFormClass GetEstateFilterDialogClass(DataClass dataClass);

// The list window of the ten estate kinds.
class TfmViewEstate : public TViewFormEstate {
    Q_OBJECT
public:
    TfmViewEstate(TFormManager* ownerList, QWidget* owner, DataClass dataClass, QToolBar* mergeTarget,
                  QLabel* countLabel, TFilterFormClass filterFormClass, QLineEdit* searchBox);

    // The list's select of the DataClass; the list data adds its WHERE and row limit.
    static QString BuildQuery(DataClass dataClass);
    // The text of a calculated column of the current row (empty for a name nobody knows).
    QString GetCalcFieldText(const TFieldRow& row, const QString& fieldName) const;
};

// The estate list of the DataClass (1-10) in the owner panel, with the window manager's toolbar,
// search box and the given count label.
TfmViewEstate* CreateViewEstate(TFormManager& manager, QWidget* owner, DataClass dataClass, QLabel* countLabel);
