/*
 * Implements the kinds of binding. The plain kinds (label, line edit, memo, spin edit, combo,
 * checked combo, check box, radio group, date and time edits) act on their widget directly. The
 * tree, dual-list and field-group kinds forward to a chooser object that they own and hand out as
 * their control. Most widget kinds take over the widget's change or click event in the
 * constructor, so DoChange marks the binding modified before the window's handler runs. Lookup
 * kinds keep an id list parallel to their items. A refill blocks signals, fills, restores the
 * previous choice by id and counts a lost choice as a modification.
 */
#include "framework/edit/DVControlKinds.h"

#include "core/base/TextUtils.h"
#include "framework/choice/ChoiceIds.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/FieldGroupParam.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/EditDataSet.h"
#include "platform/Exceptions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeView>

namespace {

// A text read as an id; 0 when it is no number.
qint64 idOf(const QString& text) {
    // Example: " 42 " gives 42, while "abc" and an empty text give 0, so a missing id and id 0
    // look the same to callers.
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// The column's size when it is a text column; 0 otherwise.
int textSize(const TEditDataSet* dataSet, int fieldIndex) {
    // No record or no column gives 0, which callers read as "set no length limit".
    if (!dataSet || fieldIndex < 0)
        return 0;
    const fb::FieldInfo& f = dataSet->FieldInfo(fieldIndex);
    return f.isText() ? f.size : 0;
}

} // namespace

// TDVLabel ---------------------------------------------------------------------------------

TDVLabel::TDVLabel(TEditDataSet* dataSet, QLabel* control, const QString& fieldName, const QString& caption,
                   bool alwaysVisible, quint8 flags, bool clearWhenUnavailable)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable) {}

void TDVLabel::Clear() {
    Control->setText(QString());
}

void TDVLabel::InternalSetValue(const QString& value) {
    Control->setText(value);
}

QString TDVLabel::GetText() const {
    return Control->text();
}

QString TDVLabel::GetValue() const {
    return Control->text();
}

// TDVEdit ----------------------------------------------------------------------------------

TDVEdit::TDVEdit(TEditDataSet* dataSet, QLineEdit* control, const QString& fieldName, const QString& caption,
                 bool alwaysVisible, quint8 flags, bool clearWhenUnavailable)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable) {
    PreviousHandler =
        TakeOver(control, TControlEventKind::Change, [this](QObject* sender) { DoChange(sender); });
    // Only a text column caps the length; other columns leave the box's own limit.
    if (const int size = textSize(dataSet, FieldIndex))
        control->setMaxLength(size);
}

void TDVEdit::Clear() {
    Control->setText(QString());
}

void TDVEdit::InternalSetValue(const QString& value) {
    Control->setText(value);
}

QString TDVEdit::GetText() const {
    return Control->text();
}

QString TDVEdit::GetValue() const {
    return Control->text();
}

// TDVMemo ----------------------------------------------------------------------------------

TDVMemo::TDVMemo(TEditDataSet* dataSet, QPlainTextEdit* control, const QString& fieldName,
                 const QString& caption, bool alwaysVisible, quint8 flags, bool clearWhenUnavailable,
                 int minHeight, int maxHeight)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable) {
    PreviousHandler =
        TakeOver(control, TControlEventKind::Change, [this](QObject* sender) { DoChange(sender); });
    // Only a text column caps the memo's length.
    if (const int size = textSize(dataSet, FieldIndex))
        SetPlainTextMaxLength(control, size);
    // Runs after the memo exists, because SetHeightLimits measures its frame.
    SetHeightLimits(minHeight, maxHeight);
}

// Only a change of the memo itself resizes it, and only after the base has marked the binding
// modified.
void TDVMemo::DoChange(QObject* sender) {
    TDVControl::DoChange(sender);
    if (sender == Control)
        AdjustHeight();
}

void TDVMemo::Clear() {
    Control->setPlainText(QString());
}

void TDVMemo::InternalSetValue(const QString& value) {
    Control->setPlainText(value);
    // A text set from code gets its fitting height at once, without waiting for an edit.
    AdjustHeight();
}

QString TDVMemo::GetText() const {
    return Control->toPlainText();
}

QString TDVMemo::GetValue() const {
    return Control->toPlainText();
}

