/*
 * Edits a record's image rows in the database as the user adds, replaces, deletes and reorders
 * pictures in a grid. Each write calls BeforeWrite, runs one statement built by a Build*Sql helper
 * in Transaction(), and then updates the thumbnail list to match the rows. If the statement fails,
 * the thumbnail change is undone. Errors set HasError and are logged through Failed, and each user
 * action shows at most one error box, at its end. An optional mirror grid draws the images by
 * column and opens an image on double click. Dragging a cell inside the main grid moves its image.
 */
#include "editing/details/DBImageList.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "editing/details/PhotoForms.h"
#include "firebird/Query.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryFile>

namespace {

// How many of the first images the edit window's strip shows.
constexpr int MirroredImages = 3;
// The drag payload is empty. Only the presence of this type marks a drag that the grid itself
// started.
const QString DragMime = QStringLiteral("application/x-dorvanta-image-cell");

} // namespace

TDBImageList::TDBImageList(QWidget* owner, int maxCount, TDrawGrid* grid, fb::Transaction& tr)
    : TDBImageViewList(owner, grid, tr), MaxCount(maxCount) {
    chooseFiles = [](QWidget* o) {
        return QFileDialog::getOpenFileNames(o, QStringLiteral("Загрузить изображения ..."), QString(),
                                             PictureFileFilter(), nullptr, QFileDialog::DontResolveSymlinks);
    };
    editPhotoFile = [](QWidget* o, const QString& file) { return EditPhotoFile(o, file); };
    // The main grid's viewport accepts drops, so the event filter receives the drag events of
    // in-grid moves.
    grid->viewport()->setAcceptDrops(true);
}

TDBImageList::~TDBImageList() {
    // The mirror grid may outlive this list, so its draw callback is cleared and no longer calls
    // into the list.
    if (m_mirror)
        m_mirror->OnDrawCell = nullptr;
}

void TDBImageList::Failed(const std::exception& e) {
    HasError = true;
    WriteErrorLog(e);
}

// This warns on every call that finds the list full. With MaxCount 10 and 10 images, it shows the
// message and returns true.
bool TDBImageList::IsLimitReached() {
    if (Count() < MaxCount)
        return false;
    ShowSystemMessageBox(
        Owner(),
        QStringLiteral("Количество прикрепляемых изображений ограничено. Можно добавить только ") +
            QString::number(MaxCount) + QStringLiteral(" шт."),
        QStringLiteral("Внимание"), MsgIcon::Warning);
    return true;
}

void TDBImageList::AddImages() {
    // HasError is reset once per action, so one error box follows all the chosen files.
    HasError = false;
    if (IsLimitReached())
        return;
    const QStringList files = chooseFiles ? chooseFiles(Owner()) : QStringList();
    if (!files.isEmpty())
        AddFiles(files);
    if (HasError)
        ShowErrorMessage(Owner());
}

void TDBImageList::AddFiles(const QStringList& files) {
    // Files are processed one by one. The loop stops when the limit is reached or when no id can
    // be got. A file that is no picture is named in failures and skipped. For example, with
    // MaxCount 5, 4 images and 3 files chosen, the first file is added and the second stops the
    // loop with the warning.
    const int before = Count();
    QString failures;
    try {
        BeforeWrite();
        for (const QString& file : files) {
            if (IsLimitReached())
                break;
            const qint64 id = NewId();
            if (id == 0) {
                HasError = true;
                break;
            }
            const QImage picture = LoadPictureFile(file);
            if (picture.isNull()) {
                failures += QFileInfo(file).fileName() + QStringLiteral("\r\n");
                continue;
            }
            fb::Query q(Transaction());
            BuildInsertSql(q);
            q.setParam(QStringLiteral("ID"), id);
            // NPP is the new 1-based position at the end. With 2 images, the row gets NPP 3,
            // because the thumbnail is only appended inside WriteRenditions, after this line.
            q.setParam(QStringLiteral("NPP"), Count() + 1);
            q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            WriteRenditions(picture, q, -1, true, id);
            try {
                q.execute();
            } catch (...) {
                RemoveImage(Count() - 1); // the thumbnail of a row that was not stored
                throw;
            }
            q.close();
            AfterInsert(id);
        }
    } catch (const std::exception& e) {
        Failed(e);
    }
    if (!failures.isEmpty())
        ShowSystemMessageBox(
            Owner(), QStringLiteral("Не удалось загрузить изображения из следующих файлов: \r\n") + failures,
            QStringLiteral("Ошибка"), MsgIcon::Error);
    // The cursor and mirror are updated only when something was added. The mirror is repainted
    // when the last new image is among the first three. Modified is set only when the whole action
    // had no error.
    if (Count() > before) {
        UpdateLayout();
        int row = 0, column = 0;
        IndexToCell(Count() - 1, row, column);
        Grid()->SetCurrentCell(row, column);
        if (Count() <= MirroredImages)
            RepaintMirror(0);
        if (!HasError)
            Modified = true;
    }
}

