/*
 * Tests the record editor window for flats, opened through the window manager alongside a fake
 * list view that records which ids it was asked to re-read. The fixture replaces the server upload
 * and rights-transfer operations with lambdas that append to calls and can be made to fail. It
 * answers every message box without showing it, logging "caption: text" in boxes. Each test opens
 * editors through Open or OpenNewEditForm, acts through named actions or methods, and closes with
 * CloseWindow so posted deletions run. It then checks boxes, calls, the list's refreshed ids and
 * database rows, and TearDown removes leftover editors and resets the global hooks.
 */
#include "EditingFixture.h"
#include "TestEditFlatForm.h"

#include "core/base/SyncServices.h"
#include "core/ui/FormManager.h"
#include "core/ui/MessageDialog.h"
#include "editing/PlugEditing.h"
#include "editing/base/EditExceptions.h"
#include "editing/base/EditFrame.h"
#include "editing/base/RightsDialogs.h"
#include "framework/objects/ObjectServices.h"

#include <QClipboard>
#include <QColorDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace edtest;

namespace {

// The list view of flats as the window manager sees it: which rows it was asked to re-read.
class TFakeFlatList : public TViewFormBase {
public:
    // Registered for DC_FLAT with no parent; Refresh does nothing, so only per-record refreshes
    // are observed.
    explicit TFakeFlatList(TFormManager* manager) : TViewFormBase(manager, DC_FLAT, nullptr) {}
    void Refresh(int, bool) override {}
    // Ids are appended in call order and never deduplicated, so a flow that refreshes the same
    // record twice shows its id twice.
    void RefreshObject(qint64 id) override { refreshed << id; }
    QList<qint64> refreshed;
};

// The window manager with record editing plugged in, the test editor registered for flats, a
// list view of flats, and server operations that record their calls: the transfer applies the
// pending transfers as the server would (AGENT_ID := TO_AGENT_ID) unless told to fail.
class EditFormObjectTest : public EditingTest {
protected:
    // Editing is plugged in and the test editor registered before the manager is built, so
    // OpenEditForm for DC_FLAT has an editor to create.
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        TTestEditFlatForm::Register();
        // Starts from the current services and overrides only the upload and the transfer, leaving
        // every other operation as it was.
        TObjectListServices services = ObjectListServices();
        services.RunUploadChanges = [this](QWidget*) {
            calls << QStringLiteral("upload");
            return uploadWorks;
        };
        services.RunTransferRights = [this](QWidget*) {
            calls << QStringLiteral("transfer");
            // When transferWorks is set, every pending transfer in the table is applied: a row
            // with AGENT_ID 101 and TO_AGENT_ID 103 ends with AGENT_ID 103 and TO_AGENT_ID 0; when
            // it is clear, rows stay untouched and false is returned.
            if (transferWorks)
                Sql(QStringLiteral(
                    "UPDATE FLAT SET AGENT_ID=TO_AGENT_ID, TO_AGENT_ID=0 WHERE TO_AGENT_ID<>0"));
            return transferWorks;
        };
        SetObjectListServices(services);
        // The result is read from dialogAnswer at the moment each box is raised, so a test can
        // change it between steps, as the rights-transfer test does.
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            TMessageDlgAnswer a;
            a.result = dialogAnswer;
            return a;
        });
        // The search field, counter and toolbar are children of window, which lives as long as the
        // fixture.
        manager = std::make_unique<TFormManager>(&window, search, count, nullptr, toolbar);
        list = new TFakeFlatList(manager.get());
        manager->Add(list);
    }
    void TearDown() override {
        // Editors are gathered first and held by QPointer, so one already destroyed before its
        // turn is deleted as null, which does nothing.
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormObject*>(w))
                editors << w;
        qDeleteAll(editors);
        delete list;
        manager.reset();
        // Clears the DC_FLAT editor maker, the box answerer and the pending-transfer flag, which
        // tests or the code under test set, so the next test starts without them.
        SetEditFormMaker(DC_FLAT, {});
        SetMessageDlgAnswerer({});
        RightsTransferPending = false;
        EditingTest::TearDown();
    }

    // Null when the manager opens nothing or the window is not the test flat editor; takeOver asks
    // to take a colleague's record over.
    TTestEditFlatForm* Open(qint64 id, bool takeOver = false) {
        return dynamic_cast<TTestEditFlatForm*>(manager->OpenEditForm(nullptr, DC_FLAT, id, takeOver));
    }
    // Counts only visible windows, so an editor that is closed but not yet deleted is left out;
    // AnyEditorWindow counts those too.
    QList<TTestEditFlatForm*> Editors() const {
        QList<TTestEditFlatForm*> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<TTestEditFlatForm*>(w); e && e->isVisible())
                editors << e;
        return editors;
    }
    // The action is found by object name among all descendants; a missing one fails the test
    // fatally but returns only from Trigger.
    static void Trigger(TEditFormObject* form, const char* action) {
        QAction* a = form->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    // Closes the window as its close button does; true when it went.
    static bool CloseWindow(TEditFormObject* form) {
        // close() is false when the editor refuses, for example after a Cancel answer.
        const bool closed = form->close();
        // Runs any deletion the close posted, so row counts and window checks right after see the
        // window gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }
    // 1 while a new record's row exists, 0 once it has been dropped.
    int Rows(qint64 id) { return Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(id)); }

    QWidget window;
    QLineEdit* search = new QLineEdit(&window);
    QLabel* count = new QLabel(&window);
    QToolBar* toolbar = new QToolBar(&window);
    std::unique_ptr<TFormManager> manager;
    TFakeFlatList* list = nullptr;
    QStringList calls;
    bool uploadWorks = true;
    bool transferWorks = true;
    int dialogAnswer = 4;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
};

