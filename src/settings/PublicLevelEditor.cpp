/*
 * Edits one row of PUBLIC_LEVEL: a named level of a data class and the text of its chosen fields,
 * owned by an agency, filial and agent. The dialog builds its widgets and a TPublicLevelFields
 * that holds the level, the field loader, the dual-list viewer and the repository, all on the
 * dialog's own transaction. On first show, Prepare loads the available fields and the stored row,
 * then shows the lists. In copy mode the id is then reset to 0. OK checks the name, Save validates
 * again, takes a new id when needed, writes and commits, and ShowPublicLevelEditor hands the
 * resulting id back.
 */
#include "settings/PublicLevelEditor.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include "firebird/Error.h"
#include "firebird/Query.h"

#include <QAction>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shared by the repository's EDuplicateDataError and the dialog's own message box, so both paths
// show the same text.
const QString kDuplicateName = QStringLiteral(
    "Уровень открытости с таким наименованием уже существует.\r\nВведите другое наименование.");

} // namespace

// --- TPublicLevelFull ------------------------------------------------------------------

void TPublicLevelFull::SetId(qint64 id) {
    m_id = id;
    // Only a 0 id stamps the owner with the current user's agency, filial and id. A nonzero id
    // leaves the owner fields as they are, for Load to fill from the row.
    if (id == 0) {
        AGENCY_ID = CurrentUser().AgencyId;
        FILIAL_ID = CurrentUser().FilialId;
        AGENT_ID = CurrentUser().Id;
    }
}

// --- TPublicLevelRepository ------------------------------------------------------------

bool TPublicLevelRepository::CanEdit(const TPublicLevelFull& level) const {
    // Only AGENCY_ID and AGENT_ID are passed; FILIAL_ID plays no part in the edit right.
    return IsOwnAdminRecord(level.AGENCY_ID, level.AGENT_ID);
}

bool TPublicLevelRepository::NameExists(const TPublicLevelFull& level) {
    // Excluding the level's own ID lets an existing level be saved under its unchanged name.
    // AGENCY_ID 0 makes common levels count as clashes too. For example, a level with id 15 named
    // "A" in agency 7 clashes with a row id 20 "A" of agency 0, but not with its own row 15 or
    // with an "A" of agency 8. ROWS 1 TO 1 stops at the first hit.
    fb::Query q(m_tr, QStringLiteral("SELECT id FROM PUBLIC_LEVEL WHERE DATA_CLASS=:DATA_CLASS and NAME=:NAME and "
                                     "ID<>:ID and AGENCY_ID IN (0, :AGENCY_ID) ROWS 1 TO 1"));
    q.setParam(QStringLiteral("DATA_CLASS"), level.DATA_CLASS);
    q.setParam(QStringLiteral("NAME"), level.NAME);
    q.setParam(QStringLiteral("ID"), level.Id());
    q.setParam(QStringLiteral("AGENCY_ID"), level.AGENCY_ID);
    q.open();
    return q.next();
}

// A new level (id 0) has no row, and a missing row leaves the level untouched, so in both cases
// the owner fields from SetId and any name already set stay in place.
void TPublicLevelRepository::Load(TPublicLevelFull& level) {
    if (level.Id() == 0)
        return;
    fb::Query q(m_tr, QStringLiteral("SELECT agency_id, filial_id, agent_id, name, field_ids FROM PUBLIC_LEVEL "
                                     "WHERE ID=:ID"));
    q.setParam(QStringLiteral("ID"), level.Id());
    q.open();
    if (!q.next())
        return;
    level.AGENCY_ID = q.field(0).asInt();
    level.FILIAL_ID = q.field(1).asInt();
    level.AGENT_ID = q.field(2).asInt();
    level.NAME = q.field(3).asString();
    // FIELD_IDS holds the same text that Write stores from GetChosenText, so a load after a save
    // reproduces the chosen list.
    level.Fields.SetChosenText(q.field(4).asString());
}