void TDBImageList::WriteRenditions(const QImage& picture, fb::Query& query, int index, bool watermark,
                                   qint64 id) {
    const TAgencySettings& agency = AgencySettings();
    QImage source = picture;
    QImage thumbnail;
    // Each rendition is resized from source in the order of Fields. At field 1 the watermark is
    // applied, and source becomes the marked picture, so later fields are made from it while field
    // 0 stays unmarked. Field 2's rendition also becomes the thumbnail.
    for (int i = 0; i < Fields.Count(); ++i) {
        const TImageField& field = Fields[i];
        QImage rendition = ResizeBitmapToFit(source, field.MaxWidth, field.MaxHeight);
        if (i == 1 && watermark && agency.UseWatermark && !agency.Watermark.isNull()) {
            rendition = ApplyWatermark(rendition, agency.Watermark, agency.WatermarkOpacity,
                                       agency.WatermarkHorizontalAlign, agency.WatermarkVerticalAlign, 10,
                                       agency.WatermarkTransparentBackground);
            source = rendition; // the smaller renditions show the mark too
        }
        SaveBitmapToBlobParam(query, field.FieldName, rendition, PictureFormatJpeg);
        if (i == 2)
            thumbnail = std::move(rendition);
    }
    // A negative index appends the thumbnail; any other index inserts it there.
    if (index < 0)
        AddImage(std::move(thumbnail), id);
    else
        InsertImage(index, std::move(thumbnail), id);
}

void TDBImageList::EditImage(int row, int column) {
    HasError = false;
    const int index = CellToIndex(row, column);
    if (index < 0)
        return;
    try {
        BeforeWrite();
        // The temporary file is removed when the block is left.
        QTemporaryFile file;
        const qint64 oldId = Items(index).Id;
        // If writing the view fails, no editor is set, or the editor declines, the action ends.
        // Nothing is changed, and no error box is shown.
        if (!WriteViewToFile(oldId, file) || !editPhotoFile || !editPhotoFile(Owner(), file.fileName()))
            return;
        const QImage picture = LoadPictureFile(file.fileName());
        if (picture.isNull())
            throw Exception(QStringLiteral("Не удалось загрузить изменённое изображение"));
        const qint64 newId = NewId();
        if (newId == 0) {
            HasError = true;
        } else {
            fb::Query q(Transaction());
            // The update replaces the old row with a new id. The old id is then logged as deleted.
            BuildUpdateSql(q);
            q.setParam(QStringLiteral("OLD_ID"), oldId);
            q.setParam(QStringLiteral("NEW_ID"), newId);
            q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            const QImage oldThumbnail = Items(index).Bitmap;
            // The old thumbnail is taken out so that WriteRenditions can insert the new one at the
            // same index.
            RemoveImage(index);
            try {
                WriteRenditions(picture, q, index, false, newId);
                q.execute();
            } catch (...) {
                // The new thumbnail is removed only if WriteRenditions got as far as inserting it.
                if (index < Count() && Items(index).Id == newId)
                    RemoveImage(index);
                InsertImage(index, oldThumbnail, oldId); // the row is as it was
                throw;
            }
            q.close();
            LogDeletion(oldId);
            AfterInsert(newId);
            UpdateLayout();
            if (index < MirroredImages)
                RepaintMirror(index);
            Modified = true;
        }
    } catch (const std::exception& e) {
        Failed(e);
    }
    if (HasError)
        ShowErrorMessage(Owner());
}

