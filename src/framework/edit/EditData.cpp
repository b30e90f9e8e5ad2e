/*
 * Drives one record edit through TEditDataSet. Open runs the clone and new-id steps first. When
 * the window owns its transaction, Open then inserts and commits a new row, reopens the select by
 * ID, fills the lookups and loads the controls. Save moves control values into the dataset through
 * the field list, validates them, asks about changes another user committed, posts, reads the ID
 * back and commits. Cancel undoes the edit by rollback and, for a new record, deletes the row
 * committed at opening. Open, ReOpen, LoadControls and Save reset Failed on entry and return once
 * a step sets it; in them an event answering false ends the sequence.
 */
#include "framework/edit/EditData.h"

#include "core/base/ErrorLog.h"
#include "framework/edit/EditDataSet.h"
#include "platform/MessageBox.h"

#include "firebird/Transaction.h"

#include <QWidget>

namespace {

// A transaction that never started has nothing to commit.
void commitIfActive(fb::Transaction& tr) {
    if (tr.isActive())
        tr.commit();
}

} // namespace

// FieldList is built over the same dataset the record is edited in, so every binding reads and
// writes that dataset's columns. Save tests the form for null before asking it for the focused
// control.
TEditData::TEditData(QWidget* form, TEditDataSet& dataSet, ::DataClass dataClass, quint8 lookupMode,
                     qint64 recordId, qint64 cloneSourceId, quint8 cloneMode)
    : FieldList(std::make_unique<TEditFieldsList>(&dataSet)), RecordId(recordId),
      CloneSourceId(cloneSourceId), CloneMode(cloneMode), DataSet(&dataSet), Form(form), DataClass(dataClass),
      LookupMode(lookupMode) {}

TEditData::~TEditData() = default;

int TEditData::AddField(QWidget* control, const QString& fieldName, const QString& caption,
                        const TFillProc& fill, bool alwaysVisible, quint8 flags, bool clearWhenUnavailable) {
    return FieldList->Add(control, fieldName, caption, fill, alwaysVisible, flags, clearWhenUnavailable);
}

int TEditData::AddMemoField(QWidget* memo, const QString& fieldName, const QString& caption,
                            bool alwaysVisible, quint8 flags, bool clearWhenUnavailable, int minHeight,
                            int maxHeight) {
    return FieldList->AddMemo(memo, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable, minHeight,
                              maxHeight);
}

int TEditData::AddDualListField(QAbstractItemView* available, QAbstractItemView* chosen,
                                QAbstractButton* addButton, QAbstractButton* removeButton,
                                const TDVDualList::TChangeEvent& onChange, const QString& fieldName,
                                const QString& caption, const TFillProc& fill, bool alwaysVisible,
                                quint8 flags, bool clearWhenUnavailable, QLineEdit* search,
                                const QString& prompt) {
    return FieldList->AddDualList(available, chosen, addButton, removeButton, onChange, fieldName, caption,
                                  fill, alwaysVisible, flags, clearWhenUnavailable, search, prompt);
}

int TEditData::AddFieldGroup(QWidget* edit, QWidget* captionControl, QToolButton* dropDownButton,
                             const QString& indexFieldName, const QString& caption,
                             const QStringList& fieldNames, const QStringList& captions,
                             const std::function<void(int)>& onIndexChange, bool alwaysVisible, quint8 flags,
                             bool clearWhenUnavailable) {
    return FieldList->AddFieldGroup(edit, captionControl, dropDownButton, indexFieldName, caption, fieldNames,
                                    captions, onIndexChange, alwaysVisible, flags, clearWhenUnavailable);
}

// A detail given without a field name keeps the FieldName it already has.
int TEditData::AddDetail(std::unique_ptr<TDVDetail> detail, bool alwaysVisible, const QString& fieldName) {
    if (!fieldName.isEmpty())
        detail->FieldName = fieldName;
    return FieldList->AddDetail(std::move(detail), alwaysVisible);
}

