/*
 * Manages the Excel export templates: a combo of templates, the list of the chosen template's
 * sheets, and the fields and blocks of the open sheet. The template, sheet and block lists work
 * over the data module's update transaction. The open sheet's record is edited in a transaction of
 * its own, which is written and committed only by SaveSheet. Control goes LoadTemplates →
 * SelectTemplate → section load → SheetChanged → OpenSheetRecord and LoadBlocks. m_syncing keeps
 * the trees' current-row handlers quiet while models are rebuilt. Block and column editing first
 * save the sheet. On close, any change leads to an offer to upload the data.
 */
#include "exchange/template/ViewExcelTemplates.h"

#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "core/data/ReferenceStrings.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/MainServices.h"
#include "core/ui/MessageDialog.h"
#include "exchange/template/EditDataExcel.h"
#include "exchange/template/EditExcelBlock.h"
#include "exchange/template/ExcelColumnsForm.h"
#include "exchange/template/ExcelTemplateServices.h"
#include "exchange/template/ExcelTemplateTrees.h"
#include "exchange/template/TemplateWidgets.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "framework/choice/DefaultStringEdit.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/DVControl.h"
#include "framework/edit/EditDataSet.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Excel refuses them in a sheet's name.
const QString kForbidden = QStringLiteral("\\/:?*[]");

bool hasForbidden(const QString& text) {
    // True when any character of the text is forbidden. For example, "a/b" is true, and an empty
    // text is false.
    for (const QChar c : text)
        if (kForbidden.contains(c))
            return true;
    return false;
}

