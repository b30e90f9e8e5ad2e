#include "framework/choice/KeyPreview.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace Internal {

KeyPreview::KeyPreview(QWidget* form, std::function<bool(QKeyEvent*)> handler)
    : QObject(form), m_form(form), m_handler(std::move(handler)) {
    QCoreApplication::instance()->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_form || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Only the form's own window: a message box or a drop-down list above it keeps its keys.
    if (widget != m_form && !m_form->isAncestorOf(widget))
        return false;
    return m_handler(static_cast<QKeyEvent*>(event));
}

} // namespace Internal
