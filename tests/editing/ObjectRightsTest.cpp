/*
 * Tests the object-rights helpers against the editing fixture's database. It covers the text form
 * of pending rights changes, clearing a user's pending transfers through chunked SQL, recording a
 * transfer only when the giver may pass the object on, and reading a record's rights and agent.
 * Tests seed CHANGE_RIGHT and FLAT directly with Sql and read results back with Scalar and Count.
 * The fixture resets the global RightsTransferPending flag after each test, so a transfer recorded
 * in one test does not leak into the next.
 */
#include "EditingFixture.h"

#include "core/base/SyncServices.h"
#include "editing/base/EditExceptions.h"
#include "editing/base/ObjectRights.h"
#include "firebird/Error.h"

using namespace edtest;

namespace {

class ObjectRightsTest : public EditingTest {
protected:
    void TearDown() override {
        // ChangeObjectRight sets this global flag when it records a transfer, so it is cleared
        // before the base teardown runs.
        RightsTransferPending = false;
        EditingTest::TearDown();
    }
};

} // namespace

// AddChangeRight takes class, mode, object, but the text writes class=object=mode, e.g. (3, 1,
// 120000045) gives "3=120000045=1"; records are joined by '|' and an empty list gives an empty
// string.
TEST(ChangeRightsText, JoinsEachRecordAsClassIdAndMode) {
    TChangeRights changes;
    EXPECT_EQ(ChangeRightsText(changes), "");
    AddChangeRight(changes, 3, 1, 120000045);
    EXPECT_EQ(ChangeRightsText(changes), "3=120000045=1");
    // AddChangeRight returns the index of the appended record, so the second record reports 1.
    EXPECT_EQ(AddChangeRight(changes, 11, 2, 77), 1);
    EXPECT_EQ(ChangeRightsText(changes), "3=120000045=1|11=77=2");
}

