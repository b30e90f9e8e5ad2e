#pragma once

#include "updater/Updater.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace upd {

// The updater's one window: the version being installed, the current operation and the
// progress of the whole run. The run starts on the first tick of its timer, once the
// window is on screen, and closes the window at its end.
class TfmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // The window's creation: false, after the box that says why, when the program must
    // end; else the timer is on.
    bool FormCreate(const QString& appFolder, const QStringList& arguments,
                    const QString& handedOverPassword);

    TUpdater& Updater() { return m_updater; }

signals:
    // The run is over: exit code 0 when the window closes, 1 when the program is ended.
    void finished(int exitCode);

private:
    void MainTimerTimer();
    void ShowProgress(double position);
    void processMessages();

    TUpdater m_updater;
    QLabel* laVersion;
    QLabel* laOperation;
    QProgressBar* Gauge;
    QTimer* MainTimer;
};

} // namespace upd
