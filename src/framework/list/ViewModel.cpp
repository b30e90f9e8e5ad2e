/*
 * Gives the list's grid a tree model over nodes the list builds: a root node owns the top-level
 * nodes, each node owns its children, and each index carries its node as its internal pointer,
 * with the node's Pos as its row. Filling rows (BeginFill to EndFill) and changing columns
 * (BeginUpdate to EndUpdate) share one reset depth, so nested calls end in a single model reset.
 * Outside a reset, InsertTopNode, RemoveNode, NodeChanged and SortNodes tell the view about each
 * change. Cell texts are asked of the list data when a role needs them, and colours come from the
 * list data by row and column. Widths set during a column update reach the view after the reset
 * ends.
 */
#include "framework/list/ViewModel.h"

#include "core/base/DataClasses.h"
#include "framework/list/ViewData.h"
#include "framework/list/ViewDelegate.h"

#include <QBrush>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <utility>

TViewModel::TViewModel(TViewData& data) : m_data(data) {}

TViewModel::~TViewModel() = default;

// Rows -------------------------------------------------------------------------------

TViewNode* TViewModel::NodeAt(const QModelIndex& index) const {
    // The pointer is the node itself, as index and IndexOf create it.
    return index.isValid() ? static_cast<TViewNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TViewModel::IndexOf(const TViewNode* node, int column) const {
    // The root is the invisible parent and has no index; Pos must equal the node's place among its
    // siblings, which AddNode, RemoveNode, RemoveChildlessTopNodes and SortNodes keep.
    if (!node || node == &m_root)
        return {};
    return createIndex(node->Pos, column, const_cast<TViewNode*>(node));
}

QModelIndex TViewModel::index(int row, int column, const QModelIndex& parent) const {
    const TViewNode* p = parent.isValid() ? NodeAt(parent) : &m_root;
    if (!p || row < 0 || column < 0 || column >= columnCount() || size_t(row) >= p->Children.size())
        return {};
    return createIndex(row, column, p->Children[size_t(row)].get());
}

QModelIndex TViewModel::parent(const QModelIndex& child) const {
    const TViewNode* node = NodeAt(child);
    // Top-level nodes have the root as parent, which maps to the invalid index.
    if (!node || !node->Parent || node->Parent == &m_root)
        return {};
    return IndexOf(node->Parent);
}

int TViewModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TViewNode* p = parent.isValid() ? NodeAt(parent) : &m_root;
    return p ? int(p->Children.size()) : 0;
}

int TViewModel::columnCount(const QModelIndex&) const { return int(m_columns.size()); }

Qt::ItemFlags TViewModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

const TViewFieldOption* TViewModel::Column(int column) const {
    return column >= 0 && size_t(column) < m_columns.size() ? &m_columns[size_t(column)] : nullptr;
}

QVariant TViewModel::data(const QModelIndex& index, int role) const {
    TViewNode* node = NodeAt(index);
    const TViewFieldOption* column = Column(index.column());
    if (!node || !column)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (node->Values.IsGroup) {
            if (index.column() != 0)
                return {};
            // A group shows its first cell and its child count in column 0 only: "Sales" with 3
            // children reads "Sales (3)".
            return node->Values.Cells.empty() ? QString()
                                              : node->Values.Cells[0].Text + QStringLiteral(" (") +
                                                    QString::number(node->Children.size()) + u')';
        } else {
            const TViewFieldValue* cell = m_data.GetNodeValues(node)->Cell(index.column());
            // Picture columns (kind 6) and check columns show no text; their content comes through
            // the decoration and check roles.
            if (!cell || column->ValueKind == 6 || column->CheckMark)
                return QString();
            // Line breaks become spaces so a row keeps one line.
            return QString(cell->Text).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        }
    case Qt::CheckStateRole: {
        if (!column->CheckMark || node->Values.IsGroup)
            return {};
        const TViewFieldValue* cell = m_data.GetNodeValues(node)->Cell(index.column());
        // Any nonzero number is checked.
        return cell && cell->Number != 0 ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::DecorationRole:
    case TViewDelegate::PictureRole: {
        if (column->ValueKind != 6 || node->Values.IsGroup)
            return {};
        const TViewFieldValue* cell = m_data.GetNodeValues(node)->Cell(index.column());
        QImage picture = cell ? cell->Picture : QImage();
        if (picture.isNull())
            AssignPlaceholderPicture(picture, DC_FLAT, 1); // the photo placeholder
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case Qt::TextAlignmentRole:
        // Columns of kinds 2 and 3 align right on record rows.
        if (!node->Values.IsGroup && (column->ValueKind == 2 || column->ValueKind == 3))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case Qt::BackgroundRole: {
        int color = m_data.GetRowColor(node, index.column());
        // The list data's row colour wins over the column's background; -1 means none in both.
        if (color == -1)
            color = column->BgColor;
        return color == -1 ? QVariant() : QVariant(QBrush(StoredColorToQColor(color)));
    }
    case Qt::ForegroundRole: {
        const int color = m_data.GetColumnColor(node, index.column());
        return color == -1 ? QVariant() : QVariant(QBrush(StoredColorToQColor(color)));
    }
    default:
        return {};
    }
}

QVariant TViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const TViewFieldOption* column = Column(section);
    if (orientation != Qt::Horizontal || !column)
        return {};
    if (role == Qt::DisplayRole)
        return column->Caption;
    return {};
}

