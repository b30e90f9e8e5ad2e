/*
 * Selects the editor of a data class: a maker set through SetEditFormMaker first, then the fixed
 * table, then the CreateEditForm registered before. The wrapped factory turns the editor's known
 * refusals into a logged error box with no window.
 */
#include "editing/RecordEditing.h"

#include "core/base/ErrorLog.h"
#include "core/ui/FormManager.h"
#include "editing/base/EditExceptions.h"
#include "editing/commerce/EditCommerce.h"
#include "editing/commerce/EditCommerceDemand.h"
#include "editing/contacts/EditCompany.h"
#include "editing/contacts/EditContact.h"
#include "editing/estate/EditFlat.h"
#include "editing/estate/EditGarage.h"
#include "editing/estate/EditHouse.h"
#include "editing/estate/EditLand.h"
#include "editing/estate/EditFlatDemand.h"
#include "editing/estate/EditGarageDemand.h"
#include "editing/estate/EditHouseDemand.h"
#include "editing/estate/EditLandDemand.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QHash>

namespace {

// One line of the table: a data class and the maker of its editor.
struct TKindEditor {
    DataClass dataClass;
    TEditFormMaker maker;
};

// The editors of the program's kinds, one line each.
const TKindEditor kKindEditors[] = {
    {DC_COMMERCE, CreateEditCommerceForm},
    {DC_COMMERCE_DEMAND, CreateEditCommerceDemandForm},
    {DC_CONTACT, CreateEditContactForm},
    {DC_COMPANY, CreateEditCompanyForm},
    {DC_FLAT, CreateEditFlatForm},
    {DC_HOUSE, CreateEditHouseForm},
    {DC_GARAGE, CreateEditGarageForm},
    {DC_LAND, CreateEditLandForm},
    {DC_FLAT_DEMAND, CreateEditFlatDemandForm},
    {DC_HOUSE_DEMAND, CreateEditHouseDemandForm},
    {DC_GARAGE_DEMAND, CreateEditGarageDemandForm},
    {DC_LAND_DEMAND, CreateEditLandDemandForm},
};

// Makers set in place of the table's (a test's own editor).
QHash<int, TEditFormMaker>& makers() {
    // Created on first use and kept for the program's life.
    static QHash<int, TEditFormMaker> m;
    return m;
}

TEditFormMaker makerOf(DataClass dataClass) {
    // A maker set for the class wins over the table's. An empty result from both lookups means the
    // class has no editor here.
    if (TEditFormMaker maker = makers().value(dataClass))
        return maker;
    for (const TKindEditor& kind : kKindEditors)
        if (kind.dataClass == dataClass)
            return kind.maker;
    return {};
}

} // namespace

void SetEditFormMaker(DataClass dataClass, TEditFormMaker maker) {
    // An empty maker removes the one set for the class, so the table's maker applies again.
    if (maker)
        makers().insert(dataClass, std::move(maker));
    else
        makers().remove(dataClass);
}

void RegisterRecordEditing() {
    TFormFactories factories = FormFactories();
    // The factory registered before is kept by value and gets every class without a maker here.
    auto others = factories.CreateEditForm;
    factories.CreateEditForm = [others](TFormManager& manager, DataClass dataClass, bool takeOver,
                                        DataClass sourceDataClass, qint64 sourceId,
                                        qint64 id) -> TEditFormBase* {
        const TEditFormMaker maker = makerOf(dataClass);
        if (!maker)
            return others ? others(manager, dataClass, takeOver, sourceDataClass, sourceId, id) : nullptr;
        // A copy of a record of the editor's own class is made by the class's own procedure (source 0).
        const quint8 sourceByte = sourceDataClass == dataClass ? 0 : quint8(sourceDataClass);
        try {
            return maker(manager, takeOver, sourceByte, sourceId, id);
        } catch (const Exception& e) {
            // The editor's own refusals (a failed take-over, a record without an agent) say
            // what went wrong; the window the user opened it from stays as it is.
            if (!dynamic_cast<const EChangeRightError*>(&e) && !dynamic_cast<const EAgentUnknown*>(&e) &&
                !dynamic_cast<const EditForm::EEditDenied*>(&e))
                throw;
            // The refusal is logged, then shown over the modal dialog if there is one, else over
            // the active window, else over the main window.
            WriteErrorLog(e);
            QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                : QApplication::activeWindow();
            ShowSystemMessageBox(owner ? owner : manager.MainWindow(), e.message(), QStringLiteral("Ошибка"),
                                 MsgIcon::Error);
            // The caller receives no window.
            return nullptr;
        }
    };
    SetFormFactories(std::move(factories));
}
