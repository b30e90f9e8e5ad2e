/*
 * Implements a check tree over QTreeView. TTreeViewNode holds a caption, an id, a check state, a
 * disabled flag and a height factor. Nodes are owned by parent nodes under the model's hidden
 * root. TTreeViewModel exposes them as one column, with each index carrying its node pointer.
 * TTreeViewParam attaches a model and a drawing delegate to a given tree and turns selection,
 * Space and mouse releases into tick changes. Each real change made through SetCheckState calls
 * the model's OnChecked, which the param points at its check-box or radio rules and then at
 * PreviousOnChecked. Free helpers select or unselect a node and draw a check box with the style or
 * with bundled pixmaps.
 */
#include "framework/choice/TreeViewParam.h"

#include "core/base/TextUtils.h"
#include "framework/choice/ChoiceIds.h"

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

namespace {

// Draws radio buttons in place of check boxes for radio lists, and gives rows the node's
// height.
class TreeViewDelegate : public QStyledItemDelegate {
public:
    TreeViewDelegate(TTreeViewModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    // The width comes from the base class; the height is DefaultNodeHeight times the node's
    // factor. For example, 18 * 2 = 36 for a group header.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const TTreeViewNode* node = m_model->NodeOf(index);
        size.setHeight(m_model->DefaultNodeHeight * (node ? node->HeightFactor : 1));
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Check-box and None kinds paint the standard check indicator, taken from CheckStateRole.
        if (m_model->CheckKind() != TTreeCheckKind::Radio) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        // A partially checked node shows as an off radio button.
        const bool on = opt.checkState == Qt::Checked;
        // The cell without its check box keeps the room of one, then the radio button.
        opt.checkState = Qt::Unchecked;
        QStyleOptionViewItem cell = opt;
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        cell.rect.setLeft(check.right() + 1);
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QStyleOptionButton radio;
        radio.rect = check;
        radio.state = (opt.state & QStyle::State_Enabled) | (on ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, widget);
    }

private:
    TTreeViewModel* m_model;
};

} // namespace

// The resources live in a static library: they are registered before the first use.
static void initChoiceResources() {
    Q_INIT_RESOURCE(choice);
}

static QPixmap checkBitmap(bool on) {
    // Loaded once and kept for the program's life.
    static const QPixmap off = [] {
        initChoiceResources();
        return QPixmap(QStringLiteral(":/CHECK_OFF"));
    }();
    static const QPixmap onMap = [] {
        initChoiceResources();
        return QPixmap(QStringLiteral(":/CHECK_ON"));
    }();
    return on ? onMap : off;
}

// --- TTreeViewNode / TTreeViewModel --------------------------------------------------------

int TTreeViewNode::Row() const {
    if (!m_parent)
        return 0;
    const auto& siblings = m_parent->m_children;
    const auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    return int(it - siblings.begin());
}

TTreeViewModel::TTreeViewModel(TTreeCheckKind kind, QObject* parent)
    : QAbstractItemModel(parent), m_kind(kind) {}

TTreeViewModel::~TTreeViewModel() = default;

// An invalid parent means the hidden root. The index carries the child node as its internal
// pointer.
QModelIndex TTreeViewModel::index(int row, int column, const QModelIndex& parent) const {
    const TTreeViewNode* p = parent.isValid() ? NodeOf(parent) : &m_root;
    if (!p || column != 0 || row < 0 || row >= p->ChildCount())
        return {};
    return createIndex(row, column, p->Child(row));
}

QModelIndex TTreeViewModel::parent(const QModelIndex& child) const {
    const TTreeViewNode* node = NodeOf(child);
    // Top-level nodes must report an invalid parent, as Qt expects.
    if (!node || node->Parent() == &m_root)
        return {};
    return IndexOf(node->Parent());
}

int TTreeViewModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TTreeViewNode* p = parent.isValid() ? NodeOf(parent) : &m_root;
    return p ? p->ChildCount() : 0;
}

int TTreeViewModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TTreeViewModel::data(const QModelIndex& index, int role) const {
    const TTreeViewNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->Data.Caption;
    case Qt::CheckStateRole:
        // With no check kind, no check box is offered at all.
        if (m_kind == TTreeCheckKind::None)
            return {};
        return int(node->State);
    default:
        return {};
    }
}

