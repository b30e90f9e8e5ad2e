#pragma once

#include "editing/estate/EditFormDemand.h"

// The edit window of a land demand (LAND_DEMAND): land types, the area range with its unit,
// buildings, utilities and surroundings. Without any area bound the agent is asked about the
// area; with one the unit is required. The sea view shows in a resort city only.
class TfmEditLandDemand : public TEditFormDemand {
    Q_OBJECT
public:
    TfmEditLandDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                      qint64 cloneSourceId);

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
    void ValidateWishes() override;
};

TEditFormBase* CreateEditLandDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                        qint64 cloneSourceId, qint64 id);
