// The update packages: their download, unpacking, the backup and restore of the files
// they replace, their command lists, and the install sequences of a program package and
// a database package.
#include "updater/Updater.h"

#include "updater/UpdateLog.h"
#include "updater/UpdateUtils.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/Win1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace upd {

namespace {

// An archive that cannot be read, or an entry that would land outside its folder.
DV_DECLARE_EXCEPTION(EZipError, Exception)

const QString kDownloadPage = QStringLiteral("app/update/file_download.html");

bool hasWildcard(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

// "Bin/x.dll" -> "Bin/"; "x.dll" -> "".
QString folderPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// The entries of a file list: its lines without blank ones, with "/" between folders.
QStringList listEntries(const QString& listFile) {
    QStringList entries;
    for (const QString& line : TextLines(ReadTextFile(listFile))) {
        if (!line.trimmed().isEmpty())
            entries << NativePath(line.trimmed());
    }
    return entries;
}

// The engine's message of a failed statement, without the place in the script that the
// runner puts around it.
QString serverMessage(const fb::ScriptError& e) {
    QString message = e.message();
    const QString prefix = QStringLiteral("Line %1: ").arg(e.line());
    const QString suffix = u'\n' + e.statement();
    if (message.startsWith(prefix))
        message.remove(0, prefix.size());
    if (message.endsWith(suffix))
        message.chop(suffix.size());
    return message;
}

// libzip's text for an error code from zip_open; the error record is freed after the text is
// copied.
QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

} // namespace

// Example: code "X" with appVer 5 and dbVer 0 gives "X_A5.upd", with both versions "X_A5D7.upd",
// and with both zero "X_.upd".
QString TUpdater::PackageName(const QString& code, int appVer, int dbVer) {
    QString name = code + u'_';
    if (appVer != 0)
        name += u'A' + QString::number(appVer);
    if (dbVer != 0)
        name += u'D' + QString::number(dbVer);
    return name + QStringLiteral(".upd");
}

// The code and user fields are always sent, and each version only when non-zero. size adds
// TABLE[GET_SIZE], and GetFileSize reads the answer to such a request as a number.
THttpForm TUpdater::downloadForm(const QString& code, int appVer, int dbVer, bool size) const {
    THttpForm form;
    form.AddField(QStringLiteral("server"), QStringLiteral("file"));
    form.AddField(QStringLiteral("user"), QString::number(LastDbUserId));
    form.AddField(QStringLiteral("TABLE[APP_CODE]"), code);
    if (appVer != 0)
        form.AddField(QStringLiteral("TABLE[APP_VER]"), QString::number(appVer));
    if (dbVer != 0)
        form.AddField(QStringLiteral("TABLE[DB_VER]"), QString::number(dbVer));
    if (size)
        form.AddField(QStringLiteral("TABLE[GET_SIZE]"), QStringLiteral("1"));
    return form;
}

// The log text names the package, the full download URL and the proxy as host:port.
QString TUpdater::downloadFailure(const QString& text, const QString& name) const {
    return text + name + QStringLiteral("\r\nURL=") + MainUrl + kDownloadPage + QStringLiteral("\r\nProxy=") +
           Proxy.Host + u':' + QString::number(Proxy.Port);
}

namespace {

// A client of the download requests with the progress of the answer's bytes.
std::unique_ptr<THttpClient> downloadClient(TUpdater& u, qint64& expected) {
    // expected is the caller's storage, and the callbacks hold it by reference, so it must outlive
    // the client. Only received bytes move the gauge, as done / expected * StepWeight: 5 MB of 20
    // MB with a weight of 100 gives 25. An unknown length (0) leaves the gauge still.
    THttpSettings settings;
    settings.Proxy = u.Proxy;
    settings.ConnectTimeOut = u.ConnectTimeOut;
    settings.ReadTimeOut = u.ReadTimeOut;
    // Packages are not signed and their command lists start programs: they come only over
    // TLS from the host that was asked.
    settings.RedirectRule = THttpSettings::Redirects::SameHostHttps;
    auto http = std::make_unique<THttpClient>(settings);
    expected = 0;
    http->OnWorkBegin = [&expected](THttpClient::Direction d, qint64 n) {
        if (d == THttpClient::Direction::Receive)
            expected = n;
    };
    http->OnWork = [&u, &expected](THttpClient::Direction d, qint64 done) {
        if (d == THttpClient::Direction::Receive && expected > 0)
            u.ShowProgress(double(done) / double(expected) * u.StepWeight);
    };
    return http;
}

} // namespace

// The answer is decoded as Windows-1251, trimmed and parsed. Any non-number or negative becomes 0,
// and 0 is logged as a failure. A thrown error is logged and also gives 0, so callers read 0 as
// "size unknown".
qint64 TUpdater::GetFileSize(const QString& code, int appVer, int dbVer) {
    const QString name = PackageName(code, appVer, dbVer);
    const QString text = QStringLiteral("Ошибка при получении размера файла ");
    const QString location = QStringLiteral("TfmMain.GetFileSize");
    try {
        const auto http = downloadClient(*this, m_httpExpected);
        const QByteArray answer =
            http->Post(MainUrl + kDownloadPage, downloadForm(code, appVer, dbVer, true));
        bool ok = false;
        qint64 size = Win1251::decode(answer).trimmed().toLongLong(&ok);
        if (!ok || size < 0)
            size = 0;
        if (size == 0)
            WriteLog(downloadFailure(text, name), nullptr, location);
        return size;
    } catch (const std::exception& e) {
        WriteLog(downloadFailure(text, name), &e, location);
        return 0;
    }
}

bool TUpdater::GetFile(const QString& code, int appVer, int dbVer) {
    const QString name = PackageName(code, appVer, dbVer);
    const QString path = PackagePath + name;
    const QString text = QStringLiteral("Ошибка при загрузке файла ");
    const QString location = QStringLiteral("TfmMain.GetFile");
    bool ok = false;
    try {
        // The server's size decides whether a kept package is used, and checks a new one.
        const qint64 serverSize = GetFileSize(code, appVer, dbVer);
        // A kept package is reused when the server's size is unknown (0) or equals the file's
        // size; otherwise it is fetched again.
        if (QFileInfo(path).isFile() && (serverSize == 0 || serverSize == FileSizeOf(path)))
            return true;
        QDir().mkpath(PackagePath);
        QFile::remove(path);
        // Written beside the package and renamed when whole, so that a broken transfer
        // never leaves a package that looks kept.
        QSaveFile file(path);
        // With no direct-write fallback, open fails if the temporary file cannot be made, instead
        // of writing into the package itself.
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly))
            throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
        const auto http = downloadClient(*this, m_httpExpected);
        http->Post(MainUrl + kDownloadPage, downloadForm(code, appVer, dbVer, false), file);
        // The size is checked on the temporary file after flush. A throw before commit destroys
        // the QSaveFile uncommitted, so nothing replaces the package.
        if (!file.flush())
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
        if (serverSize > 0 && file.size() != serverSize)
            throw EHttpError(QStringLiteral("The answer has %1 bytes, the server announced %2")
                                 .arg(file.size())
                                 .arg(serverSize),
                             EHttpError::Kind::Failed);
        if (!file.commit())
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
        ok = QFileInfo(path).isFile();
        if (!ok)
            WriteLog(downloadFailure(text, name), nullptr, location);
    } catch (const std::exception& e) {
        WriteLog(downloadFailure(text, name), &e, location);
        ok = false;
    }
    // Any failure leaves no package at the path, so the next run fetches it again.
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool TUpdater::UnZipUpdFile(const QString& package, const QString& folder) {
    WriteLog(QStringLiteral("\r\nЧтение файла обновлений:\r\n"), nullptr, {}, false);
    setOperation(QStringLiteral("Чтение файла обновлений..."));
    const QString failure = QStringLiteral("Ошибка: Не удалось разархивировать файл обновлений ") + package +
                            QStringLiteral(" в папку ") + folder;
    const QString location = QStringLiteral("TfmMain.UnZipUpdFile");
    try {
        QDir().mkpath(folder);
        int code = 0;
        std::unique_ptr<zip_t, void (*)(zip_t*)> archive(
            zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &code), zip_discard);
        if (!archive)
            throw EZipError(QStringLiteral("Cannot open the archive: ") + zipErrorText(code));
        zip_t* z = archive.get();
        // Two passes: the first collects and checks every entry, the second writes. A bad name
        // therefore stops the whole archive before any file changes.
        const zip_int64_t count = zip_get_num_entries(z, 0);

        // Every entry is checked before anything is written.
        struct Entry {
            zip_uint64_t index;
            QString target;
            bool folder;
            mode_t mode;
        };
        std::vector<Entry> entries;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!raw)
                throw EZipError(QString::fromUtf8(zip_strerror(z)));
            const QString name = QString::fromUtf8(raw);
            zip_uint8_t system = 0;
            zip_uint32_t attributes = 0;
            zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &system, &attributes);
            // The Unix mode sits in the high 16 bits of the external attributes only for archives
            // made on Unix; other systems give 0, which later means "keep the default mode".
            const mode_t mode = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
            if (S_ISLNK(mode))
                throw EZipError(QStringLiteral("The archive entry \"%1\" is a symbolic link").arg(name));
            // PathInFolder gives an empty path for a name that resolves outside folder.
            const QString target = PathInFolder(folder, name);
            if (target.isEmpty())
                throw EZipError(QStringLiteral("The archive entry \"%1\" lies outside the folder").arg(name));
            // A folder entry is recognised by the trailing slash of its target. Only the 0777
            // permission bits are kept from the mode.
            entries.push_back({zip_uint64_t(i), target, target.endsWith(u'/'), mode & 0777});
        }

        qint64 extracted = 0;
        // One 256 KiB buffer is reused for every entry.
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        for (const Entry& e : entries) {
            if (e.folder) {
                // A folder counts as extracted when mkpath succeeds, which includes a folder that
                // already exists.
                if (QDir().mkpath(e.target))
                    ++extracted;
                continue;
            }
            QDir().mkpath(QFileInfo(e.target).path());
            // Written in place of a link, never through it.
            if (QFileInfo(e.target).isSymLink())
                QFile::remove(e.target);
            std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(z, e.index, 0), zip_fclose);
            if (!in)
                throw EZipError(QString::fromUtf8(zip_strerror(z)));
            QSaveFile out(e.target);
            out.setDirectWriteFallback(false);
            // A file that cannot be opened is skipped but not counted. The rest are still tried,
            // and the short count fails the method at the end.
            if (!out.open(QIODevice::WriteOnly))
                continue;
            bool written = true;
            for (;;) {
                const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
                if (n < 0)
                    throw EZipError(QString::fromUtf8(zip_file_strerror(in.get())));
                if (n == 0)
                    break;
                if (out.write(buffer.constData(), n) != n) {
                    written = false;
                    break;
                }
            }
            // Flushed before fchmod so all bytes are in the temporary file. The mode is set on
            // that handle, and commit renames it with the mode.
            if (written && e.mode != 0)
                written = out.flush() && ::fchmod(out.handle(), e.mode) == 0;
            if (written && out.commit())
                ++extracted;
            else
                out.cancelWriting();
        }
        // Every entry, folder or file, must have been written. A short count returns false but
        // keeps the package, unlike a thrown error.
        if (extracted != count) {
            WriteLog(failure, nullptr, location);
            return false;
        }
        WriteLog(QStringLiteral("OK"));
        return true;
    } catch (const std::exception& e) {
        WriteLog(failure, &e, location);
        // A broken package is fetched again by the next run.
        QFile::remove(package);
        return false;
    }
}

