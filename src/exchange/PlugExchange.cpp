/*
 * Fills the core's service table with this module's Excel and import entry points, then registers
 * the building-scheme window. Each export lambda builds one TExcelExport on the stack for a single
 * run, so its workbook and connection are released when the lambda returns. The services start as
 * a copy of the current table, so any field not assigned here keeps its earlier value.
 */
#include "exchange/PlugExchange.h"

#include "core/base/DataClasses.h"
#include "core/data/Data.h"
#include "core/ui/MainServices.h"
#include "exchange/excel/ExcelExport.h"
#include "exchange/import/ImportWizard.h"
#include "exchange/schemes/BuildingSchemeForms.h"
#include "exchange/template/ExcelTemplate.h"
#include "exchange/template/ViewExcelTemplates.h"
#include "framework/list/ViewForm.h"

#include <QTreeView>

// Every loaded template becomes an (Id, Name) pair in load order. No templates gives an empty
// list; a failed load raises instead of returning one.
QList<TExcelTemplateEntry> LoadExcelTemplateEntries(fb::Transaction& tr) {
    TExcelTemplates templates(tr);
    templates.Load();
    if (templates.Failed)
        throw EExcelError(QStringLiteral("Не удалось прочитать шаблоны Excel"));
    QList<TExcelTemplateEntry> entries;
    for (int i = 0; i < templates.Count(); ++i)
        entries.append({templates.GetItem(i)->Id, templates.GetItem(i)->Name});
    return entries;
}

void PlugExchangeIntoCore() {
    // This local copy is changed and then moved back through SetMainServices, so the core sees all
    // the new entries at once.
    TMainServices services = MainServices();
    services.ExportGrid = [](QWidget* owner, TViewFormBase* view, bool selectedOnly) {
        // A view that is not a TViewForm has no data grid to read, so the call does nothing. The
        // workbook's title is the caption of the list's data class.
        auto* list = dynamic_cast<TViewForm*>(view);
        if (!list)
            return;
        TExcelExport exporter(owner, DataClassCaption(list->GetDataClass()));
        exporter.ExportGrid(list->DataGrid(), selectedOnly, false);
    };
    // The workbook always gets the fixed title "Подбор", and topAligned is passed on as the
    // multi-line flag.
    services.ExportItemView = [](QWidget* owner, QAbstractItemView* grid, bool selectedOnly, bool topAligned) {
        TExcelExport exporter(owner, QStringLiteral("Подбор"));
        exporter.ExportGrid(grid, selectedOnly, topAligned);
    };
    services.ShowImportWizard = ShowImportWizard;
    services.LoadExcelTemplates = LoadExcelTemplateEntries;
    services.ShowExcelTemplates = ShowExcelTemplates;
    services.ExportTemplate = [](QWidget* owner, qint64 templateId) {
        // Without a data module there is no transaction to read the template with, so nothing is
        // exported.
        TDM* dm = TDM::instance();
        if (!dm)
            return;
        TExcelExport exporter(owner, dm->DBUpdateTransaction);
        exporter.ExportTemplate(templateId);
    };
    SetMainServices(std::move(services));
    RegisterBuildingSchemeWindow();
}
