/*
 * Two Qt item models and a controller over one TExcelColumns list: TExcelFieldsModel is a flat
 * list of field rows, and TExcelSheetModel is a two-level tree of top-level columns with each
 * composite's members under it. Both hold raw pointers into the list and read captions whenever
 * they paint. TExcelColumnTrees fills both models from the list in Fill. Its commands then change
 * the column objects' Selected and GROUP_ID flags and mirror each change into the models with the
 * matching begin/end signals, sorting the field list again after every add or remove. Most
 * commands do nothing until BindTrees has given them views, because they act on the views' current
 * indexes.
 */
#include "exchange/template/ExcelColumnTrees.h"

#include "framework/choice/DualListParam.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace {

const QString kCaptionHeader = QStringLiteral("Заголовок");

// Both models show this as their one column header; any other section, the vertical header or any
// other role gets an empty QVariant.
QVariant headerText(int section, Qt::Orientation orientation, int role) {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return kCaptionHeader;
    return {};
}

} // namespace

// --- TExcelFieldsModel ----------------------------------------------------------------------

void TExcelFieldsModel::Reset(std::vector<TExcelColumn*> rows) {
    // The rows are taken in the order given; Fill calls Sort right after.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Sorting a copy keeps the current order available for remapping persistent indexes. Unused fields
// (Selected false) come before used ones, and within each part the lower DEFAULT_NPP comes first;
// stable_sort keeps list order for equal DEFAULT_NPP. When the order does not change, no layout
// signals are sent.
void TExcelFieldsModel::Sort() {
    std::vector<TExcelColumn*> sorted = m_rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TExcelColumn* a, const TExcelColumn* b) {
        if (a->Selected != b->Selected)
            return !a->Selected;
        return a->DEFAULT_NPP < b->DEFAULT_NPP;
    });
    if (sorted == m_rows)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    // Each persistent index follows its row's column object: with rows [A used, B unused], sorting
    // gives [B, A], so an index on row 0 (A) becomes row 1 and the view's current field stays on
    // A.
    for (const QModelIndex& old : before) {
        const auto at = std::find(sorted.begin(), sorted.end(), m_rows[size_t(old.row())]);
        after << createIndex(int(at - sorted.begin()), old.column());
    }
    m_rows = std::move(sorted);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The object a row points at is swapped without moving the row; the new object may sort
// differently, so callers follow with Sort. A column not in the list leaves the model unchanged.
void TExcelFieldsModel::Replace(const TExcelColumn* column, TExcelColumn* by) {
    const auto at = std::find(m_rows.begin(), m_rows.end(), column);
    if (at == m_rows.end())
        return;
    *at = by;
    const QModelIndex changed = index(int(at - m_rows.begin()), 0);
    emit dataChanged(changed, changed);
}

// Invalid, foreign or out-of-range indexes give null, so callers can pass a view's currentIndex
// without checking it.
TExcelColumn* TExcelFieldsModel::Column(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.row() < int(m_rows.size()) ? m_rows[size_t(index.row())]
                                                                                        : nullptr;
}

QModelIndex TExcelFieldsModel::IndexOf(const TExcelColumn* column) const {
    const auto at = std::find(m_rows.begin(), m_rows.end(), column);
    return at == m_rows.end() ? QModelIndex() : index(int(at - m_rows.begin()), 0);
}

// Returns the first row with the id; Fill puts at most one row per positive id, so this is the
// field's row.
TExcelColumn* TExcelFieldsModel::FieldRow(int fieldId) const {
    const auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const TExcelColumn* c) { return c->FIELD_ID == fieldId; });
    return at == m_rows.end() ? nullptr : *at;
}

// The list is flat: any valid parent, a negative or out-of-range row, or a column other than 0
// gives an invalid index.
QModelIndex TExcelFieldsModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= int(m_rows.size()) || column != 0)
        return {};
    return createIndex(row, column);
}

QModelIndex TExcelFieldsModel::parent(const QModelIndex&) const {
    return {};
}

int TExcelFieldsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TExcelFieldsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

