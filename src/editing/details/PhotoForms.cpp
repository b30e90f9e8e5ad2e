/*
 * Two modal picture dialogs over an image file. TfmShowPhoto loads the file when it is first
 * shown, fits the window to the picture or shrinks it in proportion to the screen's work area,
 * centres it on the owner and closes on any click. TfmEditPhoto loads the picture when it is
 * built, turns the held image by quarter turns, redraws a scaled copy whenever the label changes
 * size, and only on "Сохранить" writes the image back to the same file as JPEG. ShowPhotoFile and
 * EditPhotoFile create each dialog on the stack and run it with exec.
 */
#include "editing/details/PhotoForms.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/Pictures.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

QRect WorkArea(QWidget* w) {
    QScreen* screen = w->screen();
    // Without a screen, a fixed 1024x768 area stands in so the sizing still has a bound.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// --- TfmShowPhoto -------------------------------------------------------------------------

TfmShowPhoto::TfmShowPhoto(QWidget* owner, const QString& fileName)
    : TParentedForm(owner), m_fileName(fileName) {
    setObjectName(QStringLiteral("fmShowPhoto"));
    setWindowTitle(QStringLiteral("Изображение"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    laLoading = new QLabel(QStringLiteral("Загрузка изображения..."), this);
    laLoading->setObjectName(QStringLiteral("laLoading"));
    laLoading->setAlignment(Qt::AlignCenter);
    imPhoto = new QLabel(this);
    imPhoto->setObjectName(QStringLiteral("imPhoto"));
    imPhoto->setScaledContents(true);
    imPhoto->setMinimumSize(1, 1);
    grid->addWidget(laLoading, 0, 0);
    grid->addWidget(imPhoto, 0, 0); // above the text, which shows until the picture is there
    setAutoFillBackground(true);
}

QSize TfmShowPhoto::ClientSizeFor(const QSize& picture, const QSize& workArea) {
    // A picture that fits in both directions keeps its own size; the picture is never enlarged.
    if (picture.width() <= workArea.width() && picture.height() <= workArea.height())
        return picture;
    const double a = double(workArea.width()) / picture.width();
    const double b = double(workArea.height()) / picture.height();
    // The smaller ratio decides. Example: a 4000x3000 picture on a 1920x1040 area gives a = 0.48
    // and b ≈ 0.347, so the height fills 1040 and the width becomes round(0.347 * 4000) = 1387.
    if (a >= b)
        return QSize(int(std::nearbyint(b * picture.width())), workArea.height());
    return QSize(workArea.width(), int(std::nearbyint(a * picture.height())));
}

void TfmShowPhoto::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // The load runs on the first show only, so showing the dialog again does not read the file
    // twice.
    if (m_loaded)
        return;
    m_loaded = true;
    const QImage picture = LoadPictureFile(m_fileName);
    // An unreadable file leaves the window showing the loading text.
    if (picture.isNull())
        return;
    const QRect work = WorkArea(this);
    const QSize size = ClientSizeFor(picture.size(), work.size());
    imPhoto->setPixmap(QPixmap::fromImage(picture));
    // The fixed size matches the ClientSizeFor result, and the scaled label stretches the pixmap
    // to fill it.
    setFixedSize(size);
    const QWidget* owner = parentWidget();
    QRect frame(QPoint(), size);
    // The window is centred on the owner's frame, or on the work area when there is no owner.
    frame.moveCenter(owner ? owner->frameGeometry().center() : work.center());
    move(frame.topLeft());
}

void TfmShowPhoto::mousePressEvent(QMouseEvent* event) {
    TParentedForm::mousePressEvent(event);
    // Any mouse click accepts the dialog and ends exec.
    accept();
}

void ShowPhotoFile(QWidget* owner, const QString& fileName) {
    TfmShowPhoto form(owner, fileName);
    form.exec();
}

// --- TfmEditPhoto -------------------------------------------------------------------------

TfmEditPhoto::TfmEditPhoto(QWidget* owner, const QString& fileName)
    : TParentedForm(owner), m_fileName(fileName), m_picture(LoadPictureFile(fileName)) {
    setObjectName(QStringLiteral("fmEditPhoto"));
    setWindowTitle(QStringLiteral("Редактирование изображения"));
    auto* layout = new QVBoxLayout(this);
    imPhoto = new QLabel(this);
    imPhoto->setObjectName(QStringLiteral("imPhoto"));
    imPhoto->setAlignment(Qt::AlignCenter);
    imPhoto->setMinimumSize(ScaleValue(200), ScaleValue(150));
    // Ignored lets the label shrink below its pixmap, so a large picture cannot push the window
    // wider than FitWindow set it.
    imPhoto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(imPhoto, 1);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setMinimumWidth(ScaleValue(90));
        buttons->addWidget(b);
        return b;
    };
    btRotateRight = button(QStringLiteral("Повернуть"), QStringLiteral("btRotateRight"));
    btRotateRight->setToolTip(QStringLiteral("По часовой стрелке"));
    btRotateRight->setIcon(QIcon::fromTheme(QStringLiteral("object-rotate-right")));
    btRotateLeft = button(QStringLiteral("Повернуть"), QStringLiteral("btRotateLeft"));
    btRotateLeft->setToolTip(QStringLiteral("Против часовой стрелки"));
    btRotateLeft->setIcon(QIcon::fromTheme(QStringLiteral("object-rotate-left")));
    buttons->addStretch(1);
    btOK = button(QStringLiteral("Сохранить"), QStringLiteral("btOK"));
    btCancel = button(QStringLiteral("Отмена"), QStringLiteral("btCancel"));
    btOK->setDefault(true);
    layout->addLayout(buttons);
    connect(btRotateRight, &QPushButton::clicked, this, [this] {
        // Each rotation changes the held image in place, and the label is redrawn at once.
        RotateBitmapRight(m_picture);
        ShowPicture();
    });
    connect(btRotateLeft, &QPushButton::clicked, this, [this] {
        RotateBitmapLeft(m_picture);
        ShowPicture();
    });
    connect(btOK, &QPushButton::clicked, this, [this] {
        try {
            // accept runs only after the write succeeded; a failure keeps the dialog open with an
            // error box, so the user can retry or cancel.
            SavePicture();
            accept();
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            ShowErrorMessage(this);
        }
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    FitWindow();
}

void TfmEditPhoto::FitWindow() {
    int width = 0, height = 0;
    // The view size comes from GetPhotoViewSize for DC_FLAT; the margins and the button row are
    // added around it.
    GetPhotoViewSize(DC_FLAT, width, height);
    const int buttonsHeight = btOK->sizeHint().height() + layout()->spacing();
    const QMargins m = layout()->contentsMargins();
    QSize wanted(width + m.left() + m.right(), height + m.top() + m.bottom() + buttonsHeight);
    const QRect work = WorkArea(this);
    // The window frame is the system's; the work area less a typical frame keeps it on screen.
    const QSize room = work.size() - QSize(16, 40);
    // Each dimension is capped separately at the room left on screen.
    resize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
}

void TfmEditPhoto::ShowPicture() {
    if (m_picture.isNull()) {
        imPhoto->clear();
        return;
    }
    const QSize area = imPhoto->size();
    // The copy is only ever scaled down, keeping the aspect ratio, to the label's current size; a
    // smaller picture shows at its own size.
    const QImage shown = m_picture.width() > area.width() || m_picture.height() > area.height()
                             ? m_picture.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : m_picture;
    imPhoto->setPixmap(QPixmap::fromImage(shown));
}

void TfmEditPhoto::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // The label has its real size only once shown or resized, so the scaled copy is rebuilt in
    // both events.
    ShowPicture();
}

void TfmEditPhoto::resizeEvent(QResizeEvent* event) {
    TParentedForm::resizeEvent(event);
    ShowPicture();
}

void TfmEditPhoto::SavePicture() {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old picture intact.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(
            QStringLiteral("Не удалось записать файл %1: %2").arg(m_fileName, file.errorString()));
    SaveBitmapToStream(m_picture, file, PictureFormatJpeg);
    if (!file.commit())
        throw Exception(
            QStringLiteral("Не удалось записать файл %1: %2").arg(m_fileName, file.errorString()));
}

bool EditPhotoFile(QWidget* owner, const QString& fileName) {
    TfmEditPhoto form(owner, fileName);
    // Accepted comes only from the OK handler after a successful save.
    return form.exec() == QDialog::Accepted;
}
