#include "exchange/PlugExchange.h"

#include "exchange/import/ImportWizard.h"

#include "core/ui/MainServices.h"

void PlugExchangeIntoCore() {
    TMainServices main = MainServices();
    main.ShowImportWizard = ShowImportWizard;
    SetMainServices(std::move(main));
}
