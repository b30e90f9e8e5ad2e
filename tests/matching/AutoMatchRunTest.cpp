/*
 * Runs the automatic matching of estate records against each other and against private adverts on
 * a real test database, and checks what the runs store. The fixture seeds rows with plain SQL,
 * calls TAutoMatch, then reads back the match, check and deletion tables to compare them with
 * expected ids and points. The user is the demo user with agency 1, both advert rights on, and
 * every error is logged to a temporary folder so that errorLog() reads only this test's file. The
 * last tests drive TAutoMatchResultRepository and TAutoMatchProgress directly, without a whole
 * run.
 */
#include "support/DemoIds.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "MatchingFixture.h"
#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/Progress.h"
#include "core/data/Data.h"
#include "core/ui/ProgressForm.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatch.h"
#include "matching/AutoMatchProgress.h"
#include "matching/AutoMatchResult.h"
#include "matching/AutoMatchSource.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using dvtest::demo::kIvanov;
constexpr int kOtherAgent = 103; // PETROVA, same agency
using dvtest::demo::kNovosibirskRegion;
using dvtest::demo::kNovosibirsk;

using Columns = std::initializer_list<std::pair<const char*, QString>>;

// A stored match as the table holds it.
struct Stored {
    // The fields follow the column order of the SELECT in stored(), which fills them by aggregate
    // initialisation, so reordering them or the SELECT mixes the values up.
    qint64 Id = 0;
    int Points = 0;
    int Status = 0;
    int Result = 0;
    int Change = 0;
    int Agent = 0;
    int EditAgent = 0;
    // EDIT_DT, compared between two runs to tell whether the second run rewrote the row.
    QDateTime Edit;
    // True when REG_DT is not null.
    bool Registered = false;
};

// Each test gets a fresh temporary copy of the demo database; the helpers each open their own
// transaction and commit it, so every seeded row is visible to the run under test.
class AutoMatchRunTest : public ::testing::Test {
protected:
    // tdb is built before this body runs because it is declared before dm, and the demo records
    // are cleared before SetUp opens the connection.
    AutoMatchRunTest() : tdb({dvtest::demoDir()}) { dvtest::clearDemoRecords(tdb.db()); }

