#pragma once

#include "platform/HttpClient.h"

#include <QString>

// What a synchronisation client needs of the running program, taken once when the client
// is made: the client then runs without the main window, on the worker and in tests.
struct TSyncContext {
    int UserId = 0; // 0 before the login
    QString Login;
    QString Password;
    QString WorkstationKey;
    int AgencyId = 0;
    QString AppCode;
    int AppVersion = 0;
    int DbVersion = 0;
    QString BaseUrl; // the synchronisation base address, ending in "/"
    THttpProxy Proxy;
    int ConnectTimeOut = 10000; // milliseconds
    int ReadTimeOut = 120000;   // milliseconds without a byte moving
    QString ProgramFolder;      // each folder ends in "/"
    QString TempFolder;
    QString FilesFolder;

    // The values of the current user, the program settings and the version block now.
    static TSyncContext FromProgram();
};
