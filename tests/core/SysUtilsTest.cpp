/*
 * Exercises the platform helpers against a real file tree, real processes, the clipboard and the
 * host resolver. The SysUtilsFiles fixture builds each tree inside a fresh temporary folder and
 * gives every file one byte and a chosen modification time. Those times come from three instants
 * fixed when the fixture is built, so the tests compare dates without racing the clock. The file
 * tests then call the listing and deletion routines on that tree and check the names, the order
 * and which files and folders remain. The remaining tests need no fixture: they start shell
 * commands or query the network stack directly.
 */
#include "platform/SysUtils.h"
#include "support/Printers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class SysUtilsFiles : public ::testing::Test {
protected:
    // Every helper builds its paths under tmp, so a temporary folder that could not be created
    // stops the test before anything is written.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    // Root of the fixture tree, with its trailing "/".
    QString root() const { return tmp.path() + u'/'; }

    // The default time is read at each call, so it can fall a moment after the fixture's now. An
    // ASSERT here leaves only this helper, not the test that called it; the caller keeps running
    // with the file missing.
    void makeFile(const QString& relative, const QDateTime& written = QDateTime::currentDateTime()) {
        const QString path = root() + relative;
        // Missing parent folders are created first, so nested paths such as sub/deep/d.log need no
        // separate makeFolder call.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << relative.toStdString();
        f.write("x");
        f.flush();
        // Flushing first pushes the buffered byte to disk; a write landing after setFileTime would
        // move the time back to the present.
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    void makeFolder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(root() + relative)); }
    bool exists(const QString& relative) const { return QFileInfo::exists(root() + relative); }

    QTemporaryDir tmp;
    // lastWeek and longAgo are derived from now, and members initialise in declaration order, so
    // now must stay declared above them.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime lastWeek = now.addDays(-7);
    const QDateTime longAgo = now.addDays(-30);
};

} // namespace

TEST_F(SysUtilsFiles, ListingFollowsMasksDatesAndOrder) {
    makeFile("a.LOG", longAgo);
    makeFile("b.log", now);
    makeFile("README", longAgo);
    makeFile(".hidden.log", longAgo);
    makeFile("sub/c.log", now);
    makeFile("sub/deep/d.log", now);
    makeFile("sub/deep/e.txt", now);
    makeFolder(".git");
    makeFolder("second");

    QStringList names;
    // Only files of the top folder come back, without their path. The mask ignores case, *.* also
    // takes a name with no dot such as README, folders are left out, and the order ignores case,
    // so README comes after b.log.
    ListFiles(root() + "*.*", names);
    EXPECT_EQ(names, QStringList({".hidden.log", "a.LOG", "b.log", "README"}));

    names.clear();
    // With a date, only files written before it are listed: a.LOG and .hidden.log are thirty days
    // old, while b.log is from now.
    ListFiles(root() + "*.log", names, lastWeek);
    EXPECT_EQ(names, QStringList({".hidden.log", "a.LOG"}));

    names.clear();
    // A mask with no wildcard still matches both folders whose names begin with s.
    ListSubFolders(root() + "s", names);
    EXPECT_EQ(names, QStringList({"second", "sub"}));
    names.clear();
    ListSubFolders(root() + "*", names);
    EXPECT_EQ(names, QStringList({"second", "sub"})) << "names beginning with '.' are skipped";

    // The date rule holds only for the top folder.
    QStringList paths;
    // Paths come back whole, built from the root; the files in the subfolders are new, yet they
    // are still listed.
    ListFilesRecursive(root() + "*.log", paths, lastWeek);
    EXPECT_EQ(paths, QStringList({root() + ".hidden.log", root() + "a.LOG", root() + "sub/c.log",
                                  root() + "sub/deep/d.log"}));

    paths.clear();
    // Each folder's subfolders come before the folder itself, so sub/deep precedes sub, while
    // siblings keep name order.
    ListFoldersRecursive(root(), paths);
    EXPECT_EQ(paths, QStringList({root() + "second", root() + "sub/deep", root() + "sub"}));
}

