#pragma once

#include "editing/base/EditFrame.h"
#include "editing/base/EditingServices.h"
#include "editing/frames/LocationCommon.h"

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;
class TDualListParam;
class TEditDataEstate;
class TSpinEdit;

// One two-list chooser of a demand frame: the available and chosen lists with their buttons and
// an optional filter edit.
struct TDemandChooser {
    QListView* Available = nullptr;
    QListView* Chosen = nullptr;
    QPushButton* Add = nullptr;
    QPushButton* Remove = nullptr;
    QLineEdit* Filter = nullptr;
    QWidget* Box = nullptr; // what the row shows
};

// Where a client wants to live: one region and either one city or several sub-regions and
// localities, lists of districts, metro stations, streets, micro-districts, complexes and
// cooperatives, an area drawn on the map and the wished distances.
class TfrDemandLocation : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrDemandLocation(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    bool IsModified() const override { return m_geoModified; }
    void ClearModified() override { m_geoModified = false; }
    void BindFields() override;
    void AddNavigatorNodes() override;
    void UpdateControls() override;
    void AfterLookups() override;
    void AfterLoad(TEditDataSet& record) override;
    bool Validate(bool publishToMultiListing, quint8 level) override;
    bool BeforePost() override;

    QList<TLocationBinding> Bindings() const;
    // The chooser of a field ("SUBREGION_IDS", "LOCATION_IDS", "STREET_IDS" ...); none when the
    // kind does not bind it.
    TDualListParam* Chooser(const QString& field) const;

    QString GetAddressText() const;
    int GetMapZoom() const;
    // The wished area as stored: rectangles "lat,lon;lat,lon" joined by "|".
    const QString& GeoText() const { return m_geoText; }

    void cbRegion_IdEnter();
    void cbRegion_IdExit();
    void cbCity_IdEnter();
    void cbCity_IdExit();
    void btGetGeoCoordinatesClick();
    void btShowOnMapClick();
    // The change rules of the choosers.
    void SubRegionsChanged();
    void LocalitiesChanged();
    void StreetsChanged();

    TLocationComboBox* cbRegion_Id;
    TDemandChooser SubRegions;
    TLocationComboBox* cbCity_Id;
    TDemandChooser Localities;
    QLineEdit* edFilterLocation;
    QLabel* SG_GEO;
    QPushButton* btGetGeoCoordinates;
    QLabel* laNoCoords;
    QLabel* SG_SHOW_GEO;
    QPushButton* btShowOnMap;
    QTreeView* tvDistrict_IDS;
    TDemandChooser Metro;
    TDemandChooser Streets;
    QLineEdit* edFilterStreet;
    TDemandChooser MicroDistricts;
    TLocationComboBox* cbBuilding_Num;
    QLabel* laBuilding_Num;
    TDemandChooser LiveComplexes;
    TDemandChooser TradeCenters;
    TDemandChooser Cooperatives;
    QLineEdit* edaddress_note;
    TLocationComboBox* cbFIRST_LINE_WANT_ID;
    QLabel* laAvailability;
    TSpinEdit* edAVAILABLE_BUS;
    TSpinEdit* edAVAILABLE_METRO;
    TSpinEdit* edAVAILABLE_BUS_TO_METRO;
    QLabel* laZone;
    QTreeView* tvZone_IDS;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TEditDataEstate& data() const;
    bool isKind(TKinds kinds) const { return HasKind(kinds, GetDataClass()); }
    TDemandChooser makeChooser(const char* name, QLineEdit* filter);
    void refillLocalities();
    void setCityDash();
    TMapPlace place() const;

    TLocationRows m_rows;
    QList<TDemandChooser*> m_choosers;
    int m_entryRegion = 0;
    int m_entryCity = 0;
    QString m_geoText;
    bool m_geoModified = false;
};

// The demand's place in the simplified address mode: districts of the resort, an address text,
// the coast and sea wishes and the distances.
class TfrDemandLocationSmall : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrDemandLocationSmall(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    void BindFields() override;
    void AddNavigatorNodes() override;
    bool Validate(bool publishToMultiListing, quint8 level) override;

    QList<TLocationBinding> Bindings() const;

    QLineEdit* edADDRESS_NOTE;
    TLocationComboBox* cbFIRST_LINE_WANT_ID;
    QTreeView* tvDistrict_IDS;
    TLocationComboBox* cbSEASCAPE_WANT_ID;
    TLocationComboBox* cbFIRST_COAST_LINE_WANT_ID;
    TSpinEdit* edAVAILABLE_SEA;
    TSpinEdit* edAVAILABLE_SHOP;
    TSpinEdit* edAVAILABLE_CAFE;
    TSpinEdit* edAVAILABLE_CAR_SEA;
    TSpinEdit* edAVAILABLE_CAR_AIRPORT;
    TSpinEdit* edAVAILABLE_CAR_SHOP;
    TSpinEdit* edAVAILABLE_CAR_CAFE;

private:
    TLocationRows m_rows;
};