// Copies each listed file from AppPath into backupFolder under the same relative path. The first
// error ends it with false; an empty list is a success. Progress is i / size * StepWeight, so 4
// entries show 0, 25, 50 and 75 percent of the step.
bool TUpdater::BackupFiles(const QString& listFile, const QString& backupFolder) {
    const QString location = QStringLiteral("TfmMain.BackupFiles");
    WriteLog(QStringLiteral("\r\nРезервное копирование файлов:\r\n"), nullptr, {}, false);
    setOperation(QStringLiteral("Резервное копирование файлов..."));
    QDir().mkpath(backupFolder);
    if (!QFileInfo(backupFolder).isDir()) {
        WriteLog(QStringLiteral("Ошибка: Не удалось создать папку для резервного копирования ") +
                     backupFolder,
                 nullptr, location);
        return false;
    }
    QStringList entries;
    try {
        entries = listEntries(listFile);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Ошибка: Не удалось прочитать данные из файла ") + listFile, &e, location);
        return false;
    }
    if (entries.isEmpty()) {
        WriteLog(QStringLiteral("Список файлов пуст"));
        return true;
    }
    try {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            ShowProgress(double(i) / double(entries.size()) * StepWeight);
            const QString& entry = entries[i];
            // Every entry must resolve inside the program folder; one that does not ends the whole
            // backup.
            if (PathInFolder(AppPath, entry).isEmpty()) {
                WriteLog(QStringLiteral("Ошибка: Путь вне папки программы: ") + entry, nullptr, location);
                return false;
            }
            const QString relFolder = folderPart(entry);
            if (!relFolder.isEmpty() && !QFileInfo(backupFolder + relFolder).isDir()) {
                if (!QDir().mkpath(backupFolder + relFolder)) {
                    WriteLog(QStringLiteral("Ошибка: Не удалось создать папку ") + backupFolder + relFolder,
                             nullptr, location);
                    return false;
                }
                WriteLog(QStringLiteral("Создана папка: ") + relFolder);
            }
            QStringList files;
            if (hasWildcard(entry.mid(relFolder.size()))) {
                QStringList names;
                ListFiles(AppPath + entry, names);
                for (const QString& name : std::as_const(names))
                    files << relFolder + name;
            } else {
                files << entry;
            }
            for (const QString& file : std::as_const(files)) {
                const QString source = AppPath + file;
                const QString copy = backupFolder + file;
                const QFileInfo fi(source);
                if (fi.isSymLink()) {
                    WriteLog(QStringLiteral("Ошибка: Файл является символической ссылкой: ") + file, nullptr,
                             location);
                    return false;
                }
                if (!fi.exists()) {
                    // A file the package adds: the rollback deletes it, so an older copy
                    // must not bring back what was not here.
                    if (QFileInfo::exists(copy) && !QFile::remove(copy)) {
                        WriteLog(QStringLiteral("Ошибка: Не удалось удалить файл ") + copy, nullptr,
                                 location);
                        return false;
                    }
                    WriteLog(QStringLiteral("Новый файл: ") + file);
                    continue;
                }
                QString error;
                // CopyProgramFile fills error on failure, and the text goes to the log with the
                // file name.
                if (!CopyProgramFile(source, copy, &error)) {
                    WriteLog(QStringLiteral("Ошибка: Не удалось скопировать файл ") + file +
                                 QStringLiteral(" в папку ") + backupFolder + QStringLiteral("\r\n") + error,
                             nullptr, location);
                    return false;
                }
                WriteLog(QStringLiteral("Скопирован файл: ") + file);
            }
        }
        WriteLog(QStringLiteral("OK"));
        return true;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Ошибка при резервном копировании файлов"), &e, location);
        return false;
    }
}

