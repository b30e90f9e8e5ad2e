/*
 * Builds the estate list window for one DataClass. BuildQuery joins the class view with the
 * contact note, the user's mark colour and the comments text. The constructor passes that select
 * to TViewFormEstate and sends every requested cell text through GetCalcFieldText.
 * CreateViewEstate gives the window the manager's toolbar and search box, and the filter dialog
 * that the services provide. It adds the in-view filter only when the user setting is on and a
 * factory is registered.
 */
#include "framework/objects/ViewEstate.h"

#include "core/data/Data.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/FormManager.h"
#include "framework/objects/ObjectServices.h"

TFilterFormClass GetEstateFilterDialogClass(DataClass dataClass) {
    const auto& dialog = ObjectListServices().EstateFilterDialog;
    // Only classes from DC_COMMERCE through DC_LAND_DEMAND can have a dialog. An out-of-range
    // class, or no registered service, returns an empty class.
    if (dataClass < DC_COMMERCE || dataClass > DC_LAND_DEMAND || !dialog)
        return {};
    return dialog(dataClass);
}

TfmViewEstate::TfmViewEstate(TFormManager* ownerList, QWidget* owner, DataClass dataClass, QToolBar* mergeTarget,
                             QLabel* countLabel, TFilterFormClass filterFormClass, QLineEdit* searchBox)
    : TViewFormEstate(ownerList, owner, dataClass, BuildQuery(dataClass), mergeTarget, countLabel,
                      std::move(filterFormClass), searchBox) {
    setObjectName(QStringLiteral("fmViewEstate"));
    setWindowTitle(QStringLiteral("Недвижимость"));
    // The callback overwrites the cell text for every field name it is asked about, so an unknown
    // name yields whatever GetCalcFieldText returns for it.
    ViewData()->OnGetCellText = [this](const TFieldRow& row, const QString& fieldName, QString& text) {
        text = GetCalcFieldText(row, fieldName);
    };
}

// The select still holds the :DATA_CLASS and :DBUSER_ID parameters for the list data to bind. The
// procedure joins use ON 1=1 as LEFT JOINs, so a row stays in the list even when a procedure
// returns nothing for it.
QString TfmViewEstate::BuildQuery(DataClass dataClass) {
    return QStringLiteral("SELECT m.*, n.CONTACT_STR, n.CONTACT_NAME, n.CONTACT_COMPANY, n.CONTACT_PHONE_WORK, "
                          "n.CONTACT_PHONE_MOBILE, n.CONTACT_PHONE_HOME, n.CONTACT_EMAIL, om.MARK_COLOR, "
                          "com.COMMENTS_STR FROM V_") +
           DataClassToTableName(dataClass) +
           QStringLiteral(" m LEFT JOIN GET_OBJECT_CONTACT_NOTE(:DATA_CLASS, m.ID, :DBUSER_ID, m.agent_id, "
                          "m.filial_id, m.access_agent_ids) n ON 1=1 LEFT JOIN V_OBJECT_MARK om ON "
                          "om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID LEFT JOIN "
                          "GET_OBJECT_COMMENTS_STR(:DATA_CLASS, m.ID) com ON 1=1");
}

QString TfmViewEstate::GetCalcFieldText(const TFieldRow& row, const QString& fieldName) const {
    return GetObjectCalcFieldText(row, fieldName, GetDataClass(), 0);
}

TfmViewEstate* CreateViewEstate(TFormManager& manager, QWidget* owner, DataClass dataClass, QLabel* countLabel) {
    auto* view = new TfmViewEstate(&manager, owner, dataClass, manager.ViewToolbar(), countLabel,
                                   GetEstateFilterDialogClass(dataClass), manager.SearchBox());
    const auto& createInViewFilter = ObjectListServices().CreateEstateInViewFilter;
    // Both conditions are needed: the setting alone does nothing without a registered factory.
    if (UserSettings().ShowInViewFilter && createInViewFilter)
        view->SetInViewFilter(createInViewFilter());
    return view;
}
