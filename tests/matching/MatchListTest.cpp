// The lists of the match window on the database: every statement of every counterpart class
// runs and its rows read, the tabs list what the counts count, another agent's fields hide as
// his openness levels say, and what the user decides on a row is stored.
#include "support/Printers.h"

#include "MatchCountFixture.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/Database.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatchObject.h"
#include "matching/AutoMatchObjectBuilder.h"
#include "matching/AutoMatchObjectRepository.h"
#include "matching/AutoMatchObjectSQLBuilder.h"
#include "matching/AutoMatchQuantity.h"
#include "matching/AutoMatchSource.h"
#include "matching/Conditions.h"
#include "matching/ObjectParams.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QImage>
#include <QMap>

#include <gtest/gtest.h>

namespace {


// Runs the body and returns the message of an EInvalidOperation it throws, or a fixed marker when
// nothing is thrown, so a test can compare the exact message text with EXPECT_EQ; an exception of
// any other type is not caught here and fails the test.
template <typename F> QString RaisedMessage(F&& body) {
    try {
        body();
    } catch (const EInvalidOperation& e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// Each unsupported pairing of data class and match source must raise EInvalidOperation with a
// message naming the refusing class and both values; some pairings are refused by the factory
// itself, others only once GetSQL builds the source condition.
TEST(MatchListSqlTest, ErrorsOfClassesAndSources) {
    const TAutoMatchCompareConditionList none;
    // Class 11 is refused inside CreateSQLBuilder itself, so no builder object is ever made and
    // GetSQL is not reached.
    EXPECT_EQ(RaisedMessage([&] { TAutoMatchObjectSQLBuilder::CreateSQLBuilder(11, 2, none); }),
              QStringLiteral("TAutoMatchObjectSQLBuilder.CreateSQLBuilder не определен для MatchDataClass=11 "
                             "MatchSource=2"));
    // For flats the factory accepts source 5, and the flat builder refuses it only when GetSQL
    // asks for its source condition.
    EXPECT_EQ(
        RaisedMessage([&] { TAutoMatchObjectSQLBuilder::CreateSQLBuilder(DC_FLAT, 5, none)->GetSQL(); }),
        QStringLiteral(
            "TAutoMatchObjectSQLBuilderFlat.GetMatchSourceCondition не определен для MatchSource=5"));
    EXPECT_EQ(
        RaisedMessage([&] { TAutoMatchObjectSQLBuilder::CreateSQLBuilder(DC_OWN_LAND, 2, none)->GetSQL(); }),
        QStringLiteral(
            "TAutoMatchObjectSQLBuilderOwnLand.GetMatchSourceCondition не определен для MatchSource=2"));
    // The demand builders list stored matches also on the live tabs, so the source decides too.
    EXPECT_EQ(
        RaisedMessage(
            [&] { TAutoMatchObjectSQLBuilder::CreateSQLBuilder(DC_GARAGE_DEMAND, 6, none)->GetSQL(); }),
        QStringLiteral(
            "TAutoMatchObjectSQLBuilderGarageDemand.GetMatchSourceCondition не определен для MatchSource=6"));

    // The kind is refused before the query is read: one on no database will do.
    fb::Database unattached;
    fb::Transaction unstarted(unattached);
    const fb::Query unused(unstarted);
    // Unlike the SQL builder's message, this one names the class as DC rather than MatchDataClass.
    EXPECT_EQ(RaisedMessage([&] { TAutoMatchObjectBuilder::CreateBuilder(unused, 11, 4); }),
              QStringLiteral("AutoMatchObjectBuilder не определен для DC=11 MatchSource=4"));
}

// The live "mine" tab of a flat statement starts with the amo columns and ends with the fixed live
// filters, followed by the tab's own agent condition bound to :DBUSER_ID; with an empty condition
// list nothing stands between "WHERE (1=1)" and those filters.
TEST(MatchListSqlTest, LiveTabFiltersThenConditions) {
    TAutoMatchCompareConditionList none;
    const QString sql = TAutoMatchObjectSQLBuilder::CreateSQLBuilder(DC_FLAT, msMine, none)->GetSQL();
    EXPECT_TRUE(
        sql.startsWith(QStringLiteral("SELECT amo.ID, [ESTATE_MATCH_DATA_CLASS] as MATCH_DATA_CLASS")));
    // The streamed statement is printed only when the suffix check fails, so the whole SQL can be
    // compared by eye.
    EXPECT_TRUE(sql.endsWith(QStringLiteral(
        "WHERE (1=1) and m.active_not=0 and (amo.result_id<>1742 or amo.result_id is null) and "
        "(ams.spam is null or ams.spam=0) and ((amo.status_id = 0 and result_id = 0) or "
        "amo.status_id is null) and (m.AGENT_ID=:DBUSER_ID)")))
        << sql.toStdString();
    // Adverts for an offer play demands: its stored matches only, the plain filters.
    TAutoMatchCompareConditionList offerSide(1);
    // With a one-element condition list, the advert builder for the agencies tab selects amo.*
    // with the spam flag and price and ends with the stage list, the result and status filters on
    // stored matches, and ADVERT_TYPE=2 for that tab.
    const QString adverts =
        TAutoMatchObjectSQLBuilder::CreateSQLBuilder(DC_OWN_FLAT, msAgencies, offerSide)->GetSQL();
    EXPECT_TRUE(adverts.startsWith(QStringLiteral("SELECT amo.*, ams.spam, m.price")));
    EXPECT_TRUE(adverts.endsWith(QStringLiteral(
        " and m.stage in (1,3,4) and amo.result_id<>1742 and (ams.spam is null or ams.spam=0) and "
        "((amo.status_id = 0) and (result_id = 0)) and (m.ADVERT_TYPE=2)")))
        << adverts.toStdString();
}

// Encodes an 8 by 6 image filled with one colour as JPEG into a byte array through a QBuffer,
// giving real image bytes for the photo blob parameter.
QByteArray SomeJpeg() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The transaction tr and the helpers estate, stored, spam, advert and run used below are not
// declared in this class, so they come through MatchCountFixture; its base part is built before
// the members here, which lets levels and refs take tr.
class MatchListTest : public ::testing::Test, public MatchCountFixture {
protected:
    // Sets the current user's filial, installs the member openness-level list and the fully loaded
    // reference list as the global instances read by the matching code, then fills sources with
    // the match source ids that tabs and counts walk.
    void SetUp() override {
        CurrentUser().FilialId = 11;
        TPublicLevelList::setInstance(&levels);
        refs.LoadAll();
        TReferenceList::setInstance(&refs);
        FillMatchSources(sources, true, true);
    }
    // Clears both global instances so that no later test reaches the members of this destroyed
    // fixture through the stored pointers.
    void TearDown() override {
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
    }

    // Loads the object's parameter list through the provider for its data class; tabs, counts and
    // load all go through here, so the repository and the quantity provider see the same
    // parameters.
    TObjectParamList paramsOf(DataClass dataClass, qint64 id) {
        TObjectParamList params;
        CreateObjectParamProvider(tr, dataClass, id)->Load(params);
        return params;
    }

    // The match object ids of each tab of the source object, in list order; empty tabs left out.
    QMap<int, QList<qint64>> tabs(DataClass dataClass, qint64 id) {
        // The parameters are loaded once and shared by every source's Load call in the loop below.
        const TObjectParamList params = paramsOf(dataClass, id);
        TAutoMatchObjectRepository repository(tr, params, id, dataClass);
        QMap<int, QList<qint64>> result;
        for (int i = 0; i < sources.count(); ++i) {
            TAutoMatchObjectList list;
            repository.Load(list, sources.GetId(i));
            // Using operator[] inside the row loop creates a key only when a row is appended, so
            // an empty tab never gets a key, matching counts, which also leaves out zero counts.
            for (int r = 0; r < list.Count(); ++r)
                result[sources.GetId(i)] << list.Items(r)->MatchObjectId();
        }
        return result;
    }

    // Refreshes a quantity list seeded with the same sources and keeps only the nonzero counts, so
    // the result can be compared directly with sizes of tabs: every tab must list exactly as many
    // rows as its count reports.
    QMap<int, int> counts(DataClass dataClass, qint64 id) {
        const TObjectParamList params = paramsOf(dataClass, id);
        TAutoMatchQuantityList list(sources);
        CreateQuantityProvider(tr, dataClass, params, id)->Refresh(list);
        QMap<int, int> result;
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i).Count != 0)
                result[list.Items(i).MatchSource] = list.Items(i).Count;
        return result;
    }

    // Turns each tab's id list into its length; for example {msMine: {301, 302}} becomes {msMine:
    // 2}.
    static QMap<int, int> sizes(const QMap<int, QList<qint64>>& tabs) {
        QMap<int, int> result;
        for (auto it = tabs.begin(); it != tabs.end(); ++it)
            result[it.key()] = int(it.value().size());
        return result;
    }

    // Inserts photo number 1 for the object with a fresh ID, the JPEG bytes and kUser as the
    // agent, then commits so the list statements that run next can see it.
    void photo(DataClass dataClass, qint64 id) {
        fb::Query q(tr,
                    QStringLiteral("INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, NPP, PHOTO_TYPE, "
                                   "PHOTO_LIST, AGENT_ID) VALUES (:PID, :DC, :ID, 1, 1, :PHOTO, :AGENT)"));
        // Pre-increment gives the first photo ID 900001 and every later call a distinct one.
        q.setParam(QStringLiteral("PID"), ++lastPhoto);
        q.setParam(QStringLiteral("DC"), int(dataClass));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("PHOTO"), SomeJpeg());
        q.setParam(QStringLiteral("AGENT"), kUser);
        q.execute();
        tr.commit();
    }

