#pragma once

// Plugs the settings windows into the application core: the main window's settings
// dialog and users window, and the login's network settings for a database without users.
// Called once by the program's start-up.
void PlugSettingsIntoCore();
