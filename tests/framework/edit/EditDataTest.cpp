/*
 * Exercises the record editor engine against a database, with each outcome checked through the
 * other connection's helpers. Each test builds a window of controls and binds them to columns with
 * AddField. It may set hooks such as OnNewRecord, OnBeforeLoad, OnBeforePost or OnValidate, or
 * override a virtual step. Then it calls Open, changes controls, and finishes with Save or Cancel,
 * in that order. The fixture's boxes collects the message boxes raised, and answers queues the
 * replies they receive in turn, so dialogs never wait for a user.
 */
#include "EditFixture.h"

#include "framework/edit/EditWidgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// Gives the database fixture a name of its own for the editor tests.
class EditDataTest : public EditDbTest {};

// Beyond 32 bits, so that a value cut to an integer shows.
constexpr qint64 kNewId = 5'000'000'001;

TEST_F(EditDataTest, NewRecordIsCommittedBeforeLoadingAndCancelDeletesIt) {
    QWidget window;
    auto* edName = new QLineEdit(&window);
    TTestEditData ed(&window, *record, 0, 0, 0);
    // The id the new record receives; it is read back below as the ID column of the stored row.
    ed.NextId = kNewId;
    ed.AddField(edName, QStringLiteral("NAME"));
    bool noIdArgument = true;
    // noIdArgument starts true, so a false value afterwards proves the hook ran and was told an id
    // was supplied.
    ed.OnNewRecord = [&](bool noId) {
        noIdArgument = noId;
        record->Set(QStringLiteral("ID"), ed.RecordId);
        record->Set(QStringLiteral("NAME"), QStringLiteral("новая"));
        return true;
    };
    // Starts at -1, so a hook that never ran cannot pass for a count of 0 or 1.
    int seenBeforeLoad = -1;
    ed.OnBeforeLoad = [&] {
        // Counting through the other connection sees only committed rows, so 1 here means the new
        // row was committed before loading began.
        seenBeforeLoad = otherCount(kNewId);
        return true;
    };

    ed.Open();

    ASSERT_FALSE(ed.Failed);
    EXPECT_TRUE(ed.IsNew);
    EXPECT_FALSE(noIdArgument);
    EXPECT_EQ(seenBeforeLoad, 1);
    EXPECT_EQ(otherValue(kNewId, QStringLiteral("ID")).toLongLong(), kNewId);
    EXPECT_EQ(edName->text(), QStringLiteral("новая"));
    // Values written by OnNewRecord and loaded into the controls do not count as user changes.
    EXPECT_FALSE(ed.GetModified());

    // Cancel on a new record must remove the committed row and end the update transaction.
    ed.Cancel();
    EXPECT_EQ(otherCount(kNewId), 0);
    EXPECT_FALSE(updateTr.isActive());
}

