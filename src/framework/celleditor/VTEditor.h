#pragma once

// The editor that a tree grid places over one cell while the user edits it: a single-line
// edit, a multi-line memo or a drop-down list of named ids. A delegate derived from
// TVTEditorDelegate makes one per edit; the view drives it and frees it with its control.

#include "core/base/IdList.h"

#include <QAbstractItemView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <memory>

class QKeyEvent;
class QWidget;

class TVTCustomEditor : public QObject {
    Q_OBJECT
public:
    enum Kind : int { ekEdit = 0, ekMemo = 1, ekList = 2 };

    // For the list the initial text is the decimal id of the chosen item; the item ids and texts
    // (same positions) are copied.
    TVTCustomEditor(int kind, const QString& initialText, const TIdList* itemIds = nullptr,
                    const QStringList& itemTexts = {});
    ~TVTCustomEditor() override;

    // The horizontal inset on both sides of the cell, in pixels.
    int Margin = 0;

    // Creates the control hidden on the tree's viewport; the editor then belongs to the control
    // and goes with it.
    bool PrepareEdit(QAbstractItemView* tree, const QModelIndex& index);
    // Shows and focuses the control; a list drops down at once.
    bool BeginEdit();
    bool CancelEdit();
    // Stores Text() as the cell's text (the model's edit role) and hides the control.
    bool EndEdit();
    // The cell's rectangle, moved inwards by the margin; a list is centred vertically in it.
    void SetBounds(const QRect& cellRect);
    QRect GetBounds() const;

    // The edited text: the edit's or memo's text, the chosen id of the list ("0" for none).
    QString Text() const;
    int EditorKind() const { return m_kind; }
    QWidget* Control() const { return m_control; }
    QAbstractItemView* Tree() const { return m_tree; }
    const QPersistentModelIndex& Index() const { return m_index; }
    // A list whose items show.
    bool IsDroppedDown() const;

private:
    int m_kind;
    QString m_initialText;
    TIdList m_itemIds;
    QStringList m_itemTexts;
    QPointer<QAbstractItemView> m_tree;
    QPersistentModelIndex m_index;
    QPointer<QWidget> m_control;
};

// A delegate whose cells edit with TVTCustomEditor: Enter stores (in the memo Ctrl+Enter, plain
// Enter is a new line), Escape cancels, Up and Down move the tree to the row above or below
// (which stores) unless a list shows its items.
class TVTEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The editor that works a control the delegate made; nullptr for any other widget.
    static TVTCustomEditor* EditorOf(const QObject* control);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // The editor of the cell; nullptr leaves the cell unedited.
    virtual std::unique_ptr<TVTCustomEditor> CreateCellEditor(const QModelIndex& index) const = 0;
    bool eventFilter(QObject* object, QEvent* event) override;
};
