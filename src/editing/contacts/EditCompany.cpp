/*
 * Builds and drives the company editor. FormCreate lays out two scrolling panels from the static
 * binding tables, then creates the logo and the employee list in the update transaction and wires
 * the handlers. FormShow binds those rows, the note and the document files to the edit data.
 * installEvents hooks the edit data's load, save, new-id and modified events to the logo and the
 * list. Leaving a name runs the duplicate check and then, for the full name (or the short one
 * while there is no full name), the terrorist-list check. The business sub-type choices follow the
 * ticked business types.
 */
#include "editing/contacts/EditCompany.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ReferenceStrings.h"
#include "core/ui/FormManager.h"
#include "editing/contacts/ContactLists.h"
#include "editing/contacts/DuplicateChecks.h"
#include "editing/contacts/TerroristCheck.h"
#include "editing/details/ContactPhoto.h"
#include "editing/details/ObjectFiles.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/edit/EditDataSet.h"
#include "framework/itemlist/WebLink.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A one-field edit row whose binding name is also its only field: single("INN", "ИНН:") binds the
// field INN to an edit captioned ИНН:.
TBindingRow single(const char* name, const char* caption) {
    return {name, TBindKind::Edit, QString::fromUtf8(caption), {QString::fromLatin1(name)}};
}

} // namespace

// Gives the base the table name COMPANY, the data class DC_COMPANY, this editor's Select with
// COMPANY as the table it updates, and the edit data type shared with the contact editor.
TfmEditCompany::TfmEditCompany(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                               qint64 cloneSourceId)
    : TEditFormContactBase(manager, QStringLiteral("COMPANY"), takeOver, sourceByte, id, cloneSourceId, 0, DC_COMPANY,
                           {Select(), QStringLiteral("COMPANY")}, EditDataOf<TEditDataContact>()) {
    setObjectName(QStringLiteral("fmEditCompany"));
}

TfmEditCompany::~TfmEditCompany() {
    // Runs in the destructor body, so before any member, the logo among them, is destroyed.
    StopFieldHandlers();
}

// Reads one company: all its columns, the have_comment flag from HAVE_OBJECT_COMMENT and the
// current user's MARK_COLOR. The LEFT JOINs keep the row when there is no comment or mark.
// :DATA_CLASS, :DBUSER_ID and :ID are bound by the caller.
QString TfmEditCompany::Select() {
    return QStringList{QStringLiteral("SELECT m.*, cmnt.have have_comment, om.MARK_COLOR"),
                       QStringLiteral("FROM Company m"),
                       QStringLiteral("LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1"),
                       QStringLiteral("LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and "
                                      "om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID"),
                       QStringLiteral("WHERE m.ID = :ID")}
        .join(u'\n');
}

const std::vector<TBindingRow>& TfmEditCompany::LeftBindings() {
    // Built on the first call and shared by every company window. BuildBindingRows and BindRows
    // both read it, so its order is the order of the rows, and its names are the keys of m_left. A
    // Group row shows several fields through one control, with a caption per field and a field
    // naming the default slot. For example, PHONE covers PHONE_1 to PHONE_3, with
    // PHONE_DEFAULT_NUM as the default. NAME_AS is the only row marked required.
    static const std::vector<TBindingRow> rows = {
        single("FULL_NAME", "Полное наименование:"),
        single("NAME", "Краткое наименование:"),
        {"NAME_AS", TBindKind::Edit, QStringLiteral("Показывать как:"), {QStringLiteral("NAME_AS")}, {}, {},
         dcfRequired},
        {"BUSINESS_TYPE_IDS", TBindKind::Checked, QStringLiteral("Вид деятельности:"),
         {QStringLiteral("BUSINESS_TYPE_IDS")}, {}, {}, 0, &TReferenceStrings::FillBusinessTypes},
        // Filled with the sub-types of the ticked types.
        {"BUSINESS_SUBTYPE_IDS", TBindKind::Checked, QStringLiteral("Подвиды деятельности:"),
         {QStringLiteral("BUSINESS_SUBTYPE_IDS")}},
        single("BUSINESS_SPECIALIZATION", "Специализация:"),
        {"ADDRESS", TBindKind::GroupMemo, {},
         {QStringLiteral("ADDRESS_FACT"), QStringLiteral("ADDRESS_LAW"), QStringLiteral("ADDRESS_POSTAL")},
         {QStringLiteral("Фактический"), QStringLiteral("Юридический"), QStringLiteral("Почтовый")},
         QStringLiteral("ADDRESS_DEFAULT_NUM")},
        {"PHONE", TBindKind::Group, {}, {QStringLiteral("PHONE_1"), QStringLiteral("PHONE_2"), QStringLiteral("PHONE_3")},
         {QStringLiteral("Телефон"), QStringLiteral("Телефон 2"), QStringLiteral("Телефон 3")},
         QStringLiteral("PHONE_DEFAULT_NUM")},
        {"FAX", TBindKind::Group, {}, {QStringLiteral("FAX_1"), QStringLiteral("FAX_2")},
         {QStringLiteral("Факс"), QStringLiteral("Факс 2")}, QStringLiteral("FAX_DEFAULT_NUM")},
        {"EMAIL", TBindKind::Group, {}, {QStringLiteral("EMAIL_1"), QStringLiteral("EMAIL_2")},
         {QStringLiteral("Эл. почта"), QStringLiteral("Эл. почта 2")}, QStringLiteral("EMAIL_DEFAULT_NUM")},
        single("WEB", "Веб-сайт:"),
    };
    return rows;
}

