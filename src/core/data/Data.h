#pragma once

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "platform/Exceptions.h"

#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace fb {
class DataSet;
}

class TProgramSettings;

// A window's stored size (per user, in DBUSER_CONFIG).
struct TWindowSize {
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
    bool operator==(const TWindowSize&) const = default;
};

// The agency's settings of CONFIG_AGENCY, loaded for the current agency.
struct TAgencySettings {
    bool ShowObjectContact = false;
    bool ExportContact = false;
    bool AutoPcLink = false;
    bool UseWatermark = false;
    QImage Watermark; // null: no watermark is applied
    int WatermarkOpacity = 150;
    bool WatermarkTransparentBackground = false;
    int WatermarkHorizontalAlign = 2;
    int WatermarkVerticalAlign = 2;
    QMap<QString, int> ExpositionDays; // "<TABLE>_SALE" / "<TABLE>_RENT" -> days
    int PbxBrandId = 0;
    QString PbxUrl;
    QString PbxToken;
};

// The current user's settings of DBUSER_CONFIG.
struct TUserSettings {
    QString ObjectAccessAgentIds;
    QString DemandAccessAgentIds;
    bool ApplyAccessAgentIds = false;
    int RegionId = 0;
    int CityId = 0;
    int PriceCurrencyId = 0;
    int RentCurrencyId = 0;
    int CommerceRentPeriodId = 0;
    int LivingRentPeriodId = 0;
    int SquareGroundUnitId = 0;
    int Section = 0;
    bool ShowChangeRightObjectContact = true;
    bool ShowCheckExposition = true;
    bool ShowInViewFilter = true;
    int ImportMode = 0;
    int ImportDataClass = 3;
    bool ImportClearOldObjects = false;
    QString ImportToken;
    int DefaultCityTypeId = 0; // TYPE_ID of the default city's ADDRESS1 row
    // Navigator expand states by data class (1-29) and node (0-16).
    std::array<std::array<bool, 17>, 30> ExpandStates{};
};

TAgencySettings& AgencySettings();
TUserSettings& UserSettings();

// Settings values are texts: "True"/non-zero are true, "False"/"0" false, anything else the default.
bool SettingToBool(const QString& value, bool def);
int SettingToInt(const QString& value, int def);
QString BoolToSetting(bool value);

// The key of this computer for the local database: that of the disk and file system
// holding the database file named in the settings.
QString GetWorkstationKeyLocal();

