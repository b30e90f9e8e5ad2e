/*
 * Tests of the updater's helper functions using gtest and temporary folders. They cover version
 * numbers and texts, path macro replacement, splitting file arguments, keeping named paths inside
 * folders, and decoding command lists. They also cover command-line login parsing, running
 * processes, file sizes, deleting a folder tree, and copying with progress. Each case table pairs
 * an input with its expected result, and the streamed text identifies a failing case.
 */
#include "updater/UpdateUtils.h"

#include "updater/UpdateLog.h"

#include "platform/Exceptions.h"
#include "platform/Win1251.h"
#include "support/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace upd;

namespace {

// An ASSERT_TRUE failure here returns only from this helper, so the calling test carries on. The
// failure is still recorded against it.
void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A number is major·10000 + minor·100 + patch, and the patch is dropped when it is zero. For
// example, 10203 → "1.2.3", 10200 → "1.2", 10010 → "1.0.10", and 0 → "0.0".
TEST(UpdaterVersions, NumbersAndTheirTexts) {
    const struct {
        int number;
        const char* text;
    } cases[] = {{0, "0.0"},     {10000, "1.0"},    {10203, "1.2.3"},
                 {10200, "1.2"}, {10010, "1.0.10"}, {991299, "99.12.99"}};
    for (const auto& c : cases)
        EXPECT_EQ(VersionToStr(c.number), QString::fromLatin1(c.text)) << c.number;
}

TEST(UpdaterVersions, FileVersionTextsGiveTheirNumbers) {
    const struct {
        const char* text;
        int number;
    } cases[] = {{"2.14.7.311", 21407}, {"3", 30000}, {"1.2", 10200},
                 {"1..5", 10000},       {"", 0},      {"1.2.3.x", 10203}};
    for (const auto& c : cases)
        EXPECT_EQ(FileVersionToNumber(QString::fromLatin1(c.text)), c.number) << c.text;
    EXPECT_THROW(FileVersionToNumber(QStringLiteral("n/a")), EConvertError);
    EXPECT_THROW(FileVersionToNumber(QStringLiteral("2.x.1")), EConvertError);
}

// Macro names match regardless of case, and every occurrence is replaced. A bracket that is never
// closed stays as literal text.
TEST(UpdaterCommandLists, PathMacrosAreReplacedWhateverTheirCase) {
    TPathMacros p;
    p.BackupPath = "/b/";
    p.FilesPath = "/f/";
    p.UpdatePath = "/u/";
    p.DllPath = "/app/UPDATE/DLL/";
    p.AppPath = "/app/";
    p.TempPath = "/app/Temp/UpdDB/";
    EXPECT_EQ(ReplacePathMacros("copy [dll_path]a.so [Dll_Path]b.so", p),
              "copy /app/UPDATE/DLL/a.so /app/UPDATE/DLL/b.so");
    EXPECT_EQ(ReplacePathMacros("[BACKUP_PATH]|[files_path]|[UPDATE_PATH]|[app_path]|[TEMP_PATH]x.sql", p),
              "/b/|/f/|/u/|/app/|/app/Temp/UpdDB/x.sql");
    EXPECT_EQ(ReplacePathMacros("[APP_PATH", p), "[APP_PATH");
}

// Arguments are split on runs of blanks, and double quotes keep blanks inside one argument. A
// missing second argument gives an empty destination. An unclosed quote on the second argument
// runs to the end of the text. An unclosed quote on the first argument leaves both results empty.
TEST(UpdaterCommandLists, FileArgumentsArePlainOrQuoted) {
    const struct {
        const char* text;
        const char* source;
        const char* destination;
    } cases[] = {
        {"/a/x.txt /b/y.txt", "/a/x.txt", "/b/y.txt"},
        {"  /a/x.txt   /b/y.txt ", "/a/x.txt", "/b/y.txt"},
        {"/a/only.txt", "/a/only.txt", ""},
        {"\"/a/my file.txt\" \"/b/new dir/f.txt\"", "/a/my file.txt", "/b/new dir/f.txt"},
        {"\"/a/my file.txt\" /b/y.txt", "/a/my file.txt", "/b/y.txt"},
        {"\"/a/my file.txt\" \"/b/y.txt", "/a/my file.txt", "/b/y.txt"},
        {"\"/a/my file.txt /b/y.txt", "", ""},
    };
    for (const auto& c : cases) {
        const TFileArgs a = SplitFileArgs(QString::fromUtf8(c.text));
        EXPECT_EQ(a.Source, QString::fromUtf8(c.source)) << c.text;
        EXPECT_EQ(a.Destination, QString::fromUtf8(c.destination)) << c.text;
    }
}

// A backslash becomes '/', and a plain relative name is appended to the folder without normalising
// "./". Any name that climbs out with "..", is absolute, carries a drive, or is empty yields an
// empty result.
TEST(UpdaterCommandLists, NamedPathsStayInsideTheirFolders) {
    const struct {
        const char* relative;
        const char* inFolder;
    } cases[] = {
        {"a.txt", "/app/a.txt"}, {"lib\\x.so", "/app/lib/x.so"}, {"./a.txt", "/app/./a.txt"},
        {"../a.txt", ""},        {"lib/../../a.txt", ""},        {"..\\a.txt", ""},
        {"/etc/passwd", ""},     {"C:/Windows/x.dll", ""},       {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathInFolder("/app/", QString::fromUtf8(c.relative)), QString::fromUtf8(c.inFolder))
            << c.relative;

    // IsPathInFolders resolves "..", so "/app/../etc/passwd" is outside. It also requires the
    // whole folder prefix, so "/application/x" is not under "/app/". A relative path matches no
    // root.
    const QStringList roots{"/app/", "/srv/files/"};
    EXPECT_TRUE(IsPathInFolders("/app/lib/x.so", roots));
    EXPECT_TRUE(IsPathInFolders("/srv/files/t.xlsx", roots));
    EXPECT_FALSE(IsPathInFolders("/app/../etc/passwd", roots));
    EXPECT_FALSE(IsPathInFolders("/application/x", roots));
    EXPECT_FALSE(IsPathInFolders("app/x", roots));
}

// A file without a UTF-8 mark is decoded as Windows-1251. TextLines splits on "\r\n", "\n" or a
// lone "\r". Empty lines between others are kept, but a final line ending adds no empty entry
// ("x\r\n" gives just "x"). A missing file throws EInOutError.
TEST(UpdaterCommandLists, ListTextsAreWindows1251UnlessMarkedAsUtf8) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("ansi.cmd"), Win1251::encode("//Обновление\r\nCopyFile a b\rlast"));
    writeFile(dir.filePath("utf8.cmd"), QByteArray("\xEF\xBB\xBF") + QString("//Обновление\nx\r\n").toUtf8());
    EXPECT_EQ(TextLines(ReadTextFile(dir.filePath("ansi.cmd"))),
              QStringList({"//Обновление", "CopyFile a b", "last"}));
    EXPECT_EQ(TextLines(ReadTextFile(dir.filePath("utf8.cmd"))), QStringList({"//Обновление", "x"}));
    EXPECT_EQ(TextLines("a\r\n\r\nb"), QStringList({"a", "", "b"}));
    EXPECT_THROW(ReadTextFile(dir.filePath("none.cmd")), EInOutError);
}

