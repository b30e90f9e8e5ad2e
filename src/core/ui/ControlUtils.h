#pragma once

#include <QMargins>

class QLabel;
class QPushButton;
class QWidget;

// The outermost parent of a control (the control itself when it has none).
QWidget* GetTopParent(QWidget* control);

// Makes the control reachable and focuses it: going down from the outermost parent, a
// tab page becomes the current page of its tab widget and every other member of the
// chain gets the focus. Answers false as soon as a member is hidden or disabled (a tab
// page counts as hidden when its tab is); true for no control.
bool FocusControlWithPages(QWidget* control);

// A word-wrapped label and a button that Enter does not press, each named for the window's
// code and tests.
QLabel* NamedLabel(QWidget* parent, const char* name);
QPushButton* NamedButton(QWidget* parent, const char* name, const char* utf8Text);

// The text edits in the widget (it among them) drop, as they are typed or pasted, the characters
// the database's Windows-1251 columns cannot hold (an emoji, a direction mark, a zero-width
// space), as the list search drops them from its text. Once per edit; edits added later are
// guarded by another call.
void DropUnfitCharsAsTyped(QWidget* root);

// The frame the window manager draws round a window: the window's own once it is shown with
// one, else that of another shown window of the program, else room for a title bar.
QMargins WindowFrameMargins(const QWidget* window);

// Moves a window, and shrinks one larger than its screen's free area, so that all of its frame,
// the title bar included, lies on that area. Answers whether it moved or shrank the window.
bool KeepWindowOnScreen(QWidget* window);

// Moves a window, never resizing it, so that all of its frame, the title bar's buttons included,
// lies on the free area of the screen it is mostly on where it fits; one wider or taller than
// that area keeps the left or top end of its title bar on it. Answers whether it moved the window.
bool MoveWindowOnScreen(QWidget* window);

// Puts the window's own area, without the window manager's frame, at that point of the screen,
// the window shown or not, framed yet or not.
void MoveWindowArea(QWidget* window, QPoint topLeft);

// Moves a window down or right only as far as its title bar needs to be on its screen's free area.
bool KeepTitleBarOnScreen(QWidget* window);
