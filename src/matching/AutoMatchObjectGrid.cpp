/*
 * Builds and runs the auto-match results grid from one table of column definitions that the
 * formatter, model and delegate all read. TAutoMatchObjectGridFormater::Setup picks the captions,
 * the visible columns and the row height from the data class, the operation and the source tab.
 * TAutoMatchObjectViewer owns the model, installs it and its delegate in a QTreeView, and loads
 * the status and result reference lists. The model keeps an ordered vector of row pointers taken
 * from the viewer's list and asks the viewer for cell texts, sort keys and edits. Status, result
 * and comment edits mark the current row. When focus leaves that row, or the editor panel reports
 * a change, the row goes to OnRowChanged, which reloads the rows, and the viewer then refocuses by
 * class and object id.
 */
#include "matching/AutoMatchObjectGrid.h"

#include "core/base/DataClasses.h"
#include "core/base/FormatSettings.h"
#include "core/data/CurrentUser.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/ui/FormManager.h"
#include "framework/list/ViewDelegate.h"
#include "matching/AutoMatchObject.h"
#include "matching/AutoMatchSource.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace {

// Reference books of the match state and their order value (attribute 2).

bool IsStoredTab(int source) {
    // Stored tabs get taller rows from Setup. They also show the status, result and comment
    // columns and hide several descriptive ones.
    return IsStoredMatchSource(source);
}

bool IsAdvertTab(int source) {
    // Relies on the advert sources forming one contiguous range from msPrivate to msAgencies
    // inclusive. A source outside that range is not treated as an advert tab.
    return source >= msPrivate && source <= msAgencies;
}

QString DateText(const QDateTime& time) {
    return DateTimeColumnText(time, false);
}

QString DateTimeText(const QDateTime& time) {
    const TFormatSettings& f = SystemFormatSettings();
    // An invalid or zero date-time gives an empty string, so an unset registration or edit time
    // leaves its line blank. Otherwise the system short date and long time are joined by a space.
    return time.isValid() && !IsZeroDateTime(time) ? time.toString(f.shortDateFormat + u' ' + f.longTimeFormat)
                                                   : QString();
}

// Text sorts by the cell's display text. Value and Date sort by the column's value function, or by
// the text when that function is null. None gives an empty key, so every row compares equal and
// the stable sort keeps the current order.
enum class SortBy { Text, Value, Date, None };

using TextOf = QString (*)(const TAutoMatchObjectViewer&, const TAutoMatchObject&);
using ValueOf = QVariant (*)(const TAutoMatchObject&);

// Each entry's position in kColumns is the column number used by the model, the header, the
// formatter's arrays and the MatchGridColumn constants. Reordering entries therefore shifts every
// index referenced in Setup and kClassColumns.
struct ColumnDef {
    const char* caption;
    TextOf text;
    SortBy sort;
    ValueOf value; // the sort key of values and dates; texts sort by their own text
};

// Both macros name the row parameter r, which the expressions passed to them rely on. They are
// undefined right after the table.
#define DV_TEXT(expr) [](const TAutoMatchObjectViewer&, const TAutoMatchObject& r) -> QString { return expr; }
#define DV_VALUE(expr) [](const TAutoMatchObject& r) -> QVariant { return expr; }

