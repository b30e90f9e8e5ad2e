// The program as it ships speaks to the central server through the routines that
// synchronisation plugs into its hooks; here the server is the stateful fake.
#include "DemoProgram.h"

#include "support/FakeSyncServer.h"

#include "core/base/ServerLink.h"
#include "framework/adverts/ViewOwn.h"
#include "framework/list/ViewData.h"
#include "framework/objects/ObjectServices.h"
#include "framework/objects/ViewFormObject.h"
#include "settings/UsersWindow.h"
#include "sync/SyncManager.h"
#include "sync/WebTransferRequests.h"

#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

using Mode = dvtest::FakeSyncServer::Mode;
using Row = dvtest::FakeSyncServer::Row;

// Fixture for the tests against the stateful fake server, which is seeded from the test database
// before each test. TearDown calls SetServerLink(nullptr) before the base teardown.
class SyncHooksTest : public DemoProgramTest {
protected:
    void SetUp() override {
        DemoProgramTest::SetUp();
        // If the base setup failed fatally, stop here so the fake server is never configured or
        // seeded for a program that did not start.
        if (HasFatalFailure())
            return;
        server.setMode(Mode::Stateful);
        // The server's clock is pinned to one moment, so any time it stamps is the same on every
        // run.
        server.setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 0)); });
        // ASSERT in a void SetUp only returns from SetUp; gtest still reports the failure and
        // skips the test body.
        ASSERT_TRUE(server.seed(tdb.db()));
    }
    void TearDown() override {
        SetServerLink(nullptr);
        DemoProgramTest::TearDown();
    }
    // The program started offline, then pointed at the fake.
    void startOnFake(const QString& login = "IVANOV", const QString& password = "agent1") {
        start(login, password);
        ProgramSettings().ServerBaseUrl = server.baseUrl();
        ServerUnreachable = false;
        // Boxes and dialogs from the login are dropped, so each test's takeBoxes and dialogs
        // checks see only what the test itself caused.
        takeBoxes();
        dialogs.clear();
    }

    // The list of the data class in the current section, with the record focused.
    template <typename T> T* listWith(QAbstractButton* section, DataClass dataClass, qint64 id) {
        section->click();
        // Gives the section change time to refill the navigator before its leaves are read.
        ProcessEventsFor(20);
        for (QTreeWidgetItem* node : leaves())
            if (node->data(0, TDataClassNavigator::DataClassRole).toInt() == dataClass) {
                clickNode(node);
                // Only the first leaf of the data class is clicked.
                break;
            }
        // dynamic_cast yields null when the current list is of another kind; the caller then gets
        // nullptr, the same as for a missing record.
        auto* list = dynamic_cast<T*>(currentList());
        if (!list)
            return nullptr;
        // An id of 0 leaves the focus where the list put it.
        if (id != 0) {
            TViewNode* node = list->ViewData()->FindRecordNode(id);
            // A record not in the loaded list also gives nullptr, so callers need only one check.
            if (!node)
                return nullptr;
            // Focus goes through the model index of the record's node, so actions that read the
            // focused or selected record act on it.
            list->DataGrid()->setCurrentIndex(list->ViewData()->Model()->IndexOf(node));
        }
        return list;
    }
    QString serverValue(const QString& table, const QString& id, const QString& field) const {
        for (const Row& r : server.rows(table))
            if (r.value("ID") == id)
                return r.value(field);
        // The marker tells a missing row apart from a row whose field is empty, as when a key is
        // cleared to "".
        return "<no row>";
    }

    dvtest::FakeSyncServer server;
    TScopedObjectListServices scopedObjectListServices;
};

TEST_F(SyncHooksTest, SoldInTheAdvertListReachesTheServerAsMarkOne) {
    ASSERT_NO_FATAL_FAILURE(startOnFake());
    window->btOwn->click();
    ProcessEventsFor(20);
    QTreeWidgetItem* flats = nullptr;
    for (QTreeWidgetItem* node : leaves())
        if (node->data(0, TDataClassNavigator::DataClassRole).toInt() == DC_OWN_FLAT && !flats)
            flats = node;
    ASSERT_NE(flats, nullptr);
    clickNode(flats);
    auto* list = dynamic_cast<TViewFormOwn*>(currentList());
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->DataGrid()->model()->rowCount(), 0);
    list->DataGrid()->setCurrentIndex(list->DataGrid()->model()->index(0, 0));
    const std::unique_ptr<TIdList> selected = list->ViewData()->GetSelectedIds();
    // With one record selected, GetCommaText holds a single id, which is parsed into the number
    // checked against the mark.
    ASSERT_EQ(selected->count(), 1);
    const qint64 id = selected->GetCommaText().toLongLong();

    // Triggering the action is expected to leave exactly one mark row on the server, with
    // MARK_TYPE "1", and one information box.
    list->SoldItem()->trigger();
    const QList<Row> marks = server.advertMarks();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].value("TABLE"), "OWN_FLAT");
    EXPECT_EQ(marks[0].value("ID"), QString::number(id));
    EXPECT_EQ(marks[0].value("MARK_TYPE"), "1");
    EXPECT_EQ(takeBoxes(), "Информация: Уведомление отправлено");
}

