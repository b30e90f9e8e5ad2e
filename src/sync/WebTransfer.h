#pragma once

#include "core/base/Progress.h"
#include "core/base/ServerLink.h"
#include "platform/HttpClient.h"
#include "sync/ObjectRequestVars.h"
#include "sync/SyncContext.h"
#include "sync/TableChanges.h"
#include "sync/WebResponse.h"

#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QIODevice;
class QWidget;

namespace fb {
class Database;
class Query;
class FieldValue;
} // namespace fb

// The control characters of the server protocol: between the values of a row, between
// the parts of a table, between tables, and around the status and the end mark.
namespace WebProtocol {
constexpr char16_t ValueSeparator = 0x01;
constexpr char16_t RowSeparator = 0x02;
constexpr char16_t TableSeparator = 0x03;
constexpr char16_t FrameSeparator = 0x04;
// The last nine characters of every complete answer.
QString EndMark();
} // namespace WebProtocol

// The SET list of a change set of publication marks: "FIELD=:V0, ..." with values the
// caller binds. Only the marks' own fields and forms pass; false with the reason otherwise.
bool ChangeSetToAssignments(const QString& changeSet, QString& assignments, QList<QVariant>& values,
                            QString* refusal = nullptr);
// Removes the rows of an answer table whose field holds the agency.
void RemoveOwnAgencyRows(TWebResponseTable& table, const QString& field, qint64 agencyId);

// The text of a result code ("OK" for 0); empty above 17.
QString WebResultText(int code);
// A box with the code's text over the window; nothing for a cancelled operation (1).
void ShowWebResult(QWidget* window, int code);
void ShowWebSuccess(QWidget* window);
inline int IfThenInt(bool flag, int a, int b) {
    return flag ? a : b;
}

// The fields a table never sends, each framed by "|" ("|SERVER_DT|"); empty for a table
// that sends every field. Names match exactly.
QString GetTableExceptFields(const QString& table);
bool IsExceptField(const QString& exceptFields, const QString& fieldName);

// A BLOB value in Base64, a line break after every 76 characters.
QByteArray BlobToBase64(const fb::FieldValue& field);
// Decodes Base64 text (anything outside the alphabet skipped) onto the end of the stream;
// the number of bytes written. Raises EBlobFileError unless every byte was written.
qint64 Base64ToStream(const QByteArray& text, QIODevice& stream);

// The client of the central server's synchronisation protocol, made for one server
// operation and freed after it. It builds a request as a multipart form (texts in
// Windows-1251), posts it with one new HTTP client per attempt, checks the answer's frame
// and status and ends every step with a result code in ResultCode(); nothing is raised to
// the caller of an exchange. Its queries run in one snapshot transaction of its own on the
// database given. One thread uses a client at a time.
class TWebTransfer {
public:
    using RetryHandler = std::function<bool()>;
    using MessageHandler =
        std::function<int(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                          const QList<int>& buttonResults, int icon)>;
    using ProgressHandler = std::function<void(TProgressChangeKind kind, TProgress& progress)>;

    // The BLOB side file of the answers is the temporary folder plus blobFileName
    // ("blob.tmp" interactively, "bg_blob.tmp" in the background). Small parts give the
    // batch sizes 50, 100 and 300, else the program-wide ones in force now.
    TWebTransfer(fb::Database& database, const QString& blobFileName, bool smallParts,
                 TSyncContext context = TSyncContext::FromProgram());
    ~TWebTransfer();
    TWebTransfer(const TWebTransfer&) = delete;
    TWebTransfer& operator=(const TWebTransfer&) = delete;

    const TSyncContext& Context() const { return m_context; }
    fb::Transaction& Transaction() { return m_transaction; }
    const QString& BlobFileName() const { return m_blobFileName; }
    // The body of the last HTTP answer.
    const QString& Answer() const { return m_answer; }
    int ResultCode() const { return m_resultCode; }
    void SetResultCode(int code) { m_resultCode = code; }
    TProgress& Progress() { return m_progress; }
    // The size announced for the running HTTP transfer.
    qint64 TransferMax() const { return m_transferMax; }

