/*
 * Runs the list commands over the parts Create builds: the viewer supplies the focused item, the
 * editor changes it in a dialog, the provider writes it and the item list owns it. Load and Show
 * only forward and always answer true, so failures arrive as exceptions from the parts.
 */
#include "framework/itemlist/ItemListController.h"

#include "core/ui/ControlUtils.h"
#include "framework/itemlist/WebLink.h"

TekCustomItemListController::~TekCustomItemListController() {
    // The same order the members would be destroyed in anyway: the viewer first, the item list
    // last.
    m_viewer.reset();
    m_editor.reset();
    m_provider.reset();
    m_fieldList.reset();
    m_itemList.reset();
}

void TekCustomItemListController::Create(QWidget* grid, fb::Transaction* tr) {
    // The editor's dialogs get the grid's outermost window as owner, while the viewer gets the
    // grid itself.
    m_owner = GetTopParent(grid);
    m_fieldList = CreateFieldList();
    m_itemList = CreateItemList();
    m_provider = CreateProvider(tr);
    m_editor = CreateEditor(m_owner);
    m_viewer = CreateViewer(grid);
}

bool TekCustomItemListController::Load() {
    m_provider->Load();
    return true;
}

bool TekCustomItemListController::Show() {
    m_viewer->Refresh();
    return true;
}

bool TekCustomItemListController::EditItem() {
    if (!m_editor)
        return false;
    TekItemInt* item = m_viewer->GetFocusedItem();
    if (!item)
        return false;
    const bool confirmed = m_editor->Edit(*m_fieldList, *item);
    // Writes only when the dialog was confirmed and the item reports a change; a confirmed dialog
    // with nothing changed still answers true without calling the provider.
    if (confirmed && item->GetChanged()) {
        m_provider->Update(*item);
        m_viewer->ShowItem(item, false);
    }
    return confirmed;
}

bool TekCustomItemListController::AddItem(TekItemInt* parent) {
    if (!m_editor)
        return false;
    // The new item joins the list before editing so it already has an owner, and its parent field
    // is filled before the dialog loads values.
    TekItemInt* item = m_itemList->GetItem(m_itemList->AddNew(*m_fieldList));
    if (parent)
        m_itemList->SetParent(item, parent);
    const bool confirmed = m_editor->Edit(*m_fieldList, *item);
    if (confirmed) {
        try {
            m_provider->Insert(*item);
        } catch (...) {
            // Not written: the list keeps no item the grid does not show.
            m_itemList->Remove(item);
            throw;
        }
        m_viewer->ShowItem(item, true);
    } else {
        m_itemList->Remove(item);
    }
    return confirmed;
}

bool TekCustomItemListController::DeleteItem() {
    TekItemInt* item = m_viewer->GetFocusedItem();
    if (!item)
        return false;
    // The provider goes first, so if Delete raises, the item stays in both the grid and the list.
    // The viewer drops the item before Remove frees the object.
    m_provider->Delete(*item);
    m_viewer->RemoveItem(item);
    m_itemList->Remove(item);
    return true;
}

bool TekCustomItemListController::OpenItem() {
    TekItemInt* item = m_viewer->GetFocusedItem();
    if (!item)
        return false;
    return OpenWebLink(m_owner, GetOpenText(*item));
}
