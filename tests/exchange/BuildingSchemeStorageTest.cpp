#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "exchange/schemes/BuildingScheme.h"
#include "exchange/schemes/BuildingSchemeStorage.h"

#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

constexpr int kAgency = 1;
constexpr int kAuthor = 102;

// The address of the tests: a city, a street known by its id 5 ("Ленина ул."), house 12.
TBuildingAddress Address(int streetId = 5) {
    return MakeBuildingAddress(77, 0, 100, 0, QStringLiteral("Приреченск"), streetId,
                               QStringLiteral("Ленина ул."), 12, QString());
}

class BuildingSchemeStorageTest : public ::testing::Test {
protected:
    // The author looks at the scheme: his own flats show their house numbers.
    void SetUp() override {
        Sql(QStringLiteral("INSERT INTO DBUSER (ID, AGENCY_ID) VALUES (%1, %2);").arg(kAuthor).arg(kAgency));
        CurrentUser().Id = kAuthor;
    }
    void TearDown() override { CurrentUser() = TCurrentUser(); }
    void Sql(const QString& script) {
        fb::Transaction t(tdb.db());
        fb::ScriptRunner(t).run(script);
        if (t.isActive())
            t.commit();
    }
    QString Rows(const QString& sql) {
        fb::Transaction t(tdb.db());
        fb::Query q(t, sql);
        q.open();
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << (q.field(i).isNull() ? QStringLiteral("null") : q.field(i).asString());
            rows << values.join(u'|');
        }
        return rows.join(u'\n');
    }
    // A flat offer at the address (street by id, or by name only with streetId 0).
    void AddFlat(qint64 id, const QString& number, int floor, int streetId = 5,
                 const QString& regDate = "2024-01-01", int agency = kAgency) {
        Sql(QStringLiteral(
                "INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, "
                "LOCATION_NAME, STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS, FLAT_NUM, OBJECT_FLOOR, "
                "BUILDING_FLOOR, ACTIVE_SALE, REG_DT) VALUES (%1, %2, %3, 77, 0, 100, 0, 'Приреченск', %4, "
                "'Ленина ул.', 12, '', '%5', %6, 10, 1, '%7');")
                .arg(id)
                .arg(agency)
                .arg(kAuthor)
                .arg(streetId)
                .arg(number)
                .arg(floor)
                .arg(regDate));
    }
    // A stored scheme of 1 section of the given floors of 3 flats (first numbers as given).
    qint64 AddScheme(qint64 id, const QString& regDate, const QList<int>& firstNumbers, int streetId = 5) {
        QString script =
            QStringLiteral("INSERT INTO BUILDING_SCHEME (ID, AGENCY_ID, AGENT_ID, REG_DT, REGION_ID, "
                           "SUBREGION_ID, CITY_ID, LOCATION_ID, LOCATION_NAME, STREET_ID, STREET_NAME, "
                           "BUILDING_NUM, CORPUS) VALUES (%1, %2, %3, '%4', 77, 0, 100, 0, 'Приреченск', %5, "
                           "'Ленина ул.', 12, '');\n")
                .arg(id)
                .arg(kAgency)
                .arg(kAuthor)
                .arg(regDate)
                .arg(streetId);
        for (int i = 0; i < firstNumbers.size(); ++i)
            script +=
                QStringLiteral(
                    "INSERT INTO BUILDING_FLOOR (ID, SCHEME_ID, AGENCY_ID, AGENT_ID, SECTION_NUM, FLOOR, "
                    "FIRST_FLAT_NUM, FLATS_ON_FLOOR) VALUES (%1, %2, %3, %4, 1, %5, %6, 3);\n")
                    .arg(id * 100 + i + 1)
                    .arg(id)
                    .arg(kAgency)
                    .arg(kAuthor)
                    .arg(i + 1)
                    .arg(firstNumbers[i]);
        Sql(script);
        return id;
    }
    void Load(TBuildingScheme& scheme) {
        TBuildingFlatProviderFIB(tr).Load(scheme, kAgency);
        TBuildingSectionProviderFIB(tr).Load(scheme, kAgency);
    }
    QString Floors() {
        return Rows(
            QStringLiteral("SELECT SCHEME_ID, SECTION_NUM, FLOOR, FIRST_FLAT_NUM, FLATS_ON_FLOOR, "
                           "LOCAL_CHANGE_TYPE FROM BUILDING_FLOOR ORDER BY SCHEME_ID, SECTION_NUM, FLOOR"));
    }

    dvtest::TempDatabase tdb;
    fb::Transaction tr{tdb.db()};
};