bool AnyEditorWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TEditFormObject*>(w))
            return true;
    return false;
}

} // namespace

TEST_F(EditFormObjectTest, AColleaguesFlatOpensOnlyByTakingItsRightsOver) {
    // IVANOV on PETROVA's flat: without the flag, and with it but without the right to pass it on.
    for (const bool takeOver : {false, true}) {
        // Create is called directly with both flag values; each must throw EEditDenied.
        try {
            TEditFormObject::Create<TTestEditFlatForm>(manager.get(), takeOver, 0, kFlat2, 0);
            ADD_FAILURE() << "no refusal with take-over " << takeOver;
        } catch (const EditForm::EEditDenied& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), "Редактирование объекта запрещено!");
        }
    }
    // Refusal happens before any window or server call: nothing is left open and calls stays
    // empty.
    EXPECT_FALSE(AnyEditorWindow());
    EXPECT_TRUE(calls.isEmpty());

    // The agency head takes IVANOV's flat over, edits it and gives it back after the upload.
    Login(kAdmin);
    // The take-over runs the transfer once while opening; the record then shows kAdmin as its
    // agent while OriginalAgentId keeps kIvanov.
    TTestEditFlatForm* form = Open(kFlat1, true);
    ASSERT_NE(form, nullptr) << errorLog().toStdString();
    EXPECT_EQ(calls, QStringList{"transfer"});
    EXPECT_TRUE(form->IsForeignMode());
    EXPECT_EQ(form->OriginalAgentId(), kIvanov);
    EXPECT_EQ(form->RecordAgentId(), kAdmin);
    // In this mode the transfer item is shown but disabled, and calling TransferRights directly
    // only raises the warning box.
    EXPECT_TRUE(form->TransferAction()->isVisible());
    EXPECT_FALSE(form->TransferAction()->isEnabled());
    form->TransferRights();
    EXPECT_EQ(
        boxes,
        QStringList{"Внимание!: Передавача прав, в режиме редактирования 'чужого' объекта, не доступна!"});

    form->edNOTE_ADDITION->setText(QStringLiteral("правка главы"));
    // Yes saves on close, then the upload runs, then a second transfer gives the flat back: a
    // CHANGE_RIGHT row of type 1 from kAdmin to kIvanov, which the fake transfer applies so
    // AGENT_ID is kIvanov again.
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(CloseWindow(form));
    EXPECT_EQ(calls, (QStringList{"transfer", "upload", "transfer"}));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_RIGHT WHERE DATA_CLASS=3 AND OBJECT_ID=%1 AND "
                              "AGENT_ID=%2 AND TO_AGENT_ID=%3 AND CHANGE_TYPE=1")
                   .arg(kFlat1)
                   .arg(kAdmin)
                   .arg(kIvanov)),
        1);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT AGENT_ID || ':' || NOTE_ADDITION FROM FLAT WHERE ID=%1").arg(kFlat1)),
        QStringLiteral("%1:правка главы").arg(kIvanov));
    EXPECT_TRUE(RightsTransferPending);
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(EditFormObjectTest, AFailedTakeOverLeavesNoWindowAndNoPendingTransfer) {
    Login(kAdmin);
    transferWorks = false;
    // With the transfer failing, Open returns null after an error box, and neither CHANGE_RIGHT
    // nor the flat's agent fields change.
    EXPECT_EQ(Open(kFlat1, true), nullptr);
    EXPECT_EQ(boxes, QStringList{"Ошибка: При передаче прав на объект произошла ошибка!"});
    EXPECT_FALSE(AnyEditorWindow());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CHANGE_RIGHT WHERE OBJECT_ID=%1").arg(kFlat1)), 0);
    // Count returns the single value read, here the agent id rather than a number of rows.
    EXPECT_EQ(Count(QStringLiteral("SELECT AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)), kIvanov);
    EXPECT_EQ(Count(QStringLiteral("SELECT TO_AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)), 0);
    EXPECT_FALSE(RightsTransferPending);

    // A transfer that waited before still waits.
    RightsTransferPending = true;
    // A second failed take-over must not clear a flag that was already set.
    EXPECT_EQ(Open(kFlat1, true), nullptr);
    EXPECT_TRUE(RightsTransferPending);
}

TEST_F(EditFormObjectTest, ANewRecordLivesWhileItsWindowIsOpenAndClosingAsksForChanges) {
    // Unchanged: the row goes with the window.
    TTestEditFlatForm* form =
        dynamic_cast<TTestEditFlatForm*>(manager->OpenNewEditForm(nullptr, DC_FLAT, 0, 0));
    ASSERT_NE(form, nullptr);
    const qint64 unchanged = form->ObjectId();
    // The new id divided by 10'000'000 gives the logged-in agent, kIvanov.
    EXPECT_EQ(unchanged / 10'000'000, kIvanov);
    EXPECT_TRUE(form->IsNewRecord());
    EXPECT_EQ(Rows(unchanged), 1);
    // An unchanged new record is closed without a question and its row is deleted.
    EXPECT_TRUE(CloseWindow(form));
    EXPECT_EQ(Rows(unchanged), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    // Changed: Cancel keeps the window, No drops the row.
    form = dynamic_cast<TTestEditFlatForm*>(manager->OpenNewEditForm(nullptr, DC_FLAT, 0, 0));
    const qint64 dropped = form->ObjectId();
    form->edCODE->setText(QStringLiteral("Кв-новая"));
    // Cancel keeps both window and row; No then closes and drops the row, so the same question
    // appears twice.
    answers = {QMessageBox::Cancel};
    EXPECT_FALSE(CloseWindow(form));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Rows(dropped), 1);
    answers = {QMessageBox::No};
    EXPECT_TRUE(CloseWindow(form));
    EXPECT_EQ(Rows(dropped), 0);
    EXPECT_EQ(boxes, (QStringList{"Сохранить?: Сохранить сделанные изменения?",
                                  "Сохранить?: Сохранить сделанные изменения?"}));

    // Yes saves; a save that fails keeps the window.
    boxes.clear();
    form = dynamic_cast<TTestEditFlatForm*>(manager->OpenNewEditForm(nullptr, DC_FLAT, 0, 0));
    const qint64 kept = form->ObjectId();
    form->edNOTE_ADDITION->setText(QStringLiteral("без кода"));
    // Yes with an empty code makes the save fail validation: boxes[0] is the question, boxes[1]
    // names the missing field, and the window stays.
    answers = {QMessageBox::Yes};
    EXPECT_FALSE(CloseWindow(form));
    EXPECT_EQ(boxes.value(1), "Внимание: Необходимо заполнить следующие поля:\r\nКод");
    form->edCODE->setText(QStringLiteral("Кв-7"));
    answers = {QMessageBox::Yes};
    // With a code filled in, Yes saves both fields and refreshes the list once for the new id.
    EXPECT_TRUE(CloseWindow(form));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODE || ':' || NOTE_ADDITION FROM FLAT WHERE ID=%1").arg(kept)),
              "Кв-7:без кода");
    EXPECT_EQ(list->refreshed, QList<qint64>{kept});
}

TEST_F(EditFormObjectTest, SaveReportsAndRefreshesTheList) {
    // The owner's own flat opens in normal mode, so the transfer item is enabled.
    TTestEditFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsForeignMode());
    EXPECT_TRUE(form->TransferAction()->isEnabled());
    form->edNOTE_ADDITION->setText(QStringLiteral("сохранено"));
    Trigger(form, "acSave");
    EXPECT_EQ(boxes, QStringList{"Информация: Данные успешно сохранены!"});
    EXPECT_EQ(list->refreshed, QList<qint64>{kFlat1});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NOTE_ADDITION FROM FLAT WHERE ID=%1").arg(kFlat1)), "сохранено");
    // Saved means unchanged: closing asks nothing.
    EXPECT_TRUE(CloseWindow(form));
    EXPECT_EQ(boxes.size(), 1);
}

// "Сообщения" by the select and the record's messages: hidden without the flag; for the
// record's agent only when there are messages (then with the picture of unread ones); always
// for another user.
TEST_F(EditFormObjectTest, TheMessagesActionFollowsTheFlagAndTheAgent) {
    // Removing the flat's comments leaves it with no messages for the cases below.
    Sql(QStringLiteral("DELETE FROM OBJECT_COMMENT WHERE DATA_CLASS=3 AND OBJECT_ID=%1").arg(kFlat1));
    // Registered without the flag, the editor hides the messages item entirely.
    TTestEditFlatForm::Register(false);
    TTestEditFlatForm* without = Open(kFlat1);
    ASSERT_NE(without, nullptr);
    EXPECT_FALSE(without->MessagesAction()->isVisible());
    CloseWindow(without);

    TTestEditFlatForm::Register(true);
    TTestEditFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    struct Case {
        const char* sql;
        bool enabled;
        int image;
    };
    // Each step changes the data, reloads the record and checks the item: the own agent with no
    // messages gives disabled, image 6; one message gives enabled, image 40; deleting it restores
    // the first state; moving the flat to agent 103 gives enabled with image 6 although there are
    // no messages.
    const Case cases[] = {
        {"UPDATE FLAT SET NOTE_ADDITION=NOTE_ADDITION WHERE ID=%1", false, 6},
        {"INSERT INTO OBJECT_COMMENT (ID, DATA_CLASS, OBJECT_ID, AGENCY_ID, AGENT_ID, COMMENT) VALUES "
         "(1030000901, "
         "3, %1, 1, 103, 'Ключи у консьержа')",
         true, 40},
        {"DELETE FROM OBJECT_COMMENT WHERE DATA_CLASS=3 AND OBJECT_ID=%1", false, 6},
        {"UPDATE FLAT SET AGENT_ID=103 WHERE ID=%1", true, 6},
    };
    for (const Case& c : cases) {
        Sql(QString::fromUtf8(c.sql).arg(kFlat1));
        // LoadRecord rereads the row and its messages, so the item state follows the database, not
        // the form.
        ASSERT_TRUE(form->LoadRecord()) << c.sql;
        EXPECT_TRUE(form->MessagesAction()->isVisible()) << c.sql;
        EXPECT_EQ(form->MessagesAction()->isEnabled(), c.enabled) << c.sql;
        EXPECT_EQ(form->MessagesAction()->property("ImageIndex").toInt(), c.image) << c.sql;
    }
}

TEST_F(EditFormObjectTest, TheLinkGoesToTheClipboardAndTheMarkIsStoredInTheListsForm) {
    // IVANOV's blue mark (0x00BBGGRR) presets the dialog.
    Sql(QStringLiteral(
            "INSERT INTO OBJECT_MARK (AGENT_ID, DATA_CLASS, OBJECT_ID, MARK_COLOR) VALUES (%1, 3, %2, %3)")
            .arg(kIvanov)
            .arg(kFlat1)
            .arg(0xFF0000));
    TTestEditFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    // The stored mark is read when the editor opens.
    EXPECT_EQ(form->MarkColor(), 0xFF0000);

    Trigger(form, "acCopyLink");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("dv://flat.id=%1").arg(kFlat1));
    EXPECT_EQ(boxes, QStringList{"Информация: Ссылка скопирована в буфер!"});

    QColor preset;
    // Runs once the colour dialog shows: it records the preset colour, then picks red and accepts.
    auto answer = WhenModalShows<QColorDialog>([&preset](QColorDialog* d) {
        preset = d->currentColor();
        d->setCurrentColor(Qt::red);
        d->accept();
    });
    Trigger(form, "acMarkColor");
    EXPECT_EQ(preset, QColor(Qt::blue));
    // Red in 0x00BBGGRR is 0x0000FF, so 255 is what the form and OBJECT_MARK hold, and the list is
    // asked to refresh the flat.
    EXPECT_EQ(form->MarkColor(), 255);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT MARK_COLOR FROM OBJECT_MARK WHERE AGENT_ID=%1 AND DATA_CLASS=3 AND "
                              "OBJECT_ID=%2")
                   .arg(kIvanov)
                   .arg(kFlat1)),
        255);
    EXPECT_EQ(list->refreshed, QList<qint64>{kFlat1});
}