    // Must run before any helper, since every helper uses dm.Database.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        // The user is reset to a default first, so nothing an earlier test set on it, such as the
        // switched service and right of the advert test, reaches this one.
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = kIvanov;
        CurrentUser().AgencyId = 1;
        CurrentUser().AllowOwn = true;
        CurrentUser().OwnAdvertService = true;
    }
    // Detaches the log folder before logDir deletes it and resets the user for tests that share
    // the process.
    void TearDown() override {
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
    }

    // The appended COMMIT makes the script's statements persist; without it the DDL and data of
    // the script would be lost with the transaction.
    void script(const QString& text) {
        fb::Transaction tr(dm.Database);
        fb::ScriptRunner(tr).run(text + QStringLiteral("\nCOMMIT;\n"));
    }
    void exec(const QString& sql) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    }
    // Returns a null QVariant when the query has no row, so toInt() then gives 0 and toString() an
    // empty text.
    QVariant scalar(const QString& sql) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }

    // Overrides a default column with the given value or appends it. Example: names {ID, STAGE}
    // and columns {{STAGE, 2}, {SQUARE_GROUND, 15}} give INSERT ... (ID,STAGE,SQUARE_GROUND)
    // VALUES (id,2,15).
    void insert(const QString& table, QStringList names, QStringList values, Columns columns) {
        for (const auto& [name, value] : columns) {
            const int at = int(names.indexOf(QLatin1String(name)));
            if (at >= 0) {
                values[at] = value;
            } else {
                names << QLatin1String(name);
                values << value;
            }
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, names.join(u','), values.join(u',')));
    }
    // An active estate record for sale in the demo region and city, of the user unless told.
    void record(DataClass dataClass, qint64 id, Columns columns = {}, int agent = kIvanov) {
        // ACTIVE_SALE is set to 1 by default; a test makes a record inactive by adding ACTIVE_NOT
        // through columns, as the switched-on test does.
        insert(DataClassToTableName(dataClass), {"ID", "AGENT_ID", "ACTIVE_SALE", "REGION_ID", "CITY_ID"},
               {QString::number(id), QString::number(agent), "1", QString::number(kNovosibirskRegion),
                QString::number(kNovosibirsk)},
               columns);
    }
    // The MATCHING clause makes a second call update the switch instead of adding a row, so
    // switchOn(..., false) turns a record off again.
    void switchOn(DataClass dataClass, qint64 id, bool on = true) {
        exec(QStringLiteral(
                 "UPDATE OR INSERT INTO AUTO_MATCH_SWITCH (DATA_CLASS, OBJECT_ID, AGENT_ID, SWITCH_ON) "
                 "VALUES (%1, %2, %3, %4) MATCHING (DATA_CLASS, OBJECT_ID)")
                 .arg(dataClass)
                 .arg(id)
                 .arg(kIvanov)
                 .arg(on ? 1 : 0));
    }
    // A private advert on offer (stage 1) in the demo region and city.
    void advert(DataClass dataClass, qint64 id, int operation, Columns columns = {}) {
        // OPERATION_ID 1 is an advert on sale and 2 one that wants to buy, as the seeding in the
        // first test notes.
        insert(DataClassToTableName(dataClass), {"ID", "STAGE", "OPERATION_ID", "REGION_ID", "CITY_ID"},
               {QString::number(id), "1", QString::number(operation), QString::number(kNovosibirskRegion),
                QString::number(kNovosibirsk)},
               columns);
    }
    // A stored match made earlier (by another run or the server).
    qint64 storeMatch(DataClass dataClass, qint64 id, DataClass matchClass, qint64 matchId, int points,
                      int status = 0) {
        // RESULT_ID is always 0 here and the agent is always the user, so only the status sets a
        // stored match apart as taken into work.
        fb::Transaction tr(dm.Database);
        fb::Query q(tr,
                    QStringLiteral("INSERT INTO AUTO_MATCH_OBJECT (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, "
                                   "MATCH_OBJECT_ID, AGENT_ID, STATUS_ID, RESULT_ID, MATCH_POINTS) VALUES "
                                   "(:DC, :ID, :MDC, :MID, :AGENT, :STATUS, 0, :POINTS) RETURNING ID"));
        q.setParam(QStringLiteral("DC"), int(dataClass));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("MDC"), int(matchClass));
        q.setParam(QStringLiteral("MID"), matchId);
        q.setParam(QStringLiteral("AGENT"), kIvanov);
        q.setParam(QStringLiteral("STATUS"), status);
        q.setParam(QStringLiteral("POINTS"), points);
        q.execute();
        // The RETURNING value is read from the executed statement before the commit.
        const qint64 matchRowId = q.field(0).asInt64();
        tr.commit();
        return matchRowId;
    }

    bool execute(DataClass dataClass, qint64 id) {
        // Execute runs without a progress window; RunShowsItsProgressWindow calls Run instead to
        // get one.
        TAutoMatch run(nullptr, TReferenceList::instance(), dm.Database);
        return run.Execute(dataClass, id);
    }

    // The stored matches of a record by counterpart id.
    QMap<qint64, Stored> stored(DataClass dataClass, qint64 id, DataClass matchClass) {
        // Keyed by MATCH_OBJECT_ID; a second row for the same counterpart would replace the first
        // in the map.
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, QStringLiteral("SELECT MATCH_OBJECT_ID, ID, MATCH_POINTS, STATUS_ID, RESULT_ID, "
                                       "LOCAL_CHANGE_TYPE, AGENT_ID, EDIT_AGENT_ID, EDIT_DT, REG_DT FROM "
                                       "AUTO_MATCH_OBJECT WHERE DATA_CLASS=%1 AND OBJECT_ID=%2 AND "
                                       "MATCH_DATA_CLASS=%3")
                            .arg(dataClass)
                            .arg(id)
                            .arg(matchClass));
        q.open();
        QMap<qint64, Stored> rows;
        while (q.next())
            rows.insert(q.field(0).asInt64(),
                        {q.field(1).asInt64(), q.field(2).asInt(), q.field(3).asInt(), q.field(4).asInt(),
                         q.field(5).asInt(), q.field(6).asInt(), q.field(7).asInt(), q.field(8).asDateTime(),
                         !q.field(9).isNull()});
        return rows;
    }
    // Drops everything but the points, for tests that only care which counterparts matched and how
    // well.
    QMap<qint64, int> points(DataClass dataClass, qint64 id, DataClass matchClass) {
        QMap<qint64, int> result;
        const QMap<qint64, Stored> rows = stored(dataClass, id, matchClass);
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            result.insert(it.key(), it->Points);
        return result;
    }
    // The counterparts recorded as compared with the record.
    QList<qint64> checked(DataClass dataClass, qint64 id, DataClass matchClass) {
        // Only rows with CHECKED=1 count, ordered so a list literal can be compared directly.
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, QStringLiteral("SELECT MATCH_OBJECT_ID FROM AUTO_MATCH_CHECK WHERE DATA_CLASS=%1 AND "
                                       "OBJECT_ID=%2 AND MATCH_DATA_CLASS=%3 AND CHECKED=1 ORDER BY 1")
                            .arg(dataClass)
                            .arg(id)
                            .arg(matchClass));
        q.open();
        QList<qint64> ids;
        while (q.next())
            ids << q.field(0).asInt64();
        return ids;
    }
    // An empty array when no error was logged and so no file exists.
    QByteArray errorLog() {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared first so it still exists while tdb and dm are destroyed.
    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    TDM dm;
};

