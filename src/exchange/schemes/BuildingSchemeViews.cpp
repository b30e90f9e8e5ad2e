/*
 * Turns a building scheme into its window. Text helpers format a flat's number, areas and price.
 * TBuildingFloorModel exposes one section's floors as rows, top floor first, and
 * TBuildingFloorDelegate paints those cells straight from the model's floors and flats.
 * TBuildingSectionViewerVST binds model and delegate to a QTableView and lays a second table over
 * its left edge; that table shares the model, delegate and selection model, so the floor column
 * stays put while the grid scrolls sideways. TBuildingSectionSelectorTC mirrors the sections as
 * tabs, and TBuildingSchemeController owns the scheme, loads it through the providers and pushes
 * the current section to the viewer and the selector.
 */
#include "exchange/schemes/BuildingSchemeViews.h"

#include "exchange/schemes/BuildingSchemeStorage.h"

#include "core/base/TextUtils.h"
#include "core/data/References.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

// The general book of currencies.
constexpr int kCurrencyBook = 31;
// Widths and row height in pixels at 96 DPI; scaleOf and scaled stretch them, so at 144 DPI a flat
// column becomes 140 × 1.5 = 210 pixels.
constexpr int kFloorColumnWidth = 50;
constexpr int kFlatColumnWidth = 140;
constexpr int kErrorsColumnWidth = 100;
constexpr int kRowHeight = 74;

// Cell colours by flat state; the delegate uses them only while the cell is not the focused one,
// and a flat on sale keeps the palette's colours.
const QColor kSoldFillColor(192, 192, 192);
const QColor kSoldTextColor(128, 128, 128);
const QColor kBookedFill(255, 255, 128);
const QColor kDepositFill(128, 255, 128);

// Formats areas and prices through FloatToTextTrimmed with 2 as the decimals argument.
QString number(double value) {
    return FloatToTextTrimmed(value, 2);
}

// Takes the font by value, so the caller's font is left as it was; only size and weight differ
// from it.
QFont sized(QFont font, int points, bool bold) {
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Ratio of the widget's logical horizontal DPI to 96; 1.0 when there is no widget.
double scaleOf(const QWidget* w) {
    return w ? w->logicalDpiX() / 96.0 : 1.0;
}

// Rounds to the nearest pixel, halves away from zero: 74 at scale 1.25 is 92.5, which gives 93.
int scaled(int pixels, double scale) {
    return int(std::lround(pixels * scale));
}

} // namespace

// With a documents' number "5A" at position 7 gives "5A (7)"; without a flat, or with an empty
// documents' number, gives "7".
QString BuildingFlatNumberText(const TBuildingFlat* flat, int n) {
    if (flat && !flat->FLAT_NUM_DOC.isEmpty())
        return flat->FLAT_NUM_DOC + QStringLiteral(" (") + QString::number(n) + u')';
    return QString::number(n);
}

// A flat of 54.5, 30 and 9.25 square units reads "54.5/30/9.25".
QString BuildingFlatAreasText(const TBuildingFlat& flat) {
    return number(flat.SQUARE_HOUSE) + u'/' + number(flat.SQUARE_LIVING) + u'/' + number(flat.SQUARE_KITCHEN);
}

// Without the references list the currency name is empty and only the number and the no-break
// space remain; the no-break space keeps the number and the currency on one line when the cell
// wraps.
QString BuildingFlatPriceText(const TBuildingFlat& flat) {
    const TReferenceList* refs = TReferenceList::instance();
    const QString currency =
        refs ? refs->GetValueText(0, kCurrencyBook, flat.PRICE_CURRENCY_ID, rfNAME) : QString();
    return number(flat.PRICE_FULL) + QChar(0x00A0) + currency;
}

// --- TBuildingFloorModel ----------------------------------------------------------------------------

int TBuildingFloorModel::floorRows(const TBuildingSection* section) const {
    // The row count is the smaller of FloorCount and the floors actually present, and never
    // negative: FloorCount 9 with 7 floor objects gives 7 rows.
    return section ? std::clamp(section->FloorCount, 0, int(section->Floors.size())) : 0;
}

