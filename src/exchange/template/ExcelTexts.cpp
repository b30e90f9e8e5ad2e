/*
 * Turns the text settings of an export template into the pieces the export uses: a WHERE fragment
 * for an offer type, the value a column gives one block, a text passed through a replace list, and
 * a purpose id list without children. The functions that read "name=value" lists all parse them
 * through the local pairs helper. TopPurposeIds splits its list itself and looks each id up in a
 * book taken from the reference list.
 */
#include "exchange/template/ExcelTexts.h"

#include "core/data/References.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace {

// The "name=value" lines of a "|"-list, split at the first "=".
std::vector<std::pair<QString, QString>> pairs(const QString& list) {
    std::vector<std::pair<QString, QString>> result;
    // An empty list gives no pairs at all. Splitting it would give one pair with an empty name.
    if (list.isEmpty())
        return result;
    for (const QString& line : list.split(u'|')) {
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" becomes a name with an empty value. Only the first "=" splits, so
        // "1=a|b|2=c=d" gives (1,a), (b,"") and (2,"c=d").
        if (eq < 0)
            result.emplace_back(line, QString());
        else
            result.emplace_back(line.left(eq), line.mid(eq + 1));
    }
    return result;
}

} // namespace

QString OfferTypeConditionText(const QString& value, bool exclude) {
    bool ok = false;
    int type = value.trimmed().toInt(&ok);
    if (!ok)
        type = 0;
    static const char* const kFlags[] = {"ACTIVE_SALE", "ACTIVE_RENT", "ACTIVE_EXCHANGE",
                                         "NEW_BUILDING", "FOR_COMMERCE", "WITH_BUSINESS"};
    // A value that is no number reads as 0 and falls here, as does 7 or -1. For example, "3" gives
    // "(ACTIVE_EXCHANGE=1)", or "not (ACTIVE_EXCHANGE=1)" when excluded.
    if (type < 1 || type > 6)
        return {};
    const QString text = QStringLiteral("(%1=1)").arg(QLatin1String(kFlags[type - 1]));
    return exclude ? QStringLiteral("not ") + text : text;
}

QString BlockValueText(int k, const QString& list, bool* found) {
    const QString key = QString::number(k);
    // Names are compared exactly with the decimal form of k, and the first match wins. So " 2" or
    // "02" never names block 2.
    for (const auto& [name, value] : pairs(list))
        if (name == key) {
            if (found)
                *found = true;
            return value;
        }
    if (found)
        *found = false;
    return {};
}

QString ApplyReplaceList(const QString& text, const QString& list) {
    const auto all = pairs(list);
    // A whole-text match is tried first, then "*", and only then replacement. For example, with
    // "b=X|*=Y" the text "b" gives "X" and "abc" gives "Y".
    for (const auto& [name, value] : all)
        if (name.compare(text, Qt::CaseInsensitive) == 0)
            return value;
    for (const auto& [name, value] : all)
        if (name == u"*")
            return value;
    QString result = text;
    // Replacements run in list order on the growing result, so a later pair also sees text put in
    // by an earlier one. Empty names are skipped.
    for (const auto& [name, value] : all)
        if (!name.isEmpty())
            result.replace(name, value, Qt::CaseInsensitive);
    return result;
}

QString TopPurposeIds(const QString& ids) {
    if (ids.isEmpty())
        return ids;
    const QStringList all = ids.split(u'|');
    const TReferenceList* refs = TReferenceList::instance();
    // With no reference list or no such book, no entry is found and every id is kept.
    const TReference* book = refs ? refs->FindReference(0, 1) : nullptr;
    QStringList kept;
    for (const QString& id : all) {
        const TReferenceItem* entry = book ? book->FindById(id.toLongLong()) : nullptr;
        // Only the direct parent is checked. For example, "5|7", where 7's parent is 5, gives "5".
        // A child whose grandparent alone is listed stays.
        if (entry && entry->PARENT_ID != 0 && all.contains(QString::number(entry->PARENT_ID)))
            continue;
        kept << id;
    }
    return kept.join(u'|');
}
