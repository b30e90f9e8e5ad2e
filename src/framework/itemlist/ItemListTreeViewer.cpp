#include "framework/itemlist/ItemListTreeViewer.h"

#include "framework/itemlist/ItemListTreeModel.h"

#include <QAbstractButton>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>

#include <algorithm>

namespace {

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

// The model -------------------------------------------------------------------------

namespace Internal {

ItemTreeModel::ItemTreeModel(TekVSTItemListViewer& viewer) : m_viewer(viewer) {}

ItemTreeModel::~ItemTreeModel() = default;

ItemNode* ItemTreeModel::nodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<ItemNode*>(index.internalPointer()) : const_cast<ItemNode*>(&m_root);
}

TekItemInt* ItemTreeModel::itemAt(const QModelIndex& index) const {
    return index.isValid() ? nodeAt(index)->item : nullptr;
}

QModelIndex ItemTreeModel::indexOf(const ItemNode* node, int column) const {
    if (!node || node == &m_root)
        return {};
    return createIndex(node->row, column, const_cast<ItemNode*>(node));
}

QModelIndex ItemTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    return indexOf(nodeAt(parent)->children[size_t(row)].get(), column);
}

QModelIndex ItemTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOf(nodeAt(child)->parent);
}

int ItemTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeAt(parent)->children.size());
}

int ItemTreeModel::columnCount(const QModelIndex&) const { return m_columns; }

