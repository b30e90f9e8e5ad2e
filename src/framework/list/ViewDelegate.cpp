/*
 * Paints and measures the cells of list grids. A cell's painting tries three ways in turn: a
 * picture from PictureRole, then the fast path for a single left-to-right line of text, and only
 * when both decline the standard delegate. Grid lines are drawn last, over whichever way painted.
 * The tooltip side finds whether a cell's text is cut off and shows the whole text as a hint. The
 * static helpers serve other grids' delegates from a prepared option.
 */
#include "framework/list/ViewDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <optional>

namespace {

// Text the one-line path draws as the style would: no line breaks, left-to-right.
bool isPlainLine(const QString& text) {
    // Any character from the listed set, or of right-to-left direction, sends the cell to the
    // standard delegate.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0x009C || c.isHighSurrogate() ||
            (u >= 0x0590 && u < 0x0900) || c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return false;
    }
    return true;
}

// One line of text, laid out as the style lays out a cell's text.
struct Line {
    // Lays the text out as one line of the given width at the origin; the caller decides where to
    // draw it.
    Line(const QString& text, const QFont& font, const QTextOption& option, int width) : layout(text, font) {
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

} // namespace

void TViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The standard delegate gets the unprepared option because it prepares its own copy.
    if (!paintPicture(painter, opt, index) && !PaintPlainText(painter, opt))
        QStyledItemDelegate::paint(painter, option, index);
    // Drawn after the cell so the cell's background does not cover the lines.
    if (m_gridLines)
        PaintGridLines(painter, option);
}

void TViewDelegate::PaintGridLines(QPainter* painter, const QStyleOptionViewItem& option) {
    // Filled one-pixel bands: the pixels of drawn lines without a pen to set up for every cell.
    const QColor line = option.palette.color(QPalette::Midlight);
    const QRect& r = option.rect;
    // For a cell at (0,0) sized 100x20, right() is 99 and bottom() is 19, so the bands cover
    // column 99 over 20 rows and row 19 over 100 columns, both inside the cell.
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
}

QSize TViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // With m_rowHeight at 0 the max keeps the style's height.
    size.setHeight(std::max(size.height(), m_rowHeight));
    return size;
}

QString TViewDelegate::CutText(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    return CutTextOf(opt);
}

QString TViewDelegate::CutTextOf(const QStyleOptionViewItem& opt) {
    if (opt.text.isEmpty())
        return {};
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const QFontMetrics metrics(opt.font);
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lines = opt.text.split(lineBreak);
    // The text is cut when its lines are taller than the text area; for example, 3 lines of 16
    // pixels (48) in an 18-pixel area exceed 19. It is also cut when any line is wider than the
    // area less both focus margins.
    bool cut = lines.size() * metrics.lineSpacing() > textRect.height() + 1;
    for (const QString& line : lines)
        cut = cut || metrics.horizontalAdvance(line) > textRect.width() - 2 * margin;
    return cut ? opt.text : QString();
}

bool TViewDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
    // Only when the model gives no tooltip of its own; otherwise the base class shows that one.
    if (event && view && index.isValid() && event->type() == QEvent::ToolTip &&
        !index.data(Qt::ToolTipRole).isValid()) {
        ShowCutText(event, view, option.rect, CutText(option, index));
        // Handled even when the text fits, so a hint left from another cell is hidden.
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void TViewDelegate::ShowCutText(const QHelpEvent* event, const QAbstractItemView* view, const QRect& cell,
                                const QString& text) {
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), text, view->viewport(), cell);
}

// A picture cell: its picture in the middle of the cell, made smaller when it does not fit.
bool TViewDelegate::paintPicture(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const {
    if (!(opt.features & QStyleOptionViewItem::HasDecoration))
        return false;
    const QVariant decoration = index.data(PictureRole);
    if (decoration.typeId() != QMetaType::QImage)
        return false;
    const QImage picture = decoration.value<QImage>();
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The background, selection and focus are drawn by the style with no icon or text, so only the
    // picture appears over them.
    QStyleOptionViewItem background = opt;
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    background.icon = QIcon();
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, p, widget);
    // A null image still counts as painted, so the standard delegate does not draw the decoration.
    if (picture.isNull())
        return true;
    QSize size = picture.size();
    if (size.width() > opt.rect.width() || size.height() > opt.rect.height())
        size.scale(opt.rect.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(opt.rect.center());
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->drawImage(target, picture);
    p->restore();
    return true;
}

// The style's item painting for a cell of text alone, with its text laid out once.
bool TViewDelegate::PaintPlainText(QPainter* p, const QStyleOptionViewItem& opt) {
    // The fast path covers only what it reproduces: a single left-to-right line, not edited, left-
    // or right-aligned, with no check box, decoration or wrapping.
    if (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                        QStyleOptionViewItem::WrapText) ||
        opt.direction != Qt::LeftToRight || opt.state & QStyle::State_Editing ||
        opt.displayAlignment & (Qt::AlignHCenter | Qt::AlignJustify) || !isPlainLine(opt.text))
        return false;
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();

    p->save();
    // Intersecting keeps any clip the view already set; the cell's rectangle alone would draw
    // outside it.
    if (p->hasClipping())
        p->setClipRect(opt.rect, Qt::IntersectClip);
    else
        p->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, widget);

    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        // An enabled cell in a window without focus takes the palette's inactive colours, as the
        // style paints it.
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
            cg = QPalette::Inactive;
        p->setPen(opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // Only horizontal margins; the vertical position comes from the alignment below.
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        std::optional<Line> line;
        line.emplace(opt.text, opt.font, textOption, textRect.width());
        const QSize size = line->layout.boundingRect().size().toSize();
        // The line's bounding size is placed in the text rectangle by the cell's alignment, which
        // gives the top for drawing.
        const int top = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, size, textRect).top();
        // A second layout happens only for text too wide for the cell, with the elided text in
        // place of the whole.
        if (line->line.naturalTextWidth() > textRect.width()) {
            const QString elided = QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, textRect.width());
            line.emplace(elided, opt.font, textOption, textRect.width());
        }
        line->layout.draw(p, QPointF(textRect.x(), top));
    }

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect o;
        // Copies the common option fields into the focus option, as the style does for an item's
        // focus frame.
        o.QStyleOption::operator=(opt);
        o.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        o.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        o.backgroundColor = opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &o, p, widget);
    }
    // Undoes the clip and pen set above so the next cell starts from the view's painter state.
    p->restore();
    return true;
}
