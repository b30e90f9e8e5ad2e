/*
 * Builds and drives the client editor. FormCreate lays out a name row and two panels from static
 * binding tables, and puts choose and clear buttons beside the company label. It also creates the
 * photo and the offer and demand lists, and wires the handlers. FormShow binds the rows, keeps the
 * company and post groups on one slot, and adds files and web links as details. The name parts and
 * the five company ids are kept in members outside the data set; beforePost writes them into it
 * only when their modified flag is set. The access list carries an extra Все item that ticks every
 * agent and is stripped before saving.
 */
#include "editing/contacts/EditContact.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ReferenceStrings.h"
#include "core/ui/FormManager.h"
#include "editing/contacts/ChoiceRecord.h"
#include "editing/contacts/ContactLists.h"
#include "editing/contacts/DuplicateChecks.h"
#include "editing/contacts/TerroristCheck.h"
#include "editing/details/ContactPhoto.h"
#include "editing/details/ObjectFiles.h"
#include "editing/details/ObjectWebLinks.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/FieldGroupParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/itemlist/WebLink.h"
#include "platform/MessageBox.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Captions for a group: the first stays bare and the rest take their number. numbered("Рабочий",
// 3, "Рабочий %1") gives Рабочий, Рабочий 2, Рабочий 3.
QStringList numbered(const QString& first, int count, const QString& pattern) {
    QStringList names{first};
    for (int i = 2; i <= count; ++i)
        names << pattern.arg(i);
    return names;
}

// Field names numbered from 1. fields("COMPANY_", 5, "_STR") gives COMPANY_1_STR to COMPANY_5_STR,
// and fields("PHONE_WORK_", 3) gives PHONE_WORK_1 to PHONE_WORK_3.
QStringList fields(const QString& prefix, int count, const QString& suffix = QString()) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << prefix + QString::number(i) + suffix;
    return names;
}

// A group box with a vertical layout, added to the panel.
QGroupBox* addBox(QVBoxLayout* panel, const QString& caption, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    // The layout, parented to the box, becomes its layout. addTree and the button rows later reach
    // it through box->layout().
    new QVBoxLayout(box);
    panel->addWidget(box);
    return box;
}

QPushButton* addButton(QHBoxLayout* row, const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    row->addWidget(button);
    return button;
}

QTreeView* addTree(QGroupBox* box, const char* name, int minHeight) {
    auto* tree = new QTreeView(box);
    tree->setObjectName(QLatin1String(name));
    tree->setMinimumHeight(minHeight);
    box->layout()->addWidget(tree);
    return tree;
}

// The caption of the access list's extra item with id 0. OnCalcText compares the first item's text
// with it, and OnAfterLookups inserts the item under it.
const QString kAll = QStringLiteral("Все");

} // namespace

// Gives the base the table name CONTACT, the data class DC_CONTACT, this editor's Select with
// CONTACT as the table it updates, and the edit data type shared with the company editor.
TfmEditContact::TfmEditContact(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                               qint64 cloneSourceId)
    : TEditFormContactBase(manager, QStringLiteral("CONTACT"), takeOver, sourceByte, id, cloneSourceId, 0, DC_CONTACT,
                           {Select(), QStringLiteral("CONTACT")}, EditDataOf<TEditDataContact>()) {
    setObjectName(QStringLiteral("fmEditContact"));
}

TfmEditContact::~TfmEditContact() {
    StopFieldHandlers();
}

// Besides the contact's columns, reads CATEGORY_STR from GET_CONTACT_CATEGORY and, for each of the
// five company slots, that company's NAME_AS as COMPANY_n_STR. The loop adds the joins COM1 to
// COM5 on COMPANY_n_ID. Being LEFT JOINs, they keep the row when a slot holds no company.
QString TfmEditContact::Select() {
    QStringList lines{QStringLiteral("SELECT m.*, CC.CATEGORY_STR, COM1.NAME_AS COMPANY_1_STR, COM2.NAME_AS "
                                     "COMPANY_2_STR, COM3.NAME_AS COMPANY_3_STR, COM4.NAME_AS COMPANY_4_STR, "
                                     "COM5.NAME_AS COMPANY_5_STR, cmnt.have have_comment, om.MARK_COLOR"),
                      QStringLiteral("FROM CONTACT m"),
                      QStringLiteral("LEFT JOIN GET_CONTACT_CATEGORY(m.ID) CC ON 1=1")};
    for (int i = 1; i <= 5; ++i)
        lines << QStringLiteral("LEFT JOIN COMPANY COM%1 ON COM%1.ID=m.COMPANY_%1_ID").arg(i);
    lines << QStringLiteral("LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1")
          << QStringLiteral("LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and "
                            "om.OBJECT_ID=m.ID")
          << QStringLiteral("WHERE m.ID = :ID");
    return lines.join(u'\n');
}

