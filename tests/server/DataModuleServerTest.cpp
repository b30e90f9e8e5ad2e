#include "ServerFixture.h"

#include <QDir>

#include <unistd.h>

namespace {

TEST_F(ServerWorkstationTest, OpensTheServersDatabaseNamedInTheIniFile) {
    // dev.ini says "not a network installation"; the server in the ini file outweighs it.
    QFile dev(ProgramSettings().DevIniFileName());
    ASSERT_TRUE(dev.open(QIODevice::WriteOnly));
    dev.write("[Common]\r\nIsNetVersion=False\r\n");
    dev.close();

    ASSERT_TRUE(openWorkstation()) << log().toStdString();
    ASSERT_TRUE(ProgramSettings().LoadDevIni());
    EXPECT_EQ(ProgramSettings().ConnectionString, server().host() + u':' + served->path());
    EXPECT_TRUE(ProgramSettings().NetworkMode);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(logEntries(), 0);

    // Over the network, from this program, as the ini file's user.
    EXPECT_EQ(
        value(QStringLiteral("SELECT MON$REMOTE_PROTOCOL || ' ' || MON$REMOTE_PID || ' ' || TRIM(MON$USER) "
                             "FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")),
        QStringLiteral("TCPv4 %1 SYSDBA").arg(::getpid()));
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT LIST(NAME_AS, ', ') FROM (SELECT NAME_AS FROM DBUSER WHERE AGENCY_ID = 1 "
                  "ORDER BY ID)")),
              "Смирнова А.В., Иванов С.П., Петрова О.И.");
    ASSERT_TRUE(dm->LoadConfig());
    EXPECT_EQ(ProgramSettings().AgencyId, 1);

    // Every workstation of the office has the key of the database on the server, not of
    // its own disk.
    const QString key = dm->GetWorkstationKey();
    EXPECT_EQ(key, value(QStringLiteral("SELECT SKEY FROM SERVER_KEY")));
    EXPECT_EQ(key.size(), 36) << key.toStdString();
}

TEST_F(ServerWorkstationTest, WhatTheServerRefusesDecidesBetweenTheAccessBoxAndTheRestoreOffer) {
    const QString accessText = QStringLiteral("Программа не может получить доступ к файлу базы данных. "
                                              "Пожалуйста обратитесь к системному администратору.");
    const QString missing = QDir(served->folder()).filePath(QStringLiteral("none.fdb"));
    struct Case {
        const char* name;
        QString user, password, dbName;
        bool restoreOffered;
        const char* logged; // the engine's own words in the error log
    };
    const Case cases[] = {
        {"wrong password", server().user(), server().password() + u'x', served->path(), false,
         "Your user name and password are not defined"},
        {"no password", server().user(), QString(), served->path(), false,
         "Your user name and password are not defined"},
        {"unknown user", QStringLiteral("AGENT"), server().password(), served->path(), false,
         "Your user name and password are not defined"},
        // A database missing on the server may come back from a backup.
        {"no such database", server().user(), server().password(), missing, true,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        writeIni(server().host(), c.dbName, c.user, c.password);
        int restores = 0;
        boxAnswer = [](const MessageBoxRequest&) { return QMessageBox::No; };
        EXPECT_TRUE(ProgramSettings().LoadIni());
        dm = std::make_unique<TDM>();
        dm->setConnectParams(ProgramSettings());
        dm->restoreHook = [&] {
            ++restores;
            return false;
        };
        EXPECT_FALSE(dm->OpenDatabase());
        EXPECT_EQ(restores, 0);
        ASSERT_EQ(boxes.size(), 1);
        if (c.restoreOffered) {
            EXPECT_EQ(boxes[0].caption, "Восстановить БД?");
            EXPECT_TRUE(
                boxes[0].text.endsWith(QStringLiteral("Восстановить базу данных из резервной копии?")));
            EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("IBErrorCode=335544344")))
                << boxes[0].text.toStdString();
        } else {
            EXPECT_EQ(boxes[0].text, accessText);
            EXPECT_EQ(boxes[0].caption, "Ошибка");
            EXPECT_EQ(boxes[0].icon, MsgIcon::Error);
            EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
        }
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
        EXPECT_FALSE(dm->Database.isConnected());
    }
}

// The other workstation: an attachment of its own to the same database on the server.
class ServerTwoWorkstationsTest : public ServerWorkstationTest {
protected:
    void SetUp() override {
        ServerWorkstationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(openWorkstation()) << log().toStdString();
        CurrentUser().Id = 102;
        CurrentUser().AgencyId = 1;
        other.attach(served->params());
        dvtest::clearDemoRecords(other);
    }
    void TearDown() override {
        if (other.isConnected())
            other.detach();
        ServerWorkstationTest::TearDown();
    }
    QString otherValue(const QString& sql) {
        fb::Transaction tr(other);
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asString() : QStringLiteral("<none>");
    }
    // The agency's flats for sale as the navigator counts them, through the data module's
    // read transaction.
    int flatsForSale() {
        return dm->read(QStringLiteral("SELECT ACOUNT FROM GET_OBJECTS_COUNT_LIVING(0, 102) "
                                       "WHERE DATA_CLASS = 3 AND DATA_SUB_CLASS = 2"),
                        -1, [](fb::Query& q) {
                            q.open();
                            return q.next() ? q.field(0).asInt() : -1;
                        });
    }

    fb::Database other;
};

