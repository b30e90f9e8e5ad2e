// Record editing in the program as it ships, on the demo agency: the rights chooser of the lists,
// the undo of unpublished transfers and the main window's messages.
#include "support/DemoIds.h"
#include "DemoProgram.h"

#include "core/base/SyncServices.h"
#include "core/data/Data.h"
#include "core/ui/FormManager.h"
#include "editing/TestEditFlatForm.h"
#include "editing/base/RightsDialogs.h"
#include "editing/base/ViewObjectComment.h"
#include "editing/contacts/EditCompany.h"
#include "editing/contacts/EditContact.h"
#include "editing/estate/EditFlat.h"
#include "editing/phones/CheckExposition.h"
#include "editing/phones/CheckObjectNotice.h"
#include "editing/phones/SearchPhone.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/list/ViewData.h"
#include "framework/objects/ObjectServices.h"
#include "framework/objects/ViewFormObject.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

using dvtest::demo::kFlat1;
// Row id of the colleague's flat in the demo data. The logged-in user may not edit it, so the
// tests expect "Открыть" to send it to the card maker rather than to an editor.
constexpr qint64 kFlat2 = 1030000109; // PETROVA's "Кв-2"

// IVANOV logged in on the demo agency, with an unread question of PETROVA on his flat; message
// dialogs are answered from `answers`.
class EditingWiringTest : public DemoProgramTest {
protected:
    // Runs the base fixture's setup first. A fatal failure there returns at once, because the
    // insert and start below need what that setup prepared.
    void SetUp() override {
        DemoProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        // Cleared before start. With it cleared, the tests below expect the program's questions to
        // land in dialogs, answered from answers, and boxes to stay empty.
        dialogsAreBoxes = false;
        // Adds one message on kFlat1 with VIEWED and PROCESSED at 0, before start, so the program
        // finds it at login. The messages tests count it as the main window's single row and check
        // that VIEWED becomes 1 once the record's messages open.
        sql(QStringLiteral("INSERT INTO OBJECT_COMMENT (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID, "
                           "EDIT_AGENT_ID, TO_AGENT_ID, COMMENT, VIEWED, PROCESSED, REG_DT, EDIT_DT) VALUES "
                           "(1030000801, 3, %1, 1, 103, 103, 0, 'Клиент звонил? Ключи от квартиры у "
                           "консьержа, показ в субботу в 11:00', 0, 0, '2024-04-01 10:00:00', "
                           "'2024-04-01 10:00:00')")
                .arg(kFlat1));
        start("IVANOV", "agent1", false);
        window->resize(1200, 700);
        window->show();
        // Lets the shown window handle its pending layout and paint events before a test starts
        // clicking in it.
        ProcessEventsFor(50);
    }
    // Runs the base teardown, then resets the edit form maker for DC_FLAT to an empty one. A maker
    // registered by one test would otherwise still be set in the next.
    void TearDown() override {
        DemoProgramTest::TearDown();
        SetEditFormMaker(DC_FLAT, {});
    }
};

} // namespace

