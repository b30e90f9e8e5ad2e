/*
 * Binds an estate frame's table of fields to its edit data and provides the helpers its lines are
 * built with. BindFrameFields sends each row to a detail, memo or plain field binding, and hides
 * the line of any row the data class does not take. A line is the nearest top-aligned TPanel above
 * a control, which is what LineOf finds and HideLineOf hides. Memo bindings read back the height
 * stored by SetDesignedHeight through DesignedHeight, since a layout may resize the control.
 */
#include "editing/frames/FrameBindings.h"

#include "core/ui/DVForm.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditFrame.h"
#include "editing/base/EstateEditor.h"
#include "framework/edit/EditData.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVariant>

#include <algorithm>

// Rows come by value, but Detail points at the caller's unique_ptr, so moving it empties the
// caller's pointer.
void BindFrameFields(TEditData& data, DataClass dataClass, std::vector<TFrameField> rows, double scale) {
    for (TFrameField& row : rows) {
        if (!FrameKinds::Has(row.Kinds, dataClass)) {
            if (row.Control)
                HideLineOf(row.Control);
            continue;
        }
        // A row with a Detail is bound as a detail even if it also has a memo height; an empty
        // Detail binds nothing.
        if (row.Detail) {
            if (*row.Detail)
                data.AddDetail(std::move(*row.Detail), row.Shown, row.Field);
        } else if (row.MemoMaxHeight > 0) {
            // The maximum is scaled and rounded, e.g. 150 at scale 1.5 gives int(225.5) = 225
            // pixels.
            data.AddMemoField(row.Control, row.Field, row.Caption, row.Shown, row.Flags, row.Clear,
                              DesignedHeight(row.Control), int(row.MemoMaxHeight * scale + 0.5));
        } else {
            data.AddField(row.Control, row.Field, row.Caption, row.Fill, row.Shown, row.Flags, row.Clear);
        }
    }
}

TPanel* LineOf(QWidget* control) {
    // The search starts at the parent, so the control itself is never its own line; panels aligned
    // otherwise are passed over.
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* panel = qobject_cast<TPanel*>(w); panel && panel->Align() == TPanel::TAlign::Top)
            return panel;
    return nullptr;
}

// Without a line, only the control itself is hidden.
void HideLineOf(QWidget* control) {
    if (TPanel* line = LineOf(control))
        line->setVisible(false);
    else if (control)
        control->setVisible(false);
}

TPanel* AddGridLine(QWidget* parent, const QList<QList<QWidget*>>& rows) {
    // Counting the TPanel children before the new one is created gives lines tab orders 0, 1, 2…
    // in creation order.
    int order = 0;
    for (QObject* child : parent->children())
        if (qobject_cast<TPanel*>(child))
            ++order;
    auto* line = new TPanel(parent);
    line->SetTabOrder(order);
    auto* grid = new QGridLayout(line);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setVerticalSpacing(4);
    int columns = 0;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            if (QWidget* w = rows[r][c])
                grid->addWidget(w, r, c);
        // The stretch goes on the column after the widest row, keeping every row's widgets packed
        // to the left.
        columns = std::max(columns, int(rows[r].size()));
    }
    grid->setColumnStretch(columns, 1);
    // The line is never narrower than its parent.
    line->resize(std::max(parent->width(), line->sizeHint().width()), line->sizeHint().height());
    return line;
}

QLabel* NewCaption(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

void AlignCaptions(const QList<QLabel*>& labels) {
    int width = 0;
    // The widest hint is found first, then applied to every label, so order in the list does not
    // matter.
    for (const QLabel* label : labels)
        width = std::max(width, label->sizeHint().width());
    for (QLabel* label : labels)
        label->setMinimumWidth(width);
}

QLabel* AddHeadingLine(QWidget* frame, const QString& caption, const QString& markerName, QLabel** marker) {
    auto* label = new QLabel(caption, frame);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // Empty, so that a collapsed group drops the heading with its empty lines.
    auto* mark = new QLabel(frame);
    mark->setObjectName(markerName);
    mark->setVisible(false);
    AddEditLine(frame, {label, mark});
    if (marker)
        *marker = mark;
    return label;
}

QString CaptionOf(const QLabel* label) {
    // A null label yields an empty caption; only one trailing colon is removed.
    QString text = label ? label->text() : QString();
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

double ScaleOf(const QWidget* widget) {
    if (const auto* form = qobject_cast<const TDVForm*>(widget ? widget->window() : nullptr))
        return form->ScaleFactor();
    return 1;
}

bool EditorBoxTicked(const QWidget* frame, const QString& name) {
    const QWidget* window = frame ? frame->window() : nullptr;
    const auto* box = window ? window->findChild<QCheckBox*>(name) : nullptr;
    // A partially checked box counts as not ticked.
    return box && box->checkState() == Qt::Checked;
}

void EnableChain(bool enabled, const QList<QWidget*>& widgets) {
    for (QWidget* w : widgets) {
        if (!w)
            continue;
        w->setEnabled(enabled);
        // Reading back isEnabled means a widget disabled through its parent disables every widget
        // after it.
        enabled = w->isEnabled();
    }
}

void SetDesignedHeight(QWidget* control, int height) {
    // The property survives later layout resizes, unlike the height set just below.
    control->setProperty("designedHeight", height);
    control->resize(control->width(), height);
}

int DesignedHeight(const QWidget* control) {
    const QVariant h = control->property("designedHeight");
    return h.isValid() ? h.toInt() : control->height();
}

void FitTreeLine(QAbstractItemView* list, TPanel* line, int rows, int extra) {
    // When row 0 has no size hint (e.g. an empty list), font height plus 4 stands in; 3 rows of 20
    // with a 1-pixel frame give 62.
    const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 4;
    list->setFixedHeight(std::max(1, rows) * rowHeight + 2 * list->frameWidth());
    if (!line || !line->layout())
        return;
    line->layout()->setAlignment(list, Qt::AlignTop);
    line->layout()->invalidate();
    line->resize(line->width(), line->layout()->sizeHint().height() + extra);
}

TEditDataEstate& FrameEditData(const TEditFrameEstate* frame) {
    return *frame->EstateEditor()->EstateEditData();
}