TEST_F(SyncHooksTest, TheUsersWindowBindsAndReleasesAUserThroughTheServer) {
    ASSERT_NO_FATAL_FAILURE(startOnFake("ADMIN", "admin"));
    // User 103 is made unbound (both fields 0) first, so acSetAccess is enabled and the binding
    // can be checked as "1/1".
    sql("UPDATE DBUSER SET LOCAL_ACCESS=0, SKEY=0 WHERE ID=103");
    TfmViewDBUser users(window.get());
    users.Load();
    TViewNode* node = users.ViewData()->FindRecordNode(103);
    ASSERT_NE(node, nullptr);
    users.DataGrid()->setCurrentIndex(users.ViewData()->Model()->IndexOf(node));
    ASSERT_TRUE(users.acSetAccess->isEnabled());
    users.acSetAccess->trigger();
    EXPECT_EQ(scalar("SELECT LOCAL_ACCESS || '/' || SKEY FROM DBUSER WHERE ID=103"), "1/1");
    // The server's row for the user carries this workstation's key once bound.
    EXPECT_EQ(serverValue("DBUSER", "103", "SKEY"), CurrentUser().WorkstationKey);

    // From here dialogs are recorded in dialogs rather than as boxes, and answered from answers in
    // order.
    dialogsAreBoxes = false;
    answers = {MsgDlgOk};
    users.acUnsetAccess->trigger();
    EXPECT_EQ(dialogs, QStringList{"Запретить доступ?"});
    // COALESCE turns a null PASS into "", so "0/0/" means the access, the key and the password are
    // all cleared.
    EXPECT_EQ(
        scalar("SELECT LOCAL_ACCESS || '/' || SKEY || '/' || COALESCE(PASS, '') FROM DBUSER WHERE ID=103"),
        "0/0/");
    EXPECT_EQ(serverValue("DBUSER", "103", "SKEY"), "");
    EXPECT_EQ(takeBoxes(), QString());
}

TEST_F(SyncHooksTest, ATransferOfRightsFromTheListUploadsTransfersAndDownloads) {
    ASSERT_NO_FATAL_FAILURE(startOnFake());
    TObjectListServices services = ObjectListServices();
    // The recipient chooser is replaced to return user 103 without showing a dialog.
    services.ChooseRightsRecipient = [](QWidget*, DataClass) { return 103; };
    SetObjectListServices(services);
    auto* list = listWith<TViewFormObject>(window->btLiving, DC_FLAT, 1020000108);
    ASSERT_NE(list, nullptr);
    sql("UPDATE FLAT SET LOCAL_CHANGE_TYPE=2 WHERE ID=1020000108"); // edited here, not sent yet
    dialogsAreBoxes = false;
    // The two answers are used in order by the two questions checked just below.
    answers = {1, 3}; // "Передать права", then "Обновить данные"
    list->TransferRights();
    EXPECT_EQ(dialogs, (QStringList{"Передать права?", "Обновить данные?"}));
    EXPECT_EQ(takeBoxes(), QString()) << "no error box";
    bool handed = false;
    for (const Row& r : server.rows("CHANGE_RIGHT"))
        handed = handed || (r.value("OBJECT_ID") == "1020000108" && r.value("TO_AGENT_ID") == "103");
    EXPECT_TRUE(handed) << "the receiver's command is on the server";
    EXPECT_NE(serverValue("FLAT", "1020000108", "ID"), "<no row>") << "the edited flat went up first";
    QStringList kinds;
    // Commands are gathered from the CHANGE_RIGHT blocks of every request sent during the
    // transfer, in order; both an UPDATE and an ALL are expected among them.
    for (const dvtest::SyncRequest& r : server.requests())
        for (const auto& b : r.blocks)
            if (b.table == "CHANGE_RIGHT")
                kinds << b.command;
    EXPECT_TRUE(kinds.contains("UPDATE")) << kinds.join(' ').toStdString();
    EXPECT_TRUE(kinds.contains("ALL")) << kinds.join(' ').toStdString();
}

