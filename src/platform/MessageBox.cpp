/*
 * Routes every message box through one function that either asks a replaceable answerer or shows a
 * modal QMessageBox. The answerer is shared by the whole process and guarded by a mutex.
 * CancelQuestionsForExit installs an answerer that picks the way out, then closes the modal
 * widgets already open.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QMutex>
#include <QWidget>

namespace {

QMutex answererMutex;
MessageBoxAnswerer& answerer() {
    static MessageBoxAnswerer a;
    return a;
}

QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer a) {
    QMutexLocker lock(&answererMutex);
    answerer() = std::move(a);
}

QMessageBox::StandardButton ShowSystemMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                                 MsgIcon icon, QMessageBox::StandardButtons buttons) {
    // Copied under the lock and called after it is released. An answerer may therefore set another
    // answerer or show a box itself without blocking on the mutex.
    MessageBoxAnswerer a;
    {
        QMutexLocker lock(&answererMutex);
        a = answerer();
    }
    if (a)
        return a(MessageBoxRequest{text, caption, icon, buttons});
    // Without an owner the box is placed over the active window.
    QMessageBox box(qtIcon(icon), caption, text, buttons, owner ? owner : QApplication::activeWindow());
    // Escape picks Cancel when offered, else No; otherwise QMessageBox chooses.
    if (buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.testFlag(QMessageBox::No))
        box.setEscapeButton(QMessageBox::No);
    const int r = box.exec();
    // A closed box gives no offered button. The answer is then Cancel when offered, else the flags
    // as one value, which is a single button only when just one was offered.
    if (r == QMessageBox::NoButton || !(buttons & QMessageBox::StandardButton(r)))
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::StandardButton(int(buttons));
    return QMessageBox::StandardButton(r);
}

void CancelQuestionsForExit() {
    SetMessageBoxAnswerer([](const MessageBoxRequest& r) {
        if (r.buttons.testFlag(QMessageBox::Cancel))
            return QMessageBox::Cancel;
        if (r.buttons.testFlag(QMessageBox::No))
            return QMessageBox::No;
        if (r.buttons.testFlag(QMessageBox::Ok))
            return QMessageBox::Ok;
        // Same fallback as a closed real box.
        return QMessageBox::StandardButton(int(r.buttons));
    });
    // Each exec() returns once control is back in its loop, the innermost first.
    QList<QWidget*> seen;
    // The seen list ends the loop if a widget stays modal after being rejected or closed.
    while (QWidget* w = QApplication::activeModalWidget()) {
        if (seen.contains(w))
            break;
        seen << w;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }
}

QMessageBox::StandardButton ShowErrorMessage(QWidget* owner) {
    return ShowSystemMessageBox(owner, QStringLiteral("В ходе выполнения операции произошла ошибка"),
                                QStringLiteral("Ошибка"), MsgIcon::Error, QMessageBox::Ok);
}
