#pragma once

#include "framework/list/ViewForm.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolBar>

#include <functional>
#include <memory>

class QAction;
class QColor;
class QDialog;
class QMenu;
class TFilterValueList;
class TTableTemplates;

// Makes the modal filter dialog of a list kind over the list's shared conditions, which
// the dialog edits in place; the fill parameter is the DataClass kind (1 offer, 2 demand,
// 0 other). The caller runs it modally and frees it.
using TFilterFormClass = std::function<std::unique_ptr<QDialog>(
    QWidget* owner, TFilterValueList& conditions, quint8 dataClass, quint8 subClass, int fillParam)>;

// The quick filter shown above a list's grid: it keeps one form per list kind in the
// list's filter panel.
class TInViewFilterBase {
public:
    virtual ~TInViewFilterBase() = default;
    // Shows (or reloads) the form of the list kind in the panel; false when the kind has
    // none. May raise.
    virtual bool Show(QWidget* panel, TFilterValueList& conditions, quint8 dataClass, quint8 subClass,
                      int fillParam) = 0;
    virtual void Close() = 0;
    // Called after the form applied its conditions.
    virtual void SetOnApplied(std::function<void()> onApplied) = 0;
};

// A list window of the main window: its toolbar "ButtonsBar" joins the main window's
// toolbar while the list is shown, its grid has a popup menu, and it uses the main window's
// search box and count label. The list kinds pick the items they build.
class TViewFormToolbar : public TViewForm {
    Q_OBJECT
public:
    // Any of the merge target, count label, filter dialog and search box may be absent.
    TViewFormToolbar(TFormManager* ownerList, QWidget* owner, DataClass dataClass, const QString& selectSql,
                     QToolBar* mergeTarget, QLabel* countLabel, TFilterFormClass filterFormClass,
                     QLineEdit* searchBox, bool borderless = true, const TViewDataMaker& makeViewData = {});
    ~TViewFormToolbar() override;

    // After a refresh that was not forced and did not fail the filter panel follows.
    void Refresh(int subClass, bool force) override;
    // A key pressed in the search box: Enter runs the search and is consumed (key 0).
    virtual void Search(int& key);
    // The grey hint of an empty search box.
    virtual void GetSearchHint(QString& text);

    // Items the list kinds add in their creation step.
    void AddColumnsMenu();
    void AddFilterButton();
    void AddCardButton();
    void AddMarkColorItem();
    void AddMessageItem();

    // True when the dialog ended with OK (the list is then refreshed).
    bool ShowFilterDialog();
    // Takes the filter over; its applied conditions refresh the list.
    void SetInViewFilter(std::unique_ptr<TInViewFilterBase> filter);
    void UpdateInViewFilter();
    void UpdateInViewFilterPanel() override { UpdateInViewFilter(); }

    // The search box's text, or empty while the box is absent.
    void RunSearch(const QString& text);
    // Opens the colour dialog and marks the selected records.
    void MarkSelected();
    // The mark colour of each selected record, stored for the current user; stops at the
    // first failure (after the error box).
    void MarkRecords(const QList<qint64>& ids, const QColor& color);

    QToolBar* MergeTarget() const { return m_mergeTarget; }
    QToolBar* ButtonsBar() const { return m_buttonsBar; }
    QWidget* FilterPanel() const { return m_filterPanel; }
    QMenu* PopupMenu() const { return m_popupMenu; }
    QLineEdit* SearchBox() const { return m_searchBox; }
    TTableTemplates* Templates() const { return m_templates.get(); }
    TInViewFilterBase* InViewFilter() const { return m_inViewFilter.get(); }
    QMenu* ColumnsMenu() const { return m_columnsMenu; }
    QAction* CardAction() const { return m_cardAction; }
    bool Merged() const { return m_merged; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The colour dialog; false when the user cancelled.
    virtual bool ChooseMarkColor(QColor& color);
    // The record of the focused row, 0 without one or on a group row.
    qint64 FocusedRecordId() const;

private:
    void merge();
    void unmerge();
    void fillTemplates();
    void applyTemplate(int templateId);
    void editColumns();
    void openCard();
    void addMessage();
    void showSearchHint();
    void searchBoxLeft();
    int fillParam() const;
    TFilterValueList& conditions();

    QPointer<QToolBar> m_mergeTarget;
    QToolBar* m_buttonsBar;
    TFilterFormClass m_filterFormClass;
    QWidget* m_filterPanel;
    std::unique_ptr<TInViewFilterBase> m_inViewFilter;
    QMenu* m_popupMenu;
    std::unique_ptr<TTableTemplates> m_templates;
    QAction* m_cardAction = nullptr;
    QAction* m_cardPopupItem = nullptr;
    QMenu* m_columnsMenu = nullptr;
    QAction* m_columnsSeparator = nullptr;
    QPointer<QLineEdit> m_searchBox;
    QList<QAction*> m_mergedActions;
    bool m_merged = false;
};
