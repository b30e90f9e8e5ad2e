/*
 * Tests the data module's handling of pending OBJECT_FROM_OWN rows. SetUp seeds five flats and one
 * pending row per flat, then installs a recording server link. Each test drives
 * ProcessObjectsFromOwn through either a scripted question hook or the message box answerer. It
 * then checks which rows became PROCESSED, which flats went inactive, and what ids reached
 * UploadObjectsFromOwn. The link is installed after the base SetUp and cleared in TearDown before
 * the base teardown, so the data module never holds a pointer to a destroyed member. The last test
 * covers AddObjectFromOwn and DeleteOwn.
 */
#include "DataQueriesFixture.h"

#include "core/base/ServerLink.h"

namespace {

// The synchronisation's uploads, as the data module hands them over.
class RecordingLink : public TServerLink {
public:
    // Keeps the id string exactly as passed and always answers wrOK, so a test can compare the
    // full joined payload and the processing never sees a failed upload.
    int UploadObjectsFromOwn(const QString& ids) override {
        uploads << ids;
        return wrOK;
    }
    QStringList uploads;
};

class DataOwnTest : public DataQueriesTest {
protected:
    void SetUp() override {
        DataQueriesTest::SetUp();
        // The link is a fixture member; TearDown resets the pointer to nullptr before that member
        // goes away.
        SetServerLink(&link);
        // Three active flats of the user made from adverts that the operator removed, one
        // archived flat and one of another agent.
        for (qint64 id : {1020000001, 1020000002, 1020000003})
            flat(id, kIvanov, {{QStringLiteral("ACTIVE_SALE"), 1}});
        flat(1020000004, kIvanov, {{QStringLiteral("ACTIVE_NOT"), 1}});
        flat(1030000001, kPetrova);
        // Each of the five flats gets a pending row with DELETE_TYPE 1 and PROCESSED 0. ID runs 1
        // to 5, and OWN_ID reads row after it was incremented, so the first row gets 500 + 2 = 502
        // and the last 506.
        qint64 row = 1;
        for (qint64 object : {1020000001, 1020000002, 1020000003, 1020000004, 1030000001})
            insert(QStringLiteral("OBJECT_FROM_OWN"), {{QStringLiteral("ID"), row++},
                                                       {QStringLiteral("AGENCY_ID"), 1},
                                                       {QStringLiteral("DATA_CLASS"), 3},
                                                       {QStringLiteral("OBJECT_ID"), object},
                                                       {QStringLiteral("OWN_ID"), 500 + row},
                                                       {QStringLiteral("DELETE_TYPE"), 1},
                                                       {QStringLiteral("PROCESSED"), 0}});
        // Rows come in the order the database gives them; the questions follow that order.
        order = column(QStringLiteral(
            "SELECT ofo.object_id FROM OBJECT_FROM_OWN ofo JOIN V_CHECK_OBJECT o ON "
            "o.data_class=ofo.data_class and "
            "o.ID=ofo.object_id and o.active_not=0 and o.agent_id=102 WHERE ofo.delete_type in (1,2) and "
            "ofo.processed=0"));
        // Only three of the five rows qualify: 1020000004 has active_not=1 and 1030000001 belongs
        // to another agent. Their order is whatever the database returns, so tests index into this
        // list instead of naming ids.
        ASSERT_EQ(order.size(), 3);
    }
    void TearDown() override {
        SetServerLink(nullptr);
        DataQueriesTest::TearDown();
    }
    // Answers the questions in turn and records which records were asked about.
    void answer(QList<int> answers) {
        // The lambda is mutable because takeFirst consumes its own copy of the answers. A test
        // must script at least as many answers as questions it expects, and every question must be
        // about data class 3 with delete type 1, as seeded.
        dm.deleteOwnMessageHook = [this, answers](QWidget*, int dataClass, int deleteType,
                                                  qint64 id) mutable {
            EXPECT_EQ(dataClass, 3);
            EXPECT_EQ(deleteType, 1);
            asked << QString::number(id);
            return answers.takeFirst();
        };
    }
    // The upload carries OBJECT_FROM_OWN row ids, not object ids, so expectations are built
    // through this lookup.
    QString rowIdOf(const QString& objectId) {
        return scalar(QStringLiteral("SELECT ID FROM OBJECT_FROM_OWN WHERE OBJECT_ID=%1").arg(objectId))
            .toString();
    }

    RecordingLink link;
    QStringList order, asked;
};

TEST_F(DataOwnTest, CancelAtTheSecondRowProcessesOnlyTheFirst) {
    // Answer 3 at the second row stops the run, so the third answer is never used. Only the first
    // row is marked processed, with LOCAL_CHANGE_TYPE 2, and uploaded. Its flat stays active,
    // because the one flat left with ACTIVE_NOT=1 is the seeded archived one.
    answer({1, 3, 1});
    dm.ProcessObjectsFromOwn(nullptr, dm.DBTransaction);
    EXPECT_EQ(asked, order.mid(0, 2));
    EXPECT_EQ(column(QStringLiteral("SELECT OBJECT_ID FROM OBJECT_FROM_OWN WHERE PROCESSED=1")),
              order.mid(0, 1));
    EXPECT_EQ(link.uploads, QStringList{rowIdOf(order[0])});
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT LOCAL_CHANGE_TYPE FROM OBJECT_FROM_OWN WHERE PROCESSED=1")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ACTIVE_NOT=1")).toInt(),
              1); // only the archived one
}

