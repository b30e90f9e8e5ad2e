#pragma once

#include "editing/contacts/NameParts.h"
#include "framework/edit/DVControl.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QWidget;
class TEditData;

// What the contact and company editors share: their bound fields written as one table, the
// phone edits' filters, the "leaving an edit" and double-click hooks, and the scroll box of two
// half-width panels.

enum class TBindKind {
    Edit,       // a line edit
    Memo,       // a multi-line edit
    Date,       // a date edit
    Checked,    // a checked combo box of a reference book
    Group,      // a field group in a line edit, its captions on a drop-down button
    GroupMemo,  // the same in a memo
    GroupLabel, // the same in a read-only label
};

// One bound item of an editor: the control's name, its kind, the caption on its left, the
// columns (one, or the group's) with the group's captions and default-number column, the
// binding flags and the fill procedure of a checked list.
struct TBindingRow {
    const char* Name;
    TBindKind Kind;
    QString Caption;
    QStringList Fields;
    QStringList Captions = {};
    QString IndexField = {};
    quint8 Flags = 0;
    TFillProc Fill = {};
    // The caption reported when a required item is empty; the caption without ":" otherwise.
    QString MissingCaption = {};
};

// The widgets made for one row.
struct TBoundWidgets {
    QWidget* Caption = nullptr;
    QWidget* Control = nullptr;
    // The group's drop-down of captions.
    QToolButton* Button = nullptr;
};

// Makes the rows' widgets as lines of the grid (caption in column 0, control in column 1), named
// by the rows; returns them by name.
QHash<QString, TBoundWidgets> BuildBindingRows(QWidget* parent, QGridLayout* grid, const std::vector<TBindingRow>& rows);
// Binds each row's widgets to its columns.
void BindRows(TEditData& data, const std::vector<TBindingRow>& rows, const QHash<QString, TBoundWidgets>& widgets,
              const std::function<void(const QString& name, int index)>& onGroupIndexChange = {});

// Whether a phone edit takes the key: digits, "(", ")", "-", "+", the blank, and keys that type
// no character (Enter, Esc, Backspace, Tab, the arrows, Ctrl combinations such as copy and paste).
bool IsPhoneKeyAccepted(const QKeyEvent& event);
// Keys as IsPhoneKeyAccepted says; whatever else the user puts in (a paste by keys, the context
// menu or a drop) keeps only the characters of FilterPhoneChars.
void InstallPhoneEditFilter(QLineEdit* edit);
// Only the keys, as IsPhoneKeyAccepted says (and the letter "v" when asked); nothing else is
// filtered.
void InstallPhoneKeyFilter(QLineEdit* edit, bool acceptLetterV);

// Runs the step when the control loses the focus to another control of its window (not when the
// window itself goes inactive or a menu opens).
void OnLeaving(QWidget* control, std::function<void()> step);
void OnDoubleClick(QWidget* control, std::function<void()> step);
// Runs the step on a left click (a label that opens something).
void OnClick(QWidget* control, std::function<void()> step);

// The scroll box "DataScroll" of an editor with its two panels side by side, each half of its
// width; the mouse wheel scrolls by half the wheel's delta.
struct TTwoPanels {
    QScrollArea* Scroll;
    QWidget* Left;
    QWidget* Right;
};
TTwoPanels MakeTwoPanelScroll(QWidget* parent);

// The "Имя" dialog: surname, first name and patronymic, and the display name chosen among the
// offers of the parts (rebuilt when a part changes) or typed. True and the values taken on OK.
bool AskNameParts(QWidget* owner, TNameParts& parts, QString& displayName);