    // Batch sizes of this client.
    int SendPart = 0;
    int SmallPart = 0;
    int MediumPart = 0;

    // Asked whether to repeat a failed exchange; not set means never.
    RetryHandler OnRetry;
    // Lets an operation ask the user.
    MessageHandler OnMessage;
    // Receives every event of Progress(); a new handler is called at once with pcStart, so
    // that a viewer attached late shows the current state.
    void SetOnProgress(ProgressHandler handler);

    void StartProgress(const QString& caption, const QString& text, const QString& cancelCaption,
                       bool canCancel, int max);
    // Cuts the running HTTP transfer at its next progress event.
    void Cancel();

    // Request building: the form exists from BeginRequest to EndRequest.
    void BeginRequest();
    void EndRequest();
    // req_type, user, password, skey, app_ver, db_ver.
    void AddCommonFields(const QString& requestKind);
    // The command, then a parameter per "key=value" line and an id per line without "=".
    void AddTableCommand(const QString& table, int block, const QString& params, const QString& command);
    // UPDATE with the field names and one row per 0x02-separated part (a final 0x02 adds none).
    void AddTableData(const QString& table, int block, const QString& rows, const QString& fieldNames);
    // UPDATE with the rows of a query ("[TABLE]", "[DATA_CLASS]" and "[IDS]" replaced);
    // nothing when it returns no row; a failure sets 16.
    void AddTableQuery(const QString& sqlTemplate, const QString& table, const QString& ids, int block,
                       int dataClass = 0);
    void AddTableDelete(const QString& table, int block, const QString& ids);
    // "file_type" and the file part "FILE"; raises when the file cannot be read.
    void AddFile(const QString& fileType, const QString& filePath);

    // The names and the current row's values of the columns that are sent, joined by 0x01.
    static QString GetSendFieldNames(const fb::Query& query, const QString& exceptFields);
    static QString GetSendFieldValues(const fb::Query& query, const QString& exceptFields);

    // Exchanges; the result is in ResultCode().
    void Post(const QString& url);
    // Writes the body to a new file of this download's own in the temporary folder
    // (DownloadedFileName()); the previous download's file goes first.
    void GetFile(const QString& url);
    // The file of the last successful GetFile; empty when there is none.
    const QString& DownloadedFileName() const { return m_downloadedFile; }
    void RemoveDownloadedFile();
    // Posts "Error.log" (1) or "Web.log" (2) to the log address and deletes it once sent.
    void SendLog(int logKind);

    // The result code of an answer's frame and status; an OK answer fills Response().
    int CheckAnswer(const QString& answer);
    TWebResponse& Response() { return *m_response; }

    // Sets 14 and logs a table's refused generation.
    void ScriptRefused(const TWebResponseTable& table);
    // The runner of the program's own scripts (chunked deletions and updates), on Transaction()
    // with ScriptError as its error hook.
    fb::ScriptRunner& Scripter() { return m_scripter; }
    // Runs a script of the program in Transaction() and commits (when asked), as ExecutePlan.
    bool ExecuteScript(const QString& script, bool commit = true);
    // The error hook of Scripter(): 15 and ScriptErrorText() for the failed statement; the
    // run stops there.
    bool ScriptError(const fb::ScriptError& error);
    // Runs the plan's statements with their bound values in Transaction() and commits;
    // a failing statement sets 15 with ScriptErrorText(), any other error 16; both roll
    // back. Nothing is raised. True when committed.
    // Without commit the work stays open in Transaction() for the caller to commit.
    bool ExecutePlan(const TWebApplyPlan& plan, bool commit = true);
    const QString& ScriptErrorText() const { return m_scriptErrorText; }
    // The last failure as the user reads it: the result's text and, when an error stopped the
    // exchange, its message (a library that could not be loaded, a refused address...).
    QString FailureText() const;

