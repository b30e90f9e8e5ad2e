#include "core/ui/SignalExit.h"

#include "core/base/ErrorLog.h"
#include "core/ui/FormManager.h"
#include "core/ui/MessageDialog.h"
#include "platform/MessageBox.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

std::unique_ptr<platform::TerminationSignals> EndProgramOnSignals(QWidget* mainWindow) {
    auto watcher = std::make_unique<platform::TerminationSignals>();
    QPointer<QWidget> window(mainWindow);
    QObject::connect(watcher.get(), &platform::TerminationSignals::received, [window](int signal) {
        static bool ending = false;
        if (ending)
            return;
        ending = true;
        // On the way out nothing is sent anywhere, so nothing can hold the exit up.
        SetNoSendError(true);
        WriteErrorLog(QStringLiteral("Программа завершена по сигналу ") +
                          platform::TerminationSignals::Name(signal),
                      nullptr, true);
        CancelQuestionsForExit();
        SetMessageDlgAnswerer([](const TMessageDlgRequest& r) {
            TMessageDlgAnswer a;
            a.result = r.results.contains(MsgDlgCancel) || r.results.isEmpty() ? MsgDlgCancel
                       : r.results.contains(MsgDlgNo)                         ? MsgDlgNo
                                                                               : r.results.constFirst();
            return a;
        });
        QMetaObject::invokeMethod(
            qApp,
            [window] {
                // Every edit window closes without asking, whatever another window would
                // answer: a record opened as new keeps its row only when it was saved.
                if (TFormManager* manager = TFormManager::instance())
                    manager->CloseAllForExit(false);
                if (window)
                    window->close();
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    });
    return watcher;
}