const std::vector<TBindingRow>& TfmEditContact::LeftBindings() {
    // Built once and shared by every client window. COMPANY is a GroupLabel that shows the names
    // joined by Select rather than an edit. COMPANY and COMPANY_POST both take their default slot
    // from COMPANY_DEFAULT_NUM, so a slot's company and post belong together. The other groups
    // have two or three slots each.
    static const std::vector<TBindingRow> rows = {
        {"COMPANY", TBindKind::GroupLabel, {}, fields("COMPANY_", 5, "_STR"),
         numbered(QStringLiteral("Организация"), 5, QStringLiteral("Организация %1")),
         QStringLiteral("COMPANY_DEFAULT_NUM")},
        {"COMPANY_POST", TBindKind::Group, QStringLiteral("Должность:"), fields("COMPANY_POST_", 5),
         numbered(QStringLiteral("Организация"), 5, QStringLiteral("Организация %1")),
         QStringLiteral("COMPANY_DEFAULT_NUM")},
        {"PHONE_WORK", TBindKind::Group, {}, fields("PHONE_WORK_", 3),
         numbered(QStringLiteral("Рабочий"), 3, QStringLiteral("Рабочий %1")), QStringLiteral("PHONE_WORK_DEFAULT_NUM")},
        {"PHONE_HOME", TBindKind::Group, {}, fields("PHONE_HOME_", 2),
         numbered(QStringLiteral("Домашний"), 2, QStringLiteral("Домашний %1")),
         QStringLiteral("PHONE_HOME_DEFAULT_NUM")},
        {"PHONE_MOBILE", TBindKind::Group, {}, fields("PHONE_MOBILE_", 3),
         numbered(QStringLiteral("Мобильный"), 3, QStringLiteral("Мобильный %1")),
         QStringLiteral("PHONE_MOBILE_DEFAULT_NUM")},
        {"PHONE_FAX", TBindKind::Group, {}, fields("PHONE_FAX_", 2),
         numbered(QStringLiteral("Факс"), 2, QStringLiteral("Факс %1")), QStringLiteral("PHONE_FAX_DEFAULT_NUM")},
        {"EMAIL", TBindKind::Group, {}, fields("EMAIL_", 3),
         numbered(QStringLiteral("Эл. почта"), 3, QStringLiteral("Эл. почта %1")), QStringLiteral("EMAIL_DEFAULT_NUM")},
        {"IM", TBindKind::Group, {}, fields("IM_", 2),
         numbered(QStringLiteral("Мгн. сообщения"), 2, QStringLiteral("Мгн. сообщения %1")),
         QStringLiteral("IM_DEFAULT_NUM")},
        {"WEB", TBindKind::Group, {}, fields("WEB_", 3),
         numbered(QStringLiteral("Веб-страница"), 3, QStringLiteral("Веб-страница %1")),
         QStringLiteral("WEB_DEFAULT_NUM")},
        {"ADDRESS", TBindKind::GroupMemo, {},
         {QStringLiteral("ADDRESS_WORK"), QStringLiteral("ADDRESS_HOME"), QStringLiteral("ADDRESS_OTHER")},
         {QStringLiteral("Рабочий"), QStringLiteral("Домашний"), QStringLiteral("Другой")},
         QStringLiteral("ADDRESS_DEFAULT_NUM")},
    };
    return rows;
}

