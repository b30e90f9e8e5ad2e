#pragma once

// The row makers of the estate dialogs' item tables and the hand-written parts that several
// dialogs share. Not part of the library's interface.

#include "framework/filterdialogs/FilterFormEstate.h"
#include "framework/filterform/FilterExtensions.h"

#include <QPointer>

#include <array>

class QCheckBox;
class QComboBox;
class TSpinEdit;

namespace EstateItems {

using K = TFilterControlKind;

// The fill procedure of a reference kind.
TFilterFill FillOf(int refKind);

TEstateItem Check(const char* field, const char* caption, quint8 kind = 1);
TEstateItem Tree(const char* field, const char* label, int refKind);
TEstateItem CheckedCombo(const char* field, const char* label, int refKind);
TEstateItem Combo(const char* field, const char* label, int refKind, quint8 kind = 1);
// A range over one field (edFIELD1, edFIELD2) or over a minimum and a maximum field
// (edMIN, edMAX). caption: the name in the invalid-fields message, nullptr for none.
TEstateItem Range(const char* field, const char* label, const char* caption, bool whole = false,
                  TFieldGroup group = TFieldGroup::None);
TEstateItem Range2(const char* field, const char* field2, const char* label, const char* caption,
                   bool whole = false, TFieldGroup group = TFieldGroup::None);
// A spin edit of kind 3 (at least).
TEstateItem From(const char* field, const char* label, bool whole = false);
// "", "220" and "380".
TEstateItem Voltage();
// A control of the table that carries no item of its own.
TEstateItem Plain(K control, const QString& name, const char* label);
TEstateItem SameLine(TEstateItem item);

// A ticked box stands for a fixed condition.
class TCheckSqlExtension : public TFilterEditExtension {
public:
    TCheckSqlExtension(QCheckBox* check, const QString& sql);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    QPointer<QCheckBox> m_check;
    QString m_sql;
};

// "Теплоснабжение": any heating of the parent location's book, or heating control.
class THeatingExtension : public TFilterEditExtension {
public:
    explicit THeatingExtension(QCheckBox* check);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    QPointer<QCheckBox> m_check;
};

// The five room-count boxes of demands: a demand marks each wanted count in its own column.
class TDemandRoomCountExtension : public TFilterEditExtension {
public:
    explicit TDemandRoomCountExtension(const std::array<QCheckBox*, 5>& boxes);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    std::array<QPointer<QCheckBox>, 5> m_boxes;
};

// The floor rules; the "-" entry is no rule and gives no condition.
class TFloorRuleExtension : public TFloorLimitExtention {
public:
    using TFloorLimitExtention::TFloorLimitExtention;
    void GetValue(QString& value, QString& sql) override;
};

// A land area in a unit (houses and land): both bounds are needed, and a unit.
class TLandAreaExtension : public TSquareGroundExtention {
public:
    using TSquareGroundExtention::TSquareGroundExtention;
    bool Validate() override;
    // Both bounds are written, an empty one as 0.
    void GetValue(QString& value, QString& sql) override;
};

// Five room-count boxes ckRoom_Count1 .. ckRoom_Count5 after a label, the first one making
// the ROOM_COUNT item.
std::vector<TEstateItem> RoomCountRows(const char* label, bool demand);

// The groups of the price and rent ranges.
constexpr auto kPrice = TFieldGroup::Price;
constexpr auto kRent = TFieldGroup::Rent;

inline void AppendRows(std::vector<TEstateItem>& to, std::vector<TEstateItem> rows) {
    for (TEstateItem& row : rows)
        to.push_back(std::move(row));
}

// The land area of the commercial dialogs and the demands: a range over two fields entered
// in the unit of the unit box, stored in square metres.
class TLandAreaRange {
public:
    TLandAreaRange(TFilterFormEstate* form, const QString& caption);

    // Square metres per unit of the selected unit; 0 when none is selected.
    double UnitFactor() const;
    // The stored square metres shown in the unit.
    void AfterLoad();
    void AfterValidate();
    // The range's value in square metres; with addUnit the unit as its own condition.
    void Apply(bool addUnit);
    void Clear();
    TSpinEdit* Min() const;
    TSpinEdit* Max() const;
    QComboBox* Unit() const;

private:
    TFilterFormEstate* m_form;
    QString m_caption;
};

// The range of an offer that may be let or sold in parts: such an offer matches when its
// range of parts meets the filter's, a whole one when its minimum field lies in it.
void RewriteOfferParts(TFilterValueList& values, const QString& field);

// A range of two boxes reads an untouched or "-" box as 0; such a bound is no bound.
void DropZeroBounds(TFilterValueList& values, const QString& field);

} // namespace EstateItems
