/*
 * Tests the message window of a record and the list of all messages. The fixture adds three unread
 * messages to the demo flat's record beside the demo's read one. Each test opens the window,
 * drives its buttons, then reads OBJECT_COMMENT back with row() to see what was written. focus()
 * selects a message by id, so the buttons' enabled state can be checked message by message.
 */
#include "EditingFixture.h"

#include "editing/base/ViewObjectComment.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

using namespace edtest;

namespace {

// IVANOV's flat Кв-1 carries, besides the demo's read message of ADMIN to him: PETROVA's unread
// question to him (no addressee), her unread note to ADMIN, and IVANOV's own unread message.
class ViewObjectCommentTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        addMessage(kToIvanov, kPetrova, 0, "Клиент звонил?");
        addMessage(kToAdmin, kPetrova, kAdmin, "Нужен ключ");
        addMessage(kOwn, kIvanov, 0, "Напоминание себе");
    }
    // Writes one message with the writer as both author and last editor. The id's last digit
    // becomes the day in REG_DT, so ids ending in 1, 2 and 3 fall on successive days. The text is
    // pasted into a quoted SQL literal, so it must hold no single quote.
    void addMessage(qint64 id, int writer, int addressee, const char* text) {
        Sql(QStringLiteral("INSERT INTO OBJECT_COMMENT (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID, "
                           "EDIT_AGENT_ID, TO_AGENT_ID, COMMENT, VIEWED, PROCESSED, REG_DT, EDIT_DT) VALUES "
                           "(%1, 3, %2, 1, %3, %3, %4, '%5', 0, 0, '2024-04-0%6 10:00:00', '2024-04-01 10:00:00')")
                .arg(id)
                .arg(kFlat1)
                .arg(writer)
                .arg(addressee)
                .arg(QString::fromUtf8(text))
                .arg(id % 10));
    }
    QString row(qint64 id, const char* columns) {
        // Returns a column expression of one message as text; for example, VIEWED || ':' ||
        // LOCAL_CHANGE_TYPE gives 0:0 for an untouched message.
        return Scalar(QStringLiteral("SELECT %1 FROM OBJECT_COMMENT WHERE ID=%2").arg(columns).arg(id)).toString();
    }
    void focus(TfmViewObjectComment& form, qint64 id) {
        // Fails the test when the message is not listed. Column 1 is used for the current index.
        const int r = form.Model->IndexOfId(id);
        ASSERT_GE(r, 0) << id;
        form.DataGrid->setCurrentIndex(form.Model->index(r, 1));
    }

    // The ids carry their writer: id / 10'000'000 gives the agent, so 1030000801 gives 103,
    // Petrova's id as the answer test's TO_AGENT_ID shows.
    static constexpr qint64 kFromAdmin = 1010000903; // the demo's
    static constexpr qint64 kToIvanov = 1030000801;
    static constexpr qint64 kToAdmin = 1030000802;
    static constexpr qint64 kOwn = 1020000803;
};

} // namespace