const std::vector<TBindingRow>& TfmEditContact::RightBindings() {
    // ACCESS_AGENT_IDS is filled with the agents by FillAgents; its Все item is added later by
    // OnAfterLookups.
    static const std::vector<TBindingRow> rows = {
        {"PASSPORT_SER", TBindKind::Edit, QStringLiteral("Паспорт, серия:"), {QStringLiteral("PASSPORT_SER")}},
        {"PASSPORT_NUM", TBindKind::Edit, QStringLiteral("Номер:"), {QStringLiteral("PASSPORT_NUM")}},
        {"BORN_DT", TBindKind::Date, QStringLiteral("Дата рождения:"), {QStringLiteral("BORN_DT")}},
        {"PASSPORT_ORG", TBindKind::Memo, QStringLiteral("Кем выдан:"), {QStringLiteral("PASSPORT_ORG")}},
        {"PASSPORT_DT", TBindKind::Date, QStringLiteral("Дата выдачи:"), {QStringLiteral("PASSPORT_DT")}},
        {"PASSPORT_ADDRESS", TBindKind::Memo, QStringLiteral("Адрес регистрации:"),
         {QStringLiteral("PASSPORT_ADDRESS")}},
        {"ACCESS_AGENT_IDS", TBindKind::Checked, QStringLiteral("Открыть клиента для:"),
         {QStringLiteral("ACCESS_AGENT_IDS")}, {}, {}, 0, &TReferenceStrings::FillAgents},
        {"NOTE", TBindKind::Memo, QStringLiteral("Примечание:"), {QStringLiteral("NOTE")}},
    };
    return rows;
}

// --- Creation -------------------------------------------------------------------------------

