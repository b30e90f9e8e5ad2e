/*
 * Holds the openness levels read from public_level and answers whether a row's field may be shown.
 * A TPublicLevelList reads through its transaction, mirrors the levels as grid rows that keep only
 * level ids, and can be registered as the program-wide list that GetObjectPublicLevel and
 * PublicFieldVisible consult. Load replaces every level, while Refresh updates them in place so
 * that pointers handed out earlier stay valid.
 */
#include "core/data/PublicLevels.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "platform/Exceptions.h"

#include "firebird/DataSet.h"
#include "firebird/Error.h"
#include "firebird/Query.h"

#include <QSignalBlocker>
#include <algorithm>
#include <QTreeWidget>

namespace {

// The registered list, or null until setInstance is called and again once that list is destroyed.
TPublicLevelList* g_levels = nullptr;

// Data role in column 0 that carries a row's level ID.
constexpr int kLevelIdRole = Qt::UserRole + 1;

} // namespace

// Fields is bracketed by bars, so only whole entries match: with Fields "|PRICE|ADDRESS|", "price"
// finds "|price|", but "PRIC" finds nothing.
bool TPublicLevel::HasField(const QString& name) const {
    return Fields.contains(QLatin1Char('|') + name + QLatin1Char('|'), Qt::CaseInsensitive);
}

TPublicLevelList::TPublicLevelList(fb::Transaction& tr) : m_tr(tr) {}

// The grid's rows keep level ids, not levels: nothing of the grid points into the list.
TPublicLevelList::~TPublicLevelList() {
    // Only the registered list clears the global pointer.
    if (g_levels == this)
        g_levels = nullptr;
}

TPublicLevelList* TPublicLevelList::instance() {
    return g_levels;
}

void TPublicLevelList::setInstance(TPublicLevelList* list) {
    g_levels = list;
}

