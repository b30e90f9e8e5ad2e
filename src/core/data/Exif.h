#pragma once

#include <QByteArray>
#include <QString>

// The EXIF reader of one JPEG file: only what the program uses (the orientation).
class TExif {
public:
    // Clears the fields and reads the file; a missing file changes nothing. Damaged or lying
    // EXIF data leaves the orientation 0: nothing is read outside the segment that holds it.
    void ReadFromFile(const QString& fileName);
    // The same on the bytes of a JPEG file.
    void ReadFromBytes(const QByteArray& jpeg);

    // 0 when the file has no EXIF orientation; 1-8 as the camera wrote it.
    quint8 Orientation = 0;
    bool BigEndian = false; // the TIFF data is "MM"
    bool ExifPresent = false;

private:
    void Clear();
    // segment: the APP1 payload after its length bytes.
    void ReadApp1(const QByteArray& segment);
};