Qt::ItemFlags TTreeViewModel::flags(const QModelIndex& index) const {
    const TTreeViewNode* node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    // Not user-checkable: every tick goes through the tree's own handlers, so that a click
    // on the check box and a click on the caption do the same.
    return node->Disabled ? Qt::NoItemFlags : Qt::ItemFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

// Appends as the last child; the begin/end calls keep attached views in step. The returned pointer
// is owned by the parent and stays valid until the node is deleted or the model is cleared.
TTreeViewNode* TTreeViewModel::AddNode(TTreeViewNode* parent, const QString& caption, qint64 id) {
    TTreeViewNode* p = parent ? parent : &m_root;
    const QModelIndex parentIndex = parent ? IndexOf(parent) : QModelIndex();
    beginInsertRows(parentIndex, p->ChildCount(), p->ChildCount());
    auto node = std::make_unique<TTreeViewNode>();
    node->Data = {id, caption};
    node->m_parent = p;
    TTreeViewNode* raw = node.get();
    p->m_children.push_back(std::move(node));
    endInsertRows();
    return raw;
}

// Erasing the owner destroys the node with its whole subtree, so pointers to any of those nodes
// are invalid afterwards.
void TTreeViewModel::DeleteNode(TTreeViewNode* node) {
    if (!node || node == &m_root)
        return;
    TTreeViewNode* p = node->m_parent;
    const int row = node->Row();
    beginRemoveRows(p == &m_root ? QModelIndex() : IndexOf(p), row, row);
    p->m_children.erase(p->m_children.begin() + row);
    endRemoveRows();
}

void TTreeViewModel::Clear() {
    // Every node pointer is invalid after the reset.
    beginResetModel();
    m_root.m_children.clear();
    endResetModel();
}

// Depth-first in pre-order, with each node before its children and the root left out. Visit must
// not add or delete nodes, since the walk iterates the child lists directly.
void TTreeViewModel::ForEach(const std::function<void(TTreeViewNode*)>& visit) const {
    std::function<void(const TTreeViewNode&)> walk = [&](const TTreeViewNode& parent) {
        for (const auto& child : parent.m_children) {
            visit(child.get());
            walk(*child);
        }
    };
    walk(m_root);
}

int TTreeViewModel::NodeCount() const {
    int count = 0;
    ForEach([&count](TTreeViewNode*) { ++count; });
    return count;
}

bool TTreeViewModel::SetCheckState(TTreeViewNode* node, Qt::CheckState state) {
    // Null, disabled or unchanged nodes are refused. So OnChecked fires only on a real change,
    // which ends the recursion in propagate.
    if (!node || node->Disabled || node->State == state)
        return false;
    node->State = state;
    changed(node, {Qt::CheckStateRole});
    if (OnChecked)
        OnChecked(node);
    return true;
}

void TTreeViewModel::SetDisabled(TTreeViewNode* node, bool disabled) {
    if (!node || node->Disabled == disabled)
        return;
    node->Disabled = disabled;
    // An empty role list tells views that every role may have changed.
    changed(node, {});
}

void TTreeViewModel::SetHeightFactor(TTreeViewNode* node, int factor) {
    if (!node || node->HeightFactor == factor)
        return;
    node->HeightFactor = factor;
    // Views ask the delegate for the size again, which picks up the new factor.
    changed(node, {Qt::SizeHintRole});
}

QModelIndex TTreeViewModel::IndexOf(const TTreeViewNode* node) const {
    // The root and detached nodes have no index.
    if (!node || node == &m_root || !node->m_parent)
        return {};
    return createIndex(node->Row(), 0, const_cast<TTreeViewNode*>(node));
}

TTreeViewNode* TTreeViewModel::NodeOf(const QModelIndex& index) const {
    // Indexes of another model are refused, so their pointers are never misread as nodes.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TTreeViewNode*>(index.internalPointer());
}

void TTreeViewModel::changed(TTreeViewNode* node, const QList<int>& roles) {
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, roles);
}

// --- TTreeViewParam -------------------------------------------------------------------------

TTreeViewParam::TTreeViewParam(QTreeView* tree, TTreeCheckKind kind, bool tristate)
    : m_tree(tree), m_model(new TTreeViewModel(kind, tree)), m_tristate(tristate) {
    // The model and the delegate are parented to the tree, so the tree deletes them. The model can
    // therefore outlive this object.
    tree->setModel(m_model);
    tree->setItemDelegate(new TreeViewDelegate(m_model, tree));
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // A tree without check boxes gets no tick handling at all.
    if (!checkable())
        return;
    // Items are not user-checkable, so selecting a row is how a click ticks it.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                if (!selected.indexes().isEmpty())
                    toggleOnSelect(m_model->NodeOf(selected.indexes().first()));
            });
    tree->installEventFilter(this);
    if (kind == TTreeCheckKind::Radio) {
        // Mouse presses and releases are watched only in radio trees.
        tree->viewport()->installEventFilter(this);
        m_model->OnChecked = [this](TTreeViewNode* node) { radioChecked(node); };
    } else {
        m_model->OnChecked = [this](TTreeViewNode* node) { exclusiveChecked(node); };
    }
}

