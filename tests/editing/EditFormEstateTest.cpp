/*
 * Drives the estate record editor through the form manager against the test database. The tests
 * check its toolbar and navigator, the archive rules for offers and demands, the price and city
 * checks, the matching run after a save, rights transfer with and without clients, the stored
 * window layout, the building scheme and the client commands. The fixture swaps the matching run,
 * the message dialog answerer and the upload and transfer services for recorders. Each test opens
 * a form with Open or OpenNew, works its controls or actions, then reads back database rows,
 * recorded runs and recorded dialogs. TearDown deletes the editor windows before the manager and
 * resets the globals the tests change.
 */
#include "EditingFixture.h"
#include "TestEditEstateForm.h"

#include "core/base/CoreServices.h"
#include "core/base/SyncServices.h"
#include "core/ui/FormManager.h"
#include "core/ui/MessageDialog.h"
#include "editing/PlugEditing.h"
#include "editing/base/EditingServices.h"
#include "editing/base/RightsDialogs.h"
#include "editing/contacts/ChoiceRecord.h"
#include "editing/contacts/NewContact.h"
#include "editing/estate/ObjectContacts.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/EditDataSet.h"
#include "framework/objects/ObjectServices.h"
#include "framework/choice/DefaultStringEdit.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

using namespace edtest;

namespace {

constexpr qint64 kDemand1 = 1020000109; // IVANOV's flat demand "КвЗ-1"

// The window manager with record editing plugged in and the test kind editor registered for flats
// and flat demands; the matching run and the message dialogs record their calls.
class EditFormEstateTest : public EditingTest {
protected:
    // Copies the current core and object-list services, replaces only the callbacks the tests
    // watch, and sets the copies back, so every other callback keeps its current behaviour.
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        TTestEditEstateForm::Register();
        TCoreServices core = CoreServices();
        // Each matching run is logged in runs as data class, colon, record id, and reports
        // runWorks, so a test makes the run fail by clearing that flag.
        core.RunAutoMatch = [this](QWidget*, int dataClass, qint64 id) {
            runs << QStringLiteral("%1:%2").arg(dataClass).arg(id);
            return runWorks;
        };
        SetCoreServices(core);
        // Each message dialog is logged as its caption, a colon and its buttons joined by slashes,
        // with its text kept apart in dialogTexts. The answer is the front of dialogAnswers,
        // popped as it is used, or MsgDlgNo once the queue is empty: {1, MsgDlgNo} answers 1, then
        // MsgDlgNo for the second and any later dialog.
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            dialogs << r.caption + QStringLiteral(": ") + r.buttons.join(u'/');
            dialogTexts << r.text;
            TMessageDlgAnswer a;
            a.result = dialogAnswers.empty() ? MsgDlgNo : dialogAnswers.front();
            if (!dialogAnswers.empty())
                dialogAnswers.pop_front();
            a.ticked = tickDialog;
            return a;
        });
        TObjectListServices services = ObjectListServices();
        // Uploading changes and transferring rights just report success, so ChangeRight can run to
        // its end.
        services.RunUploadChanges = [](QWidget*) { return true; };
        services.RunTransferRights = [](QWidget*) { return true; };
        SetObjectListServices(services);
        // Forms the manager opens are parented on window; the other four arguments are null.
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    // Editors are held through QPointer, so one destroyed while another is deleted turns to null,
    // and qDeleteAll then deletes a null pointer, which does nothing. The editors go before the
    // manager is reset.
    void TearDown() override {
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormObject*>(w))
                editors << w;
        qDeleteAll(editors);
        manager.reset();
        TTestEditEstateForm::Unregister();
        SetMessageDlgAnswerer({});
        RightsTransferPending = false;
        UserSettings().ShowChangeRightObjectContact = true;
        EditingTest::TearDown();
    }

    // Yields null, with a non-fatal failure carrying the error log, when the manager opens nothing
    // or a form of another class; callers ASSERT on the result before using it.
    TTestEditEstateForm* Open(DataClass dc, qint64 id) {
        auto* form = dynamic_cast<TTestEditEstateForm*>(manager->OpenEditForm(nullptr, dc, id, false));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    // With the default zero source the editor starts a blank record; a source id and class open it
    // from that record, as the private advert test does.
    TTestEditEstateForm* OpenNew(DataClass dc, qint64 sourceId = 0, DataClass sourceClass = 0) {
        auto* form = dynamic_cast<TTestEditEstateForm*>(manager->OpenNewEditForm(nullptr, dc, sourceId, sourceClass));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    // Pastes columns into the SQL text as it is, so it may be any select expression: "ACTIVE_SALE
    // || ACTIVE_NOT" gives "10" for an active sale that is not archived.
    QString Row(const QString& table, qint64 id, const QString& columns) {
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3").arg(columns, table).arg(id)).toString();
    }
    // Yields the current user's rows of one section as PARAM=VAL, sorted by PARAM, so an expected
    // list must keep that order, HEIGHT before WIDTH.
    QStringList UserConfig(const QString& section) {
        QStringList rows;
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, QStringLiteral("SELECT PARAM || '=' || VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=%1 AND "
                                       "SECTION='%2' ORDER BY PARAM")
                            .arg(CurrentUser().Id)
                            .arg(section));
        q.open();
        while (q.next())
            rows << q.field(0).asString();
        return rows;
    }
    // Looks the action up by object name; a missing one fails the test without stopping it and
    // yields null.
    static QAction* Action(QWidget* form, const char* name) {
        auto* a = form->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    QStringList runs;
    // What every recorded matching run returns.
    bool runWorks = true;
    QStringList dialogs;
    QStringList dialogTexts;
    // Replies to message dialogs, used front to back, one per dialog.
    std::deque<int> dialogAnswers;
    // Returned as the ticked state of every answer; in the rights test a tick stores
    // CHANGE_RIGHT_OBJECT_CONTACT=False.
    bool tickDialog = false;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
    TScopedEditingServices scopedEditingServices;
};

} // namespace

