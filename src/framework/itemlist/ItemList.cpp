/*
 * Holds the item-list framework's owning containers for values, items and fields, each kept as
 * unique_ptrs in a vector. They hand out raw pointers that stay valid until the owner removes or
 * clears the entry. An item is built from a field list with one value per field, and each value's
 * kind follows its field's data kind, converted from a loosely typed argument by the helpers
 * below. All indexed getters share one bounds check that raises EListError.
 */
#include "framework/itemlist/ItemList.h"

#include "framework/itemlist/ItemValues.h"
#include "platform/Exceptions.h"

#include <algorithm>

namespace {

[[noreturn]] void RaiseIndexError(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Checks the index against the vector before reading, so -1 or Count() raise EListError instead of
// reaching past the end; ownership stays with the list.
template <typename List> auto* ItemAt(const List& list, int index) {
    if (index < 0 || size_t(index) >= list.size())
        RaiseIndexError(index);
    return list[size_t(index)].get();
}

// Only signed integer types count here; an unsigned integer argument, like a text such as "12",
// falls through to the cleared value.
bool IsIntegerArgument(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool IsFloatArgument(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Each kind takes only the argument types it checks for and otherwise gets its zero value; text is
// never parsed. For ekInteger, a QString "5" gives 0 while an int 5 gives 5.
std::unique_ptr<TekItemValueInt> ValueFromArgument(quint8 dataKind, const QVariant& v) {
    switch (dataKind) {
    case ekString:
        return std::make_unique<TekStringItemValue>(v.typeId() == QMetaType::QString ? v.toString()
                                                                                     : QString());
    case ekInteger:
        return std::make_unique<TekIntegerItemValue>(IsIntegerArgument(v) ? v.toLongLong() : 0);
    case ekFloat:
        return std::make_unique<TekFloatItemValue>(IsIntegerArgument(v) || IsFloatArgument(v) ? v.toDouble()
                                                                                              : 0.0);
    case ekBoolean:
        return std::make_unique<TekBooleanItemValue>(v.typeId() == QMetaType::Bool && v.toBool());
    case ekDateTime:
        // A date-time takes only a floating-point argument, so an integer day count such as 45000
        // gives 0.
        return std::make_unique<TekDateTimeItemValue>(IsFloatArgument(v) ? v.toDouble() : 0.0);
    default:
        return CreateItemValue(dataKind); // raises for the unknown kind
    }
}

} // namespace

// Values ----------------------------------------------------------------------------

TekItemValueInt* TekItemValueList::GetValue(int index) const {
    return ItemAt(m_values, index);
}

int TekItemValueList::Add(std::unique_ptr<TekItemValueInt> value) {
    m_values.push_back(std::move(value));
    // The new value's index, which equals its field's index when values are added in field order.
    return Count() - 1;
}

void TekItemValueList::Clear() {
    m_values.clear();
}

// Items -----------------------------------------------------------------------------

TekItem::TekItem(const TekItemFieldListInt& fields, const QVariantList& values) {
    // values.value(i) answers an invalid QVariant past the end of the list. With fields [ekString,
    // ekInteger] and values {"abc"}, the item holds "abc" and 0; arguments beyond the field count
    // are ignored.
    for (int i = 0; i < fields.Count(); ++i)
        AddValue(ValueFromArgument(fields.GetField(i)->GetDataKind(), values.value(i)));
}

TekItemValueInt* TekItem::GetValue(int fieldIndex) const {
    return m_values.GetValue(fieldIndex);
}

void TekItem::AddValue(std::unique_ptr<TekItemValueInt> value) {
    m_values.Add(std::move(value));
}

TekItemInt* TekItemList::GetItem(int index) const {
    return ItemAt(m_items, index);
}

int TekItemList::Add(std::unique_ptr<TekItemInt> item) {
    m_items.push_back(std::move(item));
    return Count() - 1;
}

int TekItemList::AddValues(const TekItemFieldListInt& fields, const QVariantList& values) {
    return Add(std::make_unique<TekItem>(fields, values));
}

int TekItemList::AddNew(const TekItemFieldListInt& fields) {
    return AddValues(fields, {});
}

int TekItemList::IndexOfText(int fieldIndex, const QString& text) const {
    // A linear scan that returns the first match, so with repeated texts the lowest index wins; -1
    // when nothing matches.
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->GetValue(fieldIndex)->GetAsString().compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TekItemList::IndexOfId(int fieldIndex, qint64 id) const {
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->GetValue(fieldIndex)->GetAsInt64() == id)
            return i;
    return -1;
}

void TekItemList::SetParent(TekItemInt* child, TekItemInt* parent) {
    // Copies the parent's id value into the child's parent field; with a flat list's -1 indexes, a
    // TekItem's GetValue raises EListError.
    child->GetValue(ParentFieldIndex)->SetAsInt64(parent->GetValue(IdFieldIndex)->GetAsInt64());
}

void TekItemList::Remove(TekItemInt* item) {
    // Matched by address, so only that exact object is erased and freed; pointers to it dangle
    // afterwards.
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [item](const auto& p) { return p.get() == item; });
    if (it != m_items.end())
        m_items.erase(it);
}

void TekItemList::Clear() {
    m_items.clear();
}

// Fields ----------------------------------------------------------------------------

TekItemFieldInt* TekItemFieldList::GetField(int index) const {
    return ItemAt(m_fields, index);
}

void TekItemFieldList::CollectIndexes(TekIdList& indexes, quint16 mask) const {
    // Cleared first, so the result holds only this call's indexes. A field with usage 3 passes
    // mask ekEditorRow (2), one with usage 1 does not, and mask 0 takes every field.
    indexes.Clear();
    for (int i = 0; i < Count(); ++i)
        if ((m_fields[size_t(i)]->GetUsage() & mask) == mask)
            indexes.Add(i);
}

int TekItemFieldList::AddField(std::unique_ptr<TekItemFieldInt> field) {
    m_fields.push_back(std::move(field));
    return Count() - 1;
}

int TekItemFieldList::Add(const QString& name, const QString& caption, quint8 dataKind, quint8 controlKind,
                          quint16 validators, quint16 usage, quint8 alignment, qint32 width) {
    auto field = std::make_unique<TekItemField>();
    field->SetName(name);
    field->SetCaption(caption);
    field->SetDataKind(dataKind);
    field->SetControlKind(controlKind);
    field->SetValidators(validators);
    field->SetUsage(usage);
    field->SetAlignment(alignment);
    field->SetWidth(width);
    return AddField(std::move(field));
}

void TekItemFieldList::Clear() {
    m_fields.clear();
}