TEST_F(EditFormObjectTest, CloneOpensACopyAfterAskingAboutUnsavedChanges) {
    TTestEditFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    // The estate editors' place of the item.
    EXPECT_EQ(form->Toolbar()->actions().value(1)->text(), "Клонировать");

    // An unchanged record clones with no question into a second editor: a new record with its own
    // id and the same room count and address note.
    Trigger(form, "acClone");
    ASSERT_EQ(Editors().size(), 2);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    // Editors() has no fixed order, so the copy is whichever window is not form.
    TTestEditFlatForm* copy = Editors().value(0) == form ? Editors().value(1) : Editors().value(0);
    EXPECT_TRUE(copy->IsNewRecord());
    EXPECT_NE(copy->ObjectId(), kFlat1);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT ROOM_COUNT || ':' || ADDRESS_NOTE FROM FLAT WHERE ID=%1")
                   .arg(copy->ObjectId())),
        Scalar(QStringLiteral("SELECT ROOM_COUNT || ':' || ADDRESS_NOTE FROM FLAT WHERE ID=%1").arg(kFlat1)));
    CloseWindow(copy);

    // Changed: Cancel stops; a save that fails opens nothing; No clones the stored record.
    form->edCODE->clear();
    answers = {QMessageBox::Cancel};
    // Cancel gives one question and no clone; Yes gives a second question and then the validation
    // box, so three boxes and still one editor.
    form->Clone();
    answers = {QMessageBox::Yes};
    form->Clone();
    EXPECT_EQ(Editors().size(), 1);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(
        boxes[0].startsWith("Сохранить?: В описание исходного объекта были внесены изменения и не "
                            "сохранены.\r\n\r\nСохранить сделанные изменения и клонировать с учетом этих "
                            "изменений?"));
    EXPECT_EQ(boxes[2], "Внимание: Необходимо заполнить следующие поля:\r\nКод");
    answers = {QMessageBox::No};
    // No skips saving and clones the stored record, opening a second editor.
    form->Clone();
    EXPECT_EQ(Editors().size(), 2);
}

