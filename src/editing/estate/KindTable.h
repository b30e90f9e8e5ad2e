#pragma once

// The form of an estate kind editor written as data: one row per group, frame, heading and bound
// control (TKindRow), the enable and visibility rules of its UpdateControls in order
// (TControlRule), and the conditions those rules read. TEditFormKind (EditFormKind.h) builds the
// widgets, the bindings and the navigator from the rows and runs the rules.

#include "framework/edit/DVControl.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <vector>

class TEditFormKind;

// What a row makes.
enum class TRowKind : quint8 {
    // A collapsible group of the data area (Name the group box, Caption its title); the rows after
    // it go into it. Its place in the list is its place in the navigator.
    Group,
    // The group of a frame (Name the group box, Caption its title): the editor makes the frame
    // (TEditFormKind::MakeFrame) when the row is reached.
    Frame,
    // Where the fields of a Frame row's frame are bound (Name its group box) when that is not the
    // frame's own place among the groups (a demand's location binds inside another group).
    FrameFields,
    // A sub-heading line: Caption in bold (its label is named Name), and the hidden marker label
    // Field names bound without a column, so that the heading goes with its collapsed lines.
    Heading,
    Check,      // QCheckBox, Caption its text
    Combo,      // QComboBox of reference items
    CheckList,  // TekCheckedComboBox: an id list
    Integer,    // TSpinEdit of whole numbers
    Decimal,    // TSpinEdit of decimals
    Date,       // TDateEdit
    Text,       // QLineEdit
    Memo,       // QPlainTextEdit
    Radio,      // QRadioButton, Caption its text; a bound one takes the buttons of its line as one choice
    OneChoiceTree, // QTreeView with one radio choice (kOneChoiceTree)
    CheckTree,  // QTreeView whose nodes have check boxes
    Label,      // QLabel showing the column (Caption its text until then, or for good when unbound)
    // Widgets of the kind's own (a detail list with its buttons): TEditFormKind::MakeCustom makes
    // them and, when the row has a field, BindCustom binds them.
    Custom,
};

// Row flags.
struct KF {
    enum : quint16 {
        Clear = 1 << 0,       // cleared at saving while unavailable (disabled or hidden)
        Ask = 1 << 1,         // asked about when empty
        NonNegative = 1 << 2, // a negative number becomes empty
        Required = 1 << 3,
        Shown = 1 << 4,       // shown in a collapsed group
        SameLine = 1 << 5,    // goes on the line of the row before
        Unbound = 1 << 6,     // made but bound to nothing (a box of no column, a further radio button)
        SubNode = 1 << 7,     // a heading that is a node under its group in the navigator
        BoxNode = 1 << 8,     // a frame whose node is its group box (the frame adds none itself)
        BindHere = 1 << 9,    // a frame that binds its fields at its row, not after the table
        NoNode = 1 << 10,     // a group with no node in the navigator
    };
};

// One row of a kind's form. Only Kind and Name are needed; the rest as the kind asks.
struct TKindRow {
    TRowKind Kind;
    // The object name of the control (of the group box for groups and frames).
    QString Name;
    // The column; a Heading's marker label name; empty: no column.
    QString Field = {};
    // The label before the control ("Статус:"), a check box's or radio button's text, a group's
    // title, a heading's text.
    QString Caption = {};
    // The reference kind the list is filled with for the record's city; Dash: a first item "-"
    // of id 0.
    int Ref = 0;
    bool Dash = false;
    quint16 Flags = 0;
    // The caption of messages; "%1" stands for the label's text without its colon (it follows the
    // label when a rule changes it). Empty: the label's text, or a box's text.
    QString Message = {};
    // A label after the control ("кв.м.").
    QString Unit = {};
    // A fill of its own (a fixed list) in place of Ref.
    TFillProc Fill = {};
    // The name of the caption label; empty: "la" + Name without its two-letter prefix. A box or a
    // control without a caption names here a label of the line before it (an unbound Label row):
    // its message caption is that label's text and follows it.
    QString LabelName = {};
};

// A condition of a rule over the form's state as it is when the rule runs (rules before it may
// have changed what it reads). Conditions combine with !, && and ||; each keeps the names of
// the controls it reads, so that a table's names can be checked against the window.
class TRuleCondition {
public:
    using TFunction = std::function<bool(const TEditFormKind& form)>;
    TRuleCondition() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<bool, F, const TEditFormKind&>>>
    TRuleCondition(F f) : m_f(std::move(f)) {}

    bool operator()(const TEditFormKind& form) const { return !m_f || m_f(form); }
    // The condition, noting that it reads the control of that name.
    TRuleCondition Reads(const QString& name) && {
        m_names << name;
        return std::move(*this);
    }
    const QStringList& Names() const { return m_names; }
    TRuleCondition operator!() const {
        TRuleCondition c([f = *this](const TEditFormKind& form) { return !f(form); });
        c.m_names = m_names;
        return c;
    }
    friend TRuleCondition operator&&(TRuleCondition a, TRuleCondition b) {
        TRuleCondition c([a, b](const TEditFormKind& form) { return a(form) && b(form); });
        c.m_names = a.m_names + b.m_names;
        return c;
    }
    friend TRuleCondition operator||(TRuleCondition a, TRuleCondition b) {
        TRuleCondition c([a, b](const TEditFormKind& form) { return a(form) || b(form); });
        c.m_names = a.m_names + b.m_names;
        return c;
    }

private:
    TFunction m_f;
    QStringList m_names;
};

// The conditions the rules are written with; a name is a control's object name in the window
// (its own rows and its frames' controls alike).
namespace when {
// The box is ticked (a greyed box is not).
TRuleCondition Ticked(const QString& name);
// The control is enabled (after the rules before) and, for a box, ticked.
TRuleCondition EnabledTicked(const QString& name);
TRuleCondition Enabled(const QString& name);
// The id of the control's binding (a combo's chosen entry, a one-choice tree's node).
TRuleCondition IdIs(const QString& name, qint64 id);
// The list of a combo (or a tree) holds at least that many items.
TRuleCondition ItemsAtLeast(const QString& name, int count);
// An edit (line, memo, spin or date edit, editable combo) holds text.
TRuleCondition HasText(const QString& name);
// The number of a spin edit (or the text of an edit read as a number) is not 0.
TRuleCondition NotZero(const QString& name);
// The record's city speaks of bedrooms and sea views.
TRuleCondition Resort();
} // namespace when

// What a rule does to its controls.
enum class TRuleEffect : quint8 {
    Enable,      // enabled when the condition holds
    Visible,     // visible when it holds
    HideRow,     // the control's line hidden unless it holds (the binding's SetControlVisible)
    EnableRow,   // enabled when it holds, its line hidden when not
    Shown,       // the binding shown in a collapsed group when it holds
    FontColour,  // Colour when it holds, the window's text colour when not
    Caption,     // a label's text: TextOn when it holds, else TextOff; the caption of messages follows
    Run,         // Run is called when the condition holds
};

// One rule of UpdateControls. Controls are object names; "acWithdraw" and the other toolbar
// actions are found by their names too.
struct TControlRule {
    QStringList Controls = {};
    TRuleCondition When = {};
    TRuleEffect Effect = TRuleEffect::Enable;
    QString TextOn = {};
    QString TextOff = {};
    QColor Colour = {};
    std::function<void(TEditFormKind& form)> Run = {};
};