// The field list shows the catalogue caption DEFAULT_CAPTION, while the sheet tree shows the
// column's own CAPTION.
QVariant TExcelFieldsModel::data(const QModelIndex& index, int role) const {
    const TExcelColumn* c = Column(index);
    return c && role == Qt::DisplayRole ? QVariant(c->DEFAULT_CAPTION) : QVariant();
}

QVariant TExcelFieldsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return headerText(section, orientation, role);
}

// --- TExcelSheetModel -----------------------------------------------------------------------

void TExcelSheetModel::Clear() {
    beginResetModel();
    m_top.clear();
    endResetModel();
}

// Only top-level nodes are searched, so a member or an unknown column gives -1; callers use this
// to tell the two apart.
int TExcelSheetModel::topRow(const TExcelColumn* column) const {
    for (size_t i = 0; i < m_top.size(); ++i)
        if (m_top[i].column == column)
            return int(i);
    return -1;
}

// A composite that is not a top-level node gives -1, and the column then goes to the top level
// instead of failing: Append(c, x) with x not in the tree makes c the last top node.
QModelIndex TExcelSheetModel::Append(TExcelColumn* column, const TExcelColumn* composite) {
    const int parentRow = composite ? topRow(composite) : -1;
    if (parentRow < 0) {
        const int row = int(m_top.size());
        beginInsertRows({}, row, row);
        m_top.push_back(Node{column, {}});
        endInsertRows();
        return index(row, 0);
    }
    const QModelIndex parentIndex = index(parentRow, 0);
    std::vector<TExcelColumn*>& members = m_top[size_t(parentRow)].members;
    const int row = int(members.size());
    beginInsertRows(parentIndex, row, row);
    members.push_back(column);
    endInsertRows();
    return index(row, 0, parentIndex);
}

void TExcelSheetModel::Remove(const QModelIndex& index) {
    if (!index.isValid() || index.model() != this)
        return;
    const QModelIndex parentIndex = index.parent();
    // beginRemoveRows comes before the erase so views still see the old rows while they let go of
    // them. Erasing a top-level Node takes its members with it inside this one begin/end pair.
    beginRemoveRows(parentIndex, index.row(), index.row());
    if (parentIndex.isValid()) {
        std::vector<TExcelColumn*>& members = m_top[size_t(parentIndex.row())].members;
        members.erase(members.begin() + index.row());
    } else {
        m_top.erase(m_top.begin() + index.row());
    }
    endRemoveRows();
}

// The swap below matches Qt's move only for adjacent rows, which is what the -1/+1 callers pass. A
// target outside the siblings returns the index unchanged, so the first row cannot go up and the
// last cannot go down.
QModelIndex TExcelSheetModel::Move(const QModelIndex& index, int delta) {
    if (!index.isValid() || index.model() != this)
        return index;
    const QModelIndex parentIndex = index.parent();
    const int row = index.row();
    const int target = row + delta;
    if (target < 0 || target >= rowCount(parentIndex))
        return index;
    // Qt names the place before which the row goes: below the next one when moving down.
    beginMoveRows(parentIndex, row, row, parentIndex, delta > 0 ? target + 1 : target);
    if (parentIndex.isValid()) {
        std::vector<TExcelColumn*>& members = m_top[size_t(parentIndex.row())].members;
        std::swap(members[size_t(row)], members[size_t(target)]);
    } else {
        // Swapping whole Nodes carries a composite's members along with it.
        std::swap(m_top[size_t(row)], m_top[size_t(target)]);
    }
    endMoveRows();
    // The index is built after endMoveRows, so it names the node's new row.
    return this->index(target, 0, parentIndex);
}

TExcelColumn* TExcelSheetModel::Column(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // A top-level index carries no pointer; a member's index carries its composite, whose current
    // row is looked up on every call.
    const auto* composite = static_cast<const TExcelColumn*>(index.internalPointer());
    if (!composite)
        return index.row() < int(m_top.size()) ? m_top[size_t(index.row())].column : nullptr;
    const int parentRow = topRow(composite);
    if (parentRow < 0)
        return nullptr;
    const std::vector<TExcelColumn*>& members = m_top[size_t(parentRow)].members;
    return index.row() < int(members.size()) ? members[size_t(index.row())] : nullptr;
}

