/*
 * Binds the filter dialog's controls to the text values of a filter. Each TFilterEditItem holds
 * one control, or two for a range, and swaps a tree view or a marked line edit for a helper object
 * that it owns. It reads and writes the value as text, joining ids or range bounds with '|'.
 * TFilterEditList owns the items and drives them in order: Fill gives each item its choices for
 * the current parent id, LoadValues writes the stored values back, Validate and Apply read them
 * into the TFilterValueList, and Clear empties them. Each step then calls its hook, if one is set.
 */
#include "framework/filterform/FilterEdit.h"

#include "core/base/TextUtils.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/MultiSelect.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/DVControl.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/FilterValue.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeView>

#include <cmath>
#include <optional>

// TFilterEditExtension ---------------------------------------------------------------

void TFilterEditExtension::Fill(const QStringList&, const TIdList&) {}
void TFilterEditExtension::SetValue(const QString&) {}
// An extension that does not override Validate never makes its item invalid.
bool TFilterEditExtension::Validate() {
    return true;
}
void TFilterEditExtension::GetValue(QString&, QString&) {}
void TFilterEditExtension::Clear() {}

namespace {

// Names of dynamic properties on widgets: a line edit marked as a button edit, a tree marked
// tristate, and a radio button that already has a clear filter, so a group shared by several items
// gets one filter per button.
const char* const kButtonEdit = "dvButtonEdit";
const char* const kTristateTree = "dvTristateTree";
const char* const kRadioClear = "dvRadioClear";
// Dates are stored as text in this form; writePart parses only the first 10 characters of the
// stored text.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The radio buttons that make one group with the button: those of its parent.
QList<QRadioButton*> radioGroup(QRadioButton* button) {
    // A button without a parent is a group of its own.
    QWidget* parent = button->parentWidget();
    if (!parent)
        return {button};
    // Only direct children count, so radio buttons inside a nested container form another group;
    // the list includes the button itself.
    return parent->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

// An exclusive radio button cannot be unticked by setChecked alone.
void untickGroup(QRadioButton* button) {
    for (QRadioButton* b : radioGroup(button)) {
        if (!b->isChecked())
            continue;
        // While autoExclusive is on, the only ticked button cannot be unticked, so it is switched
        // off for the untick and then restored.
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(exclusive);
    }
}

// A click on the ticked button of a group leaves the group without a ticked button.
class TRadioClearFilter : public QObject {
public:
    // The item stores whether the button was ticked at the press, so one item's buttons share that
    // flag.
    explicit TRadioClearFilter(TFilterEditItem* item) : m_item(item) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QRadioButton*>(watched);
        if (!button || !button->isEnabled())
            return false;
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // At the press the button has not toggled yet, so this records whether it was ticked
            // before the click.
            m_item->RadioWasChecked = button->isChecked();
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const bool wasChecked = m_item->RadioWasChecked;
            m_item->RadioWasChecked = false;
            // Only a release inside a button that was already ticked at the press clears the
            // group. Returning true swallows the release, so the button's own click handling never
            // runs, and clicked(false) is emitted by hand so listeners still see the change.
            // Clicking a different button records false at the press, and normal ticking follows.
            if (wasChecked && button->isChecked() &&
                button->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                // The button's own release would tick it again.
                button->setDown(false);
                untickGroup(button);
                Q_EMIT button->clicked(false);
                return true;
            }
        }
        return false;
    }

private:
    TFilterEditItem* m_item;
};

// Entering a spin edit with a grey prompt drops its zero, so that typing starts afresh.
class TSpinPromptFilter : public QObject {
public:
    explicit TSpinPromptFilter(TSpinEdit* spin) : m_spin(spin) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A zero value with non-empty text means the edit shows a zero; emptying it lets the
        // prompt show and typing start at once. Returning false lets the focus event go on as
        // usual.
        if (event->type() == QEvent::FocusIn && m_spin && m_spin->Value() == 0 && !m_spin->Text().isEmpty())
            m_spin->SetText(QString());
        return false;
    }

private:
    // The spin edit is guarded because the item owns this filter and can outlive the widget.
    QPointer<TSpinEdit> m_spin;
};

