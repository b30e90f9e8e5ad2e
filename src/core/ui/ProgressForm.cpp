#include "core/ui/ProgressForm.h"

#include "core/base/Progress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

TProgressFormSimple::TProgressFormSimple(QWidget* owner, TProgress& progress) : QDialog(owner) {
    setObjectName(QStringLiteral("fmProgressSimple"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    resize(520, 300);

    lbText = new QLabel(this);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setWordWrap(true);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    mmLines = new QPlainTextEdit(this);
    mmLines->setObjectName(QStringLiteral("mmLines"));
    mmLines->setReadOnly(true);
    mmLines->setMaximumBlockCount(1000);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbText);
    layout->addWidget(pbProgress);
    layout->addWidget(mmLines, 1);

    showProgress(progress);
    connect(&progress, &TProgress::Changed, this, [this, &progress] { showProgress(progress); });
    connect(&progress, &TProgress::LineAdded, mmLines, &QPlainTextEdit::appendPlainText);
}

void TProgressFormSimple::Register() {
    ProgressFormSimple() = [](QWidget* owner, TProgress& progress) {
        return new TProgressFormSimple(owner, progress);
    };
}

void TProgressFormSimple::showProgress(const TProgress& progress) {
    setWindowTitle(progress.Caption());
    lbText->setText(progress.Text());
    pbProgress->setMaximum(qMax(progress.Max(), 0));
    pbProgress->setValue(qBound(0, progress.Position(), pbProgress->maximum()));
    if (isVisible())
        repaint();
}

void TProgressFormSimple::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The work starts right after the window is shown, without returning to the event
    // loop: let the window system map it first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The operation cannot be cancelled: the window goes only with its controller.
void TProgressFormSimple::closeEvent(QCloseEvent* event) {
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TProgressFormSimple::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}
