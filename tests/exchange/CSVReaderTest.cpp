#include "support/Printers.h"

#include "exchange/import/CSVReader.h"

#include "platform/SysUtils.h"
#include "platform/Win1251.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList fields(const TCSVReader& reader) {
    QStringList out;
    for (int i = 1; i <= reader.FieldCount(); ++i)
        out << reader.Row().At(i);
    return out;
}

struct RowCase {
    const char* name;
    QString text;
    QChar separator;
    QStringList expected; // the first row
    int linesLeft;        // after the first row
};

TEST(CSVReader, ReadRowSplitsFieldsAsTheFormatSays) {
    const QChar semicolon = u';';
    const RowCase cases[] = {
        {"trailing separator", "a;b;", semicolon, {"a", "b"}, 0},
        {"empty field", "a;;b", semicolon, {"a", "", "b"}, 0},
        {"empty line", "\nx", semicolon, {}, 1},
        {"quoted separator", "\"x;y\";z", semicolon, {"x;y", "z"}, 0},
        {"doubled quotes", "\"say \"\"hi\"\"\";1", semicolon, {"say \"hi\"", "1"}, 0},
        {"line break inside quotes",
         "\"line one\r\nline two\";next\r\nlast",
         semicolon,
         {"line one\r\nline two", "next"},
         1},
        {"bare line breaks and doubled quotes inside quotes",
         "\"a\nb\r\"\"c\"\"\rd\";e\nf",
         semicolon,
         {"a\r\nb\r\n\"c\"\r\nd", "e"},
         1},
        {"quotes inside a field", "ab\"c;d\"e", semicolon, {"ab\"c;d\"e"}, 0},
        // Never closed: taken literally, and the next line stays a row of its own.
        {"unclosed quote", "a;\"b;c\r\nd;e", semicolon, {"a", "\"b", "c"}, 1},
        {"unclosed quote on the last line", "a;\"b", semicolon, {"a", "\"b"}, 0},
        {"tab", "x\ty;z\t", u'\t', {"x", "y;z"}, 0},
    };
    for (const RowCase& c : cases) {
        TCSVReader reader(QStringLiteral("x.csv"));
        reader.Separator = c.separator;
        reader.SetText(c.text);
        ASSERT_TRUE(reader.ReadRow()) << c.name;
        EXPECT_EQ(fields(reader), c.expected) << c.name;
        EXPECT_EQ(reader.LinesLeft(), c.linesLeft) << c.name;
    }
}

TEST(CSVReader, RowsEndAtEveryLineBreakAndTheText) {
    TCSVReader reader(QStringLiteral("x.csv"));
    reader.SetText(QStringLiteral("a\rb\nc\r\n\r\nd\r\n") + QChar(0) + QStringLiteral("lost"));
    QList<QStringList> rows;
    while (reader.ReadRow())
        rows << fields(reader);
    EXPECT_EQ(rows, (QList<QStringList>{{"a"}, {"b"}, {"c"}, {}, {"d"}}));
    EXPECT_FALSE(reader.ReadRow());
    EXPECT_EQ(reader.FieldCount(), 0);
    EXPECT_TRUE(reader.Row().At(1).isEmpty());

    // The previous row's fields never leak into a shorter one.
    reader.SetText(QStringLiteral("a;b;c\r\nx"));
    ASSERT_TRUE(reader.ReadRow());
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(reader.Row().At(2), QString());
}

TEST(CSVReader, FieldsBeyond256AreDropped) {
    QStringList many;
    for (int i = 1; i <= 300; ++i)
        many << QStringLiteral("f%1").arg(i);
    TCSVReader reader(QStringLiteral("x.csv"));
    reader.SetText(many.join(u';') + QStringLiteral("\r\nnext"));
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(reader.FieldCount(), 256);
    EXPECT_EQ(reader.Row().At(256), QStringLiteral("f256"));
    EXPECT_EQ(reader.Row().At(257), QString());
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(fields(reader), QStringList{"next"});
}

// Each field, quote and line is looked at a bounded number of times: a long line of quoted
// fields and a file whose first quote is never closed read in one pass.
TEST(CSVReader, ReadsLongInputInOnePass) {
    QString line;
    for (int i = 0; i < 200000; ++i)
        line += QStringLiteral("\"x\"\"y\";");
    line += u'"';
    TCSVReader reader(QStringLiteral("x.csv"));
    reader.SetText(line);
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(reader.FieldCount(), 256);
    EXPECT_EQ(reader.Row().At(1), QStringLiteral("x\"y"));

    // A quote far behind many separators.
    reader.SetText(QString(QStringLiteral("a;")).repeated(200000) + QStringLiteral("\"b"));
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(reader.FieldCount(), 256);

    QStringList lines{QStringLiteral("\"open")};
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral("a;b");
    reader.SetText(lines.join(QStringLiteral("\r\n")));
    int rows = 0;
    while (reader.ReadRow())
        ++rows;
    EXPECT_EQ(rows, 100001);
}

TEST(CSVReader, OpensWindows1251FilesAndChoosesTheSeparatorByExtension) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Квартиры.TXT"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes = Win1251::encode(QStringLiteral("Улица\tДом;1\r\nЛенина\t12"));
    bytes += '\0';
    bytes += "tail";
    file.write(bytes);
    file.close();

    EXPECT_EQ(TCSVReader::SeparatorForFile(path), QChar(u'\t'));
    EXPECT_EQ(TCSVReader::SeparatorForFile(QStringLiteral("a.csv")), QChar(u';'));
    EXPECT_EQ(TCSVReader::SeparatorForFile(QStringLiteral("txt")), QChar(u';'));

    TCSVReader reader(path);
    EXPECT_EQ(reader.Separator, QChar(u';'));
    reader.Separator = TCSVReader::SeparatorForFile(path);
    reader.Open();
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(fields(reader), (QStringList{"Улица", "Дом;1"}));
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(fields(reader), (QStringList{"Ленина", "12"}));
    EXPECT_FALSE(reader.ReadRow());

    TCSVReader missing(dir.filePath(QStringLiteral("нет.csv")));
    EXPECT_THROW(missing.Open(), EFOpenError);
}

