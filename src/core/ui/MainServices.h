#pragma once

#include "core/base/ScopedServices.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAbstractItemView;
class QWidget;
class TViewFormBase;

namespace fb {
class Transaction;
}

// What the core's windows (the main window, the login) call of the subsystems above the core
// and of the core's windows that come later. The program's start-up plugs each in; until then
// a service is empty and the window does what it would do when that service has nothing to do.

// Tasks of the synchronisation manager.
enum TSyncTaskKind : int {
    stUploadChanges = 0,
    stFullUpdate = 1,
    stOwnAdverts = 2,
    stMultiListing = 3,
    stAgencyData = 4,
    stUploadAll = 5,
};

// Where the progress of the queued tasks shows.
enum TSyncViewerKind : int { svNone = 0, svWindow = 1, svStatusBar = 2 };

// The synchronisation manager: a queue of tasks run one at a time by a worker of its own.
class TSyncManagerBase {
public:
    virtual ~TSyncManagerBase() = default;
    // Queues a task (a kind already queued is not queued twice); the completion runs on the
    // main thread when the task ends.
    virtual void AddTask(int kind, bool twoLevelProgress, std::function<void()> completion) = 0;
    // In a window owned by the control (svWindow) or in the main window's status bar.
    virtual void ShowProgress(QWidget* owner, int viewerKind) = 0;
    virtual int GetViewerKind() const = 0;
    // Starts the first queued task unless one runs.
    virtual void Start() = 0;
    virtual bool HasTasks() const = 0;
    // Waits for the running worker to end.
    virtual void WaitFor() = 0;
};

// An Excel export template as the template submenu lists it.
struct TExcelTemplateEntry {
    qint64 Id = 0;
    QString Name;
};

struct TMainServices {
    // Synchronisation and publishing.
    std::function<std::unique_ptr<TSyncManagerBase>(const QString& connectionString)> CreateSyncManager;
    // The reference books from the server with a progress window; its success.
    std::function<bool(QWidget* owner)> RunLoadReferences;
    // Binds the local users to this computer and runs the server's commands; its success.
    std::function<bool(QWidget* mainWindow)> RunLinkUsersAndCommands;
    // The agency, its filials and users from the server, without a window.
    std::function<void()> RunLoadUsers;
    std::function<void()> CancelLoadOwnAdverts;
    std::function<void()> CancelLoadMultilisting;
    std::function<bool(fb::Transaction& tr, int userId)> HasUnpublishedChanges;
    std::function<void(QWidget* owner)> ShowPublishManager;

    // Record editing. Mode 1: the start-up's check with its check box; 0: the menu's.
    std::function<void(QWidget* mainWindow, int mode)> ShowCheckExposition;
    std::function<void(QWidget* mainWindow)> ShowRentEndNotices;
    std::function<void(QWidget* mainWindow)> ShowAgreementEndNotices;
    // Raises on failure.
    std::function<void(fb::Transaction& tr, int userId)> ClearChangeRights;
    // Data class 0 and id 0: every message.
    std::function<void(QWidget* owner, int dataClass, qint64 id)> ShowObjectComments;
    std::function<void(QWidget* owner, const QString& phone)> ShowSearchPhone;
    // The click-to-call provider made again with the proxy.
    std::function<void(const QString& host, int port, const QString& userName, const QString& password)>
        CreateCloudPbx;

    // Excel output and import.
    std::function<void(QWidget* owner)> ShowImportWizard;
    std::function<void(QWidget* owner)> ShowExcelTemplates;
    // The agency's templates by name; raises when they cannot be read.
    std::function<QList<TExcelTemplateEntry>(fb::Transaction& tr)> LoadExcelTemplates;
    std::function<void(QWidget* owner, qint64 templateId)> ExportTemplate;
    std::function<void(QWidget* owner, TViewFormBase* view, bool selectedOnly)> ExportGrid;
    // A grid that is no list view (the match window's); top-aligned: rows of several lines.
    std::function<void(QWidget* owner, QAbstractItemView* grid, bool selectedOnly, bool topAligned)> ExportItemView;

    // Windows of the core. The settings dialog answers false when cancelled, the users
    // window whether something changed.
    std::function<bool(QWidget* owner)> ShowSettingsDialog;
    std::function<bool(QWidget* owner)> ShowUsersWindow;
    // The login's settings dialog for a database without users (network settings only).
    std::function<void(QWidget* owner)> ShowFirstStartSettings;
};

void SetMainServices(TMainServices services);
const TMainServices& MainServices();
using TScopedMainServices = TScopedServices<TMainServices, &MainServices, &SetMainServices>;
