/*
 * Ties one TWebTransfer to a progress form for the binding's lifetime. The constructor creates a
 * two-level or simple form, shows it, and installs progress, retry and message handlers on the
 * client that forward into the form and into message boxes. The destructor clears those handlers
 * before deleting the form, so the client never calls into a destroyed binding. Questions appear
 * over the form manager's main window when there is one, otherwise over the form's parent.
 */
#include "sync/WebTransferProgress.h"

#include "core/ui/FormManager.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/ProgressForm.h"
#include "platform/MessageBox.h"
#include "sync/WebTransfer.h"

TWebTransferProgress::TWebTransferProgress(QWidget* owner, TProgressFormKind kind, TWebTransfer* transfer)
    : m_transfer(transfer) {
    if (kind == TProgressFormKind::TwoLevels)
        m_form = new TProgressFormTwoLevels(owner);
    else
        m_form = new TProgressFormSimple(owner);
    m_form->show();
    if (!m_transfer)
        return;
    // A new handler is called at once: a run already going shows its state now.
    m_transfer->SetOnProgress([this](TProgressChangeKind changeKind, TProgress& progress) {
        // m_form is a QPointer, so it reads null once the form has been destroyed elsewhere;
        // progress is then dropped instead of reaching a dead form.
        if (m_form)
            m_form->ProgressChanged(changeKind, progress);
    });
    m_transfer->OnRetry = [this] { return AskRetry(); };
    m_transfer->OnMessage = [this](const QString& text, const QString& caption, const QStringList& captions,
                                   const QList<int>& results,
                                   int icon) { return AskUser(text, caption, captions, results, icon); };
}

TWebTransferProgress::~TWebTransferProgress() {
    if (m_transfer) {
        // Handlers are cleared before the form is deleted, because the client can outlive this
        // binding and must not reach it afterwards.
        m_transfer->SetOnProgress({});
        m_transfer->OnRetry = nullptr;
        m_transfer->OnMessage = nullptr;
    }
    // data() is null if the form is already gone, and deleting null does nothing.
    delete m_form.data();
}

QWidget* TWebTransferProgress::mainWindow() const {
    if (TFormManager* manager = TFormManager::instance())
        if (manager->MainWindow())
            return manager->MainWindow();
    // Falls back to the form's owner when the program has no main window, and to null when the
    // form has been destroyed.
    return m_form ? m_form->parentWidget() : nullptr;
}

bool TWebTransferProgress::AskRetry() {
    return ShowSystemMessageBox(
               mainWindow(),
               QStringLiteral("Соединение с сервером прервано. Возможен сбой интернет-соединения. "
                              "Повторить попытку?"),
               QStringLiteral("Ошибка"), MsgIcon::Error,
               QMessageBox::Retry | QMessageBox::Cancel) == QMessageBox::Retry;
}

MsgIcon MessageIconOf(int icon) {
    switch (icon) {
    case 32513:
        return MsgIcon::Error;
    case 32514:
        return MsgIcon::Question;
    case 32515:
        return MsgIcon::Warning;
    case 32516:
        return MsgIcon::Information;
    default:
        // Any other value is taken as the program's own code only when it lies inside the enum's
        // range from None to Question; otherwise no icon is shown.
        return icon >= int(MsgIcon::None) && icon <= int(MsgIcon::Question) ? MsgIcon(icon) : MsgIcon::None;
    }
}

int TWebTransferProgress::AskUser(const QString& text, const QString& caption,
                                  const QStringList& buttonCaptions, const QList<int>& buttonResults,
                                  int icon) {
    return ShowMessageDlg(mainWindow(), text, caption, buttonCaptions, buttonResults, MessageIconOf(icon));
}