// A missing control counts as empty, so an item without a second control is judged by its first
// alone.
bool partEmpty(const QObject* control) {
    if (!control)
        return true;
    if (auto* multi = qobject_cast<const TDialogMultiSelectParam*>(control))
        return multi->IsEmpty();
    return IsControlEmpty(control);
}

// What takes the focus for a control that is invalid.
QObject* focusTarget(QObject* control) {
    // Helper objects are not widgets, so the multi-select's line edit or the dual list's tree of
    // available entries takes the focus instead.
    if (auto* multi = qobject_cast<TDialogMultiSelectParam*>(control))
        return multi->Edit();
    if (auto* dual = qobject_cast<TDualListParam*>(control))
        return dual->Available().Tree();
    return control;
}

// Positions outside the id list are skipped: ids 10, 20, 30 and positions 0, 2, 5 give "10|30".
QString joinedIds(const TIdList& ids, const QList<int>& positions) {
    QStringList parts;
    for (const int i : positions)
        if (i >= 0 && i < ids.count())
            parts << QString::number(ids.GetId(i));
    return parts.join(u'|');
}

// Ids of a stored value; pieces that are no number are passed by.
QList<qint64> pipedIds(const QString& text) {
    QList<qint64> ids;
    for (const QString& piece : text.split(u'|', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

// A check tree's or dual list's ids set without the pieces that are no number.
QString cleanIds(const QString& text) {
    QStringList parts;
    for (const qint64 id : pipedIds(text))
        parts << QString::number(id);
    return parts.join(u'|');
}

} // namespace

// Must be called before the edit is registered, because the item's constructor checks the mark and
// wraps the edit in a multi-select that takes the style stored as the control's tag.
void MarkButtonEdit(QLineEdit* edit, int style) {
    if (!edit)
        return;
    edit->setProperty(kButtonEdit, true);
    SetControlTag(edit, style);
}

// Like the button-edit mark, this is read only when the item is constructed, so it must come
// before AddEdit.
void MarkTristateTree(QTreeView* tree) {
    if (tree)
        tree->setProperty(kTristateTree, true);
}

bool IsButtonEdit(const QObject* control) {
    return qobject_cast<const QLineEdit*>(control) && control->property(kButtonEdit).toBool();
}

// TFilterEditItem ---------------------------------------------------------------------

TFilterEditItem::TFilterEditItem(TFilterEditList* owner, QObject* control1, QObject* control2,
                                 const QString& fieldName, const QString& fieldName2, const QString& caption,
                                 TFilterFill fillProc, quint8 kind, bool exclude,
                                 std::unique_ptr<TFilterEditExtension> extension)
    : FieldName(fieldName), FieldName2(fieldName2), Caption(caption), FillProc(std::move(fillProc)), Kind(kind),
      Exclude(exclude), Extension(std::move(extension)), m_owner(owner) {
    // The original tree or line edit is kept so IndexOfControl still finds the item by the widget
    // the dialog knows, after Control1 has become a helper.
    if (control1 && (qobject_cast<QTreeView*>(control1) || IsButtonEdit(control1)))
        m_wrapped = control1;
    // Either control may now be a helper owned by m_helpers, which lives as long as the item.
    Control1 = prepare(control1, Prompt1);
    Control2 = prepare(control2, Prompt2);
    // Items without a fill procedure keep no id list, so their combo boxes and checked combos read
    // and write item texts instead of ids.
    if (FillProc)
        Ids = std::make_unique<TIdList>();
    if (Extension)
        Extension->Item = this;
}

TFilterEditItem::~TFilterEditItem() = default;

// Returns the object the item works with from then on: the control itself, or a helper for a tree
// or button edit.
QObject* TFilterEditItem::prepare(QObject* control, QString& prompt) {
    if (!control)
        return nullptr;
    if (auto* spin = qobject_cast<TSpinEdit*>(control)) {
        // The prefix of the form description becomes the prompt of the empty edit.
        const QString prefix = spin->property("prefix").toString();
        // The prompt comes from the prefix if one is set, else from the spin's own prompt; the
        // prefix is then removed so it is not shown before the number.
        prompt = prefix.isEmpty() ? spin->Prompt() : prefix;
        spin->setProperty("prefix", QVariant());
        // Null is allowed so an empty edit means no value rather than zero.
        spin->SetAllowNull(true);
        spin->SetPrompt(prompt);
        {
            // Emptying the text during setup sends no change signals.
            const QSignalBlocker blocker(spin);
            spin->SetText(QString());
        }
        if (!prompt.isEmpty()) {
            // The filter goes on the spin and on its inner line edit, since the focus can land on
            // either.
            auto filter = std::make_unique<TSpinPromptFilter>(spin);
            spin->installEventFilter(filter.get());
            if (auto* edit = spin->findChild<QLineEdit*>())
                edit->installEventFilter(filter.get());
            m_helpers.push_back(std::move(filter));
        }
        return spin;
    }
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // One filter serves every button of the group that is not yet marked; a button marked by
        // an earlier item keeps that item's filter.
        auto filter = std::make_unique<TRadioClearFilter>(this);
        for (QRadioButton* b : radioGroup(radio)) {
            if (b->property(kRadioClear).toBool())
                continue;
            b->setProperty(kRadioClear, true);
            b->installEventFilter(filter.get());
        }
        m_helpers.push_back(std::move(filter));
        return radio;
    }
    if (auto* tree = qobject_cast<QTreeView*>(control)) {
        // The tree becomes a check-box tree whose tristate mode comes from the mark.
        auto param = std::make_unique<TTreeViewParam>(tree, TTreeCheckKind::CheckBox, tree->property(kTristateTree).toBool());
        QObject* result = param.get();
        m_helpers.push_back(std::move(param));
        return result;
    }
    if (IsButtonEdit(control)) {
        auto* edit = static_cast<QLineEdit*>(control);
        auto param = std::make_unique<TDialogMultiSelectParam>(edit, ControlTag(edit));
        QObject* result = param.get();
        m_helpers.push_back(std::move(param));
        return result;
    }
    return control;
}

// Numbers other than 1 and 2 give null.
QObject* TFilterEditItem::GetControl(int number) const {
    if (number == 1)
        return Control1;
    if (number == 2)
        return Control2;
    return nullptr;
}

bool TFilterEditItem::IsEmpty() const {
    return partEmpty(Control1) && (!Control2 || partEmpty(Control2));
}

// An empty item is always valid; otherwise an extension decides, and without one only kind 5, a
// range, is checked.
bool TFilterEditItem::IsValid() const {
    if (IsEmpty())
        return true;
    if (Extension)
        return Extension->Validate();
    if (Kind != 5)
        return true;
    return rangeValid();
}

// A range without a second control is invalid once it has a value.
bool TFilterEditItem::rangeValid() const {
    if (!Control2)
        return false;
    // Spin bounds: low 100 and high 0 is valid, low 100 and high 50 is not.
    if (auto* lo = qobject_cast<TSpinEdit*>(Control1)) {
        auto* hi = qobject_cast<TSpinEdit*>(Control2);
        // An upper 0 means no upper bound.
        return !hi || hi->Value() == 0 || hi->Value() >= lo->Value();
    }
    // A date missing on either side is not compared.
    if (auto* lo = qobject_cast<TDateEdit*>(Control1)) {
        auto* hi = qobject_cast<TDateEdit*>(Control2);
        if (!hi || !hi->Date().isValid() || !lo->Date().isValid())
            return true;
        return lo->Date() <= hi->Date();
    }
    // Text bounds are compared as strings, code unit by code unit, not as numbers.
    if (auto* lo = qobject_cast<QLineEdit*>(Control1)) {
        auto* hi = qobject_cast<QLineEdit*>(Control2);
        return !hi || !(hi->text() < lo->text());
    }
    if (auto* lo = qobject_cast<QPlainTextEdit*>(Control1)) {
        auto* hi = qobject_cast<QPlainTextEdit*>(Control2);
        return !hi || !(hi->toPlainText() < lo->toPlainText());
    }
    // A checked combo box has no single position, so there is no order to check.
    if (qobject_cast<TekCheckedComboBox*>(Control1))
        return true;
    if (auto* lo = qobject_cast<QComboBox*>(Control1)) {
        auto* hi = qobject_cast<QComboBox*>(Control2);
        // Combo bounds compare list positions; a side that reads empty, such as a "-" entry with
        // id 0 in a range, is no bound.
        return !hi || qobject_cast<TekCheckedComboBox*>(hi) || readPart(hi).isEmpty() || readPart(lo).isEmpty() ||
               hi->currentIndex() >= lo->currentIndex();
    }
    return true;
}

// Gives the text form of one control's value, as stored in the filter and read back by writePart.
QString TFilterEditItem::readPart(QObject* control) const {
    if (!control)
        return {};
    if (auto* spin = qobject_cast<TSpinEdit*>(control)) {
        const double v = spin->Value();
        // Zero reads as empty, so a spin value of 0 is never stored.
        return v == 0 ? QString() : FloatToStrPoint(v);
    }
    if (auto* date = qobject_cast<TDateEdit*>(control))
        return date->Date().isValid() ? date->Date().toString(kDateFormat) : QString();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return memo->toPlainText();
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // Unticked reads "0"; ticked reads the control's tag, or "1" if the tag is 0, e.g. tag 3
        // gives "3".
        if (!check->isChecked())
            return QStringLiteral("0");
        const int tag = ControlTag(check);
        return tag != 0 ? QString::number(tag) : QStringLiteral("1");
    }
    if (auto* checked = qobject_cast<TekCheckedComboBox*>(control)) {
        QList<int> positions;
        QStringList texts;
        for (int i = 0; i < checked->count(); ++i)
            if (checked->GetChecked(i)) {
                positions << i;
                texts << checked->itemText(i);
            }
        // With ids the ticked positions map to ids: ticked 0 and 2 with ids 5, 6, 7 gives "5|7";
        // without ids the ticked texts are joined.
        return Ids ? joinedIds(*Ids, positions) : texts.join(u'|');
    }
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        if (!Ids)
            return box->currentText();
        const int i = box->currentIndex();
        // A position outside the id list reads as id "0".
        const QString id = i >= 0 && i < Ids->count() ? QString::number(Ids->GetId(i)) : QStringLiteral("0");
        // A bound of a range left at "-" is no bound, not a bound of 0.
        return Kind == 5 && id == u"0" ? QString() : id;
    }
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        if (Ids) {
            // With ids, the group reads as the tag of its ticked button, which FillItem set from
            // the id list.
            for (QRadioButton* b : radioGroup(radio))
                if (b->isChecked())
                    return QString::number(ControlTag(b));
            return {};
        }
        // The item's own button stands for its caption; another ticked button of the group
        // is not this item's value.
        return radio->isChecked() ? Caption : QString();
    }
    if (auto* tree = qobject_cast<TTreeViewParam*>(control))
        return tree->GetCheckedIds();
    if (auto* dual = qobject_cast<TDualListParam*>(control))
        return dual->GetSelectedIds();
    if (auto* multi = qobject_cast<TDialogMultiSelectParam*>(control))
        return multi->GetValue();
    return {};
}