// The limits are stored as client heights, with the frame (the widget height minus the contents
// height) taken off both. Example: limits 60 and 200 with a 4-pixel frame store 56 and 196. A
// maximum of 0 turns automatic sizing off, because AdjustHeight needs a positive maximum.
void TDVMemo::SetHeightLimits(int minHeight, int maxHeight) {
    if (maxHeight == 0) {
        MinClientHeight = MaxClientHeight = 0;
        return;
    }
    const int border = Control->height() - Control->contentsRect().height();
    MinClientHeight = minHeight - border;
    MaxClientHeight = maxHeight - border;
}

// Lays the text out at the client width in a rectangle of practically unbounded height, wrapping
// words unless the memo does not wrap. It then adds 2 pixels and clamps the result into the client
// limits. Example: a text 40 pixels high with limits 56 to 196 gives 56; one 300 high gives 196.
int TDVMemo::CalcTextHeight() const {
    const QRect client = Control->contentsRect();
    int flags = Qt::TextExpandTabs;
    if (Control->lineWrapMode() != QPlainTextEdit::NoWrap)
        flags |= Qt::TextWordWrap;
    const QFontMetrics metrics(Control->font());
    const int height =
        metrics.boundingRect(QRect(0, 0, client.width(), 1 << 20), flags, Control->toPlainText()).height();
    return qBound(MinClientHeight, height + 2, MaxClientHeight);
}

// The memo grows or shrinks by the difference. Its line panel changes by the same amount and the
// group is laid out again, so the lines below move with it. Example: client 56 wanting 80 adds 24
// to both the memo and its line panel.
void TDVMemo::AdjustHeight() {
    if (MaxClientHeight <= 0 || !Control)
        return;
    const int client = Control->contentsRect().height();
    const int wanted = CalcTextHeight();
    if (wanted == client)
        return;
    const int delta = wanted - client;
    Control->resize(Control->width(), Control->height() + delta);
    if (SubGroup && SubGroup->Panel) {
        SubGroup->Panel->resize(SubGroup->Panel->width(), SubGroup->Panel->height() + delta);
        SubGroup->Group->Layout();
    }
}

// TDVSpinEdit ------------------------------------------------------------------------------

TDVSpinEdit::TDVSpinEdit(TEditDataSet* dataSet, TSpinEdit* control, const QString& fieldName,
                         const QString& caption, bool alwaysVisible, quint8 flags, bool clearWhenUnavailable)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable),
      NonNegative(flags & dcfNonNegative) {
    PreviousHandler =
        TakeOver(control, TControlEventKind::Change, [this](QObject* sender) { DoSpinChange(sender); });
    // Fifteen typed characters: the same bound CheckNumbers keeps for columns without a narrower
    // one.
    control->SetMaxLength(15);
    control->SetNonNegative(NonNegative);
    // Integer columns make the box take whole numbers and other columns take decimals. Without a
    // column the box keeps whatever type it had.
    if (dataSet && FieldIndex >= 0)
        control->SetValueType(dataSet->FieldInfo(FieldIndex).isInteger() ? TSpinEdit::TValueType::Integer
                                                                         : TSpinEdit::TValueType::Float);
}

void TDVSpinEdit::Clear() {
    Control->SetText(QString());
}

void TDVSpinEdit::InternalSetValue(const QString& value) {
    Control->SetValue(TextToFloatAny(value));
}

QString TDVSpinEdit::GetText() const {
    return Control->Text();
}

QString TDVSpinEdit::GetValue() const {
    return Control->Text();
}

void TDVSpinEdit::DoSpinChange(QObject* sender) {
    // The test is written as "not greater or equal", so a text that reads as NaN is cleared too;
    // for example, -5 empties the box. Signals are blocked during the clear so it does not
    // re-enter this handler, and DoChange still reports the change.
    if (NonNegative && !(TextToFloatAny(Control->Text()) >= 0)) {
        const QSignalBlocker quiet(Control.data());
        Control->SetText(QString());
    }
    DoChange(sender);
}

// TDVComboBox ------------------------------------------------------------------------------

TDVComboBox::TDVComboBox(TEditDataSet* dataSet, QComboBox* control, const QString& fieldName,
                         const QString& caption, const TFillProc& fill, bool alwaysVisible, quint8 flags,
                         bool clearWhenUnavailable)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable),
      FillProc(fill) {
    PreviousHandler =
        TakeOver(control, TControlEventKind::Change, [this](QObject* sender) { DoChange(sender); });
}

