/*
 * Provides the shared list machinery for contacts, companies and estate objects. TViewDataObject
 * runs a text search by filling TMP_SEARCH_IDS in Prepare, and GetCustomWhere then filters on that
 * table. It also colours rows from the MARK_COLOR column. TViewDataEstate builds the base WHERE
 * from the sub-class and owner mode and decides per record which fields may be loaded.
 * TViewFormObject builds the toolbar and popup actions; its withdraw and rights-transfer actions
 * go through ObjectListServices callbacks on the update transaction. TViewFormEstate adds a
 * 500-row limit and, for offer classes, a map action.
 */
#include "framework/objects/ViewFormObject.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/SyncServices.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/PublicLevels.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/FormManager.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/Selectors.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/list/ToolbarItems.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QToolBar>
#include <QTreeView>

#include <exception>

namespace {

// Chooses the toolbar and menu picture index for the "Создать" action from the class: contacts
// first, then demand classes, then commerce versus every other class.
int newPicture(DataClass dataClass) {
    if (dataClass == DC_CONTACT)
        return 20;
    if (IsDemandDataClass(dataClass))
        return 8;
    return dataClass == DC_COMMERCE ? 13 : 5;
}

} // namespace

// --- TViewDataObject ------------------------------------------------------------------

void TViewDataObject::Prepare() {
    // With no search text the temp table is left alone; GetCustomWhere likewise adds no filter
    // then, so the two stay consistent.
    if (SearchText().isEmpty())
        return;
    // Clears the ids of the previous search, so that results do not pile up across searches.
    fb::Query(ReadTransaction(), QStringLiteral("DELETE FROM TMP_SEARCH_IDS")).execute();
    RunSearch();
}

void TViewDataObject::RunSearch() {
    // Each parameter is bound only if the select contains it, since the phone branch is present
    // only for some searches.
    fb::Query q(ReadTransaction(), QStringLiteral("INSERT INTO TMP_SEARCH_IDS (ID) ") + SearchSelect());
    if (q.hasParam(QStringLiteral("SEARCH_TEXT")))
        q.setParam(QStringLiteral("SEARCH_TEXT"), SearchParam());
    if (q.hasParam(QStringLiteral("PHONE")))
        q.setParam(QStringLiteral("PHONE"), NormalizePhone(SearchText()));
    q.execute();
}

QString TViewDataObject::SearchSelect() {
    QString text;
    GetSearchSelect(text);
    return text;
}

// For table name X the base select is "SELECT id FROM SEARCH_CONTEXT_X (:SEARCH_TEXT)". A UNION
// with the subclass's phone select is added only when the subclass opts in, the normalized phone
// is non-empty and the extra select is non-empty.
void TViewDataObject::GetSearchSelect(QString& text) {
    text = QStringLiteral("SELECT id FROM SEARCH_CONTEXT_") + DataClassToTableName(DataClass()) +
           QStringLiteral(" (:SEARCH_TEXT)");
    if (!HasExtraSearch())
        return;
    const QString phone = NormalizePhone(SearchText());
    if (phone.isEmpty())
        return;
    QString extra;
    GetExtraSearchSelect(phone, extra);
    if (!extra.isEmpty())
        text += QStringLiteral(" UNION ") + extra;
}

void TViewDataObject::GetCustomWhere(QString& text) {
    text = SearchText().isEmpty() ? QString() : QStringLiteral("(ID IN (SELECT ID FROM TMP_SEARCH_IDS))");
}

void TViewDataObject::AfterColumnsLoaded() {
    // Stores the index of the MARK_COLOR option before the base processing runs; GetRowColor reads
    // it from here.
    m_markColorIndex =
        Columns().AddOption(0, QStringLiteral("MARK_COLOR"), {}, {}, 0, 0, 0, 0, {}, {}, false);
    TViewData::AfterColumnsLoaded();
}

// Returns -1 for a null node, a group row, a missing mark column or an empty cell. Otherwise it
// returns the cell's integer value as the colour.
int TViewDataObject::GetRowColor(TViewNode* node, int) {
    if (!node || node->Values.IsGroup || m_markColorIndex < 0)
        return -1;
    const TViewFieldValue* cell = GetNodeValues(node)->Cell(m_markColorIndex);
    return cell && !cell->Text.isEmpty() ? int(cell->AsInt64()) : -1;
}

