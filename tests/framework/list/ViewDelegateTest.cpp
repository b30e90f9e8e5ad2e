/*
 * Checks that TViewDelegate paints pixel for pixel like QStyledItemDelegate on a tree grid mixing
 * group rows, elided and right-aligned text, coloured cells, a selection, a picture and a check
 * mark. The comparison runs without focus, with focus and after narrowing columns. It also checks
 * that a list takes the delegate onto its grid unless the grid already has one set, even one whose
 * meta-object is QStyledItemDelegate's.
 */
#include "framework/list/ViewDelegate.h"

#include "core/base/DataClasses.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "framework/list/ViewData.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A grid of the cells a list shows: short, elided and right-aligned texts, coloured
// cells, a group row with its records, a selection, a picture and a check mark (the
// last two left to the standard delegate).
struct Grid {
    Grid() {
        model.setColumnCount(4);
        // Group 0 gets three records and group 1 gets two, matching the counts in their titles.
        for (int g = 0; g < 2; ++g) {
            auto* group = new QStandardItem(g == 0 ? QStringLiteral("Первая группа (3)")
                                                   : QStringLiteral("Вторая группа с длинным названием (2)"));
            for (int r = 0; r < 3 - g; ++r) {
                QList<QStandardItem*> row;
                row << new QStandardItem(QStringLiteral("F%1").arg(r))
                    << new QStandardItem(r == 1 ? QStringLiteral("дом 12, подъезд 2, отличное состояние")
                                                : QStringLiteral("Улица %1").arg(r))
                    << new QStandardItem(r == 2 ? QStringLiteral("123 456 789 012 345 р.") : QStringLiteral("1 500 000"))
                    << new QStandardItem(QStringLiteral(" "));
                row[2]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (r == 0) {
                    row[0]->setBackground(QColor(255, 255, 128));
                    row[1]->setForeground(QColor(Qt::red));
                }
                // Only the first record of the second group has the picture and the check mark.
                if (g == 1 && r == 0) {
                    QImage picture(10, 8, QImage::Format_RGB32);
                    picture.fill(Qt::darkGreen);
                    row[3]->setData(picture, Qt::DecorationRole);
                    row[0]->setCheckable(true);
                    row[0]->setCheckState(Qt::Checked);
                }
                group->appendRow(row);
            }
            model.appendRow(group);
        }
        view.setModel(&model);
        view.setUniformRowHeights(true);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.resize(420, 200);
        for (int c = 0; c < 4; ++c)
            view.setColumnWidth(c, c == 0 ? 110 : 95);
        view.expandAll();
        view.show();
        // Lets the view lay out before the selection and current index are set.
        QApplication::processEvents();
        const QModelIndex first = model.index(0, 0);
        // Selects records 1 and 2 of the first group as whole rows. The current cell is column 1
        // of the second group's first record.
        view.selectionModel()->select(QItemSelection(model.index(1, 0, first), model.index(2, 0, first)),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.setCurrentIndex(model.index(0, 1, model.index(1, 0)));
    }
    QImage shot(QAbstractItemDelegate* delegate) {
        view.setItemDelegate(delegate);
        // Each shot re-renders the whole view, so equal images mean every cell painted alike.
        return view.grab().toImage();
    }

    QStandardItemModel model;
    QTreeView view;
};

TEST(ViewDelegateTest, PaintsTheCellsAsTheStandardDelegate) {
    Grid grid;
    QStyledItemDelegate standard;
    TViewDelegate light;
    const QImage expected = grid.shot(&standard);
    EXPECT_EQ(grid.shot(&light), expected);
    // With the focus the current cell gets its frame and the selection its active colours.
    grid.view.activateWindow();
    grid.view.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(grid.shot(&light), grid.shot(&standard));

    // A narrower column elides differently; the cells are no blank picture.
    grid.view.setColumnWidth(1, 60);
    grid.view.setColumnWidth(2, 50);
    const QImage narrow = grid.shot(&light);
    EXPECT_NE(narrow, expected);
    EXPECT_EQ(narrow, grid.shot(&standard));
    // The delegates are destroyed before the view, so the view must not keep pointing at one.
    grid.view.setItemDelegate(nullptr);
}

TEST(ViewDelegateTest, ListGridTakesItUnlessItHasADelegateOfItsOwn) {
    dvtest::TempDatabase tdb;
    fb::Transaction tr(tdb.db());
    fb::DataSet ds(tr, QStringLiteral("SELECT 1 AS ID FROM RDB$DATABASE"));
    QTreeView grid;
    // The grid still has its default delegate, so the list installs TViewDelegate.
    TViewData list(nullptr, nullptr, 40, &grid, ds);
    EXPECT_NE(qobject_cast<TViewDelegate*>(grid.itemDelegate()), nullptr);

    class Own : public QStyledItemDelegate {}; // no meta-object of its own
    QTreeView ownGrid;
    Own own;
    ownGrid.setItemDelegate(&own);
    fb::DataSet ds2(tr, QStringLiteral("SELECT 1 AS ID FROM RDB$DATABASE"));
    TViewData ownList(nullptr, nullptr, 40, &ownGrid, ds2);
    // A delegate set by hand is kept, even without a meta-object of its own.
    EXPECT_EQ(ownGrid.itemDelegate(), &own);
}

} // namespace