QModelIndex TExcelSheetModel::IndexOf(const TExcelColumn* column) const {
    for (size_t i = 0; i < m_top.size(); ++i) {
        if (m_top[i].column == column)
            return index(int(i), 0);
        const std::vector<TExcelColumn*>& members = m_top[i].members;
        for (size_t j = 0; j < members.size(); ++j)
            if (members[j] == column)
                return index(int(j), 0, index(int(i), 0));
    }
    return {};
}

// The walk follows the depth-first order, so the top-most remaining column of the field is
// returned. The const_cast only undoes the const that Order adds; the pointers come from the
// non-const nodes.
TExcelColumn* TExcelSheetModel::OtherColumnOfField(int fieldId, const TExcelColumn* besides) const {
    for (const TExcelColumn* c : Order())
        if (c != besides && c->FIELD_ID == fieldId)
            return const_cast<TExcelColumn*>(c);
    return nullptr;
}

// This is the list that OK passes to TExcelColumns::Save, so moving nodes here is what reorders
// the columns handed over.
std::vector<const TExcelColumn*> TExcelSheetModel::Order() const {
    std::vector<const TExcelColumn*> order;
    for (const Node& node : m_top) {
        order.push_back(node.column);
        order.insert(order.end(), node.members.begin(), node.members.end());
    }
    return order;
}

// Only dataChanged is sent, covering every top node and each composite's member range. The tree
// shape is taken as unchanged, so this suits edited captions but not added, removed or moved
// nodes.
void TExcelSheetModel::Repaint() {
    for (size_t i = 0; i < m_top.size(); ++i) {
        const QModelIndex top = index(int(i), 0);
        emit dataChanged(top, top);
        if (const int n = int(m_top[i].members.size()))
            emit dataChanged(index(0, 0, top), index(n - 1, 0, top));
    }
}

// The tree has two levels only: a child index is made only under a top-level parent (one without
// an internal pointer). The child stores that parent's column so parent() can find the parent's
// row again after moves.
QModelIndex TExcelSheetModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0)
        return {};
    if (!parent.isValid())
        return row < int(m_top.size()) ? createIndex(row, column, nullptr) : QModelIndex();
    if (parent.model() != this || parent.internalPointer() || parent.row() >= int(m_top.size()))
        return {};
    const Node& node = m_top[size_t(parent.row())];
    return row < int(node.members.size()) ? createIndex(row, column, node.column) : QModelIndex();
}

// A composite that is no longer at the top level yields an invalid parent.
QModelIndex TExcelSheetModel::parent(const QModelIndex& child) const {
    const auto* composite = child.isValid() ? static_cast<const TExcelColumn*>(child.internalPointer()) : nullptr;
    if (!composite)
        return {};
    const int row = topRow(composite);
    return row < 0 ? QModelIndex() : createIndex(row, 0, nullptr);
}

// Member nodes report no children, so the tree never grows a third level.
int TExcelSheetModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_top.size());
    if (parent.column() != 0 || parent.internalPointer() || parent.row() >= int(m_top.size()))
        return 0;
    return int(m_top[size_t(parent.row())].members.size());
}

int TExcelSheetModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TExcelSheetModel::data(const QModelIndex& index, int role) const {
    const TExcelColumn* c = Column(index);
    return c && role == Qt::DisplayRole ? QVariant(c->CAPTION) : QVariant();
}

QVariant TExcelSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return headerText(section, orientation, role);
}

// --- TExcelFieldTree ------------------------------------------------------------------------

