#pragma once

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/Buildings.h"
#include "core/data/CurrentUser.h"
#include "platform/Exceptions.h"

#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace fb {
class DataSet;
}

class TProgramSettings;
class TFillTarget;
class TObjectCounts;
class QWidget;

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

// A user who never chose a start section (no "DEFAULT"/"SECTION" row).
inline constexpr int kNoStartSection = -1;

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
    int Section = kNoStartSection;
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
    // Both of them on one reading of CONFIG, as the start runs them; storedDbBackupFile gets
    // UPDATE/LAST_DB_BACKUP_FILE of the same reading.
    bool LoadStartConfig(QString& storedDbBackupFile);
    bool LoadSettings();
    bool LoadAgencyConfig();
    bool LoadUserConfig();
    bool LoadDefaultCityType();
    bool LoadExpandStates();

    // --- Pending restore ---------------------------------------------------------------
    // The backup the updater left to be restored: the ini file's Update/LastDbBackupFile,
    // else CONFIG UPDATE/LAST_DB_BACKUP_FILE; an unreadable ini file is logged and counts
    // as none. With stored, CONFIG's value just read stands for the table's.
    QString GetLastDbBackupFile(const std::optional<QString>& stored = std::nullopt);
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
    // Why the last re-binding of this run failed, as the user reads it; empty when none failed.
    QString SerialVolumeKeyFailure;
    int GetAgencyUserCount(); // 0 on failure
    // Whether the user is bound to some computer; a failed query counts as bound.
    bool IsUserKeySet(int userId);

    // --- Records: notes, marks, state -------------------------------------------------
    // The record's one-line note (GET_<TABLE>_NOTE); failures reach the caller.
    QString GetObjectNote(int dataClass, qint64 id);
    // The commercial offer's note; empty on failure.
    QString GetCommerceNote(qint64 id);
    // Whether a message that the user has not read is meant for him; false on failure.
    bool HasUnreadComments();
    // Takes the record off the market (archive); committed when asked. False on failure.
    bool DeactivateObject(int dataClass, bool commitNow, qint64 id);
    // Stamps the record as changed here now (committed); false on failure.
    bool TouchObject(int dataClass, qint64 id);
    bool DeleteObjectNotice(int dataClass, int noticeType, qint64 id);
    // Gives the listed agents ("|"-separated) access to every record of the user in that table.
    bool SetAccessAgentIds(int dataClass, const QString& accessAgentIds);
    bool SetObjectMarkColor(int dataClass, int color, qint64 id);
    // Deletes the records that an edit window made and nobody saved, of the user and of the
    // users who cannot work here; a failure is logged and the rest skipped.
    void DeleteUnsavedRecords();
    // Deletes the ","-listed records in pages of 1500, each page recorded for the server first;
    // the number deleted. Commit, rollback and failures are the caller's.
    qint64 DeleteObjectsByIds(fb::Transaction& tr, int dataClass, const QString& ids);
    // The newest edit time of the user's records here; an invalid date-time on failure.
    QDateTime GetLastEditDate();

    // --- Duplicate and existence checks (true also on failure) ------------------------
    bool ObjectFileExists(fb::Transaction& tr, int dataClass, qint64 id, const QString& fileName);
    bool ContactNameExists(fb::Transaction& tr, const QString& nameF, const QString& nameO, const QString& nameI,
                           qint64 ownId);
    bool ContactPhoneExists(fb::Transaction& tr, const QString& phone, qint64 ownId);
    bool CompanyNameExists(fb::Transaction& tr, const QString& fullName, qint64 ownId, const QString& name,
                           const QString& shortName);
    bool ExcelSectionNameExists(fb::Transaction& tr, const QString& name, qint64 ownId, qint64 templateId);
    // Whether the agency has a scheme of the building; false on failure.
    bool FindBuildingScheme(fb::Transaction& tr, const TBuildingAddress& address, int agencyId);

    // --- Contacts of records and auto-matching switches ---------------------------------
    // With onlyChangeable, only clients whose rights the user may hand on count. On failure
    // the generic error box and false.
    bool HasObjectContact(fb::Transaction& tr, int dataClass, qint64 id, bool onlyChangeable);
    // ","-separated; empty on failure.
    QString GetObjectContactIds(fb::Transaction& tr, int dataClass, qint64 id);
    bool GetAutoMatchSwitch(fb::Transaction& tr, int dataClass, qint64 id);
    // Switched on or a demand, and the user's own record or one his boss rights cover.
    bool IsAutoMatchVisible(fb::Transaction& tr, int dataClass, qint64 id);
    // Commits the transaction; on failure rolls it back and answers false.
    bool SetAutoMatchSwitch(fb::Transaction& tr, int dataClass, qint64 id, bool on);

    // --- Photos ------------------------------------------------------------------------
    // "|"-lists of the photos whose picture is not downloaded yet; failures reach the caller.
    QString GetObjectPhotoIdsWithoutView(fb::Transaction& tr, int dataClass, qint64 id);
    QString GetOwnPhotoIdsWithoutView(fb::Transaction& tr, qint64 ownId);
    // The ","-listed photo ids less those that have a picture; failures reach the caller.
    static QString FilterPhotoIdsWithoutView(fb::Transaction& tr, const QString& ids);
    // Writes the row's picture blob to the file (nothing without a row); false on failure.
    bool SavePhotoViewToFile(fb::Transaction& tr, const QString& table, const QString& field, qint64 id,
                             const QString& fileName);
    bool SaveObjectPhotoToFile(fb::Transaction& tr, const QString& fileName, qint64 id);
    bool SaveOwnPhotoToFile(fb::Transaction& tr, const QString& fileName, qint64 id);
    // The photo's data class and kind; 0 and 1 without a row or on failure.
    static void GetPhotoKind(fb::Transaction& tr, qint64 id, int& dataClass, int& photoType);
    // Asks for a folder and writes the record's pictures into it; photoTypes is a ","-list of
    // kinds, "0" for photos and plans. True also when the user cancels; false on failure.
    bool SavePhotosToFolder(QWidget* owner, fb::Transaction& tr, int dataClass, qint64 id,
                            const QString& photoTypes);
    // Makes the card rendition of each photo that has a picture but no card, and commits;
    // failures reach the caller.
    void MakeMissingPhotoCards(int dataClass, qint64 id);
    // Stores the picture shrunk to the card size as the photo's card; failures reach the caller.
    void SavePhotoCard(const QString& table, const QImage& picture, qint64 photoId, int cardWidth, int cardHeight);

    // The folder dialog of SavePhotosToFolder; tests answer it.
    std::function<bool(QWidget* owner, const QString& title, QString& folder)> browseFolderHook;

    // --- Addresses and maps --------------------------------------------------------------
    // The buildings of a street (the filter text) as "number and corpus" lines with their ids;
    // a fill procedure of choice controls. Only string lists are filled; failures reach the caller.
    void FillBuildingList(TFillTarget& target, TIdList* ids, int cityId, quint8 mode, const QString& streetId);
    // ADDRESS3.PARAMS of the building; empty on failure. A caller asking for many buildings
    // gives `kept`, which then holds the statement prepared from one call to the next (it must
    // go before the data module does).
    QString GetBuildingParams(int streetId, int buildingNum, const QString& corpus,
                              std::unique_ptr<fb::Query>* kept = nullptr);
    // False with every value 0 for no street or no building.
    bool GetBuildingInfo(int streetId, int buildingNum, const QString& corpus, TBuildingParams& params,
                         std::unique_ptr<fb::Query>* kept = nullptr);
    // "key=value|..." (at most 20 items); EConvertError for a key or value that is no number.
    static TBuildingParams ParseBuildingParams(const QString& text);
    // The map's objects of the ","-listed records as JSON: per record its coordinates "lat,lon"
    // or, without them, its address. Defined with the field texts, whose address and coordinate
    // texts they use. Failures reach the caller.
    QString GetObjectsMapData(fb::Transaction& tr, int dataClass, const QString& ids);
    QString GetOwnMapData(fb::Transaction& tr, int dataClass, const QString& ids);
    // Clears the list, then adds every import token in use; failures reach the caller.
    void GetImportTokens(QStringList& list);

    // --- Records made from private adverts ------------------------------------------------
    void AddObjectFromOwn(qint64 ownId);
    // Removes the private adverts kept here.
    void DeleteOwn();
    void MarkObjectsFromOwnProcessed(const QString& ids);
    // Asks about each active record of the user whose source advert the operator removed;
    // failures go to the web log.
    void ProcessObjectsFromOwn(QWidget* mainWindow, fb::Transaction& tr);

    // The question about one such record: 1 keep it, 2 take it off the market, 3 stop. The
    // removed-advert dialog plugs itself in; until then a message box asks.
    std::function<int(QWidget* owner, int dataClass, int deleteType, qint64 id)> deleteOwnMessageHook;

    // --- Reference books ------------------------------------------------------------------
    // The books, the partner sites of the agency's location and the openness levels into
    // memory; false at the first that fails.
    bool ReloadReferences();
    // Deletes the server's reference data from the database (the server address changed).
    void DeleteReferences();

    // --- Program versions ------------------------------------------------------------------
    // Refreshes VERSION from the server unless it is unreachable, then tells whether a newer
    // version of this program exists, whether the running pair of program and database version
    // is listed and whether a newer one is critical. A list that fails to load answers false,
    // listed and not critical.
    bool CheckForUpdates(bool& currentListed, bool& critical);

    // --- Background counts --------------------------------------------------------------
    // Runs the three counting queries one after another on connections of their own; once
    // for the life of the data module.
    void StartObjectCounts();
    // The second and third links of the chain.
    void CountLivingObjects();
    void CountAutoMatchObjects();

    // Runs one operation by the convention. body gets a query on the transaction;
    // commit: commit after the body, roll back on failure. `kept`, when given, keeps the
    // query prepared for the next run of the same text (a failure drops it).
    template <typename R, typename F>
    static R run(fb::Transaction& tr, bool commit, const QString& sql, R failValue, F&& body,
                 std::unique_ptr<fb::Query>* kept = nullptr);
    template <typename R, typename F>
    R read(const QString& sql, R failValue, F&& body, std::unique_ptr<fb::Query>* kept = nullptr) {
        return run(DBTransaction, false, sql, failValue, std::forward<F>(body), kept);
    }
    template <typename R, typename F> R write(const QString& sql, R failValue, F&& body) {
        return run(DBUpdateTransaction, true, sql, failValue, std::forward<F>(body));
    }

    static void rollbackQuietly(fb::Transaction& tr);

    // The engine's message of the last statement that failed on this thread in run, read or
    // write: what a caller that cannot go on tells the user.
    static const QString& LastError() { return lastErrorOfThread(); }

