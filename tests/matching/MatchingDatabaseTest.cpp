/*
 * Runs the matching code against a temporary copy of the demo database. Each estate class's
 * parameter provider loads a stored record into a TObjectParamList, and each condition factory's
 * SQL text, built from such a list, is executed on the real tables to see which counterparts pass.
 * SetUp adds a state with order 3 to the books; rows are written by scripts that commit at once,
 * and loads and filter queries read through the fixture's transaction tr. insertFullDemand turns
 * the FullDemand fixture values into an INSERT, so a test can compare conditions built from the
 * loaded record with those built from the values it was written with.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "MatchingFixture.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatchSource.h"
#include "matching/ConditionFactories.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Each demand's id is this plus its class, so every class gets its own row.
constexpr qint64 kFirstDemandId = 90000001;
constexpr int kStateId = 99001; // order number 3 in the books of city 101

// Unquoted values go in as they are; quoted ones have their quotes doubled, so 2'А becomes '2''А'.
QString sqlValue(const FixtureValue& v) {
    if (!v.quoted)
        return v.text;
    // Copied because replace changes the string in place.
    QString text = v.text;
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

class MatchingDatabaseTest : public ::testing::Test {
protected:
    // The state entry lets STATE_NPP load as 3 for demands whose STATE_ID is kStateId.
    void SetUp() override {
        run(QStringLiteral("INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) "
                           "VALUES (%1, %2, 0, 3, 'Хорошее', '', '');")
                .arg(kStateId)
                .arg(kCityId));
    }

    // COMMIT is appended so the rows are stored before any load reads them.
    void run(const QString& script) {
        fb::Transaction setup(tdb.db());
        fb::ScriptRunner(setup).run(script + QStringLiteral("\nCOMMIT;\n"));
    }

    // The demand of that class with every wish filled, inserted as the program stores it.
    qint64 insertFullDemand(DataClass dataClass) {
        const qint64 id = kFirstDemandId + dataClass;
        QStringList columns{QStringLiteral("ID"), QStringLiteral("STATE_ID")};
        QStringList values{QString::number(id), QString::number(kStateId)};
        for (const FixtureValue& v : FullDemand(dataClass)) {
            // STATE_NPP is left out because the load derives it from STATE_ID through the books;
            // the row carries kStateId instead, whose entry has order 3.
            if (QLatin1String(v.column) == QLatin1String("STATE_NPP"))
                continue;
            columns << QLatin1String(v.column);
            values << sqlValue(v);
        }
        run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                .arg(DataClassToTableName(dataClass), columns.join(QStringLiteral(", ")),
                     values.join(QStringLiteral(", "))));
        return id;
    }

    // The provider fills a fresh list; for a missing record it throws, as
    // LoadGivesTheProgramsTexts shows.
    TObjectParamList load(DataClass dataClass, qint64 id) {
        TObjectParamList list;
        CreateObjectParamProvider(tr, dataClass, id)->Load(list);
        return list;
    }

    // The ids of the counterparts that pass the text, as the live counts filter them.
    QList<qint64> passing(DataClass matchDataClass, const QString& conditions) {
        // Classes below DC_OWN_COMMERCE get the state join that their condition text refers to as
        // r_state; the own classes get none.
        const QString table = DataClassToTableName(matchDataClass);
        const QString join =
            matchDataClass < DC_OWN_COMMERCE
                ? QStringLiteral(" LEFT JOIN REFERENCE r_state ON r_state.CITY_ID=m.REF_CITY_ID "
                                 "and r_state.ID=m.STATE_ID")
                : QString();
        // "1=1 and" lets the condition text be appended as one more term; the ids are sorted so
        // tests can compare lists.
        fb::Query q(tr, QStringLiteral("SELECT m.ID FROM %1 m%2 WHERE 1=1 and %3 ORDER BY m.ID")
                            .arg(table, join, conditions));
        q.open();
        QList<qint64> ids;
        while (q.next())
            ids << q.field(0).asInt64();
        q.close();
        return ids;
    }

    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    // Declared after tdb, so it is built on that database and destroyed before it.
    fb::Transaction tr{tdb.db()};
    TestReferences references;
};

TEST_F(MatchingDatabaseTest, LoadReadsTheSelectListOfEveryClass) {
    for (DataClass dataClass = DC_COMMERCE; dataClass <= DC_LAND_DEMAND; ++dataClass) {
        const qint64 id = 80000000 + dataClass;
        // A minimal row per class, with only region and city set.
        run(QStringLiteral("INSERT INTO %1 (ID, REGION_ID, CITY_ID) VALUES (%2, %3, %4);")
                .arg(DataClassToTableName(dataClass))
                .arg(id)
                .arg(kRegionId)
                .arg(kCityId));
        const auto provider = CreateObjectParamProvider(tr, dataClass, id);
        // The field count is the number of commas plus one: "ID, CITY_ID" has one comma and two
        // fields.
        const int columns = int(provider->GetFieldList().count(u',')) + 1;
        TObjectParamList list;
        provider->Load(list);
        EXPECT_EQ(list.Count(), columns) << int(dataClass);
        EXPECT_EQ(list.Items(0).Name, QStringLiteral("ID")) << int(dataClass);
        EXPECT_EQ(list.Items(0).AsInteger(), id) << int(dataClass);
        EXPECT_EQ(list.Find(QStringLiteral("CITY_ID")).AsInteger(), kCityId) << int(dataClass);
        // Names are stored without the "m." alias prefix.
        EXPECT_EQ(list.IndexOf(QStringLiteral("m.CITY_ID")), -1) << int(dataClass);
        // The provider leaves tr committed after the load.
        EXPECT_FALSE(tr.isActive()) << "committed: " << int(dataClass);
    }
}

TEST_F(MatchingDatabaseTest, LoadGivesTheProgramsTexts) {
    const qint64 id = insertFullDemand(DC_FLAT_DEMAND);
    // A second demand whose state has no entry in the books: its order number is NULL.
    run(QStringLiteral("INSERT INTO FLAT_DEMAND (ID, STATE_ID, CITY_ID) VALUES (%1, 12345, %2);")
            .arg(id + 100)
            .arg(kCityId));

    TObjectParamList list = load(DC_FLAT_DEMAND, id);
    // The text keeps a decimal comma, "60,5", while AsFloat still reads 60.5.
    EXPECT_EQ(list.Find(QStringLiteral("SQUARE_HOUSE_MAX")).Value, QStringLiteral("60,5"));
    EXPECT_DOUBLE_EQ(list.Find(QStringLiteral("SQUARE_HOUSE_MAX")).AsFloat(), 60.5);
    EXPECT_EQ(list.Find(QStringLiteral("STATE_NPP")).AsInteger(), 3);
    // The quote survives the doubling done by sqlValue.
    EXPECT_EQ(list.Find(QStringLiteral("CORPUS")).Value, QStringLiteral("2'А"));
    EXPECT_TRUE(list.Find(QStringLiteral("ACTIVE_SALE")).AsBoolean());

    // The state 12345 has no entry in the books, so the NULL order number reads as an empty value,
    // 0 and false.
    list = load(DC_FLAT_DEMAND, id + 100);
    const TObjectParam& npp = list.Find(QStringLiteral("STATE_NPP"));
    EXPECT_EQ(npp.Value, QString());
    EXPECT_EQ(npp.AsInteger(), 0);
    EXPECT_EQ(npp.AsFloat(), 0);
    EXPECT_FALSE(npp.AsBoolean());

    try {
        // No row has id + 200, so the load throws with the message checked below.
        load(DC_FLAT_DEMAND, id + 200);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Исходный объект не найден в базе данных."));
    }
}

TEST_F(MatchingDatabaseTest, ProvidersExistForEstateClassesOnly) {
    // Class 0, contacts and own flats have no provider; the thrown message names the class.
    for (DataClass dataClass : {DataClass(0), DC_CONTACT, DC_OWN_FLAT}) {
        try {
            CreateObjectParamProvider(tr, dataClass, 1);
            ADD_FAILURE() << int(dataClass);
        } catch (const EInvalidArgument& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Не найден ObjectParamProvider для DataClass=%1").arg(dataClass));
        }
    }
}

// The texts of every factory for a fully filled demand run against the real tables: a
// mistyped or ambiguous column fails here, and the loaded demand gives the same text as
// the values it was written with.
TEST_F(MatchingDatabaseTest, EveryFactoryTextRunsOnTheSchema) {
    for (DataClass demand :
         {DC_COMMERCE_DEMAND, DC_FLAT_DEMAND, DC_HOUSE_DEMAND, DC_GARAGE_DEMAND, DC_LAND_DEMAND}) {
        const qint64 id = insertFullDemand(demand);
        const TObjectParamList loaded = load(demand, id);
        const TObjectParamList written = ParamsOf(FullDemand(demand));
        // Each demand is checked against its estate class on "Мои" and against its own class on
        // the private source.
        for (const auto& [match, source] : {std::pair{GetEstateMatchDataClass(demand), int(msMine)},
                                            std::pair{GetOwnMatchDataClass(demand), int(msPrivate)}}) {
            const auto factory = TConditionListFactoryCustom::CreateFactory(demand, match, source);
            const QString text = factory->Build(loaded)->GetText();
            // Conditions built from the loaded record must match those built from the written
            // values, so the load keeps each value's text.
            EXPECT_EQ(text, factory->Build(written)->GetText()) << int(demand) << " " << int(match);
            ASSERT_FALSE(text.isEmpty());
            try {
                // No counterpart in the demo data fits the full demand; what this checks is that
                // the query runs. A database error is reported together with the text.
                EXPECT_EQ(passing(match, text), QList<qint64>()) << int(match);
            } catch (const std::exception& e) {
                ADD_FAILURE() << int(match) << ": " << e.what() << "\n" << text.toStdString();
            }
        }
    }
}

// Counterparts that fit pass and the others do not: the word test of a name, the whole ids,
// the operation codes and the square metres of a land advert kept in сотки.
TEST_F(MatchingDatabaseTest, FittingCounterpartsPass) {
    const qint64 flatDemand = insertFullDemand(DC_FLAT_DEMAND);
    const QString flat = QStringLiteral(
        "INSERT INTO FLAT (ID, ACTIVE_SALE, STATE_ID, REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, "
        "LOCATION_NAME, "
        "STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS, DISTRICT_ID, METRO_ID, LATITUDE, LONGITUDE, "
        "NEW_BUILDING, "
        "IN_COMMUNAL, DELIVERED, ROOM_COUNT, FLAT_TYPE_ID, OBJECT_FLOOR, BUILDING_FLOOR, SQUARE_HOUSE, "
        "SQUARE_LIVING, SQUARE_KITCHEN, BALCONY_COUNT, PRICE_FULL_RUR, RENT_FULL_RUR) VALUES "
        "(%1, 1, %2, 10, 11, 101, %3, '%4', 7, 'Ленина', 10, '2''А', %5, 3, 55.5, 37.5, 0, 0, 1, 2, 41, 3, "
        "9, 50, "
        "25, 10, 1, 4000000, 25000);");
    // The four flats differ only in locality id or name and in district; only 1 and 2 pass.
    run(flat.arg(1).arg(kStateId).arg(5).arg(QString()).arg(12) + // fits by the locality id
        flat.arg(2).arg(kStateId).arg(0).arg(QStringLiteral("Сосны, у реки")).arg(15) + // by the locality
                                                                                        // name
        flat.arg(3).arg(kStateId).arg(0).arg(QStringLiteral("Сосновка")).arg(15) +      // another name
        flat.arg(4).arg(kStateId).arg(5).arg(QString()).arg(13));                       // another district
    const TObjectParamList params = load(DC_FLAT_DEMAND, flatDemand);
    const auto estate = TConditionListFactoryCustom::CreateFactory(DC_FLAT_DEMAND, DC_FLAT, msMine);
    EXPECT_EQ(passing(DC_FLAT, estate->Build(params)->GetText()), (QList<qint64>{1, 2}));

    // The three rows differ only in operation and purpose ids; only the first passes, so the ids
    // are compared as whole ids, not as substrings.
    const qint64 commerceDemand = insertFullDemand(DC_COMMERCE_DEMAND);
    run(QStringLiteral(
            "INSERT INTO OWN_COMMERCE (ID, OPERATION_ID, REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, "
            "STREET_ID, BUILDING_NUM, CORPUS, DISTRICT_IDS, LATITUDE, LONGITUDE, PURPOSE_IDS, "
            "SQUARE_HOUSE, PRICE) VALUES (%1, %2, 10, 12, 101, 9, 7, 10, '2''А', '%3', 55.2, 37.9, '%4', "
            "150, 4000000);")
            .arg(1)
            .arg(3)
            .arg(15)
            .arg(QStringLiteral("3|1008")) + // fits
        QStringLiteral(
            "INSERT INTO OWN_COMMERCE (ID, OPERATION_ID, REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, "
            "STREET_ID, BUILDING_NUM, CORPUS, DISTRICT_IDS, LATITUDE, LONGITUDE, PURPOSE_IDS, "
            "SQUARE_HOUSE, PRICE) VALUES (%1, %2, 10, 12, 101, 9, 7, 10, '2''А', '%3', 55.2, 37.9, '%4', "
            "150, 4000000);")
            .arg(2)
            .arg(3)
            .arg(15)
            .arg(QStringLiteral("17|71")) + // 7 only inside other ids
        QStringLiteral(
            "INSERT INTO OWN_COMMERCE (ID, OPERATION_ID, REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, "
            "STREET_ID, BUILDING_NUM, CORPUS, DISTRICT_IDS, LATITUDE, LONGITUDE, PURPOSE_IDS, "
            "SQUARE_HOUSE, PRICE) VALUES (%1, %2, 10, 12, 101, 9, 7, 10, '2''А', '%3', 55.2, 37.9, '%4', "
            "150, 4000000);")
            .arg(3)
            .arg(2)
            .arg(15)
            .arg(QStringLiteral("7"))); // an operation no demand wants
    const auto own =
        TConditionListFactoryCustom::CreateFactory(DC_COMMERCE_DEMAND, DC_OWN_COMMERCE, msPrivate);
    EXPECT_EQ(passing(DC_OWN_COMMERCE, own->Build(load(DC_COMMERCE_DEMAND, commerceDemand))->GetText()),
              QList<qint64>{1});

    const qint64 landDemand = insertFullDemand(DC_LAND_DEMAND);
    const QString plot = QStringLiteral(
        "INSERT INTO OWN_LAND (ID, OPERATION_ID, REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, STREET_ID, "
        "DISTRICT_IDS, LATITUDE, LONGITUDE, SQUARE_GROUND, PRICE) VALUES (%1, 1, 10, 11, 101, 5, 7, '12', "
        "55.5, "
        "37.5, %2, 1500000);");
    // 10 сотки times 100 gives the 1000 square metres that fit; 1000 сотки does not fit.
    run(plot.arg(1).arg(10) +   // 10 сотки: 1000 square metres
        plot.arg(2).arg(1000)); // 1000 сотки
    const auto land = TConditionListFactoryCustom::CreateFactory(DC_LAND_DEMAND, DC_OWN_LAND, msPrivate);
    EXPECT_EQ(passing(DC_OWN_LAND, land->Build(load(DC_LAND_DEMAND, landDemand))->GetText()),
              QList<qint64>{1});
}

} // namespace
