/*
 * Implements the thumbnail grid and the read-only picture list drawn on it. TDrawGrid is a
 * header-less table view over a model that holds only a row count and a column count and serves no
 * data. Every cell is painted through the OnDrawCell callback, which the list's constructor routes
 * to DrawCell. Load fills the items from the descendant's list query, then UpdateLayout takes the
 * column count from the grid's width and the row count from the item count. CellToIndex and
 * IndexToCell map between cells and item indexes in row-major order. An event filter on the grid
 * and its viewport handles resizes and double clicks, and ShowImage writes the full-size picture
 * to a temporary file for the viewer.
 */
#include "editing/details/DBImageViewList.h"

#include "core/base/ErrorLog.h"
#include "core/data/Pictures.h"
#include "editing/details/PhotoForms.h"
#include "firebird/Query.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTemporaryFile>

// --- TDrawGrid ----------------------------------------------------------------------------

class TDrawGrid::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // A flat table: only the invisible root has children, so any valid parent reports 0 rows and 0
    // columns.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns; }
    // No data is served; CellPainter draws each cell from the list's items instead.
    QVariant data(const QModelIndex&, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // The model is reset only when a count really changes, so a layout pass that keeps the same
    // counts does not drop the current index and selection.
    void setCounts(int r, int c) {
        if (r == rows && c == columns)
            return;
        beginResetModel();
        rows = r;
        columns = c;
        endResetModel();
    }
    int rows = 0;
    int columns = 0;
};

namespace {

class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(TDrawGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // When OnDrawCell is empty, for example after the list's destructor cleared it, the cell
        // is left unpainted.
        if (!m_grid->OnDrawCell)
            return;
        // Saving and restoring the painter keeps any pen or brush the callback sets from carrying
        // over into the next cell.
        painter->save();
        m_grid->OnDrawCell(*painter, index.row(), index.column(), option.rect,
                           option.state.testFlag(QStyle::State_Selected));
        painter->restore();
    }

private:
    TDrawGrid* m_grid;
};

} // namespace

