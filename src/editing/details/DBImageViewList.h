#pragma once

#include "editing/details/BitmapList.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QPointer>
#include <QTableView>

#include <functional>

class QPainter;
class QTemporaryFile;
class TDBImageViewList;

namespace fb {
class Query;
class Transaction;
} // namespace fb

// The thumbnail grid of a picture list: equal cells of DefaultColumnWidth x DefaultRowHeight,
// no headers. Its cells are drawn by the list it shows; the model asks for nothing until a
// cell is painted.
class TDrawGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDrawGrid(QWidget* parent = nullptr);

    int DefaultColumnWidth() const;
    int DefaultRowHeight() const;
    void SetDefaultCellSize(int width, int height);
    int ColCount() const;
    int RowCount() const;
    void SetCounts(int rows, int columns);
    // The current cell; -1 and -1 when none.
    int Row() const;
    int Col() const;
    void SetCurrentCell(int row, int column);
    // The cell under a point of the viewport; false outside every cell.
    bool CellAt(const QPoint& point, int& row, int& column) const;

    // Who paints a cell (row, column, rectangle, selected); set by the list.
    std::function<void(QPainter&, int row, int column, const QRect& cell, bool selected)> OnDrawCell;

private:
    class Model;
    Model* m_model;
};

// A read-only thumbnail grid of the pictures that a table holds for one record, with a full-size
// view on double click. Descendants name the SQL (slots 2 and 3); the card photo strip and the
// editable lists derive from it. Every statement runs in the owner's transaction, never
// committed here.
class TDBImageViewList : public QObject {
    Q_OBJECT
public:
    TDBImageViewList(QWidget* owner, TDrawGrid* grid, fb::Transaction& tr);
    ~TDBImageViewList() override;

    // Slot 0: appends an item.
    virtual void AddImage(QImage thumbnail, qint64 id);
    // Slot 1: inserts an item at the index.
    virtual void InsertImage(int index, QImage thumbnail, qint64 id);
    // Slot 2: a select of the rows in display order with the thumbnail JPEG as IMAGE and the id as ID.
    virtual void BuildListSql(fb::Query& query) = 0;
    // Slot 3: a select with :ID whose one row carries the full-size JPEG as IMAGE.
    virtual void BuildViewSql(fb::Query& query) = 0;
    // Slot 4: the grid's double click; shows the current cell's image.
    virtual void OpenSelected();
    // Slot 5: shows the full-size image of an index.
    virtual void ShowImage(int index);

    // Reads the thumbnails; false (and HasError) when that failed, with the error logged.
    bool Load();
    // Columns from the grid's width, rows from the count; repaints.
    void UpdateLayout();
    // -1 when the cell holds no image.
    int CellToIndex(int row, int column) const;
    void IndexToCell(int index, int& row, int& column) const;
    const TBMP& Items(int index) const { return m_items.GetItem(index); }
    int Count() const { return m_items.Count(); }
    void RemoveImage(int index);
    void MoveItem(int from, int to);
    // The thumbnail centred in the cell; nothing for an index outside the items.
    void DrawImage(QPainter& painter, const QRect& cell, int index) const;
    int Columns() const { return m_columns; }

    QWidget* Owner() const { return m_owner; }
    TDrawGrid* Grid() const { return m_grid; }
    // The grid's viewport, for telling which widget an event is for: a grid being destroyed still
    // sends events while it is no longer a TDrawGrid, so that test must not go through m_grid.
    QWidget* GridViewport() const { return m_viewport; }
    fb::Transaction& Transaction() const { return *m_tr; }

    // The last operation failed.
    bool HasError = false;

    // Shows a picture file (ShowPhotoFile); tests replace it.
    std::function<void(QWidget* owner, const QString& fileName)> showPhotoFile;

protected:
    // The full-size picture of the id into a private temporary file; false without a row.
    bool WriteViewToFile(qint64 id, QTemporaryFile& file);
    // Draws one cell of the main grid.
    virtual void DrawCell(QPainter& painter, int row, int column, const QRect& cell, bool selected);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Set by a double click so that the press that follows starts no drag.
    bool m_doubleClick = false;

private:
    QWidget* m_owner;
    QPointer<TDrawGrid> m_grid; // the window may drop it first
    QPointer<QWidget> m_viewport;
    fb::Transaction* m_tr;
    TBitmapList m_items;
    int m_columns = 1;
};
