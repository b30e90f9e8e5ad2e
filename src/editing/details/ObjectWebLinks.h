#pragma once

#include "core/base/DataClasses.h"
#include "framework/edit/DVControl.h"
#include "framework/itemlist/ItemListController.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class TekFIBItemListProvider;
class QTreeView;

namespace fb {
class Transaction;
}

// The named web links of a record (OBJECT_WEBLINK rows of one LINK_TYPE) on the item-list
// framework: "Наименование" and "Ссылка" in a two-column grid, edited in the simple dialog
// "Ссылка", written at once in the editor's transaction; a double click opens the link.
class TObjectWebLink : public TekCustomItemListController {
public:
    TObjectWebLink(QTreeView* tree, QAbstractButton* btDelete, QAbstractButton* btEdit, QAbstractButton* btAdd,
                   int linkType, qint64 recordId, DataClass dataClass, fb::Transaction* tr);
    ~TObjectWebLink() override;

    // The framework's operations; a failure is logged and sets Error (the commands also show the
    // error box) and answers false.
    bool Load() override;
    bool Show() override;
    bool AddItem(TekItemInt* parent) override;
    bool EditItem() override;
    bool DeleteItem() override;

    void SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId);
    // EInvalidData without the record's agency and agent.
    void CheckBaseInfo() const;
    int ItemCount() const;

    bool Modified = false;
    bool Error = false;

protected:
    std::unique_ptr<TekItemList> CreateItemList() override;
    std::unique_ptr<TekItemFieldList> CreateFieldList() override;
    std::unique_ptr<TekItemListProviderInt> CreateProvider(fb::Transaction* tr) override;
    std::unique_ptr<TekItemEditorInt> CreateEditor(QWidget* owner) override;
    std::unique_ptr<TekItemListViewerInt> CreateViewer(QWidget* grid) override;
    // The link; "http://" in front when it names no scheme.
    QString GetOpenText(TekItemInt& item) override;

private:
    // Runs the framework's operation once the record's agency and agent are known.
    bool command(const std::function<bool()>& operation);
    TekFIBItemListProvider* provider() const;

    QPointer<QAbstractButton> m_btDelete, m_btEdit, m_btAdd;
    int m_linkType;
    qint64 m_recordId;
    DataClass m_dataClass;
    int m_agencyId = 0;
    int m_agentId = 0;
    int m_idField = -1;
};

// The binding of a link list to an edit window's edit data ("OBJ_WEBLINKS").
class TObjectWebLinkDVC : public TDVDetail {
public:
    TObjectWebLinkDVC(QTreeView* tree, QAbstractButton* btDelete, QAbstractButton* btEdit, QAbstractButton* btAdd,
                      int linkType, qint64 recordId, DataClass dataClass, fb::Transaction& tr);
    ~TObjectWebLinkDVC() override;

    TObjectWebLink* Controller() const { return m_controller.get(); }

    QObject* GetControl() const override;
    bool GetModified() const override { return m_controller->Modified; }
    void SetModified(bool modified) override { m_controller->Modified = modified; }
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    void Clear() override {}
    bool IsEmpty() const override { return m_controller->ItemCount() == 0; }
    bool Load() override;
    bool Save() override { return true; }
    void SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) override;
    // Nothing is copied; raises when the copy has no agency or agent while it has links.
    void AfterClonePost() override;

private:
    QPointer<QTreeView> m_tree;
    QPointer<QAbstractButton> m_btDelete, m_btEdit, m_btAdd;
    std::unique_ptr<TObjectWebLink> m_controller;
};
