/*
 * Builds display texts for contacts, companies, private adverts and agent contact details from a
 * TFieldRow. Column values are assembled with the Join, AppendDelimited and ConcatDelimited
 * helpers, and names come from the reference books through Refs(). The agent routines choose
 * whether to show the agency's, the filial's or the agent's own contact from the agency's show
 * level. The user's own agency always counts as agent level, and a hidden foreign agency shows no
 * agent name. The row-based agent wrappers supply CurrentUser().AgencyId as the own agency.
 */
#include "core/base/PhoneEraser.h"
#include "core/base/ReferenceIds.h"
#include "core/data/CurrentUser.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/fieldtexts/FieldTextsInternal.h"

using namespace FieldTextsInternal;

namespace {

// The unit is prefixed with a no-break space so the amount and the rouble sign never wrap onto
// separate lines.
const QString kRoubles = NBSP + QStringLiteral("р.");

// A zero amount gives an empty text, which lets callers such as GetOwnPriceStr test isEmpty before
// adding brackets.
QString roubles(double amount) {
    return amount != 0 ? Num(amount) + kRoubles : QString();
}

// periodKind is the reference kind used to name RENT_PERIOD_ID: callers pass 44 for living rent
// and 32 for the other rents. The period follows the amount after a no-break space.
QString ownRent(const TFieldRow& row, const QString& column, int periodKind) {
    const double amount = row.Float(column);
    // The early return keeps the period name from standing alone when there is no amount.
    if (amount == 0)
        return {};
    QString text = roubles(amount);
    AppendDelimited(text, GetRefFieldName(row, periodKind, QStringLiteral("RENT_PERIOD_ID")), NBSP);
    return text;
}

// For example ("COMPANY_POST_", 2) gives "COMPANY_POST_2".
QString numbered(const QString& prefix, int n) {
    return prefix + QString::number(n);
}

} // namespace

// Contacts and companies ----------------------------------------------------------------

QString GetCompanyNStr(const TFieldRow& row, int n) {
    // For n = 2 this reads COMPANY_2_STR and COMPANY_POST_2; a post "Y" turns "X" into "X (Y)",
    // and an empty post leaves the name as is.
    QString text = row.Text(QStringLiteral("COMPANY_%1_STR").arg(n));
    const QString post = row.Text(numbered(QStringLiteral("COMPANY_POST_"), n));
    if (!post.isEmpty())
        text += QStringLiteral(" (") + post + u')';
    return text;
}

QString GetContactCompaniesStr(const TFieldRow& row) {
    QString text;
    // The five company slots are fixed, and each slot becomes one CRLF-separated line of name and
    // post.
    for (int n = 1; n <= 5; ++n) {
        const QString line = ConcatDelimited(row.Text(numbered(QStringLiteral("COMPANY_"), n)),
                                             row.Text(numbered(QStringLiteral("COMPANY_POST_"), n)),
                                             QStringLiteral(" : "));
        AppendDelimited(text, line, CRLF);
    }
    return text;
}

QString GetContactNameStr(const TFieldRow& row) {
    // The label is always written, even when NAME_AS is empty.
    QString text = QStringLiteral("Показывать как: ") + row.Text(QStringLiteral("NAME_AS"));
    AppendDelimited(text, GetContactCompaniesStr(row), CRLF);
    AppendDelimited(text, row.Text(QStringLiteral("CATEGORY_STR")), CRLF);
    return text;
}

QString GetCompanyNameStr(const TFieldRow& row) {
    // Parts are joined by plain concatenation, so an empty part still leaves its line break.
    return QStringLiteral("Показывать как: ") + row.Text(QStringLiteral("NAME_AS")) + CRLF +
           GetRefFieldNames(row, refkind::BusinessKind, QStringLiteral("BUSINESS_TYPE_IDS")) + CRLF +
           GetRefFieldNames(row, refkind::BusinessKind, QStringLiteral("BUSINESS_SUBTYPE_IDS")) + CRLF +
           row.Text(QStringLiteral("BUSINESS_SPECIALIZATION"));
}

QString GetContactPhonesStr(const TFieldRow& row) {
    QString text;
    // Phones are taken in this order: three work, three mobile, two fax and two home columns.
    Join(text, JoinNumberedFields(row, QStringLiteral("PHONE_WORK_"), 3));
    Join(text, JoinNumberedFields(row, QStringLiteral("PHONE_MOBILE_"), 3));
    Join(text, JoinNumberedFields(row, QStringLiteral("PHONE_FAX_"), 2));
    Join(text, JoinNumberedFields(row, QStringLiteral("PHONE_HOME_"), 2));
    return text;
}