// An index outside the id list, including -1 for no choice, gives 0.
qint64 TDVComboBox::GetId() const {
    const int index = Control->currentIndex();
    return index < 0 || index >= Ids.count() ? 0 : Ids.GetId(index);
}

QString TDVComboBox::GetValue() const {
    return QString::number(GetId());
}

QString TDVComboBox::GetText() const {
    return Control->currentText();
}

// Signals are blocked so a choice made from code does not run the window's handler; the caller's
// SetId marks the binding modified.
void TDVComboBox::InternalSetId(qint64 id) {
    const QSignalBlocker quiet(Control.data());
    Control->setCurrentIndex(Ids.IndexOf(id));
}

void TDVComboBox::InternalSetValue(const QString& value) {
    InternalSetId(idOf(value));
}

void TDVComboBox::InternalSetItemIndex(int index) {
    const QSignalBlocker quiet(Control.data());
    Control->setCurrentIndex(index);
}

// The reset itself is silent. Then one change event is fired on purpose, so the window reacts to
// the emptied choice as it would to the user's.
void TDVComboBox::Clear() {
    {
        const QSignalBlocker quiet(Control.data());
        Control->setCurrentIndex(-1);
    }
    FireControlEvent(Control, TControlEventKind::Change);
}

void TDVComboBox::RefillLookup(int parentId, quint8 mode) {
    if (FillProc)
        FillLookup(parentId, mode, FillProc);
}

// Example: a choice of id 7 survives when the new list still holds 7. When it does not, GetId
// gives 0, Modified is set, and an editable combo's text is blanked. Signals stay blocked for the
// whole refill, so neither the fill nor the restore reaches the window's handler.
void TDVComboBox::refill(const std::function<void()>& fill) {
    const QSignalBlocker quiet(Control.data());
    const qint64 before = GetId();
    fill();
    InternalSetId(before);
    const qint64 after = GetId();
    Modified = Modified || after != before;
    // The old choice is not in the new list: no text of it may stay behind.
    if (Control->isEditable() && before != 0 && after == 0)
        Control->setEditText(QString());
}

// A missing fill changes nothing. Otherwise the items go into the combo, and their ids into the
// parallel list, through TComboBoxStrings.
void TDVComboBox::FillLookup(int parentId, quint8 mode, const TFillProc& fill) {
    if (!fill)
        return;
    refill([&] {
        TComboBoxStrings items(Control);
        fill(items, &Ids, parentId, mode);
    });
}

void TDVComboBox::FillLookupFiltered(int parentId, quint8 mode, const TFilterFillProc& fill,
                                     const QString& filter) {
    if (!fill)
        return;
    refill([&] {
        TComboBoxStrings items(Control);
        fill(items, &Ids, parentId, mode, filter);
    });
}

void TDVComboBox::AddLookupItem(const QString& caption, qint64 id) {
    // Appends through InsertLookupItem, so the id list grows in step with the items.
    InsertLookupItem(caption, Control->count(), id);
}

void TDVComboBox::InsertLookupItem(const QString& caption, int position, qint64 id) {
    // A combo box makes the first item it gets current; the choice stays as it was.
    const QSignalBlocker quiet(Control.data());
    const int current = Control->currentIndex();
    Control->insertItem(position, caption);
    // The id goes in at the same position, keeping item and id indexes parallel.
    Ids.Insert(position, id);
    if (current < 0)
        Control->setCurrentIndex(-1);
}

// An id that is not in the list is ignored. Otherwise the item and its id leave at the same index.
void TDVComboBox::DeleteLookupItem(qint64 id) {
    const int index = Ids.IndexOf(id);
    if (index < 0)
        return;
    const QSignalBlocker quiet(Control.data());
    Control->removeItem(index);
    Ids.Delete(index);
}

// TDVCheckedComboBox ---------------------------------------------------------------------------

TDVCheckedComboBox::TDVCheckedComboBox(TEditDataSet* dataSet, TekCheckedComboBox* control,
                                       const QString& fieldName, const QString& caption,
                                       const TFillProc& fill, bool alwaysVisible, quint8 flags,
                                       bool clearWhenUnavailable)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable),
      FillProc(fill) {
    PreviousHandler =
        TakeOver(control, TControlEventKind::Change, [this](QObject* sender) { DoChange(sender); });
    // Item clicks are taken over as well, so that ticking one item can untick others
    // (DoItemClick).
    PreviousClickHandler =
        TakeOver(control, TControlEventKind::Click, [this](QObject* sender) { DoItemClick(sender); });
}

