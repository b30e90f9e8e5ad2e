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

    // The picture of a picture cell, drawn in the middle of the cell; other decorations are
    // the standard delegate's.
    static constexpr int PictureRole = Qt::UserRole + 60;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell whose text does not fit shows the whole text as its hint.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The least height of a row, in pixels; 0: the style's.
    void SetRowHeight(int height) { m_rowHeight = height; }
    // Lines along the right and the bottom edge of every cell.
    void SetGridLines(bool on) { m_gridLines = on; }

    // The whole text of a cell that does not fit into it; empty when it fits.
    QString CutText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The same for other grids' delegates, from a cell's prepared option; and the hint of a help
    // event showing such a text (none for an empty one).
    static QString CutTextOf(const QStyleOptionViewItem& opt);
    static void ShowCutText(const QHelpEvent* event, const QAbstractItemView* view, const QRect& cell,
                            const QString& text);

    // For other grids' delegates: a cell of plain one-line text painted from its prepared option
    // (false, nothing painted, for any other cell), and the lines along a cell's right and
    // bottom edge.
    static bool PaintPlainText(QPainter* painter, const QStyleOptionViewItem& opt);
    static void PaintGridLines(QPainter* painter, const QStyleOptionViewItem& option);

private:
    bool paintPicture(QPainter* painter, const QStyleOptionViewItem& opt, const QModelIndex& index) const;

    int m_rowHeight = 0;
    bool m_gridLines = false;
};
