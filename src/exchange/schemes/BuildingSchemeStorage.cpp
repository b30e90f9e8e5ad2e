/*
 * Loads and saves the building scheme through Firebird queries run on the provider's transaction
 * m_tr. The flat provider fills the scheme with the agency's flats at the address. The section
 * provider reads the newest scheme row, then its floors by section and floor, then numbers the
 * sections on from each other. Save writes only a modified scheme: it inserts the scheme row if it
 * has no id, updates or inserts each changed floor, and deletes stored extra floors, all in one
 * commit. On failure it rolls back, restores the ids it handed out and rethrows.
 */
#include "exchange/schemes/BuildingSchemeStorage.h"

#include "exchange/schemes/BuildingScheme.h"

#include "core/data/CurrentUser.h"
#include "core/data/Data.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QDateTime>
#include <QStringList>

namespace {

// LOCAL_CHANGE_TYPE of rows written here.
constexpr int kInsertedHere = 1;
constexpr int kChangedHere = 2;

} // namespace

void TBuildingFlatProviderFIB::Load(TBuildingScheme& scheme, int agencyId) {
    // Cleared first, so loading again replaces the flats instead of adding to them.
    scheme.ClearFlats();
    // Only flats above floor zero whose FLAT_NUM is numeric and whose field the current user may
    // see are read. They are sorted by numeric flat number, then by REG_DT, so flats sharing a
    // number come in registration order. WINDOWS_DISPOSITION joins one letter for each side whose
    // flag is 1, in the order south, north, west, east.
    fb::Query q(
        m_tr,
        QStringLiteral(
            "SELECT ID, FLAT_NUM, FLAT_NUM_DOC, OBJECT_FLOOR, BUILDING_FLOOR, ROOM_COUNT, SQUARE_HOUSE, "
            "SQUARE_LIVING, SQUARE_KITCHEN, PRICE_FULL, PRICE_CURRENCY_ID, STATUS_ID, ACTIVE_SALE, "
            "iif(window_to_south=1, 'Ю', trim('')) || iif(window_to_north=1, 'С', trim('')) || "
            "iif(window_to_west=1, 'З', trim('')) || iif(window_to_east=1, 'В', trim('')) "
            "WINDOWS_DISPOSITION FROM FLAT WHERE ") +
            BuildingAddressWhere(scheme.Address, false) +
            QStringLiteral(" and OBJECT_FLOOR > 0 and AGENCY_ID=:AGENCY_ID and UDF_IS_NUMBER(FLAT_NUM)=1 "
                           "and OFFER_FIELD_SHOWN(3, ID, :DBUSER_ID, 'BUILDING_NUM')=1 "
                           "ORDER BY cast(FLAT_NUM as t_integer), REG_DT"));
    BindBuildingAddress(q, scheme.Address);
    q.setParam(QStringLiteral("AGENCY_ID"), agencyId);
    q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
    q.open();
    while (q.next()) {
        TBuildingFlatValues v;
        v.ID = q.field(QStringLiteral("ID")).asInt64();
        // FLAT_NUM is a string column; the UDF_IS_NUMBER filter in the query is what makes toInt
        // meaningful here.
        v.FLAT_NUM = q.field(QStringLiteral("FLAT_NUM")).asString().toInt();
        v.FLAT_NUM_DOC = q.field(QStringLiteral("FLAT_NUM_DOC")).asString();
        v.OBJECT_FLOOR = q.field(QStringLiteral("OBJECT_FLOOR")).asInt();
        v.BUILDING_FLOOR = q.field(QStringLiteral("BUILDING_FLOOR")).asInt();
        v.ROOM_COUNT = q.field(QStringLiteral("ROOM_COUNT")).asInt();
        v.SQUARE_HOUSE = q.field(QStringLiteral("SQUARE_HOUSE")).asDouble();
        v.SQUARE_LIVING = q.field(QStringLiteral("SQUARE_LIVING")).asDouble();
        v.SQUARE_KITCHEN = q.field(QStringLiteral("SQUARE_KITCHEN")).asDouble();
        v.PRICE_FULL = q.field(QStringLiteral("PRICE_FULL")).asDouble();
        v.PRICE_CURRENCY_ID = q.field(QStringLiteral("PRICE_CURRENCY_ID")).asInt();
        v.STATUS_ID = q.field(QStringLiteral("STATUS_ID")).asInt();
        v.ACTIVE_SALE = q.field(QStringLiteral("ACTIVE_SALE")).asBool();
        v.WINDOWS_DISPOSITION = q.field(QStringLiteral("WINDOWS_DISPOSITION")).asString();
        scheme.AddFlat(v);
    }
}

// The scheme row must be read before the floors, since LoadFloors needs its ID.
void TBuildingSectionProviderFIB::Load(TBuildingScheme& scheme, int agencyId) {
    LoadScheme(scheme, agencyId);
    LoadFloors(scheme);
    // Each section runs on from the one before; stored first numbers below their minimum rise.
    int first = 1;
    // Sections are walked in their stored order. For example, if section 1 ends at flat 36,
    // section 2 is renumbered from 37.
    for (const auto& section : scheme.Sections) {
        section->Renumber(first);
        first = section->LastFlatNum() + 1;
    }
}