// Undoes BackupFiles with the same list, copying each backup copy over the program's file. Unlike
// the backup, a failure is logged, marks the result false, and the next file is still tried.
bool TUpdater::RestoreFiles(const QString& listFile, const QString& backupFolder) {
    const QString location = QStringLiteral("TfmMain.RestoreFiles");
    WriteLog(QStringLiteral("\r\nВосстановление файлов из папки ") + backupFolder + QStringLiteral(":\r\n"),
             nullptr, {}, false);
    setOperation(QStringLiteral("Восстановление файлов..."));
    QStringList entries;
    try {
        entries = listEntries(listFile);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Ошибка: Не удалось прочитать данные из файла ") + listFile, &e, location);
        return false;
    }
    if (entries.isEmpty()) {
        WriteLog(QStringLiteral("Список файлов пуст"));
        return true;
    }
    // Everything that can be restored is, even after a file that cannot.
    bool result = true;
    try {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            ShowProgress(double(i) / double(entries.size()) * StepWeight);
            const QString& entry = entries[i];
            if (PathInFolder(AppPath, entry).isEmpty()) {
                WriteLog(QStringLiteral("Ошибка: Путь вне папки программы: ") + entry, nullptr, location);
                result = false;
                continue;
            }
            const QString relFolder = folderPart(entry);
            const bool wildcard = hasWildcard(entry.mid(relFolder.size()));
            QStringList files;
            if (wildcard) {
                QStringList names;
                // Wildcards are expanded in the backup folder, not the program folder, so only
                // files that were backed up come back. Files the package added under a wildcard
                // stay in place.
                ListFiles(backupFolder + entry, names);
                for (const QString& name : std::as_const(names))
                    files << relFolder + name;
            } else {
                files << entry;
            }
            for (const QString& file : std::as_const(files)) {
                const QString copy = backupFolder + file;
                const QString target = AppPath + file;
                const QFileInfo targetInfo(target);
                // For a plain entry, a missing copy means the backup found no file there, so the
                // file the package added is deleted.
                if (!wildcard && !QFileInfo::exists(copy)) {
                    // The file was new with the package.
                    if (targetInfo.exists() || targetInfo.isSymLink()) {
                        if (!QFile::remove(target)) {
                            WriteLog(QStringLiteral("Ошибка: Не удалось удалить файл ") + file, nullptr,
                                     location);
                            result = false;
                            continue;
                        }
                        WriteLog(QStringLiteral("Удалён файл: ") + file);
                    }
                    continue;
                }
                // A link at the target is removed before the copy, so the copy never writes
                // through it.
                if (targetInfo.isSymLink())
                    QFile::remove(target);
                // Recreates the folder in case the package removed it.
                QDir().mkpath(AppPath + relFolder);
                QString error;
                if (!CopyProgramFile(copy, target, &error)) {
                    WriteLog(QStringLiteral("Ошибка: Не удалось скопировать файл ") + file +
                                 QStringLiteral("\r\n") + error,
                             nullptr, location);
                    result = false;
                    continue;
                }
                WriteLog(QStringLiteral("Скопирован файл: ") + file);
            }
        }
        if (result)
            WriteLog(QStringLiteral("OK"));
        return result;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Ошибка при восстановлении файлов"), &e, location);
        return false;
    }
}

