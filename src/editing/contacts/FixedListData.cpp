/*
 * Gives a list with fixed columns over a dataset whose rows come only from the select's own WHERE.
 * The constructor turns off stored columns and installs two hooks. One adds the window's columns,
 * with scaled widths, when the columns load. The other puts their widths back after each fill.
 * FitWindowToColumns then widens the host window so that the visible sections fit.
 */
#include "editing/contacts/FixedListData.h"

#include "firebird/DataSet.h"
#include "firebird/SqlText.h"
#include "framework/filter/ViewFieldOptions.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cmath>

TFixedListData::TFixedListData(QWidget* owner, quint8 dataClass, QTreeView* grid, fb::DataSet& dataSet,
                               std::vector<TColumn> columns, double scale)
    : TViewData(owner, nullptr, dataClass, grid, dataSet) {
    SetUseStoredColumns(false);
    // Each width is scaled and rounded: a width of 200 at scale 1.25 becomes 250. "NAME" is passed
    // only when LookupId is not zero, and the last argument is true only when the column has a
    // caption.
    OnColumnsLoaded = [this, columns, scale] {
        for (const TColumn& c : columns)
            Columns().AddOption(
                0, QString::fromLatin1(c.Field), c.RawField ? QString::fromLatin1(c.RawField) : QString(),
                c.Caption ? QString::fromUtf8(c.Caption) : QString(), int(std::lround(c.Width * scale)), -1,
                -1, c.LookupId, c.LookupId != 0 ? QStringLiteral("NAME") : QString(), {},
                c.Caption != nullptr);
    };
    // The fill resets the grid's sections: the widths go back after it, each at least as wide as
    // its caption.
    OnAfterFill = [this] {
        QTreeView* view = Grid();
        if (!view)
            return;
        // Stops at the shorter of the column list and the header, so no section past the header's
        // end is touched.
        for (int i = 0; i < Columns().Count() && i < view->header()->count(); ++i)
            view->setColumnWidth(
                i, std::max<int>(Columns().GetItem(i)->Width, view->header()->sectionSizeHint(i)));
    };
}

// Assigns rather than appends: the where text is always taken from the dataset's own SQL.
void TFixedListData::GetCustomWhere(QString& text) {
    text = fb::sqltext::mainWhere(DataSet().sql());
}

void TFixedListData::FitWindowToColumns(QWidget* window) const {
    QTreeView* view = Grid();
    if (!view || !window)
        return;
    int columns = 0;
    for (int i = 0; i < view->header()->count(); ++i)
        if (!view->header()->isSectionHidden(i))
            columns += view->header()->sectionSize(i);
    // The scroll bar's width is taken off whether or not the bar shows. Example: viewport 600, bar
    // 17, columns 650: room is 583, and the window grows by 67.
    const int room = view->viewport()->width() - view->verticalScrollBar()->sizeHint().width();
    if (columns <= room)
        return;
    int width = window->width() + columns - room;
    if (const QScreen* screen = window->screen())
        width = std::min(width, screen->availableGeometry().width());
    // Never shrinks the window, even when the screen limit is below its current width.
    window->resize(std::max(width, window->width()), window->height());
}