void TDBImageList::DeleteImage(int row, int column) {
    HasError = false;
    const int index = CellToIndex(row, column);
    if (index < 0)
        return;
    // Any answer other than Yes leaves the image in place.
    if (ShowSystemMessageBox(Owner(), QStringLiteral("Удалить изображение?"), QStringLiteral("Удалить?"),
                             MsgIcon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        BeforeWrite();
        const qint64 id = Items(index).Id;
        fb::Query q(Transaction());
        BuildDeleteSql(q);
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        q.close();
        LogDeletion(id);
        // The thumbnail is removed only after the row was deleted and the deletion was logged.
        RemoveImage(index);
        UpdateLayout();
        if (index < MirroredImages)
            RepaintMirror(index);
        Modified = true;
    } catch (const std::exception& e) {
        Failed(e);
    }
    if (HasError)
        ShowErrorMessage(Owner());
}

void TDBImageList::MoveImage(int sourceRow, int sourceColumn, int targetRow, int targetColumn) {
    HasError = false;
    const int from = CellToIndex(sourceRow, sourceColumn);
    const int to = CellToIndex(targetRow, targetColumn);
    if (from < 0 || to < 0)
        return;
    try {
        BeforeWrite();
        fb::Query q(Transaction());
        BuildMoveSql(q);
        // Grid indexes are 0-based and NPP is 1-based. Moving from index 0 to index 2 sends S_NPP
        // 1 and D_NPP 3.
        q.setParam(QStringLiteral("S_NPP"), from + 1);
        q.setParam(QStringLiteral("D_NPP"), to + 1);
        q.execute();
        q.close();
        MoveItem(from, to);
        UpdateLayout();
        // The mirror is repainted when either end of the move lies among the first three images.
        if (from < MirroredImages || to < MirroredImages)
            RepaintMirror(0);
        Modified = true;
    } catch (const std::exception& e) {
        Failed(e);
    }
    if (HasError)
        ShowErrorMessage(Owner());
}

void TDBImageList::SetMirrorGrid(TDrawGrid* grid) {
    // The old mirror is detached first. Passing null leaves no mirror.
    if (m_mirror) {
        m_mirror->OnDrawCell = nullptr;
        m_mirror->viewport()->removeEventFilter(this);
    }
    m_mirror = grid;
    m_mirrorViewport = grid ? grid->viewport() : nullptr;
    if (!grid)
        return;
    grid->OnDrawCell = [this, grid](QPainter& p, int, int column, const QRect& cell, bool) {
        p.fillRect(cell, grid->palette().color(QPalette::Base));
        // The mirror draws by column only, so its column n shows image index n of row 0's layout
        // as DrawImage sees it.
        DrawImage(p, cell, column);
    };
    grid->viewport()->installEventFilter(this);
}

void TDBImageList::RepaintMirror(int) {
    // The index is ignored; the whole mirror viewport is repainted.
    if (m_mirror)
        m_mirror->viewport()->update();
}

bool TDBImageList::GridDragOver(QObject* source, const QPoint& point) const {
    if (source != Grid() && source != Grid()->viewport())
        return false;
    int row = -1, column = -1;
    if (!Grid()->CellAt(point, row, column))
        return false;
    // The move takes the grid's current cell as its source. The target must be an image cell other
    // than that current cell.
    return CellToIndex(row, column) >= 0 && !(row == Grid()->Row() && column == Grid()->Col());
}

void TDBImageList::GridDragDrop(const QPoint& point) {
    int row = -1, column = -1;
    // The image in the current cell is moved to the cell under the drop point.
    if (Grid()->CellAt(point, row, column))
        MoveImage(Grid()->Row(), Grid()->Col(), row, column);
}

bool TDBImageList::eventFilter(QObject* watched, QEvent* event) {
    if (m_mirrorViewport && watched == m_mirrorViewport) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const int index = CellToIndex(m_mirror->Row(), m_mirror->Col());
            if (index >= 0)
                ShowImage(index);
        }
        // Returning false lets the mirror handle its own double clicks and other events as well.
        return false;
    }
    if (GridViewport() && watched == GridViewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            m_pressed = false;
            // While m_doubleClick is set, a press only clears it and starts no drag.
            if (m_doubleClick) {
                m_doubleClick = false;
                break;
            }
            int row = -1, column = -1;
            // A drag can start only from a left press on a cell that holds an image.
            if (e->button() == Qt::LeftButton && Grid()->CellAt(e->position().toPoint(), row, column) &&
                CellToIndex(row, column) >= 0) {
                m_pressed = true;
                m_pressPoint = e->position().toPoint();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            // The drag starts once the mouse has moved the start distance, measured as Manhattan
            // length. With a distance of 10, a move of (6,5) gives 11 and starts the drag.
            if (!m_pressed || !(e->buttons() & Qt::LeftButton) ||
                (e->position().toPoint() - m_pressPoint).manhattanLength() <
                    QApplication::startDragDistance())
                break;
            m_pressed = false;
            auto* drag = new QDrag(Grid()->viewport());
            auto* data = new QMimeData;
            data->setData(DragMime, QByteArray());
            drag->setMimeData(data);
            // exec runs the drag until it ends, and the drop is handled in the Drop case below.
            // Returning true keeps the move from the base filter.
            drag->exec(Qt::MoveAction);
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData()->hasFormat(DragMime) && GridDragOver(e->source(), e->position().toPoint()))
                e->acceptProposedAction();
            else
                e->ignore();
            if (event->type() == QEvent::DragEnter && e->mimeData()->hasFormat(DragMime))
                e->accept(); // entering is fine; each move decides
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // The target is checked again on drop, because the last DragMove may have been over
            // another cell.
            if (e->mimeData()->hasFormat(DragMime) && GridDragOver(e->source(), e->position().toPoint())) {
                e->acceptProposedAction();
                GridDragDrop(e->position().toPoint());
            }
            return true;
        }
        default:
            break;
        }
    }
    // Events of other widgets, and events the cases above did not consume, go to the base filter.
    return TDBImageViewList::eventFilter(watched, event);
}
