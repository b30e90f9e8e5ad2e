/*
 * Binds the two-column lists of the column editor to tree views, with each cell edited in place.
 * The two table models work directly on abbreviation and replacement lists held by reference. The
 * delegate gives each editable cell a single-line editor whose validator strips "|", "=" and line
 * breaks. TExcelListTree waits until the view has left the old row before it reacts to a row
 * change. It then trims empty rows in ordinary replacement lists, keeps one empty row at the end,
 * and reopens editing in the remembered column. The binding is parented to the view and owns the
 * model and the delegate.
 */
#include "exchange/template/ExcelListTrees.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeView>
#include <QValidator>

namespace {

// The characters the "|"-separated "name=value" line forms cannot hold. The validator and
// ExcelListCellText both use this test, so typed, pasted and stored text are filtered the same
// way.
bool refused(QChar c) {
    return c == u'|' || c == u'=' || c == u'\n' || c == u'\r';
}

// Drops the characters a line form cannot hold from what is typed or pasted.
class TLineFormValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rebuilds the input without refused characters and moves the cursor back one place for each
    // one removed before it. For example, "ab|c" with the cursor at 4 becomes "abc" with the
    // cursor at 3. The result is always Acceptable, so input is stripped rather than blocked.
    State validate(QString& input, int& pos) const override {
        QString kept;
        kept.reserve(input.size());
        int cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (refused(input[i])) {
                // Only removals to the left of the cursor shift it; a removal at or after the
                // cursor leaves its position alone.
                if (i < pos)
                    --cursor;
                continue;
            }
            kept += input[i];
        }
        input = kept;
        pos = cursor;
        return Acceptable;
    }
};

} // namespace

// Applies the validator's filter to text that reaches the model through setData, so a value that
// never went through the editor is stripped as well.
QString ExcelListCellText(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!refused(c))
            kept += c;
    return kept;
}

// --- TExcelSocrsModel -----------------------------------------------------------------------

TExcelSocrsModel::TExcelSocrsModel(TExcelSocrs& socrs, QObject* parent) : QAbstractTableModel(parent), m_socrs(socrs) {}

int TExcelSocrsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows, one per abbreviation entry.
    return parent.isValid() ? 0 : int(m_socrs.Items.size());
}

int TExcelSocrsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TExcelSocrsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TExcelSocr& s = m_socrs.Items[index.row()];
    // Both roles return the same string, so an editor opens with exactly the text that is shown.
    return index.column() == 0 ? s.Text : s.Socr;
}

bool TExcelSocrsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only column 1 is accepted; the entry's text comes from the reference book and stays as it
    // is.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole || index.column() != 1)
        return false;
    // Stripped before it is stored, so the abbreviation can go into the "id=abbr" list without
    // breaking it.
    m_socrs.Items[index.row()].Socr = ExcelListCellText(value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TExcelSocrsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 1)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TExcelSocrsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Sections beyond the two columns get no caption.
    return section == 0 ? QStringLiteral("Значение") : section == 1 ? QStringLiteral("Сокращение") : QVariant();
}

// --- TExcelReplacesModel --------------------------------------------------------------------

TExcelReplacesModel::TExcelReplacesModel(TExcelReplaces& replaces, const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), m_replaces(replaces), m_headers(headers) {}

// A row counts as empty only when both its text and its replacement are empty.
bool TExcelReplacesModel::isEmptyRow(int row) const {
    const TExcelReplace& r = m_replaces.Items[row];
    return r.Text.isEmpty() && r.Replacement.isEmpty();
}

// Walks upward from the second-to-last row, so removals do not shift the rows still to be visited
// and the trailing empty row survives. For example, with rows 0–3, rows 1 and 3 empty and keep 2,
// only row 1 goes. Boolean lists have fixed rows and are left alone.
void TExcelReplacesModel::RemoveEmptyRows(int keep) {
    if (BooleanMode())
        return;
    for (int row = int(m_replaces.Items.size()) - 2; row >= 0; --row) {
        if (row == keep || !isEmptyRow(row))
            continue;
        beginRemoveRows({}, row, row);
        m_replaces.Items.removeAt(row);
        endRemoveRows();
    }
}

