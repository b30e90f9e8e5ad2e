#pragma once

#include "core/data/Pictures.h"

#include <QByteArray>
#include <QImage>

namespace dvtest {

// A JPEG of one colour, as a photo of the given size.
inline QByteArray SolidJpeg(int width, int height, Qt::GlobalColor color = Qt::darkCyan) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    return PictureToJpeg(picture);
}

} // namespace dvtest
