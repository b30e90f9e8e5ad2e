/*
 * Checks how the sync engine picks the server stamp from which each table is read again, how it
 * lists changed tables and how it reads the server's date texts. The fixture seeds four users of
 * two agencies. Each test inserts rows with SERVER_DT values and compares the engine's answers
 * with stamps built by the at helper in the same format. Missing data falls back to a month before
 * the qualifying rows or before now, and names that are not plain names are refused and logged.
 * The last two tests use TTableChangesList and WebEngine::ParseServerDateTime without the
 * database.
 */
#include "SyncFixture.h"

#include "sync/TableChanges.h"
#include "sync/WebEngineCommon.h"

using namespace Qt::StringLiterals;

namespace {

// Parses an expected stamp written with three-digit milliseconds into a local QDateTime, so
// comparisons are exact to the millisecond; a text without the .zzz part would give an invalid
// value.
QDateTime at(const QString& text) {
    return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss.zzz"_s);
}

// The client is user 5 of agency 1; user 6 is a colleague, user 7 a colleague who works on
// this computer too, user 20 belongs to agency 2.
class SyncStampsTest : public SyncTest {
protected:
    // Seeds the users the stamp rules depend on: LOCAL_ACCESS 1 marks who works on this computer,
    // and rows of user 5's agency are counted apart from those of agency 2.
    SyncStampsTest() {
        exec(u"INSERT INTO DBUSER (ID, LOGIN, AGENCY_ID, LOCAL_ACCESS) VALUES (5, 'IVANOV', 1, 1)"_s);
        exec(u"INSERT INTO DBUSER (ID, LOGIN, AGENCY_ID, LOCAL_ACCESS) VALUES (6, 'PETROV', 1, 0)"_s);
        exec(u"INSERT INTO DBUSER (ID, LOGIN, AGENCY_ID, LOCAL_ACCESS) VALUES (7, 'SIDOROV', 1, 1)"_s);
        exec(u"INSERT INTO DBUSER (ID, LOGIN, AGENCY_ID, LOCAL_ACCESS) VALUES (20, 'OTHER', 2, 0)"_s);
    }
    // Inserts a flat with only the columns the stamp queries read; the stamp is quoted into the
    // SQL text, so it must be a literal the database accepts.
    void flat(qint64 id, int agency, int agent, const QString& stamp) {
        exec(u"INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, SERVER_DT) VALUES (%1, %2, %3, '%4')"_s.arg(id)
                 .arg(agency)
                 .arg(agent)
                 .arg(stamp));
    }
};

} // namespace

// With both deletion logs empty, each start is one month before the single flat that qualifies.
// The other agency's flat keeps its time of day and moves back a month. The colleague's flat on
// the 31st lands on the 28th, because going back a month clamps to the shorter month's last day.
// The user's own flat and the flat of the colleague working here count for neither log.
TEST_F(SyncStampsTest, DeletionLogsStartAMonthBeforeTheirDataWhenEmpty) {
    flat(1, 2, 20, u"2025-03-15 10:20:30"_s);
    flat(2, 1, 6, u"2025-03-31 08:00:00"_s);
    flat(3, 1, 5, u"2025-05-01 00:00:00"_s); // the user's own: not a colleague's
    flat(4, 1, 7, u"2025-06-01 00:00:00"_s); // a colleague working here
    EXPECT_EQ(web->InsideListDeletionsStamp(), at(u"2025-02-15 10:20:30.000"_s));
    EXPECT_EQ(web->DeletionsStamp(), at(u"2025-02-28 08:00:00.000"_s));
}

