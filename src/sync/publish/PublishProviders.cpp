/*
 * Loads the agency's active, publishable offers from Firebird into the publish list, saves changed
 * marks back, and builds the channels and their counts. LoadSql builds one UNION ALL select over
 * every offer table, padding the columns a table lacks and joining each offer's site advert state.
 * Load reads rows through column indexes cached in LoadRow. For each row it sets the city tag and
 * the openness description before fillTexts derives the display texts. Save updates each modified
 * offer and queues one CHANGE_DATA row for it, all in one transaction that is rolled back on any
 * error.
 */
#include "sync/publish/PublishProviders.h"

#include "core/base/DataClasses.h"
#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QDateTime>

namespace {

// The columns every branch of the union returns, with the offer tables that have them; the
// others give 0 or ''.
struct LoadColumn {
    const char* name;
    // Decides the padding for tables without the column: CAST('' AS VARCHAR(1)) for text, 0
    // otherwise. This keeps every union branch the same width.
    bool text;
    const char* tables; // "" for all, else data classes as "|1|3|"
};

// UNION ALL matches columns by position, so this order, after DATA_CLASS, is the column order of
// every branch. SITE_INFO's tables entry is not consulted, because LoadSql handles that column
// separately.
constexpr LoadColumn kLoadColumns[] = {
    {"ID", false, ""},
    {"CODE", true, ""},
    {"ACTIVATE_DT", false, ""},
    {"EDIT_DT", false, ""},
    {"SITE_INFO", true, ""},
    {"ACTIVE_SALE", false, ""},
    {"ACTIVE_RENT", false, ""},
    {"REGION_ID", false, ""},
    {"REF_CITY_ID", false, ""},
    {"CITY_ID", false, ""},
    {"LOCATION_ID", false, ""},
    {"LOCATION_NAME", true, ""},
    {"DISTRICT_ID", false, ""},
    {"STREET_ID", false, ""},
    {"STREET_NAME", true, ""},
    {"BUILDING_NUM", false, ""},
    {"CORPUS", true, ""},
    {"PURPOSE_IDS", true, "|1|"},
    {"ROOM_COUNT", false, "|3|5|"},
    {"OBJECT_FLOOR", false, "|3|"},
    {"BUILDING_FLOOR", false, "|3|"},
    {"SIZE_X", false, "|7|"},
    {"SIZE_Y", false, "|7|"},
    {"SIZE_Z", false, "|7|"},
    {"SQUARE", false, "|7|"},
    {"SQUARE_HOUSE", false, "|5|"},
    {"SQUARE_HOUSE_MIN", false, "|1|"},
    {"SQUARE_HOUSE_MAX", false, "|1|"},
    {"OFFER_PARTS", false, "|1|"},
    {"SQUARE_GROUND", false, "|5|9|"},
    {"SQUARE_GROUND_MIN", false, "|1|"},
    {"SQUARE_GROUND_MAX", false, "|1|"},
    {"SQUARE_GROUND_UNIT_ID", false, "|1|5|9|"},
    {"PRICE_FULL", false, ""},
    {"PRICE_CURRENCY_ID", false, ""},
    {"RENT_FULL", false, ""},
    {"RENT_CURRENCY_ID", false, ""},
    {"RENT_PERIOD_ID", false, ""},
    {"AGENT_ID", false, ""},
    {"PUBLISH_MLS", false, ""},
    {"PUBLISH_PARTNER_IDS", true, ""},
    {"EXCEL_TEMPLATE_IDS", true, ""},
    {"AGENCY_ID", false, ""},
    {"FILIAL_ID", false, ""},
    {"ACCESS_AGENT_IDS", true, ""},
    {"PUBLIC_LEVEL_AGENT_ID", false, ""},
    {"AGREEMENT_ID", false, ""},
};

// A number with at most two decimals and " кв.м", or nothing for 0.
QString squareText(double value) {
    if (value == 0)
        return {};
    // A tiny nonzero value whose two-decimal text is "0" also gives nothing rather than "0 кв.м".
    const QString t = FloatToTextTrimmed(value, 2);
    return t == QStringLiteral("0") ? QString() : t + QStringLiteral(" кв.м");
}

// The separator goes only between non-empty parts: "Main st" plus "" stays "Main st", and "" plus
// "12" gives "12".
void joinTo(QString& text, const QString& part) {
    if (part.isEmpty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    text += part;
}

// The columns read for every row, looked up by name once per load and not per value.
struct LoadRow {
    explicit LoadRow(const fb::DataSet& data) : ds(data) {}

    // Throws EFieldNotFound for a missing column. Since the members below call this, a select
    // lacking any of them fails when LoadRow is built, before any value is read.
    int column(const char* name) const {
        const QString n = QString::fromLatin1(name);
        const int i = ds.fieldIndex(n);
        if (i < 0)
            throw EFieldNotFound(QStringLiteral("Field '%1' not found").arg(n));
        return i;
    }
    // Reads the data set's current record, so every accessor depends on Load having called
    // setRecNo first.
    fb::FieldValue Value(int column) const { return ds.field(ds.recNo(), column); }
    qint64 Int(int column) const { return Value(column).asInt64(); }
    double Float(int column) const { return Value(column).asDouble(); }
    bool Bool(int column) const { return Value(column).asBool(); }
    // Every text column of the select is a VARCHAR.
    QString Text(int column) const { return Value(column).asString(); }

    // ds must stay declared before the index members: they are initialized in declaration order
    // and call column(), which uses ds.
    const fb::DataSet& ds;
    // DATA_CLASS comes from the CAST that LoadSql puts in front of each branch, not from
    // kLoadColumns.
    const int dataClass = column("DATA_CLASS"), id = column("ID"), code = column("CODE"),
              agent = column("AGENT_ID"), activeSale = column("ACTIVE_SALE"),
              activeRent = column("ACTIVE_RENT"), mls = column("PUBLISH_MLS"),
              created = column("ACTIVATE_DT"), edited = column("EDIT_DT"), location = column("LOCATION_ID"),
              locationName = column("LOCATION_NAME"), agreement = column("AGREEMENT_ID"),
              rooms = column("ROOM_COUNT"), squareHouse = column("SQUARE_HOUSE"), square = column("SQUARE"),
              partners = column("PUBLISH_PARTNER_IDS"), templates = column("EXCEL_TEMPLATE_IDS"),
              sites = column("SITE_INFO"), region = column("REGION_ID"), city = column("CITY_ID"),
              agency = column("AGENCY_ID"), filial = column("FILIAL_ID"),
              accessAgents = column("ACCESS_AGENT_IDS"), publicLevel = column("PUBLIC_LEVEL_AGENT_ID"),
              price = column("PRICE_FULL"), priceCurrency = column("PRICE_CURRENCY_ID"),
              rent = column("RENT_FULL"), rentCurrency = column("RENT_CURRENCY_ID"),
              rentPeriod = column("RENT_PERIOD_ID");
};

// Reference names by kind, city and id, each looked up once: the offers share a few agents,
// localities and agreement kinds.
class NameCache {
public:
    // The lookup runs only on the first miss, and its result is cached even when empty. Callers
    // copy the returned text at once, since a later insert may rehash the table.
    template <typename Lookup> const QString& Get(int kind, int city, qint64 id, Lookup&& lookup) {
        const Key key{kind, city, id};
        auto it = m_names.constFind(key);
        if (it == m_names.cend())
            it = m_names.insert(key, lookup());
        return *it;
    }

private:
    // Kind and city are part of the key, so the same id in another reference kind or city is a
    // separate entry. Agents use city 0.
    struct Key {
        int kind, city;
        qint64 id;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.kind, k.city, k.id); }
    };
    QHash<Key, QString> m_names;
};

