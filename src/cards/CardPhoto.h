#pragma once

#include "cards/CardData.h"

#include <QImage>
#include <QList>

namespace fb {
class Transaction;
}

// Where the thumbnails of a photo line stand: the columns that fit the tree, the height of
// the rows, and the thumbnail under a point (-1 for none).
int PhotoGridColumns(int treeWidth, int textMargin, int cellWidth);
int PhotoGridHeight(int count, int columns, int cellHeight);
int PhotoGridHit(const QPoint& point, const QRect& cell, int columns, int count, int cellWidth, int cellHeight);

// A line of the thumbnails of one photo kind of a record; a double click opens a photo, and
// the card offers to save them into a folder.
class TCardPhotoObject : public TCardItemObject {
public:
    TCardPhotoObject(QWidget* owner, int photoType, qint64 objectId, ::DataClass dataClass, fb::Transaction* tr);

    QList<QImage> Bitmaps; // a null picture for a thumbnail that cannot be read
    QList<qint64> PhotoIds;
    fb::Transaction* Transaction;
    int PhotoType;
    ::DataClass PhotoDataClass;
    int CellWidth = 67;
    int CellHeight = 50;
    QWidget* Owner;
    int Columns = 1;

    void Load() override;
    int MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    void Paint(QTreeView* tree, QPainter* painter, const QRect& cell, int column, const QModelIndex& index) override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    QString WriteHtml(const QString& folder) override;

    // The photo's picture into the file; its success.
    virtual bool SavePhoto(const QString& fileName, qint64 photoId);
    // Opens the photo viewer on the photo (the viewer of SetCardPhotoGallery).
    virtual void ShowGallery(qint64 photoId);
};

// The photo viewer of the cards' photo lines: (owner, photo data class, transaction, photo
// id, record id). None: a double click opens nothing.
using TCardPhotoGallery =
    std::function<void(QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId, qint64 id)>;
void SetCardPhotoGallery(TCardPhotoGallery gallery);
