#pragma once

#include "core/base/DataClasses.h"
#include "framework/edit/EditField.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TEditDataSet;

// The engine of one edit window: it owns the window's field editors, holds the record's
// identity and runs the fixed sequences that open a record (a new one or a copy included),
// fill the lookups, load the controls, validate, save and cancel. Descendants replace the
// virtual steps; windows assign the events. Open and Save report failures through Failed;
// nothing is raised to the window.
class TEditData {
public:
    TEditData(QWidget* form, TEditDataSet& dataSet, ::DataClass dataClass, quint8 lookupMode, qint64 recordId,
              qint64 cloneSourceId = 0, quint8 cloneMode = 0);
    virtual ~TEditData();
    TEditData(const TEditData&) = delete;
    TEditData& operator=(const TEditData&) = delete;

    // Binding; each returns the binding's position.
    int AddField(QWidget* control, const QString& fieldName, const QString& caption = QString(),
                 const TFillProc& fill = {}, bool alwaysVisible = false, quint8 flags = 0,
                 bool clearWhenUnavailable = false);
    int AddMemoField(QWidget* memo, const QString& fieldName, const QString& caption, bool alwaysVisible,
                     quint8 flags, bool clearWhenUnavailable, int minHeight, int maxHeight);
    int AddDualListField(QAbstractItemView* available, QAbstractItemView* chosen, QAbstractButton* addButton,
                         QAbstractButton* removeButton, const TDVDualList::TChangeEvent& onChange,
                         const QString& fieldName, const QString& caption = QString(),
                         const TFillProc& fill = {}, bool alwaysVisible = false, quint8 flags = 0,
                         bool clearWhenUnavailable = false, QLineEdit* search = nullptr,
                         const QString& prompt = QString());
    int AddFieldGroup(QWidget* edit, QWidget* captionControl, QToolButton* dropDownButton,
                      const QString& indexFieldName, const QString& caption, const QStringList& fieldNames,
                      const QStringList& captions, const std::function<void(int)>& onIndexChange,
                      bool alwaysVisible = false, quint8 flags = 0, bool clearWhenUnavailable = false);
    // A field name given becomes the detail's, so that FindByField finds it.
    int AddDetail(std::unique_ptr<TDVDetail> detail, bool alwaysVisible,
                  const QString& fieldName = QString());

    TDVControl* GetControl(int position) const { return FieldList->GetItem(position); }
    TDVControl* FindByControl(const QObject* control) const { return FieldList->FindByControl(control); }
    TDVControl* FindByField(const QString& name) const { return FieldList->FindByField(name); }
    int Count() const { return FieldList->Count(); }
    qint64 GetComboId(const QObject* control) const { return FieldList->GetComboId(control); }
    int SetComboId(const QObject* control, qint64 id) { return FieldList->SetComboId(control, id); }

    // Sets the select's parameter when it has one of that name.
    void SetParam(const QString& name, const QString& value);
    void RefillLookups(int parentId, quint8 mode) { FieldList->RefillLookups(parentId, mode); }

    void Open();
    void ReOpen();
    void LoadControls();
    // False when the user must go back to the window (Failed false) or a step failed
    // (Failed true).
    bool Save();
    // Deletes a record still new (after rolling back what the edit wrote since it was
    // committed at opening), rolls back an existing one; never raises.
    void Cancel();
    bool ValidateRequired();
    void AddMissingField(QObject* control, const QString& name) { FieldList->AddMissingField(control, name); }
    bool GetModified() const;
    void ClearModified();

    std::unique_ptr<TEditFieldsList> FieldList;
    bool IsNew = false;
    qint64 RecordId;
    qint64 CloneSourceId;
    quint8 CloneMode;
    TEditDataSet* DataSet;
    QWidget* Form;
    ::DataClass DataClass;
    quint8 LookupMode;
    bool Failed = false;
    // Open, Save and Cancel commit or roll back the update transaction themselves; a window
    // that shares its caller's transaction turns it off.
    bool OwnTransaction = true;

    std::function<void()> OnAfterLookups;
    std::function<void()> OnNewId;
    std::function<bool()> OnBeforeLoad;
    std::function<bool()> OnAfterLoad;
    std::function<bool()> OnIsModified;
    std::function<void()> OnModifiedCleared;
    std::function<bool()> OnValidate;
    // The window may add names with AddMissingField here.
    std::function<void()> OnRequiredChecked;
    std::function<bool()> OnAfterCheck;
    std::function<void()> OnBeforeSave;
    // The argument: the record has no id yet.
    std::function<bool(bool noId)> OnNewRecord;
    std::function<bool()> OnBeforePost;
    std::function<bool()> OnAfterPost;
    std::function<void()> OnAfterSave;
    std::function<void()> OnCancel;

protected:
    // "ID" := RecordId when the select has that parameter.
    virtual void SetParams();
    virtual void AfterOpen() {}
    // Shows the missing names and answers 1 (back to the window); 2 runs the check again.
    virtual int ConfirmRequired(const QString& missingFields);
    // Before a saved record is written: when another user changed and committed a bound value
    // this save would overwrite, the user chooses: 1 overwrite, 2 read the record again (what
    // was changed here goes), 0 back to the window. 1 when nobody else changed anything.
    virtual int ConfirmOverwrite();
    virtual bool AfterPost();
    virtual void LoadLookups();
    // The base has no source of ids.
    virtual void NewId();
    virtual void Clone(quint8 cloneMode, qint64 sourceId);

    // Logs the failure and sets Failed.
    void Fail(const std::exception& e);
};