void TBuildingSectionProviderFIB::LoadScheme(TBuildingScheme& scheme, int agencyId) {
    // Takes only the newest scheme (REG_DT desc, ROWS 1) for this address and agency. If there is
    // none, ID, AGENCY_ID and AGENT_ID keep the values they had.
    fb::Query q(m_tr, QStringLiteral("SELECT ID, AGENCY_ID, AGENT_ID FROM BUILDING_SCHEME WHERE ") +
                          BuildingAddressWhere(scheme.Address, true) +
                          QStringLiteral(" and AGENCY_ID=:AGENCY_ID ORDER BY REG_DT desc ROWS 1"));
    BindBuildingAddress(q, scheme.Address);
    q.setParam(QStringLiteral("AGENCY_ID"), agencyId);
    q.open();
    if (q.next()) {
        scheme.ID = q.field(QStringLiteral("ID")).asInt64();
        scheme.AGENCY_ID = q.field(QStringLiteral("AGENCY_ID")).asInt();
        scheme.AGENT_ID = q.field(QStringLiteral("AGENT_ID")).asInt();
    }
}

void TBuildingSectionProviderFIB::LoadFloors(TBuildingScheme& scheme) {
    // Sections are cleared even when there is no stored scheme, so a scheme without an ID ends up
    // with no stored floors.
    scheme.ClearSections();
    if (scheme.ID == 0)
        return;
    fb::Query q(m_tr,
                QStringLiteral(
                    "SELECT * FROM BUILDING_FLOOR WHERE SCHEME_ID=:SCHEME_ID ORDER BY SECTION_NUM, FLOOR"));
    q.setParam(QStringLiteral("SCHEME_ID"), scheme.ID);
    q.open();
    // Rows come ordered by section and then floor, and each is passed to AddStoredFloor with its
    // stored id.
    while (q.next())
        scheme.AddStoredFloor(
            q.field(QStringLiteral("SECTION_NUM")).asInt(), q.field(QStringLiteral("FLOOR")).asInt(),
            q.field(QStringLiteral("FIRST_FLAT_NUM")).asInt(),
            q.field(QStringLiteral("FLATS_ON_FLOOR")).asInt(), q.field(QStringLiteral("ID")).asInt64());
}

void TBuildingSectionProviderFIB::Save(TBuildingScheme& scheme) {
    // An unmodified scheme returns before any transaction is started.
    if (!scheme.IsModified())
        return;
    if (!m_tr.isActive())
        m_tr.start();
    // Kept so that a scheme inserted in this call can get back its old id, 0, if the save fails.
    const qint64 storedId = scheme.ID;
    std::vector<TBuildingFloor*> inserted;
    try {
        if (scheme.ID == 0)
            InsertScheme(scheme);
        SaveFloors(scheme, inserted);
        m_tr.commit();
    } catch (...) {
        // Errors from the rollback are swallowed so that the original exception is the one
        // rethrown.
        try {
            if (m_tr.isActive())
                m_tr.rollback();
        } catch (...) {
        }
        // A rolled-back row must not keep its id in the model: the next save would update a row that
        // does not exist and the floor would be lost.
        scheme.ID = storedId;
        // Only the floors inserted in this call are reset; floors that were updated keep their
        // ids, since those rows still exist.
        for (TBuildingFloor* floor : inserted)
            floor->ID = 0;
        throw;
    }
}

// Uses the address fields and the scheme's agency and agent. REG_DT and EDIT_DT get the same
// moment.
void TBuildingSectionProviderFIB::InsertScheme(TBuildingScheme& scheme) {
    fb::Query q(m_tr,
                QStringLiteral(
                    "INSERT INTO BUILDING_SCHEME (AGENCY_ID, AGENT_ID, REG_DT, EDIT_DT, REGION_ID, "
                    "SUBREGION_ID, CITY_ID, LOCATION_ID, LOCATION_NAME, STREET_ID, STREET_NAME, "
                    "BUILDING_NUM, CORPUS, LOCAL_CHANGE_TYPE) VALUES (:AGENCY_ID, :AGENT_ID, :REG_DT, "
                    ":EDIT_DT, :REGION_ID, :SUBREGION_ID, :CITY_ID, :LOCATION_ID, :LOCATION_NAME, "
                    ":STREET_ID, :STREET_NAME, :BUILDING_NUM, :CORPUS,  :LOCAL_CHANGE_TYPE) RETURNING ID"));
    const TBuildingAddress& a = scheme.Address;
    const QDateTime now = QDateTime::currentDateTime();
    q.setParam(QStringLiteral("AGENCY_ID"), scheme.AGENCY_ID);
    q.setParam(QStringLiteral("AGENT_ID"), scheme.AGENT_ID);
    q.setParam(QStringLiteral("REG_DT"), now);
    q.setParam(QStringLiteral("EDIT_DT"), now);
    q.setParam(QStringLiteral("REGION_ID"), a.REGION_ID);
    q.setParam(QStringLiteral("SUBREGION_ID"), a.SUBREGION_ID);
    q.setParam(QStringLiteral("CITY_ID"), a.CITY_ID);
    q.setParam(QStringLiteral("LOCATION_ID"), a.LOCATION_ID);
    q.setParam(QStringLiteral("LOCATION_NAME"), a.LOCATION_NAME);
    q.setParam(QStringLiteral("STREET_ID"), a.STREET_ID);
    q.setParam(QStringLiteral("STREET_NAME"), a.STREET_NAME);
    q.setParam(QStringLiteral("BUILDING_NUM"), a.BUILDING_NUM);
    q.setParam(QStringLiteral("CORPUS"), a.CORPUS);
    q.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kInsertedHere);
    q.execute();
    // The id comes from RETURNING ID after execute; later floor inserts use it as SCHEME_ID.
    scheme.ID = q.field(QStringLiteral("ID")).asInt64();
}

