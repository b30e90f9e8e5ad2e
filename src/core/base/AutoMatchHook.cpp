/*
 * Keeps one process-wide auto-matching hook in a function-local static; RunAutoMatchHook calls it,
 * or answers true while none is set.
 */
#include "core/base/AutoMatchHook.h"

namespace {
AutoMatchRunHook& runHook() {
    static AutoMatchRunHook hook;
    return hook;
}
} // namespace

void SetAutoMatchRunHook(AutoMatchRunHook hook) {
    runHook() = std::move(hook);
}

bool RunAutoMatchHook(QWidget* owner, int dataClass, qint64 objectId) {
    return !runHook() || runHook()(owner, dataClass, objectId);
}
