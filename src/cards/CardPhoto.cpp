/*
 * Draws, hit-tests and exports a card's thumbnail lines: a wrapping grid of one photo kind
 * (TCardPhotoObject) and a right-aligned strip beside a text (TCardPhotoWithTextObject). Each Load
 * reads ID and PHOTO_THUMB rows into the parallel PhotoIds and Bitmaps lists. The free layout
 * functions turn sizes into columns, heights and the index under a point, and Paint and DblClick
 * share them. Exports first save each full photo to a file: Word reads the file into a picture
 * run, and HTML keeps the file beside the page. A double click goes through openGallery, which
 * uses the viewer set by SetCardPhotoGallery or, by default, ShowObjectPhotoGallery.
 */
#include "cards/CardPhoto.h"

#include "cards/CardDocumentPdf.h"
#include "cards/CardDocumentWord.h"
#include "cards/PhotoGallery.h"
#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "firebird/Query.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>

namespace {

// A function-local static, built on first use and empty until SetCardPhotoGallery fills it; while
// it is empty, openGallery falls back to ShowObjectPhotoGallery.
TCardPhotoGallery& gallery() {
    static TCardPhotoGallery g;
    return g;
}

void openGallery(QWidget* owner, DataClass dataClass, fb::Transaction* tr, qint64 photoId, qint64 id,
                 const QString& photoTypes) {
    // With no transaction the call is dropped, since both viewers take a transaction reference.
    if (!tr)
        return;
    if (gallery())
        gallery()(owner, dataClass, *tr, photoId, id, photoTypes);
    else
        ShowObjectPhotoGallery(owner, dataClass, *tr, photoId, id, photoTypes);
}

// The pictures of the photos for a Word cell, each fitted into the box and followed by two
// blanks; a photo that cannot be read is left out. Each goes through a file of its own.
std::vector<docx::TRun> wordPictures(const QList<qint64>& ids, int maxWidth, int maxHeight,
                                     const std::function<bool(const QString&, qint64)>& savePhoto) {
    std::vector<docx::TRun> runs;
    // The files live only as long as this folder: QTemporaryDir removes it and its contents when
    // the function returns. A folder that cannot be made aborts the whole export with an
    // exception, unlike a single unreadable photo.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw EInvalidOperation(QStringLiteral("No folder for the pictures: ") + folder.errorString());
    for (qsizetype n = 0; n < ids.size(); ++n) {
        // Names count from 1 by position in ids, so a skipped photo does not shift the names of
        // the ones after it.
        const QString file = folder.filePath(QStringLiteral("photo%1.jpg").arg(n + 1));
        if (!savePhoto(file, ids.at(n)))
            continue;
        QFile stored(file);
        docx::TRun picture;
        // Picture fits the bytes into maxWidth by maxHeight. A file that cannot be opened or
        // decoded is skipped without its blank, so the result holds only picture-and-blank pairs.
        if (!stored.open(QIODevice::ReadOnly) || !TCardWordWriter::Picture(stored.readAll(), maxWidth, maxHeight, picture))
            continue;
        runs.push_back(picture);
        runs.push_back(docx::TRun{QStringLiteral("  "), {}, {}});
    }
    return runs;
}

// Each readable photo as a file in the folder ("photo1.jpg", ...) at most the box on the page:
// the tags of the pictures.
QStringList htmlPictures(const QList<qint64>& ids, int photoType, const QString& folder, int maxWidth, int maxHeight,
                         const QString& extra, const std::function<bool(const QString&, qint64)>& savePhoto) {
    QStringList tags;
    // n counts from 1 for the file name, and ids.at(n - 1) is the photo. A failed save leaves a
    // gap in the numbering: with the second photo missing, the files end in 1.jpg and 3.jpg.
    for (int n = 1; n <= ids.size(); ++n) {
        // The prefix comes from PhotoKindCode, so pictures of different kinds written to one
        // folder get different names.
        const QString name = PhotoKindCode(photoType) + QString::number(n) + QStringLiteral(".jpg");
        const QString file = folder + u'/' + name;
        if (!savePhoto(file, ids.at(n - 1)))
            continue;
        QFile stored(file);
        QImage picture = stored.open(QIODevice::ReadOnly) ? PictureFromBytes(stored.readAll()) : QImage();
        stored.close();
        if (picture.isNull())
            continue;
        // The file holds the picture at its size on the page, so the document stays small.
        if (picture.width() > maxWidth || picture.height() > maxHeight) {
            // Only a picture larger than the box is rewritten; a smaller one keeps the saved file.
            // If the rewrite cannot be opened or written, that photo gets no tag.
            picture = ResizeBitmapToFit(picture, maxWidth, maxHeight);
            QFile resized(file);
            if (!resized.open(QIODevice::WriteOnly) || resized.write(PictureToJpeg(picture)) < 0)
                continue;
        }
        // The tag gives the size of the picture as stored, after any fitting, and extra goes
        // inside the tag, such as an align attribute.
        tags << QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\"%4>")
                    .arg(name)
                    .arg(picture.width())
                    .arg(picture.height())
                    .arg(extra);
    }
    return tags;
}

