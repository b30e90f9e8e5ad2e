#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace Internal {

// The form sees every key pressed in it before the focused control does; the handler
// answers whether it consumed the key. Lives as a child of the form.
class KeyPreview : public QObject {
public:
    KeyPreview(QWidget* form, std::function<bool(QKeyEvent*)> handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_form;
    std::function<bool(QKeyEvent*)> m_handler;
};

} // namespace Internal