QString GetContactPhonesDigitsStr(const TFieldRow& row) {
    // Removes these five characters from the whole joined text, including any that Join or
    // JoinNumberedFields inserted.
    QString text = GetContactPhonesStr(row);
    for (const QChar c : {u' ', u'(', u')', u'-', u'+'})
        text.remove(c);
    return text;
}

QString GetContactDatesStr(const TFieldRow& row) {
    QString text;
    if (!row.IsNull(QStringLiteral("REG_DT")))
        text = QStringLiteral("Создан: ") + row.Text(QStringLiteral("REG_DT"));
    if (!row.IsNull(QStringLiteral("EDIT_DT")))
        Join(text, QStringLiteral("Последнее редактирование: ") + row.Text(QStringLiteral("EDIT_DT")));
    // The editor is looked up even when EDIT_DT is null, so the name in parentheses can appear
    // without an edit date.
    const QString user = GetUserName(row.Int(QStringLiteral("EDIT_AGENT_ID")));
    if (!user.isEmpty())
        AppendDelimited(text, u'(' + user + u')', QStringLiteral(" "));
    return text;
}

// Private adverts -----------------------------------------------------------------------

QString GetOwnDtStr(const TFieldRow& row) {
    // Both labels are always present, even when a date column is empty.
    return QStringLiteral("Дата добавления: ") + row.Text(QStringLiteral("REG_DT")) +
           QStringLiteral(", Дата обновления: ") + row.Text(QStringLiteral("EDIT_DT"));
}

QString GetOwnCityStr(const TFieldRow& row) {
    // The chain runs region, then subregion without its type, then the city when CITY_ID is set,
    // else the locality, else the free LOCATION_NAME.
    QString text = GetRegionName(row.Int(QStringLiteral("REGION_ID")));
    Join(text, GetLocationFieldName(row, RefKind::Subregions, QStringLiteral("SUBREGION_ID"), false));
    if (row.Int(QStringLiteral("CITY_ID")) != 0)
        Join(text, GetLocationFieldName(row, RefKind::Cities, QStringLiteral("CITY_ID"), true));
    else if (row.Int(QStringLiteral("LOCATION_ID")) != 0)
        Join(text, GetLocationFieldName(row, RefKind::Localities, QStringLiteral("LOCATION_ID"), true));
    else
        Join(text, row.Text(QStringLiteral("LOCATION_NAME")));
    return text;
}

QString GetOwnAddressStr(const TFieldRow& row) {
    QString text = GetRefFieldName(row, RefKind::Streets, QStringLiteral("STREET_ID"));
    if (text.isEmpty())
        text = row.Text(QStringLiteral("STREET_NAME"));
    QString building = row.Text(QStringLiteral("BUILDING_NUM"));
    // A building number of "0" counts as absent, while the corpus is still appended without a
    // separator, so "12" and a corpus letter become one token.
    if (building == QStringLiteral("0"))
        building.clear();
    Join(text, building + row.Text(QStringLiteral("CORPUS")));
    return text;
}

QString GetOwnMapAddressStr(const TFieldRow& row) {
    // The fixed country name leads the city chain and the street address, giving a full address
    // for a map lookup.
    QString text = QStringLiteral("Россия");
    Join(text, GetOwnCityStr(row));
    Join(text, GetOwnAddressStr(row));
    return text;
}

QString GetOwnCoordinatesStr(const TFieldRow& row) {
    const double lat = row.Float(QStringLiteral("LATITUDE"));
    const double lon = row.Float(QStringLiteral("LONGITUDE"));
    // Only both coordinates being zero counts as no position; a point with one zero coordinate is
    // still shown.
    return lat == 0 && lon == 0 ? QString() : FormatCoordinates(lat, lon);
}

QString GetOwnRoomCountListStr(const TFieldRow& row) {
    const qint64 rooms = row.Int(QStringLiteral("ROOM_COUNT"));
    const qint64 total = row.Int(QStringLiteral("ROOM_COUNT_TOTAL"));
    // For example rooms 2 and total 5 give "2/5", while rooms 0 and total 5 give "/5".
    QString text = rooms != 0 ? IntText(rooms) : QString();
    if (total != 0)
        text += u'/' + IntText(total);
    if (row.Bool(QStringLiteral("IN_COMMUNAL")))
        Join(text, QStringLiteral("Комнаты в коммуналке"));
    return text;
}

