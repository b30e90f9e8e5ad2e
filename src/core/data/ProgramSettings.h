#pragma once

#include <QDate>
#include <QString>

#include <functional>

// The program-wide values read from the program ini file, dev.ini and the CONFIG and
// SETTINGS tables, read by every subsystem. The files are read here; the tables are read
// by the data module, which hands their texts to the setters below so that every
// default and derivation lives in one place.
class TProgramSettings {
public:
    // The built-in main address of the central server for a country (1 or 2); empty for
    // any other country.
    static QString BuiltInMainUrl(int country);
    // The sub-domain label of the synchronisation service.
    static const QString SyncHostLabel;
    static const QString MultiListingCaption;

    // Set by the main window at creation: the executable's folder (ending in "/") and
    // the executable's path with its extension replaced by ".ini".
    void setProgramFile(const QString& executablePath);
    QString DevIniFileName() const { return ProgramFolder + QStringLiteral("dev.ini"); }

    // Reads the program ini file; a missing file gives every default. False (after writing
    // the error log) when the file exists but cannot be read.
    bool LoadIni();
    // Reads dev.ini when it exists (its batch sizes go to SetTransferParts, its NoSendError
    // to the error log), then derives ServerBaseUrl and ApiBaseUrl from the main address.
    // False (after writing the error log) when dev.ini cannot be read.
    bool LoadDevIni();

    // The ini file's pending restore (Update/LastDbBackupFile), read and written at the
    // moment it is needed, as the updater changes it between runs. A file that cannot be
    // read is logged and reads as no pending restore; a failed removal is logged.
    QString PendingDbBackupFile() const;
    // The backup of a program package the updater began and did not finish; empty when none.
    QString UnfinishedAppPackage() const;
    bool SetPendingDbBackupFile(const QString& fileName) const;
    bool ClearPendingDbBackupFile() const;

    // CONFIG values, each given as the stored text (empty when the row is missing).
    void setAgencyId(const QString& value);         // COMMON/AGENCY_ID, default 0
    void setAppCode(const QString& value);          // VERSION/APP_CODE
    void setDbVersion(const QString& value);        // VERSION/DB_VER, default 0
    void setLastDbBackup(const QString& value);     // COMMON/LAST_DB_BACKUP (short date), default none
    void setLastUrl(const QString& value);          // COMMON/LAST_URL
    void setCountry(const QString& value);          // COMMON/COUNTRY, default 1
    void setFilesFolder(const QString& value);      // DIRECTORIES/FILES, default ProgramFolder + "FILES/"
    void setBackupFolder(const QString& value);     // DIRECTORIES/BACKUP, default ProgramFolder + "BACKUP/"
    void setProxy(const QString& host, const QString& port, const QString& userName, const QString& password);
    void setSlowConnection(const QString& value);   // INTERNET/SLOW, default false
    // SETTINGS APP/APP_SET.
    void setAppSet(const QString& value) { SimplifiedAddressMode = value == QStringLiteral("2"); }

    // Reads the CONFIG values of the two start-up loaders through the given lookup
    // (section, parameter) -> stored text. The paths loader also sets the batch sizes
    // of the slow-connection flag.
    using ConfigLookup = std::function<QString(const QString& section, const QString& param)>;
    void applyConfig(const ConfigLookup& config);
    void applyConfigPaths(const ConfigLookup& config);

    // Files and folders.
    QString ProgramFolder;
    QString IniFileName;

    // Program ini file, section DB.
    QString DbServer;
    QString DbFileName = QStringLiteral("Dorva.FDB");
    QString DbUser = QStringLiteral("SYSDBA");
    QString DbPassword;
    QString ConnectionString = QStringLiteral("Dorva.FDB");
    bool NetworkMode = false;
    // Section Web, milliseconds.
    int ConnectTimeOut = 10000;
    int ReadTimeOut = 120000;
    // The largest server answer once inflated, in megabytes, and how long one exchange of
    // the background synchronisation may take in all, in milliseconds.
    int MaxAnswerSize = 256;
    int BackgroundTimeLimit = 1800 * 1000;

    // dev.ini.
    bool DevIniMode = false;
    QString MainUrl;
    QString FixedWorkstationKey;
    bool NoSendError = false;
    // Batch sizes; 0 keeps the built-in size.
    int DevSendPart = 0;
    int DevSmallPart = 0;
    int DevMediumPart = 0;
    // Synchronisation timers, milliseconds.
    int LocalChangesTimerInterval = 60 * 1000;
    int OwnTimerInterval = 1800 * 1000;
    int MlsTimerInterval = 5400 * 1000;
    int MyAgencyTimerInterval = 1800 * 1000;

    QString ServerBaseUrl;
    QString ApiBaseUrl;

    // CONFIG.
    int AgencyId = 0;
    QString AppCode;
    int DbVersion = 0;
    QDate LastDbBackup;
    QString LastUrl;
    int Country = 1;
    QString FilesFolder;
    QString BackupFolder;
    QString ProxyHost;
    int ProxyPort = 0;
    QString ProxyUserName;
    QString ProxyPassword;
    bool SlowConnection = false;
    int MapProviderId = 1;

    // SETTINGS.
    bool SimplifiedAddressMode = false;
};

// The one instance of the running program.
TProgramSettings& ProgramSettings();

// The address with the label put in front of its host: "http://example.org/x" and "sync"
// give "http://sync.example.org/x"; https addresses alike. A text without a host stays.
QString AddHostLabel(const QString& url, const QString& label);
