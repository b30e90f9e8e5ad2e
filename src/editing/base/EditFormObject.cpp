/*
 * Implements the shared record editor. The constructor opens a read-only and an update
 * transaction, the record's select and its edit data. RunCreateStep, run by Create<T>, checks the
 * take-over before it builds the toolbar and runs the concrete FormCreate. The first show that the
 * program makes loads the window size, runs ShowStep and focuses a field; when the load fails, it
 * closes the window through a queued call. Saving, closing and cloning go through the edit data
 * and refresh the manager's list view, and a taken-over record (m_originalAgentId non-zero) has
 * its changes uploaded and its rights given back when the window closes or is destroyed.
 */
#include "editing/base/EditFormObject.h"

#include "core/base/ErrorLog.h"
#include "core/base/ObjectLink.h"
#include "core/base/SyncServices.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/ControlUtils.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/ProgramLook.h"
#include "editing/base/EditExceptions.h"
#include "editing/base/ObjectRights.h"
#include "editing/base/RightsDialogs.h"
#include "editing/base/ViewObjectComment.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "framework/edit/EditDataSet.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The upload message is shown by ReleaseTakeOver and PublishRightsChange; the rights message
// travels inside the EChangeRightError that TakeOver and GiveBack raise.
const QString kUploadFailed = QStringLiteral("При выгрузке изменений на сервер произошла ошибка!");
const QString kChangeRightFailed = QStringLiteral("При передаче прав на объект произошла ошибка!");

// Raises instead of returning null, so the constructor fails before it makes any transaction when
// there is no data module.
TDM& dataModule() {
    TDM* dm = TDM::instance();
    if (!dm)
        throw EInvalidOperation(QStringLiteral("An editor needs the data module"));
    return *dm;
}

// Gives 0 for a missing field, an empty data set or a NULL value, and reports through present
// which case it was, so a stored 0 can be told from an absent value; the 64-bit value is narrowed
// to int.
int intField(const TEditDataSet& ds, const QString& name, bool* present = nullptr) {
    const int index = ds.FieldIndex(name);
    const bool has = index >= 0 && !ds.IsEmpty() && !ds.IsNull(index);
    if (present)
        *present = has;
    return has ? int(ds.AsInt64(index)) : 0;
}

// A step the services leave unset counts as a failure, so callers treat a missing service like a
// failed upload or transfer.
bool runStep(const std::function<bool(QWidget*)>& step, QWidget* owner) {
    return step && step(owner);
}

} // namespace

// The order matters: the data set reads through m_readTr, TEditDataSet writes with m_updateTr, and
// the edit data is made last over m_record. m_body is not yet in the layout; RunCreateStep adds it
// after the toolbar.
TEditFormObject::TEditFormObject(TFormManager* manager, const QString& windowSizeKey, bool takeOverMode,
                                 quint8 sourceByte, qint64 id, qint64 cloneSourceId, quint8 mode,
                                 DataClass dataClass, const TRecordSource& source,
                                 const TEditDataMaker& makeEditData)
    : TEditFormBase(manager, dataClass, nullptr), m_takeOverMode(takeOverMode) {
    TDM& dm = dataModule();
    m_readTr = std::make_unique<fb::Transaction>(dm.Database, fb::TransactionParams::readOnlyCommitted());
    m_updateTr = std::make_unique<fb::Transaction>(dm.Database);
    m_dataQuery = std::make_unique<fb::DataSet>(*m_readTr, source.Sql);
    m_record = std::make_unique<TEditDataSet>(*m_dataQuery, *m_updateTr, source.TableName, source.KeyFields);
    m_editData = makeEditData(this, sourceByte, id, cloneSourceId, mode, dataClass, *m_record);
    SetWindowSizeKey(windowSizeKey);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("Body"));
}

TEditFormObject::~TEditFormObject() {
    // A window freed without being closed while the program runs still gives the rights back.
    // One freed by the window manager's end (the program is being torn down, the synchronisation
    // gone) uploads nothing and shows nothing: it has no manager any more.
    if (OwnerList())
        ReleaseTakeOver();
}

