/*
 * Backs the database up through the server's backup service and restores it from a ".bkp" backup
 * or a ".cdb" file copy. Every routine needs the data module instance (TDM::instance) and logs its
 * own failures. BackupDatabase runs the service call on a worker thread through
 * runKeepingWindowsPainted, and a TServiceOutputProgress turns the output lines into bar movement.
 * RestoreDatabase picks the file and hands it to RestoreFromBackupFile or RestoreFromFileCopy by
 * its suffix. Each of those first calls CheckOtherConnections, detaches the data module's
 * database, replaces the file, and then reconnects through the data module's connect hook.
 */
#include "core/data/Backup.h"

#include "core/base/CoreServices.h"
#include "core/base/DatabaseCopy.h"
#include "core/base/ErrorLog.h"
#include "core/base/FormatSettings.h"
#include "core/base/Progress.h"
#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"

#include "firebird/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// The one log text shared by both restore paths and all their failure points.
const QString kRestoreFailed = QStringLiteral("Ошибка при восстановлении базы данных");

QString chooseFile(const QString& title, const QString& folder, const QStringList& filters) {
    // The chooser is an optional core service. Without one the result is empty, and
    // RestoreDatabase treats an empty result like a cancel.
    const auto choose = CoreServices().ChooseRestoreFile;
    return choose ? choose(title, folder, filters) : QString();
}

// A database counts as local exactly when no server name is configured in the settings.
bool localDatabase() {
    return ProgramSettings().DbServer.isEmpty();
}

// Detaching only when connected lets the restore paths call this whether or not an earlier open
// succeeded.
void disconnectDatabase(TDM& dm) {
    if (dm.Database.isConnected())
        dm.Database.detach();
}

// Goes through the data module's hook with its stored parameters, the same seam OpenDatabase uses.
// A refused connection raises rather than returning a result.
void connectDatabase(TDM& dm) {
    dm.connectHook(dm.connectParams());
}

} // namespace

// Semicolons replace the time separators because colons cannot appear in Windows file names.
// BackupFolder is joined without adding a separator.
QString DbBackupFileName(const QDateTime& at) {
    return ProgramSettings().BackupFolder + QStringLiteral("DB ") +
           at.toString(QStringLiteral("dd.MM.yyyy hh;mm;ss")) + QStringLiteral(".bkp");
}

// An empty server means the local engine. The credentials come from the data module's current
// connection parameters and stay empty when there is no data module.
fb::ServiceParams BackupServiceParams() {
    fb::ServiceParams sp;
    sp.server = ProgramSettings().DbServer;
    if (TDM* dm = TDM::instance()) {
        sp.user = dm->connectParams().user;
        sp.password = dm->connectParams().password;
    }
    return sp;
}

// A relative name is resolved against the program folder only for a local database. A server name
// is passed through unchanged for the server to resolve. ProgramFolder is joined without adding a
// separator.
QString BackupDatabaseName() {
    const TProgramSettings& ps = ProgramSettings();
    if (localDatabase() && QDir::isRelativePath(ps.DbFileName))
        return ps.ProgramFolder + ps.DbFileName;
    return ps.DbFileName;
}

void TServiceOutputProgress::operator()(const QString& line) {
    ++m_lines;
    m_progress.AddLine(line);
    if (m_lines % 10 != 0)
        return;
    if (m_lines > m_progress.Max())
        m_progress.SetMax(1, int(std::lround(m_progress.Max() * 1.5)));
    m_progress.SetPosition(1, m_lines);
}

