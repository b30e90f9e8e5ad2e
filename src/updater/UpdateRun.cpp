// The run of the updater: what its window does when it is made, and the update from the
// pending restore to the start of the companion program.
#include "updater/Updater.h"

#include "updater/UpdateLog.h"
#include "updater/UpdateUtils.h"
#include "updater/VersionList.h"

#include "core/base/VersionList.h"

#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/SysUtils.h"
#include "platform/TerminationSignals.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace upd {

namespace {

// The name of the main program's single-instance lock.
const QString kMainProgramInstance = QStringLiteral("Dorvanta");

void errorBox(const QString& text) {
    ShowSystemMessageBox(nullptr, text, QStringLiteral("Ошибка"), MsgIcon::Error, QMessageBox::Ok);
}

} // namespace

void TUpdater::WaitForMainProgram(int intervalMs) {
    m_mainProgramLock = std::make_unique<platform::SingleInstanceLock>(kMainProgramInstance);
    for (;;) {
        // In short naps, so that a signal to end is heard at once.
        for (int slept = 0; slept < intervalMs && !StopRequested(); slept += 50)
            QThread::msleep(ulong(std::min(50, intervalMs - slept)));
        if (StopRequested())
            return;
        if (m_mainProgramLock->TryAcquire())
            return;
        // A lock that cannot be made at all tells nothing: the update goes on.
        if (!platform::SingleInstanceLock::IsRunning(kMainProgramInstance))
            return;
        ShowSystemMessageBox(nullptr,
                             QStringLiteral("В системе обнаружен запущенный экземпляр программы Дорванта.\r\n"
                                            "Для продолжения необходимо закрыть его и нажать на кнопку OK"),
                             QStringLiteral("Внимание"), MsgIcon::Warning, QMessageBox::Ok);
    }
}

bool TUpdater::HoldsMainProgramLock() const {
    return m_mainProgramLock && m_mainProgramLock->IsHeld();
}

QString TUpdater::Prepare(const QString& appFolder) {
    SetAppFolder(appFolder);
    ClearLog();
    if (!GetAppVersionInfo(AppPath, AppCode, AppVer))
        return QStringLiteral("Ошибка вычисления версии программы");
    if (!LoadINI())
        return QStringLiteral("Ошибка загрузки файла инициализации");
    if (!DBConnect())
        return QStringLiteral("Невозможно подсоединиться к Базе Данных");
    if (!LoadConfig())
        return QStringLiteral("Ошибка загрузки настроек из базы данных");
    if (FilesPath.isEmpty() || UpdatePath.isEmpty() || BackupPath.isEmpty()) {
        QStringList missing;
        for (const auto& [path, param] : {std::pair{&FilesPath, "FILES"}, std::pair{&UpdatePath, "UPDATE"},
                                          std::pair{&BackupPath, "BACKUP"}})
            if (path->isEmpty())
                missing << QStringLiteral("DIRECTORIES/") + QLatin1String(param);
        // The settings rows to fill in are named, so that the installation can be put right.
        const QString text = QStringLiteral("Не инициализированы глобальные переменные: в настройках (CONFIG) не "
                                            "указаны папки ") +
                             missing.join(QStringLiteral(", "));
        WriteLog(text, nullptr, QStringLiteral("fmMain.FormCreate"));
        return text;
    }
    PackagePath = UpdatePath + QStringLiteral("Files/");
    PackageLogPath = UpdatePath + QStringLiteral("Logs/");
    QDir().mkpath(PackageLogPath);
    return {};
}

bool TUpdater::StopRequested() {
    return platform::TerminationSignals::Received() != 0;
}

bool TUpdater::stopping() {
    if (!StopRequested())
        return false;
    if (!m_stopLogged) {
        m_stopLogged = true;
        WriteLog(QStringLiteral("Обновление прервано сигналом ") +
                 platform::TerminationSignals::Name(platform::TerminationSignals::Received()));
    }
    return true;
}

