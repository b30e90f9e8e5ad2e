// Buildings of the address book, their stored parameters, and the import tokens in use.
#include "core/data/Data.h"

#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/References.h"

#include <array>

namespace {

// Trims before converting, so " 12 " gives 12; empty or non-numeric text throws EConvertError
// instead of yielding 0, which is how the parsers below reject malformed values.
int toInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// A number with the program's decimal separator, or also with a point when pointToo is set.
double toFloat(const QString& text, bool pointToo) {
    // The program's own separator is tried first; with pointToo a second try accepts a point, so
    // "55.75" still parses when the separator is a comma, and text failing both throws.
    double value = 0;
    if (TryTextToFloat(text, value, SystemFormatSettings()) ||
        (pointToo && TryTextToFloat(text, value, TFormatSettings::withDecimalPoint())))
        return value;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// "lat,lon": with points "55.75,37.61"; with the decimal comma "55,75,37,61".
void parseCoordinates(const QString& text, double& latitude, double& longitude) {
    // A comma separates latitude from longitude and may also be the decimal separator, so the
    // piece count decides the reading: two pieces are two whole or point numbers, four are two
    // comma decimals joined back together, and three, e.g. "55.75,37,61", throw.
    const QStringList parts = text.split(u',');
    if (parts.size() == 2) {
        latitude = toFloat(parts[0], true);
        longitude = toFloat(parts[1], true);
    } else if (parts.size() == 4) {
        // These rebuilt pieces contain a comma, so the point retry is off; they parse only when
        // the program's separator is the comma.
        latitude = toFloat(parts[0] + u',' + parts[1], false);
        longitude = toFloat(parts[2] + u',' + parts[3], false);
    } else {
        throw EConvertError(QStringLiteral("'%1' is not a valid pair of coordinates").arg(text));
    }
}

} // namespace

TBuildingParams TDM::ParseBuildingParams(const QString& text) {
    TBuildingParams p;
    std::array<QString, 20> items;
    // Only the first count slots of items are read; each item is "key=value" and items are
    // separated by "|".
    const int count = SplitToArray(text, QStringLiteral("|"), items);
    for (int i = 0; i < count; ++i) {
        const qsizetype eq = items[i].indexOf(u'=');
        // An item without "=" is taken whole as the key with an empty value, which then throws in
        // toInt for a known key; key text that is not an integer throws too, while unknown integer
        // keys fall to default and are ignored.
        const int key = toInt(eq < 0 ? items[i] : items[i].left(eq));
        const QString value = eq < 0 ? QString() : items[i].mid(eq + 1);
        // Example: "1999=9|1997=55.75,37.61" sets FLOOR_COUNT to 9, LATITUDE to 55.75 and
        // LONGITUDE to 37.61; all other fields keep their TBuildingParams defaults.
        switch (key) {
        case refkind::FlatType:
            p.FLAT_TYPE_ID = toInt(value);
            break;
        case refkind::HouseMaterial:
            p.BUILDING_MATERIAL_ID = toInt(value);
            break;
        case 1999:
            p.FLOOR_COUNT = toInt(value);
            break;
        case 1998:
            // The ceiling height accepts only the program's decimal separator, without the point
            // retry used for coordinates.
            p.CEILING_HEIGHT = toFloat(value, false);
            break;
        case RefKind::Districts:
            p.DISTRICT_ID = toInt(value);
            break;
        case RefKind::Metro:
            p.METRO_ID = toInt(value);
            break;
        case RefKind::MicroDistricts:
            p.MICRO_DISTRICT_ID = toInt(value);
            break;
        case RefKind::LiveComplexes:
            p.LIVE_COMPLEX_ID = toInt(value);
            break;
        case RefKind::TradeOfficeCenters:
            p.TRADE_OFFICE_CENTER_ID = toInt(value);
            break;
        case RefKind::GarageCooperatives:
            p.GARAGE_COOPERATIVE_ID = toInt(value);
            break;
        case RefKind::LandCooperatives:
            p.LAND_COOPERATIVE_ID = toInt(value);
            break;
        case RefKind::Developers:
            p.DEVELOPER_ID = toInt(value);
            break;
        case 1997:
            parseCoordinates(value, p.LATITUDE, p.LONGITUDE);
            break;
        default:
            break;
        }
    }
    return p;
}

QString TDM::GetBuildingParams(int streetId, int buildingNum, const QString& corpus,
                               std::unique_ptr<fb::Query>* kept) {
    return read(
        QStringLiteral("SELECT PARAMS FROM ADDRESS3 WHERE STREET_ID=:STREET_ID and BUILDING_NUM=:BUILDING_NUM "
                       "and LOWER(CORPUS)=:CORPUS"),
        QString(),
        [&](fb::Query& q) {
            q.setParam(QStringLiteral("STREET_ID"), streetId);
            q.setParam(QStringLiteral("BUILDING_NUM"), buildingNum);
            // Lower-casing the bound corpus to match LOWER(CORPUS) makes the comparison
            // case-insensitive, so "A" finds a stored "a".
            q.setParam(QStringLiteral("CORPUS"), corpus.toLower());
            q.open();
            // Only the first row's PARAMS is used; no row gives an empty string.
            return q.next() ? q.field(QStringLiteral("PARAMS")).asString() : QString();
        },
        kept);
}

bool TDM::GetBuildingInfo(int streetId, int buildingNum, const QString& corpus, TBuildingParams& params,
                          std::unique_ptr<fb::Query>* kept) {
    // Reset first so that a false return leaves default values rather than the caller's old ones.
    params = TBuildingParams();
    // Without a street, or with neither a number nor a corpus, no query runs.
    if (streetId == 0 || (buildingNum == 0 && corpus.isEmpty()))
        return false;
    // True only means a lookup ran: an address without a row still returns true with whatever the
    // empty text parses to, and malformed stored PARAMS throws EConvertError out of here.
    params = ParseBuildingParams(GetBuildingParams(streetId, buildingNum, corpus, kept));
    return true;
}

void TDM::FillBuildingList(TFillTarget& target, TIdList* ids, int cityId, quint8, const QString& streetId) {
    // Other target kinds are left untouched, existing items included.
    if (!target.IsStringList())
        return;
    target.Clear();
    // ids is cleared together with the target and appended in the same loop, so its n-th entry is
    // the ID of the n-th item.
    if (ids)
        ids->Clear();
    fb::Query q(DBTransaction,
                QStringLiteral("SELECT ID, BUILDING_NUM, CORPUS FROM ADDRESS3 WHERE CITY_ID=:CITY_ID and "
                               "STREET_ID=:STREET_ID ORDER BY BUILDING_NUM, CORPUS"));
    q.setParam(QStringLiteral("CITY_ID"), cityId);
    // A blank street id becomes 0; non-numeric text throws EConvertError before the query opens.
    q.setParam(QStringLiteral("STREET_ID"), streetId.trimmed().isEmpty() ? 0 : toInt(streetId));
    q.open();
    while (q.next()) {
        const qint64 id = q.field(QStringLiteral("ID")).asInt64();
        target.AddItem(JoinNumberAndText(q.field(QStringLiteral("BUILDING_NUM")).asInt(),
                                         q.field(QStringLiteral("CORPUS")).asString()),
                       id, false);
        if (ids)
            ids->Add(id);
    }
}

void TDM::GetImportTokens(QStringList& list) {
    list.clear();
    // UNION removes duplicates across the five tables, so each token is listed once.
    fb::Query q(DBTransaction,
                QStringLiteral(
                    "SELECT DISTINCT IMPORT_TOKEN FROM COMMERCE UNION SELECT DISTINCT IMPORT_TOKEN FROM FLAT "
                    "UNION SELECT DISTINCT IMPORT_TOKEN FROM HOUSE UNION SELECT DISTINCT IMPORT_TOKEN FROM "
                    "GARAGE UNION SELECT DISTINCT IMPORT_TOKEN FROM LAND"));
    q.open();
    while (q.next()) {
        const QString token = q.field(0).asString();
        // Empty tokens are left out.
        if (!token.isEmpty())
            list << token;
    }
}