void TDVCheckedComboBox::Clear() {
    // Unticks every item; unlike the plain combo, no change event is fired here.
    Control->UncheckAll();
}

// Example: "3|5" with ids 3 and 5 at positions 1 and 4 ticks both and makes position 4 current.
// Pieces whose id is not in the list are not ticked, and the current item follows the last piece.
// An empty value leaves nothing ticked and no current item.
void TDVCheckedComboBox::InternalSetValue(const QString& value) {
    const QSignalBlocker quiet(Control.data());
    Control->UncheckAll();
    int position = -1;
    if (value.isEmpty()) { // no piece at all, not a piece of id 0
        Control->setCurrentIndex(position);
        return;
    }
    for (const QString& piece : value.split(u'|')) {
        position = Ids.IndexOf(idOf(piece));
        if (position >= 0)
            Control->SetChecked(position, true);
    }
    Control->setCurrentIndex(position);
}

QString TDVCheckedComboBox::GetText() const {
    return Control->CheckedText();
}

// The ids of ticked items, in list order and joined by "|", which is the form InternalSetValue
// reads back. Items beyond the id list are left out.
QString TDVCheckedComboBox::GetValue() const {
    QStringList ids;
    for (int i = 0; i < Control->count() && i < Ids.count(); ++i)
        if (Control->GetChecked(i))
            ids << QString::number(Ids.GetId(i));
    return ids.join(u'|');
}

void TDVCheckedComboBox::RefillLookup(int parentId, quint8 mode) {
    if (FillProc)
        FillLookup(parentId, mode, FillProc);
}

void TDVCheckedComboBox::refill(const std::function<void()>& fill) {
    const QSignalBlocker quiet(Control.data());
    // The ticks are saved as ids and reapplied after the fill, so they follow ids rather than
    // positions.
    const QString before = GetValue();
    fill();
    // A checked list has no entry for no choice.
    if (Control->count() > 0 && Control->itemText(0) == u"-" && Ids.count() > 0 && Ids.GetId(0) == 0) {
        // Example: a fill whose first row is "-" with id 0 loses that row, and its id goes too so
        // items and ids stay aligned.
        Control->removeItem(0);
        Ids.Delete(0);
    }
    InternalSetValue(before);
    // Modified is set only when some ticked id is missing from the new list.
    Modified = Modified || GetValue() != before;
}

void TDVCheckedComboBox::FillLookup(int parentId, quint8 mode, const TFillProc& fill) {
    if (!fill)
        return;
    refill([&] {
        TComboBoxStrings items(Control);
        fill(items, &Ids, parentId, mode);
    });
}

void TDVCheckedComboBox::FillLookupFiltered(int parentId, quint8 mode, const TFilterFillProc& fill,
                                            const QString& filter) {
    if (!fill)
        return;
    refill([&] {
        TComboBoxStrings items(Control);
        fill(items, &Ids, parentId, mode, filter);
    });
}

void TDVCheckedComboBox::AddLookupItem(const QString& caption, qint64 id) {
    InsertLookupItem(caption, Control->count(), id);
}

void TDVCheckedComboBox::InsertLookupItem(const QString& caption, int position, qint64 id) {
    const QSignalBlocker quiet(Control.data());
    const int current = Control->currentIndex();
    // New items go in unticked.
    Control->InsertItem(position, caption, false);
    Ids.Insert(position, id);
    if (current < 0)
        Control->setCurrentIndex(-1);
}

void TDVCheckedComboBox::DeleteLookupItem(qint64 id) {
    const int index = Ids.IndexOf(id);
    if (index < 0)
        return;
    const QSignalBlocker quiet(Control.data());
    Control->removeItem(index);
    Ids.Delete(index);
}

// Ticking follows the sign of the ids. Ticking a negative id unticks every other ticked item
// except those of id 0; ticking a positive id unticks only the negative ones. Example: with -1
// ticked, ticking 4 unticks -1, and ticking -2 after that unticks 4. Unticking an item, or having
// no current item, does nothing. The unticks run with signals blocked, and the window's click
// handler gets the event afterwards.
void TDVCheckedComboBox::DoItemClick(QObject* sender) {
    const int clicked = Control->currentIndex();
    if (clicked < 0 || !Control->GetChecked(clicked))
        return;
    const qint64 clickedId = clicked < Ids.count() ? Ids.GetId(clicked) : 0;
    {
        const QSignalBlocker quiet(Control.data());
        for (int i = 0; i < Control->count() && i < Ids.count(); ++i) {
            if (i == clicked || !Control->GetChecked(i))
                continue;
            const qint64 id = Ids.GetId(i);
            if (id != 0 && (clickedId < 0 || (id < 0 && clickedId > 0)))
                Control->SetChecked(i, false);
        }
    }
    if (PreviousClickHandler)
        PreviousClickHandler(sender);
}

