#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace fb {
class DataSet;
struct FieldInfo;
} // namespace fb

// The class of the dataset field a condition tests; Generic until a dataset that has the
// field was seen.
// Date is a date without a time of day (DATE), DateTime a timestamp.
enum class TFilterFieldClass { Generic, String, Number, Date, DateTime, Other };

TFilterFieldClass FilterFieldClassOf(const fb::FieldInfo& info);

// One condition of a search filter. Kinds: 1 equal, 2 not equal, 3 at least, 4 at most
// (0 = not set), 5 range, 6 one of a list, 7 custom SQL from code.
class TFilterValue {
public:
    QString FieldName;
    QString FieldName2; // upper bound field of a two-field range
    QString Value;      // several values or the two bounds joined by "|"
    // Kind 7 only: SQL written by the program, never by the user; values that come from
    // the user go into Params under the names the SQL uses.
    QString SQL;
    QVariantMap Params;
    quint8 Kind = 1;
    bool Exclude = false;
    TFilterFieldClass FieldClass = TFilterFieldClass::Generic;

    // The WHERE text for a known field class; EInvalidData names the field when its name
    // or a value does not fit.
    QString GetSQL(TFilterFieldClass fieldClass) const;
    // Fills FieldClass from the dataset first (while it is still Generic).
    QString GetSQL(const fb::DataSet* dataSet);
};

// Kind-7 conditions of some owners are turned into SQL by the owner.
using TFilterCustomRenderer = std::function<QString(const TFilterValue& value, const QString& sql)>;

// The conditions of a filter, keyed by (FieldName, Exclude).
class TFilterValueList {
public:
    int Add(const QString& fieldName, const QString& fieldName2, const QString& value, const QString& sql,
            quint8 kind, bool exclude);
    int IndexOf(const QString& fieldName, bool exclude) const;
    QString GetValue(const QString& fieldName, bool exclude) const;
    TFilterValue* GetItem(int index) const;
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    // The conditions of these fields (both senses), in this order, after all the others.
    void MoveToEnd(const QStringList& fieldNames);

    // The conditions joined by " and "; the named values of kind-7 conditions are added
    // to params for the caller to bind. Raises EInvalidData for a value that does not fit
    // its field, before any SQL could run.
    QString BuildWhere(const fb::DataSet* dataSet, QVariantMap* params = nullptr);

    TFilterCustomRenderer CustomRenderer;

private:
    std::vector<std::unique_ptr<TFilterValue>> m_items;
};
