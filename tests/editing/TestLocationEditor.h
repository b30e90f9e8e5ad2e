// A kind editor of every estate class that holds only the deal boxes and one location frame: the
// object location frame for offers, the demand location frame for demands (the small one while
// UseSmall is set).
#pragma once

#include "TestEditEstateForm.h"

#include "editing/frames/DemandLocation.h"
#include "editing/frames/ObjectLocation.h"

// Reuses the estate test editor's record source, mark join included, for every class from
// DC_COMMERCE to DC_LAND_DEMAND.
class TTestLocationEditor : public TEditFormEstate {
public:
    TTestLocationEditor(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId,
                        DataClass dataClass)
        : TEditFormEstate(manager, takeOver, sourceByte, id, cloneSourceId, dataClass,
                          TTestEditEstateForm::Source(dataClass)) {}

    static void Register() {
        // Covers DC_COMMERCE through DC_LAND_DEMAND inclusive, walking every class number between
        // them.
        for (DataClass dc = DC_COMMERCE; dc <= DC_LAND_DEMAND; ++dc)
            SetEditFormMaker(dc, [dc](TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                      qint64 id) -> TEditFormBase* {
                return Create<TTestLocationEditor>(&manager, takeOver, sourceByte, id, cloneSourceId, dc);
            });
    }
    static void Unregister() {
        for (DataClass dc = DC_COMMERCE; dc <= DC_LAND_DEMAND; ++dc)
            SetEditFormMaker(dc, {});
    }

    // Read when a demand form builds its frames, so set it before opening the editor. It has no
    // effect on offers.
    static inline bool UseSmall = false;
    // Exactly one of these three is created per form, and the other two stay null.
    TfrObjectLocation* Location = nullptr;
    TfrDemandLocation* Demand = nullptr;
    TfrDemandLocationSmall* Small = nullptr;
    QCheckBox* ckSale = nullptr;

    void UpdateControls() override { RefreshFrames(); }

protected:
    // Offers get the object location frame, and demands get the small or full demand frame
    // according to UseSmall. All of them use the group name gbLocation.
    void CreateKindForm() override {
        TPanel* deals = AddGroup(QStringLiteral("gbOfferType"),
                                 IsOffer() ? QStringLiteral("Тип предложения") : QStringLiteral("Тип заявки"));
        ckSale = new QCheckBox(IsOffer() ? QStringLiteral("Продажа") : QStringLiteral("Купить"), deals);
        ckSale->setObjectName(QStringLiteral("ckActive_Sale"));
        AddEditLine(deals, {ckSale});
        if (IsOffer())
            Location = AddFrame<TfrObjectLocation>(QStringLiteral("gbLocation"), QStringLiteral("Местоположение"));
        else if (UseSmall)
            Small = AddFrame<TfrDemandLocationSmall>(QStringLiteral("gbLocation"), QStringLiteral("Местоположение"));
        else
            Demand = AddFrame<TfrDemandLocation>(QStringLiteral("gbLocation"), QStringLiteral("Местоположение"));
    }
    void BindKindFields() override {
        // Only the sale box is bound here.
        EstateEditData()->AddField(ckSale, QStringLiteral("ACTIVE_SALE"), ckSale->text(), {}, true);
    }
};
