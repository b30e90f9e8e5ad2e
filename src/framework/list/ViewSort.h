#pragma once

#include "framework/list/ViewModel.h"

#include <functional>
#include <vector>

class TSortField;
class TSortFieldList;
class TViewFieldOptions;

// The column of a sort entry: the one it was clicked in while that column still shows
// the same field, else the column of that field; -1 when the list has no such column.
int ResolveSortColumn(const TViewFieldOptions& columns, const TSortField& entry);

// Orders rows by a sort list: entry after entry, each in its own direction; a column
// with a raw field by that number, others by their value kind (texts letter case not
// counting, in Russian order).
class TViewSortOrder {
public:
    TViewSortOrder(const TViewFieldOptions& columns, const TSortFieldList& sortFields);

    bool IsEmpty() const { return m_keys.empty(); }
    // Stable; each row's cell of each key is asked once (nullptr: the row has no such cell).
    void Sort(std::vector<TViewNode*>& nodes,
              const std::function<const TViewFieldValue*(TViewNode*, int column)>& cellOf) const;

    enum class KeyKind { Text, Integer, Float, Boolean };
    struct Key {
        int Column;
        KeyKind Kind;
        bool Descending;
    };

private:
    std::vector<Key> m_keys;
};
