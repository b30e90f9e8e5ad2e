#pragma once

#include "core/base/DataClasses.h"

#include <QString>

#include <memory>
#include <vector>

namespace fb {
class Transaction;
}

// One column value of the source object, as its text in the program's formats (empty for
// NULL).
class TObjectParam {
public:
    TObjectParam(const QString& name, const QString& value) : Name(name), Value(value) {}

    // The text as a whole number; 0 when it is not one.
    int AsInteger() const;
    // The text read back as TextToFloatAny reads the program's numbers; 0 when no number.
    double AsFloat() const;
    // True exactly for "1".
    bool AsBoolean() const;

    QString Name;
    QString Value;
};

// The source object's column values in the order they were added.
class TObjectParamList {
public:
    void Add(const QString& name, const QString& value);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const TObjectParam& Items(int index) const { return *m_items.at(size_t(index)); }
    // The first parameter of exactly that name (case counts), or -1.
    int IndexOf(const QString& name) const;
    // Raises "Параметр %s не найден." when the list lacks the name.
    const TObjectParam& Find(const QString& name) const;

private:
    std::vector<std::unique_ptr<TObjectParam>> m_items;
};

// Reads the columns that the conditions of auto-matching need of one record.
class TObjectParamProvider {
public:
    virtual ~TObjectParamProvider() = default;
    virtual void Load(TObjectParamList& list) = 0;
};

// One estate record (DataClass 1-10) read in the given transaction.
class TObjectParamProviderEstate : public TObjectParamProvider {
public:
    TObjectParamProviderEstate(fb::Transaction& tr, DataClass dataClass, qint64 objectId)
        : m_tr(tr), m_dataClass(dataClass), m_objectId(objectId) {}

    // Clears the list, then one parameter per selected column named as the result names
    // it ("m.CITY_ID" gives CITY_ID). Raises "Исходный объект не найден в базе данных."
    // when the record is missing.
    void Load(TObjectParamList& list) override;
    // The select list; each level appends its columns to its parent's.
    virtual QString GetFieldList() const;

    DataClass dataClass() const { return m_dataClass; }
    qint64 objectId() const { return m_objectId; }

private:
    fb::Transaction& m_tr;
    DataClass m_dataClass;
    qint64 m_objectId;
};

class TObjectParamProviderObject : public TObjectParamProviderEstate {
public:
    using TObjectParamProviderEstate::TObjectParamProviderEstate;
    QString GetFieldList() const override;
};

class TObjectParamProviderDemand : public TObjectParamProviderEstate {
public:
    using TObjectParamProviderEstate::TObjectParamProviderEstate;
    QString GetFieldList() const override;
};

#define DV_OBJECT_PARAM_PROVIDER(Name, Base)                                                                 \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        QString GetFieldList() const override;                                                               \
    };

DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderCommerce, TObjectParamProviderObject)
DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderCommerceDemand, TObjectParamProviderDemand)
DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderFlat, TObjectParamProviderObject)
DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderFlatDemand, TObjectParamProviderDemand)
DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderHouse, TObjectParamProviderObject)
DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderHouseDemand, TObjectParamProviderDemand)
DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderGarage, TObjectParamProviderObject)
DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderGarageDemand, TObjectParamProviderDemand)
DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderLand, TObjectParamProviderObject)
DV_OBJECT_PARAM_PROVIDER(TObjectParamProviderLandDemand, TObjectParamProviderDemand)

#undef DV_OBJECT_PARAM_PROVIDER

// The provider of an estate DataClass; EInvalidArgument for any other class.
std::unique_ptr<TObjectParamProviderEstate> CreateObjectParamProvider(fb::Transaction& tr,
                                                                      DataClass dataClass, qint64 objectId);
