/*
 * Keeps one shared list of items, each with a chosen flag, and shows it through two filtered
 * views: the left side shows unchosen items that pass the search edit, the right side shows chosen
 * items. Every move goes through TDualListModel::SetChosen, whose dataChanged signal lets each
 * side's proxy re-run its filter. TDualListParam turns clicks, double clicks and keys into Select
 * or Unselect by id, sets Modified and raises OnChange. A refill keeps the chosen ids across a
 * reload of the items.
 */
#include "framework/choice/DualListParam.h"

#include "core/base/TextUtils.h"
#include "framework/choice/ChoiceIds.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QTreeView>

namespace {

// The rows one side shows; the view's keyboard search compares caption beginnings.
class SideModel : public QSortFilterProxyModel {
public:
    // shows gets a source-model row and decides whether this side lists it.
    explicit SideModel(std::function<bool(int)> shows) : m_shows(std::move(shows)) {}

    void refilter() { invalidateFilter(); }

    // Only a starts-with search on display text takes the custom path, which is the kind of search
    // a view runs while the user types; any other search goes to the base class.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override {
        if (role != Qt::DisplayRole || (flags & Qt::MatchTypeMask) != Qt::MatchStartsWith)
            return QSortFilterProxyModel::match(start, role, value, hits, flags);
        QModelIndexList found;
        const int rows = rowCount();
        const int from = start.isValid() ? start.row() : 0;
        // With MatchWrap the scan covers every row, starting at start and wrapping past the end;
        // without it, it stops at the last row. With 5 rows and start at row 3, wrapping visits 3,
        // 4, 0, 1, 2. With no rows the span is 0 and nothing is found.
        const int span = (flags & Qt::MatchWrap) ? rows : rows - from;
        const QString text = value.toString();
        // A negative hits means no limit on the number of matches.
        for (int i = 0; i < span && (hits < 0 || found.size() < hits); ++i) {
            const QModelIndex idx = index((from + i) % rows, 0);
            // IncrementalSearch compares only over the shorter text, so typing "jo" finds "John"
            // and "Joanna".
            if (TGridObject::IncrementalSearch(idx.data().toString(), text))
                found << idx;
        }
        return found;
    }

protected:
    // Filtering is by source row only; the parent is ignored because the model is a flat list.
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override { return m_shows(sourceRow); }

private:
    std::function<bool(int)> m_shows;
};

} // namespace

// --- TDualListModel -------------------------------------------------------------------------

int TDualListModel::rowCount(const QModelIndex& parent) const {
    // Child rows never exist: only the invisible root has rows.
    return parent.isValid() ? 0 : Count();
}

QVariant TDualListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item& item = m_items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip repeats the caption so that a caption cut off by a narrow list can still be
        // read.
        return item.rec.Caption;
    case IdRole:
        return item.rec.Id;
    case ChosenRole:
        return item.chosen;
    default:
        return {};
    }
}

void TDualListModel::AddItem(const QString& caption, qint64 id) {
    beginInsertRows({}, Count(), Count());
    // The lookup is written before the push, while Count() is still the new row's number. For an
    // id added twice the first row is kept: ids 7, 7 at rows 0 and 1 leave FindRow(7) at 0.
    m_rows.insert(id, m_rows.value(id, Count()));
    m_items.push_back({{id, caption}, false});
    endInsertRows();
}

void TDualListModel::SetChosen(int row, bool chosen) {
    // The range check lets callers pass FindRow's -1 for an unknown id. An unchanged flag emits
    // nothing, so no filter re-runs.
    if (row < 0 || row >= Count() || m_items[size_t(row)].chosen == chosen)
        return;
    m_items[size_t(row)].chosen = chosen;
    const QModelIndex idx = index(row);
    // Only ChosenRole is reported, the role both sides filter on.
    emit dataChanged(idx, idx, {ChosenRole});
}

void TDualListModel::Clear() {
    // A reset instead of a row removal, since the row-to-id lookup is cleared along with the
    // items.
    beginResetModel();
    m_items.clear();
    m_rows.clear();
    endResetModel();
}

// --- TGridObject ----------------------------------------------------------------------------

TGridObject::TGridObject(QAbstractItemView* view, TDualListModel& model, std::function<bool(int row)> shows)
    : m_view(view), m_proxy(std::make_unique<SideModel>(std::move(shows))) {
    // Both sides wrap the same source model, so a flag changed once moves the row from one view to
    // the other.
    m_proxy->setSourceModel(&model);
    view->setModel(m_proxy.get());
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (auto* list = qobject_cast<QListView*>(view))
        list->setUniformItemSizes(true);
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        tree->setUniformRowHeights(true);
        tree->setRootIsDecorated(false);
        tree->setHeaderHidden(true);
    }
}