// Only whole flat numbers on floors above 0 whose house number the viewer may see reach a
// scheme, the earlier registered of one number; a street known only by name finds the scheme row stored with
// a street id, but only the flats stored without one.
TEST_F(BuildingSchemeStorageTest, FlatsAndTheSchemeAreFoundByTheAddressConditions) {
    AddFlat(1, QStringLiteral("07"), 3, 5, QStringLiteral("2024-02-01"));
    AddFlat(2, QStringLiteral("7"), 3, 5, QStringLiteral("2024-01-01"));
    AddFlat(3, QStringLiteral("12А"), 4);
    AddFlat(4, QStringLiteral("13"), 0);
    AddFlat(5, QStringLiteral("14"), 5, 0);
    AddFlat(6, QStringLiteral("15"), 5, 5, QStringLiteral("2024-01-01"), 2);
    // A colleague's flat whose level does not open the house number to the author.
    AddFlat(7, QStringLiteral("16"), 5);
    Sql(QStringLiteral("UPDATE FLAT SET AGENT_ID=103 WHERE ID=7;"));
    AddScheme(10, QStringLiteral("2024-01-01"), {1, 4});

    TBuildingScheme byId(Address());
    Load(byId);
    ASSERT_EQ(byId.Flats.size(), 1u);
    EXPECT_EQ(byId.Flats[0]->ID, 2);
    EXPECT_EQ(byId.Flats[0]->FLAT_NUM, 7);
    EXPECT_EQ(byId.ID, 10);

    TBuildingScheme byName(Address(0));
    Load(byName);
    ASSERT_EQ(byName.Flats.size(), 1u);
    EXPECT_EQ(byName.Flats[0]->ID, 5);
    EXPECT_EQ(byName.ID, 10);
    EXPECT_EQ(byName.AGENT_ID, kAuthor);
    // The data module's check finds the same rows.
    TDM dm;
    EXPECT_TRUE(dm.FindBuildingScheme(tr, Address(0), kAgency));
    EXPECT_FALSE(dm.FindBuildingScheme(tr, Address(0), 2));
}

// The newer of two schemes is loaded; an unchanged load writes nothing, a stored first number
// below its minimum is raised and written; fewer floors delete their rows and record them for
// the server in one row; the older scheme stays untouched.
TEST_F(BuildingSchemeStorageTest, LoadingAndSavingTheNewestScheme) {
    AddScheme(10, QStringLiteral("2024-01-01"), {1, 4, 7});
    AddScheme(20, QStringLiteral("2024-03-01"), {1, 4, 7, 10, 13, 16, 19, 22, 25, 28});
    AddFlat(1, QStringLiteral("5"), 2);
    const QString before = Floors();

    TBuildingScheme scheme(Address());
    Load(scheme);
    EXPECT_EQ(scheme.ID, 20);
    ASSERT_EQ(scheme.Sections.size(), 1u);
    EXPECT_EQ(scheme.FindSection(1)->FloorCount, 10);
    EXPECT_EQ(scheme.FindSection(1)->Floor(1)->FlatPlace(1)->ID, 1);
    EXPECT_FALSE(scheme.IsModified());
    TBuildingSectionProviderFIB provider(tr);
    provider.Save(scheme);
    EXPECT_EQ(Floors(), before);

    TBuildingSchemeParams p;
    p.SectionCount = 1;
    p.Sections[0] = {8, 3};
    scheme.ApplySizes(p);
    provider.Save(scheme);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BUILDING_FLOOR WHERE SCHEME_ID=20")),
              QStringLiteral("8"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT DATA_TABLE, DATA_IDS, AGENCY_ID, AGENT_ID FROM DELETE_DATA")),
              QStringLiteral("BUILDING_FLOOR|2009|2010|1|102"));
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT COUNT(*) FROM BUILDING_FLOOR WHERE SCHEME_ID=10 AND LOCAL_CHANGE_TYPE=0")),
              QStringLiteral("3"));

    // A first number stored below the minimum is raised on loading and written.
    Sql(QStringLiteral("UPDATE BUILDING_FLOOR SET FIRST_FLAT_NUM=2 WHERE ID=2002;"));
    TBuildingScheme again(Address());
    Load(again);
    EXPECT_TRUE(again.IsModified());
    provider.Save(again);
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT FIRST_FLAT_NUM, LOCAL_CHANGE_TYPE FROM BUILDING_FLOOR WHERE ID=2002")),
        QStringLiteral("4|2"));
}

