/*
 * Checks WriteErrorLog: the entry layout of dash lines, time, CR LF endings and Windows-1251 text
 * on disk, the exception fields in order, and a call stack cut to 50 frames that names functions
 * with file and line. It also covers the upload hook plugged in through the core services and the
 * no-send flag, failed writes and uploads that never reach the caller, and whole entries from
 * eight concurrent threads. Further cases are uploads that a worker asks for running on the main
 * thread, and the application's exception handler. The fixture points the log at a fresh temporary
 * folder for each test.
 */
#include "support/Printers.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/ui/Application.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include "firebird/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class ErrorLogTest : public ::testing::Test {
protected:
    // The no-send flag is global and one test sets it, so each test starts with sending on.
    void SetUp() override {
        SetErrorLogFolder(dir.path());
        SetNoSendError(false);
    }
    // Detaches the log folder and removes any message box answerer a test installed.
    void TearDown() override {
        SetErrorLogFolder(QString());
        SetMessageBoxAnswerer({});
    }
    // Returns no lines when the file is missing. Splitting on CR LF leaves an empty last element
    // after the final line ending, which the expected sizes count.
    QStringList lines() {
        QFile f(ErrorLogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString text = Win1251::decode(f.readAll());
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\\r]\\n")))) << "lines must end with CR LF";
        return text.split(QStringLiteral("\r\n"));
    }
    // The log's upload as synchronisation plugs it in.
    static void plugUpload(std::function<void(int kind, const QString& file)> upload) {
        TCoreServices core;
        core.UploadLog = std::move(upload);
        SetCoreServices(core);
    }

    QTemporaryDir dir;
    // Installs an empty TCoreServices for the fixture's lifetime, so no upload runs unless a test
    // plugs one in.
    TScopedCoreServices scopedCoreServices{TCoreServices{}};
};

// Each level adds one frame, so a depth of 80 gives more than 50 frames. The code after the
// recursive call keeps it from being a tail call.
[[gnu::noinline]] void throwDeep(int depth) {
    if (depth == 0)
        throw EInvalidData(QStringLiteral("deep"));
    throwDeep(depth - 1);
    asm volatile(""); // keeps the frames from being folded into a loop
}

// Raises a database error with an SQL code and an engine error code, so the log writes its SQL
// fields.
[[gnu::noinline]] void throwDatabaseError() {
    throw fb::Error(QStringLiteral("lock conflict on no wait transaction"), -901, 335544345);
    asm volatile("");
}

TEST_F(ErrorLogTest, TextOnlyEntryIsTheHeaderAndTheText) {
    WriteErrorLog(QStringLiteral("Ошибка при резервном копировании базы данных"));
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 5); // three header lines, the text, and the empty rest after the last CR LF
    EXPECT_EQ(l[0], QString(50, u'-'));
    // The second header line is the entry's time, for example "05.03.2020 9:07:41".
    EXPECT_TRUE(QDateTime::fromString(l[1], QStringLiteral("dd.MM.yyyy H:mm:ss")).isValid()) << l[1].toStdString();
    EXPECT_EQ(l[2], QString(50, u'-'));
    EXPECT_EQ(l[3], QStringLiteral("Ошибка при резервном копировании базы данных"));
    EXPECT_EQ(l[4], QString());
    QFile f(ErrorLogFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(Win1251::encode(QStringLiteral("Ошибка")))); // Windows-1251 on disk
}

// Each case checks that its keys appear as line prefixes in the given order.
TEST_F(ErrorLogTest, ExceptionBlocksInOrder) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        QStringList expectedKeys;
    };
    const QStringList withSql{"ErrorClass: EFIBError", "Message: ", "SQLCode: -803", "IBErrorCode: 335544665", "Win: ", "CallStack:"};
    const QStringList without{"ErrorClass: EInvalidData", "Message: ", "Win: ", "CallStack:"};
    const std::vector<Case> cases = {
        {"database error", [] { throw fb::Error(QStringLiteral("violation of PRIMARY or UNIQUE KEY"), -803, 335544665); }, withSql},
        {"own exception", [] { throw EInvalidData(QStringLiteral("плохие данные")); }, without},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's entry so the lines hold only this one.
        QFile::remove(ErrorLogFileName());
        try {
            c.raise();
        } catch (const std::exception& e) {
            // False asks for no header, which is checked at the end of the loop.
            WriteErrorLog(QString(), &e, false);
        }
        const QStringList l = lines();
        int at = 0;
        for (const QString& key : c.expectedKeys) {
            // The scan never goes back, so a key found only before the previous one counts as
            // missing.
            while (at < l.size() && !l[at].startsWith(key))
                ++at;
            EXPECT_LT(at, l.size()) << "missing or out of order: " << key.toStdString();
        }
        // Only the database error writes an SQLCode line.
        EXPECT_EQ(l.filter(QStringLiteral("SQLCode")).size(), c.expectedKeys.size() == withSql.size() ? 1 : 0);
        EXPECT_FALSE(l.first().startsWith(u'-')); // no header asked for
    }
}

TEST_F(ErrorLogTest, CallStackIsCutToFiftyLines) {
    try {
        throwDeep(80);
    } catch (const Exception& e) {
        // Makes sure the stack really exceeds the cut before the cut is checked.
        ASSERT_GT(e.callStack().size(), 50);
        WriteErrorLog(QString(), &e);
    }
    const QStringList l = lines();
    const int stackAt = int(l.indexOf(QStringLiteral("CallStack:")));
    ASSERT_GE(stackAt, 0);
    // Example: with "CallStack:" at index 10 in 63 lines, 52 lines follow it, and 63 - 10 - 3 = 50
    // frames.
    EXPECT_EQ(l.size() - stackAt - 3, 50); // 50 frames, the empty line that ends the entry, the split's tail
    EXPECT_EQ(l[l.size() - 2], QString());
    EXPECT_EQ(l.last(), QString());
}

