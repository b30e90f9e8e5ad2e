/*
 * Copies into a TSyncContext the current user's identity and credentials, the program settings and
 * the version block as they stand when called, so a client built from it no longer reads them.
 * ForBackground is FromProgram plus the background exchange time limit.
 */
#include "sync/SyncContext.h"

#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ProgramVersion.h"

TSyncContext TSyncContext::FromProgram() {
    const TCurrentUser& user = CurrentUser();
    const TProgramSettings& settings = ProgramSettings();
    TSyncContext c;
    c.UserId = user.Id;
    c.Login = user.Login;
    c.Password = user.Password;
    c.WorkstationKey = user.WorkstationKey;
    c.AgencyId = settings.AgencyId;
    c.AllowOwn = user.AllowOwn;
    c.OwnAdvertService = user.OwnAdvertService;
    c.AppCode = ProgramVersion().AppCode;
    c.AppVersion = ProgramVersion().Number;
    c.DbVersion = settings.DbVersion;
    c.BaseUrl = settings.ServerBaseUrl;
    c.Proxy = {settings.ProxyHost, settings.ProxyPort, settings.ProxyUserName, settings.ProxyPassword};
    c.ConnectTimeOut = settings.ConnectTimeOut;
    c.ReadTimeOut = settings.ReadTimeOut;
    // The setting counts megabytes: 256 gives 268435456 bytes. The cast to qint64 comes before the
    // multiplication, so settings of 2048 and more do not overflow int.
    c.MaxAnswerBytes = qint64(settings.MaxAnswerSize) * 1024 * 1024;
    c.ProgramFolder = settings.ProgramFolder;
    // Plain concatenation, so it depends on ProgramFolder already ending in "/".
    c.TempFolder = settings.ProgramFolder + QStringLiteral("Temp/");
    c.FilesFolder = settings.FilesFolder;
    return c;
}

TSyncContext TSyncContext::ForBackground() {
    TSyncContext c = FromProgram();
    // Every other value is exactly what FromProgram took.
    c.ExchangeTimeLimit = ProgramSettings().BackgroundTimeLimit;
    return c;
}
