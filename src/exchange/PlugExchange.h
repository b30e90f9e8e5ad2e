#pragma once

#include "core/ui/MainServices.h"

// Registers Excel output with the core: the grid exports of the main window's services.
void PlugExchangeIntoCore();

// The agency's templates by name, for the main window's template submenu; raises when they
// cannot be read (the error is in the log).
QList<TExcelTemplateEntry> LoadExcelTemplateEntries(fb::Transaction& tr);
