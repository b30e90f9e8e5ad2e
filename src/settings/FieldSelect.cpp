/*
 * Keeps the selectable fields of one DataClass, reads them from REFERENCE_VIEW_FIELD for a single
 * use, and shows them in two grids between which the user moves fields. TFieldSelectList is the
 * shared state: the loader fills it in NPP order, SetChosenText and the viewer's Choose and
 * Unchoose set its Chosen flags, and GetChosenText reads them back. The viewer puts every field
 * into both grids and hides it in one of them, so moving a field only flips visibility and
 * reorders the chosen grid. Helpers build the grids and their layout and run database work with
 * failures logged.
 */
#include "settings/FieldSelect.h"

#include "core/base/ErrorLog.h"
#include "framework/choice/ChoiceIds.h"
#include "platform/Exceptions.h"

#include "firebird/Error.h"
#include "firebird/Query.h"

#include <QGridLayout>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

// --- TFieldSelectList ------------------------------------------------------------------

void TFieldSelectList::Add(int id, const QString& caption, bool chosen) {
    // Duplicate ids are kept; IndexOfId then finds only the first of them.
    m_items.push_back(std::make_unique<TFieldRec>(TFieldRec{id, caption, chosen}));
}

int TFieldSelectList::IndexOfId(int id) const {
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->FieldId == id)
            return i;
    return -1;
}

void TFieldSelectList::ClearChoice() {
    for (auto& r : m_items)
        r->Chosen = false;
}

QString TFieldSelectList::GetChosenText() const {
    QStringList ids;
    for (const auto& r : m_items)
        if (r->Chosen)
            ids << QString::number(r->FieldId);
    // With fields loaded as 3, 7 and both chosen, the result is "3|7" whatever order they were
    // chosen in.
    return ids.join(QLatin1Char('|'));
}

void TFieldSelectList::SetChosenText(const QString& text) {
    // Clearing first means any field whose id is missing from text ends up unchosen.
    ClearChoice();
    ForEachPipedId(text, [&](qint64 id) {
        // Ids of 0 or less, or above INT_MAX, are skipped rather than cast, since such a qint64
        // would not keep its value as an int.
        const int i = id > 0 && id <= INT_MAX ? IndexOfId(int(id)) : -1;
        if (i >= 0)
            m_items[size_t(i)]->Chosen = true;
    });
}

// --- TFieldReferenceLoader -------------------------------------------------------------

void TFieldReferenceLoader::Load(TFieldSelectList& list, int dataClass, int use) {
    QString condition;
    // An unknown use throws before the list is cleared, so the old contents stay.
    switch (use) {
    case frtView:
        condition = QStringLiteral("TO_VIEW=1");
        break;
    case frtExcel:
        condition = QStringLiteral("TO_EXCEL=1");
        break;
    case frtPublic:
        condition = QStringLiteral("TO_PUBLIC=1");
        break;
    case frtEdit:
        condition = QStringLiteral("TO_EDIT=1");
        break;
    default:
        throw EInvalidArgument(QStringLiteral("AFieldReferenceType must be frtView, frtExcel, frtPublic or frtEdit"));
    }
    list.Clear();
    // Only the fixed condition text is joined into the SQL; dataClass is passed as a parameter.
    fb::Query q(m_tr, QStringLiteral("SELECT id as field_id, caption FROM REFERENCE_VIEW_FIELD WHERE "
                                     "DATA_CLASS=:DATA_CLASS and ") +
                          condition + QStringLiteral(" ORDER BY NPP"));
    q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
    q.open();
    // Every field starts unchosen; SetChosenText marks them afterwards.
    while (q.next())
        list.Add(q.field(0).asInt(), q.field(1).asString(), false);
}

// --- TFieldSelectDualListViewer --------------------------------------------------------

TFieldSelectDualListViewer::TFieldSelectDualListViewer(TFieldSelectList& list, QTreeWidget* available,
                                                       QTreeWidget* chosen)
    : m_list(list), m_available(available), m_chosen(chosen) {}