TEST_F(EditFormEstateTest, TheWindowIsBuiltAroundTheKindsGroupsAndFrames) {
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    QStringList toolbar;
    for (QAction* a : form->Toolbar()->actions())
        toolbar << a->text();
    EXPECT_EQ(toolbar, (QStringList{"Сохранить", "Клонировать", "Снять предложение", "Карточка", "Презентация",
                                    "Сообщения", "Передать права", "Выделить цветом", "Схема здания",
                                    "Скопировать ссылку"}));
    // Each named widget must exist somewhere under the form.
    for (const char* name : {"Navigator", "DataScroll", "ContactPanel", "tbContact", "tbAutoMatch", "gdContacts",
                             "NavigatorSplitter", "ContactSplitter"})
        EXPECT_NE(form->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    QStringList nodes;
    for (int i = 0; i < form->Navigator->topLevelItemCount(); ++i)
        nodes << form->Navigator->topLevelItem(i)->text(0);
    EXPECT_EQ(nodes, (QStringList{"Тип предложения", "Число комнат", "Местоположение", "Финансовые условия"}));
    // Loading an existing record runs only the price frame's bind and after-load steps, in that
    // order.
    EXPECT_EQ(form->PriceFrame->Steps, (QStringList{"BindFields", "AfterLoad"}));
    EXPECT_TRUE(form->PriceFrame->isVisible());
    EXPECT_EQ(form->Clients()->Model()->rowCount(), 1);
    // A client's row opens his editor.
    const QModelIndex client = form->Clients()->Model()->index(0);
    // A double click on the client's row must leave an editor for that contact open in the
    // manager.
    emit form->gdContacts->doubleClicked(client);
    EXPECT_NE(manager->FindForm(TFormManager::EditKind, DC_CONTACT,
                                client.data(TObjectContactModel::ContactIdRole).toLongLong()),
              nullptr);

    // The same editor class for a demand renames the withdraw action and has no building scheme
    // action at all.
    TTestEditEstateForm* demand = Open(DC_FLAT_DEMAND, kDemand1);
    ASSERT_NE(demand, nullptr);
    EXPECT_EQ(Action(demand, "acWithdraw")->text(), "Снять заявку");
    EXPECT_EQ(demand->findChild<QAction*>(QStringLiteral("acBuildingScheme")), nullptr);
    // Neither load may have written anything to the error log.
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(EditFormEstateTest, ANewDemandWithoutDealsIsArchivedAtOnceAndReactivatedWhenADealIsTicked) {
    TTestEditEstateForm* form = OpenNew(DC_FLAT_DEMAND);
    ASSERT_NE(form, nullptr);
    // A new demand's caption names it as new, followed by the section.
    EXPECT_EQ(form->windowTitle(), "Новая заявка - Квартиры");
    const qint64 id = form->ObjectId();
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    // Saving without any deal asks nothing; the demand goes straight to the archive.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    // Expected "1:1:same:-:<agent>": archived, change type 1, deactivation, registration and edit
    // at one moment, no activation date, edited by IVANOV.
    EXPECT_EQ(Row("FLAT_DEMAND", id,
                  "ACTIVE_NOT || ':' || LOCAL_CHANGE_TYPE || ':' || TRIM(IIF(DEACTIVATE_DT = REG_DT AND REG_DT = EDIT_DT, "
                  "'same', 'differ')) || ':' || TRIM(IIF(ACTIVATE_DT IS NULL, '-', 'set')) || ':' || EDIT_AGENT_ID"),
              QStringLiteral("1:1:same:-:%1").arg(kIvanov));

    // Reloads so the form works on the stored row before the sale is ticked.
    form->LoadRecord();
    form->ckSale->click();
    ASSERT_TRUE(form->Save());
    // Ticking a deal brings it back: ACTIVE_NOT 0, change type 2, deactivation cleared, activation
    // at the edit time.
    EXPECT_EQ(Row("FLAT_DEMAND", id,
                  "ACTIVE_NOT || ':' || LOCAL_CHANGE_TYPE || ':' || TRIM(IIF(DEACTIVATE_DT IS NULL, '-', 'set')) || ':' || "
                  "TRIM(IIF(ACTIVATE_DT = EDIT_DT, 'now', 'other'))"),
              "0:2:-:now");

    // "Снять заявку" asks before it archives an active demand; No puts its deals back.
    form->LoadRecord();
    // answers queues the replies to the message boxes, and boxes holds each box as caption, colon
    // and text.
    answers = {QMessageBox::No};
    form->WithdrawDemand();
    EXPECT_EQ(boxes, QStringList{"Снять заявку?: Переместить заявку в раздел «Архив»?"});
    // Refusing the question leaves the sale ticked and the stored row active, with no matching
    // run.
    EXPECT_TRUE(form->ckSale->isChecked());
    EXPECT_EQ(Row("FLAT_DEMAND", id, "ACTIVE_NOT"), "0");
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(EditFormEstateTest, ArchivingAnOfferAsksAndNoPutsTheDealsBack) {
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->ckSale->isChecked());
    // Ticking the archive box unticks the sale, so the two cannot both be ticked.
    form->ckNot->click();
    EXPECT_FALSE(form->ckSale->isChecked());
    answers = {QMessageBox::No};
    // No to the archive question refuses the save and restores the deals the form had: sale
    // ticked, rent and archive clear, row still "10".
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(boxes, QStringList{"Снять предложение?: Переместить объект в раздел «Архив»?"});
    EXPECT_TRUE(form->ckSale->isChecked());
    EXPECT_FALSE(form->ckRent->isChecked());
    EXPECT_FALSE(form->ckNot->isChecked());
    EXPECT_EQ(Row("FLAT", kFlat1, "ACTIVE_SALE || ACTIVE_NOT"), "10");

    // "Снять предложение" and Yes: archived, then shown with its sale greyed, which is no change.
    boxes.clear();
    // Yes to the question, then Ok to the information box that follows the save.
    answers = {QMessageBox::Yes, QMessageBox::Ok};
    form->WithdrawOffer();
    EXPECT_EQ(boxes, (QStringList{"Снять предложение?: Переместить объект в раздел «Архив»?",
                                  "Информация: Данные успешно сохранены!"}));
    EXPECT_EQ(Row("FLAT", kFlat1, "ACTIVE_SALE || ACTIVE_NOT || ':' || TRIM(IIF(DEACTIVATE_DT = EDIT_DT, 'now', 'other'))"),
              "01:now");
    // An archived offer shows its former sale partly checked and rent unchecked, and showing it
    // that way does not mark the record modified.
    EXPECT_EQ(form->ckSale->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(form->ckRent->checkState(), Qt::Unchecked);
    EXPECT_FALSE(form->EditData()->GetModified());
    EXPECT_TRUE(form->StoredActiveNot);

    // Ticking the greyed sale brings the flat back.
    form->ckSale->click();
    // A click on the partly checked sale turns it fully on and clears the archive box; the save
    // then clears the deactivation date.
    EXPECT_EQ(form->ckSale->checkState(), Qt::Checked);
    EXPECT_FALSE(form->ckNot->isChecked());
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(Row("FLAT", kFlat1, "ACTIVE_SALE || ACTIVE_NOT || ':' || TRIM(IIF(DEACTIVATE_DT IS NULL, '-', 'set'))"),
              "10:-");
}

TEST_F(EditFormEstateTest, AnOfferNeedsADealOrTheArchive) {
    TTestEditEstateForm* form = OpenNew(DC_FLAT);
    ASSERT_NE(form, nullptr);
    // With no deal ticked the save stops at the deal check before the price frame's Validate step
    // is ever reached.
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить Тип предложения"});
    EXPECT_TRUE(form->PriceFrame->Steps.filter("Validate").isEmpty());

    form->ckRent->click();
    // Steps are cleared so that only the steps of this save are compared.
    form->PriceFrame->Steps.clear();
    ASSERT_TRUE(form->Save()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(form->PriceFrame->Steps, (QStringList{"Validate 2", "CheckValues", "BeforePost", "AfterSave"}));
    // A new offer takes its number text as CODE and the current user, IVANOV, as its agent.
    EXPECT_EQ(Row("FLAT", form->ObjectId(), "ACTIVE_RENT || ACTIVE_NOT || ':' || CODE || ':' || AGENT_ID"),
              QStringLiteral("10:%1:%2").arg(dm.GetObjectNumberText(form->ObjectId())).arg(kIvanov));
}

TEST_F(EditFormEstateTest, ANewFlatInRoublesOutsideTheRangeAsksAboutItsPrice) {
    const QString question =
        "Возможно некорректная цена: Вы указали цену 50000 руб. (Пятьдесят тысяч рублей).\r\n"
        "Эта сумма лежит за пределом диапазона корректных цен. Возможно вы ошиблись при вводе.\r\nИсправить цену?";
    struct Case {
        const char* name;
        bool isNew;
        qint64 currency;
        QStringList expected;
    };
    // Only a new record in currency 1172 is asked about: an existing record or currency 1173 saves
    // at once, and the queued Yes goes unused.
    for (const Case& c : {Case{"new in roubles", true, 1172, {question}}, Case{"existing", false, 1172, {}},
                          Case{"new in dollars", true, 1173, {}}}) {
        SCOPED_TRACE(c.name);
        TTestEditEstateForm* form = c.isNew ? OpenNew(DC_FLAT) : Open(DC_FLAT, kFlat1);
        ASSERT_NE(form, nullptr);
        form->ckSale->setChecked(true);
        form->EditData()->SetComboId(form->PriceFrame->cbPRICE_CURRENCY_ID, c.currency);
        form->PriceFrame->edPRICE_FULL->SetText(QStringLiteral("50000"));
        boxes.clear();
        // Yes: back to the price; No: saved as it is.
        answers = {QMessageBox::Yes};
        // For the asked case: Yes returns to the price and refuses the save; the next save is
        // answered No and stores 50000, so the question shows twice.
        if (!c.expected.isEmpty()) {
            EXPECT_FALSE(form->Save());
            answers = {QMessageBox::No};
        }
        EXPECT_TRUE(form->Save());
        EXPECT_EQ(boxes, (c.expected.isEmpty() ? QStringList() : QStringList{question, question}));
        EXPECT_EQ(Row("FLAT", form->ObjectId(), "PRICE_FULL").toDouble(), 50000);
        // Closes the window so the next case starts with a fresh editor.
        form->close();
    }
}

TEST_F(EditFormEstateTest, MatchingRunsAfterSavingAnOfferWhoseListedFieldChangedWithTheSwitchOn) {
    ASSERT_TRUE(dm.SetAutoMatchSwitch(dm.DBUpdateTransaction, DC_FLAT, kFlat1, true));
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    // With the switch stored on, the form hides the switch-on action and shows the match check.
    EXPECT_TRUE(form->AutoMatchSwitch);
    EXPECT_FALSE(form->AutoMatchOnAction->isVisible());
    EXPECT_TRUE(form->CheckMatchesAction->isVisible());

    form->edNOTE_ADDITION->setText(QStringLiteral("только примечание"));
    ASSERT_TRUE(form->Save());
    // A note alone triggers no run; the room count does, once per save, logged as the data class
    // number and the flat id.
    EXPECT_TRUE(runs.isEmpty());

    form->edROOM_COUNT->SetText(QStringLiteral("4"));
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(runs, QStringList{QStringLiteral("3:%1").arg(kFlat1)});

    // A failed run leaves the record saved and says so.
    runWorks = false;
    // With the run failing the save still returns true and stores 5, and a single error box
    // reports the failed run.
    form->edROOM_COUNT->SetText(QStringLiteral("5"));
    EXPECT_TRUE(form->Save());
    EXPECT_EQ(runs.size(), 2);
    EXPECT_EQ(boxes, QStringList{"Ошибка: В ходе выполнения операции произошла ошибка"});
    EXPECT_EQ(Row("FLAT", kFlat1, "ROOM_COUNT"), "5");

    // Switched off: no run.
    Action(form, "acAutoMatchOff")->trigger();
    // The switch-off action stores the switch off and shows the switch-on action again; later
    // saves add no run.
    EXPECT_FALSE(dm.GetAutoMatchSwitch(dm.DBTransaction, DC_FLAT, kFlat1));
    EXPECT_TRUE(form->AutoMatchOnAction->isVisible());
    form->edROOM_COUNT->SetText(QStringLiteral("3"));
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(runs.size(), 2);

    // A demand never runs it.
    TTestEditEstateForm* demand = Open(DC_FLAT_DEMAND, kDemand1);
    // The demand's switch is on, yet saving it after a deal change still adds no run.
    ASSERT_NE(demand, nullptr);
    EXPECT_TRUE(demand->AutoMatchSwitch);
    demand->ckRent->click();
    ASSERT_TRUE(demand->Save());
    EXPECT_EQ(runs.size(), 2);
}

TEST_F(EditFormEstateTest, ACopyOfAPrivateAdvertMarksItsLinkAtTheFirstSaveOnly) {
    // Uses the lowest private advert as the source of a new flat.
    const qint64 own = Scalar(QStringLiteral("SELECT MIN(ID) FROM OWN_FLAT")).toLongLong();
    ASSERT_NE(own, 0);
    TTestEditEstateForm* form = OpenNew(DC_FLAT, own, DC_OWN_FLAT);
    ASSERT_NE(form, nullptr);
    const qint64 id = form->ObjectId();
    const QString link =
        QStringLiteral("SELECT LOCAL_CHANGE_TYPE FROM OBJECT_FROM_OWN WHERE DATA_CLASS=3 AND OBJECT_ID=%1").arg(id);
    // Opening the copy already links it to the advert with change type 0; the first save raises
    // the link to 1 and writes the flat with change type 1.
    EXPECT_EQ(Scalar(link).toInt(), 0);
    form->ckSale->setChecked(true);
    form->EditData()->SetComboId(form->PriceFrame->cbPRICE_CURRENCY_ID, 1173);
    ASSERT_TRUE(form->Save()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(Scalar(link).toInt(), 1);
    EXPECT_EQ(Row("FLAT", id, "LOCAL_CHANGE_TYPE"), "1");

    // Resets the link so the second save shows whether it touches the link at all: it stays 0
    // while the flat gets change type 2.
    Sql(QStringLiteral("UPDATE OBJECT_FROM_OWN SET LOCAL_CHANGE_TYPE=0 WHERE OBJECT_ID=%1").arg(id));
    form->LoadRecord();
    form->edNOTE_ADDITION->setText(QStringLiteral("второе сохранение"));
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(Scalar(link).toInt(), 0);
    EXPECT_EQ(Row("FLAT", id, "LOCAL_CHANGE_TYPE"), "2");
}

TEST_F(EditFormEstateTest, TheCaptionNamesTheRecordAndItsSection) {
    Sql(QStringLiteral("UPDATE FLAT SET CODE='45-7' WHERE ID=%1").arg(kFlat1));
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    // An existing record's caption shows its CODE and the section; a new one says it is new.
    EXPECT_EQ(form->windowTitle(), "Объект 45-7 - Квартиры");
    TTestEditEstateForm* fresh = OpenNew(DC_FLAT);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->windowTitle(), "Новый объект - Квартиры");
}

TEST_F(EditFormEstateTest, TheLayoutIsKeptPerUserAndOnlyWhatChangedIsWritten) {
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    QCoreApplication::processEvents();
    // Opening the window writes nothing to the layout section.
    EXPECT_EQ(UserConfig("ESTATE_WINDOW_SIZE"), QStringList());
    form->resize(form->width() + 40, form->height() + 30);
    QCoreApplication::processEvents();
    // After a resize both sizes are stored, in PARAM order.
    const QStringList sized{QStringLiteral("HEIGHT=%1").arg(form->height()),
                            QStringLiteral("WIDTH=%1").arg(form->width())};
    EXPECT_EQ(UserConfig("ESTATE_WINDOW_SIZE"), sized);

    // A dragged splitter: its panel's width.
    form->NavigatorSplitter->setSizes({260, form->NavigatorSplitter->width() - 260});
    // setSizes moves the panels without a drag, so a left-button release sent to the splitter's
    // first handle plays the end of one; the navigator's width is stored then.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(form->NavigatorSplitter->handle(1), &release);
    EXPECT_EQ(UserConfig("ESTATE_WINDOW_SIZE"),
              (QStringList{sized[0], QStringLiteral("NAVIGATOR_WIDTH=%1").arg(form->Navigator->width()), sized[1]}));

    // With the section emptied, maximizing stores only MAXIMIZED=1, leaving no sizes.
    Sql(QStringLiteral("DELETE FROM DBUSER_CONFIG WHERE SECTION='ESTATE_WINDOW_SIZE'"));
    form->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(UserConfig("ESTATE_WINDOW_SIZE"), QStringList{"MAXIMIZED=1"});
    form->close();
    // Flushes the deferred delete so the closed window is gone before the next one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The next window opens as it was left.
    Sql(QStringLiteral("DELETE FROM DBUSER_CONFIG WHERE SECTION='ESTATE_WINDOW_SIZE'"));
    // A width, a navigator width and a contact width that is not a number; the window must still
    // open using the two numeric values.
    for (const char* row : {"'WIDTH', '1100'", "'NAVIGATOR_WIDTH', '240'", "'CONTACT_WIDTH', 'широко'"})
        Sql(QStringLiteral("INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (%1, "
                           "'ESTATE_WINDOW_SIZE', %2)")
                .arg(kIvanov)
                .arg(QString::fromUtf8(row)));
    form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->width(), 1100);
    EXPECT_EQ(form->Navigator->width(), 240);
    // With no MAXIMIZED row stored the window opens at normal size.
    EXPECT_FALSE(form->isMaximized());
}

TEST_F(EditFormEstateTest, AFieldTheAgencyKeepsOpenShowsInItsCollapsedGroup) {
    // The demo agency keeps the house number and the price of flats open.
    EXPECT_EQ(Scalar("SELECT FIELD_NAMES FROM GET_DEFAULT_EDIT_FIELDS(3, 1)").toString(), "BUILDING_NUM|PRICE_FULL");
    // The other kind passed to the same procedure keeps no field open.
    EXPECT_EQ(Scalar("SELECT FIELD_NAMES FROM GET_DEFAULT_EDIT_FIELDS(4, 1)").toString(), "");
    // Runs with the agency's kept fields first, then with its DEFAULT_EDIT rows deleted.
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept open" : "not kept");
        if (!kept)
            Sql(QStringLiteral("DELETE FROM CONFIG_AGENCY WHERE SECTION='DEFAULT_EDIT'"));
        TTestEditEstateForm* form = OpenNew(DC_FLAT);
        ASSERT_NE(form, nullptr);
        TGroup* group = form->EstateEditData()->GroupManager()->FindGroupByBox(form->PriceFrame->GroupContainer());
        EXPECT_TRUE(group->Collapsed);
        // A field counts as shown when the line widget holding it is not hidden, even though its
        // group stays collapsed.
        auto lineHidden = [](QWidget* control) { return control->parentWidget()->isHidden(); };
        // The kept price line shows only while the agency keeps it; the note, which is never kept,
        // stays hidden.
        EXPECT_EQ(lineHidden(form->PriceFrame->edPRICE_FULL), !kept);
        EXPECT_TRUE(lineHidden(form->edNOTE_ADDITION));
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EditFormEstateTest, AnOfferWithoutClientsIsPassedOnAlone) {
    // Unlinks every client from the flat so the transfer has none to offer.
    Sql(QStringLiteral("DELETE FROM OBJECT_CONTACT WHERE DATA_CLASS=3 AND OBJECT_ID=%1").arg(kFlat1));
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    dialogAnswers = {MsgDlgNo};
    form->ChangeRight(kPetrova);
    // With no clients, only the refresh question is asked, and No leaves the data as it is.
    EXPECT_EQ(dialogs, QStringList{"Обновить данные?: Обновить данные/Не сейчас"});
    // One transfer row for the giving agent, the flat pointing at the receiving agent, and the
    // transfer left pending.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CHANGE_RIGHT WHERE AGENT_ID=%1").arg(kIvanov)), 1);
    EXPECT_EQ(Row("FLAT", kFlat1, "TO_AGENT_ID"), QString::number(kPetrova));
    EXPECT_TRUE(RightsTransferPending);
}

TEST_F(EditFormEstateTest, AnOffersClientsGoWithItAsTheAgentChooses) {
    const qint64 client = 1020000104; // Гусев П.И., IVANOV's client of Кв-1
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    dialogAnswers = {1, MsgDlgNo}; // "Далее", then "Не сейчас"
    tickDialog = true;
    int offered = -1;
    // Counts the clients offered in the contacts dialog, marks the first one and confirms.
    auto answer = WhenModalShows<TfmChangeRightObjectContacts>([&offered](TfmChangeRightObjectContacts* dialog) {
        offered = dialog->Model->rowCount();
        dialog->Model->ToggleMark(0, 1); // open the information only
        dialog->btOK->click();
    });
    form->ChangeRight(kPetrova);
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0], "Передача прав на объект: Далее/Отмена");
    // The doubled dot is the receiver's name ending in a dot, followed by the sentence's own.
    EXPECT_TRUE(dialogTexts[0].startsWith(QStringLiteral("Передача прав на объект %1 пользователю Петрова О.И..\r\n\r\n"
                                                         "Внимание! У объекта имеются прикрепленные клиенты.")
                                              .arg(dm.GetObjectNumberText(kFlat1))))
        << dialogTexts[0].toStdString();
    EXPECT_EQ(offered, 1);
    // The ticked dialog stores the setting off for this user and clears it in the settings in
    // memory.
    EXPECT_EQ(UserConfig("SHOW_MESSAGE"), QStringList{"CHANGE_RIGHT_OBJECT_CONTACT=False"});
    EXPECT_FALSE(UserSettings().ShowChangeRightObjectContact);
    QStringList rights;
    fb::Transaction tr(tdb.db());
    fb::Query q(tr, QStringLiteral("SELECT DATA_CLASS || '=' || OBJECT_ID || '=' || CHANGE_TYPE FROM CHANGE_RIGHT "
                                   "WHERE AGENT_ID=%1 ORDER BY DATA_CLASS")
                        .arg(kIvanov));
    q.open();
    while (q.next())
        rights << q.field(0).asString();
    // Ordered by data class: the flat with change type 1, then the client marked in the dialog
    // with change type 2.
    EXPECT_EQ(rights, (QStringList{QStringLiteral("3=%1=1").arg(kFlat1), QStringLiteral("11=%1=2").arg(client)}));
}

TEST_F(EditFormEstateTest, ACityWithoutItsBooksAsksForThemAndIsTakenOnlyWithThem) {
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    const int before = form->EstateEditData()->CityKey;
    int bare = 0;
    // Takes the first city in the reference list that has no books; the loop stops once bare is
    // set.
    if (const TReference* cities = refs->GetReference(54, RefKind::Cities))
        for (int i = 0; i < cities->Count() && bare == 0; ++i)
            if (!refs->HasCityReferences(int(cities->GetItem(i)->ID)))
                bare = int(cities->GetItem(i)->ID);
    ASSERT_NE(bare, 0);
    // A negative result would mean the city is not in the combo.
    ASSERT_GE(form->EditData()->SetComboId(form->cbCITY_ID, bare), 0);
    const QString question =
        "Загрузить справочники?: Для выбранного города/региона в программе отсутствуют справочники. Для "
        "продолжения ввода информации по объекту требуется загрузка справочников из Интернета.\r\n\r\n"
        "Загрузить справочники? (требуется подключение к Интернету)";

    answers = {QMessageBox::No};
    // No to the download question refuses the city and leaves the stored city key unchanged.
    EXPECT_FALSE(form->CheckCityReferences(form->cbREGION_ID, form->cbCITY_ID));
    EXPECT_EQ(form->EstateEditData()->CityKey, before);
    // Yes without a download plugged in: the download fails, the books are still missing and the
    // city is not taken.
    answers = {QMessageBox::Yes};
    // Yes with no loader plugged in fails the download: the question, then an error box, and the
    // city key is still unchanged.
    EXPECT_FALSE(form->CheckCityReferences(form->cbREGION_ID, form->cbCITY_ID));
    EXPECT_EQ(boxes, (QStringList{question, question, "Ошибка: В ходе выполнения операции произошла ошибка"}));
    EXPECT_EQ(form->EstateEditData()->CityKey, before);
    boxes.clear();

    QList<int> loaded;
    // Copies the current editing services and replaces only the city book loader with a recorder
    // that reports success.
    TEditingServices services = EditingServices();
    services.LoadCityReferences = [&loaded](QWidget*, int key) {
        loaded << key;
        return true;
    };
    SetEditingServices(services);
    answers = {QMessageBox::Yes};
    EXPECT_TRUE(form->CheckCityReferences(form->cbREGION_ID, form->cbCITY_ID));
    // The loader is called once, with the chosen city's key, and the city is then taken.
    EXPECT_EQ(loaded, QList<int>{bare});
    EXPECT_EQ(form->EstateEditData()->CityKey, bare);

    // The region's own city has its books: no question.
    boxes.clear();
    // Back to a city that has its books: accepted with no question.
    ASSERT_GE(form->EditData()->SetComboId(form->cbCITY_ID, before), 0);
    EXPECT_TRUE(form->CheckCityReferences(form->cbREGION_ID, form->cbCITY_ID));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(form->EstateEditData()->CityKey, before);
}

TEST_F(EditFormEstateTest, TheBuildingSchemeOpensOnAFlatWithItsNumberAndFloor) {
    QList<QPair<TBuildingAddress, int>> opened;
    TFormFactories factories = FormFactories();
    // Records the address and flat number and opens no window.
    factories.CreateBuildingScheme = [&opened](TFormManager&, const TBuildingAddress& address, int,
                                               int flatNumber) -> TBuildingSchemeFormBase* {
        opened << qMakePair(address, flatNumber);
        return nullptr;
    };
    SetFormFactories(factories);
    struct Case {
        const char* flatNumber;
        const char* floor;
        bool opens;
    };
    // Only a numeric flat number with a nonzero floor opens the scheme: "12а" and floor 0 do not.
    for (const Case& c : {Case{"12", "3", true}, Case{"12а", "3", false}, Case{"12", "0", false}}) {
        SCOPED_TRACE(c.flatNumber + std::string("/") + c.floor);
        // Sets the flat number, floor, building number and corpus on the flat's row before each
        // open.
        Sql(QStringLiteral("UPDATE FLAT SET FLAT_NUM='%1', OBJECT_FLOOR=%2, BUILDING_NUM=25, CORPUS='б' WHERE ID=%3")
                .arg(QString::fromUtf8(c.flatNumber), QLatin1String(c.floor))
                .arg(kFlat1));
        TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
        ASSERT_NE(form, nullptr);
        opened.clear();
        Action(form, "acBuildingScheme")->trigger();
        ASSERT_EQ(opened.size(), c.opens ? 1 : 0);
        if (c.opens) {
            // The flat number reaches the scheme as the integer 12, and the building and corpus as
            // stored.
            EXPECT_EQ(opened[0].second, 12);
            EXPECT_EQ(opened[0].first.BUILDING_NUM, 25);
            EXPECT_EQ(opened[0].first.CORPUS, "б");
            EXPECT_EQ(opened[0].first.CITY_ID, 5401);
        }
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// "Включить": a changed offer is saved first, then the switch stored and the matching run; a save
// the window refuses stores nothing; when the switch cannot be stored the window says so and
// shows the switch as the database keeps it. "Перейти в автопоиск" saves, opens the record's match
// window and closes the editor.
TEST_F(EditFormEstateTest, TheAutoSearchCommandsSaveFirst) {
    // Starts with the switch stored off.
    ASSERT_TRUE(dm.SetAutoMatchSwitch(dm.DBUpdateTransaction, DC_FLAT, kFlat1, false));
    QList<qint64> matchWindows;
    TFormFactories factories = FormFactories();
    // Records which record's match window is asked for and opens none.
    factories.CreateAutoMatch = [&matchWindows](TFormManager&, DataClass, bool, qint64 id) -> TAutoMatchFormBase* {
        matchWindows << id;
        return nullptr;
    };
    SetFormFactories(factories);
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(form->AutoMatchSwitch);
    QAction* on = Action(form, "acAutoMatchOn");

    // Refused: no deal ticked.
    form->ckSale->click();
    // Makes sure no deal is ticked at all, then changes the room count so the form has something
    // to save.
    if (form->ckNot->isChecked())
        form->ckNot->click();
    ASSERT_FALSE(form->ckSale->isChecked() || form->ckRent->isChecked() || form->ckNot->isChecked());
    form->edROOM_COUNT->SetText(QStringLiteral("4"));
    boxes.clear();
    // The refused save shows the deal warning and stores neither the room count nor the switch.
    on->trigger();
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить Тип предложения"});
    EXPECT_FALSE(dm.GetAutoMatchSwitch(dm.DBTransaction, DC_FLAT, kFlat1));
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_TRUE(on->isVisible());

    form->ckSale->click();
    boxes.clear();
    // With a deal ticked, switching on saves the room count, stores the switch, runs matching once
    // and swaps the visible actions.
    on->trigger();
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(Row("FLAT", kFlat1, "ROOM_COUNT"), "4");
    EXPECT_TRUE(dm.GetAutoMatchSwitch(dm.DBTransaction, DC_FLAT, kFlat1));
    EXPECT_EQ(runs, QStringList{QStringLiteral("3:%1").arg(kFlat1)});
    EXPECT_FALSE(on->isVisible());
    EXPECT_TRUE(Action(form, "acGoToAutoMatch")->isVisible());

    // The switch cannot be stored: the error, and the switch read back.
    Action(form, "acAutoMatchOff")->trigger();
    // The trigger raises the exception on any update of AUTO_MATCH_SWITCH, so storing the switch
    // fails.
    ASSERT_FALSE(dm.GetAutoMatchSwitch(dm.DBTransaction, DC_FLAT, kFlat1));
    Sql(QStringLiteral("CREATE EXCEPTION E_TEST_SWITCH 'switch refused'"));
    Sql(QStringLiteral("CREATE TRIGGER T_TEST_SWITCH FOR AUTO_MATCH_SWITCH BEFORE UPDATE AS BEGIN "
                       "EXCEPTION E_TEST_SWITCH; END"));
    // Runs are cleared so that any run after the failed store would show.
    runs.clear();
    on->trigger();
    EXPECT_EQ(boxes, QStringList{"Ошибка: В ходе выполнения операции произошла ошибка"});
    EXPECT_TRUE(runs.isEmpty());
    // After the failure the form reads the switch back as off and offers the switch-on action
    // again.
    EXPECT_FALSE(form->AutoMatchSwitch);
    EXPECT_TRUE(on->isVisible());
    Sql(QStringLiteral("DROP TRIGGER T_TEST_SWITCH"));

    // To the match window: saved first, the window closes.
    QPointer<TTestEditEstateForm> alive(form);
    form->edROOM_COUNT->SetText(QStringLiteral("5"));
    Action(form, "acGoToAutoMatch")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Row("FLAT", kFlat1, "ROOM_COUNT"), "5");
    EXPECT_EQ(matchWindows, QList<qint64>{kFlat1});
    // Either the editor is gone or it is no longer visible.
    EXPECT_TRUE(!alive || !alive->isVisible());
}

// "Добавить из списка" links the client picked in the chooser with the status asked for; "Создать
// нового" the client written in the new-client dialog; the offer's save stores both links.
TEST_F(EditFormEstateTest, TheClientCommandsLinkAChosenAndANewClient) {
    using dvtest::demo::kOrlov;
    // Removes the flat's clients so the two new links are the only ones.
    Sql(QStringLiteral("DELETE FROM OBJECT_CONTACT WHERE DATA_CLASS=3 AND OBJECT_ID=%1").arg(kFlat1));
    TTestEditEstateForm* form = Open(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    // Selects Orlov's row in the chooser and confirms.
    auto pick = WhenModalShows<TfmChoiceContact>([](TfmChoiceContact* chooser) {
        TViewData& list = *chooser->ViewData();
        const QModelIndex row = list.Model()->IndexOf(list.FindRecordNode(kOrlov));
        chooser->DataGrid->setCurrentIndex(row);
        chooser->btOk->click();
    });
    // Picks the "Продавец" status in the first field's combo and confirms.
    auto status = WhenModalShows<TfmDefaultStringEdit>([](TfmDefaultStringEdit* dialog) {
        auto* combo = qobject_cast<QComboBox*>(dialog->Fields().GetItem(0)->Control());
        combo->setCurrentIndex(combo->findText(QStringLiteral("Продавец")));
        dialog->btOK->click();
    });
    Action(form, "acAddClientFromList")->trigger();
    pick.reset();
    status.reset();

    qint64 created = 0;
    auto make = WhenModalShows<TfmNewContact>([&created](TfmNewContact* dialog) {
        // Waits up to 100 rounds of 10 ms for the dialog to get its record id before filling it.
        for (int i = 0; i < 100 && dialog->ObjectId() == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        created = dialog->ObjectId();
        dialog->edName->setText(QStringLiteral("Сидоров Пётр"));
        dialog->cbStatus->setCurrentIndex(dialog->cbStatus->findText(QStringLiteral("Продавец")));
        dialog->btOk->click();
    });
    Action(form, "acCreateNewClient")->trigger();
    make.reset();
    ASSERT_NE(created, 0);
    // Neither command writes a link; both wait for the offer's save.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_CONTACT WHERE OBJECT_ID=%1").arg(kFlat1)), 0);

    ASSERT_TRUE(form->Save()) << boxes.join(" | ").toStdString();
    QStringList linked;
    fb::Transaction tr(tdb.db());
    fb::Query q(tr, QStringLiteral("SELECT CONTACT_ID FROM OBJECT_CONTACT WHERE DATA_CLASS=3 AND OBJECT_ID=%1 "
                                   "ORDER BY NPP").arg(kFlat1));
    q.open();
    while (q.next())
        linked << q.field(0).asString();
    // Links are stored in NPP order: the chosen client first, then the new one.
    EXPECT_EQ(linked, (QStringList{QString::number(kOrlov), QString::number(created)}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME_AS FROM CONTACT WHERE ID=%1").arg(created)).toString(),
              "Сидоров Пётр");
}
