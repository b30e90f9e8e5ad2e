#pragma once

// The card models of records owned by an agent: what a viewer may see of them (full access,
// or the record's openness level) and their titles.

#include "cards/CardData.h"

class TPublicLevel;

class TCardDataObject : public TCardData {
public:
    using TCardData::TCardData;
    bool FullAccess = false;
    // The base load (the title), then whether the viewer sees every field.
    void Load() override;
};

// Offers and demands.
class TCardDataEstate : public TCardDataObject {
public:
    using TCardDataObject::TCardDataObject;
    // Rooms are worded as bedrooms and a living room in the record's city.
    bool BedroomCounting = false;
    // The openness level that applies to the viewer; none with full access or without a level.
    TPublicLevel* PublicLevel = nullptr;

    void Load() override;
    bool IsFieldVisible(const QString& fieldName) const override;
    void MakeTitle() override;
    bool GetTitleInDocument() const override { return false; }
};

// "CODE - NAME_AS", with " - Агент: " and the agent's name when he has one.
class TCardDataContact : public TCardDataObject {
public:
    using TCardDataObject::TCardDataObject;
    void MakeTitle() override;
};

// "FULL_NAME", with " - Агент: " and the agent's name when he has one.
class TCardDataCompany : public TCardData {
public:
    using TCardData::TCardData;
    void MakeTitle() override;
};

// Whether the city of the cities book (kind 1003) words rooms as bedrooms: bit 0 of its VAL.
bool CityCountsBedrooms(int cityTag, qint64 cityId);