// TDVCheckBox ------------------------------------------------------------------------------

TDVCheckBox::TDVCheckBox(TEditDataSet* dataSet, QCheckBox* control, const QString& fieldName,
                         const QString& caption, bool alwaysVisible, quint8 flags, bool clearWhenUnavailable)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable) {
    // A check box is bound through its click event, not a change event.
    PreviousHandler =
        TakeOver(control, TControlEventKind::Click, [this](QObject* sender) { DoChange(sender); });
}

void TDVCheckBox::Clear() {
    Control->setChecked(false);
}

void TDVCheckBox::InternalSetValue(const QString& value) {
    // Only the exact text "1" ticks the box; anything else, the empty text included, unticks it.
    Control->setChecked(value == u"1");
}

QString TDVCheckBox::GetText() const {
    // A greyed box (an archived record's former deal) holds no value.
    return Control->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
}

QString TDVCheckBox::GetValue() const {
    return GetText();
}

// TDVRadioGroup --------------------------------------------------------------------------------

TDVRadioGroup::TDVRadioGroup(TEditDataSet* dataSet, QRadioButton* control, const QString& fieldName,
                             const QString& caption, const TFillProc& fill, bool alwaysVisible, quint8 flags,
                             bool clearWhenUnavailable)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable),
      FillProc(fill) {
    // Every radio directly under the same parent joins the group, the bound button included. A
    // button without a parent is a group of one.
    QList<QRadioButton*> buttons;
    if (QWidget* parent = control->parentWidget())
        buttons = parent->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    else
        buttons << control;
    for (QRadioButton* button : buttons) {
        // Exclusive by hand, so that a click on the ticked button can empty the group.
        button->setAutoExclusive(false);
        m_siblings << button;
        const TControlHandler previous =
            TakeOver(button, TControlEventKind::Click, [this](QObject* sender) { DoChange(sender); });
        // The window's handler is kept per button. PreviousHandler holds the last button's handler
        // until DoChange switches it to the clicked one.
        m_previous.insert(button, previous);
        PreviousHandler = previous;
    }
}

// Buttons deleted since binding are skipped, because their stored QPointers have turned null.
QList<QRadioButton*> TDVRadioGroup::Siblings() const {
    QList<QRadioButton*> buttons;
    for (const auto& button : m_siblings)
        if (button)
            buttons << button.data();
    return buttons;
}

void TDVRadioGroup::DoChange(QObject* sender) {
    // The window's own handler of the button that was clicked.
    if (m_previous.contains(sender))
        PreviousHandler = m_previous.value(sender);
    // Auto-exclusivity is off, so a newly checked button unticks the others here, each with its
    // signals blocked. A click that unticks the checked button leaves the group empty and still
    // counts as a change.
    if (auto* clicked = qobject_cast<QRadioButton*>(sender); clicked && clicked->isChecked())
        for (QRadioButton* button : Siblings())
            if (button != clicked && button->isChecked()) {
                const QSignalBlocker quiet(button);
                button->setChecked(false);
            }
    TDVControl::DoChange(sender);
}

void TDVRadioGroup::SetEnabled(bool enabled) {
    for (QRadioButton* button : Siblings())
        button->setEnabled(enabled);
}

void TDVRadioGroup::SetVisible(bool visible) {
    for (QRadioButton* button : Siblings())
        button->setVisible(visible);
}

// With a fill procedure, the id is the integer tag that FillLookup stored on the button. Without
// one, the caption itself is read as the id, giving 0 when it is not a number.
qint64 TDVRadioGroup::ButtonId(const QRadioButton* button) const {
    return FillProc ? qint64(ControlTag(button)) : idOf(button->text());
}

// The id of the first checked button; 0 when none is checked.
qint64 TDVRadioGroup::GetId() const {
    for (QRadioButton* button : Siblings())
        if (button->isChecked())
            return ButtonId(button);
    return 0;
}