// Each class against its estate counterparts and the adverts of the side they play: the
// factories' texts, the candidate procedure and every column a comparison reads, on the schema.
TEST_F(AutoMatchRunTest, EveryClassPairRunsOnTheSchema) {
    // Ids encode the class: 500 + class for estate records, 600 + offer class for the offer advert
    // and 700 + offer class for the demand advert, so no two rows share an id.
    for (DataClass offer : {DC_COMMERCE, DC_FLAT, DC_HOUSE, DC_GARAGE, DC_LAND}) {
        // A demand class is taken to be its offer class plus one.
        const DataClass demand = DataClass(offer + 1);
        record(offer, 500 + offer);
        record(demand, 500 + demand);
        switchOn(offer, 500 + offer);
        switchOn(demand, 500 + demand);
        advert(GetOwnMatchDataClass(offer), 600 + offer, 1); // on sale: an offer
        advert(GetOwnMatchDataClass(offer), 700 + offer, 2); // wants to buy: a demand
    }
    // Every class from commerce to land demand, offers and demands alike, each seeded above with
    // one record.
    for (DataClass dataClass = DC_COMMERCE; dataClass <= DC_LAND_DEMAND; ++dataClass) {
        // The main dataset finds the record; the candidate procedures give both classes' ids,
        // as rows and as the ","-separated text.
        fb::Transaction tr(dm.Database);
        TAutoMatchMainDataSetFactory factory(tr);
        // Id 0 asks for all the user's switched-on records of the class; one row shows the dataset
        // finds the seeded record and none of the other classes.
        const auto main = factory.CreateDataSet(dataClass, 0);
        main->open();
        ASSERT_EQ(main->rowCount(), 1) << int(dataClass);
        main->close();
        // kind is the offer class of the pair (a demand class minus one), so an offer class looks
        // for the demand advert 700 + kind and a demand class for the offer advert 600 + kind.
        const DataClass kind = GetDataClassKind(dataClass) == 1 ? dataClass : DataClass(dataClass - 1);
        const qint64 advertId = (GetDataClassKind(dataClass) == 1 ? 700 : 600) + kind;
        // The rows' procedure and the text one, each with its column.
        const std::pair<const char*, const char*> procedures[] = {
            {"GET_OBJECT_IDS_FOR_AUTO_MATCH", "MATCH_OBJECT_ID"}, {"GET_OBJECTS_FOR_AUTO_MATCH", "MATCH_OBJECT_IDS"}};
        for (const auto& [procedure, column] : procedures) {
            // LIST joins the candidate ids with commas, so one candidate gives just its id, e.g.
            // "505" for a counterpart of class 5.
            const auto candidates = [&](DataClass matchClass) {
                return scalar(QStringLiteral("SELECT LIST(%1, ',') FROM %2(%3, %4, %5, %6)")
                                  .arg(QLatin1String(column), QLatin1String(procedure))
                                  .arg(dataClass)
                                  .arg(500 + dataClass)
                                  .arg(matchClass)
                                  .arg(factory.MatchObjectType()))
                    .toString();
            };
            EXPECT_EQ(candidates(GetEstateMatchDataClass(dataClass)),
                      QString::number(500 + GetEstateMatchDataClass(dataClass)))
                << procedure << " " << int(dataClass);
            EXPECT_EQ(candidates(GetOwnMatchDataClass(dataClass)), QString::number(advertId))
                << procedure << " " << int(dataClass);
        }

        // The error log is printed with a failure, so a statement that does not fit the schema
        // shows its message.
        ASSERT_TRUE(execute(dataClass, 0)) << int(dataClass) << "\n" << errorLog().toStdString();
        // Deal, region and city; a garage also earns the points of its sizes and gate.
        const int minimal = kind == DC_GARAGE ? 5 : 3;
        EXPECT_EQ(points(dataClass, 500 + dataClass, GetEstateMatchDataClass(dataClass)),
                  (QMap<qint64, int>{{500 + GetEstateMatchDataClass(dataClass), minimal}}))
            << int(dataClass);
        EXPECT_EQ(points(dataClass, 500 + dataClass, GetOwnMatchDataClass(dataClass)),
                  (QMap<qint64, int>{{advertId, minimal}}))
            << int(dataClass);
    }
    // Each class compares one estate record and one advert, so the ten classes leave two check
    // rows each.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AUTO_MATCH_CHECK")).toInt(), 20);
    // No comparison may log an unreadable value on the plain demo rows.
    EXPECT_TRUE(errorLog().isEmpty());
}

