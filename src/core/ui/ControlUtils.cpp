#include "core/ui/ControlUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

QWidget* GetTopParent(QWidget* control) {
    if (!control)
        return nullptr;
    while (control->parentWidget())
        control = control->parentWidget();
    return control;
}

namespace {

// The tab widget whose page this widget is, or null.
QTabWidget* tabWidgetOfPage(QWidget* w) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (!stack)
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

} // namespace

bool FocusControlWithPages(QWidget* control) {
    if (!control)
        return true;
    if (control->parentWidget() && !FocusControlWithPages(control->parentWidget()))
        return false;
    // A widget on a page that is not the current one is hidden by its tab widget, not
    // by the program: only a widget hidden on purpose stops the chain.
    if (QTabWidget* tabs = tabWidgetOfPage(control)) {
        const int index = tabs->indexOf(control);
        if (!tabs->isTabVisible(index) || !tabs->isTabEnabled(index) || !control->isEnabled())
            return false;
        tabs->setCurrentIndex(index);
        return true;
    }
    if (control->isHidden() || !control->isEnabled())
        return false;
    control->setFocus();
    return true;
}

QLabel* NamedLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    return l;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const char* utf8Text) {
    auto* b = new QPushButton(QString::fromUtf8(utf8Text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
