#pragma once

// The offer cards: their common base with the photo strip and the map picture beside the card
// tree (the photo lines in documents), and the cards of commercial property, flats, houses,
// garages and land.

#include "cards/CardFormObject.h"
#include "cards/CardObjectDetail.h"
#include "cards/maps/MapWindow.h"
#include "core/data/Buildings.h"

#include <functional>
#include <memory>
#include <span>

class TCardMapObject;
class TDrawGrid;
class TFieldRow;
class TObjectPhotoViewListWithMap;

class TCardFormEstateObject : public TCardFormEstate {
    Q_OBJECT
public:
    TCardFormEstateObject(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                          const TCardDataMaker& makeData);
    ~TCardFormEstateObject() override;

    // The record's place as the map and the street view take it; set while the lines are built.
    QString MapCoordinates;
    QString MapAddress;
    QString MapLocationText;   // screen only
    QString StreetAddressText; // screen only
    quint8 MapZoom = 0;

    // The map line of the last build; none when the record has no place.
    TCardMapObject* MapItem() const { return m_map; }
    // The strip beside the tree; none in a document.
    TObjectPhotoViewListWithMap* PhotoStrip() const { return m_photoStrip.get(); }
    TDrawGrid* PhotoGrid() const { return m_grid; }

    void SetSelectSql() override;
    void SetCaption() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;

    // The photo kinds the viewer may see ("1", "2", "4" joined by ","); empty for none.
    QString GetPhotoTypes() const;
    void AddMapItems();
    int GetMapZoom() const;
    QString GetStreetAddressText() const;
    void ShowObjectOnMap();
    void ShowStreetView();
    void miSaveInFolderClick();

    // The blocks every offer kind places in its list.
    void AddLocationItems();
    void AddRentItems();
    void AddBuyerAgentShare();
    void AddLawItems();
    void AddMediaItems();

    // The read-only map window the card opens (ShowOnMap); tests answer it.
    using TMapShower = std::function<void(const TMapRequest& request)>;
    static void SetMapShower(TMapShower shower);
    // Every card's map window goes through that shower.
    static void ShowMap(const TMapRequest& request);
    // One object or advert shown alone on the map, and its street view; the offer and advert cards share them.
    static void ShowPlaceOnMap(QWidget* owner, const QString& caption, const QString& location,
                               const QString& coordinates, int zoom, const QString& streetAddress);
    static void OpenStreetView(QWidget* owner, const QString& location, const QString& streetAddress);

protected:
    std::unique_ptr<TCardItemObject> MakeDetailObject(const QString& key) override;
    void RunLineBlock(const QString& key) override;

    // "<kind> " + CODE + ", " + the offer type, for HEADER_STR; else the kind's formatter of the
    // name; else the base's texts.
    void KindFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text, const char* header,
                       QString (*offerType)(const TFieldRow& row), std::span<const TKindText> texts);

private:
    std::unique_ptr<TCardMapObject> m_mapOnScreen;
    TCardMapObject* m_map = nullptr;
    TDrawGrid* m_grid = nullptr;
    // Goes before the map it points at.
    std::unique_ptr<TObjectPhotoViewListWithMap> m_photoStrip;
};

// The flats sold together with a flat: one note per flat beside the caption; a double click
// opens that flat's edit window (or its card).
class TCardObjectTogether : public TCardObjectNameList {
public:
    TCardObjectTogether(fb::Transaction* transaction, qint64 id, ::DataClass dataClass);
    QStringList& Notes = Names;

    void Load() override;
    int MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    // Opens the flat of a line.
    void OpenLine(QWidget* owner, int index);
};

class TfmCardCommerce : public TCardFormEstateObject {
    Q_OBJECT
public:
    using TCardFormEstateObject::TCardFormEstateObject;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;

protected:
    std::unique_ptr<TCardItemObject> MakeDetailObject(const QString& key) override;
};

class TfmCardFlat : public TCardFormEstateObject {
    Q_OBJECT
public:
    TfmCardFlat(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                const TCardDataMaker& makeData);

    // The flat's building as read when the caption is set.
    int REGION_ID = 0;
    int SUBREGION_ID = 0;
    int CITY_ID = 0;
    int LOCATION_ID = 0;
    int STREET_ID = 0;
    int FlatNumber = 0; // FLAT_NUM as a whole number, else 0
    int BUILDING_NUM = 0;
    QString LOCATION_NAME;
    QString STREET_NAME;
    QString CORPUS;
    QAction* SchemeAction = nullptr; // "Схема здания"; none in a document

    TBuildingAddress BuildingAddress() const;
    void SetCaption() override;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
    // Opens nothing for a viewer who may not see the house number.
    void ShowBuildingScheme();
    bool HouseNumberShown() const;

    // FLAT_NUM as the number of the flat in its building's scheme: digits only, else 0.
    static int FlatNumberOf(const QString& flatNum);

protected:
    std::unique_ptr<TCardItemObject> MakeDetailObject(const QString& key) override;
};

class TfmCardHouse : public TCardFormEstateObject {
    Q_OBJECT
public:
    using TCardFormEstateObject::TCardFormEstateObject;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
};

class TfmCardGarage : public TCardFormEstateObject {
    Q_OBJECT
public:
    using TCardFormEstateObject::TCardFormEstateObject;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
};

class TfmCardLand : public TCardFormEstateObject {
    Q_OBJECT
public:
    using TCardFormEstateObject::TCardFormEstateObject;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
};

// Registers the five offer cards with the card factory.
void RegisterOfferCards();
