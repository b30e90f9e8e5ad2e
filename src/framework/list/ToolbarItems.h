#pragma once

#include <QString>

#include <functional>

class QAction;
class QColor;
class QFont;
class QMenu;
class QToolBar;
class QWidget;

// Toolbar and menu items that windows add at run time. An item is an action owned by its
// parent; a toolbar shows it as a button, a menu as a line. The image index is kept in the
// action's "ImageIndex" property for the picture lists of the program.

// Inserted before the item at index, or appended for -1 (or an index past the end). A parent
// that is neither a toolbar nor a menu gets nothing inserted; the action is still made. A
// minimum height or custom width of 0 leaves the button's own.
QAction* AddToolbarItem(QWidget* parent, int index, const QString& caption, int imageIndex,
                        const std::function<void()>& handler, int minHeight = 0, int customWidth = 0);

// The line of an existing action, or of a new one made as AddToolbarItem makes it.
QAction* AddPopupMenuItem(QMenu* menu, int index, QAction* action, const QString& caption, int imageIndex,
                          const std::function<void()>& handler);

// An item with a drop-down menu of its own (the answer's menu()). Without a handler the
// whole button opens the menu; with one, the arrow does.
QAction* AddToolbarSubmenu(QWidget* parent, int index, const QString& caption, int imageIndex,
                           const std::function<void()>& handler);

// The buttons of a toolbar that shows a submenu item open its menu as AddToolbarSubmenu
// says; a toolbar that received merged items calls it again.
void UpdateSubmenuButtons(QToolBar* toolbar);

// Multiplies every item's custom and minimum sizes (those above 0) by the factor, rounded.
void ScaleToolbarItems(QToolBar* toolbar, double factor);

// The colours of a row of a message list: a processed message is struck out; a selected row
// takes the highlight colours; otherwise a viewed message is silver and a message between two
// other users is written in grey.
void GetMessageRowColors(bool selected, bool viewed, bool processed, int currentUserId, int authorId,
                         int addresseeId, QColor& fontColor, QColor& background, QFont& font);
