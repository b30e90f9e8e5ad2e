/*
 * Provides a pick-a-record dialog and its two forms for clients and companies. TfmChoiceRecord
 * lays out a filter row, the list and a button row, runs the given select on first show, and on
 * "ОК" keeps the focused id and its NAME_AS text. Subclasses add filter edits, whose every text
 * change calls their edNameChange. The add button calls CreateNew and puts the new record into the
 * list. ChooseContact and ChooseCompany run the dialogs modally and hand back the chosen id and
 * name.
 */
#include "editing/contacts/ChoiceRecord.h"

#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/FormManager.h"
#include "editing/contacts/EditCompany.h"
#include "editing/contacts/EditContact.h"
#include "firebird/DataSet.h"
#include "framework/objects/ObjectServices.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TfmChoiceRecord::TfmChoiceRecord(QWidget* owner, DataClass dataClass, const QString& sql,
                                 std::vector<TFixedListData::TColumn> columns, const QString& addCaption)
    : TParentedForm(owner) {
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    m_filters = filters;
    layout->addLayout(filters);
    DataGrid = new QTreeView(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setRootIsDecorated(false);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(DataGrid, 1);
    auto* buttons = new QHBoxLayout;
    m_buttons = buttons;
    // AddButton inserts into m_buttons, so m_buttons is set first. btAdd is added before the
    // stretch and the "ОК"/"Отмена" pair.
    btAdd = AddButton("btAdd", addCaption);
    buttons->addStretch(1);
    btOk = new QPushButton(QStringLiteral("ОК"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    TDM* dm = TDM::instance();
    if (!dm)
        throw EInvalidOperation(QStringLiteral("No database"));
    // The sql runs as given, with no agency condition added here, so each subclass's select must
    // carry its own.
    m_dataQuery = std::make_unique<fb::DataSet>(dm->DBTransaction, sql);
    m_viewData = std::make_unique<TFixedListData>(this, quint8(dataClass), DataGrid, *m_dataQuery, std::move(columns),
                                                  ScaleFactor());
    connect(btOk, &QPushButton::clicked, this, &TfmChoiceRecord::acChoiceExecute);
    connect(btAdd, &QPushButton::clicked, this, &TfmChoiceRecord::acAddExecute);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmChoiceRecord::~TfmChoiceRecord() {
    // The list data closes the dataset it reads.
    m_viewData.reset();
}

QLineEdit* TfmChoiceRecord::AddFilterEdit(const char* name, const QString& caption) {
    auto* label = new QLabel(caption, this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    label->setBuddy(edit);
    m_filters->addWidget(label);
    m_filters->addWidget(edit);
    // Every change, typed or set in code, refilters the list through the virtual edNameChange.
    connect(edit, &QLineEdit::textChanged, this, [this] { edNameChange(); });
    return edit;
}

// Each record button goes in at index m_recordButtons, which then grows by one, so later record
// buttons follow earlier ones.
QPushButton* TfmChoiceRecord::AddButton(const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    // The record buttons stand together on the left, "ОК" and "Отмена" on the right.
    m_buttons->insertWidget(m_recordButtons++, button);
    return button;
}

void TfmChoiceRecord::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    m_viewData->Refresh(0, true);
    if (m_viewData->Failed())
        ShowErrorMessage(this);
    else if (m_viewData->RowCount() > 0)
        DataGrid->setCurrentIndex(DataGrid->model()->index(0, 0));
    m_viewData->FitWindowToColumns(this);
}

void TfmChoiceRecord::acChoiceExecute() {
    const qint64 id = m_viewData->GetFocusedId();
    if (id == 0)
        return;
    // The chosen name stays empty when the row has no NAME_AS value.
    const TViewFieldValue* name = m_viewData->GetFocusedValue(QStringLiteral("NAME_AS"));
    m_chosenId = id;
    m_chosenName = name ? name->Text : QString();
    accept();
}

void TfmChoiceRecord::acAddExecute() {
    // CreateNew gives 0 when nothing was saved. Otherwise the list refreshes the record with that
    // id, so the new one appears without a full reload.
    const qint64 id = CreateNew();
    if (id != 0)
        m_viewData->RefreshRecord(id, true);
}

// --- Clients ----------------------------------------------------------------------------------

namespace {

// PHONES_RAW_STR has no caption; it holds the phones as digits so that the phone filter can match
// them.
const std::vector<TFixedListData::TColumn>& contactColumns() {
    static const std::vector<TFixedListData::TColumn> list = {
        {"CODE", "Код клиента", 40, 0, "CODE_RAW"},
        {"NAME_AS", "Клиент", 190},
        {"COMPANY_STR", "Организация", 135},
        {"COMPANY_POST_STR", "Должность", 90},
        {"PHONES_STR", "Телефоны", 160},
        {"PHONES_RAW_STR", nullptr, 0},
    };
    return list;
}

const std::vector<TFixedListData::TColumn>& companyColumns() {
    static const std::vector<TFixedListData::TColumn> list = {
        {"NAME_AS", "Показывать как", 200},
        {"FULL_NAME", "Полное наименование", 200},
        {"NAME", "Краткое наименование", 200},
    };
    return list;
}

} // namespace

// Example: a user with id 5 who is neither a boss nor a filial boss gets
// "C.AGENCY_ID=:CUR_AGENCY_ID and (C.AGENT_ID=5 OR aa.detail_id=5)". aa.detail_id is filled only
// when the LEFT JOIN found a matching OBJECT_DETAIL row. The newest edits come first.
QString TfmChoiceContact::Select() {
    const TCurrentUser& user = CurrentUser();
    const QString id = QString::number(user.Id);
    QString where = QStringLiteral("C.AGENCY_ID=:CUR_AGENCY_ID");
    // A boss sees every client of the agency; the others their own (or their filial's) and the
    // ones shared with them.
    if (!user.IsBoss)
        where += QStringLiteral(" and (") +
                 (user.IsFilialBoss ? QStringLiteral("C.FILIAL_ID=") + QString::number(user.FilialId)
                                    : QStringLiteral("C.AGENT_ID=") + id) +
                 QStringLiteral(" OR aa.detail_id=") + id + u')';
    return QStringLiteral("SELECT C.* FROM V_CONTACT C LEFT JOIN OBJECT_DETAIL aa ON aa.data_class=11 AND "
                          "aa.object_id=c.id AND aa.type_id=1007 and aa.detail_id=:DBUSER_ID WHERE ") +
           where + QStringLiteral(" ORDER BY C.EDIT_DT DESC");
}

TfmChoiceContact::TfmChoiceContact(QWidget* owner)
    : TfmChoiceRecord(owner, DC_CONTACT, Select(), contactColumns(), QStringLiteral("Создать нового")) {
    setObjectName(QStringLiteral("fmChoiceContact"));
    setWindowTitle(QStringLiteral("Выбор клиента"));
    edName = AddFilterEdit("edName", QStringLiteral("Имя:"));
    edCompany = AddFilterEdit("edCompany", QStringLiteral("Организация:"));
    edPhone = AddFilterEdit("edPhone", QStringLiteral("Телефон:"));
    // The company and post texts come from the numbered columns chosen by COMPANY_DEFAULT_NUM; the
    // two phone columns are built from the row's phones.
    ViewData()->OnGetCellText = [](const TFieldRow& row, const QString& field, QString& text) {
        if (field == QLatin1String("COMPANY_STR"))
            text = GetNumberedField(row, QStringLiteral("COMPANY_DEFAULT_NUM"), QStringLiteral("COMPANY_"));
        else if (field == QLatin1String("COMPANY_POST_STR"))
            text = GetNumberedField(row, QStringLiteral("COMPANY_DEFAULT_NUM"), QStringLiteral("COMPANY_POST_"));
        else if (field == QLatin1String("PHONES_STR"))
            text = GetContactPhonesStr(row);
        else if (field == QLatin1String("PHONES_RAW_STR"))
            text = GetContactPhonesDigitsStr(row);
    };
    // In the client dialog a double click chooses the row, just like "ОК".
    connect(DataGrid, &QTreeView::doubleClicked, this, [this] { acChoiceExecute(); });
    resize(ScaleValue(680), ScaleValue(420));
}

void TfmChoiceContact::edNameChange() {
    // Each edit filters its own column: the name on NAME_AS, the company on COMPANY_STR, and the
    // phone, normalized, on PHONES_RAW_STR.
    ViewData()->FilterNodes({QStringLiteral("NAME_AS"), QStringLiteral("COMPANY_STR"), QStringLiteral("PHONES_RAW_STR")},
                            true, {edName->text(), edCompany->text(), NormalizePhone(edPhone->text())});
}

qint64 TfmChoiceContact::CreateNew() {
    // Id 0 opens the editor for a new client.
    return EditContactModal(this, 0);
}

// --- Companies --------------------------------------------------------------------------------

TfmChoiceCompany::TfmChoiceCompany(QWidget* owner)
    : TfmChoiceRecord(owner, DC_COMPANY,
                      QStringLiteral("SELECT * FROM Company WHERE AGENCY_ID=:CUR_AGENCY_ID ORDER BY EDIT_DT DESC"),
                      companyColumns(), QStringLiteral("Создать новую")) {
    setObjectName(QStringLiteral("fmChoiceCompany"));
    setWindowTitle(QStringLiteral("Выбор организации"));
    edSearch = AddFilterEdit("edSearch", QStringLiteral("Поиск:"));
    btEdit = AddButton("btEdit", QStringLiteral("Редактировать"));
    connect(btEdit, &QPushButton::clicked, this, &TfmChoiceCompany::acEditExecute);
    // In the company dialog a double click edits the company instead of choosing it; choosing goes
    // only through "ОК".
    connect(DataGrid, &QTreeView::doubleClicked, this, [this] { acEditExecute(); });
    resize(ScaleValue(640), ScaleValue(420));
}

void TfmChoiceCompany::edNameChange() {
    const QString text = edSearch->text();
    // One search text is matched against all three company names.
    ViewData()->FilterNodes({QStringLiteral("NAME_AS"), QStringLiteral("FULL_NAME"), QStringLiteral("NAME")}, false,
                            {text, text, text});
}

qint64 TfmChoiceCompany::CreateNew() {
    return EditCompanyModal(this, 0);
}

void TfmChoiceCompany::acEditExecute() {
    const qint64 id = ViewData()->GetFocusedId();
    if (id == 0)
        return;
    // A company the user edits only by taking it over opens in its card, whose "Редактировать" does.
    if (ObjectAllowDirectEdit(ViewData()->DataSet().transaction(), DC_COMPANY, CurrentUser().Id, id)) {
        if (EditCompanyModal(this, id) != 0)
            ViewData()->RefreshRecord(id, true);
    } else if (TFormManager* manager = TFormManager::instance()) {
        manager->OpenCard(this, DC_COMPANY, id);
    }
}

qint64 ChooseContact(QWidget* owner, const QString& caption, QString& name) {
    TfmChoiceContact dialog(owner);
    // The caller's caption replaces the title set by the constructor.
    dialog.setWindowTitle(caption);
    dialog.exec();
    // The name and id are read after exec however the dialog was closed.
    name = dialog.ChosenName();
    return dialog.ChosenId();
}

qint64 ChooseCompany(QWidget* owner, const QString& caption, QString& name) {
    TfmChoiceCompany dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.exec();
    name = dialog.ChosenName();
    return dialog.ChosenId();
}