QString TDVRadioGroup::GetValue() const {
    return QString::number(GetId());
}

QString TDVRadioGroup::GetText() const {
    for (QRadioButton* button : Siblings())
        if (button->isChecked())
            return button->text();
    return QString();
}

// Checks the given button and unticks every other, each with its own signals blocked, so no
// handler runs.
void TDVRadioGroup::CheckQuietly(QRadioButton* button) {
    for (QRadioButton* other : Siblings()) {
        const QSignalBlocker quiet(other);
        other->setChecked(other == button);
    }
}

// An id that no button carries leaves the current choice as it is.
void TDVRadioGroup::InternalSetId(qint64 id) {
    for (QRadioButton* button : Siblings()) {
        // A tag is compared as the signed integer it is; a caption as the id's text.
        const bool match =
            FillProc ? qint64(ControlTag(button)) == id : button->text() == QString::number(id);
        if (match) {
            CheckQuietly(button);
            return;
        }
    }
}

void TDVRadioGroup::InternalSetValue(const QString& value) {
    InternalSetId(idOf(value));
}

// Unticks silently, then fires one click event on the bound button so the window sees the emptied
// group.
void TDVRadioGroup::Clear() {
    for (QRadioButton* button : Siblings()) {
        const QSignalBlocker quiet(button);
        button->setChecked(false);
    }
    FireControlEvent(Control, TControlEventKind::Click);
}

void TDVRadioGroup::RefillLookup(int parentId, quint8 mode) {
    if (FillProc)
        FillLookup(parentId, mode, FillProc);
}

// Captions and tags are given to the buttons by position. Lines beyond the buttons are ignored,
// and buttons beyond the lines keep their old caption and tag. Example: buttons A, B, C with two
// lines renew A and B and leave C unchanged. The previous choice is restored by id, and a lost
// choice counts as a modification.
void TDVRadioGroup::FillLookup(int parentId, quint8 mode, const TFillProc& fill) {
    if (!fill)
        return;
    const qint64 before = GetId();
    TStringListTarget lines;
    fill(lines, &Ids, parentId, mode);
    const QList<QRadioButton*> buttons = Siblings();
    for (int i = 0; i < buttons.size() && i < lines.Count(); ++i) {
        buttons[i]->setText(lines.Item(i));
        SetControlTag(buttons[i], i < Ids.count() ? int(Ids.GetId(i)) : 0);
    }
    InternalSetId(before);
    Modified = Modified || GetId() != before;
}

// TDVDateEdit and TDVTimeEdit ------------------------------------------------------------------

TDVDateEdit::TDVDateEdit(TEditDataSet* dataSet, TDateEdit* control, const QString& fieldName,
                         const QString& caption, bool alwaysVisible, quint8 flags, bool clearWhenUnavailable)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable) {
    PreviousHandler =
        TakeOver(control, TControlEventKind::Change, [this](QObject* sender) { DoChange(sender); });
    // A mask names its placeholder after ";" unless the placeholder is already a blank.
    const QString mask = control->inputMask();
    // Example: the mask "99.99.9999;_" becomes "99.99.9999; ", so unfilled places show as blanks.
    // A mask without ";" is left alone.
    const qsizetype separator = mask.lastIndexOf(u';');
    if (separator >= 0) {
        // The text is read before the mask changes and put back afterwards, with signals blocked,
        // so the change of mask does not alter or report the date shown.
        const QString text = control->text();
        const QSignalBlocker quiet(control);
        control->setInputMask(mask.left(separator) + QStringLiteral("; "));
        control->setText(text);
    }
}

void TDVDateEdit::Clear() {
    Control->ClearDate();
}

void TDVDateEdit::InternalSetValue(const QString& value) {
    Control->setText(value);
}

QString TDVDateEdit::GetText() const {
    return Control->text();
}

QString TDVDateEdit::GetValue() const {
    return Control->text();
}

TDVTimeEdit::TDVTimeEdit(TEditDataSet* dataSet, TTimeEdit* control, const QString& fieldName,
                         const QString& caption, bool alwaysVisible, quint8 flags, bool clearWhenUnavailable)
    : TDVWidgetControl(dataSet, control, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable) {
    PreviousHandler =
        TakeOver(control, TControlEventKind::Change, [this](QObject* sender) { DoChange(sender); });
    // Each key press fires a change event on the box, which goes through the change take-over, and
    // then reaches the window's own key handler.
    PreviousKeyHandler =
        TakeOver(control, TControlEventKind::KeyPress, [this](QObject* sender) { DoKeyPress(sender); });
}