    // Newest server stamps held locally in a scope; a null date-time when the scope holds no
    // stamp or the query fails (written to "Web.log"). Table and field names come from the
    // program's own lists; the agency, the user, classes and types are bound or numbers.
    QDateTime NewestVersionStamp();
    QDateTime NewestStamp(const QString& table, bool commonOnly);
    QDateTime NewestStampNotAgency(const QString& table, const QString& field);
    QDateTime NewestStampOthersObjects();
    QDateTime NewestStampColleagues(const QString& table);
    QDateTime NewestStampColleaguesOfClasses(const QString& table, const QList<int>& dataClasses);
    QDateTime NewestStampOtherAgencies(const QString& table);
    QDateTime NewestStampOtherAgenciesOfClasses(const QString& table, const QList<int>& dataClasses);
    QDateTime NewestStampOfAdvertType(const QString& table, int advertType);
    // The greatest ID of a table; 0 when empty or on an error.
    qint64 LastId(const QString& table);
    // Where the server's deletion logs are read from: the newest local stamp of the log, else
    // a month before the newest stamp of the data it belongs to, else a month before now.
    QDateTime InsideListDeletionsStamp();
    QDateTime DeletionsStamp();
    QDateTime OwnLogStamp(const QString& table, int advertType);
    // "CITY][<id>=<newest stamp>" per city (per region for ADDRESS1), and "CITY][<extra>=0"
    // when extraCityId is not 0; lines joined by CR LF, for AddTableCommand.
    QString CityStamps(const QString& table, int extraCityId);

    // --- Table groups: each writes its header to "Web.log" and runs its engine ----------
    void PublishEstate();
    void PublishEstateChanges();
    void PublishClients();
    void PublishBuildingSchemes(bool changesOnly);
    void PublishAutoMatch(bool changesOnly);
    void PublishExcelTemplates();
    void PublishPublicLevels();
    void PublishComments(bool changesOnly);
    void PublishObjectViews(bool changesOnly);
    void PublishDeletions(bool changesOnly);
    void PublishObjectsFromOwn(bool changesOnly);
    void PublishDataChanges(bool changesOnly);
    void PublishRightChanges();
    void UploadLastIds();

    void LoadEstate(bool multilisting, const QString& agencyIds);
    void LoadClients();
    void LoadBuildingSchemes(bool multilisting, const QString& agencyIds);
    void LoadAutoMatch();
    void LoadExcelTemplates();
    void LoadPublicLevels(bool multilisting);
    void LoadComments();
    void LoadOwnAdvertTables(int advertType);

    void ReloadOwnEstate();
    void ReloadOwnClients();
    void ReloadOwnBuildingSchemes();
    void ReloadOwnAutoMatch();
    void ReloadOwnExcelTemplates();
    void ReloadOwnPublicLevels();
    void ReloadOwnComments();

    // --- Change detection: each fills the lists of the tables the answer names ----------
    // Templates may hold [TABLE], [DBUSER_ID], [AGENCY_ID] and [DATA_CLASSES].
    void CheckSelfTables(const QString& sqlTemplate, TTableChangesList& list, bool deleteServerOnly);
    void CheckSelfDetailTables(const QString& sqlTemplate, TTableChangesList& list, bool deleteServerOnly,
                               const QString& dataClasses);
    void CheckLocalChanges(TTableChangesList& list);
    void CheckOthersTables(const QString& sqlTemplate, TTableChangesList& list, const QString& command);
    void CheckOthersDetailTables(const QString& sqlTemplate, TTableChangesList& list, const QString& command,
                                 const QString& dataClasses);
    void CheckOthersTablesByStamp(TTableChangesList& list, const QString& command, int advertType,
                                  const QString& agencyIds, bool multilisting);
    void CheckOthersDetailTablesByStamp(TTableChangesList& list, const QString& dataClasses, bool multilisting,
                                        const QString& agencyIds, const QString& command);
    void CheckSelfTablesByStamp(TTableChangesList& list, const QDateTime& stamp);
    void CheckSelfDetailTablesByStamp(TTableChangesList& list, const QString& dataClasses, const QDateTime& stamp);
    void CheckSelfLastIds(TTableChangesList& list, bool& collision);