// Adds a row only when the list is empty or its last row has content, so repeated calls add at
// most one empty row.
void TExcelReplacesModel::EnsureEmptyRow() {
    if (BooleanMode() || (!m_replaces.Items.isEmpty() && isEmptyRow(int(m_replaces.Items.size()) - 1)))
        return;
    const int row = int(m_replaces.Items.size());
    beginInsertRows({}, row, row);
    m_replaces.Items.append(TExcelReplace());
    endInsertRows();
}

int TExcelReplacesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_replaces.Items.size());
}

int TExcelReplacesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TExcelReplacesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TExcelReplace& r = m_replaces.Items[index.row()];
    return index.column() == 0 ? r.Text : r.Replacement;
}

bool TExcelReplacesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The check goes through flags, so in boolean mode edits to the fixed texts in column 0 are
    // rejected.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TExcelReplace& r = m_replaces.Items[index.row()];
    (index.column() == 0 ? r.Text : r.Replacement) = ExcelListCellText(value.toString());
    emit dataChanged(index, index);
    // Typing into the last row gives a new empty one below it.
    EnsureEmptyRow();
    return true;
}

Qt::ItemFlags TExcelReplacesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Ordinary lists edit both columns; boolean lists edit only column 1.
    if (index.isValid() && (!BooleanMode() || index.column() == 1))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TExcelReplacesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Headers come from the caller's list; sections outside it get none.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return {};
    return m_headers[section];
}

// --- TExcelListDelegate ---------------------------------------------------------------------

QWidget* TExcelListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    // The base delegate builds the editor. When that editor is a QLineEdit, it gets the validator,
    // parented to the editor so both are freed together.
    QWidget* control = TVTEditorDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setValidator(new TLineFormValidator(edit));
    return control;
}

std::unique_ptr<TVTCustomEditor> TExcelListDelegate::CreateCellEditor(const QModelIndex& index) const {
    // Cells that are not editable get no cell editor at all.
    if (!(index.flags() & Qt::ItemIsEditable))
        return nullptr;
    return std::make_unique<TVTCustomEditor>(TVTCustomEditor::ekEdit, index.data(Qt::EditRole).toString());
}

// --- TExcelListTree -------------------------------------------------------------------------

TExcelListTree::TExcelListTree(QTreeView* view, QAbstractItemModel* model)
    : QObject(view), m_view(view), m_model(model), m_delegate(new TExcelListDelegate(this)) {
    // Reparenting makes the binding own the model, even though the caller created it without a
    // parent.
    model->setParent(this);
    // Ordinary lists start in the text; the others have only their second column to edit.
    m_column = Ordinary() ? 0 : 1;
    view->setModel(model);
    view->setItemDelegate(m_delegate);
    // Editing opens only through StartEdit, so the row rules of this class decide when an editor
    // appears.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setRootIsDecorated(false);
    view->setAllColumnsShowFocus(true);
    view->header()->setStretchLastSection(true);
    // The text column is about 28 average characters wide; the last column stretches to fill the
    // rest.
    view->setColumnWidth(0, view->fontMetrics().averageCharWidth() * 28);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The rows change once the view is done with the old one.
                const bool leftHeld = QGuiApplication::mouseButtons() & Qt::LeftButton;
                // The button state is read when the signal arrives, because it may already be
                // released when the queued call runs. The persistent index follows its row if rows
                // change before then.
                QMetaObject::invokeMethod(
                    this, [this, index = QPersistentModelIndex(current), leftHeld] { RowChanged(index, leftHeld); },
                    Qt::QueuedConnection);
            });
    connect(view, &QAbstractItemView::clicked, this, &TExcelListTree::Clicked);
    // A click below the rows counts too: it edits the focused row, or the first.
    view->viewport()->installEventFilter(this);
}

