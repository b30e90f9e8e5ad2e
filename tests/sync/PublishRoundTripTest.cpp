// Marks saved by the administrator on one workstation reach the offer's agent on another: the
// change set goes up through the stateful fake server and is applied by the agent's download.
#include "PublishFixture.h"

#include "support/FakeSyncServer.h"
#include "support/WorkstationContext.h"

#include "core/base/SyncServices.h"
#include "sync/WebTransfer.h"

using namespace publishtest;

namespace {

// Adds a fake sync server and a second copy of the demo database, which stands for the agent's
// workstation.
class PublishRoundTripTest : public PublishDbTest {
protected:
    // Builds a transfer client for one database and login against the fake server's address. The
    // read timeout is 2000 ms and a progress run is already started, as the transfer calls expect.
    std::unique_ptr<TWebTransfer> client(fb::Database& db, int userId, const QString& login,
                                         const QString& password) {
        TSyncContext c = dvtest::WorkstationContext(server.baseUrl(), dir.path(), userId, login, password);
        c.ReadTimeOut = 2000;
        auto w = std::make_unique<TWebTransfer>(db, QStringLiteral("blob.tmp"), false, c);
        w->StartProgress(QStringLiteral("Тест"), QStringLiteral("Обмен"), QString(), true, 10);
        return w;
    }
    QString FlatMarks(fb::Database& db) {
        fb::Transaction tr(db);
        fb::Query q(tr, QStringLiteral("SELECT PUBLISH_PARTNER_IDS, PUBLISH_MLS FROM FLAT WHERE ID=%1").arg(kFlat1));
        q.open();
        return q.next() ? q.field(0).asString() + u'|' + q.field(1).asString() : QStringLiteral("<none>");
    }

    dvtest::FakeSyncServer server;
    dvtest::TempDatabase agentDb{{dvtest::demoDir()}};
};

TEST_F(PublishRoundTripTest, MarksSavedHereAreAppliedInTheAgentsDatabase) {
    // The server is marked reachable and made stateful so it keeps the uploaded change until the
    // agent fetches it. It is seeded from the administrator's database.
    ServerUnreachable = false;
    server.setMode(dvtest::FakeSyncServer::Mode::Stateful);
    ASSERT_TRUE(server.seed(tdb.db()));
    const QString before = FlatMarks(agentDb.db());

    fb::Transaction tr(dm.Database);
    Load(tr);
    TObjectPublish* flat = Object(kFlat1); // IVANOV's
    ASSERT_NE(flat, nullptr);
    flat->SetMark(1, true, 12);
    flat->SetMark(2, true, 40);
    flat->SetMark(3, true, -1);
    TObjectPublishProvider(objects, tr).Save();
    EXPECT_EQ(FlatMarks(tdb.db()), QStringLiteral("12|40|1"));

    auto admin = client(tdb.db(), kAdmin, QStringLiteral("ADMIN"), QStringLiteral("admin"));
    // Uploads the saved change set. Exactly one CHANGE_DATA row must then be waiting on the
    // server.
    admin->PublishDataChanges(true);
    ASSERT_EQ(admin->ResultCode(), wrOK);
    ASSERT_EQ(server.rows(QStringLiteral("CHANGE_DATA")).size(), 1);

    auto agent = client(agentDb.db(), 102, QStringLiteral("IVANOV"), QStringLiteral("agent1"));
    EXPECT_NE(before, QStringLiteral("12|40|1"));
    // The agent's download applies the waiting change to its own copy, and the server then drops
    // the row.
    agent->LoadDataChanges();
    ASSERT_EQ(agent->ResultCode(), wrOK);
    EXPECT_EQ(FlatMarks(agentDb.db()), QStringLiteral("12|40|1"));
    EXPECT_TRUE(server.rows(QStringLiteral("CHANGE_DATA")).isEmpty()) << "confirmed once applied";
}

} // namespace
