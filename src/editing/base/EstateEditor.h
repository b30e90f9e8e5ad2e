#pragma once

// What an estate edit window offers the frames that make it up (the frames' side of the
// kind-editor contract; the window's side is TEditFormEstate in editing/estate). A frame reaches
// it through TEditFrameEstate::EstateEditor(); kind editors use TEditFormEstate itself.

#include <QList>

class QComboBox;
class QLabel;
class QWidget;
class TEditDataEstate;
class TPanel;
class TScrollNavigator;
class TSpinEdit;

class TEstateEditor {
public:
    virtual ~TEstateEditor() = default;

    virtual TEditDataEstate* EstateEditData() const = 0;
    // Offers (odd data classes) rather than demands.
    virtual bool IsOffer() const = 0;
    // The tree of groups beside the data area; frames add their nodes in AddNavigatorNodes.
    virtual TScrollNavigator* ScrollNavigator() const = 0;
    // The total area edit "edSQUARE_HOUSE" of the kind's form; none when the kind has none.
    virtual TSpinEdit* TotalAreaEdit() const = 0;
    // The label that shows the price or rent currency (set by the kind editor); may be none.
    virtual QLabel* CurrencyLabel() const = 0;
    virtual void SetCurrencyLabel(QLabel* label) = 0;
    // The kind's enable and visibility rules, after a frame changed something they read.
    virtual void RefreshControls() = 0;
    // The price plausibility question of a new record in roubles (reference 1172): true lets the
    // save go on; false, after the agent chose to correct it, focuses the price edit (or the
    // second one when the price edit is disabled).
    virtual bool CheckPrice(QComboBox* currency, QWidget* priceEdit, double max, double min,
                            QWidget* secondEdit = nullptr) = 0;
    // The reference books of the chosen city (or region) are there, or were loaded on request;
    // the edit data then works on that city.
    virtual bool CheckCityReferences(QComboBox* region, QComboBox* city) = 0;
    // Expands (or collapses) the group of a group box.
    virtual void ExpandGroup(QWidget* groupBox, bool collapsed) = 0;
};

// One line of an edit group: a panel aligned to the top inside the group's content (or a frame)
// holding the widgets left to right, as tall as they need. The lines of one parent keep the
// order they were made in.
TPanel* AddEditLine(QWidget* parent, const QList<QWidget*>& widgets);
