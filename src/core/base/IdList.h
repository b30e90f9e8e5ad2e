#pragma once

#include <QSet>
#include <QList>
#include <QString>

// An ordered list of 64-bit record ids with comma text in and out. A unique list holds
// each id at most once; a list that is not unique accepts repeats.
class TIdList {
public:
    explicit TIdList(bool unique = false);

    bool unique() const { return m_unique; }
    int count() const { return int(m_ids.size()); }
    bool isEmpty() const { return m_ids.isEmpty(); }

    // Unique list: the index of an id already present, nothing added. Otherwise appends.
    int Add(qint64 id);
    // A unique list that already has the id stays unchanged.
    void Insert(int index, qint64 id);
    // Unique list only: whether the id is present and where; a list that is not unique
    // always answers false with index -1.
    bool Find(qint64 id, int& index) const;
    int IndexOf(qint64 id) const;
    // EListError for a position outside the list.
    qint64 GetId(int index) const;
    void Delete(int index);
    void Clear();

    // "5,7,5"; empty for an empty list.
    QString GetCommaText() const;
    // Clears, then adds each ","-separated decimal id through Add; a trailing "," ends the
    // text. EConvertError for a part that is no integer (the ids before it stay added).
    void SetCommaText(const QString& text);
    // Positions (page - 1) * size .. page * size - 1 (page from 1) joined by ","; the pieces
    // of long SQL IN lists.
    QString GetPageText(int page, int size) const;
    // Removes every entry whose id is in the ","-separated text.
    void RemoveListed(const QString& text);

    const QList<qint64>& ids() const { return m_ids; }

private:
    void checkIndex(int index) const;

    bool m_unique;
    QList<qint64> m_ids;
    // A unique list's ids, so that Add stays constant time on lists of
    // tens of thousands (the ids of a download check).
    QSet<qint64> m_present;
};
