/*
 * Sets up the private advert list view. TViewDataOwn builds the base WHERE clause from the deal
 * sub class, the processed mode and the advert type, and supplies the phone search subquery.
 * TViewFormOwn sets up the grid, the card shortcut, the map action and the sold and agency mark
 * items. TfmViewOwn supplies the SELECT and the computed cell text. RegisterOwnLists wraps the
 * form factory so that advert data classes open this view and every other class goes to the
 * factory set before.
 */
#include "framework/adverts/ViewOwn.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/Data.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/FormManager.h"
#include "core/ui/Selectors.h"
#include "firebird/DataSet.h"
#include "framework/adverts/FilterOwn.h"
#include "framework/adverts/InViewFilterOwn.h"
#include "framework/choice/DefaultStringEdit.h"
#include "framework/list/ToolbarItems.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

#include <exception>

namespace {

// Adds " and " only between parts and skips empty ones. For example, "" plus "STAGE=0" gives
// "STAGE=0", and "OPERATION_ID=4" plus "STAGE=0" gives "OPERATION_ID=4 and STAGE=0".
void appendCondition(QString& text, const QString& part) {
    if (part.isEmpty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral(" and ");
    text += part;
}

} // namespace

// --- TViewDataOwn -------------------------------------------------------------------------

void TViewDataOwn::GetBaseWhere(QString& text) {
    // text is an out parameter, so it is cleared first. For example, sub class 14, ProcessedMode 0
    // and AdvertType 2 give "OPERATION_ID=4 and STAGE=0 and ADVERT_TYPE=2". Other sub classes add
    // no operation condition, and other modes add no stage condition.
    text.clear();
    switch (SubClass()) {
    case 11:
        text = QStringLiteral("OPERATION_ID IN(1,3)");
        break;
    case 12:
        text = QStringLiteral("OPERATION_ID IN (2,6)");
        break;
    case 14:
        text = QStringLiteral("OPERATION_ID=4");
        break;
    case 15:
        text = QStringLiteral("OPERATION_ID=5");
        break;
    default:
        break;
    }
    const TViewSelectors& selectors = ViewSelectors();
    switch (selectors.ProcessedMode) {
    case 0:
        appendCondition(text, QStringLiteral("STAGE=0"));
        break;
    case 1:
        appendCondition(text, QStringLiteral("STAGE in (1,3,4)"));
        break;
    case 2:
        appendCondition(text, QStringLiteral("STAGE=2"));
        break;
    default:
        break;
    }
    // The advert type condition is added in every case.
    appendCondition(text, QStringLiteral("ADVERT_TYPE=") + QString::number(selectors.AdvertType));
}

void TViewDataOwn::GetExtraSearchSelect(const QString&, QString& text) {
    // The search term argument is ignored. The subquery returns the ids of objects of this data
    // class whose raw phone contains the :PHONE parameter.
    text = QStringLiteral("SELECT DISTINCT pr.object_id FROM OBJECT_PHONE_RAW pr WHERE pr.DATA_CLASS=") +
           QString::number(DataClass()) + QStringLiteral(" AND pr.phone containing :PHONE");
}

// --- TViewFormOwn -------------------------------------------------------------------------

TViewFormOwn::TViewFormOwn(TFormManager* ownerList, QWidget* owner, DataClass dataClass, const QString& selectSql,
                           QToolBar* mergeTarget, QLabel* countLabel, TFilterFormClass filterFormClass,
                           QLineEdit* searchBox)
    : TViewFormToolbar(ownerList, owner, dataClass, selectSql, mergeTarget, countLabel, std::move(filterFormClass),
                       searchBox, true, [](TViewForm& form) -> std::unique_ptr<TViewData> {
                           // The data part is made by this callback once the form exists, because
                           // it needs the form's grid, query and count label.
                           return std::make_unique<TViewDataOwn>(&form, form.CountLabel(),
                                                                 quint8(form.GetDataClass()), form.DataGrid(),
                                                                 *form.DataQuery());
                       }) {
    QTreeView* grid = DataGrid();
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Adverts have no groups to open.
    grid->setRootIsDecorated(false);
    ViewData()->SetRowLimit(500);

    AddCardButton();
    QAction* card = CardAction();
    // The widget shortcut makes Return open the card only while the grid has focus. A double click
    // fires the same action.
    card->setShortcut(QKeySequence(Qt::Key_Return));
    card->setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(card);
    connect(grid, &QAbstractItemView::doubleClicked, card, &QAction::trigger);

    AddColumnsMenu();
    AddFilterButton();

    // One action serves both the toolbar button and the popup item, so the two stay in step.
    m_mapAction = AddToolbarItem(ButtonsBar(), -1, QStringLiteral("На карте"), 38, [this] { ShowOnMap(); });
    m_mapAction->setObjectName(QStringLiteral("MapAction"));
    AddPopupMenuItem(PopupMenu(), -1, m_mapAction, QString(), 38, {});

    // The two reports differ only in the mark code: 1 for sold with empty text, 2 for agency with
    // the entered name.
    m_soldItem = AddPopupMenuItem(PopupMenu(), -1, nullptr, QStringLiteral("Уже продано"), -1, [this] { ReportSold(); });
    m_soldItem->setObjectName(QStringLiteral("SoldItem"));
    m_agencyItem =
        AddPopupMenuItem(PopupMenu(), -1, nullptr, QStringLiteral("Это агентство"), -1, [this] { ReportAgency(); });
    m_agencyItem->setObjectName(QStringLiteral("AgencyItem"));

    AddMarkColorItem();
    AddMessageItem();
}

void TViewFormOwn::ReportSold() {
    const qint64 id = FocusedRecordId();
    // An id of 0 means no record is focused. The send service is optional, so its absence makes
    // this a no-op.
    if (id == 0)
        return;
    if (const auto& send = ObjectListServices().RunSendOwnAdvertMark)
        send(this, GetDataClass(), 1, id, QString());
}

void TViewFormOwn::ReportAgency() {
    const qint64 id = FocusedRecordId();
    if (id == 0)
        return;
    QStringList values{QString()};
    // If the dialog is cancelled, nothing is sent.
    if (!AskFieldValues(this, QStringLiteral("Наименование агентства"),
                        QStringLiteral("Введите наименование агентства, чей телефон указан в объявлении."), {}, {},
                        {}, {dfkEdit}, values, {QStringLiteral("Агентство")}))
        return;
    if (const auto& send = ObjectListServices().RunSendOwnAdvertMark)
        send(this, GetDataClass(), 2, id, values.value(0));
}

void TViewFormOwn::ShowOnMap() {
    // The map shows every selected record, not just the focused one. It stops on an empty
    // selection or when there is no data module.
    const std::unique_ptr<TIdList> ids = ViewData()->GetSelectedIds();
    TDM* dm = TDM::instance();
    if (ids->isEmpty() || !dm)
        return;
    QString objects;
    // A failure while loading map data is logged and shown to the user, and the map is not opened.
    try {
        objects = dm->GetOwnMapData(DataQuery()->transaction(), GetDataClass(), ids->GetCommaText());
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
        return;
    }
    if (const auto& show = ObjectListServices().ShowOnMap)
        show(this, QStringLiteral("Объекты на карте"), GetDefaultRegionCityText(), 10, objects);
}

// --- TfmViewOwn ---------------------------------------------------------------------------

TfmViewOwn::TfmViewOwn(TFormManager* ownerList, QWidget* owner, DataClass dataClass, QToolBar* mergeTarget,
                       QLabel* countLabel, TFilterFormClass filterFormClass, QLineEdit* searchBox)
    : TViewFormOwn(ownerList, owner, dataClass, BuildQuery(dataClass), mergeTarget, countLabel,
                   std::move(filterFormClass), searchBox) {
    setObjectName(QStringLiteral("fmViewOwn"));
    setWindowTitle(QStringLiteral("Частные объявления"));
    // Every cell's text comes from GetOwnCalcFieldText for this data class.
    ViewData()->OnGetCellText = [this](const TFieldRow& row, const QString& fieldName, QString& text) {
        text = GetOwnCalcFieldText(row, fieldName, GetDataClass(), 0);
    };
}

QString TfmViewOwn::BuildQuery(DataClass dataClass) {
    // Reads the data class's V_ view and left joins the current user's mark colour and the comment
    // string, so records with neither still appear. Results are newest first by REG_DT.
    return QStringLiteral("SELECT m.*, om.MARK_COLOR, com.COMMENTS_STR FROM V_") + DataClassToTableName(dataClass) +
           QStringLiteral(" m LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS "
                          "and om.OBJECT_ID=m.ID LEFT JOIN GET_OBJECT_COMMENTS_STR(:DATA_CLASS, m.ID) com ON 1=1 "
                          "ORDER BY REG_DT DESC");
}

TfmViewOwn* CreateViewOwn(TFormManager& manager, QWidget* owner, DataClass dataClass, QLabel* countLabel) {
    auto* view = new TfmViewOwn(&manager, owner, dataClass, manager.ViewToolbar(), countLabel,
                                &CreateFilterForm<TfmFilterOwn>, manager.SearchBox());
    // The quick filter is attached only when the user setting enables it.
    if (UserSettings().ShowInViewFilter)
        view->SetInViewFilter(std::make_unique<TInViewFilterOwn>());
    return view;
}

void RegisterOwnLists() {
    TFormFactories factories = FormFactories();
    auto others = factories.CreateView;
    // Captures the factory that was set before, and sends every non-advert class to it. If there
    // was none, the result is nullptr.
    factories.CreateView = [others](TFormManager& manager, QWidget* owner, DataClass dataClass) -> TViewFormBase* {
        if (IsOwnEstateDataClass(dataClass))
            return CreateViewOwn(manager, owner, dataClass, manager.RecordCountLabel());
        return others ? others(manager, owner, dataClass) : nullptr;
    };
    SetFormFactories(std::move(factories));
}
