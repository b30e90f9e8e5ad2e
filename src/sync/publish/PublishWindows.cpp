/*
 * Qt models and dialogs for choosing which offers each publishing channel will carry.
 * TfmViewPublishManager loads the offers and channels through the providers on its first show.
 * TPublisherViewer shows the channels as a two-level tree: one synthetic header row per group
 * kind, with the channels under it and their counts. Enter or a double click opens
 * TfmViewObjectPublishMarks on a local mark list for the focused channel, and
 * TObjectPublishMarkViewer shows that list as a flat, sortable, filtered table whose first column
 * toggles a mark. Only an editor result of ResultChanged applies the marks back and recounts the
 * channel, and the manager saves all changed offers once when it closes.
 */
#include "sync/publish/PublishWindows.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/ReferenceStrings.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/ui/FormManager.h"
#include "firebird/Transaction.h"
#include "framework/choice/CheckedComboBox.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// --- The channels' tree -----------------------------------------------------------------

TPublisherViewer::TPublisherViewer(TPublisherList& publishers, QTreeView* tree)
    : QAbstractItemModel(tree), m_publishers(publishers), m_tree(tree) {
    // The model is parented to the tree, so the tree owns it and the two live and die together.
    tree->setModel(this);
}

TPublisherViewer::~TPublisherViewer() = default;

// Rebuilds the tree in two passes. First it creates one group per kind from GetGroupKinds, each
// headed by a synthetic TPublisher that carries only the kind and a caption. Then it appends each
// channel to the group of its GroupKind.
void TPublisherViewer::Fill() {
    beginResetModel();
    m_groups.clear();
    for (int group : m_publishers.GetGroupKinds()) {
        Group g;
        g.Header = std::make_unique<TPublisher>();
        g.Header->Kind = quint8(group);
        g.Header->Name = PublishGroupCaption(group);
        m_groups.push_back(std::move(g));
    }
    // Index into m_groups of the current channel's group. The search runs only when a channel's
    // kind differs from the previous channel's, so a run of channels of one kind shares a single
    // search.
    size_t at = 0;
    int lastGroup = -1;
    for (int i = 0; i < m_publishers.Count(); ++i) {
        TPublisher* p = m_publishers.GetItem(i);
        if (p->GroupKind() != lastGroup) {
            lastGroup = p->GroupKind();
            at = size_t(std::find_if(m_groups.begin(), m_groups.end(),
                                     [&](const Group& g) { return g.Header->Kind == lastGroup; }) -
                        m_groups.begin());
        }
        m_groups[at].Channels.push_back(p);
    }
    endResetModel();
    // Expanded after the reset, because the reset collapses every group.
    if (m_tree)
        m_tree->expandAll();
}

// Gives nullptr when there is no tree, no current row, or the current row is a group header, so
// editMarks does nothing on a header row.
TPublisher* TPublisherViewer::Focused() const {
    if (!m_tree)
        return nullptr;
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid() || current.internalId() == 0)
        return nullptr;
    return publisherAt(current);
}

// Refreshes only the count column of the channel rows, group by group. Group rows show no count,
// and empty groups are skipped because index(n - 1, ...) with n = 0 would be invalid.
void TPublisherViewer::CountsChanged() {
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const int n = int(m_groups[g].Channels.size());
        if (n > 0)
            emit dataChanged(index(0, 1, index(int(g), 0)), index(n - 1, 1, index(int(g), 0)));
    }
}

// A header row resolves to its synthetic TPublisher, so data() can show the group caption through
// the same path as a channel. A stale row makes at() throw std::out_of_range.
TPublisher* TPublisherViewer::publisherAt(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    // A channel row carries its group + 1; a group row 0.
    if (index.internalId() == 0)
        return m_groups.at(size_t(index.row())).Header.get();
    return m_groups.at(size_t(index.internalId() - 1)).Channels.at(size_t(index.row()));
}

// Encodes the tree in internalId. Example: channel row 2 of group 0 gets id 1, and parent() turns
// that id back into group row 0. Children exist only under column 0 of a group row.
QModelIndex TPublisherViewer::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= 2)
        return {};
    if (!parent.isValid())
        return row < int(m_groups.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.column() != 0)
        return {};
    const size_t g = size_t(parent.row());
    if (g >= m_groups.size() || row >= int(m_groups[g].Channels.size()))
        return {};
    return createIndex(row, column, quintptr(g + 1));
}

// A group row's id of 0 marks it as top level. A channel's id minus one is its group's row.
QModelIndex TPublisherViewer::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

// Only column 0 of a group row has children. Channel rows and the count cells of headers report
// none.
int TPublisherViewer::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return int(m_groups.at(size_t(parent.row())).Channels.size());
}

