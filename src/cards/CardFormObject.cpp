/*
 * Card windows for database records. TCardFormObject adds toolbar commands for messages, editing,
 * rights transfer, colour marking and link copying, and sets their state in SetCaption from the
 * agency, filial and agent columns of the current row. Card lines are built through LineContext,
 * whose callbacks send object keys to MakeDetailObject and block names to RunLineBlock.
 * TCardFormEstate extends both dispatchers with named blocks backed by the static TCardLine
 * tables, and kClosingLines is itself a list of block names. The colour chooser and the
 * contact-rights dialog are process-wide hooks that can be swapped and are restored to their
 * defaults when cleared.
 */
#include "cards/CardFormObject.h"

#include "cards/CardDataObject.h"
#include "cards/CardMap.h"
#include "cards/CardObjectDetail.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/ObjectLink.h"
#include "core/base/ReferenceIds.h"
#include "core/base/SyncServices.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/MainServices.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/ProgramLook.h"
#include "editing/base/RightsDialogs.h"
#include "firebird/DataSet.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/list/ToolbarItems.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QColorDialog>
#include <QFile>
#include <QHash>
#include <QToolBar>

namespace {

// Opens the dialog at the given colour. The colour is written back only when the user accepts, so
// a cancel returns false and leaves it unchanged.
bool chooseColorByDialog(QWidget* owner, QColor& color) {
    QColorDialog dialog(owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog, false);
    dialog.setCurrentColor(color);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color = dialog.selectedColor();
    return true;
}

// Process-wide hook that defaults to the dialog. SetColorChooser replaces it, and ChooseColor and
// MarkWithColor call through it without checking it.
TCardFormObject::TColorChooser& colorChooser() {
    static TCardFormObject::TColorChooser chooser = chooseColorByDialog;
    return chooser;
}

// Process-wide hook called by TransferRights to let the user pick the attached contacts. It
// defaults to ShowChangeRightObjectContacts.
TCardFormObject::TContactRightsDialog& contactRightsDialog() {
    static TCardFormObject::TContactRightsDialog dialog = ShowChangeRightObjectContacts;
    return dialog;
}

// Returns 0 when the data set is null, closed or empty, or lacks the column, so callers get 0
// instead of an error.
int intField(fb::DataSet* ds, const QString& name) {
    return ds && ds->isOpen() && !ds->isEmpty() && ds->hasColumn(name) ? ds->field(name).asInt() : 0;
}

// The line tables of the estate cards.

constexpr quint16 kService = clwScreenOnly | clwViewerScope;

// In a presentation, GetFieldText replaces the three _STR values with the name, phone and mail of
// the current user.
const TCardLine kAgentLines[] = {
    {.Adder = TCardLineAdder::Group, .Caption = "Контакты", .When = clwDocumentOnly},
    // The caption's fifth letter is a Latin c, as the program has always shown it.
    {.Adder = TCardLineAdder::Reference, .Name = "AGENCY_ID", .Caption = "Агентcтво:", .ReferenceKind = RefKind::Agencies,
     .ReferenceAttribute = 4, .When = clwNotForeignPdf},
    {.Name = "AGENT_NAME_STR", .Caption = "Агент:"},
    {.Adder = TCardLineAdder::Object, .Name = "AGENT_PHONE_WORK_STR", .Caption = "Телефон:",
     .ObjectName = "AGENT_PHONE_WORK_STR", .ObjectKey = "AgentWorkPhones"},
    {.Name = "AGENT_MAIL_STR", .Caption = "Email:"},
};

// Every line here carries kService. The {MLS} and {MLS_SHOW} placeholders in the captions are
// replaced by the Caption callback of TCardFormEstate::LineContext.
const TCardLine kServiceLines[] = {
    {.Name = "AGENT_NAME", .Caption = "Имя агента:", .When = kService},
    {.Adder = TCardLineAdder::Object, .Name = "AGENT_PHONE", .Caption = "Контактный телефон агента:",
     .ObjectName = "AGENT_PHONE", .ObjectKey = "AgentPhones", .When = kService},
    {.Name = "AGENT_MAIL", .Caption = "Email агента:", .When = kService},
    {.Adder = TCardLineAdder::Boolean, .Name = "PUBLISH_MLS", .Caption = "{MLS}", .TrueText = "{MLS_SHOW}",
     .When = kService},
    {.Adder = TCardLineAdder::Reference, .Name = "PROMOTION_ID", .Caption = "Выделение в рекламе:",
     .ReferenceKind = refkind::Promotion, .ReferenceAttribute = 4, .When = kService | clwOffer},
    {.Adder = TCardLineAdder::Object, .Name = "PUBLISH_STR", .Caption = "Публикация", .ObjectName = "PUBLISH_STR",
     .ObjectKey = "Publications", .When = kService},
    {.Name = "EXCEL_TEMPLATE_STR", .Caption = "Выгружать в шаблоны Excel:", .When = kService | clwOffer},
    {.Adder = TCardLineAdder::Reference, .Name = "PUBLIC_LEVEL_AGENT_ID", .Caption = "Уровень открытости для агентов:",
     .ReferenceKind = RefKind::PublicLevels, .ReferenceAttribute = 4, .When = kService},
    {.Adder = TCardLineAdder::Reference, .Name = "PUBLIC_LEVEL_WEB_ID", .Caption = "Уровень открытости в интернет:",
     .ReferenceKind = RefKind::PublicLevels, .ReferenceAttribute = 4, .When = kService},
    {.Adder = TCardLineAdder::Reference, .Name = "PUBLIC_LEVEL_MLS_ID", .Caption = "Уровень открытости в {MLS}:",
     .ReferenceKind = RefKind::PublicLevels, .ReferenceAttribute = 4, .When = kService},
    {.Adder = TCardLineAdder::Reference, .Name = "ACCESS_AGENT_IDS", .Caption = "Подробная информация открыта для:",
     .ReferenceKind = RefKind::Users, .ReferenceAttribute = 4, .When = kService},
};

// All of these lines are screen-only except the view count, which carries kService and so also the
// viewer-scope flag.
const TCardLine kDatesLines[] = {
    {.Name = "REG_DT", .Caption = "Дата создания:", .When = clwScreenOnly},
    {.Name = "ACTIVATE_DT", .Caption = "Дата размещения:", .When = clwScreenOnly},
    {.Name = "DEACTIVATE_DT", .Caption = "Дата снятия:", .When = clwScreenOnly},
    {.Name = "EDIT_DT", .Caption = "Дата последнего редактирования:", .When = clwScreenOnly},
    {.Adder = TCardLineAdder::Reference, .Name = "EDIT_AGENT_ID", .Caption = "Редакция:", .ReferenceKind = RefKind::Users,
     .ReferenceAttribute = 4, .When = clwScreenOnly},
    {.Name = "TOTAL_COUNT", .Caption = "Просмотры:", .When = kService},
};

// Each group header carries the same When flags as the field after it, so the header and its text
// are filtered alike.
const TCardLine kNotesLines[] = {
    {.Adder = TCardLineAdder::Group, .Caption = "Комментарий (описание)"},
    {.Name = "NOTE_WEB"},
    {.Adder = TCardLineAdder::Group, .Caption = "Комментарий для выгрузки в Excel", .When = clwNotPdf | clwOffer},
    {.Name = "NOTE_EXCEL", .When = clwNotPdf | clwOffer},
    {.Adder = TCardLineAdder::Group, .Caption = "Особые условия (для служебного пользования)", .When = clwScreenOnly},
    {.Name = "SPECIAL_CONDITIONS", .When = clwScreenOnly},
    {.Adder = TCardLineAdder::Group, .Caption = "Служебная информация (для служебного пользования)",
     .When = clwScreenOnly},
    {.Name = "NOTE_OBJECT", .When = clwScreenOnly},
};

// These lines are reached through the "AgreementLines" block. The "AgreementFiles" key makes a
// file object of kind 2.
const TCardLine kAgreementLines[] = {
    {.Name = "AGREEMENT_STR", .Caption = "Договор на услуги агентства:"},
    {.Adder = TCardLineAdder::Object, .Name = "DOG_FILES", .Caption = "Файлы договора:", .ObjectName = "DOG_FILES",
     .ObjectKey = "AgreementFiles"},
};

// The ObjectKey "Files" makes MakeDetailObject build a file object of kind 1.
const TCardLine kFilesLine[] = {{.Adder = TCardLineAdder::Object, .Name = "FILES", .Caption = "Прикрепленные файлы",
                                 .ObjectName = "FILES", .ObjectKey = "Files"}};
const TCardLine kWebLinksLine[] = {{.Adder = TCardLineAdder::Object, .Name = "WEBLINKS", .Caption = "Ссылки",
                                    .ObjectName = "WEBLINKS", .ObjectKey = "WebLinks"}};
// This line has no caption. The "Contacts" key gives TCardObjectContactObject.
const TCardLine kContactsLine[] = {{.Adder = TCardLineAdder::Object, .Name = "CONTACTS", .ObjectName = "CONTACTS",
                                    .ObjectKey = "Contacts", .When = clwScreenOnly | clwOwnAgency}};

// The closing lines of every estate card.
const TCardLine kClosingLines[] = {
    {.Adder = TCardLineAdder::Block, .Name = "NotesLines"},   {.Adder = TCardLineAdder::Block, .Name = "ServiceLines"},
    {.Adder = TCardLineAdder::Block, .Name = "ContactsLine"}, {.Adder = TCardLineAdder::Block, .Name = "AgentLines"},
    {.Adder = TCardLineAdder::Block, .Name = "CommentsLine"}, {.Adder = TCardLineAdder::Block, .Name = "DatesLines"},
};

// Built once on first use. Field names missing from the table leave the text empty in
// GetFieldText.
const QHash<QString, TFieldTextFunction>& estateFieldTexts() {
    static const QHash<QString, TFieldTextFunction> table = {
        {QStringLiteral("AVAILABLE_STEP_STR"), GetAvailableTransportStr},
        {QStringLiteral("AVAILABLE_RESORT_STR"), GetAvailableWalkStr},
        {QStringLiteral("AVAILABLE_CAR_RESORT_STR"), GetAvailableCarStr},
        {QStringLiteral("SHOW_ON_MAP"), GetShowOnMapStr},
        {QStringLiteral("INT_POSSIBLE_COMMISSION_STR"), GetIntPossibleCommissionStr},
        {QStringLiteral("AGREEMENT_STR"), GetAgreementStr},
        {QStringLiteral("PUBLISH_STR"), GetPublishStr},
        {QStringLiteral("AGENT_NAME_STR"), GetAgentNameStr},
        {QStringLiteral("AGENT_PHONE_WORK_STR"), GetAgentPhoneWorkStr},
        {QStringLiteral("AGENT_MAIL_STR"), GetAgentMailStr},
        {QStringLiteral("DT_STR"), GetObjectDatesStr},
    };
    return table;
}

} // namespace