// Works out the new shape first. It then either resets the whole model (forced rebuild, another
// section, or another row count) or adjusts only the columns, so attached views keep their current
// index.
void TBuildingFloorModel::SetSection(TBuildingSection* section, bool rebuildRows) {
    const int rows = floorRows(section);
    const int flats = section ? section->MaxFlatsOnFloor() : 0;
    const bool errors = section && section->HasFlatErrors();
    // A reset drops the current index and the selection in every attached view, so it is used only
    // when the rows cannot be kept.
    if (rebuildRows || section != m_section || rows != m_rows) {
        beginResetModel();
        m_section = section;
        m_rows = rows;
        m_flatColumns = flats;
        m_errors = errors;
        endResetModel();
        return;
    }
    // The same floors: columns come and go around the focused cell, which stays.
    if (m_errors && !errors) {
        const int column = ErrorsColumn();
        beginRemoveColumns(QModelIndex(), column, column);
        m_errors = false;
        endRemoveColumns();
    }
    // Flat columns are 1..m_flatColumns: growing from 4 to 6 inserts columns 5 and 6, and
    // shrinking from 6 to 4 removes columns 5 and 6.
    if (flats > m_flatColumns) {
        beginInsertColumns(QModelIndex(), 1 + m_flatColumns, flats);
        m_flatColumns = flats;
        endInsertColumns();
    } else if (flats < m_flatColumns) {
        beginRemoveColumns(QModelIndex(), 1 + flats, m_flatColumns);
        m_flatColumns = flats;
        endRemoveColumns();
    }
    // Inserted last, right after the new flat columns, which is the index ErrorsColumn reports
    // from now on.
    if (!m_errors && errors) {
        beginInsertColumns(QModelIndex(), 1 + m_flatColumns, 1 + m_flatColumns);
        m_errors = true;
        endInsertColumns();
    }
    // Texts and captions may change without any row or column change, so every cell and every
    // header is announced as changed.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Row 0 is the top floor: with 9 rows, row 0 maps to Floor(8) and row 8 to Floor(0). Rows out of
// range, or no section, give nullptr.
TBuildingFloor* TBuildingFloorModel::FloorAt(int row) const {
    if (!m_section || row < 0 || row >= m_rows)
        return nullptr;
    return m_section->Floor(m_rows - 1 - row);
}

// Linear search through FloorAt; -1 when the floor is not among the shown rows.
int TBuildingFloorModel::RowOfFloor(const TBuildingFloor* floor) const {
    for (int row = 0; row < m_rows; ++row)
        if (FloorAt(row) == floor)
            return row;
    return -1;
}

// Column 1 is the floor's first flat position, so FlatPlace gets column - 1. Columns past this
// floor's own flat count, or past the model's flat columns, give nullptr.
const TBuildingFlat* TBuildingFloorModel::FlatAt(int row, int column) const {
    const TBuildingFloor* floor = FloorAt(row);
    if (!floor || column < 1 || column > floor->FlatsOnFloor || column > m_flatColumns)
        return nullptr;
    return floor->FlatPlace(column - 1);
}

int TBuildingFloorModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TBuildingFloorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1 + m_flatColumns + (m_errors ? 1 : 0);
}

// Serves only the alignment of column 0 and the display text. The delegate reads this text only
// for the errors column and draws the other cells from the floor directly.
QVariant TBuildingFloorModel::data(const QModelIndex& index, int role) const {
    const TBuildingFloor* floor = index.isValid() ? FloorAt(index.row()) : nullptr;
    if (!floor || index.column() >= columnCount())
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole && column == 0)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // The floor number and the caption, on two lines split by CR LF.
    if (column == 0)
        return QString::number(floor->Number) + QStringLiteral("\r\nЭтаж");
    if (column == ErrorsColumn()) {
        // An empty text when this floor has no wrong flats; otherwise the wrong flats' numbers
        // joined by commas.
        if (floor->WrongFlatCount() == 0)
            return QString();
        QStringList numbers;
        for (const TBuildingFlat* flat : floor->WrongFlats())
            numbers << QString::number(flat->FLAT_NUM);
        return QStringLiteral("Ошибка в квартирах: ") + numbers.join(QStringLiteral(", "));
    }
    // Positions number on from the floor's first flat: FirstFlatNum 37 in column 3 shows 39.
    // Columns beyond this floor's flats stay empty.
    if (column <= floor->FlatsOnFloor)
        return QString::number(floor->FirstFlatNum + column - 1);
    return QString();
}