int TPublisherViewer::columnCount(const QModelIndex&) const {
    return 2;
}

// Column 0 shows the name for both row kinds. Column 1 shows the count only on channel rows,
// because a header's Count is never filled.
QVariant TPublisherViewer::data(const QModelIndex& index, int role) const {
    const TPublisher* p = publisherAt(index);
    if (!p)
        return {};
    if (role == Qt::DisplayRole) {
        if (index.column() == 0)
            return p->Name;
        return index.internalId() == 0 ? QString() : QString::number(p->Count);
    }
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

// The count column's caption is centred like its cells.
QVariant TPublisherViewer::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("Издание") : QStringLiteral("К публикации");
    if (role == Qt::TextAlignmentRole && section == 1)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

// --- The mark editor's grid -------------------------------------------------------------

namespace {
// Short alignment names for the column table below.
constexpr Qt::Alignment L = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment C = Qt::AlignCenter;
constexpr Qt::Alignment R = Qt::AlignRight | Qt::AlignVCenter;
// The data-class list shared by the price and rent columns, in the same "|n|" form that
// ColumnShown searches.
constexpr const char* kPriced = "|3|5|7|9|";
} // namespace

// Per column, in order: caption, tooltip, width in unscaled pixels (0 keeps the header's default),
// alignment, data classes ("" means all), operation type (0 means any) and channel kind (0 means
// any). The order must match the cases in CellText.
const TPublishMarkColumn TObjectPublishMarkViewer::Columns[ColumnCount] = {
    {u"Публиковать", nullptr, 40, C, "", 0, 0},
    {u"Код", nullptr, 40, C, "", 0, 0},
    {u"Создан", u"Дата создания", 70, L, "", 0, 0},
    {u"Отредактирован", u"Дата редактирования", 70, L, "", 0, 0},
    {u"Трансляция", u"Дата трансляции", 70, L, "", 0, 2},
    {u"Назначение", nullptr, 80, L, "|1|", 0, 0},
    {u"Город, населенный пункт", nullptr, 80, L, "", 0, 0},
    {u"Район", nullptr, 100, L, "", 0, 0},
    {u"Адрес", nullptr, 160, L, "", 0, 0},
    {u"Комнаты", u"Количество комнат", 40, C, "|3|5|", 0, 0},
    {u"Этаж", u"Этаж/этажность", 40, C, "|3|", 0, 0},
    {u"Площадь", nullptr, 60, R, "|1|5|", 0, 0},
    {u"Участок", u"Площадь участка", 0, R, "|1|5|9|", 0, 0},
    {u"Размер", nullptr, 70, R, "|7|", 0, 0},
    {u"Цена", nullptr, 80, R, kPriced, 1, 0},
    {u"Арендная ставка", nullptr, 80, R, kPriced, 2, 0},
    {u"Агент", nullptr, 90, L, "", 0, 0},
    {u"Договор", nullptr, 60, L, "", 0, 0},
};

// A column is shown only when all three restrictions pass. Each number is wrapped in pipes before
// the search, so that a number never matches inside a longer one. Example: dataClass 5 against
// "|3|5|" finds "|5|" and the column shows, while dataClass 1 does not.
bool TObjectPublishMarkViewer::ColumnShown(int column, int dataClass, int operationType, int channelKind) {
    const TPublishMarkColumn& c = Columns[column];
    if (*c.DataClasses &&
        !QString::fromLatin1(c.DataClasses).contains(u'|' + QString::number(dataClass) + u'|'))
        return false;
    if (c.OperationType != 0 && c.OperationType != operationType)
        return false;
    return c.ChannelKind == 0 || c.ChannelKind == channelKind;
}

TObjectPublishMarkViewer::TObjectPublishMarkViewer(TObjectPublishMarkList& marks, QTreeView* tree)
    : QAbstractItemModel(tree), m_marks(marks), m_tree(tree) {
    tree->setModel(this);
    tree->installEventFilter(this);
}

// Stores the filter on the list first, so that PassesFilter and the list's recounts use the same
// values. markedMode 1 keeps rows whose InitialMark is set and 2 keeps rows without it. The test
// is on InitialMark, so a mark toggled in this view does not make its row leave the view before
// the next refill.
void TObjectPublishMarkViewer::Fill(int dataClass, int operationType, int markedMode, int agentId) {
    m_marks.FilterDataClass = quint8(dataClass);
    m_marks.FilterOperationType = quint8(operationType);
    m_marks.FilterAgentId = agentId;
    beginResetModel();
    m_rows.clear();
    // Columns with no restriction are never hidden or shown here, so only the restricted ones
    // follow the filter.
    if (m_tree)
        for (int c = 0; c < ColumnCount; ++c) {
            const bool always =
                !*Columns[c].DataClasses && Columns[c].OperationType == 0 && Columns[c].ChannelKind == 0;
            if (!always)
                m_tree->setColumnHidden(c, !ColumnShown(c, dataClass, operationType, m_marks.Kind));
        }
    for (int i = 0; i < m_marks.Count(); ++i) {
        TObjectPublishMark* m = m_marks.GetItem(i);
        if (!m_marks.PassesFilter(*m))
            continue;
        if ((markedMode == 1 && !m->InitialMark) || (markedMode == 2 && m->InitialMark))
            continue;
        m_rows.push_back(m);
    }
    // Reapplies the last header sort to the new rows before the view sees them.
    sortRows();
    endResetModel();
    fitColumns();
    m_marks.RecountVisible();
}

// Widens each visible column to the largest of its current width, its caption hint and its texts.
// Example: section 80, hint 60 and a longest text of 95 including the margin give 95.
void TObjectPublishMarkViewer::fitColumns() {
    if (!m_tree)
        return;
    // The widths of the table are where a column starts; it grows to its caption and the
    // texts on screen, and is never narrowed under what the user made it.
    QHeaderView* header = m_tree->header();
    const QFontMetrics fm(m_tree->font());
    // Padding for the focus frame on both sides plus a few pixels, so that measured text is not
    // clipped.
    const int margin =
        2 * (m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 1) + 4;
    for (int c = 0; c < ColumnCount; ++c) {
        if (m_tree->isColumnHidden(c))
            continue;
        int content = 0;
        // Column 0 draws a check box rather than its "+"/"-" text, so it is sized by the header
        // alone. Only the first 200 rows are measured, which bounds the cost on large lists.
        if (c > 0)
            for (int r = 0; r < std::min(int(m_rows.size()), 200); ++r)
                content = std::max(content, fm.horizontalAdvance(CellText(r, c)) + margin);
        const int width = std::max({header->sectionSize(c), header->sectionSizeHint(c), content});
        if (width != header->sectionSize(c))
            header->resizeSection(c, width);
    }
}

// State 1 marks and 2 unmarks every row currently shown; other values do nothing. Rows hidden by
// the filter keep their marks. Both the list's totals and its visible counts are recounted
// afterwards.
void TObjectPublishMarkViewer::SetAllMarks(int state) {
    if (state != 1 && state != 2)
        return;
    for (TObjectPublishMark* m : m_rows)
        m->CurrentMark = state == 1;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
    m_marks.RecountMarked();
    m_marks.RecountVisible();
}

// Returns 1 when every shown row is marked, 2 when none is, and 3 for a mix. An empty table counts
// as none. Example: 3 rows with 1 marked give 3.
int TObjectPublishMarkViewer::CheckState() const {
    int marked = 0;
    for (const TObjectPublishMark* m : m_rows)
        if (m->CurrentMark)
            ++marked;
    if (marked == 0)
        return 2;
    return marked == int(m_rows.size()) ? 1 : 3;
}

// row is a position in the shown rows, not in the list. Out of range, at() throws.
void TObjectPublishMarkViewer::Toggle(int row) {
    TObjectPublishMark* m = m_rows.at(size_t(row));
    m->CurrentMark = !m->CurrentMark;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    m_marks.MarkToggled(*m);
}

// One source of text for display, width fitting, sorting and type search, so that all four agree
// on what a cell holds.
QString TObjectPublishMarkViewer::CellText(int row, int column) const {
    const TObjectPublishMark& m = *m_rows.at(size_t(row));
    const TObjectPublish& o = *m.Object;
    switch (column) {
    case 0:
        return m.CurrentMark ? QStringLiteral("+") : QStringLiteral("-");
    case 1:
        return o.Code;
    case 2:
        return DateTimeColumnText(o.Created, true);
    case 3:
        return DateTimeColumnText(o.Edited, true);
    case 4: {
        // A site operation of 3 prefixes the date with a word. Without a valid site date, the cell
        // holds at most that word.
        QString text = m.SiteOperation == 3 ? QStringLiteral("снят ") : QString();
        if (m.SiteDate.isValid())
            text += DateTimeColumnText(m.SiteDate, true);
        return text;
    }
    case 5:
        return o.Purpose;
    case 6:
        return o.Location;
    case 7:
        return o.District;
    case 8:
        return o.Address;
    case 9:
        // A room count of 0 shows as an empty cell.
        return o.Rooms == 0 ? QString() : QString::number(o.Rooms);
    case 10:
        return o.Floor;
    case 11:
        return o.Area;
    case 12:
        return o.LandArea;
    case 13:
        return o.Size;
    case 14:
        return o.Price;
    case 15:
        return o.Rent;
    case 16:
        return o.AgentName;
    case 17:
        return o.Agreement;
    default:
        return {};
    }
}

// A flat table: only top-level rows exist, and the internal id is unused.
QModelIndex TObjectPublishMarkViewer::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= int(m_rows.size()) || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex TObjectPublishMarkViewer::parent(const QModelIndex&) const {
    return {};
}

int TObjectPublishMarkViewer::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TObjectPublishMarkViewer::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Column 0 supplies only a check state. Its "+"/"-" text from CellText serves sorting and type
// search alone.
QVariant TObjectPublishMarkViewer::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return m_rows.at(size_t(index.row()))->CurrentMark ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Columns[index.column()].Align);
    return {};
}