// Switches match regardless of case, and each takes the very next argument even when that looks
// like another switch. A switch with nothing after it leaves its value empty, and bare words are
// ignored.
TEST(UpdaterCommandLine, LoginAndPasswordTakeTheNextArgument) {
    const struct {
        QStringList args;
        const char* login;
        const char* password;
    } cases[] = {
        {{"-LOGIN", "anna", "-password"}, "anna", ""},
        {{"-login", "Анна", "-Password", "секрет"}, "Анна", "секрет"},
        {{"next-update", "-password", "p", "-login", "l"}, "l", "p"},
        {{"-login"}, "", ""},
        {{"anna", "p"}, "", ""},
        // A switch in the place of a value is taken as the value.
        {{"-login", "-password", "p"}, "-password", ""},
    };
    for (const auto& c : cases) {
        const TCommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.Login, QString::fromUtf8(c.login)) << c.args.join(' ').toStdString();
        EXPECT_EQ(cl.Password, QString::fromUtf8(c.password)) << c.args.join(' ').toStdString();
    }
}

// A normal exit returns the program's own code. A program that cannot be started returns the
// system error, ENOENT for a missing file. A process killed by a signal returns 128 plus the
// signal number, so SIGTERM (15) gives 143.
TEST(UpdaterProcesses, ExecAndWaitGivesTheExitCodeOrTheSystemError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(ExecAndWait("sh -c \"exit 3\""), 3);
    EXPECT_EQ(ExecAndWait("true"), 0);
    // A quoted argument keeps its blank.
    const QString file = dir.filePath("a b.txt");
    EXPECT_EQ(ExecAndWait("touch \"" + file + "\""), 0);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(ExecAndWait("/no/such/program -x"), ENOENT);
    EXPECT_EQ(ExecAndWait("sh -c \"kill -TERM $$\""), 128 + 15);
}