private:
    qint64 generateId(const QString& sql, std::optional<int> dataClass);

    fb::ConnectParams m_connect;
    UserNumLookup m_userNum;
    // SETTINGS rows of the running LoadSettings, most specific city first.
    struct SettingRow {
        QString section, name, value;
    };
    QList<SettingRow> m_settings;
    static QString& lastErrorOfThread() {
        thread_local QString text;
        return text;
    }
    // The running count chain; stopped and joined before the data module goes.
    std::unique_ptr<TObjectCounts> m_counts;
    bool m_countsStarted = false;
};

template <typename R, typename F>
R TDM::run(fb::Transaction& tr, bool commit, const QString& sql, R failValue, F&& body,
           std::unique_ptr<fb::Query>* kept) {
    try {
        std::optional<fb::Query> own;
        fb::Query* q = nullptr;
        if (kept) {
            if (!*kept)
                *kept = std::make_unique<fb::Query>(tr, sql);
            q = kept->get();
        } else {
            q = &own.emplace(tr, sql);
        }
        R result = body(*q);
        q->close();
        if (commit)
            tr.commit();
        return result;
    } catch (const Exception& e) {
        if (kept)
            kept->reset();
        if (commit)
            rollbackQuietly(tr);
        lastErrorOfThread() = e.message();
        WriteErrorLog(QString(), &e, true);
    } catch (const fb::Error& e) {
        if (kept)
            kept->reset();
        if (commit)
            rollbackQuietly(tr);
        lastErrorOfThread() = e.message();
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

// Records deleted here, for the server: one DELETE_DATA row with the ","-listed ids stored
// "|"-separated, marked inserted here; committed only when asked. Failures reach the caller.
void AddDeleteData(fb::Transaction& tr, const QString& tableName, const QString& ids, int agencyId, int agentId,
                   bool commit);
