#pragma once

#include "core/data/ReferenceStrings.h"
#include "framework/edit/ControlEvents.h"

#include <QMetaObject>
#include <QString>

#include <memory>
#include <vector>

class QObject;
class QWidget;
class TEditDataSet;
class TIdList;
class TSubGroup;

// Bits of TDVControl::Flags.
enum TDVControlFlag : quint8 {
    dcfRequired = 1,
    dcfWarnIfEmpty = 2,
    // A spin edit turns a negative number into an empty one.
    dcfNonNegative = 4,
};

using TFillProc = TReferenceStrings::TFillProc;
using TFilterFillProc = TReferenceStrings::TFilterFillProc;

// The binding of one edit control to one column of the window's record: the caption used in
// messages, the validation flags, whether the user changed the value, and one set of
// operations whatever the control is. The control belongs to its window. The kinds of
// control are the descendants; an operation that a kind does not support raises
// EAbstractError.
class TDVControl {
public:
    TDVControl(TEditDataSet* dataSet, const QString& fieldName, const QString& caption = QString(),
               bool alwaysVisible = false, quint8 flags = 0, bool clearWhenUnavailable = false);
    virtual ~TDVControl();
    TDVControl(const TDVControl&) = delete;
    TDVControl& operator=(const TDVControl&) = delete;

    // The class name as written in the source ("TEFComboBox").
    QString ClassName() const;

    virtual void DoChange(QObject* sender);
    virtual QObject* GetControl() const = 0;
    virtual bool GetModified() const { return Modified; }
    virtual void SetModified(bool modified) { Modified = modified; }
    virtual bool GetEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool GetVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool GetItemDisabled(qint64 id) const;
    virtual void SetItemDisabled(bool disabled, qint64 id);
    virtual TIdList* GetIds();
    virtual void Clear() = 0;
    virtual void InternalSetValue(const QString& value);
    virtual void InternalSetId(qint64 id);
    virtual void InternalSetItemIndex(int index);
    virtual QString GetText() const;
    virtual QString GetValue() const;
    virtual qint64 GetId() const;
    virtual void RefillLookup(int parentId, quint8 mode);
    virtual void FillLookup(int parentId, quint8 mode, const TFillProc& fill);
    virtual void FillLookupFiltered(int parentId, quint8 mode, const TFilterFillProc& fill,
                                    const QString& filter);
    virtual bool Load();
    virtual void AddLookupItem(const QString& caption, qint64 id);
    virtual void InsertLookupItem(const QString& caption, int position, qint64 id);
    virtual void DeleteLookupItem(qint64 id);
    virtual bool IsEmpty() const = 0;
    // False: clears. True: clears only a control marked ClearWhenUnavailable that is
    // disabled or hidden, or whose row is hidden.
    virtual void ClearIfUnavailable(bool onlyWhenUnavailable);
    virtual bool Save();
    // The control shows a value that the record does not hold (a default put in the box without
    // a change of the record): the save writes it, as the user took it for the record's.
    virtual bool ShowsUnheldValue() const { return false; }

    void SetCaption(const QString& caption);
    // As the user would: the value, then the modified state (a chooser's own included).
    void SetValue(const QString& value);
    void SetId(qint64 id);
    void SetItemIndex(int index);
    void IncludeFlags(quint8 bits) { Flags |= bits; }
    // Clears the bits only when all of them are set.
    void ExcludeFlags(quint8 bits);
    bool IsRequiredSatisfied() const;
    // A disabled control is never warned about.
    bool IsWarnSatisfied() const;
    // Whether the control's line is needed in its group (always true outside groups).
    bool ShouldShow(bool hideEmpty) const;
    void ApplySubGroupVisibility(bool hidden, bool hideEmpty);

