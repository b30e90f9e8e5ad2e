#pragma once

// The demand cards: their common base with the map of the wanted area, and the cards of
// commercial property, flats, houses, garages and land.

#include "cards/CardFormObject.h"

#include <memory>
#include <span>

class TCardMapObject;
class TFieldRow;

class TCardFormEstateDemand : public TCardFormEstate {
    Q_OBJECT
public:
    TCardFormEstateDemand(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                          const TCardDataMaker& makeData);
    ~TCardFormEstateDemand() override;

    // The wanted area as geo text (empty when the level hides it), set while the lines are built.
    QString GeoText;
    QString MapLocationText; // screen only
    quint8 MapZoom = 0;

    // The area's map of the last build; none without an area.
    TCardMapObject* MapItem() const { return m_map; }

    void SetSelectSql() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;

    void AddMapItems();
    int GetMapZoom() const;
    QString GetMapLocationText() const;
    void ShowAreaOnMap();

    // The blocks every demand kind places in its list.
    void AddLocationItems();
    void AddDealItems();
    void AddSellerAgentShare();
    void AddAgreementItems();
    void AddFileItems();

protected:
    void RunLineBlock(const QString& key) override;

    // "Заявка " + CODE + ", " + the kind + ", " + the demand type, for HEADER_STR; else the
    // kind's formatter of the name; else the base's texts.
    void KindFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text, const char* kind,
                       QString (*demandType)(const TFieldRow& row), std::span<const TKindText> texts);

private:
    std::unique_ptr<TCardMapObject> m_mapOnScreen;
    TCardMapObject* m_map = nullptr;
};

class TfmCardCommerceDemand : public TCardFormEstateDemand {
    Q_OBJECT
public:
    using TCardFormEstateDemand::TCardFormEstateDemand;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;

protected:
    std::unique_ptr<TCardItemObject> MakeDetailObject(const QString& key) override;
};

class TfmCardFlatDemand : public TCardFormEstateDemand {
    Q_OBJECT
public:
    using TCardFormEstateDemand::TCardFormEstateDemand;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
};

class TfmCardHouseDemand : public TCardFormEstateDemand {
    Q_OBJECT
public:
    using TCardFormEstateDemand::TCardFormEstateDemand;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
};

class TfmCardGarageDemand : public TCardFormEstateDemand {
    Q_OBJECT
public:
    using TCardFormEstateDemand::TCardFormEstateDemand;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
};

class TfmCardLandDemand : public TCardFormEstateDemand {
    Q_OBJECT
public:
    using TCardFormEstateDemand::TCardFormEstateDemand;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
};

// Registers the five demand cards with the card factory.
void RegisterDemandCards();