// One line per grid column: caption of the form, text, what it sorts by.
const ColumnDef kColumns[kMatchGridColumns] = {
    {"Дата объекта", DV_TEXT(DateText(r.GetObjectDate())), SortBy::Date, DV_VALUE(r.GetObjectDate())},
    {"Фото", DV_TEXT(r.GetHasPhoto() ? QStringLiteral("1") : QString()), SortBy::Value,
     DV_VALUE(r.GetHasPhoto() ? 1 : 0)},
    {"Тип заявки", DV_TEXT(r.GetDemandType()), SortBy::Text, nullptr},
    {"Тип", DV_TEXT(r.GetObjectType()), SortBy::Text, nullptr},
    {"Число комнат", DV_TEXT(r.GetRoomCountText()), SortBy::Value, DV_VALUE(r.GetRoomCount())},
    {"Город, населенный пункт", DV_TEXT(r.GetCity()), SortBy::Text, nullptr},
    {"Район", DV_TEXT(r.GetDistrict()), SortBy::Text, nullptr},
    {"Подрайон", DV_TEXT(r.GetSubDistrict()), SortBy::Text, nullptr},
    {"Адрес", DV_TEXT(r.GetAddress()), SortBy::Text, nullptr},
    {"Площадь", DV_TEXT(r.GetSquareText()), SortBy::Value, DV_VALUE(r.GetSquareValue())},
    {"Площадь участка", DV_TEXT(r.GetSquareGroundText()), SortBy::Value, DV_VALUE(r.GetSquareGroundValue())},
    {"Размер", DV_TEXT(r.GetSizeText()), SortBy::Value, DV_VALUE(r.GetSizeValue())},
    {"Этаж", DV_TEXT(r.GetFloorText()), SortBy::Value, DV_VALUE(r.GetFloor())},
    {"Материал дома", DV_TEXT(r.GetBuildingMaterial()), SortBy::Text, nullptr},
    {"Мебель", DV_TEXT(r.GetFurniture()), SortBy::Text, nullptr},
    {"Бытовая техника", DV_TEXT(r.GetHouseholdTechnique()), SortBy::Text, nullptr},
    {"Цена", DV_TEXT(r.GetPriceText()), SortBy::Value, DV_VALUE(r.GetPriceValue())},
    {"За кв.м.", DV_TEXT(r.GetPriceM2Text()), SortBy::Value, DV_VALUE(r.GetPriceM2Value())},
    {"Арендная ставка", DV_TEXT(r.GetRentText()), SortBy::Value, DV_VALUE(r.GetRentValue())},
    {"За кв.м.", DV_TEXT(r.GetRentM2Text()), SortBy::Value, DV_VALUE(r.GetRentM2Value())},
    {"Описание",
     [](const TAutoMatchObjectViewer&, const TAutoMatchObject& r) -> QString {
         // The commission is appended only for objects of another agency that have one. For
         // example, description "Flat" with commission "3%" from another agency shows "Flat" and
         // then "(Комиссия 3%)" on a second line. An own-agency object shows just the description.
         const QString commission = r.GetCommission();
         if (commission.isEmpty() || r.ObjectAgencyId() == CurrentUser().AgencyId)
             return r.GetDescription();
         return r.GetDescription() + QStringLiteral("\r\n(Комиссия ") + commission + u')';
     },
     SortBy::Value, DV_VALUE(r.GetDescription())},
    {"Местоположение", DV_TEXT(r.GetLocation()), SortBy::Text, nullptr},
    {"Контакт",
     [](const TAutoMatchObjectViewer& v, const TAutoMatchObject& r) -> QString { return v.ContactText(r); },
     SortBy::Value, DV_VALUE(r.GetContactStr())},
    {"Статус",
     [](const TAutoMatchObjectViewer& v, const TAutoMatchObject& r) -> QString {
         // The name is looked up in the list loaded by the constructor. Sorting does not use this
         // text, because SortKey sorts the status and result columns by the reference order value
         // instead.
         return v.StatusName(r.StatusId());
     },
     SortBy::Value, nullptr},
    {"Результат",
     [](const TAutoMatchObjectViewer& v, const TAutoMatchObject& r) -> QString {
         return v.ResultName(r.ResultId());
     },
     SortBy::Value, nullptr},
    {"Комментарий", DV_TEXT(r.Note().isEmpty() ? QStringLiteral(" ") : r.Note()), SortBy::Text, nullptr},
    {"Найдено Отработано",
     [](const TAutoMatchObjectViewer& v, const TAutoMatchObject& r) -> QString {
         // Shows the registration time, plus the edit time on a second line only on the msInWork
         // and msNotApplicable tabs. Sorting always uses the registration time alone.
         QString text = DateTimeText(r.RegTime());
         if (v.MatchSource() == msInWork || v.MatchSource() == msNotApplicable)
             text += QStringLiteral("\r\n") + DateTimeText(r.EditTime());
         return text;
     },
     SortBy::Date, DV_VALUE(r.RegTime())},
    {"Очки совпадений", DV_TEXT(QString::number(r.MatchPoints())), SortBy::Value, DV_VALUE(r.MatchPoints())},
    {"Агентство", DV_TEXT(r.GetAgencyName()), SortBy::None, nullptr},
    {"Имя", DV_TEXT(r.GetContactName()), SortBy::None, nullptr},
    {"Телефон 1", DV_TEXT(r.GetPhone1()), SortBy::None, nullptr},
    {"Телефон 2", DV_TEXT(r.GetPhone2()), SortBy::None, nullptr},
    {"Эл.почта", DV_TEXT(r.GetEMail()), SortBy::None, nullptr},
};

#undef DV_TEXT
#undef DV_VALUE

// Which columns a counterpart class adds (step 3 of the setup), with the condition of each.
enum class When { Always, ForSale, NotForSale, ForRent, NotAdvertTab };
// When the data class given to Setup equals dataClass and the condition holds, the column at that
// index becomes visible. One class may have several entries.
struct ClassColumn {
    int dataClass;
    int column;
    When when;
};
// Entries only ever add columns, so their order does not matter. Only the stored-tab step at the
// end of Setup hides columns again.
const ClassColumn kClassColumns[] = {
    {1, 3, When::Always},       {1, 9, When::Always},  {1, 17, When::ForSale}, {1, 19, When::NotForSale},
    {2, 3, When::Always},       {2, 9, When::Always},  {3, 4, When::Always},   {3, 9, When::Always},
    {3, 12, When::Always},      {3, 13, When::Always}, {3, 17, When::ForSale}, {3, 14, When::ForRent},
    {3, 15, When::ForRent},     {4, 4, When::Always},  {5, 4, When::Always},   {5, 9, When::Always},
    {5, 10, When::ForSale},     {7, 3, When::Always},  {7, 9, When::Always},   {7, 11, When::NotAdvertTab},
    {9, 3, When::NotAdvertTab}, {9, 10, When::Always}, {10, 10, When::Always},
};

// Puts the lines in the stable order of their keys (one per line, in line order).
template <typename Key, typename Less>
void SortLines(std::vector<TAutoMatchObject*>& lines, const std::vector<Key>& keys, Less less) {
    // Sorts indices instead of lines, so each key stays tied to its own line without moving the
    // keys. stable_sort keeps equal keys in their previous order, which leaves ties and None
    // columns unchanged. keys must have one entry per line.
    std::vector<quint32> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return less(keys[a], keys[b]); });
    // The copy is needed because lines is rewritten in place. For example, order {2,0,1} sets
    // lines[0]=before[2], lines[1]=before[0] and lines[2]=before[1].
    const std::vector<TAutoMatchObject*> before = lines;
    for (size_t i = 0; i < order.size(); ++i)
        lines[i] = before[order[i]];
}