// The inverse of readPart; signals are blocked so loading a value does not run change handlers.
void TFilterEditItem::writePart(QObject* control, const QString& part) {
    if (!control)
        return;
    // The blocker is optional so the radio branch can drop it and block the whole group instead.
    std::optional<QSignalBlocker> blocker(std::in_place, control);
    if (auto* spin = qobject_cast<TSpinEdit*>(control)) {
        // The value is rounded to two decimals, e.g. "3.14159" gives 3.14; zero empties the edit.
        const double v = std::round(TextToFloatAny(part) * 100) / 100;
        if (v == 0)
            spin->SetText(QString());
        else
            spin->SetValue(v);
    } else if (auto* date = qobject_cast<TDateEdit*>(control)) {
        date->SetDate(QDate::fromString(part.trimmed().left(10), kDateFormat));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(part);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->setPlainText(part);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        bool ok = false;
        const qint64 n = part.trimmed().toLongLong(&ok);
        // A non-number or 0 unticks the box.
        check->setChecked(ok && n != 0);
    } else if (auto* checked = qobject_cast<TekCheckedComboBox*>(control)) {
        // Only ids found in the list and within the box's items get ticked; without ids, stored
        // texts must match item texts exactly.
        checked->UncheckAll();
        if (Ids) {
            for (const qint64 id : pipedIds(part)) {
                const int i = Ids->IndexOf(id);
                if (i >= 0 && i < checked->count())
                    checked->SetChecked(i, true);
            }
        } else if (!part.isEmpty()) {
            for (const QString& text : part.split(u'|')) {
                const int i = checked->findText(text, Qt::MatchExactly);
                if (i >= 0)
                    checked->SetChecked(i, true);
            }
        }
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
        int index = -1;
        if (Ids) {
            bool ok = false;
            const qint64 id = part.trimmed().toLongLong(&ok);
            // An unknown id or one beyond the box's items leaves no item selected.
            index = ok ? Ids->IndexOf(id) : -1;
            if (index >= box->count())
                index = -1;
        } else {
            index = box->findText(part, Qt::MatchExactly);
        }
        box->setCurrentIndex(index);
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // Unticking and ticking change sibling buttons too, so every button of the group is
        // blocked, not just this one.
        blocker.reset();
        const QList<QRadioButton*> group = radioGroup(radio);
        std::vector<std::unique_ptr<QSignalBlocker>> blockers;
        for (QRadioButton* b : group)
            blockers.push_back(std::make_unique<QSignalBlocker>(b));
        untickGroup(radio);
        if (Ids) {
            bool ok = false;
            const int tag = part.trimmed().toInt(&ok);
            // A stored tag that matches no button leaves the group unticked.
            if (ok)
                for (QRadioButton* b : group)
                    if (ControlTag(b) == tag) {
                        b->setChecked(true);
                        break;
                    }
        } else if (!part.isEmpty() && part == Caption) {
            radio->setChecked(true);
        }
    } else if (auto* tree = qobject_cast<TTreeViewParam*>(control)) {
        // The change callback is detached while ids are set, so loading does not trigger it, and
        // is restored afterwards.
        const auto previous = std::exchange(tree->PreviousOnChecked, nullptr);
        tree->SetCheckedIds(cleanIds(part));
        tree->PreviousOnChecked = previous;
    } else if (auto* dual = qobject_cast<TDualListParam*>(control)) {
        const auto previous = std::exchange(dual->OnChange, nullptr);
        dual->SetSelectedIds(cleanIds(part));
        dual->OnChange = previous;
    } else if (auto* multi = qobject_cast<TDialogMultiSelectParam*>(control)) {
        const auto previous = std::exchange(multi->OnChange, nullptr);
        const QSignalBlocker editBlocker(multi->Edit());
        multi->SetValue(part);
        multi->OnChange = previous;
    }
}