TEST_F(EditingWiringTest, ATransferFromTheFlatListWaitsForTheUploadUntilItIsUndoneAtTheEnd) {
    // The transfer path below calls these services and factories. Each must be set once the
    // program has started, or the test would call empty functions.
    EXPECT_TRUE(MainServices().ClearChangeRights);
    EXPECT_TRUE(MainServices().ShowObjectComments);
    EXPECT_TRUE(ObjectListServices().ChooseRightsRecipient);
    EXPECT_TRUE(FormFactories().ObjectAllowEdit);
    EXPECT_TRUE(FormFactories().ObjectAllowChangeRight);

    TFormManager* manager = TFormManager::instance();
    ASSERT_NE(manager, nullptr);
    // Opens the list of data class 3 in the main panel. The dynamic_cast gives null if the form
    // made is not a TViewFormObject.
    auto* list = dynamic_cast<TViewFormObject*>(manager->ShowView(window->pnMain, 3, 1, true));
    ASSERT_NE(list, nullptr);
    TViewData& data = *list->ViewData();
    // Maps kFlat1's node in the view data to a model index. An invalid index means the flat is not
    // among the list's rows.
    const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(kFlat1));
    ASSERT_TRUE(row.isValid());
    // Selects the whole row, then makes it current with NoUpdate so that selection stays as it is.
    // TransferRights then acts on kFlat1 alone.
    data.Grid()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    data.Grid()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);

    QStringList offered;
    // Registered before TransferRights because the chooser is modal. The callback runs inside its
    // event loop, records every offered user in order, picks "Петрова О.И." by its position among
    // them and presses OK.
    whenModalShows<TfmChoiceDBUser>([&offered](TfmChoiceDBUser* chooser) {
        for (int r = 0; r < chooser->Model->rowCount(); ++r)
            offered << chooser->Model->index(r, 0).data().toString();
        saveScreenshot(chooser, QStringLiteral("choice-dbuser.png"));
        // If that name is not offered, indexOf gives -1, so the index is invalid and no row
        // becomes current. The check of offered below then fails.
        chooser->DataGrid->setCurrentIndex(chooser->Model->index(offered.indexOf("Петрова О.И."), 0));
        chooser->btOK->click();
    });
    answers = {1, 4}; // "Передать права", then "Не сейчас"
    // Returns only after the chooser and both questions are answered, so every check below sees
    // the finished transfer.
    list->TransferRights();

    EXPECT_EQ(offered, (QStringList{"Иванов С.П.", "Петрова О.И.", "Смирнова А.В."}));
    EXPECT_EQ(dialogs, (QStringList{"Передать права?", "Обновить данные?"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    // The CHANGE_RIGHT row is read as CHANGE_TYPE:AGENT_ID:TO_AGENT_ID. Exactly one row is
    // expected for the flat: type 1, from user 102 to user 103.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CHANGE_TYPE || ':' || AGENT_ID || ':' || TO_AGENT_ID FROM CHANGE_RIGHT "
                                    "WHERE DATA_CLASS=3 AND OBJECT_ID=%1").arg(kFlat1)),
              "1:102:103");
    TDM* dm = TDM::instance();
    ASSERT_NE(dm, nullptr);
    // The second question was answered with 4 ("Не сейчас"), so the transfer stays among user
    // 102's unpublished changes.
    EXPECT_TRUE(MainServices().HasUnpublishedChanges(dm->DBTransaction, 102));

    // ClearChangeRights runs on a new transaction of the database. It must remove the CHANGE_RIGHT
    // row and set the flat's TO_AGENT_ID back to 0.
    fb::Transaction tr(dm->Database);
    MainServices().ClearChangeRights(tr, 102);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_RIGHT WHERE OBJECT_ID=%1").arg(kFlat1)).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TO_AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)).toInt(), 0);
}

