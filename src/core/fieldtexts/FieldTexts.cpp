/*
 * Builds the display texts of record fields: openness checks for a row, ranges, deal kinds, rooms,
 * areas, floors, sizes, phone lists, reference names and abbreviations, numbered columns and the
 * user's default location. Most functions append optional parts in a fixed order with the Join,
 * JoinIf and AppendDelimited helpers. Reference lookups go through Refs() with the row's Tag as
 * the city key, and openness follows the level named by the row's Description.
 */
#include "core/fieldtexts/FieldTexts.h"

#include "core/base/ReferenceIds.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/PublicLevels.h"
#include "core/fieldtexts/FieldTextsInternal.h"

using namespace FieldTextsInternal;

// Openness ------------------------------------------------------------------------------

bool IsFieldVisible(const TFieldRow& row, const QString& column) {
    // Visibility is decided only from the row's Description text, through PublicFieldVisible.
    return PublicFieldVisible(row.Description(), column);
}

bool IsFieldVisible(bool showAll, const TPublicLevel* level, const QString& column) {
    // showAll overrides the level; with showAll false, a null level hides every column.
    return showAll || (level != nullptr && level->HasField(column));
}

const TPublicLevel* GetRowPublicLevel(const TFieldRow& row) {
    const TPublicLevelList* list = TPublicLevelList::instance();
    // Null both when no level list exists and when the row is open in full.
    if (list == nullptr || row.Description() == QStringLiteral("ALL"))
        return nullptr;
    bool ok = false;
    const qint64 id = row.Description().toLongLong(&ok);
    // A Description that is not a number looks up id 0.
    return list->FindById(ok ? id : 0);
}

QString GetEmptyStr(const TFieldRow&) {
    // Gives a non-breaking space for any row, never an empty text.
    return NBSP;
}

// Ranges --------------------------------------------------------------------------------

namespace {

QString framed(const QString& text, const QString& prefix, const QString& suffix) {
    // The prefix and suffix are added only around a non-empty text, so an empty range stays empty.
    return text.isEmpty() ? text : prefix + text + suffix;
}

} // namespace

QString FormatRange(const QString& min, const QString& max, const QString& prefix, const QString& suffix) {
    QString text;
    // With min "2" and max "5" this gives "от 2 до 5"; with min empty it gives "до 5"; with equal
    // values it gives the value alone.
    if (min != max) {
        if (!min.isEmpty())
            text = QStringLiteral("от ") + min;
        if (!max.isEmpty())
            AppendDelimited(text, QStringLiteral("до ") + max, QStringLiteral(" "));
    } else {
        // Equal bounds give one value; two empty bounds give an empty text.
        text = min;
    }
    return framed(text, prefix, suffix);
}

QString FormatFloatRange(const QString& prefix, const QString& suffix, double min, double max) {
    QString text;
    // Zero counts as unset: min 0 and max 50 give "до 50", and min and max both 0 give an empty
    // text.
    if (min != max) {
        if (min != 0)
            text = QStringLiteral("от ") + Num(min);
        if (max != 0)
            AppendDelimited(text, QStringLiteral("до ") + Num(max), QStringLiteral(" "));
    } else if (min != 0) {
        text = Num(min);
    }
    return framed(text, prefix, suffix);
}

// Deal kinds ----------------------------------------------------------------------------

namespace {

// A deal with its delay (joined by a blank) and its urgency.
void appendDeal(QString& text, const QString& deal, const QString& delay, bool urgent) {
    // The deal word opens its part and the delay joins it after a blank; urgency is added as a
    // separate part.
    Join(text, deal);
    if (!delay.isEmpty())
        AppendDelimited(text, QStringLiteral("Отсроченно с ") + delay, QStringLiteral(" "));
    if (urgent)
        Join(text, QStringLiteral("Срочно"));
}

} // namespace

