// Runs one synchronisation operation on a database file against a base address and exits with
// its result code (100 when it could not run at all), with the small batches of a slow line. The user is
// IVANOV of the demo agency unless given, the workstation key "WD-1"; logs and temporary files go beside the
// database.
//
//   dv_sync_probe DATABASE BASE_URL [full|upload|all|agency|own|mls|rights [USER_ID LOGIN PASSWORD]]
#include "core/base/ErrorLog.h"
#include "sync/WebTransfer.h"

#include "firebird/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <map>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: dv_sync_probe DATABASE BASE_URL [OPERATION [USER_ID LOGIN PASSWORD]]\n");
        return 100;
    }
    const QString folder = QFileInfo(args[1]).absolutePath() + QStringLiteral("/probe/");
    QDir().mkpath(folder + QStringLiteral("Temp"));
    SetErrorLogFolder(folder);
    SetNoSendError(true);

    TSyncContext c;
    c.UserId = args.size() > 4 ? args[4].toInt() : 102;
    c.Login = args.size() > 5 ? args[5] : QStringLiteral("IVANOV");
    c.Password = args.size() > 6 ? args[6] : QStringLiteral("agent1");
    c.WorkstationKey = QStringLiteral("WD-1");
    c.AgencyId = 1;
    c.AllowOwn = true;
    c.OwnAdvertService = true;
    c.AppCode = QStringLiteral("DV");
    c.DbVersion = 30000;
    c.BaseUrl = args[2].endsWith(u'/') ? args[2] : args[2] + u'/';
    c.ConnectTimeOut = 5000;
    c.ReadTimeOut = 20000;
    c.ProgramFolder = folder;
    c.TempFolder = folder + QStringLiteral("Temp/");
    c.FilesFolder = folder + QStringLiteral("FILES/");

    const std::map<QString, std::function<bool(TWebTransfer&)>> operations{
        {QStringLiteral("full"), [](TWebTransfer& t) { return t.FullUpdate(); }},
        {QStringLiteral("upload"), [](TWebTransfer& t) { return t.UploadChanges(); }},
        {QStringLiteral("all"), [](TWebTransfer& t) { return t.UploadAllData(); }},
        {QStringLiteral("agency"), [](TWebTransfer& t) { return t.LoadAgencyData(); }},
        {QStringLiteral("own"), [](TWebTransfer& t) { return t.LoadOwnAdverts(); }},
        {QStringLiteral("mls"), [](TWebTransfer& t) { return t.LoadMultilisting(); }},
        {QStringLiteral("rights"), [](TWebTransfer& t) { return t.TransferRights(); }}};
    const auto op = operations.find(args.size() > 3 ? args[3] : QStringLiteral("full"));
    if (op == operations.end()) {
        std::fprintf(stderr, "unknown operation\n");
        return 100;
    }
    try {
        fb::Database db;
        fb::ConnectParams params;
        params.database = args[1];
        db.attach(params);
        int code = 0;
        {
            TWebTransfer transfer(db, QStringLiteral("bg_blob.tmp"), true, c);
            op->second(transfer);
            code = transfer.ResultCode();
        }
        db.detach();
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 100;
    }
}
