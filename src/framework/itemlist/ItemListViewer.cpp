/*
 * Base for the item list viewers: it keeps the column list and forwards each command to the
 * controller, doing nothing when there is none. Refresh collects the fields used as columns, then
 * calls the descendant's Rebuild.
 */
#include "framework/itemlist/ItemListViewer.h"

#include "core/base/TextUtils.h"

TekCustomItemListViewer::TekCustomItemListViewer(TekItemList* items, TekItemFieldListInt* fields,
                                                 TekItemEditorInt* editor,
                                                 TekItemListControllerInt* controller)
    : Controller(controller), Editor(editor), FieldList(fields), ItemList(items) {}

void TekCustomItemListViewer::Refresh() {
    FieldList->CollectIndexes(m_columns, ekColumn);
    Rebuild();
}

QString TekCustomItemListViewer::GetItemText(int itemIndex, bool withCaptions,
                                             const QString& separator) const {
    const TekItemInt* item = ItemList->GetItem(itemIndex);
    QString text;
    // Walks the columns in order; a column whose field has caption Name and holds "Ann" gives
    // "Name: Ann" with captions.
    for (int i = 0; i < m_columns.Count(); ++i) {
        const int field = int(m_columns.GetId(i));
        QString part = item->GetValue(field)->GetAsString();
        if (withCaptions && !part.isEmpty())
            part = FieldList->GetField(field)->GetCaption() + QStringLiteral(": ") + part;
        AppendDelimited(text, part, separator);
    }
    return text;
}

void TekCustomItemListViewer::DoAdd() {
    if (Controller)
        Controller->AddItem(nullptr);
}

void TekCustomItemListViewer::DoAddChild() {
    // Unlike DoAdd, which passes null, the new item's parent is the focused item.
    if (Controller)
        Controller->AddItem(GetFocusedItem());
}

void TekCustomItemListViewer::DoEdit() {
    if (Controller)
        Controller->EditItem();
}

void TekCustomItemListViewer::DoDelete() {
    if (Controller)
        Controller->DeleteItem();
}

void TekCustomItemListViewer::DoOpen() {
    if (Controller)
        Controller->OpenItem();
}