TGridObject::~TGridObject() {
    // The proxy is freed with this object, so a view that outlives it must not keep pointing at
    // it. The check also leaves alone a model the view was given later. A destroyed view reads as
    // null through the guarded pointer.
    if (m_view && m_view->model() == m_proxy.get())
        m_view->setModel(nullptr);
}

int TGridObject::FocusedRow() const {
    if (!m_view)
        return -1;
    const QModelIndex current = m_view->currentIndex();
    // The view's index belongs to the proxy and is mapped back, because callers read the shared
    // model by source row.
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

bool TGridObject::Shows(int row) const {
    // A source row this side filters out maps to an invalid proxy index.
    return m_proxy->mapFromSource(m_proxy->sourceModel()->index(row, 0)).isValid();
}

void TGridObject::Refilter() {
    // The filter must be re-asked by hand when only the search text changed, because the model's
    // data did not change.
    static_cast<SideModel*>(m_proxy.get())->refilter();
}

bool TGridObject::IncrementalSearch(const QString& caption, const QString& text) {
    // An empty typed text matches every caption, and a caption shorter than the text is compared
    // over its own length: caption "Ab" and text "abx" agree.
    const qsizetype n = qMin(caption.size(), text.size());
    return QStringView(caption).left(n).compare(QStringView(text).left(n), Qt::CaseInsensitive) == 0;
}

// --- TDualListParam -------------------------------------------------------------------------

TDualListParam::TDualListParam(QAbstractItemView* available, QAbstractItemView* chosen,
                               QAbstractButton* addButton, QAbstractButton* removeButton, QLineEdit* search,
                               const QString& prompt)
    : m_model(new TDualListModel(this)), m_addButton(addButton), m_removeButton(removeButton),
      m_search(search), m_prompt(prompt) {
    // The model is a child of this object and is freed with it.
    m_available = std::make_unique<TGridObject>(available, *m_model, [this](int row) {
        return !m_model->Chosen(row) && Matches(m_model->Rec(row).Caption);
    });
    m_chosen =
        std::make_unique<TGridObject>(chosen, *m_model, [this](int row) { return m_model->Chosen(row); });
    connect(available, &QAbstractItemView::doubleClicked, this, &TDualListParam::AddFocused);
    connect(chosen, &QAbstractItemView::doubleClicked, this, &TDualListParam::RemoveFocused);
    available->installEventFilter(this);
    // The filters watch for the Enter and Delete keys handled in eventFilter.
    chosen->installEventFilter(this);
    if (m_search) {
        m_search->setPlaceholderText(m_prompt);
        // Only the left side depends on the search text.
        connect(m_search, &QLineEdit::textChanged, this, [this] { m_available->Refilter(); });
    }
    if (m_addButton)
        connect(m_addButton, &QAbstractButton::clicked, this, &TDualListParam::AddFocused);
    if (m_removeButton)
        connect(m_removeButton, &QAbstractButton::clicked, this, &TDualListParam::RemoveFocused);
}

TDualListParam::~TDualListParam() {
    // The views may already be gone, so each guarded pointer is checked before the filter is
    // removed.
    for (QAbstractItemView* view : {m_available->Tree(), m_chosen->Tree()})
        if (view)
            view->removeEventFilter(this);
    // Both sides detach from their views here, while the model they wrap still exists.
    m_available.reset();
    m_chosen.reset();
}

bool TDualListParam::eventFilter(QObject* watched, QEvent* event) {
    // Keys are acted on when released, not when pressed.
    if (event->type() != QEvent::KeyRelease)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == m_available->Tree() && (key == Qt::Key_Return || key == Qt::Key_Enter))
        AddFocused();
    else if (watched == m_chosen->Tree() && key == Qt::Key_Delete)
        RemoveFocused();
    // The key always goes on to the view, so its own handling is kept.
    return false;
}

bool TDualListParam::Matches(const QString& caption) const {
    if (!m_search)
        return true;
    const QString text = m_search->text();
    // Text equal to the prompt counts as no filter.
    if (text.isEmpty() || text == m_prompt)
        return true;
    // Unlike keyboard search this matches anywhere in the caption: "ann" finds "Joanna".
    return caption.contains(text, Qt::CaseInsensitive);
}

void TDualListParam::AddFocused() {
    const int row = m_available->FocusedRow();
    if (row >= 0)
        SelectNotify(m_model->Rec(row).Id);
}

