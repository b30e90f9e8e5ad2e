#include "editing/base/EditFrame.h"

#include "editing/base/EditFormObject.h"

#include <QLayout>
#include <QVBoxLayout>

TEditFrame::TEditFrame(QWidget* panel, qint64 id) : QWidget(panel), m_objectId(id) {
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