// Unlike writePart this blocks no signals, so change handlers run on clearing.
void TFilterEditItem::clearControl(QObject* control) {
    if (!control)
        return;
    if (auto* spin = qobject_cast<TSpinEdit*>(control))
        spin->SetText(QString());
    else if (auto* date = qobject_cast<TDateEdit*>(control))
        date->ClearDate();
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->clear();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->clear();
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        check->setChecked(false);
    else if (auto* checked = qobject_cast<TekCheckedComboBox*>(control))
        checked->UncheckAll();
    else if (auto* box = qobject_cast<QComboBox*>(control))
        box->setCurrentIndex(-1);
    else if (auto* radio = qobject_cast<QRadioButton*>(control))
        untickGroup(radio);
    else if (auto* tree = qobject_cast<TTreeViewParam*>(control))
        tree->UncheckAll();
    else if (auto* dual = qobject_cast<TDualListParam*>(control))
        dual->UnselectAll();
    else if (auto* multi = qobject_cast<TDialogMultiSelectParam*>(control))
        multi->Clear();
}

void TFilterEditItem::ClearControls() {
    clearControl(Control1);
    clearControl(Control2);
}

// An extension supplies both value and SQL; otherwise SQL stays empty.
void TFilterEditItem::ReadValue(QString& value, QString& sql) const {
    value.clear();
    sql.clear();
    if (Extension) {
        Extension->GetValue(value, sql);
        return;
    }
    // Kind 7 never produces a value.
    if (Kind == 7 || IsEmpty())
        return;
    value = readPart(Control1);
    // With a second control the separator is always added: spin bounds 10 and empty read "10|".
    if (Control2)
        value += u'|' + readPart(Control2);
}

