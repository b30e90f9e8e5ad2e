/*
 * Shows an item list in a QTreeView through an internal model and delegate that call back into the
 * viewer. AttachTree swaps the tree's model and delegate for the viewer's own, filters its keys
 * and connects its double click and current-row signals, and DetachTree undoes all of it. Rebuild
 * refills the model from the item list. Enter or double click runs Activate, which opens or edits
 * through the controller. The derived viewer ties push buttons to the add, edit and delete
 * commands and keeps each connection so it can be cut again.
 */
#include "framework/itemlist/ItemListTreeViewer.h"

#include "framework/itemlist/ItemListTreeModel.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>

namespace {

// An alignment set on the field wins; any other value falls back on the data kind: integers and
// floats right, booleans centred, everything else left.
Qt::Alignment ColumnAlignment(quint8 alignment, quint8 dataKind) {
    switch (alignment) {
    case ekAlignLeft:
        return Qt::AlignLeft;
    case ekAlignCenter:
        return Qt::AlignHCenter;
    case ekAlignRight:
        return Qt::AlignRight;
    default:
        break;
    }
    switch (dataKind) {
    case ekInteger:
    case ekFloat:
        return Qt::AlignRight;
    case ekBoolean:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// A positive width set on the field is used as is; zero or less picks a default by data kind, e.g.
// a string field with width 0 gets 100.
int ColumnWidth(qint32 width, quint8 dataKind) {
    if (width > 0)
        return width;
    switch (dataKind) {
    case ekString:
        return 100;
    case ekFloat:
        return 70;
    case ekDateTime:
        return 60;
    default:
        return 40;
    }
}

} // namespace

// The grid viewer -------------------------------------------------------------------

TekVSTItemListViewer::TekVSTItemListViewer(QWidget* control, TekItemList* items, TekItemFieldListInt* fields,
                                           TekItemEditorInt* editor, TekItemListControllerInt* controller)
    : TekCustomItemListViewer(items, fields, editor, controller) {
    // The model and delegate are children of the viewer, so Qt deletes them with it; the tree only
    // borrows them while attached.
    m_model = new Internal::ItemTreeModel(*this);
    m_model->setParent(this);
    m_delegate = new Internal::ItemDelegate(*this, this);
    SetControl(control);
}

// Detaching first gives the tree back its earlier delegate and no model, so it keeps no pointer to
// objects deleted with this viewer.
TekVSTItemListViewer::~TekVSTItemListViewer() {
    DetachTree();
}

QTreeView* TekVSTItemListViewer::Tree() const {
    return m_tree;
}

void TekVSTItemListViewer::SetControl(QWidget* control) {
    auto* tree = qobject_cast<QTreeView*>(control);
    if (!tree)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    AttachTree(tree);
}

void TekVSTItemListViewer::AttachTree(QTreeView* tree) {
    // Detaching first restores any tree attached before and drops its connections, so the earlier
    // tree is left as it was.
    DetachTree();
    m_tree = tree;
    m_previousDelegate = tree->itemDelegate();
    tree->setModel(m_model);
    tree->setItemDelegate(m_delegate);
    tree->installEventFilter(this);
    m_connections << connect(tree, &QAbstractItemView::doubleClicked, this, [this] { Activate(); });
    // setModel gives the tree a new selection model, so currentChanged can only be connected after
    // the model is set.
    m_connections << connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                             [this](const QModelIndex& current) { FocusChanged(current); });
}

void TekVSTItemListViewer::DetachTree() {
    // Connections are dropped even with no tree; m_tree is a QPointer, so a tree deleted elsewhere
    // reads as null and is not touched.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (!m_tree)
        return;
    m_tree->removeEventFilter(this);
    m_tree->setItemDelegate(m_previousDelegate);
    m_tree->setModel(nullptr);
    m_tree = nullptr;
}

QString TekVSTItemListViewer::CellText(TekItemInt* item, int column) const {
    // The column index is mapped to its field index; OnGetText gets both and may replace the text.
    const int field = int(Columns().GetId(column));
    QString text = item->GetValue(field)->GetAsString();
    if (OnGetText)
        OnGetText(item, column, text, field);
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

TekItemInt* TekVSTItemListViewer::GetFocusedItem() const {
    return m_tree ? m_model->itemAt(m_tree->currentIndex()) : nullptr;
}

void TekVSTItemListViewer::FocusItem(TekItemInt* item) {
    const QModelIndex index = m_model->indexOfItem(item);
    if (!index.isValid() || !m_tree)
        return;
    // The current cell is reduced to its row's first column, so focus on any cell of that row
    // counts as the same.
    const bool same = m_tree->currentIndex().siblingAtColumn(0) == index;
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    if (same) // the grid reports no change; the hook hears of it all the same
        FocusChanged(index);
}

void TekVSTItemListViewer::FocusChanged(const QModelIndex& current) {
    // An invalid index, as when the current row is cleared, does not reach the hook.
    if (current.isValid() && OnFocusChanged)
        OnFocusChanged(m_model->itemAt(current));
}

void TekVSTItemListViewer::ShowItem(TekItemInt* item, bool isNew) {
    if (!isNew && m_model->repaintItem(item))
        return;
    const TekItemInt* parent = nullptr;
    // A parent is looked up only when both fields are set; a parent id of 0, or one no item holds,
    // leaves the row at the root. With parent id 7 and item 3 holding id 7, the row goes under
    // item 3.
    if (IsTree()) {
        const qint64 parentId = item->GetValue(ItemList->ParentFieldIndex)->GetAsInt64();
        if (parentId != 0) {
            const int i = ItemList->IndexOfId(ItemList->IdFieldIndex, parentId);
            if (i >= 0)
                parent = ItemList->GetItem(i);
        }
    }
    m_model->addItem(item, parent);
}

void TekVSTItemListViewer::RemoveItem(TekItemInt* item) {
    m_model->removeItem(item);
}

void TekVSTItemListViewer::MakeColumns() {
    QList<Qt::Alignment> alignments;
    for (int i = 0; i < Columns().Count(); ++i) {
        const TekItemFieldInt* field = FieldList->GetField(int(Columns().GetId(i)));
        alignments << ColumnAlignment(field->GetAlignment(), field->GetDataKind());
    }
    m_model->setAlignments(alignments);
}

void TekVSTItemListViewer::Rebuild() {
    // Rows are added with isNew true, so ShowItem never tries a repaint and always adds.
    m_model->beginRebuild(Columns().Count(), ItemList->Count(), !IsTree());
    if (AutoColumns)
        MakeColumns();
    for (int i = 0; i < ItemList->Count(); ++i)
        ShowItem(ItemList->GetItem(i), true);
    m_model->endRebuild();
    // The header takes its widths after the reset, which gives every section the default.
    if (AutoColumns && m_tree) {
        // Otherwise the last section would stretch past the width set for it.
        m_tree->header()->setStretchLastSection(false);
        for (int i = 0; i < Columns().Count(); ++i) {
            const TekItemFieldInt* field = FieldList->GetField(int(Columns().GetId(i)));
            m_tree->setColumnWidth(i, ColumnWidth(field->GetWidth(), field->GetDataKind()));
        }
    }
}

void TekVSTItemListViewer::Activate() {
    if (OpenOnActivate)
        DoOpen();
    else
        DoEdit();
}

bool TekVSTItemListViewer::eventFilter(QObject* watched, QEvent* event) {
    // The type first: a tree being destroyed still sends events but is no tree any more.
    if (event->type() == QEvent::KeyPress && watched == m_tree) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter key activate; the event is consumed so the
        // tree does not handle it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Activate();
            return true;
        }
    }
    return TekCustomItemListViewer::eventFilter(watched, event);
}

