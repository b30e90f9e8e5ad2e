#pragma once

#include <QString>

// The logged-in user and his agency; almost every query, right check and default of
// the program depends on these values.
struct TCurrentUser {
    int Id = 0; // the DBUSER_ID parameter of most queries; 0 before the login
    int Num = 0;
    QString Name;
    QString Login;
    QString Password;
    QString WorkstationKey;
    int AgencyId = 0;
    int FilialId = 0;
    bool IsAdmin = false;
    bool IsBoss = false;
    bool IsFilialBoss = false;
    bool IsAgent = false;
    bool LocalAccess = false;
    bool AllowOwn = false;
    bool IsFilialDivided = false;
    bool Blocked = false;
    QString PbxAbonent;
    int AgencyRegionId = 0;
    int AgencyCityId = 0;
    bool OwnAdvertService = false; // the agency's activity codes contain "own"
    bool WebPublishService = true; // offered to every agency

    // Texts of the running program only.
    void clearSecrets() {
        Login.clear();
        Password.clear();
        WorkstationKey.clear();
        Name.clear();
    }
};

// The one current user of the program.
TCurrentUser& CurrentUser();

// The agency's city, or its region when it has no city.
int GetAgencyLocationId();

// A record of the current agency made by the current user, who is an administrator.
bool IsOwnAdminRecord(int agencyId, int userId);