// The folders substituted for the command list's macros. TempPath is the folder of the package
// being installed, set by UpdateApp or UpdateDB.
TPathMacros TUpdater::PathMacros() const {
    TPathMacros p;
    p.BackupPath = BackupPath;
    p.FilesPath = FilesPath;
    p.UpdatePath = UpdatePath;
    p.DllPath = DllPath;
    p.AppPath = AppPath;
    p.TempPath = PackageTempPath;
    return p;
}

bool TUpdater::DoCMD(const QString& commandFile) {
    const QString location = QStringLiteral("TfmMain.DoCMD");
    WriteLog(QStringLiteral("\r\nОбновление:\r\n"), nullptr, {}, false);
    setOperation(QStringLiteral("Обновление..."));
    QString text;
    try {
        text = ReadTextFile(commandFile);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Ошибка: Не удалось прочитать данные из файла ") + commandFile, &e, location);
        return false;
    }
    // DllFlag stays set once any command file mentions [DLL_PATH], and DllPath is then created for
    // this and every later package. The check runs before the macros are replaced, because
    // replacement removes the marker.
    if (!DllFlag)
        DllFlag = text.contains(QLatin1String("[DLL_PATH]"));
    if (DllFlag)
        QDir().mkpath(DllPath);
    text = ReplacePathMacros(text, PathMacros());

    // A blank line is no command.
    QStringList lines;
    for (const QString& line : TextLines(text)) {
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    if (lines.isEmpty()) {
        WriteLog(QStringLiteral("Список команд пуст"));
        return true;
    }
    const auto isCaption = [](const QString& line) { return line.startsWith(QLatin1String("//")); };
    // Lines starting with "//" are captions, not commands. Example: StepWeight 100 with 4 commands
    // and 2 captions gives SubStepWeight 25. With only captions, SubStepWeight keeps its earlier
    // value.
    const qsizetype commands =
        std::count_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return !isCaption(l); });
    if (commands > 0)
        SubStepWeight = StepWeight / double(commands);
    CommandIndex = 0;
    try {
        for (const QString& line : std::as_const(lines)) {
            ShowProgress(CommandIndex * SubStepWeight);
            if (isCaption(line)) {
                // The caption text after "//" is cut to 200 characters, trimmed, and shown with
                // "...".
                setOperation(line.mid(2).left(200).trimmed() + QStringLiteral("..."));
                continue;
            }
            // A signal to end: the package stops between two commands and is rolled back.
            if (stopping())
                return false;
            WriteLog(line, nullptr, {}, false);
            bool done = false;
            // The prefixes are case-sensitive. mid skips the keyword and one separator: "SQL
            // x.sql" gives "x.sql", and "CopyFile a b" gives "a b". Any other line, "sql x.sql"
            // included, is run as a program.
            if (line.startsWith(QLatin1String("SQL"))) {
                done = SQLScript(line.mid(4).trimmed());
            } else if (line.startsWith(QLatin1String("CopyFile"))) {
                done = DoCopyFile(line.mid(9));
            } else if (line.startsWith(QLatin1String("MoveFile"))) {
                done = DoMoveFile(line.mid(9));
            } else {
                // Split into the program and its arguments and started directly, never
                // through a shell.
                const int code = upd::ExecAndWait(line);
                done = code == 0;
                if (!done)
                    WriteLog(QStringLiteral("Ошибка при выполнении команды (код=%1)").arg(code), nullptr,
                             location);
            }
            // The first failed command ends the package; later commands do not run and
            // CommandIndex stays at the failed one.
            if (!done)
                return false;
            WriteLog(QStringLiteral("OK"));
            ++CommandIndex;
        }
        return true;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Ошибка при выполненнии команды"), &e, location);
        return false;
    }
}