QVariant TObjectPublishMarkViewer::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    const TPublishMarkColumn& c = Columns[section];
    if (role == Qt::DisplayRole)
        return QString::fromUtf16(c.Caption);
    if (role == Qt::ToolTipRole && c.Hint)
        return QString::fromUtf16(c.Hint);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.Align);
    return {};
}

// ItemNeverHasChildren spares the view from asking for child rows of any item.
Qt::ItemFlags TObjectPublishMarkViewer::flags(const QModelIndex& index) const {
    // The mark is toggled by the window's click, not by the view, so that one click is one
    // toggle.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

// Called by the view on a header click. It records the mark behind every persistent index (current
// row, selection) before sorting, and after sorting points each index at that mark's new row, so
// the selection stays on the same offer.
void TObjectPublishMarkViewer::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<TObjectPublishMark*> rowsOf;
    for (const QModelIndex& i : before)
        rowsOf.push_back(m_rows.at(size_t(i.row())));
    m_sortColumn = column;
    m_sortOrder = order;
    sortRows();
    QModelIndexList after;
    for (size_t k = 0; k < rowsOf.size(); ++k) {
        const int row = int(std::find(m_rows.begin(), m_rows.end(), rowsOf[k]) - m_rows.begin());
        after << index(row, before[int(k)].column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Does nothing until a sort column is chosen. Fill also calls it, which keeps the order across
// refills. Date columns compare their times, and the others compare collation keys of their cell
// text, case-insensitively. No numeric mode is set, so "1000" sorts before "200".
void TObjectPublishMarkViewer::sortRows() {
    if (m_sortColumn < 0 || m_rows.size() < 2)
        return;
    const int column = m_sortColumn;
    auto dateOf = [column](const TObjectPublishMark* m) {
        return column == 2 ? m->Object->Created : column == 3 ? m->Object->Edited : m->SiteDate;
    };
    std::vector<std::pair<TObjectPublishMark*, QCollatorSortKey>> keyed;
    if (column == 2 || column == 3 || column == 4) {
        std::stable_sort(
            m_rows.begin(), m_rows.end(), [&](const TObjectPublishMark* a, const TObjectPublishMark* b) {
                // An invalid date (none) sorts first, as a zero date would.
                const QDateTime da = dateOf(a), db = dateOf(b);
                // The smallest qint64 puts every missing date ahead of any real one.
                const qint64 ka = da.isValid() ? da.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
                const qint64 kb = db.isValid() ? db.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
                return ka < kb;
            });
    } else {
        // The default collator uses the current locale's rules for the Cyrillic and Latin texts.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QCollatorSortKey, TObjectPublishMark*>> keys;
        keys.reserve(m_rows.size());
        for (int r = 0; r < int(m_rows.size()); ++r)
            keys.emplace_back(collator.sortKey(CellText(r, column)), m_rows[size_t(r)]);
        // The sort is stable, so equal texts keep their previous relative order.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        for (size_t r = 0; r < keys.size(); ++r)
            m_rows[r] = keys[r].second;
    }
    // Descending order is the ascending result reversed, so ties come out reversed as well.
    if (m_sortOrder == Qt::DescendingOrder)
        std::reverse(m_rows.begin(), m_rows.end());
}

// Finds the first shown row whose cell in the sort column agrees with the typed text over the
// shorter of the two lengths. Example: typed "ab" matches a cell "a", since only one character is
// compared. Without a sort column, or with empty text, it returns -1.
int TObjectPublishMarkViewer::FindRow(const QString& text) const {
    if (m_sortColumn < 0 || text.isEmpty())
        return -1;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        QString cell = CellText(r, m_sortColumn);
        if (cell.isEmpty())
            cell = QStringLiteral(" ");
        const int n = int(std::min(cell.size(), text.size()));
        if (QStringView(cell).left(n).compare(QStringView(text).left(n), Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

// The timer restarts on every key, so keys less than 2000 ms apart build one search text, and a
// longer pause starts a new one. The current column is kept when the found row becomes current.
void TObjectPublishMarkViewer::TypeSearch(const QString& text) {
    if (!m_searchTimer.isValid() || m_searchTimer.elapsed() > 2000)
        m_searchText.clear();
    m_searchTimer.start();
    m_searchText += text;
    const int row = FindRow(m_searchText);
    if (row >= 0 && m_tree)
        m_tree->setCurrentIndex(index(row, std::max(0, m_tree->currentIndex().column())));
}

bool TObjectPublishMarkViewer::eventFilter(QObject* watched, QEvent* event) {
    // The type first: a tree being destroyed still sends events but is no tree any more.
    if (event->type() == QEvent::KeyPress && watched == m_tree) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shift is allowed so that capitals and shifted characters still search. Ctrl and Alt
        // combinations stay with the view as shortcuts.
        if (!text.isEmpty() && text.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            TypeSearch(text);
            return true; // the view's own search would look in the first column
        }
    }
    return QAbstractItemModel::eventFilter(watched, event);
}

// --- The mark editor --------------------------------------------------------------------

namespace {

// "Все": a click on the greyed box ticks it; otherwise it alternates.
class TAllMarksBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // The greyed state is therefore never reached by a click. Only updateCounters sets it.
    void nextCheckState() override {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

// The style draws a row's tick box as tall as a check box without a caption, which can be
// taller than a line of text: the mark's cell asks for that height so that the box is not cut.
class TMarkCellDelegate : public QStyledItemDelegate {
public:
    // The height is measured once, from a default check box with no caption, when the delegate is
    // made.
    explicit TMarkCellDelegate(QObject* parent)
        : QStyledItemDelegate(parent), m_boxHeight(QCheckBox().sizeHint().height()) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), m_boxHeight));
        return size;
    }

private:
    int m_boxHeight;
};

// Starts at "0" until the first updateCounters.
QLabel* counterLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Only the button group makes these buttons exclusive. On its own, each one toggles freely.
QToolButton* toggleButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// Builds the filter bar, the grid and the counters. The first refill waits for the first show, so
// the window fills only once it has its widgets and sizes.
TfmViewObjectPublishMarks::TfmViewObjectPublishMarks(QWidget* owner, const TPublisher& channel,
                                                     TObjectPublishMarkList& marks)
    : TParentedForm(owner), m_channel(channel), m_marks(marks) {
    setObjectName(QStringLiteral("fmViewObjectPublishMarks"));
    setWindowTitle(QStringLiteral("Объекты к публикации в '") + channel.Name + u'\'');
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    cbEstate = new QComboBox(this);
    cbEstate->setObjectName(QStringLiteral("cbEstate"));
    cbActiveType = new QComboBox(this);
    cbActiveType->setObjectName(QStringLiteral("cbActiveType"));
    cbAgent = new QComboBox(this);
    cbAgent->setObjectName(QStringLiteral("cbAgent"));
    btAll = toggleButton(this, "btAll", QStringLiteral("Все объекты"));
    btMarked = toggleButton(this, "btMarked", QStringLiteral("Отмеченные"));
    btNotMarked = toggleButton(this, "btNotMarked", QStringLiteral("Неотмеченные"));
    m_toggles = new QButtonGroup(this);
    m_toggles->setExclusive(true);
    // An exclusive group keeps exactly one mode pressed. btAll starts pressed, which is mode 0
    // (all rows).
    for (QToolButton* b : {btAll, btMarked, btNotMarked})
        m_toggles->addButton(b);
    btAll->setChecked(true);

    auto* top = new QHBoxLayout;
    auto addCombo = [&](const QString& caption, QComboBox* box) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(box);
        top->addWidget(l);
        top->addWidget(box, 1);
    };
    addCombo(QStringLiteral("Тип недвижимости:"), cbEstate);
    addCombo(QStringLiteral("Тип предложения:"), cbActiveType);
    addCombo(QStringLiteral("Агент:"), cbAgent);
    top->addSpacing(ScaleValue(8));
    for (QToolButton* b : {btAll, btMarked, btNotMarked})
        top->addWidget(b);

    ckIsFilteredRowsMarked = new TAllMarksBox(QStringLiteral("Все"), this);
    ckIsFilteredRowsMarked->setObjectName(QStringLiteral("ckIsFilteredRowsMarked"));
    ckIsFilteredRowsMarked->setTristate(true);

    gdObjectPublishMarks = new QTreeView(this);
    gdObjectPublishMarks->setObjectName(QStringLiteral("gdObjectPublishMarks"));
    gdObjectPublishMarks->setRootIsDecorated(false);
    gdObjectPublishMarks->setUniformRowHeights(true);
    gdObjectPublishMarks->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdObjectPublishMarks->setSelectionMode(QAbstractItemView::SingleSelection);
    gdObjectPublishMarks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No sort column until the user clicks a header.
    gdObjectPublishMarks->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting makes the view call sort() with the indicator's section. sort() rejects -1
    // by its range check, so the rows keep list order.
    gdObjectPublishMarks->setSortingEnabled(true);
    m_viewer = new TObjectPublishMarkViewer(marks, gdObjectPublishMarks);
    // Widths are set after the model is attached, because the header has sections only for the
    // model's columns.
    for (int c = 0; c < TObjectPublishMarkViewer::ColumnCount; ++c)
        if (TObjectPublishMarkViewer::Columns[c].Width > 0)
            gdObjectPublishMarks->header()->resizeSection(
                c, ScaleValue(TObjectPublishMarkViewer::Columns[c].Width));
    gdObjectPublishMarks->header()->setMinimumSectionSize(ScaleValue(24));
    // The delegate is parented to the tree and applies to the mark column only.
    gdObjectPublishMarks->setItemDelegateForColumn(0, new TMarkCellDelegate(gdObjectPublishMarks));
    // The counters and the "all" box are refreshed whenever the viewer reports a change to the
    // list.
    m_viewer->SetOnChange([this](TObjectPublishMarkList&) { updateCounters(); });

    laMarked = counterLabel(this, "laMarked");
    laUnmarked = counterLabel(this, "laUnmarked");
    laAllMarked = counterLabel(this, "laAllMarked");
    laAllUnmarked = counterLabel(this, "laAllUnmarked");
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Отмечено:"), this));
    bottom->addWidget(laMarked);
    bottom->addSpacing(ScaleValue(8));
    bottom->addWidget(new QLabel(QStringLiteral("Неотмечено:"), this));
    bottom->addWidget(laUnmarked);
    bottom->addSpacing(ScaleValue(24));
    bottom->addWidget(new QLabel(QStringLiteral("Всего:"), this));
    bottom->addWidget(new QLabel(QStringLiteral("Отмечено:"), this));
    bottom->addWidget(laAllMarked);
    bottom->addSpacing(ScaleValue(8));
    bottom->addWidget(new QLabel(QStringLiteral("Неотмечено:"), this));
    bottom->addWidget(laAllUnmarked);
    bottom->addStretch(1);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ckIsFilteredRowsMarked);
    layout->addWidget(gdObjectPublishMarks, 1);
    layout->addLayout(bottom);

    // The kinds of offer the channel takes.
    TStringListTarget kinds;
    TIdList kindIds;
    // m_estateIds is kept parallel to the combo's items. A kind is added only when its id appears
    // as "|id|" in the channel's DataClasses, so the combo lists just the kinds this channel
    // takes.
    TReferenceStrings::FillEstateKinds(kinds, &kindIds, 0, 0);
    for (int i = 0; i < kinds.Count(); ++i) {
        const qint64 dc = kindIds.GetId(i);
        if (channel.DataClasses.contains(u'|' + QString::number(dc) + u'|')) {
            cbEstate->addItem(kinds.Item(i));
            m_estateIds.Add(dc);
        }
    }
    if (cbEstate->count() > 0)
        cbEstate->setCurrentIndex(std::max(0, m_estateIds.IndexOf(DC_FLAT)));
    TComboBoxStrings activeTypes(cbActiveType);
    // m_activeTypeIds and m_agentIds are filled in the same order as their combos, and refill
    // reads them by combo index.
    TReferenceStrings::FillSaleRent(activeTypes, &m_activeTypeIds, 0, 0);
    cbActiveType->setCurrentIndex(0);
    TComboBoxStrings agents(cbAgent);
    TReferenceStrings::FillAgents(agents, &m_agentIds, 0, 0);
    cbAgent->setCurrentIndex(0);

    // Connected only after the combos are filled and set, so that filling them triggers no refill
    // before the first show.
    for (QComboBox* box : {cbEstate, cbActiveType, cbAgent})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { refill(); });
    connect(m_toggles, &QButtonGroup::buttonClicked, this, [this] { refill(); });
    connect(ckIsFilteredRowsMarked, &QCheckBox::clicked, this, [this] { allClicked(); });
    // A click on column 0 toggles exactly once, because the flags give the view no check handling
    // of its own.
    connect(gdObjectPublishMarks, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && i.column() == 0)
            m_viewer->Toggle(i.row());
    });
    // Opens the offer's edit form and leaves the marks and the dialog's result untouched.
    connect(gdObjectPublishMarks, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid())
            return;
        const TObjectPublish& o = *m_viewer->RowMark(i.row())->Object;
        if (TFormManager* fm = TFormManager::instance())
            fm->OpenEditForm(this, o.DataClass, o.Id, false);
    });
    // Focuses the grid and gives it a current row after a header click, so that typed text goes
    // straight into type search on the new sort column.
    connect(gdObjectPublishMarks->header(), &QHeaderView::sectionClicked, this, [this] {
        gdObjectPublishMarks->setFocus();
        if (!gdObjectPublishMarks->currentIndex().isValid() && m_viewer->rowCount() > 0)
            gdObjectPublishMarks->setCurrentIndex(m_viewer->index(0, 0));
    });
    // OK reports ResultChanged only when the list has changes, so the manager applies nothing
    // after an OK with no edits.
    connect(btOk, &QPushButton::clicked, this, [this] {
        m_askOnClose = false;
        done(m_marks.HasChanges() ? ResultChanged : ResultNone);
    });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(ResultNone); });

    resize(ScaleValue(961), ScaleValue(569));
    updateCounters();
}