void TDVTimeEdit::Clear() {
    Control->ClearTime();
}

void TDVTimeEdit::InternalSetValue(const QString& value) {
    Control->setText(value);
}

QString TDVTimeEdit::GetText() const {
    return Control->text();
}

QString TDVTimeEdit::GetValue() const {
    return Control->text();
}

void TDVTimeEdit::DoKeyPress(QObject* sender) {
    FireControlEvent(Control, TControlEventKind::Change);
    if (PreviousKeyHandler)
        PreviousKeyHandler(sender);
}

// TDVTreeView ----------------------------------------------------------------------------------

TDVTreeView::TDVTreeView(TEditDataSet* dataSet, QTreeView* tree, const QString& fieldName,
                         const QString& caption, const TFillProc& fill, bool alwaysVisible, quint8 flags,
                         bool clearWhenUnavailable)
    : TDVChooserControl(dataSet, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable),
      Param(std::make_unique<TTreeViewParam>(tree, tree && tree->property(kOneChoiceTree).toBool()
                                                       ? TTreeCheckKind::Radio
                                                       : TTreeCheckKind::CheckBox)),
      FillProc(fill) {}

TDVTreeView::~TDVTreeView() = default;

// The chooser object stands for the tree as the control; IndexOfControl and ShowAndFocusControl
// map it back to the tree.
QObject* TDVTreeView::GetControl() const {
    return Param.get();
}

// The modified state is kept in the chooser, not in the binding's own Modified field.
bool TDVTreeView::GetModified() const {
    return Param->Modified;
}

void TDVTreeView::SetModified(bool modified) {
    Param->Modified = modified;
}

bool TDVTreeView::GetEnabled() const {
    // Enabled is judged relative to the tree's parent, so a tree disabled only through a disabled
    // container still counts as enabled. Without a tree the binding is neither enabled nor
    // visible.
    return Param->Tree() && Param->Tree()->isEnabledTo(Param->Tree()->parentWidget());
}

void TDVTreeView::SetEnabled(bool enabled) {
    if (Param->Tree())
        Param->Tree()->setEnabled(enabled);
}

// isHidden reflects only whether the tree itself was hidden, not whether an ancestor or page is
// shown.
bool TDVTreeView::GetVisible() const {
    return Param->Tree() && !Param->Tree()->isHidden();
}

void TDVTreeView::SetVisible(bool visible) {
    if (Param->Tree())
        Param->Tree()->setVisible(visible);
}

bool TDVTreeView::GetItemDisabled(qint64 id) const {
    return Param->GetItemDisabled(id);
}

void TDVTreeView::SetItemDisabled(bool disabled, qint64 id) {
    Param->SetItemDisabled(disabled, id);
}

void TDVTreeView::Clear() {
    Param->UncheckAll();
}

void TDVTreeView::InternalSetValue(const QString& value) {
    Param->SetCheckedIds(value);
}

void TDVTreeView::InternalSetId(qint64 id) {
    // A single id goes through the same path as a value, passed as its number text.
    Param->SetCheckedIds(QString::number(id));
}

QString TDVTreeView::GetText() const {
    return Param->GetCheckedCaptions();
}

QString TDVTreeView::GetValue() const {
    return Param->GetCheckedIds();
}

qint64 TDVTreeView::GetId() const {
    return Param->GetCheckedId();
}

void TDVTreeView::RefillLookup(int parentId, quint8 mode) {
    if (FillProc)
        FillLookup(parentId, mode, FillProc);
}

void TDVTreeView::FillLookup(int parentId, quint8 mode, const TFillProc& fill) {
    if (fill)
        Param->FillFrom(parentId, mode, fill);
}

void TDVTreeView::DeleteLookupItem(qint64 id) {
    Param->DeleteItem(id);
}

// TDVDualList ----------------------------------------------------------------------------------

