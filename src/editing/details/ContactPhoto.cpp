/*
 * Holds the one photo of a contact, or the logo of a company, in four renditions while an editor
 * runs, and writes it to OBJECT_PHOTO when the editor calls Save. Load reads only the stored view
 * rendition (index 1) and that row's id. SetFromFile builds all four renditions from a file, and
 * Clear empties them; both mark the photo changed. Show paints the view rendition centred on the
 * label. The event filter sends a double click on the label to Choose and a resize to Show. Save
 * replaces the stored row: it deletes the old row and inserts a new one in the editor's
 * transaction.
 */
#include "editing/details/ContactPhoto.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "firebird/Query.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>

TContactPhoto::TContactPhoto(QWidget* owner, qint64 recordId, ::DataClass dataClass, QLabel* image,
                             fb::Transaction& tr)
    : RecordId(recordId), m_owner(owner), m_dataClass(dataClass), m_image(image), m_tr(&tr),
      m_boxes(GetPhotoParams(dataClass)), m_menu(new QMenu(image)) {
    chooseFile = [](QWidget* o) {
        return QFileDialog::getOpenFileName(o, QStringLiteral("Загрузить изображение ..."), QString(),
                                            PictureFileFilter());
    };
    newId = [] {
        TDM* dm = TDM::instance();
        // Without a TDM instance the new id is 0, which Save rejects with EGenerateIdError.
        return dm ? dm->GenObjectSubDataId() : qint64(0);
    };
    m_add = m_menu->addAction(QStringLiteral("Добавить..."), this, [this] { Choose(); });
    m_delete = m_menu->addAction(QStringLiteral("Удалить"), this, [this] { Clear(); });
    m_add->setObjectName(QStringLiteral("miAddPhoto"));
    m_delete->setObjectName(QStringLiteral("miDeletePhoto"));
    // "Удалить" stays disabled until Show finds a view picture.
    m_delete->setEnabled(false);
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu pops up at the clicked point, mapped from label coordinates to global coordinates.
    connect(image, &QWidget::customContextMenuRequested, m_menu,
            [this](const QPoint& at) { m_menu->popup(m_image->mapToGlobal(at)); });
    image->installEventFilter(this);
}

TContactPhoto::~TContactPhoto() {
    // m_image becomes null once the label is destroyed, and the filter is then removed with it.
    if (m_image)
        m_image->removeEventFilter(this);
}

bool TContactPhoto::eventFilter(QObject* watched, QEvent* event) {
    // The type first: a label being destroyed still sends events but is no label any more.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_image)
        Choose();
    else if (event->type() == QEvent::Resize && watched == m_image)
        Show();
    // The filter never consumes an event: after reacting, it passes each one on.
    return QObject::eventFilter(watched, event);
}

void TContactPhoto::FreePictures() {
    for (QImage& p : m_pictures)
        p = QImage();
}

void TContactPhoto::Load() {
    HasError = false;
    Changed = false;
    FreePictures();
    // The pictures and the stored id are reset before reading. A failed read therefore leaves no
    // photo and no stored row id. Changed is false, so Save later writes nothing.
    m_storedId = 0;
    try {
        // The record id and the data class are formatted into the SQL as numbers. ROWS 1 TO 1
        // takes only the first matching row.
        fb::Query q(*m_tr, QStringLiteral("SELECT ID, PHOTO_VIEW FROM OBJECT_PHOTO WHERE (OBJECT_ID=%1) AND "
                                          "(PHOTO_TYPE=1) AND (DATA_CLASS=%2) ROWS 1 TO 1")
                               .arg(RecordId)
                               .arg(int(m_dataClass)));
        q.open();
        if (q.next()) {
            m_storedId = q.field(QStringLiteral("ID")).asInt64();
            m_pictures[1] = LoadBitmapFromQueryField(q, QStringLiteral("PHOTO_VIEW"));
        }
        q.close();
    } catch (const std::exception& e) {
        HasError = true;
        WriteErrorLog(e);
        // After a failure, Show is skipped, and the label keeps whatever it showed before.
        return;
    }
    Show();
}

void TContactPhoto::Choose() {
    const QString file = chooseFile ? chooseFile(m_owner) : QString();
    if (!file.isEmpty() && !SetFromFile(file))
        ShowErrorMessage(m_owner);
}

