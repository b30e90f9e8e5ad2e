#pragma once

// Ties the match window's tabs, rows, grid and side panel together: the counts per tab, the
// rows of the selected tab, and the storing of what the user decides on a row.

#include "core/base/DataClasses.h"
#include "core/base/IdList.h"

#include <memory>

class QTabBar;
class QTreeView;
class QWidget;
class TAutoMatchObject;
class TAutoMatchObjectEditor;
class TAutoMatchObjectList;
class TAutoMatchObjectRepository;
class TAutoMatchObjectViewer;
class TAutoMatchQuantityList;
class TAutoMatchQuantityProvider;
class TAutoMatchQuantityViewer;
class TObjectParamList;

namespace fb {
class Transaction;
}

class TAutoMatchObjectController {
public:
    // The transaction, the window, the editor, the tabs and the grid are not owned. The tabs
    // are the match sources the user may see; the editor's changes go to the viewer.
    TAutoMatchObjectController(fb::Transaction& tr, QWidget* window, qint64 objectId, DataClass dataClass,
                               TAutoMatchObjectEditor* editor, QTabBar* tabs, QTreeView* grid);
    ~TAutoMatchObjectController();
    TAutoMatchObjectController(const TAutoMatchObjectController&) = delete;
    TAutoMatchObjectController& operator=(const TAutoMatchObjectController&) = delete;

    // The object's parameters (read once), the counts of every tab and the rows of the
    // current one. Raises what the queries raise.
    void Refresh();
    // The editing mode of the current tab and its rows in the grid.
    void ApplySource();
    // Stores the row, then reloads counts and rows; an error is logged and shown, and what
    // was not reloaded stays. A window that writes nothing refuses.
    void RowChanged(TAutoMatchObject* row);

    void BuildTabs();
    void UpdateTabs();
    void SelectSource(int source);
    int CurrentSource() const;
    // Ends an in-place edit (a changed row is stored) and empties the grid.
    void ClearGrid();
    // Ends an in-place edit; a changed row is stored.
    void EndEdit();

    // A window opened from a card or without the edit right: nothing is written.
    bool ReadOnly = false;
    // A row was stored.
    bool Changed() const { return m_changed; }
    bool ForSale() const { return m_forSale; }
    bool ForRent() const { return m_forRent; }
    const TIdList& Tabs() const { return m_tabs; }
    TAutoMatchObjectViewer& Viewer() { return *m_viewer; }
    TAutoMatchObjectList& Rows() { return *m_rows; }
    const TAutoMatchQuantityList& Quantities() const { return *m_quantities; }

private:
    fb::Transaction& m_tr;
    QWidget* m_window;
    std::unique_ptr<TObjectParamList> m_params;
    std::unique_ptr<TAutoMatchObjectList> m_rows;
    std::unique_ptr<TAutoMatchObjectRepository> m_repository;
    std::unique_ptr<TAutoMatchObjectViewer> m_viewer;
    TIdList m_tabs;
    std::unique_ptr<TAutoMatchQuantityList> m_quantities;
    std::unique_ptr<TAutoMatchQuantityProvider> m_quantityProvider;
    std::unique_ptr<TAutoMatchQuantityViewer> m_quantityViewer;
    TAutoMatchObjectEditor* m_editor;
    DataClass m_dataClass;
    qint64 m_objectId;
    bool m_forSale = false;
    bool m_forRent = false;
    bool m_changed = false;
};