TDVDualList::TDVDualList(TEditDataSet* dataSet, QAbstractItemView* available, QAbstractItemView* chosen,
                         QAbstractButton* addButton, QAbstractButton* removeButton,
                         const TChangeEvent& onChange, const QString& fieldName, const QString& caption,
                         const TFillProc& fill, bool alwaysVisible, quint8 flags, bool clearWhenUnavailable,
                         QLineEdit* search, const QString& prompt)
    : TDVChooserControl(dataSet, fieldName, caption, alwaysVisible, flags, clearWhenUnavailable),
      Param(std::make_unique<TDualListParam>(available, chosen, addButton, removeButton, search, prompt)),
      FillProc(fill) {
    // The window's change callback goes to the chooser; unlike the widget kinds, this binding
    // takes over no widget event.
    Param->OnChange = onChange;
}

TDVDualList::~TDVDualList() = default;

QObject* TDVDualList::GetControl() const {
    return Param.get();
}

bool TDVDualList::GetModified() const {
    return Param->Modified;
}

void TDVDualList::SetModified(bool modified) {
    Param->Modified = modified;
}

bool TDVDualList::GetEnabled() const {
    return Param->GetEnabled();
}

void TDVDualList::SetEnabled(bool enabled) {
    Param->SetEnabled(enabled);
}

bool TDVDualList::GetVisible() const {
    return Param->GetVisible();
}

void TDVDualList::SetVisible(bool visible) {
    Param->SetVisible(visible);
}

void TDVDualList::Clear() {
    Param->ClearSelected();
}

void TDVDualList::InternalSetValue(const QString& value) {
    Param->SetValue(value);
}

QString TDVDualList::GetText() const {
    return Param->GetSelectedCaptions();
}

QString TDVDualList::GetValue() const {
    return Param->GetSelectedIds();
}

void TDVDualList::RefillLookup(int parentId, quint8 mode) {
    if (FillProc)
        FillLookup(parentId, mode, FillProc);
}

void TDVDualList::FillLookup(int parentId, quint8 mode, const TFillProc& fill) {
    if (fill)
        Param->FillFrom(parentId, mode, fill);
}

void TDVDualList::FillLookupFiltered(int parentId, quint8 mode, const TFilterFillProc& fill,
                                     const QString& filter) {
    if (fill)
        Param->FillFromFiltered(parentId, mode, fill, filter);
}

// TDVFieldGroup --------------------------------------------------------------------------------

TDVFieldGroup::TDVFieldGroup(TEditDataSet* dataSet, QWidget* edit, QWidget* captionControl,
                             QToolButton* dropDownButton, const QString& indexFieldName,
                             const QString& caption, const QStringList& fieldNames,
                             const QStringList& captions, const std::function<void(int)>& onIndexChange,
                             bool alwaysVisible, quint8 flags, bool clearWhenUnavailable)
    : TDVChooserControl(dataSet, indexFieldName, caption, alwaysVisible, flags, clearWhenUnavailable) {
    // The chooser is built on the record itself, so a missing record raises EInvalidArgument
    // before anything is made.
    if (!dataSet)
        throw EInvalidArgument(QStringLiteral("A field group needs the record of its window"));
    Param =
        std::make_unique<TFieldGroupParam>(*dataSet, dropDownButton, captionControl, edit, indexFieldName);
    // Each column name is paired with the caption at the same position; QStringList::value gives
    // an empty caption where there is none.
    for (int i = 0; i < fieldNames.size(); ++i)
        Param->AddValue(fieldNames[i], captions.value(i));
    Param->OnIndexChange = onIndexChange;
    // A line edit is capped by the first column's text size only; other edits, and columns that
    // are not text, get no limit.
    if (auto* line = qobject_cast<QLineEdit*>(edit); line && !fieldNames.isEmpty())
        if (const int size = textSize(dataSet, dataSet->FieldIndex(fieldNames.first())))
            line->setMaxLength(size);
}

TDVFieldGroup::~TDVFieldGroup() = default;

QObject* TDVFieldGroup::GetControl() const {
    return Param.get();
}

bool TDVFieldGroup::GetModified() const {
    return Param->GetModified();
}

void TDVFieldGroup::SetModified(bool modified) {
    Param->SetModified(modified);
}

bool TDVFieldGroup::GetEnabled() const {
    return Param->GetEnabled();
}

void TDVFieldGroup::SetEnabled(bool enabled) {
    Param->SetEnabled(enabled);
}

bool TDVFieldGroup::GetVisible() const {
    return Param->GetVisible();
}

void TDVFieldGroup::SetVisible(bool visible) {
    Param->SetVisible(visible);
}

void TDVFieldGroup::Clear() {
    Param->Clear();
}