bool TContactPhoto::SetFromFile(const QString& fileName) {
    try {
        const QImage picture = LoadPictureFile(fileName);
        if (picture.isNull())
            throw Exception(QStringLiteral("Не удалось загрузить изображение из файла %1").arg(fileName));
        // The renditions are built in a local array first. If loading or resizing throws,
        // m_pictures stays as it was.
        QImage made[4];
        for (int i = 0; i < 4; ++i)
            made[i] = ResizeBitmapToFit(picture, m_boxes[size_t(i)].width, m_boxes[size_t(i)].height);
        for (int i = 0; i < 4; ++i)
            m_pictures[i] = std::move(made[i]);
    } catch (const std::exception& e) {
        HasError = true;
        WriteErrorLog(e);
        return false;
    }
    Show();
    // Changed is set only once all four renditions are in place.
    Changed = true;
    return true;
}

// Clear empties all renditions and marks the photo changed. Save then deletes the stored row and
// inserts nothing.
void TContactPhoto::Clear() {
    FreePictures();
    Show();
    Changed = true;
}

void TContactPhoto::Show() {
    if (!m_image)
        return;
    m_image->clear();
    const QImage& view = m_pictures[1];
    m_delete->setEnabled(!view.isNull());
    // A label with zero width or height gets nothing drawn.
    if (view.isNull() || m_image->width() <= 0 || m_image->height() <= 0)
        return;
    QImage canvas(m_image->size(), QImage::Format_RGB32);
    canvas.fill(m_image->palette().color(QPalette::Window));
    QPainter p(&canvas);
    // The view is centred. On a 200x150 label a 160x120 view is drawn at (20,15). A larger view
    // gets negative offsets and is cropped evenly on both sides.
    p.drawImage((canvas.width() - view.width()) / 2, (canvas.height() - view.height()) / 2, view);
    p.end();
    m_image->setPixmap(QPixmap::fromImage(canvas));
}

bool TContactPhoto::Save() {
    if (AgencyId == 0 || AgentId == 0)
        throw EInvalidData(QStringLiteral("TContactPhoto: не заполнены AgentId и AgencyId"));
    HasError = false;
    // An unchanged photo returns true without touching the database.
    if (!Changed)
        return true;
    try {
        // The stored id changes only when every statement went through: the editor rolls a
        // failed save back, and the old row is then still there.
        qint64 stored = m_storedId;
        if (stored != 0) {
            fb::Query q(*m_tr, QStringLiteral("DELETE FROM OBJECT_PHOTO WHERE ID=:ID"));
            q.setParam(QStringLiteral("ID"), stored);
            q.execute();
            // Each deleted row is recorded through AddDeleteData with the agency and agent.
            AddDeleteData(*m_tr, QStringLiteral("OBJECT_PHOTO"), QString::number(stored), AgencyId, AgentId,
                          false);
            stored = 0;
        }
        // A new row is inserted only when a view rendition exists. After Clear, Save only deletes.
        if (!m_pictures[1].isNull()) {
            const qint64 id = newId ? newId() : 0;
            // An id of 0 throws. The throw is caught below, so Save shows the error box and
            // returns false.
            if (id == 0)
                throw EGenerateIdError(QStringLiteral("Не удалось получить код изображения"));
            fb::Query q(
                *m_tr, QStringLiteral("INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, NPP, PHOTO_TYPE, "
                                      "PHOTO_LIST, PHOTO_THUMB, PHOTO_CARD, PHOTO_VIEW, EDIT_DT, "
                                      "LOCAL_CHANGE_TYPE) VALUES (:ID, %1, %2, 1, 1, :PHOTO_LIST, "
                                      ":PHOTO_THUMB, :PHOTO_CARD, :PHOTO_VIEW, :EDIT_DT, :LOCAL_CHANGE_TYPE)")
                           .arg(int(m_dataClass))
                           .arg(RecordId));
            q.setParam(QStringLiteral("ID"), id);
            q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
            // Each of the four renditions goes into the blob named in m_boxes at the same index,
            // as JPEG.
            for (int i = 0; i < 4; ++i)
                SaveBitmapToBlobParam(q, m_boxes[size_t(i)].name, m_pictures[i], PictureFormatJpeg);
            q.execute();
            stored = id;
        }
        m_storedId = stored;
    } catch (const std::exception& e) {
        HasError = true;
        WriteErrorLog(e);
    }
    if (HasError)
        ShowErrorMessage(m_image ? m_image->window() : m_owner);
    return !HasError;
}
