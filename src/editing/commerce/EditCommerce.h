#pragma once

#include "editing/commerce/CommerceFinance.h"
#include "editing/commerce/CommerceHandlers.h"
#include "editing/details/ComplexObjects.h"
#include "editing/estate/EditFormKind.h"

#include <memory>

class TComplexObjectsDVC;
class TDVDetail;
class TObjectFileDVC;
class TfrObjectLaw;
class TfrObjectLocation;
class TfrObjectLocationSmall;
class TfrObjectNote;
class TfrObjectOptions;
class TfrObjectPhoto;
struct TBuildingParams;
class TDrawGrid;
class TTreeViewNode;

// The edit window of a commercial property offer (premises, buildings, land plots and property
// complexes for sale or rent, with or without a running business). Besides the frames of every
// offer it keeps the purposes, sizes, placing, equipment, transport, land surroundings, prices,
// rent, commissions and the commission split on its own form, kept in step by the commerce
// arithmetic; an offer whose purposes include the property complex lists its members, and any
// other offer may belong to a complex.
class TfmEditCommerce : public TEditFormKind, public TComplexMemberEditor {
    Q_OBJECT
public:
    TfmEditCommerce(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId);
    ~TfmEditCommerce() override;

    bool IsMatchRelevantChanged() override;

    // The purpose tree has the complex purpose ticked.
    bool IsComplexPurpose() const;
    // Ticks the complex purpose (a new offer opened by the complex chooser's "Создать новый").
    void SetComplexPurpose() override;
    // A new offer opened by "Прикрепить объект" joins the complex when it is saved.
    void JoinComplex(qint64 complexId) override;
    // The members of this complex, or of the complex it belongs to; false when the load failed.
    bool ReloadComplexList();
    void UpdatePurposeFlags();
    // The location frame's building was chosen: its number of floors becomes the building's top
    // floor.
    void ApplyBuildingFloors(const TBuildingParams& params);

    // The window state.
    bool IsGround = false;
    bool GroundOnly = false;
    bool IsPurpose1006 = false;
    qint64 ComplexId = 0;
    // The complex membership changed since the last save.
    bool ComplexModified() const;
    void SetComplexModified(bool modified);
    qint64 IntermediaryId() const { return m_intermediary ? m_intermediary->Id : 0; }

    TCommerceFinance* Finance() const { return m_finance.get(); }
    TCommerceIntermediary* Intermediary() const { return m_intermediary; }
    TComplexObjectsDVC* ComplexList() const { return m_complexList; }
    TObjectFileDVC* AgreementFiles() const { return m_agreementFiles; }

    TfrObjectLocation* FullLocation = nullptr;
    TfrObjectLocationSmall* SmallLocation = nullptr;
    TfrObjectLaw* Law = nullptr;
    TfrObjectPhoto* Photo = nullptr;
    TfrObjectNote* Note = nullptr;
    TfrObjectOptions* Options = nullptr;
    // The first photos beside the note.
    TDrawGrid* gdFirstImages = nullptr;
    TEditFrame* FrameOf(const QString& boxName) const { return FrameAt(boxName); }

    // The handlers.
    void ckIn_ComplexClick();
    void tvPurpose_IDSChecked(TTreeViewNode* node);
    void edObject_FloorChange();
    void edObject_Floor_RangeChange();
    void laComplexNoteDblClick();

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
    TEditFrame* MakeFrame(const TKindRow& row) override;
    QList<QWidget*> MakeCustom(const TKindRow& row, QWidget* parent) override;
    void BindCustom(const TKindRow& row, std::vector<TFrameField>& bindings) override;
    void KindFormMade() override;
    void BindKindFields() override;
    void KindAfterLoad() override;
    bool ValidateFrames(bool publishToMultiListing) override;
    bool CheckFrameValues() override;
    bool KindBeforePost() override;

private:
    void loadFloors();
    void guardComplexPurpose();
    void showComplexNote();
    void setInComplex(bool ticked);
    TEditFrame* location() const;

    std::unique_ptr<TCommerceFinanceFields> m_fields;
    std::unique_ptr<TCommerceFinance> m_finance;
    TCommerceIntermediary* m_intermediary = nullptr;
    TAgreementDatesCheck* m_agreementDates = nullptr;
    std::unique_ptr<TDVDetail> m_complexDetail;
    std::unique_ptr<TDVDetail> m_agreementDetail;
    TComplexObjectsDVC* m_complexList = nullptr;
    TObjectFileDVC* m_agreementFiles = nullptr;
    // The box "В составе Имущественного комплекса" is being set by the window, not clicked.
    bool m_settingInComplex = false;
};

TEditFormBase* CreateEditCommerceForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                      qint64 id);
