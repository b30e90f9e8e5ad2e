/*
 * Keeps the list of flats sold together with a record in OBJECT_TOGETHER and shows that list in a
 * numbered tree model. TObjectTogether writes each add and delete immediately in the caller's
 * transaction and then mirrors it in the model. A database failure sets Error and a success sets
 * Modified. TObjectTogetherDVC connects the add and delete buttons to these actions, shows the
 * error message when one occurs, and in Save removes rows whose flat no longer exists. Adding goes
 * through TfmChoiceFlat, which finds a flat by code or creates one in a new editor, and hands back
 * its id and text.
 */
#include "editing/details/ObjectTogether.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/ControlUtils.h"
#include "core/ui/FormManager.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QTreeView>

TObjectTogether::TObjectTogether(fb::Transaction& tr, qint64 recordId, DataClass dataClass, QTreeView* tree)
    : m_tr(tr), m_recordId(recordId), m_dataClass(dataClass), m_tree(tree),
      m_model(SetUpNumberedObjects(tree, dataClass)) {}

TObjectTogether::~TObjectTogether() = default;

QWidget* TObjectTogether::owner() const {
    // Message boxes are parented to the tree's top window, or to no window once the tree is gone.
    return m_tree ? GetTopParent(m_tree) : nullptr;
}

void TObjectTogether::Load() {
    Error = false;
    // The model is cleared before the query, so a failed load leaves an empty or partly filled
    // list with Error set.
    m_model->Clear();
    try {
        // The left join to FLAT keeps a link whose flat is missing, in which case its ID comes
        // back null. The note text is fetched for the current user.
        fb::Query q(m_tr, QStringLiteral("select f.id, fn.note_str from object_together ot left join flat f on "
                                         "f.id=ot.together_id LEFT JOIN get_flat_note(f.id, :DBUSER_ID) fn ON 1=1 "
                                         "where ot.data_class=:DATA_CLASS and ot.object_id=:OBJECT_ID"));
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), m_recordId);
        q.open();
        while (q.next())
            AddNode(q.field(QStringLiteral("NOTE_STR")).asString(), q.field(QStringLiteral("ID")).asInt64());
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
    }
}

const TNumberedObjectInfo* TObjectTogether::Find(qint64 id) const {
    // Returns null when the id is not listed, and Add relies on this to refuse duplicates.
    return m_model->Row(m_model->IndexOf(id));
}

void TObjectTogether::AddNode(const QString& text, qint64 id) {
    m_model->Append(id, text);
}

bool TObjectTogether::Add(const QString& text, qint64 id) {
    Error = false;
    // Both checks run before any SQL: a record cannot be linked to itself, and an id already in
    // the list is refused, so each flat appears only once.
    if (id == m_recordId) {
        ShowSystemMessageBox(owner(), QStringLiteral("Нельзя добавить квартиру в свой же список совместно продаваемых!"),
                             QStringLiteral("Информация"), MsgIcon::Information);
        return false;
    }
    if (Find(id)) {
        ShowSystemMessageBox(owner(),
                             QStringLiteral("Квартира '") + text +
                                 QStringLiteral("' уже добавлена в список совместно продаваемых!"),
                             QStringLiteral("Информация"), MsgIcon::Information);
        return false;
    }
    // The model changes only after the insert succeeds, which keeps the list and the table in
    // step.
    try {
        fb::Query q(m_tr, QStringLiteral("INSERT INTO OBJECT_TOGETHER (DATA_CLASS, OBJECT_ID, TOGETHER_ID) VALUES "
                                         "(:DATA_CLASS, :OBJECT_ID, :TOGETHER_ID)"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), m_recordId);
        q.setParam(QStringLiteral("TOGETHER_ID"), id);
        q.execute();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
        return false;
    }
    AddNode(text, id);
    Modified = true;
    return true;
}

