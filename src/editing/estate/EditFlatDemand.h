#pragma once

#include "editing/estate/EditFormDemand.h"

// The edit window of a flat demand (FLAT_DEMAND): rooms, new buildings or not, flat types, floors,
// sizes and the wanted equipment. Its own rules: the rooms are asked about when no room box is
// ticked (the bedrooms in a resort), the new-building and the communal boxes exclude each other
// on the agent's click only, the delivery term needs a new building, the flat-type and planning
// lists are of no use with one entry, and the parking list never offers parking item 1346.
class TfmEditFlatDemand : public TEditFormDemand {
    Q_OBJECT
public:
    TfmEditFlatDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                      qint64 cloneSourceId);

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
    void KindFormMade() override;
    void KindAfterLookups() override;
    void ValidateWishes() override;

private:
    // The box clicked by the agent, when ticked, unticks its mirror.
    void mirrorClicked(const QString& box, const QString& mirror, bool update);
};

TEditFormBase* CreateEditFlatDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                        qint64 cloneSourceId, qint64 id);
