#include "platform/SysUtils.h"

#include "platform/Exceptions.h"
#include "platform/IpAddress.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The "Name:  value kB" fields of a /proc file, in bytes; -1 when absent.
qint64 procFieldBytes(const QByteArray& text, const QByteArray& name) {
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(name + ':'))
            continue;
        bool ok = false;
        const qint64 kb = line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kb * 1024 : -1;
    }
    return -1;
}

QByteArray procText(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

qint64 AvailableMemory() {
    const QByteArray meminfo = procText("/proc/meminfo");
    const qint64 free = procFieldBytes(meminfo, "MemAvailable");
    if (free < 0)
        return -1;
    qint64 available = free + std::max<qint64>(procFieldBytes(meminfo, "SwapFree"), 0);
    const QByteArray status = procText("/proc/self/status");
    const struct {
        int resource;
        const char* used;
    } limits[] = {{RLIMIT_AS, "VmSize"}, {RLIMIT_DATA, "VmData"}};
    for (const auto& l : limits) {
        rlimit limit{};
        if (::getrlimit(l.resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            continue;
        const qint64 used = std::max<qint64>(procFieldBytes(status, l.used), 0);
        available = std::min(available, qint64(limit.rlim_cur) - used);
    }
    return std::max<qint64>(available, 0);
}

QString GetOSVersionText() {
    // Linux has no service packs; the kernel version stands for the build and the
    // distribution's name for the extra text.
    struct utsname u {};
    if (uname(&u) != 0)
        return {};
    const QString release = QString::fromLocal8Bit(u.release);
    const QStringList parts = release.split(QRegularExpression(QStringLiteral("[.-]")));
    const QString major = parts.value(0), minor = parts.value(1), build = parts.value(2);
    if (major.isEmpty())
        return {};
    return QStringLiteral("%1.%2.%3 pf:%4 %5")
        .arg(major, minor.isEmpty() ? QStringLiteral("0") : minor, build.isEmpty() ? QStringLiteral("0") : build,
             QString::fromLocal8Bit(u.sysname), QSysInfo::prettyProductName());
}

QString GetLastExceptionStack(const std::exception& e) {
    QStringList lines = ExceptionCallStack(e);
    if (lines.size() > 50)
        lines = lines.mid(0, 50);
    QString out;
    for (QString line : lines) {
        if (line.startsWith(u'(')) {
            const int cut = line.indexOf(QStringLiteral(" ["));
            if (cut >= 0)
                line.truncate(cut);
        }
        out += line + QStringLiteral("\r\n");
    }
    return out;
}

namespace {

struct Mask {
    QString folder;  // with its trailing "/", or empty for the current folder
    QString pattern;
};

Mask splitMask(const QString& mask) {
    const qsizetype slash = mask.lastIndexOf(u'/');
    return {mask.left(slash + 1), mask.mid(slash + 1)};
}

QString withTrailingSlash(const QString& folder) {
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// File name patterns as the program's masks have always meant them: "*" any run, "?"
// one character, letter case ignored, and a final ".*" that may also match nothing.
QRegularExpression patternExpression(QString pattern) {
    static const QRegularExpression stars(QStringLiteral("\\*{2,}"));
    pattern.replace(stars, QStringLiteral("*"));
    bool optionalExtension = false;
    if (pattern.endsWith(QStringLiteral(".*"))) {
        pattern.chop(2);
        optionalExtension = true;
    }
    QString rx;
    for (const QChar c : std::as_const(pattern)) {
        if (c == u'*')
            rx += QStringLiteral(".*");
        else if (c == u'?')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(c));
    }
    if (optionalExtension)
        rx += QStringLiteral("(\\..*)?");
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// Entries of a folder in name order, letter case ignored; folders reached through links are left alone so
// that no walk leaves the tree it was given.
QFileInfoList folderEntries(const QString& folder, QDir::Filters kind) {
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    return dir.entryInfoList(kind | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

bool isReadOnly(const QString& path) {
    return !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

// The first IPv4 address the name stands for, in the resolver's order; an address written
// out stands for itself.
QString firstIpv4(const QString& name) {
    if (const std::optional<platform::TIpAddress> address = platform::ParseIpAddress(name))
        return address->v6 ? QString() : platform::IpAddressText(*address);
    const QByteArray ace = QUrl::toAce(name); // names outside ASCII go to the resolver as IDNA
    if (ace.isEmpty())
        return {};
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(ace.constData(), nullptr, &hints, &found);
    if (rc == EAI_BADFLAGS) {
        hints.ai_flags = 0;
        rc = ::getaddrinfo(ace.constData(), nullptr, &hints, &found);
    }
    if (rc != 0)
        return {};
    QString result;
    for (const addrinfo* node = found; node && result.isEmpty(); node = node->ai_next) {
        if (node->ai_family != AF_INET)
            continue;
        platform::TIpAddress v4;
        std::memcpy(v4.bytes.data(), &reinterpret_cast<const sockaddr_in*>(node->ai_addr)->sin_addr, 4);
        result = platform::IpAddressText(v4);
    }
    ::freeaddrinfo(found);
    return result;
}

} // namespace

void ListFiles(const QString& mask, QStringList& list, const QDateTime& olderThan) {
    const Mask m = splitMask(mask);
    const QRegularExpression rx = patternExpression(m.pattern);
    for (const QFileInfo& fi : folderEntries(m.folder, QDir::Files)) {
        if (!rx.match(fi.fileName()).hasMatch())
            continue;
        if (olderThan.isValid() && !(fi.lastModified() < olderThan))
            continue;
        list << fi.fileName();
    }
}

void ListSubFolders(const QString& mask, QStringList& list) {
    const Mask m = splitMask(mask);
    const QRegularExpression rx = patternExpression(m.pattern + u'*');
    for (const QFileInfo& fi : folderEntries(m.folder, QDir::Dirs | QDir::NoSymLinks)) {
        const QString name = fi.fileName();
        if (!name.startsWith(u'.') && rx.match(name).hasMatch())
            list << name;
    }
}

void ListFilesRecursive(const QString& mask, QStringList& list, const QDateTime& olderThan) {
    const Mask m = splitMask(mask);
    QStringList names;
    ListFiles(mask, names, olderThan);
    for (const QString& name : std::as_const(names))
        list << m.folder + name;
    QStringList subFolders;
    ListSubFolders(m.folder + u'*', subFolders);
    for (const QString& sub : std::as_const(subFolders))
        ListFilesRecursive(m.folder + sub + u'/' + m.pattern, list);
}

void ListFoldersRecursive(const QString& folder, QStringList& list) {
    const QString base = withTrailingSlash(folder);
    QStringList subFolders;
    ListSubFolders(base + u'*', subFolders);
    for (const QString& sub : std::as_const(subFolders)) {
        ListFoldersRecursive(base + sub, list);
        list << base + sub;
    }
}

bool DeleteFilesOlderThan(const QString& folder, const QDateTime& olderThan) {
    if (folder.isEmpty())
        return false;
    QStringList files;
    ListFilesRecursive(folder + u'*', files, olderThan);
    QStringList folders;
    for (const QString& file : std::as_const(files)) {
        if (isReadOnly(file) || !QFile::remove(file))
            return false;
        const QString parent = QFileInfo(file).absolutePath();
        if (!folders.contains(parent))
            folders << parent;
    }
    // Deepest first, so that a folder emptied of its sub-folders can go too.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const QString& a, const QString& b) { return a.count(u'/') > b.count(u'/'); });
    for (const QString& dir : std::as_const(folders))
        QDir().rmdir(dir);
    return true;
}

bool RemoveFolderTree(const QString& folder) {
    QStringList subFolders;
    ListFoldersRecursive(folder, subFolders);
    for (const QString& sub : std::as_const(subFolders))
        if (!QDir().rmdir(sub))
            break;
    return QDir().rmdir(folder);
}

bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder) {
    if (!QFileInfo(folder).isDir())
        folder.clear();
    QFileDialog dialog(owner, title, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().constFirst();
    return true;
}

namespace {

// The program's path as execvp would find it, looked up before any fork.
QByteArray findProgram(const QString& program) {
    if (program.contains(u'/'))
        return QFile::encodeName(program);
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QByteArray() : QFile::encodeName(found);
}

// Starts the program without waiting and without a parent to wait for it (the child
// that starts it ends at once), with inputFd (when not -1) as its standard input. It gets
// standard input, output and error only: the database's files, the engine's lock files
// and the sockets of this process stay here, so that nothing the program leaves running
// keeps the database busy. False when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments, int inputFd) {
    const QByteArray path = findProgram(program);
    if (path.isEmpty())
        return false;
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : arguments)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    // The grandchild reports a failed exec here; a successful one closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        if (inputFd >= 0 && ::dup2(inputFd, 0) < 0)
            ::_exit(127);
        // Marked rather than closed, so that the report pipe stays open until the exec.
        ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
        ::execve(path.constData(), argv.data(), environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do
        n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

} // namespace

void StartProcess(const QString& commandLine) {
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return;
    const QString program = args.takeFirst();
    startDetached(program, args, -1);
}

bool StartProcessWithInput(const QString& program, const QStringList& arguments, const QByteArray& input) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // The whole input waits in the pipe, so the program may read it after this process ended.
    bool ok = input.size() <= ::fcntl(fds[1], F_GETPIPE_SZ);
    for (qsizetype done = 0; ok && done < input.size();) {
        const ssize_t n = ::write(fds[1], input.constData() + done, size_t(input.size() - done));
        ok = n > 0;
        done += n;
    }
    ::close(fds[1]);
    if (ok)
        ok = startDetached(program, arguments, fds[0]);
    ::close(fds[0]);
    return ok;
}

int ExecAndWait(const QString& commandLine) {
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return -1;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(args.takeFirst(), args);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void CopyToClipboardUnicode(const QString& text) {
    if (text.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

int GetMenuFontHeight() {
    return QFontMetrics(QApplication::font("QMenu")).height();
}

QString GetLocalIpAddress() {
    return firstIpv4(GetComputerNameStr());
}

QString GetComputerNameStr() {
    return QSysInfo::machineHostName();
}

QString GetHostNameByAddress(const QString& address) {
    const std::optional<platform::TIpAddress> parsed = platform::ParseIpAddress(address);
    if (!parsed || parsed->v6)
        return {};
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    std::memcpy(&sa.sin_addr, parsed->bytes.data(), 4);
    // Only a registered name: without one the resolver would answer the address's own text.
    char name[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, name, sizeof name, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return {};
    const QString host = HostNameFromResolver(name);
    return host == address ? QString() : host;
}

QString HostNameFromResolver(const QByteArray& name) {
    // The resolver answers international names in their ASCII form (xn--...); a label that is
    // not valid IDNA stays as the resolver gave it. Local networks' names end in any suffix, not
    // only in the top-level domains whose Unicode form browsers show.
    const QString decoded = QUrl::fromAce(name, QUrl::IgnoreIDNWhitelist);
    return decoded.isEmpty() ? QString::fromLatin1(name) : decoded;
}

QString GetAddressByHostName(const QString& name) {
    if (name.trimmed().isEmpty())
        return {};
    return firstIpv4(name);
}
