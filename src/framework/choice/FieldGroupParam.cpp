/*
 * Shows several fields of the edited record one at a time in a single edit, with a drop-down menu
 * to switch between them and an index field that records which one is current. Texts are kept in
 * TFieldGroupValue buffers: Load copies them and the index from the TEditRow, typing updates the
 * current buffer, and Save writes back only what changed. Values must be added before Load, since
 * Load reads only the fields already added.
 */
#include "framework/choice/FieldGroupParam.h"

#include "framework/choice/EditRow.h"
#include "platform/Exceptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

TFieldGroupParam::TFieldGroupParam(TEditRow& row, QToolButton* dropDownButton, QWidget* captionControl,
                                   QWidget* edit, const QString& indexFieldName)
    : m_row(row), m_button(dropDownButton), m_captionControl(captionControl), m_edit(edit),
      m_indexField(indexFieldName), m_menu(std::make_unique<QMenu>()) {
    // The index field is checked here, so a wrong name fails when the group is built, not at the
    // first Load.
    m_row.ReadOnly(m_indexField); // raises for a missing field
    // Only the two editable kinds are connected: a QLabel shows text but never reports a change.
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        connect(line, &QLineEdit::textChanged, this, &TFieldGroupParam::editChanged);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(edit))
        connect(memo, &QPlainTextEdit::textChanged, this, &TFieldGroupParam::editChanged);
    if (m_button) {
        m_button->setMenu(m_menu.get());
        m_button->setPopupMode(QToolButton::InstantPopup);
    }
}

TFieldGroupParam::~TFieldGroupParam() {
    // The menu is owned here, so the button must not keep pointing at it after this object is
    // gone.
    if (m_button && m_button->menu() == m_menu.get())
        m_button->setMenu(nullptr);
}

int TFieldGroupParam::AddValue(const QString& fieldName, const QString& caption) {
    // The check comes first, so a missing field leaves the group unchanged.
    m_row.ReadOnly(fieldName); // raises for a missing field
    auto value = std::make_unique<TFieldGroupValue>();
    value->Caption = caption;
    value->FieldName = fieldName;
    Values.push_back(std::move(value));
    // Menu tags are 1-based, like the index field: the third value gets tag 3 and position 2.
    const int tag = Count();
    QAction* item = m_menu->addAction(caption);
    item->setData(tag);
    connect(item, &QAction::triggered, this, [this, tag] { menuItemClick(tag); });
    return tag - 1;
}

TFieldGroupValue* TFieldGroupParam::GetValue(int position) const {
    if (position < 0 || position >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(position));
    return Values[size_t(position)].get();
}

int TFieldGroupParam::clamped(qint64 index) const {
    // With 3 values, 0 becomes 1 and 7 becomes 3; an empty group keeps 1.
    return int(std::clamp<qint64>(index, 1, qMax(Count(), 1)));
}

void TFieldGroupParam::ShowCurrent() {
    if (Values.empty())
        return;
    const TFieldGroupValue& value = *GetValue(m_itemIndex - 1);
    if (m_edit) {
        // Blocking signals keeps editChanged from marking the value modified when it is only being
        // shown.
        const QSignalBlocker block(m_edit);
        if (auto* line = qobject_cast<QLineEdit*>(m_edit))
            line->setText(value.Text);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(m_edit))
            memo->setPlainText(value.Text);
        else if (auto* label = qobject_cast<QLabel*>(m_edit))
            label->setText(value.Text);
    }
    if (auto* label = qobject_cast<QLabel*>(m_captionControl))
        label->setText(value.Caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(m_captionControl))
        button->setText(value.Caption);
}

void TFieldGroupParam::Load() {
    // A null index reads as 0 and so shows the first value.
    m_itemIndex = clamped(m_row.Int(m_indexField));
    IndexModified = false;
    for (auto& value : Values) {
        value->Text = m_row.Text(value->FieldName);
        value->Modified = false;
    }
    ShowCurrent();
}

void TFieldGroupParam::Save() {
    if (IndexModified)
        m_row.Set(m_indexField, m_itemIndex);
    for (const auto& value : Values)
        if (value->Modified && !m_row.ReadOnly(value->FieldName))
            m_row.Set(value->FieldName, value->Text);
}

bool TFieldGroupParam::IsEmpty() const {
    // A group with no values counts as empty.
    return std::all_of(Values.begin(), Values.end(), [](const auto& v) { return v->Text.isEmpty(); });
}

void TFieldGroupParam::Clear() {
    for (auto& value : Values) {
        value->Text.clear();
        // Marking every value modified makes Save write the empty texts.
        value->Modified = true;
    }
    ShowCurrent();
}

void TFieldGroupParam::SetItemIndex(int index) {
    m_itemIndex = clamped(index);
    ShowCurrent();
}

bool TFieldGroupParam::GetModified() const {
    return IndexModified ||
           std::any_of(Values.begin(), Values.end(), [](const auto& v) { return v->Modified; });
}

void TFieldGroupParam::SetModified(bool modified) {
    IndexModified = modified;
    for (auto& value : Values)
        value->Modified = modified;
}

bool TFieldGroupParam::GetEnabled() const {
    return m_edit && m_edit->isEnabled();
}

void TFieldGroupParam::SetEnabled(bool enabled) {
    for (QWidget* w : {m_edit.data(), m_captionControl.data(), static_cast<QWidget*>(m_button.data())})
        if (w)
            w->setEnabled(enabled);
}

bool TFieldGroupParam::GetVisible() const {
    return m_edit && !m_edit->isHidden();
}

void TFieldGroupParam::SetVisible(bool visible) {
    for (QWidget* w : {m_edit.data(), m_captionControl.data(), static_cast<QWidget*>(m_button.data())})
        if (w)
            w->setVisible(visible);
}

void TFieldGroupParam::menuItemClick(int tag) {
    // Picking the value already shown changes nothing and raises no event.
    if (tag == m_itemIndex)
        return;
    m_itemIndex = clamped(tag);
    ShowCurrent();
    // Only a pick by the user sets IndexModified; SetItemIndex does not.
    IndexModified = true;
    if (OnIndexChange)
        OnIndexChange(m_itemIndex);
}

void TFieldGroupParam::editChanged() {
    if (Values.empty() || !m_edit)
        return;
    // The current value is the one shown, so typing always updates the value whose caption is
    // displayed.
    TFieldGroupValue& value = *GetValue(m_itemIndex - 1);
    if (auto* line = qobject_cast<QLineEdit*>(m_edit))
        value.Text = line->text();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(m_edit))
        value.Text = memo->toPlainText();
    value.Modified = true;
}
