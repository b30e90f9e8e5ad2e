#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QObject;

// The events of edit controls that a window handles and a binding takes over. Each control
// has at most one handler per event, as the window assigned it:
//   Change    the text or choice changed (line edits, memos, combo boxes, spin, date and
//             time edits; a combo box that cannot be typed in reports a new item index, one
//             that can a new text)
//   Click     a check box was ticked or unticked (also by code), a radio button was clicked
//             by the user, an item of a checked combo box was ticked or unticked
//   KeyPress  a character key was pressed in the control
enum class TControlEventKind { Change, Click, KeyPress };

using TControlHandler = std::function<void(QObject* sender)>;

void SetControlHandler(QWidget* control, TControlEventKind kind, TControlHandler handler);
TControlHandler GetControlHandler(QWidget* control, TControlEventKind kind);
// Runs the control's handler of that event, as if the control had raised it.
void FireControlEvent(QWidget* control, TControlEventKind kind);

// A binding's hold on one event of a control: while it lives, the control's handler is the
// binding's own, which runs the window's previous handler after its own work; destroyed, it
// puts the previous handler back.
class TEventTakeOver {
public:
    TEventTakeOver(QWidget* control, TControlEventKind kind, TControlHandler own);
    ~TEventTakeOver();
    TEventTakeOver(const TEventTakeOver&) = delete;
    TEventTakeOver& operator=(const TEventTakeOver&) = delete;

    QWidget* Control() const { return m_control; }
    const TControlHandler& Previous() const { return m_previous; }
    void CallPrevious(QObject* sender) const {
        if (m_previous)
            m_previous(sender);
    }

private:
    QPointer<QWidget> m_control;
    TControlEventKind m_kind;
    TControlHandler m_previous;
};

// The integer a window attaches to a control (the id of a radio button, the value of a check
// box, the style of a button edit), kept in the control's "tag" property; 0 when none.
int ControlTag(const QObject* control);
void SetControlTag(QObject* control, int tag);
