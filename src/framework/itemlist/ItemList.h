#pragma once

#include "framework/itemlist/ItemListInt.h"

#include <vector>

// An owning list of values; a value's position is its field's index.
class TekItemValueList : public TekItemValueListInt {
public:
    // EListError for an index outside the list.
    TekItemValueInt* GetValue(int index) const override;
    int Add(std::unique_ptr<TekItemValueInt> value) override;
    void Clear() override;
    int Count() const { return int(m_values.size()); }

private:
    std::vector<std::unique_ptr<TekItemValueInt>> m_values;
};

// One record: one value per field, at the field's index, of the field's data kind.
// Changed is set by the editor when a value changed and cleared by nothing here.
class TekItem : public TekItemInt {
public:
    TekItem() = default;
    // The values from loosely typed arguments, one per field (see TekItemList::AddValues).
    TekItem(const TekItemFieldListInt& fields, const QVariantList& values);

    TekItemValueInt* GetValue(int fieldIndex) const override;
    bool GetChanged() const override { return m_changed; }
    void SetChanged(bool changed) override { m_changed = changed; }
    void AddValue(std::unique_ptr<TekItemValueInt> value) override;

private:
    TekItemValueList m_values;
    bool m_changed = false;
};

// An owning list of items; a tree when IdFieldIndex and ParentFieldIndex name the
// fields of an item's id and of its parent's id (both -1: a flat list).
class TekItemList : public TekItemListInt {
public:
    int IdFieldIndex = -1;
    int ParentFieldIndex = -1;

    // EListError for an index outside the list.
    TekItemInt* GetItem(int index) const override;
    int Count() const override { return int(m_items.size()); }
    int Add(std::unique_ptr<TekItemInt> item) override;
    // An item from one argument per field, in field order: text from a text argument;
    // an integer from a 32- or 64-bit integer; a float from an integer or a
    // floating-point number; a boolean from a boolean; a date-time from a
    // floating-point number. A missing argument, or one of another kind, gives the
    // cleared value.
    int AddValues(const TekItemFieldListInt& fields, const QVariantList& values) override;
    // An item of cleared values (text '', numbers 0, false, date-time 0).
    int AddNew(const TekItemFieldListInt& fields) override;
    // Letter case does not count.
    int IndexOfText(int fieldIndex, const QString& text) const override;
    int IndexOfId(int fieldIndex, qint64 id) const override;
    // The parent's id into the child's parent field.
    void SetParent(TekItemInt* child, TekItemInt* parent) override;
    // Frees the item; nothing when it is not in the list.
    void Remove(TekItemInt* item) override;
    void Clear() override;

private:
    std::vector<std::unique_ptr<TekItemInt>> m_items;
};

class TekItemField : public TekItemFieldInt {
public:
    QString GetName() const override { return m_name; }
    QString GetCaption() const override { return m_caption; }
    quint8 GetDataKind() const override { return m_dataKind; }
    quint8 GetControlKind() const override { return m_controlKind; }
    quint16 GetValidators() const override { return m_validators; }
    quint16 GetUsage() const override { return m_usage; }
    quint8 GetAlignment() const override { return m_alignment; }
    qint32 GetWidth() const override { return m_width; }
    void SetName(const QString& value) override { m_name = value; }
    void SetCaption(const QString& value) override { m_caption = value; }
    void SetDataKind(quint8 value) override { m_dataKind = value; }
    void SetControlKind(quint8 value) override { m_controlKind = value; }
    void SetValidators(quint16 value) override { m_validators = value; }
    void SetUsage(quint16 value) override { m_usage = value; }
    void SetAlignment(quint8 value) override { m_alignment = value; }
    void SetWidth(qint32 value) override { m_width = value; }

private:
    QString m_name;    // column name in results, parameter name in statements
    QString m_caption; // viewer header, editor row label, name in validation messages
    quint8 m_dataKind = ekString;
    quint8 m_controlKind = 0;
    quint16 m_validators = 0;
    quint16 m_usage = 0;
    quint8 m_alignment = ekAlignByKind;
    qint32 m_width = 0; // 0 or less: by data kind
};

// An owning list of fields; a field's position is its index everywhere else.
class TekItemFieldList : public TekItemFieldListInt {
public:
    // EListError for an index outside the list.
    TekItemFieldInt* GetField(int index) const override;
    int Count() const override { return int(m_fields.size()); }
    // The indexes of the fields whose usage has every bit of the mask, in field order.
    void CollectIndexes(TekIdList& indexes, quint16 mask) const override;
    int AddField(std::unique_ptr<TekItemFieldInt> field) override;
    int Add(const QString& name, const QString& caption, quint8 dataKind, quint8 controlKind = 0,
            quint16 validators = 0, quint16 usage = 0, quint8 alignment = ekAlignByKind,
            qint32 width = 0) override;
    void Clear() override;

private:
    std::vector<std::unique_ptr<TekItemFieldInt>> m_fields;
};