TRunEnd TUpdater::endStopped() {
    DeleteDirTree(TempPath);
    setVersionText({});
    setOperation({});
    DBDisconnect();
    if (m_mainProgramLock)
        m_mainProgramLock->Release();
    return TRunEnd::Stopped;
}

bool TUpdater::restoreVersion() {
    VersionCount = 1;
    VersionIndex = 0;
    StepsDone = 0;
    StepWeight = 100.0 / 3;
    setVersionText(QStringLiteral("Восстановление"));
    ShowProgress(0);
    // The numbers are still those before the failed version: its backups went there.
    bool ok = true;
    if (AppFilesBackedUp) {
        const bool restored = RestoreFiles(UpdAppPath + QStringLiteral("backup.fls"),
                                           BackupPath + QStringLiteral("DVSTD_A") + QString::number(AppVer) + u'/');
        // Else the next run tries again.
        if (restored)
            ClearAppPackageBackup();
        ok = restored && ok;
    }
    ++StepsDone;
    ShowProgress(0);
    if (DbFilesBackedUp)
        ok = RestoreFiles(UpdDbPath + QStringLiteral("backup.fls"),
                          BackupPath + QStringLiteral("DVSTD_D") + QString::number(DbVer) + u'/') &&
             ok;
    ++StepsDone;
    ShowProgress(0);
    if (DbBackedUp)
        ok = RestoreDB() && ok;
    ++StepsDone;
    ShowProgress(0);
    // A program that ends on a signal asks nobody anything.
    if (StopRequested())
        return ok;
    if (ok)
        ShowSystemMessageBox(nullptr, QStringLiteral("Восстановление из резервной копии выполнено успешно!"),
                             QStringLiteral("Информация"), MsgIcon::Information, QMessageBox::Ok);
    else
        errorBox(QStringLiteral("Ошибка восстановления из резервной копии. Обратитесь к разработчику!"));
    return ok;
}

// The progress window of a restore left over from an interrupted run: one step of its own.
void TUpdater::beginRestoreProgress() {
    VersionCount = 1;
    VersionIndex = 0;
    StepsDone = 0;
    StepWeight = 100;
    ShowProgress(0);
    setVersionText(QStringLiteral("Восстановление"));
}