// Commercial rent text, built from the currency, period and amount columns of the current row.
QString commerceRent(const LoadRow& in, int tag) {
    return FormatCommerceRentAmount(tag, in.Int(in.rentCurrency), in.Int(in.rentPeriod), in.Float(in.rent));
}

// Living rent text, built from the same three columns by the living rules.
QString livingRent(const LoadRow& in, int tag) {
    return FormatLivingRentAmount(tag, in.Int(in.rentCurrency), in.Int(in.rentPeriod), in.Float(in.rent));
}

// The display texts of the current row, as its openness allows.
void fillTexts(TObjectPublish& o, const TFieldRow& row, const LoadRow& in, bool full,
               const TPublicLevel* level, NameCache& names) {
    // The tag is the city key that Load set on the data set for this row.
    const int tag = row.Tag();
    const qint64 location = in.Int(in.location);
    // A nonzero locality id is resolved by name within the city. Id 0 falls back to the row's
    // free-text LOCATION_NAME.
    o.Location = location != 0 ? names.Get(RefKind::Localities, tag, location,
                                           [&] { return GetRefName(tag, RefKind::Localities, location); })
                               : in.Text(in.locationName);
    // The district, street and building helpers receive full and level, so fields hidden at the
    // row's openness come out empty or reduced.
    o.District = GetDistrictNameStr(row, full, level);
    o.Address = GetStreetNameStr(row, full, level);
    joinTo(o.Address, GetBuildingNumStr(row, full, level));
    o.Price = FormatPriceAmount(tag, in.Int(in.priceCurrency), in.Float(in.price));
    const qint64 agreement = in.Int(in.agreement);
    o.Agreement = names.Get(refkind::Agreement, tag, agreement,
                            [&] { return GetRefName(tag, refkind::Agreement, agreement); });
    // Checked once for the flat and house cases; hidden rooms become 0, which means not shown.
    const bool roomsShown = IsFieldVisible(full, level, QStringLiteral("ROOM_COUNT"));
    switch (o.DataClass) {
    case DC_COMMERCE:
        o.Purpose = GetCommercePurposeStr(row);
        // The helper gives a bare number, so the unit is appended here only when there is text.
        o.Area = GetCommerceSquareHouseStrForLevel(row, full, level);
        if (!o.Area.isEmpty())
            o.Area += QStringLiteral(" кв.м");
        o.LandArea = GetCommerceSquareGroundStrForLevel(row, full, level);
        o.Rent = commerceRent(in, tag);
        break;
    case DC_FLAT:
        o.Rooms = roomsShown ? quint16(in.Int(in.rooms)) : 0;
        o.Floor = GetFlatFloorStrForLevel(row, full, level);
        o.Rent = livingRent(in, tag);
        break;
    case DC_HOUSE:
        o.Rooms = roomsShown ? quint16(in.Int(in.rooms)) : 0;
        if (IsFieldVisible(full, level, QStringLiteral("SQUARE_HOUSE")))
            o.Area = squareText(in.Float(in.squareHouse));
        o.LandArea = GetSquareGroundStrForLevel(row, full, level);
        o.Rent = livingRent(in, tag);
        break;
    case DC_GARAGE:
        // The dimensions and the square are joined, so a garage with only a square shows just "N
        // кв.м".
        o.Size = GetSizeStrForLevel(row, full, level);
        joinTo(o.Size, squareText(in.Float(in.square)));
        o.Rent = commerceRent(in, tag);
        break;
    case DC_LAND:
        o.LandArea = GetSquareGroundStrForLevel(row, full, level);
        o.Rent = commerceRent(in, tag);
        break;
    // Other classes keep their class-specific texts empty.
    default:
        break;
    }
}