// Filled on the first show only. Later shows keep the current rows and filters.
void TfmViewObjectPublishMarks::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        refill();
    }
}

// With no estate kind for this channel nothing is filled, and the table stays empty. A missing
// offer type selection falls back to the first id, and a missing agent selection to 0.
void TfmViewObjectPublishMarks::refill() {
    if (cbEstate->count() == 0 || cbEstate->currentIndex() < 0)
        return;
    const int mode = btMarked->isChecked() ? 1 : btNotMarked->isChecked() ? 2 : 0;
    const int agent = cbAgent->currentIndex() < 0 ? 0 : int(m_agentIds.GetId(cbAgent->currentIndex()));
    m_viewer->Fill(int(m_estateIds.GetId(cbEstate->currentIndex())),
                   int(m_activeTypeIds.GetId(std::max(0, cbActiveType->currentIndex()))), mode, agent);
}

// The signals are blocked so that setting the "all" box from the rows' state does not reach any
// handler connected to it. State 3 shows the box greyed.
void TfmViewObjectPublishMarks::updateCounters() {
    laMarked->setText(QString::number(m_viewer->VisibleMarked()));
    laUnmarked->setText(QString::number(m_viewer->VisibleUnmarked()));
    laAllMarked->setText(QString::number(m_viewer->MarkedTotal()));
    laAllUnmarked->setText(QString::number(m_viewer->UnmarkedTotal()));
    const int state = m_viewer->CheckState();
    const QSignalBlocker block(ckIsFilteredRowsMarked);
    ckIsFilteredRowsMarked->setCheckState(state == 1   ? Qt::Checked
                                          : state == 2 ? Qt::Unchecked
                                                       : Qt::PartiallyChecked);
}

