#pragma once

#include "core/ui/DVForm.h"
#include "editing/base/EditFormObject.h"

#include <memory>

class TEditDataSet;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The base of the modal edit dialogs (the new-client dialog): one record's edit data over the
// dialog's select "DataQuery", opened once the dialog shows, and the closing rules: unless the
// dialog closes without asking, changes are offered to be saved.
class TEditForm : public TParentedForm {
    Q_OBJECT
public:
    ~TEditForm() override;

    qint64 ObjectId() const;
    bool IsNewRecord() const;
    // Opens the record (a new one is written at once); false when that failed.
    bool Open();
    // Saves through the edit data; a failure shows the error box.
    bool Save();
    TEditDataObject* EditData() const { return m_editData.get(); }
    TEditDataSet& DataSet() const { return *m_record; }
    fb::Transaction& UpdateTransaction() const { return *m_updateTr; }

    bool CloseWithoutAsking = false;

    // The close button and Esc: the closing rules.
    void reject() override;

protected:
    // id 0: a new record.
    TEditForm(QWidget* owner, qint64 id, DataClass dataClass, const TEditFormObject::TRecordSource& source,
              const TEditFormObject::TEditDataMaker& makeEditData);

    // After a new record was opened.
    virtual void AfterOpenNew() {}
    // After the record was opened, new or not.
    virtual void AfterOpened() {}
    // Closes with Cancel, the edit cancelled, once the running handler has returned.
    void CancelLater();

    void showEvent(QShowEvent* event) override;

private:
    void openShown();

    std::unique_ptr<fb::Transaction> m_readTr;
    std::unique_ptr<fb::Transaction> m_updateTr;
    std::unique_ptr<fb::DataSet> m_dataQuery;
    std::unique_ptr<TEditDataSet> m_record;
    std::unique_ptr<TEditDataObject> m_editData;
    bool m_shownOnce = false;
};
