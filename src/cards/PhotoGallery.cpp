/*
 * A modal dialog that shows a record's photos one at a time on a black background, with arrow
 * buttons to step through them. On the first show, the window is fitted to the screen, open()
 * reads the ordered photo ids and picks the starting one, and showRow() loads that photo's bytes.
 * showPicture() fits the kept image to the label, and it runs again on each resize. Mode 1 reads
 * OWN_PHOTO by owner id; any other mode reads OBJECT_PHOTO by data class and object id, which a
 * list of photo types can narrow. The dialog works in the transaction it is given and holds the
 * bytes of only one photo at a time.
 */
#include "cards/PhotoGallery.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/Pictures.h"
#include "firebird/Query.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>

namespace {

// An arrow of the buttons: 30 by 150 pixels, pointing left or right.
QPixmap arrowPicture(bool right, const QColor& color) {
    // A chevron centred in the height: its points sit at y 45, 75 and 105 out of 150, spanning x 4
    // to 26.
    QPixmap picture(30, 150);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (right) {
        path.moveTo(4, 45);
        path.lineTo(26, 75);
        path.lineTo(4, 105);
    } else {
        path.moveTo(26, 45);
        path.lineTo(4, 75);
        path.lineTo(26, 105);
    }
    p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    return picture;
}

QToolButton* arrowButton(const QString& name, bool right, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    QIcon icon(arrowPicture(right, QColor(200, 200, 200)));
    // Dark on the black window: there is no photo that way.
    icon.addPixmap(arrowPicture(right, QColor(60, 60, 60)), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(30, 150));
    // A fixed width of 57 leaves room around the 30-pixel icon, while the height grows with the
    // window.
    button->setFixedWidth(57);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

} // namespace

TfmShowPhotoGallery::TfmShowPhotoGallery(QWidget* owner, DataClass dataClass, fb::Transaction& tr,
                                         qint64 photoId, qint64 objectId, int mode, const QString& photoTypes)
    : TParentedForm(owner), m_dataClass(dataClass), m_transaction(tr), m_startPhotoId(photoId),
      m_objectId(objectId), m_mode(mode), m_photoTypes(photoTypes) {
    setObjectName(QStringLiteral("fmShowPhotoGallery"));
    setWindowTitle(QStringLiteral("Галерея"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(250, 230);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    btPrior = arrowButton(QStringLiteral("btPrior"), false, this);
    btNext = arrowButton(QStringLiteral("btNext"), true, this);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    Image->setMinimumSize(1, 1);
    // The Ignored size policy keeps the pixmap's size from driving the layout, so a large photo
    // does not grow the window; showPicture scales each photo to whatever room the label gets.
    Image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(btPrior);
    layout->addWidget(Image, 1);
    layout->addWidget(btNext);

    connect(btPrior, &QToolButton::clicked, this, &TfmShowPhotoGallery::Prior);
    connect(btNext, &QToolButton::clicked, this, &TfmShowPhotoGallery::Next);
    // Both buttons stay off until showRow knows where the current photo sits; if open() fails,
    // they remain off.
    btPrior->setEnabled(false);
    btNext->setEnabled(false);

    int width = 0;
    int height = 0;
    GetPhotoViewSize(dataClass, width, height);
    // Uses the saved view size, but never goes below the minimum set above.
    resize(std::max(width, minimumWidth()), std::max(height, minimumHeight()));
}

void TfmShowPhotoGallery::open() {
    m_ids.clear();
    m_row = -1;
    QString sql;
    if (m_mode == 1) {
        sql = QStringLiteral("SELECT ID FROM OWN_PHOTO WHERE OWN_ID = :OBJECT_ID ORDER BY ID");
    } else {
        sql = QStringLiteral(
            "SELECT ID FROM OBJECT_PHOTO WHERE DATA_CLASS = :DATA_CLASS AND OBJECT_ID = :OBJECT_ID");
        if (!m_photoTypes.isEmpty()) {
            // Numbers only reach the statement.
            TIdList kinds(true);
            kinds.SetCommaText(m_photoTypes);
            // A list that parses to nothing adds a condition no row meets, so a filter that is
            // given but empty shows no photos rather than all of them.
            sql += kinds.isEmpty() ? QStringLiteral(" AND 1 = 0")
                                   : QStringLiteral(" AND PHOTO_TYPE IN (%1)").arg(kinds.GetCommaText());
        }
        sql += QStringLiteral(" ORDER BY PHOTO_TYPE, NPP");
    }
    fb::Query q(m_transaction, sql);
    if (m_mode != 1)
        q.setParam(QStringLiteral("DATA_CLASS"), int(m_dataClass));
    q.setParam(QStringLiteral("OBJECT_ID"), m_objectId);
    q.open();
    while (q.next())
        m_ids << q.field(0).asInt64();
    // Starts at the requested photo. indexOf gives -1 when that photo is absent, which max turns
    // into the first photo. Example: ids {5, 8, 9} with start 8 give row 1, and start 7 gives row
    // 0. With no photos, the row stays -1.
    m_row = m_ids.isEmpty() ? -1 : std::max(0, int(m_ids.indexOf(m_startPhotoId)));
}

void TfmShowPhotoGallery::showRow() {
    // Cleared first, so a failed load shows an empty label instead of the previous photo.
    m_picture = QImage();
    try {
        if (m_row >= 0) {
            const QString table = m_mode == 1 ? QStringLiteral("OWN_PHOTO") : QStringLiteral("OBJECT_PHOTO");
            fb::Query q(m_transaction, QStringLiteral("SELECT PHOTO_VIEW FROM %1 WHERE ID = :ID").arg(table));
            q.setParam(QStringLiteral("ID"), m_ids.at(m_row));
            q.open();
            if (q.next())
                m_picture = PictureFromBytes(q.field(0).asBytes());
        }
    } catch (const std::exception& e) {
        // A failed read is logged and reported, but the buttons and the title below are still
        // updated.
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
    showPicture();
    btPrior->setEnabled(RecNo() > 1);
    btNext->setEnabled(RecNo() < RecordCount());
    // With no photos, the title keeps its previous text.
    if (m_row >= 0)
        setWindowTitle(QStringLiteral("Изображение %1 из %2").arg(RecNo()).arg(RecordCount()));
}

void TfmShowPhotoGallery::showPicture() {
    // Shrunk in proportion only when it is larger than the place it has.
    const QSize room = Image->size();
    // When there is nothing to show, or the label has no area yet, the pixmap is cleared.
    if (m_picture.isNull() || room.isEmpty()) {
        Image->setPixmap(QPixmap());
        return;
    }
    // Scales a copy of the original in m_picture, so repeated resizes never compound the loss of
    // quality. A photo that fits is shown at its own size. Example: 1600x1200 in an 800x800 room
    // becomes 800x600.
    QImage shown = m_picture;
    if (shown.width() > room.width() || shown.height() > room.height())
        shown = shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Image->setPixmap(QPixmap::fromImage(shown));
}

void TfmShowPhotoGallery::Next() {
    // The bounds check makes extra clicks at the last photo do nothing.
    if (m_row + 1 < RecordCount()) {
        ++m_row;
        showRow();
    }
}

void TfmShowPhotoGallery::Prior() {
    if (m_row > 0) {
        --m_row;
        showRow();
    }
}

void TfmShowPhotoGallery::placeOnScreen() {
    QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame's thickness on each side, taken as the difference between the window's frame
    // rectangle and its client rectangle.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    // The largest client size that still fits the available area once the frame is added around
    // it.
    const QSize most(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    if (width() > most.width() || height() > most.height())
        resize(std::min(width(), most.width()), std::min(height(), most.height()));
    QPoint at = pos();
    // A window that sticks out on either side is moved to that edge of the area; a window already
    // inside keeps its place.
    if (frameGeometry().right() > area.right() || frameGeometry().left() < area.left())
        at.setX(area.left());
    if (frameGeometry().bottom() > area.bottom() || frameGeometry().top() < area.top())
        at.setY(area.top());
    move(at);
}

void TfmShowPhotoGallery::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Only the first show loads the photos; later shows of the same dialog keep the current photo.
    if (m_opened)
        return;
    m_opened = true;
    // The window is fitted before the first photo is drawn, so that photo is scaled to the final
    // size.
    placeOnScreen();
    try {
        open();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
        // Without ids there is no row to show, so showRow is skipped.
        return;
    }
    showRow();
}

void TfmShowPhotoGallery::resizeEvent(QResizeEvent* event) {
    TParentedForm::resizeEvent(event);
    // Rescales the current photo from the kept original to the label's new size.
    showPicture();
}

void ShowObjectPhotoGallery(QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId,
                            qint64 objectId, const QString& photoTypes) {
    // exec() blocks until the dialog closes; the dialog lives on the stack and is destroyed on
    // return.
    TfmShowPhotoGallery gallery(owner, dataClass, tr, photoId, objectId, 0, photoTypes);
    gallery.exec();
}

void ShowOwnPhotoGallery(QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId,
                         qint64 objectId) {
    TfmShowPhotoGallery gallery(owner, dataClass, tr, photoId, objectId, 1);
    gallery.exec();
}