// The file is read a piece at a time: a CR LF split between two pieces is one line break, a NUL
// in a later piece still ends the text, and the reading tells how far it is and stops when told.
TEST(CSVReader, ALargeFileIsReadInPiecesWithItsProgress) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.csv"));
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    QByteArray bytes(kPiece - 1, 'a');
    bytes += "\r\nb;\xc1\r\n";
    bytes += QByteArray(kPiece, 'c') + '\0' + "tail";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    TCSVReader reader(path);
    QList<qint64> done;
    ASSERT_TRUE(reader.Open([&](qint64 read, qint64 total) {
        EXPECT_EQ(total, bytes.size());
        done << read;
        return true;
    }));
    EXPECT_EQ(done, (QList<qint64>{kPiece, 2 * kPiece, bytes.size()}));
    EXPECT_EQ(reader.LineCount(), 3);
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(reader.Row().At(1).size(), kPiece - 1);
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(fields(reader), (QStringList{"b", "Б"}));
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(reader.Row().At(1), QString(kPiece, u'c'));
    EXPECT_FALSE(reader.ReadRow());

    TCSVReader cancelled(path);
    int calls = 0;
    EXPECT_FALSE(cancelled.Open([&](qint64, qint64) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cancelled.LineCount(), 0);
}

// Only a regular file is read: a pipe would hold the reading until something writes to it and
// a device may never end; each is refused as a file that cannot be opened. A file whose text
// would not fit in memory is refused before a byte of it is read.
TEST(CSVReader, AnythingButARegularFileIsRefused) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), dir.path()}) {
        TCSVReader reader(path);
        EXPECT_THROW(reader.Open(), EFOpenError) << path.toStdString();
        EXPECT_EQ(reader.LineCount(), 0);
    }

    // Sparse: it takes no room on the disk.
    const QString huge = dir.filePath(QStringLiteral("huge.csv"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(3) << 30));
    file.close();
    TCSVReader reader(huge);
    try {
        reader.Open([](qint64, qint64) {
            ADD_FAILURE() << "read";
            return false;
        });
        ADD_FAILURE() << "not refused";
    } catch (const EFileTooLarge& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Файл ") + huge +
                                           QStringLiteral(" слишком велик для импорта: его размер 3072 МБ")))
            << e.message().toStdString();
    }
}

// What became of a file's reading in a child process whose address space may grow by `room`
// bytes, as under "ulimit -v": the file opened and every row taken.
enum class Reading { Whole, TooLarge, OutOfMemory, Failed };

Reading readWithin(const QString& path, qint64 room) {
    const pid_t child = ::fork();
    if (child == 0) {
        int code = int(Reading::Failed);
        try {
            QFile status(QStringLiteral("/proc/self/status"));
            qint64 used = -1;
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("VmSize:"))
                        used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
            const rlimit limit{rlim_t(used + room), rlim_t(used + room)};
            if (used > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0) {
                TCSVReader reader(path);
                reader.Open();
                while (reader.ReadRow()) {
                }
                code = int(Reading::Whole);
            }
        } catch (const EFileTooLarge&) {
            code = int(Reading::TooLarge);
        } catch (const std::bad_alloc&) {
            code = int(Reading::OutOfMemory);
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return Reading::Failed;
    return Reading(WEXITSTATUS(status));
}

// A file that passes the memory check is read within the memory it counted on, however its
// text is cut into lines; a larger one is refused before it is read. A line costs nothing of its
// own: a file of empty lines once took 16 bytes a line beside its text.
TEST(CSVReader, AFileThatPassesTheMemoryCheckIsReadWithinIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory aside and maps its own";
#endif
    constexpr qint64 kRoom = qint64(96) << 20;
    if (AvailableMemory() >= 0 && AvailableMemory() < 2 * kRoom)
        GTEST_SKIP() << "too little free memory";
    // The check lets through a third of the room: a file a fifth below that is read, one a fifth
    // above is not.
    const qsizetype passes = qsizetype(kRoom / 3 * 4 / 5), refused = qsizetype(kRoom / 3 * 6 / 5);
    const struct {
        const char* name;
        QByteArray text; // repeated up to the size
        qsizetype size;
        Reading expected;
    } cases[] = {
        {"empty lines", "\n", passes, Reading::Whole},
        {"empty lines ended by CR LF", "\r\n", passes, Reading::Whole},
        {"short rows", "1;\"\";x\r\n", passes, Reading::Whole},
        {"one line", "x", passes, Reading::Whole},
        {"rows of two lines, a quoted line break each", "\"\r\n", passes, Reading::Whole},
        {"too large", {}, refused, Reading::TooLarge},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("case.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (c.text.isEmpty()) // sparse: it takes no room on the disk
            ASSERT_TRUE(file.resize(c.size));
        else
            ASSERT_EQ(file.write(c.text.repeated(c.size / c.text.size())), c.size / c.text.size() * c.text.size());
        file.close();
        EXPECT_EQ(int(readWithin(path, kRoom)), int(c.expected)) << c.name;
    }
}

} // namespace
