/*
 * Finds the column header of a tree or table view and answers two questions from it: which logical
 * column is under the mouse, and how many columns are shown. Other views give -1 or 0.
 */
#include "framework/list/GridColumns.h"

#include <QCursor>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

QHeaderView* GridHeader(const QAbstractItemView* grid) {
    if (auto* tree = qobject_cast<const QTreeView*>(grid))
        return tree->header();
    if (auto* table = qobject_cast<const QTableView*>(grid))
        return table->horizontalHeader();
    return nullptr;
}

int GetColumnAtCursor(const QAbstractItemView* grid) {
    QHeaderView* header = GridHeader(grid);
    if (!header)
        return -1;
    // The header and the viewport share their horizontal coordinates.
    return header->logicalIndexAt(grid->viewport()->mapFromGlobal(QCursor::pos()).x());
}

int GetVisibleColumnCount(const QAbstractItemView* grid) {
    QHeaderView* header = GridHeader(grid);
    if (!header)
        return 0;
    // Hidden sections are counted in count(), so they are subtracted.
    return header->count() - header->hiddenSectionCount();
}
