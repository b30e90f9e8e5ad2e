#pragma once

class QAbstractItemView;
class QHeaderView;

// The column header of a tree or table grid; none for other views.
QHeaderView* GridHeader(const QAbstractItemView* grid);

// The model column under the mouse cursor, or -1 when the cursor is over none.
int GetColumnAtCursor(const QAbstractItemView* grid);

// The number of the grid's columns that are not hidden.
int GetVisibleColumnCount(const QAbstractItemView* grid);
