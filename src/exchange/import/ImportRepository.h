#pragma once

#include <QString>

class TekItemInt;
class TIdList;

// The database side of the import entities. The import run implements it on the data
// module's write transaction without committing; the values of an item are read and written
// through the fields of the entity's list (fields with a database name are columns).
class TImportRepositoryObjectInt {
public:
    virtual ~TImportRepositoryObjectInt() = default;
    // Finds the stored record of the item and puts its ID into it (0 when none). True when
    // there is none or the current user may change it; false for another agent's record, a
    // record being handed over, and a failed search (logged).
    virtual bool Find(TekItemInt& item) = 0;
    // Writes a new record and puts its ID into the item.
    virtual void Insert(TekItemInt& item) = 0;
    virtual void Update(TekItemInt& item) = 0;
};

// Clients are found by any of their phones.
class TImportRepositoryContactInt : public TImportRepositoryObjectInt {
public:
    // The eight stored phones of the item's client into its phone fields (a missing one
    // empty); a failure is logged and leaves the item as it was.
    virtual void LoadPhones(TekItemInt& item) = 0;
};

// Objects are found by their external id, which also gives their code ("Код ДВ").
class TImportRepositoryEstateInt : public TImportRepositoryObjectInt {
public:
    // The object's client links: "<CONTACT_ID>=<CONTACT_STATUS_ID>" in their order, joined by "|".
    virtual QString GetObjectContacts(TekItemInt& item) = 0;
    virtual void SetObjectContacts(TekItemInt& item, const QString& links) = 0;
    // Deletes the user's objects of the kind that the run replaces, except the listed ids;
    // the number deleted.
    virtual int DeleteOld(const TIdList& exceptIds) = 0;
    // The agency's objects of the kind (with the run's key, when it has one) that the user may
    // not delete: their ids into the list (cleared first), their codes joined by ", ". With
    // excludeItems the objects of the run's own items are left out.
    virtual QString CollectNotOwn(bool excludeItems, TIdList& ids) = 0;
};
