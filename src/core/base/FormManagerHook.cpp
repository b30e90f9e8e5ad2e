/*
 * Stores one close-all callback in a function-local static; while none is set, closing all counts
 * as succeeded.
 */
#include "core/base/FormManagerHook.h"

namespace {
CloseAllFormsHook& closeAllHook() {
    static CloseAllFormsHook hook;
    return hook;
}
} // namespace

void SetFormManagerCloseAll(CloseAllFormsHook hook) {
    closeAllHook() = std::move(hook);
}

bool FormManagerCloseAll() {
    return !closeAllHook() || closeAllHook()();
}
