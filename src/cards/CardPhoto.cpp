#include "cards/CardPhoto.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "firebird/Query.h"

#include <QFile>
#include <QPainter>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr int kTextMargin = 1;

TCardPhotoGallery& gallery() {
    static TCardPhotoGallery g;
    return g;
}

} // namespace

int PhotoGridColumns(int treeWidth, int textMargin, int cellWidth) {
    return std::max(1, (treeWidth - 2 * textMargin) / (cellWidth + 2));
}

int PhotoGridHeight(int count, int columns, int cellHeight) {
    const int rows = (count + columns - 1) / columns;
    return rows * (cellHeight + 2) + 2;
}

int PhotoGridHit(const QPoint& point, const QRect& cell, int columns, int count, int cellWidth, int cellHeight) {
    const int dx = point.x() - cell.left() - 1;
    const int dy = point.y() - cell.top() - 1;
    if (dx < 0 || dy < 0)
        return -1;
    const int column = dx / (cellWidth + 2);
    const int index = column + (dy / (cellHeight + 2)) * columns;
    return column < columns && index < count ? index : -1;
}

void SetCardPhotoGallery(TCardPhotoGallery g) {
    gallery() = std::move(g);
}

TCardPhotoObject::TCardPhotoObject(QWidget* owner, int photoType, qint64 objectId, ::DataClass dataClass,
                                   fb::Transaction* tr)
    : Transaction(tr), PhotoType(photoType), PhotoDataClass(dataClass), Owner(owner) {
    DataClass = dataClass;
    ObjectId = objectId;
}

void TCardPhotoObject::Load() {
    Bitmaps.clear();
    PhotoIds.clear();
    LoadError = false;
    try {
        fb::Query q(*Transaction, QStringLiteral("SELECT ID, PHOTO_THUMB FROM OBJECT_PHOTO WHERE OBJECT_ID = :OBJECT_ID "
                                                 "AND PHOTO_TYPE = :PHOTO_TYPE AND DATA_CLASS = :DATA_CLASS ORDER BY NPP"));
        q.setParam(QStringLiteral("OBJECT_ID"), ObjectId);
        q.setParam(QStringLiteral("PHOTO_TYPE"), PhotoType);
        q.setParam(QStringLiteral("DATA_CLASS"), int(PhotoDataClass));
        q.open();
        while (q.next()) {
            PhotoIds << q.field(QStringLiteral("ID")).asInt64();
            Bitmaps << PictureFromBytes(q.field(QStringLiteral("PHOTO_THUMB")).asBytes());
        }
    } catch (const std::exception& e) {
        LoadError = true;
        WriteErrorLog(e);
    }
    IsEmpty = PhotoIds.isEmpty();
}

int TCardPhotoObject::MeasureHeight(QTreeView* tree, const QStyleOptionViewItem&, const QModelIndex&) {
    Columns = PhotoGridColumns(tree ? tree->viewport()->width() : 0, kTextMargin, CellWidth);
    return PhotoGridHeight(int(Bitmaps.size()), Columns, CellHeight);
}

void TCardPhotoObject::Paint(QTreeView*, QPainter* painter, const QRect& cell, int, const QModelIndex&) {
    int x = kTextMargin + 1;
    int y = 2;
    for (const QImage& picture : std::as_const(Bitmaps)) {
        if (!picture.isNull()) {
            const QImage shown = ResizeBitmapToFit(picture, CellWidth, CellHeight);
            painter->drawImage(cell.left() + x + (CellWidth - shown.width()) / 2,
                               cell.top() + y + (CellHeight - shown.height()) / 2, shown);
        }
        if (cell.right() < x + 2 * CellWidth + kTextMargin + 2) {
            x = kTextMargin + 1;
            y += CellHeight + 2;
        } else {
            x += CellWidth + 2;
        }
    }
}

void TCardPhotoObject::DblClick(QTreeView*, const QPoint& point, const QRect& cell) {
    const int index = PhotoGridHit(point, cell, Columns, int(PhotoIds.size()), CellWidth, CellHeight);
    if (index >= 0)
        ShowGallery(PhotoIds.at(index));
}

bool TCardPhotoObject::SavePhoto(const QString& fileName, qint64 photoId) {
    TDM* dm = TDM::instance();
    return dm && Transaction && dm->SaveObjectPhotoToFile(*Transaction, fileName, photoId) && QFile::exists(fileName);
}

void TCardPhotoObject::ShowGallery(qint64 photoId) {
    if (gallery() && Transaction)
        gallery()(Owner, PhotoDataClass, *Transaction, photoId, ObjectId);
}

QString TCardPhotoObject::WriteHtml(const QString& folder) {
    QStringList tags;
    for (int n = 1; n <= PhotoIds.size(); ++n) {
        const QString name = PhotoKindCode(PhotoType) + QString::number(n) + QStringLiteral(".jpg");
        const QString file = folder + u'/' + name;
        if (!SavePhoto(file, PhotoIds.at(n - 1)))
            continue;
        QFile stored(file);
        QImage picture = stored.open(QIODevice::ReadOnly) ? PictureFromBytes(stored.readAll()) : QImage();
        stored.close();
        if (picture.isNull())
            continue;
        // The file holds the picture at its size on the page, so the document stays small.
        if (picture.width() > 500 || picture.height() > 350) {
            picture = ResizeBitmapToFit(picture, 500, 350);
            QFile resized(file);
            if (!resized.open(QIODevice::WriteOnly) || resized.write(PictureToJpeg(picture)) < 0)
                continue;
        }
        tags << QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">").arg(name).arg(picture.width()).arg(picture.height());
    }
    if (tags.isEmpty())
        return {};
    return QStringLiteral("<td colspan=2 align=\"center\">\r\n") + tags.join(QStringLiteral("<br>\r\n")) +
           QStringLiteral("\r\n</td>");
}