QVariant TBuildingFloorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("Этаж");
    if (section == ErrorsColumn())
        return QStringLiteral("Ошибки");
    // The caption carries the position on the floor (the column index), not a flat number.
    return QStringLiteral("Кв. ") + QString::number(section);
}

// --- TBuildingFloorDelegate -------------------------------------------------------------------------

void TBuildingFloorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // Cells of another model, or rows without a floor, are painted by the base delegate.
    auto* model = qobject_cast<const TBuildingFloorModel*>(index.model());
    const TBuildingFloor* floor = model ? model->FloorAt(index.row()) : nullptr;
    if (!floor) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Only the view's current cell takes highlight colours, even though the selection covers whole
    // rows; the colour group follows whether the window is active.
    const bool focused = view && view->currentIndex() == index;
    const QPalette::ColorGroup group =
        view && view->window()->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    QColor fill = option.palette.color(group, focused ? QPalette::Highlight : QPalette::Base);
    QColor text = option.palette.color(group, focused ? QPalette::HighlightedText : QPalette::Text);
    const QRect cell = option.rect;
    // The text area keeps 4 pixels of padding on each side.
    const QRect inner = cell.adjusted(4, 0, -4, 0);
    const int column = index.column();

    painter->save();
    // The clip keeps wrapped text and large fonts from spilling into neighbouring cells.
    painter->setClipRect(cell);
    // The floor number is drawn in 12 pt bold, with an 8 pt caption directly below it.
    if (column == 0) {
        painter->fillRect(cell, fill);
        painter->setPen(text);
        const QFont big = sized(option.font, 12, true);
        const QFont small = sized(option.font, 8, false);
        const int h1 = QFontMetrics(big).height();
        painter->setFont(big);
        painter->drawText(QRect(cell.left(), cell.top() + 2, cell.width(), h1),
                          Qt::AlignHCenter | Qt::AlignTop, QString::number(floor->Number));
        painter->setFont(small);
        painter->drawText(QRect(cell.left(), cell.top() + 2 + h1, cell.width(), QFontMetrics(small).height()),
                          Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("этаж"));
    } else if (column == model->ErrorsColumn()) {
        painter->fillRect(cell, fill);
        // Error text is red unless the cell is focused, where it takes the highlighted text
        // colour.
        painter->setPen(focused ? text : QColor(Qt::red));
        painter->setFont(option.font);
        painter->drawText(QRect(inner.left(), cell.top() + 4, inner.width(), cell.height() - 4),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data().toString());
    } else {
        const TBuildingFlat* flat = model->FlatAt(index.row(), column);
        // The sale-state fill applies only to unfocused cells that hold a flat; a focused cell
        // keeps the highlight.
        if (flat && !focused) {
            switch (flat->State) {
            case bfsSold:
                fill = kSoldFillColor;
                text = kSoldTextColor;
                break;
            case bfsBooked:
                fill = kBookedFill;
                break;
            case bfsDeposit:
                fill = kDepositFill;
                break;
            case bfsOnSale:
                break;
            }
        }
        painter->fillRect(cell, fill);
        // Positions past this floor's flat count, but within the section's widest floor, are left
        // as filled blanks.
        if (column <= floor->FlatsOnFloor) {
            painter->setPen(text);
            int y = cell.top() + 4;
            auto draw = [&](const QFont& font, const QString& s, int flags, int left, int width) {
                painter->setFont(font);
                const QRect box(left, y, width, cell.bottom() - y + 1);
                painter->drawText(box, flags, s);
                return painter->boundingRect(box, flags, s).height();
            };
            // The building's flat number at this position.
            const int first = floor->FirstFlatNum + column - 1;
            y += draw(option.font, BuildingFlatNumberText(flat, first), Qt::AlignLeft | Qt::AlignTop,
                      inner.left(), inner.width()) +
                 2;
            if (flat) {
                const QFont rooms = sized(option.font, 12, true);
                const QFont small = sized(option.font, 8, false);
                const QFont smallBold = sized(option.font, 8, true);
                // The room count goes in 12 pt bold on the left, and the state text in 8 pt fills
                // the remaining width to its right with word wrap. The next line starts below the
                // taller of the two.
                const QString roomText = QString::number(flat->ROOM_COUNT) + u'к';
                const int roomWidth = QFontMetrics(rooms).horizontalAdvance(roomText) + 4;
                const int h1 = draw(rooms, roomText, Qt::AlignLeft | Qt::AlignTop, inner.left(), roomWidth);
                const int h2 = draw(small, flat->StateText, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap,
                                    inner.left() + roomWidth, inner.width() - roomWidth);
                y += std::max(h1, h2) + 2;
                y += draw(smallBold, BuildingFlatAreasText(*flat), Qt::AlignRight | Qt::AlignTop,
                          inner.left(), inner.width()) +
                     2;
                // Window disposition (left-aligned) and price (right-aligned) share the last line,
                // and y is not moved after them.
                draw(small, flat->WINDOWS_DISPOSITION, Qt::AlignLeft | Qt::AlignTop, inner.left(),
                     inner.width());
                draw(small, BuildingFlatPriceText(*flat), Qt::AlignRight | Qt::AlignTop, inner.left(),
                     inner.width());
            }
        }
    }
    // Restores the painter state saved before the clip and the font changes.
    painter->restore();
}

