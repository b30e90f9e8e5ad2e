/*
 * Tests the update log: entries are Windows-1251 lines with a dash rule, a time stamp and error
 * parts, new entries are appended, clearing empties the file, a path that cannot be written
 * raises, and the read-back text gets CRLF line ends. SetUp points the log at a fresh temporary
 * folder before each test, so no test sees another's entries.
 */
#include "updater/UpdateLog.h"

#include "firebird/Error.h"
#include "platform/Win1251.h"
#include "support/Printers.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace upd;

namespace {

class UpdateLogTest : public ::testing::Test {
protected:
    // SetUpdateLogFile must run before any log call so that every write lands inside this test's
    // own folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetUpdateLogFile(dir.filePath("Update.log"));
    }
    QByteArray bytes() const {
        QFile f(dir.filePath("Update.log"));
        // "<missing>" differs from an empty array, so checks that expect an empty log fail when no
        // file exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

// Matches the stamp: two-digit day and month, four-digit year, then a one- or two-digit hour.
const QString kDate = QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d:\\d\\d");

TEST_F(UpdateLogTest, EntriesAreWindows1251LinesWithTheirParts) {
    ClearLog();
    EXPECT_EQ(bytes(), QByteArray());
    LogHeader(QStringLiteral("Обновление базы данных до версии 1.2"));
    WriteLog(QStringLiteral("\r\nОбновление:\r\n"), nullptr, {}, false);
    const fb::Error e(QStringLiteral("lock conflict"), -901, 335544345);
    WriteLog(QStringLiteral("Ошибка при копировании базы данных"), &e,
             QStringLiteral("TfmMain.BackupDBToFile"));

    const QByteArray raw = bytes();
    // Decoding and re-encoding gives back the same bytes only when each character has one
    // Windows-1251 byte.
    EXPECT_EQ(raw, Win1251::encode(Win1251::decode(raw))) << "every character has its Windows-1251 byte";
    const QString text = Win1251::decode(raw);
    const QString rule(50, u'-');
    const QRegularExpression expected(QRegularExpression::anchoredPattern(
        rule + "\r\n" + kDate + " - Обновление базы данных до версии 1\\.2\r\n" + rule + "\r\n" +
        "\r\nОбновление:\r\n\r\n" + kDate + "\r\nОшибка при копировании базы данных\r\n" +
        "Location=TfmMain\\.BackupDBToFile\r\nErrorClass=EFIBError\r\nMessage=lock conflict\r\n"));
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();

    // Entries are appended; clearing starts afresh.
    WriteLog(QStringLiteral("OK"));
    EXPECT_TRUE(Win1251::decode(bytes()).startsWith(text));
    ClearLog();
    EXPECT_EQ(bytes(), QByteArray());
}

TEST_F(UpdateLogTest, ALogThatCannotBeWrittenRaises) {
    SetUpdateLogFile(dir.filePath("no/such/folder/Update.log"));
    // The folder path does not exist, so each of the three calls must raise EInOutError.
    EXPECT_THROW(WriteLog(QStringLiteral("x")), EInOutError);
    EXPECT_THROW(ClearLog(), EInOutError);
    EXPECT_THROW(ReadLogText(), EInOutError);
}

TEST_F(UpdateLogTest, TheUploadedTextEndsEveryLineWithCrLf) {
    QFile f(dir.filePath("Update.log"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bare LF, bare CR and the last line with no ending each become CRLF, and the 0xC5 byte passes
    // through unchanged.
    f.write("a\r\nb\nc\rd\r\n\r\n\xc5");
    f.close();
    EXPECT_EQ(ReadLogText(), QByteArray("a\r\nb\r\nc\r\nd\r\n\r\n\xc5\r\n"));
    ClearLog();
    EXPECT_EQ(ReadLogText(), QByteArray());
}

} // namespace
