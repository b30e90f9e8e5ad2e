// Two workstations of the demo agency against one stateful fake server: what one database sends,
// another loads, and what a database holds for the server, its own downloads leave alone.
#include "support/DemoIds.h"
#include "support/FakeSyncServer.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"
#include "support/WorkstationContext.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "platform/Win1251.h"
#include "sync/WebTransfer.h"

#include "firebird/Field.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Mode = dvtest::FakeSyncServer::Mode;
using Row = dvtest::FakeSyncServer::Row;
using dvtest::demo::kCommerce;
using dvtest::demo::kFlat1;

struct Login {
    int id;
    QString login, password;
};
const Login kAdmin{101, u"ADMIN"_qs, u"admin"_qs};
const Login kIvanovLogin{102, u"IVANOV"_qs, u"agent1"_qs};
const Login kPetrova{103, u"PETROVA"_qs, u"agent2"_qs};

const QStringList kDates{u"DEACTIVATE_DT"_qs,  u"RENT_UNTIL_DT"_qs,      u"DELAY_RENT_DT"_qs,
                         u"DELAY_SALE_DT"_qs,  u"AGREEMENT_WRITE_DT"_qs, u"AGREEMENT_FINISH_DT"_qs};

class SyncRoundTripTest : public ::testing::Test {
protected:
    SyncRoundTripTest() {
        SetErrorLogFolder(dir.path());
        TCoreServices core;
        core.UploadLog = [](int kind, const QString&) {
            QFile::remove(kind == LogKindWeb ? WebLogFileName() : ErrorLogFileName());
        };
        SetCoreServices(core);
        ServerUnreachable = false;
        server.setMode(Mode::Stateful);
        server.setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 0)); });
        EXPECT_TRUE(server.seed(here.db()));
        settle(here.db());
    }
    ~SyncRoundTripTest() override {
        SetErrorLogFolder(QString());
        ServerUnreachable = false;
    }

    // Nothing of the demo waits for the upload.
    static void settle(fb::Database& db) {
        fb::Transaction tr(db);
        EXPECT_TRUE(ResetLocalChanges(tr));
    }

    std::unique_ptr<TWebTransfer> client(fb::Database& db, const Login& who) const {
        const TSyncContext c =
            dvtest::WorkstationContext(server.baseUrl(), dir.path(), who.id, who.login, who.password);
        auto web = std::make_unique<TWebTransfer>(db, u"blob.tmp"_qs, false, c);
        // A database behind the server's last ids: its user goes on and reloads his own data.
        web->OnMessage = [](const QString&, const QString&, const QStringList&, const QList<int>&, int) { return 1; };
        return web;
    }

    static void exec(fb::Database& db, const QString& sql) { db.executeImmediate(sql); }
    static QVariant value(fb::Database& db, const QString& sql) {
        fb::Transaction tr(db);
        fb::Query q(tr, sql);
        q.open();
        const QVariant v = q.next() && !q.field(0).isNull() ? q.value(q.fieldInfo(0).name) : QVariant();
        q.close();
        tr.commit();
        return v;
    }
    QString webLog() const {
        QFile f(WebLogFileName());
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }
    Row serverRow(const QString& table, qint64 id) const {
        for (const Row& r : server.rows(table))
            if (r.value(u"ID"_qs) == QString::number(id))
                return r;
        return {};
    }

    QTemporaryDir dir;
    dvtest::TempDatabase here{{dvtest::demoDir()}};
    dvtest::FakeSyncServer server;
    TScopedCoreServices scopedCoreServices;
};

} // namespace

