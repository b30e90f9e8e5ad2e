/*
 * Checks the version-block reader against a probe executable whose path the build passes in
 * DV_VERSION_PROBE. The tests cover each text of the probe's block, the error message for each way
 * a load can fail, and that a failed load clears what an earlier load read. Errors reach the tests
 * as Exception, which loadError turns into its message.
 */
#include "platform/Exceptions.h"
#include "platform/FileVersionInfo.h"
#include "support/Printers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kProbe = QStringLiteral(DV_VERSION_PROBE);

// Returns the exception's message, or a marker when nothing was thrown, so a load that
// unexpectedly succeeds shows up in the comparison.
QString loadError(const QString& fileName) {
    TFileVersionInfo info;
    try {
        info.Load(fileName);
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(FileVersionInfo, ReadsTheBlockTheBuildEmbeddedInAnotherExecutable) {
    TFileVersionInfo info;
    info.Load(kProbe);
    // LangCharSet is the translation entry as eight hex digits, the same eight that the error test
    // overwrites.
    EXPECT_EQ(info.LangCharSet(), "041904E3");
    EXPECT_GT(info.Size(), 0);
    EXPECT_EQ(info.InternalName(), "VersionProbe");
    EXPECT_EQ(info.FileDescription(), "Проба блока версии");
    EXPECT_EQ(info.FileVersion(), "2.20.3.297");
    EXPECT_EQ(info.ProductVersion(), "2.20");
    // Quotes and a backslash must come through unescaped.
    EXPECT_EQ(info.LegalCopyright(), "© \"Dorvanta\" C:\\dv");
    EXPECT_EQ(info.OriginalFilename(), "dv_version_probe");
    EXPECT_EQ(info.CompanyName(), "Dorvanta");
    EXPECT_EQ(info.ProductName(), "Дорванта");
    EXPECT_EQ(info.Comments(), "n/a");
    EXPECT_EQ(info.BuildNumberText(), "297");
}

TEST(FileVersionInfo, LoadErrorsNameTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing path and a folder both give the not-found text with the path as given.
    const QString missing = dir.filePath("Dorvanta");
    EXPECT_EQ(loadError(missing), "File not found: " + missing);
    // A folder is not a file either.
    EXPECT_EQ(loadError(dir.path()), "File not found: " + dir.path());

    const QString text = dir.filePath("text.exe");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a program\n");
    f.close();
    // A readable file without a version block gives the invalid-record text.
    EXPECT_EQ(loadError(text), "Invalid version info record in file " + text);

    // This test program carries no version block, though the reader is linked into it.
    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_EQ(loadError(self), "Invalid version info record in file " + self);

    // The probe with its translation table blanked out.
    QFile probe(kProbe);
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    QByteArray bytes = probe.readAll();
    const QByteArray table = QByteArrayLiteral("\\VarFileInfo\\Translation=041904E3");
    const qsizetype at = bytes.indexOf(table);
    ASSERT_GE(at, 0);
    // Overwrites the eight hex digits at the end of the matched entry with spaces, so the block is
    // still found but its language entry is not.
    bytes.replace(at + table.size() - 8, 8, QByteArray(8, ' '));
    const QString patched = dir.filePath("patched");
    QFile out(patched);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    EXPECT_EQ(loadError(patched), "Invalid language info in file " + patched);
}

TEST(FileVersionInfo, AFailedLoadLeavesNoTextsOfTheEarlierFile) {
    TFileVersionInfo info;
    info.Load(kProbe);
    // The failed load resets the reader: the texts become empty and Size becomes 0, instead of
    // keeping the probe's values.
    EXPECT_THROW(info.Load(kProbe + ".missing"), Exception);
    EXPECT_EQ(info.InternalName(), "");
    EXPECT_EQ(info.FileVersion(), "");
    EXPECT_EQ(info.Size(), 0);
}
