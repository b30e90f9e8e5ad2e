// The live match counts on the database: the procedure that sorts candidates into match
// sources, and the counts of a demand and of an offer against hand-counted fixtures.
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "MatchCountFixture.h"
#include "MatchingFixture.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatchQuantity.h"
#include "matching/AutoMatchSource.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {


TEST(MatchSourceProcedureTest, EachRuleAndItsPrecedence) {
    dvtest::TempDatabase tdb;
    fb::Transaction tr(tdb.db());
    // Arguments: match class, agent, agency, advert type, result, status, spam, current
    // agency, current user; "N" is NULL. The current user is 7 of agency 1.
    const struct {
        const char* args;
        const char* expected; // "N" for no source
    } cases[] = {
        // The spam result or mark first, also over a status and the user's own record.
        {"3, 7, 1, 0, 1742, 1772, 0, 1, 7", "8"},
        {"3, 7, 1, 0, 0, 1772, 1, 1, 7", "8"},
        {"23, 0, 0, 1, 1770, 0, 1, 1, 7", "8"},
        // Not applicable over a status.
        {"3, 7, 1, 0, 1770, 1772, 0, 1, 7", "9"},
        // Any other status or result: in work.
        {"3, 7, 1, 0, 0, 1772, 0, 1, 7", "1"},
        {"4, 8, 2, 0, 1741, 1737, 0, 1, 7", "1"},
        {"25, 0, 0, 2, 1741, 0, 0, 1, 7", "1"},
        // Estate by owner: the user's own even in another agency, then the agency.
        {"3, 7, 1, 0, 0, 0, 0, 1, 7", "2"},
        {"10, 7, 2, 0, 0, 0, 0, 1, 7", "2"},
        {"1, 8, 1, 0, 0, 0, 0, 1, 7", "3"},
        {"9, 8, 2, 0, 0, 0, 0, 1, 7", "4"},
        // An estate record's advert type does not count.
        {"3, 8, 2, 2, 0, 0, 0, 1, 7", "4"},
        // Adverts by type.
        {"21, 0, 0, 0, 0, 0, 0, 1, 7", "5"},
        {"23, 0, 0, 1, 0, 0, 0, 1, 7", "6"},
        {"29, 0, 0, 2, 0, 0, 0, 1, 7", "7"},
        // NULL is 0: no status, result or mark; no agent is agent 0.
        {"3, 8, 1, 0, N, N, N, 1, 7", "3"},
        {"3, N, N, 0, 0, 0, 0, 1, 7", "4"},
        {"3, N, 1, 0, 0, 0, 0, 1, N", "2"},
        {"21, N, N, N, N, N, N, N, N", "5"},
        // Nothing for a class or an advert type it does not know.
        {"11, 7, 1, 0, 0, 0, 0, 1, 7", "N"},
        {"N, 7, 1, 0, 0, 0, 0, 1, 7", "N"},
        {"23, 0, 0, 3, 0, 0, 0, 1, 7", "N"},
        {"11, 7, 1, 0, 0, 1772, 0, 1, 7", "1"},
    };
    for (const auto& c : cases) {
        QString args = QString::fromLatin1(c.args);
        args.replace(QLatin1Char('N'), QStringLiteral("NULL"));
        fb::Query q(
            tr, QStringLiteral("SELECT MATCH_SOURCE_ID, (SELECT COUNT(*) FROM CALC_AUTO_MATCH_SOURCE_ID(%1)) "
                               "FROM CALC_AUTO_MATCH_SOURCE_ID(%1)")
                    .arg(args));
        q.open();
        ASSERT_TRUE(q.next()) << c.args;
        const QString got = q.field(0).isNull() ? QStringLiteral("N") : q.field(0).asString();
        EXPECT_EQ(got.toStdString(), c.expected) << c.args;
        EXPECT_EQ(q.field(1).asInt(), 1) << "one row always: " << c.args;
        q.close();
    }
}

// The counts of the tab list of every source, on the demo database without its records.
class MatchCountTest : public ::testing::Test, public MatchCountFixture {
protected:
    void SetUp() override { FillMatchSources(sources, true, true); }

