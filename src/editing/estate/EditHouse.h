#pragma once

#include "editing/estate/EditFormOffer.h"

// The editor of a house offer (DataClass 5, table HOUSE): a house, cottage or part of a house with
// its plot, the buildings on it, its technical part and placing, and the offer's frames; the
// share of a house for the house type that allows one, the resort wording and the plot area in
// the other units.
class TfmEditHouse : public TEditFormOffer {
    Q_OBJECT
public:
    TfmEditHouse(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId);

    // The handlers of the form.
    void DefaultChange();
    void edSQUARE_GROUNDChange();
    void tvHouse_Type_IdChecked();
    void edHOUSE_PARTChange();
    // False: the key is dropped.
    bool edHOUSE_PARTKeyPress(QKeyEvent* event);

protected:
    const std::vector<TKindRow>& Rows() const override;
    const std::vector<TControlRule>& Rules() const override;
    void KindFormMade() override;
    void KindAfterLoad() override;
    bool KindValidate(bool publishToMultiListing) override;
    void FillNavigator() override;

private:
    // Ctrl+V was pressed in the share: the next change keeps only digits and "/".
    bool m_pasted = false;
};

// The window manager's maker of house offer editors.
TEditFormBase* CreateEditHouseForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                   qint64 id);