// --- TBuildingSectionViewerVST ----------------------------------------------------------------------

TBuildingSectionViewerVST::TBuildingSectionViewerVST(QTableView* grid)
    : m_grid(grid), m_model(new TBuildingFloorModel(this)), m_delegate(new TBuildingFloorDelegate(this)) {
    const double scale = scaleOf(grid);
    grid->setModel(m_model);
    grid->setItemDelegate(m_delegate);
    // Whole-row, single selection with no editing.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setShowGrid(true);
    grid->setWordWrap(true);
    grid->verticalHeader()->hide();
    // Both tables get the same fixed row height, so their rows line up while they scroll together.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(scaled(kRowHeight, scale));
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    // A child table over the grid that shows only column 0 (applyColumns hides the rest). It
    // shares the model, delegate and selection model, so the same row is selected in both tables.
    m_fixed = new QTableView(grid);
    m_fixed->setObjectName(grid->objectName() + QStringLiteral("Fixed"));
    m_fixed->setModel(m_model);
    m_fixed->setSelectionModel(grid->selectionModel());
    m_fixed->setItemDelegate(m_delegate);
    // Takes no focus, so keyboard navigation stays in the grid.
    m_fixed->setFocusPolicy(Qt::NoFocus);
    m_fixed->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fixed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fixed->verticalHeader()->hide();
    m_fixed->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fixed->verticalHeader()->setDefaultSectionSize(scaled(kRowHeight, scale));
    m_fixed->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fixed->horizontalHeader()->setHighlightSections(false);
    // Has no scroll bars of its own; its vertical position is driven by the grid's.
    m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_fixed->setFrameShape(QFrame::NoFrame);
    // Keeps the grid's viewport below the overlay, so the floor column is drawn on top.
    grid->viewport()->stackUnder(m_fixed);

    // Vertical scrolling is mirrored both ways; setValue with an unchanged value emits no
    // valueChanged, so the two connections do not loop.
    connect(m_fixed->verticalScrollBar(), &QAbstractSlider::valueChanged, grid->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(grid->verticalScrollBar(), &QAbstractSlider::valueChanged, m_fixed->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Widths and hidden columns are applied again after every reset or column change.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TBuildingSectionViewerVST::applyColumns);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &TBuildingSectionViewerVST::applyColumns);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, &TBuildingSectionViewerVST::applyColumns);
    connect(grid, &QAbstractItemView::doubleClicked, this, &TBuildingSectionViewerVST::doubleClicked);
    // The table scrolls to the focused cell, which must not stay under the floor column.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!m_grid || !current.isValid() || current.column() == 0)
                    return;
                // The grid scrolls cells into view against its own viewport edge, where column 0
                // is covered by the overlay. hidden is how many pixels of the current cell lie
                // underneath: a floor column of 50 and a cell left edge of 20 scroll back 30.
                const int hidden = m_grid->columnWidth(0) - m_grid->visualRect(current).left();
                if (hidden > 0)
                    m_grid->horizontalScrollBar()->setValue(m_grid->horizontalScrollBar()->value() - hidden);
            });
    // The filter moves the overlay on resize, show and layout requests.
    grid->installEventFilter(this);
    applyColumns();
}

