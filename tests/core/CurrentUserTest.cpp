/*
 * Tests how the data module loads the current user and agency from the database, and the access
 * checks and login binding queries built on those values, against a temporary database. SetUp
 * sends the error log to a temporary folder, zeroes the installation agency, sets a high database
 * version and resets CurrentUser; TearDown restores the settings and clears CurrentUser and
 * UserSettings, so no global state passes between tests. Rows are added with the logintest helpers
 * through the update transaction and committed before anything is loaded.
 */
#include "LoginFixture.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"

#include "firebird/DataSet.h"
#include "firebird/Query.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using logintest::insertAgency;
using logintest::insertUser;
using logintest::UserRow;

class CurrentUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        savedSettings = ProgramSettings();
        ProgramSettings().AgencyId = 0;
        // 30000 is above every version the first test tries, so by default every newer column is
        // read.
        ProgramSettings().DbVersion = 30000;
        CurrentUser() = TCurrentUser();
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
    }
    void TearDown() override {
        ProgramSettings() = savedSettings;
        CurrentUser() = TCurrentUser();
        UserSettings() = TUserSettings();
        SetErrorLogFolder(QString());
    }
    fb::Transaction& tr() { return dm.DBUpdateTransaction; }
    void commit() { dm.DBUpdateTransaction.commit(); }
    // True once anything is logged, since SetUp points the log into an empty folder.
    bool logged() const { return QFile::exists(ErrorLogFileName()); }

    QTemporaryDir logDir;
    TProgramSettings savedSettings;
    dvtest::TempDatabase tdb;
    // Declared after tdb, so the data module is destroyed before the database it opened.
    TDM dm;
};

TEST_F(CurrentUserTest, NewerColumnsAreReadFromTheirDatabaseVersionOn) {
    insertAgency(tr(), 1, {}, 0, 0, /*filialDivided*/ true);
    UserRow u;
    u.id = 5;
    u.login = QStringLiteral("IVANOV");
    u.agent = true;
    u.allowOwn = true;
    u.pbx = QStringLiteral("101");
    insertUser(tr(), u);
    commit();

    // AllowOwn is read from version 10201, the filial division from 10600 and the PBX abonent from
    // 21300; below each version the field keeps its empty default.
    struct Case {
        int dbVer;
        bool allowOwn, filialDivided;
        QString pbx;
    } cases[] = {
        {10200, false, false, {}}, {10201, true, false, {}}, {10599, true, false, {}},
        {10600, true, true, {}},   {21299, true, true, {}},  {21300, true, true, QStringLiteral("101")},
    };
    for (const Case& c : cases) {
        ProgramSettings().DbVersion = c.dbVer;
        CurrentUser() = TCurrentUser();
        ASSERT_TRUE(dm.LoadCurrentUser(5)) << c.dbVer;
        EXPECT_EQ(CurrentUser().AllowOwn, c.allowOwn) << c.dbVer;
        EXPECT_EQ(CurrentUser().IsFilialDivided, c.filialDivided) << c.dbVer;
        EXPECT_EQ(CurrentUser().PbxAbonent, c.pbx) << c.dbVer;
    }
    // An old database without the newer columns still loads its users.
    tdb.db().executeImmediate(QStringLiteral("ALTER TABLE DBUSER DROP PBX_ABONENT"));
    ProgramSettings().DbVersion = 21299;
    EXPECT_TRUE(dm.LoadCurrentUser(5));
    EXPECT_EQ(CurrentUser().Num, 105);
    EXPECT_EQ(CurrentUser().Name, QStringLiteral("Пользователь IVANOV"));
}

TEST_F(CurrentUserTest, LocalAccessBelongsToTheWorkingRolesOnly) {
    insertAgency(tr(), 1);
    // Local access goes only with a working role: boss, filial boss or agent; an administrator
    // alone gets none, even with localAccess set.
    struct Case {
        const char* name;
        bool admin, boss, filialBoss, agent;
        bool expected;
    } cases[] = {
        {"administrator only", true, false, false, false, false},
        {"boss", false, true, false, false, true},
        {"filial boss", false, false, true, false, true},
        {"agent", false, false, false, true, true},
        {"administrator and agent", true, false, false, true, true},
    };
    int id = 10;
    for (const Case& c : cases) {
        UserRow u;
        u.id = ++id;
        u.login = QStringLiteral("U%1").arg(id);
        u.admin = c.admin;
        u.boss = c.boss;
        u.filialBoss = c.filialBoss;
        u.agent = c.agent;
        u.localAccess = true;
        insertUser(tr(), u);
    }
    commit();
    // Restarts at 10 so the ids 11 to 15 match the cases in order.
    id = 10;
    for (const Case& c : cases) {
        ASSERT_TRUE(dm.LoadCurrentUser(++id));
        EXPECT_EQ(CurrentUser().LocalAccess, c.expected) << c.name;
        EXPECT_EQ(CurrentUser().IsAdmin, c.admin) << c.name;
    }
}