// Registration and bank details, each a plain one-field edit built by single.
const std::vector<TBindingRow>& TfmEditCompany::RightBindings() {
    static const std::vector<TBindingRow> rows = {
        single("INN", "ИНН:"),
        single("KPP", "КПП:"),
        single("OGRN", "ОГРН:"),
        single("OGRNIP", "ОГРНИП:"),
        single("OKONH", "ОКОНХ:"),
        single("OKPO", "ОКПО:"),
        single("OKVED", "ОКВЭД:"),
        single("OKOGU", "ОКОГУ:"),
        single("OKATO", "ОКАТО:"),
        single("REG_NUM", "№ св-ва о гос. регистрации:"),
        single("RS", "Расчетный счет:"),
        single("BANK", "Банк:"),
        single("BIK", "БИК:"),
        single("KS", "Кор./счет:"),
    };
    return rows;
}

// --- Creation -------------------------------------------------------------------------------

void TfmEditCompany::FormCreate() {
    // Body gets a margin-free layout that holds only the scroll area; every field lives inside the
    // two panels it returns.
    auto* body = new QVBoxLayout(Body());
    body->setContentsMargins(0, 0, 0, 0);
    const TTwoPanels panels = MakeTwoPanelScroll(Body());
    body->addWidget(panels.Scroll);

    auto* left = new QVBoxLayout(panels.Left);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    left->addLayout(grid);
    // m_left maps each binding name to its widgets. The lookups below read the edits from it, so
    // it must be built before them.
    m_left = BuildBindingRows(panels.Left, grid, LeftBindings());
    auto* noteBox = new QGroupBox(QStringLiteral("Комментарии"), panels.Left);
    auto* noteLayout = new QVBoxLayout(noteBox);
    edNOTE = new QPlainTextEdit(noteBox);
    edNOTE->setObjectName(QStringLiteral("edNOTE"));
    edNOTE->setTabChangesFocus(true);
    edNOTE->setMinimumHeight(scaled(this, 80));
    noteLayout->addWidget(edNOTE);
    left->addWidget(noteBox);
    left->addStretch(1);

    // qobject_cast yields null when a row's control is not a QLineEdit.
    const auto edit = [this](const char* name) {
        return qobject_cast<QLineEdit*>(m_left.value(QLatin1String(name)).Control);
    };
    edFULL_NAME = edit("FULL_NAME");
    edNAME = edit("NAME");
    edNAME_AS = edit("NAME_AS");
    edPHONE = edit("PHONE");
    edFAX = edit("FAX");
    edEMAIL = edit("EMAIL");
    edWEB = edit("WEB");
    cbBUSINESS_TYPE_IDS = qobject_cast<TekCheckedComboBox*>(m_left.value(QStringLiteral("BUSINESS_TYPE_IDS")).Control);
    cbBUSINESS_TYPE_IDS->setObjectName(QStringLiteral("cbBUSINESS_TYPE_IDS"));
    cbBUSINESS_SUBTYPE_IDS =
        qobject_cast<TekCheckedComboBox*>(m_left.value(QStringLiteral("BUSINESS_SUBTYPE_IDS")).Control);
    cbBUSINESS_SUBTYPE_IDS->setObjectName(QStringLiteral("cbBUSINESS_SUBTYPE_IDS"));

    auto* right = new QVBoxLayout(panels.Right);
    auto* logoBox = new QGroupBox(QStringLiteral("ЛОГОТИП"), panels.Right);
    auto* logoLayout = new QVBoxLayout(logoBox);
    imLogo = new QLabel(logoBox);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setMinimumSize(scaled(this, 306), scaled(this, 104));
    imLogo->setAlignment(Qt::AlignCenter);
    logoLayout->addWidget(imLogo);
    right->addWidget(logoBox);
    auto* rightGrid = new QGridLayout;
    rightGrid->setColumnStretch(1, 1);
    right->addLayout(rightGrid);
    m_right = BuildBindingRows(panels.Right, rightGrid, RightBindings());

    auto* filesBox = new QGroupBox(QStringLiteral("Файлы документов"), panels.Right);
    auto* filesLayout = new QVBoxLayout(filesBox);
    gdLawDocFiles = new QTreeView(filesBox);
    gdLawDocFiles->setObjectName(QStringLiteral("gdLawDocFiles"));
    gdLawDocFiles->setMinimumHeight(scaled(this, 70));
    filesLayout->addWidget(gdLawDocFiles);
    auto* fileButtons = new QHBoxLayout;
    btAddLawDocFile = new QPushButton(QStringLiteral("Добавить"), filesBox);
    btAddLawDocFile->setObjectName(QStringLiteral("btAddLawDocFile"));
    btDeleteLawDocFile = new QPushButton(QStringLiteral("Удалить"), filesBox);
    btDeleteLawDocFile->setObjectName(QStringLiteral("btDeleteLawDocFile"));
    fileButtons->addWidget(btAddLawDocFile);
    fileButtons->addWidget(btDeleteLawDocFile);
    fileButtons->addStretch(1);
    filesLayout->addLayout(fileButtons);
    right->addWidget(filesBox);

    auto* contactsBox = new QGroupBox(QStringLiteral("Связанные клиенты (сотрудники)"), panels.Right);
    auto* contactsLayout = new QVBoxLayout(contactsBox);
    gdContacts = new QTreeView(contactsBox);
    gdContacts->setObjectName(QStringLiteral("gdContacts"));
    gdContacts->setMinimumHeight(scaled(this, 100));
    contactsLayout->addWidget(gdContacts);
    right->addWidget(contactsBox);
    right->addStretch(1);

    // The logo and the employee list read in the window's update transaction. For a new company
    // the id given here is replaced through OnNewId once the record is saved.
    fb::Transaction& tr = UpdateTransaction();
    m_logo = std::make_unique<TContactPhoto>(this, ObjectId(), DC_COMPANY, imLogo, tr);
    m_contacts = new TCompanyContactList(tr, ObjectId(), gdContacts);

    // Only the phone and fax edits get the phone input filter.
    for (QLineEdit* phone : {edPHONE, edFAX})
        InstallPhoneEditFilter(phone);
    // Each name edit passes itself to the handler, which uses it to decide whether the
    // terrorist-list check runs.
    for (QLineEdit* name : {edFULL_NAME, edNAME, edNAME_AS})
        OnLeaving(name, [this, name] { edFULL_NAMEExit(name); });
    connect(cbBUSINESS_TYPE_IDS, &TekCheckedComboBox::clicked, this, [this] { cbBUSINESS_TYPE_IDSChange(); });
    OnDoubleClick(edEMAIL, [this] { edEMailDblClick(); });
    OnDoubleClick(edWEB, [this] { edWebDblClick(); });
    // characterCount includes the document's closing paragraph separator, hence the -1. Text past
    // kNoteMaxLength is cut off in place: a paste that leaves 100005 characters loses its last 5.
    // The removal fires textChanged again, which then returns at the first test.
    connect(edNOTE, &QPlainTextEdit::textChanged, this, [this] {
        if (edNOTE->document()->characterCount() - 1 <= kNoteMaxLength)
            return;
        QTextCursor cursor(edNOTE->document());
        cursor.setPosition(kNoteMaxLength);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
    // Runs after the widgets, the logo and the list exist, since the handlers it installs use
    // them.
    installEvents();
    resize(scaled(this, 900), scaled(this, 640));
}

void TfmEditCompany::FormShow() {
    // The note is bound between the two tables as the field NOTE. The document files become a
    // detail of the edit data, which takes the object through the unique_ptr. m_files keeps only a
    // plain pointer to it.
    TEditData& data = *EditData();
    BindRows(data, LeftBindings(), m_left);
    data.AddField(edNOTE, QStringLiteral("NOTE"), QStringLiteral("Комментарии"), {}, true);
    BindRows(data, RightBindings(), m_right);
    auto files = std::make_unique<TObjectFileDVC>(UpdateTransaction(), btDeleteLawDocFile, btAddLawDocFile, 4,
                                                  ObjectId(), DC_COMPANY, gdLawDocFiles);
    m_files = files.get();
    data.AddDetail(std::move(files), true);
}

// --- The edit data's events -----------------------------------------------------------------

void TfmEditCompany::installEvents() {
    TEditData& data = *EditData();
    // When a new company is saved and receives its id, the employee list and the logo are moved
    // onto that id, so their later reads and saves use it.
    data.OnNewId = [this] {
        const qint64 id = EditData()->RecordId;
        m_contacts->SetOwnerId(id);
        m_logo->RecordId = id;
    };
    data.OnAfterLoad = [this] { return afterLoad(); };
    // The logo's change is not a field of the data set. It is reported to the modified check here
    // and cleared along with the other changes.
    data.OnIsModified = [this] { return m_logo->Changed; };
    data.OnModifiedCleared = [this] { m_logo->Changed = false; };
    data.OnNewRecord = [this](bool noId) { return StampNewRecord(*EditData(), DataSet(), DC_COMPANY, noId); };
    data.OnBeforePost = [this] { return beforePost(); };
}

// Rebuilds the sub-type choices from the ticked business types: the types control's value is
// passed as the filter to FillBusinessSubtypes. Nothing happens while either combo is not yet
// bound to the edit data.
void TfmEditCompany::refillSubtypes() {
    TDVControl* types = EditData()->FindByControl(cbBUSINESS_TYPE_IDS);
    TDVControl* subtypes = EditData()->FindByControl(cbBUSINESS_SUBTYPE_IDS);
    if (!types || !subtypes)
        return;
    const QString typeIds = types->GetValue();
    subtypes->FillLookupFiltered(0, EditData()->LookupMode, &TReferenceStrings::FillBusinessSubtypes, typeIds);
}

// Refills the sub-types before their control loads, so the stored sub-type ids find their items.
// The logo then loads with the record's agency and agent, followed by the employee list. A logo
// error skips the list load. Any failure or exception, logged, returns false. The title is
// NAME_AS, or Новая организация for a new record.
bool TfmEditCompany::afterLoad() {
    try {
        refillSubtypes();
        if (TDVControl* subtypes = EditData()->FindByControl(cbBUSINESS_SUBTYPE_IDS)) {
            if (!subtypes->Load())
                return false;
        }
        m_logo->AgencyId = RecordAgencyId();
        m_logo->AgentId = RecordAgentId();
        m_logo->Load();
        if (m_logo->HasError || !m_contacts->Load())
            return false;
        setWindowTitle(IsNewRecord() ? QStringLiteral("Новая организация")
                                     : DataSet().Text(QStringLiteral("NAME_AS")));
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

// Stamps the row before it is posted: LOCAL_CHANGE_TYPE is 1 for a new company and 2 for an
// existing one, plus the edit time and the current user's id. The logo is saved only when changed,
// and a failed save stops the post.
bool TfmEditCompany::beforePost() {
    try {
        TEditDataSet& ds = DataSet();
        ds.Set(QStringLiteral("LOCAL_CHANGE_TYPE"), IsNewRecord() ? 1 : 2);
        ds.Set(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
        ds.Set(QStringLiteral("EDIT_AGENT_ID"), CurrentUser().Id);
        return !m_logo->Changed || m_logo->Save();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

// --- Handlers ---------------------------------------------------------------------------------

void TfmEditCompany::cbBUSINESS_TYPE_IDSChange() {
    refillSubtypes();
}

// Returns at once while the window is closing. When HandleDuplicateAnswer returns true, the
// terrorist-list check is skipped. For example, leaving NAME_AS runs only the duplicate check.
// Leaving NAME while FULL_NAME is empty runs both checks. Leaving NAME while FULL_NAME is filled
// runs only the duplicate check.
void TfmEditCompany::edFULL_NAMEExit(QLineEdit* edit) {
    if (Closing())
        return;
    const QString fullName = edFULL_NAME->text();
    const QString shortName = edNAME->text();
    if (HandleDuplicateAnswer(CheckCompanyNameDuplicate(this, UpdateTransaction(), IsNewRecord(), fullName, shortName,
                                                        edNAME_AS->text(), ObjectId())))
        return;
    // The full name is the one to check; the short one only stands in while there is none.
    if (edit == edFULL_NAME || (edit == edNAME && fullName.isEmpty()))
        CheckTerroristList(this, UpdateTransaction(), tsCompanyName, {shortName, fullName});
}

void TfmEditCompany::edEMailDblClick() {
    OpenMailLink(edEMAIL->text());
}

void TfmEditCompany::edWebDblClick() {
    // A blank address opens nothing; otherwise the text is passed untrimmed.
    if (!edWEB->text().trimmed().isEmpty())
        OpenWebLink(this, edWEB->text());
}

// --- Makers -----------------------------------------------------------------------------------

TEditFormBase* CreateEditCompanyForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                     qint64 id) {
    // The maker takes cloneSourceId before id, while the constructor takes them the other way
    // round; here they are passed in the constructor's order.
    return TEditFormObject::Create<TfmEditCompany>(&manager, takeOver, sourceByte, id, cloneSourceId);
}

qint64 EditCompanyModal(QWidget* chooser, qint64 id) {
    // A modal editor does not take over, has source byte 0 and no clone source. RunModal shows it
    // over the chooser and gives its result.
    auto* form = TEditFormObject::Create<TfmEditCompany>(TFormManager::instance(), false, quint8(0), id, qint64(0));
    return TEditFormContactBase::RunModal(form, chooser);
}
