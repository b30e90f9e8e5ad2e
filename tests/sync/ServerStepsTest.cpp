/*
 * Drives each step of the sync client that the server steers, against the stateful fake server.
 * The fake is seeded from the demo database, whose demo records are then cleared. The steps
 * covered are reference and version loads, rights transfers, data changes, server commands,
 * computer links, deletion logs and multi-listing agencies. Each test puts rows on the fake and
 * runs one TWebTransfer operation. It then checks the local Firebird database through scalar and
 * text, the rows left on the fake through serverIds, and the request blocks the client sent
 * through lastBlock. A fresh client is made for each further operation, and refusals are checked
 * by reading back the web log file.
 */
#include "support/DemoIds.h"
#include "support/TestPictures.h"
#include "support/FakeSyncServer.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"
#include "support/WorkstationContext.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/Pictures.h"
#include "platform/Win1251.h"
#include "sync/WebTransfer.h"

#include "firebird/Field.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Mode = dvtest::FakeSyncServer::Mode;
using Row = dvtest::FakeSyncServer::Row;
using dvtest::SyncBlock;
using dvtest::SyncRequest;

using dvtest::demo::kIvanov;
using dvtest::demo::kAgentWithoutAccount;

// Formats with milliseconds, the text form that the database returns and the requests carry, so
// stamps can be compared as plain strings.
QString stampOf(const QDateTime& dt) {
    return dt.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_qs);
}
// Every stamp falls on the same fixed day at 12:minute, an hour or less before the fake's clock.
// For example, stamp(5) gives that day at 12:05:00.000.
QString stamp(int minute) {
    return stampOf(QDateTime(QDate(2024, 3, 15), QTime(12, minute)));
}

using dvtest::SolidJpeg;

// The steps the server steers, against the stateful fake seeded with the demo agency whose
// records are gone.
class ServerStepsTest : public ::testing::Test {
protected:
    // The order of steps matters. The error log is redirected to the temporary folder before
    // anything can log. The fake is seeded from the database before the demo records are cleared.
    // ResetLocalChanges runs before the first client is made.
    ServerStepsTest() {
        SetErrorLogFolder(dir.path());
        SetNoSendError(true);
        ServerUnreachable = false;
        server.setMode(Mode::Stateful);
        // The fake's clock is fixed at 13:00, which is the server time the link test expects to be
        // stored.
        server.setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 0)); });
        EXPECT_TRUE(server.seed(db.db(), false));
        dvtest::clearDemoRecords(db.db());
        fb::Transaction tr(db.db());
        EXPECT_TRUE(ResetLocalChanges(tr));
        web = client();
    }
    // The client is released first, while the log folder still points at the temporary folder, and
    // only then is the folder cleared.
    ~ServerStepsTest() override {
        web.reset();
        SetErrorLogFolder(QString());
        ServerUnreachable = false;
    }

    // Builds a workstation context for the given user against the fake, with a 2000 ms read
    // timeout, and starts the client's progress before returning it. Tests that need another user,
    // such as PETROVA, pass that user's id, login and password.
    std::unique_ptr<TWebTransfer> client(int userId = kIvanov, const QString& login = u"IVANOV"_qs,
                                         const QString& password = u"agent1"_qs) {
        TSyncContext c = dvtest::WorkstationContext(server.baseUrl(), dir.path(), userId, login, password);
        c.ReadTimeOut = 2000;
        auto w = std::make_unique<TWebTransfer>(db.db(), u"blob.tmp"_qs, false, c);
        w->StartProgress(u"Тест"_qs, u"Обмен"_qs, QString(), true, 10);
        return w;
    }

    void exec(const QString& sql) { db.db().executeImmediate(sql); }
    qint64 scalar(const QString& sql) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.open();
        // Returns 0 both when there is no row and when the first field is NULL, so a missing row
        // and a zero count read the same.
        const qint64 v = q.next() && !q.field(0).isNull() ? q.field(0).asInt64() : 0;
        q.close();
        tr.commit();
        return v;
    }
    QString text(const QString& sql) {
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.open();
        // No row gives an empty QString. The tests also compare NULL columns with QString().
        const QString v = q.next() ? q.field(0).asString() : QString();
        q.close();
        tr.commit();
        return v;
    }
    QString webLog() const {
        QFile f(WebLogFileName());
        // The web log is decoded from Windows-1251 before it is compared with the Russian
        // messages. A missing file reads as empty.
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }
    // The ids are sorted so the result does not depend on the order in which the fake keeps its
    // rows. They compare as strings, so "-1" sorts before "0".
    QStringList serverIds(const QString& table) const {
        QStringList out;
        for (const Row& r : server.rows(table))
            out << r.value(u"ID"_qs);
        out.sort();
        return out;
    }
    // Scans the recorded requests from the newest back and copies the first matching block into
    // kept, because the list is a local copy that dies on return. The returned pointer is only
    // valid until the next call.
    const SyncBlock* lastBlock(const QString& table, const QString& command = u"*"_qs) const {
        const QList<SyncRequest> all = server.requests();
        for (qsizetype i = all.size() - 1; i >= 0; --i)
            if (const SyncBlock* b = all[i].block(table, command)) {
                kept = *b;
                return &kept;
            }
        return nullptr;
    }
    // Both EDIT_DT and SERVER_DT are set to 12:00, so a test can tell whether a step cleared or
    // kept the server stamp.
    void flat(qint64 id, int agent, int agency = 1) {
        exec(u"INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, EDIT_DT, SERVER_DT) VALUES (%1, %2, %3, "
             u"'2024-03-15 12:00:00', '2024-03-15 12:00:00')"_qs.arg(id)
                 .arg(agency)
                 .arg(agent));
    }
    // Every comment belongs to agent 104 of agency 1. dataClass and objectId tie it to its object.
    void comment(qint64 id, int dataClass, qint64 objectId) {
        exec(u"INSERT INTO OBJECT_COMMENT (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID, COMMENT) VALUES "
             u"(%1, %2, %3, 1, 104, 'x')"_qs.arg(id)
                 .arg(dataClass)
                 .arg(objectId));
    }

    // Holds both the error log and the web log for the fixture's whole life.
    QTemporaryDir dir;
    dvtest::TempDatabase db{{dvtest::demoDir()}};
    dvtest::FakeSyncServer server;
    std::unique_ptr<TWebTransfer> web;
    // Mutable so that the const lastBlock can store its copy here.
    mutable SyncBlock kept;
    // Each test runs with an empty set of core services.
    TScopedCoreServices scopedCoreServices{TCoreServices{}};
};

// --- References -------------------------------------------------------------------------------