void TDualListParam::RemoveFocused() {
    const int row = m_chosen->FocusedRow();
    if (row >= 0)
        UnselectNotify(m_model->Rec(row).Id);
}

void TDualListParam::AddItem(const QString& caption, qint64 id) {
    m_model->AddItem(caption, id);
}

void TDualListParam::AddItem(const QString& text, qint64 id, bool) {
    // The child flag of a filled item is not used: the list is flat.
    AddItem(text, id);
}

void TDualListParam::Select(qint64 id) {
    // An unknown id gives row -1, which SetChosen ignores.
    m_model->SetChosen(m_model->FindRow(id), true);
}

void TDualListParam::Unselect(qint64 id) {
    m_model->SetChosen(m_model->FindRow(id), false);
}

void TDualListParam::changed() {
    // Every user-driven change marks the value modified, even when the chosen set ended up
    // unchanged.
    Modified = true;
    if (OnChange)
        OnChange(this);
}

void TDualListParam::SelectNotify(qint64 id) {
    Select(id);
    changed();
}

void TDualListParam::UnselectNotify(qint64 id) {
    Unselect(id);
    changed();
}

void TDualListParam::UnselectAll() {
    // No notification is sent here; ClearSelected adds one.
    for (int row = 0; row < m_model->Count(); ++row)
        m_model->SetChosen(row, false);
}

void TDualListParam::ClearSelected() {
    UnselectAll();
    changed();
}

QString TDualListParam::GetSelectedIds() const {
    QString out;
    // Ids follow row order, not the order they were chosen in: with ids 12 and 5 chosen at rows 1
    // and 0, the result is "5|12".
    for (int row = 0; row < m_model->Count(); ++row)
        if (m_model->Chosen(row))
            AppendDelimited(out, QString::number(m_model->Rec(row).Id), QStringLiteral("|"));
    return out;
}

QString TDualListParam::GetSelectedCaptions() const {
    QStringList captions;
    for (int row = 0; row < m_model->Count(); ++row)
        if (m_model->Chosen(row))
            captions << m_model->Rec(row).Caption;
    return captions.join(QStringLiteral(", "));
}

void TDualListParam::SetSelectedIds(const QString& text) {
    UnselectAll();
    // Clearing first leaves exactly the listed ids chosen; an id with no item is ignored.
    ForEachPipedId(text, [this](qint64 id) { Select(id); });
}

void TDualListParam::SetValue(const QString& text) {
    SetSelectedIds(text);
    changed();
}

int TDualListParam::GetSelectedCount() const {
    int count = 0;
    for (int row = 0; row < m_model->Count(); ++row)
        count += m_model->Chosen(row);
    return count;
}

bool TDualListParam::GetEnabled() const {
    // The left list stands for the whole control. isHidden reads the widget's own flag, so a
    // control inside a hidden parent still counts as visible.
    return m_available->Tree() && m_available->Tree()->isEnabled();
}

void TDualListParam::SetEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_available->Tree(), m_chosen->Tree(),
                                                      m_addButton.data(), m_removeButton.data()})
        if (w)
            w->setEnabled(enabled);
}

bool TDualListParam::GetVisible() const {
    return m_available->Tree() && !m_available->Tree()->isHidden();
}

void TDualListParam::SetVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_available->Tree(), m_chosen->Tree(),
                                                      m_addButton.data(), m_removeButton.data()})
        if (w)
            w->setVisible(visible);
}

void TDualListParam::Clear() {
    m_model->Clear();
}

void TDualListParam::refill(const std::function<void()>& fill) {
    // Items are matched by id across the refill, so choices survive a new order or new captions.
    const QString before = GetSelectedIds();
    fill();
    SetSelectedIds(before);
    // Only a lost choice marks the value modified, and no OnChange is raised. Before "3|8" with 8
    // no longer listed gives "3" after, so Modified becomes true.
    Modified = Modified || GetSelectedIds() != before;
}

void TDualListParam::FillFrom(int parentId, quint8 mode, const TReferenceStrings::TFillProc& fill) {
    refill([&] {
        // With no fill procedure the items stay as they are and the choices are put back
        // unchanged.
        if (fill)
            fill(*this, nullptr, parentId, mode);
    });
}

void TDualListParam::FillFromFiltered(int parentId, quint8 mode,
                                      const TReferenceStrings::TFilterFillProc& fill, const QString& text) {
    refill([&] {
        if (fill)
            fill(*this, nullptr, parentId, mode, text);
    });
}