    // Both lists are built on the fixture's transaction; SetUp loads refs and installs both before
    // any list is read.
    TPublicLevelList levels{tr};
    TReferenceList refs{tr};
    TIdList sources;
    qint64 lastPhoto = 900000;
};

// A counterpart of each kind, for the source object of each estate class, taken into work; the
// agency boss sees every field, so every column of every statement is read.
TEST_F(MatchListTest, EveryStatementRunsAndReadsItsColumns) {
    CurrentUser().IsBoss = true;
    const DataClass sourceClasses[] = {DC_COMMERCE, DC_COMMERCE_DEMAND, DC_FLAT,   DC_FLAT_DEMAND,
                                       DC_HOUSE,    DC_HOUSE_DEMAND,    DC_GARAGE, DC_GARAGE_DEMAND,
                                       DC_LAND,     DC_LAND_DEMAND};
    // Each loop step takes five ids: the source and four counterparts, so id - 3 to id refer back
    // to them; for the first class the source is 7001, the estate in work 7002, the advert in work
    // 7003, the untouched estate 7004 and the untouched advert 7005.
    qint64 id = 7000;
    for (DataClass dataClass : sourceClasses) {
        SCOPED_TRACE(int(dataClass));
        const qint64 source = ++id;
        // The estate and advert classes of the counterparts come from the source's class; adverts
        // are written straight into the table that DataClassToTableName names for that class.
        const DataClass estateClass = GetEstateMatchDataClass(dataClass);
        const DataClass ownClass = GetOwnMatchDataClass(dataClass);
        estate(dataClass, source, kUser, 1, 0);
        estate(estateClass, ++id, kColleague, 1, 0);
        photo(estateClass, id);
        // The estate counterpart gets a photo and a stored match with status 1772, the value that
        // puts it on the in-work tab; the untouched ones below are stored with 0 and 0.
        stored(dataClass, source, estateClass, id, 1772, 0);
        run(QStringLiteral("INSERT INTO %1 (ID, ADVERT_TYPE, STAGE) VALUES (%2, 1, 1);")
                .arg(DataClassToTableName(ownClass))
                .arg(++id));
        stored(dataClass, source, ownClass, id, 1772, 0);
        // Untouched ones, stored as a matching run stores them: live candidates of a demand, the
        // stored rows of an offer's live tabs.
        estate(estateClass, ++id, kColleague, 1, 0);
        stored(dataClass, source, estateClass, id, 0, 0);
        run(QStringLiteral("INSERT INTO %1 (ID, ADVERT_TYPE, STAGE) VALUES (%2, 0, 1);")
                .arg(DataClassToTableName(ownClass))
                .arg(++id));
        stored(dataClass, source, ownClass, id, 0, 0);

        QMap<int, QList<qint64>> listed;
        // A statement that fails to prepare, or a column that cannot be read, throws out of Load;
        // ASSERT stops this class's step there while SCOPED_TRACE names the class.
        ASSERT_NO_THROW(listed = tabs(dataClass, source));
        // In work: the estate counterpart, then the advert.
        EXPECT_EQ(listed.value(msInWork), (QList<qint64>{id - 3, id - 2}));
        // The colleague's untouched estate lands on the my-agency tab, after the in-work pair.
        EXPECT_EQ(listed.value(msMyAgency), (QList<qint64>{id - 1}));
        // A demand's live advert tab also lists the advert of the offer of its kind before.
        EXPECT_TRUE(listed.value(msPrivate).contains(id));
        // An offer lists its stored matches alone; a demand's live tabs also list the records
        // made for the sources before.
        if (GetDataClassKind(dataClass) == 1) {
            // For this kind the tab keys are compared whole, so any extra tab holding rows from
            // another loop step fails the check.
            EXPECT_EQ(listed.keys(), (QList<int>{msInWork, msMyAgency, msPrivate}));
        }
    }
}