TEST_F(EditingWiringTest, TheMainWindowsMessagesOpenTheUnreadMessagesOfEveryRecord) {
    QAction* action = window->acViewObjectComment;
    ASSERT_TRUE(action->isEnabled());
    // Starts at values the dialog cannot produce (-1 and true). If the dialog never shows, every
    // check below fails instead of passing by chance.
    int rows = -1, columns = -1;
    bool adding = true;
    whenModalShows<TfmViewObjectComment>([&](TfmViewObjectComment* form) {
        rows = form->Model->rowCount();
        columns = form->Model->columnCount();
        // When pnAdd is hidden, the window opened from the main window's action offers no panel
        // for adding a message.
        adding = form->pnAdd->isVisible();
        saveScreenshot(form, QStringLiteral("view-object-comment-all.png"));
        form->reject();
    });
    // The modal dialog runs to its end inside trigger, so rows, columns and adding are already set
    // when the checks run.
    action->trigger();
    // One row is expected: the unread message that SetUp inserts.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 4);
    EXPECT_FALSE(adding);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// The messages of one record as the list's "Сообщения" opens them, for a look at the window.
TEST_F(EditingWiringTest, TheMessagesOfOneRecordShowEveryMessageOfIt) {
    int rows = -1;
    whenModalShows<TfmViewObjectComment>([&](TfmViewObjectComment* form) {
        rows = form->Model->rowCount();
        saveScreenshot(form, QStringLiteral("view-object-comment-one.png"));
        form->reject();
    });
    // Called directly with the main window as owner, class 3 and kFlat1, the way the list's
    // "Сообщения" calls it.
    MainServices().ShowObjectComments(window.get(), 3, kFlat1);
    // Two rows here, against one in the main window's action: this window lists the record's
    // messages whether read or not.
    EXPECT_EQ(rows, 2);
    // Opening the record's messages marks the message inserted by SetUp as viewed.
    EXPECT_EQ(scalar("SELECT VIEWED FROM OBJECT_COMMENT WHERE ID=1030000801").toInt(), 1);
}

// The list's "Открыть" with an editor of flats registered: IVANOV's own flat opens in it (once, asked
// again), PETROVA's, which he may not edit, goes to the card maker.
TEST_F(EditingWiringTest, TheListOpensTheUsersFlatInItsEditorAndAColleaguesAsACard) {
    // Registers the test flat editor before the list opens. TearDown clears the DC_FLAT maker
    // again afterwards.
    TTestEditFlatForm::Register();
    QList<qint64> cards;
    TFormFactories f = FormFactories();
    // The card maker records each id it is asked for and returns null. No card window is built;
    // the test checks only which records went to cards.
    f.CreateCardForm = [&cards](TFormManager&, DataClass, qint64 id) -> TCardFormBase* {
        cards << id;
        return nullptr;
    };
    SetFormFactories(f);
    TFormManager* manager = TFormManager::instance();
    auto* list = dynamic_cast<TViewFormObject*>(manager->ShowView(window->pnMain, 3, 1, true));
    ASSERT_NE(list, nullptr);
    TViewData& data = *list->ViewData();
    QAction* open = list->findChild<QAction*>(QStringLiteral("OpenItem"));
    ASSERT_NE(open, nullptr);
    // An ASSERT inside a lambda returns from the lambda only. A missing row skips the trigger, but
    // the test goes on to its later checks.
    auto openRow = [&](qint64 id) {
        const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(id));
        ASSERT_TRUE(row.isValid()) << id;
        data.Grid()->setCurrentIndex(row);
        open->trigger();
    };

    // kFlat1 is opened twice, yet exactly one editor must exist afterwards: the second "Открыть"
    // must not build another.
    openRow(kFlat1);
    openRow(kFlat1);
    QList<TTestEditFlatForm*> editors;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<TTestEditFlatForm*>(w))
            editors << e;
    ASSERT_EQ(editors.size(), 1);
    EXPECT_EQ(editors[0]->ObjectId(), kFlat1);
    EXPECT_EQ(editors[0]->edCODE->text(), "Кв-1");
    saveScreenshot(editors[0], QStringLiteral("object-edit-window.png"));
    EXPECT_TRUE(cards.isEmpty());

    openRow(kFlat2);
    EXPECT_EQ(cards, QList<qint64>{kFlat2});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    // Nothing else here closes this editor, so it is deleted before the test ends.
    delete editors[0];
}

