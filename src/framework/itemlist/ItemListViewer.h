#pragma once

#include "framework/itemlist/ItemList.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QWidget;

// Shows an item list and forwards the user's commands to its controller. The grid and
// the buttons belong to the descendants; the lists, editor and controller are not owned.
class TekCustomItemListViewer : public QObject, public TekItemListViewerInt {
public:
    TekCustomItemListViewer(TekItemList* items, TekItemFieldListInt* fields, TekItemEditorInt* editor,
                            TekItemListControllerInt* controller);

    // Enter and double click open the focused item instead of editing it.
    bool OpenOnActivate = false;

    // The columns become the fields used as columns, then the grid is made again.
    void Refresh() override;

    // The item's displayed values in column order as text; with captions each non-empty
    // value is "caption: value". Empty parts are skipped.
    QString GetItemText(int itemIndex, bool withCaptions, const QString& separator) const;

    // The grid this viewer shows the items in.
    virtual void SetControl(QWidget* control) = 0;
    virtual void Rebuild() = 0;
    // The controller's commands; nothing without a controller.
    virtual void DoAdd();
    virtual void DoAddChild();
    virtual void DoEdit();
    virtual void DoDelete();
    virtual void DoOpen();

    const TekIdList& Columns() const { return m_columns; }

protected:
    // A button bound to a command: its click runs the command until it is released.
    struct BoundButton {
        QPointer<QAbstractButton> button;
        QMetaObject::Connection click;
    };

    TekItemListControllerInt* Controller;
    TekItemEditorInt* Editor;
    TekItemFieldListInt* FieldList;
    TekItemList* ItemList;
    BoundButton AddButton, AddChildButton, EditButton, DeleteButton;

private:
    TekIdList m_columns; // field indexes of the grid's columns
};