    TEditDataSet* DataSet;
    // -1 when there is no record or no column of that name.
    int FieldIndex = -1;
    QString FieldName;
    QString Caption;
    TSubGroup* SubGroup = nullptr;
    bool AlwaysVisible;
    quint8 Flags;
    // The user answered No to the warn-if-empty question; never reset.
    bool WarnDeclined = false;
    bool ClearWhenUnavailable;
    bool Modified = false;
    // The window's handler of the event the binding took over.
    TControlHandler PreviousHandler;

protected:
    [[noreturn]] void NotDefined(const char* method) const;
    // Takes the event of the control over for the lifetime of the binding; returns the
    // window's previous handler.
    TControlHandler TakeOver(QWidget* control, TControlEventKind kind, TControlHandler own);

private:
    std::vector<std::unique_ptr<TEventTakeOver>> m_takeOvers;
};

// The base of the detail lists of the record editors (photos, files, links ...): loaded
// and saved whatever their column and modified state.
class TDVDetail : public TDVControl {
public:
    using TDVControl::TDVControl;

    virtual void SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId);
    virtual void AfterClonePost();
    // What the detail keeps outside the database (copies of files) follows the window's own
    // transaction: after its commit at a save, and after its rollback at a cancel (newRecord: the
    // record's row went too). Nothing by default.
    virtual void AfterSave() {}
    virtual void AfterCancel(bool newRecord) { Q_UNUSED(newRecord); }
};

// The bindings of one window, owned, in binding order.
class TDVControlsList {
public:
    explicit TDVControlsList(TEditDataSet* dataSet) : DataSet(dataSet) {}
    virtual ~TDVControlsList();
    TDVControlsList(const TDVControlsList&) = delete;
    TDVControlsList& operator=(const TDVControlsList&) = delete;

    int Count() const { return int(m_items.size()); }
    // EListError outside the list.
    TDVControl* GetItem(int position) const;
    int Add(std::unique_ptr<TDVControl> control);

    // The binding of the control, of a check tree over that tree view, of a dual list whose
    // available list it is, or of a field group shown in that edit; -1 when none.
    int IndexOfControl(const QObject* control) const;
    // Exact name, letter case included.
    int IndexOfField(const QString& name) const;
    TDVControl* FindByControl(const QObject* control) const;
    TDVControl* FindByField(const QString& name) const;

    bool GetModified() const;
    void SetModified(bool modified);
    // 0 when the control has no binding.
    qint64 GetComboId(const QObject* control) const;
    // The binding's position, -1 (and nothing changed) when the control has none.
    int SetComboId(const QObject* control, qint64 id);
    void RefillLookups(int parentId, quint8 mode);

    bool CheckRequired();
    // An empty name: the caption of the control's binding, else its column name, else
    // "[unknown]". The first control that can take the focus gets it.
    void AddMissingField(QObject* control, const QString& name);
    // True: go on saving.
    bool CheckWarnIfEmpty(QWidget* window);
    // A number box whose number its column cannot hold exactly (one worked out from others
    // can be longer than a box takes typed) is named and focused; false then.
    bool CheckNumbers(QWidget* window);
    void ClearUnavailable();

    virtual bool LoadAll() = 0;
    virtual bool SaveAll() = 0;

    TEditDataSet* DataSet;
    QString MissingFields;
    bool FocusDone = false;

private:
    std::vector<std::unique_ptr<TDVControl>> m_items;
};

// Control helpers ----------------------------------------------------------------------

// Brings the control to the user: every tab page on the way becomes current and the control
// takes the focus (a check tree's tree for its chooser). False when a link of the chain is
// hidden or disabled; true for no control.
bool ShowAndFocusControl(QObject* control);
// Whether the control holds no value, by its class.
bool IsControlEmpty(const QObject* control);
void EnableChildControls(QWidget* container, bool enabled);
// The nearest of the control and its parents that is of the class; nullptr when none.
QWidget* FindParentOfClass(QWidget* control, const QMetaObject& cls);
template <typename T> T* FindParentOfClass(QWidget* control) {
    return static_cast<T*>(FindParentOfClass(control, T::staticMetaObject));
}
