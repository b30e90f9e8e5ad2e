#pragma once

#include "core/base/IdList.h"
#include "core/data/ReferenceStrings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QTreeView;
class QWidget;
class TDialogMultiSelectParam;
class TDualListParam;
class TFilterEditItem;
class TFilterEditList;
class TFilterValueList;
class TTreeViewParam;

using TFilterFill = TReferenceStrings::TFillProc;
using TFilterFillWithText = TReferenceStrings::TFilterFillProc;

// Takes over the whole behaviour of one filter item whose controls no fixed rule reads:
// several boxes that make one condition, a value in a chosen unit, a condition on other
// columns. The item owns it.
class TFilterEditExtension {
public:
    virtual ~TFilterEditExtension() = default;

    virtual void Fill(const QStringList& texts, const TIdList& ids);
    virtual void SetValue(const QString& value);
    virtual bool Validate();
    // Both texts stay empty when the controls give no condition. The SQL is built only
    // from numbers the extension parsed, never from a control's text.
    virtual void GetValue(QString& value, QString& sql);
    virtual void Clear();

    TFilterEditItem* Item = nullptr;
};

// A line edit marked so becomes a choice of several values through a dialog (style 0 two
// lists, 1 grouped check list) when it is bound to a filter item.
void MarkButtonEdit(QLineEdit* edit, int style);
bool IsButtonEdit(const QObject* control);

// A tree view marked so becomes a tri-state check tree when it is bound to a filter item:
// ticking a node ticks its children, and a parent shows whether some of them are ticked.
void MarkTristateTree(QTreeView* tree);

// One condition bound to one control, or to two for a range. A tree view is bound through
// a check tree and a button edit through a multi-select choice, both owned by the item.
class TFilterEditItem {
public:
    TFilterEditItem(TFilterEditList* owner, QObject* control1, QObject* control2, const QString& fieldName,
                    const QString& fieldName2, const QString& caption, TFilterFill fillProc, quint8 kind,
                    bool exclude, std::unique_ptr<TFilterEditExtension> extension);
    ~TFilterEditItem();
    TFilterEditItem(const TFilterEditItem&) = delete;
    TFilterEditItem& operator=(const TFilterEditItem&) = delete;

    // 1 or 2; nullptr for another number or a missing control.
    QObject* GetControl(int number) const;
    // Fills the item through a procedure that also takes a text, instead of its own.
    void FillWith(const TFilterFillWithText& fill, const QString& text, quint8 fillParam, int parentId);

    // Both controls (or the binding) hold nothing.
    bool IsEmpty() const;
    bool IsValid() const;
    // The value text of the controls (or the extension's, with its SQL).
    void ReadValue(QString& value, QString& sql) const;
    // Writes the value text back into the controls with their signals blocked.
    void WriteValue(const QString& value);
    void ClearControls();
    void FillItem(int parentId, quint8 fillParam, const TFilterFill& fill);

    QString FieldName;
    QString FieldName2;
    QString Caption;
    QObject* Control1 = nullptr;
    QObject* Control2 = nullptr;
    std::unique_ptr<TIdList> Ids;
    TFilterFill FillProc;
    quint8 Kind = 1;
    bool Exclude = false;
    std::unique_ptr<TFilterEditExtension> Extension;
    QString Value;
    QString SQL;
    QString Prompt1;
    QString Prompt2;
    bool RadioWasChecked = false;

    TFilterEditList* Owner() const { return m_owner; }
    // The tree view a check-tree binding wraps, or the edit of a multi-select binding.
    QObject* WrappedControl() const { return m_wrapped; }

private:
    QObject* prepare(QObject* control, QString& prompt);
    QString readPart(QObject* control) const;
    void writePart(QObject* control, const QString& part);
    void clearControl(QObject* control);
    bool rangeValid() const;

    TFilterEditList* m_owner;
    QObject* m_wrapped = nullptr;
    std::unique_ptr<TTreeViewParam> m_tree;
    std::unique_ptr<TDialogMultiSelectParam> m_multi;
    std::vector<std::unique_ptr<QObject>> m_helpers;
};

// The items of one filter form: fills their choice controls, loads the stored conditions
// into them, validates the ranges and writes the controls back into the condition list.
class TFilterEditList {
public:
    // values belong to the caller; fillParam is handed to every fill procedure.
    TFilterEditList(QWidget* owner, TFilterValueList* values, quint8 fillParam);
    ~TFilterEditList();
    TFilterEditList(const TFilterEditList&) = delete;
    TFilterEditList& operator=(const TFilterEditList&) = delete;

    int AddEdit(QObject* control, QObject* control2, const QString& fieldName, const QString& fieldName2,
                const QString& caption, TFilterFill fillProc, quint8 kind, bool exclude,
                std::unique_ptr<TFilterEditExtension> extension = nullptr);
    int Count() const { return int(m_items.size()); }
    // EListError outside the list.
    TFilterEditItem* GetItem(int index) const;
    int IndexOfControl(const QObject* control) const;
    TFilterEditItem* ItemByControl(const QObject* control) const;
    // 0 when the box is not bound, bound without a fill procedure or has no selection.
    qint64 GetComboId(const QObject* combo) const;
    void SetComboId(QObject* combo, qint64 id);
    void SetParentId(int id);

    void Fill();
    void LoadValues();
    void LoadValue(QObject* control);
    bool Validate();
    bool Apply();
    void Clear();

    QWidget* Owner;
    TFilterValueList* Values;
    int ParentId = 0;
    quint8 FillParam;
    QString Invalid;
    bool InvalidFocused = false;
    bool AddEmpty = false;

    using TEvent = std::function<void(TFilterEditList& sender)>;
    TEvent AfterFill;
    TEvent AfterValidate;
    TEvent BeforeLoad;
    TEvent AfterLoad;
    TEvent AfterApply;
    TEvent AfterClear;

private:
    void loadItem(TFilterEditItem& item);

    std::vector<std::unique_ptr<TFilterEditItem>> m_items;
};
