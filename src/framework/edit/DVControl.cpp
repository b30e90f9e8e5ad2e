/*
 * Implements the bindings between edit controls and record columns, the owning list of one
 * window's bindings, and helpers that test, find and focus controls. A binding looks its column up
 * once when built, puts its own handler in front of the window's through TakeOver, and marks
 * itself modified whenever the value moves, whether by the user or through SetValue, SetId or
 * SetItemIndex. An operation a kind lacks falls to NotDefined, which raises. The list runs the
 * save-time checks in binding order: CheckRequired collects every missing caption and focuses the
 * first control that accepts the focus, while CheckWarnIfEmpty and CheckNumbers stop at the first
 * control the user must return to.
 */
#include "framework/edit/DVControl.h"

#include "core/base/TextUtils.h"
#include "core/ui/ControlUtils.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/FieldGroupParam.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "platform/CallStack.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cmath>
#include <typeinfo>

// TDVControl ---------------------------------------------------------------------------

TDVControl::TDVControl(TEditDataSet* dataSet, const QString& fieldName, const QString& caption,
                       bool alwaysVisible, quint8 flags, bool clearWhenUnavailable)
    : DataSet(dataSet), FieldName(fieldName), AlwaysVisible(alwaysVisible), Flags(flags),
      ClearWhenUnavailable(clearWhenUnavailable) {
    // FieldIndex stays -1 for an unnamed binding or one without a record, and later checks such as
    // CheckNumbers then treat the binding as having no column.
    if (!fieldName.isEmpty() && dataSet)
        FieldIndex = dataSet->FieldIndex(fieldName);
    // Goes through SetCaption, so a trailing colon copied from a label never reaches the messages.
    SetCaption(caption);
}

// std::vector leaves the destruction order of its elements unspecified, so popping from the back
// is what fixes the reverse order.
TDVControl::~TDVControl() {
    // The window's handlers come back in the reverse order of the take-overs.
    while (!m_takeOvers.empty())
        m_takeOvers.pop_back();
}

// typeid of *this reaches the dynamic type, so a descendant reports its own name, demangled into
// the spelling used in the source.
QString TDVControl::ClassName() const {
    return DemangledName(typeid(*this).name());
}

// Raises with the dynamic class and the method name and never returns, which is why the non-void
// defaults below can end without a return statement.
void TDVControl::NotDefined(const char* method) const {
    RaiseAbstractError(ClassName(), QLatin1String(method));
}

// Each take-over is kept until the binding is destroyed. The returned handler is the one the
// caller's own handler passes the event on to; callers store it in PreviousHandler or in a field
// of their kind.
TControlHandler TDVControl::TakeOver(QWidget* control, TControlEventKind kind, TControlHandler own) {
    m_takeOvers.push_back(std::make_unique<TEventTakeOver>(control, kind, std::move(own)));
    return m_takeOvers.back()->Previous();
}

// Modified is set before the window's handler runs, so that handler already sees the binding as
// changed.
void TDVControl::DoChange(QObject* sender) {
    Modified = true;
    if (PreviousHandler)
        PreviousHandler(sender);
}

// The defaults from here through Save raise. RefillLookup and the two fill methods do nothing
// instead, so a list-wide RefillLookups passes quietly over kinds that have no lookup.
bool TDVControl::GetItemDisabled(qint64) const {
    NotDefined("GetItemDisabled");
}

void TDVControl::SetItemDisabled(bool, qint64) {
    NotDefined("SetItemDisabled");
}

TIdList* TDVControl::GetIds() {
    NotDefined("GetIds");
}

void TDVControl::InternalSetValue(const QString&) {
    NotDefined("InternalSetValue");
}

void TDVControl::InternalSetId(qint64) {
    NotDefined("InternalSetId");
}

void TDVControl::InternalSetItemIndex(int) {
    NotDefined("InternalSetItemIndex");
}

QString TDVControl::GetText() const {
    NotDefined("GetText");
}

QString TDVControl::GetValue() const {
    NotDefined("GetValue");
}

qint64 TDVControl::GetId() const {
    NotDefined("GetId");
}

void TDVControl::RefillLookup(int, quint8) {}

void TDVControl::FillLookup(int, quint8, const TFillProc&) {}

void TDVControl::FillLookupFiltered(int, quint8, const TFilterFillProc&, const QString&) {}