TEST_F(SyncHooksTest, ASecondAdvertLoadDuringTheFirstStartsNothingAndTheCancelStopsIt) {
    ASSERT_NO_FATAL_FAILURE(startOnFake());
    bool second = false;
    // The first load's window processes events as soon as it shows.
    QTimer::singleShot(0, window.get(), [&] {
        second = RunLoadOwnAdverts(window.get(), false);
        CancelLoadOwnAdverts();
    });
    const bool first = RunLoadOwnAdverts(window.get(), true);
    EXPECT_TRUE(second);
    // The first load reports false because it was cancelled.
    EXPECT_FALSE(first);
    EXPECT_TRUE(server.requests().isEmpty()) << "cancelled before its first request";
    EXPECT_EQ(takeBoxes(), QString()) << "a cancelled load shows nothing";
    // The slot is free again.
    EXPECT_TRUE(RunLoadOwnAdverts(window.get(), false));
    EXPECT_FALSE(server.requests().isEmpty());
}

TEST_F(SyncHooksTest, ALinkFailureIsShownOnlyOverAWindow) {
    ASSERT_NO_FATAL_FAILURE(startOnFake());
    server.setFaults({.status = "ACCESS DENIED"});
    // With a null parent the failure produces no box; with the window it produces the error box.
    EXPECT_FALSE(ServerLink().LinkUser(nullptr, 103));
    EXPECT_EQ(takeBoxes(), QString());
    EXPECT_FALSE(ServerLink().LinkUser(window.get(), 103));
    EXPECT_EQ(takeBoxes(), "Ошибка: Доступ запрещен");
    // The faults are cleared so the link and unlink below reach the server normally.
    server.clearFaults();

    sql("UPDATE DBUSER SET LOCAL_ACCESS=0, SKEY=0 WHERE ID=103");
    EXPECT_TRUE(ServerLink().LinkUser(window.get(), 103));
    EXPECT_EQ(scalar("SELECT LOCAL_ACCESS || '/' || SKEY FROM DBUSER WHERE ID=103"), "1/1");
    EXPECT_TRUE(ServerLink().UnlinkUser(window.get(), 103));
    EXPECT_EQ(
        scalar("SELECT LOCAL_ACCESS || '/' || SKEY || '/' || COALESCE(PASS, '') FROM DBUSER WHERE ID=103"),
        "0/0/");
    EXPECT_EQ(takeBoxes(), QString());
}

// What the login and the start-up ask of the server: the users (this computer's key binds
// IVANOV here), the agency's settings, the reference books and the links and commands.
TEST_F(SyncHooksTest, TheLoginsAndStartUpsCallsSucceedOnTheServer) {
    ASSERT_NO_FATAL_FAILURE(startOnFake());
    // Each server row is copied, given this computer's key only for user 102 and an empty key
    // otherwise, then put back.
    for (Row u : server.rows("DBUSER")) {
        u.insert("SKEY", u.value("ID") == "102" ? CurrentUser().WorkstationKey : QString());
        server.putRow("DBUSER", u);
    }
    EXPECT_EQ(ServerLink().LoadUsers(), int(wrOK));
    EXPECT_EQ(scalar("SELECT LOCAL_ACCESS || '/' || SKEY FROM DBUSER WHERE ID=102"), "1/1");
    // LoadUsers binds 102, whose server key matches, and leaves 103 unbound.
    EXPECT_EQ(scalar("SELECT LOCAL_ACCESS || '/' || SKEY FROM DBUSER WHERE ID=103"), "0/0");
    EXPECT_EQ(ServerLink().LoadAgencySettings(), int(wrOK));
    const TMainServices& s = MainServices();
    EXPECT_TRUE(s.RunLoadReferences(window.get()));
    EXPECT_TRUE(s.RunLinkUsersAndCommands(window.get()));
    QStringList asked;
    for (const dvtest::SyncRequest& r : server.requests())
        for (const auto& b : r.blocks)
            asked << b.table + ":" + b.command;
    // Each table:command pair must appear in some block of some request made by the calls above.
    for (const char* want : {"DBUSER:ALL", "CONFIG_AGENCY:ALL", "REFERENCE:ALL", "DBUSER_PC_LINK:CHECK_SELF",
                             "DBUSER_COMMAND:CHECK_SELF"})
        EXPECT_TRUE(asked.contains(want)) << want;
    EXPECT_EQ(takeBoxes(), QString());
}

