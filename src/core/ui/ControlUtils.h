#pragma once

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