bool TExcelListTree::eventFilter(QObject* watched, QEvent* event) {
    // Reacts only to left-button releases on the viewport where no item lies; clicks on items
    // already arrive through clicked.
    if (event->type() == QEvent::MouseButtonRelease && m_view && watched == m_view->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !m_view->indexAt(mouse->position().toPoint()).isValid())
            QMetaObject::invokeMethod(this, [this] { Clicked(QModelIndex()); }, Qt::QueuedConnection);
    }
    // The event always passes on; the filter only adds a deferred Clicked with an invalid index.
    return QObject::eventFilter(watched, event);
}

// Returns the replacements model only in ordinary mode. It returns null for abbreviation lists and
// boolean lists, whose rows are fixed.
TExcelReplacesModel* TExcelListTree::Ordinary() const {
    auto* replaces = qobject_cast<TExcelReplacesModel*>(m_model);
    return replaces && !replaces->BooleanMode() ? replaces : nullptr;
}

// Checks every column of the current row for an open editor. commitData stores the editor's text
// in the model, then closeEditor removes it. With no current row, or once the view is gone,
// nothing happens.
void TExcelListTree::EndEdit() {
    if (!m_view)
        return;
    const QModelIndex current = m_view->currentIndex();
    for (int column = 0; current.isValid() && column < m_model->columnCount(); ++column)
        if (QWidget* editor = m_view->indexWidget(current.siblingAtColumn(column))) {
            emit m_delegate->commitData(editor);
            emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
}

void TExcelListTree::StartEdit(int row, int column) {
    if (!m_view || m_model->rowCount() == 0)
        return;
    // A negative row means no row is focused, so the first row is used.
    const QModelIndex index = m_model->index(row < 0 ? 0 : row, column);
    // Skips cells that are not editable and cells whose editor is already open, so a repeated call
    // does not restart an edit.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable) || m_view->indexWidget(index))
        return;
    m_view->setCurrentIndex(index);
    m_view->edit(index);
}

void TExcelListTree::RowChanged(const QModelIndex& current, bool leftHeld) {
    // The queued index can be invalid if its row was removed in the meantime.
    if (!m_view || !current.isValid())
        return;
    if (TExcelReplacesModel* ordinary = Ordinary()) {
        ordinary->RemoveEmptyRows(current.row());
        // While the left button is held, editing is left to the Clicked that follows the release.
        if (leftHeld)
            return;
        ordinary->EnsureEmptyRow();
        // Uses the view's current row, not current.row(). current is a plain index taken before
        // RemoveEmptyRows, which may have removed rows above it.
        StartEdit(m_view->currentIndex().row(), m_column);
    } else if (!leftHeld) {
        // Abbreviation and boolean lists always edit column 1.
        StartEdit(current.row(), 1);
    }
}

void TExcelListTree::Clicked(const QModelIndex& index) {
    if (!m_view)
        return;
    if (TExcelReplacesModel* ordinary = Ordinary()) {
        // A click also restores the trailing empty row. Clicking a cell makes its column the one
        // that later row changes start editing in.
        ordinary->EnsureEmptyRow();
        if (index.isValid())
            m_column = index.column();
    }
    // Any open edit is stored and closed before editing reopens in the current row.
    EndEdit();
    StartEdit(m_view->currentIndex().row(), m_column);
}

// The binding is parented to the view, so it lives as long as the view does.
TExcelListTree* BindSocrTree(QTreeView* view, TExcelSocrs& socrs) {
    return new TExcelListTree(view, new TExcelSocrsModel(socrs));
}

TExcelListTree* BindReplaceTree(QTreeView* view, TExcelReplaces& replaces, const QStringList& headers) {
    return new TExcelListTree(view, new TExcelReplacesModel(replaces, headers));
}
