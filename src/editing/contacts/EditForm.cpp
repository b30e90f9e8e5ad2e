/*
 * A dialog that edits one record. The constructor opens the data on a read-only committed
 * transaction and writes through a separate update transaction, with the edit data made over that
 * record. The first show that the program asks for, and not the window system, queues the opening
 * so that it runs after the dialog is on screen. A failed open closes the dialog without asking.
 * Otherwise reject asks whether to save changes.
 */
#include "editing/contacts/EditForm.h"

#include "core/data/Data.h"
#include "core/ui/ControlUtils.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "framework/edit/EditDataSet.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QShowEvent>

TEditForm::TEditForm(QWidget* owner, qint64 id, DataClass dataClass, const TEditFormObject::TRecordSource& source,
                     const TEditFormObject::TEditDataMaker& makeEditData)
    : TParentedForm(owner) {
    TDM* dm = TDM::instance();
    if (!dm)
        throw EInvalidOperation(QStringLiteral("An edit dialog needs the data module"));
    m_readTr = std::make_unique<fb::Transaction>(dm->Database, fb::TransactionParams::readOnlyCommitted());
    m_updateTr = std::make_unique<fb::Transaction>(dm->Database);
    m_dataQuery = std::make_unique<fb::DataSet>(*m_readTr, source.Sql);
    m_record = std::make_unique<TEditDataSet>(*m_dataQuery, *m_updateTr, source.TableName, source.KeyFields);
    // The maker receives *m_record, so the record and its query must be built before this call.
    m_editData = makeEditData(this, 0, id, 0, 0, dataClass, *m_record);
}

TEditForm::~TEditForm() = default;

qint64 TEditForm::ObjectId() const {
    return m_editData->RecordId;
}

bool TEditForm::IsNewRecord() const {
    return m_editData->IsNew;
}

bool TEditForm::Open() {
    m_editData->Open();
    return !m_editData->Failed;
}

bool TEditForm::Save() {
    const bool saved = m_editData->Save();
    // An error is shown only when the edit data is marked failed; a false result without that flag
    // shows nothing.
    if (m_editData->Failed)
        ShowErrorMessage(this);
    return saved;
}

void TEditForm::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window,
    // so the data is opened only once.
    if (m_shownOnce || event->spontaneous())
        return;
    m_shownOnce = true;
    DropUnfitCharsAsTyped(this);
    // After the dialog is on screen, not inside its showing.
    QMetaObject::invokeMethod(this, &TEditForm::openShown, Qt::QueuedConnection);
}

void TEditForm::openShown() {
    if (!Open()) {
        ShowErrorMessage(this);
        // This flag makes reject skip the save question for a record that never opened.
        CloseWithoutAsking = true;
        reject();
        return;
    }
    // AfterOpenNew runs only for new records and always before AfterOpened.
    if (IsNewRecord())
        AfterOpenNew();
    AfterOpened();
}

void TEditForm::CancelLater() {
    CloseWithoutAsking = true;
    // The reject is queued so that it runs after the current handler returns.
    QMetaObject::invokeMethod(this, &TEditForm::reject, Qt::QueuedConnection);
}

void TEditForm::reject() {
    if (CloseWithoutAsking || !m_editData->GetModified()) {
        m_editData->Cancel();
        TParentedForm::reject();
        return;
    }
    const auto answer = ShowSystemMessageBox(this, QStringLiteral("Сохранить сделанные изменения?"),
                                             QStringLiteral("Сохранить?"), MsgIcon::Question,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::No) {
        m_editData->Cancel();
        TParentedForm::reject();
    } else if (answer == QMessageBox::Yes && Save()) {
        accept();
    }
}
