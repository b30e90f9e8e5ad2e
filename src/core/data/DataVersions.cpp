// The program versions that the central server publishes.
#include "core/data/Data.h"

#include "core/base/ServerLink.h"
#include "core/base/SyncServices.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ProgramVersion.h"
#include "core/base/VersionList.h"

bool TDM::CheckForUpdates(bool& currentListed, bool& critical) {
    if (!ServerUnreachable)
        ServerLink().LoadVersions();
    TVersionList versions(DBUpdateTransaction, ProgramVersion().AppCode, ProgramVersion().Number,
                          ProgramSettings().DbVersion);
    versions.Load();
    if (versions.LoadFailed()) {
        // A list that could not be read never forces an update.
        currentListed = true;
        critical = false;
        return false;
    }
    currentListed = versions.CurrentListed();
    critical = versions.HasCritical();
    return versions.Count() > 0;
}
