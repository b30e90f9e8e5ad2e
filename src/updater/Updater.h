#pragma once

#include "platform/HttpClient.h"
#include "updater/UpdateUtils.h"

#include "firebird/Database.h"
#include "firebird/Transaction.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class IniFile;

namespace platform {
class SingleInstanceLock;
}

namespace upd {

// Reads an ini file; one that exists but cannot be read raises EInOutError.
void LoadIniFile(IniFile& ini);

// How a run ended: Terminated ends the program at once, Closed closes the window; only a
// run that reached the installation started the companion program.
// Stopped: a signal asked the program to end; the version being installed was finished or
// rolled back, and nothing else was started.
enum class TRunEnd { Terminated, Closed, Stopped };

// The state of one run of the updater and the routines that work on it without a
// window: the settings of the ini files and of CONFIG, the database connection, the
// log upload, the remembered database backup, the backup and restore of the database,
// the check for other programs attached to it, the update packages with their file and
// command lists, and the run itself. Failures are entries of "Update.log" and false
// results; the run shows the user one box, the attachment check asks.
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
    QString IniFileName;       // the main program's "Dorvanta.ini"
    QString DevIniFileName;    // "dev.ini", optional
    QString LogFileName;       // "Update.log"
    QString TempPath;          // "Temp/"
    QString UpdAppPath;        // program package: "Temp/UpdAPP/"
    QString UpdDbPath;         // database package: "Temp/UpdDB/"
    QString DllPath;           // "UPDATE/DLL/"
    QString CompanionFileName; // the maker's companion program "DVDLLUpd"

    // The ini files.
    QString DbServer; // empty for a local database
    QString DbName;
    QString DbUser;
    QString DbPassword;
    QString MainUrl;            // the base web address
    int ConnectTimeOut = 10000; // milliseconds, ini [Web], for the package downloads
    int ReadTimeOut = 120000;

    // CONFIG.
    QString FilesPath;
    QString UpdatePath;
    QString BackupPath;
    int DbVer = 0;
    int LastDbUserId = 0;
    THttpProxy Proxy;
    QString PackagePath;    // update folder + "Files/": the downloaded packages, kept
    QString PackageLogPath; // update folder + "Logs/": the log of each package

    // The hand-over of the main program, passed on to the companion program.
    QString Login;
    QString Password;

    // The main program's version block.
    QString AppCode;
    int AppVer = 0;

    fb::Database Database;
    fb::Transaction DBTransaction;

    // The database backup in use: read at the start of a run, or made by BackupDB.
    QString DbBackupFile;
    // CONFIG's VERSION/APP_CODE, read by RestoreDB before it detaches; a copy of the file
    // must carry it. None when the database was not open.
    std::optional<QString> InstalledAppCode;

    // The version being installed: its texts, what its packages backed up (and a
    // rollback must restore), and whether a command list named the DLL folder, which
    // stops the installation after this version.
    QString AppVerText;
    QString DbVerText;
    bool AppFilesBackedUp = false;
    bool DbFilesBackedUp = false;
    bool DbBackedUp = false;
    bool DllFlag = false;
    // [TEMP_PATH]: the folder of the package being installed.
    QString PackageTempPath;

    // Progress of the whole run: each version weighs 100, its steps share that, the
    // commands of a list share their step, and the operations add their fraction scaled
    // to the weight of the step.
    int VersionCount = 1;
    int VersionIndex = 0;
    int StepsDone = 0;
    double StepWeight = 100;
    double SubStepWeight = 0;
    int CommandIndex = 0;
    // Gets the gauge position (of VersionCount x 100): steps done x step weight +
    // version index x 100 + the fraction of the operation.
    std::function<void(double position)> OnProgress;
    std::function<void(const QString& text)> OnOperation;
    std::function<void(const QString& text)> OnVersion;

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

    // Waits until the main program has ended, looking every interval and asking the user
    // to close it meanwhile, then holds its single-instance lock so that it cannot start
    // during the update.
    void WaitForMainProgram(int intervalMs = 2000);
    bool HoldsMainProgramLock() const;

    // What the window does when it is made: the paths of the folder, an empty log, the
    // main program's version block, the ini files, the connection and the settings.
    // Returns the text of the box that ends the program, empty when the run can start.
    QString Prepare(const QString& appFolder);
    // The run: the pending restore, the version list, the downloads, the installation
    // version by version with the rollback of a failing one, the log upload and the
    // start of the companion program.
    TRunEnd Run();