TEST_F(ServerTwoWorkstationsTest, EachSeesWhatTheOtherCommittedAndNothingElse) {
    // Texts cross the network in both directions whole.
    dm->SetConfig(QStringLiteral("T"), QStringLiteral("NOTE"), QStringLiteral("Позвонить Петровой до 10:00"));
    EXPECT_EQ(otherValue(QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION = 'T' AND PARAM = 'NOTE'")),
              "Позвонить Петровой до 10:00");

    EXPECT_EQ(flatsForSale(), 0);
    // The read transaction stays open between the counts, as the navigator's does.
    EXPECT_TRUE(dm->DBTransaction.isActive());
    fb::Transaction editing(other);
    {
        fb::Query q(editing,
                    QStringLiteral("INSERT INTO FLAT (AGENCY_ID, AGENT_ID, ACTIVE_SALE, ADDRESS_NOTE) "
                                   "VALUES (1, 103, 1, 'Ленина, 5')"));
        q.execute();
    }
    EXPECT_EQ(flatsForSale(), 0) << "not committed yet";
    editing.commit();
    EXPECT_EQ(flatsForSale(), 1) << "committed on the other workstation";
    EXPECT_TRUE(dm->DBTransaction.isActive());

    // While the other workstation holds a change of that flat, counting goes on without waiting.
    editing.start();
    {
        fb::Query q(editing, QStringLiteral("UPDATE FLAT SET ACTIVE_SALE = 0 WHERE AGENT_ID = 103"));
        q.execute();
    }
    EXPECT_EQ(flatsForSale(), 1);

    // Both make records at once; the ids come from the database and never collide.
    const qint64 mine = dm->GenObjectId(3);
    qint64 theirs = 0;
    {
        fb::Query q(editing, QStringLiteral("EXECUTE PROCEDURE GEN_OBJECT_ID(103, 3)"));
        q.execute();
        theirs = q.field(QStringLiteral("ID")).asInt64();
    }
    EXPECT_EQ(mine / 10000000, 102);
    EXPECT_EQ(theirs / 10000000, 103);
    ASSERT_TRUE(dm->write(QStringLiteral("INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, ACTIVE_SALE) "
                                         "VALUES (:ID, 1, 102, 1)"),
                          false, [&](fb::Query& q) {
                              q.setParam(QStringLiteral("ID"), mine);
                              q.execute();
                              return true;
                          }));
    editing.rollback();
    EXPECT_EQ(flatsForSale(), 2);
    EXPECT_EQ(otherValue(QStringLiteral("SELECT LIST(AGENT_ID || ':' || ACTIVE_SALE) FROM "
                                        "(SELECT AGENT_ID, ACTIVE_SALE FROM FLAT ORDER BY AGENT_ID)")),
              "102:1,103:1");
    EXPECT_EQ(logEntries(), 0);
}

TEST_F(ServerTwoWorkstationsTest, BackgroundCountsRunOnAttachmentsOfTheirOwnOneAfterAnother) {
    // Every attachment notes when it comes and goes, through the database's own triggers.
    other.executeImmediate(QStringLiteral("CREATE SEQUENCE ATTACH_SEQ"));
    other.executeImmediate(QStringLiteral("CREATE TABLE ATTACH_LOG (SEQ INTEGER, ATT BIGINT, EVENT CHAR(1), "
                                          "PROTOCOL VARCHAR(20), PID INTEGER)"));
    for (const char* event : {"CONNECT", "DISCONNECT"})
        other.executeImmediate(
            QStringLiteral(
                "CREATE TRIGGER ATTACH_%1 ACTIVE ON %1 AS BEGIN "
                "INSERT INTO ATTACH_LOG VALUES (NEXT VALUE FOR ATTACH_SEQ, CURRENT_CONNECTION, '%2', "
                "RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL'), RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PID')); "
                "END")
                .arg(QLatin1String(event), QString(QLatin1Char(event[0]))));
    const QString workstations = value(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")) + u',' +
                                 otherValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));

    // The other workstation holds an uncommitted change of a record that the counts read.
    exec(QStringLiteral("INSERT INTO FLAT (AGENCY_ID, AGENT_ID, ACTIVE_SALE) VALUES (1, 103, 1)"));
    fb::Transaction editing(other);
    fb::Query edit(editing, QStringLiteral("UPDATE FLAT SET ACTIVE_SALE = 0"));
    edit.execute();

    dm->StartObjectCounts();
    // The attachments other than the two workstations', in order: C(onnect) and D(isconnect).
    const QString sql = QStringLiteral("SELECT LIST(EVENT || ATT || ' ' || PROTOCOL || ' ' || PID, '|') FROM "
                                       "(SELECT * FROM ATTACH_LOG WHERE ATT NOT IN (%1) ORDER BY SEQ)")
                            .arg(workstations);
    QStringList events;
    ASSERT_TRUE(waitFor([&] {
        events = otherValue(sql).split(u'|', Qt::SkipEmptyParts);
        return events.count() >= 6;
    })) << events.join(u'\n').toStdString();
    waitFor([] { return false; }, 300);
    events = otherValue(sql).split(u'|', Qt::SkipEmptyParts);
    ASSERT_EQ(events.size(), 6) << events.join(u'\n').toStdString();
    const QString tail = QStringLiteral(" TCPv4 %1").arg(::getpid());
    QStringList attachments;
    for (int i = 0; i < 6; i += 2) {
        SCOPED_TRACE(i / 2 + 1);
        // Each link attaches over the network from this program, and is gone before the next comes.
        EXPECT_TRUE(events[i].startsWith(u'C') && events[i].endsWith(tail)) << events[i].toStdString();
        EXPECT_EQ(events[i + 1], u'D' + events[i].mid(1));
        attachments << events[i].section(u' ', 0, 0);
    }
    attachments.removeDuplicates();
    EXPECT_EQ(attachments.size(), 3);
    EXPECT_EQ(logEntries(), 0) << "every count ran to its end: " << log().toStdString();
    editing.rollback();
}

} // namespace
