/*
 * A single shared instance, created on the first call.
 */
#include "core/ui/Selectors.h"

TViewSelectors& ViewSelectors() {
    static TViewSelectors selectors;
    return selectors;
}