bool TDVControl::Load() {
    NotDefined("Load");
}

void TDVControl::AddLookupItem(const QString&, qint64) {
    NotDefined("AddLookupItem");
}

void TDVControl::InsertLookupItem(const QString&, int, qint64) {
    NotDefined("InsertLookupItem");
}

void TDVControl::DeleteLookupItem(qint64) {
    NotDefined("DeleteLookupItem");
}

// Example: with onlyWhenUnavailable true, a ClearWhenUnavailable binding that is enabled, visible
// and on a shown row keeps its value, and the same binding once disabled is cleared. With false,
// no test is made and the control is always cleared.
void TDVControl::ClearIfUnavailable(bool onlyWhenUnavailable) {
    // A control on a row the window hid (SetControlVisible) is as unavailable as a hidden one.
    const bool rowHidden = SubGroup && SubGroup->IsHidden();
    if (!onlyWhenUnavailable || (ClearWhenUnavailable && (!GetEnabled() || !GetVisible() || rowHidden))) {
        // Not every kind reports its own clearing (a check list unticks quietly): a value that
        // went is a change to save.
        const bool hadValue = !IsEmpty();
        Clear();
        // Modified is set only when there was something to lose, so clearing an already empty
        // control leaves an unchanged window unchanged.
        if (hadValue)
            SetModified(true);
    }
}

bool TDVControl::Save() {
    NotDefined("Save");
}

// Only one trailing colon is dropped: "Name::" becomes "Name:".
void TDVControl::SetCaption(const QString& caption) {
    Caption = caption.endsWith(u':') ? caption.chopped(1) : caption;
}

// Modified is forced on even when the new value equals the old one.
void TDVControl::SetValue(const QString& value) {
    InternalSetValue(value);
    SetModified(true);
}

void TDVControl::SetId(qint64 id) {
    InternalSetId(id);
    SetModified(true);
}

void TDVControl::SetItemIndex(int index) {
    InternalSetItemIndex(index);
    SetModified(true);
}

// Example: Flags 3 with bits 1 gives 2, but Flags 1 with bits 3 stays 1 because not every bit is
// set.
void TDVControl::ExcludeFlags(quint8 bits) {
    if ((Flags & bits) == bits)
        Flags &= quint8(~bits);
}

// Only a required binding can fail, and only while it is empty.
bool TDVControl::IsRequiredSatisfied() const {
    return !((Flags & dcfRequired) && IsEmpty());
}

bool TDVControl::IsWarnSatisfied() const {
    // After one No the binding passes on every later check, because WarnDeclined is never cleared.
    return !((Flags & dcfWarnIfEmpty) && !WarnDeclined && IsEmpty() && GetEnabled());
}

// Example: in a group without a header, hideEmpty hides the line whether or not it holds a value.
// A header group ignores hideEmpty and drops a line only when the group is collapsed and the
// control is empty.
bool TDVControl::ShouldShow(bool hideEmpty) const {
    if (AlwaysVisible || !SubGroup)
        return true;
    if (!SubGroup->Group->HasHeader())
        return !hideEmpty;
    return !(SubGroup->Group->Collapsed && IsEmpty());
}

// A binding outside any line has nothing to hide. SetHidden receives both the window's decision
// and whether the group needs the line.
void TDVControl::ApplySubGroupVisibility(bool hidden, bool hideEmpty) {
    if (SubGroup)
        SubGroup->SetHidden(hidden, ShouldShow(hideEmpty));
}

// TDVDetail ------------------------------------------------------------------------------

void TDVDetail::SetBaseDetailInfo(int, int, qint64) {
    NotDefined("SetBaseDetailInfo");
}

void TDVDetail::AfterClonePost() {
    NotDefined("AfterClonePost");
}

// TDVControlsList ------------------------------------------------------------------------

TDVControlsList::~TDVControlsList() {
    // The last binding goes first, so that take-overs of one control unwind in order.
    while (!m_items.empty())
        m_items.pop_back();
}

// The position is checked here, so a bad index raises EListError naming it and does not reach the
// vector.
TDVControl* TDVControlsList::GetItem(int position) const {
    if (position < 0 || position >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(position));
    return m_items[size_t(position)].get();
}

