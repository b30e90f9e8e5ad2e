/*
 * Draws and sizes the items of a combo box's district list. paint fills each row with the
 * highlight or base brush and writes its text in the box's font, bold for roots. sizeHint widens
 * an item to fit its bold text and sets every height to ItemHeight, which takes its factor from
 * Scale.
 */
#include "editing/frames/DistrictListDelegate.h"

#include "core/ui/DVForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

TDistrictListDelegate::TDistrictListDelegate(QComboBox* box, double scale)
    : QStyledItemDelegate(box), m_box(box), m_scale(scale) {}

TDistrictListDelegate* TDistrictListDelegate::Install(QComboBox* box, double scale) {
    auto* delegate = new TDistrictListDelegate(box, scale);
    // The delegate is parented to the box, so it is deleted with the box; Install gives the caller
    // a pointer it does not own.
    box->setItemDelegate(delegate);
    // A style that draws the list as a menu ignores the delegate's height; a plain list keeps it.
    if (box->view())
        box->view()->setItemDelegate(delegate);
    return delegate;
}

bool TDistrictListDelegate::IsRoot(const QString& text) {
    return !text.startsWith(QLatin1Char(' '));
}

double TDistrictListDelegate::Scale() const {
    // A positive scale given at construction wins. Otherwise the nearest TDVForm among the box's
    // ancestors is looked up on each call, so a box moved into another window measures with that
    // window's factor.
    if (m_scale > 0)
        return m_scale;
    for (QWidget* w = m_box; w; w = w->parentWidget())
        if (auto* form = qobject_cast<TDVForm*>(w))
            return form->ScaleFactor();
    return 1.0;
}

int TDistrictListDelegate::ItemHeight() const {
    QFont bold = m_box->font();
    bold.setBold(true);
    // Example: at scale 1.5 the scaled height is lround(24) = 24, which beats a bold line of 20 +
    // 2 = 22; at scale 1 it is 16, so the item takes 22.
    const int line = QFontMetrics(bold).height() + 2;
    return std::max(int(std::lround(kItemHeight * Scale())), line);
}

void TDistrictListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    // save and restore keep this item's font and pen from carrying over to the next item drawn
    // with the same painter.
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    QFont font = m_box->font();
    if (IsRoot(text))
        font.setBold(true);
    painter->setFont(font);
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    // The one-pixel shift at left and top matches the margin that ItemHeight adds to the bold line
    // height.
    painter->drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}

QSize TDistrictListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QFont bold = m_box->font();
    bold.setBold(true);
    // Bold roots are wider than the style measures the box's font.
    size.setWidth(std::max(size.width(),
                           QFontMetrics(bold).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 4));
    size.setHeight(ItemHeight());
    return size;
}