// A transaction still open from earlier work is rolled back first, so the script starts in a fresh
// one that it alone fills.
bool TUpdater::SQLScript(const QString& scriptFile) {
    QString scriptError;
    try {
        if (DBTransaction.isActive())
            DBTransaction.rollback();
        // The lists' own text rule, so that the script reads as the package's other texts.
        const QString script = ReadTextFile(scriptFile);
        fb::ScriptRunner runner(DBTransaction);
        // Records the failing statement and the engine's message, without its trailing line break,
        // for the log below.
        runner.setErrorHook([&scriptError](const fb::ScriptError& e) {
            QString message = serverMessage(e);
            if (message.endsWith(QLatin1String("\r\n")))
                message.chop(2);
            scriptError = QStringLiteral("SQL=") + e.statement() + QStringLiteral("\r\nMessage=") + message;
            return false;
        });
        // The gauge moves and the window is painted after every statement.
        runner.setStatementHook([this](int number, int count) {
            // Progress within the command: CommandIndex 2, SubStepWeight 25, statement 3 of 10
            // gives 50 + 7.5 = 57.5.
            ShowProgress(CommandIndex * SubStepWeight + double(number) / double(count) * SubStepWeight);
        });
        DBTransaction.start();
        runner.run(script);
        // Committed only if still active, since the script may have ended the transaction itself.
        if (DBTransaction.isActive())
            DBTransaction.commit();
        return true;
    } catch (const std::exception& e) {
        // What a failed script did in its transaction goes; its committed part goes with
        // the database backup.
        try {
            if (DBTransaction.isActive())
                DBTransaction.rollback();
        } catch (const std::exception&) {
        }
        const QString location = QStringLiteral("TfmMain.SQLScript");
        // The recorded statement and message are preferred; without them the exception's own text
        // is logged.
        if (!scriptError.isEmpty())
            WriteLog(scriptError, nullptr, location);
        else
            WriteLog(QString(), &e, location);
        return false;
    }
}

