#include "core/data/Exif.h"

#include <QBuffer>
#include <QFile>

namespace {

// How many segments are looked at before the EXIF is given up: a JPEG keeps its APP
// segments at the start, and a damaged file must not keep the reader busy.
constexpr int MaxSegments = 64;

// Walks the segments of a JPEG by their lengths up to the first "Exif" APP1 and returns its
// payload (after the two length bytes); empty when there is none before the image data.
QByteArray FindExifSegment(QIODevice& in) {
    const QByteArray soi = in.read(2);
    if (soi.size() != 2 || quint8(soi[0]) != 0xFF || quint8(soi[1]) != 0xD8)
        return {};
    for (int segment = 0; segment < MaxSegments; ++segment) {
        char c = 0;
        if (!in.getChar(&c) || quint8(c) != 0xFF)
            return {};
        // Fill bytes (FF FF ...) may stand before a marker.
        quint8 marker = 0xFF;
        while (marker == 0xFF) {
            if (!in.getChar(&c))
                return {};
            marker = quint8(c);
        }
        // Start of scan, end of image: no EXIF ahead. Markers without a length carry no data.
        if (marker == 0xDA || marker == 0xD9)
            return {};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        const QByteArray lengthBytes = in.read(2);
        if (lengthBytes.size() != 2)
            return {};
        const int length = (quint8(lengthBytes[0]) << 8) | quint8(lengthBytes[1]);
        if (length < 2)
            return {};
        if (marker == 0xE1) {
            const QByteArray payload = in.read(length - 2);
            if (payload.size() != length - 2)
                return {};
            if (payload.startsWith(QByteArrayLiteral("Exif\0")))
                return payload;
            continue; // XMP and others share the marker
        }
        if (!in.seek(in.pos() + length - 2))
            return {};
    }
    return {};
}

// Reads from the TIFF data with its byte order; every read checks its bounds.
struct TiffReader {
    const QByteArray& data;
    bool bigEndian;

    bool has(qint64 offset, qint64 size) const {
        return offset >= 0 && size >= 0 && offset + size <= data.size();
    }
    quint8 byte(qint64 offset) const { return quint8(data[offset]); }
    quint16 u16(qint64 offset) const {
        return bigEndian ? quint16(byte(offset) << 8 | byte(offset + 1))
                         : quint16(byte(offset + 1) << 8 | byte(offset));
    }
    quint32 u32(qint64 offset) const {
        return bigEndian ? quint32(u16(offset)) << 16 | u16(offset + 2)
                         : quint32(u16(offset + 2)) << 16 | u16(offset);
    }
};

} // namespace

void TExif::Clear() {
    Orientation = 0;
    BigEndian = false;
    ExifPresent = false;
}

void TExif::ReadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.exists())
        return;
    Clear();
    if (!file.open(QIODevice::ReadOnly))
        return;
    ReadApp1(FindExifSegment(file));
}

void TExif::ReadFromBytes(const QByteArray& jpeg) {
    Clear();
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    ReadApp1(FindExifSegment(buffer));
}

void TExif::ReadApp1(const QByteArray& segment) {
    if (segment.isEmpty())
        return;
    ExifPresent = true;
    // "Exif\0\0", then the TIFF data; its offsets count from its first byte.
    const QByteArray tiff = segment.mid(6);
    if (tiff.size() < 8)
        return;
    BigEndian = tiff.startsWith("MM");
    const TiffReader r{tiff, BigEndian};
    const quint32 ifd = r.u32(4);
    if (!r.has(ifd, 2))
        return;
    int count = r.u16(ifd);
    if (count == 0)
        count = 100; // as the cameras' readers take it; the bounds check below ends the walk
    for (int i = 0; i < count; ++i) {
        const qint64 entry = qint64(ifd) + 2 + qint64(i) * 12;
        if (!r.has(entry, 12))
            return;
        const quint16 tag = r.u16(entry);
        if (tag == 0)
            return;
        if (tag != 0x0112)
            continue;
        const quint16 type = r.u16(entry + 2);
        const qint64 value = entry + 8;
        // A byte or a short keeps its value in the first bytes of the field; the lowest byte counts.
        if (type == 1)
            Orientation = r.byte(value);
        else if (type == 3)
            Orientation = quint8(r.u16(value) & 0xFF);
        else
            Orientation = quint8(r.u32(value) & 0xFF);
        return;
    }
}