// A click on the greyed box therefore marks every shown row.
void TfmViewObjectPublishMarks::allClicked() {
    // The box has already moved on: greyed became ticked, ticked unticked, unticked ticked.
    m_viewer->SetAllMarks(ckIsFilteredRowsMarked->checkState() == Qt::Checked ? 1 : 2);
}

// Yes closes with ResultChanged, so the manager applies the marks. No closes with ResultDiscard.
// Cancel returns false and leaves the window open. QDialog::done is called directly, because this
// class's own done would ask again.
bool TfmViewObjectPublishMarks::askToClose() {
    const auto answer = ShowSystemMessageBox(this, QStringLiteral("Сохранить сделанные изменения?"),
                                             QStringLiteral("Сохранить?"), MsgIcon::Question,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        QDialog::done(ResultChanged);
    else if (answer == QMessageBox::No)
        QDialog::done(ResultDiscard);
    else
        return false;
    return true;
}

// ResultNone and ResultChanged pass straight through. Any other result, such as the reject from
// Escape, asks first when marks changed and otherwise closes as ResultDiscard.
void TfmViewObjectPublishMarks::done(int result) {
    if (result == ResultNone || result == ResultChanged) {
        QDialog::done(result);
        return;
    }
    // Closed another way (the window's cross, Escape).
    if (m_askOnClose && m_marks.HasChanges()) {
        askToClose();
        return;
    }
    QDialog::done(ResultDiscard);
}

// --- The publish manager ----------------------------------------------------------------

TfmViewPublishManager::TfmViewPublishManager(QWidget* owner) : TParentedForm(owner) {
    setObjectName(QStringLiteral("fmViewPublishManager"));
    setWindowTitle(QStringLiteral("Контроль публикации в издания"));
    // Without a data module there is no transaction and no providers, and LoadData and saveOnClose
    // then return at once.
    TDM* dm = TDM::instance();
    if (dm)
        Transaction = std::make_unique<fb::Transaction>(dm->Database);

    gdPublishers = new QTreeView(this);
    gdPublishers->setObjectName(QStringLiteral("gdPublishers"));
    gdPublishers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gdPublishers->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    gdPublishers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdPublishers->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdPublishers->setUniformRowHeights(true);
    // The filter turns Enter on the tree into the edit action.
    gdPublishers->installEventFilter(this);
    m_viewer = new TPublisherViewer(m_publishers, gdPublishers);
    gdPublishers->header()->setStretchLastSection(false);
    // Only the name column stretches, so the count column keeps its width and no horizontal scroll
    // is needed.
    gdPublishers->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    gdPublishers->header()->resizeSection(0, ScaleValue(313));
    gdPublishers->header()->resizeSection(1, ScaleValue(100));
    gdPublishers->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    acEditMarks = new QAction(QStringLiteral("Контроль публикации объектов"), this);
    acEditMarks->setObjectName(QStringLiteral("acEditMarks"));
    addAction(acEditMarks);
    connect(acEditMarks, &QAction::triggered, this, [this] { editMarks(); });
    // A double click and Enter both run the same action as its menu entry.
    connect(gdPublishers, &QTreeView::doubleClicked, acEditMarks, &QAction::trigger);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gdPublishers);
    resize(ScaleValue(433), ScaleValue(545));

    // Both providers share m_objects and the one transaction. The publisher provider is given the
    // objects, which is why they are loaded first.
    if (Transaction) {
        m_objectProvider = std::make_unique<TObjectPublishProvider>(m_objects, *Transaction);
        m_publisherProvider = std::make_unique<TPublisherProvider>(m_publishers, m_objects, *Transaction);
    }
}

