#pragma once

#include <QStyledItemDelegate>

class QComboBox;

// The drawing of a district list: districts without a parent are written in bold, districts of a
// parent (their texts indented with blanks) in the box's own font; every item is as high as the
// list's item height times the DPI scale of the editor window that holds the box.
class TDistrictListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The item height at 96 dots per inch.
    static constexpr int kItemHeight = 16;

    // scale 0: the scale factor of the window (a TDVForm) that holds the box when an item is
    // measured, 1 outside such a window.
    explicit TDistrictListDelegate(QComboBox* box, double scale = 0);

    // Makes the box's drop-down list draw its items so; the box owns the delegate.
    static TDistrictListDelegate* Install(QComboBox* box, double scale = 0);

    // A district without a parent: its text does not begin with a blank.
    static bool IsRoot(const QString& text);
    // The height of every item: kItemHeight times the scale, rounded, but never less than a line
    // of the bold font with its one-pixel margins.
    int ItemHeight() const;
    double Scale() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QComboBox* m_box;
    double m_scale;
};
