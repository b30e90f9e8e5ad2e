/*
 * Declares the ten filter dialogs of the estate lists. Each is a TFilterFormEstate whose
 * constructor fills an item table and hands it to BuildTable. Four of them own a TLandAreaRange
 * and override the load, validate, apply and clear hooks: TfmFilterCommerce,
 * TfmFilterCommerceDemand, TfmFilterHouseDemand and TfmFilterLandDemand. The two commerce dialogs
 * also override the fill hook. In each stage the base class calls the DialogAfter* hooks after the
 * location and option frames have done their part, and TfmFilterFlat alone hooks the step that
 * runs before those frames apply.
 */
#pragma once

#include "framework/filterdialogs/FilterFormEstate.h"
#include "framework/list/ViewFormToolbar.h"

#include <memory>

namespace EstateItems {
class TLandAreaRange;
}

// The filter dialogs of the estate lists, one per DataClass. Each is made for one use by the
// list window over the conditions of the list's filter; the tables of their items are in
// their constructors, the rules no table holds in their hooks.

class TfmFilterFlat : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterFlat(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                  quint8 fillParam);

protected:
    // Runs in AfterApply after the urgent condition is rewritten, and before the before-frame
    // conditions are moved and the location frame applies.
    void DialogApplyBeforeFrames() override;
};

class TfmFilterCommerce : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterCommerce(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                      quint8 fillParam);
    // Declared so it can be defined where TLandAreaRange is a complete type, which m_landArea's
    // std::unique_ptr needs to destroy it, since this header only forward-declares that class.
    ~TfmFilterCommerce() override;

protected:
    void DialogAfterFill() override;
    void DialogAfterLoad() override;
    void DialogAfterValidate() override;
    void DialogAfterApply() override;
    void DialogAfterClear() override;

private:
    std::unique_ptr<EstateItems::TLandAreaRange> m_landArea;
};

class TfmFilterHouse : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterHouse(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                   quint8 fillParam);
};

class TfmFilterGarage : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterGarage(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                    quint8 fillParam);
};

class TfmFilterLand : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterLand(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                  quint8 fillParam);
};

class TfmFilterFlatDemand : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterFlatDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                        quint8 fillParam);
};

class TfmFilterCommerceDemand : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterCommerceDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                            quint8 fillParam);
    // Defined out of line for the same reason as the commerce dialog's destructor: the unique_ptr
    // member needs TLandAreaRange complete.
    ~TfmFilterCommerceDemand() override;

protected:
    void DialogAfterFill() override;
    void DialogAfterLoad() override;
    void DialogAfterValidate() override;
    void DialogAfterApply() override;
    void DialogAfterClear() override;

private:
    // Made at the end of the constructor, after BuildTable. Every hook except DialogAfterFill
    // dereferences it, so it must be set before any of them runs.
    std::unique_ptr<EstateItems::TLandAreaRange> m_landArea;
};

class TfmFilterHouseDemand : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterHouseDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                         quint8 fillParam);
    ~TfmFilterHouseDemand() override;

protected:
    // No fill hook: this dialog has no two-box class row whose second box must be filled by hand.
    void DialogAfterLoad() override;
    void DialogAfterValidate() override;
    void DialogAfterApply() override;
    void DialogAfterClear() override;

private:
    std::unique_ptr<EstateItems::TLandAreaRange> m_landArea;
};

class TfmFilterGarageDemand : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterGarageDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                          quint8 fillParam);
};

class TfmFilterLandDemand : public TFilterFormEstate {
    Q_OBJECT
public:
    TfmFilterLandDemand(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                        quint8 fillParam);
    ~TfmFilterLandDemand() override;

protected:
    void DialogAfterLoad() override;
    void DialogAfterValidate() override;
    void DialogAfterApply() override;
    void DialogAfterClear() override;

private:
    // Set in the constructor after BuildTable and used by all four hooks above.
    std::unique_ptr<EstateItems::TLandAreaRange> m_landArea;
};

// How the estate list of a DataClass (1-10) makes its filter dialog; empty for another class.
TFilterFormClass EstateFilterDialogClass(DataClass dataClass);
// Gives the ten estate lists their filter dialogs ("Фильтр").
void RegisterEstateFilterDialogs();