// The take-over check comes first, so a refusal or a failed take-over raises before any interface
// exists. The toolbar goes in at index 0, and the body is added below it with stretch 1 before
// FormCreate fills it.
void TEditFormObject::RunCreateStep() {
    CheckTakeOver();
    BuildInterface();
    m_layout->addWidget(m_body, 1);
    FormCreate();
}

qint64 TEditFormObject::ObjectId() const {
    return m_editData->RecordId;
}
int TEditFormObject::RecordAgencyId() const {
    return m_editData->RecordAgencyId;
}
int TEditFormObject::RecordAgentId() const {
    return m_editData->RecordAgentId;
}

TFormManager* TEditFormObject::Manager() const {
    // Falls back to the global manager while the window has no owner list.
    return OwnerList() ? OwnerList() : TFormManager::instance();
}

QWidget* TEditFormObject::MainWindow() const {
    TFormManager* manager = Manager();
    // Falls back to this window, so the service steps and message boxes always get a parent.
    return manager && manager->MainWindow() ? manager->MainWindow() : const_cast<TEditFormObject*>(this);
}

// --- Creation and take-over ---------------------------------------------------------------

void TEditFormObject::CheckTakeOver() {
    // Reset first, so a new record or one the user owns leaves the window in normal mode
    // (IsForeignMode false).
    m_originalAgentId = 0;
    const qint64 id = m_editData->RecordId;
    if (id == 0)
        return;
    const DataClass dc = GetDataClass();
    const int user = CurrentUser().Id;
    const int agent = GetObjectAgentId(*m_readTr, dc, id);
    if (agent == user)
        return;
    // The window manager's own rule: a colleague the record is shared with edits it as he
    // stands, a boss only through the take-over it was asked for.
    const TEditAccess access = ObjectEditAccess(*m_readTr, dc, user, id);
    if (access == TEditAccess::Direct)
        return;
    // Only Direct access edits as is. Any other access raises unless the take-over was asked for
    // and access is TakeOver; for example, takeOverMode false with TakeOver access still raises.
    if (!m_takeOverMode || access != TEditAccess::TakeOver)
        throw EditForm::EEditDenied(QStringLiteral("Редактирование объекта запрещено!"));
    TakeOver();
    // Set only after TakeOver returned, because TakeOver raises on failure and leaves the value at
    // 0.
    m_originalAgentId = agent;
}

