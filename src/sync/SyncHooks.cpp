#include "sync/SyncHooks.h"

#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "core/ui/MainServices.h"
#include "sync/WebTransfer.h"
#include "sync/publish/PublishWindows.h"

#include "firebird/Database.h"

void PlugSyncIntoCore() {
    SetLogUploader([](int kind, const QString&) {
        // The upload needs no database; before the data module exists the client stands
        // on a connection that is never opened.
        fb::Database offline;
        TDM* dm = TDM::instance();
        TWebTransfer transfer(dm ? dm->Database : offline, QStringLiteral("blob.tmp"), false);
        transfer.SendLog(kind);
    });
    // Other subsystems plug in beside: only these services are set.
    TMainServices services = MainServices();
    services.HasUnpublishedChanges = HasUnpublishedChanges;
    services.ShowPublishManager = ShowPublishManager;
    SetMainServices(std::move(services));
}
