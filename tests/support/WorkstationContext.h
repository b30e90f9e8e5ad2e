#pragma once

#include "sync/SyncContext.h"

#include <QString>

namespace dvtest {

// The synchronisation context of a demo agency's workstation that talks to a test server at
// baseUrl, with its program, temporary and files folders under folder.
inline TSyncContext WorkstationContext(const QString& baseUrl, const QString& folder, int userId,
                                       const QString& login, const QString& password) {
    TSyncContext c;
    c.UserId = userId;
    c.Login = login;
    c.Password = password;
    c.WorkstationKey = QStringLiteral("WD-1");
    c.AgencyId = 1;
    c.AppCode = QStringLiteral("DV");
    c.DbVersion = 30000;
    c.BaseUrl = baseUrl;
    c.ConnectTimeOut = 2000;
    c.ReadTimeOut = 4000;
    c.ProgramFolder = folder + u'/';
    c.TempFolder = folder + QStringLiteral("/Temp/");
    c.FilesFolder = folder + QStringLiteral("/FILES/");
    return c;
}

} // namespace dvtest
