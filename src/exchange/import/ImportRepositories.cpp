/*
 * Connects import entities to the database. Each object repository builds its INSERT and UPDATE
 * text for the kind's table from a fixed head of columns, an optional number column, a fixed tail
 * and the kind's own columns, and OnInsertParams/OnUpdateParams bind the values that come from the
 * run rather than the row (user, filial, agency, edit time, import token). Find looks up an
 * existing record by the client's normalized phones or by the object's lower-cased IMPORTING_ID,
 * stores its id in the item and reports whether the current user may change it. Object
 * repositories also read and write an object's client links, list records held by others, and
 * delete the user's records the file no longer has. ConnectImportRepository chooses the repository
 * by the run's DataClass and hands it to the entity.
 */
#include "exchange/import/ImportRepositories.h"

#include "exchange/import/ImportContact.h"
#include "exchange/import/ImportEstate.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/TextUtils.h"
#include "core/data/Data.h"
#include "core/data/NewRecordDefaults.h"
#include "framework/itemlist/ItemValues.h"
#include "platform/Exceptions.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QDateTime>
#include <QSet>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// An except list is cut into pieces of this many ids, each its own NOT IN condition.
constexpr int kExceptPiece = 1500;

// The columns every object table gets, in front of the optional number column.
// kHeadTailColumnNames follows that column, and the kind's own list comes last. Each name becomes
// both an insert column and a ":NAME" parameter, so it must also be a field of the entity.
const QStringList kHeadColumnNames = {
    QStringLiteral("ACTIVATE_DT"),  QStringLiteral("DEACTIVATE_DT"), QStringLiteral("IMPORTING_ID"),
    QStringLiteral("IMPORT_TOKEN"), QStringLiteral("ACTIVE_SALE"),   QStringLiteral("ACTIVE_RENT"),
    QStringLiteral("ACTIVE_NOT"),   QStringLiteral("REF_CITY_ID"),   QStringLiteral("MASTER_CITY_ID"),
    QStringLiteral("REGION_ID"),    QStringLiteral("SUBREGION_ID"),  QStringLiteral("CITY_ID"),
    QStringLiteral("LOCATION_ID"),  QStringLiteral("LOCATION_NAME"), QStringLiteral("DISTRICT_ID"),
    QStringLiteral("STREET_ID"),    QStringLiteral("STREET_NAME"),   QStringLiteral("BUILDING_NUM"),
    QStringLiteral("CORPUS"),
};
// Written after the number column and before the kind's columns. The order of these lists only
// fixes the order of the SQL text.
const QStringList kHeadTailColumnNames = {
    QStringLiteral("LATITUDE"),
    QStringLiteral("LONGITUDE"),
    QStringLiteral("NOTE_OBJECT"),
    QStringLiteral("PUBLISH_MLS"),
    QStringLiteral("STATE_ID"),
    QStringLiteral("INT_POSSIBLE"),
    QStringLiteral("INT_POSSIBLE_COMMISSION"),
    QStringLiteral("INT_POSSIBLE_PROCENT"),
};

// Of a new record's defaults, those the import writes besides the file's columns.
const QSet<QString> kStampedFields = {
    QStringLiteral("PUBLIC_LEVEL_AGENT_ID"), QStringLiteral("PUBLIC_LEVEL_WEB_ID"),
    QStringLiteral("PUBLIC_LEVEL_MLS_ID"),   QStringLiteral("AGENT_NAME"),
    QStringLiteral("AGENT_PHONE"),
};