TDrawGrid::TDrawGrid(QWidget* parent) : QTableView(parent), m_model(new Model(this)) {
    setModel(m_model);
    setItemDelegate(new CellPainter(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed section sizes keep every cell at the default size, which both UpdateLayout and
    // DrawImage depend on.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 lets SetDefaultCellSize go below the style's usual minimum section size.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // There is no sideways scrolling, because UpdateLayout picks a column count that fits the
    // width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetDefaultCellSize(70, 52);
}

int TDrawGrid::DefaultColumnWidth() const {
    return horizontalHeader()->defaultSectionSize();
}
int TDrawGrid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void TDrawGrid::SetDefaultCellSize(int width, int height) {
    horizontalHeader()->setDefaultSectionSize(width);
    verticalHeader()->setDefaultSectionSize(height);
}

int TDrawGrid::ColCount() const {
    return m_model->columns;
}
int TDrawGrid::RowCount() const {
    return m_model->rows;
}

void TDrawGrid::SetCounts(int rows, int columns) {
    // The current cell is read before the counts change and set again only if it still lies inside
    // them. For example, current (2,3) survives a change to 4x5 rows and columns but not a change
    // to 4x3.
    const int row = Row(), column = Col();
    m_model->setCounts(rows, columns);
    if (row >= 0 && row < rows && column >= 0 && column < columns)
        SetCurrentCell(row, column);
}

int TDrawGrid::Row() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}
int TDrawGrid::Col() const {
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TDrawGrid::SetCurrentCell(int row, int column) {
    setCurrentIndex(m_model->index(row, column));
}

bool TDrawGrid::CellAt(const QPoint& point, int& row, int& column) const {
    const QModelIndex index = indexAt(point);
    row = index.isValid() ? index.row() : -1;
    column = index.isValid() ? index.column() : -1;
    return index.isValid();
}

// --- TDBImageViewList ---------------------------------------------------------------------

TDBImageViewList::TDBImageViewList(QWidget* owner, TDrawGrid* grid, fb::Transaction& tr)
    : m_owner(owner), m_grid(grid), m_tr(&tr) {
    showPhotoFile = [](QWidget* o, const QString& file) { ShowPhotoFile(o, file); };
    // The grid paints through this callback, so it must be cleared before the list goes away; the
    // destructor does that.
    m_grid->OnDrawCell = [this](QPainter& p, int row, int column, const QRect& cell, bool selected) {
        DrawCell(p, row, column, cell, selected);
    };
    m_viewport = m_grid->viewport();
    // Filters are installed on both widgets: resizes arrive at the grid itself, mouse events at
    // its viewport.
    m_grid->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

TDBImageViewList::~TDBImageViewList() {
    // m_grid is a QPointer, so a grid the window has already destroyed is skipped here.
    if (m_grid) {
        m_grid->OnDrawCell = nullptr;
        m_grid->removeEventFilter(this);
        m_grid->viewport()->removeEventFilter(this);
    }
}

void TDBImageViewList::AddImage(QImage thumbnail, qint64 id) {
    m_items.Add(std::move(thumbnail), id);
}

void TDBImageViewList::InsertImage(int index, QImage thumbnail, qint64 id) {
    m_items.Insert(index, std::move(thumbnail), id);
}

void TDBImageViewList::OpenSelected() {
    const int index = CellToIndex(m_grid->Row(), m_grid->Col());
    if (index < 0)
        return;
    ShowImage(index);
    // The flag is set only when the cell held an image; a double click on an empty cell leaves it
    // as it was.
    m_doubleClick = true;
}

bool TDBImageViewList::WriteViewToFile(qint64 id, QTemporaryFile& file) {
    // The query runs in the owner's transaction. When no row exists for the id, false is returned
    // and the file is not touched.
    fb::Query q(*m_tr);
    BuildViewSql(q);
    q.setParam(QStringLiteral("ID"), id);
    q.open();
    if (!q.next())
        return false;
    const QByteArray bytes = q.field(QStringLiteral("IMAGE")).asBytes();
    q.close();
    // QTemporaryFile replaces the XXXXXX with a unique part, and the .jpg suffix is kept after it.
    file.setFileTemplate(QDir::temp().filePath(QStringLiteral("dvphoto-XXXXXX.jpg")));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(
            QStringLiteral("Не удалось записать временный файл изображения: %1").arg(file.errorString()));
    // The file is closed but still owned by the caller's QTemporaryFile object, which removes it
    // when it is destroyed.
    file.close();
    return true;
}

void TDBImageViewList::ShowImage(int index) {
    HasError = false;
    try {
        // The temporary file lives only for this block, so the viewer is handed a file that is
        // removed once this block is left.
        QTemporaryFile file;
        if (WriteViewToFile(Items(index).Id, file) && showPhotoFile)
            showPhotoFile(m_owner, file.fileName());
    } catch (const std::exception& e) {
        // Any failure, whether in the query, the file write or the viewer, is logged, shown to the
        // user and recorded in HasError instead of propagating.
        HasError = true;
        WriteErrorLog(e);
        ShowErrorMessage(m_owner);
    }
}

bool TDBImageViewList::Load() {
    // The items are cleared before the query runs, so a failed load leaves an empty or partial
    // list and skips the relayout.
    m_items.Clear();
    HasError = false;
    try {
        fb::Query q(*m_tr);
        BuildListSql(q);
        q.open();
        while (q.next())
            AddImage(LoadBitmapFromQueryField(q, QStringLiteral("IMAGE")),
                     q.field(QStringLiteral("ID")).asInt64());
        q.close();
    } catch (const std::exception& e) {
        HasError = true;
        WriteErrorLog(e);
        return false;
    }
    UpdateLayout();
    return true;
}

void TDBImageViewList::UpdateLayout() {
    // The width minus 21, divided by the column width plus 1, never below 1. For example, width
    // 300 with column width 70 gives (300-21)/71 = 3 columns.
    m_columns = std::max(1, (m_grid->width() - 21) / (m_grid->DefaultColumnWidth() + 1));
    // Rows are rounded up: 7 items in 3 columns give 2 + 1 = 3 rows.
    const int rows = Count() / m_columns + (Count() % m_columns > 0 ? 1 : 0);
    m_grid->SetCounts(rows, m_columns);
    m_grid->viewport()->update();
}

int TDBImageViewList::CellToIndex(int row, int column) const {
    if (row < 0 || column < 0 || column >= m_columns)
        return -1;
    // Row-major order: with 3 columns, cell (1,2) is index 5. Cells past the last item, and
    // columns beyond m_columns, give -1.
    const int index = row * m_columns + column;
    return index < Count() ? index : -1;
}

void TDBImageViewList::IndexToCell(int index, int& row, int& column) const {
    // The inverse of CellToIndex, with no range check: index 5 with 3 columns gives (1,2) whether
    // or not that item exists.
    row = index / m_columns;
    column = index % m_columns;
}

void TDBImageViewList::RemoveImage(int index) {
    m_items.Delete(index);
}

void TDBImageViewList::MoveItem(int from, int to) {
    m_items.Move(from, to);
}

void TDBImageViewList::DrawImage(QPainter& painter, const QRect& cell, int index) const {
    if (index < 0 || index >= Count())
        return;
    const QImage& picture = Items(index).Bitmap;
    if (picture.isNull())
        return;
    // The picture is centred within the default cell size, not the given rectangle. A 60x40
    // thumbnail in a 70x52 cell is drawn 5 px right and 6 px down of the cell's corner.
    painter.drawImage(cell.left() + (m_grid->DefaultColumnWidth() - picture.width()) / 2,
                      cell.top() + (m_grid->DefaultRowHeight() - picture.height()) / 2, picture);
}

void TDBImageViewList::DrawCell(QPainter& painter, int row, int column, const QRect& cell, bool selected) {
    const int index = CellToIndex(row, column);
    const QColor window = m_grid->palette().color(QPalette::Base);
    painter.fillRect(cell, window);
    // The red frame marks only a selected cell that holds an image; any other cell's frame is
    // drawn in the background colour.
    painter.setPen(selected && index >= 0 ? QColor(Qt::red) : window);
    // Shrinking the rectangle by one pixel keeps its right and bottom edges inside the cell.
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    DrawImage(painter, cell, index);
}

bool TDBImageViewList::eventFilter(QObject* watched, QEvent* event) {
    // The event's type first: only a grid that is whole gets resized or clicked.
    if (event->type() == QEvent::Resize && m_grid && watched == m_grid)
        UpdateLayout();
    else if (event->type() == QEvent::MouseButtonDblClick && m_viewport && watched == m_viewport)
        OpenSelected();
    // The event is always passed on; the filter only observes and never consumes events.
    return QObject::eventFilter(watched, event);
}