void TObjectTogether::DeleteFocused() {
    Error = false;
    // Without a tree or a current row the row is -1, which matches no node, so nothing is deleted.
    const int row = m_tree ? m_tree->currentIndex().row() : -1;
    const TNumberedObjectInfo* node = m_model->Row(row);
    if (!node)
        return;
    try {
        // The row is deleted by the link's three keys, not by its position in the list.
        fb::Query q(m_tr, QStringLiteral("DELETE FROM OBJECT_TOGETHER WHERE DATA_CLASS=:DATA_CLASS AND "
                                         "OBJECT_ID=:OBJECT_ID AND TOGETHER_ID=:TOGETHER_ID"));
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), m_recordId);
        q.setParam(QStringLiteral("TOGETHER_ID"), node->Id);
        q.execute();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        Error = true;
        return;
    }
    // The row leaves the model only after the delete has worked.
    m_model->RemoveRow(row);
    Modified = true;
}

void TObjectTogether::DeleteAll() {
    Error = false;
    // Each pass makes row 0 current, because DeleteFocused acts only on the focused row. The loop
    // stops at the first error, so a delete that keeps failing cannot repeat forever.
    while (m_model->rowCount() > 0 && m_tree) {
        m_tree->setCurrentIndex(m_model->index(0, 0));
        DeleteFocused();
        if (Error)
            break;
    }
}

void TObjectTogether::DeleteOrphans() {
    // Unlike the other writes, this one throws instead of setting Error, and Save catches it.
    fb::Query q(m_tr, QStringLiteral("DELETE FROM OBJECT_TOGETHER t WHERE t.DATA_CLASS=:DATA_CLASS AND "
                                     "t.OBJECT_ID=:OBJECT_ID AND NOT EXISTS (SELECT 1 FROM FLAT f WHERE "
                                     "f.ID=t.TOGETHER_ID)"));
    q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
    q.setParam(QStringLiteral("OBJECT_ID"), m_recordId);
    // When no row was deleted, the model needs no checking pass.
    if (q.execute() == 0)
        return;
    // The list shows what stays.
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        // Rows are visited from the last one down so that a removal cannot shift rows still to be
        // checked. Each listed flat costs one lookup.
        fb::Query exists(m_tr, QStringLiteral("SELECT 1 FROM FLAT WHERE ID=:ID"));
        exists.setParam(QStringLiteral("ID"), m_model->Row(row)->Id);
        exists.open();
        if (!exists.next())
            m_model->RemoveRow(row);
    }
}

// The binding ---------------------------------------------------------------------------------

TObjectTogetherDVC::TObjectTogetherDVC(fb::Transaction& tr, QAbstractButton* btDelete, QAbstractButton* btAdd,
                                       qint64 recordId, DataClass dataClass, QTreeView* tree)
    : TDVDetail(nullptr, QString()), m_list(std::make_unique<TObjectTogether>(tr, recordId, dataClass, tree)),
      m_btDelete(btDelete), m_btAdd(btAdd), m_recordId(recordId) {
    // The list is the context object, so the connections end with the list; the destructor also
    // disconnects them explicitly.
    if (btDelete)
        m_deleteClick = QObject::connect(btDelete, &QAbstractButton::clicked, m_list.get(), [this] { DeleteClick(); });
    if (btAdd)
        m_addClick = QObject::connect(btAdd, &QAbstractButton::clicked, m_list.get(), [this] { AddClick(); });
}

TObjectTogetherDVC::~TObjectTogetherDVC() {
    QObject::disconnect(m_deleteClick);
    QObject::disconnect(m_addClick);
}

QObject* TObjectTogetherDVC::GetControl() const {
    return m_list->Tree();
}

bool TObjectTogetherDVC::GetEnabled() const {
    return m_list->Tree() && m_list->Tree()->isEnabled();
}

void TObjectTogetherDVC::SetEnabled(bool enabled) {
    if (m_list->Tree())
        m_list->Tree()->setEnabled(enabled);
    for (QAbstractButton* b : {m_btDelete.data(), m_btAdd.data()})
        if (b)
            b->setEnabled(enabled);
}

