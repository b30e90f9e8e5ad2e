/*
 * Loads the rows of a Firebird dataset into a TViewModel shown by a QTreeView. Refresh builds the
 * WHERE text from a custom, filter and main part, sets parameters and reopens the dataset. It then
 * applies the column options, fills the group and record nodes, and afterwards spans, fits, counts
 * and sorts. Cell values are computed lazily per node through GetNodeValues and ComputeCell,
 * reading field indices cached in m_cellFields until the columns change. ViewGridHooks feeds
 * header clicks, ended resizes and column moves back into TViewData and runs a typed search.
 * m_records, the list of record nodes, is rebuilt on demand after RecordRowsChanged marks it
 * stale.
 */
#include "framework/list/ViewData.h"

#include "platform/Win1251.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "framework/filter/Filter.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/filter/ViewFieldSettingsForm.h"
#include "framework/list/ViewDelegate.h"
#include "framework/list/ViewSort.h"
#include "platform/MessageBox.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QTreeView>

#include <algorithm>

#include <cmath>
#include <exception>
#include <typeinfo>

namespace Internal {

// The grid's side of a list: header clicks, column widths at the end of a drag, column
// moves.
class ViewGridHooks : public QObject {
public:
    // The view's own sorting stays off because TViewData sorts the nodes itself through the
    // filter's sort list.
    ViewGridHooks(TViewData& data, QTreeView* grid) : m_data(data), m_grid(grid) {
        grid->setUniformRowHeights(true);
        grid->setSortingEnabled(false);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The view's own delegate only: a window's delegate of its own stays.
        if (QAbstractItemDelegate* d = grid->itemDelegate(); d && typeid(*d) == typeid(QStyledItemDelegate))
            grid->setItemDelegate(new TViewDelegate(grid));
        // Rows of 26 and a header of 24 pixels at 96 dpi, at least.
        const double scale = grid->logicalDpiY() / 96.0;
        // Sizes are set only when the delegate is a TViewDelegate, whether set here or by the
        // window. At 144 dpi the scale is 1.5, giving rows of 39 and a header of 36 pixels.
        if (auto* d = qobject_cast<TViewDelegate*>(grid->itemDelegate())) {
            d->SetRowHeight(int(std::lround(26 * scale)));
            d->SetGridLines(true);
        }
        grid->header()->setMinimumHeight(int(std::lround(24 * scale)));
        // The grid's filter sees key presses; the header viewport's filter sees mouse press and
        // release.
        grid->installEventFilter(this);
        QHeaderView* header = grid->header();
        header->setSectionsClickable(true);
        header->setSectionsMovable(true);
        header->setSortIndicatorShown(true);
        header->setSortIndicator(-1, Qt::AscendingOrder);
        header->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionClicked, this, [this](int column) { m_data.HeaderClick(column); });
        connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
            // Only resizes made while the mouse is held are noted, so a width is stored once at
            // release rather than for every pixel, and resizes made by code are not stored.
            if (m_pressed)
                m_resized.insert(column);
        });
        connect(header, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
            if (m_restoring)
                return;
            // The model takes the new order, so that grid column i stays setting i.
            m_restoring = true;
            // Moving the section back emits sectionMoved again, and m_restoring turns that call
            // away. Visual order thus stays equal to logical order, while ColumnMoved reorders the
            // settings and the model.
            m_grid->header()->moveSection(to, from);
            m_restoring = false;
            m_data.ColumnMoved(from, to);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_grid) {
            // A key used by the search is swallowed so the tree's own keyboard search does not run
            // as well.
            if (event->type() == QEvent::KeyPress && keyboardSearch(static_cast<QKeyEvent*>(event)))
                return true;
            return QObject::eventFilter(watched, event);
        }
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressed = false;
            // The set is emptied before the widths are saved, so a resize raised while saving
            // starts a fresh set.
            const QSet<int> resized = std::exchange(m_resized, {});
            for (int column : resized)
                m_data.ColumnResized(column);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Typed text searches the sort column of the visible rows (the model's match); what is
    // typed within two seconds of the last key goes on with the text typed before.
    bool keyboardSearch(QKeyEvent* key) {
        constexpr qint64 kTimeoutMs = 2000;
        QAbstractItemModel* model = m_grid->model();
        const QString text = key->text();
        // Non-printing keys and keys with modifiers go on to the view, so navigation and shortcuts
        // keep working.
        if (!model || text.isEmpty() || !text.at(0).isPrint() ||
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const bool goOn = m_searchTime.isValid() && m_searchTime.elapsed() <= kTimeoutMs;
        m_searchTime.start();
        QModelIndex start = m_grid->currentIndex();
        if (goOn) {
            m_searchText += text;
        } else {
            // A new search starts below the current row.
            m_searchText = text;
            if (start.isValid())
                start = start.sibling(start.row() + 1 < model->rowCount(start.parent()) ? start.row() + 1 : 0,
                                      start.column());
        }
        if (!start.isValid())
            start = model->index(0, 0);
        // An empty model still swallows the key.
        if (!start.isValid())
            return true;
        const QModelIndexList found =
            model->match(start, Qt::DisplayRole, m_searchText, -1, Qt::MatchStartsWith | Qt::MatchWrap);
        for (const QModelIndex& index : found)
            if (!m_grid->isRowHidden(index.row(), index.parent())) {
                m_grid->setCurrentIndex(index);
                break;
            }
        // True even when nothing matched, so the typed text does not reach the tree.
        return true;
    }

    TViewData& m_data;
    // QPointer, so the pointer reads null once the grid is deleted.
    QPointer<QTreeView> m_grid;
    QString m_searchText;
    QElapsedTimer m_searchTime;
    // Columns resized during the current mouse drag.
    QSet<int> m_resized;
    bool m_pressed = false;
    bool m_restoring = false;
};

} // namespace Internal

