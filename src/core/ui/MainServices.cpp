/*
 * Holds one process-wide TMainServices that SetMainServices replaces whole and MainServices()
 * reads.
 */
#include "core/ui/MainServices.h"

namespace {
TMainServices& services() {
    static TMainServices s;
    return s;
}
} // namespace

void SetMainServices(TMainServices s) {
    services() = std::move(s);
}

const TMainServices& MainServices() {
    return services();
}