// The program's own flat editor behind the flat list: "Открыть" on IVANOV's "Кв-1" opens it,
// PETROVA's "Кв-2" goes to the card maker, "Создать" opens a new flat whose row is gone once it
// is closed unchanged.
TEST_F(EditingWiringTest, TheFlatListOpensAndCreatesFlatsInTheFlatEditor) {
    QList<qint64> cards;
    TFormFactories f = FormFactories();
    f.CreateCardForm = [&cards](TFormManager&, DataClass, qint64 id) -> TCardFormBase* {
        cards << id;
        return nullptr;
    };
    SetFormFactories(f);
    TFormManager* manager = TFormManager::instance();
    auto* list = dynamic_cast<TViewFormObject*>(manager->ShowView(window->pnMain, DC_FLAT, 1, true));
    ASSERT_NE(list, nullptr);
    TViewData& data = *list->ViewData();
    auto openRow = [&](qint64 id) {
        const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(id));
        ASSERT_TRUE(row.isValid()) << id;
        data.Grid()->setCurrentIndex(row);
        list->findChild<QAction*>(QStringLiteral("OpenItem"))->trigger();
    };
    // Scans the top-level widgets at the time of each call. A count taken after an open therefore
    // shows what is on screen then.
    auto flatEditors = [] {
        QList<TfmEditFlat*> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<TfmEditFlat*>(w))
                editors << e;
        return editors;
    };

    openRow(kFlat1);
    QList<TfmEditFlat*> editors = flatEditors();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_EQ(editors[0]->ObjectId(), kFlat1);
    // Only the first ten characters are compared: the title's prefix before the rest of the flat's
    // code.
    EXPECT_EQ(editors[0]->windowTitle().left(10), QStringLiteral("Объект Кв-"));
    ProcessEventsFor(50);
    saveScreenshot(editors[0], QStringLiteral("flat-editor.png"));
    editors[0]->close();
    // Handles pending deferred deletes at once. The closed editor is then gone before the next
    // scan of top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    openRow(kFlat2);
    EXPECT_EQ(cards, QList<qint64>{kFlat2});

    // Counted before "Создать", because a new record already gets its FLAT row while its editor is
    // open.
    const int before = scalar("SELECT COUNT(*) FROM FLAT").toInt();
    list->findChild<QAction*>(QStringLiteral("NewItem"))->trigger();
    editors = flatEditors();
    ASSERT_EQ(editors.size(), 1);
    const qint64 id = editors[0]->ObjectId();
    EXPECT_TRUE(editors[0]->IsNewRecord());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(id)).toInt(), 1);
    editors[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing the new record's editor unchanged deletes its row, so both its own count and the
    // table's total are back where they were.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(id)).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FLAT").toInt(), before);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// The clients' list opens IVANOV's own client in the contact editor and one of PETROVA's that he
// may not edit, as a card; "Создать" of the companies' list opens an empty company editor.
TEST_F(EditingWiringTest, TheListsOpenClientsAndCompaniesInTheirEditors) {
    QList<qint64> cards;
    TFormFactories f = FormFactories();
    f.CreateCardForm = [&cards](TFormManager&, DataClass, qint64 id) -> TCardFormBase* {
        cards << id;
        return nullptr;
    };
    SetFormFactories(f);
    TFormManager* manager = TFormManager::instance();
    // Opens the clients' list in the main panel. Both "Открыть" calls below go through its single
    // OpenItem action.
    auto* contacts = dynamic_cast<TViewFormObject*>(manager->ShowView(window->pnMain, DC_CONTACT, 0, true));
    ASSERT_NE(contacts, nullptr);
    TViewData& data = *contacts->ViewData();
    QAction* open = contacts->findChild<QAction*>(QStringLiteral("OpenItem"));
    ASSERT_NE(open, nullptr);
    auto openRow = [&](qint64 id) {
        const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(id));
        ASSERT_TRUE(row.isValid()) << id;
        data.Grid()->setCurrentIndex(row);
        open->trigger();
    };
    openRow(1020000102); // IVANOV's «Орлов А.В.»
    TfmEditContact* contact = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<TfmEditContact*>(w))
            contact = e;
    ASSERT_NE(contact, nullptr);
    // Lets the editor handle its pending events before its name and company fields are read.
    ProcessEventsFor(50);
    EXPECT_EQ(contact->ObjectId(), 1020000102);
    EXPECT_EQ(contact->edName->text(), "Орлов А.В.");
    EXPECT_EQ(contact->laCompany->text(), "Ромашка");
    saveScreenshot(contact, QStringLiteral("contact-editor.png"));
    EXPECT_TRUE(cards.isEmpty());
    // PETROVA's «Никитин О.А.», shared with IVANOV, while the passing of its rights waits.
    sql(QStringLiteral("UPDATE CONTACT SET TO_AGENT_ID=101 WHERE ID=1030000102"));
    openRow(1030000102);
    // Only the colleague's contact reaches the card maker; the user's own contact went to the
    // editor above.
    EXPECT_EQ(cards, QList<qint64>{1030000102});
    contact->close();

    auto* companies = dynamic_cast<TViewFormObject*>(manager->ShowView(window->pnMain, DC_COMPANY, 0, true));
    ASSERT_NE(companies, nullptr);
    QAction* create = companies->findChild<QAction*>(QStringLiteral("NewItem"));
    ASSERT_NE(create, nullptr);
    create->trigger();
    TfmEditCompany* company = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<TfmEditCompany*>(w))
            company = e;
    ASSERT_NE(company, nullptr);
    ProcessEventsFor(50);
    // A new company: IsNewRecord is true, the title is the new-record one and the name field is
    // empty.
    EXPECT_TRUE(company->IsNewRecord());
    EXPECT_EQ(company->windowTitle(), "Новая организация");
    EXPECT_EQ(company->edNAME_AS->text(), "");
    saveScreenshot(company, QStringLiteral("company-editor.png"));
    company->close();
    // Lets the closed editor's events finish before boxes are checked.
    ProcessEventsFor(20);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// "Проверить телефон" opens the phone search with an empty number; the demo company's number
