#pragma once

#include "core/base/Progress.h"
#include "core/ui/DVForm.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The window of a long operation that runs on the main thread: it blocks the window that
// opened it, shows the progress and offers a cancel button. It is shown with show(), never
// modally, and lets the application process its pending events after every update, so that
// it repaints and its button reacts while the work goes on.
class TProgressForm : public TParentedForm {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* owner);
    ~TProgressForm() override;

    // Set by a click on the cancel button; it stays set.
    bool CancelPressed() const { return m_cancelPressed; }
    QPushButton* CancelButton() const { return m_cancelButton; }

    virtual void ShowProgress(const TProgress& progress) = 0;
    virtual void SetCaption(const QString& text);
    virtual void SetOperationText(const QString& text) = 0;

    // A non-empty caption replaces the button's; a change of visibility grows or shrinks the
    // window by 32 pixels (times the DPI factor).
    void ShowCancel(bool visible, const QString& caption);
    // The cancel settings, caption, text and bars of a run that starts.
    void ApplyStart(const TProgress& progress);
    // One event of the progress shown; then, when cancel was pressed, the progress is cancelled.
    void ProgressChanged(TProgressChangeKind kind, TProgress& progress);
    // Follows the progress's events for the window's life, showing its state now.
    void Follow(TProgress& progress);

protected:
    void SetCancelButton(QPushButton* button);
    void CancelClick();
    // After each update.
    void ProcessPendingEvents();
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* m_cancelButton = nullptr;
    bool m_cancelPressed = false;
};

// One bar for the whole run; the lines of output of a service run (backup, restore) show
// below it once the first comes.
class TProgressFormSimple : public TProgressForm {
    Q_OBJECT
public:
    explicit TProgressFormSimple(QWidget* owner);
    // The window following the progress.
    TProgressFormSimple(QWidget* owner, TProgress& progress);

    // Makes the core's operations show this window (TCoreServices::CreateProgressForm).
    static void Register();

    void ShowProgress(const TProgress& progress) override;
    void SetOperationText(const QString& text) override;
    void AddLine(const QString& line);

    QLabel* laOperation = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* btCancel = nullptr;
    QPlainTextEdit* mmLines = nullptr;
};

// A counter of the level-1 steps and two bars, for level 1 and level 2.
class TProgressFormTwoLevels : public TProgressForm {
    Q_OBJECT
public:
    explicit TProgressFormTwoLevels(QWidget* owner);

    void ShowProgress(const TProgress& progress) override;
    void SetOperationText(const QString& text) override;

    QLabel* laOperationsCounter = nullptr;
    QProgressBar* OneLevelProgress = nullptr;
    QLabel* laOperation = nullptr;
    QProgressBar* TwoLevelProgress = nullptr;
    QPushButton* btCancel = nullptr;
};
