/*
 * Turns filter conditions into SQL WHERE fragments. GetSQL(dataSet) settles a Generic field class
 * once from the dataset and keeps it in FieldClass. GetSQL(class) then builds one parenthesised
 * condition by Kind, writes values through literal and checks field names before splicing them in.
 * TFilterValueList keys conditions by field name and exclude flag, and BuildWhere joins the
 * non-empty ones with "and". Conditions of Kind 7 may go through CustomRenderer, and their Params
 * are merged into the caller's map.
 */
#include "framework/filter/FilterValue.h"

#include "firebird/DataSet.h"
#include "framework/filter/SqlLiteral.h"
#include "platform/Exceptions.h"

#include <QStringList>

#include <algorithm>

TFilterFieldClass FilterFieldClassOf(const fb::FieldInfo& info) {
    using fb::FieldKind;
    // Text and numeric tests come first; a field that is neither is then tested for Date and
    // Timestamp, and anything else is Other.
    if (info.isText())
        return TFilterFieldClass::String;
    if (info.isNumeric())
        return TFilterFieldClass::Number;
    if (info.kind == FieldKind::Date)
        return TFilterFieldClass::Date;
    if (info.kind == FieldKind::Timestamp)
        return TFilterFieldClass::DateTime;
    return TFilterFieldClass::Other;
}

namespace {

[[noreturn]] void raiseInvalid(const QString& field, const QString& value) {
    // The message names both the refused value and the field.
    throw EInvalidData(QStringLiteral("Недопустимое значение \"%1\" в условии отбора по полю %2").arg(value, field));
}

void checkFieldName(const QString& name) {
    // Field names are spliced into the SQL unquoted, so any name failing IsSqlFieldName throws
    // EInvalidData.
    if (!IsSqlFieldName(name))
        throw EInvalidData(QStringLiteral("Недопустимое имя поля в условии отбора: %1").arg(name));
}

// A value of the condition written as SQL for its field class.
QString literal(const QString& field, const QString& value, TFilterFieldClass cls, bool endOfDay = false) {
    QString result;
    switch (cls) {
    case TFilterFieldClass::String:
    // Text and other fields are always quoted.
    case TFilterFieldClass::Other:
        return SqlQuoted(value);
    case TFilterFieldClass::Number:
        if (!TrySqlNumber(value, result))
            raiseInvalid(field, value);
        return result;
    case TFilterFieldClass::DateTime:
        // Only the upper bound of a range passes endOfDay as true.
        if (!TrySqlDate(value, endOfDay, result))
            raiseInvalid(field, value);
        return result;
    case TFilterFieldClass::Date:
        // The engine does not read a time into a DATE, and a day bound takes in the whole day.
        if (!TrySqlDate(value, false, result))
            raiseInvalid(field, value);
        // The literal is cut to its first eleven characters and the quote is closed again.
        return result.left(11) + u'\'';
    case TFilterFieldClass::Generic:
        // A field the dataset lacks: a number goes bare as before, anything else quoted.
        return TrySqlNumber(value, result) ? result : SqlQuoted(value);
    }
    // Reached only for a value outside the enumerators.
    return SqlQuoted(value);
}

} // namespace

QString TFilterValue::GetSQL(TFilterFieldClass fieldClass) const {
    // A value of only separators, such as "|", gives no condition.
    if (QString(Value).remove(u'|').isEmpty())
        return {};
    const QStringList lines = Value.split(u'|');
    QString result;
    switch (Kind) {
    case 1:
    case 2:
    case 3:
    case 4: {
        checkFieldName(FieldName);
        // Kinds 1 to 4 take the whole Value, any "|" included, as one literal.
        const QString v = literal(FieldName, Value, fieldClass);
        if (Kind == 1)
            result = FieldName + u'=' + v;
        else if (Kind == 2)
            result = FieldName + QStringLiteral("<>") + v;
        else if (Kind == 3)
            result = FieldName + QStringLiteral(">=") + v;
        else
            result = FieldName + QStringLiteral("<=") + v + QStringLiteral(" and ") + FieldName + QStringLiteral(">0");
        break;
    }
    case 5: {
        checkFieldName(FieldName);
        // A range is written "lo|hi", and either side may be empty: "|100" gives only the upper
        // bound.
        const QString lo = lines.value(0);
        const QString hi = lines.value(1);
        const QString min = lo.isEmpty() ? QString() : literal(FieldName, lo, fieldClass);
        const QString max = hi.isEmpty() ? QString() : literal(FieldName, hi, fieldClass, true);
        QStringList parts;
        // With a distinct second field, the lower bound is tested on FieldName2 and the upper on
        // FieldName. Each iif replaces a 0 in its field with a constant before the comparison.
        if (!FieldName2.isEmpty() && FieldName2 != FieldName) {
            checkFieldName(FieldName2);
            if (!min.isEmpty())
                parts << QStringLiteral("iif(%1<>0,%1,9999999999999999)>=%2").arg(FieldName2, min);
            if (!max.isEmpty())
                parts << QStringLiteral("iif(%1<>0,%1,-9999999999999999)<=%2").arg(FieldName, max);
        } else {
            if (!min.isEmpty())
                parts << FieldName + QStringLiteral(">=") + min;
            if (!max.isEmpty())
                parts << FieldName + QStringLiteral("<=") + max;
        }
        result = parts.join(QStringLiteral(" and "));
        break;
    }
    case 6: {
        checkFieldName(FieldName);
        QStringList parts;
        // Each "|"-separated entry is one alternative, and the alternatives are joined with "or".
        for (const QString& w : lines) {
            if (fieldClass == TFilterFieldClass::String) {
                bool escaped = false;
                const QString pattern = SqlQuoted(QStringLiteral("%|") + SqlLikeEscaped(w, &escaped) + QStringLiteral("|%"));
                // The field is wrapped in "|" and matched against "%|w|%", so it matches when it
                // equals w or holds w as a whole "|"-delimited element. The ESCAPE clause is added
                // only when SqlLikeEscaped reports that it escaped something.
                parts << QStringLiteral("'|'||%1||'|' LIKE %2").arg(FieldName, pattern) +
                             (escaped ? QStringLiteral(" ESCAPE '\\'") : QString());
            } else {
                parts << FieldName + u'=' + literal(FieldName, w, fieldClass);
            }
        }
        result = parts.join(QStringLiteral(" or "));
        break;
    }
    case 7:
        // Kind 7 uses its SQL text as it stands.
        result = SQL;
        break;
    default:
        // Unknown kinds give no condition.
        break;
    }
    if (result.isEmpty())
        return {};
    // The parentheses make "not" and the "and" join in BuildWhere apply to the whole condition:
    // Kind 2 with Exclude becomes "not (F<>v)".
    result = u'(' + result + u')';
    return Exclude ? QStringLiteral("not ") + result : result;
}

