#pragma once

#include <QString>

#include <vector>

// One phone number of a free text: what the user sees of it and the ten-digit national
// number that a cloud PBX dials.
class TPhoneNumber {
public:
    explicit TPhoneNumber(const QString& text);

    // The digits and "(", ")", "+", "-" of the text, in their order.
    const QString& DisplayText() const { return m_displayText; }
    // The digits only, without the trunk prefix 8 or the country code 7 of eleven digits.
    const QString& Number() const { return m_number; }
    bool IsValid() const;

private:
    QString m_displayText;
    QString m_number;
};

// The numbers of one text, split at a separator and at line breaks; parts without a digit
// are left out.
class TPhoneList {
public:
    explicit TPhoneList(const QString& separator) : m_separator(separator) {}

    void Parse(const QString& text);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const TPhoneNumber& Items(int index) const { return m_items.at(size_t(index)); }
    const QString& Separator() const { return m_separator; }

private:
    QString m_separator;
    std::vector<TPhoneNumber> m_items;
};
