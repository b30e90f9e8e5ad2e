/*
 * Writes an amount of roubles as Russian words. The whole part is split into groups of three
 * digits, and each group is written from the highest down as hundreds, tens and units. Each
 * group's name and the rouble and kopeck words take the ending that PluralFormIndex picks for the
 * last two digits. Thousands use feminine units ("одна", "две"); the other groups use masculine
 * ones.
 */
#include "editing/estate/AmountInWords.h"

#include "platform/Exceptions.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

const char* const kUnitsMasculine[10] = {"", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char* const kUnitsFeminine[10] = {"", "одна", "две", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char* const kTeens[10] = {"десять",     "одиннадцать", "двенадцать",  "тринадцать",   "четырнадцать",
                                "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
const char* const kTens[10] = {"",          "десять",     "двадцать",   "тридцать",    "сорок",
                               "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
const char* const kHundreds[10] = {"",        "сто",      "двести",   "триста",    "четыреста",
                                   "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};
// Only the groups up to "квинтиллион" fit a 64-bit whole part; the rest stay for the names' sake.
const char* const kGroups[12] = {"",           "тысяч",       "миллион",    "миллиард",
                                 "триллион",   "квадриллион", "квинтиллион", "секстиллион",
                                 "септиллион", "октиллион",   "нониллион",  "дециллион"};
const char* const kThousandEndings[3] = {"а", "и", ""};
const char* const kMasculineEndings[3] = {"", "а", "ов"};
const char* const kRoubleEndings[3] = {"ь", "я", "ей"};
const char* const kKopeckEndings[3] = {"йка", "йки", "ек"};

QString word(const char* text) {
    return QString::fromUtf8(text);
}

// The words of one group's number 1-999 (feminine units for the thousands).
void appendTriple(QStringList& words, int n, bool feminine) {
    const int h = n / 100;
    // Tens of 1 switch to the teen words, which already hold the units, hence the early return.
    const int t = n / 10 % 10;
    const int u = n % 10;
    if (h > 0)
        words << word(kHundreds[h]);
    if (t == 1) {
        words << word(kTeens[u]);
        return;
    }
    if (t > 0)
        words << word(kTens[t]);
    if (u > 0)
        words << word(feminine ? kUnitsFeminine[u] : kUnitsMasculine[u]);
}

[[noreturn]] void tooBig() {
    throw EConvertError(QStringLiteral("Слишком большое число для суммы прописью"));
}

} // namespace

int PluralFormIndex(qint64 n) {
    // Only the last two digits matter: 21 gives 1, 112 gives 3, 23 gives 2, and 0 gives 3.
    const qint64 m = n < 0 ? -(n % 100) : n % 100;
    if (m >= 10 && m <= 19)
        return 3;
    switch (m % 10) {
    case 1:
        return 1;
    case 2:
    case 3:
    case 4:
        return 2;
    default:
        return 3;
    }
}

QString AmountInWords(bool withKopecks, double amount) {
    // 2^63: the first whole part a signed 64-bit integer cannot hold.
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isnan(amount) || amount >= kLimit || amount < -kLimit)
        tooBig();
    const double wholePart = std::trunc(amount);
    qint64 whole = qint64(wholePart);
    // llround absorbs float error in the fraction: 101.05 gives 4.99… and rounds to 5.
    qint64 kopecks = std::llround((amount - wholePart) * 100);
    // Without kopecks, the fraction is dropped and the whole part is never rounded up.
    if (withKopecks && std::llabs(kopecks) >= 100) {
        // 1.999 is two roubles and no kopecks.
        if (whole == std::numeric_limits<qint64>::max())
            tooBig();
        whole += kopecks > 0 ? 1 : -1;
        kopecks = 0;
    }

    QStringList words;
    // The number of each group of three digits, the units' first.
    QList<int> groups;
    // The lowest group comes first: 1021005 gives groups 5, 21, 1.
    for (qint64 rest = whole > 0 ? whole : 0; rest > 0; rest /= 1000)
        groups << int(rest % 1000);
    if (groups.isEmpty()) {
        words << QStringLiteral("ноль");
        // groups[0] must exist for the rouble ending below; zero takes the third form, "рублей".
        groups << 0;
    }
    for (int g = int(groups.size()) - 1; g >= 0; --g) {
        const int n = groups[g];
        if (n == 0)
            continue;
        appendTriple(words, n, g == 1);
        if (g >= 1) {
            // Example for 1021005: the top group gives "один миллион", and 21 gives "двадцать одна
            // тысяча"; form 0 adds "" after "миллион" and "а" after "тысяч".
            const int form = PluralFormIndex(n) - 1;
            words << word(kGroups[g]) + word(g == 1 ? kThousandEndings[form] : kMasculineEndings[form]);
        }
    }
    // The ending follows the lowest group only: 1000 has groups[0] = 0, so it reads "рублей".
    QString text = words.join(u' ') + QStringLiteral(" рубл") + word(kRoubleEndings[PluralFormIndex(groups[0]) - 1]);
    if (withKopecks) {
        const qint64 k = std::llabs(kopecks);
        // Kopecks are always two digits with a leading zero, e.g. "05 копеек".
        text += QStringLiteral(" %1 копе").arg(k, 2, 10, QLatin1Char('0')) + word(kKopeckEndings[PluralFormIndex(k) - 1]);
    }
    text[0] = text[0].toUpper();
    return text;
}