// The values cached by Apply are dropped first.
void TFilterEditItem::WriteValue(const QString& value) {
    Value.clear();
    SQL.clear();
    if (Extension) {
        Extension->SetValue(value);
        return;
    }
    if (Kind == 7)
        return;
    // Only a range splits its text; a list of ids or texts goes whole to its control.
    if (Kind != 5) {
        writePart(Control1, value);
        return;
    }
    // A missing second part writes empty: "10" fills the lower bound and empties the upper one.
    const QStringList parts = value.split(u'|');
    writePart(Control1, parts.value(0));
    writePart(Control2, parts.value(1));
}

// Refills the item's choices for a parent id while keeping the current selection where it still
// exists.
void TFilterEditItem::FillItem(int parentId, quint8 fillParam, const TFilterFill& fill) {
    if (!fill)
        return;
    QString value;
    QString sql;
    // The value is read before the choices change and written back afterwards, so a selection by
    // id survives a refill and ids no longer offered are dropped.
    ReadValue(value, sql);
    if (auto* tree = qobject_cast<TTreeViewParam*>(Control1)) {
        // Helpers fill themselves from the procedure.
        tree->FillFrom(parentId, fillParam, fill);
    } else if (auto* dual = qobject_cast<TDualListParam*>(Control1)) {
        dual->FillFrom(parentId, fillParam, fill);
    } else if (auto* multi = qobject_cast<TDialogMultiSelectParam*>(Control1)) {
        multi->SetFillProc(parentId, fillParam, fill);
    } else {
        if (!Ids)
            Ids = std::make_unique<TIdList>();
        // The fill procedure writes lines into the target and the matching ids into Ids, position
        // by position.
        TStringListTarget lines;
        fill(lines, Ids.get(), parentId, fillParam);
        if (Extension) {
            Extension->Fill(lines.Lines, *Ids);
        } else if (auto* checked = qobject_cast<TekCheckedComboBox*>(Control1)) {
            // No choice is no ticked item here.
            if (!lines.Lines.isEmpty() && lines.Lines.first() == u"-" && !Ids->isEmpty() && Ids->GetId(0) == 0) {
                lines.Lines.removeFirst();
                Ids->Delete(0);
            }
            checked->clear();
            for (const QString& line : lines.Lines)
                checked->InsertItem(checked->count(), line, false);
        } else if (auto* box = qobject_cast<QComboBox*>(Control1)) {
            // An empty result leaves the combo's existing items untouched.
            if (!lines.Lines.isEmpty()) {
                box->clear();
                box->addItems(lines.Lines);
            }
        } else if (auto* radio = qobject_cast<QRadioButton*>(Control1)) {
            const QList<QRadioButton*> group = radioGroup(radio);
            // Lines go to the group's buttons in order, with the matching id as tag, or 0 if there
            // are fewer ids; extra lines or buttons are left alone.
            for (int i = 0; i < group.size() && i < lines.Lines.size(); ++i) {
                group[i]->setText(lines.Lines[i]);
                SetControlTag(group[i], i < Ids->count() ? int(Ids->GetId(i)) : 0);
            }
        }
    }
    WriteValue(value);
}

