#pragma once

#include "core/base/ReferenceIds.h"
#include "exchange/import/ImportEntity.h"
#include "exchange/import/ImportRepository.h"

#include "core/data/Buildings.h"

#include <QSet>

#include <functional>
#include <memory>

class TIdList;
namespace fb {
class Query;
}

// The spelled-out words of an address shortened as the address books write them; a rule
// applies when the text ends with its word (letter case aside) and then replaces every
// occurrence of the word.
QString AbbreviateRegion(const QString& text);
// "район" shortened, and " р-н" appended when the text does not end with it.
QString AbbreviateSubregion(const QString& text);
QString AbbreviateStreet(const QString& text);

// The contact status of the link between an imported object and its client.
constexpr int kImportContactStatus = refid::ClientOwner;

// The delimiter of the parts of a display text and of the values left unrecognized.
inline const QString kImportComma = QStringLiteral(", ");

// The objects of an import run: the steps every kind shares, saving and the client links.
class TImportEstate : public TImportObject {
public:
    using TImportObject::TImportObject;
    ~TImportEstate() override;

    // Also names the multilisting display after the column.
    void Init() override;

    void SetRepository(std::unique_ptr<TImportRepositoryEstateInt> repository);
    TImportRepositoryEstateInt* Repository() const { return m_repository.get(); }

    // False for an item with an error; otherwise updates the object found by external id or
    // inserts a new one, and counts it.
    bool Save(TekItemInt& item) override;
    // Adds the client to the object's links (status 1190) unless it is linked already.
    void LinkClient(TekItemInt& item, qint64 clientId);
    // Every item's ID that is not 0.
    void AddItemIds(TIdList& ids) const;
    // Deletes the objects the run replaces, except the listed ones, and counts them.
    void DeleteOld(const TIdList& exceptIds);
    // The position of the item's client in the client list.
    int GetClientIndex(const TekItemInt& item) const;
    void SetClientIndex(TekItemInt& item, int index) const;

    int InsertedCount = 0;
    int UpdatedCount = 0;
    int DeletedCount = 0;

    // The address book's data of a building; the data module's by default, its statement
    // kept for the run's rows.
    std::function<bool(int streetId, int buildingNum, const QString& corpus, TBuildingParams& params)>
        BuildingInfo;

protected:
    // The field groups every kind's list is made of.
    void AddHeadFields();
    void AddCommissionFields();
    void AddStateFields();
    void AddElectricityFields();
    void AddTailFields();

    // The shared steps, run by each kind's ParseRow in its own order.
    void ReadExternalId();
    void ReadOwnership();
    void ReadOfferType();
    void ReadLocation();
    void ReadStreetAndHouse();
    void ReadComment();
    void ReadState();
    void ReadElectricity();
    void ReadCommission();
    void ReadMls();

    // The city key of the object's reference lookups (REF_CITY_ID).
    int ObjectCity() const;
    // A value beyond the field's limit becomes 0 (a derived value the column cannot hold).
    void SetFloatWithin(const char* key, double value) const;

private:
    std::unique_ptr<TImportRepositoryEstateInt> m_repository;
    QSet<QString> m_externalIds; // case-folded, of the items parsed so far
    std::unique_ptr<fb::Query> m_buildingQuery;
};