QString FormatOfferKinds(bool sale, bool rent, bool exchange, bool inComplex, bool newBuilding, bool forCommerce,
                         const QString& delaySale, bool urgentSale, bool mortgage, const QString& delayRent,
                         bool urgentRent, bool withBusiness) {
    QString text;
    // A mortgage is shown only together with a sale.
    if (sale) {
        appendDeal(text, QStringLiteral("Продажа"), delaySale, urgentSale);
        JoinIf(text, mortgage, QStringLiteral("Ипотека"));
    }
    if (rent)
        appendDeal(text, QStringLiteral("Аренда"), delayRent, urgentRent);
    JoinIf(text, exchange, QStringLiteral("Обмен"));
    JoinIf(text, inComplex, QStringLiteral("В составе ИК"));
    JoinIf(text, newBuilding, QStringLiteral("Новостройка"));
    JoinIf(text, forCommerce, QStringLiteral("Под нежилое"));
    JoinIf(text, withBusiness, QStringLiteral("С действующим бизнесом"));
    return text;
}

QString FormatDemandKinds(bool buy, bool rent, bool newOnly, bool commerceOnly, const QString& delaySale,
                          bool urgentSale, const QString& delayRent, bool urgentRent) {
    QString text;
    if (buy)
        appendDeal(text, QStringLiteral("Купить"), delaySale, urgentSale);
    if (rent)
        appendDeal(text, QStringLiteral("Арендовать"), delayRent, urgentRent);
    JoinIf(text, newOnly, QStringLiteral("Только в новостройках"));
    JoinIf(text, commerceOnly, QStringLiteral("Только под нежилое"));
    return text;
}

QString GetOfferKindText(int kind) {
    // Kinds 1 to 6 have fixed texts; any other number gives an empty text.
    switch (kind) {
    case 1: return QStringLiteral("Продажа");
    case 2: return QStringLiteral("Купить");
    case 3: return QStringLiteral("Продажа, Обмен");
    case 4: return QStringLiteral("Аренда");
    case 5: return QStringLiteral("Арендовать");
    case 6: return QStringLiteral("Купить, Обменять");
    default: return {};
    }
}

// Rooms, areas, floors, sizes -----------------------------------------------------------

QString FormatRoomCount(qint64 rooms, qint64 total, const QString& together, bool inCommunal) {
    QString text;
    // With no room count, the total and the together text are dropped and only the communal note
    // can show. For example, 2 rooms of 3 give "2/3", after which the together text follows a "+"
    // delimiter.
    if (rooms != 0) {
        text = IntText(rooms);
        if (total != 0)
            text += u'/' + IntText(total);
        AppendDelimited(text, together, QStringLiteral("+"));
    }
    JoinIf(text, inCommunal, QStringLiteral("Комнаты в коммуналке"));
    return text;
}

QString FormatRoomChoice(bool r1, bool r2, bool r3, bool r4, bool r5, bool onlyCommunal, bool notInCommunal) {
    QString text;
    JoinIf(text, r1, QStringLiteral("1"));
    JoinIf(text, r2, QStringLiteral("2"));
    JoinIf(text, r3, QStringLiteral("3"));
    JoinIf(text, r4, QStringLiteral("4"));
    JoinIf(text, r5, QStringLiteral("5 и более"));
    JoinIf(text, onlyCommunal, QStringLiteral("Только комнаты в коммуналке"));
    JoinIf(text, notInCommunal, QStringLiteral("Кроме комнат в коммуналках"));
    return text;
}

QString FormatSquares(double total, double living, double kitchen) {
    // A zero area shows as "-", so each of the three slots keeps its place.
    const auto part = [](double v) { return v != 0 ? Num(v) : QStringLiteral("-"); };
    return part(total) + u'/' + part(living) + u'/' + part(kitchen);
}

QString FormatSquaresIfAll(double total, double living, double kitchen) {
    // Empty unless all three areas are known.
    return total != 0 && living != 0 && kitchen != 0 ? FormatSquares(total, living, kitchen) : QString();
}

QString FormatFloors(qint64 floor, qint64 floors) {
    // Floor 0 with 9 floors gives "/9"; floors 0 leaves the floor alone.
    QString text = floor != 0 ? IntText(floor) : QString();
    if (floors != 0)
        text += u'/' + IntText(floors);
    return text;
}

