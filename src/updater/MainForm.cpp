/*
 * Builds the updater's fixed-size window in code and wires TUpdater's callbacks to its two labels
 * and its gauge. FormCreate prepares the updater, takes the login and password, and starts the
 * one-second timer. The first tick stops the timer and runs the whole update synchronously. Events
 * are pumped after every label or gauge change. When the run ends, the window closes and finished
 * reports the exit code.
 */
#include "updater/MainForm.h"

#include "updater/UpdateUtils.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace upd {

TfmMain::TfmMain(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      laVersion(new QLabel(this)), laOperation(new QLabel(this)), Gauge(new QProgressBar(this)),
      MainTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Обновление Дорванта"));
    setFixedSize(593, 81);

    laVersion->setObjectName(QStringLiteral("laVersion"));
    QFont bold = laVersion->font();
    bold.setBold(true);
    laVersion->setFont(bold);
    laVersion->setGeometry(8, 4, 577, 16);
    laOperation->setObjectName(QStringLiteral("laOperation"));
    laOperation->setGeometry(8, 22, 577, 16);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setGeometry(8, 44, 577, 25);
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    MainTimer->setObjectName(QStringLiteral("MainTimer"));
    MainTimer->setInterval(1000);

    // Centred on the primary screen's available area; without a screen the window stays where it
    // was placed.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_updater.OnProgress = [this](double position) { ShowProgress(position); };
    m_updater.OnOperation = [this](const QString& text) {
        laOperation->setText(text);
        processMessages();
    };
    m_updater.OnVersion = [this](const QString& text) {
        laVersion->setText(text);
        processMessages();
    };
    connect(MainTimer, &QTimer::timeout, this, &TfmMain::MainTimerTimer);
}

TfmMain::~TfmMain() = default;

bool TfmMain::FormCreate(const QString& appFolder, const QStringList& arguments,
                         const QString& handedOverPassword) {
    const QString failure = m_updater.Prepare(appFolder);
    if (!failure.isEmpty()) {
        ShowSystemMessageBox(nullptr, failure, QStringLiteral("Ошибка"), MsgIcon::Error, QMessageBox::Ok);
        return false;
    }
    const TCommandLine commandLine = ParseCommandLine(arguments);
    m_updater.Login = commandLine.Login;
    // A password handed over separately wins over the one on the command line.
    m_updater.Password = handedOverPassword.isEmpty() ? commandLine.Password : handedOverPassword;
    MainTimer->start();
    return true;
}

void TfmMain::MainTimerTimer() {
    // Stopped first so that the run starts only once: the run pumps events, which could deliver
    // another tick.
    MainTimer->stop();
    const TRunEnd end = m_updater.Run();
    close();
    emit finished(end == TRunEnd::Terminated ? 1 : 0);
}

void TfmMain::ShowProgress(double position) {
    // The range is VersionCount * 100, at least 1, so it never collapses to 0..0. The position is
    // rounded and clamped into it: with 3 versions, 150.4 shows 150 of 300.
    Gauge->setMaximum(std::max(1, m_updater.VersionCount * 100));
    Gauge->setValue(std::clamp(int(std::lround(position)), 0, Gauge->maximum()));
    processMessages();
}

void TfmMain::processMessages() {
    // The run is one long handler: the window stays alive between its steps.
    QCoreApplication::processEvents();
}

} // namespace upd
