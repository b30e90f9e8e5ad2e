/*
 * Shared helpers of the updater. They convert version numbers to and from text, expand path macros
 * and check that a package's paths stay inside allowed folders, and split command-line and
 * file-command arguments. They also read list files into lines, run a command and wait for it,
 * delete a folder tree bottom-up, copy files through a save file, and read a password from
 * standard input. The functions keep no state between calls; each works on its arguments, the
 * process environment or standard input.
 */
#include "updater/UpdateUtils.h"

#include "updater/UpdateLog.h"

#include "platform/Exceptions.h"
#include "platform/Win1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace upd {

// Each part is taken modulo 100, so higher digits are dropped: 1020304 gives a = 102 % 100 = 2, b
// = 10203 % 100 = 3, c = 4, and the text "2.3.4".
QString VersionToStr(int number) {
    const int c = number % 100;
    const int b = number / 100 % 100;
    const int a = number / 10000 % 100;
    QString text = QString::number(a) + u'.' + QString::number(b);
    if (c != 0)
        text += u'.' + QString::number(c);
    return text;
}

// Parts are not limited to 0..99, so a large one spills into the next weight: "1.150" gives 10000
// + 15000 = 25000, the same as "2.50". The emptiness test comes before trimming, so "2..3" stops
// at 20000 while "2. .3" throws on its blank part.
int FileVersionToNumber(const QString& fileVersion) {
    static const int weights[] = {10000, 100, 1};
    const QStringList parts = fileVersion.split(u'.');
    int number = 0;
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            break;
        bool ok = false;
        const int value = parts[i].trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(parts[i]));
        number += value * weights[i];
    }
    return number;
}

QString ReplacePathMacros(const QString& text, const TPathMacros& paths) {
    QString out = text;
    const std::pair<const char*, const QString*> macros[] = {
        {"[BACKUP_PATH]", &paths.BackupPath}, {"[FILES_PATH]", &paths.FilesPath},
        {"[UPDATE_PATH]", &paths.UpdatePath}, {"[DLL_PATH]", &paths.DllPath},
        {"[APP_PATH]", &paths.AppPath},       {"[TEMP_PATH]", &paths.TempPath},
    };
    // Each pass runs over the output of the previous one, so a folder value that contains a later
    // macro's text has that text replaced as well.
    for (const auto& [macro, value] : macros)
        out.replace(QLatin1String(macro), *value, Qt::CaseInsensitive);
    return out;
}

// A later switch overrides an earlier one. The value after a switch is consumed even when it is
// itself a switch: "-login -password x" gives the login "-password", and x is then skipped,
// leaving the password empty.
TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString* target = nullptr;
        if (arguments[i].compare(QLatin1String("-login"), Qt::CaseInsensitive) == 0)
            target = &result.Login;
        else if (arguments[i].compare(QLatin1String("-password"), Qt::CaseInsensitive) == 0)
            target = &result.Password;
        if (!target)
            continue;
        ++i;
        *target = i < arguments.size() ? arguments[i] : QString();
    }
    return result;
}

