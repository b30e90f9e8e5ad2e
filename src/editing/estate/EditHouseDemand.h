#pragma once

#include "editing/estate/EditFormDemand.h"

// The edit window of a house demand (HOUSE_DEMAND): house types, rooms, house and plot areas,
// outbuildings and utilities. A plot range needs its unit; the resort's bedrooms, sleeping places
// and sea view show in a resort city only.
class TfmEditHouseDemand : public TEditFormDemand {
    Q_OBJECT
public:
    TfmEditHouseDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                       qint64 cloneSourceId);

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
    void ValidateWishes() override;
};

TEditFormBase* CreateEditHouseDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                         qint64 cloneSourceId, qint64 id);