// The program's viewer --------------------------------------------------------------

TDVVSTItemListViewer::~TDVVSTItemListViewer() {
    // Each of the four bindings is cut, the never-bound add-child one included.
    Release(AddButton);
    Release(AddChildButton);
    Release(EditButton);
    Release(DeleteButton);
}

void TDVVSTItemListViewer::Bind(BoundButton& bound, QAbstractButton* button,
                                void (TekCustomItemListViewer::*command)()) {
    if (!button)
        return;
    Release(bound);
    bound.button = button;
    // The command is called through the member pointer, so a descendant's override of DoAdd,
    // DoEdit or DoDelete is what runs.
    bound.click = connect(button, &QAbstractButton::clicked, this, [this, command] { (this->*command)(); });
}

void TDVVSTItemListViewer::Release(BoundButton& bound) {
    // An unbound entry has no connection to cut; the reset clears both button and connection.
    if (bound.click)
        disconnect(bound.click);
    bound = {};
}

void TDVVSTItemListViewer::BindAddButton(QAbstractButton* button) {
    Bind(AddButton, button, &TekCustomItemListViewer::DoAdd);
}

// Takes no button, so AddChildButton stays unbound and its release finds nothing to cut.
void TDVVSTItemListViewer::BindAddChildButton(QAbstractButton*) {}

void TDVVSTItemListViewer::BindEditButton(QAbstractButton* button) {
    Bind(EditButton, button, &TekCustomItemListViewer::DoEdit);
}

void TDVVSTItemListViewer::BindDeleteButton(QAbstractButton* button) {
    Bind(DeleteButton, button, &TekCustomItemListViewer::DoDelete);
}

void TDVVSTItemListViewer::ReleaseAddButton() {
    Release(AddButton);
}
void TDVVSTItemListViewer::ReleaseAddChildButton() {
    Release(AddChildButton);
}
void TDVVSTItemListViewer::ReleaseEditButton() {
    Release(EditButton);
}
void TDVVSTItemListViewer::ReleaseDeleteButton() {
    Release(DeleteButton);
}