// Once a log has rows, its newest non-NULL stamp is the start, with its milliseconds kept. The
// NULL row of the inside-list log is ignored, and so is the user's own deletion, though it is
// later than the colleague's.
TEST_F(SyncStampsTest, DeletionLogsStartAtTheirNewestStamp) {
    flat(1, 2, 20, u"2025-03-15 10:20:30"_s);
    exec(u"INSERT INTO INSIDELIST_DELETE_DATA (ID, SERVER_DT) VALUES (1, '2025-04-02 11:00:00.125')"_s);
    exec(u"INSERT INTO INSIDELIST_DELETE_DATA (ID, SERVER_DT) VALUES (2, NULL)"_s);
    exec(u"INSERT INTO DELETE_DATA (ID, AGENCY_ID, AGENT_ID, SERVER_DT) VALUES (1, 1, 6, '2025-04-03 00:00:00')"_s);
    exec(u"INSERT INTO DELETE_DATA (ID, AGENCY_ID, AGENT_ID, SERVER_DT) VALUES (2, 1, 5, '2025-09-01 00:00:00')"_s);
    exec(u"INSERT INTO OWN_FLAT (ID, ADVERT_TYPE, SERVER_DT) VALUES (1, 2, '2025-01-31 12:00:00')"_s);
    EXPECT_EQ(web->InsideListDeletionsStamp(), at(u"2025-04-02 11:00:00.125"_s));
    EXPECT_EQ(web->DeletionsStamp(), at(u"2025-04-03 00:00:00.000"_s));
    // The log of another advert type is empty: a month before its own adverts, else now.
    EXPECT_EQ(web->OwnLogStamp(u"DEL_OWN"_s, 2), at(u"2024-12-31 12:00:00.000"_s));
    // The fallback reads the clock, so it is compared within a minute of a time taken here rather
    // than exactly.
    const QDateTime expected = QDateTime::currentDateTime().addMonths(-1);
    EXPECT_LE(qAbs(web->OwnLogStamp(u"DEL_OWN"_s, 1).secsTo(expected)), 60);
}

// With no rows at all every deletion log falls back to a month before now, while the newest stamp
// is invalid and the last id is zero; callers must handle both.
TEST_F(SyncStampsTest, EmptyDatabaseReadsFromAMonthAgo) {
    const QDateTime expected = QDateTime::currentDateTime().addMonths(-1);
    for (const QDateTime& stamp :
         {web->InsideListDeletionsStamp(), web->DeletionsStamp(), web->OwnLogStamp(u"DEL_OWN"_s, 1)})
        EXPECT_LE(qAbs(stamp.secsTo(expected)), 60);
    EXPECT_FALSE(web->NewestStamp(u"FLAT"_s, false).isValid());
    EXPECT_EQ(web->LastId(u"FLAT"_s), 0);
}

// Each scope is fed rows of every kind, so each expectation is the maximum over only the rows that
// scope admits. Plain FLAT takes all four rows and gives the own flat's stamp. The flag set keeps
// only the agency-0 row, and the colleague scopes see only user 6's flat.
TEST_F(SyncStampsTest, ScopesOfTheNewestStamp) {
    // Ids above 32 bits check that LastId returns the full 64-bit maximum, not a truncated one.
    flat(50000000001, 0, 20, u"2025-01-01 00:00:00"_s);
    flat(50000000002, 2, 20, u"2025-02-01 00:00:00"_s);
    flat(3, 1, 6, u"2025-03-01 00:00:00"_s);
    flat(4, 1, 5, u"2025-04-01 00:00:00"_s);
    // Two photos of user 6, one in class 4 and one in class 3; the class list passed below decides
    // which of them counts.
    exec(u"INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID, SERVER_DT) "
         "VALUES (1, 4, 3, 1, 6, '2025-05-01 00:00:00')"_s);
    exec(u"INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID, SERVER_DT) "
         "VALUES (2, 3, 3, 1, 6, '2025-04-15 00:00:00')"_s);
    // Only the DV row counts as the version stamp; the later row under another APP_CODE is not
    // taken.
    exec(u"INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER, SERVER_DT) VALUES ('DV', 1, 1, '2025-06-01 00:00:00')"_s);
    exec(u"INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER, SERVER_DT) VALUES ('UPD', 1, 1, '2025-07-01 00:00:00')"_s);
    EXPECT_EQ(web->NewestStamp(u"FLAT"_s, false), at(u"2025-04-01 00:00:00.000"_s));
    EXPECT_EQ(web->NewestStamp(u"FLAT"_s, true), at(u"2025-01-01 00:00:00.000"_s));
    EXPECT_EQ(web->NewestStampNotAgency(u"FLAT"_s, u"AGENCY_ID"_s), at(u"2025-02-01 00:00:00.000"_s));
    EXPECT_EQ(web->NewestStampOthersObjects(), at(u"2025-03-01 00:00:00.000"_s));
    EXPECT_EQ(web->NewestStampColleagues(u"FLAT"_s), at(u"2025-03-01 00:00:00.000"_s));
    EXPECT_EQ(web->NewestStampOtherAgencies(u"FLAT"_s), at(u"2025-02-01 00:00:00.000"_s));
    EXPECT_EQ(web->NewestStampColleaguesOfClasses(u"OBJECT_PHOTO"_s, {3}), at(u"2025-04-15 00:00:00.000"_s));
    EXPECT_EQ(web->NewestStampColleaguesOfClasses(u"OBJECT_PHOTO"_s, {3, 4}), at(u"2025-05-01 00:00:00.000"_s));
    // Both photos belong to agency 1, so no row is left for other agencies and the result is
    // invalid rather than a fallback stamp.
    EXPECT_FALSE(web->NewestStampOtherAgenciesOfClasses(u"OBJECT_PHOTO"_s, {3, 4}).isValid());
    EXPECT_EQ(web->NewestVersionStamp(), at(u"2025-06-01 00:00:00.000"_s));
    EXPECT_EQ(web->LastId(u"FLAT"_s), 50000000002);
}