QModelIndexList TViewModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                  Qt::MatchFlags flags) const {
    const int sortColumn = m_data.SortColumn();
    if (role != Qt::DisplayRole || !start.isValid() || flags.testFlag(Qt::MatchRecursive))
        return QAbstractItemModel::match(start, role, value, hits, flags);
    QModelIndexList found;
    // Without a valid sort column the keyboard search finds nothing.
    if (sortColumn < 0 || sortColumn >= columnCount())
        return found;
    const QString typed = value.toString();
    const QModelIndex parentIndex = start.parent();
    const TViewNode* p = parentIndex.isValid() ? NodeAt(parentIndex) : &m_root;
    const int rows = int(p->Children.size());
    // With wrap, start row 4 of 10 scans rows 4 to 9, then rows 0 to 3.
    const int passes = flags.testFlag(Qt::MatchWrap) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int from = pass == 0 ? start.row() : 0;
        const int to = pass == 0 ? rows : start.row();
        for (int r = from; r < to && (hits < 0 || found.size() < hits); ++r) {
            TViewNode* node = p->Children[size_t(r)].get();
            QString text;
            if (node->Values.IsGroup)
                text = sortColumn == 0 && !node->Values.Cells.empty() ? node->Values.Cells[0].Text : QString();
            else if (const TViewFieldValue* cell = m_data.GetNodeValues(node)->Cell(sortColumn))
                text = cell->Text;
            if (text.isEmpty())
                text = QStringLiteral(" ");
            // Cell "Ab" and typed "abc" give n = 2 and compare "Ab" with "ab", which matches.
            const qsizetype n = qMin(text.size(), typed.size());
            if (QStringView(text).left(n).compare(QStringView(typed).left(n), Qt::CaseInsensitive) == 0)
                found << index(r, start.column(), parentIndex);
        }
    }
    return found;
}

void TViewModel::beginReset() {
    // Only the outermost begin and end reach the view.
    if (m_resetDepth++ == 0)
        beginResetModel();
}

void TViewModel::endReset() {
    if (--m_resetDepth != 0)
        return;
    endResetModel();
    // Exchange clears the flag, so widths are applied once per pending update.
    if (std::exchange(m_widthsPending, false))
        applyWidths();
}

void TViewModel::applyWidths() {
    if (!m_view)
        return;
    QHeaderView* header = m_view->header();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const int stored = m_columns[c].Width;
        if (stored <= 0)
            continue; // fitted to its texts by the list
        // A column stored narrower than its caption opens with the caption whole.
        m_view->setColumnWidth(int(c), std::max(stored, header->sectionSizeHint(int(c))));
    }
}

void TViewModel::BeginFill() {
    beginReset();
    // The old nodes are freed inside the reset, while the view holds no index into them.
    m_root.Children.clear();
}

void TViewModel::EndFill() { endReset(); }

TViewNode* TViewModel::AddNode(TViewNode* parent, const TViewRow& row) {
    TViewNode* p = parent ? parent : &m_root;
    auto node = std::make_unique<TViewNode>();
    // Only the row part is copied; the cells stay empty until needed.
    static_cast<TViewRow&>(node->Values) = row;
    node->Parent = p;
    node->Pos = int(p->Children.size());
    p->Children.push_back(std::move(node));
    return p->Children.back().get();
}

