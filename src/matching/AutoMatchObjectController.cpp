/*
 * Drives the match window. The constructor sends the viewer's and the editor's row changes back
 * into this controller, fills the tab list through FillMatchSources and builds the per-tab counts
 * on top of it. Refresh reads the object's parameters on the first call, refreshes the counts and
 * loads the rows of the selected source. ApplySource then sets the editing mode and hands the rows
 * to the grid. A stored row change runs Save, Refresh, ApplySource and UpdateTabs in turn, and the
 * destructor unhooks every callback before the viewer is released.
 */
#include "matching/AutoMatchObjectController.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "matching/AutoMatchObject.h"
#include "matching/AutoMatchObjectEditor.h"
#include "matching/AutoMatchObjectGrid.h"
#include "matching/AutoMatchObjectRepository.h"
#include "matching/AutoMatchQuantity.h"
#include "matching/AutoMatchQuantityViewer.h"
#include "matching/AutoMatchSource.h"
#include "matching/ObjectParams.h"
#include "platform/MessageBox.h"

#include <QTabBar>

TAutoMatchObjectController::TAutoMatchObjectController(fb::Transaction& tr, QWidget* window, qint64 objectId,
                                                       DataClass dataClass, TAutoMatchObjectEditor* editor,
                                                       QTabBar* tabs, QTreeView* grid)
    : m_tr(tr), m_window(window), m_params(std::make_unique<TObjectParamList>()),
      m_rows(std::make_unique<TAutoMatchObjectList>()),
      m_repository(std::make_unique<TAutoMatchObjectRepository>(tr, *m_params, objectId, dataClass)),
      m_viewer(std::make_unique<TAutoMatchObjectViewer>(grid, m_rows.get())), m_editor(editor),
      m_dataClass(dataClass), m_objectId(objectId) {
    // Every row the grid reports as changed is stored through RowChanged.
    m_viewer->OnRowChanged = [this](TAutoMatchObject* row) { RowChanged(row); };

    const TCurrentUser& user = CurrentUser();
    // Private advert tabs need both the service and the permission; the third argument further
    // requires data class kind 2.
    const bool withPrivate = user.OwnAdvertService && user.AllowOwn;
    FillMatchSources(m_tabs, withPrivate, withPrivate && GetDataClassKind(dataClass) == 2);

    // The count list is built from m_tabs, so it must come after FillMatchSources has filled them.
    m_quantities = std::make_unique<TAutoMatchQuantityList>(m_tabs);
    m_quantityProvider = CreateQuantityProvider(tr, dataClass, *m_params, objectId);
    m_quantityViewer = std::make_unique<TAutoMatchQuantityViewer>(tabs, m_quantities.get());

    // Without an editor, the current row is shown nowhere and no editor callbacks are set.
    if (m_editor) {
        m_viewer->OnCurrentRow = [this](TAutoMatchObject* row) { m_editor->SetRow(row); };
        m_editor->OnRowChanged = [this](TAutoMatchObject* row) { m_viewer->EditorRowChanged(row); };
    }
}

TAutoMatchObjectController::~TAutoMatchObjectController() {
    // The editor is not owned and may outlive this controller, so it must lose both its callback
    // into it and its pointer to a row of m_rows.
    if (m_editor) {
        m_editor->OnRowChanged = nullptr;
        m_editor->SetRow(nullptr);
    }
    // Nothing is stored any more: the window is going.
    m_viewer->OnRowChanged = nullptr;
    m_viewer->OnCurrentRow = nullptr;
    m_viewer->EndEdit();
    // The viewer holds a pointer to m_rows, so it is released here, while that list still exists.
    m_viewer.reset();
}

void TAutoMatchObjectController::Refresh() {
    m_viewer->EndEdit();
    // An empty parameter list marks the first call, so the parameters and the sale and rent flags
    // are read only once.
    if (m_params->Count() == 0) {
        CreateObjectParamProvider(m_tr, m_dataClass, m_objectId)->Load(*m_params);
        const auto flag = [this](const QString& name) {
            const int i = m_params->IndexOf(name);
            // A flag is true only when the parameter exists and its value is the text "1"; a
            // missing one reads false.
            return i >= 0 && m_params->Items(i).Value == QStringLiteral("1");
        };
        m_forSale = flag(QStringLiteral("ACTIVE_SALE"));
        m_forRent = flag(QStringLiteral("ACTIVE_RENT"));
    }
    m_quantityProvider->Refresh(*m_quantities);
    // The grid lets go of the rows before the list frees them, also when the load fails.
    m_viewer->Clear();
    m_repository->Load(*m_rows, CurrentSource());
}

void TAutoMatchObjectController::ApplySource() {
    const int source = CurrentSource();
    const bool stored = IsStoredMatchSource(source);
    if (m_editor) {
        if (stored)
            m_editor->HideButtons();
        else
            m_editor->ShowButtons();
        // The grid is about to receive new rows, so the editor must not keep the old one.
        m_editor->SetRow(nullptr);
    }
    // In-place editing is allowed only on a stored source and only in a window that writes.
    m_viewer->Editable = stored && !ReadOnly;
    // Sale wins when both flags are set: sale and rent give 1, rent alone gives 2, neither gives
    // 0.
    const int operation = m_forSale ? 1 : m_forRent ? 2 : 0;
    m_viewer->Load(GetEstateMatchDataClass(m_dataClass), operation, source);
}

void TAutoMatchObjectController::RowChanged(TAutoMatchObject* row) {
    if (!row || ReadOnly)
        return;
    // The flag is set before the save, so it stays true even when the save raises.
    m_changed = true;
    try {
        m_repository->Save(*row);
        Refresh();
        ApplySource();
        UpdateTabs();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(m_window);
    }
}

void TAutoMatchObjectController::BuildTabs() {
    m_quantityViewer->BuildTabs();
}

void TAutoMatchObjectController::UpdateTabs() {
    m_quantityViewer->UpdateTabs();
}

void TAutoMatchObjectController::SelectSource(int source) {
    m_quantityViewer->SelectSource(source);
}

// The selected tab is the source of truth for which match source is current.
int TAutoMatchObjectController::CurrentSource() const {
    return m_quantityViewer->CurrentSource();
}

void TAutoMatchObjectController::ClearGrid() {
    m_viewer->Clear();
    if (m_editor)
        m_editor->SetRow(nullptr);
}

void TAutoMatchObjectController::EndEdit() {
    m_viewer->EndEdit();
}
