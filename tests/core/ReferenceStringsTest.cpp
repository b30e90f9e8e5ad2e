/*
 * Tests the TReferenceStrings fill functions, which put display lines into a string target and the
 * matching ids into a TIdList, reading reference books, address tables and users from a small
 * fixture. SetUp writes the fixture, loads a TReferenceList over it, and installs that list with
 * setInstance before any fill runs. TearDown removes it and resets the current user. Each check
 * fills the same two members again, so it also shows that a fill replaces the previous lines and
 * ids. The two numeric arguments after the ids are a parent id (city, region or agency location)
 * and a narrowing value; most fills ignore them.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/ReferenceStrings.h"

#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Region 10 with cities 101, 102, two sub-regions and their localities; region 20 with
// city 201; users of agency 7 and of agency 8; levels of classes 1 and 10.
const char* const kStringsFixture = R"SQL(
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID) VALUES (10, 2, 'Северная', 'обл.', 0);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID) VALUES (20, 2, 'Южная', 'обл.', 0);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID) VALUES (101, 4, 'Жуков', 'г.', 10);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID) VALUES (102, 4, 'Белово', 'г.', 10);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID) VALUES (201, 4, 'Прибой', 'г.', 20);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID) VALUES (11, 3, 'Заречный', 'р-н', 10);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID) VALUES (12, 3, 'Лесной', 'р-н', 10);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID) VALUES (13, 3, 'Горный', 'р-н', 10);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_PARENT_ID) VALUES (111, 6, 'Луговое', 'с.', 10, 11);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_PARENT_ID) VALUES (112, 6, 'Лугань', 'д.', 10, 12);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_PARENT_ID) VALUES (113, 6, 'Борки', 'д.', 10, 13);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_PARENT_ID) VALUES (114, 6, 'Дубки', 'п.', 10, 11);
INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, PARENT_ID, NPP, NAME, ABBR) VALUES (5001, 101, 9, 0, 0, 'Лесная', 'ул.');
INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, PARENT_ID, NPP, NAME, ABBR) VALUES (5002, 101, 9, 0, 0, 'Полевая', 'ул.');

INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (2, 0, 0, 0, 'Класс', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1011, 0, 2, 1, 'A', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1012, 0, 2, 2, 'B', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (33, 0, 0, 0, 'Единицы', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1177, 0, 33, 1, 'Квадратный метр', 'кв.м', '1');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1178, 0, 33, 2, 'Сотка', 'сот.', '100');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (36, 0, 0, 0, 'Статусы', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1189, 0, 36, 1, 'Продавец', '', '1');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1198, 0, 36, 2, 'Покупатель', '', '2');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1199, 0, 36, 3, 'Арендатор', '', '2');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (104, 0, 0, 0, 'Бизнес', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1301, 0, 104, 1, 'Торговля', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1302, 0, 104, 2, 'Услуги', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1311, 0, 1301, 1, 'Магазин', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1321, 0, 1302, 1, 'Салон', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (114, 0, 0, 0, 'Сайты', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (114, 101, 0, 0, 'Сайты', 'R', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1660, 0, 114, 1, 'Общий сайт', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1663, 101, 114, 1, 'Городской сайт', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (5, 0, 0, 0, 'Состояние', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1101, 0, 5, 1, 'Хорошее', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (18, 0, 0, 0, 'Размещение', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1116, 0, 18, 1, 'Отдельно', '', '');

INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_AS, AGENCY_ID, BLOCKED) VALUES (71, 1, 'A', 'Агеева', 7, 0);
INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_AS, AGENCY_ID, BLOCKED) VALUES (72, 2, 'B', 'Борисов', 7, 1);
INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_AS, AGENCY_ID, BLOCKED) VALUES (81, 1, 'C', 'Волков', 8, 0);
INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_AS, AGENCY_ID, BLOCKED) VALUES (73, 3, 'D', 'Гусев', 7, 0);
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, NAME) VALUES (501, 1, 7, 'Офисы');
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, NAME) VALUES (502, 10, 7, 'Участки');
INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, NAME) VALUES (503, 1, 0, 'Общий');
COMMIT;
)SQL";

// Every test starts from the same fixture rows and a list loaded once in SetUp.
class ReferenceStringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Load errors go to the temporary folder, and TearDown resets it so later suites do not
        // write there.
        SetErrorLogFolder(logDir.path());
        CurrentUser() = TCurrentUser();
        // Agency 7 decides which agents and public levels the fills list. Users 71 and 73 and
        // levels 501 and 502 belong to it, while user 81 and agency 8 do not.
        CurrentUser().AgencyId = 7;
        fb::Transaction setup(tdb.db());
        // The script ends with COMMIT, so its rows are stored before LoadAll reads them through
        // tr.
        fb::ScriptRunner(setup).run(QString::fromUtf8(kStringsFixture));
        list.LoadAll();
        // A failed load stops the test here, before the list is installed.
        ASSERT_FALSE(list.Error());
        // Install the list only after a clean load; the fills expect the fixture's rows to be
        // there.
        TReferenceList::setInstance(&list);
    }
    void TearDown() override {
        // list is a member that is destroyed with the fixture, so the installed pointer must be
        // cleared first or it would dangle into the next test.
        TReferenceList::setInstance(nullptr);
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
    }

    QTemporaryDir logDir;
    // Members are built in declaration order: the database, then tr on it, then list on tr. Moving
    // tdb below tr or list would hand them an unbuilt database.
    dvtest::TempDatabase tdb;
    fb::Transaction tr{tdb.db()};
    TReferenceList list{tr};
    // Reused by every fill in a test, so each check also shows that a fill replaces, not appends.
    TStringListTarget strings;
    TIdList ids;
};

TEST_F(ReferenceStringsTest, GenericMembersCoverEveryKindOnce) {
    // The generic table has 129 entries with 129 distinct kinds, so no kind is filled twice. Kinds
    // 1 and 33 are left out because they have fills of their own.
    const auto fills = TReferenceStrings::GenericFills();
    EXPECT_EQ(fills.size(), 129u);
    QSet<int> kinds;
    for (const auto& g : fills)
        kinds.insert(g.kind);
    EXPECT_EQ(kinds.size(), 129);
    EXPECT_FALSE(TReferenceStrings::Generic(1)) << "purposes have a special member";
    EXPECT_FALSE(TReferenceStrings::Generic(33));

    // "-" by the table; refilling replaces the items and keeps the ids aligned.
    const auto state = TReferenceStrings::Generic(5);
    // Book 5 holds only 1101 'Хорошее'. Its table entry adds a leading "-" with id 0. Filling
    // twice still gives two lines, which shows the second fill cleared the first.
    state(strings, &ids, 0, 0);
    state(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"-", "Хорошее"}));
    EXPECT_EQ(ids.ids(), (QList<qint64>{0, 1101}));
    // Book 18's entry adds no "-", so the single entry 1116 is all there is.
    TReferenceStrings::Generic(18)(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines, QStringList{"Отдельно"});
    EXPECT_EQ(ids.ids(), QList<qint64>{1116});
    // Kind 1006 with parent 101 yields the two ADDRESS2 rows of city 101, each shown as name then
    // abbreviation, in name order.
    TReferenceStrings::Generic(1006)(strings, &ids, 101, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"Лесная ул.", "Полевая ул."}));
}

TEST_F(ReferenceStringsTest, AgentsAreTheUnblockedUsersOfTheAgency) {
    // Agency 7 has users 71, 72 and 73. User 72 is blocked and user 81 belongs to agency 8, so
    // only Агеева and Гусев follow the "-" line.
    TReferenceStrings::FillAgents(strings, &ids, 101, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"-", "Агеева", "Гусев"}));
    EXPECT_EQ(ids.ids(), (QList<qint64>{0, 71, 73}));
}

TEST_F(ReferenceStringsTest, AddressMembersUseTheRegionOfTheLocation) {
    struct Case {
        const char* name;
        int parent;
        QStringList cities;
    };
    // City 101 is resolved to its region 10, so it gives the same list as passing 10 itself.
    // Cities are sorted by name, so Белово (102) comes before Жуков (101).
    const Case cases[] = {
        {"a city id lists its region's cities", 101, {"-", "Белово", "Жуков"}},
        {"a region id lists its cities", 10, {"-", "Белово", "Жуков"}},
        {"another region", 201, {"-", "Прибой"}},
    };
    for (const Case& c : cases) {
        TReferenceStrings::FillCities(strings, &ids, c.parent, 0);
        EXPECT_EQ(strings.Lines, c.cities) << c.name;
    }
    // City 102's region 10 has sub-regions 11, 12 and 13. They are listed by name with their
    // abbreviation after a "-".
    TReferenceStrings::FillSubregions(strings, &ids, 102, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"-", "Горный р-н", "Заречный р-н", "Лесной р-н"}));
    // Every region is listed whatever the parent, with no "-" line.
    TReferenceStrings::FillRegions(strings, &ids, 201, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"Северная обл.", "Южная обл."}));
    // Localities (type 6) of city 101's region are shown by bare name, sorted, after a "-".
    TReferenceStrings::FillAllLocations(strings, &ids, 101, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"-", "Борки", "Дубки", "Лугань", "Луговое"}));

    struct LocCase {
        const char* name;
        QString key;
        QStringList lines;
        QList<qint64> ids;
    };
    // The key is split on character 1 into a sub-region part and a text. The sub-region part may
    // hold several ids joined by '|', and 0 means any sub-region. The text must appear in the
    // name, in any case. Spaces around either part are dropped, and parts after the second are
    // ignored. No "-" line is added, and the ids follow the sorted names: Борки 113, Дубки 114,
    // Лугань 112, Луговое 111.
    const QChar sep(1);
    const LocCase locs[] = {
        {"no key: every locality", "", {"Борки", "Дубки", "Лугань", "Луговое"}, {113, 114, 112, 111}},
        {"0 and a text: names containing it", QStringLiteral("0") + sep + QStringLiteral("луг"), {"Лугань", "Луговое"},
         {112, 111}},
        {"two sub-regions", "11|13", {"Борки", "Дубки", "Луговое"}, {113, 114, 111}},
        {"sub-region and text", QStringLiteral(" 11 ") + sep + QStringLiteral("ДУБ "), {"Дубки"}, {114}},
        {"extra parts are ignored", QStringLiteral("12") + sep + QStringLiteral("л") + sep + QStringLiteral("x"),
         {"Лугань"}, {112}},
    };
    for (const LocCase& c : locs) {
        TReferenceStrings::FillLocations(strings, &ids, 102, 0, c.key);
        EXPECT_EQ(strings.Lines, c.lines) << c.name;
        EXPECT_EQ(ids.ids(), c.ids) << c.name;
    }

    // Matching ignores case, so "ЛЕС" finds 'Лесная' and not 'Полевая'.
    TReferenceStrings::FillStreetsContaining(strings, &ids, 101, 0, QStringLiteral("ЛЕС"));
    EXPECT_EQ(strings.Lines, QStringList{"Лесная ул."});
}

TEST_F(ReferenceStringsTest, SpecialMembersOfReferenceBooks) {
    // DataClass 1 must not match the levels of class 10.
    TReferenceStrings::PublicLevelsFill(1)(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"Общий", "Офисы"}));
    // Only 502 is of class 10.
    TReferenceStrings::FillPublicLevels(10, strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines, QStringList{"Участки"});

    // Book 2 has entries 1011 and 1012, but the ids come out as 0, 1 and 2, not as the entry ids.
    TReferenceStrings::FillClassNumbers(strings, &ids, 0, 0);
    EXPECT_EQ(ids.ids(), (QList<qint64>{0, 1, 2}));
    // Units of book 33 are listed by their abbreviation, not by their name.
    TReferenceStrings::FillSquareUnits(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"кв.м", "сот."}));
    // The last argument 2 keeps the statuses whose VAL is 2. Продавец (VAL 1) is dropped, and the
    // rest keep their NPP order.
    TReferenceStrings::FillContactStatuses(strings, &ids, 0, 2);
    EXPECT_EQ(strings.Lines, (QStringList{"Покупатель", "Арендатор"}));
    // Only the top-level entries of book 104 are listed. Their children 1311 and 1321 are not.
    TReferenceStrings::FillBusinessTypes(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"Торговля", "Услуги"}));
    // The key names the parents 1301 and 1302 joined by '|', and the fill lists their children.
    TReferenceStrings::FillBusinessSubtypes(strings, &ids, 0, 0, QStringLiteral("1301|1302"));
    EXPECT_EQ(strings.Lines, (QStringList{"Магазин", "Салон"}));

    // Partner sites come from the agency's location, whatever the parent id.
    CurrentUser().AgencyRegionId = 10;
    // With the agency in city 101, city 101's own site book answers with 1663. With the city
    // cleared, the general book answers with 1660, even though the parent argument is 101.
    CurrentUser().AgencyCityId = 101;
    TReferenceStrings::FillPartnerSites(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines, QStringList{"Городской сайт"});
    CurrentUser().AgencyCityId = 0;
    TReferenceStrings::FillPartnerSites(strings, &ids, 101, 0);
    EXPECT_EQ(strings.Lines, QStringList{"Общий сайт"});
}

TEST_F(ReferenceStringsTest, FixedListsFillStringListsOnly) {
    TReferenceStrings::FillSections(strings, &ids, 0, 0);
    // These lists come from code, not from the database. The ids are 255, 1 and 11.
    EXPECT_EQ(strings.Lines, (QStringList{"Жилая недвижимость", "Коммерческая недвижимость", "Клиенты"}));
    EXPECT_EQ(ids.ids(), (QList<qint64>{255, 1, 11}));
    TReferenceStrings::FillEstateKinds(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines.size(), 5);
    // The second caption comes from DataClassSectionCaption, so the kinds line up with classes 1,
    // 3, 5, 7 and 9.
    EXPECT_EQ(strings.Lines[1], DataClassSectionCaption(3));
    EXPECT_EQ(ids.ids(), (QList<qint64>{1, 3, 5, 7, 9}));

    struct Case {
        int dataClass;
        QList<qint64> ids;
    };
    // Each class has its own set of deal ids. Class 1 skips from 2 to 6, and every set starts with
    // the "-" line's 0.
    const Case deals[] = {{1, {0, 1, 2, 6}}, {3, {0, 1, 2, 3, 4, 5}}, {5, {0, 1, 2, 3}}, {7, {0, 1, 2}}, {9, {0, 1, 2}}};
    for (const Case& c : deals) {
        TReferenceStrings::DealKindsFill(c.dataClass)(strings, &ids, 0, 0);
        EXPECT_EQ(ids.ids(), c.ids) << c.dataClass;
        // Line and id counts stay equal after every refill.
        EXPECT_EQ(strings.Count(), ids.count());
    }
    // These are the lines of the last fill, class 9.
    EXPECT_EQ(strings.Lines, (QStringList{"-", "Продажа", "Аренда"}));
    TReferenceStrings::FillGuestCounts(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines.last(), QStringLiteral("8 и больше"));
    // Nine ids, with the last line covering 8 and more.
    EXPECT_EQ(ids.count(), 9);
    TReferenceStrings::FillPbxBrands(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Lines, (QStringList{"-", "Билайн", "Мегафон"}));

    // FillNothing leaves the three pbx brand lines in place.
    TReferenceStrings::FillNothing(strings, &ids, 0, 0);
    EXPECT_EQ(strings.Count(), 3) << "FillNothing clears nothing";

    // The match ignores case, and the ids are narrowed in step, so Билайн keeps its id 1.
    TReferenceStrings::KeepItemsContaining(strings, &ids, QStringLiteral("ЛАЙ"));
    EXPECT_EQ(strings.Lines, QStringList{"Билайн"});
    EXPECT_EQ(ids.ids(), QList<qint64>{1});
}

} // namespace