TEST_F(SysUtilsFiles, DeleteFilesOlderThanKeepsNewerFilesAndTheirFolder) {
    makeFile("old.bkp", longAgo);
    makeFile("new.bkp", now);
    // The old file goes and the new one stays; the top folder survives because it is not empty.
    EXPECT_TRUE(DeleteFilesOlderThan(root(), lastWeek));
    EXPECT_FALSE(exists("old.bkp"));
    EXPECT_TRUE(exists("new.bkp"));
    EXPECT_TRUE(QFileInfo(tmp.path()).isDir());
}

TEST_F(SysUtilsFiles, DeleteFilesOlderThanRemovesAFolderWhoseFilesAreAllOld) {
    makeFile("old.bkp", longAgo);
    // Below the top folder every file goes, whatever its date.
    makeFile("pkg/new.upd", now);
    EXPECT_TRUE(DeleteFilesOlderThan(root(), lastWeek));
    // Once pkg and the top folder are empty, both are removed, the temporary folder itself
    // included.
    EXPECT_FALSE(QFileInfo::exists(tmp.path()));
}

TEST_F(SysUtilsFiles, DeleteFilesOlderThanLeavesFoldersThatHeldNoFile) {
    makeFile("old.bkp", longAgo);
    makeFile("pkg/new.upd", now);
    // A folder that never held a file survives, and that keeps pkg and the top folder in place as
    // well.
    makeFolder("pkg/empty");
    EXPECT_TRUE(DeleteFilesOlderThan(root(), lastWeek));
    EXPECT_FALSE(exists("old.bkp"));
    EXPECT_FALSE(exists("pkg/new.upd"));
    EXPECT_TRUE(exists("pkg/empty"));
}

TEST_F(SysUtilsFiles, DeleteFilesOlderThanStopsAtAFileThatCannotBeDeleted) {
    makeFile("a.tmp");
    makeFile("b.tmp");
    makeFile("c.tmp");
    makeFile("sub/d.tmp");
    // Write permission is dropped only for b.tmp, the second file in name order.
    ASSERT_TRUE(QFile::setPermissions(root() + "b.tmp", QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    // Without a date every file counts as old. The call returns false at b.tmp and leaves c.tmp
    // and the subfolder untouched, so the work goes in name order and stops at the first failure.
    EXPECT_FALSE(DeleteFilesOlderThan(root()));
    EXPECT_FALSE(exists("a.tmp"));
    EXPECT_TRUE(exists("b.tmp"));
    EXPECT_TRUE(exists("c.tmp"));
    EXPECT_TRUE(exists("sub/d.tmp"));

    EXPECT_FALSE(DeleteFilesOlderThan(QString()));
}

TEST_F(SysUtilsFiles, RemoveFolderTreeRemovesOnlyEmptyFolders) {
    makeFolder("t/a/b");
    makeFolder("t/c");
    // A trailing / is accepted, and a tree made only of empty folders is removed whole and
    // reported as success.
    EXPECT_TRUE(RemoveFolderTree(root() + "t/"));
    EXPECT_FALSE(exists("t"));

    makeFolder("u/a/b");
    makeFile("u/z/file");
    // Empty branches are removed even when the call fails: u/a goes, while u/z stays because of
    // its file.
    EXPECT_FALSE(RemoveFolderTree(root() + "u"));
    EXPECT_FALSE(exists("u/a"));
    EXPECT_TRUE(exists("u/z/file"));
    EXPECT_FALSE(RemoveFolderTree(root() + "missing"));
}

TEST_F(SysUtilsFiles, BrowseForFolderStoresTheChosenFolder) {
    makeFolder("start");
    makeFolder("chosen");
    const QString chosen = root() + "chosen";
    QString startSeen;
    // Each answer schedules a zero-delay timer, which fires only once the dialog's own modal loop
    // is running. accept is copied because answer returns before the timer fires, while startSeen
    // and chosen live until the test ends. An ASSERT inside leaves only the timer callback.
    auto answer = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            startSeen = files->directory().absolutePath();
            if (!accept)
                return dialog->reject();
            files->selectFile(chosen);
            dialog->accept();
        });
    };

    QString folder = root() + "start";
    answer(true);
    // The folder passed in is both the starting folder, which startSeen checks, and the place the
    // chosen folder is written back to.
    EXPECT_TRUE(BrowseForFolder(nullptr, "Папка", folder));
    EXPECT_EQ(startSeen, root() + "start");
    EXPECT_EQ(folder, chosen);

    // Here the start folder does not exist and the dialog is cancelled.
    folder = root() + "missing";
    answer(false);
    EXPECT_FALSE(BrowseForFolder(nullptr, "Папка", folder));
    EXPECT_EQ(folder, "") << "a folder that does not exist is forgotten";
}

