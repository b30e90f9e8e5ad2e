// The updater's database backup and restore, the pending restore they leave behind, and
// the check for other programs attached to the database.
#include "updater/Updater.h"

#include "updater/UpdateLog.h"
#include "updater/UpdateUtils.h"
#include "updater/VersionList.h"

#include "core/base/DatabaseCopy.h"
#include "core/base/TextUtils.h"
#include "core/base/UpdateState.h"
#include "firebird/Query.h"
#include "firebird/Services.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace upd {

namespace {

// Section and key of the CONFIG row that mirrors the ini entry naming the pending database backup.
// SetLastDbBackupFile writes it, GetLastDbBackupFile falls back to it and ClearLastDbBackupFile
// deletes it.
const QString kConfigSection = QStringLiteral("UPDATE");
const QString kConfigParam = QStringLiteral("LAST_DB_BACKUP_FILE");

} // namespace

// The name is "DB " followed by the time as day.month.year and hour;minute;second, with ".bkp" for
// a service backup and ".cdb" for a plain copy of the file. RestoreDB later picks the restore
// method by the ".bkp" ending. A slash is added only when the folder is non-empty and lacks one,
// so "/b" and "/b/" give the same path.
QString BackupFileName(const QString& folder, const QDateTime& at, bool serviceBackup) {
    const QString base = folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
    return base + QStringLiteral("DB ") + at.toString(QStringLiteral("dd.MM.yyyy hh;mm;ss")) +
           (serviceBackup ? QStringLiteral(".bkp") : QStringLiteral(".cdb"));
}

// The host list and the words about the listed computers are both left out when hosts is empty,
// which is the case when every other attachment is local.
QString OtherConnectionsText(const QString& hosts) {
    QString text = QStringLiteral("Обнаружено подключение к базе данных программы Дорванта");
    if (!hosts.isEmpty())
        text += QStringLiteral(" с компьютеров: ") + hosts;
    text += QStringLiteral(".\r\nДля продолжения закройте программу Дорванта");
    if (!hosts.isEmpty())
        text += QStringLiteral(" на указанных компьютерах");
    return text + QStringLiteral(" и нажмите кнопку [OK].");
}