TEST_F(EditFormObjectTest, TransferringRightsSavesPassesThemOnAndOffersToPublish) {
    TTestEditFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    bool chooserShown = false;
    // Once the user chooser shows, it selects the row with that display name and confirms.
    auto chooser = WhenModalShows<TfmChoiceDBUser>([&chooserShown](TfmChoiceDBUser* d) {
        chooserShown = true;
        for (int r = 0; r < d->Model->rowCount(); ++r)
            if (d->Model->index(r, 0).data().toString() == "Петрова О.И.")
                d->DataGrid->setCurrentIndex(d->Model->index(r, 0));
        d->btOK->click();
    });

    form->edCODE->clear();
    // With the code empty, the save fails first, so the chooser never appears.
    Trigger(form, "acTransferRights");
    EXPECT_FALSE(chooserShown);
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить следующие поля:\r\nКод"});

    boxes.clear();
    form->edCODE->setText(QStringLiteral("Кв-1а"));
    dialogAnswer = 3; // "Обновить данные"
    transferWorks = false;
    // The test expects the success box even though the fake transfer reports failure and applies
    // nothing, so TO_AGENT_ID keeps kPetrova and CHANGE_RIGHT holds type 1 from kIvanov to
    // kPetrova.
    Trigger(form, "acTransferRights");
    EXPECT_TRUE(chooserShown);
    EXPECT_EQ(boxes,
              QStringList{"Обновить данные?: Права на объект переданы успешно.\r\nЧтобы изменения отразились "
                          "в программе сделайте обновление данных."});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODE || ':' || TO_AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)),
              QStringLiteral("Кв-1а:%1").arg(kPetrova));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT CHANGE_TYPE || ':' || AGENT_ID || ':' || TO_AGENT_ID FROM CHANGE_RIGHT "
                              "WHERE DATA_CLASS=3 AND OBJECT_ID=%1")
                   .arg(kFlat1)),
        QStringLiteral("1:%1:%2").arg(kIvanov).arg(kPetrova));
    EXPECT_TRUE(RightsTransferPending);
    // The record is uploaded before the transfer is run, and the list is refreshed twice for the
    // flat.
    EXPECT_EQ(calls, (QStringList{"upload", "transfer"}));
    EXPECT_EQ(list->refreshed, (QList<qint64>{kFlat1, kFlat1}));
    // After the posted deletions run, the editor is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Editors().isEmpty());
}

