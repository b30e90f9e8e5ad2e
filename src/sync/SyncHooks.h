#pragma once

// Plugs synchronisation into the hooks of the application core: the upload of the error
// log and of "Web.log", the exit's question whether changes wait for the upload, the
// background synchronisation manager and the server operations of the main window.
// Called once by the program's start-up.
void PlugSyncIntoCore();
