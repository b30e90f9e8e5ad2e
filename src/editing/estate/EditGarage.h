#pragma once

#include "editing/estate/EditFormOffer.h"

// The editor of a garage or parking offer (DataClass 7, table GARAGE): its kind and placing, the
// floor (a basement below 0, or none), sizes and gate, utilities, the services of its cooperative
// and the offer's frames. Without an area the agent is asked for the missing length and width.
class TfmEditGarage : public TEditFormOffer {
    Q_OBJECT
public:
    TfmEditGarage(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId);

    void DefaultChange();

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
    void KindFormMade() override;
    bool KindValidate(bool publishToMultiListing) override;
};

// The window manager's maker of garage offer editors.
TEditFormBase* CreateEditGarageForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                    qint64 id);
