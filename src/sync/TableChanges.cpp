/*
 * Holds the per-table outcome of a check: three id lists plus the server stamps a check by stamp
 * met, with their span widened by AddStamp and the ids reordered oldest first by SortIdsByStamp.
 * TTableChangesList owns one TTableChanges per table name, in the order Parse or Add gave, and
 * answers whether any table has work to send, load or delete.
 */
#include "sync/TableChanges.h"

#include "core/base/DataClasses.h"

#include <QStringList>

#include <algorithm>

// Example: stamps at 10:00, then 09:00, then 11:00 leave MinStamp at 09:00 and MaxStamp at 11:00.
void TTableChanges::AddStamp(const QDateTime& stamp) {
    if (!stamp.isValid())
        return;
    if (!MinStamp.isValid() || stamp < MinStamp)
        MinStamp = stamp;
    if (!MaxStamp.isValid() || stamp > MaxStamp)
        MaxStamp = stamp;
}

void TTableChanges::SortIdsByStamp() {
    // Ids without a stamp sort before stamped ones. Two unstamped ids compare equal, so
    // stable_sort keeps their order.
    const auto before = [this](qint64 a, qint64 b) {
        const QDateTime sa = IdStamps.value(a);
        const QDateTime sb = IdStamps.value(b);
        if (!sa.isValid() || !sb.isValid())
            return !sa.isValid() && sb.isValid();
        return sa < sb;
    };
    QList<qint64> ids = Ids.ids();
    // Already ordered lists are not rebuilt.
    if (std::is_sorted(ids.begin(), ids.end(), before))
        return;
    std::stable_sort(ids.begin(), ids.end(), before);
    // The list is refilled through Add rather than assigned, so TIdList builds its own state again
    // from the sorted order.
    Ids.Clear();
    for (qint64 id : ids)
        Ids.Add(id);
}

// A `from` at or past the end gives a null stamp.
QDateTime TTableChanges::OldestStampFrom(int from) const {
    QDateTime oldest;
    for (int i = from; i < Ids.count(); ++i) {
        const QDateTime s = IdStamps.value(Ids.GetId(i));
        if (s.isValid() && (!oldest.isValid() || s < oldest))
            oldest = s;
    }
    return oldest;
}

void TTableChanges::ClearLists() {
    Ids.Clear();
    NewIds.Clear();
    DeleteIds.Clear();
    IdStamps.clear();
    MinStamp = QDateTime();
    MaxStamp = QDateTime();
}

void TTableChangesList::Parse(const QString& tableNames) {
    // Clearing happens first, so an empty text leaves an empty list.
    m_items.clear();
    if (tableNames.isEmpty())
        return;
    // Example: "A, B" gives entries "A" and " B"; the space is kept.
    for (const QString& name : tableNames.split(u','))
        Add(name);
}

TTableChanges& TTableChangesList::Add(const QString& tableName) {
    m_items.push_back(std::make_unique<TTableChanges>(tableName));
    return *m_items.back();
}

int TTableChangesList::IndexOf(const QString& tableName) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->TableName == tableName)
            return int(i);
    return -1;
}

// The first entry with the exact name, or null.
TTableChanges* TTableChangesList::Find(const QString& tableName) const {
    const int i = IndexOf(tableName);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

bool TTableChangesList::HasPublish() const {
    // These read the current lists, so they reflect the last check that filled them.
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& t) { return !t->Ids.isEmpty(); });
}

bool TTableChangesList::HasDelete() const {
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& t) { return !t->DeleteIds.isEmpty(); });
}

// One number per entry, from TableNameToDataClass of its table name.
QString TableChangesDataClasses(const TTableChangesList& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << QString::number(TableNameToDataClass(list.GetItem(i).TableName));
    return out.join(u',');
}
