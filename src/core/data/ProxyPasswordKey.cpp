/*
 * Without a DbServer setting the local workstation key is used, otherwise the server's key.
 */
#include "core/data/ProxyPasswordKey.h"

#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"

QString ProxyPasswordKey(TDM& dm) {
    return ProgramSettings().DbServer.isEmpty() ? GetWorkstationKeyLocal() : dm.GetServerKey();
}
