#include "platform/WorkstationKey.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

TSystemPaths& SystemPaths() {
    static TSystemPaths paths;
    return paths;
}

namespace {

bool isPrintableAscii(unsigned char c) {
    return c >= 32 && c <= 126;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// The bytes from start up to the terminating zero (or the end of the buffer) as they
// are, when all of them are printable ASCII.
std::optional<QString> rawPrintable(const QByteArray& bytes, qsizetype start) {
    QString text;
    for (qsizetype i = start; i < bytes.size() && bytes[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (!isPrintableAscii(c))
            return std::nullopt;
        text += QChar(c);
    }
    return text;
}

std::optional<QString> hexForm(const QByteArray& bytes, qsizetype start) {
    QString text;
    int high = -1;
    for (qsizetype i = start; i < bytes.size() && bytes[i] != '\0'; ++i) {
        const char c = bytes[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        if (high < 0) {
            high = digit;
            continue;
        }
        const auto byte = static_cast<unsigned char>(high * 16 + digit);
        high = -1;
        if (byte == 0)
            break;
        if (!isPrintableAscii(byte))
            return std::nullopt;
        text += QChar(byte);
    }
    return text;
}

// The rule of a usable serial: it starts with a letter or digit, or a long one has
// one in its 20th place (some drives pad the front).
bool acceptableSerial(const QString& s) {
    auto alnum = [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); };
    return (!s.isEmpty() && alnum(s[0])) || (s.size() >= 20 && alnum(s[19]));
}

QByteArray readSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(4096);
}

QString firstLine(const QString& path) {
    QByteArray b = readSmallFile(path);
    const qsizetype nl = b.indexOf('\n');
    if (nl >= 0)
        b.truncate(nl);
    return QString::fromLatin1(b).trimmed();
}

// A property of udev's record of a block device ("E:NAME=value" lines).
QString udevProperty(const QString& majMin, const QString& name) {
    const QByteArray data = readSmallFile(SystemPaths().UdevData + QStringLiteral("/b") + majMin);
    const QByteArray prefix = "E:" + name.toLatin1() + '=';
    for (const QByteArray& line : data.split('\n'))
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size())).trimmed();
    return QString();
}

QString unescapeMountField(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 3 < s.size()) {
            bool ok = false;
            const int code = s.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// "major:minor" of the block device under the mount that holds the path; empty when
// the mount is not on a block device.
QString blockDeviceOfPath(const QString& path) {
    const QString abs = QFileInfo(path).absoluteFilePath();
    const QString canonical = QFileInfo(abs).canonicalFilePath();
    const QString target = canonical.isEmpty() ? QDir::cleanPath(abs) : canonical;

    QFile f(SystemPaths().MountInfo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString best, bestDev, bestSource;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(raw).split(u' ', Qt::SkipEmptyParts);
        const qsizetype sep = fields.indexOf(QStringLiteral("-"));
        if (fields.size() < 5 || sep < 5 || sep + 2 >= fields.size())
            continue;
        const QString mountPoint = unescapeMountField(fields[4]);
        const bool holds =
            mountPoint == u"/"_qs || target == mountPoint || target.startsWith(mountPoint + u'/');
        // Later lines of the same mount point are mounts stacked over the earlier ones.
        if (holds && mountPoint.size() >= best.size()) {
            best = mountPoint;
            bestDev = fields[2];
            bestSource = unescapeMountField(fields[sep + 2]);
        }
    }
    if (bestDev.isEmpty())
        return QString();
    if (!bestDev.startsWith(u"0:"_qs))
        return bestDev;
    // File systems such as btrfs report an anonymous device: the source names the real one.
    if (bestSource.startsWith(u"/dev/"_qs))
        return firstLine(SystemPaths().Sys + QStringLiteral("/class/block/") +
                         QFileInfo(bestSource).fileName() + QStringLiteral("/dev"));
    return QString();
}

QString sysBlockDir(const QString& majMin) {
    return QFileInfo(SystemPaths().Sys + QStringLiteral("/dev/block/") + majMin).canonicalFilePath();
}

// The sysfs folder of the physical disk under a block device: a partition's parent,
// the disk under a device-mapper volume.
QString physicalDiskDir(QString dir) {
    for (int depth = 0; depth < 8 && !dir.isEmpty(); ++depth) {
        if (QFileInfo::exists(dir + QStringLiteral("/partition"))) {
            dir = QFileInfo(dir).path();
            continue;
        }
        const QStringList slaves = QDir(dir + QStringLiteral("/slaves"))
                                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        if (slaves.isEmpty())
            return dir;
        dir = QFileInfo(SystemPaths().Sys + QStringLiteral("/class/block/") + slaves.first())
                  .canonicalFilePath();
    }
    return QString();
}

// A file-system UUID in the 32 bits Windows shows as a volume serial: FAT's is those
// bits already, NTFS's 64-bit serial keeps its low half, longer UUIDs their first 8 digits.
QString volumeSerialOfUuid(const QString& uuid) {
    QString hex = uuid;
    hex.remove(u'-');
    hex = hex.toUpper();
    for (QChar c : hex)
        if (!c.isDigit() && !(c >= u'A' && c <= u'F'))
            return QString();
    if (hex.size() < 8)
        return QString();
    if (hex.size() == 16)
        return hex.right(8);
    return hex.left(8);
}

} // namespace