    // Sends the user's changed last ids, or on a collision asks through OnMessage and
    // reloads the own data (any answer but 1, or no handler: result 1).
    void PublishLastIds();
    void LoadLastIds();
    // Drops the answer rows whose LAST_ID is not ahead of the local one of the same TYPE_ID.
    bool SkipOlderLastIds(TWebResponseTable& table);

    // --- Upload engine --------------------------------------------------------------------
    void PublishTables(const TObjectRequestVars& vars);
    void UploadPhotos(const QString& photoIds);
    void SendQueryRows(const QString& sqlTemplate, const QString& table, const QString& ids, int block,
                       int dataClass = 0);
    void SendDeleteIds(const QString& table, int block, const QString& ids);
    // ids joined by 0x02.
    void SendIdRows(const QString& table, const QString& ids);
    bool DeleteSentRows(const QString& table, const QString& ids, bool autoCommit);
    bool ResetSentMarks(const QString& table, const QString& ids, bool autoCommit);

    // --- Download engine ------------------------------------------------------------------
    void DownloadTables(const TObjectRequestVars& vars, bool commit);
    void LoadTableChanges(TTableChangesList& list, const QString& childTables, bool clearStamps, bool commit);
    void LoadDetailChanges(TTableChangesList& list, bool commit);
    void RequestRowsByIds(const QString& table, int block, const QString& childTables, const QString& ids);
    void RequestDetailRows(const QString& table, int block, const QString& ids);
    // Rows newer than newestStamp get oldestStamp; rows at or after pendingStamp (the
    // oldest stamp of the rows of the table still to load) get a millisecond before it, so
    // that an interrupted download asks for those again.
    void AdjustServerStamps(const QString& table, const QDateTime& newestStamp, const QDateTime& oldestStamp,
                            const QDateTime& pendingStamp = QDateTime());
    void ClearServerStamps(const QString& table);
    bool ApplyMainRows(const QString& table, const QString& ids, bool commit, const QString& childTables);
    bool ApplyDetailRows(const QString& table, const QString& ids, bool commit);
    void ReloadOwnTables(const TObjectRequestVars& vars, bool commit);
    // "<id>=<link>" lines, joined by CR LF, of the photos among ids not stored yet, from the
    // OBJECT_PHOTO table of the current answer.
    QString GetPhotoLinks(const QString& photoIds);
    void DownloadPhotos(const QString& photoTable, const QString& photoLines, bool commit);

    // --- Own-data stamp and local deletions -------------------------------------------
    QDateTime GetSelfDataStamp();
    void LoadServerTime();
    void DeleteLocalRows(const QString& table, const TIdList& ids, bool commit, const QString& keyField);
    void LowerSelfDataStamps(const QDateTime& stamp);
    bool NullAgentObjectStamps(qint64 agentId);

    // --- Reference, settings and version download ---------------------------------------
    // One request for the tables (each from its newest local stamp, or per city when
    // cityId is not -1) and one committed apply per answer table asked for.
    // replace: the tables' rows here give way to the answer's whole (a new server's books);
    // an empty answer for a vital book is refused and logged, and its rows stay.
    void LoadTables(const QString& tables, int cityId, bool commonRows, bool replace = false);
    // The books; after a change of the server (CONFIG COMMON/REPLACE_REFERENCES "True") they
    // replace the stored ones, and the mark goes once every vital book came.
    void RequestReferences(int cityId);
    // The field catalogue and the reference books.
    static bool IsVitalReference(const QString& table);
    void LoadVersions();
    void SaveAgencySettings(qint64 rowId);
    void LoadObjectsFromOwn();

    // --- Commands of the server: rights transfers, data changes, links, SQL commands -----
    // Each command of types 0 and 2, each data change and each server command is applied
    // in a transaction of its own together with its row of SYNC_APPLIED_COMMAND; one that
    // is journaled already is only confirmed again.
    void LoadRightChanges();
    void LoadTransferredClients(TTableChangesList& list);
    void LoadTransferredEstate(TTableChangesList& list);
    void LoadTransferredDetails(TTableChangesList& list, const QString& detailTables, bool commit,
                                QString& photoLines);
    void RequestRightDetails(const QString& table, int block, const QString& detailTables, const QString& ids);
    void ClearRightStamps(const QString& detailTables);
    bool ApplyRightDetails(QString& photoLines, bool commit);
    bool ApplyAccessAgentIds(TTableChangesList& list, bool commit);
    void ConfirmRightChanges(const QString& ids);
    void LoadDataChanges();
    void ConfirmDataChanges(const QString& ids);