// 3000 pending flats of IVANOV (Кв-1 among them, waiting for PETROVA) and one of PETROVA's.
TEST_F(ObjectRightsTest, ClearChangeRightsUndoesTheUsersPendingTransfersInChunks) {
    // Inserts 2999 rows for objects 1020005000..1020008998 from agent 102 to 103; with kFlat1
    // below that makes 3000 pending rows, exactly two chunks of 1500.
    Sql(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                       "WHILE (I < 2999) DO BEGIN "
                       "INSERT INTO CHANGE_RIGHT (DATA_CLASS, OBJECT_ID, CHANGE_TYPE, AGENT_ID, TO_AGENT_ID) "
                       "VALUES (3, 1020005000 + :I, 1, 102, 103); I = I + 1; END END"));
    Sql(QStringLiteral("INSERT INTO CHANGE_RIGHT (DATA_CLASS, OBJECT_ID, CHANGE_TYPE, AGENT_ID, TO_AGENT_ID) "
                       "VALUES (3, %1, 1, 102, 103)").arg(kFlat1));
    // The flat also carries its target agent, so the clear must reset FLAT.TO_AGENT_ID as well as
    // delete the pending row.
    Sql(QStringLiteral("UPDATE FLAT SET TO_AGENT_ID=103 WHERE ID=%1").arg(kFlat1));
    // A pending row given by agent 103 must survive clearing agent 102's transfers.
    Sql(QStringLiteral("INSERT INTO CHANGE_RIGHT (DATA_CLASS, OBJECT_ID, CHANGE_TYPE, AGENT_ID, TO_AGENT_ID) "
                       "VALUES (3, %1, 1, 103, 101)").arg(kFlat2));

    const QStringList script = ClearChangeRightsScript(dm.DBUpdateTransaction, kIvanov);
    // 3000 objects in chunks of 1500 give two DELETE and two UPDATE statements; a failure prints
    // the first 400 characters of the script.
    ASSERT_EQ(script.size(), 4) << script.join(u'\n').left(400).toStdString();
    for (const QString& line : script) {
        EXPECT_TRUE(line.startsWith("DELETE FROM CHANGE_RIGHT WHERE DATA_CLASS=3 and OBJECT_ID IN (") ||
                    line.startsWith("UPDATE FLAT SET TO_AGENT_ID=0 WHERE ID IN ("))
            << line.left(80).toStdString();
        // 1499 commas mean 1500 ids in each IN list.
        EXPECT_EQ(line.count(u',') + 1, 1500);
    }
    EXPECT_EQ(script.filter("DELETE").size(), 2);

    ClearChangeRights(dm.DBUpdateTransaction, kIvanov);

    // ClearChangeRights ends the transaction it used, so none is left active.
    EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
    EXPECT_EQ(Scalar("SELECT LIST(OBJECT_ID) FROM CHANGE_RIGHT").toString(), QString::number(kFlat2));
    // Count returns the single selected value here, the reset TO_AGENT_ID.
    EXPECT_EQ(Count(QStringLiteral("SELECT TO_AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)), 0);
    // Nothing pending: nothing runs.
    EXPECT_NO_THROW(ClearChangeRights(dm.DBUpdateTransaction, kIvanov));
}

TEST_F(ObjectRightsTest, ClearChangeRightsRollsBackAndRaisesOnAFailure) {
    Sql(QStringLiteral("INSERT INTO CHANGE_RIGHT (DATA_CLASS, OBJECT_ID, CHANGE_TYPE, AGENT_ID, TO_AGENT_ID) "
                       "VALUES (3, %1, 1, 102, 103)").arg(kFlat1));
    Sql(QStringLiteral("UPDATE FLAT SET TO_AGENT_ID=103 WHERE ID=%1").arg(kFlat1));
    // The trigger raises a database exception on kFlat1's update, so the clear fails partway
    // through its script.
    Sql(QStringLiteral("CREATE TRIGGER FLAT_TEST_REFUSES FOR FLAT BEFORE UPDATE AS BEGIN "
                       "IF (OLD.ID = %1) THEN EXCEPTION E_BAD_RIGHTS_ITEM; END").arg(kFlat1));

    EXPECT_THROW(ClearChangeRights(dm.DBUpdateTransaction, kIvanov), std::exception);

    EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
    // The kept row and the unchanged target agent show that every statement run before the failure
    // was rolled back.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHANGE_RIGHT"), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT TO_AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)), 103);
}

TEST_F(ObjectRightsTest, ATransferIsRecordedOnlyForWhatTheGiverMayPassOn) {
    // Cleared first so the check below proves refused calls leave the flag unset.
    RightsTransferPending = false;
    // IVANOV may not pass on (nor take over) PETROVA's flat.
    for (int receiver : {kAdmin, kIvanov}) {
        // ChangeObjectRight returns false and records nothing when the giver lacks the right to
        // pass the object on; the same holds when giver and receiver are one user.
        EXPECT_FALSE(ChangeObjectRight(dm.DBUpdateTransaction, kIvanov, receiver, 1, true, kFlat2, 3));
        EXPECT_FALSE(RightsTransferPending);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHANGE_RIGHT"), 0);
    EXPECT_TRUE(errorLog().contains("E_RIGHTS_NOT_GIVEN")) << errorLog().toStdString();

    // The filial's boss takes over ADMIN's flat of her filial; his own flat IVANOV passes on.
    const qint64 adminsFlat = 1010000106;
    EXPECT_TRUE(ChangeObjectRight(dm.DBUpdateTransaction, kPetrova, kPetrova, 1, true, adminsFlat, 3));
    EXPECT_TRUE(RightsTransferPending);
    EXPECT_TRUE(ChangeObjectRight(dm.DBUpdateTransaction, kIvanov, kPetrova, 1, true, kFlat1, 3));
    EXPECT_EQ(Count(QStringLiteral("SELECT TO_AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)), kPetrova);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHANGE_RIGHT"), 2);

    // A failed take-over is undone by its pending row only.
    UndoObjectRightTake(dm.DBUpdateTransaction, kPetrova, 3, adminsFlat);
    EXPECT_EQ(Scalar("SELECT LIST(OBJECT_ID) FROM CHANGE_RIGHT").toString(), QString::number(kFlat1));
}

TEST_F(ObjectRightsTest, RightsAndAgentOfARecord) {
    TObjectRight right;
    ASSERT_TRUE(GetObjectRight(dm.DBTransaction, 3, kIvanov, kFlat2, right));
    EXPECT_EQ(right.DataClass, 3);
    EXPECT_EQ(right.ObjectId, kFlat2);
    EXPECT_FALSE(right.AllowEdit);
    ASSERT_TRUE(GetObjectRight(dm.DBTransaction, 3, kPetrova, kFlat2, right));
    EXPECT_TRUE(right.AllowFullView && right.AllowChangeRight && right.AllowEdit);

    EXPECT_EQ(GetObjectAgentId(dm.DBTransaction, 3, kFlat1), kIvanov);
    Sql(QStringLiteral("UPDATE FLAT SET AGENT_ID=0 WHERE ID=%1").arg(kFlat1));
    // An agent of 0 and an id with no row both make GetObjectAgentId throw EAgentUnknown.
    for (qint64 id : {kFlat1, qint64(42)}) {
        try {
            GetObjectAgentId(dm.DBTransaction, 3, id);
            ADD_FAILURE() << id;
        } catch (const EAgentUnknown& e) {
            EXPECT_EQ(e.message(), "Ошибка вычисления агента объекта.");
        }
    }

    TObjectRights rights;
    // AddObjectRight takes class, full view, change right, edit and object, and returns the new
    // record's index.
    EXPECT_EQ(AddObjectRight(rights, 11, true, false, true, 77), 0);
    EXPECT_EQ(AddObjectRight(rights, 3, false, false, false, 5), 1);
    EXPECT_TRUE(rights[0].AllowFullView && !rights[0].AllowChangeRight && rights[0].AllowEdit);
    EXPECT_EQ(rights[1].ObjectId, 5);
}
