#pragma once

#include "core/base/IdList.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/edit/DVControl.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QAbstractItemView;
class QToolButton;
class QTreeView;
class TDualListParam;
class TFieldGroupParam;
class TTreeViewParam;

// The bound control kinds: what value, id, text, empty and clear mean for each control, which
// of its events marks the binding modified, and how its lookup items are filled. Reading
// and writing the record is left to the field editors (EditField.h).

// A kind bound to one widget, whose own enabled and visible states are the binding's.
template <typename W> class TDVWidgetControl : public TDVControl {
public:
    TDVWidgetControl(TEditDataSet* dataSet, W* control, const QString& fieldName, const QString& caption,
                     bool alwaysVisible, quint8 flags, bool clearWhenUnavailable)
        : TDVControl(dataSet, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable),
          Control(control) {}

    QObject* GetControl() const override { return Control.data(); }
    bool GetEnabled() const override { return Control && Control->isEnabledTo(Control->parentWidget()); }
    void SetEnabled(bool enabled) override {
        if (Control)
            Control->setEnabled(enabled);
    }
    bool GetVisible() const override { return Control && !Control->isHidden(); }
    void SetVisible(bool visible) override {
        if (Control)
            Control->setVisible(visible);
    }
    bool IsEmpty() const override { return IsControlEmpty(Control.data()); }

    QPointer<W> Control;
};

class TDVLabel : public TDVWidgetControl<QLabel> {
public:
    TDVLabel(TEditDataSet* dataSet, QLabel* control, const QString& fieldName,
             const QString& caption = QString(), bool alwaysVisible = false, quint8 flags = 0,
             bool clearWhenUnavailable = false);

    void Clear() override;
    void InternalSetValue(const QString& value) override;
    QString GetText() const override;
    QString GetValue() const override;
};

class TDVEdit : public TDVWidgetControl<QLineEdit> {
public:
    // A text column limits the edit to its size.
    TDVEdit(TEditDataSet* dataSet, QLineEdit* control, const QString& fieldName,
            const QString& caption = QString(), bool alwaysVisible = false, quint8 flags = 0,
            bool clearWhenUnavailable = false);

    void Clear() override;
    void InternalSetValue(const QString& value) override;
    QString GetText() const override;
    QString GetValue() const override;
};

// A memo that can follow its text's height between two limits, taking its line panel along.
class TDVMemo : public TDVWidgetControl<QPlainTextEdit> {
public:
    // Outer heights; a maximum of 0 keeps the height as it is.
    TDVMemo(TEditDataSet* dataSet, QPlainTextEdit* control, const QString& fieldName,
            const QString& caption = QString(), bool alwaysVisible = false, quint8 flags = 0,
            bool clearWhenUnavailable = false, int minHeight = 0, int maxHeight = 0);

    void DoChange(QObject* sender) override;
    void Clear() override;
    void InternalSetValue(const QString& value) override;
    QString GetText() const override;
    QString GetValue() const override;

    // Outer heights, turned into client heights.
    void SetHeightLimits(int minHeight, int maxHeight);
    void AdjustHeight();
    int CalcTextHeight() const;

    int MinClientHeight = 0;
    int MaxClientHeight = 0;
};

class TDVSpinEdit : public TDVWidgetControl<TSpinEdit> {
public:
    // An integer column makes the edit take whole numbers.
    TDVSpinEdit(TEditDataSet* dataSet, TSpinEdit* control, const QString& fieldName,
                const QString& caption = QString(), bool alwaysVisible = false, quint8 flags = 0,
                bool clearWhenUnavailable = false);

    void Clear() override;
    void InternalSetValue(const QString& value) override;
    QString GetText() const override;
    QString GetValue() const override;
    // A negative number typed into a non-negative edit is emptied.
    void DoSpinChange(QObject* sender);

    bool NonNegative;
};

// A combo box of lookup items, each with the id at its position in Ids.
class TDVComboBox : public TDVWidgetControl<QComboBox> {
public:
    TDVComboBox(TEditDataSet* dataSet, QComboBox* control, const QString& fieldName,
                const QString& caption = QString(), const TFillProc& fill = {}, bool alwaysVisible = false,
                quint8 flags = 0, bool clearWhenUnavailable = false);