QComboBox* comboBox(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // The width is kept to 16 characters whatever the items are, so long names do not widen the
    // window.
    c->setMinimumContentsLength(16);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

QAction* action(QToolBar* bar, const char* name, const QString& text, const char* icon) {
    QAction* a = bar->addAction(QIcon::fromTheme(QLatin1String(icon)), text);
    a->setObjectName(QLatin1String(name));
    return a;
}

QToolBar* toolBar(QWidget* parent, const char* name) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

// A toolbar shows all of its commands: none goes behind the extension arrow.
void keepWhole(QToolBar* bar) {
    // The minimum width is the width the toolbar needs with all its actions, so the layout cannot
    // squeeze it narrower.
    bar->setMinimumWidth(bar->sizeHint().width());
}

bool question(QWidget* owner, const QString& text) {
    // Any answer other than No counts as consent.
    return ShowSystemMessageBox(owner, text, QStringLiteral("Удалить?"), MsgIcon::Question,
                                QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

void error(QWidget* owner, const QString& text) {
    ShowSystemMessageBox(owner, text, QStringLiteral("Ошибка"), MsgIcon::Error);
}

} // namespace

TfmViewExcelTemplates::TfmViewExcelTemplates(QWidget* owner) : TParentedForm(owner) {
    setObjectName(QStringLiteral("fmViewExcelTemplates"));
    setProperty("HelpContext", 203);
    setWindowTitle(QStringLiteral("Шаблоны выгрузки данных в Excel"));
    TDM* dm = TDM::instance();
    // This transaction carries only the open sheet's record. The lists and their models use the
    // data module's update transaction.
    m_transaction = std::make_unique<fb::Transaction>(dm->Database);
    m_templates = std::make_unique<TExcelTemplates>(dm->DBUpdateTransaction);
    m_sections = std::make_unique<TExcelSections>(dm->DBUpdateTransaction);
    m_blocks = std::make_unique<TExcelBlocks>(dm->DBUpdateTransaction);

    // The template and its commands.
    auto* gbTemplate = new QGroupBox(QStringLiteral("Шаблон"), this);
    gbTemplate->setObjectName(QStringLiteral("gbTemplate"));
    cbTemplates = comboBox(gbTemplate, "cbTemplates");
    // The template combo is wider than the default set by comboBox.
    cbTemplates->setMinimumContentsLength(24);
    btRename = TemplateButton(gbTemplate, "btRename", QStringLiteral("Переименовать"));
    btAddTemplate = TemplateButton(gbTemplate, "btAddTemplate", QStringLiteral("Добавить новый"));
    btCloneTemplate = TemplateButton(gbTemplate, "btCloneTemplate", QStringLiteral("Клонировать"));
    btDeleteTemplate = TemplateButton(gbTemplate, "btDeleteTemplate", QStringLiteral("Удалить"));
    btObjects = TemplateButton(gbTemplate, "btObjects", QStringLiteral("Список объектов"));
    cbAutoChoice = new QCheckBox(QStringLiteral("Автоматически отмечать объекты для выгрузки в этот шаблон"), gbTemplate);
    cbAutoChoice->setObjectName(QStringLiteral("cbAutoChoice"));
    auto* templateLayout = new QGridLayout(gbTemplate);
    auto* templateLine = new QHBoxLayout;
    templateLine->addWidget(cbTemplates, 1);
    for (QPushButton* b : {btRename, btAddTemplate, btCloneTemplate, btDeleteTemplate, btObjects})
        templateLine->addWidget(b);
    templateLayout->addLayout(templateLine, 0, 0);
    templateLayout->addWidget(cbAutoChoice, 1, 0);

    // The sheets.
    tbSections = toolBar(this, "tbSections");
    acNewSection = action(tbSections, "acNewSection", QStringLiteral("Новый лист"), "document-new");
    acCloneSection = action(tbSections, "acCloneSection", QStringLiteral("Клонировать"), "edit-copy");
    acDeleteSection = action(tbSections, "acDeleteSection", QStringLiteral("Удалить"), "edit-delete");
    acSectionUp = action(tbSections, "acSectionUp", QStringLiteral("Вверх"), "go-up");
    acSectionDown = action(tbSections, "acSectionDown", QStringLiteral("Вниз"), "go-down");
    keepWhole(tbSections);
    tvSections = new QTreeView(this);
    tvSections->setObjectName(QStringLiteral("tvSections"));
    tvSections->setRootIsDecorated(false);
    tvSections->setUniformRowHeights(true);
    tvSections->setItemsExpandable(false);
    m_sectionModel = new TExcelSectionModel(*m_sections, this);
    tvSections->setModel(m_sectionModel);
    auto* left = new QVBoxLayout;
    left->addWidget(tbSections);
    left->addWidget(tvSections, 1);

    // The open sheet.
    laName = TemplateLabel(this, "laName", QStringLiteral("Название листа:"));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    // Excel sheet names are limited to 31 characters. Together with kForbidden, this keeps names
    // Excel accepts.
    edName->setMaxLength(31);
    laName->setBuddy(edName);
    laKind = TemplateLabel(this, "laKind", QStringLiteral("Тип недвижимости:"));
    cbKind = comboBox(this, "cbKind");
    laRegion = TemplateLabel(this, "laRegion", QStringLiteral("Регион:"));
    cbRegion = comboBox(this, "cbRegion");
    laCity = TemplateLabel(this, "laCity", QStringLiteral("Город:"));
    cbCity = comboBox(this, "cbCity");
    btColumns = TemplateButton(this, "btColumns", QStringLiteral("Настройка колонок"));
    btSave = TemplateButton(this, "btSave", QStringLiteral("Сохранить"));
    auto* fields = new QGridLayout;
    fields->addWidget(laName, 0, 0);
    fields->addWidget(edName, 0, 1);
    fields->addWidget(laKind, 1, 0);
    fields->addWidget(cbKind, 1, 1);
    fields->addWidget(laRegion, 2, 0);
    fields->addWidget(cbRegion, 2, 1);
    fields->addWidget(laCity, 3, 0);
    fields->addWidget(cbCity, 3, 1);
    fields->setColumnStretch(1, 1);
    auto* sheetButtons = new QHBoxLayout;
    sheetButtons->addWidget(btColumns);
    sheetButtons->addWidget(btSave, 1);
    fields->addLayout(sheetButtons, 4, 0, 1, 2);

    // The blocks of the open sheet.
    tbBlocks = toolBar(this, "tbBlocks");
    acAddBlock = action(tbBlocks, "acAddBlock", QStringLiteral("Добавить блок"), "list-add");
    acAddTextBlock = action(tbBlocks, "acAddTextBlock", QStringLiteral("Добавить текстовый блок"), "insert-text");
    acDeleteBlock = action(tbBlocks, "acDeleteBlock", QStringLiteral("Удалить"), "edit-delete");
    acBlockUp = action(tbBlocks, "acBlockUp", QStringLiteral("Вверх"), "go-up");
    acBlockDown = action(tbBlocks, "acBlockDown", QStringLiteral("Вниз"), "go-down");
    keepWhole(tbBlocks);
    acEditBlock = new QAction(QStringLiteral("Редактировать"), this);
    acEditBlock->setObjectName(QStringLiteral("acEditBlock"));
    tvBlocks = new QTreeView(this);
    tvBlocks->setObjectName(QStringLiteral("tvBlocks"));
    tvBlocks->setRootIsDecorated(false);
    tvBlocks->setItemsExpandable(false);
    tvBlocks->setUniformRowHeights(false);
    tvBlocks->setWordWrap(true);
    // Double click opens the block editor through EditBlock instead of expanding a row.
    tvBlocks->setExpandsOnDoubleClick(false);
    tvBlocks->addAction(acEditBlock);
    // Right-clicking a block offers acEditBlock as a context menu.
    tvBlocks->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_blockModel = new TExcelBlockModel(*m_blocks, this);
    tvBlocks->setModel(m_blockModel);
    m_blockDelegate = new TExcelBlockDelegate(tvBlocks);
    tvBlocks->setItemDelegate(m_blockDelegate);
    tvBlocks->header()->setStretchLastSection(true);
    // The number column stays narrow, and the last column takes the rest of the width.
    tvBlocks->header()->resizeSection(0, ScaleValue(40));
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(tbBlocks);
    right->addWidget(tvBlocks, 1);

    auto* panes = new QHBoxLayout;
    // The sheet list gets two parts of the width and the open sheet three.
    panes->addLayout(left, 2);
    panes->addLayout(right, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbTemplate);
    layout->addLayout(panes, 1);

    // The bindings of the sheet record take these events over and run them after their own.
    SetControlHandler(cbRegion, TControlEventKind::Change, [this](QObject*) { RegionChanged(); });
    SetControlHandler(edName, TControlEventKind::Change, [this](QObject*) { NameChanged(); });
    // Key presses in the name box pass through eventFilter, which drops forbidden characters.
    edName->installEventFilter(this);

    // activated fires only for the user's choice, not for setCurrentIndex. An empty wanted name
    // keeps the index the user picked.
    connect(cbTemplates, &QComboBox::activated, this, [this] { SelectTemplate(); });
    connect(btRename, &QPushButton::clicked, this, &TfmViewExcelTemplates::RenameTemplate);
    connect(btAddTemplate, &QPushButton::clicked, this, &TfmViewExcelTemplates::AddTemplate);
    connect(btCloneTemplate, &QPushButton::clicked, this, &TfmViewExcelTemplates::CloneTemplate);
    connect(btDeleteTemplate, &QPushButton::clicked, this, &TfmViewExcelTemplates::DeleteTemplate);
    connect(btObjects, &QPushButton::clicked, this, &TfmViewExcelTemplates::ShowPublishManager);
    connect(cbAutoChoice, &QCheckBox::clicked, this, &TfmViewExcelTemplates::AutoChoiceClicked);
    connect(acNewSection, &QAction::triggered, this, &TfmViewExcelTemplates::NewSheet);
    connect(acCloneSection, &QAction::triggered, this, &TfmViewExcelTemplates::CloneSheet);
    connect(acDeleteSection, &QAction::triggered, this, &TfmViewExcelTemplates::DeleteSheet);
    connect(acSectionUp, &QAction::triggered, this, [this] { MoveSheet(-1); });
    connect(acSectionDown, &QAction::triggered, this, [this] { MoveSheet(1); });
    connect(btSave, &QPushButton::clicked, this, &TfmViewExcelTemplates::SaveSheet);
    connect(btColumns, &QPushButton::clicked, this, &TfmViewExcelTemplates::EditColumns);
    connect(acAddBlock, &QAction::triggered, this, [this] { AddBlock(1); });
    connect(acAddTextBlock, &QAction::triggered, this, [this] { AddBlock(2); });
    connect(acEditBlock, &QAction::triggered, this, &TfmViewExcelTemplates::EditBlock);
    connect(tvBlocks, &QTreeView::doubleClicked, this, &TfmViewExcelTemplates::EditBlock);
    connect(acDeleteBlock, &QAction::triggered, this, &TfmViewExcelTemplates::DeleteBlock);
    connect(acBlockUp, &QAction::triggered, this, [this] { MoveBlock(-1); });
    connect(acBlockDown, &QAction::triggered, this, [this] { MoveBlock(1); });
    connect(tvSections->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing)
                    return;
                // Selecting a sheet in the tree makes it the list's current one and opens it.
                // During m_syncing the list already holds the right index.
                m_sections->CurrentIndex = current.isValid() ? current.row() : -1;
                SheetChanged();
            });
    connect(tvBlocks->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_syncing)
                    m_blocks->CurrentIndex = current.isValid() ? current.row() : -1;
            });

    resize(QSize(ScaleValue(792), ScaleValue(569)).expandedTo(sizeHint()));
    // An empty name selects the first template, if there is one.
    LoadTemplates(QString());
}

