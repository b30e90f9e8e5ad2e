/*
 * Tests TDM's settings storage in a temporary Firebird database: program-wide CONFIG rows,
 * per-user DBUSER_CONFIG rows, agency settings with a blob, and SETTINGS rows chosen by place. It
 * also tests the text-to-value helpers they share. The fixture logs errors into a temporary
 * folder, opens the database, and makes the global CurrentUser user 12 of agency 5; the loaders
 * scope their reads by that user. scalar and userRow use their own short transactions to read or
 * plant rows directly. TearDown resets both globals so later tests do not inherit them.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"

#include "firebird/Query.h"
#include "firebird/RowWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

class SettingsTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        // The current user is replaced wholesale before Id and AgencyId are set, so no field from
        // an earlier test carries over.
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = 12;
        CurrentUser().AgencyId = 5;
    }
    void TearDown() override {
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
    }
    // Reads through its own transaction and returns the first column of the first row, or an
    // invalid QVariant when the query yields no row.
    QVariant scalar(const QString& sql) {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }
    // Commits at once so TDM's later reads see the row; the user defaults to 12, the fixture's
    // current user.
    void userRow(const QString& section, const QString& param, const QString& val, int user = 12) {
        fb::Transaction tr(dm.Database);
        fb::insertRow(tr, QStringLiteral("DBUSER_CONFIG"),
                      {{QStringLiteral("DBUSER_ID"), user}, {QStringLiteral("SECTION"), section},
                       {QStringLiteral("PARAM"), param}, {QStringLiteral("VAL"), val}});
        tr.commit();
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    TDM dm;
};

// Rewriting the same value leaves EDIT_DT unchanged, so unchanged values are not written. The 20
// ms sleep ensures a rewrite would have shown a new stamp. A changed value does update the stamp.
// Sections match by exact letter case. An empty value is stored as empty text, not NULL.
TEST_F(SettingsTablesTest, ConfigWritesOnlyChangedValues) {
    EXPECT_EQ(dm.GetConfig(QStringLiteral("COMMON"), QStringLiteral("COUNTRY")), QString());
    dm.SetConfig(QStringLiteral("COMMON"), QStringLiteral("COUNTRY"), QStringLiteral("1"));
    const QVariant stamp = scalar(QStringLiteral("SELECT EDIT_DT FROM CONFIG WHERE SECTION='COMMON' AND PARAM='COUNTRY'"));
    ASSERT_TRUE(stamp.isValid());
    QThread::msleep(20);
    dm.SetConfig(QStringLiteral("COMMON"), QStringLiteral("COUNTRY"), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT EDIT_DT FROM CONFIG WHERE SECTION='COMMON' AND PARAM='COUNTRY'")), stamp);
    dm.SetConfig(QStringLiteral("COMMON"), QStringLiteral("COUNTRY"), QStringLiteral("2"));
    EXPECT_EQ(dm.GetConfig(QStringLiteral("COMMON"), QStringLiteral("COUNTRY")), QStringLiteral("2"));
    EXPECT_NE(scalar(QStringLiteral("SELECT EDIT_DT FROM CONFIG WHERE SECTION='COMMON' AND PARAM='COUNTRY'")), stamp);
    EXPECT_EQ(dm.GetConfig(QStringLiteral("common"), QStringLiteral("COUNTRY")), QString()); // letter case counts

    dm.SetConfig(QStringLiteral("COMMON"), QStringLiteral("EMPTY"), QString());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT VAL FROM CONFIG WHERE PARAM='EMPTY'")).isNull()); // empty, not NULL

    EXPECT_TRUE(dm.WriteConfig(dm.DBUpdateTransaction, QStringLiteral("UPDATE"), QStringLiteral("LAST_DB_BACKUP_FILE"),
                               QStringLiteral("/b/DB 05.03.2024 14;07;09.bkp")));
    EXPECT_EQ(dm.GetConfig(QStringLiteral("UPDATE"), QStringLiteral("LAST_DB_BACKUP_FILE")),
              QStringLiteral("/b/DB 05.03.2024 14;07;09.bkp"));
    EXPECT_TRUE(dm.DeleteConfig(dm.DBUpdateTransaction, QStringLiteral("UPDATE"), QStringLiteral("LAST_DB_BACKUP_FILE")));
    EXPECT_EQ(dm.GetConfig(QStringLiteral("UPDATE"), QStringLiteral("LAST_DB_BACKUP_FILE")), QString());
    // A value too long for the column: rolled back, logged, false.
    EXPECT_FALSE(dm.WriteConfig(dm.DBUpdateTransaction, QStringLiteral("X"), QStringLiteral("Y"), QString(400, u'я')));
    EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
}

// LoadWindowSize returns false when no rows exist. SaveWindowSize returns 1 after writing and 0
// when new equals old or the name is empty. The maximized save keeps the 800x600 size and stores
// only the flag. The section then holds three rows: width, height and the flag.
TEST_F(SettingsTablesTest, WindowSizes) {
    fb::Transaction& tr = dm.DBUpdateTransaction;
    TWindowSize size;
    EXPECT_FALSE(dm.LoadWindowSize(tr, 12, QStringLiteral("MAIN"), size));
    EXPECT_EQ(dm.SaveWindowSize(tr, QStringLiteral("MAIN"), TWindowSize{800, 600, false}, TWindowSize{}), 1);
    EXPECT_EQ(dm.SaveWindowSize(tr, QStringLiteral("MAIN"), TWindowSize{800, 600, false}, TWindowSize{800, 600, false}), 0);
    EXPECT_EQ(dm.SaveWindowSize(tr, QString(), TWindowSize{1, 1, true}, TWindowSize{}), 0);
    // Maximizing writes only the flag: the stored size stays for the restored window.
    EXPECT_EQ(dm.SaveWindowSize(tr, QStringLiteral("MAIN"), TWindowSize{1920, 1080, true}, TWindowSize{800, 600, false}), 1);
    ASSERT_TRUE(dm.LoadWindowSize(tr, 12, QStringLiteral("MAIN"), size));
    EXPECT_EQ(size, (TWindowSize{800, 600, true}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBUSER_CONFIG WHERE SECTION='MAIN_WINDOW_SIZE'")).toInt(), 3);

    userRow(QStringLiteral("CARD_OFFER_WINDOW_SIZE"), QStringLiteral("WIDTH"), QStringLiteral("wide"));
    userRow(QStringLiteral("CARD_OFFER_WINDOW_SIZE"), QStringLiteral("HEIGHT"), QStringLiteral("300"));
    ASSERT_TRUE(dm.LoadWindowSize(tr, 12, QStringLiteral("CARD_OFFER"), size));
    // A width of "wide" is not a number, so it stays 0 while the valid height is still read.
    EXPECT_EQ(size, (TWindowSize{0, 300, false})); // a width that is not a number stays unset
}

// The entries are parallel lists of sections, params and values. An empty or overlong section
// stops the loop with false. The earlier entry is already committed and the later one never
// written. SetUserConfig and GetUserConfig are scoped by user id, so user 13 sees nothing.
TEST_F(SettingsTablesTest, UserConfigValuesStopAtTheFirstFailure) {
    fb::Transaction& tr = dm.DBUpdateTransaction;
    EXPECT_FALSE(dm.WriteUserConfigValues(tr, 12, {QStringLiteral("A"), QStringLiteral(""), QString(80, u'x'), QStringLiteral("C")},
                                          {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4")},
                                          {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(dm.ReadUserConfig(tr, 12, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("1")); // committed at once
    EXPECT_EQ(dm.ReadUserConfig(tr, 12, QStringLiteral("C"), QStringLiteral("P4")), QString());
    dm.SetUserConfig(12, QStringLiteral("A"), QStringLiteral("P1"), QStringLiteral("9"));
    EXPECT_EQ(dm.GetUserConfig(12, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("9"));
    EXPECT_EQ(dm.GetUserConfig(13, QStringLiteral("A"), QStringLiteral("P1")), QString());
}

// Only user 12's rows are read, so user 13's CITY_ID is ignored. ShowChangeRightObjectContact has
// no row and keeps true. A non-numeric DATA_CLASS keeps 3. Expand states are keyed "group|index":
// "3|1"="True" sets [3][1] and "1|0"="0" clears [1][0]. The other checked entries keep their
// built-in states.
TEST_F(SettingsTablesTest, UserSettingsDefaultsAndExpandStates) {
    userRow(QStringLiteral("DEFAULT"), QStringLiteral("CITY_ID"), QStringLiteral("77"));
    userRow(QStringLiteral("SHOW_MESSAGE"), QStringLiteral("CHECK_EXPOSITION"), QStringLiteral("false"));
    userRow(QStringLiteral("IMPORT"), QStringLiteral("DATA_CLASS"), QStringLiteral("not a number"));
    userRow(QStringLiteral("DC_EXPAND_STATE"), QStringLiteral("3|1"), QStringLiteral("True"));
    userRow(QStringLiteral("DC_EXPAND_STATE"), QStringLiteral("1|0"), QStringLiteral("0"));
    userRow(QStringLiteral("DEFAULT"), QStringLiteral("CITY_ID"), QStringLiteral("1"), 13); // another user's
    ASSERT_TRUE(dm.LoadUserConfig());
    const TUserSettings& u = UserSettings();
    EXPECT_EQ(u.CityId, 77);
    EXPECT_FALSE(u.ShowCheckExposition);
    EXPECT_TRUE(u.ShowChangeRightObjectContact);
    EXPECT_EQ(u.ImportDataClass, 3);
    EXPECT_FALSE(u.ExpandStates[1][0]);
    EXPECT_TRUE(u.ExpandStates[2][7]);
    EXPECT_TRUE(u.ExpandStates[3][0]);
    EXPECT_TRUE(u.ExpandStates[3][1]);
    EXPECT_FALSE(u.ExpandStates[3][2]);
    EXPECT_TRUE(u.ExpandStates[23][0]);
    EXPECT_FALSE(u.ExpandStates[11][0]);
    EXPECT_FALSE(u.ExpandStates[15][0]);
}

// DefaultCityTypeId comes from the ADDRESS1 row of the default city and is recomputed on each
// load. When the new city has no row it falls back to 0 instead of keeping 5.
TEST_F(SettingsTablesTest, DefaultCityTypeFollowsTheCityOnReload) {
    {
        fb::Transaction tr(dm.Database);
        fb::insertRow(tr, QStringLiteral("ADDRESS1"),
                      {{QStringLiteral("ID"), 77}, {QStringLiteral("TYPE_ID"), 5}, {QStringLiteral("NAME"), QStringLiteral("Город")}});
        tr.commit();
    }
    userRow(QStringLiteral("DEFAULT"), QStringLiteral("CITY_ID"), QStringLiteral("77"));
    ASSERT_TRUE(dm.LoadUserConfig());
    EXPECT_EQ(UserSettings().DefaultCityTypeId, 5);

    // The new default city has no ADDRESS1 row.
    {
        fb::Transaction tr(dm.Database);
        // The temporary Query runs its update and is destroyed before the commit.
        fb::Query(tr, QStringLiteral("UPDATE DBUSER_CONFIG SET VAL='78' WHERE DBUSER_ID=12 AND PARAM='CITY_ID'")).execute();
        tr.commit();
    }
    ASSERT_TRUE(dm.LoadUserConfig());
    EXPECT_EQ(UserSettings().CityId, 78);
    EXPECT_EQ(UserSettings().DefaultCityTypeId, 0);
}

// The watermark is stored as a name plus a blob. A second identical write returns the same row id,
// so the row is updated rather than duplicated. LoadAgencyConfig decodes the picture and reads
// opacity 90 and the FLAT_SALE days. Exposition kinds with no row take defaults (90, 180, 120),
// and AutoPcLink stays off.
TEST_F(SettingsTablesTest, AgencySettingsAndTheWatermark) {
    QImage png(8, 8, QImage::Format_ARGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    png.save(&buf, "PNG");

    const qint64 id = dm.SetAgencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("WATERMARK"),
                                         QStringLiteral("watermark.png"), &bytes);
    EXPECT_NE(id, 0);
    EXPECT_EQ(dm.SetAgencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("WATERMARK"), QStringLiteral("watermark.png"), &bytes), id);
    dm.SetAgencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("USE"), QStringLiteral("True"));
    dm.SetAgencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("OPACITY"), QStringLiteral("90"));
    dm.SetAgencyConfig(QStringLiteral("EXPOSITION"), QStringLiteral("FLAT_SALE"), QStringLiteral("30"));
    QByteArray back;
    EXPECT_EQ(dm.GetAgencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("WATERMARK"), &back), QStringLiteral("watermark.png"));
    EXPECT_EQ(back, bytes);

    ASSERT_TRUE(dm.LoadAgencyConfig());
    const TAgencySettings& a = AgencySettings();
    EXPECT_FALSE(a.Watermark.isNull());
    EXPECT_EQ(a.WatermarkOpacity, 90);
    EXPECT_EQ(a.ExpositionDays.value(QStringLiteral("FLAT_SALE")), 30);
    EXPECT_EQ(a.ExpositionDays.value(QStringLiteral("FLAT_RENT")), 90);
    EXPECT_EQ(a.ExpositionDays.value(QStringLiteral("COMMERCE_DEMAND_RENT")), 180);
    EXPECT_EQ(a.ExpositionDays.value(QStringLiteral("LAND_DEMAND_SALE")), 120);
    EXPECT_FALSE(a.AutoPcLink);

    // A blob that is no picture: no watermark, and its placement is not read.
    const QByteArray junk("not a picture");
    // An empty name with a blob that does not decode gives a null watermark. Opacity returns to
    // 150, showing placement is read only with a valid picture.
    dm.SetAgencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("WATERMARK"), QString(), &junk);
    ASSERT_TRUE(dm.LoadAgencyConfig());
    EXPECT_TRUE(AgencySettings().Watermark.isNull());
    EXPECT_EQ(AgencySettings().WatermarkOpacity, 150);

    // Another agency sees none of it.
    CurrentUser().AgencyId = 6;
    // Agency rows are keyed by CurrentUser().AgencyId, so switching to agency 6 hides agency 5's
    // values.
    EXPECT_EQ(dm.GetAgencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("USE")), QString());
}

// REF_CITY_ID 0 means everywhere, 50 is the user's region and 77 the user's city. The most
// specific matching row decides App_Set: city, then region, then everywhere. For example, rows
// 77="1", 50="2" and 0="2" give "1", not simplified. A row for city 78 is ignored. An empty city
// value still wins over "2" for everywhere and leaves simplified mode off.
TEST_F(SettingsTablesTest, MostSpecificSettingWins) {
    CurrentUser().AgencyCityId = 77;
    CurrentUser().AgencyRegionId = 50;
    struct Row {
        int refCity;
        const char* val;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        bool simplified;
    };
    const std::vector<Case> cases = {
        {"region over everywhere", {{0, "1"}, {50, "2"}}, true},
        {"the greater id wins", {{77, "1"}, {50, "2"}, {0, "2"}}, false},
        {"everywhere alone", {{0, "2"}}, true},
        {"another city does not count", {{78, "2"}, {0, "1"}}, false},
        {"an empty value takes the default", {{77, ""}, {0, "2"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table through the test database's own connection.
        tdb.db().executeImmediate(QStringLiteral("DELETE FROM SETTINGS"));
        fb::Transaction tr(dm.Database);
        int id = 1;
        for (const Row& r : c.rows)
            fb::insertRow(tr, QStringLiteral("SETTINGS"),
                          {{QStringLiteral("ID"), id++}, {QStringLiteral("REF_CITY_ID"), r.refCity},
                           {QStringLiteral("SECTION"), QStringLiteral("app")}, {QStringLiteral("NAME"), QStringLiteral("App_Set")},
                           {QStringLiteral("VAL"), QString::fromLatin1(r.val)}});
        tr.commit();
        // The flag is set to the opposite of the expected result, so each case proves LoadSettings
        // wrote it.
        ProgramSettings().SimplifiedAddressMode = !c.simplified;
        ASSERT_TRUE(dm.LoadSettings());
        EXPECT_EQ(ProgramSettings().SimplifiedAddressMode, c.simplified);
    }
    // The rows are stored as "app"/"App_Set", so an upper-case lookup finds none and gets the
    // given default.
    EXPECT_EQ(dm.GetSetting(QStringLiteral("APP"), QStringLiteral("APP_SET"), QStringLiteral("none")), QStringLiteral("none"));
}

TEST_F(SettingsTablesTest, ConfigLoadersFillTheProgramSettings) {
    TProgramSettings& ps = ProgramSettings();
    // Places the program folder beside the database, so the directory settings resolve against it.
    ps.setProgramFile(tdb.folder() + QStringLiteral("/Dorvanta"));
    for (auto [s, p, v] : {std::tuple{"COMMON", "AGENCY_ID", "5"}, {"VERSION", "DB_VER", "21300"}, {"DIRECTORIES", "DEFAULT", "True"},
                          {"DIRECTORIES", "FILES", "   "}, {"DIRECTORIES", "BACKUP", "/srv/backup"}, {"INTERNET", "SLOW", "True"}})
        dm.SetConfig(QString::fromLatin1(s), QString::fromLatin1(p), QString::fromLatin1(v));
    // LoadConfig reads AGENCY_ID and DB_VER into the global settings. With DIRECTORIES/DEFAULT
    // "True", it also stores the program folder as the DOCUMENTS entry.
    ASSERT_TRUE(dm.LoadConfig());
    EXPECT_EQ(ps.AgencyId, 5);
    EXPECT_EQ(ps.DbVersion, 21300);
    EXPECT_EQ(dm.GetConfig(QStringLiteral("DIRECTORIES"), QStringLiteral("DOCUMENTS")), ps.ProgramFolder);
    // Blank FILES falls back to the program folder plus "FILES/", and BACKUP gains a trailing
    // slash. SLOW switches the transfer sizes to the slow ones, giving Medium 300.
    ASSERT_TRUE(dm.LoadConfigPaths());
    EXPECT_EQ(ps.FilesFolder, ps.ProgramFolder + QStringLiteral("FILES/"));
    EXPECT_EQ(ps.BackupFolder, QStringLiteral("/srv/backup/"));
    EXPECT_EQ(TransferParts().Medium, 300);
    // This fixture's TearDown does not reset the slow sizes, so the test turns them off itself
    // before other tests read them.
    SetSlowInternetParts(false);
}

// Any letter case of "true" and any nonzero number, including -1, give true. "false" and "0" give
// false, and empty text gives the default. "yes" with default false gives false. SettingToInt
// trims blanks but falls back on trailing letters ("4x" gives 7). True is written back as "True".
TEST(SettingValuesTest, BooleansAndIntegers) {
    struct Case {
        const char* text;
        bool def;
        bool expected;
    };
    for (const Case& c : {Case{"True", false, true}, Case{"TRUE", false, true}, Case{"false", true, false}, Case{"0", true, false},
                          Case{"2", false, true}, Case{"", true, true}, Case{"yes", false, false}, Case{"-1", false, true}})
        EXPECT_EQ(SettingToBool(QString::fromLatin1(c.text), c.def), c.expected) << c.text;
    EXPECT_EQ(SettingToInt(QStringLiteral(" 42 "), 0), 42);
    EXPECT_EQ(SettingToInt(QStringLiteral("4x"), 7), 7);
    EXPECT_EQ(BoolToSetting(true), QStringLiteral("True"));
}

} // namespace
