/*
 * Serves the template editor's sheet and block trees. The two table models hold only references to
 * the collections and read each cell from their items at every call, so any change to a collection
 * must sit between BeginChange and EndChange, which reset the model. The block delegate gets its
 * block from the model through Block. It sizes each row by wrapping the caption in the block's
 * font at the caption column's width, and paints to that same layout. Resizing that column makes
 * every row be measured again.
 */
#include "exchange/template/ExcelTemplateTrees.h"

#include "framework/filter/ViewFieldOptions.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

#include <algorithm>

// --- TExcelSectionModel

TExcelSectionModel::TExcelSectionModel(TExcelSections& sections, QObject* parent)
    : QAbstractTableModel(parent), m_sections(sections) {}

int TExcelSectionModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invisible root has children, one row per sheet.
    return parent.isValid() ? 0 : m_sections.Count();
}

int TExcelSectionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant TExcelSectionModel::data(const QModelIndex& index, int role) const {
    // GetItem gives null for an out-of-range row, so an index left over from before a reload
    // yields an empty value.
    const TExcelSection* s = index.isValid() ? m_sections.GetItem(index.row()) : nullptr;
    if (!s || role != Qt::DisplayRole)
        return {};
    return s->Name;
}

QVariant TExcelSectionModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Название группы");
    return {};
}

// --- TExcelBlockModel

TExcelBlockModel::TExcelBlockModel(TExcelBlocks& blocks, QObject* parent)
    : QAbstractTableModel(parent), m_blocks(blocks) {}

int TExcelBlockModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_blocks.Count();
}

int TExcelBlockModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TExcelBlockModel::data(const QModelIndex& index, int role) const {
    const TExcelBlock* b = index.isValid() ? m_blocks.GetItem(index.row()) : nullptr;
    if (!b)
        return {};
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? QString::number(b->Npp) : b->Caption;
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignTop);
    return {};
}

QVariant TExcelBlockModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return QStringLiteral("№");
    if (section == 1)
        return QStringLiteral("Заголовок блока");
    return {};
}

// --- TExcelBlockDelegate

QFont ExcelFontOf(const QFont& base, const TExcelFont& font) {
    // Starts from the view's font so its family stays; a size of 0 or less keeps the base size.
    // Each style bit is applied whether set or not, so a bold base font loses its bold when bit 1
    // is off. Style 5 gives bold and underline without italic.
    QFont f = base;
    if (font.Size > 0)
        f.setPointSize(font.Size);
    f.setBold(font.Style & 1);
    f.setItalic(font.Style & 2);
    f.setUnderline(font.Style & 4);
    return f;
}

namespace {

constexpr int kCaptionColumn = 1;
const int kTextMargin = 3;

// A stored -1 means no colour. It, and any value that converts to an invalid QColor, falls back to
// the palette colour passed in.
QColor storedOr(int stored, const QColor& none) {
    const QColor c = stored == -1 ? QColor() : StoredColorToQColor(stored);
    return c.isValid() ? c : none;
}

} // namespace

TExcelBlockDelegate::TExcelBlockDelegate(QTreeView* view) : QStyledItemDelegate(view), m_view(view) {
    // A wider or narrower caption column wraps the captions anew.
    connect(view->header(), &QHeaderView::sectionResized, this, [this](int section) {
        // Only the caption column's width affects wrapping; the model check covers a view that has
        // no model yet.
        if (section != kCaptionColumn || !m_view->model())
            return;
        for (int row = 0; row < m_view->model()->rowCount(); ++row)
            emit sizeHintChanged(m_view->model()->index(row, kCaptionColumn));
    });
}

int TExcelBlockDelegate::DefaultRowHeight() const {
    return QFontMetrics(m_view->font()).height() + 4;
}

int TExcelBlockDelegate::RowHeight(const TExcelBlock& block) const {
    const QFontMetrics fm(ExcelFontOf(m_view->font(), block.Font));
    // The caption wraps to the caption column minus both text margins. The width is kept at least
    // 1 so a collapsed column still gives a positive width.
    const int width = std::max(1, m_view->header()->sectionSize(kCaptionColumn) - 2 * kTextMargin);
    const int caption =
        block.Caption.isEmpty() ? fm.height()
                                : fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, block.Caption).height();
    // Example: a font height of 14 gives a default row of 18. A caption that wraps to three
    // 16-pixel lines measures 48, so the row is max(18, 48) + 2 = 50, and an objects block adds 18
    // for 68. An empty caption counts as one line of its font.
    int height = std::max(DefaultRowHeight(), caption) + 2;
    if (block.BlockType == 1)
        height += DefaultRowHeight();
    return height;
}

QSize TExcelBlockDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const TExcelBlockModel*>(index.model());
    const TExcelBlock* block = model ? model->Block(index.row()) : nullptr;
    // Keeps the base width and replaces only the height; a row of another model, or a row with no
    // block, keeps the base size.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (block)
        size.setHeight(RowHeight(*block));
    return size;
}

void TExcelBlockDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const TExcelBlockModel*>(index.model());
    const TExcelBlock* block = model ? model->Block(index.row()) : nullptr;
    if (!block) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QPalette& pal = option.palette;
    // The focused row of the focused tree shows the selection; every other row its block's colours.
    const bool focusedRow = m_view->hasFocus() && m_view->currentIndex().row() == index.row();
    const QColor background = focusedRow ? pal.color(QPalette::Highlight) : storedOr(block->Font.BgColor, pal.color(QPalette::Base));
    const QColor text = focusedRow ? pal.color(QPalette::HighlightedText) : storedOr(block->Font.FgColor, pal.color(QPalette::Text));
    // Saving and restoring keeps this cell's font and pen changes from reaching the next cell
    // painted.
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(text);
    const QRect cell = option.rect.adjusted(kTextMargin, 1, -kTextMargin, -1);
    if (index.column() == 0) {
        painter->setFont(m_view->font());
        painter->drawText(cell, Qt::AlignCenter, QString::number(block->Npp));
    } else {
        painter->setFont(ExcelFontOf(m_view->font(), block->Font));
        QRect captionRect = cell;
        // The caption stops above the last default row, which the strip below uses.
        if (block->BlockType == 1)
            captionRect.setBottom(option.rect.bottom() - DefaultRowHeight());
        painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, block->Caption);
        if (block->BlockType == 1) {
            QFont small = m_view->font();
            small.setPointSize(8);
            small.setBold(false);
            small.setItalic(false);
            small.setUnderline(false);
            painter->setFont(small);
            const QRect stripArea(option.rect.left(), option.rect.bottom() - DefaultRowHeight() + 1, option.rect.width(),
                                  DefaultRowHeight());
            // The strip keeps the base colour rather than the block's background, except on the
            // focused row, where the highlight fill stays.
            if (!focusedRow)
                painter->fillRect(stripArea, pal.color(QPalette::Base));
            painter->setPen(focusedRow ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
            const QRect strip = stripArea.adjusted(kTextMargin, 2, -kTextMargin, 0);
            painter->drawText(strip, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("информация по объектам..."));
        }
    }
    painter->restore();
}