// Collapses QVariant's partial ordering to -1, 0 or 1. Unordered, such as keys of types that
// cannot be compared, counts as equal, so the stable sort leaves those rows where they were.
int Compare(const QVariant& a, const QVariant& b) {
    const QPartialOrdering c = QVariant::compare(a, b);
    return c == QPartialOrdering::Less ? -1 : c == QPartialOrdering::Greater ? 1 : 0;
}

} // namespace

// Fills ids and names through a single Fill call. StatusName, ResultName and the list editors pair
// them by index. Without a reference list, both get one entry: "-" with id 0.
void LoadMatchStateList(int book, TIdList& ids, QStringList& names) {
    TStringListTarget target;
    if (TReferenceList* refs = TReferenceList::instance()) {
        refs->Fill(target, &ids, 0, book, 0, rfNAME, rfID, true);
    } else {
        target.AddItem(QStringLiteral("-"), 0, false);
        ids.Add(0);
    }
    names = target.Lines;
}

// Formatter ----------------------------------------------------------------------------------

void TAutoMatchObjectGridFormater::Setup(int matchDataClass, int operation, int matchSource) {
    const bool stored = IsStoredTab(matchSource);
    const bool advertTab = IsAdvertTab(matchSource);
    // sizeHint uses NodeHeight as the minimum row height: 46 on stored tabs and 26 elsewhere.
    NodeHeight = stored ? 46 : 26;

    // Captions are reset from the table on every call, so renames from an earlier Setup (budget,
    // type caption) do not linger.
    for (int i = 0; i < kMatchGridColumns; ++i)
        Captions[size_t(i)] = QString::fromUtf8(kColumns[i].caption);
    Captions[0] = advertTab ? QStringLiteral("Дата добавления") : QStringLiteral("Дата редактирования");
    // Demand classes caption both the price column (16) and the rent column (18) as budget.
    if (IsDemandDataClass(matchDataClass)) {
        Captions[16] = QStringLiteral("Бюджет");
        Captions[18] = QStringLiteral("Бюджет");
    }
    // Only the type column (3) is renamed per class. Other classes keep the table's caption.
    if (matchDataClass == DC_COMMERCE)
        Captions[3] = QStringLiteral("Назначение");
    else if (matchDataClass == DC_GARAGE)
        Captions[3] = QStringLiteral("Вид гаража");
    else if (matchDataClass == DC_LAND)
        Captions[3] = QStringLiteral("Тип участка");

    // Visibility is rebuilt from scratch on every call. Each step below only adds columns, except
    // the stored-tab step at the end, which hides columns and so overrides everything before it.
    Visible.fill(false);
    const auto show = [this](std::initializer_list<int> columns) {
        for (int c : columns)
            Visible[size_t(c)] = true;
    };
    // Operation 1 shows the price column 16 and any other operation shows the rent column 18. The
    // date column 0 always starts visible.
    show({operation == 1 ? 16 : 18, 0});
    // Demand classes show demand type, city, district, subdistrict and description. All other
    // classes show photo, district, subdistrict and address.
    if (IsDemandDataClass(matchDataClass))
        show({2, 5, 6, 7, 20});
    else
        show({1, 6, 7, 8});
    for (const ClassColumn& c : kClassColumns) {
        if (c.dataClass != matchDataClass)
            continue;
        // ForSale needs operation 1, NotForSale needs any other operation, ForRent needs exactly
        // operation 2, and NotAdvertTab needs a non-advert source. For example, class 3 with
        // operation 2 gains columns 4, 9, 12, 13, 14 and 15, but not 17.
        const bool on = c.when == When::Always || (c.when == When::ForSale && operation == 1) ||
                        (c.when == When::NotForSale && operation != 1) ||
                        (c.when == When::ForRent && operation == 2) ||
                        (c.when == When::NotAdvertTab && !advertTab);
        if (on)
            show({c.column});
    }
    show({29, 30, 31});
    // Outside advert tabs the e-mail column is shown. The agency column is shown too, unless the
    // source is msMine or msMyAgency.
    if (!advertTab) {
        if (matchSource != msMine && matchSource != msMyAgency)
            show({28});
        show({32});
    }
    // Stored tabs add status, result and comment, then hide date, demand type, photo, city,
    // subdistrict and price per m² (17), even if earlier steps showed them.
    if (stored) {
        show({23, 24, 25});
        for (int c : {0, 2, 1, 5, 7, 17})
            Visible[size_t(c)] = false;
    }
}

// Returns the shown columns in ascending index order, not in the header's visual order after the
// user moves sections.
QList<int> TAutoMatchObjectGridFormater::VisibleColumns() const {
    QList<int> columns;
    for (int i = 0; i < kMatchGridColumns; ++i)
        if (Visible[size_t(i)])
            columns << i;
    return columns;
}

// Model --------------------------------------------------------------------------------------

int TAutoMatchObjectModel::rowCount(const QModelIndex& parent) const {
    // The model is flat, so any valid parent has no rows below it.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int TAutoMatchObjectModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kMatchGridColumns;
}

// Returns null for an out-of-range line. EditorRowChanged relies on this when it asks for line -1
// to find a neighbour of a single row.
TAutoMatchObject* TAutoMatchObjectModel::Row(int line) const {
    return line >= 0 && line < int(m_lines.size()) ? m_lines[size_t(line)] : nullptr;
}

