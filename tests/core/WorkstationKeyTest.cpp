/*
 * Checks how a workstation key is built from the serial of the disk and the volume that hold a
 * file, and which source the data module prefers. The descriptor test feeds
 * ExtractDescriptorString a byte buffer with a serial placed at a chosen offset. The fake-system
 * fixture writes a mountinfo table, sysfs entries, udev data files and by-uuid links into a
 * temporary folder. It then points SystemPaths at that folder, so GetWorkstationKeyOfFile reads
 * only that tree, and TearDown restores the old paths. The data-module fixture adds a temporary
 * database, an error-log folder and saved program settings on top of it.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "platform/WorkstationKey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a descriptor of offset filler bytes of value 1, then the serial, a zero terminator and
// trailing text. A passing case therefore shows that reading starts exactly at the offset and
// stops at the zero.
QByteArray descriptorWith(const QByteArray& serial, int offset) {
    QByteArray d(offset, '\x01'); // header bytes that are not text
    d += serial;
    d += '\0';
    d += "garbage after the terminator";
    return d;
}

TEST(WorkstationKeyTest, DescriptorSerialForms) {
    // Eight hex pairs followed by twelve "20" pairs, which decode to blanks. The expected results
    // show that decoded text with the blanks trimmed, and with swap set each pair of characters
    // exchanged.
    const QByteArray hexSerial = "3357524b48555a30" + QByteArray("20").repeated(12);
    struct Case {
        const char* name;
        QByteArray serial;
        bool swap;
        QString expected;
    } cases[] = {
        {"hex form decoded and trimmed", hexSerial, false, QStringLiteral("3WRKHUZ0")},
        {"hex form swapped in pairs", hexSerial, true, QStringLiteral("W3KRUH0Z")},
        {"upper-case hex is the text itself", "3357524B48555A30", false, QStringLiteral("3357524B48555A30")},
        {"blanks around raw text", "  WD-WCC4N1234567  ", false, QStringLiteral("WD-WCC4N1234567")},
        {"odd last hex digit dropped", "41424", false, QStringLiteral("AB")},
        {"decoded zero ends the text", "4142004344", false, QStringLiteral("AB")},
        {"hex decoding to a control byte is raw text", "0141", false, QStringLiteral("0141")},
        {"raw text with a control character",
         "AB\x01"
         "CD",
         false, QString()},
        {"raw text with a non-ASCII byte", "AB\xC0", false, QString()},
        {"odd raw text keeps its last character in place", "ABC", true, QStringLiteral("BAC")},
    };
    // Every case puts its serial at offset 40, the same offset that is passed to the extractor.
    for (const Case& c : cases)
        EXPECT_EQ(ExtractDescriptorString(descriptorWith(c.serial, 40), 40, c.swap), c.expected) << c.name;

    // The buffer holds a readable serial at 40, yet offsets of zero, negative values or offsets
    // past the end must all give an empty string.
    const QByteArray d = descriptorWith("ABC", 40);
    EXPECT_EQ(ExtractDescriptorString(d, 0, false), QString());
    EXPECT_EQ(ExtractDescriptorString(d, -5, false), QString());
    EXPECT_EQ(ExtractDescriptorString(d, int(d.size()) + 10, false), QString());
}

// A fake system: the root file system on partition sda2 of a SATA disk known to udev, and
// /data, a btrfs volume on an NVMe partition that only sysfs and the by-uuid links describe.
class WorkstationKeyFakeSystem : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        // The btrfs line has the anonymous device number 0:45, so the /data disk can only be found
        // from its source /dev/nvme0n1p1. The last line's \040 is the mountinfo escape for the
        // blank in "/my disk".
        write("proc/mountinfo", "22 1 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
                                "27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
                                "40 27 0:45 / /data rw,relatime - btrfs /dev/nvme0n1p1 rw\n"
                                "41 27 0:46 / /my\\040disk rw,relatime - tmpfs tmpfs rw\n");
        // The disk part of the key comes from ID_SERIAL_SHORT in udev file b8:0 of the parent
        // disk. The volume part comes from ID_FS_UUID of b8:2 with its dash removed, so 1A2B-3C4D
        // becomes 1A2B3C4D.
        write("sys/devices/ata1/block/sda/dev", "8:0\n");
        write("sys/devices/ata1/block/sda/sda2/dev", "8:2\n");
        write("sys/devices/ata1/block/sda/sda2/partition", "2\n");
        link("sys/dev/block/8:2", "../../devices/ata1/block/sda/sda2");
        write("udev/b8:0", "S:disk/by-id/ata-X\nE:ID_SERIAL_SHORT=WD-WCC4N1234567\nE:ID_TYPE=disk\n");
        write("udev/b8:2", "E:ID_FS_TYPE=vfat\nE:ID_FS_UUID=1A2B-3C4D\n");

        // The NVMe disk has no udev data, so its serial comes from the device's serial file; the
        // trailing blanks of that file do not appear in the expected key.
        write("sys/devices/pci/nvme/nvme0n1/dev", "259:0\n");
        write("sys/devices/pci/nvme/nvme0n1/device/serial", "S4EWNX0R123456      \n");
        write("sys/devices/pci/nvme/nvme0n1/nvme0n1p1/dev", "259:1\n");
        write("sys/devices/pci/nvme/nvme0n1/nvme0n1p1/partition", "1\n");
        link("sys/class/block/nvme0n1p1", "../../devices/pci/nvme/nvme0n1/nvme0n1p1");
        link("sys/dev/block/259:1", "../../devices/pci/nvme/nvme0n1/nvme0n1p1");
        // Only the first by-uuid link leads to nvme0n1p1. The second points at an sdb1 folder that
        // does not exist in the tree, so it must not match.
        QDir(root).mkpath(QStringLiteral("by-uuid"));
        link("by-uuid/0123456789abcdef", "../sys/devices/pci/nvme/nvme0n1/nvme0n1p1");
        link("by-uuid/9999-0000", "../sys/devices/ata1/block/sda/sdb1");

        // SystemPaths() is assigned through as a writable reference, so the old values are copied
        // first and TearDown can put them back for later tests.
        saved = SystemPaths();
        SystemPaths().MountInfo = root + QStringLiteral("/proc/mountinfo");
        SystemPaths().Sys = root + QStringLiteral("/sys");
        SystemPaths().UdevData = root + QStringLiteral("/udev");
        SystemPaths().DiskByUuid = root + QStringLiteral("/by-uuid");
    }
    void TearDown() override { SystemPaths() = saved; }

    // Creates any missing parent folders first. A failed open ends only this helper through
    // ASSERT_TRUE, and the test goes on.
    void write(const QString& rel, const QByteArray& text) {
        const QString path = root + u'/' + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The link target is relative and resolves from the link's own folder, the same way the real
    // sysfs links do.
    void link(const QString& rel, const QString& target) {
        const QString path = root + u'/' + rel;
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::link(target, path)) << rel.toStdString();
    }

    QTemporaryDir dir;
    QString root;
    TSystemPaths saved;
};

TEST_F(WorkstationKeyFakeSystem, KeyOfTheDiskAndVolumeThatHoldTheFile) {
    // Nothing is mounted at /home, so the file belongs to the / mount on sda2.
    EXPECT_EQ(GetWorkstationKeyOfFile(QStringLiteral("/home/agent/Dorvanta/Dorva.FDB")),
              QStringLiteral("WD-WCC4N1234567-1A2B3C4D"));
    // NTFS-style 64-bit serial: Windows shows its low 32 bits.
    EXPECT_EQ(GetWorkstationKeyOfFile(QStringLiteral("/data/base/Dorva.FDB")),
              QStringLiteral("S4EWNX0R123456-89ABCDEF"));
    // /database is not under /data.
    EXPECT_EQ(GetWorkstationKeyOfFile(QStringLiteral("/database/Dorva.FDB")),
              QStringLiteral("WD-WCC4N1234567-1A2B3C4D"));
    // A mount that is no block device has neither part.
    EXPECT_EQ(GetWorkstationKeyOfFile(QStringLiteral("/my disk/Dorva.FDB")), QStringLiteral("-"));
}

TEST_F(WorkstationKeyFakeSystem, UnreadablePartsAreEmpty) {
    // A control byte makes the disk serial unreadable, so only the volume part is left after the
    // dash.
    write("udev/b8:0", "E:ID_SERIAL_SHORT=WD\x01X\n");
    EXPECT_EQ(GetWorkstationKeyOfFile(QStringLiteral("/home/Dorva.FDB")), QStringLiteral("-1A2B3C4D"));
    // Without b8:2 the volume part is empty as well, and the result keeps only its dash.
    QFile::remove(root + QStringLiteral("/udev/b8:2"));
    EXPECT_EQ(GetWorkstationKeyOfFile(QStringLiteral("/home/Dorva.FDB")), QStringLiteral("-"));
    // With no mount table, no file maps to a device, not even on the /data volume that sysfs still
    // describes.
    SystemPaths().MountInfo = root + QStringLiteral("/missing");
    EXPECT_EQ(GetWorkstationKeyOfFile(QStringLiteral("/data/Dorva.FDB")), QStringLiteral("-"));
}

// Here the root is on device-mapper 253:0, which has its own filesystem UUID in udev but no disk
// serial. The disk is reached through the slaves entry sda2 and then its parent sda.
TEST_F(WorkstationKeyFakeSystem, DiskUnderADeviceMapperVolume) {
    write("proc/mountinfo", "27 1 253:0 / / rw - ext4 /dev/mapper/vg-root rw\n");
    write("sys/devices/virtual/block/dm-0/dev", "253:0\n");
    QDir(root).mkpath(QStringLiteral("sys/devices/virtual/block/dm-0/slaves"));
    link("sys/devices/virtual/block/dm-0/slaves/sda2", "../../../../ata1/block/sda/sda2");
    link("sys/class/block/sda2", "../../devices/ata1/block/sda/sda2");
    link("sys/dev/block/253:0", "../../devices/virtual/block/dm-0");
    // The volume part keeps only the first eight hex digits of this UUID, in upper case: 5f1c8e1a
    // gives 5F1C8E1A.
    write("udev/b253:0", "E:ID_FS_UUID=5f1c8e1a-0b2d-4c3e-9f00-123456789abc\n");
    EXPECT_EQ(GetWorkstationKeyOfFile(QStringLiteral("/srv/Dorva.FDB")),
              QStringLiteral("WD-WCC4N1234567-5F1C8E1A"));
}

// Opens a data module on a temporary database, after setting an error-log folder and saving the
// program settings so that TearDown can restore both.
class WorkstationKeyDataModule : public WorkstationKeyFakeSystem {
protected:
    void SetUp() override {
        WorkstationKeyFakeSystem::SetUp();
        logs.emplace();
        SetErrorLogFolder(logs->path());
        savedSettings = ProgramSettings();
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
    }
    // Undoes SetUp in reverse order, restoring the settings and the log folder before the base
    // fixture restores the paths.
    void TearDown() override {
        ProgramSettings() = savedSettings;
        SetErrorLogFolder(QString());
        WorkstationKeyFakeSystem::TearDown();
    }
    std::optional<QTemporaryDir> logs;
    TProgramSettings savedSettings;
    dvtest::TempDatabase tdb;
    TDM dm;
};

TEST_F(WorkstationKeyDataModule, FixedKeyThenServerKeyThenLocalDisk) {
    TProgramSettings& ps = ProgramSettings();
    // ProgramFolder lies under /data, so the relative database name resolves to the NVMe volume.
    ps.ProgramFolder = QStringLiteral("/data/Dorvanta/");
    ps.DbFileName = QStringLiteral("Dorva.FDB");
    ps.DbServer.clear();
    ps.FixedWorkstationKey.clear();
    // A relative database name lies in the program folder.
    EXPECT_EQ(dm.GetWorkstationKey(), QStringLiteral("S4EWNX0R123456-89ABCDEF"));
    // An absolute name ignores the program folder and lands on the / mount.
    ps.DbFileName = QStringLiteral("/home/base/Dorva.FDB");
    EXPECT_EQ(dm.GetWorkstationKey(), QStringLiteral("WD-WCC4N1234567-1A2B3C4D"));

    // Once a database server is set, the key comes from the server: a 36-character string
    // unrelated to the local disk, and the same for any data module on that database.
    ps.DbServer = QStringLiteral("dbhost");
    const QString serverKey = dm.GetWorkstationKey();
    EXPECT_EQ(serverKey.size(), 36);
    EXPECT_NE(serverKey, QStringLiteral("WD-WCC4N1234567-1A2B3C4D"));
    // Another workstation on the same database gets the same key.
    TDM other;
    other.setConnectParams(tdb.params());
    ASSERT_TRUE(other.OpenDatabase());
    EXPECT_EQ(other.GetServerKey(), serverKey);

    // A fixed key takes precedence over both the server key and the disk key.
    ps.FixedWorkstationKey = QStringLiteral("DEV-KEY");
    EXPECT_EQ(dm.GetWorkstationKey(), QStringLiteral("DEV-KEY"));
}

// Dropping GET_SERVER_KEY makes the server query fail. The key is then empty instead of falling
// back to the local disk, and an error log file is written.
TEST_F(WorkstationKeyDataModule, ServerKeyFailureIsEmptyAndLogged) {
    tdb.db().executeImmediate(QStringLiteral("DROP PROCEDURE GET_SERVER_KEY"));
    ProgramSettings().DbServer = QStringLiteral("dbhost");
    ProgramSettings().FixedWorkstationKey.clear();
    EXPECT_EQ(dm.GetWorkstationKey(), QString());
    EXPECT_TRUE(QFile::exists(ErrorLogFileName()));
}

} // namespace
