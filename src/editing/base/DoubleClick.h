#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

// Runs the action when the widget (a label, which has no signal of its own for it) is
// double-clicked with the left button.
class TDoubleClickFilter : public QObject {
public:
    TDoubleClickFilter(QWidget* target, std::function<void()> action)
        : QObject(target), m_action(std::move(action)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_action) {
            m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};