TRunEnd TUpdater::Run() {
    // A program package that never finished (the updater was killed) is undone first: the
    // files and the version read from them are those of the version before it again.
    if (!GetAppPackageBackup().isEmpty()) {
        beginRestoreProgress();
        if (!RestoreUnfinishedAppPackage()) {
            errorBox(QStringLiteral("Ошибка восстановления из резервной копии. Обратитесь к разработчику!"));
            PostLog(AppVer, DbVer);
            return TRunEnd::Terminated;
        }
    }
    // So is a database package.
    DbBackupFile = GetLastDbBackupFile();
    if (!DbBackupFile.isEmpty()) {
        beginRestoreProgress();
        if (!RestoreDB()) {
            errorBox(QStringLiteral("При восстановлении базы данных произошла ошибка"));
            PostLog(AppVer, DbVer);
            return TRunEnd::Terminated;
        }
    }

    // Nothing is half done before the installation: a signal ends the run at once.
    if (stopping())
        return endStopped();

    TVersionList versions(DBTransaction, AppCode, AppVer, DbVer);
    versions.OnLoadError = [](const std::exception& e) {
        WriteLog(QString(), &e, QStringLiteral("TVersionList.Load"));
    };
    versions.Load();
    if (versions.LoadFailed()) {
        errorBox(QStringLiteral("Ошибка при проверке необходимости обновления!"));
        return TRunEnd::Closed;
    }

    // Every package first, so that no version is begun that could not be finished.
    VersionCount = versions.Count();
    VersionIndex = 0;
    StepsDone = 0;
    StepWeight = 50;
    setOperation(QStringLiteral("Загрузка файлов обновлений..."));
    ShowProgress(0);
    for (int i = 0; i < versions.Count(); ++i) {
        VersionIndex = i;
        StepsDone = 0;
        bool ok = GetFile(AppCode, versions[i].AppVer, 0);
        if (ok) {
            ++StepsDone;
            ShowProgress(0);
            ok = GetFile(AppCode, 0, versions[i].DbVer);
        }
        if (stopping())
            return endStopped();
        if (!ok) {
            errorBox(QStringLiteral("Ошибка при загрузке файла обновлений!"));
            return TRunEnd::Closed;
        }
        ++StepsDone;
        ShowProgress(0);
    }

    VersionIndex = 0;
    StepsDone = 0;
    ShowProgress(0);
    bool failed = false;
    bool nextUpdate = false;
    for (int i = 0; i < versions.Count() && !failed; ++i) {
        // The versions before are whole: the next one is not begun.
        if (stopping())
            break;
        const TVersionInfo& v = versions[i];
        const bool last = i == versions.Count() - 1;
        const bool appNewer = v.AppVer > AppVer;
        const bool dbNewer = v.DbVer > DbVer;
        DllFlag = false;
        VersionIndex = i;
        StepsDone = 0;
        StepWeight = 100.0 / (1 + (appNewer ? 1 : 0) + (dbNewer ? 2 : 0));
        AppFilesBackedUp = DbFilesBackedUp = DbBackedUp = false;

        setOperation(QStringLiteral("Очистка временной папки..."));
        if (!DeleteDirTree(TempPath)) {
            const QString text = QStringLiteral("Не удалось очистить временную папку");
            WriteLog(text, nullptr, QStringLiteral("TfmMain.MainTimerTimer"));
            errorBox(text);
            failed = true;
            break;
        }
        ++StepsDone;
        ShowProgress(0);

        AppVerText = VersionToStr(v.AppVer);
        if (appNewer && !UpdateApp(v.AppVer)) {
            if (!stopping())
                errorBox(QStringLiteral("Ошибка при обновлении программы"));
            failed = true;
            break;
        }
        DbVerText = VersionToStr(v.DbVer);
        if (dbNewer) {
            // The program package alone is half the version: it is rolled back.
            if (stopping() || !CheckOtherDBConnections()) {
                failed = true;
                break;
            }
            if (!UpdateDB(v.DbVer)) {
                if (!stopping())
                    errorBox(QStringLiteral("Ошибка при обновлении базы данных"));
                failed = true;
                break;
            }
        }
        if (appNewer)
            AppVer = v.AppVer;
        if (dbNewer)
            DbVer = v.DbVer;
        // The version is whole: its program package is no longer undone.
        if (appNewer)
            ClearAppPackageBackup();
        DBConnect();
        // The companion program must do its part before the next version.
        if (DllFlag) {
            nextUpdate = !last;
            break;
        }
    }

    if (failed) {
        // A failed run hands no credentials on.
        Login.clear();
        Password.clear();
        DllFlag = false;
        if (AppFilesBackedUp || DbFilesBackedUp || DbBackedUp)
            restoreVersion();
        if (!StopRequested())
            PostLog(AppVer, DbVer);
    }
    if (StopRequested())
        return endStopped();

    DeleteDirTree(TempPath);
    setVersionText({});
    setOperation({});
    DBDisconnect();
    // The update is over: the companion program may start the main program again.
    if (m_mainProgramLock)
        m_mainProgramLock->Release();
    StartCompanion(nextUpdate);
    return TRunEnd::Closed;
}

bool TUpdater::StartCompanion(bool nextUpdate) {
    if (!QFileInfo(CompanionFileName).isFile())
        return false;
    QStringList arguments;
    if (nextUpdate)
        arguments << QStringLiteral("next-update");
    // The same hand-over as the updater's: the login on the command line, the password
    // on standard input, where no other user can read it.
    QByteArray input;
    if (!Login.isEmpty() && !Password.isEmpty()) {
        arguments << QStringLiteral("-login") << Login;
        input = Password.toUtf8() + '\n';
    }
    return StartProcessWithInput(CompanionFileName, arguments, input);
}

} // namespace upd