// The first run inserts the matches and checks every pair; after prices change, the second
// run updates points, deletes a match nobody worked on and keeps one in work.
TEST_F(AutoMatchRunTest, StoresInsertsUpdatesAndDeletions) {
    constexpr qint64 demand = 9001;
    record(DC_FLAT_DEMAND, demand, {{"PRICE_FULL_MIN_RUR", "3000000"}, {"PRICE_FULL_MAX_RUR", "5000000"}});
    switchOn(DC_FLAT_DEMAND, demand);
    // 1 and 3 will change their price, 2 never matches, 4 will be taken into work, 5 stays.
    const std::pair<qint64, const char*> offers[] = {
        {1, "4000000"}, {2, "6000000"}, {3, "4500000"}, {4, "3500000"}, {5, "3800000"}};
    // Against 3 000 000 to 5 000 000, offer 2 at 6 000 000 is out of range while 1, 3, 4 and 5 are
    // inside it.
    for (const auto& [id, price] : offers)
        record(DC_FLAT, id, {{"PRICE_FULL_RUR", QLatin1String(price)}}, kOtherAgent);

    // Flats of another agent are compared too; the matches are stored under the user.
    ASSERT_TRUE(execute(DC_FLAT_DEMAND, demand));
    const QMap<qint64, Stored> first = stored(DC_FLAT_DEMAND, demand, DC_FLAT);
    EXPECT_EQ(first.keys(), (QList<qint64>{1, 3, 4, 5}));
    for (const Stored& s : first) {
        EXPECT_EQ(s.Points, 4); // deal, region, city and price
        EXPECT_EQ(s.Status, 0);
        EXPECT_EQ(s.Result, 0);
        // A row the run inserted carries LOCAL_CHANGE_TYPE 1.
        EXPECT_EQ(s.Change, 1);
        EXPECT_EQ(s.Agent, kIvanov);
        EXPECT_EQ(s.EditAgent, kIvanov);
        EXPECT_TRUE(s.Registered);
        // Row ids come from the user's own range: ids from kIvanov * 10 000 000 up to the next
        // multiple of 10 000 000.
        EXPECT_EQ(s.Id / 10000000, kIvanov) << "an id of the user's range";
    }
    // Offer 2 was compared although it did not match, so it has a check row but no match.
    EXPECT_EQ(checked(DC_FLAT_DEMAND, demand, DC_FLAT), (QList<qint64>{1, 2, 3, 4, 5}));

    // Resetting row 3's change type to 0 lets the next run show its update as type 2.
    exec(QStringLiteral("UPDATE AUTO_MATCH_OBJECT SET LOCAL_CHANGE_TYPE=0 WHERE MATCH_OBJECT_ID=3"));
    // A status other than 0 marks row 4 as taken into work.
    exec(QStringLiteral("UPDATE AUTO_MATCH_OBJECT SET STATUS_ID=1772 WHERE MATCH_OBJECT_ID=4"));
    // At 7 000 000, offers 1 and 4 leave the price range.
    exec(QStringLiteral("UPDATE FLAT SET PRICE_FULL_RUR=7000000 WHERE ID IN (1, 4)"));
    // With price 0, offer 3 still matches on deal, region and city but earns no price point, 4
    // falls to 3.
    exec(QStringLiteral("UPDATE FLAT SET PRICE_FULL_RUR=0 WHERE ID=3"));
    ASSERT_TRUE(execute(DC_FLAT_DEMAND, demand));

    const QMap<qint64, Stored> second = stored(DC_FLAT_DEMAND, demand, DC_FLAT);
    // Offer 1 goes because nobody worked on it; offer 4 stays though it no longer matches.
    EXPECT_EQ(second.keys(), (QList<qint64>{3, 4, 5}));
    EXPECT_EQ(second[3].Points, 3);
    EXPECT_EQ(second[3].Change, 2);
    // GE rather than GT, as both runs may fall within the same clock tick.
    EXPECT_GE(second[3].Edit, first[3].Edit);
    EXPECT_EQ(second[4].Points, 4) << "kept in work with its old points";
    EXPECT_EQ(second[4].Status, 1772);
    EXPECT_EQ(second[5].Change, 1) << "equal points write nothing";
    EXPECT_EQ(second[5].Edit, first[5].Edit);
    // The checks are kept for every offer, also for the deleted match.
    EXPECT_EQ(checked(DC_FLAT_DEMAND, demand, DC_FLAT), (QList<qint64>{1, 2, 3, 4, 5}));

    // The deleted row is recorded for the server as one DELETE_DATA row holding its id, the
    // agency, the user and change type 1.
    fb::Transaction tr(dm.Database);
    fb::Query q(tr,
                QStringLiteral("SELECT DATA_TABLE, DATA_IDS, AGENCY_ID, AGENT_ID, LOCAL_CHANGE_TYPE, EDIT_DT "
                               "FROM DELETE_DATA"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("AUTO_MATCH_OBJECT"));
    EXPECT_EQ(q.field(1).asString(), QString::number(first[1].Id));
    EXPECT_EQ(q.field(2).asInt(), 1);
    EXPECT_EQ(q.field(3).asInt(), kIvanov);
    EXPECT_EQ(q.field(4).asInt(), 1);
    EXPECT_FALSE(q.field(5).isNull());
    EXPECT_FALSE(q.next());
}

// Only the user's active records whose auto-search is on are matched; id 0 runs all of them.
TEST_F(AutoMatchRunTest, MatchesOnlySwitchedOnActiveRecordsOfTheUser) {
    // Flat 1 has no price and matches any demand on deal, region and city for 3 points; flat 2 at
    // 9 000 000 is above every demand's 5 000 000.
    record(DC_FLAT, 1, {}, kOtherAgent);
    record(DC_FLAT, 2, {{"PRICE_FULL_RUR", "9000000"}}, kOtherAgent);
    const QString range = QStringLiteral("5000000");
    record(DC_FLAT_DEMAND, 11, {{"PRICE_FULL_MAX_RUR", range}});                      // switched on
    record(DC_FLAT_DEMAND, 12, {{"PRICE_FULL_MAX_RUR", range}});                      // switched on
    record(DC_FLAT_DEMAND, 13, {{"PRICE_FULL_MAX_RUR", range}});                      // switched off
    record(DC_FLAT_DEMAND, 14, {{"PRICE_FULL_MAX_RUR", range}, {"ACTIVE_NOT", "1"}}); // inactive
    record(DC_FLAT_DEMAND, 15, {{"PRICE_FULL_MAX_RUR", range}}, kOtherAgent);         // another agent's
    for (qint64 id : {11, 12, 14, 15})
        switchOn(DC_FLAT_DEMAND, id);
    // Demand 13 keeps a switch row but with SWITCH_ON 0.
    switchOn(DC_FLAT_DEMAND, 13, false);
    // A match that no longer holds, which a run of the record would delete.
    for (qint64 id : {13, 14, 15})
        storeMatch(DC_FLAT_DEMAND, id, DC_FLAT, 2, 4);

    // A run named by id still leaves these three alone: their stale match to flat 2 is neither
    // deleted nor rescored.
    for (qint64 id : {13, 14, 15}) {
        EXPECT_TRUE(execute(DC_FLAT_DEMAND, id)) << id;
        EXPECT_EQ(points(DC_FLAT_DEMAND, id, DC_FLAT), (QMap<qint64, int>{{2, 4}})) << id;
    }
    // Id 0 runs every switched-on active record of the user, here 11 and 12 only.
    EXPECT_TRUE(execute(DC_FLAT_DEMAND, 0));
    // Each of them matches flat 1 for 3 points and not flat 2.
    for (qint64 id : {11, 12})
        EXPECT_EQ(points(DC_FLAT_DEMAND, id, DC_FLAT), (QMap<qint64, int>{{1, 3}})) << id;
    for (qint64 id : {13, 14, 15}) {
        EXPECT_EQ(points(DC_FLAT_DEMAND, id, DC_FLAT), (QMap<qint64, int>{{2, 4}})) << id;
        // No check rows prove they were never compared, not merely left unchanged.
        EXPECT_EQ(checked(DC_FLAT_DEMAND, id, DC_FLAT), QList<qint64>()) << id;
    }
    // No match of any skipped record was deleted.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA")).toInt(), 0);
}

// Adverts are matched only when the user has both the advert service and the right to own adverts;
// estate matching runs either way.
TEST_F(AutoMatchRunTest, AdvertPassNeedsTheServiceAndTheRight) {
    record(DC_HOUSE_DEMAND, 21);
    switchOn(DC_HOUSE_DEMAND, 21);
    record(DC_HOUSE, 22, {}, kOtherAgent);
    advert(DC_OWN_HOUSE, 23, 1);
    // Advert 25 is on sale but at stage 2, so it is not on offer either; only 23 can match the
    // demand.
    advert(DC_OWN_HOUSE, 24, 2); // wants to buy: no offer for a demand
    advert(DC_OWN_HOUSE, 25, 1, {{"STAGE", "2"}});
    for (const auto& [service, right, adverts] :
         {std::tuple{false, true, false}, std::tuple{true, false, false}, std::tuple{true, true, true}}) {
        // Clears the matches of the last pass so that an advert stored under an earlier setting
        // cannot pass the check.
        exec(QStringLiteral("DELETE FROM AUTO_MATCH_OBJECT"));
        CurrentUser().OwnAdvertService = service;
        CurrentUser().AllowOwn = right;
        ASSERT_TRUE(execute(DC_HOUSE_DEMAND, 21));
        // The estate match to house 22 is stored in all three cases.
        EXPECT_EQ(points(DC_HOUSE_DEMAND, 21, DC_HOUSE).keys(), QList<qint64>{22});
        EXPECT_EQ(points(DC_HOUSE_DEMAND, 21, DC_OWN_HOUSE).keys(),
                  adverts ? QList<qint64>{23} : QList<qint64>())
            << service << right;
    }
}

// A statement that fails ends the run: nothing of its pass stays, and a failed estate pass
// skips the advert pass. A pass committed before the failure stays.
TEST_F(AutoMatchRunTest, FailingStatementLeavesNothingOfItsPass) {
    // The trigger below fails on check rows for 666 and 667, so the estate pass fails while 666
    // exists and the advert pass while 667 exists.
    record(DC_LAND_DEMAND, 31, {{"PRICE_FULL_MAX_RUR", "1000000"}});
    switchOn(DC_LAND_DEMAND, 31);
    record(DC_LAND, 32, {}, kOtherAgent);
    record(DC_LAND, 666, {}, kOtherAgent);
    // At 5 000 000 land 33 is above the 1 000 000 maximum, so its stored match is stale and a
    // finished estate pass deletes it.
    record(DC_LAND, 33, {{"PRICE_FULL_RUR", "5000000"}}, kOtherAgent);
    const qint64 staleId = storeMatch(DC_LAND_DEMAND, 31, DC_LAND, 33, 3);
    advert(DC_OWN_LAND, 34, 1);
    advert(DC_OWN_LAND, 667, 1);
    script(QStringLiteral("CREATE EXCEPTION E_TEST_FAILURE 'test failure';\n"
                          "SET TERM ^ ;\n"
                          "CREATE TRIGGER TEST_CHECK_FAILS FOR AUTO_MATCH_CHECK BEFORE INSERT AS BEGIN "
                          "IF (NEW.MATCH_OBJECT_ID IN (666, 667)) THEN EXCEPTION E_TEST_FAILURE; END^\n"
                          "SET TERM ; ^"));

    // First run: the estate pass fails at 666 and the advert pass is skipped.
    EXPECT_FALSE(execute(DC_LAND_DEMAND, 31));
    // The rollback keeps the stale 33 and stores no 32.
    EXPECT_EQ(points(DC_LAND_DEMAND, 31, DC_LAND), (QMap<qint64, int>{{33, 3}}));
    EXPECT_EQ(points(DC_LAND_DEMAND, 31, DC_OWN_LAND), (QMap<qint64, int>()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AUTO_MATCH_CHECK")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA")).toInt(), 0);
    EXPECT_TRUE(errorLog().contains("test failure"));

    // Without 666 the estate pass commits and the advert pass fails at 667, so the run still
    // returns false.
    exec(QStringLiteral("DELETE FROM LAND WHERE ID=666"));
    EXPECT_FALSE(execute(DC_LAND_DEMAND, 31));
    // The committed estate pass stored 32 and deleted the stale 33, which DELETE_DATA records by
    // its row id.
    EXPECT_EQ(points(DC_LAND_DEMAND, 31, DC_LAND), (QMap<qint64, int>{{32, 3}}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATA_IDS FROM DELETE_DATA")).toString(),
              QString::number(staleId));
    EXPECT_EQ(points(DC_LAND_DEMAND, 31, DC_OWN_LAND), (QMap<qint64, int>()));
    // The failed advert pass left neither matches nor checks.
    EXPECT_EQ(checked(DC_LAND_DEMAND, 31, DC_OWN_LAND), QList<qint64>());

    exec(QStringLiteral("DELETE FROM OWN_LAND WHERE ID=667"));
    // With both trigger targets gone every pass commits and the run succeeds.
    EXPECT_TRUE(execute(DC_LAND_DEMAND, 31));
    EXPECT_EQ(points(DC_LAND_DEMAND, 31, DC_OWN_LAND), (QMap<qint64, int>{{34, 3}}));
}

// A demand's six rectangles are read; a candidate whose area cannot be read is skipped and
// logged while the others are stored, and so is a matched record with an unreadable area:
// the run goes on, and nothing is stored or deleted for that record.
TEST_F(AutoMatchRunTest, UnreadableValues) {
    // Flat 41 lies at 55.5, 37.5, which the sixth rectangle of demand 42 contains.
    record(DC_FLAT, 41, {{"LATITUDE", "55.5"}, {"LONGITUDE", "37.5"}});
    switchOn(DC_FLAT, 41);
    // Five rectangles from "40,30;40.5,31" to "44,30;44.5,31", all far from the flat, before the
    // one that contains it, so the last of six must be read.
    QStringList rectangles;
    for (int i = 0; i < 5; ++i)
        rectangles << QStringLiteral("%1,30;%1.5,31").arg(40 + i);
    rectangles << QStringLiteral("55.1,37.2;55.9,38.0");
    // The rectangles are joined with "|" and wrapped in quotes to form an SQL string.
    record(DC_FLAT_DEMAND, 42, {{"GEO_COORDINATES", u'\'' + rectangles.join(u'|') + u'\''}}, kOtherAgent);
    constexpr qint64 unreadable = 987654;
    // "abc" makes the area of this demand unreadable; being the user's and switched on, it is also
    // a record the second run matches.
    record(DC_FLAT_DEMAND, unreadable, {{"GEO_COORDINATES", "'55.1,37.2;abc'"}});
    record(DC_FLAT_DEMAND, 44, {}, kOtherAgent);
    // Demand 44 has no area, so it matches on deal, region and city alone.
    switchOn(DC_FLAT_DEMAND, unreadable);

    EXPECT_TRUE(execute(DC_FLAT, 41));
    // Demand 42 earns one point more for containing the flat; the unreadable demand is neither
    // stored nor checked.
    EXPECT_EQ(points(DC_FLAT, 41, DC_FLAT_DEMAND), (QMap<qint64, int>{{42, 4}, {44, 3}}));
    EXPECT_EQ(checked(DC_FLAT, 41, DC_FLAT_DEMAND), (QList<qint64>{42, 44}));
    // The id of the skipped candidate is written to the log.
    EXPECT_TRUE(errorLog().contains("987654")) << errorLog().toStdString();

    // Removing the log proves the second run logs the unreadable record again.
    QFile::remove(ErrorLogFileName());
    record(DC_FLAT_DEMAND, 45);
    switchOn(DC_FLAT_DEMAND, 45);
    // Id 0 runs both switched-on demands of the user: 45 and the unreadable one.
    EXPECT_TRUE(execute(DC_FLAT_DEMAND, 0));
    // The unreadable record is skipped as a whole: no check rows at all.
    EXPECT_EQ(checked(DC_FLAT_DEMAND, unreadable, DC_FLAT), QList<qint64>());
    // The run goes on to demand 45, which has no area and matches flat 41 for 3 points.
    EXPECT_EQ(points(DC_FLAT_DEMAND, 45, DC_FLAT), (QMap<qint64, int>{{41, 3}}));
    EXPECT_TRUE(errorLog().contains("987654")) << errorLog().toStdString();
}

// 10 to 20 сотки take a plot of 1 500 m² and an advert of 15 сотки, not 2 500 m².
TEST_F(AutoMatchRunTest, LandAreasInSquareMetres) {
    record(DC_LAND_DEMAND, 51,
           {{"SQUARE_GROUND_MIN", "10"}, {"SQUARE_GROUND_MAX", "20"}, {"SQUARE_GROUND_UNIT_ID", "1178"}});
    switchOn(DC_LAND_DEMAND, 51);
    record(DC_LAND, 52, {{"SQUARE_GROUND", "1500"}, {"SQUARE_GROUND_UNIT_ID", "1177"}}, kOtherAgent);
    record(DC_LAND, 53, {{"SQUARE_GROUND", "2500"}, {"SQUARE_GROUND_UNIT_ID", "1177"}}, kOtherAgent);
    advert(DC_OWN_LAND, 54, 1, {{"SQUARE_GROUND", "15"}});
    advert(DC_OWN_LAND, 55, 1, {{"SQUARE_GROUND", "25"}});
    ASSERT_TRUE(execute(DC_LAND_DEMAND, 51));
    // Only 52 fits, with the area point on top of deal, region and city.
    EXPECT_EQ(points(DC_LAND_DEMAND, 51, DC_LAND), (QMap<qint64, int>{{52, 4}}));
    EXPECT_EQ(points(DC_LAND_DEMAND, 51, DC_OWN_LAND), (QMap<qint64, int>{{54, 4}}));
    // Advert 55 was compared but not stored.
    EXPECT_EQ(checked(DC_LAND_DEMAND, 51, DC_OWN_LAND), (QList<qint64>{54, 55}));
}

// 3001 stale matches go in batches of 1500, 1500 and 1 ids, each recorded for the server.
TEST_F(AutoMatchRunTest, StaleMatchesAreDeletedInBatches) {
    // Stored rows with ids 1 to 3001, each with its own counterpart from 1000 to 4000.
    script(QStringLiteral(
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3001) DO BEGIN "
        "INSERT INTO AUTO_MATCH_OBJECT (ID, DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, "
        "MATCH_OBJECT_ID, STATUS_ID, RESULT_ID, MATCH_POINTS) VALUES (:I + 1, 4, 61, 3, :I + 1000, "
        "0, 0, 3); I = I + 1; END END^\n"
        "SET TERM ; ^"));
    TAutoMatchResultList results;
    // The results name the stored rows by ids 1 to 3001, so Save treats every row as stale.
    for (int i = 0; i < 3001; ++i)
        results.Add(DC_FLAT_DEMAND, 61, DC_FLAT, i + 1000, false, 0, i + 1, 3, 0, 0);
    fb::Transaction write(dm.Database);
    TAutoMatchProgress progress;
    // Save commits the write transaction itself and returns the progress to level 1.
    TAutoMatchResultRepository(write, progress).Save(results, kIvanov);
    EXPECT_FALSE(write.isActive()) << "committed";
    EXPECT_EQ(progress.Level(), 1);
    // The second level ends at its maximum of 3601.
    EXPECT_EQ(progress.Max(2), 3001 + 600);
    EXPECT_EQ(progress.Position(2), 3001 + 600);

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AUTO_MATCH_OBJECT")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AUTO_MATCH_CHECK")).toInt(), 3001);
    fb::Query q(write, QStringLiteral("SELECT DATA_IDS FROM DELETE_DATA WHERE DATA_TABLE='AUTO_MATCH_OBJECT' "
                                      "AND AGENT_ID=102 AND AGENCY_ID=1 ORDER BY ID"));
    q.open();
    QList<int> sizes;
    TIdList all;
    while (q.next()) {
        // Each DELETE_DATA row holds its batch of ids joined with "|".
        const QStringList ids = q.field(0).asString().split(u'|');
        sizes << int(ids.size());
        for (const QString& id : ids)
            all.Add(id.toLongLong());
    }
    // Batches take at most 1500 ids: 3001 = 1500 + 1500 + 1.
    EXPECT_EQ(sizes, (QList<int>{1500, 1500, 1}));
    QStringList expected;
    for (int i = 1; i <= 3001; ++i)
        expected << QString::number(i);
    // Read in ID order, the batches give 1 to 3001 with no gap or repeat.
    EXPECT_EQ(all.GetCommaText(), expected.join(u','));
}

