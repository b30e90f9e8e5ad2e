/*
 * Splits a typed full name into surname, first name and patronymic, counts the parts that are
 * filled, and builds the display names to offer; joinParts puts together only the parts that are
 * not empty.
 */
#include "editing/contacts/NameParts.h"

#include <QRegularExpression>

namespace {

QString joinParts(std::initializer_list<const QString*> parts) {
    QStringList words;
    for (const QString* p : parts)
        if (!p->isEmpty())
            words << *p;
    return words.join(u' ');
}

} // namespace

TNameParts SplitFullName(const QString& fullName) {
    TNameParts result;
    QString text = fullName;
    // Makes initials into separate words: "Иванов И.И." becomes three words, not two.
    text.replace(u'.', QStringLiteral(". "));
    // Runs of blanks count as one: "Иванов И. И." keeps its patronymic.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.size() == 1) {
        result.FirstName = parts[0];
    } else if (parts.size() == 2) {
        // The last three letters, upper-cased: "Ивановна" gives "ВНА". A word shorter than three
        // letters is compared whole.
        const QString ending = parts[1].right(3).toUpper();
        if (ending == QStringLiteral("ВНА") || ending == QStringLiteral("ВИЧ")) {
            result.FirstName = parts[0];
            result.Patronymic = parts[1];
        } else {
            result.Surname = parts[0];
            result.FirstName = parts[1];
        }
    } else if (parts.size() >= 3) {
        result.Surname = parts[0];
        result.FirstName = parts[1];
        result.Patronymic = parts[2];
    }
    return result;
}

int CountNameParts(const TNameParts& parts) {
    return int(!parts.Surname.isEmpty()) + int(!parts.FirstName.isEmpty()) + int(!parts.Patronymic.isEmpty());
}

QStringList DisplayNameOffers(const TNameParts& p) {
    QStringList offers;
    // Empty parts can make offers repeat: with only a first name, all four offers are that name,
    // and it is kept once.
    for (const QString& offer :
         {joinParts({&p.Surname, &p.FirstName, &p.Patronymic}), joinParts({&p.FirstName, &p.Patronymic, &p.Surname}),
          joinParts({&p.FirstName, &p.Surname}), joinParts({&p.FirstName, &p.Patronymic})})
        if (!offer.isEmpty() && !offers.contains(offer))
            offers << offer;
    return offers;
}
