/*
 * Keeps one hidden child object per widget that holds up to three handlers (change, click, key
 * press) and connects the widget's own signals to them once, when it is created. SetControlHandler
 * creates that object on first use, while GetControlHandler and FireControlEvent only look it up
 * and do nothing when it is absent. TEventTakeOver puts its own handler in place for as long as it
 * lives, then restores the one that was there before. Control tags are kept in a dynamic property.
 */
#include "framework/edit/ControlEvents.h"

#include "framework/choice/CheckedComboBox.h"
#include "framework/edit/EditWidgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVariant>

#include <array>

namespace {

// find matches on this object name and then on the type, so another child that happens to have the
// same name is not taken for the handler holder.
const char* const kEventsName = "dvControlEvents";

// The handlers of one control. It lives as the control's child and hears the control's
// signals once, whichever handlers come and go.
class TControlEvents : public QObject {
    Q_OBJECT
public:
    // The checks run from the most specific type down: QCheckBox comes before QAbstractButton, so
    // a check box is heard through stateChanged and not through clicked. A control of none of
    // these types connects no signal and gets only the key-press filter.
    explicit TControlEvents(QWidget* control) : QObject(control), m_control(control) {
        setObjectName(QLatin1String(kEventsName));
        if (auto* spin = qobject_cast<TSpinEdit*>(control)) {
            connect(spin, &TSpinEdit::changed, this, [this] { run(TControlEventKind::Change); });
        } else if (auto* box = qobject_cast<QComboBox*>(control)) {
            // Both signals are connected and each lambda reads isEditable when the signal arrives.
            // A box that cannot be typed in therefore reports index changes, an editable one
            // reports text changes, and switching editability later still picks the right one.
            connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
                if (!box->isEditable())
                    run(TControlEventKind::Change);
            });
            connect(box, &QComboBox::editTextChanged, this, [this, box] {
                if (box->isEditable())
                    run(TControlEventKind::Change);
            });
            // A checked combo box is also a QComboBox, so it keeps the two Change connections
            // above and adds Click for its items.
            if (auto* checked = qobject_cast<TekCheckedComboBox*>(control))
                connect(checked, &TekCheckedComboBox::clicked, this,
                        [this] { run(TControlEventKind::Click); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            connect(edit, &QLineEdit::textChanged, this, [this] { run(TControlEventKind::Change); });
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            connect(memo, &QPlainTextEdit::textChanged, this, [this] { run(TControlEventKind::Change); });
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            // Every state, so that a greyed box that becomes ticked is heard too.
            connect(check, &QCheckBox::stateChanged, this, [this] { run(TControlEventKind::Click); });
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            connect(button, &QAbstractButton::clicked, this, [this] { run(TControlEventKind::Click); });
        }
        control->installEventFilter(this);
    }

    // Looks only at direct children and returns the first match, or nullptr; it never creates one.
    static TControlEvents* find(QWidget* control) {
        for (QObject* child : control->children())
            if (child->objectName() == QLatin1String(kEventsName))
                if (auto* events = qobject_cast<TControlEvents*>(child))
                    return events;
        return nullptr;
    }

    // The enum value is the index: Change 0, Click 1, KeyPress 2, which is why the array has
    // exactly three slots.
    TControlHandler& handler(TControlEventKind kind) { return m_handlers[size_t(kind)]; }

    void run(TControlEventKind kind) {
        // A copy: the handler may replace itself while it runs.
        const TControlHandler h = handler(kind);
        if (h)
            h(m_control);
    }

protected:
    // Only presses that produce text run KeyPress, so a letter counts while Shift alone or an
    // arrow key does not. Returning false lets the control still receive the key.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_control && event->type() == QEvent::KeyPress &&
            !static_cast<QKeyEvent*>(event)->text().isEmpty())
            run(TControlEventKind::KeyPress);
        return false;
    }

private:
    QWidget* m_control;
    std::array<TControlHandler, 3> m_handlers;
};

TControlEvents* eventsOf(QWidget* control) {
    TControlEvents* events = TControlEvents::find(control);
    return events ? events : new TControlEvents(control);
}

} // namespace

// A null control is ignored; otherwise the holder is created on first use and its signal
// connections are made only then.
void SetControlHandler(QWidget* control, TControlEventKind kind, TControlHandler handler) {
    if (control)
        eventsOf(control)->handler(kind) = std::move(handler);
}

// Gives an empty handler for a null control or for one that never had a handler set, and creates
// nothing.
TControlHandler GetControlHandler(QWidget* control, TControlEventKind kind) {
    TControlEvents* events = control ? TControlEvents::find(control) : nullptr;
    return events ? events->handler(kind) : TControlHandler();
}

void FireControlEvent(QWidget* control, TControlEventKind kind) {
    if (TControlEvents* events = control ? TControlEvents::find(control) : nullptr)
        events->run(kind);
}

// m_previous is read in the initializer list, before the body installs the new handler, so it
// holds the handler that was there before.
TEventTakeOver::TEventTakeOver(QWidget* control, TControlEventKind kind, TControlHandler own)
    : m_control(control), m_kind(kind), m_previous(GetControlHandler(control, kind)) {
    SetControlHandler(control, kind, std::move(own));
}

// m_control is a QPointer, so a control destroyed before this object is left alone instead of
// getting its old handler back.
TEventTakeOver::~TEventTakeOver() {
    if (m_control)
        SetControlHandler(m_control, m_kind, m_previous);
}

// A control with no "tag" property yields an invalid QVariant, which toInt turns into 0.
int ControlTag(const QObject* control) {
    return control ? control->property("tag").toInt() : 0;
}

void SetControlTag(QObject* control, int tag) {
    if (control)
        control->setProperty("tag", tag);
}

#include "ControlEvents.moc"
