#pragma once

#include <QByteArray>
#include <QImage>

// The picture shrunk proportionally to fit the box, smoothly resampled; a copy when it fits
// already. Never enlarges; a null picture stays null.
QImage ResizeBitmapToFit(const QImage& picture, int maxWidth, int maxHeight);

// The picture as JPEG bytes (quality at most 80); empty for a null picture.
QByteArray PictureToJpeg(const QImage& picture, int quality = 80);

// The picture of stored bytes; a null picture when they are no readable picture.
QImage PictureFromBytes(const QByteArray& bytes);
