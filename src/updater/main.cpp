// DVUpdate: brings the program files and the database up to the newest version the
// server offers. Started by the main program, which then ends itself.
#include "updater/MainForm.h"
#include "updater/UpdateUtils.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Обновление Дорванта"));
    // Read at once: the main program has written it before it started the updater.
    const QString password = upd::ReadHandedOverPassword();

    upd::TfmMain form;
    form.Updater().WaitForMainProgram();
    if (!form.FormCreate(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1),
                         password))
        return 1;
    QObject::connect(&form, &upd::TfmMain::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    form.show();
    return app.exec();
}