// If the text function throws, the std::exception is logged and an empty string is returned, so
// one bad field does not stop the card from building.
QString SafeFieldText(TFieldTextFunction textOf, fb::DataSet& dataSet) {
    try {
        return textOf(TDataSetFieldRow(dataSet));
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return {};
    }
}

// --- TCardFormObject -------------------------------------------------------------------------

TCardFormObject::TCardFormObject(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId,
                                 DataClass dataClass, const TCardDataMaker& makeData)
    : TCardForm(manager, owner, forPdf, objectId, dataClass, makeData) {
    // The narrow buttons of the old toolbar wrapped their captions; here each takes the width its
    // caption needs, at least the height of the others.
    MessagesAction = AddToolbarItem(Toolbar(), -1, QStringLiteral("Сообщения"), 6, [this] { ShowMessages(); });
    EditAction = AddToolbarItem(Toolbar(), -1, QStringLiteral("Редактировать"), 26, [this] { Edit(); });
    TransferRightsAction =
        AddToolbarItem(Toolbar(), -1, QStringLiteral("Передать права"), 18, [this] { TransferRights(); }, 65);
    MarkColorAction =
        AddToolbarItem(Toolbar(), -1, QStringLiteral("Выделить цветом"), 39, [this] { MarkWithColor(); }, 65);
    CopyLinkAction =
        AddToolbarItem(Toolbar(), -1, QStringLiteral("Скопировать ссылку"), 53, [this] { CopyLink(); }, 65);
    // The size key joins "CARD_" and the table name, so cards of different tables save their sizes
    // under different keys.
    SetWindowSizeKey(QStringLiteral("CARD_") + DataClassToTableName(dataClass));
}