TEST_F(ErrorLogTest, StackLinesNameFunctionsFilesAndLines) {
    const struct {
        const char* name;
        std::function<void()> raise;
    } cases[] = {
        {"own exception", [] { throwDeep(2); }},
        {"database error", [] { throwDatabaseError(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ErrorLogFileName());
        try {
            c.raise();
        } catch (const std::exception& e) {
            WriteErrorLog(QString(), &e);
        }
        const QStringList l = lines();
        const QStringList stack = l.mid(l.indexOf(QStringLiteral("CallStack:")) + 1);
        // The test program is built with debug information. The throwing line may be code
        // inlined from a header, so its file is any file.
        const QStringList named = stack.filter(QRegularExpression(QStringLiteral(
            R"(\((\(anonymous namespace\)::)?(throwDeep\(int\)|throwDatabaseError\(\))\+0x[0-9a-f]+\) \S+:\d+$)")));
        EXPECT_FALSE(named.isEmpty()) << stack.join(u'\n').toStdString();
        // At least one frame must point into this test file.
        EXPECT_FALSE(stack.filter(QRegularExpression(QStringLiteral(R"(ErrorLogTest\.cpp:\d+$)"))).isEmpty());
    }
}

TEST_F(ErrorLogTest, UploadRulesAndNoSendError) {
    int uploads = 0;
    // The upload gets the log kind and file name; deleting the file plays a server that took it.
    plugUpload([&](int kind, const QString& file) {
        ++uploads;
        EXPECT_EQ(kind, LogKindError);
        QFile::remove(file); // the server accepted it
    });
    WriteErrorLog(QStringLiteral("first"));
    EXPECT_EQ(uploads, 1);
    EXPECT_FALSE(QFile::exists(ErrorLogFileName()));
    // While sending is off, entries are still written and accumulate in the file.
    SetNoSendError(true);
    WriteErrorLog(QStringLiteral("second"));
    WriteErrorLog(QStringLiteral("third"));
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(lines().filter(QRegularExpression(QStringLiteral("^(second|third)$"))).size(), 2);

    // An upload that fails keeps the file, and the caller never sees the failure.
    SetNoSendError(false);
    // The failing upload leaves the file with second, third and fourth in it.
    plugUpload([](int, const QString&) { throw std::runtime_error("server down"); });
    EXPECT_NO_THROW(WriteErrorLog(QStringLiteral("fourth")));
    EXPECT_EQ(lines().filter(QStringLiteral("fourth")).size(), 1);
}

TEST_F(ErrorLogTest, AnEntryThatCannotBeWrittenIsNotOffered) {
    // A device that takes no byte: the write fails after the file opened.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), ErrorLogFileName()));
    int uploads = 0;
    plugUpload([&](int, const QString&) { ++uploads; });
    EXPECT_NO_THROW(WriteErrorLog(QStringLiteral("lost")));
    EXPECT_EQ(uploads, 0);
}

TEST_F(ErrorLogTest, EntriesFromManyThreadsStayWhole) {
    std::vector<std::thread> threads;
    // 8 threads of 100 entries give 800 entries, each with a 200-character body.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                WriteErrorLog(QStringLiteral("thread %1 entry %2 ").arg(t).arg(i) + QString(200, u'ж'));
        });
    for (auto& th : threads)
        th.join();
    const QStringList l = lines();
    int entries = 0;
    // An entry is two dash lines with the time between them, followed by a body that must be
    // whole; interleaved writes would break the shape or the count.
    for (int i = 0; i + 3 < l.size(); ++i) {
        if (l[i] == QString(50, u'-') && l[i + 2] == QString(50, u'-')) {
            ++entries;
            EXPECT_TRUE(l[i + 3].startsWith(QStringLiteral("thread ")) && l[i + 3].endsWith(QString(200, u'ж')));
            // Skips past the header so the body is not scanned again.
            i += 3;
        }
    }
    EXPECT_EQ(entries, 800);
}

TEST_F(ErrorLogTest, UploadAskedByAWorkerRunsOnTheMainThread) {
    QList<QThread*> uploadThreads;
    plugUpload([&](int, const QString&) { uploadThreads << QThread::currentThread(); });
    std::thread worker([] { WriteErrorLog(QStringLiteral("from a worker")); });
    worker.join();
    // The upload is queued to the main thread and runs only when its events are processed.
    EXPECT_TRUE(uploadThreads.isEmpty()); // handed over, not run on the worker
    QCoreApplication::processEvents();
    ASSERT_EQ(uploadThreads.size(), 1);
    EXPECT_EQ(uploadThreads[0], QCoreApplication::instance()->thread());
}

TEST_F(ErrorLogTest, UnwritableLogIsSkippedSilently) {
    // The folder does not exist, so the log cannot be opened; the write is dropped without an
    // exception.
    SetErrorLogFolder(dir.filePath(QStringLiteral("no/such/folder")));
    EXPECT_NO_THROW(WriteErrorLog(QStringLiteral("lost")));
}

TEST_F(ErrorLogTest, ApplicationHandlerLogsAndShowsTheGenericBox) {
    QList<MessageBoxRequest> boxes;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes << r;
        return QMessageBox::Ok;
    });
    EInvalidOperation e(QStringLiteral("не вышло"));
    // The handler writes the exception to the log and shows one generic error box.
    DVApplication::HandleException(&e);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("В ходе выполнения операции произошла ошибка"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(lines().contains(QStringLiteral("Message: не вышло")));
}

} // namespace
