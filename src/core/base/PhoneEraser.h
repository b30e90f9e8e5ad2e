#pragma once

#include <QString>

namespace fb {
class DataSet;
}

// Removes phone-like runs from a private owner's announcement: a run that starts with
// "(", "+" or a digit, goes on over blanks, brackets, "+", "-" and digits, and holds
// at least 6 digits. The character that ends a run is always kept.
class TPhoneEraser {
public:
    explicit TPhoneEraser(const QString& text);
    QString Execute() const;

    static QString ErasePhones(const QString& text);

private:
    QString m_text;
};

// ErasePhones of the current row's ANNOUNCE.
QString GetAnnounceErasePhonesStr(const fb::DataSet& dataSet);
