// The program's entry as Dorvanta runs it, with edit windows that only write down what they
// were asked to open. Every line goes to the file named by DV_PROBE_RECORD:
//   started                      the start-up is done and the window is on screen
//   received <text> minimized=N  a later start handed the text over (N: after the hand-over)
//   edit <data class> <id>       the window manager asked for an edit window
// The window is minimized after each of the first two, so that a hand-over shows whether it
// brought the window back.
#include "core/ui/FormManager.h"
#include "core/ui/MainWindow.h"
#include "core/ui/ProgramEntry.h"
#include "platform/SingleInstance.h"

#include <QFile>
#include <QTimer>

namespace {

void Note(const QString& line) {
    QFile file(qEnvironmentVariable("DV_PROBE_RECORD"));
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

class ProbeEditForm : public TEditFormBase {
public:
    ProbeEditForm(TFormManager& manager, DataClass dataClass, qint64 id)
        : TEditFormBase(&manager, dataClass, manager.MainWindow()), m_id(id) {}
    qint64 ObjectId() const override { return m_id; }

private:
    qint64 m_id;
};

} // namespace

int main(int argc, char** argv) {
    TFormFactories factories;
    factories.ObjectAllowEdit = [](fb::Transaction&, DataClass, int, qint64) { return true; };
    factories.CreateEditForm = [](TFormManager& manager, DataClass dataClass, bool, DataClass, qint64,
                                  qint64 id) -> TEditFormBase* {
        Note(QStringLiteral("edit %1 %2").arg(dataClass).arg(id));
        return new ProbeEditForm(manager, dataClass, id);
    };
    SetFormFactories(factories);

    TProgramEntryHooks hooks;
    hooks.created = [](TfmDorvantaMain& window, platform::InstanceChannel& channel) {
        // After the main window's own handling of the same text.
        QObject::connect(
            &channel, &platform::InstanceChannel::received, &window,
            [&window](const QString& text) {
                Note(QStringLiteral("received %1 minimized=%2").arg(text).arg(int(window.isMinimized())));
                window.showMinimized();
            },
            Qt::QueuedConnection);
        auto* watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window, [&window, watch] {
            if (!window.StartupDone() || !window.isVisible() || !window.TimersStarted())
                return;
            watch->stop();
            window.showMinimized();
            Note(QStringLiteral("started"));
        });
        watch->start(50);
    };
    return RunDorvanta(argc, argv, hooks);
}
