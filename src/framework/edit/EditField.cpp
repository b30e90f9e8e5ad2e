/*
 * Binds form widgets to the columns of a TEditDataSet. Each editor's Load reads its column through
 * the record's accessors into the control, with the control's signals blocked where the code does
 * so, and then clears the modified flag. Its Save writes the control back through SetValue only
 * when modified; the combo box also saves when it shows an id the record does not hold. Every Load
 * and Save body runs inside guarded, so an error, such as SetValue outside the edit states, is
 * logged and answered with false. TEditFieldsList creates an editor by the control's class, runs
 * LoadAll and SaveAll in list order, forwards record events to the detail lists and shows, hides
 * or colours the lines of a grouped window.
 */
#include "framework/edit/EditField.h"

#include "core/base/ErrorLog.h"
#include "core/base/TextUtils.h"
#include "framework/choice/ChoiceIds.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/FieldGroupParam.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/EditDataSet.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTreeView>

#include <cmath>

namespace {

// The frame of every Load and Save: a failure is logged and answered with false.
template <typename F> bool guarded(F&& body) {
    // Only std::exception is caught; anything else thrown by the body passes on to the caller of
    // Load or Save.
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

// A BCD column holds four decimals.
double currency(double value) {
    // Rounds to four decimals, half away from zero: 1.23456 becomes 12345.6, rounds to 12346 and
    // returns 1.2346.
    return std::round(value * 10000) / 10000;
}

// A column that is not BigInt keeps only the low 32 bits of the id, read as signed. So 4294967297
// becomes 1, and an id read wide compares equal to the same id stored in a 32-bit column.
qint64 roundedId(const fb::FieldInfo& f, qint64 id) {
    return f.kind == fb::FieldKind::BigInt ? id : qint64(qint32(id));
}

// Both roles are set, so a plain panel (Window) and an input field (Base) both take the colour;
// without autoFillBackground a plain widget would not paint its Window colour.
void setColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// Field editors ------------------------------------------------------------------------------

bool TEFLabel::Load() {
    return guarded([&] {
        const fb::FieldInfo& f = DataSet->FieldInfo(FieldIndex);
        // A numeric column goes through AsFloat and is formatted with 2 as the digits argument.
        // Any other kind uses AsString, which renders dates in the program's format and NULL as an
        // empty text.
        Control->setText(f.isNumeric() ? FloatToTextTrimmed(DataSet->AsFloat(FieldIndex), 2)
                                       : DataSet->AsString(FieldIndex));
        SetModified(false);
    });
}

// Unmodified, nothing is written and the result is true; the same holds for every Save in this
// file.
bool TEFLabel::Save() {
    if (!GetModified())
        return true;
    return guarded([&] {
        if (DataSet->FieldInfo(FieldIndex).isNumeric())
            DataSet->SetValue(FieldIndex, TextToFloatAny(Control->text()));
        else
            DataSet->SetValue(FieldIndex, RemoveControlChars(Control->text()));
    });
}

bool TEFEdit::Load() {
    return guarded([&] {
        // The blocker keeps textChanged listeners from reacting to a load; the blocker is released
        // when the lambda ends.
        const QSignalBlocker quiet(Control.data());
        Control->setText(DataSet->AsString(FieldIndex));
        SetModified(false);
    });
}

bool TEFEdit::Save() {
    if (!GetModified())
        return true;
    // An empty edit writes an empty text, not NULL, since the record keeps the two apart.
    return guarded([&] { DataSet->SetValue(FieldIndex, RemoveControlChars(Control->text())); });
}

bool TEFMemo::Load() {
    return guarded([&] {
        const QSignalBlocker quiet(Control.data());
        // The text goes through the editor's own SetValue rather than straight into the control.
        SetValue(DataSet->AsString(FieldIndex));
        SetModified(false);
    });
}

bool TEFMemo::Save() {
    if (!GetModified())
        return true;
    return guarded([&] { DataSet->SetValue(FieldIndex, RemoveControlChars(Control->toPlainText())); });
}

bool TEFSpinEdit::Load() {
    return guarded([&] {
        const QSignalBlocker quiet(Control.data());
        const fb::FieldInfo& f = DataSet->FieldInfo(FieldIndex);
        // Nullness is read before the value so that a NULL can blank the display even though value
        // is still a number.
        const bool null = DataSet->IsNull(FieldIndex);
        double value = 0;
        if (f.isInteger())
            value = double(DataSet->AsInt64(FieldIndex));
        else if (f.kind == fb::FieldKind::Numeric)
            value = currency(DataSet->AsFloat(FieldIndex));
        else
            value = DataSet->AsFloat(FieldIndex);
        Control->SetValue(value);
        // NULL always blanks the box. A zero blanks it when the control does not allow NULL, and
        // shows "0" when it does. Any other number keeps the text set by SetValue.
        if ((value == 0 && !Control->AllowNull()) || null)
            Control->SetText(QString());
        else if (value == 0)
            Control->SetText(QStringLiteral("0"));
        SetModified(false);
    });
}

bool TEFSpinEdit::Save() {
    if (!GetModified())
        return true;
    return guarded([&] {
        const fb::FieldInfo& f = DataSet->FieldInfo(FieldIndex);
        // An empty control writes NULL. For an integer column the value is rounded with llround
        // (2.5 gives 3, -2.5 gives -3). A Numeric column is rounded to four decimals, and any
        // other kind writes the double as it is.
        if (Control->IsNull())
            DataSet->SetNull(FieldIndex);
        else if (f.isInteger())
            DataSet->SetValue(FieldIndex, qlonglong(std::llround(Control->Value())));
        else if (f.kind == fb::FieldKind::Numeric)
            DataSet->SetValue(FieldIndex, currency(Control->Value()));
        else
            DataSet->SetValue(FieldIndex, Control->Value());
    });
}

bool TEFComboBox::Load() {
    return guarded([&] {
        const QSignalBlocker quiet(Control.data());
        const fb::FieldInfo& f = DataSet->FieldInfo(FieldIndex);
        // A numeric column picks the item whose id matches the column value, compared at the
        // column's width. A text column matches item texts with MatchFixedString, which ignores
        // letter case.
        if (f.isNumeric())
            Control->setCurrentIndex(Ids.IndexOf(roundedId(f, DataSet->AsInt64(FieldIndex))));
        else
            Control->setCurrentIndex(Control->findText(DataSet->AsString(FieldIndex), Qt::MatchFixedString));
        SetModified(false);
    });
}

// False whenever there is no valid item, no column, no current row or a text column. Example: an
// item with id 5 shown while the record holds 7 gives true; id 0 never does.
bool TEFComboBox::ShowsUnheldValue() const {
    const int index = Control->currentIndex();
    if (index < 0 || index >= Ids.count() || FieldIndex < 0 || DataSet->IsEmpty())
        return false;
    const fb::FieldInfo& f = DataSet->FieldInfo(FieldIndex);
    // A box that shows nothing never clears what the record holds.
    const qint64 shown = f.isNumeric() ? roundedId(f, Ids.GetId(index)) : 0;
    return shown != 0 && shown != roundedId(f, DataSet->AsInt64(FieldIndex));
}

bool TEFComboBox::Save() {
    // A box that shows an item the record lacks saves even unmodified, so the record ends with
    // what the user sees.
    if (!GetModified() && !ShowsUnheldValue())
        return true;
    return guarded([&] {
        // Typed text is turned into the matching item. On an editable box Qt clears the edit text
        // when the index goes to -1, so text that matches no item is put back.
        if (Control->isEditable()) {
            // A text typed to match an item counts as that item.
            const QString text = Control->currentText();
            const int typed = Control->findText(text, Qt::MatchFixedString);
            const QSignalBlocker quiet(Control.data());
            Control->setCurrentIndex(typed);
            // A free text stays what the box shows.
            if (typed < 0)
                Control->setEditText(text);
        }
        const int index = Control->currentIndex();
        const fb::FieldInfo& f = DataSet->FieldInfo(FieldIndex);
        // Without an item a number column gets 0 and a text column an empty text, never NULL; text
        // typed into the box is not written.
        if (f.isNumeric())
            DataSet->SetValue(FieldIndex,
                              index < 0 ? qlonglong(0) : qlonglong(roundedId(f, Ids.GetId(index))));
        else
            DataSet->SetValue(FieldIndex, index < 0 ? QStringLiteral("") : Control->itemText(index));
    });
}

bool TEFCheckedComboBox::Load() {
    return guarded([&] {
        const QSignalBlocker quiet(Control.data());
        // Unchecking first keeps checks from the previous record; ids in the column that Ids does
        // not know are skipped.
        Control->UncheckAll();
        ForEachPipedId(DataSet->AsString(FieldIndex), [&](qint64 id) {
            const int position = Ids.IndexOf(id);
            if (position >= 0)
                Control->SetChecked(position, true);
        });
        // When any item is checked, the box is put on its first item.
        if (!Control->CheckedText().isEmpty())
            Control->setCurrentIndex(0);
        SetModified(false);
    });
}

bool TEFCheckedComboBox::Save() {
    if (!GetModified())
        return true;
    return guarded([&] { DataSet->SetValue(FieldIndex, GetValue()); });
}

bool TEFCheckBox::Load() {
    return guarded([&] {
        const QSignalBlocker quiet(Control.data());
        // Only the value 1 checks the box; Save writes back 1 or 0, never NULL.
        Control->setChecked(DataSet->AsInt64(FieldIndex) == 1);
        SetModified(false);
    });
}

bool TEFCheckBox::Save() {
    if (!GetModified())
        return true;
    return guarded([&] { DataSet->SetValue(FieldIndex, Control->isChecked() ? 1 : 0); });
}

bool TEFRadioGroup::Load() {
    return guarded([&] {
        // With FillProc, buttons match by tag against the column cut to 32 bits; otherwise by
        // caption against the column text. The first match is checked quietly; when none matches,
        // the buttons are left as they were.
        for (QRadioButton* button : Siblings()) {
            const bool match =
                FillProc ? qint64(ControlTag(button)) == qint64(qint32(DataSet->AsInt64(FieldIndex)))
                         : button->text() == DataSet->AsString(FieldIndex);
            if (match) {
                CheckQuietly(button);
                break;
            }
        }
        SetModified(false);
    });
}

bool TEFRadioGroup::Save() {
    if (!GetModified())
        return true;
    return guarded([&] {
        // NULL is set first so that with no button checked the column ends NULL; a checked button
        // then overwrites it with its tag or its caption.
        DataSet->SetNull(FieldIndex);
        for (QRadioButton* button : Siblings()) {
            if (!button->isChecked())
                continue;
            DataSet->SetValue(FieldIndex, FillProc ? QVariant(ControlTag(button)) : QVariant(button->text()));
            break;
        }
    });
}

bool TEFDateEdit::Load() {
    return guarded([&] {
        const QSignalBlocker quiet(Control.data());
        // NULL loads as an invalid date, and Save turns an invalid date back into NULL, so an
        // empty field keeps its NULL.
        Control->SetDate(DataSet->IsNull(FieldIndex) ? QDate() : DataSet->AsDateTime(FieldIndex).date());
        SetModified(false);
    });
}

bool TEFDateEdit::Save() {
    if (!GetModified())
        return true;
    return guarded([&] {
        const QDate date = Control->Date();
        DataSet->SetValue(FieldIndex, date.isValid() ? QVariant(date) : QVariant());
    });
}

bool TEFTimeEdit::Load() {
    return guarded([&] {
        const QSignalBlocker quiet(Control.data());
        // As for the date: NULL loads as an invalid time and saves back as NULL.
        Control->SetTime(DataSet->IsNull(FieldIndex) ? QTime() : DataSet->AsDateTime(FieldIndex).time());
        SetModified(false);
    });
}

bool TEFTimeEdit::Save() {
    if (!GetModified())
        return true;
    return guarded([&] {
        const QTime time = Control->Time();
        DataSet->SetValue(FieldIndex, time.isValid() ? QVariant(time) : QVariant());
    });
}

bool TEFTreeView::Load() {
    return guarded([&] {
        // Neither the exclusion rule nor the modified state may react to loading.
        TTreeViewModel* model = Param->Model();
        auto handler = std::move(model->OnChecked);
        model->OnChecked = nullptr;
        // The handler is restored before rethrowing; without this, a failed load would leave the
        // model with no OnChecked handler from then on.
        try {
            Param->SetCheckedIds(DataSet->AsString(FieldIndex));
        } catch (...) {
            model->OnChecked = std::move(handler);
            throw;
        }
        model->OnChecked = std::move(handler);
        SetModified(false);
    });
}

bool TEFTreeView::Save() {
    if (!GetModified())
        return true;
    return guarded([&] { DataSet->SetValue(FieldIndex, Param->GetCheckedIds()); });
}

bool TEFDualList::Load() {
    return guarded([&] {
        // OnChange is taken out while the selection is set and restored on both paths, as in the
        // tree view's Load.
        auto handler = std::move(Param->OnChange);
        Param->OnChange = nullptr;
        try {
            Param->SetValue(DataSet->AsString(FieldIndex));
        } catch (...) {
            Param->OnChange = std::move(handler);
            throw;
        }
        Param->OnChange = std::move(handler);
        SetModified(false);
    });
}

bool TEFDualList::Save() {
    if (!GetModified())
        return true;
    return guarded([&] { DataSet->SetValue(FieldIndex, Param->GetSelectedIds()); });
}

bool TEFFieldGroup::Load() {
    return guarded([&] {
        // The field group reads and writes through its own parameter object rather than through
        // FieldIndex.
        Param->Load();
        SetModified(false);
    });
}

bool TEFFieldGroup::Save() {
    if (!GetModified())
        return true;
    return guarded([&] { Param->Save(); });
}

// TEditFieldsList -----------------------------------------------------------------------------

int TEditFieldsList::append(std::unique_ptr<TDVControl> control, QWidget* groupControl) {
    // The raw pointer is taken before the move, since the move empties control. The editor joins a
    // line only when the list has a group manager and a group control is given.
    TDVControl* item = control.get();
    const int position = TDVControlsList::Add(std::move(control));
    if (GroupManager && groupControl)
        item->SubGroup = GroupManager->FindOrCreateSubGroup(groupControl);
    return position;
}

int TEditFieldsList::Add(QWidget* control, const QString& fieldName, const QString& caption,
                         const TFillProc& fill, bool alwaysVisible, quint8 flags, bool clearWhenUnavailable) {
    // qobject_cast also accepts subclasses, so a class must be tested before any class it derives
    // from; the checked combo box is tested ahead of QComboBox.
    std::unique_ptr<TDVControl> item;
    // A spin edit, a date edit and a time edit are edits of a kind: tested before the edit.
    if (auto* spin = qobject_cast<TSpinEdit*>(control))
        item = std::make_unique<TEFSpinEdit>(DataSet, spin, fieldName, caption, alwaysVisible, flags,
                                             clearWhenUnavailable);
    else if (auto* label = qobject_cast<QLabel*>(control))
        item = std::make_unique<TEFLabel>(DataSet, label, fieldName, caption, alwaysVisible, flags,
                                          clearWhenUnavailable);
    else if (auto* date = qobject_cast<TDateEdit*>(control))
        item = std::make_unique<TEFDateEdit>(DataSet, date, fieldName, caption, alwaysVisible, flags,
                                             clearWhenUnavailable);
    else if (auto* time = qobject_cast<TTimeEdit*>(control))
        item = std::make_unique<TEFTimeEdit>(DataSet, time, fieldName, caption, alwaysVisible, flags,
                                             clearWhenUnavailable);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        item = std::make_unique<TEFEdit>(DataSet, edit, fieldName, caption, alwaysVisible, flags,
                                         clearWhenUnavailable);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        item = std::make_unique<TEFMemo>(DataSet, memo, fieldName, caption, alwaysVisible, flags,
                                         clearWhenUnavailable);
    else if (auto* checked = qobject_cast<TekCheckedComboBox*>(control))
        item = std::make_unique<TEFCheckedComboBox>(DataSet, checked, fieldName, caption, fill, alwaysVisible,
                                                    flags, clearWhenUnavailable);
    else if (auto* box = qobject_cast<QComboBox*>(control))
        item = std::make_unique<TEFComboBox>(DataSet, box, fieldName, caption, fill, alwaysVisible, flags,
                                             clearWhenUnavailable);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        item = std::make_unique<TEFCheckBox>(DataSet, check, fieldName, caption, alwaysVisible, flags,
                                             clearWhenUnavailable);
    else if (auto* radio = qobject_cast<QRadioButton*>(control))
        item = std::make_unique<TEFRadioGroup>(DataSet, radio, fieldName, caption, fill, alwaysVisible, flags,
                                               clearWhenUnavailable);
    else if (auto* tree = qobject_cast<QTreeView*>(control))
        item = std::make_unique<TEFTreeView>(DataSet, tree, fieldName, caption, fill, alwaysVisible, flags,
                                             clearWhenUnavailable);
    else
        throw EInvalidCast(QStringLiteral("Не определен элемент управления для поля '") + fieldName + u'\'');
    return append(std::move(item), control);
}

int TEditFieldsList::AddMemo(QWidget* memo, const QString& fieldName, const QString& caption,
                             bool alwaysVisible, quint8 flags, bool clearWhenUnavailable, int minHeight,
                             int maxHeight) {
    // A null widget also fails the cast, and the message then names it "nil".
    auto* edit = qobject_cast<QPlainTextEdit*>(memo);
    if (!edit)
        throw EInvalidCast(QStringLiteral("Неверный элемент управления для поля '") + fieldName +
                           QStringLiteral("'. Необходим элемент TMemo. Используется ") +
                           QLatin1String(memo ? memo->metaObject()->className() : "nil"));
    return append(std::make_unique<TEFMemo>(DataSet, edit, fieldName, caption, alwaysVisible, flags,
                                            clearWhenUnavailable, minHeight, maxHeight),
                  memo);
}

int TEditFieldsList::AddDualList(QAbstractItemView* available, QAbstractItemView* chosen,
                                 QAbstractButton* addButton, QAbstractButton* removeButton,
                                 const TDVDualList::TChangeEvent& onChange, const QString& fieldName,
                                 const QString& caption, const TFillProc& fill, bool alwaysVisible,
                                 quint8 flags, bool clearWhenUnavailable, QLineEdit* search,
                                 const QString& prompt) {
    // The list of available items stands for the whole dual list when the line is looked up.
    return append(std::make_unique<TEFDualList>(DataSet, available, chosen, addButton, removeButton, onChange,
                                                fieldName, caption, fill, alwaysVisible, flags,
                                                clearWhenUnavailable, search, prompt),
                  available);
}

int TEditFieldsList::AddFieldGroup(QWidget* edit, QWidget* captionControl, QToolButton* dropDownButton,
                                   const QString& indexFieldName, const QString& caption,
                                   const QStringList& fieldNames, const QStringList& captions,
                                   const std::function<void(int)>& onIndexChange, bool alwaysVisible,
                                   quint8 flags, bool clearWhenUnavailable) {
    return append(std::make_unique<TEFFieldGroup>(DataSet, edit, captionControl, dropDownButton,
                                                  indexFieldName, caption, fieldNames, captions,
                                                  onIndexChange, alwaysVisible, flags, clearWhenUnavailable),
                  edit);
}

int TEditFieldsList::AddDetail(std::unique_ptr<TDVDetail> detail, bool alwaysVisible) {
    // AlwaysVisible is set before the detail joins the list. A detail whose control is not a
    // widget passes null, so it joins no line.
    detail->AlwaysVisible = alwaysVisible;
    QWidget* control = qobject_cast<QWidget*>(detail->GetControl());
    return append(std::move(detail), control);
}

bool TEditFieldsList::LoadAll() {
    for (int i = 0; i < Count(); ++i) {
        TDVControl* item = GetItem(i);
        // Controls without a column are skipped, but every detail loads. The first failure stops
        // the loop and leaves the later items unloaded.
        if ((item->FieldIndex != -1 || dynamic_cast<TDVDetail*>(item)) && !item->Load())
            return false;
    }
    return true;
}

bool TEditFieldsList::SaveAll() {
    for (int i = 0; i < Count(); ++i) {
        TDVControl* item = GetItem(i);
        // A bound editor is due when it is modified or shows an unheld value, and every detail is
        // due. Example: an unmodified combo showing id 5 while the record holds 7 is saved.
        const bool due = ((item->GetModified() || item->ShowsUnheldValue()) && item->FieldIndex != -1) ||
                         dynamic_cast<TDVDetail*>(item);
        if (due && !item->Save())
            return false;
    }
    return true;
}

void TEditFieldsList::SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) {
    // Nothing is caught here, so a detail that throws stops the loop for the details after it;
    // AfterClonePost below works the same way.
    for (int i = 0; i < Count(); ++i)
        if (auto* detail = dynamic_cast<TDVDetail*>(GetItem(i)))
            detail->SetBaseDetailInfo(agencyId, agentId, recordId);
}

void TEditFieldsList::AfterClonePost() {
    for (int i = 0; i < Count(); ++i)
        if (auto* detail = dynamic_cast<TDVDetail*>(GetItem(i)))
            detail->AfterClonePost();
}

void TEditFieldsList::AfterSave() {
    for (int i = 0; i < Count(); ++i)
        if (auto* detail = dynamic_cast<TDVDetail*>(GetItem(i))) {
            // Each detail's failure is only logged, so one throwing detail does not keep the rest
            // from running; AfterCancel does the same.
            try {
                detail->AfterSave();
            } catch (const std::exception& e) {
                WriteErrorLog(e);
            }
        }
}

void TEditFieldsList::AfterCancel(bool newRecord) {
    for (int i = 0; i < Count(); ++i)
        if (auto* detail = dynamic_cast<TDVDetail*>(GetItem(i))) {
            try {
                detail->AfterCancel(newRecord);
            } catch (const std::exception& e) {
                WriteErrorLog(e);
            }
        }
}

void TEditFieldsList::UpdateGroupVisibility(TGroup* group, bool hideEmpty, bool highlight) {
    // A line is visible when any of its controls belongs to an item that ShouldShow(hideEmpty) and
    // whose own sub-group is not hidden. Controls not in this list count for nothing.
    for (const auto& sub : group->SubGroups) {
        bool visible = false;
        for (QObject* control : sub->Controls) {
            const TDVControl* item = FindByControl(control);
            if (item && item->ShouldShow(hideEmpty) && !(item->SubGroup && item->SubGroup->IsHidden())) {
                visible = true;
                break;
            }
        }
        if (sub->Panel)
            sub->Panel->setVisible(visible);
        // Only the visible lines of a collapsed group are highlighted.
        if (highlight && visible && group->Collapsed)
            HighlightSubGroup(sub.get());
    }
}

void TEditFieldsList::HighlightSubGroup(TSubGroup* subGroup) {
    if (!subGroup->Panel)
        return;
    // The panel is first reset to the Base colour. An always-visible widget also gets Base; any
    // other widget turns red and turns the panel yellow. So a line with one such widget ends with
    // a yellow panel.
    const QColor window = QApplication::palette().color(QPalette::Base);
    setColor(subGroup->Panel, window);
    for (QObject* control : subGroup->Controls) {
        const TDVControl* item = FindByControl(control);
        auto* widget = item ? qobject_cast<QWidget*>(item->GetControl()) : nullptr;
        if (!widget) // the choosers have no colour of their own
            continue;
        if (item->AlwaysVisible) {
            setColor(widget, window);
        } else {
            setColor(widget, Qt::red);
            setColor(subGroup->Panel, Qt::yellow);
        }
    }
}