TEST_F(ServerStepsTest, ReferenceLoadAsksFromItsStampsAndAppliesOnlyWhatItAsked) {
    // Empties the six reference tables both locally and on the fake, so every stamp starts from
    // nothing.
    for (const char* t : {"ADDRESS1", "ADDRESS2", "REFERENCE", "CURRENCY", "TERRORIST", "SETTINGS"}) {
        exec(u"DELETE FROM "_qs + QString::fromLatin1(t));
        server.clearTable(QString::fromLatin1(t));
    }
    // An empty database: zero stamps, no city lines.
    web->LoadTables(u"ADDRESS1,REFERENCE"_qs, 0, false);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    // With no rows, the ADDRESS1 block carries no parameters at all. SETTINGS, loaded with -1,
    // instead sends the zero stamp.
    EXPECT_TRUE(lastBlock(u"ADDRESS1"_qs)->params.isEmpty());
    web->LoadTables(u"SETTINGS"_qs, -1, false);
    EXPECT_EQ(lastBlock(u"SETTINGS"_qs)->param(u"SERVER_DT"_qs), u"1899-12-30 00:00:00.000"_qs);

    // Stamps per region for ADDRESS1, per city otherwise, and a new city from the beginning.
    exec(u"INSERT INTO ADDRESS1 (ID, REGION_ID, SERVER_DT) VALUES (1, 7, '2024-03-15 12:05:00')"_qs);
    exec(u"INSERT INTO REFERENCE (ID, CITY_ID, NAME, SERVER_DT) VALUES (1, 3, 'a', '2024-03-15 12:06:00')"_qs);
    web = client(); // each operation has a client of its own
    // City 55 is new, so it is sent with stamp 0 next to the stored ones. ADDRESS1 is keyed by
    // REGION_ID (7 at 12:05), and REFERENCE is keyed by CITY_ID (3 at 12:06).
    web->LoadTables(u"ADDRESS1,REFERENCE"_qs, 55, false);
    ASSERT_EQ(web->ResultCode(), wrOK);
    EXPECT_EQ(lastBlock(u"ADDRESS1"_qs)->paramsWithPrefix(u"CITY]["_qs),
              (QMap<QString, QString>{{u"7"_qs, stamp(5)}, {u"55"_qs, u"0"_qs}}));
    EXPECT_EQ(lastBlock(u"REFERENCE"_qs)->paramsWithPrefix(u"CITY]["_qs),
              (QMap<QString, QString>{{u"3"_qs, stamp(6)}, {u"55"_qs, u"0"_qs}}));

    // Currencies are only updated; the terrorist list loses its deleted rows, old and new.
    exec(u"INSERT INTO CURRENCY (ID, ABBR, ABBR_CBR, VAL) VALUES (1, 'USD', 'USD', '90')"_qs);
    exec(u"INSERT INTO TERRORIST (ID, NAME, DELETED) VALUES (1, 'old', 1)"_qs);
    exec(u"INSERT INTO TERRORIST (ID, NAME, DELETED) VALUES (2, 'kept', 0)"_qs);
    // The fake now offers USD at 92.5 and a new EUR row. USD takes the new value and EUR is never
    // inserted, leaving one currency row.
    server.clearTable(u"CURRENCY"_qs);
    server.putRow(u"CURRENCY"_qs, {{"ID", "1"}, {"ABBR_CBR", "USD"}, {"VAL", "92.5"}, {"SERVER_DT", stamp(9)}});
    server.putRow(u"CURRENCY"_qs, {{"ID", "2"}, {"ABBR_CBR", "EUR"}, {"VAL", "99"}, {"SERVER_DT", stamp(9)}});
    // Rows marked DELETED are dropped whether they were already held (1) or have just arrived (3),
    // leaving ids 2 and 4.
    server.putRow(u"TERRORIST"_qs, {{"ID", "3"}, {"NAME", "new gone"}, {"DELETED", "1"}, {"SERVER_DT", stamp(9)}});
    server.putRow(u"TERRORIST"_qs, {{"ID", "4"}, {"NAME", "new"}, {"DELETED", "0"}, {"SERVER_DT", stamp(9)}});
    // A users table the load did not ask for comes along.
    server.addUnaskedTable({u"DBUSER"_qs, u"ALL"_qs, u"OK"_qs, {u"ID"_qs, u"LOGIN"_qs, u"IS_ADMIN"_qs},
                            {{u"102"_qs, u"IVANOV"_qs, u"1"_qs}, {u"999"_qs, u"INTRUDER"_qs, u"1"_qs}}});
    web = client();
    web->LoadTables(u"CURRENCY,TERRORIST"_qs, -1, false);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(text(u"SELECT VAL FROM CURRENCY WHERE ABBR_CBR='USD'"_qs), u"92.5"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM CURRENCY"_qs), 1);
    EXPECT_EQ(text(u"SELECT LIST(ID, ',') FROM (SELECT ID FROM TERRORIST ORDER BY ID)"_qs), u"2,4"_qs);
    // The DBUSER block nobody asked for is ignored: user 999 is not inserted, and user 102 keeps
    // IS_ADMIN 0.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM DBUSER WHERE ID=999"_qs), 0);
    EXPECT_EQ(scalar(u"SELECT IS_ADMIN FROM DBUSER WHERE ID=102"_qs), 0);
}

TEST_F(ServerStepsTest, ReferenceRequestAsksCommonLevelsOnlyAndVersionsOfThisProgram) {
    exec(u"INSERT INTO PUBLIC_LEVEL (ID, AGENCY_ID, SERVER_DT) VALUES (90, 0, '2024-03-15 12:03:00')"_qs);
    exec(u"INSERT INTO PUBLIC_LEVEL (ID, AGENCY_ID, SERVER_DT) VALUES (91, 1, '2024-03-15 12:30:00')"_qs);
    web->RequestReferences(0);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    QStringList order;
    // Collects the table of each request's first block, which gives the order of the steps
    // RequestReferences runs.
    for (const SyncRequest& r : server.requests())
        order << r.blocks.value(0).table;
    EXPECT_EQ(order, (QStringList{u"ADDRESS1"_qs, u"REFERENCE_VIEW_FIELD"_qs, u"PUBLIC_LEVEL"_qs, u"TERRORIST"_qs,
                                  u"ADDRESS3"_qs}));
    // Only rows of agency 0 set the stamp. Row 90 gives 12:03, and row 91 of agency 1 at 12:30 is
    // passed over.
    EXPECT_EQ(lastBlock(u"PUBLIC_LEVEL"_qs)->param(u"SERVER_DT"_qs), stamp(3));

    exec(u"DELETE FROM VERSION"_qs);
    exec(u"INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER, SERVER_DT) VALUES ('DV', 1, 1, '2024-03-15 12:01:00')"_qs);
    exec(u"INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER, SERVER_DT) VALUES ('UPD', 1, 1, '2024-03-15 12:50:00')"_qs);
    server.clearTable(u"VERSION"_qs);
    server.putRow(u"VERSION"_qs, {{"APP_CODE", "DV"}, {"APP_VER", "2"}, {"DB_VER", "2"}, {"SERVER_DT", stamp(20)}});
    web->LoadVersions();
    ASSERT_EQ(web->ResultCode(), wrOK);
    // The stamp comes from this program's DV row at 12:01, not from the newer UPD row at 12:50.
    // The new DV version is added beside the old one, giving two rows.
    EXPECT_EQ(lastBlock(u"VERSION"_qs)->param(u"SERVER_DT"_qs), stamp(1));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM VERSION WHERE APP_CODE='DV'"_qs), 2);
    EXPECT_FALSE(QFile::exists(WebLogFileName())); // a successful check leaves no log
}

TEST_F(ServerStepsTest, AgencySettingGoesUpAndObjectsFromAdvertsComeDown) {
    exec(u"INSERT INTO CONFIG_AGENCY (ID, AGENCY_ID, SECTION, PARAM, VAL) VALUES (77, 1, 'S', 'P', 'V')"_qs);
    web->SaveAgencySettings(77);
    ASSERT_EQ(web->ResultCode(), wrOK);
    // Setting 77 goes up as a single UPDATE row, and its VAL column is located through the block's
    // field list.
    const SyncBlock* sent = lastBlock(u"CONFIG_AGENCY"_qs, u"UPDATE"_qs);
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(sent->rows.size(), 1);
    EXPECT_EQ(sent->rows[0].value(sent->fields.indexOf(u"VAL"_qs)), u"V"_qs);

    exec(u"INSERT INTO OBJECT_FROM_OWN (ID, AGENCY_ID, OWN_ID, SERVER_DT) VALUES (1, 1, 5, '2024-03-15 12:10:00')"_qs);
    server.putRow(u"OBJECT_FROM_OWN"_qs, {{"ID", "2"}, {"AGENCY_ID", "1"}, {"OWN_ID", "6"}, {"SERVER_DT", stamp(20)}});
    server.addUnaskedTable({u"DBUSER"_qs, u"ALL"_qs, u"OK"_qs, {u"ID"_qs, u"LOGIN"_qs}, {{u"999"_qs, u"X"_qs}}});
    web = client();
    web->LoadObjectsFromOwn();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    // The request's stamp is the held row's 12:10. The arrived row adds OWN_ID 6 after 5, and the
    // unasked users block is ignored again.
    EXPECT_EQ(lastBlock(u"OBJECT_FROM_OWN"_qs)->param(u"SERVER_DT"_qs), stamp(10));
    EXPECT_EQ(text(u"SELECT LIST(OWN_ID) FROM (SELECT OWN_ID FROM OBJECT_FROM_OWN ORDER BY ID)"_qs), u"5,6"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM DBUSER WHERE ID=999"_qs), 0);
}

// --- Rights transfers ------------------------------------------------------------------------

TEST_F(ServerStepsTest, RightsCommandsGiveTheirEffectsAndConfirmTheirIds) {
    flat(1020000001, kIvanov);        // given away (type 0)
    flat(1040000002, kAgentWithoutAccount); // no longer mine: the type 0 command changes nothing
    flat(1040000003, kAgentWithoutAccount); // opened to me (type 2)
    // Access lists are switched on, with 104|105 for objects and 106 for demands. These are the
    // lists the received objects are expected to carry afterwards.
    exec(u"UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (102, 'DEFAULT', "
         u"'APPLY_ACCESS_AGENT_IDS', 'True') MATCHING (DBUSER_ID, SECTION, PARAM)"_qs);
    exec(u"UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (102, 'DEFAULT', "
         u"'OBJECT_ACCESS_AGENT_IDS', '104|105') MATCHING (DBUSER_ID, SECTION, PARAM)"_qs);
    exec(u"UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (102, 'DEFAULT', "
         u"'DEMAND_ACCESS_AGENT_IDS', '106') MATCHING (DBUSER_ID, SECTION, PARAM)"_qs);
    // Received: a flat and a house, each with a photo, and a flat demand.
    const QList<std::tuple<QString, QString, QString>> received{
        {u"FLAT"_qs, u"3"_qs, u"1040000010"_qs}, {u"HOUSE"_qs, u"5"_qs, u"1040000011"_qs},
        {u"FLAT_DEMAND"_qs, u"4"_qs, u"1040000012"_qs}};
    // Each triple is a table, a data class and an object id. Every received object except the
    // class 4 demand also gets a photo row with a stored picture, numbered from 500.
    int photo = 500;
    for (const auto& [table, dataClass, id] : received) {
        server.putRow(table, {{"ID", id}, {"AGENCY_ID", "1"}, {"AGENT_ID", "102"}, {"EDIT_DT", stamp(1)},
                              {"SERVER_DT", stamp(2)}});
        if (dataClass == u"4"_qs)
            continue;
        server.putRow(u"OBJECT_PHOTO"_qs, {{"ID", QString::number(photo)}, {"DATA_CLASS", dataClass},
                                           {"OBJECT_ID", id}, {"PHOTO_TYPE", "1"}, {"AGENT_ID", "104"},
                                           {"AGENCY_ID", "1"}, {"SERVER_DT", stamp(2)}});
        server.putPhoto(photo, SolidJpeg(100, 80, Qt::darkBlue));
        ++photo;
    }
    // Every command names agent 104 as the object's agent and 102 as the target agent.
    auto command = [&](const char* id, const char* type, const char* dataClass, const char* object) {
        server.putRow(u"CHANGE_RIGHT"_qs, {{"ID", id}, {"CHANGE_TYPE", type}, {"DATA_CLASS", dataClass},
                                           {"OBJECT_ID", object}, {"OBJECT_AGENT_ID", "104"},
                                           {"TO_AGENT_ID", "102"}});
    };
    // Types used: 0 gives an object away, 2 opens access, and 1 receives the objects placed on the
    // fake above. The type 7 command is expected to stay on the fake unconfirmed.
    command("1", "0", "3", "1020000001");
    command("2", "0", "3", "1040000002");
    command("3", "2", "3", "1040000003");
    command("4", "1", "3", "1040000010");
    command("5", "1", "5", "1040000011");
    command("6", "1", "4", "1040000012");
    command("7", "7", "3", "1020000001");

    web->LoadRightChanges();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    // Flat 1020000001 passes to the agent without an account and loses its SERVER_DT. Flat
    // 1040000002 already belonged to that agent, so its 12:00 stamp stays.
    EXPECT_EQ(scalar(u"SELECT AGENT_ID FROM FLAT WHERE ID=1020000001"_qs), kAgentWithoutAccount);
    EXPECT_EQ(text(u"SELECT SERVER_DT FROM FLAT WHERE ID=1020000001"_qs), QString());
    EXPECT_EQ(scalar(u"SELECT AGENT_ID FROM FLAT WHERE ID=1040000002"_qs), kAgentWithoutAccount);
    EXPECT_EQ(text(u"SELECT SERVER_DT FROM FLAT WHERE ID=1040000002"_qs), u"2024-03-15 12:00:00.000"_qs);
    // Type 2 writes the client's user id into an empty access list.
    EXPECT_EQ(text(u"SELECT ACCESS_AGENT_IDS FROM FLAT WHERE ID=1040000003"_qs), u"102"_qs);
    EXPECT_EQ(serverIds(u"CHANGE_RIGHT"_qs), QStringList{u"7"_qs}); // 0, 1 and 2 confirmed

    EXPECT_EQ(text(u"SELECT ACCESS_AGENT_IDS FROM FLAT WHERE ID=1040000010"_qs), u"104|105"_qs);
    EXPECT_EQ(text(u"SELECT ACCESS_AGENT_IDS FROM HOUSE WHERE ID=1040000011"_qs), u"104|105"_qs);
    EXPECT_EQ(text(u"SELECT ACCESS_AGENT_IDS FROM FLAT_DEMAND WHERE ID=1040000012"_qs), u"106"_qs);
    // The received flat's EDIT_DT is one second past the 12:01 it arrived with, and its SERVER_DT
    // is cleared. Both photos get a PHOTO_VIEW, and no photo keeps a server stamp.
    EXPECT_EQ(text(u"SELECT EDIT_DT FROM FLAT WHERE ID=1040000010"_qs), u"2024-03-15 12:01:01.000"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE ID=1040000010 AND SERVER_DT IS NULL"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OBJECT_PHOTO WHERE ID IN (500, 501) AND PHOTO_VIEW IS NOT NULL"_qs), 2);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OBJECT_PHOTO WHERE SERVER_DT IS NOT NULL"_qs), 0);
    // The operation's transaction is no longer active once the step ends.
    EXPECT_FALSE(web->Transaction().isActive());
}

TEST_F(ServerStepsTest, AccessIsOpenedOnceAndACommandAppliedBeforeIsOnlyConfirmed) {
    flat(1040000003, kAgentWithoutAccount);
    flat(1020000001, kIvanov);
    // The flat already lists 105, so opening it to 102 must append to the existing list rather
    // than replace it.
    exec(u"UPDATE FLAT SET ACCESS_AGENT_IDS='105' WHERE ID=1040000003"_qs);
    server.putRow(u"CHANGE_RIGHT"_qs, {{"ID", "3"}, {"CHANGE_TYPE", "2"}, {"DATA_CLASS", "3"},
                                       {"OBJECT_ID", "1040000003"}, {"TO_AGENT_ID", "102"}});
    server.putRow(u"CHANGE_RIGHT"_qs, {{"ID", "8"}, {"CHANGE_TYPE", "0"}, {"DATA_CLASS", "3"},
                                       {"OBJECT_ID", "1020000001"}, {"OBJECT_AGENT_ID", "104"},
                                       {"TO_AGENT_ID", "102"}});
    web->LoadRightChanges();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    // Both commands are confirmed and gone from the fake.
    EXPECT_TRUE(serverIds(u"CHANGE_RIGHT"_qs).isEmpty());
    EXPECT_EQ(scalar(u"SELECT AGENT_ID FROM FLAT WHERE ID=1020000001"_qs), kAgentWithoutAccount);

    // The server lost the confirmations and sends both again; the flat came back to me
    // meanwhile: the command that gave it away is not run again.
    server.putRow(u"CHANGE_RIGHT"_qs, {{"ID", "3"}, {"CHANGE_TYPE", "2"}, {"DATA_CLASS", "3"},
                                       {"OBJECT_ID", "1040000003"}, {"TO_AGENT_ID", "102"}});
    server.putRow(u"CHANGE_RIGHT"_qs, {{"ID", "8"}, {"CHANGE_TYPE", "0"}, {"DATA_CLASS", "3"},
                                       {"OBJECT_ID", "1020000001"}, {"OBJECT_AGENT_ID", "104"},
                                       {"TO_AGENT_ID", "102"}});
    // Before the repeat, the flat is given back to 102 locally. The repeated type 0 command is
    // then expected to be only confirmed, not run again, and type 2 must not add 102 a second
    // time.
    exec(u"UPDATE FLAT SET AGENT_ID=102 WHERE ID=1020000001"_qs);
    auto again = client();
    again->LoadRightChanges();
    ASSERT_EQ(again->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(scalar(u"SELECT AGENT_ID FROM FLAT WHERE ID=1020000001"_qs), kIvanov);
    EXPECT_TRUE(serverIds(u"CHANGE_RIGHT"_qs).isEmpty());
    // 105|102 shows that the id was appended exactly once across both runs.
    EXPECT_EQ(text(u"SELECT ACCESS_AGENT_IDS FROM FLAT WHERE ID=1040000003"_qs), u"105|102"_qs);
}

// --- Data changes --------------------------------------------------------------------------

TEST_F(ServerStepsTest, DataChangesApplyOnlyPublicationMarksWithBoundValues) {
    flat(7, kIvanov);
    exec(u"INSERT INTO HOUSE (ID, AGENCY_ID, AGENT_ID) VALUES (9, 1, 102)"_qs);
    const QString admin = text(u"SELECT IS_ADMIN FROM DBUSER WHERE ID=102"_qs);
    // Every change targets agent 102. CHANGE_SET is the JSON text of the columns to set.
    auto change = [&](const char* id, const char* type, const char* table, const char* dataId, const char* set) {
        server.putRow(u"CHANGE_DATA"_qs, {{"ID", id}, {"CHANGE_TYPE", type}, {"DATA_TABLE", table},
                                          {"DATA_ID", dataId}, {"CHANGE_SET", set}, {"TO_AGENT_ID", "102"}});
    };
    // Commands 1 and 2 are publication changes of types 1 and 2. Command 3 targets DBUSER, 4 names
    // a non-publication column, 5 and 6 carry quotes inside their values, and 7 is not JSON.
    change("1", "1", "FLAT", "7", R"({"PUBLISH_MLS": "1", "PUBLISH_PARTNER_IDS": "12|40"})");
    change("2", "2", "FLAT", "7", R"({"PUBLISH_MLS": "0"})");
    change("3", "1", "DBUSER", "102", R"({"PUBLISH_MLS": "1"})");
    change("4", "1", "FLAT", "7", R"({"PASS": "1"})");
    change("5", "1", "FLAT", "7", R"({"PUBLISH_PARTNER_IDS": "1', IS_ADMIN='1"})");
    change("6", "1", "FLAT", "7", R"({"PUBLISH_MLS": "1', NOTE_OBJECT='x"})");
    change("7", "1", "FLAT", "7", "not json");
    // Longer than the column: the statement fails alone and stays on the server.
    QString partners = u"1"_qs;
    // Builds "1" followed by "|12" until the text is at least 1100 characters long, longer than
    // the column, so command 8 fails when it runs.
    while (partners.size() < 1100)
        partners += u"|12"_qs;
    const QByteArray tooLong = "{\"PUBLISH_PARTNER_IDS\": \"" + partners.toLatin1() + "\"}";
    change("8", "1", "HOUSE", "9", tooLong.constData());
    change("9", "1", "HOUSE", "9", R"({"PUBLISH_MLS": "1"})");

    web->LoadDataChanges();
    // The step reports failure because of command 8, yet the other acceptable changes are still
    // applied.
    EXPECT_NE(web->ResultCode(), wrOK);
    EXPECT_EQ(scalar(u"SELECT PUBLISH_MLS FROM FLAT WHERE ID=7"_qs), 1);
    // Only command 1 affected flat 7. The quoted text of commands 5 and 6 reached neither
    // NOTE_OBJECT nor IS_ADMIN.
    EXPECT_EQ(text(u"SELECT PUBLISH_PARTNER_IDS FROM FLAT WHERE ID=7"_qs), u"12|40"_qs);
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=7"_qs), QString());
    EXPECT_EQ(scalar(u"SELECT PUBLISH_MLS FROM HOUSE WHERE ID=9"_qs), 1);
    EXPECT_EQ(text(u"SELECT IS_ADMIN FROM DBUSER WHERE ID=102"_qs), admin);
    // Only commands 2 and 8 stay on the fake. Every other command, whether applied or refused, is
    // confirmed.
    EXPECT_EQ(serverIds(u"CHANGE_DATA"_qs), (QStringList{u"2"_qs, u"8"_qs}));
    // A refusal is logged with the command's ID on the line after the message.
    EXPECT_TRUE(webLog().contains(u"Отклонена комманда на изменение данных\r\nID=5"_qs));
}

TEST_F(ServerStepsTest, AMarkChangeUploadedForAColleagueReachesHimOnce) {
    const int petrova = int(scalar(u"SELECT ID FROM DBUSER WHERE LOGIN='PETROVA'"_qs));
    flat(7, petrova);
    // A change stored locally for PETROVA's flat, with PROCESSED 0 and LOCAL_CHANGE_TYPE 1, is
    // what PublishDataChanges uploads under its own id.
    exec(u"INSERT INTO CHANGE_DATA (ID, CHANGE_TYPE, DATA_TABLE, DATA_ID, CHANGE_SET, AGENT_ID, TO_AGENT_ID, "
         u"PROCESSED, EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (1020000001, 1, 'FLAT', 7, "
         u"'{\"EXCEL_TEMPLATE_IDS\": \"\", \"PUBLISH_PARTNER_IDS\": \"12|40\", \"PUBLISH_MLS\": \"1\"}', 102, "_qs +
         QString::number(petrova) + u", 0, CURRENT_TIMESTAMP, 1)"_qs);
    web->PublishDataChanges(true);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    ASSERT_EQ(serverIds(u"CHANGE_DATA"_qs), QStringList{u"1020000001"_qs});

    web = client();
    web->LoadDataChanges(); // not IVANOV's to apply
    EXPECT_EQ(scalar(u"SELECT PUBLISH_MLS FROM FLAT WHERE ID=7"_qs), 0);

    // Only a client of the target user applies the change and confirms it, which leaves the fake
    // empty.
    web = client(petrova, u"PETROVA"_qs, u"agent2"_qs);
    web->LoadDataChanges();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(scalar(u"SELECT PUBLISH_MLS FROM FLAT WHERE ID=7"_qs), 1);
    EXPECT_EQ(text(u"SELECT PUBLISH_PARTNER_IDS FROM FLAT WHERE ID=7"_qs), u"12|40"_qs);
    EXPECT_TRUE(serverIds(u"CHANGE_DATA"_qs).isEmpty());
}

TEST_F(ServerStepsTest, ChangeSetsOfOtherFormsAreRefused) {
    QString set;
    QList<QVariant> values;
    // The members are turned into one bound parameter each, named V0, V1 and so on, with the
    // values in the same order. An empty string is a legal value.
    ASSERT_TRUE(ChangeSetToAssignments(
        uR"({"EXCEL_TEMPLATE_IDS": "", "PUBLISH_PARTNER_IDS": "12|40", "PUBLISH_MLS": "1"})"_qs, set, values));
    // The members in the order of their names.
    EXPECT_EQ(set, u"EXCEL_TEMPLATE_IDS=:V0, PUBLISH_MLS=:V1, PUBLISH_PARTNER_IDS=:V2"_qs);
    EXPECT_EQ(values, (QList<QVariant>{u""_qs, u"1"_qs, u"12|40"_qs}));
    // Refused inputs: an empty object, an array, a mark other than 0 or 1, a non-publication
    // member, an empty id inside the partner list, and a null value.
    for (const QString& bad : {u"{}"_qs, u"[1]"_qs, uR"({"PUBLISH_MLS": "2"})"_qs, uR"({"ID": "1"})"_qs,
                               uR"({"PUBLISH_PARTNER_IDS": "12||40"})"_qs, uR"({"PUBLISH_MLS": null})"_qs})
        EXPECT_FALSE(ChangeSetToAssignments(bad, set, values)) << bad.toStdString();
}

// After a change of the server its books replace the stored ones, but the field catalogue and
// the reference books are never replaced by nothing.
TEST_F(ServerStepsTest, ANewServersBooksReplaceTheStoredOnesButAnEmptyCatalogueIsRefused) {
    // With REPLACE_REFERENCES set to True, LoadReferences replaces the stored books. The mark
    // survives the failed load and is only cleared by the successful one.
    exec(u"INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('COMMON', 'REPLACE_REFERENCES', 'True')"_qs);
    exec(u"INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NAME) VALUES (990001, 0, 1, 'старого сервера')"_qs);
    const qint64 fields = scalar(u"SELECT COUNT(*) FROM REFERENCE_VIEW_FIELD"_qs);
    ASSERT_GT(fields, 0);
    // The fake has no catalogue rows, so the answer for REFERENCE_VIEW_FIELD is empty.
    server.clearTable(u"REFERENCE_VIEW_FIELD"_qs);
    const QString mark = u"SELECT VAL FROM CONFIG WHERE SECTION='COMMON' AND PARAM='REPLACE_REFERENCES'"_qs;

    // The load is rejected as wrBadAnswer and the stored catalogue keeps all its rows. The
    // reference books, however, were already replaced, so the old server's row 990001 is gone.
    EXPECT_FALSE(web->LoadReferences(0));
    EXPECT_EQ(web->ResultCode(), wrBadAnswer);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM REFERENCE_VIEW_FIELD"_qs), fields);
    EXPECT_TRUE(webLog().contains(u"Ответ сервера отклонен: в нем нет строк таблицы REFERENCE_VIEW_FIELD"_qs))
        << webLog().toStdString();
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM REFERENCE WHERE ID=990001"_qs), 0) << "the books came, and replaced";
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM REFERENCE"_qs), 0);
    // While replacement is on, the catalogue is asked for from the zero stamp rather than its
    // stored stamp.
    EXPECT_EQ(lastBlock(u"REFERENCE_VIEW_FIELD"_qs)->param(u"SERVER_DT"_qs), u"1899-12-30 00:00:00.000"_qs);
    EXPECT_EQ(text(mark), u"True"_qs);

    server.putRow(u"REFERENCE_VIEW_FIELD"_qs, {{"ID", "7"}, {"DATA_CLASS", "3"}, {"FIELD_NAME", "CODE"},
                                               {"CAPTION", "Код"}, {"SERVER_DT", stamp(1)}});
    web = client();
    // Once the fake has a catalogue row, the load succeeds, the catalogue becomes exactly that
    // row, and the mark is cleared.
    EXPECT_TRUE(web->LoadReferences(0)) << webLog().toStdString();
    EXPECT_EQ(text(u"SELECT LIST(ID) FROM REFERENCE_VIEW_FIELD"_qs), u"7"_qs);
    EXPECT_EQ(text(mark), QString());
}

// --- Server commands -----------------------------------------------------------------------

TEST_F(ServerStepsTest, ServerCommandsRunConfinedAndOnce) {
    flat(7, kIvanov);
    // The description names the command in the log, so refusals can be matched by id.
    auto command = [&](const char* id, const char* type, const QString& sql) {
        server.putRow(u"DBUSER_COMMAND"_qs, {{"ID", id}, {"AGENT_ID", "102"}, {"TYPE", type},
                                             {"DESCRIPTION", u"Команда "_qs + QString::fromLatin1(id)},
                                             {"COMMAND", sql}});
    };
    // Command 1 should run once and type 5 has no handler. Ids 0 and -1 are not run and stay on
    // the fake. Command 3 writes DBUSER, 4 adds a DROP after a plain update, and the 13-digit id
    // still runs.
    command("1", "1", u"UPDATE FLAT SET NOTE_OBJECT = COALESCE(NOTE_OBJECT, '') || 'a' WHERE ID = 7;"_qs);
    command("2", "5", u"UPDATE FLAT SET NOTE_OBJECT = 'five' WHERE ID = 7"_qs);
    command("0", "1", u"UPDATE FLAT SET NOTE_OBJECT = 'zero' WHERE ID = 7"_qs);
    command("-1", "1", u"UPDATE FLAT SET NOTE_OBJECT = 'minus' WHERE ID = 7"_qs);
    command("3", "1", u"UPDATE DBUSER SET IS_ADMIN = 1"_qs);
    command("4", "1", u"UPDATE FLAT SET NOTE_OBJECT = 'b' WHERE ID = 7; DROP TABLE FLAT_DEMAND"_qs);
    command("9000000000001", "1", u"UPDATE FLAT SET STATE_ID = 5 WHERE ID = 7"_qs);
    web->RunServerCommands();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    // Only command 1 changed the note: neither 0, -1 nor 4 took effect, so the whole of command 4
    // was skipped along with its DROP.
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=7"_qs), u"a"_qs);
    EXPECT_EQ(scalar(u"SELECT STATE_ID FROM FLAT WHERE ID=7"_qs), 5);
    // Every command except 0 and -1 is confirmed, refused ones included.
    EXPECT_EQ(serverIds(u"DBUSER_COMMAND"_qs), (QStringList{u"-1"_qs, u"0"_qs}));

    // The server lost the confirmation of the first command and sends it again.
    command("1", "1", u"UPDATE FLAT SET NOTE_OBJECT = COALESCE(NOTE_OBJECT, '') || 'a' WHERE ID = 7;"_qs);
    auto again = client();
    again->RunServerCommands();
    ASSERT_EQ(again->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=7"_qs), u"a"_qs); // not twice
    EXPECT_EQ(serverIds(u"DBUSER_COMMAND"_qs), (QStringList{u"-1"_qs, u"0"_qs}));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM DBUSER WHERE IS_ADMIN=1 AND ID=102"_qs), 0);
    // FLAT_DEMAND is still listed in the system tables, and user 102 never became an admin.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='FLAT_DEMAND'"_qs), 1);
    const QString log = webLog();
    // The two messages differ: a missing handler logs the description and then the reason, while a
    // refusal puts the description after the message.
    EXPECT_TRUE(log.contains(u"Команда 2\r\nНет обработчика команды"_qs)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Комманда сервера отклонена: Команда 3"_qs));

    // A write into a synchronised field that reaches a procedure, a sequence or the users.
    const qint64 settings = scalar(u"SELECT COUNT(*) FROM VIEW_FIELD_SETTINGS"_qs);
    const qint64 sequence = scalar(u"SELECT GEN_ID(GEN_CHANGE_DATA_ID, 0) FROM RDB$DATABASE"_qs);
    // Each command writes a synchronised FLAT column but reaches a procedure, a sequence or the
    // users' passwords inside. All three are refused.
    command("5", "1", u"UPDATE FLAT SET STATE_ID=(SELECT COUNT(*) FROM GET_VIEW_FIELD_SETTINGS(999,3,1,'DV')) "
                      u"WHERE ID=7"_qs);
    command("6", "1", u"UPDATE FLAT SET STATE_ID = NEXT VALUE FOR GEN_CHANGE_DATA_ID WHERE ID=7"_qs);
    command("7", "1", u"UPDATE FLAT SET NOTE_OBJECT=(SELECT LIST(LOGIN||':'||PASS) FROM DBUSER) WHERE ID=7"_qs);
    auto third = client();
    third->RunServerCommands();
    ASSERT_EQ(third->ResultCode(), wrOK) << webLog().toStdString();
    // Neither the settings count nor the sequence moved, so nothing of 5 or 6 ran. The state stays
    // 5 from command 9000000000001, and the note stays "a".
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM VIEW_FIELD_SETTINGS"_qs), settings);
    EXPECT_EQ(scalar(u"SELECT GEN_ID(GEN_CHANGE_DATA_ID, 0) FROM RDB$DATABASE"_qs), sequence);
    EXPECT_EQ(scalar(u"SELECT STATE_ID FROM FLAT WHERE ID=7"_qs), 5);
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=7"_qs), u"a"_qs);
    for (const char* id : {"5", "6", "7"})
        EXPECT_TRUE(webLog().contains(u"Комманда сервера отклонена: Команда "_qs + QString::fromLatin1(id)))
            << id;
    EXPECT_EQ(serverIds(u"DBUSER_COMMAND"_qs), (QStringList{u"-1"_qs, u"0"_qs}));
}

// Whatever a command's text makes of the program's own reading, the engine holds it to the
// synchronised and reference tables; the tables' triggers keep working for plain writes.
TEST_F(ServerStepsTest, ServerCommandsReachNothingBeyondTheirTablesHoweverTheirTextReads) {
    flat(7, kIvanov);
    flat(8, kIvanov);
    const qint64 settings = scalar(u"SELECT COUNT(*) FROM VIEW_FIELD_SETTINGS"_qs);
    const qint64 sequence = scalar(u"SELECT GEN_ID(GEN_CHANGE_DATA_ID, 0) FROM RDB$DATABASE"_qs);
    // Every one of these commands is expected in the log as refused, with FLAT untouched.
    const struct {
        const char* id;
        const char* sql;
    } refused[] = {
        // A literal right after a number hid the users' table from the reader.
        {"11", "UPDATE FLAT SET NOTE_OBJECT=(SELECT FIRST 1q'{'}'||LIST(LOGIN||':'||PASS) FROM DBUSER) WHERE ID=7 --'"},
        {"12", "UPDATE FLAT SET NOTE_OBJECT=(SELECT FIRST 1 SKIP 0q'(')'||LIST(LOGIN||':'||PASS) FROM DBUSER) "
               "WHERE ID=7 --'"},
        {"13", "UPDATE FLAT SET NOTE_OBJECT=(SELECT FIRST 0x1q'<'>'||LIST(LOGIN||':'||PASS) FROM DBUSER) WHERE ID=7 "
               "--'"},
        {"14", "UPDATE FLAT SET STATE_ID=(SELECT COUNT(*) FROM GET_VIEW_FIELD_SETTINGS(999,3,1,'DV')) WHERE ID=7"},
        {"15", "UPDATE FLAT SET STATE_ID = NEXT VALUE FOR GEN_CHANGE_DATA_ID WHERE ID=7"},
        {"16", "UPDATE FLAT SET NOTE_OBJECT=(SELECT LIST(LOGIN||':'||PASS) FROM DBUSER) WHERE ID=7"},
        // Nothing of a command runs when one of its statements is refused.
        {"17", "UPDATE FLAT SET NOTE_OBJECT='x' WHERE ID=8; UPDATE FLAT SET NOTE_OBJECT=(SELECT FIRST 1q'[']'"
               "||LIST(PASS) FROM DBUSER) WHERE ID=7 --'"},
    };
    // All refused commands go to agent 102 as type 1, each described by its id.
    for (const auto& c : refused)
        server.putRow(u"DBUSER_COMMAND"_qs, {{"ID", c.id}, {"AGENT_ID", "102"}, {"TYPE", "1"},
                                             {"DESCRIPTION", u"Команда "_qs + QString::fromLatin1(c.id)},
                                             {"COMMAND", QString::fromLatin1(c.sql)}});
    // Allowed: plain writes with built-in functions and literals of every kind.
    server.putRow(u"DBUSER_COMMAND"_qs,
                  {{"ID", "18"}, {"AGENT_ID", "102"}, {"TYPE", "1"}, {"DESCRIPTION", u"Команда 18"_qs},
                   {"COMMAND", u"UPDATE FLAT SET NOTE_OBJECT = q'[1q'{'}']' || UPPER('b') || 0x1 || 1e0, "
                               u"STATE_ID = (SELECT COUNT(*) FROM FLAT) + 40 WHERE ID = 7; "
                               u"DELETE FROM OBJECT_PHOTO WHERE ID = -1"_qs}});

    // Command 18, placed last, uses only plain writes and must run.
    web->RunServerCommands();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    // Command 18 ran: the q-literal stays text, UPPER gives B, 0x1 gives 1, and 1e0 gives a float
    // in the engine's long form. STATE_ID 42 is the two flats plus 40.
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=7"_qs), u"1q'{'}'B11.000000000000000"_qs);
    EXPECT_EQ(scalar(u"SELECT STATE_ID FROM FLAT WHERE ID=7"_qs), 42);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE NOTE_OBJECT CONTAINING ':'"_qs), 0);
    // Flat 8 is untouched, so the harmless first statement of command 17 did not run either.
    EXPECT_EQ(text(u"SELECT COALESCE(NOTE_OBJECT, '-') FROM FLAT WHERE ID=8"_qs), u"-"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM VIEW_FIELD_SETTINGS"_qs), settings);
    EXPECT_EQ(scalar(u"SELECT GEN_ID(GEN_CHANGE_DATA_ID, 0) FROM RDB$DATABASE"_qs), sequence);
    const QString log = webLog();
    for (const auto& c : refused)
        EXPECT_TRUE(log.contains(u"Комманда сервера отклонена: Команда "_qs + QString::fromLatin1(c.id)))
            << c.id << "\n" << log.toStdString();
    EXPECT_FALSE(log.contains(u"Комманда сервера отклонена: Команда 18"_qs));
    // Every command, refused or run, is confirmed and gone from the fake.
    EXPECT_TRUE(serverIds(u"DBUSER_COMMAND"_qs).isEmpty()) << serverIds(u"DBUSER_COMMAND"_qs).join(u',').toStdString();
}

// A command is judged by its words and the tables it names: what its literals and comments
// say, and the aliases it gives its tables, refuse nothing; a table behind an alias does.
TEST_F(ServerStepsTest, ServerCommandsAreJudgedByTheirWordsAndTablesNotTheirLiteralsOrAliases) {
    // Each case carries either the note its flat should end with or the reason the check gives for
    // refusing it.
    const struct {
        const char* id;
        const char* sql;
        const char* note; // what FLAT row id holds afterwards, or the check's refusal
        // Cases run by default; only the refused ones set this to false.
        bool runs = true;
    } cases[] = {
        {"21", "UPDATE FLAT SET NOTE_OBJECT='Execute the contract by the 5th' WHERE ID=21",
         "Execute the contract by the 5th"},
        {"22", "UPDATE FLAT SET NOTE_OBJECT='RDB$RELATIONS MON$ATTACHMENTS SEC$USERS GEN_ID(G, 1)' WHERE ID=22",
         "RDB$RELATIONS MON$ATTACHMENTS SEC$USERS GEN_ID(G, 1)"},
        {"23", "UPDATE FLAT SET NOTE_OBJECT=(SELECT FIRST 1q'{execute ''RDB$''}' FROM FLAT WHERE ID=23) WHERE ID=23",
         "execute ''RDB$''"},
        {"24", "UPDATE FLAT /* EXECUTE BLOCK */ SET NOTE_OBJECT='\"SEC$\" ''MON$''' -- GEN_ID RDB$\nWHERE ID=24",
         "\"SEC$\" 'MON$'"},
        {"25", "UPDATE FLAT CONFIG SET CONFIG.NOTE_OBJECT='alias' WHERE CONFIG.ID=25", "alias"},
        {"26", "UPDATE FLAT AS DBUSER SET NOTE_OBJECT=(SELECT FIRST 1 'joined' FROM FLAT H JOIN FLAT AS "
               "VIEW_FIELD_SETTINGS ON VIEW_FIELD_SETTINGS.ID=H.ID, FLAT CONFIG WHERE CONFIG.ID=H.ID) "
               "WHERE DBUSER.ID=26",
         "joined"},
        {"27", "UPDATE FLAT SET NOTE_OBJECT=(SELECT MAX(CONFIG.X) FROM (SELECT 'derived' AS X FROM FLAT) CONFIG) "
               "WHERE ID=27",
         "derived"},
        // A table behind an alias or in a list of tables is still a table.
        {"31", "UPDATE FLAT DBUSER SET DBUSER.NOTE_OBJECT=(SELECT LIST(PASS) FROM DBUSER) WHERE DBUSER.ID=31",
         "Недопустимая таблица DBUSER", false},
        {"32", "UPDATE FLAT SET NOTE_OBJECT=(SELECT LIST(D.PASS) FROM FLAT F, DBUSER D WHERE F.ID=32) WHERE ID=32",
         "Недопустимая таблица DBUSER", false},
        {"33", "UPDATE FLAT SET NOTE_OBJECT=(SELECT MAX(X.LOGIN) FROM (SELECT LOGIN FROM DBUSER) AS X) WHERE ID=33",
         "Недопустимая таблица DBUSER", false},
        {"34", "UPDATE FLAT CONFIG SET NOTE_OBJECT=(SELECT FIRST 1 R.RDB$RELATION_NAME FROM RDB$RELATIONS R) "
               "WHERE ID=34",
         "Недопустимый объект в операторе", false},
        {"35", "UPDATE FLAT SET NOTE_OBJECT='a' WHERE ID=35 AND EXISTS(SELECT 1 FROM CONFIG AS FLAT)",
         "Недопустимая таблица CONFIG", false},
    };
    // Each case gets a flat whose id is the command id, so the note read back belongs to that case
    // alone.
    for (const auto& c : cases) {
        flat(QByteArray(c.id).toLongLong(), kIvanov);
        server.putRow(u"DBUSER_COMMAND"_qs, {{"ID", c.id}, {"AGENT_ID", "102"}, {"TYPE", "1"},
                                             {"DESCRIPTION", u"Команда "_qs + QString::fromLatin1(c.id)},
                                             {"COMMAND", QString::fromLatin1(c.sql)}});
    }
    // Comment 36 belongs to flat 21. Command 36 deletes it through a table alias named DBUSER,
    // which must not cause a refusal.
    comment(36, 3, 21);
    server.putRow(u"DBUSER_COMMAND"_qs, {{"ID", "36"}, {"AGENT_ID", "102"}, {"TYPE", "1"},
                                         {"DESCRIPTION", u"Команда 36"_qs},
                                         {"COMMAND", u"DELETE FROM OBJECT_COMMENT DBUSER WHERE DBUSER.ID=36"_qs}});

    web->RunServerCommands();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    const QString log = webLog();
    for (const auto& c : cases) {
        const QString note = text(u"SELECT COALESCE(NOTE_OBJECT, '-') FROM FLAT WHERE ID="_qs + QString::fromLatin1(c.id));
        // A case that runs leaves exactly its note. A refused case leaves NOTE_OBJECT NULL, which
        // reads back as "-".
        EXPECT_EQ(note, c.runs ? QString::fromUtf8(c.note) : u"-"_qs) << c.sql;
        const QString refused = u"Комманда сервера отклонена: Команда "_qs + QString::fromLatin1(c.id) + u"\r\n"_qs;
        // A refusal line is the message, the description and CR LF, followed by the reason held in
        // note.
        EXPECT_EQ(log.contains(refused), !c.runs) << c.sql << "\n" << log.toStdString();
        if (!c.runs) {
            EXPECT_TRUE(log.contains(refused + QString::fromUtf8(c.note))) << c.sql;
        }
    }
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OBJECT_COMMENT WHERE ID=36"_qs), 0) << log.toStdString();
    EXPECT_TRUE(serverIds(u"DBUSER_COMMAND"_qs).isEmpty()) << serverIds(u"DBUSER_COMMAND"_qs).join(u',').toStdString();
}

TEST_F(ServerStepsTest, OnlyPlainWritesOfSynchronisedTablesPassAsServerCommands) {
    // passes is true when ServerCommandRefusal is expected to return no reason.
    const struct {
        const char* sql;
        bool passes;
    } cases[] = {
        {"UPDATE FLAT SET NOTE_OBJECT = 'x' WHERE ID = 1", true},
        {"insert into REFERENCE (ID, CITY_ID, NAME) values (1, 1, 'a')", true},
        {"UPDATE OR INSERT INTO CURRENCY (ID, ABBR_CBR) VALUES (1, 'USD') MATCHING (ID)", true},
        {"DELETE FROM OBJECT_COMMENT WHERE ID = 1; DELETE FROM OBJECT_PHOTO WHERE ID = 2", true},
        {"EXECUTE BLOCK AS BEGIN DELETE FROM FLAT; END", false},
        {"DROP TABLE FLAT", false},
        {"UPDATE DBUSER SET IS_ADMIN = 1", false},
        {"UPDATE FLAT SET NOTE_OBJECT = (SELECT FIRST 1 RDB$RELATION_NAME FROM RDB$RELATIONS)", false},
        {"SELECT * FROM FLAT", false},
        {"UPDATE FLAT SET NOTE_OBJECT = 'x' RETURNING ID", false},
        {"UPDATE FLAT SET ID = GEN_ID(GEN_OBJECT, 1)", false},
        // System words are refused as words, in any case and quoted, whatever the engine allows.
        {"UPDATE FLAT SET NOTE_OBJECT = rdb$get_context('SYSTEM', 'CLIENT_ADDRESS') WHERE ID = 7", false},
        {"UPDATE FLAT SET NOTE_OBJECT = (SELECT FIRST 1 MON$USER FROM \"MON$ATTACHMENTS\") WHERE ID = 7", false},
        {"SET TERM ^ ;", false},
        {"COMMIT", false},
        {"UPDATE FLAT SET NO_SUCH_COLUMN = 1", false},
        {"UPDATE FLAT SET NOTE_OBJECT = 'x'; UPDATE CONFIG SET VAL = '1'", false},
        // What a statement reaches inside counts as much as its target.
        {"UPDATE FLAT SET STATE_ID=(SELECT COUNT(*) FROM GET_VIEW_FIELD_SETTINGS(999,3,1,'DV')) WHERE ID=7", false},
        {"UPDATE FLAT SET STATE_ID = NEXT VALUE FOR GEN_CHANGE_DATA_ID WHERE ID=7", false},
        {"UPDATE FLAT SET NOTE_OBJECT=(SELECT LIST(LOGIN||':'||PASS) FROM DBUSER) WHERE ID=7", false},
        {"UPDATE FLAT SET NOTE_OBJECT=(SELECT FIRST 1 NAME FROM V_CONTACT) WHERE ID=7", false},
        {"DELETE FROM OBJECT_PHOTO WHERE OBJECT_ID IN (SELECT ID FROM \"DBUSER\")", false},
        {"UPDATE FLAT SET STATE_ID=(SELECT MAX(STATE_ID) FROM HOUSE) WHERE ID=(SELECT MIN(ID) FROM REFERENCE)", true},
        {"UPDATE FLAT SET NOTE_OBJECT='DBUSER' /* FROM DBUSER */ WHERE ID=7 -- DBUSER", true},
        {"UPDATE FLAT SET NOTE_OBJECT=(SELECT FIRST 1q'{'}'||LIST(LOGIN||':'||PASS) FROM DBUSER) WHERE ID=7 --'", false},
        {"UPDATE FLAT SET NOTE_OBJECT=Xq'{'}' WHERE ID=7", false},
        {"UPDATE FLAT SET NOTE_OBJECT=q'[1q'{'}']' || 1e5 || 0x1F WHERE ID=7", true},
        {"", false},
    };
    // ServerCommandRefusal returns an empty string for a command that passes and the reason
    // otherwise. The empty command is refused.
    for (const auto& c : cases)
        EXPECT_EQ(web->ServerCommandRefusal(QString::fromLatin1(c.sql)).isEmpty(), c.passes) << c.sql;
}

// --- Computer links ----------------------------------------------------------------------------

TEST_F(ServerStepsTest, UnlinkEmptiesTheAgentsStampsAndLowersOwnDataStamps) {
    flat(1040000001, kAgentWithoutAccount);
    flat(1020000001, kIvanov);
    // LOCAL_ACCESS is cleared for every user before the unlink runs.
    exec(u"UPDATE DBUSER SET LOCAL_ACCESS = 0"_qs);
    exec(u"UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (103, 'SERVER_SYNC', "
         u"'SELF_DATA_LAST_DT', '2025-01-01 00:00:00.000') MATCHING (DBUSER_ID, SECTION, PARAM)"_qs);
    // Link 31 has no SKEY and is run. Link 32 names another computer and stays on the fake.
    server.putRow(u"DBUSER_PC_LINK"_qs, {{"ID", "31"}, {"TO_AGENT_ID", "104"}});
    server.putRow(u"DBUSER_PC_LINK"_qs, {{"ID", "32"}, {"TO_AGENT_ID", "104"}, {"SKEY", "OTHER-PC"}});

    web->RunUnlinkCommands();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    // Agent 104's flat loses its SERVER_DT, while the user's own flat keeps it. User 103's
    // own-data stamp drops to 12:00, the stamp of the rows held.
    EXPECT_EQ(text(u"SELECT SERVER_DT FROM FLAT WHERE ID=1040000001"_qs), QString());
    EXPECT_EQ(text(u"SELECT SERVER_DT FROM FLAT WHERE ID=1020000001"_qs), u"2024-03-15 12:00:00.000"_qs);
    EXPECT_EQ(text(u"SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=103 AND PARAM='SELF_DATA_LAST_DT'"_qs),
              u"2024-03-15 12:00:00.000"_qs);
    EXPECT_EQ(serverIds(u"DBUSER_PC_LINK"_qs), QStringList{u"32"_qs});
}

TEST_F(ServerStepsTest, LinkReloadsOwnDataConfirmsAndTakesTheServerTime) {
    server.putRow(u"FLAT"_qs, {{"ID", "1020000005"}, {"AGENCY_ID", "1"}, {"AGENT_ID", "102"},
                               {"NOTE_OBJECT", "моя"}, {"EDIT_DT", stamp(1)}, {"SERVER_DT", stamp(3)}});
    server.putRow(u"DBUSER_PC_LINK"_qs, {{"ID", "41"}, {"TO_AGENT_ID", "102"}});
    server.putRow(u"DBUSER_PC_LINK"_qs, {{"ID", "42"}, {"TO_AGENT_ID", "103"}});

    // Link 41 is for the client's user: its flat is loaded, the link is confirmed, and the
    // own-data stamp becomes the fake's 13:00. Link 42 for user 103 stays on the fake.
    web->RunLinkCommands();
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID=1020000005"_qs), u"моя"_qs);
    EXPECT_EQ(serverIds(u"DBUSER_PC_LINK"_qs), QStringList{u"42"_qs});
    EXPECT_EQ(text(u"SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=102 AND SECTION='SERVER_SYNC' AND "
                   u"PARAM='SELF_DATA_LAST_DT'"_qs),
              u"2024-03-15 13:00:00.000"_qs);
}

TEST_F(ServerStepsTest, AZeroServerTimeIsLoggedAndTheOldStampKept) {
    exec(u"UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (102, 'SERVER_SYNC', "
         u"'SELF_DATA_LAST_DT', '2024-01-01 00:00:00.000') MATCHING (DBUSER_ID, SECTION, PARAM)"_qs);
    // Both the zero stamp and an empty value count as a bad server time: each is logged, and the
    // stored stamp is kept.
    for (const QString& zero : {u"1899-12-30 00:00:00.000"_qs, QString()}) {
        // Scripts a single SERVER_DT answer that carries only the value under test.
        server.script({u"SERVER_DT"_qs, u"ALL"_qs, u"OK"_qs, {u"SERVER_DT"_qs}, {{zero}}});
        web = client();
        web->LoadServerTime();
        EXPECT_EQ(web->ResultCode(), wrOK);
        EXPECT_EQ(web->GetSelfDataStamp(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        EXPECT_TRUE(webLog().contains(u"Ошибка запроса времени сервера!\r\nНеверное время - "_qs + zero));
        // The script is cleared so the next round answers with its own value.
        server.clearScripts();
    }
}

TEST_F(ServerStepsTest, JournalRowsGoAfterThirtyDays) {
    // When server commands run, journal rows older than thirty days go: the 31-day row is removed
    // and the 29-day row stays.
    exec(u"INSERT INTO SYNC_APPLIED_COMMAND (DATA_TABLE, ID, APPLIED_DT) VALUES ('DBUSER_COMMAND', 1, "
         u"DATEADD(-31 DAY TO CURRENT_TIMESTAMP))"_qs);
    exec(u"INSERT INTO SYNC_APPLIED_COMMAND (DATA_TABLE, ID, APPLIED_DT) VALUES ('DBUSER_COMMAND', 2, "
         u"DATEADD(-29 DAY TO CURRENT_TIMESTAMP))"_qs);
    web->RunServerCommands();
    ASSERT_EQ(web->ResultCode(), wrOK);
    EXPECT_EQ(text(u"SELECT LIST(ID) FROM SYNC_APPLIED_COMMAND"_qs), u"2"_qs);
}

// A right beyond the command tables that another user gave the role is taken back all the same,
// and the command runs.
TEST_F(ServerStepsTest, ARightAnotherUserGaveTheCommandRoleIsTakenBack) {
    flat(7, kIvanov);
    // The command role is created ahead of time and given SELECT on DBUSER by another user.
    // RunServerCommands is expected to take that grant back and still run the command.
    exec(u"CREATE ROLE DV_SERVER_COMMAND"_qs);
    exec(u"GRANT SELECT ON DBUSER TO ROLE DV_SERVER_COMMAND GRANTED BY OFFICE"_qs);
    server.putRow(u"DBUSER_COMMAND"_qs, {{"ID", "1"}, {"AGENT_ID", "102"}, {"TYPE", "1"},
                                         {"DESCRIPTION", u"Команда 1"_qs},
                                         {"COMMAND", u"UPDATE FLAT SET NOTE_OBJECT = 'ran' WHERE ID = 7"_qs}});
    web->RunServerCommands();
    EXPECT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(text(u"SELECT NOTE_OBJECT FROM FLAT WHERE ID = 7"_qs), u"ran"_qs);
    EXPECT_TRUE(serverIds(u"DBUSER_COMMAND"_qs).isEmpty());
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'DV_SERVER_COMMAND' AND "
                     u"RDB$RELATION_NAME = 'DBUSER'"_qs),
              0);
}

// --- Deletion logs ---------------------------------------------------------------------------

TEST_F(ServerStepsTest, DeletionLogsRemoveWhatTheyNameInSynchronisedTablesOnly) {
    // The log rows carry the current time as their SERVER_DT.
    const QString now = stampOf(QDateTime::currentDateTime());
    flat(10, kAgentWithoutAccount);
    flat(11, kAgentWithoutAccount);
    comment(1, 3, 10);
    comment(2, 3, 11);
    comment(3, 4, 10); // a demand's comment with the same id stays
    // Photo 21 belongs to flat 12, while comment 4 belongs to object 21 of class 3, not to the
    // photo.
    exec(u"INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID) VALUES (21, 3, 12, 1, 104)"_qs);
    flat(12, kAgentWithoutAccount);
    comment(4, 3, 21);
    auto log = [&](const char* id, const char* table, const char* ids) {
        server.putRow(u"DELETE_DATA"_qs, {{"ID", id}, {"AGENCY_ID", "1"}, {"AGENT_ID", "104"}, {"DATA_TABLE", table},
                                          {"DATA_IDS", ids}, {"SERVER_DT", now}});
    };
    // Log 1 removes flats 10 and 11 with their class 3 comments, and log 2 removes photo 21. Log 3
    // names DBUSER and is ignored. Log 4 contains x, and flat 12 stays.
    log("1", "FLAT", "10|11");
    log("2", "OBJECT_PHOTO", "21");
    log("3", "DBUSER", "102");
    log("4", "FLAT", "12|x");

    web->LoadDeletionLogs(false);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE ID IN (10, 11)"_qs), 0);
    // Comment 3 stays because its class is 4, and comment 4 stays because its object is not the
    // deleted photo.
    EXPECT_EQ(text(u"SELECT LIST(ID, ',') FROM (SELECT ID FROM OBJECT_COMMENT ORDER BY ID)"_qs), u"3,4"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OBJECT_PHOTO"_qs), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE ID=12"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM DBUSER WHERE ID=102"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM DELETE_DATA"_qs), 4); // the log is kept
}

TEST_F(ServerStepsTest, PrivateAdvertLogsMoveAndWithdrawAdverts) {
    const QString now = stampOf(QDateTime::currentDateTime());
    for (int id : {31, 32, 33}) {
        exec(u"INSERT INTO OWN_FLAT (ID, ADVERT_TYPE, SERVER_DT) VALUES (%1, 0, '2024-03-15 12:00:00')"_qs.arg(id));
        exec(u"INSERT INTO OWN_PHOTO (ID, OWN_ID, ADVERT_TYPE, SERVER_DT) VALUES (%1, %1, 0, '2024-03-15 12:00:00')"_qs
                 .arg(id));
    }
    comment(5, 23, 33);
    comment(6, 25, 33);
    comment(7, 3, 33);
    // The change to type 2 moves flat and photo 31 and clears their stamps, and the change to 7
    // leaves flat 32 as it was. DEL_OWN removes flat 33 and its class 23 and 25 comments, but not
    // its photo or its class 3 comment.
    server.putRow(u"CHANGE_TYPE_OWN"_qs, {{"ID", "1"}, {"OWN_ID", "31"}, {"ADVERT_TYPE", "0"},
                                          {"NEW_ADVERT_TYPE", "2"}, {"SERVER_DT", now}});
    server.putRow(u"CHANGE_TYPE_OWN"_qs, {{"ID", "2"}, {"OWN_ID", "32"}, {"ADVERT_TYPE", "0"},
                                          {"NEW_ADVERT_TYPE", "7"}, {"SERVER_DT", now}});
    server.putRow(u"DEL_OWN"_qs, {{"ID", "1"}, {"OWN_ID", "33"}, {"ADVERT_TYPE", "0"}, {"SERVER_DT", now}});

    web->LoadOwnAdvertTypeChanges(0);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    web->LoadOwnAdvertDeletions(0);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(scalar(u"SELECT ADVERT_TYPE FROM OWN_FLAT WHERE ID=31 AND SERVER_DT IS NULL"_qs), 2);
    EXPECT_EQ(scalar(u"SELECT ADVERT_TYPE FROM OWN_PHOTO WHERE ID=31 AND SERVER_DT IS NULL"_qs), 2);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OWN_FLAT WHERE ID=32 AND ADVERT_TYPE=0 AND SERVER_DT IS NOT NULL"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OWN_FLAT WHERE ID=33"_qs), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM OWN_PHOTO WHERE OWN_ID=33"_qs), 1);
    EXPECT_EQ(text(u"SELECT LIST(ID) FROM OBJECT_COMMENT"_qs), u"7"_qs);
}

// --- Multi-listing agencies --------------------------------------------------------------------

TEST_F(ServerStepsTest, LeavingAgencyLosesEverythingAndAJoiningOneIsLoadedAfresh) {
    exec(u"INSERT INTO AGENCY (ID, NAME) VALUES (7, 'Уходит')"_qs);
    exec(u"INSERT INTO DBUSER (ID, LOGIN, AGENCY_ID) VALUES (700, 'LEAVER', 7)"_qs);
    exec(u"INSERT INTO AGENCY (ID, NAME) VALUES (8, 'Старое имя')"_qs);
    flat(7000000001, 700, 7);
    flat(8000000001, 800, 8);
    flat(1020000001, kIvanov);
    exec(u"INSERT INTO FLAT_DEMAND (ID, AGENCY_ID, AGENT_ID) VALUES (7000000002, 7, 700)"_qs);
    exec(u"INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID) VALUES (71, 3, 7000000001, 7, "
         u"700)"_qs);
    exec(u"INSERT INTO OBJECT_DETAIL (DATA_CLASS, OBJECT_ID, TYPE_ID, DETAIL_ID) VALUES (4, 7000000002, 1008, 1)"_qs);
    exec(u"INSERT INTO AUTO_MATCH_CHECK (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID) VALUES (3, "
         u"1020000001, 4, 7000000002)"_qs);
    // Agency 7 leaves (type 0) and agency 8 joins (type 1). The client's own agency 1 also gets a
    // type 0 change that must not remove it.
    for (const auto& [id, agency, type] : {std::tuple{"1", "7", "0"}, {"2", "8", "1"}, {"3", "1", "0"}})
        server.putRow(u"INSIDELIST_CHANGE_AGENCY"_qs,
                      {{"ID", id}, {"AGENCY_INSIDE_ID", agency}, {"CHANGE_TYPE", type}, {"SERVER_DT", stamp(1)}});
    server.putRow(u"AGENCY"_qs, {{"ID", "8"}, {"NAME", "Новое имя"}, {"SERVER_DT", stamp(2)}});
    server.putRow(u"DBUSER"_qs, {{"ID", "800"}, {"LOGIN", "JOINER"}, {"AGENCY_ID", "8"}, {"PASS", "secret"},
                                 {"LOCAL_ACCESS", "1"}, {"SERVER_DT", stamp(2)}});

    QString joined;
    QList<TWebTransfer::TMlsAgencyChange> changes;
    // The first call asks from LAST_ID 0 and returns the joined ids and the changes. It removes
    // everything of the leaving agency 7, including object details and match checks, and the old
    // row of agency 8 goes too.
    web->LoadMlsAgencyChanges(joined, changes);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(lastBlock(u"INSIDELIST_CHANGE_AGENCY"_qs)->param(u"LAST_ID"_qs), u"0"_qs);
    EXPECT_EQ(joined, u"8"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM AGENCY WHERE ID IN (7, 8)"_qs), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM DBUSER WHERE AGENCY_ID=7"_qs), 0);
    for (const char* sql : {"SELECT COUNT(*) FROM FLAT WHERE AGENCY_ID<>1", "SELECT COUNT(*) FROM FLAT_DEMAND",
                            "SELECT COUNT(*) FROM OBJECT_PHOTO", "SELECT COUNT(*) FROM OBJECT_DETAIL",
                            "SELECT COUNT(*) FROM AUTO_MATCH_CHECK"})
        EXPECT_EQ(scalar(QString::fromLatin1(sql)), 0) << sql;
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM AGENCY WHERE ID=1"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FLAT WHERE ID=1020000001"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM INSIDELIST_CHANGE_AGENCY"_qs), 0); // stored after the load

    // The joined agency is then loaded afresh. Its user arrives without PASS and with LOCAL_ACCESS
    // 0.
    web->LoadMlsAgencies(joined);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    EXPECT_EQ(text(u"SELECT NAME FROM AGENCY WHERE ID=8"_qs), u"Новое имя"_qs);
    EXPECT_EQ(text(u"SELECT LOGIN FROM DBUSER WHERE ID=800"_qs), u"JOINER"_qs);
    EXPECT_EQ(text(u"SELECT COALESCE(PASS, '') || LOCAL_ACCESS FROM DBUSER WHERE ID=800"_qs), u"0"_qs);
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM DBUSER WHERE AGENCY_ID=1"_qs), 0);
    // Only StoreMlsAgencyChanges records the changes, which moves LastId to 3.
    ASSERT_TRUE(web->StoreMlsAgencyChanges(changes));
    EXPECT_EQ(web->LastId(u"INSIDELIST_CHANGE_AGENCY"_qs), 3);
}

// A partner's agents, filials and phones arrive whenever they change, not only when it joins.
TEST_F(ServerStepsTest, PartnerAgenciesAreKeptCurrentAfterTheyJoined) {
    server.putRow(u"INSIDELIST_CHANGE_AGENCY"_qs,
                  {{"ID", "1"}, {"AGENCY_INSIDE_ID", "8"}, {"CHANGE_TYPE", "1"}, {"SERVER_DT", stamp(1)}});
    server.putRow(u"AGENCY"_qs, {{"ID", "8"}, {"NAME", "Партнёр"}, {"TEL", "111"}, {"SERVER_DT", stamp(2)}});
    server.putRow(u"DBUSER"_qs, {{"ID", "800"}, {"LOGIN", "FIRST"}, {"AGENCY_ID", "8"}, {"SERVER_DT", stamp(2)}});
    // On the first load, DBUSER is asked for by the joined agency's id.
    ASSERT_TRUE(web->LoadMultilisting()) << webLog().toStdString();
    EXPECT_EQ(text(u"SELECT LOGIN FROM DBUSER WHERE ID=800"_qs), u"FIRST"_qs);
    // The agency list holds just the joined agency 8.
    EXPECT_EQ(lastBlock(u"DBUSER"_qs)->paramList(u"AGENCY_ID]["_qs), QStringList{u"8"_qs});

    server.putRow(u"DBUSER"_qs, {{"ID", "801"}, {"LOGIN", "SECOND"}, {"AGENCY_ID", "8"}, {"SERVER_DT", stamp(5)}});
    server.putRow(u"FILIAL"_qs, {{"ID", "81"}, {"NAME", "Новый филиал"}, {"AGENCY_ID", "8"}, {"SERVER_DT", stamp(5)}});
    server.putRow(u"AGENCY"_qs, {{"ID", "8"}, {"TEL", "222"}, {"SERVER_DT", stamp(5)}});
    server.putRow(u"DBUSER"_qs, {{"ID", "900"}, {"LOGIN", "STRANGER"}, {"AGENCY_ID", "9"}, {"SERVER_DT", stamp(5)}});
    // Requests are cleared so that lastBlock sees only the second load's blocks.
    server.clearRequests();
    web = client();
    ASSERT_TRUE(web->LoadMultilisting()) << webLog().toStdString();
    for (const char* table : {"AGENCY", "FILIAL", "DBUSER"}) {
        const SyncBlock* b = lastBlock(QString::fromLatin1(table), u"ALL"_qs);
        ASSERT_NE(b, nullptr) << table;
        // The newest stamp of the partners' rows held here (none of a filial yet).
        EXPECT_EQ(b->param(u"SERVER_DT"_qs), qstrcmp(table, "FILIAL") == 0 ? u"1899-12-30 00:00:00.000"_qs : stamp(2))
            << table;
        // Later loads ask by stamp with no agency list, yet STRANGER of agency 9 is still not
        // taken.
        EXPECT_TRUE(b->paramList(u"AGENCY_ID]["_qs).isEmpty()) << table;
    }
    EXPECT_EQ(text(u"SELECT LOGIN FROM DBUSER WHERE ID=801"_qs), u"SECOND"_qs);
    EXPECT_EQ(text(u"SELECT NAME FROM FILIAL WHERE ID=81"_qs), u"Новый филиал"_qs);
    EXPECT_EQ(text(u"SELECT TEL FROM AGENCY WHERE ID=8"_qs), u"222"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM DBUSER WHERE ID=900"_qs), 0); // no partner's
}

// --- Schema ------------------------------------------------------------------------------------

TEST_F(ServerStepsTest, ServerOnlyTablesStayOutOfTheLocalDatabase) {
    // These tables exist only on the fake, and none of them appears in the local system catalogue.
    for (const char* t : {"DBUSER_PC_LINK", "DBUSER_COMMAND", "SERVER_DT"})
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='"_qs + QString::fromLatin1(t) +
                         u'\''),
                  0)
            << t;
}

} // namespace
