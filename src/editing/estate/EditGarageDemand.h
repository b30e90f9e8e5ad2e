#pragma once

#include "editing/estate/EditFormDemand.h"

// The edit window of a garage demand (GARAGE_DEMAND): garage and placing kinds, least sizes, car
// places and equipment.
class TfmEditGarageDemand : public TEditFormDemand {
    Q_OBJECT
public:
    TfmEditGarageDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                        qint64 cloneSourceId);

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
};

TEditFormBase* CreateEditGarageDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                          qint64 cloneSourceId, qint64 id);