// Linear search that returns -1 when the pointer is absent. sort calls it once per persistent
// index.
int TAutoMatchObjectModel::LineOf(const TAutoMatchObject* row) const {
    const auto it = std::find(m_lines.begin(), m_lines.end(), row);
    return it == m_lines.end() ? -1 : int(it - m_lines.begin());
}

QVariant TAutoMatchObjectModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TAutoMatchObject* row = Row(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_viewer.CellText(*row, index.column());
    // Editable cells give the raw id as text or the raw note. CellEdited parses the same form
    // back. Other columns fall back to the display text.
    case Qt::EditRole:
        if (index.column() == MatchGridColumn::Status)
            return QString::number(row->StatusId());
        if (index.column() == MatchGridColumn::Result)
            return QString::number(row->ResultId());
        if (index.column() == MatchGridColumn::Comment)
            return row->Note();
        return m_viewer.CellText(*row, index.column());
    case Qt::TextAlignmentRole:
        // Top alignment keeps multi-line cells, such as the description with its commission or the
        // two times, reading from the top.
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    default:
        return {};
    }
}

// Captions come from the formatter, so after Setup the header has to be told through
// HeaderChanged, as Load does.
QVariant TAutoMatchObjectModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kMatchGridColumns)
        return {};
    return m_viewer.Formater().Captions[size_t(section)];
}

Qt::ItemFlags TAutoMatchObjectModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the columns from Status to Comment are editable, and only while Editable is set.
    // setData checks these same flags, so clearing Editable also blocks edits made through the
    // model.
    if (m_viewer.Editable && index.column() >= MatchGridColumn::Status &&
        index.column() <= MatchGridColumn::Comment)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TAutoMatchObjectModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TAutoMatchObject* row = Row(index.row());
    if (!row)
        return false;
    // CellEdited only stores the value and sets m_edited. Storing through OnRowChanged happens
    // later, when the row is left. setData returns true even if nothing changed.
    m_viewer.CellEdited(*row, index.column(), value.toString());
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kMatchGridColumns - 1));
    return true;
}

