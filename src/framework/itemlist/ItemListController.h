#pragma once

#include "framework/itemlist/ItemList.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace fb {
class Transaction;
}

// Ties an item list to its fields, provider, editor and viewer and runs the user's
// commands on it. A descendant supplies the parts through the factories and the text
// that "open" opens; without an editor there is no add and no edit. Errors are not
// caught here: the descendant catches them around each command.
class TekCustomItemListController : public TekItemListControllerInt {
public:
    TekCustomItemListController() = default;
    ~TekCustomItemListController() override;
    TekCustomItemListController(const TekCustomItemListController&) = delete;
    TekCustomItemListController& operator=(const TekCustomItemListController&) = delete;

    // Makes the parts: fields, items, provider, editor (owned by the grid's outermost
    // window), viewer over the grid. Called once the descendant is constructed, since
    // the factories are its own.
    void Create(QWidget* grid, fb::Transaction* tr);

    TekItemList* GetItemList() const override { return m_itemList.get(); }
    TekItemFieldList* GetFieldList() const override { return m_fieldList.get(); }
    TekItemListProviderInt* GetProvider() const override { return m_provider.get(); }
    TekItemEditorInt* GetEditor() const override { return m_editor.get(); }
    TekItemListViewerInt* GetViewer() const override { return m_viewer.get(); }

    bool Load() override;
    bool Show() override;
    // The focused item through the editor; a confirmed change is written and repainted.
    bool EditItem() override;
    // A new item, under the parent when one is given, through the editor; inserted and
    // shown when confirmed, dropped when not.
    bool AddItem(TekItemInt* parent) override;
    // The focused item goes from the database, the grid and the list; nothing asks first.
    bool DeleteItem() override;
    // Opens the focused item's text when it is a web page's address (http or https);
    // anything else is refused with a warning and answers false.
    bool OpenItem() override;

    QWidget* OwnerWindow() const { return m_owner; }

protected:
    virtual std::unique_ptr<TekItemList> CreateItemList() = 0;
    virtual std::unique_ptr<TekItemFieldList> CreateFieldList() = 0;
    virtual std::unique_ptr<TekItemListProviderInt> CreateProvider(fb::Transaction* tr) = 0;
    virtual std::unique_ptr<TekItemEditorInt> CreateEditor(QWidget* owner) = 0;
    virtual std::unique_ptr<TekItemListViewerInt> CreateViewer(QWidget* grid) = 0;
    virtual QString GetOpenText(TekItemInt& item) = 0;

private:
    QPointer<QWidget> m_owner;
    std::unique_ptr<TekItemList> m_itemList;
    std::unique_ptr<TekItemFieldList> m_fieldList;
    std::unique_ptr<TekItemListProviderInt> m_provider;
    std::unique_ptr<TekItemEditorInt> m_editor;
    std::unique_ptr<TekItemListViewerInt> m_viewer;
};
