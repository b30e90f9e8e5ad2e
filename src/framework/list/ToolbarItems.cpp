/*
 * Creates QActions from a caption, an image index and an optional handler, and inserts them into
 * toolbars or menus at a position. The requested button width is kept in an action property, so
 * that applyButtonSizes and ScaleToolbarItems can apply and rescale it later. Submenu items record
 * whether their button opens the menu at once, and UpdateSubmenuButtons turns that property into
 * the popup mode of each button. GetMessageRowColors picks the text colour, background and
 * strike-out of a message row from its state and the user ids.
 */
#include "framework/list/ToolbarItems.h"

#include "core/ui/ProgramLook.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QMenu>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

// Name of the action property that carries the requested button width; it is read on insertion and
// rewritten by scaling.
const char* const kCustomWidth = "CustomWidth";

QAction* makeAction(QObject* parent, const QString& caption, int imageIndex, const std::function<void()>& handler) {
    auto* action = new QAction(caption, parent);
    SetCommandPicture(action, imageIndex);
    if (handler)
        QObject::connect(action, &QAction::triggered, action, [handler] { handler(); });
    return action;
}

void insertAt(QWidget* parent, int index, QAction* action) {
    const QList<QAction*> actions = parent->actions();
    // An index out of range gives no "before" action, and insertAction then appends.
    QAction* before = index >= 0 && index < actions.size() ? actions.at(index) : nullptr;
    parent->insertAction(before, action);
}

bool acceptsItems(QWidget* parent) {
    return qobject_cast<QToolBar*>(parent) || qobject_cast<QMenu*>(parent);
}

void applyButtonSizes(QToolBar* toolbar, QAction* action, int minHeight) {
    // Menus and actions without a button give no widget, and then no sizes are set.
    QWidget* button = toolbar->widgetForAction(action);
    if (!button)
        return;
    if (minHeight > 0)
        button->setMinimumHeight(minHeight);
    const int customWidth = action->property(kCustomWidth).toInt();
    if (customWidth > 0)
        button->setFixedWidth(customWidth);
}

int scaled(int value, double factor) {
    // Rounded to the nearest pixel: 25 at factor 1.5 gives 37.5, which becomes 38.
    return int(std::lround(value * factor));
}

} // namespace

QAction* AddToolbarItem(QWidget* parent, int index, const QString& caption, int imageIndex,
                        const std::function<void()>& handler, int minHeight, int customWidth) {
    QAction* action = makeAction(parent, caption, imageIndex, handler);
    // Stored before insertion so that applyButtonSizes finds it on this very call.
    if (customWidth > 0)
        action->setProperty(kCustomWidth, customWidth);
    // With no parent the action has no Qt owner, and the caller must keep it.
    if (!parent || !acceptsItems(parent))
        return action;
    insertAt(parent, index, action);
    if (auto* toolbar = qobject_cast<QToolBar*>(parent))
        applyButtonSizes(toolbar, action, minHeight);
    return action;
}

QAction* AddPopupMenuItem(QMenu* menu, int index, QAction* action, const QString& caption, int imageIndex,
                          const std::function<void()>& handler) {
    if (!action)
        action = makeAction(menu, caption, imageIndex, handler);
    insertAt(menu, index, action);
    return action;
}

QAction* AddToolbarSubmenu(QWidget* parent, int index, const QString& caption, int imageIndex,
                           const std::function<void()>& handler) {
    QAction* action = makeAction(parent, caption, imageIndex, handler);
    auto* menu = new QMenu(parent);
    menu->setTitle(caption);
    action->setMenu(menu);
    // The button opens the menu at once unless the item has a command of its own.
    action->setProperty("InstantPopup", !handler);
    if (!parent || !acceptsItems(parent))
        return action;
    insertAt(parent, index, action);
    if (auto* toolbar = qobject_cast<QToolBar*>(parent))
        UpdateSubmenuButtons(toolbar);
    return action;
}

void UpdateSubmenuButtons(QToolBar* toolbar) {
    for (QAction* action : toolbar->actions()) {
        if (!action->menu())
            continue;
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action))) {
            button->setPopupMode(action->property("InstantPopup").toBool() ? QToolButton::InstantPopup
                                                                            : QToolButton::MenuButtonPopup);
            // The flag on the button keeps ReleaseButtonAfterMenu from being attached twice when
            // the toolbar is updated again after merges.
            if (!button->property("ReleasedAfterMenu").toBool()) {
                button->setProperty("ReleasedAfterMenu", true);
                ReleaseButtonAfterMenu(button);
            }
        }
    }
}

void ScaleToolbarItems(QToolBar* toolbar, double factor) {
    // A factor of 1 would change nothing.
    if (!toolbar || factor == 1.0)
        return;
    for (QAction* action : toolbar->actions()) {
        QWidget* button = toolbar->widgetForAction(action);
        // The old width is read before the property is rewritten, so the button is scaled once
        // from it: 80 at 1.25 gives 100 for both the property and the button.
        const int customWidth = action->property(kCustomWidth).toInt();
        if (customWidth > 0)
            action->setProperty(kCustomWidth, scaled(customWidth, factor));
        if (!button)
            continue;
        if (button->minimumHeight() > 0)
            button->setMinimumHeight(scaled(button->minimumHeight(), factor));
        if (customWidth > 0)
            button->setFixedWidth(scaled(customWidth, factor));
        else if (button->minimumWidth() > 0)
            button->setMinimumWidth(scaled(button->minimumWidth(), factor));
    }
}

void GetMessageRowColors(bool selected, bool viewed, bool processed, int currentUserId, int authorId,
                         int addresseeId, QColor& fontColor, QColor& background, QFont& font) {
    // Set before the selected case returns, so a selected processed row is struck out too.
    if (processed)
        font.setStrikeOut(true);
    const QPalette palette = QApplication::palette();
    if (selected) {
        background = palette.color(QPalette::Highlight);
        fontColor = palette.color(QPalette::HighlightedText);
        return;
    }
    background = viewed ? QColor(0xC0, 0xC0, 0xC0) : palette.color(QPalette::Base);
    // An addressee id of 0 counts as none. With current user 5 and author 7, addressee 9 gives
    // grey text, while addressee 5 or 7 gives the normal colour.
    const bool betweenOthers = addresseeId != 0 && addresseeId != currentUserId && addresseeId != authorId;
    fontColor = betweenOthers ? QColor(0x80, 0x80, 0x80) : palette.color(QPalette::Text);
}
