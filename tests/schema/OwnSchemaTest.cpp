/*
 * Checks, against a temporary Firebird database, the views, search procedures and area filter that
 * the owner advert and demand lists query. Each test builds SQL text, binds named parameters and
 * reads rows through Query on the fixture's one transaction, and the tests read back in that
 * transaction the rows their own exec calls inserted. OwnDemoTest passes dvtest::demoDir() when it
 * creates the database and runs the list selects over that data. OwnSchemaTest passes no directory
 * and inserts the rows it reads. listSelect, baseWhere and kOwnSearchWhere give the pieces that
 * listIds puts together into one limited list query, whose row order it checks.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/SqlText.h"
#include "firebird/Transaction.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

using namespace fb;
using fb::sqltext::setMainWhere;
using fb::sqltext::withRowsLimit;

namespace {

// Pairs a data class number with its advert table; the name is pasted into V_<table> and
// SEARCH_CONTEXT_<table>, and the number is bound as :DATA_CLASS and used to build test ids.
struct AdvertKind {
    int dataClass;
    const char* table;
};
// Five kinds with the odd classes 21 to 29; every looping test walks all of them.
const AdvertKind kKinds[] = {{21, "OWN_COMMERCE"}, {23, "OWN_FLAT"}, {25, "OWN_HOUSE"}, {27, "OWN_GARAGE"}, {29, "OWN_LAND"}};

// The advert list's select, as the list window builds it.
QString listSelect(const char* table) {
    // %1 becomes the table, so OWN_FLAT reads FROM V_OWN_FLAT m; :DATA_CLASS appears twice and
    // :DBUSER_ID once, so callers must bind both names before opening. The newest-first order is
    // what listIds checks row by row.
    return QStringLiteral("SELECT m.*, om.MARK_COLOR, com.COMMENTS_STR FROM V_%1 m"
                          " LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID"
                          " LEFT JOIN GET_OBJECT_COMMENTS_STR(:DATA_CLASS, m.ID) com ON 1=1"
                          " ORDER BY REG_DT DESC")
        .arg(QString::fromLatin1(table));
}

// The list's base condition for the navigator's deal, the processed mode and the advert type.
QString baseWhere(int subClass, int mode, int advertType) {
    QStringList parts;
    // Subclass 0, or any number other than 11, 12, 14 and 15, adds no operation condition.
    switch (subClass) {
    case 11: parts << QStringLiteral("OPERATION_ID IN(1,3)"); break;
    case 12: parts << QStringLiteral("OPERATION_ID IN (2,6)"); break;
    case 14: parts << QStringLiteral("OPERATION_ID=4"); break;
    case 15: parts << QStringLiteral("OPERATION_ID=5"); break;
    default: break;
    }
    // Mode 0 gives STAGE=0, mode 1 gives STAGE in (1,3,4), and every other mode gives STAGE=2.
    parts << (mode == 0 ? QStringLiteral("STAGE=0") : mode == 1 ? QStringLiteral("STAGE in (1,3,4)") : QStringLiteral("STAGE=2"));
    parts << QStringLiteral("ADVERT_TYPE=%1").arg(advertType);
    // For example baseWhere(11, 0, 0) gives "OPERATION_ID IN(1,3) and STAGE=0 and ADVERT_TYPE=0";
    // stage and type are always added, so the result is never empty.
    return parts.join(QStringLiteral(" and "));
}

// Keeps only the ids that fillSearch placed in TMP_SEARCH_IDS; the outer brackets keep it one term
// when joined with " and ".
const QString kOwnSearchWhere = QStringLiteral("(ID IN (SELECT ID FROM TMP_SEARCH_IDS))");

class OwnSchemaTest : public ::testing::Test {
protected:
    explicit OwnSchemaTest(bool demo = false)
        : tdb(demo ? QStringList{dvtest::demoDir()} : QStringList{}), tr(tdb.db()) {}

    // Binds each pair by its Latin-1 name and runs the statement without reading rows.
    void exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> params = {}) {
        Query q(tr, sql);
        for (const auto& p : params)
            q.setParam(QString::fromLatin1(p.first), p.second);
        q.execute();
    }
    // Returns only the first column of each row, as text, in the order the query gives them; no
    // rows gives an empty list.
    QStringList column(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> params = {}) {
        Query q(tr, sql);
        for (const auto& p : params)
            q.setParam(QString::fromLatin1(p.first), p.second);
        q.open();
        QStringList out;
        while (q.next())
            out << q.field(0).asString();
        return out;
    }
    // The rows of the advert list of a kind under a WHERE, with the list's limit of 500 rows; their
    // REG_DT must come newest first.
    QStringList listIds(const AdvertKind& kind, const QString& where, QString* error) {
        // The WHERE is passed to setMainWhere together with the list select, and that result to
        // withRowsLimit with 500.
        Query q(tr, withRowsLimit(setMainWhere(listSelect(kind.table), where), 500));
        // User 101 is the agent whose marks the list joins; the mark test inserts its mark under
        // agent 101 to match.
        q.setParam(QStringLiteral("DBUSER_ID"), 101);
        q.setParam(QStringLiteral("DATA_CLASS"), kind.dataClass);
        QStringList ids;
        // A failing open or fetch puts its message into *error instead of ending the test, so a
        // loop reports every bad combination; ids read before the failure are still returned.
        try {
            q.open();
            QDateTime previous;
            while (q.next()) {
                const QDateTime regDt = q.field(QStringLiteral("REG_DT")).asDateTime();
                // The first row has no previous value to compare; a later row newer than the one
                // before sets the error but is still kept. *error is never cleared here, so
                // callers pass an empty string.
                if (previous.isValid() && regDt > previous)
                    *error = QStringLiteral("not newest first");
                previous = regDt;
                ids << q.field(QStringLiteral("ID")).asString();
            }
        } catch (const Error& e) {
            *error = e.message();
        }
        return ids;
    }
    // Fills the search table as the list does: the words, and the phone digits of the search.
    void fillSearch(const AdvertKind& kind, const QString& text, const QString& phoneDigits) {
        // Empties the table first so ids found for an earlier kind in the same transaction don't
        // pass the next kind's search condition.
        exec(QStringLiteral("DELETE FROM TMP_SEARCH_IDS"));
        // An id gets in if either the words of the text match or a raw phone of that class
        // contains the digits; UNION drops an id found both ways.
        exec(QStringLiteral("INSERT INTO TMP_SEARCH_IDS (ID) SELECT id FROM SEARCH_CONTEXT_%1 (:SEARCH_TEXT) UNION "
                            "SELECT DISTINCT pr.object_id FROM OBJECT_PHONE_RAW pr WHERE pr.DATA_CLASS=%2 AND pr.phone "
                            "containing :PHONE")
                 .arg(QString::fromLatin1(kind.table))
                 .arg(kind.dataClass),
             {{"SEARCH_TEXT", text}, {"PHONE", phoneDigits}});
    }

    // Declared before tr, so it is constructed first and tr's initializer can use tdb.db().
    dvtest::TempDatabase tdb;
    Transaction tr;
};

class OwnDemoTest : public OwnSchemaTest {
protected:
    OwnDemoTest() : OwnSchemaTest(true) {}
};

// 5 kinds × 5 subclasses × 3 modes × 3 types gives 225 lists; each must open without error, come
// newest first and hold at least one row.
TEST_F(OwnDemoTest, EveryAdvertListShowsRowsInEveryDealModeAndType) {
    for (const AdvertKind& kind : kKinds) {
        for (int subClass : {0, 11, 12, 14, 15}) {
            for (int mode = 0; mode <= 2; ++mode) {
                for (int type = 0; type <= 2; ++type) {
                    QString error;
                    const QStringList ids = listIds(kind, baseWhere(subClass, mode, type), &error);
                    EXPECT_TRUE(error.isEmpty()) << kind.table << " " << subClass << "/" << mode << "/" << type << ": "
                                                 << error.toStdString();
                    EXPECT_FALSE(ids.isEmpty()) << kind.table << " " << subClass << "/" << mode << "/" << type;
                }
            }
        }
    }
}

TEST_F(OwnDemoTest, MarksCommentsAndSearchJoinTheAdvertOfTheRow) {
    // The first advert of each kind is a sale of an owner, not processed yet; its first phone is
    // "+7 (913) 200-<kind>-00", typed here as an agent would and reduced as the list reduces it.
    for (const AdvertKind& kind : kKinds) {
        // For OWN_FLAT, class 23, this gives id 2300001.
        const qint64 id = kind.dataClass * 100000 + 1;
        exec(QStringLiteral("INSERT INTO OBJECT_MARK (AGENT_ID, DATA_CLASS, OBJECT_ID, MARK_COLOR) VALUES (101, %1, %2, 255)")
                 .arg(kind.dataClass)
                 .arg(id));
        // The comment reuses the advert id as its own ID; it is written by agent 102, not the
        // list's user 101, and its text is still expected below.
        exec(QStringLiteral("INSERT INTO OBJECT_COMMENT (ID, DATA_CLASS, OBJECT_ID, AGENT_ID, COMMENT, REG_DT) "
                            "VALUES (%1, %2, %1, 102, 'Перезвонить вечером', '2026-12-01 10:00')")
                 .arg(id)
                 .arg(kind.dataClass));
        // For OWN_FLAT the text is "+7 (913) 200-23-00" and the digits "9132002300".
        fillSearch(kind, QStringLiteral("+7 (913) 200-%1-00").arg(kind.dataClass),
                   QStringLiteral("913200") + QString::number(kind.dataClass) + QStringLiteral("00"));
        QString error;
        // The single expected id shows the advert passes the search and the base condition of an
        // unprocessed owner sale at once.
        const QString where = baseWhere(11, 0, 0) + QStringLiteral(" and ") + kOwnSearchWhere;
        EXPECT_EQ(listIds(kind, where, &error), QStringList{QString::number(id)}) << kind.table << error.toStdString();

        // Reads that advert by ID alone, with no row limit, to check the joined columns.
        Query q(tr, setMainWhere(listSelect(kind.table), QStringLiteral("ID=%1").arg(id)));
        q.setParam(QStringLiteral("DBUSER_ID"), 101);
        q.setParam(QStringLiteral("DATA_CLASS"), kind.dataClass);
        q.open();
        ASSERT_TRUE(q.next()) << kind.table;
        EXPECT_EQ(q.field(QStringLiteral("MARK_COLOR")).asInt(), 255) << kind.table;
        EXPECT_TRUE(q.field(QStringLiteral("COMMENTS_STR")).asString().endsWith(u"Перезвонить вечером"_qs)) << kind.table;
        // A second row would mean the mark or comment join repeated the advert.
        EXPECT_FALSE(q.next()) << kind.table;
    }
}

// Every name the advert dialog and the quick filters put into the WHERE of a kind, unqualified.
TEST_F(OwnDemoTest, FilterFieldsOfTheAdvertDialogsAndQuickFiltersResolve) {
    const QString common = QStringLiteral(
        "REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, DISTRICT_IDS, METRO_ID, STREET_ID, STAGE, OPERATION_ID, "
        "ADVERT_TYPE, PRICE, PRICE_M2, RENT_RUR, REG_DT, EDIT_DT, AGENCY_ARCHIVE_DT, LATITUDE, LONGITUDE, "
        "HAS_IMG_PHOTO, BUILDING_NUM, CORPUS, ID");
    const QHash<int, QString> own = {
        {21, QStringLiteral("SQUARE_HOUSE, PURPOSE_IDS")},
        {23, QStringLiteral("NEW_BUILDING, ROOM_COUNT, IN_COMMUNAL, FLAT_TYPE_ID, SQUARE_HOUSE, SQUARE_LIVING, "
                            "SQUARE_KITCHEN, OBJECT_FLOOR, BUILDING_FLOOR, WITH_FURNITURE, WITH_HOUSEHOLD_TECHNIQUE")},
        {25, QStringLiteral("ROOM_COUNT, SQUARE_HOUSE, SQUARE_GROUND, DACHA, COTTAGE, BATH_HOUSE, OTHER_BUILDING, GARAGE")},
        {27, QString()},
        {29, QStringLiteral("SQUARE_GROUND, DACHA, OTHER_BUILDING, WATER, ELECTRICITY")}};
    for (const AdvertKind& kind : kKinds) {
        QStringList fields = common.split(QStringLiteral(", "));
        // Class 27 has no own fields; skipping the empty string avoids splitting it into one empty
        // name.
        if (!own.value(kind.dataClass).isEmpty())
            fields += own.value(kind.dataClass).split(QStringLiteral(", "));
        QStringList conditions;
        for (const QString& f : fields)
            conditions << QStringLiteral("(%1 IS NULL OR %1 IS NOT NULL)").arg(f);
        QString error;
        // baseWhere(0, 1, 0) means any operation, STAGE in (1,3,4) and advert type 0.
        const QStringList ids = listIds(kind, baseWhere(0, 1, 0) + u" and "_qs + conditions.join(u" and "_qs), &error);
        EXPECT_TRUE(error.isEmpty()) << kind.table << ": " << error.toStdString();
        EXPECT_FALSE(ids.isEmpty()) << kind.table;
    }
}

TEST_F(OwnSchemaTest, AdvertViewsAddTheirColumnsToEveryColumnOfTheirTable) {
    const QSet<QString> added = {QStringLiteral("HAS_IMG_PHOTO"), QStringLiteral("OBJECT_REG_DT"), QStringLiteral("OBJECT_AGENT_ID")};
    // Firebird stores names padded with blanks in RDB$FIELD_NAME, hence TRIM; %1 must be the name
    // in upper case as stored.
    const QString sql = QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1'");
    for (const AdvertKind& kind : kKinds) {
        const QStringList tableColumns = column(sql.arg(QString::fromLatin1(kind.table)));
        const QStringList viewColumns = column(sql.arg(u"V_"_qs + QString::fromLatin1(kind.table)));
        ASSERT_FALSE(tableColumns.isEmpty());
        QSet<QString> expected(tableColumns.cbegin(), tableColumns.cend());
        expected += added;
        // The list joins the mark view and the comments beside "m.*": their names stay out.
        EXPECT_EQ(QSet<QString>(viewColumns.cbegin(), viewColumns.cend()), expected) << kind.table;
    }
}

TEST_F(OwnSchemaTest, PhotoAndTheRecordMadeFromTheAdvertShowInItsRow) {
    exec(QStringLiteral("INSERT INTO OWN_FLAT (ID, REG_DT) VALUES (1, '2026-01-01')"));
    exec(QStringLiteral("INSERT INTO OWN_FLAT (ID, REG_DT) VALUES (2, '2026-01-02')"));
    // Only own flat 2 gets a photo, so its HAS_IMG_PHOTO is expected to be 1 and flat 1's to be 0.
    exec(QStringLiteral("INSERT INTO OWN_PHOTO (ID, OWN_ID) VALUES (10, 2)"));
    exec(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID, REG_DT) VALUES (1020000001, 102, '2026-02-01 10:00')"));
    exec(QStringLiteral("INSERT INTO FLAT_DEMAND (ID, AGENT_ID, REG_DT) VALUES (1030000001, 103, '2026-03-01 10:00')"));
    exec(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID, REG_DT) VALUES (1010000001, 101, '2026-04-01 10:00')"));
    // Made into a flat, then into a demand, once into a record since deleted, once not made at all.
    for (const char* row : {"(1, 3, 1020000001, 2)", "(2, 4, 1030000001, 2)", "(3, 3, 1010000001, 2)", "(4, 3, 0, 2)"})
        exec(QStringLiteral("INSERT INTO OBJECT_FROM_OWN (ID, DATA_CLASS, OBJECT_ID, OWN_ID) VALUES %1").arg(QString::fromLatin1(row)));
    // Deleted after the link rows were written, so link 3 still points at a record that is gone.
    exec(QStringLiteral("DELETE FROM FLAT WHERE ID = 1010000001"));

    // COALESCE turns a NULL agent or date into "-"; own 1 has no links and gives "1:0:-:-". For
    // own 2 the expected agent 103 and date 2026-03-01 are those of the FLAT_DEMAND record, not of
    // flat 1020000001 by agent 102.
    EXPECT_EQ(column(QStringLiteral("SELECT ID || ':' || HAS_IMG_PHOTO || ':' || COALESCE(CAST(OBJECT_AGENT_ID AS VARCHAR(10)), '-') || ':' || "
                                    "COALESCE(CAST(OBJECT_REG_DT AS DATE), '-') FROM V_OWN_FLAT ORDER BY ID")),
              (QStringList{QStringLiteral("1:0:-:-"), QStringLiteral("2:1:103:2026-03-01")}));
}

TEST_F(OwnSchemaTest, AdvertSearchFindsWordsAnywhereAndPhonesByTheirDigits) {
    exec(QStringLiteral("INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME) VALUES (5401, 4, 'Приреченск')"));
    exec(QStringLiteral("INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, NAME, ABBR) VALUES (540131, 5401, 9, 'Ленина', 'ул.')"));
    // Each kind gets ID class*10+1, so OWN_FLAT gets 231, the id the cases below expect.
    for (const AdvertKind& kind : kKinds)
        exec(QStringLiteral("INSERT INTO %1 (ID, CITY_ID, STREET_ID, BUILDING_NUM, CORPUS, CONTACT_NAME, PHONES, ANNOUNCE) "
                            "VALUES (:ID, 5401, 540131, 12, 'а', 'Ольга', '8 (913) 555-01-02|+7 923 111-22-33', "
                            "'Продам без посредников')")
                 .arg(QString::fromLatin1(kind.table)),
             {{"ID", kind.dataClass * 10 + 1}});
    // Advert 232 has no city or street id, only its own STREET_NAME, and a NULL announcement.
    exec(QStringLiteral("INSERT INTO OWN_FLAT (ID, STREET_NAME, CONTACT_NAME, PHONES, ANNOUNCE) "
                        "VALUES (232, 'Садовая', 'Игорь', '+7 (913) 700-00-00', NULL)"));

    struct Case {
        const char* search;
        QStringList flats;
    };
    // "913" occurs in the phones of both 231 and 232, so it finds both; text of blanks only or no
    // text finds nothing.
    const Case cases[] = {
        {"9135550102", {QStringLiteral("231")}},          // digits of a phone written with brackets
        {"+7 (913) 555-01", {QStringLiteral("231")}},      // a phone typed in part, with "+7" and brackets
        {"89231112233", {QStringLiteral("231")}},          // the advert's second phone
        {"ПРИРЕЧЕНСК посредников", {QStringLiteral("231")}}, // the city's name and the advert's text
        {"ленина 12а ольга", {QStringLiteral("231")}},     // street of the book, building, contact
        {"садовая", {QStringLiteral("232")}},              // the advert's own street name
        {"913", {QStringLiteral("231"), QStringLiteral("232")}},
        {"ленина игорь", {}},                             // words of two adverts
        {"   ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        QStringList found = column(QStringLiteral("SELECT ID FROM SEARCH_CONTEXT_OWN_FLAT(:SEARCH_TEXT) ORDER BY ID"),
                                   {{"SEARCH_TEXT", QString::fromUtf8(c.search)}});
        EXPECT_EQ(found, c.flats) << c.search;
    }
    // Each kind's procedure returns just its own advert, e.g. 211 for OWN_COMMERCE, although all
    // five adverts share the same phones and words.
    for (const AdvertKind& kind : kKinds) {
        for (const char* search : {"9135550102", "Ленина Ольга"})
            EXPECT_EQ(column(QStringLiteral("SELECT ID FROM SEARCH_CONTEXT_%1(:SEARCH_TEXT)").arg(QString::fromLatin1(kind.table)),
                             {{"SEARCH_TEXT", QString::fromUtf8(search)}}),
                      QStringList{QString::number(kind.dataClass * 10 + 1)})
                << kind.table << " " << search;
    }
}

TEST_F(OwnSchemaTest, DemandsWhoseWantedAreaHoldsThePoint) {
    struct Demand {
        const char* name;
        const char* areas; // nullptr for NULL
    };
    const Demand demands[] = {
        {"A", "55.1,37.2;55.9,38.0"},
        {"B", "10,10;11,11|55.1,37.2;55.2,37.3"},
        {"C", "x,1;2,3|20,20;21,21"},        // an unreadable rectangle before a readable one
        {"D", "20,0;21,21|20,20;91,21|20,20;21,181|20,20;21,21;22,22|20,20,1;21,21"}, // none reads
        {"E", " 40.5 , 40.5 ; 41 , 41 ;"},   // blanks, and a separator that ends the text
        {"F", "30,30;31,31|30,30;31,31|30,30;31,31|30,30;31,31|30,30;31,31|30,30;31,31|30,30;31,31|"
              "30,30;31,31|30,30;31,31|30,30;31,31"},
        {"G", "30,30;31,31|30,30;31,31|30,30;31,31|30,30;31,31|30,30;31,31|30,30;31,31|30,30;31,31|"
              "30,30;31,31|30,30;31,31|30,30;31,31|30,30;31,31"}, // eleven: the matching refuses the text
        {"H", "-34.9,-58.5;-34.5,-58.3"},   // south and west
        {"I", "55.9,38.0;55.1,37.2"},       // corners the wrong way round hold nothing
        {"J", ""},
        {"K", nullptr},
    };
    // Ids run from 1 in array order, so A is 1, which class 4 finds at the end of this test; a
    // nullptr area binds NULL.
    for (size_t i = 0; i < std::size(demands); ++i)
        exec(QStringLiteral("INSERT INTO FLAT_DEMAND (ID, CODE, GEO_COORDINATES) VALUES (:ID, :CODE, :AREAS)"),
             {{"ID", qint64(i + 1)},
              {"CODE", QString::fromLatin1(demands[i].name)},
              {"AREAS", demands[i].areas ? QVariant(QString::fromUtf8(demands[i].areas)) : QVariant()}});

    struct Case {
        double lat, lon;
        const char* found;
    };
    // Edges count as inside: 55.1, 55.9, 37.2 and 38.0 each match A, while 55.0999 and 38.0001
    // match nothing. 55.15,37.25 lies in A and in B's second rectangle, so "AB". F's ten
    // rectangles match 30.5,30.5; G's eleven do not.
    const Case cases[] = {
        {55.5, 37.5, "A"},       {55.1, 37.5, "A"},        {55.9, 37.5, "A"},     {55.5, 37.2, "A"},
        {55.5, 38.0, "A"},       {55.1, 37.2, "AB"},       {55.9, 38.0, "A"},     {55.15, 37.25, "AB"},
        {55.0999, 37.5, ""},     {55.5, 38.0001, ""},      {56.0, 39.0, ""},      {10.5, 10.5, "B"},
        {20.5, 20.5, "C"},       {40.75, 40.75, "E"},      {40.5, 40.5, "E"},     {30.5, 30.5, "F"},
        {-34.7, -58.4, "H"},     {34.7, 58.4, ""},         {0, 0, ""},
    };
    for (const Case& c : cases) {
        const QStringList found = column(QStringLiteral("SELECT d.CODE FROM FILTER_DEMAND_GEO_COORDINATES(:DATA_CLASS, :GEO_LAT, :GEO_LON) f "
                                                        "JOIN FLAT_DEMAND d ON d.ID = f.ID ORDER BY d.CODE"),
                                         {{"DATA_CLASS", 4}, {"GEO_LAT", c.lat}, {"GEO_LON", c.lon}});
        // Codes come sorted and are joined with no separator, so two matches read "AB" and none
        // reads "".
        EXPECT_EQ(found.join(QString()).toStdString(), c.found) << c.lat << "," << c.lon;
    }
    // A NULL latitude finds nothing, even though A's longitudes hold 37.5.
    EXPECT_TRUE(column(QStringLiteral("SELECT ID FROM FILTER_DEMAND_GEO_COORDINATES(4, :GEO_LAT, :GEO_LON)"),
                       {{"GEO_LAT", QVariant()}, {"GEO_LON", 37.5}})
                    .isEmpty());

    // Each class reads its own demand table; offers have no wanted area.
    const char* const tables[] = {"COMMERCE_DEMAND", "HOUSE_DEMAND", "GARAGE_DEMAND", "LAND_DEMAND"};
    // The four tables get ids 100 to 103 in array order, each with the same rectangle as A.
    for (size_t i = 0; i < std::size(tables); ++i)
        exec(QStringLiteral("INSERT INTO %1 (ID, GEO_COORDINATES) VALUES (:ID, '55.1,37.2;55.9,38.0')").arg(QString::fromLatin1(tables[i])),
             {{"ID", qint64(100 + i)}});
    // Class 4 reads FLAT_DEMAND, where only A (id 1) holds 55.5,37.5. Classes 2, 6, 8 and 10 each
    // find the row inserted into their table, and class 3 finds nothing.
    const std::pair<int, const char*> classes[] = {{2, "100"}, {4, "1"}, {6, "101"}, {8, "102"}, {10, "103"}, {3, ""}};
    for (const auto& [dataClass, id] : classes)
        EXPECT_EQ(column(QStringLiteral("SELECT ID FROM FILTER_DEMAND_GEO_COORDINATES(:DATA_CLASS, 55.5, 37.5)"),
                         {{"DATA_CLASS", dataClass}})
                      .join(QString())
                      .toStdString(),
                  id)
            << dataClass;
}

TEST_F(OwnDemoTest, DemandListWithTheMapPointFindsTheDemandsDrawnAroundIt) {
    // The demand list's select with its point condition bound, beside the row's client, mark and
    // messages.
    const QString select = QStringLiteral(
        "SELECT m.*, n.CONTACT_STR, om.MARK_COLOR, com.COMMENTS_STR FROM V_FLAT_DEMAND m "
        "LEFT JOIN GET_OBJECT_CONTACT_NOTE(:DATA_CLASS, m.ID, :DBUSER_ID, m.agent_id, m.filial_id, m.access_agent_ids) n ON 1=1 "
        "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID "
        "LEFT JOIN GET_OBJECT_COMMENTS_STR(:DATA_CLASS, m.ID) com ON 1=1 "
        "WHERE ACTIVE_NOT=0 and ID IN (SELECT ID FROM FILTER_DEMAND_GEO_COORDINATES(:DATA_CLASS, :GEO_LAT, :GEO_LON)) "
        "ORDER BY REG_DT DESC");
    // The two demands are picked out of the demo data by the exact text of their areas.
    const QStringList drawn = column(QStringLiteral("SELECT ID FROM FLAT_DEMAND WHERE GEO_COORDINATES "
                                                    "IN ('53.330,83.740;53.360,83.800', "
                                                    "'53.300,83.600;53.320,83.660|53.350,83.770;53.370,83.820') ORDER BY ID"));
    ASSERT_EQ(drawn.size(), 2);
    // Binds class 4 and user 102; the ids go into a set because their order is not checked here.
    auto found = [&](double lat, double lon) {
        Query q(tr, select);
        q.setParam(QStringLiteral("DATA_CLASS"), 4);
        q.setParam(QStringLiteral("DBUSER_ID"), 102);
        q.setParam(QStringLiteral("GEO_LAT"), lat);
        q.setParam(QStringLiteral("GEO_LON"), lon);
        q.open();
        QSet<QString> ids;
        while (q.next())
            ids.insert(q.field(QStringLiteral("ID")).asString());
        return ids;
    };
    // A flat in the centre lies in both agents' areas; one in the south-west only in the second.
    EXPECT_TRUE(found(53.355, 83.78).contains(QSet<QString>(drawn.cbegin(), drawn.cend())));
    // 53.31,83.63 lies only in the first rectangle of the two-rectangle text. The checks below
    // therefore take that demand to be drawn[1], the second by ID.
    const QSet<QString> southWest = found(53.31, 83.63);
    EXPECT_TRUE(southWest.contains(drawn[1]));
    EXPECT_FALSE(southWest.contains(drawn[0]));
}

} // namespace
