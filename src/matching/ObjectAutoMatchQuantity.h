#pragma once

#include "core/base/DataClasses.h"
#include "editing/base/EditingServices.h"
#include "framework/itemlist/ItemListController.h"

#include <QPointer>

class QTreeView;

// The match-count grid of an estate edit window: the record's stored matches per source
// below 7, read in the window's update transaction; a double click opens the match window on
// the row's source and closes the edit window.
class TObjectAutoMatchQuantity : public TekCustomItemListController, public TMatchCountGrid {
public:
    TObjectAutoMatchQuantity(QTreeView* tree, qint64 objectId, DataClass dataClass, fb::Transaction* tr);

    // The base load; a failure is written to the error log and answers false.
    bool Load() override;
    // The base show, then the tree's height fits its rows: the rows' area is the larger of 70
    // pixels and the rows times the row height, the header and frame come on top.
    bool Show() override;
    // Opens the match window of the record on the focused row's source, then closes the
    // window that holds the grid; false without a focused row.
    bool OpenItem() override;
    void SetObjectId(qint64 id) override { m_objectId = id; }

    qint64 ObjectId() const { return m_objectId; }
    DataClass GetDataClass() const { return m_dataClass; }
    // Set by the last Load or Show.
    bool Failed() const { return m_failed; }
    // The height of one row; 0 measures the tree's first row.
    int DefaultRowHeight = 0;
    // The height that the rows take: the larger of 70 (scaled) and rows times row height.
    int RowsAreaHeight() const;

protected:
    std::unique_ptr<TekItemList> CreateItemList() override;
    std::unique_ptr<TekItemFieldList> CreateFieldList() override;
    std::unique_ptr<TekItemListProviderInt> CreateProvider(fb::Transaction* tr) override;
    std::unique_ptr<TekItemEditorInt> CreateEditor(QWidget* owner) override;
    std::unique_ptr<TekItemListViewerInt> CreateViewer(QWidget* grid) override;
    QString GetOpenText(TekItemInt& item) override;

private:
    int RowHeight() const;

    QPointer<QTreeView> m_tree;
    qint64 m_objectId;
    DataClass m_dataClass;
    bool m_failed = false;
};

// Makes record editing's estate windows build their match-count grid as above.
void InstallAutoMatchQuantityGrid();
