/*
 * Lists, attaches and chooses the members of property complexes and the complexes themselves.
 * TComplexObjects fills a numbered model with the offers whose COMPLEX_ID is a given complex.
 * TComplexObjectsDVC binds that model to the offer editor, and its add button runs
 * AttachToComplex. The dialog behind AttachToComplex either finds an offer by code and writes its
 * COMPLEX_ID at once in the editor's transaction, or opens a new offer editor that is told to join
 * the complex. TfmChoiceCommerceComplex lists the agency's complexes in a grid and returns the
 * chosen or newly created one to ChooseCommerceComplex.
 */
#include "editing/details/ComplexObjects.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/ControlUtils.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/SqlText.h"
#include "firebird/Transaction.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/list/ViewData.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The complexes of the agency as the select names them, never a search or filter of a list.
class TComplexListData : public TViewData {
public:
    TComplexListData(QWidget* owner, QTreeView* grid, fb::DataSet& dataSet, double scale)
        : TViewData(owner, nullptr, 0, grid, dataSet) {
        // Stored column settings are off, so the grid's only column is the one the callback adds:
        // NOTE_STR, with a width that scales with the form. At scale 1.25 the width is
        // lround(187.5), which is 188.
        SetUseStoredColumns(false);
        OnColumnsLoaded = [this, scale] {
            Columns().AddOption(0, QStringLiteral("NOTE_STR"), QString(), QStringLiteral("Описание комплекса"),
                                int(std::lround(150 * scale)), -1, -1, 0, QString(), {}, true);
        };
    }

protected:
    // The custom condition is taken from the dataset's own select text. The list is therefore
    // limited only by what that select states.
    void GetCustomWhere(QString& text) override { text = fb::sqltext::mainWhere(DataSet().sql()); }
};

} // namespace

// The members ---------------------------------------------------------------------------------

TComplexObjects::TComplexObjects(fb::Transaction& tr, qint64 recordId, QTreeView* tree)
    : RecordId(recordId), m_tr(tr), m_tree(tree), m_model(SetUpNumberedObjects(tree, DC_COMMERCE)) {}

TComplexObjects::~TComplexObjects() = default;

void TComplexObjects::Load(qint64 complexId) {
    // Error is reset first, so that after each call it tells only about this load.
    Error = false;
    try {
        fb::Query q(m_tr, QStringLiteral("SELECT c.id, cn.note_str FROM commerce C LEFT JOIN get_commerce_note(c.id, "
                                         ":DBUSER_ID) cn ON 1=1 WHERE C.COMPLEX_ID=:COMPLEX_ID"));
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("COMPLEX_ID"), complexId);
        // The model is cleared only after the select has opened. If opening fails, the rows shown
        // before stay. If reading fails partway, the rows added so far stay.
        q.open();
        m_model->Clear();
        // Each row goes through Add, which sets Modified. A complex with members therefore leaves
        // the list marked modified after loading; a complex without members leaves the flag
        // unchanged.
        while (q.next())
            Add(q.field(QStringLiteral("NOTE_STR")).asString(), q.field(QStringLiteral("ID")).asInt64());
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
    }
}

// There is no check for duplicates here; AddClick checks IndexOf before it calls this.
void TComplexObjects::Add(const QString& text, qint64 id) {
    m_model->Append(id, text);
    Modified = true;
}

// Modified is left unchanged.
void TComplexObjects::Clear() {
    m_model->Clear();
}

int TComplexObjects::Count() const {
    return m_model->rowCount();
}

// The binding ---------------------------------------------------------------------------------

TComplexObjectsDVC::TComplexObjectsDVC(QWidget* editor, QAbstractButton* btAdd, qint64 recordId, QTreeView* tree,
                                       fb::Transaction& tr)
    : TDVDetail(nullptr, QString()), m_editor(editor),
      m_list(std::make_unique<TComplexObjects>(tr, recordId, tree)), m_btAdd(btAdd) {
    // The list is the connection's context object, so the lambda is dropped when the list is
    // destroyed.
    if (btAdd)
        m_addClick = QObject::connect(btAdd, &QAbstractButton::clicked, m_list.get(), [this] { AddClick(); });
}

TComplexObjectsDVC::~TComplexObjectsDVC() {
    // The connection is broken in the destructor's body, which runs before m_list and its context
    // object are destroyed.
    QObject::disconnect(m_addClick);
}

QObject* TComplexObjectsDVC::GetControl() const {
    return m_list->Tree();
}

