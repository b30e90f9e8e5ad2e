#pragma once

#include "updater/HttpClient.h"

#include "firebird/Database.h"
#include "firebird/Transaction.h"

#include <QDateTime>
#include <QString>

#include <functional>

class IniFile;

namespace upd {

// Reads an ini file; one that exists but cannot be read raises EInOutError.
void LoadIniFile(IniFile& ini);

// The state of one run of the updater and the routines that work on it without a
// window: the settings of the ini files and of CONFIG, the database connection, the
// log upload, the remembered database backup, the backup and restore of the database
// and the check for other programs attached to it. Failures are entries of
// "Update.log" and false results; only the attachment check asks the user.
class TUpdater {
public:
    TUpdater();
    ~TUpdater();
    TUpdater(const TUpdater&) = delete;
    TUpdater& operator=(const TUpdater&) = delete;

    // The folder of the updater's executable fixes the paths below and the log file.
    void SetAppFolder(const QString& folder);

    // Paths in the application folder (folders end with "/").
    QString AppPath;
    QString IniFileName;    // the main program's "Dorvanta.ini"
    QString DevIniFileName; // "dev.ini", optional
    QString LogFileName;    // "Update.log"
    QString TempPath;       // "Temp/"
    QString UpdAppPath;     // program package: "Temp/UpdAPP/"
    QString UpdDbPath;      // database package: "Temp/UpdDB/"
    QString DllPath;        // "UPDATE/DLL/"

    // The ini files.
    QString DbServer; // empty for a local database
    QString DbName;
    QString DbUser;
    QString DbPassword;
    QString MainUrl; // the base web address

    // CONFIG.
    QString FilesPath;
    QString UpdatePath;
    QString BackupPath;
    int DbVer = 0;
    int LastDbUserId = 0;
    THttpProxy Proxy;

    // The main program's version block.
    QString AppCode;
    int AppVer = 0;

    fb::Database Database;
    fb::Transaction DBTransaction;

    // The database backup in use: read at the start of a run, or made by BackupDB.
    QString DbBackupFile;

    // Progress: the operations add their fraction scaled to the weight of the step.
    double StepWeight = 100;
    std::function<void(double fraction)> OnProgress;
    std::function<void(const QString& text)> OnOperation;

    // The server, ":" and the database file; the file alone without a server.
    QString ConnectionString() const;
    // The local database file, a relative name taken in the application folder.
    QString LocalDbPath() const;

    // The database location and credentials of the ini file, the base web address of dev.ini.
    bool LoadINI();
    bool DBConnect();
    bool DBDisconnect();
    // The folders, the database version, the user id of the requests and the proxy.
    bool LoadConfig();

    // Posts "Update.log" to the base web address + "app/log/bdlog.html".
    bool PostLog(int appVer, int dbVer);

    QString LoadConfigParam(const QString& section, const QString& param);
    bool DeleteConfigParam(const QString& section, const QString& param);

    // The pending restore: the ini key Update/LastDbBackupFile, with the CONFIG row
    // UPDATE/LAST_DB_BACKUP_FILE beside it.
    QString GetLastDbBackupFile();
    bool SetLastDbBackupFile(const QString& path);
    void ClearLastDbBackupFile();

    // True when no other program is attached to the database; else asks the user to
    // close them and looks again, false when the user gives up.
    bool CheckOtherDBConnections();

    // Backs the database up into the folder (a service backup with a server, a copy of
    // the file without one) and remembers the backup for a pending restore.
    bool BackupDB(const QString& folder);
    bool BackupDBToBackup();
    bool BackupDBToFile();
    // Restores DbBackupFile and forgets the pending restore when that worked.
    bool RestoreDB();
    bool RestoreFromBackup();
    bool RestoreFromFile();

private:
    void setOperation(const QString& text);
    void showProgress(double fraction);
    fb::ConnectParams connectParams() const;
    // The line handler of the backup and restore services.
    std::function<void(const QString&)> serviceProgress();

    qint64 m_httpExpected = 0;
};

// "DB dd.mm.yyyy hh;nn;ss" + ".bkp" (a service backup) or ".cdb" (a copy of the file).
QString BackupFileName(const QString& folder, const QDateTime& at, bool serviceBackup);

// The text of the box that asks to close the other programs; hosts may be empty.
QString OtherConnectionsText(const QString& hosts);

} // namespace upd
