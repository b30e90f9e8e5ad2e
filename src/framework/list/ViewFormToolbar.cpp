/*
 * Builds list windows whose own toolbar items join a shared main-window toolbar while the list is
 * shown, and whose grid gets a context menu, a borrowed search box, a filter dialog, an in-view
 * filter panel, column templates and mark colours. The constructor places the buttons bar and a
 * hidden filter panel above the grid and watches the search box through an event filter. A Show
 * event merges the bar's actions into the merge target; an accepted Close or the destructor takes
 * them out again. Search, templates, column editing and marking go through the list data or the
 * data module and show the error box on failure. The filter dialog and the in-view filter both
 * edit the conditions returned by conditions(), so they work on the same values.
 */
#include "framework/list/ViewFormToolbar.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/Data.h"
#include "core/ui/MainServices.h"
#include "framework/filter/Filter.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/list/ToolbarItems.h"
#include "framework/list/ViewData.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QColorDialog>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

TViewFormToolbar::TViewFormToolbar(TFormManager* ownerList, QWidget* owner, DataClass dataClass,
                                   const QString& selectSql, QToolBar* mergeTarget, QLabel* countLabel,
                                   TFilterFormClass filterFormClass, QLineEdit* searchBox, bool borderless,
                                   const TViewDataMaker& makeViewData)
    : TViewForm(ownerList, owner, dataClass, selectSql, countLabel, borderless, makeViewData),
      m_mergeTarget(mergeTarget), m_filterFormClass(std::move(filterFormClass)), m_searchBox(searchBox) {
    // The bar starts empty; the list kinds fill it through the Add methods, and merge copies
    // whatever it holds when the list is shown.
    m_buttonsBar = new QToolBar(this);
    m_buttonsBar->setObjectName(QStringLiteral("ButtonsBar"));
    m_buttonsBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_buttonsBar->setMovable(false);
    // Merged, the items show in the main window's toolbar and this bar stays empty.
    m_buttonsBar->setVisible(!m_mergeTarget);
    m_filterPanel = new QWidget(this);
    m_filterPanel->setObjectName(QStringLiteral("FilterPanel"));
    m_filterPanel->hide();
    // Indexes 0 and 1 put the bar and then the filter panel above the grid.
    ContentLayout()->insertWidget(0, m_buttonsBar);
    ContentLayout()->insertWidget(1, m_filterPanel);

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // With a custom policy the grid emits positions in its viewport's coordinates, which the
    // lambda maps to global ones for the popup.
    DataGrid()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DataGrid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popupMenu->popup(DataGrid()->viewport()->mapToGlobal(pos)); });

    // One template store per data class, working over the data module's update transaction.
    m_templates = std::make_unique<TTableTemplates>(TDM::instance()->DBUpdateTransaction, quint8(dataClass));

    if (m_searchBox) {
        m_searchBox->installEventFilter(this);
        showSearchHint();
    }
}

TViewFormToolbar::~TViewFormToolbar() {
    // The merged actions are taken out of the main toolbar before this bar and its actions go; the
    // search box is unhooked so a box that outlives the list sends nothing here.
    unmerge();
    if (m_searchBox)
        m_searchBox->removeEventFilter(this);
    if (m_inViewFilter)
        m_inViewFilter->Close();
}

void TViewFormToolbar::Refresh(int subClass, bool force) {
    TViewForm::Refresh(subClass, force);
    // A forced refresh, such as the one after applying a template, leaves the filter panel as it
    // is, and so does a failed one.
    if (!force && !ViewData()->Failed())
        UpdateInViewFilter();
}

// --- Search box ----------------------------------------------------------------------

void TViewFormToolbar::Search(int& key) {
    // Any other key passes through unchanged.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // Zeroing the key makes eventFilter consume the press, so the line edit never sees the Enter.
    key = 0;
    RunSearch(m_searchBox ? m_searchBox->text() : QString());
}

void TViewFormToolbar::GetSearchHint(QString& text) {
    text = QStringLiteral("найти...");
}

void TViewFormToolbar::RunSearch(const QString& text) {
    // The list data keeps the searched text; searchBoxLeft compares the box against it.
    ViewData()->Search(text);
    if (ViewData()->Failed())
        ShowErrorMessage(this);
}

void TViewFormToolbar::showSearchHint() {
    // The hint is the box's grey placeholder, so the box's text is only ever the user's.
    QString hint;
    GetSearchHint(hint);
    m_searchBox->setPlaceholderText(hint);
}

void TViewFormToolbar::searchBoxLeft() {
    // Typing "abc" without Enter and then clicking the grid searches "abc"; leaving again without
    // a change searches nothing.
    if (m_searchBox->text() != ViewData()->SearchText())
        RunSearch(m_searchBox->text());
}

