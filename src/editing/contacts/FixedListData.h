#pragma once

#include "framework/list/ViewData.h"

#include <QString>

class QTreeView;

// The list data of the checks' windows: the rows of the select's own WHERE (with the parameters
// the window set), never of a search or a filter that the user set on a list of the same kind,
// under columns the window defines.
class TFixedListData : public TViewData {
public:
    struct TColumn {
        const char* Field;
        const char* Caption; // nullptr: a hidden column
        int Width;
        int LookupId = 0;
        const char* RawField = nullptr;
    };

    // scale: the window's DPI factor for the column widths.
    TFixedListData(QWidget* owner, quint8 dataClass, QTreeView* grid, fb::DataSet& dataSet,
                   std::vector<TColumn> columns, double scale);

    // Widens the window (within its screen) until the grid shows every column whole.
    void FitWindowToColumns(QWidget* window) const;

protected:
    void GetCustomWhere(QString& text) override;
};