// An empty chooser brings back the dialog, so the hook is never left empty for the callers that
// invoke it directly.
void TCardFormObject::SetColorChooser(TColorChooser chooser) {
    colorChooser() = chooser ? std::move(chooser) : TColorChooser(chooseColorByDialog);
}

bool TCardFormObject::ChooseColor(QWidget* owner, QColor& color) {
    return colorChooser()(owner, color);
}

// An empty dialog brings back ShowChangeRightObjectContacts, as SetColorChooser does for the
// colour hook.
void TCardFormObject::SetContactRightsDialog(TContactRightsDialog dialog) {
    contactRightsDialog() = dialog ? std::move(dialog) : TContactRightsDialog(ShowChangeRightObjectContacts);
}

// AgencyId is read in SetCaption, so before that call the answer rests on the field's initial
// value.
bool TCardFormObject::ForeignAgency() const {
    return AgencyId != CurrentUser().AgencyId;
}

// The base caption runs first, then the ids are read from the current row. Every later step relies
// on those ids.
void TCardFormObject::SetCaption() {
    TCardForm::SetCaption();
    fb::DataSet* ds = DataSet();
    AgencyId = intField(ds, QStringLiteral("AGENCY_ID"));
    FilialId = intField(ds, QStringLiteral("FILIAL_ID"));
    AgentId = intField(ds, QStringLiteral("AGENT_ID"));
    const int me = CurrentUser().Id;
    const DataClass dc = GetDataClass();
    // The take-over commands appear only for someone other than the record's agent whom
    // ObjectAllowChangeRight permits. Transfer and Edit share that one flag.
    const bool mayTakeOver = AgentId != me && ObjectAllowChangeRight(ds->transaction(), dc, me, GetObjectId());
    TransferRightsAction->setVisible(mayTakeOver);
    EditAction->setVisible(mayTakeOver);
    const bool haveComment = intField(ds, QStringLiteral("HAVE_COMMENT")) == 1;
    // The button is disabled only for the record's own agent when there are no comments. Any other
    // user gets it enabled even without comments.
    MessagesAction->setEnabled(!(AgentId == me && !haveComment));
    // The picture switches to 40 when comments exist and back to 6, the one the constructor sets.
    SetCommandPicture(MessagesAction, haveComment ? 40 : 6);
    // A null MARK_COLOR keeps the previous MarkColor rather than resetting it.
    if (ds && ds->isOpen() && !ds->isEmpty() && ds->hasColumn(QStringLiteral("MARK_COLOR")) &&
        !ds->field(QStringLiteral("MARK_COLOR")).isNull())
        MarkColor = ds->field(QStringLiteral("MARK_COLOR")).asInt();
    // Document mode stops here, with no resizing and no photo loading.
    if (DocumentMode())
        return;
    // The window starts wide enough for every button it shows.
    const int toolbarWidth = Toolbar()->sizeHint().width();
    if (width() < toolbarWidth)
        resize(toolbarWidth, height());
    TDM* dm = TDM::instance();
    if (!dm)
        return;
    // Photos are loaded only for a viewer who is not the record's agent. An empty id list loads
    // nothing and refreshes nothing.
    if (AgentId != me) {
        try {
            const QString ids = dm->GetObjectPhotoIdsWithoutView(ds->transaction(), dc, GetObjectId());
            const auto& load = ObjectListServices().RunLoadObjectPhotos;
            if (!ids.isEmpty() && load) {
                load(this, QStringLiteral("OBJECT_PHOTO"), ids, ForeignAgency());
                if (TFormManager* manager = TFormManager::instance())
                    manager->RefreshView(dc, false, GetObjectId());
            }
        } catch (const std::exception& e) {
            WriteErrorLog(e);
        }
    }
    // Missing photo cards are made for every viewer. Failures are only logged.
    try {
        dm->MakeMissingPhotoCards(dc, GetObjectId());
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
}

void TCardFormObject::ShowMessages() {
    if (MainServices().ShowObjectComments)
        MainServices().ShowObjectComments(this, GetDataClass(), GetObjectId());
}

void TCardFormObject::Edit() {
    // The card stays when the editor does not open (a failed take-over has said why).
    TFormManager* manager = TFormManager::instance();
    // The last argument says whether the viewer is someone other than the record's agent.
    if (manager && manager->OpenEditForm(this, GetDataClass(), GetObjectId(), AgentId != CurrentUser().Id))
        close();
}

void TCardFormObject::MarkWithColor() {
    // If the user cancels the chooser, MarkColor and the database stay as they were.
    QColor color = StoredColorToQColor(MarkColor);
    if (!colorChooser()(this, color))
        return;
    MarkColor = QColorToStoredColor(color);
    TDM* dm = TDM::instance();
    // The view is refreshed only after a successful save. A missing TDM or a failed save shows the
    // error message.
    if (dm && dm->SetObjectMarkColor(GetDataClass(), MarkColor, GetObjectId())) {
        if (TFormManager* manager = TFormManager::instance())
            manager->RefreshView(GetDataClass(), false, GetObjectId());
    } else {
        ShowErrorMessage(this);
    }
}

void TCardFormObject::CopyLink() {
    try {
        // The confirmation appears only after the copy succeeds. Any std::exception is logged and
        // shown as an error.
        CopyToClipboardUnicode(MakeObjectLink(GetDataClass(), GetObjectId()));
        ShowSystemMessageBox(this, QStringLiteral("Ссылка скопирована в буфер!"), QStringLiteral("Информация"),
                             MsgIcon::Information);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

// Builds the warning from the accusative, genitive and instrumental names of the class. The blank
// line after the first sentence separates the transfer itself from the note about attached
// clients.
QString TCardFormObject::TransferMessageText(DataClass dc, const QString& objectNumber, const QString& receiverName) {
    const QString accusative = DataClassNameAccusative(dc);
    const QString genitive = DataClassNameGenitive(dc);
    return QStringLiteral("Передача прав на ") + accusative + u' ' + objectNumber + QStringLiteral(" пользователю ") +
           receiverName + QStringLiteral(".\r\n\r\n") + QStringLiteral("Внимание! У ") + genitive +
           QStringLiteral(" имеются прикрепленные клиенты. ") +
           QStringLiteral("Вы можете передать права и на этих клиентов вместе с ") + DataClassNameInstrumental(dc) +
           QStringLiteral(" или просто открыть клиентскую информацию без передачи прав. ") +
           QStringLiteral("При передаче прав, возможность редактировать информацию по клиенту перейдет к другому "
                          "пользователю. ") +
           QStringLiteral("При открытии информации, права на редактирование не передаются. ") +
           QStringLiteral("Если не передавать права на клиентов и не открывать информацию, то в описании ") +
           genitive + QStringLiteral(" не будет информации по клиентам.");
}

void TCardFormObject::TransferRights() {
    TDM* dm = TDM::instance();
    const TObjectListServices& services = ObjectListServices();
    if (!dm || !services.ChooseRightsRecipient)
        return;
    const DataClass dc = GetDataClass();
    const qint64 id = GetObjectId();
    const int receiver = services.ChooseRightsRecipient(this, dc);
    // The record's own agent has its rights already.
    if (receiver == 0 || receiver == AgentId)
        return;
    TChangeRights changes;
    fb::Transaction& tr = dm->DBUpdateTransaction;
    // The contact step runs only for classes up to 10, the estate rows of the factory table, and
    // only when contacts are attached.
    if (dc <= 10 && dm->HasObjectContact(tr, dc, id, true)) {
        // Defaults to 1, so when the warning is turned off the contacts dialog opens directly.
        int answer = 1;
        if (UserSettings().ShowChangeRightObjectContact) {
            bool ticked = false;
            // The only button, "Далее", returns 1. Ticking the box turns the warning off both in
            // memory and in the stored user config.
            answer = ShowMessageDlgCheck(
                this, TransferMessageText(dc, dm->GetObjectNumberText(id), GetRefName(0, RefKind::Users, receiver)),
                QStringLiteral("Передача прав на ") + DataClassNameAccusative(dc), {QStringLiteral("Далее")}, {1},
                MsgIcon::Question, ticked);
            if (ticked) {
                UserSettings().ShowChangeRightObjectContact = false;
                dm->WriteUserConfig(tr, CurrentUser().Id, QStringLiteral("SHOW_MESSAGE"),
                                    QStringLiteral("CHANGE_RIGHT_OBJECT_CONTACT"), BoolToSetting(false));
            }
        }
        // The dialog adds the chosen contacts to changes before the record itself is appended.
        if (answer == 1)
            contactRightsDialog()(this, tr, dc, changes, receiver, dm->GetObjectContactIds(tr, dc, id), id);
    }
    // The record itself is always added, with kind 1, whether or not contacts were chosen.
    AddChangeRight(changes, dc, 1, id);
    // A missing ChangeObjectsRights service is treated as a failed transfer.
    if (!services.ChangeObjectsRights || !services.ChangeObjectsRights(tr, CurrentUser().Id, receiver, changes, true)) {
        ShowErrorMessage(this);
        return;
    }
    // This is set before the refresh question, so it stays set even when the user picks "Не
    // сейчас" (result 4).
    RightsChanged = true;
    const int answer = ShowMessageDlg(
        this,
        QStringLiteral("Права на ") + DataClassNameAccusative(dc) +
            QStringLiteral(" переданы успешно.\r\nЧтобы изменения отразились в программе сделайте обновление данных."),
        QStringLiteral("Обновить данные?"), {QStringLiteral("Обновить данные"), QStringLiteral("Не сейчас")}, {3, 4},
        MsgIcon::Question);
    // 3 is the result of "Обновить данные". Only that answer runs the transfer, the download and
    // the view refresh.
    if (answer != 3)
        return;
    if (services.RunTransferRights)
        services.RunTransferRights(this);
    if (services.RunDownloadChanges)
        services.RunDownloadChanges(this);
    if (TFormManager* manager = TFormManager::instance())
        manager->RefreshView(dc, true, id);
}

// Clearing m_comments first means a skipped line leaves no pointer from an earlier build. Document
// mode and foreign agencies get no comments line.
void TCardFormObject::AddCommentsLine() {
    m_comments = nullptr;
    if (DocumentMode() || ForeignAgency())
        return;
    const DataClass dc = GetDataClass();
    if (dc == DC_CONTACT || dc == DC_COMPANY)
        CardData()->AddGroup(QStringLiteral("Сообщения"));
    // The raw pointer is taken before the move because AddObject takes ownership. Remember then
    // ties it to the returned index.
    auto comments = std::make_unique<TCardObjectCommentObject>(&DataSet()->transaction(), GetObjectId(), dc);
    TCardObjectCommentObject* raw = comments.get();
    const int index = CardData()->AddObject(QString(), QStringLiteral("COMMENTS"), std::move(comments), QString());
    Remember(m_comments, index, raw);
}

// The callbacks capture this, so the context must not outlive the card.
TCardLineContext TCardFormObject::LineContext() {
    TCardLineContext c;
    c.DocumentMode = DocumentMode();
    c.ForPdf = CardData()->ForPdf;
    c.ForeignAgency = ForeignAgency();
    c.DataClass = GetDataClass();
    c.MakeObject = [this](const QString& key) { return MakeDetailObject(key); };
    c.RunBlock = [this](const QString& key) { RunLineBlock(key); };
    return c;
}

// Any key ending in "Phones", such as "AgentPhones" or "AgentWorkPhones", gives a phone object. An
// unknown key gives nullptr.
std::unique_ptr<TCardItemObject> TCardFormObject::MakeDetailObject(const QString& key) {
    fb::Transaction* tr = &DataSet()->transaction();
    const qint64 id = GetObjectId();
    const DataClass dc = GetDataClass();
    if (key == QLatin1String("Contacts"))
        return std::make_unique<TCardObjectContactObject>(tr, id, dc);
    if (key == QLatin1String("Publications"))
        return std::make_unique<TCardObjectPublishObject>(tr, id, dc);
    if (key == QLatin1String("Files"))
        return std::make_unique<TCardObjectFileObject>(tr, 1, id, dc);
    if (key == QLatin1String("AgreementFiles"))
        return std::make_unique<TCardObjectFileObject>(tr, 2, id, dc);
    if (key == QLatin1String("WebLinks"))
        return std::make_unique<TCardObjectWebLinkObject>(tr, 1, id, dc);
    if (key.endsWith(QLatin1String("Phones")))
        return std::make_unique<TCardObjectPhones>();
    return nullptr;
}

// Block names this level does not know are ignored.
void TCardFormObject::RunLineBlock(const QString& key) {
    if (key == QLatin1String("AgentLines"))
        AddAgentLines();
    else if (key == QLatin1String("CommentsLine"))
        AddCommentsLine();
}

// --- TCardFormEstate ---------------------------------------------------------------------------

TCardFormEstate::TCardFormEstate(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId,
                                 DataClass dataClass, const TCardDataMaker& makeData)
    : TCardFormObject(manager, owner, forPdf, objectId, dataClass, makeData),
      MlsCaption(TProgramSettings::MultiListingCaption), MlsShowCaption(QStringLiteral("Показать Агентствам в ДВ")) {
    AutoMatchAction = AddToolbarItem(Toolbar(), 0, QStringLiteral("Автопоиск"), 44, [this] { AutoMatch(); });
}

// The select SQL is set only when none is present, so a query set earlier is kept.
void TCardFormEstate::BeforeOpen() {
    if (DataSet()->sql().isEmpty())
        SetSelectSql();
}

void TCardFormEstate::SetCaption() {
    TCardFormObject::SetCaption();
    TDM* dm = TDM::instance();
    // Auto match stays disabled without a TDM instance.
    AutoMatchAction->setEnabled(dm && dm->IsAutoMatchVisible(DataSet()->transaction(), GetDataClass(), GetObjectId()));
}

// The card closes even when no form manager exists.
void TCardFormEstate::AutoMatch() {
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenAutoMatch(this, GetDataClass(), GetObjectId(), 0);
    close();
}

// The record's agency must match the user's. Then the boss, a filial boss of the same filial, or
// the record's agent is in scope. Example: a filial boss of filial 2 looking at a record of filial
// 3 from another agent gets false.
bool TCardFormEstate::IsInViewerScope() const {
    const TCurrentUser& u = CurrentUser();
    if (AgencyId != u.AgencyId)
        return false;
    return u.IsBoss || (u.IsFilialBoss && FilialId == u.FilialId) || AgentId == u.Id;
}

// BedroomCounting is copied only when the card data is TCardDataEstate. Captions get the MLS texts
// set in the constructor.
TCardLineContext TCardFormEstate::LineContext() {
    TCardLineContext c = TCardFormObject::LineContext();
    c.InViewerScope = IsInViewerScope();
    c.SimplifiedAddress = ProgramSettings().SimplifiedAddressMode;
    if (auto* data = dynamic_cast<TCardDataEstate*>(CardData()))
        c.BedroomCounting = data->BedroomCounting;
    c.Caption = [this](const QString& caption) {
        QString text = caption;
        text.replace(QLatin1String("{MLS_SHOW}"), MlsShowCaption);
        text.replace(QLatin1String("{MLS}"), MlsCaption);
        return text;
    };
    return c;
}

std::unique_ptr<TCardItemObject> TCardFormEstate::MakeDetailObject(const QString& key) {
    return TCardFormObject::MakeDetailObject(key);
}

// "ClosingLines" runs kClosingLines, whose entries are block names sent back here one by one.
// AgentLines and CommentsLine fall through to the base class.
void TCardFormEstate::RunLineBlock(const QString& key) {
    if (key == QLatin1String("AgreementLines"))
        AddAgreementLines();
    else if (key == QLatin1String("FilesLine"))
        AddFilesLine();
    else if (key == QLatin1String("WebLinksLine"))
        AddWebLinksLine();
    else if (key == QLatin1String("NotesLines"))
        AddNotesLines();
    else if (key == QLatin1String("ServiceLines"))
        AddServiceLines();
    else if (key == QLatin1String("ContactsLine"))
        AddContactsLine();
    else if (key == QLatin1String("DatesLines"))
        AddDatesLines();
    else if (key == QLatin1String("ClosingLines"))
        BuildLines(kClosingLines);
    else
        TCardFormObject::RunLineBlock(key);
}

// The text is cleared first, so a field found nowhere ends up empty. In a presentation the three
// agent fields show the current user.
void TCardFormEstate::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    text.clear();
    // A presentation carries the contacts of the agent who makes it.
    if (CardData()->ForPdf) {
        const qint64 me = CurrentUser().Id;
        if (fieldName == QLatin1String("AGENT_NAME_STR")) {
            text = GetUserName(me);
            return;
        }
        if (fieldName == QLatin1String("AGENT_PHONE_WORK_STR")) {
            text = GetUserPhone(me);
            return;
        }
        if (fieldName == QLatin1String("AGENT_MAIL_STR")) {
            text = GetUserMail(me);
            return;
        }
    }
    if (const TFieldTextFunction f = estateFieldTexts().value(fieldName))
        text = SafeFieldText(f, dataSet);
}

// A 64-bit version of the free intField, returning 0 under the same conditions.
qint64 TCardFormEstate::intField(const QString& name) const {
    fb::DataSet* ds = DataSet();
    return ds && ds->isOpen() && !ds->isEmpty() && ds->hasColumn(name) ? ds->field(name).asInt64() : 0;
}

QString TCardFormEstate::textField(const QString& name) const {
    fb::DataSet* ds = DataSet();
    return ds && ds->isOpen() && !ds->isEmpty() && ds->hasColumn(name) ? ds->field(name).asString() : QString();
}

// The map is marked to skip loading and counts as empty when its file does not exist. Card data
// takes ownership, and the returned pointer is the one Remember gives back.
TCardMapObject* TCardFormEstate::AddDocumentMap(std::unique_ptr<TCardMapObject> map) {
    map->SkipLoad = true;
    map->IsEmpty = !QFile::exists(map->FileName);
    TCardMapObject* raw = map.get();
    const int index = CardData()->AddObject(QString(), QStringLiteral("SHOW_ON_MAP"), std::move(map), QString());
    TCardMapObject* kept = nullptr;
    return Remember(kept, index, raw);
}

// Gives an empty string when there is no CODE column or the set is empty.
QString TCardFormEstate::RecordCode(fb::DataSet& dataSet) {
    return dataSet.hasColumn(QStringLiteral("CODE")) && !dataSet.isEmpty()
               ? dataSet.field(QStringLiteral("CODE")).asString()
               : QString();
}

// The first entry whose name matches wins. False means no entry matched, so the caller can fall
// back to other lookups.
bool TCardFormEstate::KindTableText(fb::DataSet& dataSet, const QString& fieldName, QString& text,
                                    std::span<const TKindText> texts) {
    for (const TKindText& t : texts)
        if (fieldName == QLatin1String(t.Name)) {
            text = SafeFieldText(t.Text, dataSet);
            return true;
        }
    return false;
}

void TCardFormEstate::AddAgentLines() {
    BuildLines(kAgentLines);
}

// The caller gives the caption. The text comes from INT_POSSIBLE_COMMISSION_STR in
// estateFieldTexts.
void TCardFormEstate::AddCommissionLine(const QString& caption) {
    CardData()->AddField(QStringLiteral("INT_POSSIBLE_COMMISSION_STR"), caption);
}

void TCardFormEstate::AddAgreementLines() {
    BuildLines(kAgreementLines);
}

void TCardFormEstate::AddFilesLine() {
    BuildLines(kFilesLine);
}

void TCardFormEstate::AddWebLinksLine() {
    BuildLines(kWebLinksLine);
}

void TCardFormEstate::AddNotesLines() {
    BuildLines(kNotesLines);
}

void TCardFormEstate::AddContactsLine() {
    BuildLines(kContactsLine);
}

void TCardFormEstate::AddServiceLines() {
    BuildLines(kServiceLines);
}

void TCardFormEstate::AddDatesLines() {
    BuildLines(kDatesLines);
}
