/*
 * Wraps the registered form factories so that a view request for an estate class (DC_COMMERCE to
 * DC_LAND_DEMAND), DC_CONTACT or DC_COMPANY builds that list window with the manager's
 * record-count label. Other classes go to the maker that was registered before, or give nullptr.
 */
#include "framework/objects/ObjectLists.h"

#include "core/ui/FormManager.h"
#include "framework/objects/ObjectServices.h"
#include "framework/objects/ViewContact.h"
#include "framework/objects/ViewEstate.h"

void RegisterObjectLists() {
    TFormFactories factories = FormFactories();
    // The earlier maker is captured by value, so the new lambda can still call it after the
    // factories are replaced.
    auto others = factories.CreateView;
    factories.CreateView = [others](TFormManager& manager, QWidget* owner, DataClass dataClass) -> TViewFormBase* {
        QLabel* count = manager.RecordCountLabel();
        if (dataClass >= DC_COMMERCE && dataClass <= DC_LAND_DEMAND)
            return CreateViewEstate(manager, owner, dataClass, count);
        if (dataClass == DC_CONTACT)
            return CreateViewContact(manager, owner, count);
        if (dataClass == DC_COMPANY)
            return CreateViewCompany(manager, owner, count);
        return others ? others(manager, owner, dataClass) : nullptr;
    };
    // The default rights checks are filled in only where no other check is set yet.
    if (!factories.ObjectAllowEdit)
        factories.ObjectAllowEdit = ObjectAllowDirectEdit;
    if (!factories.ObjectAllowChangeRight)
        factories.ObjectAllowChangeRight = ObjectAllowChangeRight;
    SetFormFactories(std::move(factories));
}