    // The counts of the list as source → count, zeros left out.
    QMap<int, int> counts(DataClass dataClass, qint64 id) {
        TObjectParamList params;
        CreateObjectParamProvider(tr, dataClass, id)->Load(params);
        TAutoMatchQuantityList list(sources);
        CreateQuantityProvider(tr, dataClass, params, id)->Refresh(list);
        QMap<int, int> result;
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.Items(i).MatchSource, sources.GetId(i)) << "the list keeps its order";
            if (list.Items(i).Count != 0)
                result[list.Items(i).MatchSource] = list.Items(i).Count;
        }
        return result;
    }

    TIdList sources;
};

TEST_F(MatchCountTest, DemandCountsStoredRowsAndLiveOffersAndAdverts) {
    constexpr qint64 demand = 4000001;
    // No wish at all: not even sale or rent.
    estate(DC_FLAT_DEMAND, demand, kUser, 1, 0);

    // Live flats by owner.
    for (qint64 id : {301, 302, 303})
        estate(DC_FLAT, id, kUser, 1, 0);
    estate(DC_FLAT, 304, kUser, 1, 1); // archived: its tab does not list it
    estate(DC_FLAT, 311, kColleague, 1, 0);
    estate(DC_FLAT, 312, kColleague, 1, 0);
    spam(DC_FLAT, 312, kColleague, 1); // the colleague's mark is not the user's
    estate(DC_FLAT, 313, kColleague, 1, 0);
    spam(DC_FLAT, 313, kUser, 1); // marked, never stored: counted nowhere
    estate(DC_FLAT, 321, kOther, 2, 0);
    estate(DC_FLAT, 322, kOther, 2, 0);
    spam(DC_FLAT, 322, kUser, 0); // a mark taken back, with an untouched stored row: live once
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 322, 0, 0);

    // Stored rows the user acted on.
    estate(DC_FLAT, 331, kColleague, 1, 0);
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 331, 1772, 0);
    estate(DC_FLAT, 332, kOther, 2, 0);
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 332, 1737, 1741);
    estate(DC_FLAT, 333, kUser, 1, 0);
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 333, 0, 1770);
    estate(DC_FLAT, 334, kOther, 2, 0);
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 334, 0, 1742);
    estate(DC_FLAT, 335, kColleague, 1, 0);
    spam(DC_FLAT, 335, kUser, 1);
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 335, 0, 0);
    estate(DC_FLAT, 336, kUser, 1, 1); // archived, but marked and in work: spam all the same
    spam(DC_FLAT, 336, kUser, 1);
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 336, 1772, 0);

    // Adverts by type in the stages still on offer; stage 2 is not.
    advert(501, 0, 1);
    advert(502, 0, 3);
    advert(503, 1, 1);
    advert(504, 2, 4);
    advert(505, 0, 2);

    const QMap<int, int> expected{{1, 2}, {2, 3}, {3, 2}, {4, 2}, {5, 2}, {6, 1}, {7, 1}, {8, 3}, {9, 1}};
    EXPECT_EQ(counts(DC_FLAT_DEMAND, demand), expected);

    // The same records seen by the colleague: the owners move, the user's marks no longer
    // count and the stored rows of the demand stay where their status puts them.
    CurrentUser().Id = kColleague;
    const QMap<int, int> colleague{{1, 3}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 1}, {7, 1}, {8, 1}, {9, 1}};
    EXPECT_EQ(counts(DC_FLAT_DEMAND, demand), colleague);
}

TEST_F(MatchCountTest, AMarkTakenBackMakesNoStoredMatch) {
    constexpr qint64 demand = 4000002;
    estate(DC_FLAT_DEMAND, demand, kUser, 1, 0);
    // Neither acted on nor marked any more, and archived: no tab lists it.
    estate(DC_FLAT, 341, kOther, 2, 1);
    spam(DC_FLAT, 341, kUser, 0);
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 341, 0, 0);
    EXPECT_EQ(counts(DC_FLAT_DEMAND, demand), (QMap<int, int>{}));
}

