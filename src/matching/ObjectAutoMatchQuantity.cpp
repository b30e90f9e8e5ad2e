/*
 * Shows, for one object, how many counterparts each match source finds, as a read-only two-column
 * grid inside the edit window. The provider runs a stored count statement, and BeforeLoad sets the
 * object, data class and current user as its parameters before each load. The viewer turns the
 * source id into a caption. Show sizes the tree so that every row and caption is visible. Opening
 * a row hands the object and source to the form manager and closes the host window.
 * InstallAutoMatchQuantityGrid registers this grid as the factory for match-count grids.
 */
#include "matching/ObjectAutoMatchQuantity.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/ui/FormManager.h"
#include "framework/itemlist/ItemListProvider.h"
#include "framework/itemlist/ItemListTreeViewer.h"
#include "matching/AutoMatchQuantity.h"
#include "matching/AutoMatchSource.h"

#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace {

// These indexes follow the order in which CreateFieldList adds the fields.
enum { fMATCH_SOURCE_ID = 0, fOBJECT_COUNT = 1 };

// The scale is relative to 96 dpi, with 1.0 when there is no widget. At 144 dpi it is 1.5, so
// Scaled(90) gives 135.
double Scale(const QWidget* w) {
    return w ? w->logicalDpiY() / 96.0 : 1.0;
}

int Scaled(int pixels, const QWidget* w) {
    return int(std::lround(pixels * Scale(w)));
}

// Runs one step of the grid; a failure is logged and answers false.
template <class Step> bool Guarded(bool& failed, Step step) {
    // The flag is reset first, so an earlier failure does not linger. Only std::exception is
    // caught and logged; anything else propagates with the flag still false.
    failed = false;
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    failed = true;
    return false;
}

} // namespace

TObjectAutoMatchQuantity::TObjectAutoMatchQuantity(QTreeView* tree, qint64 objectId, DataClass dataClass,
                                                   fb::Transaction* tr)
    : m_tree(tree), m_objectId(objectId), m_dataClass(dataClass) {
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // m_tree, m_dataClass and m_objectId are set in the initialiser list, before Create runs, and
    // the methods below read them.
    Create(tree, tr);
}

std::unique_ptr<TekItemList> TObjectAutoMatchQuantity::CreateItemList() {
    return std::make_unique<TekItemList>();
}

std::unique_ptr<TekItemFieldList> TObjectAutoMatchQuantity::CreateFieldList() {
    auto fields = std::make_unique<TekItemFieldList>();
    fields->Add(QStringLiteral("MATCH_SOURCE_ID"), QString(), ekInteger, 0, 0, ekColumn, ekAlignLeft,
                Scaled(90, m_tree));
    // The caption is wider than the 60 pixels of the numbers in every font.
    const QString countCaption = QStringLiteral("Количество");
    // The width is the caption's advance, plus the header margin on both sides, plus 4. Without a
    // tree it is 0, and the scaled 60 wins.
    const int captionWidth = m_tree ? m_tree->header()->fontMetrics().horizontalAdvance(countCaption) +
                                          2 * m_tree->style()->pixelMetric(QStyle::PM_HeaderMargin) + 4
                                    : 0;
    fields->Add(QStringLiteral("OBJECT_COUNT"), countCaption, ekInteger, 0, 0, ekColumn, ekAlignRight,
                std::max(Scaled(60, m_tree), captionWidth));
    return fields;
}

