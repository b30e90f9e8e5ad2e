#pragma once

#include "core/base/ScopedServices.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QWidget;
class TProgress;

// What the application core asks of the layers above it. The program's start-up (and the window
// manager, while it exists) plugs the real ones in; an empty member answers as described.
// The table may be read from any thread: CoreServices() hands out a copy.
struct TCoreServices {
    // One auto-matching run for a record (after saving it, after switching its auto-search on,
    // or by the command that checks its matches), with its progress window. True when the run
    // finished without an error; unplugged, true: there is nothing to store.
    std::function<bool(QWidget* owner, int dataClass, qint64 objectId)> RunAutoMatch;
    // Closes every managed window before the database is backed up or replaced; false when one
    // refused. Unplugged (no window manager), true.
    std::function<bool()> CloseAllForms;
    // Closes every managed window before the program ends for an update: each asks as at an exit,
    // and one that refuses closes all the same, dropping what was not saved. Unplugged, nothing.
    std::function<void()> CloseAllFormsForExit;
    // The upload of a log file (LogKind) to the server by synchronisation: it posts the whole
    // file and deletes it when the server accepted it. Unplugged, the logs simply grow, as when
    // the server cannot be reached.
    std::function<void(int kind, const QString& fileName)> UploadLog;
    // The file RestoreDatabase restores from: a file-open dialog with the title, the initial
    // folder and the filters. An empty answer, or none plugged in, is Cancel.
    std::function<QString(const QString& title, const QString& folder, const QStringList& filters)>
        ChooseRestoreFile;
    // The simple one-level progress window of the core's windows (caption, text, a bar and the
    // output lines) that TProgressController shows. Unplugged, the operations run without one.
    std::function<QWidget*(QWidget* owner, TProgress& progress)> CreateProgressForm;
};

void SetCoreServices(TCoreServices services);
TCoreServices CoreServices();
using TScopedCoreServices = TScopedServices<TCoreServices, &CoreServices, &SetCoreServices>;

// RunAutoMatch with its answer when unplugged.
bool RunAutoMatchHook(QWidget* owner, int dataClass, qint64 objectId);
// CloseAllForms with its answer when unplugged.
bool FormManagerCloseAll();
// CloseAllFormsForExit, when plugged.
void FormManagerCloseAllForExit();
