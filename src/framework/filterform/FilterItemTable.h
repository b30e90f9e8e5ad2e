#pragma once

#include "framework/filterform/FilterEdit.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <span>

// The controls a filter item table can make.
//   SpinEdit         a number edit that may be empty (Prompt: its grey prompt, "от")
//   Edit, Memo       a line edit, a plain-text edit
//   CheckBox         its caption is the box's text; Tag is its value when ticked
//   ComboBox         filled by Fill, else holds Items
//   CheckedComboBox  filled by Fill, else holds Items
//   RadioGroup       a panel named Name with buttons Name_1 .. Name_n (Items, or as many
//                    as Items gives; Fill replaces captions and tags); the item binds the first
//   DateEdit         a date edit that may be empty
//   CheckTree        a tree view with check boxes
//   DualList         a panel named Name with the lists NameSrc, NameRes and the buttons
//                    NameAdd, NameDelete; the item binds its chooser
//   MultiSelect      a button edit choosing through a dialog of style Tag (0 dual list, 1 tree)
enum class TFilterControlKind {
    SpinEdit,
    Edit,
    Memo,
    CheckBox,
    ComboBox,
    CheckedComboBox,
    RadioGroup,
    DateEdit,
    CheckTree,
    DualList,
    MultiSelect,
};

// What an extension factory gets: the built controls by name and the form's sub-class
// (the section of the advert forms).
class TFilterBuildContext {
public:
    TFilterBuildContext(QWidget* container, quint8 subClass) : Container(container), SubClass(subClass) {}

    // EInvalidArgument when the table made no control of that name and class.
    QWidget* Control(const QString& name, const QMetaObject& cls) const;
    template <typename T> T* Get(const QString& name) const {
        return static_cast<T*>(Control(name, T::staticMetaObject));
    }

    QWidget* const Container;
    const quint8 SubClass;
};

using TFilterExtensionFactory = std::function<std::unique_ptr<TFilterEditExtension>(const TFilterBuildContext&)>;

// One row of a filter form's item table: a control (or a pair for a range) and the condition
// it edits. A row without Field only makes and lays out its control; an extension row may
// use such controls.
struct TFilterItemRow {
    TFilterControlKind Control = TFilterControlKind::Edit;
    QString Name{}; // objectName of the control
    // The label before the control (the text of a check box) and the item's name in the
    // invalid-fields message.
    QString Caption{};
    QString Field{};
    QString Field2{};
    quint8 Kind = 1; // condition kind 1-7
    bool Exclude = false;
    TFilterFill Fill{};
    TFilterExtensionFactory Extension{};
    QString Name2{};  // the second control of a range, of the same kind
    QString Prompt{}; // grey prompts of spin edits
    QString Prompt2{};
    int Tag = 0;
    QStringList Items{};
    bool SameLine = false; // placed after the previous row's controls
    QString Unit{};        // a unit label after the controls ("р.", "кв.м.")
};

using TFilterItemTable = std::span<const TFilterItemRow>;

// Makes the controls of the rows and lays them out in a grid on the container (a label and
// the row's controls per line).
void BuildFilterControls(QWidget* container, TFilterItemTable rows);
// Registers one item per row with a field, in row order, over the controls the rows made.
void RegisterFilterItems(TFilterEditList& list, QWidget* container, TFilterItemTable rows, quint8 subClass = 0);
// Both.
void BuildFilterItems(TFilterEditList& list, QWidget* container, TFilterItemTable rows, quint8 subClass = 0);