TEST(SysUtils, ProcessesStartWithAndWithoutWaiting) {
    // The program's exit code is passed through; a program that cannot start and an empty command
    // both give -1.
    EXPECT_EQ(ExecAndWait("sh -c \"exit 3\""), 3);
    EXPECT_EQ(ExecAndWait("true"), 0);
    EXPECT_EQ(ExecAndWait("/no/such/program"), -1);
    EXPECT_EQ(ExecAndWait(""), -1);

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString marker = tmp.filePath("started marker");
    // The marker path contains a space, so it is quoted inside the shell text. The shell waits 0.2
    // s before writing, and the next check relies on that delay.
    StartProcess("sh -c \"sleep 0.2; echo > '" + marker + "'\"");
    EXPECT_FALSE(QFileInfo::exists(marker)) << "StartProcess must not wait";
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to ten seconds, so a slow machine does not fail the test.
    while (!QFileInfo::exists(marker) && clock.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST(SysUtils, ProcessStartedWithInputReadsItOnStandardInput) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString out = tmp.filePath("input seen");
    // The program reads its input only after the caller has gone on.
    ASSERT_TRUE(StartProcessWithInput("sh", {"-c", "sleep 0.2; cat > \"$0\"", out}, "секрет\n"));
    QElapsedTimer clock;
    clock.start();
    // A non-empty size shows only that cat has started writing; the extra 50 ms below lets it
    // finish before the file is read.
    while (QFileInfo(out).size() == 0 && clock.elapsed() < 10000)
        QThread::msleep(20);
    QThread::msleep(50);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "секрет\n");

    EXPECT_FALSE(StartProcessWithInput("/no/such/program", {}, "x"));
    EXPECT_FALSE(StartProcessWithInput("true", {}, QByteArray(1 << 20, 'x'))) << "more than a pipe holds";
}

TEST(SysUtils, ClipboardTakesUnicodeTextButNotAnEmptyOne) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    CopyToClipboardUnicode("dv://flat.id=120000045 Привет");
    EXPECT_EQ(clipboard->text(), "dv://flat.id=120000045 Привет");
    // An empty text leaves the clipboard as it was instead of clearing it.
    CopyToClipboardUnicode("");
    EXPECT_EQ(clipboard->text(), "dv://flat.id=120000045 Привет");
}

TEST(SysUtils, NetworkNames) {
    EXPECT_FALSE(GetComputerNameStr().isEmpty());
    EXPECT_EQ(GetAddressByHostName("localhost"), "127.0.0.1");
    EXPECT_EQ(GetAddressByHostName("no-such-host.invalid"), "");
    EXPECT_EQ(GetAddressByHostName(""), "");
    // An address written out stands for itself; only IPv4 ones are answered.
    EXPECT_EQ(GetAddressByHostName("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(GetAddressByHostName("::1"), "");
    // Reverse look-up takes IPv4 text only; anything else, an IPv6 literal included, gives an
    // empty string.
    EXPECT_FALSE(GetHostNameByAddress("127.0.0.1").isEmpty());
    EXPECT_EQ(GetHostNameByAddress("not an address"), "");
    EXPECT_EQ(GetHostNameByAddress("::1"), "");
}

// Reverse look-ups answer international names in their ASCII form; the user reads them decoded.
TEST(SysUtils, HostNamesFromTheResolverAreDecoded) {
    const struct {
        const char* resolver;
        const char16_t* shown;
    } cases[] = {
        {"xn--e1afmkfd.xn--p1ai", u"пример.рф"},
        {"pc-7.xn--80aswg.local", u"pc-7.сайт.local"},
        {"buh-pc.office.local", u"buh-pc.office.local"},
        {"xn--zz", u"xn--zz"},
    };
    // Each name is converted label by label, so ASCII labels such as pc-7 and local stay as they
    // are; the last case expects its name back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(HostNameFromResolver(c.resolver), QString::fromUtf16(c.shown)) << c.resolver;
}