// --- TViewDataEstate ------------------------------------------------------------------

void TViewDataEstate::GetBaseWhere(QString& text) {
    // The text is cleared first, so sub-classes outside 1 to 4 add no activity condition. The
    // owner-mode condition is then appended with " and " as the delimiter.
    text.clear();
    switch (SubClass()) {
    case 1:
        text = QStringLiteral("ACTIVE_NOT=0");
        break;
    case 2:
        text = QStringLiteral("ACTIVE_SALE=1");
        break;
    case 3:
        text = QStringLiteral("ACTIVE_RENT=1");
        break;
    case 4:
        text = QStringLiteral("ACTIVE_NOT=1");
        break;
    default:
        break;
    }
    const TCurrentUser& user = CurrentUser();
    switch (ViewSelectors().OwnerMode) {
    case 0:
        AppendDelimited(text, QStringLiteral("AGENCY_ID=") + QString::number(user.AgencyId), QStringLiteral(" and "));
        break;
    case 1:
        AppendDelimited(text, QStringLiteral("FILIAL_ID=") + QString::number(user.FilialId), QStringLiteral(" and "));
        break;
    case 2:
        AppendDelimited(text, QStringLiteral("AGENT_ID=") + QString::number(user.Id), QStringLiteral(" and "));
        break;
    case 3:
        AppendDelimited(text, QStringLiteral("AGENCY_ID<>") + QString::number(user.AgencyId), QStringLiteral(" and "));
        break;
    default:
        break;
    }
}

void TViewDataEstate::InitRecord(fb::DataSet& dataSet) {
    TViewDataObject::InitRecord(dataSet);
    // Reset for every record, so that a previous row's public level is never reused.
    m_level = nullptr;
    TDM* dm = TDM::instance();
    m_fullAccess = dm && dm->CheckDataSetFullAccess(dataSet);
    if (!m_fullAccess) {
        const bool ownAgency = dataSet.field(QStringLiteral("AGENCY_ID")).asInt() == CurrentUser().AgencyId;
        // Without full access, the record's public level is fetched with 1 for the user's own
        // agency and 3 for any other agency.
        m_level = GetObjectPublicLevel(dataSet, ownAgency ? 1 : 3);
    }
}

// A field's value is needed only with full access or when the record's public level lists the
// field. A null level allows no field.
bool TViewDataEstate::NeedsValue(const QString& fieldName) {
    return m_fullAccess || (m_level && m_level->HasField(fieldName));
}

// --- TViewFormObject ------------------------------------------------------------------

TViewFormObject::TViewFormObject(TFormManager* ownerList, QWidget* owner, DataClass dataClass,
                                 const QString& selectSql, QToolBar* mergeTarget, QLabel* countLabel,
                                 TFilterFormClass filterFormClass, QLineEdit* searchBox,
                                 const TViewDataMaker& makeViewData)
    : TViewFormToolbar(ownerList, owner, dataClass, selectSql, mergeTarget, countLabel, std::move(filterFormClass),
                       searchBox, true, makeViewData) {
    QTreeView* grid = DataGrid();
    // Extended selection lets withdraw, transfer and the map act on several rows at once.
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the contacts by category have groups to open.
    grid->setRootIsDecorated(false);
    // Only estate lists refresh their item visibility before the menu is shown.
    if (IsEstateDataClass(dataClass))
        connect(PopupMenu(), &QMenu::aboutToShow, this, &TViewFormObject::UpdatePopupItems);

    // The same action is used in the toolbar and in the popup menu, so both share its state.
    m_newAction = AddToolbarItem(ButtonsBar(), -1, QStringLiteral("Создать"), newPicture(dataClass),
                                 [this] { NewRecord(); });
    m_newAction->setObjectName(QStringLiteral("NewItem"));
    AddPopupMenuItem(PopupMenu(), -1, m_newAction, QString(), newPicture(dataClass), {});

    AddColumnsMenu();
    AddFilterButton();

    m_openItem = AddPopupMenuItem(PopupMenu(), -1, nullptr, QStringLiteral("Открыть"), 52, [this] { OpenRecord(); });
    m_openItem->setObjectName(QStringLiteral("OpenItem"));
    // With WidgetShortcut, Return opens the record only while the grid has focus.
    m_openItem->setShortcut(QKeySequence(Qt::Key_Return));
    m_openItem->setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(m_openItem);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { OpenRecord(); });

    AddCardButton();

    // The withdraw item exists only for estate classes; kind 1 (offers) chooses the offer caption
    // and picture.
    if (IsEstateDataClass(dataClass)) {
        const bool offer = GetDataClassKind(dataClass) == 1;
        m_withdrawItem = AddPopupMenuItem(PopupMenu(), -1, nullptr,
                                          offer ? QStringLiteral("Снять предложение") : QStringLiteral("Снять заявку"),
                                          offer ? (dataClass == DC_COMMERCE ? 12 : 4) : 7, [this] { Withdraw(); });
        m_withdrawItem->setObjectName(QStringLiteral("WithdrawItem"));
        m_withdrawItem->setShortcut(QKeySequence(Qt::Key_Delete));
        m_withdrawItem->setShortcutContext(Qt::WidgetShortcut);
        grid->addAction(m_withdrawItem);
    }

    m_transferItem =
        AddPopupMenuItem(PopupMenu(), -1, nullptr, QStringLiteral("Передать права на ") + DataClassNamePlural(dataClass),
                         18, [this] { TransferRights(); });
    m_transferItem->setObjectName(QStringLiteral("TransferItem"));

    AddMarkColorItem();
    AddMessageItem();
}