// Each flat and advert is placed so that it lands on exactly one tab or on none, and the per-tab
// sizes must also equal the counts of the quantity provider.
TEST_F(MatchListTest, DemandTabsListWhatTheCountsCount) {
    constexpr qint64 demand = 4000001;
    estate(DC_FLAT_DEMAND, demand, kUser, 1, 0);
    for (qint64 id : {301, 302})
        estate(DC_FLAT, id, kUser, 1, 0);
    // The archived flat 304 appears in no tab of the expected map.
    estate(DC_FLAT, 304, kUser, 1, 1); // archived
    estate(DC_FLAT, 311, kColleague, 1, 0);
    estate(DC_FLAT, 313, kColleague, 1, 0);
    spam(DC_FLAT, 313, kUser, 1); // marked from another window, never stored here: no tab
    // The flat of another agent of agency 2 lands on the multi-listing tab.
    estate(DC_FLAT, 321, kOther, 2, 0);
    estate(DC_FLAT, 331, kColleague, 1, 0);
    // A stored status of 1772 moves 331 off the live my-agency tab into the in-work tab.
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 331, 1772, 0);
    estate(DC_FLAT, 333, kUser, 1, 0);
    // Stored with result 1770, the user's own flat 333 leaves the mine tab for the not-applicable
    // tab.
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 333, 0, 1770);
    // Spam by result and by mark: both halves of the spam list deliver it, with its photo.
    estate(DC_FLAT, 334, kOther, 2, 0);
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 334, 0, 1742);
    spam(DC_FLAT, 334, kUser, 1);
    photo(DC_FLAT, 334);
    estate(DC_FLAT, 335, kColleague, 1, 0);
    spam(DC_FLAT, 335, kUser, 1);
    stored(DC_FLAT_DEMAND, demand, DC_FLAT, 335, 0, 0);
    // Adverts 501, 503, 504 and 505 are told apart only by the two extra arguments of advert: 501
    // lands on private, 504 on agencies, 503 in work through its stored match, and 505 on no tab.
    advert(501, 0, 1);
    advert(503, 1, 1);
    stored(DC_FLAT_DEMAND, demand, DC_OWN_FLAT, 503, 1737, 1741);
    advert(504, 2, 4);
    advert(505, 0, 2); // no longer on offer

    // A tab missing from this map must come back empty; for example 304, 313 and 505 appear
    // nowhere.
    const QMap<int, QList<qint64>> expected{
        {msInWork, {331, 503}}, {msMine, {301, 302}}, {msMyAgency, {311}},  {msMultilisting, {321}},
        {msPrivate, {501}},     {msAgencies, {504}},  {msSpam, {334, 335}}, {msNotApplicable, {333}},
    };
    QMap<int, QList<qint64>> listed = tabs(DC_FLAT_DEMAND, demand);
    // A tab whose ids all lie below or all above 500 holds one class and is sorted; a tab mixing
    // flats and adverts, like in-work {331, 503}, keeps its returned order, so there the flats
    // must be listed before the adverts.
    for (QList<qint64>& ids : listed)
        if (ids.size() > 1 && (ids.first() > 500) == (ids.last() > 500))
            std::sort(ids.begin(), ids.end()); // one class: the order is the database's
    EXPECT_EQ(listed, expected);
    // The same database must give the same numbers to the tab lists and to the counts.
    EXPECT_EQ(sizes(listed), counts(DC_FLAT_DEMAND, demand));
}

