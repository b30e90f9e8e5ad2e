#pragma once

#include "framework/quickfilters/InViewFilterWithLocation.h"

// The quick filter of the estate lists: a form for flats, houses, garages and land offers in
// the active, sale and rent sections; none for the archive, commercial property and demands.
class TInViewFilterEstate : public TInViewFilter {
public:
    TInViewFilterFormClass GetFormClass(quint8 dataClass, quint8 section) override;
};

// The estate quick filters: districts filter DISTRICT_ID.
class TInViewFilterFormEstate : public TInViewFilterFormWithLocation {
    Q_OBJECT
public:
    using TInViewFilterFormWithLocation::TInViewFilterFormWithLocation;

protected:
    void AddDistrict(QLineEdit* edit, QLabel* label) override;
};

class TfmInViewFilterFlatSale : public TInViewFilterFormEstate {
    Q_OBJECT
public:
    TfmInViewFilterFlatSale(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 section,
                            quint8 fillParam);
    int ExtendedHeight() const override { return 233; }
};

class TfmInViewFilterFlatRent : public TInViewFilterFormEstate {
    Q_OBJECT
public:
    TfmInViewFilterFlatRent(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 section,
                            quint8 fillParam);
    int ExtendedHeight() const override { return 233; }
};

class TfmInViewFilterHouse : public TInViewFilterFormEstate {
    Q_OBJECT
public:
    TfmInViewFilterHouse(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 section,
                         quint8 fillParam);
    int ExtendedHeight() const override { return 161; }
};

class TfmInViewFilterGarage : public TInViewFilterFormEstate {
    Q_OBJECT
public:
    TfmInViewFilterGarage(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 section,
                          quint8 fillParam);
    int BasicHeight() const override { return 81; }
    int ExtendedHeight() const override { return 121; }
};

class TfmInViewFilterLand : public TInViewFilterFormEstate {
    Q_OBJECT
public:
    TfmInViewFilterLand(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 section,
                        quint8 fillParam);
    int BasicHeight() const override { return 81; }
    int ExtendedHeight() const override { return 121; }
};

// The estate lists show these quick filters (when the user's setting allows).
void RegisterEstateQuickFilters();