void TPublicLevelRepository::Write(TPublicLevelFull& level) {
    try {
        // UPDATE OR INSERT ... MATCHING (ID) uses one statement both to create a new level and to
        // overwrite an existing one, keyed only by ID.
        fb::Query q(m_tr, QStringLiteral("UPDATE OR INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, FILIAL_ID, "
                                         "AGENT_ID, NAME, FIELD_IDS, EDIT_DT) VALUES (:ID, :DATA_CLASS, :AGENCY_ID, "
                                         ":FILIAL_ID, :AGENT_ID, :NAME, :FIELD_IDS, :EDIT_DT) MATCHING (ID)"));
        q.setParam(QStringLiteral("ID"), level.Id());
        q.setParam(QStringLiteral("DATA_CLASS"), level.DATA_CLASS);
        q.setParam(QStringLiteral("AGENCY_ID"), level.AGENCY_ID);
        q.setParam(QStringLiteral("FILIAL_ID"), level.FILIAL_ID);
        q.setParam(QStringLiteral("AGENT_ID"), level.AGENT_ID);
        q.setParam(QStringLiteral("NAME"), level.NAME);
        q.setParam(QStringLiteral("FIELD_IDS"), level.Fields.GetChosenText());
        // EDIT_DT is stamped from the local clock on every write, not only on creation.
        q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
        q.execute();
        q.close();
        // Each successful write ends the transaction with its own commit, so Save cannot be
        // combined with other uncommitted work on m_tr.
        m_tr.commit();
    } catch (...) {
        // Rollback is attempted only while the transaction is still active. The original exception
        // is rethrown either way, so RunLogged in the caller sees it.
        if (m_tr.isActive())
            TDM::rollbackQuietly(m_tr);
        throw;
    }
}

void TPublicLevelRepository::Save(TPublicLevelFull& level) {
    // The checks run in this order: empty name, edit right, duplicate name, id. Each one throws
    // before anything is written.
    if (level.NAME.isEmpty())
        throw EInvalidData(QStringLiteral("Наименование уровня открытости не должно быть пустым."));
    if (!CanEdit(level))
        throw EEditDenied(QStringLiteral("Редактирование уровня открытости запрещено."));
    if (NameExists(level))
        throw EDuplicateDataError(kDuplicateName);
    if (level.Id() == 0) {
        // The owner fields stay those of the new level.
        const int agency = level.AGENCY_ID, filial = level.FILIAL_ID, agent = level.AGENT_ID;
        // Passing a nonzero id to SetId does not touch the owner fields; they are restored from
        // the saved copies in any case.
        level.SetId(m_dm.GenObjectSubDataId());
        level.AGENCY_ID = agency;
        level.FILIAL_ID = filial;
        level.AGENT_ID = agent;
    }
    // Catches a generator that returned 0, which would otherwise be written as a level with id 0.
    if (level.Id() == 0)
        throw EGenerateIdError(QStringLiteral("Ошибка генерации идентификатора."));
    Write(level);
}

// --- TPublicLevelFields ----------------------------------------------------------------

TPublicLevelFields::TPublicLevelFields(TDM& dm, fb::Transaction& tr, QTreeWidget* available, QTreeWidget* chosen)
    : m_loader(tr), m_viewer(m_level.Fields, available, chosen), m_repository(dm, tr) {}

// DATA_CLASS and the id are set before loading because both queries use them. The loader first
// fills the field list for the data class, and then the repository applies the stored FIELD_IDS to
// that list.
bool TPublicLevelFields::Open(int dataClass, qint64 id) {
    return RunLogged([&] {
        m_level.DATA_CLASS = dataClass;
        m_level.SetId(id);
        m_loader.Load(m_level.Fields, dataClass, frtPublic);
        m_repository.Load(m_level);
    });
}

bool TPublicLevelFields::Show() {
    return RunLogged([&] { m_viewer.Show(); });
}

bool TPublicLevelFields::Save() {
    return RunLogged([&] { m_repository.Save(m_level); });
}

// --- TfmEditPublicLevel ----------------------------------------------------------------

