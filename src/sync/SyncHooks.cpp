/*
 * Wires synchronisation into the core's service tables. Each table is read, only the members sync
 * provides are replaced, and the table is written back, so members set by other subsystems
 * survive. The server link is a function-local static whose address is handed to the core, so it
 * stays valid until the program ends. The lambdas adapt argument lists and fix defaults where the
 * core's signatures differ from the Run functions.
 */
#include "sync/SyncHooks.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/ServerLink.h"
#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "core/ui/MainServices.h"
#include "editing/base/EditingServices.h"
#include "framework/adverts/ViewOwn.h"
#include "framework/objects/ObjectServices.h"
#include "sync/SyncManager.h"
#include "sync/WebTransfer.h"
#include "sync/WebTransferRequests.h"
#include "sync/publish/PublishWindows.h"

#include "firebird/Database.h"

namespace {

// The application core's requests to the server, each on a client of its own.
class TSyncServerLink : public TServerLink {
public:
    // Each override only forwards to the matching Run function.
    int LoadUsers() override { return RunLoadUsers(); }
    int LoadAgencySettings() override { return RunLoadAgencySettings(); }
    bool LinkUser(QWidget* owner, int userId) override { return RunLinkUser(owner, userId); }
    bool UnlinkUser(QWidget* owner, int userId) override { return RunUnlinkUser(owner, userId); }
    bool SaveAgencySettings(qint64 rowId) override { return RunSaveAgencySettings(rowId); }
    bool UploadPublicLevels() override { return RunUploadPublicLevels(); }
    bool RelinkLocalUsers(const QString& userIds, QString& failure) override {
        // The out string is passed by address to the Run function.
        return RunRelinkLocalUsers(userIds, &failure);
    }
    int LoadVersions() override { return RunLoadVersions(); }
    int UploadObjectsFromOwn(const QString& ids) override { return RunUploadObjectsFromOwn(ids); }
};

} // namespace

void PlugSyncIntoCore() {
    TCoreServices core = CoreServices();
    // Only the log kind is used; the text argument is ignored.
    core.UploadLog = [](int kind, const QString&) {
        // The upload needs no database; before the data module exists the client stands
        // on a connection that is never opened.
        fb::Database offline;
        TDM* dm = TDM::instance();
        TWebTransfer transfer(dm ? dm->Database : offline, QStringLiteral("blob.tmp"), false);
        transfer.SendLog(kind);
    };
    SetCoreServices(std::move(core));
    // Static, so the pointer given to SetServerLink remains valid after this function returns.
    static TSyncServerLink link;
    SetServerLink(&link);

    // Other subsystems plug in beside: only these services are set.
    TMainServices services = MainServices();
    services.HasUnpublishedChanges = HasUnpublishedChanges;
    services.ShowPublishManager = ShowPublishManager;
    // City key 0 and true are fixed here, since the main window's hook takes only an owner.
    services.RunLoadReferences = [](QWidget* owner) { return RunLoadReferences(owner, 0, true); };
    services.RunLinkUsersAndCommands = RunLinkUsersAndCommands;
    services.RunLoadUsers = [] { RunLoadUsers(); };
    services.CancelLoadOwnAdverts = CancelLoadOwnAdverts;
    services.CancelLoadMultilisting = CancelLoadMultilisting;
    // The workers connect as the data module does, on a connection of their own.
    services.CreateSyncManager = [](const QString& connectionString) -> std::unique_ptr<TSyncManagerBase> {
        fb::ConnectParams params;
        if (TDM* dm = TDM::instance())
            params = dm->connectParams();
        params.database = connectionString;
        return std::make_unique<TSyncManager>(params);
    };
    SetMainServices(std::move(services));

    TObjectListServices objects = ObjectListServices();
    objects.RunUploadChanges = RunUploadChanges;
    objects.RunTransferRights = RunTransferRights;
    objects.RunDownloadChanges = RunDownloadChanges;
    objects.RunLoadObjectPhotos = RunLoadObjectPhotos;
    objects.RunSendOwnAdvertMark = [](QWidget* owner, DataClass dataClass, int markType, qint64 advertId,
                                      const QString& text) {
        // The hook's arguments come in a different order; text is moved ahead of advertId.
        return RunSendOwnAdvertMark(owner, dataClass, markType, text, advertId);
    };
    SetObjectListServices(std::move(objects));

    TEditingServices editing = EditingServices();
    // The city key is forwarded and the last argument is fixed at true, as in RunLoadReferences
    // above.
    editing.LoadCityReferences = [](QWidget* owner, int cityKey) {
        return RunLoadReferences(owner, cityKey, true);
    };
    SetEditingServices(std::move(editing));
}
