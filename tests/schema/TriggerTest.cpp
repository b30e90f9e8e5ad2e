/*
 * Tests for the database triggers and stored procedures: per-user record ids, cascaded deletes,
 * the phone and id-list index rows, the derived rouble, square-metre and monthly values, the
 * reference-city key, NULL handling, Excel template copies and moves, notice rows and the text
 * functions. Each test runs on a fresh temporary database through one transaction held by the
 * fixture. The SQL passes through the small helpers exec, value, count and column, and the
 * triggers' results are read back from the rows they write.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace fb;

namespace {

// Record ids are built as user number times this factor plus a running number, so id / kUserFactor
// gives the owning user: 120000501 / 10000000 = 12, remainder 501.
constexpr qint64 kUserFactor = 10000000;

// Each test gets its own temporary database and transaction, so rows written by one test never
// reach another.
class TriggerTest : public ::testing::Test {
protected:
    dvtest::TempDatabase tdb;
    // Declared after tdb because it is built from tdb.db(); with the order swapped the transaction
    // would start on a database not yet made.
    Transaction tr{tdb.db()};

    // Runs a statement that returns nothing to read, binding each named parameter by its Latin-1
    // name before executing.
    void exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> params = {}) {
        Query q(tr, sql);
        for (const auto& p : params)
            q.setParam(QString::fromLatin1(p.first), p.second);
        q.execute();
    }
    // The first column of the first row (or of a RETURNING or EXECUTE PROCEDURE); a null QVariant
    // when there is no row or it is NULL.
    QVariant value(const QString& sql) {
        Query q(tr, sql);
        // Only text starting with upper-case SELECT is opened as a cursor. Anything else, such as
        // INSERT ... RETURNING or EXECUTE PROCEDURE, is executed, and field 0 then reads its
        // single output row.
        if (sql.startsWith(u"SELECT")) {
            q.open();
            if (!q.next())
                return {};
        } else {
            q.execute();
        }
        return q.field(0).isNull() ? QVariant() : q.field(0).asVariant();
    }
    // A missing row or NULL comes back as an invalid QVariant, which toLongLong turns into 0, so
    // counts on absent rows compare as zero.
    qint64 count(const QString& sql) { return value(sql).toLongLong(); }
    // Collects the first column of every row as text, in the query's own order, so callers add
    // ORDER BY to compare lists.
    QStringList column(const QString& sql) {
        Query q(tr, sql);
        q.open();
        QStringList out;
        while (q.next())
            out << q.field(0).asString();
        return out;
    }
};

TEST_F(TriggerTest, RecordIdsBelongToTheirUserAndNeverFallBelowExistingOnes) {
    // No ID is given, so the insert trigger makes one from AGENT_ID 12 and RETURNING hands it
    // back.
    const qint64 flat = value(QStringLiteral("INSERT INTO FLAT (AGENT_ID, AGENCY_ID) VALUES (12, 4) RETURNING ID")).toLongLong();
    EXPECT_EQ(flat / kUserFactor, 12);
    EXPECT_GT(flat % kUserFactor, 0);
    // Packs agent and agency into one number (12 * 100 + 4 = 1204) to check that the OBJECT row
    // registered for the flat carries both owners.
    EXPECT_EQ(count(QStringLiteral("SELECT AGENT_ID * 100 + AGENCY_ID FROM OBJECT WHERE DATA_CLASS = 3 AND OBJECT_ID = %1").arg(flat)), 1204);

    // A downloaded contact of the same user with a larger number: the next id of any class is above it.
    exec(QStringLiteral("INSERT INTO CONTACT (ID, AGENT_ID) VALUES (120000500, 12)"));
    // The contact 120000500 of user 12 already exists, so the next id for any class of that user
    // starts after it, at 120000501, and not from the user's own counter.
    EXPECT_EQ(count(QStringLiteral("EXECUTE PROCEDURE GEN_OBJECT_ID(12, 5)")), 120000501);
    // The generator stores the id it handed out in DBUSER_LAST_ID, which is where the next call
    // continues from.
    EXPECT_EQ(count(QStringLiteral("SELECT LAST_ID FROM DBUSER_LAST_ID WHERE AGENT_ID = 12 AND TYPE_ID = 1")), 120000501);
    // User 13 has no rows yet and still gets an id inside its own range, 13 * kUserFactor plus a
    // number.
    EXPECT_EQ(count(QStringLiteral("EXECUTE PROCEDURE GEN_OBJECT_ID(13, 3)")) / kUserFactor, 13);

    // Sub-data and Excel ids: own sequences, same scheme.
    exec(QStringLiteral("INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID) VALUES (120000900, 3, %1)").arg(flat));
    // Sub-data rows have their own counter, lifted above the existing photo 120000900 to
    // 120000901.
    EXPECT_EQ(count(QStringLiteral("EXECUTE PROCEDURE GEN_OBJECT_SUB_DATA_ID(12)")), 120000901);
    // No Excel template exists, so its counter starts at the first number of user 12's range: 12 *
    // 10000000 + 1 = 120000001.
    EXPECT_EQ(count(QStringLiteral("EXECUTE PROCEDURE GEN_EXCEL_TEMPLATE_ID(12)")), 120000001);

    // A photo made here carries its record's owner.
    EXPECT_EQ(count(QStringLiteral("SELECT AGENCY_ID FROM OBJECT_PHOTO WHERE ID = 120000900")), 4);

    // Without a user no id can be made.
    EXPECT_THROW(exec(QStringLiteral("EXECUTE PROCEDURE GEN_OBJECT_ID(0, 3)")), Error);
    // An INSERT without an ID and with a NULL user has no range to take an id from, so the trigger
    // must fail it.
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO LAND (AGENT_ID) VALUES (NULL)")), Error);
}

// Builds two flats with a full set of dependent rows each, deletes one, and checks that only its
// rows go.
TEST_F(TriggerTest, DeletingARecordDeletesItsRows) {
    // The id list and the rent date make the triggers add OBJECT_DETAIL and OBJECT_NOTICE rows, so
    // these tables are covered by the cascade checks below.
    exec(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID, ACCESS_AGENT_IDS, RENT_UNTIL_DT) VALUES (1, 12, '3|5', DATE '2030-01-01')"));
    exec(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID, ACCESS_AGENT_IDS, RENT_UNTIL_DT) VALUES (2, 12, '3', DATE '2030-01-01')"));
    // The second AUTO_MATCH_CHECK row uses object 91 or 92 of class 4, pointing back at the flat,
    // so a delete must also clear rows where the flat is only the match side.
    for (int id : {1, 2}) {
        for (const QString& sql :
             {QStringLiteral("INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID) VALUES (%1, 3, %1)"),
              QStringLiteral("INSERT INTO OBJECT_FILE (ID, DATA_CLASS, OBJECT_ID) VALUES (%1, 3, %1)"),
              QStringLiteral("INSERT INTO OBJECT_WEBLINK (ID, DATA_CLASS, OBJECT_ID) VALUES (%1, 3, %1)"),
              QStringLiteral("INSERT INTO OBJECT_LAW_DOC (ID, DATA_CLASS, OBJECT_ID) VALUES (%1, 3, %1)"),
              QStringLiteral("INSERT INTO OBJECT_CONTACT (DATA_CLASS, OBJECT_ID, CONTACT_ID) VALUES (3, %1, 7)"),
              QStringLiteral("INSERT INTO OBJECT_COMMENT (ID, DATA_CLASS, OBJECT_ID) VALUES (%1, 3, %1)"),
              QStringLiteral("INSERT INTO OBJECT_MARK (AGENT_ID, DATA_CLASS, OBJECT_ID, MARK_COLOR) VALUES (12, 3, %1, 0)"),
              QStringLiteral("INSERT INTO OBJECT_VIEW_COUNT (ID, DATA_CLASS, OBJECT_ID) VALUES (%1, 3, %1)"),
              QStringLiteral("INSERT INTO AUTO_MATCH_SWITCH (DATA_CLASS, OBJECT_ID) VALUES (3, %1)"),
              QStringLiteral("INSERT INTO AUTO_MATCH_OBJECT (ID, DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID) "
                             "VALUES (%1, 3, %1, 4, 9)"),
              // checks on both sides of the pair
              QStringLiteral("INSERT INTO AUTO_MATCH_CHECK (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID) VALUES (3, %1, 4, 9)"),
              QStringLiteral("INSERT INTO AUTO_MATCH_CHECK (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID) VALUES (4, 9%1, 3, %1)")})
            exec(sql.arg(id));
    }
    // Flat 1 is sold together with flat 2: the pair goes with either flat.
    exec(QStringLiteral("INSERT INTO OBJECT_TOGETHER (DATA_CLASS, OBJECT_ID, TOGETHER_ID) VALUES (3, 2, 1)"));

    // After this only flat 2's rows may remain: one row per table listed below.
    exec(QStringLiteral("DELETE FROM FLAT WHERE ID = 1"));

    const QStringList tables{QStringLiteral("OBJECT"),         QStringLiteral("OBJECT_DETAIL"),     QStringLiteral("OBJECT_NOTICE"),
                             QStringLiteral("OBJECT_PHOTO"),   QStringLiteral("OBJECT_FILE"),       QStringLiteral("OBJECT_WEBLINK"),
                             QStringLiteral("OBJECT_LAW_DOC"), QStringLiteral("OBJECT_CONTACT"),    QStringLiteral("OBJECT_COMMENT"),
                             QStringLiteral("OBJECT_MARK"),    QStringLiteral("OBJECT_VIEW_COUNT"), QStringLiteral("AUTO_MATCH_SWITCH"),
                             QStringLiteral("AUTO_MATCH_OBJECT")};
    for (const QString& t : tables) {
        // Streaming the table name into the failure message tells which cascade left a row.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DATA_CLASS = 3 AND OBJECT_ID = 1").arg(t)), 0) << t.toStdString();
        // Flat 2 has exactly one row in each table; its single access id '3' gives a single
        // OBJECT_DETAIL row.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DATA_CLASS = 3 AND OBJECT_ID = 2").arg(t)), 1) << t.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AUTO_MATCH_CHECK WHERE (DATA_CLASS = 3 AND OBJECT_ID = 1) "
                                   "OR (MATCH_DATA_CLASS = 3 AND MATCH_OBJECT_ID = 1)")),
              0);
    // Four checks were written (two per flat); only flat 2's two remain.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AUTO_MATCH_CHECK")), 2);
    // The pair row names flat 1 only in TOGETHER_ID, and still goes with it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_TOGETHER")), 0);
}

TEST_F(TriggerTest, PhonesAreIndexedInTheirRawFormAndFollowEdits) {
    // The empty and non-numeric phones give no row; the others keep only their digits, with the
    // leading country code 7 or trunk 8 dropped down to ten digits.
    exec(QStringLiteral("INSERT INTO CONTACT (ID, AGENT_ID, PHONE_MOBILE_1, PHONE_WORK_2, PHONE_HOME_2, PHONE_FAX_1) "
                        "VALUES (5, 12, '+7 (912) 345-67-89', '8-495-111-22-33', '', 'нет')"));
    const QString sql = QStringLiteral("SELECT PHONE FROM OBJECT_PHONE_RAW WHERE DATA_CLASS = %1 AND OBJECT_ID = %2 ORDER BY PHONE");
    // DATA_CLASS 11 is where this test finds the contact's phones.
    EXPECT_EQ(column(sql.arg(11).arg(5)), (QStringList{QStringLiteral("4951112233"), QStringLiteral("9123456789")}));

    // Clearing one column removes only its number, and the newly filled column adds its own.
    exec(QStringLiteral("UPDATE CONTACT SET PHONE_WORK_2 = NULL, PHONE_HOME_1 = '(912) 000-11-22' WHERE ID = 5"));
    EXPECT_EQ(column(sql.arg(11).arg(5)), (QStringList{QStringLiteral("9120001122"), QStringLiteral("9123456789")}));

    // The same number in two columns of a company gives one row: '8 800 1' keeps 88001, loses the
    // leading 8 and leaves 8001.
    exec(QStringLiteral("INSERT INTO COMPANY (ID, PHONE_2, FAX_2) VALUES (6, '8 800 1', '8 800 1')"));
    EXPECT_EQ(column(sql.arg(13).arg(6)), QStringList{QStringLiteral("8001")});

    // Adverts keep all their numbers in one "|"-joined column.
    exec(QStringLiteral("INSERT INTO OWN_FLAT (ID, PHONES) VALUES (7, '89001112233||+79004445566')"));
    // The empty piece between the two bars gives no row; '89001112233' and '+79004445566' both end
    // as ten digits.
    EXPECT_EQ(column(sql.arg(23).arg(7)), (QStringList{QStringLiteral("9001112233"), QStringLiteral("9004445566")}));

    exec(QStringLiteral("DELETE FROM CONTACT"));
    exec(QStringLiteral("DELETE FROM OWN_FLAT"));
    // Deleting the records also removes their phone rows and their OBJECT registrations.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_PHONE_RAW WHERE DATA_CLASS IN (11, 23)")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBJECT WHERE DATA_CLASS IN (11, 23)")), 0);
}

TEST_F(TriggerTest, RoublesSquareMetresAndMonthsAreDerived) {
    // The rate is stored as text with a decimal comma and read as 90.5.
    exec(QStringLiteral("INSERT INTO CURRENCY (ID, ABBR, VAL) VALUES (2, 'USD', '90,5')"));
    // area units: 1177 square metre, 1178 "сотка"; rent periods: 1300 a month, 1301 a year
    exec(QStringLiteral("INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NAME, VAL) VALUES (1178, 0, 33, 'сотка', '100')"));
    // The reference VAL gives the factor: 100 square metres in one "сотка", 12 months in a year.
    exec(QStringLiteral("INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NAME, VAL) VALUES (1301, 0, 44, 'в год', '12')"));

    exec(QStringLiteral("INSERT INTO FLAT (ID, PRICE_FULL, PRICE_CURRENCY_ID, RENT_FULL, RENT_CURRENCY_ID, RENT_PERIOD_ID) "
                        "VALUES (1, 1000, 2, 24000, 1, 1301)"));
    // 1000 in currency 2 at 90.5 gives 90500.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT PRICE_FULL_RUR FROM FLAT")).toDouble(), 90500);
    // currency 1 is not in the book: the rouble value is unknown (0), as the program's conversion gives
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT RENT_FULL_RUR FROM FLAT")).toDouble(), 0);

    exec(QStringLiteral("INSERT INTO CURRENCY (ID, ABBR, VAL) VALUES (1, 'RUB', '1')"));
    exec(QStringLiteral("UPDATE FLAT SET PRICE_FULL = 2000, RENT_FULL = 36000"));
    // The update recomputes with the new amount: 2000 * 90.5 = 181000.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT PRICE_FULL_RUR FROM FLAT")).toDouble(), 181000);
    // With currency 1 now at rate 1 and the year period dividing by 12: 36000 / 12 = 3000 roubles
    // a month.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT RENT_FULL_RUR FROM FLAT")).toDouble(), 3000); // 36000 a year

    // A download writes the server's value with the amount: it stays.
    exec(QStringLiteral("UPDATE FLAT SET PRICE_FULL = 3000, PRICE_FULL_RUR = 270000"));
    // The rouble value given in the same UPDATE wins over the computed 3000 * 90.5 = 271500.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT PRICE_FULL_RUR FROM FLAT")).toDouble(), 270000);

    exec(QStringLiteral("INSERT INTO LAND (ID, SQUARE_GROUND, SQUARE_GROUND_UNIT_ID) VALUES (2, 6, 1178)"));
    // 6 units of 100 square metres each give 600.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SQUARE_GROUND_M2 FROM LAND")).toDouble(), 600);

    // A price per "сотка" in dollars becomes roubles per square metre.
    exec(QStringLiteral("INSERT INTO COMMERCE (ID, PRICE_M2_MIN, PRICE_CURRENCY_ID, PRICE_M2_UNIT_ID, SQUARE_GROUND_MIN, "
                        "SQUARE_GROUND_MAX, SQUARE_GROUND_UNIT_ID) VALUES (3, 200, 2, 1178, 1, 2, 1178)"));
    // 200 dollars per 100 square metres: 200 * 90.5 / 100 = 181 roubles per square metre.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT PRICE_M2_RUR FROM COMMERCE")).toDouble(), 181);
    // The maximum of 2 "сотка" gives 200 square metres.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SQUARE_GROUND_M2_MAX FROM COMMERCE")).toDouble(), 200);

    exec(QStringLiteral("INSERT INTO FLAT_DEMAND (ID, PRICE_FULL_MIN, PRICE_FULL_MAX, PRICE_CURRENCY_ID) VALUES (4, 10, 20, 2)"));
    // Both ends of a demand's range are converted: 20 * 90.5 = 1810.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT PRICE_FULL_MAX_RUR FROM FLAT_DEMAND")).toDouble(), 1810);

    exec(QStringLiteral("INSERT INTO OWN_FLAT (ID, PRICE, SQUARE_HOUSE, RENT, RENT_PERIOD_ID) VALUES (5, 5000000, 50, 120000, 1301)"));
    // Price per square metre from the full price: 5000000 / 50 = 100000.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT PRICE_M2 FROM OWN_FLAT")).toDouble(), 100000);
    // A yearly rent of 120000 becomes 10000 a month.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT RENT_RUR FROM OWN_FLAT")).toDouble(), 10000);
}

// REF_CITY_ID takes the first non-zero of CITY_ID, MASTER_CITY_ID and REGION_ID, unless the insert
// writes it itself.
TEST_F(TriggerTest, CityKeyOfReferenceBooks) {
    struct Case {
        const char* table;
        const char* columns;
        const char* values;
        int refCity;
    };
    const Case cases[] = {
        {"FLAT", "CITY_ID, MASTER_CITY_ID, REGION_ID", "5, 6, 7", 5},
        {"FLAT", "CITY_ID, MASTER_CITY_ID, REGION_ID", "0, 6, 7", 6},
        {"FLAT", "CITY_ID, MASTER_CITY_ID, REGION_ID", "0, 0, 7", 7},
        {"FLAT", "CITY_ID, REGION_ID, REF_CITY_ID", "5, 7, 9", 9}, // the import writes it itself
        {"FLAT_DEMAND", "CITY_ID, REGION_ID", "0, 7", 7},
        {"OWN_LAND", "CITY_ID, REGION_ID", "5, 7", 5},
    };
    // One running id across all cases keeps each row apart even when cases share a table.
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        exec(QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (%3, %4)")
                 .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.columns), QString::number(id), QString::fromLatin1(c.values)));
        EXPECT_EQ(count(QStringLiteral("SELECT REF_CITY_ID FROM %1 WHERE ID = %2").arg(QString::fromLatin1(c.table)).arg(id)), c.refCity)
            << c.table << " " << c.values;
    }
    // The key follows an edit of the city.
    exec(QStringLiteral("UPDATE FLAT SET CITY_ID = 8 WHERE ID = 1"));
    // Row 1 had 5 from its city; after the city changes the key follows to 8.
    EXPECT_EQ(count(QStringLiteral("SELECT REF_CITY_ID FROM FLAT WHERE ID = 1")), 8);
}

TEST_F(TriggerTest, IdListsBecomeDetailRows) {
    // Each "|"-separated id becomes an OBJECT_DETAIL row of its own type; the non-numeric piece
    // 'x' is skipped.
    exec(QStringLiteral("INSERT INTO FLAT (ID, ACCESS_AGENT_IDS, PUBLISH_PARTNER_IDS, EXCEL_TEMPLATE_IDS) "
                        "VALUES (1, '3|5', '114001', '120000007|x|120000008')"));
    const QString sql = QStringLiteral("SELECT DETAIL_ID FROM OBJECT_DETAIL WHERE DATA_CLASS = 3 AND OBJECT_ID = 1 AND TYPE_ID = %1 "
                                       "ORDER BY DETAIL_ID");
    // TYPE_ID 1007 holds the ACCESS_AGENT_IDS entries.
    EXPECT_EQ(column(sql.arg(1007)), (QStringList{QStringLiteral("3"), QStringLiteral("5")}));
    EXPECT_EQ(column(sql.arg(114)), QStringList{QStringLiteral("114001")});
    // TYPE_ID 1008 holds the EXCEL_TEMPLATE_IDS entries.
    EXPECT_EQ(column(sql.arg(1008)), (QStringList{QStringLiteral("120000007"), QStringLiteral("120000008")}));

    // The rows are rebuilt on update: 3 goes, the repeated 5 stays once, 9 comes; the emptied list
    // leaves no rows.
    exec(QStringLiteral("UPDATE FLAT SET ACCESS_AGENT_IDS = '5|5|9', EXCEL_TEMPLATE_IDS = ''"));
    EXPECT_EQ(column(sql.arg(1007)), (QStringList{QStringLiteral("5"), QStringLiteral("9")}));
    EXPECT_TRUE(column(sql.arg(1008)).isEmpty());

    exec(QStringLiteral("INSERT INTO CONTACT (ID, ACCESS_AGENT_IDS) VALUES (2, '4')"));
    // The same rule holds for contacts, under their own DATA_CLASS.
    EXPECT_EQ(count(QStringLiteral("SELECT DETAIL_ID FROM OBJECT_DETAIL WHERE DATA_CLASS = 11 AND OBJECT_ID = 2 AND TYPE_ID = 1007")), 4);
}

TEST_F(TriggerTest, NullNumbersOfRecordsBecomeZeroExceptWhereNullMeansSomething) {
    const QStringList tables{QStringLiteral("COMMERCE"),    QStringLiteral("COMMERCE_DEMAND"), QStringLiteral("FLAT"),
                             QStringLiteral("FLAT_DEMAND"), QStringLiteral("HOUSE"),           QStringLiteral("HOUSE_DEMAND"),
                             QStringLiteral("GARAGE"),      QStringLiteral("GARAGE_DEMAND"),   QStringLiteral("LAND"),
                             QStringLiteral("LAND_DEMAND"), QStringLiteral("CONTACT"),         QStringLiteral("COMPANY"),
                             QStringLiteral("OWN_COMMERCE"), QStringLiteral("OWN_FLAT"),       QStringLiteral("OWN_HOUSE"),
                             QStringLiteral("OWN_GARAGE"),  QStringLiteral("OWN_LAND")};
    const QStringList blankTexts{QStringLiteral("CORPUS"), QStringLiteral("LOCATION_NAME"), QStringLiteral("STREET_NAME"),
                                 QStringLiteral("COOPERATIVE_NAME")};
    for (const QString& table : tables) {
        // Every number, id list and blank-able text of the table, taken from the database itself, so
        // that a column added later without its rule is caught here.
        const QStringList numbers = column(QStringLiteral(
            "SELECT TRIM(rf.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "WHERE rf.RDB$RELATION_NAME = '%1' AND f.RDB$FIELD_TYPE IN (7, 8, 16, 27) AND rf.RDB$FIELD_NAME NOT IN ('ID', "
            "'LOCAL_CHANGE_TYPE')").arg(table));
        // Picks the id-list columns (names ending in _IDS, with ESCAPE making the underscore
        // literal) and the named text columns.
        const QStringList texts = column(QStringLiteral(
            "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' AND (RDB$FIELD_NAME LIKE '%%\\_IDS' "
            "ESCAPE '\\' OR RDB$FIELD_NAME IN ('CORPUS', 'LOCATION_NAME', 'STREET_NAME', 'COOPERATIVE_NAME'))").arg(table));
        // An empty list would let the table pass unchecked, so a table with no numeric columns
        // found in the catalog stops the test.
        ASSERT_FALSE(numbers.isEmpty());
        QStringList sets;
        for (const QString& c : numbers + texts)
            sets << c + QStringLiteral(" = NULL");
        exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(table));
        // Every checked column is set to NULL in one UPDATE, so the update trigger alone must
        // restore the values the test expects.
        exec(QStringLiteral("UPDATE %1 SET %2, EDIT_DT = NULL").arg(table, sets.join(QStringLiteral(", "))));

        Query q(tr, QStringLiteral("SELECT * FROM %1").arg(table));
        q.open();
        ASSERT_TRUE(q.next());
        for (const QString& c : numbers) {
            // A garage's floor 0 is its ground floor: no floor given stays NULL.
            const bool noFloor = (table.startsWith(u"COMMERCE") && c.startsWith(u"OBJECT_FLOOR_M")) ||
                                 (table == u"GARAGE" && c == u"OBJECT_FLOOR");
            // Each number must read back as non-NULL, except the floor columns that mean "no
            // floor" when NULL.
            EXPECT_EQ(q.field(c).isNull(), noFloor) << table.toStdString() << "." << c.toStdString();
            if (!noFloor) {
                EXPECT_EQ(q.field(c).asDouble(), 0.0) << table.toStdString() << "." << c.toStdString();
            }
        }
        // Id lists and these texts come back as an empty string, not as NULL.
        for (const QString& c : texts)
            EXPECT_EQ(q.field(c).asVariant(), QVariant(QString())) << table.toStdString() << "." << c.toStdString();
        // NULL EDIT_DT marks a record never saved.
        EXPECT_TRUE(q.field(QStringLiteral("EDIT_DT")).isNull()) << table.toStdString();
    }
}

TEST_F(TriggerTest, DownloadedRowsKeepTheirStamps) {
    // Imitates a download: the row comes with its own ID, change type 0 and both stamps, and is
    // written twice through UPDATE OR INSERT.
    const QString sql = QStringLiteral("UPDATE OR INSERT INTO FLAT (ID, AGENT_ID, ROOM_COUNT, LOCAL_CHANGE_TYPE, SERVER_DT, EDIT_DT) "
                                       "VALUES (120000001, 12, :ROOMS, 0, :SERVER_DT, TIMESTAMP '2024-01-02 03:04:05') MATCHING (ID)");
    const QDateTime stamp1(QDate(2024, 5, 6), QTime(7, 8, 9));
    const QDateTime stamp2(QDate(2024, 6, 6), QTime(7, 8, 9));
    exec(sql, {{"ROOMS", 2}, {"SERVER_DT", stamp1}});
    exec(sql, {{"ROOMS", 3}, {"SERVER_DT", stamp2}});
    Query q(tr, QStringLiteral("SELECT LOCAL_CHANGE_TYPE, SERVER_DT, EDIT_DT, ROOM_COUNT FROM FLAT"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(QStringLiteral("LOCAL_CHANGE_TYPE")).asInt64(), 0);
    // The second write's server stamp is kept as given, not replaced by a trigger.
    EXPECT_EQ(q.field(QStringLiteral("SERVER_DT")).asDateTime(), stamp2);
    EXPECT_EQ(q.field(QStringLiteral("EDIT_DT")).asDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    // The second call updated the row made by the first instead of adding another.
    EXPECT_EQ(q.field(QStringLiteral("ROOM_COUNT")).asInt64(), 3);
    // No id was made for it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DBUSER_LAST_ID")), 0);
}

TEST_F(TriggerTest, RowsThatTheProgramInsertsWithoutIdGetUserScopedIds) {
    // The program's own delete log row gets its id from the user's range, and that number is
    // recorded under the log's counter type 103.
    const qint64 deleted = value(QStringLiteral("INSERT INTO DELETE_DATA (AGENCY_ID, AGENT_ID, DATA_TABLE, DATA_IDS, LOCAL_CHANGE_TYPE) "
                                                "VALUES (1, 12, 'FLAT', '1|2', 1) RETURNING ID"))
                              .toLongLong();
    EXPECT_EQ(deleted / kUserFactor, 12);
    EXPECT_EQ(count(QStringLiteral("SELECT LAST_ID FROM DBUSER_LAST_ID WHERE AGENT_ID = 12 AND TYPE_ID = 103")), deleted);
    const qint64 match = value(QStringLiteral("INSERT INTO AUTO_MATCH_OBJECT (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID, "
                                              "AGENT_ID) VALUES (3, 1, 4, 2, 12) RETURNING ID"))
                           .toLongLong();
    EXPECT_EQ(match / kUserFactor, 12);
    // The range follows each row's own AGENT_ID, here user 14.
    EXPECT_EQ(value(QStringLiteral("INSERT INTO BUILDING_FLOOR (SCHEME_ID, AGENT_ID) VALUES (1, 14) RETURNING ID")).toLongLong() / kUserFactor,
              14);

    // Agency settings are numbered for the user logged in at this installation.
    exec(QStringLiteral("INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('COMMON', 'LAST_DBUSER_ID', '7')"));
    // CONFIG_AGENCY has no AGENT_ID of its own; its id comes from the LAST_DBUSER_ID setting: 7.
    EXPECT_EQ(value(QStringLiteral("INSERT INTO CONFIG_AGENCY (AGENCY_ID, SECTION, PARAM, VAL) VALUES (1, 'PBX', 'URL', 'x') "
                                   "RETURNING ID"))
                      .toLongLong() /
                  kUserFactor,
              7);

    // The switch is uploaded by ID: the record's id.
    exec(QStringLiteral("UPDATE OR INSERT INTO AUTO_MATCH_SWITCH (DATA_CLASS, OBJECT_ID, SWITCH_ON) VALUES (3, 120000009, 1) "
                        "MATCHING (DATA_CLASS, OBJECT_ID)"));
    // The switch takes its ID from OBJECT_ID, so it matches the record it belongs to.
    EXPECT_EQ(count(QStringLiteral("SELECT ID FROM AUTO_MATCH_SWITCH")), 120000009);
}

TEST_F(TriggerTest, ExcelPartsFollowTheirTemplate) {
    const qint64 tpl =
        value(QStringLiteral("INSERT INTO EXCEL_TEMPLATE (AGENCY_ID, AGENT_ID, NAME) VALUES (4, 12, 'Прайс') RETURNING ID")).toLongLong();
    // A template inserted without ID gets one from its user's range like any record.
    EXPECT_EQ(tpl / kUserFactor, 12);
    for (int id : {1, 2})
        exec(QStringLiteral("INSERT INTO EXCEL_SECTION (ID, TEMPLATE_ID, NAME, DATA_CLASS) VALUES (%1, %2, 'Лист', 3)").arg(id).arg(tpl));
    // Sections are numbered 1 and 2 in insert order and copy their template's user and agency.
    EXPECT_EQ(column(QStringLiteral("SELECT NPP || ':' || AGENT_ID || ':' || AGENCY_ID FROM EXCEL_SECTION ORDER BY ID")),
              (QStringList{QStringLiteral("1:12:4"), QStringLiteral("2:12:4")}));
    exec(QStringLiteral("INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE) VALUES (5, 1, 1)"));
    // The parameter has no AGENT_ID; the trigger finds it through block, section and template.
    exec(QStringLiteral("UPDATE OR INSERT INTO EXCEL_BLOCK_PARAM (BLOCK_ID, FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL) "
                        "VALUES (5, 'ROOM_COUNT', 0, 1, '2') MATCHING (BLOCK_ID, FIELD_NAME, EXCLUDE)"));
    // New field columns are written with id 0 and matched by id: each must become a row of its own.
    for (int field : {101, 102})
        exec(QStringLiteral("UPDATE OR INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, FIELD_ID) VALUES (0, 1, %1) MATCHING (ID)").arg(field));
    const QStringList ids = column(QStringLiteral("SELECT ID FROM EXCEL_COLUMN ORDER BY FIELD_ID"));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(ids[0].toLongLong() / kUserFactor, 12);
    EXPECT_EQ(count(QStringLiteral("SELECT AGENT_ID FROM EXCEL_BLOCK_PARAM")), 12);

    // Deleting the template removes its sections, blocks, block parameters and columns.
    exec(QStringLiteral("DELETE FROM EXCEL_TEMPLATE"));
    for (const char* t : {"EXCEL_SECTION", "EXCEL_BLOCK", "EXCEL_BLOCK_PARAM", "EXCEL_COLUMN"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))), 0) << t;
}

// A cloned template is a full copy owned by the cloning user, its members pointing to the
// copied composites; a cloned sheet goes last; a move swaps with the neighbour at the target.
TEST_F(TriggerTest, ExcelTemplatesCloneAndMove) {
    exec(QStringLiteral("INSERT INTO EXCEL_TEMPLATE (ID, AGENCY_ID, AGENT_ID, NAME) VALUES (1, 4, 12, 'Прайс')"));
    for (int id : {10, 20})
        exec(QStringLiteral("INSERT INTO EXCEL_SECTION (ID, TEMPLATE_ID, NAME, DATA_CLASS) VALUES (%1, 1, 'Лист%1', 3)").arg(id));
    exec(QStringLiteral("INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE, CAPTION) VALUES (30, 10, 1, 'Центр')"));
    exec(QStringLiteral("INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE, CAPTION) VALUES (31, 10, 2, 'Текст')"));
    exec(QStringLiteral("INSERT INTO EXCEL_BLOCK_PARAM (ID, BLOCK_ID, FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL) "
                        "VALUES (0, 30, 'ROOM_COUNT', 0, 5, '1|2')"));
    // A composite (100) with two members, and a field column after it.
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, NPP, CAPTION) VALUES "
                        "(100, 10, 0, 0, 1, 'Адрес')"));
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, NPP) VALUES (101, 10, 100, 7, 2)"));
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, NPP) VALUES (102, 10, 100, 8, 3)"));
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, NPP) VALUES (103, 10, 0, 9, 4)"));

    // Copies template 1 for user 13 with a new name; the check below reads the last argument back
    // as AUTO_CHOICE.
    const qint64 copy = value(QStringLiteral("EXECUTE PROCEDURE CLONE_EXCEL_TEMPLATE(1, 13, 'Копия', 1)")).toLongLong();
    EXPECT_EQ(copy / kUserFactor, 13);
    EXPECT_EQ(column(QStringLiteral("SELECT AGENT_ID || ':' || NAME || ':' || AUTO_CHOICE FROM EXCEL_TEMPLATE WHERE ID = %1").arg(copy)),
              QStringList{QStringLiteral("13:Копия:1")});
    // The copy keeps the sections' names and order and gives them to the new user.
    EXPECT_EQ(column(QStringLiteral("SELECT NAME || ':' || NPP || ':' || AGENT_ID FROM EXCEL_SECTION WHERE TEMPLATE_ID = %1 ORDER BY NPP").arg(copy)),
              (QStringList{QStringLiteral("Лист10:1:13"), QStringLiteral("Лист20:2:13")}));
    const QString copiedSheet = QStringLiteral("(SELECT ID FROM EXCEL_SECTION WHERE TEMPLATE_ID = %1 AND NPP = 1)").arg(copy);
    // The LEFT JOIN shows '-' for the block without a parameter, so both blocks and the one
    // parameter must be copied.
    EXPECT_EQ(column(QStringLiteral("SELECT b.CAPTION || ':' || COALESCE(p.VAL, '-') FROM EXCEL_BLOCK b LEFT JOIN EXCEL_BLOCK_PARAM p "
                                    "ON p.BLOCK_ID = b.ID WHERE b.SECTION_ID = %1 ORDER BY b.NPP").arg(copiedSheet)),
              (QStringList{QStringLiteral("Центр:1|2"), QStringLiteral("Текст:-")}));
    // The members' GROUP_ID is the copied composite's new id.
    EXPECT_EQ(column(QStringLiteral("SELECT m.FIELD_ID FROM EXCEL_COLUMN m JOIN EXCEL_COLUMN g ON g.ID = m.GROUP_ID "
                                    "WHERE m.SECTION_ID = %1 AND g.SECTION_ID = %1 AND g.FIELD_ID = 0 ORDER BY m.NPP").arg(copiedSheet)),
              (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
    // At the top level only the composite and field 9 remain; the other two are its members.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EXCEL_COLUMN WHERE SECTION_ID = %1 AND GROUP_ID = 0").arg(copiedSheet)), 2);
    // Cloning copies; the source sheet keeps its four columns.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EXCEL_COLUMN WHERE SECTION_ID = 10")), 4) << "the original stays";

    const qint64 sheet = value(QStringLiteral("EXECUTE PROCEDURE CLONE_EXCEL_SECTION(10)")).toLongLong();
    // Sheets 10 and 20 take positions 1 and 2, so the clone goes last at 3.
    EXPECT_EQ(count(QStringLiteral("SELECT NPP FROM EXCEL_SECTION WHERE ID = %1").arg(sheet)), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EXCEL_COLUMN WHERE SECTION_ID = %1").arg(sheet)), 4);

    // Moving sheet 10 to position 2 swaps it with sheet 20 there.
    exec(QStringLiteral("EXECUTE PROCEDURE MOVE_EXCEL_SECTION(10, 2)"));
    exec(QStringLiteral("EXECUTE PROCEDURE MOVE_EXCEL_SECTION(10, 5)")); // no sheet there: nothing moves
    EXPECT_EQ(column(QStringLiteral("SELECT ID FROM EXCEL_SECTION WHERE TEMPLATE_ID = 1 ORDER BY NPP")),
              (QStringList{QStringLiteral("20"), QStringLiteral("10"), QString::number(sheet)}));
    // Block 31 moves to position 1 and block 30 takes its old place.
    exec(QStringLiteral("EXECUTE PROCEDURE MOVE_EXCEL_BLOCK(31, 1)"));
    EXPECT_EQ(column(QStringLiteral("SELECT ID FROM EXCEL_BLOCK WHERE SECTION_ID = 10 ORDER BY NPP")),
              (QStringList{QStringLiteral("31"), QStringLiteral("30")}));
}

TEST_F(TriggerTest, NoticesFollowTheirDates) {
    // The agreement end date makes a notice row of type 2 for house 1 of class 5.
    exec(QStringLiteral("INSERT INTO HOUSE (ID, AGREEMENT_FINISH_DT) VALUES (1, DATE '2030-02-03')"));
    const QString sql = QStringLiteral("SELECT CAST(EVENT_DT AS DATE) FROM OBJECT_NOTICE WHERE DATA_CLASS = 5 AND OBJECT_ID = 1 AND NOTICE_TYPE = 2");
    EXPECT_EQ(value(sql).toDate(), QDate(2030, 2, 3));
    // A reminder the user dismissed stays away until the date changes.
    exec(QStringLiteral("DELETE FROM OBJECT_NOTICE"));
    // An edit that leaves the date alone must not bring back the deleted notice.
    exec(QStringLiteral("UPDATE HOUSE SET ROOM_COUNT = 4"));
    EXPECT_FALSE(value(sql).isValid());
    exec(QStringLiteral("UPDATE HOUSE SET AGREEMENT_FINISH_DT = DATE '2031-01-01'"));
    // A new date makes a new notice with that date.
    EXPECT_EQ(value(sql).toDate(), QDate(2031, 1, 1));
    exec(QStringLiteral("UPDATE HOUSE SET AGREEMENT_FINISH_DT = NULL"));
    // Clearing the date leaves no notice.
    EXPECT_FALSE(value(sql).isValid());
}

// Each case runs an expression on RDB$DATABASE and compares it with the expected text or number.
TEST_F(TriggerTest, TextFunctions) {
    struct Case {
        const char* expr;
        QVariant result;
    };
    const Case cases[] = {
        {"UDF_IS_WORD_PRESENT('москва', 'г. Москва, ул. Ленина', '., ')", 1},
        {"UDF_IS_WORD_PRESENT('моск', 'г. Москва', '., ')", 0},
        {"UDF_IS_WORD_PRESENT('ленина', 'ул.Ленина', '.')", 1},
        {"UDF_IS_WORD_PRESENT('a b', 'a b', ' ')", 0},
        {"UDF_IS_WORD_PRESENT('', 'a,,b', ',')", 0},
        {"UDF_IS_WORD_PRESENT('a', NULL, ',')", 0},
        {"UDF_DATE_TO_STR(TIMESTAMP '2024-03-05 07:08:09.456', '%d.%m.%Y %H:%M:%S')", QStringLiteral("05.03.2024 07:08:09")},
        {"UDF_DATE_TO_STR(NULL, '%d')", QVariant()},
        {"UDF_IS_NUMBER('0123')", 1},
        {"UDF_IS_NUMBER('12a')", 0},
        {"UDF_IS_NUMBER(' 12')", 0},
        {"UDF_IS_NUMBER('')", 0},
    };
    for (const Case& c : cases) {
        const QVariant v = value(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(QString::fromUtf8(c.expr)));
        // Text and NULL results are compared as text, with NULL read as an empty string on both
        // sides; any other result is compared as an integer.
        if (c.result.typeId() == QMetaType::QString || !c.result.isValid())
            EXPECT_EQ(v.isValid() ? v.toString() : QString(), c.result.toString()) << c.expr;
        else
            EXPECT_EQ(v.toInt(), c.result.toInt()) << c.expr;
    }
}

} // namespace
