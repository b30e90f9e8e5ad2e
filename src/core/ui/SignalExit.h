#pragma once

#include <memory>

class QWidget;

namespace platform {
class TerminationSignals;
}

// Dorvanta's answer to SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal):
// the program ends as the main window's exit ends it, without any question that waits for
// a person. The error log gets one line naming the signal; every open dialog and box is
// cancelled and every later question gets its cancelling answer; the main window closes (a
// window that would keep it open cannot), and the event loop ends with status 0, so that
// the background work stops, the transactions roll back and the database is detached as
// at any exit. At the login dialog the program simply ends.
// The watcher lives as long as the returned object; mainWindow may be null.
std::unique_ptr<platform::TerminationSignals> EndProgramOnSignals(QWidget* mainWindow);