// An offer's tabs hold only demands and adverts stored against it: 605 and 509 exist but have no
// stored pair and appear nowhere, while each stored demand goes to the tab of its owner, to spam,
// or to not-applicable.
TEST_F(MatchListTest, OfferTabsListOnlyItsStoredDemands) {
    constexpr qint64 offer = 301;
    estate(DC_FLAT, offer, kUser, 1, 0);
    estate(DC_FLAT_DEMAND, 601, kUser, 1, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 601, 0, 0);
    estate(DC_FLAT_DEMAND, 602, kColleague, 1, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 602, 0, 0);
    estate(DC_FLAT_DEMAND, 603, kOther, 2, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 603, 0, 0);
    estate(DC_FLAT_DEMAND, 605, kColleague, 1, 0); // live, never stored
    estate(DC_FLAT_DEMAND, 606, kOther, 2, 0);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 606, 0, 1770);
    estate(DC_FLAT_DEMAND, 609, kColleague, 1, 0);
    // The user's spam mark alone sends 609 to the spam tab although its stored status and result
    // are 0.
    spam(DC_FLAT_DEMAND, 609, kUser, 1);
    stored(DC_FLAT, offer, DC_FLAT_DEMAND, 609, 0, 0);
    advert(507, 1, 1);
    // The stored advert 507 lands on the intermediaries tab.
    stored(DC_FLAT, offer, DC_OWN_FLAT, 507, 0, 0);
    advert(509, 2, 1); // live, never stored

    const QMap<int, QList<qint64>> expected{
        {msMine, {601}},           {msMyAgency, {602}}, {msMultilisting, {603}},
        {msIntermediaries, {507}}, {msSpam, {609}},     {msNotApplicable, {606}},
    };
    const QMap<int, QList<qint64>> listed = tabs(DC_FLAT, offer);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(sizes(listed), counts(DC_FLAT, offer));
}