// "1|2" as an id list; an empty text is an empty list.
void readIds(TIdList& ids, const QString& text) {
    // Marks are stored with bars and TIdList reads commas, so "3|8" becomes "3,8".
    ids.SetCommaText(QString(text).replace(u'|', u','));
}

QString idText(const TIdList& ids) {
    // The reverse of readIds: a comma text "3,8" is stored as "3|8".
    return ids.GetCommaText().replace(u',', u'|');
}

} // namespace

// byFilial adds the filial condition, and Load binds FILIAL_ID only in that case.
QString TObjectPublishProvider::LoadSql(bool byFilial) {
    // Bound values, not literals: the statement stays the same for every agency.
    QString condition = QStringLiteral("m.ACTIVE_NOT=0 and m.PUBLISH_NOT=0 and m.AGENCY_ID=:AGENCY_ID");
    if (byFilial)
        condition += QStringLiteral(" and m.FILIAL_ID=:FILIAL_ID");
    // The common table expression joins each offer's site adverts as SITE_ID=OPERATION=date,
    // separated by '|'. This is the format GetSiteState parses after Load splits on '|'. A missing
    // operation becomes 0 and a missing date an empty text.
    QString sql = QStringLiteral(
        "WITH SITE_ADVERT_INFO (DATA_CLASS, OBJECT_ID, SITE_INFO) AS (SELECT DATA_CLASS, OBJECT_ID, "
        "LIST(SITE_ID || '=' || COALESCE(OPERATION, 0) || '=' || COALESCE(UDF_DATE_TO_STR(SERVER_DT, "
        "'%d.%m.%Y %H:%M:%S'), ''), '|') FROM TIRMALON_SITE_ADVERT GROUP BY DATA_CLASS, OBJECT_ID) ");
    for (quint8 dc : kOfferDataClasses) {
        const QString dcText = QString::number(dc);
        const QString marker = u'|' + dcText + u'|';
        // Only the first class's select goes without the UNION ALL prefix.
        if (dc != kOfferDataClasses[0])
            sql += QStringLiteral(" UNION ALL ");
        sql += QStringLiteral("SELECT CAST(") + dcText + QStringLiteral(" AS SMALLINT) DATA_CLASS");
        for (const LoadColumn& c : kLoadColumns) {
            const QString name = QString::fromLatin1(c.name);
            sql += QStringLiteral(", ");
            // SITE_INFO is cast so that it reads as a VARCHAR, like the other text columns.
            if (name == QStringLiteral("SITE_INFO"))
                sql += QStringLiteral("CAST(s.SITE_INFO AS VARCHAR(8000)) SITE_INFO");
            else if (*c.tables == 0 || QString::fromLatin1(c.tables).contains(marker))
                sql += QStringLiteral("m.") + name;
            else
                sql += (c.text ? QStringLiteral("CAST('' AS VARCHAR(1)) ") : QStringLiteral("0 ")) + name;
        }
        // The left join keeps offers that have no site adverts.
        sql += QStringLiteral(" FROM ") + DataClassToTableName(dc) +
               QStringLiteral(" m LEFT JOIN SITE_ADVERT_INFO s ON s.DATA_CLASS=") + dcText +
               QStringLiteral(" AND s.OBJECT_ID=m.ID WHERE ") + condition;
    }
    return sql;
}