QVariant ItemTreeModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    TekItemInt* item = nodeAt(index)->item;
    const int field = int(m_viewer.Columns().GetId(index.column()));
    switch (role) {
    case Qt::DisplayRole:
        return m_viewer.CellText(item, index.column());
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const auto& hook = role == Qt::BackgroundRole ? m_viewer.OnGetCellColor : m_viewer.OnGetFontColor;
        if (hook) {
            const QColor color = hook(item, field);
            if (color.isValid())
                return color;
        }
        return {};
    }
    case Qt::TextAlignmentRole:
        if (index.column() < m_alignments.size())
            return QVariant::fromValue(m_alignments.at(index.column()) | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant ItemTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns)
        return {};
    if (role == Qt::DisplayRole)
        return m_viewer.FieldList->GetField(int(m_viewer.Columns().GetId(section)))->GetCaption();
    if (role == Qt::TextAlignmentRole && section < m_alignments.size())
        return QVariant::fromValue(m_alignments.at(section) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ItemTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ItemTreeModel::sortChildren(ItemNode* node, int column, Qt::SortOrder order) {
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(node->children.begin(), node->children.end(), [&](const auto& a, const auto& b) {
        const int c = collator.compare(m_viewer.CellText(a->item, column), m_viewer.CellText(b->item, column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    for (size_t i = 0; i < node->children.size(); ++i) {
        node->children[i]->row = int(i);
        sortChildren(node->children[i].get(), column, order);
    }
}

void ItemTreeModel::sort(int column, Qt::SortOrder order) {
    m_sortColumn = column >= 0 && column < m_columns ? column : -1;
    if (m_sortColumn < 0)
        return;
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    sortChildren(&m_root, m_sortColumn, order);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << indexOf(nodeAt(i), i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, VerticalSortHint);
}

QModelIndexList ItemTreeModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                     Qt::MatchFlags flags) const {
    if (m_sortColumn < 0 || role != Qt::DisplayRole || !start.isValid() || flags.testFlag(Qt::MatchRecursive))
        return QAbstractItemModel::match(start, role, value, hits, flags);
    const QString typed = value.toString();
    const QModelIndex parent = start.parent();
    const int rows = rowCount(parent);
    QModelIndexList found;
    const int passes = flags.testFlag(Qt::MatchWrap) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int from = pass == 0 ? start.row() : 0;
        const int to = pass == 0 ? rows : start.row();
        for (int r = from; r < to && (hits < 0 || found.size() < hits); ++r) {
            const QString text = m_viewer.CellText(nodeAt(parent)->children[size_t(r)]->item, m_sortColumn);
            const qsizetype n = qMin(text.size(), typed.size());
            if (QStringView(text).left(n).compare(QStringView(typed).left(n), Qt::CaseInsensitive) == 0)
                found << index(r, start.column(), parent);
        }
    }
    return found;
}

void ItemTreeModel::beginRebuild(int columns) {
    beginResetModel();
    m_rebuilding = true;
    m_root.children.clear();
    m_nodes.clear();
    m_columns = columns;
    if (m_sortColumn >= m_columns)
        m_sortColumn = -1;
}

void ItemTreeModel::endRebuild() {
    m_rebuilding = false;
    endResetModel();
}

void ItemTreeModel::addNode(TekItemInt* item, ItemNode* parent) {
    if (!parent)
        parent = &m_root;
    auto node = std::make_unique<ItemNode>();
    node->item = item;
    node->parent = parent;
    node->row = int(parent->children.size());
    if (!m_rebuilding)
        beginInsertRows(indexOf(parent), node->row, node->row);
    m_nodes.insert(item, node.get());
    parent->children.push_back(std::move(node));
    if (!m_rebuilding)
        endInsertRows();
}

void ItemTreeModel::forget(const ItemNode* node) {
    for (const auto& child : node->children)
        forget(child.get());
    if (m_nodes.value(node->item) == node)
        m_nodes.remove(node->item);
}

void ItemTreeModel::removeNode(ItemNode* node) {
    ItemNode* parent = node->parent;
    const int row = node->row;
    beginRemoveRows(indexOf(parent), row, row);
    forget(node);
    parent->children.erase(parent->children.begin() + row);
    for (size_t i = size_t(row); i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
    endRemoveRows();
}

void ItemTreeModel::repaintNode(const ItemNode* node) {
    if (m_columns > 0)
        emit dataChanged(indexOf(node, 0), indexOf(node, m_columns - 1));
}

void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (m_viewer.OnPaintCell)
        m_viewer.OnPaintCell(painter, option, m_viewer.m_model->itemAt(index), index);
}

} // namespace Internal

// The grid viewer -------------------------------------------------------------------

TekVSTItemListViewer::TekVSTItemListViewer(QWidget* control, TekItemList* items, TekItemFieldListInt* fields,
                                           TekItemEditorInt* editor, TekItemListControllerInt* controller)
    : TekCustomItemListViewer(items, fields, editor, controller) {
    m_model = new Internal::ItemTreeModel(*this);
    m_model->setParent(this);
    m_delegate = new Internal::ItemDelegate(*this, this);
    SetControl(control);
}

TekVSTItemListViewer::~TekVSTItemListViewer() { DetachTree(); }

QTreeView* TekVSTItemListViewer::Tree() const { return m_tree; }

void TekVSTItemListViewer::SetControl(QWidget* control) {
    auto* tree = qobject_cast<QTreeView*>(control);
    if (!tree)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    AttachTree(tree);
}

void TekVSTItemListViewer::AttachTree(QTreeView* tree) {
    DetachTree();
    m_tree = tree;
    m_previousDelegate = tree->itemDelegate();
    tree->setModel(m_model);
    tree->setItemDelegate(m_delegate);
    tree->installEventFilter(this);
    m_connections << connect(tree, &QAbstractItemView::doubleClicked, this, [this] { Activate(); });
    m_connections << connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                             [this](const QModelIndex& current) { FocusChanged(current); });
}

void TekVSTItemListViewer::DetachTree() {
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
    const Internal::ItemNode* node = m_model->nodeOf(item);
    if (!node || !m_tree)
        return;
    const QModelIndex index = m_model->indexOf(node);
    const bool same = m_tree->currentIndex().siblingAtColumn(0) == index;
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    if (same) // the grid reports no change; the hook hears of it all the same
        FocusChanged(index);
}

void TekVSTItemListViewer::FocusChanged(const QModelIndex& current) {
    if (current.isValid() && OnFocusChanged)
        OnFocusChanged(m_model->itemAt(current));
}

void TekVSTItemListViewer::ShowItem(TekItemInt* item, bool isNew) {
    if (!isNew) {
        if (const Internal::ItemNode* node = m_model->nodeOf(item)) {
            m_model->repaintNode(node);
            return;
        }
    }
    Internal::ItemNode* parent = nullptr;
    if (ItemList->ParentFieldIndex != -1 && ItemList->IdFieldIndex != -1) {
        const qint64 parentId = item->GetValue(ItemList->ParentFieldIndex)->GetAsInt64();
        if (parentId != 0) {
            const int i = ItemList->IndexOfId(ItemList->IdFieldIndex, parentId);
            if (i >= 0)
                parent = m_model->nodeOf(ItemList->GetItem(i));
        }
    }
    m_model->addNode(item, parent);
}

void TekVSTItemListViewer::RemoveItem(TekItemInt* item) {
    if (Internal::ItemNode* node = m_model->nodeOf(item))
        m_model->removeNode(node);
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
    m_model->beginRebuild(Columns().Count());
    if (AutoColumns)
        MakeColumns();
    for (int i = 0; i < ItemList->Count(); ++i)
        ShowItem(ItemList->GetItem(i), true);
    m_model->endRebuild();
    // The header takes its widths after the reset, which gives every section the default.
    if (AutoColumns && m_tree) {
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
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Activate();
            return true;
        }
    }
    return TekCustomItemListViewer::eventFilter(watched, event);
}

// The program's viewer --------------------------------------------------------------

TDVVSTItemListViewer::~TDVVSTItemListViewer() {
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
    bound.click = connect(button, &QAbstractButton::clicked, this, [this, command] { (this->*command)(); });
}

void TDVVSTItemListViewer::Release(BoundButton& bound) {
    if (bound.click)
        disconnect(bound.click);
    bound = {};
}

void TDVVSTItemListViewer::BindAddButton(QAbstractButton* button) {
    Bind(AddButton, button, &TekCustomItemListViewer::DoAdd);
}

void TDVVSTItemListViewer::BindAddChildButton(QAbstractButton*) {}

void TDVVSTItemListViewer::BindEditButton(QAbstractButton* button) {
    Bind(EditButton, button, &TekCustomItemListViewer::DoEdit);
}

void TDVVSTItemListViewer::BindDeleteButton(QAbstractButton* button) {
    Bind(DeleteButton, button, &TekCustomItemListViewer::DoDelete);
}

void TDVVSTItemListViewer::ReleaseAddButton() { Release(AddButton); }
void TDVVSTItemListViewer::ReleaseAddChildButton() { Release(AddChildButton); }
void TDVVSTItemListViewer::ReleaseEditButton() { Release(EditButton); }
void TDVVSTItemListViewer::ReleaseDeleteButton() { Release(DeleteButton); }
