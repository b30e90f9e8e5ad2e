#include "core/ui/Application.h"

#include "core/base/ErrorLog.h"
#include "core/ui/ProgramLook.h"
#include "core/ui/ProgressForm.h"
#include "platform/MessageBox.h"

#include <QWidget>

DVApplication::DVApplication(int& argc, char** argv) : QApplication(argc, argv) {
    TProgressFormSimple::Register();
    SetupProgramLook();
}

bool DVApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(&e);
    } catch (...) {
        HandleException(nullptr);
    }
    return false;
}

void DVApplication::HandleException(const std::exception* e) {
    WriteErrorLog(e ? QString() : QStringLiteral("Unknown exception"), e, true);
    ShowErrorMessage(QApplication::activeWindow());
}
