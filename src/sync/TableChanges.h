#pragma once

#include "core/base/IdList.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The ids a comparison with the server sorted out for one table. Upload checks: Ids to send,
// NewIds only here, DeleteIds only on the server. Download checks: Ids to load, NewIds only
// on the server, DeleteIds only here, and the span of server stamps a check by stamp met.
class TTableChanges {
public:
    explicit TTableChanges(const QString& tableName) : TableName(tableName) {}

    QString TableName;
    TIdList Ids{true};
    TIdList NewIds{true};
    TIdList DeleteIds{true};
    QDateTime MinStamp; // null: no row met
    QDateTime MaxStamp;
    // The server's stamp of each id a check by stamp returned.
    QHash<qint64, QDateTime> IdStamps;

    // Widens MinStamp and MaxStamp to a row's stamp; a null stamp changes nothing. The pages
    // of the id lists for requests are TIdList::GetPageText.
    void AddStamp(const QDateTime& stamp);
    // Orders Ids by their stamps, oldest first (ids without one keep their order, first).
    void SortIdsByStamp();
    // The oldest stamp among Ids from position `from` on; null when none is known.
    QDateTime OldestStampFrom(int from) const;
    void ClearLists();
};

// The tables of one check, in the order given; owns its entries.
class TTableChangesList {
public:
    // Clears the list and adds one entry per ","-separated name, in order, untrimmed.
    void Parse(const QString& tableNames);
    TTableChanges& Add(const QString& tableName);
    void Clear() { m_items.clear(); }

    int Count() const { return int(m_items.size()); }
    // Exact name, -1 when absent.
    int IndexOf(const QString& tableName) const;
    TTableChanges* Find(const QString& tableName) const;
    TTableChanges& GetItem(int index) const { return *m_items.at(size_t(index)); }

    // Some entry has ids to send (or load).
    bool HasPublish() const;
    // Some entry has ids to delete.
    bool HasDelete() const;

private:
    std::vector<std::unique_ptr<TTableChanges>> m_items;
};

// The data classes of the list's tables, comma-separated in list order.
QString TableChangesDataClasses(const TTableChangesList& list);