// Table and field names are checked before use. Text that is not a bare name gives an invalid
// stamp or a zero id, and the refused text goes to the web log. An empty class list also gives no
// stamp, and a later call with a proper name still works.
TEST_F(SyncStampsTest, NamesThatAreNoNamesAreRefusedAndLogged) {
    flat(1, 1, 6, u"2025-03-01 00:00:00"_s);
    EXPECT_FALSE(web->NewestStamp(u"FLAT WHERE 1=1 --"_s, false).isValid());
    EXPECT_FALSE(web->NewestStampColleagues(u"FLAT; DELETE FROM FLAT"_s).isValid());
    EXPECT_FALSE(web->NewestStampColleaguesOfClasses(u"FLAT"_s, {}).isValid());
    EXPECT_EQ(web->LastId(u"NO_SUCH_TABLE"_s), 0);
    EXPECT_TRUE(webLog().contains(u"Not a table or field name: FLAT WHERE 1=1 --"_s));
    EXPECT_TRUE(webLog().contains(u"NO_SUCH_TABLE"_s));
    EXPECT_EQ(web->NewestStampColleagues(u"FLAT"_s), at(u"2025-03-01 00:00:00.000"_s));
}

// CityStamps gives one line per CITY_ID with its newest stamp, lines joined by CR LF, here city 3
// then 7, each stamp with three-digit milliseconds. An extra city id with no rows adds a line with
// 0, while 0 adds nothing. ADDRESS1 groups by REGION_ID and skips its NULL stamp, and an unknown
// table gives an empty string.
TEST_F(SyncStampsTest, CityStampsGiveALinePerCityAndTheExtraCity) {
    exec(u"INSERT INTO REFERENCE (ID, CITY_ID, SERVER_DT) VALUES (1, 3, '2025-03-01 10:00:00.5')"_s);
    exec(u"INSERT INTO REFERENCE (ID, CITY_ID, SERVER_DT) VALUES (2, 3, '2025-03-02 11:12:13.250')"_s);
    exec(u"INSERT INTO REFERENCE (ID, CITY_ID, SERVER_DT) VALUES (1, 7, '2025-01-05 00:00:00')"_s);
    exec(u"INSERT INTO ADDRESS1 (ID, REGION_ID, SERVER_DT) VALUES (100, 61, '2025-02-02 02:02:02')"_s);
    exec(u"INSERT INTO ADDRESS1 (ID, REGION_ID, SERVER_DT) VALUES (101, 61, NULL)"_s);
    EXPECT_EQ(web->CityStamps(u"REFERENCE"_s, 9),
              u"CITY][3=2025-03-02 11:12:13.250\r\nCITY][7=2025-01-05 00:00:00.000\r\nCITY][9=0"_s);
    EXPECT_EQ(web->CityStamps(u"REFERENCE"_s, 0), u"CITY][3=2025-03-02 11:12:13.250\r\nCITY][7=2025-01-05 00:00:00.000"_s);
    // The address book of regions groups by region.
    EXPECT_EQ(web->CityStamps(u"ADDRESS1"_s, 0), u"CITY][61=2025-02-02 02:02:02.000"_s);
    EXPECT_EQ(web->CityStamps(u"NO_SUCH_TABLE"_s, 9), QString());
}

