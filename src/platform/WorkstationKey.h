#pragma once

#include <QByteArray>
#include <QString>

// Where the Linux system tells which disk holds a file and what that disk and its file
// system are called. Tests point these at a fake tree.
struct TSystemPaths {
    QString MountInfo = QStringLiteral("/proc/self/mountinfo");
    QString Sys = QStringLiteral("/sys");                     // sysfs
    QString UdevData = QStringLiteral("/run/udev/data");      // udev's database, "b<major>:<minor>" files
    QString DiskByUuid = QStringLiteral("/dev/disk/by-uuid"); // links to the partitions
};

TSystemPaths& SystemPaths();

// The key of the computer that holds a file: the serial of the physical disk, "-", and
// the serial of its file system as 8 upper-case hex digits; each part empty when it
// cannot be read.
QString GetWorkstationKeyOfFile(const QString& path);

// The serial of the physical disk that holds the file (a partition's disk, the disk
// under a device-mapper volume); empty when it cannot be found.
QString GetDiskSerialOfFile(const QString& path);
// The serial of the file system that holds the file, as 8 upper-case hex digits.
QString GetVolumeSerialOfFile(const QString& path);

// The serial text of a storage descriptor at the offset: a text written in lower-case
// hex digits is decoded, any other printable text taken as it is; swap exchanges the
// characters of each pair; trimmed. Empty when nothing readable is there.
QString ExtractDescriptorString(const QByteArray& descriptor, int offset, bool swap);