// Splits a space-separated list of column names. Runs of spaces give no empty names, so "A  B"
// yields {"A", "B"}.
QStringList words(const char* text) {
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// --- TImportRepositoryObject ------------------------------------------------------------------

TImportRepositoryObject::TImportRepositoryObject(fb::Transaction& tr, TImportEntity& entity)
    // The provider only reads the fields.
    : TekFIBItemListProvider(&tr, &entity.Items(), const_cast<TImportFields*>(&entity.Fields())),
      Entity(entity), Run(entity.Run()) {
    KeepStatements = true;
}

TImportRepositoryObject::~TImportRepositoryObject() = default;

// Keeps one prepared query per slot. The first call creates it on the repository's transaction
// with auto-start on. Later calls only close the previous result and clear the parameters, and the
// sql argument is then ignored, so each slot must always be used with the same text.
fb::Query& TImportRepositoryObject::Statement(std::unique_ptr<fb::Query>& slot, const QString& sql) {
    if (!slot) {
        slot = std::make_unique<fb::Query>(*GetTransaction(), sql);
        slot->setAutoStart(true);
    } else {
        slot->close();
        slot->clearParams();
    }
    return *slot;
}

TekItemValueInt* TImportRepositoryObject::ValueOf(TekItemInt& item, const char* key) const {
    return Entity.ValueOf(item, QString::fromLatin1(key));
}

// The edit stamp, taken again for each statement's parameters, as the day-count value that
// SetParamDateTime takes.
double TImportRepositoryObject::Now() {
    return CurrentDays();
}

// --- clients ------------------------------------------------------------------------------------

TImportRepositoryContact::TImportRepositoryContact(fb::Transaction& tr, TImportContact& entity)
    : TImportRepositoryObject(tr, entity) {
    // DBUSER_ID fills both AGENT_ID and EDIT_AGENT_ID, so the importing user becomes both owner
    // and last editor of a new client.
    InsertSQL = QStringLiteral(
        "INSERT INTO CONTACT (AGENT_ID, FILIAL_ID, AGENCY_ID, EDIT_AGENT_ID, REG_DT, EDIT_DT, NAME_AS, "
        "PHONE_WORK_1, PHONE_WORK_2, PHONE_WORK_3, PHONE_MOBILE_1, PHONE_MOBILE_2, PHONE_MOBILE_3, "
        "PHONE_HOME_1, PHONE_HOME_2) VALUES (:DBUSER_ID, :FILIAL_ID, :AGENCY_ID, :DBUSER_ID, :REG_DT, "
        ":EDIT_DT, :NAME_AS, :PHONE_WORK_1, :PHONE_WORK_2, :PHONE_WORK_3, :PHONE_MOBILE_1, :PHONE_MOBILE_2, "
        ":PHONE_MOBILE_3, :PHONE_HOME_1, :PHONE_HOME_2) RETURNING ID");
    // An update changes only the editor, the edit time and the eight phones. Name, owner and
    // agency stay as they are in the database.
    UpdateSQL = QStringLiteral(
        "UPDATE CONTACT SET EDIT_AGENT_ID=:DBUSER_ID, EDIT_DT=:EDIT_DT, PHONE_WORK_1=:PHONE_WORK_1, "
        "PHONE_WORK_2=:PHONE_WORK_2, PHONE_WORK_3=:PHONE_WORK_3, PHONE_MOBILE_1=:PHONE_MOBILE_1, "
        "PHONE_MOBILE_2=:PHONE_MOBILE_2, PHONE_MOBILE_3=:PHONE_MOBILE_3, PHONE_HOME_1=:PHONE_HOME_1, "
        "PHONE_HOME_2=:PHONE_HOME_2 WHERE ID=:ID");
    // Binds, for each inserted client, the parameters that come from the run rather than from the
    // row.
    OnInsertParams = [this](TekItemInt&) {
        SetParamInt64(QStringLiteral("FILIAL_ID"), Run.filialId);
        SetParamInt64(QStringLiteral("AGENCY_ID"), Run.agencyId);
        SetParamInt64(QStringLiteral("DBUSER_ID"), Run.userId);
        SetParamDateTime(QStringLiteral("EDIT_DT"), Now());
    };
    OnUpdateParams = [this](TekItemInt&) {
        SetParamInt64(QStringLiteral("DBUSER_ID"), Run.userId);
        SetParamDateTime(QStringLiteral("EDIT_DT"), Now());
    };
}

TImportRepositoryContact::~TImportRepositoryContact() = default;

// Id is reset to 0 first, so an item without a match, or whose query failed, counts as new.
// Returns true when nothing matches or the match belongs to this user and is not passed on
// (TO_AGENT_ID null or 0). Returns false for another user's record and on any error; errors are
// logged, not thrown.
bool TImportRepositoryContact::Find(TekItemInt& item) {
    ValueOf(item, ImportKey::Id)->SetAsInt64(0);
    try {
        // "+0" keeps the engine from walking the whole class-11 part of the phone index for
        // every row: the phone index alone finds the few candidates.
        fb::Query& q = Statement(
            m_find, QStringLiteral(
                        "SELECT m.ID, m.AGENT_ID, m.TO_AGENT_ID FROM CONTACT m JOIN OBJECT_PHONE_RAW opr ON "
                        "opr.DATA_CLASS+0=11 and opr.OBJECT_ID=m.ID WHERE m.AGENCY_ID=:AGENCY_ID and "
                        "(opr.phone=:PHONE_WORK_1 or opr.phone=:PHONE_WORK_2 or opr.phone=:PHONE_WORK_3 or "
                        "opr.phone=:PHONE_MOBILE_1 or opr.phone=:PHONE_MOBILE_2 or opr.phone=:PHONE_MOBILE_3 "
                        "or opr.phone=:PHONE_HOME_1 or opr.phone=:PHONE_HOME_2)"));
        q.setParam(QStringLiteral("AGENCY_ID"), Run.agencyId);
        // Each phone of the row is normalized before it is compared. The query hits a contact when
        // any of the eight values equals one of its stored phones.
        for (const char* key : kImportPhoneKeys)
            q.setParam(QString::fromLatin1(key), NormalizeImportPhone(ValueOf(item, key)->GetAsString()));
        q.open();
        bool changeable = true;
        // Only the first row is used. The query has no ORDER BY, so when several contacts share a
        // phone, which one is taken depends on the engine.
        if (q.next()) {
            ValueOf(item, ImportKey::Id)->SetAsInt64(q.field(QStringLiteral("ID")).asInt64());
            const fb::FieldValue toAgent = q.field(QStringLiteral("TO_AGENT_ID"));
            // Example: AGENT_ID 5 with Run.userId 5 and TO_AGENT_ID null gives true; the same
            // record with TO_AGENT_ID 7 gives false.
            changeable = q.field(QStringLiteral("AGENT_ID")).asInt() == Run.userId &&
                         (toAgent.isNull() || toAgent.asInt() == 0);
        }
        q.close();
        return changeable;
    } catch (const Exception& e) {
        WriteErrorLog(e);
    } catch (const fb::Error& e) {
        WriteErrorLog(e);
    }
    return false;
}

// Overwrites the item's phone values with those stored for its Id. If no row is found, the item
// keeps its own phones. Errors are logged and the item is left as far as it got.
void TImportRepositoryContact::LoadPhones(TekItemInt& item) {
    try {
        fb::Query& q = Statement(
            m_phones,
            QStringLiteral("SELECT m.ID, m.PHONE_WORK_1, m.PHONE_WORK_2, m.PHONE_WORK_3, m.PHONE_MOBILE_1, "
                           "m.PHONE_MOBILE_2, m.PHONE_MOBILE_3, m.PHONE_HOME_1, m.PHONE_HOME_2 FROM "
                           "CONTACT m WHERE m.ID=:ID"));
        q.setParam(QStringLiteral("ID"), ValueOf(item, ImportKey::Id)->GetAsInt64());
        q.open();
        if (q.next())
            for (const char* key : kImportPhoneKeys)
                ValueOf(item, key)->SetAsString(q.field(QString::fromLatin1(key)).asString());
        q.close();
    } catch (const Exception& e) {
        WriteErrorLog(e);
    } catch (const fb::Error& e) {
        WriteErrorLog(e);
    }
}

// --- objects ------------------------------------------------------------------------------------

TImportRepositoryEstate::TImportRepositoryEstate(fb::Transaction& tr, TImportEstate& entity,
                                                 const QString& numberColumn, const QStringList& columns)
    : TImportRepositoryObject(tr, entity), m_table(DataClassToTableName(entity.Run().dataClass)) {
    // Column order is head, then the number column when the kind has one, then tail, then the
    // kind's list. For a flat this runs ... CORPUS, FLAT_NUM, LATITUDE, ...
    QStringList all = kHeadColumnNames;
    if (!numberColumn.isEmpty())
        all << numberColumn;
    all << kHeadTailColumnNames << columns;
    // Built in parallel, so "PRICE_FULL" gives ":PRICE_FULL" for the insert and
    // "PRICE_FULL=:PRICE_FULL" for the update.
    QStringList params, sets;
    for (const QString& c : all) {
        params << u':' + c;
        sets << c + QStringLiteral("=:") + c;
    }
    // A new record carries what one saved from an editor does: the user's default openness
    // levels, so colleagues see what they disclose, and his name and work phone as its agent.
    QStringList insertColumns = all, insertParams = params;
    // Held by a shared_ptr so that the copy captured by OnInsertParams outlives the constructor.
    // Only fields named in kStampedFields and not already among the file's columns are added, so
    // no column appears twice in the insert.
    auto stamped = std::make_shared<std::vector<std::pair<QString, QVariant>>>();
    for (auto& [field, value] : NewRecordDefaults(entity.Run().dataClass))
        if (kStampedFields.contains(field) && !all.contains(field)) {
            insertColumns << field;
            insertParams << u':' + field;
            stamped->emplace_back(field, value);
        }
    // Only the insert gets the stamped columns. An update leaves a record's openness levels and
    // agent name and phone as they are.
    InsertSQL =
        QStringLiteral("INSERT INTO ") + m_table +
        QStringLiteral(" (AGENT_ID, FILIAL_ID, AGENCY_ID, EDIT_AGENT_ID, REG_DT, EDIT_DT, ") +
        insertColumns.join(QStringLiteral(", ")) +
        QStringLiteral(") VALUES (:DBUSER_ID, :FILIAL_ID, :AGENCY_ID, :DBUSER_ID, :REG_DT, :EDIT_DT, ") +
        insertParams.join(QStringLiteral(", ")) + QStringLiteral(") RETURNING ID");
    // The update sets every file column, head and tail included. An empty value in the row
    // therefore overwrites what the record held.
    UpdateSQL = QStringLiteral("UPDATE ") + m_table +
                QStringLiteral(" SET EDIT_AGENT_ID=:DBUSER_ID, EDIT_DT=:EDIT_DT, ") +
                sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID=:ID");
    OnInsertParams = [this, stamped](TekItemInt& item) {
        SetParamInt64(QStringLiteral("FILIAL_ID"), Run.filialId);
        SetParamInt64(QStringLiteral("AGENCY_ID"), Run.agencyId);
        SetParamInt64(QStringLiteral("DBUSER_ID"), Run.userId);
        SetParamDateTime(QStringLiteral("EDIT_DT"), Now());
        SetParamString(QStringLiteral("IMPORT_TOKEN"), Run.key);
        SetImportingId(item);
        // Each stamped default is bound as a string when its QVariant holds a QString, and as a
        // 64-bit integer otherwise.
        for (const auto& [field, value] : *stamped) {
            if (value.typeId() == QMetaType::QString)
                SetParamString(field, value.toString());
            else
                SetParamInt64(field, value.toLongLong());
        }
    };
    OnUpdateParams = [this](TekItemInt& item) {
        SetParamInt64(QStringLiteral("DBUSER_ID"), Run.userId);
        SetParamDateTime(QStringLiteral("EDIT_DT"), Now());
        // The run key is written on update as on insert, so every record this run touches carries
        // it. CollectNotOwn and DeleteOld filter on it when it is not empty.
        SetParamString(QStringLiteral("IMPORT_TOKEN"), Run.key);
        SetImportingId(item);
    };
}

TImportRepositoryEstate::~TImportRepositoryEstate() = default;

// Lower-cased on write, as in Find, so "AB-12" and "ab-12" in the file reach the same record.
void TImportRepositoryEstate::SetImportingId(TekItemInt& item) {
    SetParamString(QStringLiteral("IMPORTING_ID"), ValueOf(item, "IMPORTING_ID")->GetAsString().toLower());
}

// An empty IMPORTING_ID returns false at once with Id 0, without any query. A match also copies
// the record's CODE into "#CODE". The ownership rule and error handling are the same as for
// clients.
bool TImportRepositoryEstate::Find(TekItemInt& item) {
    ValueOf(item, ImportKey::Id)->SetAsInt64(0);
    const QString key = ValueOf(item, "IMPORTING_ID")->GetAsString().toLower();
    if (key.isEmpty())
        return false;
    try {
        fb::Query& q = Statement(
            m_find, QStringLiteral("SELECT m.Id, m.CODE, m.AGENT_ID, m.TO_AGENT_ID FROM ") + m_table +
                        QStringLiteral(" m WHERE m.AGENCY_ID=:AGENCY_ID and "
                                       "m.IMPORTING_ID=:IMPORTING_ID"));
        q.setParam(QStringLiteral("AGENCY_ID"), Run.agencyId);
        q.setParam(QStringLiteral("IMPORTING_ID"), key);
        q.open();
        bool changeable = true;
        if (q.next()) {
            ValueOf(item, ImportKey::Id)->SetAsInt64(q.field(QStringLiteral("ID")).asInt64());
            ValueOf(item, "#CODE")->SetAsString(q.field(QStringLiteral("CODE")).asString());
            const fb::FieldValue toAgent = q.field(QStringLiteral("TO_AGENT_ID"));
            changeable = q.field(QStringLiteral("AGENT_ID")).asInt() == Run.userId &&
                         (toAgent.isNull() || toAgent.asInt() == 0);
        }
        q.close();
        return changeable;
    } catch (const Exception& e) {
        WriteErrorLog(e);
    } catch (const fb::Error& e) {
        WriteErrorLog(e);
    }
    return false;
}

// Remembers the id of the record just created, so that the next GetObjectContacts for it can skip
// the query.
void TImportRepositoryEstate::Insert(TekItemInt& item) {
    m_insertedId = 0;
    TImportRepositoryObject::Insert(item);
    m_insertedId = ValueOf(item, ImportKey::Id)->GetAsInt64();
}

QString TImportRepositoryEstate::GetObjectContacts(TekItemInt& item) {
    const qint64 id = ValueOf(item, ImportKey::Id)->GetAsInt64();
    // When the id equals the one just inserted, the record is new and has no links, so the result
    // is empty. std::exchange also clears the mark, so only the first call after the insert is
    // skipped. When id is 0, the short-circuit leaves the mark as it is.
    if (id != 0 && std::exchange(m_insertedId, 0) == id)
        return QString();
    fb::Query& q =
        Statement(m_links, QStringLiteral("SELECT oc.CONTACT_ID, oc.CONTACT_STATUS_ID FROM OBJECT_CONTACT oc "
                                          "WHERE oc.DATA_CLASS=:DATA_CLASS and oc.OBJECT_ID=:OBJECT_ID "
                                          "ORDER BY oc.NPP"));
    q.setParam(QStringLiteral("DATA_CLASS"), Run.dataClass);
    q.setParam(QStringLiteral("OBJECT_ID"), id);
    q.open();
    QStringList links;
    while (q.next())
        links << q.field(0).asString() + u'=' + q.field(1).asString();
    q.close();
    return links.join(u'|');
}

// Unlike Find, this has no catch, so a database error reaches the caller.
void TImportRepositoryEstate::SetObjectContacts(TekItemInt& item, const QString& links) {
    fb::Query& q = Statement(m_setLinks, QStringLiteral("EXECUTE PROCEDURE SET_OBJECT_CONTACT(:DATA_CLASS, "
                                                        ":OBJECT_ID, :CONTACTS)"));
    q.setParam(QStringLiteral("DATA_CLASS"), Run.dataClass);
    q.setParam(QStringLiteral("OBJECT_ID"), ValueOf(item, ImportKey::Id)->GetAsInt64());
    q.setParam(QStringLiteral("CONTACTS"), links);
    q.execute();
}

// Lists the agency's records that are owned by another user or passed to an agent, restricted to
// the run's token when there is one. It fills ids and returns their codes joined by ", ". With
// excludeItems, the ids already matched by the file's items are left out.
QString TImportRepositoryEstate::CollectNotOwn(bool excludeItems, TIdList& ids) {
    ids.Clear();
    QSet<qint64> own;
    if (excludeItems)
        for (int i = 0; i < Entity.Items().Count(); ++i)
            if (const qint64 id = ValueOf(*Entity.Items().GetItem(i), ImportKey::Id)->GetAsInt64(); id != 0)
                own.insert(id);
    QString sql =
        QStringLiteral("SELECT m.ID, m.CODE FROM ") + m_table +
        QStringLiteral(" m  WHERE m.AGENCY_ID=:AGENCY_ID and (m.AGENT_ID<>:DBUSER_ID or m.TO_AGENT_ID<>0)");
    if (!Run.key.isEmpty())
        sql += QStringLiteral(" and IMPORT_TOKEN=:IMPORT_TOKEN");
    // A local query rather than a kept slot, because the text depends on whether the run has a
    // key.
    fb::Query q(*GetTransaction(), sql);
    q.setParam(QStringLiteral("AGENCY_ID"), Run.agencyId);
    q.setParam(QStringLiteral("DBUSER_ID"), Run.userId);
    if (!Run.key.isEmpty())
        q.setParam(QStringLiteral("IMPORT_TOKEN"), Run.key);
    q.open();
    QString codes;
    while (q.next()) {
        const qint64 id = q.field(QStringLiteral("ID")).asInt64();
        if (own.contains(id))
            continue;
        ids.Add(id);
        AppendDelimited(codes, q.field(QStringLiteral("CODE")).asString(), QStringLiteral(", "));
    }
    return codes;
}

// Deletes the user's own records that are not passed on and not in exceptIds, restricted to the
// run's token when there is one, and returns how many were deleted. The LIST() aggregate gathers
// their ids into one string. When that string is empty, it returns 0 without touching the data
// module.
int TImportRepositoryEstate::DeleteOld(const TIdList& exceptIds) {
    QString sql =
        QStringLiteral("SELECT list(ID) DELETING_IDS FROM ") + m_table +
        QStringLiteral(" m  WHERE m.AGENCY_ID=:AGENCY_ID and (m.AGENT_ID=:DBUSER_ID and m.TO_AGENT_ID=0)");
    // The listed ids are numbers of the id list, never text of the file.
    for (int page = 1;; ++page) {
        const QString piece = exceptIds.GetPageText(page, kExceptPiece);
        if (piece.isEmpty())
            break;
        sql += QStringLiteral(" and m.ID not IN (") + piece + u')';
    }
    if (!Run.key.isEmpty())
        sql += QStringLiteral(" and IMPORT_TOKEN=:IMPORT_TOKEN");
    fb::Transaction& tr = *GetTransaction();
    QString candidates;
    {
        // Scoped, so the select is closed before the deletion runs on the same transaction.
        fb::Query q(tr, sql);
        q.setParam(QStringLiteral("AGENCY_ID"), Run.agencyId);
        q.setParam(QStringLiteral("DBUSER_ID"), Run.userId);
        if (!Run.key.isEmpty())
            q.setParam(QStringLiteral("IMPORT_TOKEN"), Run.key);
        q.open();
        if (q.next())
            candidates = q.field(QStringLiteral("DELETING_IDS")).asString();
    }
    if (candidates.isEmpty())
        return 0;
    TDM* dm = TDM::instance();
    // Deleting needs the data module instance. Without it, the run stops with EInvalidOperation
    // instead of reporting 0.
    if (!dm)
        throw EInvalidOperation(QStringLiteral("No data module"));
    return int(dm->DeleteObjectsByIds(tr, Run.dataClass, candidates));
}

// --- kinds --------------------------------------------------------------------------------------

TImportRepositoryCommerce::TImportRepositoryCommerce(fb::Transaction& tr, TImportEstate& entity)
    : TImportRepositoryEstate(
          tr, entity, QStringLiteral("OFFICE_NUM"),
          words("PURPOSE_IDS SQUARE_HOUSE_MIN SQUARE_HOUSE_MAX SQUARE_GROUND_MIN "
                "SQUARE_GROUND_MAX SQUARE_GROUND_UNIT_ID PRICE_FULL PRICE_M2_MIN PRICE_M2_MAX "
                "PRICE_CURRENCY_ID PRICE_M2_UNIT_ID FULL_PRICE_DEPEND RENT_FULL RENT_M2_MIN "
                "RENT_M2_MAX RENT_CURRENCY_ID RENT_M2_UNIT_ID FULL_RENT_DEPEND RENT_PERIOD_ID "
                "OBJECT_FLOOR_MIN OBJECT_FLOOR_MAX WITH_BUSINESS BUSINESS_TYPE ELECTRO_NOT "
                "ELECTRO_VOLTAGE ELECTRO_POWER ELECTRO_RESERVE HEAT_IDS WATER_ID SEWERAGE_ID "
                "REALROAD_ID")) {}

// Binds IMPORTING_ID as the base does. Then a floor value of 9999 or -9999 in either floor column
// is written as NULL instead of the number.
void TImportRepositoryCommerce::SetImportingId(TekItemInt& item) {
    TImportRepositoryEstate::SetImportingId(item);
    for (const char* key : {"OBJECT_FLOOR_MIN", "OBJECT_FLOOR_MAX"})
        if (std::abs(ValueOf(item, key)->GetAsInt64()) == 9999)
            SetParamNull(QString::fromLatin1(key));
}

// Flats use FLAT_NUM as the number column. Houses, garages and land have none, and commerce uses
// OFFICE_NUM.
TImportRepositoryFlat::TImportRepositoryFlat(fb::Transaction& tr, TImportEstate& entity)
    : TImportRepositoryEstate(
          tr, entity, QStringLiteral("FLAT_NUM"),
          words("PRICE_FULL PRICE_CURRENCY_ID RENT_FULL RENT_CURRENCY_ID RENT_PERIOD_ID "
                "ROOM_COUNT FLAT_TYPE_ID PLANNING_ID BUILDING_MATERIAL_ID OBJECT_FLOOR "
                "BUILDING_FLOOR SQUARE_HOUSE SQUARE_LIVING SQUARE_KITCHEN PRICE_M2 "
                "FULL_PRICE_DEPEND NEW_BUILDING IN_COMMUNAL PHONE_ID PHONE_COUNT TOILET_ID "
                "TOILET_COUNT BALCONY_COUNT LOGGIA_COUNT FURNITURE_IDS HOUSEHOLD_TECHNIQUE_IDS "
                "DELIVERY_QUARTER DELIVERY_YEAR DELIVERED")) {}

TImportRepositoryHouse::TImportRepositoryHouse(fb::Transaction& tr, TImportEstate& entity)
    : TImportRepositoryEstate(
          tr, entity, QString(),
          words("PRICE_FULL PRICE_CURRENCY_ID RENT_FULL RENT_CURRENCY_ID RENT_PERIOD_ID "
                "HOUSE_TYPE_ID ROOM_COUNT SQUARE_HOUSE SQUARE_LIVING SQUARE_KITCHEN "
                "SQUARE_GROUND SQUARE_GROUND_UNIT_ID HOUSE_PART BUILDING_FLOOR BATH_HOUSE_ID "
                "SWIMMING_POOL_ID GARAGE_ID OTHER_BUILDING ELECTRO_NOT ELECTRO_VOLTAGE "
                "ELECTRO_POWER ELECTRO_RESERVE HEAT_IDS WATER_ID SEWERAGE_ID PHONE GAS")) {}

TImportRepositoryGarage::TImportRepositoryGarage(fb::Transaction& tr, TImportEstate& entity)
    : TImportRepositoryEstate(
          tr, entity, QString(),
          words("PRICE_FULL PRICE_CURRENCY_ID RENT_FULL RENT_CURRENCY_ID RENT_PERIOD_ID "
                "GARAGE_TYPE_ID SIZE_X SIZE_Y SIZE_Z SQUARE PLACING_TYPE_ID CELLAR_ID "
                "REPAIR_PIT_ID ELECTRO_NOT ELECTRO_VOLTAGE ELECTRO_POWER ELECTRO_RESERVE")) {}

TImportRepositoryLand::TImportRepositoryLand(fb::Transaction& tr, TImportEstate& entity)
    : TImportRepositoryEstate(tr, entity, QString(),
                              words("PRICE_FULL PRICE_CURRENCY_ID RENT_FULL RENT_CURRENCY_ID RENT_PERIOD_ID "
                                    "LAND_TYPE_ID SQUARE_GROUND SQUARE_GROUND_UNIT_ID LIVING_BUILDING_ID "
                                    "BUILDING_FLOOR SQUARE_HOUSE HEAT_IDS ELECTRO_NOT ELECTRO_VOLTAGE "
                                    "ELECTRO_POWER ELECTRO_RESERVE WATER_ID REMOTE_HIGHWAY ROAD_COVERING_ID "
                                    "ROAD_WINTER_ID SETTLEMENT_TYPE_ID")) {}

// The repository must match the run's kind, because each one writes to the table
// DataClassToTableName gives. Any other DataClass throws EInvalidArgument before anything is
// attached to the entity.
void ConnectImportRepository(fb::Transaction& tr, TImportEstate& objects) {
    std::unique_ptr<TImportRepositoryEstateInt> repository;
    switch (objects.Run().dataClass) {
    case DC_COMMERCE:
        repository = std::make_unique<TImportRepositoryCommerce>(tr, objects);
        break;
    case DC_FLAT:
        repository = std::make_unique<TImportRepositoryFlat>(tr, objects);
        break;
    case DC_HOUSE:
        repository = std::make_unique<TImportRepositoryHouse>(tr, objects);
        break;
    case DC_GARAGE:
        repository = std::make_unique<TImportRepositoryGarage>(tr, objects);
        break;
    case DC_LAND:
        repository = std::make_unique<TImportRepositoryLand>(tr, objects);
        break;
    default:
        throw EInvalidArgument(
            QStringLiteral("Неверное значение DataClass (%1).").arg(objects.Run().dataClass));
    }
    objects.SetRepository(std::move(repository));
}

// Clients get the phone-matching repository whatever the run's kind.
void ConnectImportRepository(fb::Transaction& tr, TImportContact& clients) {
    clients.SetRepository(std::make_unique<TImportRepositoryContact>(tr, clients));
}
