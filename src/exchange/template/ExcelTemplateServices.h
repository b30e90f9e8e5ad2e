#pragma once

// What the template editor needs of the synchronisation, which exchange may not include: the
// upload of the templates offered when the editor closes after changes. The program's start-up
// plugs it in; unplugged, the upload does nothing and answers false.

#include "core/base/ScopedServices.h"

#include <functional>

class QWidget;

struct TExcelTemplateServices {
    // The templates sent to the server at once, with a progress window over the editor;
    // its success.
    std::function<bool(QWidget* templateWindow)> RunUploadExcelTemplates;
};

void SetExcelTemplateServices(TExcelTemplateServices services);
const TExcelTemplateServices& ExcelTemplateServices();
using TScopedExcelTemplateServices =
    TScopedServices<TExcelTemplateServices, &ExcelTemplateServices, &SetExcelTemplateServices>;
