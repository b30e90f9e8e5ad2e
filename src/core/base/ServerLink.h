#pragma once

#include <QString>

class QWidget;

// Result codes of the synchronisation client; 0 is success.
enum TWebResultCode : int {
    wrOK = 0,
    wrCancelled = 1,
    wrNoConnection = 2,
    wrTimeout = 3,
    wrBadAnswer = 4,
    wrBadHeader = 5,
    wrConnectionBroken = 6,
    wrInvalidLogin = 7,
    wrInvalidPassword = 8,
    wrAccessDenied = 9,
    wrInvalidAgency = 10,
    wrServerError = 11,
    wrServerMaintenance = 12,
    wrInvalidRequest = 13,
    wrScriptGenerationError = 14,
    wrScriptExecutionError = 15,
    wrOperationError = 16,
    wrDatabaseConnectionError = 17,
};

// The requests to the central server that the application core makes. Synchronisation
// plugs its client in at start-up; until then every request answers as a server that
// cannot be reached, so that the program works offline.
class TServerLink {
public:
    virtual ~TServerLink() = default;

    // The agency's users for CurrentUser's login, password and workstation key; on
    // success the local AGENCY, FILIAL and DBUSER rows of the agency are rewritten
    // (LOCAL_ACCESS = 1 exactly for the users bound to this computer).
    virtual int LoadUsers() { return wrNoConnection; }
    // The agency's CONFIG_AGENCY rows newer than the newest local one.
    virtual int LoadAgencySettings() { return wrNoConnection; }
    // Binds the user to this computer; on success his local row has LOCAL_ACCESS = 1 and
    // SKEY = 1. With an owner a failure shows its text in a box owned by it.
    virtual bool LinkUser(QWidget* owner, int userId) {
        (void)owner;
        (void)userId;
        return false;
    }
    // Releases the user from his computer; on success his local row has LOCAL_ACCESS = 0,
    // SKEY = 0 and an empty PASS. With an owner a failure shows its text in a box owned by it.
    virtual bool UnlinkUser(QWidget* owner, int userId) {
        (void)owner;
        (void)userId;
        return false;
    }
    // Sends one CONFIG_AGENCY row (by its ID) to the server; true when the server took it.
    virtual bool SaveAgencySettings(qint64 rowId) {
        (void)rowId;
        return false;
    }
    // Uploads the agency's openness levels; success clears PublicLevelsChanged.
    virtual bool UploadPublicLevels() { return false; }
    // Re-binds the "|"-listed users to this computer's workstation key; a failure tells its
    // cause in `failure` for the user.
    virtual bool RelinkLocalUsers(const QString& userIds, QString& failure) {
        (void)userIds;
        (void)failure;
        return false;
    }
    // Loads the server's VERSION rows newer than the newest local one.
    virtual int LoadVersions() { return wrNoConnection; }
    // Uploads the listed OBJECT_FROM_OWN rows at once (ids separated by the character 0x02).
    virtual int UploadObjectsFromOwn(const QString& ids) {
        (void)ids;
        return wrNoConnection;
    }
};

// The link in use; never null.
TServerLink& ServerLink();
// Plugs a link in (not owned); null restores the offline default.
void SetServerLink(TServerLink* link);
