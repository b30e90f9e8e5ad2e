// Dorvanta: the subsystems that stand above the core plug their windows and services in
// here as they come (SetFormFactories, SetMainServices, SetServerLink); the core runs the
// program.
#include "core/ui/ProgramEntry.h"
#include "framework/filterdialogs/FilterDialogs.h"
#include "framework/objects/ObjectLists.h"
#include "framework/quickfilters/InViewFilterEstate.h"
#include "matching/AutoMatch.h"
#include "settings/SettingsHooks.h"
#include "sync/SyncHooks.h"

int main(int argc, char** argv) {
    PlugSyncIntoCore();
    InstallAutoMatchRunHook();
    PlugSettingsIntoCore();
    RegisterObjectLists();
    RegisterEstateQuickFilters();
    RegisterEstateFilterDialogs();
    return RunDorvanta(argc, argv);
}