    TIdList* GetIds() override { return &Ids; }
    void Clear() override;
    void InternalSetValue(const QString& value) override;
    void InternalSetId(qint64 id) override;
    void InternalSetItemIndex(int index) override;
    QString GetText() const override;
    QString GetValue() const override;
    qint64 GetId() const override;
    void RefillLookup(int parentId, quint8 mode) override;
    void FillLookup(int parentId, quint8 mode, const TFillProc& fill) override;
    void FillLookupFiltered(int parentId, quint8 mode, const TFilterFillProc& fill,
                            const QString& filter) override;
    void AddLookupItem(const QString& caption, qint64 id) override;
    void InsertLookupItem(const QString& caption, int position, qint64 id) override;
    void DeleteLookupItem(qint64 id) override;

    TFillProc FillProc;
    TIdList Ids;

private:
    void refill(const std::function<void()>& fill);
};

// A checked combo box whose value is the ids of its ticked items; an item of a negative id
// and items of positive ids exclude each other.
class TDVCheckedComboBox : public TDVWidgetControl<TekCheckedComboBox> {
public:
    TDVCheckedComboBox(TEditDataSet* dataSet, TekCheckedComboBox* control, const QString& fieldName,
                       const QString& caption = QString(), const TFillProc& fill = {},
                       bool alwaysVisible = false, quint8 flags = 0, bool clearWhenUnavailable = false);

    TIdList* GetIds() override { return &Ids; }
    void Clear() override;
    // Ticks the items of the "|"-joined ids (a piece that is no number counts as 0) and shows
    // the item of the last one.
    void InternalSetValue(const QString& value) override;
    QString GetText() const override;
    QString GetValue() const override;
    void RefillLookup(int parentId, quint8 mode) override;
    void FillLookup(int parentId, quint8 mode, const TFillProc& fill) override;
    void FillLookupFiltered(int parentId, quint8 mode, const TFilterFillProc& fill,
                            const QString& filter) override;
    void AddLookupItem(const QString& caption, qint64 id) override;
    void InsertLookupItem(const QString& caption, int position, qint64 id) override;
    void DeleteLookupItem(qint64 id) override;
    void DoItemClick(QObject* sender);

    TFillProc FillProc;
    TIdList Ids;
    TControlHandler PreviousClickHandler;

private:
    void refill(const std::function<void()>& fill);
};

class TDVCheckBox : public TDVWidgetControl<QCheckBox> {
public:
    TDVCheckBox(TEditDataSet* dataSet, QCheckBox* control, const QString& fieldName,
                const QString& caption = QString(), bool alwaysVisible = false, quint8 flags = 0,
                bool clearWhenUnavailable = false);

    void Clear() override;
    // "1" ticks the box.
    void InternalSetValue(const QString& value) override;
    QString GetText() const override;
    QString GetValue() const override;
};

// The radio buttons that are siblings of the bound one, as one choice: exclusive by hand
// (their automatic exclusivity is turned off), a click on the ticked one empties the group.
// A button's id is its tag when the group has a fill procedure, else its caption as a number.
class TDVRadioGroup : public TDVWidgetControl<QRadioButton> {
public:
    TDVRadioGroup(TEditDataSet* dataSet, QRadioButton* control, const QString& fieldName,
                  const QString& caption = QString(), const TFillProc& fill = {}, bool alwaysVisible = false,
                  quint8 flags = 0, bool clearWhenUnavailable = false);

    void DoChange(QObject* sender) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    TIdList* GetIds() override { return &Ids; }
    void Clear() override;
    void InternalSetValue(const QString& value) override;
    // Ticks the first button of the id, signalling nothing; none of it changes nothing.
    void InternalSetId(qint64 id) override;
    QString GetText() const override;
    QString GetValue() const override;
    qint64 GetId() const override;
    void RefillLookup(int parentId, quint8 mode) override;
    void FillLookup(int parentId, quint8 mode, const TFillProc& fill) override;

    // The radio buttons of the bound one's parent, in child order.
    QList<QRadioButton*> Siblings() const;
    qint64 ButtonId(const QRadioButton* button) const;
    // Ticks the button and unticks the others without signalling.
    void CheckQuietly(QRadioButton* button);

    TFillProc FillProc;
    TIdList Ids;

private:
    QList<QPointer<QRadioButton>> m_siblings;
    QHash<QObject*, TControlHandler> m_previous;
};

class TDVDateEdit : public TDVWidgetControl<TDateEdit> {
public:
    // Unfilled positions of the edit show as blanks.
    TDVDateEdit(TEditDataSet* dataSet, TDateEdit* control, const QString& fieldName,
                const QString& caption = QString(), bool alwaysVisible = false, quint8 flags = 0,
                bool clearWhenUnavailable = false);

