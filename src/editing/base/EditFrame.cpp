/*
 * Builds the frames' base: a frame puts itself into its panel's layout, creating a margin-free
 * vertical one when the panel has none, and starts hidden. The estate frame also keeps the
 * transaction and data class, and takes the panel's window as its editor and the panel's parent as
 * its group container. AddEditLine makes a horizontal line panel, numbered after the panels
 * already in the parent and sized to its content.
 */
#include "editing/base/EditFrame.h"

#include "editing/base/EditFormObject.h"
#include "editing/base/EstateEditor.h"
#include "framework/edit/EditWidgets.h"

#include <QHBoxLayout>

#include <algorithm>

#include <QLayout>
#include <QVBoxLayout>

TEditFrame::TEditFrame(QWidget* panel, qint64 id) : QWidget(panel), m_objectId(id) {
    // A null panel leaves the frame without a parent and outside any layout.
    QLayout* layout = panel ? panel->layout() : nullptr;
    if (panel && !layout) {
        layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    if (layout)
        layout->addWidget(this);
    setVisible(false);
}

TEditFrameEstate::TEditFrameEstate(QWidget* panel, qint64 id, DataClass dataClass,
                                   fb::Transaction& transaction)
    : TEditFrame(panel, id), m_transaction(&transaction), m_dataClass(dataClass),
      m_editor(panel ? panel->window() : nullptr), m_groupContainer(panel ? panel->parentWidget() : nullptr) {
}

TEstateEditor* TEditFrameEstate::EstateEditor() const {
    // The window is held as a plain widget; the cast gives null when that window does not
    // implement TEstateEditor.
    return dynamic_cast<TEstateEditor*>(m_editor);
}

TPanel* AddEditLine(QWidget* parent, const QList<QWidget*>& widgets) {
    // The tab order counts the TPanel children present before this line is made, so the first line
    // gets 0 and the third gets 2.
    int order = 0;
    for (QObject* child : parent->children())
        if (qobject_cast<TPanel*>(child))
            ++order;
    auto* line = new TPanel(parent);
    line->SetTabOrder(order);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 2, 0, 2);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch(1);
    // The group stacks its lines by their heights.
    line->resize(std::max(parent->width(), line->sizeHint().width()), line->sizeHint().height());
    return line;
}