// code follows errno meanings: 0 success, -1 missing arguments or a path outside the allowed
// folders or a link, otherwise the errno of the failed step. Any non-zero code is logged with the
// command's location and gives false.
bool TUpdater::fileCommand(const QString& arguments, bool move) {
    const QString location =
        move ? QStringLiteral("TfmMain.DoMoveFile") : QStringLiteral("TfmMain.DoCopyFile");
    const TFileArgs args = SplitFileArgs(arguments);
    // Relative paths stand in the program folder; absolute ones must lie in the folders
    // the path macros name.
    const QStringList roots{AppPath, FilesPath, UpdatePath, BackupPath, DllPath};
    auto confined = [&](const QString& path) {
        const QString p = NativePath(path);
        if (!QDir::isAbsolutePath(p))
            return PathInFolder(AppPath, p);
        // An absolute path is accepted only inside one of the roots and is returned cleaned; a
        // relative path is resolved by PathInFolder against AppPath.
        return IsPathInFolders(p, roots) ? QDir::cleanPath(p) : QString();
    };
    int code = 0;
    if (args.Source.isEmpty() || args.Destination.isEmpty()) {
        code = -1;
    } else {
        const QString source = confined(args.Source);
        const QString destination = confined(args.Destination);
        if (source.isEmpty() || destination.isEmpty() || QFileInfo(source).isSymLink() ||
            QFileInfo(destination).isSymLink()) {
            WriteLog(QStringLiteral("Ошибка: Путь вне папок программы: ") + arguments.trimmed(), nullptr,
                     location);
            code = -1;
        } else if (move) {
            // A move never replaces a file: an existing destination gives EEXIST. A failed rename
            // leaves errno in code.
            if (QFileInfo::exists(destination))
                code = EEXIST;
            else if (std::rename(QFile::encodeName(source).constData(),
                                 QFile::encodeName(destination).constData()) != 0)
                code = errno;
            // Another file system: a copy and a removal, as a move between drives is.
            if (code == EXDEV) {
                code = 0;
                // After a copy across file systems the source must go. If it cannot be removed,
                // code becomes EACCES though the copy exists.
                if (CopyProgramFile(source, destination, nullptr, &code) && !QFile::remove(source))
                    code = EACCES;
            }
        } else {
            // For a copy the destination folder is made first. A missing source gives ENOENT, and
            // a failed CopyProgramFile leaves the code it set.
            QDir().mkpath(QFileInfo(destination).path());
            if (!QFileInfo(source).isFile())
                code = ENOENT;
            else if (CopyProgramFile(source, destination, nullptr, &code))
                code = 0;
        }
    }
    if (code != 0) {
        WriteLog(QStringLiteral("Ошибка при выполнении команды (код=%1)").arg(code), nullptr, location);
        return false;
    }
    return true;
}

