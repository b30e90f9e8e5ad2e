#include "editing/phones/PhoneNumber.h"

#include "core/base/TextUtils.h"

#include <QStringList>

TPhoneNumber::TPhoneNumber(const QString& text) {
    m_displayText = FilterPhoneChars(text).remove(u' ').remove(u',');
    for (QChar c : m_displayText)
        if (c >= u'0' && c <= u'9')
            m_number += c;
    // A leading 8 is the trunk prefix whatever the length; a 7 is the country code only in
    // front of a full ten-digit number.
    if (m_number.startsWith(u'8') || (m_number.startsWith(u'7') && m_number.size() == 11))
        m_number.remove(0, 1);
    // The 8 of a short local number is dropped from the display as well.
    if (m_displayText.startsWith(u'8') && m_number.size() < 10)
        m_displayText.remove(0, 1);
}

bool TPhoneNumber::IsValid() const { return m_number.size() == 10; }

void TPhoneList::Parse(const QString& text) {
    Clear();
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (!m_separator.isEmpty())
        lines.replace(m_separator, QStringLiteral("\n"));
    for (const QString& line : lines.split(u'\n')) {
        TPhoneNumber number(line);
        if (!number.Number().isEmpty())
            m_items.push_back(std::move(number));
    }
}