TTreeViewParam::~TTreeViewParam() {
    if (!m_tree)
        return;
    m_tree->removeEventFilter(this);
    m_tree->viewport()->removeEventFilter(this);
    // The model outlives this object, so its callback must stop calling into it.
    m_model->OnChecked = nullptr;
}

void TTreeViewParam::ChainOnChecked(std::function<void(TTreeViewNode*)> after) {
    PreviousOnChecked = [previous = std::move(PreviousOnChecked),
                         after = std::move(after)](TTreeViewNode* node) {
        if (previous)
            previous(node);
        after(node);
    };
}

bool TTreeViewParam::eventFilter(QObject* watched, QEvent* event) {
    if (!m_tree)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_tree) {
            // While any key is held, selection moves from arrow keys do not toggle (see
            // toggleOnSelect).
            KeyDown = true;
            // Space ticks the current node, as it does in every check list.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
                if (TTreeViewNode* node = m_model->NodeOf(m_tree->currentIndex()))
                    m_model->SetCheckState(node, node->State == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
                return true;
            }
        }
        break;
    case QEvent::KeyRelease:
        if (watched == m_tree)
            KeyDown = false;
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_tree->viewport()) {
            const TTreeViewNode* node =
                m_model->NodeOf(m_tree->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            // A press on empty space records Unchecked.
            PressedCheckState = node ? node->State : Qt::Unchecked;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_tree->viewport()) {
            TTreeViewNode* node =
                m_model->NodeOf(m_tree->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            // A release over a node that was ticked at press leaves it unticked, whatever the
            // selection did in between.
            if (node && PressedCheckState == Qt::Checked)
                m_model->SetCheckState(node, Qt::Unchecked);
        }
        break;
    default:
        break;
    }
    return false;
}