bool TUpdater::DoCopyFile(const QString& arguments) {
    return fileCommand(arguments, false);
}

bool TUpdater::DoMoveFile(const QString& arguments) {
    return fileCommand(arguments, true);
}

bool TUpdater::ChangeDBVer(int number) {
    try {
        fb::Query q(DBTransaction,
                    QStringLiteral("UPDATE CONFIG SET VAL=:VAL WHERE SECTION='VERSION' AND PARAM='DB_VER'"));
        // The version is stored as text, and the change is committed at once on success.
        q.setParam(QStringLiteral("VAL"), QString::number(number));
        // A database without the row would keep its old version for ever.
        if (q.execute() == 0)
            throw EInvalidData(QStringLiteral("CONFIG has no row VERSION/DB_VER"));
        DBTransaction.commit();
        return true;
    } catch (const std::exception& e) {
        try {
            if (DBTransaction.isActive())
                DBTransaction.rollback();
        } catch (const std::exception&) {
        }
        WriteLog(QString(), &e, QStringLiteral("TfmMain.ChangeDBVer"));
        return false;
    }
}

// Installs one program package in this order: unzip into UpdAppPath, back up the files in
// backup.fls, record that backup, run update.cmd. The backup folder is named after the AppVer
// member, while the package name and the kept log use the appVer argument. Any step returning
// false ends the method with false.
bool TUpdater::UpdateApp(int appVer) {
    ClearLog();
    const QString header = QStringLiteral("Обновление программы до версии ") + AppVerText;
    LogHeader(header);
    setVersionText(header);
    PackageTempPath = UpdAppPath;
    if (!UnZipUpdFile(PackagePath + PackageName(AppCode, appVer, 0), UpdAppPath))
        return false;
    const QString backupFolder = BackupPath + QStringLiteral("DVSTD_A") + QString::number(AppVer) + u'/';
    AppFilesBackedUp = BackupFiles(UpdAppPath + QStringLiteral("backup.fls"), backupFolder);
    if (!AppFilesBackedUp)
        return false;
    // Recorded before the first file changes: a run cut short from here on is undone by
    // the next one.
    if (!SetAppPackageBackup(UpdAppPath + QStringLiteral("backup.fls"), backupFolder))
        return false;
    if (!DoCMD(UpdAppPath + QStringLiteral("update.cmd")))
        return false;
    // A program package counts one step; its gauge restarts at 0 for the next one.
    ++StepsDone;
    ShowProgress(0);
    CopyFileWithProgress(LogFileName,
                         PackageLogPath + AppCode + QStringLiteral("_A") + QString::number(appVer) +
                             QStringLiteral(".log"),
                         {});
    return true;
}