TEST_F(CurrentUserTest, InstallationAgencyWinsOverTheUsersAndFailuresKeepTheValues) {
    insertAgency(tr(), 3);
    UserRow u;
    u.id = 5;
    u.login = QStringLiteral("IVANOV");
    u.agency = 3;
    u.filial = 8;
    insertUser(tr(), u);
    commit();

    ASSERT_TRUE(dm.LoadCurrentUser(5));
    EXPECT_EQ(CurrentUser().AgencyId, 3);
    EXPECT_EQ(CurrentUser().FilialId, 8);

    // A non-zero installation agency replaces the user's own agency 3.
    ProgramSettings().AgencyId = 7;
    ASSERT_TRUE(dm.LoadCurrentUser(5));
    EXPECT_EQ(CurrentUser().AgencyId, 7);

    // A user that is not there fails the load, is logged, and the previous user's values stay.
    EXPECT_FALSE(dm.LoadCurrentUser(99));
    EXPECT_EQ(CurrentUser().Num, 105);
    EXPECT_TRUE(logged());
}

TEST_F(CurrentUserTest, AgencyActivityCodesRegionAndCity) {
    // Codes are separated by "|": here mls, own and pbx set both services, and the region and city
    // come from the agency row.
    insertAgency(tr(), 1, QStringLiteral("mls|own|pbx"), 50, 77);
    insertAgency(tr(), 2, QStringLiteral("mls|pbx"));
    insertAgency(tr(), 3, QStringLiteral("mls||own")); // codes end at the first empty one
    insertAgency(tr(), 4, QStringLiteral("own") + QStringLiteral("|x").repeated(30));
    insertAgency(tr(), 5, QStringLiteral("mls| own"));                            // parts are trimmed
    insertAgency(tr(), 6, QStringLiteral("x|").repeated(29) + QStringLiteral("own|")); // a trailing "|" adds no code
    commit();

    CurrentUser().AgencyId = 1;
    ASSERT_TRUE(dm.LoadAgency());
    EXPECT_TRUE(CurrentUser().OwnAdvertService);
    EXPECT_TRUE(CurrentUser().WebPublishService);
    EXPECT_EQ(CurrentUser().AgencyRegionId, 50);
    EXPECT_EQ(CurrentUser().AgencyCityId, 77);

    // Agency 6 has 29 x codes plus own, 30 in all, and loads, while agency 4's 31 codes fail.
    for (int agency : {5, 6}) {
        CurrentUser().AgencyId = agency;
        ASSERT_TRUE(dm.LoadAgency()) << agency;
        EXPECT_TRUE(CurrentUser().OwnAdvertService) << agency;
    }

    for (int agency : {2, 3}) {
        CurrentUser().AgencyId = agency;
        ASSERT_TRUE(dm.LoadAgency());
        EXPECT_FALSE(CurrentUser().OwnAdvertService) << agency;
    }

    // Set beforehand to show that the failed load clears it.
    CurrentUser().OwnAdvertService = true;
    CurrentUser().AgencyId = 4; // 31 codes
    EXPECT_FALSE(dm.LoadAgency());
    EXPECT_FALSE(CurrentUser().OwnAdvertService);
    EXPECT_TRUE(logged());
}

// The user is in agency 1, filial 4. A record of the same agency gives full access when its
// '|'-separated list holds the user's whole id, or the user is its agent, a boss, or the boss of
// its filial; a record of another agency gives none, even to a listed boss who is its agent.
TEST_F(CurrentUserTest, FullAccessToARecord) {
    TCurrentUser& u = CurrentUser();
    u.AgencyId = 1;
    u.FilialId = 4;
    struct Case {
        const char* name;
        int userId;
        bool boss, filialBoss;
        int agency, filial;
        const char* access;
        int agent;
        bool expected;
    } cases[] = {
        {"listed agents, user not among them", 2, false, false, 1, 0, "5|12", 7, false},
        {"listed agents, user among them", 12, false, false, 1, 0, "5|12", 7, true},
        {"prefix of a listed id does not count", 1, false, false, 1, 0, "5|12", 7, false},
        {"empty list", 12, false, false, 1, 0, "", 7, false},
        {"own record", 7, false, false, 1, 0, "", 7, true},
        {"boss", 2, true, false, 1, 0, "", 7, true},
        {"filial boss of the record's filial", 2, false, true, 1, 4, "", 7, true},
        {"filial boss of another filial", 2, false, true, 1, 5, "", 7, false},
        {"another agency, boss", 2, true, false, 9, 4, "2", 2, false},
    };
    for (const Case& c : cases) {
        u.Id = c.userId;
        u.IsBoss = c.boss;
        u.IsFilialBoss = c.filialBoss;
        EXPECT_EQ(dm.HasFullAccess(c.agency, c.filial, QString::fromLatin1(c.access), c.agent), c.expected)
            << c.name;
    }
}