TEST_F(EditFormObjectTest, TheWindowManagerKeepsOneEditorPerRecordAndANewOneForEveryNewRecord) {
    TTestEditFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    // Opening the same id again returns the existing window rather than a second one.
    EXPECT_EQ(Open(kFlat1), form);
    EXPECT_EQ(form->Toolbar()->objectName(), "tbTop");
    EXPECT_FALSE(form->parentWidget());
    // Every new record gets its own window and id, making three editors in all.
    TEditFormBase* first = manager->OpenNewEditForm(nullptr, DC_FLAT, 0, 0);
    TEditFormBase* second = manager->OpenNewEditForm(nullptr, DC_FLAT, 0, 0);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(first->ObjectId(), second->ObjectId());
    EXPECT_EQ(Editors().size(), 3);

    // At the width it asks for (the test screen is narrower than a user's), no caption is cut
    // and no item hides behind the extension: the narrow items break theirs.
    form->resize(form->sizeHint());
    // Layout requests are flushed so the toolbar buttons have their final sizes before being
    // measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QAction* action : form->Toolbar()->actions()) {
        QWidget* button = form->Toolbar()->widgetForAction(action);
        ASSERT_NE(button, nullptr) << action->text().toStdString();
        EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
        EXPECT_GE(button->width(), button->sizeHint().width()) << action->text().toStdString();
    }
    // A screenshot is saved only when the environment variable names a folder.
    const QString folder = qEnvironmentVariable("DV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        form->grab().save(folder + QStringLiteral("/object-edit-window.png"));
}