QString TFilterValue::GetSQL(const fb::DataSet* dataSet) {
    if (FieldClass == TFilterFieldClass::Generic && dataSet) {
        // The full name is tried first, then the part after the last dot: "T.NAME" is looked up as
        // "NAME".
        int i = dataSet->fieldIndex(FieldName);
        if (i < 0 && FieldName.contains(u'.'))
            i = dataSet->fieldIndex(FieldName.section(u'.', -1));
        // The class found is stored, so later calls skip the lookup. With no dataset or no match
        // the class stays Generic.
        if (i >= 0)
            FieldClass = FilterFieldClassOf(dataSet->fieldInfo(i));
    }
    return GetSQL(FieldClass);
}

int TFilterValueList::Add(const QString& fieldName, const QString& fieldName2, const QString& value,
                          const QString& sql, quint8 kind, bool exclude) {
    // A second condition on the same field and exclude flag adds nothing. It only fills an empty
    // Value and returns the existing index, and its other arguments are ignored.
    const int i = IndexOf(fieldName, exclude);
    if (i >= 0) {
        TFilterValue& existing = *m_items[size_t(i)];
        if (!value.isEmpty() && existing.Value.isEmpty())
            existing.Value = value;
        return i;
    }
    auto item = std::make_unique<TFilterValue>();
    item->FieldName = fieldName;
    item->FieldName2 = fieldName2;
    item->Value = value;
    item->SQL = sql;
    item->Kind = kind;
    item->Exclude = exclude;
    m_items.push_back(std::move(item));
    return int(m_items.size()) - 1;
}

int TFilterValueList::IndexOf(const QString& fieldName, bool exclude) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->FieldName == fieldName && m_items[i]->Exclude == exclude)
            return int(i);
    return -1;
}

void TFilterValueList::MoveToEnd(const QStringList& fieldNames) {
    for (const QString& name : fieldNames) {
        // Each name in turn has its entries moved behind the rest, with order kept: [A,B,C] with
        // names [A,B] becomes [B,C,A] and then [C,A,B].
        std::stable_partition(m_items.begin(), m_items.end(),
                              [&](const auto& item) { return item->FieldName != name; });
    }
}

QString TFilterValueList::GetValue(const QString& fieldName, bool exclude) const {
    const int i = IndexOf(fieldName, exclude);
    // A missing condition and an empty value both read as an empty string.
    return i < 0 ? QString() : m_items[size_t(i)]->Value;
}

TFilterValue* TFilterValueList::GetItem(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

QString TFilterValueList::BuildWhere(const fb::DataSet* dataSet, QVariantMap* params) {
    QStringList parts;
    for (const auto& item : m_items) {
        QString sql;
        // The renderer gets an empty second argument.
        if (item->Kind == 7 && CustomRenderer)
            sql = CustomRenderer(*item, QString());
        else
            sql = item->GetSQL(dataSet);
        if (sql.isEmpty())
            continue;
        parts << sql;
        // Params are merged only for a Kind 7 condition that produced SQL and only when a map is
        // given; a key already in the map is overwritten.
        if (item->Kind == 7 && params)
            for (auto it = item->Params.cbegin(); it != item->Params.cend(); ++it)
                params->insert(it.key(), it.value());
    }
    // An empty list, or one whose conditions are all empty, gives an empty string.
    return parts.join(QStringLiteral(" and "));
}
