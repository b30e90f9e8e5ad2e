/*
 * Tests stored procedures of the database: object counts per data class and subset under four
 * owner modes, advert counts by deal stage and advert type, the rights a user has on one record,
 * the check view over every record table, and the note of each record. Rows are inserted through
 * the fixture, then the procedure is read through counts() or scalar() and compared with expected
 * numbers worked out from those rows.
 */
#include "DataQueriesFixture.h"

#include "core/base/DataClasses.h"

#include <QMap>

namespace {

// "DATA_CLASS/DATA_SUB_CLASS" -> ACOUNT of a count procedure.
QMap<QString, int> counts(fb::Database& db, const QString& sql) {
    // Runs the query in a new transaction on the given database, apart from the fixture's
    // transactions.
    fb::Transaction tr(db);
    fb::Query q(tr, sql);
    q.open();
    QMap<QString, int> out;
    // Keys are "class/subclass", e.g. class 3, subclass 2 gives "3/2"; QMap::insert replaces, so a
    // repeated key keeps its last count.
    while (q.next())
        out.insert(QStringLiteral("%1/%2")
                       .arg(q.field(QStringLiteral("DATA_CLASS")).asInt())
                       .arg(q.field(QStringLiteral("DATA_SUB_CLASS")).asInt()),
                   q.field(QStringLiteral("ACOUNT")).asInt());
    return out;
}

TEST_F(DataQueriesTest, EstateCountsBySubsetAndOwnerMode) {
    flat(1020000001, kIvanov, {{QStringLiteral("ACTIVE_SALE"), 1}});
    flat(1020000002, kIvanov, {{QStringLiteral("ACTIVE_SALE"), 1}, {QStringLiteral("ACTIVE_RENT"), 1}});
    flat(1020000003, kIvanov, {{QStringLiteral("ACTIVE_NOT"), 1}});
    flat(1030000001, kPetrova, {{QStringLiteral("ACTIVE_RENT"), 1}});
    flat(2010000001, kOtherAgent, {{QStringLiteral("ACTIVE_SALE"), 1}});
    // A commerce demand of the same agent, counted only by the commerce procedure below.
    insert(QStringLiteral("COMMERCE_DEMAND"), {{QStringLiteral("ID"), 1020000004},
                                               {QStringLiteral("AGENCY_ID"), 1},
                                               {QStringLiteral("AGENT_ID"), kIvanov},
                                               {QStringLiteral("ACTIVE_SALE"), 1}});

    struct Case {
        int mode, user;
        QList<int> flats; // subsets 1 to 4 of data class 3
    };
    // The numbers follow subset 1 = active flats, 2 = for sale, 3 = for rent, 4 = ACTIVE_NOT; e.g.
    // in mode 2 flats 1 and 2 are active and for sale, flat 2 also for rent and flat 3 inactive,
    // which gives {2, 2, 1, 1}.
    const Case cases[] = {
        {0, kIvanov, {3, 2, 2, 1}},  // the agency
        {1, kPetrova, {1, 0, 1, 0}}, // filial 11
        {2, kIvanov, {2, 2, 1, 1}},  // his own
        {3, kIvanov, {1, 1, 0, 0}},  // other agencies
    };
    for (const Case& c : cases) {
        const QMap<QString, int> living =
            counts(dm.Database,
                   QStringLiteral("SELECT * FROM GET_OBJECTS_COUNT_LIVING(%1, %2)").arg(c.mode).arg(c.user));
        // Eight classes times four subsets give 32 rows; an empty subset still has its row with a
        // zero count.
        EXPECT_EQ(living.size(), 32) << c.mode; // every subset of classes 3 to 10, empty ones too
        EXPECT_EQ((QList<int>{living["3/1"], living["3/2"], living["3/3"], living["3/4"]}), c.flats)
            << c.mode;
        EXPECT_EQ(living["4/1"], 0);
    }
    const QMap<QString, int> commerce =
        counts(dm.Database, QStringLiteral("SELECT * FROM GET_OBJECTS_COUNT_COMMERCE(2, %1)").arg(kIvanov));
    // The commerce procedure gives classes 1 and 2 with four subsets each; the demand for sale
    // counts in "2/2" for its agent under mode 2.
    EXPECT_EQ(commerce.keys(), (QStringList{"1/1", "1/2", "1/3", "1/4", "2/1", "2/2", "2/3", "2/4"}));
    EXPECT_EQ(commerce["2/2"], 1);
    EXPECT_EQ(commerce["1/1"], 0);
}

TEST_F(DataQueriesTest, AdvertCountsByDealStageAndAdvertType) {
    struct Advert {
        int operation, stage, type;
    };
    // Ids run 1 to 9 in the order of the list below.
    qint64 id = 1;
    for (const Advert& a :
         {Advert{1, 1, 0}, Advert{3, 4, 0}, Advert{2, 3, 0}, Advert{6, 1, 0}, Advert{4, 1, 0},
          Advert{5, 1, 0}, Advert{1, 0, 0}, Advert{1, 2, 0}, Advert{1, 1, 1}})
        insert(QStringLiteral("OWN_FLAT"), {{QStringLiteral("ID"), id++},
                                            {QStringLiteral("OPERATION_ID"), a.operation},
                                            {QStringLiteral("STAGE"), a.stage},
                                            {QStringLiteral("ADVERT_TYPE"), a.type}});
    QMap<QString, int> own = counts(dm.Database, QStringLiteral("SELECT * FROM GET_OBJECTS_COUNT_OWN(1, 0)"));
    // Every row is returned, so the map has 25 keys whether or not a subclass has adverts, and
    // "25/0" is present with 0.
    EXPECT_EQ(own.size(), 25);
    EXPECT_EQ((QList<int>{own["23/0"], own["23/11"], own["23/12"], own["23/14"], own["23/15"]}),
              (QList<int>{6, 2, 2, 1, 1}));
    EXPECT_EQ(own["25/0"], 0);
    own = counts(dm.Database, QStringLiteral("SELECT * FROM GET_OBJECTS_COUNT_OWN(0, 0)"));
    EXPECT_EQ(own["23/0"], 1);
    own = counts(dm.Database, QStringLiteral("SELECT * FROM GET_OBJECTS_COUNT_OWN(2, 0)"));
    EXPECT_EQ(own["23/11"], 1);
    // The second argument filters by ADVERT_TYPE: with 1, only the single advert of type 1 is
    // counted.
    own = counts(dm.Database, QStringLiteral("SELECT * FROM GET_OBJECTS_COUNT_OWN(1, 1)"));
    EXPECT_EQ(own["23/0"], 1);
}

TEST_F(DataQueriesTest, RightsOnARecord) {
    // Users 104 and 105 are listed for access to this record, separated by '|'.
    flat(1020000001, kIvanov, {{QStringLiteral("ACCESS_AGENT_IDS"), "104|105"}});
    flat(1030000001, kPetrova);
    flat(2010000001, kOtherAgent);
    // User 105 needs a DBUSER row in agency 1 for the listed-access case.
    insert(QStringLiteral("DBUSER"),
           {{QStringLiteral("ID"), 105}, {QStringLiteral("AGENCY_ID"), 1}, {QStringLiteral("FILIAL_ID"), 0}});
    struct Case {
        qint64 record;
        int user;
        const char* expected; // full view, change rights, edit
    };
    // Each expected text is the three flags concatenated in the order of the SELECT; user 105 gets
    // "101", view and edit but not change rights.
    const Case cases[] = {
        {1020000001, kIvanov, "111"},                            // his own
        {1020000001, kAdmin, "111"},                             // the agency's boss
        {1020000001, kPetrova, "000"},                           // a filial boss, another filial
        {1030000001, kPetrova, "111"}, {1020000001, 105, "101"}, // listed for access
        {2010000001, kAdmin, "000"},                             // another agency, even for a boss
        {42, kIvanov, "000"},                                    // no such record
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar(QStringLiteral("SELECT ALLOW_FULL_VIEW || ALLOW_CHANGE_RIGHT || ALLOW_EDIT FROM "
                                        "GET_OBJECT_RIGHT(3, %1, %2)")
                             .arg(c.record)
                             .arg(c.user))
                      .toString(),
                  QString::fromLatin1(c.expected))
            << c.record << " " << c.user;
}

TEST_F(DataQueriesTest, CheckViewCoversEveryRecordTable) {
    QStringList expected;
    // Class 12 is skipped; class 13 needs FULL_NAME, which becomes its note.
    for (int dataClass : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}) {
        const qint64 id = 1020000000 + dataClass;
        fb::FieldValues row{{QStringLiteral("ID"), id},
                            {QStringLiteral("AGENCY_ID"), 1},
                            {QStringLiteral("AGENT_ID"), kIvanov},
                            {QStringLiteral("SERVER_DT"), QDateTime(QDate(2024, 1, 1), QTime())}};
        if (dataClass == 13)
            row.append({QStringLiteral("FULL_NAME"), QStringLiteral("ООО «Ромашка»")});
        insert(DataClassToTableName(DataClass(dataClass)), row);
        expected << QStringLiteral("%1:%2").arg(dataClass).arg(id);
    }
    // The view filtered to the inserted agent must list each inserted record once, in class order.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT DATA_CLASS || ':' || ID FROM V_CHECK_OBJECT WHERE AGENT_ID=102 AND "
                  "ACTIVE_NOT=0 AND LOCAL_ACCESS=1 AND SERVER_DT IS NOT NULL ORDER BY DATA_CLASS")),
              expected);
    // Every record table has its note procedure.
    EXPECT_EQ(dm.GetObjectNote(2, 1020000002), "Заявка - коммерческая недвижимость № 2-2");
    EXPECT_EQ(dm.GetObjectNote(9, 1020000009), "Объект - земля, дача № 9-2");
    EXPECT_EQ(dm.GetObjectNote(13, 1020000013), "ООО «Ромашка»");
    // The remaining classes are only checked to have a numbered note.
    for (int dataClass : {1, 4, 5, 6, 7, 8, 10})
        EXPECT_TRUE(dm.GetObjectNote(dataClass, 1020000000 + dataClass).contains(u" № "_qs)) << dataClass;
}

} // namespace