TPublicLevel* TPublicLevelList::Item(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

TPublicLevel* TPublicLevelList::FindById(qint64 id) const {
    for (const auto& l : m_items)
        if (l->ID == id)
            return l.get();
    return nullptr;
}

// The new level keeps ID 0 and the empty field list "||" until the caller fills it.
TPublicLevel* TPublicLevelList::Add() {
    m_items.push_back(std::make_unique<TPublicLevel>());
    return m_items.back().get();
}

// A non-zero DataClass reads that class's levels of agency 0 and of the user's agency, sorted by
// name, with empty field lists. DataClass 0 reads every level with its fields and gives each one
// an empty name and agent 0. If the query throws, the handler keeps the rows it has already taken.
void TPublicLevelList::read(int dataClass, const std::function<void(std::unique_ptr<TPublicLevel>)>& take) {
    fb::Query q(m_tr);
    if (dataClass != 0) {
        q.setSql(QStringLiteral("SELECT pl.id, pl.data_class, pl.name, pl.agent_id, '' public_fields FROM "
                                "public_level pl WHERE pl.data_class=:DATA_CLASS and pl.AGENCY_ID IN (0, "
                                ":AGENCY_ID) ORDER BY pl.name"));
        q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
        q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
    } else {
        q.setSql(QStringLiteral("SELECT pl.id, pl.data_class, '' name, 0 agent_id, plf.public_fields FROM "
                                "public_level pl LEFT JOIN get_public_level_fields(pl.id) plf ON 1=1"));
    }
    q.open();
    while (q.next()) {
        auto l = std::make_unique<TPublicLevel>();
        l->ID = q.field(QStringLiteral("ID")).asInt64();
        l->DATA_CLASS = q.field(QStringLiteral("DATA_CLASS")).asInt();
        l->NAME = q.field(QStringLiteral("NAME")).asString();
        l->AGENT_ID = q.field(QStringLiteral("AGENT_ID")).asInt();
        l->Fields = QLatin1Char('|') + q.field(QStringLiteral("PUBLIC_FIELDS")).asString() + QLatin1Char('|');
        take(std::move(l));
    }
}

// Frees every level held before, so pointers from earlier calls do not survive. A read failure
// sets Error, is logged, and leaves the rows read up to that point.
void TPublicLevelList::Load(int dataClass, QTreeWidget* grid) {
    m_dataClass = dataClass;
    m_error = false;
    m_items.clear();
    // A null grid keeps the grid bound earlier; QPointer turns to null if that widget is
    // destroyed.
    if (grid)
        m_grid = grid;
    try {
        read(dataClass, [this](std::unique_ptr<TPublicLevel> l) { m_items.push_back(std::move(l)); });
    } catch (const Exception& e) {
        m_error = true;
        WriteErrorLog(QString(), &e, true);
    } catch (const fb::Error& e) {
        m_error = true;
        WriteErrorLog(QString(), &e, true);
    }
    if (!m_grid)
        return;
    m_grid->setUpdatesEnabled(false);
    m_grid->clear();
    for (const auto& l : m_items) {
        auto* row = new QTreeWidgetItem(m_grid.data(), QStringList{l->NAME});
        row->setData(0, kLevelIdRole, l->ID);
    }
    m_grid->setUpdatesEnabled(true);
}

void TPublicLevelList::Reload(qint64 id) {
    // The current row's level is taken before Load rebuilds the rows, because the selection is
    // lost with them.
    if (id == 0)
        if (const TPublicLevel* s = Selected())
            id = s->ID;
    Load(m_dataClass, m_grid);
    if (id == 0 || !m_grid)
        return;
    for (int i = 0; i < m_grid->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_grid->topLevelItem(i);
        if (row->data(0, kLevelIdRole).toLongLong() != id)
            continue;
        // Selecting is not a user's click.
        const QSignalBlocker block(m_grid.data());
        m_grid->setCurrentItem(row);
        row->setSelected(true);
        break;
    }
}

// Reads into a separate vector first, so a failed read returns before any level is touched.
void TPublicLevelList::Refresh() {
    m_error = false;
    std::vector<std::unique_ptr<TPublicLevel>> stored;
    try {
        read(m_dataClass, [&](std::unique_ptr<TPublicLevel> l) { stored.push_back(std::move(l)); });
    } catch (const Exception& e) {
        m_error = true;
        WriteErrorLog(QString(), &e, true);
        return;
    } catch (const fb::Error& e) {
        m_error = true;
        WriteErrorLog(QString(), &e, true);
        return;
    }
    // A level deleted from the table leaves the list, but stays alive with no field: a card or a
    // list that still holds it shows no restricted field, as for any level the list does not know.
    for (auto it = m_items.begin(); it != m_items.end();) {
        const qint64 id = (*it)->ID;
        if (std::any_of(stored.begin(), stored.end(), [id](const auto& l) { return l->ID == id; })) {
            ++it;
            continue;
        }
        (*it)->Fields = QStringLiteral("||");
        m_retired.push_back(std::move(*it));
        it = m_items.erase(it);
    }
    // Known levels are overwritten from the stored copy and keep their address; new IDs are
    // appended. Example: holding 1,2,3 with 2,3,4 stored, levels 2 and 3 are updated, 4 is
    // appended and 1 is retired with "||".
    for (auto& l : stored) {
        if (TPublicLevel* known = FindById(l->ID))
            *known = *l;
        else
            m_items.push_back(std::move(l));
    }
}

TPublicLevel* TPublicLevelList::Selected() const {
    if (!m_grid || !m_grid->currentItem())
        return nullptr;
    return FindById(m_grid->currentItem()->data(0, kLevelIdRole).toLongLong());
}

// Error is cleared first; with no selection nothing happens.
void TPublicLevelList::DeleteSelected() {
    m_error = false;
    const TPublicLevel* level = Selected();
    if (!level)
        return;
    try {
        // A transaction of its own: a failure rolls back nothing of the caller's.
        fb::Transaction tr(m_tr.database());
        fb::Query q(tr, QStringLiteral("DELETE FROM PUBLIC_LEVEL WHERE ID=:ID"));
        q.setAutoCommit(true);
        q.setParam(QStringLiteral("ID"), level->ID);
        q.execute();
    } catch (const Exception& e) {
        m_error = true;
        WriteErrorLog(QString(), &e, true);
    } catch (const fb::Error& e) {
        m_error = true;
        WriteErrorLog(QString(), &e, true);
    }
}

namespace {

// Channels 1 to 3 pick a column in the order of the table. Any other channel, or a missing column,
// records "0" and returns null. Otherwise the id becomes the description even when no list holds
// it: id 17 gives "17" and null.
template <typename Rows> TPublicLevel* objectPublicLevel(Rows& rows, int channel) {
    static const char* const fields[] = {"PUBLIC_LEVEL_AGENT_ID", "PUBLIC_LEVEL_WEB_ID",
                                         "PUBLIC_LEVEL_MLS_ID"};
    const QString field = channel >= 1 && channel <= 3 ? QString::fromLatin1(fields[channel - 1]) : QString();
    if (field.isEmpty() || !rows.hasColumn(field)) {
        rows.setDescription(QStringLiteral("0"));
        return nullptr;
    }
    const qint64 id = rows.field(field).asInt64();
    rows.setDescription(QString::number(id));
    return g_levels ? g_levels->FindById(id) : nullptr;
}

} // namespace

// Both overloads share the template, because DataSet and Query offer the same hasColumn, field and
// setDescription calls.
TPublicLevel* GetObjectPublicLevel(fb::DataSet& dataSet, int channel) {
    return objectPublicLevel(dataSet, channel);
}

TPublicLevel* GetObjectPublicLevel(fb::Query& query, int channel) {
    return objectPublicLevel(query, channel);
}

// A description that is not a number reads as 0. Without a registered list, only "ALL" shows a
// field.
bool PublicFieldVisible(const QString& description, const QString& fieldName) {
    if (description == u"ALL")
        return true;
    const TPublicLevel* level = g_levels ? g_levels->FindById(description.toLongLong()) : nullptr;
    return level && level->HasField(fieldName);
}