bool TViewFormToolbar::eventFilter(QObject* watched, QEvent* e) {
    // The main window lends its box to the list it shows; a hidden list leaves it alone. A box
    // being destroyed is no QLineEdit any more, and is not touched.
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Events of other objects, or of a hidden list, go to the base unchanged.
    if (!box || box != m_searchBox || !isVisible())
        return TViewForm::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::KeyPress: {
        int key = static_cast<QKeyEvent*>(e)->key();
        Search(key);
        // Returning true stops the Enter from reaching the box.
        if (key == 0)
            return true;
        break;
    }
    case QEvent::FocusOut: {
        // Another application or the box's own context menu taking the focus is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            searchBoxLeft();
        break;
    }
    default:
        break;
    }
    return TViewForm::eventFilter(watched, e);
}

// --- Merging into the main window's toolbar ------------------------------------------

bool TViewFormToolbar::event(QEvent* e) {
    if (e->type() == QEvent::Show) {
        // Merging before the base shows the window puts the items in place as the list appears;
        // the hint is set again because the shared box may carry another list's hint.
        merge();
        if (m_searchBox)
            showSearchHint();
    }
    const bool handled = TViewForm::event(e);
    // Only a close the base accepted takes the items out; a refused close keeps them merged.
    if (e->type() == QEvent::Close && e->isAccepted()) {
        unmerge();
        if (m_searchBox)
            m_searchBox->removeEventFilter(this);
    }
    return handled;
}

void TViewFormToolbar::merge() {
    // The flag keeps repeated Show events from adding the same actions twice.
    if (!m_mergeTarget || m_merged)
        return;
    // The snapshot is what unmerge removes, so actions the main toolbar holds of its own stay
    // there.
    m_mergedActions = m_buttonsBar->actions();
    m_mergeTarget->addActions(m_mergedActions);
    UpdateSubmenuButtons(m_mergeTarget);
    m_merged = true;
}

void TViewFormToolbar::unmerge() {
    if (!m_merged)
        return;
    m_merged = false;
    // A merge target already destroyed reads as null through the QPointer, and only the snapshot
    // is cleared.
    if (m_mergeTarget)
        for (QAction* action : std::as_const(m_mergedActions))
            m_mergeTarget->removeAction(action);
    m_mergedActions.clear();
}

// --- Columns menu --------------------------------------------------------------------

void TViewFormToolbar::AddColumnsMenu() {
    QAction* item = AddToolbarSubmenu(m_buttonsBar, -1, QStringLiteral("Колонки"), 10, {});
    item->setObjectName(QStringLiteral("ColumnsMenu"));
    m_columnsMenu = item->menu();
    // The separator sits above the settings item; fillTemplates then fills the menu through the
    // template store.
    m_columnsSeparator = m_columnsMenu->addSeparator();
    AddPopupMenuItem(m_columnsMenu, -1, nullptr, QStringLiteral("Настроить..."), -1, [this] { editColumns(); });
    fillTemplates();
}

void TViewFormToolbar::fillTemplates() {
    m_templates->Load();
    // On a failed load the menu keeps the items it already had.
    if (m_templates->Failed) {
        ShowErrorMessage(this);
        return;
    }
    m_templates->FillMenu(m_columnsMenu, [this](int id) { applyTemplate(id); });
}

void TViewFormToolbar::applyTemplate(int templateId) {
    if (!m_templates->ApplyTemplate(templateId, quint8(GetSubClass()))) {
        ShowErrorMessage(this);
        return;
    }
    // Forced, so the list rebuilds with the template's columns.
    Refresh(GetSubClass(), true);
}

void TViewFormToolbar::editColumns() {
    ViewData()->EditColumns();
    if (ViewData()->Failed())
        ShowErrorMessage(this);
    // The templates are reloaded whether or not the editing failed.
    fillTemplates();
}

// --- Filter dialog and in-view filter ------------------------------------------------

int TViewFormToolbar::fillParam() const {
    return GetDataClassKind(GetDataClass());
}

TFilterValueList& TViewFormToolbar::conditions() {
    TFilter* filter = ViewData()->Filter();
    // Without a filter of its own the list uses the filter manager's filter for its data class and
    // sub-class.
    if (!filter)
        filter = FilterManager().GetFilter(quint8(GetDataClass()), quint8(GetSubClass()));
    return filter->Values;
}

void TViewFormToolbar::AddFilterButton() {
    if (!m_filterFormClass)
        return;
    AddToolbarItem(m_buttonsBar, -1, QStringLiteral("Фильтр"), 0, [this] { ShowFilterDialog(); })
        ->setObjectName(QStringLiteral("FilterButton"));
}

bool TViewFormToolbar::ShowFilterDialog() {
    if (!m_filterFormClass)
        return false;
    std::unique_ptr<QDialog> dialog = m_filterFormClass(window(), conditions(), quint8(GetDataClass()),
                                                        quint8(GetSubClass()), fillParam());
    if (!dialog)
        return false;
    // The dialog edits the conditions in place; it is freed before the refresh runs.
    const bool ok = dialog->exec() == QDialog::Accepted;
    dialog.reset();
    if (ok)
        Refresh(GetSubClass(), false);
    return ok;
}

