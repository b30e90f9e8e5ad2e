#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

enum class MsgIcon { None, Information, Warning, Error, Question };

// What a message box asked, for the answerer of tests and for the record.
struct MessageBoxRequest {
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::None;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// The one routine through which the program shows a system message box; returns the
// button pressed (closing the box counts as Cancel, or as the only button there is).
QMessageBox::StandardButton ShowSystemMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                                 MsgIcon icon, QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Tests answer the boxes instead of a person; an empty answerer restores real boxes.
using MessageBoxAnswerer = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// For a program that is ending on a signal: every open dialog and box is cancelled and every
// later box answers at once as a person who wants out would (Cancel, else No, else OK).
void CancelQuestionsForExit();

// The generic error box: the details of the error are in the log, not here.
QMessageBox::StandardButton ShowErrorMessage(QWidget* owner = nullptr);
