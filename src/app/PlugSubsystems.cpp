#include "app/PlugSubsystems.h"

#include "cards/Cards.h"
#include "editing/PlugEditing.h"
#include "exchange/PlugExchange.h"
#include "framework/adverts/ViewOwn.h"
#include "framework/filterdialogs/FilterDialogs.h"
#include "framework/objects/ObjectLists.h"
#include "framework/quickfilters/InViewFilterEstate.h"
#include "matching/AutoMatch.h"
#include "matching/ObjectAutoMatchQuantity.h"
#include "matching/ViewAutoMatchObjects.h"
#include "settings/SettingsHooks.h"
#include "sync/SyncHooks.h"

void PlugSubsystemsIntoCore() {
    PlugSyncIntoCore();
    InstallAutoMatchRunHook();
    InstallAutoMatchQuantityGrid();
    RegisterAutoMatchWindow();
    PlugSettingsIntoCore();
    PlugEditingIntoCore();
    PlugExchangeIntoCore();
    RegisterObjectLists();
    RegisterEstateQuickFilters();
    RegisterEstateFilterDialogs();
    RegisterOwnLists();
    RegisterCards();
}