void TAutoMatchObjectModel::sort(int column, Qt::SortOrder order) {
    m_viewer.SetSort(column, order);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (current index, selection, open editors) are remembered by row pointer
    // before the lines move. Afterwards they are remapped by finding each pointer's new line.
    const QModelIndexList before = persistentIndexList();
    std::vector<TAutoMatchObject*> rowsBefore;
    for (const QModelIndex& i : before)
        rowsBefore.push_back(Row(i.row()));
    // Each row's key is read once (the row's accessors build their texts anew at every call),
    // and the sort moves the keys' numbers, not the keys.
    if (column >= 0 && column < kMatchGridColumns) {
        // Each row's key is computed once before sorting. A column outside 0..kMatchGridColumns-1,
        // such as -1 from Load on the in-work tab, uses the default order instead.
        std::vector<QVariant> keys;
        keys.reserve(m_lines.size());
        for (TAutoMatchObject* row : m_lines)
            keys.push_back(m_viewer.SortKey(*row, column));
        SortLines(m_lines, keys, [&](const QVariant& a, const QVariant& b) {
            const int c = Compare(a, b);
            // Descending order flips the comparison instead of reversing the result, so equal keys
            // keep their previous order in both directions.
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    } else {
        // The default order ignores the sort order argument and is always the viewer's fixed
        // order.
        std::vector<TAutoMatchObjectViewer::DefaultKey> keys;
        keys.reserve(m_lines.size());
        for (TAutoMatchObject* row : m_lines)
            keys.push_back(m_viewer.DefaultSortKey(*row));
        SortLines(m_lines, keys, [&](const TAutoMatchObjectViewer::DefaultKey& a,
                                     const TAutoMatchObjectViewer::DefaultKey& b) {
            return m_viewer.CompareDefaultKeys(a, b) < 0;
        });
    }
    QModelIndexList after;
    for (size_t i = 0; i < rowsBefore.size(); ++i) {
        const int line = LineOf(rowsBefore[i]);
        // Each remapped index keeps its original column. A pointer not found maps to an invalid
        // index.
        after << (line < 0 ? QModelIndex() : index(line, before[int(i)].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TAutoMatchObjectModel::ClearLines() {
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

// Reloads the pointers in the viewer list's own order and drops any previous sort, so the caller
// must sort again, as Load does. Clearing only drops pointers and never deletes rows.
void TAutoMatchObjectModel::Reset() {
    beginResetModel();
    m_lines.clear();
    if (const TAutoMatchObjectList* rows = m_viewer.Rows())
        for (int i = 0; i < rows->Count(); ++i)
            m_lines.push_back(rows->Items(i));
    endResetModel();
}

// Viewer -------------------------------------------------------------------------------------

TAutoMatchObjectViewer::TAutoMatchObjectViewer(QTreeView* grid, TAutoMatchObjectList* rows)
    : m_grid(grid), m_rows(rows), m_model(new TAutoMatchObjectModel(*this)) {
    // Parenting the model to the viewer makes Qt delete it together with the viewer. The
    // destructor detaches it from the grid first.
    m_model->setParent(this);
    const auto load = LoadMatchStateList;
    // The status and result lists are read once here. Later changes to the reference books are not
    // seen by this viewer.
    load(MatchStateBook::Status, m_statusIds, m_statusNames);
    load(MatchStateBook::Result, m_resultIds, m_resultNames);

    grid->setModel(m_model);
    grid->setItemDelegate(new TAutoMatchObjectDelegate(*this, grid));
    grid->setRootIsDecorated(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Built-in edit triggers are off. Only the clicked handler below opens editors, and only on a
    // click into the already current row.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(false);
    grid->header()->setSectionsMovable(true);
    grid->header()->setSortIndicatorShown(true);
    // The viewport filter sees each press before the view moves its current index.
    grid->viewport()->installEventFilter(this);
    // The header's existing indicator becomes the starting sort. A section beyond the model's
    // columns is treated as no column.
    m_sortColumn = grid->header()->sortIndicatorSection();
    m_sortOrder = grid->header()->sortIndicatorOrder();
    if (m_sortColumn >= kMatchGridColumns)
        m_sortColumn = -1;
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { CurrentChanged(current); });
    connect(grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const int c = index.column();
        // A first click on a row only makes it current. A second click on one of its editable
        // cells opens the editor.
        if (Editable && m_pressOnCurrent && c >= MatchGridColumn::Status && c <= MatchGridColumn::Comment)
            m_grid->edit(index);
    });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Double clicks on the columns from Status to Points are ignored. Elsewhere OnOpenRow, if
        // set, takes precedence over the form manager's edit form.
        if (index.column() >= MatchGridColumn::Status && index.column() <= MatchGridColumn::Points)
            return;
        TAutoMatchObject* row = m_model->Row(index.row());
        if (!row)
            return;
        if (OnOpenRow)
            OnOpenRow(row);
        else if (TFormManager* forms = TFormManager::instance())
            forms->OpenEditForm(m_grid->window(), DataClass(row->MatchDataClass()), row->MatchObjectId(),
                                false);
    });
}

TAutoMatchObjectViewer::~TAutoMatchObjectViewer() {
    // The callbacks are cleared so that nothing raised while the grid is being detached reaches
    // the controller.
    OnRowChanged = nullptr;
    OnCurrentRow = nullptr;
    // The grid may outlive the viewer: nothing of it may reach back here afterwards.
    if (m_grid) {
        m_grid->viewport()->removeEventFilter(this);
        // The delegate refers to this viewer and was created with the grid as its parent. It is
        // taken before being unset and deleted here, so it does not stay alive with the grid.
        QAbstractItemDelegate* delegate = m_grid->itemDelegate();
        m_grid->setModel(nullptr);
        m_grid->setItemDelegate(nullptr);
        delete delegate;
    }
}

bool TAutoMatchObjectViewer::eventFilter(QObject* object, QEvent* event) {
    // Editing starts with a click on the row that was focused before the press.
    if (event->type() == QEvent::MouseButtonPress && m_grid && object == m_grid->viewport()) {
        // At press time the current index is still the old one. For example, with row 2 current, a
        // first press on row 5 gives false and a second press on row 5 gives true.
        const QModelIndex at = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        m_pressOnCurrent =
            at.isValid() && m_grid->currentIndex().isValid() && at.row() == m_grid->currentIndex().row();
    }
    // The filter only observes and never consumes the event.
    return QObject::eventFilter(object, event);
}

void TAutoMatchObjectViewer::SetSort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
}

void TAutoMatchObjectViewer::Load(int matchDataClass, int operation, int matchSource) {
    m_formater.Setup(matchDataClass, operation, matchSource);
    // Commits any open editor and stores the pending row while the old rows and m_matchSource are
    // still in place, before Reset replaces the lines.
    EndEdit();
    m_matchSource = matchSource;
    QHeaderView* header = m_grid->header();
    for (int c = 0; c < kMatchGridColumns; ++c)
        header->setSectionHidden(c, !m_formater.Visible[size_t(c)]);
    m_model->HeaderChanged();

    // Reset must come after Setup and the section updates, so the model is rebuilt with the new
    // columns.
    m_model->Reset();
    // On "В работе" the order of the rows' state always applies.
    const bool inWork = matchSource == msInWork;
    // Sorting is turned off first, so that setting the indicator below does not itself trigger a
    // sort.
    m_grid->setSortingEnabled(false);
    // On msInWork the indicator is hidden and the model is sorted once with column -1, the default
    // order. m_sortOrder keeps the last user order for other tabs.
    if (inWork) {
        header->setSortIndicatorShown(false);
        header->setSortIndicator(-1, Qt::AscendingOrder);
        m_model->sort(-1);
        m_sortColumn = -1;
    } else {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(m_sortColumn, m_sortOrder);
        // Turning sorting on sorts the model by the indicator just set: once, not twice.
        m_grid->setSortingEnabled(true);
    }
}

void TAutoMatchObjectViewer::EndEdit() {
    if (m_grid) {
        // The editor is committed and closed through the delegate's own signals. Its value
        // therefore reaches setData and marks the row before LeaveRow runs.
        if (QWidget* editor = m_grid->indexWidget(m_grid->currentIndex())) {
            QAbstractItemDelegate* delegate = m_grid->itemDelegate();
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    // LeaveRow moves an edited current row to pending. Clearing the current index then keeps the
    // grid from refocusing a row that is about to be replaced.
    LeaveRow();
    if (m_grid)
        m_grid->selectionModel()->clearCurrentIndex();
    // m_currentRow is cleared before storing, so StorePendingRow finds no focused row and does not
    // refocus after the reload.
    m_currentRow = nullptr;
    StorePendingRow();
}

void TAutoMatchObjectViewer::Clear() {
    EndEdit();
    m_model->ClearLines();
}

void TAutoMatchObjectViewer::LeaveRow() {
    // Only an edited current row becomes pending. Because m_edited is cleared, calling this again
    // without new edits does nothing.
    if (!m_edited || !m_currentRow)
        return;
    m_edited = false;
    m_pendingRow = m_currentRow;
}

void TAutoMatchObjectViewer::StorePendingRow() {
    // The pending row is cleared before the callback, so a reentrant call cannot store the same
    // row twice.
    TAutoMatchObject* row = std::exchange(m_pendingRow, nullptr);
    if (!row || !OnRowChanged)
        return;
    // Class, id and column are copied beforehand, because after the callback the rows are new
    // objects and the old pointer cannot be used to find the row.
    const TAutoMatchObject* focused = m_currentRow;
    const quint8 focusedClass = focused ? focused->MatchDataClass() : 0;
    const qint64 focusedId = focused ? focused->MatchObjectId() : 0;
    // An invalid current index has column -1, which becomes 0.
    const int column = m_grid ? std::max(0, m_grid->currentIndex().column()) : 0;
    OnRowChanged(row); // the controller stores and reloads: the rows are new afterwards
    // If the focused row is gone after the reload, nothing is focused.
    if (focused)
        FocusRow(focusedClass, focusedId, column);
}

// Matches on data class and object id, because the reload replaces row objects. Setting the
// current index emits currentRowChanged, which runs CurrentChanged.
bool TAutoMatchObjectViewer::FocusRow(quint8 matchDataClass, qint64 matchObjectId, int column) {
    if (!m_grid)
        return false;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const TAutoMatchObject* r = m_model->Row(i);
        if (r->MatchDataClass() == matchDataClass && r->MatchObjectId() == matchObjectId) {
            m_grid->setCurrentIndex(m_model->index(i, column));
            return true;
        }
    }
    return false;
}

void TAutoMatchObjectViewer::CurrentChanged(const QModelIndex& current) {
    TAutoMatchObject* row = current.isValid() ? m_model->Row(current.row()) : nullptr;
    // Moving between columns of the same row, or re-selecting it, does nothing.
    if (row == m_currentRow)
        return;
    // Read before LeaveRow, which clears m_edited.
    const bool left = m_edited && m_currentRow;
    LeaveRow();
    m_currentRow = row;
    if (OnCurrentRow)
        OnCurrentRow(row);
    // Storing reloads the rows: not while the grid is still moving its focus.
    if (left)
        QMetaObject::invokeMethod(this, [this] { StorePendingRow(); }, Qt::QueuedConnection);
}

void TAutoMatchObjectViewer::EditorRowChanged(TAutoMatchObject* row) {
    if (!row)
        return;
    if (m_pendingRow == row) {
        m_pendingRow = nullptr; // stored below with the panel's change
    } else if (m_pendingRow) {
        // The row left before goes first; its reload makes the panel's row anew, which then
        // takes the panel's change again.
        const quint8 rowClass = row->MatchDataClass();
        const qint64 rowId = row->MatchObjectId();
        const int status = row->StatusId();
        const int result = row->ResultId();
        const QString note = row->Note();
        // Storing refocuses and reloads. The panel's row is then found again by class and id, and
        // the copied values are applied to the new object. If it is gone, the panel's change is
        // dropped.
        StorePendingRow();
        row = nullptr;
        for (int i = 0; i < m_model->rowCount() && !row; ++i)
            if (m_model->Row(i)->MatchDataClass() == rowClass && m_model->Row(i)->MatchObjectId() == rowId)
                row = m_model->Row(i);
        if (!row)
            return;
        row->SetStatus(status);
        row->SetResult(result);
        row->SetNote(note);
    }
    const int line = m_model->LineOf(row);
    const TAutoMatchObject* neighbour = m_model->Row(line + 1 < m_model->rowCount() ? line + 1 : line - 1);
    const quint8 neighbourClass = neighbour ? neighbour->MatchDataClass() : 0;
    const qint64 neighbourId = neighbour ? neighbour->MatchObjectId() : 0;
    // The row is stored right here, so it must not be stored again when it is left.
    m_edited = false;
    if (OnRowChanged)
        OnRowChanged(row); // the controller stores and reloads: the rows are new afterwards
    if (!m_grid)
        return;
    if (neighbour)
        FocusRow(neighbourClass, neighbourId, 0);
    // Keyboard focus returns to the grid after the reload.
    m_grid->setFocus();
}

void TAutoMatchObjectViewer::CellEdited(TAutoMatchObject& row, int column, const QString& text) {
    if (column == MatchGridColumn::Comment) {
        if (text != row.Note()) {
            row.SetNote(text);
            m_edited = true;
        }
        return;
    }
    // toInt gives 0 for non-numeric text. m_edited is set only when the status or result actually
    // changes.
    const int id = text.toInt();
    if (column == MatchGridColumn::Status && id != row.StatusId()) {
        row.SetStatus(id);
        m_edited = true;
    } else if (column == MatchGridColumn::Result && id != row.ResultId()) {
        row.SetResult(id);
        m_edited = true;
    }
}

QString TAutoMatchObjectViewer::StatusName(int id) const {
    // An id missing from the list, including any id when the reference list was unavailable, shows
    // as "-".
    const int i = m_statusIds.IndexOf(id);
    return i < 0 ? QStringLiteral("-") : m_statusNames.at(i);
}

QString TAutoMatchObjectViewer::ResultName(int id) const {
    const int i = m_resultIds.IndexOf(id);
    return i < 0 ? QStringLiteral("-") : m_resultNames.at(i);
}

int TAutoMatchObjectViewer::OrderValue(int book, int id) const {
    const TReferenceList* refs = TReferenceList::instance();
    // Id 0 (no state) or no reference list gives order value 0.
    return refs && id != 0 ? int(refs->GetValueInt(0, book, id, rfNPP)) : 0;
}

QString TAutoMatchObjectViewer::CellText(const TAutoMatchObject& row, int column) const {
    // Out-of-range columns give an empty string.
    return column >= 0 && column < kMatchGridColumns ? kColumns[column].text(*this, row) : QString();
}

QVariant TAutoMatchObjectViewer::SortKey(const TAutoMatchObject& row, int column) const {
    const ColumnDef& def = kColumns[column];
    // The caller must pass a column in range, as sort does. Status and result sort by their
    // reference order value, not by their names.
    if (column == MatchGridColumn::Status)
        return OrderValue(MatchStateBook::Status, row.StatusId());
    if (column == MatchGridColumn::Result)
        return OrderValue(MatchStateBook::Result, row.ResultId());
    // Text keys compare as strings through QVariant, so numbers shown as text sort lexically.
    switch (def.sort) {
    case SortBy::None:
        return {};
    case SortBy::Text:
        return CellText(row, column);
    default:
        return def.value ? def.value(row) : QVariant(CellText(row, column));
    }
}

TAutoMatchObjectViewer::DefaultKey TAutoMatchObjectViewer::DefaultSortKey(const TAutoMatchObject& row) const {
    DefaultKey key;
    if (m_matchSource == msInWork) {
        // Rows whose result is the interesting one sort on top. A row without a result has result
        // order 0.
        key.top = row.ResultId() == MatchState::ResultInteresting;
        key.resultOrder = row.ResultId() != 0 ? OrderValue(MatchStateBook::Result, row.ResultId()) : 0;
        key.statusOrder = OrderValue(MatchStateBook::Status, row.StatusId());
        key.result = row.ResultId();
        return key;
    }
    // The address is read only when the address column is visible, because CompareDefaultKeys
    // compares it only in that case.
    if (m_formater.Visible[MatchGridColumn::Address])
        key.address = row.GetAddress();
    key.points = row.MatchPoints();
    key.registered = row.RegTime();
    return key;
}

int TAutoMatchObjectViewer::CompareDefaultKeys(const DefaultKey& a, const DefaultKey& b) const {
    if (m_matchSource == msInWork) {
        // On msInWork, top rows come first. If either row has a result, rows sort by ascending
        // result order. For example, no result (order 0) against a result of order 3 gives -3, so
        // the row without a result comes first.
        if (a.top != b.top)
            return a.top ? -1 : 1;
        if (a.result != 0 || b.result != 0)
            return a.resultOrder - b.resultOrder;
        // When neither row has a result, they sort by descending status order.
        return b.statusOrder - a.statusOrder;
    }
    int c;
    // The address sorts ascending and case-sensitive. Without the address column, match points
    // sort descending: points 12 against 8 gives 8-12=-4, so 12 comes first.
    if (m_formater.Visible[MatchGridColumn::Address])
        c = QString::compare(a.address, b.address, Qt::CaseSensitive);
    else
        c = b.points - a.points;
    if (c != 0)
        return c;
    // Ties fall back to ascending registration time.
    return a.registered < b.registered ? -1 : b.registered < a.registered ? 1 : 0;
}

int TAutoMatchObjectViewer::CompareDefault(const TAutoMatchObject& a, const TAutoMatchObject& b) const {
    return CompareDefaultKeys(DefaultSortKey(a), DefaultSortKey(b));
}

QString TAutoMatchObjectViewer::ContactText(const TAutoMatchObject& row) const {
    const int dataClass = row.MatchDataClass();
    const bool estate = IsEstateDataClass(dataClass);
    // Non-estate classes, and objects whose agent is the current user, show the stored contact
    // string. The same happens when there is no reference list.
    if (!estate || row.ObjectAgentId() == CurrentUser().Id)
        return row.GetContactStr();
    const TReferenceList* refs = TReferenceList::instance();
    if (!refs)
        return row.GetContactStr();
    const auto join = [](QString text, const QString& part) {
        if (!part.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + part;
        return text;
    };
    // The agent's name and the rfABBR attribute are read from the users reference. The rfABBR
    // value is used as the agent's phone.
    const QString agentName = refs->GetValueText(0, RefKind::Users, row.ObjectAgentId(), rfNAME);
    const QString agentPhone = refs->GetValueText(0, RefKind::Users, row.ObjectAgentId(), rfABBR);
    if (row.ObjectAgencyId() == CurrentUser().AgencyId) {
        QString text = agentName;
        if (!agentPhone.isEmpty())
            text += QStringLiteral(", ") + agentPhone;
        return text;
    }
    const int agency = row.ObjectAgencyId();
    QString text = refs->GetValueText(0, RefKind::Agencies, agency, rfNAME);
    // The agent's name is added after the agency name unless the agency's rfEXTRA_4 is exactly
    // "True". For example, agency "A", agent "B" and phone "123" give "A, B, 123".
    if (refs->GetValueText(0, RefKind::Agencies, agency, rfEXTRA_4) != QStringLiteral("True"))
        text = join(text, agentName);
    QString phone;
    // The agency's rfEXTRA_3 value chooses the phone: 2 uses the filial's rfVAL, 3 uses the
    // agent's phone, and anything else uses the agency's rfVAL.
    switch (refs->GetValueInt(0, RefKind::Agencies, agency, rfEXTRA_3)) {
    case 2:
        phone = refs->GetValueText(0, RefKind::Filials, row.ObjectFilialId(), rfVAL);
        break;
    case 3:
        phone = agentPhone;
        break;
    default:
        phone = refs->GetValueText(0, RefKind::Agencies, agency, rfVAL);
        break;
    }
    if (!phone.isEmpty())
        text += QStringLiteral(", ") + phone;
    return text;
}

// Delegate -----------------------------------------------------------------------------------

std::unique_ptr<TVTCustomEditor> TAutoMatchObjectDelegate::CreateCellEditor(const QModelIndex& index) const {
    const TAutoMatchObject* row = m_viewer.Model().Row(index.row());
    // No editor is made for a missing row or while Editable is off. Columns other than status,
    // result and comment also get none, through the default branch.
    if (!row || !m_viewer.Editable)
        return nullptr;
    std::unique_ptr<TVTCustomEditor> editor;
    switch (index.column()) {
    case MatchGridColumn::Status:
        editor = std::make_unique<TVTCustomEditor>(TVTCustomEditor::ekList, QString::number(row->StatusId()),
                                                   &m_viewer.StatusIds(), m_viewer.StatusNames());
        break;
    case MatchGridColumn::Result:
        editor = std::make_unique<TVTCustomEditor>(TVTCustomEditor::ekList, QString::number(row->ResultId()),
                                                   &m_viewer.ResultIds(), m_viewer.ResultNames());
        break;
    case MatchGridColumn::Comment:
        editor = std::make_unique<TVTCustomEditor>(TVTCustomEditor::ekMemo, row->Note());
        break;
    default:
        return nullptr;
    }
    // The margin is set after the switch because every editor kind gets the same inset.
    editor->Margin = 1;
    return editor;
}

void TAutoMatchObjectDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    PaintCell(painter, option, index);
    // Grid lines are drawn after the cell, so they stay on top of its content.
    TViewDelegate::PaintGridLines(painter, option);
}

void TAutoMatchObjectDelegate::PaintCell(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    const TAutoMatchObject* row = m_viewer.Model().Row(index.row());
    // The photo cell draws the item background with its text cleared, which hides the "1" the
    // column returns. It then draws the picture.
    if (row && index.column() == MatchGridColumn::Photo) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QImage picture = row->GetPhoto();
        // A missing photo is replaced by the class placeholder. If that is null too, only the
        // background remains.
        if (picture.isNull())
            AssignPlaceholderPicture(picture, DataClass(row->MatchDataClass()), 1);
        if (!picture.isNull()) {
            // The picture is scaled to fit the cell minus 2 pixels, never beyond its own size, and
            // centred. For example, 200×150 in a 60×46 cell becomes 58×44.
            const QSize size = picture.size().scaled(option.rect.size() - QSize(2, 2), Qt::KeepAspectRatio);
            QRect target(QPoint(), size.boundedTo(picture.size()));
            target.moveCenter(option.rect.center());
            painter->drawImage(target, picture);
        }
        return;
    }
    // The edit look applies only to the current row's editable cells while Editable is set. All
    // other cells paint as plain items.
    const bool editLook = row && m_viewer.Editable && row == m_viewer.CurrentRow() &&
                          index.column() >= MatchGridColumn::Status &&
                          index.column() <= MatchGridColumn::Comment;
    if (!editLook) {
        // A cell of one line of text has it laid out once, not several times as the style does.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // PaintPlainText returns false for cells it does not handle, and the style then draws the
        // item in full.
        if (!TViewDelegate::PaintPlainText(painter, opt)) {
            QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        }
        return;
    }
    // The focused row's editable cells look like the controls that edit them.
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The cell is inset by 1 pixel on every side, so the grid lines drawn afterwards stay clear.
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    if (index.column() == MatchGridColumn::Comment) {
        QStyleOptionFrame frame;
        frame.rect = r;
        frame.state = QStyle::State_Enabled | QStyle::State_Sunken;
        frame.lineWidth = 1;
        frame.palette = option.palette;
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, option.widget);
        painter->drawText(r.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          index.data().toString());
        return;
    }
    QStyleOptionComboBox combo;
    // The combo box look is capped at 24 pixels high and sits at the top of taller rows.
    combo.rect = QRect(r.left(), r.top(), r.width(), std::min(r.height(), 24));
    combo.state = QStyle::State_Enabled;
    combo.palette = option.palette;
    combo.currentText = index.data().toString();
    style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, option.widget);
    style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, option.widget);
}

bool TAutoMatchObjectDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                         const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Non-tooltip events, invalid indexes and the photo column go to the base delegate.
    if (!event || !view || !index.isValid() || event->type() != QEvent::ToolTip ||
        index.column() == MatchGridColumn::Photo)
        return TVTEditorDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    TViewDelegate::ShowCutText(event, view, option.rect, TViewDelegate::CutTextOf(opt));
    return true;
}

QSize TAutoMatchObjectDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Width comes from the style. Height is at least NodeHeight, so stored tabs get rows of at
    // least 46 pixels.
    size.setHeight(std::max(size.height(), m_viewer.Formater().NodeHeight));
    return size;
}
