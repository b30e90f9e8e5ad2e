#pragma once

// Plugs synchronisation into the hooks of the application core: the upload of the error
// log and of "Web.log", and the exit's question whether changes wait for the upload.
// Called once by the program's start-up.
void PlugSyncIntoCore();