TEST_F(EditDataTest, CancelWhoseDeleteFailsLeavesATraceInTheLogAndRaisesNothing) {
    QWidget window;
    TTestEditData ed(&window, *record, 0, 0, 0);
    ed.NextId = kNewId;
    ed.OnNewRecord = [&](bool) {
        record->Set(QStringLiteral("ID"), ed.RecordId);
        return true;
    };
    ed.Open();
    ASSERT_FALSE(ed.Failed);
    // The child row is added after Open, once the new parent is committed, so the delete run by
    // Cancel hits the foreign key.
    otherExec(QStringLiteral("INSERT INTO EDIT_TEST_CHILD (ID, PARENT_ID) VALUES (1, :P)"),
              {{QStringLiteral("P"), kNewId}});
    // The log starts empty, so any FOREIGN KEY text found later can only come from Cancel.
    ASSERT_TRUE(errorLog().isEmpty());

    EXPECT_NO_THROW(ed.Cancel());

    EXPECT_EQ(otherCount(kNewId), 1);
    EXPECT_TRUE(errorLog().contains("FOREIGN KEY")) << errorLog().constData();
    // The failure stays in the log only; no message box reaches the user.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditDataTest, SaveWritesOnlyWhatTheUserChanged) {
    otherExec(QStringLiteral("INSERT INTO EDIT_TEST_REF (ID, CAPTION) VALUES (1, 'Справочник')"));
    otherExec(QStringLiteral("INSERT INTO EDIT_TEST (ID, NAME, NOTE, KIND_ID) VALUES (7, 'а', 'б', 1)"));
    QWidget window;
    auto* edName = new QLineEdit(&window);
    auto* edNote = new QLineEdit(&window);
    auto* laCaption = new QLabel(&window);
    auto* edMissing = new QLineEdit(&window);
    TTestEditData ed(&window, *record, 0, 0, 7);
    ed.AddField(edName, QStringLiteral("NAME"));
    ed.AddField(edNote, QStringLiteral("NOTE"));
    ed.AddField(laCaption, QStringLiteral("CAPTION"));
    // A column the record does not have is passed by when loading and saving.
    const int missing = ed.AddField(edMissing, QStringLiteral("NO_SUCH_COLUMN"));
    // A column missing from the record gets field index -1.
    EXPECT_EQ(ed.GetControl(missing)->FieldIndex, -1);

    ed.Open();
    ASSERT_FALSE(ed.Failed);
    EXPECT_FALSE(ed.IsNew);
    EXPECT_EQ(edNote->text(), QStringLiteral("б"));
    EXPECT_EQ(laCaption->text(), QStringLiteral("Справочник"));

    // Changed behind the editor after loading; if Save wrote the unchanged NOTE back, this value
    // would be overwritten.
    otherExec(QStringLiteral("UPDATE EDIT_TEST SET NOTE = 'другое' WHERE ID = 7"));
    edName->setText(QStringLiteral("новое"));
    {
        // Shown but not changed by the user: the editor stays unmodified.
        const QSignalBlocker quiet(edNote);
        // With signals blocked the control's change notification never fires, so the binding does
        // not see an edit.
        edNote->setText(QStringLiteral("показано"));
    }
    // The joined CAPTION and the unbound column are changed as well; the save below must still
    // succeed.
    ed.FindByField(QStringLiteral("CAPTION"))->SetValue(QStringLiteral("не пишется"));
    edMissing->setText(QStringLiteral("x"));
    // The user's edit of NAME alone makes the editor modified.
    EXPECT_TRUE(ed.GetModified());

    ASSERT_TRUE(ed.Save());
    EXPECT_FALSE(ed.Failed);
    EXPECT_EQ(otherValue(7, QStringLiteral("NAME")).toString(), QStringLiteral("новое"));
    EXPECT_EQ(otherValue(7, QStringLiteral("NOTE")).toString(), QStringLiteral("другое"));
    EXPECT_FALSE(ed.GetModified());
    // Saving an existing record keeps the id it was opened with.
    EXPECT_EQ(ed.RecordId, 7);

    // After a save, cancelling only rolls back.
    ed.Cancel();
    // The row survives, since only the open transaction remains to roll back.
    EXPECT_EQ(otherCount(7), 1);
}

// The save cannot write a row another user deleted: it says so and leaves the window to the user
// (no error of the program: nothing is logged, the generic error box does not follow).
TEST_F(EditDataTest, SaveOfARecordDeletedMeanwhileSaysSo) {
    otherInsert(9, QStringLiteral("NAME"), QStringLiteral("а"));
    QWidget window;
    auto* edName = new QLineEdit(&window);
    TTestEditData ed(&window, *record, 0, 0, 9);
    ed.AddField(edName, QStringLiteral("NAME"));
    ed.Open();
    ASSERT_FALSE(ed.Failed);
    // Removed through the other connection while the editor holds it open.
    otherExec(QStringLiteral("DELETE FROM EDIT_TEST WHERE ID = 9"));
    edName->setText(QStringLiteral("б"));

    // A refused save of a vanished row returns false without setting Failed, shows one box, and
    // keeps the user's text in the control.
    EXPECT_FALSE(ed.Save());
    EXPECT_FALSE(ed.Failed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Запись удалена другим пользователем"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Пока запись была открыта, другой пользователь удалил её")));
    EXPECT_EQ(edName->text(), QStringLiteral("б"));
}