// Names the select lacks are skipped without error, so SetParams can run against a select that has
// no ID parameter.
void TEditData::SetParam(const QString& name, const QString& value) {
    if (DataSet->HasParam(name))
        DataSet->SetParam(name, value);
}

void TEditData::Fail(const std::exception& e) {
    WriteErrorLog(e);
    Failed = true;
}

void TEditData::SetParams() {
    SetParam(QStringLiteral("ID"), QString::number(RecordId));
}

// The base always answers 1, so ValidateRequired's retry loop makes a single pass unless a
// descendant answers 2.
int TEditData::ConfirmRequired(const QString& missingFields) {
    ShowSystemMessageBox(Form, QStringLiteral("Необходимо заполнить следующие поля:\r\n") + missingFields,
                         QStringLiteral("Внимание"), MsgIcon::Warning, QMessageBox::Ok);
    return 1;
}

int TEditData::ConfirmOverwrite() {
    QStringList names;
    try {
        // ChangedElsewhere gives select field names. Only names bound to a control are listed,
        // under the control's caption or, lacking one, the name itself. When none remain, the
        // answer is 1 and the save goes on.
        for (const QString& column : DataSet->ChangedElsewhere())
            if (const TDVControl* control = FieldList->FindByField(column))
                names << (control->Caption.isEmpty() ? column : control->Caption);
    } catch (const std::exception& e) {
        // A failed read answers 0, so Save returns to the window with Failed set.
        Fail(e);
        return 0;
    }
    if (names.isEmpty())
        return 1;
    const auto answer = ShowSystemMessageBox(
        Form,
        QStringLiteral("Пока запись была открыта, другой пользователь изменил и сохранил в ней: %1.\r\n\r\n"
                       "Да - сохранить ваши значения вместо его изменений.\r\n"
                       "Нет - загрузить запись заново (ваши несохраненные изменения будут потеряны).\r\n"
                       "Отмена - вернуться к редактированию.")
            .arg(names.join(QStringLiteral(", "))),
        QStringLiteral("Запись изменена другим пользователем"), MsgIcon::Warning,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel and any other dialog result map to 0.
    return answer == QMessageBox::Yes ? 1 : answer == QMessageBox::No ? 2 : 0;
}

bool TEditData::AfterPost() {
    // Without an OnAfterPost handler the post stands as successful.
    return OnAfterPost ? OnAfterPost() : true;
}

void TEditData::LoadLookups() {
    FieldList->RefillLookups(0, 0);
    // OnAfterLookups runs after the refill, so it sees the filled lists.
    if (OnAfterLookups)
        OnAfterLookups();
}

void TEditData::NewId() {
    RecordId = 0;
    // Because Failed is set, the base Open stops before inserting whenever a new record is opened
    // with its own transaction; a descendant must supply RecordId.
    Failed = true;
}

void TEditData::Clone(quint8, qint64) {
    // In the base, Open stops whenever CloneSourceId is nonzero.
    Failed = true;
}

void TEditData::Open() {
    Failed = false;
    if (CloneSourceId != 0) {
        Clone(CloneMode, CloneSourceId);
        if (Failed)
            return;
    }
    // A copy always counts as new, whatever RecordId holds: RecordId 15 with CloneSourceId 7 gives
    // IsNew true.
    IsNew = CloneSourceId != 0 || RecordId == 0;
    // With a shared transaction no id is drawn here. Save's DataSet->Edit then appends when ReOpen
    // found no row, and the ID is taken from the posted row.
    if (OwnTransaction && RecordId == 0) {
        NewId();
        if (Failed)
            return;
    }
    if (OwnTransaction && IsNew && CloneSourceId == 0) {
        // The new row is written at once, so that detail rows can refer to it while the
        // window is open.
        try {
            DataSet->Open();
            DataSet->Append();
            // OnNewRecord gets true when no id was drawn. Answering false leaves the appended row
            // unposted and ends Open with Failed set.
            if (OnNewRecord && !OnNewRecord(RecordId == 0)) {
                Failed = true;
                return;
            }
            DataSet->Post();
            commitIfActive(DataSet->UpdateTransaction());
        } catch (const std::exception& e) {
            Fail(e);
            return;
        }
    }
    // Every path reopens the select, so the controls load what it now returns for RecordId.
    ReOpen();
    if (Failed)
        return;
    LoadLookups();
    LoadControls();
}

void TEditData::ReOpen() {
    Failed = false;
    try {
        // Closing first lets SetParams change the ID parameter before the select runs again.
        DataSet->Close();
        SetParams();
        DataSet->Open();
        AfterOpen();
    } catch (const std::exception& e) {
        Fail(e);
    }
}

void TEditData::LoadControls() {
    Failed = false;
    // OnBeforeLoad answering false skips both the field load and OnAfterLoad.
    if (OnBeforeLoad) {
        Failed = !OnBeforeLoad();
        if (Failed)
            return;
    }
    try {
        // LoadAll answering false fails without a log entry; an exception is logged by Fail.
        Failed = !FieldList->LoadAll();
    } catch (const std::exception& e) {
        Fail(e);
    }
    // OnAfterLoad runs only after a successful load.
    if (!Failed && OnAfterLoad)
        Failed = !OnAfterLoad();
}

bool TEditData::ValidateRequired() {
    int answer = 1;
    // The loop repeats only while ConfirmRequired answers 2. With the base's answer of 1 there is
    // one pass, and any names still missing end in false.
    do {
        // OnValidate answering false ends validation at once, with no required-field check, no
        // message and Failed untouched.
        if (OnValidate && !OnValidate())
            return false;
        FieldList->CheckRequired();
        if (OnRequiredChecked)
            OnRequiredChecked();
        if (FieldList->MissingFields.isEmpty())
            break;
        answer = ConfirmRequired(FieldList->MissingFields);
    } while (answer == 2);
    if (!FieldList->MissingFields.isEmpty())
        return false;
    // CheckWarnIfEmpty runs only once every required field is filled; its answer, then
    // OnAfterCheck, decides the result.
    bool result = FieldList->CheckWarnIfEmpty(Form);
    if (result && OnAfterCheck)
        result = OnAfterCheck();
    return result;
}

bool TEditData::Save() {
    // Failed starts false, so a return on validation, on a declined overwrite or on a deleted
    // record means stay in the window, not that a step failed.
    Failed = false;
    // Text still being typed is taken over.
    if (Form)
        if (QWidget* active = Form->focusWidget())
            ShowAndFocusControl(active);
    // ClearUnavailable runs before validation, so the checks and the later SaveAll see the cleared
    // values.
    FieldList->ClearUnavailable();
    if (!ValidateRequired() || !FieldList->CheckNumbers(Form))
        return false;
    try {
        // Edit appends when the dataset holds no row; SaveAll then writes the controls into that
        // row.
        DataSet->Edit();
        if (OnBeforeSave)
            OnBeforeSave();
        if (!FieldList->SaveAll()) {
            Failed = true;
            return false;
        }
    } catch (const std::exception& e) {
        Fail(e);
        return false;
    }
    // For a new record opened with its own transaction and no copy, OnNewRecord already ran once
    // in Open; here it runs again after the controls are written.
    if (IsNew && OnNewRecord) {
        Failed = !OnNewRecord(RecordId == 0);
        if (Failed)
            return false;
    }
    if (OnBeforePost) {
        Failed = !OnBeforePost();
        if (Failed)
            return false;
    }
    if (!IsNew) {
        switch (ConfirmOverwrite()) {
        case 0:
            return false;
        case 2:
            // What this window changed goes; the record is read again as it now stands.
            Cancel();
            // With OwnTransaction, Cancel rolls back the update transaction first, so Open reads
            // the other user's committed values. Save still answers false; Failed then tells
            // whether the reload worked.
            Open();
            return false;
        default:
            break;
        }
        if (Failed)
            return false;
    }
    try {
        try {
            DataSet->Post();
        } catch (const ERecordDeleted&) {
            // Nothing of the window is thrown away: the user decides what becomes of it.
            ShowSystemMessageBox(
                Form,
                QStringLiteral("Пока запись была открыта, другой пользователь удалил её, поэтому сохранить "
                               "изменения нельзя.\r\n\r\nОкно остаётся открытым со всем, что вы ввели: "
                               "перенесите нужное в новую запись, затем закройте окно без сохранения."),
                QStringLiteral("Запись удалена другим пользователем"), MsgIcon::Warning, QMessageBox::Ok);
            // Failed stays false: this is a return to the window, not a failure.
            return false;
        }
        // A record saved without an id takes the ID value this dataset posted. A select with no ID
        // column leaves RecordId at 0.
        if (RecordId == 0) {
            const int id = DataSet->FieldIndex(QStringLiteral("ID"));
            if (id >= 0)
                RecordId = DataSet->FieldInfo(id).kind == fb::FieldKind::BigInt
                               ? DataSet->AsInt64(id)
                               : qint64(qint32(DataSet->AsInt64(id)));
        }
    } catch (const std::exception& e) {
        Fail(e);
        return false;
    }
    // AfterPost runs after the post but before the commit, so it can still write in the same
    // transaction or stop the commit by answering false.
    Failed = !AfterPost();
    if (Failed)
        return false;
    if (OwnTransaction) {
        try {
            commitIfActive(DataSet->UpdateTransaction());
        } catch (const std::exception& e) {
            Fail(e);
            return false;
        }
    }
    // Only once the rows are committed may the details drop what the edit deleted.
    if (OwnTransaction)
        FieldList->AfterSave();
    // The record now counts as saved. A second Save updates instead of inserting, and a later Open
    // does not copy again.
    IsNew = false;
    CloneSourceId = 0;
    CloneMode = 0;
    if (OnAfterSave)
        OnAfterSave();
    // The modified flags clear after OnAfterSave, so changes it makes to the controls are not
    // reported as modified.
    ClearModified();
    return true;
}

void TEditData::Cancel() {
    // Nothing is shown and nothing raised; a row that could not be deleted leaves a trace
    // in the error log.
    const bool wasNew = IsNew;
    // The edit's rows are gone: the details may drop what the edit made outside the database.
    bool undone = false;
    try {
        if (IsNew) {
            // A dataset never opened has no row to remove.
            if (DataSet->IsOpen()) {
                if (OwnTransaction) {
                    // What the edit wrote since the row was committed at opening (detail rows,
                    // deletion records, other records' updates) goes, not committed as orphans;
                    // the row's own deletion then takes what was committed with it.
                    if (DataSet->UpdateTransaction().isActive())
                        DataSet->UpdateTransaction().rollback();
                    // undone is set before the deletion, so the details hear of the rollback even
                    // if the deletion then fails.
                    undone = true;
                    // Leaving Insert or Edit state first matters because Delete on a row in Insert
                    // only cancels it and writes nothing.
                    DataSet->Cancel();
                    if (!DataSet->IsEmpty())
                        DataSet->Delete();
                    commitIfActive(DataSet->UpdateTransaction());
                } else {
                    // With a shared transaction nothing is committed or rolled back here; the
                    // deletion stays in the caller's transaction.
                    DataSet->Delete();
                }
            }
        } else if (OwnTransaction) {
            // An existing record keeps its committed state; only uncommitted writes go, and only
            // with OwnTransaction.
            if (DataSet->UpdateTransaction().isActive())
                DataSet->UpdateTransaction().rollback();
            undone = true;
        }
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    // With a shared transaction nothing was rolled back, so the details are not told.
    if (undone)
        FieldList->AfterCancel(wasNew);
    try {
        // OnCancel runs whatever happened above, in its own guard, so its exception is logged as
        // well.
        if (OnCancel)
            OnCancel();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
}

bool TEditData::GetModified() const {
    if (FieldList->GetModified())
        return true;
    return OnIsModified ? OnIsModified() : false;
}

void TEditData::ClearModified() {
    FieldList->SetModified(false);
    if (OnModifiedCleared)
        OnModifiedCleared();
}
