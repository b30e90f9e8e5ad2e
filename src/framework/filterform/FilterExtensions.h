#pragma once

#include "framework/filterform/FilterEdit.h"

#include <QPointer>

#include <array>

class QCheckBox;
class QComboBox;
class TSpinEdit;

// The extensions of the in-view filters. An item with one is registered with condition
// kind 7: the SQL an extension gives goes into the list's WHERE as it is, and it is built
// only from numbers the extension read itself.

// A ticked box: the field equals 0.
class TNotEqualCheckBoxExtention : public TFilterEditExtension {
public:
    TNotEqualCheckBoxExtention(QCheckBox* check, const QString& fieldName);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    QPointer<QCheckBox> m_check;
    QString m_fieldName;
};

// A ticked box: the field is above 0.
class TEnumCheckBoxExtention : public TFilterEditExtension {
public:
    TEnumCheckBoxExtention(QCheckBox* check, const QString& fieldName);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    QPointer<QCheckBox> m_check;
    QString m_fieldName;
};

// Five boxes (1, 2, 3, 4, "5 и более") that make one "or" condition on the room count.
class TRoomCountExtention : public TFilterEditExtension {
public:
    explicit TRoomCountExtention(const std::array<QCheckBox*, 5>& boxes);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    std::array<QPointer<QCheckBox>, 5> m_boxes;
};

// Hand-over not later than a quarter of a year.
class TDeliveryExtention : public TFilterEditExtension {
public:
    TDeliveryExtention(TSpinEdit* quarter, TSpinEdit* year);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    QPointer<TSpinEdit> m_quarter;
    QPointer<TSpinEdit> m_year;
};

// One of the floor rules of reference kind 40 (the item's own combo box and ids).
class TFloorLimitExtention : public TFilterEditExtension {
public:
    explicit TFloorLimitExtention(QComboBox* combo);
    // The box shows the entries; their ids stay in the item's id list.
    void Fill(const QStringList& texts, const TIdList& ids) override;
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    void selectId(qint64 id);

    QPointer<QComboBox> m_combo;
};

// Own adverts offered for exchange, in the sale (11) or rent (12) section.
class TOwnExchangeExtention : public TFilterEditExtension {
public:
    TOwnExchangeExtention(QCheckBox* check, quint8 section);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    QPointer<QCheckBox> m_check;
    quint8 m_section;
};

// Own adverts not offered for exchange, in the sale (11) or rent (12) section.
class TOwnNotExchangeExtention : public TFilterEditExtension {
public:
    TOwnNotExchangeExtention(QCheckBox* check, quint8 section);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    QPointer<QCheckBox> m_check;
    quint8 m_section;
};

// A land area between a minimum and a maximum in a unit of reference kind 33; the item's
// field holds square metres and the unit's VAL is square metres per unit.
class TSquareGroundExtention : public TFilterEditExtension {
public:
    TSquareGroundExtention(TSpinEdit* minimum, QComboBox* unit, TSpinEdit* maximum);
    void Fill(const QStringList& texts, const TIdList& ids) override;
    void SetValue(const QString& value) override;
    bool Validate() override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

protected:
    // Square metres per unit of the selected unit; 0 when none is selected or it is unknown.
    double UnitFactor() const;

private:
    QPointer<TSpinEdit> m_min;
    QPointer<QComboBox> m_unit;
    QPointer<TSpinEdit> m_max;
};

// A ticked box: some electricity is there.
class TElectricityExtention : public TFilterEditExtension {
public:
    explicit TElectricityExtention(QCheckBox* check);
    void SetValue(const QString& value) override;
    void GetValue(QString& value, QString& sql) override;
    void Clear() override;

private:
    QPointer<QCheckBox> m_check;
};