bool TObjectTogetherDVC::GetVisible() const {
    return m_list->Tree() && m_list->Tree()->isVisible();
}

void TObjectTogetherDVC::SetVisible(bool visible) {
    if (m_list->Tree())
        m_list->Tree()->setVisible(visible);
    for (QAbstractButton* b : {m_btDelete.data(), m_btAdd.data()})
        if (b)
            b->setVisible(visible);
}

bool TObjectTogetherDVC::Load() {
    m_list->Load();
    // Success is reported as the absence of Error after the load.
    return !m_list->Error;
}

bool TObjectTogetherDVC::Save() {
    // A flat made by "Создать новый" and cancelled was deleted by its own editor, which could not
    // see this edit's row for it: the row must not be committed without its flat.
    try {
        m_list->DeleteOrphans();
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

void TObjectTogetherDVC::SetBaseDetailInfo(int, int, qint64 recordId) {
    // The record id is kept here for the choice dialog and also passed to the list for its SQL;
    // agency and agent are ignored.
    m_recordId = recordId;
    m_list->SetRecordId(recordId);
}

void TObjectTogetherDVC::AddClick() {
    QString text;
    // An id of 0 means the dialog was not accepted.
    const qint64 id = ChooseFlatByCode(m_list->Tree() ? GetTopParent(m_list->Tree()) : nullptr, m_recordId, text);
    if (id == 0)
        return;
    // Add shows its own message and returns false without setting Error for a self or duplicate
    // entry, so only a database failure reaches the error message.
    m_list->Add(text, id);
    if (m_list->Error)
        ShowErrorMessage(m_list->Tree() ? GetTopParent(m_list->Tree()) : nullptr);
}

void TObjectTogetherDVC::DeleteClick() {
    m_list->DeleteFocused();
    if (m_list->Error)
        ShowErrorMessage(m_list->Tree() ? GetTopParent(m_list->Tree()) : nullptr);
}

void TObjectTogetherDVC::DeleteAll() {
    m_list->DeleteAll();
    if (m_list->Error)
        ShowErrorMessage(m_list->Tree() ? GetTopParent(m_list->Tree()) : nullptr);
}

// The dialog ----------------------------------------------------------------------------------

TfmChoiceFlat::TfmChoiceFlat(QWidget* owner, qint64 recordId) : TfmChoiceByCode(owner), m_recordId(recordId) {
    setObjectName(QStringLiteral("fmChoiceFlat"));
}

void TfmChoiceFlat::acChoiceExecute() {
    // The result is reset first, so a failed search cannot accept with a previous result.
    m_resultId = 0;
    FindByCode(QStringLiteral("SELECT f.id, fn.note_str FROM FLAT F LEFT JOIN get_flat_note(f.id, :DBUSER_ID) fn ON "
                              "1=1 WHERE F.CODE=:CODE and F.AGENCY_ID=:AGENCY_ID"),
               m_resultId, m_resultText);
    if (m_resultId != 0) {
        accept();
        return;
    }
    ShowSystemMessageBox(this, QStringLiteral("Нет объекта с таким кодом"), QStringLiteral("Ошибка"), MsgIcon::Error);
}

void TfmChoiceFlat::acAddExecute() {
    // A flat created in the editor becomes the choice only when the editor reports a nonzero id;
    // otherwise the dialog stays open.
    TEditFormBase* editor = OpenNewEditor(DC_FLAT);
    const qint64 id = editor ? editor->ObjectId() : 0;
    if (id == 0)
        return;
    m_resultId = id;
    // When there is no data module, the bare id is used as the text.
    m_resultText = TDM::instance() ? TDM::instance()->GetObjectNumberText(id) : QString::number(id);
    accept();
}

qint64 ChooseFlatByCode(QWidget* owner, qint64 recordId, QString& text) {
    TfmChoiceFlat dialog(owner, recordId);
    text.clear();
    // Any result other than Accepted returns 0 and leaves the text empty.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    text = dialog.ResultText();
    return dialog.ResultId();
}