// Only the first matching row is read, and the read is committed on DBTransaction. The result is
// an empty string both when no row matches and when the query throws; a thrown error is only
// logged.
QString TUpdater::LoadConfigParam(const QString& section, const QString& param) {
    try {
        fb::Query q(DBTransaction,
                    QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION=:SECTION and PARAM=:PARAM"));
        q.setParam(QStringLiteral("SECTION"), section);
        q.setParam(QStringLiteral("PARAM"), param);
        q.open();
        const QString value = q.next() ? q.field(0).asString() : QString();
        q.close();
        DBTransaction.commit();
        return value;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.LoadConfigParam"));
        return {};
    }
}

// Returns true even when no row matched. Returns false only after a logged exception.
bool TUpdater::DeleteConfigParam(const QString& section, const QString& param) {
    try {
        fb::Query q(DBTransaction,
                    QStringLiteral("DELETE FROM CONFIG WHERE SECTION=:SECTION and PARAM=:PARAM"));
        q.setParam(QStringLiteral("SECTION"), section);
        q.setParam(QStringLiteral("PARAM"), param);
        q.execute();
        DBTransaction.commit();
        return true;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.DeleteConfigParam"));
        return false;
    }
}

// The ini entry wins. The CONFIG row is read only when the ini value is empty or the ini could not
// be read.
QString TUpdater::GetLastDbBackupFile() {
    QString path;
    try {
        IniFile ini(IniFileName);
        LoadIniFile(ini);
        path = ini.readString(UpdateIniSection, PendingDbBackupKey);
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.GetLastDbBackupFile"));
        path.clear();
    }
    if (path.isEmpty())
        path = LoadConfigParam(kConfigSection, kConfigParam);
    return path;
}

bool TUpdater::SetLastDbBackupFile(const QString& path) {
    // Both places, so that the main program finds the pending restore even when one of
    // them could not be written.
    try {
        IniFile ini(IniFileName);
        LoadIniFile(ini);
        if (!ini.writeString(UpdateIniSection, PendingDbBackupKey, path))
            throw EInOutError(QStringLiteral("Cannot write file ") + IniFileName);
        // UPDATE OR INSERT with MATCHING keeps at most one row for this section and key, so a
        // later path replaces the earlier one.
        fb::Query q(DBTransaction,
                    QStringLiteral("UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) "
                                   "VALUES (:SECTION, :PARAM, :VAL) MATCHING (SECTION, PARAM)"));
        q.setParam(QStringLiteral("SECTION"), kConfigSection);
        q.setParam(QStringLiteral("PARAM"), kConfigParam);
        q.setParam(QStringLiteral("VAL"), path);
        q.execute();
        DBTransaction.commit();
        return true;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.SetLastDbBackupFile"));
        return false;
    }
}

// The two places are cleared independently: a failure with the ini is only logged, and the CONFIG
// row is still deleted afterwards.
void TUpdater::ClearLastDbBackupFile() {
    try {
        IniFile ini(IniFileName);
        LoadIniFile(ini);
        if (!ini.deleteKey(UpdateIniSection, PendingDbBackupKey))
            throw EInOutError(QStringLiteral("Cannot write file ") + IniFileName);
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.ClearLastDbBackupFile"));
    }
    DeleteConfigParam(kConfigSection, kConfigParam);
}

// The list sits beside the folder rather than inside it. Trailing slashes are dropped before
// ".fls" is appended, so "/u/bak/" gives "/u/bak.fls".
QString TUpdater::AppPackageListFile(const QString& backupFolder) {
    QString folder = backupFolder;
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder + QStringLiteral(".fls");
}

// Empty when no package backup is pending or when the ini could not be read.
QString TUpdater::GetAppPackageBackup() {
    try {
        IniFile ini(IniFileName);
        LoadIniFile(ini);
        return ini.readString(UpdateIniSection, AppPackageBackupKey);
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.GetAppPackageBackup"));
        return {};
    }
}

// Returns true only when the list was copied and the key was written. A failure of either is
// logged and gives false.
bool TUpdater::SetAppPackageBackup(const QString& listFile, const QString& backupFolder) {
    try {
        // The list first: the key alone would name a backup that nothing can restore.
        QString error;
        if (!CopyFileWithProgress(listFile, AppPackageListFile(backupFolder), {}, &error))
            throw EInOutError(error);
        IniFile ini(IniFileName);
        LoadIniFile(ini);
        if (!ini.writeString(UpdateIniSection, AppPackageBackupKey, backupFolder))
            throw EInOutError(QStringLiteral("Cannot write file ") + IniFileName);
        return true;
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.SetAppPackageBackup"));
        return false;
    }
}

// The key's existence is checked first, so that an absent key is not taken for a failed write.
// Failures are only logged.
void TUpdater::ClearAppPackageBackup() {
    try {
        IniFile ini(IniFileName);
        LoadIniFile(ini);
        if (ini.valueExists(UpdateIniSection, AppPackageBackupKey) && !ini.deleteKey(UpdateIniSection, AppPackageBackupKey))
            throw EInOutError(QStringLiteral("Cannot write file ") + IniFileName);
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.ClearAppPackageBackup"));
    }
}

// An empty key means there is nothing to undo, which counts as success. When RestoreFiles fails,
// the key stays in place, so the next run tries again. After a restore, AppCode and AppVer are
// read afresh from the files.
bool TUpdater::RestoreUnfinishedAppPackage() {
    const QString folder = GetAppPackageBackup();
    if (folder.isEmpty())
        return true;
    if (!RestoreFiles(AppPackageListFile(folder), folder))
        return false;
    ClearAppPackageBackup();
    // The files are the version before the package again, whatever the last run left.
    return GetAppVersionInfo(AppPath, AppCode, AppVer);
}

// Repeats the check until no other attachment is left or the user answers anything but Ok. A query
// error shows an error box and gives false.
bool TUpdater::CheckOtherDBConnections() {
    try {
        for (;;) {
            // A new transaction reads the monitoring tables afresh.
            if (DBTransaction.isActive())
                DBTransaction.rollback();
            // The engine's own attachments (garbage collector, cache writer) and this one
            // are no other program.
            fb::Query q(DBTransaction, QStringLiteral("SELECT MON$REMOTE_ADDRESS FROM MON$ATTACHMENTS "
                                                      "WHERE MON$SYSTEM_FLAG = 0 AND "
                                                      "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
            q.open();
            // Counts every other attachment, including local ones without an address. A local
            // program therefore still blocks the run, even though hosts stays empty for it.
            int count = 0;
            QString hosts;
            while (q.next()) {
                ++count;
                // "address/port" over TCP; nothing for a local attachment.
                const QString address = q.field(0).asString().section(u'/', 0, 0).trimmed();
                if (address.isEmpty())
                    continue;
                const QString host = GetHostNameByAddress(address);
                // Uses the resolved host name when there is one, otherwise the bare address, and
                // joins the entries with ", ".
                AppendDelimited(hosts, host.isEmpty() ? address : host, QStringLiteral(", "));
            }
            q.close();
            if (count == 0)
                return true;
            WriteLog(QStringLiteral("База данных занята другим соединением") +
                     (hosts.isEmpty() ? QString() : QStringLiteral(": ") + hosts));
            const auto answer =
                ShowSystemMessageBox(nullptr, OtherConnectionsText(hosts), QStringLiteral("Внимание"),
                                     MsgIcon::Warning, QMessageBox::Ok | QMessageBox::Cancel);
            if (answer != QMessageBox::Ok)
                return false;
        }
    } catch (const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TfmMain.CheckOtherDBConnections"));
        ShowSystemMessageBox(nullptr, QStringLiteral("Ошибка при проверке соединений с базой данных"),
                             QStringLiteral("Ошибка"), MsgIcon::Error, QMessageBox::Ok);
        return false;
    }
}

std::function<void(const QString&)> TUpdater::serviceProgress() {
    // The service does not say how many lines it will write: the estimate grows by half
    // whenever the lines pass it.
    return [this, lines = 0, expected = 10000.0](const QString&) mutable {
        ++lines;
        if (lines > expected)
            expected = std::round(expected * 1.5);
        if (lines % 10 == 0)
            showProgress(lines / expected * StepWeight);
    };
}

// DbBackupFile is set even when the backup then fails. The file is recorded as the pending restore
// only after a successful backup, so the result is true only when both steps succeed.
bool TUpdater::BackupDB(const QString& folder) {
    WriteLog(QStringLiteral("\r\nРезервное копирование базы данных (") + ConnectionString() +
                 QStringLiteral("):\r\n"),
             nullptr, {}, false);
    setOperation(QStringLiteral("Резервное копирование базы данных. Во избежание повреждения ваших данных "
                                "дождитесь окончания процесса!"));
    // The result of mkpath is not used; the isDir check decides instead, and it also passes when
    // the folder already exists.
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir()) {
        WriteLog(QStringLiteral("Ошибка: Не удалось создать папку для резервного копирования ") + folder,
                 nullptr, QStringLiteral("TfmMain.BackupDB"));
        return false;
    }
    DbBackupFile = BackupFileName(folder, QDateTime::currentDateTime(), !DbServer.isEmpty());
    const bool done = DbServer.isEmpty() ? BackupDBToFile() : BackupDBToBackup();
    return done && SetLastDbBackupFile(DbBackupFile);
}

bool TUpdater::BackupDBToBackup() {
    const QString location = QStringLiteral("TfmMain.BackupDBToBackup");
    const QString failure = QStringLiteral("Ошибка при резервном копировании базы данных");
    try {
        const fb::ServiceParams sp{DbServer, DbUser, DbPassword};
        // Uses the local path only when no server is set, and DbName otherwise. serviceProgress is
        // called once for each line the service writes.
        fb::backupDatabase(sp, DbServer.isEmpty() ? LocalDbPath() : DbName, DbBackupFile, serviceProgress());
        // With a server the file is written there: it counts only when it can be seen here.
        if (!QFileInfo::exists(DbBackupFile)) {
            WriteLog(failure, nullptr, location);
            return false;
        }
        WriteLog(QStringLiteral("Резервная копия базы данных сохранена в файл ") + DbBackupFile);
        return true;
    } catch (const std::exception& e) {
        WriteLog(failure, &e, location);
        return false;
    }
}

bool TUpdater::BackupDBToFile() {
    const QString location = QStringLiteral("TfmMain.BackupDBToFile");
    const QString failure = QStringLiteral("Ошибка при копировании базы данных");
    // The engine keeps pages of an attached database in its cache: the file is whole only
    // while nobody is attached, this updater included.
    const bool wasConnected = Database.isConnected();
    bool copied = false;
    QString error;
    // When this updater is attached and cannot detach, the copy is not attempted at all.
    if (!wasConnected || DBDisconnect()) {
        copied = CopyFileWithProgress(
            LocalDbPath(), DbBackupFile,
            [this](qint64 done, qint64 total) {
                // Reports the fraction of bytes copied times StepWeight; a total of zero gives 0
                // instead of a division by zero.
                showProgress(total > 0 ? double(done) / double(total) * StepWeight : 0);
            },
            &error);
    } else {
        error = QStringLiteral("The database could not be detached for the copy");
    }
    // Reattaches whenever the database was attached before, even after a failed copy. A failed
    // reattach turns a successful copy into a failure, while an earlier copy error keeps its own
    // message.
    if (wasConnected && !DBConnect() && copied) {
        copied = false;
        error = QStringLiteral("The database could not be attached again after the copy");
    }
    if (!copied) {
        const EInOutError e(error);
        WriteLog(failure, &e, location);
        return false;
    }
    WriteLog(QStringLiteral("Копия базы данных сохранена в файл ") + DbBackupFile);
    return true;
}

// Restores from DbBackupFile after the other programs have detached. It reads APP_CODE while still
// attached, detaches, and restores by the method the file's ending selects.
bool TUpdater::RestoreDB() {
    const QString path = DbBackupFile;
    WriteLog(QStringLiteral("\r\nВосстановление базы данных (") + ConnectionString() +
                 QStringLiteral(") из файла ") + path + QStringLiteral(":\r\n"),
             nullptr, {}, false);
    setOperation(QStringLiteral("Восстановление базы данных. Во избежание повреждения ваших данных дождитесь "
                                "окончания процесса!"));
    if (!CheckOtherDBConnections())
        return false;
    const bool serviceBackup = path.endsWith(QLatin1String(".bkp"));
    // Refused before the database is touched, so that the connection stays as it was.
    if (!DbServer.isEmpty() && !serviceBackup) {
        WriteLog(QStringLiteral("Невозможно восстановление базы данных на сервере ") + DbServer +
                     QStringLiteral(" из копии файла"),
                 nullptr, QStringLiteral("TfmMain.RestoreDB"));
        return false;
    }
    // The installation's code, for the check of a copy of the file.
    InstalledAppCode.reset();
    if (Database.isConnected()) {
        InstalledAppCode = LoadConfigParam(QStringLiteral("VERSION"), QStringLiteral("APP_CODE"));
        DBDisconnect();
    }
    const bool restored = serviceBackup ? RestoreFromBackup() : RestoreFromFile();
    // DBConnect is called first and always, so the database is attached again even after a failed
    // restore. The pending entry is cleared only when both the restore and the reconnect succeed.
    if (DBConnect() && restored)
        ClearLastDbBackupFile();
    return restored;
}

bool TUpdater::RestoreFromBackup() {
    try {
        const fb::ServiceParams sp{DbServer, DbUser, DbPassword};
        // The backup is restored over the existing database, at the local path when no server is
        // set and at DbName otherwise.
        fb::restoreDatabaseOver(sp, DbBackupFile, DbServer.isEmpty() ? LocalDbPath() : DbName, serviceProgress());
        WriteLog(QStringLiteral("База данных восстановлена"));
        return true;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Ошибка при восстановлении базы данных"), &e,
                 QStringLiteral("TfmMain.RestoreFromBackup"));
        return false;
    }
}

// RestoreDatabaseFromFileCopy receives the installation code read in RestoreDB and reports any
// failure by throwing, which is logged with the exception's text.
bool TUpdater::RestoreFromFile() {
    try {
        // A copy that is not a whole database of this installation leaves the database as it was.
        RestoreDatabaseFromFileCopy(DbBackupFile, LocalDbPath(), InstalledAppCode, connectParams(),
                                    [this](qint64 done, qint64 total) {
            showProgress(total > 0 ? double(done) / double(total) * StepWeight : 0);
        });
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Ошибка при восстановлении базы данных:\r\n") + QString::fromUtf8(e.what()), nullptr,
                 QStringLiteral("TfmMain.RestoreFromFile"));
        return false;
    }
    WriteLog(QStringLiteral("База данных восстановлена"));
    return true;
}

} // namespace upd
