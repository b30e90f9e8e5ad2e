#pragma once

#include <QString>
#include <QStringList>

// A client's name as typed in one edit, and its parts (surname, first name, patronymic).
struct TNameParts {
    QString Surname;
    QString FirstName;
    QString Patronymic;
};

// Splits a typed full name: every "." becomes ". " and the text is split at runs of blanks. One
// word is the first name; two words are the first name and patronymic when the second ends in
// "вна" or "вич" (any case), else the surname and first name; otherwise the first three words are
// the surname, first name and patronymic.
TNameParts SplitFullName(const QString& fullName);
// The number of parts that are not empty (0..3).
int CountNameParts(const TNameParts& parts);

// The display names offered for the parts, distinct and in this order: surname first name
// patronymic, first name patronymic surname, first name surname, first name patronymic (empty
// parts skipped, empty offers left out).
QStringList DisplayNameOffers(const TNameParts& parts);