void TExcelFieldTree::keyboardSearch(const QString& search) {
    // A gap of two seconds from the last key decides whether typed text extends the previous
    // search text or replaces it.
    constexpr qint64 kTimeoutMs = 2000;
    QAbstractItemModel* m = model();
    if (!m || search.isEmpty() || m->rowCount() == 0)
        return;
    // The timer restarts on every key, so steady typing keeps extending the text: 'a' and then 'b'
    // 1.5 s later searches "ab", but 'b' after 3 s searches "b" alone.
    const bool goOn = m_searchTime.isValid() && m_searchTime.elapsed() <= kTimeoutMs;
    m_searchTime.start();
    m_searchText = goOn ? m_searchText + search : search;
    const int rows = m->rowCount();
    const QModelIndex current = currentIndex();
    // A search goes on from the found row; a new one starts below it.
    const int from = current.isValid() ? (goOn ? current.row() : current.row() + 1) : 0;
    // Rows are tried from 'from' around to the row before it, wrapping with the modulo. Only
    // top-level rows are searched, which is the whole flat field list. With 5 rows, current row 3
    // and a new search, the order is 4, 0, 1, 2, 3. No match leaves the current row where it was.
    for (int i = 0; i < rows; ++i) {
        const QModelIndex candidate = m->index((from + i) % rows, 0);
        if (TGridObject::IncrementalSearch(candidate.data().toString(), m_searchText)) {
            setCurrentIndex(candidate);
            return;
        }
    }
}

// --- TExcelColumnTrees ----------------------------------------------------------------------

TExcelColumnTrees::TExcelColumnTrees(TExcelColumns& columns, QObject* parent)
    : QObject(parent), m_columns(columns), m_fields(new TExcelFieldsModel(this)), m_sheet(new TExcelSheetModel(this)) {}

// The views are held as QPointer, so a destroyed view reads as null and the commands that need it
// do nothing. Fill runs after the models are set so that the sheet view can be expanded.
void TExcelColumnTrees::BindTrees(QTreeView* fields, QTreeView* sheet) {
    m_fieldsView = fields;
    m_sheetView = sheet;
    if (fields)
        fields->setModel(m_fields);
    if (sheet)
        sheet->setModel(m_sheet);
    Fill();
}

// One pass over the column list in its stored order builds both models. Composite columns are
// always top-level nodes and open a group. A later selected column with GROUP_ID 0 closes the
// group and goes to the top level, while a selected column with any other GROUP_ID goes under the
// composite still open, if there is one. Unselected columns only feed the field list.
void TExcelColumnTrees::Fill() {
    std::vector<TExcelColumn*> fields;
    m_sheet->Clear();
    const TExcelColumn* composite = nullptr;
    for (int i = 0; i < m_columns.Count(); ++i) {
        // Rows with FIELD_ID -10 enter the field list every time they occur. Other ids at or below
        // zero, such as the -1 of a new column, never do, so those columns exist only in the sheet
        // tree.
        TExcelColumn* c = m_columns.GetItem(i);
        if (c->IsComposite()) {
            m_sheet->Append(c);
            composite = c;
            continue;
        }
        // A field is listed once, for its first column object.
        if (c->FIELD_ID == -10 ||
            (c->FIELD_ID > 0 && std::none_of(fields.begin(), fields.end(),
                                             [&](const TExcelColumn* f) { return f->FIELD_ID == c->FIELD_ID; })))
            fields.push_back(c);
        if (c->Selected) {
            if (c->GROUP_ID == 0)
                composite = nullptr;
            m_sheet->Append(c, composite);
        }
    }
    // The field rows are collected in list order and only then sorted into the unused and used
    // parts; expandAll shows every composite's members.
    m_fields->Reset(std::move(fields));
    m_fields->Sort();
    if (m_sheetView)
        m_sheetView->expandAll();
}

// Null when no view is bound or no field row is current.
TExcelColumn* TExcelColumnTrees::FocusedField() const {
    return m_fieldsView ? m_fields->Column(m_fieldsView->currentIndex()) : nullptr;
}

TExcelColumn* TExcelColumnTrees::FocusedColumn() const {
    return m_sheetView ? m_sheet->Column(m_sheetView->currentIndex()) : nullptr;
}

