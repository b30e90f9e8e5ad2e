#include "sync/SyncHooks.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "sync/WebTransfer.h"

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
}