void TObjectPublishProvider::Load() {
    // Clear frees the offer blocks, so any mark rows built from the previous load must go first.
    m_objects.Clear();
    const TCurrentUser& user = CurrentUser();
    fb::DataSet ds(m_tr, LoadSql(user.IsFilialDivided));
    ds.setParam(QStringLiteral("AGENCY_ID"), user.AgencyId);
    if (user.IsFilialDivided)
        ds.setParam(QStringLiteral("FILIAL_ID"), user.FilialId);
    ds.open();
    TDM* dm = TDM::instance();
    const TReferenceList* refs = TReferenceList::instance();
    const TPublicLevelList* levels = TPublicLevelList::instance();
    const TDataSetFieldRow row(ds);
    const LoadRow in(ds);
    NameCache names;
    QHash<qint64, QString> levelTexts; // the few openness levels' ids as descriptions
    // The data module, references and level list may each be absent, and each use below checks for
    // that.
    for (int r = 0; r < ds.rowCount(); ++r) {
        ds.setRecNo(r);
        // The city key and the openness decision as the data module sets them for a row,
        // from the columns found above.
        if (dm)
            ds.setTag(dm->GetCityTag(int(in.Int(in.region)), int(in.Int(in.city))));
        // Without the data module, access is never full, so texts follow the row's openness level.
        const bool full = dm && dm->HasFullAccess(int(in.Int(in.agency)), int(in.Int(in.filial)),
                                                  in.Text(in.accessAgents), int(in.Int(in.agent)));
        const TPublicLevel* level = nullptr;
        if (full) {
            ds.setDescription(QStringLiteral("ALL"));
        } else {
            // Each distinct level id gets its description text once. With full access the
            // description is "ALL" instead.
            const qint64 levelId = in.Int(in.publicLevel);
            auto text = levelTexts.constFind(levelId);
            if (text == levelTexts.cend())
                text = levelTexts.insert(levelId, QString::number(levelId));
            ds.setDescription(*text);
            // An unknown level id leaves level null for fillTexts.
            level = levels ? levels->FindById(levelId) : nullptr;
        }

        // Built on the stack, then moved into a stable block slot by Add.
        TObjectPublish o;
        o.DataClass = quint8(in.Int(in.dataClass));
        o.Id = in.Int(in.id);
        o.Code = in.Text(in.code);
        o.AgentId = int(in.Int(in.agent));
        if (refs) {
            const int agent = o.AgentId;
            o.AgentName = names.Get(RefKind::Users, 0, agent,
                                    [&] { return refs->GetValueText(0, RefKind::Users, agent, rfNAME); });
        }
        o.ActiveSale = in.Bool(in.activeSale);
        o.ActiveRent = in.Bool(in.activeRent);
        o.Mls = in.Bool(in.mls);
        o.Created = in.Value(in.created).asDateTime();
        o.Edited = in.Value(in.edited).asDateTime();
        fillTexts(o, row, in, full, level, names);
        readIds(o.PartnerIds, in.Text(in.partners));
        readIds(o.TemplateIds, in.Text(in.templates));
        const QString sites = in.Text(in.sites);
        // Splitting an empty text would give one empty line, so offers without site adverts keep
        // SiteLines empty.
        if (!sites.isEmpty())
            o.SiteLines = sites.split(u'|');
        m_objects.Add(std::move(o));
    }
}

