#include "settings/SettingsHooks.h"

#include "core/ui/LoginDialog.h"
#include "core/ui/MainServices.h"
#include "settings/ConfigDialog.h"
#include "settings/UsersWindow.h"

void PlugSettingsIntoCore() {
    TMainServices services = MainServices();
    services.ShowSettingsDialog = [](QWidget* owner) { return ShowSettingsDialog(owner, false); };
    services.ShowUsersWindow = &ShowUsersWindow;
    SetMainServices(std::move(services));
    TfmLogin::SetFirstStartHook([](QWidget* owner) { ShowSettingsDialog(owner, true); });
}