int ExecAndWait(const QString& commandLine) {
    const QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return ENOENT;
    // The encoded arguments must outlive argv, which points into their buffers; posix_spawnp needs
    // the null entry at the end and searches PATH for argv[0].
    std::vector<QByteArray> bytes;
    bytes.reserve(args.size());
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    // Standard input, output and error only: a program the command leaves running must
    // not hold the database's files or the engine's locks open after the updater.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return ENOMEM;
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, so started is returned as
    // the result directly.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return started;
    int status = 0;
    // A wait interrupted by a signal is retried; any other failure returns errno.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by signal 9 gives 137; -1 covers any other status.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

qint64 FileSizeOf(const QString& path) {
    const QFileInfo fi(path);
    return fi.isFile() ? fi.size() : 0;
}

namespace {

// The entries to delete below a folder, depth first: each folder's own entries (files,
// links and anything else that is not a real folder) before those of its sub-folders.
void collectEntries(const QString& folder, QStringList& files) {
    const QDir dir(folder);
    // Sorting by name with DirsLast puts the files before the folders. A symbolic link to a folder
    // counts as an entry to delete and is not descended into.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDir::Name | QDir::IgnoreCase | QDir::DirsLast);
    QStringList subFolders;
    for (const QFileInfo& fi : entries) {
        if (fi.isDir() && !fi.isSymLink())
            subFolders << fi.filePath();
        else
            files << fi.filePath();
    }
    for (const QString& sub : std::as_const(subFolders))
        collectEntries(sub, files);
}

} // namespace

bool DeleteDirTree(const QString& folder) {
    // An empty text would name the current folder.
    if (folder.isEmpty())
        return false;
    QStringList files;
    collectEntries(folder, files);
    QStringList folders;
    for (const QString& file : std::as_const(files)) {
        if (!QFile::remove(file))
            return false;
        // Only folders that held a deleted entry are collected, so an empty sub-folder is left for
        // the loop below to skip.
        const QString parent = QFileInfo(file).path();
        if (!folders.contains(parent))
            folders << parent;
    }
    // A folder's path is a prefix of its sub-folders' paths, so the reverse name order
    // takes the deeper ones first.
    std::sort(folders.begin(), folders.end());
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        QDir().rmdir(*it);
    // rmdir removes only an empty folder, so the top folder goes only when everything beneath it
    // went.
    QDir().rmdir(folder);
    return true;
}

namespace {

// Both public copies share this routine; sourceMode decides whether the source's permission bits
// are applied to the copy. fail fills whichever outputs the caller passed and puts EIO in place of
// a zero code.
bool copyFile(const QString& source, const QString& destination, const CopyProgress& progress,
              bool sourceMode, QString* errorText, int* errorCode) {
    auto fail = [&](const QString& text, int code) {
        if (errorText)
            *errorText = text;
        if (errorCode)
            *errorCode = code != 0 ? code : EIO;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString(), errno);
    // The source's mode is read once here and used only when sourceMode is set.
    struct stat st {};
    if (::fstat(in.handle(), &st) != 0)
        return fail(in.errorString(), errno);
    const qint64 total = in.size();
    QSaveFile out(destination);
    // Without the direct-write fallback, a folder that cannot take the temporary file makes open
    // fail. The destination is then never written over in place.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString(), errno);
    // Progress is reported after each 1 MiB chunk: a 2.5 MiB file gives calls at 1, 2 and 2.5 MiB,
    // each with the same total.
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return fail(in.errorString(), errno);
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return fail(out.errorString(), errno);
        copied += n;
        if (progress)
            progress(copied, total);
    }
    // A source that changed its size under the copy gives no trustworthy copy.
    if (copied != total || in.size() != total)
        return fail(QStringLiteral("The copy of %1 is incomplete").arg(source), EIO);
    // The flush puts the buffered data into the temporary file before its mode changes. The 0777
    // mask keeps only the read, write and execute bits of owner, group and others.
    if (sourceMode && (!out.flush() || ::fchmod(out.handle(), st.st_mode & 0777) != 0))
        return fail(QStringLiteral("Cannot set the mode of %1").arg(destination), errno);
    // commit puts the temporary file in place of the destination; any earlier return leaves it
    // uncommitted, so the destination stays as it was.
    if (!out.commit())
        return fail(out.errorString(), errno);
    return true;
}

} // namespace

bool CopyFileWithProgress(const QString& source, const QString& destination, const CopyProgress& progress,
                          QString* errorText, int* errorCode) {
    return copyFile(source, destination, progress, false, errorText, errorCode);
}

bool CopyProgramFile(const QString& source, const QString& destination, QString* errorText, int* errorCode) {
    return copyFile(source, destination, {}, true, errorText, errorCode);
}

