/*
 * Builds a list window: a dataset over the select text on the shared database transaction, a grid
 * filling a margin-less layout, and the list data that fills that grid from the dataset. A caller
 * can supply its own list data through the maker. Refreshes go through the list data, and a failed
 * read is reported with this window as the dialog's parent. A borderless list is embedded in its
 * owner panel and kept hidden until shown.
 */
#include "framework/list/ViewForm.h"

#include "core/data/Data.h"
#include "firebird/DataSet.h"
#include "framework/list/ViewData.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QLayout>
#include <QTreeView>
#include <QVBoxLayout>

TViewForm::TViewForm(TFormManager* ownerList, QWidget* owner, DataClass dataClass, const QString& selectSql,
                     QLabel* countLabel, bool borderless, const TViewDataMaker& makeViewData)
    : TViewFormBase(ownerList, dataClass, owner), m_countLabel(countLabel) {
    m_dataQuery = std::make_unique<fb::DataSet>(TDM::instance()->DBTransaction, selectSql);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_dataGrid = new QTreeView(this);
    m_dataGrid->setObjectName(QStringLiteral("DataGrid"));
    m_layout->addWidget(m_dataGrid, 1);
    // Without a maker the standard list data is made, with this window as owner for its dialogs.
    m_viewData = makeViewData ? makeViewData(*this) : std::make_unique<TViewData>(this, countLabel, quint8(dataClass), m_dataGrid, *m_dataQuery);

    if (borderless && owner) {
        // A list docked in its panel: no frame, the panel's whole area, shown by the manager.
        setWindowFlags(Qt::Widget);
        QLayout* panelLayout = owner->layout();
        if (!panelLayout) {
            // A panel without a layout gets a margin-less one so the list fills it.
            panelLayout = new QVBoxLayout(owner);
            panelLayout->setContentsMargins(0, 0, 0, 0);
        }
        panelLayout->addWidget(this);
        hide();
    }
}

TViewForm::~TViewForm() {
    // The list data closes the dataset it reads.
    m_viewData.reset();
}

void TViewForm::Refresh(int subClass, bool force) {
    m_viewData->Refresh(subClass, force);
    if (m_viewData->Failed())
        ShowErrorMessage(this);
}

void TViewForm::SetSubClass(int subClass) {
    m_viewData->SetSubClass(subClass);
}

int TViewForm::GetSubClass() const {
    return m_viewData->SubClass();
}

void TViewForm::RefreshRecord(qint64 id) {
    // The re-read record takes the focus; if it no longer matches, the neighbouring row takes it.
    m_viewData->RefreshRecord(id, true);
    if (m_viewData->Failed())
        ShowErrorMessage(this);
}