// Parse keeps the listed order, and lookups match names case-sensitively. Ids and DeleteIds keep
// each id once and drive HasPublish and HasDelete. AddStamp widens MinStamp and MaxStamp and skips
// invalid stamps.
TEST(TableChanges, ListsKeepTheOrderAndEachIdOnce) {
    TTableChangesList list;
    list.Parse(u"FLAT,HOUSE"_s);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(1).TableName, u"HOUSE"_s);
    EXPECT_EQ(list.IndexOf(u"house"_s), -1);
    EXPECT_FALSE(list.HasPublish());
    EXPECT_FALSE(list.HasDelete());
    // Find returns a pointer into the list, so ids added through flat change the list's own entry,
    // as HasPublish then shows.
    TTableChanges& flat = *list.Find(u"FLAT"_s);
    flat.Ids.Add(50000000001);
    flat.Ids.Add(50000000001);
    EXPECT_EQ(flat.Ids.GetCommaText(), u"50000000001"_s);
    EXPECT_TRUE(list.HasPublish());
    list.GetItem(1).DeleteIds.Add(4);
    EXPECT_TRUE(list.HasDelete());

    // The invalid stamp added second must not become the minimum, and the stamps arrive out of
    // order on purpose.
    flat.AddStamp(at(u"2025-03-02 00:00:00.000"_s));
    flat.AddStamp(QDateTime());
    flat.AddStamp(at(u"2025-03-01 00:00:00.000"_s));
    flat.AddStamp(at(u"2025-03-05 00:00:00.000"_s));
    EXPECT_EQ(flat.MinStamp, at(u"2025-03-01 00:00:00.000"_s));
    EXPECT_EQ(flat.MaxStamp, at(u"2025-03-05 00:00:00.000"_s));

    // Parsing an empty text clears the list instead of keeping the old entries.
    list.Parse(QString());
    EXPECT_EQ(list.Count(), 0);
}

// The parser takes date and time separated by a space, with an optional fraction and outer blanks
// trimmed, and reports through its flag whether a fraction was there. An impossible day or hour, a
// T separator, a comma fraction or an empty text gives an invalid result.
TEST(ServerStamps, TheProtocolFormsReadAsTheGeneralParserReadsThem) {
    struct Case {
        QString text;
        QString expected; // "yyyy-MM-dd HH:mm:ss.zzz", empty for an unreadable text
        bool millis;
    };
    const Case cases[] = {
        {u"2025-04-02 11:00:00.125"_s, u"2025-04-02 11:00:00.125"_s, true},
        {u"2025-04-02 11:00:07"_s, u"2025-04-02 11:00:07.000"_s, false},
        {u" 2025-12-31 23:59:59.999 "_s, u"2025-12-31 23:59:59.999"_s, true},
        {u"2025-04-02 11:00:05.5"_s, u"2025-04-02 11:00:05.500"_s, true}, // fewer digits: still milliseconds
        {u"2025-02-30 11:00:00"_s, QString(), false},
        {u"2025-04-02 24:00:00.000"_s, QString(), false},
        {u"2025-04-02T11:00:00"_s, QString(), false},
        {u"2025-04-02 11:00:00,125"_s, QString(), false},
        {QString(), QString(), false},
    };
    for (const Case& c : cases) {
        // The flag starts opposite to the expected value, so a match proves the parser wrote it.
        bool millis = !c.millis;
        const QDateTime dt = WebEngine::ParseServerDateTime(c.text, &millis);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(dt.isValid()) << qPrintable(c.text);
            continue;
        }
        EXPECT_EQ(dt, at(c.expected)) << qPrintable(c.text);
        // The server texts carry no zone, so the result must be local time for comparisons with
        // stamps read from the database.
        EXPECT_EQ(dt.timeSpec(), Qt::LocalTime) << qPrintable(c.text);
        EXPECT_EQ(millis, c.millis) << qPrintable(c.text);
    }
}