    void Clear() override;
    void InternalSetValue(const QString& value) override;
    QString GetText() const override;
    QString GetValue() const override;
};

class TDVTimeEdit : public TDVWidgetControl<TTimeEdit> {
public:
    TDVTimeEdit(TEditDataSet* dataSet, TTimeEdit* control, const QString& fieldName,
                const QString& caption = QString(), bool alwaysVisible = false, quint8 flags = 0,
                bool clearWhenUnavailable = false);

    void Clear() override;
    void InternalSetValue(const QString& value) override;
    QString GetText() const override;
    QString GetValue() const override;
    // Every key press counts as a change.
    void DoKeyPress(QObject* sender);

    TControlHandler PreviousKeyHandler;
};

// The chooser kinds keep their items, ids and modified state in their chooser, which is
// also what GetControl gives.
class TDVChooserControl : public TDVControl {
public:
    using TDVControl::TDVControl;
    bool IsEmpty() const override { return IsControlEmpty(GetControl()); }
};

// A tree view with this property set true is bound as a one-choice tree (radio buttons) that
// holds one id; otherwise its nodes have check boxes.
inline constexpr char kOneChoiceTree[] = "oneChoiceTree";

class TDVTreeView : public TDVChooserControl {
public:
    TDVTreeView(TEditDataSet* dataSet, QTreeView* tree, const QString& fieldName,
                const QString& caption = QString(), const TFillProc& fill = {}, bool alwaysVisible = false,
                quint8 flags = 0, bool clearWhenUnavailable = false);
    ~TDVTreeView() override;

    QObject* GetControl() const override;
    bool GetModified() const override;
    void SetModified(bool modified) override;
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    bool GetItemDisabled(qint64 id) const override;
    void SetItemDisabled(bool disabled, qint64 id) override;
    void Clear() override;
    void InternalSetValue(const QString& value) override;
    void InternalSetId(qint64 id) override;
    QString GetText() const override;
    QString GetValue() const override;
    qint64 GetId() const override;
    void RefillLookup(int parentId, quint8 mode) override;
    void FillLookup(int parentId, quint8 mode, const TFillProc& fill) override;
    void DeleteLookupItem(qint64 id) override;

    std::unique_ptr<TTreeViewParam> Param;
    TFillProc FillProc;
};

class TDVDualList : public TDVChooserControl {
public:
    using TChangeEvent = std::function<void(TDualListParam*)>;

    // search may be nullptr; the prompt shows in the empty search edit.
    TDVDualList(TEditDataSet* dataSet, QAbstractItemView* available, QAbstractItemView* chosen,
                QAbstractButton* addButton, QAbstractButton* removeButton, const TChangeEvent& onChange,
                const QString& fieldName, const QString& caption = QString(), const TFillProc& fill = {},
                bool alwaysVisible = false, quint8 flags = 0, bool clearWhenUnavailable = false,
                QLineEdit* search = nullptr, const QString& prompt = QString());
    ~TDVDualList() override;

    QObject* GetControl() const override;
    bool GetModified() const override;
    void SetModified(bool modified) override;
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    void Clear() override;
    void InternalSetValue(const QString& value) override;
    QString GetText() const override;
    QString GetValue() const override;
    void RefillLookup(int parentId, quint8 mode) override;
    void FillLookup(int parentId, quint8 mode, const TFillProc& fill) override;
    void FillLookupFiltered(int parentId, quint8 mode, const TFilterFillProc& fill,
                            const QString& filter) override;

    std::unique_ptr<TDualListParam> Param;
    TFillProc FillProc;
};

// Several columns shown one at a time in one edit; the binding's column is the index column.
class TDVFieldGroup : public TDVChooserControl {
public:
    // The record is required (EInvalidArgument without one); EFieldNotFound for a column the
    // record does not have.
    TDVFieldGroup(TEditDataSet* dataSet, QWidget* edit, QWidget* captionControl, QToolButton* dropDownButton,
                  const QString& indexFieldName, const QString& caption, const QStringList& fieldNames,
                  const QStringList& captions, const std::function<void(int)>& onIndexChange,
                  bool alwaysVisible = false, quint8 flags = 0, bool clearWhenUnavailable = false);
    ~TDVFieldGroup() override;

    QObject* GetControl() const override;
    bool GetModified() const override;
    void SetModified(bool modified) override;
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    void Clear() override;

    std::unique_ptr<TFieldGroupParam> Param;
};
