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
    bool AllowOwn = false;         // the user may load private adverts
    bool OwnAdvertService = false; // the agency's activity codes contain "own"
    QString AppCode;
    int AppVersion = 0;
    int DbVersion = 0;
    QString BaseUrl; // the synchronisation base address, ending in "/"
    THttpProxy Proxy;
    int ConnectTimeOut = 10000; // milliseconds
    int ReadTimeOut = 120000;   // milliseconds without a byte moving
    // An answer beyond either limit is a bad answer: bytes once inflated, and milliseconds
    // of one exchange with its repeats (0: none, as interactively).
    qint64 MaxAnswerBytes = qint64(256) * 1024 * 1024;
    qint64 ExchangeTimeLimit = 0;
    QString ProgramFolder;      // each folder ends in "/"
    QString TempFolder;
    QString FilesFolder;

    // The values of the current user, the program settings and the version block now.
    static TSyncContext FromProgram();
    // The same with the overall time limit of a background exchange.
    static TSyncContext ForBackground();
};
