#pragma once

#include "core/base/DataClasses.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TDualListParam;
class TFilterEditList;
class TFilterFormEstate;
class TSpinEdit;
class TTreeViewParam;

// A section of the estate filter dialogs placed on a panel of the dialog. Its direct child
// panels are its sections, stacked from the top in the order they were added; it registers
// its items into the dialog's list and takes part in the dialog's hooks.
class TFilterFrame : public QWidget {
    Q_OBJECT
public:
    // The panel is owner and parent; the frame fills it and stays hidden until the dialog
    // shows it.
    TFilterFrame(QWidget* panel, TFilterFormEstate* dialog);

    TFilterFormEstate* Dialog() const { return m_dialog; }
    TFilterEditList& Items() const;
    const QList<QWidget*>& Panels() const { return m_panels; }

    virtual void RegisterItems() {}
    virtual void AfterFill() {}
    virtual void BeforeLoad() {}
    virtual void AfterLoad() {}
    // Places the visible panels one below the other; the frame and its host panel take their
    // height.
    virtual void UpdateControls();
    virtual void AfterValidate() {}
    virtual void AfterApply() {}
    virtual void AfterClear() {}

protected:
    // A new section panel with a grid layout, after the existing ones.
    QWidget* AddPanel(const QString& name);
    void resizeEvent(QResizeEvent* event) override;

private:
    TFilterFormEstate* m_dialog;
    QPointer<QWidget> m_host;
    QList<QWidget*> m_panels;
};

class TFilterFrameObject : public TFilterFrame {
    Q_OBJECT
public:
    TFilterFrameObject(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass);
    const DataClass FrameDataClass;
    // The demand frames differ from the offer ones in fields and panels.
    bool IsDemand() const { return IsDemandDataClass(FrameDataClass); }
    // The offer class of the same estate kind (1, 3, 5, 7, 9).
    DataClass OfferClass() const { return IsDemand() ? DataClass(FrameDataClass - 1) : FrameDataClass; }
};

// The location of the estate dialogs: region, sub-regions and localities, city, district,
// metro, streets and buildings, complexes and cooperatives, distances, and the map. Offers
// keep an area of rectangles, demands a point.
class TfrFilterLocation : public TFilterFrameObject {
    Q_OBJECT
public:
    TfrFilterLocation(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass);

    void RegisterItems() override;
    void BeforeLoad() override;
    void AfterLoad() override;
    void UpdateControls() override;
    void AfterApply() override;
    void AfterClear() override;

    // The area (offers) or point (demands) of the map; empty: none.
    QString MapValue;
    int DefaultCityId() const { return m_defaultCityId; }
    bool SubRegionShown() const { return m_subRegionShown; }

    // The map dialog from the button.
    void SelectMap();
    // The setting that remembers the city of the frame's kind.
    QString DefaultCityParam() const;

    QComboBox* cbRegion = nullptr;
    QComboBox* cbCity = nullptr;
    QCheckBox* ckDefaultCity = nullptr;
    QPushButton* btSubRegion = nullptr;
    QPushButton* btMap = nullptr;
    QLineEdit* edFilterLocation = nullptr;
    QLineEdit* edFilterStreet = nullptr;
    QComboBox* cbBuilding_Num = nullptr;
    QLabel* laBuilding_Num = nullptr;
    QTreeView* tvDistrict = nullptr;
    TDualListParam* SubRegions = nullptr;
    TDualListParam* Locations = nullptr;
    TDualListParam* Metro = nullptr;
    TDualListParam* Streets = nullptr;
    TDualListParam* MicroDistricts = nullptr;
    TDualListParam* LiveComplexes = nullptr;
    TDualListParam* Developers = nullptr;
    TDualListParam* TradeOfficeCenters = nullptr;
    TDualListParam* GarageCooperatives = nullptr;
    TDualListParam* LandCooperatives = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool hasBuilding() const;
    QString field(const char* offer, const char* demand) const;
    TDualListParam* addDualList(QWidget* panel, const QString& name, const QString& caption,
                                QLineEdit** search, const QString& searchName, const QString& prompt);
    QWidget* panel(const char* name) const;
    int regionId() const;
    int cityId() const;
    void refillRegionLists(bool allLocalities);
    void updateDefaultCityTick();
    void updateDialog();
    void subRegionsChanged();
    void locationsChanged();
    void streetsChanged();
    void regionChanged();
    void cityChanged();
    void clearCity();
    QString mapAddress() const;
    int mapZoom() const;

    int m_defaultCityId = 0;
    int m_regionId = 0;
    bool m_subRegionShown = false;
    QList<TDualListParam*> m_duals;
};

class TfrFilterObjectLocation : public TfrFilterLocation {
    Q_OBJECT
public:
    TfrFilterObjectLocation(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass);
};

class TfrFilterDemandLocation : public TfrFilterLocation {
    Q_OBJECT
public:
    TfrFilterDemandLocation(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass);
};

// Publication, Excel templates (offers only) and agents.
class TfrFilterObjectOptions : public TFilterFrameObject {
    Q_OBJECT
public:
    TfrFilterObjectOptions(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass);

    void RegisterItems() override;
    void UpdateControls() override;

    QCheckBox* ckPublish_MLS = nullptr;
    QCheckBox* ckPublish_Not = nullptr;
    QTreeView* tvPUBLISH_PARTNER_IDS = nullptr;
    QTreeView* tvEXCEL_TEMPLATE_IDS = nullptr;
    QTreeView* tvAGENT_ID = nullptr;
};

// The dates of creation, placing, withdrawal and the last edit.
class TfrFilterObjectHistory : public TFilterFrameObject {
    Q_OBJECT
public:
    TfrFilterObjectHistory(QWidget* panel, TFilterFormEstate* dialog, DataClass dataClass);

    void RegisterItems() override;
};
