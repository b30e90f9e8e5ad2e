/*
 * Builds sort keys from a view's columns and a sort-field list, then reorders row pointers by
 * those keys. The constructor matches each sort entry to a column and picks a comparison kind from
 * the column's raw field or value kind. It drops entries it cannot place or compare. Sort reads
 * every row's value for each key once, turning texts into case-insensitive Russian collation keys.
 * It then stable-sorts an index array and rebuilds the node vector from it. A row that lacks a
 * cell for a key is not ordered by that key, and the next key decides.
 */
#include "framework/list/ViewSort.h"

#include "framework/filter/Filter.h"
#include "framework/filter/ViewFieldOptions.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

// Built on the first call and shared by every later Sort; a function-local static is initialised
// only once, even across threads.
const QCollator& russianCollator() {
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Russian, QLocale::Russia)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

template <typename T>
int compareValues(const T& a, const T& b) {
    // Uses only operator<, so two values that neither precede nor follow each other give 0.
    // Example: (3, 5) gives -1 and (5, 3) gives 1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int ResolveSortColumn(const TViewFieldOptions& columns, const TSortField& entry) {
    // The stored column index is kept only while it is in range and that column still holds the
    // same field name; otherwise the field is looked up by name, so a moved column is still found.
    if (entry.Column >= 0 && entry.Column < columns.Count() && columns.GetItem(entry.Column)->FieldName == entry.FieldName)
        return entry.Column;
    return columns.IndexOf(entry.FieldName);
}

TViewSortOrder::TViewSortOrder(const TViewFieldOptions& columns, const TSortFieldList& sortFields) {
    // Entries keep their list order: the first one is the primary key and each later one only
    // breaks ties.
    for (int i = 0; i < sortFields.Count(); ++i) {
        const TSortField& entry = *sortFields.GetItem(i);
        const int column = ResolveSortColumn(columns, entry);
        // An entry whose field has no column in this view adds no key.
        if (column < 0)
            continue;
        const TViewFieldOption& o = *columns.GetItem(column);
        KeyKind kind;
        // A non-empty RawField overrides the value kind, and the column sorts by the cell's
        // Number. ValueKind 3 and 5 also sort as Float, and any kind outside 1 to 5 adds no key.
        if (!o.RawField.isEmpty())
            kind = KeyKind::Float;
        else if (o.ValueKind == 1)
            kind = KeyKind::Text;
        else if (o.ValueKind == 2)
            kind = KeyKind::Integer;
        else if (o.ValueKind == 3 || o.ValueKind == 5)
            kind = KeyKind::Float;
        else if (o.ValueKind == 4)
            kind = KeyKind::Boolean;
        else
            continue; // pictures and the rest compare equal
        m_keys.push_back({column, kind, entry.Descending});
    }
}

void TViewSortOrder::Sort(std::vector<TViewNode*>& nodes,
                          const std::function<const TViewFieldValue*(TViewNode*, int column)>& cellOf) const {
    // With no key, or fewer than two rows, there is nothing to reorder and the vector is left as
    // it is.
    if (m_keys.empty() || nodes.size() < 2)
        return;
    const size_t n = nodes.size();
    // Each row's sort values are taken once: texts as collation keys, so that a long
    // list does not collate the same pair of texts again and again.
    struct Values {
        std::vector<QCollatorSortKey> texts;
        std::vector<double> numbers;
        std::vector<qint64> integers;
        std::vector<bool> present; // a row without that cell compares equal to every row
    };
    // One Values per key, in m_keys order. Each row pushes exactly one entry into present and one
    // into the vector of the key's kind, so row i's value sits at index i.
    std::vector<Values> values(m_keys.size());
    for (Values& v : values)
        v.present.reserve(n);
    const QCollator& collator = russianCollator();
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < m_keys.size(); ++k) {
            const Key& key = m_keys[k];
            Values& v = values[k];
            const TViewFieldValue* cell = cellOf(nodes[i], key.Column);
            // A missing cell still pushes a placeholder (an empty text key or 0), which keeps
            // every row at its own index.
            v.present.push_back(cell != nullptr);
            switch (key.Kind) {
            case KeyKind::Text:
                v.texts.push_back(collator.sortKey(cell ? cell->Text : QString()));
                break;
            case KeyKind::Integer:
                v.integers.push_back(cell ? cell->AsInt64() : 0);
                break;
            case KeyKind::Boolean:
                // Booleans are stored as 1 and 0 in the integer vector, so ascending order puts
                // false first.
                v.integers.push_back(cell && cell->AsBoolean() ? 1 : 0);
                break;
            case KeyKind::Float:
                v.numbers.push_back(cell ? cell->Number : 0);
                break;
            }
        }
    }
    // The indexes are sorted rather than the pointers, because the comparator must look up per-row
    // values by original position.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < m_keys.size(); ++k) {
            const Values& v = values[k];
            // If either row lacks this cell, the key is passed over and the next key decides.
            if (!v.present[a] || !v.present[b])
                continue;
            int c = 0;
            switch (m_keys[k].Kind) {
            case KeyKind::Text:
                c = v.texts[a].compare(v.texts[b]);
                break;
            case KeyKind::Integer:
            case KeyKind::Boolean:
                c = compareValues(v.integers[a], v.integers[b]);
                break;
            case KeyKind::Float:
                c = compareValues(v.numbers[a], v.numbers[b]);
                break;
            }
            if (c != 0)
                return m_keys[k].Descending ? c > 0 : c < 0;
        }
        // All keys are equal or were passed over, so stable_sort keeps these rows in their
        // incoming order.
        return false;
    });
    std::vector<TViewNode*> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = nodes[order[i]];
    // The reordered vector replaces the caller's nodes in one swap.
    nodes.swap(sorted);
}
