/*
 * Checks the web log written through the ErrorLog functions, read back from the file and decoded
 * from Win1251. The fixture points the log folder at a fresh temporary directory for each test, so
 * every test starts with no log. The tests cover the layout of the header and entries, the
 * exception details that follow an entry, the masking of secret values both by MaskWebLogSecrets
 * and in the written file, whole entries from two threads, and deletion of the file.
 */
#include "support/Printers.h"

#include "core/base/ErrorLog.h"
#include "platform/Exceptions.h"
#include "platform/Win1251.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

class WebLogTest : public ::testing::Test {
protected:
    // Routes the log into this fixture's own directory. The destructor resets the folder to an
    // empty string before the temporary directory is removed, so no later write aims at it.
    WebLogTest() { SetErrorLogFolder(dir.path()); }
    ~WebLogTest() override { SetErrorLogFolder(QString()); }
    // Reads the whole log. A missing or unreadable file gives an empty string, which the tests
    // treat as no log.
    QString text() const {
        QFile f(WebLogFileName());
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }
    QTemporaryDir dir;
};

// Pattern for the stamp on header and entry lines: three dot-separated fields (two digits, two
// digits, a four-digit year), a space, then an hour of one or two digits with two-digit minutes
// and seconds.
const QString kDateTime = QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d:\\d\\d");

TEST_F(WebLogTest, HeaderAndEntriesHaveTheirForm) {
    WriteWebLogHeader(QStringLiteral("Запрос пользователей [http://sync.example/]"));
    WriteWebLog(QStringLiteral("OK"), nullptr, false);
    WriteWebLog(QStringLiteral("Сбой"), nullptr, true);
    const QString rule(50, u'-');
    // The whole file must match. It holds a blank line, a 50-dash rule, the stamp with the header
    // text, and a second rule. After that comes the entry written with false, which has no stamp,
    // and then a stamp line followed by the entry written with true.
    const QRegularExpression form(u"^\r\n"_qs + rule + u"\r\n"_qs + kDateTime +
                                  u" - Запрос пользователей \\[http://sync\\.example/\\]\r\n"_qs + rule +
                                  u"\r\nOK\r\n"_qs + kDateTime + u"\r\nСбой\r\n$"_qs);
    EXPECT_TRUE(form.match(text()).hasMatch()) << text().toStdString();
}

TEST_F(WebLogTest, ExceptionGoesWithItsClassMessageAndStack) {
    WriteWebLog(QString(), nullptr, false); // nothing at all
    // An empty entry with no exception writes nothing, so either no file or an empty one passes.
    EXPECT_FALSE(QFile::exists(WebLogFileName()) && !text().isEmpty());
    const EInvalidData e(QStringLiteral("Плохие данные"));
    // With an exception, the entry text comes first, then ErrorClass and Message lines and a
    // CallStack header. Only the start is compared, since the stack lines that follow depend on
    // the run.
    WriteWebLog(QStringLiteral("Table = FLAT"), &e, false);
    const QString t = text();
    EXPECT_TRUE(
        t.startsWith(QStringLiteral("Table = FLAT\r\nErrorClass=EInvalidData\r\nMessage=Плохие данные\r\n"
                                    "CallStack:\r\n")))
        << t.toStdString();
}

TEST_F(WebLogTest, SecretsAreWrittenAsStars) {
    // The expected output stars only the two values standing under PASS and SKEY in the first
    // block. The row whose last fields are empty keeps them empty, and the value Pass in the later
    // block stays as it is.
    const QString answer = u"\x04OK\x04"_qs + u"DBUSER=ALL:OK\x02ID\x01LOGIN\x01PASS\x01SKEY\x02"_qs +
                           u"5\x01IVANOV\x01s1c2\x01WD-1\x02"
                           u"6\x01PETROVA\x01\x01"_qs +
                           u"\x03"_qs +
                           u"AGENCY=ALL:OK\x02ID\x01NAME\x02"
                           u"1\x01Pass"_qs;
    struct Case {
        QString in;
        QString out;
    };
    // The cases expect the keys to match regardless of case, as Password shows, and only as whole
    // keys, so BYPASS, PASS_HASH and compass stay. A value runs up to & or a line break, so the
    // space in "ghi jkl" does not end it.
    const Case cases[] = {
        {u"URL=https://x/?user=A&password=secret&skey=K1"_qs,
         u"URL=https://x/?user=A&password=***&skey=***"_qs},
        {u"PASS=abc\r\nSKEY=def\r\nPassword=ghi jkl"_qs, u"PASS=***\r\nSKEY=***\r\nPassword=***"_qs},
        {u"BYPASS=1 PASS_HASH=2 compass=3"_qs, u"BYPASS=1 PASS_HASH=2 compass=3"_qs},
        {u"Ansfer="_qs + answer, u"Ansfer=\x04OK\x04"_qs +
                                     u"DBUSER=ALL:OK\x02ID\x01LOGIN\x01PASS\x01SKEY\x02"_qs +
                                     u"5\x01IVANOV\x01***\x01***\x02"
                                     u"6\x01PETROVA\x01\x01"_qs +
                                     u"\x03"_qs +
                                     u"AGENCY=ALL:OK\x02ID\x01NAME\x02"
                                     u"1\x01Pass"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskWebLogSecrets(c.in), c.out) << c.in.toStdString();
    // The same masking must hold in what WriteWebLog puts in the file, not only in the string
    // MaskWebLogSecrets returns.
    WriteWebLog(u"Ansfer="_qs + answer, nullptr, false);
    EXPECT_FALSE(text().contains(QStringLiteral("s1c2")));
    EXPECT_FALSE(text().contains(QStringLiteral("WD-1")));
}

TEST_F(WebLogTest, EntriesOfTwoThreadsNeverInterleave) {
    // Each thread writes 200 entries of two 300-character lines. Whole entries give 2 threads ×
    // 200 × 2 = 800 lines, and a split entry would put a line from the other thread between a
    // pair.
    const QString a = QString(300, u'a');
    const QString b = QString(300, u'b');
    auto writer = [](const QString& line) {
        for (int i = 0; i < 200; ++i)
            WriteWebLog(line + u"\r\n"_qs + line, nullptr, false);
    };
    std::thread t1(writer, a), t2(writer, b);
    t1.join();
    t2.join();
    const QStringList lines = text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 800);
    // Lines are read in pairs, one entry each, and both lines of a pair must come from the same
    // thread.
    for (int i = 0; i < lines.size(); i += 2) {
        EXPECT_TRUE(lines[i] == a || lines[i] == b) << i;
        EXPECT_EQ(lines[i], lines[i + 1]) << "entry " << i / 2 << " was cut by another";
    }
}

TEST_F(WebLogTest, DeleteRemovesTheFile) {
    WriteWebLog(QStringLiteral("x"), nullptr, false);
    ASSERT_TRUE(QFile::exists(WebLogFileName()));
    // The write above has just created the file, so this shows that DeleteWebLog removes it.
    DeleteWebLog();
    EXPECT_FALSE(QFile::exists(WebLogFileName()));
}

} // namespace