// The tree is destroyed later with the form's children. Removing the filter stops it from passing
// its last events to a form that is already being torn down.
TfmViewPublishManager::~TfmViewPublishManager() {
    if (gdPublishers)
        gdPublishers->removeEventFilter(this);
}

// Objects are loaded before the channels, whose provider is given the loaded objects for its
// counts. The tree is filled last.
void TfmViewPublishManager::LoadData() {
    if (!m_objectProvider)
        return;
    m_objectProvider->Load();
    m_publisherProvider->Load();
    m_viewer->Fill();
    m_loaded = true;
}

// m_loaded is set before loading, so a load that throws is not retried on a later show. The error
// is logged and shown, and the window stays open with whatever was filled.
void TfmViewPublishManager::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    try {
        LoadData();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

// Acts on the key release, and consumes it so the tree does not handle that Enter too.
bool TfmViewPublishManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gdPublishers && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            acEditMarks->trigger();
            return true;
        }
    }
    return TParentedForm::eventFilter(watched, event);
}

// Edits a local copy of the focused channel's marks. When RunMarkEditor is set, it replaces the
// dialog. Only ResultChanged copies the marks into m_objects, recounts that one channel and
// refreshes the count cells; any other result discards the copy.
void TfmViewPublishManager::editMarks() {
    TPublisher* channel = m_viewer->Focused();
    if (!channel)
        return;
    TObjectPublishMarkList marks;
    m_objects.FillMarks(marks, *channel);
    int result = 0;
    if (RunMarkEditor) {
        result = RunMarkEditor(this, *channel, marks);
    } else {
        TfmViewObjectPublishMarks editor(this, *channel, marks);
        result = editor.exec();
    }
    if (result != TfmViewObjectPublishMarks::ResultChanged)
        return;
    m_objects.ApplyMarks(marks, channel->Kind, channel->Id);
    if (m_publisherProvider)
        m_publisherProvider->Recount(channel->Kind, channel->Id);
    m_viewer->CountsChanged();
}

// Saves only when some offer changed. A failure is logged and shown, not rethrown, so the window
// can still close.
void TfmViewPublishManager::saveOnClose() {
    if (!m_objects.HasChanges() || !m_objectProvider)
        return;
    try {
        m_objectProvider->Save();
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        ShowErrorMessage(this);
    }
}

void TfmViewPublishManager::done(int result) {
    // Saved once however the window closes; it closes even when the save failed.
    if (!m_closed) {
        m_closed = true;
        saveOnClose();
    }
    TParentedForm::done(result);
}

// Runs the manager modally, and its done() saves any changes before it returns.
void ShowPublishManager(QWidget* owner) {
    TfmViewPublishManager manager(owner);
    manager.exec();
}