bool saveObjectPhoto(fb::Transaction* tr, const QString& fileName, qint64 photoId) {
    TDM* dm = TDM::instance();
    // False if there is no data module or no transaction, if the save fails, or if it reports
    // success but left no file. A true result therefore means the file exists and can be read.
    return dm && tr && dm->SaveObjectPhotoToFile(*tr, fileName, photoId) && QFile::exists(fileName);
}

// The thumbnails of the query's rows (ID, PHOTO_THUMB); a null picture for one that cannot be read.
void loadThumbnails(fb::Query& q, QList<qint64>& ids, QList<QImage>& bitmaps) {
    // Appends rather than replaces, keeping ids and bitmaps index for index, so callers clear both
    // first. Rows read before an exception stay in both lists.
    q.open();
    while (q.next()) {
        ids << q.field(QStringLiteral("ID")).asInt64();
        bitmaps << PictureFromBytes(q.field(QStringLiteral("PHOTO_THUMB")).asBytes());
    }
}

} // namespace

int PhotoGridColumns(int treeWidth, int textMargin, int cellWidth) {
    // Each cell takes its width plus a 2-pixel gap, and the result is at least one column even for
    // a zero or negative width. Example: width 300, margin 4 and cell 67 give (300 - 8) / 69 = 4
    // columns.
    return std::max(1, (treeWidth - 2 * textMargin) / (cellWidth + 2));
}

int PhotoGridHeight(int count, int columns, int cellHeight) {
    // Rows round up, and each row is the cell height plus a 2-pixel gap, with 2 more at the
    // bottom. Example: 5 photos in 4 columns with cells 50 high give 2 rows and 2 * 52 + 2 = 106;
    // no photos give 2. columns must be positive, which PhotoGridColumns ensures.
    const int rows = (count + columns - 1) / columns;
    return rows * (cellHeight + 2) + 2;
}

int PhotoGridHit(const QPoint& point, const QRect& cell, int columns, int count, int cellWidth, int cellHeight) {
    // The offsets skip the cell's 1-pixel border; a point in a gap counts toward the cell before
    // it.
    const int dx = point.x() - cell.left() - 1;
    const int dy = point.y() - cell.top() - 1;
    if (dx < 0 || dy < 0)
        return -1;
    const int column = dx / (cellWidth + 2);
    const int index = column + (dy / (cellHeight + 2)) * columns;
    // The column test rejects points right of the last column, and the count test rejects the
    // empty places of the last row. Example: dx 149 and dy 59, with cells 67 by 50 in 4 columns,
    // give column 2, row 1 and index 6, which becomes -1 when there are only 5 photos.
    return column < columns && index < count ? index : -1;
}

int PhotoStripWidth(int count, int cellWidth) {
    // There is no gap after the last cell: 3 cells of 67 give 3 * 69 - 2 = 205. No photos give -2,
    // which textWidth turns back into the full width.
    return count * (cellWidth + 2) - 2;
}