// Takes ownership; the result is the new binding's position, Count()-1 at that moment.
int TDVControlsList::Add(std::unique_ptr<TDVControl> control) {
    m_items.push_back(std::move(control));
    return Count() - 1;
}

// Besides the bound object itself, this matches the widgets behind the chooser objects of trees,
// dual lists and field groups, so an event from the real widget still finds its binding. The first
// match in binding order wins.
int TDVControlsList::IndexOfControl(const QObject* control) const {
    for (int i = 0; i < Count(); ++i) {
        const QObject* bound = m_items[size_t(i)]->GetControl();
        if (bound == control)
            return i;
        if (auto* tree = qobject_cast<const TTreeViewParam*>(bound); tree && tree->Tree() == control)
            return i;
        if (auto* dual = qobject_cast<const TDualListParam*>(bound);
            dual && dual->Available().Tree() == control)
            return i;
        if (auto* group = qobject_cast<const TFieldGroupParam*>(bound); group && group->Edit() == control)
            return i;
    }
    return -1;
}

int TDVControlsList::IndexOfField(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->FieldName == name)
            return i;
    return -1;
}

TDVControl* TDVControlsList::FindByControl(const QObject* control) const {
    const int i = IndexOfControl(control);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

TDVControl* TDVControlsList::FindByField(const QString& name) const {
    const int i = IndexOfField(name);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

// True as soon as any binding reports a change; an empty list counts as unmodified.
bool TDVControlsList::GetModified() const {
    for (const auto& item : m_items)
        if (item->GetModified())
            return true;
    return false;
}

void TDVControlsList::SetModified(bool modified) {
    for (const auto& item : m_items)
        item->SetModified(modified);
}

// A binding found for a kind without ids raises from GetId rather than giving 0.
qint64 TDVControlsList::GetComboId(const QObject* control) const {
    const TDVControl* item = FindByControl(control);
    return item ? item->GetId() : 0;
}

// SetId also marks the found binding modified.
int TDVControlsList::SetComboId(const QObject* control, qint64 id) {
    const int i = IndexOfControl(control);
    if (i >= 0)
        m_items[size_t(i)]->SetId(id);
    return i;
}

void TDVControlsList::RefillLookups(int parentId, quint8 mode) {
    for (const auto& item : m_items)
        item->RefillLookup(parentId, mode);
}

// MissingFields and the focus flag are reset first, so each call reports only this pass. Every
// unsatisfied binding is listed, not only the first.
bool TDVControlsList::CheckRequired() {
    MissingFields.clear();
    FocusDone = false;
    bool result = true;
    for (const auto& item : m_items) {
        if (!item->IsRequiredSatisfied()) {
            AddMissingField(item->GetControl(), item->Caption);
            result = false;
        }
    }
    return result;
}

void TDVControlsList::AddMissingField(QObject* control, const QString& name) {
    QString text = name;
    if (text.isEmpty()) {
        if (const TDVControl* item = FindByControl(control))
            text = item->Caption.isEmpty() ? item->FieldName : item->Caption;
        if (text.isEmpty())
            text = QStringLiteral("[unknown]");
    }
    AppendDelimited(MissingFields, text, QStringLiteral(", "));
    // The focus goes to the first control that actually takes it: a false result leaves FocusDone
    // unset, so the next missing field gets the chance.
    if (!FocusDone)
        FocusDone = ShowAndFocusControl(control);
}

// Bindings are asked about in order. Yes brings the user back to that control and stops the save.
// No marks the binding declined, so it is not asked again, and the loop goes on.
bool TDVControlsList::CheckWarnIfEmpty(QWidget* window) {
    for (const auto& item : m_items) {
        if (item->IsWarnSatisfied())
            continue;
        const QMessageBox::StandardButton answer = ShowSystemMessageBox(
            window,
            QStringLiteral("Не заполнено поле '%1'.\r\n\r\nВернуться и заполнить?").arg(item->Caption),
            QStringLiteral("Внимание!"), MsgIcon::Warning, QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            ShowAndFocusControl(item->GetControl());
            return false;
        }
        item->WarnDeclined = true;
    }
    return true;
}

bool TDVControlsList::CheckNumbers(QWidget* window) {
    for (const auto& item : m_items) {
        auto* number = dynamic_cast<TDVSpinEdit*>(item.get());
        // Only spin-edit bindings that have a box, a column, a record and a value are checked.
        if (!number || !number->Control || number->FieldIndex < 0 || !number->DataSet || number->IsEmpty())
            continue;
        const double value = TextToFloatAny(number->Control->Text());
        const fb::FieldInfo& f = number->DataSet->FieldInfo(number->FieldIndex);
        // Fifteen digits are what a box takes typed and what a double keeps exactly.
        double limit = 1e15;
        // Example: a SmallInt column accepts 32767 and stops at 32768 or -32768, and an Integer
        // column stops at 2147483648 of either sign. An infinite or NaN value fails the same way.
        if (f.kind == fb::FieldKind::SmallInt)
            limit = 32768;
        else if (f.kind == fb::FieldKind::Integer)
            limit = 2147483648.0;
        if (std::isfinite(value) && std::abs(value) < limit)
            continue;
        ShowSystemMessageBox(window,
                             QStringLiteral("Число в поле '%1' слишком велико для сохранения.").arg(item->Caption),
                             QStringLiteral("Внимание!"), MsgIcon::Warning, QMessageBox::Ok);
        ShowAndFocusControl(item->GetControl());
        return false;
    }
    return true;
}

void TDVControlsList::ClearUnavailable() {
    // The emptiness test spares the work for controls with nothing to clear. The true argument
    // keeps available controls untouched.
    for (const auto& item : m_items)
        if (item->ClearWhenUnavailable && !item->IsEmpty())
            item->ClearIfUnavailable(true);
}

// Control helpers --------------------------------------------------------------------------

bool ShowAndFocusControl(QObject* control) {
    // A null control counts as focused, so AddMissingField stops looking for another control to
    // focus.
    if (!control)
        return true;
    // A check tree's chooser is not a widget; its tree takes the focus in its place.
    if (auto* tree = qobject_cast<TTreeViewParam*>(control))
        control = tree->Tree();
    auto* widget = qobject_cast<QWidget*>(control);
    return widget && FocusControlWithPages(widget);
}

// Classes are tested in this order, so a subclass must come before its base. A label showing "0",
// a combo showing "-", a spin edit at zero and a partly checked box all count as empty, as does
// any object of an unlisted class.
bool IsControlEmpty(const QObject* control) {
    if (auto* spin = qobject_cast<const TSpinEdit*>(control))
        return spin->Value() == 0;
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text().isEmpty() || label->text() == u"0";
    // The date and time edits are line edits of a kind: before the plain one.
    if (auto* date = qobject_cast<const TDateEdit*>(control))
        return !date->Date().isValid();
    if (auto* time = qobject_cast<const TTimeEdit*>(control))
        return time->IsEmpty();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text().isEmpty();
    if (auto* checked = qobject_cast<const TekCheckedComboBox*>(control))
        return checked->CheckedText().isEmpty();
    if (auto* box = qobject_cast<const QComboBox*>(control))
        return box->currentText().isEmpty() || box->currentText() == u"-";
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return memo->toPlainText().isEmpty();
    if (auto* check = qobject_cast<const QCheckBox*>(control))
        return check->checkState() != Qt::Checked;
    // Any radio button answers for every radio directly under the same parent: the group is empty
    // only when none of them is checked.
    if (auto* radio = qobject_cast<const QRadioButton*>(control)) {
        const QWidget* parent = radio->parentWidget();
        if (!parent)
            return !radio->isChecked();
        for (const QRadioButton* sibling : parent->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (sibling->isChecked())
                return false;
        return true;
    }
    if (auto* tree = qobject_cast<const TTreeViewParam*>(control))
        return tree->IsEmpty();
    if (auto* dual = qobject_cast<const TDualListParam*>(control))
        return dual->IsEmpty();
    if (auto* group = qobject_cast<const TFieldGroupParam*>(control))
        return group->IsEmpty();
    return true;
}

void EnableChildControls(QWidget* container, bool enabled) {
    if (!container)
        return;
    // Only direct children are set. Deeper widgets follow them through Qt's inherited enabled
    // state.
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
}

QWidget* FindParentOfClass(QWidget* control, const QMetaObject& cls) {
    // The control itself is tested first, and inherits() also accepts subclasses of the class.
    for (QWidget* w = control; w; w = w->parentWidget())
        if (w->metaObject()->inherits(&cls))
            return w;
    return nullptr;
}
