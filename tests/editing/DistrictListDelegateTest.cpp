#include "editing/frames/DistrictListDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace {

// Dark pixels of an item drawn into a white image: the ink of its text.
int InkOf(const TDistrictListDelegate& delegate, QComboBox& box, int row) {
    QImage image(300, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(box.view());
    option.rect = QRect(0, 0, 300, 40);
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::Text, Qt::black);
    QPainter painter(&image);
    delegate.paint(&painter, option, box.model()->index(row, 0));
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

TEST(DistrictListDelegate, DrawsRootsBoldAndScalesTheItemHeight) {
    QComboBox box;
    box.addItems({QStringLiteral("Центральный"), QStringLiteral("   Центральный")});
    auto* delegate = TDistrictListDelegate::Install(&box, 1.5);
    EXPECT_EQ(box.view()->itemDelegate(), delegate);

    EXPECT_TRUE(TDistrictListDelegate::IsRoot(box.itemText(0)));
    EXPECT_FALSE(TDistrictListDelegate::IsRoot(box.itemText(1)));
    // The same word: the bold root leaves more ink than the indented child.
    EXPECT_GT(InkOf(*delegate, box, 0), InkOf(*delegate, box, 1) * 11 / 10);

    QStyleOptionViewItem option;
    option.initFrom(box.view());
    const int height = delegate->sizeHint(option, box.model()->index(1, 0)).height();
    EXPECT_EQ(height, delegate->ItemHeight());
    EXPECT_GE(height, 24);  // 16 × 1.5

    // A box outside an editor window takes the scale 1; the height still fits a bold line.
    TDistrictListDelegate plain(&box);
    EXPECT_DOUBLE_EQ(plain.Scale(), 1.0);
    QFont bold = box.font();
    bold.setBold(true);
    EXPECT_EQ(plain.ItemHeight(), std::max(16, QFontMetrics(bold).height() + 2));
    EXPECT_GE(delegate->ItemHeight(), plain.ItemHeight());
}

}  // namespace