int PhotoStripHeight(int textHeight, int cellHeight) {
    // Tall enough for one bordered thumbnail row or for the text, whichever is greater.
    return std::max(cellHeight + 4, textHeight + 2);
}

int PhotoStripHit(const QPoint& point, const QRect& cell, int count, int cellWidth, int cellHeight) {
    const int right = cell.x() + cell.width();
    // b is the distance from the strip's left edge, where the strip is count cells ending at the
    // cell's right. Example: for a cell from x 0 to 500 and 3 cells of 67, the strip starts at
    // 293, so x 300 gives b 7 and column 0, and x 290 gives -1.
    const int b = point.x() + (cellWidth + 2) * count - right;
    const int dy = point.y() - cell.top() - 1;
    if (b < 0 || dy < 0)
        return -1;
    const int column = b / (cellWidth + 2);
    // The strip has one row, so any point below it gives an index of at least count, and so -1.
    const int index = column + (dy / (cellHeight + 2)) * count;
    return column < count && index < count ? index : -1;
}

void SetCardPhotoGallery(TCardPhotoGallery g) {
    // An empty function restores the default viewer.
    gallery() = std::move(g);
}

void OpenCardPhotoGallery(QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId, qint64 id,
                          const QString& photoTypes) {
    openGallery(owner, dataClass, &tr, photoId, id, photoTypes);
}

TCardPhotoObject::TCardPhotoObject(QWidget* owner, int photoType, qint64 objectId, ::DataClass dataClass,
                                   fb::Transaction* tr)
    : Transaction(tr), PhotoType(photoType), PhotoDataClass(dataClass), Owner(owner),
      PhotoTypes(QString::number(photoType)) {
    // DataClass and ObjectId belong to the base item and are set here; PhotoTypes starts as this
    // line's own kind.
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
        loadThumbnails(q, PhotoIds, Bitmaps);
    } catch (const std::exception& e) {
        // A failed query is logged and flagged instead of thrown, so the card still opens. The
        // line is empty unless some rows were read before the failure.
        LoadError = true;
        WriteErrorLog(e);
    }
    IsEmpty = PhotoIds.isEmpty();
}

int TCardPhotoObject::MeasureHeight(QTreeView* tree, const QStyleOptionViewItem&, const QModelIndex&) {
    // Columns is stored for DblClick, so hit tests use the layout of the last measure. With no
    // tree the width is 0, giving one column.
    Columns = PhotoGridColumns(tree ? tree->viewport()->width() : 0, kCardTextMargin, CellWidth);
    return PhotoGridHeight(int(Bitmaps.size()), Columns, CellHeight);
}

void TCardPhotoObject::Paint(QTreeView*, QPainter* painter, const QRect& cell, int, const QModelIndex&) {
    int x = kCardTextMargin + 1;
    int y = 2;
    for (const QImage& picture : std::as_const(Bitmaps)) {
        if (!picture.isNull()) {
            // Thumbnails are scaled at every paint and centred in their cell. A null picture
            // leaves its cell empty but still takes its place, so positions stay in step with
            // PhotoIds.
            const QImage shown = ResizeBitmapToFit(picture, CellWidth, CellHeight);
            painter->drawImage(cell.left() + x + (CellWidth - shown.width()) / 2,
                               cell.top() + y + (CellHeight - shown.height()) / 2, shown);
        }
        // Moves to the next row when one more cell would pass the cell's right edge.
        if (cell.right() < x + 2 * CellWidth + kCardTextMargin + 2) {
            x = kCardTextMargin + 1;
            y += CellHeight + 2;
        } else {
            x += CellWidth + 2;
        }
    }
}

void TCardPhotoObject::DblClick(QTreeView*, const QPoint& point, const QRect& cell) {
    // Relies on the Columns that MeasureHeight last set.
    const int index = PhotoGridHit(point, cell, Columns, int(PhotoIds.size()), CellWidth, CellHeight);
    if (index >= 0)
        ShowGallery(PhotoIds.at(index));
}

bool TCardPhotoObject::SavePhoto(const QString& fileName, qint64 photoId) {
    return saveObjectPhoto(Transaction, fileName, photoId);
}

