#pragma once

#include "editing/estate/EditFormKind.h"

#include <memory>

class TAgreementDatesCheck;
class TCommerceFinance;
class TCommerceFinanceFields;
class TCommerceIntermediary;
class TDVDetail;
class TEditFrameEstate;
class TfrDemandFile;
class TfrDemandLaw;
class TfrDemandLocation;
class TfrObjectNote;
class TfrObjectOptions;

// The edit window of a commercial property demand (data class 2, table COMMERCE_DEMAND): what a
// client who wants to buy or rent premises, a building or a land plot asks for. Its purposes,
// size ranges, placing, wished-for equipment, budgets and the commission split are its own form
// (the rows and rules of CommerceDemandForm.cpp); the wanted location, the law data, the files,
// the notes and the publication settings are frames. A demand without a purpose cannot be
// matched, so saving one asks first; a demand with neither deal is saved archived.
class TfmEditCommerceDemand : public TEditFormKind {
    Q_OBJECT
public:
    TfmEditCommerceDemand(TFormManager* manager, bool takeOverMode, quint8 sourceByte, qint64 id,
                          qint64 cloneSourceId);
    ~TfmEditCommerceDemand() override;

    bool IsMatchRelevantChanged() override;
    // The purpose flags from the purpose tree: every checked or mixed node counts.
    void UpdatePurposeFlags();

    // The land-plot purpose (1009) is ticked; it is the only one ticked; purpose 1006 is ticked.
    bool IsGround = false;
    bool GroundOnly = false;
    bool IsPurpose1006 = false;
    // The client chosen as intermediary; 0: the name is free text.
    qint64 IntermediaryId() const;
    TCommerceFinance& Finance() const { return *m_finance; }

    TEditFrameEstate* Location() const { return m_location; }
    // The full location frame; none in the simplified address mode.
    TfrDemandLocation* FullLocation() const;
    TfrDemandLaw* Law() const { return m_law; }
    TfrDemandFile* Files() const { return m_file; }
    TfrObjectNote* Note() const { return m_note; }
    TfrObjectOptions* Options() const { return m_options; }

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
    TEditFrame* MakeFrame(const TKindRow& row) override;
    QList<QWidget*> MakeCustom(const TKindRow& row, QWidget* parent) override;
    void BindCustom(const TKindRow& row, std::vector<TFrameField>& bindings) override;
    void KindFormMade() override;
    void BindKindFields() override;

    void KindAfterLookups() override;
    void KindAfterLoad() override;
    bool ValidateFrames(bool publishToMultiListing) override;
    bool KindAfterCheck() override;
    bool KindBeforePost() override;

private:
    // Values that cannot apply: recommended budgets of a price or rent of 0, the intermediary's
    // commissions without an intermediary.
    void ClearInactiveValues();
    void PurposeChecked();

    TEditFrameEstate* m_location = nullptr;
    TfrDemandLaw* m_law = nullptr;
    TfrDemandFile* m_file = nullptr;
    TfrObjectNote* m_note = nullptr;
    TfrObjectOptions* m_options = nullptr;
    std::unique_ptr<TDVDetail> m_agreementFiles;
    std::unique_ptr<TCommerceFinanceFields> m_financeFields;
    std::unique_ptr<TCommerceFinance> m_finance;
    TCommerceIntermediary* m_intermediary = nullptr;
    TAgreementDatesCheck* m_agreementDates = nullptr;
};

// The window manager's maker of the commerce demand editor (data class 2).
TEditFormBase* CreateEditCommerceDemandForm(TFormManager& manager, bool takeOver, quint8 sourceByte,
                                            qint64 cloneSourceId, qint64 id);