// finds the company. "Подтверждение актуальности" with nothing stale opens no window.
TEST_F(EditingWiringTest, TheMainWindowsPhoneSearchAndStaleCheck) {
    ASSERT_TRUE(MainServices().ShowSearchPhone && MainServices().ShowCheckExposition);
    // Starts at "-", which the field's text cannot be if it opens empty. The empty string read
    // back proves edPhone opened empty.
    QString phone = "-";
    QStringList found;
    whenModalShows<TfmSearchPhone>([&](TfmSearchPhone* form) {
        phone = form->edPhone->text();
        form->edPhone->setText("+7 (912) 345-67-89");
        form->btSearch->click();
        TViewData& data = *form->ViewData();
        for (int i = 0; i < data.RowCount(); ++i)
            found << data.DataSet().field(data.Row(i).RecNo, "NOTE_STR").asString();
        saveScreenshot(form, QStringLiteral("search-phone.png"));
        form->close();
    });
    window->acSearchPhone->trigger();
    EXPECT_EQ(phone, QString());
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].contains("Ромашка")) << found[0].toStdString();

    bool shown = false;
    // Watches for any modal widget at all. The returned timer is kept so it can be deleted
    // afterwards, since no window should come up to stop it.
    const QPointer<QTimer> watch = whenModalShows<QWidget>([&](QWidget* w) {
        shown = true;
        w->close();
    });
    window->acCheckExposition->trigger();
    ProcessEventsFor(50);
    EXPECT_FALSE(shown);
    // If the timer is already gone the QPointer is null, and deleting null does nothing.
    delete watch.data();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// A start of IVANOV with his flat left unedited for half a year and let until next week: the
// stale-listing check with its check box, then the rent end notice.
TEST_F(DemoProgramTest, TheStartUpShowsTheStaleCheckThenTheRentEndNotice) {
    const QDate today = DemoToday();
    // EDIT_DT is set 180 days before DemoToday and RENT_UNTIL_DT 7 days after it. The two-string
    // arg fills %1 and %2, and the next arg fills %3 with kFlat1.
    sql(QStringLiteral("UPDATE FLAT SET EDIT_DT='%1', RENT_UNTIL_DT='%2' WHERE ID=%3")
            .arg(today.addDays(-180).toString(u"yyyy-MM-dd"), today.addDays(7).toString(u"yyyy-MM-dd"))
            .arg(kFlat1));
    QStringList seen;
    // Both handlers are registered before start, because the two windows come up during start
    // itself. Their order in seen must be the stale check first, then the notice.
    whenModalShows<TfmCheckExposition>([&](TfmCheckExposition* form) {
        // " (ask)" is appended only when the "not again" check box is shown, so the expected title
        // also proves the box was visible.
        seen << form->windowTitle() + (form->ckNotAgain->isVisible() ? " (ask)" : "");
        saveScreenshot(form, QStringLiteral("check-exposition.png"));
        form->btConfirm->click();
    });
    whenModalShows<TfmCheckObjectNotice>([&](TfmCheckObjectNotice* form) {
        seen << form->windowTitle();
        saveScreenshot(form, QStringLiteral("check-object-notice.png"));
        form->btClose->click();
    });
    start("IVANOV", "agent1");
    ProcessEventsFor(100);
    EXPECT_EQ(seen, (QStringList{"Подтверждение актуальности (ask)", "Уведомление об окончании срока аренды"}));
    // Pressing confirm writes to the flat, leaving LOCAL_CHANGE_TYPE at 2. Closing the notice
    // leaves no OBJECT_NOTICE row for the flat.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LOCAL_CHANGE_TYPE FROM FLAT WHERE ID=%1").arg(kFlat1)), "2");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBJECT_NOTICE WHERE OBJECT_ID=%1").arg(kFlat1)), "0");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}
