/*
 * Implements the sort list, the filter registry and its single instance. Sort entries are keyed by
 * field name and column. Add moves an entry to the front, so entry 0 is always the latest click,
 * and MoveColumn renumbers columns after a drag. GetFilter makes a filter the first time a pair is
 * asked for and returns the same pointer from then on.
 */
#include "framework/filter/Filter.h"

#include "platform/Exceptions.h"

int TSortFieldList::IndexOf(const QString& fieldName, int column) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->FieldName == fieldName && m_items[i]->Column == column)
            return int(i);
    return -1;
}

void TSortFieldList::Add(const QString& fieldName, int column, bool descending) {
    // Clicking a known entry again keeps one entry: the old one is taken out, and its direction is
    // changed before it goes back in front.
    const int i = IndexOf(fieldName, column);
    std::unique_ptr<TSortField> item;
    if (i >= 0) {
        item = std::move(m_items[size_t(i)]);
        m_items.erase(m_items.begin() + i);
    } else {
        item = std::make_unique<TSortField>();
        item->FieldName = fieldName;
        item->Column = column;
    }
    item->Descending = descending;
    m_items.insert(m_items.begin(), std::move(item));
}

void TSortFieldList::MoveColumn(int from, int to) {
    if (from == to)
        return;
    // From 1 to 3: the column 1 entry becomes 3, while 2 and 3 shift down to 1 and 2. A move to
    // the left shifts the columns between up by one instead.
    const int step = from < to ? -1 : 1;
    for (const auto& item : m_items) {
        if (item->Column == from)
            item->Column = to;
        else if ((from > to && item->Column >= to && item->Column < from) ||
                 (from < to && item->Column > from && item->Column <= to))
            item->Column += step;
    }
}

TSortField* TSortFieldList::GetItem(int index) const {
    // An index out of range throws EListError.
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

TFilter* TFilterManager::GetFilter(quint8 dataClass, quint8 subClass) {
    for (const auto& f : m_filters)
        if (f->DataClass == dataClass && f->SubClass == subClass)
            return f.get();
    // New pairs are appended, and the pointer stays valid because the filter itself never moves.
    m_filters.push_back(std::make_unique<TFilter>(dataClass, subClass));
    return m_filters.back().get();
}

TFilterManager& FilterManager() {
    // A function-local static, made on the first call.
    static TFilterManager manager;
    return manager;
}