// m_grid is a QPointer, so the grid may already be gone. If it lives, the viewer unhooks itself
// and deletes the overlay, a child of the grid, and leaves the grid without model and delegate. It
// does this before the model and delegate, children of this object, are destroyed.
TBuildingSectionViewerVST::~TBuildingSectionViewerVST() {
    if (m_grid) {
        m_grid->removeEventFilter(this);
        disconnect(m_grid, nullptr, this, nullptr);
        delete m_fixed;
        m_grid->setItemDelegate(nullptr);
        m_grid->setModel(nullptr);
    }
}

void TBuildingSectionViewerVST::SetSection(TBuildingSection* section, bool rebuild) {
    TBuildingSectionViewer::SetSection(section, rebuild);
    // Updates are held while the model changes, so the grid repaints once; both tables' viewports
    // are then repainted.
    m_grid->setUpdatesEnabled(false);
    m_model->SetSection(section, rebuild);
    m_grid->setUpdatesEnabled(true);
    m_grid->viewport()->update();
    m_fixed->viewport()->update();
}

// Gives both tables the same widths and hides every column but 0 in the overlay. With 4 flat
// columns and errors at scale 1 the widths are 50, then 140 four times, then 100.
void TBuildingSectionViewerVST::applyColumns() {
    const double scale = scaleOf(m_grid);
    const int columns = m_model->columnCount();
    for (int c = 0; c < columns; ++c) {
        const int width = c == 0                         ? kFloorColumnWidth
                          : c == m_model->ErrorsColumn() ? kErrorsColumnWidth
                                                         : kFlatColumnWidth;
        m_grid->setColumnWidth(c, scaled(width, scale));
        m_fixed->setColumnWidth(c, scaled(width, scale));
        m_fixed->setColumnHidden(c, c != 0);
    }
    placeFixedColumn();
}

void TBuildingSectionViewerVST::placeFixedColumn() {
    if (!m_grid)
        return;
    // The overlay header matches the grid's header height, so the rows of both tables line up.
    m_fixed->horizontalHeader()->setFixedHeight(m_grid->horizontalHeader()->height());
    const int frame = m_grid->frameWidth();
    // The overlay sits inside the grid's frame, as wide as column 0 and as tall as the header plus
    // the viewport.
    m_fixed->setGeometry(frame, frame, m_grid->columnWidth(0),
                         m_grid->viewport()->height() + m_grid->horizontalHeader()->height());
    m_fixed->setVisible(m_model->columnCount() > 0);
    // The overlay's scroll position is synced again after every move or resize.
    m_fixed->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
}

bool TBuildingSectionViewerVST::eventFilter(QObject* watched, QEvent* event) {
    // The type first: a grid being destroyed still sends events but is no grid any more.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::LayoutRequest) &&
        watched == m_grid)
        placeFixedColumn();
    // Events are never consumed here.
    return QObject::eventFilter(watched, event);
}

TBuildingFloor* TBuildingSectionViewerVST::FocusedFloor() const {
    // nullptr when the grid is gone or has no current row, since FloorAt rejects row -1.
    return m_grid ? m_model->FloorAt(m_grid->currentIndex().row()) : nullptr;
}

void TBuildingSectionViewerVST::doubleClicked(const QModelIndex& index) {
    // The floor column, empty positions and an unset handler do nothing.
    if (!index.isValid() || index.column() < 1)
        return;
    if (const TBuildingFlat* flat = m_model->FlatAt(index.row(), index.column()); flat && OnFlatDblClick)
        OnFlatDblClick(*flat);
}

void TBuildingSectionViewerVST::SelectFlat(int n) {
    TBuildingSection* section = m_model->Section();
    // Numbers outside the section's range change nothing.
    if (!section || n < section->FirstFlatNum() || n > section->LastFlatNum())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const TBuildingFloor* floor = m_model->FloorAt(row);
        if (n < floor->FirstFlatNum || n > floor->LastFlatNum())
            continue;
        // The column is the flat's position plus one: flat 41 on a floor starting at 37 is column
        // 5.
        const QModelIndex index = m_model->index(row, n - floor->FirstFlatNum + 1);
        // An index beyond the model's columns ends the search without changing the selection.
        if (!index.isValid())
            return;
        // Makes the cell current with its row selected, then scrolls it into view.
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        m_grid->scrollTo(index);
        return;
    }
}

