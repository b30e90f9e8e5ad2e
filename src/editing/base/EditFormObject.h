#pragma once

#include "core/ui/FormManager.h"
#include "editing/base/EditDataObject.h"
#include "framework/objects/ObjectServices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QAction;
class QToolBar;
class QVBoxLayout;
class TEditDataSet;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The base of every non-modal record editor (estate offers and demands, contacts, companies).
// It owns the record's edit data over the select the concrete editor names, decides at
// creation whether the user may edit the record or must take its rights over first, builds the
// common toolbar "tbTop" and runs the save, close, clone and rights dialogues all editors share.
//
// How a concrete editor is made and extends it:
// - It is created only through Create<T>(...), never with new: the creation step (take-over
//   check, BuildInterface, FormCreate) needs the concrete class, and what raises there frees
//   the half-made window and reaches the caller (the window manager's caller). Its constructor
//   is public, or it befriends TEditFormObject. Its maker joins SetEditFormMaker
//   (editing/RecordEditing.h), through which the window manager opens it.
// - Its constructor passes the window-size key, the record's select and table, the record mode
//   and an edit-data maker (TEditDataEstate for the estate editors); it builds nothing there.
// - FormCreate: creates the content (frames, lists) in Body() and installs the edit data's
//   events. FormShow: binds the fields, before the record is loaded on the first show.
// - BuildInterface and BuildActions: the overrides call the inherited one first; BuildActions
//   then adds its items with AddToolbarItem at a position.
// - UpdateControls: its enable and visibility rules, called after every relevant change.
// - Save, ChangeRight, TransferRights may be overridden; the overrides call these.
class TEditFormObject : public TEditFormBase {
    Q_OBJECT
public:
    // The record's select (its parameter :ID; :DBUSER_ID and :DATA_CLASS when it has them) and
    // the table that saving writes.
    struct TRecordSource {
        QString Sql;
        QString TableName;
        QStringList KeyFields{QStringLiteral("ID")};
    };
    using TEditDataMaker = std::function<std::unique_ptr<TEditDataObject>(
        QWidget* form, quint8 sourceByte, qint64 recordId, qint64 cloneSourceId, quint8 mode,
        DataClass dataClass, TEditDataSet& dataSet)>;
    // The maker of a kind's edit data class.
    template <class TData> static TEditDataMaker EditDataOf() {
        return [](QWidget* form, quint8 sourceByte, qint64 id, qint64 cloneId, quint8 mode, DataClass dc,
                  TEditDataSet& ds) -> std::unique_ptr<TEditDataObject> {
            return std::make_unique<TData>(form, sourceByte, id, cloneId, mode, dc, ds);
        };
    }

    // The concrete editor, created and through its creation step; EditForm::EEditDenied,
    // EChangeRightError, EAgentUnknown or a database error raise with no window left.
    template <class T, class... Args> static T* Create(Args&&... args) {
        std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
        form->RunCreateStep();
        return form.release();
    }

    ~TEditFormObject() override;

    qint64 ObjectId() const override;
    int RecordAgencyId() const;
    int RecordAgentId() const;
    TEditDataObject* EditData() const { return m_editData.get(); }
    TEditDataSet& DataSet() const { return *m_record; }
    fb::Transaction& ReadTransaction() const { return *m_readTr; }
    fb::Transaction& UpdateTransaction() const { return *m_updateTr; }
    bool IsNewRecord() const { return m_editData->IsNew; }
    // The bound wrapper of a control; none for a control that is not bound.
    TDVControl* FindControl(const QObject* control) const { return m_editData->FindByControl(control); }

    bool TakeOverMode() const { return m_takeOverMode; }
    // The agent who owned the record before it was taken over; 0 in normal mode.
    int OriginalAgentId() const { return m_originalAgentId; }
    bool IsForeignMode() const { return m_originalAgentId != 0; }
    // The user's colour mark of the record (0x00BBGGRR); 0 until a mark is read.
    int MarkColor() const { return m_markColor; }
    bool CloseWithoutAsking() const { return m_closeWithoutAsking; }
    // Marks the window to close without asking (a new record's row is deleted again) and closes
    // it once the running handler has returned; the window is then freed (deleteLater).
    void CloseWithoutAskingLater();
    void CloseForExit() override;

