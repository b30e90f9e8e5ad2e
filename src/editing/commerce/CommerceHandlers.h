#pragma once

// What the commercial offer and demand editors do alike, over the controls of their forms found
// by name: the arithmetic's view of the form and the wiring of the user's inputs to it, the delay
// and urgent boxes of both deals, the intermediary chosen from the clients, the dates of the
// intermediary agreement and the flags of the purpose tree.

#include "core/base/ReferenceIds.h"
#include "editing/commerce/CommerceFinance.h"
#include "framework/edit/EditWidgets.h"

#include <QHash>
#include <QLineEdit>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QTreeView;
class TEditData;
class TEditDataObject;

// The purpose the commerce editors take when none is ticked.
constexpr qint64 kPurposeDefault = refid::PurposeDefault;

// The controls of a form by their component names (letter case ignored, so that "edPrice_m2" and
// "edPrice_M2" both find the edit); none for a name the form does not have.
class TFormControls {
public:
    explicit TFormControls(QWidget* window) : m_window(window) {}
    QWidget* Find(const QString& name) const;
    template <class T> T* Get(const QString& name) const { return qobject_cast<T*>(Find(name)); }

private:
    QWidget* m_window;
    mutable QHash<QString, QPointer<QWidget>> m_cache;
};

// The arithmetic's view of a commerce form. The role names are those of the offer form; the
// demand's single per-unit price and rent (edPrice_m2, edRent_m2 and their recommended twins)
// take the unit minimum's role and it has no unit maximum.
class TCommerceFinanceFields : public IFinanceFields {
public:
    TCommerceFinanceFields(QWidget* window, TEditDataObject& data, TCommerceFinance::TVariant variant,
                           std::function<bool()> groundOnly, std::function<void()> updateControls);

    // The component name of the role's edit in this variant (empty: the form has none).
    QString RoleControl(TFinanceRole role) const;
    const TFormControls& Controls() const { return m_controls; }

    double Number(TFinanceRole role) const override;
    void SetNumber(TFinanceRole role, double value) override;
    int CurrencyId(TFinanceSide side) const override;
    QString CurrencyText(TFinanceSide side) const override;
    int UnitPosition(TFinanceUnit unit) const override;
    void SetUnitPosition(TFinanceUnit unit, int position) override;
    QStringList UnitTexts(TFinanceUnit unit) const override;
    int CheckedRentPeriodId() const override;
    bool OfferParts() const override;
    bool GroundOnly() const override;
    bool SaleTicked() const override;
    bool RentTicked() const override;
    bool IntermediaryNameEmpty() const override;
    bool GroundMaxVisible() const override;
    int CityKey() const override;
    void SetLabelText(const QString& label, const QString& text) override;
    void SetLabelVisible(const QString& label, bool visible) override;
    void MarkLabelModified(const QString& label) override;
    void UpdateControls() override;

private:
    TFormControls m_controls;
    TEditDataObject& m_data;
    TCommerceFinance::TVariant m_variant;
    std::function<bool()> m_groundOnly;
    std::function<void()> m_updateControls;
};

// The value of a number edit (a spin edit, a line edit or a label) as the arithmetic reads it;
// 0 for none.
double CommerceNumber(const QWidget* control);

// Connects the user's inputs of the form to the arithmetic: typed text, a chosen item, a clicked
// box, a checked rent period (the rent-period tree must be bound already: its check event is the
// binding's). Values the arithmetic writes start nothing further. The intermediary's name is
// TCommerceIntermediary's.
void ConnectCommerceFinance(QWidget* window, TEditData& data, TCommerceFinance& finance);

// The delay and urgent boxes of one deal: "Отсроченная" (not bound) with its date, "Срочная".
struct TDealDelay {
    QCheckBox* Delay = nullptr;
    TDateEdit* Date = nullptr;
    QCheckBox* Urgent = nullptr;
};
// The sale's (ckDelay_Sale, dtDelay_Sale_Dt, ckUrgent_Sale) or the rent's boxes of the form.
TDealDelay DealDelayOf(QWidget* window, bool sale);
// "Отсроченная" clicked: ticked, its caption reads "Отсроченная с", an empty date becomes today
// and "Срочная" is unticked; unticked, the caption reads "Отсроченная".
void DelayClicked(const TDealDelay& deal);
// "Срочная" clicked: ticked, "Отсроченная" is unticked.
void UrgentClicked(const TDealDelay& deal);
// At loading: "Отсроченная" ticked exactly when its date holds one, then its click rule.
void LoadDelay(const TDealDelay& deal);
// Both deals' boxes get their rules, each ending with updateControls. Call after binding: the
// urgent boxes' click event is their bindings'.
void ConnectDealDelays(QWidget* window, const std::function<void()>& updateControls);

// The intermediary of a commerce record: a client chosen through "Посредник:" (btIntermediary_Id)
// or a name typed into edIntermediary_Name. The id is what INTERMEDIARY_ID stores (0: the name is
// free text).
class TCommerceIntermediary : public QObject {
    Q_OBJECT
public:
    // finance: its plan profits follow the name (the arithmetic's IntermediaryNameChanged, which
    // ends with the editor's UpdateControls). Call after binding.
    TCommerceIntermediary(QWidget* window, TCommerceFinance& finance);

    qint64 Id = 0;
    QLineEdit* NameEdit() const { return m_name; }
    // "Посредник:": the client chooser "Выбрать посредника"; a chosen client's name is set (which
    // runs the name rule), then his id.
    void ChooseClicked();
    // The name changed (typed, or set by the chooser): the id goes and the profits follow.
    void NameChanged();
    // Double click on the name: the chosen client's editor.
    void NameDoubleClicked();
    // Blue while a client is chosen, else the window text colour.
    void UpdateNameColour();

private:
    QWidget* m_window;
    TCommerceFinance& m_finance;
    QPointer<QLineEdit> m_name;
};

// The agreement dates of the intermediary (dtINT_AGREEMENT_WRITE_DT "Дата заключения договора:",
// dtINT_AGREEMENT_FINISH_DT "Срок действия договора:"): leaving one of them for any control but
// the other, with both filled and the end before the signing, warns and takes the focus back.
class TAgreementDatesCheck : public QObject {
    Q_OBJECT
public:
    explicit TAgreementDatesCheck(QWidget* window);
    // The check of leaving `left` while the focus goes to `now`; true when it warned.
    bool DateExit(QWidget* left, QWidget* now);

private:
    QWidget* m_window;
    QPointer<TDateEdit> m_write;
    QPointer<TDateEdit> m_finish;
};

// The purposes ticked in the purpose tree (a node checked or mixed counts).
struct TPurposeFlags {
    bool IsGround = false;
    bool GroundOnly = false;
    bool IsPurpose1006 = false;
    bool operator==(const TPurposeFlags&) const = default;
};
TPurposeFlags PurposeFlagsOf(const QTreeView* purposeTree);

// The land-only state changed: becoming land-only, the price and rent unit combos take the land
// unit's position; leaving it, both unit wrappers take the square metre (1177). The arithmetic's
// GroundOnlyChanged then follows.
void SwitchGroundUnits(QWidget* window, TEditData& data, bool groundOnly, TCommerceFinance& finance);

// Premises are priced by the square metre: a record that never chose a price or rent unit (made
// by another program, or before the unit was stored) shows the square metre in its boxes, which
// cannot be set by hand while the record is not land-only; the save then stores it.
void ShowSquareMetreUnits(QWidget* window, TEditData& data, bool groundOnly);
