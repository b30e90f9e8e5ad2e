/*
 * Declares the advert quick filter and its forms. TInViewFilterOwn chooses the form for a kind and
 * deal, and TInViewFilterFormOwn is the base that changes how the district field is registered.
 * Each form reports the height of its extended view. Garage and land also override their basic
 * height, since their row lists are shorter.
 */
#pragma once

#include "framework/quickfilters/InViewFilterWithLocation.h"

// The quick filter of the advert lists: the form of the kind and deal.
class TInViewFilterOwn : public TInViewFilter {
public:
    // Returns nullptr for combinations that have no form, such as a flat sub class outside 11, 12,
    // 14 and 15.
    TInViewFilterFormClass GetFormClass(quint8 dataClass, quint8 subClass) override;
};

// The base of the advert quick filters: the adverts keep their districts as a list.
class TInViewFilterFormOwn : public TInViewFilterFormWithLocation {
    Q_OBJECT
public:
    using TInViewFilterFormWithLocation::TInViewFilterFormWithLocation;

protected:
    // Registers districts under DISTRICT_IDS as a list of ids rather than a single value.
    void AddDistrict(QLineEdit* edit, QLabel* label) override;
};

class TfmInViewFilterOwnFlatSale : public TInViewFilterFormOwn {
    Q_OBJECT
public:
    TfmInViewFilterOwnFlatSale(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                               quint8 fillParam);
    int ExtendedHeight() const override { return 185; }
};

class TfmInViewFilterOwnFlatRent : public TInViewFilterFormOwn {
    Q_OBJECT
public:
    TfmInViewFilterOwnFlatRent(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                               quint8 fillParam);
    int ExtendedHeight() const override { return 185; }
};

class TfmInViewFilterOwnHouse : public TInViewFilterFormOwn {
    Q_OBJECT
public:
    TfmInViewFilterOwnHouse(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                            quint8 fillParam);
    int ExtendedHeight() const override { return 161; }
};

class TfmInViewFilterOwnGarage : public TInViewFilterFormOwn {
    Q_OBJECT
public:
    TfmInViewFilterOwnGarage(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                             quint8 fillParam);
    // Garage and land have fewer rows than the other forms, so both of their heights are smaller.
    int BasicHeight() const override { return 81; }
    int ExtendedHeight() const override { return 121; }
};

class TfmInViewFilterOwnLand : public TInViewFilterFormOwn {
    Q_OBJECT
public:
    TfmInViewFilterOwnLand(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                           quint8 fillParam);
    int BasicHeight() const override { return 81; }
    int ExtendedHeight() const override { return 121; }
};