void TCardPhotoObject::ShowGallery(qint64 photoId) {
    openGallery(Owner, PhotoDataClass, Transaction, photoId, ObjectId, PhotoTypes);
}

void TCardPhotoObject::WriteWord(TCardWordWriter& writer) {
    // With no photos nothing is added to the document, not even an empty table.
    if (PhotoIds.isEmpty())
        return;
    // SavePhoto is virtual, so a subclass's storage is used for the export too.
    docx::TParagraph pictures{wordPictures(PhotoIds, 500, 400,
                                           [this](const QString& file, qint64 id) { return SavePhoto(file, id); })};
    docx::TTable table;
    table.ColumnWidths = TCardWordWriter::ColumnWidths(1);
    table.Rows.push_back(docx::TRow{{docx::TCell{{std::move(pictures)}, 1}}});
    writer.AddTable(std::move(table));
}

QString TCardPhotoObject::WriteHtml(const QString& folder) {
    const QStringList tags = htmlPictures(PhotoIds, PhotoType, folder, 500, 350, QString(),
                                          [this](const QString& file, qint64 id) { return SavePhoto(file, id); });
    // Empty when no photo could be saved, so the line is left out of the page.
    if (tags.isEmpty())
        return {};
    return QStringLiteral("<td colspan=2 align=\"center\">\r\n") + tags.join(QStringLiteral("<br>\r\n")) +
           QStringLiteral("\r\n</td>");
}

// --- TCardPhotoWithTextObject -------------------------------------------------------------

TCardPhotoWithTextObject::TCardPhotoWithTextObject(QWidget* owner, bool textLeft, int maxPhotos, int photoType,
                                                   qint64 objectId, ::DataClass dataClass, fb::Transaction* tr)
    : Transaction(tr), Owner(owner), PhotoType(photoType), MaxPhotos(maxPhotos), TextLeft(textLeft),
      PhotoTypes(QString::number(photoType)) {
    DataClass = dataClass;
    ObjectId = objectId;
    // The thumbnail size is the third photo parameter of the data class. If its width or height is
    // not positive, the 67 by 50 defaults stay.
    const TPhotoParam thumb = GetPhotoParams(dataClass)[2];
    if (thumb.width > 0 && thumb.height > 0) {
        CellWidth = thumb.width;
        CellHeight = thumb.height;
    }
}

void TCardPhotoWithTextObject::Load() {
    Bitmaps.clear();
    PhotoIds.clear();
    LoadError = false;
    try {
        fb::Query q(*Transaction, QStringLiteral("SELECT ID, PHOTO_THUMB FROM OBJECT_PHOTO WHERE DATA_CLASS = :DATA_CLASS "
                                                 "AND OBJECT_ID = :OBJECT_ID AND PHOTO_TYPE = :PHOTO_TYPE ORDER BY NPP "
                                                 "ROWS 1 TO %1")
                                      .arg(std::max(0, MaxPhotos)));
        q.setParam(QStringLiteral("DATA_CLASS"), int(DataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), ObjectId);
        q.setParam(QStringLiteral("PHOTO_TYPE"), PhotoType);
        loadThumbnails(q, PhotoIds, Bitmaps);
    } catch (const std::exception& e) {
        LoadError = true;
        WriteErrorLog(e);
    }
    // Set after the load, so MeasureHeight, Paint and textWidth use the number of thumbnails
    // actually read.
    StripWidth = PhotoStripWidth(int(PhotoIds.size()), CellWidth);
    // Text, not the blank shown for none: a line without photos and text is left out.
    IsEmpty = PhotoIds.isEmpty() && Text.trimmed().isEmpty();
}

int TCardPhotoWithTextObject::textWidth(int width) const {
    // The text gets what the strip and a 2-pixel gap leave, and at least 1.
    return std::max(1, width - StripWidth - 2);
}

int TCardPhotoWithTextObject::MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex&) {
    // The text wraps within this width, and the tall rectangle leaves its height unbounded.
    const int width = textWidth((tree ? tree->viewport()->width() : 0) - 2 * kCardTextMargin);
    const int textHeight = QFontMetrics(option.font)
                               .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, DisplayText())
                               .height();
    return PhotoStripHeight(textHeight, CellHeight);
}