namespace {

// Joins WHERE parts with " and " and skips empty parts, so no stray connective is left.
void appendPart(QString& text, const QString& part) {
    if (part.isEmpty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral(" and ");
    text += part;
}

// Dates sort as the days since 30 December 1899 with the time as the fraction.
double dateTimeNumber(fb::FieldKind kind, const QDateTime& dt) {
    // A time has no day part. For example, 31 December 1899 at 18:00 gives 1 + 0.75 = 1.75.
    const double days = kind == fb::FieldKind::Time ? 0 : double(QDate(1899, 12, 30).daysTo(dt.date()));
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

bool isFloatKind(fb::FieldKind kind) {
    return kind == fb::FieldKind::Float || kind == fb::FieldKind::Double || kind == fb::FieldKind::Numeric;
}

bool isDateKind(fb::FieldKind kind) {
    return kind == fb::FieldKind::Date || kind == fb::FieldKind::Time || kind == fb::FieldKind::Timestamp;
}

} // namespace

// A list without owner, label or grid: data only, with no hooks.
TViewData::TViewData(fb::DataSet& dataSet, quint8 dataClass) : TViewData(nullptr, nullptr, dataClass, nullptr, dataSet) {}

TViewData::TViewData(QWidget* owner, QLabel* countLabel, quint8 dataClass, QTreeView* grid, fb::DataSet& dataSet)
    : m_dataSet(dataSet),
      m_readTransaction(std::make_unique<fb::Transaction>(dataSet.transaction().database())),
      m_updateTransaction(
          std::make_unique<fb::Transaction>(dataSet.transaction().database(), fb::TransactionParams::readCommitted())),
      m_dataClass(dataClass), m_owner(owner), m_countLabel(countLabel), m_model(std::make_unique<TViewModel>(*this)) {
    m_dataSet.setTransaction(*m_readTransaction);
    // The dataset's WHERE at construction becomes the part appended after the filter on every
    // refresh.
    m_sqlWhere = m_dataSet.mainWhere();
    m_columns = std::make_unique<TViewFieldOptions>(&m_dataSet, dataClass, m_model.get(), *m_updateTransaction);
    // Reloaded columns can change field names, so the cached field indices are invalidated.
    m_columns->OnLoaded = [this](TViewFieldOptions&) {
        m_cellFieldsValid = false;
        AfterColumnsLoaded();
    };
    if (grid) {
        m_model->SetView(grid);
        m_hooks = std::make_unique<Internal::ViewGridHooks>(*this, grid);
    }
}

TViewData::~TViewData() {
    // Hooks go first so no header event reaches a half-destroyed object, and the grid drops the
    // model before m_model is destroyed.
    m_hooks.reset();
    if (QTreeView* grid = Grid())
        grid->setModel(nullptr);
    m_dataSet.close();
}

QTreeView* TViewData::Grid() const { return m_model->View(); }
// Dialogs fall back to the grid when no owner was given.
QWidget* TViewData::Owner() const { return m_owner ? m_owner.data() : Grid(); }

// WHERE and refresh ------------------------------------------------------------------

bool TViewData::BuildWhere(int subClass, QString& text, bool& subClassChanged) {
    // Subclass 0 is treated as 1.
    const quint8 s = subClass == 0 ? 1 : quint8(subClass);
    subClassChanged = s != m_subClass;
    m_subClass = s;
    GetBaseWhere(text);
    Prepare();
    QString custom;
    GetCustomWhere(custom);
    QString filterPart;
    QVariantMap bound;
    m_filter = FilterManager().GetFilter(m_dataClass, s);
    // A custom WHERE replaces both the filter part and the main WHERE.
    if (!custom.isEmpty()) {
        appendPart(text, custom);
    } else {
        filterPart = m_filter->BuildWhere(&m_dataSet, &bound);
        appendPart(text, filterPart);
        appendPart(text, m_sqlWhere);
    }
    // A changed bound value changes the rows as much as a changed text does.
    const bool changed = text != m_whereText || bound != m_boundValues || !m_searchText.isEmpty();
    m_whereText = text;
    m_boundValues = bound;
    // The row limit applies only to an unfiltered, unsorted list, because a sort needs every row
    // loaded.
    m_rowLimited = m_rowLimit > 0 && filterPart.isEmpty() && custom.isEmpty() && m_filter->IsSortEmpty();
    m_filtered = !filterPart.isEmpty() || !custom.isEmpty();
    return changed;
}

void TViewData::ApplyRowLimit(fb::DataSet& dataSet, bool limited) const {
    const QString sql = dataSet.sql();
    if (limited) {
        // The contains check keeps the clause from being appended twice over repeated refreshes.
        if (!sql.contains(m_rowsClause))
            dataSet.setSql(sql + m_rowsClause);
    } else if (!m_rowsClause.isEmpty() && sql.contains(m_rowsClause)) {
        QString stripped = sql;
        stripped.remove(m_rowsClause);
        dataSet.setSql(stripped);
    }
}

void TViewData::SetParams(fb::DataSet& dataSet) const {
    const TCurrentUser& user = CurrentUser();
    const QList<QPair<QString, QVariant>> standard = {
        {QStringLiteral("DBUSER_ID"), user.Id},
        {QStringLiteral("CUR_AGENCY_ID"), user.AgencyId},
        {QStringLiteral("CUR_FILIAL_ID"), user.FilialId},
        {QStringLiteral("DATA_CLASS"), int(m_dataClass)},
        {QStringLiteral("SEARCH_TEXT"), SearchParam()},
    };
    // Only parameters the SQL declares are set.
    for (const auto& [name, value] : standard)
        if (dataSet.hasParam(name))
            dataSet.setParam(name, value);
    // Filter values come after the standard ones, so a filter parameter with the same name wins.
    for (auto it = m_boundValues.cbegin(); it != m_boundValues.cend(); ++it)
        if (dataSet.hasParam(it.key()))
            dataSet.setParam(it.key(), it.value());
}

void TViewData::Refresh(int subClass, bool force) {
    m_failed = false;
    // filling and began let the catch block balance BeginFill and EndFill at whatever step the
    // failure came.
    bool filling = false;
    bool began = false;
    try {
        QString text;
        bool subClassChanged = false;
        const bool changed = BuildWhere(subClass, text, subClassChanged);
        // With nothing changed and no force, the grid keeps its rows.
        if (!changed && !force)
            return;
        m_model->BeginFill();
        filling = began = true;
        RecordRowsChanged();
        // The group dataset is reopened for this refresh only and is closed again after the fill.
        if (GroupDataSet) {
            GroupDataSet->close();
            GroupDataSet->open();
        }
        m_dataSet.close();
        // An empty text drops the clause an earlier refresh set, so an ended search
        // leaves no condition behind.
        m_dataSet.setMainWhere(text);
        ApplyRowLimit(m_dataSet, m_rowLimited);
        SetParams(m_dataSet);
        m_dataSet.open();
        m_cellFieldsValid = false;
        // The columns are fully reloaded when the subclass changed, when forced, or before the
        // first load; otherwise they are reapplied only if not yet applied.
        if (subClassChanged || force || !m_columns->Loaded)
            m_columns->Apply(true, m_subClass);
        else if (!m_columns->Applied)
            m_columns->Apply(false, m_subClass);
        // When the columns failed, no rows are filled, so the grid ends empty.
        m_failed = m_columns->Failed;
        if (!m_failed) {
            if (GroupDataSet)
                FillGroups();
            FillRows();
        }
        if (GroupDataSet)
            GroupDataSet->close();
        filling = false;
        // EndFill comes first because spanning, fitting and counting work on the filled grid.
        m_model->EndFill();
        SpanGroupRows();
        FitNewColumns();
        UpdateCountLabel();
        if (!m_failed) {
            // Sorting is done in memory on the filled nodes, so it must follow the fill.
            RestoreSort();
            if (OnAfterFill)
                OnAfterFill();
        }
    } catch (const std::exception& e) {
        // Rows of an earlier WHERE would read as the answer to this one (a failed search
        // showing the last search's rows): the grid is emptied instead.
        if (!filling && !began)
            m_model->BeginFill();
        if (filling || !began)
            m_model->EndFill();
        RecordRowsChanged();
        m_filtered = false;
        m_failed = true;
        WriteErrorLog(e);
        UpdateCountLabel();
    }
}

void TViewData::FitNewColumns() {
    QTreeView* grid = Grid();
    // Nothing is fitted when the grid shows another model, such as a proxy, or when the refresh
    // failed.
    if (!grid || grid->model() != m_model.get() || m_failed)
        return;
    for (int c = 0; c < m_model->columnCount() && c < m_columns->Count(); ++c) {
        TViewFieldOption* option = m_columns->GetItem(c);
        // Only columns without a stored width are fitted; the width is saved, so later refreshes
        // skip them.
        if (option->Width > 0)
            continue;
        // Wide enough for the caption and the first screen's texts, within reason: the rows
        // measured are those a first screen shows, whose cells are computed anyway.
        QHeaderView* header = grid->header();
        const int precision = header->resizeContentsPrecision();
        // Forty rows are measured, and the view's own precision is restored afterwards.
        header->setResizeContentsPrecision(40);
        const int fitted =
            std::max(header->sectionSizeHint(c), static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(c));
        header->setResizeContentsPrecision(precision);
        // For example, a fitted 520 becomes 400 and a fitted 12 becomes 40.
        const int width = std::clamp(fitted, 40, 400);
        grid->setColumnWidth(c, width);
        option->Width = qint16(width);
        m_columns->SaveWidth(c);
    }
}

void TViewData::SpanGroupRows() {
    QTreeView* grid = Grid();
    if (!grid || grid->model() != m_model.get())
        return;
    // A group's caption and count take the grid's whole width, not its first column's.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, 0);
        const TViewNode* node = m_model->NodeAt(index);
        if (node && node->Values.IsGroup)
            grid->setFirstColumnSpanned(r, QModelIndex(), true);
    }
}

void TViewData::FillGroups() {
    fb::DataSet& groups = *GroupDataSet;
    const int idField = groups.fieldIndex(QStringLiteral("ID"));
    const int captionField = groups.fieldIndex(GroupCaptionField);
    for (int r = 0; r < groups.rowCount(); ++r) {
        // Each group row becomes a top node with its group id; without an ID field the id is 0.
        TViewNode* node =
            m_model->AddNode(nullptr, {r, true, idField >= 0 ? groups.field(r, idField).asInt64() : 0});
        TViewFieldValue caption;
        if (captionField >= 0)
            caption.Text = groups.field(r, captionField).asString();
        node->Values.Cells.push_back(caption);
        // The caption is filled here, so HasCells keeps GetNodeValues from computing it from the
        // main dataset.
        node->HasCells = true;
    }
}

void TViewData::FillRows() {
    const int idField = m_dataSet.fieldIndex(QStringLiteral("ID"));
    const bool grouped = GroupDataSet != nullptr;
    const int linkField = grouped ? m_dataSet.fieldIndex(GroupLinkField) : -1;
    QHash<qint64, TViewNode*> groups;
    if (grouped)
        for (const auto& node : m_model->TopNodes())
            groups.insert(node->Values.Id, node.get());
    // Consecutive records of one group skip the hash lookup; -1 makes the first record look up its
    // group.
    qint64 lastGroup = -1;
    TViewNode* parent = nullptr;
    for (int r = 0; r < m_dataSet.rowCount(); ++r) {
        // The row is made current before OnAcceptRecord so the callback reads this record.
        m_dataSet.setRecNo(r);
        if (OnAcceptRecord && !OnAcceptRecord(m_dataSet))
            continue;
        if (grouped) {
            const qint64 group = linkField >= 0 ? m_dataSet.field(r, linkField).asInt() : 0;
            if (group != lastGroup) {
                parent = groups.value(group, nullptr);
                lastGroup = group;
            }
            // A record of a missing group would be a childless top-level row, which goes.
            if (!parent)
                continue;
        }
        m_model->AddNode(parent, {r, false, idField >= 0 ? m_dataSet.field(r, idField).asInt64() : 0});
    }
    if (grouped)
        m_model->RemoveChildlessTopNodes();
}

QString TViewData::SearchParam() const {
    // Characters outside Win1251 are dropped before the text is cut to SearchTextLength.
    return Win1251::dropUnfit(m_searchText).left(SearchTextLength);
}

void TViewData::Search(const QString& text) {
    // An equal text does not reload; a different one refreshes, and a non-empty text forces the
    // reload.
    if (text == m_searchText)
        return;
    m_searchText = text;
    Refresh(m_subClass);
}

void TViewData::SetRowLimit(int n) {
    // SetRowLimit(500) gives " ROWS 1 TO 500"; 0 or less turns the limit off and empties the
    // clause.
    m_rowLimit = n < 1 ? 0 : n;
    m_rowsClause = n < 1 ? QString() : QStringLiteral(" ROWS 1 TO ") + QString::number(n);
}

// Cells ------------------------------------------------------------------------------

void TViewData::InitRecord(fb::DataSet&) {}
// By default every field's value is computed.
bool TViewData::NeedsValue(const QString&) { return true; }

void TViewData::AfterColumnsLoaded() {
    if (OnColumnsLoaded)
        OnColumnsLoaded();
}

// -1 means the row has no colour of its own.
int TViewData::GetRowColor(TViewNode*, int) { return -1; }

int TViewData::GetColumnColor(TViewNode*, int column) {
    // The option's foreground colour; -1 for a column outside the options.
    return column >= 0 && column < m_columns->Count() ? m_columns->GetItem(column)->FgColor : -1;
}

void TViewData::PrepareRecord(fb::DataSet& ds) {
    // The city tag is set on the dataset before each record is read.
    if (TDM* dm = TDM::instance())
        dm->SetDataSetCityTag(ds);
    InitRecord(ds);
    // A re-read record comes from the list's own dataset, so one layout serves every row.
    if (!m_cellFieldsValid || m_cellFields.size() != size_t(m_columns->Count())) {
        m_cellFields.clear();
        for (int i = 0; i < m_columns->Count(); ++i) {
            const TViewFieldOption& o = *m_columns->GetItem(i);
            // Each column gets a pair of indices, its field and its raw field, with -1 for a field
            // the dataset lacks.
            m_cellFields.emplace_back(ds.fieldIndex(o.FieldName), o.RawField.isEmpty() ? -1 : ds.fieldIndex(o.RawField));
        }
        m_cellFieldsValid = true;
    }
}

void TViewData::ComputeCells(fb::DataSet& ds, TViewFieldValues& values) {
    PrepareRecord(ds);
    values.Cells.clear();
    values.Cells.reserve(size_t(m_columns->Count()));
    for (int i = 0; i < m_columns->Count(); ++i) {
        TViewFieldValue cell;
        ComputeCell(ds, i, cell);
        values.Cells.push_back(std::move(cell));
    }
}

void TViewData::ComputeCell(fb::DataSet& ds, int i, TViewFieldValue& cell) {
    // The cell is read from the dataset's current row, so callers position it first.
    const int rec = ds.recNo();
    const TViewFieldOption& o = *m_columns->GetItem(i);
    const bool needed = NeedsValue(o.FieldName);
    const auto [f, raw] = m_cellFields[size_t(i)];
    if (o.ValueKind == 6) {
        // The number comes from the raw field, and the picture is read only when needed; with no
        // picture and a number of 1, a placeholder is used. The space keeps the cell's text from
        // being empty.
        cell.Number = raw >= 0 ? double(ds.field(rec, raw).asInt64()) : 0;
        if (needed && f >= 0)
            cell.Picture = PictureFromBytes(ds.field(rec, f).asBytes());
        if (cell.Picture.isNull() && cell.Number == 1)
            AssignPlaceholderPicture(cell.Picture, m_dataClass, PhotoKindByImageName(o.FieldName));
        cell.Text = QStringLiteral(" ");
        return;
    }
    // Hidden columns are always computed; a shown column whose value is not needed is left with
    // just the space set below.
    if (needed || !o.Shown) {
        if (f < 0) {
            // With no such field in the dataset, only OnGetCellText can supply the text.
            if (OnGetCellText)
                OnGetCellText(TDataSetFieldRow(ds), o.FieldName, cell.Text);
        } else {
            const fb::FieldValue v = ds.field(rec, f);
            const fb::FieldKind kind = v.info().kind;
            if (o.LookupId != 0) {
                // A lookup attribute outside rfID..rfEXTRA_5 falls back to rfNAME.
                const int attr = o.LookupAttribute >= rfID && o.LookupAttribute <= rfEXTRA_5 ? o.LookupAttribute : int(rfNAME);
                // A text field goes through GetValuesText and a numeric one through GetValueText
                // for its single id.
                if (v.info().isText())
                    cell.Text = References().GetValuesText(ds.tag(), o.LookupId, v.asString(), attr);
                else
                    cell.Text = References().GetValueText(ds.tag(), o.LookupId, v.asInt64(), attr);
            } else if (kind == fb::FieldKind::Boolean) {
                cell.Text = v.asBool() ? o.Caption : QString();
            } else if (v.info().isNumeric()) {
                // Null and zero numbers show as empty text; float kinds are trimmed to two
                // decimals.
                if (!v.isNull() && v.asDouble() != 0)
                    cell.Text = isFloatKind(kind) ? FloatToTextTrimmed(v.asDouble(), 2) : v.asString();
            } else if (isDateKind(kind) && !v.isNull()) {
                // As the field texts show a date column, without asking the row by name.
                const QDateTime dt = v.asDateTime();
                if (kind != fb::FieldKind::Time)
                    cell.Text = DateTimeColumnText(dt, kind == fb::FieldKind::Timestamp);
                else
                    cell.Text = v.asString();
                // The date's sort number is used only when no raw field gives one.
                if (raw < 0)
                    cell.Number = dateTimeNumber(kind, dt);
            } else {
                cell.Text = v.asString();
            }
            // The sort number comes from the raw field if there is one, otherwise 1/0 for booleans
            // or the numeric value.
            if (raw >= 0)
                cell.Number = ds.field(rec, raw).asDouble();
            else if (kind == fb::FieldKind::Boolean)
                cell.Number = v.asBool() ? 1 : 0;
            else if (v.info().isNumeric())
                cell.Number = v.asDouble();
        }
        if (f < 0 && raw >= 0)
            cell.Number = ds.field(rec, raw).asDouble();
        // The unit is added only to a non-empty text, separated by a space.
        if (!cell.Text.isEmpty() && !o.Unit.isEmpty())
            cell.Text += u' ' + o.Unit;
    }
    // A shown cell never keeps an empty text.
    if (o.Shown && cell.Text.isEmpty())
        cell.Text = QStringLiteral(" ");
}

const TViewFieldValue* TViewData::SortCell(TViewNode* node, int column) {
    // Computed rows and group rows answer from their stored cells.
    if (node->HasCells || node->Values.IsGroup)
        return GetNodeValues(node)->Cell(column);
    // Sorting asks for the key's cells alone: a row's other cells wait until it is shown.
    try {
        m_dataSet.setRecNo(node->Values.RecNo);
        // PrepareRecord runs only when the node changes, since comparisons ask one node for
        // several columns in a row.
        if (m_sortNode != node) {
            PrepareRecord(m_dataSet);
            m_sortNode = node;
        }
        m_sortCell = TViewFieldValue();
        ComputeCell(m_dataSet, column, m_sortCell);
        // The pointer stays good only until the next SortCell call reuses m_sortCell.
        return &m_sortCell;
    } catch (const std::exception&) {
        // Computed whole, the row's failure is logged once, as painting would log it.
        m_sortNode = nullptr;
        return GetNodeValues(node)->Cell(column);
    }
}

TViewFieldValues* TViewData::GetNodeValues(TViewNode* node) {
    if (!node)
        return nullptr;
    if (!node->HasCells && !node->Values.IsGroup) {
        // HasCells is set before computing, so a failing row is not retried on every paint and
        // keeps what was computed.
        node->HasCells = true;
        try {
            m_dataSet.setRecNo(node->Values.RecNo);
            ComputeCells(m_dataSet, node->Values);
        } catch (const std::exception& e) {
            // Painting asks again for every row: one entry per failing row is enough.
            WriteErrorLog(e);
        }
    }
    return &node->Values;
}

// Rows and readers -------------------------------------------------------------------

void TViewData::RecordRowsChanged() { m_recordsValid = false; }

int TViewData::RowCount() const {
    if (!m_recordsValid) {
        m_records.clear();
        // Record nodes are collected in model order without group rows; the const method fills a
        // cache kept for later calls.
        m_model->ForEachNode([this](TViewNode* node) {
            if (!node->Values.IsGroup)
                m_records.push_back(node);
        });
        m_recordsValid = true;
    }
    return int(m_records.size());
}

const TViewRow& TViewData::Row(int i) const {
    // An index outside 0..RowCount()-1 throws std::out_of_range.
    if (i < 0 || i >= RowCount())
        throw std::out_of_range("row index out of range");
    return m_records[size_t(i)]->Values;
}

int TViewData::IndexOfId(qint64 id) const {
    // A linear search over the record nodes in model order.
    for (int i = 0; i < RowCount(); ++i)
        if (m_records[size_t(i)]->Values.Id == id)
            return i;
    return -1;
}

TViewNode* TViewData::FindRecordNode(qint64 id) const {
    const int i = IndexOfId(id);
    return i < 0 ? nullptr : m_records[size_t(i)];
}

QString TViewData::CountText() const {
    QString text = QString::number(RowCount());
    // A filtered list shows the found mark; otherwise the limited mark shows only when the count
    // equals the limit: 500 rows under a limit of 500 are marked, 499 are not.
    if (m_filtered)
        text += QStringLiteral(" (найдено)");
    else if (m_rowLimited && RowCount() == m_rowLimit)
        text += QStringLiteral(" (ограничено)");
    return text;
}

void TViewData::UpdateCountLabel() {
    if (m_countLabel)
        m_countLabel->setText(CountText());
}

TViewNode* TViewData::FocusedNode() const {
    QTreeView* grid = Grid();
    return grid ? m_model->NodeAt(grid->currentIndex()) : nullptr;
}

TViewFieldValues* TViewData::GetFocusedValues() { return GetNodeValues(FocusedNode()); }

qint64 TViewData::GetFocusedId() const {
    const TViewNode* node = FocusedNode();
    return node ? node->Values.Id : 0;
}

std::unique_ptr<TIdList> TViewData::GetSelectedIds() const {
    auto ids = std::make_unique<TIdList>(true);
    QTreeView* grid = Grid();
    if (!grid || !grid->selectionModel())
        return ids;
    // By ranges: a long selection of whole rows would give an index for every cell.
    QSet<const TViewNode*> selected;
    // Every row of every range is taken, under that range's parent.
    for (const QItemSelectionRange& range : grid->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected.insert(m_model->NodeAt(m_model->index(row, 0, range.parent())));
    if (selected.isEmpty())
        return ids;
    // Ids are added in model order; group rows are skipped even when selected.
    m_model->ForEachNode([&](TViewNode* node) {
        if (!node->Values.IsGroup && selected.contains(node))
            ids->Add(node->Values.Id);
    });
    return ids;
}

const TViewFieldValue* TViewData::GetFocusedValue(const QString& fieldName) {
    TViewNode* node = FocusedNode();
    const int column = m_columns->IndexOf(fieldName);
    if (!node || column < 0)
        return nullptr;
    return GetNodeValues(node)->Cell(column);
}

void TViewData::FocusNode(TViewNode* node) {
    QTreeView* grid = Grid();
    if (!grid || !node)
        return;
    const QModelIndex index = m_model->IndexOf(node);
    // Makes the node current and selects its whole row, clearing the earlier selection.
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(index);
}

bool TViewData::RefreshRecord(qint64 id, bool focus) {
    m_failed = false;
    bool found = false;
    try {
        Prepare();
        SetParams(m_dataSet);
        const QString key = QStringLiteral("ID");
        // A known record is re-read in place, and one the list lacks is appended by its ID.
        if (TViewNode* node = FindRecordNode(id)) {
            const int recNo = node->Values.RecNo;
            if (m_dataSet.refreshRow(recNo, key, id)) {
                // Cleared so GetNodeValues recomputes every cell from the re-read row.
                node->HasCells = false;
                GetNodeValues(node);
                m_model->NodeChanged(node);
                if (focus)
                    FocusNode(node);
                found = true;
            } else {
                // The dataset dropped the record: the rows behind it move up by one.
                m_model->ForEachNode([recNo](TViewNode* n) {
                    // With record 4 removed, nodes at 5 and 6 become 4 and 5, matching the
                    // dataset.
                    if (!n->Values.IsGroup && n->Values.RecNo > recNo)
                        --n->Values.RecNo;
                });
                const auto& siblings = node->Parent->Children;
                // The neighbour is picked before removal, since removal changes the sibling
                // positions: the next sibling, else the previous one, else none.
                TViewNode* next = size_t(node->Pos + 1) < siblings.size() ? siblings[size_t(node->Pos + 1)].get()
                                  : node->Pos > 0                         ? siblings[size_t(node->Pos - 1)].get()
                                                                          : nullptr;
                m_model->RemoveNode(node);
                RecordRowsChanged();
                FocusNode(next);
            }
        } else {
            const int recNo = m_dataSet.appendByKey(key, id);
            if (recNo >= 0) {
                // A new record goes in as a top-level node.
                TViewNode* added = m_model->InsertTopNode({recNo, false, id});
                RecordRowsChanged();
                GetNodeValues(added);
                if (focus)
                    FocusNode(added);
                found = true;
            }
        }
        UpdateCountLabel();
    } catch (const std::exception& e) {
        m_failed = true;
        WriteErrorLog(e);
    }
    // False also when the record is gone or a step failed.
    return found;
}

void TViewData::FilterNodes(const QStringList& fieldNames, bool matchAll, const QStringList& patterns) {
    QList<QPair<int, QString>> pairs;
    // Names and patterns pair by position; the excess of the longer list is ignored.
    for (qsizetype i = 0; i < fieldNames.size() && i < patterns.size(); ++i)
        pairs.append({m_columns->IndexOf(fieldNames[i]), patterns[i]});
    QTreeView* grid = Grid();
    m_model->ForEachNode([&](TViewNode* node) {
        if (node->Values.IsGroup)
            return;
        bool visible = true;
        for (const auto& [column, pattern] : pairs) {
            if (pattern.isEmpty())
                continue;
            // Filtering computes the cells of every record row it checks.
            const TViewFieldValue* cell = GetNodeValues(node)->Cell(column);
            visible = cell && cell->Text.contains(pattern, Qt::CaseInsensitive);
            // The loop stops at the first deciding result. With matchAll a miss hides the row;
            // without it a hit shows it. Empty patterns leave the row visible.
            if (matchAll != visible)
                break;
        }
        node->Hidden = !visible;
        if (grid)
            grid->setRowHidden(node->Pos, m_model->IndexOf(node->Parent), node->Hidden);
    });
}

// Columns ----------------------------------------------------------------------------

void TViewData::SetUseStoredColumns(bool on) { m_columns->UseStored = on; }

void TViewData::EditColumns() {
    // When the settings dialog reports a change, a forced refresh reloads the columns.
    if (ShowViewFieldSettings(Owner(), m_dataClass, m_subClass))
        Refresh(m_subClass, true);
}

void TViewData::ColumnResized(int column) {
    // Cleared first so that only this save's failure is reported.
    m_columns->Failed = false;
    m_columns->SaveWidth(column);
    if (m_columns->Failed)
        ShowErrorMessage(Owner());
}

void TViewData::ColumnMoved(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= m_model->columnCount() || to >= m_model->columnCount())
        return;
    TViewNode* focused = FocusedNode();
    // Widths dragged but never stored go with their columns.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_columns->GetItem(c)->Width = qint16(m_model->ColumnWidth(c));
    m_columns->Failed = false;
    // MoveColumn takes positions counted from 1.
    m_columns->MoveColumn(from + 1, to + 1);
    // The column order changed, so the cached field indices no longer match.
    m_cellFieldsValid = false;
    const bool failed = m_columns->Failed;
    if (m_filter)
        m_filter->MoveSortColumn(from, to);
    // The sort column follows the move. For a move from 1 to 3, sort column 1 becomes 3, 2 becomes
    // 1 and 3 becomes 2.
    if (m_sortColumn == from)
        m_sortColumn = to;
    else if (from < to && m_sortColumn > from && m_sortColumn <= to)
        --m_sortColumn;
    else if (from > to && m_sortColumn >= to && m_sortColumn < from)
        ++m_sortColumn;
    m_columns->Apply(false, m_subClass);
    if (QTreeView* grid = Grid())
        grid->header()->setSortIndicator(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Focus returns to the node that had it before the move.
    FocusNode(focused);
    if (failed)
        ShowErrorMessage(Owner());
}

// Sorting ----------------------------------------------------------------------------

void TViewData::HeaderClick(int column) {
    if (column < 0)
        return;
    if (column < m_model->columnCount()) {
        // Clicking the current ascending column sorts descending; any other click sorts ascending,
        // so repeated clicks alternate.
        const bool descending = column == m_sortColumn && !m_sortDescending;
        if (!m_filter)
            m_filter = FilterManager().GetFilter(m_dataClass, m_subClass == 255 ? 1 : m_subClass);
        // The clicked field is added to the filter's sort list.
        m_filter->AddSort(m_model->Column(column)->FieldName, column, descending);
        m_sortColumn = column;
        m_sortDescending = descending;
        if (QTreeView* grid = Grid())
            grid->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        if (m_rowLimited)
            Refresh(m_subClass, true); // the sort list is no longer empty: every row is loaded
        else
            SortNow();
    }
    if (QTreeView* grid = Grid()) {
        grid->setFocus();
        // With no current row, the first top node gets focus, so keys work at once.
        if (!grid->currentIndex().isValid() && !m_model->TopNodes().empty())
            FocusNode(m_model->TopNodes().front().get());
    }
}

void TViewData::RestoreSort() {
    if (!m_filter || m_filter->IsSortEmpty())
        return;
    const TSortField* first = m_filter->GetSortField(0);
    const int column = ResolveSortColumn(*m_columns, *first);
    // A resolved column beyond the model's columns shows no sort indicator.
    m_sortColumn = column < m_model->columnCount() ? column : -1;
    m_sortDescending = first->Descending;
    if (QTreeView* grid = Grid())
        grid->header()->setSortIndicator(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    SortNow();
}

void TViewData::SortNow() {
    if (!m_filter || m_filter->IsSortEmpty())
        return;
    const TViewSortOrder order(*m_columns, m_filter->SortFields);
    // An empty order leaves the nodes as they are.
    if (order.IsEmpty())
        return;
    m_model->SortNodes([&](std::vector<TViewNode*>& nodes) {
        // Keys come from SortCell, which computes only the cells needed for the sort.
        order.Sort(nodes, [this](TViewNode* node, int column) { return SortCell(node, column); });
    });
    // The nodes were reordered, so the cached sort node is dropped and m_records is rebuilt on
    // next use.
    m_sortNode = nullptr;
    RecordRowsChanged();
}