QString GetOwnRoomCountStr(const TFieldRow& row) {
    const qint64 rooms = row.Int(QStringLiteral("ROOM_COUNT"));
    QString text = rooms != 0 ? IntText(rooms) : QString();
    if (row.Bool(QStringLiteral("IN_COMMUNAL")))
        Join(text, QStringLiteral("Комнаты в коммуналке"));
    return text;
}

QString GetOwnPriceM2Str(const TFieldRow& row) {
    return roubles(row.Float(QStringLiteral("PRICE_M2")));
}

QString GetOwnPriceStr(const TFieldRow& row) {
    // The per-metre price follows in brackets only when PRICE_M2 is non-zero, even if PRICE itself
    // is zero.
    QString text = roubles(row.Float(QStringLiteral("PRICE")));
    const QString perArea = GetOwnPriceM2Str(row);
    if (!perArea.isEmpty())
        text += QStringLiteral(" (") + perArea + QStringLiteral(" за кв.м.)");
    return text;
}

QString GetOwnLivingRentStr(const TFieldRow& row) {
    return ownRent(row, QStringLiteral("RENT"), 44);
}

QString GetOwnRentStr(const TFieldRow& row) {
    return ownRent(row, QStringLiteral("RENT"), 32);
}

QString GetOwnRentM2Str(const TFieldRow& row) {
    return ownRent(row, QStringLiteral("RENT_M2"), 32);
}

QString GetOwnCommerceRentStr(const TFieldRow& row) {
    // The per-metre rent comes first, and the full rent is added in brackets only when it is
    // non-empty.
    QString text = GetOwnRentM2Str(row);
    const QString full = GetOwnRentStr(row);
    if (!full.isEmpty())
        text += QStringLiteral(" (") + full + QStringLiteral(" за весь объект)");
    return text;
}

QString GetOwnSquareStr(const TFieldRow& row) {
    return FormatSquares(row.Float(QStringLiteral("SQUARE_HOUSE")), row.Float(QStringLiteral("SQUARE_LIVING")),
                         row.Float(QStringLiteral("SQUARE_KITCHEN")));
}

QString GetOwnPhonesStr(const TFieldRow& row) {
    return FormatPhoneList(row.Text(QStringLiteral("PHONES")));
}

QString GetOwnStageStr(const TFieldRow& row) {
    switch (row.Int(QStringLiteral("STAGE"))) {
    case 0: return QStringLiteral("Не обработано оператором");
    case 1: return QStringLiteral("Активно");
    case 2: return QStringLiteral("Продано");
    case 3: return QStringLiteral("Договор с агентством");
    case 4: return QStringLiteral("Нет в рекламе");
    default: return {};
    }
}

QString GetAnnounceErasePhonesStr(const TFieldRow& row) {
    // Returns the ANNOUNCE text with its phone numbers removed by TPhoneEraser.
    return TPhoneEraser::ErasePhones(row.Text(QStringLiteral("ANNOUNCE")));
}

QString GetOwnSiteStr(const TFieldRow& row) {
    const QString url = row.Text(QStringLiteral("EXTERNAL_URL"));
    const qsizetype slashes = url.indexOf(QStringLiteral("//"));
    // Without "//" the host starts at the beginning of the text. It ends at the next slash, or at
    // the end of the text when there is none.
    const qsizetype start = slashes < 0 ? 0 : slashes + 2;
    const qsizetype end = url.indexOf(u'/', start);
    QString host = url.mid(start, end < 0 ? -1 : end - start);
    // Leading labels are dropped while more than one dot remains, so "a.b.c" becomes "b.c".
    while (host.count(u'.') > 1)
        host.remove(0, host.indexOf(u'.') + 1);
    return host;
}

QString GetObjectFromOwnStr(const TFieldRow& row) {
    // The null check comes before the date is read, so a missing registration yields an empty text
    // rather than a formatted empty date.
    if (row.IsNull(QStringLiteral("OBJECT_REG_DT")))
        return {};
    QString text = DateTimeColumnText(row.DateTime(QStringLiteral("OBJECT_REG_DT")), false);
    Join(text, GetUserName(row.Int(QStringLiteral("OBJECT_AGENT_ID"))));
    return text;
}

// Agents and agencies -------------------------------------------------------------------