QString ReadTextFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    static const QByteArray bom("\xEF\xBB\xBF");
    // The mark is cut off before decoding. Text without it is taken as Windows-1251, even if its
    // bytes are UTF-8.
    return bytes.startsWith(bom) ? QString::fromUtf8(bytes.mid(bom.size())) : Win1251::decode(bytes);
}

// For example, "a\r\nb\n\nc" gives "a", "b", "" and "c"; "a\n" gives only "a"; an empty text gives
// no lines.
QStringList TextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString NativePath(const QString& path) {
    QString out = path;
    // Only the separators change; "." parts and doubled slashes stay as they are.
    return out.replace(u'\\', u'/');
}

namespace {

// Only a whole part equal to ".." counts: "a..b/c" passes while "a/../b" does not. The path must
// already use "/" separators.
bool hasParentPart(const QString& path) {
    const QStringList parts = path.split(u'/');
    return parts.contains(QStringLiteral(".."));
}

} // namespace

QString PathInFolder(const QString& folder, const QString& relative) {
    const QString rel = NativePath(relative);
    // rel[1] == ':' catches a drive name such as "C:x" even without a slash after it.
    if (rel.isEmpty() || rel.startsWith(u'/') || (rel.size() >= 2 && rel[1] == u':') || hasParentPart(rel))
        return {};
    // The folder is joined as it is: "Bin\x.dll" in "/opt/app/" gives "/opt/app/Bin/x.dll".
    return folder + rel;
}

bool IsPathInFolders(const QString& path, const QStringList& folders) {
    const QString p = NativePath(path);
    if (!QDir::isAbsolutePath(p) || hasParentPart(p))
        return false;
    // ".." parts were already refused, so cleaning only folds "." parts and doubled slashes.
    const QString clean = QDir::cleanPath(p);
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString root = QDir::cleanPath(folder);
        // A folder must match as a whole prefix followed by "/", so "/opt/app2/x" is not inside
        // "/opt/app". The root "/" already ends with "/" and takes every absolute path.
        if (clean == root || clean.startsWith(root.endsWith(u'/') ? root : root + u'/'))
            return true;
    }
    return false;
}

TFileArgs SplitFileArgs(const QString& arguments) {
    const QString text = arguments.trimmed();
    TFileArgs args;
    const qsizetype q1 = text.indexOf(u'"');
    if (q1 < 0) {
        // Without quotes, only the first blank splits: "a b c" gives the source "a" and the
        // destination "b c".
        const qsizetype blank = text.indexOf(u' ');
        if (blank < 0) {
            args.Source = text;
        } else {
            args.Source = text.left(blank).trimmed();
            args.Destination = text.mid(blank + 1).trimmed();
        }
        return args;
    }
    const qsizetype q2 = text.indexOf(u'"', q1 + 1);
    if (q2 < 0)
        return args;
    // Text before the first quote is ignored: `x "a b" "c"` gives the source "a b" and the
    // destination "c".
    args.Source = text.mid(q1 + 1, q2 - q1 - 1).trimmed();
    QString dest = text.mid(q2 + 1).trimmed();
    // An unquoted destination is the rest of the text as it is. An opening quote with no closing
    // quote takes the rest after it.
    if (const qsizetype d1 = dest.indexOf(u'"'); d1 >= 0) {
        const qsizetype d2 = dest.indexOf(u'"', d1 + 1);
        dest = (d2 < 0 ? dest.mid(d1 + 1) : dest.mid(d1 + 1, d2 - d1 - 1)).trimmed();
    }
    args.Destination = dest;
    return args;
}

// Reads one byte at a time so that nothing after the newline is taken from standard input. The
// first byte may take up to one second to come and each later one up to five. A silence, an error,
// the end of input, a newline or 64 KiB ends the line, and interrupted calls are retried.
QString ReadHandedOverPassword() {
    if (::isatty(STDIN_FILENO))
        return {};
    QByteArray line;
    for (;;) {
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, line.isEmpty() ? 1000 : 5000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n' || line.size() >= 64 * 1024)
            break;
        line += c;
    }
    return QString::fromUtf8(line);
}

} // namespace upd
