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
// The same for the row of thumbnails that ends at the cell's right edge beside a text.
int PhotoStripWidth(int count, int cellWidth);
int PhotoStripHeight(int textHeight, int cellHeight);
int PhotoStripHit(const QPoint& point, const QRect& cell, int count, int cellWidth, int cellHeight);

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
    // The kinds the viewer walks (a ","-list): those the card shows; its own kind until the
    // card says more.
    QString PhotoTypes;

    void Load() override;
    int MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    void Paint(QTreeView* tree, QPainter* painter, const QRect& cell, int column, const QModelIndex& index) override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    // One cell holding the pictures, each within 500 by 400 pixels, two blanks apart.
    void WriteWord(TCardWordWriter& writer) override;
    QString WriteHtml(const QString& folder) override;

    // The photo's picture into the file; its success.
    virtual bool SavePhoto(const QString& fileName, qint64 photoId);
    // Opens the photo viewer on the photo (the viewer of SetCardPhotoGallery).
    virtual void ShowGallery(qint64 photoId);
};

// A text with a short row of thumbnails beside it (right of it, or under it in the value
// column when the text is not left).
class TCardPhotoWithTextObject : public TCardItemObject {
public:
    TCardPhotoWithTextObject(QWidget* owner, bool textLeft, int maxPhotos, int photoType, qint64 objectId,
                             ::DataClass dataClass, fb::Transaction* tr);

    QList<QImage> Bitmaps; // a null picture for a thumbnail that cannot be read
    QList<qint64> PhotoIds;
    fb::Transaction* Transaction;
    int CellWidth = 67; // the thumbnail size of the data class
    int CellHeight = 50;
    QWidget* Owner;
    int StripWidth = 0;
    int PhotoType;
    int MaxPhotos;
    bool TextLeft;
    QString PhotoTypes; // as in TCardPhotoObject

    void Load() override;
    int MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    void Paint(QTreeView* tree, QPainter* painter, const QRect& cell, int column, const QModelIndex& index) override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    // The text and the pictures (each within 150 by 113 pixels) side by side, or one under
    // the other across the table.
    void WriteWord(TCardWordWriter& writer) override;
    QString WriteHtml(const QString& folder) override;

private:
    int textWidth(int width) const;
};

// The photo viewer of the cards' photo lines: (owner, photo data class, transaction, photo
// id, record id, the kinds it may show). None: the card's own viewer (ShowObjectPhotoGallery);
// tests set another.
using TCardPhotoGallery = std::function<void(QWidget* owner, DataClass dataClass, fb::Transaction& tr,
                                             qint64 photoId, qint64 id, const QString& photoTypes)>;
void SetCardPhotoGallery(TCardPhotoGallery gallery);
