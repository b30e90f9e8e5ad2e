#pragma once

// The field settings' database work: a failure is logged and answers false, and a failed
// writing operation leaves nothing of its work in the transaction for a later commit to store.

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "firebird/Error.h"
#include "platform/Exceptions.h"

template <typename F> bool RunGuarded(fb::Transaction& tr, bool writes, F&& body) {
    try {
        body();
        return true;
    } catch (const Exception& e) {
        if (writes)
            TDM::rollbackQuietly(tr);
        WriteErrorLog(e);
    } catch (const fb::Error& e) {
        if (writes)
            TDM::rollbackQuietly(tr);
        WriteErrorLog(e);
    }
    return false;
}