QString ExtractDescriptorString(const QByteArray& descriptor, int offset, bool swap) {
    if (offset <= 0 || offset >= descriptor.size())
        return QString();
    QString text;
    if (auto hex = hexForm(descriptor, offset))
        text = *hex;
    else if (auto raw = rawPrintable(descriptor, offset))
        text = *raw;
    else
        return QString();
    if (swap)
        for (qsizetype i = 0; i + 1 < text.size(); i += 2)
            std::swap(text[i], text[i + 1]);
    return trimBlanks(text);
}

QString GetDiskSerialOfFile(const QString& path) {
    const QString dev = blockDeviceOfPath(path);
    if (dev.isEmpty())
        return QString();
    const QString diskDir = physicalDiskDir(sysBlockDir(dev));
    if (diskDir.isEmpty())
        return QString();
    const QString diskDev = firstLine(diskDir + QStringLiteral("/dev"));
    QByteArray serial;
    if (!diskDev.isEmpty())
        serial = udevProperty(diskDev, QStringLiteral("ID_SERIAL_SHORT")).toLatin1();
    for (const char* file : {"/device/serial", "/serial"}) {
        if (!serial.isEmpty())
            break;
        serial = readSmallFile(diskDir + QLatin1String(file));
        while (serial.endsWith('\n'))
            serial.chop(1);
    }
    const auto text = rawPrintable(serial, 0);
    if (!text)
        return QString();
    const QString trimmed = trimBlanks(*text);
    return acceptableSerial(trimmed) ? trimmed : QString();
}

QString GetVolumeSerialOfFile(const QString& path) {
    const QString dev = blockDeviceOfPath(path);
    if (dev.isEmpty())
        return QString();
    QString uuid = udevProperty(dev, QStringLiteral("ID_FS_UUID"));
    if (uuid.isEmpty()) {
        const QString name = QFileInfo(sysBlockDir(dev)).fileName();
        const QDir links(SystemPaths().DiskByUuid);
        for (const QFileInfo& link :
             links.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (!name.isEmpty() && QFileInfo(link.symLinkTarget()).fileName() == name) {
                uuid = link.fileName();
                break;
            }
        }
    }
    return volumeSerialOfUuid(uuid);
}

QString GetWorkstationKeyOfFile(const QString& path) {
    return GetDiskSerialOfFile(path) + u'-' + GetVolumeSerialOfFile(path);
}