// The data module: the one connection of the main program to its database, the
// shared read and write transactions, and the operations every subsystem runs its
// SQL through.
//
// Every operation follows one convention: a query made for the one call; reads in
// DBTransaction, writes (and reads that must see the latest committed data) in
// DBUpdateTransaction or in a transaction the caller passes; a failure of the
// program's own or of the database is written to the error log and turns into the
// operation's failure value, and a write that commits also rolls back.
class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The global instance while one exists (created by the start-up).
    static TDM* instance();

    fb::Database Database;
    fb::Transaction DBTransaction;       // read only, read committed
    fb::Transaction DBUpdateTransaction; // read committed

    // Where OpenDatabase connects: the connection string and the credentials of the ini file.
    void setConnectParams(const fb::ConnectParams& p) { m_connect = p; }
    // The connection string and the credentials of the ini file's DB section.
    void setConnectParams(const TProgramSettings& settings);
    const fb::ConnectParams& connectParams() const { return m_connect; }

    // Connects, offering a restore from a backup when that fails. Shows its own boxes.
    bool OpenDatabase();

    // Seams of OpenDatabase: the connection itself, the restore (with no file: the user
    // picks one), and whether this user may read and write a local database file.
    std::function<void(const fb::ConnectParams&)> connectHook;
    std::function<bool()> restoreHook;
    std::function<bool(const QString& path)> fileAccessHook;

    // Ids made by the database; 0 means no id (the failure is logged).
    qint64 GenObjectId(int dataClass);
    qint64 GenObjectSubDataId();
    qint64 GenExcelTemplateId();

    // The users book (kind 1007) gives the NUM of a user id; plugged in by the reference books.
    using UserNumLookup = std::function<std::optional<int>(int userId)>;
    void setUserNumLookup(UserNumLookup f) { m_userNum = std::move(f); }

    // ObjectNumber: "<id mod 10 000 000>-<NUM of the user id div 10 000 000>".
    QString GetObjectNumberText(qint64 id) const;
    // ObjectNumber for data classes 1-11 and 13, the plain id for every other code.
    QString GetObjectIdText(int dataClass, qint64 id) const;

    // --- Settings tables ---------------------------------------------------------
    // CONFIG: this installation. Get/Set match SECTION and PARAM exactly (letter case counts).
    QString GetConfig(const QString& section, const QString& param);
    // Writes only when the stored value differs (committed at once); raises on failure.
    void SetConfig(const QString& section, const QString& param, const QString& value);
    bool WriteConfig(fb::Transaction& tr, const QString& section, const QString& param, const QString& value);
    bool DeleteConfig(fb::Transaction& tr, const QString& section, const QString& param);

    // DBUSER_CONFIG: per user.
    QString GetUserConfig(int userId, const QString& section, const QString& param);
    void SetUserConfig(int userId, const QString& section, const QString& param, const QString& value);
    QString ReadUserConfig(fb::Transaction& tr, int userId, const QString& section, const QString& param);
    bool WriteUserConfig(fb::Transaction& tr, int userId, const QString& section, const QString& param,
                         const QString& value);
    bool WriteUserConfigValues(fb::Transaction& tr, int userId, const QStringList& sections, const QStringList& params,
                               const QStringList& values);
    bool LoadWindowSize(fb::Transaction& tr, int userId, const QString& windowKey, TWindowSize& size);
    int SaveWindowSize(fb::Transaction& tr, const QString& windowKey, const TWindowSize& newSize,
                       const TWindowSize& oldSize);

    // CONFIG_AGENCY: the current agency's rows; blob receives BLOB_VAL when given.
    QString GetAgencyConfig(const QString& section, const QString& param, QByteArray* blob = nullptr);
    // Returns the row's ID; a null blob clears BLOB_VAL. Raises on failure.
    qint64 SetAgencyConfig(const QString& section, const QString& param, const QString& value,
                           const QByteArray* blob = nullptr);

    // SETTINGS: valid only while LoadSettings runs (the rows of the agency's city, region and 0).
    QString GetSetting(const QString& section, const QString& name, const QString& def) const;

    // Loaders of the program-wide values; false after writing the error log.
    bool LoadConfig();
    bool LoadConfigPaths();
    bool LoadSettings();
    bool LoadAgencyConfig();
    bool LoadUserConfig();
    bool LoadDefaultCityType();
    bool LoadExpandStates();

    // --- Pending restore ---------------------------------------------------------------
    // The backup the updater left to be restored: the ini file's Update/LastDbBackupFile,
    // else CONFIG UPDATE/LAST_DB_BACKUP_FILE; an unreadable ini file is logged and counts
    // as none.
    QString GetLastDbBackupFile();
    // Forgets it in both places; failures are logged.
    void ClearLastDbBackupFile();

    // --- Current user, rights and workstation key --------------------------------
    // Fills CurrentUser from DBUSER and AGENCY (the caller sets the user id); the columns
    // newer databases have are read by DB_VER. False after logging; the values stay.
    bool LoadCurrentUser(int userId);
    // The agency's region, city and private-advert service of CurrentUser.
    bool LoadAgency();
    // Whether the current user sees every field of a record with these values.
    bool HasFullAccess(int agencyId, int filialId, const QString& accessAgentIds, int agentId) const;
    // The same for the current row; true also marks the dataset's description "ALL".
    bool CheckDataSetFullAccess(fb::DataSet& ds) const;
    bool CheckQueryFullAccess(fb::Query& q) const;
    // The city key of reference lookups: the city, else the region, else the user's
    // default city.
    int GetCityTag(int regionId, int cityId) const;
    // Stores the city key of the current row (REGION_ID, CITY_ID where present) as the
    // dataset's tag and returns it.
    int SetDataSetCityTag(fb::DataSet& ds) const;

    // dev.ini's fixed key, else the database server's key, else this computer's disk key.
    QString GetWorkstationKey();
    QString GetServerKey(); // GET_SERVER_KEY; empty after logging
    // "|"-list of the agency's users bound to this computer; empty on failure.
    QString GetLocalAccessUserIds();
    // True until the users bound here were re-bound to the disk-and-volume key.
    bool SerialVolumeKeyPending();
    int GetAgencyUserCount(); // 0 on failure
    // Whether the user is bound to some computer; a failed query counts as bound.
    bool IsUserKeySet(int userId);

    // Runs one operation by the convention. body gets a query on the transaction;
    // commit: commit after the body, roll back on failure.
    template <typename R, typename F>
    R run(fb::Transaction& tr, bool commit, const QString& sql, R failValue, F&& body);
    template <typename R, typename F> R read(const QString& sql, R failValue, F&& body) {
        return run(DBTransaction, false, sql, failValue, std::forward<F>(body));
    }
    template <typename R, typename F> R write(const QString& sql, R failValue, F&& body) {
        return run(DBUpdateTransaction, true, sql, failValue, std::forward<F>(body));
    }

    static void rollbackQuietly(fb::Transaction& tr);

private:
    qint64 generateId(const QString& sql, std::optional<int> dataClass);

    fb::ConnectParams m_connect;
    UserNumLookup m_userNum;
    // SETTINGS rows of the running LoadSettings, most specific city first.
    struct SettingRow {
        QString section, name, value;
    };
    QList<SettingRow> m_settings;
};

template <typename R, typename F>
R TDM::run(fb::Transaction& tr, bool commit, const QString& sql, R failValue, F&& body) {
    try {
        fb::Query q(tr, sql);
        R result = body(q);
        q.close();
        if (commit)
            tr.commit();
        return result;
    } catch (const Exception& e) {
        if (commit)
            rollbackQuietly(tr);
        WriteErrorLog(QString(), &e, true);
    } catch (const fb::Error& e) {
        if (commit)
            rollbackQuietly(tr);
        WriteErrorLog(QString(), &e, true);
    }
    return failValue;
}

// Gives a dataset the source's transaction, select text and parameter values, so that it
// can run the same query.
void CopyDataSetSettings(fb::DataSet& source, fb::DataSet& target);

// "FIELD IN (1,2,...) OR FIELD IN (...)" in groups of at most 1500 ids; empty for no ids.
QString IdListToInCondition(const QString& field, const TIdList& ids);
QString IdListToInCondition(const QString& field, const QList<qint64>& ids);
