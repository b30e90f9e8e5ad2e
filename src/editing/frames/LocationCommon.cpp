/*
 * Shared pieces of the location frames: a combo box that signals when its open list closes, a
 * registry that maps each control to its caption label and its line panel, and a table-driven
 * binder. BindLocationTable walks the table once. It hides the lines of controls that no row of
 * the current kind binds, gathers that kind's rows into batches for BindFrameFields, and flushes
 * the batch before each two-list chooser so the caller's bindDual runs in table order. A control
 * must be registered through TLocationRows::Add or Alias first; otherwise CaptionOf returns an
 * empty string and LineOf returns null.
 */
#include "editing/frames/LocationCommon.h"
#include "editing/frames/FrameBindings.h"

#include "editing/base/EditDataObject.h"
#include "editing/base/EstateEditor.h"
#include "framework/choice/DualListParam.h"
#include "framework/edit/EditWidgets.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>


// Editable boxes drop the completer and insert nothing into the list, so typed text lives only in
// the edit line. The minimum contents length of 24 sizes the box by that many characters rather
// than by its longest item.
TLocationComboBox::TLocationComboBox(QWidget* parent, const QString& name, bool editable) : QComboBox(parent) {
    setObjectName(name);
    setEditable(editable);
    if (editable) {
        // The box keeps what was typed; the list never adds it.
        setInsertPolicy(QComboBox::NoInsert);
        setCompleter(nullptr);
    }
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(24);
}

// The view's visibility is read before the base call, so closedUp fires only when a shown list
// actually closed; calling hidePopup on a closed box stays silent.
void TLocationComboBox::hidePopup() {
    const bool wasShown = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (wasShown)
        emit closedUp();
}

// Each widget maps to the line panel, but only the first widget is given the caption, and only if
// it has no label yet. With an empty label no caption is made and none of the widgets gets one.
// Each caption also joins m_columnLabels for AlignLabels.
TPanel* TLocationRows::Add(QWidget* frame, const QString& label, const QList<QWidget*>& widgets) {
    QList<QWidget*> line;
    QLabel* caption = nullptr;
    if (!label.isEmpty()) {
        caption = new QLabel(label, frame);
        line << caption;
        m_columnLabels << caption;
    }
    line << widgets;
    TPanel* panel = AddEditLine(frame, line);
    for (QWidget* w : widgets) {
        m_lines.insert(w, panel);
        if (caption && !m_labels.contains(w))
            m_labels.insert(w, caption);
        if (caption)
            caption = nullptr; // the label belongs to the first widget only
    }
    return panel;
}

// Every line-opening label gets the widest size hint as its minimum width: hints of 80 and 120 px
// leave both labels at least 120 px wide.
void TLocationRows::AlignLabels() {
    int width = 0;
    for (QLabel* label : m_columnLabels)
        width = std::max(width, label->sizeHint().width());
    for (QLabel* label : m_columnLabels)
        label->setMinimumWidth(width);
}

// Trim, drop one trailing colon, trim again: "Адрес :" becomes "Адрес". An unregistered control
// gives an empty caption.
QString TLocationRows::CaptionOf(QWidget* control) const {
    QLabel* label = m_labels.value(control);
    if (!label)
        return QString();
    QString text = label->text().trimmed();
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

void BindLocationTable(TEditDataEstate& data, DataClass dataClass, const QList<TLocationBinding>& table,
                       const TLocationRows& rows,
                       const std::function<void(const TLocationBinding&, const QString& caption)>& bindDual) {
    // A control that has several rows for different kinds is collected when any of its rows
    // matches, so its line is hidden only when none of them do.
    QList<QWidget*> bound;
    for (const TLocationBinding& b : table)
        if (HasKind(b.Kinds, dataClass))
            bound << b.Control;
    // The rows of the kind go to the frames' one binding routine, in order around the two-list
    // choosers that the caller binds.
    std::vector<TFrameField> pending;
    // The batch is moved out and then cleared, which leaves the vector empty for the next batch.
    auto bindPending = [&] {
        BindFrameFields(data, dataClass, std::move(pending), 1);
        pending.clear();
    };
    for (const TLocationBinding& b : table) {
        if (!HasKind(b.Kinds, dataClass)) {
            // A row with no binding of this kind is never shown.
            if (!bound.contains(b.Control))
                if (TPanel* line = rows.LineOf(b.Control))
                    line->hide();
            continue;
        }
        const QString caption = rows.CaptionOf(b.Control);
        // Without a bindDual callback, a DualList row falls through and is bound like an ordinary
        // field.
        if (b.DualList && bindDual) {
            bindPending();
            bindDual(b, caption);
            continue;
        }
        // A row without a field (a marker label, a header) is bound all the same, so that its line
        // takes its place in the group.
        pending.push_back({.Control = b.Control,
                           .Field = b.Field,
                           .Fill = b.Fill,
                           .Caption = caption,
                           .Clear = b.Clear,
                           .Flags = b.Flags,
                           .Shown = HasKind(b.Shown, dataClass)});
    }
    // Flushes the rows after the last chooser, or the whole table when it has no chooser.
    bindPending();
}

// Clears dcfRequired and dcfWarnIfEmpty before adding flags; a control without a binding is left
// alone.
void SetBindingFlags(TEditDataEstate& data, QObject* control, quint8 flags) {
    if (TDVControl* c = data.FindByControl(control)) {
        c->Flags &= quint8(~(dcfRequired | dcfWarnIfEmpty));
        c->Flags |= flags;
    }
}

// Unlike SetBindingFlags, the existing marks stay.
void AddBindingFlags(TEditDataEstate& data, QObject* control, quint8 flags) {
    if (TDVControl* c = data.FindByControl(control))
        c->Flags |= flags;
}

// A fixed 70 px minimum width, not scaled.
TSpinEdit* NewMinutesEdit(QWidget* parent, const char* name) {
    auto* edit = new TSpinEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(70);
    return edit;
}
