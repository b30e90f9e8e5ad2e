/*
 * Places one TVTCustomEditor over a tree cell and routes Qt's delegate calls to it. createEditor
 * asks the subclass's CreateCellEditor for an editor and lets the editor build its hidden control.
 * It then hands ownership of the editor to that control and returns the control to the view. The
 * control carries a dynamic property pointing back at its editor, which EditorOf reads so that
 * setModelData, updateEditorGeometry and eventFilter can reach the editor. Editing means the
 * control is shown, focused and, for a list, dropped down; storing writes Text() into the model's
 * edit role.
 */
#include "framework/celleditor/VTEditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>

namespace {

// Name of the dynamic property that links a control to its editor; PrepareEdit sets it and
// EditorOf reads it, so a widget without it yields no editor.
const char* const kEditorProperty = "dvCellEditor";

} // namespace

TVTCustomEditor::TVTCustomEditor(int kind, const QString& initialText, const TIdList* itemIds,
                                 const QStringList& itemTexts)
    : m_kind(kind), m_initialText(initialText), m_itemTexts(itemTexts) {
    // A null id list leaves a list editor with no ids, and Text() of such a list then always
    // returns "0".
    if (itemIds)
        for (qint64 id : itemIds->ids())
            m_itemIds.Add(id);
}

// After PrepareEdit the editor is a child of its control, so deleting the control frees the
// editor; only a control that never took the editor as its child is deleted here.
TVTCustomEditor::~TVTCustomEditor() {
    // Before preparing, the control is not the editor's parent yet.
    if (m_control && parent() != m_control)
        delete m_control;
}

bool TVTCustomEditor::PrepareEdit(QAbstractItemView* tree, const QModelIndex& index) {
    m_tree = tree;
    m_index = index;
    // Without a tree the control is made with no parent.
    QWidget* parent = tree ? tree->viewport() : nullptr;
    switch (m_kind) {
    case ekMemo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setPlainText(m_initialText);
        m_control = memo;
        break;
    }
    case ekList: {
        auto* list = new QComboBox(parent);
        list->setEditable(false);
        list->addItems(m_itemTexts);
        bool number = false;
        // The initial text is parsed as the chosen id; text that is not a number, such as "abc",
        // selects id 0, and "15" selects 15.
        qint64 id = m_initialText.toLongLong(&number);
        if (!number)
            id = 0;
        // The item at that id's position in the id list becomes current, since the ids and the
        // texts share positions.
        list->setCurrentIndex(m_itemIds.IndexOf(id));
        m_control = list;
        break;
    }
    // Any kind other than memo or list, ekEdit included, gets a single-line edit.
    default: {
        auto* edit = new QLineEdit(parent);
        edit->setText(m_initialText);
        m_control = edit;
        break;
    }
    }
    // The control stays hidden until BeginEdit or the view shows it; once the editor becomes the
    // control's child here, the control owns it.
    m_control->hide();
    m_control->setProperty(kEditorProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    setParent(m_control);
    return true;
}

bool TVTCustomEditor::BeginEdit() {
    if (!m_control)
        return false;
    m_control->show();
    m_control->setFocus();
    if (auto* list = qobject_cast<QComboBox*>(m_control.data()))
        list->showPopup();
    return true;
}

bool TVTCustomEditor::CancelEdit() {
    if (m_control)
        m_control->hide();
    return true;
}

bool TVTCustomEditor::EndEdit() {
    // The persistent index follows row moves; if the view, its model or the index is gone, nothing
    // is stored but the control still hides.
    if (m_tree && m_tree->model() && m_index.isValid())
        m_tree->model()->setData(m_index, Text(), Qt::EditRole);
    if (m_control)
        m_control->hide();
    return true;
}

void TVTCustomEditor::SetBounds(const QRect& cellRect) {
    if (!m_control)
        return;
    // The column's edges come from the header: the cell's own rectangle leaves out the tree's
    // indentation in the first column.
    int left = cellRect.left();
    int right = cellRect.right();
    // Example: a column at viewport x 100 and 80 wide gives left 100 and right 179, so with Margin
    // 2 the control spans 102 to 177.
    if (auto* tree = qobject_cast<QTreeView*>(m_tree.data()); tree && m_index.isValid()) {
        left = tree->header()->sectionViewportPosition(m_index.column());
        right = left + tree->header()->sectionSize(m_index.column()) - 1;
    }
    QRect r(QPoint(left + Margin, cellRect.top()), QPoint(right - Margin, cellRect.bottom()));
    // A combo box keeps its natural height: in a cell 24 high with a size hint 20 high, it moves
    // down 2 and is 20 high.
    if (m_kind == ekList) {
        const int height = m_control->sizeHint().height();
        r.translate(0, (cellRect.height() - height) / 2);
        r.setHeight(height);
    }
    m_control->setGeometry(r);
}

