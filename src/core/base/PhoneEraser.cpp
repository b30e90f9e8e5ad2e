/*
 * Scans the text once, copying each character that lies outside a phone-like run. A run is held
 * from its first character until a character that cannot continue it. When the run closes, it is
 * kept only if it has at most five digits; otherwise it is dropped whole, blanks and brackets
 * included.
 */
#include "core/base/PhoneEraser.h"

#include "firebird/DataSet.h"

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isPhoneStart(QChar c) {
    return c == u'(' || c == u'+' || isDigit(c);
}

// Only the ASCII blank: a no-break space or a tab ends a run.
bool isPhoneChar(QChar c) {
    return c == u' ' || c == u'(' || c == u')' || c == u'+' || c == u'-' || isDigit(c);
}

bool isPhoneNumber(QStringView candidate) {
    int digits = 0;
    for (QChar c : candidate)
        if (isDigit(c))
            ++digits;
    // Example: in "call 8 912 345-67-89, now" the run "8 912 345-67-89" has 11 digits and is
    // dropped, while the comma that ended it is kept, giving "call , now".
    return digits > 5;
}

} // namespace

TPhoneEraser::TPhoneEraser(const QString& text) : m_text(text) {}

QString TPhoneEraser::Execute() const {
    QString result;
    result.reserve(m_text.size());
    qsizetype start = -1;
    auto closeCandidate = [&](qsizetype end) {
        const QStringView candidate = QStringView(m_text).mid(start, end - start);
        if (!isPhoneNumber(candidate))
            result += candidate;
        start = -1;
    };
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QChar c = m_text.at(i);
        if (start < 0) {
            if (isPhoneStart(c))
                start = i;
            else
                result += c;
        } else if (!isPhoneChar(c)) {
            closeCandidate(i);
            result += c;
        }
    }
    // A run still open at the end of the text is judged like any other.
    if (start >= 0)
        closeCandidate(m_text.size());
    return result;
}

QString TPhoneEraser::ErasePhones(const QString& text) {
    return TPhoneEraser(text).Execute();
}

QString GetAnnounceErasePhonesStr(const fb::DataSet& dataSet) {
    return TPhoneEraser::ErasePhones(dataSet.field(QStringLiteral("ANNOUNCE")).asString());
}
