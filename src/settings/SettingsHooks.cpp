/*
 * Takes a copy of the core's service table, fills its settings dialog, users window and
 * first-start entries with this module's windows, and installs the table again.
 */
#include "settings/SettingsHooks.h"

#include "core/ui/MainServices.h"
#include "settings/ConfigDialog.h"
#include "settings/UsersWindow.h"

void PlugSettingsIntoCore() {
    TMainServices services = MainServices();
    services.ShowSettingsDialog = [](QWidget* owner) { return ShowSettingsDialog(owner, false); };
    services.ShowUsersWindow = &ShowUsersWindow;
    // The first-start entry opens the same dialog with true and discards its result.
    services.ShowFirstStartSettings = [](QWidget* owner) { ShowSettingsDialog(owner, true); };
    SetMainServices(std::move(services));
}
