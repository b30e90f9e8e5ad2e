/*
 * Keeps the current server link, and falls back to a static offline link whenever null is given.
 */
#include "core/base/ServerLink.h"

namespace {
TServerLink offlineLink;
TServerLink* currentLink = &offlineLink;
} // namespace

TServerLink& ServerLink() {
    return *currentLink;
}

void SetServerLink(TServerLink* link) {
    currentLink = link ? link : &offlineLink;
}