TEST_F(EditDataTest, ValidationAsksOnceForTheMissingFieldsAndRemembersADeclinedWarning) {
    otherInsert(8);
    QWidget window;
    auto* edA = new QLineEdit(&window);
    auto* edB = new QLineEdit(&window);
    auto* edList = new QLineEdit(&window);
    auto* edDate = new TDateEdit(&window);
    TTestEditData ed(&window, *record, 0, 0, 8);
    ed.AddField(edA, QStringLiteral("NAME"), QStringLiteral("Название:"), {}, false, dcfRequired);
    ed.AddField(edB, QStringLiteral("NOTE"), QStringLiteral("Примечание"), {}, false, dcfRequired);
    ed.AddField(edList, QStringLiteral("IDS"), QStringLiteral("Список"), {}, false, dcfWarnIfEmpty);
    ed.AddField(edDate, QStringLiteral("REG_DATE"), QStringLiteral("Дата"), {}, false, dcfWarnIfEmpty);
    ed.Open();
    ASSERT_FALSE(ed.Failed);
    // The window is shown and activated so that focus moves made by validation show up in
    // focusWidget.
    window.show();
    QApplication::setActiveWindow(&window);

    EXPECT_FALSE(ed.Save());
    EXPECT_FALSE(ed.Failed);
    ASSERT_EQ(boxes.size(), 1u);
    // Both required fields are listed in one box, and the trailing colon of the first caption is
    // not part of the listed name.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Необходимо заполнить следующие поля:\r\nНазвание, Примечание"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
    // Focus goes to the first missing required field.
    EXPECT_EQ(window.focusWidget(), edA);

    edA->setText(QStringLiteral("а"));
    edB->setText(QStringLiteral("б"));
    boxes.clear();
    // Replies are used in order: No declines the first warning and goes on, Yes to the second
    // returns to its field.
    answers = {QMessageBox::No, QMessageBox::Yes};
    EXPECT_FALSE(ed.Save());
    EXPECT_FALSE(ed.Failed);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Не заполнено поле 'Список'.\r\n\r\nВернуться и заполнить?"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Не заполнено поле 'Дата'.\r\n\r\nВернуться и заполнить?"));
    EXPECT_EQ(window.focusWidget(), edDate);
    // The Yes answer stopped the save before anything was written.
    EXPECT_TRUE(otherValue(8, QStringLiteral("NAME")).isNull());

    // The declined warning is not asked again.
    boxes.clear();
    answers = {QMessageBox::No};
    // Only the date warning is asked again; answering No lets the save go through.
    EXPECT_TRUE(ed.Save());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("'Дата'")));
    EXPECT_EQ(otherValue(8, QStringLiteral("NAME")).toString(), QStringLiteral("а"));
}

TEST_F(EditDataTest, RefusedPostLeavesTheRecordBeingEditedAndFailed) {
    otherInsert(10, QStringLiteral("NAME"), QStringLiteral("а"));
    QWidget window;
    auto* edName = new QLineEdit(&window);
    TTestEditData ed(&window, *record, 0, 0, 10);
    ed.AddField(edName, QStringLiteral("NAME"));
    // Refuses every post, whatever was edited.
    ed.OnBeforePost = [] { return false; };
    ed.Open();
    edName->setText(QStringLiteral("б"));

    EXPECT_FALSE(ed.Save());
    EXPECT_TRUE(ed.Failed);
    // The refused post leaves the record in the Edit state and sets Failed, and the database keeps
    // the old name.
    EXPECT_EQ(record->State(), TEditDataSet::TState::Edit);
    EXPECT_EQ(otherValue(10, QStringLiteral("NAME")).toString(), QStringLiteral("а"));
}

TEST_F(EditDataTest, WithoutItsOwnTransactionANewRecordIsPostedButNotCommitted) {
    QWidget window;
    auto* edName = new QLineEdit(&window);
    TTestEditData ed(&window, *record, 0, 0, 0);
    // The editor then posts into the shared update transaction without committing it.
    ed.OwnTransaction = false;
    ed.AddField(edName, QStringLiteral("NAME"));
    ed.OnNewRecord = [&](bool noId) {
        // No NextId is set, so the hook is told no id was given and must set one itself.
        EXPECT_TRUE(noId);
        record->Set(QStringLiteral("ID"), kNewId);
        return true;
    };
    ed.Open();
    ASSERT_FALSE(ed.Failed);
    EXPECT_TRUE(ed.IsNew);
    edName->setText(QStringLiteral("а"));

    ASSERT_TRUE(ed.Save());
    EXPECT_EQ(ed.RecordId, kNewId);
    // Posted but not yet visible to the other connection.
    EXPECT_EQ(otherCount(kNewId), 0);
    // The caller owns the transaction, so committing it is left to the caller.
    updateTr.commit();
    EXPECT_EQ(otherValue(kNewId, QStringLiteral("NAME")).toString(), QStringLiteral("а"));
}