void TViewFormToolbar::SetInViewFilter(std::unique_ptr<TInViewFilterBase> filter) {
    // The old filter is closed before it is replaced; passing null only removes it.
    if (m_inViewFilter)
        m_inViewFilter->Close();
    m_inViewFilter = std::move(filter);
    // The base refresh: the panel that applied stays as it is.
    if (m_inViewFilter)
        m_inViewFilter->SetOnApplied([this] { TViewForm::Refresh(GetSubClass(), false); });
}

void TViewFormToolbar::UpdateInViewFilter() {
    if (!m_filterPanel)
        return;
    // Hidden first, so the panel shows only when Show returns true; when Show raises, the error is
    // logged, the error box shown and the panel stays hidden.
    m_filterPanel->hide();
    if (!m_inViewFilter)
        return;
    try {
        if (m_inViewFilter->Show(m_filterPanel, conditions(), quint8(GetDataClass()), quint8(GetSubClass()),
                                 fillParam()))
            m_filterPanel->show();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

// --- Card, mark colour, message ------------------------------------------------------

qint64 TViewFormToolbar::FocusedRecordId() const {
    const TViewNode* node = ViewData()->FocusedNode();
    // A group row carries its group's id, not a record's, so it yields 0.
    return node && !node->Values.IsGroup ? node->Values.Id : 0;
}

void TViewFormToolbar::AddCardButton() {
    m_cardAction = AddToolbarItem(m_buttonsBar, -1, QStringLiteral("Карточка"), 9, [this] { openCard(); });
    m_cardAction->setObjectName(QStringLiteral("CardAction"));
    m_cardPopupItem = AddPopupMenuItem(m_popupMenu, -1, m_cardAction, QString(), 9, {});
}

void TViewFormToolbar::openCard() {
    const qint64 id = FocusedRecordId();
    // The owner list comes first, the global manager otherwise.
    TFormManager* manager = OwnerList() ? OwnerList() : TFormManager::instance();
    if (id != 0 && manager)
        manager->OpenCard(this, GetDataClass(), id);
}

void TViewFormToolbar::AddMarkColorItem() {
    AddPopupMenuItem(m_popupMenu, -1, nullptr, QStringLiteral("Выделить цветом"), 39, [this] { MarkSelected(); })
        ->setObjectName(QStringLiteral("MarkColorItem"));
}

bool TViewFormToolbar::ChooseMarkColor(QColor& color) {
    // Without a valid colour the dialog starts on white.
    QColorDialog dialog(color.isValid() ? color : QColor(Qt::white), this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color = dialog.selectedColor();
    return true;
}

void TViewFormToolbar::MarkSelected() {
    QColor color;
    const TViewFieldValue* mark = ViewData()->GetFocusedValue(QStringLiteral("MARK_COLOR"));
    // Empty MARK_COLOR text means the focused row has no mark, so the colour stays invalid.
    if (mark && !mark->Text.isEmpty())
        color = StoredColorToQColor(int(mark->AsInt64()));
    if (!ChooseMarkColor(color))
        return;
    // Every selected record gets the colour, not only the focused one.
    MarkRecords(ViewData()->GetSelectedIds()->ids(), color);
    // The marked rows show their colour only when they are neither focused nor selected.
    QTreeView* grid = DataGrid();
    grid->selectionModel()->clear();
    // Walking up the parents, each widget that is a page of a tab widget (a stacked widget's child
    // inside a QTabWidget) is made current, so a grid inside nested tabs becomes visible before it
    // takes the focus.
    for (QWidget* w = grid; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
    grid->setFocus();
}

void TViewFormToolbar::MarkRecords(const QList<qint64>& ids, const QColor& color) {
    TDM* dm = TDM::instance();
    for (const qint64 id : ids) {
        // With ids 5, 7 and 9 and a failure on 7, record 5 is marked and refreshed and 9 is left
        // untouched.
        if (!dm->SetObjectMarkColor(GetDataClass(), QColorToStoredColor(color), id)) {
            ShowErrorMessage(this);
            return;
        }
        RefreshRecord(id);
    }
}

void TViewFormToolbar::AddMessageItem() {
    AddPopupMenuItem(m_popupMenu, -1, nullptr, QStringLiteral("Добавить сообщение"), 6, [this] { addMessage(); })
        ->setObjectName(QStringLiteral("MessageItem"));
}

void TViewFormToolbar::addMessage() {
    const qint64 id = FocusedRecordId();
    // The comments service is optional; nothing happens without it or without a focused record.
    if (id != 0 && MainServices().ShowObjectComments)
        MainServices().ShowObjectComments(this, GetDataClass(), id);
}