// A frame fills its panel, hidden until loaded, and finds its editor and the group box that names it.
TEST_F(EditFormObjectTest, AFrameLivesHiddenInItsPanelAndKnowsItsEditorAndGroup) {
    TTestEditFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    auto* box = new QGroupBox(QStringLiteral("Местоположение"), form->Body());
    auto* panel = new QWidget(box);
    panel->setGeometry(10, 20, 300, 120);
    // The frame's parent is the panel, yet GroupContainer must find the group box above it.
    auto* frame = new TEditFrameEstate(panel, form->ObjectId(), DC_FLAT, form->UpdateTransaction());
    EXPECT_EQ(frame->parentWidget(), panel);
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(frame->GroupContainer(), box);
    EXPECT_EQ(frame->Editor(), form);
    // The frame shares the editor's transaction by reference, checked by comparing addresses.
    EXPECT_EQ(&frame->Transaction(), &form->UpdateTransaction());
    EXPECT_EQ(frame->ObjectId(), kFlat1);
    // On this frame every check and hook passes and nothing is marked modified.
    EXPECT_TRUE(frame->Validate(true, 2) && frame->CheckValues() && frame->BeforePost() &&
                frame->LoadExtra());
    EXPECT_FALSE(frame->IsModified());
    frame->SetObjectId(kFlat2);
    EXPECT_EQ(frame->ObjectId(), kFlat2);

    box->show();
    frame->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Once shown, the frame fills its panel: origin 0,0 and the panel's 300 by 120.
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 300, 120));
}

