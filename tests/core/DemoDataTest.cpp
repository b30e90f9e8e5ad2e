/*
 * Runs checks against a temporary copy of the demo database. Each test opens it through its own
 * TDM with a fresh current user and logging sent to a temporary folder. The tests cover offline
 * logins of the demo users, reference books that must be filled, and entry ids whose names and
 * values the program relies on. They also cover the agency's choice lists, the list catalogue's
 * columns, and the public levels of records. Program settings, the current user and the global
 * reference list are restored after each test.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/ReferenceStrings.h"
#include "core/ui/LoginDialog.h"
#include "firebird/Query.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The demo database as newcomers, `make run` and the GUI tests see it.
class DemoDataTest : public ::testing::Test {
protected:
    // The current user is global, so it is reset here; an open that fails stops the test before
    // any query runs.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser() = TCurrentUser();
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
    }
    // Clears the global list that ChoiceListsOfTheDemoAgency installs, whose TReferenceList lives
    // only inside that test's body.
    void TearDown() override {
        TReferenceList::setInstance(nullptr);
        ProgramSettings() = savedSettings;
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    QTemporaryDir logDir;
    // Initialised when the fixture is constructed, before SetUp and LoadConfig, so it captures the
    // settings as they were before the test.
    TProgramSettings savedSettings = ProgramSettings();
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    // Declared last so it is destroyed first, before the temporary database it is connected to.
    TDM dm;
};

TEST_F(DemoDataTest, UsersOfTheReadmeLogInOffline) {
    // LoadConfig reads the agency from the demo data into ProgramSettings, which TearDown
    // restores.
    ASSERT_TRUE(dm.LoadConfig());
    EXPECT_EQ(ProgramSettings().AgencyId, 1);
    struct Case {
        const char* login;
        const char* password;
        int code;
    };
    // ADMIN with agent1 finds the admin user and fails only on the password.
    const Case cases[] = {
        {"admin", "admin", TLoginCheck::LoginOk},
        {"IVANOV", "agent1", TLoginCheck::LoginOk},
        {"petrova", "agent2", TLoginCheck::LoginOk},
        {"ADMIN", "agent1", TLoginCheck::LoginWrongPassword},
        {"KUZNETSOV", "", TLoginCheck::LoginUnknown}, // a user of the other agency
        // Characters the database's code page lacks find no user, not a failed query.
        {"admin😀", "admin", TLoginCheck::LoginUnknown},
        {"Straße∑", "x", TLoginCheck::LoginUnknown},
    };
    for (const Case& c : cases) {
        // Resets the user before each case so a login that succeeded earlier cannot affect the
        // next one.
        CurrentUser() = TCurrentUser();
        TLoginCheck check(dm);
        check.SetCredentials(QString::fromUtf8(c.login), QString::fromUtf8(c.password));
        int userId = 0;
        EXPECT_EQ(check.CheckLocalLogin(userId), c.code) << c.login;
    }
    // Repeated outside the loop to read what a successful check fills in: the user id, the admin
    // flag and the agency.
    TLoginCheck check(dm);
    check.SetCredentials(QStringLiteral("admin"), QStringLiteral("admin"));
    int userId = 0;
    ASSERT_EQ(check.CheckLocalLogin(userId), TLoginCheck::LoginOk);
    EXPECT_EQ(userId, 101);
    EXPECT_TRUE(CurrentUser().IsAdmin);
    EXPECT_EQ(CurrentUser().AgencyId, 1);
}

TEST_F(DemoDataTest, EveryFilledKindHasEntriesAndTheFixedIdsMeanWhatTheProgramExpects) {
    CurrentUser().AgencyId = 1;
    // The list reads through the update transaction; LoadPartnerSites runs after LoadAll, for city
    // 5401 only.
    TReferenceList list(dm.DBUpdateTransaction);
    list.LoadAll();
    ASSERT_FALSE(list.Error());
    list.LoadPartnerSites(5401);
    EXPECT_FALSE(list.Error());

    const int city = 5401;
    // Each generic fill's kind must have a non-empty book for the city.
    for (const auto& g : TReferenceStrings::GenericFills()) {
        const TReference* book = list.GetReference(city, g.kind);
        EXPECT_TRUE(book && book->Count() > 0) << g.kind;
    }
    for (int kind : {1, 33, 36, 104, 114, 124, 125, RefKind::Subregions, RefKind::Cities, RefKind::Localities,
                     RefKind::Location}) {
        const TReference* book = list.GetReference(city, kind);
        EXPECT_TRUE(book && book->Count() > 0) << kind;
    }
    // These books are found under key 0 rather than under the city, so FindReference is used.
    for (int kind : {RefKind::Regions, RefKind::Currencies, RefKind::PublicLevels, RefKind::Agencies,
                     RefKind::Filials, RefKind::Users}) {
        const TReference* book = list.FindReference(0, kind);
        EXPECT_TRUE(book && book->Count() > 0) << kind;
    }

    struct Fixed {
        int kind;
        qint64 id;
        const char* name;
    };
    // Pairs of kind and id that the program uses directly, with the name each must have in the
    // demo data.
    const Fixed fixed[] = {
        {31, 1172, "руб."},          {34, 1180, "руб."},
        {32, 1175, "в месяц"},       {44, 1265, "в месяц"},
        {44, 1267, "в сутки"},       {33, 1177, "Квадратный метр"},
        {33, 1178, "Сотка"},         {1, 1008, "Имущественный комплекс"},
        {1, 1009, "Земельный участок"}, {123, 1744, "Сдан до"},
        {123, 1713, "Забронирован"}, {123, 1714, "В задатке"},
        {37, 1194, "Нужно"},         {35, 1183, "Аукцион"},
        {27, 1153, "Эксклюзивный на срок"}, {71, 1403, "Аренда"},
        {40, 1245, "Не первый"},     {93, 1459, "По договору"},
        {124, 1772, "В работе"},     {125, 1742, "Спам"},
        {114, 1663, "Мультилистинг"}, {23, 1134, "Есть возможность организовать"},
    };
    for (const Fixed& f : fixed)
        EXPECT_EQ(list.GetValueText(city, f.kind, f.id, rfNAME), QString::fromUtf8(f.name)) << f.id;
    // The price and rent currency entries are the rates' ids.
    for (qint64 id : {1172, 1173, 1174, 1180, 1181, 1182})
        EXPECT_GT(list.GetValueFloat(0, RefKind::Currencies, id, rfVAL), 0.5) << id;
    // Entry 1178 of kind 33 is named "Сотка" in the table above, and its value is 100.
    EXPECT_DOUBLE_EQ(list.GetValueFloat(0, 33, 1178, rfVAL), 100.0);
    // EXTRA_1 holds a list of ids with a pipe before and after each one.
    EXPECT_EQ(list.GetValueText(city, 114, 1661, rfEXTRA_1), QStringLiteral("|3|5|"));

    // City 5402 hangs under region 54 through its PARENT_ID.
    EXPECT_EQ(list.GetValueInt(0, RefKind::Cities, 5402, rfPARENT_ID), 54);
    EXPECT_TRUE(list.HasCityReferences(5401));
    const TReference* streets = list.GetReference(city, RefKind::Streets);
    ASSERT_NE(streets, nullptr);
    // The street book keeps its own order rather than id order: 540138 comes before 540137.
    EXPECT_LT(streets->IndexOfId(540138), streets->IndexOfId(540137)) << "the highway before the street";
}

TEST_F(DemoDataTest, ChoiceListsOfTheDemoAgency) {
    CurrentUser().AgencyId = 1;
    CurrentUser().AgencyRegionId = 54;
    CurrentUser().AgencyCityId = 5401;
    TReferenceList list(dm.DBUpdateTransaction);
    list.LoadAll();
    ASSERT_FALSE(list.Error());
    // The static TReferenceStrings fills and GetObjectNumberText read this global instance.
    TReferenceList::setInstance(&list);
    // Object numbers name the user by his NUM from the users book.
    EXPECT_EQ(dm.GetObjectNumberText(1030000042), QStringLiteral("42-3"));

    TStringListTarget strings;
    TIdList ids;
    // The first id is 0, followed by the users 102, 103 and 101, which are not in id order.
    TReferenceStrings::FillAgents(strings, &ids, 0, 0);
    EXPECT_EQ(ids.ids(), (QList<qint64>{0, 102, 103, 101}));
    TReferenceStrings::FillCities(strings, &ids, 5401, 0);
    // The first line "-" pairs with id 0.
    EXPECT_EQ(strings.Lines, (QStringList{"-", "Заозёрск", "Приреченск"}));
    // The refrigeration book has a level: offers (mode 1) and demands (mode 2) get the
    // special entries around the real ones.
    const auto refrigeration = TReferenceStrings::Generic(102);
    // Mode 1 puts -1003 before the real entries and mode 2 puts -1002; both end with -1001.
    refrigeration(strings, &ids, 5401, 1);
    EXPECT_EQ(ids.ids(), (QList<qint64>{0, -1003, 2250, 2251, -1001}));
    refrigeration(strings, &ids, 5401, 2);
    EXPECT_EQ(ids.ids(), (QList<qint64>{0, -1002, 2250, 2251, -1001}));
    TReferenceStrings::PublicLevelsFill(3)(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines,
              (QStringList{"Без адреса", "Без контактов", "Для коллег", "Для партнёров", "Для сайта",
                           "Коллегам агентства"}));

    TPublicLevelList levels(dm.DBUpdateTransaction);
    levels.Load(0);
    EXPECT_FALSE(levels.Error());
    // And the agency's and the other agency's levels of every estate class, and the web
    // levels of the offers.
    EXPECT_EQ(levels.Count(), 40);
}

} // namespace

// Every list class offers more columns than the eight it shows by default, and the records of
// colleagues and of the other agency carry the levels that disclose them.
TEST_F(DemoDataTest, CatalogueOffersMoreColumnsAndRecordsCarryLevels) {
    // Counts, per data class, the catalogue fields shown by default (TO_VIEW = 1) and all of its
    // fields.
    fb::Query q(dm.DBTransaction,
                QStringLiteral("SELECT DATA_CLASS, SUM(IIF(TO_VIEW = 1, 1, 0)), COUNT(*) FROM REFERENCE_VIEW_FIELD "
                               "GROUP BY DATA_CLASS ORDER BY DATA_CLASS"));
    q.open();
    QList<int> classes;
    while (q.next()) {
        const int dataClass = q.field(0).asInt();
        classes << dataClass;
        EXPECT_EQ(q.field(1).asInt(), 8) << dataClass;
        EXPECT_GT(q.field(2).asInt(), 8) << dataClass;
    }
    // The exact set of classes, so a class that gains or loses catalogue rows fails here.
    EXPECT_EQ(classes, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 21, 23, 25, 27, 29}));
    q.close();

    // The agency 1 records are checked against the agent level and all other records against the
    // MLS level; each must exist in PUBLIC_LEVEL.
    for (const char* table : {"COMMERCE", "COMMERCE_DEMAND", "FLAT", "FLAT_DEMAND", "HOUSE", "HOUSE_DEMAND",
                              "GARAGE", "GARAGE_DEMAND", "LAND", "LAND_DEMAND"}) {
        fb::Query levels(dm.DBTransaction,
                         QStringLiteral("SELECT COUNT(*) FROM %1 m WHERE NOT EXISTS (SELECT 1 FROM PUBLIC_LEVEL l WHERE "
                                        "l.ID = IIF(m.AGENCY_ID = 1, m.PUBLIC_LEVEL_AGENT_ID, m.PUBLIC_LEVEL_MLS_ID))")
                             .arg(QLatin1String(table)));
        levels.open();
        ASSERT_TRUE(levels.next());
        EXPECT_EQ(levels.field(0).asInt(), 0) << table << ": records without a level that exists";
    }
}
