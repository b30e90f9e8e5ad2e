// Dorvanta as it ships, every subsystem plugged in, that writes "started" to the file named by
// DV_PROBE_RECORD once its start-up is done, the main window is on screen and a list is shown
// in it (the living section's, when the start-up showed none).
#include "app/PlugSubsystems.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainWindow.h"
#include "core/ui/ProgramEntry.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>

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
            QFile file(qEnvironmentVariable("DV_PROBE_RECORD"));
            if (file.open(QIODevice::Append))
                file.write("started\n");
        });
        watch->start(50);
    };
    return RunDorvanta(argc, argv, hooks);
}