void TBuildingSectionProviderFIB::SaveFloors(TBuildingScheme& scheme, std::vector<TBuildingFloor*>& inserted) {
    // The three queries are built once and reused for every floor, with new parameters set on each
    // use.
    fb::Query update(
        m_tr, QStringLiteral("UPDATE BUILDING_FLOOR SET EDIT_DT=:EDIT_DT, FIRST_FLAT_NUM=:FIRST_FLAT_NUM, "
                             "FLATS_ON_FLOOR=:FLATS_ON_FLOOR, LOCAL_CHANGE_TYPE=:LOCAL_CHANGE_TYPE WHERE "
                             "ID=:ID"));
    fb::Query insert(
        m_tr, QStringLiteral("INSERT INTO BUILDING_FLOOR (SCHEME_ID, AGENCY_ID, AGENT_ID, EDIT_DT, "
                             "SECTION_NUM, FLOOR, FIRST_FLAT_NUM, FLATS_ON_FLOOR, LOCAL_CHANGE_TYPE) VALUES "
                             "(:SCHEME_ID, :AGENCY_ID, :AGENT_ID, :EDIT_DT, :SECTION_NUM, :FLOOR, "
                             ":FIRST_FLAT_NUM, :FLATS_ON_FLOOR, :LOCAL_CHANGE_TYPE) RETURNING ID"));
    fb::Query remove(m_tr, QStringLiteral("DELETE FROM BUILDING_FLOOR WHERE ID=:ID"));
    for (const auto& section : scheme.Sections) {
        // Only floors below FloorCount that also exist in Floors are written, and unmodified ones
        // are skipped.
        for (int i = 0; i < section->FloorCount && i < int(section->Floors.size()); ++i) {
            TBuildingFloor& floor = *section->Floor(i);
            if (!floor.Modified)
                continue;
            const QDateTime now = QDateTime::currentDateTime();
            // A nonzero id means the row is already stored and is updated; 0 means a new row.
            if (floor.ID != 0) {
                update.setParam(QStringLiteral("EDIT_DT"), now);
                update.setParam(QStringLiteral("FIRST_FLAT_NUM"), floor.FirstFlatNum);
                update.setParam(QStringLiteral("FLATS_ON_FLOOR"), floor.FlatsOnFloor);
                update.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kChangedHere);
                update.setParam(QStringLiteral("ID"), floor.ID);
                update.execute();
            } else {
                insert.setParam(QStringLiteral("SCHEME_ID"), scheme.ID);
                insert.setParam(QStringLiteral("AGENCY_ID"), scheme.AGENCY_ID);
                insert.setParam(QStringLiteral("AGENT_ID"), scheme.AGENT_ID);
                insert.setParam(QStringLiteral("EDIT_DT"), now);
                insert.setParam(QStringLiteral("SECTION_NUM"), section->Number);
                insert.setParam(QStringLiteral("FLOOR"), floor.Number);
                insert.setParam(QStringLiteral("FIRST_FLAT_NUM"), floor.FirstFlatNum);
                insert.setParam(QStringLiteral("FLATS_ON_FLOOR"), floor.FlatsOnFloor);
                insert.setParam(QStringLiteral("LOCAL_CHANGE_TYPE"), kInsertedHere);
                insert.execute();
                // The new id is stored on the floor at once, so a second save updates this row
                // instead of inserting it again. The floor is also recorded so Save can reset the
                // id if the transaction is rolled back.
                floor.ID = insert.field(QStringLiteral("ID")).asInt64();
                inserted.push_back(&floor);
            }
        }
        // The ids of the extra floors deleted in this section are collected for AddDeleteData.
        QStringList ids;
        for (int i = 0; i < section->ExtraFloorCount(); ++i) {
            const qint64 id = section->ExtraFloor(i)->ID;
            // An extra floor with id 0 was never stored, so there is no row to delete.
            if (id == 0)
                continue;
            remove.setParam(QStringLiteral("ID"), id);
            remove.execute();
            ids << QString::number(id);
        }
        // Called once per section, and only when at least one row was deleted; the ids are passed
        // comma-joined, as in "12,15".
        if (!ids.isEmpty())
            AddDeleteData(m_tr, QStringLiteral("BUILDING_FLOOR"), ids.join(u','), scheme.AGENCY_ID,
                          scheme.AGENT_ID, false);
    }
}