// Every modified offer is written in one transaction. On any error an active transaction is rolled
// back, a failed rollback is ignored, and the original exception is rethrown.
void TObjectPublishProvider::Save() {
    try {
        m_tr.startIfNeeded();
        const int userId = CurrentUser().Id;
        fb::Query update(m_tr);
        // Prepared once and reused for every offer. PROCESSED is always inserted as 0.
        fb::Query insert(
            m_tr,
            QStringLiteral("INSERT INTO CHANGE_DATA (CHANGE_TYPE, DATA_TABLE, DATA_ID, CHANGE_SET, AGENT_ID, "
                           "TO_AGENT_ID, PROCESSED, EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (:CHANGE_TYPE, "
                           ":DATA_TABLE, :DATA_ID, :CHANGE_SET, :AGENT_ID, :TO_AGENT_ID, 0, :EDIT_DT, "
                           ":LOCAL_CHANGE_TYPE) RETURNING ID"));
        QString updateTable;
        for (int i = 0; i < m_objects.Count(); ++i) {
            const TObjectPublish& o = *m_objects.GetItem(i);
            if (!o.Modified)
                continue;
            const QString partners = idText(o.PartnerIds);
            const QString templates = idText(o.TemplateIds);
            const QString table = DataClassToTableName(o.DataClass);
            // The statement is prepared again only when the table changes: the list runs
            // class by class.
            if (table != updateTable) {
                update.setSql(
                    QStringLiteral("UPDATE ") + table +
                    QStringLiteral(" SET EXCEL_TEMPLATE_IDS=:EXCEL_TEMPLATE_IDS, "
                                   "PUBLISH_PARTNER_IDS=:PUBLISH_PARTNER_IDS, PUBLISH_MLS=:PUBLISH_MLS "
                                   "WHERE ID=:ID"));
                updateTable = table;
            }
            // The same bar-separated texts go into the table and into the change set.
            update.setParam(QStringLiteral("EXCEL_TEMPLATE_IDS"), templates);
            update.setParam(QStringLiteral("PUBLISH_PARTNER_IDS"), partners);
            update.setParam(QStringLiteral("PUBLISH_MLS"), o.Mls ? 1 : 0);
            update.setParam(QStringLiteral("ID"), o.Id);
            update.execute();

            // CHANGE_TYPE and LOCAL_CHANGE_TYPE are both fixed at 1.
            insert.setParam(QStringLiteral("CHANGE_TYPE"), 1);
            insert.setParam(QStringLiteral("DATA_TABLE"), table);
            insert.setParam(QStringLiteral("DATA_ID"), o.Id);
            insert.setParam(QStringLiteral("CHANGE_SET"), PublishChangeSet(templates, partners, o.Mls));
            // The current user is the sender and the offer's agent is the receiver.
            insert.setParam(QStringLiteral("AGENT_ID"), userId);
            insert.setParam(QStringLiteral("TO_AGENT_ID"), o.AgentId);
            insert.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            insert.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
            insert.execute();
        }
        m_tr.commit();
    } catch (...) {
        if (m_tr.isActive()) {
            try {
                m_tr.rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

// The multi-listing is added first with every class from 1 to 10 and id -1, even when there are no
// references.
void TPublisherProvider::LoadPublishers() {
    m_publishers.Clear();
    m_publishers.Add(PublishKind::MultiListing, TProgramSettings::MultiListingCaption,
                     QStringLiteral("|1|2|3|4|5|6|7|8|9|10|"), -1);
    const TReferenceList* refs = TReferenceList::instance();
    if (!refs)
        return;
    if (const TReference* sites = refs->GetReference(GetDefaultLocationId(), RefKind::PartnerSites)) {
        for (int i = 0; i < sites->Count(); ++i) {
            const TReferenceItem& e = *sites->GetItem(i);
            // The multi-listing network is listed among the sites but is its own channel.
            if (e.ID == refid::MultiListing && e.GetText(rfVAL) == QStringLiteral("disable"))
                continue;
            // The kind comes from the entry's abbreviation and the data classes from its first
            // extra field. IsMarked counts nothing for kinds other than 1, 2, 3 and 100.
            m_publishers.Add(quint8(e.GetInt(rfABBR)), e.NAME, e.GetText(rfEXTRA_1), e.ID);
        }
    }
    if (const TReference* templates = refs->FindReference(0, RefKind::ExcelTemplates)) {
        for (int i = 0; i < templates->Count(); ++i) {
            const TReferenceItem& e = *templates->GetItem(i);
            // Templates are always kind 100, with their data classes read from the same extra
            // field.
            m_publishers.Add(PublishKind::ExcelTemplate, e.NAME, e.GetText(rfEXTRA_1), e.ID);
        }
    }
}

// The counts come from the loaded offers, so this is meaningful only after Load.
void TPublisherProvider::CountAll() {
    for (int i = 0; i < m_publishers.Count(); ++i) {
        TPublisher& p = *m_publishers.GetItem(i);
        p.Count = m_objects.CountMarked(p.Kind, p.DataClasses, p.Id);
    }
}

// Updates one channel, for example after ApplyMarks; an unknown kind and id pair changes nothing.
void TPublisherProvider::Recount(quint8 kind, qint64 id) {
    if (TPublisher* p = m_publishers.Find(kind, id))
        p->Count = m_objects.CountMarked(p->Kind, p->DataClasses, p->Id);
}
