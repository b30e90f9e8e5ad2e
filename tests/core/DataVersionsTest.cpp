/*
 * Checks TDM::CheckForUpdates against VERSION rows for the running program code "DV" at program
 * and database version 30000. The fixture installs a fake server link whose LoadVersions counts
 * its calls and inserts one newer non-critical row, so a test can tell whether the server was
 * asked. Both tests read the two out-parameters, `listed` and `critical`, as well as the return
 * value.
 */
#include "DataQueriesFixture.h"

#include "core/base/ServerLink.h"
#include "core/base/SyncServices.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ProgramVersion.h"

namespace {

// Counts the refreshes of VERSION and adds the server's rows when asked.
class VersionServer : public TServerLink {
public:
    // Takes the action to run on each load, so the fixture decides which rows the server delivers.
    explicit VersionServer(std::function<void()> load) : m_load(std::move(load)) {}
    // Stands in for the server refresh: counts the call, inserts the rows through the stored
    // action and reports wrOK.
    int LoadVersions() override {
        ++loads;
        m_load();
        return wrOK;
    }
    int loads = 0;

private:
    std::function<void()> m_load;
};

class DataVersionsTest : public DataQueriesTest {
protected:
    void SetUp() override {
        DataQueriesTest::SetUp();
        saved = ProgramVersion();
        savedDbVersion = ProgramSettings().DbVersion;
        ProgramVersion().AppCode = QStringLiteral("DV");
        ProgramVersion().Number = 30000;
        ProgramSettings().DbVersion = 30000;
        SetServerLink(&server);
    }
    void TearDown() override {
        SetServerLink(nullptr);
        ServerUnreachable = false;
        ProgramVersion() = saved;
        ProgramSettings().DbVersion = savedDbVersion;
        DataQueriesTest::TearDown();
    }
    // Inserts one VERSION row; CRITICAL is stored as 0 or 1.
    void version(const char* app, int appVer, int dbVer, bool critical) {
        insert(QStringLiteral("VERSION"), {{QStringLiteral("APP_CODE"), QString::fromLatin1(app)},
                                           {QStringLiteral("APP_VER"), appVer},
                                           {QStringLiteral("DB_VER"), dbVer},
                                           {QStringLiteral("CRITICAL"), int(critical)}});
    }

    // Every load adds DV 30100 with database 30000 and not critical, which is newer than the
    // running 30000.
    VersionServer server{[this] { version("DV", 30100, 30000, false); }};
    TProgramVersion saved;
    int savedDbVersion = 0;
};

TEST_F(DataVersionsTest, NewerVersionsAfterTheServersRows) {
    version("DV", 30000, 30000, false);
    version("DVUpdate", 40000, 30000, true); // another program
    // Both flags start opposite to the expected results, so the asserts show that CheckForUpdates
    // wrote them.
    bool listed = false, critical = true;
    EXPECT_TRUE(dm.CheckForUpdates(listed, critical)); // the row the server just delivered
    EXPECT_EQ(server.loads, 1);
    EXPECT_TRUE(listed);
    EXPECT_FALSE(critical);

    version("DV", 30200, 30000, true);
    // With the server unreachable, only the row inserted just above can make the answer critical.
    ServerUnreachable = true;
    EXPECT_TRUE(dm.CheckForUpdates(listed, critical));
    EXPECT_EQ(server.loads, 1); // not asked while unreachable
    EXPECT_TRUE(critical);
}

TEST_F(DataVersionsTest, UnlistedPairAndUnreadableList) {
    ServerUnreachable = true;
    bool listed = true, critical = true;
    EXPECT_FALSE(dm.CheckForUpdates(listed, critical)); // nothing newer, and the running pair not listed
    EXPECT_FALSE(listed);
    EXPECT_FALSE(critical);

    // With NOTE gone the list cannot be read, and a failed read reports no update, listed and not
    // critical, even with a newer critical row present.
    exec(QStringLiteral("ALTER TABLE VERSION DROP NOTE"));
    listed = false;
    critical = true;
    version("DV", 30200, 30000, true);
    EXPECT_FALSE(dm.CheckForUpdates(listed, critical));
    EXPECT_TRUE(listed);
    EXPECT_FALSE(critical);
}

} // namespace
