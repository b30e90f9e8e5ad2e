#pragma once

#include "editing/estate/EditFormOffer.h"

#include <memory>

class QPushButton;
class QTreeView;
class TObjectTogetherDVC;
struct TBuildingParams;

// The editor of a flat offer (DataClass 3, table FLAT): the rooms with the flats sold together,
// the flat and building type, the floors, the sizes, the technical part, the placing and the
// offer's frames; the resort wording, the building scheme and the building data of the address.
class TfmEditFlat : public TEditFormOffer {
    Q_OBJECT
public:
    TfmEditFlat(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId);
    ~TfmEditFlat() override;

    TObjectTogetherDVC* Together() const { return m_togetherDVC; }

    // The handlers of the form.
    void ckDELIVEREDClick();
    void ckTogetherClick();
    void edSQUARE_HOUSEChange();
    void DefaultChange();
    // The found building's flat type, material, floors and ceiling height go into the flat.
    void BuildingInfo(const TBuildingParams& params);

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
    QList<QWidget*> MakeCustom(const TKindRow& row, QWidget* parent) override;
    void BindCustom(const TKindRow& row, std::vector<TFrameField>& bindings) override;
    void KindFormMade() override;
    bool LoadKindExtra() override;
    void FillNavigator() override;

private:
    QTreeView* gdTogether = nullptr;
    QPushButton* btAddTogether = nullptr;
    QPushButton* btDeleteTogether = nullptr;
    std::unique_ptr<TDVDetail> m_together;
    TObjectTogetherDVC* m_togetherDVC = nullptr;
};

// The window manager's maker of flat offer editors.
TEditFormBase* CreateEditFlatForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                  qint64 id);
