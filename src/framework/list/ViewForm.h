#pragma once

#include "core/ui/FormManager.h"

#include <functional>
#include <memory>

class QLabel;
class QTreeView;
class QVBoxLayout;
class TViewData;
class TViewForm;

namespace fb {
class DataSet;
}

// Makes the list data of a window once its dataset and grid exist; the list kinds hand
// their own descendant of TViewData this way.
using TViewDataMaker = std::function<std::unique_ptr<TViewData>(TViewForm& form)>;

// The base of every list window: its select "DataQuery" on the data module's database,
// its grid "DataGrid" and the list data that binds them. A borderless list sits in its
// owner (the main window's central panel), fills it and stays hidden until the window
// manager shows it.
class TViewForm : public TViewFormBase {
    Q_OBJECT
public:
    // Without a maker the list data is a plain TViewData. The list data keeps the count
    // label (none: no count), which belongs to the caller.
    TViewForm(TFormManager* ownerList, QWidget* owner, DataClass dataClass, const QString& selectSql,
              QLabel* countLabel, bool borderless, const TViewDataMaker& makeViewData = {});
    ~TViewForm() override;

    // Shows the error box when the list data failed.
    void Refresh(int subClass, bool force) override;
    // Stores the sub-class without refreshing.
    virtual void SetSubClass(int subClass);
    int GetSubClass() const;
    // The row of one record after an edit, focused; the error box on failure.
    void RefreshRecord(qint64 id);
    void RefreshObject(qint64 id) override { RefreshRecord(id); }

    TViewData* ViewData() const { return m_viewData.get(); }
    fb::DataSet* DataQuery() const { return m_dataQuery.get(); }
    QTreeView* DataGrid() const { return m_dataGrid; }
    QLabel* CountLabel() const { return m_countLabel; }

protected:
    // The window's column of panels; the grid is its last item.
    QVBoxLayout* ContentLayout() const { return m_layout; }

private:
    std::unique_ptr<fb::DataSet> m_dataQuery;
    QTreeView* m_dataGrid;
    QLabel* m_countLabel;
    QVBoxLayout* m_layout;
    std::unique_ptr<TViewData> m_viewData;
};