// A new scheme is written once with its floors; a failure at the last floor leaves nothing, and the
// model can be saved again.
TEST_F(BuildingSchemeStorageTest, ANewSchemeIsWrittenWholeOrNotAtAll) {
    Sql(QStringLiteral(
        "CREATE EXCEPTION E_INJECTED 'injected';\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T_FLOOR_FAILS FOR BUILDING_FLOOR BEFORE INSERT AS BEGIN "
        "IF (NEW.SECTION_NUM=2 AND NEW.FLOOR=3 AND EXISTS(SELECT 1 FROM CONFIG WHERE SECTION='TEST')) "
        "THEN EXCEPTION E_INJECTED; END^\n"
        "SET TERM ; ^\n"
        "INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('TEST', 'FAIL', '1');\n"));
    TBuildingSchemeParams p;
    p.SectionCount = 2;
    p.Sections[0] = {3, 2};
    p.Sections[1] = {3, 2};
    TBuildingScheme scheme(Address());
    scheme.AGENCY_ID = kAgency;
    scheme.AGENT_ID = kAuthor;
    scheme.BuildStandard(p);
    TBuildingSectionProviderFIB provider(tr);
    EXPECT_THROW(provider.Save(scheme), fb::Error);
    EXPECT_FALSE(tr.isActive());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BUILDING_SCHEME")), QStringLiteral("0"));
    EXPECT_EQ(Floors(), QString());

    // The same model saved again once the fault is gone: no id of the rolled-back rows survived, so
    // the scheme and every floor are inserted rather than updated into nothing.
    EXPECT_EQ(scheme.ID, 0);
    Sql(QStringLiteral("DELETE FROM CONFIG WHERE SECTION='TEST';"));
    TBuildingScheme& fresh = scheme;
    provider.Save(fresh);
    ASSERT_NE(fresh.ID, 0);
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT COUNT(*), MIN(LOCAL_CHANGE_TYPE), MIN(STREET_ID) FROM BUILDING_SCHEME")),
        QStringLiteral("1|1|5"));
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT SECTION_NUM, FLOOR, FIRST_FLAT_NUM, FLATS_ON_FLOOR, LOCAL_CHANGE_TYPE FROM "
                  "BUILDING_FLOOR ORDER BY 1, 2")),
              QStringLiteral("1|1|1|2|1\n1|2|3|2|1\n1|3|5|2|1\n2|1|7|2|1\n2|2|9|2|1\n2|3|11|2|1"));
    // Saved again (the flags stay): the same floors are updated, the scheme row not added again.
    provider.Save(fresh);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BUILDING_SCHEME")), QStringLiteral("1"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), MIN(LOCAL_CHANGE_TYPE) FROM BUILDING_FLOOR")),
              QStringLiteral("6|2"));
}

} // namespace