TEST_F(DataOwnTest, WithdrawnAndKeptRowsAreMarkedTogetherAndUploadedAtOnce) {
    // Answer 2 withdraws the first and third flats and 1 keeps the second. All three rows are
    // still marked processed and go up in one call, joined by QChar(2). No update transaction
    // remains open and no web log file appears.
    answer({2, 1, 2});
    dm.ProcessObjectsFromOwn(nullptr, dm.DBTransaction);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJECT_FROM_OWN WHERE PROCESSED=1")).toInt(), 3);
    QStringList withdrawn{order[0], order[2]};
    withdrawn.sort();
    EXPECT_EQ(column(QStringLiteral("SELECT ID FROM FLAT WHERE ACTIVE_NOT=1 AND ID<>1020000004 ORDER BY ID")),
              withdrawn);
    ASSERT_EQ(link.uploads.size(), 1);
    EXPECT_EQ(link.uploads[0],
              QStringList({rowIdOf(order[0]), rowIdOf(order[1]), rowIdOf(order[2])}).join(QChar(2)));
    EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
    EXPECT_FALSE(QFile::exists(WebLogFileName()));
}

TEST_F(DataOwnTest, WithoutTheDialogAMessageBoxAsks) {
    QStringList texts;
    // With no hook set, the question goes to a message box. The first box answers No, which
    // withdraws that flat; the second answers Cancel, so the third row is never asked about.
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        texts << r.text;
        return texts.size() == 1 ? QMessageBox::No : QMessageBox::Cancel;
    });
    dm.ProcessObjectsFromOwn(nullptr, dm.DBTransaction);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(u"Объект - квартира № "_qs)) << texts[0].toStdString();
    EXPECT_TRUE(
        texts[0].contains(u"Объявление, из которого был создан этот объект убрано оператором из базы данных "
                          "частных объявлений."_qs));
    EXPECT_EQ(column(QStringLiteral("SELECT OBJECT_ID FROM OBJECT_FROM_OWN WHERE PROCESSED=1")),
              order.mid(0, 1));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACTIVE_NOT FROM FLAT WHERE ID=%1").arg(order[0])).toInt(), 1);
}

TEST_F(DataOwnTest, FailuresGoToTheWebLog) {
    // Without the DELETE_TYPE column the selection itself fails, so no question is asked and
    // nothing is uploaded. The error text naming the column goes to the web log file.
    exec(QStringLiteral("ALTER TABLE OBJECT_FROM_OWN DROP DELETE_TYPE"));
    answer({1, 1, 1});
    dm.ProcessObjectsFromOwn(nullptr, dm.DBTransaction);
    EXPECT_TRUE(asked.isEmpty());
    QFile web(WebLogFileName());
    ASSERT_TRUE(web.open(QIODevice::ReadOnly));
    EXPECT_TRUE(web.readAll().contains("DELETE_TYPE"));
    EXPECT_TRUE(link.uploads.isEmpty());
}

TEST_F(DataOwnTest, AdvertRowsOfTheUser) {
    exec(QStringLiteral("DELETE FROM OBJECT_FROM_OWN"));
    // The added row is already processed, has LOCAL_CHANGE_TYPE 1, and takes the user id as its ID
    // prefix: for example, an ID of 1020000001 divided by 10000000 gives 102.
    dm.AddObjectFromOwn(777);
    fb::Transaction tr(dm.Database);
    fb::Query q(tr, QStringLiteral("SELECT * FROM OBJECT_FROM_OWN"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(QStringLiteral("OWN_ID")).asInt64(), 777);
    EXPECT_EQ(q.field(QStringLiteral("AGENT_ID")).asInt(), kIvanov);
    EXPECT_EQ(q.field(QStringLiteral("AGENCY_ID")).asInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("PROCESSED")).asInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("LOCAL_CHANGE_TYPE")).asInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("ID")).asInt64() / 10000000, kIvanov);
    q.close();
    tr.commit();

    // After DeleteOwn no OWN_FLAT, OWN_PHOTO or data class 23 OBJECT rows remain, but
    // OBJECT_FROM_OWN keeps the row added above.
    insert(QStringLiteral("OWN_FLAT"), {{QStringLiteral("ID"), 9001}, {QStringLiteral("ADVERT_TYPE"), 0}});
    insert(QStringLiteral("OWN_PHOTO"), {{QStringLiteral("ID"), 1}, {QStringLiteral("OWN_ID"), 9001}});
    dm.DeleteOwn();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OWN_FLAT")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OWN_PHOTO")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJECT WHERE DATA_CLASS=23")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJECT_FROM_OWN")).toInt(), 1);
}

} // namespace