TFormManager* TViewFormObject::Manager() const {
    // Falls back to the global manager when the window has no owner list.
    return OwnerList() ? OwnerList() : TFormManager::instance();
}

void TViewFormObject::UpdatePopupItems() {
    // Owner mode 3 is the other-agencies filter (AGENCY_ID<> in GetBaseWhere). There the items are
    // hidden and disabled. m_withdrawItem is null for non-estate classes and is skipped.
    const bool own = ViewSelectors().OwnerMode != 3;
    for (QAction* item : {m_newAction, m_openItem, m_withdrawItem, m_transferItem}) {
        if (!item)
            continue;
        item->setVisible(own);
        item->setEnabled(own);
    }
}

void TViewFormObject::NewRecord() {
    if (TFormManager* manager = Manager())
        manager->OpenNewEditForm(window(), GetDataClass(), 0, 0);
}

void TViewFormObject::OpenRecord() {
    // An id of 0 means no record is focused, and nothing is opened.
    const qint64 id = FocusedRecordId();
    TFormManager* manager = Manager();
    if (id != 0 && manager)
        manager->OpenEditForm(this, GetDataClass(), id, false);
}

// Reads the rights on the update transaction and keeps only editable, selected and distinct ids.
// After confirmation it deactivates each id and commits once at the end. For example, 5 selected
// rows with 3 editable give "доступно 3 (из 5)".
void TViewFormObject::Withdraw() {
    const DataClass dc = GetDataClass();
    const std::unique_ptr<TIdList> selected = ViewData()->GetSelectedIds();
    if (selected->isEmpty())
        return;
    TDM* dm = TDM::instance();
    TObjectRights rights;
    const auto& readRights = ObjectListServices().GetObjectsRights;
    if (!dm || !readRights || !readRights(rights, dm->DBUpdateTransaction, dc, *selected, CurrentUser().Id)) {
        ShowErrorMessage(this);
        return;
    }
    QList<qint64> ids;
    for (const TObjectRight& r : std::as_const(rights))
        if (r.AllowEdit && selected->IndexOf(r.ObjectId) >= 0 && !ids.contains(r.ObjectId))
            ids << r.ObjectId;
    const QString plural = DataClassNamePlural(dc);
    if (ids.isEmpty()) {
        ShowSystemMessageBox(this, QStringLiteral("У вас нет прав на выбранные ") + plural,
                             QStringLiteral("Внимание"), MsgIcon::Warning);
        return;
    }
    const bool offer = GetDataClassKind(dc) == 1;
    const QString text = QStringLiteral("Переместить %1 в раздел «Архив?\r\nИз выбранных доступно %2 (из %3).")
                             .arg(plural)
                             .arg(ids.size())
                             .arg(selected->count());
    const QString caption =
        QStringLiteral("Снять %1").arg(offer ? QStringLiteral("предложения") : QStringLiteral("заявки"));
    // Proceeds only when result 1 is returned, which is bound to the "Снять" button.
    if (ShowMessageDlg(this, text, caption, {QStringLiteral("Снять"), QString()}, {1, 2}, MsgIcon::Question) != 1)
        return;
    for (const qint64 id : std::as_const(ids)) {
        // Because the commit comes only after the loop, the first failure rolls back every
        // deactivation already made in this batch.
        if (!dm->DeactivateObject(dc, false, id)) {
            TDM::rollbackQuietly(dm->DBUpdateTransaction);
            ShowErrorMessage(this);
            return;
        }
    }
    try {
        dm->DBUpdateTransaction.commit();
    } catch (const std::exception& e) {
        TDM::rollbackQuietly(dm->DBUpdateTransaction);
        WriteErrorLog(e);
        ShowErrorMessage(this);
        return;
    }
    // Each withdrawn id is refreshed in every view of the class.
    if (TFormManager* manager = Manager())
        for (const qint64 id : std::as_const(ids))
            manager->RefreshView(dc, true, id);
    ShowSystemMessageBox(this,
                         (offer ? QStringLiteral("Объекты") : QStringLiteral("Заявки")) +
                             QStringLiteral(" перемещены успешно."),
                         QStringLiteral("Информация"), MsgIcon::Information);
}

