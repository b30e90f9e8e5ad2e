#pragma once

#include "editing/details/DBImageViewList.h"

#include <QPointer>
#include <QStringList>

#include <vector>

// One stored rendition of a picture: its blob column and its box.
struct TImageField {
    QString FieldName;
    int MaxWidth = 0;
    int MaxHeight = 0;
};

// The renditions of a list, in the order the descendant adds them: index 1 receives the
// watermark, index 2 is the grid's thumbnail.
class TImageFieldList {
public:
    void Add(const QString& fieldName, int maxWidth, int maxHeight) {
        m_items.push_back({fieldName, maxWidth, maxHeight});
    }
    int Count() const { return int(m_items.size()); }
    const TImageField& operator[](int index) const { return m_items.at(size_t(index)); }

private:
    std::vector<TImageField> m_items;
};

// The editable picture list: adding files (each stored at once as a new row with all its
// renditions), turning one, deleting one, reordering by drag and drop, a maximum count and an
// optional second grid that mirrors the first images. The table and its SQL are the
// descendant's (slots 6-12). Nothing is committed here: the owner commits or rolls back the
// transaction with the record.
class TDBImageList : public TDBImageViewList {
    Q_OBJECT
public:
    TDBImageList(QWidget* owner, int maxCount, TDrawGrid* grid, fb::Transaction& tr);
    ~TDBImageList() override;

    // Slot 6: a new row id; 0 when none can be had.
    virtual qint64 NewId() = 0;
    // Slot 7: an insert with :ID, :NPP, :EDIT_DT and one blob parameter per rendition.
    virtual void BuildInsertSql(fb::Query& query) = 0;
    // Slot 8: an update with :OLD_ID, :NEW_ID, :EDIT_DT and the renditions.
    virtual void BuildUpdateSql(fb::Query& query) = 0;
    // Slot 9: deletes the row :ID and closes the gap in the positions.
    virtual void BuildDeleteSql(fb::Query& query) = 0;
    // Slot 10: moves the row at :S_NPP to :D_NPP.
    virtual void BuildMoveSql(fb::Query& query) = 0;
    // Slot 11: after a row was stored.
    virtual void AfterInsert(qint64 id) = 0;
    // Slot 12: records that a row id no longer exists, for the synchronisation.
    virtual void LogDeletion(qint64 id) = 0;

    // Asks for picture files and stores each.
    void AddImages();
    // Turns the picture of the cell (the photo editor) and stores it again under a new id.
    void EditImage(int row, int column);
    // After asking, deletes the picture of the cell.
    void DeleteImage(int row, int column);
    // Moves the picture of the source cell to the target cell; nothing when either is empty.
    void MoveImage(int sourceRow, int sourceColumn, int targetRow, int targetColumn);
    void SetMirrorGrid(TDrawGrid* grid);
    TDrawGrid* MirrorGrid() const { return m_mirror; }
    // Writes the renditions of the picture into the query's parameters (the watermark into
    // rendition 1 when asked and the agency has one), then adds the thumbnail at the index
    // (-1: appended).
    void WriteRenditions(const QImage& picture, fb::Query& query, int index, bool watermark, qint64 id);
    // Shows the limit warning when the count has reached the maximum.
    bool IsLimitReached();

    // Drag and drop on the main grid: whether a drag from the source may drop on the point
    // of the grid's viewport, and the drop itself.
    bool GridDragOver(QObject* source, const QPoint& point) const;
    void GridDragDrop(const QPoint& point);

    TImageFieldList Fields;
    int MaxCount;
    // Set by a successful add, edit, delete or move; read and reset by the owner.
    bool Modified = false;

    // The open-picture dialog (several files); tests answer it.
    std::function<QStringList(QWidget* owner)> chooseFiles;
    // The photo editor on a file (EditPhotoFile); tests replace it.
    std::function<bool(QWidget* owner, const QString& fileName)> editPhotoFile;

protected:
    // Called before the first statement of an add, edit, delete or move; what it raises stops
    // the operation with nothing written.
    virtual void BeforeWrite() {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RepaintMirror(int index);
    void AddFiles(const QStringList& files);
    void Failed(const std::exception& e);

    QPointer<TDrawGrid> m_mirror;
    QPointer<QWidget> m_mirrorViewport; // see GridViewport()
    QPoint m_pressPoint;
    bool m_pressed = false;
};
