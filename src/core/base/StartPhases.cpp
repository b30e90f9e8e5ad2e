/*
 * Start-up timing marks and an early-exit switch, each turned on by an environment variable that
 * is read once, at its first call.
 */
#include "core/base/StartPhases.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The seconds and nanoseconds of the given clock as one nanosecond count.
long long nowNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

void MarkStartPhase(const char* name) {
    static const bool on = std::getenv("DV_START_PHASES") != nullptr;
    if (!on)
        return;
    std::fprintf(stderr, "phase %s %lld %lld\n", name, nowNs(CLOCK_MONOTONIC), nowNs(CLOCK_PROCESS_CPUTIME_ID));
    std::fflush(stderr);
}

bool ExitAtLogin() {
    static const bool on = std::getenv("DV_EXIT_AT_LOGIN") != nullptr;
    return on;
}
