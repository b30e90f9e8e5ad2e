#pragma once

#include "core/data/ReferenceStrings.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QRect;
class QStyle;

// The data every node of a check tree carries.
struct TTreeViewRec {
    qint64 Id = 0;
    QString Caption;
};

// How a check tree ticks its nodes: not at all (captions only), with check boxes, or with
// radio buttons of which at most one is on.
enum class TTreeCheckKind { None, CheckBox, Radio };

class TTreeViewNode {
public:
    TTreeViewRec Data;
    Qt::CheckState State = Qt::Unchecked;
    bool Disabled = false;
    // Rows of this many default row heights (the groups of the multi-tree dialog take two).
    int HeightFactor = 1;

    TTreeViewNode* Parent() const { return m_parent; }
    int ChildCount() const { return int(m_children.size()); }
    TTreeViewNode* Child(int row) const { return m_children.at(size_t(row)).get(); }
    int Row() const;

private:
    friend class TTreeViewModel;
    TTreeViewNode* m_parent = nullptr;
    std::vector<std::unique_ptr<TTreeViewNode>> m_children;
};

// The nodes of one check tree. Cells are computed from the nodes: one column showing the
// caption, with the check state when the tree ticks nodes.
class TTreeViewModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TTreeViewModel(TTreeCheckKind kind, QObject* parent = nullptr);
    ~TTreeViewModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TTreeCheckKind CheckKind() const { return m_kind; }
    // Before the first node: a tree bound as a check list may be a radio list instead.
    void SetCheckKind(TTreeCheckKind kind) { m_kind = kind; }
    int DefaultNodeHeight = 16;

    // nullptr parent: a root node.
    TTreeViewNode* AddNode(TTreeViewNode* parent, const QString& caption, qint64 id);
    void DeleteNode(TTreeViewNode* node);
    void Clear();
    // Every node, parents before their children, in display order.
    void ForEach(const std::function<void(TTreeViewNode*)>& visit) const;
    int NodeCount() const;
    int TopCount() const { return m_root.ChildCount(); }
    TTreeViewNode* Top(int row) const { return m_root.Child(row); }

    // A disabled node keeps its state; an unchanged state changes nothing. Otherwise the
    // state is set and OnChecked runs. False when the state was not changed.
    bool SetCheckState(TTreeViewNode* node, Qt::CheckState state);
    void SetDisabled(TTreeViewNode* node, bool disabled);
    void SetHeightFactor(TTreeViewNode* node, int factor);

    QModelIndex IndexOf(const TTreeViewNode* node) const;
    TTreeViewNode* NodeOf(const QModelIndex& index) const;

    // The tree's check event: runs after every change of a node's check state.
    std::function<void(TTreeViewNode*)> OnChecked;

private:
    void changed(TTreeViewNode* node, const QList<int>& roles);

    TTreeCheckKind m_kind;
    TTreeViewNode m_root;
};

// Turns a tree view into a check list of (id, caption) entries whose value is the "|"-joined
// ids of the ticked entries. A click anywhere on a row toggles it (moving with the keyboard
// does not); with check boxes a negative id and positive ids exclude each other; a radio
// list can be emptied by a click on its ticked node. Fill procedures fill it, nesting child
// entries under the last top-level entry.
class TTreeViewParam : public QObject, public TFillTarget {
    Q_OBJECT
public:
    // The tree gets a model of its own. Tristate: ticking a node ticks its children and a
    // parent shows whether all, some or none of its children are ticked.
    explicit TTreeViewParam(QTreeView* tree, TTreeCheckKind kind = TTreeCheckKind::CheckBox,
                            bool tristate = false);
    ~TTreeViewParam() override;

    QTreeView* Tree() const { return m_tree; }
    TTreeViewModel* Model() const { return m_model; }

    TTreeViewNode* AddItem(TTreeViewNode* parent, const QString& caption, qint64 id);
    void DeleteItem(qint64 id);
    TTreeViewNode* FindNode(qint64 id) const;
    qint64 GetCheckedId() const;
    QString GetCheckedIds() const;
    QString GetCheckedCaptions() const;
    // Unticks all, then ticks the "|"-separated ids in order through SetChecked, so the
    // exclusion rule applies to them in that order. EConvertError for a piece that is no
    // number (the pieces before it are ticked).
    void SetCheckedIds(const QString& text);
    bool IsChecked(qint64 id) const;
    // A disabled node changes too.
    void SetChecked(bool checked, qint64 id);
    bool GetItemDisabled(qint64 id) const;
    void SetItemDisabled(bool disabled, qint64 id);
    bool IsEmpty() const;
    // Disabled nodes keep their state.
    void UncheckAll();
    // Refills through the procedure and ticks again what was ticked and still exists.
    void FillFrom(int parentId, quint8 mode, const TReferenceStrings::TFillProc& fill);

    // TFillTarget
    void Clear() override;
    void AddItem(const QString& text, qint64 id, bool child) override;
    void FullExpand() override;

    bool Modified = false;
    // The owner's check handler, run after the tree's own rule.
    std::function<void(TTreeViewNode*)> PreviousOnChecked;
    // Makes the check handler run the one it had, then after.
    void ChainOnChecked(std::function<void(TTreeViewNode*)> after);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleOnSelect(TTreeViewNode* node);
    void exclusiveChecked(TTreeViewNode* node);
    void radioChecked(TTreeViewNode* node);
    void propagate(TTreeViewNode* node);
    bool checkable() const { return m_model->CheckKind() != TTreeCheckKind::None; }

    QPointer<QTreeView> m_tree;
    TTreeViewModel* m_model;
    bool m_tristate;
    Qt::CheckState PressedCheckState = Qt::Unchecked;
    bool KeyDown = false;
    bool m_toggling = false;
    TTreeViewNode* m_lastTop = nullptr;
};

// Makes the node the tree's current and selected one; with fireClick, the tree's clicked
// signal is raised for it.
void SelectNode(QTreeView* tree, TTreeViewNode* node, bool fireClick);
// The tree has no current node any more and the node is not selected.
void UnselectNode(QTreeView* tree, TTreeViewNode* node);

// The six states of DrawCheckBox.
enum TCheckBoxState : int {
    cbUnchecked = 0,
    cbUncheckedPressed = 1,
    cbChecked = 2,
    cbCheckedPressed = 3,
    cbMixed = 4,
    cbMixedPressed = 5,
};
// Draws a check box into the rectangle: the style's check box when a style is given, else
// the program's two bitmaps centred in the rectangle (the mixed states draw nothing).
void DrawCheckBox(QPainter& painter, const QRect& rect, int state, const QStyle* style);
// With the application's style.
void DrawCheckBox(QPainter& painter, const QRect& rect, int state);