QRect TVTCustomEditor::GetBounds() const {
    return m_control ? m_control->geometry() : QRect();
}

QString TVTCustomEditor::Text() const {
    if (auto* edit = qobject_cast<QLineEdit*>(m_control.data()))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(m_control.data()))
        return memo->toPlainText();
    if (auto* list = qobject_cast<QComboBox*>(m_control.data())) {
        const int i = list->currentIndex();
        // Positions outside the id list, such as -1 when nothing is chosen, give "0".
        return i >= 0 && i < m_itemIds.count() ? QString::number(m_itemIds.GetId(i)) : QStringLiteral("0");
    }
    return m_initialText;
}

bool TVTCustomEditor::IsDroppedDown() const {
    auto* list = qobject_cast<QComboBox*>(m_control.data());
    return list && list->view() && list->view()->isVisible();
}

// Delegate ---------------------------------------------------------------------------------

TVTCustomEditor* TVTEditorDelegate::EditorOf(const QObject* control) {
    return control ? qobject_cast<TVTCustomEditor*>(control->property(kEditorProperty).value<QObject*>())
                   : nullptr;
}

QWidget* TVTEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    std::unique_ptr<TVTCustomEditor> editor = CreateCellEditor(index);
    if (!editor)
        return nullptr;
    // Qt passes the viewport as parent, so its parent widget is the view; if that is not an item
    // view, the editor works without a tree.
    auto* tree = qobject_cast<QAbstractItemView*>(parent ? parent->parentWidget() : nullptr);
    editor->PrepareEdit(tree, index);
    // Ownership passes from the unique_ptr to the control, which PrepareEdit made the editor's
    // parent.
    TVTCustomEditor* link = editor.release(); // the control owns it now
    QWidget* control = link->Control();
    // Moves the control from the tree's viewport to the widget the view passed in.
    control->setParent(parent);
    // The view shows and focuses the control itself; the list drops down once it shows.
    if (link->EditorKind() == TVTCustomEditor::ekList)
        QTimer::singleShot(0, link, [link] {
            if (link->Control()->isVisible())
                link->BeginEdit();
        });
    return control;
}

void TVTEditorDelegate::setEditorData(QWidget*, const QModelIndex&) const {
    // The editor holds the text it was made with.
}

void TVTEditorDelegate::setModelData(QWidget* control, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    // A control without an editor link stores nothing.
    if (TVTCustomEditor* editor = EditorOf(control))
        model->setData(index, editor->Text(), Qt::EditRole);
}

void TVTEditorDelegate::updateEditorGeometry(QWidget* control, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    // A widget without an editor just takes the cell's rectangle.
    if (TVTCustomEditor* editor = EditorOf(control))
        editor->SetBounds(option.rect);
    else
        control->setGeometry(option.rect);
}

bool TVTEditorDelegate::eventFilter(QObject* object, QEvent* event) {
    TVTCustomEditor* editor = EditorOf(object);
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    auto* control = static_cast<QWidget*>(object);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Plain Enter in a memo goes on to the memo; Ctrl+Enter stores, as Enter does in the other
        // kinds.
        if (editor->EditorKind() == TVTCustomEditor::ekMemo && !(key->modifiers() & Qt::ControlModifier))
            return false; // a new line
        // Commit comes before close so the text reaches the model before the view drops the
        // control.
        emit commitData(control);
        emit closeEditor(control, QAbstractItemDelegate::NoHint);
        return true;
    case Qt::Key_Escape:
        // Escape closes without committing anything.
        emit closeEditor(control, QAbstractItemDelegate::RevertModelCache);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Arrows with modifiers, an open list or a missing tree fall through to the base filter,
        // so the control or its list handles the key.
        if ((key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ||
            editor->IsDroppedDown() || !editor->Tree())
            break;
        // The tree moves to the neighbour row, which stores this cell and ends the edit.
        QCoreApplication::postEvent(editor->Tree(),
                                    new QKeyEvent(QEvent::KeyPress, key->key(), Qt::NoModifier));
        // Consumed so the control never sees the arrow, and posted rather than sent so the tree
        // handles it after this filter has returned.
        return true;
    default:
        break;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