// The rows of the flats on the demand's live tabs, by match object id.
class MatchListRowsTest : public MatchListTest {
protected:
    // Keeps the parameters and the loaded list in members, so the returned pointers into the list
    // stay usable after the call and a later Save uses the same parameters; rows are keyed by
    // match object id.
    std::map<qint64, TAutoMatchObject*> load(int source) {
        params = paramsOf(DC_FLAT_DEMAND, kDemand);
        TAutoMatchObjectRepository repository(tr, params, kDemand, DC_FLAT_DEMAND);
        repository.Load(list, source);
        std::map<qint64, TAutoMatchObject*> rows;
        for (int i = 0; i < list.Count(); ++i)
            rows[list.Items(i)->MatchObjectId()] = list.Items(i);
        return rows;
    }

    // Inserts an active three-room flat priced 5000000 on the street 'Лесная', with the given
    // agent, agency and the two openness-level ids, so a test can see which of room count, price
    // and street stay visible.
    void flat(qint64 id, int agent, int agency, qint64 agentLevel, qint64 mlsLevel) {
        run(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID, AGENCY_ID, ACTIVE_NOT, ROOM_COUNT, PRICE_FULL, "
                           "PRICE_FULL_RUR, PUBLIC_LEVEL_AGENT_ID, PUBLIC_LEVEL_MLS_ID, STREET_NAME) VALUES "
                           "(%1, %2, %3, 0, 3, 5000000, 5000000, %4, %5, 'Лесная');")
                .arg(id)
                .arg(agent)
                .arg(agency)
                .arg(agentLevel)
                .arg(mlsLevel));
    }

    static constexpr qint64 kDemand = 4000010;
    TObjectParamList params;
    TAutoMatchObjectList list;
};