    // Posts "Update.log" to the base web address + "app/log/bdlog.html".
    bool PostLog(int appVer, int dbVer);

    QString LoadConfigParam(const QString& section, const QString& param);
    bool DeleteConfigParam(const QString& section, const QString& param);

    // The pending restore: the ini key Update/LastDbBackupFile, with the CONFIG row
    // UPDATE/LAST_DB_BACKUP_FILE beside it.
    QString GetLastDbBackupFile();
    bool SetLastDbBackupFile(const QString& path);
    void ClearLastDbBackupFile();

    // The program package being installed: the ini key Update/AppPackageBackup holds the
    // backup folder of its files from before the first command of its list until its
    // version is whole, with a copy of its "backup.fls" beside that folder (the folder's
    // name + ".fls"). A run that finds it restores those files first, so that a package
    // cut short (the updater killed, the computer switched off) never leaves half a version.
    QString GetAppPackageBackup();
    bool SetAppPackageBackup(const QString& listFile, const QString& backupFolder);
    void ClearAppPackageBackup();
    // The list kept for the backup folder.
    static QString AppPackageListFile(const QString& backupFolder);
    // Restores the files of an unfinished program package; true when there was none or
    // its files are back, and then the program's version is read again.
    bool RestoreUnfinishedAppPackage();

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

    // The packages: code + "_A" + program number or "_D" + database number + ".upd".
    static QString PackageName(const QString& code, int appVer, int dbVer);
    // The size the server gives for a package, 0 when it gives none.
    qint64 GetFileSize(const QString& code, int appVer, int dbVer);
    // The package is in the package folder: a kept one of the server's size, or a whole
    // new download.
    bool GetFile(const QString& code, int appVer, int dbVer);
    bool UnZipUpdFile(const QString& package, const QString& folder);
    // Copies the files of the list ("backup.fls") from the program folder into the
    // backup folder; a listed file that does not exist yet is new and has no copy.
    bool BackupFiles(const QString& listFile, const QString& backupFolder);
    // Copies them back; a listed file without a copy was new and is deleted.
    bool RestoreFiles(const QString& listFile, const QString& backupFolder);
    // Runs the command list ("update.cmd").
    bool DoCMD(const QString& commandFile);
    bool SQLScript(const QString& scriptFile);
    bool DoCopyFile(const QString& arguments);
    bool DoMoveFile(const QString& arguments);
    bool ChangeDBVer(int number);
    bool UpdateApp(int appVer);
    bool UpdateDB(int dbVer);

    // The folders the path macros stand for, with the package being installed.
    TPathMacros PathMacros() const;
    // Starts the companion program when it is there, without waiting for it.
    bool StartCompanion(bool nextUpdate);
    void ShowProgress(double fraction);

    // A signal (SIGTERM, SIGINT, SIGHUP) asked the program to end: the run stops at the next
    // point where no version is half installed.
    static bool StopRequested();

private:
    void setOperation(const QString& text);
    void setVersionText(const QString& text);
    void showProgress(double fraction) { ShowProgress(fraction); }
    bool restoreVersion();
    // Logs, once, that the run stops on the signal; true when it must.
    bool stopping();
    TRunEnd endStopped();
    void beginRestoreProgress();
    bool m_stopLogged = false;
    bool fileCommand(const QString& arguments, bool move);
    THttpForm downloadForm(const QString& code, int appVer, int dbVer, bool size) const;
    QString downloadFailure(const QString& text, const QString& name) const;
    fb::ConnectParams connectParams() const;
    // The line handler of the backup and restore services.
    std::function<void(const QString&)> serviceProgress();

    qint64 m_httpExpected = 0;
    std::unique_ptr<platform::SingleInstanceLock> m_mainProgramLock;
};

// "DB dd.mm.yyyy hh;nn;ss" + ".bkp" (a service backup) or ".cdb" (a copy of the file).
QString BackupFileName(const QString& folder, const QDateTime& at, bool serviceBackup);

// The text of the box that asks to close the other programs; hosts may be empty.
QString OtherConnectionsText(const QString& hosts);

} // namespace upd
