#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class TProgress;

// The simple progress window: the operation's caption and text, one bar and the lines of
// output. The operation runs on the same thread, so each change is painted at once.
class TProgressFormSimple : public QDialog {
    Q_OBJECT
public:
    TProgressFormSimple(QWidget* owner, TProgress& progress);

    // Makes the core's operations show this window (ProgressFormSimple()).
    static void Register();

    QLabel* lbText = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPlainTextEdit* mmLines = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showProgress(const TProgress& progress);
};
