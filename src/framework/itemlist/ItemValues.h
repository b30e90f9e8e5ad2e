#pragma once

#include "framework/itemlist/ItemListInt.h"

#include <QDateTime>

// Date-times as days since 30.12.1899, the time as fraction (the fraction of a day
// before that date counts forward from its midnight). An invalid date-time is 0.
double DateTimeToDays(const QDateTime& value);
// DateTimeToDays of the current local date-time, cheap enough for every row of a long run:
// the offset from UTC is asked of the time zone once a second.
double CurrentDays();
QDateTime DaysToDateTime(double days);
// The workstation's date-and-time text: the short date, then the long time unless the
// value is exactly midnight.
QString DaysToText(double days);
// Reads the date, optionally followed by the time; EConvertError on other text.
double TextToDays(const QString& text);
// "True"/"False" in any letter case, or a number (0 false); EConvertError on other text.
bool TextToBoolean(const QString& text);
// To the nearest integer, halves to even; ERangeError outside the 64-bit range.
qint64 RoundToInt64(double value);

class TekStringItemValue : public TekItemValueInt {
public:
    explicit TekStringItemValue(const QString& value = {}) : m_value(value) {}
    QString GetAsString() const override;
    qint64 GetAsInt64() const override;
    double GetAsFloat() const override;
    bool GetAsBoolean() const override;
    double GetAsDateTime() const override;
    void SetAsString(const QString& value) override;
    void SetAsInt64(qint64 value) override;
    void SetAsFloat(double value) override;
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(double value) override;
    void Clear() override;
    bool IsEmpty() const override;
    void AssignFrom(const TekItemValueInt& other) override;
    void AssignTo(TekItemValueInt& other) const override;

private:
    QString m_value;
};

class TekIntegerItemValue : public TekItemValueInt {
public:
    explicit TekIntegerItemValue(qint64 value = 0) : m_value(value) {}
    QString GetAsString() const override;
    qint64 GetAsInt64() const override;
    double GetAsFloat() const override;
    bool GetAsBoolean() const override;
    double GetAsDateTime() const override;
    void SetAsString(const QString& value) override;
    void SetAsInt64(qint64 value) override;
    void SetAsFloat(double value) override;
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(double value) override;
    void Clear() override;
    bool IsEmpty() const override;
    void AssignFrom(const TekItemValueInt& other) override;
    void AssignTo(TekItemValueInt& other) const override;

private:
    qint64 m_value;
};

class TekFloatItemValue : public TekItemValueInt {
public:
    explicit TekFloatItemValue(double value = 0) : m_value(value) {}
    QString GetAsString() const override;
    qint64 GetAsInt64() const override;
    double GetAsFloat() const override;
    bool GetAsBoolean() const override;
    double GetAsDateTime() const override;
    void SetAsString(const QString& value) override;
    void SetAsInt64(qint64 value) override;
    void SetAsFloat(double value) override;
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(double value) override;
    void Clear() override;
    bool IsEmpty() const override;
    void AssignFrom(const TekItemValueInt& other) override;
    void AssignTo(TekItemValueInt& other) const override;

private:
    double m_value;
};

class TekBooleanItemValue : public TekItemValueInt {
public:
    explicit TekBooleanItemValue(bool value = false) : m_value(value) {}
    QString GetAsString() const override;
    qint64 GetAsInt64() const override;
    double GetAsFloat() const override;
    bool GetAsBoolean() const override;
    double GetAsDateTime() const override;
    void SetAsString(const QString& value) override;
    void SetAsInt64(qint64 value) override;
    void SetAsFloat(double value) override;
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(double value) override;
    void Clear() override;
    bool IsEmpty() const override;
    void AssignFrom(const TekItemValueInt& other) override;
    void AssignTo(TekItemValueInt& other) const override;

private:
    bool m_value;
};

class TekDateTimeItemValue : public TekItemValueInt {
public:
    explicit TekDateTimeItemValue(double value = 0) : m_value(value) {}
    QString GetAsString() const override;
    qint64 GetAsInt64() const override;
    double GetAsFloat() const override;
    bool GetAsBoolean() const override;
    double GetAsDateTime() const override;
    void SetAsString(const QString& value) override;
    void SetAsInt64(qint64 value) override;
    void SetAsFloat(double value) override;
    void SetAsBoolean(bool value) override;
    void SetAsDateTime(double value) override;
    void Clear() override;
    bool IsEmpty() const override;
    void AssignFrom(const TekItemValueInt& other) override;
    void AssignTo(TekItemValueInt& other) const override;

private:
    double m_value;
};

// A cleared value of the data kind; EInvalidArgument for a kind outside 1-5.
std::unique_ptr<TekItemValueInt> CreateItemValue(quint8 dataKind);