TfmEditPublicLevel::TfmEditPublicLevel(QWidget* owner, TDM& dm, qint64 id, const QString& name, int dataClass,
                                       bool editable, bool copy)
    : TParentedForm(owner), m_tr(dm.Database), m_id(id), m_dataClass(dataClass), m_editable(editable),
      m_copy(copy) {
    setObjectName(QStringLiteral("fmEditPublicLevel"));
    setWindowTitle(QStringLiteral("Уровень открытости"));
    setProperty("HelpContext", 706);
    resize(ScaleValue(560), ScaleValue(420));

    laName = new QLabel(QStringLiteral("Наименование:"), this);
    edName = new QLineEdit(name, this);
    edName->setObjectName(QStringLiteral("edName"));
    // 50 characters is the longest name the editor accepts.
    edName->setMaxLength(50);
    laName->setBuddy(edName);
    gdSourceFields = NewFieldGrid(this, QStringLiteral("gdSourceFields"));
    gdResultFields = NewFieldGrid(this, QStringLiteral("gdResultFields"));
    // Created only after both grids exist, because the viewer inside it works on these two trees.
    m_fields = std::make_unique<TPublicLevelFields>(dm, m_tr, gdSourceFields, gdResultFields);

    acAddField = new QAction(QStringLiteral("->"), this);
    acAddField->setObjectName(QStringLiteral("acAddField"));
    acDeleteField = new QAction(QStringLiteral("<-"), this);
    acDeleteField->setObjectName(QStringLiteral("acDeleteField"));
    connect(acAddField, &QAction::triggered, this, [this] { m_fields->Choose(); });
    connect(acDeleteField, &QAction::triggered, this, [this] { m_fields->Unchoose(); });
    // A double click on a row runs the same action as the arrow button next to it.
    connect(gdSourceFields, &QTreeWidget::itemDoubleClicked, acAddField, [this] { acAddField->trigger(); });
    connect(gdResultFields, &QTreeWidget::itemDoubleClicked, acDeleteField, [this] { acDeleteField->trigger(); });
    btAddField = new QPushButton(QStringLiteral("->"), this);
    btAddField->setObjectName(QStringLiteral("btAddField"));
    btDeleteField = new QPushButton(QStringLiteral("<-"), this);
    btDeleteField->setObjectName(QStringLiteral("btDeleteField"));
    connect(btAddField, &QPushButton::clicked, acAddField, &QAction::trigger);
    connect(btDeleteField, &QPushButton::clicked, acDeleteField, &QAction::trigger);
    // The buttons follow their actions' enabled state, so disabling the actions in read-only mode
    // also disables the buttons.
    connect(acAddField, &QAction::enabledChanged, btAddField, &QPushButton::setEnabled);
    connect(acDeleteField, &QAction::enabledChanged, btDeleteField, &QPushButton::setEnabled);

    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOk, &QPushButton::clicked, this, &TfmEditPublicLevel::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(laName);
    nameRow->addWidget(edName, 1);
    QGridLayout* grids = NewFieldGridsLayout(this, QStringLiteral("Поля входящие в уровень открытости"),
                                             gdSourceFields, btAddField, btDeleteField, gdResultFields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(nameRow);
    main->addLayout(grids, 1);
    main->addLayout(buttons);

    // In read-only mode the name, its label and OK are disabled. Cancel stays enabled, so the
    // dialog can still be closed.
    for (QWidget* w : {static_cast<QWidget*>(edName), static_cast<QWidget*>(laName),
                       static_cast<QWidget*>(btOk)})
        w->setEnabled(m_editable);
    acAddField->setEnabled(m_editable);
    acDeleteField->setEnabled(m_editable);
}

TfmEditPublicLevel::~TfmEditPublicLevel() = default;

bool TfmEditPublicLevel::Prepare() {
    // Runs only once; later show events return at once without reloading.
    if (m_prepared)
        return true;
    m_prepared = true;
    // With the short-circuit, Show is skipped when Open fails. Either failure rejects the dialog
    // while it is being shown, so exec returns Rejected.
    if (!m_fields->Open(m_dataClass, m_id) || !m_fields->Show()) {
        ShowErrorMessage(this);
        reject();
        return false;
    }
    if (m_copy)
        m_fields->SetId(0); // the loaded name and fields stay; the current user owns the copy
    return true;
}

void TfmEditPublicLevel::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Loading happens on the first show, after construction is finished, so a failure can close
    // the dialog that is already on screen.
    Prepare();
}

void TfmEditPublicLevel::btOkClick() {
    const QString name = edName->text();
    // The typed name goes into the level before the checks, so NameExists and Save both compare
    // that text.
    m_fields->SetName(name);
    const QString error = QStringLiteral("Ошибка");
    if (name.isEmpty()) {
        ShowSystemMessageBox(this, QStringLiteral("Необходимо ввести наименование."), error, MsgIcon::Error);
        edName->setFocus();
        return;
    }
    bool exists = false;
    // Only database errors are caught here; anything else propagates out of the slot.
    try {
        exists = m_fields->NameExists();
    } catch (const fb::Error& e) {
        WriteErrorLog(QString(), &e, true);
        ShowErrorMessage(this);
        return;
    }
    // The early duplicate check gives a specific message and returns focus to the name field. Save
    // repeats the check, but a failure there only produces the generic error.
    if (exists) {
        ShowSystemMessageBox(this, kDuplicateName, error, MsgIcon::Error);
        edName->setFocus();
        return;
    }
    // When Save fails, with a denied edit for example, the dialog stays open, so the user can
    // cancel or try again.
    if (!m_fields->Save()) {
        ShowErrorMessage(this);
        return;
    }
    accept();
}

bool ShowPublicLevelEditor(QWidget* owner, TDM& dm, qint64& id, const QString& name, int dataClass, bool editable,
                           bool copy) {
    TfmEditPublicLevel form(owner, dm, id, name, dataClass, editable, copy);
    if (form.exec() != QDialog::Accepted)
        return false;
    // For a new level or a copy, this is the id generated during Save. Otherwise it is the id that
    // was passed in.
    id = form.Fields().Id();
    return true;
}
