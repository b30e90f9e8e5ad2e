#include "core/base/SyncServices.h"

#include <mutex>

std::atomic<bool> ServerUnreachable{false};

namespace {
std::mutex partsMutex;
TTransferParts parts;
} // namespace

TTransferParts TransferParts() {
    std::lock_guard lock(partsMutex);
    return parts;
}

void SetSlowInternetParts(bool slow) {
    std::lock_guard lock(partsMutex);
    parts = slow ? TTransferParts{50, 100, 300} : TTransferParts{100, 1000, 1500};
}

void SetTransferParts(int send, int small, int medium) {
    std::lock_guard lock(partsMutex);
    if (send > 0)
        parts.Send = send;
    if (small > 0)
        parts.Small = small;
    if (medium > 0)
        parts.Medium = medium;
}