// Saving an empty result list leaves the started transaction uncommitted and the progress at level
// 1.
TEST_F(AutoMatchRunTest, EmptyResultListWritesNothing) {
    fb::Transaction write(dm.Database);
    write.start();
    TAutoMatchProgress progress;
    TAutoMatchResultRepository(write, progress).Save(TAutoMatchResultList(), kIvanov);
    EXPECT_TRUE(write.isActive()) << "not even a commit";
    EXPECT_EQ(progress.Level(), 1);
}

// The run shows the simple progress window, without a cancel button, and repaints it while
// it works; the window goes with the run.
TEST_F(AutoMatchRunTest, RunShowsItsProgressWindow) {
    record(DC_GARAGE_DEMAND, 71);
    switchOn(DC_GARAGE_DEMAND, 71);
    record(DC_GARAGE, 72, {}, kOtherAgent);

    // Held for the whole test while the services are changed below.
    TScopedCoreServices scopedCoreServices;
    TCoreServices core = CoreServices();
    QPointer<TProgressFormSimple> form;
    int buttons = -1;
    QStringList texts;
    QList<int> bars;
    // The factory records whether the form shows a cancel button and, on each progress change, the
    // operation label when it changes and the bar value while the form is visible.
    core.CreateProgressForm = [&](QWidget* owner, TProgress& progress) {
        form = new TProgressFormSimple(owner, progress);
        buttons = form->btCancel->isVisibleTo(form) ? 1 : 0;
        // form is the connection's context, so the slot stops firing once the form is destroyed.
        QObject::connect(&progress, &TProgress::Changed, form, [&] {
            if (texts.isEmpty() || texts.last() != form->laOperation->text())
                texts << form->laOperation->text();
            if (form->isVisible())
                bars << form->ProgressBar->value();
        });
        return form.data();
    };
    // Must be set before Run, which creates its window through these services.
    SetCoreServices(core);
    TAutoMatch run(nullptr, TReferenceList::instance(), dm.Database);
    // Run is the window-showing path; Execute in the helper has none.
    const bool ok = run.Run(DC_GARAGE_DEMAND, 71);

    EXPECT_TRUE(ok);
    EXPECT_EQ(points(DC_GARAGE_DEMAND, 71, DC_GARAGE), (QMap<qint64, int>{{72, 5}}));
    EXPECT_EQ(buttons, 0);
    // The QPointer nulls itself when the form is deleted, so null shows the run destroyed its
    // window.
    EXPECT_TRUE(form.isNull()) << "closed with the run";
    const std::string shown = texts.join(QStringLiteral(" / ")).toStdString();
    // The labels of the comparison stage and the saving stage must both have been shown.
    EXPECT_TRUE(texts.contains(QStringLiteral("Проверка совпадений по объекту - сравнение данных"))) << shown;
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Проверка совпадений по объекту - сохранение результатов сравнения")))
        << shown;
    ASSERT_FALSE(bars.isEmpty());
    // The bar reached 100 at some repaint while the form was visible.
    EXPECT_EQ(*std::max_element(bars.cbegin(), bars.cend()), 100);
}

