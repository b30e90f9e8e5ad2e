#pragma once

// Plugs synchronisation into the hooks of the application core: the upload of the error
// log and of "Web.log". Called once by the program's start-up.
void PlugSyncIntoCore();