    void RunLinkCommands();
    void RunUnlinkCommands();
    void ConfirmPcLinks(const QString& ids);
    void RunServerCommands();
    void ConfirmServerCommands(const QString& ids);
    // Why a server command may not run (empty when it may): each statement must prepare as
    // INSERT, UPDATE, UPDATE OR INSERT or DELETE on a synchronised or reference table, and
    // every name it holds outside its literals and comments may be no other table or view,
    // no procedure, function or package and no sequence.
    QString ServerCommandRefusal(const QString& command);

    // One row of the multi-listing agency changes, stored only once the load succeeded.
    struct TMlsAgencyChange {
        qint64 Id = 0;
        qint64 AgencyId = 0;
        int ChangeType = 0;
        QString ServerDt;
    };
    void LoadMlsAgencyChanges(QString& joined, QList<TMlsAgencyChange>& changes);
    bool StoreMlsAgencyChanges(const QList<TMlsAgencyChange>& changes, bool commit = true);
    void LoadMlsAgencies(const QString& joined);

    // --- Operations: one complete exchange each, with its progress run and "Web.log" ------
    // True when ResultCode() is 0 at the end.
    bool FullUpdate();
    // True at once, sending nothing, when no local change waits.
    bool UploadChanges();
    bool UploadAllData();
    bool LoadAgencyData();
    bool LoadOwnAdverts();
    bool LoadMultilisting();
    bool TransferRights();
    bool UploadObjectChanges();
    bool DownloadObjectChanges();
    bool LinkUsersAndRunCommands();
    bool UploadExcelTemplates();
    bool UploadPublicLevels();
    bool LoadReferences(int cityId);
    bool LoadAgencySettings();
    // Ids joined by "|"; nothing at all for none. The result is in ResultCode().
    void LoadObjectPhotos(const QString& photoTable, const QString& ids, bool multilisting);
    // Ids joined by 0x02; no progress run and no "Web.log" handling.
    void UploadObjectsFromOwn(const QString& ids);

    // --- Users of the agency and marks of private adverts ----------------------------------
    // The agency, its filials and users; "Web.log" is left to the caller.
    void LoadUsers();
    void LinkUserToComputer(qint64 userId);
    void UnlinkUserFromComputer(qint64 userId);
    // Ids joined by "|", sent in requests of at most 50; true when every request succeeded.
    bool RelinkLocalUsers(const QString& userIds);
    void SendOwnAdvertMark(int dataClass, int markType, const QString& text, qint64 advertId);