// Only regular files have a size here: a folder and a missing path both give 0.
TEST(UpdaterFiles, FileSizeOfCountsOnlyFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("f.bin"), QByteArray(1234, 'z'));
    EXPECT_EQ(FileSizeOf(dir.filePath("f.bin")), 1234);
    EXPECT_EQ(FileSizeOf(dir.path()), 0);
    EXPECT_EQ(FileSizeOf(dir.filePath("none")), 0);
}

// Hidden files are removed too. Symbolic links are deleted as links and never followed, so the
// files they point to survive.
TEST(UpdaterFiles, DeleteDirTreeRemovesTheTreeAndNothingALinkPointsTo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString outside = dir.filePath("outside/");
    writeFile(outside + "keep.txt");
    const QString tree = dir.filePath("Temp/");
    writeFile(tree + "a.txt");
    writeFile(tree + ".hidden");
    writeFile(tree + "UpdDB/sub/deep.sql");
    writeFile(tree + "UpdAPP/x.exe");
    // Links out of the tree, to a folder and to a file: the links go, their targets stay.
    ASSERT_TRUE(QFile::link(outside, tree + "UpdDB/to-outside"));
    ASSERT_TRUE(QFile::link(outside + "keep.txt", tree + "UpdAPP/keep-link"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), tree + "broken"));

    EXPECT_TRUE(DeleteDirTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    // QFileInfo::exists follows links and reports a dangling one as absent, so isSymLink is what
    // checks that the broken link itself is gone.
    EXPECT_FALSE(QFileInfo(tree + "broken").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "keep.txt"));

    // Nothing to delete is no failure.
    EXPECT_TRUE(DeleteDirTree(dir.filePath("missing/")));
    // A missing folder counts as success, but an empty path is refused.
    EXPECT_FALSE(DeleteDirTree(QString()));
}

// A folder that never held a file stays, and so does the tree root that contains it. A folder
// emptied by the deletion is removed.
TEST(UpdaterFiles, DeleteDirTreeLeavesFoldersThatNeverHeldAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tree = dir.filePath("Temp/");
    writeFile(tree + "full/f.txt");
    QDir().mkpath(tree + "empty");
    EXPECT_TRUE(DeleteDirTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree + "full"));
    EXPECT_TRUE(QFileInfo(tree + "empty").isDir());
}

TEST(UpdaterFiles, CopyReplacesTheDestinationWithTheWholeFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // At 3 MiB + 17 bytes the copy cannot finish in a single progress step, so the callback must
    // fire more than once. Each call must report a strictly larger count than the last.
    const QByteArray data(3 * 1024 * 1024 + 17, 'd');
    writeFile(dir.filePath("src.fdb"), data);
    writeFile(dir.filePath("dst.fdb"), "old");
    // A restored database keeps the permissions its file had (owner, group and others).
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("dst.fdb"), perms));
    qint64 last = 0, total = 0;
    int calls = 0;
    ASSERT_TRUE(
        CopyFileWithProgress(dir.filePath("src.fdb"), dir.filePath("dst.fdb"), [&](qint64 done, qint64 all) {
            EXPECT_GT(done, last);
            last = done;
            total = all;
            ++calls;
        }));
    EXPECT_EQ(readFile(dir.filePath("dst.fdb")), data);
    // The mask 0xF0FF keeps the owner, group and other permission flags. It drops Qt's "User"
    // flags, which reflect the running user's access rather than the file's mode.
    EXPECT_EQ(QFile::permissions(dir.filePath("dst.fdb")) & 0xF0FF, perms);
    EXPECT_EQ(last, data.size());
    EXPECT_EQ(total, data.size());
    EXPECT_GT(calls, 1);

    // A failed copy leaves the destination as it was and no stray file beside it.
    QString error;
    // An empty callback is accepted. The missing source must produce an error text and leave the
    // earlier copy untouched.
    EXPECT_FALSE(CopyFileWithProgress(dir.filePath("none.cdb"), dir.filePath("dst.fdb"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(dir.filePath("dst.fdb")), data);
    EXPECT_FALSE(
        CopyFileWithProgress(dir.filePath("src.fdb"), dir.filePath("no/such/folder/x.cdb"), {}, &error));
    // Only src.fdb and dst.fdb may remain in the folder, so neither failed copy left a temporary
    // or partial file in it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

} // namespace
