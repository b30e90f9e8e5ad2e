#pragma once

#include "core/ui/ProgressForm.h"
#include "platform/MessageBox.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;
class TWebTransfer;

// The icon of a question: the program's own code, or the system icon number the engines
// inherited (32513 hand, 32514 question, 32515 exclamation, 32516 asterisk).
MsgIcon MessageIconOf(int icon);

// The progress windows a binder can show.
enum class TProgressFormKind { Simple, TwoLevels };

// Binds a synchronisation client to a progress window for one operation: the window shows
// the client's progress (at once, when the client already runs), its cancel button cancels
// the client at the next progress event, and the client's retry question and messages go
// to the user in boxes over the program's main window.
class TWebTransferProgress {
public:
    TWebTransferProgress(QWidget* owner, TProgressFormKind kind, TWebTransfer* transfer);
    ~TWebTransferProgress();
    TWebTransferProgress(const TWebTransferProgress&) = delete;
    TWebTransferProgress& operator=(const TWebTransferProgress&) = delete;

    TProgressForm* Form() const { return m_form.data(); }
    TWebTransfer* Transfer() const { return m_transfer; }

    bool AskRetry();
    int AskUser(const QString& text, const QString& caption, const QStringList& buttonCaptions,
                const QList<int>& buttonResults, int icon);

private:
    QWidget* mainWindow() const;

    QPointer<TProgressForm> m_form;
    TWebTransfer* m_transfer;
};
