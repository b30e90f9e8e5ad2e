/*
 * Provides the shared body of the duplicate dialogs: a header, the candidate list, three hint
 * labels and the buttons "Обновить", "Продолжить" and "Отмена". The constructor builds the dataset
 * from the subclass's select and condition under the agency filter, and the list loads on first
 * show. Each button stores the id, 0 or -1 in m_result and closes the dialog. Subclasses decide
 * through MayOpenFocused and DeniedText whether the focused record may be taken.
 */
#include "editing/contacts/ChoiceDuplicate.h"

#include "core/data/Data.h"
#include "firebird/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Word wrap lets the long hint sentences fit the dialog's width.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    return l;
}

// The caption is a UTF-8 source literal, so it is converted with fromUtf8.
QPushButton* button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TfmChoiceDuplicate::TfmChoiceDuplicate(QWidget* owner, DataClass dataClass, const QString& select,
                                       const QString& where, std::vector<TFixedListData::TColumn> columns,
                                       const QString& header, const QStringList& hints)
    : TParentedForm(owner) {
    auto* layout = new QVBoxLayout(this);
    laHeader = label(this, "laHeader", header);
    QFont bold = laHeader->font();
    bold.setBold(true);
    laHeader->setFont(bold);
    layout->addWidget(laHeader);

    DataGrid = new QTreeView(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setRootIsDecorated(false);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(DataGrid, 1);

    // hints.value gives an empty string for a missing entry, so fewer than three hints leave blank
    // labels.
    laRefresh = label(this, "laRefresh", hints.value(0));
    laContinue = label(this, "laContinue", hints.value(1));
    laCancel = label(this, "laCancel", hints.value(2));
    layout->addWidget(laRefresh);
    layout->addWidget(laContinue);
    layout->addWidget(laCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btRefresh = button(this, "btRefresh", "Обновить");
    btContinue = button(this, "btContinue", "Продолжить");
    btCancel = button(this, "btCancel", "Отмена");
    // Because "Продолжить" is the default button, Enter goes on with the new record rather than
    // opening an existing one.
    btContinue->setDefault(true);
    buttons->addWidget(btRefresh);
    buttons->addWidget(btContinue);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    TDM* dm = TDM::instance();
    if (!dm)
        throw EInvalidOperation(QStringLiteral("No database"));
    // Example: the select "SELECT * FROM COMPANY c" with a company condition becomes "... WHERE
    // AGENCY_ID=:CUR_AGENCY_ID and ((...) and c.ID<>:OWN_ID)". The phone search's empty where
    // leaves only the agency filter.
    QString sql = select + QStringLiteral(" WHERE AGENCY_ID=:CUR_AGENCY_ID");
    if (!where.isEmpty())
        sql += QStringLiteral(" and (") + where + u')';
    // The list data keeps a reference to *m_dataQuery, so the dataset is created first and has to
    // outlive it.
    m_dataQuery = std::make_unique<fb::DataSet>(dm->DBTransaction, sql);
    m_viewData = std::make_unique<TFixedListData>(this, quint8(dataClass), DataGrid, *m_dataQuery,
                                                  std::move(columns), ScaleFactor());
    // One record is chosen at a time.
    DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(btRefresh, &QPushButton::clicked, this, &TfmChoiceDuplicate::acRefreshExecute);
    connect(btContinue, &QPushButton::clicked, this, &TfmChoiceDuplicate::acContinueExecute);
    connect(btCancel, &QPushButton::clicked, this, &TfmChoiceDuplicate::reject);
    // The call right after sets the button's state at once, since there is no current row yet.
    connect(DataGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfmChoiceDuplicate::updateActions);
    updateActions();
}

TfmChoiceDuplicate::~TfmChoiceDuplicate() {
    // The list data closes the dataset it reads.
    m_viewData.reset();
}

// Loading waits for the first show because the subclass binds its parameters only after this base
// constructor returns. m_loaded stops a reload when the dialog is shown again.
void TfmChoiceDuplicate::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        RefreshList();
    }
}

void TfmChoiceDuplicate::RefreshList() {
    m_viewData->Refresh(0, true);
    if (m_viewData->Failed())
        ShowErrorMessage(this);
    else if (m_viewData->RowCount() > 0 && !DataGrid->currentIndex().isValid())
        DataGrid->setCurrentIndex(DataGrid->model()->index(0, 0));
    m_viewData->FitWindowToColumns(this);
    updateActions();
}

void TfmChoiceDuplicate::updateActions() {
    // "Обновить" stays disabled while no row with a nonzero id is focused.
    btRefresh->setEnabled(m_viewData && m_viewData->GetFocusedId() != 0);
}

qint64 TfmChoiceDuplicate::FocusedNumber(const char* field) {
    const TViewFieldValue* value = m_viewData->GetFocusedValue(QLatin1String(field));
    // Gives 0 both when there is no focused row and when the field is missing.
    return value ? value->AsInt64() : 0;
}

void TfmChoiceDuplicate::acRefreshExecute() {
    // Without a focused record the click does nothing and the dialog stays open.
    const qint64 id = m_viewData->GetFocusedId();
    if (id == 0)
        return;
    if (!MayOpenFocused()) {
        ShowSystemMessageBox(this, DeniedText(), QStringLiteral("Внимание"), MsgIcon::Warning);
        return;
    }
    // m_result is set before accept, so Result gives the id once exec returns.
    m_result = id;
    accept();
}

void TfmChoiceDuplicate::acContinueExecute() {
    m_result = 0;
    accept();
}

void TfmChoiceDuplicate::reject() {
    // -1 is stored before the base closes the dialog, so Result reads -1 after exec, whatever was
    // stored before.
    m_result = -1;
    TParentedForm::reject();
}
