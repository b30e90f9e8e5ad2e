#pragma once

#include "core/data/Buildings.h"
#include "editing/base/EditFrame.h"
#include "editing/frames/LocationCommon.h"

#include <QString>
#include <QUrl>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TDistrictListDelegate;
class TEditDataEstate;
class TSpinEdit;

// The address part of every offer editor: region, sub-region, city or locality, street and
// building kept consistent as a cascade, the district and the other address books, the office or
// flat number, the walking distances, the territorial zone and the map point. It writes the
// derived names (locality, street, cooperative), the building number and the point before the
// record is posted.
class TfrObjectLocation : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrObjectLocation(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    bool IsModified() const override { return m_pointModified; }
    void ClearModified() override { m_pointModified = false; }
    void BindFields() override;
    void AddNavigatorNodes() override;
    bool LoadExtra() override { return true; }
    void UpdateControls() override;
    void AfterLookups() override;
    void AfterLoad(TEditDataSet& record) override;
    bool Validate(bool publishToMultiListing, quint8 level) override;
    bool BeforePost() override;

    // The binding table of the frame's kind and the others (rows of other kinds are hidden).
    QList<TLocationBinding> Bindings() const;

    // The point as "lat,lon" with 13 decimals and "." whatever the locale; empty unless both
    // coordinates are non-zero.
    static QString FormatGeoPoint(double latitude, double longitude);
    QString FormatGeoPoint() const { return FormatGeoPoint(Latitude, Longitude); }
    // Takes "lat,lon" (both numbers, latitude within ±90, longitude within ±180) as the point and
    // marks it modified; anything else changes nothing and answers false.
    bool ParseGeoPoint(const QString& text);
    QString GetLocalityText() const;
    QString GetStreetText() const;
    int GetMapZoom() const;
    bool PointSet() const { return Latitude != 0 && Longitude != 0; }
    // The known building of the address hands its attributes and, for commerce, flats and
    // garages, its point (none included) to the record.
    void ApplyBuildingInfo();
    // The street-panorama page of the address.
    QUrl StreetViewUrl() const;

    // The cascade and the other exits.
    void cbRegion_IdEnter();
    void cbRegion_IdExit();
    void cbSubRegion_IdEnter();
    void cbSubRegion_IdExit();
    void cbCity_IdEnter();
    void cbCity_IdExit();
    void cbLOCATION_IDEnter();
    void cbLOCATION_IDExit();
    void cbStreet_IdExit();
    void cbCOOPERATIVE_IDExit();
    void cbBuilding_NumExit();
    void edOFFICE_NUMExit();
    // The type-ahead boxes (locality, street, cooperative).
    void DefaultComboBoxKeyDown(QComboBox* box, int key);
    void TypeAheadKeyUp(QComboBox* box, int key);
    void TypeAheadCloseUp(QComboBox* box);
    // The map.
    void btGetGeoCoordinatesClick();
    void laShowOnMapDblClick();
    void laShowStreetViewDblClick();

    double Latitude = 0;
    double Longitude = 0;
    // The flat editor copies the flat type, material, floors and ceiling height; the commerce
    // editor the floors.
    std::function<void(const TBuildingParams&)> OnBuildingInfo;

    TLocationComboBox* cbRegion_Id;
    TLocationComboBox* cbSubRegion_Id;
    TLocationComboBox* cbLOCATION_ID;
    TLocationComboBox* cbCity_Id;
    TLocationComboBox* cbStreet_Id;
    TLocationComboBox* cbBuilding_Num;
    QLabel* laShowOnMap;
    QLabel* laShowStreetView;
    QCheckBox* ckFirst_Line;
    QLineEdit* edOFFICE_NUM;
    QLineEdit* edFLAT_NUM_DOC;
    QLabel* laGEO;
    QPushButton* btGetGeoCoordinates;
    QLabel* laNoCoords;
    TLocationComboBox* cbDistrict_Id;
    TLocationComboBox* cbMETRO_ID;
    TLocationComboBox* cbMICRO_DISTRICT_ID;
    TLocationComboBox* cbTRADE_OFFICE_CENTER_ID;
    TLocationComboBox* cbLIVE_COMPLEX_ID;
    TLocationComboBox* cbCOOPERATIVE_ID;
    QLineEdit* edADDRESS_NOTE;
    TSpinEdit* edREMOTENESS_FROM_CITY;
    QLabel* laAvailability;
    TSpinEdit* edAVAILABLE_BUS;
    TSpinEdit* edAVAILABLE_METRO;
    TSpinEdit* edAVAILABLE_BUS_TO_METRO;
    QLabel* laZone;
    QTreeView* tvZone_ID;
    TDistrictListDelegate* DistrictDelegate;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TEditDataEstate& data() const;
    qint64 comboId(QObject* box) const;
    void setComboId(QComboBox* box, qint64 id, bool modified);
    int regionKey() const;
    int cityKey() const;
    quint8 mode() const;
    bool isKind(TKinds kinds) const { return HasKind(kinds, GetDataClass()); }
    void refillLocalities(const QString& filter = QString());
    void refillBuildings();
    // Refills a type-ahead box keeping what was typed and where the caret stood.
    void refillKeepingText(QComboBox* box, const std::function<void()>& fill);
    void selectTypedItem(QComboBox* box, bool modified);
    void refreshEditor();
    void setRowVisible(QWidget* control, bool visible);
    QString localityText() const;
    QString buildingText() const;
    void applyTabOrder();
    // Leaving the street or house box applies the building only when the address changed since
    // it was last applied (or loaded): passing through the boxes must not replace the point.
    void applyBuildingIfChanged();
    void rememberAppliedBuilding();

    TLocationRows m_rows;
    TPanel* m_pointLine = nullptr;
    TPanel* m_buildingLine = nullptr;
    int m_entryRegion = 0;
    int m_entrySubRegion = 0;
    int m_entryCity = 0;
    int m_entryLocality = 0;
    QString m_entryLocalityText;
    qint64 m_appliedStreet = 0;
    QString m_appliedBuilding;
    bool m_pointModified = false;
    QString m_remembered;
};
