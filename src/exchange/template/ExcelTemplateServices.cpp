/*
 * Holds the plugged-in services in one function-local static; the setter replaces it, the getter
 * reads it.
 */
#include "exchange/template/ExcelTemplateServices.h"

namespace {

TExcelTemplateServices& services() {
    static TExcelTemplateServices s;
    return s;
}

} // namespace

void SetExcelTemplateServices(TExcelTemplateServices s) {
    services() = std::move(s);
}

const TExcelTemplateServices& ExcelTemplateServices() {
    return services();
}
