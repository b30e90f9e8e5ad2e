#pragma once

#include "framework/itemlist/ItemListViewer.h"
#include "platform/Exceptions.h"

#include <QColor>
#include <QList>
#include <QStyleOptionViewItem>

#include <functional>
#include <memory>

class QAbstractItemDelegate;
class QPainter;
class QTreeView;

namespace Internal {
class ItemTreeModel;
class ItemDelegate;
} // namespace Internal

// The items in a tree grid: one column per displayed field, children under their
// parent's row when the list is a tree, sorting and keyboard search by cell text.
class TekVSTItemListViewer : public TekCustomItemListViewer {
public:
    // EInvalidCast when the control is not a tree view.
    TekVSTItemListViewer(QWidget* control, TekItemList* items, TekItemFieldListInt* fields,
                         TekItemEditorInt* editor, TekItemListControllerInt* controller);
    ~TekVSTItemListViewer() override;

    // Rebuild makes the grid's columns (captions, alignments, widths) from the fields.
    bool AutoColumns = false;

    // The focused row changed to the item's.
    std::function<void(TekItemInt* item)> OnFocusChanged;
    // May change a cell's text.
    std::function<void(TekItemInt* item, int column, QString& text, int fieldIndex)> OnGetText;
    // Runs after the cell was drawn.
    std::function<void(QPainter* painter, const QStyleOptionViewItem& option, TekItemInt* item,
                       const QModelIndex& index)>
        OnPaintCell;
    // A cell's background and text colours; an invalid colour for none.
    std::function<QColor(TekItemInt* item, int fieldIndex)> OnGetCellColor;
    std::function<QColor(TekItemInt* item, int fieldIndex)> OnGetFontColor;

    TekItemInt* GetFocusedItem() const override;
    void FocusItem(TekItemInt* item) override;
    // An item already shown is repainted unless it is new; otherwise it gets a row, under
    // its parent's row when the parent is shown already, else at the root.
    void ShowItem(TekItemInt* item, bool isNew) override;
    // Its row goes, with the rows under it.
    void RemoveItem(TekItemInt* item) override;
    void SetControl(QWidget* control) override;
    void Rebuild() override;

    virtual void AttachTree(QTreeView* tree);
    virtual void DetachTree();
    QTreeView* Tree() const;

    // A cell as shown: the value as text, then OnGetText; a single blank when empty.
    QString CellText(TekItemInt* item, int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Internal::ItemTreeModel;
    friend class Internal::ItemDelegate;

    void MakeColumns();
    bool IsTree() const { return ItemList->ParentFieldIndex != -1 && ItemList->IdFieldIndex != -1; }
    void Activate();
    void FocusChanged(const QModelIndex& current);

    QPointer<QTreeView> m_tree;
    Internal::ItemTreeModel* m_model = nullptr;
    Internal::ItemDelegate* m_delegate = nullptr;
    QPointer<QAbstractItemDelegate> m_previousDelegate;
    QList<QMetaObject::Connection> m_connections;
};

// The program's grid viewer: commands bound to push buttons. An add-child button is
// not bound.
class TDVVSTItemListViewer : public TekVSTItemListViewer {
public:
    using TekVSTItemListViewer::TekVSTItemListViewer;
    ~TDVVSTItemListViewer() override;

    // Nothing for no button; a button bound before is released first.
    void BindAddButton(QAbstractButton* button) override;
    void BindAddChildButton(QAbstractButton* button) override;
    void BindEditButton(QAbstractButton* button) override;
    void BindDeleteButton(QAbstractButton* button) override;
    // Nothing when no button is bound.
    void ReleaseAddButton() override;
    void ReleaseAddChildButton() override;
    void ReleaseEditButton() override;
    void ReleaseDeleteButton() override;

private:
    void Bind(BoundButton& bound, QAbstractButton* button, void (TekCustomItemListViewer::*command)());
    static void Release(BoundButton& bound);
};
