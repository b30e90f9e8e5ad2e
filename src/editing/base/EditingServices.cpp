/*
 * Keeps one process-wide TEditingServices, made on first use; setting replaces the whole set.
 */
#include "editing/base/EditingServices.h"

#include <utility>

namespace {

TEditingServices& services() {
    static TEditingServices s;
    return s;
}

} // namespace

void SetEditingServices(TEditingServices s) { services() = std::move(s); }
const TEditingServices& EditingServices() { return services(); }