// A focused member climbs to its parent. A focused top-level column that is not composite, or no
// focus at all, gives null, so additions then go to the top level.
TExcelColumn* TExcelColumnTrees::CurrentGroup() const {
    if (!m_sheetView)
        return nullptr;
    QModelIndex node = m_sheetView->currentIndex();
    if (node.parent().isValid())
        node = node.parent();
    TExcelColumn* c = m_sheet->Column(node);
    return c && c->IsComposite() ? c : nullptr;
}

// Expanding the parent first makes an added or moved member visible before it becomes current and
// is scrolled to.
void TExcelColumnTrees::Focus(const QModelIndex& index) {
    if (!m_sheetView || !index.isValid())
        return;
    if (index.parent().isValid())
        m_sheetView->expand(index.parent());
    m_sheetView->setCurrentIndex(index);
    m_sheetView->scrollTo(index);
}

bool TExcelColumnTrees::AddSelectedField() {
    TExcelColumn* field = FocusedField();
    // Ids below 1 are rejected, so FIELD_ID -10 rows can't be added.
    if (!field || field->FIELD_ID < 1)
        return false;
    // The field's row keeps showing its first column object.
    TExcelColumn* column = field->Selected ? &m_columns.CopyField(*field) : field;
    column->Selected = true;
    // A column with no caption of its own gets the catalogue caption and USE_UNIT on; a caption
    // kept from earlier use stays as it was.
    if (column->CAPTION.isEmpty()) {
        column->CAPTION = column->DEFAULT_CAPTION;
        column->USE_UNIT = true;
    }
    // Sorting now moves a first-time field from the unused part to the used part.
    m_fields->Sort();
    const TExcelColumn* group = CurrentGroup();
    // GROUP_ID records the composite the column sits under, or 0 at the top level; Fill reads 0 as
    // top level when it rebuilds the tree.
    column->GROUP_ID = group ? group->ID : 0;
    Focus(m_sheet->Append(column, group));
    return true;
}

void TExcelColumnTrees::RemoveCurrent() {
    if (m_sheetView)
        RemoveNode(m_sheetView->currentIndex());
}

// Members are removed last to first, each through this same method, so their flags are reset and
// their field rows updated before the composite itself goes. The column objects stay in the column
// list with Selected false and GROUP_ID 0; only the tree nodes are removed.
void TExcelColumnTrees::RemoveNode(const QModelIndex& index) {
    TExcelColumn* column = m_sheet->Column(index);
    if (!column)
        return;
    // The members go first, each as a column of its own.
    while (m_sheet->rowCount(index) > 0)
        RemoveNode(m_sheet->index(m_sheet->rowCount(index) - 1, 0, index));
    column->Selected = false;
    column->GROUP_ID = 0;
    m_sheet->Remove(m_sheet->IndexOf(column));
    // Suppose the removed object is the one the field's row shows and the field still has a column
    // in the sheet. The row then shows that column, so it stays in the used part after Sort.
    // Otherwise the row keeps the removed, now unselected object, and Sort moves it to the unused
    // part.
    if (column->FIELD_ID > 0 && m_fields->FieldRow(column->FIELD_ID) == column)
        if (TExcelColumn* other = m_sheet->OtherColumnOfField(column->FIELD_ID, column))
            m_fields->Replace(column, other);
    m_fields->Sort();
}

void TExcelColumnTrees::Move(int delta) {
    if (!m_sheetView)
        return;
    // A node that cannot move comes back with its own index, so the focus stays where it is.
    const QModelIndex moved = m_sheet->Move(m_sheetView->currentIndex(), delta);
    Focus(moved);
}

// Only a constant column goes into the current composite; any other, new composites included, goes
// to the top level. The column list takes the object through Append, and the tree node points at
// the object the list keeps.
void TExcelColumnTrees::AddColumn(std::unique_ptr<TExcelColumn> column) {
    const TExcelColumn* group = column->IsConstant() ? CurrentGroup() : nullptr;
    column->GROUP_ID = group ? group->ID : 0;
    TExcelColumn& added = m_columns.Append(std::move(column));
    Focus(m_sheet->Append(&added, group));
}
