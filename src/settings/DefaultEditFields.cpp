/*
 * Builds a modal dialog in which the fields of one DataClass that have TO_EDIT set are moved
 * between an available grid and a chosen grid, and hands back the choice as "|"-joined ids.
 * TDefaultEditFields joins a field list to a loader and a two-grid viewer, and both work on that
 * same list, so Load must fill it before SetChosen marks it and rebuilds the grids. The dialog
 * prepares itself on its first show, and ShowDefaultFieldsEditor copies the result back only after
 * OK.
 */
#include "settings/DefaultEditFields.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include "firebird/Error.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// m_list is declared before m_loader and m_viewer, so it already exists when the viewer keeps its
// reference to it.
TDefaultEditFields::TDefaultEditFields(fb::Transaction& tr, QTreeWidget* available, QTreeWidget* chosen)
    : m_loader(tr), m_viewer(m_list, available, chosen) {}

bool TDefaultEditFields::Load(int dataClass) {
    // Replaces the list with the fields flagged TO_EDIT, none of them chosen yet; a database or
    // argument failure is logged and answers false.
    return RunLogged([&] { m_loader.Load(m_list, dataClass, frtEdit); });
}

bool TDefaultEditFields::SetChosen(const QString& text) {
    // An id in text that no loaded field has is dropped, so GetChosen can later return fewer ids
    // than text held, and in load order.
    return RunLogged([&] {
        m_list.SetChosenText(text);
        m_viewer.Show();
    });
}

TfmEditDefaultFields::TfmEditDefaultFields(QWidget* owner, TDM& dm, int dataClass, const QString& text)
    : TParentedForm(owner), m_tr(dm.Database), m_dataClass(dataClass), m_text(text) {
    setObjectName(QStringLiteral("fmEditDefaultFields"));
    setWindowTitle(QStringLiteral("Дополнительные поля по умолчанию"));
    setProperty("HelpContext", 711);
    resize(ScaleValue(560), ScaleValue(420));

    gdSourceFields = NewFieldGrid(this, QStringLiteral("gdSourceFields"));
    gdResultFields = NewFieldGrid(this, QStringLiteral("gdResultFields"));
    m_fields = std::make_unique<TDefaultEditFields>(m_tr, gdSourceFields, gdResultFields);

    acAddField = new QAction(QStringLiteral("->"), this);
    acAddField->setObjectName(QStringLiteral("acAddField"));
    acDeleteField = new QAction(QStringLiteral("<-"), this);
    acDeleteField->setObjectName(QStringLiteral("acDeleteField"));
    connect(acAddField, &QAction::triggered, this, [this] { m_fields->Choose(); });
    connect(acDeleteField, &QAction::triggered, this, [this] { m_fields->Unchoose(); });
    // Double-clicks and the arrow buttons all go through the two actions, so whatever is attached
    // to an action covers every way of moving a field.
    connect(gdSourceFields, &QTreeWidget::itemDoubleClicked, acAddField, [this] { acAddField->trigger(); });
    connect(gdResultFields, &QTreeWidget::itemDoubleClicked, acDeleteField, [this] { acDeleteField->trigger(); });
    auto* btAdd = new QPushButton(QStringLiteral("->"), this);
    auto* btDelete = new QPushButton(QStringLiteral("<-"), this);
    connect(btAdd, &QPushButton::clicked, acAddField, &QAction::trigger);
    connect(btDelete, &QPushButton::clicked, acDeleteField, &QAction::trigger);

    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOk, &QPushButton::clicked, this, &TfmEditDefaultFields::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    QGridLayout* grids = NewFieldGridsLayout(this, QStringLiteral("Дополнительные поля по умолчанию"),
                                             gdSourceFields, btAdd, btDelete, gdResultFields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grids, 1);
    main->addLayout(buttons);
}

TfmEditDefaultFields::~TfmEditDefaultFields() = default;

bool TfmEditDefaultFields::Prepare() {
    // The flag makes the load run once even though showEvent fires on every show; a later call
    // answers true at once.
    if (m_prepared)
        return true;
    m_prepared = true;
    // Load must come before SetChosen, which looks the ids up in the list Load filled; on failure
    // the dialog is rejected, so exec does not answer Accepted.
    if (!m_fields->Load(m_dataClass) || !m_fields->SetChosen(m_text)) {
        ShowErrorMessage(this);
        reject();
        return false;
    }
    return true;
}

void TfmEditDefaultFields::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    Prepare();
}

void TfmEditDefaultFields::btOkClick() {
    // The text comes from the list in load order, not in the order the chosen grid shows.
    m_text = m_fields->GetChosen();
    accept();
}

// text is changed only when the dialog is accepted; after Cancel or a failed load it keeps its
// value.
bool ShowDefaultFieldsEditor(QWidget* owner, TDM& dm, int dataClass, QString& text) {
    TfmEditDefaultFields form(owner, dm, dataClass, text);
    if (form.exec() != QDialog::Accepted)
        return false;
    text = form.ResultText();
    return true;
}
