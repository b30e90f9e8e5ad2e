#pragma once

#include "framework/filterform/FilterForm.h"
#include "framework/filterform/FilterItemTable.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeView;
class TDualListParam;

// The filter dialog of the advert lists: location, the features of the advert kind, prices,
// dates and an area on the map; the panels that fit the list's kind and deal, and the city
// remembered per advert kind.
class TfmFilterOwn : public TFilterForm {
    Q_OBJECT
public:
    TfmFilterOwn(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 subClass, quint8 fillParam);

    bool Apply() override;
    void UpdateControls() override;

    // The setting that remembers the city of this advert kind.
    QString DefaultCityParam() const;
    int DefaultCityId() const { return m_defaultCityId; }
    // The areas drawn on the map: "|" between areas, ";" between an area's two corners.
    QString GeoCoordinates;

    QComboBox* cbCity_Id = nullptr;
    QCheckBox* ckDefaultCity = nullptr;
    QPushButton* btGetGeoCoordinates = nullptr;
    QPushButton* btSHSubRegion = nullptr;
    QLineEdit* edFilterLocation = nullptr;
    QLineEdit* edFilterStreet = nullptr;
    QComboBox* cbBuilding_Num = nullptr;
    QTreeView* tvDistrict = nullptr;
    TDualListParam* SubRegions = nullptr;
    TDualListParam* Locations = nullptr;
    TDualListParam* Metro = nullptr;
    TDualListParam* Streets = nullptr;
    QPushButton* btClear = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // The map dialog from the button.
    void SelectArea();

protected:
    void RegisterItems() override;
    void BeforeLoad() override;
    void AfterLoad() override;
    void AfterApply() override;
    void AfterClear() override;
    void FirstShown() override;

private:
    struct TPanelRows {
        QWidget* Panel;
        std::vector<TFilterItemRow> Rows;
    };
    QWidget* addPanel(const QString& name, const QString& caption);
    void addRows(QWidget* panel, std::vector<TFilterItemRow> rows);
    TDualListParam* addDualList(QWidget* panel, const QString& name, QLineEdit** search, const QString& searchName,
                                const QString& prompt);
    QWidget* panel(const QString& name) const;
    int cityId() const;
    void setParentToCity();
    void updateDefaultCityTick();
    void clearCity();
    void cityChanged();
    void subRegionsChanged();
    void locationsChanged();
    void streetsChanged();
    QString mapAddress() const;
    bool hasBuilding() const;

    std::vector<TPanelRows> m_tables;
    QList<QWidget*> m_panels;
    int m_defaultCityId = 0;
    bool m_subRegionShown = false;
};