void TCardPhotoWithTextObject::Paint(QTreeView* tree, QPainter* painter, const QRect& cell, int, const QModelIndex&) {
    if (tree)
        painter->setPen(tree->palette().color(QPalette::Text));
    const QRect text(cell.left() + kCardTextMargin, cell.top() + 1, textWidth(cell.width() - kCardTextMargin), cell.height() - 1);
    painter->drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, DisplayText());
    const int count = int(Bitmaps.size());
    // The strip starts where its last cell will end at the cell's right edge, the same place
    // PhotoStripHit assumes.
    int x = cell.x() + cell.width() - (CellWidth + 2) * count;
    for (const QImage& picture : std::as_const(Bitmaps)) {
        if (!picture.isNull()) {
            const QImage shown = ResizeBitmapToFit(picture, CellWidth, CellHeight);
            painter->drawImage(x + (CellWidth - shown.width()) / 2, cell.top() + 2 + (CellHeight - shown.height()) / 2,
                               shown);
        }
        x += CellWidth + 2;
    }
}

void TCardPhotoWithTextObject::DblClick(QTreeView*, const QPoint& point, const QRect& cell) {
    const int index = PhotoStripHit(point, cell, int(PhotoIds.size()), CellWidth, CellHeight);
    // Opens the viewer directly with this line's DataClass, not through a virtual method.
    if (index >= 0)
        openGallery(Owner, DataClass, Transaction, PhotoIds.at(index), ObjectId, PhotoTypes);
}

void TCardPhotoWithTextObject::WriteWord(TCardWordWriter& writer) {
    const docx::TCell text = TCardWordWriter::Cell(WordRecordText(DisplayText()));
    docx::TCell pictures;
    if (!PhotoIds.isEmpty())
        pictures.Paragraphs.push_back(docx::TParagraph{
            wordPictures(PhotoIds, 150, 113,
                         [this](const QString& file, qint64 id) { return saveObjectPhoto(Transaction, file, id); })});
    docx::TTable table;
    table.ColumnWidths = TCardWordWriter::ColumnWidths(2);
    if (TextLeft) {
        table.Rows.push_back(docx::TRow{{text, pictures}});
    } else {
        // Both in the value column, under each other; the empty first cells merge the rows.
        table.Rows.push_back(docx::TRow{{docx::TCell{}, text}});
        // Only a line with photos gets a second row. If none of its photos could be saved, that
        // cell holds an empty paragraph.
        if (!PhotoIds.isEmpty())
            table.Rows.push_back(docx::TRow{{docx::TCell{}, pictures}});
    }
    writer.AddTable(std::move(table));
}

QString TCardPhotoWithTextObject::WriteHtml(const QString& folder) {
    const QString text = TCardDocumentPdf::HtmlLineBreaks(DisplayText().toHtmlEscaped());
    const QStringList tags =
        htmlPictures(PhotoIds, PhotoType, folder, 150, 113,
                     QStringLiteral(" align=\"%1\"").arg(TextLeft ? QStringLiteral("right") : QStringLiteral("left")),
                     [this](const QString& file, qint64 id) { return saveObjectPhoto(Transaction, file, id); });
    const QString pictures = tags.join(u' ');
    const bool hasText = !DisplayText().trimmed().isEmpty();
    QString content;
    // When both are present they go in a two-cell table, text first when TextLeft; otherwise the
    // content is whichever one exists.
    if (hasText && !pictures.isEmpty())
        content = QStringLiteral("<table width=\"100%\"><tr>\r\n<td>%1</td>\r\n<td>%2</td>\r\n</tr></table>")
                      .arg(TextLeft ? text : pictures, TextLeft ? pictures : text);
    else
        content = hasText ? text : pictures;
    // With neither text nor pictures the result is empty, so the line is left out.
    if (content.isEmpty())
        return {};
    return QStringLiteral("<td colspan=2>\r\n") + content + QStringLiteral("\r\n</td>");
}