// A receiver of 0 means the choice was cancelled or no chooser is registered.
void TViewFormObject::TransferRights() {
    const TObjectListServices& services = ObjectListServices();
    const DataClass dc = GetDataClass();
    const int receiver = services.ChooseRightsRecipient ? services.ChooseRightsRecipient(this, dc) : 0;
    if (receiver == 0)
        return;
    const std::unique_ptr<TIdList> selected = ViewData()->GetSelectedIds();
    if (selected->isEmpty())
        return;
    TDM* dm = TDM::instance();
    const int user = CurrentUser().Id;
    TObjectRights rights;
    if (!dm || !services.GetObjectsRights || !services.GetObjectsRights(rights, dm->DBUpdateTransaction, dc, *selected, user)) {
        ShowErrorMessage(this);
        return;
    }
    TChangeRights changes;
    QStringList transferred;
    for (const TObjectRight& r : std::as_const(rights)) {
        if (!r.AllowChangeRight)
            continue;
        // Selected objects are added with 1 and related objects below with 2. The ids are also
        // collected so they can be passed '|'-joined to the related-rights lookup.
        AddChangeRight(changes, dc, 1, r.ObjectId);
        transferred << QString::number(r.ObjectId);
    }
    const QString plural = DataClassNamePlural(dc);
    if (changes.isEmpty()) {
        ShowSystemMessageBox(this, QStringLiteral("У вас нет прав на выбранные ") + plural,
                             QStringLiteral("Внимание"), MsgIcon::Warning);
        return;
    }
    // Counted before related objects are added, so the message reports only the selected objects
    // the user may transfer.
    const int allowed = int(changes.size());
    if (IsEstateDataClass(dc)) {
        TObjectRights related;
        if (!services.GetRelatedObjectsRights ||
            !services.GetRelatedObjectsRights(related, dm->DBUpdateTransaction, dc, transferred.join(u'|'), user, 0)) {
            ShowErrorMessage(this);
            return;
        }
        for (const TObjectRight& r : std::as_const(related))
            if (r.AllowChangeRight)
                AddChangeRight(changes, r.DataClass, 2, r.ObjectId);
    }
    // Counts only the extra entries, skipping the selected objects of this class. For example, 2
    // transferable offers plus 1 related contact and 1 related demand give clients 1, demands 1,
    // objects 0.
    int clients = 0, demands = 0, objects = 0;
    for (const TChangeRight& c : std::as_const(changes)) {
        if (c.DataClass == dc && selected->IndexOf(c.ObjectId) >= 0)
            continue;
        if (c.DataClass == DC_CONTACT)
            ++clients;
        else if (IsOfferDataClass(c.DataClass))
            ++objects;
        else
            ++demands;
    }
    QString text = QStringLiteral("Передача прав на %1.\r\nИз выбранных доступно %2 (из %3).")
                       .arg(plural)
                       .arg(allowed)
                       .arg(selected->count());
    if (clients + demands + objects > 0) {
        QStringList parts;
        if (clients)
            parts << QStringLiteral(" клиенты (%1)").arg(clients);
        if (demands)
            parts << QStringLiteral(" заявки, связанные с клиентами (%1)").arg(demands);
        if (objects)
            parts << QStringLiteral(" объекты, связанные с клиентами (%1)").arg(objects);
        text += QStringLiteral("\r\nВместе с ") + DataClassNamePluralInstrumental(dc) +
                QStringLiteral(" производится открытие информации на ") + parts.join(QStringLiteral(", ")) +
                QStringLiteral(".");
    }
    if (ShowMessageDlg(this, text, QStringLiteral("Передать права?"), {QStringLiteral("Передать права"), QString()},
                       {1, 2}, MsgIcon::Question) != 1)
        return;
    if (!services.ChangeObjectsRights ||
        !services.ChangeObjectsRights(dm->DBUpdateTransaction, user, receiver, changes, true)) {
        ShowErrorMessage(this);
        return;
    }
    // Set as soon as the rights change succeeds, even if the user then declines the data update.
    RightsTransferPending = true;
    if (ShowMessageDlg(this,
                       QStringLiteral("Права переданы успешно.\r\nЧтобы изменения отразились в программе сделайте "
                                      "обновление данных."),
                       QStringLiteral("Обновить данные?"),
                       {QStringLiteral("Обновить данные"), QStringLiteral("Не сейчас")}, {3, 4},
                       MsgIcon::Question) != 3)
        return;
    // Runs upload, transfer and download in that order and stops at the first step that is missing
    // or fails. The list is refreshed either way.
    for (const auto* step : {&services.RunUploadChanges, &services.RunTransferRights, &services.RunDownloadChanges}) {
        if (!*step || !(*step)(this)) {
            ShowErrorMessage(this);
            break;
        }
    }
    Refresh(GetSubClass(), true);
}

