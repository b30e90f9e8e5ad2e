/*
 * Builds the application object. It registers the simple progress form, installs a file dialog as
 * the core services' restore-file chooser and applies the program look. It also wraps event
 * delivery so that a thrown exception is logged and reported instead of leaving the event loop.
 */
#include "core/ui/Application.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/data/Backup.h"
#include "core/ui/ProgramLook.h"
#include "core/ui/ProgressForm.h"
#include "platform/MessageBox.h"

#include <QFileDialog>
#include <QWidget>

namespace {

QString chooseRestoreFile(const QString& title, const QString& folder, const QStringList& filters) {
    QFileDialog dialog(QApplication::activeWindow(), title, folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.setWindowModality(Qt::ApplicationModal);
    // A cancelled dialog, or one with no selection, gives an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

DVApplication::DVApplication(int& argc, char** argv) : QApplication(argc, argv) {
    TProgressFormSimple::Register();
    // The services are copied, changed and set back, so only the chooser is replaced.
    TCoreServices core = CoreServices();
    core.ChooseRestoreFile = chooseRestoreFile;
    SetCoreServices(std::move(core));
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
    // Reached only after a handled exception; the event counts as not handled.
    return false;
}

void DVApplication::HandleException(const std::exception* e) {
    WriteErrorLog(e ? QString() : QStringLiteral("Unknown exception"), e, true);
    ShowErrorMessage(QApplication::activeWindow());
}