bool TComplexObjectsDVC::GetEnabled() const {
    // The tree is held through a QPointer. Once the widget is gone, the tree is reported as
    // neither enabled nor visible, and the setters do nothing to it.
    return m_list->Tree() && m_list->Tree()->isEnabled();
}

void TComplexObjectsDVC::SetEnabled(bool enabled) {
    if (m_list->Tree())
        m_list->Tree()->setEnabled(enabled);
    if (m_btAdd)
        m_btAdd->setEnabled(enabled);
}

bool TComplexObjectsDVC::GetVisible() const {
    return m_list->Tree() && m_list->Tree()->isVisible();
}

void TComplexObjectsDVC::SetVisible(bool visible) {
    if (m_list->Tree())
        m_list->Tree()->setVisible(visible);
    if (m_btAdd)
        m_btAdd->setVisible(visible);
}

void TComplexObjectsDVC::SetBaseDetailInfo(int, int, qint64 recordId) {
    // Only the record id is kept; the agency and agent ids are ignored.
    m_list->RecordId = recordId;
}

bool TComplexObjectsDVC::LoadMembers(qint64 complexId) {
    m_list->Load(complexId);
    // This returns false exactly when Load caught a failure.
    return !m_list->Error;
}

void TComplexObjectsDVC::AddClick() {
    QString text;
    const qint64 id = AttachToComplex(m_editor, m_list->Transaction(), m_list->RecordId, text);
    // An id of 0 means the dialog was cancelled. An id that is already in the model is skipped, so
    // an offer never shows twice.
    if (id != 0 && m_list->Model()->IndexOf(id) < 0)
        m_list->Add(text, id);
}

// Attaching -----------------------------------------------------------------------------------

TfmChoiceCommerceNotComplex::TfmChoiceCommerceNotComplex(QWidget* owner, fb::Transaction& tr, qint64 complexId)
    : TfmChoiceByCode(owner), m_tr(tr), m_complexId(complexId) {
    setObjectName(QStringLiteral("fmChoiceCommerceNotComplex"));
}

void TfmChoiceCommerceNotComplex::acChoiceExecute() {
    // The result is reset first, so each path that fails below leaves 0 and the dialog stays open.
    m_resultId = 0;
    qint64 id = 0;
    QString text;
    // Searched in the edit's own transaction, which sees the offers it attached already.
    FindByCode(QStringLiteral("SELECT C.id, cn.note_str FROM V_COMMERCE_NOT_COMPLEX C LEFT JOIN "
                              "get_commerce_note(c.id, :DBUSER_ID) cn ON 1=1 WHERE C.CODE=:CODE and "
                              "C.AGENCY_ID=:AGENCY_ID"),
               id, text, &m_tr);
    // id starts at 0. If it is still 0 here, the message names the three cases in which the offer
    // is not offered: there is no such code, the offer is already a member, or it is a complex
    // itself.
    if (id == 0) {
        ShowSystemMessageBox(this,
                             QStringLiteral("Нет объекта с таким кодом, либо он уже входит в состав комплекса, либо он "
                                            "сам является комплексом"),
                             QStringLiteral("Ошибка"), MsgIcon::Error);
        return;
    }
    // Attaching changes the offer, which only its editors may do.
    if (!ObjectAllowEdit(m_tr, DC_COMMERCE, CurrentUser().Id, id)) {
        ShowSystemMessageBox(this, QStringLiteral("Редактирование объекта запрещено!"), QStringLiteral("Ошибка"),
                             MsgIcon::Error);
        return;
    }
    // If the update fails, the error is logged and shown, the result stays 0, and the dialog stays
    // open.
    try {
        // Marked changed, so that the next upload carries the link.
        fb::Query q(m_tr, QStringLiteral("UPDATE COMMERCE SET COMPLEX_ID=:COMPLEX_ID, LOCAL_CHANGE_TYPE="
                                         "IIF(LOCAL_CHANGE_TYPE=1, 1, 2) WHERE ID=:ID"));
        q.setParam(QStringLiteral("COMPLEX_ID"), m_complexId);
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
        return;
    }
    // The result is set only after the update has gone through.
    m_resultId = id;
    m_resultText = text;
    accept();
}