TfmViewExcelTemplates::~TfmViewExcelTemplates() {
    // Drops the sheet editor and rolls back its transaction while the widgets and lists are still
    // alive.
    CloseSheetRecord();
    // The views go before the models they show.
    delete tvSections;
    delete tvBlocks;
}

bool TfmViewExcelTemplates::IsAuthor() const {
    // False when no template is selected.
    return m_template && m_template->AgentId == CurrentUser().Id;
}

bool TfmViewExcelTemplates::SheetFieldsEnabled() const {
    // The sheet is editable only in the user's own template, and only while a sheet record is open
    // and loaded.
    return IsAuthor() && m_edit && !m_edit->Failed;
}

int TfmViewExcelTemplates::SelectedIndex() const {
    return cbTemplates->currentIndex();
}

qint64 TfmViewExcelTemplates::OpenSheetId() const {
    // 0 when no sheet record is open.
    return m_edit ? m_edit->RecordId : 0;
}

bool TfmViewExcelTemplates::NameListed(const QString& name) const {
    // The comparison ignores case, so "Abc" and "abc" count as the same template name.
    for (const QString& n : m_names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// --- templates

void TfmViewExcelTemplates::LoadTemplates(const QString& wanted) {
    m_templates->Load();
    // On failure the combo keeps its old items and nothing is reselected.
    if (m_templates->Failed) {
        ShowErrorMessage(this);
        return;
    }
    m_names.clear();
    for (int i = 0; i < m_templates->Count(); ++i)
        m_names << m_templates->GetItem(i)->Name;
    {
        // Refilling without signals fires no activated. An index of -1 leaves the choice to
        // SelectTemplate.
        const QSignalBlocker quiet(cbTemplates);
        cbTemplates->clear();
        cbTemplates->addItems(m_names);
        cbTemplates->setCurrentIndex(-1);
    }
    SelectTemplate(wanted);
}

void TfmViewExcelTemplates::SelectTemplate(const QString& wanted) {
    // The box's click is not the user's while a template is chosen.
    const QSignalBlocker quietBox(cbAutoChoice);
    if (cbTemplates->count() > 0) {
        // The current index is kept unless a name matches wanted, where the last match wins. It
        // falls back to the first item. For example, with names "A" and "B", wanted "b" gives 1,
        // and an unknown name with index -1 gives 0.
        int index = cbTemplates->currentIndex();
        if (!wanted.isEmpty())
            for (int i = 0; i < m_names.size(); ++i)
                if (m_names[i].compare(wanted, Qt::CaseInsensitive) == 0)
                    index = i;
        if (index < 0)
            index = 0;
        const QSignalBlocker quiet(cbTemplates);
        cbTemplates->setCurrentIndex(index);
    }
    // The old sheet is closed before m_template and the sections change under it.
    CloseSheetRecord();
    const int selected = SelectedIndex();
    m_template = selected < 0 ? nullptr : m_templates->GetItem(selected);
    // The model reset can move the tree's current row. m_syncing keeps that from opening a sheet
    // midway, and SheetChanged runs once at the end instead.
    m_syncing = true;
    m_sectionModel->BeginChange();
    m_sections->Load(m_template ? m_template->Id : 0);
    m_sectionModel->EndChange();
    m_syncing = false;
    if (m_sections->Failed)
        ShowErrorMessage(this);
    // Set while the box's signals are blocked, so AutoChoiceClicked does not run.
    cbAutoChoice->setChecked(m_template && m_template->AutoChoice);
    UpdateEnabling();
    SheetChanged();
}

void TfmViewExcelTemplates::UpdateEnabling() {
    const bool selected = m_template != nullptr;
    const bool author = IsAuthor();
    btRename->setEnabled(author);
    btDeleteTemplate->setEnabled(author);
    cbAutoChoice->setEnabled(author);
    // Cloning, listing objects and adding work for any user. Renaming, deleting and the auto box
    // need the author.
    btCloneTemplate->setEnabled(selected);
    btObjects->setEnabled(selected);
    btAddTemplate->setEnabled(true);
    tvSections->setEnabled(selected);
    for (QAction* a : {acNewSection, acCloneSection, acDeleteSection, acSectionUp, acSectionDown})
        a->setEnabled(selected && author);
    const bool fields = SheetFieldsEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{laName, edName, laRegion, cbRegion, laCity, cbCity, btSave, btColumns, tvBlocks})
        w->setEnabled(fields);
    // m_edit is non-null here whenever fields is true, because SheetFieldsEnabled requires it. The
    // estate kind can be set only on a sheet not yet saved.
    laKind->setEnabled(fields && m_edit->IsNew);
    cbKind->setEnabled(fields && m_edit->IsNew);
    for (QAction* a : {acAddBlock, acAddTextBlock, acDeleteBlock, acBlockUp, acBlockDown, acEditBlock})
        a->setEnabled(fields);
}

bool TfmViewExcelTemplates::AskTemplate(QString& name, bool* autoChoice) {
    // The name field always comes first. The auto-choice box is added only when a place for it is
    // given; rename passes none.
    QList<quint8> kinds{dfkEdit};
    QStringList captions{QStringLiteral("Наименование")};
    QStringList values{name};
    if (autoChoice) {
        kinds << dfkCheckBox;
        captions << QStringLiteral("Автоматически отмечать объекты для выгрузки в этот шаблон");
        // The check box's value travels as "1" or "0", and the same text is read back at the end.
        values << QString::fromLatin1(*autoChoice ? "1" : "0");
    }
    const TDefaultValidate validate = [](TfmDefaultStringEdit* dialog, TDefaultFieldList& fields) {
        // A blank name keeps the dialog open with an error.
        if (!fields.GetItem(0)->GetValue().trimmed().isEmpty())
            return true;
        error(dialog, QStringLiteral("Необходимо ввести поле 'Наименование'"));
        return false;
    };
    const TDefaultFill fill = [](TDefaultFieldList& fields) {
        // Template names are limited to 100 characters in the edit box.
        if (auto* edit = qobject_cast<QLineEdit*>(fields.GetItem(0)->Control()))
            edit->setMaxLength(100);
    };
    // After a duplicate name the dialog opens again, holding what was entered. The template's own
    // current name counts as taken too.
    for (;;) {
        if (!AskFieldValues(this, QStringLiteral("Шаблон"), QString(), validate, fill, {}, kinds, values, captions))
            return false;
        const QString entered = values[0].trimmed();
        if (NameListed(entered)) {
            error(this, QStringLiteral("Шаблон с таким наименованием уже существует, введите другое наименование!"));
            continue;
        }
        name = entered;
        if (autoChoice)
            *autoChoice = values[1] == u"1";
        return true;
    }
}

void TfmViewExcelTemplates::AddTemplate() {
    QString name = QStringLiteral("Новый шаблон");
    // The first free name among "Новый шаблон", "Новый шаблон 2", "Новый шаблон 3" and so on.
    for (int n = 2; NameListed(name); ++n)
        name = QStringLiteral("Новый шаблон %1").arg(n);
    // A new template starts with auto-choice on.
    bool autoChoice = true;
    if (!AskTemplate(name, &autoChoice))
        return;
    m_templates->Add(name, autoChoice);
    if (m_templates->Failed) {
        ShowErrorMessage(this);
        return;
    }
    // m_changed makes closing offer the upload.
    m_changed = true;
    // Reloading selects the new template by its name.
    LoadTemplates(name);
}

void TfmViewExcelTemplates::CloneTemplate() {
    const int index = SelectedIndex();
    if (!m_template || index < 0)
        return;
    QString name = QStringLiteral("Новый шаблон");
    for (int n = 2; NameListed(name); ++n)
        name = QStringLiteral("Новый шаблон %1").arg(n);
    bool autoChoice = true;
    if (!AskTemplate(name, &autoChoice))
        return;
    // The selected template is the source; the copy gets the entered name and flag.
    m_templates->Clone(index, name, autoChoice);
    if (m_templates->Failed) {
        ShowErrorMessage(this);
        return;
    }
    LoadTemplates(name);
}

void TfmViewExcelTemplates::DeleteTemplate() {
    const int index = SelectedIndex();
    if (!m_template || index < 0)
        return;
    if (!IsAuthor()) {
        error(this, QStringLiteral("Нельзя удалять шаблон другого пользователя"));
        return;
    }
    // Nothing is deleted unless the user confirms.
    if (!question(this, QStringLiteral("Вы действительно хотите удалить шаблон '") + m_template->Name + u'\''))
        return;
    m_templates->Delete(index);
    if (m_templates->Failed) {
        ShowErrorMessage(this);
        return;
    }
    // After deletion the first template is selected.
    LoadTemplates(QString());
}

void TfmViewExcelTemplates::RenameTemplate() {
    const int index = SelectedIndex();
    if (!m_template || index < 0)
        return;
    if (!IsAuthor()) {
        error(this, QStringLiteral("Нельзя переименовывать шаблон другого пользователя"));
        return;
    }
    QString name = m_template->Name;
    if (!AskTemplate(name, nullptr))
        return;
    m_templates->Rename(index, name);
    if (m_templates->Failed) {
        ShowErrorMessage(this);
        return;
    }
    // The list is reloaded, with the renamed template selected.
    LoadTemplates(name);
}

void TfmViewExcelTemplates::AutoChoiceClicked() {
    const int index = SelectedIndex();
    if (!m_template || index < 0)
        return;
    // The box already shows the click, so the wanted value is read from it.
    const bool wanted = cbAutoChoice->isChecked();
    if (!IsAuthor()) {
        error(this, QStringLiteral("Нельзя изменять шаблон другого пользователя"));
    } else {
        m_templates->SetAutoChoice(index, wanted);
        if (m_templates->Failed)
            ShowErrorMessage(this);
    }
    const QSignalBlocker quiet(cbAutoChoice);
    // The box always ends on the stored flag, so a refused or failed change springs back.
    cbAutoChoice->setChecked(m_template->AutoChoice);
}

void TfmViewExcelTemplates::ShowPublishManager() {
    // The manager is an optional service; without it the button does nothing.
    if (MainServices().ShowPublishManager)
        MainServices().ShowPublishManager(this);
}

// --- the sheet record

void TfmViewExcelTemplates::SheetChanged() {
    CloseSheetRecord();
    // With a current sheet, its record and blocks are opened. Without one, the fields are disabled
    // and the block list is emptied.
    if (const TExcelSection* s = m_sections->Current()) {
        OpenSheetRecord(s->Id);
        LoadBlocks(s->Id);
    } else {
        UpdateEnabling();
        // Quiet so clearing blocks does not reset the block list's current index through the tree.
        m_syncing = true;
        m_blockModel->BeginChange();
        m_blocks->Clear();
        m_blockModel->EndChange();
        m_syncing = false;
    }
}

void TfmViewExcelTemplates::CloseSheetRecord() {
    // Destroyed in this order because the editor works on the record and the record on the query.
    m_edit.reset();
    m_record.reset();
    m_query.reset();
    try {
        // Rolling back discards whatever the sheet editor wrote but did not save. A failure here
        // is only logged.
        if (m_transaction && m_transaction->isActive())
            m_transaction->rollback();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    // Cleared without signals, so the name and region handlers do not run on an empty sheet.
    const QSignalBlocker quietName(edName);
    edName->clear();
    for (QComboBox* box : {cbKind, cbRegion, cbCity}) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(-1);
    }
}

void TfmViewExcelTemplates::OpenSheetRecord(qint64 id) {
    CloseSheetRecord();
    try {
        // The record edits the EXCEL_SECTION row keyed on ID, read through this query.
        m_query = std::make_unique<fb::DataSet>(*m_transaction, QStringLiteral("SELECT * FROM EXCEL_SECTION WHERE ID=:ID"));
        m_record = std::make_unique<TEditDataSet>(*m_query, *m_transaction, QStringLiteral("EXCEL_SECTION"),
                                                  QStringList{QStringLiteral("ID")});
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        // On failure nothing stays open, and UpdateEnabling then disables the sheet's fields.
        m_record.reset();
        m_query.reset();
        UpdateEnabling();
        ShowErrorMessage(this);
        return;
    }
    // id 0 opens a new sheet, as NewSheet does.
    m_edit = std::make_unique<TEditDataExcel>(this, *m_record, ::DataClass(0), 0, id);
    // Nothing is written while the sheet is open: "Сохранить" writes and commits it.
    m_edit->OwnTransaction = false;
    m_edit->OnAfterLoad = [this] { return AfterSheetLoad(); };
    m_edit->OnIsModified = [] { return false; };
    m_edit->OnNewRecord = [this](bool) {
        try {
            // A new sheet gets its id from NewExcelId; 0 refuses the new record. It is tied to the
            // template of the loaded sections.
            const qint64 newId = m_edit->NewExcelId();
            if (newId == 0)
                return false;
            m_record->Set(QStringLiteral("ID"), newId);
            m_record->Set(QStringLiteral("TEMPLATE_ID"), m_sections->TemplateId());
            return true;
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            return false;
        }
    };
    m_edit->OnBeforePost = [this] {
        try {
            m_record->Set(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            // A sheet of a city takes only that city's objects: conditions on the city are void.
            if (m_record->Int(QStringLiteral("CITY_ID")) != 0)
                return DeleteSectionBlockParams(*m_transaction, QStringLiteral("CITY_ID"),
                                                m_record->Int(QStringLiteral("ID")));
            return true;
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            return false;
        }
    };
    // Name, kind and region are required. The city is optional, and its list is filled per region.
    m_edit->AddField(edName, QStringLiteral("NAME"), laName->text(), {}, false, dcfRequired);
    m_edit->AddField(cbKind, QStringLiteral("DATA_CLASS"), laKind->text(), TReferenceStrings::FillEstateKinds, false,
                     dcfRequired);
    m_edit->AddField(cbRegion, QStringLiteral("REGION_ID"), laRegion->text(), TReferenceStrings::FillRegions, false,
                     dcfRequired);
    m_edit->AddField(cbCity, QStringLiteral("CITY_ID"), laCity->text(), TReferenceStrings::FillCities);
    m_edit->Open();
    // The 31-character limit is set again once the fields are bound.
    edName->setMaxLength(31);
    UpdateEnabling();
    if (m_edit->Failed)
        ShowErrorMessage(this);
}

bool TfmViewExcelTemplates::AfterSheetLoad() {
    try {
        TDVControl* region = m_edit->FindByControl(cbRegion);
        TDVControl* city = m_edit->FindByControl(cbCity);
        if (m_edit->IsNew)
            region->SetId(UserSettings().RegionId);
        // The city list is refilled for the region before the city is set, so the city id is among
        // its entries.
        city->RefillLookup(int(region->GetId()), 0);
        if (m_edit->IsNew)
            city->SetId(UserSettings().CityId);
        else
            city->InternalSetId(m_record->IsEmpty() ? 0 : m_record->Int(QStringLiteral("CITY_ID")));
        // The place the sheet is for: the city if set, else the region. For example, city 0 in
        // region 77 gives 77. Block and column editors get it, and SaveSheet compares with it.
        m_location = city->GetId() != 0 ? int(city->GetId()) : int(region->GetId());
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

void TfmViewExcelTemplates::RegionChanged() {
    if (!m_edit)
        return;
    // A new region refills the city list with that region's cities.
    if (TDVControl* city = m_edit->FindByControl(cbCity))
        city->RefillLookup(int(m_edit->GetComboId(cbRegion)), 0);
}

bool TfmViewExcelTemplates::eventFilter(QObject* watched, QEvent* event) {
    // The characters a sheet's name may not hold are not taken when typed.
    if (watched == edName && event->type() == QEvent::KeyPress &&
        hasForbidden(static_cast<QKeyEvent*>(event)->text()))
        return true;
    return TParentedForm::eventFilter(watched, event);
}

void TfmViewExcelTemplates::NameChanged() {
    // A pasted or dropped text loses them.
    if (m_cleaningName || !hasForbidden(edName->text()))
        return;
    m_cleaningName = true;
    QString text = edName->text();
    int cursor = edName->cursorPosition();
    // Removing from the end keeps the unvisited indices in place. Each removal before the cursor
    // moves the cursor back. For example, "a/b" with the cursor at 3 becomes "ab" with the cursor
    // at 2.
    for (int i = text.size() - 1; i >= 0; --i)
        if (kForbidden.contains(text[i])) {
            text.remove(i, 1);
            if (i < cursor)
                --cursor;
        }
    edName->setText(text);
    edName->setCursorPosition(cursor);
    m_cleaningName = false;
}

void TfmViewExcelTemplates::SaveSheet() {
    // m_saved stays false unless this save ends well; SavedForBlocks reads it.
    m_saved = false;
    if (!m_edit)
        return;
    const bool wasNew = m_edit->IsNew;
    // An unmodified sheet counts as saved, and nothing is written or committed.
    if (!m_edit->GetModified()) {
        m_saved = true;
        return;
    }
    const QString name = edName->text();
    TDM* dm = TDM::instance();
    // Names must be unique within the template. The sheet's own record is left out of the check.
    if (dm->ExcelSectionNameExists(*m_transaction, name, m_edit->RecordId, m_sections->TemplateId())) {
        ShowSystemMessageBox(this,
                             QStringLiteral("Лист с именем '") + name +
                                 QStringLiteral("' уже есть в текущем шаблоне!\r\nВведите пожалуйста другое имя."),
                             QStringLiteral("Информация"), MsgIcon::Information);
        edName->setFocus();
        return;
    }
    // Read before saving, to build the place the sheet is now for.
    const int regionId = int(m_edit->GetComboId(cbRegion));
    const int cityId = int(m_edit->GetComboId(cbCity));
    m_saved = m_edit->Save();
    if (!m_saved) {
        // Whatever the failed save wrote goes: no lock stays on the sheet or its blocks.
        try {
            if (m_transaction->isActive())
                m_transaction->rollback();
        } catch (const std::exception& e) {
            WriteErrorLog(e);
        }
        if (m_edit->Failed)
            ShowErrorMessage(this);
        return;
    }
    // Read before the commit. A new sheet got its id by the save.
    const qint64 id = m_edit->RecordId;
    try {
        m_transaction->commit();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        m_saved = false;
        ShowErrorMessage(this);
        return;
    }
    const int location = cityId != 0 ? cityId : regionId;
    // Only an existing sheet that moved to another place is warned about. For example, m_location
    // was city 5 and is now region 77 without a city, so the warning names the region.
    if (!wasNew && location != m_location) {
        const QString where = cityId == 0
                                  ? QStringLiteral("Для региона '") + GetRefName(0, RefKind::Regions, regionId)
                                  : QStringLiteral("Для города '") + GetRefName(0, RefKind::Cities, cityId);
        ShowSystemMessageBox(this,
                             where + QStringLiteral("' не настроены сокращения значений некоторых полей.\r\n") +
                                 QStringLiteral("Настройте колонки и списки сокращений в них, соответствующие данному ") +
                                 (cityId == 0 ? QStringLiteral("региону.") : QStringLiteral("городу.")),
                             QStringLiteral("Внимание"), MsgIcon::Warning);
    }
    m_changed = true;
    // The record is reopened after the commit. The sections are reloaded on this id and the blocks
    // are reloaded too, which for a just-saved new sheet means loading its blocks.
    OpenSheetRecord(id);
    ReloadSections(id);
    ReloadBlocks(0);
}

// --- sheets

namespace {

// One change of the sheet or block list: the model is told around it, the tree's current row follows
// the list's current item without the tree's own change handlers running, and a failure is shown.
// True when the change went through.
template <class List, class Model, class Change>
bool RunListChange(QWidget* owner, bool& syncing, List& list, Model* model, QTreeView* view, int column,
                   Change&& change) {
    // While the model is reset and the view follows, the trees' row handlers are off, so they do
    // not overwrite CurrentIndex or reopen a sheet.
    syncing = true;
    model->BeginChange();
    change();
    model->EndChange();
    if (list.CurrentIndex >= 0)
        view->setCurrentIndex(model->index(list.CurrentIndex, column));
    syncing = false;
    if (list.Failed) {
        ShowErrorMessage(owner);
        return false;
    }
    return true;
}

} // namespace

bool TfmViewExcelTemplates::ChangeSections(const std::function<void()>& change) {
    return RunListChange(this, m_syncing, *m_sections, m_sectionModel, tvSections, 0, change);
}

bool TfmViewExcelTemplates::ChangeBlocks(const std::function<void()>& change) {
    return RunListChange(this, m_syncing, *m_blocks, m_blockModel, tvBlocks, 1, change);
}

void TfmViewExcelTemplates::ReloadSections(qint64 id) {
    ChangeSections([&] { m_sections->Reload(id); });
}

void TfmViewExcelTemplates::FocusSection(int row) {
    // Rows outside the model are ignored, for example -1 on an empty list.
    if (row < 0 || row >= m_sectionModel->rowCount())
        return;
    // The tree's own change opens the sheet.
    tvSections->setCurrentIndex(m_sectionModel->index(row, 0));
}

void TfmViewExcelTemplates::NewSheet() {
    CloseSheetRecord();
    // The tree is cleared quietly, so no sheet opens before the new record.
    m_syncing = true;
    m_sections->CurrentIndex = -1;
    tvSections->setCurrentIndex(QModelIndex());
    m_syncing = false;
    OpenSheetRecord(0);
    // The block list is loaded for section 0, so a new sheet shows no blocks.
    LoadBlocks(0);
    // The name is prefilled only when the new record opened.
    if (!m_edit || m_edit->Failed)
        return;
    edName->setText(QStringLiteral("Новый лист"));
    edName->selectAll();
    edName->setFocus();
}

void TfmViewExcelTemplates::CloneSheet() {
    if (!m_sections->Current())
        return;
    m_sections->CloneCurrent();
    if (m_sections->Failed) {
        ShowErrorMessage(this);
        return;
    }
    m_changed = true;
    ReloadSections(0);
    // The last row is focused, and the tree's own row change opens it.
    FocusSection(m_sections->Count() - 1);
    if (m_edit && !m_edit->Failed) {
        edName->selectAll();
        edName->setFocus();
    }
}

void TfmViewExcelTemplates::DeleteSheet() {
    const TExcelSection* s = m_sections->Current();
    if (!s)
        return;
    if (!question(this, QStringLiteral("Вы действительно хотите удалить лист '") + s->Name + u'\''))
        return;
    // The sheet's record is closed before its row is deleted.
    CloseSheetRecord();
    if (ChangeSections([&] { m_sections->DeleteCurrent(); }))
        m_changed = true;
    // Opens whatever sheet is current after the deletion, or clears the fields.
    SheetChanged();
}

void TfmViewExcelTemplates::MoveSheet(int delta) {
    const int before = m_sections->CurrentIndex;
    if (before < 0)
        return;
    // m_changed is set only when the sheet really moved. Moving the first one up leaves its index
    // as it was.
    if (ChangeSections([&] { m_sections->Move(delta); }) && m_sections->CurrentIndex != before)
        m_changed = true;
}

// --- blocks

void TfmViewExcelTemplates::LoadBlocks(qint64 sectionId) {
    // Quiet so the block tree's current row does not write back while the list is rebuilt.
    m_syncing = true;
    m_blockModel->BeginChange();
    m_blocks->Load(sectionId);
    m_blockModel->EndChange();
    m_syncing = false;
    if (m_blocks->Failed)
        ShowErrorMessage(this);
}

void TfmViewExcelTemplates::ReloadBlocks(qint64 id) {
    ChangeBlocks([&] {
        // The loaded blocks belong to another sheet than the open one.
        if (m_blocks->SectionId() != OpenSheetId()) {
            // A new sheet got its id by the save: its blocks are those of that id.
            m_blocks->Load(OpenSheetId());
            for (int i = 0; i < m_blocks->Count(); ++i)
                if (m_blocks->GetItem(i)->Id == id)
                    m_blocks->CurrentIndex = i;
        } else {
            // The same sheet: reload, with id as the block to make current. 0 is passed after an
            // edit.
            m_blocks->Reload(id);
        }
    });
}

bool TfmViewExcelTemplates::SavedForBlocks() {
    // Blocks and columns need the sheet stored. A failed or refused save stops them.
    SaveSheet();
    return m_edit && !m_edit->Failed && m_saved;
}

void TfmViewExcelTemplates::AddBlock(int blockType) {
    if (!SavedForBlocks())
        return;
    qint64 id = 0;
    // The editor gets id 0 for a new block. A returned id becomes the current block after the
    // reload.
    if (!ShowBlockEditor(this, id, blockType, m_location, OpenSheetId()))
        return;
    m_changed = true;
    ReloadBlocks(id);
}

void TfmViewExcelTemplates::EditBlock() {
    // A double click reaches here without the action, so its enabled state is checked. Current is
    // read again after saving, since the save reloads the blocks.
    if (!acEditBlock->isEnabled() || !m_blocks->Current() || !SavedForBlocks())
        return;
    const TExcelBlock* b = m_blocks->Current();
    if (!b)
        return;
    qint64 id = b->Id;
    if (!ShowBlockEditor(this, id, b->BlockType, m_location, OpenSheetId()))
        return;
    m_changed = true;
    ReloadBlocks(0);
}

void TfmViewExcelTemplates::EditColumns() {
    if (!SavedForBlocks())
        return;
    // The column editor works on the saved sheet and the place it is for.
    if (ShowSheetColumns(this, m_location, OpenSheetId()))
        m_changed = true;
}

void TfmViewExcelTemplates::DeleteBlock() {
    const TExcelBlock* b = m_blocks->Current();
    if (!b)
        return;
    if (!question(this, QStringLiteral("Вы действительно хотите удалить блок '") + b->Caption + u'\''))
        return;
    // m_changed is set only when the deletion went through.
    if (ChangeBlocks([&] { m_blocks->DeleteCurrent(); }))
        m_changed = true;
}

void TfmViewExcelTemplates::MoveBlock(int delta) {
    const int before = m_blocks->CurrentIndex;
    if (before < 0)
        return;
    // m_changed is set only when the block really moved.
    if (ChangeBlocks([&] { m_blocks->Move(delta); }) && m_blocks->CurrentIndex != before)
        m_changed = true;
}

// --- closing

void TfmViewExcelTemplates::done(int result) {
    // m_closing makes the close work run once, even if done is called again while the question
    // below is open.
    if (!m_closing) {
        m_closing = true;
        // Unsaved edits of the open sheet are rolled back here.
        CloseSheetRecord();
        if (m_changed) {
            // The exit offers the upload until it has been made.
            ExcelTemplatesChanged = true;
            const int answer =
                ShowMessageDlg(this,
                               QStringLiteral("Изменения прошли успешно.\r\nДля полного сохранения и применения ваших "
                                              "действий рекомендуется обновить данные."),
                               QStringLiteral("Обновить данные?"),
                               {QStringLiteral("Обновить данные"), QStringLiteral("Не сейчас")}, {3, 4},
                               MsgIcon::Question);
            // 3 is the result given to the first button, "Обновить данные". The upload runs only
            // when that service is there.
            if (answer == 3 && ExcelTemplateServices().RunUploadExcelTemplates)
                ExcelTemplateServices().RunUploadExcelTemplates(this);
        }
    }
    TParentedForm::done(result);
}

void ShowExcelTemplates(QWidget* owner) {
    // Without the data module no window opens.
    if (!TDM::instance())
        return;
    TfmViewExcelTemplates window(owner);
    // Modal; the window and its transaction end when the user closes it.
    window.exec();
}
