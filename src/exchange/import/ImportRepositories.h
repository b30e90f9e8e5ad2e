#pragma once

#include "exchange/import/ImportEntity.h"
#include "exchange/import/ImportRepository.h"

#include "framework/itemlist/ItemListProvider.h"

#include <QStringList>

#include <memory>

namespace fb {
class Query;
class Transaction;
} // namespace fb

class TImportContact;
class TImportEstate;

// The database side of an import entity: its items written by an insert and an update
// statement whose parameters are bound from the fields of the same names, plus the run's
// values set by the statement events. Every statement runs on the given transaction without
// committing (the run commits once) and is prepared once for the run.
class TImportRepositoryObject : public TekFIBItemListProvider {
public:
    TImportRepositoryObject(fb::Transaction& tr, TImportEntity& entity);
    ~TImportRepositoryObject() override;

protected:
    // A statement of the repository's own, prepared on first use and kept for the run.
    fb::Query& Statement(std::unique_ptr<fb::Query>& slot, const QString& sql);
    TekItemValueInt* ValueOf(TekItemInt& item, const char* key) const;
    static double Now();

    TImportEntity& Entity;
    const TImportRunParams Run;
};

class TImportRepositoryContact final : public TImportRepositoryObject, public TImportRepositoryContactInt {
public:
    TImportRepositoryContact(fb::Transaction& tr, TImportContact& entity);
    ~TImportRepositoryContact() override;

    bool Find(TekItemInt& item) override;
    void Insert(TekItemInt& item) override { TImportRepositoryObject::Insert(item); }
    void Update(TekItemInt& item) override { TImportRepositoryObject::Update(item); }
    void LoadPhones(TekItemInt& item) override;

private:
    std::unique_ptr<fb::Query> m_find, m_phones;
};

// The objects of one kind in its table; the column list is the kind's.
class TImportRepositoryEstate : public TImportRepositoryObject, public TImportRepositoryEstateInt {
public:
    ~TImportRepositoryEstate() override;

    bool Find(TekItemInt& item) override;
    void Insert(TekItemInt& item) override;
    void Update(TekItemInt& item) override { TImportRepositoryObject::Update(item); }
    // Nothing is read for the object inserted last: no trigger links a new record.
    QString GetObjectContacts(TekItemInt& item) override;
    void SetObjectContacts(TekItemInt& item, const QString& links) override;
    int DeleteOld(const TIdList& exceptIds) override;
    QString CollectNotOwn(bool excludeItems, TIdList& ids) override;

    const QString& Table() const { return m_table; }

protected:
    // columns: the kind's columns after the shared head (and the office or flat number).
    TImportRepositoryEstate(fb::Transaction& tr, TImportEstate& entity, const QString& numberColumn,
                            const QStringList& columns);
    // The external id as stored (lower case); run before every insert and update.
    virtual void SetImportingId(TekItemInt& item);

private:
    QString m_table;
    std::unique_ptr<fb::Query> m_find, m_links, m_setLinks;
    qint64 m_insertedId = 0; // of the record inserted last, until its links are read
};

class TImportRepositoryCommerce final : public TImportRepositoryEstate {
public:
    TImportRepositoryCommerce(fb::Transaction& tr, TImportEstate& entity);

protected:
    // Also: a floor of magnitude 9999 (no floor read) is stored as NULL.
    void SetImportingId(TekItemInt& item) override;
};

class TImportRepositoryFlat final : public TImportRepositoryEstate {
public:
    TImportRepositoryFlat(fb::Transaction& tr, TImportEstate& entity);
};

class TImportRepositoryHouse final : public TImportRepositoryEstate {
public:
    TImportRepositoryHouse(fb::Transaction& tr, TImportEstate& entity);
};

class TImportRepositoryGarage final : public TImportRepositoryEstate {
public:
    TImportRepositoryGarage(fb::Transaction& tr, TImportEstate& entity);
};

class TImportRepositoryLand final : public TImportRepositoryEstate {
public:
    TImportRepositoryLand(fb::Transaction& tr, TImportEstate& entity);
};

// The repository of the entity's kind, handed to it. EInvalidArgument for another kind.
void ConnectImportRepository(fb::Transaction& tr, TImportEstate& objects);
void ConnectImportRepository(fb::Transaction& tr, TImportContact& clients);
