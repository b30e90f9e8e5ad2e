#include "editing/PlugEditing.h"

#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "editing/base/ObjectRights.h"
#include "editing/base/RightsDialogs.h"
#include "editing/base/ViewObjectComment.h"
#include "framework/objects/ObjectServices.h"

void PlugEditingIntoCore() {
    TMainServices main = MainServices();
    main.ClearChangeRights = ClearChangeRights;
    main.ShowObjectComments = ShowObjectComments;
    SetMainServices(std::move(main));

    TObjectListServices lists = ObjectListServices();
    // A selection may hold records of several agents: nobody is left out.
    lists.ChooseRightsRecipient = [](QWidget* owner, DataClass dataClass) {
        return ChooseRightsRecipient(owner, 0, dataClass);
    };
    SetObjectListServices(std::move(lists));

    TFormFactories factories = FormFactories();
    factories.ObjectAllowEdit = ObjectAllowEdit;
    factories.ObjectAllowChangeRight = ObjectAllowChangeRight;
    SetFormFactories(std::move(factories));
}
