// Dorvanta as it ships, every subsystem plugged in, that writes "started" to the file named by
// DV_PROBE_RECORD once its start-up is done, the main window is on screen and a list is shown
// in it (the living section's, when the start-up showed none). With DV_PROBE_EDITORS set it then
// opens a new client, a new flat and the flat of that id, types into each and writes
// "editors <client id> <flat id> <column typed into the flat of that id>".
#include "app/PlugSubsystems.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainWindow.h"
#include "core/ui/ProgramEntry.h"
#include "editing/base/EditFormObject.h"
#include "framework/edit/DVControl.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

void Record(const QByteArray& line) {
    QFile file(qEnvironmentVariable("DV_PROBE_RECORD"));
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

// Types into the editor's first bound text box that takes input, as keys; its column.
QString TypeIntoEditor(TEditFormBase* form, const QString& text) {
    auto* editor = qobject_cast<TEditFormObject*>(form);
    if (!editor)
        return QString();
    for (QLineEdit* edit : editor->findChildren<QLineEdit*>()) {
        TDVControl* control = editor->FindControl(edit);
        if (!control || control->FieldName.isEmpty() || !edit->isVisible() || !edit->isEnabled() ||
            edit->isReadOnly())
            continue;
        edit->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
        if (editor->EditData()->GetModified())
            return control->FieldName;
    }
    return QString();
}

void OpenEditors(qint64 flatId) {
    TFormManager* manager = TFormManager::instance();
    TEditFormBase* client = manager->OpenNewEditForm(nullptr, DC_CONTACT, 0, 0);
    TEditFormBase* flat = manager->OpenNewEditForm(nullptr, DC_FLAT, 0, 0);
    TEditFormBase* existing = manager->OpenEditForm(nullptr, DC_FLAT, flatId, false);
    if (!client || !flat || !existing)
        return Record("editors failed");
    // Typed once all three are open: opening a window would take the focus from a box typed into.
    TypeIntoEditor(client, QStringLiteral("Сигналов"));
    TypeIntoEditor(flat, QStringLiteral("7"));
    const QString column = TypeIntoEditor(existing, QStringLiteral("7"));
    Record(QStringLiteral("editors %1 %2 %3").arg(client->ObjectId()).arg(flat->ObjectId()).arg(column).toUtf8());
}

} // namespace

int main(int argc, char** argv) {
    PlugSubsystemsIntoCore();
    TProgramEntryHooks hooks;
    hooks.created = [](TfmDorvantaMain& window, platform::InstanceChannel&) {
        auto* watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window, [&window, watch] {
            if (!window.StartupDone() || !window.isVisible() || !window.TimersStarted())
                return;
            const TFormManager* manager = TFormManager::instance();
            if (!manager || !manager->CurrentView()) {
                window.btLiving->click();
                return;
            }
            watch->stop();
            Record("started");
            if (qEnvironmentVariableIsSet("DV_PROBE_EDITORS"))
                OpenEditors(qEnvironmentVariable("DV_PROBE_EDITORS").toLongLong());
        });
        watch->start(50);
    };
    return RunDorvanta(argc, argv, hooks);
}