void TFilterEditItem::FillWith(const TFilterFillWithText& fill, const QString& text, quint8 fillParam,
                               int parentId) {
    if (!fill)
        return;
    // The text is captured by value and passed as the fifth argument, so the text fill fits the
    // common fill form.
    FillItem(parentId, fillParam, [fill, text](TFillTarget& target, TIdList* ids, int parent, quint8 mode) {
        fill(target, ids, parent, mode, text);
    });
}

// TFilterEditList ---------------------------------------------------------------------

TFilterEditList::TFilterEditList(QWidget* owner, TFilterValueList* values, quint8 fillParam)
    : Owner(owner), Values(values), FillParam(fillParam) {}

TFilterEditList::~TFilterEditList() = default;

int TFilterEditList::AddEdit(QObject* control, QObject* control2, const QString& fieldName,
                             const QString& fieldName2, const QString& caption, TFilterFill fillProc, quint8 kind,
                             bool exclude, std::unique_ptr<TFilterEditExtension> extension) {
    // Returns the new item's index, which GetItem accepts.
    m_items.push_back(std::make_unique<TFilterEditItem>(this, control, control2, fieldName, fieldName2, caption,
                                                        std::move(fillProc), kind, exclude, std::move(extension)));
    return int(m_items.size()) - 1;
}

TFilterEditItem* TFilterEditList::GetItem(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

// Matches Control1 or the wrapped widget, never Control2; the first matching item wins.
int TFilterEditList::IndexOfControl(const QObject* control) const {
    if (!control)
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Control1 == control || m_items[i]->WrappedControl() == control)
            return int(i);
    return -1;
}