void TfmEditContact::FormCreate() {
    auto* body = new QVBoxLayout(Body());
    body->setContentsMargins(0, 0, 0, 0);
    const TTwoPanels panels = MakeTwoPanelScroll(Body());
    body->addWidget(panels.Scroll);

    // Left: the name, the companies, the ways to reach the client.
    auto* left = new QVBoxLayout(panels.Left);
    // The name is not a bound row. edName and its button sit above the grid, and their text goes
    // to the data set only through m_name and m_nameAs.
    auto* nameRow = new QHBoxLayout;
    btName = new QPushButton(QStringLiteral("Имя"), panels.Left);
    btName->setObjectName(QStringLiteral("btName"));
    edName = new QLineEdit(panels.Left);
    edName->setObjectName(QStringLiteral("edName"));
    nameRow->addWidget(btName);
    nameRow->addWidget(edName, 1);
    left->addLayout(nameRow);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    left->addLayout(grid);
    m_left = BuildBindingRows(panels.Left, grid, LeftBindings());
    left->addStretch(1);

    laCompany = qobject_cast<QLabel*>(m_left.value(QStringLiteral("COMPANY")).Control);
    laCompany->setObjectName(QStringLiteral("laCompany"));
    // A click on the label opens the company of the current slot, hence the hand cursor.
    laCompany->setCursor(Qt::PointingHandCursor);
    // The company's buttons stand beside its label.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // The label is lifted out of its grid cell and put back, inside a row layout, at the same row
    // and column, so the choose and clear buttons sit on its right.
    grid->getItemPosition(grid->indexOf(laCompany), &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(laCompany);
    auto* companyRow = new QHBoxLayout;
    companyRow->addWidget(laCompany, 1);
    grid->addLayout(companyRow, row, column);
    btCompany = new QToolButton(panels.Left);
    btCompany->setObjectName(QStringLiteral("btCompany"));
    btCompany->setText(QStringLiteral("..."));
    btCompany->setToolTip(QStringLiteral("Выбрать организацию"));
    btCompany_Delete = new QToolButton(panels.Left);
    btCompany_Delete->setObjectName(QStringLiteral("btCompany_Delete"));
    btCompany_Delete->setText(QStringLiteral("x"));
    companyRow->addWidget(btCompany);
    companyRow->addWidget(btCompany_Delete);
    // qobject_cast yields null when a row's control is not a QLineEdit.
    const auto edit = [this](const char* name) {
        return qobject_cast<QLineEdit*>(m_left.value(QLatin1String(name)).Control);
    };
    edCOMPANY_POST = edit("COMPANY_POST");
    edPHONE_WORK = edit("PHONE_WORK");
    edPHONE_HOME = edit("PHONE_HOME");
    edPHONE_MOBILE = edit("PHONE_MOBILE");
    edPHONE_FAX = edit("PHONE_FAX");
    edEMAIL = edit("EMAIL");
    edWEB = edit("WEB");

    // Right: passport, access, photo, categories, notes and what the client is linked to.
    auto* right = new QVBoxLayout(panels.Right);
    // The photo and the category list share one row above the right-hand fields.
    auto* top = new QHBoxLayout;
    right->addLayout(top);
    auto* photoBox = new QGroupBox(QStringLiteral("ФОТО"), panels.Right);
    auto* photoLayout = new QVBoxLayout(photoBox);
    imPhoto = new QLabel(photoBox);
    imPhoto->setObjectName(QStringLiteral("imPhoto"));
    imPhoto->setMinimumSize(scaled(this, 80), scaled(this, 104));
    imPhoto->setAlignment(Qt::AlignCenter);
    photoLayout->addWidget(imPhoto);
    top->addWidget(photoBox);
    auto* categoryBox = new QGroupBox(QStringLiteral("Категории"), panels.Right);
    auto* categoryLayout = new QVBoxLayout(categoryBox);
    lbCategories = new QListWidget(categoryBox);
    lbCategories->setObjectName(QStringLiteral("lbCategories"));
    lbCategories->setMaximumHeight(scaled(this, 104));
    categoryLayout->addWidget(lbCategories);
    top->addWidget(categoryBox, 1);

    auto* rightGrid = new QGridLayout;
    rightGrid->setColumnStretch(1, 1);
    right->addLayout(rightGrid);
    m_right = BuildBindingRows(panels.Right, rightGrid, RightBindings());
    edPASSPORT_SER = qobject_cast<QLineEdit*>(m_right.value(QStringLiteral("PASSPORT_SER")).Control);
    edPASSPORT_NUM = qobject_cast<QLineEdit*>(m_right.value(QStringLiteral("PASSPORT_NUM")).Control);
    cbACCESS_AGENT_IDS = qobject_cast<TekCheckedComboBox*>(m_right.value(QStringLiteral("ACCESS_AGENT_IDS")).Control);
    cbACCESS_AGENT_IDS->setObjectName(QStringLiteral("cbACCESS_AGENT_IDS"));

    QGroupBox* filesBox = addBox(right, QStringLiteral("Файлы"), panels.Right);
    gdFiles = addTree(filesBox, "gdFiles", scaled(this, 70));
    auto* fileButtons = new QHBoxLayout;
    btAddFile = addButton(fileButtons, QStringLiteral("Добавить"), "btAddFile", filesBox);
    btDeleteFile = addButton(fileButtons, QStringLiteral("Удалить"), "btDeleteFile", filesBox);
    fileButtons->addStretch(1);
    // addBox gave the box a QVBoxLayout; the cast relies on that to add the button row under the
    // tree.
    static_cast<QVBoxLayout*>(filesBox->layout())->addLayout(fileButtons);

    QGroupBox* linksBox = addBox(right, QStringLiteral("Ссылки"), panels.Right);
    gdWebLinks = addTree(linksBox, "gdWebLinks", scaled(this, 70));
    auto* linkButtons = new QHBoxLayout;
    btAddLink = addButton(linkButtons, QStringLiteral("Добавить"), "btAddLink", linksBox);
    btEditLink = addButton(linkButtons, QStringLiteral("Изменить"), "btEditLink", linksBox);
    btDeleteLink = addButton(linkButtons, QStringLiteral("Удалить"), "btDeleteLink", linksBox);
    linkButtons->addStretch(1);
    static_cast<QVBoxLayout*>(linksBox->layout())->addLayout(linkButtons);

    gdObjects = addTree(addBox(right, QStringLiteral("Объекты"), panels.Right), "gdObjects", scaled(this, 80));
    gdDemands = addTree(addBox(right, QStringLiteral("Заявки"), panels.Right), "gdDemands", scaled(this, 80));
    right->addStretch(1);

    // The photo and both lists read in the window's update transaction. For a new client the id
    // given here is replaced through OnNewId once the record is saved.
    fb::Transaction& tr = UpdateTransaction();
    m_photo = std::make_unique<TContactPhoto>(this, ObjectId(), DC_CONTACT, imPhoto, tr);
    m_objects = new TContactObjectList(tr, ObjectId(), gdObjects);
    m_demands = new TContactDemandList(tr, ObjectId(), gdDemands);

    // All four phone kinds get the input filter, but only the work, mobile and home phones run the
    // duplicate check on leaving; the fax does not.
    for (QLineEdit* phone : {edPHONE_WORK, edPHONE_MOBILE, edPHONE_FAX, edPHONE_HOME})
        InstallPhoneEditFilter(phone);
    for (QLineEdit* phone : {edPHONE_WORK, edPHONE_MOBILE, edPHONE_HOME})
        OnLeaving(phone, [this, phone] { PhoneExit(phone); });
    // Every change of the text re-splits the name and marks it modified; the checks run only when
    // the edit is left.
    connect(edName, &QLineEdit::textChanged, this, [this] { edNameChange(); });
    OnLeaving(edName, [this] { edNameExit(); });
    OnLeaving(edPASSPORT_SER, [this] { edPASSPORT_SERExit(); });
    OnLeaving(edPASSPORT_NUM, [this] { edPASSPORT_NUMExit(); });
    connect(btName, &QPushButton::clicked, this, [this] { btNameClick(); });
    connect(btCompany, &QToolButton::clicked, this, [this] { btCompanyClick(); });
    connect(btCompany_Delete, &QToolButton::clicked, this, [this] { btCompany_DeleteClick(); });
    OnClick(laCompany, [this] { laCompanyClick(); });
    OnDoubleClick(edEMAIL, [this] { edEMailDblClick(); });
    OnDoubleClick(edWEB, [this] { edWebDblClick(); });
    connect(cbACCESS_AGENT_IDS, &TekCheckedComboBox::clicked, this, [this] { cbACCESS_AGENT_IDSClick(); });
    // When the first item is Все and is ticked, the combo's text becomes just Все instead of the
    // list of ticked agents.
    cbACCESS_AGENT_IDS->OnCalcText = [](TekCheckedComboBox* box, QString& text) {
        if (box->count() > 0 && box->itemText(0) == kAll && box->GetChecked(0))
            text = kAll;
    };
    // Runs after every widget, the photo and the lists exist, since the installed handlers use
    // them.
    installEvents();
    resize(scaled(this, 900), scaled(this, 640));
}

void TfmEditContact::FormShow() {
    TEditData& data = *EditData();
    // The callback gets a group's name and its newly shown slot. Showing slot 3 of COMPANY moves
    // COMPANY_POST to slot 3, and the other way round.
    BindRows(data, LeftBindings(), m_left, [this](const QString& name, int index) {
        // The company and the post held there show the same slot.
        if (name == QLatin1String("COMPANY")) {
            if (TFieldGroupParam* post = postGroup())
                post->SetItemIndex(index);
        } else if (name == QLatin1String("COMPANY_POST")) {
            if (TFieldGroupParam* company = companyGroup())
                company->SetItemIndex(index);
        }
    });
    BindRows(data, RightBindings(), m_right);
    fb::Transaction& tr = UpdateTransaction();
    // Files and web links become details of the edit data, which takes each object through its
    // unique_ptr. m_files and m_links keep only plain pointers. The links detail is also given the
    // name OBJ_WEBLINKS.
    auto files = std::make_unique<TObjectFileDVC>(tr, btDeleteFile, btAddFile, 1, ObjectId(), DC_CONTACT, gdFiles);
    m_files = files.get();
    data.AddDetail(std::move(files), true);
    auto links = std::make_unique<TObjectWebLinkDVC>(gdWebLinks, btDeleteLink, btEditLink, btAddLink, 1, ObjectId(),
                                                     DC_CONTACT, tr);
    m_links = links.get();
    data.AddDetail(std::move(links), true, QStringLiteral("OBJ_WEBLINKS"));
}

// The COMPANY row's group parameters, found through the label bound to it. It is null before
// FormShow binds the label, or when the control found is not a field group.
TFieldGroupParam* TfmEditContact::companyGroup() const {
    auto* group = dynamic_cast<TDVFieldGroup*>(EditData()->FindByControl(laCompany));
    return group ? group->Param.get() : nullptr;
}

// The same lookup for the COMPANY_POST row, found through its edit.
TFieldGroupParam* TfmEditContact::postGroup() const {
    auto* group = dynamic_cast<TDVFieldGroup*>(EditData()->FindByControl(edCOMPANY_POST));
    return group ? group->Param.get() : nullptr;
}

// --- The edit data's events -----------------------------------------------------------------

void TfmEditContact::installEvents() {
    TEditData& data = *EditData();
    // After the lookups fill the access list, the Все item with id 0 is inserted unless an id 0 is
    // already there, so a second fill does not add it twice.
    data.OnAfterLookups = [this] {
        if (TDVControl* access = EditData()->FindByControl(cbACCESS_AGENT_IDS))
            if (access->GetIds() && access->GetIds()->IndexOf(0) < 0)
                access->InsertLookupItem(kAll, 0, 0);
    };
    // When a new client is saved and receives its id, both lists and the photo are moved onto that
    // id, so their later reads and saves use it.
    data.OnNewId = [this] {
        const qint64 id = EditData()->RecordId;
        m_objects->SetOwnerId(id);
        m_demands->SetOwnerId(id);
        m_photo->RecordId = id;
    };
    data.OnAfterLoad = [this] { return afterLoad(); };
    // The name parts, the company ids and the photo live outside the data set's fields. Their
    // flags are reported here along with the data set's own changes and cleared together with
    // them.
    data.OnIsModified = [this] { return m_nameModified || m_companiesModified || m_photo->Changed; };
    data.OnModifiedCleared = [this] {
        m_nameModified = false;
        m_companiesModified = false;
        m_photo->Changed = false;
    };
    // A client needs a name or a company. The name is reported missing, with the name button's
    // text as caption, only when the name edit is blank, all five company ids are 0 and the label
    // shows no name.
    data.OnRequiredChecked = [this] {
        const bool noCompany = std::all_of(m_companies.begin(), m_companies.end(), [](qint64 id) { return id == 0; });
        if (edName->text().trimmed().isEmpty() && noCompany && laCompany->text().isEmpty())
            EditData()->AddMissingField(edName, btName->text());
    };
    data.OnNewRecord = [this](bool noId) { return StampNewRecord(*EditData(), DataSet(), DC_CONTACT, noId); };
    data.OnBeforePost = [this] { return beforePost(); };
}

// Copies the loaded row into the members the form edits outside the data set: NAME_F, NAME_I and
// NAME_O as the name parts, then NAME_AS, CODE and the five COMPANY_n_ID.
bool TfmEditContact::afterLoad() {
    try {
        const TEditDataSet& ds = DataSet();
        m_name = {ds.Text(QStringLiteral("NAME_F")), ds.Text(QStringLiteral("NAME_I")), ds.Text(QStringLiteral("NAME_O"))};
        m_nameAs = ds.Text(QStringLiteral("NAME_AS"));
        m_code = ds.Text(QStringLiteral("CODE"));
        {
            // The blocker keeps edNameChange from running, which would re-split the name and set
            // m_nameModified as though the user had typed it.
            const QSignalBlocker quiet(edName);
            edName->setText(m_nameAs);
        }
        for (int slot = 1; slot <= 5; ++slot)
            m_companies[size_t(slot - 1)] = ds.Int(QStringLiteral("COMPANY_%1_ID").arg(slot));
        lbCategories->clear();
        const QString categories = ds.Text(QStringLiteral("CATEGORY_STR"));
        // CATEGORY_STR is one string joined by ", " and each part becomes a list row, so "A, B"
        // gives two rows. A line break already in the text also splits a row.
        if (!categories.isEmpty())
            lbCategories->addItems(QString(categories).replace(QStringLiteral(", "), QStringLiteral("\n")).split(u'\n'));

        m_photo->AgencyId = RecordAgencyId();
        m_photo->AgentId = RecordAgentId();
        m_photo->Load();
        // A photo error skips both list loads, and a failed offer list skips the demand list.
        // Every failure returns false.
        if (m_photo->HasError || !m_objects->Load() || !m_demands->Load())
            return false;
        // For an existing client the title is CODE - NAME_AS.
        setWindowTitle(IsNewRecord() ? QStringLiteral("Новый клиент") : m_code + QStringLiteral(" - ") + m_nameAs);
        // Ticks Все when every agent of the loaded list is ticked.
        updateAllAgentsItem();
        // The flags are cleared last, so the values just loaded count as unchanged.
        m_nameModified = false;
        m_companiesModified = false;
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

// Stamps the change type (1 new, 2 existing), the edit time and the current user. The name and the
// companies are written only when changed, so otherwise the stored fields stay as loaded. A failed
// photo save stops the post.
bool TfmEditContact::beforePost() {
    try {
        TEditDataSet& ds = DataSet();
        ds.Set(QStringLiteral("LOCAL_CHANGE_TYPE"), IsNewRecord() ? 1 : 2);
        ds.Set(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
        ds.Set(QStringLiteral("EDIT_AGENT_ID"), CurrentUser().Id);
        if (m_nameModified) {
            ds.Set(QStringLiteral("NAME_F"), m_name.Surname);
            ds.Set(QStringLiteral("NAME_I"), m_name.FirstName);
            ds.Set(QStringLiteral("NAME_O"), m_name.Patronymic);
            ds.Set(QStringLiteral("NAME_AS"), m_nameAs);
        }
        if (m_companiesModified)
            for (int slot = 1; slot <= 5; ++slot)
                ds.Set(QStringLiteral("COMPANY_%1_ID").arg(slot), m_companies[size_t(slot - 1)]);
        if (m_photo->Changed && !m_photo->Save())
            return false;
        // "Все" stands for the agents listed after it; it is not stored.
        const QString access = ds.Text(QStringLiteral("ACCESS_AGENT_IDS"));
        // For example, a stored 0|12|15 becomes 12|15. Empty parts are dropped as well, so 12||15
        // is rewritten as 12|15. A value that is already clean is not set again.
        QStringList ids = access.split(u'|', Qt::SkipEmptyParts);
        ids.removeAll(QStringLiteral("0"));
        if (ids.join(u'|') != access)
            ds.Set(QStringLiteral("ACCESS_AGENT_IDS"), ids.join(u'|'));
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

// --- Name -------------------------------------------------------------------------------------

void TfmEditContact::edNameChange() {
    // The display name is the text as typed, while the parts come from SplitFullName.
    m_name = SplitFullName(edName->text());
    m_nameAs = edName->text();
    m_nameModified = true;
}

void TfmEditContact::runTerroristCheck(quint8 kind, const QStringList& texts) {
    CheckTerroristList(this, UpdateTransaction(), kind, texts);
}

// Returns at once while the window is closing. When HandleDuplicateAnswer returns true, the name
// is not checked against the list. That check needs at least two name parts, counted by
// CountNameParts.
void TfmEditContact::edNameExit() {
    if (Closing())
        return;
    const qint64 answer = CheckContactNameDuplicate(this, UpdateTransaction(), IsNewRecord(), edName->text(),
                                                    m_name.Surname, m_name.FirstName, m_name.Patronymic, ObjectId());
    if (HandleDuplicateAnswer(answer))
        return;
    if (CountNameParts(m_name) >= 2)
        runTerroristCheck(tsPersonName, {m_name.Surname, m_name.FirstName, m_name.Patronymic});
}

// AskNameParts edits m_name and m_nameAs in a dialog and returns false when cancelled. On OK the
// edit shows the new display name with signals blocked, because edNameChange would otherwise
// re-split it and replace the parts just entered.
void TfmEditContact::btNameClick() {
    if (!AskNameParts(this, m_name, m_nameAs))
        return;
    {
        const QSignalBlocker quiet(edName);
        edName->setText(m_nameAs);
    }
    m_nameModified = true;
    edName->setFocus();
}

// --- Phones, passport, links ------------------------------------------------------------------

void TfmEditContact::PhoneExit(QLineEdit* edit) {
    // The answer of HandleDuplicateAnswer is not used, since no other check follows a phone.
    if (Closing())
        return;
    HandleDuplicateAnswer(CheckContactPhoneDuplicate(this, UpdateTransaction(), IsNewRecord(), edit->text(), ObjectId()));
}

// Leaving the series checks the passport only when both series and number are filled. Leaving the
// number needs only the number, so a passport with no series is checked from the number edit.
void TfmEditContact::edPASSPORT_SERExit() {
    if (!Closing() && !edPASSPORT_NUM->text().isEmpty() && !edPASSPORT_SER->text().isEmpty())
        runTerroristCheck(tsPersonPassport, {edPASSPORT_SER->text(), edPASSPORT_NUM->text()});
}

void TfmEditContact::edPASSPORT_NUMExit() {
    if (!Closing() && !edPASSPORT_NUM->text().isEmpty())
        runTerroristCheck(tsPersonPassport, {edPASSPORT_SER->text(), edPASSPORT_NUM->text()});
}

void TfmEditContact::edEMailDblClick() {
    OpenMailLink(edEMAIL->text());
}

void TfmEditContact::edWebDblClick() {
    if (!edWEB->text().trimmed().isEmpty())
        OpenWebLink(this, edWEB->text());
}

// --- Companies --------------------------------------------------------------------------------

void TfmEditContact::btCompanyClick() {
    // The chosen company goes into the slot the group shows. ItemIndex counts from 1, so slot 2
    // writes m_companies[1] and group value 1. The value is marked modified and redrawn. A chooser
    // that returns 0 changes nothing.
    TFieldGroupParam* group = companyGroup();
    if (!group)
        return;
    QString name;
    const qint64 id = ChooseCompany(this, QStringLiteral("Выбрать организацию"), name);
    if (id == 0)
        return;
    const int slot = group->ItemIndex();
    m_companies[size_t(slot - 1)] = id;
    TFieldGroupValue* value = group->GetValue(slot - 1);
    value->Text = name;
    value->Modified = true;
    group->ShowCurrent();
    m_companiesModified = true;
}

void TfmEditContact::laCompanyClick() {
    TFieldGroupParam* group = companyGroup();
    // The company opens through the list this window was opened from, else through the global
    // manager. An empty slot opens nothing.
    TFormManager* manager = OwnerList() ? OwnerList() : TFormManager::instance();
    if (!group || !manager)
        return;
    const qint64 id = m_companies[size_t(group->ItemIndex() - 1)];
    if (id != 0)
        manager->OpenEditForm(this, DC_COMPANY, id, false);
}

void TfmEditContact::btCompany_DeleteClick() {
    // Only a Yes clears the link; any other answer leaves the slot as it is.
    if (ShowSystemMessageBox(this, QStringLiteral("Вы уверены, что хотите удалить связь организации и клиента?"),
                             QStringLiteral("Удалить связь?"), MsgIcon::Question,
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    TFieldGroupParam* group = companyGroup();
    if (!group)
        return;
    // Clears the id of the current slot and blanks both the company name and the post of that
    // slot, so the two groups stay in step.
    const int slot = group->ItemIndex();
    m_companies[size_t(slot - 1)] = 0;
    m_companiesModified = true;
    for (TFieldGroupParam* g : {group, postGroup()}) {
        if (!g)
            continue;
        TFieldGroupValue* value = g->GetValue(slot - 1);
        value->Text.clear();
        value->Modified = true;
        g->ShowCurrent();
    }
}

// --- Access list ------------------------------------------------------------------------------

void TfmEditContact::cbACCESS_AGENT_IDSClick() {
    // currentIndex is taken as the item clicked. Clicking Все copies its tick to every other item,
    // with signals blocked so that no click handler runs again. Clicking an agent recomputes Все
    // instead. In both cases the control is marked modified, since ticks set by code are not seen
    // as edits.
    TDVControl* access = EditData()->FindByControl(cbACCESS_AGENT_IDS);
    if (!access || !access->GetIds())
        return;
    const int all = access->GetIds()->IndexOf(0);
    const int clicked = cbACCESS_AGENT_IDS->currentIndex();
    if (all < 0 || clicked < 0)
        return;
    if (clicked == all) {
        const bool state = cbACCESS_AGENT_IDS->GetChecked(all);
        const QSignalBlocker quiet(cbACCESS_AGENT_IDS);
        for (int i = 0; i < cbACCESS_AGENT_IDS->count(); ++i)
            if (i != all)
                cbACCESS_AGENT_IDS->SetChecked(i, state);
    } else {
        updateAllAgentsItem();
    }
    access->SetModified(true);
}

// Все ends ticked only when at least one other item exists and every item but Все is ticked. With
// Все, 12 and 15: both ticked ticks Все, one unticked unticks it, and Все alone stays unticked.
// Signals are blocked so the change is not taken as a click.
void TfmEditContact::updateAllAgentsItem() {
    TDVControl* access = EditData()->FindByControl(cbACCESS_AGENT_IDS);
    const int all = access && access->GetIds() ? access->GetIds()->IndexOf(0) : -1;
    if (all < 0)
        return;
    bool every = cbACCESS_AGENT_IDS->count() > 1;
    for (int i = 0; i < cbACCESS_AGENT_IDS->count(); ++i)
        if (i != all && !cbACCESS_AGENT_IDS->GetChecked(i))
            every = false;
    const QSignalBlocker quiet(cbACCESS_AGENT_IDS);
    cbACCESS_AGENT_IDS->SetChecked(all, every);
}

// --- Makers -----------------------------------------------------------------------------------

TEditFormBase* CreateEditContactForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                     qint64 id) {
    // The maker takes cloneSourceId before id, while the constructor takes them the other way
    // round; here they are passed in the constructor's order.
    return TEditFormObject::Create<TfmEditContact>(&manager, takeOver, sourceByte, id, cloneSourceId);
}

qint64 EditContactModal(QWidget* chooser, qint64 id) {
    // A modal editor does not take over, has source byte 0 and no clone source. RunModal shows it
    // over the chooser and gives its result.
    auto* form = TEditFormObject::Create<TfmEditContact>(TFormManager::instance(), false, quint8(0), id, qint64(0));
    return TEditFormContactBase::RunModal(form, chooser);
}