    QToolBar* Toolbar() const { return m_toolbar; }
    QAction* SaveAction() const { return m_saveAction; }
    QAction* TransferAction() const { return m_transferAction; }
    QAction* MessagesAction() const { return m_messagesAction; }
    // Where the concrete editor puts its content, below the toolbar.
    QWidget* Body() const { return m_body; }

    // Opens or reopens the record; false when that failed.
    bool LoadRecord();
    // Opens a new editor that copies this record, after asking to save what was changed.
    void Clone();

    // The "Передать права" dialogue.
    virtual void TransferRights();
    // Saves through the edit data; on success the list view of the data class shows the row.
    virtual bool Save();
    // Passes the rights on this record to the user and offers to publish it.
    virtual void ChangeRight(int receiverId);
    // The concrete editor's enable and visibility rules.
    virtual void UpdateControls() {}

    // The toolbar's action handlers.
    void SaveAndReload();
    void ShowCard();
    void PresentToWord();
    void PresentToPdf();
    void ShowMessages();
    void ChooseMarkColor();
    void CopyLink();
    // Uploads the changes, then the transfers, and refreshes the list view.
    void PublishRightsChange();

protected:
    // manager: the window manager that keeps the window; windowSizeKey: "ESTATE", "CONTACT" or
    // "COMPANY"; sourceByte and cloneSourceId: the record a new one is copied from (as
    // TEditDataObject takes them); id 0: a new record; mode: 1 offers, 2 demands, 0 clients and
    // companies.
    TEditFormObject(TFormManager* manager, const QString& windowSizeKey, bool takeOverMode, quint8 sourceByte,
                    qint64 id, qint64 cloneSourceId, quint8 mode, DataClass dataClass,
                    const TRecordSource& source,
                    const TEditDataMaker& makeEditData = EditDataOf<TEditDataObject>());

    // Passes the rights of the records (and opens those of mode 2) to the user, then offers to
    // publish them; the error box when that failed.
    void TransferChanges(const TChangeRights& changes, int receiverId);

    // The toolbar, then its items.
    virtual void BuildInterface();
    // The common items; descendants call it first, then add theirs.
    virtual void BuildActions();
    // The concrete editor's creation (its content and the edit data's events) and its step of the
    // first show (the field binding, before the record loads).
    virtual void FormCreate() {}
    virtual void FormShow() {}
    // The first show's step after the window size: FormShow, the record's load and the transfer
    // action; false when the record could not be loaded (the window then closes with the error).
    virtual bool ShowStep();
    // The field that takes the user's first keys; none: the first bound field that takes keys,
    // when the showing gave the focus to no field.
    virtual QWidget* FirstField() const { return nullptr; }

    // An item of "tbTop" before the item at index (-1: appended). Width and minimum height are
    // the least the button keeps; a caption that is wider than the width breaks at its space.
    QAction* AddToolbarItem(int index, const QString& caption, int imageIndex,
                            const std::function<void()>& handler, int width = 0, int minHeight = 0);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RunCreateStep();
    void CheckTakeOver();
    void TakeOver();
    void ReleaseTakeOver();
    // Gives the rights back to the agent after a take-over; the publication's success.
    bool GiveBack(int agentId);
    TFormManager* Manager() const;
    QWidget* MainWindow() const;
    void UpdateTransferAction();
    // The first field that takes keys gets the focus, unless the showing gave it to one.
    void focusFirstField();

    std::unique_ptr<fb::Transaction> m_readTr;
    std::unique_ptr<fb::Transaction> m_updateTr;
    std::unique_ptr<fb::DataSet> m_dataQuery;
    std::unique_ptr<TEditDataSet> m_record;
    std::unique_ptr<TEditDataObject> m_editData;
    QVBoxLayout* m_layout = nullptr;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_body = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_transferAction = nullptr;
    QAction* m_messagesAction = nullptr;
    int m_markColor = 0;
    bool m_takeOverMode;
    int m_originalAgentId = 0;
    bool m_closeWithoutAsking = false;
    bool m_shownOnce = false;
};
