#pragma once

#include "core/ui/ControlUtils.h"

#include <QEvent>
#include <QLabel>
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

// The label "laObjectNote" of a record's note that opens the record on a double click: underlined
// under a pointing hand, two lines high at the least, its text at the top left.
inline QLabel* RecordNoteLabel(QWidget* parent, std::function<void()> open) {
    QLabel* label = NamedLabel(parent, "laObjectNote");
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QStringLiteral("Двойной щелчок открывает объект"));
    QFont underlined = label->font();
    underlined.setUnderline(true);
    label->setFont(underlined);
    label->setMinimumHeight(label->fontMetrics().height() * 2);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    new TDoubleClickFilter(label, std::move(open));
    return label;
}