// A record that cannot be loaded (here the copy of a flat that does not exist) shows the error
// and closes without a question.
TEST_F(EditFormObjectTest, ARecordThatFailsToLoadClosesItsWindowWithTheErrorBox) {
    // The editor is created and shows one error box before it is gone.
    QPointer<TEditFormBase> form = manager->OpenNewEditForm(nullptr, DC_FLAT, 42, 0);
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(boxes.size(), 1);
    // After events and posted deletions run, the window is destroyed, no save question follows and
    // no editor is left.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_FALSE(AnyEditorWindow());
}

// When the upload fails at the end of a take-over, the user hears of it and the rights stay with
// him locally; the card and the presentations go to the window manager.
TEST_F(EditFormObjectTest, AFailedUploadKeepsTakenRightsAndTheCardCommandsReachTheManager) {
    QStringList asked;
    TFormFactories f = FormFactories();
    // The card and document factories are replaced with recorders; the card factory returns null.
    f.CreateCardForm = [&asked](TFormManager&, DataClass dc, qint64 id) -> TCardFormBase* {
        asked << QStringLiteral("card %1/%2").arg(dc).arg(id);
        return nullptr;
    };
    f.CreateCardDocument = [&asked](QWidget*, int format, qint64 id, DataClass dc) {
        asked << QStringLiteral("document %1 %2/%3").arg(format).arg(dc).arg(id);
        return true;
    };
    SetFormFactories(f);
    Login(kAdmin);
    TTestEditFlatForm* form = Open(kFlat1, true);
    ASSERT_NE(form, nullptr);
    // Each action passes the record's class and id to the factories; the two presentations differ
    // only in format, 0 and 1.
    for (const char* action : {"acCard", "acPresentWord", "acPresentPdf"})
        Trigger(form, action);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("card 3/%1").arg(kFlat1),
                                  QStringLiteral("document 0 3/%1").arg(kFlat1),
                                  QStringLiteral("document 1 3/%1").arg(kFlat1)}));

    // With the upload failing, the window still closes, but the rights are not passed back: calls
    // stops after the upload, an error box appears, AGENT_ID stays kAdmin and no CHANGE_RIGHT row
    // leads back to kIvanov.
    uploadWorks = false;
    ASSERT_TRUE(CloseWindow(form));
    EXPECT_EQ(calls, (QStringList{"transfer", "upload"}));
    EXPECT_EQ(boxes, QStringList{"Ошибка: При выгрузке изменений на сервер произошла ошибка!"});
    EXPECT_EQ(Count(QStringLiteral("SELECT AGENT_ID FROM FLAT WHERE ID=%1").arg(kFlat1)), kAdmin);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CHANGE_RIGHT WHERE OBJECT_ID=%1 AND TO_AGENT_ID=%2")
                        .arg(kFlat1)
                        .arg(kIvanov)),
              0);
}
