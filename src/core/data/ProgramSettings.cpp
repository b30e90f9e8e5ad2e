/*
 * Holds the program-wide settings: it reads the program ini file and dev.ini, turns the CONFIG
 * texts handed to its setters into typed values with defaults, and derives the connection string,
 * network mode, timer intervals and server addresses. setProgramFile has to run first, since the
 * ini file name and the folder defaults are built from ProgramFolder. LoadIni comes before
 * LoadDevIni, which keeps NetworkMode as set from the ini file whenever a server is named. The
 * update keys of the ini file are not cached: each accessor opens the file again when it is
 * called.
 */
#include "core/data/ProgramSettings.h"

#include "core/base/ErrorLog.h"
#include "core/base/FormatSettings.h"
#include "core/base/SyncServices.h"
#include "core/base/UpdateState.h"
#include "core/data/Data.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <limits>

const QString TProgramSettings::SyncHostLabel = QStringLiteral("sync");
const QString TProgramSettings::MultiListingCaption = QStringLiteral("Radizuzod e ZE");

namespace {

// Seconds of dev.ini as the milliseconds a timer takes, kept within its range.
int secondsToMs(const QString& value, int defSeconds) {
    // Widened to 64 bits before multiplying, so a large value such as 3,000,000 seconds (3e9 ms)
    // clamps to INT_MAX instead of overflowing; "90" gives 90000.
    const qint64 ms = qint64(SettingToInt(value, defSeconds)) * 1000;
    return int(std::clamp<qint64>(ms, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A folder given relative to the program's folder, as the updater reads it too.
QString folderOrDefault(const QString& value, const QString& programFolder, const QString& fallback) {
    // A blank or whitespace-only value gives the default, e.g. "" with "C:/App/" and "FILES/"
    // gives "C:/App/FILES/".
    QString folder = value.trimmed();
    if (folder.isEmpty())
        return programFolder + fallback;
    // "data" becomes "C:/App/data/"; an absolute path is kept, and a relative one stays relative
    // when the program folder is unknown.
    if (QDir::isRelativePath(folder) && !programFolder.isEmpty())
        folder = programFolder + folder;
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Reads an ini file; false after writing the error log when it exists but cannot be read.
bool loadIniFile(IniFile& ini) {
    if (ini.load())
        return true;
    // The caller still reads keys from the object after a failure, so every key then takes its
    // default.
    const Exception e(QStringLiteral("Cannot read file ") + ini.fileName());
    WriteErrorLog(QString(), &e);
    return false;
}

} // namespace

// Only countries 1 and 2 have a built-in address; with any other country MainUrl stays empty
// unless dev.ini gives one.
QString TProgramSettings::BuiltInMainUrl(int country) {
    switch (country) {
    case 1:
        return QStringLiteral("https://dorvanta.ru/");
    case 2:
        return QStringLiteral("https://dorvanta.kz/");
    default:
        return {};
    }
}

QString AddHostLabel(const QString& url, const QString& label) {
    // Strict parsing: an invalid text or one without a host is returned unchanged, so an empty
    // main address yields empty derived addresses.
    QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return url;
    u.setHost(label + u'.' + u.host());
    return u.toString();
}

void TProgramSettings::setProgramFile(const QString& executablePath) {
    const QFileInfo exe(executablePath);
    // absolutePath has no trailing slash, hence the '/'. completeBaseName drops only the last
    // suffix, so "prog.bin.exe" gives "prog.bin.ini".
    ProgramFolder = exe.absolutePath() + u'/';
    IniFileName = ProgramFolder + exe.completeBaseName() + QStringLiteral(".ini");
}

bool TProgramSettings::LoadIni() {
    IniFile ini(IniFileName);
    // The values are read even when loading failed, so each one falls back to its default.
    const bool ok = loadIniFile(ini);
    DbServer = ini.readString(QStringLiteral("DB"), QStringLiteral("Server"));
    DbFileName = ini.readString(QStringLiteral("DB"), QStringLiteral("DBName"), QStringLiteral("Dorva.FDB"));
    DbUser = ini.readString(QStringLiteral("DB"), QStringLiteral("User"), QStringLiteral("SYSDBA"));
    DbPassword = ini.readString(QStringLiteral("DB"), QStringLiteral("Password"));
    // Server "db1" gives "db1:Dorva.FDB"; with no server the file name alone is used as a local
    // connection.
    ConnectionString = DbServer.isEmpty() ? DbFileName : DbServer + u':' + DbFileName;
    NetworkMode = !DbServer.isEmpty();
    ConnectTimeOut = SettingToInt(ini.readString(QStringLiteral("Web"), QStringLiteral("ConnectTimeOut")), 10000);
    ReadTimeOut = SettingToInt(ini.readString(QStringLiteral("Web"), QStringLiteral("ReadTimeOut")), 120000);
    MaxAnswerSize = SettingToInt(ini.readString(QStringLiteral("Web"), QStringLiteral("MaxAnswerSize")), 256);
    // A zero or negative size or limit in the file is replaced by the default.
    if (MaxAnswerSize <= 0)
        MaxAnswerSize = 256;
    BackgroundTimeLimit =
        SettingToInt(ini.readString(QStringLiteral("Web"), QStringLiteral("BackgroundTimeLimit")), 1800000);
    if (BackgroundTimeLimit <= 0)
        BackgroundTimeLimit = 1800000;
    return ok;
}

bool TProgramSettings::LoadDevIni() {
    bool ok = true;
    // Existence is checked before loading, so a program without dev.ini is not logged as an error.
    DevIniMode = QFileInfo::exists(DevIniFileName());
    IniFile dev(DevIniFileName());
    if (DevIniMode)
        ok = loadIniFile(dev);
    auto read = [&](const char* section, const char* key) {
        return dev.readString(QLatin1String(section), QLatin1String(key));
    };
    // Without dev.ini every key reads as missing and takes its default.
    MainUrl = dev.readString(QStringLiteral("Web"), QStringLiteral("MainURL"), BuiltInMainUrl(Country));
    FixedWorkstationKey = read("Common", "SKEY");
    NoSendError = SettingToBool(read("Common", "NoSendError"), false);
    // Only when the ini file names no server does dev.ini decide network mode, and then only if
    // dev.ini exists; otherwise the mode is false.
    if (DbServer.isEmpty())
        NetworkMode = DevIniMode && SettingToBool(read("Common", "IsNetVersion"), false);
    DevSendPart = SettingToInt(read("Web", "SendPart"), 0);
    DevSmallPart = SettingToInt(read("Web", "SmallPart"), 0);
    DevMediumPart = SettingToInt(read("Web", "MediumPart"), 0);
    LocalChangesTimerInterval = secondsToMs(read("SyncTimer", "LocalChanges"), 60);
    OwnTimerInterval = secondsToMs(read("SyncTimer", "Own"), 1800);
    MlsTimerInterval = secondsToMs(read("SyncTimer", "MLS"), 5400);
    MyAgencyTimerInterval = secondsToMs(read("SyncTimer", "MyAgency"), 1800);
    // The batch sizes are pushed only in dev mode; otherwise the transfer code keeps whatever
    // sizes it already has.
    if (DevIniMode)
        SetTransferParts(DevSendPart, DevSmallPart, DevMediumPart);

    ServerBaseUrl = AddHostLabel(MainUrl, SyncHostLabel);
    ApiBaseUrl = AddHostLabel(MainUrl, QStringLiteral("api"));
    // Called even without dev.ini, so the error log always receives the flag, false by default.
    SetNoSendError(NoSendError);
    return ok;
}

QString TProgramSettings::PendingDbBackupFile() const {
    IniFile ini(IniFileName);
    if (!loadIniFile(ini))
        return {};
    // Read from disk at each call, because the updater can change the key between runs.
    return ini.readString(UpdateIniSection, PendingDbBackupKey);
}

QString TProgramSettings::UnfinishedAppPackage() const {
    IniFile ini(IniFileName);
    if (!loadIniFile(ini))
        return {};
    return ini.readString(UpdateIniSection, AppPackageBackupKey);
}

bool TProgramSettings::SetPendingDbBackupFile(const QString& fileName) const {
    IniFile ini(IniFileName);
    // Unlike the other accessors, a failed read here is not logged; the result is false either
    // way.
    return ini.load() && ini.writeString(UpdateIniSection, PendingDbBackupKey, fileName);
}

bool TProgramSettings::ClearPendingDbBackupFile() const {
    IniFile ini(IniFileName);
    if (!loadIniFile(ini))
        return false;
    // A key that cannot be removed is logged with the file name, and false tells the caller the
    // restore is still pending.
    if (ini.deleteKey(UpdateIniSection, PendingDbBackupKey))
        return true;
    WriteErrorLog(Exception(QStringLiteral("Cannot write file ") + IniFileName));
    return false;
}

void TProgramSettings::setAgencyId(const QString& value) {
    AgencyId = SettingToInt(value, 0);
}

void TProgramSettings::setAppCode(const QString& value) {
    AppCode = value;
}

void TProgramSettings::setDbVersion(const QString& value) {
    DbVersion = SettingToInt(value, 0);
}

void TProgramSettings::setLastDbBackup(const QString& value) {
    // Parsed with the system short date format; an empty or unparsable text gives an invalid
    // QDate, meaning no backup is known.
    LastDbBackup = QDate::fromString(value.trimmed(), SystemFormatSettings().shortDateFormat);
}

void TProgramSettings::setLastUrl(const QString& value) {
    LastUrl = value;
}

void TProgramSettings::setCountry(const QString& value) {
    Country = SettingToInt(value, 1);
}

void TProgramSettings::setFilesFolder(const QString& value) {
    // Needs ProgramFolder, so setProgramFile must have run before the CONFIG paths are applied.
    FilesFolder = folderOrDefault(value, ProgramFolder, QStringLiteral("FILES/"));
}

void TProgramSettings::setBackupFolder(const QString& value) {
    BackupFolder = folderOrDefault(value, ProgramFolder, QStringLiteral("BACKUP/"));
}

void TProgramSettings::setProxy(const QString& host, const QString& port, const QString& userName,
                                const QString& password) {
    ProxyHost = host;
    ProxyPort = SettingToInt(port, 0);
    ProxyUserName = userName;
    ProxyPassword = password;
}

void TProgramSettings::setSlowConnection(const QString& value) {
    SlowConnection = SettingToBool(value, false);
}

const QString TProgramSettings::DefaultMapScriptUrl = QStringLiteral("https://api-maps.yandex.ru");
const QString TProgramSettings::DefaultMapStaticUrl = QStringLiteral("https://static-maps.yandex.ru");
const QString TProgramSettings::DefaultMapGeocoderUrl = QStringLiteral("https://geocode-maps.yandex.ru");
const QString TProgramSettings::DefaultMapPlaceUrl = QStringLiteral("https://www.google.com");

void TProgramSettings::setMapServices(const QString& scriptUrl, const QString& staticUrl,
                                      const QString& geocoderUrl, const QString& placeUrl,
                                      const QString& apiKey) {
    // Blank or whitespace-only values fall back to the built-in address; the API key is trimmed
    // but has no default.
    const auto orDefault = [](const QString& value, const QString& builtIn) {
        const QString text = value.trimmed();
        return text.isEmpty() ? builtIn : text;
    };
    MapScriptUrl = orDefault(scriptUrl, DefaultMapScriptUrl);
    MapStaticUrl = orDefault(staticUrl, DefaultMapStaticUrl);
    MapGeocoderUrl = orDefault(geocoderUrl, DefaultMapGeocoderUrl);
    MapPlaceUrl = orDefault(placeUrl, DefaultMapPlaceUrl);
    MapApiKey = apiKey.trimmed();
}

void TProgramSettings::applyConfig(const ConfigLookup& config) {
    const QString common = QStringLiteral("COMMON"), version = QStringLiteral("VERSION");
    setAgencyId(config(common, QStringLiteral("AGENCY_ID")));
    setAppCode(config(version, QStringLiteral("APP_CODE")));
    setDbVersion(config(version, QStringLiteral("DB_VER")));
    setLastDbBackup(config(common, QStringLiteral("LAST_DB_BACKUP")));
    setLastUrl(config(common, QStringLiteral("LAST_URL")));
    setCountry(config(common, QStringLiteral("COUNTRY")));
}

void TProgramSettings::applyConfigPaths(const ConfigLookup& config) {
    const QString dirs = QStringLiteral("DIRECTORIES"), proxy = QStringLiteral("PROXY");
    setFilesFolder(config(dirs, QStringLiteral("FILES")));
    setBackupFolder(config(dirs, QStringLiteral("BACKUP")));
    setProxy(config(proxy, QStringLiteral("HOST")), config(proxy, QStringLiteral("PORT")),
             config(proxy, QStringLiteral("USERNAME")), config(proxy, QStringLiteral("PASSWORD")));
    setSlowConnection(config(QStringLiteral("INTERNET"), QStringLiteral("SLOW")));
    // The slow-connection flag goes to the batch sizes right after it is read, so they follow
    // CONFIG at start-up.
    SetSlowInternetParts(SlowConnection);
    // The provider is fixed at 1 whatever CONFIG holds.
    MapProviderId = 1;
    const QString map = QStringLiteral("MAP");
    setMapServices(config(map, QStringLiteral("SCRIPT_URL")), config(map, QStringLiteral("STATIC_URL")),
                   config(map, QStringLiteral("GEOCODER_URL")), config(map, QStringLiteral("PLACE_URL")),
                   config(map, QStringLiteral("API_KEY")));
}

TProgramSettings& ProgramSettings() {
    // A function-local static: created on the first call, with its initialisation made thread-safe
    // by C++11.
    static TProgramSettings settings;
    return settings;
}

QUrl StreetViewUrl(const QString& location, const QString& street) {
    QUrl url(ProgramSettings().MapPlaceUrl);
    // A configured place address that does not parse or has no host is replaced by the built-in
    // one.
    if (!url.isValid() || url.host().isEmpty())
        url = QUrl(TProgramSettings::DefaultMapPlaceUrl);
    // The query and fragment are cleared, so anything left over in the configured address does not
    // follow the place path.
    url.setQuery(QString());
    url.setFragment(QString());
    // setPath encodes what a path cannot hold, so an address never adds a query or a fragment.
    url.setPath(QStringLiteral("/maps/place/") + location + QStringLiteral(", ") + street);
    return url;
}

QString MaskMapApiKey(QString text) {
    // Compiled once. The match is case-insensitive and the value ends at '&', whitespace, a quote
    // or an angle bracket; "q?ApiKey=abc&z=1" becomes "q?ApiKey=***&z=1", with the captured group
    // keeping the original spelling of the key.
    static const QRegularExpression key(QStringLiteral("(apikey=)[^&\\s\"'<>]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    return text.replace(key, QStringLiteral("\\1***"));
}
