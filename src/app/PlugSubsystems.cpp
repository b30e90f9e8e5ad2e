/*
 * Wires the subsystems above the core into it through one entry, calling each registration once in
 * a fixed sequence: synchronisation, the auto-match hooks and window, settings, editing and
 * exchange, then the Excel template upload service, and last the object lists, quick filters,
 * filter dialogs, own lists and cards.
 */
#include "app/PlugSubsystems.h"

#include "cards/Cards.h"
#include "editing/PlugEditing.h"
#include "exchange/PlugExchange.h"
#include "exchange/template/ExcelTemplateServices.h"
#include "framework/adverts/ViewOwn.h"
#include "framework/filterdialogs/FilterDialogs.h"
#include "framework/objects/ObjectLists.h"
#include "framework/quickfilters/InViewFilterEstate.h"
#include "matching/AutoMatch.h"
#include "matching/ObjectAutoMatchQuantity.h"
#include "matching/ViewAutoMatchObjects.h"
#include "settings/SettingsHooks.h"
#include "sync/SyncHooks.h"
#include "sync/WebTransferRequests.h"

void PlugSubsystemsIntoCore() {
    PlugSyncIntoCore();
    InstallAutoMatchRunHook();
    InstallAutoMatchQuantityGrid();
    RegisterAutoMatchWindow();
    PlugSettingsIntoCore();
    PlugEditingIntoCore();
    PlugExchangeIntoCore();
    // Exchange and synchronisation know nothing of each other: the editor's upload is plugged here.
    SetExcelTemplateServices({&RunUploadExcelTemplates});
    RegisterObjectLists();
    RegisterEstateQuickFilters();
    RegisterEstateFilterDialogs();
    RegisterOwnLists();
    RegisterCards();
}
