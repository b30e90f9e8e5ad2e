#include "core/data/Pictures.h"

#include <QBuffer>

#include <algorithm>

QImage ResizeBitmapToFit(const QImage& picture, int maxWidth, int maxHeight) {
    if (picture.isNull() || (picture.width() <= maxWidth && picture.height() <= maxHeight))
        return picture.copy();
    return picture.scaled(std::max(1, maxWidth), std::max(1, maxHeight), Qt::KeepAspectRatio,
                          Qt::SmoothTransformation);
}

QByteArray PictureToJpeg(const QImage& picture, int quality) {
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", std::min(quality, 80)))
        bytes.clear();
    return bytes;
}

QImage PictureFromBytes(const QByteArray& bytes) {
    QImage picture;
    if (!bytes.isEmpty())
        picture.loadFromData(bytes);
    return picture;
}
