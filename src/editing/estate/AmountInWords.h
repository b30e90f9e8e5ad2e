#pragma once

#include <QString>

// The Russian plural form of a count: 1 (рубль), 2 (рубля) or 3 (рублей).
int PluralFormIndex(qint64 n);

// An amount of roubles in Russian words, with its kopecks as two digits when asked ("Сто один
// рубль 05 копеек"). A whole part that is no number or lies outside a signed 64-bit integer raises
// EConvertError "Слишком большое число для суммы прописью".
QString AmountInWords(bool withKopecks, double amount);
