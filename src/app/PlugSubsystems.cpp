#include "app/PlugSubsystems.h"

#include "editing/PlugEditing.h"
#include "framework/adverts/ViewOwn.h"
#include "framework/filterdialogs/FilterDialogs.h"
#include "framework/objects/ObjectLists.h"
#include "framework/quickfilters/InViewFilterEstate.h"
#include "matching/AutoMatch.h"
#include "settings/SettingsHooks.h"
#include "sync/SyncHooks.h"

void PlugSubsystemsIntoCore() {
    PlugSyncIntoCore();
    InstallAutoMatchRunHook();
    PlugSettingsIntoCore();
    PlugEditingIntoCore();
    RegisterObjectLists();
    RegisterEstateQuickFilters();
    RegisterEstateFilterDialogs();
    RegisterOwnLists();
}