// Record editing starts the run through its hook.
TEST_F(AutoMatchRunTest, EditingStartsTheRunThroughItsHook) {
    record(DC_COMMERCE, 81);
    switchOn(DC_COMMERCE, 81);
    record(DC_COMMERCE_DEMAND, 82, {}, kOtherAgent);
    // With no hook installed the call still reports success but runs nothing.
    EXPECT_TRUE(RunAutoMatchHook(nullptr, DC_COMMERCE, 81)) << "nothing plugged in";
    EXPECT_EQ(points(DC_COMMERCE, 81, DC_COMMERCE_DEMAND), (QMap<qint64, int>()));
    {
        TScopedCoreServices plugged;
        // Installs the run hook into the services scoped by plugged.
        InstallAutoMatchRunHook();
        EXPECT_TRUE(RunAutoMatchHook(nullptr, DC_COMMERCE, 81));
    }
    // The match made inside the scope stays once the scope has ended.
    EXPECT_EQ(points(DC_COMMERCE, 81, DC_COMMERCE_DEMAND), (QMap<qint64, int>{{82, 3}}));
}

// Progress works on nested levels, each with its own maximum and position; the fraction combines
// the levels.
TEST(AutoMatchProgressTest, Levels) {
    TAutoMatchProgress progress;
    progress.Start(QStringLiteral("c"), QStringLiteral("t"), 1);
    progress.PushLevel();
    EXPECT_EQ(progress.Max(2), 1);
    // Four steps on level 2, one of them done before level 3 opens.
    progress.SetCurrentMax(4);
    progress.Step();
    progress.PushLevel();
    progress.SetCurrentMax(2);
    progress.Step();
    // One of four steps done and half of the second: (1 + 0.5) / 4.
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.375);
    progress.PopLevel();
    progress.SetCurrentMax(3);
    // SetCurrentMax on level 2 clears level 3, which the pop left behind.
    EXPECT_EQ(progress.Max(3), 0) << "deeper levels cleared";
    // A position of 5 past the maximum 3 raises the maximum to 5.
    progress.SetCurrentPosition(5);
    EXPECT_EQ(progress.Max(2), 5) << "the maximum follows the position";
    // Starting at level 2, this reaches MaxLevels, which the next check shows to be 10.
    for (int level = 3; level <= TAutoMatchProgress::MaxLevels; ++level)
        progress.PushLevel();
    EXPECT_EQ(progress.Level(), 10);
    // A push past MaxLevels throws ERangeError.
    EXPECT_THROW(progress.PushLevel(), ERangeError);
}

} // namespace