void TfmChoiceCommerceNotComplex::acAddExecute() {
    // A new offer is not updated here. An editor that supports it is told the complex id, and the
    // editor writes it when it saves. An editor with no object id ends the action without closing
    // the dialog.
    TEditFormBase* editor = OpenNewEditor(DC_COMMERCE);
    const qint64 id = editor ? editor->ObjectId() : 0;
    if (id == 0)
        return;
    if (auto* member = dynamic_cast<TComplexMemberEditor*>(editor))
        member->JoinComplex(m_complexId);
    m_resultId = id;
    // Without a TDM instance, the text is the id itself as a number.
    m_resultText = TDM::instance() ? TDM::instance()->GetObjectNumberText(id) : QString::number(id);
    accept();
}

qint64 AttachToComplex(QWidget* owner, fb::Transaction& tr, qint64 complexId, QString& text) {
    TfmChoiceCommerceNotComplex dialog(owner, tr, complexId);
    // The text is cleared before the dialog runs, so a cancelled dialog yields 0 and an empty
    // text.
    text.clear();
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    text = dialog.ResultText();
    return dialog.ResultId();
}

// Choosing the complex ------------------------------------------------------------------------

TfmChoiceCommerceComplex::TfmChoiceCommerceComplex(QWidget* owner) : TParentedForm(owner) {
    setObjectName(QStringLiteral("fmChoiceCommerceComplex"));
    setWindowTitle(QStringLiteral("Имущественные комплексы"));
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbTop"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->addAction(QStringLiteral("Создать новый"), this, [this] { acAddExecute(); })
        ->setObjectName(QStringLiteral("acAdd"));
    layout->addWidget(toolbar);

    DataGrid = new QTreeView(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setRootIsDecorated(false);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(DataGrid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btChoice = new QPushButton(QStringLiteral("Прикрепить"), this);
    btChoice->setObjectName(QStringLiteral("btChoice"));
    btChoice->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btChoice);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    TDM* dm = TDM::instance();
    // The dialog cannot work without the database, so this throws before any data is opened.
    if (!dm)
        throw EInvalidOperation(QStringLiteral("No database"));
    // The dataset reads in the global DBTransaction, not in an editor's transaction, and shows one
    // row per complex of the current agency.
    m_dataQuery = std::make_unique<fb::DataSet>(
        dm->DBTransaction, QStringLiteral("SELECT C.id, cn.note_str FROM V_COMMERCE_COMPLEX C\n"
                                          "LEFT JOIN get_commerce_note(c.id, :DBUSER_ID) cn ON 1=1\n"
                                          "WHERE c.agency_id=:CUR_AGENCY_ID"));
    m_viewData = std::make_unique<TComplexListData>(this, DataGrid, *m_dataQuery, ScaleFactor());
    DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(btChoice, &QPushButton::clicked, this, &TfmChoiceCommerceComplex::acChoiceExecute);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DataGrid, &QAbstractItemView::doubleClicked, this, &TfmChoiceCommerceComplex::acChoiceExecute);
    resize(ScaleValue(577), ScaleValue(532));
}

TfmChoiceCommerceComplex::~TfmChoiceCommerceComplex() {
    // The list data closes the dataset it reads.
    m_viewData.reset();
}

void TfmChoiceCommerceComplex::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // The list is loaded on the first show only. Later shows, after the dialog was hidden, do not
    // reload it.
    if (m_shown)
        return;
    m_shown = true;
    m_viewData->Refresh(0, false);
    if (m_viewData->Failed())
        ShowErrorMessage(this);
    else if (m_viewData->RowCount() > 0 && !DataGrid->currentIndex().isValid())
        DataGrid->setCurrentIndex(DataGrid->model()->index(0, 0));
}

void TfmChoiceCommerceComplex::acChoiceExecute() {
    const qint64 id = m_viewData->GetFocusedId();
    // An id of 0 means no row is focused, and the dialog stays open.
    if (id == 0)
        return;
    m_resultId = id;
    accept();
}

void TfmChoiceCommerceComplex::acAddExecute() {
    TFormManager* manager = TFormManager::instance();
    TEditFormBase* editor = manager ? manager->OpenEditForm(this, DC_COMMERCE, 0, false) : nullptr;
    const qint64 id = editor ? editor->ObjectId() : 0;
    // If the editor was not opened or has no object id, the dialog stays open. Otherwise the new
    // offer is given the complex purpose and becomes the result.
    if (id == 0)
        return;
    if (auto* member = dynamic_cast<TComplexMemberEditor*>(editor))
        member->SetComplexPurpose();
    m_resultId = id;
    accept();
}

qint64 ChooseCommerceComplex(QWidget* owner) {
    TfmChoiceCommerceComplex dialog(owner);
    // This returns 0 when the dialog was cancelled.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.ResultId();
}