void TEditFormObject::TakeOver() {
    const DataClass dc = GetDataClass();
    const qint64 id = m_editData->RecordId;
    const int user = CurrentUser().Id;
    // The take marks a transfer as waiting; undone, it leaves only what waited before (and still
    // waits: a publication in between may have sent it).
    const bool pendingBefore = RightsTransferPending;
    // Three things must all succeed: the right change on the update transaction, the transfer
    // step, and a re-read of the agent that now shows the user. A failure in any of them, or a
    // logged exception, leads to the undo and EChangeRightError below.
    bool taken = false;
    try {
        if (ChangeObjectRight(*m_updateTr, user, user, 1, true, id, dc) &&
            runStep(ObjectListServices().RunTransferRights, MainWindow()))
            taken = GetObjectAgentId(*m_readTr, dc, id) == user;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    if (taken)
        return;
    UndoObjectRightTake(*m_updateTr, user, dc, id);
    // The flag stays true only when it was true before and still is; for example, false before
    // gives false, whatever the take set.
    RightsTransferPending = pendingBefore && RightsTransferPending;
    throw EChangeRightError(kChangeRightFailed);
}

// The same right change with agentId as receiver. When that change succeeds, the transfer step's
// result is returned; when it fails or raises, the take is undone and EChangeRightError raises.
bool TEditFormObject::GiveBack(int agentId) {
    const DataClass dc = GetDataClass();
    const qint64 id = m_editData->RecordId;
    const int user = CurrentUser().Id;
    try {
        if (ChangeObjectRight(*m_updateTr, user, agentId, 1, true, id, dc))
            return runStep(ObjectListServices().RunTransferRights, MainWindow());
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    UndoObjectRightTake(*m_updateTr, user, dc, id);
    throw EChangeRightError(kChangeRightFailed);
}

void TEditFormObject::ReleaseTakeOver() {
    if (!IsForeignMode())
        return;
    const int agent = m_originalAgentId;
    // Once only, whether it works or not: the rights stay as they are locally after a failure.
    m_originalAgentId = 0;
    try {
        // The local changes are uploaded first, and the rights are given back only when the upload
        // worked; otherwise the error box appears and the rights stay with the user.
        if (runStep(ObjectListServices().RunUploadChanges, MainWindow())) {
            GiveBack(agent);
            if (TFormManager* manager = Manager())
                manager->RefreshView(GetDataClass(), false, m_editData->RecordId);
        } else {
            ShowSystemMessageBox(MainWindow(), kUploadFailed, QStringLiteral("Ошибка"), MsgIcon::Error);
        }
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
}

// --- Toolbar ------------------------------------------------------------------------------

void TEditFormObject::BuildInterface() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("tbTop"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMovable(false);
    m_layout->insertWidget(0, m_toolbar);
    BuildActions();
}

// The action belongs to the toolbar. An index outside the current items appends it, because
// insertAction gets null.
QAction* TEditFormObject::AddToolbarItem(int index, const QString& caption, int imageIndex,
                                         const std::function<void()>& handler, int width, int minHeight) {
    auto* action = new QAction(caption, m_toolbar);
    SetCommandPicture(action, imageIndex);
    // A narrow button shows its caption in two lines rather than cut.
    if (width > 0 && caption.contains(u' '))
        action->setIconText(QString(caption).replace(caption.indexOf(u' '), 1, u'\n'));
    if (handler)
        connect(action, &QAction::triggered, this, [handler] { handler(); });
    const QList<QAction*> actions = m_toolbar->actions();
    m_toolbar->insertAction(index >= 0 && index < actions.size() ? actions.at(index) : nullptr, action);
    // The button exists only once the action is inserted, so the sizes are set after insertAction.
    if (QWidget* button = m_toolbar->widgetForAction(action)) {
        // The width is the least: a caption wider than it widens the button.
        if (width > 0)
            button->setMinimumWidth(std::max(width, button->sizeHint().width()));
        if (minHeight > 0)
            button->setMinimumHeight(minHeight);
    }
    return action;
}

// The items are built from a table; each handler is a member pointer called on this, and the
// presentation item has none because its menu does the work.
void TEditFormObject::BuildActions() {
    struct TItem {
        const char* name;
        QString caption;
        int image;
        void (TEditFormObject::*handler)();
        int width;
        int minHeight;
    };
    const TItem items[] = {
        {"acSave", QStringLiteral("Сохранить"), 21, &TEditFormObject::SaveAndReload, 0, 0},
        {"acCard", QStringLiteral("Карточка"), 9, &TEditFormObject::ShowCard, 0, 0},
        {"acPresentation", QStringLiteral("Презентация"), 55, nullptr, 0, 0},
        {"acMessages", QStringLiteral("Сообщения"), 6, &TEditFormObject::ShowMessages, 0, 0},
        {"acTransferRights", QStringLiteral("Передать права"), 18, &TEditFormObject::TransferRights, 60, 65},
        {"acMarkColor", QStringLiteral("Выделить цветом"), 39, &TEditFormObject::ChooseMarkColor, 60, 65},
        {"acCopyLink", QStringLiteral("Скопировать ссылку"), 53, &TEditFormObject::CopyLink, 70, 65},
    };
    for (const TItem& item : items) {
        const auto handler = item.handler;
        QAction* action =
            AddToolbarItem(-1, item.caption, item.image,
                           handler ? std::function<void()>([this, handler] { (this->*handler)(); })
                                   : std::function<void()>(),
                           item.width, item.minHeight);
        action->setObjectName(QLatin1String(item.name));
    }
    // Found by object name, so items a descendant adds later do not change which actions these
    // fields hold.
    m_saveAction = m_toolbar->findChild<QAction*>(QStringLiteral("acSave"));
    m_messagesAction = m_toolbar->findChild<QAction*>(QStringLiteral("acMessages"));
    m_transferAction = m_toolbar->findChild<QAction*>(QStringLiteral("acTransferRights"));

    QAction* presentation = m_toolbar->findChild<QAction*>(QStringLiteral("acPresentation"));
    auto* menu = new QMenu(this);
    QAction* word = menu->addAction(QStringLiteral("в Word"), this, [this] { PresentToWord(); });
    word->setObjectName(QStringLiteral("acPresentWord"));
    SetCommandPicture(word, 2);
    QAction* pdf = menu->addAction(QStringLiteral("в Pdf"), this, [this] { PresentToPdf(); });
    pdf->setObjectName(QStringLiteral("acPresentPdf"));
    SetCommandPicture(pdf, 54);
    presentation->setMenu(menu);
    // InstantPopup makes a click open the menu, since the presentation action itself has no
    // handler.
    if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(presentation))) {
        button->setPopupMode(QToolButton::InstantPopup);
        ReleaseButtonAfterMenu(button);
    }
}

// --- Showing and loading ------------------------------------------------------------------

void TEditFormObject::showEvent(QShowEvent* event) {
    // Only the first show the program makes does the loading; spontaneous shows, such as a restore
    // by the window system, pass straight to the base.
    if (m_shownOnce || event->spontaneous()) {
        TEditFormBase::showEvent(event);
        return;
    }
    m_shownOnce = true;
    // The size is loaded before the base show, so the window appears at its stored size.
    LoadWindowSize();
    TEditFormBase::showEvent(event);
    if (!ShowStep()) {
        ShowErrorMessage(this);
        // Makes closeEvent cancel the edit data without the save question.
        m_closeWithoutAsking = true;
        // Not inside the show: the window manager still holds the window it is showing.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The frames are made by the showing.
    DropUnfitCharsAsTyped(this);
    focusFirstField();
}

// The order of choice is FirstField, then a focus the showing already gave to anything but a
// toolbar button, then the first bound control that is visible, enabled and takes Tab focus.
void TEditFormObject::focusFirstField() {
    if (QWidget* first = FirstField(); first && first->isVisibleTo(this) && first->isEnabled()) {
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Left to the window system, the focus goes to the first command of the toolbar, and what
    // the user types first goes nowhere.
    if (QWidget* current = focusWidget(); current && !qobject_cast<QToolButton*>(current))
        return;
    for (int i = 0; i < m_editData->Count(); ++i) {
        auto* w = qobject_cast<QWidget*>(m_editData->GetControl(i)->GetControl());
        if (w && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool TEditFormObject::ShowStep() {
    // FormShow binds the fields before LoadRecord opens the record, so the open fills bound
    // controls; the transfer action follows because it reads the loaded agency, agent and filial.
    FormShow();
    if (!LoadRecord())
        return false;
    UpdateTransferAction();
    return true;
}

void TEditFormObject::UpdateTransferAction() {
    if (!m_transferAction)
        return;
    const TCurrentUser& user = CurrentUser();
    bool filialMatches = false;
    const int filial = intField(*m_record, QStringLiteral("FILIAL_ID"), &filialMatches);
    filialMatches = filialMatches && filial == user.FilialId;
    // Requires the user's agency and then one of three: the user owns the record, is a boss, or is
    // the boss of the record's filial. A filial boss facing a NULL FILIAL_ID gets filialMatches
    // false, so the action stays hidden unless another condition holds.
    const bool visible = RecordAgencyId() == user.AgencyId &&
                         (RecordAgentId() == user.Id || user.IsBoss || (user.IsFilialBoss && filialMatches));
    m_transferAction->setVisible(visible);
    // A taken-over record shows the action but disables it.
    m_transferAction->setEnabled(visible && !IsForeignMode());
}

bool TEditFormObject::LoadRecord() {
    m_editData->Open();
    const TEditDataSet& ds = *m_record;
    const int haveComment = ds.FieldIndex(QStringLiteral("HAVE_COMMENT"));
    // Shown only when the select has HAVE_COMMENT. Enabled when comments exist or the record
    // belongs to another agent, with image 40 for existing comments and 6 otherwise.
    if (m_messagesAction)
        m_messagesAction->setVisible(haveComment >= 0);
    if (m_messagesAction && haveComment >= 0) {
        const bool have = !ds.IsEmpty() && ds.AsInt64(haveComment) != 0;
        m_messagesAction->setEnabled(have || RecordAgentId() != CurrentUser().Id);
        SetCommandPicture(m_messagesAction, have ? 40 : 6);
    }
    bool marked = false;
    const int mark = intField(ds, QStringLiteral("MARK_COLOR"), &marked);
    // Read only when present and non-null; otherwise the previous m_markColor stays.
    if (marked)
        m_markColor = mark;
    return !m_editData->Failed;
}

// --- Saving and closing -------------------------------------------------------------------

bool TEditFormObject::Save() {
    // Failed is checked before the result: a failure shows the error box, and only a save without
    // failure refreshes the list view for ObjectId.
    const bool saved = m_editData->Save();
    if (m_editData->Failed)
        ShowErrorMessage(this);
    else if (saved)
        if (TFormManager* manager = Manager())
            manager->RefreshView(GetDataClass(), true, ObjectId());
    return saved;
}

void TEditFormObject::SaveAndReload() {
    if (!Save())
        return;
    ShowSystemMessageBox(this, QStringLiteral("Данные успешно сохранены!"), QStringLiteral("Информация"),
                         MsgIcon::Information);
    // The reload after the message shows the fields as they were stored.
    LoadRecord();
}

void TEditFormObject::closeEvent(QCloseEvent* event) {
    // An unmodified record, or a window marked to close without asking, is cancelled and closes.
    // No cancels and closes; Yes closes only after a successful Save; Cancel or a dismissed box
    // keeps the window open.
    if (m_closeWithoutAsking || !m_editData->GetModified()) {
        m_editData->Cancel();
    } else {
        const auto answer = ShowSystemMessageBox(this, QStringLiteral("Сохранить сделанные изменения?"),
                                                 QStringLiteral("Сохранить?"), MsgIcon::Question,
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::No) {
            m_editData->Cancel();
        } else if (answer != QMessageBox::Yes || !Save()) {
            event->ignore();
            return;
        }
    }
    TEditFormBase::closeEvent(event);
    // The release waits for the base to accept the close, so a close the base refuses keeps the
    // rights.
    if (event->isAccepted())
        ReleaseTakeOver();
}

void TEditFormObject::CloseWithoutAskingLater() {
    m_closeWithoutAsking = true;
    // Queued so that the close runs after the current handler has returned.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TEditFormObject::CloseForExit() {
    m_closeWithoutAsking = true;
    // Closes at once, unlike CloseWithoutAskingLater.
    close();
}

void TEditFormObject::resizeEvent(QResizeEvent* event) {
    TEditFormBase::resizeEvent(event);
    // The size is stored on every resize, and on state changes below, so maximising is kept too.
    SaveWindowSize();
}

void TEditFormObject::changeEvent(QEvent* event) {
    TEditFormBase::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        SaveWindowSize();
}

// --- Clone and rights ---------------------------------------------------------------------

void TEditFormObject::Clone() {
    m_editData->Failed = false;
    // With unsaved changes, Yes saves and reloads so the copy starts from the stored data, No
    // clones the stored record and leaves the edits in this window, and Cancel stops.
    if (m_editData->GetModified()) {
        const auto answer = ShowSystemMessageBox(
            this,
            QStringLiteral("В описание исходного объекта были внесены изменения и не сохранены.\r\n\r\n"
                           "Сохранить сделанные изменения и клонировать с учетом этих изменений?"),
            QStringLiteral("Сохранить?"), MsgIcon::Question,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            if (!Save())
                return;
            LoadRecord();
        } else if (answer != QMessageBox::No) {
            return;
        }
    }
    if (TFormManager* manager = Manager())
        manager->OpenNewEditForm(this, GetDataClass(), ObjectId(), 0);
}

void TEditFormObject::TransferRights() {
    if (IsForeignMode()) {
        ShowSystemMessageBox(
            this, QStringLiteral("Передавача прав, в режиме редактирования 'чужого' объекта, не доступна!"),
            QStringLiteral("Внимание!"), MsgIcon::Warning);
        return;
    }
    // Required fields are checked first, then a recipient is chosen (0 means none), then the
    // record is saved so the transfer carries the current data; the window closes after
    // ChangeRight.
    if (!m_editData->ValidateRequired())
        return;
    const int receiver = ChooseRightsRecipient(this, RecordAgentId(), GetDataClass());
    if (receiver == 0 || !Save())
        return;
    ChangeRight(receiver);
    close();
}

void TEditFormObject::ChangeRight(int receiverId) {
    TChangeRights changes;
    // One record, with the same 1 that the take-over calls pass.
    AddChangeRight(changes, GetDataClass(), 1, ObjectId());
    TransferChanges(changes, receiverId);
}

void TEditFormObject::TransferChanges(const TChangeRights& changes, int receiverId) {
    if (!TransferObjectsRights(*m_updateTr, CurrentUser().Id, receiverId, changes, true)) {
        ShowErrorMessage(this);
        return;
    }
    const int answer = ShowMessageDlg(
        this,
        QStringLiteral("Права на ") + DataClassNameAccusative(GetDataClass()) +
            QStringLiteral(
                " переданы успешно.\r\nЧтобы изменения отразились в программе сделайте обновление данных."),
        QStringLiteral("Обновить данные?"), {QStringLiteral("Обновить данные"), QStringLiteral("Не сейчас")},
        {3, 4}, MsgIcon::Question);
    // The buttons return 3 and 4; only 3 publishes.
    if (answer == 3)
        PublishRightsChange();
}

void TEditFormObject::PublishRightsChange() {
    const TObjectListServices& services = ObjectListServices();
    // A failed upload stops before the transfer; the transfer's own result is not checked before
    // the refresh.
    if (!runStep(services.RunUploadChanges, this)) {
        ShowSystemMessageBox(MainWindow(), kUploadFailed, QStringLiteral("Ошибка"), MsgIcon::Error);
        return;
    }
    runStep(services.RunTransferRights, this);
    if (TFormManager* manager = Manager())
        manager->RefreshView(GetDataClass(), true, ObjectId());
}

// --- The other toolbar commands -----------------------------------------------------------

void TEditFormObject::ShowCard() {
    if (TFormManager* manager = Manager())
        manager->OpenCard(this, GetDataClass(), ObjectId());
}

void TEditFormObject::PresentToWord() {
    // Kind 0 belongs to the Word menu item and kind 1 to the Pdf item below.
    if (TFormManager* manager = Manager())
        manager->CreateCardDocument(this, 0, ObjectId(), GetDataClass());
}

void TEditFormObject::PresentToPdf() {
    if (TFormManager* manager = Manager())
        manager->CreateCardDocument(this, 1, ObjectId(), GetDataClass());
}

void TEditFormObject::ShowMessages() {
    ShowObjectComments(this, GetDataClass(), ObjectId());
}

void TEditFormObject::ChooseMarkColor() {
    QColorDialog dialog(this);
    // The dialog starts from the current mark unless it is -1; colours pass through the stored
    // form on the way in and out.
    if (m_markColor != -1)
        dialog.setCurrentColor(StoredColorToQColor(m_markColor));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_markColor = QColorToStoredColor(dialog.selectedColor());
    TDM* dm = TDM::instance();
    // Without a data module, or when storing fails, the error box is shown instead of the refresh.
    if (dm && dm->SetObjectMarkColor(GetDataClass(), m_markColor, ObjectId())) {
        if (TFormManager* manager = Manager())
            manager->RefreshView(GetDataClass(), false, ObjectId());
    } else {
        ShowErrorMessage(this);
    }
}

void TEditFormObject::CopyLink() {
    // The success message comes only after the copy worked; any exception is logged and shows the
    // error box.
    try {
        CopyToClipboardUnicode(MakeObjectLink(GetDataClass(), ObjectId()));
        ShowSystemMessageBox(this, QStringLiteral("Ссылка скопирована в буфер!"),
                             QStringLiteral("Информация"), MsgIcon::Information);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}