TEST_F(CurrentUserTest, DataSetAccessMarkerAndCityTag) {
    CurrentUser().Id = 12;
    CurrentUser().AgencyId = 1;
    UserSettings().CityId = 300;

    // Row 0 is agency 1 with user 12 in the list and region 20; row 1 is agency 2 with no region
    // or city. A passing check writes ALL into the description, and a failing one leaves it as it
    // was.
    fb::DataSet ds(dm.DBTransaction,
                   QStringLiteral("SELECT 7 AGENT_ID, '5|12' ACCESS_AGENT_IDS, 0 FILIAL_ID, AGENCY_ID, "
                                  "REGION_ID, CITY_ID FROM (SELECT 1 AGENCY_ID, 20 REGION_ID, 0 CITY_ID "
                                  "FROM RDB$DATABASE UNION ALL SELECT 2, 0, 0 FROM RDB$DATABASE)"));
    ds.open();
    ds.setDescription(QStringLiteral("3"));
    ds.setRecNo(1); // another agency's record
    EXPECT_FALSE(dm.CheckDataSetFullAccess(ds));
    EXPECT_EQ(ds.description(), QStringLiteral("3"));
    EXPECT_EQ(dm.SetDataSetCityTag(ds), 300); // no city or region: the user's default city
    ds.setRecNo(0);
    EXPECT_TRUE(dm.CheckDataSetFullAccess(ds));
    EXPECT_EQ(ds.description(), QStringLiteral("ALL"));
    // With a region and no city the region becomes the tag; GetCityTag prefers the city, giving 31
    // over 20.
    EXPECT_EQ(dm.SetDataSetCityTag(ds), 20);
    EXPECT_EQ(ds.tag(), 20);

    fb::DataSet noPlace(dm.DBTransaction, QStringLiteral("SELECT 1 ID FROM RDB$DATABASE"));
    noPlace.open();
    EXPECT_EQ(dm.SetDataSetCityTag(noPlace), 300);
    EXPECT_EQ(dm.GetCityTag(20, 31), 31);

    // User 12 is the query's agent, so it has full access too.
    fb::Query q(dm.DBTransaction, QStringLiteral("SELECT 12 AGENT_ID, '' ACCESS_AGENT_IDS, 0 FILIAL_ID, "
                                                 "1 AGENCY_ID FROM RDB$DATABASE"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(dm.CheckQueryFullAccess(q));
    EXPECT_EQ(q.description(), QStringLiteral("ALL"));
}

TEST_F(CurrentUserTest, OwnAdminRecord) {
    CurrentUser().Id = 5;
    CurrentUser().AgencyId = 1;
    CurrentUser().IsAdmin = true;
    EXPECT_TRUE(IsOwnAdminRecord(1, 5));
    EXPECT_FALSE(IsOwnAdminRecord(2, 5));
    EXPECT_FALSE(IsOwnAdminRecord(1, 6));
    CurrentUser().IsAdmin = false;
    EXPECT_FALSE(IsOwnAdminRecord(1, 5));
}

TEST_F(CurrentUserTest, BindingQuestionsOfTheLogin) {
    insertAgency(tr(), 1);
    insertAgency(tr(), 2);
    auto user = [&](int id, int agency, bool local, int skey) {
        UserRow u;
        u.id = id;
        u.login = QStringLiteral("U%1").arg(id);
        u.agency = agency;
        u.localAccess = local;
        u.skey = skey;
        insertUser(tr(), u);
    };
    // Users 3 and 6 have local access in agency 1, user 4 has none, and user 7 belongs to agency
    // 2.
    user(3, 1, true, 1);
    user(4, 1, false, 0);
    user(6, 1, true, 1);
    user(7, 2, true, 1);
    commit();

    ProgramSettings().AgencyId = 1;
    // The ids come '|'-joined in no fixed order, so they are compared as a set.
    const QStringList ids = dm.GetLocalAccessUserIds().split(u'|');
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()),
              (QSet<QString>{QStringLiteral("3"), QStringLiteral("6")}));
    // Users 3, 4 and 6 belong to agency 1; an unknown user has no key set.
    EXPECT_EQ(dm.GetAgencyUserCount(), 3);
    EXPECT_TRUE(dm.IsUserKeySet(3));
    EXPECT_FALSE(dm.IsUserKeySet(4));
    EXPECT_FALSE(dm.IsUserKeySet(99));

    // The serial volume key stays pending until CONFIG holds True for SKEY SERIAL_VOLUME.
    EXPECT_TRUE(dm.SerialVolumeKeyPending());
    dm.SetConfig(QStringLiteral("SKEY"), QStringLiteral("SERIAL_VOLUME"), QStringLiteral("True"));
    EXPECT_FALSE(dm.SerialVolumeKeyPending());

    // A failed query counts as bound, so that nobody is bound by mistake.
    tdb.db().executeImmediate(QStringLiteral("ALTER TABLE DBUSER DROP SKEY"));
    EXPECT_TRUE(dm.IsUserKeySet(4));
    EXPECT_TRUE(logged());
}

} // namespace