    // --- Deletion logs ----------------------------------------------------------------------
    void LoadDeletionLogs(bool multilisting);
    void LoadOwnAdvertDeletions(int advertType);
    void LoadOwnAdvertTypeChanges(int advertType);
    void LoadDeletions(const TObjectRequestVars& vars, bool commit);
    void DeleteAgencyData(const TIdList& agencyIds, bool commit);

private:
    struct TOperationStep {
        QString Text; // set before the step when not empty
        std::function<void()> Run;
    };
    enum class WebLogEnd { DeleteOnCancel, UploadOnCancel, Keep };
    // The common frame of an operation: the steps in order while the result stays 0, level 1
    // at each step's position, an escaping error as 16, then "Web.log" as the end asks.
    bool runSteps(const QList<TOperationStep>& steps, WebLogEnd end = WebLogEnd::DeleteOnCancel);
    void endWebLog(WebLogEnd end);
    // Posts one request of the DBUSER link rows; "OK" on success.
    void postUserLink(const QString& header, qint64 userId, const QString& key, const QString& localUpdate);
    // Removes every private advert when the agency has no private-advert service.
    void deleteOwnAdverts();
    // The journal of applied commands (SYNC_APPLIED_COMMAND), in Transaction().
    bool isJournaled(const QString& table, qint64 id);
    void journal(const QString& table, qint64 id);
    void purgeJournal();
    // The body and the command's journal row in one transaction of its own, committed; a
    // failure is rolled back and logged (16, or 15 from a statement) and answers false.
    bool applyJournaled(const QString& table, qint64 id, const std::function<void()>& body);
    // The confirmation request of a command table: the ids (joined by 0x02 or ",") as rows
    // of the field ID.
    void confirmCommands(const QString& table, const QString& logLine, const QString& ids);
    enum class CheckMode { SelfEdit, Others, LastIds, Stamp, SelfStamp };
    struct CheckCourse;
    void check(const CheckCourse& course, TTableChangesList& list, bool* collision = nullptr);
    QString scoped(const QString& sqlTemplate, const QString& table, const QString& dataClasses) const;
    // Commits the client's transaction when active: 16 and "Web.log" on failure.
    bool commitWork(const QString& failText = QStringLiteral("Commit failed"));
    void rollbackQuietly();
    // Logs that a vital book's answer came empty in a replacing load, whose rows then stay.
    void refuseEmptyReference(const QString& table);
    void publishGroup(const QString& header, const TObjectRequestVars& vars);
    void downloadGroup(const QString& header, const TObjectRequestVars& vars);
    void reloadGroup(const QString& header, const TObjectRequestVars& vars);
    QString withBase(const QString& header) const;
    bool applyPlan(TWebApplyPlan& plan, bool commit);
    void sendPages(TTableChangesList& list, const QString& childTables, bool details, int batchSize);
    void loadPages(TTableChanges& table, int block, const QString& childTables, bool clearStamps, bool detail,
                   bool commit);
    // Records deleted here whose deletion still waits for the upload, by table. It may wait for
    // another login of this database; the server's copy of such a record is older than the
    // deletion, which the server carries out once it is sent, so a download leaves it out.
    using TDeletedHere = QHash<QString, QSet<qint64>>;
    TDeletedHere deletionsWaitingHere();
    // Leaves out of the answer the rows of those records and the rows that belong to them.
    void dropRowsDeletedHere(const TDeletedHere& deleted);
    void postCurrentRequest();

    enum class Exchange { Post, Get };
    // What a request carries: the login and workstation key, a log file, nothing of ours.
    enum class Carries { Credentials, Log, Nothing };
    // The first column of the first row of the query that sql() builds, in Transaction().
    QVariant firstValue(const std::function<QString()>& sql, const std::function<void(fb::Query&)>& bind);
    QDateTime newestStamp(const std::function<QString()>& sql, const std::function<void(fb::Query&)>& bind = {});
    // dataClasses null: rows of every class.
    QDateTime colleaguesStamp(const QString& table, const QList<int>* dataClasses);
    QDateTime otherAgenciesStamp(const QString& table, const QList<int>* dataClasses);
    void exchange(Exchange kind, const QString& url);
    THttpSettings httpSettings(Carries carries) const;
    void attachProgress(THttpClient& client);
    THttpForm& form();
    static QString tableField(const QString& table, int block, const QString& rest);
    QString proxyText() const;
    void statementFailed(const QString& statement, const QString& message);
    bool runCommitted(const std::function<void()>& body, bool commit = true);
    // A page statement prepared once for all pages of its shape.
    fb::Query& pageQuery(const QString& sql);

    TSyncContext m_context;
    fb::Transaction m_transaction;
    fb::ScriptRunner m_scripter;
    bool m_statementFailed = false;
    QString m_blobFileName;
    QString m_downloadedFile;
    bool m_referencesRefused = false;
    QString m_answer;
    std::unique_ptr<TWebResponse> m_response;
    QString m_scriptErrorText;
    QString m_failureDetail; // the message of the error that stopped the last exchange
    int m_resultCode = wrOK;
    std::unique_ptr<THttpForm> m_request;
    TProgress m_progress;
    ProgressHandler m_onProgress;
    qint64 m_transferMax = 0;
    // Declared after the transaction: the statements go first.
    std::map<QString, std::unique_ptr<fb::Query>> m_pageQueries;
};