void TViewModel::RemoveChildlessTopNodes() {
    auto& top = m_root.Children;
    // Nothing tells the view here, so this runs inside a fill; the survivors are then renumbered.
    top.erase(std::remove_if(top.begin(), top.end(), [](const auto& n) { return n->Children.empty(); }), top.end());
    for (size_t i = 0; i < top.size(); ++i)
        top[i]->Pos = int(i);
}

TViewNode* TViewModel::InsertTopNode(const TViewRow& row) {
    const int at = int(m_root.Children.size());
    // Inside a reset the view is told nothing, since the reset's end covers the change.
    if (m_resetDepth == 0)
        beginInsertRows({}, at, at);
    TViewNode* node = AddNode(nullptr, row);
    if (m_resetDepth == 0)
        endInsertRows();
    return node;
}

void TViewModel::RemoveNode(TViewNode* node) {
    TViewNode* p = node->Parent;
    const int at = node->Pos;
    if (m_resetDepth == 0)
        beginRemoveRows(IndexOf(p), at, at);
    p->Children.erase(p->Children.begin() + at);
    // Removing Pos 2 of 5 renumbers the former rows 3 and 4 as 2 and 3.
    for (size_t i = size_t(at); i < p->Children.size(); ++i)
        p->Children[i]->Pos = int(i);
    if (m_resetDepth == 0)
        endRemoveRows();
}

void TViewModel::NodeChanged(const TViewNode* node) {
    // The range covers the whole row; with no columns the last column would be -1, so it is
    // skipped.
    if (m_resetDepth == 0 && !m_columns.empty())
        emit dataChanged(IndexOf(node, 0), IndexOf(node, columnCount() - 1));
}

void TViewModel::ForEachNode(const std::function<void(TViewNode*)>& visit) const {
    // Depth first, each node before its children.
    std::function<void(const TViewNode&)> walk = [&](const TViewNode& p) {
        for (const auto& child : p.Children) {
            visit(child.get());
            walk(*child);
        }
    };
    walk(m_root);
}

void TViewModel::SortNodes(const std::function<void(std::vector<TViewNode*>&)>& order) {
    if (m_resetDepth == 0)
        emit layoutAboutToBeChanged({}, VerticalSortHint);
    // Persistent indexes point at their nodes, which survive the reorder, so after it they are
    // rebuilt from the nodes' new positions and the current and selected rows stay.
    const QModelIndexList before = m_resetDepth == 0 ? persistentIndexList() : QModelIndexList();
    std::vector<TViewNode*> nodes;
    std::function<void(TViewNode&)> sortLevel = [&](TViewNode& p) {
        if (p.Children.empty())
            return;
        nodes.clear();
        nodes.reserve(p.Children.size());
        // The children are released so order can reorder plain pointers; order must leave the same
        // nodes in the vector, which then own them again in the new order.
        for (auto& child : p.Children)
            nodes.push_back(child.release());
        order(nodes);
        for (size_t i = 0; i < nodes.size(); ++i) {
            p.Children[i].reset(nodes[i]);
            nodes[i]->Pos = int(i);
        }
        // Each level is sorted within its own parent.
        for (auto& child : p.Children)
            sortLevel(*child);
    };
    sortLevel(m_root);
    if (m_resetDepth == 0) {
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& i : before)
            after << IndexOf(NodeAt(i), i.column());
        changePersistentIndexList(before, after);
        emit layoutChanged({}, VerticalSortHint);
    }
}

// Columns ----------------------------------------------------------------------------

void TViewModel::SetView(QTreeView* view) {
    m_view = view;
    if (view)
        view->setModel(this);
}

void TViewModel::BeginUpdate() { beginReset(); }

void TViewModel::EndUpdate() {
    // Marked pending so the widths apply at the end of the outermost reset.
    m_widthsPending = true;
    endReset();
}

void TViewModel::ClearColumns() {
    beginReset();
    m_columns.clear();
    // The cells follow the order of the columns.
    ForEachNode([](TViewNode* node) {
        // Group rows keep their cells, since their caption is their first cell.
        if (!node->Values.IsGroup) {
            node->HasCells = false;
            node->Values.Cells.clear();
        }
    });
    endReset();
}

void TViewModel::AddColumn(const TViewFieldOption& option) {
    beginReset();
    m_columns.push_back(option);
    endReset();
}

int TViewModel::ColumnWidth(int column) const {
    // The view's current width when attached, otherwise the stored width.
    if (m_view)
        return m_view->columnWidth(column);
    const TViewFieldOption* c = Column(column);
    return c ? c->Width : 0;
}