std::unique_ptr<TekItemListProviderInt> TObjectAutoMatchQuantity::CreateProvider(fb::Transaction* tr) {
    auto provider = CreateFIBItemListProvider(tr, GetFieldList(), GetItemList(), {}, {}, {}, {}, {}, {}, {},
                                              false, {}, {}, {}, BuildStoredCountSql(false));
    TekFIBItemListProvider* p = provider.get();
    // The parameters are read again on every load, so a reload uses the current user and agency.
    // The raw p stays valid for as long as the provider lives.
    p->BeforeLoad = [this, p] {
        p->SetParamInt64(QStringLiteral("DATA_CLASS"), m_dataClass);
        p->SetParamInt64(QStringLiteral("OBJECT_ID"), m_objectId);
        p->SetParamInt64(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        p->SetParamInt64(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
    };
    return provider;
}

std::unique_ptr<TekItemEditorInt> TObjectAutoMatchQuantity::CreateEditor(QWidget*) {
    // The grid has no editor; NoEditTriggers keeps it read-only.
    return nullptr;
}

std::unique_ptr<TekItemListViewerInt> TObjectAutoMatchQuantity::CreateViewer(QWidget* grid) {
    auto viewer = std::make_unique<TDVVSTItemListViewer>(grid, GetItemList(), GetFieldList(), nullptr, this);
    viewer->AutoColumns = true;
    viewer->OpenOnActivate = true;
    viewer->OnGetText = [](TekItemInt* item, int, QString& text, int fieldIndex) {
        // Only the source column is rewritten. The count keeps its loaded text.
        if (fieldIndex == fMATCH_SOURCE_ID)
            text = MatchSourceCaption(int(item->GetValue(fMATCH_SOURCE_ID)->GetAsInt64()));
    };
    return viewer;
}

QString TObjectAutoMatchQuantity::GetOpenText(TekItemInt&) {
    return {};
}

bool TObjectAutoMatchQuantity::Load() {
    // On failure the error is logged, m_failed is set, and false is returned.
    return Guarded(m_failed, [this] { TekCustomItemListController::Load(); });
}

int TObjectAutoMatchQuantity::RowHeight() const {
    // A positive DefaultRowHeight wins. Otherwise the first row is measured. An empty model gives
    // 0, and RowsAreaHeight then falls back to its minimum.
    if (DefaultRowHeight > 0)
        return DefaultRowHeight;
    return m_tree && m_tree->model() && m_tree->model()->rowCount() > 0 ? m_tree->sizeHintForRow(0) : 0;
}

int TObjectAutoMatchQuantity::RowsAreaHeight() const {
    const int rows = m_tree && m_tree->model() ? m_tree->model()->rowCount() : 0;
    // At 96 dpi, three rows of 20 pixels give max(70, 60) = 70, and five rows give 100.
    return std::max(Scaled(70, m_tree), rows * RowHeight());
}

bool TObjectAutoMatchQuantity::Show() {
    return Guarded(m_failed, [this] {
        TekCustomItemListController::Show();
        if (!m_tree)
            return;
        // The columns are starting widths: a caption or a count never gets cut.
        QHeaderView* header = m_tree->header();
        const QAbstractItemView* view = m_tree; // the tree's own measures are protected
        // The columns only grow here and never shrink below the width they already have.
        m_tree->setColumnWidth(0, std::max(m_tree->columnWidth(0), view->sizeHintForColumn(0)));
        m_tree->setColumnWidth(
            1, std::max({m_tree->columnWidth(1), view->sizeHintForColumn(1), header->sectionSizeHint(1)}));
        const int frame = 2 * m_tree->frameWidth();
        m_tree->setMinimumWidth(m_tree->columnWidth(0) + m_tree->columnWidth(1) + frame);
        const int headerHeight = header->isHidden() ? 0 : header->sizeHint().height();
        // With a fixed height, all rows show without scrolling. A hidden header adds nothing.
        m_tree->setFixedHeight(RowsAreaHeight() + headerHeight + frame);
    });
}

bool TObjectAutoMatchQuantity::OpenItem() {
    TekItemInt* item = GetViewer()->GetFocusedItem();
    if (!item)
        return false;
    const int source = int(item->GetValue(fMATCH_SOURCE_ID)->GetAsInt64());
    TFormManager* manager = TFormManager::instance();
    // Without a form manager, nothing opens and the host window stays open.
    if (!manager)
        return false;
    QWidget* host = OwnerWindow();
    manager->OpenAutoMatch(host, m_dataClass, m_objectId, source);
    // The edit window goes its ordinary way, which asks about unsaved changes.
    if (host)
        host->close();
    return true;
}

void InstallAutoMatchQuantityGrid() {
    // The current services are copied, one factory is replaced, and the set is written back, so
    // the other entries are kept.
    TEditingServices services = EditingServices();
    services.CreateMatchCountGrid = [](QTreeView* tree, qint64 objectId, DataClass dataClass,
                                       fb::Transaction& tr) -> std::unique_ptr<TMatchCountGrid> {
        // The grid receives the transaction's address, and its constructor uses it when it calls
        // Create.
        return std::make_unique<TObjectAutoMatchQuantity>(tree, objectId, dataClass, &tr);
    };
    SetEditingServices(std::move(services));
}
