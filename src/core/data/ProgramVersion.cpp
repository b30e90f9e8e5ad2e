#include "core/data/ProgramVersion.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "platform/Exceptions.h"
#include "platform/FileVersionInfo.h"
#include "platform/MessageBox.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <limits>

const QString MainProgramFileName = QStringLiteral("Dorvanta");
const QString UpdaterFileName = QStringLiteral("DVUpdate");

TProgramVersion& ProgramVersion() {
    static TProgramVersion version;
    return version;
}

int ProgramVersionNumber(const QString& fileVersion) {
    qint64 number = 0;
    qint64 multiplier = 10000;
    QString rest = fileVersion;
    do {
        const qsizetype dot = rest.indexOf(u'.');
        const QString part = dot < 0 ? rest : rest.left(dot);
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok)
            throw EConvertError(u'\'' + part + QStringLiteral("' is not a valid integer value"));
        number += qint64(value) * multiplier;
        if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
            throw ERangeError(QStringLiteral("Range check error"));
        multiplier /= 100;
    } while (!rest.isEmpty());
    return int(number);
}

bool LoadProgramVersion() {
    try {
        TFileVersionInfo info;
        info.Load(ProgramSettings().ProgramFolder + MainProgramFileName);
        const int number = ProgramVersionNumber(info.FileVersion());
        ProgramVersion().AppCode = info.InternalName();
        ProgramVersion().Number = number;
        return true;
    } catch (const Exception& e) {
        WriteErrorLog(e);
    }
    return false;
}

bool CheckForUpdateAndRun(QWidget* mainWindow) {
    TUpdateCheck check;
    if (TDM* dm = TDM::instance())
        check.NewerExists = dm->CheckForUpdates(check.CurrentListed, check.Critical);
    return CheckForUpdateAndRun(mainWindow, check);
}

bool CheckForUpdateAndRun(QWidget* mainWindow, const TUpdateCheck& check) {
    bool update = false;
    const bool mandatory = !check.CurrentListed || check.Critical;
    if (mandatory) {
        ShowSystemMessageBox(mainWindow, QStringLiteral("Требуется обязательное обновление программы!"),
                             QStringLiteral("Внимание"), MsgIcon::Warning, QMessageBox::Ok);
        update = true;
    } else if (check.NewerExists) {
        update =
            ShowSystemMessageBox(
                mainWindow, QStringLiteral("Обнаружена новая версия программы. Желаете обновить сейчас?"),
                QStringLiteral("Обновить?"), MsgIcon::Question,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    if (!update)
        return false;

    // The windows close as at an exit while the program still runs: a changed record asks
    // whether to save it, a taken-over one gives its rights back. A refusal holds an offered
    // update back; a mandatory one goes on after the questions.
    if (mandatory)
        FormManagerCloseAllForExit();
    else if (!FormManagerCloseAll())
        return false;

    if (ProgramSettings().NetworkMode)
        ShowSystemMessageBox(
            mainWindow,
            QStringLiteral("Внимание!!! Перед обновлением закройте программу Дорванта на всех "
                           "компьютерах в локальной сети, иначе обновление может пройти с "
                           "ошибкой!\r\nПосле этого нажмите на кнопку [ОК]"),
            QStringLiteral("Внимание"), MsgIcon::Warning, QMessageBox::Ok);

    StartUpdaterAndQuit(CurrentUser().Login, CurrentUser().Password);
    return true;
}

void StartUpdaterAndQuit(const QString& login, const QString& password) {
    // Queued, so that the quit takes effect once control is back in the event loop.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);

    // The password goes to the updater's standard input: a command line is readable by
    // every local user. When the updater cannot be started the program still ends.
    const QString updater = ProgramSettings().ProgramFolder + UpdaterFileName;
    const QStringList arguments = login.isEmpty() ? QStringList() : QStringList{QStringLiteral("-login"), login};
    StartProcessWithInput(updater, arguments, login.isEmpty() ? QByteArray() : password.toUtf8() + '\n');
}
