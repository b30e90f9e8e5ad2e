#pragma once

#include "framework/filter/FilterValue.h"

#include <QString>

#include <memory>
#include <vector>

class TSortField {
public:
    QString FieldName;
    int Column = 0; // the grid column the entry was clicked in
    bool Descending = false;
};

// The multi-column sort order of a list kind: the most recently clicked column first.
class TSortFieldList {
public:
    int IndexOf(const QString& fieldName, int column) const;
    // A known entry moves to the front with the new direction, a new one goes in front.
    void Add(const QString& fieldName, int column, bool descending);
    // Keeps the entries' columns in step with a column dragged from one position to another.
    void MoveColumn(int from, int to);
    int Count() const { return int(m_items.size()); }
    TSortField* GetItem(int index) const;

private:
    std::vector<std::unique_ptr<TSortField>> m_items;
};

// The search filter and sort order of one list kind (DataClass, sub-class), shared by all
// its windows for the whole run.
class TFilter {
public:
    TFilter(quint8 dataClass, quint8 subClass) : DataClass(dataClass), SubClass(subClass) {}

    const quint8 DataClass;
    const quint8 SubClass;
    TFilterValueList Values;
    TSortFieldList SortFields;

    QString BuildWhere(const fb::DataSet* dataSet, QVariantMap* params = nullptr) {
        return Values.BuildWhere(dataSet, params);
    }
    void AddSort(const QString& fieldName, int column, bool descending) { SortFields.Add(fieldName, column, descending); }
    int SortCount() const { return SortFields.Count(); }
    TSortField* GetSortField(int i) const { return SortFields.GetItem(i); }
    bool IsSortEmpty() const { return SortFields.Count() == 0; }
    bool IsSortDescending() const { return !IsSortEmpty() && SortFields.GetItem(0)->Descending; }
    void MoveSortColumn(int from, int to) { SortFields.MoveColumn(from, to); }
};

// The filters of the program; one instance lives as long as the program and never
// forgets a filter.
class TFilterManager {
public:
    TFilter* GetFilter(quint8 dataClass, quint8 subClass);
    int Count() const { return int(m_filters.size()); }

private:
    std::vector<std::unique_ptr<TFilter>> m_filters;
};

TFilterManager& FilterManager();