// IVANOV empties the dates of his office here and sends it; another database loads it, as a
// colleague's record and as its user's own after a reinstallation: the dates stay empty and
// remind of nothing.
TEST_F(SyncRoundTripTest, EmptyDatesSentByOneDatabaseStayEmptyInAnother) {
    exec(here.db(), u"UPDATE COMMERCE SET "_qs + kDates.join(u"=NULL, "_qs) +
                        u"=NULL, EDIT_DT=CURRENT_TIMESTAMP, LOCAL_CHANGE_TYPE=2 WHERE ID="_qs +
                        QString::number(kCommerce));
    // An id made here after the other database was copied: that one is behind the server.
    exec(here.db(), u"UPDATE DBUSER_LAST_ID SET LAST_ID=LAST_ID+1, LOCAL_CHANGE_TYPE=2 WHERE AGENT_ID=102"_qs);
    auto sender = client(here.db(), kIvanovLogin);
    ASSERT_TRUE(sender->UploadChanges()) << sender->ResultCode() << webLog().toStdString();
    // The protocol's NULL date went up.
    EXPECT_EQ(serverRow(u"COMMERCE"_qs, kCommerce).value(u"RENT_UNTIL_DT"_qs), u"1899-12-30 00:00:00.000"_qs);

    const struct {
        const char* name;
        Login who;
        std::function<bool(TWebTransfer&)> run;
    } cases[] = {
        {"a colleague's record", kPetrova, [](TWebTransfer& w) { return w.LoadAgencyData(); }},
        {"the user's own record", kIvanovLogin, [](TWebTransfer& w) { return w.FullUpdate(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dvtest::TempDatabase there{{dvtest::demoDir()}};
        // Dates there that the download has to clear, with their reminders.
        exec(there.db(), u"UPDATE COMMERCE SET "_qs + kDates.join(u"='2024-04-10', "_qs) +
                             u"='2024-04-10' WHERE ID="_qs + QString::number(kCommerce));
        settle(there.db());
        ASSERT_EQ(value(there.db(), u"SELECT COUNT(*) FROM OBJECT_NOTICE WHERE DATA_CLASS=1 AND OBJECT_ID="_qs +
                                        QString::number(kCommerce))
                      .toInt(),
                  2);

        auto loader = client(there.db(), c.who);
        ASSERT_TRUE(c.run(*loader)) << loader->ResultCode() << webLog().toStdString();
        for (const QString& field : kDates)
            EXPECT_FALSE(value(there.db(), u"SELECT "_qs + field + u" FROM COMMERCE WHERE ID="_qs +
                                               QString::number(kCommerce))
                             .isValid())
                << field.toStdString();
        EXPECT_EQ(value(there.db(), u"SELECT COUNT(*) FROM OBJECT_NOTICE WHERE DATA_CLASS=1 AND OBJECT_ID="_qs +
                                        QString::number(kCommerce))
                      .toInt(),
                  0);
    }
}

// IVANOV deletes "Кв-1" here; before his next upload ADMIN works on the same database. ADMIN's
// operations send only ADMIN's own deletions, and the server still has its copy of "Кв-1": a
// deletion waiting here is not undone by that copy, and goes up with IVANOV's next upload.
TEST_F(SyncRoundTripTest, ADeletionWaitingToBeSentIsNotUndoneByADownload) {
    const struct {
        const char* name;
        std::function<bool(TWebTransfer&)> run;
    } cases[] = {
        {"full update", [](TWebTransfer& w) { return w.FullUpdate(); }},
        {"agency data", [](TWebTransfer& w) { return w.LoadAgencyData(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dvtest::TempDatabase db{{dvtest::demoDir()}};
        // A link of "Кв-1", here and on the server.
        const QString link = u"1020000900"_qs;
        exec(db.db(), u"INSERT INTO OBJECT_WEBLINK (ID, DATA_CLASS, OBJECT_ID, LINK_TYPE, NAME, LINK, AGENT_ID, "
                      u"AGENCY_ID, EDIT_DT) VALUES (%1, 3, %2, 0, 'План', 'https://example.org/plan', 102, 1, "
                      u"'2024-03-04 09:10:00')"_qs.arg(link).arg(kFlat1));
        server.putRow(u"OBJECT_WEBLINK"_qs, {{u"ID"_qs, link}, {u"DATA_CLASS"_qs, u"3"_qs},
                                             {u"OBJECT_ID"_qs, QString::number(kFlat1)}, {u"LINK_TYPE"_qs, u"0"_qs},
                                             {u"NAME"_qs, u"План"_qs}, {u"LINK"_qs, u"https://example.org/plan"_qs},
                                             {u"AGENT_ID"_qs, u"102"_qs}, {u"AGENCY_ID"_qs, u"1"_qs},
                                             {u"EDIT_DT"_qs, u"2024-03-04 09:10:00.000"_qs},
                                             {u"SERVER_DT"_qs, u"2024-03-15 13:00:00.000"_qs}});
        settle(db.db());
        {
            // What the data module's deletion of records writes.
            fb::Transaction tr(db.db());
            AddDeleteData(tr, u"FLAT"_qs, QString::number(kFlat1), 1, kIvanovLogin.id, false);
            fb::Query q(tr, u"DELETE FROM FLAT m WHERE m.ID IN ("_qs + QString::number(kFlat1) + u')');
            ASSERT_EQ(q.execute(), 1);
            tr.commit();
        }
        ASSERT_EQ(value(db.db(), u"SELECT COUNT(*) FROM OBJECT_WEBLINK WHERE ID="_qs + link).toInt(), 0);
        const QString flat = u"SELECT COUNT(*) FROM FLAT WHERE ID="_qs + QString::number(kFlat1);
        const QString links = u"SELECT COUNT(*) FROM OBJECT_WEBLINK WHERE ID="_qs + link;
        const QString waiting = u"SELECT COUNT(*) FROM DELETE_DATA WHERE DATA_TABLE='FLAT' AND LOCAL_CHANGE_TYPE>0"_qs;

        auto admin = client(db.db(), kAdmin);
        ASSERT_TRUE(c.run(*admin)) << admin->ResultCode() << webLog().toStdString();
        EXPECT_EQ(value(db.db(), flat).toInt(), 0) << "the server's copy came back";
        EXPECT_EQ(value(db.db(), links).toInt(), 0) << "a detail of the deleted record came back";
        EXPECT_EQ(value(db.db(), waiting).toInt(), 1);
        // Other colleagues' records still come.
        EXPECT_GT(value(db.db(), u"SELECT COUNT(*) FROM FLAT WHERE SERVER_DT IS NOT NULL"_qs).toInt(), 0);

        auto ivanov = client(db.db(), kIvanovLogin);
        ASSERT_TRUE(ivanov->UploadChanges()) << ivanov->ResultCode() << webLog().toStdString();
        EXPECT_EQ(value(db.db(), waiting).toInt(), 0);
        bool sent = false;
        for (const Row& r : server.rows(u"DELETE_DATA"_qs))
            sent = sent || (r.value(u"DATA_TABLE"_qs) == u"FLAT"_qs && r.value(u"DATA_IDS"_qs) == QString::number(kFlat1));
        EXPECT_TRUE(sent);
        server.clearTable(u"DELETE_DATA"_qs);
    }
}