// --- TBuildingSectionSelectorTC ---------------------------------------------------------------------

void TBuildingSectionSelectorTC::SetSections(const std::vector<std::unique_ptr<TBuildingSection>>& sections) {
    TBuildingSectionSelector::SetSections(sections);
    if (!m_tabs)
        return;
    // The blocker keeps the rebuild from emitting tab bar signals. Each tab keeps its section's
    // number as data.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const auto& section : sections) {
        // Stops at the first section without floors; later sections get no tab, even if they have
        // floors.
        if (section->FloorCount == 0)
            break;
        const int tab = m_tabs->addTab(QString::number(section->Number));
        m_tabs->setTabData(tab, section->Number);
    }
}

void TBuildingSectionSelectorTC::SelectSection(int number) {
    if (m_tabs) {
        for (int tab = 0; tab < m_tabs->count(); ++tab)
            if (m_tabs->tabData(tab).toInt() == number) {
                const QSignalBlocker block(m_tabs);
                m_tabs->setCurrentIndex(tab);
                break;
            }
    }
    // Runs even when no tab matched, and once per call, since the blocker silenced the tab bar's
    // own signal.
    if (OnChange)
        OnChange();
}

std::optional<int> TBuildingSectionSelectorTC::SelectedSection() const {
    if (!m_tabs || m_tabs->currentIndex() < 0)
        return std::nullopt;
    // The tab data holds the section number set in SetSections.
    return m_tabs->tabData(m_tabs->currentIndex()).toInt();
}

// --- TBuildingSchemeController ----------------------------------------------------------------------

TBuildingSchemeController::TBuildingSchemeController(const TBuildingAddress& address)
    : m_scheme(address, [this](int section) { SectionChanged(section); }) {}

void TBuildingSchemeController::SetCurrentSection(int number) {
    // Stores the number even if no section carries it; ShowSection then passes whatever
    // FindSection returns for it.
    CurrentSection = number;
    ShowSection();
}

void TBuildingSchemeController::SectionChanged(int number) {
    // Reached through the callback the scheme receives in the constructor; only a change to the
    // shown section repaints.
    if (number == CurrentSection)
        ShowSection();
}

void TBuildingSchemeController::Load(int agencyId) {
    // Both providers must be set; they are used without a check.
    FlatProvider->Load(m_scheme, agencyId);
    SectionProvider->Load(m_scheme, agencyId);
}

void TBuildingSchemeController::Save() {
    SectionProvider->Save(m_scheme);
}

void TBuildingSchemeController::ShowSection() {
    if (Viewer)
        Viewer->SetSection(m_scheme.FindSection(CurrentSection), false);
}

void TBuildingSchemeController::SelectFlat(int n, bool reload) {
    // With reload, the flats are fetched again for the scheme's own agency and placed on the
    // floors before the flat's section is looked up.
    if (reload) {
        FlatProvider->Load(m_scheme, m_scheme.AGENCY_ID);
        m_scheme.PlaceAllFlats();
    }
    if (Selector)
        Selector->SelectSection(m_scheme.SectionOfFlat(n));
    if (Viewer)
        Viewer->SelectFlat(n);
}

void TBuildingSchemeController::KeepCurrentSection() {
    // An empty scheme leaves CurrentSection as it was.
    if (!m_scheme.FindSection(CurrentSection) && !m_scheme.Sections.empty())
        CurrentSection = m_scheme.Sections.front()->Number;
}

void TBuildingSchemeController::Show(int flatNumber) {
    KeepCurrentSection();
    if (Selector)
        Selector->SetSections(m_scheme.Sections);
    // The flat path hands over to SelectFlat and does not call ShowSection itself.
    if (flatNumber > 0) {
        SelectFlat(flatNumber, false);
        return;
    }
    if (Selector)
        Selector->SelectSection(CurrentSection);
    ShowSection();
}

void TBuildingSchemeController::Rebuild() {
    KeepCurrentSection();
    if (Selector) {
        Selector->SetSections(m_scheme.Sections);
        Selector->SelectSection(CurrentSection);
    }
    if (Viewer)
        Viewer->SetSection(m_scheme.FindSection(CurrentSection), true);
}
