#pragma once

#include "core/ui/MainServices.h"

// Fills the core's services of Excel output and import: the grid exports of the main window,
// the import wizard, the building-scheme window, the template editor, the template submenu and the
// export by template.
void PlugExchangeIntoCore();

// The agency's templates by name, for the main window's template submenu; raises when they
// cannot be read (the error is in the log).
QList<TExcelTemplateEntry> LoadExcelTemplateEntries(fb::Transaction& tr);