namespace {

// These are the show levels compared with the agency's extra-3 value; any other level falls back
// to the agency's own contacts.
constexpr int kAgencyLevelFilial = 2;
constexpr int kAgencyLevelAgent = 3;

// The own agency is always treated at agent level, whatever show level its reference holds.
int contactLevel(qint64 agencyId, qint64 ownAgencyId) {
    return IsSameAgency(agencyId, ownAgencyId) ? kAgencyLevelAgent : GetAgencyShowLevel(agencyId);
}

// Every user lookup uses city 0.
QString userValue(qint64 userId, int field) {
    return Refs().GetValueText(0, RefKind::Users, userId, field);
}

} // namespace

bool IsSameAgency(qint64 agencyId, qint64 ownAgencyId) {
    return agencyId == ownAgencyId;
}

int GetAgencyShowLevel(qint64 agencyId) {
    return int(Refs().GetValueInt(0, RefKind::Agencies, agencyId, rfEXTRA_3));
}

bool IsAgencyContactHidden(qint64 agencyId) {
    return Refs().GetValueText(0, RefKind::Agencies, agencyId, rfEXTRA_4) == QStringLiteral("True");
}

QString GetAgentDisplayName(qint64 agencyId, qint64 agentId, const QString& givenName, qint64 ownAgencyId) {
    // The hidden check is skipped for the own agency. At agent level a given name wins; otherwise
    // the name comes from the user book.
    if (!IsSameAgency(agencyId, ownAgencyId) && IsAgencyContactHidden(agencyId))
        return {};
    if (!givenName.isEmpty() && contactLevel(agencyId, ownAgencyId) == kAgencyLevelAgent)
        return givenName;
    return GetUserName(agentId);
}

QString GetContactValueByLevel(qint64 agencyId, qint64 filialId, qint64 agentId, const QString& givenValue,
                               int agencyField, int filialField, int userField, qint64 ownAgencyId) {
    // Level 2 reads the filial, level 3 the agent, and anything else the agency, each from its own
    // reference book with city 0.
    switch (contactLevel(agencyId, ownAgencyId)) {
    case kAgencyLevelFilial:
        return Refs().GetValueText(0, RefKind::Filials, filialId, filialField);
    case kAgencyLevelAgent:
        // At agent level the value stored on the row wins over the user book.
        return !givenValue.isEmpty() ? givenValue : userValue(agentId, userField);
    default:
        return Refs().GetValueText(0, RefKind::Agencies, agencyId, agencyField);
    }
}

QString GetAgentPhoneByLevel(qint64 agencyId, qint64 filialId, qint64 agentId, const QString& givenValue,
                             qint64 ownAgencyId) {
    // The phone comes from the value field of the agency and filial books, but from the
    // abbreviation field of the user book, the same field GetUserPhone reads.
    return GetContactValueByLevel(agencyId, filialId, agentId, givenValue, rfVAL, rfVAL, rfABBR, ownAgencyId);
}

QString GetAgentMailByLevel(qint64 agencyId, qint64 filialId, qint64 agentId, const QString& givenValue,
                            qint64 ownAgencyId) {
    // Mail reads extra-2 from all three books, the same field GetUserMail reads.
    return GetContactValueByLevel(agencyId, filialId, agentId, givenValue, rfEXTRA_2, rfEXTRA_2, rfEXTRA_2,
                                  ownAgencyId);
}

QString GetUserName(qint64 userId) {
    return userValue(userId, rfNAME);
}

QString GetUserPhone(qint64 userId) {
    return userValue(userId, rfABBR);
}

QString GetUserMail(qint64 userId) {
    return userValue(userId, rfEXTRA_2);
}

QString GetAgentNameStr(const TFieldRow& row) {
    // The current user's agency is the own agency here, so an agent of that agency is shown even
    // when the agency is marked hidden.
    return GetAgentDisplayName(row.Int(QStringLiteral("AGENCY_ID")), row.Int(QStringLiteral("AGENT_ID")),
                               row.Text(QStringLiteral("AGENT_NAME")), CurrentUser().AgencyId);
}

QString GetAgentPhoneWorkStr(const TFieldRow& row) {
    return GetAgentPhoneByLevel(row.Int(QStringLiteral("AGENCY_ID")), row.Int(QStringLiteral("FILIAL_ID")),
                                row.Int(QStringLiteral("AGENT_ID")), row.Text(QStringLiteral("AGENT_PHONE")),
                                CurrentUser().AgencyId);
}

QString GetAgentMailStr(const TFieldRow& row) {
    return GetAgentMailByLevel(row.Int(QStringLiteral("AGENCY_ID")), row.Int(QStringLiteral("FILIAL_ID")),
                               row.Int(QStringLiteral("AGENT_ID")), row.Text(QStringLiteral("AGENT_MAIL")),
                               CurrentUser().AgencyId);
}