// Installs one database package. Its files and then the database are backed up before any command
// runs. DB_VER is written only after every command succeeded, and each of those two stages counts
// a step.
bool TUpdater::UpdateDB(int dbVer) {
    ClearLog();
    const QString header = QStringLiteral("Обновление базы данных до версии ") + DbVerText;
    LogHeader(header);
    setVersionText(header);
    PackageTempPath = UpdDbPath;
    if (!UnZipUpdFile(PackagePath + PackageName(AppCode, 0, dbVer), UpdDbPath))
        return false;
    const QString backupFolder = BackupPath + QStringLiteral("DVSTD_D") + QString::number(DbVer) + u'/';
    DbFilesBackedUp = BackupFiles(UpdDbPath + QStringLiteral("backup.fls"), backupFolder);
    if (!DbFilesBackedUp)
        return false;
    DbBackedUp = BackupDB(backupFolder);
    if (!DbBackedUp)
        return false;
    ++StepsDone;
    ShowProgress(0);
    if (!DoCMD(UpdDbPath + QStringLiteral("update.cmd")))
        return false;
    if (!ChangeDBVer(dbVer))
        return false;
    ++StepsDone;
    ShowProgress(0);
    // The last database backup file is cleared only after the new version is committed.
    ClearLastDbBackupFile();
    CopyFileWithProgress(LogFileName,
                         PackageLogPath + AppCode + QStringLiteral("_D") + QString::number(dbVer) +
                             QStringLiteral(".log"),
                         {});
    return true;
}

} // namespace upd