void TTreeViewParam::toggleOnSelect(TTreeViewNode* node) {
    // m_toggling stops a nested selection change, caused by the toggle or the unselect, from
    // toggling again.
    if (KeyDown || !node || m_toggling)
        return;
    m_toggling = true;
    m_model->SetCheckState(node, node->State == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    // Deselecting lets a later click on the same row select it again and toggle it again.
    UnselectNode(m_tree, node);
    m_toggling = false;
}

void TTreeViewParam::exclusiveChecked(TTreeViewNode* node) {
    // The callback is detached during the rule's own changes, so they fire no further rules.
    // PreviousOnChecked then runs once, for the node the user changed.
    auto handler = std::move(m_model->OnChecked);
    m_model->OnChecked = nullptr;
    if (m_tristate)
        propagate(node);
    const qint64 changedId = node->Data.Id;
    m_model->ForEach([&](TTreeViewNode* other) {
        if (other == node || other->State != Qt::Checked)
            return;
        const qint64 id = other->Data.Id;
        // This runs on any change, ticking or unticking. A negative changed id unticks every other
        // ticked node with a non-zero id. A positive changed id unticks the ticked negative ids.
        // Id 0 is never unticked and unticks nothing. Example: with 5 and 7 ticked, ticking -1
        // unticks both. With -1 ticked, ticking 5 unticks -1.
        if (id != 0 && (changedId < 0 || (id < 0 && changedId > 0)))
            m_model->SetCheckState(other, Qt::Unchecked);
    });
    m_model->OnChecked = std::move(handler);
    Modified = true;
    if (PreviousOnChecked)
        PreviousOnChecked(node);
}

void TTreeViewParam::radioChecked(TTreeViewNode* node) {
    auto handler = std::move(m_model->OnChecked);
    m_model->OnChecked = nullptr;
    // At most one node stays ticked, whichever changed last.
    m_model->ForEach([&](TTreeViewNode* other) {
        if (other != node && other->State == Qt::Checked)
            m_model->SetCheckState(other, Qt::Unchecked);
    });
    m_model->OnChecked = std::move(handler);
    Modified = true;
    if (PreviousOnChecked)
        PreviousOnChecked(node);
}

void TTreeViewParam::propagate(TTreeViewNode* node) {
    // A fully ticked or unticked node pushes its state to all its descendants. Disabled ones keep
    // theirs, since SetCheckState refuses them.
    if (node->State != Qt::PartiallyChecked) {
        std::function<void(TTreeViewNode*)> down = [&](TTreeViewNode* parent) {
            for (int i = 0; i < parent->ChildCount(); ++i) {
                m_model->SetCheckState(parent->Child(i), node->State);
                down(parent->Child(i));
            }
        };
        down(node);
    }
    // Ancestors up to, but not including, the root are recomputed from their children. Example: 2
    // of 3 children ticked gives partial, 3 of 3 gives checked. A disabled child can keep its
    // parent partial.
    for (TTreeViewNode* p = node->Parent(); p && p->Parent(); p = p->Parent()) {
        int on = 0;
        int off = 0;
        for (int i = 0; i < p->ChildCount(); ++i) {
            on += p->Child(i)->State == Qt::Checked;
            off += p->Child(i)->State == Qt::Unchecked;
        }
        const Qt::CheckState state = on == p->ChildCount()    ? Qt::Checked
                                     : off == p->ChildCount() ? Qt::Unchecked
                                                              : Qt::PartiallyChecked;
        m_model->SetCheckState(p, state);
    }
}

TTreeViewNode* TTreeViewParam::AddItem(TTreeViewNode* parent, const QString& caption, qint64 id) {
    return m_model->AddNode(parent, caption, id);
}

void TTreeViewParam::DeleteItem(qint64 id) {
    if (TTreeViewNode* node = FindNode(id)) {
        // Only a top-level node can be m_lastTop; forgetting it avoids appending children to a
        // deleted node.
        if (node == m_lastTop)
            m_lastTop = nullptr;
        m_model->DeleteNode(node);
    }
}

// With duplicate ids, the first in pre-order wins.
TTreeViewNode* TTreeViewParam::FindNode(qint64 id) const {
    TTreeViewNode* found = nullptr;
    m_model->ForEach([&](TTreeViewNode* node) {
        if (!found && node->Data.Id == id)
            found = node;
    });
    return found;
}

// 0 when nothing is ticked, the same as a ticked node with id 0.
qint64 TTreeViewParam::GetCheckedId() const {
    qint64 id = 0;
    bool found = false;
    m_model->ForEach([&](TTreeViewNode* node) {
        if (!found && node->State == Qt::Checked) {
            id = node->Data.Id;
            found = true;
        }
    });
    return id;
}

// Only fully ticked nodes count; partial headers are left out.
QString TTreeViewParam::GetCheckedIds() const {
    QString out;
    m_model->ForEach([&](TTreeViewNode* node) {
        if (node->State == Qt::Checked)
            AppendDelimited(out, QString::number(node->Data.Id), QStringLiteral("|"));
    });
    return out;
}

QString TTreeViewParam::GetCheckedCaptions() const {
    QString out;
    bool first = true;
    m_model->ForEach([&](TTreeViewNode* node) {
        if (node->State == Qt::Checked) {
            out += (first ? QString() : QStringLiteral(", ")) + node->Data.Caption;
            first = false;
        }
    });
    return out;
}

void TTreeViewParam::SetCheckedIds(const QString& text) {
    UncheckAll();
    // Each tick runs the OnChecked rules, so the order of ids matters. In a check-box tree, "5|-1"
    // keeps only -1 and "-1|5" keeps only 5. In a radio tree the last id found wins.
    ForEachPipedId(text, [this](qint64 id) { SetChecked(true, id); });
    if (m_model->CheckKind() != TTreeCheckKind::Radio || !m_tree)
        return;
    TTreeViewNode* first = nullptr;
    m_model->ForEach([&first](TTreeViewNode* node) {
        if (!first && node->State == Qt::Checked)
            first = node;
    });
    if (!first)
        return;
    // Opens every ancestor of the first ticked node and scrolls it into view.
    for (TTreeViewNode* p = first->Parent(); p && p->Parent(); p = p->Parent())
        m_tree->expand(m_model->IndexOf(p));
    m_tree->scrollTo(m_model->IndexOf(first));
}

bool TTreeViewParam::IsChecked(qint64 id) const {
    const TTreeViewNode* node = FindNode(id);
    return node && node->State == Qt::Checked;
}

void TTreeViewParam::SetChecked(bool checked, qint64 id) {
    TTreeViewNode* node = FindNode(id);
    if (!node)
        return;
    const bool disabled = node->Disabled;
    // The node is enabled for a moment so a programmatic tick reaches a node the user cannot
    // change, then its flag is restored.
    m_model->SetDisabled(node, false);
    m_model->SetCheckState(node, checked ? Qt::Checked : Qt::Unchecked);
    m_model->SetDisabled(node, disabled);
}

bool TTreeViewParam::GetItemDisabled(qint64 id) const {
    const TTreeViewNode* node = FindNode(id);
    return node && node->Disabled;
}

void TTreeViewParam::SetItemDisabled(bool disabled, qint64 id) {
    m_model->SetDisabled(FindNode(id), disabled);
}

bool TTreeViewParam::IsEmpty() const {
    return GetCheckedIds().isEmpty();
}

void TTreeViewParam::UncheckAll() {
    m_model->ForEach([this](TTreeViewNode* node) {
        if (node->State != Qt::Unchecked)
            m_model->SetCheckState(node, Qt::Unchecked);
    });
}

void TTreeViewParam::FillFrom(int parentId, quint8 mode, const TReferenceStrings::TFillProc& fill) {
    // The handlers set Modified while ticks are restored, so the old flag is saved. Example:
    // before "3|8", the refill offers only 3, so "3" differs from "3|8" and Modified becomes true.
    const QString before = GetCheckedIds();
    const bool modified = Modified;
    if (fill)
        fill(*this, nullptr, parentId, mode);
    // Ticking the kept ids again is no change of the user's: only a lost id counts.
    SetCheckedIds(before);
    Modified = modified || GetCheckedIds() != before;
}

void TTreeViewParam::Clear() {
    // The node it points to is destroyed by the clear.
    m_lastTop = nullptr;
    m_model->Clear();
}

void TTreeViewParam::AddItem(const QString& text, qint64 id, bool child) {
    // Builds two levels only. A child that arrives before any top-level item becomes top-level
    // itself, and the next last top.
    if (child && m_lastTop) {
        AddItem(m_lastTop, text, id);
        return;
    }
    m_lastTop = AddItem(nullptr, text, id);
}

void TTreeViewParam::FullExpand() {
    if (m_tree)
        m_tree->expandAll();
}

// --- helpers ------------------------------------------------------------------------------

void SelectNode(QTreeView* tree, TTreeViewNode* node, bool fireClick) {
    // Does nothing unless the tree's model is a TTreeViewModel.
    auto* model = tree ? qobject_cast<TTreeViewModel*>(tree->model()) : nullptr;
    if (!model || !node)
        return;
    const QModelIndex index = model->IndexOf(node);
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (fireClick)
        emit tree->clicked(index);
}

void UnselectNode(QTreeView* tree, TTreeViewNode* node) {
    auto* model = tree ? qobject_cast<TTreeViewModel*>(tree->model()) : nullptr;
    if (!model)
        return;
    // Clears the current index without changing the selection, then deselects the node's row.
    tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    if (node)
        tree->selectionModel()->select(model->IndexOf(node), QItemSelectionModel::Deselect);
}

void DrawCheckBox(QPainter& painter, const QRect& rect, int state, const QStyle* style) {
    // Values outside cbUnchecked..cbMixedPressed draw nothing.
    if (state < cbUnchecked || state > cbMixedPressed)
        return;
    if (style) {
        QStyleOptionButton option;
        option.rect = rect;
        option.state = QStyle::State_Enabled;
        if (state == cbChecked || state == cbCheckedPressed)
            option.state |= QStyle::State_On;
        else if (state == cbMixed || state == cbMixedPressed)
            option.state |= QStyle::State_NoChange;
        else
            option.state |= QStyle::State_Off;
        // Odd state values are drawn sunken.
        if (state % 2 == 1)
            option.state |= QStyle::State_Sunken;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
        return;
    }
    // Without a style, mixed states draw nothing; the others draw the on or off pixmap centred.
    // Example: a 20 px rect and a 13 px pixmap give left + 3.
    if (state >= cbMixed)
        return;
    const QPixmap bitmap = checkBitmap(state >= cbChecked);
    painter.drawPixmap(rect.left() + (rect.width() - bitmap.width()) / 2,
                       rect.top() + (rect.height() - bitmap.height()) / 2, bitmap);
}

void DrawCheckBox(QPainter& painter, const QRect& rect, int state) {
    // The style is used only when a QApplication exists; otherwise the pixmaps are drawn.
    DrawCheckBox(painter, rect, state,
                 qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr);
}
