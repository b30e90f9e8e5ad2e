#pragma once

#include "core/ui/DVForm.h"
#include "framework/filterform/FilterEdit.h"
#include "framework/list/ViewFormToolbar.h"

#include <QPointer>

#include <functional>
#include <memory>

class QScrollArea;
class TFilterValueList;

// The base of every form that edits the search filter of a list kind. It works directly
// on the conditions of the kind's shared filter through its items; the per-kind forms add
// their items in RegisterItems and rewrite conditions in AfterApply. When first shown the
// form registers, fills and loads its items.
class TCustomFilterForm : public TParentedForm {
    Q_OBJECT
public:
    // fillParam: the DataClass kind handed to the fill procedures (1 offer, 2 demand, 0 other).
    TCustomFilterForm(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                      quint8 fillParam);
    ~TCustomFilterForm() override;

    TFilterEditList& Items() const { return *m_items; }
    const quint8 DataClass;
    const quint8 SubClass;

    virtual bool Apply();
    virtual void UpdateControls() {}
    // The conditions were changed elsewhere.
    void ReloadValues();
    // Registered, filled and loaded (done once, before the form first shows).
    bool Prepared() const { return m_prepared; }

    void setVisible(bool visible) override;

protected:
    virtual void RegisterItems() = 0;
    virtual void AfterFill() {}
    virtual void AfterValidate() {}
    virtual void BeforeLoad() {}
    virtual void AfterLoad() {}
    virtual void AfterApply() {}
    virtual void AfterClear() {}
    // Before the form first shows, after its items were loaded.
    virtual void FirstShown() {}

private:
    void prepare();

    std::unique_ptr<TFilterEditList> m_items;
    bool m_prepared = false;
};

// The modal filter dialog; its controls live in the scroll box "ScrollBox", which the
// wheel scrolls by half the wheel's turn.
class TFilterForm : public TCustomFilterForm {
    Q_OBJECT
public:
    TFilterForm(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 subClass, quint8 fillParam);

    QScrollArea* ScrollBox = nullptr;
    // The widget inside the scroll box that holds the controls.
    QWidget* ScrollContent() const;

    // The key of the dialog's size per user: "FILTER_" and the dialog's class.
    QString WindowSizeKey() const;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TWindowSize m_storedSize;
    bool m_sizeLoaded = false;
};

// The filter form embedded above a list's grid in its filter panel: no window of its own,
// a basic and an extended height, and OnApplied after every successful apply.
class TInViewFilterForm : public TCustomFilterForm {
    Q_OBJECT
public:
    // The panel is owner and parent; the form covers it and starts hidden.
    TInViewFilterForm(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                      quint8 fillParam);

    bool Apply() override;
    void ToggleExtended();
    QWidget* Panel() const { return m_panel; }

    virtual int BasicHeight() const { return 121; }
    virtual int ExtendedHeight() const = 0;

    bool Extended = false;
    std::function<void(TInViewFilterForm* sender)> OnApplied;

protected:
    // The caption of the form's basic/extended toggle.
    virtual void SetToggleCaption(const QString& text) = 0;
    void FirstShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPanelHeight(int height);

    QPointer<QWidget> m_panel;
};

// How an in-view form of a list kind is made; nullptr: the kind has none.
using TInViewFilterFormClass = TInViewFilterForm* (*)(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                                      quint8 subClass, quint8 fillParam);

template <typename T>
TInViewFilterForm* CreateInViewFilterForm(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                          quint8 subClass, quint8 fillParam) {
    return new T(panel, values, dataClass, subClass, fillParam);
}

// How a list makes its modal filter dialog (the list window's TFilterFormClass).
template <typename T>
std::unique_ptr<QDialog> CreateFilterForm(QWidget* owner, TFilterValueList& conditions, quint8 dataClass,
                                          quint8 subClass, int fillParam) {
    return std::make_unique<T>(owner, &conditions, dataClass, subClass, quint8(fillParam));
}

// Decides which in-view form a list shows and keeps it while the list shows the same
// DataClass and sub-class.
class TInViewFilter : public TInViewFilterBase {
public:
    TInViewFilter() = default;
    ~TInViewFilter() override;
    TInViewFilter(const TInViewFilter&) = delete;
    TInViewFilter& operator=(const TInViewFilter&) = delete;

    // True when a form is shown in the panel.
    bool Show(QWidget* panel, TFilterValueList& conditions, quint8 dataClass, quint8 subClass,
              int fillParam) override;
    void Close() override;
    void SetOnApplied(std::function<void()> onApplied) override;
    TInViewFilterForm* Form() const { return m_form; }

    // Handed to every form this filter makes.
    std::function<void(TInViewFilterForm* sender)> OnApplied;

protected:
    virtual TInViewFilterFormClass GetFormClass(quint8 dataClass, quint8 subClass) = 0;

private:
    QPointer<TInViewFilterForm> m_form;
};