// A copy made in the database, as the record editors make theirs.
class TCopyEditData : public TTestEditData {
public:
    using TTestEditData::TTestEditData;
    // Id given to the copy that Clone inserts.
    qint64 CopyId = 0;

protected:
    // Copies the source row to CopyId inside the update transaction, commits it, and points
    // RecordId at the copy for loading; the first argument is not used.
    void Clone(quint8, qint64 sourceId) override {
        fb::Query q(
            DataSet->UpdateTransaction(),
            QStringLiteral(
                "INSERT INTO EDIT_TEST (ID, NAME) SELECT :NEW_ID, NAME FROM EDIT_TEST WHERE ID = :SRC"));
        q.setParam(QStringLiteral("NEW_ID"), CopyId);
        q.setParam(QStringLiteral("SRC"), sourceId);
        q.execute();
        // Committed here, so the copy counted in the test is a stored row whose removal by Cancel
        // is checked at the end.
        DataSet->UpdateTransaction().commit();
        RecordId = CopyId;
    }
};

TEST_F(EditDataTest, CopyIsNewWithoutAnAppendedRowAndCancelDeletesIt) {
    otherInsert(20, QStringLiteral("NAME"), QStringLiteral("исходная"));
    QWidget window;
    auto* edName = new QLineEdit(&window);
    // The last constructor argument, 20, is the id of the row to copy.
    TCopyEditData ed(&window, *record, 0, 0, 0, 20);
    ed.CopyId = 21;
    ed.AddField(edName, QStringLiteral("NAME"));
    int newRecords = 0;
    // Counts calls and always succeeds; the count stays 0 because a copy is not appended through
    // OnNewRecord.
    ed.OnNewRecord = [&](bool) { return ++newRecords > 0; };

    ed.Open();
    ASSERT_FALSE(ed.Failed);
    EXPECT_TRUE(ed.IsNew);
    EXPECT_EQ(ed.RecordId, 21);
    EXPECT_EQ(newRecords, 0);
    // The control shows the name copied from the source row.
    EXPECT_EQ(edName->text(), QStringLiteral("исходная"));

    ed.Cancel();
    EXPECT_EQ(otherCount(21), 0);
    // Cancel deletes the copy and leaves the source row alone.
    EXPECT_EQ(otherCount(20), 1);
}

// The first answer to the missing fields fills one in and asks for the check again.
class TRecheckEditData : public TTestEditData {
public:
    using TTestEditData::TTestEditData;
    // Control that the confirmation fills in before answering.
    QLineEdit* FillIn = nullptr;
    // How many times the missing-field confirmation ran.
    int Confirmations = 0;

protected:
    // Fills in the missing field and returns 2; the test below shows that validation, OnValidate
    // included, then runs a second time with no box shown.
    int ConfirmRequired(const QString&) override {
        ++Confirmations;
        FillIn->setText(QStringLiteral("заполнено"));
        return 2;
    }
};

TEST_F(EditDataTest, ConfirmationAskingForAnotherCheckRunsTheWholePassAgain) {
    otherInsert(22);
    QWidget window;
    auto* edName = new QLineEdit(&window);
    TRecheckEditData ed(&window, *record, 0, 0, 22);
    ed.FillIn = edName;
    ed.AddField(edName, QStringLiteral("NAME"), QStringLiteral("Название"), {}, false, dcfRequired);
    int validations = 0;
    // Counts validation passes and always accepts.
    ed.OnValidate = [&] { return ++validations > 0; };
    ed.Open();

    EXPECT_TRUE(ed.Save());
    EXPECT_EQ(ed.Confirmations, 1);
    // Two passes: the first finds NAME empty, and the second runs after the confirmation has
    // filled it in.
    EXPECT_EQ(validations, 2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(otherValue(22, QStringLiteral("NAME")).toString(), QStringLiteral("заполнено"));
}

} // namespace