namespace {

// Runs a long service call on a thread of its own while this one goes on painting and moving
// the windows (the progress window above all); the call's output lines reach the progress
// here. The user's input stays shut out until the call is over. Raises what the call raised.
void runKeepingWindowsPainted(const std::function<void(const fb::ServiceLineHandler&)>& call,
                              TServiceOutputProgress& follow) {
    // Only pending is touched by both threads, and it is guarded by guard. The worker writes error
    // before it sets done, and error is read only after the join.
    std::mutex guard;
    QStringList pending;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    // Lines are queued instead of handed straight to follow, so follow, which drives the progress,
    // only ever runs on this calling thread.
    std::thread worker([&] {
        try {
            call([&](const QString& line) {
                const std::lock_guard<std::mutex> lock(guard);
                pending << line;
            });
        } catch (...) {
            // The exception is captured so it can be rethrown on the calling thread. An exception
            // escaping the thread function would terminate the program.
            error = std::current_exception();
        }
        done = true;
    });
    for (;;) {
        // done is read before draining the queue. Lines queued just before the worker finished are
        // therefore still shown in this same pass before the loop breaks.
        const bool finished = done;
        QStringList lines;
        {
            const std::lock_guard<std::mutex> lock(guard);
            lines.swap(pending);
        }
        for (const QString& line : std::as_const(lines))
            follow(line);
        if (finished)
            break;
        // Handles pending events for up to 20 ms, excluding user input so the user cannot act
        // during the call. The short sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The join comes before any rethrow so the worker never outlives the locals it captured by
    // reference.
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace

// Every form must close first. A missing data module or a refused close ends with false and no
// message.
bool BackupDatabase(bool silent) {
    TDM* dm = TDM::instance();
    if (!dm || !FormManagerCloseAll())
        return false;

    const QString folder = ProgramSettings().BackupFolder;
    // mkpath also creates missing parent folders. Failure is logged and shown, and no backup is
    // attempted.
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        WriteErrorLog(QStringLiteral("Ошибка: Не удалось создать папку для резервного копирования ") + folder,
                      nullptr, true);
        ShowErrorMessage();
        return false;
    }

    bool ok = false;
    {
        TProgressController controller(nullptr, CoreServices().CreateProgressForm);
        controller.Progress().Start(
            QStringLiteral("Резервное копирование базы данных"),
            QStringLiteral("Резервное копирование базы данных. Во избежание повреждения "
                           "ваших данных дождитесь окончания процесса!"),
            10000);
        TServiceOutputProgress follow(controller.Progress());
        // The name is computed once, so a failed run removes exactly the file it was writing.
        const QString file = DbBackupFileName(QDateTime::currentDateTime());
        try {
            // The service reports a failed or unfinished run itself; its file is then no backup.
            const fb::ServiceParams params = BackupServiceParams();
            const QString database = BackupDatabaseName();
            runKeepingWindowsPainted(
                [&](const fb::ServiceLineHandler& onLine) { fb::backupDatabase(params, database, file, onLine); },
                follow);
            ok = true;
        } catch (const std::exception& e) {
            WriteErrorLog(QStringLiteral("Ошибка при резервном копировании базы данных"), &e, true);
            // A partly written file is deleted so it never remains in the folder looking like a
            // backup.
            QFile::remove(file);
        }
    }

    if (!ok) {
        ShowErrorMessage();
        return false;
    }
    if (!silent)
        ShowSystemMessageBox(nullptr, QStringLiteral("Резервная копия базы данных создана успешно!"),
                             QStringLiteral("Информация"), MsgIcon::Information, QMessageBox::Ok);
    // A silent backup records the date as well. The date is stored in CONFIG in the system's short
    // date format, and its result is not checked.
    dm->WriteConfig(dm->DBUpdateTransaction, QStringLiteral("COMMON"), QStringLiteral("LAST_DB_BACKUP"),
                    QDate::currentDate().toString(SystemFormatSettings().shortDateFormat));
    return true;
}

// An empty file argument means the user picks the file and gets the success box. A file that is
// given is restored without that box.
bool RestoreDatabase(const QString& file) {
    TDM* dm = TDM::instance();
    if (!dm || !FormManagerCloseAll())
        return false;

    const QString server = ProgramSettings().DbServer;
    QString chosen = file;
    if (chosen.isEmpty()) {
        const QString backups = QStringLiteral("Файлы резервных копий (*.bkp)");
        // A local database offers both ".bkp" and ".cdb" files in the dialog. A server offers only
        // ".bkp" backups.
        const QStringList filters = server.isEmpty()
                                        ? QStringList{QStringLiteral("Все копии (*.bkp *.cdb)"), backups,
                                                      QStringLiteral("Файлы копий базы данных (*.cdb)")}
                                        : QStringList{backups};
        chosen = chooseFile(QStringLiteral("Восстановить базу данных из резервной копии ..."),
                            ProgramSettings().BackupFolder, filters);
        if (chosen.isEmpty())
            return false;
    }

    // The suffix comparison is case sensitive, so a file ending in ".BKP" takes the file-copy
    // path.
    const bool backupFile = QFileInfo(chosen).suffix() == QStringLiteral("bkp");
    if (!server.isEmpty() && !backupFile) {
        // A copy of the file cannot be put onto a server.
        WriteErrorLog(QStringLiteral("Невозможно восстановление базы данных на сервере ") + server +
                          QStringLiteral(" из копии файла"),
                      nullptr, true);
        return false;
    }

    // Each path does its own connection check, progress window and reconnect. This function only
    // adds the boxes and the logging.
    const bool ok = backupFile ? RestoreFromBackupFile(chosen) : RestoreFromFileCopy(chosen);
    if (!ok) {
        ShowErrorMessage();
        return false;
    }
    if (file.isEmpty())
        ShowSystemMessageBox(nullptr, QStringLiteral("База данных успешно восстановлена из резервной копии!"),
                             QStringLiteral("Информация"), MsgIcon::Information, QMessageBox::Ok);
    WriteErrorLog(QStringLiteral("Зафиксировано восстановление БД из резервной копии (файл ") + chosen +
                      QStringLiteral(")."),
                  nullptr, true);
    // After any successful restore, the pending restore is forgotten in both the ini file and
    // CONFIG.
    dm->ClearLastDbBackupFile();
    // The restored rows are the server's as they were; changes made here since are gone.
    ResetLocalChanges(dm->DBUpdateTransaction);
    return true;
}

// Refuses to start while other attachments remain. Success means the connection opened again after
// the service replaced the file.
bool RestoreFromBackupFile(const QString& file) {
    TDM* dm = TDM::instance();
    if (!dm || !CheckOtherConnections())
        return false;

    TProgressController controller(nullptr, CoreServices().CreateProgressForm);
    controller.Progress().Start(QStringLiteral("Восстановление базы данных из резервной копии"),
                                QStringLiteral("Восстановление базы данных из резервной копии. Во избежание "
                                               "повреждения ваших данных дождитесь окончания процесса!"),
                                10000);
    TServiceOutputProgress follow(controller.Progress());
    bool ok = false;
    try {
        disconnectDatabase(*dm);
        // A damaged backup leaves the database as it was.
        fb::restoreDatabaseOver(BackupServiceParams(), file, BackupDatabaseName(), std::ref(follow));
        connectDatabase(*dm);
        // If reconnecting raises instead, the catch logs it and ok stays false, leaving the
        // database detached.
        ok = dm->Database.isConnected();
        if (!ok)
            WriteErrorLog(kRestoreFailed, nullptr, true);
    } catch (const std::exception& e) {
        WriteErrorLog(kRestoreFailed, &e, true);
    }
    return ok;
}

// The progress maximum of 100 makes the bar a percentage of bytes copied.
bool RestoreFromFileCopy(const QString& file) {
    TDM* dm = TDM::instance();
    if (!dm || !CheckOtherConnections())
        return false;

    TProgressController controller(nullptr, CoreServices().CreateProgressForm);
    controller.Progress().Start(QStringLiteral("Восстановление базы данных из копии файла"),
                                QStringLiteral("Восстановление базы данных из копии файла. Во избежание "
                                               "повреждения ваших данных дождитесь окончания процесса!"),
                                100);
    try {
        // The installation's code, while the database is still open.
        std::optional<QString> appCode;
        // The installation code must be read before the detach below. It stays unset when the
        // database was not open to begin with.
        if (dm->Database.isConnected())
            appCode = dm->GetConfig(QStringLiteral("VERSION"), QStringLiteral("APP_CODE"));
        disconnectDatabase(*dm);
        // A copy that is not a whole database of this installation leaves the database as it was.
        RestoreDatabaseFromFileCopy(file, BackupDatabaseName(), appCode, dm->connectParams(),
                                    [&controller](qint64 copied, qint64 total) {
                                        // Example: 3145728 of 4194304 bytes gives 3145728 * 100 /
                                        // 4194304 = 75. A total of 0 shows 100. The product is
                                        // formed in qint64.
                                        controller.Progress().SetPosition(
                                            1, total > 0 ? int(copied * 100 / total) : 100);
                                    });
    } catch (const std::exception& e) {
        // A copy failure returns here without reconnecting. The exception text is appended to the
        // log message itself.
        WriteErrorLog(kRestoreFailed + QStringLiteral(" :\r\n") + QString::fromUtf8(e.what()), nullptr, true);
        return false;
    }
    // Reconnecting has its own try, so a refused connection after a completed copy is logged
    // separately from a failed copy.
    try {
        connectDatabase(*dm);
        if (dm->Database.isConnected())
            return true;
        WriteErrorLog(kRestoreFailed, nullptr, true);
    } catch (const std::exception& e) {
        WriteErrorLog(kRestoreFailed, &e, true);
    }
    return false;
}

// With computers {"PC1","PC2"} the text names "PC1, PC2". With an empty list, both the list and
// the phrase about those computers are dropped.
QString OtherConnectionsMessage(const QStringList& computers) {
    const QString list = computers.join(QStringLiteral(", "));
    return QStringLiteral("Обнаружено подключение к базе данных программы Дорванта") +
           (list.isEmpty() ? QString() : QStringLiteral(" с компьютеров: ") + list) +
           QStringLiteral(".\r\n") + QStringLiteral("Для продолжения закройте программу Дорванта") +
           (list.isEmpty() ? QString() : QStringLiteral(" на указанных компьютерах")) +
           QStringLiteral(" и нажмите кнопку [OK].");
}

// Loops until no other user attachment remains (true) or the user does not press Ok (false). A
// failure of the check itself is logged and also gives false.
bool CheckOtherConnections() {
    TDM* dm = TDM::instance();
    if (!dm)
        return false;
    try {
        if (!dm->Database.isConnected()) {
            // A database that cannot be opened has no attachments to ask about.
            try {
                // A successful connect here leaves the database open for the callers, who detach
                // it afterwards.
                connectDatabase(*dm);
            } catch (const std::exception&) {
                return true;
            }
        }
        for (;;) {
            // The monitoring tables hold still within a transaction: read them afresh.
            if (dm->DBUpdateTransaction.isActive())
                dm->DBUpdateTransaction.rollback();
            // others counts every attachment, but computers holds only those with an address.
            // Local attachments therefore still block the restore without being named.
            int others = 0;
            QStringList computers;
            {
                fb::Query q(
                    dm->DBUpdateTransaction,
                    QStringLiteral("SELECT MON$REMOTE_ADDRESS FROM MON$ATTACHMENTS "
                                   "WHERE MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
                q.open();
                while (q.next()) {
                    ++others;
                    // "address/port" over TCP; nothing for a local attachment.
                    const QString address = q.field(0).asString().section(u'/', 0, 0).trimmed();
                    if (address.isEmpty())
                        continue;
                    // An address that does not resolve to a host name is shown as the address
                    // itself.
                    const QString host = GetHostNameByAddress(address);
                    computers << (host.isEmpty() ? address : host);
                }
            }
            // Ending the transaction here means nothing stays open while the box waits, and the
            // next pass reads the tables afresh.
            dm->DBUpdateTransaction.rollback();
            if (others == 0)
                return true;

            // Ok repeats the check. Cancel or closing the box stops the restore.
            if (ShowSystemMessageBox(nullptr, OtherConnectionsMessage(computers), QStringLiteral("Внимание"),
                                     MsgIcon::Warning,
                                     QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
                return false;
        }
    } catch (const std::exception& e) {
        WriteErrorLog(QStringLiteral("Ошибка при проверке соединений с базой данных"), &e, true);
        // Only an active transaction is released, so the catch works whatever step failed.
        if (dm->DBUpdateTransaction.isActive())
            dm->DBUpdateTransaction.release();
    }
    return false;
}

// --- The pending restore that the updater records ------------------------------------

QString TDM::GetLastDbBackupFile(const std::optional<QString>& stored) {
    // The ini entry wins over CONFIG. Passing stored lets the start-up avoid a second read of
    // CONFIG.
    const QString file = ProgramSettings().PendingDbBackupFile();
    if (!file.isEmpty())
        return file;
    if (stored)
        return *stored;
    return GetConfig(QStringLiteral("UPDATE"), QStringLiteral("LAST_DB_BACKUP_FILE"));
}

void TDM::ClearLastDbBackupFile() {
    // The ini entry is cleared first, and then the CONFIG row is deleted in DBUpdateTransaction.
    // The result of DeleteConfig is not checked.
    ProgramSettings().ClearPendingDbBackupFile();
    DeleteConfig(DBUpdateTransaction, QStringLiteral("UPDATE"), QStringLiteral("LAST_DB_BACKUP_FILE"));
}