TEST_F(ViewObjectCommentTest, OpeningTheRecordsMessagesMarksWhatIsMeantForTheUser) {
    TfmViewObjectComment form(nullptr, 3, kFlat1);
    QAbstractItemModelTester tester(form.Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    form.show();
    QCoreApplication::processEvents();
    // Four rows: the demo's message and the three added ones.
    ASSERT_EQ(form.Model->rowCount(), 4);
    EXPECT_EQ(form.Model->columnCount(), 3);
    EXPECT_EQ(form.Model->headerData(0, Qt::Horizontal).toString(), "Дата создания");
    EXPECT_EQ(form.Model->index(form.Model->IndexOfId(kToIvanov), 2).data().toString(), "Петрова О.И.");

    // Opening the record marks as read only the message from another writer that has no addressee,
    // with change type 2 and the user 102 as editor. The message addressed to ADMIN and the user's
    // own message stay unread.
    EXPECT_EQ(row(kToIvanov, "VIEWED || ':' || LOCAL_CHANGE_TYPE || ':' || EDIT_AGENT_ID"), "1:2:102");
    EXPECT_EQ(row(kToAdmin, "VIEWED || ':' || LOCAL_CHANGE_TYPE"), "0:0");
    EXPECT_EQ(row(kOwn, "VIEWED || ':' || LOCAL_CHANGE_TYPE"), "0:0");
    // The note between two others is grey; a read message is silver.
    const QModelIndex toAdmin = form.Model->index(form.Model->IndexOfId(kToAdmin), 1);
    EXPECT_EQ(toAdmin.data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    const QModelIndex fromAdmin = form.Model->index(form.Model->IndexOfId(kFromAdmin), 1);
    EXPECT_EQ(fromAdmin.data(Qt::BackgroundRole).value<QColor>(), QColor(192, 192, 192));
    EXPECT_NE(fromAdmin.data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    // Rows grow with their text, up to 80 pixels.
    form.Model->SetRows({TObjectComment{1, 3, kFlat1, kPetrova, 0, kIvanov, QStringLiteral("слово ").repeated(300)}});
    // SetRows replaces the rows in place. Three hundred repetitions of a word hit the 80-pixel
    // cap, while a two-letter text stays below it.
    const int tall = form.DataGrid->sizeHintForRow(0);
    EXPECT_EQ(tall, 80);
    form.Model->SetRows({TObjectComment{1, 3, kFlat1, kPetrova, 0, kIvanov, QStringLiteral("да")}});
    EXPECT_LT(form.DataGrid->sizeHintForRow(0), tall);
}

TEST_F(ViewObjectCommentTest, OnlyMessagesOfOthersAreAnsweredAndOnlyThoseMeantForTheUserStruck) {
    TfmViewObjectComment form(nullptr, 3, kFlat1);
    form.show();
    QCoreApplication::processEvents();
    // Own messages can be neither answered nor struck. A message to another addressee can be
    // answered but not struck, and messages meant for the user allow both. Copy is enabled for
    // every message.
    const struct {
        qint64 id;
        bool reply, strike;
    } cases[] = {{kOwn, false, false}, {kToIvanov, true, true}, {kToAdmin, true, false}, {kFromAdmin, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        focus(form, c.id);
        EXPECT_EQ(form.btReply->isEnabled(), c.reply);
        EXPECT_EQ(form.btStrikeOut->isEnabled(), c.strike);
        EXPECT_TRUE(form.acCopy->isEnabled());
    }

    focus(form, kToIvanov);
    // Copy puts only the message text on the clipboard.
    form.acCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Клиент звонил?");
    // Striking marks the message read and processed with change type 2, keeps it focused, draws it
    // struck out and disables the button.
    form.btStrikeOut->click();
    EXPECT_EQ(row(kToIvanov, "VIEWED || ':' || PROCESSED || ':' || LOCAL_CHANGE_TYPE"), "1:1:2");
    EXPECT_EQ(form.FocusedMessage()->Id, kToIvanov);
    EXPECT_TRUE(form.DataGrid->currentIndex().data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_FALSE(form.btStrikeOut->isEnabled());
}

TEST_F(ViewObjectCommentTest, AnAnswerReplacesThePrefixAndTheNextMessageKeepsTheAddressee) {
    TfmViewObjectComment form(nullptr, 3, kFlat1);
    form.show();
    QCoreApplication::processEvents();

    // With an empty text, Add only shows the warning box and writes nothing.
    form.btAdd->click();
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо ввести текст сообщения"});

    focus(form, kFromAdmin);
    // Replying to a second message replaces the first reply's prefix with Петрова О.И., and keeps
    // the typed words. The counter then reads 25: fourteen characters of prefix plus eleven of
    // text.
    form.btReply->click();
    form.meText->insertPlainText(QStringLiteral("ключ у меня"));
    focus(form, kToIvanov);
    form.btReply->click();
    EXPECT_EQ(form.meText->toPlainText(), "Петрова О.И., ключ у меня");
    EXPECT_EQ(form.ReplyTo(), kPetrova);
    EXPECT_EQ(form.laLength->text(), "символов: 25 (максимум 3000)");

    // Adding clears the editor and focuses the new row. Its id divides to 102, the writer, and it
    // is stored to 103 with change type 1, still unread.
    form.btAdd->click();
    EXPECT_EQ(form.meText->toPlainText(), "");
    ASSERT_EQ(form.Model->rowCount(), 5);
    const qint64 answer = form.FocusedMessage()->Id;
    EXPECT_EQ(answer / 10'000'000, kIvanov);
    EXPECT_EQ(row(answer, "COMMENT || ':' || TO_AGENT_ID || ':' || AGENT_ID || ':' || LOCAL_CHANGE_TYPE || ':' || "
                          "VIEWED"),
              "Петрова О.И., ключ у меня:103:102:1:0");

    // A character the database cannot hold goes as it is pasted.
    form.meText->insertPlainText(QStringLiteral("и ещё\U0001F44D"));
    // The stored text loses the emoji, and the addressee 103 carries over to this next message
    // without another reply. Nothing reaches the error log.
    form.btAdd->click();
    EXPECT_EQ(row(form.FocusedMessage()->Id, "COMMENT || ':' || TO_AGENT_ID"), "и ещё:103");
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(ViewObjectCommentTest, TheListOfAllMessagesShowsTheUnreadOnesMeantForTheUserWithoutAdding) {
    // Class 0 and object 0 open the list of all messages, with no add panel and no reply button.
    // Only kToIvanov qualifies: the demo's message is read, kToAdmin is for another user and kOwn
    // is the user's own. Its fourth column describes the object.
    TfmViewObjectComment form(nullptr, 0, 0);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.pnAdd->isVisible());
    EXPECT_FALSE(form.btReply->isVisible());
    EXPECT_EQ(form.property("helpContext").toInt(), 401);
    ASSERT_EQ(form.Model->rowCount(), 1);
    EXPECT_EQ(form.Model->columnCount(), 4);
    EXPECT_EQ(form.Model->index(0, 1).data().toString(), "Клиент звонил?");
    EXPECT_TRUE(form.Model->index(0, 3).data().toString().startsWith("Объект - квартира № 108-"))
        << form.Model->index(0, 3).data().toString().toStdString();
    // Opening the list of all messages marks nothing.
    EXPECT_EQ(row(kToIvanov, "VIEWED"), "0");
}