// As the settings dialog saves an agency-wide setting: stored, then sent.
TEST_F(SyncHooksTest, SavingAnAgencySettingSendsItsRow) {
    ASSERT_NO_FATAL_FAILURE(startOnFake("ADMIN", "admin"));
    const qint64 row = TDM::instance()->SetAgencyConfig("SECURITY", "AUTO_PCLINK", "True");
    // A zero row id means the setting was not stored, so there would be no row to send.
    ASSERT_NE(row, 0);
    EXPECT_TRUE(ServerLink().SaveAgencySettings(row));
    EXPECT_EQ(serverValue("CONFIG_AGENCY", QString::number(row), "PARAM"), "AUTO_PCLINK");
    EXPECT_EQ(serverValue("CONFIG_AGENCY", QString::number(row), "VAL"), "True");
}

// Closing with a background task running and changes not sent: the upload of all data queues
// behind the task, and the window waits for both while the worker streams its progress to it.
TEST_F(SyncHooksTest, TheExitWaitsForTheRunningTaskAndTheUploadOfAllData) {
    ASSERT_NO_FATAL_FAILURE(startOnFake());
    // FIRST 1 with ORDER BY picks the lowest-numbered flat of agent 102; LOCAL_CHANGE_TYPE=2 then
    // gives the upload at exit something to send.
    const QString flat = scalar("SELECT FIRST 1 ID FROM FLAT WHERE AGENT_ID=102 ORDER BY ID");
    ASSERT_FALSE(flat.isEmpty());
    sql("UPDATE FLAT SET LOCAL_CHANGE_TYPE=2 WHERE ID=" + flat);
    // The background task runs at least until the exit's question has been answered.
    std::atomic<bool> asked = false;
    SetMessageBoxAnswerer([this, &asked](const MessageBoxRequest& r) {
        boxes << r.caption + ": " + r.text;
        // Boxes without a Yes button are answered Ok; the one with Yes is taken to be the exit's
        // question.
        if (!r.buttons.testFlag(QMessageBox::Yes))
            return QMessageBox::Ok;
        asked = true;
        return QMessageBox::Yes;
    });
    auto* manager = dynamic_cast<TSyncManager*>(window->SyncManager());
    ASSERT_NE(manager, nullptr);
    QList<int> ran;
    manager->OperationHook = [&ran, &asked](int kind, TWebTransfer& t) {
        ran << kind;
        if (kind == stAgencyData) {
            // Polls every millisecond and also stops if the progress is cancelled, so the wait
            // cannot outlast a cancelled task.
            while (!asked && !t.Progress().Cancelled())
                QThread::msleep(1);
            // Each step is a hand-over that only the main thread can end.
            t.StartProgress("Фон", QString(), QString(), false, 100);
            for (int i = 1; i <= 100; ++i)
                t.Progress().SetPosition(1, i);
        }
        // After the hook's own steps the real operation of that kind runs.
        TWebTransferThread::RunOperationOfKind(t, kind);
    };
    // As the agency-data timer queues its task.
    manager->AddTask(stAgencyData, true, {});
    manager->ShowProgress(window->StatusBar, svStatusBar);
    manager->Start();

    // close returns true only after the running task and the queued upload have finished.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(manager->HasTasks());
    // The agency-data task runs first and the upload of all data after it, each exactly once.
    EXPECT_EQ(ran, (QList<int>{stAgencyData, stUploadAll}));
    EXPECT_EQ(serverValue("FLAT", flat, "ID"), flat) << "the upload of all data sent the changed flat";
    EXPECT_EQ(scalar("SELECT LOCAL_CHANGE_TYPE FROM FLAT WHERE ID=" + flat), "0");
    const QString shown = takeBoxes();
    EXPECT_TRUE(shown.startsWith("Обновить данные?: Измененные данные не опубликованы")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(" | Информация: Обновление данных завершено успешно")) << shown.toStdString();
    // Exactly one separator means exactly two boxes were shown: the exit's question and the final
    // success notice.
    EXPECT_EQ(shown.count(" | "), 1) << shown.toStdString();
}

} // namespace