// A live candidate with no stored match comes back as a fresh row: id, status and result 0, empty
// note, flat class, and a registration time taken at load.
TEST_F(MatchListRowsTest, CandidateWithoutStoredMatch) {
    estate(DC_FLAT_DEMAND, kDemand, kUser, 1, 0);
    flat(301, kUser, 1, 0, 0);
    // The registration time must fall between one second before the load and the moment right
    // after it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto rows = load(msMine);
    ASSERT_EQ(rows.size(), 1u);
    const TAutoMatchObject& row = *rows.at(301);
    EXPECT_EQ(row.Id(), 0);
    EXPECT_EQ(row.StatusId(), 0);
    EXPECT_EQ(row.ResultId(), 0);
    EXPECT_EQ(row.Note(), QString());
    EXPECT_EQ(row.MatchDataClass(), DC_FLAT);
    EXPECT_GE(row.RegTime(), before);
    EXPECT_LE(row.RegTime(), QDateTime::currentDateTime());
    // The user's own flat shows whole.
    EXPECT_EQ(row.GetRoomCount(), 3);
    EXPECT_EQ(row.GetPriceValue(), 5000000);
}

// Level 50 lists room count and street, so the colleague's flat on the my-agency tab shows those
// and hides the price as 0 and empty text; the flat of agency 2, whose multi-listing level names
// no level, hides room count, price and street but still shows its edit date and agency.
TEST_F(MatchListRowsTest, FieldsHideAsTheLevelsSay) {
    // Add appends to the member list installed as the global instance in SetUp, so the repository
    // sees the new level.
    TPublicLevel* agentLevel = levels.Add();
    agentLevel->ID = 50;
    agentLevel->Fields = QStringLiteral("|ROOM_COUNT|STREET_NAME|");
    estate(DC_FLAT_DEMAND, kDemand, kUser, 1, 0);
    flat(311, kColleague, 1, 50, 50);
    flat(321, kOther, 2, 50, 999); // the multi-listing level names no level
    // The edit date is set so a test can check that the object date still shows when the other
    // fields are hidden.
    run(QStringLiteral("UPDATE FLAT SET EDIT_DT = '2026-03-04 10:00:00' WHERE ID = 321;"));

    auto rows = load(msMyAgency);
    ASSERT_EQ(rows.count(311), 1u);
    EXPECT_EQ(rows.at(311)->GetRoomCount(), 3);
    EXPECT_EQ(rows.at(311)->GetPriceValue(), 0);
    EXPECT_EQ(rows.at(311)->GetPriceText(), QString());
    EXPECT_TRUE(rows.at(311)->GetAddress().contains(QStringLiteral("Лесная")));

    rows = load(msMultilisting);
    ASSERT_EQ(rows.count(321), 1u);
    const TAutoMatchObject& other = *rows.at(321);
    EXPECT_EQ(other.GetRoomCount(), 0);
    EXPECT_EQ(other.GetPriceValue(), 0);
    EXPECT_FALSE(other.GetAddress().contains(QStringLiteral("Лесная")));
    EXPECT_EQ(other.GetObjectDate(), QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    EXPECT_EQ(other.ObjectAgencyId(), 2);
}

// The advert row gives the same description, room text, price text and phones to kUser and to
// kOther of agency 2, so no openness level hides advert fields.
TEST_F(MatchListRowsTest, AdvertRowIsTheSameForEveryUser) {
    estate(DC_FLAT_DEMAND, kDemand, kUser, 1, 0);
    run(QStringLiteral("INSERT INTO OWN_FLAT (ID, ADVERT_TYPE, STAGE, ROOM_COUNT, PRICE, ANNOUNCE, PHONES) "
                       "VALUES (501, 0, 1, 2, 3100000, 'Продам', '9001234567');"));
    // Loads the private tab afresh on each call, so the second call reads the row under the
    // changed current user.
    const auto texts = [&] {
        const auto rows = load(msPrivate);
        EXPECT_EQ(rows.size(), 1u);
        const TAutoMatchObject& r = *rows.begin()->second;
        return QStringList{r.GetDescription(), r.GetRoomCountText(), r.GetPriceText(), r.GetPhones()};
    };
    const QStringList mine = texts();
    EXPECT_EQ(mine.at(0), QStringLiteral("Продам"));
    EXPECT_EQ(mine.at(1), QStringLiteral("2"));
    CurrentUser().Id = kOther;
    CurrentUser().AgencyId = 2;
    EXPECT_EQ(texts(), mine);
}

// What the database holds of the stored match of a counterpart, and the user's mark.
struct StoredMatch {
    qint64 id = 0;
    int agency = 0, filial = 0, agent = 0, editAgent = 0, status = 0, result = 0, points = -1, changeType = 0;
    QString note;
    bool regSet = false, editSet = false;
    QString spam; // "" without a mark row
};

class MatchListSaveTest : public MatchListRowsTest {
protected:
    // Reads the single stored pair of kDemand with the flat matchId, and the user's spam mark
    // through a subquery; when no row exists the result keeps its defaults, with id 0.
    StoredMatch storedMatch(qint64 matchId) {
        StoredMatch s;
        fb::Query q(
            tr,
            QStringLiteral("SELECT amo.ID, amo.AGENCY_ID, amo.FILIAL_ID, amo.AGENT_ID, amo.EDIT_AGENT_ID, "
                           "amo.STATUS_ID, amo.RESULT_ID, amo.MATCH_POINTS, amo.LOCAL_CHANGE_TYPE, amo.NOTE, "
                           "amo.REG_DT, amo.EDIT_DT, (SELECT ams.SPAM FROM AUTO_MATCH_SPAM ams WHERE "
                           "ams.DATA_CLASS=3 AND ams.OBJECT_ID=amo.MATCH_OBJECT_ID AND ams.AGENT_ID=:U) SPAM "
                           "FROM AUTO_MATCH_OBJECT amo WHERE amo.DATA_CLASS=4 AND amo.OBJECT_ID=:D AND "
                           "amo.MATCH_DATA_CLASS=3 AND amo.MATCH_OBJECT_ID=:M"));
        q.setParam(QStringLiteral("U"), kUser);
        q.setParam(QStringLiteral("D"), kDemand);
        q.setParam(QStringLiteral("M"), matchId);
        q.open();
        if (q.next()) {
            s = {q.field(0).asInt64(),
                 q.field(1).asInt(),
                 q.field(2).asInt(),
                 q.field(3).asInt(),
                 q.field(4).asInt(),
                 q.field(5).asInt(),
                 q.field(6).asInt(),
                 q.field(7).asInt(),
                 q.field(8).asInt(),
                 q.field(9).asString(),
                 !q.field(10).isNull(),
                 !q.field(11).isNull(),
                 q.field(12).isNull() ? QString() : q.field(12).asString()};
            // A second row for the same pair fails the test, since each pair must be stored only
            // once.
            EXPECT_FALSE(q.next()) << "one stored match per pair";
        }
        q.close();
        tr.commit();
        return s;
    }

    // Builds a repository on the params member that load filled and writes the row through it.
    void save(TAutoMatchObject& row) {
        TAutoMatchObjectRepository(tr, params, kDemand, DC_FLAT_DEMAND).Save(row);
    }
};

// Taking a live candidate into work inserts a stored match with the user's agency, filial 11 from
// SetUp, the user as agent and editor, status 1772, points 0 and change type 1, with both times
// set and no spam mark, and moves the row to the in-work tab; the next save updates that same row.
TEST_F(MatchListSaveTest, TakingIntoWorkInsertsThenUpdates) {
    estate(DC_FLAT_DEMAND, kDemand, kUser, 1, 0);
    flat(311, kColleague, 1, 0, 0);
    flat(312, kColleague, 1, 0, 0);
    auto rows = load(msMyAgency);
    ASSERT_EQ(rows.size(), 2u);
    TAutoMatchObject& row = *rows.at(311);
    row.SetStatus(1772);
    save(row);
    // After the insert, the row carries the id of the new database record.
    const qint64 id = row.Id();
    StoredMatch s = storedMatch(311);
    ASSERT_NE(s.id, 0);
    EXPECT_EQ(id, s.id) << "the row takes the returned id";
    EXPECT_EQ((std::vector<int>{s.agency, s.filial, s.agent, s.editAgent, s.status, s.result, s.points,
                                s.changeType}),
              (std::vector<int>{1, 11, kUser, kUser, 1772, 0, 0, 1}));
    EXPECT_TRUE(s.regSet && s.editSet);
    EXPECT_EQ(s.spam, QString()) << "no mark written";

    // The row left the live tab for "В работе".
    EXPECT_EQ(load(msMyAgency).count(311), 0u);
    rows = load(msInWork);
    ASSERT_EQ(rows.count(311), 1u);
    TAutoMatchObject& stored = *rows.at(311);
    stored.SetNote(QStringLiteral("позвонить"));
    save(stored);
    s = storedMatch(311);
    EXPECT_EQ(s.id, id);
    EXPECT_EQ(s.status, 1772);
    EXPECT_EQ(s.note, QStringLiteral("позвонить"));
    // The second save updates the existing row, so the change type goes from 1 to 2 while id and
    // status stay the same.
    EXPECT_EQ(s.changeType, 2);
}

// Setting result 1742 on a live multi-listing candidate inserts the stored match and writes a spam
// mark of 1, so the row shows on the spam tab; setting result 0 again turns the mark to 0 instead
// of removing it, and the candidate returns to its live tab.
TEST_F(MatchListSaveTest, SpamInsertsTheMatchThenTheMarkAndTakingItBackKeepsTheMark) {
    estate(DC_FLAT_DEMAND, kDemand, kUser, 1, 0);
    flat(321, kOther, 2, 0, 0);
    auto rows = load(msMultilisting);
    ASSERT_EQ(rows.count(321), 1u);
    TAutoMatchObject& row = *rows.at(321);
    row.SetResult(1742);
    save(row);
    StoredMatch s = storedMatch(321);
    EXPECT_EQ(s.result, 1742);
    EXPECT_EQ(s.changeType, 1);
    EXPECT_EQ(s.spam, QStringLiteral("1"));
    EXPECT_EQ(load(msSpam).count(321), 1u);

    rows = load(msSpam);
    rows.at(321)->SetResult(0);
    save(*rows.at(321));
    s = storedMatch(321);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.spam, QStringLiteral("0")) << "the mark's row stays";
    EXPECT_EQ(load(msMultilisting).count(321), 1u) << "live again";
}

} // namespace
