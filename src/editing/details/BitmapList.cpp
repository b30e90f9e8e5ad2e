/*
 * Keeps the thumbnails in a vector in display order, each paired with its row id. Every indexed
 * call first goes through Check, which raises EListError for an index outside the range from 0 up
 * to, but not including, the limit it is given.
 */
#include "editing/details/BitmapList.h"

#include "platform/Exceptions.h"

#include <algorithm>

void TBitmapList::Check(int index, int limit) const {
    if (index < 0 || index >= limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TBitmapList::Add(QImage picture, qint64 id) {
    m_items.push_back({id, std::move(picture)});
    return Count() - 1;
}

void TBitmapList::Insert(int index, QImage picture, qint64 id) {
    // The limit is Count() + 1, so an index equal to Count() is allowed and appends. With 3
    // entries, indexes 0 to 3 pass.
    Check(index, Count() + 1);
    m_items.insert(m_items.begin() + index, {id, std::move(picture)});
}

const TBMP& TBitmapList::GetItem(int index) const {
    Check(index, Count());
    return m_items[size_t(index)];
}

void TBitmapList::Delete(int index) {
    Check(index, Count());
    m_items.erase(m_items.begin() + index);
}

void TBitmapList::Move(int from, int to) {
    Check(from, Count());
    Check(to, Count());
    // Rotating left by one moves the entry forward. From 1 to 3 in [A,B,C,D], the range [1,4)
    // becomes C,D,B, giving [A,C,D,B]. From 3 to 1, the range [1,4) rotates so that D comes first,
    // giving [A,D,B,C].
    if (from < to)
        std::rotate(m_items.begin() + from, m_items.begin() + from + 1, m_items.begin() + to + 1);
    else
        std::rotate(m_items.begin() + to, m_items.begin() + from, m_items.begin() + from + 1);
}