TEST_F(MatchCountTest, OfferCountsOnlyItsStoredRows) {
    constexpr qint64 offer = 301;
    estate(DC_FLAT, offer, kUser, 1, 0);
    // Active counterparts without a status count by their owner.
    estate(DC_FLAT_DEMAND, 601, kUser, 1, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 601, 0, 0);
    estate(DC_FLAT_DEMAND, 602, kColleague, 1, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 602, 0, 0);
    estate(DC_FLAT_DEMAND, 603, kOther, 2, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 603, 0, 0);
    estate(DC_FLAT_DEMAND, 604, kColleague, 1, 1); // archived
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 604, 0, 0);
    estate(DC_FLAT_DEMAND, 605, kColleague, 1, 0); // live, never stored
    estate(DC_FLAT_DEMAND, 606, kOther, 2, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 606, 0, 1770);
    estate(DC_FLAT_DEMAND, 607, kOther, 2, 1); // archived but in work
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 607, 1772, 0);
    estate(DC_FLAT_DEMAND, 608, kColleague, 1, 1); // archived, marked: the spam tab lists it
    spam(DC_FLAT_DEMAND, 608, kUser, 1);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 608, 0, 0);
    estate(DC_FLAT_DEMAND, 609, kColleague, 1, 0); // active, marked: spam, not the colleague's
    spam(DC_FLAT_DEMAND, 609, kUser, 1);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 609, 0, 0);
    // Adverts that want a flat: stage 1 counts by type, stage 2 not at all.
    advert(507, 1, 1);
    stored(DC_FLAT, offer, DC_OWN_FLAT, 507, 0, 0);
    advert(508, 1, 2);
    stored(DC_FLAT, offer, DC_OWN_FLAT, 508, 0, 0);
    advert(509, 2, 1); // live, never stored

    const QMap<int, int> expected{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 2}, {9, 1}};
    EXPECT_EQ(counts(DC_FLAT, offer), expected);
}

TEST_F(MatchCountTest, RefreshStartsFromZeroAndSkipsSourcesTheListLacks) {
    constexpr qint64 offer = 301;
    estate(DC_FLAT, offer, kUser, 1, 0);
    estate(DC_FLAT_DEMAND, 602, kColleague, 1, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 602, 0, 0);
    estate(DC_FLAT_DEMAND, 606, kOther, 2, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 606, 0, 1770);

    TIdList few;
    few.Add(msMine);
    few.Add(msMyAgency);
    TAutoMatchQuantityList list(few);
    list.SetCount(msMine, 5);
    list.SetCount(msSpam, 4); // not in the list: nothing happens
    EXPECT_EQ(list.IndexOf(msSpam), -1);
    TObjectParamList params;
    CreateQuantityProvider(tr, DC_FLAT, params, offer)->Refresh(list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0).Count, 0);
    EXPECT_EQ(list.Items(1).Count, 1);

    // A query that fails leaves every count 0 and reaches the caller.
    list.SetCount(msMyAgency, 7);
    run(QStringLiteral("DROP PROCEDURE CALC_AUTO_MATCH_SOURCE_ID;"));
    fb::Transaction fresh(tdb.db());
    EXPECT_ANY_THROW(CreateQuantityProvider(fresh, DC_FLAT, params, offer)->Refresh(list));
    EXPECT_EQ(list.Items(1).Count, 0);
}

// Each statement with the conditions of every wish, and the grid's, runs on the schema.
TEST(MatchCountStatementsTest, EveryCountStatementRunsForEveryClass) {
    dvtest::TempDatabase tdb;
    fb::Transaction tr(tdb.db());
    TestReferences references;
    TIdList sources;
    FillMatchSources(sources, true, true);
    for (DataClass dataClass = DC_COMMERCE; dataClass <= DC_LAND_DEMAND; ++dataClass) {
        const TObjectParamList params = ParamsOf(FullDemand(dataClass));
        TAutoMatchQuantityList list(sources);
        const auto provider = CreateQuantityProvider(tr, dataClass, params, 1);
        EXPECT_EQ(dynamic_cast<TAutoMatchQuantityProviderDemand*>(provider.get()) != nullptr,
                  GetDataClassKind(dataClass) == 1)
            << int(dataClass);
        EXPECT_NO_THROW(provider->Refresh(list))
            << int(dataClass) << ": " << provider->GetSql().toStdString();
    }
    fb::Query grid(tr, BuildStoredCountSql(false));
    for (const char* name : {"DATA_CLASS", "OBJECT_ID", "DBUSER_ID", "AGENCY_ID"})
        grid.setParam(QLatin1String(name), 1);
    EXPECT_NO_THROW(grid.open());
}

} // namespace
