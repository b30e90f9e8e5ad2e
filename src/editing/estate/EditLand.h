#pragma once

#include "editing/estate/EditFormOffer.h"

// The editor of a land offer (DataClass 9, table LAND): a plot with its area and unit, the
// buildings on it, utilities, ground, surroundings and roads, and the offer's frames. A plot of
// the type with a dwelling asks for the building's area and levels; the area is shown in the
// other units once the area or the unit is changed.
class TfmEditLand : public TEditFormOffer {
    Q_OBJECT
public:
    TfmEditLand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId);

    void DefaultChange();
    void edSQUARE_GROUNDChange();

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
    TEditFrame* MakeFrame(const TKindRow& row) override;
    void KindFormMade() override;
    bool KindValidate(bool publishToMultiListing) override;
};

// The window manager's maker of land offer editors.
TEditFormBase* CreateEditLandForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                  qint64 id);
