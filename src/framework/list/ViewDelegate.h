#pragma once

#include <QStyledItemDelegate>

// The cells of a list grid. A cell of plain one-line text is painted as the standard
// delegate paints it, but its text is laid out once instead of three times (the style
// measures it for the cell's layout and for eliding before it lays it out to draw);
// cells with pictures, check marks, several lines or right-to-left text go to the
// standard delegate.
class TViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool paintPlainText(QPainter* painter, const QStyleOptionViewItem& opt) const;
};