// --- TViewFormEstate ------------------------------------------------------------------

TViewFormEstate::TViewFormEstate(TFormManager* ownerList, QWidget* owner, DataClass dataClass,
                                 const QString& selectSql, QToolBar* mergeTarget, QLabel* countLabel,
                                 TFilterFormClass filterFormClass, QLineEdit* searchBox)
    : TViewFormObject(ownerList, owner, dataClass, selectSql, mergeTarget, countLabel, std::move(filterFormClass),
                      searchBox, [](TViewForm& form) -> std::unique_ptr<TViewData> {
                          // The maker lambda lets the base constructor create a TViewDataEstate
                          // bound to this form's grid and query.
                          return std::make_unique<TViewDataEstate>(&form, form.CountLabel(),
                                                                   quint8(form.GetDataClass()), form.DataGrid(),
                                                                   *form.DataQuery());
                      }) {
    ViewData()->SetRowLimit(500);
    // Only kind 1 classes (offers) get the map action.
    if (GetDataClassKind(dataClass) != 1)
        return;
    m_mapAction = AddToolbarItem(ButtonsBar(), -1, QStringLiteral("На карте"), 38, [this] { ShowOnMap(); });
    m_mapAction->setObjectName(QStringLiteral("MapAction"));
    // Places the map item right after the card item, or at the end when the card item is not in
    // the menu.
    const int cardIndex = PopupMenu()->actions().indexOf(CardAction());
    AddPopupMenuItem(PopupMenu(), cardIndex < 0 ? -1 : cardIndex + 1, m_mapAction, QString(), 38, {});
}

void TViewFormEstate::ShowOnMap() {
    const std::unique_ptr<TIdList> ids = ViewData()->GetSelectedIds();
    TDM* dm = TDM::instance();
    if (ids->isEmpty() || !dm)
        return;
    QString objects;
    try {
        // The comma-joined ids are read on the list query's transaction. A failure is logged and
        // shown, and no map opens.
        objects = dm->GetObjectsMapData(DataQuery()->transaction(), GetDataClass(), ids->GetCommaText());
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
        return;
    }
    // The map is shown only when a ShowOnMap service is registered.
    if (const auto& show = ObjectListServices().ShowOnMap)
        show(this, QStringLiteral("Объекты на карте"), GetDefaultRegionCityText(), 10, objects);
}