QString FormatSize3D(double a, double b, double c) {
    if (a == 0 && b == 0 && c == 0)
        return {};
    // The order is b, then a, then c, joined by "x" and followed by a non-breaking space and the
    // unit. Only all three zero gives an empty text; a single zero is shown as Num(0).
    return Num(b) + u'x' + Num(a) + u'x' + Num(c) + NBSP + QStringLiteral("м");
}

QString FormatPhoneList(const QString& text) {
    // Every part is formatted: a long list is shown whole rather than failing the cell.
    QString out;
    // Each "|"-separated part is trimmed of blanks and formatted separately.
    const QStringList parts = text.split(u'|');
    for (const QString& p : parts)
        Join(out, FormatPhoneDigits(TrimBlanks(p)));
    return out;
}

// Reference lookups ---------------------------------------------------------------------

QString CutWithEllipsis(const QString& text, int maxLength) {
    // Cuts only when maxLength is positive, and adds "..." after the cut: "abcdef" with 4 gives
    // "abcd...", which is 7 characters long.
    return maxLength > 0 && text.size() > maxLength ? text.left(maxLength) + QStringLiteral("...") : text;
}

QString GetRefFieldName(const TFieldRow& row, int kind, const QString& column) {
    // The city is the row's Tag and the id is the column's integer value.
    return Refs().GetValueText(row.Tag(), kind, row.Int(column), rfNAME);
}

QString GetRefQueryFieldName(const TFieldRow& query, int kind, const QString& column) {
    return GetRefFieldName(query, kind, column);
}

QString GetRefName(int city, int kind, qint64 id) {
    return Refs().GetValueText(city, kind, id, rfNAME);
}

QString GetRefFieldAbbr(const TFieldRow& row, int kind, const QString& column) {
    return Refs().GetValueText(row.Tag(), kind, row.Int(column), rfABBR);
}

QString GetRefAbbr(int city, int kind, qint64 id) {
    return Refs().GetValueText(city, kind, id, rfABBR);
}

QString GetRefFieldNames(const TFieldRow& row, int kind, const QString& column, int maxLength) {
    // The column's text is the id list, and the cut is applied to the joined names.
    return CutWithEllipsis(Refs().GetValuesText(row.Tag(), kind, row.Text(column), rfNAME), maxLength);
}

QString GetRefNames(int city, int kind, const QString& ids) {
    return Refs().GetValuesText(city, kind, ids, rfNAME);
}

QString GetPurposeNames(int city, const QString& ids) {
    return GetRefNames(city, refkind::Purpose, ids);
}

// Numbered columns ----------------------------------------------------------------------

QString JoinNumberedFields(const TFieldRow& row, const QString& prefix, int count) {
    QString text;
    // Reads prefix1 through prefixcount in order; a count of 0 gives an empty text, and any
    // missing column raises EFieldNotFound.
    for (int i = 1; i <= count; ++i)
        Join(text, row.Text(prefix + QString::number(i)));
    return text;
}

QString GetNumberedField(const TFieldRow& row, const QString& countColumn, const QString& prefix) {
    qint64 k = row.Int(countColumn);
    // A count of 0 or less falls back to column 1, so k = 0 reads prefix + "1".
    if (k <= 0)
        k = 1;
    return row.Text(prefix + QString::number(k));
}

// Default locations ---------------------------------------------------------------------

int GetDefaultLocationId() {
    const TUserSettings& s = UserSettings();
    // The city is preferred; the region is used when the city is 0.
    return s.CityId != 0 ? s.CityId : s.RegionId;
}

QString GetDefaultRegionCityText() {
    const TUserSettings& s = UserSettings();
    // Looked up with city key 0; the city is appended only when its id is positive.
    QString text = GetRefName(0, RefKind::Regions, s.RegionId);
    if (s.CityId > 0)
        text += QStringLiteral(", ") + GetRefName(0, RefKind::Cities, s.CityId);
    return text;
}