void TFieldSelectDualListViewer::Show() {
    // Each grid gets one node per field in list order, with the field id in Qt::UserRole; a null
    // grid is skipped. After Show the chosen grid follows load order, and only later Choose calls
    // append at its end.
    for (QTreeWidget* grid : {m_available.data(), m_chosen.data()}) {
        if (!grid)
            continue;
        // Updates are off while the grid is rebuilt, so it is repainted once at the end.
        grid->setUpdatesEnabled(false);
        grid->clear();
        for (int i = 0; i < m_list.Count(); ++i) {
            const TFieldRec* r = m_list.Item(i);
            auto* node = new QTreeWidgetItem(grid, {r->Caption});
            node->setData(0, Qt::UserRole, r->FieldId);
            node->setHidden(grid == m_available ? r->Chosen : !r->Chosen);
        }
        grid->setUpdatesEnabled(true);
    }
}

void TFieldSelectDualListViewer::Choose() {
    if (m_available)
        setChosen(m_available->currentItem(), true);
}

void TFieldSelectDualListViewer::Unchoose() {
    if (m_chosen)
        setChosen(m_chosen->currentItem(), false);
}

namespace {

// Answers the first top-level node with the id, or null; nodes of a duplicate id after the first
// are never found.
QTreeWidgetItem* firstWithId(QTreeWidget* grid, int id) {
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
        if (grid->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
            return grid->topLevelItem(i);
    return nullptr;
}

} // namespace

void TFieldSelectDualListViewer::setChosen(QTreeWidgetItem* focused, bool chosen) {
    // A hidden node is ignored because a grid's current item can be a row that is hidden there and
    // shown in the other grid.
    if (!focused || focused->isHidden() || !m_available || !m_chosen)
        return;
    const int id = focused->data(0, Qt::UserRole).toInt();
    const int index = m_list.IndexOfId(id);
    if (index < 0)
        return;
    m_list.Item(index)->Chosen = chosen;
    if (QTreeWidgetItem* a = firstWithId(m_available, id))
        a->setHidden(chosen);
    if (QTreeWidgetItem* c = firstWithId(m_chosen, id)) {
        // The chosen grid keeps the order of choosing.
        const bool wasCurrent = m_chosen->currentItem() == c;
        // Taking the node out and appending it moves it last, which is how the chosen grid keeps
        // the order of choosing; on Unchoose it is moved as well but then hidden.
        m_chosen->takeTopLevelItem(m_chosen->indexOfTopLevelItem(c));
        m_chosen->addTopLevelItem(c);
        c->setHidden(!chosen);
        // A hidden row left current would be ignored by the next Unchoose, so the current item is
        // cleared when the field leaves.
        if (wasCurrent && !chosen)
            m_chosen->setCurrentItem(nullptr);
    }
}

// With no header and no root decoration the tree reads as a flat one-column list.
QTreeWidget* NewFieldGrid(QWidget* parent, const QString& name) {
    auto* grid = new QTreeWidget(parent);
    grid->setObjectName(name);
    grid->setHeaderHidden(true);
    grid->setColumnCount(1);
    grid->setRootIsDecorated(false);
    return grid;
}

// Three columns: the available grid on the left, the move buttons centred vertically in the
// middle, the chosen grid on the right; the caller adds the returned layout to its own.
QGridLayout* NewFieldGridsLayout(QWidget* parent, const QString& chosenCaption, QTreeWidget* available,
                                 QWidget* add, QWidget* remove, QTreeWidget* chosen) {
    auto* grids = new QGridLayout;
    grids->addWidget(new QLabel(QStringLiteral("Доступные поля"), parent), 0, 0);
    grids->addWidget(new QLabel(chosenCaption, parent), 0, 2);
    grids->addWidget(available, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(add);
    moves->addWidget(remove);
    moves->addStretch();
    grids->addLayout(moves, 1, 1);
    grids->addWidget(chosen, 1, 2);
    return grids;
}

// Only Exception and fb::Error are caught and logged; any other exception passes on to the caller.
bool RunLogged(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const Exception& e) {
        WriteErrorLog(QString(), &e, true);
    } catch (const fb::Error& e) {
        WriteErrorLog(QString(), &e, true);
    }
    return false;
}