TFilterEditItem* TFilterEditList::ItemByControl(const QObject* control) const {
    const int i = IndexOfControl(control);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

qint64 TFilterEditList::GetComboId(const QObject* combo) const {
    TFilterEditItem* item = ItemByControl(combo);
    auto* box = item ? qobject_cast<QComboBox*>(item->Control1) : nullptr;
    // A checked combo box has ticked items, not a selected one.
    if (!box || qobject_cast<TekCheckedComboBox*>(box) || !item->Ids)
        return 0;
    const int i = box->currentIndex();
    return i >= 0 && i < item->Ids->count() ? item->Ids->GetId(i) : 0;
}

void TFilterEditList::SetComboId(QObject* combo, qint64 id) {
    TFilterEditItem* item = ItemByControl(combo);
    auto* box = item ? qobject_cast<QComboBox*>(item->Control1) : nullptr;
    if (!box || qobject_cast<TekCheckedComboBox*>(box) || !item->Ids)
        return;
    const int i = item->Ids->IndexOf(id);
    // An id beyond the box's items clears the selection.
    box->setCurrentIndex(i < box->count() ? i : -1);
}

void TFilterEditList::SetParentId(int id) {
    // Refilling happens only when the parent id actually changes, and AfterFill is not called
    // here.
    if (id == ParentId)
        return;
    ParentId = id;
    for (const auto& item : m_items)
        item->FillItem(ParentId, FillParam, item->FillProc);
}

void TFilterEditList::Fill() {
    for (const auto& item : m_items)
        item->FillItem(ParentId, FillParam, item->FillProc);
    if (AfterFill)
        AfterFill(*this);
}

void TFilterEditList::loadItem(TFilterEditItem& item) {
    // Without a value list every item is written with empty text, which resets its controls.
    item.WriteValue(Values ? Values->GetValue(item.FieldName, item.Exclude) : QString());
}

void TFilterEditList::LoadValues() {
    if (BeforeLoad)
        BeforeLoad(*this);
    for (const auto& item : m_items)
        loadItem(*item);
    if (AfterLoad)
        AfterLoad(*this);
}

void TFilterEditList::LoadValue(QObject* control) {
    if (TFilterEditItem* item = ItemByControl(control))
        loadItem(*item);
}

bool TFilterEditList::Validate() {
    Invalid.clear();
    // Every invalid caption is collected, e.g. "Price, Area", but only the first invalid item gets
    // the focus, on its second control if it has one.
    InvalidFocused = false;
    for (const auto& item : m_items) {
        if (item->IsValid())
            continue;
        AppendDelimited(Invalid, item->Caption, QStringLiteral(", "));
        if (!InvalidFocused) {
            InvalidFocused = true;
            ShowAndFocusControl(focusTarget(item->Control2 ? item->Control2 : item->Control1));
        }
    }
    // The hook runs before Invalid is checked, so it can add captions and still stop Apply.
    if (AfterValidate)
        AfterValidate(*this);
    if (Invalid.isEmpty())
        return true;
    ShowSystemMessageBox(Owner, QStringLiteral("Следующие поля содержат некорректные данные:\r\n") + Invalid,
                         QStringLiteral("Внимание"), MsgIcon::Warning);
    return false;
}

bool TFilterEditList::Apply() {
    // Nothing is written to the value list when any item is invalid.
    if (!Validate())
        return false;
    // The list is rebuilt from scratch; empty values are left out unless AddEmpty is set.
    if (Values)
        Values->Clear();
    for (const auto& item : m_items) {
        QString value;
        QString sql;
        item->ReadValue(value, sql);
        // Value and SQL are cached on the item until the next WriteValue or Clear.
        item->Value = value;
        item->SQL = sql;
        if (Values && (AddEmpty || !value.isEmpty()))
            Values->Add(item->FieldName, item->FieldName2, value, sql, item->Kind, item->Exclude);
    }
    if (AfterApply)
        AfterApply(*this);
    return true;
}

// Empties the controls and cached values only; the value list stays as it is until the next Apply.
void TFilterEditList::Clear() {
    for (const auto& item : m_items) {
        item->Value.clear();
        item->SQL.clear();
        if (item->Extension)
            item->Extension->Clear();
        else
            item->ClearControls();
    }
    if (AfterClear)
        AfterClear(*this);
}
