// DVUpdate: brings the program files and the database up to the newest version the
// server offers. Started by the main program, which then ends itself.
#include "updater/MainForm.h"
#include "updater/UpdateUtils.h"

#include "firebird/EngineSignals.h"
#include "platform/MessageBox.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Обновление Дорванта"));
    // Read at once: the main program has written it before it started the updater.
    const QString password = upd::ReadHandedOverPassword();

    // SIGTERM, SIGINT and SIGHUP: no question waits for a person any more, and the run stops
    // where no version is half installed (a package under way is finished or rolled back).
    fb::settleEngineSignalHandlers();
    platform::TerminationSignals signalWatch;
    QObject::connect(&signalWatch, &platform::TerminationSignals::received, [] { CancelQuestionsForExit(); });

    upd::TfmMain form;
    form.Updater().WaitForMainProgram();
    if (upd::TUpdater::StopRequested())
        return 0;
    if (!form.FormCreate(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1),
                         password))
        return 1;
    QObject::connect(&form, &upd::TfmMain::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    form.show();
    return app.exec();
}
